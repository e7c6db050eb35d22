// What voices, sync groups, the listener and buses keep from the calls that make them: a voice's
// listener mask, refused requests, a sync group's stop and its play after a failed one, the
// listener reaching the mixer at a tick, and bus handles counted anew in every engine run.
#include "support/WaitFor.h"
#include "ZDAL/ZDAL.h"
#include "ZDAL/src/ZDAL_Voices.h"
#include "ZDAL/src/ZDOpenAL/ZDOpenAL.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace playback_tests {

namespace {

std::mutex g_lock;
std::vector<std::string> g_log;
void Keep(int, const char* text) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_log.emplace_back(text);
}
std::vector<std::string> TakeLog() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<std::string> out;
    out.swap(g_log);
    return out;
}

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const ZDAL_LoggingFunctions log{Keep};
        ZDAL_SetLoggingFunction(&log);
        ASSERT_EQ(ZDAL_Init(), kZdalOk);
        silence.assign(48000 * 20, 0); // 20 s: nothing ends by itself during a test
        sound = NewSound();
        TakeLog();
    }
    void TearDown() override {
        ZDAL_Quit();
        ZDAL_SetLoggingFunction(nullptr);
    }
    std::int32_t NewSound() {
        std::int32_t id = -1;
        EXPECT_EQ(ZDAL_BufferSoundCreate(silence.data(), 7, 0, 48000, 0, static_cast<std::int64_t>(silence.size() * 2),
                                         0, &id),
                  kZdalOk);
        return id;
    }
    std::int32_t Play(NoisePlayParams p) {
        std::int32_t id = -2;
        EXPECT_EQ(ZDAL_AudioPlay(&p, &id), kZdalOk);
        return id;
    }
    std::uint32_t SourceOf(std::int32_t voice) {
        std::uint32_t name = 0;
        EXPECT_EQ(ZDAL_AudioGetSourceName(voice, &name), kZdalOk);
        return name;
    }
    std::int32_t MasterOf(std::uint32_t source) {
        std::int32_t master = 0;
        zdalGetSourcei(source, AL_SYNC_MASTER_ZD, &master);
        return master;
    }
    std::vector<std::int16_t> silence;
    std::int32_t sound = -1;
};

// The request's mask is the voice's, on an emitter too: the play built-ins put the emitter's
// mask into the request unless the script gives one.
TEST_F(PlaybackTest, AVoiceHearsWithTheListenerMaskOfItsRequest) {
    std::int32_t emitter = -1;
    ASSERT_EQ(ZDAL_EmitterCreate(&emitter), kZdalOk);
    ASSERT_EQ(ZDAL_EmitterSetListenerMask(emitter, 2), kZdalOk);
    struct {
        int mode;
        std::uint32_t mask;
    } const cases[] = {{2, 4}, {2, 2}, {0, 8}};
    for (const auto& c : cases) {
        NoisePlayParams p;
        p.soundId = sound;
        p.priority = 1;
        p.mode = c.mode;
        p.emitter = c.mode == 2 ? emitter : -1;
        p.listenerMask = c.mask;
        const std::int32_t voice = Play(p);
        ASSERT_GT(voice, kZdalFirstVoiceId) << c.mode;
        std::uint32_t mask = 0;
        ASSERT_EQ(ZDAL_AudioGetListenerMask(voice, &mask), kZdalOk);
        EXPECT_EQ(mask, c.mask) << c.mode;
        ALCcontext_struct* ctx = zdalGetCurrentContext();
        ZdalLock lock(ctx->lock);
        EXPECT_EQ(ALsource_Find(ctx, SourceOf(voice))->listenerMask, c.mask) << "the source takes it at its start";
    }
}

// An empty slot of the sound chunk belongs to no group: playing it is refused as for any sound of
// a group that is not loaded.
TEST_F(PlaybackTest, APlaceholderIsRefusedWithTheGroupMessage) {
    AudioSoundDescription d;
    d.name = "unused";
    d.kind = 104;
    d.groupId = -1;
    d.groupIndex = -1;
    std::int32_t unused = -1;
    ASSERT_EQ(ZDAL_AudioCreate(&d, &unused), kZdalOk);
    TakeLog();
    NoisePlayParams p;
    p.soundId = unused;
    p.priority = 1;
    EXPECT_EQ(Play(p), -1);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Error: Audio group for unused (-1) is not loaded\n"});
}

// A soft stop releases the tracks stopped at once; one that fades keeps its voice, playing its
// last block, until the tick sees its source stopped, and the group then returns to stopped.
TEST_F(PlaybackTest, AStoppedSyncGroupKeepsTheVoicesOfItsFadingTracks) {
    std::int32_t group = -1;
    int position = -1;
    ASSERT_EQ(ZDAL_SyncGroupCreate(false, &group), kZdalOk);
    ASSERT_EQ(ZDAL_SyncGroupAddSound(group, sound, &position), kZdalOk);
    ASSERT_EQ(ZDAL_SyncGroupAddSound(group, sound, &position), kZdalOk);
    ASSERT_EQ(ZDAL_SyncGroupPlay(group), kZdalOk);
    const std::int32_t first = kZdalFirstVoiceId + 1, second = kZdalFirstVoiceId + 2;
    float at = 0;
    ASSERT_TRUE(test_support::WaitFor(
        [&] {
            ZDAL_SyncGroupGetPlaybackPosition(group, &at);
            return at > 0.02f;
        },
        "the sync group playing"));
    ASSERT_EQ(ZDAL_SyncGroupStop(group), kZdalOk);
    bool playing = true;
    ASSERT_EQ(ZDAL_SyncGroupIsPlaying(group, &playing), kZdalOk);
    EXPECT_FALSE(playing);
    std::uint32_t name = 0;
    EXPECT_EQ(ZDAL_AudioGetSourceName(first, &name), kZdalOk) << "a fading track's voice is still held";
    EXPECT_EQ(ZDAL_AudioGetSourceName(second, &name), kZdalOk);
    ASSERT_TRUE(test_support::WaitFor(
        [&] {
            ZDAL_Tick();
            return ZDAL_AudioGetSourceName(first, &name) == kZdalNoSuchVoice &&
                   ZDAL_AudioGetSourceName(second, &name) == kZdalNoSuchVoice;
        },
        "the fades to end"));
    ZDAL_Tick();
    TakeLog();
    ASSERT_EQ(ZDAL_SyncGroupPlay(group), kZdalOk);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{}) << "the group was stopped again";
}

