// Watch expressions and breakpoint conditions run through the interpreter: the code block's
// patches (variable slots by name, function ids, the expression's own strings), the results and
// the refusals, the running frame's locals seen from a watch, and breakpoints hit in byte code.
#include "Files/Code/Function.h"
#include "Files/Code/Interpreter.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Variable/Variable.h"
#include "builder/ByteCode.h"
#include "support/BuiltinFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Both are statics because a built-in is a plain function with no access to the fixture. SetUp
// zeroes them, as they outlive a single test.
int s_conditionRuns = 0;
double s_conditionAnswer = 0;
// Carries the text of Watch_Probe's evaluation out to the test, since the calling script discards
// the built-in's own result with popz.v.
std::string s_probed;

// The answer depends on the argument arriving: 4 gives 8, while a call that lost its argument
// would give -1.
void Watch_Twice(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.InitNumber(argc > 0 ? args[0].ToReal() * 2 : -1);
}
void Watch_Condition(RValue& result, CInstance*, CInstance*, int, RValue*) {
    ++s_conditionRuns;
    result.InitNumber(s_conditionAnswer);
}

// A failed assembly is reported but does not stop the test, so the caller still gets whatever code
// was produced.
std::vector<std::uint8_t> Assemble(const std::vector<std::string>& lines) {
    std::vector<std::uint8_t> code;
    std::string error;
    EXPECT_TRUE(qfbuild::AssembleByteCode(lines, code, error)) << error;
    return code;
}

// A code block as the debugger sends it.
struct Named {
    std::string name;
    std::uint32_t offset;
};
struct Block {
    // The defaults let a case stop at the last list it needs; a list it skips on the way is given
    // as {}.
    Block(std::vector<std::uint8_t> c, std::vector<Named> v = {}, std::vector<Named> f = {},
          std::vector<std::string> s = {}, std::vector<std::uint32_t> p = {})
        : code(std::move(c)), variables(std::move(v)), functions(std::move(f)), strings(std::move(s)),
          stringPushes(std::move(p)) {}
    std::vector<std::uint8_t> code;
    using Variable = Named;
    std::vector<Variable> variables; // each of kind 0
    std::vector<Variable> functions;
    std::vector<std::string> strings;
    std::vector<std::uint32_t> stringPushes;

    // The order is the contract with Debug_ReadCodeBlock: name, code, variables, functions,
    // strings, string pushes, with a size or count in front of each part. Nothing is padded, so a
    // word after a text may start at any offset.
    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> b;
        auto u32 = [&](std::uint32_t v) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
            b.insert(b.end(), p, p + 4);
        };
        // The length counts the closing zero: "score" is written as 6 and then six bytes.
        auto str = [&](const std::string& s) {
            u32(std::uint32_t(s.size() + 1));
            b.insert(b.end(), s.begin(), s.end());
            b.push_back(0);
        };
        str("expression");
        u32(std::uint32_t(code.size()));
        b.insert(b.end(), code.begin(), code.end());
        u32(std::uint32_t(variables.size()));
        // A variable's record is one word longer than a function's, because it also carries the
        // kind, 0 here.
        for (const Variable& v : variables) str(v.name), u32(1), u32(0), u32(v.offset);
        u32(std::uint32_t(functions.size()));
        for (const Variable& f : functions) str(f.name), u32(1), u32(f.offset);
        u32(std::uint32_t(strings.size()));
        for (const std::string& s : strings) str(s);
        u32(std::uint32_t(stringPushes.size()));
        for (std::uint32_t at : stringPushes) u32(at);
        return b;
    }
};

// Numbers are cut to four characters, so the expected texts vary in decimals: 3 gives "3.00", 42
// gives "42.0". Only a VALUE_REAL reads as "number"; a numeric result of another kind shows as
// "kind" and fails the comparison.
std::string Describe(const RValue& v) {
    if (v.Kind() == VALUE_REAL) return "number " + std::to_string(v.val).substr(0, 4);
    if (v.Kind() == VALUE_STRING) return std::string("string ") + v.GetStringOrEmpty();
    if (v.Kind() == VALUE_UNDEFINED) return "undefined";
    return "kind " + std::to_string(v.Kind());
}

