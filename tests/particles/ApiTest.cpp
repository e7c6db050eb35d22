// The particle built-ins called by name: their registration order, reference checks, particle_add
// and the info structs, emitter bursts and delays, the ready-made effects and the layer particle
// element built-ins on a missing element.
#include "Files/Function/Function_Debug.h"
#include "Files/Particle/Particle.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Support/Support_Random.h"
#include "support/BuiltinFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fixture that gives a test empty particle tables, freshly registered particle built-ins and a
// fixed random seed. The tests rely on this for absolute numbers, such as 80 registered functions,
// type index 0 for the first type, or 35 types after the first effect call.
struct ParticleApi : BuiltinFixture {
    void SetUp() override {
        BuiltinFixture::SetUp();
        Particles_ResetTables();
        Function_Particle_Register();
        // A fixed seed makes the random burst counts below the same on each run, so a tolerance
        // check cannot pass one time and fail the next.
        Random_SetSeed(99);
    }
    void TearDown() override {
        // Particle data goes before the base teardown, the reverse of the setup order. The depth
        // list is a global of its own, so it is emptied as well to keep entries from reaching the
        // next test.
        Particles_FreeAll();
        g_RunParticleDepthList.clear();
        BuiltinFixture::TearDown();
    }
    // Builds a plain script struct from name and value pairs. Because the result is an ordinary
    // RValue, calls nest: a struct can be a member of another struct or an element of Array(),
    // which is how the particle_add descriptions below are put together.
    RValue Struct(const std::vector<std::pair<const char*, RValue>>& members) {
        ZDObjectBase* o = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        RValue v;
        v.InitObject(o);
        Struct_InitPlain(&v, nullptr, nullptr, 0);
        for (const auto& [name, value] : members) o->SetMemberValue(name, &value, 0);
        return Keep(v);
    }
    // Builds a script array with the items at indices 0 to size - 1. Array_NewValue runs before
    // the loop, so an empty list still gives an array value rather than undefined.
    RValue Array(const std::vector<RValue>& items) {
        RValue v;
        v.InitUndefined();
        Array_NewValue(v);
        for (std::size_t i = 0; i < items.size(); ++i) Array_StoreElement(v, items[i], nullptr, int(i));
        return Keep(v);
    }
    // A reference packs its type in the upper 32 bits of v64 and its index in the lower 32, so the
    // narrowing cast keeps just the index. A lower half of 0xFFFFFFFF comes out as -1.
    static std::int32_t Index(const RValue& ref) { return std::int32_t(ref.v64); }
    // The value must hold an object, since pObject is used without a check. The result is a
    // pointer into the lookup and may be null when the name is absent.
    static const RValue* Member(const RValue& s, const char* name) { return s.pObject->FindMember(name); }
};

