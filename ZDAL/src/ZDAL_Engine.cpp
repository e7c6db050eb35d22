/*
 * Owns the engine's lifetime and answers the host's control calls, which mostly return a status
 * code and write their results through pointers. ZDAL_Init builds a single Engine behind g_engine,
 * ZDAL_Tick moves it forward and ZDAL_Quit takes it apart; calls that need it test the pointer
 * first. Bus and effect calls go to the AudioBusMixer instead, looking up handles on each call.
 * Audio inputs live in the Engine as a map from handle to capture device, while the source queries
 * read the current mixing context under its lock.
 */
#include "ZDAL/ZDAL.h"

#include "Host/Audio/Audio.h"
#include "ZDAL/src/ZDAL_BufferQueue.h"
#include "ZDAL/src/ZDAL_Bus.h"
#include "ZDAL/src/ZDAL_Core.h"
#include "ZDAL/src/ZDAL_Decoding.h"
#include "ZDAL/src/ZDAL_Device.h"
#include "ZDAL/src/ZDAL_Effects.h"
#include "ZDAL/src/ZDAL_Groups.h"
#include "ZDAL/src/ZDAL_Mixer.h"
#include "ZDAL/src/ZDAL_Tracker.h"
#include "ZDAL/src/ZDAL_Voices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

namespace {

// State that exists between ZDAL_Init and ZDAL_Quit. The output device is held here and also in
// context->device, so whoever replaces one must replace both, as ZDAL_Tick does.
struct Engine {
    ALCdevice_struct* device = nullptr;
    ALCcontext_struct* context = nullptr;
    std::unique_ptr<BufferQueuePool> pool;
    std::unique_ptr<DecodingTaskManager> decoding;
    int voiceCount = 128;
    struct Input {
        std::string name;
        std::unique_ptr<ALCdevice_struct> device;
        bool capturing = false;
    };
    // Keyed by handle. A map keeps its elements in place when others come and go, so a pointer to
    // an Input stays good until that entry is erased.
    std::map<int, Input> inputs;
    std::deque<int> freeInputHandles; // the oldest freed handle is reused first
    int nextInput = 0;
    // Rebuilt on each enumeration. A device index is a position in this list, so it may mean
    // another device once devices are plugged in or removed.
    std::vector<std::string> inputNames;
};

Engine* g_engine = nullptr;

// One queue per voice up to 32, a flat 32 up to 64 voices, then half the voices: 20 gives 20, 48
// gives 32, 128 gives 64. The pieces meet, since 64 / 2 is 32 as well.
int QueueCountFor(int voices) {
    return voices >= 64 ? voices / 2 : voices <= 32 ? voices : 32;
}

// Only raises a flag. The device is reopened in ZDAL_Tick, so the handler itself never touches the
// device or the context.
void OnDeviceRemoved(std::uint32_t) {
    DeviceChange_Raise();
}

AudioFormat FormatOf(const ALCdevice_struct* d) {
    return AudioFormat{d->sampleRate, static_cast<int>(d->outputChannels)};
}

int NotInitialised() {
    return ZDAL_SetLastError(kZdalNotInitialised, "Audio mixer has not been initialised\n");
}

} // namespace

// A second call while the engine exists succeeds and changes nothing; a fresh start needs
// ZDAL_Quit first.
int ZDAL_Init() {
    if (g_engine) return kZdalOk;
    g_engine = new Engine();
    AudioBusMixer_Create();
    AudioListener_Create();
    AudioClock_Reset();
    PlaybackEndTracker_Reset();
    // The context starts without a device. It gets one further down, once OpenOutputDevice has
    // returned.
    g_engine->context = CreateMixingContext(nullptr);
    zdalSetCurrentContext(g_engine->context);
    zdalDistanceModel(AL_INVERSE_DISTANCE);
    zdalSetTickTime(AudioClock_NowNs());
    // 64 is what QueueCountFor gives for the default 128 voices; change the two together.
    g_engine->pool = std::make_unique<BufferQueuePool>(64);
    g_engine->decoding = std::make_unique<DecodingTaskManager>();
    // A default format stands in until the device is open; then the device's own rate and channel
    // count replace it.
    AudioBusMixer_Get()->SetFormat(AudioFormat{});
    g_engine->device = OpenOutputDevice();
    g_engine->context->device = g_engine->device;
    AudioBusMixer_Get()->SetFormat(FormatOf(g_engine->device));
    Voices_Start(g_engine->voiceCount);
    AudioGroup_MarkDefaultLoaded();
    AudioListener_Get()->SetPosition(0, 0, 0);
    // OpenAL's order: the first three numbers are the facing direction, the last three the up
    // direction. The listener faces along +z with +y up.
    const float orientation[6] = {0, 0, 1, 0, 1, 0};
    AudioListener_Get()->SetOrientation(orientation);
    Host::SetAudioDeviceRemovedHandler(OnDeviceRemoved);
    return kZdalOk;
}

