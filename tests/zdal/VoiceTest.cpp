// Sounds and voices of the engine's call surface: voice choice and stealing, gain ramps, pitch
// limits, buffer sounds, sound ids, emitters and their falloff.
#include "support/WaitFor.h"
#include "ZDAL/ZDAL.h"
#include "ZDAL/src/ZDAL_Mixer.h"
#include "ZDAL/src/ZDAL_Voices.h"
#include "ZDAL/src/ZDOpenAL/ZDOpenAL.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace voice_tests {

namespace {

// Checks voice behaviour through the engine's own calls and, where a call cannot show the result,
// by reading mixer sources under the context lock. The ramp and pitch tests call their functions
// directly; the rest share a fixture that starts the engine with one long buffer sound and quits
// it afterwards. A typical test plays that sound or a queue, changes the voice, sound or emitter,
// ticks the engine where a result arrives later, and compares ids, values and return codes. Tests
// that check log text install a collector, clear its shared list before comparing, and remove the
// collector at the end.
TEST(GainRampTest, FadesAndJumps) {
    GainRamp r;
    GainRamp_Init(&r, 1.0f);
    // The duration is in milliseconds but the clock is in nanoseconds: 500'000'000 ns is half of
    // this 1000 ms fade, so the value falls from 1.0 to 0.5.
    GainRamp_Set(&r, 0.0f, 1000, 0);
    EXPECT_TRUE(GainRamp_IsRunning(&r));
    EXPECT_TRUE(GainRamp_Update(&r, 500'000'000));
    EXPECT_FLOAT_EQ(r.current, 0.5f);
    // A new fade on a moving ramp starts from where it is and keeps one entry.
    GainRamp_Set(&r, 1.0f, 100, 500'000'000);
    EXPECT_FLOAT_EQ(r.start, 0.5f);
    // 50 ms into the 100 ms fade from 0.5 to 1.0 gives 0.5 + 0.5 * 0.5 = 0.75. The ramp is not
    // passed in, so this also proves that GainRamp_Set registered it for the common update.
    GainRamp_UpdateAll(550'000'000);
    EXPECT_FLOAT_EQ(r.current, 0.75f);
    // This fade ends at 600 ms. An update at 700 ms must land on the target without overshooting,
    // and the ramp then no longer counts as running.
    GainRamp_UpdateAll(700'000'000);
    EXPECT_FLOAT_EQ(r.current, 1.0f);
    EXPECT_FALSE(GainRamp_IsRunning(&r));
    // A duration of 0 is a jump: the value is in place when the call returns, without any update
    // and without a running ramp.
    GainRamp_Set(&r, 0.25f, 0, 0);
    EXPECT_FLOAT_EQ(r.current, 0.25f);
    EXPECT_FALSE(GainRamp_IsRunning(&r));
}

// Guards g_log. Collect appends under it, and the tests that run with a started engine hold it
// while they clear or compare the list.
std::mutex g_lock;
std::vector<std::string> g_log;
// Stores each message as its own string, so the list does not depend on how long the caller keeps
// the text. The first argument plays no part in the comparisons.
void Collect(int, const char* text) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_log.emplace_back(text);
}

// Decoded voices stop at 4, others may keep 6, and both share a floor of 1/256 = 0.00390625. These
// limits are powers of two, which a float holds exactly, so the test can compare with EXPECT_EQ.
TEST(PitchLimitTest, DecodedVoicesStopAtFour) {
    const ZDAL_LoggingFunctions log{Collect};
    ZDAL_SetLoggingFunction(&log);
    struct {
        float pitch;
        bool decoded;
        float expected;
        // The messages expected in this order; an empty list means the pitch must pass without a
        // warning. The floor reads 0.003906 in the text because it is printed with six decimals.
        std::vector<std::string> lines;
    } const cases[] = {
        {6.0f,
         true,
         4.0f,
         {"Warning: Source pitch was clipped to 4.000000\n",
          "Note: Compressed sounds have a lower pitch limit than uncompressed sounds\n"}},
        {6.0f, false, 6.0f, {}},
        {0.0f, false, 0.00390625f, {"Warning: Source pitch was clipped to 0.003906\n"}},
        {std::nanf(""), false, 0.00390625f, {"Warning: Source pitch was clipped to 0.003906\n"}},
    };
    // The NaN case matters because a NaN compares false with everything: a plain "less than the
    // floor" test would let it through, yet it must end at the floor with the same warning as 0.
    for (const auto& c : cases) {
        g_log.clear();
        EXPECT_EQ(Voices_LimitPitch(c.pitch, c.decoded), c.expected) << c.pitch;
        EXPECT_EQ(g_log, c.lines) << c.pitch;
    }
    // The logging table is a local of this test, so the engine is told to drop it before the test
    // returns; later tests then start without the collector.
    ZDAL_SetLoggingFunction(nullptr);
}

