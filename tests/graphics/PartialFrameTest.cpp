// Frames made only where they changed: every byte of the frame texture, a surface drawn in the
// frame and the window equals what the same frames made whole give, over the kinds of change a
// program's frames show; and what cannot be followed is made whole.
#include "graphics/GraphicsFixture.h"

#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/ReadBack.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Host/Video/GLContext.h"
#include "Platform/MemoryManager.h"

#include <array>
#include <cstring>
#include <functional>
#include <string>

namespace {

struct PartialFrameTest : GraphicsFixture {
    int surface = -1;
    int texture = -1;
    int depth = -1;          // a depth surface drawn with the surface, when set
    float depthValue = 1.0f; // what the surface's depth is cleared to

    void SetUp() override {
        GraphicsFixture::SetUp();
        GR_EndFrame(false);
        // A device past its first frame: the programs its first frame leaves out are in use, so that
        // the frames below draw alike from the first on.
        GLDraw_WarmLaterPrograms();
        surface = GR_Texture_CreateSurface(32, 32, true, kSurfaceRGBA8);
        texture = QuadrantTexture();
        // The surface's framebuffer made and the texture uploaded before the frames.
        Paint(Word(0, 0, 0), 0, false);
        EXPECT_TRUE(GR_Texture_Draw(texture, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
        VertexBuilder_Flush();
    }
    void TearDown() override {
        GLRecorder_SetPartial(true);
        if (depth >= 0) GR_Texture_Free(depth);
        GR_Texture_Free(surface);
        GR_Texture_Free(texture);
        GR_BeginFrame();
        GraphicsFixture::TearDown();
    }

    // What a frame draws; each field is a kind of change.
    struct Scene {
        bool caret = true;        // a thin bar shown and hidden, as a text field's caret
        int caretShade = 0;       // the bar's colour
        int moreBars = 0;         // bars drawn beside it in its batch
        bool underline = false;   // a long bar drawn before it in its batch
        float spriteX = 40;       // a textured quad moved
        int glyph = 0;            // one quad of a row of texture parts changed, as a text
        bool extra = false;       // a batch of its own added and taken away
        int blend = 1;            // the blend mode of a shape over the others
        float dotX = 4;           // a shape inside the surface, which the frame draws scaled and turned
        bool surfaceLast = false; // the surface drawn into again after the frame drew it
        int field = 0;            // small squares over the whole target, batches of them
        float fieldX = 0;         // the squares moved together
        int frameMask = 15;       // the colour channels the frame's first draw after the surface writes
        float depth = 1.0f;       // the surface's depth clear value (with a depth surface)
    };

    void Paint(std::uint32_t background, float dotX, bool again) {
        ASSERT_TRUE(GR_D3D_PushTarget());
        GR_D3D_SetTarget(0, GR_Texture_GetHandle(surface), depth >= 0 ? GR_Texture_GetHandle(depth) : nullptr);
        GR_SetViewport(0, 0, 32, 32);
        GR_SetupView(0, 0, 32, 32, 0);
        if (!again) GR_D3D_Clear(background, depthValue, 0, 7);
        FillRect(dotX, 6, dotX + 5, 11, Word(255, 200, 0));
        FillRect(20, 20, 30, 30, Word(0, 120, 255, 128));
        VertexBuilder_Flush();
        GR_D3D_PopTarget();
        GR_SetViewport(0, 0, kGfxW, kGfxH);
        GR_SetupView(0, 0, kGfxW, kGfxH, 0);
    }

    void Draw(const Scene& s) {
        depthValue = s.depth;
        GR_SetViewport(0, 0, kGfxW, kGfxH);
        GR_SetupView(0, 0, kGfxW, kGfxH, 0);
        GR_D3D_Clear(Word(30, 30, 40), 1.0f, 0, 7);
        Paint(Word(10, 60, 10), s.dotX, false);
        const bool masked = s.frameMask != 15;
        if (masked) g_RenderStateManager.SetRenderState(kRsColourWriteEnable, std::uint32_t(s.frameMask));
        FillRect(4, 4, 150, 24, Word(200, 200, 200));
        if (masked) {
            VertexBuilder_Flush();
            g_RenderStateManager.SetRenderState(kRsColourWriteEnable, 15);
        }
        for (int i = 0; i < 8; ++i) {
            const int part = i == 3 ? s.glyph : i % 4;
            EXPECT_TRUE(GR_Texture_DrawPart(texture, float(part % 2 * 4), float(part / 2 * 4), 4, 4, 8.0f + i * 9, 8, 2,
                                            2, 0, 0xFFFFFF, 1));
        }
        if (s.underline) FillRect(4, 26, 150, 28, Word(0, 90, 160));
        if (s.caret) FillRect(82, 6, 83, 22, Word(s.caretShade, s.caretShade, s.caretShade));
        for (int i = 0; i < s.moreBars; ++i) FillRect(86.0f + i * 3, 6, 87.0f + i * 3, 22, Word(200, 0, 0));
        EXPECT_TRUE(GR_Texture_Draw(texture, 0, 0, s.spriteX, 40, 3, 3, 0, 0xFFFFFF, 1));
        if (s.extra) {
            GR_SetBlendMode(1);
            FillRect(100, 30, 140, 50, Word(90, 0, 40));
            VertexBuilder_Flush();
            GR_SetBlendMode(0);
        }
        // The surface, blended over the rest twice: turned and scaled, and as it is.
        EXPECT_TRUE(GR_Texture_Draw(surface, 16, 16, 60, 85, 1.5f, 1.25f, 30, 0xFFFFFF, 0.8f));
        EXPECT_TRUE(GR_Texture_Draw(surface, 0, 0, 110, 70, 1, 1, 0, 0xFFFFFF, 1));
        GR_SetBlendMode(s.blend);
        FillRect(30, 60, 70, 100, Word(120, 60, 200, 160));
        VertexBuilder_Flush();
        GR_SetBlendMode(0);
        // Overlapping squares of many colours: a part drawn out of order or twice shows.
        for (int i = 0; i < s.field; ++i) {
            const float x = float(i * 37 % 150) + s.fieldX, y = float(i * 11 % 110);
            FillRect(x, y, x + 3, y + 3, Word(i * 5 % 256, i * 3 % 256, 255 - i % 256));
        }
        VertexBuilder_Flush();
        if (s.surfaceLast) Paint(0, s.dotX + 10, true);
    }

    struct Pictures {
        std::vector<Image> frames;
    };

    // The frame texture, the surface and the window after each frame.
    void Capture(Pictures* out) {
        out->frames.push_back(ReadTexture(GR_D3D_FrameTexture()));
        out->frames.push_back(ReadTexture(GR_Texture_GetHandle(surface)));
        Image window;
        window.w = kGfxW;
        window.h = kGfxH;
        window.px.resize(std::size_t(kGfxW) * kGfxH * 4);
        EXPECT_TRUE(Window_GL().ReadPixels(kGfxW, kGfxH, window.px.data()));
        out->frames.push_back(window);
    }

    // The frames of `steps` (each changes the scene before its frame), from a frame made whole.
    Pictures Run(const std::vector<std::function<void(Scene&)>>& steps, bool partial) {
        GLRecorder_SetPartial(partial);
        Scene scene;
        Pictures pictures;
        GLRecorder_Invalidate();
        for (const auto& step : steps) {
            if (step) step(scene);
            GR_BeginFrame();
            Draw(scene);
            GR_EndFrame(true);
            Capture(&pictures);
        }
        GLRecorder_SetPartial(true);
        return pictures;
    }

    void ExpectSame(const Pictures& partial, const Pictures& whole, const std::string& name) {
        ASSERT_EQ(partial.frames.size(), whole.frames.size());
        for (std::size_t i = 0; i < partial.frames.size(); ++i) {
            const Image& a = partial.frames[i];
            const Image& b = whole.frames[i];
            ASSERT_FALSE(a.px.empty());
            ASSERT_EQ(a.px.size(), b.px.size());
            if (std::memcmp(a.px.data(), b.px.data(), a.px.size()) == 0) continue;
            std::size_t at = 0;
            while (a.px[at] == b.px[at]) ++at;
            const std::size_t pixel = at / 4;
            ADD_FAILURE() << name << ": frame " << i / 3
                          << (i % 3 == 0   ? " (frame texture)"
                              : i % 3 == 1 ? " (surface)"
                                           : " (window)")
                          << " differs first at (" << pixel % std::size_t(a.w) << ", " << pixel / std::size_t(a.w)
                          << ")";
            SavePng(a, name + "_partial");
            SavePng(b, name + "_whole");
            return;
        }
    }
};

using Step = std::function<void(PartialFrameTest::Scene&)>;

TEST_F(PartialFrameTest, FramesMadeWhereTheyChangedEqualFramesMadeWhole) {
    struct Case {
        const char* name;
        Step change, back;
    };
    using S = Scene;
    const Case cases[] = {
        {"caret", [](S& s) { s.caret = false; }, [](S& s) { s.caret = true; }},
        {"sprite", [](S& s) { s.spriteX = 47.5f; }, [](S& s) { s.spriteX = 12; }},
        {"text", [](S& s) { s.glyph = 2; }, [](S& s) { s.glyph = 1; }},
        {"batch", [](S& s) { s.extra = true; }, [](S& s) { s.extra = false; }},
        {"blend", [](S& s) { s.blend = 3; }, [](S& s) { s.blend = 0; }},
        {"surface", [](S& s) { s.dotX = 13; }, [](S& s) { s.dotX = 22; }},
        {"several", [](S& s) { s.caret = false, s.dotX = 9, s.glyph = 3; },
         [](S& s) { s.caret = true, s.spriteX = 100, s.extra = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Step> steps = {nullptr, nullptr, c.change, nullptr, c.back, c.change, c.back, nullptr};
        const std::int64_t partialBefore = g_GLRecorderStats.partialFrames;
        const Pictures partial = Run(steps, true);
        // Every changed frame after the first was made only where it changed, and not whole.
        EXPECT_EQ(g_GLRecorderStats.partialFrames - partialBefore, 4) << g_GLRecorderStats.lastWholeBecause;
        const Pictures whole = Run(steps, false);
        ExpectSame(partial, whole, std::string("partial_") + c.name);
    }
}

// A window that takes an area of the back buffer alone and leaves the back buffer as it was
// (nothing is swapped here, so the back buffer read after each frame is what the window keeps).
std::vector<std::array<int, 4>> s_areas;
bool KeepBackBuffer(int x, int y, int w, int h) {
    s_areas.push_back({x, y, w, h});
    return true;
}

TEST_F(PartialFrameTest, AWindowKeepingItsBackBufferIsDrawnAndPresentedWhereTheFrameChanged) {
    using S = Scene;
    const std::vector<Step> steps = {nullptr,
                                     nullptr,
                                     [](S& s) { s.caretShade = 90; },
                                     [](S& s) { s.caretShade = 0; },
                                     [](S& s) { s.spriteX = 47.5f; },
                                     nullptr,
                                     [](S& s) { s.dotX = 13; },
                                     [](S& s) { s.caret = false, s.glyph = 2, s.extra = true; },
                                     [](S& s) { s.blend = 3; }};
    bool (*const present)(int, int, int, int) = g_GLPresentArea;
    g_GLPresentArea = &KeepBackBuffer;
    s_areas.clear();
    const Pictures partial = Run(steps, true);
    g_GLPresentArea = present;
    // The frames after the first that changed, each presented as its area.
    ASSERT_EQ(s_areas.size(), 6u);
    // The bar's colour: the bar's 1 by 16 pixels with the rasteriser's slack around them in the
    // frame, and again around what the frame's copy to the window samples of them.
    EXPECT_GT(s_areas[0][2] * s_areas[0][3], 0);
    EXPECT_LE(s_areas[0][2] * s_areas[0][3], 12 * 28);
    ExpectSame(partial, Run(steps, false), "partial_window_kept");
}

// A frame that moves many vertices of the last frame's draws, or follows none, is made a part at
// a time as it is recorded: the same pixels as the frames drawn straight, frame after frame.
TEST_F(PartialFrameTest, FramesChangedWidelyAreMadeInPartsAsTheyAreRecorded) {
    using S = Scene;
    const Step move = [](S& s) { s.fieldX += 1.5f; };
    // 12,000 squares: 72,000 vertices, more than one hand-over to the driver.
    const std::vector<Step> steps = {[](S& s) { s.field = 12000; }, nullptr, move,
                                     [](S& s) { s.caret = false; }, move,    move};
    const std::int64_t parts = g_GLRecorderStats.framesMadeInParts;
    const Pictures recorded = Run(steps, true);
    // At least the three moves.
    const std::int64_t made = g_GLRecorderStats.framesMadeInParts - parts;
    EXPECT_GE(made, 3);
    GLRecorder_SetEnabled(false);
    const Pictures straight = Run(steps, true);
    GLRecorder_SetEnabled(true);
    EXPECT_EQ(g_GLRecorderStats.framesMadeInParts - parts, made) << "frames drawn straight are not recorded";
    ExpectSame(recorded, straight, "made_in_parts");
    // Each recorded call is made once, whatever the parts.
    const std::int64_t calls = g_GLRecorderStats.recordedCalls, madeCalls = g_GLRecorderStats.madeCalls;
    Run({[](S& s) { s.field = 12000; }}, true);
    EXPECT_EQ(g_GLRecorderStats.framesMadeInParts - parts, made + 1);
    EXPECT_EQ(g_GLRecorderStats.madeCalls - madeCalls, g_GLRecorderStats.recordedCalls - calls);
}

// A frame of a few batches whose first batch already differs from the last frame's (particles,
// moved tiles) reaches the driver batch by batch from its first batch on, not in one go at its
// end: the same pixels as the frames drawn straight.
TEST_F(PartialFrameTest, AFrameChangedFromItsFirstBatchIsHandedOverBatchByBatch) {
    using S = Scene;
    const Step move = [](S& s) { s.fieldX += 1.5f; };
    // 10,000 squares: 60,000 vertices, four batches.
    const std::vector<Step> steps = {[](S& s) { s.field = 10000; }, move, move, move};
    const std::int64_t parts = g_GLRecorderStats.framesMadeInParts, submits = g_GLDrawStats.submits;
    const Pictures recorded = Run(steps, true);
    // At least the three moves (the first frame goes straight to the GL when it makes buffers).
    EXPECT_GE(g_GLRecorderStats.framesMadeInParts - parts, 3);
    // After each of the first three batches of each frame.
    EXPECT_GE(g_GLDrawStats.submits - submits, 4 * 3);
    GLRecorder_SetEnabled(false);
    const Pictures straight = Run(steps, true);
    GLRecorder_SetEnabled(true);
    ExpectSame(recorded, straight, "handed_over_batch_by_batch");
}

// The frame's clear comes before the surface's clear and draws: in a frame made in part it is made
// beside the frame's next draw, so that the rasterizer takes the frame's target once, unless what
// the clear obeys differs there (that draw writes fewer channels).
TEST_F(PartialFrameTest, AClearBeforeAnotherTargetsDrawsIsMadeBesideItsTargetsNextDraw) {
    using S = Scene;
    for (const int mask : {15, 1}) {
        SCOPED_TRACE(mask);
        const Step masked = [mask](S& s) { s.frameMask = mask; };
        const std::vector<Step> steps = {masked, nullptr, [](S& s) { s.dotX = 13; }, [](S& s) { s.caret = false; },
                                         [](S& s) { s.dotX = 22, s.caret = true; }};
        const std::int64_t partialBefore = g_GLRecorderStats.partialFrames, later = g_GLRecorderStats.clearsMadeLater;
        const Pictures partial = Run(steps, true);
        EXPECT_EQ(g_GLRecorderStats.partialFrames - partialBefore, 3) << g_GLRecorderStats.lastWholeBecause;
        // The frame's colour clear in each of the three; the surface's clears have their draws next.
        EXPECT_EQ(g_GLRecorderStats.clearsMadeLater - later, mask == 15 ? 3 : 0);
        ExpectSame(partial, Run(steps, false), "partial_clear_later_" + std::to_string(mask));
    }
}

TEST_F(PartialFrameTest, AChangeOfAFewPixelsIsMadeThereOnly) {
    Run({nullptr, nullptr}, true);
    const std::int64_t partialBefore = g_GLRecorderStats.partialFrames;
    Run({nullptr, [](Scene& s) { s.caretShade = 90; }}, true);
    EXPECT_EQ(g_GLRecorderStats.partialFrames - partialBefore, 1);
    // The bar is 1 by 16 pixels, a draw of its own: its bounds with the rasteriser's slack.
    EXPECT_GT(g_GLRecorderStats.lastDamagedPixels, 0);
    EXPECT_LE(g_GLRecorderStats.lastDamagedPixels, 6 * 21);
}

// The caret shown, hidden and recoloured in a batch that also holds a long bar before it and
// bars after it: the damage is the caret's triangles, not the batch's bounds, in the frame
// where the bars after it move up in the batch too; the same pixels as frames made whole.
TEST_F(PartialFrameTest, ACaretInABatchOfBarsIsMadeWhereItsTrianglesChangedOnly) {
    const Step bars = [](Scene& s) { s.underline = true, s.moreBars = 2; };
    const Step changes[] = {[](Scene& s) { s.caret = false; }, [](Scene& s) { s.caretShade = 90; }};
    for (const Step& change : changes) {
        Run({bars, nullptr}, true);
        const std::int64_t partialBefore = g_GLRecorderStats.partialFrames;
        Run({bars, nullptr, change}, true);
        EXPECT_EQ(g_GLRecorderStats.partialFrames - partialBefore, 1) << g_GLRecorderStats.lastWholeBecause;
        EXPECT_GT(g_GLRecorderStats.lastDamagedPixels, 0);
        EXPECT_LE(g_GLRecorderStats.lastDamagedPixels, 6 * 21);
    }
    const std::vector<Step> steps = {bars,
                                     nullptr,
                                     [](Scene& s) { s.caret = false; },
                                     [](Scene& s) { s.caret = true; },
                                     [](Scene& s) { s.caretShade = 90; },
                                     [](Scene& s) { s.moreBars = 3; },
                                     [](Scene& s) { s.underline = false; },
                                     [](Scene& s) { s.caret = false, s.underline = true; }};
    ExpectSame(Run(steps, true), Run(steps, false), "partial_caret_among_bars");
}

// The surface is cleared whole (colour, depth and stencil) each frame and none of its draws tests
// depth or stencil: a frame made in part leaves the depth and stencil clear out where it equals
// the last frame's, as the surface holds those values already, and makes it where its value
// changed; the same pixels, and the same depth, as frames made whole.
TEST_F(PartialFrameTest, ASurfacesUnchangedDepthAndStencilClearIsLeftOutOfFramesMadeInPart) {
    depth = GR_Texture_CreateSurface(32, 32, false, kSurfaceDepth);
    ASSERT_GE(depth, 0);
    const std::vector<Step> steps = {nullptr,
                                     nullptr,
                                     [](Scene& s) { s.dotX = 13; },
                                     [](Scene& s) { s.caret = false; },
                                     [](Scene& s) { s.depth = 0.5f; },
                                     [](Scene& s) { s.dotX = 22, s.caret = true; }};
    auto depthPixels = [this] {
        float* read = GR_D3D_GetDepthPixels(GR_Texture_GetHandle(depth));
        std::vector<float> values(read, read ? read + 32 * 32 : read);
        Mem_Free(read);
        return values;
    };
    const std::int64_t partialBefore = g_GLRecorderStats.partialFrames, leftOut = g_GLRecorderStats.clearsLeftOut;
    const Pictures partial = Run(steps, true);
    const std::vector<float> partialDepth = depthPixels();
    EXPECT_EQ(g_GLRecorderStats.partialFrames - partialBefore, 4) << g_GLRecorderStats.lastWholeBecause;
    // Not in the frame whose clear value changed.
    EXPECT_EQ(g_GLRecorderStats.clearsLeftOut - leftOut, 3);
    ExpectSame(partial, Run(steps, false), "partial_depth_clear_left_out");
    const std::vector<float> wholeDepth = depthPixels();
    ASSERT_EQ(partialDepth.size(), 32u * 32u);
    EXPECT_EQ(partialDepth, wholeDepth);
    EXPECT_FLOAT_EQ(partialDepth[0], 0.5f);
}

TEST_F(PartialFrameTest, ASurfaceDrawnIntoAfterItWasReadIsMadeWhole) {
    const std::vector<Step> steps = {[](Scene& s) { s.surfaceLast = true; }, nullptr, [](Scene& s) { s.caret = false; },
                                     [](Scene& s) { s.dotX = 10; }};
    const std::int64_t partialBefore = g_GLRecorderStats.partialFrames;
    const Pictures partial = Run(steps, true);
    EXPECT_EQ(g_GLRecorderStats.partialFrames, partialBefore);
    EXPECT_STREQ(g_GLRecorderStats.lastWholeBecause, "draws into a surface it read");
    ExpectSame(partial, Run(steps, false), "partial_read_then_drawn");
}

// The recorder keeps each frame's vertex bytes to tell an unchanged frame cheaply; a frame that
// maps more than every frame before it (bars added to a batch) must not ask for memory for that.
// The frames before it have drawn each kind of change once, so the driver has made what it needs.
TEST_F(PartialFrameTest, AFrameMappingMoreThanTheFramesBeforeAsksForNoMemory) {
    Scene scene;
    const auto frame = [&](int bars, int shade) {
        scene.moreBars = bars;
        scene.caretShade = shade;
        GR_BeginFrame();
        Draw(scene);
        GR_EndFrame(true);
    };
    GLRecorder_Invalidate();
    for (const auto& [bars, shade] : {std::pair{0, 0}, {0, 0}, {0, 0}, {0, 90}, {0, 0}, {1, 0}, {0, 0}})
        frame(bars, shade);
    const std::int64_t before = MemoryManager_ThreadRequests();
    frame(6, 0);
    frame(6, 0);
    frame(0, 0);
    EXPECT_EQ(MemoryManager_ThreadRequests() - before, 0);
}

} // namespace