// Runs the per-frame work in a fixed order: the time first, then a changed device, ended playbacks
// and failed decodes, and only then the voices, groups and listener, so that these work with this
// tick's time and device.
int ZDAL_Tick() {
    if (!g_engine) return NotInitialised();
    zdalSetTickTime(AudioClock_NowNs());
    if (DeviceChange_Take()) {
        CloseOutputDevice(g_engine->device);
        g_engine->context->device = nullptr;
        g_engine->device = OpenOutputDevice();
        g_engine->context->device = g_engine->device;
        // The new device may run at another rate or channel count than the old one, so the mixer
        // is told again.
        AudioBusMixer_Get()->SetFormat(FormatOf(g_engine->device));
    }
    PlaybackEndTracker_Collect();
    std::vector<std::unique_ptr<DecodingTask>> finished;
    g_engine->decoding->CollectFinished(&finished);
    // Only failures need handling here. They are reported before Voices_Tick, so the voices learn
    // of them in the same tick. The list owns the tasks, which are destroyed when this function
    // returns.
    for (const auto& task : finished)
        if (task->State() == kTaskFailed) {
            ZDAL_Log(kZdalLogError, "Error: %s", task->ErrorText().c_str());
            Voices_FailedDecoding(task->VoiceId());
        }
    Voices_Tick();
    AudioGroup_Tick();
    AudioListener_Get()->Update();
    Device_PauseWhileQuiet(g_engine->device, g_engine->context);
    return kZdalOk;
}

// Null when there is no engine, so a caller has to test the result before using it.
BufferQueue* EngineCore_AcquireQueue() {
    return g_engine ? g_engine->pool->AcquireQueue() : nullptr;
}
// The engine keeps ownership; the pointer must not be held past ZDAL_Quit.
DecodingTaskManager* EngineCore_TaskManager() {
    return g_engine ? g_engine->decoding.get() : nullptr;
}

// Teardown starts by removing the handler, so that no device change is raised halfway through.
// Voices stop before the output device closes, and decoding ends before the queue pool goes, the
// same dependency that ZDAL_EngineSetNumVoices respects. g_engine is cleared last because the
// steps before it still read it. Without an engine the call succeeds and does nothing.
int ZDAL_Quit() {
    if (!g_engine) return kZdalOk;
    Host::SetAudioDeviceRemovedHandler(nullptr);
    // Closing takes the raw pointer; the device object itself is freed by its unique_ptr when the
    // map is cleared.
    for (auto& [handle, input] : g_engine->inputs) CloseCaptureDevice(input.device.get());
    g_engine->inputs.clear();
    AudioListener_Delete();
    AudioGroup_Clear();
    Voices_Stop();
    CloseOutputDevice(g_engine->device);
    g_engine->decoding.reset();
    g_engine->pool.reset();
    DestroyMixingContext(g_engine->context);
    AudioBusMixer_Destroy();
    PlaybackEndTracker_Reset();
    delete g_engine;
    g_engine = nullptr;
    return kZdalOk;
}

bool ZDAL_IsInitialised() {
    return g_engine != nullptr;
}
ALCdevice_struct* ZDAL_OutputDevice() {
    return g_engine ? g_engine->device : nullptr;
}
// False also when there is no engine or no device, so false alone does not mean that sound is
// going to real hardware.
bool ZDAL_OutputIsNull() {
    return g_engine && g_engine->device && g_engine->device->IsNull();
}

