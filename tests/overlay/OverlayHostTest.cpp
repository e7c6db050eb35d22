// The debug overlay drawn over real frames: hidden it draws nothing, shown its FPS window appears
// after five frames and plots one sample per frame shown, its timing strip and frame-rate figures
// follow the frame's bars (on a fake clock), and ImGui receives the frame's keys and mouse.
#include "OverlayFixture.h"

#include "Files/Base/IniFile.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Object/Object_Services.h"
#include "Files/Option/Options.h"
#include "Files/Option/OptionsIni.h"
#include "Files/Variable/Variable.h"
#include "Files/Networking/Net_Socket.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/GameHeader.h"
#include "Win32/QuillfenM.h"

#include <cstring>
#include <string>

namespace {
using namespace overlay_test;

TEST_F(OverlayTest, HiddenDrawsNothingShownDrawsTheFpsWindowAfterFiveFrames) {
    for (int f = 0; f < 8; ++f) {
        const Image img = Frame();
        ASSERT_EQ(LitPixels(img), 0) << "hidden, frame " << f;
        EXPECT_EQ(DebugOverlay_Readout().verticesDrawn, 0);
    }
    EXPECT_TRUE(DebugOverlay_Readout().initialised);
    EXPECT_EQ(DebugOverlay_Readout().windowCount, 8);
    ShowFps();
    // The menu bar is drawn from the first shown frame, the FPS window only from the sixth.
    int fpsVertices[8] = {};
    for (int f = 0; f < 8; ++f) {
        const Image img = Frame();
        EXPECT_GT(LitPixels(img), 0) << f;
        fpsVertices[f] = DebugOverlay_Readout().verticesDrawn;
        if (f == 7) SavePng(img, "overlay_fps_window");
    }
    EXPECT_EQ(fpsVertices[0], fpsVertices[4]) << "the FPS window is absent for five drawn frames";
    // ImGui keeps a new window that fits its content hidden for its first frame.
    EXPECT_GT(fpsVertices[6], fpsVertices[4]);
    // Hidden again: nothing drawn, whatever was open.
    g_DebugOverlay.openMask &= ~0x40000000u;
    const Image hidden = Frame();
    EXPECT_EQ(LitPixels(hidden), 0);
    EXPECT_EQ(DebugOverlay_Readout().verticesDrawn, 0);
}

// The start-up options open the overlay itself, not a copy of its masks.
TEST_F(OverlayTest, TheDebugOptionsAndTheIniDebugKeyOpenTheOverlay) {
    struct Case {
        const char* line;
        const char* ini; // null: no options file
        bool shown;
    };
    const Case cases[] = {
        {"prog", nullptr, false},
        {"prog -debug", nullptr, true},
        {"prog -audiodebug", nullptr, true},
        {"prog", "[DEFAULT]\nDebug=1\n", true},
        {"prog", "[DEFAULT]\nDebug=0\n", false},
    };
    for (const Case& c : cases) {
        g_DebugOverlay = DebugOverlayState{};
        g_CommandLine = CommandLineSettings{};
        g_GameFileName.clear();
        testing::internal::CaptureStdout();
        Runner_ParseCommandLine(c.line);
        testing::internal::GetCapturedStdout();
        if (c.ini) {
            const IniFile ini(c.ini, std::strlen(c.ini));
            Runner_ReadOptionsIni(&ini);
        }
        Image img;
        for (int f = 0; f < 3; ++f) img = Frame();
        EXPECT_EQ(LitPixels(img) > 0, c.shown) << c.line << " " << (c.ini ? c.ini : "");
    }
    g_CommandLine = CommandLineSettings{};
}

TEST_F(OverlayTest, TheFpsPlotHasOneSamplePerFrameShown) {
    ShowFps();
    for (int f = 0; f < 5; ++f) Frame();
    EXPECT_EQ(DebugOverlay_Readout().fpsSkipLeft, 0);
    EXPECT_EQ(DebugOverlay_Readout().fpsSamples, 0);
    for (int shown = 1; shown <= 30; ++shown) {
        Frame();
        const DebugOverlayReadout r = DebugOverlay_Readout();
        ASSERT_EQ(r.fpsSamples, shown);
        ASSERT_EQ(r.fpsPlottedSamples, shown);
        EXPECT_EQ(r.fpsBarCount, 2); // "Total" and "Draw"
    }
    // Hidden frames add nothing.
    g_DebugOverlay.openMask &= ~0x40000000u;
    for (int f = 0; f < 3; ++f) Frame();
    EXPECT_EQ(DebugOverlay_Readout().fpsSamples, 30);
    EXPECT_NE(DebugOverlay_FpsTitle().find("###FPS"), std::string::npos);
    EXPECT_EQ(DebugOverlay_FpsTitle().rfind("FPS - tswaps=", 0), 0u) << DebugOverlay_FpsTitle();
}

TEST_F(OverlayTest, TheFpsTitleAndFrameRateFollowTheTotalBar) {
    ShowFps();
    for (int f = 0; f < 7; ++f) Frame(4000); // the Total bar lasts 4 ms of fake time
    EXPECT_FLOAT_EQ(DebugOverlay_GetFrameStats().framesPerSecond, 250.0f);
    EXPECT_NE(DebugOverlay_FpsTitle().find(", 250fps###FPS"), std::string::npos) << DebugOverlay_FpsTitle();
    // Scripts read the same figure as fps_real.
    Variable_BuiltIn_Init();
    const int fpsReal = BuiltinVariable_Find("fps_real");
    ASSERT_GE(fpsReal, 0);
    RValue v;
    v.InitUndefined();
    ASSERT_TRUE(BuiltinVariable_Get(nullptr, fpsReal, ARRAY_INDEX_NONE, &v));
    EXPECT_DOUBLE_EQ(v.ToReal(), 250.0);
}

// The remote debugger's frame-rate samples are fps_real's figure, not the paced frame's rate.
TEST_F(OverlayTest, TheDebuggersFrameRateSamplesAreFpsReal) {
    ShowFps();
    for (int f = 0; f < 3; ++f) Frame(4000);
    ASSERT_FLOAT_EQ(DebugOverlay_GetFrameStats().framesPerSecond, 250.0f);
    const std::int64_t delta = g_RunFrameTimeDelta;
    g_RunFrameTimeDelta = 50000; // the paced frame: 20 a second
    ASSERT_GE(Debug_StartServer(0), 0);
    Debug_Update();
    g_RunFrameTimeDelta = delta;
    ASSERT_EQ(g_DebugLink.samples.size(), 1u);
    EXPECT_FLOAT_EQ(g_DebugLink.samples[0], 250.0f);
    Debug_ResetLink();
    Net_ResetState();
}

// A Total bar of no length gives a frame rate of 0 (a division by zero would give the title an
// infinite number of frames).
TEST_F(OverlayTest, ATotalBarOfNoLengthGivesAFrameRateOfZero) {
    ShowFps();
    DebugOverlay_SetLastPresentTime(0);
    for (int f = 0; f < 110; ++f) Frame(0);
    const DebugOverlayFrameStats s = DebugOverlay_GetFrameStats();
    EXPECT_EQ(s.framesPerSecond, 0.0f);
    EXPECT_NE(DebugOverlay_FpsTitle().find(", 0fps###FPS"), std::string::npos) << DebugOverlay_FpsTitle();
    // The statistics after the first 100 frames count such a frame as 0 a second too.
    EXPECT_EQ(s.minimum, 0);
    EXPECT_EQ(s.maximum, 0);
    EXPECT_EQ(s.average, 0);
}

// The overlay draws in window pixels and then gives the game back the world matrix it had set: a
// game's world matrix lasts from frame to frame.
TEST_F(OverlayTest, DrawingTheOverlayLeavesTheGamesWorldMatrixAsItWas) {
    ShowFps();
    float moved[16];
    Matrix_Identity(moved);
    moved[12] = 30, moved[13] = -7;
    Matrix_Set(kMatrixWorld, moved);
    for (int f = 0; f < 7; ++f) Frame();
    ASSERT_GT(DebugOverlay_Readout().verticesDrawn, 0);
    float now[16];
    Matrix_Get(kMatrixWorld, now);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(now[k], moved[k]) << k;
    Matrix_Identity(moved);
    Matrix_Set(kMatrixWorld, moved);
}

TEST_F(OverlayTest, AFrameThatEndedEarlyLeavesNoBarOpenForTheNext) {
    ShowFps();
    for (int f = 0; f < 3; ++f) Frame(4000);
    // A frame that returned before its menu bar (a room change, no device): its bar stays open.
    DebugOverlay_PushTimingBar(0xFF00FFFFu, "Draw");
    s_now += 100000;
    // The next frame's start resets the timers, so its Total bar begins with it.
    DebugOverlay_ResetFrameTimers();
    Frame(4000);
    EXPECT_FLOAT_EQ(DebugOverlay_GetFrameStats().framesPerSecond, 250.0f);
}

TEST_F(OverlayTest, TheFpsTitleCountsTheFramesTextureSwapsAndVertexBatches) {
    ShowFps();
    for (int f = 0; f < 7; ++f) Frame();
    EXPECT_NE(DebugOverlay_FpsTitle().find("FPS - tswaps=0, vbatches=0, "), std::string::npos)
        << DebugOverlay_FpsTitle();
    // A textured batch, flushed by a batch of another kind, before the overlay draws.
    TextureRecord* t = GR_Texture_GetForDraw(0, false, false, true, false);
    ASSERT_NE(t, nullptr);
    for (int k = 0; k < 2; ++k) {
        GR_D3D_SetTexture(0, nullptr);
        auto* v = static_cast<Vertex24*>(
            VertexBuilder_AllocVertices(k == 0 ? kPrimTriangleList : kPrimLineList, t->native, 24, k == 0 ? 3 : 2));
        for (int i = 0; i < (k == 0 ? 3 : 2); ++i) v[i] = {0, 0, 0xFFFFFFFFu, float(i), float(i), 0};
    }
    Frame();
    const std::string title = DebugOverlay_FpsTitle();
    EXPECT_EQ(title.find("tswaps=0"), std::string::npos) << title;
    EXPECT_NE(title.find("vbatches=1, "), std::string::npos) << title;
}

TEST_F(OverlayTest, ABarStarting33MillisecondsInBeginsHalfwayAcrossTheStrip) {
    ShowFps();
    for (int f = 0; f < 6; ++f) Frame();
    // This frame: 33.333 ms idle inside Total, then the bar.
    s_now += 33333;
    Frame(2000);
    const DebugOverlayReadout r = DebugOverlay_Readout();
    EXPECT_FLOAT_EQ(r.timelineSpan, 66666.664f);
    ASSERT_GT(r.stripWidth, 0);
    EXPECT_NEAR(r.firstBarStart, r.stripLeft + r.stripWidth / 2, 0.01);
}

TEST_F(OverlayTest, TheYMaximumGrowsToThePowerOfTenAboveTheBarsOnlyUnderAThirtiethOfASecond) {
    ShowFps();
    for (int f = 0; f < 5; ++f) Frame();
    const struct {
        std::int64_t micros;
        double yMax;
    } steps[] = {{500, 0.001}, {20000, 0.1}, {40000, 0.1}, {900, 0.1}};
    for (const auto& s : steps) {
        Frame(s.micros);
        EXPECT_DOUBLE_EQ(DebugOverlay_Readout().fpsYMaximum, s.yMax) << s.micros;
    }
}

TEST_F(OverlayTest, FrameRateStatisticsStartAfter100Frames) {
    const DebugOverlayFrameStats first = DebugOverlay_GetFrameStats();
    const int start = first.frameCount;
    while (DebugOverlay_GetFrameStats().frameCount < 101) {
        Frame(10000);
        const DebugOverlayFrameStats s = DebugOverlay_GetFrameStats();
        ASSERT_EQ(s.minimum, 0x7FFFFFFF);
        ASSERT_EQ(s.maximum, std::int32_t(0x80000000u));
        ASSERT_EQ(s.average, 30);
    }
    EXPECT_GE(101 - start, 100);
    Frame(10000); // the 102nd frame: 1,000,000 / 10,000 = 100 fps
    Frame(10000);
    const DebugOverlayFrameStats s = DebugOverlay_GetFrameStats();
    EXPECT_EQ(s.minimum, 100);
    EXPECT_EQ(s.maximum, 100);
    EXPECT_EQ(s.average, 82); // (100 + 30) / 2 = 65, then (100 + 65) / 2 = 82
}

TEST_F(OverlayTest, TheOverlayDrawsAtItsScale) {
    ShowFps();
    const struct {
        double scale;
        float w, h;
    } cases[] = {{2.0, kWinW / 2.0f, kWinH / 2.0f}, {0.5, kWinW * 2.0f, kWinH * 2.0f}, {1.0, kWinW, kWinH}};
    for (const auto& c : cases) {
        g_DebugOverlay.scale = c.scale;
        Frame();
        Frame();
        EXPECT_FLOAT_EQ(DebugOverlay_Readout().displayW, c.w) << c.scale;
        EXPECT_FLOAT_EQ(DebugOverlay_Readout().displayH, c.h) << c.scale;
    }
}

TEST_F(OverlayTest, TheMenuBarAddsTheGamesVersionAndNameOnceTheDataFileIsLoaded) {
    // Lit pixels in the menu bar right of the runner's own version text.
    auto litRight = [](const Image& img) {
        int lit = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 420; x < kWinW; ++x) {
                const Rgba p = img.At(x, y);
                if (p.r > 160 && p.g > 160 && p.b > 160) ++lit;
            }
        return lit;
    };
    g_DebugOverlay.openMask |= 0x40000000u;
    Image before;
    for (int f = 0; f < 3; ++f) before = Frame();
    const GameHeaderState kept = g_GameHeader;
    static const std::uint8_t kChunk[4] = {};
    g_GameHeader.header = kChunk;
    g_GameHeader.hasDisplayName = true;
    g_GameHeader.displayName = "Tidewell";
    const OptionsSettings keptOptions = g_Options;
    g_Options.versionMajor = 1, g_Options.versionMinor = 2, g_Options.versionRevision = 3, g_Options.versionBuild = 4;
    Image after;
    for (int f = 0; f < 3; ++f) after = Frame();
    g_GameHeader = kept;
    g_Options = keptOptions;
    SavePng(after, "overlay_menu_bar_game");
    EXPECT_EQ(litRight(before), 0);
    EXPECT_GT(litRight(after), 20);
}

