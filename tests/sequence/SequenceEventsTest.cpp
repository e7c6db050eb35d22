// What a playing sequence tells the scripts: its event functions at their points of the frame and
// of the element's life, the messages its head crosses (broadcast with their event data) before
// the moments it crosses are called, each in key order, and nothing for a paused instance.
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Sequence/Sequence_Chunk.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Function/Function_Type.h"
#include "support/BuiltinFixture.h"
#include "support/PropertyAccess.h"

namespace {

std::vector<std::string> g_log;
bool g_destroyOnMessage = false;
std::vector<int> g_elements; // the element ids of the messages heard

// Each native writes its name, and what the event data says while a message is broadcast.
template <int N> void B_Log(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    static const char* const kNames[] = {"create", "step_begin", "step", "step_end", "clean_up", "moment"};
    std::string line = kNames[N];
    if (SequenceInstance_Get(0) != reinterpret_cast<CSequenceInstance*>(self)) line += " (wrong self)";
    g_log.push_back(line);
    result.Release();
    result.InitUndefined();
}
void B_Message(RValue& result, CInstance*, CInstance*, int, RValue*) {
    DsMapValue message, type;
    DsMap_FindValue(g_SequenceEventDataMap, "message", &message);
    DsMap_FindValue(g_SequenceEventDataMap, "event_type", &type);
    g_log.push_back("message " + message.text + " (" + type.text + ")");
    DsMapValue element;
    if (DsMap_FindValue(g_SequenceEventDataMap, "element_id", &element)) g_elements.push_back(int(element.number));
    if (g_destroyOnMessage) SequenceInstance_Destroy(0);
    result.Release();
    result.InitUndefined();
}

class SequenceEventsTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        g_log.clear();
        g_elements.clear();
        g_destroyOnMessage = false;
        Function_Type_RegisterTests();
        Function_Add("seq_create", &B_Log<0>, 0, false);
        Function_Add("seq_step_begin", &B_Log<1>, 0, false);
        Function_Add("seq_step", &B_Log<2>, 0, false);
        Function_Add("seq_step_end", &B_Log<3>, 0, false);
        Function_Add("seq_clean_up", &B_Log<4>, 0, false);
        Function_Add("seq_moment", &B_Log<5>, 0, false);
        Function_Add("seq_message", &B_Message, 0, false);
        m_world.Load({});
        sequence = new CSequence;
        sequence->length = 10;
        sequence->loopMode = kSequenceLoop;
        sequence->playbackSpeedType = kSequenceSpeedPerGameFrame;
        sequence->playbackSpeed = 1;
        Sequence_Add(sequence);
    }
    void TearDown() override {
        m_world.End();
        Sequences_FreeAll();
        Function_Type_ResetMethodCache(); // its methods die with this test's collector
        BuiltinFixture::TearDown();
    }
    void BindEvents() {
        const std::pair<int, const char*> bindings[] = {
            {kSequenceEventCreate, "seq_create"},    {kSequenceEventStepBegin, "seq_step_begin"},
            {kSequenceEventStep, "seq_step"},        {kSequenceEventStepEnd, "seq_step_end"},
            {kSequenceEventCleanUp, "seq_clean_up"},
        };
        for (const auto& [kind, name] : bindings) {
            int id = -1;
            Function_FindIdByName(name, &id);
            sequence->eventBindings.Insert(kind, id);
        }
    }
    void Moment(float frame) {
        auto* key = new CMomentEventKey;
        key->functionName = "seq_moment";
        ASSERT_TRUE(sequence->momentKeyframes->AddKeyframe(frame, 0, false, {{0, key}}));
    }
    void Message(float frame, std::vector<std::string> texts) {
        auto* key = new CMessageEventKey;
        key->events = std::move(texts);
        ASSERT_TRUE(sequence->messageEventKeyframes->AddKeyframe(frame, 0, false, {{0, key}}));
    }
    // The element on a layer of the room in play, its instance made (and its create function run).
    CLayerSequenceElement* Place(float head) {
        CLayer* layer = Layer_Create(&m_world.Room(), 0, "seq", kLayerKindOrdinary);
        auto* e = static_cast<CLayerSequenceElement*>(LayerElement_Take(kLayerElementSequence));
        e->sequence = sequence->index;
        e->headPosition = head;
        Layer_AddElement(&m_world.Room(), layer, e, true);
        return e;
    }
    // One frame's sequence stages in their order.
    void Frame() {
        Sequences_FireRoomEvents(&m_world.Room(), 3, 1);
        Sequences_Update(&m_world.Room());
        Sequences_FireRoomEvents(&m_world.Room(), 3, 0);
        Sequences_FireRoomEvents(&m_world.Room(), 3, 2);
    }
    CSequence* sequence = nullptr;
};

