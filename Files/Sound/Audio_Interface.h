// The runner's guarded interface to the audio engine. Every operation refuses quietly with audio
// switched off ("-noaudio"), refuses with a warning naming itself while the engine is not running,
// and otherwise forwards to one engine call whose result code goes through Audio_CheckError. A
// refused or failed call answers the operation's fixed refusal value.
#pragma once

#include "Files/Sound/Audio_Services.h"
#include "ZDAL/ZDAL.h"

#include <cstdint>
#include <vector>

// ---- state and error reporting ----
bool Audio_IsOff();
// The guard: true (refused) with audio off, quietly, or, with a warning naming the operation,
// while the engine is not running.
bool Audio_Refused(const char* name);
// 0 not started, 1 running, 2 shut down.
int Audio_State();
// Reports an engine result code (none for 0 and 8, a warning for 1, 2, 3 and 6, an error by the
// throw-on-error flag otherwise) and returns it unchanged.
int Audio_CheckError(int code);
// Formats into 1,024 bytes; raises the text as a script error when the throw-on-error flag is set,
// else prints it as an "Error: " warning.
void Audio_ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool Audio_ThrowOnError();
// Set by Audio_Init (1) and Audio_Quit (2) only.
void Audio_SetState(int state);
// Forgets the state, the flags and the stream bookkeeping (tests, and a relaunch in-process).
void Audio_ResetForTests();

// ---- play requests ----
struct AudioPlayParams {
    std::int32_t mode = 0; // 0 plain, 1 at a position, 2 on an emitter
    std::int32_t sound = -1;
    double priority = 0;
    bool loop = false;
    double gain = 1.0;
    double offset = -1.0;
    double pitch = 1.0;
    std::uint32_t listenerMask = 1;
    float x = 0, y = 0, z = 0;
    float falloffReference = 0, falloffMax = 0, falloffFactor = 1.0f;
    std::int32_t emitter = -1;
};
void AudioPlayParams_Init(AudioPlayParams* params);
// The value rules every filler applies to optional values.
double AudioPlay_Gain(double gain);     // 0 or less (and NaN) become 0
double AudioPlay_Offset(double offset); // -1 stays; other values of 0 or less (and NaN) become 0
double AudioPlay_Pitch(double pitch);   // never below the smallest normal double
// The new voice id, or -1.
std::int32_t Audio_SoundPlay(const AudioPlayParams& params);

// ---- sounds and voices ----
bool Audio_SoundIsPlaying(int id);
bool Audio_SoundIsPaused(int id);
float Audio_SoundGetGain(int id);
float Audio_SoundGetPitch(int id);
float Audio_SoundGetPlaybackPosition(int id);
float Audio_SoundGetDuration(int id);
std::int32_t Audio_SoundGetGroupId(int id);
std::int32_t Audio_SoundGetIdFromVoice(int id);
std::int32_t Audio_SoundGetType(int id);
std::int32_t Audio_SoundGetListenerMask(int id);
void Audio_SoundPause(int id);
void Audio_SoundResume(int id);
void Audio_SoundStop(int id);
void Audio_SoundPauseAll();
void Audio_SoundResumeAll();
void Audio_SoundSetGain(int id, float gain, std::int32_t milliseconds);
void Audio_SoundSetPitch(int id, float pitch);
void Audio_SoundSetPlaybackPosition(int id, float seconds);
void Audio_SoundSetListenerMask(int id, std::int32_t mask);
double Audio_LoopGetStart(int id);
double Audio_LoopGetEnd(int id);
bool Audio_LoopGetState(int id);
void Audio_LoopSetStart(int id, double seconds);
void Audio_LoopSetEnd(int id, double seconds);
void Audio_LoopSetState(int id, bool looping);

