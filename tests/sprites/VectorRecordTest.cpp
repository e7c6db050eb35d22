// Vector sprite records of both kinds written word by word, read back into the model: the header
// forms and versions, the fills and their holes, bitmap fills finding their items, the vertex
// counts and cacheability, the timeline, the size rules, gradients, and refusal of records that
// end early or name what they do not have.
#include "Files/Sprite/Vector_Data.h"
#include "support/VectorRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace test_support;

// Only the first word and the version change between rows, so a row that fails points at how the
// header is read and not at the shape data.
TEST(VectorSwfRecord, HeaderFormsAndVersionsShapeTheSubshapes) {
    struct Row {
        const char* name;
        std::uint32_t first;
        int version;
        // For example, two fringe edges at 6 vertices each add 12, so the count goes from 9 to 21.
        // Version 4 has no fringes to add, and its two counts are equal.
        int withFringes; // 3 triangles: 9 vertices, and 6 per fill fringe edge drawn
    };
    // The top bit of the first word says that a version word follows. With a first word of 0 there
    // is none, and the reader has to settle on version 4 by itself.
    const Row rows[] = {
        {"tables_and_version_word", 0x80000010, 8, 9 + 12},
        {"no_version_word_is_4", 0, 4, 9},
        {"version_5_fill_fringes", 0x80000000, 5, 9 + 12},
        {"version_6_line_fringes", 0x80000004, 6, 9 + 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Record r = Swf({.first = row.first, .version = row.version});
        VectorSprite v;
        std::string error;
        ASSERT_TRUE(Vector_ReadSwf(r.Bytes(), r.Size(), v, error)) << error;
        EXPECT_EQ(v.version, row.version);
        ASSERT_EQ(v.items.size(), 2u);
        // A bitmap item has a texture page entry from version 8 on. Below that the index must be
        // -1, because 0 is a valid entry.
        EXPECT_EQ(v.items[0].pageEntry, row.version >= 8 ? 0 : -1);
        const VectorShape& shape = v.items[1].shape;
        ASSERT_EQ(shape.groups.size(), 1u);
        const auto& fills = shape.groups[0].fills;
        ASSERT_EQ(fills.size(), 4u);
        EXPECT_EQ(fills[0].colour, kRed);
        EXPECT_EQ(fills[1].stops.size(), 2u);
        EXPECT_EQ(fills[2].itemIndex, 0) << "the bitmap item read before the shape";
        EXPECT_EQ(fills[3].type, kVectorFillNone) << "an unknown fill is a hole";
        EXPECT_EQ(shape.vertexCount, 9) << "two fills and one line, a triangle each";
        EXPECT_EQ(shape.vertexCountWithFringes, row.withFringes);
        EXPECT_TRUE(shape.uncacheable) << "a gradient without vertex colours";
        EXPECT_EQ(v.FrameCount(), 1);
    }
}

TEST(VectorSwfRecord, TimelineInPixelsAndColourChannelsRedFirst) {
    const Record r = Swf({});
    VectorSprite v;
    std::string error;
    ASSERT_TRUE(Vector_ReadSwf(r.Bytes(), r.Size(), v, error)) << error;
    // Bounds are stored as left, right, top, bottom, so [1] and [3] are the far edges. The record
    // counts in twentieths of a pixel: 200 / 20 = 10 and 100 / 20 = 5.
    EXPECT_FLOAT_EQ(v.bounds[1], 10);
    EXPECT_FLOAT_EQ(v.bounds[3], 5);
    EXPECT_EQ(v.width, 10) << "no masks: the size is the timeline's maximum";
    EXPECT_EQ(v.height, 5);
    const VectorDisplayObject& o = v.frames[0].objects[0];
    EXPECT_TRUE(o.visible);
    EXPECT_EQ(o.item, 1);
    // Red is the third of the four channel words in the record but the first in the model. A
    // reader that copied the words straight across would swap red and blue in every tint.
    EXPECT_EQ(std::vector<int>(o.multiply, o.multiply + 4), (std::vector<int>{30, 20, 10, 40}));
    EXPECT_EQ(std::vector<int>(o.add, o.add + 4), (std::vector<int>{3, 2, 1, 4}));
    EXPECT_FLOAT_EQ(o.bounds[1], 10);
    EXPECT_FLOAT_EQ(o.matrix.a, 1) << "the matrix stays in shape units";

    // The same model is read into again, so the second read has to replace the 10 x 5 left by the
    // first.
    const Record masked = Swf({.masks = 2});
    ASSERT_TRUE(Vector_ReadSwf(masked.Bytes(), masked.Size(), v, error)) << error;
    EXPECT_EQ(v.width, 64) << "with masks: the record's size";
    EXPECT_EQ(v.height, 32);
    ASSERT_EQ(v.masks.size(), 2u);
    EXPECT_EQ(v.maskLengths[1], 5);
    // The 5 bytes are padded to 8 so that the next block starts on a word, and that block's own
    // 4-byte length comes before its data: 8 + 4 = 12.
    EXPECT_EQ(v.masks[1] - v.masks[0], 12) << "a 5-byte block takes two words after its length";
}

TEST(VectorSwfRecord, RefusesWhatItCannotHold) {
    struct Row {
        const char* name;
        SwfOptions options;
        const char* message;
    };
    // The bad values sit just past a limit. A triangle here has vertices 0 to 2, so index 3 is the
    // first one missing; the record has items 0 and 1, so item 2 is. Colours or normals for 2 of 3
    // vertices are neither none nor all.
    const Row rows[] = {
        {"triangle_past_vertices", {.triangleIndex = 3}, "names a vertex past the end"},
        {"placed_item_missing", {.placedItem = 2}, "places an item it does not have"},
        {"colours_for_some_vertices", {.colours = 2}, "colours for some of its vertices only"},
        {"normals_for_some_vertices", {.normals = 2}, "fringe normals for some of its vertices only"},
    };
    for (const Row& row : rows) {
        const Record r = Swf(row.options);
        VectorSprite v;
        std::string error;
        EXPECT_FALSE(Vector_ReadSwf(r.Bytes(), r.Size(), v, error)) << row.name;
        EXPECT_NE(error.find(row.message), std::string::npos) << row.name << ": " << error;
    }
    // Every shorter cut of a good record is refused.
    const Record whole = Swf({.masks = 1});
    // Steps of 2 bytes cut inside words as well as between them, and the first cut is an empty
    // record. The full size is left out because that record reads.
    for (std::size_t cut = 0; cut < whole.Size(); cut += 2) {
        VectorSprite v;
        std::string error;
        EXPECT_FALSE(Vector_ReadSwf(whole.Bytes(), cut, v, error)) << "cut at " << cut;
    }
    // Unlike a placed item that is missing, a bitmap id without an item does not refuse the
    // record. The fill stays, with -1 as its index, so code that uses itemIndex must check it
    // first.
    const Record noBitmap = Swf({.bitmapId = 8});
    VectorSprite v;
    std::string error;
    ASSERT_TRUE(Vector_ReadSwf(noBitmap.Bytes(), noBitmap.Size(), v, error)) << error;
    EXPECT_EQ(v.items[1].shape.groups[0].fills[2].itemIndex, -1) << "no item of that id";
    // A float that is no number is read as 0: the size made from it stays a size.
    const Record endless = Swf({.timelineMaxX = NAN});
    ASSERT_TRUE(Vector_ReadSwf(endless.Bytes(), endless.Size(), v, error)) << error;
    EXPECT_EQ(v.width, 0);
}

TEST(VectorSvgRecord, FramesShowShapesAndSizeFollowsTheWidestShape) {
    struct Row {
        const char* name;
        int version;
        std::vector<int> frames;
        int width, height;
    };
    // Width and height are each the maximum over the shapes. With shapes of 12 x 6 and 20 x 4 the
    // width comes from the second and the height from the first, giving 20 x 6.
    const Row rows[] = {
        {"version_3_one_frame", 3, {0}, 12, 6},
        {"version_4_frame_table", 4, {1, 0, 1}, 20, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Record r;
        // From version 4 the record starts with the frame count, one shape index per frame and the
        // shape count. A version 3 record goes straight to its single shape, and the reader
        // supplies the one-entry frame table {0}.
        if (row.version >= 4) {
            r.W(std::uint32_t(row.frames.size()));
            for (int f : row.frames) r.W(std::uint32_t(f));
            r.W(2);
            r = SvgShape(SvgShape(r, 12, 6), 20, 4);
        } else {
            r = SvgShape(r, 12, 6);
        }
        r.Ws({0, 0, 0});
        VectorSprite v;
        std::string error;
        ASSERT_TRUE(Vector_ReadSvg(r.Bytes(), r.Size(), row.version, v, error)) << error;
        EXPECT_EQ(v.frameShapes, row.frames);
        EXPECT_EQ(v.width, row.width);
        EXPECT_EQ(v.height, row.height);
        EXPECT_EQ(v.shapes[0].groups[0].fills[2].itemIndex, -1) << "bitmap fills have no items here";
        // This holds for the version 3 row too, whereas the other kind of record has fringes only
        // from version 5.
        EXPECT_EQ(v.shapes[0].vertexCountWithFringes, 21) << "fringe counts are always there";
    }
    Record bad;
    // One frame, showing shape 1, of one shape: the only valid index is 0.
    bad.Ws({1, 1, 1});
    bad = SvgShape(bad, 4, 4);
    bad.Ws({0, 0, 0});
    VectorSprite v;
    std::string error;
    EXPECT_FALSE(Vector_ReadSvg(bad.Bytes(), bad.Size(), 4, v, error));
    EXPECT_NE(error.find("shows a shape it does not have"), std::string::npos) << error;
    EXPECT_FALSE(Vector_ReadSvg(nullptr, 0, 4, v, error)) << "no record";
}

TEST(VectorGradient, ColoursBlendInSteps) {
    VectorFill f;
    f.type = kVectorFillGradient;
    f.stops = {{10, kRed}, {10, 0xFF00FF00}, {255, kBlue}};
    struct Row {
        int ratio;
        std::uint32_t want;
    };
    // For ratio 132 the stops around it are 10 and 255, so t = 122 * 256 / 245 = 127. Green gives
    // 255 * 129 / 256 = 128 (0x80) and blue 255 * 127 / 256 = 126 (0x7E). Alpha is the sum of the
    // same two quotients, 254 (0xFE), although both stops are opaque.
    const Row rows[] = {
        {0, kRed},         // below the first stop
        {10, kRed},        // the first stop at least as far: two equal ratios give t = 0
        {255, kBlue},      // the last stop
        {400, kBlue},      // clamped
        {-3, kRed},        // clamped
        {132, 0xFE7E8000}, // t = 127 of 256 from green to blue, each quotient truncated
    };
    for (const Row& r : rows) EXPECT_EQ(VectorGradient_ColourAt(f, r.ratio), r.want) << r.ratio;
    EXPECT_EQ(VectorGradient_ColourAt(VectorFill{}, 5), 0u) << "no stops";
}

TEST(VectorGradient, LookupImagesOfLinearAndRadialKinds) {
    VectorFill f;
    f.type = kVectorFillGradient;
    f.stops = {{0, kRed}, {255, kBlue}};
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(VectorGradient_Lookup(f, px, w, h));
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 1);
    // A linear image has one pixel per ratio, so pixel 128 is ratio 128 and t = 128 * 256 / 255 =
    // 128. Red and blue each become 255 * 128 / 256 = 127 (0x7F), and alpha 127 + 127 = 254.
    // Rounding, or dividing after the sum, would give other values.
    EXPECT_EQ(px[128], 0xFE7F007Fu) << "t = 128: each quotient truncated on its own";
    f.gradientKind = kVectorGradientRadial;
    ASSERT_TRUE(VectorGradient_Lookup(f, px, w, h));
    EXPECT_EQ(w, 64);
    // The match is exact only at ratio 0: ratio 1 already gives t = 1 and a red of 254.
    EXPECT_EQ(px[31 * 64 + 31], kRed) << "the centre";
    EXPECT_EQ(px[0], kBlue) << "a corner lies past the radius";
    // A kind that is neither linear nor radial gets no image, so callers must look at the result
    // before using the pixels.
    f.gradientKind = 2;
    EXPECT_FALSE(VectorGradient_Lookup(f, px, w, h));
}

} // namespace
