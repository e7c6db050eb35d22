// What the device draws, read back through the runner's own read-back: clears, each primitive
// type, blend modes, every textured-quad form, surfaces drawn into one another and the y
// orientation of surfaces and of the window.
#include "support/GraphicsFixture.h"

#include "Host/Video/GLContext.h"
#include "support/TestConsole.h"

#include <cmath>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace graphics_pixel_tests {

namespace {

using PixelTest = GraphicsFixture;

// The frame presented, then the window's pixels read back (top row first).
Image PresentAndReadWindow() {
    // Ends the open frame, since the window holds the picture once it is presented. No frame is
    // open afterwards, so a test calls GR_BeginFrame again before it returns.
    GR_EndFrame(true);
    Image window;
    window.w = kGfxW;
    window.h = kGfxH;
    window.px.resize(std::size_t(kGfxW) * kGfxH * 4);
    // A failed read empties px, which lets a caller tell it from a window that is really black.
    if (!Window_GL().ReadPixels(kGfxW, kGfxH, window.px.data())) window.px.clear();
    return window;
}

TEST_F(PixelTest, WholeTargetClearFillsEveryPixel) {
    GR_D3D_Clear(Word(30, 90, 156), 1.0f, 0, 7);
    const Image img = ReadFrame();
    // The nine points are the corners, the edge middles and the centre of the 160 x 120 target, so
    // a clear that stops short of a side is caught.
    for (int y : {0, 59, 119})
        for (int x : {0, 80, 159}) EXPECT_TRUE(PixelIs(img, x, y, {30, 90, 156, 255}));
}

TEST_F(PixelTest, PartialViewportClearChangesOnlyTheViewport) {
    GR_SetViewport(0, 0, kGfxW / 2, kGfxH);
    GR_D3D_Clear(Word(200, 10, 10), 1.0f, 0, 1);
    GR_SetViewport(0, 0, kGfxW, kGfxH);
    const Image img = ReadFrame();
    EXPECT_TRUE(PixelIs(img, 10, 60, {200, 10, 10, 255}));
    // Columns 79 and 80 lie on either side of the viewport's edge (160 / 2 = 80): a clear one
    // column too wide or too narrow fails one of these two checks.
    EXPECT_TRUE(PixelIs(img, 79, 5, {200, 10, 10, 255}));
    EXPECT_TRUE(PixelIs(img, 80, 60, {0, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 150, 100, {0, 0, 0, 255}));
    // The render states and matrices are as before: a fill still lands where the view puts it.
    FillRect(100, 10, 120, 30, Word(0, 255, 0));
    VertexBuilder_Flush();
    EXPECT_TRUE(PixelIs(ReadFrame(), 110, 20, {0, 255, 0, 255}));
}

// The quad of a partial clear is not fogged: its pixels take the clear colour whatever fog a draw
// would have.
TEST_F(PixelTest, APartialClearIsNotFogged) {
    RenderStateManager& m = g_RenderStateManager;
    m.SetRenderState(kRsFogEnable, 1);
    // Green, so that fog would show at once on the red clear. With linear fog from -1 to 0 the
    // share of the draw's own colour at depth 0 is (0 - 0) / (0 - -1) = 0, which would leave pure
    // fog colour.
    m.SetRenderState(kRsFogColour, Word(0, 255, 0, 0));
    m.SetRenderState(kRsFogStart, RenderState_FloatBits(-1.0f)); // full fog at every depth from 0
    m.SetRenderState(kRsFogEnd, RenderState_FloatBits(0.0f));
    VertexBuilder_Flush();
    GR_SetViewport(0, 0, kGfxW / 2, kGfxH);
    GR_D3D_Clear(Word(200, 10, 10), 1.0f, 0, 1);
    GR_SetViewport(0, 0, kGfxW, kGfxH);
    EXPECT_TRUE(PixelIs(ReadFrame(), 10, 60, {200, 10, 10, 255}));
    // The state manager is global, so fog left on would reach whatever is drawn next.
    m.SetRenderState(kRsFogEnable, 0);
}

// A colour clear with flag 8 clears only the colour targets whose bits 0x1000000 << slot it holds.
TEST_F(PixelTest, AClearWithFlagEightClearsOnlyTheNamedSlots) {
    const int a = GR_Texture_CreateSurface(16, 16, true, kSurfaceRGBA8);
    const int b = GR_Texture_CreateSurface(16, 16, true, kSurfaceRGBA8);
    NativeTexture* na = GR_Texture_GetHandle(a);
    NativeTexture* nb = GR_Texture_GetHandle(b);
    ASSERT_TRUE(GR_D3D_PushTarget());
    GR_D3D_SetTarget(0, na, nullptr);
    GR_D3D_SetTarget(1, nb, nullptr);
    GR_SetViewport(0, 0, 16, 16);
    // Without flag 8 the clear reaches both slots. The blue found in a at the end comes from here,
    // and b must lose it to the next clear.
    GR_D3D_Clear(Word(0, 0, 255), 1.0f, 0, 1);
    // The flags come to 0x2000009: colour, flag 8 and the bit of slot 1. Slot 0's bit, 0x1000000,
    // is absent, so a keeps its blue.
    GR_D3D_Clear(Word(255, 0, 0), 1.0f, 0, 1 | 8 | (0x1000000u << 1));
    GR_D3D_SetTarget(1, nullptr, nullptr);
    GR_D3D_PopTarget();
    GR_SetViewport(0, 0, kGfxW, kGfxH);
    EXPECT_TRUE(PixelIs(ReadTexture(na), 8, 8, {0, 0, 255, 255}));
    EXPECT_TRUE(PixelIs(ReadTexture(nb), 8, 8, {255, 0, 0, 255}));
    GR_Texture_Free(a);
    GR_Texture_Free(b);
}

struct PrimitiveCase {
    const char* name;
    // GoogleTest finds PrintTo by argument lookup and prints the case's name in its reports
    // instead of the bytes of the struct.
    friend void PrintTo(const PrimitiveCase& c, std::ostream* os) { *os << c.name; }
    int primitive;
    // x and y alternate, so the length must be even: the test takes half of it as the vertex
    // count.
    std::vector<float> xy; // vertex positions
    int probeX, probeY;    // a pixel the primitive covers
    int missX, missY;      // a pixel it leaves alone
};

class PrimitiveTest : public GraphicsFixture, public ::testing::WithParamInterface<PrimitiveCase> {};

// Writes the case's points straight into the vertex builder's memory in one colour, flushes them
// as a single batch, then checks one pixel inside the shape and one outside.
TEST_P(PrimitiveTest, CoversItsPixels) {
    const PrimitiveCase& c = GetParam();
    // Three floats and a colour word make 16 bytes, the vertex size passed to
    // VertexBuilder_AllocVertices. A member added here must change that number too, or the
    // vertices are read at the wrong places.
    struct V {
        float x, y, z;
        std::uint32_t c;
    };
    const int n = int(c.xy.size() / 2);
    auto* v = static_cast<V*>(VertexBuilder_AllocVertices(c.primitive, nullptr, 16, n));
    for (int i = 0; i < n; ++i) v[i] = {c.xy[2 * i], c.xy[2 * i + 1], 0, Word(255, 200, 0)};
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    EXPECT_TRUE(PixelIs(img, c.probeX, c.probeY, {255, 200, 0, 255})) << c.name;
    EXPECT_TRUE(PixelIs(img, c.missX, c.missY, {0, 0, 0, 255})) << c.name;
}

// Each probe is picked to need the right assembly. Half coordinates put points and lines on pixel
// centres: 20.5 is column 20. The line strip is probed on its second segment, which exists only if
// vertex 2 is shared. The triangle's long side is x + y = 110, so (20, 20) is in and (90, 90) is
// out. The strip's (45, 45) is in its second triangle, past x + y = 60. The fan's (12, 48) is in
// its last triangle, between the centre and the bottom edge.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PrimitiveTest,
    ::testing::Values(PrimitiveCase{"points", kPrimPointList, {20.5f, 20.5f, 40.5f, 30.5f}, 20, 20, 21, 21},
                      PrimitiveCase{"lines", kPrimLineList, {10, 10.5f, 60, 10.5f}, 30, 10, 30, 12},
                      PrimitiveCase{"line strip", kPrimLineStrip, {10, 40.5f, 60.5f, 40.5f, 60.5f, 90}, 60, 70, 30, 60},
                      PrimitiveCase{"triangles", kPrimTriangleList, {10, 10, 100, 10, 10, 100}, 20, 20, 90, 90},
                      PrimitiveCase{"strip", kPrimTriangleStrip, {10, 10, 10, 50, 50, 10, 50, 50}, 45, 45, 55, 45},
                      PrimitiveCase{"fan", kPrimTriangleFan, {30, 30, 10, 10, 50, 10, 50, 50, 10, 50}, 12, 48, 55, 30}),
    [](const ::testing::TestParamInfo<PrimitiveCase>& i) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "line
        // strip" becomes "line_strip".
        std::string n = i.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

struct BlendCase {
    const char* name;
    friend void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.name; }
    int mode;      // GR_SetBlendMode kind, or -1 for blending off
    int op;        // colour blend operation (state 36)
    Rgba expected; // red at half alpha over (0, 0, 200)
};

class BlendTest : public GraphicsFixture, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendTest, MixesSourceOverDestination) {
    const BlendCase& c = GetParam();
    GR_D3D_Clear(Word(0, 0, 200), 1.0f, 0, 7);
    if (c.mode < 0)
        g_RenderStateManager.SetRenderState(kRsBlendEnable, 0);
    else
        GR_SetBlendMode(c.mode);
    g_RenderStateManager.SetRenderState(kRsBlendOp, std::uint32_t(c.op));
    FillRect(20, 20, 80, 80, Word(255, 0, 0, 128));
    // The rectangle is flushed while the case's operation is still set. The reset after it keeps
    // the operation from reaching the next case through the global state manager.
    VertexBuilder_Flush();
    g_RenderStateManager.SetRenderState(kRsBlendOp, 0);
    EXPECT_TRUE(PixelIs(ReadFrame(), 50, 50, c.expected, 2)) << c.name;
}

