// A builder-made game whose object events are byte code: the room starts, the create event runs,
// every step event adds to a global; the old-executor switch leaves every event without effect.
#include "support/DataFileFixture.h"
#include "support/RoomRunReset.h"

#include "Files/Code/CoreSettings.h"
#include "Files/Code/Function.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Object_Class.h"
#include "Files/Variable/Variable.h"
#include "builder/Project.h"

#include <string>

namespace {

// The create event sets the instance's slot 100050 to 42 and the global slot 100051 to 0; each
// step adds the first to the second. No name takes those slots here.
constexpr int kTotal = 100051;

const char* const kGame = R"({
  "header": {"project_name": "bc", "room_order": [0]},
  "code_units": [
    {"name": "bc_create", "code": ["push.d 42", "pop.v.d self 100050", "pushi 0", "conv.i.v",
                                   "pop.v.v global 100051"]},
    {"name": "bc_step", "locals": 1, "code": ["pushg 100051", "push.v self 100050", "add.v.v",
                                              "pop.v.v global 100051"]}
  ],
  "objects": [{"name": "ob_bc", "events": [{"type": "create", "code": "bc_create"},
                                           {"type": "step", "code": "bc_step"}]}],
  "rooms": [{"name": "rm_bc", "width": 64, "height": 64,
             "instances": [{"x": 0, "y": 0, "object": 0, "id": 100001}],
             "layers": [{"name": "la", "id": 1, "type": "instances", "depth": 0, "instances": [100001]}]}]
})";

class ByteCodeGameTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        test_support::RoomRun_Prepare();
    }
    void TearDown() override {
        test_support::RoomRun_Reset();
        g_CoreSettings.codeUnitExecutor = true;
        Function_ResetRegistry();
        DataFileTest::TearDown();
    }
    std::string Total() {
        RValue v;
        v.InitUnset();
        GlobalObject_GetVariable(kTotal, ARRAY_INDEX_NONE, &v, false, 0);
        std::string text = v.Kind() == VALUE_REAL ? std::to_string(int(v.val)) : "unset";
        v.Release();
        return text;
    }
};

TEST_F(ByteCodeGameTest, EventsOfByteCodeRunTheRoom) {
    for (bool executor : {true, false}) {
        SCOPED_TRACE(executor ? "executor on" : "-oldexec");
        qfbuild::Project p;
        std::string error;
        ASSERT_TRUE(qfbuild::Project_Parse(kGame, "bc.json", "", p, error)) << error;
        ASSERT_TRUE(Load(qfbuild::Project_Build(p))) << AllText();
        g_CoreSettings.codeUnitExecutor = executor;
        ObjectLists_Build();
        ASSERT_TRUE(Run_StartGame(false)) << AllText();
        EXPECT_EQ(Total(), executor ? "0" : "unset");
        Event_PerformAll(EVENT_STEP, 0);
        Event_PerformAll(EVENT_STEP, 0);
        EXPECT_EQ(Total(), executor ? "84" : "unset");
        test_support::RoomRun_Reset();
        test_support::RoomRun_Prepare();
        Runner_FreeGameData();
    }
}

} // namespace
