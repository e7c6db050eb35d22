// The asset lookup and the object, script and room resource built-ins on real objects, rooms made
// by room_add and the registry's own built-ins: the search order, references, and the messages.
#include "support/BuiltinFixture.h"

#include "Files/Code/Constructor.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Script/Script.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Run/TimeLine.h"
#include "Files/Object/Instance.h"
#include "support/SpriteTestSupport.h"
#include "support/TestSupport.h"

namespace {

using test_world::Obj;

// A built-in that answers how many arguments it got and the first of them.
void F_TestArgs(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.Release();
    // Packs both answers into one number: two arguments with 7 first give 2 * 100 + 7 = 207, and
    // no arguments give 0. The first argument has to stay below 100 for the two parts to be told
    // apart.
    result.InitNumber(argc * 100 + (argc > 0 ? args[0].AsReal() : 0));
}

// A built-in that answers how many constructor calls without new it may make.
void F_TestConstructPermission(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.Release();
    // Read while the call is running, so a test sees the value in force inside the call and can
    // compare it with the value left afterwards.
    result.InitNumber(g_ConstructPermission);
}

// Every test starts with three objects, 0 o_base, 1 o_child with parent 0 and 2 o_sprited with
// sprite 4, plus two probe built-ins that show how a script call passes its arguments and its
// constructor permission.
class ResourceTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        // The count of -1 lets the probe take a varying number of arguments; the tests call it
        // with none, one and two.
        Function_Add("t_args", &F_TestArgs, -1, false);
        Function_Add("t_permission", &F_TestConstructPermission, 0, false);
        Resource_Register();
        qfbuild::ObjectDesc sprited = Obj("o_sprited");
        sprited.sprite = 4;
        m_world.Load({Obj("o_base"), Obj("o_child", 0), sprited});
    }
    void TearDown() override {
        // The room test leaves its added and duplicated rooms behind, and they are freed here.
        Room_FreeAll();
        // A font added from a file makes its glyph cache's texture record; the table keeps freed
        // records for reuse, so the test program's end would drop them unreleased.
        GR_Texture_FreeAll();
        BuiltinFixture::TearDown();
    }
    // Ids depend on what was registered before, so tests look them up by name instead of writing
    // numbers down.
    int BuiltinId(const char* name) {
        int id = -1;
        Function_FindIdByName(name, &id);
        return id;
    }
};

