// UI layers read from a UILR chunk made here: layers, panels and elements with their orders, the
// refusals of damaged chunks, the room layer and the layout of its elements (justification,
// anchors, stretching, clipping panels, the layer's own offset), the built-ins that reach UI layers,
// the carry-over into the next room and the end of the game.
#include "support/BuiltinFixture.h"
#include "support/SpriteTestSupport.h"

#include "Files/Code/CodeTable.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Layer_Internal.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Object/Instance.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sequence/Sequence_Services.h"
#include "uilayer/FlexPanel.h"
#include "uilayer/UILayer.h"
#include "uilayer/UILayer_Chunk.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// A data image with one UILR chunk from byte 16 that starts with room for the list of layer
// nodes; everything written after it is a node or its data, at absolute offsets.
struct ChunkWriter {
    static constexpr std::uint32_t kListRoom = 4 + 4 * 4;
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(16 + kListRoom, 0);
    std::uint32_t Here() const { return std::uint32_t(bytes.size()); }
    std::uint32_t Word(std::uint32_t w) {
        const std::uint32_t at = Here();
        for (int k = 0; k < 4; ++k) bytes.push_back(std::uint8_t(w >> (8 * k)));
        return at;
    }
    std::uint32_t Offset(std::uint32_t w) { return Word(w); }
    std::uint32_t Float(float f) {
        std::uint32_t w;
        std::memcpy(&w, &f, 4);
        return Word(w);
    }
    std::uint32_t String(const char* s) {
        const std::uint32_t at = Here();
        bytes.insert(bytes.end(), s, s + std::strlen(s) + 1);
        while (bytes.size() % 4) bytes.push_back(0);
        return at;
    }
    // The 16 container words: align items, direction of flow, wrap, align content, gaps, padding,
    // justify, text direction.
    void Container(std::uint32_t flow, std::uint32_t justify) {
        Word(kAlignStart), Word(flow), Word(kFlexNoWrap), Word(kAlignStart), Float(0), Float(0);
        for (int e = 0; e < 4; ++e) Float(0), Word(kFlexUndefined);
        Word(justify), Word(kFlexLTR);
    }
    std::uint32_t Sprite(int sprite, int x, int y, std::int32_t anchor = 0, bool stretch = false) {
        const std::uint32_t at = Word(5);
        Word(0), Word(0), Word(0);
        Word(std::uint32_t(sprite)), Word(std::uint32_t(x)), Word(std::uint32_t(y)), Float(1), Float(1);
        Word(0xFFFFFFFF), Float(1), Word(0), Float(0), Float(0);
        Word(1), Word(std::uint32_t(anchor)), Word(stretch), Word(stretch), Word(0), Word(0), Word(0);
        return at;
    }
    std::vector<std::uint8_t> Finish(const std::vector<std::uint32_t>& layers) {
        std::vector<std::uint8_t> image = bytes;
        auto put = [&](std::uint32_t at, std::uint32_t w) { std::memcpy(&image[at], &w, 4); };
        put(16, std::uint32_t(layers.size()));
        for (std::size_t k = 0; k < layers.size(); ++k) put(20 + 4 * std::uint32_t(k), layers[k]);
        std::memcpy(image.data(), "FORM", 4);
        std::memcpy(image.data() + 8, "UILR", 4);
        put(12, std::uint32_t(image.size() - 16));
        return image;
    }
};

class UILayerTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Layer_InitPools();
        Layer_ResetIds();
        Function_Layer_Register();
        m_world.Load({test_world::Obj("o_widget")});
        Layer_ProcessPending(nullptr); // screen-space layers other tests left waiting
        // Sprite 0: 20 x 10.
        test_support::TestSprite s;
        s.width = 20, s.height = 10, s.right = 19, s.bottom = 9;
        test_support::SetTestSprites({s});
    }
    void TearDown() override {
        UILayer_DestroyAll();
        UILayer_ForgetChunk();
        Sprite_FreeAll();
        BuiltinFixture::TearDown();
    }
    void Load(std::vector<std::uint8_t> image) {
        image_ = std::move(image);
        std::uint32_t length;
        std::memcpy(&length, &image_[12], 4);
        ASSERT_TRUE(UILayer_LoadChunk(image_.data() + 16, length, image_.data()));
    }
    std::string Debug() { return m_debug.text; }
    CLayerElement* Element(const UILayerElement* e) { return Layer_FindElement(&Room(), e->elementId, nullptr); }
    CRoom& Room() { return m_world.Room(); }
    std::vector<std::uint8_t> image_;
};

// Layer, panel and text nodes: the header, then the data block and the children it points to.
std::uint32_t LayerWithElements(ChunkWriter& w, const char* name, std::uint32_t drawSpace,
                                const std::vector<std::uint32_t>& children, std::uint32_t justify = kJustifyStart) {
    const std::uint32_t n = w.String(name);
    const std::uint32_t data = w.Here();
    w.Offset(n);
    w.Word(drawSpace), w.Word(1);
    w.Container(kFlexRow, justify);
    const std::uint32_t node = w.Word(0);
    w.Offset(data);
    w.Word(std::uint32_t(children.size()));
    for (std::uint32_t c : children) w.Offset(c);
    return node;
}
std::uint32_t PanelWithElements(ChunkWriter& w, const char* name, float width, float height, bool clip,
                                const std::vector<std::uint32_t>& children) {
    const std::uint32_t n = name ? w.String(name) : 0;
    const std::uint32_t data = w.Here();
    w.Offset(n);
    w.Float(width), w.Word(kFlexPoint), w.Float(height), w.Word(kFlexPoint);
    for (int k = 0; k < 8; ++k) w.Float(0), w.Word(kFlexUndefined);
    w.Word(clip), w.Word(kFlexRelative), w.Word(kAlignAuto);
    for (int k = 0; k < 4; ++k) w.Float(0), w.Word(kFlexUndefined);
    w.Float(0), w.Float(0);
    w.Container(kFlexRow, kJustifyStart);
    const std::uint32_t node = w.Word(1);
    w.Offset(data);
    w.Word(std::uint32_t(children.size()));
    for (std::uint32_t c : children) w.Offset(c);
    return node;
}
std::uint32_t TextNode(ChunkWriter& w, const char* text) {
    const std::uint32_t t = w.String(text);
    const std::uint32_t at = w.Word(6);
    w.Word(0), w.Word(0), w.Word(0), w.Word(0), w.Word(0), w.Word(std::uint32_t(-1)), w.Float(1), w.Float(1);
    w.Float(0), w.Word(0xFFFFFFFF), w.Float(0), w.Float(0);
    w.Offset(t);
    w.Word(0), w.Float(0), w.Float(0), w.Float(0), w.Float(-1), w.Float(-1);
    w.Word(0), w.Word(0), w.Word(0), w.Word(1), w.Word(0), w.Word(0), w.Word(0), w.Word(0), w.Word(0), w.Word(0);
    return at;
}

