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
int ZDAL_EngineSetNumVoices(int count);
int ZDAL_EngineGetVoiceCount(int* count);
int ZDAL_EngineQueuePoolSize(int* count);

// End-of-playback records, oldest first; 8 when none waits.
int ZDAL_PollEndOfPlayback(std::int32_t* voiceId, std::int32_t* soundId, bool* wasStopped);

// Buses and effects.
int ZDAL_BusCreate(std::uint32_t* handle);
int ZDAL_BusDestroy(std::uint32_t handle);
int ZDAL_BusSetEffect(std::uint32_t bus, int slot, int effect);
int ZDAL_BusClearEffect(std::uint32_t bus, int slot);
int ZDAL_BusGetEffect(std::uint32_t bus, int slot, int* effect); // -1 for an empty or unknown slot
int ZDAL_BusClearEmitters(std::uint32_t bus);                    // they move to the main bus
int ZDAL_BusGetNumEmitters(std::uint32_t bus, int* count);
int ZDAL_BusGetEmitterIds(std::uint32_t bus, std::int32_t* ids); // active emitters, in id order
int ZDAL_BusSetParameter(std::uint32_t bus, int index, double value);
int ZDAL_BusGetParameter(std::uint32_t bus, int index, double* value);
int ZDAL_EffectCreate(int kind, const std::vector<double>& values, int* handle);
int ZDAL_EffectFree(int handle);
// Puts `effect` (nothing when that id names none) into band 0..7 of an EQ effect.
int ZDAL_EffectSetSubEffect(int eq, int band, int effect);
int ZDAL_EffectSetParameter(int handle, int index, double value);
int ZDAL_DbToLin(double db, double* linear);
int ZDAL_LinToDb(double linear, double* db);

// Audio input: the capture devices (16 kHz, mono, 16-bit), named by their index in the list,
// which every call here enumerates afresh.
int ZDAL_InputGetCount(int* count);
int ZDAL_InputGetInfo(int deviceIndex, std::string* name);
// Opens the device (once per name) and starts capturing; the handle comes from the freed handles,
// oldest first, then from a counter from 0.
int ZDAL_InputStart(int deviceIndex, int* handle);
int ZDAL_InputStop(int handle); // stops capturing and closes the input
int ZDAL_InputGetAvailableBytes(int handle, int* bytes);
int ZDAL_InputGetNumActive(int* count);
// Reads up to `bytes` bytes (a multiple of 2) of captured samples; *read (when given) the bytes given.
int ZDAL_InputRead(int handle, void* destination, int bytes, int* read = nullptr);

// ---- the engine's own queries and the debug meters ----
int ZDAL_SubTick();
int ZDAL_EngineIsAvailable(int* available); // always 1
int ZDAL_DeviceGetSampleRate(int* rate);
// The last complete mix (interleaved floats) while debug mode is on, held until the release.
struct ZdalDebugSignal {
    const float* data = nullptr;
    int frames = 0;
    int channels = 0;
};
int ZDAL_EngineSetDebugMode(bool on);
int ZDAL_EngineAcquireDebugSignal(ZdalDebugSignal* signal);
int ZDAL_EngineReleaseDebugSignal();
// One record per source of the source layer, in creation order; state 0 initial, 1 pending,
// 2 playing, 3 paused, 4 stopping, 5 stopped.
struct ZdalSourceDebugInfo {
    std::int32_t source = 0;
    std::int32_t buffer = -1;
    const char* bufferName = "none";
    std::int32_t syncSource = -1;
    std::int32_t queued = 0;
    std::int32_t gain = 0; // x 65535
    std::int32_t cursor = 0;
    float played = 0.0f;
    std::int32_t state = 0;
};
int ZDAL_EngineGetNumSources(int* count);
int ZDAL_EngineGetDebugInfo(ZdalSourceDebugInfo* records); // ZDAL_EngineGetNumSources entries
// Last used slot (-1 when none), table length and active emitters.
int ZDAL_EngineGetNumEmitters(int* last, int* size, int* active);

// ---- audio groups ----
// Ids 0, 1, 2... in creation order; the new group gathers every asset already made with its id.
int ZDAL_GroupCreate(const char* name, const char* fileName, std::int32_t* id);
int ZDAL_GroupGetCount(int* count);
int ZDAL_GroupGetName(std::int32_t id, const char** name); // empty for a missing group
int ZDAL_GroupGetFileName(std::int32_t id, const char** fileName);
// 0 unloaded, 1 loading, 2 loaded, 3 unloading.
int ZDAL_GroupGetState(std::int32_t id, int* state);
int ZDAL_GroupGetLoadProgress(std::int32_t id, double* percent);
int ZDAL_GroupGetNumAssets(std::int32_t id, int* count);
// `ids` holds ZDAL_GroupGetNumAssets entries.
int ZDAL_GroupGetAssetIds(std::int32_t id, std::int32_t* ids);
int ZDAL_GroupGetGain(std::int32_t id, float* gain);
int ZDAL_GroupSetGain(std::int32_t id, float gain, int milliseconds);
// Starts the load on a thread of its own; the block comes back through ZDAL_GroupPollReleasedData
// once the group was unloaded.
int ZDAL_GroupLoad(std::int32_t id, const void* block);
int ZDAL_GroupUnload(std::int32_t id);
int ZDAL_GroupStopAll(std::int32_t id);
// kZdalNothingToReport when no group finished loading / gave its block back since the last poll.
int ZDAL_GroupPollLoaded(std::int32_t* id);
int ZDAL_GroupPollReleasedData(const void** block);
// The loader thread's work, and whether no active voice plays a sound of the group.
void ZDAL_GroupPrepareAssets(std::int32_t id);
bool ZDAL_GroupIsSilent(std::int32_t id);