// Changing the count stops all sounds, because the queues and the voices are both rebuilt. Asking
// for the present count, after clamping, returns early and leaves playback alone. A request for -5
// becomes 0.
int ZDAL_EngineSetNumVoices(int count) {
    if (!g_engine) return NotInitialised();
    // A script can ask for any number: more sources than this only cost memory and mixing time.
    count = std::clamp(count, 0, kZdalMaxVoices);
    if (count == g_engine->voiceCount) return kZdalOk;
    ZDAL_Log(kZdalLogInfo, "Setting audio channel count to %d\n", count);
    ZDAL_AudioStopAll(true);
    // Decoding stands still while the pool is resized, and restarts before the voices are rebuilt.
    g_engine->decoding->Stop();
    g_engine->pool->SetQueueCount(QueueCountFor(count));
    g_engine->decoding->Restart();
    Voices_Rebuild(count);
    g_engine->voiceCount = count;
    return kZdalOk;
}

// Without an engine this reports 0 and succeeds, unlike ZDAL_EngineQueuePoolSize, which returns an
// error.
int ZDAL_EngineGetVoiceCount(int* count) {
    if (!count) return ZDAL_SetLastError(kZdalMissingArgument, "A given parameter was nullptr\n");
    *count = g_engine ? g_engine->voiceCount : 0;
    return kZdalOk;
}

int ZDAL_EngineQueuePoolSize(int* count) {
    if (!count) return ZDAL_SetLastError(kZdalMissingArgument, "A given parameter was nullptr\n");
    if (!g_engine) return NotInitialised();
    *count = g_engine->pool->QueueCount();
    return kZdalOk;
}

// Hands out one ended playback per call; a host calls it until it gets kZdalNothingToReport. The
// pointers are checked before polling, so a bad call does not use up a record.
int ZDAL_PollEndOfPlayback(std::int32_t* voiceId, std::int32_t* soundId, bool* wasStopped) {
    if (!voiceId || !soundId || !wasStopped)
        return ZDAL_SetLastError(kZdalMissingArgument, "A given parameter was nullptr\n");
    EndOfPlaybackRecord r;
    if (!PlaybackEndTracker_Poll(&r)) return kZdalNothingToReport;
    *voiceId = r.voiceId;
    *soundId = r.soundId;
    *wasStopped = r.wasStopped != 0;
    return kZdalOk;
}

// ---- buses and effects ----

namespace {
// Null means either that there is no mixer or that the handle is unknown. Callers that must tell
// the two apart ask AudioBusMixer_Get() again.
AudioBus* Bus(std::uint32_t handle) {
    AudioBusMixer* m = AudioBusMixer_Get();
    return m ? m->FindBus(handle) : nullptr;
}
int NoBus() {
    return ZDAL_SetLastError(kZdalNoSuchHandle, "Handle did not map to an existing audio bus\n");
}
int NoEffect() {
    return ZDAL_SetLastError(kZdalNoSuchHandle, "Handle did not map to an existing audio effect\n");
}
} // namespace

int ZDAL_BusCreate(std::uint32_t* handle) {
    if (!handle) return ZDAL_SetLastError(kZdalMissingArgument, "A given parameter was nullptr\n");
    AudioBusMixer* m = AudioBusMixer_Get();
    if (!m) return NotInitialised();
    *handle = m->CreateBus();
    return kZdalOk;
}

// Handle 0 is the main bus and is refused even when no mixer exists. For other handles a missing
// mixer counts as success, since there is nothing left to free.
int ZDAL_BusDestroy(std::uint32_t handle) {
    if (handle == 0) return ZDAL_SetLastError(kZdalNotAllowed, "Cannot free main audio bus\n");
    AudioBusMixer* m = AudioBusMixer_Get();
    if (!m) return kZdalOk;
    AudioBus* b = m->FindBus(handle);
    if (!b) return NoBus();
    m->FreeBus(b);
    return kZdalOk;
}

// Both the bus and the effect must exist before the slot is looked at. Slots run from 0 to 7; slot
// 8 changes nothing and still returns kZdalOk.
int ZDAL_BusSetEffect(std::uint32_t bus, int slot, int effect) {
    AudioBusMixer* m = AudioBusMixer_Get();
    if (!m) return NotInitialised();
    AudioBus* b = m->FindBus(bus);
    if (!b) return NoBus();
    std::shared_ptr<AudioEffect> e = m->FindEffect(effect);
    if (!e) return NoEffect();
    if (slot >= 0 && slot <= 7) m->SetSlot(b, slot, e); // another slot is ignored
    return kZdalOk;
}

