// The sprite chunk as the builder writes it, read back: both record layouts, empty slots, masks
// per frame or shared, nine-slice settings, the bounding radius, and the table's operations.
#include "Files/Code/Compare.h"
#include "Files/Code/HashMap.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "support/ChunkLoad.h"
#include "support/SmallDataFiles.h"
#include "support/TestSupport.h"
#include "Win32/QuillfenM.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// The masks are made on the main thread, as the runner makes them.
using SpriteBox = test_support::MainThreadTest;

struct SpriteChunkTest : ::testing::Test {
    void SetUp() override {
        Runner_MarkMainThread();
        ASSERT_TRUE(test_support::ChunkLoad_Run(test_support::SmallSpritesFile()));
    }
    void TearDown() override { test_support::ChunkLoad_Free(); }
};

TEST_F(SpriteChunkTest, RecordsOfBothLayoutsFillTheirSlots) {
    struct Case {
        int id;
        const char* name;
        int width, height, frames, originX, originY, radius;
        bool perFrameMasks;
    };
    const Case cases[] = {
        {0, "spr_quad", 16, 16, 2, 8, 8, 12, true},  // ceil(sqrt(128)) = 12
        {2, "spr_old", 32, 16, 1, 16, 8, 18, true},  // ceil(17.89)
        {3, "spr_zero", 16, 16, 3, 0, 0, 23, false}, // count after a zero; one mask for three frames
        {4, "spr_nine", 32, 16, 1, 0, 0, 36, false}, {5, "spr_v1", 16, 16, 1, 0, 0, 23, false},
    };
    ASSERT_EQ(Sprite_Count(), 6);
    EXPECT_EQ(Sprite_DataFileCount(), 6);
    for (const Case& c : cases) {
        const CSprite* s = Sprite_Data(c.id);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_STREQ(Sprite_GetName(c.id), c.name);
        EXPECT_EQ(Sprite_Find(c.name), c.id);
        EXPECT_EQ(s->width, c.width) << c.name;
        EXPECT_EQ(s->height, c.height) << c.name;
        EXPECT_EQ(s->frameCount, c.frames) << c.name;
        EXPECT_EQ(s->originX, c.originX) << c.name;
        EXPECT_EQ(s->originY, c.originY) << c.name;
        EXPECT_EQ(s->boundingRadius, c.radius) << c.name;
        EXPECT_EQ(s->pageEntryCount, c.frames) << c.name;
        EXPECT_TRUE(s->fromDataFile);
        if (s->dataFileMasks) {
            EXPECT_EQ(s->oneMaskPerFrame, c.perFrameMasks) << c.name;
        }
    }
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_STREQ(Sprite_GetName(1), "<undefined>");
    EXPECT_STREQ(Sprite_GetName(99), "<undefined>");
    EXPECT_EQ(Sprite_Find("spr_never"), -1);
    EXPECT_EQ(Sprite_Data(-1), nullptr);
}

TEST_F(SpriteChunkTest, ExtendedHeaderCarriesSpeedAndNineSliceByVersion) {
    bool perFrame = false;
    EXPECT_FLOAT_EQ(Sprite_GetPlaybackSpeed(5, &perFrame), 4);
    EXPECT_TRUE(perFrame);
    EXPECT_EQ(Sprite_Data(5)->nineSlice, nullptr);
    const CNineSliceData* n = Sprite_Data(4)->nineSlice;
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->enabled);
    EXPECT_EQ(n->left + n->top + n->right + n->bottom, 16);
}