// An instance node of object 0 (its sprite set after it is made), and a sequence node.
std::uint32_t InstanceNode(ChunkWriter& w, std::int32_t id, int x, int y, std::int32_t anchor, bool stretch,
                           bool keepAspect, std::int32_t creationCode = -1, std::int32_t preCreateCode = -1) {
    const std::uint32_t at = w.Word(3);
    w.Word(0), w.Word(0);
    w.Word(std::uint32_t(x)), w.Word(std::uint32_t(y)), w.Word(0), w.Word(std::uint32_t(id)),
        w.Word(std::uint32_t(creationCode));
    w.Float(1), w.Float(1), w.Float(1), w.Word(0), w.Word(0xFFFFFFFF), w.Float(0), w.Word(std::uint32_t(preCreateCode));
    w.Word(1), w.Word(std::uint32_t(anchor)), w.Word(stretch), w.Word(stretch), w.Word(0), w.Word(0),
        w.Word(keepAspect);
    return at;
}
std::uint32_t SequenceNode(ChunkWriter& w, int sequence, bool stretch) {
    const std::uint32_t at = w.Word(4);
    w.Word(0), w.Word(0), w.Word(0);
    w.Word(std::uint32_t(sequence)), w.Word(0), w.Word(0), w.Float(1), w.Float(1);
    w.Word(0xFFFFFFFF), w.Float(1), w.Word(0), w.Float(0), w.Float(0);
    w.Word(1), w.Word(0), w.Word(stretch), w.Word(stretch), w.Word(0), w.Word(0), w.Word(0);
    return at;
}

TEST_F(UILayerTest, TheChunkBuildsLayersWithPanelsAndElementsInOrder) {
    ChunkWriter w;
    const std::uint32_t inPanel = w.Sprite(0, 0, 0);
    const std::uint32_t panel = PanelWithElements(w, "menu", 50, 20, false, {inPanel});
    const std::uint32_t own = w.Sprite(0, 0, 0);
    const std::uint32_t odd = w.Word(2); // a node type that has no place below a layer
    w.Word(0), w.Word(0);
    const std::uint32_t a = LayerWithElements(w, "hud", 1, {panel, own, odd});
    const std::uint32_t b = LayerWithElements(w, "world_ui", 2, {TextNode(w, "hello"), w.Sprite(0, 0, 0)});
    const std::uint32_t strayPanel = PanelWithElements(w, nullptr, 1, 1, false, {});
    Load(w.Finish({strayPanel, a, 0, b}));
    ASSERT_EQ(UILayerList_Count(), 2); // the top-level panel is skipped
    UILayer* hud = UILayer_FindByName("hud");
    UILayer* world = UILayer_FindByName("world_ui");
    ASSERT_TRUE(hud && world);
    EXPECT_EQ(UILayer_FindByName("HUD"), nullptr); // names match exactly
    EXPECT_EQ(hud->drawSpace, 1u);
    EXPECT_EQ(world->drawSpace, 2u);
    EXPECT_EQ(hud->node->style.flexDirection, kFlexRow);
    // The panel's element is read before the layer's own: 10, then 20; each layer starts at 10.
    ASSERT_EQ(hud->node->children.size(), 1u);
    UILayerContainer* menu = FlexNode_GetContainer(hud->node->children[0]);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->IsLayer());
    EXPECT_STREQ(FlexNode_GetName(menu->node), "menu");
    EXPECT_EQ(FlexNode_FindByName(hud->node, "menu"), menu->node);
    EXPECT_EQ(menu->elements.at(0)->order, 10);
    EXPECT_EQ(hud->elements.at(0)->order, 20);
    ASSERT_EQ(world->elements.size(), 2u);
    EXPECT_EQ(world->elements[0]->order, 10);
    EXPECT_EQ(world->elements[1]->order, 20);
    EXPECT_EQ(static_cast<UILayerTextItem*>(world->elements[0].get())->text, "hello");
    EXPECT_EQ(menu->node->style.width.value, 50);
    EXPECT_NE(Debug().find("Unexpected node type 2 in UILR chunk\n"), std::string::npos);
}

