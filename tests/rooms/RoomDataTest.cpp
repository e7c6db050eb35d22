// ROOM entries written by the builder and read by the runner's reader: fields, views, placed
// instances, creation order, and the layer records with their elements.
#include "support/DataFileFixture.h"

#include "Files/Code/CodeTable.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room_Class.h"
#include "builder/Project.h"
#include "builder/Rooms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace qfbuild;

// Fixture for the tests that load a data file. A test describes rooms in builder structs or JSON,
// has them written and loaded through DataFileTest, then inspects the resulting CRoom assets
// through the Room_, Layer_ and DataFile_ calls. Rooms and objects live in global tables, so they
// are emptied after each test and the next one starts counting rooms from 0.
class RoomDataTest : public DataFileTest {
protected:
    void TearDown() override {
        Room_FreeAll();
        Object_FreeAll(); // descriptions with objects load them too
        DataFileTest::TearDown();
    }
    // Writes a header and the given rooms, then loads the result. A failed ASSERT in a helper
    // returns from the helper but not from the test that called it, so callers still check
    // Room_GetAsset for null before using a room. The order defaults to room 0 alone; pass a list
    // when the test is about room order.
    void LoadRooms(const std::vector<RoomDesc>& rooms, std::vector<std::int32_t> order = {0}) {
        DataFileWriter w;
        HeaderDesc h;
        h.projectName = "rooms";
        h.roomOrder = std::move(order);
        WriteHeader(w, h);
        WriteRooms(w, rooms);
        ASSERT_TRUE(Load(w.Finish(true))) << AllText();
    }
};

// Type 2 marks a layer that lists instance ids. The tests below use 1 for a background, 3 for
// assets, 4 for a tilemap and 6 for an effect.
LayerDesc InstanceLayer(const std::string& name, int id, int depth, std::vector<std::int32_t> ids) {
    LayerDesc l;
    l.name = name;
    l.id = id;
    l.depth = depth;
    l.type = 2;
    l.instances = std::move(ids);
    return l;
}

