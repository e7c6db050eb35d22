// Services of the audio engine that the runner shell and the script runtime call: start-up, the
// frame tick, shutdown and the sound lookups of the resource area. The rest of the runner's
// guarded interface to the engine is in Audio_Interface.h.
#pragma once

#include <cstdint>
#include <vector>

struct RValue;

void Audio_Init();
// Whether the engine can play (false with audio off or before start-up).
bool Audio_EngineIsAvailable();
// Posts the "audio_system_status" event once after the first room started (also with audio off).
void Audio_PostAvailabilityEvent();
void Audio_Tick();
void Audio_SubTick();
void Audio_SoundStopAll(int flag);
void Audio_Quit();
void Audio_SetThrowOnError(bool flag);
void Function_Sound_Register();

// The sound assets as the resource area looks them up: by name (-1 when none), by id, and all ids.
int Audio_Find(const char* name);
bool Audio_SoundExists(int id);
const char* Audio_SoundGetName(int id); // "<undefined>" for no sound
void Audio_SoundList(std::vector<int>& ids);
// The main audio bus, what `audio_bus_main` reads (an object value; undefined without an engine).
void Audio_MainBus(RValue* out);