// An instance node's creation and pre-create codes are code entries of the data file: each takes
// a slot of its own in the code table, whatever the slots before it hold.
TEST_F(UILayerTest, AnInstanceNodesCodesTakeSlotsOfTheirOwn) {
    Code_FreeTable();
    for (int index : {10, 11}) Code_Add(index, 0); // slots 0 and 1, a room's codes
    ChunkWriter w;
    Load(w.Finish({LayerWithElements(w, "hud", 1, {InstanceNode(w, 100500, 0, 0, 0, false, false, 1, -1)})}));
    auto* e = static_cast<UILayerInstance*>(UILayer_FindByName("hud")->elements[0].get());
    EXPECT_EQ(Code_Count(), 4);
    EXPECT_EQ(e->creationCode, 2);
    EXPECT_EQ(e->preCreateCode, 3);
    ASSERT_NE(Code_Get(2), nullptr);
    EXPECT_EQ(Code_Get(2)->index, 1);
    EXPECT_EQ(Code_Get(3), nullptr);
    UILayer_LayoutAll();
    CInstance* i = Instance_FindById(100500);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->m_pCreationCode, Code_Get(2));
    EXPECT_EQ(i->m_pPreCreateCode, nullptr);
    UILayer_DestroyAll();
    Code_FreeTable();
}

// Written back as flexpanel data, an instance without variables of its own gives the variables
// its pre-create code sets, run on the struct that is written.
void SetHitPoints(CInstance* self, CInstance*) {
    reinterpret_cast<ZDObjectBase*>(self)->SetMemberReal("hp", 7, 0);
}

TEST_F(UILayerTest, AnInstanceWithoutVariablesWritesWhatItsPreCreateCodeSets) {
    Code_FreeTable();
    ChunkWriter w;
    Load(w.Finish({LayerWithElements(w, "hud", 1, {InstanceNode(w, -1, 0, 0, 0, false, false, -1, 4)})}));
    UILayer* hud = UILayer_FindByName("hud");
    CCode* code = Code_Get(static_cast<UILayerInstance*>(hud->elements[0].get())->preCreateCode);
    ASSERT_NE(code, nullptr);
    static CompiledFunctionRow row{"qfl_test_pre_create", reinterpret_cast<void (*)()>(&SetHitPoints), nullptr};
    code->kind = 1;
    code->compiledRow = &row;
    code->scriptFlag = 0;
    RValue elements;
    elements.InitUndefined();
    UILayerContainer_ElementsToArray(hud, elements);
    ASSERT_EQ(elements.Kind(), VALUE_ARRAY);
    ASSERT_EQ(elements.pArray->length, 1);
    const RValue* vars = elements.pArray->items[0].pObject->FindMember("instanceVariables");
    ASSERT_TRUE(vars && vars->Kind() == VALUE_OBJECT);
    const RValue* hp = vars->pObject->FindMember("hp");
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(hp->val, 7);
    elements.Release();
    UILayer_DestroyAll();
    Code_FreeTable();
}

TEST_F(UILayerTest, DamagedChunksAreReportedAndTheRestIsBuilt) {
    struct Case {
        const char* what;
        std::function<std::vector<std::uint8_t>(ChunkWriter&)> make;
        int layers;
        const char* message;
    } cases[] = {
        {"a child outside the chunk",
         [](ChunkWriter& w) {
             const std::uint32_t l = LayerWithElements(w, "ok", 1, {w.Sprite(0, 0, 0)});
             auto image = w.Finish({l});
             // The sprite's offset (the last word) points far away.
             const std::uint32_t bad = 0x7FFFFFF0;
             std::memcpy(&image[image.size() - 4], &bad, 4);
             return image;
         },
         1, "Chunk UILR: node at 2147483632 lies outside the chunk"},
        {"a layer list longer than the chunk",
         [](ChunkWriter& w) {
             auto image = w.Finish({});
             const std::uint32_t many = 1000;
             std::memcpy(&image[16], &many, 4);
             return image;
         },
         0, "Chunk UILR: the layer list runs past the chunk"},
        {"a cut element",
         [](ChunkWriter& w) {
             const std::uint32_t l = LayerWithElements(w, "ok", 1, {w.Sprite(0, 0, 0)});
             auto image = w.Finish({l});
             // The sprite node is the first after the list: cut the chunk inside it.
             image.resize(16 + ChunkWriter::kListRoom + 40);
             const std::uint32_t length = std::uint32_t(image.size() - 16);
             std::memcpy(&image[12], &length, 4);
             return image;
         },
         0, "Chunk UILR: layer node at"},
        {"a panel that holds itself",
         [](ChunkWriter& w) {
             const std::uint32_t p = PanelWithElements(w, "loop", 10, 10, false, {0});
             const std::uint32_t l = LayerWithElements(w, "deep", 1, {p});
             auto image = w.Finish({l});
             // The panel's one child slot follows its header: point it at the panel itself.
             std::memcpy(&image[p + 12], &p, 4);
             return image;
         },
         1, "Chunk UILR: panels nested deeper than 64 levels"},
    };
    for (auto& c : cases) {
        ChunkWriter w;
        m_debug.text.clear();
        Load(c.make(w));
        EXPECT_EQ(UILayerList_Count(), c.layers) << c.what;
        EXPECT_NE(Debug().find(c.message), std::string::npos) << c.what << ": " << Debug();
        UILayer_DestroyAll();
    }
}

