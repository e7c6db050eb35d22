// Alpha test and fog as the pixels show them, for shapes and textured quads, and switched on and
// off between the draws of one frame: the device draws with a plainer program while both are off,
// and must go back to the full one the moment either is on again.
#include "support/GraphicsFixture.h"

#include "Files/Graphics_API/OpenGL/GL_DeviceStates.h"

namespace {

constexpr Rgba kCleared{0, 0, 0, 255};

struct AlphaFogCase {
    const char* name;
    friend void PrintTo(const AlphaFogCase& c, std::ostream* os) { *os << c.name; }
    bool alphaTest;
    int alphaRef;
    bool fog;
    int alpha;     // of the red fill or of the white-tinted quad's draw alpha
    Rgba expected; // over the black clear; the fog colour is green
};

class AlphaFogTest : public GraphicsFixture, public ::testing::WithParamInterface<AlphaFogCase> {
protected:
    static void SetStates(bool alphaTest, int ref, bool fog) {
        g_RenderStateManager.SetRenderState(kRsAlphaTestEnable, alphaTest ? 1 : 0);
        g_RenderStateManager.SetRenderState(kRsAlphaRef, std::uint32_t(ref));
        g_RenderStateManager.SetRenderState(kRsFogEnable, fog ? 1 : 0);
        g_RenderStateManager.SetRenderState(kRsFogColour, 0x00FF00);
        // A one-unit range far behind every vertex: the fog factor is 1 wherever fog is on.
        g_RenderStateManager.SetRenderState(kRsFogStart, RenderState_FloatBits(-1.0e6f));
        g_RenderStateManager.SetRenderState(kRsFogEnd, RenderState_FloatBits(-1.0e6f + 1.0f));
    }
    void TearDown() override {
        SetStates(false, 0, false);
        GraphicsFixture::TearDown();
    }
};

TEST_P(AlphaFogTest, ShapesAndQuadsShowTheStates) {
    const AlphaFogCase& c = GetParam();
    SetStates(c.alphaTest, c.alphaRef, c.fog);
    FillRect(10, 10, 50, 50, Word(255, 0, 0, c.alpha));
    VertexBuilder_Flush();
    // The quad of a red texture (the quadrant texture's top-left quarter), drawn at the same alpha.
    GR_SetTextureInterpolation(false);
    const int id = QuadrantTexture();
    ASSERT_GE(id, 0);
    EXPECT_TRUE(GR_Texture_DrawPart(id, 0, 0, 4, 4, 80, 10, 10, 10, 0, 0xFFFFFF, float(c.alpha) / 255.0f));
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    EXPECT_TRUE(PixelIs(img, 30, 30, c.expected, 2)) << c.name << " (shape)";
    EXPECT_TRUE(PixelIs(img, 100, 30, c.expected, 2)) << c.name << " (quad)";
    EXPECT_TRUE(PixelIs(img, 60, 60, kCleared)) << c.name;
    GR_Texture_Free(id);
}

// Blending is the normal source-over: alpha a gives a * colour and a * a + (1 - a) * 255 alpha.
INSTANTIATE_TEST_SUITE_P(
    States, AlphaFogTest,
    ::testing::Values(AlphaFogCase{"both_off", false, 0, false, 100, {100, 0, 0, 194}},
                      AlphaFogCase{"alpha_test_drops_faint", true, 128, false, 100, kCleared},
                      AlphaFogCase{"alpha_test_keeps_strong", true, 128, false, 200, {200, 0, 0, 212}},
                      AlphaFogCase{"alpha_test_drops_at_equal_ref", true, 255, false, 255, kCleared},
                      AlphaFogCase{"fog_paints_its_colour", false, 0, true, 255, {0, 255, 0, 255}},
                      AlphaFogCase{"fog_and_alpha_test", true, 128, true, 100, kCleared}),
    [](const ::testing::TestParamInfo<AlphaFogCase>& i) { return std::string(i.param.name); });

TEST_F(AlphaFogTest, SwitchingBetweenDrawsOfOneFrameFollowsTheStates) {
    // Off, fog, off, alpha test (dropping the fill), off: each rectangle shows its own states.
    const struct {
        bool alphaTest, fog;
        Rgba expected;
    } steps[] = {{false, false, {255, 0, 0, 255}},
                 {false, true, {0, 255, 0, 255}},
                 {false, false, {255, 0, 0, 255}},
                 {true, false, kCleared},
                 {false, false, {255, 0, 0, 255}}};
    float x = 5;
    for (const auto& s : steps) {
        SetStates(s.alphaTest, 255, s.fog);
        FillRect(x, 10, x + 20, 30, Word(255, 0, 0, 255));
        VertexBuilder_Flush();
        x += 30;
    }
    const Image img = ReadFrame();
    x = 15;
    for (const auto& s : steps) {
        EXPECT_TRUE(PixelIs(img, int(x), 20, s.expected)) << "rectangle at " << x;
        x += 30;
    }
}

// The fog colour again, after every state was restored (which dirties every constant block),
// then another and the first once more: each rectangle shows the colour it was drawn with.
TEST_F(AlphaFogTest, AFogColourSetBackAfterAnotherReachesTheDraw) {
    const std::uint32_t colours[] = {0x00FF00, 0x00FF00, 0xFF0000, 0x00FF00};
    const Rgba shown[] = {{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}};
    for (int i = 0; i < 4; ++i) {
        SetStates(false, 0, true);
        g_RenderStateManager.SetRenderState(kRsFogColour, colours[i]);
        const float x = 5.0f + 30.0f * float(i);
        FillRect(x, 10, x + 20, 30, Word(255, 0, 0, 255));
        VertexBuilder_Flush();
        GR_D3D_SaveDeviceStates();
        GR_D3D_RestoreDeviceStates();
    }
    const Image img = ReadFrame();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(PixelIs(img, 15 + 30 * i, 20, shown[i], 2)) << "rectangle " << i;
}

} // namespace

namespace {
// The alpha test discards a pixel when the reference is at or above its alpha, compared as the
// bytes they are: alpha k is dropped at reference k and k + 1 and kept at k - 1, for every k.
// Blending is off, so a kept pixel shows its red even at alpha 0. Each reference has a 16 x 16
// block, pixel k at (k mod 16, k / 16).
TEST_F(AlphaFogTest, ReferenceComparesExactlyWithEveryByteAlpha) {
    g_RenderStateManager.SetRenderState(kRsBlendEnable, 0);
    const int offsets[] = {-1, 0, 1};
    for (int b = 0; b < 3; ++b) {
        for (int k = 0; k < 256; ++k) {
            SetStates(true, k + offsets[b], false);
            const float x = float(b * 20 + k % 16), y = float(k / 16);
            FillRect(x, y, x + 1, y + 1, Word(255, 0, 0, k));
            VertexBuilder_Flush();
        }
    }
    g_RenderStateManager.SetRenderState(kRsBlendEnable, 1);
    const Image img = ReadFrame();
    for (int b = 0; b < 3; ++b) {
        std::string wrong;
        for (int k = 0; k < 256; ++k) {
            const bool kept = img.At(b * 20 + k % 16, k / 16).r == 255;
            if (kept != (offsets[b] < 0)) wrong += " " + std::to_string(k);
        }
        EXPECT_EQ(wrong, "") << "alphas misjudged at reference alpha " << std::showpos << offsets[b];
    }
}
} // namespace