// The binding list holds 80 names (its count is given as 79 elsewhere); all are registered.
TEST_F(ParticleApi, NamesInTheirOrderAndPairsShareABody) {
    // The position in this table is part of the check: entry i is compared with registration slot
    // i. A new built-in therefore has to be inserted here at the place where it is registered, and
    // the two counts of 80 below raised with it.
    static const char* const kNames[] = {"part_type_create",
                                         "part_type_destroy",
                                         "part_type_exists",
                                         "part_type_clear",
                                         "part_type_shape",
                                         "part_type_sprite",
                                         "part_type_subimage",
                                         "part_type_size",
                                         "part_type_size_x",
                                         "part_type_size_y",
                                         "part_type_scale",
                                         "part_type_life",
                                         "part_type_step",
                                         "part_type_death",
                                         "part_type_speed",
                                         "part_type_direction",
                                         "part_type_orientation",
                                         "part_type_gravity",
                                         "part_type_color_mix",
                                         "part_type_color_rgb",
                                         "part_type_color_hsv",
                                         "part_type_color1",
                                         "part_type_color2",
                                         "part_type_color3",
                                         "part_type_colour_mix",
                                         "part_type_colour_rgb",
                                         "part_type_colour_hsv",
                                         "part_type_colour1",
                                         "part_type_colour2",
                                         "part_type_colour3",
                                         "part_type_alpha1",
                                         "part_type_alpha2",
                                         "part_type_alpha3",
                                         "part_type_blend",
                                         "particle_add",
                                         "particle_delete",
                                         "particle_exists",
                                         "particle_get_info",
                                         "part_system_create",
                                         "part_system_destroy",
                                         "part_system_exists",
                                         "part_system_clear",
                                         "part_system_draw_order",
                                         "part_system_depth",
                                         "part_system_color",
                                         "part_system_colour",
                                         "part_system_position",
                                         "part_system_angle",
                                         "part_system_automatic_update",
                                         "part_system_automatic_draw",
                                         "part_system_update",
                                         "part_system_drawit",
                                         "part_system_create_layer",
                                         "part_system_get_layer",
                                         "part_system_layer",
                                         "part_system_global_space",
                                         "part_system_get_info",
                                         "part_particles_create",
                                         "part_particles_create_color",
                                         "part_particles_create_colour",
                                         "part_particles_burst",
                                         "part_particles_clear",
                                         "part_particles_count",
                                         "part_emitter_create",
                                         "part_emitter_destroy",
                                         "part_emitter_destroy_all",
                                         "part_emitter_enable",
                                         "part_emitter_exists",
                                         "part_emitter_clear",
                                         "part_emitter_region",
                                         "part_emitter_burst",
                                         "part_emitter_stream",
                                         "part_emitter_delay",
                                         "part_emitter_interval",
                                         "part_emitter_relative",
                                         "effect_create_below",
                                         "effect_create_above",
                                         "effect_create_layer",
                                         "effect_create_depth",
                                         "effect_clear"};
    // A wrong count ends the test here, before the loop asks for entries by index up to 79.
    ASSERT_EQ(Function_Count(), 80);
    std::map<std::string, BuiltinFunction> bodies;
    for (int i = 0; i < 80; ++i) {
        const char* name = nullptr;
        BuiltinFunction f = nullptr;
        int argc = 0;
        Function_GetEntry(i, &name, &f, &argc);
        EXPECT_STREQ(name, kNames[i]) << i;
        bodies[name] = f;
    }
    // Each "colour" name must be bound to the same function pointer as its "color" twin. For
    // "part_type_colour_mix" the match is at 10, so the first 10 characters, "color" and the rest
    // from 16 give "part_type_color_mix". If the twin is not registered, at() throws and the test
    // fails.
    for (const auto& [name, f] : bodies) {
        const std::size_t at = name.find("colour");
        if (at == std::string::npos) continue;
        const std::string american = name.substr(0, at) + "color" + name.substr(at + 6);
        EXPECT_EQ(bodies.at(american), f) << name;
    }
}

