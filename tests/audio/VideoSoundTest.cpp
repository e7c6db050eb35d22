// A video's sound track through the audio engine on the dummy driver: a clip that ffmpeg makes for
// the test (a grey picture with a tone) plays its sound on a queue voice while its frames are read,
// the volume reaches that voice, and the close stops it. A clip without sound reads volume 1.
#include "AudioTestSupport.h"

#include "Files/Function/Function_Video.h"
#include "Files/Graphics/Video_Player.h"
#include "Files/Run/Run_Main.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using audio_test::AudioFixture;

class VideoSoundTest : public AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        Audio_Init();
        Audio_SetThrowOnError(false);
        g_RunFrameTimeDelta = 100000;
    }
    void TearDown() override {
        if (Video_State() >= 0 && Video_State() != 9) {
            g_VideoPlayer.requestState(8);
            Video_Step();
        }
        AudioFixture::TearDown();
    }
    // A two-second 16 x 16 clip at ten frames a second; with sound, a 440 Hz tone at `rate`.
    std::string Clip(const char* name, int rate, int channels) {
        const std::string path = m_folder / name;
        std::string make = "ffmpeg -v error -y -f lavfi -i color=c=gray:s=16x16:r=10:d=2";
        if (rate > 0)
            make += " -f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(rate) + ":duration=2 -ac " +
                    std::to_string(channels) + " -c:a pcm_s16le";
        make += " -c:v ffv1 '" + path + "' 2>/dev/null";
        return std::system(make.c_str()) == 0 ? path : std::string();
    }
    int Frame(std::vector<std::uint8_t>& px) {
        const int got = Video_Draw(px.data(), 16, 16);
        Video_Step();
        return got;
    }
};

TEST_F(VideoSoundTest, TheSoundTrackPlaysOnAQueueVoiceAtTheVideosVolume) {
    struct Case {
        int rate, channels;
    } const cases[] = {{44100, 2}, {22050, 1}, {96000, 2}};
    std::vector<std::uint8_t> px(16 * 16 * 4);
    for (const Case& c : cases) {
        const std::string clip = Clip("tone.mkv", c.rate, c.channels);
        if (clip.empty()) GTEST_SKIP() << "ffmpeg could not make the clip";
        Video_Open(clip.c_str());
        ASSERT_EQ(Video_GetStatus(), 2) << c.rate;
        EXPECT_EQ(Video_GetVolume(), 0) << "no voice before the first frame is read";
        for (int k = 0; k < 5; ++k) Frame(px);
        EXPECT_EQ(Video_GetVolume(), 1) << c.rate;
        Video_SetVolume(0.25);
        Video_Step();
        EXPECT_EQ(Video_GetVolume(), 0.25) << c.rate;
        g_VideoPlayer.requestState(8);
        Video_Step();
        EXPECT_EQ(Video_GetVolume(), 1) << "closed: no sound track";
        EXPECT_EQ(Output().find("Error"), std::string::npos) << Output();
    }
}

TEST_F(VideoSoundTest, AClipWithoutSoundReadsVolumeOne) {
    const std::string clip = Clip("silent.mkv", 0, 0);
    if (clip.empty()) GTEST_SKIP() << "ffmpeg could not make the clip";
    Video_Open(clip.c_str());
    ASSERT_EQ(Video_GetStatus(), 2);
    std::vector<std::uint8_t> px(16 * 16 * 4);
    EXPECT_EQ(Frame(px), 1);
    EXPECT_EQ(Video_GetVolume(), 1);
}

} // namespace