TEST_F(RoomDataTest, EntryFieldsViewsInstancesAndCreationOrder) {
    RoomDesc r;
    r.name = "rm_main";
    r.caption = "Main";
    r.width = 1366;
    r.height = 768;
    r.speed = 60;
    r.persistent = true;
    r.viewsEnabled = true;
    r.clearDisplay = false;
    // One view is described, but the loaded room still has an entry at index 1, which must read as
    // not visible.
    RoomViewDesc v;
    v.visible = true;
    v.viewW = 1366;
    v.follow = 3;
    r.views = {v};
    r.usesPhysics = true;
    r.gravityY = 10;
    r.pixelsToMetres = 0.05f;
    RoomInstanceDesc a, b;
    a.x = 10, a.y = 20, a.object = 0, a.id = 100001, a.colour = 0x80112233, a.xscale = 2;
    // An instance with object -1 still gets a record: the test expects two records further down.
    b.object = -1, b.id = 100002;
    r.instances = {a, b};
    // Deliberately the reverse of the instance list, so the check on creationOrder can't pass by
    // reading the ids in list order.
    r.creationOrder = {100002, 100001};
    r.layers = {InstanceLayer("la_10", 7, 100, {100001})};
    // A room that is not present still takes its index. Room_Count gives 2 while Room_Exists(1) is
    // false, and the name of such a slot reads as "<undefined>".
    RoomDesc gap;
    gap.present = false;
    LoadRooms({r, gap});

    ASSERT_EQ(Room_Count(), 2);
    EXPECT_FALSE(Room_Exists(1));
    EXPECT_STREQ(Room_GetName(1), "<undefined>");
    EXPECT_STREQ(Room_GetName(0), "rm_main");
    EXPECT_EQ(Room_FindByName("rm_main"), 0);
    // Room names are matched with case, unlike layer names: "LA_10" finds the layer "la_10" near
    // the end of this test.
    EXPECT_EQ(Room_FindByName("RM_MAIN"), -1);
    CRoom* room = Room_GetAsset(0);
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(room->caption, "Main");
    EXPECT_EQ(room->width, 1366);
    EXPECT_EQ(room->height, 768);
    EXPECT_TRUE(room->persistent);
    EXPECT_TRUE(room->viewsEnabled);
    EXPECT_FALSE(room->clearDisplay);
    EXPECT_TRUE(room->views[0]->visible);
    EXPECT_FLOAT_EQ(room->views[0]->viewW, 1366.0f);
    EXPECT_EQ(room->views[0]->followObject, 3);
    EXPECT_FALSE(room->views[1]->visible);
    // Each view entry gets its camera: its rectangle, centred, with the view-projection's inverse
    // mapping clip space back onto it.
    CCamera* camera = g_CameraManager.GetCamera(room->views[0]->cameraId);
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->width, 1366.0f);
    EXPECT_EQ(camera->target, 3);
    // Elements 12 and 13 hold the translation, which is the view's centre, and 0 and 5 hold half
    // its width and height. With a width of 1366, clip x of -1 gives viewX + 683 - 683 = viewX,
    // and clip x of 1 gives viewX + 1366, so the clip range covers the view exactly.
    const float* inv = camera->inverseViewProjection;
    EXPECT_NEAR(inv[12], room->views[0]->viewX + 683.0f, 1e-2);
    EXPECT_NEAR(inv[13], room->views[0]->viewY + room->views[0]->viewH / 2, 1e-2);
    EXPECT_NEAR(inv[0], 683.0f, 1e-2);
    EXPECT_NEAR(inv[5], room->views[0]->viewH / 2, 1e-2);
    // The physics world from the entry's fields, copied for a room in play.
    ASSERT_NE(room->physicsWorld, nullptr);
    EXPECT_FLOAT_EQ(room->physicsWorld->scale, 0.05f);
    EXPECT_FLOAT_EQ(room->physicsWorld->gravityY, 10.0f);
    {
        // The inner scope destroys the room in play before the asset checks below, which shows
        // that the asset's records and layers outlast a room built from it.
        CRoom inPlay;
        inPlay.BuildFromAsset(room, false, false);
        ASSERT_NE(inPlay.physicsWorld, nullptr);
        // The pointers must differ: the room in play owns a world with the same settings, so it
        // can be destroyed without taking the asset's world along.
        EXPECT_NE(inPlay.physicsWorld, room->physicsWorld);
        EXPECT_FLOAT_EQ(inPlay.physicsWorld->scale, 0.05f);
        // Each view of the room in play gets its own room copy of the asset view's camera.
        CCamera* copy = g_CameraManager.GetCamera(inPlay.views[0]->cameraId);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, camera);
        EXPECT_TRUE(copy->roomCopy);
        EXPECT_EQ(copy->target, 3);
        EXPECT_FLOAT_EQ(copy->inverseViewProjection[12], inv[12]);
        // This flag is global and outlives the room, so it is put back to false here and not
        // carried into later tests.
        g_RoomBuiltSinceStart = false;
    }
    ASSERT_EQ(room->instanceRecords.size(), 2u);
    // An instance record is read by byte offset: x at 0, the object number at 8, the id at 12 and
    // the code word at 16. These offsets are used throughout the tests below.
    EXPECT_EQ(DataFile_I32(room->instanceRecords[0] + 12), 100001);
    // The code words became code table slots whose units are empty (-1 named no code).
    EXPECT_EQ(Code_Get(DataFile_I32(room->instanceRecords[0] + 16)), nullptr);
    EXPECT_EQ(room->creationOrder, (std::vector<std::int32_t>{100002, 100001}));
    ASSERT_NE(Layer_FindByName(room, "LA_10"), nullptr);
    // Looking a layer up by id and by name must give the same CLayer, not two equal ones.
    EXPECT_EQ(Layer_FindById(room, 7), Layer_FindByName(room, "la_10"));
}

