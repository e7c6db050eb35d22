// Audio groups: loading on a thread of their own, play requests refused until loaded, the unload
// that waits for the group's voices to fall silent, the two poll queues and the group gain; sync
// groups, whose tracks start on the same frame.
#include "support/WaitFor.h"
#include "ZDAL/ZDAL.h"
#include "ZDAL/src/ZDAL_Voices.h"
#include "ZDAL/src/ZDOpenAL/ZDOpenAL.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace audio_group_tests {

namespace {

// The logging callback carries no user pointer, so the lines are gathered in globals. The lock is
// needed because loading threads may log while a test reads.
std::mutex g_lock;
std::vector<std::string> g_log;
// Drops the first argument and copies the text, so the tests compare wording and order alone.
void Collect(int, const char* text) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_log.emplace_back(text);
}
// Swapping empties the log under the lock, so each call returns just the lines since the one
// before. Tests also call it to discard lines they do not check.
std::vector<std::string> TakeLog() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<std::string> out;
    out.swap(g_log);
    return out;
}

// Writes the low bytes of x, least significant first, as WAVE files need: Put(v, 1000, 2) appends
// 0xE8 and then 0x03.
void Put(std::vector<std::uint8_t>& v, std::uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}

// A file image as the group blocks hold them: a 32-bit length, then a mono 16-bit WAVE file of
// ten seconds of a constant sample.
std::vector<std::uint8_t> Image() {
    // At 48,000 Hz this is ten seconds, long enough for a voice to be still sounding when a test
    // pauses it or unloads its group. Two bytes a frame make 960000 bytes of data.
    const std::uint32_t frames = 480000;
    std::vector<std::uint8_t> wav;
    for (char c : std::string("RIFF")) wav.push_back(static_cast<std::uint8_t>(c));
    // The RIFF size leaves out its own eight-byte header: 36 + 960000 = 960036 for a file of
    // 960044 bytes.
    Put(wav, 36 + 2 * frames, 4);
    for (char c : std::string("WAVEfmt ")) wav.push_back(static_cast<std::uint8_t>(c));
    // The format chunk: 16 bytes, PCM, one channel, the sample rate, the bytes per second (48000 x
    // 2 = 96000), the bytes per frame and the bits per sample. These must agree with the data
    // written below.
    Put(wav, 16, 4);
    Put(wav, 1, 2);
    Put(wav, 1, 2);
    Put(wav, 48000, 4);
    Put(wav, 96000, 4);
    Put(wav, 2, 2);
    Put(wav, 16, 2);
    for (char c : std::string("data")) wav.push_back(static_cast<std::uint8_t>(c));
    Put(wav, 2 * frames, 4);
    for (std::uint32_t i = 0; i < frames; ++i) Put(wav, 1000, 2);
    std::vector<std::uint8_t> image;
    // The length counts the WAVE file only, not its own four bytes.
    Put(image, static_cast<std::uint32_t>(wav.size()), 4);
    image.insert(image.end(), wav.begin(), wav.end());
    return image;
}

