// Ogg Vorbis and WAVE streams: a real Ogg file made by oggenc decodes to the samples oggdec
// gives, loops with markers, refuses damaged files with a text; the WAVE reader's checks.
#include "support/ShellTempFolder.h"
#include "OfflineMixer.h"
#include "support/WaitFor.h"
#include "ZDAL/ZDAL.h"
#include "ZDAL/src/ZDAL_Decoding.h"
#include "ZDAL/src/ZDAL_Stream.h"
#include "ZDAL/src/ZDAL_Voices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

// Writes the low byte first, as RIFF wants, whatever the host's byte order: 16 becomes 10 00 00 00
// in hex.
void Put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}
void Put16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
}

// A RIFF WAVE image; `extra` goes between the format and the data chunk.
std::string Wave(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, const std::string& data,
                 const std::string& extra = "", bool dataFirst = false) {
    // With the format chunk first, the offsets that the damaged cases below patch are fixed:
    // "WAVE" at 8, the format chunk at 12, its format code at 20, the channels at 22, the rate at
    // 24, the byte rate at 28, and the data chunk at 36 when `extra` is empty. No pad byte is
    // written, so `data` and `extra` should have even lengths.
    std::string fmt = "fmt ";
    Put32(fmt, 16);
    Put16(fmt, 1);
    Put16(fmt, channels);
    Put32(fmt, rate);
    Put32(fmt, rate * channels * bits / 8);
    Put16(fmt, static_cast<std::uint16_t>(channels * bits / 8));
    Put16(fmt, bits);
    std::string body = "data";
    Put32(body, static_cast<std::uint32_t>(data.size()));
    body += data;
    std::string chunks = dataFirst ? body + fmt : fmt + extra + body;
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8-byte header but counts the four letters of "WAVE".
    Put32(out, static_cast<std::uint32_t>(4 + chunks.size()));
    return out + "WAVE" + chunks;
}

const std::string kSamplePairs(400, '\x20');
// Outside any test because the logging callback that fills it captures nothing.
std::vector<std::string> g_streamLog;

// A file that cannot be opened reads as an empty string, which OggFile::SetUp takes as a reason to
// skip.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The data chunk of a WAVE file.
std::string WaveData(const std::string& wav) {
    // Skips "RIFF", its size and "WAVE"; the first chunk header follows.
    std::size_t at = 12;
    while (at + 8 <= wav.size()) {
        std::uint32_t size;
        // Copied out because the size may lie at an unaligned address. The bytes are taken in host
        // order, which is right on a little-endian machine.
        std::memcpy(&size, wav.data() + at + 4, 4);
        if (wav.compare(at, 4, "data") == 0) return wav.substr(at + 8, size);
        // Chunks start at even offsets: one of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return {};
}

// Decodes block by block until the stream leaves the ready state or `limit` bytes are reached. A
// looping stream does not end by itself, so the limit is what stops it. It is checked between
// blocks, so the result can run past it by less than one block.
std::string DecodeAll(CompressedAudioStream& s, std::vector<StreamMarker>* markers = nullptr,
                      std::size_t limit = 1 << 26) {
    std::string out;
    std::vector<std::uint8_t> block(16384);
    while (s.State() == kStreamReady && out.size() < limit) {
        // A new chunk over the same memory for each round, so `written` and the markers describe
        // this block alone.
        PcmChunk chunk(block.data(), static_cast<std::int64_t>(block.size()), -1);
        s.DecodeInto(chunk);
        // A marker's offset counts from the start of its block, so the frames already collected
        // are added: the third full block starts at 32768 / 4 = 8192. The 4 is the size of a
        // 16-bit stereo frame, so markers come out right for that format only. This has to run
        // before the block is appended.
        if (markers)
            for (const StreamMarker& m : chunk.markers)
                markers->push_back({m.frameOffset + static_cast<std::int64_t>(out.size()) / 4, m.streamPosition});
        out.append(reinterpret_cast<const char*>(block.data()), static_cast<std::size_t>(chunk.written));
    }
    return out;
}

// Makes one tone per test suite with the command-line tools and keeps the Ogg file and oggdec's
// samples in static members as the reference for the tests. A fixture derived from this one is a
// suite of its own, so the setup runs again for it.
class OggFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Leaves before the folder exists; `ogg` and `decoded` stay empty and each test is skipped
        // before it could use the null folder.
        if (std::system("command -v oggenc >/dev/null 2>&1 && command -v oggdec >/dev/null 2>&1") != 0) return;
        folder = new ShellTempFolder();
        // 1.5 s of two tones, stereo, 44.1 kHz.
        std::string pcm;
        for (int i = 0; i < 66150; ++i) {
            // The value goes through a signed type first, because converting a negative
            // floating-point number straight to an unsigned type is undefined.
            Put16(pcm, static_cast<std::uint16_t>(static_cast<std::int16_t>(9000 * std::sin(i * 0.0627))));
            Put16(pcm, static_cast<std::uint16_t>(static_cast<std::int16_t>(7000 * std::sin(i * 0.0311))));
        }
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before oggenc reads it.
        std::ofstream(*folder / "tone.wav", std::ios::binary) << Wave(44100, 2, 16, pcm);
        const std::string cmd = "oggenc -Q -q 4 -o '" + (*folder / "tone.ogg") + "' '" + (*folder / "tone.wav") +
                                "' && oggdec -Q -o '" + (*folder / "back.wav") + "' '" + (*folder / "tone.ogg") + "'";
        // The two commands are joined with &&, so the strings are filled only when both encoding
        // and decoding worked.
        if (std::system(cmd.c_str()) == 0) {
            ogg = ReadFile(*folder / "tone.ogg");
            decoded = WaveData(ReadFile(*folder / "back.wav"));
        }
    }
    static void TearDownTestSuite() {
        // Without the tools the pointer is still null, and deleting null does nothing. It is
        // cleared so that the next suite starts afresh.
        delete folder;
        folder = nullptr;
    }
    void SetUp() override {
        if (ogg.empty() || decoded.empty()) GTEST_SKIP() << "oggenc and oggdec (vorbis-tools) are needed";
    }
    static ShellTempFolder* folder;
    static std::string ogg;
    static std::string decoded;
};
ShellTempFolder* OggFile::folder = nullptr;
std::string OggFile::ogg;
std::string OggFile::decoded;

