// Asset tags: the asset_*_tags built-ins on sprites by index and objects by name, the finds by tag,
// the messages, and the TAGS chunk read from an image of our own (whole and damaged).
#include "support/BuiltinFixture.h"

#include "Files/Function/Function_Resource.h"
#include "Files/Tags/Tags_Chunk.h"
#include "support/ChunkLoad.h"
#include "support/SmallDataFiles.h"
#include "support/SpriteTestSupport.h"

#include <cstring>

namespace {

using test_world::Obj;

class TagsTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Resource_Register();
        m_world.Load({Obj("o_base"), Obj("o_child", 0), Obj("o_other")});
        test_support::SetTestSprites({test_support::TestSprite{}, test_support::TestSprite{},
                                      test_support::TestSprite{}, test_support::TestSprite{},
                                      test_support::TestSprite{}, test_support::TestSprite{}});
    }
    void TearDown() override {
        TagManager_FreeAll();
        Sprite_Init();
        BuiltinFixture::TearDown();
    }
    RValue Tags(std::initializer_list<const char*> names) {
        RValue v;
        v.InitUndefined();
        Array_NewValue(v);
        int i = 0;
        for (const char* n : names) Array_StoreElement(v, Str(n), nullptr, i++);
        return Keep(v);
    }
    double Sprite(const char* name, RValue tags) { return CallNum(name, {Num(5), tags, Num(kAssetSprite)}); }
    std::string SpriteTags() { return CallText("asset_get_tags", {Num(5), Num(kAssetSprite)}); }
};

TEST_F(TagsTest, AddingRemovingAndAsking) {
    EXPECT_EQ(Sprite("asset_add_tags", Str("A")), 1);
    EXPECT_EQ(Sprite("asset_add_tags", Tags({"A", "B"})), 1);
    EXPECT_EQ(SpriteTags(), "[\"A\",\"B\"]");
    EXPECT_EQ(Sprite("asset_add_tags", Str("A")), 0);
    EXPECT_EQ(Sprite("asset_add_tags", Str("")), 0); // the empty text is never a tag
    Sprite("asset_add_tags", Str("C"));
    // Removing moves the last tag into the gap.
    EXPECT_EQ(Sprite("asset_remove_tags", Str("A")), 1);
    EXPECT_EQ(SpriteTags(), "[\"C\",\"B\"]");
    EXPECT_EQ(Sprite("asset_remove_tags", Str("never")), 0);
    // A name that was never a tag: not all present, but one of them is.
    EXPECT_EQ(Sprite("asset_has_tags", Tags({"B", "never"})), 0);
    EXPECT_EQ(Sprite("asset_has_any_tag", Tags({"B", "never"})), 1);
    // An array of numbers resolves no tag (all of none present, none of none present); an empty
    // array is no list at all.
    EXPECT_EQ(CallNum("asset_has_tags", {Num(5), Arr({1, 2}), Num(kAssetSprite)}), 1);
    EXPECT_EQ(CallNum("asset_has_any_tag", {Num(5), Arr({1, 2}), Num(kAssetSprite)}), 0);
    EXPECT_EQ(CallNum("asset_has_tags", {Num(5), Arr({}), Num(kAssetSprite)}), 0);
    EXPECT_EQ(CallNum("asset_has_tags", {Num(4), Arr({1}), Num(kAssetSprite)}), 0); // never had a list
    // Clearing: 0 for an asset that never had tags, 1 for one whose tags were all removed.
    EXPECT_EQ(CallNum("asset_clear_tags", {Num(4), Num(kAssetSprite)}), 0);
    Sprite("asset_remove_tags", Tags({"B", "C"}));
    EXPECT_EQ(SpriteTags(), "[]");
    EXPECT_EQ(CallNum("asset_clear_tags", {Num(5), Num(kAssetSprite)}), 1);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TagsTest, FindingAssetsByTag) {
    CallNum("asset_add_tags", {Str("o_child"), Str("enemy")});
    CallNum("asset_add_tags", {Num(2), Str("enemy"), Num(kAssetSprite)});
    CallNum("asset_add_tags", {Ref(REFTYPE_OBJECT, 2), Tags({"enemy", "boss"})});
    EXPECT_EQ(CallText("asset_get_tags", {Str("o_other")}), "[\"enemy\",\"boss\"]");
    // Sprite references only; every kind by name.
    EXPECT_EQ(CallText("tag_get_asset_ids", {Str("enemy"), Num(kAssetSprite)}), "[ref 1000001 2]");
    const std::string names = CallText("tag_get_assets", {Tags({"boss", "enemy"})});
    EXPECT_NE(names.find("\"o_child\""), std::string::npos) << names;
    EXPECT_NE(names.find("\"o_other\""), std::string::npos) << names;
    EXPECT_NE(names.find("\"__newsprite2\""), std::string::npos) << names;
    EXPECT_EQ(names.find("o_base"), std::string::npos) << names;
    EXPECT_EQ(CallText("tag_get_asset_ids", {Str("nobody"), Num(kAssetSprite)}), "[]");
    EXPECT_EQ(CallText("tag_get_assets", {Str("nobody")}), "[]");
}