// The layout version decides which parts of the entry are read. The same description is loaded
// three times: layout 1 gives neither layers nor a creation order, layout 2 adds layers, and
// layout 4 has both.
TEST_F(RoomDataTest, LayoutVersionDecidesLayersAndCreationOrder) {
    struct Case {
        std::int16_t layout;
        bool layers, order;
    };
    for (const Case& c : {Case{1, false, false}, Case{2, true, false}, Case{4, true, true}}) {
        RoomDesc r;
        r.name = "r";
        r.layoutVersion = c.layout;
        RoomInstanceDesc a;
        a.object = 0, a.id = 100001;
        r.instances = {a};
        // The description sets no creationOrder, yet layout 4 must still give the room a non-empty
        // one, so the order doesn't depend on the description listing it.
        r.layers = {InstanceLayer("l", 1, 0, {100001})};
        // Loads again within one test, with no teardown in between, so room 0 has to be the one
        // from the latest load.
        LoadRooms({r});
        CRoom* room = Room_GetAsset(0);
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->layers.count > 0, c.layers) << c.layout;
        EXPECT_EQ(!room->creationOrder.empty(), c.order) << c.layout;
    }
}

TEST_F(RoomDataTest, EmptyInstanceListWritesZeroIntoTheEntry) {
    RoomDesc r;
    r.name = "empty";
    LoadRooms({r});
    CRoom* room = Room_GetAsset(0);
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(room->instanceRecords.empty());
    // With no instances, the word at offset 48 of the entry is zero, and the reader has to take
    // that as an empty list. The width of 640 checked next is the description's default, as none
    // was set.
    EXPECT_EQ(DataFile_U32(room->roomData + 48), 0u);
    EXPECT_EQ(room->width, 640);
}

TEST_F(RoomDataTest, RoomOrderNextAndPrevious) {
    RoomDesc r;
    r.name = "r";
    std::vector<RoomDesc> rooms(6, r);
    // Next and previous follow this list and not the room index: 3, then 0, then 5. Both ends give
    // -1, and so does room 4, which exists but isn't in the list. Room_CountExisting ignores the
    // list and counts all six.
    LoadRooms(rooms, {3, 0, 5});
    EXPECT_EQ(Room_GetFirst(), 3);
    EXPECT_EQ(Room_GetLast(), 5);
    EXPECT_EQ(Room_GetNext(3), 0);
    EXPECT_EQ(Room_GetNext(0), 5);
    EXPECT_EQ(Room_GetNext(5), -1);
    EXPECT_EQ(Room_GetNext(4), -1);
    EXPECT_EQ(Room_GetPrevious(0), 3);
    EXPECT_EQ(Room_GetPrevious(3), -1);
    EXPECT_EQ(Room_CountExisting(), 6);
}

