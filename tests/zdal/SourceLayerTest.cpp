// The source layer's state machine, parameter checks, buffers, sync groups and errors.
#include "OfflineMixer.h"

#include "ZDAL/src/ZDAL_BufferQueue.h"

namespace {

using SourceLayerTest = OfflineMixer;

TEST_F(SourceLayerTest, ANewSourceHasItsDefaults) {
    std::uint32_t s = 0;
    zdalGenSources(1, &s);
    std::int32_t i = 0;
    float f = 0;
    zdalGetSourcei(s, AL_SOURCE_STATE, &i);
    EXPECT_EQ(i, static_cast<std::int32_t>(AL_INITIAL));
    zdalGetSourcei(s, AL_DISTANCE_MODEL, &i);
    EXPECT_EQ(i, AL_INVERSE_DISTANCE_CLAMPED);
    // Only the first element names std::pair; the other braces take their type from it, because a
    // bare braced pair cannot be deduced here.
    for (auto [param, value] : {std::pair{AL_PITCH, 1.0f},
                                {AL_GAIN, 1.0f},
                                {AL_REFERENCE_DISTANCE, 1.0f},
                                {AL_MAX_DISTANCE, 3.4028235e38f}}) {
        zdalGetSourcef(s, param, &f);
        EXPECT_EQ(f, value) << std::hex << param;
    }
    EXPECT_EQ(zdalGetError(), 0u);
}

TEST_F(SourceLayerTest, PlayWaitsForDataAndBuffersChangeOnlyWhenIdle) {
    std::uint32_t s = 0;
    zdalGenSources(1, &s);
    zdalSourcePlay(s);
    // Playing a source without data is no error. The mixer gets a period in which it could start
    // the source, and afterwards the state is still pending, while the pending state holds what
    // the source will become once it has data.
    Period();
    std::int32_t v = 0;
    zdalGetSourcei(s, AL_PENDING_STATE_ZD, &v);
    EXPECT_EQ(State(s), static_cast<std::int32_t>(AL_PENDING_ZD));
    EXPECT_EQ(v, static_cast<std::int32_t>(AL_PLAYING));
    // A pending source cannot take a buffer; halt it first.
    const std::uint32_t b = FloatBuffer(std::vector<float>(4800, 0.1f), 1);
    zdalSourcei(s, AL_BUFFER, b);
    EXPECT_EQ(zdalGetError(), AL_INVALID_VALUE);
    zdalSourceHalt(s);
    zdalSourcei(s, AL_BUFFER, b);
    EXPECT_EQ(zdalGetError(), 0u);
    zdalSourcePlay(s);
    Period();
    EXPECT_EQ(State(s), static_cast<std::int32_t>(AL_PLAYING));
    // Setting the buffer the source already has is refused too: the check goes by the source's
    // state, not by whether the name would change.
    zdalSourcei(s, AL_BUFFER, b);
    EXPECT_EQ(zdalGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(zdalGetError(), 0u) << "an error is read once";
    zdalSourcePause(s);
    EXPECT_EQ(State(s), static_cast<std::int32_t>(AL_PAUSED));
    // The offset is read after the pause, so an equal value one period later shows that the
    // advance pass skips a paused source.
    const float at = SampleOffset(s);
    Period();
    EXPECT_EQ(SampleOffset(s), at);
}

TEST_F(SourceLayerTest, LoopPointsAreKeptInsideTheBuffer) {
    const std::uint32_t b = FloatBuffer(std::vector<float>(1000, 0), 1, 1000);
    std::uint32_t s = DirectSource(b);
    // Loop points set through a source are written to the buffer's record, so one lookup is enough
    // and the loop reads the new values through it.
    const ALbuffer* buf = zdalFindBuffer(b);
    // At 1000 Hz a second is 1000 frames, so 0.5 is frame 500. The steps build on one another. A
    // start of 700 with the end at 500 is pulled back to 499, and an end of 100 with the start at
    // 200 is pushed up to 201, so the loop keeps at least one frame. An end of 0 means the
    // buffer's whole length, 5.0 is cut to 1000, and a negative start becomes 0.
    struct {
        std::uint32_t param;
        double seconds;
        std::uint32_t start, end;
    } const steps[] = {
        {AL_LOOP_END_ZD, 0.5, 0, 500},      {AL_LOOP_START_ZD, 0.7, 499, 500}, {AL_LOOP_END_ZD, 0.0, 499, 1000},
        {AL_LOOP_START_ZD, 0.2, 200, 1000}, {AL_LOOP_END_ZD, 0.1, 200, 201},   {AL_LOOP_END_ZD, 5.0, 200, 1000},
        {AL_LOOP_START_ZD, -3.0, 0, 1000},
    };
    for (const auto& step : steps) {
        zdalSourced(s, step.param, step.seconds);
        EXPECT_EQ(buf->loopStart, step.start) << step.seconds;
        EXPECT_EQ(buf->loopEnd, step.end) << step.seconds;
    }
}

TEST_F(SourceLayerTest, BufferDataIsChecked) {
    std::uint32_t b = 0;
    zdalGenBuffers(1, &b);
    const std::int16_t data[4] = {};
    struct {
        const char* name;
        std::uint32_t buffer, format;
        std::int64_t size;
        std::uint32_t error;
    } const cases[] = {
        {"3 bytes of stereo 16", b, AL_FORMAT_STEREO16, 3, AL_INVALID_VALUE},
        {"quad 16", b, AL_FORMAT_QUAD16, 8, AL_INVALID_ENUM},
        {"no buffer", 0, AL_FORMAT_MONO16, 8, AL_INVALID_VALUE},
        {"empty", b, AL_FORMAT_MONO16, 0, AL_INVALID_VALUE},
        {"mono 16", b, AL_FORMAT_MONO16, 8, 0},
    };
    for (const auto& c : cases) {
        zdalBufferData(c.buffer, c.format, data, c.size, 48000);
        EXPECT_EQ(zdalGetError(), c.error) << c.name;
    }
    // The length is not in bytes: 8 bytes of 16-bit mono are 4 samples.
    EXPECT_EQ(zdalFindBuffer(b)->length, 4u);
}

TEST_F(SourceLayerTest, ADeletedSourceComesBackWithItsName) {
    std::uint32_t a[2] = {};
    zdalGenSources(2, a);
    zdalDeleteSources(1, &a[0]);
    std::uint32_t again = 0;
    zdalGenSources(1, &again);
    // A freed name is given out again by the next call, so a name kept after its source was
    // deleted may come to mean another source.
    EXPECT_EQ(again, a[0]);
}

TEST_F(SourceLayerTest, DeletingABufferDetachesItFromEverySource) {
    const std::uint32_t b = FloatBuffer(std::vector<float>(48000, 0.5f), 1);
    const std::uint32_t s = DirectSource(b);
    zdalSourcePlay(s);
    Period();
    EXPECT_TRUE(zdalBufferInUse(b));
    zdalDeleteBuffers(1, &b);
    EXPECT_FALSE(zdalIsBuffer(b));
    // Starts at 1 so that a query that wrote nothing would fail the check below.
    std::int32_t has = 1;
    zdalGetSourcei(s, AL_BUFFER, &has);
    EXPECT_EQ(has, 0);
    std::vector<float> out = Period();
    // The buffer holds 48000 frames and one period used 512, so the silence comes from the
    // detaching and not from the end of the data.
    EXPECT_EQ(out[10], 0.0f);
}

TEST_F(SourceLayerTest, SyncedSourcesStartTogether) {
    std::uint32_t m = 0, slave = 0;
    zdalGenSources(1, &m);
    zdalGenSources(1, &slave);
    zdalSourcei(m, AL_BUFFER, FloatBuffer(std::vector<float>(4800, 0.25f), 1));
    zdalSourcei(m, AL_DIRECT_ZD, 1);
    zdalSourcei(slave, AL_DIRECT_ZD, 1);
    zdalSourcei(slave, AL_SYNC_MASTER_ZD, m);
    zdalSourcePlayv(2, std::vector<std::uint32_t>{m, slave}.data());
    Period();
    // The master has data but its slave has none, so the master is held back with it.
    EXPECT_EQ(State(m), static_cast<std::int32_t>(AL_PENDING_ZD));
    EXPECT_EQ(State(slave), static_cast<std::int32_t>(AL_PENDING_ZD));
    zdalSourceHalt(slave);
    zdalSourcei(slave, AL_BUFFER, FloatBuffer(std::vector<float>(4800, 0.5f), 1));
    zdalSourcei(slave, AL_SYNC_MASTER_ZD, m);
    // Only the slave is played here. The master is still pending from the first call and starts in
    // the same period.
    zdalSourcePlay(slave);
    std::vector<float> out = Period();
    EXPECT_EQ(State(m), static_cast<std::int32_t>(AL_PLAYING));
    // 0.25 from the master plus 0.5 from the slave, already in the first frame; one of them
    // starting late would leave only the other's value.
    EXPECT_FLOAT_EQ(out[0], 0.75f);
    std::int32_t master = 0;
    zdalGetSourcei(slave, AL_SYNC_MASTER_ZD, &master);
    EXPECT_EQ(master, static_cast<std::int32_t>(m));
}

TEST_F(SourceLayerTest, UnknownNamesAndParameters) {
    float f = 0;
    zdalGetSourcef(9999, AL_GAIN, &f);
    // Reading an error clears it, so it is read after the call it belongs to; otherwise a later
    // check would see an earlier failure.
    EXPECT_EQ(zdalGetError(), AL_INVALID_NAME);
    std::uint32_t s = 0;
    zdalGenSources(1, &s);
    zdalSourcef(s, 0x7777, 1);
    EXPECT_EQ(zdalGetError(), AL_INVALID_ENUM);
    zdalDistanceModel(0xD009);
    EXPECT_EQ(zdalGetError(), AL_INVALID_VALUE);
    EXPECT_STREQ(zdalGetErrorName(0xA003), "Invalid value");
    EXPECT_STREQ(zdalGetErrorName(5), "Unknown error");
    SetListenerGain(AL_GAIN, -1.0f);
    EXPECT_EQ(zdalGetError(), AL_INVALID_VALUE);
    // The refused gain leaves the context's value as it was.
    EXPECT_EQ(context->listenerGain, 1.0f);
}

TEST_F(SourceLayerTest, TheNotificationFlagIsReadBack) {
    std::uint32_t s = 0;
    zdalGenSources(1, &s);
    std::int32_t flag = -1;
    zdalGetSourcei(s, AL_BUFFER_NOTIFY_ZD, &flag);
    EXPECT_EQ(flag, 0);
    zdalSourcei(s, AL_BUFFER_NOTIFY_ZD, 1);
    zdalSourcei(s, AL_BUFFER_NOTIFY_ZD, 2);
    EXPECT_EQ(zdalGetError(), AL_INVALID_VALUE);
    zdalGetSourcei(s, AL_BUFFER_NOTIFY_ZD, &flag);
    // The refused 2 did not overwrite the 1 set before it.
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(zdalGetError(), 0u);
}

// A slave whose master stopped plays on by itself: were it still tied to the stopped master, the
// gate would never let it out of waiting once its stream ran short.
TEST_F(SourceLayerTest, AStoppedMasterLetsGoOfItsSlaves) {
    std::uint32_t m = 0, slave = 0;
    zdalGenSources(1, &m);
    zdalGenSources(1, &slave);
    zdalSourcei(m, AL_BUFFER, FloatBuffer(std::vector<float>(4800, 0.25f), 1));
    zdalSourcei(slave, AL_BUFFER, FloatBuffer(std::vector<float>(4800, 0.5f), 1));
    zdalSourcei(slave, AL_SYNC_MASTER_ZD, m);
    zdalSourcePlayv(2, std::vector<std::uint32_t>{m, slave}.data());
    Period();
    ASSERT_EQ(State(slave), static_cast<std::int32_t>(AL_PLAYING));
    zdalSourceHalt(m);
    std::int32_t master = 0;
    zdalGetSourcei(slave, AL_SYNC_MASTER_ZD, &master);
    EXPECT_EQ(master, -1);
    Period();
    // Two periods use 1024 of the slave's 4800 frames, so it cannot have run out by itself.
    EXPECT_EQ(State(slave), static_cast<std::int32_t>(AL_PLAYING));
}

// A decoded chunk the source layer cannot take (here 3 bytes of 16-bit mono) is not queued: its
// buffer, which still holds what it was given before, is not heard again; the chunk goes back to
// its feeder to be filled again.
TEST_F(SourceLayerTest, AChunkThatFailsToBufferGoesBackToItsFeeder) {
    BufferQueuePool pool(1);
    BufferQueue* queue = pool.AcquireQueue();
    PcmChunk* played = queue->TakeFreeChunk();
    PcmChunk* other = queue->TakeFreeChunk();
    ASSERT_TRUE(played && other);
    // Going back first puts this chunk ahead of the played one in the free list, which the order
    // of the takes below relies on.
    queue->ReturnChunk(other);
    for (int i = 0; i < 512; ++i) reinterpret_cast<float*>(played->data)[i] = 0.25f;
    played->SetChunkFormat(48000, 1, 4);
    // Advance counts bytes: 512 mono float frames, exactly one period, so the source runs dry at
    // the period's end.
    played->Advance(512 * 4);
    queue->PutFilledChunk(played);
    std::uint32_t s = 0;
    zdalGenSources(1, &s);
    zdalSourcei(s, AL_SOURCE_TYPE, AL_STREAMING);
    zdalSourcei(s, AL_DIRECT_ZD, 1);
    zdalSourcePointer(s, AL_FEEDER_ZD, queue);
    zdalSourcePlay(s);
    ASSERT_EQ(Period()[0], 0.25f);
    ASSERT_EQ(State(s), static_cast<std::int32_t>(AL_PENDING_ZD)) << "it played all it had";
    // The free chunks are the other one, then the one just played, which now fails to buffer.
    ASSERT_EQ(queue->TakeFreeChunk(), other);
    queue->ReturnChunk(other);
    PcmChunk* bad = queue->TakeFreeChunk();
    ASSERT_EQ(bad, played);
    bad->SetChunkFormat(48000, 1, 2);
    // One and a half 16-bit samples. The chunk is the one that played 0.25, so queueing its old
    // buffer by mistake would be heard as 0.25 below.
    bad->Advance(3);
    queue->PutFilledChunk(bad);
    const std::vector<float> out = Period();
    EXPECT_EQ(out[0], 0.0f) << "nothing of it is heard again";
    std::int32_t queued = -1;
    zdalGetSourcei(s, AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(State(s), static_cast<std::int32_t>(AL_PENDING_ZD));
    EXPECT_NE(queue->TakeFreeChunk(), nullptr);
    EXPECT_NE(queue->TakeFreeChunk(), nullptr) << "both chunks are free again";
    // The source points at the queue, and the pool goes away at the end of this test, before the
    // fixture destroys the context, so the source is halted while the queue still exists.
    zdalSourceHalt(s);
}

} // namespace
