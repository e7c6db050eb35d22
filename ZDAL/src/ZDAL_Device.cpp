/*
 * Provides the devices the mixer runs on, plus the mixing context and listener setters. The system
 * output mixes inside the host's audio callback, the null output mixes on its own thread at the
 * same pace as real time and discards the sound, and the capture device fills a ring from a
 * polling thread. OpenOutputDevice opens, sets up panning, resets and starts in that order, and
 * falls back to the null output when a step raises an error. Each mixed block is checked for
 * silence, which lets Device_PauseWhileQuiet hold the output until Device_Wake resumes it.
 */
#include "ZDAL/src/ZDAL_Device.h"

#include "Host/Audio/Audio.h"
#include "ZDAL/src/ZDAL_Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

ALCdevice_struct::ALCdevice_struct() {
    channelOrder[0] = kChFrontLeft;
    channelOrder[1] = kChFrontRight;
}

// Sets the order in which channels are interleaved in the output. Formats not listed, mono and
// stereo among them, keep the order already in place.
void ALCdevice_struct::ApplyChannelOrder() {
    static constexpr std::uint32_t kQuad[] = {kChFrontLeft, kChFrontRight, kChBackLeft, kChBackRight};
    static constexpr std::uint32_t k51[] = {kChFrontLeft,    kChFrontRight, kChFrontCenter,
                                            kChLowFrequency, kChBackLeft,   kChBackRight};
    static constexpr std::uint32_t k61[] = {kChFrontLeft,  kChFrontRight, kChFrontCenter, kChLowFrequency,
                                            kChBackCenter, kChSideLeft,   kChSideRight};
    static constexpr std::uint32_t k71[] = {kChFrontLeft, kChFrontRight, kChFrontCenter, kChLowFrequency,
                                            kChBackLeft,  kChBackRight,  kChSideLeft,    kChSideRight};
    const std::uint32_t* order = nullptr;
    int n = 0;
    switch (format) {
        case AL_FORMAT_QUAD8:
        case AL_FORMAT_QUAD16:
        case AL_FORMAT_QUAD32:
            order = kQuad, n = 4;
            break;
        case AL_FORMAT_51CHN8:
        case AL_FORMAT_51CHN16:
        case AL_FORMAT_51CHN32:
            order = k51, n = 6;
            break;
        case AL_FORMAT_61CHN8:
        case AL_FORMAT_61CHN16:
        case AL_FORMAT_61CHN32:
            order = k61, n = 7;
            break;
        case AL_FORMAT_71CHN8:
        case AL_FORMAT_71CHN16:
        case AL_FORMAT_71CHN32:
            order = k71, n = 8;
            break;
        default:
            return;
    }
    for (int i = 0; i < n; ++i) channelOrder[i] = order[i];
}

