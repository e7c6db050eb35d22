// Device set-ups the draw picks because they give the same pixels for less work: stage 0's nearest
// twin in place of its linear sampler for batches whose pixel centres all fall on texel centres
// (which batches qualify; whole texels on the grid, blends of neighbours off it), and blending left
// off where every source alpha is 1 (and only there).
#include "support/GraphicsFixture.h"

#include "Files/Graphics_API/OpenGL/GL_Draw.h"

#include <cmath>
#include <limits>

namespace {

struct V24 {
    float u, v;
    std::uint32_t c;
    float x, y, z;
};

// Window pixels of a 160 x 120 viewport to clip space, as the 2D view of the frame sets it up.
const float kPixelsToClip[16] = {2.0f / 160, 0, 0, 0, 0, -2.0f / 120, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};

struct AlignCase {
    const char* name;
    int primitive;
    std::vector<float> corners; // x, y, u and v in texels, per vertex
    bool aligned;
    float w = 1; // the matrix's w row
};

class TexelAlignTest : public ::testing::TestWithParam<AlignCase> {};

TEST_P(TexelAlignTest, TellsWhetherEveryPixelCentreMeetsATexelCentre) {
    const AlignCase& c = GetParam();
    std::vector<V24> v;
    for (std::size_t i = 0; i + 3 < c.corners.size(); i += 4)
        v.push_back({c.corners[i + 2] / 64, c.corners[i + 3] / 64, 0xFFFFFFFFu, c.corners[i], c.corners[i + 1], 0});
    float m[16];
    std::memcpy(m, kPixelsToClip, sizeof m);
    m[15] = c.w;
    GLTexelSpace space;
    space.matrix = m;
    space.halfWidth = 80;
    space.halfHeight = 60;
    space.textureWidth = space.textureHeight = 64;
    EXPECT_EQ(GLDraw_TexelAligned(c.primitive, int(v.size()), reinterpret_cast<const std::uint8_t*>(v.data()), space),
              c.aligned);
}

// Quads as two triangles of a list: the corners a, b, c, d (clockwise from the top left) as a b c, c d a.
std::vector<float> Quad(float x, float y, float w, float h, std::vector<float> texels) {
    const float p[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
    std::vector<float> out;
    for (int k : {0, 1, 2, 2, 3, 0}) out.insert(out.end(), {p[2 * k], p[2 * k + 1], texels[2 * k], texels[2 * k + 1]});
    return out;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Batches, TexelAlignTest,
    ::testing::Values(AlignCase{"whole_pixels", 4, Quad(10, 20, 16, 16, {8, 0, 24, 0, 24, 16, 8, 16}), true},
                      AlignCase{"half_a_pixel_off", 4, Quad(10.5f, 20, 16, 16, {8, 0, 24, 0, 24, 16, 8, 16}), false},
                      AlignCase{"scaled", 4, Quad(10, 20, 32, 32, {8, 0, 24, 0, 24, 16, 8, 16}), false},
                      AlignCase{"mirrored", 4, Quad(10, 20, 16, 16, {24, 0, 8, 0, 8, 16, 24, 16}), true},
                      AlignCase{"quarter_turn", 4, Quad(10, 20, 16, 16, {0, 16, 0, 0, 16, 0, 16, 16}), true},
                      AlignCase{"slanted", 6, {40, 10, 0, 0, 50, 20, 16, 0, 40, 30, 16, 16}, false},
                      AlignCase{"strip", 5, {0, 0, 0, 0, 0, 64, 0, 64, 64, 0, 64, 0, 64, 64, 64, 64}, true},
                      AlignCase{"no_area_then_whole",
                                4,
                                {5, 5, 0, 0, 5, 5, 3.3f, 1, 5, 5, 7, 7, 0, 0, 0, 0, 8, 0, 8, 0, 8, 8, 8, 8},
                                true},
                      AlignCase{"lines", 2, {0, 0, 0, 0, 8, 0, 8, 0}, false},
                      AlignCase{"perspective", 4, Quad(10, 20, 16, 16, {8, 0, 24, 0, 24, 16, 8, 16}), false, 2},
                      AlignCase{"not_a_number", 4, Quad(kNaN, 20, 16, 16, {8, 0, 24, 0, 24, 16, 8, 16}), false}),
    [](const ::testing::TestParamInfo<AlignCase>& i) { return std::string(i.param.name); });

using TexelAlignPixelTest = GraphicsFixture;

// Every texel distinct from its neighbours: (4x, 4y, 255 - 4x).
int GradientTexture() {
    std::vector<std::uint32_t> px(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) px[std::size_t(y) * 64 + x] = Word(4 * x, 4 * y, 255 - 4 * x);
    return GR_Texture_CreateFromPixels(64, 64, px.data(), 64 * 64 * 4, kSurfaceRGBA8, 0);
}

TEST_F(TexelAlignPixelTest, LinearFilteringKeepsWholeTexelsOnTheGridAndBlendsOffIt) {
    GR_SetTextureInterpolation(true);
    const int id = GradientTexture();
    ASSERT_GE(id, 0);
    const std::int64_t before = g_GLDrawStats.nearestDraws;
    EXPECT_TRUE(GR_Texture_Draw(id, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1));
    VertexBuilder_Flush();
    EXPECT_EQ(g_GLDrawStats.nearestDraws - before, 1);
    // Half a pixel to the right: each pixel centre lies between two texels.
    EXPECT_TRUE(GR_Texture_Draw(id, 0, 0, 90.5f, 10, 1, 1, 0, 0xFFFFFF, 1));
    VertexBuilder_Flush();
    EXPECT_EQ(g_GLDrawStats.nearestDraws - before, 1);
    const Image img = ReadFrame();
    for (int y : {10, 30, 73})
        for (int x : {10, 41, 73})
            EXPECT_TRUE(PixelIs(img, x, y, {4 * (x - 10), 4 * (y - 10), 255 - 4 * (x - 10), 255}));
    for (int x : {100, 130}) {
        const int texel = x - 91; // the left one of the two
        EXPECT_TRUE(PixelIs(img, x, 20, {4 * texel + 2, 40, 255 - 4 * texel - 2, 255}, 1));
    }
    GR_Texture_Free(id);
}

TEST_F(TexelAlignPixelTest, ASurfaceDrawnAtWholePixelsHoldsWholeTexels) {
    GR_SetTextureInterpolation(true);
    const int id = GradientTexture();
    const int surface = GR_Texture_CreateSurface(64, 64, true, kSurfaceRGBA8);
    ASSERT_GE(id, 0);
    ASSERT_GE(surface, 0);
    NativeTexture* target = GR_Texture_GetHandle(surface);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(GR_D3D_PushTarget());
    GR_D3D_SetTarget(0, target, nullptr);
    GR_SetViewport(0, 0, 64, 64);
    GR_SetupView(0, 0, 64, 64, 0);
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 1);
    EXPECT_TRUE(GR_Texture_Draw(id, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    GR_D3D_PopTarget();
    GR_SetViewport(0, 0, kGfxW, kGfxH);
    GR_SetupView(0, 0, kGfxW, kGfxH, 0);
    const Image img = ReadTexture(target);
    for (int y : {0, 17, 63})
        for (int x : {0, 40, 63}) EXPECT_TRUE(PixelIs(img, x, y, {4 * x, 4 * y, 255 - 4 * x, 255}));
    GR_Texture_Free(surface);
    GR_Texture_Free(id);
}

struct BlendSkipCase {
    const char* name;
    int kind; // 0 opaque texture, 1 translucent texels, 2 translucent draw, 3 surface, 4 translucent patch uploaded
    bool skipped;
    Rgba probe;
};

class BlendSkipTest : public GraphicsFixture, public ::testing::WithParamInterface<BlendSkipCase> {};

TEST_P(BlendSkipTest, BlendsExactlyWhereSomeSourceAlphaIsBelowOne) {
    const BlendSkipCase& c = GetParam();
    GR_D3D_Clear(Word(255, 0, 0), 1.0f, 0, 7);
    std::vector<std::uint32_t> px(16 * 16, Word(0, 255, 0, c.kind == 1 ? 128 : 255));
    int id = GR_Texture_CreateFromPixels(16, 16, px.data(), 16 * 16 * 4, kSurfaceRGBA8, 0);
    if (c.kind == 3) {
        GR_Texture_Free(id);
        id = GR_Texture_CreateSurface(16, 16, true, kSurfaceRGBA8);
        ASSERT_TRUE(GR_D3D_PushTarget());
        GR_D3D_SetTarget(0, GR_Texture_GetHandle(id), nullptr);
        GR_SetViewport(0, 0, 16, 16);
        GR_D3D_Clear(Word(0, 255, 0, 128), 1.0f, 0, 7);
        GR_D3D_PopTarget();
        GR_SetViewport(0, 0, kGfxW, kGfxH);
        GR_SetupView(0, 0, kGfxW, kGfxH, 0);
    }
    ASSERT_GE(id, 0);
    if (c.kind == 4) {
        // Drawn once while opaque, then a translucent patch over its middle.
        EXPECT_TRUE(GR_Texture_Draw(id, 0, 0, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
        VertexBuilder_Flush();
        const std::vector<std::uint32_t> patch(8 * 8, Word(0, 255, 0, 128));
        GR_D3D_UploadPixels(reinterpret_cast<const std::uint8_t*>(patch.data()), GR_Texture_GetHandle(id), 4, 4, 8, 8);
    }
    const std::int64_t before = g_GLDrawStats.unblendedDraws;
    EXPECT_TRUE(GR_Texture_Draw(id, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, c.kind == 2 ? 128.0f / 255 : 1));
    VertexBuilder_Flush();
    EXPECT_EQ(g_GLDrawStats.unblendedDraws - before, c.skipped ? 1 : 0);
    EXPECT_TRUE(PixelIs(ReadFrame(), 18, 18, c.probe, 1));
    GR_Texture_Free(id);
}

// Green at alpha 128 over red: (127, 128, 0), alpha 128 x 128 / 255 + 255 x 127 / 255 = 191.
INSTANTIATE_TEST_SUITE_P(Sources, BlendSkipTest,
                         ::testing::Values(BlendSkipCase{"opaque_texture", 0, true, {0, 255, 0, 255}},
                                           BlendSkipCase{"translucent_texels", 1, false, {127, 128, 0, 191}},
                                           BlendSkipCase{"translucent_draw", 2, false, {127, 128, 0, 191}},
                                           BlendSkipCase{"surface", 3, false, {127, 128, 0, 191}},
                                           BlendSkipCase{"translucent_patch", 4, false, {127, 128, 0, 191}}),
                         [](const ::testing::TestParamInfo<BlendSkipCase>& i) { return std::string(i.param.name); });

} // namespace
