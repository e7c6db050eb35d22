#include "Host/Audio/Audio.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <mutex>

namespace Host {
namespace {

std::mutex g_subsystemLock;
int g_subsystemUsers = 0;

// The audio subsystem is started by its first user and stopped by its last one.
bool AcquireSubsystem() {
    std::lock_guard<std::mutex> lock(g_subsystemLock);
    if (g_subsystemUsers == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    ++g_subsystemUsers;
    return true;
}

void ReleaseSubsystem() {
    std::lock_guard<std::mutex> lock(g_subsystemLock);
    if (g_subsystemUsers > 0 && --g_subsystemUsers == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::atomic<AudioDeviceRemovedHandler> g_removedHandler{nullptr};

} // namespace

AudioOutput::~AudioOutput() {
    Close();
}

bool AudioOutput::Open(int sampleRate, int channels, int frames, AudioOutputCallback callback, void* user) {
    Close();
    if (!AcquireSubsystem()) return false;
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = static_cast<Uint16>(frames);
    callback_ = callback;
    user_ = user;
    {
        std::lock_guard<std::mutex> lock(gateLock_);
        held_ = closing_ = false;
    }
    want.callback = &AudioOutput::Fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(
        nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (id == 0) {
        ReleaseSubsystem();
        return false;
    }
    device_ = id;
    format_.sampleRate = have.freq;
    format_.channels = have.channels;
    format_.frames = have.samples;
    format_.isFloat = true;
    return true;
}

void AudioOutput::Start() {
    Let(true);
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

// SDL keeps a paused device's thread waking every period to play silence, about a hundred times a
// second. Held here instead, its thread sleeps inside the period it was asked for until the gate
// opens. SDL's own pause and close take the device's lock, which that period holds, so the gate is
// opened before either; as the gate is ours, any thread can open it.
void AudioOutput::Fill(void* self, std::uint8_t* stream, int bytes) {
    auto* output = static_cast<AudioOutput*>(self);
    {
        std::unique_lock<std::mutex> lock(output->gateLock_);
        output->gateOpened_.wait(lock, [output] { return !output->held_ || output->closing_; });
    }
    output->callback_(output->user_, stream, bytes);
}

void AudioOutput::Let(bool go) {
    {
        std::lock_guard<std::mutex> lock(gateLock_);
        held_ = !go;
    }
    if (go) gateOpened_.notify_all();
}

void AudioOutput::Pause(bool paused) {
    if (device_ == 0) return;
    Let(!paused);
}

void AudioOutput::Close() {
    if (device_ == 0) return;
    {
        std::lock_guard<std::mutex> lock(gateLock_);
        closing_ = true; // a held period ends, so that SDL's close can take the device's lock
    }
    gateOpened_.notify_all();
    SDL_CloseAudioDevice(device_); // waits for a running callback
    device_ = 0;
    ReleaseSubsystem();
}

int AudioDefaultOutputChannels() {
    if (!AcquireSubsystem()) return 0;
    int channels = 0;
#if SDL_VERSION_ATLEAST(2, 24, 0)
    SDL_AudioSpec spec{};
    char* name = nullptr;
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0) {
        channels = spec.channels;
        SDL_free(name);
    }
#endif
    ReleaseSubsystem();
    return channels;
}

AudioCapture::~AudioCapture() {
    Close();
}

bool AudioCapture::Open(const std::string& name) {
    Close();
    if (!AcquireSubsystem()) return false;
    SDL_AudioSpec want{};
    want.freq = 16000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 1, &want, &have, 0);
    if (id == 0) {
        ReleaseSubsystem();
        return false;
    }
    device_ = id;
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void AudioCapture::Close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    ReleaseSubsystem();
}

int AudioCapture::Dequeue(void* destination, int bytes) {
    if (device_ == 0 || bytes <= 0) return 0;
    return static_cast<int>(SDL_DequeueAudio(device_, destination, static_cast<Uint32>(bytes)));
}

std::vector<std::string> AudioCaptureDeviceNames() {
    std::vector<std::string> names;
    if (!AcquireSubsystem()) return names;
    const int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        if (name) names.emplace_back(name);
    }
    ReleaseSubsystem();
    return names;
}

void SetAudioDeviceRemovedHandler(AudioDeviceRemovedHandler handler) {
    g_removedHandler.store(handler);
}

void AudioDeviceRemoved(std::uint32_t deviceId, bool isCapture) {
    if (isCapture) return;
    if (AudioDeviceRemovedHandler handler = g_removedHandler.load()) handler(deviceId);
}

} // namespace Host
