// The sprite, text and tile element built-ins on a room of the test's own: what each gives for an
// element that is not there, creation and the kind rules, the deferred destroy, the fields that
// are more than a plain copy (blend, alignment, text, wrap, region, visibility), and the messages.
#include "support/BuiltinFixture.h"

#include "Files/Font/Font_Main.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Room/Layer_Internal.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"

#include <string>

namespace {

using test_world::Obj;

class LayerElementsTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Layer_InitPools();
        Layer_ResetIds();
        g_LayerTargetRoom = -1;
        Function_Layer_Register();
        m_world.Load({Obj("o_base")});
        m_layer = Layer_Create(&Room(), 0, "La_Assets", kLayerKindOrdinary);
        m_font = Font_AddTTF("DejaVuSans", 12, false, false, 32, 127);
    }
    void TearDown() override {
        g_RunElementRemovalSet.clear();
        Font_Init();
        // The font's glyph page.
        GR_Texture_FreeAll();
        BuiltinFixture::TearDown();
    }
    CRoom& Room() { return m_world.Room(); }
    double Sprite(double x = 10, double y = 20) {
        return CallNum("layer_sprite_create", {Str("LA_ASSETS"), Num(x), Num(y), Num(0)});
    }
    double Text(const char* text = "hello") {
        return CallNum("layer_text_create", {Str("la_assets"), Num(1), Num(2), Ref(REFTYPE_FONT, m_font), Str(text)});
    }
    double Tile() {
        return CallNum("layer_tile_create", {Str("la_assets"), Num(5), Num(6), Num(0), Num(1), Num(2), Num(3), Num(4)});
    }
    CLayer* m_layer = nullptr;
    int m_font = -1;
};

// What a built-in gives for an id no room holds (and no message).
TEST_F(LayerElementsTest, NothingFound) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case getters[] = {
        {"layer_sprite_get_sprite", "-1"},
        {"layer_sprite_get_index", "-1"},
        {"layer_sprite_get_speed", "0"},
        {"layer_sprite_get_xscale", "1"},
        {"layer_sprite_get_yscale", "1"},
        {"layer_sprite_get_angle", "0"},
        {"layer_sprite_get_blend", "0"},
        {"layer_sprite_get_alpha", "0"},
        {"layer_sprite_get_x", "0"},
        {"layer_sprite_get_y", "0"},
        {"layer_text_get_alpha", "1"},
        {"layer_text_get_xscale", "1"},
        {"layer_text_get_blend", "16777215"},
        {"layer_text_get_framew", "-1"},
        {"layer_text_get_frameh", "-1"},
        {"layer_text_get_text", "0"},
        {"layer_text_get_font", "0"},
        {"layer_text_get_halign", "0"},
        {"layer_text_get_x", "0"},
        {"layer_text_get_wrap", "0"},
        {"layer_text_get_origin", "0"},
        {"layer_tile_get_region", "-1"},
        {"layer_tile_get_sprite", "-1"},
        {"layer_tile_get_xscale", "1"},
        {"layer_tile_get_visible", "0"},
        {"layer_tile_get_alpha", "0"},
    };
    for (const Case& c : getters) EXPECT_EQ(CallText(c.name, {Num(999)}), c.expected) << c.name;
    const Case setters[] = {
        {"layer_sprite_alpha", "-1"}, {"layer_sprite_index", "0"}, {"layer_sprite_x", "0"},
        {"layer_text_xscale", "0"},   {"layer_text_angle", "-1"},  {"layer_text_halign", "0"},
        {"layer_text_text", "0"},     {"layer_tile_x", "-1"},      {"layer_tile_blend", "-1"},
    };
    // A value of the wrong type is not read without an element.
    for (const Case& c : setters) EXPECT_EQ(CallText(c.name, {Num(999), Str("not a number")}), c.expected) << c.name;
    EXPECT_EQ(CallText("layer_tile_region", {Num(999), Num(1), Num(2), Num(3), Num(4)}), "-1");
    EXPECT_TRUE(Errors().empty());
    // With the element there the value's type is checked.
    const double s = Sprite();
    CallNum("layer_sprite_alpha", {Num(s), Str("not a number")});
    EXPECT_FALSE(Errors().empty());
}

