// Time sources: configuration and its refusals, the roots and their time, firing under both
// expiry rules, repetitions, states over subtrees, destruction from callbacks, call_later.
#include "support/TestConsole.h"
#include "support/TestSupport.h"

#include "Files/Code/Console.h"
#include "Files/Code/Function.h"
#include "Files/Object/TimeSource.h"
#include "Files/Run/Run_Main.h"
#include "Win32/QuillfenM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Filled by F_TestTick and emptied in SetUp, so its size is the number of firings in the current
// test.
std::vector<double> g_ticks; // the first argument of each call (-1 without arguments)
// Runs inside the callback, after the tick is recorded, so a test can inspect or destroy a source
// while it is firing. Hooks capture test locals by reference, which is why SetUp empties this
// before the next test starts a source.
std::function<void()> g_onTick;

// Has the signature of a registered built-in, so the time sources reach it through the function
// table just as they would any other function.
void F_TestTick(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
    r.InitUndefined();
    g_ticks.push_back(argc > 0 ? args[0].AsReal() : -1);
    if (g_onTick) g_onTick();
}

class TimeSourceTest : public ::testing::Test {
protected:
    // The order matters. The consoles are redirected first, so that messages from the later calls
    // land in console_. The callback is registered before its id is looked up. The id counter goes
    // back to 0 between shutdown and init, so the three roots take 0 to 2 and the first source of
    // each test gets 3, a number that some expected messages contain.
    void SetUp() override {
        consoles_.To(g_DebugConsole, &console_);
        consoles_.To(g_OutputConsole, &console_);
        Runner_MarkMainThread();
        Function_ResetRegistry();
        Function_Add("test_tick", &F_TestTick, -1, false);
        TimeSource_Register();
        Function_FindIdByName("test_tick", &tick_);
        TimeSource_Shutdown();
        TimeSource_NextId = 0;
        TimeSource_Init();
        g_ticks.clear();
        g_onTick = nullptr;
        // Microseconds per frame. Sources under the game root advance by this amount on each
        // update step, whatever real time is passed to TimeSource_AdvanceRoots.
        g_RunFrameTimeDelta = 16000;
    }
    void TearDown() override {
        TimeSource_Shutdown();
        Function_ResetRegistry();
        consoles_.Restore();
    }
    // A callback is passed as the function's id in a number value, so tick_ must already have been
    // looked up.
    RValue Tick() const {
        RValue v;
        v.InitNumber(tick_);
        return v;
    }
    // Units are 0 for seconds and 1 for frames. A repetition count of -1 repeats without end, and
    // expiry 0 selects the nearest-frame rule. The result is -1 when the source is refused.
    std::int32_t Create(int parent, double period, int units, std::int64_t reps = 1, int expiry = 1) {
        return TimeSource_Create(parent, period, units, Tick(), nullptr, reps, expiry);
    }
    // The cast is unchecked, so pass only the id of a source made with Create, not that of a root.
    CConfigurableTimeSource* Source(std::int32_t id) {
        return static_cast<CConfigurableTimeSource*>(TimeSource_Find(id));
    }
    // n update steps, each after a frame of the given real microseconds.
    void Steps(int n, std::int64_t realMicros = 16000) {
        // Real time is handed to the roots before the update, because the update is what lets
        // sources see it. With the default of 16000 the real clock and the frame clock move in
        // step.
        for (int k = 0; k < n; ++k) {
            TimeSource_AdvanceRoots(realMicros);
            TimeSource_UpdateAll();
        }
    }
    // Searches everything printed since the last clear. A test that expects the same text twice
    // must clear console_.text in between, or the first message satisfies both checks.
    bool Said(const char* text) const { return console_.text.find(text) != std::string::npos; }

    // Declared before consoles_, so it is destroyed after it and the redirect does not outlive its
    // target.
    test_support::TestConsole console_;
    test_support::ConsoleRedirect consoles_;
    int tick_ = -1;
};