// A slot outside 0 to 7 yields -1 with kZdalOk rather than an error.
int ZDAL_BusGetEffect(std::uint32_t bus, int slot, int* effect) {
    if (!effect) return ZDAL_SetLastError(kZdalMissingArgument, "A given parameter was nullptr\n");
    AudioBusMixer* m = AudioBusMixer_Get();
    if (!m) return NotInitialised();
    AudioBus* b = m->FindBus(bus);
    if (!b) return NoBus();
    *effect = slot >= 0 && slot <= 7 ? m->EffectId(m->GetSlot(b, slot).get()) : -1;
    return kZdalOk;
}

// Sends the bus's emitters back to the main bus. The main bus itself is refused, as its emitters
// would have nowhere else to go.
int ZDAL_BusClearEmitters(std::uint32_t bus) {
    AudioBusMixer* m = AudioBusMixer_Get();
    if (!m) return NotInitialised();
    AudioBus* b = m->FindBus(bus);
    if (!b) return NoBus();
    if (b == m->MainBus()) return ZDAL_SetLastError(kZdalNotAllowed, "Cannot clear emitters on the main audio bus\n");
    // Walks a copy, because moving an emitter can change b->emitters and upset a loop running over
    // it.
    const std::vector<AudioEmitter*> routed = b->emitters;
    for (AudioEmitter* e : routed) m->MoveEmitterToMain(e);
    return kZdalOk;
}

int ZDAL_BusGetNumEmitters(std::uint32_t bus, int* count) {
    if (!count) return ZDAL_SetLastError(kZdalMissingArgument, "A given parameter was nullptr\n");
    AudioBusMixer* m = AudioBusMixer_Get();
    if (!m) return NotInitialised();
    AudioBus* b = m->FindBus(bus);
    if (!b) return NoBus();
    *count = static_cast<int>(b->emitters.size());
    return kZdalOk;
}

int ZDAL_EffectSetSubEffect(int eq, int band, int effect) {
    AudioBusMixer* m = AudioBusMixer_Get();
    if (!m) return NotInitialised();
    // The cast gives null both for an unknown id and for an effect of another kind, so both end in
    // NoEffect. The temporary shared_ptr is gone after this line; the raw pointer relies on the
    // mixer still holding the effect.
    auto* e = dynamic_cast<EQEffect*>(m->FindEffect(eq).get());
    if (!e) return NoEffect();
    e->SetSubEffect(band, m->FindEffect(effect)); // an id that names no effect empties the band
    return kZdalOk;
}

int ZDAL_BusClearEffect(std::uint32_t bus, int slot) {
    AudioBusMixer* m = AudioBusMixer_Get();
    if (!m) return NotInitialised();
    if (slot > 7) return ZDAL_SetLastError(kZdalOutOfRange, "Attempted to clear a non-existent effect slot\n");
    AudioBus* b = m->FindBus(bus);
    if (!b) return NoBus();
    // Clearing an empty slot is reported as an error, not passed over as already done.
    if (!m->GetSlot(b, slot)) return ZDAL_SetLastError(kZdalNotAllowed, "Attempted to clear an empty bus slot\n");
    m->SetSlot(b, slot, nullptr);
    return kZdalOk;
}

// Index 0 is the bypass switch, where any value but 0 turns it on: 0.5 is stored as 1. Index 1 is
// the gain, which is set through the mixer and not written to the bus directly.
int ZDAL_BusSetParameter(std::uint32_t bus, int index, double value) {
    AudioBus* b = Bus(bus);
    if (!b) return AudioBusMixer_Get() ? NoBus() : NotInitialised();
    if (index == 0)
        b->bypass = value != 0.0 ? 1u : 0u;
    else if (index == 1)
        AudioBusMixer_Get()->SetBusGain(b, value);
    else
        return ZDAL_SetLastError(kZdalNotAllowed, "Attempted to set unknown bus parameter\n");
    return kZdalOk;
}

int ZDAL_BusGetParameter(std::uint32_t bus, int index, double* value) {
    if (!value) return ZDAL_SetLastError(kZdalMissingArgument, "A given parameter was nullptr\n");
    AudioBus* b = Bus(bus);
    if (!b) return AudioBusMixer_Get() ? NoBus() : NotInitialised();
    if (index == 0)
        *value = b->bypass;
    else if (index == 1)
        *value = AudioBusMixer_Get()->BusGain(b);
    else
        return ZDAL_SetLastError(kZdalNotAllowed, "Attempted to get unknown bus parameter\n");
    return kZdalOk;
}

