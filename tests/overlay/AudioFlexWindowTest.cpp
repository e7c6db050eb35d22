// The audio window's rows and plot limits and its drawing without an audio engine; the flex-panel
// window's preview scale, its default tree laid out and drawn, and an edit typed into its source
// that the parser refuses, keeping the last good preview, until it is taken back.
#include "OverlayFixture.h"

#include <cfloat>

namespace {
using namespace overlay_test;

TEST(AudioWindowRows, EachStateHasItsColourAndTheInitialStateNoRow) {
    const struct {
        int state;
        bool shown;
        float r, g, b;
    } rows[] = {{0, false, 0, 0, 0}, {1, true, 1, 0, 1}, {2, true, 1, 1, 1},  {3, true, 1, 1, 0},
                {4, true, 0, 1, 1},  {5, true, 1, 0, 0}, {6, false, 0, 0, 0}, {-1, false, 0, 0, 0}};
    for (const auto& row : rows) {
        float c[4] = {-1, -1, -1, -1};
        ASSERT_EQ(DebugOverlay_AudioRowColour(row.state, c), row.shown) << row.state;
        if (!row.shown) continue;
        EXPECT_EQ(c[0], row.r) << row.state;
        EXPECT_EQ(c[1], row.g) << row.state;
        EXPECT_EQ(c[2], row.b) << row.state;
        EXPECT_EQ(c[3], 1.0f) << row.state;
    }
}

TEST(AudioWindowRows, ThePlotsLimitsWidenByHalfTheRangeOrByHalfAUnit) {
    const struct {
        double lo, hi, bottom, top;
    } cases[] = {{-0.5, 0.5, -1.0, 1.0}, {0.2, 0.2, -0.3, 0.7}, {0.0, 1e-7, -0.5, 0.5000001}, {-2, 0, -3, 1}};
    for (const auto& c : cases) {
        double bottom = 0, top = 0;
        DebugOverlay_AudioYLimits(c.lo, c.hi, &bottom, &top);
        EXPECT_DOUBLE_EQ(bottom, c.bottom) << c.lo << " " << c.hi;
        EXPECT_DOUBLE_EQ(top, c.top) << c.lo << " " << c.hi;
    }
}

TEST(FlexPanelPreview, EachAxisLargerThanItsSpaceShrinksAndTheFactorsMultiply) {
    const struct {
        float w, h;
        int x, y;
        float scale;
    } cases[] = {{250, 250, 500, 1000, 0.125f},
                 {300, 300, 200, 200, 1.0f},
                 {100, 300, 200, 200, 0.5f},
                 {300, 50, 200, 200, 0.25f},
                 {10, 10, -1, -1, 1.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(DebugOverlay_FlexScale(c.w, c.h, c.x, c.y), c.scale) << c.w << "x" << c.h;
}

struct OverlayWindowsTest : OverlayTest {
    static void Open(std::uint32_t bit) {
        g_DebugOverlay.openMask |= kShown | bit;
        g_DebugOverlay.minimisedMask = 0;
    }
    static constexpr std::uint32_t kShown = 0x40000000u;
    static Uint32 Id() { return SDL_GetWindowID(static_cast<SDL_Window*>(Window_GetHandle())); }
    static void Text(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = Id();
        std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
        SDL_PushEvent(&e);
    }
    static void Key(SDL_Scancode code, SDL_Keycode sym) {
        for (const bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.windowID = Id();
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = code;
            e.key.keysym.sym = sym;
            SDL_PushEvent(&e);
            Frame();
            Frame();
        }
    }
};

TEST_F(OverlayWindowsTest, TheAudioWindowDrawsWithoutAnEngineAndListsNoSource) {
    Open(0x10);
    Image img;
    for (int f = 0; f < 4; ++f) img = Frame();
    SavePng(img, "overlay_audio_window");
    const DebugOverlayReadout r = DebugOverlay_Readout();
    EXPECT_TRUE(r.audioDebugRequested);
    EXPECT_EQ(r.audioRowsShown, 0);
    EXPECT_GT(LitPixels(img), 0);
}

TEST_F(OverlayWindowsTest, TheFlexWindowLaysOutItsTreeAndKeepsTheLastGoodPreviewWhileTheSourceIsBad) {
    Open(0x1000);
    Image img;
    for (int f = 0; f < 4; ++f) img = Frame();
    SavePng(img, "overlay_flex_window");
    DebugOverlayReadout r = DebugOverlay_Readout();
    EXPECT_EQ(r.flexMessage, "ok");
    // The root, the content, a header, two bodies and a bar of four buttons.
    EXPECT_EQ(r.flexNodesDrawn, 10);
    EXPECT_FALSE(r.flexDirty);
    EXPECT_GT(r.flexScale, 0.0f);
    EXPECT_LE(r.flexScale, 1.0f);
    // A stray word typed into the source near its start: the parser's description replaces "ok"
    // and the preview keeps the tree it had.
    PushMotion(120, 110);
    Frame();
    PushButton(true, 120, 110);
    Frame();
    PushButton(false, 120, 110);
    Frame();
    Key(SDL_SCANCODE_HOME, SDLK_HOME);
    Text("q");
    Frame();
    Frame();
    r = DebugOverlay_Readout();
    EXPECT_NE(r.flexMessage, "ok");
    EXPECT_FALSE(r.flexMessage.empty());
    EXPECT_EQ(r.flexNodesDrawn, 10);
    // Taken back, the source parses again.
    Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    r = DebugOverlay_Readout();
    EXPECT_EQ(r.flexMessage, "ok");
    EXPECT_EQ(r.flexNodesDrawn, 10);
}

// The source is read with json-c's lenient parser: single-quoted names and texts are JSON to it.
TEST_F(OverlayWindowsTest, TheFlexWindowReadsItsSourceWithTheLenientParser) {
    Open(0x1000);
    for (int f = 0; f < 4; ++f) Frame();
    DebugOverlay_SetFlexSource("{'width': 200, 'height': 100, 'nodes': [{'flex': 1}, {'position': 'absolute'}]}");
    Frame();
    Frame();
    const DebugOverlayReadout r = DebugOverlay_Readout();
    EXPECT_EQ(r.flexMessage, "ok");
    EXPECT_EQ(r.flexNodesDrawn, 3);
}

} // namespace
