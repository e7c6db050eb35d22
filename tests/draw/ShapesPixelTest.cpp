// Every shape kind drawn through its built-in in the draw colour and alpha, read back from the
// frame: pixels inside the shape, pixels the shape leaves alone, and the edge cases of the rules
// (pixel offsets, limited radii, zero lengths, health bar colours, primitives).
#include "DrawCall.h"
#include "support/GraphicsFixture.h"

#include "Files/Path/Path_Class.h"
#include "Files/Sprite/Draw_Shapes.h"
#include "Files/Sprite/Draw_State.h"
#include "Files/Code/Error.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"

#include <functional>

namespace {

// Expected pixels are written red, green, blue, alpha, as ReadFrame gives them. The colour numbers
// passed to the built-ins run the other way, with red in the lowest byte, so kRed pairs with
// 0x0000FF and kBlue with 0xFF0000.
const Rgba kRed{255, 0, 0, 255}, kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255}, kGrey{128, 128, 128, 255},
    kBlue{0, 0, 255, 255};
constexpr double kRedColour = 0x0000FF, kGreenColour = 0x00FF00, kBlueColour = 0xFF0000;

// Names a pixel by its column and row, while shapes are given by their edges. Pixel n has its
// centre at n + 0.5, so a filled shape from 10 to 50 covers pixels 10 to 49 and leaves pixel 50
// alone.
struct Probe {
    int x, y;
    Rgba colour;
};
// The draw is kept as a function because googletest builds the parameters before a fixture is set
// up; it runs only inside the test body. PrintTo is found by googletest through argument-dependent
// lookup, so a failing case is reported by its name.
struct ShapeCase {
    const char* name;
    friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
    std::function<void()> draw;
    std::vector<Probe> probes;
    int tolerance = 1; // blends across a shape are probed near its corners
};

// Starts each test from the same drawing state: offsets at 0, so that shapes cover exactly the
// coordinates given, then red, alpha 1 and circle precision 24. These are set after the base SetUp
// and must be set again for each test, because tests here change the offsets, the colour and the
// precision through global state.
struct ShapesPixelTest : GraphicsFixture {
    void SetUp() override {
        GraphicsFixture::SetUp();
        g_DrawPixelOffsetX = g_DrawPixelOffsetY = 0;
        DrawCall("draw_set_colour", {kRedColour});
        DrawCall("draw_set_alpha", {1});
        Draw_SetCirclePrecision(24);
    }
    // The offsets go back to 1 and the colour to white before the base fixture is taken down, so
    // later tests in the same process don't inherit the values used here.
    void TearDown() override {
        g_DrawPixelOffsetX = g_DrawPixelOffsetY = 1;
        DrawCall("draw_set_colour", {0xFFFFFF});
        GraphicsFixture::TearDown();
    }
};

// Adds the parameter to the shared fixture in a class of its own, so that the plain TEST_F cases
// can use ShapesPixelTest without having one.
class ShapeKindTest : public ShapesPixelTest, public ::testing::WithParamInterface<ShapeCase> {};

// Shapes collect in the vertex builder, so the flush has to come between the draw and ReadFrame
// for the probes to see them. A case passes only if its probes all match, those inside the shape
// and those just beyond it.
TEST_P(ShapeKindTest, CoversItsPixelsInTheDrawColour) {
    GetParam().draw();
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    for (const Probe& p : GetParam().probes)
        EXPECT_TRUE(PixelIs(img, p.x, p.y, p.colour, GetParam().tolerance)) << GetParam().name;
}