TEST_F(OverlayTest, KeysReachImGuiWithTheirModifiersAndTheQueriesAreFalseWhileHidden) {
    ShowFps();
    Frame();
    IO_KeyDownMsg(17, 0, false);
    IO_KeyDownMsg(67, 0, false);
    Frame(); // the step folds the messages in; the next overlay frame feeds them
    Frame();
    EXPECT_TRUE(DebugOverlay_InputKeyDown(67));
    EXPECT_EQ(DebugOverlay_InputModifiers() & 1, 1);
    IO_KeyUpMsg(67, 0);
    IO_KeyUpMsg(17, 0);
    Frame();
    Frame();
    EXPECT_FALSE(DebugOverlay_InputKeyDown(67));
    EXPECT_EQ(DebugOverlay_InputModifiers(), 0);
    g_DebugOverlay.openMask &= ~0x40000000u;
    Frame();
    EXPECT_FALSE(DebugOverlay_WantsKeyboard());
    EXPECT_FALSE(DebugOverlay_WantsMouse());
}

TEST_F(OverlayTest, TheMemoryWindowSamplesWhileOpenAndKeeps999) {
    g_DebugOverlay.openMask |= 0x40000200u;
    for (int f = 0; f < 1004; ++f) Frame();
    SavePng(Frame(), "overlay_memory_window");
    DebugOverlayReadout r = DebugOverlay_Readout();
    EXPECT_EQ(r.memorySamples, 999);
    EXPECT_EQ(r.memoryFrames, 1005);
    g_DebugOverlay.openMask &= ~0x200u;
    Frame();
    Frame();
    EXPECT_EQ(DebugOverlay_Readout().memoryFrames, 1005) << "a closed window samples nothing";
}

