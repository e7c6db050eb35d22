// Effects on layers: one effect shared by two layers, cleared from one, stepped once a frame while
// its layers are visible and enabled, the enable flag kept across the step, the room hooks, and
// what the built-ins answer for layers and values that are not there.
#include "support/BuiltinFixture.h"

#include "LayerState.h"

#include "Files/Code/GarbageCollector.h"
#include "Files/Code/JSObject.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Graphics/Effects_Instance.h"
#include "Files/Graphics/Effects_Manager.h"
#include "Files/Room/Layer_Internal.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Sprite/Draw_Shared.h"
#include "Files/Variable/Variable.h"

#include <string>
#include <vector>

namespace {

// Filled by the Record callbacks in the order they run and emptied in SetUp, so a test sees its
// own calls alone.
std::vector<std::string> g_calls;

// A string literal cannot be a template argument, so the parameter is the address of a
// namespace-scope pointer. Each instantiation is a separate function that knows its own name, and
// nothing in the call has to say which hook ran.
template <const char* const* Name> void Record(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_calls.push_back(*Name);
    result.Release();
    result.InitUndefined();
}
const char* const kStep = "step";
const char* const kRoomStart = "room_start";

class LayerFxTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        g_calls.clear();
        // Pools and ids are reset before the first Layer_Create, since both layers take their ids
        // from that counter.
        LayerState_Fresh();
        Function_LayerFx_Register(); // the resource registrar's run
        m_world.Load({});
        a = Layer_Create(&Room(), 10, "la_a", kLayerKindOrdinary);
        b = Layer_Create(&Room(), 20, "la_b", kLayerKindOrdinary);
        RValue made;
        StructPrototype_Init(&made);
        host = made.pObject;
        // The fixture keeps the struct as a raw pointer, which the collector cannot count as a
        // use. The pin holds it until TearDown, and the effect below is pinned for the same
        // reason.
        GC_PinObject(host);
        // Hooks are found by member name: stepping the layers calls "step", and
        // Effects_RunRoomHook calls the member whose name it is given.
        host->SetMemberObject("step", FunctionObject_Create(Record<&kStep>, 0, false), 7);
        host->SetMemberObject("room_start", FunctionObject_Create(Record<&kRoomStart>, 0, false), 7);
        // One instance serves the whole test, so the tests can tell a shared effect from a copy by
        // comparing object pointers.
        effect.InitObject(new EffectInstance(host, EffectsManager_GetEffectInfo("glow")));
        GC_PinObject(effect.pObject);
    }
    void TearDown() override {
        RValue none;
        none.InitUndefined();
        // Both layers let go of the effect while it is still pinned; the pins come off only after
        // that.
        Layer_SetFxStruct(&Room(), a, none);
        Layer_SetFxStruct(&Room(), b, none);
        GC_UnpinObject(effect.pObject);
        GC_UnpinObject(host);
        Effects_DropSelfInstance();
        // Infos are kept by name once looked up, so "glow" and the fx_ entries would otherwise
        // carry over into the next test.
        EffectsManager_ForgetInfos();
        BuiltinFixture::TearDown();
    }
    CRoom& Room() { return m_world.Room(); }
    std::vector<std::int32_t> FxLayers() { return Room().effectLayerIds; }
    CLayer* a = nullptr;
    CLayer* b = nullptr;
    ZDObjectBase* host = nullptr;
    RValue effect;
};