// Gives each test a freshly started engine, so voice, emitter and queue numbering start over and
// the tests can name exact ids.
class EngineVoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before ZDAL_Init: SDL reads the variable when it opens audio, and the dummy
        // driver lets the tests run on a machine without a sound device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(ZDAL_Init(), kZdalOk);
        silence.assign(48000 * 20, 0); // 20 s: nothing ends by itself during a test
        // The length is in bytes while the vector counts 16-bit samples: 960,000 samples are
        // 1,920,000 bytes, or 20 s at 48,000 per second. An ASSERT failing here keeps the test
        // body from running.
        ASSERT_EQ(ZDAL_BufferSoundCreate(silence.data(), 7, 0, 48000, 0, static_cast<std::int64_t>(silence.size() * 2),
                                         0, &sound),
                  kZdalOk);
    }
    void TearDown() override { ZDAL_Quit(); }
    // Plays the fixture's sound and returns the voice id. A refused play still answers kZdalOk and
    // writes -1, so the id starts at -2 to tell a refusal from an output that was not written.
    std::int32_t Play(float priority, int mode = 0, std::int32_t emitter = -1) {
        NoisePlayParams p;
        p.soundId = sound;
        p.priority = priority;
        p.mode = mode;
        p.emitter = emitter;
        std::int32_t id = -2;
        EXPECT_EQ(ZDAL_AudioPlay(&p, &id), kZdalOk);
        return id;
    }
    // A member rather than a local of SetUp, so the samples stay in memory until after TearDown
    // has quit the engine.
    std::vector<std::int16_t> silence;
    // Id of the fixture's buffer sound. It is the first one created, so it takes the first
    // buffer-sound id, 100000.
    std::int32_t sound = -1;
};

TEST_F(EngineVoiceTest, AFullTableStealsOnlyForAHigherPriority) {
    std::vector<std::int32_t> ids;
    // Takes all 128 voices at one priority. Ids count up from kZdalFirstVoiceId + 1, so the ids
    // themselves show the order in which the voices started.
    for (int i = 0; i < 128; ++i) ids.push_back(Play(5));
    EXPECT_EQ(ids.front(), kZdalFirstVoiceId + 1);
    EXPECT_EQ(ids.back(), kZdalFirstVoiceId + 128);
    // An equal priority is not enough to steal: with the table full of fives, another five is
    // turned away with -1.
    EXPECT_EQ(Play(5), -1);
    std::uint32_t firstSource = 0, newSource = 0;
    ASSERT_EQ(ZDAL_AudioGetSourceName(ids[0], &firstSource), kZdalOk);
    // Priority 6 beats the fives, and among equals the oldest voice gives way. The new voice gets
    // a fresh id but takes over the mixer source of ids[0], which is how the test knows whose
    // place it took.
    const std::int32_t stolen = Play(6);
    ASSERT_GT(stolen, ids.back());
    ASSERT_EQ(ZDAL_AudioGetSourceName(stolen, &newSource), kZdalOk);
    EXPECT_EQ(newSource, firstSource);
    bool playing = true;
    // The two queries treat a stolen id differently: asking whether it plays succeeds with false,
    // while asking whether it is paused fails with kZdalNoSuchVoice.
    EXPECT_EQ(ZDAL_AudioIsPlaying(ids[0], &playing), kZdalOk);
    EXPECT_FALSE(playing);
    bool paused = false;
    EXPECT_EQ(ZDAL_AudioIsPaused(ids[0], &paused), kZdalNoSuchVoice);
    ASSERT_EQ(ZDAL_AudioIsPlaying(ids[1], &playing), kZdalOk);
    EXPECT_TRUE(playing);
    // A voice in a fade-out is the first to go, even for a very low priority.
    std::uint32_t fadingSource = 0, lowSource = 0;
    ASSERT_EQ(ZDAL_AudioGetSourceName(ids[5], &fadingSource), kZdalOk);
    // Stopping starts a fade, so the voice still holds its source here. No tick may come between
    // this stop and the next play, or the source could be released and the play would need no
    // stealing.
    ASSERT_EQ(ZDAL_AudioStop(ids[5]), kZdalOk);
    // -1000 is far below the fives still playing, so priority alone would refuse this play.
    // Getting the source of ids[5] shows that fading voices are considered before priorities.
    const std::int32_t low = Play(-1000.0f);
    ASSERT_GT(low, 0);
    ASSERT_EQ(ZDAL_AudioGetSourceName(low, &lowSource), kZdalOk);
    EXPECT_EQ(lowSource, fadingSource);
}

TEST_F(EngineVoiceTest, BufferSoundDurationsAndSoundIds) {
    std::vector<std::uint8_t> bytes(44101, 0);
    std::int32_t a = -1, b = -1;
    ASSERT_EQ(ZDAL_BufferSoundCreate(bytes.data(), 1, 0, 22050, 0, 44100, 0, &a), kZdalOk);
    // The odd last byte is half a sample and does not count: 44,101 bytes hold 22,050 whole 16-bit
    // samples, which at 22,050 per second is the same 1.0 s as 44,100 bytes.
    ASSERT_EQ(ZDAL_BufferSoundCreate(bytes.data(), 2, 0, 22050, 0, 44101, 0, &b), kZdalOk);
    float d = 0;
    ASSERT_EQ(ZDAL_AudioGetDuration(a, &d), kZdalOk);
    EXPECT_EQ(d, 1.0f);
    ASSERT_EQ(ZDAL_AudioGetDuration(b, &d), kZdalOk);
    EXPECT_EQ(d, 1.0f);
    std::int32_t buffer = 0;
    // Freeing hands back the caller's own buffer number, the 2 given at creation, so the caller
    // knows which buffer is no longer in use. A second free finds no such handle.
    EXPECT_EQ(ZDAL_BufferSoundFree(b, &buffer), kZdalOk);
    EXPECT_EQ(buffer, 2);
    EXPECT_EQ(ZDAL_BufferSoundFree(b, &buffer), kZdalNoSuchHandle);
    EXPECT_EQ(ZDAL_BufferSoundCreate(bytes.data(), 3, 0, 0, 0, 100, 0, &b), kZdalFailed) << "a rate of 0";

    AudioSoundDescription desc;
    std::int32_t id = -1;
    // The bound is inclusive, so 50,001 assets are made and the last id is 50000. That many are
    // needed for the lookups below to have an asset 50000 to find.
    for (int i = 0; i <= 50000; ++i) {
        const std::string name = "s" + std::to_string(i);
        desc.name = name.c_str();
        ASSERT_EQ(ZDAL_AudioCreate(&desc, &id), kZdalOk);
    }
    EXPECT_EQ(id, 50000);
    // These compare the returned sounds, not ids: 450000 and 50000 must lead to the same one, and
    // 100000 must lead to the fixture's buffer sound even with 50,001 assets present.
    EXPECT_EQ(ZDAL_FindSound(450000), ZDAL_FindSound(50000));
    EXPECT_EQ(ZDAL_FindSound(100000 + 0), ZDAL_FindSound(sound));
    EXPECT_EQ(ZDAL_FindSound(-1), nullptr);
}