TEST_F(ParticleApi, ExistsQueriesAnswerWithoutErrors) {
    // This query answers with a real 0, whereas particle_exists further down answers with a bool.
    // Scripts can see the difference in kind, so both kinds are pinned.
    const RValue none = Call("part_type_exists", {Num(-1)});
    EXPECT_EQ(none.Kind(), unsigned(VALUE_REAL));
    EXPECT_EQ(none.val, 0);
    // An empty struct is accepted, so no member of the description is mandatory.
    const RValue asset = Call("particle_add", {Struct({})});
    ASSERT_EQ(asset.Kind(), unsigned(VALUE_REF));
    EXPECT_TRUE(CallNum("particle_exists", {asset}));
    Call("particle_delete", {asset});
    // The reference still names the deleted slot. Asking about it gives false and raises no error.
    const RValue gone = Call("particle_exists", {asset});
    EXPECT_EQ(gone.Kind(), unsigned(VALUE_BOOL));
    EXPECT_EQ(gone.val, 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ParticleApi, ResourceCountsCountLiveSystemsEmittersAndTypes) {
    const RValue a = Call("part_system_create"), b = Call("part_system_create");
    Call("part_emitter_create", {b});
    Call("part_emitter_create", {b});
    Call("part_type_create");
    // Destroying the first system leaves a gap below the second, which separates the live count
    // (1) from the highest index in use (that of b).
    Call("part_system_destroy", {a});
    // The same object is reached in two ways: Debug_ResourceCounts fills it through the raw
    // pointer, and the checks read it through holder.
    ZDObjectBase* counts = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    RValue holder;
    holder.InitObject(counts);
    Keep(holder);
    Debug_ResourceCounts(counts, true);
    // A missing member reads as -99, a value no count can have, so the comparison fails with a
    // readable number instead of following a null pointer.
    auto number = [&](const char* name) { return Member(holder, name) ? Member(holder, name)->ToReal() : -99.0; };
    EXPECT_EQ(number("partSystemCount"), 1);
    EXPECT_EQ(number("partSystemMaxIndex"), Index(b));
    // Two systems were alive at the same time, so at least two slots were needed. The check is a
    // lower bound because the table may reserve more.
    EXPECT_GE(number("partSystemArrayAllocatedSize"), 2);
    EXPECT_EQ(number("partEmitterCount"), 2);
    EXPECT_EQ(number("partTypeCount"), 1);
    EXPECT_EQ(number("partTypeMaxIndex"), 0);
}

TEST_F(ParticleApi, ParticleAddRefusesWrongKindsAndLeavesNothing) {
    // Two valid entries come before the faulty one in the first case, so the failure happens at
    // index 2, after earlier emitters have been accepted. That is what makes the "leaves nothing"
    // checks meaningful.
    RValue emitter = Struct({{"number", Num(2)}});
    RValue bad = Struct({{"number", Num(2)}, {"parttype", Struct({{"life_min", Str("long")}})}});
    // A number held as int32 is refused too: 3 would be a sensible count, but the member has to be
    // a real.
    RValue intNumber;
    intNumber.InitInt32(3);
    struct Case {
        RValue arg;
        const char* message;
    };
    const Case cases[] = {
        {Struct({{"emitters", Array({emitter, emitter, bad})}}),
         "particle_add emitters[2].parttype.life_min invalid type (string) needs to be a number"},
        {Struct({{"emitters", Array({Struct({{"number", intNumber}})})}}),
         "particle_add emitters[0].number invalid type (int32) needs to be a number"},
        {Struct({{"emitters", Array({Struct({{"mode", Num(4)}})})}}),
         "particle_add emitters[0].mode invalid value (4) needs to be a valid particle emitter mode constant"},
        {Struct({{"emitters", Num(1)}}), "particle_add emitters invalid type (number) needs to be an array"},
    };
    for (const Case& c : cases) {
        // Counts taken before the call are the baseline: after a refusal the number of types must
        // be back to this value, whatever was built along the way.
        const int types = ParticleType_Stats(nullptr, nullptr);
        const std::size_t assets = g_Particles.systemAssets.size();
        const RValue r = Call("particle_add", {c.arg});
        EXPECT_EQ(r.Kind(), unsigned(VALUE_UNDEFINED)) << c.message;
        // Reading Errors() also empties the list, as the later tests show by counting 2 and then
        // 1. The messages are therefore copied once and then examined, and the next case starts
        // from an empty list.
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1u) << c.message;
        // A substring search, so the engine may put other text around the message.
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        EXPECT_EQ(ParticleType_Stats(nullptr, nullptr), types) << c.message;
        // The asset's slot, taken at the start, stays empty.
        ASSERT_EQ(g_Particles.systemAssets.size(), assets + 1) << c.message;
        EXPECT_EQ(g_Particles.systemAssets.back(), nullptr) << c.message;
        // No case in this test succeeds, so the whole emitter table has to be free of assets, not
        // just the slots used by the latest call.
        for (CParticleEmitterAsset* a : g_Particles.emitterAssets) EXPECT_EQ(a, nullptr) << c.message;
    }
}