// A play that fails part way leaves the group stopped with no sources, so that the next play's
// first track is the master again and the tracks of the failed play are not started with it.
TEST_F(PlaybackTest, APlayAfterAFailedOneStartsOnlyItsOwnTracks) {
    const std::int32_t second = NewSound();
    std::int32_t group = -1;
    int position = -1;
    ASSERT_EQ(ZDAL_SyncGroupCreate(false, &group), kZdalOk);
    ASSERT_EQ(ZDAL_SyncGroupAddSound(group, sound, &position), kZdalOk);
    ASSERT_EQ(ZDAL_SyncGroupAddSound(group, second, &position), kZdalOk);
    std::int32_t buffer = -1;
    ASSERT_EQ(ZDAL_BufferSoundFree(second, &buffer), kZdalOk);
    TakeLog();
    ASSERT_EQ(ZDAL_SyncGroupPlay(group), kZdalOk);
    EXPECT_EQ(TakeLog(),
              std::vector<std::string>{"Error: Failed to play sync group - playback configuration was invalid\n"});
    const std::uint32_t stale = SourceOf(kZdalFirstVoiceId + 1);
    ASSERT_EQ(NewSound(), second) << "the freed slot is used again";
    ASSERT_EQ(ZDAL_SyncGroupPlay(group), kZdalOk);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
    const std::uint32_t master = SourceOf(kZdalFirstVoiceId + 2), other = SourceOf(kZdalFirstVoiceId + 3);
    EXPECT_EQ(MasterOf(master), -1) << "the first track names itself";
    EXPECT_EQ(MasterOf(other), static_cast<std::int32_t>(master));
    std::int32_t state = 0;
    zdalGetSourcei(stale, AL_SOURCE_STATE, &state);
    EXPECT_NE(state, static_cast<std::int32_t>(AL_PENDING_ZD)) << "the failed play's track was not started";
    EXPECT_NE(state, static_cast<std::int32_t>(AL_PLAYING));
}

// What the listener calls set reaches the context, and so the mixer, at the next tick; the gain
// at once.
TEST_F(PlaybackTest, TheListenerReachesTheMixerAtTheNextTick) {
    ALCcontext_struct* ctx = zdalGetCurrentContext();
    auto context = [&] {
        ZdalLock lock(ctx->lock);
        std::vector<float> v(ctx->listenerPosition, ctx->listenerPosition + 3);
        v.insert(v.end(), ctx->listenerVelocity, ctx->listenerVelocity + 3);
        v.insert(v.end(), ctx->listenerAt, ctx->listenerAt + 3);
        v.insert(v.end(), ctx->listenerUp, ctx->listenerUp + 3);
        v.push_back(ctx->listenerGain);
        return v;
    };
    const std::vector<float> before = {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 1, 0, 1};
    EXPECT_EQ(context(), before) << "the start-up orientation waits for the first tick";
    ASSERT_EQ(ZDAL_Tick(), kZdalOk);
    EXPECT_EQ(context(), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1}));

    ASSERT_EQ(ZDAL_ListenerSetPosition(0, 1, 2, 3), kZdalOk);
    ASSERT_EQ(ZDAL_ListenerSetVelocity(0, 4, 5, 6), kZdalOk);
    ASSERT_EQ(ZDAL_ListenerSetOrientation(0, 1, 0, 0, 0, 0, 1), kZdalOk);
    ASSERT_EQ(ZDAL_ListenerSetGain(0, 0.5f), kZdalOk);
    float data[12] = {};
    ASSERT_EQ(ZDAL_ListenerGetData(0, data), kZdalOk);
    EXPECT_EQ(std::vector<float>(data, data + 12), (std::vector<float>{1, 2, 3, 4, 5, 6, 1, 0, 0, 0, 0, 1}));
    float gain = 0;
    ASSERT_EQ(ZDAL_ListenerGetGain(0, &gain), kZdalOk);
    EXPECT_EQ(gain, 0.5f);
    EXPECT_EQ(context(), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0.5f}));
    ASSERT_EQ(ZDAL_Tick(), kZdalOk);
    EXPECT_EQ(context(), (std::vector<float>{1, 2, 3, 4, 5, 6, 1, 0, 0, 0, 0, 1, 0.5f}));
}

// The main bus is bus 0 in every run, as the runner's main bus struct takes it; a restarted
// engine's first bus is 1 again.
TEST_F(PlaybackTest, EveryRunCountsItsBusHandlesFromTheMainBus) {
    for (int run = 0; run < 2; ++run) {
        std::uint32_t bus = 0;
        ASSERT_EQ(ZDAL_BusCreate(&bus), kZdalOk);
        EXPECT_EQ(bus, 1u) << run;
        double gain = 0;
        EXPECT_EQ(ZDAL_BusGetParameter(0, 1, &gain), kZdalOk) << run;
        EXPECT_EQ(gain, 1.0) << run;
        ZDAL_Quit();
        ASSERT_EQ(ZDAL_Init(), kZdalOk);
    }
}

} // namespace

} // namespace playback_tests