TEST_F(OggFile, FileAndMemoryStreamsGiveOggdecsSamples) {
    auto file = VorbisFileStream(*folder / "tone.ogg");
    file->OpenStream();
    ASSERT_EQ(file->State(), kStreamReady) << file->ErrorText();
    EXPECT_EQ(file->Info().sampleRate, 44100);
    EXPECT_EQ(file->Info().channels, 2);
    EXPECT_EQ(file->TotalFrames() * 4, static_cast<std::int64_t>(decoded.size()));
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of some 264600
    // bytes (66150 frames of 4 bytes).
    EXPECT_TRUE(DecodeAll(*file) == decoded);
    EXPECT_EQ(file->State(), kStreamAtEnd);

    std::unique_ptr<DecodedImage> image = DecodeVorbisImage(ogg.data(), ogg.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->chunk->format, AL_FORMAT_STEREO16);
    ASSERT_EQ(image->chunk->written, static_cast<std::int64_t>(decoded.size()));
    EXPECT_EQ(std::memcmp(image->chunk->data, decoded.data(), decoded.size()), 0);
    // The samples are released separately from the image, after the comparison that reads them.
    Zdal_Free(image->chunk->data);

    StreamInfo info;
    ASSERT_TRUE(ReadVorbisImageInfo(ogg.data(), ogg.size(), &info));
    EXPECT_NEAR(info.duration, 1.5, 1e-9);
}