// Starts the engine with three sounds and three groups: group 0 with its data in place, group 1
// with two sounds but no data yet, and group 2 with no sounds. The tests rely on these numbers and
// supply group 1's data themselves when they need it.
class GroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL's dummy driver needs no sound hardware. It must be chosen before ZDAL_Init opens the
        // audio device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const ZDAL_LoggingFunctions log{Collect};
        ZDAL_SetLoggingFunction(&log);
        // A member, because the engine is handed raw pointers into it; it is destroyed only after
        // TearDown has shut the engine down.
        image = Image();
        // As the data file reads them: the sounds, then the groups; group 0 is the data file's own.
        const char* names[] = {"click", "theme", "rain"};
        const std::int32_t groups[] = {0, 1, 1};
        for (int i = 0; i < 3; ++i) {
            AudioSoundDescription d;
            d.name = names[i];
            d.groupId = groups[i];
            // The index is a place within the sound's own group: click is 0 in group 0, theme 0
            // and rain 1 in group 1.
            d.groupIndex = i == 0 ? 0 : i - 1;
            ASSERT_EQ(ZDAL_AudioCreate(&d, &sounds[i]), kZdalOk);
        }
        std::int32_t id = -1;
        // Groups are numbered in the order they are created, so these three become 0, 1 and 2.
        ASSERT_EQ(ZDAL_GroupCreate("audiogroup_default", "", &id), kZdalOk);
        ASSERT_EQ(ZDAL_GroupCreate("music", "music.dat", &id), kZdalOk);
        ASSERT_EQ(ZDAL_GroupCreate("empty", "empty.dat", &id), kZdalOk);
        // Group 0 is loaded during ZDAL_Init, so its data has to be set first.
        ASSERT_EQ(ZDAL_AudioSetGroupData(0, 0, image.data()), kZdalOk);
        ASSERT_EQ(ZDAL_Init(), kZdalOk);
        TakeLog();
    }
    void TearDown() override {
        // The engine stops while Collect is still installed, so its closing lines have somewhere
        // to go; the next SetUp discards them.
        ZDAL_Quit();
        ZDAL_SetLoggingFunction(nullptr);
    }
    // A refused play still returns kZdalOk and reports the refusal as an id of -1. Starting from
    // -2 tells that apart from an id that was never written.
    std::int32_t Play(std::int32_t sound) {
        NoisePlayParams p;
        p.soundId = sound;
        p.priority = 1;
        std::int32_t id = -2;
        EXPECT_EQ(ZDAL_AudioPlay(&p, &id), kZdalOk);
        return id;
    }
    // The values the tests meet are 0 for unloaded, 2 for loaded and 3 for unloading.
    int State(std::int32_t group) {
        int state = -1;
        EXPECT_EQ(ZDAL_GroupGetState(group, &state), kZdalOk);
        return state;
    }
    std::vector<std::uint8_t> image;
    std::int32_t sounds[3] = {-1, -1, -1};
};

TEST_F(GroupTest, TheDefaultGroupIsLoadedAtInitAndTheOthersAreDescribed) {
    std::int32_t id = -1;
    // Each finished load is reported once: the first poll takes group 0 off the queue and the
    // second finds nothing.
    ASSERT_EQ(ZDAL_GroupPollLoaded(&id), kZdalOk);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(ZDAL_GroupPollLoaded(&id), kZdalNothingToReport);
    EXPECT_GT(Play(sounds[0]), kZdalFirstVoiceId);

    int count = 0;
    ASSERT_EQ(ZDAL_GroupGetCount(&count), kZdalOk);
    EXPECT_EQ(count, 3);
    const char* text = nullptr;
    ASSERT_EQ(ZDAL_GroupGetFileName(1, &text), kZdalOk);
    EXPECT_STREQ(text, "music.dat");
    // For an unknown group the name query succeeds with an empty string and the progress query
    // with 0, while the state query returns an error.
    ASSERT_EQ(ZDAL_GroupGetName(9, &text), kZdalOk);
    EXPECT_STREQ(text, "");
    ASSERT_EQ(ZDAL_GroupGetNumAssets(1, &count), kZdalOk);
    ASSERT_EQ(count, 2);
    std::int32_t ids[2] = {};
    ASSERT_EQ(ZDAL_GroupGetAssetIds(1, ids), kZdalOk);
    // The ids come in the order of the sounds' group indexes: theme, then rain.
    EXPECT_EQ(ids[0], sounds[1]);
    EXPECT_EQ(ids[1], sounds[2]);
    EXPECT_EQ(ZDAL_GroupGetState(9, &count), kZdalNoSuchHandle);

    struct {
        std::int32_t group;
        double progress;
    } const progress[] = {{0, 100}, {1, 0}, {9, 0}};
    for (const auto& c : progress) {
        // Starts at a value no group can report, so a call that writes nothing would fail the
        // check.
        double p = -1;
        ASSERT_EQ(ZDAL_GroupGetLoadProgress(c.group, &p), kZdalOk);
        EXPECT_EQ(p, c.progress) << c.group;
    }
}