// Ten thousand names on one asset, given twice: each is kept once, all are found.
TEST_F(TagsTest, TenThousandNames) {
    RValue names;
    names.InitUndefined();
    Array_NewValue(names);
    for (int i = 9999; i >= 0; --i) Array_StoreElement(names, Str(("tag" + std::to_string(i)).c_str()), nullptr, i);
    Keep(names);
    EXPECT_EQ(Sprite("asset_add_tags", names), 1);
    EXPECT_EQ(Sprite("asset_add_tags", names), 0);
    const RValue tags = Keep(Call("asset_get_tags", {Num(5), Num(kAssetSprite)}));
    ASSERT_EQ(tags.Kind(), VALUE_ARRAY);
    EXPECT_EQ(ArrayPayload::Length(tags.pArray), 10000);
    EXPECT_EQ(Sprite("asset_has_tags", names), 1);
    EXPECT_EQ(CallText("tag_get_asset_ids", {Str("tag9999"), Num(kAssetSprite)}), "[ref 1000001 5]");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TagsTest, Messages) {
    const struct {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {"asset_get_tags", {Num(5)}, "asset_get_tags() - asset type argument is required for numeric asset indexes"},
        {"asset_has_tags",
         {Num(5), Str("A")},
         "asset_has_tags() - asset type argument is required for numeric asset indexes"},
        {"asset_add_tags",
         {Str("o_base"), Str("A"), Num(kAssetSprite)},
         "asset_add_tags() - asset 'o_base' is a object, but optional asset type argument specified a sprite"},
        {"asset_clear_tags", {}, "asset_clear_tags() - wrong number of arguments"},
        {"tag_get_asset_ids", {Str("A")}, "tag_get_asset_ids() - wrong number of arguments"},
        {"asset_has_any_tag", {Num(1)}, "asset_has_any_tag() - wrong number of arguments"},
    };
    for (const auto& c : cases) {
        Call(c.name, c.args);
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    }
    // The kind of an asset named as its own kind is fine; a tags argument of another type is a
    // debug line and 0.
    EXPECT_EQ(CallNum("asset_add_tags", {Str("o_base"), Str("A"), Num(kAssetObject)}), 1);
    EXPECT_EQ(CallNum("asset_add_tags", {Str("o_base"), Num(3)}), 0);
    EXPECT_NE(Output().find("should be string or array of strings"), std::string::npos);
    EXPECT_EQ(CallText("asset_get_tags", {Num(5), Num(kAssetSprite)}), "[]");
}