TEST_F(RoomDataTest, LayerRecordsGiveLayersByDepthAndTheirElements) {
    RoomDesc r;
    r.name = "r";
    LayerDesc bg;
    bg.name = "Background";
    bg.id = 1;
    bg.type = 1;
    bg.depth = 1000;
    // The top byte is alpha and the lower three are the blend colour: 0x7F0000FF splits into alpha
    // 0x7F, which is 127 / 255 or about 0.498, and blend 0x0000FF.
    bg.bgColour = 0x7F0000FF;
    bg.bgSpeedType = 1;
    LayerDesc assets;
    assets.name = "assets";
    assets.id = 2;
    assets.type = 3;
    assets.depth = 50;
    LayerAssetSpriteDesc a, b;
    a.name = "A", b.name = "B";
    assets.sprites = {a, b};
    assets.tiles = {LayerAssetTileDesc{}};
    LayerDesc map;
    map.name = "tiles";
    map.id = 3;
    map.type = 4;
    map.depth = 60;
    map.tileset = 0;
    map.tilemapWidth = 3;
    map.tilemapHeight = 2;
    // Six words for a map of 3 by 2. Four equal words followed by two different ones make the data
    // hold both a repeated run and a literal run.
    map.tileWords = {5, 5, 5, 5, 1, 2};
    // A layer of type 5 with no elements. It must still appear in the layer list, with an element
    // count of 0.
    LayerDesc none = InstanceLayer("odd", 4, -10, {});
    none.type = 5;
    LayerDesc fx;
    fx.name = "fx";
    // The highest layer id in the room, and so the one that Layer_NextId has to pass.
    fx.id = 200;
    fx.type = 6;
    fx.depth = 0;
    fx.effectType = "_filter_tint";
    // The leading number is the parameter's kind: 0 for numbers, 1 for a colour, 2 for text. The
    // six entries end as four parameters: g_Strength with two values at 0, g_Tint at 1, g_Label at
    // 2 and g_Size at 3, because g_Name is dropped.
    fx.effectParams = {{0, "g_Strength", "0.5"}, {0, "g_Strength", "2"},  {1, "g_Tint", "#FF0000FF"},
                       {2, "g_Name", "a.png"},   {2, "g_Label", "hello"}, {0, "g_Size", "7f"}};
    r.layers = {bg, assets, map, none, fx};
    LoadRooms({r});
    CRoom* room = Room_GetAsset(0);
    ASSERT_NE(room, nullptr);
    // Depth ascends along the list.
    std::vector<std::string> names;
    for (CLayer* l = room->layers.first; l; l = l->next) names.push_back(l->name);
    // By depth: odd at -10, fx at 0, assets at 50, tiles at 60 and Background at 1000. The
    // description lists them in another order, so the list has to be sorted by the reader.
    EXPECT_EQ(names, (std::vector<std::string>{"odd", "fx", "assets", "tiles", "Background"}));
    EXPECT_EQ(Layer_FindByName(room, "odd")->count, 0);
    // A layer made afterwards gets an id above every room-data id.
    EXPECT_GT(Layer_NextId(), 200);

    CLayer* b0 = Layer_FindByName(room, "Background");
    ASSERT_EQ(b0->count, 1);
    auto* be = static_cast<CLayerBackgroundElement*>(b0->first);
    EXPECT_EQ(be->data->blend, 0x0000FFu);
    EXPECT_NEAR(be->data->alpha, 127.0f / 255.0f, 1e-6);
    // The background element takes the name of its layer, as the description gives it none of its
    // own.
    EXPECT_STREQ(be->name, "Background");

    // Each new non-instance element goes in front of the earlier ones: sprites A, B read as B, A,
    // and the tile (read first) ends last.
    CLayer* al = Layer_FindByName(room, "assets");
    std::vector<std::string> order;
    for (CLayerElement* e = al->first; e; e = e->next)
        order.push_back(e->kind == kLayerElementSprite ? e->name : "tile");
    EXPECT_EQ(order, (std::vector<std::string>{"B", "A", "tile"}));

    CLayer* fl = Layer_FindByName(room, "fx");
    ASSERT_NE(fl->effectInfo, nullptr);
    EXPECT_EQ(fl->effectInfo->ordinary, 0);
    ASSERT_EQ(fl->effectInfo->paramCount, 4); // the .png text is dropped, the two strengths merged
    EXPECT_EQ(fl->effectInfo->params[0].count, 2);
    // The values are untyped storage, read as floats for this parameter. The colour text #FF0000FF
    // becomes four of them, each byte divided by 255: 1, 0, 0, 1. The count is asserted before
    // they are read.
    const float* tint = static_cast<const float*>(fl->effectInfo->params[1].values);
    ASSERT_EQ(fl->effectInfo->params[1].count, 4);
    EXPECT_FLOAT_EQ(tint[0], 1);
    EXPECT_FLOAT_EQ(tint[1], 0);
    EXPECT_FLOAT_EQ(tint[2], 0);
    EXPECT_FLOAT_EQ(tint[3], 1);
    EXPECT_EQ(fl->effectInfo->params[2].valueKind, 4u);
    // A number's text is read as a script's number argument reads it: "7f" is not a number.
    EXPECT_TRUE(std::isnan(static_cast<const float*>(fl->effectInfo->params[3].values)[0]));

    // The room in play: copies in the definition's order, each again in front of the earlier
    // ones, so the sprites read A, B again; the tilemap words are decoded, its masks are not
    // copied (the copy has its pool's).
    auto* defined = static_cast<CLayerTilemapElement*>(Layer_FindByName(room, "tiles")->first);
    // Both values are set to something other than what the copy should hold, so a copy that
    // carried them over would show 0xFF and 3 where 0x7FFFFFFF and -1 are expected.
    defined->mask = 0xFF;
    defined->collisionMaskSprite = 3;
    CRoom play;
    Layer_CopyRoomLayers(&play, room);
    CLayer* pl = Layer_FindByName(&play, "assets");
    order.clear();
    for (CLayerElement* e = pl->first; e; e = e->next)
        order.push_back(e->kind == kLayerElementSprite ? e->name : "tile");
    // The source list reads B, A, tile. Copying in that order and putting each in front gives B,
    // then A B, then tile A B.
    EXPECT_EQ(order, (std::vector<std::string>{"tile", "A", "B"}));
    auto* tm = static_cast<CLayerTilemapElement*>(Layer_FindByName(&play, "tiles")->first);
    ASSERT_NE(tm->tiles, nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>(tm->tiles, tm->tiles + 6), (std::vector<std::uint32_t>{5, 5, 5, 5, 1, 2}));
    EXPECT_EQ(tm->mask, 0x7FFFFFFFu);
    EXPECT_EQ(tm->collisionMaskSprite, -1);
    // Element ids carry over to the copy.
    EXPECT_EQ(Layer_FindElement(&play, al->first->id, nullptr)->kind, al->first->kind);
}

