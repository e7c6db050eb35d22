// Sprites from the sprite chunk drawn through their built-ins and read back from the frame: the
// frame of a sub-image, the origin, every transform (scale, mirror, rotation, blend, stretch, part,
// four points), nine-slice cells, culling, read-back copies, and the refusals of bad input.
#include "DrawCall.h"
#include "support/GraphicsFixture.h"
#include "support/PropertyAccess.h"
#include "support/SmallDataFiles.h"
#include "support/TestSupport.h"

#include "Files/Code/Array.h"
#include "Files/Code/Error.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/ObjectServices.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Function/Function_Array.h"
#include "Files/Motion/Motion_Geometry.h"
#include "Files/Object/Instance.h"
#include "Files/Variable/Variable.h"
#include "support/TestConsole.h"
#include "Files/Runner/DataFile.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Sprite/Sprite_Chunk.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Sprite/Surface_Table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace sprite_pixel_tests {

namespace {

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255};
RValue N(double d) {
    RValue v;
    v.InitNumber(d);
    return v;
}
enum : int { kQuad = 0, kEmpty = 1, kOld = 2, kZero = 3, kNine = 4 };

struct SpritePixelTest : GraphicsFixture {
    test_support::MainThreadMark mainThread; // sprites and their masks are made on the main thread
    void SetUp() override {
        GraphicsFixture::SetUp();
        // The sprite chunk of the small sprites file, read in place; its page is made here.
        DataFile_SetImage(test_support::SmallSpritesFile());
        std::uint8_t* p = g_DataFile.base + 8;
        while (p + 8 <= g_DataFile.end() && std::memcmp(p, "SPRT", 4) != 0) p += 8 + DataFile_U32(p + 4);
        ASSERT_TRUE(p + 8 <= g_DataFile.end());
        ASSERT_TRUE(Sprite_Load(p + 8, DataFile_U32(p + 4), g_DataFile.base));
        const std::vector<std::uint32_t> px = test_support::SmallSpritesPagePixels();
        page_ = GR_Texture_CreateFromPixels(32, 32, px.data(), 32 * 32 * 4, kSurfaceRGBA8, 0);
        for (int id = 0; id < Sprite_Count(); ++id)
            if (CSprite* s = Sprite_Data(id))
                for (int f = 0; f < s->pageEntryCount; ++f) s->pageEntries[f]->texture = std::int16_t(page_);
        g_ErrorRaised = false;
    }
    void TearDown() override {
        g_ErrorSuppress = false;
        Sprite_FreeAll();
        GR_Texture_Free(page_);
        GraphicsFixture::TearDown();
    }
    static void Draw(const char* name, std::vector<double> args) { DrawCall(name, std::move(args)); }
    static Image Frame() {
        VertexBuilder_Flush();
        return ReadFrame();
    }
    int page_ = -1;
};

TEST_F(SpritePixelTest, SubImagesPickFramesAboutTheOrigin) {
    // Origin (8, 8): the 16 x 16 frame covers 32..47 when drawn at 40.
    Draw("draw_sprite", {kQuad, 0, 40, 40});
    Draw("draw_sprite", {kQuad, 1, 80, 40});
    Draw("draw_sprite", {kQuad, 2.5, 120, 40}); // 2.5 with 2 frames: frame 0
    Draw("draw_sprite", {kQuad, -1, 40, 90});   // not an instance: -1 is the last frame
    Draw("draw_sprite", {kQuad, -0.5, 80, 90}); // floor -1: the last frame
    const Image img = Frame();
    EXPECT_TRUE(PixelIs(img, 33, 33, kRed));
    EXPECT_TRUE(PixelIs(img, 46, 46, kRed));
    EXPECT_TRUE(PixelIs(img, 48, 40, kBlack));
    EXPECT_TRUE(PixelIs(img, 31, 40, kBlack));
    EXPECT_TRUE(PixelIs(img, 80, 40, kGreen));
    EXPECT_TRUE(PixelIs(img, 87, 40, {0, 0, 0, 255})); // frame 1's transparent last column
    EXPECT_TRUE(PixelIs(img, 120, 40, kRed));
    EXPECT_TRUE(PixelIs(img, 40, 90, kGreen));
    EXPECT_TRUE(PixelIs(img, 80, 90, kGreen));
}

struct TransformCase {
    const char* name;
    friend void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.name; }
    std::vector<double> args; // draw_sprite_ext of spr_old (32 x 16, origin 16, 8: blue left, white right)
    std::vector<std::pair<std::pair<int, int>, Rgba>> probes;
};

