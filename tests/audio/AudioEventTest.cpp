// The asynchronous audio events as the frame tick posts them, and a builder-made game's sounds
// played through the disk driver: the mixed output read back by sample, a looping sound faded,
// the end-of-playback events, and a capture delivered into a buffer. The engine mixes on its own
// thread, so each wait polls its condition (driving the tick) up to the shared ceiling.
#include "AudioTestSupport.h"

#include "ZDAL/ZDAL.h"
#include "support/WaitFor.h"

#include <cmath>
#include <fstream>

namespace {

using audio_test::AudioFixture;
using audio_test::Posted;
using audio_test::TakePosted;

class AudioEventTest : public AudioFixture {
protected:
    void TearDown() override {
        AudioFixture::TearDown();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // Ticks until an event of the subtype arrives; every event taken meanwhile is kept.
    Posted WaitForEvent(int subtype, const std::string& what) {
        Posted found;
        found.subtype = -1;
        EXPECT_TRUE(test_support::WaitFor(
            [&] {
                Audio_Tick();
                for (const Posted& p : TakePosted()) {
                    m_events.push_back(p);
                    if (p.subtype == subtype && found.subtype < 0) found = p;
                }
                return found.subtype >= 0;
            },
            what));
        return found;
    }
    std::vector<Posted> m_events;
};

TEST_F(AudioEventTest, AVoiceThatEndsOrIsStoppedPostsOneEvent) {
    Audio_Init();
    Audio_SetThrowOnError(false);
    const int sound = BufferSound(480);
    const double ends = CallNum("audio_play_sound", {Num(sound), Num(0), Num(0)});
    const Posted end = WaitForEvent(80, "the short sound's end");
    EXPECT_EQ(end.map,
              "asset_id=" + std::to_string(sound) + ",sound_id=" + std::to_string(int(ends)) + ",was_stopped=0");
    const double looping = CallNum("audio_play_sound", {Num(sound), Num(0), Num(1)});
    Call("audio_stop_sound", {Num(looping)});
    const Posted stop = WaitForEvent(80, "the stopped sound's event");
    EXPECT_EQ(stop.map,
              "asset_id=" + std::to_string(sound) + ",sound_id=" + std::to_string(int(looping)) + ",was_stopped=1");
    for (int i = 0; i < 3; ++i) Audio_Tick();
    for (const Posted& p : TakePosted()) m_events.push_back(p);
    int ended = 0;
    for (const Posted& p : m_events) ended += p.subtype == 80;
    EXPECT_EQ(ended, 2) << "one event per voice";
    EXPECT_EQ(Output(), "");
}

// A play queue reports its blocks as queue events, never its end as a voice's: neither playing to
// its end nor being stopped raises a playback-ended event.
TEST_F(AudioEventTest, AQueuesEndRaisesNoPlaybackEndedEvent) {
    Audio_Init();
    Audio_SetThrowOnError(false);
    for (bool stop : {false, true}) {
        const double queue = CallNum("audio_create_play_queue", {Num(buffer_s16), Num(48000), Num(0)});
        const int pcm = PcmBuffer(480);
        ASSERT_NE(CallNum("audio_queue_sound", {Num(queue), Num(pcm), Num(0), Num(960)}), -1);
        const double voice = CallNum("audio_play_sound", {Num(queue), Num(0), Num(0)});
        ASSERT_GE(voice, kZdalFirstVoiceId) << stop;
        if (stop) Call("audio_stop_sound", {Num(voice)});
        const Posted block = WaitForEvent(74, "the queue's block used up");
        EXPECT_EQ(block.map,
                  "buffer_id=" + std::to_string(pcm) + ",queue_id=" + std::to_string(int(queue)) + ",queue_shutdown=0");
        ASSERT_TRUE(test_support::WaitFor(
            [&] {
                Audio_Tick();
                return CallNum("audio_is_playing", {Num(voice)}) == 0;
            },
            "the queue's voice ends"));
        for (int i = 0; i < 3; ++i) Audio_Tick();
        for (const Posted& p : TakePosted()) m_events.push_back(p);
        for (const Posted& p : m_events) EXPECT_NE(p.subtype, 80) << (stop ? "stopped: " : "ended: ") << p.map;
        m_events.clear();
        EXPECT_EQ(CallText("audio_free_play_queue", {Num(queue)}), "true");
    }
    EXPECT_EQ(Output(), "create queue 200000\ncreate queue 200000\n");
}

// A builder-made game through the disk driver: its click plays to the end, its music loops and
// is faded to half, and each step shows in the mixed samples.
TEST_F(AudioEventTest, ABuiltGamesSoundsMixToTheDiskDriversFile) {
    audio_test::WriteFile(m_folder / "click.wav", audio_test::Wav(48000, 2400, 8192));
    audio_test::WriteFile(m_folder / "music.wav", audio_test::Wav(48000, 4800, 16384));
    LoadProject(R"({"header": {},
        "sounds": [{"name": "click", "file": "click.wav", "duration": 0.05},
                   {"name": "music", "file": "music.wav", "duration": 0.1}]})");
    const std::string out = m_folder / "mix.raw";
    audio_test::UseDiskDriver(out);
    Audio_Init();
    Audio_SetThrowOnError(false);
    ASSERT_FALSE(ZDAL_OutputIsNull());
    const auto samples = [&] { return audio_test::DiskDriverSamples(out); };
    // The frames of the file that hold a value, in order of the runs they form.
    const auto levels = [](const std::vector<float>& v) {
        std::vector<float> runs;
        for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
            EXPECT_EQ(v[i], v[i + 1]) << "a centred sound is the same on both sides, frame " << i / 2;
            if (v[i] != 0 && (runs.empty() || std::fabs(runs.back() - v[i]) > 1e-6f)) runs.push_back(v[i]);
        }
        return runs;
    };