TEST_F(TimeSourceTest, SourcesWaitForStartAndFireOnTheirFrames) {
    const std::int32_t id = Create(kTimeSourceGame, 1, 1, -1);
    EXPECT_EQ(id, 3); // after the three roots
    EXPECT_EQ(Source(id)->state, kTimeSourceInitial);
    // Steps taken before the start must not count towards the period.
    Steps(3);
    EXPECT_TRUE(g_ticks.empty());
    TimeSource_Start(id);
    Steps(3);
    EXPECT_EQ(g_ticks.size(), 3u);
    // The count leaves out the three roots.
    EXPECT_EQ(TimeSource_Count(), 1);
}

TEST_F(TimeSourceTest, PeriodsAreClippedAndConvertedWithWarnings) {
    // The stored period is in microseconds for seconds units and in whole frames for frame units.
    // A null warning only skips the text check; it does not demand silence.
    struct Case {
        double period;
        int units;
        std::int64_t stored;
        const char* warning;
    };
    // 0.0000001 s is 0.1 microseconds and is raised to 1, while 0.25 s becomes 250,000. 2.5 frames
    // lose their fraction. 1e300 s cannot fit 64 bits and is held at 2^63 - 1024, the largest
    // double below 2^63.
    const Case cases[] = {
        {0.0000001, 0, 1, "Second-based time source period was too low and will be clipped (min: 1e-6)."},
        {0.5, 1, 1, "Frame-based time source period was too low and will be clipped (min: 1)."},
        {2.5, 1, 2, "Non-integral period for a frame-based time source will be converted to an integer."},
        {1e300, 0, 9223372036854774784, nullptr},
        {0.25, 0, 250000, nullptr},
    };
    for (const Case& k : cases) {
        console_.text.clear();
        const std::int32_t id = Create(kTimeSourceGlobal, k.period, k.units);
        // Stops the test on a refusal, because the next line dereferences the source.
        ASSERT_GE(id, 0);
        EXPECT_EQ(Source(id)->period, k.stored) << k.period;
        if (k.warning) {
            EXPECT_TRUE(Said(k.warning)) << console_.text;
        }
    }
    // Refusals: the source is not made.
    RValue notCallable;
    notCallable.InitUndefined();
    EXPECT_EQ(TimeSource_Create(kTimeSourceGame, 1, 1, notCallable, nullptr, 1, 1), -1);
    EXPECT_TRUE(Said("Time source callback must be a method or function")) << console_.text;
    // The next refusal prints the same text, so the earlier copy has to go first.
    console_.text.clear();
    RValue noScript; // a script id that names no script is no function index
    noScript.InitNumber(100005);
    EXPECT_EQ(TimeSource_Create(kTimeSourceGame, 1, 1, noScript, nullptr, 1, 1), -1);
    EXPECT_TRUE(Said("Time source callback must be a method or function")) << console_.text;
    EXPECT_EQ(Create(kTimeSourceGame, 1, 7), -1);
    EXPECT_TRUE(Said("Illegal time source unit type: 7"));
    EXPECT_EQ(Create(kTimeSourceGame, 1, 1, 0), -1);
    EXPECT_TRUE(Said("Illegal time source repetition value: 0"));
    EXPECT_EQ(Create(kTimeSourceGame, 1, 1, 1, 4), -1);
    EXPECT_TRUE(Said("Illegal time source expiry type: 4"));
    EXPECT_EQ(Create(99, 1, 1), -1);
    EXPECT_TRUE(Said("Error: Index 99 does not correspond to an existing time source"));
}

TEST_F(TimeSourceTest, TheNearestRuleFiresEarlyAndCarriesTheDifference) {
    // 0.1 s is 100,000 microseconds, which is not a multiple of the 16,000 frame, so the source
    // must choose between firing early and firing late.
    const std::int32_t id = Create(kTimeSourceGame, 0.1, 0, -1, 0);
    TimeSource_Start(id);
    // At 80,000 there are 20,000 left, but one more step comes within 4,000, so waiting is nearer.
    Steps(5); // 80,000 microseconds
    EXPECT_TRUE(g_ticks.empty());
    Steps(1); // 96,000: 4,000 left, less than the 12,000 past it a step later
    EXPECT_EQ(g_ticks.size(), 1u);
    // 96,000 - 100,000 = -4,000. The time fired early is owed by the next period, which keeps the
    // average interval at the requested length.
    EXPECT_EQ(Source(id)->elapsed, -4000);
}

