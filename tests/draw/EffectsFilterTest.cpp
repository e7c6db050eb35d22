// Effects and filters: descriptions read from their JSON, the default descriptions of names, the
// effects made from them with their parameters through the built-ins, the temp-surface pool's
// frame counts, time modulation, and a colour-inverting filter drawn over the whole target and
// over one layer (pixels read back from the surfaces).
#include "support/GraphicsFixture.h"

#include "DrawCall.h"
#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Graphics/Effects_Filter.h"
#include "Files/Graphics/Effects_Instance.h"
#include "Files/Graphics/Effects_Manager.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Layer_Internal.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Run/Run_Room.h"
#include "Files/Graphics/ViewSetup.h"
#include "Platform/MemoryManager.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Sprite/Draw_Shapes.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Surface_Table.h"
#include "Win32/QuillfenM.h"
#include "builder/Chunks.h"
#include "builder/DataFileWriter.h"
#include "support/ShaderImage.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"

#include <cmath>
#include <cstring>

namespace {

// Shows its sampler's texture where the sprite's size came through, black elsewhere.
const char* const kSamplePixel = R"(#version 330 core
layout(std140) uniform Params { vec2 g_texDimensions; };
uniform sampler2D qf_BaseTexture;
uniform sampler2D g_tex;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    float known = g_texDimensions == vec2(4.0, 2.0) ? 1.0 : 0.0;
    o_colour = vec4(texture(g_tex, v_uv).rgb * known, 1.0);
}
)";

// The default is a sprite's name, so a sprite called spr_green has to exist before the effect is
// created. The shader is found as the description's name plus "_shader", which is the name SetUp
// loads it under.
const char* const kSampleInfo = R"({"name": "fx_sample", "type": "filter", "parameters": [
  {"name": "g_tex", "type": "sampler", "elements": 1, "default": "spr_green"}]})";

// Reads only the size of its sampler parameter: green when it is the sprite's, else red.
const char* const kSizePixel = R"(#version 330 core
layout(std140) uniform Params { vec2 g_texDimensions; };
in vec2 v_uv;
out vec4 o_colour;
void main() { o_colour = g_texDimensions == vec2(4.0, 2.0) ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0); }
)";

// Same parameter as fx_sample, but the matching shader declares no g_tex sampler, only the
// g_texDimensions uniform that goes with it.
const char* const kSizeInfo = R"({"name": "fx_size", "type": "filter", "parameters": [
  {"name": "g_tex", "type": "sampler", "elements": 1, "default": "spr_green"}]})";

// The strings and results a test makes, released when it ends.
std::vector<RValue> g_made;

// The list takes over the release, so callers use the returned value but must not release it
// themselves.
RValue Keep(const RValue& v) {
    g_made.push_back(v);
    return v;
}
// Clearing after the releases keeps the next test from releasing the same values a second time.
void ReleaseMade() {
    for (RValue& v : g_made) v.Release();
    g_made.clear();
}
RValue Str(const char* s) {
    RValue v;
    v.InitUndefined();
    v.SetString(s);
    return Keep(v);
}
// A number owns no storage, so unlike Str this does not go through Keep.
RValue Num(double d) {
    RValue v;
    v.InitNumber(d);
    return v;
}
// Results may be strings, arrays or objects, so each is kept until ReleaseMade runs. Only tests
// whose fixture calls ReleaseMade should use this helper.
RValue Fx(const char* name, std::vector<RValue> args) {
    return Keep(test_support::CallBuiltinByName(name, args));
}

// The type text must match exactly, including case: "filters" and "Filter" give no kind. The
// target is still built from the name then, and stays empty only when the JSON is not an object.
TEST(EffectDescriptionTest, KindsAndTargetsFollowTheTypeText) {
    struct Case {
        const char* json;
        int kind;
        const char* target;
    } const cases[] = {
        {R"({"name": "blur", "type": "filter"})", kEffectFilter, "blur_shader"},
        {R"({"name": "rain", "type": "effect", "scriptname": "rain_ctor"})", kEffectScript, "rain_ctor"},
        {R"({"name": "a", "type": "filters"})", kEffectNone, "a_shader"},
        {R"({"name": "a", "type": "Filter"})", kEffectNone, "a_shader"},
        {R"({"name": "a"})", kEffectNone, "a_shader"},
        {R"([1, 2])", kEffectNone, ""},
    };
    for (const Case& c : cases) {
        auto info = EffectInfo_FromJson(c.json);
        EXPECT_EQ(info->kind, c.kind) << c.json;
        EXPECT_EQ(info->targetName, c.target) << c.json;
    }
}