TEST_F(SpriteChunkTest, FrameMasksComeFromTheRecordPerFrameOrShared) {
    const CSprite* quad = Sprite_Data(0);
    // 16 rows of 2 bytes each.
    EXPECT_EQ(quad->MaskRows(), 16);
    EXPECT_EQ(quad->MaskStride(), 2);
    EXPECT_EQ(quad->GetFrameMask(0)[0], 0xFF);
    EXPECT_EQ(quad->GetFrameMask(1)[0], 0xF0);
    EXPECT_EQ(quad->GetFrameMask(-1)[0], 0xF0); // wraps to the last frame
    const CSprite* zero = Sprite_Data(3);
    EXPECT_EQ(zero->GetFrameMask(2), zero->GetFrameMask(0));
    // 0xF0: the first four columns are solid.
    EXPECT_TRUE(quad->MaskHitAt(3, 5, quad->GetFrameMask(1), 1, 1, false));
    EXPECT_FALSE(quad->MaskHitAt(4, 5, quad->GetFrameMask(1), 1, 1, false));
    EXPECT_FALSE(quad->MaskHitAt(20, 5, quad->GetFrameMask(0), 1, 1, false));
    // No mask: solid everywhere, even far outside the box.
    EXPECT_TRUE(quad->MaskHitAt(500, 500, nullptr, 1, 1, false));
    // -0.5 truncates to column 0; floored it is column -1, outside.
    EXPECT_TRUE(quad->MaskHitAt(-0.5f, 0, quad->GetFrameMask(0), 1, 1, false));
    EXPECT_FALSE(quad->MaskHitAt(-0.5f, 0, quad->GetFrameMask(0), 1, 1, true));
}

TEST_F(SpriteChunkTest, RunTimeSlotsAppendAndAreNeverReused) {
    const int id = Sprite_New(nullptr);
    EXPECT_EQ(id, 6);
    EXPECT_STREQ(Sprite_GetName(id), "__newsprite6");
    EXPECT_EQ(Sprite_Find("__newsprite6"), id);
    EXPECT_TRUE(Sprite_Delete(id));
    EXPECT_FALSE(Sprite_Delete(id));
    EXPECT_EQ(Sprite_Find("__newsprite6"), -1);
    EXPECT_EQ(Sprite_New("named"), 7);
    EXPECT_FALSE(Sprite_Exists(6));
    EXPECT_EQ(Sprite_CountLive(), 6);
    EXPECT_EQ(Sprite_Duplicate(1), -1);
}

TEST_F(SpriteChunkTest, NamesWithOneHashFindTheirOwnSprites) {
    // Two names whose hashes are equal: a look-up that matched the hash alone would answer the
    // first sprite for both.
    std::unordered_map<std::uint32_t, std::string> seen;
    std::string a, b;
    for (int i = 0; a.empty() && i < 2000000; ++i) {
        std::string name = "spr_" + std::to_string(i);
        const auto [at, added] = seen.emplace(String_Hash(name.c_str()), name);
        if (!added) a = at->second, b = name;
    }
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(String_Hash(a.c_str()), String_Hash(b.c_str()));
    const int first = Sprite_New(a.c_str()), second = Sprite_New(b.c_str());
    EXPECT_EQ(Sprite_Find(a.c_str()), first);
    EXPECT_EQ(Sprite_Find(b.c_str()), second);
    EXPECT_TRUE(Sprite_Delete(first));
    EXPECT_EQ(Sprite_Find(a.c_str()), -1);
    EXPECT_EQ(Sprite_Find(b.c_str()), second);
}

TEST_F(SpriteBox, TransformedBoxScalesMirrorsAndHonoursIntegerCollisions) {
    CSprite s;
    s.width = s.height = 32;
    s.bboxRight = s.bboxBottom = 31;
    s.originX = s.originY = 16;
    SpriteRect r = s.TransformedBBox(-1, 2);
    EXPECT_FLOAT_EQ(r.left, -16);
    EXPECT_FLOAT_EQ(r.right, 16);
    EXPECT_FLOAT_EQ(r.top, -32);
    EXPECT_FLOAT_EQ(r.bottom, 32);
    g_Options.collisionCompatibility = true;
    r = s.TransformedBBox(-1, 2);
    g_Options.collisionCompatibility = false;
    EXPECT_FLOAT_EQ(r.right, 15);
    EXPECT_FLOAT_EQ(r.bottom, 31);
}