TEST_F(LayerElementsTest, SpritesAreMadeChangedAndFound) {
    const double a = Sprite(), b = Sprite(40, 50);
    EXPECT_EQ(b, a + 1); // consecutive ids, the layer found without regard to case
    EXPECT_EQ(CallNum("layer_sprite_get_x", {Num(b)}), 40);
    CallNum("layer_sprite_blend", {Num(a), Num(-1)});
    EXPECT_EQ(CallText("layer_sprite_get_blend", {Num(a)}), "4294967295");
    CallNum("layer_sprite_index", {Num(a), Num(5.5)}); // no frame sequence: not wrapped
    EXPECT_EQ(CallNum("layer_sprite_get_index", {Num(a)}), 5.5);
    CallNum("layer_sprite_change", {Num(a), Num(3)});
    EXPECT_EQ(CallNum("layer_sprite_get_sprite", {Num(a)}), 3);
    EXPECT_EQ(CallNum("layer_sprite_get_index", {Num(a)}), 5.5);
    CallNum("layer_sprite_alpha", {Num(a), Num(2)}); // not clamped
    EXPECT_EQ(CallNum("layer_sprite_get_alpha", {Num(a)}), 2);
    EXPECT_EQ(CallNum("layer_sprite_exists", {Str("la_assets"), Num(a)}), 1);
    // The kind must be exact: a text element is no sprite.
    const double t = Text();
    EXPECT_EQ(CallNum("layer_sprite_exists", {Str("la_assets"), Num(t)}), 0);
    EXPECT_EQ(CallNum("layer_sprite_get_x", {Num(t)}), 0);
    // By name: the first element of the name decides, even when a later sprite has it too.
    for (CLayerElement* e = m_layer->first; e; e = e->next) e->name = e->id == t || e->id == a ? "twin" : nullptr;
    EXPECT_EQ(CallNum("layer_sprite_get_id", {Str("la_assets"), Str("TWIN")}), m_layer->first->id == t ? -1 : a);
    EXPECT_EQ(CallNum("layer_text_get_id", {Str("la_assets"), Str("twin")}), m_layer->first->id == t ? t : -1);
    for (CLayerElement* e = m_layer->first; e; e = e->next) e->name = nullptr;
    EXPECT_TRUE(Errors().empty());
}

TEST_F(LayerElementsTest, DestroyingWaitsForThePendingPassInTheRoomInPlay) {
    CLayer* dynamic = Layer_Create(&Room(), 5, "la_dynamic", kLayerKindOrdinary);
    dynamic->dynamic = true;
    const double s = CallNum("layer_sprite_create", {Str("la_dynamic"), Num(7), Num(0), Num(0)});
    const double t = Text();
    EXPECT_EQ(CallNum("layer_sprite_destroy", {Num(s)}), -1);
    EXPECT_EQ(CallNum("layer_sprite_exists", {Str("la_dynamic"), Num(s)}), 0);
    EXPECT_EQ(CallNum("layer_sprite_get_x", {Num(s)}), 0);
    EXPECT_EQ(dynamic->count, 1); // still in its layer
    // Any kind: a text element goes through the sprite's destroy.
    CallNum("layer_sprite_destroy", {Num(t)});
    Run_ProcessPending();
    EXPECT_EQ(Layer_FindByName(&Room(), "la_dynamic"), nullptr); // emptied and dynamic: deleted
    EXPECT_EQ(Layer_FindElement(&Room(), int(t), nullptr), nullptr);
}