TEST_F(OverlayTest, ThePlotsOfBothWindowsDrawEachOfTheirSamplesOnceAFrame) {
    // The FPS plot (one line, or one per bar when stacked) and the memory window's two plots of two
    // lines each share the plot layer's line storage from frame to frame.
    ShowFps();
    g_DebugOverlay.openMask |= 0x40000200u;
    for (int f = 0; f < 5; ++f) Frame();
    for (int f = 1; f <= 12; ++f) {
        Frame();
        const DebugOverlayReadout r = DebugOverlay_Readout();
        ASSERT_EQ(r.fpsPlottedSamples, f);
        ASSERT_EQ(r.memorySamples, f + 5);
        ASSERT_EQ(r.memoryPlottedSamples, f + 5);
    }
}

TEST_F(OverlayTest, TrianglesSharingBatchesAcrossClipRectanglesDrawTheSamePixels) {
    // The FPS, log and memory windows overlap; the log's lines and the memory window's rows run
    // past their windows' edges, so triangles cross their clip rectangles and others lie inside.
    ShowFps();
    g_DebugOverlay.openMask |= 0x40000204u;
    for (int i = 0; i < 200; ++i) DebugOverlay_LogCallback("a line of the log, one of many that scroll past its end\n");
    for (int f = 0; f < 8; ++f) Frame();
    DebugOverlay_PushTimingBar(0xFF00FFFFu, "Draw");
    s_now += 1000;
    DebugOverlay_PopTimingBar();
    GR_FinishFrame();
    VertexBuilder_Flush();
    const Image shared = ReadWindow();
    const int sharedBatches = DebugOverlay_Readout().batchesDrawn;
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
    DebugOverlay_SetScissorEachCommand(true);
    DebugOverlay_DrawLastFrameAgain();
    DebugOverlay_SetScissorEachCommand(false);
    VertexBuilder_Flush();
    const Image plain = ReadWindow();
    const int plainBatches = DebugOverlay_Readout().batchesDrawn;
    GR_EndFrame(false);
    GR_BeginFrame();
    EXPECT_GT(LitPixels(plain), 20000);
    EXPECT_LT(sharedBatches, plainBatches);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < plain.h; ++y)
        for (int x = 0; x < plain.w; ++x) {
            const Rgba a = shared.At(x, y), b = plain.At(x, y);
            if (a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) continue;
            if (differing++ == 0) firstX = x, firstY = y;
        }
    EXPECT_EQ(differing, 0) << "first at " << firstX << ", " << firstY;
}