TEST_F(SpriteBox, NineSliceMapsScaledPointsThroughItsBorders) {
    CSprite s;
    s.width = 48, s.height = 48;
    s.bboxRight = s.bboxBottom = 47;
    s.SetNineSlice(new CNineSliceData());
    s.nineSlice->left = s.nineSlice->top = s.nineSlice->right = s.nineSlice->bottom = 16;
    s.nineSlice->enabled = true;
    // A mask solid only in column 32: x = 40 at scale 2 lies in the right border and maps there.
    std::vector<std::uint8_t> mask(48 * 6, 0);
    for (int r = 0; r < 48; ++r) mask[std::size_t(r) * 6 + 4] = 0x80;
    EXPECT_TRUE(s.MaskHitAt(40, 24, mask.data(), 2, 1, false));
    // Repeat mode in the centre: x = 30 maps to 28.
    s.nineSlice->tileModes[4] = 1;
    for (int r = 0; r < 48; ++r) mask[std::size_t(r) * 6 + 3] = 0x08; // column 28
    EXPECT_TRUE(s.MaskHitAt(30, 24, mask.data(), 2, 2, false));
    s.nineSlice->tileModes[4] = 4; // hidden
    EXPECT_FALSE(s.MaskHitAt(30, 24, mask.data(), 2, 2, false));
}

