// Tilesets read from a builder-made BGND chunk, and the tilemap and tile word built-ins on a room
// of the test's own: cells, pixels, masks, resizing, the target room, and every message.
#include "support/BuiltinFixture.h"

#include "Files/Background/Background_Chunk.h"
#include "Files/Room/Layer_Internal.h"
#include "Files/Room/Layer_Services.h"
#include "builder/Tilesets.h"
#include "Files/Motion/Tilemap_Collision.h"
#include "Platform/MemoryManager.h"
#include "support/SpriteTestSupport.h"

namespace {

using test_world::Obj;

// Reads the BGND chunk of a builder-made file (the image is kept: the tilesets point into it).
void LoadTilesets(std::vector<std::uint8_t>& image, const std::vector<qfbuild::TilesetDesc>& tilesets) {
    // Runs the tilesets through the real writer and then picks the one chunk out of the finished
    // file, so the tests need no full data file load.
    qfbuild::DataFileWriter w;
    qfbuild::WriteTilesets(w, tilesets);
    image = w.Finish(true);
    // The walk starts behind the file's 8-byte outer header. A chunk is a 4-byte name, a 4-byte
    // length and its body, so the next one begins 8 + length bytes further on.
    std::size_t at = 8;
    while (at + 8 <= image.size() && std::memcmp(&image[at], "BGND", 4) != 0) {
        std::uint32_t len;
        std::memcpy(&len, &image[at + 4], 4);
        at += 8 + len;
    }
    std::uint32_t len;
    std::memcpy(&len, &image[at + 4], 4);
    // The reader is given the chunk's body, past its name and length, together with the body's
    // size and the start of the whole image.
    Background_Load(image.data() + at + 8, len, image.data());
}

// A 128 x 64 sheet of 32 x 32 tiles: 4 columns by 2 rows make the 8 tiles. The tile table has one
// entry for each tile and frame, 8 x 2 = 16, ordered by tile: the entry for tile t in frame f is
// at t * 2 + f.
qfbuild::TilesetDesc Tiles32() {
    qfbuild::TilesetDesc t;
    t.name = "ts_ground";
    t.page = 3;
    t.pageWidth = 128;
    t.pageHeight = 64;
    t.tileWidth = t.tileHeight = 32;
    t.columns = 4;
    t.tileCount = 8;
    t.frameCount = 2;
    t.frameLengthMicros = 125000;
    t.sprite = 7;
    // Tile 1 animates 1, 2; tile 2 shows itself; tile 3 is empty; the rest are the tile, then 0.
    t.tileIds = {0, 0, 1, 2, 2, 2, 0, 0, 4, 0, 5, 0, 6, 0, 7, 0};
    return t;
}

// Gives each test a freshly loaded tileset table, with the full tileset at index 0 and the bare
// one at index 1, and a room with a single layer to put tilemaps on. The collision tests further
// down build on the same set-up.
class TilemapTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Layer_InitPools();
        g_TilemapGlobalMask = 0x7FFFFFFF; // it lives for the run: a test's mask must not reach the next
        // Another global that outlives a test. At -1 the layer built-ins used here work on the
        // room that m_world loads.
        g_LayerTargetRoom = -1;
        Function_Layer_Register();
        // The second tileset has neither tiles nor a page entry, so the tests can see what the
        // getters answer when that data is absent.
        qfbuild::TilesetDesc plain;
        plain.name = "ts_plain";
        plain.hasTiles = false;
        plain.hasPageEntry = false;
        LoadTilesets(m_image, {Tiles32(), plain});
        m_world.Load({Obj("o")});
        // The layer belongs to the room, so it can be made only once the world has been loaded.
        m_layer = Layer_Create(&m_world.Room(), 0, "la_tiles", kLayerKindOrdinary);
    }
    void TearDown() override {
        // The tilesets go while m_image still exists, since they point into it; the member itself
        // is destroyed after TearDown.
        Background_FreeAll();
        BuiltinFixture::TearDown();
    }
    // A 3 x 2 tilemap of tileset 0 at (10, 20) on the test layer.
    double NewMap(double tileset = 0, double w = 3, double h = 2) {
        // The layer was created as la_tiles. The upper case here means that making a map also
        // relies on the lookup by name ignoring case.
        return CallNum("layer_tilemap_create", {Str("LA_TILES"), Num(10), Num(20), Num(tileset), Num(w), Num(h)});
    }
    // Must live as long as the tilesets loaded from it, which is why it is a member and not a
    // local of SetUp.
    std::vector<std::uint8_t> m_image;
    CLayer* m_layer = nullptr;
};

