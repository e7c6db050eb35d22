// The video player on a clip that ffmpeg makes for the test: a second each of red, green and blue
// at ten frames a second. The play clock moves by the frame time the test sets, so the frames
// read back at known times do not depend on the machine's speed. Damaged and truncated files, the
// second open, looping and the end's close are covered as well.
#include "Files/Code/Console.h"
#include "Files/Function/Function_Video.h"
#include "Files/Graphics/Video_Player.h"
#include "Files/Run/Event_Passes.h"
#include "Files/Run/Run_Main.h"
#include "Files/Code/Array.h"
#include "Files/Sprite/Draw_Shapes.h"
#include "Files/Sprite/Surface_Table.h"
#include "Win32/QuillfenM.h"
#include "support/GraphicsFixture.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kW = 32, kH = 24;

struct Rgb {
    int r, g, b;
};

class VideoPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = std::filesystem::temp_directory_path() / ("qf_video_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        clip = (dir / "rgb.mkv").string();
        // Lossless frames: the colours come back but for the colour source's own rounding.
        const std::string make = "ffmpeg -v error -y -f lavfi -i color=c=0xFF0000:s=32x24:r=10:d=1 -f lavfi -i "
                                 "color=c=0x00FF00:s=32x24:r=10:d=1 -f lavfi -i color=c=0x0000FF:s=32x24:r=10:d=1 "
                                 "-filter_complex '[0][1][2]concat=n=3:v=1:a=0' -c:v ffv1 -pix_fmt bgr0 '" +
                                 clip + "' 2>/dev/null";
        made = std::system(make.c_str()) == 0;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
    void SetUp() override {
        if (!made) GTEST_SKIP() << "ffmpeg could not make the clip";
        consoles.To(g_OutputConsole, &console);
        g_RunFrameTimeDelta = 100000; // a tenth of a second a frame
    }
    void TearDown() override {
        Close();
        Http_FreeAllRequests();
        consoles.Restore();
    }
    // As video_close does: the state becomes 8, the next step closes.
    static void Close() {
        if (Video_State() < 0 || Video_State() == 9) return;
        g_VideoPlayer.requestState(8);
        Video_Step();
    }
    // One frame of the loop: the frame for this time, then the clock's step.
    int Frame(std::vector<std::uint8_t>& pixels) {
        const int drawn = Video_Draw(pixels.data(), kW, kH);
        Video_Step();
        return drawn;
    }
    static Rgb At(const std::vector<std::uint8_t>& px, int x, int y) {
        const std::uint8_t* p = px.data() + (std::size_t(y) * kW + x) * 4;
        return {p[0], p[1], p[2]};
    }
    static int Events() {
        int n = 0;
        for (HTTP_REQ_CONTEXT* r = Http_FirstRequest(); r; r = r->next) ++n;
        return n;
    }
    static inline std::filesystem::path dir;
    static inline std::string clip;
    static inline bool made = false;
    test_support::TestConsole console;
    test_support::ConsoleRedirect consoles;
};

TEST_F(VideoPlayerTest, FramesAtKnownTimesAndTheEnd) {
    Video_Open(clip.c_str());
    ASSERT_EQ(Video_GetStatus(), 2) << console.text;
    EXPECT_EQ(Video_GetFrameWidth(), kW);
    EXPECT_EQ(Video_GetFrameHeight(), kH);
    EXPECT_NEAR(Video_GetDuration(), 3000, 1);
    EXPECT_EQ(Events(), 1) << "video_start";
    std::vector<std::uint8_t> px(kW * kH * 4);
    struct Probe {
        int frame;
        Rgb want;
    } const probes[] = {{0, {255, 0, 0}}, {9, {255, 0, 0}}, {10, {0, 255, 0}}, {25, {0, 0, 255}}};
    int frame = 0;
    for (const Probe& p : probes) {
        for (; frame < p.frame; ++frame) Frame(px);
        Video_Draw(px.data(), kW, kH);
        const Rgb got = At(px, 5, 5);
        EXPECT_NEAR(got.r, p.want.r, 3) << "frame " << p.frame;
        EXPECT_NEAR(got.g, p.want.g, 3) << "frame " << p.frame;
        EXPECT_NEAR(got.b, p.want.b, 3) << "frame " << p.frame;
    }
    EXPECT_EQ(Frame(px), 2) << "the frame is still due";
    // Past the last frame's end the stream ends; the next step closes the player.
    for (int k = 0; k < 10 && Video_State() != 9; ++k) Frame(px);
    EXPECT_EQ(Video_State(), 9);
    EXPECT_EQ(Video_GetStatus(), 0);
    EXPECT_EQ(Video_GetStatusFlag(), -1);
    EXPECT_EQ(Events(), 2) << "video_end";
}

TEST_F(VideoPlayerTest, ALoopRestartsAtZeroWithoutAnEnd) {
    Video_Open(clip.c_str());
    Video_EnableLoop(1);
    EXPECT_TRUE(Video_IsLooping());
    std::vector<std::uint8_t> px(kW * kH * 4);
    for (int k = 0; k < 31; ++k) Frame(px);
    Video_Draw(px.data(), kW, kH);
    EXPECT_GE(At(px, 1, 1).r, 250) << "red again";
    EXPECT_LE(At(px, 1, 1).b, 5);
    EXPECT_EQ(Video_GetStatus(), 2);
    EXPECT_EQ(Events(), 1);
    Video_EnableLoop(0);
}

