// Output and capture devices, their formats, speaker layouts and panning tables, the opening of
// the output device with its fall-back to the null device, device queries, and the context's
// creation with its listener setters.
#pragma once

#include "ZDAL/src/ZDAL_Host.h"
#include "ZDAL/src/ZDOpenAL/ZDOpenAL.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// Channel ids: the columns of the panning table and the values of the output channel order.
constexpr int kChFrontLeft = 0;
constexpr int kChFrontRight = 1;
constexpr int kChFrontCenter = 2;
constexpr int kChLowFrequency = 3;
constexpr int kChBackLeft = 4;
constexpr int kChBackRight = 5;
constexpr int kChBackCenter = 6;
constexpr int kChSideLeft = 7;
constexpr int kChSideRight = 8;

constexpr int kPanRows = 512;

constexpr std::uint32_t ALC_CAPTURE_DEVICE_SPECIFIER = 0x310;
constexpr std::uint32_t ALC_CAPTURE_SAMPLES = 0x312;
constexpr std::uint32_t ALC_DEVICE_SPECIFIER = 0x1005;

struct ALCdevice_struct {
    std::uint32_t format = AL_FORMAT_STEREO16;
    std::uint32_t sampleRate = 48000;
    std::uint32_t updateSize = 1600;
    std::uint32_t listenerMask = 1;
    std::uint32_t outputChannels = 2;
    std::uint32_t channelOrder[9] = {};
    float panning[kPanRows][9] = {};
    std::uint8_t catchUp = 0;

    ALCdevice_struct();
    virtual ~ALCdevice_struct() = default;
    ALCdevice_struct(const ALCdevice_struct&) = delete;
    ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;

    virtual void ApplyChannelOrder();
    virtual void OpenOutput(const char*) {}
    virtual void CloseOutput() {}
    virtual void ResetOutput() {}
    virtual void StartOutput() {}
    virtual void StopOutput() {}
    virtual void OpenInput(std::uint32_t, std::uint32_t) {}
    virtual void CloseInput() {}
    virtual void StartInput() {}
    virtual void StopInput() {}
    virtual int ReadInput(void*, int) { return 0; }
    virtual int InputSamplesAvailable() { return 0; }
    // True for the silent fall-back device.
    virtual bool IsNull() const { return false; }
    // Holds or resumes the mixing callbacks of a device that has them (see Device_PauseWhileQuiet).
    virtual void PauseOutput(bool) {}

    // Periods mixed in a row whose every sample was 0 (the mixing thread counts them).
    std::atomic<int> quietPeriods{0};
    // Whether the mixing is held; changed under pauseLock only.
    std::atomic<bool> outputPaused{false};
    ZdalMutex pauseLock;
};

// Silent periods in a row after which a device with nothing to play is paused: an effect's tail
// (an echo, a reverberation) keeps the periods from being silent until it has died away.
constexpr int kQuietPeriodsBeforePause = 8;
// The mixing thread's count after each period of `count` samples.
void Device_NoteMixed(ALCdevice_struct* device, const float* samples, std::size_t count);
// The same for a period of another sample format, silent when all its bytes are 0.
void Device_NoteMixedBytes(ALCdevice_struct* device, const void* samples, std::size_t bytes);
// Once a frame: pauses the device's mixing when nothing plays or waits to play (every source is
// initial or stopped) and the last periods were silent. Not called with the context's lock held
// (the lock order is the device's pause lock, then the context's; the mixing thread holds the
// output's lock, then the context's).
void Device_PauseWhileQuiet(ALCdevice_struct* device, ALCcontext_struct* ctx);
// Resumes the mixing at once; likewise not under the context's lock. Called after each change
// that takes a source out of the initial and stopped states (a start, a rewind), the only ways
// out of them, so that a paused device needs no look at its sources each frame.
void Device_Wake(ALCdevice_struct* device);

// Mixes into a private buffer at the pace of the clock, so that sources play on, loop and end.
// Paused while quiet like a real device: its thread then mixes nothing and wakes once a period
// only to see whether it may go on.
struct ALCdevice_null : ALCdevice_struct {
    ZdalThread thread;
    void* mixBuffer = nullptr;
    std::atomic<bool> held{false};
    // The clock's time of the last resume, which the thread's pace starts from; -1 when taken.
    std::atomic<std::int64_t> resumedAt{-1};
    // Periods mixed since the start, and the thread's wakes while held (tests).
    std::atomic<std::int64_t> mixedPeriods{0}, heldWakes{0};
    ~ALCdevice_null() override;
    void StartOutput() override;
    void StopOutput() override;
    void PauseOutput(bool paused) override;
    bool IsNull() const override { return true; }
};

// The time a null-device period advances its clock.
std::int64_t NullDevice_PeriodNs(std::uint32_t frames, std::uint32_t rate);

// Opens the system's default output device through the host; fails (error 0xA003) without one.
std::unique_ptr<ALCdevice_struct> ALCdevice_CreateSystemOutput();
// A capture device by name (one of the capture-device list); null when it cannot be opened.
std::unique_ptr<ALCdevice_struct> ALCdevice_OpenCapture(const char* name);
void CloseCaptureDevice(ALCdevice_struct* device);

ALCdevice_struct* OpenOutputDevice();
void CloseOutputDevice(ALCdevice_struct* device);
void SetupPanning(ALCdevice_struct* device);

void zdalcGetIntegerv(ALCdevice_struct* device, std::uint32_t param, int size, std::int32_t* out);
const char* zdalcGetString(ALCdevice_struct* device, std::uint32_t param);

ALCcontext_struct* CreateMixingContext(ALCdevice_struct* device);
void DestroyMixingContext(ALCcontext_struct* context);
void SetStartListenerMask(std::uint32_t mask);
void SetListenerVector(std::uint32_t param, float x, float y, float z);
void SetListenerGain(std::uint32_t param, float value);
void SetListenerValues(std::uint32_t param, const float* values);

// The capture ring: one byte always stays free. It moves whole samples of `unit` bytes only, so
// that the byte kept free never splits a sample and shifts every later one.
class SampleRing {
public:
    SampleRing(std::uint32_t capacity, std::uint32_t unit);
    ~SampleRing();
    SampleRing(const SampleRing&) = delete;
    SampleRing& operator=(const SampleRing&) = delete;
    std::uint32_t Write(const void* bytes, std::uint32_t length);
    std::uint32_t Read(void* destination, std::uint32_t length);
    std::uint32_t Available();

private:
    ZdalMutex mutex_;
    std::uint8_t* block_;
    std::uint32_t capacity_;
    std::uint32_t unit_;
    std::uint32_t read_ = 0;
    std::uint32_t write_ = 0;
};