TEST_F(TilemapTest, TilesetTableAndInfo) {
    EXPECT_EQ(Background_Find("ts_plain"), 1);
    EXPECT_EQ(Background_Find("nope"), -1);
    EXPECT_EQ(CallText("tileset_get_name", {Num(0)}), "\"ts_ground\"");
    // An index past the table gives a text that reads <undefined>, quotes and all, while
    // tileset_get_info below gives the value undefined.
    EXPECT_EQ(CallText("tileset_get_name", {Num(5)}), "\"<undefined>\"");
    EXPECT_EQ(CallText("tileset_get_info", {Num(9)}), "undefined");
    // The tileset is passed as a reference here and as a plain number elsewhere; both are
    // accepted. Base + 13 is the type that tilemap_get_tileset shows as 100000d.
    const RValue info = Call("tileset_get_info", {Ref(REFTYPE_ASSET_BASE + 13, 0)});
    ASSERT_EQ(info.Kind(), VALUE_OBJECT);
    // The lookup adds a member that is not there, so an absent name shows as "unset" and does not
    // give a null pointer. The check on the quiet tiles below depends on this.
    auto member = [&](const char* name) { return Show(*ZDObjectBase_FindOrAddMember(info.pObject, name)); };
    EXPECT_EQ(member("width"), "128");
    EXPECT_EQ(member("texture"), "3");
    EXPECT_EQ(member("tile_count"), "8");
    // The description's 125000 microseconds are reported here in milliseconds, 125000 / 1000 =
    // 125. Tileset_GetAnimation below still gives microseconds.
    EXPECT_EQ(member("frame_length_ms"), "125");
    EXPECT_EQ(member("sprite_index"), "7");
    ZDObjectBase* frames = ZDObjectBase_FindOrAddMember(info.pObject, "frames")->pObject;
    // The frames struct is keyed by the tile's number as text, and its value lists what the tile
    // shows in each frame: tile 1 has the table entries 1 and 2.
    EXPECT_EQ(Show(*ZDObjectBase_FindOrAddMember(frames, "1")), "[1,2]");
    // A tile that shows only itself, an empty one and tile 0 are left out.
    for (const char* quiet : {"0", "2", "3", "4"})
        EXPECT_EQ(Show(*ZDObjectBase_FindOrAddMember(frames, quiet)), "unset") << quiet;
    // The entry without a tile layout has it all 0.
    const RValue plain = Call("tileset_get_info", {Num(1)});
    EXPECT_EQ(Show(*ZDObjectBase_FindOrAddMember(plain.pObject, "tile_width")), "0");
    EXPECT_EQ(Show(*ZDObjectBase_FindOrAddMember(plain.pObject, "texture")), "-1");
    int frameCount = 0;
    std::int64_t micros = 0;
    EXPECT_TRUE(Tileset_GetAnimation(0, &frameCount, &micros));
    EXPECT_EQ(micros, 125000);
}

TEST_F(TilemapTest, TilesetTexturesAndUVs) {
    // Tileset 1 has no page entry: its texture is its own id, its UVs the default ones.
    const RValue texture = Call("tileset_get_texture", {Num(1)});
    // The answer is a pointer value that carries the number -1, so it is compared with a pointer
    // made from that number and not with a real address.
    EXPECT_EQ(texture.Kind(), VALUE_PTR);
    EXPECT_EQ(texture.ptr, reinterpret_cast<void*>(std::intptr_t(-1)));
    EXPECT_EQ(CallText("tileset_get_uvs", {Num(1)}), "[0,0,1,1,0,0,1,1]");
    // Checked before the calls with a bad index: a tileset without a page entry is answered with
    // defaults and is no error.
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(CallText("tileset_get_texture", {Num(9)}), "undefined");
    EXPECT_EQ(CallText("tileset_get_uvs", {Num(9)}), "undefined");
    const std::vector<std::string> errors = Errors();
    // Reading the errors also empties the list, so these two come from the two calls just made, in
    // call order.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Trying to get texture from non-existing tileset."), std::string::npos);
}

