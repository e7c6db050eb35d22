// The animcurve_* and sequence_* built-ins as scripts call them: their results, the curves,
// channels and sequences they give, and the messages for wrong arguments.
#include "Files/Sequence/Sequence_Services.h"
#include "support/BuiltinFixture.h"

namespace {

// Calls the built-ins by name, as a script would, and compares three things: the result's shown
// text, the object handed back and the messages reported. Each test starts with two curves added
// to the list in SetUp, so ids 0 and 1 in the tests mean m_curve and m_ide, and the next curve
// made gets 2. Most checks are rows of a table that Run works through in order on shared state, so
// a row can depend on what an earlier one destroyed. TearDown empties the curve and sequence
// lists, without which the fixed ids would be wrong in the next test.
class SequenceBuiltinTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Function_AnimCurve_Register();
        Function_Sequence_Register();
        m_curve = AnimCurveList_AddNew();
        m_curve->name = "wave";
        // Two channels share the name "x" on purpose: a lookup by name has to give the first,
        // while index 1 has to reach the second. Their different end values, 10 and 20, show which
        // of them was evaluated.
        m_first = Channel("x", 10);
        m_second = Channel("x", 20);
        m_y = Channel("y", 30);
        // The null entry makes index 3 a slot that is in range but holds no channel. It draws
        // "specified channel is invalid", where 4 and -1 draw "out of range".
        AnimCurve_SetChannels(m_curve, {m_first, m_second, m_y, nullptr});
        m_ide = AnimCurveList_AddNew();
        // This flag is what makes animcurve_destroy refuse the curve.
        m_ide->fromDataFile = true;
    }
    void TearDown() override {
        AnimCurveList_Clear();
        Sequences_FreeAll();
        BuiltinFixture::TearDown();
    }
    // A linear channel from (0, 0) to (1, end).
    static CAnimCurveChannel* Channel(const char* name, float end) {
        // Only the second point is filled in; the first relies on a new point starting at (0, 0).
        // With an end of 20, evaluating at 0.25 gives 0.25 * 20 = 5, and a position past the last
        // point, such as 2, gives the end value itself.
        auto* c = new CAnimCurveChannel;
        c->name = name;
        auto* a = new CCurvePoint;
        auto* b = new CCurvePoint;
        b->posx = 1;
        b->value = end;
        AnimCurveChannel_SetPoints(c, {a, b});
        return c;
    }
    static RValue Obj(ZDObjectBase* o) {
        RValue v;
        v.InitObject(o);
        return v;
    }
    struct Case {
        const char* name;
        std::vector<RValue> args;
        // The text Show gives for the result. It is "object" for a curve, a channel and a sequence
        // alike, which is why the next field is needed to tell which one came back.
        std::string shown;
        // Null means that identity is not checked, not that the result must be null.
        ZDObjectBase* object;            // the object result, when the result is one
        // Listed in the order they are reported. An empty list is a check too: the call must then
        // report nothing.
        std::vector<const char*> errors; // the starts of the messages reported
    };
    // Rows run in table order and nothing is reset between them.
    void Run(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            const RValue r = Call(c.name, c.args);
            const std::string what = std::string(c.name) + " -> " + c.shown;
            EXPECT_EQ(Show(r), c.shown) << what;
            if (c.object) {
                EXPECT_EQ(r.pObject, c.object) << what;
            }
            // Read after each call, so that a row is compared with its own messages only.
            const std::vector<std::string> errors = Errors();
            // A wrong count leaves Run at once, so the later rows do not run. It also keeps the
            // index into c.errors below within range.
            ASSERT_EQ(errors.size(), c.errors.size()) << what << (errors.empty() ? "" : ": " + errors[0]);
            // With a start position of 0, rfind can match only at the beginning, so this is a
            // prefix test and the message may go on after the expected text.
            for (std::size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(errors[i].rfind(c.errors[i], 0), 0u) << errors[i];
        }
    }
    CAnimCurve* m_curve = nullptr;
    CAnimCurve* m_ide = nullptr;
    CAnimCurveChannel *m_first = nullptr, *m_second = nullptr, *m_y = nullptr;
};