TEST_F(ParticleApi, InfoListsAnAssetsEmittersLastFirstAndASystemMadeFromIt) {
    const RValue asset =
        Call("particle_add", {Struct({{"xorigin", Num(4)},
                                      {"emitters", Array({Struct({{"name", Str("A")}, {"number", Num(1)}}),
                                                          Struct({{"name", Str("B")},
                                                                  {"number", Num(0)},
                                                                  {"parttype", Struct({{"life_max", Num(9)}})}})})}})});
    ASSERT_EQ(asset.Kind(), unsigned(VALUE_REF));
    const RValue info = Call("particle_get_info", {asset});
    ASSERT_EQ(info.Kind(), unsigned(VALUE_OBJECT));
    EXPECT_EQ(Member(info, "xorigin")->val, 4);
    const RValue* list = Member(info, "emitters");
    ASSERT_EQ(ArrayPayload::Length(list->pArray), 2);
    const RValue* first = ArrayPayload::Item(list->pArray, 0);
    EXPECT_STREQ(Member(*first, "name")->GetStringOrEmpty(), "B");
    // B stands second in the input yet carries index 0, so "ind" does not follow the order of the
    // description.
    EXPECT_EQ(Index(*Member(*first, "ind")), 0);
    // The asset reports B's particle type even though its number is 0. The system made from it,
    // checked below, reports undefined for the same emitter.
    EXPECT_EQ(Member(*Member(*first, "parttype"), "life_max")->val, 9);
    // A system made from it: B first again; a system's emitter with number 0 shows no type.
    const RValue system = Call("part_system_create", {asset});
    // The same built-in takes a system instance as well as an asset and returns the same
    // "emitters" layout for both.
    const RValue sinfo = Call("particle_get_info", {system});
    const RValue* slist = Member(sinfo, "emitters");
    ASSERT_EQ(ArrayPayload::Length(slist->pArray), 2);
    EXPECT_STREQ(Member(*ArrayPayload::Item(slist->pArray, 0), "name")->GetStringOrEmpty(), "B");
    EXPECT_EQ(Member(*ArrayPayload::Item(slist->pArray, 0), "parttype")->Kind(), unsigned(VALUE_UNDEFINED));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ParticleApi, MissingAssetStillGivesAnEmptySystem) {
    // The tables were just reset, so there is no asset 12. The call reports the error and still
    // returns a reference to a usable system.
    const RValue s = Call("part_system_create", {Ref(REFTYPE_PARTICLE_SYSTEM_RESOURCE, 12)});
    ASSERT_EQ(s.Kind(), unsigned(VALUE_REF));
    EXPECT_TRUE(ParticleSystem_Exists(Index(s)));
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("part_system_create particle system resource 12 does not exist"), std::string::npos);
}

