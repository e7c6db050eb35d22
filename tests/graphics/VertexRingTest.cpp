// The vertex ring written again from its start: once the driver is done with a buffer's draws it
// is rewritten in place instead of orphaned, and the frames' pixels are byte for byte those of
// frames that orphan every time, with the frame recorder on and off, over one and several buffers.
#include "graphics/GraphicsFixture.h"

#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Platform/MemoryManager.h"

#include <vector>

namespace {

struct VertexRingTest : GraphicsFixture {
    void SetUp() override {
        GraphicsFixture::SetUp();
        GR_EndFrame(false); // the fixture's frame; each test runs whole frames of its own
    }
    void TearDown() override {
        GLDraw_SetRingReuse(true);
        GLRecorder_SetEnabled(true);
        GR_BeginFrame();
        GraphicsFixture::TearDown();
    }

    // Frame `i` of a run: each frame moves and recolours what the one before drew, so every frame
    // reaches the driver and writes other bytes into the ring than the frame before.
    static void Draw(int i, int squares) {
        GR_SetViewport(0, 0, kGfxW, kGfxH);
        GR_SetupView(0, 0, kGfxW, kGfxH, 0);
        GR_D3D_Clear(Word(20, 20, 30), 1.0f, 0, 7);
        for (int k = 0; k < squares; ++k) {
            const float x = float((k * 37 + i * 5) % 150), y = float((k * 11 + i * 3) % 110);
            FillRect(x, y, x + 3, y + 3, Word((k * 5 + i * 40) % 256, (k * 3 + i * 70) % 256, 255 - k % 256));
        }
    }

    // Runs `frames` frames, each read back and the driver waited for after it; returns the pictures.
    static std::vector<Image> Run(int frames, int squares, std::int64_t* orphans, std::int64_t* rewrites) {
        std::vector<Image> pictures;
        const GLDrawStats before = g_GLDrawStats;
        for (int i = 0; i < frames; ++i) {
            GR_BeginFrame();
            Draw(i, squares);
            GR_EndFrame(false);
            pictures.push_back(ReadTexture(GR_D3D_FrameTexture()));
            g_GL.Finish();
        }
        *orphans = g_GLDrawStats.ringOrphans - before.ringOrphans;
        *rewrites = g_GLDrawStats.ringRewrites - before.ringRewrites;
        return pictures;
    }
};

TEST_F(VertexRingTest, ABufferTheDriverIsDoneWithIsRewrittenInPlaceWithTheOrphaningPathsPixels) {
    struct Case {
        bool recorder;
        int squares; // 12,000: more vertices than two ring buffers hold
    };
    for (const Case c : {Case{true, 40}, Case{false, 40}, Case{true, 12000}, Case{false, 12000}}) {
        SCOPED_TRACE(testing::Message() << "recorder " << c.recorder << ", squares " << c.squares);
        GLRecorder_SetEnabled(c.recorder);
        constexpr int kFrames = 6;
        std::int64_t orphans = 0, rewrites = 0;
        GLDraw_SetRingReuse(false);
        const std::vector<Image> orphaned = Run(kFrames, c.squares, &orphans, &rewrites);
        EXPECT_EQ(rewrites, 0);
        EXPECT_GE(orphans, kFrames);
        GLDraw_SetRingReuse(true);
        // The driver done with the frames before (waited for), the ring stops orphaning: within a
        // generous number of frames, a run of frames writes every buffer in place.
        int inPlace = 0;
        for (int frame = 0; frame < 200 && inPlace < 4; ++frame) {
            Run(1, c.squares, &orphans, &rewrites);
            inPlace = orphans == 0 && rewrites > 0 ? inPlace + 1 : 0;
        }
        EXPECT_EQ(inPlace, 4);
        const std::vector<Image> rewritten = Run(kFrames, c.squares, &orphans, &rewrites);
        EXPECT_GE(rewrites, 1);
        ASSERT_EQ(rewritten.size(), orphaned.size());
        for (std::size_t i = 0; i < orphaned.size(); ++i) {
            ASSERT_FALSE(orphaned[i].px.empty());
            EXPECT_TRUE(rewritten[i].px == orphaned[i].px) << "frame " << i;
        }
    }
}

// An idle program's frames, dropped by the recorder one after the other, never reach the driver:
// they place no fence for the ring, and the change after them still writes the buffer in place,
// with the pixels of a frame that orphans it.
TEST_F(VertexRingTest, FramesDroppedAsUnchangedPlaceNoFenceAndTheNextChangeIsWrittenInPlace) {
    GLRecorder_SetEnabled(true);
    auto frame = [](int i) {
        GR_BeginFrame();
        Draw(i, 40);
        GR_EndFrame(false);
    };
    GLDraw_SetRingReuse(false);
    frame(0);
    frame(1);
    const Image want = ReadTexture(GR_D3D_FrameTexture());
    ASSERT_FALSE(want.px.empty());
    GLDraw_SetRingReuse(true);
    frame(0);
    g_GL.Finish();
    const std::int64_t dropped = g_GLRecorderStats.unchangedFrames, fences = g_GLDrawStats.ringFences;
    for (int i = 0; i < 10; ++i) frame(0);
    EXPECT_GE(g_GLRecorderStats.unchangedFrames - dropped, 9);
    // Only the first of them fences, after the frame before them, which reached the driver.
    EXPECT_LE(g_GLDrawStats.ringFences - fences, 1);
    g_GL.Finish();
    const GLDrawStats before = g_GLDrawStats;
    frame(1);
    EXPECT_EQ(g_GLDrawStats.ringOrphans - before.ringOrphans, 0);
    EXPECT_GE(g_GLDrawStats.ringRewrites - before.ringRewrites, 1);
    EXPECT_TRUE(ReadTexture(GR_D3D_FrameTexture()).px == want.px);
}

// Each frame that reaches the driver places a fence for the ring at the next frame's start: the
// fences kept ask for no memory however many frames are made (a queue growing by blocks took
// some every few dozen frames).
TEST_F(VertexRingTest, FencesPlacedFrameAfterFrameAskForNoMemory) {
    auto frame = [](int i) {
        GR_BeginFrame();
        Draw(i, 40);
        GR_EndFrame(false);
    };
    // Every kind of frame seen once: the drawn, the dropped and the partial ones.
    for (int i = 0; i < 40; ++i) frame(i % 2 == 0 ? i : 0);
    const std::int64_t fences = g_GLDrawStats.ringFences;
    const std::int64_t before = MemoryManager_ThreadRequests();
    for (int i = 0; i < 100; ++i) frame(i);
    EXPECT_EQ(MemoryManager_ThreadRequests() - before, 0);
    EXPECT_GE(g_GLDrawStats.ringFences - fences, 99);
}

} // namespace