TEST_F(OggFile, ALoopingStreamFillsToTheLoopEndThenFromTheLoopStart) {
    auto s = VorbisMemoryStream(ogg.data(), ogg.size());
    s->OpenStream();
    ASSERT_EQ(s->State(), kStreamReady);
    // The tiny addition keeps the product with the rate from landing just under 10000, which a
    // truncating conversion would turn into 9999.
    s->SetLoopEndSeconds(10000 / 44100.0 + 1e-9);
    s->SetLoopStartSeconds(2000 / 44100.0 + 1e-9);
    s->SetLooping(true);
    ASSERT_EQ(s->LoopEnd(), 10000);
    ASSERT_EQ(s->LoopStart(), 2000);
    std::vector<StreamMarker> markers;
    // 30000 frames are enough for the first pass to the loop end, one whole loop of 8000 frames
    // and the start of another.
    const std::string out = DecodeAll(*s, &markers, 4 * 30000);
    ASSERT_GE(out.size(), 4u * 20000);
    // Output frames 0 to 9999 are the stream's own. The jump to 2000 then gives 8000 frames up to
    // the loop end, and at output frame 18000 the loop begins again from 2000.
    EXPECT_TRUE(out.compare(0, 4 * 10000, decoded, 0, 4 * 10000) == 0);
    EXPECT_TRUE(out.compare(4 * 10000, 4 * 8000, decoded, 4 * 2000, 4 * 8000) == 0);
    EXPECT_TRUE(out.compare(4 * 18000, 4 * 2000, decoded, 4 * 2000, 4 * 2000) == 0);
    bool jump = false;
    // The jump must be marked exactly where it is heard: output frame 10000 carries stream
    // position 2000. Without that marker a position counted on from the last one would run past
    // the loop end.
    for (const StreamMarker& m : markers) jump |= m.frameOffset == 10000 && m.streamPosition == 2000;
    EXPECT_TRUE(jump);

    // An end of 0 stands for the end of the stream, not for an empty loop.
    s->SetLoopEndSeconds(0);
    EXPECT_EQ(s->LoopEnd(), s->TotalFrames());
}

// The decoder refuses a frame past the stream's end, and the stream fails with its text.
TEST_F(OggFile, ASeekPastTheEndFailsTheStream) {
    auto s = VorbisMemoryStream(ogg.data(), ogg.size());
    s->OpenStream();
    ASSERT_EQ(s->State(), kStreamReady) << s->ErrorText();
    // 10 s is frame 441000 of a stream that has 66150.
    s->SeekSeconds(10.0);
    EXPECT_EQ(s->State(), kStreamFailed);
    EXPECT_EQ(s->ErrorText(), "Invalid argument value.\n");
}

// The last page's granule gives the decoded length: one that claims 2^40 frames is refused before
// anything is allocated for it.
TEST_F(OggFile, AWholeImageClaimingAHugeLengthIsRefused) {
    std::string image = ogg;
    // Offsets within an Ogg page: the granule takes 8 bytes at 6, the checksum 4 bytes at 22, the
    // segment count is at 26 and the segment table starts at 27. Numbers are stored low byte
    // first.
    const std::size_t last = image.rfind("OggS");
    ASSERT_NE(last, std::string::npos);
    const std::uint64_t granule = std::uint64_t{1} << 40;
    for (int i = 0; i < 8; ++i) image[last + 6 + i] = static_cast<char>(granule >> (8 * i));
    // The page's checksum (the Ogg CRC-32, over the page with its checksum field zeroed).
    const std::size_t segments = static_cast<unsigned char>(image[last + 26]);
    // A page is its 27 fixed bytes, one length byte per segment, and the segments themselves:
    // three segments of 255, 255 and 10 bytes make 27 + 3 + 520 = 550.
    std::size_t size = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i) size += static_cast<unsigned char>(image[last + 27 + i]);
    for (int i = 0; i < 4; ++i) image[last + 22 + i] = 0;
    // This CRC starts at 0, takes the highest bit first and has no final inversion, so the common
    // reflected CRC-32 routines give another value. The page must carry a matching sum, or the Ogg
    // layer drops it and the changed granule is never seen.
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(image[last + i])) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) image[last + 22 + i] = static_cast<char>(crc >> (8 * i));
    auto s = VorbisMemoryStream(image.data(), image.size());
    s->OpenStream();
    ASSERT_EQ(s->State(), kStreamReady) << s->ErrorText();
    // Shows that the forged page was accepted, so the refusal below is about the length and not
    // about a broken page. At 4 bytes a frame the claim amounts to 4 TiB.
    ASSERT_GT(s->TotalFrames(), std::int64_t{1} << 39) << "the length comes from the granule";
    const ZDAL_LoggingFunctions log{[](int, const char* text) { g_streamLog.emplace_back(text); }};
    ZDAL_SetLoggingFunction(&log);
    g_streamLog.clear();
    EXPECT_EQ(DecodeVorbisImage(image.data(), image.size()), nullptr);
    // Taken out again so that later tests do not write to the shared log.
    ZDAL_SetLoggingFunction(nullptr);
    EXPECT_EQ(g_streamLog, std::vector<std::string>{"Error: Decoded stream is too large\n"});
}