TEST_F(OverlayTest, TheLogDropsWholeLinesFromItsStart) {
    // Lines of 100 characters, numbered: 200 of them leave the last 102 (10,200 characters),
    // whatever console text came before.
    auto line = [](int i) {
        std::string l = std::to_string(1000 + i);
        return l + std::string(99 - l.size(), '.') + "\n";
    };
    for (int i = 0; i < 200; ++i) DebugOverlay_LogCallback(line(i).c_str());
    std::string log = DebugOverlay_LogText();
    ASSERT_EQ(log.size(), 10200u);
    ASSERT_EQ(log.substr(0, 4), "1098");
    DebugOverlay_LogCallback(line(200).c_str());
    log = DebugOverlay_LogText();
    EXPECT_EQ(log.size(), 10200u);
    EXPECT_EQ(log.substr(0, 4), "1099") << "exactly the first line went";
    EXPECT_EQ(log.substr(log.size() - 100), line(200));
    // Breaks of two characters count as one; a line longer than the whole log stays whole.
    DebugOverlay_LogCallback("a\r\nb\n\rc");
    const std::string huge(20000, 'h');
    DebugOverlay_LogCallback(huge.c_str());
    log = DebugOverlay_LogText();
    EXPECT_EQ(log.size(), 10207u + 20000u) << "no line start lies beyond the excess: nothing is cut";
    DebugOverlay_LogCallback("\nx");
    EXPECT_EQ(DebugOverlay_LogText(), "x");
    DebugOverlay_LogCallback(nullptr);
    EXPECT_EQ(DebugOverlay_LogText(), "x");
}

