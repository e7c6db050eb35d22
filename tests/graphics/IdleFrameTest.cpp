// Frames that draw what the window already shows: dropped without a GL call or a swap, counted by
// presents; any change (a pixel, a shape moved, a surface drawn again, a resize, an expose, a
// read-back) presents again, and what is read back after dropped frames is the current picture.
#include "graphics/GraphicsFixture.h"

#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Host/Video/Events.h"
#include "Host/Video/GLContext.h"

#include <SDL2/SDL.h>

#include <functional>

namespace {

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

struct IdleFrameTest : GraphicsFixture {
    int surface = -1;
    int texture = -1;

    void SetUp() override {
        GraphicsFixture::SetUp();
        GR_EndFrame(false); // the fixture's frame; each test runs whole frames of its own
        // A device past its first frame: the programs its first frame leaves out are in use, so that
        // the frames below draw alike from the first on.
        GLDraw_WarmLaterPrograms();
        surface = GR_Texture_CreateSurface(16, 16, true, kSurfaceRGBA8);
        texture = QuadrantTexture();
        // The surface's framebuffer made and the texture uploaded now: a frame that makes GL
        // objects goes straight to the GL.
        PaintSurface(Word(0, 0, 0));
        EXPECT_TRUE(GR_Texture_Draw(texture, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
        VertexBuilder_Flush();
    }
    void TearDown() override {
        GLRecorder_SetEnabled(true);
        GR_Texture_Free(surface);
        GR_Texture_Free(texture);
        GR_BeginFrame();
        GraphicsFixture::TearDown();
    }

    // What the window shows (its back buffer after the last present).
    static Image ReadWindow() {
        Image window;
        window.w = kGfxW;
        window.h = kGfxH;
        window.px.resize(std::size_t(kGfxW) * kGfxH * 4);
        EXPECT_TRUE(Window_GL().ReadPixels(kGfxW, kGfxH, window.px.data()));
        return window;
    }

    // Fills the surface with one colour (inside or outside a frame).
    void PaintSurface(std::uint32_t colour) {
        ASSERT_TRUE(GR_D3D_PushTarget());
        GR_D3D_SetTarget(0, GR_Texture_GetHandle(surface), nullptr);
        GR_SetViewport(0, 0, 16, 16);
        GR_SetupView(0, 0, 16, 16, 0);
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
        FillRect(0, 0, 16, 16, colour);
        VertexBuilder_Flush();
        GR_D3D_PopTarget();
        GR_SetViewport(0, 0, kGfxW, kGfxH);
        GR_SetupView(0, 0, kGfxW, kGfxH, 0);
    }

    // A frame as the runner makes one: cleared, a rectangle, a textured quad, and the surface.
    struct Scene {
        float rectX = 10;
        std::uint32_t pixel = Word(0, 0, 255);
        std::uint32_t surfaceColour = Word(0, 255, 0); // drawn into the surface in the frame
        bool paintSurface = true;
    };
    void Draw(const Scene& s) {
        GR_SetViewport(0, 0, kGfxW, kGfxH);
        GR_SetupView(0, 0, kGfxW, kGfxH, 0);
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
        FillRect(s.rectX, 10, s.rectX + 20, 30, Word(255, 0, 0));
        FillRect(100, 100, 101, 101, s.pixel);
        EXPECT_TRUE(GR_Texture_Draw(texture, 0, 0, 60, 10, 2, 2, 0, 0xFFFFFF, 1));
        if (s.paintSurface) PaintSurface(s.surfaceColour);
        EXPECT_TRUE(GR_Texture_Draw(surface, 0, 0, 120, 60, 1, 1, 0, 0xFFFFFF, 1));
    }

    // Runs `n` frames; `before(i)` may change the scene or act between frames. Returns the presents.
    int Frames(int n, Scene& scene, const std::function<void(int, Scene&)>& before = nullptr) {
        const int presented = g_FramePacing.presentedFrames;
        for (int i = 0; i < n; ++i) {
            if (before) before(i, scene);
            GR_BeginFrame();
            Draw(scene);
            GR_EndFrame(true);
        }
        return g_FramePacing.presentedFrames - presented;
    }
};

TEST_F(IdleFrameTest, TheSameDrawingEveryFramePresentsOnceThenNothing) {
    Scene scene;
    const std::int64_t dropped = g_GLRecorderStats.unchangedFrames;
    EXPECT_EQ(Frames(101, scene), 1);
    EXPECT_EQ(g_GLRecorderStats.unchangedFrames - dropped, 100);
    // The surface, read between frames (surface_getpixel's path), holds what the frames drew.
    EXPECT_TRUE(PixelIs(ReadTexture(GR_Texture_GetHandle(surface)), 8, 8, kGreen));
    // And the window still shows the picture.
    const Image window = ReadWindow();
    EXPECT_TRUE(PixelIs(window, 15, 15, kRed));
    EXPECT_TRUE(PixelIs(window, 125, 65, kGreen));
    if (HasFailure()) SavePng(window, "idle_window");
}

// A frame whose vertices fill several of the vertex builder's ring buffers: the copy to the
// window, drawn after the frame's own vertices, must not leave its buffer unusable for the next
// frame, or each frame's draws alternate between two buffers and never read as unchanged.
TEST_F(IdleFrameTest, AFrameOfSeveralRingBuffersOfVerticesPresentsOnceThenNothing) {
    Scene scene;
    const auto frame = [&] {
        GR_BeginFrame();
        Draw(scene);
        // 72,000 vertices of small squares: more than two ring buffers hold.
        for (int k = 0; k < 12000; ++k) {
            const float x = float(k * 37 % 150), y = float(k * 11 % 110);
            FillRect(x, y, x + 3, y + 3, Word(k * 5 % 256, k * 3 % 256, 255 - k % 256));
        }
        GR_EndFrame(true);
    };
    frame(); // makes the ring buffers, straight to the GL
    const std::int64_t dropped = g_GLRecorderStats.unchangedFrames;
    const int presented = g_FramePacing.presentedFrames;
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_GE(VertexBuilder_RingBufferCount(), 3);
    EXPECT_EQ(g_FramePacing.presentedFrames - presented, 1) << g_GLRecorderStats.lastMadeBecause;
    EXPECT_EQ(g_GLRecorderStats.unchangedFrames - dropped, 5);
}

int s_releases = 0;
std::uint64_t CountRelease() {
    ++s_releases;
    return 0;
}

TEST_F(IdleFrameTest, FilePagesAreGivenBackAfterStartUpAndOnceInEachIdleRun) {
    std::uint64_t (*const release)() = g_FrameReleaseFilePages;
    g_FrameReleaseFilePages = &CountRelease;
    s_releases = 0;
    g_FramePacing.shownFrames = 0;
    Scene scene;
    // Start-up's pages go at the count of frames since start, made or not: a frame that changes
    // each time (the moving rectangle) does not hold them back.
    auto move = [](int i, Scene& s) { s.rectX = float(10 + i % 50); };
    Frames(kFramesBeforeRelease - 1, scene, move);
    EXPECT_EQ(s_releases, 0);
    Frames(1, scene, move);
    EXPECT_EQ(s_releases, 1);
    // Then with each run of unchanged frames of that count, once per run.
    scene.rectX = 100;
    Frames(kFramesBeforeRelease, scene); // the first of them is made
    EXPECT_EQ(s_releases, 1);
    Frames(1, scene);
    EXPECT_EQ(s_releases, 2);
    Frames(3 * kFramesBeforeRelease, scene);
    EXPECT_EQ(s_releases, 2);
    scene.pixel = Word(0, 255, 0);
    Frames(kFramesBeforeRelease + 1, scene);
    EXPECT_EQ(s_releases, 3);
    // With the real release, the frames go on drawing the same picture.
    g_FrameReleaseFilePages = release;
    scene.pixel = Word(0, 0, 255);
    EXPECT_EQ(Frames(kFramesBeforeRelease + 2, scene), 1);
    EXPECT_TRUE(PixelIs(ReadTexture(GR_Texture_GetHandle(surface)), 8, 8, kGreen));
}

// A caret that blinks every 30 frames never lets the frames run unchanged for the count, yet the
// window is at rest: the pages go once in that rest, and again only after a busier stretch
// (typing, a drag) has ended it.
TEST_F(IdleFrameTest, FilePagesAreGivenBackOnceInARestOfSparseChanges) {
    std::uint64_t (*const release)() = g_FrameReleaseFilePages;
    g_FrameReleaseFilePages = &CountRelease;
    g_FramePacing.shownFrames = kRestFrames; // start-up is over
    Scene scene;
    auto blink = [](int i, Scene& s) { s.pixel = i / 30 % 2 ? Word(0, 255, 0) : Word(0, 0, 255); };
    auto move = [](int i, Scene& s) { s.rectX = float(10 + i % 50); };
    Frames(kRestFrames, scene, move); // a busy stretch, every frame presented
    s_releases = 0;
    // The presented frames' share falls below the rest's as the busy frames leave the stretch.
    Frames(kRestFrames - kRestFrames / kRestShare - 1, scene, blink);
    EXPECT_EQ(s_releases, 0);
    Frames(kRestFrames / kRestShare + 2, scene, blink);
    EXPECT_EQ(s_releases, 1) << "in the rest";
    Frames(6 * kRestFrames, scene, blink);
    EXPECT_EQ(s_releases, 1) << "once in a rest";
    Frames(kRestFrames / 2, scene, move);
    Frames(2 * kRestFrames, scene, blink);
    EXPECT_EQ(s_releases, 2) << "a rest after a busy stretch";
    g_FrameReleaseFilePages = release;
}

TEST_F(IdleFrameTest, AReadBackAfterDroppedFramesReturnsTheCurrentPicture) {
    Scene scene;
    Frames(20, scene);
    // A frame that reads back while it draws (screen_save and draw_getpixel read the target) is
    // made as it goes, and shows what it drew.
    const int presented = g_FramePacing.presentedFrames;
    GR_BeginFrame();
    Draw(scene);
    VertexBuilder_Flush();
    const Image frame = ReadFrame();
    RValue value;
    value.InitUndefined();
    EXPECT_TRUE(GR_GetPixel(15, 15, &value));
    GR_EndFrame(true);
    EXPECT_EQ(g_FramePacing.presentedFrames - presented, 1);
    EXPECT_EQ(value.val, double(Word(255, 0, 0)));
    EXPECT_TRUE(PixelIs(frame, 15, 15, kRed));
    EXPECT_TRUE(PixelIs(frame, 100, 100, kBlue));
    EXPECT_TRUE(PixelIs(frame, 61, 11, kRed));    // the texture's red quadrant
    EXPECT_TRUE(PixelIs(frame, 125, 65, kGreen)); // the surface
    EXPECT_TRUE(PixelIs(frame, 5, 5, {0, 0, 0, 255}));
}

struct Change {
    const char* name;
    std::function<void(IdleFrameTest&, IdleFrameTest::Scene&)> apply; // before frame 5
    int x, y;                                                         // a pixel the change shows at
    Rgba want;
};

// The recorder compares a frame's vertex bytes with the last frame's, kept in a second buffer
// that the two swap: a frame that draws what the frame before last drew, not the last, must still
// be made.
TEST_F(IdleFrameTest, FramesThatAlternateBetweenTwoPicturesAreEachMade) {
    Scene scene;
    Frames(3, scene);
    const std::int64_t dropped = g_GLRecorderStats.unchangedFrames;
    const int presents =
        Frames(6, scene, [](int i, Scene& s) { s.pixel = i % 2 == 0 ? Word(0, 255, 0) : Word(0, 0, 255); });
    EXPECT_EQ(presents, 6);
    EXPECT_EQ(g_GLRecorderStats.unchangedFrames, dropped);
    EXPECT_EQ(Frames(2, scene), 0); // the last picture again
    const Image window = ReadWindow();
    EXPECT_TRUE(PixelIs(window, 100, 100, kBlue));
    if (HasFailure()) SavePng(window, "alternating_window");
}

TEST_F(IdleFrameTest, EachChangePresentsAgainAndShows) {
    const Change changes[] = {
        {"one pixel", [](IdleFrameTest&, Scene& s) { s.pixel = Word(0, 255, 0); }, 100, 100, kGreen},
        {"a moved rectangle", [](IdleFrameTest&, Scene& s) { s.rectX = 11; }, 30, 20, kRed},
        {"the surface drawn in the frame with other content",
         [](IdleFrameTest&, Scene& s) { s.surfaceColour = Word(0, 0, 255); }, 125, 65, kBlue},
        {"the surface drawn between frames with other content",
         [](IdleFrameTest& t, Scene& s) {
             s.paintSurface = false;
             t.PaintSurface(Word(255, 0, 0));
         },
         125, 65, kRed},
        {"a resize",
         [](IdleFrameTest&, Scene&) {
             Window_Proc(Window_GetHandle(), Host::HostMsg_Size, Host::kHostSizeRestored,
                         Host::HostMsg_Pack(kGfxW, kGfxH));
         },
         15, 15, kRed},
        {"an expose", [](IdleFrameTest&, Scene&) { Window_Proc(Window_GetHandle(), Host::HostMsg_Paint, 0, 0); }, 15,
         15, kRed},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.paintSurface = true;
        Frames(3, scene); // settled: the same picture as the frame before
        const int presents = Frames(10, scene, [&](int i, Scene& s) {
            if (i == 5) c.apply(*this, s);
        });
        // Frame 5 presents; the frames after it draw what it drew.
        EXPECT_EQ(presents, 1);
        GR_BeginFrame();
        Draw(scene);
        VertexBuilder_Flush();
        const Image frame = ReadFrame();
        GR_EndFrame(true);
        EXPECT_TRUE(PixelIs(frame, c.x, c.y, c.want));
    }
}

TEST_F(IdleFrameTest, ASurfaceBlendedOnEveryFrameWithoutAClearPresentsEveryFrame) {
    // Each frame adds to what the one before left: the same calls, another picture.
    const int presented = g_FramePacing.presentedFrames;
    for (int i = 0; i < 8; ++i) {
        GR_BeginFrame();
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
        ASSERT_TRUE(GR_D3D_PushTarget());
        GR_D3D_SetTarget(0, GR_Texture_GetHandle(surface), nullptr);
        GR_SetViewport(0, 0, 16, 16);
        GR_SetupView(0, 0, 16, 16, 0);
        GR_SetBlendMode(1); // additive
        FillRect(0, 0, 16, 16, Word(20, 0, 0, 255));
        VertexBuilder_Flush();
        GR_SetBlendMode(0);
        GR_D3D_PopTarget();
        GR_SetViewport(0, 0, kGfxW, kGfxH);
        GR_SetupView(0, 0, kGfxW, kGfxH, 0);
        EXPECT_TRUE(GR_Texture_Draw(surface, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
        GR_EndFrame(true);
    }
    EXPECT_EQ(g_FramePacing.presentedFrames - presented, 8);
    EXPECT_TRUE(PixelIs(ReadTexture(GR_Texture_GetHandle(surface)), 8, 8, {160, 0, 0, 255}, 2));
}

TEST_F(IdleFrameTest, WithTheRecorderOffEveryFramePresents) {
    GLRecorder_SetEnabled(false);
    Scene scene;
    EXPECT_EQ(Frames(10, scene), 10);
    GLRecorder_SetEnabled(true);
    Frames(2, scene);
    EXPECT_EQ(Frames(10, scene), 0);
}

TEST(IdleFrameEvents, AnExposedWindowAsksForAPaint) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    std::uint32_t got = 0;
    Host::Events_Translate(
        &e,
        [](void* ctx, std::uint32_t, std::uint32_t message, std::uint64_t, std::int64_t) {
            *static_cast<std::uint32_t*>(ctx) = message;
            return true;
        },
        &got);
    EXPECT_EQ(got, std::uint32_t(Host::HostMsg_Paint));
}

} // namespace

// An opaque fill over the whole target may be made as a clear (a frame then depends on nothing
// the target held), but only where the draw would give the clear's pixels: each case is drawn both
// ways over the same picture and must match pixel for pixel; a refused case is drawn as before.
TEST_F(IdleFrameTest, AnOpaqueFillIsMadeAClearOnlyWhereItGivesTheFillsPixels) {
    struct Case {
        const char* name;
        std::function<void()> states; // with the surface the target and its viewport set
        std::uint32_t colour;
        bool clears;
    };
    RenderStateManager& m = g_RenderStateManager;
    const std::uint32_t opaque = Word(200, 100, 50, 255);
    const Case cases[] = {
        {"the normal blend", [] {}, opaque, true},
        {"blending off", [&] { m.SetRenderState(kRsBlendEnable, 0); }, opaque, true},
        {"one and zero",
         [&] {
             for (int s : {kRsSrcBlend, kRsSrcBlendAlpha}) m.SetRenderState(s, 2);
             for (int d : {kRsDestBlend, kRsDestBlendAlpha}) m.SetRenderState(d, 1);
         },
         opaque, true},
        {"additive", [] { GR_SetBlendMode(1); }, opaque, false},
        {"what is there kept in alpha", [&] { m.SetRenderState(kRsDestBlendAlpha, 2); }, opaque, false},
        {"a subtracting equation", [&] { m.SetRenderState(kRsBlendOp, 2); }, opaque, false},
        {"alpha not written", [&] { m.SetRenderState(kRsColourWriteEnable, 7); }, opaque, false},
        {"an alpha test", [&] { m.SetRenderState(kRsAlphaTestEnable, 1); }, opaque, false},
        {"a depth test", [&] { m.SetRenderState(kRsZTestEnable, 1); }, opaque, false},
        {"a stencil test", [&] { m.SetRenderState(kRsStencilEnable, 1); }, opaque, false},
        {"a colour short of opaque", [] {}, Word(200, 100, 50, 254), false},
        {"a viewport over part of the target", [] { GR_SetViewport(0, 0, 8, 16); }, opaque, false},
        {"a scissor over part of the target", [] { GR_D3D_SetScissor(0, 0, 8, 8); }, opaque, false},
    };
    NativeTexture* target = GR_Texture_GetHandle(surface);
    // Two halves of another colour, neither opaque, drawn with blending off.
    auto paintPicture = [&] {
        m.SetRenderState(kRsBlendEnable, 0);
        FillRect(0, 0, 8, 16, Word(10, 20, 30, 100));
        FillRect(8, 0, 16, 16, Word(90, 80, 70, 30));
        VertexBuilder_Flush();
        m.SetRenderState(kRsBlendEnable, 1);
    };
    // The scissor is no render state, and a reset keeps the blend equations: the cases that change
    // them must not leave them to the tests after.
    int scissor[4];
    GR_D3D_GetScissor(scissor);
    const std::uint32_t equations[2] = {m.GetRenderState(kRsBlendOp), m.GetRenderState(kRsBlendOpAlpha)};
    // The picture, then the fill under the case's states, made as a clear when `asClear` may.
    auto fill = [&](const Case& c, bool asClear, bool* cleared) {
        g_RenderStateManager.Reset();
        g_RenderStateManager.ApplyAll();
        GR_SetBlendMode(0);
        EXPECT_TRUE(GR_D3D_PushTarget());
        GR_D3D_SetTarget(0, target, nullptr);
        GR_SetViewport(0, 0, 16, 16);
        GR_SetupView(0, 0, 16, 16, 0);
        paintPicture();
        c.states();
        *cleared = asClear && GR_D3D_ClearInsteadOfOpaqueFill(c.colour);
        if (!*cleared) FillRect(0, 0, 16, 16, c.colour);
        VertexBuilder_Flush();
        g_RenderStateManager.Reset();
        m.SetRenderState(kRsBlendOp, equations[0]);
        m.SetRenderState(kRsBlendOpAlpha, equations[1]);
        g_RenderStateManager.ApplyAll();
        GR_SetBlendMode(0);
        GR_D3D_PopTarget();
        GR_SetViewport(0, 0, kGfxW, kGfxH);
        GR_SetupView(0, 0, kGfxW, kGfxH, 0);
        GR_D3D_SetScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        return ReadTexture(target);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool cleared = false, drawn = false;
        const Image asClear = fill(c, true, &cleared);
        const Image asDrawn = fill(c, false, &drawn);
        EXPECT_EQ(cleared, c.clears);
        ASSERT_EQ(asClear.px.size(), asDrawn.px.size());
        int differing = 0;
        for (std::size_t i = 0; i < asClear.px.size(); ++i) differing += asClear.px[i] != asDrawn.px[i];
        EXPECT_EQ(differing, 0);
    }
}

// Surfaces made, drawn into, shown and freed frame after frame (as rooms come and go): what the
// recorder keeps of the GL's state goes with each freed texture and framebuffer, and a still
// picture after them is dropped again.
TEST_F(IdleFrameTest, SurfacesMadeAndFreedFrameAfterFrameLeaveTheKeptStateAsItWas) {
    Scene scene;
    auto cycle = [&] {
        const int made = GR_Texture_CreateSurface(24, 24, true, kSurfaceRGBA8);
        ASSERT_GE(made, 0);
        GR_BeginFrame();
        Draw(scene);
        ASSERT_TRUE(GR_D3D_PushTarget());
        GR_D3D_SetTarget(0, GR_Texture_GetHandle(made), nullptr);
        GR_SetViewport(0, 0, 24, 24);
        GR_SetupView(0, 0, 24, 24, 0);
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
        FillRect(0, 0, 24, 24, Word(0, 0, 255));
        VertexBuilder_Flush();
        GR_D3D_PopTarget();
        GR_SetViewport(0, 0, kGfxW, kGfxH);
        GR_SetupView(0, 0, kGfxW, kGfxH, 0);
        EXPECT_TRUE(GR_Texture_Draw(made, 0, 0, 30, 80, 1, 1, 0, 0xFFFFFF, 1));
        GR_EndFrame(true);
        GR_Texture_Free(made);
    };
    for (int i = 0; i < 3; ++i) cycle();
    const long settled = GLRecorder_StateEntries();
    for (int i = 0; i < 100; ++i) cycle();
    EXPECT_LE(GLRecorder_StateEntries(), settled);
    Frames(3, scene);
    EXPECT_EQ(Frames(20, scene), 0) << g_GLRecorderStats.lastMadeBecause;
}

// A switch or the texture unit set to what the GL holds is left out of a recorded frame (the
// device's state groups send them again after each target change); set to something else, it is
// recorded and reaches the GL.
TEST_F(IdleFrameTest, ASwitchOrTextureUnitSetToWhatItHoldsIsLeftOutOfARecordedFrame) {
    GLint cullWas = -1, unitWas = -1;
    g_GL.GetIntegerv(GL_CULL_FACE, &cullWas);
    g_GL.GetIntegerv(GL_ACTIVE_TEXTURE, &unitWas);
    GLRecorder_BeginFrame();
    g_GL.Enable(GL_CULL_FACE);
    g_GL.ActiveTexture(GL_TEXTURE3);
    const std::int64_t calls = g_GLRecorderStats.recordedCalls;
    g_GL.Enable(GL_CULL_FACE);
    g_GL.ActiveTexture(GL_TEXTURE3);
    EXPECT_EQ(g_GLRecorderStats.recordedCalls, calls);
    g_GL.Disable(GL_CULL_FACE);
    g_GL.ActiveTexture(GL_TEXTURE2);
    g_GL.Enable(GL_CULL_FACE);
    EXPECT_EQ(g_GLRecorderStats.recordedCalls, calls + 3);
    GLint cull = -1, unit = -1;
    g_GL.GetIntegerv(GL_CULL_FACE, &cull); // the frame goes to the GL here
    g_GL.GetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    GLRecorder_EndFrame();
    EXPECT_EQ(cull, 1);
    EXPECT_EQ(unit, GLint(GL_TEXTURE2));
    if (!cullWas) g_GL.Disable(GL_CULL_FACE);
    g_GL.ActiveTexture(GLenum(unitWas));
}

// Binding what is bound already is left out of a recorded frame. When the entry points are loaded
// again (as for a new context, whose bindings start empty), a binding to the name bound before
// must reach the GL. (The recorder's tracking starts again with the entry points: a test of
// what it keeps over frames must not run after this one in the same program.)
TEST_F(IdleFrameTest, ABindingAfterTheEntryPointsWereLoadedAgainReachesTheGL) {
    GLuint buffer = 0;
    g_GL.GenBuffers(1, &buffer);
    GLRecorder_BeginFrame();
    g_GL.BindBuffer(GL_ARRAY_BUFFER, buffer);
    GLRecorder_EndFrame();
    // The binding undone behind the recorder, then the entry points loaded again.
    const auto bind = reinterpret_cast<PFNGLBINDBUFFERPROC>(SDL_GL_GetProcAddress("glBindBuffer"));
    ASSERT_NE(bind, nullptr);
    bind(GL_ARRAY_BUFFER, 0);
    ASSERT_TRUE(GL_LoadFunctions());
    GLRecorder_BeginFrame();
    g_GL.BindBuffer(GL_ARRAY_BUFFER, buffer);
    GLint bound = -1;
    g_GL.GetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound); // the frame goes to the GL here
    GLRecorder_EndFrame();
    EXPECT_EQ(GLuint(bound), buffer);
    g_GL.DeleteBuffers(1, &buffer);
}
