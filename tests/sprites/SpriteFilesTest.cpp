// sprite_add on the files of skeleton and vector sprites: a skeleton's ".json" with the ".atlas"
// and the page image beside it (its measured size and box, its drawing), a ".zds" vector record
// through both workers, and the files that are missing or do not read.
#include "SpriteFixture.h"
#include "support/SkeletonFiles.h"
#include "support/VectorRecords.h"

#include "Files/Sprite/Skeleton_Sprite.h"

#include <cstring>

using sprite_tests::IndexOf;
using sprite_tests::RgbaBytes;
using sprite_tests::SpriteFixture;
using sprite_tests::Str;

namespace {

std::vector<std::uint8_t> Text(const char* t) {
    return std::vector<std::uint8_t>(t, t + std::strlen(t));
}

// The arm's page: "upper" blue, "lower" white.
std::vector<std::uint8_t> ArmPage() {
    return ImageFiles::PngRgba(16, 16, RgbaBytes(16, 16, [](int x, int y) -> std::uint32_t {
                                   if (y >= 4) return 0;
                                   return x < 8 ? 0xFFFF0000u : 0xFFFFFFFFu;
                               }));
}

RValue Add(const std::string& source) {
    return SpriteFixture::Call("sprite_add", {Str(source), Num(0), Num(0), Num(0), Num(0), Num(0)});
}

struct SpriteFilesTest : SpriteFixture {
    void SetUp() override {
        SpriteFixture::SetUp();
        Skeleton_SetYDown(false);
    }
    void SaveArm(const char* folder, bool atlas, bool page) {
        const std::string f(folder);
        if (atlas) SaveFile(f + "arm.atlas", Text(test_support::kSkeletonAtlas));
        SaveFile(f + "arm.json", Text(test_support::kSkeletonJson));
        if (page) BundleFile(f + "arm.png", ArmPage());
    }
};

TEST_F(SpriteFilesTest, AJsonFileWithItsAtlasBecomesASkeletonSpriteThatDraws) {
    SaveArm("chars/", true, true);
    const int id = IndexOf(Add("chars/arm.json"));
    ASSERT_GE(id, 0) << console.text;
    const CSprite* s = Sprite_Data(id);
    EXPECT_EQ(s->kind, kSpriteSkeleton);
    EXPECT_EQ(s->frameCount, 0x7FFFFFFF);
    EXPECT_EQ(s->collisionKind, kCollisionBox);
    EXPECT_EQ(s->bboxMode, kBBoxFullImage);
    // The setup pose shows 10..18 and 15..23 across, -2..2 up: 13 x 4, the box's rows negated
    // from the y-up pose.
    EXPECT_EQ(s->width, 13);
    EXPECT_EQ(s->height, 4);
    EXPECT_EQ(s->bboxLeft, 10.0f);
    EXPECT_EQ(s->bboxRight, 23.0f);
    EXPECT_EQ(s->bboxTop, 2.0f);
    EXPECT_EQ(s->bboxBottom, -2.0f);
    EXPECT_EQ(Sprite_GetName(id), "__newsprite" + std::to_string(id));
    EXPECT_NE(console.text.find("First page name: arm.png, size: 16, 16\n"), std::string::npos) << console.text;
    EXPECT_NE(console.text.find("Default skin name: default\n"), std::string::npos);
    // Four times its size at (40, 60): the blue arm from x 80, the hand over it from 100.
    Call("draw_sprite_ext", {Num(id), Num(0), Num(40), Num(60), Num(4), Num(4), Num(0), Num(0xFFFFFF), Num(1)});
    const Image img = FlushAndReadFrame("skeleton_file");
    EXPECT_TRUE(PixelIs(img, 88, 60, {0, 0, 255, 255}, 8)) << "the arm";
    EXPECT_TRUE(PixelIs(img, 120, 60, {255, 128, 0, 255}, 8)) << "the hand, tinted by its slot";
    EXPECT_TRUE(PixelIs(img, 70, 60, {0, 0, 0, 255}, 8)) << "behind the shoulder";
}

TEST_F(SpriteFilesTest, MissingOrBadFilesGiveNoSprite) {
    struct Row {
        const char* what;
        bool atlas;
        const char* json;
    };
    const Row rows[] = {
        {"no atlas", false, nullptr},
        {"json that does not read", true, "{\"bones\": [{\"name\": \"a\", \"parent\": \"a\"}]}"},
    };
    for (const Row& r : rows) {
        const std::string folder = std::string("bad") + (r.atlas ? "1/" : "2/");
        SaveArm(folder.c_str(), r.atlas, true);
        if (r.json) SaveFile(folder + "arm.json", Text(r.json));
        const int before = Sprite_Count();
        EXPECT_EQ(IndexOf(Add(folder + "arm.json")), -1) << r.what;
        EXPECT_EQ(Sprite_Count(), before) << r.what << ": the slot is given back";
    }
    // A page image that is missing leaves the sprite without texture: it loads and draws nothing.
    SaveArm("nopage/", true, false);
    const int id = IndexOf(Add("nopage/arm.json"));
    ASSERT_GE(id, 0);
    EXPECT_EQ(Sprite_Data(id)->skeleton->GetAtlasPageTexture(0), -1);
    Call("draw_sprite_ext", {Num(id), Num(0), Num(40), Num(60), Num(4), Num(4), Num(0), Num(0xFFFFFF), Num(1)});
    EXPECT_TRUE(PixelIs(DrawnFrame(), 88, 60, {0, 0, 0, 255}, 8));
    // So does a page whose pixels are not in its bytes: a texture blob (16 x 16 in its header,
    // 16 bytes long) and a raw image that names more pixels than it holds are not read past
    // their ends.
    struct Page {
        const char* folder;
        std::vector<std::uint8_t> bytes;
    };
    const Page pages[] = {
        {"blob/", {0x13, 0xAB, 0xA1, 0x5C, 0, 0, 0, 16, 0, 0, 16, 0, 0, 0, 0, 0}},
        {"raw/", {'R', 'A', 'W', ' ', 16, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}},
    };
    for (const Page& p : pages) {
        SaveArm(p.folder, true, false);
        BundleFile(std::string(p.folder) + "arm.png", p.bytes);
        const int bad = IndexOf(Add(std::string(p.folder) + "arm.json"));
        ASSERT_GE(bad, 0) << p.folder;
        EXPECT_EQ(Sprite_Data(bad)->skeleton->GetAtlasPageTexture(0), -1) << p.folder;
    }
}

TEST_F(SpriteFilesTest, AZdsFileIsAVectorSpriteAboutItsOriginThroughEitherWorker) {
    test_support::SwfOptions o;
    o.masks = 1;
    const test_support::Record r = test_support::Swf(o);
    SaveFile("shape.zds", std::vector<std::uint8_t>(r.Bytes(), r.Bytes() + r.Size()));
    SaveFile("junk.zds", Text("not a record"));
    const int id =
        IndexOf(SpriteFixture::Call("sprite_add", {Str("shape.zds"), Num(0), Num(0), Num(0), Num(3), Num(4)}));
    const int ext = IndexOf(SpriteFixture::Call("sprite_add_ext", {Str("shape.zds"), Num(0), Num(3), Num(4), Num(0)}));
    for (int i : {id, ext}) {
        ASSERT_GE(i, 0);
        const CSprite* s = Sprite_Data(i);
        EXPECT_EQ(s->kind, kSpriteSwf);
        EXPECT_EQ(s->frameCount, 1);
        // A record with a mask block: its own size, a precise mask; the box is its bounds.
        EXPECT_EQ(s->width, 64);
        EXPECT_EQ(s->height, 32);
        EXPECT_EQ(s->collisionKind, kCollisionPrecise);
        EXPECT_EQ(s->generatedMaskCount, 1);
        EXPECT_EQ((std::vector<float>{s->bboxLeft, s->bboxTop, s->bboxRight, s->bboxBottom}),
                  (std::vector<float>{0, 0, 10, 5}));
        EXPECT_EQ(s->originX, 3);
        EXPECT_EQ(s->boundingRadius, 8) << "to the farthest corner, (10, 0)";
        EXPECT_EQ(Sprite_GetName(i), "__newsprite" + std::to_string(i));
    }
    const int before = Sprite_Count();
    EXPECT_EQ(IndexOf(SpriteFixture::Call("sprite_add", {Str("junk.zds"), Num(0), Num(0), Num(0), Num(0), Num(0)})),
              -1);
    EXPECT_EQ(Sprite_Count(), before);
}

TEST_F(SpriteFilesTest, AJsonFileThroughTheBackgroundRoadIsFinishedBeforeItsEvent) {
    SaveArm("chars/", true, true);
    SaveArm("broken/", false, true);
    RValue noPrefetch;
    noPrefetch.InitBool(false);
    const int id =
        IndexOf(SpriteFixture::Call("sprite_add_ext", {Str("chars/arm.json"), Num(1), Num(0), Num(0), noPrefetch}));
    const int bad =
        IndexOf(SpriteFixture::Call("sprite_add_ext", {Str("broken/arm.json"), Num(1), Num(0), Num(0), noPrefetch}));
    // Parsed on a job thread: a text that does not read fails there, its message printed on the
    // main thread.
    SaveFile("badjson/arm.atlas", Text(test_support::kSkeletonAtlas));
    SaveFile("badjson/arm.json", Text("{\"bones\": [{\"name\": \"root\"}, {\"name\": \"root\"}]}"));
    const int unreadable =
        IndexOf(SpriteFixture::Call("sprite_add_ext", {Str("badjson/arm.json"), Num(1), Num(0), Num(0), noPrefetch}));
    // Texts of the bundle are read on workers.
    BundleFile("bundled/arm.atlas", Text(test_support::kSkeletonAtlas));
    BundleFile("bundled/arm.json", Text(test_support::kSkeletonJson));
    BundleFile("bundled/arm.png", ArmPage());
    const int bundled =
        IndexOf(SpriteFixture::Call("sprite_add_ext", {Str("bundled/arm.json"), Num(1), Num(0), Num(0), noPrefetch}));
    ASSERT_GE(id, 0);
    EXPECT_EQ(Sprite_Data(id)->kind, kSpriteBitmap) << "empty until the event";
    EXPECT_EQ(Sprite_Data(id)->width, 1);
    const std::vector<sprite_tests::Result> events = Deliver(4);
    ASSERT_EQ(events.size(), 4u) << console.text;
    std::map<int, double> status;
    for (const sprite_tests::Result& e : events) status[int(e.at("id").number)] = e.at("status").number;
    EXPECT_EQ(status[id], 0);
    EXPECT_EQ(status[bad], -4) << "no atlas beside the file";
    EXPECT_EQ(status[unreadable], -4) << "a bone named twice";
    EXPECT_EQ(status[bundled], 0);
    EXPECT_EQ(Sprite_Data(bundled)->kind, kSpriteSkeleton);
    JobManager_RunMainThreadJobs(1000000);
    EXPECT_NE(console.text.find("Error: bone \"root\" is named twice\n"), std::string::npos) << console.text;
    const CSprite* s = Sprite_Data(id);
    ASSERT_EQ(s->kind, kSpriteSkeleton);
    EXPECT_EQ(s->width, 13);
    EXPECT_GE(s->skeleton->GetAtlasPageTexture(0), 0) << "the page read by the loader";
    Call("draw_sprite_ext", {Num(id), Num(0), Num(40), Num(60), Num(4), Num(4), Num(0), Num(0xFFFFFF), Num(1)});
    EXPECT_TRUE(PixelIs(DrawnFrame(), 88, 60, {0, 0, 255, 255}, 8)) << "the arm";
}

} // namespace