TEST_F(EngineVoiceTest, EmittersPlaceTheirVoicesUnderTheFalloffModel) {
    std::int32_t e0 = -1, e1 = -1, again = -1;
    ASSERT_EQ(ZDAL_EmitterCreate(&e0), kZdalOk);
    ASSERT_EQ(ZDAL_EmitterCreate(&e1), kZdalOk);
    // Frees slot 0 while slot 1 stays in use. The next emitter must fill the gap and get id 0
    // instead of extending the table to 2.
    ASSERT_EQ(ZDAL_EmitterFree(e0), kZdalOk);
    ASSERT_EQ(ZDAL_EmitterCreate(&again), kZdalOk);
    EXPECT_EQ(again, 0);
    // A refused model leaves nothing to undo; model 2, set next, is the one the source later shows
    // as AL_INVERSE_DISTANCE_CLAMPED.
    EXPECT_EQ(ZDAL_EngineSetFalloffModel(9), kZdalOutOfRange);
    ASSERT_EQ(ZDAL_EngineSetFalloffModel(2), kZdalOk);
    // Reference distance 1, maximum distance 10, factor 1. The two distances tested, 4 and 100,
    // lie inside and beyond the maximum.
    ASSERT_EQ(ZDAL_EmitterSetFalloff(e1, 1, 10, 1), kZdalOk);
    ASSERT_EQ(ZDAL_EmitterSetPosition(e1, 4, 0, 0), kZdalOk);
    // A negative gain is raised to 0 rather than refused, so the call succeeds and the getter
    // shows the clamped value.
    ASSERT_EQ(ZDAL_EmitterSetGain(e1, -3, 0), kZdalOk);
    float g = 1;
    ZDAL_EmitterGetGain(e1, &g);
    EXPECT_EQ(g, 0.0f);
    // A negative fade time acts like 0: the gain is 0.5 at once. The voice's own 0.5 multiplies
    // it, which gives the target gain of 0.25 checked on the source.
    ASSERT_EQ(ZDAL_EmitterSetGain(e1, 0.5, -5), kZdalOk);
    const std::int32_t v = Play(1, 2, e1);
    ASSERT_GT(v, 0);
    ASSERT_EQ(ZDAL_AudioSetGain(v, 0.5f, 0), kZdalOk);
    ZDAL_Tick();
    std::uint32_t name = 0;
    ASSERT_EQ(ZDAL_AudioGetSourceName(v, &name), kZdalOk);
    ALCcontext_struct* ctx = zdalGetCurrentContext();
    SourceGains gains;
    {
        // The source is read directly, so the context lock keeps it still meanwhile. The block
        // ends the lock before the next engine call is made.
        ZdalLock lock(ctx->lock);
        ALsource* s = ALsource_Find(ctx, name);
        ASSERT_NE(s, nullptr);
        EXPECT_FLOAT_EQ(s->targetGain, 0.25f);
        EXPECT_EQ(s->distanceModel, AL_INVERSE_DISTANCE_CLAMPED);
        ComputeSourceGains(s, ctx, ZDAL_OutputDevice(), 1.0f, true, &gains);
        // The sum shows the distance part alone: 1 / (1 + 1 * (4 - 1)) = 0.25. The voice's target
        // gain is not in it, as that would make it 0.0625. At x = 4 the sound is fully to one
        // side, so one channel carries all of it.
        EXPECT_NEAR(gains.gain[0] + gains.gain[1], 0.25f, 1e-6f);
    }
    ASSERT_EQ(ZDAL_EmitterSetPosition(e1, 0, 0, 100), kZdalOk);
    ZDAL_Tick();
    {
        ZdalLock lock(ctx->lock);
        ComputeSourceGains(ALsource_Find(ctx, name), ctx, ZDAL_OutputDevice(), 1.0f, true, &gains);
        // Distance 100 is clamped to 10, so the falloff is 1 / (1 + 9) = 0.1. On the middle line
        // each channel gets cos(45 degrees), about 0.707 of that, and the two add up to about
        // 0.141.
        EXPECT_NEAR(gains.gain[0] + gains.gain[1], 0.1f * 2 * std::cos(3.14159265f / 4), 1e-5f);
    }
    // Freeing the emitter stops its voices.
    ASSERT_EQ(ZDAL_EmitterFree(e1), kZdalOk);
    bool playing = true;
    ZDAL_AudioIsPlaying(v, &playing);
    EXPECT_FALSE(playing);
    EXPECT_EQ(ZDAL_EmitterSetGain(e1, 1, 0), kZdalNoSuchHandle);
}