// Fills one row of channel gains per direction, indexed by channel id rather than by output
// position, so a later change of channelOrder leaves the rows valid. Speakers must be listed by
// rising angle, because the search below tests neighbouring pairs.
void SetupPanning(ALCdevice_struct* d) {
    struct Speaker {
        int channel;
        float degrees;
    };
    std::vector<Speaker> speakers;
    int channels = -1;
    switch (d->format) {
        case AL_FORMAT_MONO8:
        case AL_FORMAT_MONO16:
        case AL_FORMAT_MONO_FLOAT32:
            channels = 1, speakers = {{kChFrontCenter, 0}};
            break;
        case AL_FORMAT_STEREO8:
        case AL_FORMAT_STEREO16:
        case AL_FORMAT_STEREO_FLOAT32:
            channels = 2, speakers = {{kChFrontLeft, -90}, {kChFrontRight, 90}};
            break;
        case AL_FORMAT_QUAD8:
        case AL_FORMAT_QUAD16:
        case AL_FORMAT_QUAD32:
            channels = 4,
            speakers = {{kChBackLeft, -135}, {kChFrontLeft, -45}, {kChFrontRight, 45}, {kChBackRight, 135}};
            break;
        case AL_FORMAT_51CHN8:
        case AL_FORMAT_51CHN16:
        case AL_FORMAT_51CHN32:
            // Five speakers for six channels: the low-frequency channel has no direction and gets
            // its place in the order separately.
            channels = 6, speakers = {{kChBackLeft, -110},
                                      {kChFrontLeft, -30},
                                      {kChFrontCenter, 0},
                                      {kChFrontRight, 30},
                                      {kChBackRight, 110}};
            break;
        case AL_FORMAT_61CHN8:
        case AL_FORMAT_61CHN16:
        case AL_FORMAT_61CHN32:
            channels = 7, speakers = {{kChSideLeft, -90},  {kChFrontLeft, -30}, {kChFrontCenter, 0},
                                      {kChFrontRight, 30}, {kChSideRight, 90},  {kChBackCenter, 180}};
            break;
        case AL_FORMAT_71CHN8:
        case AL_FORMAT_71CHN16:
        case AL_FORMAT_71CHN32:
            channels = 8, speakers = {{kChBackLeft, -150}, {kChSideLeft, -90}, {kChFrontLeft, -30}, {kChFrontCenter, 0},
                                      {kChFrontRight, 30}, {kChSideRight, 90}, {kChBackRight, 150}};
            break;
        default:
            break;
    }
    if (channels > 0) {
        d->outputChannels = static_cast<std::uint32_t>(channels);
        // The speaker list in the output channel order; low frequency last, never panned.
        for (std::size_t i = 0; i < speakers.size(); ++i)
            d->channelOrder[i] = static_cast<std::uint32_t>(speakers[i].channel);
        if (channels > static_cast<int>(speakers.size())) d->channelOrder[speakers.size()] = kChLowFrequency;
    }
    const float pi = 3.14159265358979f;
    std::vector<float> angles;
    for (const Speaker& s : speakers) angles.push_back(s.degrees * pi / 180.0f);
    for (int k = 0; k < kPanRows; ++k) {
        float* row = d->panning[k];
        std::memset(row, 0, sizeof(float) * 9);
        // A format without a layout leaves its rows at zero.
        if (speakers.empty()) continue;
        // A single speaker takes every direction in full, as there is no second one to blend with.
        if (speakers.size() == 1) {
            row[speakers[0].channel] = 1.0f;
            continue;
        }
        // Each quarter of 128 rows covers 90 degrees: row 0 is 0, row 64 is atan(64 / 64) = 45,
        // row 128 is 90, row 256 is -180 and row 384 is -90. The steps follow the ratio of two
        // sides, not equal angles.
        float theta;
        if (k < 128)
            theta = std::atan(static_cast<float>(k) / static_cast<float>(128 - k));
        else if (k < 256)
            theta = pi / 2 + std::atan(static_cast<float>(k - 128) / static_cast<float>(256 - k));
        else if (k < 384)
            theta = std::atan(static_cast<float>(k - 256) / static_cast<float>(384 - k)) - pi;
        else
            theta = std::atan(static_cast<float>(k - 384) / static_cast<float>(512 - k)) - pi / 2;
        bool done = false;
        for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
            if (angles[i] <= theta && theta < angles[i + 1]) {
                // Maps the place between two speakers to 0 to 90 degrees, and since cos² + sin² =
                // 1 the total power stays constant. In stereo, straight ahead gives (0 + 90) * 90
                // / 180 = 45 degrees and a gain of about 0.707 on both sides.
                const float alpha = (theta - angles[i]) * (pi / 2) / (angles[i + 1] - angles[i]);
                row[speakers[i].channel] = std::cos(alpha);
                row[speakers[i + 1].channel] = std::sin(alpha);
                done = true;
                break;
            }
        }
        // The direction lies in the gap behind the listener, between the last speaker and the
        // first one a full turn on. In 5.1, -180 becomes 180, and (180 - 110) * 90 / (250 - 110) =
        // 45 degrees feeds both back speakers equally. A direction exactly on the last speaker
        // also lands here and gives alpha 0.
        if (!done) {
            const std::size_t last = angles.size() - 1;
            const float t = theta < angles[0] ? theta + 2 * pi : theta;
            const float alpha = (t - angles[last]) * (pi / 2) / (angles[0] + 2 * pi - angles[last]);
            row[speakers[last].channel] = std::cos(alpha);
            row[speakers[0].channel] = std::sin(alpha);
        }
    }
    // Comes last to replace the order by angle written above: 5.1 changes from back left, front
    // left, centre, front right, back right, low frequency to the interleaving its format uses.
    d->ApplyChannelOrder();
}

// ---- the null device ----