TEST_F(ResourceTest, ObjectsAndTheirFlags) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        std::string expected;
    };
    // Show prints a reference as its type and then its index, so "ref 1000001 4" is sprite 4 and
    // "ref 1000001 -1" is no sprite. A reference of another type fails object_exists even when its
    // index is a valid object, and an object is not its own ancestor.
    const std::vector<Case> cases = {
        {"object_exists", {Num(1)}, "true"},
        {"object_exists", {Num(-1)}, "false"},
        {"object_exists", {Str("o_base")}, "false"},
        {"object_exists", {Ref(REFTYPE_SPRITE, 0)}, "false"},
        {"object_exists", {Ref(REFTYPE_OBJECT, 2)}, "true"},
        {"object_get_name", {Num(1)}, "\"o_child\""},
        {"object_get_name", {Num(50)}, "\"<undefined>\""},
        {"object_get_sprite", {Num(0)}, "ref 1000001 -1"},
        {"object_get_sprite", {Num(2)}, "ref 1000001 4"},
        {"object_get_parent", {Num(1)}, "ref 1000000 0"},
        {"object_is_ancestor", {Num(0), Num(0)}, "0"},
        {"object_is_ancestor", {Num(1), Num(0)}, "1"},
        {"object_get_visible", {Num(0)}, "1"},
        {"object_get_solid", {Num(0)}, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Show(Call(c.name, c.args)), c.expected) << c.name;
    Call("object_set_solid", {Num(0), Num(1)});
    EXPECT_EQ(CallNum("object_get_solid", {Num(0)}), 1);
    Call("object_set_sprite", {Num(0), Num(9)});
    // The setter was given a plain number, and the getter still answers a sprite reference.
    EXPECT_EQ(CallText("object_get_sprite", {Num(0)}), "ref 1000001 9");
    EXPECT_TRUE(Errors().empty());
    // A strict argument out of range is the getter's message.
    Call("object_get_sprite", {Num(77)});
    // The name getter above answered "<undefined>" for object 50 without an error, while this
    // getter reports one for object 77.
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(ResourceTest, AssetLookup) {
    const int builtin = BuiltinId("object_exists");
    EXPECT_EQ(CallText("asset_get_index", {Str("o_child")}), "ref 1000000 1");
    // Built-in functions are found by name too and come back as a reference of type 1000005
    // holding the function id.
    EXPECT_EQ(CallText("asset_get_index", {Str("object_exists")}), "ref 1000005 " + std::to_string(builtin));
    EXPECT_EQ(CallText("asset_get_index", {Str("@@array_get@@")}), "-1");
    EXPECT_EQ(CallText("asset_get_index", {Str("nothing")}), "-1");
    // A reference passed in place of a name gives its bare index, but a layer is not an asset, so
    // its reference gives -1.
    EXPECT_EQ(CallText("asset_get_index", {Ref(REFTYPE_OBJECT, 1)}), "1");
    EXPECT_EQ(CallText("asset_get_index", {Ref(REFTYPE_LAYER, 1)}), "-1");
    EXPECT_EQ(CallNum("asset_get_type", {Str("o_base")}), 0);
    EXPECT_EQ(CallNum("asset_get_type", {Ref(REFTYPE_SPRITE, 3)}), 1);
    EXPECT_EQ(CallNum("asset_get_type", {Str("nothing")}), -1);
    const RValue objects = Call("asset_get_ids", {Num(0)});
    EXPECT_EQ(objects.pArray->length, 3); // the internal object is left out
    // A kind with nothing to list gives an empty array, not an error, so a caller can loop over
    // the result without a check.
    EXPECT_EQ(CallText("asset_get_ids", {Num(12)}), "[]");
    EXPECT_EQ(CallText("asset_get_ids", {Num(99)}), "[]");
    EXPECT_STREQ(Asset_KindName(13), "tile set");
    EXPECT_STREQ(Asset_KindName(40), "unknown");
    EXPECT_EQ(Asset_GetName(-1, 0), nullptr);
    // The index comes first and the kind second: this is object 1, not sprite 0.
    EXPECT_STREQ(Asset_GetName(1, 0), "o_child");
    // The string lists of the tag built-ins.
    RValue list[1] = {Arr({1})};
    Array_StoreElement(list[0], Str("a"), nullptr, 1);
    Array_StoreElement(list[0], Str("b"), nullptr, 2);
    int count = -1;
    const char** texts = Arg_GetStringList(list, 0, "asset_add_tags", &count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(texts[1], "b");
    // The caller owns the returned pointer array and frees it; the strings are not freed with it
    // here.
    QF_FREE(texts);
    RValue number[1] = {Num(3)};
    // A value that is neither a string nor an array gives nullptr and a line on the output. The
    // message counts parameters from 1, so index 0 is "parameter 1".
    EXPECT_EQ(Arg_GetStringList(number, 0, "asset_add_tags", &count), nullptr);
    EXPECT_NE(Output().find("asset_add_tags: parameter 1 should be string or array of strings\n"), std::string::npos);
}

TEST_F(ResourceTest, ScriptsByIndex) {
    const int args = BuiltinId("t_args");
    EXPECT_EQ(CallText("script_get_name", {Num(args)}), "\"t_args\"");
    // An index that is too high and a negative one give different placeholder names.
    EXPECT_EQ(CallText("script_get_name", {Num(99999)}), "\"<unknown>\"");
    EXPECT_EQ(CallText("script_get_name", {Num(-1)}), "\"<undefined>\"");
    EXPECT_EQ(CallNum("script_exists", {Num(100000)}), 0);
    // The function id is not passed on: the probe gets 7 and 8 and answers 207.
    EXPECT_EQ(CallNum("script_execute", {Num(args), Num(7), Num(8)}), 207);
    // Offset 1 skips the 5, so 6 and 7 arrive and the answer is 206. In the next call offset 0
    // with count 1 passes the 5 alone, which gives 105.
    EXPECT_EQ(CallNum("script_execute_ext", {Num(args), Arr({5, 6, 7}), Num(1)}), 206);
    EXPECT_EQ(CallNum("script_execute_ext", {Num(args), Arr({5, 6, 7}), Num(0), Num(1)}), 105);
    // An offset equal to the length is allowed and passes no arguments, hence 0. Only an offset
    // beyond it, such as 4 for three elements, is an error.
    EXPECT_EQ(CallNum("script_execute_ext", {Num(args), Arr({5, 6, 7}), Num(3)}), 0);
    EXPECT_TRUE(Errors().empty());
    Call("script_execute_ext", {Num(args), Arr({5, 6, 7}), Num(4)});
    // Reading the errors also empties them, so each comparison here holds the message of the
    // latest call alone.
    EXPECT_EQ(Errors(), std::vector<std::string>{"array base offset 4 is out of range 0..3"});
    Call("script_execute_ext", {Num(args), Num(5)});
    EXPECT_EQ(Errors(), std::vector<std::string>{"script_execute_ext : argument 2 is not an array"});
    Call("script_execute", {Num(100003)});
    EXPECT_EQ(Errors(), std::vector<std::string>{"Trying to execute non-existing script."});
}

// What a script call by index may run: one constructor without new, for that call only.
TEST_F(ResourceTest, ScriptsCalledByIndexMayBeConstructors) {
    const int permission = BuiltinId("t_permission");
    // Starting from 0 shows that the 1 seen inside each call is granted by the call itself; the
    // last check shows it is taken back afterwards.
    g_ConstructPermission = 0;
    EXPECT_EQ(CallNum("script_execute", {Num(permission)}), 1);
    EXPECT_EQ(CallNum("script_execute_ext", {Num(permission), Arr({})}), 1);
    EXPECT_EQ(g_ConstructPermission, 0);
}

// script_exists reads a number or a script reference and nothing else, without a word.
TEST_F(ResourceTest, ScriptExistsReadsNumbersAndScriptReferencesSilently) {
    std::vector<std::uint8_t> image = test_support::ScriptChunkImage({"qfl_Script_probe"}, {0});
    // The global points into the local vector, so the image has to outlive every use of it, and
    // the global is reset before the vector goes out of scope.
    g_DataFile.base = image.data();
    g_DataFile.size = static_cast<std::uint32_t>(image.size());
    ASSERT_TRUE(Script_LoadChunk(image.data(), static_cast<std::uint32_t>(image.size()), image.data()));
    struct Case {
        RValue argument;
        double exists;
    };
    // 100000 is the loaded script's index; ScriptsByIndex gets 0 for the same number with no
    // script loaded. An object reference holding 100000 gives 0, so the reference's type is
    // checked as well as its number, and the script's own name as a string does not count either.
    const std::vector<Case> cases = {
        {Num(0), 1},
        {Num(100000), 1},
        {Ref(REFTYPE_SCRIPT, 100000), 1},
        {Ref(REFTYPE_SPRITE, 0), 0},
        {Ref(REFTYPE_OBJECT, 100000), 0},
        {Arr({0}), 0},
        {Str("qfl_Script_probe"), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CallNum("script_exists", {c.argument}), c.exists) << Show(c.argument);
    EXPECT_TRUE(Errors().empty());
    g_DataFile = DataFileImage{};
}

TEST_F(ResourceTest, RoomAssets) {
    const RValue room = Call("room_add");
    ASSERT_EQ(room.Kind(), VALUE_REF);
    const double r = room.v32;
    EXPECT_EQ(CallNum("room_exists", {room}), 1);
    // The generated name ends in the room's index, so the expected text is built from the
    // reference; room 3 would be "__newroom3".
    EXPECT_EQ(CallText("room_get_name", {room}), "\"__newroom" + std::to_string(int(r)) + "\"");
    EXPECT_EQ(CallText("room_get_name", {Num(55)}), "\"<undefined>\"");
    Call("room_set_width", {room, Num(1024)});
    // Checked on the room asset itself, which shows that the setter changes the stored definition.
    EXPECT_EQ(Room_GetAsset(int(r))->width, 1024);
    Call("room_set_viewport", {room, Num(2), Num(1), Num(10), Num(20), Num(300), Num(200)});
    EXPECT_EQ(CallText("room_get_viewport", {room, Num(2)}), "[1,10,20,300,200]");
    // Views are numbered 0 to 7, so 8 is the first one past the end. It reads as five zeros with
    // no error, and a camera asked for at view -1 reads as -1.
    EXPECT_EQ(CallText("room_get_viewport", {room, Num(8)}), "[0,0,0,0,0]");
    Call("room_set_camera", {room, Num(1), Num(6)});
    EXPECT_EQ(CallNum("room_get_camera", {room, Num(1)}), 6);
    EXPECT_EQ(CallNum("room_get_camera", {room, Num(-1)}), -1);
    const RValue placed = Call("room_instance_add", {room, Num(5), Num(6), Num(0)});
    EXPECT_EQ(placed.Kind(), VALUE_REF);
    // Adding an instance appends a record to the room asset, which the clear below removes again.
    EXPECT_EQ(Room_GetAsset(int(r))->instanceRecords.size(), 1u);
    Call("room_instance_clear", {room});
    EXPECT_TRUE(Room_GetAsset(int(r))->instanceRecords.empty());
    // The duplicate is a room of its own with its own index, and it takes over the width set
    // above.
    const RValue copy = Call("room_duplicate", {room});
    EXPECT_EQ(Room_GetAsset(copy.v32)->width, 1024);
    EXPECT_EQ(CallNum("room_set_background_colour", {room, Num(0), Num(0)}), 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ResourceTest, FontsTimelinesAndTheKindsWithoutAssets) {
    // The timeline gets a generated name, so the test reads the name back before looking it up.
    const int timeline = TimeLine_Add();
    const std::string timelineName = TimeLine_GetName(timeline);
    EXPECT_EQ(CallText("asset_get_index", {Str(timelineName.c_str())}), "ref 1000007 " + std::to_string(timeline));
    // The asset type matches the last digit of the reference type: timelines are 7 and 1000007,
    // fonts 6 and 1000006, sprites 1 and 1000001.
    EXPECT_EQ(CallNum("asset_get_type", {Str(timelineName.c_str())}), 7);
    const int font = Font_AddTTF("DejaVuSans", 12, false, false, 32, 127);
    ASSERT_GE(font, 0);
    const std::string fontName = Font_GetName(font);
    EXPECT_EQ(CallText("asset_get_index", {Str(fontName.c_str())}), "ref 1000006 " + std::to_string(font));
    EXPECT_EQ(Asset_GetName(font, kAssetFont), fontName);
    // Searched for inside the list instead of compared with all of it, so other fonts being
    // present would not matter.
    EXPECT_NE(CallText("asset_get_ids", {Num(kAssetFont)}).find("ref 1000006 " + std::to_string(font)),
              std::string::npos);
    // Sounds, sequences, animation curves and particle systems: this test loads none.
    for (const int kind : {kAssetSound, kAssetSequence, kAssetAnimCurve, kAssetParticleSystem}) {
        EXPECT_EQ(CallText("asset_get_ids", {Num(kind)}), "[]") << kind;
        EXPECT_EQ(Asset_GetName(0, kind), nullptr) << kind;
    }
    Font_Delete(font);
    GR_Texture_FreeAll(); // the font's glyph page
    TimeLine_Delete(timeline);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ResourceTest, SpriteBoxChangesReachTheInstancesThatCollideWithTheSprite) {
    test_support::SetTestSprites({test_support::TestSprite{16, 16, 0, 0, 15, 15}, test_support::TestSprite{8, 8}});
    CInstance* drawn = m_world.Add(100001, 0);
    CInstance* masked = m_world.Add(100002, 0);
    CInstance* other = m_world.Add(100003, 0);
    CInstance* asleep = m_world.Add(100004, 0, kInstanceCreated | kInstanceDeactivated);
    drawn->sprite_index = 0;
    // Draws sprite 1 but collides with sprite 0 through its mask, so a change to sprite 0 has to
    // reach it. The instance named other uses sprite 1 for both and has to be left alone.
    masked->sprite_index = 1, masked->mask_index = 0;
    other->sprite_index = 1;
    asleep->sprite_index = 0;
    // Brings each box up to date, which clears its dirty flag. It has to run before every call, or
    // a mark left by the previous case would hide a missing one.
    auto clean = [&] {
        for (CInstance* i : {drawn, masked, other, asleep}) i->EnsureBBox();
    };
    // One letter per instance in the order drawn, masked, other, asleep. "dd-d" therefore means
    // that all but other were marked, the deactivated instance included.
    auto dirty = [&] {
        std::string out;
        for (CInstance* i : {drawn, masked, other, asleep})
            out += (i->m_instanceFlags & kInstanceBBoxDirty) ? "d" : "-";
        return out;
    };
    struct Case {
        const char* name;
        std::vector<RValue> args;
    };
    const std::vector<Case> cases = {
        {"sprite_set_offset", {Num(0), Num(8), Num(8)}},
        {"sprite_set_bbox", {Num(0), Num(0), Num(0), Num(7), Num(7)}},
        {"sprite_set_bbox_mode", {Num(0), Num(2)}},
    };
    for (const Case& c : cases) {
        clean();
        Call(c.name, c.args);
        EXPECT_EQ(dirty(), "dd-d") << c.name;
    }
    clean();
    // The sprite's box starts at 0 and its origin is now 8, so the left edge lies at x + 0 - 8.
    EXPECT_EQ(drawn->bbox_left, drawn->x - 8) << "the new origin";
    Call("sprite_set_offset", {Num(7), Num(0), Num(0)}); // no such sprite: nothing marked
    EXPECT_EQ(dirty(), "----");
    // Frames merged in and a sprite copied over change the box as well.
    for (const Case& c : std::vector<Case>{{"sprite_merge", {Num(0), Num(1)}}, {"sprite_assign", {Num(0), Num(1)}}}) {
        clean();
        Call(c.name, c.args);
        EXPECT_EQ(dirty(), "dd-d") << c.name;
    }
    // The test sprites sit in a global table, which is set up afresh so that they do not stay for
    // later tests.
    Sprite_Init();
}

} // namespace