class DebugWatchTest : public BuiltinFixture {
public:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Debug_ResetLink();
        Function_Add("watch_twice", &Watch_Twice, 1, false);
        Function_Add("watch_condition", &Watch_Condition, 0, false);
        // The slot is looked up by name, as the code blocks do it, and the 7 stored below is what
        // the "score" cases must read back.
        score = Variable_FindOrAddSlot(g_GlobalObject, "score");
        RValue seven;
        seven.InitNumber(7);
        GlobalObject_SetVariable(score, ARRAY_INDEX_NONE, &seven);
        s_conditionRuns = 0;
        s_conditionAnswer = 0;
    }
    void TearDown() override {
        Debug_ResetLink();
        BuiltinFixture::TearDown();
    }
    // Sends the block through its byte form and the reader before evaluating, so a case covers the
    // reading and the patches as well as the result. The text is taken before Release, because a
    // string result is still needed to describe it.
    std::string Evaluate(const Block& block, bool condition = false) {
        const std::vector<std::uint8_t> bytes = block.Bytes();
        DbgReader in(bytes.data(), bytes.size());
        DebugCodeBlock read;
        EXPECT_TRUE(Debug_ReadCodeBlock(in, condition, read));
        RValue result;
        result.InitUndefined();
        Debug_EvaluateCode(read, &result);
        const std::string text = Describe(result);
        result.Release();
        return text;
    }
    int score = 0;
};

TEST_F(DebugWatchTest, ExpressionsGiveTheirValuesOrCannotBeEvaluated) {
    // push.d takes 12 bytes and conv.d.v 4, so the call stands at 16 and its operand word at 20,
    // the offset the function cases name.
    const std::vector<std::uint8_t> call = Assemble({"push.d 4", "conv.d.v", "call 0 1"});
    // The pushed integer is a placeholder that the string patch replaces. Its offset names the
    // word after the push: 4 leads back to the instruction at 0, while 0 would lead to before the
    // code and is refused.
    const std::vector<std::uint8_t> text = Assemble({"push.i 0"});
    struct Case {
        const char* name;
        Block block;
        // A refusal is itself a string value, "Unable to evaluate", so it reads differently from
        // the empty expression's undefined.
        const char* result;
    } cases[] = {
        {"an operator over constants", {Assemble({"push.d 1", "push.d 2", "add.d.d"})}, "number 3.00"},
        {"a global named by the block", {Assemble({"push.v global 0"}), {{"score", 0}}}, "number 7.00"},
        {"a name without a slot", {Assemble({"push.v global 0"}), {{"no_such_name", 0}}}, "string Unable to evaluate"},
        {"a built-in named by the block", {call, {}, {{"watch_twice", 20}}}, "number 8.00"},
        {"a function without a name", {call, {}, {{"no_such_function", 20}}}, "string Unable to evaluate"},
        {"a push of the expression's own string", {text, {}, {}, {"hello"}, {4}}, "string hello"},
        {"a patch past the code", {text, {{"score", 40}}}, "string Unable to evaluate"},
        {"a string push before the code", {text, {}, {}, {"hello"}, {0}}, "string Unable to evaluate"},
        {"a global by its short read", {Assemble({"pushg 0"}), {{"score", 0}}}, "number 7.00"},
        {"damaged code", {std::vector<std::uint8_t>{0, 0, 0, 0x30}}, "string Unable to evaluate"},
        {"a loop that never ends", {Assemble({"top:", "b top"})}, "string Unable to evaluate"},
        {"an empty expression", {std::vector<std::uint8_t>{}}, "undefined"},
        {"a variable of an undefined struct, without a report",
         {Assemble({"push.v arg 0", "push.v stacktop 100060"})},
         "undefined"},
    };
    // The cases share one fixture, so a switch left on by a refused expression would carry over
    // into the next; hence the checks after each one.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Evaluate(k.block), k.result);
        // The evaluation leaves the error switches as it found them.
        EXPECT_FALSE(g_ErrorSuppress.load());
        EXPECT_FALSE(g_ErrorRaised.load());
    }
    // A global read before it is set is an interpreter error: the watch cannot be evaluated.
    const int unset = Variable_FindOrAddSlot(g_GlobalObject, "unset_here");
    // Unlike the name without a slot above, this one has a slot but no value. Its number goes
    // straight into the code, so no patch is involved.
    EXPECT_EQ(Evaluate(Block(Assemble({"pushg " + std::to_string(unset)}))), "string Unable to evaluate");
}