TEST_F(LayerFxTest, OneEffectOnTwoLayersStepsOncePerFrameAndOutlivesOneClear) {
    // One layer is given by name and the other by id, which covers both ways the built-in finds a
    // layer.
    Call("layer_set_fx", {Str("la_a"), effect});
    Call("layer_set_fx", {Num(b->id), effect});
    EXPECT_EQ(FxLayers(), (std::vector<std::int32_t>{a->id, b->id}));
    // The layer was created as "la_b", so this also shows that the name lookup ignores case.
    const RValue got = Call("layer_get_fx", {Str("LA_B")});
    ASSERT_EQ(got.Kind(), VALUE_OBJECT);
    EXPECT_EQ(got.pObject, effect.pObject);
    Effects_StepLayers(&Room());
    Effects_StepLayers(&Room());
    // Two frames give two entries although two layers hold the effect; stepping once per layer
    // would give four.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"step", "step"}));
    Call("layer_clear_fx", {Str("la_a")});
    EXPECT_EQ(FxLayers(), std::vector<std::int32_t>{b->id});
    EXPECT_EQ(CallNum("layer_get_fx", {Str("la_a")}), -1);
    EXPECT_EQ(Call("layer_get_fx", {Str("la_b")}).pObject, effect.pObject);
    // The effect is now held by la_b alone, and the hook still reaches it.
    Effects_RunRoomHook("room_start", &Room(), false);
    EXPECT_EQ(g_calls.back(), "room_start");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(LayerFxTest, DisabledOrHiddenLayersAreNotSteppedAndTheFlagSurvivesTheStep) {
    Call("layer_set_fx", {Str("la_a"), effect});
    Call("layer_enable_fx", {Str("la_a"), Num(0)});
    Effects_StepLayers(&Room());
    // Read after a step, so a step that switched the effect back on would show here.
    EXPECT_EQ(CallNum("layer_fx_is_enabled", {Str("la_a")}), 0);
    Call("layer_enable_fx", {Str("la_a"), Num(1)});
    a->visible = false;
    Effects_StepLayers(&Room());
    // Covers both frames so far: the first with the effect disabled, the second with it enabled
    // but the layer hidden.
    EXPECT_TRUE(g_calls.empty());
    a->visible = true;
    Effects_StepLayers(&Room());
    EXPECT_EQ(g_calls, std::vector<std::string>{"step"});
    EXPECT_EQ(CallNum("layer_fx_is_enabled", {Str("la_a")}), 1);
    EXPECT_EQ(FxLayers(), std::vector<std::int32_t>{a->id}) << "enabling leaves the list alone";
}

TEST_F(LayerFxTest, MissingLayersAndValuesThatAreNotEffects) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        double result;
    } const cases[] = {
        {"layer_fx_is_enabled", {Str("nope")}, 1},
        {"layer_get_fx", {Str("nope")}, -1},
        {"layer_set_fx", {Str("nope"), effect}, -1},
        {"layer_clear_fx", {Str("nope")}, -1},
    };
    // A missing layer counts as enabled, so that getter answers 1 where the others answer -1, and
    // none of them reports an error.
    for (const Case& c : cases) EXPECT_EQ(CallNum(c.name, c.args), c.result) << c.name;
    EXPECT_TRUE(Errors().empty());
    // A number from room data is kept but is not an effect.
    RValue number;
    number.InitInt32(3);
    Layer_SetFxStruct(&Room(), a, number);
    EXPECT_EQ(CallNum("layer_get_fx", {Str("la_a")}), -1);
    Call("layer_clear_fx", {Str("la_a"), Str("la_b")});
    EXPECT_EQ(Errors(), std::vector<std::string>{"layer_get_fx() - wrong number of arguments"});
}

TEST_F(LayerFxTest, AnInfoGlobalIsReadAsTheTextOfWhatItHolds) {
    RValue text;
    text.InitUndefined();
    text.SetString(R"({"name": "fx_told", "type": "filter"})");
    RValue number;
    number.InitNumber(7);
    const double two[] = {1, 2};
    RValue array;
    Array_CreateNumbers(array, 2, two);
    struct Case {
        const char* name;
        RValue held;
        const char* shown; // the text the console shows and the parser reads
        int kind;
    } const cases[] = {
        {"fx_told", text, R"({"name": "fx_told", "type": "filter"})", kEffectFilter},
        // Valid JSON that is not an object: an empty description, and no parse error.
        {"fx_seven", number, "7", kEffectNone},
        {"fx_pair", array, "[ 1,2 ]", kEffectNone},
    };
    for (const Case& c : cases) {
        // The info for a name comes from the global called name plus "_info", so "fx_seven" is
        // read from "fx_seven_info".
        const std::string global = std::string(c.name) + "_info";
        g_GlobalObject->SetMemberValue(global.c_str(), &c.held, 7);
        // Called only to empty the captured text, so the comparison below sees just what the
        // lookup prints.
        Output();
        const EffectInfo* info = EffectsManager_GetEffectInfo(c.name);
        EXPECT_EQ(Output(), "Info string found for filter/effect \"" + std::string(c.name) + "\":\n" + c.shown + "\n")
            << c.name;
        EXPECT_EQ(info->kind, c.kind) << c.name;
        // The same pointer comes back, so the second lookup did not build another info.
        EXPECT_EQ(info, EffectsManager_GetEffectInfo(c.name)) << c.name << " is kept under its name";
    }
    text.Release();
    array.Release();
}

} // namespace
