// Line steps through byte code: a step into, over or out of a line ends at the instruction the
// debugger's rules name, in the calling code, the called script or past both; code without lines
// never ends a step.
#include "Files/Code/Interpreter.h"
#include "Files/Debug/Debug_Link.h"
#include "builder/ByteCode.h"
#include "support/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Where each stop was, and the steps to ask at the stops that follow, in order.
std::vector<std::string> s_stops;
std::vector<int> s_steps;
std::size_t s_nextStep = 0;
const VMBuffer* s_main = nullptr;
const VMBuffer* s_callee = nullptr;
// At the stop of this name, the paused state (with its call stack) as the debugger reads it.
std::string s_snapshotAt;
std::vector<std::uint8_t> s_snapshot;

bool Linked() {
    return true;
}
// Stands in for the debugger's pause: notes the line and asks the next step, as the step command
// does while the game is held there.
std::uint32_t OnBreak(std::uintptr_t address) {
    const VMContext* c = g_VMCurrentContext;
    const std::string unit = c->buffer == s_main ? "main" : c->buffer == s_callee ? "callee" : "other";
    s_stops.push_back(unit + ":" + std::to_string(Debug_LineAt(c->buffer, c->lastPc)));
    if (s_stops.back() == s_snapshotAt) {
        DbgWriter w;
        Debug_WritePausedState(w, 64);
        s_snapshot = w.bytes;
    }
    if (s_nextStep < s_steps.size()) Debug_BeginStep(s_steps[s_nextStep++]);
    std::uint32_t word;
    std::memcpy(&word, reinterpret_cast<const void*>(address), 4);
    return word;
}
const VMDebugHooks kHooks = {Linked, nullptr, OnBreak, nullptr, nullptr, Debug_StepEnds};

class DebugStepTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Debug_ResetLink();
        s_stops.clear();
        s_nextStep = 0;
    }
    void TearDown() override {
        VM_SetDebugHooks(nullptr);
        Debug_ResetLink();
        ScriptTest::TearDown();
    }
    VMBuffer* Assemble(const std::vector<std::string>& lines) {
        std::vector<std::uint8_t> code;
        std::string error;
        EXPECT_TRUE(qfbuild::AssembleByteCode(lines, code, error)) << error;
        return new VMBuffer(code.data(), std::uint32_t(code.size()), 0, 0, 0);
    }
};

TEST_F(DebugStepTest, StepsEndWhereTheirKindSays) {
    // The callee's two lines: "p" (offsets 0-19) and "q" (20 on).
    const std::vector<std::uint8_t> calleeLines = LineTable({0, 0, 20, 2});
    VMBuffer* callee = Assemble({"push.d 5", "conv.d.v", "popz.v", "push.d 6", "conv.d.v", "ret.v"});
    callee->lines = calleeLines.data(), callee->lineBytes = calleeLines.size(), callee->source = "p\nq\n";
    Script_SetByteCode(1, callee, "callee");
    const int index = Script_AddEntry("callee", 1);
    Script_Get(index)->LoadCode();
    // The caller's three lines: a push, the call, another push.
    const std::vector<std::uint8_t> mainLines = LineTable({0, 0, 20, 2, 32, 4});
    VMBuffer* main = Assemble({"push.d 1", "conv.d.v", "popz.v", "call " + std::to_string(100000 + index) + " 0",
                               "popz.v", "push.d 3", "conv.d.v", "popz.v"});
    main->lines = mainLines.data(), main->lineBytes = mainLines.size(), main->source = "a\nb\nc\n";
    s_main = main, s_callee = callee;

    struct Case {
        const char* name;
        std::vector<int> steps; // 0 into, 1 over, 2 out: asked at each stop after the first
        std::vector<std::string> stops;
    } const cases[] = {
        {"into every line and the call",
         {0, 0, 0, 0, 0},
         {"main:1", "main:2", "callee:1", "callee:2", "main:2", "main:3"}},
        {"over the call", {1, 1}, {"main:1", "main:2", "main:3"}},
        {"out of the callee back to its caller", {0, 0, 2, 1}, {"main:1", "main:2", "callee:1", "main:2", "main:3"}},
        {"out of the outermost code runs to the end", {2}, {"main:1"}},
        {"none asked: the run goes on", {}, {"main:1"}},
    };
    VM_SetDebugHooks(&kHooks);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        s_stops.clear();
        s_steps = k.steps;
        s_nextStep = 0;
        // A step asked while no byte code runs ends at the first line that runs.
        Debug_BeginStep(0);
        EXPECT_EQ(g_DebugLink.stepLine, -1);
        RValue result;
        result.InitUndefined();
        EXPECT_TRUE(VM_Run(main, nullptr, nullptr, nullptr, &result, nullptr, 0, nullptr)) << VM_LastFatalText();
        result.Release();
        EXPECT_EQ(s_stops, k.stops);
        g_DebugLink.stepKind = -1;
    }
    // Code without a text ends no step.
    VMBuffer* plain = Assemble({"push.d 1", "conv.d.v", "popz.v"});
    s_stops.clear();
    Debug_BeginStep(0);
    RValue result;
    result.InitUndefined();
    EXPECT_TRUE(VM_Run(plain, nullptr, nullptr, nullptr, &result, nullptr, 0, nullptr));
    EXPECT_TRUE(s_stops.empty());
    EXPECT_EQ(Debug_LineAt(plain, 0), -1);
    delete plain;
    delete main;
}