    const double voice = CallNum("audio_play_sound", {Ref(REFTYPE_SOUND, 0), Num(1), Num(0)});
    ASSERT_GT(voice, kZdalFirstVoiceId);
    const Posted end = WaitForEvent(80, "the click's end");
    EXPECT_EQ(end.map, "asset_id=0,sound_id=" + std::to_string(int(voice)) + ",was_stopped=0");
    std::vector<float> clickLevels = levels(samples());
    ASSERT_FALSE(clickLevels.empty());
    const float clickLevel = clickLevels.front();
    EXPECT_GT(clickLevel, 0.0f);

    // The music loops past its own length, then is faded to half at once.
    const double music = CallNum("audio_play_sound", {Num(1), Num(1), Num(1)});
    ASSERT_GT(music, voice);
    std::size_t size = samples().size();
    const std::size_t threeLengths = size + 3 * 4800 * 2;
    ASSERT_TRUE(test_support::WaitFor([&] { return samples().size() > threeLengths; }, "the music looping"));
    EXPECT_TRUE(CallNum("audio_is_playing", {Num(music)}));
    Call("audio_sound_gain", {Num(music), Num(0.5), Num(0)});
    size = samples().size();
    ASSERT_TRUE(test_support::WaitFor([&] { return samples().size() > size + 4 * 512 * 2; }, "the faded music"));
    Call("audio_stop_sound", {Num(music)});
    WaitForEvent(80, "the music's stop");
    const std::vector<float> runs = levels(samples());
    // Click, then music at twice the click's level (twice the sample value), then half of it.
    ASSERT_GE(runs.size(), 3u);
    EXPECT_FLOAT_EQ(runs[0], clickLevel);
    std::size_t k = 1;
    while (k < runs.size() && std::fabs(runs[k] - 2 * clickLevel) > 1e-5f) ++k;
    ASSERT_LT(k, runs.size()) << "the music's level";
    std::size_t j = k + 1;
    while (j < runs.size() && std::fabs(runs[j] - clickLevel) > 1e-5f) ++j;
    EXPECT_LT(j, runs.size()) << "half the music's level once faded";
    EXPECT_EQ(Output().find("Warning!"), std::string::npos);
}

TEST_F(AudioEventTest, ACaptureArrivesAsARecordingEventWithItsBuffer) {
    std::string input(64000, '\0');
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(1 + (i * 7) % 251);
    std::ofstream(m_folder / "in.raw", std::ios::binary) << input;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (m_folder / "out.raw").c_str(), 1);
    setenv("SDL_DISKAUDIOFILEIN", (m_folder / "in.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    Audio_Init();
    Audio_SetThrowOnError(false);
    ASSERT_GT(CallNum("audio_get_recorder_count"), 0);
    const RValue info = Call("audio_get_recorder_info", {Num(0)});
    ASSERT_EQ(info.Kind(), VALUE_REF);
    DsMapValue v;
    ASSERT_TRUE(DsMap_FindValue(info.v32, "sample_rate", &v));
    EXPECT_EQ(v.number, 16000);
    DestroyDsMap(info.v32, true);
    ASSERT_EQ(CallNum("audio_start_recording", {Num(0)}), 0);
    // Take the events and their buffers until the captured bytes begin.
    std::string got;
    ASSERT_TRUE(test_support::WaitFor(
        [&] {
            Audio_Tick();
            std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
            std::string frame; // this frame's buffers, oldest first (posted events are in the order posted)
            for (HTTP_REQ_CONTEXT* r = Http_FirstRequest(); r; r = r->next) {
                int map = -1;
                EXPECT_EQ(r->complete(r, r->userData, &map), 73);
                DsMapValue id, length, channel;
                EXPECT_TRUE(DsMap_FindValue(map, "buffer_id", &id));
                EXPECT_TRUE(DsMap_FindValue(map, "data_len", &length));
                EXPECT_TRUE(DsMap_FindValue(map, "channel_index", &channel));
                EXPECT_EQ(channel.number, 0);
                IBuffer* b = Buffer_Get(int(id.number));
                EXPECT_TRUE(b);
                if (b) {
                    EXPECT_EQ(b->UsedSize(), int(length.number));
                    frame.append(reinterpret_cast<const char*>(b->Data()), std::size_t(b->UsedSize()));
                    m_buffers.push_back(int(id.number));
                }
                DestroyDsMap(map, true);
            }
            Http_FreeAllRequests();
            got += frame;
            return got.find_first_not_of('\0') != std::string::npos && got.size() > 4000;
        },
        "captured bytes"));
    EXPECT_EQ(CallNum("audio_stop_recording", {Num(0)}), 0);
    EXPECT_EQ(CallNum("audio_stop_recording", {Num(0)}), -1);
    const std::size_t first = got.find_first_not_of('\0');
    EXPECT_EQ(first % 2, 0u);
    const std::size_t n = std::min<std::size_t>(got.size() - first, 2000);
    EXPECT_EQ(got.compare(first, n, input, first, n), 0) << "the input file's bytes";
    Output();
}

} // namespace