int ZDAL_EffectCreate(int kind, const std::vector<double>& values, int* handle) {
    if (!handle) return ZDAL_SetLastError(kZdalMissingArgument, "A given parameter was nullptr\n");
    AudioBusMixer* m = AudioBusMixer_Get();
    if (!m) return NotInitialised();
    // A negative id means that the kind is unknown. *handle is then left as it was.
    const int id = m->CreateEffect(kind, values);
    if (id < 0) return ZDAL_SetLastError(kZdalOutOfRange, "Value did not map to an audio effect type\n");
    *handle = id;
    return kZdalOk;
}

// Succeeds whether or not the mixer exists, so it can be called after ZDAL_Quit.
int ZDAL_EffectFree(int handle) {
    if (AudioBusMixer* m = AudioBusMixer_Get()) m->FreeEffect(handle);
    return kZdalOk;
}

// The index is passed on as given. kZdalOk says that the effect was found, not that it knows the
// parameter.
int ZDAL_EffectSetParameter(int handle, int index, double value) {
    AudioBusMixer* m = AudioBusMixer_Get();
    if (!m) return NotInitialised();
    std::shared_ptr<AudioEffect> e = m->FindEffect(handle);
    if (!e) return NoEffect();
    e->SetParam(index, value);
    return kZdalOk;
}

// Amplitude decibels: 0 dB gives 1, 20 dB gives 10 and -6 dB gives about 0.501.
int ZDAL_DbToLin(double db, double* linear) {
    if (!linear) return ZDAL_SetLastError(kZdalMissingArgument, "A given parameter was nullptr\n");
    *linear = std::pow(10.0, db / 20.0);
    return kZdalOk;
}
// The inverse of ZDAL_DbToLin: 1 gives 0 dB and 0.5 about -6.02 dB. Silence has no finite level,
// so 0 gives minus infinity.
int ZDAL_LinToDb(double linear, double* db) {
    if (!db) return ZDAL_SetLastError(kZdalMissingArgument, "A given parameter was nullptr\n");
    *db = 20.0 * std::log10(linear);
    return kZdalOk;
}

// ---- audio input ----

namespace {
// An input that is open but not started counts as missing. The pointer is good until RemoveInput
// erases the entry.
Engine::Input* CapturingInput(int handle) {
    if (!g_engine) return nullptr;
    auto it = g_engine->inputs.find(handle);
    return it == g_engine->inputs.end() || !it->second.capturing ? nullptr : &it->second;
}
int NoInput() {
    return ZDAL_SetLastError(kZdalNoSuchHandle, "Handle did not map to an active audio input\n");
}
int MissingArgument() {
    return ZDAL_SetLastError(kZdalMissingArgument, "A given parameter was nullptr\n");
}
void EnumerateInputs() {
    g_engine->inputNames.clear();
    // The names come as one block, each ended by a zero byte, with an empty name closing the list.
    // For "Mic" and "Line" the pointer moves on by 4, then by 5, and stops at the empty name.
    for (const char* p = zdalcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER); p && *p; p += std::strlen(p) + 1)
        g_engine->inputNames.emplace_back(p);
}
// Closes the device if it was opened, then puts the handle at the back of the reuse queue. An
// unknown handle returns early, which keeps a handle from being queued twice. If 1 and then 0 are
// removed, the next new input gets 1.
void RemoveInput(int handle) {
    auto it = g_engine->inputs.find(handle);
    if (it == g_engine->inputs.end()) return;
    if (it->second.device) CloseCaptureDevice(it->second.device.get());
    g_engine->inputs.erase(it);
    g_engine->freeInputHandles.push_back(handle);
}
} // namespace

int ZDAL_InputGetCount(int* count) {
    if (!count) return MissingArgument();
    if (!g_engine) return NotInitialised();
    EnumerateInputs();
    *count = static_cast<int>(g_engine->inputNames.size());
    return kZdalOk;
}

int ZDAL_InputGetInfo(int deviceIndex, std::string* name) {
    if (!name) return MissingArgument();
    if (!g_engine) return NotInitialised();
    // Enumerates afresh, so the index is checked against the devices present now and not against
    // an earlier count.
    EnumerateInputs();
    if (deviceIndex < 0 || deviceIndex >= static_cast<int>(g_engine->inputNames.size()))
        return ZDAL_SetLastError(kZdalNoSuchHandle, "Index did not map to an existing audio input device\n");
    *name = g_engine->inputNames[deviceIndex];
    return kZdalOk;
}