TEST_F(OggFile, DamagedFilesFailWithAText) {
    // Every byte in a 64-byte run a third of the way in is changed, since XOR with a nonzero value
    // never leaves a byte as it was.
    std::string flipped = ogg;
    for (std::size_t i = flipped.size() / 3; i < flipped.size() / 3 + 64; ++i)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    struct {
        const char* name;
        std::string image;
    } const cases[] = {
        {"truncated in the headers", ogg.substr(0, 100)},
        {"garbage", std::string(5000, 'x')},
        {"empty", std::string()},
        {"bit-flipped", flipped},
        {"headers only", ogg.substr(0, 4000)},
    };
    for (const auto& c : cases) {
        auto s = VorbisMemoryStream(c.image.data(), c.image.size());
        s->OpenStream();
        // Returns at once with nothing if opening has already failed.
        DecodeAll(*s);
        // Both outcomes are allowed because the decoder may find its way back after a bad page and
        // reach the end. What must not happen is a stream left ready or a failure without a text.
        EXPECT_TRUE(s->State() == kStreamFailed || s->State() == kStreamAtEnd) << c.name;
        if (s->State() == kStreamFailed) {
            EXPECT_FALSE(s->ErrorText().empty()) << c.name;
        }
        // Holds for the truncated and the empty image, which are too short to contain the headers;
        // the others are 4000 bytes or longer.
        if (c.image.size() < 4000) {
            EXPECT_EQ(s->State(), kStreamFailed) << c.name;
        }
        // The whole-image decoder has to agree with the stream: it gives no image exactly where
        // the stream failed.
        EXPECT_EQ(DecodeVorbisImage(c.image.data(), c.image.size()) == nullptr,
                  s->State() == kStreamFailed || c.image.size() < 4000)
            << c.name;
    }
}

// A streamed source fed by a decoding task through a buffer queue, mixed period by period on a
// 44.1 kHz device so that every device frame is one stream frame.
TEST_F(OggFile, StreamAssetsReadTheirLengthAndPlayTheirFilesThroughTheEngine) {
    // SDL's dummy driver needs no sound hardware. It has to be chosen before ZDAL_Init opens the
    // device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(ZDAL_Init(), kZdalOk);
    struct {
        std::string path;
        bool compressed;
        float duration;
        bool plays;
    } const cases[] = {
        {*folder / "tone.ogg", true, 1.5f, true},
        {*folder / "tone.wav", false, 1.5f, true},
        {*folder / "missing.ogg", true, -1.0f, false},
    };
    std::vector<std::int32_t> ids;
    for (const auto& c : cases) {
        std::int32_t id = -1;
        ASSERT_EQ(ZDAL_StreamCreate(c.path.c_str(), c.compressed, &id), kZdalOk);
        // Ids are handed out in order from the base, so the third stream gets kZdalStreamBase + 2.
        EXPECT_EQ(id, kZdalStreamBase + static_cast<std::int32_t>(ids.size()));
        float seconds = 0;
        ASSERT_EQ(ZDAL_AudioGetDuration(id, &seconds), kZdalOk);
        // Creating the missing file's stream and asking for its length both succeed; only the -1
        // tells that it could not be read.
        EXPECT_FLOAT_EQ(seconds, c.duration) << c.path;
        NoisePlayParams p;
        p.soundId = id;
        p.priority = 1;
        std::int32_t voice = -1;
        ASSERT_EQ(ZDAL_AudioPlay(&p, &voice), kZdalOk);
        ASSERT_GT(voice, kZdalFirstVoiceId);
        // A file that cannot be opened ends its voice at a tick, through its failed decoding.
        bool playing = !c.plays;
        ASSERT_TRUE(test_support::WaitFor(
            [&] {
                ZDAL_Tick();
                ZDAL_AudioIsPlaying(voice, &playing);
                return playing == c.plays;
            },
            c.path));
        ids.push_back(id);
    }
    bool playing = false;
    ASSERT_EQ(ZDAL_StreamFree(ids[0]), kZdalOk);
    // Asked with the sound's id and not the voice's: freeing the stream must also end the playback
    // that was started from it.
    ASSERT_EQ(ZDAL_AudioIsPlaying(ids[0], &playing), kZdalOk);
    EXPECT_FALSE(playing);
    EXPECT_EQ(ZDAL_StreamFree(ids[0]), kZdalNoSuchHandle);
    std::int32_t again = -1;
    ASSERT_EQ(ZDAL_StreamCreate(cases[0].path.c_str(), true, &again), kZdalOk);
    // The freed slot is given out again, so an id kept after ZDAL_StreamFree may later name
    // another stream.
    EXPECT_EQ(again, ids[0]);
    ZDAL_Quit();
}