TEST_F(SequenceBuiltinTest, LookupsEvaluationAndTheirMessages) {
    // A failed lookup is not always an error. An unknown channel name gives -1 silently, and case
    // counts, so "X" does not find "x"; a bad index gives -1 with a message. An id without a curve
    // draws two messages from animcurve_get but none from animcurve_get_channel. The evaluation
    // rows fail with 0 instead of -1.
    const std::vector<Case> cases = {
        {"animcurve_get", {Num(0)}, "object", m_curve, {}},
        {"animcurve_get", {Ref(REFTYPE_ANIMCURVE, 1)}, "object", m_ide, {}},
        {"animcurve_get", {Obj(m_first)}, "-1", nullptr, {"animcurve_get() - specified curve not valid"}},
        {"animcurve_get",
         {Num(9)},
         "-1",
         nullptr,
         {"animcurve_get argument 1 invalid reference to (animcurve)", "animcurve_get() - specified curve not valid"}},
        {"animcurve_get", {}, "-1", nullptr, {"animcurve_get() - requires a curve ID"}},
        {"animcurve_exists", {Num(1)}, "1", nullptr, {}},
        {"animcurve_exists", {Num(7)}, "0", nullptr, {}},
        {"animcurve_exists", {Obj(m_curve)}, "1", nullptr, {}},
        {"animcurve_exists", {Obj(m_first)}, "0", nullptr, {}},
        {"animcurve_exists", {}, "-1", nullptr, {"animcurve_exists() - requires an animcurve ID or struct"}},
        {"animcurve_get_channel", {Obj(m_curve), Str("x")}, "object", m_first, {}},
        {"animcurve_get_channel", {Num(0), Str("y")}, "object", m_y, {}},
        {"animcurve_get_channel", {Obj(m_curve), Str("X")}, "-1", nullptr, {}},
        {"animcurve_get_channel", {Obj(m_curve), Num(1)}, "object", m_second, {}},
        {"animcurve_get_channel", {Num(5), Num(0)}, "-1", nullptr, {}},
        {"animcurve_get_channel",
         {Obj(m_curve), Num(4)},
         "-1",
         nullptr,
         {"animcurve_get_channel() - specified channel index out of range"}},
        {"animcurve_get_channel",
         {Obj(m_curve), Num(-1)},
         "-1",
         nullptr,
         {"animcurve_get_channel() - specified channel index out of range"}},
        {"animcurve_get_channel",
         {Obj(m_curve), Num(3)},
         "-1",
         nullptr,
         {"animcurve_get_channel() - specified channel is invalid"}},
        {"animcurve_get_channel",
         {Obj(m_first), Num(0)},
         "-1",
         nullptr,
         {"animcurve_get_channel() - invalid object specified as curve object"}},
        {"animcurve_get_channel",
         {Obj(m_curve)},
         "-1",
         nullptr,
         {"animcurve_get_channel() - wrong number of arguments"}},
        {"animcurve_get_channel_index", {Obj(m_curve), Str("y")}, "2", nullptr, {}},
        {"animcurve_get_channel_index", {Num(0), Str("x")}, "0", nullptr, {}},
        {"animcurve_get_channel_index", {Num(0), Str("z")}, "-1", nullptr, {}},
        {"animcurve_get_channel_index",
         {Obj(m_curve), Num(0)},
         "-1",
         nullptr,
         {"animcurve_get_channel() - second parameter must be channel name"}},
        {"animcurve_get_channel_index",
         {Obj(m_y), Str("x")},
         "-1",
         nullptr,
         {"animcurve_get() - specified curve not valid"}},
        {"animcurve_channel_evaluate", {Obj(m_second), Num(0.25)}, "5", nullptr, {}},
        {"animcurve_channel_evaluate", {Obj(m_y), Num(2)}, "30", nullptr, {}},
        {"animcurve_channel_evaluate",
         {Obj(m_curve), Num(0.5)},
         "0",
         nullptr,
         {"animcurve_channel_evaluate() - first parameter is not valid animation curve channel"}},
        {"animcurve_channel_evaluate",
         {Obj(m_y)},
         "0",
         nullptr,
         {"animcurve_channel_evaluate() - wrong number of arguments"}},
    };
    Run(cases);
}

