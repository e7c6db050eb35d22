// The draw colour and alpha, circle precision, colour arithmetic, corner colours of quads and the
// shared routines, through the built-ins where scripts see them.
#include "Files/Code/Array.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Sprite/Draw_Colour.h"
#include "Files/Sprite/Draw_Shared.h"
#include "Files/Sprite/Draw_State.h"
#include "Win32/QuillfenM.h"
#include "DrawCall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

RValue Call(const char* name, std::vector<double> numbers) {
    return DrawCall(name, numbers);
}

// The draw state is global to the test program, so the fixture puts white, full alpha and no
// corner ids in place both before and after each test.
struct DrawStateTest : ::testing::Test {
    void SetUp() override {
        Draw_SetColour(0xFFFFFF);
        Draw_SetAlpha(1.0f);
        g_DrawCornerIds = false;
    }
    void TearDown() override {
        Draw_SetColour(0xFFFFFF);
        Draw_SetAlpha(1.0f);
        g_DrawCornerIds = false;
        // Circle precision outlives the test that sets it: its last case leaves 4 behind. The
        // table is therefore set up again here for whatever runs next.
        Draw_InitCircleTable();
    }
};

TEST_F(DrawStateTest, AlphaIsStoredAsATruncatedByteAndClamped) {
    struct Case {
        double set, got;
    };
    // Alpha 0.5 becomes 0.5 * 255 = 127.5, cut to 127, and reads back as 127 / 255 = 0.498;
    // rounding would have stored 128. The inputs 2 and -1 check the clamp at each end.
    for (Case c : {Case{0.5, 127.0 / 255.0}, Case{2, 1}, Case{-1, 0}, Case{1, 1}}) {
        Call("draw_set_alpha", {c.set});
        EXPECT_FLOAT_EQ(float(Call("draw_get_alpha", {}).val), float(c.got)) << c.set;
    }
}

TEST_F(DrawStateTest, ColourKeepsTwentyFourBitsAndTheAlpha) {
    Call("draw_set_alpha", {0.5});
    Call("draw_set_colour", {double(0x12345678)});
    EXPECT_EQ(Call("draw_get_colour", {}).val, double(0x345678));
    // The stored word keeps alpha in its top byte. Setting the colour replaces the low 24 bits
    // alone, so the 0x7F from alpha 0.5 survives and the 0x12 of the argument is dropped.
    EXPECT_EQ(Draw_GetColour(), 0x7F345678u);
    // Both spellings are one function.
    Call("draw_set_color", {double(0x0000FF)});
    EXPECT_EQ(Call("draw_get_color", {}).val, double(0x0000FF));
}

TEST_F(DrawStateTest, CirclePrecisionIsAMultipleOfFourFromFourToSixtyFour) {
    struct Case {
        int set, got;
    };
    // Values round down to a multiple of 4 (30 gives 28) and are then held within 4 to 64, so 3
    // and -7 both end at 4.
    for (Case c : {Case{3, 4}, Case{30, 28}, Case{100, 64}, Case{24, 24}, Case{-7, 4}}) {
        Call("draw_set_circle_precision", {double(c.set)});
        EXPECT_EQ(Call("draw_get_circle_precision", {}).val, c.got) << c.set;
        // The tables close the circle at entry n.
        EXPECT_NEAR(Draw_CircleCos()[c.got], 1.0f, 1e-5f);
        // Entry n / 4 is a quarter turn, where the sine is 1. The index is whole because n is a
        // multiple of 4: for n = 28 it is entry 7.
        EXPECT_NEAR(Draw_CircleSin()[c.got / 4], 1.0f, 1e-5f);
    }
}