TEST_F(TilemapTest, FreeAndRestore) {
    // True means there was a tileset to free. The second call on the same index answers false.
    EXPECT_TRUE(Background_Free(0));
    EXPECT_EQ(Background_Get(0), nullptr);
    EXPECT_EQ(CallText("tileset_get_info", {Num(0)}), "undefined");
    EXPECT_EQ(Background_Find("ts_ground"), -1);
    EXPECT_FALSE(Background_Free(0));
    // The tileset returns under its old index with its name and tile count, and the test does not
    // load the chunk again.
    Background_Restore(0);
    ASSERT_NE(Background_Get(0), nullptr);
    EXPECT_EQ(Background_Find("ts_ground"), 0);
    EXPECT_EQ(Background_Get(0)->tileCount, 8);
    // Emptied for the next data file, the table has nothing left to restore.
    Background_Free(0);
    // Freeing one tileset keeps its place in the table, which is what makes a restore possible.
    // Freeing everything drops the table as well, so index 0 is then out of range and the restore
    // does nothing.
    Background_FreeAll();
    EXPECT_EQ(Background_CountLoaded(), 0);
    Background_Restore(0);
    EXPECT_EQ(Background_Get(0), nullptr);
    EXPECT_EQ(Background_Count(), 0);
}

TEST_F(TilemapTest, DamagedChunkIsReportedNotRead) {
    // SetUp has already loaded two tilesets; without this the counts below could be theirs.
    Background_FreeAll();
    // A count of tilesets the chunk cannot hold, and an entry offset outside the chunk.
    std::vector<std::uint8_t> image(64, 0);
    const std::uint32_t count = 1000;
    std::memcpy(&image[8], &count, 4);
    // The chunk body is the 16 bytes from offset 8: the count and room for three more words. A
    // list of 1000 offsets would need 4000 bytes, so no table is made.
    Background_Load(image.data() + 8, 16, image.data());
    EXPECT_EQ(Background_Count(), 0);
    // The entry's offset is the word right after the count. 5000 lies beyond the 16-byte chunk and
    // also beyond the 64-byte image.
    const std::uint32_t one = 1, far = 5000;
    std::memcpy(&image[8], &one, 4);
    std::memcpy(&image[12], &far, 4);
    Background_Load(image.data() + 8, 16, image.data());
    // The count is the number of places in the table, not of tilesets read: the bad entry keeps
    // its place and is answered with null.
    EXPECT_EQ(Background_Count(), 1);
    EXPECT_EQ(Background_Get(0), nullptr);
    EXPECT_NE(Output().find("Chunk BGND: entry 0 lies outside the chunk"), std::string::npos);
}

