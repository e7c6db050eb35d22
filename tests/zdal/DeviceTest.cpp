// The engine on real SDL devices: the null device when no output opens, SDL's disk driver for
// byte-exact output and deterministic capture, and the engine's own calls.
#include "OfflineMixer.h"
#include "support/ShellTempFolder.h"
#include "support/WaitFor.h"
#include "ZDAL/ZDAL.h"
#include "ZDAL/src/ZDAL_Voices.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

namespace {

std::mutex g_logLock;
std::vector<std::string> g_log;
void CollectLog(int, const char* text) {
    std::lock_guard<std::mutex> lock(g_logLock);
    g_log.emplace_back(text);
}
int LogCount(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_logLock);
    return static_cast<int>(std::count(g_log.begin(), g_log.end(), text));
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        {
            std::lock_guard<std::mutex> lock(g_logLock);
            g_log.clear();
        }
        const ZDAL_LoggingFunctions log{CollectLog};
        ASSERT_EQ(ZDAL_SetLoggingFunction(&log), kZdalOk);
        const char* old = std::getenv("SDL_AUDIODRIVER");
        savedDriver = old ? old : "";
    }
    void TearDown() override {
        ZDAL_Quit();
        ZDAL_SetLoggingFunction(nullptr);
        setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
    }
    // A source on a buffer of float samples, started.
    std::uint32_t Play(const std::vector<float>& samples) {
        keep = samples;
        std::uint32_t b = 0, s = 0;
        zdalGenBuffers(1, &b);
        zdalBufferData(b, AL_FORMAT_MONO_FLOAT32, keep.data(), static_cast<std::int64_t>(keep.size() * 4), 48000);
        zdalGenSources(1, &s);
        zdalSourcei(s, AL_BUFFER, b);
        zdalSourcePlay(s);
        return s;
    }
    static std::int32_t State(std::uint32_t s) {
        std::int32_t v = 0;
        zdalGetSourcei(s, AL_SOURCE_STATE, &v);
        return v;
    }
    std::string savedDriver;
    std::vector<float> keep;
};

std::vector<float> Tone(int frames) {
    std::vector<float> v(frames);
    for (int i = 0; i < frames; ++i) v[i] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * i / 48000.0f);
    return v;
}

TEST_F(EngineTest, WithoutADeviceTheNullDevicePlaysSourcesToTheirEnd) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_EQ(ZDAL_Init(), kZdalOk);
    ASSERT_TRUE(ZDAL_OutputIsNull());
    const ALCdevice_struct* d = ZDAL_OutputDevice();
    EXPECT_EQ(d->updateSize, 1600u);
    EXPECT_EQ(d->sampleRate, 48000u);
    EXPECT_EQ(d->format, AL_FORMAT_STEREO16);
    EXPECT_EQ(NullDevice_PeriodNs(1600, 48000), 33'333'000);
    EXPECT_EQ(LogCount("Warning: Could not initialize audio output device. Falling back to dummy device.\n"), 1);
    EXPECT_EQ(LogCount("Note: No audio will be heard.\n"), 1);

    const std::uint32_t s = Play(Tone(4800));
    PlaybackEndTracker_Register(s, 400001, 12);
    EXPECT_TRUE(test_support::WaitFor([&] { return State(s) == static_cast<std::int32_t>(AL_STOPPED); },
                                      "the source to play to its end on the null device"));
    std::int32_t voice = 0, sound = 0;
    bool stopped = true;
    EXPECT_TRUE(test_support::WaitFor(
        [&] {
            ZDAL_Tick();
            return ZDAL_PollEndOfPlayback(&voice, &sound, &stopped) == kZdalOk;
        },
        "the end-of-playback record"));
    EXPECT_EQ(voice, 400001);
    EXPECT_EQ(sound, 12);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(ZDAL_PollEndOfPlayback(&voice, &sound, &stopped), kZdalNothingToReport);

    // With nothing left to play the null device pauses as a real one does, and mixes nothing
    // while paused (an idle program without a sound card costs no mixing); a start wakes it.
    auto* null = static_cast<ALCdevice_null*>(ZDAL_OutputDevice());
    ASSERT_TRUE(test_support::WaitFor(
        [&] {
            ZDAL_Tick();
            return null->outputPaused.load();
        },
        "the idle null device to pause"));
    // Once the thread has come round held, what it mixed before the pause is done.
    auto heldWakes = [&](std::int64_t count) {
        return test_support::WaitFor([&] { return null->heldWakes.load() >= count; },
                                     "the null device's thread to wake held");
    };
    ASSERT_TRUE(heldWakes(1));
    const std::int64_t mixed = null->mixedPeriods.load();
    ASSERT_TRUE(heldWakes(null->heldWakes.load() + 3));
    EXPECT_EQ(null->mixedPeriods.load(), mixed);
    const std::uint32_t again = Play(Tone(4800));
    EXPECT_FALSE(null->outputPaused.load());
    EXPECT_TRUE(test_support::WaitFor([&] { return State(again) == static_cast<std::int32_t>(AL_STOPPED); },
                                      "a source started on the paused null device to play to its end"));
    EXPECT_GT(null->mixedPeriods.load(), mixed);
    // Nothing but the two lines of the fall-back was logged.
    std::lock_guard<std::mutex> lock(g_logLock);
    EXPECT_EQ(g_log.size(), 2u);
}

