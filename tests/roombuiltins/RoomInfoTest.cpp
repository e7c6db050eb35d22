// room_get_info on a room written by the builder: the root, views, layers with an element of every
// kind, the placed instances, the flags that leave parts out, and the live room against its
// definition (tiles decoded from the room data against the room's own words).
#include "support/BuiltinFixture.h"
#include "support/ChunkLoad.h"
#include "support/SmallDataFiles.h"

#include "Files/Room/Room_Chunk.h"
#include "Files/Room/Room_Services.h"

#include <string>

namespace {

class RoomInfoTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        qfbuild::Project p = test_support::SmallRoomsProject();
        qfbuild::RoomDesc& room = p.rooms[0];
        room.instances[1].colour = 0x80FF0000;
        room.instances[1].imageIndex = 3;
        qfbuild::LayerDesc& assets = room.layers[2];
        assets.texts[0].lineSpacing = 3;
        assets.texts[0].paragraphSpacing = 7;
        assets.texts[0].alignment = 2 | 1 << 8;
        for (auto& tile : assets.tiles) tile.colour = 0x80FFFFFF; // alpha 128/255
        assets.sprites[0].colour = 0x80FFFFFF;
        assets.sprites[0].x = 40;
        ASSERT_TRUE(test_support::ChunkLoad_Run(qfbuild::Project_Build(p)));
        Resource_Register();
    }
    void TearDown() override {
        if (m_live) {
            Run_Room = nullptr;
            delete m_live;
        }
        test_support::ChunkLoad_Free();
        BuiltinFixture::TearDown();
    }
    // A member of a struct value, or of an element of an array value.
    static const RValue& M(const RValue& v, const char* name) {
        static RValue missing;
        missing.InitUnset();
        if (v.Kind() != VALUE_OBJECT || !v.pObject) return missing;
        const RValue* m = v.pObject->FindMember(name);
        return m ? *m : missing;
    }
    static const RValue& At(const RValue& array, int i) {
        static RValue missing;
        missing.InitUnset();
        if (array.Kind() != VALUE_ARRAY || i >= ArrayPayload::Length(array.pArray)) return missing;
        return array.pArray->items[i];
    }
    static int Length(const RValue& v) { return v.Kind() == VALUE_ARRAY ? ArrayPayload::Length(v.pArray) : -1; }
    // The element of a layer's element list with that type (the first one).
    static const RValue& Element(const RValue& layer, int type) {
        const RValue& list = M(layer, "elements");
        for (int i = 0; i < Length(list); ++i)
            if (M(At(list, i), "type").val == type) return At(list, i);
        static RValue missing;
        missing.InitUnset();
        return missing;
    }
    // The struct of an array whose "name" is that text.
    static const RValue& Named(const RValue& list, const char* name) {
        for (int i = 0; i < Length(list); ++i)
            if (Show(M(At(list, i), "name")) == "\"" + std::string(name) + "\"") return At(list, i);
        static RValue missing;
        missing.InitUnset();
        return missing;
    }
    static const RValue& LayerNamed(const RValue& info, const char* name) { return Named(M(info, "layers"), name); }
    RValue Info(std::vector<RValue> args) { return Keep(Call("room_get_info", std::move(args))); }
    CRoom* m_live = nullptr;
};