// Serves calls whose arguments are all numbers and whose result doesn't matter. Tests that need
// the result use DrawCall, and those that pass other values, such as undefined, use
// DrawCallValues.
void Do(const char* name, std::vector<double> args) {
    DrawCall(name, std::move(args));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ShapeKindTest,
    ::testing::Values(
        ShapeCase{"point", [] { Do("draw_point", {20.5, 20.5}); }, {{20, 20, kRed}, {21, 21, kBlack}}},
        ShapeCase{"line", [] { Do("draw_line", {10.5, 30.5, 100.5, 30.5}); }, {{50, 30, kRed}, {50, 32, kBlack}}},
        ShapeCase{"wide_line",
                  [] { Do("draw_line_width", {10, 50, 100, 50, 8}); },
                  {{50, 47, kRed}, {50, 52, kRed}, {50, 56, kBlack}, {105, 50, kBlack}}},
        ShapeCase{"line_colours",
                  [] { Do("draw_line_width_colour", {10, 50, 110, 50, 8, kRedColour, kBlueColour}); },
                  {{11, 50, {252, 0, 3, 255}}, {109, 50, {3, 0, 252, 255}}},
                  6},
        ShapeCase{"filled_rectangle",
                  [] { Do("draw_rectangle", {10, 10, 50, 40, 0}); },
                  {{30, 25, kRed}, {10, 10, kRed}, {49, 39, kRed}, {50, 25, kBlack}, {30, 40, kBlack}}},
        ShapeCase{"outline_rectangle",
                  [] { Do("draw_rectangle", {10.5, 10.5, 50.5, 40.5, 1}); },
                  {{10, 25, kRed}, {50, 25, kRed}, {30, 10, kRed}, {30, 40, kRed}, {30, 25, kBlack}}},
        ShapeCase{"corner_colours",
                  [] {
                      // The first two colours belong to the top left and top right corners. The
                      // probes lie about 1.5 pixels inside a 100 pixel side, so some 1.5 percent
                      // of a neighbouring corner's colour, about 4 of 255, is already mixed in;
                      // hence the tolerance of 6.
                      Do("draw_rectangle_colour",
                         {0, 0, 100, 100, kRedColour, kGreenColour, kBlueColour, 0xFFFFFF, 0});
                  },
                  {{1, 1, {250, 5, 0, 255}}, {98, 1, {5, 250, 0, 255}}},
                  6},
        ShapeCase{"filled_circle",
                  [] { Do("draw_circle", {80, 60, 20, 0}); },
                  {{80, 60, kRed}, {80, 43, kRed}, {80, 38, kBlack}, {96, 76, kBlack}}},
        ShapeCase{"outline_circle",
                  [] { Do("draw_circle", {80.5, 60.5, 20, 1}); },
                  {{100, 60, kRed}, {80, 60, kBlack}}},
        ShapeCase{"ellipse",
                  [] { Do("draw_ellipse", {20, 20, 100, 60, 0}); },
                  {{60, 40, kRed}, {25, 40, kRed}, {60, 17, kBlack}, {22, 22, kBlack}}},
        ShapeCase{"filled_triangle",
                  [] { Do("draw_triangle", {10, 10, 100, 10, 10, 100, 0}); },
                  {{20, 20, kRed}, {90, 90, kBlack}}},
        // 0.3 is above 0: an outline, where a rectangle would read it as false.
        ShapeCase{"outline_triangle",
                  [] { Do("draw_triangle", {10.5, 10.5, 100.5, 10.5, 10.5, 100.5, 0.3}); },
                  {{50, 10, kRed}, {10, 50, kRed}, {25, 25, kBlack}}},
        ShapeCase{"rectangle_point_three_is_filled",
                  [] { Do("draw_rectangle", {10, 10, 50, 40, 0.3}); },
                  {{30, 25, kRed}}},
        ShapeCase{"round_rectangle",
                  [] { Do("draw_roundrect_ext", {10, 10, 110, 70, 40, 40, 0}); },
                  {{60, 40, kRed}, {60, 11, kRed}, {11, 40, kRed}, {11, 11, kBlack}, {109, 69, kBlack}}},
        // Radii beyond the size are limited to it: the corners meet in an ellipse.
        ShapeCase{"round_rectangle_limited",
                  [] { Do("draw_roundrect_ext", {0, 0, 100, 50, 200, 200, 0}); },
                  {{50, 25, kRed}, {50, 2, kRed}, {4, 4, kBlack}, {96, 46, kBlack}}},
        ShapeCase{"arrow",
                  [] { Do("draw_arrow", {10, 60, 110, 60, 30}); },
                  {{100, 60, kRed}, {85, 65, kRed}, {85, 72, kBlack}}},
        ShapeCase{"arrow_of_zero_length", [] { Do("draw_arrow", {5, 5, 5, 5, 10}); }, {{5, 5, kBlack}}},
        ShapeCase{"line_width_of_zero_length", [] { Do("draw_line_width", {5, 5, 5, 5, 4}); }, {{5, 5, kBlack}}},
        ShapeCase{"button_up",
                  [] { Do("draw_button", {10, 10, 110, 90, 1}); },
                  {{60, 50, kRed}, {11, 11, kWhite}, {108, 88, kGrey}}},
        ShapeCase{"button_down", [] { Do("draw_button", {10, 10, 110, 90, 0}); }, {{11, 11, kGrey}, {108, 88, kWhite}}},
        ShapeCase{"healthbar_half",
                  [] {
                      // The bar is 100 pixels wide, so an amount of 50 fills it from x = 10 to 60.
                      // The fill is halfway between the low colour, red, and the high colour,
                      // green, which gives 128, 128, 0. Pixel 90 lies past the fill and shows the
                      // blue back.
                      Do("draw_healthbar",
                         {10, 10, 110, 30, 50, kBlueColour, kRedColour, kGreenColour, 0, 1, 1});
                  },
                  {{30, 20, {128, 128, 0, 255}}, {90, 20, kBlue}}},
        ShapeCase{"healthbar_empty",
                  [] {
                      // With an amount of 0 there is no fill, so pixel 30, which is filled at an
                      // amount of 50, shows the back colour.
                      Do("draw_healthbar",
                         {10, 10, 110, 30, 0, kBlueColour, kRedColour, kGreenColour, 0, 1, 1});
                  },
                  {{30, 20, kBlue}}},
        ShapeCase{"healthbar_full_from_the_right",
                  [] {
                      // An amount above 100 counts as 100: the fill has exactly the high colour
                      // and reaches both ends of the bar.
                      Do("draw_healthbar",
                         {10, 10, 110, 30, 150, kBlueColour, kRedColour, kGreenColour, 1, 1, 0});
                  },
                  {{12, 20, {0, 255, 0, 255}}, {108, 20, {0, 255, 0, 255}}}},
        ShapeCase{"healthbar_without_back",
                  [] {
                      // A quarter of the way from red to green is 255 * 0.75 = 191 and 255 * 0.25
                      // = 64. The direction 7 fills from the left as 0 does, here from x = 10 to
                      // 35, and with the back turned off pixel 90 keeps the cleared black.
                      Do("draw_healthbar",
                         {10, 10, 110, 30, 25, kBlueColour, kRedColour, kGreenColour, 7, 0, 1});
                  },
                  {{90, 20, kBlack}, {20, 20, {191, 64, 0, 255}}}},
        ShapeCase{"primitive_fan",
                  [] {
                      // The first vertex is the hub, and each later pair of neighbours makes a
                      // triangle with it: top, right and bottom. Nothing joins the last vertex
                      // (10, 50) back to (10, 10), so the left wedge stays empty and pixel (12,
                      // 30) is black. The blue vertex isn't part of the top triangle, where both
                      // red probes lie.
                      Do("draw_primitive_begin", {6});
                      Do("draw_vertex", {30, 30});
                      Do("draw_vertex", {10, 10});
                      Do("draw_vertex", {50, 10});
                      Do("draw_vertex_colour", {50, 50, kBlueColour, 1});
                      Do("draw_vertex", {10, 50});
                      Do("draw_primitive_end", {});
                  },
                  {{30, 15, kRed}, {44, 14, kRed}, {12, 30, kBlack}, {55, 30, kBlack}}},
        ShapeCase{"primitive_too_short",
                  [] {
                      // A triangle list needs three vertices, so two of them draw nothing; the
                      // single vertex given to kind 9 leaves the probed pixel black as well.
                      Do("draw_primitive_begin", {4});
                      Do("draw_vertex", {10, 10});
                      Do("draw_vertex", {50, 10});
                      Do("draw_primitive_end", {});
                      Do("draw_primitive_begin", {9});
                      Do("draw_vertex", {10, 10});
                      Do("draw_primitive_end", {});
                  },
                  {{20, 11, kBlack}}},
        ShapeCase{"half_alpha",
                  [] {
                      // Over opaque black the red becomes 255 * 0.5 = 127. Alpha is blended by the
                      // same factors, 0.5 * 0.5 + 1 * 0.5 = 0.75, which reads back as 191 and not
                      // 255. The alpha is set back to 1 here because the fixture's own TearDown
                      // lines restore only the offsets and the colour.
                      Do("draw_set_alpha", {0.5});
                      Do("draw_rectangle", {10, 10, 50, 40, 0});
                      Do("draw_set_alpha", {1});
                  },
                  {{30, 25, {127, 0, 0, 191}}}},
        ShapeCase{"clear", [] { Do("draw_clear", {kBlueColour}); }, {{5, 5, kBlue}, {150, 110, kBlue}}},
        ShapeCase{"clear_ext_of_nothing", [] { DrawCallValues("draw_clear_ext", {}); }, {{5, 5, kBlack}}}),
    [](const ::testing::TestParamInfo<ShapeCase>& i) { return std::string(i.param.name); });