// Half alpha is 128 / 255 = 0.502. Normal: red 255 x 0.502 = 128, blue 200 x 0.498 = 100, alpha
// 128 x 0.502 + 255 x 0.498 = 191. Additive keeps the whole destination, so alpha reaches 64 + 255
// and clamps to 255. Maximum ignores the factors for colour, giving 255 and 200, while its alpha
// of 191 is still the normal sum. Reverse subtract takes red below 0, which clamps to 0, and its
// alpha still adds.
INSTANTIATE_TEST_SUITE_P(Modes, BlendTest,
                         ::testing::Values(BlendCase{"normal", 0, 0, {128, 0, 100, 191}},
                                           BlendCase{"additive", 1, 0, {128, 0, 200, 255}},
                                           BlendCase{"off", -1, 0, {255, 0, 0, 128}},
                                           BlendCase{"maximum", 0, 4, {255, 0, 200, 191}},
                                           BlendCase{"reverse_subtract", 1, 1, {0, 0, 200, 255}}),
                         [](const ::testing::TestParamInfo<BlendCase>& i) { return std::string(i.param.name); });

struct QuadProbe {
    int x, y;
    Rgba colour;
};
struct QuadCase {
    const char* name;
    friend void PrintTo(const QuadCase& c, std::ostream* os) { *os << c.name; }
    // Selects the draw call in the switch of the test below, so the two lists of numbers must stay
    // in step.
    int form;
    std::vector<QuadProbe> probes;
};

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255};