class SpriteTransformTest : public SpritePixelTest, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(SpriteTransformTest, LandsWhereTheTransformPutsIt) {
    Draw("draw_sprite_ext", GetParam().args);
    const Image img = Frame();
    for (const auto& [at, colour] : GetParam().probes)
        EXPECT_TRUE(PixelIs(img, at.first, at.second, colour, 1))
            << GetParam().name << " at " << at.first << ", " << at.second;
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, SpriteTransformTest,
    ::testing::Values(
        TransformCase{"plain",
                      {kOld, 0, 80, 60, 1, 1, 0, 0xFFFFFF, 1},
                      {{{66, 55}, kBlue}, {{94, 64}, kWhite}, {{97, 60}, kBlack}}},
        TransformCase{"scaled",
                      {kOld, 0, 80, 60, 2, 3, 0, 0xFFFFFF, 1},
                      {{{50, 40}, kBlue}, {{110, 80}, kWhite}, {{113, 60}, kBlack}}},
        TransformCase{"mirrored", {kOld, 0, 80, 60, -1, 1, 0, 0xFFFFFF, 1}, {{{66, 60}, kWhite}, {{94, 60}, kBlue}}},
        // Counter-clockwise on screen: the right half turns upwards.
        TransformCase{"turned",
                      {kOld, 0, 80, 60, 1, 1, 90, 0xFFFFFF, 1},
                      {{{80, 48}, kWhite}, {{80, 72}, kBlue}, {{92, 60}, kBlack}}},
        TransformCase{"blended", {kOld, 0, 80, 60, 1, 1, 0, 0x0000FF, 1}, {{{90, 60}, kRed}, {{70, 60}, kBlack}}},
        // Only the low 24 bits of the colour count.
        TransformCase{"white_with_high_bits", {kOld, 0, 80, 60, 1, 1, 0, double(0x7FFFFFFF), 1}, {{{90, 60}, kWhite}}},
        TransformCase{"half_alpha", {kOld, 0, 80, 60, 1, 1, 0, 0xFFFFFF, 0.5}, {{{90, 60}, {127, 127, 127, 191}}}}),
    [](const ::testing::TestParamInfo<TransformCase>& i) { return std::string(i.param.name); });

TEST_F(SpritePixelTest, StretchedPartAndPointFormsMapTheFrame) {
    Draw("draw_sprite_stretched", {kOld, 0, 0, 0, 64, 32});
    Draw("draw_sprite_stretched", {kOld, 0, 0, 80, -64, 32}); // a negative size draws nothing
    Draw("draw_sprite_part", {kOld, 0, 16, 0, 16, 16, 100, 10});
    Draw("draw_sprite_pos", {kQuad, 0, 100, 60, 140, 60, 150, 100, 90, 100, 1});
    const Image img = Frame();
    EXPECT_TRUE(PixelIs(img, 10, 10, kBlue));
    EXPECT_TRUE(PixelIs(img, 50, 30, kWhite));
    EXPECT_TRUE(PixelIs(img, 65, 10, kBlack));
    EXPECT_TRUE(PixelIs(img, 10, 90, kBlack));
    EXPECT_TRUE(PixelIs(img, 105, 15, kWhite));
    EXPECT_TRUE(PixelIs(img, 117, 15, kBlack));
    EXPECT_TRUE(PixelIs(img, 120, 80, kRed));
    EXPECT_TRUE(PixelIs(img, 95, 62, kBlack));
}

TEST_F(SpritePixelTest, NineSliceKeepsTheBordersAtPixelSize) {
    // spr_nine: 32 x 16 of the lower half (blue left of x 16, white right), borders 4, drawn 96 wide.
    Draw("draw_sprite_ext", {kNine, 0, 10, 20, 3, 2, 0, 0xFFFFFF, 1});
    const Image img = Frame();
    EXPECT_TRUE(PixelIs(img, 11, 30, kBlue));   // left border
    EXPECT_TRUE(PixelIs(img, 40, 30, kBlue));   // centre: source 4 + 26 x 24 / 88 = 11.1
    EXPECT_TRUE(PixelIs(img, 60, 30, kWhite));  // centre: source 4 + 46 x 24 / 88 = 16.5
    EXPECT_TRUE(PixelIs(img, 104, 30, kWhite)); // right border
    EXPECT_TRUE(PixelIs(img, 107, 30, kBlack)); // 96 wide ends at 106
    EXPECT_TRUE(PixelIs(img, 60, 51, kWhite));  // 32 high ends at 52
    EXPECT_TRUE(PixelIs(img, 60, 53, kBlack));
    // The part form refuses nine-slice sprites.
    EXPECT_TRUE(Refused([] { Draw("draw_sprite_part", {kNine, 0, 0, 0, 8, 8, 0, 0}); }));
}

// An instance's turned box of a nine-slice sprite is the sprite's own box for the instance's
// scales: its borders keep their size while the centre stretches.
TEST_F(SpritePixelTest, AnInstancesTurnedBoxOfANineSliceSpriteKeepsTheBorders) {
    CSprite* s = Sprite_Data(kNine);
    ASSERT_TRUE(s->NineSliceEnabled());
    s->bboxLeft = 2; // inside the left border: it stays 2 pixels in at any scale
    s->bboxTop = 1;
    CInstance i(10, 20, 100001, -1);
    i.sprite_index = kNine;
    i.image_xscale = 3;
    i.image_yscale = 2;
    OrientedBox box;
    i.GetOrientedBox(box);
    const SpriteRect r = s->TransformedBBox(3, 2);
    EXPECT_FLOAT_EQ(box.x[0], 10 + r.left);
    EXPECT_FLOAT_EQ(box.y[0], 20 + r.top);
    EXPECT_FLOAT_EQ(box.x[2], 10 + r.right);
    EXPECT_FLOAT_EQ(box.y[2], 20 + r.bottom);
    EXPECT_FLOAT_EQ(box.x[0], 10 + 2 - s->originX * 3.0f);
}

