// Effects written in script: the host is the struct that the effect's constructor script makes,
// the description's defaults are written over what the constructor set, and the host's dispose
// method calls its "cleanup". A constructor script that does not exist makes no effect.
#include "support/ScriptTestSupport.h"

#include "Files/Code/GarbageCollector.h"
#include "Files/Code/JSObject.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Graphics/Effects_Instance.h"
#include "Files/Graphics/Effects_Manager.h"
#include "Files/Runner/DataFileImage.h"

#include <string>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace script_effect_tests {

namespace {

int s_cleanups = 0;

void Cleanup(RValue& result, CInstance*, CInstance*, int, RValue*) {
    ++s_cleanups;
    result.Release();
    result.InitUndefined();
}

// effect_rain(): self.g_speed = 5, self.drops = 3, and a cleanup method.
RValue& qfl_Script_effect_rain(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    TestFrame frame("qfl_Script_effect_rain", self);
    auto* host = reinterpret_cast<ZDObjectBase*>(self);
    host->SetMemberReal("g_speed", 5, 7);
    host->SetMemberReal("drops", 3, 7);
    host->SetMemberObject("cleanup", FunctionObject_Create(Cleanup, 0, false), 7);
    return result;
}

CompiledFunctionRow s_rows[] = {
    {"qfl_Script_effect_rain", reinterpret_cast<void (*)()>(&qfl_Script_effect_rain), nullptr},
};
CompiledCodeInfo s_info = {nullptr, 0, 8, 8, 1, nullptr, nullptr, s_rows, nullptr};

class ScriptEffectTest : public ScriptTest {
protected:
    std::vector<std::uint8_t> image;
    void SetUp() override {
        ScriptTest::SetUp();
        Code_SetCompiledCode(&s_info);
        image = test_support::ScriptChunkImage({"qfl_Script_effect_rain"}, {static_cast<std::int32_t>(0x80000000u)});
        g_DataFile.base = image.data();
        g_DataFile.size = static_cast<std::uint32_t>(image.size());
        ASSERT_TRUE(Script_LoadChunk(image.data(), static_cast<std::uint32_t>(image.size()), image.data()));
        s_cleanups = 0;
    }
    void TearDown() override {
        Effects_DropSelfInstance();
        EffectsManager_ForgetInfos();
        g_DataFile = DataFileImage{};
        ScriptTest::TearDown();
    }
    static double Member(ZDObjectBase* host, const char* name) {
        const RValue* v = host->FindMember(name);
        return v ? v->AsReal() : -999;
    }
};

TEST_F(ScriptEffectTest, TheConstructorMakesTheHostAndTheDefaultsFollow) {
    EffectsManager_AddEffectInfo("fx_rain",
                                 EffectInfo_FromJson(R"({"name":"fx_rain","type":"effect","scriptname":"effect_rain",
            "parameters":[{"name":"g_speed","type":"float","elements":1,"default":2}]})"));
    struct Case {
        const char* name;
        double speed; // what the host's g_speed reads
    } const cases[] = {
        {"effect_rain", 5}, // a default description of kind 2 whose script is its name
        {"fx_rain", 2},     // the description's default written after the constructor
    };
    for (const Case& c : cases) {
        ZDObjectBase* made = EffectsManager_CreateEffect(c.name);
        ASSERT_TRUE(made) << c.name;
        RValue effect;
        effect.InitObject(made);
        GC_PushLocalRoot(made);
        ASSERT_TRUE(Value_IsEffectInstance(effect));
        ZDObjectBase* host = EffectInstance_GetHost(effect);
        ASSERT_TRUE(host);
        EXPECT_EQ(Member(host, "g_speed"), c.speed) << c.name;
        EXPECT_EQ(Member(host, "drops"), 3) << c.name;
        EXPECT_EQ(Member(host, "qfAffectsSingleLayerOnly"), 0) << c.name;
        Struct_CallMethodIfPresent(host, "@@Dispose@@", 0, nullptr);
        EXPECT_EQ(s_cleanups, 1) << c.name;
        s_cleanups = 0;
        GC_PopLocalRoots(1);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ScriptEffectTest, AMissingConstructorScriptMakesNoEffect) {
    EffectsManager_AddEffectInfo(
        "fx_snow", EffectInfo_FromJson(R"({"name":"fx_snow","type":"effect","scriptname":"effect_snow"})"));
    EXPECT_EQ(EffectsManager_CreateEffect("fx_snow"), nullptr);
    EXPECT_EQ(EffectsManager_CreateEffect("effect_hail"), nullptr);
}

} // namespace

} // namespace script_effect_tests