TEST_F(SequenceBuiltinTest, ScriptCurvesAreMadeAndDestroyedButTheDataFilesStay) {
    const RValue made = Call("animcurve_create");
    ASSERT_EQ(Show(made), "object");
    auto* curve = static_cast<CAnimCurve*>(made.pObject);
    // SetUp's two curves hold 0 and 1.
    EXPECT_EQ(curve->index, 2);
    EXPECT_EQ(CallNum("animcurve_exists", {Obj(curve)}), 1);
    Call("animcurve_destroy", {Obj(curve)});
    EXPECT_TRUE(Errors().empty());
    // The curve must be gone both as an object and under its old id, 2.
    EXPECT_EQ(CallNum("animcurve_exists", {Obj(curve)}), 0);
    EXPECT_EQ(CallNum("animcurve_exists", {Num(2)}), 0);
    // The emptied slot is the next curve's.
    EXPECT_EQ(static_cast<CAnimCurve*>(Call("animcurve_create").pObject)->index, 2);
    // Hides the fixture's Case within this test, as only the messages matter here.
    struct Case {
        std::vector<RValue> args;
        std::vector<std::string> errors;
    } cases[] = {
        {{Num(1)}, {"animcurve_destroy() - can't delete a curve created in the IDE"}},
        {{Obj(m_first)}, {"animcurve_destroy() - specified curve not valid"}},
        {{},
         {"animcurve_destroy() - requires a curve ID or object", "animcurve_destroy() - specified curve not valid"}},
    };
    // The three refusals are a curve with the data file flag, an object of another kind, and no
    // argument at all. The last reports two messages, because the missing argument is followed by
    // the complaint about the curve.
    for (Case& c : cases) {
        Call("animcurve_destroy", c.args);
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), c.errors.size());
        for (std::size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(errors[i].rfind(c.errors[i], 0), 0u) << errors[i];
    }
    // A refused destroy must leave the curve in the list.
    EXPECT_TRUE(AnimCurveList_Exists(1));
    // New channels and points are empty objects of their kinds.
    const RValue channel = Call("animcurve_channel_new");
    const RValue point = Call("animcurve_point_new");
    ASSERT_EQ(Show(channel), "object");
    ASSERT_EQ(Show(point), "object");
    EXPECT_EQ(channel.pObject->m_objectKind, OBJECT_KIND_ANIMCURVE_CHANNEL);
    EXPECT_EQ(static_cast<CAnimCurveChannel*>(channel.pObject)->iterations, 16);
    EXPECT_EQ(point.pObject->m_objectKind, OBJECT_KIND_CURVE_POINT);
    // A channel that has no points yet evaluates to 0.
    EXPECT_EQ(CallNum("animcurve_channel_evaluate", {channel, Num(0.5)}), 0);
}