// The offset is added to the second corner as given, not to the larger one after sorting. For (40,
// 40) to (30, 30) the second corner becomes 31, so the rectangle runs from 31 to 40.01: pixel 30
// is left out, 31 is painted, and 40 is not, as its centre at 40.5 lies past the edge.
TEST_F(ShapesPixelTest, PixelOffsetsMoveTheSecondCornerBeforeSorting) {
    // With the offsets at 1 the rectangle spans 0..11.01: pixel 10 is covered.
    g_DrawPixelOffsetX = g_DrawPixelOffsetY = 1;
    Do("draw_rectangle", {0, 0, 10, 10, 0});
    // Reversed corners span 1..10.01.
    Do("draw_rectangle", {40, 40, 30, 30, 0});
    VertexBuilder_Flush();
    Image img = ReadFrame();
    EXPECT_TRUE(PixelIs(img, 10, 10, kRed));
    EXPECT_TRUE(PixelIs(img, 11, 5, kBlack));
    EXPECT_TRUE(PixelIs(img, 30, 35, kBlack));
    EXPECT_TRUE(PixelIs(img, 31, 35, kRed));
    EXPECT_TRUE(PixelIs(img, 40, 35, kBlack));
    // With the offsets at 0 it spans exactly 0..10.
    g_DrawPixelOffsetX = g_DrawPixelOffsetY = 0;
    // Pixel (10, 5) was painted by the first rectangle, so without this clear the check that the
    // offset of 0 leaves it black would fail.
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
    Do("draw_rectangle", {0, 0, 10, 10, 0});
    VertexBuilder_Flush();
    img = ReadFrame();
    EXPECT_TRUE(PixelIs(img, 9, 9, kRed));
    EXPECT_TRUE(PixelIs(img, 10, 5, kBlack));
}