TEST_F(TilemapTest, CellsMasksAndWords) {
    // Made by a direct call and not with NewMap, because the kind of the returned value is checked
    // too. The calls after it pass the id as a plain number.
    const RValue map = Call("layer_tilemap_create", {Str("LA_TILES"), Num(10), Num(20), Num(0), Num(3), Num(2)});
    EXPECT_EQ(map.Kind(), VALUE_REF);
    const double id = map.v32;
    // The cases run in order on one map and build on each other: a get reads what an earlier set
    // stored, so they can't be reordered freely.
    struct Case {
        const char* name;
        std::vector<RValue> args;
        std::string expected;
    };
    // In a tile word 0x10000000 is mirror, 0x20000000 flip and 0x40000000 rotate, with the index
    // in the low bits. Mirroring word 1 gives 0x10000001 = 268435457; 0.6 counts as true and 0.5
    // as false. Rotating 0x80000000 gives 0xC0000000, shown as the signed -1073741824. Pixels are
    // measured from the map's origin (10, 20): pixel (80, 55) is (70, 35) into the map, cell (2,
    // 1), and y 19 is one above it, so row -1 and not 0.
    const std::vector<Case> cases = {
        {"tilemap_get_width", {Num(id)}, "3"},
        {"tilemap_get_tileset", {Num(id)}, "ref 100000d 0"},
        {"tilemap_get_tile_width", {Num(id)}, "32"},
        {"tilemap_set", {Num(id), Num(5), Num(1), Num(1)}, "true"},
        {"tilemap_get", {Num(id), Num(1), Num(1)}, "5"},
        {"tilemap_set", {Num(id), Num(8), Num(0), Num(0)}, "false"},                  // index = tile count
        {"tilemap_set", {Num(id), Num(double(0x90000003u)), Num(0), Num(0)}, "true"}, // bit 31 kept
        {"tilemap_get", {Num(id), Num(0), Num(0)}, "2415919107"},
        {"tilemap_set", {Num(id), Num(1), Num(3), Num(0)}, "false"}, // outside the map: no message
        {"tilemap_get", {Num(id), Num(-1), Num(0)}, "-1"},
        {"tilemap_get_at_pixel", {Num(id), Num(10.5), Num(20)}, "2415919107"},
        {"tilemap_get_at_pixel", {Num(id), Num(10 + 96), Num(20)}, "-1"}, // right edge
        {"tilemap_get_cell_x_at_pixel", {Num(id), Num(42), Num(20)}, "1"},
        {"tilemap_get_cell_y_at_pixel", {Num(id), Num(42), Num(19)}, "-1"},
        {"tilemap_set_at_pixel", {Num(id), Num(6), Num(80), Num(55)}, "true"},
        {"tilemap_get", {Num(id), Num(2), Num(1)}, "6"},
        {"tile_set_index", {Num(double(0x30000001u) - 4294967296.0), Num(5)}, "805306373"},
        {"tile_set_mirror", {Num(1), Num(0.6)}, "268435457"},
        {"tile_set_mirror", {Num(268435457), Num(0.5)}, "1"},
        {"tile_set_rotate", {Num(-2147483647 - 1), Num(1)}, "-1073741824"},
        {"tile_get_empty", {Num(0x20000000)}, "1"},
        {"tile_get_flip", {Num(0x20000000)}, "1"},
        {"tile_get_index", {Num(0x10000007)}, "7"},
        {"tile_set_empty", {Num(0x10000007)}, "268435456"},
    };
    for (const Case& c : cases) EXPECT_EQ(Show(Call(c.name, c.args)), c.expected) << c.name;
    // This comes from the set with index 8: the tileset has 8 tiles, so 7 is the last valid index.
    EXPECT_NE(Output().find("tilemap_set() - tile index outside tile set size"), std::string::npos);
    // With the global mask at 0xFF only the low bits of the index are checked.
    Call("tilemap_set_global_mask", {Num(0xFF)});
    // 0x101 is 257, far past the 8 tiles, but 0x101 & 0xFF is 1, which passes the check.
    EXPECT_EQ(CallText("tilemap_set", {Num(id), Num(0x101), Num(0), Num(0)}), "true");
    NewMap(); // an element taken from its pool leaves the global mask as it is
    EXPECT_EQ(CallText("tilemap_get_global_mask"), "255");
    // Clearing writes the given word to the cells. Cell (2, 1), read next, held 6 until now.
    Call("tilemap_clear", {Num(id), Num(4)});
    EXPECT_EQ(CallText("tilemap_get", {Num(id), Num(2), Num(1)}), "4");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TilemapTest, ACollisionMaskSpriteIsMeasuredAgainstTheTilesetSprite) {
    // The tileset's sprite 7 is 128 x 64; sprite 1 has its size (and another box), sprite 2 not.
    std::vector<std::optional<test_support::TestSprite>> sprites(8, std::nullopt);
    // The first two numbers are the size and the other four the box. Only the size is compared
    // with the tileset's sprite, so the different box is no error.
    sprites[1] = test_support::TestSprite{128, 64, 4, 4, 20, 20};
    sprites[2] = test_support::TestSprite{64, 64, 0, 0, 63, 63};
    sprites[7] = test_support::TestSprite{128, 64, 0, 0, 127, 63};
    test_support::SetTestSprites(sprites);
    const double id = NewMap();
    // With no mask set, the answer is the sprite of the tileset itself.
    EXPECT_EQ(CallText("layer_tilemap_get_colmask", {Num(id)}), "ref 1000001 7");
    // The setter answers 0 whether or not the sizes match, so the error list is what tells the two
    // cases apart.
    EXPECT_EQ(CallNum("layer_tilemap_set_colmask", {Num(id), Num(1)}), 0);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(CallText("layer_tilemap_get_colmask", {Num(id)}), "ref 1000001 1");
    // Another size is reported and the sprite stored all the same.
    EXPECT_EQ(CallNum("layer_tilemap_set_colmask", {Num(id), Num(2)}), 0);
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("layer_tilemap_set_colmask size mismatch, expecting 128 by 64 and received 64 by 64"),
              std::string::npos);
    EXPECT_EQ(CallText("layer_tilemap_get_colmask", {Num(id)}), "ref 1000001 2");
    // The sprites were set by this test and the fixture's TearDown does not remove them.
    Sprite_Init();
}

