// The animation curve chunk and embedded curves read from bytes laid out as a data file lays them
// out: what is made, where it goes in the curve table, and damaged data refused with a message.
#include "Files/Runner/DataFileImage.h"
#include "Files/Sequence/Sequence_Chunk.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Win32/QuillfenM.h"
#include "ChunkBytes.h"
#include "support/TestConsole.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Lays out curve chunks word by word in a byte buffer, loads them through the real loader, and
// checks the global curve table and the console text that result. Offsets inside the data count
// from the start of the image, not of the chunk, so a test writes a placeholder word and patches
// it once the curve's position is known. The end of the chunk has to be taken before loading,
// because finishing the image appends the string texts behind it. The curve table, the console
// pointer and the data file image are globals, which the fixture sets up and puts back around each
// test.
struct PointRecord {
    float v[6];
};
struct ChannelRecord {
    const char* name;
    std::int32_t type, iterations;
    std::vector<PointRecord> points;
    std::int32_t pointCount = -1; // as written, when it is not the number of points
};

class CurveChunkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runner_MarkMainThread();
        m_saved = g_DebugConsole;
        g_DebugConsole = &m_console;
    }
    void TearDown() override {
        g_DebugConsole = m_saved;
        // The image's base is a bare pointer into m_image's buffer, which is destroyed with the
        // fixture, so it must not outlive the test.
        g_DataFile = DataFileImage{};
        AnimCurveList_Clear();
    }
    std::uint32_t Here() const { return m_image.Here(); }
    void U32(std::uint32_t v) { m_image.U32(v); }
    void F32(float f) { m_image.F32(f); }
    void Patch(std::uint32_t at, std::uint32_t v) { m_image.Patch(at, v); }
    // Writes a count, then for each channel 16 bytes (name field, type, iterations, point count)
    // followed by 24 bytes per point. A channel with three points thus takes 16 + 72 = 88 bytes.
    void Channels(const std::vector<ChannelRecord>& channels) {
        U32(std::uint32_t(channels.size()));
        for (const ChannelRecord& c : channels) {
            m_image.Str(c.name);
            U32(std::uint32_t(c.type));
            U32(std::uint32_t(c.iterations));
            // A negative pointCount means "use the real size", so this helper cannot write a
            // negative count; the damaged data test writes its words by hand for that reason.
            U32(std::uint32_t(c.pointCount >= 0 ? c.pointCount : std::int32_t(c.points.size())));
            for (const PointRecord& p : c.points)
                for (float f : p.v) F32(f);
        }
    }
    // Reads the chunk body [8, chunkEnd).
    bool Load(std::uint32_t chunkEnd) {
        // Finish may grow the buffer and move it, so the address is taken from its result. The
        // texts land at or after chunkEnd, which shows that string offsets may point outside the
        // chunk.
        std::uint8_t* image = m_image.Finish();
        return AnimCurves_LoadChunk(image + 8, chunkEnd - 8, image);
    }
    test_support::TestConsole m_console;
    tagIConsole* m_saved = nullptr;
    ChunkBytes m_image;
};

TEST_F(CurveChunkTest, CurvesTakeTheSlotsOfTheirPositionsWithTheirChannelsAndPoints) {
    U32(0);
    U32(2); // N
    U32(0); // slot 0 empty
    const std::uint32_t offsetField = Here();
    U32(0);
    // The offset field is at 20 and the curve begins right behind it at 24, so 24 is written into
    // the word at 20.
    Patch(offsetField, Here());
    m_image.Str("ease");
    U32(0);
    Channels({{"x", kCurveBezier, 8, {{{1, 2, -0.5f, 0, 0.5f, 0}}, {{0, 0, 0, 0, 0, 0}}, {{3, 4, 0, 0, 0, 0}}}},
              {nullptr, kCurveSmooth, 3, {}}});
    const std::uint32_t end = Here();
    ASSERT_TRUE(Load(end));
    // Slot 0 is empty and still counted: the chunk's two slots give 2, not the number of curves
    // present.
    EXPECT_EQ(AnimCurveList_Count(), 2);
    EXPECT_EQ(AnimCurveList_Capacity(), 2);
    EXPECT_FALSE(AnimCurveList_Exists(0));
    CAnimCurve* curve = AnimCurveList_Get(1);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->index, 1);
    EXPECT_TRUE(curve->fromDataFile);
    EXPECT_EQ(curve->name, "ease");
    ASSERT_EQ(curve->channels.size(), 2u);
    const CAnimCurveChannel* bezier = curve->channels[0];
    EXPECT_EQ(bezier->name, "x");
    EXPECT_EQ(bezier->type, kCurveBezier);
    EXPECT_EQ(bezier->iterations, 8);
    ASSERT_EQ(bezier->points.size(), 3u);
    const CCurvePoint* p = bezier->points[0];
    // The six floats of a point are stored in this order: position, value, incoming tangent,
    // outgoing tangent.
    EXPECT_EQ((std::vector<float>{p->posx, p->value, p->inDx, p->inDy, p->outDx, p->outDy}),
              (std::vector<float>{1, 2, -0.5f, 0, 0.5f, 0}));
    EXPECT_EQ(bezier->points[2]->value, 4);
    // The empty channel after it is read whole, without a name.
    EXPECT_FALSE(curve->channels[1]->name.has_value());
    EXPECT_EQ(curve->channels[1]->type, kCurveSmooth);
    EXPECT_TRUE(curve->channels[1]->points.empty());
    EXPECT_TRUE(m_console.text.empty()) << m_console.text;

    // An embedded curve entered into the full table doubles it and takes the empty slot.
    const std::uint32_t embedded = Here();
    // An embedded curve has no name field: it starts with the word that follows the name in a
    // table curve, then its channels.
    U32(0);
    Channels({{nullptr, kCurveLinear, 16, {{{0, 1, 0, 0, 0, 0}}, {{1, 5, 0, 0, 0, 0}}}}});
    const std::uint32_t embeddedEnd = Here();
    // The words added since the first Finish may have moved the buffer, so the global image must
    // be pointed at it again. No texts are pending this time, so nothing is appended.
    std::uint8_t* image = m_image.Finish();
    const ChunkSpan span(image, image + 8, embeddedEnd - 8);
    // The cursor is an offset from the image's start. The loader moves it past the curve, so that
    // a caller can go on reading there.
    std::uint64_t cursor = embedded;
    CAnimCurve* owned = AnimCurve_LoadEmbedded(span, cursor, true);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(cursor, embeddedEnd);
    EXPECT_EQ(owned->index, 0);
    EXPECT_EQ(AnimCurveList_Capacity(), 4);
    // The count rises from 2 to 3 although the curve went into slot 0, inside the old range.
    EXPECT_EQ(AnimCurveList_Count(), 3);
    EXPECT_FALSE(owned->fromDataFile);
    // Halfway between the values 1 and 5 a linear channel gives 1 + 0.5 * 4 = 3.
    EXPECT_FLOAT_EQ(AnimCurveChannel_Evaluate(owned->channels[0], 0.5f), 3);
    // Read for a key, it stays out of the table.
    cursor = embedded;
    EXPECT_EQ(AnimCurve_LoadEmbedded(span, cursor, false)->index, -1);
}