class QuadTest : public GraphicsFixture, public ::testing::WithParamInterface<QuadCase> {};

TEST_P(QuadTest, LandsWhereItsTransformPutsIt) {
    const QuadCase& c = GetParam();
    GR_SetTextureInterpolation(false); // point sampling: quadrant colours stay exact at every scale
    // An 8 x 8 texture of four 4 x 4 quadrants: red and green on top, blue and white below. Four
    // different colours make a flip, a turn or a wrong source part visible.
    const int id = QuadrantTexture();
    ASSERT_GE(id, 0);
    // The entry covers the whole texture with no offset, so drawing it as an item must show the
    // same quadrants as drawing the texture itself.
    TexturePageEntry entry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, std::int16_t(id)};
    const float halfPi = 1.5707964f;
    switch (c.form) {
        case 0:
            EXPECT_TRUE(GR_Texture_Draw(id, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1));
            break;
        case 1:
            EXPECT_TRUE(GR_Texture_Draw(id, 0, 0, 20, 20, 4, 4, 0, 0xFFFFFF, 1));
            break;
        // Turned a quarter anticlockwise about (60, 60): the top edge now runs upwards.
        case 2:
            // A texel offset (u, v) lands at (60 + 4v, 60 - 4u). Green's (7, 1) therefore comes to
            // (64, 32), above red, and nothing falls below y 60.
            EXPECT_TRUE(GR_Texture_Draw(id, 0, 0, 60, 60, 4, 4, halfPi, 0xFFFFFF, 1));
            break;
        // The origin at the texture's centre: the quad is centred on the point.
        case 3:
            // The origin is scaled too: 4 x 4 = 16 pixels, so the quad runs from 64 to 96 across
            // and from 44 to 76 down.
            EXPECT_TRUE(GR_Texture_Draw(id, 4, 4, 80, 60, 4, 4, 0, 0xFFFFFF, 1));
            break;
        case 4:
            // The part is the green quadrant alone, 4 x 4 texels drawn 16 pixels wide, so it ends
            // at 36 and the probe at 37 is background.
            EXPECT_TRUE(GR_Texture_DrawPart(id, 4, 0, 4, 4, 20, 20, 4, 4, 0, 0xFFFFFF, 1));
            break;
        case 5:
            EXPECT_TRUE(GR_Texture_DrawItemPos(&entry, 20, 20, 100, 20, 100, 60, 20, 60, 0xFFFFFF, 1));
            break;
        case 6:
            // Tiles are 16 pixels wide and fill a 64 x 32 area. Pixel (50, 26) is at (2, 10)
            // within its tile, hence blue, and 70 is past the area.
            EXPECT_TRUE(GR_Texture_DrawTiled(id, 0, 0, 0, 0, 2, 2, true, true, 0, 0, 64, 32, 0xFFFFFF, 1));
            break;
        case 7:
            // Colours hold red in the low byte, so 0x00FFFF is yellow: it turns the white quadrant
            // yellow and leaves the red one as it is.
            EXPECT_TRUE(GR_Texture_DrawItem(&entry, 0, 0, 30, 30, 2, 2, 0, 0x00FFFF, 1));
            break;
        case 8:
            // The source is the white quadrant, so the red that is read can only come from the
            // four corner colours.
            EXPECT_TRUE(
                GR_Texture_DrawGeneral(id, 4, 4, 4, 4, 20, 20, 8, 8, 0, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 1));
            break;
        case 9:
            EXPECT_TRUE(GR_Texture_DrawSimple(id, 100, 100));
            break;
        default:
            break;
    }
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    for (const QuadProbe& p : c.probes) EXPECT_TRUE(PixelIs(img, p.x, p.y, p.colour, 1)) << c.name;
    // Freed after the flush and the read, when no batch waits to be drawn with it.
    GR_Texture_Free(id);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, QuadTest,
    ::testing::Values(
        QuadCase{"plain", 0, {{11, 11, kRed}, {16, 11, kGreen}, {11, 16, kBlue}, {16, 16, kWhite}, {19, 19, kBlack}}},
        QuadCase{"scaled", 1, {{22, 22, kRed}, {50, 22, kGreen}, {22, 50, kBlue}, {50, 50, kWhite}, {53, 53, kBlack}}},
        QuadCase{"rotated", 2, {{64, 56, kRed}, {64, 32, kGreen}, {88, 56, kBlue}, {88, 32, kWhite}, {64, 64, kBlack}}},
        QuadCase{"origin", 3, {{66, 46, kRed}, {94, 46, kGreen}, {66, 74, kBlue}, {94, 74, kWhite}}},
        QuadCase{"part", 4, {{22, 22, kGreen}, {34, 34, kGreen}, {37, 37, kBlack}}},
        QuadCase{"four_points", 5, {{30, 25, kRed}, {90, 25, kGreen}, {30, 55, kBlue}, {90, 55, kWhite}}},
        QuadCase{"tiled", 6, {{2, 2, kRed}, {18, 2, kRed}, {26, 10, kWhite}, {50, 26, kBlue}, {70, 10, kBlack}}},
        QuadCase{"item_coloured", 7, {{32, 32, kRed}, {44, 44, {255, 255, 0, 255}}}},
        QuadCase{"general", 8, {{25, 25, kRed}, {50, 50, kRed}}},
        QuadCase{"simple", 9, {{101, 101, kRed}, {106, 106, kWhite}}}),
    [](const ::testing::TestParamInfo<QuadCase>& i) { return std::string(i.param.name); });