// With no script running, watches share one instance of their own as self: what one stores, the
// next reads; it is made once and kept.
TEST_F(DebugWatchTest, WatchesWithoutARunningScriptShareTheirOwnInstance) {
    // The value is stored and read back within one evaluation first; the next evaluation then has
    // to find it still there.
    EXPECT_EQ(Evaluate(Block(Assemble({"push.d 5", "pop.v.d self 100060", "push.v self 100060"}))), "number 5.00");
    CInstance* placeholder = g_DebugLink.watchPlaceholder;
    ASSERT_NE(placeholder, nullptr);
    // The sum is 5 + 5, which holds only if other gives the same stored value as self.
    EXPECT_EQ(Evaluate(Block(Assemble({"push.v self 100060", "push.v other 100060", "add.v.v"}))), "number 10.0");
    EXPECT_EQ(g_DebugLink.watchPlaceholder, placeholder);
}

// A watch evaluated while byte code runs sees that run's locals and arguments.
void Watch_Probe(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The name gives the same slot number as in the test's script, so the block can carry it
    // directly and needs no variable patch.
    const int local = Variable_FindOrAddSlot(g_GlobalObject, "probe_local");
    std::vector<std::uint8_t> code;
    std::string error;
    qfbuild::AssembleByteCode({"pushl " + std::to_string(local), "push.v arg 0", "add.v.v"}, code, error);
    DebugCodeBlock block;
    block.code = code;
    RValue value;
    value.InitUndefined();
    // When a script calls this built-in, the evaluation is nested in that script's run, and the
    // local and argument it reads are the script's.
    Debug_EvaluateCode(block, &value);
    s_probed = Describe(value);
    value.Release();
    result.InitUndefined();
}