TEST_F(OverlayTest, TheTextureWindowDrawsAtThePowerOfTwoBelowItsWidth) {
    const struct {
        float content;
        int texW, texH;
        int displayW;
        float displayH;
        int columns, rows;
    } cases[] = {
        {300, 512, 256, 256, 128, 8, 4}, {256, 512, 256, 128, 64, 4, 2}, {1, 64, 64, 0, 0, 0, 0},
        {0, 64, 64, 0, 0, 0, 0},         {1000, 0, 0, 512, 0, 16, 0},
    };
    for (const auto& c : cases) {
        const DebugTextureLayout l = DebugOverlay_TextureLayout(c.content, c.texW, c.texH);
        EXPECT_EQ(l.displayW, c.displayW) << c.content;
        EXPECT_FLOAT_EQ(l.displayH, c.displayH) << c.content;
        EXPECT_EQ(l.gridColumns, c.columns) << c.content;
        EXPECT_EQ(l.gridRows, c.rows) << c.content;
    }
    EXPECT_FLOAT_EQ(DebugOverlay_TextureZoom(1).side, 64);
    EXPECT_EQ(DebugOverlay_TextureZoom(1).shown, 128);
    EXPECT_FLOAT_EQ(DebugOverlay_TextureZoom(3).side, 16);
    EXPECT_EQ(DebugOverlay_TextureZoom(3).shown, 256);
    // Drawn over a real frame with the window open: the texture table's first texture.
    g_DebugOverlay.openMask |= 0x40000400u;
    g_DebugOverlay.minimisedMask = 0;
    Image img;
    for (int f = 0; f < 4; ++f) img = Frame();
    SavePng(img, "overlay_texture_window");
    EXPECT_GT(LitPixels(img), 0);
    // The zoom tooltip follows the pointer over the picture, at 128 pixels for zoom 1.
    EXPECT_EQ(DebugOverlay_TextureTooltipShown(), 0);
    int shown = 0;
    for (int y = 120; y < kWinH && !shown; y += 12) {
        PushMotion(120, y);
        Frame();
        Frame();
        shown = DebugOverlay_TextureTooltipShown();
    }
    EXPECT_EQ(shown, 128);
    SavePng(Frame(), "overlay_texture_zoom");
    EXPECT_STREQ(DebugOverlay_TextureGroupName(-1), "<unknown>");
    EXPECT_STREQ(DebugOverlay_TextureGroupName(1 << 20), "<unknown>");
}