TEST_F(PixelTest, SurfaceDrawnIntoAnotherSurfaceAndThenTheFrame) {
    const int a = GR_Texture_CreateSurface(32, 32, true, kSurfaceRGBA8);
    const int b = GR_Texture_CreateSurface(64, 64, true, kSurfaceRGBA8);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    NativeTexture* na = GR_Texture_GetHandle(a);
    NativeTexture* nb = GR_Texture_GetHandle(b);
    // A: green.
    ASSERT_TRUE(GR_D3D_PushTarget());
    GR_D3D_SetTarget(0, na, nullptr);
    GR_SetViewport(0, 0, 32, 32);
    GR_D3D_Clear(Word(0, 255, 0), 1.0f, 0, 7);
    GR_D3D_PopTarget();
    // B: dark grey with A copied into its top-left.
    ASSERT_TRUE(GR_D3D_PushTarget());
    GR_D3D_SetTarget(0, nb, nullptr);
    GR_SetViewport(0, 0, 64, 64);
    GR_D3D_Clear(Word(40, 40, 40), 1.0f, 0, 7);
    g_RenderStateManager.SetRenderState(kRsBlendEnable, 0);
    // A covers columns and rows 0 to 31 of B, so (5, 5) reads green and (40, 40) keeps the grey.
    GR_D3D_CopySurface(nb, 0, 0, na, 0, 0, 32, 32);
    GR_D3D_PopTarget();
    // The pop brings back the frame as target; the viewport and the view are set by hand so that
    // the next draw is placed in frame coordinates.
    GR_SetViewport(0, 0, kGfxW, kGfxH);
    GR_SetupView(0, 0, kGfxW, kGfxH, 0);
    const Image surface = ReadTexture(nb);
    EXPECT_TRUE(PixelIs(surface, 5, 5, kGreen));
    EXPECT_TRUE(PixelIs(surface, 40, 40, {40, 40, 40, 255}));
    // B into the frame at (50, 20), stretched to 64 x 64.
    EXPECT_TRUE(GR_Texture_Draw(b, 0, 0, 50, 20, 1, 1, 0, 0xFFFFFF, 1));
    VertexBuilder_Flush();
    const Image frame = ReadFrame();
    // Frame pixel (55, 25) is B's (5, 5) and (100, 70) is B's (50, 50). Column 45 is left of the
    // quad.
    EXPECT_TRUE(PixelIs(frame, 55, 25, kGreen, 1));
    EXPECT_TRUE(PixelIs(frame, 100, 70, {40, 40, 40, 255}, 1));
    EXPECT_TRUE(PixelIs(frame, 45, 25, kBlack));
    GR_Texture_Free(a);
    GR_Texture_Free(b);
}