TEST_F(LayerElementsTest, TextsAlignWrapAndOwnTheirText) {
    const double t = Text("first");
    EXPECT_EQ(CallText("layer_text_get_text", {Num(t)}), "\"first\"");
    EXPECT_EQ(CallText("layer_text_get_font", {Num(t)}), "ref 1000006 " + std::to_string(m_font));
    CallNum("layer_text_halign", {Num(t), Num(258)}); // its low 8 bits
    CallNum("layer_text_valign", {Num(t), Num(1)});
    EXPECT_EQ(CallText("layer_text_get_halign", {Num(t)}), "2i");
    EXPECT_EQ(CallText("layer_text_get_valign", {Num(t)}), "1i");
    auto* e = static_cast<CLayerTextElement*>(Layer_FindElement(&Room(), int(t), nullptr));
    EXPECT_EQ(e->alignment, 0x0102u);
    e->alignment |= 0xFF0000;
    CallNum("layer_text_halign", {Num(t), Num(0)});
    EXPECT_EQ(e->alignment, 0xFF0100u); // halign keeps the high bits
    CallNum("layer_text_valign", {Num(t), Num(3)});
    EXPECT_EQ(e->alignment, 0x0300u); // valign clears them
    CallNum("layer_text_wrap", {Num(t), Num(0.7)});
    EXPECT_EQ(CallNum("layer_text_get_wrap", {Num(t)}), 1);
    // A second text frees the first copy; the element frees the last one when it goes.
    CallNum("layer_text_text", {Num(t), Str("second")});
    CallNum("layer_text_text", {Num(t), Str("third")});
    EXPECT_EQ(CallText("layer_text_get_text", {Num(t)}), "\"third\"");
    EXPECT_TRUE(Errors().empty());
    CallNum("layer_text_font", {Num(t), Num(9999)});
    ASSERT_EQ(Errors().size(), 1u);
    // The create's messages name it layer_textitem_create.
    CallNum("layer_text_create", {Str("la_assets"), Num(1)});
    EXPECT_EQ(Errors(), std::vector<std::string>{"layer_textitem_create() - wrong number of arguments"});
    EXPECT_EQ(CallNum("layer_text_create", {Str("nope"), Num(1), Num(2), Num(m_font), Str("x")}), -1);
    const std::vector<std::string> missing = Errors();
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("layer_textitem_create() - could not find specified layer in current room"),
              std::string::npos);
}

TEST_F(LayerElementsTest, ATextTheElementDoesNotOwnIsReplacedWithoutBeingFreed) {
    // A UI layer's text item points at its own text: the element only stops pointing at it.
    static const char kHeld[] = "held by a UI layer";
    const double t = Text();
    auto* e = static_cast<CLayerTextElement*>(Layer_FindElement(&Room(), int(t), nullptr));
    QF_FREE(const_cast<char*>(e->text));
    e->text = kHeld;
    e->ownsText = false;
    CallNum("layer_text_text", {Num(t), Str("replaced")});
    EXPECT_EQ(CallText("layer_text_get_text", {Num(t)}), "\"replaced\"");
    EXPECT_STREQ(kHeld, "held by a UI layer");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(LayerElementsTest, TilesExistRegionsAndVisibility) {
    const double tile = Tile(), sprite = Sprite();
    EXPECT_EQ(CallNum("layer_tile_get_visible", {Num(tile)}), 1); // visible at once
    EXPECT_EQ(CallText("layer_tile_get_region", {Num(tile)}), "[1,2,3,4]");
    CallNum("layer_tile_region", {Num(tile), Num(16), Num(32), Num(8), Num(4)});
    EXPECT_EQ(CallText("layer_tile_get_region", {Num(tile)}), "[16,32,8,4]");
    CallNum("layer_tile_visible", {Num(tile), Num(0)});
    EXPECT_EQ(CallNum("layer_tile_get_visible", {Num(tile)}), 0);
    CallNum("layer_tile_visible", {Num(tile), Num(0.25)});
    EXPECT_EQ(CallNum("layer_tile_get_visible", {Num(tile)}), 1);
    // One argument: any element of the room; two: a tile of that layer.
    EXPECT_EQ(CallNum("layer_tile_exists", {Num(sprite)}), 1);
    EXPECT_EQ(CallNum("layer_tile_exists", {Str("la_assets"), Num(sprite)}), 0);
    EXPECT_EQ(CallNum("layer_tile_exists", {Str("la_assets"), Num(tile)}), 1);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(CallNum("layer_tile_exists", {Num(1), Num(2), Num(3)}), 0);
    EXPECT_EQ(Errors(), std::vector<std::string>{"layer_tile_exists() - takes one or two parameters"});
    // A missing layer is a warning for tiles.
    EXPECT_EQ(CallNum("layer_tile_create", {Str("nope"), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)}), -1);
    EXPECT_NE(Output().find("layer_tile_create() - could not find specified layer in current room"), std::string::npos);
}

TEST_F(LayerElementsTest, CountsAreCheckedWhereTheyShouldBe) {
    const double s = Sprite();
    CallNum("layer_sprite_alpha", {Num(s)});
    EXPECT_EQ(Errors(), std::vector<std::string>{"layer_sprite_alpha() - wrong number of arguments"});
    // An unchecked count with too few arguments does nothing.
    EXPECT_EQ(CallNum("layer_sprite_x", {Num(s)}), 0);
    EXPECT_EQ(CallNum("layer_sprite_get_x", {Num(s)}), 10);
    EXPECT_TRUE(Errors().empty());
}

} // namespace
