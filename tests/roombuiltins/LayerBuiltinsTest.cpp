// The layer and background element built-ins on a room of the test's own: layer creation and
// lookup, depth and visibility, element lists, instances on layers and their activation,
// background properties, and the messages for what is missing.
#include "support/BuiltinFixture.h"

#include "LayerState.h"

#include "Files/Room/Layer_Internal.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Run/Run_Frame.h"

namespace {

using test_world::Obj;

class LayerBuiltinsTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        LayerState_Fresh();
        Function_Instance_Register(
            [](const char* n, BuiltinFunction fn, int argc) { Function_Add(n, fn, argc, false); });
        m_world.Load({Obj("o_base"), Obj("o_child", 0), Obj("o_other")});
        m_la10 = Layer_Create(&Room(), -100, "la_10", kLayerKindOrdinary);
    }
    void TearDown() override {
        g_RunActivationSet.clear();
        g_RunDepthChangeList.clear();
        BuiltinFixture::TearDown();
    }
    CRoom& Room() { return m_world.Room(); }
    double LayerId(const RValue& ref) { return ref.Kind() == VALUE_REF ? ref.v32 : std::nan(""); }
    CLayer* m_la10 = nullptr;
};

TEST_F(LayerBuiltinsTest, CreateAndFind) {
    // la_10 took the id after the room data's last (100001): a nameless layer is named by its id.
    const RValue first = Call("layer_create", {Num(100)});
    EXPECT_EQ(CallText("layer_get_name", {first}), "\"_layer_186a2\"");
    const RValue gui = Call("layer_create", {Num(100), Str("my_gui_layer")});
    EXPECT_EQ(CallNum("layer_get_type", {gui}), 2);
    EXPECT_EQ(CallNum("layer_get_type", {Str("la_10")}), 1);
    // Names are found without regard to case; ids as numbers and as refs.
    const RValue byName = Call("layer_get_id", {Str("LA_10")});
    EXPECT_EQ(LayerId(byName), m_la10->id);
    EXPECT_EQ(CallNum("layer_get_depth", {Num(m_la10->id)}), -100);
    EXPECT_EQ(CallNum("layer_get_depth", {byName}), -100);
    EXPECT_EQ(CallText("layer_get_id", {Str("nope")}), "ref 8000006 -1");
    // At a depth: named layers only; none gives one ref -1.
    Layer_CreateAtDepth(&Room(), -100);
    EXPECT_EQ(CallText("layer_get_id_at_depth", {Num(-100)}), "[ref 8000006 " + std::to_string(m_la10->id) + "]");
    EXPECT_EQ(CallText("layer_get_id_at_depth", {Num(7)}), "[ref 8000006 -1]");
    EXPECT_EQ(Call("layer_get_all").pArray->length, 3);
    EXPECT_EQ(CallNum("layer_exists", {Str("my_gui_layer")}), 1);
    Call("layer_destroy", {gui});
    EXPECT_EQ(CallNum("layer_exists", {Str("my_gui_layer")}), 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(LayerBuiltinsTest, ALayerBeingDestroyedIsNotDestroyedAgain) {
    // As when a Destroy event of one of its instances asks for its own layer.
    m_la10->beingDestroyed = true;
    Call("layer_destroy", {Str("la_10")});
    EXPECT_EQ(Layer_FindByName(&Room(), "la_10"), m_la10);
    EXPECT_EQ(Room().layers.count, 1);
    m_la10->beingDestroyed = false;
    Call("layer_destroy", {Str("la_10")});
    EXPECT_EQ(Layer_FindByName(&Room(), "la_10"), nullptr);
    EXPECT_EQ(Room().layers.count, 0);
}

TEST_F(LayerBuiltinsTest, DepthVisibilityOffsetsAndScripts) {
    CInstance* a = m_world.Add(100001, 0);
    Call("layer_add_instance", {Str("la_10"), Num(100001)});
    Call("layer_depth", {Str("la_10"), Num(50)});
    EXPECT_EQ(m_la10->depth, 50);
    EXPECT_EQ(a->depth, 50);
    EXPECT_EQ(g_RunDepthChangeList, std::vector<CInstance*>{a});
    Call("layer_set_visible", {Str("la_10"), Num(0)});
    EXPECT_EQ(CallNum("layer_get_visible", {Str("la_10")}), 0);
    Call("layer_x", {Str("la_10"), Num(12.5)});
    Call("layer_vspeed", {Str("la_10"), Num(-2)});
    EXPECT_EQ(CallNum("layer_get_x", {Str("la_10")}), 12.5);
    EXPECT_EQ(CallNum("layer_get_vspeed", {Str("la_10")}), -2);
    Call("layer_shader", {Str("la_10"), Num(4)});
    EXPECT_EQ(CallText("layer_get_shader", {Str("la_10")}), "ref 1000008 4");
    EXPECT_EQ(CallText("layer_get_script_begin", {Str("nope")}), "ref 1000005 -1");
    Call("layer_script_end", {Str("la_10"), Num(3)});
    EXPECT_EQ(CallText("layer_get_script_end", {Str("la_10")}), "3");
    Call("layer_force_draw_depth", {Num(1), Num(99999)});
    EXPECT_EQ(CallNum("layer_is_draw_depth_forced"), 1);
    EXPECT_EQ(CallNum("layer_get_forced_depth"), 16000);
    Call("layer_force_draw_depth", {Num(0), Num(0)});
    // A UI layer's depth is refused.
    const RValue gui = Call("layer_create", {Num(0), Str("gui_layer")});
    Call("layer_depth", {gui, Num(5)});
    EXPECT_EQ(Errors(), std::vector<std::string>{"Can't set depth on a UI layer"});
    EXPECT_EQ(CallNum("layer_get_depth", {gui}), 0);
}

TEST_F(LayerBuiltinsTest, InstancesOnLayers) {
    CInstance* child = m_world.Add(100001, 1);
    m_world.Add(100002, 2);
    Call("layer_add_instance", {Str("la_10"), Num(100001)});
    EXPECT_TRUE(Call("layer_has_instance", {Str("la_10"), Num(100001)}).val);
    EXPECT_FALSE(Call("layer_has_instance", {Str("la_10"), Num(100002)}).val);
    EXPECT_TRUE(Call("layer_has_instance", {Str("la_10"), Num(0)}).val); // the parent object
    EXPECT_FALSE(Call("layer_has_instance", {Str("la_10"), Num(2)}).val);
    const RValue elements = Call("layer_get_all_elements", {Str("la_10")});
    ASSERT_EQ(elements.pArray->length, 1);
    const double element = elements.pArray->items[0].val;
    EXPECT_EQ(CallText("layer_instance_get_instance", {Num(element)}), "ref 4000001 100001");
    EXPECT_EQ(CallText("layer_get_element_layer", {Num(element)}), std::to_string(m_la10->id));
    EXPECT_EQ(CallNum("layer_get_element_type", {Num(element)}), 2);
    // Moved to a layer of another kind, the instance takes that kind's collision space, and back.
    const RValue display = Call("layer_create", {Num(0), Str("gui_gui_layer")});
    Call("layer_element_move", {Num(element), display});
    EXPECT_EQ(child->m_layerId, int(LayerId(display)));
    EXPECT_EQ(child->m_instanceFlags & (kInstanceSpace2 | kInstanceExempt), kInstanceSpace2 | kInstanceExempt);
    Call("layer_element_move", {Num(element), Str("la_10")});
    EXPECT_EQ(child->m_instanceFlags & (kInstanceSpace2 | kInstanceExempt), 0u);
    // Deactivated and activated again in the same step: active before the pending pass.
    Call("instance_deactivate_layer", {Str("la_10")});
    EXPECT_TRUE(child->m_instanceFlags & kInstanceDeactivated);
    Call("instance_activate_layer", {Str("la_10")});
    EXPECT_FALSE(child->m_instanceFlags & kInstanceDeactivated);
    // Destroyed instances leave the element list.
    Call("layer_destroy_instances", {Str("la_10")});
    EXPECT_TRUE(child->m_instanceFlags & kInstanceDestroyed);
    EXPECT_EQ(Call("layer_get_all_elements", {Str("la_10")}).pArray->length, 0);
    EXPECT_TRUE(Errors().empty());
}

// An instance taken off its layer without being destroyed: a dynamic layer it leaves empty goes,
// a named one stays; an element that is not on the instance's layer is only reported.
TEST_F(LayerBuiltinsTest, AnInstanceLeavingItsDynamicLayerTakesTheLayerAlong) {
    CInstance* a = m_world.Add(100001, 0);
    const int dynamicId = a->m_layerId;
    ASSERT_TRUE(Layer_FindById(&Room(), dynamicId) && Layer_FindById(&Room(), dynamicId)->dynamic);
    Call("layer_add_instance", {Str("la_10"), Num(100001)});
    EXPECT_EQ(Layer_FindById(&Room(), dynamicId), nullptr);
    EXPECT_EQ(a->m_layerId, m_la10->id);
    Layer_RemoveInstance(&Room(), a);
    EXPECT_EQ(Layer_FindByName(&Room(), "la_10"), m_la10);
    EXPECT_EQ(m_la10->count, 0);
    EXPECT_EQ(a->m_layerId, -1);
    EXPECT_EQ(a->m_instanceFlags & (kInstanceHasElement | kInstanceDestroyed), 0u);
    // Added to the dynamic layer it is alone on: that layer goes, and one of its depth takes it.
    Layer_AddInstance(&Room(), a);
    Call("layer_add_instance", {Num(a->m_layerId), Num(100001)});
    CLayer* now = Layer_FindById(&Room(), a->m_layerId);
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(now->dynamic);
    EXPECT_EQ(now->depth, int(a->depth));
    EXPECT_EQ(now->count, 1);
    // The instance names a layer its element is not on.
    a->m_layerId = m_la10->id;
    Output();
    Layer_RemoveInstance(&Room(), a);
    EXPECT_NE(
        Output().find("Layer system integrity compromised, instance 100001 not on layer " + std::to_string(m_la10->id)),
        std::string::npos);
    EXPECT_EQ(now->count, 1);
    EXPECT_TRUE(a->m_instanceFlags & kInstanceHasElement);
    a->m_layerId = now->id;
    EXPECT_TRUE(Errors().empty());
}

TEST_F(LayerBuiltinsTest, MissingThingsAndCounts) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        std::string result;
        const char* error;   // null: none
        const char* warning; // null: none
    };
    const std::vector<Case> cases = {
        {"layer_create", {}, "ref 8000006 -1", "layer_create() - must have at least 1 argument", nullptr},
        {"layer_get_name", {Str("nope")}, "-1", nullptr, "layer_get_name() - can't find specified layer\n"},
        {"layer_get_name", {}, "-1", "layer_get_name() - takes a layer name or ID", nullptr},
        {"layer_destroy", {Num(12345)}, "-1", nullptr, "layer_destroy() - layer not found in current room\n"},
        {"layer_depth", {Num(1)}, "-1", "layer_depth() - wrong number of parameters", nullptr},
        {"layer_get_visible",
         {Str("x")},
         "0",
         nullptr,
         "layer_get_visible() - could not find specified layer in current room\n"},
        {"layer_get_element_type",
         {Num(4242)},
         "-1",
         nullptr,
         "layer_get_element_type() - can't find specified element\n"},
        {"layer_element_move", {Num(1)}, "-1", "layer_element_move() - takes two parameters", nullptr},
        {"layer_add_instance",
         {Str("la_10"), Num(100099)},
         "-1",
         "layer_add_instance() - could not find specified instance",
         nullptr},
        {"layer_add_instance",
         {Str("nope"), Num(100099)},
         "-1",
         "layer_add_instance() - could not find specified layer in current room",
         nullptr},
        {"layer_has_instance",
         {Str("la_10"), Num(100099)},
         "false",
         nullptr,
         "layer_has_instance() - could not find specified instance\n"},
        {"layer_get_all", {Num(1)}, "-1", "layer_get_all() - doesn't take any arguments", nullptr},
        {"layer_get_flexpanel_node",
         {},
         "undefined",
         "layer_get_flexpanel_node() - wrong number of arguments",
         nullptr},
        {"layer_get_x", {Str("nope")}, "0", nullptr, nullptr},
        {"layer_instance_get_instance", {Num(4242)}, "ref 4000001 -4", nullptr, nullptr},
        {"layer_background_create",
         {Str("nope"), Num(0)},
         "-1",
         "layer_background_create() - could not find specified layer in current room",
         nullptr},
        {"layer_background_get_sprite", {Num(4242)}, "ref 1000001 -1", nullptr, nullptr},
        {"layer_background_get_xscale", {Num(4242)}, "1", nullptr, nullptr},
        {"layer_background_alpha", {Num(1)}, "-1", "layer_background_alpha() - wrong number of arguments", nullptr},
        {"layer_background_exists", {Num(1)}, "-1", "layer_background_exists() - wrong number of arguments", nullptr},
        {"layer_background_exists", {Str("nope"), Num(1)}, "0", nullptr, nullptr},
        // The name is not read when the layer is missing.
        {"layer_particle_get_id", {Str("nope"), Num(5)}, "-1", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Show(Call(c.name, c.args)), c.result);
        const std::string out = m_console.text + m_debug.text;
        const std::vector<std::string> errors = Errors();
        Output();
        if (c.error)
            EXPECT_EQ(errors, std::vector<std::string>{c.error});
        else
            EXPECT_TRUE(errors.empty());
        if (c.warning) {
            EXPECT_NE(out.find(c.warning), std::string::npos) << out;
        }
    }
    // With no room at all the room-invalid warning.
    m_world.SetRoomInPlay(false);
    Call("layer_get_element_layer", {Num(1)});
    EXPECT_NE(Output().find("layer_get_element_layer() - room is invalid\n"), std::string::npos);
}

