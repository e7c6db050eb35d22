// Services of the audio engine that the runner shell and the script runtime call. Least bodies
// (Audio_Least.cpp) until this subsystem is built: see Platform/Least.h.
#pragma once

#include <cstdint>

void Audio_Init();
void Audio_EngineIsAvailable();
void Audio_Tick();
void Audio_SubTick();
void Audio_SoundStopAll(int flag);
void Audio_Quit();
void Audio_SetThrowOnError(bool flag);
void Function_Sound_Register();
