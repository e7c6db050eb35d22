// Timelines: moments and their lookups, the TMLN chunk, the built-ins with their errors, and the
// timeline pass running moments on instances at their positions and speeds.
#include "support/AssetChunks.h"
#include "support/EventsTestSupport.h"

#include "Files/Code/Function.h"
#include "Files/Run/TimeLine.h"
#include "Files/Script/Script.h"

using namespace events_test;

namespace {

class TimeLineTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        TimeLine_FreeAll();
        LoadObjects({Obj("A")});
    }
    void TearDown() override {
        TimeLine_FreeAll();
        g_DataFile = DataFileImage{};
        EventsTest::TearDown();
    }
    // A timeline from the data file whose moment at each time runs code row = its position.
    int Timeline(std::vector<int> times) {
        qfbuild::TimeLineDesc t{true, "tl", {}};
        for (std::size_t k = 0; k < times.size(); ++k) t.moments.push_back({times[k], std::int32_t(k)});
        test_support::LoadAssets({}, {t});
        return 0;
    }
    CInstance* Runner(int timeline, float position, float speed, bool loop = false) {
        CInstance* i = Make(0);
        i->SetTimelineIndex(timeline);
        i->SetTimelinePosition(position);
        i->SetTimelineSpeed(speed);
        i->m_instanceFlags |= kInstanceTimelineRunning | (loop ? kInstanceTimelineLoops : 0);
        return i;
    }
    // The moment times each pass ran (by the event subtype the moments run under).
    std::vector<std::vector<int>> Passes(int n) {
        std::vector<std::vector<int>> out;
        for (int k = 0; k < n; ++k) {
            g_seen.clear();
            Event_TimelinePass();
            std::vector<int> times;
            for (const Seen& s : g_seen) times.push_back(s.subtype);
            out.push_back(times);
        }
        return out;
    }
};

using Runs = std::vector<std::vector<int>>;

TEST_F(TimeLineTest, MomentsRunInThePassWhoseStepCoversThem) {
    Timeline({0, 10});
    CInstance* i = Runner(0, 0, 1);
    Runs runs = Passes(12);
    EXPECT_EQ(runs[0], (std::vector<int>{0}));
    EXPECT_EQ(runs[10], (std::vector<int>{10}));
    for (int k : {1, 5, 9, 11}) EXPECT_TRUE(runs[k].empty()) << k;
    EXPECT_EQ(i->m_pPathTimeline->timelinePosition, 12);
    EXPECT_EQ(i->m_pPathTimeline->timelinePositionPrevious, 11);
    // Looping: past the last moment back to 0, where the first runs again next pass.
    CInstance* l = Runner(0, 10, 1, true);
    i->m_instanceFlags &= ~kInstanceTimelineRunning;
    runs = Passes(2);
    EXPECT_EQ(runs[0], (std::vector<int>{10}));
    EXPECT_EQ(runs[1], (std::vector<int>{0}));
    (void)l;
}