TEST_F(RoomDataTest, RoomsAddedDuplicatedAndAssignedWhileRunning) {
    RoomDesc r;
    r.name = "r";
    r.speed = 45;
    RoomInstanceDesc a;
    a.object = 0, a.id = 100001, a.x = 5;
    r.instances = {a};
    LoadRooms({r, r});
    // A new room takes the next index, which also ends its name, and starts with a speed of 30 and
    // a width of 640. Room_Duplicate appends in the same way, and gives -1 when the source index
    // has no room.
    EXPECT_EQ(Room_Add(), 2);
    EXPECT_STREQ(Room_GetName(2), "__newroom2");
    EXPECT_EQ(Room_GetAsset(2)->speed, 30);
    EXPECT_EQ(Room_GetAsset(2)->width, 640);
    EXPECT_EQ(Room_Duplicate(0), 3);
    EXPECT_EQ(Room_Duplicate(9), -1);
    CRoom* copy = Room_GetAsset(3);
    ASSERT_EQ(copy->instanceRecords.size(), 1u);
    // The duplicate needs record storage of its own, since its records are added to and cleared
    // below while room 0 keeps its one record.
    EXPECT_NE(copy->instanceRecords[0], Room_GetAsset(0)->instanceRecords[0]);
    EXPECT_EQ(DataFile_I32(copy->instanceRecords[0]), 5);
    EXPECT_EQ(copy->speed, 45);
    // Read before the call, because adding a record takes the next instance id: the new record
    // must get last + 1.
    const std::int32_t last = Room_GetLastInstanceId();
    EXPECT_EQ(Room_AddInstanceRecord(copy, 7.9f, 1, 0), last + 1);
    EXPECT_EQ(copy->instanceRecords.size(), 2u);
    // Positions are stored as whole numbers and the fraction is cut off, not rounded: 7.9 is
    // stored as 7.
    EXPECT_EQ(DataFile_I32(copy->instanceRecords[1]), 7);
    Room_ClearInstanceRecords(copy);
    EXPECT_TRUE(copy->instanceRecords.empty());
    // The first argument is the room that is overwritten and the second is the source. A source
    // index with no room gives false.
    EXPECT_TRUE(Room_Assign(1, 3));
    EXPECT_FALSE(Room_Assign(1, 8));
    EXPECT_EQ(Room_GetAsset(1)->speed, 45);
    // An assigned asset room takes the source's records but makes no live instance of them: one
    // would sit in the id map and its object's lists under the id that the source's own instance
    // takes when that room is played.
    EXPECT_TRUE(Room_Assign(2, 0));
    CRoom* assigned = Room_GetAsset(2);
    EXPECT_EQ(assigned->instanceRecords.size(), 1u);
    EXPECT_EQ(assigned->active.count, 0);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    EXPECT_EQ(Instance_IdMapCount(), 0);
}

