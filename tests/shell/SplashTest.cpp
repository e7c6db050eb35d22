// The splash image of start-up: "splash.png" of the program's own file area drawn over the whole
// window, scaled to fit and centred, white at full opacity, on the cleared frame.
#include "support/GraphicsFixture.h"
#include "support/ShellTempFolder.h"

#include "Files/Graphics_API/ImageCodecs.h"
#include "Files/IO/LoadSave.h"
#include "Win32/QuillfenM.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class SplashTest : public GraphicsFixture {
public:
    void SetUp() override {
        GraphicsFixture::SetUp();
        LoadSave_SetFolders(nullptr, m_folder.Path().c_str());
    }
    void TearDown() override {
        Splash_DrawFrame(-1);
        LoadSave_SetFolders(nullptr, nullptr);
        GraphicsFixture::TearDown();
    }
    // A w x h picture of four solid quadrants (red, green / blue, white) saved as splash.png.
    void WriteSplash(int w, int h) {
        std::vector<std::uint32_t> px(std::size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px[std::size_t(y) * w + x] = y < h / 2 ? (x < w / 2 ? Word(255, 0, 0) : Word(0, 255, 0))
                                                       : (x < w / 2 ? Word(0, 0, 255) : Word(255, 255, 255));
        std::uint8_t* png = nullptr;
        std::uint32_t length = 0;
        ASSERT_TRUE(Image_EncodePNG(reinterpret_cast<const std::uint8_t*>(px.data()), w, h, &png, &length));
        std::ofstream(m_folder / "splash.png", std::ios::binary).write(reinterpret_cast<const char*>(png), length);
        ImageBuffer_Free(png);
    }
    ShellTempFolder m_folder;
};

const Rgba kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255};

TEST_F(SplashTest, ASquareImageInAWideWindowHasBarsAtTheSides) {
    WriteSplash(40, 40);
    ASSERT_TRUE(Splash_Exists());
    Splash_DrawFrame(0);
    const Image img = FlushAndReadFrame("splash_square");
    // 160 x 120 against 1: the quad spans [(1 - 0.75) / 2, 1 - that] of the width, 20 to 140.
    const struct {
        int x, y;
        Rgba want;
    } probes[] = {
        {5, 60, kBlack},   {17, 60, kBlack}, {143, 60, kBlack},  {155, 60, kBlack}, {30, 20, kRed},
        {130, 20, kGreen}, {30, 100, kBlue}, {130, 100, kWhite}, {22, 2, kRed},     {137, 117, kWhite},
        {75, 30, kRed},    {85, 30, kGreen}, {75, 90, kBlue},    {85, 90, kWhite},
    };
    for (const auto& p : probes) EXPECT_TRUE(PixelIs(img, p.x, p.y, p.want, 8)) << p.x << ", " << p.y;
}

TEST_F(SplashTest, ATallImageHasBarsAboveAndBelowAndAnUnreadableOneDrawsNothing) {
    WriteSplash(80, 20); // 4 against the window's 4/3: the height spans [1/3, 2/3] of 120, 40 to 80
    Splash_DrawFrame(0);
    Image img = FlushAndReadFrame("splash_wide");
    const struct {
        int x, y;
        Rgba want;
    } probes[] = {
        {80, 10, kBlack}, {80, 37, kBlack},  {80, 83, kBlack}, {80, 110, kBlack},
        {20, 45, kRed},   {140, 45, kGreen}, {20, 75, kBlue},  {140, 75, kWhite},
    };
    for (const auto& p : probes) EXPECT_TRUE(PixelIs(img, p.x, p.y, p.want, 8)) << p.x << ", " << p.y;
    // Freed, then a splash.png that is no image: the frame stays as it was cleared.
    Splash_DrawFrame(-1);
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
    std::ofstream(m_folder / "splash.png") << "not a picture";
    const int drawn = Splash_FramesDrawn();
    Splash_DrawFrame(0);
    EXPECT_EQ(Splash_FramesDrawn(), drawn + 1);
    img = FlushAndReadFrame("splash_unreadable");
    for (const auto& p : probes) EXPECT_TRUE(PixelIs(img, p.x, p.y, kBlack)) << p.x << ", " << p.y;
}

} // namespace