TEST_F(ShapesPixelTest, AClearOfPartOfTheTargetCoversItsViewportAndAnEmptyViewportDrawsNothing) {
    // The viewport is a corner and a size: x from 10 to 40 and y from 20 to 60, which holds the
    // probe at (25, 40).
    GR_SetViewport(10, 20, 30, 40);
    GR_D3D_Clear(Word(0, 0, 255), 1.0f, 0, 7);
    VertexBuilder_Flush();
    Image img = ReadFrame();
    EXPECT_TRUE(PixelIs(img, 25, 40, kBlue));
    EXPECT_TRUE(PixelIs(img, 5, 5, kBlack));
    EXPECT_TRUE(PixelIs(img, 100, 100, kBlack));
    // No viewport set yet, as at the device's start: the clear covers nothing and draws nothing.
    const std::int64_t draws = g_GLDrawStats.draws;
    // An empty viewport must leave the draw counter where it was, even after the flush. The full
    // viewport is set again before the frame is read, and the blue of the earlier clear shows that
    // the red one touched nothing.
    GR_SetViewport(0, 0, 0, 0);
    GR_D3D_Clear(Word(255, 0, 0), 1.0f, 0, 7);
    VertexBuilder_Flush();
    EXPECT_EQ(g_GLDrawStats.draws, draws);
    GR_SetViewport(0, 0, kGfxW, kGfxH);
    img = ReadFrame();
    EXPECT_TRUE(PixelIs(img, 25, 40, kBlue));
    EXPECT_TRUE(PixelIs(img, 5, 5, kBlack));
}