TEST_F(TimeSourceTest, GlobalSourcesCountRealTimeGameSourcesOnlyFrames) {
    const std::int32_t global = Create(kTimeSourceGlobal, 0.1, 0, -1);
    const std::int32_t game = Create(kTimeSourceGame, 0.1, 0, -1);
    TimeSource_Start(global);
    TimeSource_Start(game);
    // A second passes without an update step.
    TimeSource_AdvanceRoots(1000000);
    TimeSource_UpdateAll();
    // 1,000,000 microseconds hold ten periods of 100,000, yet one update gives one call.
    EXPECT_EQ(g_ticks.size(), 1u);         // the global one fires once, keeping the remainder
    EXPECT_EQ(Source(global)->elapsed, 0); // whole periods beyond the first are dropped
    // The game source gained one g_RunFrameTimeDelta, not the second of real time.
    EXPECT_EQ(Source(game)->elapsed, 16000);
}

TEST_F(TimeSourceTest, RepetitionsStopTheSourceAndStartBringsThemBack) {
    const std::int32_t id = Create(kTimeSourceGame, 1, 1, 2);
    TimeSource_Start(id);
    std::vector<std::int64_t> seenCompleted;
    // Reads the counter from inside the callback. The values 1 and 2 show that a repetition is
    // counted before its callback runs.
    g_onTick = [&] { seenCompleted.push_back(Source(id)->repetitionsCompleted); };
    // Two steps more than the repetitions, to show that a stopped source stays silent.
    Steps(4);
    EXPECT_EQ(g_ticks.size(), 2u);
    EXPECT_EQ(seenCompleted, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(Source(id)->state, kTimeSourceStopped);
    EXPECT_EQ(Source(id)->TimeRemainingInUnits(), 0);
    // Starting a stopped source gives it its repetitions again, so the next frame fires.
    TimeSource_Start(id);
    Steps(1);
    EXPECT_EQ(g_ticks.size(), 3u);
}

TEST_F(TimeSourceTest, StatesSpreadOverSubtreesAndBuiltInRootsRefuse) {
    const std::int32_t parent = Create(kTimeSourceGame, 1, 1, -1);
    const std::int32_t child = Create(parent, 1, 1, -1);
    TimeSource_Start(parent);
    EXPECT_EQ(Source(child)->state, kTimeSourceActive);
    // The game root accepts a pause and passes it down through parent to child, whereas the global
    // root below refuses any change of state.
    TimeSource_Pause(kTimeSourceGame);
    EXPECT_EQ(Source(child)->state, kTimeSourcePaused);
    TimeSource_Resume(kTimeSourceGame);
    EXPECT_EQ(Source(parent)->state, kTimeSourceActive);
    TimeSource_Pause(kTimeSourceGlobal);
    EXPECT_TRUE(Said("Error: Cannot change the state of a stateless built-in time source"));
    TimeSource_Destroy(kTimeSourceGlobal);
    EXPECT_TRUE(Said("Error: Cannot destroy a built-in time source"));
    // A plain destroy refuses while children remain and changes nothing; only the tree form takes
    // the child along.
    TimeSource_Destroy(parent);
    EXPECT_TRUE(Said("Error: Cannot destroy the time source (index 3) until its children have been destroyed"));
    EXPECT_TRUE(TimeSource_Exists(parent));
    TimeSource_DestroyTree(parent);
    EXPECT_FALSE(TimeSource_Exists(parent));
    EXPECT_FALSE(TimeSource_Exists(child));
    // The tree flag on a root empties it and keeps it.
    Create(kTimeSourceGlobal, 1, 1);
    TimeSource_DestroyTree(kTimeSourceGlobal);
    EXPECT_TRUE(TimeSource_Root(kTimeSourceGlobal)->children.empty());
    EXPECT_TRUE(TimeSource_Exists(kTimeSourceGlobal));
}

TEST_F(TimeSourceTest, ACallbackThatDestroysItsSourceFinishesFirst) {
    const std::int32_t id = Create(kTimeSourceGame, 1, 1, -1);
    TimeSource_Start(id);
    // Asks for destruction while the source is still in the middle of firing. The update must get
    // through this and leave neither the id nor an entry in the root's child list.
    g_onTick = [&] { TimeSource_Destroy(id); };
    Steps(1);
    EXPECT_EQ(g_ticks.size(), 1u);
    EXPECT_FALSE(TimeSource_Exists(id));
    EXPECT_TRUE(TimeSource_Root(kTimeSourceGame)->children.empty());
    console_.text.clear();
    TimeSource_Destroy(id);
    EXPECT_TRUE(Said("Error: Index 3 does not correspond to an existing time source"));
}

TEST_F(TimeSourceTest, CallLaterRunsOnceIsCancellableAndLeavesAtGameEnd) {
    const std::int32_t once = TimeSource_CallLater(2, 1, Tick(), false);
    // A pending call_later handle is not reported as an existing time source, although it will
    // still fire.
    EXPECT_FALSE(TimeSource_Exists(once));
    Steps(3);
    EXPECT_EQ(g_ticks.size(), 1u);
    // A one-shot source removes itself from the internal root once it has fired.
    EXPECT_TRUE(TimeSource_Root(kTimeSourceInternal)->children.empty());
    const std::int32_t cancelled = TimeSource_CallLater(2, 1, Tick(), false);
    TimeSource_CallCancel(cancelled);
    Steps(3);
    EXPECT_EQ(g_ticks.size(), 1u);
    // Repeats every frame, so three steps take the total from 1 to 4.
    TimeSource_CallLater(1, 1, Tick(), true);
    Steps(3);
    EXPECT_EQ(g_ticks.size(), 4u);
    // Removes the repeating call together with its root, so the total stays at 4.
    TimeSource_DestroyInternalRoot();
    Steps(2);
    EXPECT_EQ(g_ticks.size(), 4u);
}

TEST_F(TimeSourceTest, BuiltinsReadIdsAndAnswerUndefinedForOtherKinds) {
    int id = -1;
    // Calls a built-in by name through the function table, the way a script would, with no self or
    // other instance. The arguments are held by value, so they live until the call returns.
    auto call = [&](const char* name, std::vector<RValue> args) {
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        RValue r;
        r.InitUndefined();
        g_FunctionTable[id].function(r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return r;
    };
    auto num = [](double d) {
        RValue v;
        v.InitNumber(d);
        return v;
    };
    RValue few = call("time_source_create", {num(1), num(1), num(1)});
    EXPECT_EQ(few.AsReal(), -1);
    EXPECT_TRUE(Said("time_source_create: 4-7 arguments are required"));
    // Too few arguments give the plain number -1, but a refused source still gives a reference,
    // with -1 as the id in its low 32 bits.
    RValue made = call("time_source_create", {num(kTimeSourceGame), num(1), num(1), Tick(), num(0) /*no array*/});
    EXPECT_EQ(made.Kind(), VALUE_REF);
    EXPECT_EQ(std::int32_t(made.v64 & 0xFFFFFFFF), -1);
    EXPECT_TRUE(Said("Time source callback arguments must be an array"));
    RValue ok = call("time_source_create", {num(kTimeSourceGame), num(2), num(1), Tick()});
    EXPECT_EQ(call("time_source_get_period", {ok}).AsReal(), 2);
    // 0 is the state of a source that was never started.
    EXPECT_EQ(call("time_source_get_state", {ok}).AsReal(), 0);
    EXPECT_EQ(call("time_source_get_parent", {ok}).AsReal(), kTimeSourceGame);
    // Roots answer undefined where a property does not apply to them, such as the state of the
    // global root or the period of the game root.
    EXPECT_EQ(call("time_source_get_state", {num(kTimeSourceGlobal)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(call("time_source_get_period", {num(kTimeSourceGame)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(call("time_source_exists", {ok}).AsReal(), 1);
    RValue children = call("time_source_get_children", {num(kTimeSourceGame)});
    EXPECT_EQ(children.Kind(), VALUE_ARRAY);
    // The returned array carries a reference that the test has to drop itself.
    children.Release();
    // 60 / 120 = 0.5. The reverse conversion of 0 seconds gives infinity instead of an error.
    EXPECT_EQ(call("time_bpm_to_seconds", {num(120)}).AsReal(), 0.5);
    EXPECT_TRUE(std::isinf(call("time_seconds_to_bpm", {num(0)}).AsReal()));
    RValue later = call("call_later", {num(2), num(0), Tick()});
    EXPECT_EQ(call("time_source_exists", {later}).AsReal(), 0);
}

} // namespace