TEST_F(EngineVoiceTest, AStoppedVoiceReportsItsEndWithTheStoppedFlag) {
    const std::int32_t v = Play(1);
    ASSERT_GT(v, 0);
    ASSERT_EQ(ZDAL_AudioStop(v), kZdalOk);
    std::int32_t voice = 0, sound = 0;
    bool stopped = false;
    ASSERT_TRUE(test_support::WaitFor(
        [&] {
            // The end record appears after the stop has run its course, so the test keeps ticking
            // and polling. A successful poll also removes the record, which is why the poll after
            // it finds nothing to report.
            ZDAL_Tick();
            return ZDAL_PollEndOfPlayback(&voice, &sound, &stopped) == kZdalOk;
        },
        "the stopped voice's record"));
    EXPECT_EQ(voice, v);
    // The local named sound hides the fixture's member, so the member has to be reached through
    // this.
    EXPECT_EQ(sound, this->sound);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(ZDAL_PollEndOfPlayback(&voice, &sound, &stopped), kZdalNothingToReport);
}

TEST_F(EngineVoiceTest, PositionsAndPitchOfAVoice) {
    const std::int32_t v = Play(1);
    ASSERT_EQ(ZDAL_AudioSetPitch(v, 0.0f), kZdalOk);
    float p = 1;
    ZDAL_AudioGetPitch(v, &p);
    // The voice keeps FLT_MIN, the smallest positive normal float, for a pitch of 0. It is not the
    // 1/256 floor of Voices_LimitPitch, so the getter reports a stored value that the limit has
    // not touched.
    EXPECT_EQ(p, FLT_MIN);
    // The position is set on the sound, not on a voice. 30 s lies past its 20 s and is refused,
    // where a loop point past the end would be clipped.
    EXPECT_EQ(ZDAL_AudioSetPlaybackPosition(sound, 30.0f), kZdalOutOfRange);
    EXPECT_EQ(ZDAL_AudioSetPlaybackPosition(sound, 2.5f), kZdalOk);
    float at = 0;
    ZDAL_AudioGetPlaybackPosition(sound, &at);
    EXPECT_EQ(at, 2.5f);
    // Numbering starts one above kZdalFirstVoiceId, so this id belongs to no voice.
    EXPECT_EQ(ZDAL_AudioGetPlaybackPosition(kZdalFirstVoiceId, &at), kZdalNoSuchVoice);
}

} // namespace

namespace {

TEST_F(EngineVoiceTest, AQueuePlaysItsBlocksInOrderAndReportsEachOnce) {
    const ZDAL_LoggingFunctions log{Collect};
    ZDAL_SetLoggingFunction(&log);
    std::int32_t played = -1, freed = -1;
    ASSERT_EQ(ZDAL_QueueCreate(2, 48000, 0, true, &played), kZdalOk);
    ASSERT_EQ(ZDAL_QueueCreate(2, 48000, 1, true, &freed), kZdalOk);
    EXPECT_EQ(played, kZdalQueueBase);
    EXPECT_EQ(freed, kZdalQueueBase + 1);
    NoisePlayParams p;
    p.soundId = played;
    p.priority = 1;
    std::int32_t voice = 0;
    {
        // Cleared after the queues were made, so the comparison further down sees just the
        // messages of the play calls. The lock must be gone before the next call, as Collect takes
        // it too.
        std::lock_guard<std::mutex> lock(g_lock);
        g_log.clear();
    }
    // An empty queue has nothing to play: the call answers kZdalOk with voice -1 and leaves the
    // reason in the log.
    ASSERT_EQ(ZDAL_AudioPlay(&p, &voice), kZdalOk);
    EXPECT_EQ(voice, -1);

    // Three 10 ms blocks on one voice; the voice plays when the queue is played, once.
    std::vector<std::int16_t> block(480, 100);
    std::int32_t queueVoice = -1, again = -1;
    for (std::int32_t buffer : {7, 8, 9}) {
        // The first block reserves a voice for the queue and later blocks join it, so each call
        // returns the same id. 480 samples of 16 bits are 960 bytes, or 10 ms at 48,000 per
        // second.
        ASSERT_EQ(ZDAL_QueueBuffer(played, block.data(), buffer, 0, 960, &again), kZdalOk);
        if (queueVoice < 0) queueVoice = again;
        EXPECT_EQ(again, queueVoice);
    }
    int count = 0;
    ASSERT_EQ(ZDAL_QueueGetNumBuffers(played, &count), kZdalOk);
    EXPECT_EQ(count, 3);
    // Playing the queue is a playback of its own: a new id and the play's values.
    p.gain = 0.5f;
    // Playing turns the waiting voice into a new playback with a higher id. The blocks stay with
    // it, and the 2-byte block queued next, a single sample, returns the new id.
    ASSERT_EQ(ZDAL_AudioPlay(&p, &voice), kZdalOk);
    EXPECT_GT(voice, queueVoice);
    float gain = 0;
    ASSERT_EQ(ZDAL_AudioGetGain(voice, &gain), kZdalOk);
    EXPECT_EQ(gain, 0.5f);
    ASSERT_EQ(ZDAL_QueueBuffer(played, block.data(), 10, 0, 2, &again), kZdalOk);
    EXPECT_EQ(again, voice);
    // A queue plays once at a time, so a second play yields -1 and the second of the two log
    // lines.
    ASSERT_EQ(ZDAL_AudioPlay(&p, &again), kZdalOk);
    EXPECT_EQ(again, -1);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        EXPECT_EQ(g_log, (std::vector<std::string>{"Error: Audio queue has no queued buffers\n",
                                                   "Error: Can only play one instance of each audio queue\n"}));
    }

