// The small arm skeleton drawn under the offscreen driver and read back: its two drawn slots at
// three times of its swing, tinted by the slot colour, and the blend switches' factors.
#include "support/GraphicsFixture.h"
#include "support/SkeletonFiles.h"

#include "Files/Graphics/RenderStateManager.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sprite/Skeleton_Instance.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct SkeletonPixelTest : GraphicsFixture {
    void SetUp() override {
        GraphicsFixture::SetUp();
        FrameTimer_SetFPS(&g_MainFrameTimer, 30);
        const char* a = test_support::kSkeletonAtlas;
        const char* j = test_support::kSkeletonJson;
        ASSERT_TRUE(sprite_.LoadFromTexts(a, std::strlen(a), j, std::strlen(j), nullptr)) << sprite_.LastError();
        // The page: "upper" blue, "lower" white (the hand's slot tints it orange), "lower-alt" red.
        std::vector<std::uint32_t> px(16 * 16, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) px[y * 16 + x] = x < 8 ? Word(0, 0, 255) : Word(255, 255, 255);
        for (int y = 8; y < 12; ++y)
            for (int x = 0; x < 8; ++x) px[y * 16 + x] = Word(255, 0, 0);
        page_ = GR_Texture_CreateFromPixels(16, 16, px.data(), 16 * 16 * 4, kSurfaceRGBA8, 0);
        sprite_.SetPageTexture(0, page_, true);
    }
    void TearDown() override {
        GR_Texture_Free(page_); // both sprites borrow it
        GraphicsFixture::TearDown();
        FrameTimer_SetFPS(&g_MainFrameTimer, 0);
        Skeleton_SetYDown(false);
    }
    CSkeletonSprite sprite_;
    int page_ = -1;
};

TEST_F(SkeletonPixelTest, ArmSwingsUpAtThreeTimes) {
    // Drawn four times its size at (40, 60): upper starts at (80, 60) and points along d, turning
    // anticlockwise on screen as the swing goes on; the arm's region covers 0..32 along d, the
    // hand's 20..52.
    struct Row {
        const char* name;
        float seconds;
    };
    const Row rows[] = {{"skeleton_t0", 0}, {"skeleton_t05", 0.5f}, {"skeleton_t09", 0.9f}};
    for (const Row& r : rows) {
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
        sprite_.DrawAnimationTime("swing", nullptr, r.seconds, 40, 60, 4, 4, 0, 0xFFFFFF, 1);
        const Image img = FlushAndReadFrame(r.name);
        const double a = 90.0 * r.seconds * 3.14159265 / 180;
        const double dx = std::cos(a), dy = -std::sin(a);
        auto at = [&](double along, Rgba want) {
            return PixelIs(img, int(std::lround(80 + along * dx)), int(std::lround(60 + along * dy)), want, 8);
        };
        EXPECT_TRUE(at(8, Rgba{0, 0, 255, 255})) << r.name << ": the arm";
        EXPECT_TRUE(at(40, Rgba{255, 128, 0, 255})) << r.name << ": the hand, tinted by its slot";
        EXPECT_TRUE(at(-8, Rgba{0, 0, 0, 255})) << r.name << ": behind the shoulder";
        EXPECT_TRUE(at(60, Rgba{0, 0, 0, 255})) << r.name << ": past the hand";
    }
}

TEST_F(SkeletonPixelTest, SwitchesChooseTheBlendOfEachSlot) {
    // With the blend modes on, the hand's additive slot adds onto the arm where they overlap
    // (20..32 along the arm); the game's blend factors come back afterwards.
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
    Skeleton_SetBlendModes(true);
    sprite_.DrawAnimationTime("swing", nullptr, 0, 40, 60, 4, 4, 0, 0xFFFFFF, 1);
    Skeleton_SetBlendModes(false);
    const Image img = FlushAndReadFrame("skeleton_additive");
    EXPECT_TRUE(PixelIs(img, 106, 60, Rgba{255, 128, 255, 255}, 8)) << "blue plus orange";
    EXPECT_EQ(g_RenderStateManager.GetRenderState(kRsSrcBlend), 5u);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(kRsDestBlend), 6u);
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
    sprite_.DrawAnimationTime("swing", nullptr, 0, 40, 60, 4, 4, 0, 0xFFFFFF, 1);
    EXPECT_TRUE(PixelIs(FlushAndReadFrame("skeleton_normal"), 106, 60, Rgba{255, 128, 0, 255}, 8))
        << "orange over blue";
    EXPECT_EQ(sprite_.GetAtlasPageCount(), 1);
    EXPECT_GE(sprite_.GetAtlasPageTexture(1), 0) << "past the last page: the first page's";
}

TEST_F(SkeletonPixelTest, AnAlphaAboveOneDrawsOpaque) {
    // 1.01 of alpha is 257 of 255: held at 255, not wrapped to 1 (a skeleton that all but vanishes).
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
    sprite_.DrawAnimationTime("swing", nullptr, 0, 40, 60, 4, 4, 0, 0xFFFFFF, 1.01f);
    EXPECT_TRUE(PixelIs(FlushAndReadFrame("skeleton_alpha_over"), 88, 60, Rgba{0, 0, 255, 255}, 8)) << "the arm";
}

