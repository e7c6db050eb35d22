// A builder-made game whose object events are byte code: the room starts, the create event runs,
// every step event adds to a global; the old-executor switch leaves every event without effect.
#include "support/DataFileFixture.h"
#include "support/RoomRunReset.h"

#include "Files/Code/CoreSettings.h"
#include "Files/Code/Function.h"
#include "Files/Code/Interpreter.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Debug/Debug_Symbols.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Object_Class.h"
#include "Files/Runner/DataFile.h"
#include "Files/Script/Script.h"
#include "Files/Variable/InstanceLinks.h"
#include "Files/Variable/Variable.h"
#include "builder/ByteCode.h"
#include "builder/Project.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
             "instances": [{"x": 0, "y": 0, "object": 0, "id": 100001}, {"x": 8, "y": 0, "object": 0, "id": 100002},
                           {"x": 16, "y": 0, "object": 0, "id": 100003}],
             "layers": [{"name": "la", "id": 1, "type": "instances", "depth": 0,
                         "instances": [100001, 100002, 100003]}]}]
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
        EXPECT_EQ(Total(), executor ? "0" : "unset"); // each create event resets it
        Event_PerformAll(EVENT_STEP, 0);
        Event_PerformAll(EVENT_STEP, 0);
        EXPECT_EQ(Total(), executor ? "252" : "unset");
        test_support::RoomRun_Reset();
        test_support::RoomRun_Prepare();
        Runner_FreeGameData();
    }
}

// `with` over the object's three instances visits each once, with self the instance and other the
// caller; leaving the body early restores self and other.
TEST_F(ByteCodeGameTest, WithVisitsEveryInstanceOfAnObject) {
    qfbuild::Project p;
    std::string error;
    ASSERT_TRUE(qfbuild::Project_Parse(kGame, "bc.json", "", p, error)) << error;
    ASSERT_TRUE(Load(qfbuild::Project_Build(p))) << AllText();
    ObjectLists_Build();
    ASSERT_TRUE(Run_StartGame(false)) << AllText();
    // Each instance's slot 100053 holds its id; the runs' self is the first instance.
    CInstance* first = nullptr;
    for (int id = 100001; id <= 100003; ++id) {
        CInstance* instance = Instance_FindForTarget(id);
        ASSERT_NE(instance, nullptr);
        if (!first) first = instance;
        RValue v;
        v.InitNumber(id);
        Variable_SetOnObject(Instance_AsObject(instance), 100053, ARRAY_INDEX_NONE, &v);
    }
    const std::string visit = "push.v self 100053";
    struct Case {
        std::vector<std::string> code;
        const char* visits;
    } const cases[] = {
        {{"push.i 0", "pushenv end", "top:", "pushg 100052", visit, "conv.v.s", "add.s.v", "pop.v.v global 100052",
          "popenv top", "end:", visit},
         "100003100002100001 then 100001"},
        {{"push.i 0", "pushenv end", "pushg 100052", visit, "conv.v.s", "add.s.v", "pop.v.v global 100052",
          "popenv.drop", "b out", "popenv end", "end:", "out:", visit},
         "100003 then 100001"},
        {{"push.i 5", "pushenv end", "pushi 1", "popenv end", "end:", visit}, " then 100001"},
    };
    for (const Case& k : cases) {
        RValue empty;
        empty.InitUndefined();
        empty.SetString("");
        GlobalObject_SetVariable(100052, ARRAY_INDEX_NONE, &empty);
        empty.Release();
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(qfbuild::AssembleByteCode(k.code, bytes, error)) << error;
        VMBuffer buffer(bytes.data(), std::uint32_t(bytes.size()), 0, 0, 0);
        RValue result, visits;
        result.InitUndefined(), visits.InitUnset();
        ASSERT_TRUE(VM_Run(&buffer, nullptr, first, first, &result, nullptr, 0, nullptr)) << VM_LastFatalText();
        GlobalObject_GetVariable(100052, ARRAY_INDEX_NONE, &visits, false, 0);
        char text[32];
        std::snprintf(text, sizeof text, " then %g", result.Kind() == VALUE_REAL ? result.val : -2.0);
        EXPECT_EQ(std::string(visits.GetStringOrEmpty()) + text, k.visits);
        visits.Release(), result.Release();
    }
}