std::int64_t NullDevice_PeriodNs(std::uint32_t frames, std::uint32_t rate) {
    // Rounded down to whole microseconds: the pace drifts by less than a microsecond a period.
    const double period = static_cast<double>(frames) / rate;
    // 512 frames at 48000 Hz last 10666.67 microseconds, which gives 10,666,000 ns.
    return static_cast<std::int64_t>(period * 1e6) * 1000;
}

namespace {
// Keeps sources advancing as if a real device consumed them. t0 marks the time up to which sound
// has been mixed, and the thread mixes whole periods until it has caught up with the clock.
void NullDeviceThread(void* argument) {
    auto* d = static_cast<ALCdevice_null*>(argument);
    // Falls back to 2 bytes a sample when the format's size is not known, so the buffer is not
    // sized at zero.
    const int bytes = zdalFormatBytes(d->format) > 0 ? zdalFormatBytes(d->format) : 2;
    const std::size_t size = static_cast<std::size_t>(bytes) * d->outputChannels * d->updateSize;
    void* buffer = Zdal_Alloc(size);
    std::int64_t t0 = AudioClock_NowNs();
    const std::int64_t step = NullDevice_PeriodNs(d->updateSize, d->sampleRate);
    const int periodMs = static_cast<int>(std::max<std::int64_t>(1, step / 1'000'000));
    while (!d->thread.StopRequested()) {
        if (d->held.load(std::memory_order_acquire)) {
            Zdal_Sleep(periodMs);
            d->heldWakes.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        // After a pause the pace starts again from the resume, not from before the pause.
        const std::int64_t resumed = d->resumedAt.exchange(-1, std::memory_order_acq_rel);
        if (resumed >= 0) t0 = resumed;
        const std::int64_t now = AudioClock_NowNs();
        // Frames owed since t0. After 25.1 ms at 48000 Hz that is 1204: with periods of 512 two
        // are mixed, and the other 180 stay owed because t0 moves on by two steps only.
        std::int64_t due = static_cast<std::int64_t>((now - t0) / 1e9 * d->sampleRate);
        if (due < static_cast<std::int64_t>(d->updateSize)) {
            // Asleep until the next period is due, rounded up to the millisecond.
            const std::int64_t wait = t0 + step - now;
            // At least 1 ms, since the step is rounded down and can pass just before a whole
            // period of frames is owed, which makes the wait zero or negative. A wait of 3.2 ms
            // becomes 4.
            Zdal_Sleep(static_cast<int>(std::clamp<std::int64_t>((wait + 999'999) / 1'000'000, 1, periodMs)));
            continue;
        }
        while (due >= static_cast<std::int64_t>(d->updateSize)) {
            MixSources(d, buffer, static_cast<int>(d->updateSize), true);
            AdvanceSources(d, static_cast<int>(d->updateSize));
            // The mixed bytes are looked at for silence and then overwritten by the next period.
            Device_NoteMixedBytes(d, buffer, size);
            d->mixedPeriods.fetch_add(1, std::memory_order_relaxed);
            due -= d->updateSize;
            t0 += step;
        }
    }
    Zdal_Free(buffer);
}
} // namespace

// Joins before the members go, as the thread reads them. After CloseOutputDevice this is a second
// Join, following the one in StopOutput.
ALCdevice_null::~ALCdevice_null() {
    thread.Join();
}
void ALCdevice_null::StartOutput() {
    thread.Start(NullDeviceThread, this);
}
void ALCdevice_null::StopOutput() {
    thread.Join();
}
void ALCdevice_null::PauseOutput(bool paused) {
    // Stored before held is cleared: a thread that sees held as false then also sees the resume
    // time and does not try to make up for the whole pause.
    if (!paused) resumedAt.store(AudioClock_NowNs(), std::memory_order_release);
    held.store(paused, std::memory_order_release);
}

// ---- pausing the output while nothing plays ----

namespace {
// Counts silent periods in a row; one period with sound starts the count again.
void NoteQuiet(ALCdevice_struct* device, bool quiet) {
    if (quiet)
        device->quietPeriods.fetch_add(1, std::memory_order_relaxed);
    else
        device->quietPeriods.store(0, std::memory_order_relaxed);
}
} // namespace

// Silence means exactly zero, so a very faint tail still counts as sound and keeps the output
// running.
void Device_NoteMixed(ALCdevice_struct* device, const float* samples, std::size_t count) {
    NoteQuiet(device, std::all_of(samples, samples + count, [](float v) { return v == 0.0f; }));
}
void Device_NoteMixedBytes(ALCdevice_struct* device, const void* samples, std::size_t bytes) {
    const auto* b = static_cast<const unsigned char*>(samples);
    NoteQuiet(device, std::all_of(b, b + bytes, [](unsigned char v) { return v == 0; }));
}

namespace {
// Whether a source plays, waits for its data, is paused or fades out: every state but initial
// and stopped may be heard or mixed again without a new start.
bool AnySourceMayPlay(ALCcontext_struct* ctx) {
    ZdalLock lock(ctx->lock);
    if (!ctx->playing.empty()) return true;
    for (const ALsource* s : ctx->sources)
        if (s->state != AL_INITIAL && s->state != AL_STOPPED) return true;
    return false;
}
} // namespace

// The first test takes no lock, so frequent calls are cheap while sound plays. The pause state and
// the sources are tested again under pauseLock, as Device_Wake may have run in between. The
// context's lock is taken inside pauseLock, so code that holds the context's lock must not wait
// for pauseLock.
void Device_PauseWhileQuiet(ALCdevice_struct* device, ALCcontext_struct* ctx) {
    if (!device || !ctx || device->outputPaused.load(std::memory_order_relaxed) ||
        device->quietPeriods.load(std::memory_order_relaxed) < kQuietPeriodsBeforePause)
        return;
    ZdalLock lock(device->pauseLock);
    if (device->outputPaused.load(std::memory_order_relaxed) || AnySourceMayPlay(ctx)) return;
    device->PauseOutput(true);
    device->outputPaused.store(true, std::memory_order_relaxed);
}

void Device_Wake(ALCdevice_struct* device) {
    if (!device) return;
    ZdalLock lock(device->pauseLock);
    // Reset even when the output is running, so that a sound about to start gets the full quiet
    // span before a pause is considered.
    device->quietPeriods.store(0, std::memory_order_relaxed);
    if (!device->outputPaused.load(std::memory_order_relaxed)) return;
    device->PauseOutput(false);
    device->outputPaused.store(false, std::memory_order_relaxed);
}

// ---- the system output device (SDL) ----

namespace {

struct ALCdevice_system : ALCdevice_struct {
    Host::AudioOutput output;
    // Closed here explicitly, because the callback works on this object through the pointer given
    // to Open.
    ~ALCdevice_system() override { output.Close(); }

    static void Callback(void* user, std::uint8_t* stream, int bytes) {
        auto* d = static_cast<ALCdevice_system*>(user);
        // SDL hands over an uninitialised buffer: whatever the mixer leaves unwritten is silence.
        std::memset(stream, 0, static_cast<std::size_t>(bytes));
        // Four bytes a sample, since the formats OpenOutput picks are all 32-bit. In stereo a
        // frame is 8 bytes, so 4096 bytes make 512 frames.
        const int frameBytes = static_cast<int>(d->outputChannels) * 4;
        const int frames = frameBytes > 0 ? bytes / frameBytes : 0;
        if (frames <= 0) return;
        // The steps keep this order: the mix reads the sources at their present position,
        // AdvanceSources then moves them on by the same number of frames, and the silence check
        // needs the finished block.
        CatchUpAfterReset(d, frames);
        MixSources(d, stream, frames, true);
        AdvanceSources(d, frames);
        Device_NoteMixed(d, reinterpret_cast<const float*>(stream), static_cast<std::size_t>(bytes) / 4);
    }

    void OpenOutput(const char*) override {
        int want = Host::AudioDefaultOutputChannels();
        if (want != 1 && want != 2 && want != 4 && want != 6 && want != 8) want = 2;
        // Asks for blocks of 512 frames at 48000 Hz, about 10.7 ms each.
        bool ok = output.Open(48000, want, 512, Callback, this);
        // A channel count without a speaker layout of ours is reopened as stereo.
        const int got = ok ? output.Format().channels : 0;
        if (ok && got != 1 && got != 2 && got != 4 && got != 6 && got != 7 && got != 8) {
            output.Close();
            ok = output.Open(48000, 2, 512, Callback, this) && output.Format().channels == 2;
        }
        if (!ok) {
            output.Close();
            // The function returns nothing, so the raised error is how OpenOutputDevice learns
            // that opening failed.
            zdalRaiseError(zdalGetCurrentContext(), AL_INVALID_VALUE);
            return;
        }
        // Indexed by channel count. The zeros at 3 and 5 are not reached, because the check above
        // reopens such counts as stereo.
        static constexpr std::uint32_t kByChannels[9] = {0,
                                                         AL_FORMAT_MONO_FLOAT32,
                                                         AL_FORMAT_STEREO_FLOAT32,
                                                         0,
                                                         AL_FORMAT_QUAD32,
                                                         0,
                                                         AL_FORMAT_51CHN32,
                                                         AL_FORMAT_61CHN32,
                                                         AL_FORMAT_71CHN32};
        // The device's values are read back from what was granted, which can differ from what was
        // asked for.
        const Host::AudioOutputFormat& f = output.Format();
        sampleRate = static_cast<std::uint32_t>(f.sampleRate);
        format = kByChannels[f.channels];
        outputChannels = static_cast<std::uint32_t>(f.channels);
        updateSize = static_cast<std::uint32_t>(f.frames);
    }
    void StartOutput() override { output.Start(); }
    void StopOutput() override { output.Close(); }
    // An idle planner or game would otherwise mix silence a hundred times a second.
    void PauseOutput(bool paused) override { output.Pause(paused); }
};

} // namespace

std::unique_ptr<ALCdevice_struct> ALCdevice_CreateSystemOutput() {
    return std::make_unique<ALCdevice_system>();
}

// Returns a started device in every case, the null output if need be. The caller owns it and ends
// it with CloseOutputDevice.
ALCdevice_struct* OpenOutputDevice() {
    std::unique_ptr<ALCdevice_struct> d = ALCdevice_CreateSystemOutput();
    // Drops an error left from earlier calls, which would otherwise be taken for a failure of this
    // device.
    zdalGetError();
    bool failed = false;
    d->OpenOutput("null");
    failed |= zdalGetError() != 0;
    if (!failed) {
        SetupPanning(d.get());
        failed |= zdalGetError() != 0;
    }
    if (!failed) {
        d->ResetOutput();
        failed |= zdalGetError() != 0;
    }
    if (!failed) {
        // Set before the start, because the callback can run as soon as the output does.
        d->catchUp = DeviceChange_NoneSeen() ? 0 : 1;
        d->StartOutput();
        failed |= zdalGetError() != 0;
    }
    if (!failed) return d.release();
    // Closes the half-opened system output through its destructor before the fallback is made.
    d.reset();
    ZDAL_Log(kZdalLogWarning, "Warning: Could not initialize audio output device. Falling back to dummy device.\n");
    ZDAL_Log(kZdalLogWarning, "Note: No audio will be heard.\n");
    auto* n = new ALCdevice_null();
    n->OpenOutput("null");
    SetupPanning(n);
    n->ResetOutput();
    n->StartOutput();
    return n;
}

void CloseOutputDevice(ALCdevice_struct* device) {
    if (!device) return;
    // Stopped first, so that no callback or thread is still mixing from the device when it is
    // closed and deleted.
    device->StopOutput();
    device->CloseOutput();
    delete device;
}

// ---- capture ----

SampleRing::SampleRing(std::uint32_t capacity, std::uint32_t unit)
    : block_(static_cast<std::uint8_t*>(Zdal_Alloc(capacity))), capacity_(capacity), unit_(unit) {}
SampleRing::~SampleRing() {
    Zdal_Free(block_);
}

// Takes as many whole samples as fit and returns the bytes taken; the rest of the input is
// dropped, so a full ring keeps its older sound.
std::uint32_t SampleRing::Write(const void* bytes, std::uint32_t length) {
    ZdalLock lock(mutex_);
    // One byte stays unused, because read_ == write_ has to mean empty. An empty ring of 64000
    // bytes has 63999 free, which the unit of 2 rounds down to 63998. Adding the capacity first
    // keeps the unsigned sum from going below zero.
    const std::uint32_t free = (capacity_ + read_ - write_ - 1) % capacity_;
    std::uint32_t n = std::min(free, length);
    n -= n % unit_;
    // Splits the copy at the end of the block: with capacity 64000, write_ at 63000 and n = 2000,
    // 1000 bytes go to the end, 1000 to the start, and write_ becomes 1000.
    const std::uint32_t first = std::min(n, capacity_ - write_);
    std::memcpy(block_ + write_, bytes, first);
    std::memcpy(block_, static_cast<const std::uint8_t*>(bytes) + first, n - first);
    write_ = (write_ + n) % capacity_;
    return n;
}

// Does not wait: it returns what is there, up to length and in whole samples, and 0 when the ring
// is empty.
std::uint32_t SampleRing::Read(void* destination, std::uint32_t length) {
    ZdalLock lock(mutex_);
    const std::uint32_t available = (capacity_ + write_ - read_) % capacity_;
    std::uint32_t n = std::min(available, length);
    n -= n % unit_;
    const std::uint32_t first = std::min(n, capacity_ - read_);
    std::memcpy(destination, block_ + read_, first);
    std::memcpy(static_cast<std::uint8_t*>(destination) + first, block_, n - first);
    read_ = (read_ + n) % capacity_;
    return n;
}

std::uint32_t SampleRing::Available() {
    ZdalLock lock(mutex_);
    return (capacity_ + write_ - read_) % capacity_;
}

namespace {

// Device names back to back, each with its terminating zero, and an empty name after the last one.
char g_captureList[1024] = {};

// Records from a system capture device at 16 kHz, mono, 16-bit (the host converts); a thread
// polls it every 10 ms into the ring, writing silence while capturing is off.
struct ALCdevice_capture : ALCdevice_struct {
    Host::AudioCapture capture;
    std::unique_ptr<SampleRing> ring;
    ZdalThread thread;
    std::atomic<bool> capturing{false};
    std::string name;

    ~ALCdevice_capture() override { CloseInput(); }

    static void Poll(void* argument) {
        auto* d = static_cast<ALCdevice_capture*>(argument);
        std::uint8_t block[4096];
        while (!d->thread.StopRequested()) {
            // Empties the host's queue in each round even while capturing is off, so that sound
            // from before the start does not arrive later.
            for (;;) {
                const int got = d->capture.Dequeue(block, sizeof block);
                if (got <= 0) break;
                if (!d->capturing.load()) std::memset(block, 0, static_cast<std::size_t>(got));
                d->ring->Write(block, static_cast<std::uint32_t>(got));
            }
            Zdal_Sleep(10);
        }
    }

    void OpenInput(std::uint32_t, std::uint32_t bytes) override {
        // On failure the ring stays null, which is what ALCdevice_OpenCapture tests and what makes
        // the read methods return 0.
        if (!capture.Open(name)) return;
        // Twice the requested size: 32000 bytes give a ring of 64000, two seconds of 16-bit mono
        // at 16 kHz. It must exist before the thread starts, as Poll writes to it.
        ring = std::make_unique<SampleRing>(2 * bytes, 2);
        thread.Start(Poll, this);
    }
    void CloseInput() override {
        // The polling thread uses the capture handle, so it has to end before the handle is
        // closed.
        thread.Join();
        capture.Close();
    }
    // Starting and stopping only flip a flag; the thread goes on polling and what is already in
    // the ring stays there.
    void StartInput() override { capturing.store(true); }
    void StopInput() override { capturing.store(false); }
    int ReadInput(void* destination, int samples) override {
        if (!ring || samples <= 0) return 0;
        return static_cast<int>(ring->Read(destination, static_cast<std::uint32_t>(samples) * 2));
    }
    int InputSamplesAvailable() override { return ring ? static_cast<int>(ring->Available() / 2) : 0; }
};

// Rebuilds the shared list in place, so a pointer returned earlier shows the new names.
const char* BuildCaptureList() {
    std::memset(g_captureList, 0, sizeof g_captureList);
    std::size_t used = 0;
    const std::vector<std::string> names = Host::AudioCaptureDeviceNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Written with >= so that at least one zero byte is left for the empty name that ends the
        // list. Names from the first one that does not fit onwards are left out.
        if (used + names[i].size() + 1 >= sizeof g_captureList) {
            ZDAL_Log(kZdalLogError, "out of space for device string %d\n", static_cast<int>(i));
            break;
        }
        std::memcpy(g_captureList + used, names[i].c_str(), names[i].size() + 1);
        used += names[i].size() + 1;
    }
    return g_captureList;
}

} // namespace

// Searches the list as last built, so zdalcGetString with no device and
// ALC_CAPTURE_DEVICE_SPECIFIER has to be called first; before that the list is empty and no name
// is found. A null name is not found either.
std::unique_ptr<ALCdevice_struct> ALCdevice_OpenCapture(const char* name) {
    bool found = false;
    for (const char* p = g_captureList; *p && name; p += std::strlen(p) + 1)
        if (std::strcmp(p, name) == 0) {
            found = true;
            break;
        }
    if (!found) {
        ZDAL_Log(kZdalLogError, "could not find device %s\n", name ? name : "");
        return nullptr;
    }
    auto d = std::make_unique<ALCdevice_capture>();
    d->name = name;
    d->OpenInput(16000, 32000);
    if (!d->ring) return nullptr;
    return d;
}

// Does not delete the device, which ALCdevice_OpenCapture hands out in a unique_ptr. Its
// destructor calls CloseInput once more.
void CloseCaptureDevice(ALCdevice_struct* device) {
    if (!device) return;
    device->StopInput();
    device->CloseInput();
}

// For a parameter other than ALC_CAPTURE_SAMPLES the output is left untouched, so the caller
// should set it beforehand.
void zdalcGetIntegerv(ALCdevice_struct* device, std::uint32_t param, int size, std::int32_t* out) {
    if (param != ALC_CAPTURE_SAMPLES) {
        ZDAL_Log(1, "ZDOpenAl zdalcGetIntegerv currently does not support parameter %d\n", static_cast<int>(param));
        return;
    }
    if (out && size > 0) *out = device ? device->InputSamplesAvailable() : 0;
}

const char* zdalcGetString(ALCdevice_struct* device, std::uint32_t param) {
    if (param == ALC_CAPTURE_DEVICE_SPECIFIER) {
        if (!device) return BuildCaptureList();
        ZDAL_Log(1, "ZDOpenAl zdalcGetString currently does not support getting the name of a device\n");
        return nullptr;
    }
    if (param == ALC_DEVICE_SPECIFIER) return device ? "ZDOpenAL Device" : nullptr;
    return nullptr;
}

// ---- the context and the listener ----

ALCcontext_struct* CreateMixingContext(ALCdevice_struct* device) {
    auto* ctx = new ALCcontext_struct();
    ctx->device = device;
    return ctx;
}

void DestroyMixingContext(ALCcontext_struct* context) {
    // Unset before the deletion, or zdalGetCurrentContext would go on returning a deleted context.
    if (zdalGetCurrentContext() == context) zdalSetCurrentContext(nullptr);
    delete context;
}

void SetStartListenerMask(std::uint32_t mask) {
    if (ALCcontext_struct* ctx = zdalGetCurrentContext()) {
        ZdalLock lock(ctx->lock);
        ctx->startListenerMask = mask;
    }
}

// For position and velocity. AL_ORIENTATION must not be passed here, since it reads six values and
// this array has three.
void SetListenerVector(std::uint32_t param, float x, float y, float z) {
    const float v[3] = {x, y, z};
    SetListenerValues(param, v);
}

// For AL_GAIN alone, as the vector parameters would read past the single value.
void SetListenerGain(std::uint32_t param, float value) {
    SetListenerValues(param, &value);
}

// v must hold as many floats as the parameter needs: one for gain, three for position and
// velocity, six for orientation. Without a current context the call does nothing, and the lock
// keeps other users of it from seeing a half-written vector.
void SetListenerValues(std::uint32_t param, const float* v) {
    ALCcontext_struct* ctx = zdalGetCurrentContext();
    if (!ctx) return;
    ZdalLock lock(ctx->lock);
    switch (param) {
        case AL_POSITION:
            std::memcpy(ctx->listenerPosition, v, sizeof(float) * 3);
            break;
        case AL_VELOCITY:
            std::memcpy(ctx->listenerVelocity, v, sizeof(float) * 3);
            break;
        case AL_GAIN:
            // A negative gain, or one that is not a number, fails this test, raises an error and
            // leaves the old gain in place.
            if (v[0] >= 0.0f)
                ctx->listenerGain = v[0];
            else
                zdalRaiseError(ctx, AL_INVALID_VALUE);
            break;
        case AL_ORIENTATION:
            // The first three values are the direction faced, the next three the up direction.
            std::memcpy(ctx->listenerAt, v, sizeof(float) * 3);
            std::memcpy(ctx->listenerUp, v + 3, sizeof(float) * 3);
            break;
        default:
            zdalRaiseError(ctx, AL_INVALID_ENUM);
            break;
    }
}