// Opens the device if needed and starts capturing. *handle is written only on success.
int ZDAL_InputStart(int deviceIndex, int* handle) {
    if (!handle) return MissingArgument();
    if (!g_engine) return NotInitialised();
    EnumerateInputs();
    if (deviceIndex < 0 || deviceIndex >= static_cast<int>(g_engine->inputNames.size()))
        return ZDAL_SetLastError(kZdalNoSuchHandle, "Index does not map to an existing audio input device\n");
    const std::string& name = g_engine->inputNames[deviceIndex];
    int h = -1;
    // Open inputs are matched by name, because an index can shift between enumerations. A device
    // that is open already keeps its handle and, if it is capturing, is refused below.
    for (auto& [open, input] : g_engine->inputs)
        if (input.name == name) h = open;
    if (h < 0) {
        if (!g_engine->freeInputHandles.empty()) {
            h = g_engine->freeInputHandles.front();
            g_engine->freeInputHandles.pop_front();
        } else {
            h = g_engine->nextInput++;
        }
        // The entry is made before the device is opened, so that on failure RemoveInput can erase
        // it and give the handle back for reuse.
        Engine::Input& input = g_engine->inputs[h];
        input.name = name;
        input.device = ALCdevice_OpenCapture(name.c_str());
        if (!input.device) {
            ZDAL_Log(kZdalLogError, "Error: Unable to open audio input device '%s'\n", name.c_str());
            RemoveInput(h);
            return ZDAL_SetLastError(kZdalFailed, "Failed to open audio input device\n");
        }
    }
    Engine::Input& input = g_engine->inputs[h];
    if (input.capturing) return ZDAL_SetLastError(kZdalNotAllowed, "Audio input device is already active\n");
    input.device->StartInput();
    input.capturing = true;
    *handle = h;
    return kZdalOk;
}

// Stopping also closes the device and frees the handle. The old number is dead afterwards and may
// later stand for another input.
int ZDAL_InputStop(int handle) {
    Engine::Input* input = CapturingInput(handle);
    if (!input) return NoInput();
    input->device->StopInput();
    input->capturing = false;
    RemoveInput(handle);
    return kZdalOk;
}

int ZDAL_InputGetAvailableBytes(int handle, int* bytes) {
    if (!bytes) return MissingArgument();
    Engine::Input* input = CapturingInput(handle);
    if (!input) return NoInput();
    // Starts at 0, so if the query writes nothing the answer is no bytes. A sample takes 2 bytes:
    // 480 waiting samples are reported as 960.
    std::int32_t n = 0;
    zdalcGetIntegerv(input->device.get(), ALC_CAPTURE_SAMPLES, 1, &n);
    *bytes = 2 * n;
    return kZdalOk;
}

int ZDAL_InputGetNumActive(int* count) {
    if (!count) return MissingArgument();
    *count = g_engine ? static_cast<int>(g_engine->inputs.size()) : 0;
    return kZdalOk;
}

// The size is given in bytes and has to be even, as the device is asked for whole 2-byte samples:
// 1024 bytes become a request for 512. The read pointer is optional and receives ReadInput's
// result unchanged.
int ZDAL_InputRead(int handle, void* destination, int bytes, int* read) {
    if (!destination) return MissingArgument();
    if (bytes < 0) return ZDAL_SetLastError(kZdalOutOfRange, "Requested audio input data size cannot be less than 0\n");
    if (bytes % 2 != 0)
        return ZDAL_SetLastError(kZdalOutOfRange, "Requested audio input data size must be a multiple of 2\n");
    Engine::Input* input = CapturingInput(handle);
    if (!input) return NoInput();
    const int given = input->device->ReadInput(destination, bytes / 2);
    if (read) *read = given;
    return kZdalOk;
}

// ---- the engine's own queries and the debug meters ----

int ZDAL_SubTick() {
    // Messages for decoding tasks reach them at each worker step (every 16 ms), under the
    // worker's lock; nothing is owed between ticks.
    return kZdalOk;
}