// Runs a streamed voice without threads: the test itself steps the decoding and then mixes one
// period, so the period in which each sample is heard is fixed. The pool's single queue links the
// two sides: the task fills it and the source empties it.
class StreamedVoice : public OggFile {
protected:
    void SetUp() override {
        OggFile::SetUp();
        // A skip inside the base SetUp returns only from that function, so it has to be asked for
        // here before anything is started.
        if (IsSkipped()) return;
        mixer.Start(AL_FORMAT_STEREO_FLOAT32, 44100);
        pool = std::make_unique<BufferQueuePool>(1);
        decoding = std::make_unique<DecodingTaskManager>(false);
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp too; a null pool means that there is nothing to
        // undo.
        if (!pool) return;
        // The tasks hold plain pointers to the pool's queues, so the manager and its tasks go
        // first.
        decoding.reset();
        pool.reset();
        mixer.Stop();
    }
    // OfflineMixer is a test fixture itself. The empty TestBody makes it a class that can be a
    // plain member, and the using lines open up what the test calls. GoogleTest does not run SetUp
    // for a member, so Start and Stop are called by hand.
    struct Mixer : OfflineMixer {
        void TestBody() override {}
        using OfflineMixer::Period;
        using OfflineMixer::SampleOffset;
        using OfflineMixer::Start;
        using OfflineMixer::State;
        using OfflineMixer::Stop;
    } mixer;
    std::unique_ptr<BufferQueuePool> pool;
    std::unique_ptr<DecodingTaskManager> decoding;
};

TEST_F(StreamedVoice, PlaysTheDecodedSamplesWithStreamPositionsThenEnds) {
    BufferQueue* queue = pool->AcquireQueue();
    ASSERT_EQ(pool->AvailableCount(), 0);
    std::uint32_t s = 0;
    zdalGenSources(1, &s);
    zdalSourcei(s, AL_SOURCE_TYPE, AL_STREAMING);
    zdalSourcei(s, AL_DIRECT_ZD, 1);
    zdalSourcePointer(s, AL_FEEDER_ZD, queue);
    decoding->AddTask(std::make_unique<DecodingTask>(VorbisMemoryStream(ogg.data(), ogg.size()), queue, 400001));
    zdalSourcePlay(s);
    std::vector<float> out;
    int periods = 0;
    // The tone fills about 130 periods of 512 frames. The bound of 1000 turns a voice that never
    // stops into a failed assertion instead of a hang.
    for (; periods < 1000 && mixer.State(s) != static_cast<std::int32_t>(AL_STOPPED); ++periods) {
        // Decoding goes before mixing in each round, so that a chunk finished now can be heard in
        // this same period.
        decoding->StepAll();
        std::vector<float> block = mixer.Period();
        out.insert(out.end(), block.begin(), block.end());
        // 26 periods have been mixed at this point; the first two were silent, which leaves 24 *
        // 512 frames of the stream, about 0.279 s.
        if (periods == 25) {
            float seconds = 0;
            zdalGetSourcef(s, AL_SEC_OFFSET, &seconds);
            EXPECT_FLOAT_EQ(seconds, static_cast<float>(512.0 * 24 / 44100)) << "two periods opened the stream";
        }
    }
    ASSERT_EQ(mixer.State(s), static_cast<std::int32_t>(AL_STOPPED));
    // The first two periods passed while the task opened its stream.
    const std::size_t frames = decoded.size() / 4;
    ASSERT_GE(out.size() / 2, 1024 + frames - 1);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i + 1 < frames; ++i)
        for (int c = 0; c < 2; ++c) {
            std::int16_t v;
            std::memcpy(&v, decoded.data() + 4 * i + 2 * c, 2);
            // Dividing a 16-bit value by 32768 is exact in a float, so the samples are compared
            // without a tolerance. Mismatches are counted, so one fault gives one failure and not
            // thousands.
            wrong += out[2 * (1024 + i) + c] != v / 32768.0f;
        }
    EXPECT_EQ(wrong, 0u);

    // The source let go of the queue; the task closes its stream and hands the queue back.
    decoding->StepAll();
    std::vector<std::unique_ptr<DecodingTask>> finished;
    decoding->CollectFinished(&finished);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0]->State(), kTaskFinished);
    // The pool was down to 0 while the voice played; 1 means that the queue came back.
    EXPECT_EQ(pool->AvailableCount(), 1);
}