TEST(TextureZoom, TheMagnifiedSquareIsCentredOnThePointerAndStaysInsideThePicture) {
    const struct {
        float mx, my;
        int zoom;
        float u, v;
    } cases[] = {
        {100, 100, 1, 68, 64},  // centred: 100 less half of 64; v held at 128 - 64
        {5, 5, 1, 0, 0},        // near the corner: held at 0
        {250, 120, 1, 192, 64}, // past the right edge of 256 and the bottom of 128: held inside
        {128, 64, 3, 120, 56},  // zoom 3: a 16-pixel square
    };
    for (const auto& c : cases) {
        float u = -1, v = -1;
        DebugOverlay_TextureZoomOrigin(c.mx, c.my, 0, 0, 256, 128, c.zoom, &u, &v);
        EXPECT_FLOAT_EQ(u, c.u) << c.mx << "," << c.my;
        EXPECT_FLOAT_EQ(v, c.v) << c.mx << "," << c.my;
    }
}

TEST_F(OverlayTest, TheTextureGroupWindowHidesInternalGroupsAndOffersLoadOrUnload) {
    const struct {
        bool inUse;
        const char* name;
        bool listed;
    } groups[] = {{true, "Default", true}, {true, "__zd__fonts", false}, {true, "__ZD__x", false},
                  {false, "Menus", false}, {true, "_ZD_", true},         {true, "", true}};
    for (const auto& g : groups) EXPECT_EQ(DebugOverlay_TextureGroupListed(g.inUse, g.name), g.listed) << g.name;
    const struct {
        int status;
        const char* text;
        const char* button;
    } rows[] = {{0, "Unloaded", "Load"},  {1, "Loading", nullptr},  {2, "Loaded", "Unload"},
                {3, "Fetched", "Unload"}, {-1, "Unknown", nullptr}, {7, "Unknown", nullptr}};
    for (const auto& r : rows) {
        EXPECT_STREQ(DebugOverlay_TextureGroupStatusText(r.status), r.text) << r.status;
        const char* b = DebugOverlay_TextureGroupButton(r.status);
        if (r.button)
            EXPECT_STREQ(b, r.button) << r.status;
        else
            EXPECT_EQ(b, nullptr) << r.status;
    }
    // Drawn open over a frame, with or without a loader.
    g_DebugOverlay.openMask |= 0x40000080u;
    g_DebugOverlay.minimisedMask = 0;
    for (int f = 0; f < 3; ++f) Frame();
    EXPECT_GT(DebugOverlay_Readout().verticesDrawn, 0);
}

} // namespace