    // Two blocks that never play come back with the freed flag when their queue goes.
    ASSERT_EQ(ZDAL_QueueBuffer(freed, block.data(), 11, 0, 960, &again), kZdalOk);
    ASSERT_EQ(ZDAL_QueueBuffer(freed, block.data(), 12, 0, 958, &again), kZdalOk);
    ASSERT_EQ(ZDAL_QueueFree(freed), kZdalOk);
    EXPECT_EQ(ZDAL_QueueBuffer(freed, block.data(), 13, 0, 960, &again), kZdalNoSuchHandle);

    std::vector<ZdalQueueEvent> events;
    ASSERT_TRUE(test_support::WaitFor(
        [&] {
            // Reports may come in over several ticks, so each round appends what is there.
            // Stopping at six or more, then asserting exactly six, lets a block reported twice
            // show up as a failure.
            ZDAL_Tick();
            int n = 0;
            ZDAL_QueueGetNumEvents(&n);
            std::vector<ZdalQueueEvent> some(static_cast<std::size_t>(n));
            if (n > 0) ZDAL_QueueGetEvents(some.data());
            events.insert(events.end(), some.begin(), some.end());
            return events.size() >= 6;
        },
        "the queues' six blocks reported"));
    // The freed queue's blocks come first although they were queued last: freeing returns them
    // without playing, while the other four have to be mixed first, in their own order.
    struct {
        std::int32_t queue, buffer;
        bool freed;
    } const expected[] = {{freed, 11, true},  {freed, 12, true},  {played, 7, false},
                          {played, 8, false}, {played, 9, false}, {played, 10, false}};
    ASSERT_EQ(events.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(events[i].queueId, expected[i].queue) << i;
        EXPECT_EQ(events[i].scriptBuffer, expected[i].buffer) << i;
        EXPECT_EQ(events[i].queueFreed, expected[i].freed) << i;
    }
    // The queue's end is no playback end: its blocks reported themselves above.
    bool playing = true;
    ASSERT_TRUE(test_support::WaitFor(
        [&] {
            ZDAL_Tick();
            return ZDAL_AudioIsPlaying(voice, &playing) == kZdalOk && !playing;
        },
        "the queue's voice ends"));
    // One more tick after the voice has ended gives an unwanted end record the chance to appear
    // before the poll looks for it.
    ZDAL_Tick();
    std::int32_t endedVoice = 0, endedSound = 0;
    bool stopped = false;
    EXPECT_EQ(ZDAL_PollEndOfPlayback(&endedVoice, &endedSound, &stopped), kZdalNothingToReport) << endedSound;
    ZDAL_SetLoggingFunction(nullptr);
}

} // namespace

namespace {

// Stopping everything before a queue plays leaves its voice free for it: there is nothing to
// fade, and the blocks wait on the voice as they did.
TEST_F(EngineVoiceTest, AQueueWaitingToPlayOutlivesAStopOfEverything) {
    std::int32_t queue = -1, voice = -1;
    ASSERT_EQ(ZDAL_QueueCreate(2, 48000, 0, false, &queue), kZdalOk);
    std::vector<std::int16_t> block(4800, 100);
    ASSERT_EQ(ZDAL_QueueBuffer(queue, block.data(), 3, 0, 9600, &voice), kZdalOk);
    // Falls between queueing and playing on purpose. If the stop dropped the waiting voice and its
    // block, the queue would count as empty and the play below would return -1.
    ASSERT_EQ(ZDAL_AudioStopAll(false), kZdalOk);
    NoisePlayParams p;
    p.soundId = queue;
    ASSERT_EQ(ZDAL_AudioPlay(&p, &voice), kZdalOk);
    EXPECT_GT(voice, 0);
}

TEST_F(EngineVoiceTest, LoopPointsAreClippedToTheSoundAndReachItsVoices) {
    const std::int32_t v = Play(1);
    ASSERT_GT(v, 0);
    const ZDAL_LoggingFunctions log{Collect};
    ZDAL_SetLoggingFunction(&log);
    // The cases build on each other, so their order matters. Start and end are both pushed to 20;
    // an end of 0 is then taken as given and stops limiting the start, which lets 2 and then 5
    // through.
    struct {
        bool start;
        double value, stored;
        const char* warning;
    } const cases[] = {
        {true, -1, 0, "Warning: Loop start was clipped to 0.000000 as it cannot be negative (-1.000000)\n"},
        {false, 30, 20,
         "Warning: Loop end (30.000000) was clipped to 20.000000 as it cannot be greater than the duration\n"},
        {true, 25, 20,
         "Warning: Loop start (25.000000) was clipped to 20.000000 as it cannot be greater than the loop end "
         "(20.000000)\n"},
        {false, 5, 20,
         "Warning: Loop end (5.000000) was clipped to 20.000000 as it cannot be less than the loop start "
         "(20.000000)\n"},
        {false, 0, 0, nullptr},
        {true, 2, 2, nullptr},
        {false, 5, 5, nullptr},
    };
    for (const auto& c : cases) {
        {
            // This block drops the lock before the loop call. That call may log through Collect,
            // and g_lock is not recursive, so holding it there would hang the test.
            std::lock_guard<std::mutex> lock(g_lock);
            g_log.clear();
        }
        ASSERT_EQ(c.start ? ZDAL_LoopSetStart(sound, c.value) : ZDAL_LoopSetEnd(sound, c.value), kZdalOk);
        // Both outputs start at -1, which no case stores. The point is set on the sound but read
        // from the sound and its playing voice, to show that running voices follow.
        double stored = -1, heard = -1;
        ASSERT_EQ(c.start ? ZDAL_LoopGetStart(sound, &stored) : ZDAL_LoopGetEnd(sound, &stored), kZdalOk);
        ASSERT_EQ(c.start ? ZDAL_LoopGetStart(v, &heard) : ZDAL_LoopGetEnd(v, &heard), kZdalOk);
        EXPECT_EQ(stored, c.stored) << c.value;
        EXPECT_EQ(heard, c.stored) << c.value;
        std::lock_guard<std::mutex> lock(g_lock);
        EXPECT_EQ(g_log, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{}) << c.value;
    }
    ZDAL_SetLoggingFunction(nullptr);
    // The voice's source loops between frames 96,000 and 240,000 of its buffer once looping is on.
    std::uint32_t name = 0;
    ASSERT_EQ(ZDAL_AudioGetSourceName(v, &name), kZdalOk);
    ASSERT_EQ(ZDAL_LoopSetState(v, true), kZdalOk);
    bool looping = false;
    ASSERT_EQ(ZDAL_LoopGetState(v, &looping), kZdalOk);
    EXPECT_TRUE(looping);
    {
        ALCcontext_struct* ctx = zdalGetCurrentContext();
        ZdalLock lock(ctx->lock);
        ALsource* s = ALsource_Find(ctx, name);
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->current, nullptr);
        // Loop points are kept in seconds on the sound but in frames on the buffer: 2 * 48,000 =
        // 96,000 and 5 * 48,000 = 240,000.
        EXPECT_EQ(s->current->loopStart, 96000u);
        EXPECT_EQ(s->current->loopEnd, 240000u);
        EXPECT_TRUE(s->looping);
    }
    // Whether looping is on belongs to a voice, so a sound id is refused here, although the loop
    // points take either kind of id.
    EXPECT_EQ(ZDAL_LoopSetState(sound, true), kZdalNoSuchVoice);
    std::int32_t queue = -1;
    ASSERT_EQ(ZDAL_QueueCreate(2, 48000, 0, false, &queue), kZdalOk);
    // A queue id is real, yet looping and seeking answer kZdalNoSuchHandle for it. The last error
    // text is what tells a caller the actual reason.
    EXPECT_EQ(ZDAL_LoopSetStart(queue, 1), kZdalNoSuchHandle);
    EXPECT_STREQ(ZDAL_GetLastError(), "Audio queues do not support looping operations\n");
    EXPECT_EQ(ZDAL_AudioSetPlaybackPosition(queue, 0.5f), kZdalNoSuchHandle);
    EXPECT_STREQ(ZDAL_GetLastError(), "Audio queues do not support seek operations\n");
    // A queue's position is its voice's, and a queue without blocks has none.
    float position = -1;
    EXPECT_EQ(ZDAL_AudioGetPlaybackPosition(queue, &position), kZdalNoSuchVoice);
    std::vector<std::int16_t> block(480, 0);
    std::int32_t voice = -1;
    // Queueing a block gives the queue its voice before any play, so the position query now
    // succeeds and reads 0.
    ASSERT_EQ(ZDAL_QueueBuffer(queue, block.data(), 1, 0, 960, &voice), kZdalOk);
    EXPECT_EQ(ZDAL_AudioGetPlaybackPosition(queue, &position), kZdalOk);
    EXPECT_EQ(position, 0.0f);
}

} // namespace

