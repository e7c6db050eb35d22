// The vertex builder's batching (draw counts, fans, strips, state splits, growth, the ring of
// buffers), the render-state manager's dirty bits and stack, and refusals of bad input.
#include "support/GraphicsFixture.h"

#include "Files/Code/Console.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "support/TestConsole.h"

#include <cstring>

namespace {

using BatchTest = GraphicsFixture;

struct V16 {
    float x, y, z;
    std::uint32_t c;
};

std::int64_t Draws() {
    VertexBuilder_Flush();
    return g_GLDrawStats.draws;
}

TEST_F(BatchTest, QuadsOfOneTextureShareOneDraw) {
    const int id = QuadrantTexture();
    // The batch only grows: once it has held 100 quads, two more fit without a flush.
    for (int i = 0; i < 100; ++i) GR_Texture_Draw(id, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    const std::int64_t before = Draws(), vertices = g_VertexBuilderStats.verticesThisFrame;
    GR_Texture_Draw(id, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    GR_Texture_Draw(id, 0, 0, 20, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Draws() - before, 1);
    EXPECT_EQ(g_VertexBuilderStats.verticesThisFrame - vertices, 12);
    GR_Texture_Free(id);
}

TEST_F(BatchTest, FanBecomesAListAndStripsNeverJoin) {
    const std::int64_t before = Draws(), vertices = g_VertexBuilderStats.verticesThisFrame;
    auto* fan = static_cast<V16*>(VertexBuilder_AllocVertices(kPrimTriangleFan, nullptr, 16, 5));
    for (int i = 0; i < 5; ++i) fan[i] = {float(i), float(i * i), 0, 0xFFFFFFFFu};
    EXPECT_EQ(Draws() - before, 1);
    EXPECT_EQ(g_VertexBuilderStats.verticesThisFrame - vertices, 9);
    for (int k = 0; k < 2; ++k) {
        auto* strip = static_cast<V16*>(VertexBuilder_AllocVertices(kPrimLineStrip, nullptr, 16, 2));
        strip[0] = {0, 0, 0, 0xFFFFFFFFu};
        strip[1] = {5, 5, 0, 0xFFFFFFFFu};
    }
    EXPECT_EQ(Draws() - before, 3);
    // A fan of two vertices draws nothing.
    VertexBuilder_AllocVertices(kPrimTriangleFan, nullptr, 16, 2);
    EXPECT_EQ(Draws() - before, 3);
}

// Three overlapping half-transparent quads (corners 0, 1, 2, 2, 3, 0), the last one turned, so
// that both the order and the triangles show in the picture.
void WriteQuads(V16* v) {
    static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
    const float corners[3][4][2] = {{{4, 4}, {40, 4}, {40, 40}, {4, 40}},
                                    {{20, 10}, {60, 10}, {60, 50}, {20, 50}},
                                    {{30, 2}, {62, 30}, {34, 62}, {2, 34}}};
    const std::uint32_t colours[3] = {0x800000FFu, 0x8000FF00u, 0x80FF0000u}; // red, green, blue
    for (int q = 0; q < 3; ++q)
        for (int k = 0; k < 6; ++k) v[q * 6 + k] = {corners[q][kOrder[k]][0], corners[q][kOrder[k]][1], 0, colours[q]};
}

TEST_F(BatchTest, QuadsDrawnFromTheirCornersMatchTheTriangleList) {
    g_RenderStateManager.SetRenderState(kRsBlendEnable, 1);
    auto* list = static_cast<V16*>(VertexBuilder_AllocVertices(kPrimTriangleList, nullptr, 16, 18));
    WriteQuads(list);
    VertexBuilder_Flush();
    const Image expected = ReadFrame();
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
    const std::int64_t quadDraws = g_GLDrawStats.quadDraws;
    for (int q = 0; q < 3; ++q) {
        V16 six[18];
        WriteQuads(six);
        std::memcpy(VertexBuilder_AllocQuads(nullptr, 16, 1), six + q * 6, sizeof(V16) * 6);
    }
    VertexBuilder_Flush();
    EXPECT_EQ(g_GLDrawStats.quadDraws - quadDraws, 1) << "three quads, one indexed draw";
    const Image got = ReadFrame();
    EXPECT_EQ(got.px, expected.px);
    EXPECT_TRUE(PixelIs(got, 10, 10, {128, 0, 0, 191}, 2)) << "the first quad alone";
    // Other triangles in the same batch: the whole list is drawn as written, the same picture.
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
    V16 six[18];
    WriteQuads(six);
    std::memcpy(VertexBuilder_AllocQuads(nullptr, 16, 2), six, sizeof(V16) * 12);
    std::memcpy(VertexBuilder_AllocVertices(kPrimTriangleList, nullptr, 16, 6), six + 12, sizeof(V16) * 6);
    VertexBuilder_Flush();
    EXPECT_EQ(g_GLDrawStats.quadDraws - quadDraws, 1);
    EXPECT_EQ(ReadFrame().px, expected.px);
}

TEST_F(BatchTest, StateChangesSplitBatchesOnlyWhenTheyStay) {
    const std::int64_t before = Draws();
    FillRect(0, 0, 10, 10, 0xFFFFFFFFu);
    g_RenderStateManager.SetRenderState(kRsBlendEnable, 0);
    g_RenderStateManager.SetRenderState(kRsBlendEnable, 1); // back before the next draw: nothing to send
    FillRect(20, 0, 30, 10, 0xFFFFFFFFu);
    EXPECT_EQ(Draws() - before, 1);
    FillRect(0, 0, 10, 10, 0xFFFFFFFFu);
    GR_SetBlendMode(1);
    FillRect(20, 0, 30, 10, 0xFFFFFFFFu);
    EXPECT_EQ(Draws() - before, 3);
}

TEST_F(BatchTest, AfterWarmUpFramesNeitherTheBatchNorTheRingGrow) {
    const int id = QuadrantTexture();
    auto frame = [id] {
        for (int i = 0; i < 3000; ++i) GR_Texture_Draw(id, 0, 0, float(i % 100), 0, 1, 1, 0, 0xFFFFFF, 1);
        VertexBuilder_Flush();
        VertexBuilder_EndFrame();
    };
    for (int i = 0; i < 3; ++i) frame();
    // A filled batch grows to its previous count plus the request, up to the batch limit.
    EXPECT_GE(VertexBuilder_BatchCapacity(), 24 * 16384);
    const std::int64_t growths = g_VertexBuilderStats.batchGrowths;
    const int rings = VertexBuilder_RingBufferCount();
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(g_VertexBuilderStats.batchGrowths, growths);
    EXPECT_EQ(VertexBuilder_RingBufferCount(), rings); // buffers of earlier frames are reused
    GR_Texture_Free(id);
}

// The batch's room in vertices is counted in the stride it last grew for: grown for 16-byte
// vertices, it takes as many 24-byte ones before a flush, growing its bytes as they come.
TEST_F(BatchTest, TheRoomInVerticesIsThatOfTheStrideTheBatchGrewFor) {
    VertexBuilder_Flush();
    const int n = VertexBuilder_BatchCapacity() / 16 + 6;
    VertexBuilder_AllocVertices(kPrimPointList, nullptr, 16, n);
    VertexBuilder_Unreserve(n);
    VertexBuilder_Flush();
    const int room16 = VertexBuilder_BatchCapacity() / 16;
    // More quads of 24 bytes than the bytes hold at that stride, fewer than the room counted.
    const int quads = (VertexBuilder_BatchCapacity() / 24) / 6 + 10;
    ASSERT_LT(6 * quads, room16);
    const std::int64_t before = Draws();
    for (int q = 0; q < quads; ++q) std::memset(VertexBuilder_AllocVertices(kPrimTriangleList, nullptr, 24, 6), 0, 144);
    // All of them are still pending (no flush for room came between them).
    VertexBuilder_Unreserve(6 * quads);
    EXPECT_EQ(Draws() - before, 0);
}

TEST_F(BatchTest, AnOversizedBatchTakesARingBufferOfItsOwn) {
    const int before = VertexBuilder_RingBufferCount();
    const int n = 0x90000 / 16 + 600; // more bytes than a standard ring buffer
    auto* v = static_cast<V16*>(VertexBuilder_AllocVertices(kPrimPointList, nullptr, 16, n));
    for (int i = 0; i < n; ++i) v[i] = {0.5f, 0.5f, 0, 0xFFFFFFFFu};
    VertexBuilder_Flush();
    EXPECT_GE(VertexBuilder_RingBufferCount(), before + 1);
}

TEST_F(BatchTest, ScriptFormatsDrawWithThePairOfTheirUsages) {
    ASSERT_TRUE(VertexFormat_Begin());
    VertexFormat_Add(3, 1);
    VertexFormat_Add(5, 2);
    const std::uint32_t id = VertexFormat_End();
    const VertexFormat* f = VertexFormat_Find(id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->stride, 16u);
    EXPECT_EQ(f->usageMask, 6u);
    auto* v = static_cast<V16*>(VertexBuilder_AllocVertices(kPrimTriangleList, nullptr, id, 3));
    v[0] = {10, 10, 0, Word(0, 255, 255)};
    v[1] = {60, 10, 0, Word(0, 255, 255)};
    v[2] = {10, 60, 0, Word(0, 255, 255)};
    VertexBuilder_Flush();
    EXPECT_TRUE(PixelIs(ReadFrame(), 15, 15, {0, 255, 255, 255}));
    VertexFormat_Delete(id);
    EXPECT_EQ(VertexFormat_Find(id), nullptr);
}

TEST_F(BatchTest, ManagerSendsOnlyWhatDiffersFromTheDevice) {
    RenderStateManager& m = g_RenderStateManager;
    VertexBuilder_Flush();
    EXPECT_EQ(m.anyDirty, 0u);
    GR_SetBlendMode(0); // already normal
    EXPECT_EQ(m.anyDirty, 0u);
    m.SetSamplerState(3, kSsMinFilter, 0); // bit 31 of the first word
    EXPECT_EQ(m.dirtySamplers[0], 1ull << 31);
    m.SetSamplerState(3, kSsMinFilter, 1);
    EXPECT_EQ(m.dirtySamplers[0], 0u);
    EXPECT_EQ(m.anyDirty, 0u);
}

TEST_F(BatchTest, StateStackHoldsThirtyOneLevels) {
    RenderStateManager& m = g_RenderStateManager;
    const int start = m.depth;
    for (int i = 0; i < 40; ++i) m.PushState();
    EXPECT_EQ(m.depth, 31);
    m.SetRenderState(kRsCullMode, 2);
    for (int i = 0; i < 31; ++i) m.PopState(false);
    EXPECT_EQ(m.depth, 0);
    EXPECT_EQ(m.GetRenderState(kRsCullMode), 0u);
    m.PopState(false); // below the bottom: logged, stays at 0
    EXPECT_EQ(m.depth, 0);
    m.depth = start;
}

TEST_F(BatchTest, FreedTextureIsForgottenByTheStack) {
    const int id = QuadrantTexture();
    NativeTexture* n = GR_Texture_GetHandle(id);
    GR_D3D_SetTexture(3, n);
    g_RenderStateManager.PushState();
    GR_Texture_Free(id);
    EXPECT_EQ(g_RenderStateManager.frames[g_RenderStateManager.depth - 1].textures[3], nullptr);
    EXPECT_EQ(GR_D3D_StageTexture(3), nullptr);
    g_RenderStateManager.PopState(true);
}

// A GL error is read at the next device-call check after the call that made it, whichever call
// that check follows (a recorded frame's calls reach the driver only when it is handed over): the
// check writes it to the log with the checked call's text, line and file, and shows no dialog.
TEST_F(BatchTest, AGlErrorAtACheckGoesToTheLogAndShowsNoDialog) {
    GR_EndFrame(false); // outside a recorded frame the call reaches the driver at once
    ASSERT_FALSE(GLRecorder_Recording());
    test_support::TestConsole console;
    tagIConsole* saved = g_DebugConsole;
    g_DebugConsole = &console;
    g_GL.Enable(0x1234); // no such capability: GL_INVALID_ENUM (0x500)
    ::testing::internal::CaptureStderr();
    GR_CheckGLError("GR_D3D_Device->CreateTexture2D", "Files/Graphics_API/OpenGL/GL_Texture.cpp", 133);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    g_DebugConsole = saved;
    GR_BeginFrame();
    EXPECT_EQ(console.text, "Win32 function failed: HRESULT: 0x500\n\nCall: GR_D3D_Device->CreateTexture2D at line 133 "
                            "in file GL_Texture.cpp\n");
    EXPECT_EQ(shown, "");
}

TEST_F(BatchTest, BadInputGetsANeutralResult) {
    EXPECT_FALSE(GR_Texture_Draw(99999, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_Texture_Draw(-5, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(GR_Texture_GetRecord(99999), nullptr);
    EXPECT_EQ(GR_Texture_CreateSurface(0, 16, true, kSurfaceRGBA8), -1);
    EXPECT_EQ(GR_Texture_CreateSurface(16, GR_D3D_MaxTextureSize() + 1, true, kSurfaceRGBA8), -1);
    EXPECT_EQ(GR_Texture_CreateFromPixels(0, 0, nullptr, 0, kSurfaceRGBA8, 0), -1);
    EXPECT_FLOAT_EQ(GR_Texture_GetTexelWidth(-1), 1.0f);
    EXPECT_FLOAT_EQ(GR_Texture_GetTexelWidth(123456789), 1.0f); // neither an id nor a known entry
    // A tiled entry whose tile would be less than a pixel draws nothing (and does not hang).
    const int id = QuadrantTexture();
    TexturePageEntry e{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, std::int16_t(id)};
    const std::int64_t before = g_VertexBuilderStats.reservations;
    EXPECT_TRUE(GR_Texture_DrawItemTiled(&e, 0, 0, 0, 0, 0.001f, 0.001f, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_EQ(g_VertexBuilderStats.reservations, before);
    // A tiled texture with a step below one pixel answers false.
    EXPECT_FALSE(GR_Texture_DrawTiled(id, 0, 0, 0, 0, 0.01f, 0.01f, true, true, 0, 0, 100, 100, 0xFFFFFF, 1));
    // A colour target of the stack is not freed.
    ASSERT_TRUE(GR_D3D_PushTarget());
    const int s = GR_Texture_CreateSurface(8, 8, true, kSurfaceRGBA8);
    GR_D3D_SetTarget(0, GR_Texture_GetHandle(s), nullptr);
    GR_Texture_Free(s);
    EXPECT_NE(GR_Texture_GetHandle(s), nullptr);
    GR_D3D_PopTarget();
    GR_Texture_Free(s);
    EXPECT_EQ(GR_Texture_GetRecord(s), nullptr);
    GR_Texture_Free(id);
}

TEST_F(BatchTest, SmallerImagesArePaddedAtTheirEdges) {
    NativeTexture* t = GR_D3D_NewTexture(32, 32, 0, 0, kSurfaceRGBA8);
    std::vector<std::uint32_t> px(30 * 30);
    for (int i = 0; i < 900; ++i) px[i] = std::uint32_t(i + 1);
    ASSERT_TRUE(Graphics::CopySurface(t, 30, 30, px.data(), 3600, kSurfaceRGBA8));
    const auto* copy = reinterpret_cast<const std::uint32_t*>(t->cpuPixels);
    EXPECT_EQ(copy[5 * 32 + 30], px[5 * 30 + 29]);
    EXPECT_EQ(copy[30 * 32 + 7], px[29 * 30 + 7]);
    EXPECT_EQ(copy[30 * 32 + 30], px[29 * 30 + 29]);
    EXPECT_EQ(copy[31 * 32 + 31], 0u);
    EXPECT_FALSE(Graphics::CopySurface(t, 30, 30, px.data(), 3600, kSurfaceR8));   // format mismatch
    EXPECT_FALSE(Graphics::CopySurface(t, 30, 30, px.data(), 100, kSurfaceRGBA8)); // too little data
    GR_D3D_FreeTexture(t);
}

TEST_F(BatchTest, MipLevelsFollowTheMipMode) {
    std::vector<std::uint32_t> px(300 * 200, 0xFF336699u);
    NativeTexture* t =
        GR_D3D_CreateTextureFromPixels(px.data(), std::uint32_t(px.size() * 4), 300, 200, nullptr, kSurfaceRGBA8, 0);
    GR_D3D_EnsureTexture(t, false, 1, nullptr, 0, 0);
    ASSERT_NE(t->device, nullptr);
    EXPECT_EQ(t->device->levels, 9);
    t->mipCount = 2;
    GR_D3D_EnsureTexture(t, false, 0, nullptr, 0, 0); // mips off: set up again with one level
    EXPECT_EQ(t->device->levels, 1);
    GR_D3D_EnsureTexture(t, false, 1, nullptr, 0, 0);
    EXPECT_EQ(t->device->levels, 3);
    GR_D3D_FreeTexture(t);
}

} // namespace

namespace {

TEST(VertexFormatBuiltins, BuildQueryAndDeleteAFormat) {
    EXPECT_EQ(CallBuiltin("vertex_format_begin", {}).val, -1.0);
    CallBuiltin("vertex_format_add_position_3d", {});
    CallBuiltin("vertex_format_add_colour", {});
    CallBuiltin("vertex_format_add_texcoord", {});
    CallBuiltin("vertex_format_add_texcoord", {});
    CallBuiltin("vertex_format_add_custom", {Num(4), Num(5)});
    const RValue ref = CallBuiltin("vertex_format_end", {});
    ASSERT_EQ(ref.Kind(), VALUE_REF);
    const VertexFormat* f = VertexFormat_Find(std::uint32_t(ref.v64 & 0xFFFFFFFF));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->stride, 12u + 4 + 8 + 8 + 16);
    EXPECT_EQ(f->usageMask, 22u);
    ASSERT_EQ(f->inputs.size(), 5u);
    EXPECT_EQ(f->inputs[3].index, 1); // the second texture coordinate
    EXPECT_EQ(f->inputs[4].index, 2); // blend weights reach shaders as a third one
    EXPECT_EQ(f->inputs[2].offset, 16);
    EXPECT_EQ(CallBuiltin("vertex_format_exists", {ref}).val, 1.0);
    CallBuiltin("vertex_format_delete", {ref});
    EXPECT_EQ(CallBuiltin("vertex_format_exists", {ref}).val, 0.0);
    EXPECT_EQ(CallBuiltin("vertex_format_get_info", {ref}).Kind(), VALUE_UNDEFINED);
    // 32 elements at most.
    CallBuiltin("vertex_format_begin", {});
    for (int i = 0; i < 33; ++i) CallBuiltin("vertex_format_add_normal", {});
    const RValue full = CallBuiltin("vertex_format_end", {});
    EXPECT_EQ(VertexFormat_Find(std::uint32_t(full.v64 & 0xFFFFFFFF))->count, 32);
}

} // namespace
