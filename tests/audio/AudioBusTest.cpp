// Buses and effects as script structs over the engine on the dummy driver: the clamps of their
// members, the options and the EQ's bands, the bus's effect slots with their messages, one effect
// shared by two buses, emitter routing, the collector freeing a bus nobody holds, the refusals
// once the engine has quit or with audio off, and a sequence's audio track playing through a bus
// of its own with the effect its effect track drives.
#include "AudioTestSupport.h"

#include "Files/Sound/Audio_Bus.h"
#include "ZDAL/ZDAL.h"
#include "ZDAL/src/ZDAL_Bus.h"
#include "ZDAL/src/ZDAL_Effects.h"
#include "support/SequencePlay.h"
#include "support/WaitFor.h"

#include <cfloat>
#include <cmath>

namespace {

using audio_test::AudioFixture;

// Unlike the fixture for the built-ins, this one starts the engine for each test, so a test that
// needs it stopped or without audio has to quit or reset it first.
class AudioBusTest : public AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        Audio_Init();
        Audio_SetThrowOnError(false);
        Output();
    }
    // Without an index this reads the whole member; with one it reads a single element, as a
    // script's member[index] would.
    static RValue Get(ZDObjectBase* o, const char* name, int index = ARRAY_INDEX_NONE) {
        return ReadProperty(o, name, index);
    }
    // Releases the value after converting it, so this is the helper to use where just the number
    // matters.
    static double GetNum(ZDObjectBase* o, const char* name) {
        RValue v = Get(o, name);
        const double x = v.ToReal();
        v.Release();
        return x;
    }
    static void Set(ZDObjectBase* o, const char* name, RValue v, int index = ARRAY_INDEX_NONE) {
        WriteProperty(o, name, v, index);
    }
    static RValue Obj(ZDObjectBase* o) { return ObjectValue(o); }
    static ZDObjectBase* Struct(const std::vector<std::pair<const char*, RValue>>& members) {
        return audio_test::NewStruct(members);
    }
    // Goes through the script built-in, with the options after the type as a script passes them.
    // If no struct comes back the failure is recorded and the result is null, so callers that go
    // on to use it assert first.
    AudioEffectStruct* Effect(int type, std::vector<RValue> options = {}) {
        std::vector<RValue> args = {Num(type)};
        for (RValue& o : options) args.push_back(o);
        const RValue r = Call("audio_effect_create", args);
        EXPECT_EQ(r.Kind(), VALUE_OBJECT) << type;
        return r.Kind() == VALUE_OBJECT ? static_cast<AudioEffectStruct*>(r.pObject) : nullptr;
    }
    // Nothing holds the returned struct for the test, so a test that needs it to outlive a
    // collection or a restart pins it.
    AudioBusStruct* Bus() {
        const RValue r = Call("audio_bus_create");
        EXPECT_EQ(r.Kind(), VALUE_OBJECT);
        return static_cast<AudioBusStruct*>(r.pObject);
    }
    // Looks up the engine's own effect behind a handle, to compare what the mixer has with what
    // the script struct shows.
    static std::shared_ptr<AudioEffect> Engine(int handle) { return AudioBusMixer_Get()->FindEffect(handle); }
};