// ---- emitters and listeners ----
std::int32_t Audio_EmitterCreate();
bool Audio_EmitterExists(int emitter);
void Audio_EmitterFree(int emitter);
float Audio_EmitterGetGain(int emitter);
float Audio_EmitterGetPitch(int emitter);
std::int32_t Audio_EmitterGetListenerMask(int emitter);
void Audio_EmitterGetPosition(int emitter, float* x, float* y, float* z);
void Audio_EmitterGetVelocity(int emitter, float* x, float* y, float* z);
void Audio_EmitterSetPosition(int emitter, double x, double y, double z);
void Audio_EmitterSetVelocity(int emitter, double x, double y, double z);
void Audio_EmitterSetFalloff(int emitter, double reference, double maximum, double factor);
void Audio_EmitterSetGain(int emitter, double gain, std::int32_t milliseconds);
void Audio_EmitterSetPitch(int emitter, double pitch);
void Audio_EmitterSetListenerMask(int emitter, std::int32_t mask);
std::int32_t Audio_ListenerGetCount();
std::int32_t Audio_ListenerGetGlobalMask();
float Audio_ListenerGetGain(int listener);
void Audio_ListenerSetGain(int listener, float gain);
void Audio_ListenerSetGlobalMask(std::int32_t mask);
void Audio_ListenerSetPosition(int listener, double x, double y, double z);
void Audio_ListenerSetVelocity(int listener, double x, double y, double z);
void Audio_ListenerSetOrientation(int listener, double ax, double ay, double az, double ux, double uy, double uz);
int Audio_ListenerGetData(int listener); // a new map, or -1
int Audio_ListenerGetInfo(int listener); // a new map, or -1
void Audio_EngineSetFalloffModel(std::int32_t model);
void Audio_EngineSetNumVoices(std::int32_t count);
// Also opens the debug overlay with its audio window (on) or closes the overlay (off).
void Audio_EngineSetDebugMode(bool on);
// The overlay's and debug_event's queries: the emitters (active ones, the last used slot and the
// table size), the last complete mix while debug mode is on (all zero when refused), and one
// record per source (empty when refused or when there are none).
int Audio_EngineGetNumEmitters(int* last, int* size);
ZdalDebugSignal Audio_EngineAcquireDebugSignal();
void Audio_EngineReleaseDebugSignal();
std::vector<ZdalSourceDebugInfo> Audio_EngineGetDebugInfo();
double Audio_DbToLin(double db);
double Audio_LinToDb(double linear);

// ---- audio groups ----
bool Audio_GroupLoad(int group);
bool Audio_GroupUnload(int group);
bool Audio_GroupIsLoaded(int group);
double Audio_GroupGetLoadProgress(int group);
const char* Audio_GroupGetName(int group); // "<undefined>" when refused
float Audio_GroupGetGain(int group);
void Audio_GroupSetGain(int group, float gain, std::int32_t milliseconds);
void Audio_GroupStopAll(int group);
std::vector<std::int32_t> Audio_GroupGetAssetIds(int group);
// Hands the audio-group files read since the last call to the engine.
void Audio_ProcessGroupFiles();
void Audio_FreeGroupFiles();

// ---- sync groups ----
std::int32_t Audio_SyncGroupCreate(bool looping);
std::int32_t Audio_SyncGroupAddSound(int group, int sound);
void Audio_SyncGroupFree(int group);
void Audio_SyncGroupPlay(int group);
void Audio_SyncGroupPause(int group);
void Audio_SyncGroupResume(int group);
void Audio_SyncGroupStop(int group);
bool Audio_SyncGroupIsPlaying(int group);
bool Audio_SyncGroupIsPaused(int group);
float Audio_SyncGroupGetPlaybackPosition(int group);

// ---- buffer sounds, play queues, streams ----
std::int32_t Audio_BufferSoundCreate(int buffer, int format, int sampleRate, std::int64_t offset, std::int64_t length,
                                     int channels);
bool Audio_BufferSoundFree(int sound);
std::int32_t Audio_QueueCreate(int format, int sampleRate, int channels, bool events);
std::int32_t Audio_QueueBuffer(int queue, int buffer, std::int64_t offset, std::int64_t length);
// Appends PCM that the runner itself holds, no script buffer involved: the engine reads it in place
// until the block has played or the queue is freed. The queue's voice, or -1.
std::int32_t Audio_QueueMemory(int queue, const void* data, std::int64_t length);
bool Audio_QueueFree(int queue);
std::int32_t Audio_QueueGetNumBuffers(int queue);
std::int32_t Audio_StreamCreate(const char* fileName);
int Audio_StreamFree(int sound); // 1, or -1
// Posts the play-queue events the engine recorded.
void Audio_GenerateQueueEvents();

// ---- recording ----
std::int32_t Audio_InputGetCount();
int Audio_InputGetInfo(int device); // a new map, or -1
std::int32_t Audio_InputStart(int device);
int Audio_InputStop(int handle); // 0, or -1