// The same path starting from a JSON description. The first instance has no id and gets
// last_instance_id + 1 = 100001, which creation_order and the layer already refer to. The second
// names id 100050, so the last instance id rises to 100050. An object may be given by name or by
// index, and a null room keeps its index without existing.
TEST_F(RoomDataTest, DescriptionRoomsBuildIntoTheRoomChunk) {
    const std::string json = R"({
        "header": { "project_name": "p", "room_order": [0, 1], "last_instance_id": 100000 },
        "objects": [{ "name": "ob_x" }, { "name": "ob_y" }, { "name": "ob_z" }],
        "rooms": [
          { "name": "rm_a", "width": 1280, "height": 720, "persistent": false,
            "instances": [{ "x": 4, "y": 5, "object": "ob_z" }, { "object": 0, "id": 100050 }],
            "creation_order": [100050, 100001],
            "layers": [{ "name": "la_10", "id": 3, "type": "instances", "depth": -100,
                         "instances": [100001, 100050] }] },
          null
        ] })";
    Project project;
    std::string error;
    ASSERT_TRUE(Project_Parse(json, "p.json", ".", project, error)) << error;
    EXPECT_EQ(project.header.lastInstanceId, 100050);
    ASSERT_TRUE(Load(Project_Build(project))) << AllText();
    ASSERT_EQ(Room_Count(), 2);
    EXPECT_FALSE(Room_Exists(1));
    CRoom* room = Room_GetAsset(0);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->width, 1280);
    ASSERT_EQ(room->instanceRecords.size(), 2u);
    EXPECT_EQ(DataFile_I32(room->instanceRecords[0] + 12), 100001);
    // "ob_z" is the third object, so its name is resolved to index 2.
    EXPECT_EQ(DataFile_I32(room->instanceRecords[0] + 8), 2);
    EXPECT_EQ(room->creationOrder, (std::vector<std::int32_t>{100050, 100001}));
    EXPECT_EQ(Layer_FindByName(room, "la_10")->count, 2);
    EXPECT_EQ(Room_GetLastInstanceId(), 100050);

    const std::string bad = R"({ "header": { "project_name": "p" },
        "rooms": [{ "name": "r", "layers": [{ "name": "l", "type": "wall" }] }] })";
    EXPECT_FALSE(Project_Parse(bad, "p.json", ".", project, error));
    EXPECT_NE(error.find("unknown layer type \"wall\""), std::string::npos) << error;
}