TEST_F(SequenceBuiltinTest, SequencesAreMadeFoundAndDestroyedButTheDataFilesStay) {
    // Made first so that it takes index 0 and the script's sequence gets 1, the ids used in the
    // rows below.
    CSequence* ide = Sequence_Create();
    ide->name = "seq_intro";
    ide->fromDataFile = true;
    const RValue made = Call("sequence_create");
    ASSERT_EQ(Show(made), "object");
    auto* script = static_cast<CSequence*>(made.pObject);
    EXPECT_EQ(script->index, 1);
    // An object that is not a sequence, for the rows that must reject one.
    auto* plain = new CAnimCurveChannel;
    // Order matters: the script's sequence is destroyed near the end, so rows that need it come
    // before that. sequence_destroy shows -1 whether it works or refuses, so only the messages and
    // the sequence_exists rows after it tell the two apart.
    const std::vector<Case> cases = {
        {"sequence_get", {Str("seq_intro")}, "object", ide, {}},
        {"sequence_get", {Num(1)}, "object", script, {}},
        {"sequence_get", {Ref(REFTYPE_SEQUENCE, 0)}, "object", ide, {}},
        {"sequence_get", {Obj(script)}, "object", script, {}},
        {"sequence_get", {Str("SEQ_INTRO")}, "-1", nullptr, {"sequence_get() - specified sequence not valid"}},
        {"sequence_get",
         {Num(2)},
         "-1",
         nullptr,
         {"sequence_get argument 1 invalid reference to (sequence)", "sequence_get() - specified sequence not valid"}},
        {"sequence_get",
         {},
         "-1",
         nullptr,
         {"sequence_get() - requires a sequence ID", "sequence_get() - specified sequence not valid"}},
        {"sequence_exists", {Obj(ide)}, "1", nullptr, {}},
        {"sequence_exists", {Obj(plain)}, "0", nullptr, {}},
        {"sequence_exists", {Num(1)}, "1", nullptr, {}},
        {"sequence_exists", {Num(9)}, "0", nullptr, {}},
        {"sequence_exists", {}, "-1", nullptr, {"sequence_exists() - requires a sequence ID or struct"}},
        {"sequence_destroy",
         {Num(0)},
         "-1",
         nullptr,
         {"sequence_destroy() - can't delete a sequence created in the IDE"}},
        {"sequence_destroy", {Obj(plain)}, "-1", nullptr, {"sequence_destroy() - specified sequence not valid"}},
        {"sequence_destroy", {Obj(script)}, "-1", nullptr, {}},
        {"sequence_exists", {Obj(script)}, "0", nullptr, {}},
        {"sequence_exists", {Obj(ide)}, "1", nullptr, {}},
    };
    Run(cases);
}

TEST_F(SequenceBuiltinTest, ObjectsOfASequenceComeFromItsInstanceTracksSubTracksAndNestedSequences) {
    // Builds one keyframe with a channel for each asset given, so a single key can name several
    // objects or sequences.
    auto key = [](std::vector<int> assets, float start) {
        SequenceKeyframe k;
        k.start = start;
        for (int a : assets) {
            SequenceKeyChannel c;
            c.asset = a;
            k.channels.push_back(c);
        }
        return k;
    };
    CSequence* outer = Sequence_Create();
    CSequence* inner = Sequence_Create();
    CSequenceBaseTrack* people = outer->AddTrack(kTrackInstance);
    people->keys = {key({3}, 0), key({5, -1}, 10)}; // a channel without an object names none
    CSequenceBaseTrack* group = outer->AddTrack(kTrackGroup);
    group->keys = {key({99}, 0)}; // not an instance track: its keys name no objects
    outer->AddTrack(kTrackInstance, group)->keys = {key({7}, 0)};
    // A nested sequence, which shows the outer one again and itself: each is walked once.
    outer->AddTrack(kTrackSequence)->keys = {key({inner->index}, 0)};
    inner->AddTrack(kTrackInstance)->keys = {key({9}, 0)};
    // One key with two channels makes both loops: inner back to outer, and inner to itself. A walk
    // that did not remember the sequences it had visited would not end.
    inner->AddTrack(kTrackSequence)->keys = {key({outer->index, inner->index}, 0)};
    // A linked track reads its keys from the track it links to.
    outer->AddTrack(kTrackInstance)->linkedStore = people;
    // From outer, the instance track gives 3 and 5, the group's subtrack 7 and the nested sequence
    // 9; the linked track leads to 3 and 5 again and adds nothing. From inner, its own 9 comes
    // first, then the outer one's three. A name that matches no sequence gives -1 silently, while
    // a missing argument is reported.
    Run({
        {"sequence_get_objects",
         {Obj(outer)},
         "[ref 1000000 3,ref 1000000 5,ref 1000000 7,ref 1000000 9]", // each object once
         nullptr,
         {}},
        {"sequence_get_objects",
         {Num(inner->index)},
         "[ref 1000000 9,ref 1000000 3,ref 1000000 5,ref 1000000 7]",
         nullptr,
         {}},
        {"sequence_get_objects", {Str("none")}, "-1", nullptr, {}},
        {"sequence_get_objects", {}, "-1", nullptr, {"sequence_get_objects() - wrong number of arguments"}},
    });
}

} // namespace
