// Vector sprites in the sprite chunk as the builder writes them: the record's size, frames and
// bounding radius on the sprite, its mask blocks made into masks, and a record that does not read.
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Sprite/Vector_Data.h"
#include "Win32/QuillfenM.h"
#include "support/ChunkLoad.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"
#include "support/VectorRecords.h"

#include "builder/Chunks.h"
#include "builder/DataFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace test_support;

// One page entry and one sprite of the given kind over it, with its box 0..30 x 0..40.
std::vector<std::uint8_t> VectorFile(std::int32_t kind, std::int32_t dataVersion, const Record& record) {
    qfbuild::DataFileWriter writer;
    qfbuild::HeaderDesc header;
    header.projectName = "vectors";
    qfbuild::WriteHeader(writer, header);
    qfbuild::WriteTexturePageEntries(writer, std::vector<qfbuild::TexturePageEntryDesc>(1));
    qfbuild::SpriteDesc s;
    s.name = "spr_vector";
    s.kind = kind;
    s.frames = {0};
    s.bboxRight = 30, s.bboxBottom = 40;
    s.vector = qfbuild::SpriteDesc::Vector{dataVersion, record.words};
    qfbuild::WriteSprites(writer, {s});
    return writer.Finish();
}

Record TwoShapeSvg() {
    Record r;
    r.Ws({3, 1, 0, 1, 2});
    r = SvgShape(SvgShape(r, 12, 6), 20, 4);
    return r.Ws({0, 0, 0});
}

struct VectorChunkTest : ::testing::Test {
    void SetUp() override {
        Runner_MarkMainThread();
        consoles_.To(g_DebugConsole, &output_); // where chunk problems go
    }
    void TearDown() override {
        ChunkLoad_Free();
        consoles_.Restore();
    }
    ConsoleRedirect consoles_;
    TestConsole output_;
};

TEST_F(VectorChunkTest, RecordsGiveTheSpriteItsSizeFramesAndRadius) {
    struct Row {
        const char* name;
        std::int32_t kind, dataVersion;
        Record record;
        int width, height, frames, radius, masks;
    };
    const Row rows[] = {
        // The box's far corner (30, 40) from the origin, truncated.
        {"swf_timeline_size", 1, 8, Swf({}), 10, 5, 1, 50, 0},
        {"swf_mask_size", 1, 8, Swf({.masks = 2}), 64, 32, 1, 50, 2},
        // The farthest shape corner (20, 4), rounded up.
        {"svg_frame_table", 3, 4, TwoShapeSvg(), 20, 6, 3, 21, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(ChunkLoad_Run(VectorFile(row.kind, row.dataVersion, row.record)));
        const CSprite* s = Sprite_Data(0);
        ASSERT_TRUE(s && s->vector) << output_.text;
        EXPECT_EQ(s->pageEntryCount, 1);
        EXPECT_EQ(s->width, row.width);
        EXPECT_EQ(s->height, row.height);
        EXPECT_EQ(s->frameCount, row.frames);
        EXPECT_EQ(s->boundingRadius, row.radius);
        EXPECT_EQ(s->generatedMaskCount, row.masks);
        EXPECT_TRUE(s->vector->masks.empty()) << "the blocks are not kept past loading";
    }
}

TEST_F(VectorChunkTest, TheAutomaticBoxAndTheFrameBoundsComeFromTheVectorModel) {
    struct Row {
        const char* name;
        std::int32_t kind, dataVersion;
        Record record;
        float box[4];   // left, top, right, bottom
        float frame[4]; // the same for frame 0
    };
    const Row rows[] = {
        // The timeline's overall bounds, 200 x 100 twentieths, and its frame's.
        {"swf_timeline", 1, 8, Swf({}), {0, 0, 10, 5}, {0, 0, 10, 5}},
        // The union of the two shapes' bounds; frame 0 shows the second shape.
        {"svg_shapes", 3, 4, TwoShapeSvg(), {0, 0, 20, 6}, {0, 0, 20, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(ChunkLoad_Run(VectorFile(row.kind, row.dataVersion, row.record)));
        CSprite* s = Sprite_Data(0);
        ASSERT_TRUE(s && s->vector) << output_.text;
        // A box set by hand, then automatic again.
        s->SetBBoxMode(kBBoxManual);
        s->SetManualBBox(1, 2, 3, 4);
        s->SetBBoxMode(kBBoxAutomatic);
        EXPECT_EQ(s->bboxLeft, row.box[0]);
        EXPECT_EQ(s->bboxTop, row.box[1]);
        EXPECT_EQ(s->bboxRight, row.box[2]);
        EXPECT_EQ(s->bboxBottom, row.box[3]);
        const SpriteRect f = s->GetFrameBounds(0);
        EXPECT_EQ(f.left, row.frame[0]);
        EXPECT_EQ(f.top, row.frame[1]);
        EXPECT_EQ(f.right, row.frame[2]);
        EXPECT_EQ(f.bottom, row.frame[3]);
        const SpriteRect none = s->GetFrameBounds(s->frameCount);
        EXPECT_EQ(none.right, 0);
    }
}

TEST_F(VectorChunkTest, ARecordThatDoesNotReadLeavesNoVectorData) {
    ASSERT_TRUE(ChunkLoad_Run(VectorFile(1, 8, Swf({.triangleIndex = 9}))));
    ASSERT_TRUE(Sprite_Data(0));
    EXPECT_EQ(Sprite_Data(0)->vector, nullptr);
    EXPECT_NE(output_.text.find("spr_vector"), std::string::npos) << output_.text;
    EXPECT_NE(output_.text.find("names a vertex past the end"), std::string::npos) << output_.text;
}

} // namespace