TEST_F(TilemapTest, LayerOffsetMovesTheCells) {
    const double id = NewMap();
    // The map's left edge moves from 10 to 10 + 32 = 42, so pixel 42 is now in column 0. Without
    // the offset it is in column 1.
    m_layer->xoffset = 32;
    EXPECT_EQ(CallNum("tilemap_get_cell_x_at_pixel", {Num(id), Num(10 + 32), Num(20)}), 0);
}

TEST_F(TilemapTest, ResizeKeepsTheTopLeftBlock) {
    const double id = NewMap();
    // Cells are stored row by row, so cell (2, 1) is at 1 * 3 + 2 = 5 in a map 3 wide and at 1 * 5
    // + 2 = 7 in one 5 wide. A resize has to move rows, not just lengthen the storage.
    Call("tilemap_set", {Num(id), Num(3), Num(2), Num(1)});
    Call("tilemap_set", {Num(id), Num(1), Num(0), Num(0)});
    Call("tilemap_set_width", {Num(id), Num(5)});
    EXPECT_EQ(CallNum("tilemap_get", {Num(id), Num(2), Num(1)}), 3);
    EXPECT_EQ(CallNum("tilemap_get", {Num(id), Num(4), Num(1)}), 0);
    // A width of 0 is raised to 1, which leaves the first column and its cell (0, 0).
    Call("tilemap_set_width", {Num(id), Num(0)});
    EXPECT_EQ(CallNum("tilemap_get_width", {Num(id)}), 1);
    EXPECT_EQ(CallNum("tilemap_get", {Num(id), Num(0), Num(0)}), 1);
}

TEST_F(TilemapTest, MissingTilemapsAndTilesets) {
    // Both calls still give an element; what is missing shows up only when the map is used.
    const double noTiles = NewMap(9);     // no such tileset
    const double empty = NewMap(0, 0, 4); // no storage
    struct Case {
        const char* name;
        std::vector<RValue> args;
        std::string result;
        const char* error;   // null: none
        const char* warning; // null: none
    };
    // Three kinds of absence are kept apart: an id that names no tilemap is a warning at most, a
    // map without storage or tileset is an error where that part is needed, and a wrong argument
    // count is an error. A set on the map without a tileset takes index 99999, as there is no tile
    // count to check against.
    const std::vector<Case> cases = {
        {"tilemap_get", {Num(777), Num(0), Num(0)}, "-1", nullptr, "tilemap_get() - couldn't find specified tilemap"},
        {"tilemap_get", {Num(empty), Num(0), Num(0)}, "-1", "tilemap_get() - tilemap element corrupted", nullptr},
        {"tilemap_get_at_pixel",
         {Num(noTiles), Num(0), Num(0)},
         "-1",
         "tilemap_get_at_pixel() - could not find tileset for this map",
         nullptr},
        {"tilemap_set", {Num(noTiles), Num(99999), Num(0), Num(0)}, "true", nullptr, nullptr}, // no index check
        {"tilemap_set",
         {Num(empty), Num(1), Num(0), Num(0)},
         "false",
         nullptr,
         "tilemap_set() - tilemap is 0 by 0, not setting anything"},
        {"tilemap_set", {Num(1)}, "false", "tilemap_set() - wrong number of arguments", nullptr},
        {"tilemap_get_tile_height",
         {Num(noTiles)},
         "-1",
         "tilemap_get_tile_height() - could not find tileset for this map",
         nullptr},
        {"tilemap_get_x", {Num(777)}, "-1", nullptr, nullptr},
        {"tile_get_index", {}, "-1", "tilemap_tile_get_index() - wrong number of arguments", nullptr},
        {"layer_tilemap_create",
         {Str("nope"), Num(0), Num(0), Num(0), Num(1), Num(1)},
         "ref 100000c -1",
         "layer_tilemap_create() - could not find specified layer in current room",
         nullptr},
        {"layer_tilemap_exists",
         {Str("nope"), Num(1)},
         "0",
         nullptr,
         "layer_tilemap_exists() - specified tilemap not found"},
        {"draw_tile",
         {Num(0), Num(8), Num(0), Num(0), Num(0)},
         "-1",
         nullptr,
         "draw_tile() - tile index outside tile set count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Show(Call(c.name, c.args)), c.result);
        // Copied before the errors are read and the output is emptied, so the warning can still be
        // looked for afterwards.
        const std::string out = m_console.text + m_debug.text;
        const std::vector<std::string> errors = Errors();
        if (c.error)
            EXPECT_EQ(errors, std::vector<std::string>{c.error});
        else
            EXPECT_TRUE(errors.empty());
        // Called to empty the captured text, so that one case's warning can't satisfy the next
        // case.
        Output();
        // A warning is searched for as a part of the output, while an error must match in full and
        // be the only one.
        if (c.warning) {
            EXPECT_NE(out.find(c.warning), std::string::npos) << out;
        }
    }
}

TEST_F(TilemapTest, LayerLookupsAndDestroy) {
    const double id = NewMap();
    EXPECT_EQ(CallNum("layer_tilemap_exists", {Str("la_tiles"), Num(id)}), 1);
    EXPECT_EQ(CallText("layer_tilemap_get_id", {Ref(REFTYPE_LAYER, m_layer->id)}),
              "ref 100000c " + std::to_string(int(id)));
    Call("layer_tilemap_destroy", {Num(id)}); // the room in play: removed at the pending pass
    // The element is still waiting for the pending pass, but the built-ins already treat it as
    // gone.
    EXPECT_EQ(CallNum("tilemap_get_width", {Num(id)}), -1);
    Layer_ProcessPending(&m_world.Room());
    EXPECT_EQ(CallNum("layer_tilemap_exists", {Str("la_tiles"), Num(id)}), 0);
}

} // namespace