TEST(EffectDescriptionTest, ParameterTypesCountsAndDefaults) {
    test_support::TestConsole console;
    test_support::ConsoleRedirect consoles;
    consoles.To(g_OutputConsole, &console);
    // Six entries go in and five come out. The string is skipped with a message, while the unknown
    // type vec9 is kept as kParamNone. The entries also mix a plain number with a list for
    // "defaults" and "max", since both forms are accepted.
    auto info = EffectInfo_FromJson(R"({"name": "p", "type": "filter", "parameters": [
      {"name": "grid", "type": "float", "elements": 4, "arraysize": 3, "defaults": [1, 2, 3, 4, 5]},
      {"name": "count", "type": "int", "elements": 1, "default": 7.9, "min": 0, "max": [9]},
      {"name": "on", "type": "bool", "elements": 1, "defaults": 2},
      {"name": "tex", "type": "sampler", "elements": 1, "default": "spr_none", "options": "repeat|filter"},
      "not an object",
      {"name": "odd", "type": "vec9", "elements": 2}]})");
    consoles.Restore();
    EXPECT_NE(console.text.find("Malformed parameter in filter/effect p\n"), std::string::npos);
    ASSERT_EQ(info->params.size(), 5u);
    struct Want {
        // The grid holds 4 elements times an array size of 3, so 12 values: the five given, then
        // zeros. The int default 7.9 is cut to 7, but the bool default 2 stays 2. A sampler has no
        // numbers because its default is a text.
        int type, count;
        std::vector<double> numbers;
    } const wants[] = {
        {kParamFloat, 12, {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0}},
        {kParamInt, 1, {7}},
        {kParamBool, 1, {2}},
        {kParamSampler, 1, {}},
        {kParamNone, 2, {}},
    };
    for (std::size_t k = 0; k < 5; ++k) {
        const EffectParamInfo& p = info->params[k];
        EXPECT_EQ(p.type, wants[k].type) << p.name;
        EXPECT_EQ(p.ValueCount(), wants[k].count) << p.name;
        EXPECT_EQ(p.defaults.numbers, wants[k].numbers) << p.name;
    }
    EXPECT_EQ(info->params[3].defaults.texts, std::vector<std::string>{"spr_none"});
    // The options text is split at "|", so one string sets both flags.
    EXPECT_TRUE(info->params[3].repeat && info->params[3].filter);
    EXPECT_TRUE(info->params[1].hasMin && info->params[1].hasMax);
    EXPECT_FALSE(info->params[4].hasDefaults);
}

// The caller gets a usable empty description, not null. The name "x" read before the text breaks
// off is dropped too, and a name or parameter list of the wrong JSON type counts as missing.
TEST(EffectDescriptionTest, DamagedTextGivesAnEmptyDescription) {
    for (const char* text : {"{\"name\": \"x\", ", "", "nonsense", "{\"parameters\": 5, \"name\": 3}"}) {
        auto info = EffectInfo_FromJson(text);
        EXPECT_EQ(info->kind, kEffectNone) << text;
        EXPECT_TRUE(info->params.empty()) << text;
        EXPECT_TRUE(info->name.empty()) << text;
    }
}

TEST(EffectDescriptionTest, NamesWithoutADescriptionGetADefaultOne) {
    // Descriptions are kept in a global table, so leftovers from other tests are dropped first;
    // otherwise they could answer in place of the defaults.
    EffectsManager_ForgetInfos();
    struct Case {
        const char* name;
        int kind;
        // Names starting with "_effect_" or "effect_" stand for a script of exactly that name. The
        // others here, with or without the "_filter_" prefix, become filters whose shader is the
        // name plus "_shader".
        const char* target;
    } const cases[] = {
        {"_filter_blur", kEffectFilter, "_filter_blur_shader"},
        {"_effect_rain", kEffectScript, "_effect_rain"},
        {"effect_snow", kEffectScript, "effect_snow"},
        {"glow", kEffectFilter, "glow_shader"},
    };
    for (const Case& c : cases) {
        const EffectInfo* info = EffectsManager_GetEffectInfo(c.name);
        EXPECT_EQ(info->kind, c.kind) << c.name;
        EXPECT_EQ(info->targetName, c.target) << c.name;
        // Comparing pointers shows that the second request returns the description made by the
        // first instead of building another.
        EXPECT_EQ(info, EffectsManager_GetEffectInfo(c.name)) << "kept under its name";
    }
    EffectsManager_ForgetInfos();
}