namespace {

TEST_F(EngineVoiceTest, EmitterPitchAndMaskReachTheirVoicesAndPauseAllHoldsEveryVoice) {
    std::int32_t e = -1;
    ASSERT_EQ(ZDAL_EmitterCreate(&e), kZdalOk);
    const std::int32_t on = Play(1, 2, e), plain = Play(1);
    ASSERT_GT(on, 0);
    ASSERT_GT(plain, 0);
    ASSERT_EQ(ZDAL_EmitterSetPitch(e, 2.0), kZdalOk);
    ASSERT_EQ(ZDAL_EmitterSetListenerMask(e, 6), kZdalOk);
    ASSERT_EQ(ZDAL_EmitterSetVelocity(e, 1, 2, 3), kZdalOk);
    float x = 0, y = 0, z = 0, pitch = 0;
    ASSERT_EQ(ZDAL_EmitterGetVelocity(e, &x, &y, &z), kZdalOk);
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({1, 2, 3}));
    // 1e-320 is above zero but below the smallest normal double, about 2.2e-308, so it shows that
    // the limit is applied in double precision before the value becomes a float.
    ASSERT_EQ(ZDAL_EmitterSetPitch(e, 1e-320), kZdalOk);
    ASSERT_EQ(ZDAL_EmitterGetPitch(e, &pitch), kZdalOk);
    EXPECT_EQ(pitch, 0.0f) << "raised to the smallest normal double, which is 0 as a float";
    // Puts the pitch back to 2, because the source's pitch is checked next: emitter 2 times voice
    // 1. There is no tick in between, so the emitter calls themselves must reach the source.
    ASSERT_EQ(ZDAL_EmitterSetPitch(e, 2.0), kZdalOk);
    std::uint32_t name = 0;
    ASSERT_EQ(ZDAL_AudioGetSourceName(on, &name), kZdalOk);
    {
        ALCcontext_struct* ctx = zdalGetCurrentContext();
        ZdalLock lock(ctx->lock);
        ALsource* s = ALsource_Find(ctx, name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->pitch, 2.0f);
        EXPECT_EQ(s->listenerMask, 6u);
    }
    bool exists = false;
    ASSERT_EQ(ZDAL_EmitterExists(e, &exists), kZdalOk);
    EXPECT_TRUE(exists);
    // Asking about an unused slot is not an error; the answer arrives in the output, with kZdalOk.
    ASSERT_EQ(ZDAL_EmitterExists(e + 1, &exists), kZdalOk);
    EXPECT_FALSE(exists);