// Each member write is clamped to its row, floored for whole numbers and, through the member,
// rounded to single precision first.
TEST_F(AudioBusTest, EffectMembersAreClampedByTheirTable) {
    AudioEffectStruct* crusher = Effect(kAudioEffectBitcrusher);
    ASSERT_TRUE(crusher);
    EXPECT_STREQ(crusher->m_pClassName, "BitcrusherEffect");
    EXPECT_EQ(Show(Get(crusher, "type")), "0i");
    EXPECT_EQ(Show(Get(crusher, "bypass")), "false");
    EXPECT_EQ(GetNum(crusher, "gain"), 1);
    EXPECT_EQ(GetNum(crusher, "factor"), 20);
    EXPECT_EQ(GetNum(crusher, "resolution"), 8);
    // The default is a single-precision 0.8 widened to double, about 0.80000001, so comparing with
    // a plain 0.8 would fail.
    EXPECT_EQ(GetNum(crusher, "mix"), double(0.8f));
    struct Case {
        int type;
        const char* member;
        double value;
        double stored;
    };
    // NaN lands on the member's lower limit: 0 for mix, 10 for a cutoff. Rounding comes before
    // clamping, so 0.3 is stored as the nearest single-precision value, while 0.1 and 0.000001 are
    // limits and keep their full double precision.
    const Case cases[] = {
        {kAudioEffectBitcrusher, "factor", 20.9, 20},
        {kAudioEffectBitcrusher, "resolution", 40, 16},
        {kAudioEffectBitcrusher, "mix", -1, 0},
        {kAudioEffectBitcrusher, "mix", NAN, 0},
        {kAudioEffectBitcrusher, "gain", INFINITY, DBL_MAX},
        {kAudioEffectTremolo, "shape", 3.7, 3},
        {kAudioEffectDelay, "time", 0.3, double(0.3f)},
        {kAudioEffectCompressor, "ratio", 0.5, 1},
        {kAudioEffectCompressor, "attack", 1, 0.1},
        {kAudioEffectLPF2, "cutoff", 30000, 21600}, // 0.45 of the 48 kHz device
        {kAudioEffectLPF2, "cutoff", NAN, 10},
        {kAudioEffectPeakEQ, "freq", 1, 10},
        {kAudioEffectHPF2, "q", 0.5, 1},
        {kAudioEffectLoShelf, "gain", 0, 0.000001},
    };
    for (const Case& c : cases) {
        // A fresh effect for each row, so one write cannot influence the next.
        AudioEffectStruct* e = Effect(c.type);
        ASSERT_TRUE(e);
        Set(e, c.member, Num(c.value));
        EXPECT_EQ(GetNum(e, c.member), c.stored) << c.member << " " << c.value;
    }
    Set(crusher, "bypass", Num(1));
    EXPECT_EQ(Show(Get(crusher, "bypass")), "true");
    // The type is fixed when the effect is made: the write raises an error and the old value
    // stays.
    Set(crusher, "type", Num(3));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Unable to set property"});
    EXPECT_EQ(Show(Get(crusher, "type")), "0i");
    EXPECT_EQ(Output(), "");
}

TEST_F(AudioBusTest, FrequenciesStayBelowTheOutputRatesLimit) {
    struct Case {
        double value;
        int rate;
        double limited;
    };
    // The upper limit is 0.45 of the output rate: 44100 gives 19845 and 22050 gives 9922.5. The
    // lower limit is 10 at each rate tried, and NaN falls to it.
    const Case cases[] = {{30000, 48000, 21600}, {30000, 44100, 19845}, {1000, 44100, 1000},
                          {5, 48000, 10},        {NAN, 48000, 10},      {INFINITY, 22050, 9922.5}};
    for (const Case& c : cases) EXPECT_EQ(AudioParam_LimitFrequency(c.value, c.rate), c.limited) << c.value;
}

TEST_F(AudioBusTest, OptionsGiveTheMembersTheyName) {
    AudioEffectStruct* lpf = Effect(kAudioEffectLPF2, {Obj(Struct({{"cutoff", Num(800)}, {"bypass", Num(1)}}))});
    EXPECT_EQ(GetNum(lpf, "cutoff"), 800);
    // A member the options leave out keeps its default.
    EXPECT_EQ(GetNum(lpf, "q"), double(1.5f));
    EXPECT_EQ(Show(Get(lpf, "bypass")), "true");
    // Values that are not structs are no options.
    AudioEffectStruct* plain = Effect(kAudioEffectLPF2, {Num(7)});
    EXPECT_EQ(GetNum(plain, "cutoff"), 500);
    // A type outside the known range gives undefined quietly; the single error expected below
    // comes from the call without arguments.
    EXPECT_EQ(Show(Call("audio_effect_create", {Num(12)})), "undefined");
    EXPECT_EQ(Show(Call("audio_effect_create", {Num(-1)})), "undefined");
    Call("audio_effect_create");
    EXPECT_EQ(Errors(), std::vector<std::string>{"audio_effect_create requires at least 1 argument"});
}