// A filled rectangle after a disc joins the disc's draw, and gives the pixels it gives drawn alone.
TEST_F(ShapesPixelTest, AFilledRectangleAfterADiscIsOneDrawWithItAndGivesTheSamePixels) {
    struct Case {
        const char* name;
        std::function<void()> rectangle;
    };
    const Case cases[] = {
        {"draw colour",
         [] {
             // The top edge at 40.5 runs exactly through the centres of row 40, where the
             // rasteriser's tie rule decides coverage, so a joined rectangle with slightly
             // different vertices or triangles would show up here.
             Do("draw_rectangle", {70, 40.5, 121.25, 90, 0});
         }},
        {"corner colours",
         [] {
             Do("draw_rectangle_colour", {70, 40, 120, 90, kRedColour, kGreenColour, kBlueColour, 0xFFFFFF, 0});
         }},
        {"half alpha", [] {
             // The rectangle overlaps the lower right of the disc, so with half alpha the picture
             // also depends on the order: the blue disc has to be blended first, even when both
             // shapes go out in one draw.
             Do("draw_set_alpha", {0.5});
             Do("draw_rectangle", {70, 40, 120, 90, 0});
             Do("draw_set_alpha", {1});
         }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Draws the disc and then the rectangle, with or without a flush between them. The clear
        // is flushed before the counter is read, so that only the two shapes are counted. Setting
        // the colour between them must not end the batch, or the joined picture would take two
        // draws.
        const auto picture = [&](bool flushBetween, std::int64_t* draws) {
            GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
            VertexBuilder_Flush();
            const std::int64_t before = g_GLDrawStats.draws;
            Do("draw_set_colour", {kBlueColour});
            Do("draw_circle", {80, 50, 30, 0});
            Do("draw_set_colour", {kRedColour});
            if (flushBetween) VertexBuilder_Flush();
            c.rectangle();
            VertexBuilder_Flush();
            *draws = g_GLDrawStats.draws - before;
            return ReadFrame();
        };
        std::int64_t alone = 0, joined = 0;
        const Image a = picture(true, &alone), b = picture(false, &joined);
        EXPECT_EQ(alone, 2);
        EXPECT_EQ(joined, 1);
        // The sizes are checked first and stop the test if they differ, so that the comparison
        // below is between frames of the same shape.
        ASSERT_EQ(a.px.size(), b.px.size());
        EXPECT_TRUE(a.px == b.px);
        // Pixel (110, 80) is about 42 from the disc's centre and its radius is 30, so only the
        // rectangle can paint it. This rules out two pictures that agree because both lack the
        // rectangle.
        EXPECT_FALSE(PixelIs(b, 110, 80, kBlack)); // the rectangle's, beside the disc
    }
}

// A clear writes every channel whatever the write mask: the draws after it write the masked
// channels only, as the draws before it did.
TEST_F(ShapesPixelTest, AWriteMaskHoldsForTheDrawsOnBothSidesOfAClear) {
    // White drawn through a mask of red alone leaves red on the black frame. The blue clear then
    // has to replace all of it: under the mask, that pixel would turn black instead of blue.
    g_RenderStateManager.SetRenderState(kRsColourWriteEnable, 1); // red only
    Do("draw_set_colour", {0xFFFFFF});
    Do("draw_rectangle", {0, 0, 20, 20, 0});
    VertexBuilder_Flush();
    EXPECT_TRUE(PixelIs(ReadFrame(), 10, 10, kRed));
    GR_D3D_Clear(Word(0, 0, 255), 1.0f, 0, 7);
    Do("draw_rectangle", {30, 0, 50, 20, 0});
    // The flush comes before the mask is opened again, so the second rectangle is drawn while only
    // red can be written. White over the blue clear then adds red and gives 255, 0, 255.
    VertexBuilder_Flush();
    g_RenderStateManager.SetRenderState(kRsColourWriteEnable, 15);
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    EXPECT_TRUE(PixelIs(img, 10, 10, kBlue));
    EXPECT_TRUE(PixelIs(img, 40, 10, Rgba{255, 0, 255, 255}));
}

TEST_F(ShapesPixelTest, CirclePrecisionBoundsTheOutline) {
    // At precision 4 the filled circle is a diamond: the box corner near (95, 45) stays clear.
    Do("draw_set_circle_precision", {4});
    Do("draw_circle", {80, 60, 20, 0});
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    EXPECT_TRUE(PixelIs(img, 80, 60, kRed));
    // The centre of this pixel is 13.5 right of and 12.5 above the circle's centre. That is about
    // 18.4 away, inside a round disc of radius 20, but the diamond ends where the two distances
    // add up to 20, and here they make 26.
    EXPECT_TRUE(PixelIs(img, 93, 47, kBlack));
    EXPECT_TRUE(PixelIs(img, 98, 60, kRed));
}

// A circle drawn again takes the vertices it was made with; every input that makes them tells
// one circle from another: each of these pictures is the one it gave the first time, and differs
// from the one before it.
TEST_F(ShapesPixelTest, ACircleDrawnAgainGivesThePictureItsInputsMake) {
    struct Case {
        const char* name;
        double precision, colour, x, radius, outline;
    };
    // From the second to the sixth, each case changes just one input of the case before it:
    // precision, colour, x, radius, then outline. If stored vertices were looked up without one of
    // these, the case named after it would repeat its neighbour's picture. The last two change
    // several inputs at once.
    const Case cases[] = {{"fill", 24, kRedColour, 80, 20, 0},     {"precision", 8, kRedColour, 80, 20, 0},
                          {"colour", 8, kBlueColour, 80, 20, 0},   {"place", 8, kBlueColour, 83, 20, 0},
                          {"radius", 8, kBlueColour, 83, 25, 0},   {"outline", 8, kBlueColour, 83, 25, 1},
                          {"others", 24, kGreenColour, 60, 10, 0}, {"more", 24, kGreenColour, 60, 12, 1}};
    const auto picture = [](const Case& c) {
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
        Do("draw_set_circle_precision", {c.precision});
        Do("draw_set_colour", {c.colour});
        Do("draw_circle", {c.x, 60, c.radius, c.outline});
        VertexBuilder_Flush();
        return ReadFrame();
    };
    std::vector<Image> first;
    for (const Case& c : cases) first.push_back(picture(c));
    // The first pass recorded the pictures; two more rounds in the same order draw circles that
    // were all made before. Comparing with the preceding case as well keeps the test from passing
    // when the pictures are all alike, and the first case has no predecessor to compare with.
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].name);
            const Image again = picture(cases[i]);
            EXPECT_TRUE(again.px == first[i].px);
            if (i > 0) {
                EXPECT_FALSE(again.px == first[i - 1].px);
            }
        }
}