// The debug information beside the data file gives a unit of byte code its line table and its
// text; a unit that it does not cover, or covers with a table number out of range, has neither.
TEST_F(ByteCodeGameTest, UnitsTakeTheirLinesAndTextFromTheDebugInformation) {
    std::vector<std::uint32_t> w = {0, 0}; // "FORM" and the size, filled in below
    auto chunk = [&](const char* tag, std::vector<std::uint32_t> data) {
        std::uint32_t t;
        std::memcpy(&t, tag, 4);
        w.push_back(t);
        w.push_back(std::uint32_t(data.size() * 4));
        w.insert(w.end(), data.begin(), data.end());
    };
    // Words: 0-1 the form, 2-8 DBGI (code 0 -> table 0, code 1 -> table 7: none), 9-13 SCPT (code
    // 1 without a text), 14 the text's offset, 15-19 the line table, 20 on the text.
    chunk("DBGI", {2, 0, 7, 1, 15 * 4});
    chunk("SCPT", {2, 14 * 4, 0});
    w.push_back(20 * 4);
    w.insert(w.end(), {4, 0, 0, 12, 8});
    const char text[] = "x = 42;\nglobal.t = 0;\n";
    std::vector<std::uint8_t> image(w.size() * 4 + sizeof text);
    std::memcpy(&w[0], "FORM", 4);
    w[1] = std::uint32_t(image.size() - 8);
    std::memcpy(image.data(), w.data(), w.size() * 4);
    std::memcpy(image.data() + w.size() * 4, text, sizeof text);

    qfbuild::Project p;
    std::string error;
    ASSERT_TRUE(qfbuild::Project_Parse(kGame, "bc.json", "", p, error)) << error;
    DataFile_SetDebugImage(image);
    ASSERT_TRUE(Load(qfbuild::Project_Build(p))) << AllText();
    const VMBuffer* create = Script_ByteCode(0);
    const VMBuffer* step = Script_ByteCode(1);
    ASSERT_NE(create, nullptr);
    ASSERT_NE(step, nullptr);
    ASSERT_NE(create->source, nullptr);
    EXPECT_STREQ(create->source, text);
    EXPECT_EQ(Debug_LineAt(create, 0), 1);
    EXPECT_EQ(Debug_LineAt(create, 12), 2);
    EXPECT_EQ(step->source, nullptr);
    EXPECT_EQ(step->lines, nullptr);
    EXPECT_EQ(Debug_LineAt(step, 0), -1);
    // The maps of the texts go with the game: a text at the same place later is mapped afresh.
    static char reused[] = "a\nb\nc\n";
    const VMDebugLineEntry atC{0, 4};
    EXPECT_EQ(VMDebugInfo_GetLineNumber(&atC, reused, nullptr), 3);
    Runner_FreeGameData();
    std::memcpy(reused, "abcd\ne", 7);
    EXPECT_EQ(VMDebugInfo_GetLineNumber(&atC, reused, nullptr), 2);
}

// The debugger's game data names where each event's byte code lies: the addresses it sends back
// as breakpoints, which the breakpoint table accepts.
TEST_F(ByteCodeGameTest, TheDebuggersGameDataGivesEachEventsCodeAddress) {
    qfbuild::Project p;
    std::string error;
    ASSERT_TRUE(qfbuild::Project_Parse(kGame, "bc.json", "", p, error)) << error;
    ASSERT_TRUE(Load(qfbuild::Project_Build(p))) << AllText();
    ObjectLists_Build();
    ASSERT_TRUE(Run_StartGame(false)) << AllText(); // the events' units are made
    DbgWriter w;
    Debug_WriteGameData(w);
    const std::vector<std::uint8_t>& b = w.bytes;
    const std::string name("\x06\0\0\0ob_bc\0", 10);
    const std::size_t at = std::string(b.begin(), b.end()).find(name);
    ASSERT_NE(at, std::string::npos);
    std::size_t r = at + name.size();
    auto u32 = [&] {
        std::uint32_t v = 0;
        if (r + 4 <= b.size()) std::memcpy(&v, b.data() + r, 4);
        r += 4;
        return v;
    };
    // Per event type: the events with code, each as subtype, code index, address and name.
    std::vector<std::string> listed;
    for (int type = 0; type <= 14; ++type) {
        const std::uint32_t n = u32();
        for (std::uint32_t k = 0; k < n && r < b.size(); ++k) {
            const std::uint32_t subtype = u32(), index = u32();
            const std::uint64_t address = u32() | std::uint64_t(u32()) << 32;
            const std::uint32_t length = u32();
            const std::string text(reinterpret_cast<const char*>(b.data() + r), length ? length - 1 : 0);
            r += length;
            const VMBuffer* unit = Script_ByteCode(std::int32_t(index));
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(address, reinterpret_cast<std::uintptr_t>(unit->code.data())) << text;
            EXPECT_TRUE(Debug_IsCodeWord(std::uintptr_t(address))) << text;
            EXPECT_FALSE(Debug_IsCodeWord(std::uintptr_t(address) + 2)) << text;
            listed.push_back(std::to_string(type) + "/" + std::to_string(subtype) + " " + text);
        }
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"0/0 bc_create", "3/0 bc_step"}));
}

} // namespace
