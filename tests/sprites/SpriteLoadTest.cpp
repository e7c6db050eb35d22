// sprite_add and sprite_replace on real image files, data addresses and downloads: frames cut from
// a strip about their origin and drawn, the box and masks of a background-removed strip, image
// counts, every image kind and place, bad sources, and downloads finished before their event.
#include "SpriteFixture.h"

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace sprite_load_tests {

using sprite_tests::Bytes;
using sprite_tests::IndexOf;
using sprite_tests::Result;
using sprite_tests::RgbaBytes;
using sprite_tests::SpriteFixture;
using sprite_tests::Str;

namespace {

// RgbaBytes writes the low byte first, so these read as alpha, blue, green, red from the left:
// kBlue 0xFFFF0000 becomes the bytes 00 00 FF FF, which is opaque blue.
constexpr std::uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000, kWhite = 0xFFFFFFFF,
                        kClear = 0x00000000;

// 13 x 4: three 4 x 4 frames (red, green, blue) opaque only in their 2 x 2 centre over transparent
// black, and a white last column that three frames drop.
std::vector<std::uint8_t> StripPng() {
    return ImageFiles::PngRgba(13, 4, RgbaBytes(13, 4, [](int x, int y) {
                                   // Column 12 is left over when 13 columns are cut in three (13 /
                                   // 3 = 4). White appears nowhere else in the strip, so a wrong
                                   // frame width would pull it into a frame.
                                   if (x == 12) return kWhite;
                                   const int fx = x % 4;
                                   const std::uint32_t colours[3] = {kRed, kGreen, kBlue};
                                   // Example: x = 6, y = 1 gives fx = 2 and colours[1], an opaque
                                   // green pixel of the second frame; x = 7 gives fx = 3 and stays
                                   // clear.
                                   return fx >= 1 && fx <= 2 && y >= 1 && y <= 2 ? colours[x / 4] : kClear;
                               }));
}

std::vector<std::uint8_t> SolidPng(int w, int h, std::uint32_t colour) {
    return ImageFiles::PngRgba(w, h, RgbaBytes(w, h, [colour](int, int) { return colour; }));
}

// Encodes three bytes as four characters of six bits each. The PNG bytes 89 50 4E make n =
// 0x89504E, split into 34, 21, 1 and 14, hence "iVBO". When one or two bytes remain, the missing
// ones count as zero and their characters become '=', so the length is a multiple of four and
// empty input gives an empty string.
std::string Base64(const std::vector<std::uint8_t>& in) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += 3) {
        const std::uint32_t n =
            std::uint32_t(in[i]) << 16 | (i + 1 < in.size() ? in[i + 1] << 8 : 0) | (i + 2 < in.size() ? in[i + 2] : 0);
        out += k[n >> 18 & 63];
        out += k[n >> 12 & 63];
        out += i + 1 < in.size() ? k[n >> 6 & 63] : '=';
        out += i + 2 < in.size() ? k[n & 63] : '=';
    }
    return out;
}

// Argument four of the built-in stays 0, and the origin comes after it. The result is the raw
// RValue, so callers pass it through IndexOf, where -1 means that no sprite was made.
RValue Add(const std::string& source, double count, double removeBackground = 0, double xo = 0, double yo = 0) {
    return SpriteFixture::Call("sprite_add",
                               {Str(source), Num(count), Num(removeBackground), Num(0), Num(xo), Num(yo)});
}

// Adds nothing to the fixture; it gives these tests a suite name apart from the parameterised
// suites below.
struct SpriteLoadTest : SpriteFixture {};