// ---- loop points, in seconds, of a sound (clipped to its duration, handed to its voices) or of
// one voice; 0 as the end loops to the sound's end ----
int ZDAL_LoopSetStart(std::int32_t id, double seconds);
int ZDAL_LoopSetEnd(std::int32_t id, double seconds);
int ZDAL_LoopGetStart(std::int32_t id, double* seconds);
int ZDAL_LoopGetEnd(std::int32_t id, double* seconds);
int ZDAL_LoopSetState(std::int32_t voiceId, bool looping);
int ZDAL_LoopGetState(std::int32_t voiceId, bool* looping);

// ---- sync groups: sounds started on the same output frame and kept in step ----
// Ids are slots, reused lowest first; -1 without an initialised engine.
int ZDAL_SyncGroupCreate(bool looping, std::int32_t* id);
int ZDAL_SyncGroupFree(std::int32_t id); // a group that plays is stopped at once first
// Only while stopped or stopping; *position is the track's index.
int ZDAL_SyncGroupAddSound(std::int32_t id, std::int32_t soundId, int* position);
int ZDAL_SyncGroupPlay(std::int32_t id);
int ZDAL_SyncGroupStop(std::int32_t id); // tracks still audible fade for one mix block
int ZDAL_SyncGroupPause(std::int32_t id);
int ZDAL_SyncGroupResume(std::int32_t id);
int ZDAL_SyncGroupIsPlaying(std::int32_t id, bool* playing); // playing or paused
int ZDAL_SyncGroupIsPaused(std::int32_t id, bool* paused);
int ZDAL_SyncGroupGetPlaybackPosition(std::int32_t id, float* seconds); // the first track's; 0 when stopped

// ---- sounds, voices, emitters and the listener ----
struct AudioSoundDescription;
struct NoisePlayParams;

// Assets 0..99999, buffer sounds 100000 + i, queues 200000 + i, streams 300000 + i, voices 400001 upward (never
// reused).
constexpr std::int32_t kZdalBufferSoundBase = 100000;
constexpr std::int32_t kZdalQueueBase = 200000;
constexpr std::int32_t kZdalStreamBase = 300000;
constexpr std::int32_t kZdalFirstVoiceId = 400000;

int ZDAL_AudioCreate(const AudioSoundDescription* description, std::int32_t* id);
// Attaches a file image (a 32-bit length, then the bytes; not copied) to the asset of the group
// with that index, freeing its old buffer; the asset is prepared into a playable buffer at once
// when its group is loaded (group 0 always is), otherwise by the group's load.
int ZDAL_AudioSetGroupData(std::int32_t groupId, std::int32_t groupIndex, const void* block);
int ZDAL_BufferSoundCreate(const void* data, std::int32_t scriptBuffer, int sampleType, int sampleRate,
                           std::int64_t offset, std::int64_t length, int channelLayout, std::int32_t* id);
int ZDAL_BufferSoundFree(std::int32_t id, std::int32_t* scriptBuffer);
// Play queues: blocks of PCM appended by the caller play one after another; each played block is
// freed and, with events on, reported with the caller's buffer id.
struct ZdalQueueEvent {
    std::int32_t queueId = 0;
    std::int32_t scriptBuffer = -1;
    bool queueFreed = false;
};
int ZDAL_QueueCreate(int sampleType, int sampleRate, int channelLayout, bool events, std::int32_t* id);
// Appends a block (data + offset, length bytes); *voiceId is the queue's voice, which plays once
// the queue id is played.
int ZDAL_QueueBuffer(std::int32_t queueId, const void* data, std::int32_t scriptBuffer, std::int64_t offset,
                     std::int64_t length, std::int32_t* voiceId);
int ZDAL_QueueFree(std::int32_t queueId); // blocks not yet played are reported with the freed flag
int ZDAL_QueueGetNumBuffers(std::int32_t soundId, int* count);
int ZDAL_QueueGetNumEvents(int* count);
// Copies the pending events in order into `events` (ZDAL_QueueGetNumEvents entries) and forgets them.
int ZDAL_QueueGetEvents(ZdalQueueEvent* events);