    // Pausing has to come before resuming, or the second step would find nothing paused. Each step
    // checks a voice on an emitter and one without.
    struct {
        int (*call)();
        bool paused;
    } const steps[] = {{ZDAL_AudioPauseAll, true}, {ZDAL_AudioResumeAll, false}};
    for (const auto& step : steps) {
        ASSERT_EQ(step.call(), kZdalOk);
        for (std::int32_t v : {on, plain}) {
            // Starts as the opposite of the expected answer, so an output the call failed to write
            // cannot pass.
            bool paused = !step.paused;
            ASSERT_EQ(ZDAL_AudioIsPaused(v, &paused), kZdalOk);
            EXPECT_EQ(paused, step.paused) << v;
        }
    }
}

// Asset ids end below the first buffer-sound id: a data file with more sounds than that gets no
// asset whose id would name a buffer sound.
TEST_F(EngineVoiceTest, TheAssetTableEndsWhereBufferSoundIdsBegin) {
    AudioSoundDescription d;
    d.name = "";
    std::int32_t id = -1;
    // Fills ids 0 up to kZdalBufferSoundBase - 1. The next creation must fail and leave the output
    // id as it was.
    for (std::int32_t i = 0; i < kZdalBufferSoundBase; ++i) ASSERT_EQ(ZDAL_AudioCreate(&d, &id), kZdalOk);
    EXPECT_EQ(id, kZdalBufferSoundBase - 1);
    EXPECT_EQ(ZDAL_AudioCreate(&d, &id), kZdalFailed);
    EXPECT_EQ(id, kZdalBufferSoundBase - 1);
    EXPECT_EQ(ZDAL_FindSound(kZdalBufferSoundBase), ZDAL_FindSound(sound)) << "still the buffer sound";
}

// Resuming everything takes only what is paused: a voice whose source has stopped (its sound
// over, the voice not yet released by the next tick) does not play its sound again.
TEST_F(EngineVoiceTest, ResumeAllLeavesAStoppedSourceStopped) {
    const std::int32_t v = Play(1);
    std::uint32_t source = 0;
    ASSERT_EQ(ZDAL_AudioGetSourceName(v, &source), kZdalOk);
    zdalSourceHalt(source); // as the mixer stops a source at its sound's end
    // Pausing must skip the stopped source too: if it turned into a paused one, the resume after
    // it would start the sound again.
    ASSERT_EQ(ZDAL_AudioPauseAll(), kZdalOk);
    ASSERT_EQ(ZDAL_AudioResumeAll(), kZdalOk);
    std::int32_t state = 0;
    zdalGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, static_cast<std::int32_t>(AL_STOPPED));
}

} // namespace

namespace {

TEST_F(EngineVoiceTest, SoundsListenersAndMasksAnswerTheirQueries) {
    // The fixture's buffer sound, then two assets (one a placeholder), a queue and a stream.
    AudioSoundDescription d;
    d.name = "door";
    d.groupId = 3;
    std::int32_t door = -1, hidden = -1, queue = -1, stream = -1;
    ASSERT_EQ(ZDAL_AudioCreate(&d, &door), kZdalOk);
    d.name = "placeholder";
    d.kind = 104;
    ASSERT_EQ(ZDAL_AudioCreate(&d, &hidden), kZdalOk);
    ASSERT_EQ(ZDAL_QueueCreate(2, 48000, 0, false, &queue), kZdalOk);
    // The path does not exist and creation still succeeds, so the file is not needed at this
    // point.
    ASSERT_EQ(ZDAL_StreamCreate("/nonexistent/music.ogg", true, &stream), kZdalOk);
    int count = 0;
    ASSERT_EQ(ZDAL_AudioGetCount(&count), kZdalOk);
    // An ASSERT, because the list call below writes into a vector of exactly four. The placeholder
    // asset is not counted: door, the buffer sound, the queue and the stream make up the four.
    ASSERT_EQ(count, 4);
    std::vector<std::int32_t> ids(4);
    ASSERT_EQ(ZDAL_AudioGetList(ids.data()), kZdalOk);
    // The list is grouped by kind, not by creation: assets, buffer sounds, queues, then streams.
    // The fixture's sound was made first but comes after door.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{door, sound, queue, stream}));

    std::int32_t found = -1, group = -1;
    ASSERT_EQ(ZDAL_AudioFind("door", &found), kZdalOk);
    EXPECT_EQ(found, door);
    EXPECT_EQ(ZDAL_AudioFind("window", &found), kZdalOutOfRange);
    ASSERT_EQ(ZDAL_AudioGetGroupId(door, &group), kZdalOk);
    EXPECT_EQ(group, 3);
    bool streamed = false;
    ASSERT_EQ(ZDAL_AudioGetType(stream, &streamed), kZdalOk);
    EXPECT_TRUE(streamed);
    const char* text = "x";
    ASSERT_EQ(ZDAL_AudioGetFileName(stream, &text), kZdalOk);
    EXPECT_STREQ(text, "/nonexistent/music.ogg");
    ASSERT_EQ(ZDAL_AudioGetFileName(door, &text), kZdalOk);
    EXPECT_EQ(text, nullptr);
    ASSERT_EQ(ZDAL_AudioGetName(door, &text), kZdalOk);
    EXPECT_STREQ(text, "door");

    const std::int32_t v = Play(1);
    ASSERT_GT(v, 0);
    ASSERT_EQ(ZDAL_AudioGetIdFromVoice(v, &found), kZdalOk);
    EXPECT_EQ(found, sound);
    EXPECT_EQ(ZDAL_AudioGetIdFromVoice(sound, &found), kZdalNoSuchVoice);
    std::uint32_t mask = 0;
    ASSERT_EQ(ZDAL_AudioSetListenerMask(v, 5), kZdalOk);
    ASSERT_EQ(ZDAL_AudioGetListenerMask(v, &mask), kZdalOk);
    EXPECT_EQ(mask, 5u);
    EXPECT_EQ(ZDAL_AudioSetListenerMask(sound, 5), kZdalNoSuchVoice);

    ASSERT_EQ(ZDAL_ListenerSetOrientation(0, 1, 0, 0, 0, 0, 1), kZdalOk);
    ASSERT_EQ(ZDAL_ListenerSetVelocity(0, 4, 5, 6), kZdalOk);
    EXPECT_EQ(ZDAL_ListenerSetVelocity(1, 4, 5, 6), kZdalNoSuchHandle);
    // A missing output is reported before the listener is looked at.
    EXPECT_EQ(ZDAL_ListenerGetData(1, nullptr), kZdalMissingArgument);
    EXPECT_EQ(ZDAL_ListenerGetGain(1, nullptr), kZdalMissingArgument);
    float data[12] = {};
    ASSERT_EQ(ZDAL_ListenerGetData(0, data), kZdalOk);
    // Position fills data[0..2] and is left out. Then follow velocity 4, 5, 6, the look direction
    // 1, 0, 0 and the up direction 0, 0, 1.
    EXPECT_EQ(std::vector<float>(data + 3, data + 12), (std::vector<float>{4, 5, 6, 1, 0, 0, 0, 0, 1}));
    ZdalListenerInfo info;
    ASSERT_EQ(ZDAL_ListenerGetInfo(0, &info), kZdalOk);
    EXPECT_STREQ(info.name, "default");

    ASSERT_EQ(ZDAL_ListenerSetGlobalMask(12), kZdalOk);
    std::int32_t e = -1;
    ASSERT_EQ(ZDAL_EmitterCreate(&e), kZdalOk);
    ASSERT_EQ(ZDAL_EmitterGetListenerMask(e, &mask), kZdalOk);
    EXPECT_EQ(mask, 12u) << "new emitters start with the global mask";
}

} // namespace