TEST_F(ShapesPixelTest, PixelReadsOfTheTargetGiveColourNumbers) {
    Do("draw_rectangle", {0, 0, 20, 20, 0});
    VertexBuilder_Flush();
    EXPECT_EQ(DrawCall("draw_getpixel", {5, 5}).val, 255.0);
    // The plain read gives the colour alone, 0x0000FF or 255. This one adds alpha in the top byte,
    // and the result is the unsigned value 4278190335, not a negative number. A read outside the
    // target, as at x = -3, gives 0.
    EXPECT_EQ(DrawCall("draw_getpixel_ext", {5, 5}).val, double(0xFF0000FFu));
    EXPECT_EQ(DrawCall("draw_getpixel", {-3, 5}).val, 0.0);
    // Room coordinates are rounded as the view mapping rounds them, halves away from zero: -0.5
    // is the pixel left of the target.
    EXPECT_EQ(DrawCall("draw_getpixel", {0.5, 5}).val, 255.0);
    // Truncating -0.5, or rounding it to the nearest even number, would give column 0, which is
    // red and would read as 255.
    EXPECT_EQ(DrawCall("draw_getpixel", {-0.5, 5}).val, 0.0);
}

TEST_F(ShapesPixelTest, ClearsRefuseTheirWrongFormsWithTheirMessages) {
    RValue none;
    none.InitUndefined();
    RValue colour;
    colour.InitNumber(kBlueColour);
    // A colour without an alpha and a depth clear without a depth are both errors. They are
    // suppressed for these two calls only, and the black frame afterwards shows that the refused
    // colour clear painted nothing.
    g_ErrorSuppress = true;
    DrawCallValues("draw_clear_ext", {colour});
    DrawCallValues("draw_clear_depth", {});
    g_ErrorSuppress = false;
    VertexBuilder_Flush();
    EXPECT_TRUE(PixelIs(ReadFrame(), 5, 5, kBlack));
    // Colour with alpha: the colour is cleared with that alpha.
    RValue alpha;
    alpha.InitNumber(1);
    // The undefined values in the last two places are accepted as arguments left out, so the call
    // is valid with a colour and an alpha alone.
    DrawCallValues("draw_clear_ext", {colour, alpha, none, none});
    EXPECT_TRUE(PixelIs(ReadFrame(), 5, 5, kBlue));
}