TEST_F(LayerBuiltinsTest, BackgroundElements) {
    const double bg = CallNum("layer_background_create", {Str("la_10"), Num(-1)});
    EXPECT_EQ(CallNum("layer_background_get_id", {Str("la_10")}), bg);
    EXPECT_EQ(CallNum("layer_background_exists", {Str("la_10"), Num(bg)}), 1);
    EXPECT_EQ(CallNum("layer_background_get_speed", {Num(bg)}), 1);
    EXPECT_EQ(CallNum("layer_background_get_blend", {Num(bg)}), 4294967295.0);
    Call("layer_background_blend", {Num(bg), Num(double(0x80FF00FFu) - 4294967296.0)});
    EXPECT_EQ(CallNum("layer_background_get_blend", {Num(bg)}), double(0x80FF00FFu));
    Call("layer_background_index", {Num(bg), Num(7.5)}); // no such sprite: stored as given
    EXPECT_EQ(CallNum("layer_background_get_index", {Num(bg)}), 7.5);
    Call("layer_background_sprite", {Num(bg), Ref(REFTYPE_SPRITE, 12)});
    EXPECT_EQ(CallText("layer_background_get_sprite", {Num(bg)}), "ref 1000001 12");
    Call("layer_background_htiled", {Num(bg), Num(1)});
    EXPECT_EQ(CallNum("layer_background_get_htiled", {Num(bg)}), 1);
    // A background named like its layer (as room data names them) is found before later ones.
    const double later = CallNum("layer_background_create", {Str("la_10"), Num(0)});
    EXPECT_NE(later, bg);
    Layer_FindElement(&Room(), int(bg), nullptr)->name = "LA_10";
    EXPECT_EQ(CallNum("layer_background_get_id", {Str("la_10")}), bg);
    // Destroyed in the room in play: no longer a background at once, gone at the pending pass.
    Call("layer_background_destroy", {Num(bg)});
    EXPECT_EQ(CallNum("layer_background_get_alpha", {Num(bg)}), 0);
    Layer_FindElement(&Room(), int(bg), nullptr)->name = nullptr;
    Layer_ProcessPending(&Room());
    EXPECT_EQ(CallNum("layer_background_exists", {Str("la_10"), Num(bg)}), 0);
    EXPECT_TRUE(Errors().empty());
}

} // namespace