namespace {

TEST_F(EngineVoiceTest, DebugRecordsAndTheMeteringSignalShowWhatPlays) {
    const std::int32_t v = Play(1);
    ASSERT_GT(v, 0);
    std::uint32_t name = 0;
    ASSERT_EQ(ZDAL_AudioGetSourceName(v, &name), kZdalOk);
    int count = 0;
    ASSERT_EQ(ZDAL_EngineGetNumSources(&count), kZdalOk);
    // One record per mixer source, as many as there are voices. Asserted because the vector for
    // the records is sized from it.
    ASSERT_EQ(count, 128);
    std::vector<ZdalSourceDebugInfo> records(static_cast<std::size_t>(count));
    ASSERT_EQ(ZDAL_EngineGetDebugInfo(records.data()), kZdalOk);
    int idle = 0;
    for (const ZdalSourceDebugInfo& r : records) {
        if (r.source != static_cast<std::int32_t>(name)) {
            // The comparison adds 1 for an idle source and 0 otherwise. With one voice playing,
            // 127 of the 128 must be idle.
            idle += r.state == 0;
            continue;
        }
        EXPECT_STREQ(r.bufferName, "buffer sound: 100000");
        EXPECT_TRUE(r.state == 1 || r.state == 2) << r.state;
        EXPECT_EQ(r.syncSource, -1);
    }
    EXPECT_EQ(idle, 127);

    EXPECT_EQ(ZDAL_EngineReleaseDebugSignal(), kZdalNotAllowed);
    ASSERT_EQ(ZDAL_EngineSetDebugMode(true), kZdalOk);
    ZdalDebugSignal signal;
    ASSERT_TRUE(test_support::WaitFor(
        [&] {
            // Acquiring can succeed before a mix exists, with data still null. Such an empty
            // signal is released before the next try; the one with data stays acquired until the
            // checks below are done.
            EXPECT_EQ(ZDAL_EngineAcquireDebugSignal(&signal), kZdalOk);
            if (signal.data) return true;
            ZDAL_EngineReleaseDebugSignal();
            return false;
        },
        "a mix for the meters"));
    EXPECT_GT(signal.frames, 0);
    EXPECT_GT(signal.channels, 0);
    ASSERT_EQ(ZDAL_EngineReleaseDebugSignal(), kZdalOk);
    ASSERT_EQ(ZDAL_EngineSetDebugMode(false), kZdalOk);
    // The signal is tied to debug mode: with the mode off, acquiring is refused just as releasing
    // was before it was turned on.
    EXPECT_EQ(ZDAL_EngineAcquireDebugSignal(&signal), kZdalNotAllowed);

    int rate = 0;
    ASSERT_EQ(ZDAL_DeviceGetSampleRate(&rate), kZdalOk);
    EXPECT_GT(rate, 0);
    std::int32_t e0 = -1, e1 = -1;
    ASSERT_EQ(ZDAL_EmitterCreate(&e0), kZdalOk);
    ASSERT_EQ(ZDAL_EmitterCreate(&e1), kZdalOk);
    ASSERT_EQ(ZDAL_EmitterFree(e0), kZdalOk);
    int last = -2, size = -2, active = -2;
    ASSERT_EQ(ZDAL_EngineGetNumEmitters(&last, &size, &active), kZdalOk);
    // Freeing slot 0 leaves a gap: the highest used index is still 1 and the table still has 2
    // slots, but a single emitter is active.
    EXPECT_EQ(std::vector<int>({last, size, active}), std::vector<int>({1, 2, 1}));
}

} // namespace

} // namespace voice_tests