TEST_F(UILayerTest, TheFirstRoomStartAddsTheLayersAndTheLayoutPlacesTheirElements) {
    ChunkWriter w;
    const std::uint32_t centred = w.Sprite(0, 0, 0);
    const std::uint32_t anchored = w.Sprite(0, 5, 5, kOriginMiddleCentre);
    const std::uint32_t stretched = w.Sprite(0, 0, 0, kOriginTopLeft, true);
    const std::uint32_t clipPanel = PanelWithElements(w, "clip", 30, 20, true, {stretched});
    const std::uint32_t hud =
        LayerWithElements(w, "hud", 1, {PanelWithElements(w, "button", 20, 10, false, {centred})}, kJustifyCenter);
    const std::uint32_t side =
        LayerWithElements(w, "side", 2, {PanelWithElements(w, "box", 60, 40, false, {anchored}), clipPanel});
    Load(w.Finish({hud, side}));
    UILayer_LayoutAll();
    UILayer* h = UILayer_FindByName("hud");
    UILayer* s = UILayer_FindByName("side");
    ASSERT_TRUE(h->roomLayer && s->roomLayer);
    EXPECT_EQ(h->roomLayer->kind, kLayerTypeDisplaySpace);
    EXPECT_EQ(s->roomLayer->kind, kLayerTypeViewSpace);
    EXPECT_EQ(h->roomLayer->depth, 1);
    EXPECT_EQ(s->roomLayer->depth, 2);
    EXPECT_EQ(Layer_FindByName(&Room(), "hud"), h->roomLayer);
    // A pass lays out only its own type: the GUI pass over 100 x 50.
    UILayer_LayoutAllOfKind(UIRect{0, 0, 100, 50}, kLayerTypeDisplaySpace);
    UILayerContainer* button = FlexNode_GetContainer(h->node->children[0]);
    auto* sprite = static_cast<CLayerSpriteElement*>(Element(button->elements[0].get()));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->x, 40); // its panel centred in a row of 100
    EXPECT_EQ(sprite->y, 0);
    // The view pass over 200 x 100: the box at (0, 0) of 60 x 40, its element anchored in its middle.
    UILayer_LayoutAllOfKind(UIRect{0, 0, 200, 100}, kLayerTypeViewSpace);
    UILayerContainer* box = FlexNode_GetContainer(s->node->children[0]);
    auto* inBox = static_cast<CLayerSpriteElement*>(Element(box->elements[0].get()));
    EXPECT_EQ(inBox->x, 35);
    EXPECT_EQ(inBox->y, 25);
    EXPECT_EQ(inBox->uiLayout, nullptr); // no clipping panel above it
    // The clipping panel (60..89 x 0..19): its stretched sprite fills it and is clipped to it.
    UILayerContainer* clip = FlexNode_GetContainer(s->node->children[1]);
    auto* filled = static_cast<CLayerSpriteElement*>(Element(clip->elements[0].get()));
    EXPECT_EQ(filled->x, 60);
    EXPECT_FLOAT_EQ(filled->xscale, 1.5f);
    EXPECT_FLOAT_EQ(filled->yscale, 2.0f);
    ASSERT_NE(filled->uiLayout, nullptr);
    EXPECT_EQ(std::vector<float>(filled->uiLayout, filled->uiLayout + 4), (std::vector<float>{60, 0, 89, 19}));
    // The layer's own offset, through the built-ins, moves it at the next layout.
    Call("layer_x", {Str("hud"), Num(5)});
    EXPECT_EQ(CallNum("layer_get_x", {Str("hud")}), 5);
    UILayer_Relayout(h);
    EXPECT_EQ(sprite->x, 45);
    // The layer's root node as a "flexpanel" reference; none for other names.
    EXPECT_EQ(CallText("layer_get_flexpanel_node", {Str("hud")}),
              "ref 8000007 " + std::to_string(FlexNode_GetId(h->node)));
    EXPECT_EQ(Call("layer_get_flexpanel_node", {Str("nope")}).Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(UILayerTest, HiddenLayersAreLaidOutOnceAndLayersWithoutARoomAlways) {
    ChunkWriter w;
    // An element anchored at the right edge of its layer.
    Load(w.Finish({LayerWithElements(w, "hud", 1, {w.Sprite(0, -20, 0, kOriginTopRight)})}));
    UILayer* h = UILayer_FindByName("hud");
    h->Layout(UIRect{0, 0, 100, 50}, kLayerTypeViewSpace); // no room layer yet: any type
    EXPECT_TRUE(h->laidOut);
    EXPECT_EQ(h->lastArea.x2, 100);
    UILayer_LayoutAll();
    h->roomLayer->visible = false;
    auto* sprite = static_cast<CLayerSpriteElement*>(Element(h->elements[0].get()));
    UILayer_LayoutAllOfKind(UIRect{0, 0, 60, 50}, kLayerTypeDisplaySpace);
    EXPECT_NE(h->lastArea.x2, 60); // hidden after its first layout: left alone
    h->roomLayer->visible = true;
    UILayer_LayoutAllOfKind(UIRect{0, 0, 60, 50}, kLayerTypeViewSpace); // another type
    EXPECT_NE(h->lastArea.x2, 60);
    UILayer_LayoutAllOfKind(UIRect{0, 0, 60, 50}, kLayerTypeDisplaySpace);
    EXPECT_EQ(sprite->x, 39); // the right edge is x 59
    // Hidden and shown again through the built-in: laid out at once, over the GUI's rectangle.
    Call("layer_set_visible", {Str("hud"), Num(0)});
    h->lastArea = UIRect{0, 0, 1, 1};
    Call("layer_set_visible", {Str("hud"), Num(1)});
    LayerRect gui;
    GUI_GetRect(&gui);
    EXPECT_TRUE(h->lastArea.x2 == gui.right || (std::isnan(gui.right) && std::isnan(h->lastArea.x2)));
    EXPECT_NE(h->lastArea.x2, 1);
}

TEST_F(UILayerTest, UILayersCarryOverIntoTheNextRoomAndGoAtGameEnd) {
    ChunkWriter w;
    Load(w.Finish({LayerWithElements(w, "hud", 1, {w.Sprite(0, 0, 0)})}));
    UILayer_LayoutAll();
    UILayer* h = UILayer_FindByName("hud");
    CLayer* roomLayer = h->roomLayer;
    const int elementId = h->elements[0]->elementId;
    Layer_Create(&Room(), 0, "ordinary", kLayerKindOrdinary);
    // Room end of a kept room: the UI layer waits on the pending list with its elements.
    Layer_DetachUILayers(&Room());
    EXPECT_EQ(Layer_FindByName(&Room(), "hud"), nullptr);
    EXPECT_NE(Layer_FindByName(&Room(), "ordinary"), nullptr);
    CRoom next;
    Run_Room = &next;
    Layer_ProcessPending(&next);
    UILayer_LayoutAll(); // once per game: nothing added again
    EXPECT_EQ(next.layers.count, 1);
    EXPECT_EQ(Layer_FindByName(&next, "hud"), roomLayer);
    CLayer* found = nullptr;
    EXPECT_NE(Layer_FindElement(&next, elementId, &found), nullptr);
    EXPECT_EQ(found, roomLayer);
    // Game end: the room layer and its elements go, and the list is empty.
    UILayer_DestroyAll();
    EXPECT_EQ(Layer_FindByName(&next, "hud"), nullptr);
    EXPECT_EQ(Layer_FindElement(&next, elementId, nullptr), nullptr);
    EXPECT_EQ(UILayerList_Count(), 0);
    EXPECT_EQ(g_UILayerElementOrderCounter, 10);
    Run_Room = &Room();
}

// The room's instances end with it: an instance element of a UI layer lets go of its instance as
// the layer goes to wait for the next room, so that nothing there reaches a freed instance.
TEST_F(UILayerTest, AUILayersInstanceElementLetsGoOfItsInstanceAtRoomEnd) {
    ChunkWriter w;
    Load(w.Finish({LayerWithElements(w, "hud", 1, {InstanceNode(w, 100500, 0, 0, 0, false, false)})}));
    UILayer_LayoutAll();
    UILayer* h = UILayer_FindByName("hud");
    auto* element = static_cast<CLayerInstanceElement*>(Element(h->elements[0].get()));
    ASSERT_NE(element, nullptr);
    CInstance* i = Instance_FindById(100500);
    ASSERT_EQ(element->instance, i);
    Layer_DetachUILayers(&Room());
    EXPECT_EQ(element->instance, nullptr);
    EXPECT_EQ(i->m_instanceFlags & kInstanceHasElement, 0u);
    EXPECT_EQ(i->m_layerId, -1);
    // Found again by its id when it comes along into the next room.
    CRoom next;
    Run_Room = &next;
    Layer_ProcessPending(&next);
    Layer_CreateSequenceInstances(&next);
    Run_Room = &Room();
    Layer_ProcessPending(nullptr);
}

// A sequence element of a waiting layer whose sequence instance is made in the next room is listed
// among that room's sequence elements once.
TEST_F(UILayerTest, AWaitingSequenceElementIsListedOnceInTheNextRoom) {
    CSequence* sequence = new CSequence;
    const int seq = Sequence_Add(sequence);
    CLayer* ui = Layer_Create(&Room(), 0, "waiting", kLayerTypeDisplaySpace);
    auto* e = static_cast<CLayerSequenceElement*>(LayerElement_Take(kLayerElementSequence));
    e->sequence = seq;
    Layer_AddElement(&Room(), ui, e, false); // its instance not made yet
    Layer_DetachUILayers(&Room());
    CRoom next;
    Layer_ProcessPending(&next);
    Layer_CreateSequenceInstances(&next);
    EXPECT_TRUE(e->runtimeCreated);
    EXPECT_EQ(std::count(next.sequenceElementIds.begin(), next.sequenceElementIds.end(), e->id), 1);
    Layer_ReleaseElementRuntime(&next, e);
    Layer_DestroyAll(&next);
    Layer_ProcessPending(nullptr);
    Sequences_FreeAll();
}

TEST_F(UILayerTest, InstancesAndSequencesArePlacedAndStretchedInTheirPanels) {
    // A 100 x 100 panel: a kept instance id, stretched to the panel's width with its aspect kept;
    // a new instance id, anchored at the middle; a 40 x 20 sequence stretched to a 80 x 80 panel.
    CSequence* sequence = new CSequence;
    sequence->width = 40, sequence->height = 20;
    const int seq = Sequence_Add(sequence);
    ChunkWriter w;
    const std::uint32_t kept = InstanceNode(w, 100500, 0, 0, kOriginTopLeft, true, true);
    const std::uint32_t fresh = InstanceNode(w, -1, 0, 0, kOriginMiddleCentre, false, false);
    const std::uint32_t square = PanelWithElements(w, "square", 100, 100, false, {kept, fresh});
    const std::uint32_t wide = PanelWithElements(w, "wide", 80, 80, false, {SequenceNode(w, seq, true)});
    Load(w.Finish({LayerWithElements(w, "hud", 1, {square, wide})}));
    const std::int32_t lastId = g_InstanceLastId;
    UILayer_LayoutAll();
    UILayer* h = UILayer_FindByName("hud");
    UILayerContainer* sq = FlexNode_GetContainer(h->node->children[0]);
    auto* a = static_cast<UILayerInstance*>(sq->elements[0].get());
    auto* b = static_cast<UILayerInstance*>(sq->elements[1].get());
    EXPECT_EQ(a->runtimeId, 100500);
    EXPECT_EQ(b->runtimeId, lastId + 1);
    CInstance* ia = Instance_FindById(100500);
    CInstance* ib = Instance_FindById(lastId + 1);
    ASSERT_TRUE(ia && ib);
    EXPECT_EQ(Layer_FindElement(&Room(), a->elementId, nullptr)->layer, h->roomLayer);
    // Both show the 20 x 10 sprite; stretched across 100 with the aspect kept: scale 5 both ways,
    // and moved down by half of what the fit took from the height: (100 - 50) / 2.
    ia->sprite_index = ib->sprite_index = 0;
    UILayer_LayoutAllOfKind(UIRect{0, 0, 200, 100}, kLayerTypeDisplaySpace);
    EXPECT_FLOAT_EQ(ia->image_xscale, 5);
    EXPECT_FLOAT_EQ(ia->image_yscale, 5);
    EXPECT_FLOAT_EQ(ia->x, 0);
    EXPECT_FLOAT_EQ(ia->y, 25);
    EXPECT_FLOAT_EQ(ib->x, 50); // the middle of 0..99
    EXPECT_FLOAT_EQ(ib->y, 50);
    EXPECT_FLOAT_EQ(ib->image_xscale, 1);
    // The sequence fills its panel: 80 / 40 across and 80 / 20 down.
    UILayerContainer* wd = FlexNode_GetContainer(h->node->children[1]);
    auto* e = static_cast<CLayerSequenceElement*>(Element(wd->elements[0].get()));
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->x, 100);
    EXPECT_FLOAT_EQ(e->xscale, 2);
    EXPECT_FLOAT_EQ(e->yscale, 4);
    EXPECT_GE(e->sequenceInstance, 0); // the layer started its instance
    // Game end destroys the instances with their layer.
    UILayer_DestroyAll();
    EXPECT_TRUE(ia->m_instanceFlags & kInstanceDestroyedOrPending);
    Sequences_FreeAll();
}

TEST(UILayerAnchor, AnchorsMeasureOffsetsFromTheirPointOfTheRectangle) {
    const UIRect r{10, 20, 109, 69};
    struct Case {
        std::int32_t anchor;
        float x, y;
    } cases[] = {{kOriginTopLeft, 15, 25},   {kOriginMiddleCentre, 65, 50}, {kOriginBottomRight, 114, 74},
                 {kOriginTopRight, 114, 25}, {kOriginBottomLeft, 15, 74},   {kOriginCustom, 5, 5}};
    for (const Case& c : cases) {
        ElementFlexProperties flex;
        flex.anchor = c.anchor;
        float x, y;
        UILayerElement_AnchorPoint(r, 5, 5, flex, &x, &y);
        EXPECT_EQ(x, c.x) << c.anchor;
        EXPECT_EQ(y, c.y) << c.anchor;
    }
}

} // namespace