TEST_F(AudioBusTest, AnEqsBandsTakeTheirDefaultsOrTheirOptions) {
    struct Band {
        const char* member;
        const char* frequencyMember;
        double frequency;
        double dbWithout; // the band's gain in decibels for an EQ made without options
    };
    const Band bands[] = {{"loshelf", "freq", 200, 12}, {"eq1", "freq", 500, -24}, {"eq2", "freq", 1000, 0},
                          {"eq3", "freq", 2000, 0},     {"eq4", "freq", 3000, 0},  {"hishelf", "freq", 5000, 18}};
    AudioEffectStruct* bare = Effect(kAudioEffectEQ);
    // An empty options struct is not the same as no options: here each band has a gain of 1, while
    // the bare EQ gets the decibel values in the table.
    AudioEffectStruct* empty = Effect(kAudioEffectEQ, {Obj(Struct({}))});
    for (const Band& b : bands) {
        RValue band = Get(bare, b.member);
        ASSERT_EQ(band.Kind(), VALUE_OBJECT) << b.member;
        EXPECT_EQ(GetNum(band.pObject, b.frequencyMember), b.frequency) << b.member;
        // Decibels become a linear gain by 10^(dB/20), so 12 dB is about 3.98 and -24 dB about
        // 0.063.
        EXPECT_NEAR(GetNum(band.pObject, "gain"), std::pow(10.0, b.dbWithout / 20), 1e-12) << b.member;
        RValue other = Get(empty, b.member);
        EXPECT_EQ(GetNum(other.pObject, "gain"), 1) << b.member;
    }
    RValue locut = Get(bare, "locut");
    EXPECT_EQ(GetNum(locut.pObject, "cutoff"), 10);
    EXPECT_EQ(GetNum(locut.pObject, "q"), 1);
    RValue hicut = Get(bare, "hicut");
    EXPECT_STREQ(hicut.pObject->m_pClassName, "LPF2Effect");
    // The two cut filters start at the ends of the allowed range, 10 and 21600 for a 48 kHz
    // output.
    EXPECT_EQ(GetNum(hicut.pObject, "cutoff"), 21600);
    // A band with options of its own takes its own defaults for the rest.
    AudioEffectStruct* tuned = Effect(kAudioEffectEQ, {Obj(Struct({{"eq2", Obj(Struct({{"freq", Num(1200)}}))}}))});
    RValue eq2 = Get(tuned, "eq2");
    EXPECT_EQ(GetNum(eq2.pObject, "freq"), 1200);
    // The band falls back to its own effect type's default, a single-precision 0.01, and not to
    // the gain of 1 that an EQ with empty options gives it.
    EXPECT_EQ(GetNum(eq2.pObject, "gain"), double(0.01f));
    // Placed in a bus, the engine's EQ gets engine effects of its bands; taken out, it frees its
    // own, and the bands keep theirs until they go.
    AudioBusStruct* bus = Bus();
    Set(bus, "effects", Obj(tuned), 0);
    ASSERT_EQ(tuned->layerEffects.size(), 1u);
    // The handles are copied now, because emptying the slot clears the list they are in.
    const int eqEffect = tuned->layerEffects[0];
    auto* band = static_cast<AudioEffectStruct*>(eq2.pObject);
    ASSERT_EQ(band->layerEffects.size(), 1u);
    const int bandEffect = band->layerEffects[0];
    Set(bus, "effects", Undef(), 0);
    EXPECT_TRUE(tuned->layerEffects.empty());
    EXPECT_EQ(ZDAL_EffectSetParameter(eqEffect, 0, 1), kZdalNoSuchHandle);
    EXPECT_EQ(band->layerEffects, std::vector<int>{bandEffect});
    EXPECT_EQ(ZDAL_EffectSetParameter(bandEffect, 1, 100), kZdalOk);
}