TEST_F(RoomInfoTest, TheDefinitionsTree) {
    const RValue info = Info({Ref(REFTYPE_ROOM, 0)});
    ASSERT_EQ(info.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Show(M(info, "width")), "640");
    EXPECT_EQ(Show(M(info, "persistent")), "false");
    EXPECT_EQ(Show(M(info, "creationCode")), "-1");
    EXPECT_EQ(Show(M(info, "enableViews")), "true");
    // Eight views, the first visible, each with its camera.
    ASSERT_EQ(Length(M(info, "views")), 8);
    EXPECT_EQ(Show(M(At(M(info, "views"), 0), "visible")), "true");
    EXPECT_EQ(Show(M(At(M(info, "views"), 7), "visible")), "false");
    EXPECT_EQ(Show(M(At(M(info, "views"), 0), "object")), "ref 1000000 -1");
    // The instance records in order, with their objects by name.
    const RValue& instances = M(info, "instances");
    ASSERT_EQ(Length(instances), 3);
    EXPECT_EQ(Show(M(At(instances, 1), "x")), "10");
    EXPECT_EQ(Show(M(At(instances, 1), "object_index")), "\"" + std::string(Object_GetName(1)) + "\"");
    EXPECT_EQ(Show(M(At(instances, 1), "image_index")), "3");
    EXPECT_EQ(Show(M(At(instances, 1), "colour")), std::to_string(std::int32_t(0x80FF0000)));
    EXPECT_EQ(Show(M(At(instances, 1), "creation_code")), "-1");
    EXPECT_EQ(Show(M(At(instances, 2), "id")), "ref 4000001 100003");

    const RValue& layers = M(info, "layers");
    ASSERT_EQ(Length(layers), 5);
    // The room's layer order: depth ascending.
    for (int i = 1; i < 5; ++i) EXPECT_LE(M(At(layers, i - 1), "depth").val, M(At(layers, i), "depth").val);
    const RValue& assets = LayerNamed(info, "la_assets");
    EXPECT_EQ(Show(M(assets, "depth")), "-10");
    // A layer without scripts reports -1 for both.
    EXPECT_EQ(Show(M(assets, "beginScript")), "-1");
    EXPECT_EQ(Show(M(assets, "endScript")), "-1");
    EXPECT_EQ(Show(M(assets, "shaderID")), "ref 1000008 -1");
    EXPECT_EQ(M(assets, "effectInfo").Kind(), VALUE_UNSET);
    EXPECT_EQ(Length(M(assets, "elements")), 7);

    const RValue& text = Element(assets, kLayerElementText);
    EXPECT_EQ(Show(M(text, "name")), "\"tx_a\"");
    EXPECT_EQ(Show(M(text, "text")), "\"Small text\"");
    EXPECT_EQ(Show(M(text, "line_spacing")), "3");
    EXPECT_EQ(Show(M(text, "paragraph_spacing")), "7");
    EXPECT_EQ(Show(M(text, "h_align")), "2");
    EXPECT_EQ(Show(M(text, "v_align")), "1");
    EXPECT_EQ(Show(M(text, "wrap")), "true");
    // A tile's alpha is truncated, a sprite's kept.
    EXPECT_EQ(Show(M(Element(assets, kLayerElementTile), "image_alpha")), "0");
    const RValue& sprite = Named(M(assets, "elements"), "sp_a");
    EXPECT_NEAR(M(sprite, "image_alpha").val, 128.0 / 255.0, 1e-6);
    EXPECT_EQ(Show(M(sprite, "x")), "40");
    EXPECT_EQ(Show(M(sprite, "name")), "\"sp_a\"");
    EXPECT_EQ(Show(M(Element(assets, kLayerElementSequence), "seq_id")), "ref 1000009 0");

    // The tilemap's words decoded from the room data, as 64-bit integers in row order.
    const RValue& tilemap = Element(LayerNamed(info, "la_tilemap"), kLayerElementTilemap);
    EXPECT_EQ(Show(M(tilemap, "width")), "4");
    EXPECT_EQ(Show(M(tilemap, "tileset_index")), "ref 100000d 0");
    EXPECT_EQ(Show(M(tilemap, "tiles")), "[1L,1L,1L,1L,2L,3L,4L,5L,6L,6L,6L,7L]");

    // The effect layer's information with its parameters by kind.
    const RValue& fx = M(LayerNamed(info, "la_effect"), "effectInfo");
    EXPECT_EQ(Show(M(fx, "name")), "\"_filter_tintfilter\"");
    const RValue& params = M(fx, "effectParams");
    ASSERT_GE(Length(params), 2);
    EXPECT_EQ(Show(M(At(params, 0), "name")), "\"g_TintCol\"");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(RoomInfoTest, FlagsLeaveOutTheirParts) {
    // An undefined flag counts as true; false leaves the member out.
    const RValue noInstances = Info({Ref(REFTYPE_ROOM, 0), Undef(), Num(0)});
    EXPECT_EQ(Length(M(noInstances, "views")), 8);
    EXPECT_EQ(M(noInstances, "instances").Kind(), VALUE_UNSET);
    EXPECT_EQ(Length(M(noInstances, "layers")), 5);

    const RValue bare = Info({Ref(REFTYPE_ROOM, 0), Num(0), Num(0), Num(1), Num(0)});
    EXPECT_EQ(M(bare, "views").Kind(), VALUE_UNSET);
    EXPECT_EQ(M(At(M(bare, "layers"), 0), "elements").Kind(), VALUE_UNSET);

    const RValue noTiles = Info({Ref(REFTYPE_ROOM, 0), Num(1), Num(1), Num(1), Num(1), Num(0)});
    const RValue& tilemap = Element(LayerNamed(noTiles, "la_tilemap"), kLayerElementTilemap);
    EXPECT_EQ(Show(M(tilemap, "height")), "3");
    EXPECT_EQ(M(tilemap, "tiles").Kind(), VALUE_UNSET);
}

TEST_F(RoomInfoTest, TheLiveRoomAgainstItsDefinition) {
    m_live = Room_CreateFromAsset(0);
    Run_Room = m_live;
    g_RunRoomIndex = 0;
    CLayer* layer = Layer_FindByName(m_live, "la_tilemap");
    ASSERT_NE(layer, nullptr);
    auto* tilemap = static_cast<CLayerTilemapElement*>(layer->first);
    ASSERT_EQ(tilemap->kind, kLayerElementTilemap);
    Tilemap_OwnStorage(tilemap);
    ASSERT_NE(tilemap->tiles, nullptr);
    tilemap->tiles[0] = 9;
    m_live->width = 1000;
    layer->beginScript.InitNumber(2); // a plain script index is no method

    const RValue live = Info({Ref(REFTYPE_ROOM, 0), Num(1), Num(1), Num(1), Num(1), Num(1), Num(1)});
    EXPECT_EQ(Show(M(live, "width")), "1000");
    EXPECT_EQ(Show(M(LayerNamed(live, "la_tilemap"), "beginScript")), "-1");
    EXPECT_EQ(Show(M(Element(LayerNamed(live, "la_tilemap"), kLayerElementTilemap), "tiles")),
              "[9L,1L,1L,1L,2L,3L,4L,5L,6L,6L,6L,7L]");
    // Without live the definition, unchanged.
    const RValue definition = Info({Ref(REFTYPE_ROOM, 0)});
    EXPECT_EQ(Show(M(definition, "width")), "640");
    EXPECT_EQ(Show(M(Element(LayerNamed(definition, "la_tilemap"), kLayerElementTilemap), "tiles")),
              "[1L,1L,1L,1L,2L,3L,4L,5L,6L,6L,6L,7L]");
}

TEST_F(RoomInfoTest, BadRooms) {
    // An index past the rooms is reported by the argument reader; an empty slot gives undefined.
    EXPECT_EQ(Info({Num(5)}).Kind(), VALUE_UNDEFINED);
    EXPECT_FALSE(Errors().empty());
    EXPECT_EQ(Info({Ref(REFTYPE_ROOM, 1)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Info({Ref(REFTYPE_ROOM, 1), Num(1), Num(1), Num(1), Num(1), Num(1), Num(1)}).Kind(), VALUE_UNDEFINED);
}

} // namespace
