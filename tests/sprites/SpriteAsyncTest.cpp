// sprite_add_ext: images read and decoded in the background, each frame cropped to its opaque area
// on one shared texture, drawn after the image-loaded event; the statuses of the failures.
#include "SpriteFixture.h"

#include "Files/Graphics_API/ImageCodecs.h"

#include <zlib.h>

using sprite_tests::Bytes;
using sprite_tests::IndexOf;
using sprite_tests::Result;
using sprite_tests::RgbaBytes;
using sprite_tests::SpriteFixture;
using sprite_tests::Str;

namespace {

// Pixel words hold alpha in the top byte, then blue, green and red, so 0xFF0000FF is opaque red
// and 0xFFFF0000 opaque blue.
constexpr std::uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000;

// 80 x 20, four 20 x 20 frames: frame 0 all red, frame 1 empty, frame 2 a green 10 x 10 square at
// (5, 7), frame 3 a blue 2 x 2 square at (0, 0).
std::vector<std::uint8_t> CropStrip() {
    return ImageFiles::PngRgba(80, 20, RgbaBytes(80, 20, [](int x, int y) -> std::uint32_t {
                                   // The strip column splits into a frame number and a column
                                   // inside that frame: x = 45 gives f = 2 and fx = 5, the left
                                   // edge of the green square.
                                   const int f = x / 20, fx = x % 20;
                                   if (f == 0) return kRed;
                                   if (f == 2 && fx >= 5 && fx < 15 && y >= 7 && y < 17) return kGreen;
                                   if (f == 3 && fx < 2 && y < 2) return kBlue;
                                   return 0;
                               }));
}

// A small PNG whose header (with its check sum) claims 20000 x 20000 pixels.
std::vector<std::uint8_t> HugeClaim() {
    std::vector<std::uint8_t> png = ImageFiles::PngRgba(1, 1, RgbaBytes(1, 1, [](int, int) { return kRed; }));
    for (int i = 0; i < 2; ++i) {
        const std::uint32_t side = 20000;
        // PNG stores the width at byte 16 and the height at byte 20, most significant byte first,
        // so 20000 (0x4E20) is written as 00 00 4E 20 in both places.
        for (int b = 0; b < 4; ++b) png[16 + 4 * i + b] = std::uint8_t(side >> (24 - 8 * b));
    }
    // The header's check sum covers its 4-byte type and 13 data bytes, 17 bytes from offset 12,
    // and is stored at offset 29. Without a new sum the file could be turned down as damaged, and
    // the size check would go untested.
    const std::uint32_t crc = std::uint32_t(crc32(0, png.data() + 12, 17));
    for (int b = 0; b < 4; ++b) png[29 + b] = std::uint8_t(crc >> (24 - 8 * b));
    return png;
}

// The origin comes before the prefetch flag in the built-in's arguments but after it here, so that
// a call which needs no origin can leave it out. The flag is passed as a boolean value, not as a
// number.
RValue AddExt(const std::string& source, double count, bool prefetch = false, double xo = 0, double yo = 0) {
    RValue p;
    p.InitBool(prefetch);
    return SpriteFixture::Call("sprite_add_ext", {Str(source), Num(count), Num(xo), Num(yo), p});
}

struct PlaceCase {
    const char* name;
    // GoogleTest finds this by argument lookup and prints the case's name in a failure instead of
    // the raw bytes of the struct.
    friend void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }
    bool bundle, prefetch;
};
class SpriteAsyncPlaceTest : public SpriteFixture, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(SpriteAsyncPlaceTest, LoadsInTheBackgroundWithFramesCroppedToTheirOpaqueArea) {
    // The same strip goes to one of two places under the same name, so the calls and checks that
    // follow do not depend on where it came from.
    if (GetParam().bundle)
        BundleFile("crop.png", CropStrip());
    else
        SaveFile("crop.png", CropStrip());
    const int id = IndexOf(AddExt("crop.png", 4, GetParam().prefetch, 3, 4));
    ASSERT_GE(id, 0);
    EXPECT_EQ(Sprite_Data(id)->width, 1) << "empty until the event";
    // The slot already has a name that leads back to it while its image is still on the way.
    EXPECT_EQ(Sprite_Find(Sprite_GetName(id)), id);
    const std::vector<Result> events = Deliver(1);
    ASSERT_EQ(events.size(), 1u) << console.text;
    EXPECT_EQ(events[0].at("filename").text, "crop.png");
    EXPECT_EQ(events[0].at("id").number, id);
    EXPECT_EQ(events[0].at("status").number, 0);
    // A local file reports 200 as a successful download does, so a handler can treat both alike.
    EXPECT_EQ(events[0].at("http_status").number, 200);
    const CSprite* s = Sprite_Data(id);
    EXPECT_EQ(s->frameCount, 4);
    EXPECT_EQ(s->width, 20);
    EXPECT_EQ(s->height, 20);
    EXPECT_EQ(s->originX, 3);
    ASSERT_EQ(s->pageEntryCount, 4);
    const TexturePageEntry& e = *s->pageEntries[2];
    // Places on the shared texture count from the strip's left edge: frame 2 starts at 2 * 20 = 40
    // and its square 5 columns further, at 45.
    EXPECT_EQ(e.x, 45);
    EXPECT_EQ(e.y, 7);
    EXPECT_EQ(e.xOffset, 5);
    EXPECT_EQ(e.yOffset, 7);
    // The drawn size is that of the crop, while the frame size keeps the full 20 x 20. The offsets
    // put the crop back in its place within the frame.
    EXPECT_EQ(e.drawnWidth, 10);
    EXPECT_EQ(e.drawnHeight, 10);
    EXPECT_EQ(e.frameWidth, 20);
    EXPECT_EQ(e.frameHeight, 20);
    // All frames share one texture; the box is the union of the crops.
    for (int f = 0; f < 4; ++f) EXPECT_EQ(s->pageEntries[f]->texture, s->frameTextures[0]);
    // Frame 0 is opaque from edge to edge and so decides the union by itself. The edges are
    // inclusive, hence 19 and not 20 on the right and at the bottom.
    EXPECT_EQ(s->bboxLeft, 0.0f);
    EXPECT_EQ(s->bboxRight, 19.0f);
    EXPECT_EQ(s->bboxBottom, 19.0f);
    // Drawn about the origin (3, 4): frame 2's square lands at 42..51 x 43..52.
    Call("draw_sprite", {Num(id), Num(2), Num(40), Num(40)});
    // Frame 3's square starts at its frame's corner, so it lands at 100 - 3 = 97 and 40 - 4 = 36
    // and covers 97..98 x 36..37. The pixel (99, 38) is the first one diagonally outside it.
    Call("draw_sprite", {Num(id), Num(3), Num(100), Num(40)});
    const Image img = DrawnFrame();
    EXPECT_TRUE(PixelIs(img, 42, 43, {0, 255, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 51, 52, {0, 255, 0, 255}));
    // The neighbours just outside the square stay black, which shows that the crop brought nothing
    // from the rest of the strip with it.
    EXPECT_TRUE(PixelIs(img, 41, 43, {0, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 52, 52, {0, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 97, 36, {0, 0, 255, 255}));
    EXPECT_TRUE(PixelIs(img, 99, 38, {0, 0, 0, 255}));
}

// Both places are run with and without prefetch against the same expectations: the flag may not
// change the event, the entries or the drawn pixels.
INSTANTIATE_TEST_SUITE_P(Places, SpriteAsyncPlaceTest,
                         ::testing::Values(PlaceCase{"save_area", false, false}, PlaceCase{"bundle", true, false},
                                           PlaceCase{"save_area_prefetched", false, true},
                                           PlaceCase{"bundle_prefetched", true, true}),
                         [](const ::testing::TestParamInfo<PlaceCase>& i) { return std::string(i.param.name); });

struct SpriteAsyncTest : SpriteFixture {};

// These sources fail during the call itself: the answer is -1 and no slot is taken. One event
// still follows, with id -1, so a script that waits for an event gets one here as well.
TEST_F(SpriteAsyncTest, MissingFilesAndDataAddressesAnswerAtOnceAndReportLater) {
    const int before = Sprite_Count();
    for (const std::string& source : {std::string("missing.png"), std::string("data:image/png;base64,iVBORw0KGgo=")}) {
        EXPECT_EQ(IndexOf(AddExt(source, 1)), -1);
        EXPECT_EQ(Sprite_Count(), before);
        const std::vector<Result> events = Deliver(1);
        ASSERT_EQ(events.size(), 1u) << source;
        EXPECT_EQ(events[0].at("filename").text, source);
        EXPECT_EQ(events[0].at("id").number, -1);
        EXPECT_EQ(events[0].at("status").number, -3);
        // No request was answered for these sources, so the HTTP status is 0, unlike the 200 of a
        // local file that was found.
        EXPECT_EQ(events[0].at("http_status").number, 0);
    }
}

struct FailureCase {
    const char* name;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
    // The source is a function because the cases are built when the suite is registered, before a
    // fixture exists. The server's address and the save area are there only once the test runs, so
    // the function receives the live fixture.
    std::function<std::string(SpriteFixture&)> source;
    int status, httpStatus;
};
class SpriteAsyncFailureTest : public SpriteFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SpriteAsyncFailureTest, KeepsTheEmptySlotAndReportsTheStatus) {
    // The 404 answer carries a valid PNG as its body, so that case passes only if the HTTP status
    // decides and the body is not decoded regardless.
    Serve({{"/missing.png", {404, Bytes(CropStrip())}}, {"/empty.png", {200, ""}}, {"/text", {200, "not an image"}}});
    const int id = IndexOf(AddExt(GetParam().source(*this), 2));
    ASSERT_GE(id, 0);
    const std::vector<Result> events = Deliver(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("id").number, id);
    EXPECT_EQ(events[0].at("status").number, GetParam().status);
    EXPECT_EQ(events[0].at("http_status").number, GetParam().httpStatus);
    // Unlike a source refused at once, a load that fails later leaves its index valid. The sprite
    // behind it has no frames and the width 1 of an empty slot, so scripts holding the index can
    // still use or delete it.
    ASSERT_TRUE(Sprite_Exists(id));
    EXPECT_EQ(Sprite_Data(id)->frameCount, 0);
    EXPECT_EQ(Sprite_Data(id)->width, 1);
}

// Among these cases -5 goes with bytes that were there but gave no image, and -4 with a 404, an
// empty body or file, no answer, or a skeleton file. The HTTP status is 200 for each of them but
// the 404.
INSTANTIATE_TEST_SUITE_P(
    Failures, SpriteAsyncFailureTest,
    ::testing::Values(FailureCase{"not_found", [](SpriteFixture& f) { return f.Url("/missing.png"); }, -4, 404},
                      FailureCase{"empty_body", [](SpriteFixture& f) { return f.Url("/empty.png"); }, -4, 200},
                      // Nothing listens on port 1: no answer, so the request keeps its first status.
                      FailureCase{"unreachable", [](SpriteFixture&) { return std::string("http://127.0.0.1:1/a.png"); },
                                  -4, 200},
                      FailureCase{"downloaded_text", [](SpriteFixture& f) { return f.Url("/text"); }, -5, 200},
                      FailureCase{"empty_file",
                                  [](SpriteFixture& f) {
                                      f.SaveFile("empty.png", {});
                                      return std::string("empty.png");
                                  },
                                  -4, 200},
                      // DDS files load through sprite_add only.
                      FailureCase{"dds_file",
                                  [](SpriteFixture& f) {
                                      // A 4 x 4 DXT5 image is a single block of 16 bytes, so this
                                      // is a complete file and not a truncated one.
                                      f.SaveFile("p.dds", ImageFiles::DdsDxt5(4, 4, std::vector<std::uint8_t>(16, 0)));
                                      return std::string("p.dds");
                                  },
                                  -5, 200},
                      // Refused from its header, before any pixel memory is taken: no decoder starts.
                      FailureCase{"larger_than_a_texture",
                                  [](SpriteFixture& f) {
                                      f.SaveFile("huge.png", HugeClaim());
                                      return std::string("huge.png");
                                  },
                                  -5, 200},
                      FailureCase{"skeleton_file",
                                  [](SpriteFixture& f) {
                                      f.SaveFile("rig.json", {'{', '}'});
                                      return std::string("rig.json");
                                  },
                                  -4, 200}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

// The strip served over HTTP ends in the same frames and crops as one read from disk. The event's
// file name is the full address as it was passed in, not its last part.
TEST_F(SpriteAsyncTest, DownloadsLoadLikeFiles) {
    Serve({{"/crop.png", {200, Bytes(CropStrip())}}});
    const int id = IndexOf(AddExt(Url("/crop.png"), 4));
    const std::vector<Result> events = Deliver(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("status").number, 0);
    EXPECT_EQ(events[0].at("filename").text, Url("/crop.png"));
    EXPECT_EQ(Sprite_Data(id)->frameCount, 4);
    EXPECT_EQ(Sprite_Data(id)->pageEntries[2]->xOffset, 5);
}

// The delete falls between the request and the arrival. The event is still sent, with status -2,
// and the late image must not bring the freed slot back.
TEST_F(SpriteAsyncTest, DeletingTheSpriteBeforeItArrivesReportsItGone) {
    SaveFile("crop.png", CropStrip());
    const int id = IndexOf(AddExt("crop.png", 4));
    ASSERT_GE(id, 0);
    EXPECT_EQ(Call("sprite_delete", {Num(id)}).AsReal(), 1);
    const std::vector<Result> events = Deliver(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("status").number, -2);
    EXPECT_FALSE(Sprite_Exists(id));
}

// Merged into a sprite whose frames live only in its texture, the source's frames come as copies
// of its textures and entries, their places scaled to the destination's size; no pixels are kept.
TEST_F(SpriteAsyncTest, MergingIntoABackgroundLoadedSpriteCopiesTexturesAndEntries) {
    SaveFile("crop.png", CropStrip());
    // The same 80 x 20 strip is cut into four frames of 20 columns for the destination and two of
    // 40 for the source, which makes the horizontal scale of the merge one half and the vertical
    // scale one.
    const int destination = IndexOf(AddExt("crop.png", 4)), source = IndexOf(AddExt("crop.png", 2));
    ASSERT_EQ(Deliver(2).size(), 2u) << console.text;
    Call("sprite_merge", {Num(destination), Num(source)});
    const CSprite *d = Sprite_Data(destination), *s = Sprite_Data(source);
    ASSERT_EQ(d->frameCount, 6);
    EXPECT_EQ(d->frameBitmapCount, 0);
    ASSERT_EQ(d->pageEntryCount, 6);
    // Textures are counted per source image and not per frame: six frames need the destination's
    // own texture and one copy of the source's.
    ASSERT_EQ(d->frameTextureCount, 2);
    EXPECT_GE(d->frameTextures[1], 0);
    // A different id shows that the texture was copied and is not shared with the source.
    EXPECT_NE(d->frameTextures[1], s->frameTextures[0]);
    for (int i = 0; i < 2; ++i) {
        // The source's entries follow the destination's four. Source frame 1 covers strip columns
        // 40 to 79, so its crop reaches from the green square's column 5 to the blue square's
        // column 21: 17 wide at offset 5, both halved by the merge. The place on the texture stays
        // as it was, since the copied texture is not scaled.
        const TexturePageEntry &to = *d->pageEntries[4 + i], &from = *s->pageEntries[i];
        EXPECT_EQ(to.texture, d->frameTextures[1]) << i;
        EXPECT_EQ(to.drawnWidth, from.drawnWidth / 2) << i; // the source's frames are twice as wide
        EXPECT_EQ(to.xOffset, from.xOffset / 2) << i;
        EXPECT_EQ(to.drawnHeight, from.drawnHeight) << i;
        EXPECT_EQ(to.x, from.x) << i;
    }
    // The source's box ends at column 21, which is 10.5 at half scale, so the destination's own 19
    // remains the larger edge.
    EXPECT_EQ(d->bboxRight, std::max(19.0f, 0.5f * s->bboxRight));
}

// Counts of 0 and -3 are both taken as 1, so the whole strip becomes a single frame 80 pixels wide
// and no division by the count can fail.
TEST_F(SpriteAsyncTest, AnImageCountOfZeroOrLessIsOne) {
    SaveFile("crop.png", CropStrip());
    const int zero = IndexOf(AddExt("crop.png", 0)), negative = IndexOf(AddExt("crop.png", -3));
    ASSERT_EQ(Deliver(2).size(), 2u);
    for (int id : {zero, negative}) {
        EXPECT_EQ(Sprite_Data(id)->frameCount, 1);
        EXPECT_EQ(Sprite_Data(id)->width, 80);
    }
}

// An image file becomes a sprite through one decode, counted from the request to frames drawn
// twice: no later step decodes the file's bytes again. A flush before the first draw gives the
// kept decode back, and the draw decodes the bytes anew.
struct DecodeOnceCase {
    const char* name;
    friend void PrintTo(const DecodeOnceCase& c, std::ostream* os) { *os << c.name; }
    // The order matters, since the cases below fill these members by position. The last two have
    // defaults, so that a case spells them out only when it flushes.
    bool background, prefetch, bundle, flushFirst = false;
    std::uint64_t decodes = 1;
};
class SpriteDecodeOnceTest : public SpriteFixture, public ::testing::WithParamInterface<DecodeOnceCase> {};

TEST_P(SpriteDecodeOnceTest, AnImageFileIsDecodedOnceOnItsWayToTheDrawnSprite) {
    const DecodeOnceCase& c = GetParam();
    if (c.bundle)
        BundleFile("crop.png", CropStrip());
    else
        SaveFile("crop.png", CropStrip());
    // The counter keeps running over the life of the program, so the check at the end compares a
    // difference and leaves out decodes made earlier.
    const std::uint64_t before = Image_DecodeCount();
    int id = -1;
    // The background road has frames only after its event is delivered, while sprite_add on a
    // local file has them when it returns. From here on both are checked alike.
    if (c.background) {
        id = IndexOf(AddExt("crop.png", 4, c.prefetch));
        ASSERT_EQ(Deliver(1).size(), 1u) << console.text;
    } else {
        id = IndexOf(Call("sprite_add", {Str("crop.png"), Num(4), Num(0), Num(0), Num(0), Num(0)}));
    }
    ASSERT_GE(id, 0);
    const CSprite* s = Sprite_Data(id);
    EXPECT_EQ(s->frameCount, 4);
    EXPECT_EQ(s->width, 20);
    EXPECT_EQ(s->height, 20);
    if (c.flushFirst) Call("sprite_flush", {Num(id)});
    // The second pass catches a decode that would be repeated on a later draw.
    for (int pass = 0; pass < 2; ++pass) {
        // Without the clear, the second pass could succeed on pixels left by the first.
        Call("draw_clear", {Num(0)});
        Call("draw_sprite", {Num(id), Num(0), Num(10), Num(10)});
        Call("draw_sprite", {Num(id), Num(2), Num(40), Num(40)});
        const Image img = DrawnFrame();
        EXPECT_TRUE(PixelIs(img, 10, 10, {255, 0, 0, 255}));
        EXPECT_TRUE(PixelIs(img, 29, 29, {255, 0, 0, 255}));
        // The origin is (0, 0) here, so frame 2's square starts at 40 + 5 = 45 and 40 + 7 = 47 and
        // ends at (54, 56).
        EXPECT_TRUE(PixelIs(img, 45, 47, {0, 255, 0, 255}));
        EXPECT_TRUE(PixelIs(img, 54, 56, {0, 255, 0, 255}));
        EXPECT_TRUE(PixelIs(img, 44, 47, {0, 0, 0, 255}));
    }
    EXPECT_EQ(Image_DecodeCount() - before, c.decodes);
}

INSTANTIATE_TEST_SUITE_P(Roads, SpriteDecodeOnceTest,
                         ::testing::Values(DecodeOnceCase{"added_from_the_save_area", false, false, false},
                                           DecodeOnceCase{"added_from_the_bundle", false, false, true},
                                           DecodeOnceCase{"background_save_area", true, false, false},
                                           DecodeOnceCase{"background_bundle", true, false, true},
                                           DecodeOnceCase{"background_save_area_prefetched", true, true, false},
                                           DecodeOnceCase{"background_bundle_prefetched", true, true, true},
                                           DecodeOnceCase{"background_flushed_before_drawn", true, false, false, true,
                                                          2}),
                         [](const ::testing::TestParamInfo<DecodeOnceCase>& i) { return std::string(i.param.name); });

// One sprite comes from an address through sprite_add and the other from a file through
// sprite_add_ext, both in flight together. Each must get its frames, and the number of maps must
// return to what it was before the requests.
TEST_F(SpriteAsyncTest, TheFramesDeliveryFinishesBothRoadsAndDestroysTheirMaps) {
    Serve({{"/crop.png", {200, Bytes(CropStrip())}}});
    SaveFile("crop.png", CropStrip());
    const int maps = DsMap_Count();
    const int added = IndexOf(Call("sprite_add", {Str(Url("/crop.png")), Num(4), Num(0), Num(0), Num(0), Num(0)}));
    const int background = IndexOf(AddExt("crop.png", 4));
    EXPECT_TRUE(test_support::WaitFor(
        [&] {
            // Each try runs the load update and then the event pass, since the maps that carry the
            // events are also part of the condition.
            TextureLoadManager_Update();
            Event_AsyncPass();
            return Sprite_Data(added)->frameCount != 0 && DsMap_Count() == maps &&
                   Sprite_Data(background)->frameCount != 0;
        },
        "both sprites' frames and their maps destroyed"));
    EXPECT_EQ(Sprite_Data(added)->frameCount, 4);
    EXPECT_EQ(Sprite_Data(background)->frameCount, 4);
    EXPECT_EQ(DsMap_Count(), maps);
    // The current event map's id is back at -1, so no script can read a map that has already been
    // destroyed.
    EXPECT_EQ(g_AsyncLoadId, -1);
}

} // namespace