TEST_F(TimeLineTest, FractionalBackwardAndStoppedSpeeds) {
    Timeline({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    CInstance* i = Runner(0, 0, 2.5f);
    Runs runs = Passes(2);
    EXPECT_EQ(runs[0], (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(runs[1], (std::vector<int>{3, 4}));
    i->m_instanceFlags &= ~kInstanceTimelineRunning;
    CInstance* back = Runner(0, 10, -1);
    runs = Passes(2);
    EXPECT_EQ(runs[0], (std::vector<int>{10}));
    EXPECT_EQ(runs[1], (std::vector<int>{9}));
    back->m_instanceFlags &= ~kInstanceTimelineRunning;
    // Stopped, with the position moved by script from 3 to 7: what was skipped runs.
    CInstance* stopped = Runner(0, 3, 0);
    Passes(1);
    stopped->SetTimelinePosition(7);
    runs = Passes(1);
    EXPECT_EQ(runs[0], (std::vector<int>{3, 4, 5, 6}));
}

// A moment runs under the timeline's event globals but is no nested dispatch: the nesting depth
// it sees is its caller's, so the events it raises have the whole nesting limit.
TEST_F(TimeLineTest, AMomentRunsUnderTheTimelineWithoutANestingLevel) {
    Timeline({0});
    Runner(0, 0, 1);
    Event_Depth = 3;
    const int typeBefore = Event_CurrentType;
    Event_TimelinePass();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].type, 100000);
    EXPECT_EQ(g_seen[0].subtype, 0);
    EXPECT_EQ(g_seen[0].object, 0);
    EXPECT_EQ(g_seen[0].depth, 3);
    EXPECT_EQ(Event_Depth, 3);
    EXPECT_EQ(Event_CurrentType, typeBefore);
    Event_Depth = 0;
}

TEST_F(TimeLineTest, AMomentThatMovesThePositionKeepsItAndNewInstancesWait) {
    Timeline({0, 5, 6});
    CInstance* i = Runner(0, 0, 1);
    g_rowBody[0] = [&](int, CInstance* self, CInstance*) {
        self->SetTimelinePosition(5);
        Runner(0, 0, 1); // made during the pass: not advanced in it
    };
    Runs runs = Passes(2);
    EXPECT_EQ(runs[0], (std::vector<int>{0}));
    EXPECT_EQ(i->m_pPathTimeline->timelinePosition, 6);
    // The moment at 5 runs on i; the new instance runs its moment at 0, which makes another.
    EXPECT_EQ(runs[1], (std::vector<int>{5, 0}));
}

TEST_F(TimeLineTest, BuiltinsEditMomentsAndReportEmptySlots) {
    Function_ResetRegistry();
    TimeLine_RegisterFunctions();
    auto call = [&](const char* name, std::vector<double> numbers) {
        int id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        std::vector<RValue> args(numbers.size());
        for (std::size_t k = 0; k < numbers.size(); ++k) args[k].InitNumber(numbers[k]);
        RValue r;
        r.InitUndefined();
        g_FunctionTable[id].function(r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return r.Kind() == VALUE_REF ? double(std::int32_t(r.v64 & 0xFFFFFFFF)) : r.AsReal();
    };
    const double t = call("timeline_add", {});
    EXPECT_STREQ(TimeLine_GetName(int(t)), "__newtimeline0");
    EXPECT_EQ(call("timeline_max_moment", {t}), 0);
    call("timeline_moment_add_script", {t, 20, 3});
    call("timeline_moment_add_script", {t, 10, 4});
    call("timeline_moment_add_script", {t, 30, 5});
    call("timeline_moment_add_script", {t, 10, 6}); // the same time: the second script
    EXPECT_EQ(call("timeline_size", {t}), 3);
    EXPECT_EQ(call("timeline_max_moment", {t}), 30);
    CTimeLine* tl = TimeLine_Get(int(t));
    EXPECT_EQ(tl->GetMomentScript(0), 6);
    call("timeline_moment_clear", {t, 20});
    EXPECT_EQ(tl->GetMomentCount(), 2);
    EXPECT_EQ(tl->GetMomentScript(1), 5);
    EXPECT_EQ(tl->FindMomentAtOrAfter(31), 2);
    EXPECT_EQ(tl->FindMomentBefore(9), -1);
    EXPECT_EQ(call("timeline_delete", {t}), 1);
    EXPECT_EQ(call("timeline_delete", {t}), 0);
    EXPECT_NE(console_.text.find("Trying to delete non-existing timeline."), std::string::npos);
    EXPECT_EQ(call("timeline_size", {t}), -1);
    EXPECT_EQ(call("timeline_max_moment", {t}), -1);
    EXPECT_EQ(call("timeline_exists", {t}), 0);
    Function_ResetRegistry();
}

TEST_F(TimeLineTest, TheChunkRefusesMomentsPastItsEnd) {
    qfbuild::TimeLineDesc t{true, "tl_walk", {{0, 0}, {4, 1}}};
    std::vector<std::uint8_t> image = test_support::AssetImage({}, {t});
    std::uint32_t len = 0;
    std::uint8_t* chunk = test_support::AssetChunk(image, "TMLN", &len);
    g_DataFile.base = image.data();
    g_DataFile.size = std::uint32_t(image.size());
    ASSERT_TRUE(TimeLine_Load(chunk, len, image.data()));
    EXPECT_STREQ(TimeLine_GetName(0), "tl_walk");
    EXPECT_EQ(TimeLine_FindByName("tl_walk"), 0);
    EXPECT_EQ(TimeLine_Get(0)->GetMomentTime(1), 4);
    std::uint32_t entry;
    std::memcpy(&entry, chunk + 4, 4);
    const std::uint32_t huge = 0x20000000;
    std::memcpy(image.data() + entry + 4, &huge, 4);
    ASSERT_TRUE(TimeLine_Load(chunk, len, image.data()));
    EXPECT_FALSE(TimeLine_Exists(0));
    EXPECT_NE(console_.text.find("Chunk TMLN: timeline 0's 536870912 moments run past the chunk"), std::string::npos)
        << console_.text;
}

} // namespace
