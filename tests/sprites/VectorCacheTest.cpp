// The vector cache under the offscreen driver: cached shapes draw the same pixels as shapes drawn
// at once; hits, misses and keys by colour and fringe width; the byte budget, its lowering and
// the ageing of unused entries counted in frames of a fake clock; the cache's built-ins; and
// subshapes too large to draw. Also the stencil masks of kind 1 frames and fills drawn from
// texture page entries (gradients and bitmaps) or from images embedded in older records, which
// the cache leaves to the immediate path.
#include "support/GraphicsFixture.h"
#include "support/ImageFiles.h"
#include "support/TestConsole.h"
#include "support/VectorRecords.h"

#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector_Cache.h"
#include "Files/Sprite/Vector_Data.h"

#include <zlib.h>

#include <string>
#include <vector>

namespace {

using namespace test_support;

std::int64_t s_frame = 100;
std::int64_t FakeFrame() {
    return s_frame;
}

// The red square's entry: 2 triangles (6 vertices of 16 bytes) without its fringe, and 8 fringe
// triangles more with it; each entry is charged 72 bytes besides.
constexpr std::int64_t kSquareEntry = 6 * 16 + 72, kFringedSquareEntry = 30 * 16 + 72;

struct VectorCacheTest : GraphicsFixture {
    void SetUp() override {
        GraphicsFixture::SetUp();
        s_frame = 100;
        VectorCache_SetFrameClock(FakeFrame);
        VectorCache_ReleaseAll();
        VectorCache_State() = VectorCacheState();
    }
    void TearDown() override {
        Vector_AntiAliasing(1) = {};
        Vector_AntiAliasing(3) = {};
        sprite_.Reset();
        VectorCache_ReleaseAll();
        VectorCache_State() = VectorCacheState();
        VectorCache_SetFrameClock(nullptr);
        for (int id : textures_) GR_Texture_Free(id);
        GraphicsFixture::TearDown();
    }
    void Load(int kind, const Record& r) {
        sprite_.Reset();
        sprite_.kind = kind;
        sprite_.vector = new VectorSprite();
        std::string error;
        const bool read = kind == kSpriteSvg ? Vector_ReadSvg(r.Bytes(), r.Size(), 3, *sprite_.vector, error)
                                             : Vector_ReadSwf(r.Bytes(), r.Size(), *sprite_.vector, error);
        ASSERT_TRUE(read) << error;
        sprite_.frameCount = sprite_.vector->FrameCount();
        sprite_.boundingRadius = 1000;
    }
    Image DrawSquare(const std::string& name, float scale = 1, std::uint32_t colour = 0xFFFFFF) {
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
        sprite_.Draw(0, 40, 40, scale, scale, 0, colour, 1);
        return FlushAndReadFrame(name);
    }
    static const VectorCacheState& Cache() { return VectorCache_State(); }
    CSprite sprite_;
    std::vector<int> textures_;
};

TEST_F(VectorCacheTest, CachedShapesDrawTheSamePixelsAsShapesDrawnAtOnce) {
    Load(kSpriteSvg, RedSquare());
    struct Row {
        const char* name;
        bool aa;
        float scale;
        std::uint32_t colour;
    };
    const Row rows[] = {
        {"vector_cache_plain", false, 1, 0xFFFFFF},
        {"vector_cache_fringed", true, 1, 0xFFFFFF},
        {"vector_cache_scaled_tinted", true, 1.5f, 0x80FF40},
    };
    for (const Row& row : rows) {
        Vector_AntiAliasing(3).on = row.aa;
        VectorCache_SetLimit(0);
        const Image once = DrawSquare(std::string(row.name) + "_once", row.scale, row.colour);
        EXPECT_EQ(Cache().entryCount, 0) << row.name << ": nothing cached without a budget";
        VectorCache_SetLimit(1 << 20);
        const Image cached = DrawSquare(row.name, row.scale, row.colour);
        EXPECT_EQ(Cache().entryCount, 1) << row.name;
        int differing = 0;
        for (int y = 0; y < kGfxH; ++y)
            for (int x = 0; x < kGfxW; ++x) {
                const Rgba a = once.At(x, y), b = cached.At(x, y);
                if (std::abs(a.r - b.r) > 1 || std::abs(a.g - b.g) > 1 || std::abs(a.b - b.b) > 1) ++differing;
            }
        EXPECT_EQ(differing, 0) << row.name;
        EXPECT_TRUE(PixelIs(cached, 50, 50, Rgba{int(row.colour & 0xFF), 0, 0, 255}, 1)) << row.name;
        VectorCache_ReleaseAll();
    }
}

TEST_F(VectorCacheTest, HitsWithinAFifthOfTheFringeWidthAndKeysByColour) {
    Load(kSpriteSvg, RedSquare());
    DrawSquare("vector_cache_first");
    DrawSquare("vector_cache_again");
    EXPECT_EQ(Cache().entryCount, 1) << "the second draw is a hit";
    EXPECT_EQ(Cache().used, kSquareEntry);
    // With anti-aliasing on, the fringe width in shape units is one over the scale.
    Vector_AntiAliasing(3).on = true;
    struct Row {
        const char* name;
        float scale;
        int entries;
    };
    const Row rows[] = {
        {"vector_cache_fringe_1", 1, 2},       // a fringed entry beside the plain one
        {"vector_cache_fringe_1_1", 1.1f, 2},  // 10% narrower: a hit
        {"vector_cache_fringe_0_9", 0.91f, 2}, // 10% wider: a hit
        {"vector_cache_fringe_1_3", 0.77f, 3}, // 30% wider: a second fringed entry
    };
    for (const Row& row : rows) {
        DrawSquare(row.name, row.scale);
        EXPECT_EQ(Cache().entryCount, row.entries) << row.name;
    }
    EXPECT_EQ(Cache().used, kSquareEntry + 2 * kFringedSquareEntry);
    // Another red byte of the draw colour: another key and entry.
    DrawSquare("vector_cache_colour", 1, 0xFFFF7F);
    EXPECT_EQ(Cache().entryCount, 4);
    EXPECT_EQ(Cache().maxUsed, Cache().used);
}

TEST_F(VectorCacheTest, ABudgetOfNothingDrawsAtOnceAndOrphansWhatWasDrawnLately) {
    Load(kSpriteSvg, RedSquare());
    DrawSquare("vector_cache_before");
    DrawSquare("vector_cache_before_blue", 1, 0xFF0000);
    ASSERT_EQ(Cache().used, 2 * kSquareEntry);
    RValue arg, result;
    arg.InitNumber(0);
    F_VectorSpriteCacheLimit(result, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(Cache().limit, 0);
    EXPECT_EQ(Cache().maxUsed, 0) << "reset by a new limit";
    EXPECT_EQ(Cache().used, 2 * kSquareEntry) << "drawn this frame: orphaned, not freed";
    const Image img = DrawSquare("vector_cache_after");
    EXPECT_TRUE(PixelIs(img, 50, 50, Rgba{255, 0, 0, 255})) << "drawn at once";
    EXPECT_EQ(Cache().entryCount, 2) << "orphans are not hit and nothing new is made";
    s_frame += 2;
    VectorCache_Prune();
    EXPECT_EQ(Cache().entryCount, 2) << "drawn two frames ago";
    s_frame += 1;
    VectorCache_Prune();
    EXPECT_EQ(Cache().entryCount, 0);
    EXPECT_EQ(Cache().used, 0);
    EXPECT_EQ(VectorCache_OldestEntryAge(), -1);
}

TEST_F(VectorCacheTest, LoweringTheBudgetFreesTheOldestAndPruningKeepsTheCacheUnder) {
    Load(kSpriteSvg, RedSquare());
    DrawSquare("vector_cache_red");
    s_frame += 10;
    DrawSquare("vector_cache_blue", 1, 0xFF0000);
    EXPECT_EQ(VectorCache_OldestEntryAge(), 10);
    s_frame += 10;
    VectorCache_SetLimit(kSquareEntry + 10);
    EXPECT_EQ(Cache().entryCount, 1) << "the older entry went";
    EXPECT_EQ(VectorCache_OldestEntryAge(), 10);
    // Drawn again, the red one takes the room of the blue one, not drawn for 10 frames.
    const Image img = DrawSquare("vector_cache_red_again");
    EXPECT_TRUE(PixelIs(img, 50, 50, Rgba{255, 0, 0, 255}));
    EXPECT_EQ(Cache().entryCount, 1);
    EXPECT_EQ(VectorCache_OldestEntryAge(), 0);
    // Both drawn this frame under a bigger budget, then one far too small.
    VectorCache_SetLimit(1 << 20);
    DrawSquare("vector_cache_red_cached");
    DrawSquare("vector_cache_blue_cached", 1, 0xFF0000);
    VectorCache_SetLimit(100);
    EXPECT_EQ(Cache().used, 2 * kSquareEntry) << "too recent to free";
    s_frame += 4;
    VectorCache_Prune();
    EXPECT_LE(Cache().used, 100);
    EXPECT_EQ(Cache().maxUsed, Cache().used) << "set by an over-limit prune";
}

TEST_F(VectorCacheTest, EntriesUnusedForThePruneAgeAgeOutAndAnOvershootIsADebt) {
    Load(kSpriteSvg, RedSquare());
    VectorCache_Prune();
    EXPECT_EQ(Cache().ageingBudget, 0) << "nothing to age before the prune age has passed once";
    DrawSquare("vector_cache_aged");
    s_frame += 1799;
    VectorCache_Prune();
    EXPECT_EQ(Cache().entryCount, 1) << "unused for 1799 frames";
    EXPECT_EQ(Cache().ageingBudget, kSquareEntry) << "the budget is at most what is used";
    s_frame += 1;
    VectorCache_Prune();
    EXPECT_EQ(Cache().entryCount, 0) << "unused for 1800 frames";
    EXPECT_EQ(Cache().ageingBudget, 0);
    // 1% of the default limit, truncated, with plenty to age.
    DrawSquare("vector_cache_one");
    VectorCache_State().used += 400000; // as though much more were cached
    VectorCache_Prune();
    EXPECT_EQ(Cache().ageingBudget, 335544);
    VectorCache_State().used -= 400000;
    // A budget of 100 bytes a frame frees the 168-byte entry whole and owes the rest.
    VectorCache_SetLimit(6400);
    VectorCache_State().pruneFraction = 1.0f / 64;
    s_frame += 1800;
    VectorCache_Prune();
    EXPECT_EQ(Cache().entryCount, 0);
    EXPECT_EQ(Cache().ageingBudget, 100 - kSquareEntry);
    DrawSquare("vector_cache_after_debt");
    s_frame += 1;
    VectorCache_Prune();
    EXPECT_EQ(Cache().entryCount, 1) << "too young to age";
    EXPECT_EQ(Cache().ageingBudget, 100 + 100 - kSquareEntry) << "the next frame's budget less the debt";
}

TEST_F(VectorCacheTest, BuiltinsSetAndReportTheCache) {
    Load(kSpriteSvg, RedSquare());
    using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);
    auto call = [](Builtin f, double argument = 0) {
        RValue arg, result;
        arg.InitNumber(argument);
        result.InitUndefined();
        f(result, nullptr, nullptr, 1, &arg);
        return result;
    };
    EXPECT_EQ(call(F_VectorSpriteCacheGetOldestEntryAge).Kind(), VALUE_INT64);
    EXPECT_EQ(call(F_VectorSpriteCacheGetOldestEntryAge).v64, -1) << "empty";
    const RValue limit = call(F_VectorSpriteCacheGetLimit);
    EXPECT_EQ(limit.Kind(), VALUE_INT32);
    EXPECT_EQ(limit.v32, 33554432);
    EXPECT_EQ(call(F_VectorSpriteCacheGetPruneAge).v32, 1800);
    EXPECT_FLOAT_EQ(float(call(F_VectorSpriteCacheGetPruneFraction).val), 0.01f);
    call(F_VectorSpriteCachePruneFraction, 4);
    EXPECT_EQ(call(F_VectorSpriteCacheGetPruneFraction).val, 1) << "clamped";
    call(F_VectorSpriteCachePruneFraction, -1);
    EXPECT_EQ(call(F_VectorSpriteCacheGetPruneFraction).val, 0);
    call(F_VectorSpriteCachePruneAge, 30);
    EXPECT_EQ(call(F_VectorSpriteCacheGetPruneAge).v32, 30);
    DrawSquare("vector_cache_builtins");
    s_frame += 7;
    EXPECT_EQ(call(F_VectorSpriteCacheGetUsed).v32, kSquareEntry);
    EXPECT_EQ(call(F_VectorSpriteCacheGetMaxUsed).v32, kSquareEntry);
    EXPECT_EQ(call(F_VectorSpriteCacheGetOldestEntryAge).v64, 7);
    call(F_VectorSpriteCacheLimit, 5000);
    EXPECT_EQ(call(F_VectorSpriteCacheGetLimit).v32, 5000);
    EXPECT_EQ(call(F_VectorSpriteCacheGetMaxUsed).v32, 0);
}

TEST_F(VectorCacheTest, ASubshapeOfTooManyVerticesIsLeftOutWithALine) {
    // One group: a subshape of 70,000 vertices (one triangle used), then the red square's.
    Record r;
    r.W(0).Fs({0, 20, 0, 20}).W(1);
    r.Ws({1, 0, 2}).Ws({1, 0xFF0000FF});
    r.Ws({0, 0, std::uint32_t(-1), 70000, 0, 0, 1, 0, 0, 0, 0, 0, 0});
    for (int i = 0; i < 70000; ++i) r.Fs({-30, -30});
    r.Fs({}).Ws({0, 1, 2});
    r.Ws({0, 0, std::uint32_t(-1), 4, 0, 0, 2, 0, 0, 0, 0, 0, 0});
    r.Fs({0, 0, 20, 0, 20, 20, 0, 20}).Ws({0, 1, 2, 0, 2, 3});
    r.Ws({0, 0, 0});
    Load(kSpriteSvg, r);
    TestConsole console;
    tagIConsole* saved = g_DebugConsole;
    g_DebugConsole = &console;
    for (const std::int64_t limit : {std::int64_t(0), std::int64_t(1) << 24}) {
        VectorCache_SetLimit(limit);
        const Image img = DrawSquare("vector_too_many_" + std::to_string(limit));
        EXPECT_TRUE(PixelIs(img, 50, 50, Rgba{255, 0, 0, 255})) << limit << ": the other subshape";
    }
    g_DebugConsole = saved;
    EXPECT_EQ(console.Count("SWF/Vector subshape has too many verts!!"), 2);
}

// A kind 1 record of one item, a white square 400 twips (20 pixels) wide, placed by each object
// at (tx, 0) twips scaled by s.
struct Placed {
    std::uint32_t depth, clipDepth;
    float tx, s;
};
Record SwfSquares(std::initializer_list<Placed> objects) {
    Record r;
    r.Ws({0x80000000, 8, 1, 1, 1}).Fs({0, 400, 0, 400}).W(1);
    Square(r, 400, 0xFFFFFFFF);
    r.Ws({0, 1}).Fs({0, 3200, 0, 1600}).Ws({0, 0, 0});
    r.W(std::uint32_t(objects.size())).Fs({0, 3200, 0, 1600});
    for (const Placed& p : objects) {
        r.Ws({1, 0, p.depth, p.clipDepth, 256, 256, 256, 256, 0, 0, 0, 0}).Fs({0, 400, 0, 400});
        r.Fs({p.s, 0, p.tx, 0, p.s, 0}).Ws({0, 0, 0});
    }
    return r;
}

TEST_F(VectorCacheTest, MasksClipTheObjectsUpToTheirClipDepth) {
    // From (0, 0): a mask 20 pixels wide; a wide square under it (depth 2) is drawn only inside;
    // a second mask (x 10..30) nests in the first, and depth 4 shows only where both cover; the
    // object at depth 6, past both clip depths, is drawn everywhere and the stencil is left clear.
    struct Row {
        const char* name;
        std::initializer_list<Placed> objects;
        int x, red;
    };
    const Row rows[] = {
        {"mask_inside", {{1, 5, 0, 1}, {2, 0, 0, 4}}, 10, 255},
        {"mask_outside", {{1, 5, 0, 1}, {2, 0, 0, 4}}, 30, 0},
        {"mask_nested_both", {{1, 5, 0, 1}, {2, 3, 200, 1}, {3, 0, 0, 4}}, 15, 255},
        {"mask_nested_outer_only", {{1, 5, 0, 1}, {2, 3, 200, 1}, {3, 0, 0, 4}}, 5, 0},
        {"mask_nested_inner_only", {{1, 5, 0, 1}, {2, 3, 200, 1}, {3, 0, 0, 4}}, 25, 0},
        {"mask_inner_closed", {{1, 5, 0, 1}, {2, 3, 200, 1}, {4, 0, 0, 4}}, 5, 255},
        {"mask_closed", {{1, 5, 0, 1}, {6, 0, 0, 4}}, 60, 255},
    };
    // A target with a stencil: a colour surface and a depth surface.
    const int colour = GR_Texture_CreateSurface(kGfxW, kGfxH, true, kSurfaceRGBA8);
    const int depth = GR_Texture_CreateSurface(kGfxW, kGfxH, false, kSurfaceDepth);
    ASSERT_GE(colour, 0);
    ASSERT_GE(depth, 0);
    textures_.push_back(colour), textures_.push_back(depth);
    ASSERT_TRUE(GR_D3D_PushTarget());
    GR_D3D_SetTarget(0, GR_Texture_GetHandle(colour), GR_Texture_GetHandle(depth));
    GR_SetViewport(0, 0, kGfxW, kGfxH);
    GR_SetupView(0, 0, kGfxW, kGfxH, 0);
    for (const Row& row : rows) {
        Load(kSpriteSwf, SwfSquares(row.objects));
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
        sprite_.Draw(0, 0, 40, 1, 1, 0, 0xFFFFFF, 1);
        // Drawn twice over: a stencil left dirty by the first would clip the second.
        sprite_.Draw(0, 0, 80, 1, 1, 0, 0xFFFFFF, 1);
        VertexBuilder_Flush();
        const Image img = ReadTexture(GR_Texture_GetHandle(colour));
        if (std::getenv("QF_SCREENSHOT_DIR")) SavePng(img, row.name);
        EXPECT_EQ(img.At(row.x, 50).r, row.red) << row.name;
        EXPECT_EQ(img.At(row.x, 90).r, row.red) << row.name << ", second draw";
    }
    GR_D3D_PopTarget();
    EXPECT_EQ(g_RenderStateManager.GetRenderState(kRsStencilEnable), 0u) << "put back";
    EXPECT_EQ(g_RenderStateManager.GetRenderState(kRsColourWriteEnable), 15u);
}

// A 32 x 32 page: its top-left 16 x 16 entry holds four 8 x 8 quadrants (red, green / blue,
// white); to its right a 16 x 16 entry of a red-to-blue strip.
struct Page {
    int id = -1;
    TexturePageEntry quadrants{}, strip{};
    TexturePageEntry* entries[2] = {&quadrants, &strip};
};
Page MakePage() {
    std::vector<std::uint32_t> px(32 * 32, 0xFF000000);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            px[std::size_t(y * 32 + x)] = y < 8 ? (x < 8 ? 0xFF0000FF : 0xFF00FF00) : (x < 8 ? 0xFFFF0000 : 0xFFFFFFFF);
            px[std::size_t(y * 32 + 16 + x)] = Word(255 - x * 17, 0, x * 17);
        }
    Page p;
    p.id = GR_Texture_CreateFromPixels(32, 32, px.data(), std::uint32_t(px.size() * 4), kSurfaceRGBA8, 0);
    p.quadrants = {0, 0, 16, 16, 0, 0, 16, 16, 16, 16, std::int16_t(p.id)};
    p.strip = {16, 0, 16, 16, 0, 0, 16, 16, 16, 16, std::int16_t(p.id)};
    return p;
}