TEST_F(PixelTest, SurfaceRowsAreStoredTopFirst) {
    const int s = GR_Texture_CreateSurface(16, 16, true, kSurfaceRGBA8);
    NativeTexture* n = GR_Texture_GetHandle(s);
    ASSERT_TRUE(GR_D3D_PushTarget());
    GR_D3D_SetTarget(0, n, nullptr);
    GR_SetViewport(0, 0, 16, 16);
    // The view matches the surface's size, so one unit of the rectangle is one pixel of the
    // surface.
    GR_SetupView(0, 0, 16, 16, 0);
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
    FillRect(0, 0, 4, 4, Word(255, 0, 0));
    GR_D3D_PopTarget();
    const Image img = ReadTexture(n);
    EXPECT_TRUE(PixelIs(img, 1, 1, kRed));
    // Stored bottom row first, the red of row 1 would turn up here, in row 15 - 1 = 14. The next
    // check does the same for a left-right swap.
    EXPECT_TRUE(PixelIs(img, 1, 14, kBlack));
    EXPECT_TRUE(PixelIs(img, 14, 1, kBlack));
    GR_Texture_Free(s);
}

// A texture that is a target of the current level above 0 is not bound on a stage: a colour target
// set without a depth texture stands in the level's depth slot too, and is refused as that.
TEST_F(PixelTest, ATargetOfTheLevelIsRefusedOnAStageAsTheSlotItHolds) {
    const int s = GR_Texture_CreateSurface(16, 16, true, kSurfaceRGBA8);
    const int depth = GR_Texture_CreateSurface(16, 16, false, kSurfaceDepth);
    NativeTexture* n = GR_Texture_GetHandle(s);
    // The same colour target twice, first with a depth texture of its own and then without, so
    // that the message is the one thing expected to differ.
    const struct {
        NativeTexture* depth;
        const char* line;
    } cases[] = {{GR_Texture_GetHandle(depth), "Trying to set texture that is also bound as surface - bailing...\n"},
                 {nullptr, "Trying to set texture that is also bound as depth buffer - bailing...\n"}};
    for (const auto& c : cases) {
        // A new console for each case starts empty, so the comparison below also fails if anything
        // besides the one line is printed.
        test_support::TestConsole console;
        tagIConsole* saved = g_DebugConsole;
        g_DebugConsole = &console;
        ASSERT_TRUE(GR_D3D_PushTarget());
        GR_D3D_SetTarget(0, n, c.depth);
        GR_D3D_BindStageTexture(1, n, false);
        EXPECT_EQ(GR_D3D_StageTexture(1), nullptr);
        GR_D3D_PopTarget();
        g_DebugConsole = saved;
        EXPECT_EQ(console.text, c.line);
    }
    GR_Texture_Free(s);
    GR_Texture_Free(depth);
}