// ---- Collisions against the tiles' shapes

namespace {
// The tileset's sprite (7): a 128 x 64 image whose cell of tile 2 (x 64..95, y 0..31) is solid only
// in its left 8 columns; sprite 0, a 4 x 4 box, is the instances' sprite.
void MakeMaskSprites(bool precise) {
    // Tile 2 is the third cell of the sheet's top row, so it starts at x 2 * 32 = 64. Its solid
    // strip, 64..71, is what the precise checks below hit or miss.
    std::vector<std::optional<test_support::TestSprite>> sprites(8, std::nullopt);
    sprites[0] = test_support::TestSprite{4, 4, 0, 0, 3, 3};
    sprites[7] = test_support::TestSprite{128, 64, 0, 0, 127, 63};
    test_support::SetTestSprites(sprites);
    CSprite* mask = Sprite_Data(7);
    // The same pixels serve both kinds: as a precise mask they decide the hit, as a box they are
    // ignored and the whole cell counts.
    mask->collisionKind = precise ? kCollisionPrecise : kCollisionBox;
    mask->frameBitmaps = static_cast<SpriteFrameBitmap**>(QF_ALLOC(sizeof(SpriteFrameBitmap*)));
    mask->frameBitmaps[0] = new SpriteFrameBitmap(128, 64);
    mask->frameBitmapCount = 1;
    // Solid pixels are opaque black and the rest fully transparent.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            mask->frameBitmaps[0]->pixels[y * 128 + x] = (x >= 64 && x < 72 && y < 32) ? 0xFF000000u : 0;
    // Comes last because the masks are built from the pixels filled in above.
    mask->BuildPreciseMasks();
}
} // namespace

// Works with one filled cell, whose solid strip lies at x 42..49 in the room when the tile is
// neither mirrored nor turned. The rest of the cell, up to x 74, is clear, so a shape placed there
// tells a precise check from a check on the cell alone.
class TilemapCollisionTest : public TilemapTest {
protected:
    void SetUp() override {
        TilemapTest::SetUp();
        MakeMaskSprites(true);
        m_map = int(NewMap()); // 3 x 2 cells of 32 at (10, 20)
        Place(kTile);          // cell (1, 0): the room rectangle x 42..74, y 20..52
    }
    void TearDown() override {
        Sprite_Init();
        TilemapTest::TearDown();
    }
    // Overwrites the word of the same cell each time, so one tilemap serves a whole table of
    // cases.
    void Place(double word) { Call("tilemap_set", {Num(m_map), Num(word), Num(1), Num(0)}); }
    static constexpr double kTile = 2;
    int m_map = -1;
};

