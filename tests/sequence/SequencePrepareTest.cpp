// The game's preparation of sequences: event functions bound to the event members by kind, moment
// keys' function names turned into their "event" methods, and what stays -1.
#include "Files/Function/Function_Type.h"
#include "Files/Sequence/Sequence_Chunk.h"
#include "Files/Sequence/Sequence_Services.h"
#include "support/BuiltinFixture.h"

#include <map>

namespace {

void B_Moment(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.Release();
    result.InitNumber(7);
}

class SequencePrepareTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Function_Type_RegisterTests(); // the built-in `method`
        Function_Add("seq_moment", &B_Moment, 0, false);
        Function_FindIdByName("seq_moment", &m_function);
    }
    void TearDown() override {
        Sequences_FreeAll();
        BuiltinFixture::TearDown();
    }
    static std::string Member(ZDObjectBase* o, const char* name) {
        const RValue* v = o->FindMember(name);
        if (!v) return "absent";
        if (v->Kind() == VALUE_OBJECT && v->pObject && v->pObject->m_objectKind == OBJECT_KIND_METHOD) return "method";
        return Show(*v);
    }
    CMomentEventKey* AddMoment(CSequence* s, float frame, const char* function) {
        auto* key = new CMomentEventKey;
        if (function) key->functionName = function;
        EXPECT_TRUE(s->momentKeyframes->AddKeyframe(frame, 1, false, {{0, key}}));
        return key;
    }
    int m_function = -1;
};

TEST_F(SequencePrepareTest, BindingsBecomeEventMembersAndMomentNamesBecomeMethods) {
    auto* plain = new CSequence;
    auto* bound = new CSequence;
    Sequence_Add(plain);
    Sequence_Add(bound);
    bound->eventBindings.Insert(kSequenceEventStep, m_function);
    bound->eventBindings.Insert(kSequenceEventAsyncSystem, m_function);
    bound->eventBindings.Insert(9, m_function);            // no member of its own: ignored
    bound->eventBindings.Insert(kSequenceEventCreate, -5); // no such function: stays -1
    CMomentEventKey* known = AddMoment(bound, 0, "seq_moment");
    CMomentEventKey* unknown = AddMoment(bound, 5, "no_such_function");
    CMomentEventKey* unnamed = AddMoment(bound, 9, nullptr);
    // A keyframe without channel data is passed over.
    EXPECT_TRUE(bound->momentKeyframes->AddKeyframe(12, 1, false, {}));

    EXPECT_TRUE(Sequences_Prepare());
    for (const char* m : kSequenceEventMembers) EXPECT_EQ(Member(plain, m), "-1") << m;
    const std::map<std::string, std::string> expected = {{"event_step", "method"}, {"event_async_system", "method"}};
    for (const char* m : kSequenceEventMembers)
        EXPECT_EQ(Member(bound, m), expected.count(m) ? expected.at(m) : "-1") << m;
    EXPECT_EQ(Member(known, "event"), "method");
    EXPECT_EQ(Member(unknown, "event"), "-1");
    EXPECT_EQ(Member(unnamed, "event"), "-1");
    // The names are bound once: none is kept.
    EXPECT_FALSE(known->functionName.has_value());
    EXPECT_FALSE(unknown->functionName.has_value());
}

} // namespace