TEST_F(SkeletonPixelTest, ClipShowsOnlyInsideItsConcavePolygonUntilItsEndSlot) {
    // The blue region covers 0..8 x -2..2 on the root; the mask is an L that leaves out its
    // upper right quarter, and ends at the region's slot, so the white region past it (8..16)
    // is whole. Drawn four times its size at (40, 60), y up.
    const char* json = R"({
      "bones": [{"name": "root"}],
      "slots": [{"name": "mask", "bone": "root", "attachment": "mask"},
                {"name": "arm", "bone": "root", "attachment": "upper"},
                {"name": "hand", "bone": "root", "attachment": "lower"}],
      "skins": [{"name": "default", "attachments": {
        "mask": {"mask": {"type": "clipping", "end": "arm", "vertexCount": 6,
                          "vertices": [0, -2, 8, -2, 8, 0, 4, 0, 4, 2, 0, 2]}},
        "arm": {"upper": {"x": 4, "width": 8, "height": 4}},
        "hand": {"lower": {"x": 12, "width": 8, "height": 4}}
      }}],
      "animations": {"still": {}}
    })";
    CSkeletonSprite clipped;
    const char* a = test_support::kSkeletonAtlas;
    ASSERT_TRUE(clipped.LoadFromTexts(a, std::strlen(a), json, std::strlen(json), nullptr)) << clipped.LastError();
    clipped.SetPageTexture(0, page_, true);
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
    clipped.DrawAnimationTime("still", nullptr, 0, 40, 60, 4, 4, 0, 0xFFFFFF, 1);
    const Image img = FlushAndReadFrame("skeleton_clip");
    struct Row {
        float x, y;
        Rgba want;
        const char* where;
    };
    const Row rows[] = {
        {6, -1, Rgba{0, 0, 255, 255}, "the mask's lower half"},
        {2, 1, Rgba{0, 0, 255, 255}, "the mask's upper left"},
        {6, 1, Rgba{0, 0, 0, 255}, "the notch of the L"},
        {12, 1, Rgba{255, 255, 255, 255}, "past the end slot"},
    };
    for (const Row& r : rows) EXPECT_TRUE(PixelIs(img, int(40 + r.x * 4), int(60 - r.y * 4), r.want, 8)) << r.where;
}

struct SkeletonTurnedPixelTest : GraphicsFixture {
    void TearDown() override {
        GraphicsFixture::TearDown();
        Skeleton_SetYDown(false);
    }
};

TEST_F(SkeletonTurnedPixelTest, AnIkTurnedBoneDrawsARegionStoredTurnedOnItsPage) {
    // The 8 x 4 image (left half red, right half green) is stored turned a quarter anticlockwise
    // at the page's corner, 4 wide and 8 high: its left half lies in the lower half there. An IK
    // turns the bone up to its target; drawn four times its size at (40, 60), the image runs up
    // the screen from y 60 to 28, red first.
    const char* atlas = "turned.png\nsize: 16,16\nimg\n  rotate: true\n  xy: 0, 0\n  size: 8, 4\n";
    const char* json = "{\"bones\": [{\"name\": \"root\"}, {\"name\": \"arm\", \"parent\": \"root\", \"length\": 8}, "
                       "{\"name\": \"goal\", \"parent\": \"root\", \"y\": 20}], "
                       "\"ik\": [{\"name\": \"up\", \"bones\": [\"arm\"], \"target\": \"goal\"}], "
                       "\"slots\": [{\"name\": \"s\", \"bone\": \"arm\", \"attachment\": \"img\"}], "
                       "\"skins\": {\"default\": {\"s\": {\"img\": {\"x\": 4, \"width\": 8, \"height\": 4}}}}, "
                       "\"animations\": {\"still\": {}}}";
    { // the sprite goes before the graphics do
        CSkeletonSprite sprite;
        ASSERT_TRUE(sprite.LoadFromTexts(atlas, std::strlen(atlas), json, std::strlen(json), nullptr))
            << sprite.LastError();
        std::vector<std::uint32_t> px(16 * 16, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 4; ++x) px[y * 16 + x] = y >= 4 ? Word(255, 0, 0) : Word(0, 255, 0);
        const int page = GR_Texture_CreateFromPixels(16, 16, px.data(), 16 * 16 * 4, kSurfaceRGBA8, 0);
        sprite.SetPageTexture(0, page, true);
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
        sprite.DrawAnimationTime("still", nullptr, 0, 40, 60, 4, 4, 0, 0xFFFFFF, 1);
        const Image img = FlushAndReadFrame("skeleton_turned_region");
        EXPECT_TRUE(PixelIs(img, 40, 52, Rgba{255, 0, 0, 255}, 8)) << "the image's left half, by the shoulder";
        EXPECT_TRUE(PixelIs(img, 40, 36, Rgba{0, 255, 0, 255}, 8)) << "its right half, further up";
        EXPECT_TRUE(PixelIs(img, 60, 52, Rgba{0, 0, 0, 255})) << "beside the bone";
        EXPECT_TRUE(PixelIs(img, 40, 64, Rgba{0, 0, 0, 255})) << "below the shoulder";
        GR_Texture_Free(page);
    }
}

} // namespace