TEST_F(PixelTest, TheWindowShowsTheFrameUpright) {
    FillRect(0, 0, 20, 10, Word(255, 0, 0));
    FillRect(140, 110, 160, 120, Word(0, 0, 255));
    const Image window = PresentAndReadWindow();
    ASSERT_FALSE(window.px.empty());
    EXPECT_TRUE(PixelIs(window, 2, 2, kRed));
    EXPECT_TRUE(PixelIs(window, 157, 117, kBlue));
    // Upside down, the red of row 2 would be in row 119 - 2 = 117, where black is expected.
    EXPECT_TRUE(PixelIs(window, 2, 117, kBlack));
    SavePng(window, "gfx_window_frame");
    GR_BeginFrame();
}

// The frame texture stores its bytes in the window's order: uploads into it and reads from it
// still speak RGBA, and the copy to the window keeps every channel where it was (the window shows
// only opaque pixels as they are).
TEST_F(PixelTest, TheFrameTextureTakesAndGivesRgbaWhateverItsStorageOrder) {
    // Word puts red in the low byte: Word(10, 20, 30) is 0xFF1E140A. No pixel has equal red and
    // blue, so swapped channels cannot pass unnoticed, and the third has an alpha below 255.
    const std::uint32_t patch[4] = {Word(10, 20, 30), Word(200, 100, 50), Word(1, 2, 3, 77), Word(250, 0, 128)};
    GR_D3D_UploadPixels(reinterpret_cast<const std::uint8_t*>(patch), GR_D3D_FrameTexture(), 4, 6, 2, 2);
    // Read before the present, while the frame is still open, so that both images show the same
    // upload.
    const Image frame = ReadFrame();
    const Image window = PresentAndReadWindow();
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t w = patch[k];
        const Rgba want{int(w & 255), int((w >> 8) & 255), int((w >> 16) & 255), int(w >> 24)};
        EXPECT_TRUE(PixelIs(frame, 4 + k % 2, 6 + k / 2, want));
        if (want.a == 255) {
            EXPECT_TRUE(PixelIs(window, 4 + k % 2, 6 + k / 2, want));
        }
    }
    GR_BeginFrame();
}

