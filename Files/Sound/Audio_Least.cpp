// Least bodies of the audio engine, which is not built yet (see Platform/Least.h): nothing is
// created or kept, queries find nothing, preparation steps succeed.
#include "Files/Sound/Audio_Services.h"

#include "Platform/Least.h"

QF_LEAST void Audio_Init() {}
QF_LEAST void Audio_EngineIsAvailable() {}
QF_LEAST void Audio_Tick() {}
QF_LEAST void Audio_SubTick() {}
QF_LEAST void Audio_SoundStopAll(int) {}
QF_LEAST void Audio_Quit() {}
QF_LEAST void Audio_SetThrowOnError(bool) {}
QF_LEAST void Function_Sound_Register() {}