TEST_F(VideoPlayerTest, PauseHoldsTheClockAndASecondOpenIsRefused) {
    Video_Open(clip.c_str());
    std::vector<std::uint8_t> px(kW * kH * 4);
    Frame(px);
    const std::int64_t clock = Video_PlayClock();
    g_VideoPlayer.requestState(5);
    Frame(px);
    EXPECT_EQ(Video_PlayClock(), clock);
    Video_Open(clip.c_str());
    EXPECT_NE(console.text.find("Please close video player before attempting to play a new one\n"), std::string::npos);
}

TEST_F(VideoPlayerTest, AfterAForwardSeekTheNewFrameIsHeldUntilTheClockReachesItsEnd) {
    Video_Open(clip.c_str());
    std::vector<std::uint8_t> px(kW * kH * 4);
    EXPECT_EQ(Frame(px), 1); // red, due until 0.1 s
    Video_SeekTo(2000);
    EXPECT_EQ(Frame(px), 1); // the blue frame at 2.0 s, the clock at 0.1 s
    EXPECT_GE(At(px, 3, 3).b, 250);
    EXPECT_LE(At(px, 3, 3).r, 5);
    int held = 0;
    while (held < 40 && Frame(px) == 2) ++held;
    EXPECT_EQ(held, 19) << "the clock from 0.2 s to 2.0 s";
}

TEST_F(VideoPlayerTest, DamagedFilesGiveAMessageAndNoPlayback) {
    std::ifstream in(clip, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    struct Case {
        const char* name;
        std::string body;
        bool mayOpen;
    } const cases[] = {
        {"empty.mkv", "", false},
        {"noise.mp4", std::string(4096, '\x5a'), false},
        {"truncated.mkv", bytes.substr(0, bytes.size() / 3), true},
        // A playlist names other files and addresses: it is not followed.
        {"list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nrgb.mkv\n#EXT-X-ENDLIST\n", false},
    };
    std::vector<std::uint8_t> px(kW * kH * 4);
    for (const Case& c : cases) {
        const std::string path = (dir / c.name).string();
        std::ofstream(path, std::ios::binary) << c.body;
        Video_Open(path.c_str());
        if (!c.mayOpen) {
            EXPECT_EQ(Video_GetStatus(), 0) << c.name;
        }
        // A truncated file may open; it then plays what it holds and ends.
        for (int k = 0; k < 40 && Video_GetStatus() == 2; ++k) Frame(px);
        EXPECT_NE(Video_GetStatus(), 2) << c.name;
        Close();
    }
    EXPECT_NE(console.text.find("Failed to get file video source."), std::string::npos);
}

// video_draw through the back end's frame surface: a clip red above and blue below comes out the
// same way up as the drawing of a rectangle into a surface of that size.
class VideoSurfaceTest : public GraphicsFixture {
protected:
    // video_draw makes its result array, which the main thread alone may do (the mark stays, as
    // the drawing tests' marks do).
    void SetUp() override {
        GraphicsFixture::SetUp();
        Runner_MarkMainThread();
    }
};

TEST_F(VideoSurfaceTest, TheFrameSurfaceIsTheRightWayUp) {
    const std::string clip =
        (std::filesystem::temp_directory_path() / ("qf_video_up_" + std::to_string(getpid()) + ".mkv")).string();
    const std::string make = "ffmpeg -v error -y -filter_complex 'color=c=0xFF0000:s=32x12:r=10:d=1[a];"
                             "color=c=0x0000FF:s=32x12:r=10:d=1[b];[a][b]vstack' -c:v ffv1 -pix_fmt bgr0 '" +
                             clip + "' 2>/dev/null";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "ffmpeg could not make the clip";
    static bool registered = false;
    if (!registered) Function_Video_Register(), registered = true;
    const auto read = [](int surface) { return ReadTexture(GR_Texture_GetHandle(Surface_GetTexture(surface))); };
    // The drawing's own way up: a red rectangle over the top half.
    const int drawn = Surface_Create(32, 24, -1, 6);
    Surface_SetTarget(drawn, -1);
    Draw_ClearAlpha(0xFF0000, 1);
    FillRect(0, 0, 32, 12, Word(255, 0, 0));
    VertexBuilder_Flush();
    Surface_ResetTarget();
    const Image reference = read(drawn);
    ASSERT_TRUE(PixelIs(reference, 4, 2, {255, 0, 0, 255}, 1));
    ASSERT_TRUE(PixelIs(reference, 4, 20, {0, 0, 255, 255}, 1));

    Video_Open(clip.c_str());
    ASSERT_EQ(Video_GetStatus(), 2);
    std::vector<RValue> none;
    RValue result = test_support::CallBuiltinByName("video_draw", none);
    ASSERT_EQ(result.Kind(), VALUE_ARRAY);
    EXPECT_EQ(result.pArray->items[0].AsReal(), 0);
    const int surface = static_cast<int>(result.pArray->items[1].AsReal());
    ASSERT_TRUE(Surface_Exists(surface));
    const Image frame = read(surface);
    EXPECT_EQ(frame.w, 32);
    EXPECT_EQ(frame.h, 24);
    EXPECT_TRUE(PixelIs(frame, 4, 2, {255, 0, 0, 255}, 3));
    EXPECT_TRUE(PixelIs(frame, 4, 20, {0, 0, 255, 255}, 3));
    result.Release();
    g_VideoPlayer.requestState(8);
    Video_Step();
    result = test_support::CallBuiltinByName("video_draw", none); // frees the frame surface
    result.Release();
    Surface_Free(drawn, true);
    Http_FreeAllRequests();
    std::filesystem::remove(clip);
}

} // namespace