// A thread that cannot be started (the built-in table raises a system error then) neither ends the
// program nor leaves the group loading for ever: the load is done at once instead. The table is
// installed before the engine starts, as every table is, so no engine thread runs at all.
TEST(GroupWithoutThreads, AGroupLoadsAtOnceWhenNoThreadStarts) {
    // The fixture cannot be used here: its SetUp starts the engine, and the thread table has to be
    // installed before that.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const ZDAL_LoggingFunctions log{Collect};
    ZDAL_SetLoggingFunction(&log);
    const std::vector<std::uint8_t> image = Image();
    AudioSoundDescription d;
    d.name = "theme";
    d.groupId = 1;
    std::int32_t sound = -1, group = -1;
    ASSERT_EQ(ZDAL_AudioCreate(&d, &sound), kZdalOk);
    ASSERT_EQ(ZDAL_GroupCreate("audiogroup_default", "", &group), kZdalOk);
    ASSERT_EQ(ZDAL_GroupCreate("music", "music.dat", &group), kZdalOk);
    const ZDAL_ThreadFunctions refusing{
        [](void**, void (*)(void*), void*) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        },
        [](void*) {}, [](int) {}, [](void*) { return true; }};
    ASSERT_EQ(ZDAL_SetThreadFunctions(&refusing), kZdalOk);
    ASSERT_EQ(ZDAL_Init(), kZdalOk);
    TakeLog();
    ASSERT_EQ(ZDAL_AudioSetGroupData(1, 0, image.data()), kZdalOk);
    const std::uint8_t block[4] = {};
    ASSERT_EQ(ZDAL_GroupLoad(1, block), kZdalOk);
    // One tick is enough and no waiting is needed, since the load was already done inside
    // ZDAL_GroupLoad.
    ZDAL_Tick();
    std::int32_t id = -1;
    // Nothing was polled after ZDAL_Init, so the queue still holds group 0 ahead of group 1.
    std::vector<std::int32_t> loaded;
    while (ZDAL_GroupPollLoaded(&id) == kZdalOk) loaded.push_back(id);
    EXPECT_EQ(loaded, (std::vector<std::int32_t>{0, 1}));
    const std::vector<std::string> lines = TakeLog();
    // A load on a thread logs two lines, loading and loaded; the failed start adds one between
    // them.
    ASSERT_EQ(lines.size(), 3u);
    // Compares only the beginning, because the rest is the system's message and differs between
    // platforms.
    EXPECT_EQ(lines[1].rfind("Error: Failed to start an audio thread: ", 0), 0u) << lines[1];
    // The engine shuts down with the table it was started with; only afterwards is the built-in
    // one put back.
    ZDAL_Quit();
    ZDAL_SetThreadFunctions(nullptr);
    ZDAL_SetLoggingFunction(nullptr);
}

TEST_F(GroupTest, AGroupLoadsOnItsThreadAndUnloadsOnceItsVoicesAreSilent) {
    std::int32_t id = -1;
    // Takes group 0's report off the queue, so that the wait below can end only with group 1's.
    ASSERT_EQ(ZDAL_GroupPollLoaded(&id), kZdalOk); // group 0
    ASSERT_EQ(ZDAL_AudioSetGroupData(1, 0, image.data()), kZdalOk);
    ASSERT_EQ(ZDAL_AudioSetGroupData(1, 1, image.data()), kZdalOk);
    // Having its data set does not make a group playable; it must also be loaded.
    EXPECT_EQ(Play(sounds[1]), -1);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Error: Audio group for theme (1) is not loaded\n"});

    // Refusals change nothing and, for the empty group, log nothing beyond the error text.
    const std::uint8_t block[4] = {};
    // Three different grounds for refusal: group 2 has no sounds, group 0 is the default group,
    // and group 1 is not loaded yet.
    EXPECT_EQ(ZDAL_GroupLoad(2, block), kZdalNotAllowed);
    EXPECT_EQ(ZDAL_GroupUnload(0), kZdalNotAllowed);
    EXPECT_EQ(ZDAL_GroupUnload(1), kZdalNotAllowed);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});

    ASSERT_EQ(ZDAL_GroupLoad(1, block), kZdalOk);
    // Refused whether the thread is still at work or already finished, since a loaded group
    // refuses a second load too, as checked below.
    EXPECT_EQ(ZDAL_GroupLoad(1, block), kZdalNotAllowed);
    ASSERT_TRUE(test_support::WaitFor(
        [&] {
            // The wait has to tick the engine itself, because nothing else in the test does.
            ZDAL_Tick();
            return ZDAL_GroupPollLoaded(&id) == kZdalOk;
        },
        "group 1 loaded"));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(ZDAL_GroupPollLoaded(&id), kZdalNothingToReport);
    EXPECT_EQ(State(1), 2);
    EXPECT_EQ(ZDAL_GroupLoad(1, block), kZdalNotAllowed);
    // Exactly two lines, so neither of the refused loads wrote to the log.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Audio group 1 -> Loading...\n", "Audio group 1 -> Loaded\n"}));

    // The group gain reaches the sources of its voices at the next tick.
    const std::int32_t voice = Play(sounds[2]);
    ASSERT_GT(voice, kZdalFirstVoiceId);
    // A time of 0 asks for the new gain without a fade.
    ASSERT_EQ(ZDAL_GroupSetGain(1, 0.5f, 0), kZdalOk);
    ZDAL_Tick();
    std::uint32_t source = 0;
    ASSERT_EQ(ZDAL_AudioGetSourceName(voice, &source), kZdalOk);
    {
        ALCcontext_struct* ctx = zdalGetCurrentContext();
        // The lock covers both the lookup and the read of the source, and the enclosing braces
        // release it before the engine is called again.
        ZdalLock lock(ctx->lock);
        ALsource* s = ALsource_Find(ctx, source);
        ASSERT_NE(s, nullptr);
        // Checks the gain the source is heading for, not the one it has reached.
        EXPECT_EQ(s->targetGain, 0.5f);
    }

    ASSERT_EQ(ZDAL_GroupUnload(1), kZdalOk);
    // The voice started above is still sounding, so the group is unloading and not yet unloaded.
    EXPECT_EQ(State(1), 3);
    const void* released = nullptr;
    ASSERT_TRUE(test_support::WaitFor(
        [&] {
            ZDAL_Tick();
            return State(1) == 0;
        },
        "group 1 unloaded"));
    // Hands back the very pointer given to ZDAL_GroupLoad, once, so the caller learns when the
    // engine has finished with that memory.
    ASSERT_EQ(ZDAL_GroupPollReleasedData(&released), kZdalOk);
    EXPECT_EQ(released, block);
    EXPECT_EQ(ZDAL_GroupPollReleasedData(&released), kZdalNothingToReport);
    EXPECT_EQ(Play(sounds[1]), -1);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Audio group 1 -> Unloading...\n", "Audio group 1 -> Unloaded\n",
                                                   "Error: Audio group for theme (1) is not loaded\n"}));
}