TEST_F(DrawStateTest, ColourBuiltinsGiveTheStatedNumbers) {
    struct Case {
        const char* name;
        std::vector<double> args;
        double want;
    };
    // Red is the low byte, so (255, 128, 0) is 255 + 128 * 256 = 33023. A red of 300 is neither
    // clamped nor masked, while the HSV inputs are clamped. Hue runs over 255, not 360: pure green
    // is 85. Merging rounds halves to even, 127.5 to 128 but 0.5 to 0, and an amount of 2 gives
    // 510, of which the low byte 254 remains.
    const Case cases[] = {
        {"make_colour_rgb", {255, 128, 0}, 33023},        {"make_color_rgb", {300, 0, 0}, 300},
        {"make_colour_hsv", {255, 255, 255}, 0x0000FF},   {"make_colour_hsv", {21.333334, 255, 255}, 0x0080FF},
        {"make_colour_hsv", {0, 0, 128}, 0x808080},       {"make_colour_hsv", {-5, 300, 255}, 0x0000FF},
        {"colour_get_red", {double(0x123456)}, 0x56},     {"color_get_green", {double(0x123456)}, 0x34},
        {"colour_get_blue", {double(0x123456)}, 0x12},    {"colour_get_hue", {double(0xFF00FF)}, 212.5},
        {"colour_get_hue", {double(0x00FF00)}, 85},       {"colour_get_hue", {double(0xFF0000)}, 170},
        {"color_get_hue", {double(0x0080FF)}, 21.333334}, {"colour_get_saturation", {double(0xFFFFFF)}, 0},
        {"colour_get_value", {double(0x808080)}, 128},    {"merge_colour", {0x000000, 0x0000FF, 0.5}, 128},
        {"merge_color", {0x000000, 0x000001, 0.5}, 0},    {"merge_colour", {0x000000, 0x0000FF, 2}, 254},
    };
    for (const Case& c : cases) EXPECT_NEAR(Call(c.name, c.args).val, c.want, 1e-4) << c.name << " " << c.args[0];
}

TEST_F(DrawStateTest, CornerColoursCarryTheAlphaAndOptionalCornerIds) {
    std::uint32_t q[4];
    Draw_GetCornerColours(0x00FF00, 0.5f, q);
    for (std::uint32_t c : q) EXPECT_EQ(c, 0x7F00FF00u);
    // White counts by its low 24 bits whatever the top byte holds.
    Draw_GetCornerColours(0x12FFFFFF, 1.0f, q);
    for (std::uint32_t c : q) EXPECT_EQ(c, 0xFFFFFFFFu);
    // Ids stay on for the rest of this test, and TearDown sets g_DrawCornerIds back to false.
    Call("shader_enable_corner_id", {1});
    Draw_GetCornerColours(0xFFFFFF, 1.0f, q);
    // The corner's index is written into two colour bits: its bit 0 into bit 0 of the word (red)
    // and its bit 1 into bit 16 (blue). Corner 1 of white is thus 0xFFFEFFFF. Black shows that the
    // bits are set as well as cleared: its corner 3 is 0xFF010001.
    const std::uint32_t ids[4] = {0xFFFEFFFE, 0xFFFEFFFF, 0xFFFFFFFE, 0xFFFFFFFF};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q[i], ids[i]) << i;
    Draw_GetCornerColours(0x000000, 1.0f, q);
    EXPECT_EQ(q[0], 0xFF000000u);
    EXPECT_EQ(q[3], 0xFF010001u);
}

TEST_F(DrawStateTest, WhiteCornersAreReusedWithinATenThousandthOfTheAlpha) {
    std::uint32_t a[4], b[4];
    Draw_GetCornerColours(0xFFFFFF, 0.4f, a);
    // 0.40005 alone would still give byte 102; a different byte shows whether the cache held.
    Draw_GetCornerColours(0xFFFFFF, 0.40009f, b);
    EXPECT_EQ(a[0], b[0]);
    Draw_GetCornerColours(0xFFFFFF, 0.8f, b);
    // 0.8 * 255 is 204, or 0xCC: an alpha this far from the previous one must give newly computed
    // corners.
    EXPECT_EQ(b[0], 0xCCFFFFFFu);
}

struct DrawShared : ::testing::Test {
    void SetUp() override { Runner_MarkMainThread(); }
};