// A streamed voice's queue names its buffers after the sound, as the engine's debug records show.
TEST_F(OggFile, AStreamedVoicesBuffersCarryItsSoundsName) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(ZDAL_Init(), kZdalOk);
    const std::string path = *folder / "tone.wav";
    std::int32_t id = -1, voice = -1;
    ASSERT_EQ(ZDAL_StreamCreate(path.c_str(), false, &id), kZdalOk);
    NoisePlayParams p;
    p.soundId = id;
    p.priority = 1;
    ASSERT_EQ(ZDAL_AudioPlay(&p, &voice), kZdalOk);
    std::uint32_t source = 0;
    ASSERT_EQ(ZDAL_AudioGetSourceName(voice, &source), kZdalOk);
    std::string name;
    EXPECT_TRUE(test_support::WaitFor(
        [&] {
            int count = 0;
            ZDAL_EngineGetNumSources(&count);
            // The records are written into memory the caller provides, so the count is asked for
            // first and sizes the vector.
            std::vector<ZdalSourceDebugInfo> records(static_cast<std::size_t>(count));
            ZDAL_EngineGetDebugInfo(records.data());
            for (const ZdalSourceDebugInfo& r : records)
                if (r.source == static_cast<std::int32_t>(source) && r.buffer >= 0) name = r.bufferName;
            return !name.empty();
        },
        "the voice's first chunk"));
    EXPECT_EQ(name, path);
    ZDAL_Quit();
}

// A seek drops what was decoded for the old position, so that the chunks that follow it all start
// at the new one.
TEST(DecodingTaskTest, ASeekDropsTheChunksDecodedBeforeIt) {
    // Each sample's value is its own frame number, so the first sample of a chunk tells where the
    // chunk was decoded from.
    std::string data;
    for (int i = 0; i < 20000; ++i) Put16(data, static_cast<std::uint16_t>(i));
    const std::string image = Wave(22050, 1, 16, data);
    BufferQueuePool pool(1);
    BufferQueue* queue = pool.AcquireQueue();
    DecodingTask task(WavMemoryStream(image.data(), image.size()), queue, 400001);
    for (int step = 0; step < 3; ++step) task.Step(); // open, ready, two chunks from frame 0
    ASSERT_EQ(task.State(), kTaskRunning);
    // Half a frame beyond 1000, so that rounding in the division cannot bring it down to 999.
    task.Post(VoiceMessage{kVoiceMessageSeek, 1000.5 / 22050, false});
    task.Step();
    // Two chunks from the start of the data were waiting in the queue. Had the seek left them
    // there, this would return position 0.
    PcmChunk* chunk = queue->TakeFilledChunk();
    ASSERT_NE(chunk, nullptr);
    ASSERT_FALSE(chunk->markers.empty());
    EXPECT_EQ(chunk->markers.front().streamPosition, 1000);
    std::uint16_t first = 0;
    std::memcpy(&first, chunk->data, 2);
    EXPECT_EQ(first, 1000);
}

// A WAVE stream holds a seek inside its data, so that no file offset is computed past the range
// of its integers; far past the end it is at its end.
TEST(WavStreamTest, ASeekFarPastTheEndEndsTheStream) {
    std::string data;
    for (int i = 0; i < 100; ++i) Put16(data, static_cast<std::uint16_t>(i));
    const std::string image = Wave(22050, 1, 16, data);
    auto s = WavMemoryStream(image.data(), image.size());
    s->OpenStream();
    // At 22050 Hz this is about 2e34 frames, far more than a 64-bit integer holds, so it must be
    // limited before it is converted.
    s->SeekSeconds(1e30);
    // The seek leaves the stream ready at frame 100, one past the last sample; only the next
    // decode, which finds nothing, moves it to its end.
    EXPECT_EQ(s->State(), kStreamReady) << s->ErrorText();
    EXPECT_EQ(s->Position(), 100);
    EXPECT_EQ(DecodeAll(*s), "");
    EXPECT_EQ(s->State(), kStreamAtEnd);
}