TEST_F(VectorCacheTest, GradientAndBitmapFillsDrawFromTheirPageEntries) {
    Page page = MakePage();
    ASSERT_GE(page.id, 0);
    textures_.push_back(page.id);
    // Items: a bitmap (id 7) on entry 0; a shape of two 20-pixel squares side by side, the left
    // filled with the bitmap scaled onto it, the right with a gradient on entry 1.
    Record r;
    r.Ws({0x80000000, 8, 2}).Ws({2, 7, 0, 16, 16, 0});
    r.Ws({1, 9}).Fs({0, 800, 0, 400}).W(1);
    r.Ws({2, 0, 2});
    r.Ws({3, 0, 7}).Fs({16.0f / 400, 0, 0, 0, 16.0f / 400, 0}).Ws({0, 0, 0});
    r.Ws({2, 0, 1}).Fs({32768.0f / 400, 0, -16384 - 32768, 0, 32768.0f / 400, -16384}).Ws({0, 0, 0});
    r.Ws({2, 0, kRed, 255, kBlue});
    for (std::uint32_t fill : {0u, 1u}) {
        const float x0 = fill * 400.0f;
        r.Ws({0, fill, std::uint32_t(-1), 4, 0, 0, 2, 0, 0, 0, 0, 0, 0});
        r.Fs({x0, 0, x0 + 400, 0, x0 + 400, 400, x0, 400}).Ws({0, 1, 2, 0, 2, 3});
    }
    r.Ws({0, 1}).Fs({0, 800, 0, 400}).Ws({0, 0, 0});
    r.W(1).Fs({0, 800, 0, 400});
    r.Ws({1, 1, 1, 0, 256, 256, 256, 256, 0, 0, 0, 0}).Fs({0, 800, 0, 400}).Matrix().Ws({0, 0, 0});
    Load(kSpriteSwf, r);
    sprite_.pageEntries = page.entries;
    sprite_.pageEntryCount = 2;
    const std::uint32_t addressing = g_RenderStateManager.GetSamplerState(0, kSsAddressU);
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
    sprite_.Draw(0, 40, 40, 1, 1, 0, 0xFFFFFF, 1);
    const Image img = FlushAndReadFrame("vector_page_fills");
    sprite_.pageEntries = nullptr;
    sprite_.pageEntryCount = 0;
    EXPECT_TRUE(PixelIs(img, 44, 44, Rgba{255, 0, 0, 255}, 8)) << "the bitmap's top-left quadrant";
    EXPECT_TRUE(PixelIs(img, 56, 44, Rgba{0, 255, 0, 255}, 8));
    EXPECT_TRUE(PixelIs(img, 44, 56, Rgba{0, 0, 255, 255}, 8));
    EXPECT_TRUE(PixelIs(img, 56, 56, Rgba{255, 255, 255, 255}, 8));
    const Rgba left = img.At(61, 50), right = img.At(78, 50);
    EXPECT_GT(left.r, 200) << "the strip's red end";
    EXPECT_LT(left.b, 60);
    EXPECT_GT(right.b, 200) << "its blue end";
    EXPECT_LT(right.r, 60);
    EXPECT_EQ(Cache().entryCount, 0) << "texture fills are never cached";
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(0, kSsAddressU), addressing) << "put back";
}

