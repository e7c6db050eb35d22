// The place that an error raised while byte code runs names: the action number from the script's
// name, the line and source line of the running instruction in the long text and in the
// exception, when the unit came with debug information; the unit's name alone without it; the
// first action and line 0 for compiled code.
#include "support/ScriptTestSupport.h"

#include "Files/Code/Interpreter.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Object_Class.h"
#include "builder/ByteCode.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> s_texts;
const char* ErrorPlace_String(int index) {
    return index >= 0 && std::size_t(index) < s_texts.size() ? s_texts[std::size_t(index)].c_str() : nullptr;
}
int ErrorPlace_StringIndex(const std::string& text) {
    s_texts.push_back(text);
    return int(s_texts.size() - 1);
}

void ErrorPlace_Fail(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Error_Report("broken %d", argc > 0 ? args[0].ToInt32() : -1);
    result.InitUndefined();
}

class ErrorPlaceTest : public ScriptTest {
protected:
    std::int32_t type = 0, subtype = 0, object = 0;
    void SetUp() override {
        ScriptTest::SetUp();
        EnterLoadedGame();
        s_texts.clear();
        VM_SetStringSource(ErrorPlace_String);
        Function_Add("bc_fail", ErrorPlace_Fail, 1, false);
        type = Event_CurrentType, subtype = Event_CurrentSubtype, object = Event_CurrentObject;
        Event_CurrentType = EVENT_STEP, Event_CurrentSubtype = 0, Event_CurrentObject = -1;
    }
    void TearDown() override {
        Event_CurrentType = type, Event_CurrentSubtype = subtype, Event_CurrentObject = object;
        VM_SetStringSource(nullptr);
        ScriptTest::TearDown();
    }
    // What the exception raised by the run carries.
    struct Raised {
        std::string longMessage, script;
        double line = -1;
    };
    static Raised RaisedBy(const std::function<void()>& run) {
        Raised r;
        try {
            run();
            ADD_FAILURE() << "nothing was raised";
        } catch (const ZDQFLException& e) {
            r.longMessage = MemberText(e.Value(), "longMessage");
            r.script = MemberText(e.Value(), "script");
            RValue line;
            line.InitUnset();
            if (ValueHook_GetMember(e.Value().pObject, "line", line) && line.Kind() == VALUE_REAL) r.line = line.val;
            line.Release();
        }
        return r;
    }
};

TEST_F(ErrorPlaceTest, RunningByteCodeNamesItsActionLineAndSource) {
    int fail = -1;
    ASSERT_TRUE(Function_FindIdByName("bc_fail", &fail));
    // Line 1 (offsets 0-19) sets a value; line 2 (from 20) fails, by an instruction or in a built-in.
    const std::vector<std::string> byInstruction = {"push.d 1",       "conv.d.v", "popz.v",
                                                    "push.s \"abc\"", "conv.s.d", "popz.d"};
    const std::vector<std::string> byBuiltin = {
        "push.d 1", "conv.d.v", "popz.v", "push.d 7", "conv.d.v", "call " + std::to_string(fail) + " 1", "popz.v"};
    const std::string plain = "x = 1;\nfail(7);\n";
    // A line directive names the script of the lines below it: line 2 is its line 40.
    const std::string directed = "x = 1;\n #line qfl_Object_ob_hero_Draw_3 40\nfail(7);\n";
    // The step event's name has its leading blank and subtype (" Step Event0").
    const std::string stepHead = "ERROR in action number 2\nof  Step Event0 for object <undefined>:\n";
    const std::string convert = "unable to convert string \"abc\" to float";
    const struct {
        const char* what;
        const char* unit;
        const std::vector<std::string>* code;
        const std::string* source; // null: no debug information
        std::string longMessage, script;
        int line;
    } cases[] = {
        {"an instruction of an object's event", "qfl_Object_ob_hero_Step_2", &byInstruction, &plain,
         stepHead + convert + "\n at qfl_Object_ob_hero_Step_2 (line 2) - fail(7);\n", "qfl_Object_ob_hero_Step_2", 2},
        // The built-in's trace record is the innermost: it names the script.
        {"a built-in that the event calls", "qfl_Object_ob_hero_Step_2", &byBuiltin, &plain,
         stepHead + "broken 7\n at bc_fail (line 2) - fail(7);\n", "bc_fail", 2},
        {"the script of a line directive", "bc_helper", &byInstruction, &directed,
         "ERROR in action number 3\nof  Step Event0 for object <undefined>:\n" + convert +
             "\n at qfl_Object_ob_hero_Draw_3 (line 41) - fail(7);\n",
         "qfl_Object_ob_hero_Draw_3", 41},
        {"an event's name without a number", "qfl_Object_ob_hero_Create", &byInstruction, &plain,
         "ERROR in action number 0\nof  Step Event0 for object <undefined>:\n" + convert +
             "\n at qfl_Object_ob_hero_Create (line 2) - fail(7);\n",
         "qfl_Object_ob_hero_Create", 2},
        {"a script that is no object's event", "qfl_Script_helper_7", &byInstruction, &plain,
         "ERROR in action number 1\nof  Step Event0 for object <undefined>:\n" + convert +
             "\n at qfl_Script_helper_7 (line 2) - fail(7);\n",
         "qfl_Script_helper_7", 2},
        {"a unit without lines", "qfl_Object_ob_hero_Step_2", &byInstruction, nullptr,
         "ERROR in action number 1\nof  Step Event0 for object <undefined>:\n" + convert +
             "\nat qfl_Object_ob_hero_Step_2\n",
         "qfl_Object_ob_hero_Step_2", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::uint8_t> code;
        std::string error;
        ASSERT_TRUE(qfbuild::AssembleByteCode(*k.code, code, error, ErrorPlace_StringIndex)) << error;
        VMBuffer buffer(code.data(), std::uint32_t(code.size()), 0, 0, 0);
        std::vector<std::uint8_t> lines;
        if (k.source) {
            lines = LineTable({0, 0, 20, std::int32_t(k.source->find("fail"))});
            buffer.lines = lines.data(), buffer.lineBytes = lines.size(), buffer.source = k.source->c_str();
        }
        CCode unit(-1, 0);
        unit.name = k.unit;
        const Raised r = RaisedBy([&] {
            RValue result;
            result.InitUndefined();
            VM_Run(&buffer, &unit, nullptr, nullptr, &result, nullptr, 0, nullptr);
            result.Release();
        });
        if (unit.staticsObject) GC_UnpinObject(unit.staticsObject);
        EXPECT_EQ(r.longMessage, k.longMessage);
        EXPECT_EQ(r.script, k.script);
        EXPECT_EQ(r.line, k.line);
    }
}

TEST_F(ErrorPlaceTest, CompiledCodeKeepsTheFirstActionAndLineZero) {
    // A compiled event of the same name, at its fifth line: no byte code runs.
    const Raised r = RaisedBy([] {
        TestFrame frame("qfl_Object_ob_hero_Step_2", nullptr, 5);
        Error_Report("broken %d", 7);
    });
    EXPECT_EQ(r.longMessage, "ERROR in action number 1\nof  Step Event0 for object <undefined>:\nbroken 7\n");
    EXPECT_EQ(r.script, "qfl_Object_ob_hero_Step_2");
    EXPECT_EQ(r.line, 0);
}

} // namespace
