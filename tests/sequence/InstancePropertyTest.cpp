// A sequence instance as scripts see it: the head clamped into the sequence on write, the
// direction's sign, the volume's floor, the sequence by struct or index with the console's
// answers, the element that plays it, and the read-only properties.
#include "Files/Room/Room_Layers.h"
#include "Files/Sequence/Sequence_Services.h"
#include "support/BuiltinFixture.h"

namespace {

// Writes a sequence instance's properties by name as a script would, then reads them back to see
// how each value was converted or refused. The fixture loads a room first, then makes a sequence
// 60 long and an instance of it, since the head's upper limit comes from that length. The second
// test moves the instance to another sequence and then has a layer element play it.
class InstancePropertyTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        m_world.Load({});
        sequence = new CSequence;
        sequence->length = 60;
        Sequence_Add(sequence);
        inst = SequenceInstance_Get(SequenceInstance_Create(sequence->index, 1, 0));
    }
    void TearDown() override {
        m_world.End();
        Sequences_FreeAll();
        BuiltinFixture::TearDown();
    }
    RValue Get(const char* name) {
        RValue out;
        // Starts as undefined, so a read that stores nothing does not return a stray value.
        out.InitUndefined();
        Variable_GetOnObject(inst, Variable_FindOrAddSlot(inst, name), ARRAY_INDEX_NONE, &out, false, 0);
        return Keep(out);
    }
    void Set(const char* name, RValue v) {
        Variable_SetOnObject(inst, Variable_FindOrAddSlot(inst, name), ARRAY_INDEX_NONE, &v);
    }
    CSequence* sequence = nullptr;
    CSequenceInstance* inst = nullptr;
};

TEST_F(InstancePropertyTest, WritesAreConvertedAndKeptInsideTheirRange) {
    EXPECT_STREQ(inst->m_pClassName, "SequenceInstance");
    // The head is held to 0..60, the sequence's length, and NaN becomes 0. A direction of 0 counts
    // as backwards, so it reads as -1. The speed scale keeps its sign, unlike the volume, which
    // stops at 0.
    struct Case {
        const char* name;
        double write, read;
    } cases[] = {
        {"headPosition", -5, 0},      {"headPosition", 1e9, 60},  {"headPosition", std::nan(""), 0},
        {"headPosition", 12.5, 12.5}, {"headDirection", -3, -1},  {"headDirection", 0, -1},
        {"headDirection", 2, 1},      {"speedScale", -0.5, -0.5}, {"volume", -1, 0},
        {"volume", 0.25, 0.25},
    };
    for (const Case& c : cases) {
        Set(c.name, Num(c.write));
        // Both sides go through the same formatting, so a stored value is compared as a script
        // would see it.
        EXPECT_EQ(Show(Get(c.name)), Show(Num(c.read))) << c.name << " " << c.write;
    }
    // 12.5 was the last head position written, and the direction, speed and volume writes after it
    // leave it alone.
    EXPECT_EQ(inst->previousHead, 12.5f); // the head writes both
    EXPECT_TRUE(Errors().empty());
    // Read-only properties refuse a write and keep their value.
    Set("paused", Num(1));
    EXPECT_FALSE(inst->paused);
    EXPECT_NE(Output().find("Unable to set property"), std::string::npos);
}

TEST_F(InstancePropertyTest, TheSequenceAndTheElementThatPlaysIt) {
    EXPECT_EQ(Get("sequence").pObject, sequence);
    auto* other = new CSequence;
    Sequence_Add(other);
    Set("sequence", Num(other->index));
    EXPECT_EQ(inst->sequenceIndex, other->index);
    EXPECT_NE(Output().find("setting sequence ID " + std::to_string(other->index) + "!!!"), std::string::npos);
    Set("sequence", Num(99));
    EXPECT_NE(Output().find("sequence property - specified sequence does not exist"), std::string::npos);
    RValue notSequence;
    // The instance is itself an object but not a sequence, so the write has to check the kind of
    // object and not merely that it is one.
    notSequence.InitObject(inst);
    Set("sequence", notSequence);
    EXPECT_NE(Output().find("sequence property - specified object is not a sequence"), std::string::npos);
    // Neither refused write disturbs the index set by the last good one.
    EXPECT_EQ(inst->sequenceIndex, other->index);

    // No element plays the instance yet. This miss must not be remembered as final, because the
    // same read has to find the element added below.
    EXPECT_EQ(Show(Get("elementID")), "-1");
    CLayer* layer = Layer_Create(&m_world.Room(), 0, "seq", kLayerKindOrdinary);
    auto* e = static_cast<CLayerSequenceElement*>(LayerElement_Take(kLayerElementSequence));
    // The element refers to the instance by id, not by pointer, and this is the link the elementID
    // lookup depends on.
    e->sequenceInstance = inst->id;
    e->runtimeCreated = true; // the instance is the test's
    Layer_AddElement(&m_world.Room(), layer, e, false);
    EXPECT_EQ(Show(Get("elementID")), Show(Num(e->id)));
    EXPECT_EQ(inst->elementIdCache, e->id);
    e->runtimeCreated = false;
}

} // namespace
