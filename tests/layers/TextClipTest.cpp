// The stencil clip of overflowing text items, drawn into a surface with a depth-stencil target and
// read back: drawing between the clip's begin and end shows only inside the frame, a second item
// elsewhere does not show through the first one's pixels, and the render states come back.
#include "layers/LayerGL.h"

#include "Files/Room/TextItem.h"

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace text_clip_tests {

using namespace layer_gl;

namespace {

constexpr int kS = 64;
constexpr int kClipStates[] = {kRsStencilRef,        kRsStencilEnable, kRsStencilFunc,     kRsStencilPass,
                               kRsColourWriteEnable, kRsZWriteEnable,  kRsAlphaTestEnable, kRsAlphaRef};

class TextClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        BeginTestFrame();
        colour = GR_Texture_CreateSurface(kS, kS, true, kSurfaceRGBA8);
        depth = GR_Texture_CreateSurface(kS, kS, false, kSurfaceDepth);
        ASSERT_GE(colour, 0);
        ASSERT_GE(depth, 0);
        ASSERT_TRUE(GR_D3D_PushTarget());
        GR_D3D_SetTarget(0, GR_Texture_GetHandle(colour), GR_Texture_GetHandle(depth));
        GR_SetViewport(0, 0, kS, kS);
        GR_SetupView(0, 0, kS, kS, 0);
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
    }
    void TearDown() override {
        VertexBuilder_Flush();
        while (GR_D3D_TargetLevel() > 0) GR_D3D_PopTarget();
        GR_Texture_Free(colour);
        GR_Texture_Free(depth);
        EndTestFrame(HasFailure());
    }
    static void At(float x, float y) {
        float m[16];
        Matrix_Identity(m);
        m[12] = x;
        m[13] = y;
        Matrix_Set(kMatrixWorld, m);
    }
    // Text that overflows its frame, stood in for by a large rectangle of one colour.
    static void ClippedItem(float x, float y, int w, int h, std::uint32_t c) {
        At(x, y);
        TextClip_Begin(w, h);
        FillRect(-100, -100, 100, 100, c);
        TextClip_End(w, h);
    }
    Image Read() {
        VertexBuilder_Flush();
        Image img;
        img.w = img.h = kS;
        if (std::uint8_t* block = GR_D3D_ReadPixels(GR_Texture_GetHandle(colour), 0, 0, kS, kS)) {
            img.px.assign(block, block + std::size_t(kS) * kS * 4);
            Mem_Free(block);
        }
        return img;
    }
    int colour = -1, depth = -1;
};

} // namespace

TEST_F(TextClipTest, OverflowingTextShowsOnlyInsideItsFrame) {
    std::uint32_t before[std::size(kClipStates)];
    for (std::size_t k = 0; k < std::size(kClipStates); ++k)
        before[k] = g_RenderStateManager.GetRenderState(kClipStates[k]);
    // A frame of 20 x 20 at (10, 10) covers pixels 10 to 30 (the frame quad reaches width + 1).
    ClippedItem(10, 10, 20, 20, Word(255, 0, 0));
    EXPECT_EQ(TextClip_Depth(), 0);
    Image img = Read();
    EXPECT_TRUE(PixelIs(img, 12, 12, kRed));
    EXPECT_TRUE(PixelIs(img, 29, 29, kRed));
    EXPECT_TRUE(PixelIs(img, 5, 5, kBlack));
    EXPECT_TRUE(PixelIs(img, 40, 20, kBlack));
    for (std::size_t k = 0; k < std::size(kClipStates); ++k)
        EXPECT_EQ(g_RenderStateManager.GetRenderState(kClipStates[k]), before[k]) << "render state " << kClipStates[k];

    // A second item at (40, 40): its large rectangle shows only in its own frame, not over the
    // first item's pixels (whose stencil the first item's end set back to 0).
    ClippedItem(40, 40, 10, 10, Word(0, 255, 0));
    img = Read();
    EXPECT_TRUE(PixelIs(img, 45, 45, kGreen));
    EXPECT_TRUE(PixelIs(img, 12, 12, kRed));
    EXPECT_TRUE(PixelIs(img, 35, 5, kBlack));
    // Unclipped drawing afterwards reaches every pixel again.
    At(0, 0);
    FillRect(0, 0, 4, 4, Word(0, 0, 255));
    EXPECT_TRUE(PixelIs(Read(), 2, 2, kBlue));
}

TEST_F(TextClipTest, BlockListsKeepTheirBlocksInOrderAndFreeThemAll) {
    BlockList list;
    for (int k = 0; k < 3; ++k) *static_cast<int*>(BlockList_Append(&list, sizeof(int))) = k;
    std::memset(BlockList_Side(&list, 64), 7, 64);
    EXPECT_EQ(list.count, 3);
    int k = 0;
    for (BlockList::Block* b = list.first; b; b = b->next) EXPECT_EQ(*reinterpret_cast<int*>(b + 1), k++);
    BlockList_Free(&list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.side, nullptr);
}

} // namespace text_clip_tests