// What a scene does to its source before it plays, the same on the device and offline; and
// whether the source starts only once the idle output has been paused.
struct DiskScene {
    const char* name;
    void (*configure)(std::uint32_t source);
    bool startWhilePaused = false;
};

std::size_t FileSize(const std::string& path) {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    return f ? static_cast<std::size_t>(f.tellg()) : 0;
}

class DiskDriverTest : public EngineTest, public ::testing::WithParamInterface<DiskScene> {};

TEST_P(DiskDriverTest, WritesExactlyWhatTheMixerMixesOffline) {
    ShellTempFolder folder;
    const std::string out = folder / "mix.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    ASSERT_EQ(ZDAL_Init(), kZdalOk);
    ASSERT_FALSE(ZDAL_OutputIsNull());
    const ALCdevice_struct* d = ZDAL_OutputDevice();
    ASSERT_EQ(d->format, AL_FORMAT_STEREO_FLOAT32);
    const std::uint32_t rate = d->sampleRate, channels = d->outputChannels, period = d->updateSize;
    ASSERT_EQ(rate, 48000u);
    ASSERT_EQ(channels, 2u);
    const std::vector<float> tone = Tone(48000);
    keep = tone;
    auto start = [&](std::uint32_t* source) {
        std::uint32_t b = 0;
        zdalGenBuffers(1, &b);
        zdalBufferData(b, AL_FORMAT_MONO_FLOAT32, keep.data(), static_cast<std::int64_t>(keep.size() * 4), 48000);
        zdalGenSources(1, source);
        zdalSourcei(*source, AL_BUFFER, b);
        GetParam().configure(*source);
        zdalSourcePlay(*source);
    };
    ALCdevice_struct* device = ZDAL_OutputDevice();
    if (GetParam().startWhilePaused) {
        ASSERT_TRUE(test_support::WaitFor(
            [&] {
                ZDAL_Tick();
                return device->outputPaused.load();
            },
            "the output with nothing to play to pause"));
        // A start is placed in the next period at its distance from the last mix when that is
        // under a period: past one, as after a pause, the source starts at the period's start.
        const std::int64_t periodNs = std::int64_t(period) * 1'000'000'000 / rate;
        ASSERT_TRUE(test_support::WaitFor([&] { return AudioClock_NowNs() - AudioClock_LastMix() > periodNs; },
                                          "a period since the last mix"));
        ZDAL_Tick();
    }
    EXPECT_EQ(device->outputPaused.load(), GetParam().startWhilePaused);
    const std::size_t before = FileSize(out);
    std::uint32_t s = 0;
    start(&s);
    // The start resumes a paused output at once: its next period mixes the source.
    EXPECT_FALSE(device->outputPaused.load());
    // Two seconds of output hold the scene's first second, whatever silence came before it.
    const std::size_t wanted = before + static_cast<std::size_t>(2 * rate * channels * 4);
    ASSERT_TRUE(test_support::WaitFor([&] { return FileSize(out) >= wanted; }, "two seconds through the disk driver"));
    if (GetParam().startWhilePaused) {
        // Once the source has ended and its last period is out, the output pauses again.
        ASSERT_TRUE(test_support::WaitFor(
            [&] {
                ZDAL_Tick();
                return device->outputPaused.load();
            },
            "the output to pause again after the source"));
        EXPECT_EQ(State(s), static_cast<std::int32_t>(AL_STOPPED));
    }
    ZDAL_Quit();

    std::ifstream f(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), {});
    std::vector<float> file(bytes.size() / 4);
    std::memcpy(file.data(), bytes.data(), file.size() * 4);
    std::size_t first = 0;
    while (first < file.size() && file[first] == 0.0f) ++first;
    ASSERT_LT(first, file.size());
    first -= first % (period * channels); // the source started on a period boundary

    // The same scene mixed offline, period by period, on a device record and listener like the engine's.
    AudioClock_Reset();
    AudioBusMixer_Create();
    ALCdevice_struct offline;
    offline.format = AL_FORMAT_STEREO_FLOAT32;
    offline.sampleRate = rate;
    SetupPanning(&offline);
    ALCcontext_struct* ctx = CreateMixingContext(&offline);
    zdalSetCurrentContext(ctx);
    zdalDistanceModel(AL_INVERSE_DISTANCE);
    const float orientation[6] = {0, 0, 1, 0, 1, 0};
    SetListenerValues(AL_ORIENTATION, orientation);
    zdalSetTickTime(0);
    std::uint32_t src = 0;
    start(&src);
    std::vector<float> expected;
    for (std::uint32_t done = 0; done < rate; done += period) {
        std::vector<float> block(period * channels);
        MixSources(&offline, block.data(), static_cast<int>(period), true);
        AdvanceSources(&offline, static_cast<int>(period));
        expected.insert(expected.end(), block.begin(), block.end());
    }
    DestroyMixingContext(ctx);
    AudioBusMixer_Destroy();

    ASSERT_GE(file.size() - first, expected.size());
    EXPECT_EQ(std::memcmp(file.data() + first, expected.data(), expected.size() * 4), 0) << GetParam().name;
    EXPECT_NE(expected[2 * 100] + expected[2 * 100 + 1], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Scenes, DiskDriverTest,
                         ::testing::Values(DiskScene{"plain", [](std::uint32_t) {}},
                                           DiskScene{"gain and pan",
                                                     [](std::uint32_t s) {
                                                         zdalSourcef(s, AL_GAIN, 0.5f);
                                                         zdalSourcei(s, AL_SOURCE_RELATIVE, 1);
                                                         zdalSource3f(s, AL_POSITION, 1, 0, 0);
                                                     }},
                                           DiskScene{"pitch", [](std::uint32_t s) { zdalSourcef(s, AL_PITCH, 1.5f); }},
                                           DiskScene{"loop points",
                                                     [](std::uint32_t s) {
                                                         zdalSourcei(s, AL_LOOPING, 1);
                                                         zdalSourced(s, AL_LOOP_START_ZD, 0.1);
                                                         zdalSourced(s, AL_LOOP_END_ZD, 0.2);
                                                     }},
                                           DiskScene{"started while paused", [](std::uint32_t) {}, true}),
                         [](const ::testing::TestParamInfo<DiskScene>& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

TEST_F(EngineTest, CaptureThroughTheDiskDriverDeliversTheInputFilesBytes) {
    ShellTempFolder folder;
    const std::string in = folder / "in.raw";
    std::string input(200000, '\0');
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(1 + (i * 7) % 251); // no zero byte
    std::ofstream(in, std::ios::binary) << input;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (folder / "out.raw").c_str(), 1);
    setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    ASSERT_EQ(ZDAL_Init(), kZdalOk);
    int count = 0;
    ASSERT_EQ(ZDAL_InputGetCount(&count), kZdalOk);
    ASSERT_GT(count, 0);
    std::string name;
    EXPECT_EQ(ZDAL_InputGetInfo(count, &name), kZdalNoSuchHandle);
    int handle = -1, again = -1;
    EXPECT_EQ(ZDAL_InputStart(count, &handle), kZdalNoSuchHandle);
    ASSERT_EQ(ZDAL_InputStart(0, &handle), kZdalOk) << ZDAL_GetLastError();
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(ZDAL_InputStart(0, &again), kZdalNotAllowed) << "already capturing";
    ASSERT_EQ(ZDAL_InputGetNumActive(&count), kZdalOk);
    EXPECT_EQ(count, 1);
    int available = 0;
    ASSERT_TRUE(test_support::WaitFor(
        [&] {
            ZDAL_InputGetAvailableBytes(handle, &available);
            return available >= 2 * 31999;
        },
        "the capture ring to fill"));
    EXPECT_EQ(available, 2 * 31999) << "the ring keeps one sample free";
    std::string got(64000, '\0');
    int read = 0;
    EXPECT_EQ(ZDAL_InputRead(handle, got.data(), 3, &read), kZdalOutOfRange);
    ASSERT_EQ(ZDAL_InputRead(handle, got.data(), 64000, &read), kZdalOk);
    ASSERT_EQ(read, 63998);
    // Whatever came in before capturing started is silence; the rest is the file's bytes.
    std::size_t k = 0;
    while (k < static_cast<std::size_t>(read) && got[k] == 0) ++k;
    ASSERT_LT(k, static_cast<std::size_t>(read));
    EXPECT_EQ(k % 2, 0u);
    EXPECT_EQ(got.compare(k, read - k, input, k, read - k), 0);
    EXPECT_EQ(ZDAL_InputStop(handle), kZdalOk);
    EXPECT_EQ(ZDAL_InputStop(handle), kZdalNoSuchHandle);
    EXPECT_EQ(ZDAL_InputRead(handle, got.data(), 2, &read), kZdalNoSuchHandle);
    ASSERT_EQ(ZDAL_InputGetNumActive(&count), kZdalOk);
    EXPECT_EQ(count, 0);
}

TEST_F(EngineTest, VoiceCountsSizeTheQueuePoolAndAreCapped) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(ZDAL_Init(), kZdalOk);
    struct {
        int voices, queues, stored;
    } const cases[] = {{128, 64, 128}, {40, 32, 40}, {16, 16, 16}, {10000, 256, kZdalMaxVoices}, {-5, 0, 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(ZDAL_EngineSetNumVoices(c.voices), kZdalOk);
        int queues = 0, voices = 0;
        ZDAL_EngineQueuePoolSize(&queues);
        ZDAL_EngineGetVoiceCount(&voices);
        EXPECT_EQ(queues, c.queues) << c.voices;
        EXPECT_EQ(voices, c.stored) << c.voices;
    }
    // With no voices nothing plays.
    std::vector<std::int16_t> pcm(480, 0);
    std::int32_t sound = -1, voice = 0;
    ASSERT_EQ(ZDAL_BufferSoundCreate(pcm.data(), 1, 2, 48000, 0, 960, 0, &sound), kZdalOk);
    NoisePlayParams p;
    p.soundId = sound;
    p.priority = 100;
    ASSERT_EQ(ZDAL_AudioPlay(&p, &voice), kZdalOk);
    EXPECT_EQ(voice, -1);
}

TEST_F(EngineTest, BusAndEffectCalls) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(ZDAL_Init(), kZdalOk);
    std::uint32_t bus = 0;
    ASSERT_EQ(ZDAL_BusCreate(&bus), kZdalOk);
    int effect = -1;
    ASSERT_EQ(ZDAL_EffectCreate(kEffectGain, {0, 0.5}, &effect), kZdalOk);
    EXPECT_EQ(ZDAL_BusClearEffect(bus, 8), kZdalOutOfRange);
    EXPECT_EQ(ZDAL_BusClearEffect(bus, -1), kZdalNotAllowed);
    EXPECT_STREQ(ZDAL_GetLastError(), "Attempted to clear an empty bus slot\n");
    EXPECT_EQ(ZDAL_BusSetEffect(bus, 3, effect), kZdalOk);
    EXPECT_EQ(ZDAL_BusSetEffect(bus, 9, effect), kZdalOk) << "a slot outside 0..7 is ignored";
    struct {
        int slot, effect;
    } const slots[] = {{3, effect}, {2, -1}, {9, -1}};
    for (const auto& c : slots) {
        int got = -2;
        ASSERT_EQ(ZDAL_BusGetEffect(bus, c.slot, &got), kZdalOk);
        EXPECT_EQ(got, c.effect) << c.slot;
    }
    EXPECT_EQ(ZDAL_BusClearEffect(bus, 3), kZdalOk);

    // Emitters routed to the bus, and cleared back to the main bus.
    std::int32_t e0 = -1, e1 = -1;
    ASSERT_EQ(ZDAL_EmitterCreate(&e0), kZdalOk);
    ASSERT_EQ(ZDAL_EmitterCreate(&e1), kZdalOk);
    ASSERT_EQ(ZDAL_EmitterSetBus(e1, bus), kZdalOk);
    int count = 0;
    std::int32_t ids[2] = {-1, -1};
    ASSERT_EQ(ZDAL_BusGetNumEmitters(bus, &count), kZdalOk);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(ZDAL_BusGetEmitterIds(bus, ids), kZdalOk);
    EXPECT_EQ(ids[0], e1);
    EXPECT_EQ(ZDAL_BusClearEmitters(AudioBusMixer_Get()->MainBus()->id), kZdalNotAllowed);
    ASSERT_EQ(ZDAL_BusClearEmitters(bus), kZdalOk);
    ASSERT_EQ(ZDAL_BusGetNumEmitters(bus, &count), kZdalOk);
    EXPECT_EQ(count, 0);
    std::uint32_t on = 0;
    ASSERT_EQ(ZDAL_EmitterGetBus(e1, &on), kZdalOk);
    EXPECT_EQ(on, AudioBusMixer_Get()->MainBus()->id);

    // An EQ's band takes another effect; a gain effect has no bands.
    int eq = -1;
    ASSERT_EQ(ZDAL_EffectCreate(kEffectEQ, {}, &eq), kZdalOk);
    EXPECT_EQ(ZDAL_EffectSetSubEffect(eq, 1, effect), kZdalOk);
    EXPECT_EQ(ZDAL_EffectSetSubEffect(effect, 1, eq), kZdalNoSuchHandle);
    EXPECT_EQ(ZDAL_BusDestroy(AudioBusMixer_Get()->MainBus()->id), kZdalNotAllowed);
    EXPECT_EQ(ZDAL_BusDestroy(bus), kZdalOk);
    EXPECT_EQ(ZDAL_BusDestroy(bus), kZdalNoSuchHandle);
    EXPECT_EQ(ZDAL_EffectCreate(12, {}, &effect), kZdalOutOfRange);
    EXPECT_EQ(ZDAL_EffectFree(12345), kZdalOk) << "an unknown effect is freed quietly";
    double linear = 0, db = 0;
    ASSERT_EQ(ZDAL_DbToLin(-6, &linear), kZdalOk);
    EXPECT_NEAR(linear, 0.501, 5e-4);
    ASSERT_EQ(ZDAL_LinToDb(0, &db), kZdalOk);
    EXPECT_EQ(db, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(ZDAL_DbToLin(-6, nullptr), kZdalMissingArgument);
}

// The bus calls that need no mixer, or look at their slot first.
TEST_F(EngineTest, BusCallsCheckInTheirOrder) {
    EXPECT_EQ(ZDAL_BusDestroy(0), kZdalNotAllowed) << "the main bus, even before start-up";
    EXPECT_EQ(ZDAL_BusDestroy(5), kZdalOk) << "without a mixer nothing happens";
    EXPECT_EQ(ZDAL_EffectFree(5), kZdalOk);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(ZDAL_Init(), kZdalOk);
    EXPECT_EQ(ZDAL_BusClearEffect(77, 8), kZdalOutOfRange) << "the slot is looked at before the bus";
    std::uint32_t bus = 0;
    ASSERT_EQ(ZDAL_BusCreate(&bus), kZdalOk);
    double bypass = 0;
    for (const auto& [given, stored] : {std::pair{0.5, 1.0}, {0.0, 0.0}, {-2.0, 1.0}}) {
        ASSERT_EQ(ZDAL_BusSetParameter(bus, 0, given), kZdalOk);
        ASSERT_EQ(ZDAL_BusGetParameter(bus, 0, &bypass), kZdalOk);
        EXPECT_EQ(bypass, stored) << given;
    }
}

// The pause of an idle output, step by step on a device that records what it is told: paused only
// when no source may play and enough silent periods came in a row, resumed by what takes a source
// out of the initial and stopped states (a start, a rewind).
TEST(OutputPause, FollowsTheSourcesAndTheSilence) {
    struct RecordingDevice : ALCdevice_struct {
        std::vector<bool> told;
        void PauseOutput(bool paused) override { told.push_back(paused); }
    } d;
    AudioClock_Reset();
    AudioBusMixer_Create();
    ALCcontext_struct* ctx = CreateMixingContext(&d);
    zdalSetCurrentContext(ctx);
    std::uint32_t s = 0;
    zdalGenSources(1, &s);
    const std::vector<float> silent(1024, 0.0f);
    std::vector<float> faint(1024, 0.0f);
    faint[1023] = 1e-9f; // the last whisper of an echo still counts
    auto quiet = [&](int periods) {
        for (int i = 0; i < periods; ++i) Device_NoteMixed(&d, silent.data(), silent.size());
    };

    quiet(kQuietPeriodsBeforePause - 1);
    Device_PauseWhileQuiet(&d, ctx);
    EXPECT_TRUE(d.told.empty()) << "too few silent periods";
    Device_NoteMixed(&d, faint.data(), faint.size());
    EXPECT_EQ(d.quietPeriods.load(), 0);
    quiet(kQuietPeriodsBeforePause);
    Device_PauseWhileQuiet(&d, ctx);
    Device_PauseWhileQuiet(&d, ctx);
    EXPECT_EQ(d.told, std::vector<bool>({true})) << "an initial source and silence: paused once";
    EXPECT_TRUE(d.outputPaused.load());

    zdalSourcePlay(s); // no data yet: it waits for it, and waiting is playing to the device
    EXPECT_EQ(d.told, std::vector<bool>({true, false}));
    EXPECT_EQ(d.quietPeriods.load(), 0);
    quiet(kQuietPeriodsBeforePause);
    Device_PauseWhileQuiet(&d, ctx);
    EXPECT_EQ(d.told.size(), 2u) << "a source that may play keeps the output going";

    zdalSourceStop(s, nullptr);
    Device_PauseWhileQuiet(&d, ctx);
    EXPECT_EQ(d.told, std::vector<bool>({true, false, true}));
    zdalSourceRewind(s); // a stopped source waiting for its data again
    EXPECT_EQ(d.told, std::vector<bool>({true, false, true, false}));
    EXPECT_FALSE(d.outputPaused.load());

    DestroyMixingContext(ctx);
    AudioBusMixer_Destroy();
}

TEST(HostTables, AnIncompleteTableChangesNothing) {
    ZDAL_MutexFunctions partial{[]() -> void* { return nullptr; }, [](void*) {}, [](void*) {}, nullptr};
    EXPECT_EQ(ZDAL_SetMutexFunctions(&partial), kZdalMissingArgument);
    EXPECT_STREQ(ZDAL_GetLastError(), "Required mutex function was not supplied\n");
    ZdalMutex m; // still the built-in recursive mutex
    m.lock();
    m.lock();
    m.unlock();
    m.unlock();
    void* file = reinterpret_cast<void*>(1);
    const int r = Zdal_Files().Open(
        "/no/such/file", &file, [](void*, void*) { return 0; },
        [](void* user) {
            *static_cast<void**>(user) = nullptr;
            return 42;
        });
    EXPECT_EQ(r, 42);
    EXPECT_EQ(file, nullptr);
}

// A lock made before a host installs its lock table (a process-wide one, as the mixer's output
// snapshot is) is locked and destroyed by the table that made it, never by the new one.
TEST(HostTables, ALockKeepsTheTableThatMadeIt) {
    static int calls = 0;
    calls = 0;
    const ZDAL_MutexFunctions counting{[]() -> void* {
                                           ++calls;
                                           return nullptr;
                                       },
                                       [](void*) { ++calls; }, [](void*) { ++calls; }, [](void*) { ++calls; }};
    {
        ZdalMutex before;
        ASSERT_EQ(ZDAL_SetMutexFunctions(&counting), kZdalOk);
        before.lock();
        before.lock();
        before.unlock();
        before.unlock();
    }
    ASSERT_EQ(ZDAL_SetMutexFunctions(nullptr), kZdalOk);
    EXPECT_EQ(calls, 0);
}

// Until a host installs a log, what the engine logs goes nowhere; installing none gives the
// built-in log on the standard output. Run in a process of its own, where nothing was installed.
TEST(HostTables, TheLogStartsEmpty) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testing::internal::CaptureStdout();
            ZDAL_Log(kZdalLogWarning, "Warning: before any log\n");
            ZDAL_SetLoggingFunction(nullptr);
            ZDAL_Log(kZdalLogWarning, "Warning: the built-in log\n");
            const std::string out = testing::internal::GetCapturedStdout();
            std::_Exit(out == "Warning: the built-in log\n" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(DeviceChange, TwoRaisesBeforeATickAreTakenOnce) {
    DeviceChange_Raise();
    DeviceChange_Raise();
    EXPECT_TRUE(DeviceChange_Take());
    EXPECT_FALSE(DeviceChange_Take());
    EXPECT_FALSE(DeviceChange_NoneSeen());
    AudioClock_Reset();
    EXPECT_TRUE(DeviceChange_NoneSeen());
}

TEST(Tracker, RecordsFollowStartOrderAndAFlushStopsEveryPendingOne) {
    PlaybackEndTracker_Reset();
    for (int v = 1; v <= 3; ++v) PlaybackEndTracker_Register(5, 400000 + v, v);
    std::vector<std::uint32_t> stops = {5, 9};
    PlaybackEndTracker_SourcesStopped(stops);
    EXPECT_TRUE(stops.empty());
    PlaybackEndTracker_Collect();
    PlaybackEndTracker_Flush();
    EndOfPlaybackRecord r{};
    const std::pair<int, int> expected[] = {{400001, 0}, {400002, 1}, {400003, 1}};
    for (auto [voice, stopped] : expected) {
        ASSERT_TRUE(PlaybackEndTracker_Poll(&r));
        EXPECT_EQ(r.voiceId, voice);
        EXPECT_EQ(r.wasStopped, stopped);
    }
    EXPECT_FALSE(PlaybackEndTracker_Poll(&r));
}

} // namespace