TEST_F(CurveChunkTest, ACurveEnteredBeforeTheChunkMovesToAFreeSlot) {
    CAnimCurve* early = AnimCurveList_AddNew();
    U32(0);
    U32(2);
    const std::uint32_t offsetField = Here();
    U32(0);
    // The chunk's second slot is empty, which leaves index 1 free for the curve pushed out of slot
    // 0.
    U32(0);
    Patch(offsetField, Here());
    U32(0);
    U32(0);
    Channels({});
    ASSERT_TRUE(Load(Here()));
    EXPECT_TRUE(AnimCurveList_Get(0)->fromDataFile);
    EXPECT_EQ(early->index, 1);
    EXPECT_EQ(AnimCurveList_Get(1), early);
    // One curve entered early plus the chunk's two slots make 3, even though only two curves
    // exist.
    EXPECT_EQ(AnimCurveList_Count(), 3);
}

TEST_F(CurveChunkTest, DamagedDataIsReportedAndNothingOutsideTheChunkIsRead) {
    // Only an unreadable slot list makes the load fail. A damaged curve is reported and its slot
    // left empty, while the load still returns true. The huge counts also probe overflow:
    // 0x7FFFFFFF offsets of 4 bytes wrap to -4 in 32 bits, and as many points of 24 bytes wrap to
    // -24, either of which would pass a careless size check.
    struct Case {
        const char* what;
        std::uint32_t n;
        std::int32_t channels, points;
        std::uint32_t curveOffsetShift; // added to the curve's offset
        std::uint32_t cut;              // bytes taken off the chunk's end
        bool result;
        const char* message;
    } cases[] = {
        {"a whole curve", 1, 1, 2, 0, 0, true, nullptr},
        {"a slot count of 2^31-1", 0x7FFFFFFF, 1, 2, 0, 0, false, "the list of 2147483647 curves runs past"},
        {"a curve offset past the chunk", 1, 1, 2, 4096, 0, true, "curve 0 at offset"},
        {"a channel count of 2^31-1", 1, 0x7FFFFFFF, 2, 0, 0, true, "curve 0 at offset"},
        {"a negative channel count", 1, -1, 2, 0, 0, true, "curve 0 at offset"},
        {"a point count past the chunk", 1, 1, 0x7FFFFFFF, 0, 0, true, "curve 0 at offset"},
        {"a negative point count", 1, 1, -3, 0, 0, true, "curve 0 at offset"},
        {"the last point cut short", 1, 1, 2, 0, 4, true, "curve 0 at offset"},
    };
    for (const Case& c : cases) {
        m_image.Reset();
        m_console.text.clear();
        // Without this the curve from the first, whole case would still sit in slot 0 and break
        // the checks that it is empty.
        AnimCurveList_Clear();
        U32(0);
        U32(c.n);
        const std::uint32_t offsetField = Here();
        U32(0);
        Patch(offsetField, Here() + c.curveOffsetShift);
        U32(0);
        U32(0);
        U32(std::uint32_t(c.channels));
        U32(0);
        U32(0);
        U32(16);
        U32(std::uint32_t(c.points));
        // Two points of six floats are written whatever count was declared. The whole chunk ends
        // at 96, so a cut of 4 leaves the last float of the second point outside.
        for (int i = 0; i < 12; ++i) F32(0.5f);
        EXPECT_EQ(Load(Here() - c.cut), c.result) << c.what;
        if (c.message) {
            EXPECT_NE(m_console.text.find(c.message), std::string::npos) << c.what << ": " << m_console.text;
            EXPECT_FALSE(AnimCurveList_Exists(0)) << c.what;
        } else {
            EXPECT_TRUE(m_console.text.empty()) << c.what << ": " << m_console.text;
            ASSERT_TRUE(AnimCurveList_Exists(0)) << c.what;
            EXPECT_EQ(AnimCurveList_Get(0)->channels[0]->points.size(), 2u);
        }
    }
    // Too short for its count, and empty.
    m_image.Reset();
    U32(0);
    // The body [8, 12) holds the first word but not the slot count after it, so it is refused; a
    // body of zero bytes is accepted.
    EXPECT_FALSE(Load(12));
    EXPECT_TRUE(Load(8));
}

} // namespace
