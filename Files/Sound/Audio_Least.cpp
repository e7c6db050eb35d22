// Least bodies of the audio engine, which is not built yet (see Platform/Least.h): nothing is
// created or kept, queries find nothing, preparation steps succeed.
#include "Files/Sound/Audio_Services.h"

#include "Files/Code/RValue.h"
#include "Platform/Least.h"

QF_LEAST void Audio_Init() {}
QF_LEAST void Audio_EngineIsAvailable() {}
QF_LEAST void Audio_Tick() {}
QF_LEAST void Audio_SubTick() {}
QF_LEAST void Audio_SoundStopAll(int) {}
QF_LEAST void Audio_Quit() {}
QF_LEAST void Audio_SetThrowOnError(bool) {}
QF_LEAST void Function_Sound_Register() {}

// No sound is loaded: lookups find nothing, and there is no bus.
QF_LEAST int Audio_Find(const char*) {
    return -1;
}
QF_LEAST bool Audio_SoundExists(int) {
    return false;
}
QF_LEAST const char* Audio_SoundGetName(int) {
    return "<undefined>";
}
QF_LEAST void Audio_SoundList(std::vector<int>&) {}
QF_LEAST void Audio_MainBus(RValue* out) {
    out->Release();
    out->InitUndefined();
}