TEST_F(ParticleApi, EmitterBurstsTruncateAndDelaysCheckTheirUnit) {
    const RValue s = Call("part_system_create");
    const RValue t = Call("part_type_create");
    const RValue e = Call("part_emitter_create", {s});
    // The fraction is dropped, not rounded: 2.7 gives 2 particles.
    Call("part_emitter_burst", {s, e, t, Num(2.7)});
    EXPECT_EQ(CallNum("part_particles_count", {s}), 2);
    int ones = 0;
    // A negative number is a chance: -3 emits one particle in about one of 3 bursts. Clearing
    // first makes each round count 0 or 1, so the sum over 3000 rounds should be near 1000. The
    // spread of the mean is about 0.009, which the tolerance of 0.03 covers more than three times.
    for (int i = 0; i < 3000; ++i) {
        Call("part_particles_clear", {s});
        Call("part_emitter_burst", {s, e, t, Num(-3)});
        ones += int(CallNum("part_particles_count", {s}));
    }
    EXPECT_NEAR(ones / 3000.0, 1 / 3.0, 0.03);
    // With suppression on, a raised error sets g_ErrorRaised and does not reach Errors(), which is
    // still empty further down. The flag is cleared by hand afterwards so it cannot affect later
    // calls.
    g_ErrorSuppress = true;
    Call("part_emitter_delay", {s, e, Num(2.5), Num(2.5), Num(2)});
    g_ErrorSuppress = false;
    EXPECT_TRUE(g_ErrorRaised);
    g_ErrorRaised = false;
    // This pointer is read again after part_emitter_destroy, so the checks depend on the slot
    // keeping its object when the emitter is destroyed.
    const CParticleEmitter* em = ParticleSystem_Find(Index(s))->emitters[0];
    EXPECT_EQ(em->delay_unit, 0); // seconds
    // The refused unit 2 does not undo the whole call: the delay of 2.5 is stored while the unit
    // stays at 0.
    EXPECT_DOUBLE_EQ(em->delay, 2.5);
    Call("part_emitter_destroy", {s, e});
    Call("part_emitter_stream", {s, e, t, Num(4)}); // a destroyed slot still takes them
    EXPECT_EQ(em->number, 4);
    // A destroyed emitter's slot passes the check and every operation leaves it alone.
    Call("part_particles_clear", {s});
    Call("part_emitter_burst", {s, e, t, Num(3)});
    Call("part_emitter_region", {s, e, Num(1), Num(2), Num(3), Num(4), Num(0), Num(0)});
    Call("part_emitter_delay", {s, e, Num(7), Num(7), Num(1)});
    Call("part_emitter_enable", {s, e, Num(0)});
    EXPECT_EQ(CallNum("part_particles_count", {s}), 0);
    // The region call passed 1 and 2 as its horizontal limits, so a value of 2 here would mean it
    // had been applied. Likewise the delay call used 7 with the valid unit 1, and the stored 2.5
    // survives.
    EXPECT_EQ(em->xmax, 0);
    EXPECT_DOUBLE_EQ(em->delay, 2.5);
    EXPECT_TRUE(em->enabled);
    EXPECT_TRUE(Errors().empty());
    // Beyond the slots, and with a missing system, the reference is reported.
    Call("part_emitter_burst", {s, Ref(REFTYPE_PARTICLE_EMITTER, 5), t, Num(3)});
    Call("part_emitter_stream", {Ref(REFTYPE_PARTICLE_SYSTEM_INSTANCE, 77), e, t, Num(4)});
    // One error comes from slot 5, the other from system 77. Counting them empties the list, so
    // the next count starts at zero.
    EXPECT_EQ(Errors().size(), 2u);
    // A live emitter is needed here so that the destroyed type is the one thing wrong with the
    // following burst.
    const RValue live = Call("part_emitter_create", {s});
    Call("part_type_destroy", {t});
    Call("part_emitter_burst", {s, live, t, Num(3)}); // so is a destroyed type
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(ParticleApi, EffectsScaleWithTheGameSpeedAndClearKeepsTheirSystems) {
    // The timer's 60 and g_RunFps of 45 differ on purpose: the expected factor is 30 / 45, about
    // 0.67, which shows that g_RunFps decides. At 60 it becomes 0.5.
    FrameTimer_SetFPS(&g_MainFrameTimer, 60);
    g_RunFps = 45;
    EXPECT_FLOAT_EQ(ParticleEffects_SpeedFactor(), 30.0f / 45);
    g_RunFps = 60;
    EXPECT_FLOAT_EQ(ParticleEffects_SpeedFactor(), 0.5f);
    // One effect call is enough to create the lower system and all 35 effect types, counted from
    // an empty type table.
    Call("effect_create_below", {Num(12), Num(0), Num(0), Num(0), Num(0)});
    EXPECT_TRUE(ParticleSystem_Exists(g_Particles.lowerEffects));
    EXPECT_EQ(ParticleType_Stats(nullptr, nullptr), 35);
    Call("effect_create_below", {Num(1), Num(10), Num(10), Num(0), Num(0xFF)});
    const CParticleType& ring = *ParticleType_Get(g_Particles.effectTypes[6]);
    // At 60 steps a second, 20 to 24 steps last between 0.33 and 0.4 seconds. Comparing a pair
    // checks both limits at once.
    EXPECT_EQ((std::pair<int, int>{ring.life_min, ring.life_max}), (std::pair<int, int>{20, 24}));
    // Two identical calls should add up: 42 particles are 21 for each. The colour passed is white,
    // so the black particles counted below come from the effect itself, one per call.
    for (int i = 0; i < 2; ++i) Call("effect_create_above", {Num(0), Num(5), Num(5), Num(0), Num(0xFFFFFF)});
    const CParticleSystem* upper = ParticleSystem_Find(g_Particles.upperEffects);
    EXPECT_EQ(Particles_Count(upper), 42);
    int black = 0;
    // Particles are spread over the system's emitters, so all of them are walked. The count field
    // bounds the live entries and is used instead of the size of the particles container.
    for (const CParticleEmitter* em : upper->emitters)
        for (int i = 0; i < em->count; ++i) black += em->particles[std::size_t(i)].colour == 0;
    EXPECT_EQ(black, 2);
    // A larger depth lies further back, so -15000 puts the upper effects in front of ordinary
    // content and 50, checked below, puts the lower ones behind things at depth 0.
    EXPECT_EQ(upper->depth, -15000);
    Call("effect_clear");
    // The pointer taken before effect_clear is still used here, which relies on the call emptying
    // the system without replacing it.
    EXPECT_EQ(Particles_Count(upper), 0);
    EXPECT_TRUE(ParticleSystem_Exists(g_Particles.upperEffects));
    EXPECT_EQ(ParticleSystem_Find(g_Particles.lowerEffects)->depth, 50);
    // These are globals that the fixture's own TearDown does not touch, so the speed is put back
    // to 0 here for the tests that follow.
    FrameTimer_SetFPS(&g_MainFrameTimer, 0);
    g_RunFps = 0;
}

TEST_F(ParticleApi, LayerParticleBuiltinsOnAMissingElement) {
    // The layer built-ins are registered in this test and not in SetUp, where they would add to
    // the 80 functions counted in the first test.
    Function_Layer_Register();
    const RValue instance = Call("layer_particle_get_instance", {Num(77)});
    EXPECT_EQ(instance.Kind(), unsigned(VALUE_REF));
    // For a missing element the result is still a typed reference: the type sits in the upper half
    // and index -1, all ones, in the lower. The instance and system getters differ in the type
    // half alone.
    EXPECT_EQ(std::uint64_t(instance.v64), std::uint64_t(REFTYPE_PARTICLE_SYSTEM_INSTANCE) << 32 | 0xFFFFFFFFu);
    const RValue system = Call("layer_particle_get_system", {Num(77)});
    EXPECT_EQ(std::uint64_t(system.v64), std::uint64_t(REFTYPE_PARTICLE_SYSTEM_RESOURCE) << 32 | 0xFFFFFFFFu);
    // Each getter has its own fallback for a missing element: the two scales give 1, the rest 0,
    // including alpha.
    const std::pair<const char*, double> getters[] = {
        {"layer_particle_get_x", 0},      {"layer_particle_get_y", 0},     {"layer_particle_get_xscale", 1},
        {"layer_particle_get_yscale", 1}, {"layer_particle_get_angle", 0}, {"layer_particle_get_blend", 0},
        {"layer_particle_get_alpha", 0}};
    for (const auto& [name, want] : getters) EXPECT_EQ(CallNum(name, {Num(77)}), want) << name;
    // The setter answers -1 for the missing element, where the blend getter above answers 0.
    EXPECT_EQ(CallNum("layer_particle_blend", {Num(77), Num(-1)}), -1);
}

} // namespace
