// The sequence element built-ins on a room of the test's own: an element made on a layer starts
// its instance, the transform setters mark the element, the head is clamped into the sequence,
// pause and play (which rewinds a finished instance by its direction), the getters' answers for
// what is missing, and destruction.
#include "support/BuiltinFixture.h"

#include "LayerState.h"

#include "Files/Room/Layer_Internal.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Sequence/Sequence_Services.h"

namespace {

class SequenceElementBuiltinsTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        LayerState_Fresh();
        m_world.Load({});
        Layer_Create(&m_world.Room(), -100, "la_10", kLayerKindOrdinary);
        sequence = new CSequence;
        sequence->name = "sq_walk";
        sequence->length = 60;
        Sequence_Add(sequence);
    }
    void TearDown() override {
        m_world.End();
        Sequences_FreeAll();
        BuiltinFixture::TearDown();
    }
    CLayerSequenceElement* Element(double id) {
        CLayerElement* e = Layer_FindElement(&m_world.Room(), int(id), nullptr);
        return e && e->kind == kLayerElementSequence ? static_cast<CLayerSequenceElement*>(e) : nullptr;
    }
    CSequence* sequence = nullptr;
};

TEST_F(SequenceElementBuiltinsTest, AnElementPlaysItsSequenceUnderTheScriptsControls) {
    const double id = CallNum("layer_sequence_create", {Str("la_10"), Num(12), Num(-3), Str("sq_walk")});
    CLayerSequenceElement* e = Element(id);
    ASSERT_NE(e, nullptr);
    CSequenceInstance* inst = SequenceInstance_Get(e->sequenceInstance);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(CallNum("layer_sequence_exists", {Str("la_10"), Num(id)}), 1);
    EXPECT_EQ(CallNum("layer_sequence_get_x", {Num(id)}), 12);
    EXPECT_EQ(CallNum("layer_sequence_get_y", {Num(id)}), -3);
    EXPECT_EQ(CallNum("layer_sequence_get_length", {Num(id)}), 60);
    EXPECT_EQ(Call("layer_sequence_get_instance", {Num(id)}).pObject, inst);

    // Setters mark what they changed.
    struct Setter {
        const char* name;
        double value;
        std::uint64_t mask;
        const char* getter;
    } setters[] = {
        {"layer_sequence_x", 5, 0x4000, "layer_sequence_get_x"},
        {"layer_sequence_yscale", 2, 0x8000, "layer_sequence_get_yscale"},
        {"layer_sequence_angle", 90, 0x100, "layer_sequence_get_angle"},
    };
    for (const Setter& s : setters) {
        e->changeMask = 0;
        Call(s.name, {Num(id), Num(s.value)});
        EXPECT_EQ(e->changeMask, s.mask) << s.name;
        EXPECT_EQ(CallNum(s.getter, {Num(id)}), s.value) << s.name;
    }
    // The head is clamped into the sequence; a head that is not a number starts it.
    struct Head {
        double set, want;
    } heads[] = {{-5, 0}, {1e9, 60}, {std::nan(""), 0}, {12.5, 12.5}};
    for (const Head& h : heads) {
        inst->head = inst->previousHead = 33;
        e->changeMask = 0;
        Call("layer_sequence_headpos", {Num(id), Num(h.set)});
        EXPECT_EQ(CallNum("layer_sequence_get_headpos", {Num(id)}), h.want) << h.set;
        EXPECT_EQ(inst->previousHead, h.want);
        EXPECT_EQ(e->changeMask, std::uint64_t{1} << 48);
    }
    Call("layer_sequence_headdir", {Num(id), Num(0)});
    EXPECT_EQ(CallNum("layer_sequence_get_headdir", {Num(id)}), 1);
    Call("layer_sequence_headdir", {Num(id), Num(-3)});
    EXPECT_EQ(CallNum("layer_sequence_get_headdir", {Num(id)}), -1);
    // Pause, then play a finished instance: running backward it starts again one frame short of
    // the end.
    Call("layer_sequence_pause", {Num(id)});
    EXPECT_EQ(CallNum("layer_sequence_is_paused", {Num(id)}), 1);
    inst->finished = true;
    Call("layer_sequence_play", {Num(id)});
    EXPECT_EQ(CallNum("layer_sequence_is_paused", {Num(id)}), 0);
    EXPECT_EQ(CallNum("layer_sequence_is_finished", {Num(id)}), 0);
    EXPECT_EQ(inst->head, 59);
    EXPECT_TRUE(Errors().empty());

    // Destroyed: queued, so no longer a sequence element for the built-ins.
    Call("layer_sequence_destroy", {Num(id)});
    EXPECT_EQ(CallNum("layer_sequence_exists", {Str("la_10"), Num(id)}), 0);
    EXPECT_EQ(CallText("sequence_instance_exists", {Num(sequence->index)}), "true"); // until the pending pass
    EXPECT_EQ(CallNum("layer_sequence_get_headpos", {Num(id)}), -1);
    EXPECT_EQ(CallNum("layer_sequence_get_headdir", {Num(id)}), 1);
}

TEST_F(SequenceElementBuiltinsTest, WhatIsMissingIsReported) {
    EXPECT_EQ(CallNum("layer_sequence_create", {Str("nope"), Num(0), Num(0), Str("sq_walk")}), -1);
    EXPECT_EQ(CallNum("layer_sequence_create", {Str("la_10"), Num(0), Num(0), Str("sq_none")}), -1);
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("layer_sequence_create() - could not find specified layer in current room"),
              std::string::npos);
    EXPECT_NE(errors[1].find("layer_sequence_create() - couldn't find specified sequence"), std::string::npos);
    Call("layer_sequence_x", {Num(424242), Num(1)});
    EXPECT_NE(Output().find("layer_sequence_x() - invalid sequence element specified"), std::string::npos);
    EXPECT_EQ(CallNum("layer_sequence_get_x", {Num(424242)}), -1);
    EXPECT_EQ(CallNum("layer_sequence_is_finished", {Num(424242)}), -1);
    Call("layer_sequence_pause", {});
    EXPECT_EQ(Errors().size(), 1u);
    // A getter's preset is its answer for what is missing, the count's error too.
    EXPECT_EQ(CallNum("layer_sequence_get_headdir", {}), 1);
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(SequenceElementBuiltinsTest, AnElementWhoseInstanceCannotBeMadeWaitsForTheNextStart) {
    CRoom& room = m_world.Room();
    CLayer* layer = Layer_FindByName(&room, "la_10");
    auto* e = static_cast<CLayerSequenceElement*>(LayerElement_Take(kLayerElementSequence));
    e->sequence = sequence->index + 7; // names no sequence
    Layer_AddElement(&room, layer, e, true);
    EXPECT_NE(Output().find("Couldn't create new sequence instance for layer element"), std::string::npos);
    EXPECT_FALSE(e->runtimeCreated);
    EXPECT_EQ(e->sequenceInstance, -1);
    EXPECT_TRUE(room.sequenceElementIds.empty());
    // Brought up again once it can be.
    e->sequence = sequence->index;
    Layer_InitElementRuntime(&room, layer, e);
    EXPECT_TRUE(e->runtimeCreated);
    EXPECT_NE(SequenceInstance_Get(e->sequenceInstance), nullptr);
    EXPECT_EQ(room.sequenceElementIds, std::vector<std::int32_t>{e->id});
}

} // namespace