TEST_F(DrawShared, WrapFloatKeepsValuesInZeroToB) {
    struct Case {
        float a, b, want;
    };
    // The range is half open: -8 with b = 4 gives 0, not 4. A b of 0 returns the value unchanged
    // instead of dividing by it.
    for (Case c : {Case{-1, 4, 3}, Case{9, 4, 1}, Case{5, 0, 5}, Case{3.5f, 4, 3.5f}, Case{-8, 4, 0}})
        EXPECT_FLOAT_EQ(Math_WrapFloat(c.a, c.b), c.want) << c.a << " " << c.b;
}

TEST_F(DrawShared, PixelsBecomeNumbersOrArraysByFormat) {
    RValue v;
    v.InitUndefined();
    const std::uint8_t rgba4[2] = {0x0F, 0xF0}; // the 16 bits 0xF00F
    EXPECT_EQ(Surface_PixelToValue(v, rgba4, kSurfaceRGBA4), 1);
    // 4294901760 is 0xFFFF0000: each 4-bit F widens to FF and each 0 to 00.
    EXPECT_EQ(v.val, 4294901760.0);
    const std::uint8_t red[4] = {255, 0, 0, 255};
    EXPECT_EQ(Surface_PixelToValue(v, red, kSurfaceRGBA8), 1);
    EXPECT_EQ(v.val, double(0xFF0000FFu));
    const std::uint8_t rg[2] = {0x34, 0x12};
    Surface_PixelToValue(v, rg, kSurfaceRG8);
    EXPECT_EQ(v.val, double(0x1234));
    const float f[4] = {0.25f, 1, 2, 3};
    EXPECT_EQ(Surface_PixelToValue(v, reinterpret_cast<const std::uint8_t*>(f), kSurfaceRGBA32F), 1);
    ASSERT_EQ(Array_Length(v), 4);
    EXPECT_EQ(ArrayPayload::Item(v.pArray, 0)->val, 0.25);
    EXPECT_EQ(ArrayPayload::Item(v.pArray, 3)->val, 3);
    const float r32 = 7.5f;
    // A one-channel float format still yields an array, with the channel in item 0 and 0 in item
    // 1, so nothing remains of the four floats read before.
    Surface_PixelToValue(v, reinterpret_cast<const std::uint8_t*>(&r32), kSurfaceR32F);
    EXPECT_EQ(ArrayPayload::Item(v.pArray, 0)->val, 7.5);
    EXPECT_EQ(ArrayPayload::Item(v.pArray, 1)->val, 0);
    // The two failures can be told apart: a format that is not known returns -1 and sets the value
    // to 0, missing pixel data returns 0.
    EXPECT_EQ(Surface_PixelToValue(v, red, 7), -1);
    EXPECT_EQ(v.val, 0);
    EXPECT_EQ(Surface_PixelToValue(v, nullptr, kSurfaceRGBA8), 0);
    v.Release();
}

TEST_F(DrawShared, PushAppendsToArraysOnly) {
    RValue number;
    number.InitNumber(3);
    RValue one;
    one.InitNumber(1);
    Array_PushValue(number, one);
    EXPECT_EQ(number.Kind(), VALUE_REAL);
    // A length of -1 marks a value that is no array, which an empty array could not be confused
    // with.
    EXPECT_EQ(Array_Length(number), -1);
    RValue a;
    a.InitUndefined();
    const double two[2] = {5, 6};
    Array_CreateNumbers(a, 2, two);
    Array_PushValue(a, one);
    ASSERT_EQ(Array_Length(a), 3);
    EXPECT_EQ(ArrayPayload::Item(a.pArray, 2)->val, 1);
    const double nums[2] = {1, 2};
    const char* texts[2] = {"x", nullptr};
    // Where texts has a string it wins over the number at the same index; a null entry falls back
    // to the number.
    Array_CreateValues(a, 2, nums, texts);
    EXPECT_EQ(ArrayPayload::Item(a.pArray, 0)->Kind(), VALUE_STRING);
    EXPECT_EQ(ArrayPayload::Item(a.pArray, 1)->val, 2);
    a.Release();
}

} // namespace