// An image of our own: two names, a sprite with both and an object with one, and the chunk.
std::vector<std::uint8_t> Image(std::uint32_t version, std::uint32_t assets = 2) {
    std::vector<std::uint8_t> image(128, 0);
    std::memcpy(&image[16], "A", 2);
    std::memcpy(&image[20], "B", 2);
    auto put = [&image](std::size_t at, std::uint32_t v) { std::memcpy(&image[at], &v, 4); };
    const std::uint32_t words[] = {version, 2, 16, 20, assets, 64, 80};
    for (std::size_t k = 0; k < 7; ++k) put(32 + 4 * k, words[k]);
    const std::uint32_t sprite[] = {std::uint32_t(kAssetSprite) << 24 | 3, 2, 16, 20};
    for (std::size_t k = 0; k < 4; ++k) put(64 + 4 * k, sprite[k]);
    const std::uint32_t object[] = {std::uint32_t(kAssetObject) << 24 | 1, 1, 20};
    for (std::size_t k = 0; k < 3; ++k) put(80 + 4 * k, object[k]);
    return image;
}

TEST_F(TagsTest, TheChunk) {
    std::vector<std::uint8_t> image = Image(1);
    EXPECT_TRUE(Tags_Load(image.data() + 32, 96, image.data()));
    EXPECT_EQ(CallText("asset_get_tags", {Num(3), Num(kAssetSprite)}), "[\"A\",\"B\"]");
    EXPECT_EQ(CallText("asset_get_tags", {Str("o_child")}), "[\"B\"]");
    const std::string withB = CallText("tag_get_assets", {Str("B")});
    EXPECT_NE(withB.find("\"o_child\""), std::string::npos) << withB;
    EXPECT_NE(withB.find("\"__newsprite3\""), std::string::npos) << withB;
    // The chunk's names are the tags that queries know.
    EXPECT_EQ(CallNum("asset_has_tags", {Num(3), Tags({"A", "B"}), Num(kAssetSprite)}), 1);
    // Another version: the tables start empty.
    image = Image(2);
    EXPECT_FALSE(Tags_Load(image.data() + 32, 96, image.data()));
    EXPECT_NE(Output().find("unknown TAGS_VERSION:2 expected:1"), std::string::npos);
    EXPECT_EQ(CallText("asset_get_tags", {Num(3), Num(kAssetSprite)}), "[]");
    // An asset list longer than the chunk: no assets, a line about it.
    image = Image(1, 1000);
    EXPECT_TRUE(Tags_Load(image.data() + 32, 96, image.data()));
    EXPECT_NE(Output().find("Chunk TAGS: the list of 1000 tagged assets runs past the chunk"), std::string::npos);
    EXPECT_EQ(CallText("asset_get_tags", {Num(3), Num(kAssetSprite)}), "[]");
}

// The builder's TAGS chunk read as the data file's: each asset's tags by name.
TEST_F(TagsTest, TheBuildersChunk) {
    qfbuild::Project p = test_support::SmallObjectsProject();
    p.hasTags = true;
    p.tagNames = {"enemy", "boss"};
    p.assetTags = {{kAssetObject, 1, {"boss", "enemy"}}, {kAssetObject, 2, {"enemy"}}};
    ASSERT_TRUE(test_support::ChunkLoad_Run(qfbuild::Project_Build(p)));
    EXPECT_EQ(CallText("asset_get_tags", {Str(Object_GetName(1))}), "[\"boss\",\"enemy\"]");
    const std::string ids = CallText("tag_get_asset_ids", {Str("enemy"), Num(kAssetObject)});
    EXPECT_NE(ids.find("ref 1000000 2"), std::string::npos) << ids;
    EXPECT_NE(ids.find("ref 1000000 1"), std::string::npos) << ids;
    EXPECT_EQ(CallNum("asset_has_any_tag", {Str(Object_GetName(0)), Str("enemy")}), 0);
    test_support::ChunkLoad_Free();
}

} // namespace