TEST_F(SpriteLoadTest, AStripFromTheSaveAreaDrawsItsFramesAboutTheOrigin) {
    SaveFile("strip.png", StripPng());
    const int id = IndexOf(Add("strip.png", 3, 0, 2, 2));
    ASSERT_GE(id, 0);
    const CSprite* s = Sprite_Data(id);
    EXPECT_EQ(s->frameCount, 3);
    EXPECT_EQ(s->width, 4);
    EXPECT_EQ(s->height, 4);
    EXPECT_EQ(Sprite_GetName(id), "__newsprite" + std::to_string(id));
    EXPECT_EQ(Sprite_Find(Sprite_GetName(id)), id);
    // Kept alpha without background removal: the box is the whole frame.
    EXPECT_EQ(s->bboxRight, 3.0f);
    // With the origin at (2, 2), frame f covers x - 2 to x + 1 around its drawing position x.
    // Steps of 20 keep the 4-pixel frames well apart.
    for (int f = 0; f < 3; ++f) Call("draw_sprite", {Num(id), Num(f), Num(20 + 20 * f), Num(20)});
    const Image img = DrawnFrame();
    const Rgba want[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (int f = 0; f < 3; ++f) {
        const int x = 20 + 20 * f;
        // The opaque centre, frame pixels 1 and 2, lands on x - 1 and x. The two black checks fall
        // on frame pixels (3, 3) and (0, 0), which are transparent and let the background through.
        // An origin off by one pixel would fail one of the four checks.
        EXPECT_TRUE(PixelIs(img, x - 1, 19, want[f])) << "frame " << f;
        EXPECT_TRUE(PixelIs(img, x, 20, want[f])) << "frame " << f;
        EXPECT_TRUE(PixelIs(img, x + 1, 21, {0, 0, 0, 255})) << "frame " << f;
        EXPECT_TRUE(PixelIs(img, x - 2, 18, {0, 0, 0, 255})) << "frame " << f;
    }
}

// Unlike the sprite_add at the end of this test, the replace call leads to masks, which are built
// for the three frames from the opaque pixels.
TEST_F(SpriteLoadTest, ReplacingWithBackgroundRemovalGivesTheOpaqueBoxAndMasks) {
    SaveFile("strip.png", StripPng());
    const int id = IndexOf(Add("strip.png", 3));
    const RValue replaced = Call("sprite_replace", {Num(id), Str("strip.png"), Num(3), Num(1), Num(0), Num(0), Num(0)});
    // sprite_replace answers 1 when it has replaced the sprite at once; later tests show 0 for a
    // bad source or a pending download and -1 for a sprite that does not exist.
    EXPECT_EQ(IndexOf(replaced), 1);
    const CSprite* s = Sprite_Data(id);
    EXPECT_EQ(s->bboxLeft, 1.0f);
    EXPECT_EQ(s->bboxTop, 1.0f);
    EXPECT_EQ(s->bboxRight, 2.0f);
    EXPECT_EQ(s->bboxBottom, 2.0f);
    ASSERT_TRUE(s->masksGenerated);
    ASSERT_EQ(s->generatedMaskCount, 3);
    // One byte a row: pixels 1 and 2 of the row, then the pixels that follow it in the frame.
    EXPECT_EQ(s->generatedMasks[1].bits[0], 0xCC);
    // Bits run from the highest down, and each mask row starts at the box's left edge. In the 4 x
    // 4 frame, row 1 starts at pixel 5: 5 and 6 opaque, 7 and 8 clear, 9 and 10 opaque, 11 and 12
    // clear, giving 11001100. Row 2 starts at pixel 9: only 9 and 10 are opaque, giving 11000000.
    // Bits past the two-pixel box therefore hold neighbouring pixels, not zeros.
    EXPECT_EQ(s->generatedMasks[1].bits[1], 0xC0); // the bitmap ends after the next row
    EXPECT_EQ(Sprite_GetName(id), "__newsprite" + std::to_string(id));
    // sprite_add passes collision kind 0: no masks even with the background removed.
    const int plain = IndexOf(Add("strip.png", 3, 1));
    EXPECT_FALSE(Sprite_Data(plain)->masksGenerated);
    EXPECT_EQ(Sprite_Data(plain)->bboxRight, 2.0f);
}

// Image width and requested count go in; the expected frame count and frame width come out. For
// 100 columns and 3 frames the width is 33 and one column is dropped; a count of 0 or below is
// taken as one frame of the full width.
struct CountCase {
    int imageWidth, count, frames, frameWidth;
};
class SpriteCountTest : public SpriteFixture, public ::testing::WithParamInterface<CountCase> {};

TEST_P(SpriteCountTest, CutsEqualFramesAndDropsTheRest) {
    const CountCase& c = GetParam();
    SaveFile("wide.png", SolidPng(c.imageWidth, 2, kRed));
    const CSprite* s = Sprite_Data(IndexOf(Add("wide.png", c.count)));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frameCount, c.frames);
    EXPECT_EQ(s->width, c.frameWidth);
}