// Answers 1 with or without a running engine; ZDAL_IsInitialised tells whether ZDAL_Init has been
// called.
int ZDAL_EngineIsAvailable(int* available) {
    if (!available) return MissingArgument();
    *available = 1;
    return kZdalOk;
}

int ZDAL_EngineSetDebugMode(bool on) {
    Mixer_SetDebugMode(on);
    return kZdalOk;
}

int ZDAL_EngineAcquireDebugSignal(ZdalDebugSignal* signal) {
    if (!signal) return MissingArgument();
    if (!Mixer_DebugMode()) return ZDAL_SetLastError(kZdalNotAllowed, "Debug mode is not enabled\n");
    // The samples are not copied here, so the host should use the signal only until it calls
    // ZDAL_EngineReleaseDebugSignal. With no snapshot ready, the signal comes back empty and the
    // call still succeeds.
    const AudioBuffer* b = Mixer_Snapshot().Acquire();
    *signal = b ? ZdalDebugSignal{b->Data(), b->Frames(), b->Channels()} : ZdalDebugSignal{};
    return kZdalOk;
}

int ZDAL_EngineReleaseDebugSignal() {
    if (!Mixer_DebugMode()) return ZDAL_SetLastError(kZdalNotAllowed, "Debug mode is not enabled\n");
    Mixer_Snapshot().Release();
    return kZdalOk;
}

// Depends on the current context, not on g_engine. The lock keeps the source list still while it
// is counted.
int ZDAL_EngineGetNumSources(int* count) {
    if (!count) return MissingArgument();
    ALCcontext_struct* ctx = zdalGetCurrentContext();
    if (!ctx) return ZDAL_SetLastError(kZdalNotInitialised, "Audio context has not been initialised\n");
    ZdalLock lock(ctx->lock);
    *count = static_cast<int>(ctx->sources.size());
    return kZdalOk;
}

// Writes one record for each source, and no array size is passed in. The caller must provide room
// for the number that ZDAL_EngineGetNumSources reports.
int ZDAL_EngineGetDebugInfo(ZdalSourceDebugInfo* records) {
    if (!records) return MissingArgument();
    ALCcontext_struct* ctx = zdalGetCurrentContext();
    if (!ctx) return ZDAL_SetLastError(kZdalNotInitialised, "The audio context has not been initialised\n");
    ZdalLock lock(ctx->lock);
    for (const ALsource* s : ctx->sources) {
        ZdalSourceDebugInfo& r = *records++;
        const ALbuffer* b = s->current;
        r.source = static_cast<std::int32_t>(s->name);
        r.buffer = b ? static_cast<std::int32_t>(b->name) : -1;
        // Points at the buffer's own string, so the name must be read or copied while that buffer
        // still exists.
        r.bufferName = b && !b->assetName.empty() ? b->assetName.c_str() : "none";
        r.syncSource = s->syncMaster ? static_cast<std::int32_t>(s->syncMaster->name) : -1;
        r.queued = s->buffersQueued;
        // A gain of 0 to 1 becomes a whole number from 0 to 65535, rounded down: 0.5 gives 32767.
        r.gain = static_cast<std::int32_t>(s->appliedGain * 65535.0f);
        r.cursor = static_cast<std::int32_t>(s->pos);
        // The share of the current buffer already played: position 22050 in a buffer of length
        // 88200 gives 0.25. The length test avoids dividing by zero.
        r.played = b && b->length > 0 ? static_cast<float>(s->pos) / static_cast<float>(b->length) : 0.0f;
        // Maps the source states to small numbers for the host. A state not listed, such as
        // AL_INITIAL, is reported as 0.
        switch (s->state) {
            case AL_PENDING_ZD:
                r.state = 1;
                break;
            case AL_PLAYING:
                r.state = 2;
                break;
            case AL_PAUSED:
                r.state = 3;
                break;
            case AL_STOPPING_ZD:
                r.state = 4;
                break;
            case AL_STOPPED:
                r.state = 5;
                break;
            default:
                r.state = 0;
                break;
        }
    }
    return kZdalOk;
}

int ZDAL_DeviceGetSampleRate(int* rate) {
    if (!rate) return MissingArgument();
    if (!g_engine || !g_engine->device)
        return ZDAL_SetLastError(kZdalNotInitialised, "Audio output device has not been initialised\n");
    *rate = static_cast<int>(g_engine->device->sampleRate);
    return kZdalOk;
}