// An n x n image of four quadrants, red, green / blue, white, as RGBA bytes.
std::vector<std::uint8_t> Quadrants(int n) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const bool right = x >= n / 2, low = y >= n / 2;
            rgba.insert(rgba.end(), {std::uint8_t(right == low ? 255 : 0), std::uint8_t(right ? 255 : 0),
                                     std::uint8_t(low ? 255 : 0), 255});
        }
    return rgba;
}

// A JPEG split as older records hold it: the quantisation and Huffman tables as a stream of their
// own (start, tables, end), and the image (start, the rest) without them.
void SplitJpegTables(const std::vector<std::uint8_t>& jpeg, std::vector<std::uint8_t>& tables,
                     std::vector<std::uint8_t>& image) {
    tables = {0xFF, 0xD8};
    image = {0xFF, 0xD8};
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
        const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        std::vector<std::uint8_t>& into = jpeg[at + 1] == 0xDB || jpeg[at + 1] == 0xC4 ? tables : image;
        into.insert(into.end(), jpeg.begin() + std::ptrdiff_t(at), jpeg.begin() + std::ptrdiff_t(at + 2 + length));
        at += 2 + length;
    }
    image.insert(image.end(), jpeg.begin() + std::ptrdiff_t(at), jpeg.end());
    tables.insert(tables.end(), {0xFF, 0xD9});
}