TEST_F(SpriteBox, MasksFromBitmapsFollowKindToleranceAndMode) {
    CSprite s;
    s.width = s.height = 10;
    s.frameCount = 3;
    s.frameBitmaps = static_cast<SpriteFrameBitmap**>(QF_ALLOC(sizeof(SpriteFrameBitmap*) * 3));
    s.frameBitmapCount = 3;
    for (int i = 0; i < 3; ++i) s.frameBitmaps[i] = new SpriteFrameBitmap(10, 10);
    // Frame 0: alpha 1 at (2, 3) and alpha 200 at (7, 8); frame 1 empty; frame 2 alpha 255 at (0, 0).
    s.frameBitmaps[0]->pixels[3 * 10 + 2] = 0x01FFFFFFu;
    s.frameBitmaps[0]->pixels[8 * 10 + 7] = 0xC8FFFFFFu;
    s.frameBitmaps[2]->pixels[0] = 0xFFFFFFFFu;
    s.SetCollisionMask(true, kBBoxAutomatic, 0, 0, 0, 0, kMaskPrecise, 0);
    EXPECT_FLOAT_EQ(s.bboxLeft, 0);
    EXPECT_FLOAT_EQ(s.bboxTop, 0);
    EXPECT_FLOAT_EQ(s.bboxRight, 7);
    EXPECT_FLOAT_EQ(s.bboxBottom, 8);
    EXPECT_TRUE(s.MaskHitAt(2, 3, s.GetFrameMask(0), 1, 1, false));
    EXPECT_FALSE(s.MaskHitAt(2, 3, s.GetFrameMask(1), 1, 1, false));
    // Tolerance 100 drops the faint pixel; 255 drops everything and the box collapses.
    s.SetCollisionMask(true, kBBoxAutomatic, 0, 0, 0, 0, kMaskPrecise, 100u << 24);
    EXPECT_FLOAT_EQ(s.bboxLeft, 0);
    EXPECT_FALSE(s.MaskHitAt(2, 3, s.GetFrameMask(0), 1, 1, false));
    s.SetCollisionMask(true, kBBoxAutomatic, 0, 0, 0, 0, kMaskPrecise, 255u << 24);
    EXPECT_FLOAT_EQ(s.bboxRight, 0);
    // Manual boxes are clamped for precise masks and kept for the ellipse.
    s.SetCollisionMask(true, kBBoxManual, -5, -5, 100, 100, kMaskPrecise, 0);
    EXPECT_FLOAT_EQ(s.bboxLeft, 0);
    EXPECT_FLOAT_EQ(s.bboxRight, 9);
    s.SetCollisionMask(true, kBBoxManual, -5, -5, 100, 100, kMaskEllipse, 0);
    EXPECT_FLOAT_EQ(s.bboxLeft, -5);
    EXPECT_FLOAT_EQ(s.bboxBottom, 100);
    // The ellipse in (0, 0, 9, 9): (0, 4) inside, the corner outside.
    s.SetCollisionMask(true, kBBoxFullImage, 0, 0, 0, 0, kMaskEllipse, 0);
    EXPECT_EQ(s.MaskStride(), 2);
    EXPECT_TRUE(s.MaskHitAt(0, 4, s.GetFrameMask(0), 1, 1, false));
    EXPECT_FALSE(s.MaskHitAt(0, 0, s.GetFrameMask(0), 1, 1, false));
    EXPECT_TRUE(s.MaskHitAt(4, 0, s.GetFrameMask(2), 1, 1, false));
    // The diamond leaves the edge midpoints' neighbours near the corners clear.
    s.SetCollisionMask(true, kBBoxFullImage, 0, 0, 0, 0, kMaskDiamond, 0);
    EXPECT_TRUE(s.MaskHitAt(4, 4, s.GetFrameMask(0), 1, 1, false));
    EXPECT_FALSE(s.MaskHitAt(1, 1, s.GetFrameMask(0), 1, 1, false));
    // Rectangle kind builds no masks: the box alone.
    s.SetCollisionMask(true, kBBoxFullImage, 0, 0, 0, 0, kMaskRectangle, 0);
    EXPECT_EQ(s.GetFrameMask(0), nullptr);
    // Shared: every frame holds frame 0's pixels too.
    s.SetCollisionMask(false, kBBoxFullImage, 0, 0, 0, 0, kMaskPrecise, 0);
    EXPECT_TRUE(s.MaskHitAt(2, 3, s.GetFrameMask(2), 1, 1, false));
    EXPECT_TRUE(s.MaskHitAt(0, 0, s.GetFrameMask(2), 1, 1, false));
    // The automatic box of the bitmaps ignores the tolerance; a blank frame adds (0, 0).
    s.bboxMode = kBBoxFullImage;
    s.SetBBoxMode(kBBoxAutomatic);
    EXPECT_FLOAT_EQ(s.bboxLeft, 0);
    EXPECT_FLOAT_EQ(s.bboxRight, 7);
    EXPECT_FLOAT_EQ(s.bboxBottom, 8);
}

} // namespace

