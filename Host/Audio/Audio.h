// Sound output and capture devices over SDL2's audio subsystem.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Host {

// What an opened output device really plays: SDL converts when it differs from what was asked.
struct AudioOutputFormat {
    int sampleRate = 0;
    int channels = 0;
    int frames = 0;      // frames per callback
    bool isFloat = true; // 32-bit float samples, else 16-bit signed
};

// Fills `bytes` bytes of interleaved samples in the opened format; runs on SDL's audio thread.
using AudioOutputCallback = void (*)(void* user, std::uint8_t* stream, int bytes);

class AudioOutput {
public:
    AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    ~AudioOutput();

    // Opens the default output device for 32-bit float samples at the rate, the channel count
    // and period asked (SDL may change rate and channels); false when no device opens. The
    // device starts paused.
    bool Open(int sampleRate, int channels, int frames, AudioOutputCallback callback, void* user);
    void Start();
    // Holds the callbacks or lets them run again; the next period after a resume is the
    // callback's. Paused, SDL's thread sleeps until the resume or the close (the device plays no
    // new period meanwhile). Any thread may pause, resume or close.
    void Pause(bool paused);
    // Stops the callbacks and closes the device; the callback never runs after it returns.
    void Close();
    bool IsOpen() const { return device_ != 0; }
    const AudioOutputFormat& Format() const { return format_; }
    std::uint32_t DeviceId() const { return device_; }

private:
    static void Fill(void* self, std::uint8_t* stream, int bytes);
    void Let(bool go);

    std::uint32_t device_ = 0;
    AudioOutputFormat format_;
    AudioOutputCallback callback_ = nullptr;
    void* user_ = nullptr;
    // A paused device's thread waits here, inside its period, instead of waking every period to
    // play silence; a resume or a close lets it go.
    std::mutex gateLock_;
    std::condition_variable gateOpened_;
    bool held_ = false;
    bool closing_ = false; // a pause asked while the device closes holds nothing
};

// The channel count of the default output device, or 0 when it cannot be told.
int AudioDefaultOutputChannels();

// A capture device delivering 16-bit signed mono samples at 16000 Hz (SDL converts).
class AudioCapture {
public:
    AudioCapture() = default;
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;
    ~AudioCapture();

    // Opens the named capture device (empty: the default one) and starts it; false on failure.
    bool Open(const std::string& name);
    void Close();
    bool IsOpen() const { return device_ != 0; }
    // Takes up to `bytes` bytes of what was captured so far; returns the bytes taken.
    int Dequeue(void* destination, int bytes);

private:
    std::uint32_t device_ = 0;
};

// The names of the capture devices SDL reports, in its order.
std::vector<std::string> AudioCaptureDeviceNames();

// Called by the event pump when SDL reports that an output device went away.
using AudioDeviceRemovedHandler = void (*)(std::uint32_t deviceId);
void SetAudioDeviceRemovedHandler(AudioDeviceRemovedHandler handler);
void AudioDeviceRemoved(std::uint32_t deviceId, bool isCapture);

} // namespace Host
