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

// Until the device's first frame is presented, colour batches and opaque white images draw with the
// textured lean program (the colour ones sampling the white texture), and with their own programs
// after: the two must make the same picture, to the byte, or the first frame would differ from the
// next ones. Between the shapes, stage 0's own texture must come back for the images.
TEST_F(WarmBuiltinsTest, ColourShapesAndOpaqueWhiteImagesAreTheSameBeforeAndAfterTheirProgramsJoin) {
    GLDraw_CreateBuiltins(); // the two programs held back, as on a new device
    GR_SetTextureInterpolation(true);
    GR_SetBlendMode(0);
    const int id = QuadrantTexture();
    ASSERT_GE(id, 0);
    auto draw = [&] {
        FillRect(0, 0, kGfxW, kGfxH, Word(10, 20, 30));
        // Scaled, turned and half off the target: filtered texels, edges and clipping.
        EXPECT_TRUE(GR_Texture_Draw(id, 0, 0, 7, 5, 9, 7, 17, 0xFFFFFF, 1));
        // Blended colour over it, the image's texture still on stage 0; then images again.
        Draw_SetAlpha(0.37f);
        FillRect(20, 10, 70, 50, Word(250, 128, 3));
        Draw_SetAlpha(1.0f);
        FillRect(90, 40, 97, 47, Word(1, 254, 77));
        // A colour-only batch with a texture on stage 0, which its own program never samples.
        struct V {
            float x, y, z;
            std::uint32_t c;
        };
        auto* v = static_cast<V*>(VertexBuilder_AllocVertices(kPrimTriangleList, GR_Texture_GetHandle(id), 16, 3));
        v[0] = {30, 60, 0, Word(90, 180, 40)};
        v[1] = {80, 62, 0, Word(200, 10, 250)};
        v[2] = {50, 90, 0, Word(90, 180, 40)};
        EXPECT_TRUE(GR_Texture_Draw(id, 0, 0, kGfxW - 30, 12, 6, 6, 0, 0xFFFFFF, 1));
        EXPECT_TRUE(GR_Texture_Draw(id, 0, 0, 100, 60, 2, 2, 0, 0x808080, 1));
        return FlushAndReadFrame("warm_later");
    };
    const GLDrawStats before = g_GLDrawStats;
    const Image standIn = draw();
    EXPECT_GE(g_GLDrawStats.standInDraws - before.standInDraws, 3);
    EXPECT_EQ(g_GLDrawStats.plainDraws, before.plainDraws);
    // The images kept their own texture after the colour shapes: the red quadrant shows.
    EXPECT_TRUE(PixelIs(standIn, kGfxW - 30 + 6, 12 + 6, {255, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(standIn, 100 + 2, 60 + 2, {128, 0, 0, 255}, 1));

    ASSERT_TRUE(GLDraw_LaterProgramsDue());
    EXPECT_FALSE(GLDraw_LaterProgramsDue()); // once
    GLDraw_WarmLaterPrograms();
    const GLDrawStats after = g_GLDrawStats;
    const Image own = draw();
    EXPECT_GT(g_GLDrawStats.plainDraws, after.plainDraws);
    EXPECT_EQ(g_GLDrawStats.standInDraws, after.standInDraws);

    ASSERT_EQ(standIn.px.size(), own.px.size());
    EXPECT_TRUE(standIn.px == own.px);
    int covered = 0;
    for (int y = 0; y < kGfxH; ++y)
        for (int x = 0; x < kGfxW; ++x) covered += !PixelIs(own, x, y, {10, 20, 30, 255});
    EXPECT_GT(covered, 1000);
    GR_Texture_Free(id);
}

} // namespace