TEST_F(ShapesPixelTest, PathsDrawAsLinesAtTheirPlaceOrMovedToTheGivenStart) {
    // An open straight path of 120 pixels: an L from (10.5, 60.5) to (90.5, 60.5) to (90.5, 100.5).
    const int path = Path_Add();
    CPath* p = Path_Get(path);
    // A closed path would also run from its last point back to the first, and would no longer be
    // the 120 pixel L the probes expect.
    p->SetClosed(false);
    p->AddPoint(10.5f, 60.5f, 100);
    p->AddPoint(90.5f, 60.5f, 100);
    p->AddPoint(90.5f, 100.5f, 100);
    Do("draw_path", {double(path), 0, 0, 1});
    // Not absolute: moved so that the start lands on (60.5, 10.5).
    Do("draw_path", {double(path), 60.5, 10.5, 0});
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    for (const Probe& q : std::vector<Probe>{{50, 60, kRed},
                                             {90, 80, kRed},
                                             {90, 98, kRed}, // the last sample is the path's end
                                             {50, 62, kBlack},
                                             {100, 10, kRed},
                                             {140, 30, kRed},
                                             {120, 40, kBlack}})
        EXPECT_TRUE(PixelIs(img, q.x, q.y, q.colour)) << q.x << ", " << q.y;
    // A path without length draws nothing and is no error; a missing path is.
    const int empty = Path_Add();
    // Counting reservations shows that a path without length takes no room in the vertex builder,
    // which a look at the picture couldn't tell.
    const std::int64_t before = g_VertexBuilderStats.reservations;
    Do("draw_path", {double(empty), 0, 0, 1});
    EXPECT_EQ(g_VertexBuilderStats.reservations, before);
    g_ErrorSuppress = true;
    // The flag stays set once an error has raised it, so it is cleared first to make the check
    // below speak for the missing path alone.
    g_ErrorRaised = false;
    Do("draw_path", {double(empty + 7), 0, 0, 1});
    EXPECT_TRUE(g_ErrorRaised);
    g_ErrorSuppress = g_ErrorRaised = false;
    Path_Delete(path);
    Path_Delete(empty);
}

TEST_F(ShapesPixelTest, AnIllegalPrimitiveTextureIsRefused) {
    g_ErrorSuppress = true;
    // Called directly, not through its built-in, because the returned bool tells whether the
    // primitive was begun. The texture -1 further down is accepted and gives a primitive in the
    // plain draw colour.
    EXPECT_FALSE(Draw_PrimitiveBegin(4, 5000, false));
    // A number above 16384 is still an id, never read as the address of a page entry.
    EXPECT_FALSE(Draw_PrimitiveBegin(4, 20000, false));
    EXPECT_FALSE(Draw_PrimitiveBegin(4, 0x7FFF0000, false));
    g_ErrorSuppress = false;
    EXPECT_TRUE(Draw_PrimitiveBegin(4, -1, false));
    // More than 1,001 vertices keep the first 1,001: a list of 1,002 draws 333 triangles.
    for (int i = 0; i < 1005; ++i) Draw_Vertex(float(i % 3 == 1 ? 50 : 10), float(i % 3 == 2 ? 50 : 10));
    // The loop repeats one triangle, (10, 10), (50, 10), (10, 50), so pixel (15, 15) is covered
    // whichever triples survive. Of the 1,005 vertices the last four are dropped; 333 triangles
    // use 999 of the 1,001 kept, and the two left over draw nothing.
    Draw_PrimitiveEnd();
    VertexBuilder_Flush();
    EXPECT_TRUE(PixelIs(ReadFrame(), 15, 15, kRed));
}

} // namespace