TEST_F(GroupTest, ASyncGroupStartsItsTracksTogetherAndRefusesWhatItsStateForbids) {
    std::int32_t group = -1, again = -1;
    ASSERT_EQ(ZDAL_SyncGroupCreate(false, &group), kZdalOk);
    ASSERT_EQ(ZDAL_SyncGroupFree(group), kZdalOk);
    ASSERT_EQ(ZDAL_SyncGroupCreate(false, &again), kZdalOk);
    // The freed slot is given out again, so a sync group's id is not unique over time: an id kept
    // after the free may name a newer group.
    EXPECT_EQ(again, group);
    EXPECT_EQ(ZDAL_SyncGroupFree(group + 1), kZdalNoSuchHandle);
    TakeLog();
    // The sound is looked at before the group; neither refusal is logged.
    int refused = -1;
    EXPECT_EQ(ZDAL_SyncGroupAddSound(group + 1, 77777, &refused), kZdalNoSuchHandle);
    EXPECT_STREQ(ZDAL_GetLastError(), "Index did not map to an existing audio asset\n");
    EXPECT_EQ(ZDAL_SyncGroupAddSound(group + 1, sounds[0], &refused), kZdalNoSuchHandle);
    EXPECT_STREQ(ZDAL_GetLastError(), "Index did not map to an existing audio sync group\n");
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});

    int position = -1;
    // Playing an empty group returns kZdalOk and shows its refusal only in the log.
    ASSERT_EQ(ZDAL_SyncGroupPlay(group), kZdalOk);
    // Theme belongs to group 1, which this test never loads. This refusal is returned but not
    // logged, so the log below holds the line from the play alone.
    EXPECT_EQ(ZDAL_SyncGroupAddSound(group, sounds[1], &position), kZdalNotAllowed);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Error: Cannot play a sync group that contains no tracks\n"});
    for (int track = 0; track < 2; ++track) {
        // One sound may be added more than once; each addition is a track with its own position,
        // counted from 0.
        ASSERT_EQ(ZDAL_SyncGroupAddSound(group, sounds[0], &position), kZdalOk);
        EXPECT_EQ(position, track);
    }
    ASSERT_EQ(ZDAL_SyncGroupPlay(group), kZdalOk);
    bool playing = false, paused = true;
    ASSERT_EQ(ZDAL_SyncGroupIsPlaying(group, &playing), kZdalOk);
    EXPECT_TRUE(playing);

    // The voices of the two tracks: the second waits for the first and both advance together.
    std::uint32_t first = 0, second = 0;
    // No other voice has been played in this engine, so the two tracks hold the first two voice
    // ids, in track order.
    ASSERT_EQ(ZDAL_AudioGetSourceName(kZdalFirstVoiceId + 1, &first), kZdalOk);
    ASSERT_EQ(ZDAL_AudioGetSourceName(kZdalFirstVoiceId + 2, &second), kZdalOk);
    std::int32_t master = 0;
    zdalGetSourcei(second, AL_SYNC_MASTER_ZD, &master);
    EXPECT_EQ(master, static_cast<std::int32_t>(first));
    float at = 0;
    ASSERT_TRUE(test_support::WaitFor(
        [&] {
            ZDAL_SyncGroupGetPlaybackPosition(group, &at);
            // Waits until the position has clearly left 0; otherwise the comparison after the
            // pause could pass with nothing having moved.
            return at > 0.05f;
        },
        "the sync group's position moving"));

    // Each step starts from the state the one before left, so the order matters. A paused group
    // still counts as playing, which is why playing it again is refused and stopping it would not
    // be. Refused steps keep the state and return kZdalOk, so only the log tells them apart.
    struct {
        int (*call)(std::int32_t);
        bool playing, paused;
        std::string log;
    } const steps[] = {
        {ZDAL_SyncGroupPause, true, true, ""},
        {ZDAL_SyncGroupPause, true, true, "Error: Cannot pause a sync group that isn't playing\n"},
        {ZDAL_SyncGroupPlay, true, true, "Error: Cannot play a sync group that isn't stopped\n"},
        {ZDAL_SyncGroupResume, true, false, ""},
        {ZDAL_SyncGroupResume, true, false, "Error: Cannot resume a sync group that isn't paused\n"},
        {ZDAL_SyncGroupStop, false, false, ""},
        {ZDAL_SyncGroupStop, false, false, "Error: Cannot stop a sync group that isn't playing\n"},
    };
    for (const auto& step : steps) {
        ASSERT_EQ(step.call(group), kZdalOk);
        ASSERT_EQ(ZDAL_SyncGroupIsPlaying(group, &playing), kZdalOk);
        ASSERT_EQ(ZDAL_SyncGroupIsPaused(group, &paused), kZdalOk);
        EXPECT_EQ(playing, step.playing) << step.log;
        EXPECT_EQ(paused, step.paused) << step.log;
        const std::vector<std::string> log = TakeLog();
        EXPECT_EQ(log, step.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{step.log});
        if (step.call == ZDAL_SyncGroupPause && step.log.empty()) {
            // Different starting values, so two reads that write nothing cannot pass as equal. The
            // group is paused, so its position cannot move between the three reads and they can be
            // compared exactly.
            float a = -1, b = -2;
            ASSERT_EQ(ZDAL_SyncGroupGetPlaybackPosition(group, &at), kZdalOk);
            zdalGetSourcef(first, AL_SEC_OFFSET, &a);
            zdalGetSourcef(second, AL_SEC_OFFSET, &b);
            EXPECT_EQ(at, a);
            EXPECT_EQ(a, b) << "the tracks stay on the same frame";
        }
    }
    // Stopping rewinds: the position reads 0, not the place where the tracks stopped.
    ASSERT_EQ(ZDAL_SyncGroupGetPlaybackPosition(group, &at), kZdalOk);
    EXPECT_EQ(at, 0.0f);

    // Played again, then freed while playing: its voices stop at once and the slot is reused.
    ASSERT_EQ(ZDAL_SyncGroupPlay(group), kZdalOk);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
    ASSERT_EQ(ZDAL_SyncGroupFree(group), kZdalOk);
    bool exists = true;
    // Playing again took new voices, so the first track now has the third id. The flag starts as
    // true, so the call must really write false.
    ASSERT_EQ(ZDAL_AudioIsPlaying(kZdalFirstVoiceId + 3, &exists), kZdalOk);
    EXPECT_FALSE(exists);
    ASSERT_EQ(ZDAL_SyncGroupCreate(true, &again), kZdalOk);
    EXPECT_EQ(again, group);
}

} // namespace

} // namespace audio_group_tests