// A step asked where the code has a text but no line table starts at that frame (line -1): a step
// over from there ends back in the caller, which is no deeper.
TEST_F(DebugStepTest, AStepOverFromCodeWithoutLinesEndsInItsCaller) {
    VMBuffer* callee = Assemble({"push.d 5", "conv.d.v", "ret.v"});
    callee->source = "p\n";
    Script_SetByteCode(1, callee, "callee");
    const int index = Script_AddEntry("callee", 1);
    Script_Get(index)->LoadCode();
    const std::vector<std::uint8_t> mainLines = LineTable({0, 0, 20, 2, 32, 4});
    VMBuffer* main = Assemble({"push.d 1", "conv.d.v", "popz.v", "call " + std::to_string(100000 + index) + " 0",
                               "popz.v", "push.d 3", "conv.d.v", "popz.v"});
    main->lines = mainLines.data(), main->lineBytes = mainLines.size(), main->source = "a\nb\nc\n";
    s_main = main, s_callee = callee;
    VM_SetDebugHooks(&kHooks);
    s_steps = {0, 0, 1};
    Debug_BeginStep(0);
    RValue result;
    result.InitUndefined();
    EXPECT_TRUE(VM_Run(main, nullptr, nullptr, nullptr, &result, nullptr, 0, nullptr)) << VM_LastFatalText();
    result.Release();
    EXPECT_EQ(s_stops, (std::vector<std::string>{"main:1", "main:2", "callee:-1", "main:2"}));
    g_DebugLink.stepKind = -1;
    delete main;
}

// Held inside a called script, the paused state names the script's code and place, and its call
// stack the call's arguments and the calling frame: its code, where it returns to, self, other.
TEST_F(DebugStepTest, ThePausedStateDescribesTheHeldFrameAndItsCaller) {
    const std::vector<std::uint8_t> oneLine = LineTable({0, 0});
    VMBuffer* callee = Assemble({"push.v arg 0", "ret.v"});
    callee->lines = oneLine.data(), callee->lineBytes = oneLine.size(), callee->source = "r\n";
    callee->argumentCount = 1;
    Script_SetByteCode(1, callee, "callee");
    const int index = Script_AddEntry("callee", 1);
    Script_Get(index)->LoadCode();
    const std::vector<std::uint8_t> twoLines = LineTable({0, 0, 16, 2});
    VMBuffer* main = Assemble({"push.d 9", "conv.d.v", "call " + std::to_string(100000 + index) + " 1", "popz.v"});
    main->lines = twoLines.data(), main->lineBytes = twoLines.size(), main->source = "a\nb\n";
    s_main = main, s_callee = callee;
    s_steps = {0, 0};
    s_snapshotAt = "callee:1";
    s_snapshot.clear();
    VM_SetDebugHooks(&kHooks);
    Debug_BeginStep(0);
    RValue result;
    result.InitUndefined();
    EXPECT_TRUE(VM_Run(main, nullptr, nullptr, nullptr, &result, nullptr, 0, nullptr)) << VM_LastFatalText();
    result.Release();
    EXPECT_EQ(s_stops, (std::vector<std::string>{"main:1", "main:2", "callee:1"}));

    RValue unset, nine;
    unset.InitUnset();
    nine.InitNumber(9);
    DbgWriter none; // self and other: no instance
    none.U32(0xFFFFFFFFu);
    Debug_WriteValue(none, unset);
    DbgWriter e;
    e.U64(reinterpret_cast<std::uintptr_t>(callee->code.data()));
    e.U32(0);
    e.Raw(none.bytes.data(), none.Size()), e.Raw(none.bytes.data(), none.Size());
    e.U32(0);                            // locals: not asked
    e.U32(0);                            // no self instance record
    e.U32(1), Debug_WriteValue(e, nine); // the call's argument
    e.U32(1);                            // one calling frame
    e.U64(reinterpret_cast<std::uintptr_t>(main->code.data()));
    e.U32(24); // the return, after the call
    e.Raw(none.bytes.data(), none.Size()), e.Raw(none.bytes.data(), none.Size());
    e.U32(0); // its arguments
    e.U32(0); // its locals
    ASSERT_GE(s_snapshot.size(), e.Size());
    EXPECT_EQ(std::vector<std::uint8_t>(s_snapshot.begin(), s_snapshot.begin() + std::ptrdiff_t(e.Size())), e.bytes);
    g_DebugLink.stepKind = -1;
    s_snapshotAt.clear();
    delete main;
}

} // namespace