// The "effects" member: whole reads give eight elements, element writes place or empty a slot,
// everything else is refused with its message.
TEST_F(AudioBusTest, TheEffectsMemberChecksItsIndexAndElements) {
    AudioBusStruct* bus = Bus();
    AudioEffectStruct* gain = Effect(kAudioEffectGain);
    struct Case {
        int index;
        RValue value;
        const char* error; // "" for none
    };
    // The rows are tried in turn on one bus and one effect. An index of -1 is the exception: the
    // write is ignored without an error.
    const Case cases[] = {
        {8, Obj(gain), "Invalid index 8 for array of size 8."},
        {ARRAY_INDEX_NONE, Num(1), "Cannot overwrite Struct.AudioBus.effects - access elements by index."},
        {0, Num(5), "Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined."},
        {0, Obj(Struct({})), "Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined."},
        {-1, Obj(gain), ""},
    };
    for (const Case& c : cases) {
        Set(bus, "effects", c.value, c.index);
        const std::vector<std::string> errors = Errors();
        if (*c.error)
            EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.index;
        else
            EXPECT_TRUE(errors.empty()) << c.index;
    }
    EXPECT_TRUE(gain->layerEffects.empty()) << "nothing was placed";
    EXPECT_EQ(Show(Get(bus, "effects")), "[undefined,undefined,undefined,undefined,undefined,undefined,undefined,"
                                         "undefined]");
    Set(bus, "effects", Obj(gain), 3);
    ASSERT_EQ(gain->layerEffects.size(), 1u);
    const int placed = gain->layerEffects[0];
    int inSlot = -1;
    EXPECT_EQ(ZDAL_BusGetEffect(std::uint32_t(bus->handle), 3, &inSlot), kZdalOk);
    EXPECT_EQ(inSlot, placed);
    EXPECT_EQ(Get(bus, "effects", 3).pObject, gain);
    EXPECT_EQ(Show(Get(bus, "effects", -1)), "undefined");
    Get(bus, "effects", 8);
    // A single error for two reads: index -1 gave undefined quietly, and index 8 raised the
    // message.
    EXPECT_EQ(Errors(), std::vector<std::string>{"Invalid index 8 for array of size 8."});
    // Emptied: the slot and the engine effect are gone.
    Set(bus, "effects", Undef(), 3);
    // inSlot still holds the placed handle here, so the -1 expected next must come from this call.
    EXPECT_EQ(ZDAL_BusGetEffect(std::uint32_t(bus->handle), 3, &inSlot), kZdalOk);
    EXPECT_EQ(inSlot, -1);
    EXPECT_TRUE(gain->layerEffects.empty());
    // The engine effect is really destroyed, not just taken out of the slot, so its old handle is
    // unknown.
    EXPECT_EQ(ZDAL_EffectSetParameter(placed, 1, 1), kZdalNoSuchHandle);
    // For the C++ lookup an empty slot and an index past the end look the same: null, with no
    // error raised.
    EXPECT_EQ(AudioBusStruct_GetEffect(bus, 3), nullptr);
    EXPECT_EQ(AudioBusStruct_GetEffect(bus, 8), nullptr);
}

TEST_F(AudioBusTest, OneEffectInTwoBusesFollowsEveryChange) {
    AudioBusStruct* a = Bus();
    AudioBusStruct* b = Bus();
    AudioEffectStruct* gain = Effect(kAudioEffectGain);
    Set(a, "effects", Obj(gain), 0);
    Set(b, "effects", Obj(gain), 7);
    Set(b, "effects", Obj(gain), 2);
    // Each placement has an engine effect of its own, even two in the same bus, and the struct
    // keeps their handles in this list.
    ASSERT_EQ(gain->layerEffects.size(), 3u);
    Set(gain, "gain", Num(0.25));
    Set(gain, "bypass", Num(1));
    // One write to the struct must have reached each of the three engine effects.
    for (int h : gain->layerEffects) {
        auto engine = std::dynamic_pointer_cast<GainEffect>(Engine(h));
        ASSERT_TRUE(engine);
        EXPECT_EQ(engine->Target(), 0.25);
        EXPECT_TRUE(engine->Bypassed());
    }
    // Replacing one placement frees only that one.
    AudioEffectStruct* other = Effect(kAudioEffectDelay);
    Set(b, "effects", Obj(other), 7);
    // Three placements less the replaced one leaves two: the one in the first bus and the one in
    // slot 2 of the second.
    EXPECT_EQ(gain->layerEffects.size(), 2u);
    EXPECT_EQ(AudioBusStruct_GetEffect(b, 7), other);
}

TEST_F(AudioBusTest, ABussBypassAndGainAreTheEnginesValues) {
    AudioBusStruct* bus = Bus();
    EXPECT_EQ(Show(Get(bus, "bypass")), "false");
    EXPECT_EQ(GetNum(bus, "gain"), 1);
    Set(bus, "bypass", Num(1));
    // Starts at a value the parameter cannot have, so the 1 below must have been read from the
    // engine.
    double bypass = -1;
    EXPECT_EQ(ZDAL_BusGetParameter(std::uint32_t(bus->handle), 0, &bypass), kZdalOk);
    EXPECT_EQ(bypass, 1);
    EXPECT_EQ(Show(Get(bus, "bypass")), "true");
    struct Case {
        double value;
        double stored;
    };
    // A negative gain and NaN both become 0, as for a sound's gain.
    for (const Case& c : {Case{0.5, 0.5}, Case{-3, 0}, Case{NAN, 0}}) {
        Set(bus, "gain", Num(c.value));
        EXPECT_EQ(AudioBusStruct_GetParams(bus)[1], c.stored) << c.value;
        EXPECT_FLOAT_EQ(GetNum(bus, "gain"), c.stored) << c.value;
    }
    // Ties the index 1 used above to its name, so reordering the table fails here.
    EXPECT_STREQ(AudioEffect_GetParamTable()[1].name, "gain");
    EXPECT_EQ(Output(), "");
}

