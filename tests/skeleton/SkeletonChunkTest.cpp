// Skeleton sprites in the sprite chunk as the builder writes them: the block's scrambled texts
// read back, pages bound to the sprite's page entries, and blocks that build no skeleton.
#include "Files/Sprite/Skeleton_Sprite.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Win32/QuillfenM.h"
#include "support/ChunkLoad.h"
#include "support/SkeletonFiles.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"

#include "builder/Chunks.h"
#include "builder/DataFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two page entries; sprite 0 a skeleton over both with the given block (a third atlas page
// besides the fixture's), sprite 1 with a block of another version.
std::vector<std::uint8_t> SkeletonFile(std::int32_t version, std::int32_t otherVersion) {
    qfbuild::DataFileWriter writer;
    qfbuild::HeaderDesc header;
    header.projectName = "skeletons";
    qfbuild::WriteHeader(writer, header);
    std::vector<qfbuild::TexturePageEntryDesc> entries(2);
    for (int k = 0; k < 2; ++k) entries[k].fields[10] = std::int16_t(k);
    qfbuild::WriteTexturePageEntries(writer, entries);
    std::vector<qfbuild::SpriteDesc> sprites(2);
    const std::string atlas = std::string(test_support::kSkeletonAtlas) + "\nb.png\nsize: 8,8\n\nc.png\nsize: 4,4\n";
    for (int i = 0; i < 2; ++i) {
        qfbuild::SpriteDesc& s = sprites[i];
        s.name = i ? "spr_other" : "spr_arm";
        s.kind = 2;
        s.frames = {0, 1};
        s.skeleton = qfbuild::SpriteDesc::Skeleton{
            i ? otherVersion : version, test_support::kSkeletonJson, atlas, {{16, 16, 7}, {8, 8, 7}}};
    }
    qfbuild::WriteSprites(writer, sprites);
    return writer.Finish();
}

struct SkeletonChunkTest : ::testing::Test {
    void SetUp() override {
        Runner_MarkMainThread();
        consoles_.To(g_OutputConsole, &output_);
    }
    void TearDown() override {
        test_support::ChunkLoad_Free();
        consoles_.Restore();
    }
    test_support::ConsoleRedirect consoles_;
    test_support::TestConsole output_;
};

TEST_F(SkeletonChunkTest, PagesBindToTheSpritesEntriesInOrder) {
    ASSERT_TRUE(test_support::ChunkLoad_Run(SkeletonFile(3, 2)));
    for (int id = 0; id < 2; ++id) {
        const CSprite* s = Sprite_Data(id);
        ASSERT_TRUE(s && s->skeleton) << id;
        EXPECT_EQ(s->frameCount, 0x7FFFFFFF);
        const CSkeletonSprite& k = *s->skeleton;
        ASSERT_TRUE(k.IsLoaded()) << k.LastError();
        EXPECT_EQ(k.data->bones.size(), 3u);
        ASSERT_EQ(k.GetAtlasPageCount(), 3);
        const int want[3] = {0, 1, 1}; // the third page draws from the last entry again
        for (int p = 0; p < 3; ++p) {
            const auto* page = static_cast<const SkeletonPageTexture*>(k.atlas.pages[p].rendererObject);
            ASSERT_TRUE(page) << p;
            EXPECT_EQ(page->entry, s->pageEntries[want[p]]) << p;
            EXPECT_EQ(k.GetAtlasPageTexture(p), want[p]) << p;
        }
        EXPECT_EQ(k.atlas.pages[1].width, 8) << "sizes come from the page records";
        EXPECT_EQ(k.GetAtlasPageTexture(3), 0) << "past the last page: the first";
    }
}

TEST_F(SkeletonChunkTest, BlocksThatDoNotReadLeaveTheSpriteWithoutSkeleton) {
    const int errorsBefore = Skeleton_ErrorCount();
    ASSERT_TRUE(test_support::ChunkLoad_Run(SkeletonFile(3, 4)));
    EXPECT_TRUE(Sprite_Data(0)->skeleton);
    EXPECT_EQ(Sprite_Data(1)->skeleton, nullptr);
    EXPECT_EQ(Skeleton_ErrorCount(), errorsBefore + 1);
    EXPECT_STREQ(Skeleton_LastError(), "Spine Error Detected: spr_other - unknown skeleton block version 4\n");
    EXPECT_NE(output_.text.find(std::string(77, '!')), std::string::npos);
}

} // namespace