using WaveImageTest = OfflineMixer;

// An image at a rate of 0 Hz would give a buffer that never plays to its end.
TEST_F(WaveImageTest, ARateOfZeroMakesNoBuffer) {
    // The two images differ only in their rate fields, so the first shows that nothing else is the
    // cause of the refusal.
    const std::string good = Wave(22050, 1, 16, kSamplePairs), zero = Wave(0, 1, 16, kSamplePairs);
    EXPECT_NE(CreateBufferFromWaveImage(good.data(), good.size()), 0u);
    EXPECT_EQ(CreateBufferFromWaveImage(zero.data(), zero.size()), 0u);
}

// Workers with nothing to decode wait for a task instead of stepping every 16 ms, so that an idle
// program's four decoding threads cost nothing.
TEST(DecodingTaskManager, IdleWorkersDoNotStep) {
    DecodingTaskManager m(true);
    ASSERT_TRUE(test_support::WaitFor([&] { return m.Steps() >= 4; }, "each worker's first step"));
    // Workers stepping every 16 ms would add about 12 steps each in this time, some 48 in all.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(m.Steps(), 4u);
    m.Stop();
}

TEST(DecodingTaskManager, TasksGoToTheLeastBusyWorker) {
    DecodingTaskManager m(false);
    // The first four tasks take one worker each, and the fifth finds them equal and goes to worker
    // 0. Nothing steps the tasks here, so they do without a queue or an image.
    for (int i = 0; i < 5; ++i)
        m.AddTask(std::make_unique<DecodingTask>(VorbisMemoryStream(nullptr, 0), nullptr, 400001 + i));
    EXPECT_EQ(m.TaskCount(0), 2);
    for (int w = 1; w < 4; ++w) EXPECT_EQ(m.TaskCount(w), 1);
}

// Workers with nothing to decode sleep until a task comes: each task added to idle workers is
// still taken up (a stream that fails to open finishes at its second step).
TEST(DecodingTaskManager, IdleWorkersWakeForEachTaskAdded) {
    // Declared before the manager and so destroyed after it, because the tasks point into the
    // pool's queues.
    BufferQueuePool pool(3);
    DecodingTaskManager m(true);
    for (int i = 0; i < 3; ++i) {
        BufferQueue* queue = pool.AcquireQueue();
        ASSERT_NE(queue, nullptr);
        m.AddTask(std::make_unique<DecodingTask>(VorbisMemoryStream(nullptr, 0), queue, 400001 + i));
        std::vector<std::unique_ptr<DecodingTask>> finished;
        // Waiting for each task before adding the next lets the workers go idle again, so every
        // round tests a wake-up. One missed wake-up makes the wait time out.
        ASSERT_TRUE(test_support::WaitFor(
            [&] {
                m.CollectFinished(&finished);
                return !finished.empty();
            },
            "task " + std::to_string(i) + " taken up"));
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_EQ(finished[0]->State(), kTaskFailed);
    }
    m.Stop();
}

TEST(VorbisErrors, EveryCodeHasItsText) {
    EXPECT_STREQ(VorbisErrorText(-1), "The call returned a 'false' status.\n");
    EXPECT_STREQ(VorbisErrorText(-3), "There was an interruption in the data (one of: garbage between pages, loss "
                                      "of sync followed by recapture, or a corrupt page)\n");
    EXPECT_STREQ(VorbisErrorText(-132), "Bitstream/page/packet is not Vorbis data.\n");
    EXPECT_STREQ(VorbisErrorText(-138), "Bitstream is not seekable.\n");
    // -4 lies in a gap between the known codes and gets the fallback text, which the codes listed
    // below must not get.
    EXPECT_STREQ(VorbisErrorText(-4), "Unknown error code.\n");
    for (int code : {-2, -128, -129, -130, -131, -133, -134, -135, -136, -137})
        EXPECT_STRNE(VorbisErrorText(code), "Unknown error code.\n") << code;
}

// A WAVE image and what opening it should give. The image is a std::string because it contains
// zero bytes, and `error` is compared as a whole, with its line break.
struct WavCase {
    const char* name;
    std::string image;
    const char* error; // null: opens
    friend void PrintTo(const WavCase& c, std::ostream* os) { *os << c.name; }
};

