/*
 * Routes emitters into buses and sums the buses down to one output. A voice's source carries a
 * pointer to its emitter's bus, and MoveEmitter keeps that pointer and the buses' emitter lists in
 * step. For each block ResizeBuffers has to run first, since it sizes and clears the buffers, and
 * MixBuses then runs each bus through its slots and gain into the main bus and adds that to the
 * output. Those two walk the bus list without locking, so a caller that runs beside CreateBus or
 * FreeBus has to hold Mutex() around them.
 */
#include "ZDAL/src/ZDAL_Bus.h"

#include "ZDAL/src/ZDOpenAL/ZDOpenAL.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {
// Atomic because CreateBus constructs its bus, and so draws the id, before it takes the mixer's
// lock.
std::atomic<std::uint32_t> g_nextBusId{0};
std::unique_ptr<AudioBusMixer> g_mixer;
} // namespace

AudioBuffer::~AudioBuffer() {
    Zdal_Free(samples_);
}

// The two capacities are compared one by one, not as a product. A buffer of 2 x 1024 asked for 6 x
// 256 is reallocated, and going back to 2 x 1024 reallocates again. Old samples are not carried
// over, so pointers from Data() and their contents are void after a call.
void AudioBuffer::Resize(int channels, int frames) {
    channels = std::max(channels, 1);
    frames = std::max(frames, 1);
    if (channels > capChannels_ || frames > capFrames_) {
        Zdal_Free(samples_);
        samples_ = static_cast<float*>(Zdal_Alloc(sizeof(float) * static_cast<std::size_t>(channels) * frames));
        capChannels_ = channels;
        capFrames_ = frames;
    }
    channels_ = channels;
    frames_ = frames;
    std::memset(samples_, 0, sizeof(float) * static_cast<std::size_t>(channels) * frames);
}

// Samples are interleaved: in stereo, channel 1 of frame 3 is at index 1 + 3 * 2 = 7. The limits
// are the current size, not the capacity, and outside them a read gives 0 and a write is dropped.
float AudioBuffer::GetSample(int channel, int frame) const {
    if (channel < 0 || channel >= channels_ || frame < 0 || frame >= frames_) return 0.0f;
    return samples_[channel + frame * channels_];
}

void AudioBuffer::SetSample(int channel, int frame, float value) {
    if (channel < 0 || channel >= channels_ || frame < 0 || frame >= frames_) return;
    samples_[channel + frame * channels_] = value;
}

AudioBus::AudioBus() : id(g_nextBusId.fetch_add(1)) {}

// Handles count from 0 in each engine run, so the main bus is always bus 0.
AudioBusMixer::AudioBusMixer() {
    g_nextBusId = 0;
    main_ = std::make_unique<AudioBus>();
}

AudioBusMixer::~AudioBusMixer() {
    for (AudioBus* b : buses_) delete b;
}

std::uint32_t AudioBusMixer::CreateBus() {
    auto* bus = new AudioBus();
    ZdalLock lock(mutex_);
    buses_.push_back(bus);
    return bus->id;
}

void AudioBusMixer::FreeBus(AudioBus* bus) {
    ZdalLock lock(mutex_);
    auto it = std::find(buses_.begin(), buses_.end(), bus);
    if (it == buses_.end()) return;
    // A copy, because MoveEmitter erases from bus->emitters while this loop runs. MoveEmitter also
    // locks mutex_ again, which relies on ZdalMutex being recursive.
    const std::vector<AudioEmitter*> routed = bus->emitters;
    for (AudioEmitter* e : routed) MoveEmitter(e, main_.get());
    buses_.erase(it);
    delete bus;
}

// The pointer is used after the lock is released and stays valid until FreeBus is called for that
// bus.
AudioBus* AudioBusMixer::FindBus(std::uint32_t id) {
    ZdalLock lock(mutex_);
    if (main_->id == id) return main_.get();
    for (AudioBus* b : buses_)
        if (b->id == id) return b;
    return nullptr;
}

std::shared_ptr<AudioEffect> AudioBusMixer::GetSlot(AudioBus* bus, int slot) {
    if (!bus || slot < 0 || slot > 7) return nullptr;
    ZdalLock lock(mutex_);
    return bus->slots[slot];
}

void AudioBusMixer::SetSlot(AudioBus* bus, int slot, std::shared_ptr<AudioEffect> effect) {
    if (!bus || slot < 0 || slot > 7) return;
    // Declared before the lock so that it is destroyed after it: if this was the last reference,
    // the effect's destructor runs with the mutex already free.
    std::shared_ptr<AudioEffect> old;
    ZdalLock lock(mutex_);
    old = std::move(bus->slots[slot]);
    bus->slots[slot] = std::move(effect);
}

void AudioBusMixer::SetBusGain(AudioBus* bus, double gain) {
    if (bus) bus->gainStage.SetParam(1, gain);
}

double AudioBusMixer::BusGain(AudioBus* bus) {
    return bus ? bus->gainStage.Target() : 0.0;
}

int AudioBusMixer::CreateEffect(int kind, const std::vector<double>& values) {
    std::shared_ptr<AudioEffect> e = AudioEffect_Create(kind, values, format_);
    if (!e) return -1;
    ZdalLock lock(mutex_);
    registry_[e->Id()] = e;
    return e->Id();
}