TEST_F(SequenceEventsTest, EventFunctionsRunAtTheirPointsWithTheInstanceAsSelf) {
    BindEvents();
    ASSERT_TRUE(Sequences_Prepare());
    CLayerSequenceElement* e = Place(0);
    Frame();
    Layer_ReleaseElementRuntime(&m_world.Room(), e);
    EXPECT_EQ(g_log, (std::vector<std::string>{"create", "step_begin", "step", "step_end", "clean_up"}));
}

TEST_F(SequenceEventsTest, AnEventFunctionBoundElsewhereRunsOnTheInstance) {
    int id = -1;
    Function_FindIdByName("seq_step", &id);
    RValue bound = Keep(Call("method", {ObjectValue(sequence), Num(id)}));
    sequence->SetMemberValue(kSequenceEventMembers[kSequenceEventStep], &bound, 0);
    Place(0);
    Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"step"}));
}

TEST_F(SequenceEventsTest, CrossedMessagesAreBroadcastBeforeCrossedMomentsAreCalled) {
    int id = -1;
    Function_FindIdByName("seq_message", &id);
    RValue method = Keep(Call("method", {Undef(), Num(id)}));
    Moment(8.5f);
    Moment(8);
    Message(8.2f, {"b"});
    Message(8, {"a1", "a2"});
    Message(3, {"never"});
    ASSERT_TRUE(Sequences_Prepare());
    sequence->SetMemberValue(kSequenceEventMembers[kSequenceEventKindCount], &method, 0);
    CLayerSequenceElement* e = Place(7.6f);
    CSequenceInstance* inst = SequenceInstance_Get(e->sequenceInstance);
    Frame(); // 7.6 to 8.6
    EXPECT_EQ(g_log, (std::vector<std::string>{"message a1 (sequence event)", "message a2 (sequence event)",
                                               "message b (sequence event)", "moment", "moment"}));
    EXPECT_EQ(g_SequenceEventDataMap, -1);
    // Paused: no step, no crossing.
    g_log.clear();
    inst->paused = true;
    Frame();
    EXPECT_TRUE(g_log.empty());
    EXPECT_FLOAT_EQ(inst->head, 8.6f);
    // A handler that destroys the instance: it hears no later message, and the moments of its
    // keys are passed over.
    g_log.clear();
    inst->paused = false;
    inst->head = 7.9f;
    g_destroyOnMessage = true;
    Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"message a1 (sequence event)"}));
    EXPECT_EQ(SequenceInstance_Get(0), nullptr);
}

// A sprite whose frames are the sequence: the message keys its frame position crosses wait for
// the sprite broadcast and go out as "sprite event" with the sprite's element id; a negative
// speed walks them backward.
TEST_F(SequenceEventsTest, MessagesASpritesFramesCrossAreBroadcastAsSpriteEvents) {
    int id = -1;
    Function_FindIdByName("seq_message", &id);
    RValue method = Keep(Call("method", {Undef(), Num(id)}));
    Message(2, {"a"});
    Message(4, {"b"});
    Message(9, {"never"});
    ASSERT_TRUE(Sequences_Prepare());
    sequence->SetMemberValue(kSequenceEventMembers[kSequenceEventKindCount], &method, 0);
    Place(0); // its instance hears the broadcasts
    SpriteMessages_Collect(sequence, 42, 60, 1, 1, 1, 5);
    EXPECT_TRUE(g_log.empty());
    Sequences_DeliverBroadcasts();
    EXPECT_EQ(g_log, (std::vector<std::string>{"message a (sprite event)", "message b (sprite event)"}));
    EXPECT_EQ(g_elements, (std::vector<int>{42, 42}));
    g_log.clear();
    SpriteMessages_Collect(sequence, 7, 60, -1, 1, 5, 1);
    Sequences_DeliverBroadcasts();
    EXPECT_EQ(g_log, (std::vector<std::string>{"message b (sprite event)", "message a (sprite event)"}));
    // Delivered once: the list is empty afterwards.
    g_log.clear();
    Sequences_DeliverBroadcasts();
    EXPECT_TRUE(g_log.empty());
}

} // namespace
