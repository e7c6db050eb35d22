// The start-up warm-up of the built-in programs: it runs a draw with each of them that covers no
// pixel in a target of its own, counts as no draw, and leaves the bound target, stage 0 and the
// layouts it borrowed so that the next batches draw from their own vertices where they did.
#include "support/GraphicsFixture.h"

#include "Files/Graphics_API/OpenGL/GL_Draw.h"

namespace {

using WarmBuiltinsTest = GraphicsFixture;

TEST_F(WarmBuiltinsTest, DrawsNoPixelAndTheBatchesAfterItDrawTheirOwnVertices) {
    GR_SetTextureInterpolation(false);
    FillRect(0, 0, kGfxW, kGfxH, Word(10, 20, 30));
    VertexBuilder_Flush();
    const int id = QuadrantTexture();
    ASSERT_GE(id, 0);
    NativeTexture* bound = GR_Texture_GetHandle(id);
    GR_D3D_SetTexture(0, bound);
    const GLDrawStats before = g_GLDrawStats;
    GLDraw_WarmBuiltins();
    EXPECT_EQ(GR_D3D_StageTexture(0), bound);
    EXPECT_EQ(g_GLDrawStats.draws, before.draws);
    EXPECT_EQ(g_GLDrawStats.attributeRepoints, before.attributeRepoints);
    const Image drawnOver = ReadFrame();
    int changed = 0;
    for (int y = 0; y < kGfxH; ++y)
        for (int x = 0; x < kGfxW; ++x) changed += !PixelIs(drawnOver, x, y, {10, 20, 30, 255});
    EXPECT_EQ(changed, 0);

    // Each of the three programs the warm-up used, through the layouts it pointed elsewhere: a
    // fill (colour), a tinted image (texture) and an opaque white one (plain texture).
    FillRect(4, 4, 20, 20, Word(200, 0, 0));
    EXPECT_TRUE(GR_Texture_Draw(id, 0, 0, 40, 4, 2, 2, 0, 0x808080, 1));
    EXPECT_TRUE(GR_Texture_Draw(id, 0, 0, 80, 4, 2, 2, 0, 0xFFFFFF, 1));
    const Image img = FlushAndReadFrame("warm_builtins_after");
    EXPECT_TRUE(PixelIs(img, 10, 10, {200, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 42, 6, {128, 0, 0, 255}, 1));      // red quadrant, tinted
    EXPECT_TRUE(PixelIs(img, 52, 16, {128, 128, 128, 255}, 1)); // white quadrant, tinted
    EXPECT_TRUE(PixelIs(img, 82, 6, {255, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 92, 6, {0, 255, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 82, 16, {0, 0, 255, 255}));
    EXPECT_TRUE(PixelIs(img, 30, 30, {10, 20, 30, 255}));
    GR_Texture_Free(id);
}

} // namespace