TEST_F(SpritePixelTest, HiddenNineSliceRegionsDrawNothing) {
    Sprite_Data(kNine)->nineSlice->tileModes[4] = 4;
    Draw("draw_sprite_ext", {kNine, 0, 10, 20, 3, 2, 0, 0xFFFFFF, 1});
    const Image img = Frame();
    EXPECT_TRUE(PixelIs(img, 11, 30, kBlue));
    EXPECT_TRUE(PixelIs(img, 60, 30, kBlack));
    EXPECT_TRUE(PixelIs(img, 60, 21, kWhite)); // the top edge stays
}

// spr_nine drawn 96 x 32 at (10, 20): the centre's source is 24 wide, 12 blue then 12 white, and
// fills the destination columns 4..92 (screen 14..102); the centre row is screen 24..48.
struct TileCase {
    const char* name;
    friend void PrintTo(const TileCase& c, std::ostream* os) { *os << c.name; }
    int region, mode;
    int y;
    std::vector<std::pair<int, Rgba>> probes;
};
class NineSliceTileTest : public SpritePixelTest, public ::testing::WithParamInterface<TileCase> {};

TEST_P(NineSliceTileTest, RegionsTileAsTheirModeSays) {
    const TileCase& c = GetParam();
    CNineSliceData* n = Sprite_Data(kNine)->nineSlice;
    n->tileModes[c.region] = c.mode;
    n->Changed();
    Draw("draw_sprite_ext", {kNine, 0, 10, 20, 3, 2, 0, 0xFFFFFF, 1});
    const Image img = Frame();
    for (const auto& [x, want] : c.probes) EXPECT_TRUE(PixelIs(img, x, c.y, want)) << c.name << " at x " << x;
    EXPECT_TRUE(PixelIs(img, 11, c.y, kBlue)) << "left border";
    EXPECT_TRUE(PixelIs(img, 104, c.y, kWhite)) << "right border";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, NineSliceTileTest,
    ::testing::Values(
        // Repeat: tiles at 14, 38, 62 and 86, the last cut to 16 pixels at 102.
        TileCase{
            "repeat", 4, 1, 36, {{20, kBlue}, {32, kWhite}, {44, kBlue}, {56, kWhite}, {90, kBlue}, {100, kWhite}}},
        // Mirror: odd tiles flipped, the cut last one shows white then the start of the blue.
        TileCase{
            "mirror", 4, 2, 36, {{20, kBlue}, {32, kWhite}, {44, kWhite}, {56, kBlue}, {90, kWhite}, {100, kBlue}}},
        // One copy at the top-left (the centre row's first 8 pixels), the rest empty; 7 is no mode
        // and draws the same.
        TileCase{"one copy", 4, 3, 28, {{20, kBlue}, {32, kWhite}, {44, kBlack}, {90, kBlack}}},
        TileCase{"one copy below it", 4, 3, 36, {{20, kBlack}, {32, kBlack}}},
        TileCase{"not a mode", 4, 7, 28, {{20, kBlue}, {32, kWhite}, {44, kBlack}}},
        TileCase{"hidden", 4, 4, 36, {{20, kBlack}, {60, kBlack}}},
        // The top edge tiles along x like the centre; the centre keeps stretching meanwhile.
        TileCase{"top edge mirror", 1, 2, 22, {{20, kBlue}, {44, kWhite}, {56, kBlue}}},
        TileCase{"centre stretches", 1, 2, 36, {{40, kBlue}, {60, kWhite}}}),
    [](const ::testing::TestParamInfo<TileCase>& i) {
        std::string n = i.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// The columns a drawn width gives spr_nine (32 wide, borders 4), read from the tile geometry: both
// borders and the centre; the inner part of the right border when both do not fit; the outer part
// of the left border alone when even that does not.
struct ColumnCase {
    float width;
    std::vector<float> columns;
};
class NineSliceColumnTest : public SpritePixelTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(NineSliceColumnTest, BordersKeepTheirSizeOrAreCut) {
    CSprite* s = Sprite_Data(kNine);
    s->nineSlice->tileModes[4] = 3; // any tiled mode lays the cells out in the cache
    s->nineSlice->Changed();
    s->BuildNineSliceTiles(GetParam().width, 16, 0);
    const NineSliceTileCache& c = s->nineSlice->cache;
    std::vector<float> xs;
    for (int i = 0; i < c.count; ++i) xs.push_back(c.positions[2 * i]);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    EXPECT_EQ(xs, GetParam().columns);
}

INSTANTIATE_TEST_SUITE_P(Widths, NineSliceColumnTest,
                         ::testing::Values(ColumnCase{100, {0, 4, 28, 96, 100}}, // the one copy of the centre is 24
                                           ColumnCase{8, {0, 4, 8}}, ColumnCase{6, {0, 4, 6}}, ColumnCase{3, {0, 3}},
                                           ColumnCase{-6, {-6, -4, 0}}));

TEST_F(SpritePixelTest, TiledNineSliceMirrorsAboutTheOriginWithANegativeWidth) {
    CNineSliceData* n = Sprite_Data(kNine)->nineSlice;
    n->tileModes[4] = 3;
    n->Changed();
    // Drawn -96 wide from x 110: the picture runs leftwards, the copy covers screen 82..106.
    Draw("draw_sprite_ext", {kNine, 0, 110, 20, -3, 2, 0, 0xFFFFFF, 1});
    const Image img = Frame();
    EXPECT_TRUE(PixelIs(img, 108, 28, kBlue)); // the left border, now on the right
    EXPECT_TRUE(PixelIs(img, 100, 28, kBlue)); // the copy's first 12 pixels
    EXPECT_TRUE(PixelIs(img, 88, 28, kWhite)); // then its white
    EXPECT_TRUE(PixelIs(img, 60, 28, kBlack)); // the rest of the centre is empty
    EXPECT_TRUE(PixelIs(img, 16, 28, kWhite)); // the right border, now on the left
}

TEST_F(SpritePixelTest, TiledNineSliceTurnsAboutItsDrawingPoint) {
    CNineSliceData* n = Sprite_Data(kNine)->nineSlice;
    n->tileModes[4] = 3;
    n->Changed();
    // Turned by 90 degrees about (60, 110): a point (X, Y) of the drawing lands at (60 + Y, 110 - X).
    Draw("draw_sprite_ext", {kNine, 0, 60, 110, 3, 2, 90, 0xFFFFFF, 1});
    const Image img = Frame();
    EXPECT_TRUE(PixelIs(img, 68, 108, kBlue)); // the left border, X 0..4
    EXPECT_TRUE(PixelIs(img, 68, 100, kBlue)); // the copy's blue, X 4..16
    EXPECT_TRUE(PixelIs(img, 68, 88, kWhite)); // its white, X 16..28
    EXPECT_TRUE(PixelIs(img, 68, 60, kBlack)); // the rest of the centre
    EXPECT_TRUE(PixelIs(img, 68, 16, kWhite)); // the right border, X 92..96
}

TEST_F(SpritePixelTest, TiledNineSliceReplaysItsCacheUntilSomethingChanges) {
    CSprite* s = Sprite_Data(kNine);
    s->nineSlice->tileModes[4] = 1;
    s->nineSlice->Changed();
    const std::int64_t before = NineSliceTileCache::s_builds;
    Draw("draw_sprite_ext", {kNine, 0, 10, 20, 3, 2, 0, 0xFFFFFF, 1});
    Draw("draw_sprite_ext", {kNine, 0, 40, 60, 3, 2, 30, 0xFFFFFF, 0.5}); // place, angle, alpha: no build
    EXPECT_EQ(NineSliceTileCache::s_builds, before + 1);
    Draw("draw_sprite_ext", {kNine, 0, 10, 20, 2, 2, 0, 0xFFFFFF, 1}); // another size
    EXPECT_EQ(NineSliceTileCache::s_builds, before + 2);
    s->nineSlice->left = 6;
    s->nineSlice->Changed();
    Draw("draw_sprite_ext", {kNine, 0, 10, 20, 2, 2, 0, 0xFFFFFF, 1});
    EXPECT_EQ(NineSliceTileCache::s_builds, before + 3);
}

TEST_F(SpritePixelTest, LongTileListsAreSplitIntoSeveralReservations) {
    // A one-pixel centre repeated over 169 x 85 pixels: 14,365 tiles, 28,730 triangles.
    CNineSliceData* n = Sprite_Data(kNine)->nineSlice;
    n->left = 15, n->right = 16, n->top = 7, n->bottom = 8;
    n->tileModes[4] = 1;
    n->Changed();
    const std::int64_t before = g_VertexBuilderStats.reservations;
    Draw("draw_sprite_stretched", {kNine, 0, 0, 0, 200, 100});
    const int perBatch = VertexBuilder_MaxBatchVertices() / 3;
    EXPECT_EQ(g_VertexBuilderStats.reservations - before, (28730 + 8 * 2 + perBatch - 1) / perBatch);
    const Image img = Frame();
    EXPECT_TRUE(PixelIs(img, 100, 50, kBlue)); // the centre repeats source column 15
}

// The settings object as scripts see it: its properties read and written by slot, the way the
// variable machinery reaches them.
struct NineSliceObjectTest : SpritePixelTest {
    test_support::TestConsole console;
    tagIConsole* saved = nullptr;
    void SetUp() override {
        SpritePixelTest::SetUp();
        saved = g_DebugConsole;
        g_DebugConsole = &console;
        g_ErrorSuppress = true;
    }
    void TearDown() override {
        g_DebugConsole = saved;
        SpritePixelTest::TearDown();
    }
    // Read and written as a script does `o.name` or `o.name[index]`: the inherited accessor's
    // getter and setter receive the index.
    static RValue Get(ZDObjectBase* o, const char* name, int index = ARRAY_INDEX_NONE) {
        return ReadProperty(o, name, index);
    }
    static void Set(ZDObjectBase* o, const char* name, RValue v, int index = ARRAY_INDEX_NONE) {
        WriteProperty(o, name, v, index);
        v.Release();
    }
    static RValue Numbers(std::vector<double> values) {
        RValue a;
        a.InitUndefined();
        Array_NewValue(a);
        for (int i = int(values.size()) - 1; i >= 0; --i) Array_StoreElement(a, N(values[std::size_t(i)]), nullptr, i);
        return a;
    }
    static std::vector<double> Modes(ZDObjectBase* o) {
        RValue a = Get(o, "tilemode");
        std::vector<double> out;
        for (int i = 0; i < ArrayPayload::Length(a.pArray); ++i) out.push_back(a.pArray->items[i].AsReal());
        a.Release();
        return out;
    }
    bool Reported() {
        const bool r = g_ErrorRaised;
        g_ErrorRaised = false;
        return r;
    }
};

TEST_F(NineSliceObjectTest, PropertiesReadAndConvertAsScriptsExpect) {
    RValue made = DrawCallValues("sprite_nineslice_create", {});
    ASSERT_EQ(made.Kind(), unsigned(VALUE_OBJECT));
    ZDObjectBase* o = made.pObject;
    EXPECT_EQ(o->ObjectKind(), OBJECT_KIND_NINESLICE);
    for (const char* name : {"left", "top", "right", "bottom", "enabled"}) EXPECT_EQ(Get(o, name).AsReal(), 0) << name;
    EXPECT_EQ(Modes(o), (std::vector<double>{0, 0, 0, 0, 0}));
    // Out-of-range modes in an array become stretch, each with its console line.
    Set(o, "tilemode", Numbers({1, 2, 9, -1, 4}));
    EXPECT_EQ(Modes(o), (std::vector<double>{1, 2, 0, 0, 4}));
    EXPECT_EQ(console.Count("Invalid mode (9) passed to tilemode property"), 1);
    EXPECT_EQ(console.Count("Invalid mode (-1) passed to tilemode property"), 1);
    // Too short: reported, unchanged; longer: the first five.
    Set(o, "tilemode", Numbers({3, 3, 3, 3}));
    EXPECT_TRUE(Reported());
    EXPECT_EQ(Modes(o), (std::vector<double>{1, 2, 0, 0, 4}));
    Set(o, "tilemode", Numbers({3, 3, 3, 3, 1, 2}));
    EXPECT_EQ(Modes(o), (std::vector<double>{3, 3, 3, 3, 1}));
    // One element: stored without a range check; outside 0..4 reported.
    Set(o, "tilemode", N(7), 2);
    EXPECT_EQ(Get(o, "tilemode", 2).AsReal(), 7);
    EXPECT_FALSE(Reported());
    for (int bad : {5, -1}) {
        Get(o, "tilemode", bad);
        EXPECT_TRUE(Reported()) << bad;
        Set(o, "tilemode", N(1), bad);
        EXPECT_TRUE(Reported()) << bad;
    }
    // The borders are plain numbers: an index is refused.
    Set(o, "left", N(6.7));
    EXPECT_EQ(Get(o, "left").AsReal(), 6);
    Get(o, "left", 0);
    EXPECT_TRUE(Reported());
    Set(o, "enabled", N(1));
    EXPECT_EQ(Get(o, "enabled").AsReal(), 1);
    made.Release();
}

TEST_F(NineSliceObjectTest, SpritesShareAttachAndDetachTheirSettings) {
    // A sprite without settings gets new ones, the same each time.
    RValue a = DrawCallValues("sprite_get_nineslice", {N(kQuad)});
    ASSERT_EQ(a.Kind(), unsigned(VALUE_OBJECT));
    EXPECT_EQ(DrawCallValues("sprite_get_nineslice", {N(kQuad)}).pObject, a.pObject);
    EXPECT_EQ(Sprite_Data(kQuad)->nineSlice, a.pObject);
    // The nine-slice sprite's settings attached to the quad sprite: one object, changed through
    // either.
    RValue nine = DrawCallValues("sprite_get_nineslice", {N(kNine)});
    EXPECT_EQ(Get(nine.pObject, "left").AsReal(), 4);
    // The sprite's description hands out the same object, not a copy.
    RValue info = DrawCallValues("sprite_get_info", {N(kNine)});
    ASSERT_EQ(info.Kind(), unsigned(VALUE_OBJECT));
    EXPECT_EQ(info.pObject->FindMember("nineslice")->pObject, nine.pObject);
    EXPECT_EQ(DrawCallValues("sprite_set_nineslice", {N(kQuad), nine}).AsReal(), -1);
    EXPECT_EQ(Sprite_Data(kQuad)->nineSlice, Sprite_Data(kNine)->nineSlice);
    // -1 detaches; anything else that is no settings object is refused with its line.
    DrawCallValues("sprite_set_nineslice", {N(kQuad), N(-1)});
    EXPECT_EQ(Sprite_Data(kQuad)->nineSlice, nullptr);
    EXPECT_EQ(Sprite_Data(kQuad)->nineSliceProxy, nullptr);
    DrawCallValues("sprite_set_nineslice", {N(kQuad), N(3)});
    EXPECT_EQ(console.Count("Invalid second argument passed to sprite_set_nineslice()"), 1);
    EXPECT_EQ(DrawCallValues("sprite_get_nineslice", {}).AsReal(), -1);
    EXPECT_TRUE(Reported()) << "the argument count";
    EXPECT_EQ(DrawCallValues("sprite_set_nineslice", {N(kQuad)}).AsReal(), -1);
    EXPECT_TRUE(Reported());
    EXPECT_EQ(DrawCallValues("sprite_get_nineslice", {N(99)}).AsReal(), -1);
    EXPECT_EQ(console.Count("Sprite id 99 not found"), 1);
    // The centre hidden through the object: drawn switched off, the sprite is an ordinary scaled
    // quad; switched on, its centre stays empty.
    Set(nine.pObject, "tilemode", N(4), 4);
    Set(nine.pObject, "enabled", N(0));
    Draw("draw_sprite_ext", {kNine, 0, 10, 20, 3, 2, 0, 0xFFFFFF, 1});
    Set(nine.pObject, "enabled", N(1));
    Draw("draw_sprite_ext", {kNine, 0, 10, 60, 3, 2, 0, 0xFFFFFF, 1});
    const Image img = Frame();
    EXPECT_TRUE(PixelIs(img, 60, 36, kWhite));
    EXPECT_TRUE(PixelIs(img, 60, 76, kBlack));
    EXPECT_TRUE(PixelIs(img, 11, 76, kBlue));
    a.Release();
    nine.Release();
}

TEST_F(SpritePixelTest, TheApplicationsEntriesFollowTheBuiltinsRules) {
    EXPECT_TRUE(Refused([] { Draw_Sprite(nullptr, kQuad, -1, 40, 40); }));
    EXPECT_TRUE(Refused([] { Draw_SpriteExt(nullptr, 99, 0, 40, 40, 1, 1, 0, 0xFFFFFF, 1); }));
    // Only the low 24 bits of the colour count: red over white.
    Draw_SpriteExt(nullptr, kOld, 0, 80, 60, 1, 1, 0, 0xFF0000FFu, 1);
    const Image img = Frame();
    EXPECT_TRUE(PixelIs(img, 40, 40, kBlack));
    EXPECT_TRUE(PixelIs(img, 90, 60, kRed));
}

TEST_F(SpritePixelTest, ANineSliceLargerThanItsSpriteDrawsWithoutAFault) {
    CSprite* s = Sprite_Data(kNine);
    s->nineSlice->left = s->nineSlice->right = 40;
    s->nineSlice->top = s->nineSlice->bottom = 100;
    Draw("draw_sprite_ext", {kNine, 0, 10, 20, 1, 1, 0, 0xFFFFFF, 1});
    Draw("draw_sprite_stretched", {kNine, 0, 10, 60, 200, 50});
    // Tiled, with sizes no tiling can cover: drawn stretched or not at all, never without end.
    s->nineSlice->left = s->nineSlice->right = s->nineSlice->top = s->nineSlice->bottom = 1;
    s->nineSlice->tileModes[4] = 2;
    s->nineSlice->Changed();
    Draw("draw_sprite_stretched", {kNine, 0, 0, 0, 1e9, 1e9});
    Draw("draw_sprite_stretched", {kNine, 0, 0, 0, std::numeric_limits<double>::infinity(), 10});
    Draw("draw_sprite_stretched", {kNine, 0, 0, 0, std::nan(""), 10});
    EXPECT_LT(s->nineSlice->cache.count, 100);
    const Image img = Frame();
    EXPECT_TRUE(PixelIs(img, 12, 22, kBlue));
}

TEST_F(SpritePixelTest, SpritesOutsideTheViewAreCulledBeforeAnyVertex) {
    const std::int64_t before = g_VertexBuilderStats.reservations;
    Draw("draw_sprite_ext", {kOld, 0, -100, 60, 1, 1, 0, 0xFFFFFF, 1});
    Draw("draw_sprite", {kOld, 0, 80, 400});
    EXPECT_EQ(g_VertexBuilderStats.reservations, before);
    // With culling off the same sprite is drawn (off screen, so only its reservation shows).
    Sprite_SetCullingOff(true);
    Draw("draw_sprite_ext", {kOld, 0, -100, 60, 1, 1, 0, 0xFFFFFF, 1});
    Sprite_SetCullingOff(false);
    EXPECT_GT(g_VertexBuilderStats.reservations, before);
}

TEST_F(SpritePixelTest, BadSpritesAreReportedAndDrawNothing) {
    EXPECT_TRUE(Refused([] { Draw("draw_sprite", {kEmpty, 0, 10, 10}); }));
    EXPECT_TRUE(Refused([] { Draw("draw_sprite_ext", {999, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1}); }));
    EXPECT_TRUE(Refused([] { Draw("draw_sprite_pos", {-5, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1}); }));
    EXPECT_TRUE(Refused([] { Draw("draw_sprite_stretched", {kEmpty, 0, 0, 0, 10, 10}); }));
    EXPECT_TRUE(Refused([] { DrawCallValues("draw_self", {}); }));
    // Outside a room the tiled forms do nothing.
    EXPECT_FALSE(Refused([] { Draw("draw_sprite_tiled", {999, 0, 0, 0}); }));
    EXPECT_TRUE(PixelIs(Frame(), 10, 10, kBlack));
}

TEST_F(SpritePixelTest, ADuplicateReadsItsFramesBackAndBuildsItsOwnMasks) {
    const int copy = Sprite_Duplicate(kOld);
    ASSERT_GE(copy, 0);
    CSprite* s = Sprite_Data(copy);
    ASSERT_EQ(s->frameBitmapCount, 1);
    EXPECT_EQ(s->frameBitmaps[0]->pixels[0], 0xFFFF0000u);  // blue, opaque
    EXPECT_EQ(s->frameBitmaps[0]->pixels[20], 0xFFFFFFFFu); // white
    // The copy draws from its own frame texture.
    Draw("draw_sprite", {double(copy), 0, 80, 60});
    const Image img = Frame();
    EXPECT_TRUE(PixelIs(img, 70, 60, kBlue));
    EXPECT_TRUE(PixelIs(img, 90, 60, kWhite));
    // Its masks come from its pixels: the ellipse over the full image.
    s->SetCollisionMask(true, kBBoxFullImage, 0, 0, 0, 0, kMaskEllipse, 0);
    EXPECT_TRUE(s->MaskHitAt(16, 8, s->GetFrameMask(0), 1, 1, false));
    EXPECT_FALSE(s->MaskHitAt(0, 0, s->GetFrameMask(0), 1, 1, false));
    // A data-file sprite keeps its record's masks: its frames lie on shared pages.
    CSprite* old = Sprite_Data(kOld);
    const std::uint8_t* before = old->GetFrameMask(0);
    old->SetCollisionMask(true, kBBoxFullImage, 0, 0, 0, 0, kMaskEllipse, 0);
    EXPECT_EQ(old->GetFrameMask(0), before);
    // The automatic box of read-back frames: frame 1 of spr_quad lacks its last column.
    CSprite* quad = Sprite_Data(kQuad);
    quad->bboxMode = kBBoxFullImage;
    quad->SetBBoxMode(kBBoxAutomatic);
    EXPECT_FLOAT_EQ(quad->bboxRight, 15);
    EXPECT_FLOAT_EQ(quad->bboxBottom, 15);
}

TEST_F(SpritePixelTest, ADuplicateOfADataFileSpriteOwnsWholeFrameEntriesOnItsOwnTextures) {
    const CSprite* old = Sprite_Data(kOld);
    const int copy = Sprite_Duplicate(kOld);
    ASSERT_GE(copy, 0);
    EXPECT_STREQ(Sprite_GetName(copy), ("__newsprite" + std::to_string(copy)).c_str());
    const CSprite* s = Sprite_Data(copy);
    ASSERT_EQ(s->frameCount, old->frameCount);
    ASSERT_TRUE(s->ownsPageEntries);
    ASSERT_EQ(s->pageEntryCount, s->frameCount);
    ASSERT_EQ(s->frameTextureCount, s->frameCount);
    for (int f = 0; f < s->frameCount; ++f) {
        SCOPED_TRACE(f);
        const TexturePageEntry& e = *s->pageEntries[f];
        EXPECT_NE(s->pageEntries[f], old->pageEntries[f]);
        EXPECT_EQ(e.texture, s->frameTextures[f]);
        EXPECT_NE(e.texture, page_);
        EXPECT_EQ(e.x, 0);
        EXPECT_EQ(e.y, 0);
        EXPECT_EQ(e.xOffset, 0);
        EXPECT_EQ(e.yOffset, 0);
        EXPECT_EQ(e.pageWidth, s->frameBitmaps[f]->width);
        EXPECT_EQ(e.drawnWidth, s->frameBitmaps[f]->width);
        EXPECT_EQ(e.frameHeight, s->frameBitmaps[f]->height);
    }
    // The record's masks stay with the data-file sprite; the precise copy collides by masks of its
    // own, made from the frames read back, not by its box alone.
    EXPECT_EQ(s->dataFileMasks, nullptr);
    ASSERT_EQ(old->collisionKind, kCollisionPrecise);
    EXPECT_EQ(s->generatedMaskCount, s->frameCount);
    ASSERT_NE(s->GetFrameMask(0), nullptr);
    EXPECT_EQ(s->frameBitmaps[0]->pixels[0] >> 24, 0xFFu);
    EXPECT_TRUE(s->MaskHitAt(0, 0, s->GetFrameMask(0), 1, 1, false)); // an opaque pixel
    // The source's pages stay as they were.
    EXPECT_EQ(old->pageEntries[0]->texture, page_);
}

TEST_F(SpritePixelTest, AnAutomaticMaskTrimsARunTimeSpritesEntriesToItsPixels) {
    // An 8 x 8 frame, opaque red only over columns 2..5 and rows 3..6.
    std::vector<std::uint32_t> px(64, 0);
    for (int y = 3; y <= 6; ++y)
        for (int x = 2; x <= 5; ++x) px[std::size_t(y) * 8 + std::size_t(x)] = 0xFF0000FFu;
    const int id = Sprite_New(nullptr);
    CSprite* s = Sprite_Data(id);
    ASSERT_TRUE(s->LoadFromPixels(px.data(), 8, 8, 1, kCollisionPrecise, false, false, 0, 0));
    ASSERT_TRUE(s->ownsPageEntries);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round); // trimming again finds the same rectangle
        s->SetCollisionMask(true, kBBoxAutomatic, 0, 0, 0, 0, kMaskPrecise, 0);
        const TexturePageEntry& e = *s->pageEntries[0];
        EXPECT_EQ(e.x, 2);
        EXPECT_EQ(e.y, 3);
        EXPECT_EQ(e.xOffset, 2);
        EXPECT_EQ(e.yOffset, 3);
        EXPECT_EQ(e.pageWidth, 4);
        EXPECT_EQ(e.drawnWidth, 4);
        EXPECT_EQ(e.pageHeight, 4);
        EXPECT_EQ(e.drawnHeight, 4);
        EXPECT_EQ(e.frameWidth, 8);
        EXPECT_FLOAT_EQ(s->bboxLeft, 2);
        EXPECT_FLOAT_EQ(s->bboxBottom, 6);
    }
    // The frame still draws where it did.
    Draw("draw_sprite", {double(id), 0, 100, 80});
    const Image img = Frame();
    EXPECT_TRUE(PixelIs(img, 103, 84, kRed));
    EXPECT_TRUE(PixelIs(img, 105, 86, kRed));
    EXPECT_TRUE(PixelIs(img, 101, 84, kBlack));
    EXPECT_TRUE(PixelIs(img, 103, 87, kBlack));
    // Another mask mode leaves the entries as they are.
    s->SetCollisionMask(true, kBBoxFullImage, 0, 0, 0, 0, kMaskPrecise, 0);
    EXPECT_EQ(s->pageEntries[0]->x, 2);
}