// Drops the registry's reference alone. An effect that still sits in a bus slot lives on and keeps
// processing, but FindEffect and EffectId no longer know it.
void AudioBusMixer::FreeEffect(int id) {
    std::shared_ptr<AudioEffect> old;
    ZdalLock lock(mutex_);
    auto it = registry_.find(id);
    if (it != registry_.end()) {
        old = std::move(it->second);
        registry_.erase(it);
    }
}

std::shared_ptr<AudioEffect> AudioBusMixer::FindEffect(int id) {
    ZdalLock lock(mutex_);
    auto it = registry_.find(id);
    return it == registry_.end() ? nullptr : it->second;
}

int AudioBusMixer::EffectId(const AudioEffect* effect) {
    if (!effect) return -1;
    ZdalLock lock(mutex_);
    for (const auto& [id, e] : registry_)
        if (e.get() == effect) return id;
    return -1;
}

void AudioBusMixer::SetFormat(const AudioFormat& format) {
    ZdalLock lock(mutex_);
    format_ = format;
    for (auto& [id, e] : registry_) e->SetFormat(format);
}

// The scratch buffer has the source's channel count, the others the output's. Clearing them here
// is what lets every bus sum start from silence.
void AudioBusMixer::ResizeBuffers(int sourceChannels, int outputChannels, int frames) {
    scratch_.Resize(sourceChannels, frames);
    side_.Resize(outputChannels, frames);
    main_->buffer.Resize(outputChannels, frames);
    for (AudioBus* b : buses_) b->buffer.Resize(outputChannels, frames);
}

namespace {
// Works in place, slot 0 to slot 7 and then the gain, so each effect hears the result of those
// before it.
void ProcessBus(AudioBus* bus, int channels, int frames) {
    for (auto& slot : bus->slots)
        if (slot) slot->Process(bus->buffer.Data(), channels, frames);
    bus->gainStage.Process(bus->buffer.Data(), channels, frames);
}

void AddInto(float* out, const float* in, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] += in[i];
}
} // namespace

// A bypass of 1 skips both effects and gain but still passes the samples on. The main bus is
// processed even without emitters of its own, because the other buses feed it. The result is added
// to out, so out must hold valid samples beforehand.
void AudioBusMixer::MixBuses(float* out, int channels, int frames) {
    const std::size_t count = static_cast<std::size_t>(channels) * frames;
    for (AudioBus* b : buses_) {
        if (b->bypass != 1 && !b->emitters.empty()) ProcessBus(b, channels, frames);
        AddInto(main_->buffer.Data(), b->buffer.Data(), count);
    }
    if (main_->bypass != 1) ProcessBus(main_.get(), channels, frames);
    AddInto(out, main_->buffer.Data(), count);
}

void AudioBusMixer::MoveEmitter(AudioEmitter* emitter, AudioBus* bus) {
    if (!emitter || !bus || emitter->bus == bus) return;
    ZdalLock lock(mutex_);
    if (emitter->bus) {
        auto& v = emitter->bus->emitters;
        v.erase(std::remove(v.begin(), v.end(), emitter), v.end());
    }
    if (std::find(bus->emitters.begin(), bus->emitters.end(), emitter) == bus->emitters.end())
        bus->emitters.push_back(emitter);
    AudioEmitter_SetBus(emitter, bus);
}

AudioBusMixer* AudioBusMixer_Get() {
    return g_mixer.get();
}
AudioBusMixer* AudioBusMixer_Create() {
    if (!g_mixer) g_mixer = std::make_unique<AudioBusMixer>();
    return g_mixer.get();
}
void AudioBusMixer_Destroy() {
    g_mixer.reset();
}

// The old bus pointer survives the reset so that MoveEmitter can take the emitter off that bus's
// list before listing it on the main bus.
void AudioEmitter_Init(AudioEmitter* e, std::uint32_t listenerMask) {
    AudioBus* old = e->bus;
    *e = AudioEmitter();
    e->bus = old;
    e->listenerMask = listenerMask;
    if (AudioBusMixer* m = AudioBusMixer_Get()) m->MoveEmitterToMain(e);
}

// Fills the first empty slot before growing: with voices {5, 0, 9}, adding 7 gives {5, 7, 9} and
// returns 1.
int AudioEmitter_AddVoice(AudioEmitter* e, std::uint32_t sourceName) {
    for (std::size_t i = 0; i < e->voices.size(); ++i)
        if (e->voices[i] == 0) {
            e->voices[i] = sourceName;
            return static_cast<int>(i);
        }
    e->voices.push_back(sourceName);
    return static_cast<int>(e->voices.size() - 1);
}

void AudioEmitter_RemoveVoice(AudioEmitter* e, std::uint32_t sourceName) {
    for (auto& v : e->voices)
        if (v == sourceName) {
            // Zeroed rather than erased, so that the indices AddVoice returned for other voices
            // stay right.
            v = 0;
            return;
        }
}

void AudioEmitter_SetBus(AudioEmitter* e, AudioBus* bus) {
    e->bus = bus;
    for (std::uint32_t v : e->voices)
        if (v != 0) {
            zdalSourcePointer(v, AL_BUS_ZD, bus);
            ZDAL_CHECK("Setting source bus");
        }
}