TEST_F(PixelTest, ReadingAroundATextureFillsTheOutsideWithZero) {
    const std::uint32_t px[4] = {Word(1, 2, 3), Word(4, 5, 6), Word(7, 8, 9), Word(10, 11, 12)};
    const int id = GR_Texture_CreateFromPixels(2, 2, px, 16, kSurfaceRGBA8, 0);
    NativeTexture* n = GR_Texture_GetHandle(id);
    // The block starts two texels left of and above the texture. Texel (0, 0) is therefore at word
    // 2 x 4 + 2 = 10, and the second row starts at 14.
    std::uint8_t* block = GR_D3D_ReadPixels(n, -2, -2, 4, 4);
    ASSERT_NE(block, nullptr);
    std::uint32_t words[16];
    std::memcpy(words, block, 64);
    // The caller owns the block that was read and frees it, here as soon as its 64 bytes are
    // copied.
    Mem_Free(block);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[10], px[0]);
    EXPECT_EQ(words[11], px[1]);
    EXPECT_EQ(words[14], px[2]);
    EXPECT_EQ(words[15], px[3]);
    EXPECT_EQ(GR_D3D_ReadPixels(n, 3, 0, 2, 2), nullptr); // starts beyond the right edge
    GR_Texture_Free(id);
}

TEST_F(PixelTest, PixelReadsComeFromTheFrameTextureEvenInsideASurface) {
    GR_D3D_Clear(Word(9, 8, 7), 1.0f, 0, 7);
    const int s = GR_Texture_CreateSurface(8, 8, true, kSurfaceRGBA8);
    ASSERT_TRUE(GR_D3D_PushTarget());
    GR_D3D_SetTarget(0, GR_Texture_GetHandle(s), nullptr);
    GR_SetViewport(0, 0, 8, 8);
    GR_D3D_Clear(Word(200, 200, 200), 1.0f, 0, 7);
    RValue value;
    // Starts out undefined, so the number compared below must have been written by GR_GetPixel.
    value.InitUndefined();
    EXPECT_TRUE(GR_GetPixel(3, 3, &value));
    // The whole word comes back as a positive number, alpha included: 0xFF070809 is 4278650889.
    // The surface's grey would mean that the current target was read.
    EXPECT_EQ(value.val, double(Word(9, 8, 7)));
    GR_D3D_PopTarget();
    GR_Texture_Free(s);
}

TEST_F(PixelTest, DepthWrittenAsFloatsReadsBackInSteps) {
    const int d = GR_Texture_CreateSurface(4, 4, false, kSurfaceDepth);
    NativeTexture* n = GR_Texture_GetHandle(d);
    ASSERT_NE(n, nullptr);
    std::vector<float> values(16, 0.25f);
    // Outside the range of a depth texture, so it must be stored as 1.
    values[5] = 1.5f;
    ASSERT_TRUE(GR_D3D_SetDepthPixels(values.data(), n));
    float* back = GR_D3D_GetDepthPixels(n);
    ASSERT_NE(back, nullptr);
    // Depth is kept in steps, so 0.25 may come back slightly off; the tolerance allows for that.
    EXPECT_NEAR(back[0], 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(back[5], 1.0f);
    Mem_Free(back);
    GR_Texture_Free(d);
}

} // namespace

} // namespace graphics_pixel_tests