TEST_F(SpritePixelTest, SpritesMadeFromSurfacesAreRunTimeSprites) {
    RValue surfaceRef = DrawCall("surface_create", {16, 8});
    const int surface = int(surfaceRef.v64 & 0xFFFFFFFF);
    Surface_SetTarget(surface, -1);
    Draw("draw_clear_alpha", {0x00FF00, 1});
    Draw("draw_set_colour", {0x0000FF});
    Draw("draw_rectangle", {0, 0, 3, 7, 0});
    Draw("draw_set_colour", {0xFFFFFF});
    Surface_ResetTarget();
    RValue none =
        DrawCallValues("sprite_create_from_surface", {surfaceRef, N(0), N(0), N(0), N(8), N(0), N(0), N(0), N(0)});
    EXPECT_EQ(std::int32_t(none.v64 & 0xFFFFFFFF), -1);
    const int before = Sprite_Count();
    RValue made =
        DrawCallValues("sprite_create_from_surface", {surfaceRef, N(0), N(0), N(16), N(8), N(0), N(0), N(4), N(2)});
    const int id = std::int32_t(made.v64 & 0xFFFFFFFF);
    EXPECT_EQ(id, before);
    EXPECT_EQ(DrawCall("sprite_exists", {double(id)}).val, 1);
    EXPECT_EQ(DrawCall("sprite_get_width", {double(id)}).val, 16);
    EXPECT_EQ(DrawCall("sprite_get_xoffset", {double(id)}).val, 4);
    // Drawn from its own frame texture: red left of column 4, green after it.
    Draw("draw_sprite", {double(id), 0, 54, 52});
    const Image img = Frame();
    EXPECT_TRUE(PixelIs(img, 51, 52, kRed));
    EXPECT_TRUE(PixelIs(img, 60, 52, kGreen));
    // Data-file sprites are never deleted; run-time ones are, and their slot stays empty.
    EXPECT_EQ(DrawCall("sprite_delete", {kQuad}).val, -1);
    EXPECT_EQ(DrawCall("sprite_delete", {double(id)}).val, 1);
    EXPECT_EQ(DrawCall("sprite_exists", {double(id)}).val, 0);
    EXPECT_EQ(DrawCall("sprite_get_width", {double(id)}).val, -1);
    RValue name = DrawCall("sprite_get_name", {double(id)});
    EXPECT_STREQ(name.GetStringOrEmpty(), "<undefined>");
    name.Release();
    Surface_Free(surface, true);
}

} // namespace

} // namespace sprite_pixel_tests