// A sound played from a file as it decodes (Ogg Vorbis when compressed, else WAVE); its duration
// comes from the file's header (-1 when it cannot be read: the play's decoding then fails).
int ZDAL_StreamCreate(const char* path, bool compressed, std::int32_t* id);
int ZDAL_StreamFree(std::int32_t id); // stops its voices at once
int ZDAL_AudioExists(std::int32_t id, bool* exists);
int ZDAL_AudioGetDuration(std::int32_t id, float* seconds);

int ZDAL_AudioPlay(const NoisePlayParams* request, std::int32_t* voiceId);
int ZDAL_AudioStop(std::int32_t id);
// Every playing sync group, then every active voice; resuming takes only what is paused.
int ZDAL_AudioPauseAll();
int ZDAL_AudioResumeAll();
// Every sound that is not a placeholder: assets, buffer sounds, queues, streams, in that order.
int ZDAL_AudioGetCount(int* count);
int ZDAL_AudioGetList(std::int32_t* ids);                          // ZDAL_AudioGetCount entries
int ZDAL_AudioGetFileName(std::int32_t id, const char** fileName); // null unless streamed
int ZDAL_AudioGetGroupId(std::int32_t soundOrVoiceId, std::int32_t* group);
int ZDAL_AudioFind(const char* name, std::int32_t* id);
int ZDAL_AudioGetIdFromVoice(std::int32_t voiceId, std::int32_t* soundId);
int ZDAL_AudioGetName(std::int32_t soundOrVoiceId, const char** name); // null for a nameless sound
int ZDAL_AudioGetType(std::int32_t id, bool* streamed);
int ZDAL_AudioSetListenerMask(std::int32_t voiceId, std::uint32_t mask);
// Writes nothing for a sound id.
int ZDAL_AudioGetListenerMask(std::int32_t soundOrVoiceId, std::uint32_t* mask);
int ZDAL_AudioStopAll(bool immediate);
int ZDAL_AudioPause(std::int32_t id);
int ZDAL_AudioResume(std::int32_t id);
int ZDAL_AudioIsPlaying(std::int32_t id, bool* playing);
int ZDAL_AudioIsPaused(std::int32_t id, bool* paused);
int ZDAL_AudioSetGain(std::int32_t id, float gain, int milliseconds);
int ZDAL_AudioGetGain(std::int32_t id, float* gain);
int ZDAL_AudioSetPitch(std::int32_t id, float pitch);
int ZDAL_AudioGetPitch(std::int32_t id, float* pitch);
int ZDAL_AudioSetPlaybackPosition(std::int32_t id, float seconds);
int ZDAL_AudioGetPlaybackPosition(std::int32_t id, float* seconds);
int ZDAL_AudioGetSourceName(std::int32_t voiceId, std::uint32_t* source);

int ZDAL_EmitterCreate(std::int32_t* id);
int ZDAL_EmitterFree(std::int32_t id);
int ZDAL_EmitterExists(std::int32_t id, bool* exists);
int ZDAL_EmitterSetVelocity(std::int32_t id, double x, double y, double z); // the sources follow at the next tick
int ZDAL_EmitterGetPosition(std::int32_t id, float* x, float* y, float* z);
int ZDAL_EmitterGetVelocity(std::int32_t id, float* x, float* y, float* z);
int ZDAL_EmitterSetPitch(std::int32_t id, double pitch);
int ZDAL_EmitterGetPitch(std::int32_t id, float* pitch);
// The emitter's live voices take the mask as their own.
int ZDAL_EmitterSetListenerMask(std::int32_t id, std::uint32_t mask);
int ZDAL_EmitterGetListenerMask(std::int32_t id, std::uint32_t* mask);
int ZDAL_EmitterSetPosition(std::int32_t id, double x, double y, double z);
int ZDAL_EmitterSetFalloff(std::int32_t id, double reference, double maximum, double factor);
int ZDAL_EmitterSetGain(std::int32_t id, double gain, int milliseconds);
int ZDAL_EmitterGetGain(std::int32_t id, float* gain);
int ZDAL_EmitterSetBus(std::int32_t id, std::uint32_t bus);
int ZDAL_EmitterGetBus(std::int32_t id, std::uint32_t* bus);
// One listener, index 0, named "default", with the mask 1 << index.
struct ZdalListenerInfo {
    const char* name = "default";
    std::uint32_t mask = 1;
    int index = 0;
};
int ZDAL_ListenerGetCount(int* count);
int ZDAL_ListenerGetInfo(int index, ZdalListenerInfo* info);
// Position, velocity, at and up: twelve floats.
int ZDAL_ListenerGetData(int index, float* twelve);
int ZDAL_ListenerSetVelocity(int index, double x, double y, double z);
int ZDAL_ListenerSetOrientation(int index, double atX, double atY, double atZ, double upX, double upY, double upZ);
int ZDAL_ListenerGetGain(int index, float* gain);
// The mask new emitters start with.
int ZDAL_ListenerSetGlobalMask(std::uint32_t mask);
int ZDAL_ListenerGetGlobalMask(std::uint32_t* mask);
int ZDAL_ListenerSetPosition(int index, double x, double y, double z);
int ZDAL_ListenerSetGain(int index, float gain);
int ZDAL_EngineSetFalloffModel(int model);