TEST_F(DebugWatchTest, AWatchSeesTheLocalsAndArgumentsOfTheRunningCode) {
    Function_Add("watch_probe", &Watch_Probe, 0, false);
    int probe = -1;
    // A call in byte code names its function by id, so the id must be known before the script is
    // assembled.
    ASSERT_TRUE(Function_FindIdByName("watch_probe", &probe));
    const int local = Variable_FindOrAddSlot(g_GlobalObject, "probe_local");
    const std::vector<std::uint8_t> code = Assemble(
        {"push.d 30", "pop.v.d local " + std::to_string(local), "call " + std::to_string(probe) + " 0", "popz.v"});
    // The script uses one local and is run with one argument, which the last two numbers state;
    // the breakpoint test below has a local but no argument and gives 1 and 0.
    VMBuffer buffer(code.data(), std::uint32_t(code.size()), 0, 1, 1);
    RValue arg, result;
    arg.InitNumber(12);
    result.InitUndefined();
    s_probed.clear();
    ASSERT_TRUE(VM_Run(&buffer, nullptr, nullptr, nullptr, &result, nullptr, 1, &arg)) << VM_LastFatalText();
    // 30 from the script's local plus 12 from its argument.
    EXPECT_EQ(s_probed, "number 42.0");
    // Without running code there are no locals: the watch cannot be evaluated.
    Watch_Probe(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(s_probed, "string Unable to evaluate");
    result.Release();
}

// With the debug server up, runs go through the debugger loop: a breakpoint written into the code
// evaluates its condition each time the instruction runs, and the instruction it replaced still
// runs.
TEST_F(DebugWatchTest, ABreakpointInByteCodeRunsItsConditionAndTheWordItReplaced) {
    ASSERT_GE(Debug_StartServer(0), 0);
    const int counter = Variable_FindOrAddSlot(g_GlobalObject, "loop_counter");
    const std::string c = std::to_string(counter);
    // Counts a local from 0 up to 3 and leaves it on the stack as the result. The add runs for the
    // values 0, 1 and 2, so a breakpoint on it is met three times.
    const std::vector<std::uint8_t> code =
        Assemble({"push.d 0", "pop.v.d local " + c, "top:", "pushl " + c, "push.d 3", "set.d.v lt", "bf done",
                  "pushl " + c, "push.d 1", "add.d.v", "pop.v.v local " + c, "b top", "done:", "pushl " + c});
    VMBuffer buffer(code.data(), std::uint32_t(code.size()), 0, 1, 0);
    // The breakpoint goes on the add (word 9 of the code: after two 12-byte pushes, a store, ...).
    std::uint32_t at = 0;
    // Looks at every word, operands included, for the add's top byte and keeps the last match; the
    // code holds a single add.
    for (std::uint32_t offset = 0; offset + 4 <= code.size(); offset += 4) {
        std::uint32_t w;
        std::memcpy(&w, code.data() + offset, 4);
        if ((w >> 24) == 0x0C) at = offset;
    }
    // 0 can stand for "not found" because the code begins with a push, so the add is never at
    // offset 0.
    ASSERT_NE(at, 0u);
    // The address points into the buffer's own code and not the assembled vector, since that is
    // where the breakpoint is written and what the run executes.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(buffer.code.data() + at);
    int conditionId = -1;
    ASSERT_TRUE(Function_FindIdByName("watch_condition", &conditionId));
    Block condition(Assemble({"call 0 0"}), {}, {{"watch_condition", 0}});
    const std::vector<std::uint8_t> bytes = condition.Bytes();
    ASSERT_TRUE(VM_IsCodeWord(address));
    // Two bytes further is the middle of a word, where no instruction can start.
    EXPECT_FALSE(VM_IsCodeWord(address + 2));
    ASSERT_TRUE(Debug_AddBreakpoint(address, bytes.data(), std::uint32_t(bytes.size())));
    Debug_InstallBreakpoints();
    std::uint32_t installed;
    std::memcpy(&installed, buffer.code.data() + at, 4);
    // The breakpoint's word now stands where the add was, so the run below cannot reach the add
    // except through the debugger loop.
    EXPECT_EQ(installed, 0xFFFF0000u);

    RValue result;
    result.InitUndefined();
    ASSERT_TRUE(VM_Run(&buffer, nullptr, nullptr, nullptr, &result, nullptr, 0, nullptr)) << VM_LastFatalText();
    // Reaching 3 proves the replaced add was still carried out: without it the counter would not
    // advance.
    EXPECT_EQ(Describe(result), "number 3.00");
    EXPECT_EQ(s_conditionRuns, 3);
    result.Release();
    Debug_StopServer();
}

// The breakpoint table forgets a block's breakpoints when the block goes.
TEST_F(DebugWatchTest, ABlockThatGoesTakesItsBreakpoints) {
    ASSERT_GE(Debug_StartServer(0), 0);
    const std::vector<std::uint8_t> code = Assemble({"push.d 1", "push.d 2", "add.d.d"});
    // Allocated on the heap so that the test can end the block's life while the server and the
    // breakpoint table are still up.
    auto* buffer = new VMBuffer(code.data(), std::uint32_t(code.size()), 0, 0, 0);
    // The two pushes take 12 bytes each, which puts the add at 24.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(buffer->code.data() + 24);
    ASSERT_TRUE(Debug_AddBreakpoint(address, nullptr, 0));
    delete buffer;
    // Every entry can be required to be free because SetUp reset the link and this test added just
    // the one breakpoint.
    for (const DebugBreakpoint& b : g_DebugLink.breakpoints) EXPECT_EQ(b.address, DebugBreakpoint::kFree);
    Debug_StopServer();
}

} // namespace
