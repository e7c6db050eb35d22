// A project description with a tileset and a room with a tilemap layer, built by the builder and
// read by the runner's chunk pass: the tileset table, the room definition's packed tile words, and
// the tilemap built-ins on the room in play copied from it. Also the description's refusals.
#include "support/DataFileFixture.h"

#include "Files/Background/Background_Chunk.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Function.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"
#include "builder/Project.h"

#include <string>

namespace {

// Slot 0 of the tileset list is null, so ts_ground gets index 1, the number the layer's "tileset"
// names. The tile words run row by row, three to a row: cell (x, y) is word y * 3 + x.
const char* kProject = R"({
  "header": { "project_name": "tiles" },
  "tilesets": [null, { "name": "ts_ground", "page": 0, "width": 64, "height": 32, "tile_width": 16,
                       "tile_height": 16, "columns": 4, "tile_count": 8, "sprite": 2 }],
  "rooms": [{ "name": "rm_tiles",
              "layers": [{ "name": "la_tiles", "type": "tilemap", "depth": 10, "tileset": 1,
                           "width": 3, "height": 2, "tiles": [1, 1, 1, 268435458, 0, 7] }] }]
})";

class TilemapRoomTest : public DataFileTest {
protected:
    void TearDown() override {
        // Rooms and registered functions are global state; they are dropped here so that no later
        // test finds them.
        Room_FreeAll();
        Function_ResetRegistry();
        DataFileTest::TearDown();
    }
    // Returns false when either parsing or loading fails, but fills error only for a parse
    // failure. An empty error after false therefore points to the load step.
    bool Build(const std::string& json, std::string* error = nullptr) {
        qfbuild::Project p;
        std::string e;
        if (!qfbuild::Project_Parse(json, "project.json", ".", p, e)) {
            if (error) *error = e;
            return false;
        }
        return Load(qfbuild::Project_Build(p));
    }
    // Calls a built-in by its registered name, so the registry must be filled first. The argument
    // pointers refer to elements of the local vector, which must not grow once argv is built.
    double CallNum(const char* name, std::vector<RValue> args) {
        int id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        RValue result;
        result.InitUndefined();
        std::vector<RValue*> argv;
        for (RValue& a : args) argv.push_back(&a);
        Builtin_Call(nullptr, nullptr, result, int(args.size()), id, argv.data());
        // A reference result carries its number in v32; other kinds are converted. Either way it
        // is read before the release.
        const double v = result.Kind() == VALUE_REF ? result.v32 : result.AsReal();
        result.Release();
        return v;
    }
    static RValue Num(double d) {
        RValue v;
        v.InitNumber(d);
        return v;
    }
};

TEST_F(TilemapRoomTest, BuiltRoomHoldsItsTiles) {
    ASSERT_TRUE(Build(kProject)) << AllText();
    EXPECT_EQ(Background_Get(0), nullptr);
    const CBackground* ts = Background_Get(1);
    ASSERT_NE(ts, nullptr);
    EXPECT_EQ(ts->tileCount, 8);
    EXPECT_EQ(ts->width, 64);
    EXPECT_EQ(Background_Find("ts_ground"), 1);
    CRoom* asset = Room_GetAsset(0);
    ASSERT_NE(asset, nullptr);
    // The layer was described as "la_tiles", so this lookup also checks that letter case is
    // ignored.
    CLayer* layer = Layer_FindByName(asset, "LA_TILES");
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->first, nullptr);
    // The id comes from the definition but is used on the room in play, so the copy has to keep
    // element ids.
    const int element = layer->first->id;
    // The room in play copies the definition; the built-ins read its words.
    CRoom inPlay;
    inPlay.BuildFromAsset(asset, false, false);
    Run_Room = &inPlay;
    Function_ResetRegistry();
    Function_Layer_Register();
    // Column 0, row 1 is word 1 * 3 + 0 = 3. Its value is far above the tile count and must come
    // back unchanged.
    EXPECT_EQ(CallNum("tilemap_get", {Num(element), Num(0), Num(1)}), 268435458.0);
    EXPECT_EQ(CallNum("tilemap_get", {Num(element), Num(2), Num(1)}), 7);
    EXPECT_EQ(CallNum("tilemap_get_tile_width", {Num(element)}), 16);
    // With 16-pixel tiles, 40 / 16 gives column 2 and 20 / 16 gives row 1, hence word 5, which is
    // 7.
    EXPECT_EQ(CallNum("tilemap_get_at_pixel", {Num(element), Num(40), Num(20)}), 7);
    EXPECT_EQ(CallNum("tilemap_set", {Num(element), Num(8), Num(0), Num(0)}), 0); // outside the tileset
    // Run_Room points at a local, so it is cleared before inPlay goes out of scope. No ASSERT
    // follows the assignment, so no early return can skip this.
    Run_Room = nullptr;
    g_RoomBuiltSinceStart = false;
}

TEST_F(TilemapRoomTest, DescriptionRefusals) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"({"header": {"project_name": "x"}, "tilesets": [{"page": 0}]})", "has no \"name\""},
        {R"({"header": {"project_name": "x"}, "tilesets": [{"name": "a", "tile_count": 2, "tiles": [1]}]})",
         "holds 1 ids for 2 tiles of 1 frames"},
        {R"({"header": {"project_name": "x"}, "tilesets": [{"name": "a", "entry": 0}]})", "entry"},
        {R"({"header": {"project_name": "x"}, "rooms": [{"name": "r", "layers": [{"name": "l", "type": "tilemap",
            "width": 2, "height": 2, "tiles": [1, 2, 3]}]}]})",
         "holds 3 words for a tilemap of 2 by 2"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Build(c.json, &error)) << c.json;
        // The message is matched as a substring. A failure in loading would leave error empty and
        // fail here, so each refusal must come from the parser.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

} // namespace