INSTANTIATE_TEST_SUITE_P(Counts, SpriteCountTest,
                         ::testing::Values(CountCase{100, 3, 3, 33}, CountCase{13, 0, 1, 13}, CountCase{13, -4, 1, 13},
                                           // More frames than columns: one column each.
                                           CountCase{5, 200, 5, 1}));

// One place or format an image can come from. The name also becomes the test's suffix, so it must
// be unique and hold only letters, digits and underscores.
struct SourceCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the name in place of the
    // struct's raw bytes.
    friend void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }
    int width;
    // Called inside the test body, because the parameters are built at registration, before the
    // fixture and its folders exist.
    std::function<std::string(SpriteFixture&)> source; // writes what it needs, answers the name
    Rgba colour;
};
class SpriteSourceTest : public SpriteFixture, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(SpriteSourceTest, LoadsAndDraws) {
    const int id = IndexOf(Add(GetParam().source(*this), 1));
    ASSERT_GE(id, 0) << console.text;
    EXPECT_EQ(Sprite_Data(id)->width, GetParam().width);
    Call("draw_sprite", {Num(id), Num(0), Num(40), Num(40)});
    // Pixel (43, 43) is image pixel (3, 3), inside both the 6 x 6 and the 8 x 8 images. The
    // tolerance of 8 leaves room for lossy formats such as JPEG.
    EXPECT_TRUE(PixelIs(DrawnFrame(), 43, 43, GetParam().colour, 8));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SpriteSourceTest,
    ::testing::Values(
        SourceCase{"bundle_png",
                   6,
                   [](SpriteFixture& f) {
                       f.BundleFile("art/b.png", SolidPng(6, 6, kGreen));
                       return std::string("art/b.png");
                   },
                   {0, 255, 0, 255}},
        SourceCase{"save_area_first",
                   6,
                   [](SpriteFixture& f) {
                       f.BundleFile("same.png", SolidPng(6, 6, kGreen));
                       // The same name in both folders with different colours: blue on screen
                       // proves that the save area was read, green would mean the bundle.
                       f.SaveFile("same.png", SolidPng(6, 6, kBlue));
                       return std::string("same.png");
                   },
                   {0, 0, 255, 255}},
        SourceCase{"data_address",
                   6,
                   [](SpriteFixture&) { return "data:image/png;base64," + Base64(SolidPng(6, 6, kRed)); },
                   {255, 0, 0, 255}},
        SourceCase{"any_media_type",
                   6,
                   [](SpriteFixture&) { return "data:x/y," + Base64(SolidPng(6, 6, kBlue)); },
                   {0, 0, 255, 255}},
        SourceCase{"jpeg",
                   6,
                   [](SpriteFixture& f) {
                       f.SaveFile("p.jpg", ImageFiles::Jpeg(6, 6, 3, std::vector<std::uint8_t>(6 * 6 * 3, 200)));
                       return std::string("p.jpg");
                   },
                   {200, 200, 200, 255}},
        SourceCase{"gif_first_image",
                   6,
                   [](SpriteFixture& f) {
                       ImageFiles::GifSpec g;
                       g.screenWidth = g.frameWidth = 6, g.screenHeight = g.frameHeight = 6;
                       g.colours = {{0, 0, 0}, {255, 0, 0}};
                       // All 36 pixels use entry 1, red; entry 0 is black and would not match the
                       // expected colour.
                       g.indices.assign(36, 1);
                       f.SaveFile("p.gif", ImageFiles::Gif(g));
                       return std::string("p.gif");
                   },
                   {255, 0, 0, 255}},
        SourceCase{
            "dds",
            8,
            [](SpriteFixture& f) {
                // Blocks of white colour endpoints, opaque alpha: a white image.
                std::vector<std::uint8_t> blocks;
                // An 8 x 8 image takes four 4 x 4 blocks of 16 bytes. The first eight bytes hold
                // alpha (both endpoints 255, indices 0), the last eight colour (both endpoints
                // 0xFFFF, indices 0).
                for (int b = 0; b < 4; ++b)
                    blocks.insert(blocks.end(), {255, 255, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
                auto dds = ImageFiles::DdsDxt5(8, 8, blocks);
                f.SaveFile("p.dds", dds);
                return std::string("p.dds");
            },
            {255, 255, 255, 255}}),
    [](const ::testing::TestParamInfo<SourceCase>& i) { return std::string(i.param.name); });

TEST_F(SpriteLoadTest, DdsFilesGiveOneFrameWhateverTheCount) {
    std::vector<std::uint8_t> blocks;
    for (int b = 0; b < 4; ++b)
        blocks.insert(blocks.end(), {255, 255, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
    SaveFile("p.dds", ImageFiles::DdsDxt5(8, 8, blocks));
    // Cutting by the count would give four frames 2 wide; the expected single frame of width 8
    // shows that the count has no effect here.
    const CSprite* s = Sprite_Data(IndexOf(Add("p.dds", 4)));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frameCount, 1);
    EXPECT_EQ(s->width, 8);
}

TEST_F(SpriteLoadTest, BadSourcesGiveNoSpriteAndGiveTheSlotBack) {
    SaveFile("notes.png", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    SaveFile("short.png", {0x89, 'P', 'N', 'G', 0, 0});
    // PNG bytes under a vector sprite's ending: sprite_add goes by the ending and fails, while
    // Sprite_Replace succeeds with the same file further down.
    SaveFile("shape.zds", SolidPng(4, 4, kRed));
    SaveFile("rig.JSON", {'{', '}'});
    SaveFile("keep.png", SolidPng(4, 4, kRed));
    const int keep = IndexOf(Add("keep.png", 1));
    // Taken after the good sprite is added, so an unchanged count means that the failed add kept
    // no slot.
    const int before = Sprite_Count();
    for (const char* bad : {"missing.png", "notes.png", "short.png", "rig.JSON", "data:no-comma", "ftp://x/a.png",
                            "data:image/png;base64,", "data:,aGVsbG8=", "../outside.png"}) {
        EXPECT_EQ(IndexOf(Add(bad, 1)), -1) << bad;
        EXPECT_EQ(Sprite_Count(), before) << bad;
        // Replacing with it leaves the sprite as it was.
        EXPECT_EQ(IndexOf(Call("sprite_replace", {Num(keep), Str(bad), Num(1), Num(0), Num(0), Num(0), Num(0)})), 0)
            << bad;
        EXPECT_EQ(Sprite_Data(keep)->width, 4) << bad;
        EXPECT_EQ(Sprite_Data(keep)->frameCount, 1) << bad;
    }
    // Bad sources are reported through the return value alone; no runtime error is raised.
    EXPECT_FALSE(g_ErrorRaised);
    // A vector sprite file needs the vector reader (not built); sprite_replace has no such road and
    // decodes the file by its bytes.
    EXPECT_EQ(IndexOf(Add("shape.zds", 1)), -1);
    EXPECT_EQ(Sprite_Count(), before);
    EXPECT_TRUE(Sprite_Replace(keep, "shape.zds", 1, 1, false, false, 0, 0));
    // The replace of a sprite that does not exist answers -1.
    EXPECT_EQ(
        IndexOf(Call("sprite_replace", {Num(before + 5), Str("keep.png"), Num(1), Num(0), Num(0), Num(0), Num(0)})),
        -1);
}

TEST_F(SpriteLoadTest, ReplacingADeletedSlotPutsANewSpriteThere) {
    SaveFile("a.png", SolidPng(4, 4, kRed));
    SaveFile("b.png", SolidPng(7, 3, kGreen));
    const int a = IndexOf(Add("a.png", 1));
    IndexOf(Add("a.png", 1)); // a later slot, so that the deleted one is not the last
    EXPECT_EQ(Call("sprite_delete", {Num(a)}).AsReal(), 1);
    EXPECT_FALSE(Sprite_Exists(a));
    EXPECT_TRUE(Sprite_Replace(a, "b.png", 1, 1, false, false, 0, 0));
    ASSERT_TRUE(Sprite_Exists(a));
    EXPECT_EQ(Sprite_Data(a)->width, 7);
    // The name lookup must lead back to the same index, so that the refilled slot can be found
    // like any other sprite.
    EXPECT_EQ(Sprite_Find(Sprite_GetName(a)), a);
}

TEST_F(SpriteLoadTest, DownloadsFillTheirSlotBeforeTheEvent) {
    const std::string png = Bytes(SolidPng(5, 3, kBlue));
    // The server has to run before Url is used, since Serve picks the port. The 404 reply carries
    // a valid PNG on purpose, to show that the body of a failed request is not put in the sprite.
    Serve({{"/ok.png", {200, png}},
           {"/missing.png", {404, png}},
           {"/empty.png", {200, ""}},
           {"/junk.png", {200, "junk"}}});
    std::map<std::string, int> ids;
    for (const char* path : {"/ok.png", "/missing.png", "/empty.png", "/junk.png"}) {
        ids[path] = IndexOf(Add(Url(path), 1));
        ASSERT_GE(ids[path], 0);
        EXPECT_EQ(Sprite_Data(ids[path])->width, 1) << "empty until the download arrives";
    }
    const std::vector<Result> events = Deliver(4);
    ASSERT_EQ(events.size(), 4u);
    std::map<int, Result> byId;
    // Downloads may finish in any order, so the events are looked up by sprite id, not by
    // position.
    for (const Result& e : events) byId[int(e.at("id").number)] = e;
    const Result& ok = byId[ids["/ok.png"]];
    EXPECT_EQ(ok.at("filename").text, Url("/ok.png"));
    EXPECT_EQ(ok.at("status").number, 0);
    EXPECT_EQ(ok.at("http_status").number, 200);
    EXPECT_EQ(Sprite_Data(ids["/ok.png"])->width, 5);
    EXPECT_EQ(byId[ids["/missing.png"]].at("status").number, 0);
    EXPECT_EQ(byId[ids["/missing.png"]].at("http_status").number, 404);
    EXPECT_EQ(Sprite_Data(ids["/missing.png"])->width, 1);
    EXPECT_EQ(byId[ids["/empty.png"]].at("status").number, -1);
    // status tells of the transfer, not of the image: junk that arrived whole gives 0, an empty
    // body gives -1. The failed decode shows only in the frame count of 0 and one console message.
    EXPECT_EQ(byId[ids["/junk.png"]].at("status").number, 0);
    EXPECT_EQ(Sprite_Data(ids["/junk.png"])->frameCount, 0);
    EXPECT_EQ(console.Count("Failed to decode data in Sprite_Add " + Url("/junk.png")), 1);
}

TEST_F(SpriteLoadTest, AnUnreachableAddressReportsAnEmptyBodyAndLeavesTheSpriteEmpty) {
    // Nothing is expected to listen on port 1, so the connection fails. sprite_add still answers
    // an index, and the event still arrives, with the same status as an empty body.
    const int id = IndexOf(Add("http://127.0.0.1:1/a.png", 1));
    ASSERT_GE(id, 0);
    const std::vector<Result> events = Deliver(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("status").number, -1) << "no body";
    EXPECT_EQ(Sprite_Data(id)->frameCount, 0);
}

TEST_F(SpriteLoadTest, ReplacingFromAnAddressAnswersZeroAndReplacesOnArrival) {
    Serve({{"/new.png", {200, Bytes(SolidPng(9, 2, kGreen))}}});
    SaveFile("a.png", SolidPng(4, 4, kRed));
    const int a = IndexOf(Add("a.png", 1));
    EXPECT_EQ(IndexOf(Call("sprite_replace", {Num(a), Str(Url("/new.png")), Num(1), Num(0), Num(0), Num(0), Num(0)})),
              0);
    // The old 4-wide image stays in use until the delivery runs; the 0 answered above means here
    // that the replacement is still pending.
    EXPECT_EQ(Sprite_Data(a)->width, 4);
    ASSERT_EQ(Deliver(1).size(), 1u);
    EXPECT_EQ(Sprite_Data(a)->width, 9);
}

} // namespace

} // namespace sprite_load_tests