TEST_F(VectorCacheTest, OlderRecordsDrawTheirEmbeddedImagesInEveryFormat) {
    struct Row {
        const char* name;
        int format, size;
        bool tables, alpha;
        int tolerance;
        int claimed = 0; // a size the record claims instead of the image's: refused, nothing drawn
    };
    const Row rows[] = {
        {"jpeg_with_shared_tables", 0, 16, true, false, 48},
        {"jpeg", 1, 16, false, false, 48},
        {"jpeg_with_alpha", 2, 16, false, true, 48},
        {"png", 3, 16, false, false, 2},
        {"palette_rows_padded", 5, 14, false, false, 2},
        {"direct", 6, 14, false, false, 2},
        {"palette_claiming_more_than_its_bytes", 5, 14, false, false, 0, 16000},
        {"direct_claiming_more_than_its_bytes", 6, 14, false, false, 0, 16000},
    };
    for (const Row& row : rows) {
        const int n = row.size;
        const std::vector<std::uint8_t> rgba = Quadrants(n);
        std::vector<std::uint8_t> tables, image, alpha, palette;
        if (row.format <= 2) {
            std::vector<std::uint8_t> rgb;
            for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
            image = ImageFiles::Jpeg(n, n, 3, rgb, 100);
            if (row.tables) SplitJpegTables(std::vector<std::uint8_t>(image), tables, image);
        } else if (row.format == 3) {
            image = ImageFiles::PngRgba(n, n, rgba);
        } else if (row.format == 5) {
            // Four entries, each b0 b1 b2 b3 = blue, green, red, alpha; rows padded to 16 bytes.
            palette = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < 16; ++x)
                    image.push_back(x >= n ? 9 : std::uint8_t((y >= n / 2) * 2 + (x >= n / 2)));
        } else {
            for (std::size_t i = 0; i < rgba.size(); i += 4)
                image.insert(image.end(), {rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]});
        }
        if (row.alpha) {
            // The top-left quadrant transparent.
            std::vector<std::uint8_t> a(std::size_t(n) * n, 255);
            for (int y = 0; y < n / 2; ++y)
                for (int x = 0; x < n / 2; ++x) a[std::size_t(y) * n + x] = 0;
            uLongf packed = compressBound(uLong(a.size()));
            alpha.resize(packed);
            ASSERT_EQ(compress(alpha.data(), &packed, a.data(), uLong(a.size())), Z_OK);
            alpha.resize(packed);
        }
        // A version 7 record: the tables, a bitmap item (id 7) with its image, and a 400-twip
        // square filled with it scaled to its 20 pixels.
        auto bytes = [](Record& r, const std::vector<std::uint8_t>& b) {
            std::vector<std::uint8_t> padded(b);
            padded.resize((b.size() + 3) / 4 * 4);
            for (std::size_t i = 0; i < padded.size(); i += 4) {
                std::uint32_t w;
                std::memcpy(&w, &padded[i], 4);
                r.W(w);
            }
        };
        Record r;
        r.Ws({0x80000000u | std::uint32_t(tables.size()), 7});
        bytes(r, tables);
        r.W(2);
        const std::uint32_t side = std::uint32_t(row.claimed ? row.claimed : n);
        r.Ws({2, 7, std::uint32_t(row.format), side, side, std::uint32_t(image.size()), std::uint32_t(alpha.size()),
              std::uint32_t(palette.size())});
        std::vector<std::uint8_t> together(image);
        together.insert(together.end(), alpha.begin(), alpha.end());
        together.insert(together.end(), palette.begin(), palette.end());
        bytes(r, together);
        r.Ws({1, 9}).Fs({0, 400, 0, 400}).W(1);
        r.Ws({1, 0, 1});
        r.Ws({3, 0, 7}).Fs({float(n) / 400, 0, 0, 0, float(n) / 400, 0}).Ws({0, 0, 0});
        r.Ws({0, 0, std::uint32_t(-1), 4, 0, 0, 2, 0, 0, 0, 0, 0, 0});
        r.Fs({0, 0, 400, 0, 400, 400, 0, 400}).Ws({0, 1, 2, 0, 2, 3});
        r.Ws({0, 1}).Fs({0, 400, 0, 400}).Ws({0, 0, 0});
        r.W(1).Fs({0, 400, 0, 400});
        r.Ws({1, 1, 1, 0, 256, 256, 256, 256, 0, 0, 0, 0}).Fs({0, 400, 0, 400}).Matrix().Ws({0, 0, 0});
        Load(kSpriteSwf, r);
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
        sprite_.Draw(0, 40, 40, 1, 1, 0, 0xFFFFFF, 1);
        const Image img = FlushAndReadFrame(std::string("vector_embedded_") + row.name);
        if (row.claimed) {
            EXPECT_TRUE(PixelIs(img, 50, 50, Rgba{0, 0, 0, 255})) << row.name;
            EXPECT_EQ(sprite_.vector->items[0].texture, -2) << row.name << ": none, and not tried again";
            continue;
        }
        const int t = row.tolerance;
        EXPECT_TRUE(PixelIs(img, 45, 45, row.alpha ? Rgba{0, 0, 0, 255} : Rgba{255, 0, 0, 255}, t)) << row.name;
        EXPECT_TRUE(PixelIs(img, 55, 45, Rgba{0, 255, 0, 255}, t)) << row.name;
        EXPECT_TRUE(PixelIs(img, 45, 55, Rgba{0, 0, 255, 255}, t)) << row.name;
        EXPECT_TRUE(PixelIs(img, 55, 55, Rgba{255, 255, 255, 255}, t)) << row.name;
        EXPECT_GE(sprite_.vector->items[0].texture, 0) << row.name << ": made on the first draw";
    }
}

} // namespace