TEST(EffectDescriptionTest, TimeModulationTurnsARateIntoAPhase) {
    struct Case {
        float v, period;
        // A rate of 0.5 over a period of 2 needs 4 seconds for a cycle: at t = 1 the phase is 0.5
        // * 1 / 2 = 0.25, at t = 4 it is back to 0. The sign follows the rate, and a period of 0
        // must not lead to a division by zero.
        double t, want;
    } const cases[] = {
        {0.5f, 2, 1, 0.25}, {0.5f, 2, 4, 0}, {-0.5f, 2, 1, -0.25}, {0.5f, 0, 1, 0.5}, {0, 2, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Filter_TimeModulated(c.v, c.period, c.t), c.want, 1e-6) << c.v << " " << c.period << " " << c.t;
}

// DrawScene draws with whatever the member effect holds. A test that needs another effect swaps it
// in, and must swap it back before it ends, because TearDown unpins the object found in effect.
struct EffectsFilterTest : GraphicsFixture {
    std::vector<std::uint8_t> image;
    test_support::TestConsole console;
    test_support::ConsoleRedirect consoles;
    RValue effect;
    int target = -1;

    void SetUp() override {
        GraphicsFixture::SetUp();
        Runner_MarkMainThread();
        consoles.To(g_OutputConsole, &console);
        // Registration lasts for the whole program while SetUp runs once per test, hence the
        // static flag.
        static bool registered = false;
        if (!registered) Function_LayerFx_Register(), registered = true;
        qfbuild::ShaderStageDesc sample;
        sample.glsl = kSamplePixel;
        sample.buffers = {{"Params", 0, 16}};
        sample.uniforms = {{"g_texDimensions", 0, 0, 8, 3, 2, 1, 0}};
        // The sampler g_tex sits on stage 1; the sprite test relies on that number when it empties
        // the stage by hand.
        sample.samplers = {{"qf_BaseTexture", 0}, {"g_tex", 1}};
        qfbuild::ShaderStageDesc size;
        size.glsl = kSizePixel;
        size.buffers = {{"Params", 0, 16}};
        size.uniforms = {{"g_texDimensions", 0, 0, 8, 3, 2, 1, 0}};
        ASSERT_TRUE(test_support::LoadShaderImage(
            image, {test_support::InvertFilterShader(),
                    {"fx_sample_shader", 2, test_support::PassThroughVertex(), sample, std::nullopt, 0, {}},
                    {"fx_size_shader", 2, test_support::PassThroughVertex(), size, std::nullopt, 0, {}}}));
        // Descriptions have to be in place before fx_create. A name without one gets a default
        // description, which would lack the parameters the tests read and write.
        EffectsManager_AddEffectInfo("fx_sample", EffectInfo_FromJson(kSampleInfo));
        EffectsManager_AddEffectInfo("fx_size", EffectInfo_FromJson(kSizeInfo));
        EffectsManager_AddEffectInfo("fx_invert", EffectInfo_FromJson(test_support::kInvertInfo));
        effect = Fx("fx_create", {Str("fx_invert")});
        ASSERT_TRUE(Value_IsEffectInstance(effect));
        // The pin keeps the object from being collected while only this C++ member refers to it.
        // It is paired with the unpin in TearDown.
        GC_PinObject(effect.pObject);
        target = Surface_Create(32, 16, -1, 6);
        // Filters draw only during the draw event, which these two globals describe. Without them
        // the pixel tests would read back an unfiltered scene.
        Event_CurrentType = 8, Event_CurrentSubtype = 0;
    }
    void TearDown() override {
        Event_CurrentType = Event_CurrentSubtype = -1;
        while (Surface_StackLevel() > 0) Surface_ResetTarget();
        g_CameraManager.SetActive(-1);
        // SetUp can stop at a failed assertion before an effect exists, and TearDown still runs
        // then, so the kind is checked before unpinning.
        if (effect.Kind() == VALUE_OBJECT) GC_UnpinObject(effect.pObject);
        // Effects, kept values and the target surface go first, while the graphics device that
        // GraphicsFixture owns is still up.
        EffectsManager_Clear();
        EffectsManager_ForgetInfos();
        ReleaseMade();
        Surface_Free(target, true);
        GraphicsFixture::TearDown();
        Shader_FreeAll();
        // The global is emptied before the fixture and its image buffer are destroyed.
        g_DataFile = DataFileImage{};
        consoles.Restore();
        Runner_ClearMainThreadMark();
    }
    static Image ReadSurface(int id) { return ReadTexture(GR_Texture_GetHandle(Surface_GetTexture(id))); }
    // The target: opaque blue, red on its left half (drawn as the layer when one is filtered).
    void DrawScene(bool asLayer) {
        Surface_SetTarget(target, -1);
        // Colours have blue in the high byte, so 0xFF0000 is blue here.
        Draw_ClearAlpha(0xFF0000, 1);
        // The begin hook sends the layer's drawing to a surface of its own. Without it the fills
        // go straight to the target and layer_end filters all of it. The effect's single-layer
        // setting has to agree with asLayer.
        if (asLayer) EffectInstance_CallLayerHook(effect, "layer_begin", 3);
        FillRect(0, 0, 16, 16, Word(255, 0, 0, 255));
        FillRect(16, 0, 32, 16, Word(0, 255, 0, 128));
        // The quads are batched, so they must be flushed before layer_end; otherwise the filter
        // would run on a scene that does not contain them yet.
        VertexBuilder_Flush();
        EffectInstance_CallLayerHook(effect, "layer_end", 3);
        Surface_ResetTarget();
    }
};

TEST_F(EffectsFilterTest, BuiltinsReadAndWriteParameters) {
    EXPECT_EQ(Fx("fx_get_name", {effect}).GetStringOrEmpty(), std::string("fx_invert"));
    // A parameter with one element reads back as a plain number, one with several elements as an
    // array.
    EXPECT_EQ(Fx("fx_get_parameter", {effect, Str("g_amount")}).AsReal(), 1.0);
    const RValue tint = Fx("fx_get_parameter", {effect, Str("g_tint")});
    ASSERT_EQ(tint.Kind(), VALUE_ARRAY);
    EXPECT_EQ(tint.pArray->length, 4);
    EXPECT_EQ(tint.pArray->items[1].AsReal(), 0.5);
    EXPECT_EQ(tint.pArray->items[3].AsReal(), 0.0);
    // The elements of a longer parameter can be passed as separate arguments, one for each.
    Fx("fx_set_parameter", {effect, Str("g_tint"), Num(1), Num(0.5), Num(0.25), Num(1)});
    const RValue four = Fx("fx_get_parameter", {effect, Str("g_tint")});
    ASSERT_EQ(four.Kind(), VALUE_ARRAY);
    EXPECT_EQ(four.pArray->items[2].AsReal(), 0.25);
    Fx("fx_set_parameter", {effect, Str("g_amount"), Num(0.5)});
    EXPECT_EQ(Fx("fx_get_parameter", {effect, Str("g_amount")}).AsReal(), 0.5);
    // Names the description does not list are neither read nor written.
    Fx("fx_set_parameter", {effect, Str("g_other"), Num(3)});
    EXPECT_EQ(Fx("fx_get_parameter", {effect, Str("g_other")}).AsReal(), -1);
    const RValue names = Fx("fx_get_parameter_names", {effect});
    ASSERT_EQ(names.Kind(), VALUE_ARRAY);
    EXPECT_EQ(names.pArray->items[1].GetStringOrEmpty(), std::string("g_tint"));
    EXPECT_EQ(Fx("fx_get_single_layer", {effect}).AsReal(), 0);
    Fx("fx_set_single_layer", {effect, Num(1)});
    EXPECT_EQ(Fx("fx_get_single_layer", {effect}).AsReal(), 1);
    // The whole set travels as one struct, which also carries the single-layer setting as a
    // member. Changing g_amount in it and passing it back must change the effect's parameter.
    RValue params = Fx("fx_get_parameters", {effect});
    ASSERT_EQ(params.Kind(), VALUE_OBJECT);
    EXPECT_STREQ(params.pObject->m_pClassName, "EffectParameterObject");
    EXPECT_TRUE(params.pObject->HasMember("qfAffectsSingleLayerOnly"));
    params.pObject->SetMemberReal("g_amount", 0.75, 7);
    Fx("fx_set_parameters", {effect, params});
    EXPECT_EQ(Fx("fx_get_parameter", {effect, Str("g_amount")}).AsReal(), 0.75);
    // There is no description for this name, so it defaults to a filter that wants
    // "fx_missing_shader_shader". No such shader is loaded, and creation returns -1.
    EXPECT_EQ(Fx("fx_create", {Str("fx_missing_shader")}).AsReal(), -1);
}

// A description added again under its name replaces the old one for new effects; an effect made
// before still reads its own (the old one is not freed under it).
TEST_F(EffectsFilterTest, AnEffectKeepsItsDescriptionWhenTheNameIsDescribedAgain) {
    // The replacement has the same name and kind but no parameters, so the length of the parameter
    // list tells which description an effect is using.
    EffectsManager_AddEffectInfo("fx_invert", EffectInfo_FromJson(R"({"name": "fx_invert", "type": "filter"})"));
    const RValue names = Fx("fx_get_parameter_names", {effect});
    ASSERT_EQ(names.Kind(), VALUE_ARRAY);
    ASSERT_EQ(names.pArray->length, 2);
    EXPECT_EQ(names.pArray->items[0].GetStringOrEmpty(), std::string("g_amount"));
    const RValue again = Fx("fx_create", {Str("fx_invert")});
    ASSERT_TRUE(Value_IsEffectInstance(again));
    EXPECT_NE(Fx("fx_get_parameter_names", {again}).Kind(), VALUE_ARRAY); // the new one lists none
}

TEST_F(EffectsFilterTest, WrongArgumentsAreReported) {
    // The calls have an argument missing, one too many, or one of the wrong type. A refused call
    // still returns a value, and it differs by built-in: -1 for most, but 0 for
    // fx_get_single_layer and 1 for layer_fx_is_enabled.
    struct Case {
        const char* name;
        std::vector<RValue> args;
        double result;
    } const cases[] = {
        {"fx_create", {}, -1},
        {"fx_get_name", {Num(3)}, -1},
        {"fx_get_parameter", {Num(3), Str("g_amount")}, -1},
        {"fx_set_parameter", {effect, Str("g_amount")}, -1},
        {"fx_set_parameters", {effect, Num(2)}, -1},
        {"fx_get_single_layer", {Num(1)}, 0},
        {"layer_set_fx", {Str("layer"), Num(1)}, -1},
        {"layer_clear_fx", {Str("a"), Str("b")}, -1},
        {"layer_fx_is_enabled", {}, 1},
    };
    for (const Case& c : cases) {
        // The variable starts at 0 and is written only if the call returns, so a result of -1 or 1
        // also shows that the built-in reports the error and then carries on.
        double got = 0;
        EXPECT_TRUE(Refused([&] { got = Fx(c.name, c.args).AsReal(); })) << c.name;
        EXPECT_EQ(got, c.result) << c.name;
    }
}

TEST_F(EffectsFilterTest, TempSurfacesAreReusedAndFreedThreeSweepsAfterTheirLastUse) {
    const int a = EffectsManager_AcquireTempSurface(8, 8);
    EffectsManager_ReleaseTempSurface(a);
    EXPECT_EQ(EffectsManager_AcquireTempSurface(8, 8), a) << "same size: reused";
    const int b = EffectsManager_AcquireTempSurface(8, 8);
    EXPECT_NE(b, a) << "in use: a new one";
    EffectsManager_ReleaseTempSurface(a);
    EffectsManager_ReleaseTempSurface(b);
    // The second release of the same surface is deliberate: it must only print the message and
    // leave the counts below as they are.
    EffectsManager_ReleaseTempSurface(b);
    EXPECT_NE(console.text.find("Trying to release temp surface " + std::to_string(b) + " which isn't in use\n"),
              std::string::npos);
    // Released while frame k draws: kept by the sweeps of frames k + 1 and k + 2, freed by that of k + 3.
    const int counts[] = {2, 2, 0};
    for (int want : counts) {
        // One call stands for one frame's sweep. It needs no room, so the pool ages even when null
        // is passed.
        Effects_StepLayers(nullptr);
        EXPECT_EQ(EffectsManager_TempSurfaceCount(), want);
    }
    // Leaving the pool must destroy the surface itself, not just forget its id.
    EXPECT_FALSE(Surface_Exists(a));
}

TEST_F(EffectsFilterTest, AWholeTargetFilterInvertsEverythingDrawnSoFar) {
    DrawScene(false);
    const Image img = ReadSurface(target);
    SavePng(img, "effects_whole_target");
    // The expected values are alpha minus colour, not 255 minus colour. Opaque red gives (255 -
    // 255, 255 - 0, 255 - 0); the blended pixel at alpha 191 gives (191 - 0, 191 - 128, 191 - 127)
    // = (191, 63, 64).
    EXPECT_TRUE(PixelIs(img, 4, 8, {0, 255, 255, 255}, 1)); // red -> cyan
    // Half green over blue, (0, 128, 127) at alpha 191 after the default blend, inverted.
    EXPECT_TRUE(PixelIs(img, 24, 8, {191, 63, 64, 191}, 2));
}

TEST_F(EffectsFilterTest, ASingleLayerFilterInvertsTheLayerAloneWithPremultipliedAlpha) {
    Fx("fx_set_single_layer", {effect, Num(1)});
    // On the layer's own surface the half green is (0, 128, 0) at alpha 128. Inverted against its
    // alpha it becomes (128, 0, 128), and that is what gets laid over the blue.
    DrawScene(true);
    const Image img = ReadSurface(target);
    SavePng(img, "effects_single_layer");
    EXPECT_TRUE(PixelIs(img, 4, 8, {0, 255, 255, 255}, 1));
    // The half-transparent green becomes half magenta over the untouched blue: 128 + 127, the blue
    // kept at half, no darkened edge.
    EXPECT_TRUE(PixelIs(img, 24, 8, {128, 0, 255, 255}, 2));
    // The layer's surface has gone back to the pool but is still counted, because no sweep has run
    // since.
    EXPECT_EQ(EffectsManager_TempSurfaceCount(), 1);
}

TEST_F(EffectsFilterTest, OutsideTheDrawEventAFilterChangesNothing) {
    Event_CurrentType = 8, Event_CurrentSubtype = 64; // the GUI pass
    DrawScene(false);
    // DrawScene calls layer_end here as well, so it is the hook that looks at the event and leaves
    // the red as drawn.
    EXPECT_TRUE(PixelIs(ReadSurface(target), 4, 8, {255, 0, 0, 255}, 1));
}

TEST_F(EffectsFilterTest, AnAnimatedAmountFollowsTheParameter) {
    const double amounts[] = {0, 0.5, 1};
    for (double amount : amounts) {
        Fx("fx_set_parameter", {effect, Str("g_amount"), Num(amount)});
        DrawScene(false);
        // The amount blends between the pixel and its inverse: red falls from 255 to 0 while green
        // and blue rise. At 0.5 the exact value is 127.5, so the tolerance of 2 allows for either
        // rounding. Each DrawScene starts with a clear, so the passes do not add up.
        const int r = int(std::lround(255 * (1 - amount)));
        EXPECT_TRUE(PixelIs(ReadSurface(target), 4, 8,
                            {r, int(std::lround(255 * amount)), int(std::lround(255 * amount)), 255}, 2))
            << amount;
    }
}

// The amount as a rate of 0.5 over a period of 2 s reaches the shader as the phase fmod(t, 4) / 4
// of the host's time since its first step (set here instead of waited for).
TEST_F(EffectsFilterTest, ATimeModulatedAmountMovesWithTheHostsTime) {
    // Listed as fx_pulse, named fx_invert: it draws through the inverting shader.
    EffectsManager_AddEffectInfo("fx_pulse", EffectInfo_FromJson(R"({"name": "fx_invert", "type": "filter",
      "parameters": [{"name": "g_amount", "type": "float", "elements": 1, "default": 0.5,
                      "convertValueToTimeModulated": 2}]})"));
    RValue pulse = Fx("fx_create", {Str("fx_pulse")});
    ASSERT_TRUE(Value_IsEffectInstance(pulse));
    GC_PinObject(pulse.pObject);
    // The cast relies on the description's type being "filter", which makes the host a FilterHost.
    auto* host = static_cast<FilterHost*>(EffectInstance_GetHost(pulse));
    // DrawScene uses the member effect, so the pulse goes in there and the fixture's effect waits
    // in the local.
    std::swap(effect, pulse);
    const struct { double seconds, amount; } times[] = {{1, 0.25}, {2, 0.5}, {3, 0.75}, {4, 0}};
    for (const auto& t : times) {
        // The host counts in microseconds. At 3 s the phase is 3 / 4 = 0.75, and at 4 s it wraps
        // to 0 and the red is untouched again.
        host->elapsed = static_cast<std::int64_t>(t.seconds * 1e6);
        DrawScene(false);
        const int r = int(std::lround(255 * (1 - t.amount))), gb = int(std::lround(255 * t.amount));
        EXPECT_TRUE(PixelIs(ReadSurface(target), 4, 8, {r, gb, gb, 255}, 2)) << t.seconds << " s";
    }
    // Swapped back before unpinning, so that the local unpins the pulse and TearDown the fixture's
    // own effect.
    std::swap(effect, pulse);
    GC_UnpinObject(pulse.pObject);
}

TEST_F(EffectsFilterTest, WithViewsOnTheFilterKeepsToTheViewBeingDrawn) {
    int before[4];
    // The scissor is device state that the view cases may change, so it is saved here and put back
    // at the end.
    GR_D3D_GetScissor(before);
    const int viewSurface = Surface_Create(20, 10, -1, 6);
    struct Case {
        const char* name;
        bool views;
        int surface;
        // The two columns separate the regions: x = 18 lies outside 16 columns but inside 20, and
        // x = 24 lies outside both. Row 8 is still within the 10 rows of the view's surface.
        bool inverted18, inverted24; // the half green at x = 18 and x = 24
    } const cases[] = {
        {"no views", false, -1, true, true},
        // The port's 8 x 16 scaled by the ports' factor (2, 1): the left 16 columns.
        {"the view's port", true, -1, false, false},
        // The view's own 20 x 10 surface: the left 20 columns (and rows) of the target.
        {"the view's own surface", true, viewSurface, true, false},
    };
    for (const Case& c : cases) {
        CRoom room;
        room.viewsEnabled = c.views;
        ASSERT_TRUE(room.views[0]);
        room.views[0]->portW = 8;
        room.views[0]->portH = 16;
        room.views[0]->surfaceId = c.surface;
        Run_Room = &room;
        View_SetPortScale(2, 1);
        DrawScene(false);
        // The room is a local of the loop body, so the global pointer must be cleared before the
        // room is destroyed.
        Run_Room = nullptr;
        View_ResetPortScale();
        const Image img = ReadSurface(target);
        // Column 4 is inside the region in every case, which shows that the filter did run where
        // the other two columns stay unchanged.
        EXPECT_TRUE(PixelIs(img, 4, 8, {0, 255, 255, 255}, 1)) << c.name;
        EXPECT_EQ(PixelIs(img, 18, 8, {191, 63, 64, 191}, 2), c.inverted18) << c.name;
        EXPECT_EQ(PixelIs(img, 24, 8, {191, 63, 64, 191}, 2), c.inverted24) << c.name;
    }
    GR_D3D_SetScissor(before[0], before[1], before[2], before[3]);
    Surface_Free(viewSurface, true);
}

TEST_F(EffectsFilterTest, ASamplerParameterBindsItsSpritesTextureAndSize) {
    Sprite_Init();
    std::vector<std::uint32_t> green(8, Word(0, 255, 0));
    // The name has to match the description's default and exist before fx_create, where that
    // default becomes the sprite's index.
    const int sprite = Sprite_New("spr_green");
    // Eight pixels make a 4 x 2 sprite, the size the shaders compare g_texDimensions with.
    ASSERT_TRUE(Sprite_Data(sprite)->LoadFromPixels(green.data(), 4, 2, 1, 0, false, false, 0, 0));
    RValue sampled = Fx("fx_create", {Str("fx_sample")});
    ASSERT_TRUE(Value_IsEffectInstance(sampled));
    GC_PinObject(sampled.pObject);
    EXPECT_EQ(Fx("fx_get_parameter", {sampled, Str("g_tex")}).AsReal(), sprite) << "the default's sprite";
    std::swap(effect, sampled);
    DrawScene(false);
    EXPECT_TRUE(PixelIs(ReadSurface(target), 20, 8, {0, 255, 0, 255}, 1));
    // A skeleton sprite binds nothing: the emptied stage keeps the device's white fallback.
    Sprite_Data(sprite)->kind = kSpriteSkeleton;
    // The first draw left the sprite's texture on stage 1. Without emptying it, the second draw
    // could sample that green again and hide whether anything was bound. White instead of black
    // also shows that the size uniform still holds 4 x 2.
    Texture_SetStage(1, -1);
    DrawScene(false);
    EXPECT_TRUE(PixelIs(ReadSurface(target), 20, 8, {255, 255, 255, 255}, 1));
    std::swap(effect, sampled);
    GC_UnpinObject(sampled.pObject);
    // The kind was changed only for the draw above, so it is restored before the sprites are reset
    // and the sprite is handled as the bitmap it was loaded as.
    Sprite_Data(sprite)->kind = kSpriteBitmap;
    Sprite_Init();
}

TEST_F(EffectsFilterTest, ASamplerTheShaderDoesNotSampleStillSendsItsSpritesSize) {
    Sprite_Init();
    std::vector<std::uint32_t> green(8, Word(0, 255, 0));
    const int sprite = Sprite_New("spr_green");
    ASSERT_TRUE(Sprite_Data(sprite)->LoadFromPixels(green.data(), 4, 2, 1, 0, false, false, 0, 0));
    RValue sized = Fx("fx_create", {Str("fx_size")});
    ASSERT_TRUE(Value_IsEffectInstance(sized));
    GC_PinObject(sized.pObject);
    std::swap(effect, sized);
    DrawScene(false);
    // Column 8 is in the scene's red half, and the shader also answers red for a wrong size. Green
    // therefore proves both that the filter drew and that the size arrived.
    EXPECT_TRUE(PixelIs(ReadSurface(target), 8, 8, {0, 255, 0, 255}, 1));
    std::swap(effect, sized);
    GC_UnpinObject(sized.pObject);
    Sprite_Init();
}

TEST_F(EffectsFilterTest, LayersGetTheirEffectsFromRoomDataOrTheirNames) {
    Layer_InitPools();
    Layer_ResetIds();
    {
        CRoom room;
        // Three ways for a layer to be set up: an effect defined in the room data, a name that
        // asks for a filter, and a name that asks for nothing.
        CLayer* defined = Layer_Create(&room, 0, "la_defined", kLayerKindOrdinary);
        CLayer* named = Layer_Create(&room, 10, "filter_missing", kLayerKindOrdinary);
        CLayer* plain = Layer_Create(&room, 20, "la_plain", kLayerKindOrdinary);
        // The room data's definition: the effect's name, g_amount = 0.25, an effect layer's flag.
        auto* def = new LayerEffectInfo;
        def->type = MemoryManager_StrDup("fx_invert");
        def->paramCount = 1;
        def->params = static_cast<LayerEffectParam*>(QF_ALLOC(sizeof(LayerEffectParam)));
        *def->params = LayerEffectParam{};
        def->params->name = MemoryManager_StrDup("g_amount");
        // Kind 1 marks the values as floats, so the block below is sized and written as one float.
        def->params->valueKind = 1;
        def->params->count = 1;
        def->params->values = QF_ALLOC(sizeof(float));
        *static_cast<float*>(def->params->values) = 0.25f;
        def->ordinary = 0;
        defined->effectInfo = def;
        for (CLayer* layer : {defined, named, plain}) EffectsManager_AttachLayerEffect(&room, layer);
        ASSERT_TRUE(Value_IsEffectInstance(defined->effectStruct));
        EXPECT_EQ(Fx("fx_get_parameter", {defined->effectStruct, Str("g_amount")}).AsReal(), 0.25);
        EXPECT_EQ(Fx("fx_get_single_layer", {defined->effectStruct}).AsReal(), 0);
        // "_filter_missing" is a filter whose shader does not exist: no effect, nothing listed.
        EXPECT_EQ(EffectsManager_GetEffectInfo("_filter_missing")->targetName, "_filter_missing_shader");
        // The layer's name gets a leading underscore for the lookup, and a failed creation leaves
        // the struct undefined instead of storing -1.
        EXPECT_EQ(named->effectStruct.Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(plain->effectStruct.Kind(), VALUE_UNDEFINED);
        // Only a layer that really received an effect is listed in the room.
        EXPECT_EQ(room.effectLayerIds, std::vector<std::int32_t>{defined->id});
        RValue none;
        none.InitUndefined();
        // An undefined value takes the effect off the layer while the room and the layer still
        // exist.
        Layer_SetFxStruct(&room, defined, none);
    }
}

// One room-data parameter: a name, a type code and a block of `count` values of `width` bytes.
LayerEffectParam RoomParam(const char* name, std::uint32_t code, int count, const void* block, std::size_t width) {
    LayerEffectParam p;
    p.name = MemoryManager_StrDup(name);
    p.valueKind = code;
    p.count = count;
    p.values = QF_ALLOC(width * count);
    // The values are copied, so the source block may be a local. For a text parameter the block
    // holds a pointer, and only that pointer is copied, not the characters.
    std::memcpy(p.values, block, width * count);
    return p;
}

TEST_F(EffectsFilterTest, RoomParametersConvertByTheirOwnTypeCode) {
    // The description types every parameter otherwise: the room data's own code decides.
    EffectsManager_AddEffectInfo("fx_typed", EffectInfo_FromJson(R"({"name": "fx_invert", "type": "filter",
      "parameters": [{"name": "g_count", "type": "int", "elements": 1},
                     {"name": "g_on", "type": "bool", "elements": 1},
                     {"name": "g_level", "type": "float", "elements": 1},
                     {"name": "g_flags", "type": "float", "elements": 2},
                     {"name": "g_tex", "type": "float", "elements": 1},
                     {"name": "g_odd", "type": "float", "elements": 1}]})"));
    Layer_InitPools();
    Layer_ResetIds();
    CRoom room;
    CLayer* layer = Layer_Create(&room, 0, "la_typed", kLayerKindOrdinary);
    const float three = 3.0f;
    const std::int32_t seven = 7;
    const std::uint8_t flags[] = {2, 0};
    char* texName = MemoryManager_StrDup("spr_not_there");
    auto* def = new LayerEffectInfo;
    def->type = MemoryManager_StrDup("fx_typed");
    // The codes and widths belong together: 1 is a float, 2 a 32-bit integer, 3 one byte per bool,
    // 4 a pointer to a text. Code 9 is not known to the conversion and must give an undefined
    // value.
    const LayerEffectParam params[] = {
        RoomParam("g_count", 1, 1, &three, 4),
        RoomParam("g_on", 1, 1, &three, 4),
        RoomParam("g_level", 2, 1, &seven, 4),
        RoomParam("g_flags", 3, 2, flags, 1),
        RoomParam("g_tex", 4, 1, &texName, sizeof(char*)),
        RoomParam("g_odd", 9, 1, &seven, 4),
    };
    def->paramCount = 6;
    def->params = static_cast<LayerEffectParam*>(QF_ALLOC(sizeof params));
    // A bytewise copy hands the name and value pointers over to the definition. The local array
    // must not free them afterwards.
    std::memcpy(static_cast<void*>(def->params), params, sizeof params);
    layer->effectInfo = def;
    EffectsManager_AttachLayerEffect(&room, layer);
    ASSERT_TRUE(Value_IsEffectInstance(layer->effectStruct));
    auto got = [&](const char* name) { return Fx("fx_get_parameter", {layer->effectStruct, Str(name)}); };
    struct Want {
        const char* name;
        int kind;
        double value;
    } const wants[] = {
        {"g_count", VALUE_REAL, 3}, {"g_on", VALUE_REAL, 3},       {"g_level", VALUE_INT32, 7},
        {"g_tex", VALUE_INT32, -1}, {"g_odd", VALUE_UNDEFINED, 0},
    };
    for (const Want& w : wants) {
        const RValue v = got(w.name);
        EXPECT_EQ(v.Kind(), w.kind) << w.name;
        // An undefined value has no number to compare, so only its kind is checked.
        if (w.kind != VALUE_UNDEFINED) {
            EXPECT_EQ(v.AsReal(), w.value) << w.name;
        }
    }
    // Bools are one byte each, any non-zero byte the integer 1.
    const RValue pair = got("g_flags");
    ASSERT_EQ(pair.Kind(), VALUE_ARRAY);
    ASSERT_EQ(pair.pArray->length, 2);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(pair.pArray->items[k].Kind(), VALUE_INT32) << k;
        EXPECT_EQ(pair.pArray->items[k].AsReal(), k == 0 ? 1 : 0) << k;
    }
    RValue none;
    none.InitUndefined();
    // The effect is taken off before the local room goes out of scope.
    Layer_SetFxStruct(&room, layer, none);
}

} // namespace
