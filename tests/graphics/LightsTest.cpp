// Lights: the script-side records the getters read back, the lit built-in pair drawing quads that
// face towards and away from a directional light and stand inside and outside a point light's
// range, and the index checks.
#include "ScriptGraphicsFixture.h"

namespace {

struct V36 {
    float x, y, z, nx, ny, nz;
    std::uint32_t c;
    float u, v;
};

// A white 20 x 20 quad of the 36-byte format at (x, y) with one normal for all its corners.
void LitQuad(float x, float y, float nx, float ny, float nz) {
    auto* v = static_cast<V36*>(VertexBuilder_AllocVertices(kPrimTriangleList, nullptr, 36, 6));
    const float xs[6] = {x, x + 20, x + 20, x + 20, x, x}, ys[6] = {y, y, y + 20, y + 20, y + 20, y};
    for (int i = 0; i < 6; ++i) v[i] = {xs[i], ys[i], 0, nx, ny, nz, 0xFFFFFFFFu, 0, 0};
}

using LightsTest = ScriptGraphicsTest;

TEST_F(LightsTest, DirectionalLightLightsTheFacingQuadOnly) {
    // Red light travelling along +z; ambient grey 0x20.
    Call("draw_light_define_direction", {Num(0), Num(0), Num(0), Num(5), Num(0x0000FF)});
    Call("draw_light_enable", {Num(0), Bool(true)});
    Call("draw_light_define_ambient", {Num(0x202020)});
    Call("draw_set_lighting", {Bool(true)});
    LitQuad(10, 10, 0, 0, -1); // faces the light
    LitQuad(40, 10, 0, 0, 1);  // faces away: ambient alone
    Call("draw_light_enable", {Num(0), Bool(false)});
    LitQuad(70, 10, 0, 0, -1); // light off: ambient alone
    Call("draw_set_lighting", {Bool(false)});
    LitQuad(100, 10, 0, 0, 1); // lighting off: the vertex colour
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    EXPECT_TRUE(PixelIs(img, 20, 20, {255, 32, 32, 255}, 1));
    EXPECT_TRUE(PixelIs(img, 50, 20, {32, 32, 32, 255}, 1));
    EXPECT_TRUE(PixelIs(img, 80, 20, {32, 32, 32, 255}, 1));
    EXPECT_TRUE(PixelIs(img, 110, 20, {255, 255, 255, 255}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(LightsTest, PointLightReachesOnlyWithinItsRange) {
    // A green point light in front of the quads (z = -10), range 30 around x = 20.
    Call("draw_light_define_point", {Num(3), Num(20), Num(20), Num(-10), Num(30), Num(0x00FF00)});
    Call("draw_light_enable", {Num(3), Bool(true)});
    Call("draw_set_lighting", {Bool(true)});
    LitQuad(10, 10, 0, 0, -1);  // corners sqrt(300) from the light: dot = 10 / sqrt(300)
    LitQuad(100, 10, 0, 0, -1); // about 90 units away: outside
    VertexBuilder_Flush();
    Call("draw_set_lighting", {Bool(false)});
    const Image img = ReadFrame();
    const int green = int(255.0 * 10.0 / std::sqrt(300.0));
    EXPECT_TRUE(PixelIs(img, 20, 20, {0, green, 0, 255}, 1));
    EXPECT_TRUE(PixelIs(img, 110, 20, {0, 0, 0, 255}));
}

TEST_F(LightsTest, ScriptSideRecordsReadBack) {
    Call("draw_light_define_direction", {Num(0), Num(0), Num(0), Num(-2), Num(0x0000FF)});
    EXPECT_EQ(CallNumbers("draw_light_get", {Num(0)}), (std::vector<double>{0, 0, 0, 0, -1, 1, 4278190335.0}));
    Call("draw_light_enable", {Num(0), Bool(true)});
    EXPECT_EQ(CallNumbers("draw_light_get", {Num(0)})[0], 1);
    // A point light redefined as directional loses its position on the script side.
    Call("draw_light_define_point", {Num(1), Num(1), Num(2), Num(3), Num(50), Num(0x00FF00)});
    EXPECT_EQ(CallNumbers("draw_light_get", {Num(1)}), (std::vector<double>{0, 1, 1, 2, 3, 50, 4278255360.0}));
    Call("draw_light_define_direction", {Num(1), Num(1), Num(0), Num(0), Num(0)});
    EXPECT_EQ(Lights_Definition(1).position[3], 0.0f);
    // A light never defined reports 0 for everything.
    EXPECT_EQ(CallNumbers("draw_light_get", {Num(7)}), (std::vector<double>{0, 0, 0, 0, 0, 0, 0}));
    // The ambient colour reads back as given; the lit shader sees alpha 1.
    Call("draw_light_define_ambient", {Num(0x123456)});
    EXPECT_EQ(CallNum("draw_light_get_ambient"), 1193046.0);
    float block[132];
    Lights_FillConstants(block);
    EXPECT_FLOAT_EQ(block[3], 1.0f);
    EXPECT_FLOAT_EQ(block[0], float(0x56) / 255.0f);
    // A disabled light's entries are neutral; light 0 is enabled and directional.
    EXPECT_EQ(std::vector<float>(block + 4 + 8, block + 4 + 16), (std::vector<float>{0, 1, 0, 1, 0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(block[4 + 2], -1.0f);
    EXPECT_EQ(CallNum("draw_get_lighting"), 0);
    Call("draw_set_lighting", {Bool(true)});
    EXPECT_EQ(CallNum("draw_get_lighting"), 1);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(kRsLighting), 1u);
    // User shaders: w of direction and range follow the enabled flag.
    float ambient[4], dir[32], posRange[32], colour[32];
    Lights_FillShaderValues(ambient, dir, posRange, colour);
    EXPECT_FLOAT_EQ(dir[3], 1.0f);
    EXPECT_FLOAT_EQ(dir[7], 0.0f);
    EXPECT_FLOAT_EQ(ambient[3], 0.0f);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(LightsTest, BadIndicesReportAndChangeNothing) {
    const std::string range = "Light index out of range - must be between 0 and 7 (inclusive)";
    Call("draw_light_define_direction", {Num(8), Num(0), Num(0), Num(1), Num(0xFF)});
    Call("draw_light_define_point", {Num(-1), Num(0), Num(0), Num(0), Num(5), Num(0xFF)});
    Call("draw_light_enable", {Num(8), Bool(true)});
    EXPECT_EQ(Errors(), (std::vector<std::string>{range, range, range}));
    EXPECT_TRUE(Call("draw_light_get", {Num(8)}).Kind() == VALUE_UNDEFINED);
    EXPECT_TRUE(Call("draw_light_get", {}).Kind() == VALUE_UNDEFINED);
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"draw_light_get() - light index out of range",
                                        "draw_light_get() - wrong number of arguments - should take light index"}));
    for (int i = 0; i < kLightCount; ++i) EXPECT_EQ(Lights_Definition(i).colour[3], 0.0f) << i;
}

} // namespace