// Sprites and text items of an assets layer, and UI layers, from a description; bad ones are
// refused with the entry that is wrong.
TEST_F(RoomDataTest, DescriptionAssetLayersAndUILayers) {
    const std::string json = R"({
        "header": { "project_name": "p", "room_order": [0] },
        "objects": [{ "name": "ob_x" }],
        "rooms": [{ "name": "rm_a", "layers": [{ "name": "la_assets", "type": "assets",
            "sprites": [{ "sprite": 2, "x": 4, "y": 5, "frame": 1, "name": "spr_star" }],
            "texts": [{ "font": 1, "text": "Hello", "x": 7, "y": 8, "frame_width": 40, "wrap": true }] }] }],
        "ui_layers": [{ "name": "hud", "draw_space": "view", "flex": { "direction": "row", "padding": [1, 2, 3, 4] },
            "children": [{ "type": "panel", "name": "bar", "width": "50%", "height": "auto",
                           "margin": [0, "auto", null, 2],
                           "children": [{ "type": "instance", "object": "ob_x", "id": 100007 },
                                        { "type": "text", "font": 0, "text": "Hi", "anchor": 4 }] }] }] })";
    Project project;
    std::string error;
    ASSERT_TRUE(Project_Parse(json, "p.json", ".", project, error)) << error;
    ASSERT_EQ(project.uiLayers.size(), 1u);
    const UILayerDesc& hud = project.uiLayers[0];
    // Words in the description become numbers here: "view" is 2 for the draw space and "row" is 2
    // for the flex direction. For lengths, unit 2 is a percentage, 3 is "auto", and 0 is what a
    // null entry leaves.
    EXPECT_EQ(hud.drawSpace, 2u);
    EXPECT_EQ(hud.flex.flexDirection, 2u);
    EXPECT_EQ(hud.flex.padding[3].value, 4);
    ASSERT_EQ(hud.children.size(), 1u);
    const UINodeDesc& bar = hud.children[0];
    EXPECT_EQ(bar.width.unit, 2u);
    EXPECT_EQ(bar.height.unit, 3u);
    EXPECT_EQ(bar.margin[1].unit, 3u);
    EXPECT_EQ(bar.margin[2].unit, 0u);
    ASSERT_EQ(bar.children.size(), 2u);
    // The object's name is resolved to its index while parsing, before anything is built.
    EXPECT_EQ(bar.children[0].asset, 0);
    EXPECT_EQ(bar.children[0].instanceId, 100007);
    EXPECT_EQ(bar.children[1].text, "Hi");
    ASSERT_TRUE(Load(Project_Build(project))) << AllText();
    CLayer* layer = Layer_FindByName(Room_GetAsset(0), "la_assets");
    ASSERT_NE(layer, nullptr);
    std::vector<std::uint32_t> kinds;
    for (CLayerElement* e = layer->first; e; e = e->next) {
        kinds.push_back(e->kind);
        if (e->kind == kLayerElementSprite) {
            auto* sprite = static_cast<CLayerSpriteElement*>(e);
            EXPECT_EQ(sprite->sprite, 2);
            EXPECT_EQ(sprite->x, 4);
            EXPECT_EQ(sprite->imageIndex, 1);
        }
        if (e->kind == kLayerElementText) {
            auto* text = static_cast<CLayerTextElement*>(e);
            EXPECT_STREQ(text->text, "Hello");
            EXPECT_EQ(text->font, 1);
        }
    }
    // Sorted because this test is about which elements exist, not their order in the list. The
    // expected list must be in ascending order too, so it relies on the sprite kind having a lower
    // value than the text kind.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::uint32_t>{kLayerElementSprite, kLayerElementText}));

    // The body is a top-level member spliced into an otherwise valid description, and the message
    // is a part of the error text that must appear. Several messages include the path to the
    // entry, such as ui_layers[0] or children[0].width.
    struct Bad {
        const char* body;
        const char* message;
    };
    const Bad bad[] = {
        {R"("ui_layers": [{ "children": [] }])", "ui_layers[0]: has no \"name\""},
        {R"("ui_layers": [{ "name": "a" }, { "name": "a" }])", "duplicate name \"a\""},
        {R"("ui_layers": [{ "name": "a", "draw_space": "screen" }])", "unknown value \"screen\""},
        {R"("ui_layers": [{ "name": "a", "children": [{ "type": "button" }] }])", "unknown value \"button\""},
        {R"("ui_layers": [{ "name": "a", "children": [{ "type": "panel", "width": "wide" }] }])",
         "children[0].width: expected a number, a percentage"},
        {R"("ui_layers": [{ "name": "a", "children": [{ "type": "panel", "margin": [1, 2] }] }])",
         "expected four lengths"},
        {R"("ui_layers": [{ "name": "a", "children": [{ "type": "sprite" }] }])", "has no \"sprite\""},
        {R"("ui_layers": [{ "name": "a", "children": [{ "type": "instance", "object": "ob_none" }] }])",
         "no object \"ob_none\""},
        {R"("ui_layers": [{ "name": "a", "children": [{ "type": "sprite", "sprite": 0, "id": 100001 }] }])",
         "\"id\" belongs to instances"},
        {R"("rooms": [{ "name": "r", "layers": [{ "name": "l", "texts": [{ "text": "x" }] }] }])",
         "texts[0]: has no \"font\""},
    };
    for (const Bad& b : bad) {
        // The description has one object, ob_x, so that an instance naming ob_none fails on the
        // name and not for want of an object list.
        const std::string text =
            std::string(R"({ "header": { "project_name": "p" }, "objects": [{ "name": "ob_x" }], )") + b.body + "}";
        Project p;
        EXPECT_FALSE(Project_Parse(text, "p.json", ".", p, error)) << b.body;
        EXPECT_NE(error.find(b.message), std::string::npos) << error;
    }
    // Panels nested past the JSON reader's depth are refused, not read on the stack.
    std::string deep = R"({ "type": "panel" })";
    // Each pass wraps the previous text in one more panel, and each panel adds an object and an
    // array. After 300 passes the JSON is about 600 levels deep.
    for (int i = 0; i < 300; ++i) deep = R"({ "type": "panel", "children": [)" + deep + "] }";
    Project p;
    EXPECT_FALSE(Project_Parse(R"({ "header": { "project_name": "p" }, "ui_layers": [{ "name": "a", "children": [)" +
                                   deep + "] }] }",
                               "p.json", ".", p, error));
    EXPECT_NE(error.find("nesting too deep"), std::string::npos) << error;
}