namespace {

// A 10 x 10 sprite at (100, 100), origin (5, 5), solid only in its left half, precise masks.
struct CollisionFixture : ::testing::Test {
    void SetUp() override {
        Runner_MarkMainThread();
        Sprite_Init();
        id = Sprite_New("spr_half");
        CSprite* s = Sprite_Data(id);
        s->width = s->height = 10;
        s->originX = s->originY = 5;
        s->frameCount = 1;
        s->frameBitmaps = static_cast<SpriteFrameBitmap**>(QF_ALLOC(sizeof(SpriteFrameBitmap*)));
        s->frameBitmapCount = 1;
        s->frameBitmaps[0] = new SpriteFrameBitmap(10, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 5; ++x) s->frameBitmaps[0]->pixels[y * 10 + x] = 0xFFFFFFFFu;
        s->SetCollisionMask(true, kBBoxFullImage, 0, 0, 0, 0, kMaskPrecise, 0);
    }
    void TearDown() override { Sprite_Init(); }
    SpriteMaskPlacement At(float x, float y, float xs = 1, float angle = 0) const {
        SpriteMaskPlacement m;
        m.sprite = id;
        m.x = x, m.y = y, m.xscale = xs, m.yscale = 1, m.angle = angle;
        const SpriteRect r = Sprite_Data(id)->TransformedBBox(xs, 1);
        m.left = x + r.left, m.right = x + r.right, m.top = y + r.top, m.bottom = y + r.bottom;
        return m;
    }
    int id = -1;
};

TEST_F(CollisionFixture, PreciseTestsFollowTheMaskInBothForms) {
    for (bool compat : {false, true}) {
        EXPECT_TRUE(Sprite_CollidePoint(At(100, 100), 97, 100, compat)) << compat;
        EXPECT_FALSE(Sprite_CollidePoint(At(100, 100), 103, 100, compat)) << compat;
        EXPECT_TRUE(Sprite_CollideRectangle(At(100, 100), 96, 98, 98, 101, compat)) << compat;
        EXPECT_FALSE(Sprite_CollideRectangle(At(100, 100), 101, 96, 110, 110, compat)) << compat;
        EXPECT_TRUE(Sprite_CollideLine(At(100, 100), 90, 99, 110, 99, compat)) << compat;
        EXPECT_FALSE(Sprite_CollideLine(At(100, 100), 101, 90, 101, 110, compat)) << compat;
        // Two copies side by side: their solid halves do not meet; overlapping them they do.
        EXPECT_FALSE(Sprite_CollideSprite(At(100, 100), At(105, 100), compat)) << compat;
        EXPECT_TRUE(Sprite_CollideSprite(At(100, 100), At(102, 100), compat)) << compat;
    }
    // Mirrored, the solid half is on the right; turned half a circle too.
    EXPECT_TRUE(Sprite_CollidePoint(At(100, 100, -1), 103, 100, false));
    EXPECT_FALSE(Sprite_CollidePoint(At(100, 100, -1), 97, 100, false));
    EXPECT_TRUE(Sprite_CollidePoint(At(100, 100, 1, 180), 103, 100, false));
    EXPECT_TRUE(Sprite_CollideEllipse(At(100, 100), 95, 95, 100, 105));
    EXPECT_FALSE(Sprite_CollideEllipse(At(100, 100), 101, 95, 105, 105));
    // A missing sprite never collides.
    SpriteMaskPlacement missing = At(100, 100);
    missing.sprite = 77;
    EXPECT_FALSE(Sprite_CollidePoint(missing, 97, 100, false));
}

// Far from any room a step of one no longer moves a float: the samples stop where it still does.
TEST_F(CollisionFixture, SamplesFarOutsideAnyRoomEnd) {
    for (bool compat : {false, true})
        EXPECT_FALSE(Sprite_CollideRectangle(At(1e8f, 1e8f), 1e8f - 50, 1e8f - 50, 1e8f + 50, 1e8f + 50, compat))
            << compat;
}

TEST_F(CollisionFixture, EachTestPlacesAndTurnsTheMaskByItsOwnRule) {
    // Whole pixels at scale 2: the sample less the position, not half a pixel further.
    EXPECT_TRUE(Sprite_CollideSprite(At(100.3f, 100, 2), At(105, 100), true));
    // A segment of length 0 is the point test, whose position is truncated.
    EXPECT_FALSE(Sprite_CollideLine(At(100.7f, 100), 100.2f, 100, 100.2f, 100, false));
    // Below the script's epsilon an angle does not turn the sprite test's masks; the point test
    // turns from 0.0001 degrees whatever the epsilon.
    const double epsilon = g_CompareEpsilon;
    g_CompareEpsilon = 100;
    const bool upright = Sprite_CollideSprite(At(100, 100, 1, 90), At(105, 100), false);
    const bool pointTurned = Sprite_CollidePoint(At(100, 100, 1, 90), 103, 103, false);
    g_CompareEpsilon = epsilon;
    EXPECT_FALSE(upright);
    EXPECT_TRUE(pointTurned);
    EXPECT_TRUE(Sprite_CollideSprite(At(100, 100, 1, 90), At(105, 100), false));
}

} // namespace
