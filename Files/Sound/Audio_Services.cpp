// Minimal bodies: this subsystem is not built yet. Each does the least its callers need:
// nothing is created or kept, queries find nothing, preparation steps succeed. They are weak
// so that the real code, once linked in, takes their place.
#include "Files/Sound/Audio_Services.h"

__attribute__((weak)) void Audio_Init() {}
__attribute__((weak)) void Audio_EngineIsAvailable() {}
__attribute__((weak)) void Audio_Tick() {}
__attribute__((weak)) void Audio_SubTick() {}
__attribute__((weak)) void Audio_SoundStopAll(int) {}
__attribute__((weak)) void Audio_Quit() {}
__attribute__((weak)) void Audio_SetThrowOnError(bool) {}
__attribute__((weak)) void Function_Sound_Register() {}
