// The audio engine's call surface. Every function returns a result code (ZDAL_Host.h: 0 success,
// 8 nothing to report) and gives values through its pointer arguments, untouched on failure;
// the text of the last failure is ZDAL_GetLastError().
#pragma once

#include "ZDAL/src/ZDAL_Host.h"

#include <cstdint>
#include <string>
#include <vector>

struct ALCdevice_struct;

// Starts the engine: the bus mixer, the output device (the null device when none opens), the
// context and the listener. The host tables not installed by then are the built-in ones.
int ZDAL_Init();
// Once a frame: the tick time, a replaced output device after a device change, the listener,
// and the end-of-playback records.
int ZDAL_Tick();
int ZDAL_Quit();
bool ZDAL_IsInitialised();
// The output device (null before ZDAL_Init); whether it is the silent fall-back.
ALCdevice_struct* ZDAL_OutputDevice();
bool ZDAL_OutputIsNull();

// The engine's voice count, at most kZdalMaxVoices; the streamed-voice queue pool follows it.
constexpr int kZdalMaxVoices = 512;
int ZDAL_EngineSetVoiceCount(int count);
int ZDAL_EngineGetVoiceCount(int* count);
int ZDAL_EngineQueuePoolSize(int* count);

// End-of-playback records, oldest first; 8 when none waits.
int ZDAL_PollEndOfPlayback(std::int32_t* voiceId, std::int32_t* soundId, bool* wasStopped);

// Buses and effects.
int ZDAL_BusCreate(std::uint32_t* handle);
int ZDAL_BusDestroy(std::uint32_t handle);
int ZDAL_BusSetEffect(std::uint32_t bus, int slot, int effect);
int ZDAL_BusClearEffect(std::uint32_t bus, int slot);
int ZDAL_BusSetParameter(std::uint32_t bus, int index, double value);
int ZDAL_BusGetParameter(std::uint32_t bus, int index, double* value);
int ZDAL_EffectCreate(int kind, const std::vector<double>& values, int* handle);
int ZDAL_EffectFree(int handle);
int ZDAL_EffectSetParameter(int handle, int index, double value);
double ZDAL_DbToLin(double db);
double ZDAL_LinToDb(double linear);

// Audio input: the capture devices (16 kHz, mono, 16-bit), opened by index into the list.
int ZDAL_InputGetDeviceNames(std::vector<std::string>* names);
int ZDAL_InputOpen(int deviceIndex, int* handle);
int ZDAL_InputStart(int handle);
int ZDAL_InputStop(int handle);
int ZDAL_InputClose(int handle);
int ZDAL_InputAvailableSamples(int handle, int* samples);
// Reads up to `bytes` bytes (a multiple of 2) of captured samples; *read the bytes given.
int ZDAL_InputRead(int handle, void* destination, int bytes, int* read);