// Needs no data file, so it is a plain TEST. Packed tiles are a sequence of runs, each starting
// with a count byte. With the top bit set, the low seven bits plus one say how often the single
// word that follows is repeated; with it clear, the byte says how many literal words follow.
TEST(LayerTiles, RunsDecodeToWords) {
    struct Case {
        std::vector<std::uint8_t> packed;
        // The number of words the output has room for. It can be smaller than described, which is
        // the decoder's return value and counts the words the runs stand for.
        int expected;
        std::vector<std::uint32_t> words;
        int described;
    };
    // Gives a word as four bytes, lowest first: 9 becomes 09 00 00 00.
    auto w = [](std::uint32_t v) {
        return std::vector<std::uint8_t>{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                         std::uint8_t(v >> 24)};
    };
    auto cat = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> out;
        for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Traced through: 0x83 is 3 + 1 = 4 copies of 9, and 0x02 is two literal words. 0x01 then 0x81
    // gives the literal 7 and two copies of 3. 0x85 describes six words for a buffer of three, so
    // three are written and 6 is returned.
    const Case cases[] = {
        {cat({{0x83}, w(9)}), 4, {9, 9, 9, 9}, 4},
        {cat({{0x02}, w(1), w(2)}), 2, {1, 2}, 2},
        {cat({{0x01}, w(7), {0x81}, w(3)}), 3, {7, 3, 3}, 3},
        {cat({{0x85}, w(4)}), 3, {4, 4, 4}, 6},      // more described than expected: the rest is dropped
        {cat({{0x00}, {0x81}, w(3)}), 2, {3, 3}, 2}, // a literal run of no words, then the next run
    };
    for (const Case& c : cases) {
        // Sized to exactly the expected count, so the decoder must stop writing there even when a
        // run goes on.
        std::vector<std::uint32_t> out(c.expected, 0);
        EXPECT_EQ(Layer_DecodeTiles(c.packed.data(), out.data(), c.expected), c.described);
        EXPECT_EQ(out, c.words);
    }
    // The builder's packing decodes back to the same words.
    const std::vector<std::uint32_t> words = {1, 1, 1, 2, 3, 4, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const auto packed = qfbuild::PackTileWords(words);
    std::vector<std::uint32_t> out(words.size());
    // The returned count matters here: the output starts as zeros, so the trailing zeros would
    // compare equal even if they had never been decoded.
    EXPECT_EQ(Layer_DecodeTiles(packed.data(), out.data(), int(words.size())), int(words.size()));
    EXPECT_EQ(out, words);
}

} // namespace
