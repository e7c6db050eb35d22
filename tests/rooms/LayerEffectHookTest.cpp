// A layer's effect hooks: "layer_begin" and "layer_end" of the effect's host are called with the
// layer id while the event globals name the layer, and nothing is called for values that are not
// effects, hosts without the method, or members that are not methods.
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/JSObject.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Graphics/Effects_Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Room_Layers.h"
#include "Win32/QuillfenM.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;

void HookBody(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    std::string call = "argc " + std::to_string(argc);
    if (argc == 1) call += " id " + std::to_string(int(args[0].AsReal()));
    call += " object " + std::to_string(Event_CurrentObject) + " type " + std::to_string(Event_CurrentType) +
            " number " + std::to_string(Event_CurrentSubtype);
    g_calls.push_back(call);
    result.Release();
    result.InitUndefined();
}

class LayerEffectHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runner_MarkMainThread();
        g_calls.clear();
        StructPrototype_Init(&hostValue);
        host = hostValue.pObject;
        GC_PinObject(host);
        host->SetMemberObject("layer_begin", FunctionObject_Create(HookBody, 1, false), 7);
        host->SetMemberReal("layer_end", 3, 7); // not a method
        effect = new EffectInstance(host, nullptr);
        GC_PinObject(effect);
        layer.id = 12;
        layer.effectStruct.InitObject(effect);
        Event_CurrentObject = 5, Event_CurrentType = 3, Event_CurrentSubtype = 1;
    }
    void TearDown() override {
        // The main-thread mark stays, as the other fixtures of this program leave it: once a test
        // has made collected objects on the main thread, those made off it stop the program.
        layer.effectStruct.InitUndefined();
        GC_UnpinObject(effect);
        GC_UnpinObject(host);
        Effects_DropSelfInstance();
    }
    RValue hostValue;
    ZDObjectBase* host = nullptr;
    EffectInstance* effect = nullptr;
    CLayer layer;
};

TEST_F(LayerEffectHookTest, TheHostMethodRunsWithTheLayerIdAndTheEventGlobalsComeBack) {
    Layer_CallEffectHook(&layer, "layer_begin", 8, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"argc 1 id 12 object 12 type 8 number 0"}));
    EXPECT_EQ(Event_CurrentObject, 5);
    EXPECT_EQ(Event_CurrentType, 3);
    EXPECT_EQ(Event_CurrentSubtype, 1);
    EXPECT_EQ(EffectInstance_GetHost(layer.effectStruct), host);
}

TEST_F(LayerEffectHookTest, NothingRunsWithoutAnEffectAHostOrAMethod) {
    Layer_CallEffectHook(&layer, "layer_end", 8, 0);     // a number, not a method
    Layer_CallEffectHook(&layer, "layer_missing", 8, 0); // no such member
    Layer_CallEffectHook(&layer, nullptr, 8, 0);
    Layer_CallEffectHook(nullptr, "layer_begin", 8, 0);
    // A plain struct is not an effect, even with the method.
    RValue plain = hostValue;
    layer.effectStruct = plain;
    EXPECT_FALSE(Value_IsEffectInstance(layer.effectStruct));
    Layer_CallEffectHook(&layer, "layer_begin", 8, 0);
    // An effect whose host was forgotten (its weak references cleared) calls nothing.
    layer.effectStruct.InitObject(effect);
    effect->ClearWeakRefs();
    Layer_CallEffectHook(&layer, "layer_begin", 8, 0);
    EXPECT_TRUE(g_calls.empty());
}

} // namespace