class WavReaderTest : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavReaderTest, OpensOrRefusesWithItsText) {
    const WavCase& c = GetParam();
    auto s = WavMemoryStream(c.image.data(), c.image.size());
    s->OpenStream();
    if (!c.error) {
        EXPECT_EQ(s->State(), kStreamReady) << s->ErrorText();
        return;
    }
    EXPECT_EQ(s->State(), kStreamFailed);
    EXPECT_EQ(s->ErrorText(), c.error);
}

const std::string kSamples(400, '\x10');
// Works on its own copy, so the image passed in stays as it was; `at` must lie inside it.
std::string Broken(std::string image, std::size_t at, char value) {
    image[at] = value;
    return image;
}

// Most rows spoil one thing in an otherwise good image, so the text names the check that caught
// it. BadByteRate changes the low byte of 88200 (hex 15888) and gives 88065. NoData is cut at 36,
// just after the format chunk. DataBeforeFormat has both chunks, but the format must come first.
// The LIST literal is given its length of 12 because it contains zero bytes.
INSTANTIATE_TEST_SUITE_P(
    Images, WavReaderTest,
    ::testing::Values(
        WavCase{"Valid", Wave(22050, 1, 16, kSamples), nullptr},
        WavCase{"ExtraChunkSkipped", Wave(48000, 2, 8, kSamples, std::string("LIST\4\0\0\0abcd", 12)), nullptr},
        WavCase{"Rate16000", Wave(16000, 1, 16, kSamples), "Invalid 'fmt' subchunk: Sample rate is not supported\n"},
        WavCase{"RateZero", Wave(0, 1, 16, kSamples), "Invalid 'fmt' subchunk: Sample rate is not supported\n"},
        WavCase{"ThreeChannels", Wave(44100, 3, 16, kSamples),
                "Invalid 'fmt' subchunk: Number of channels is not supported\n"},
        WavCase{"TwentyFourBits", Wave(44100, 1, 24, kSamples), "Invalid 'fmt' subchunk: Bit depth is not supported\n"},
        WavCase{"NotPcm", Broken(Wave(44100, 1, 16, kSamples), 20, 3),
                "Invalid 'fmt' subchunk: Format is not uncompressed PCM\n"},
        WavCase{"BadByteRate", Broken(Wave(44100, 1, 16, kSamples), 28, 1),
                "Invalid 'fmt' subchunk: Byte rate is invalid\n"},
        WavCase{"NotRiff", Broken(Wave(44100, 1, 16, kSamples), 0, 'X'), "File is not of RIFF format\n"},
        WavCase{"NotWave", Broken(Wave(44100, 1, 16, kSamples), 8, 'X'), "File is not of WAV format\n"},
        WavCase{"Short", std::string("RIFF"), "Failed to read RIFF header\n"},
        WavCase{"NoData", Wave(44100, 1, 16, kSamples).substr(0, 36), "Failed to find 'data' subchunk\n"},
        WavCase{"DataBeforeFormat", Wave(44100, 1, 16, kSamples, "", true), "Failed to find 'fmt' subchunk\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WavStreamTest, DecodesItsSamplesAndStopsAtTheDataEnd) {
    std::string data;
    for (int i = 0; i < 1000; ++i) Put16(data, static_cast<std::uint16_t>(i * 7));
    // The chunk after the samples must not be played: the end comes from the data chunk's size and
    // not from the end of the image.
    const std::string image = Wave(22050, 1, 16, data, "") + std::string("LIST\4\0\0\0tail", 12);
    auto s = WavMemoryStream(image.data(), image.size());
    s->OpenStream();
    ASSERT_EQ(s->State(), kStreamReady);
    EXPECT_NEAR(s->Info().duration, 1000.0 / 22050, 1e-12);
    EXPECT_EQ(DecodeAll(*s), data);
    EXPECT_EQ(s->State(), kStreamAtEnd);
    // A seek brings a stream that has reached its end back to ready. Frame 500 of 16-bit mono
    // starts at byte 1000, where the expected rest begins.
    s->SeekSeconds(500 / 22050.0 + 1e-9);
    EXPECT_EQ(s->State(), kStreamReady);
    EXPECT_EQ(DecodeAll(*s), data.substr(1000));
}

} // namespace