TEST_F(TilemapCollisionTest, ShapesMeetOnlyTheSolidPixelsOfAPreciseTile) {
    enum Shape { kRect, kEllipse, kLine, kPoint };
    struct Case {
        const char* what;
        double word;
        Shape shape;
        float x1, y1, x2, y2;
        bool precise, expected;
    };
    // The flags don't overlap the index bits, so adding them equals setting them. Mirrored, the
    // strip moves to x 66..73; turned, it becomes the band y 20..27 along the top.
    const double mirrored = kTile + double(kTileMirror), turned = kTile + double(kTileRotate);
    // The rectangle at x 44..46 is 2..4 into the cell, pixels 66..68 of the sheet, which are
    // solid. The one at 60..70 is 18..28 into it, pixels 82..92, which are clear, so it meets the
    // tile only when the check is not precise.
    const Case cases[] = {
        {"rect on the strip", kTile, kRect, 44, 30, 46, 32, true, true},
        {"rect beside the strip", kTile, kRect, 60, 30, 70, 32, true, false},
        {"rect beside the strip, cell only", kTile, kRect, 60, 30, 70, 32, false, true},
        {"rect over the cell's corner", kTile, kRect, 0, 0, 43, 21, true, true},
        {"mirrored: the strip is on the right", mirrored, kRect, 68, 30, 70, 32, true, true},
        {"mirrored: nothing on the left", mirrored, kRect, 44, 30, 46, 32, true, false},
        {"turned: the strip is along the top", turned, kRect, 60, 21, 62, 23, true, true},
        {"turned: nothing lower on the left", turned, kRect, 44, 40, 46, 42, true, false},
        {"ellipse on the strip", kTile, kEllipse, 40, 28, 52, 36, true, true},
        {"ellipse beside the strip", kTile, kEllipse, 56, 28, 72, 36, true, false},
        {"ellipse beside the strip, cell only", kTile, kEllipse, 56, 28, 72, 36, false, true},
        {"ellipse whose corner only reaches the cell", kTile, kEllipse, 0, 0, 44, 22, false, false},
        {"ellipse reaching only the cell's right edge, cell only", kTile, kEllipse, 73.5f, 28.5f, 88.5f, 43.5f, false,
         true},
        {"ellipse of no width, cell only", kTile, kEllipse, 50, 30, 50, 40, false, false},
        {"line across the strip", kTile, kLine, 30, 30, 80, 30, true, true},
        {"line drawn right to left", kTile, kLine, 80, 31, 30, 31, true, true},
        {"line beside the strip", kTile, kLine, 60, 25, 70, 45, true, false},
        {"line beside the strip, cell only", kTile, kLine, 60, 25, 70, 45, false, true},
        {"point on the strip", kTile, kPoint, 45, 30, 0, 0, true, true},
        {"point on the cell's top-left corner", kTile, kPoint, 42, 20, 0, 0, true, true},
        {"point beside the strip", kTile, kPoint, 60, 30, 0, 0, true, false},
        {"point on the mirrored strip", mirrored, kPoint, 73, 30, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place(c.word);
        // A new list for each case, so its size is that case's number of hits.
        TilemapHits hits;
        bool hit = false;
        switch (c.shape) {
            case kRect:
                hit = Tilemap_CollisionRect(c.x1, c.y1, c.x2, c.y2, m_map, &hits, c.precise);
                break;
            case kEllipse:
                // The ellipse is given by its box. The one from (0, 0) to (44, 22) has its centre
                // at (22, 11); for the cell's corner (42, 20) the sum (20/22)² + (9/11)² is about
                // 1.5, more than 1, so the box overlaps the cell but the ellipse does not.
                hit = Tilemap_CollisionEllipse(c.x1, c.y1, c.x2, c.y2, m_map, &hits, c.precise);
                break;
            case kLine:
                hit = Tilemap_CollisionLine(c.x1, c.y1, c.x2, c.y2, m_map, &hits, c.precise);
                break;
            case kPoint:
                // Takes no precise flag: whether pixels count depends on the mask sprite's own
                // kind.
                hit = Tilemap_PointPlace(c.x1, c.y1, m_map, &hits);
                break;
        }
        EXPECT_EQ(hit, c.expected);
        // The list holds the tilemap that was met, once, and stays empty on a miss.
        ASSERT_EQ(hits.size(), c.expected ? 1u : 0u);
        if (c.expected) {
            EXPECT_EQ(Show(hits[0]), "ref 100000c " + std::to_string(m_map));
        }
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TilemapCollisionTest, AnInstanceMeetsTheSolidPixelsAndStaysWhereItWas) {
    CInstance* i = m_world.Add(100001, 0);
    i->sprite_index = 0;
    // Far from the map, so a hit can come only from the position passed to the check.
    i->SetPosition(200, 200);
    i->ComputeBoundingBox(false);
    const float box[4] = {i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom};
    struct Case {
        float x, y;
        bool precise, expected;
    };
    // The instance's 4 x 4 box covers x 44..47 in the first case, on the strip, and 60..63 in the
    // next two, beside it. At 150 it is past the map's right edge, 10 + 3 * 32 = 106.
    const Case cases[] = {{44, 30, true, true}, {60, 30, true, false}, {60, 30, false, true}, {150, 30, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(Tilemap_InstancePlace(i, c.x, c.y, m_map, nullptr, c.precise), c.expected) << c.x << " " << c.precise;
        // The check tries the instance at another position, so place and bounding box must be as
        // before when it returns.
        EXPECT_EQ(i->x, 200);
        EXPECT_EQ(i->y, 200);
        EXPECT_EQ(i->bbox_left, box[0]);
        EXPECT_EQ(i->bbox_bottom, box[3]);
    }
}

// An instance beside the tilemap, within a cell's size of its edge, meets no cell: the box clipped
// to the tilemap is empty, and the first column or row is not tried.
TEST_F(TilemapCollisionTest, AnInstanceBesideTheTilemapMeetsNoneOfItsCells) {
    Call("tilemap_set", {Num(m_map), Num(kTile), Num(0), Num(0)}); // cell (0, 0): x 10..42, y 20..52
    CInstance* i = m_world.Add(100001, 0);
    i->sprite_index = 0; // a 4 x 4 box
    i->SetPosition(200, 200);
    i->ComputeBoundingBox(false);
    // The box covers x 4..7 and the map starts at 10. Rounding (4 - 10) / 32 toward zero would
    // give column 0, whose cell is filled, and so a false hit.
    EXPECT_FALSE(Tilemap_InstancePlace(i, 4, 30, m_map, nullptr, false)) << "left of the tilemap";
    EXPECT_FALSE(Tilemap_InstancePlace(i, 20, 14, m_map, nullptr, false)) << "above the tilemap";
    EXPECT_TRUE(Tilemap_InstancePlace(i, 12, 30, m_map, nullptr, false)) << "inside the first cell";
    EXPECT_EQ(i->x, 200);
}

// A tile word whose index lies beyond the tileset's table of 8 tiles shows nothing: the table is
// not read past its end.
TEST_F(TilemapCollisionTest, ATileIndexBeyondTheTilesetsTableShowsNothing) {
    CLayerTilemapElement* map = Tilemap_Find(&m_world.Room(), m_map);
    ASSERT_NE(map, nullptr);
    // Written straight into the storage, because tilemap_set refuses an index outside the tileset.
    map->tiles[1] = 100000; // cell (1, 0)
    EXPECT_FALSE(Tilemap_CollisionRect(42, 20, 74, 52, m_map, nullptr, false));
    EXPECT_FALSE(Tilemap_PointPlace(50, 30, m_map, nullptr));
}

TEST_F(TilemapCollisionTest, EmptyCellsAndFramesShowingNothingNeverCollide) {
    // Tile 5 shows itself in frame 0 and nothing in frame 1.
    Place(5);
    CLayerTilemapElement* map = Tilemap_Find(&m_world.Room(), m_map);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(Tilemap_CollisionRect(42, 20, 74, 52, m_map, nullptr, false));
    // Tile 5 in frame 1 is table entry 5 * 2 + 1 = 11, which holds 0, the empty tile.
    map->frame = 1;
    EXPECT_FALSE(Tilemap_CollisionRect(42, 20, 74, 52, m_map, nullptr, false));
    // The tilemap's mask clears the index: the cell is empty.
    map->frame = 0;
    // Frame 0 is back, so the tile would be met again; the mask alone turns word 5 into 0.
    map->mask = ~std::uint32_t(kTileIndexMask);
    EXPECT_FALSE(Tilemap_PointPlace(50, 30, m_map, nullptr));
}

TEST_F(TilemapCollisionTest, AMaskSpriteThatIsNotPreciseFillsItsCells) {
    // Replaces the sprites that SetUp made; the tilemap finds its mask by sprite number 7, so it
    // needs no change.
    MakeMaskSprites(false);
    // The same rectangle misses the precise mask in the table of shapes. Asking for a precise
    // check makes no difference when the sprite itself is not precise.
    EXPECT_TRUE(Tilemap_CollisionRect(60, 30, 70, 32, m_map, nullptr, true));
    EXPECT_TRUE(Tilemap_PointPlace(60, 30, m_map, nullptr));
}