TEST_F(AudioBusTest, EmittersAreRoutedToBusStructs) {
    const RValue main = Call("audio_emitter_get_bus", {Num(-5)});
    EXPECT_EQ(Show(main), "undefined");
    // Whatever the bad id reported is dropped, so the check for no errors at the end covers the
    // rest of the test.
    Errors();
    Output();
    const double e = CallNum("audio_emitter_create");
    RValue mainBus;
    mainBus.InitUndefined();
    Audio_MainBus(&mainBus);
    ASSERT_EQ(mainBus.Kind(), VALUE_OBJECT);
    // A new emitter starts on the main bus. The pointers are compared, so it must be the same
    // struct and not an equal one.
    EXPECT_EQ(Call("audio_emitter_get_bus", {Num(e)}).pObject, mainBus.pObject);
    AudioBusStruct* bus = Bus();
    Call("audio_emitter_bus", {Num(e), Obj(bus)});
    EXPECT_EQ(Call("audio_emitter_get_bus", {Num(e)}).pObject, bus);
    EXPECT_EQ(CallText("audio_bus_get_emitters", {Obj(bus)}), "[" + std::to_string(int(e)) + "]");
    // Values that are not buses are refused with a neutral result.
    Call("audio_emitter_bus", {Num(e), Num(0)});
    EXPECT_EQ(CallText("audio_bus_get_emitters", {Num(0)}), "[]");
    Call("audio_bus_clear_emitters", {Obj(Struct({}))});
    // The refused calls above must have left the routing as it was.
    EXPECT_EQ(Call("audio_emitter_get_bus", {Num(e)}).pObject, bus);
    Call("audio_bus_clear_emitters", {Obj(bus)});
    EXPECT_EQ(CallText("audio_bus_get_emitters", {Obj(bus)}), "[]");
    // Clearing a bus sends its emitters back to the main bus; they are not left without one.
    EXPECT_EQ(Call("audio_emitter_get_bus", {Num(e)}).pObject, mainBus.pObject);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(AudioBusTest, ASequencesAudioTrackPlaysThroughItsBusWithItsEffect) {
    auto* sequence = new CSequence;
    sequence->length = 100;
    Sequence_Add(sequence);
    CSequenceBaseTrack* track = sequence->AddTrack(kTrackAudio, nullptr, "music");
    test_support::AddKey(track, 0, 100).asset = BufferSound(48000);
    // Made as a child of the audio track, which is how the effect ends up on that track's bus.
    CSequenceBaseTrack* fx = sequence->AddTrack(kTrackAudioEffect, track, "audioEffect_gain");
    // Evaluation goes by the parameter kind, which is derived from the track's name, so the name
    // has to be one the lookup knows.
    fx->parameterKind = Track_ParameterKindFromName(fx->name.c_str());
    test_support::AddKey(fx, 0, 1, 1).value = 0.25f;
    CLayerSequenceElement element;
    CSequenceInstance* inst = test_support::PlaySequence(sequence, element);
    test_support::EvaluateSequence(element, sequence, inst, 10, 0, 1);
    const TrackEvalNode* node = inst->evalRoot;
    ASSERT_TRUE(node);
    EXPECT_NE(node->soundIndex, -1);
    ASSERT_TRUE(track->bus);
    EXPECT_EQ(Audio_EmitterGetBus(node->emitterIndex), track->bus);
    ASSERT_TRUE(fx->effect);
    // The track's effect sits in slot 7, the last of the bus's eight.
    EXPECT_EQ(AudioBusStruct_GetEffect(track->bus, 7), fx->effect);
    ASSERT_EQ(fx->effect->layerEffects.size(), 1u);
    auto engine = std::dynamic_pointer_cast<GainEffect>(Engine(fx->effect->layerEffects[0]));
    ASSERT_TRUE(engine);
    // The key's value has travelled from the effect track through the effect struct to the engine.
    EXPECT_EQ(engine->Target(), 0.25);
    // Finishing takes the emitter off the bus.
    SequenceAudio_StopAll(inst);
    EXPECT_TRUE(Audio_BusGetEmitterIds(track->bus).empty());
    EXPECT_TRUE(Errors().empty());
    // The instance goes before the sequences it was playing are freed.
    SequenceInstance_Destroy(element.sequenceInstance);
    Sequences_FreeAll();
}

// A bus nobody references is collected and its engine bus destroyed; an effect in a bus that is
// held lives on with its engine effect.
TEST_F(AudioBusTest, TheCollectorFreesABusNobodyHolds) {
    AudioBusStruct* held = Bus();
    GC_PinObject(held);
    Set(held, "effects", Obj(Effect(kAudioEffectReverb1)), 1);
    // Only the handle is kept and not the struct, so nothing in the test refers to this bus any
    // more.
    const std::uint32_t dropped = std::uint32_t(Bus()->handle);
    int count = -1;
    // The handle must be valid first, or the wait below would succeed without a collection having
    // done anything.
    ASSERT_EQ(ZDAL_BusGetNumEmitters(dropped, &count), kZdalOk);
    ASSERT_TRUE(test_support::WaitFor(
        [&] {
            // Collects again on each try, as a single pass need not free the bus.
            GC_Collect(4, 0, true);
            return ZDAL_BusGetNumEmitters(dropped, &count) == kZdalNoSuchHandle;
        },
        "the dropped bus's end"));
    EXPECT_EQ(AudioBusStruct_FromHandle(std::int32_t(dropped)), nullptr);
    // The reverb was reachable only through the pinned bus, so finding it shows that the collector
    // follows a bus to its effects.
    AudioEffectStruct* reverb = AudioBusStruct_GetEffect(held, 1);
    ASSERT_TRUE(reverb);
    EXPECT_EQ(GetNum(reverb, "size"), double(0.7f));
    EXPECT_EQ(ZDAL_EffectSetParameter(reverb->layerEffects.at(0), 1, 0.5), kZdalOk);
    EXPECT_EQ(AudioBusStruct_FromHandle(held->handle), held);
    GC_UnpinObject(held);
}

// With audio off there is no bus at all; once the engine has quit, a bus of its run is refused
// by every built-in; a restart makes a main bus of its own and lets the last one go.
TEST_F(AudioBusTest, WithoutARunningEngineBusesAreRefused) {
    AudioBusStruct* bus = Bus();
    // The struct has to outlive the engine run it was made in, to be used as a stale bus below.
    GC_PinObject(bus);
    const double e = CallNum("audio_emitter_create");
    Call("audio_emitter_bus", {Num(e), Obj(bus)});
    Audio_Quit();
    Output();
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* result;
    };
    // The table is used twice, after a quit and with audio off. The answers are the same, but the
    // first prints warnings and the second nothing.
    const Case cases[] = {
        {"audio_bus_create", {}, "undefined"},
        {"audio_effect_create", {Num(0)}, "undefined"},
        {"audio_bus_get_emitters", {Obj(bus)}, "[]"},
        {"audio_bus_clear_emitters", {Obj(bus)}, "undefined"},
        {"audio_emitter_bus", {Num(e), Obj(bus)}, "undefined"},
        {"audio_emitter_get_bus", {Num(e)}, "undefined"},
    };
    for (const Case& c : cases) EXPECT_EQ(CallText(c.name, c.args), c.result) << c.name;
    EXPECT_NE(Output().find("Prevented call into an uninitialised zdal from Audio_BusGetEmitterIds"),
              std::string::npos);
    // The gain is held by the engine, so with the engine gone it reads 0 and not the default 1.
    EXPECT_EQ(GetNum(bus, "gain"), 0);

    AudioBusStruct* lastMain = AudioBusStruct_GetMain();
    // Quitting leaves the main bus struct in place and pinned; it is the next start that replaces
    // and unpins it.
    ASSERT_TRUE(lastMain && GC_IsPinned(lastMain));
    Audio_Init();
    Audio_SetThrowOnError(false);
    ASSERT_NE(AudioBusStruct_GetMain(), lastMain);
    EXPECT_EQ(AudioBusStruct_GetMain()->handle, 0);
    EXPECT_FALSE(GC_IsPinned(lastMain));
    Output();

    // Clears the running engine away, so that the next Audio_Init is a real start-up that sees the
    // no-audio switch.
    Audio_ResetForTests();
    g_CommandLine.noAudio = true;
    Audio_Init();
    RValue main;
    main.InitUndefined();
    Audio_MainBus(&main);
    EXPECT_EQ(Show(main), "undefined");
    for (const Case& c : cases) EXPECT_EQ(CallText(c.name, c.args), c.result) << c.name;
    EXPECT_EQ(Output(), "");
    GC_UnpinObject(bus);
}

} // namespace
