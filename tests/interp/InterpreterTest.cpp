// The byte-code interpreter: every instruction's operands, stack effects, results and error
// texts, the refusal of damaged code, and calls between byte code and compiled code.
//
// Sections: the instruction table; arguments, calls, the window pump and the executor switch; the
// scope and test intrinsics; try, catch and finally, every intrinsic from byte code, exceptions
// crossing into compiled code, function values and statics.
#include "support/ScriptTestSupport.h"

#include "Files/Code/CodeTable.h"
#include "Files/Code/CoreSettings.h"
#include "Files/Code/Interpreter.h"
#include "Files/Code/Constructor.h"
#include "Files/Code/Intrinsics.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/ScriptRef.h"
#include "builder/ByteCode.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> s_strings;
const char* InterpTest_String(int index) {
    return index >= 0 && std::size_t(index) < s_strings.size() ? s_strings[std::size_t(index)].c_str() : nullptr;
}
int InterpTest_StringIndex(const std::string& text) {
    for (std::size_t i = 0; i < s_strings.size(); ++i)
        if (s_strings[i] == text) return int(i);
    s_strings.push_back(text);
    return int(s_strings.size() - 1);
}

std::string Describe(const RValue& v) {
    char text[96];
    switch (v.Kind()) {
        case VALUE_REAL:
            std::snprintf(text, sizeof text, "number %g", v.val);
            break;
        case VALUE_INT32:
            std::snprintf(text, sizeof text, "int32 %d", v.v32);
            break;
        case VALUE_INT64:
            std::snprintf(text, sizeof text, "int64 %lld", static_cast<long long>(v.v64));
            break;
        case VALUE_BOOL:
            std::snprintf(text, sizeof text, "bool %g", v.val);
            break;
        case VALUE_STRING:
            return "string " + std::string(v.GetStringOrEmpty());
        case VALUE_UNDEFINED:
            return "undefined";
        case VALUE_REF:
            std::snprintf(text, sizeof text, "ref %x:%d", unsigned(std::uint64_t(v.v64) >> 32), std::int32_t(v.v64));
            break;
        default:
            std::snprintf(text, sizeof text, "kind %u", v.Kind());
            break;
    }
    return text;
}

RValue& InterpTest_Twice(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    TestFrame frame("qfl_Script_twice", self);
    result.Release();
    result.InitNumber(argc > 0 ? argv[0]->ToReal() * 2 : -1);
    return result;
}

void InterpTest_Sum(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += args[i].ToReal();
    result.InitNumber(sum);
}

void InterpTest_Throw(RValue&, CInstance*, CInstance*, int, RValue* args) {
    throw ZDQFLException(args[0]);
}

// Native code between two runs of byte code: calls script 0 with its argument.
void InterpTest_Relay(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    Script_Call(100000, self, other, 1, &result, args);
}

CompiledFunctionRow s_rows[] = {{"qfl_Script_twice", reinterpret_cast<void (*)()>(InterpTest_Twice), nullptr}};
CompiledCodeInfo s_info = {nullptr, 0, 0, 0, 1, nullptr, nullptr, s_rows, nullptr};

// While these hooks are set, runs take the debugger loop (every instruction through its own handler).
bool InterpTest_Linked() {
    return true;
}
const VMDebugHooks kLinkedHooks = {InterpTest_Linked, nullptr, nullptr, nullptr, nullptr, nullptr};

class InterpreterTest : public ScriptTest {
protected:
    std::map<std::string, int> slots;

    void SetUp() override {
        ScriptTest::SetUp();
        Runner_MarkMainThread();
        s_strings.clear();
        VM_SetStringSource(InterpTest_String);
        for (const char* name : {"$a", "$b", "$c", "$d", "$message"})
            slots[name] = Variable_FindOrAddSlot(g_GlobalObject, name + 1);
    }
    void TearDown() override {
        g_ErrorSuppress = false;
        VM_SetStringSource(nullptr);
        ScriptTest::TearDown();
    }
    // The lines with $a, $b and $c replaced by their variable slots.
    std::vector<std::string> Slots(std::vector<std::string> lines) {
        for (std::string& line : lines)
            for (const auto& [name, slot] : slots)
                for (std::size_t at; (at = line.find(name)) != std::string::npos;)
                    line.replace(at, name.size(), std::to_string(slot));
        return lines;
    }
    VMBuffer* Assemble(const std::vector<std::string>& lines, int locals = 4, int arguments = 0) {
        std::vector<std::uint8_t> code;
        std::string error;
        EXPECT_TRUE(qfbuild::AssembleByteCode(Slots(lines), code, error, InterpTest_StringIndex)) << error;
        return new VMBuffer(code.data(), std::uint32_t(code.size()), 0, locals, arguments);
    }
    // Runs with errors suppressed: an interpreter error stops the run, and its text is kept.
    struct Outcome {
        bool ran;
        std::string result;
        std::string fatal;
        bool reported;
    };
    Outcome Run(const std::vector<std::string>& lines, std::vector<RValue> args = {}) {
        VMBuffer* buffer = Assemble(lines);
        const Outcome out = RunBuffer(buffer, args);
        delete buffer;
        return out;
    }
    // The same for a block the caller keeps (and deletes).
    // Two passes over calls of constants, in both loops (defined beside the built-ins that see them).
    struct ConstantCallsRun {
        Outcome general, decoded;
        std::string generalSeen;
    };
    ConstantCallsRun RunConstantCalls(const std::string& twoCall, const std::string& oneCall);
    Outcome RunBuffer(VMBuffer* buffer, std::vector<RValue> args = {}) {
        g_ErrorSuppress = true;
        g_ErrorRaised = false;
        RValue result;
        result.InitUndefined();
        CCode unit(-1, 0);
        const bool ran = VM_Run(buffer, &unit, nullptr, nullptr, &result, nullptr, int(args.size()), args.data());
        if (unit.staticsObject) GC_UnpinObject(unit.staticsObject);
        Outcome out{ran, Describe(result), ran ? "" : (buffer->valid ? VM_LastFatalText() : buffer->problem),
                    g_ErrorRaised.load()};
        g_ErrorSuppress = false;
        result.Release();
        return out;
    }
    // A block the caller keeps, run through the debugger loop and then the decoded entries: the two
    // must agree; answers the decoded run's outcome.
    Outcome RunBothLoops(VMBuffer* buffer, std::vector<RValue> args = {}) {
        VM_SetDebugHooks(&kLinkedHooks);
        const Outcome general = RunBuffer(buffer, args);
        VM_SetDebugHooks(nullptr);
        const Outcome decoded = RunBuffer(buffer, args);
        EXPECT_EQ(decoded.result, general.result);
        EXPECT_EQ(decoded.fatal, general.fatal);
        return decoded;
    }
    // A script of byte code in the script table; answers its function id.
    int AddScript(const char* name, const std::vector<std::string>& lines, int arguments, int codeIndex) {
        Script_SetByteCode(codeIndex, Assemble(lines, 2, arguments), name);
        const int index = Script_AddEntry(name, codeIndex);
        Script_Get(index)->LoadCode();
        return 100000 + index;
    }
};

struct OpCase {
    const char* name;
    std::vector<std::string> code;
    const char* result; // null: the run stops with the error below
    const char* error;  // the interpreter error, or for a result whether a report was made ("reported")
};

// Each instruction's first type is the top of the stack (the right operand), the second the item
// below it.
const OpCase kOpCases[] = {
    {"int32 sums wrap", {"push.i 2147483647", "push.i 1", "add.i.i"}, "int32 -2147483648", nullptr},
    {"a variable string and a typed one join",
     {"push.s \"ab\"", "conv.s.v", "push.s \"cd\"", "add.s.v"},
     "string abcd",
     nullptr},
    {"a double plus a numeric text", {"push.d 1.5", "push.s \"2\"", "add.s.d"}, "number 3.5", nullptr},
    {"a text plus a double is no pair", {"push.s \"2\"", "push.d 1", "add.d.s"}, nullptr, "DoAdd :: Execution Error"},
    {"a count repeats a text", {"push.i 3", "push.s \"ab\"", "mul.s.i"}, "string ababab", nullptr},
    {"a zero count gives the empty text", {"push.i 0", "push.s \"ab\"", "mul.s.i"}, "string ", nullptr},
    {"int32 quotients truncate", {"push.i 7", "push.i -2", "div.i.i"}, "int32 -3", nullptr},
    {"a double over zero is infinite", {"push.d 1", "push.d 0", "div.d.d"}, "number inf", nullptr},
    {"an int32 over zero stops", {"push.i 1", "push.i 0", "div.i.i"}, nullptr, "DoDiv :: Divide by zero"},
    {"the lowest int32 over -1 wraps", {"push.i -2147483648", "push.i -1", "div.i.i"}, "int32 -2147483648", nullptr},
    {"rem truncates both sides", {"push.d 7.9", "push.d 2.5", "rem.d.d"}, "number 3", nullptr},
    {"rem by a half divides by zero", {"push.d 1", "push.d 0.5", "rem.d.d"}, nullptr, "DoRem :: Divide by zero"},
    {"mod keeps the left sign", {"push.i -7", "push.i 3", "mod.i.i"}, "int32 -1", nullptr},
    {"mod of doubles", {"push.d 5.5", "push.d 2", "mod.d.d"}, "number 1.5", nullptr},
    {"mod of int64 by zero", {"push.l 1", "push.l 0", "mod.l.l"}, nullptr, "DoMod :: Divide by zero"},
    {"sub reads a numeric text", {"push.s \"10\"", "push.i 4", "sub.i.s"}, "number 6", nullptr},
    {"sub of a word stops",
     {"push.s \"x\"", "push.i 4", "sub.i.s"},
     nullptr,
     "DoSub :: Execution Engine - Cannot operate on string type"},
    {"div names a text variable on the right",
     {"push.d 1", "push.s \"y\"", "conv.s.v", "div.v.d"},
     nullptr,
     "DoDiv :1: Execution Engine - Cannot operate on string type"},
    {"operand errors name the left side",
     {"push.v arg 0", "push.d 1", "add.d.v"},
     nullptr,
     "DoAdd :2: undefined value"},
    {"shl names its right side without a number",
     {"push.i 1", "push.v arg 0", "shl.v.i"},
     nullptr,
     "DoShl :: undefined value"},
    {"mul names its operand errors bare", {"push.v arg 0", "push.d 1", "mul.d.v"}, nullptr, "undefined value"},
    {"shl counts modulo 32", {"push.i 1", "push.i 33", "shl.i.i"}, "int32 2", nullptr},
    {"shr keeps the sign", {"push.i -8", "push.i 1", "shr.i.i"}, "int32 -4", nullptr},
    {"shr with bit 15 clears it", {"push.i -8", "push.i 1", "shr.u.i.i"}, "int32 2147483644", nullptr},
    {"and of bools", {"push.b 1", "push.b 0", "and.b.b"}, "bool 0", nullptr},
    {"xor of an int64 and a double is int64", {"push.l 12", "push.d 10", "xor.d.l"}, "int64 6", nullptr},
    {"the tolerance makes near numbers equal", {"push.d 1", "push.d 1.000001", "set.d.d eq"}, "bool 1", nullptr},
    {"texts order by bytes", {"push.s \"abc\"", "push.s \"abd\"", "set.s.s lt"}, "bool 1", nullptr},
    {"undefined equals undefined", {"push.v arg 0", "push.v arg 1", "set.v.v ge"}, "bool 1", nullptr},
    {"undefined is not 0", {"push.v arg 0", "push.d 0", "set.d.v eq"}, "bool 0", nullptr},
    {"a word is not 1, unreported", {"push.s \"x\"", "push.d 1", "set.d.s eq"}, "bool 0", nullptr},
    {"a word ordered against 1 reads as 0", {"push.s \"x\"", "push.d 1", "set.d.s lt"}, "bool 1", "reported"},
    {"NaN is unequal to everything", {"push.d nan", "push.d 1", "set.d.d ne"}, "bool 1", nullptr},
    {"NaN orders nowhere", {"push.d nan", "push.d nan", "set.d.d le"}, "bool 0", nullptr},
    {"infinities of one sign are equal", {"push.d inf", "push.d inf", "set.d.d eq"}, "bool 1", nullptr},
    {"int64 differences are exact",
     {"push.l 9007199254740993", "push.l 9007199254740992", "set.l.l gt"},
     "bool 1",
     nullptr},
    {"true becomes its name", {"push.b 1", "conv.b.s"}, "string true", nullptr},
    {"a half is false", {"push.d 0.5", "conv.d.b"}, "bool 0", nullptr},
    {"0.51 is true", {"push.d 0.51", "conv.d.b"}, "bool 1", nullptr},
    {"the text TRUE reads as true", {"push.s \"TRUE\"", "conv.s.v", "conv.v.b"}, "bool 1", nullptr},
    {"an int32 becomes a number value", {"push.i 7", "conv.i.v"}, "number 7", nullptr},
    {"a double becomes text", {"push.d 0.25", "conv.d.s"}, "string 0.25", nullptr},
    {"undefined converts only to bool", {"push.v arg 0", "conv.v.d"}, nullptr, "DoConv :1: illegal undefined/null use"},
    {"neg of a typed text leaves a value", {"push.s \"3\"", "neg.s", "conv.v.i"}, "int32 -3", nullptr},
    {"not of a bool", {"push.b 0", "not.b"}, "bool 1", nullptr},
    {"not of an int32", {"push.i 5", "not.i"}, "int32 -6", nullptr},
    {"neg of undefined", {"push.v arg 0", "neg.v"}, nullptr, "DoNeg :1: undefined value"},
    {"chkindex passes 31999", {"push.i 31999", "chkindex"}, "int32 31999", nullptr},
    {"chkindex stops at 32000", {"push.i 32000", "chkindex"}, nullptr, "Array index must be < 32000"},
    {"chkindex stops below 0", {"push.i -1", "chkindex"}, nullptr, "Array index must be positive"},
    {"isnullish of undefined", {"push.v arg 0", "isnullish"}, "bool 1", nullptr},
    {"isnullish leaves its value", {"push.v arg 0", "isnullish", "popz.b"}, "undefined", nullptr},
    {"isnullish of 0", {"push.d 0", "conv.d.v", "isnullish"}, "bool 0", nullptr},
    {"pushref of a particle system", {"pushref 15 7"}, "ref 4000004:7", nullptr},
    {"pushref of a sprite", {"pushref 1 3"}, "ref 1000001:3", nullptr},
    {"an unknown break code", {"break -12"}, nullptr, "Unhandled break instruction ff0ffff4"},
    {"statics start uninitialised", {"isstaticok"}, "bool 0", nullptr},
    {"setstatic marks them", {"setstatic", "isstaticok"}, "bool 1", nullptr},
    {"dup of a text makes a second one", {"push.s \"ab\"", "dup.s 0", "add.s.s"}, "string abab", nullptr},
    {"dup copies n + 1 items", {"pushi 1", "pushi 2", "dup.i 1", "add.i.i", "add.i.i", "add.i.i"}, "int32 6", nullptr},
    {"dupswap exchanges values",
     {"pushi 1", "conv.i.v", "pushi 2", "conv.i.v", "dupswap.v 1 1", "popz.v"},
     "number 2",
     nullptr},
    {"popswap moves the top down",
     {"pushi 1", "pushi 2", "pushi 3", "popswap 2", "popz.i", "popz.i"},
     "int32 3",
     nullptr},
    {"pushi sign-extends", {"pushi -3"}, "int32 -3", nullptr},
    {"a stored int32 reads as a number", {"push.i 5", "pop.v.i local $a", "push.v local $a"}, "number 5", nullptr},
    {"pushl reads a local", {"push.d 2.5", "pop.v.d local $b", "pushl $b"}, "number 2.5", nullptr},
    {"pushg reads a global", {"push.l 9", "pop.v.l global $c", "pushg $c"}, "int64 9", nullptr},
    {"an unset local stops", {"pushl $a"}, nullptr, "local variable a($a) not set before reading it."},
    {"an unset global stops", {"pushg $b"}, nullptr, "global variable name 'b' index ($b) not set before reading it."},
    {"an unset variable stops",
     {"push.v self $c"},
     nullptr,
     "Push :: Execution Error - Variable Get -1.c($c, -2147483648)"},
    {"an argument past the count is undefined", {"push.v arg 3"}, "undefined", nullptr},
    {"a loop sums 1 to 10",
     {"pushi 0",
      "pop.v.i local $a",
      "pushi 10",
      "pop.v.i local $b",
      "top:",
      "push.v local $b",
      "push.i 0",
      "set.i.v gt",
      "bf done",
      "push.v local $a",
      "push.v local $b",
      "add.v.v",
      "pop.v.v local $a",
      "push.v local $b",
      "pushi 1",
      "sub.i.v",
      "pop.v.v local $b",
      "b top",
      "done:",
      "push.v local $a"},
     "number 55",
     nullptr},
    {"pushac makes a nested array that popaf stores into",
     {"pushi 0", "pushi 5", "pop.v.i local $a[]", "pushi 7", "conv.i.v", "push.v local $a", "pushi 1", "pushac",
      "pushi 2", "popaf", "push.v local $a", "pushi 1", "pushaf", "pushi 2", "pushaf"},
     "number 7",
     nullptr},
    {"pushaf past the end reads undefined",
     {"pushi 0", "pushi 5", "pop.v.i local $a[]", "push.v local $a", "pushi 3", "pushaf"},
     "undefined",
     "reported"},
    {"pushac of a number", {"push.d 1", "conv.d.v", "pushi 0", "pushac"}, "undefined", "reported"},
    {"popaf into a number",
     {"pushi 1", "conv.i.v", "push.d 1", "conv.d.v", "pushi 0", "popaf"},
     "undefined",
     "reported"},
    {"pushac refuses a negative index",
     {"pushi 0", "pushi 5", "pop.v.i local $a[]", "push.v local $a", "pushi -1", "pushac"},
     "undefined",
     "reported"},
    {"deleting an unset local answers false", {"pop.x local $a"}, "bool 0", nullptr},
    {"deleting an undefined local answers true",
     {"push.v arg 0", "pop.v.v local $a", "pop.x local $a"},
     "bool 1",
     nullptr},
    {"a deleted global reads undefined",
     {"pushi 3", "pop.v.i global $b", "pop.x global $b", "push.v global $b"},
     "undefined",
     nullptr},
    {"deleting a missing global is a reference error", {"pop.x global $d"}, "undefined", "reported"},
    {"a text is no call target",
     {"push.d 0", "conv.d.v", "push.s \"f\"", "conv.s.v", "callv 0"},
     "undefined",
     "reported"},
    {"an undefined struct target reads undefined", {"push.v arg 0", "push.v stacktop $a"}, "undefined", "reported"},
    {"a text is no struct", {"push.s \"s\"", "conv.s.v", "push.v stacktop $a"}, "undefined", "reported"},
    {"a missing extension function", {"call 500001 0"}, nullptr, "DoCall :: function 500001 does not exist"},
    // A number container names an instance; there is none here.
    {"a keyed read of a number",
     {"push.d 1", "conv.d.v", "pushi 0", "conv.i.v", "push.v keyed 0"},
     "undefined",
     "reported"},
    {"a keyed read of an array",
     {"pushi 1", "pushi 5", "pop.v.i local $a[]", "push.v local $a", "pushi 1", "conv.i.v", "push.v keyed 0"},
     "number 5",
     nullptr},
    {"a keyed store into an array",
     {"pushi 0", "pushi 5", "pop.v.i local $a[]", "push.v local $a", "pushi 2", "conv.i.v", "push.d 6", "conv.d.v",
      "pop.v.v keyed 0", "push.v local $a", "pushi 2", "pushaf"},
     "number 6",
     nullptr},
    {"a keyed read of undefined", {"push.v arg 0", "push.v arg 0", "push.v keyed 0"}, "undefined", "reported"},
    {"a high slot reads the locals first",
     {"push.d 3", "pop.v.d local 100005", "push.v localself 100005"},
     "number 3",
     nullptr},
    {"with over a non-object",
     {"push.d 1", "conv.d.v", "word 0xBA800002", "word 0xBB000000", "pushi 0"},
     nullptr,
     "FOo"},
    {"exit ends the run", {"pushi 4", "exit", "pushi 5"}, "int32 4", nullptr},
    {"ret leaves its value", {"pushi 4", "conv.i.v", "ret.v", "pushi 5"}, "number 4", nullptr},
    {"popz of an unset value", {"popz.v"}, nullptr, "Stack underflow"},
    {"popz of an int16 drops nothing", {"pushi 3", "popz.e"}, "int32 3", nullptr},
    {"a number taken as a value", {"pushi 1", "popz.v"}, nullptr, "Stack item of type 2 taken as type 5"},
    {"a value taken as a text", {"push.v arg 0", "conv.s.d"}, nullptr, "Stack item of type 5 taken as type 6"},
    // The decoded loop runs operands, operators and stores as one entry where it can; these take
    // the instruction-by-instruction way at run time.
    {"a sum of a text local",
     {"push.s \"a\"", "conv.s.v", "pop.v.v local $a", "pushl $a", "pushl $a", "add.v.v"},
     "string aa",
     nullptr},
    {"two sums of a text local",
     {"push.s \"a\"", "conv.s.v", "pop.v.v local $a", "pushl $a", "pushl $a", "add.v.v", "pushl $a", "add.v.v"},
     "string aaa",
     nullptr},
    {"a number stored over a text local",
     {"push.s \"x\"", "conv.s.v", "pop.v.v local $a", "push.d 1", "conv.d.v", "pop.v.v local $a", "pushl $a"},
     "number 1",
     nullptr},
    {"a branch into the middle of a sum",
     {"push.d 5", "pop.v.d local $a", "push.d 2", "pop.v.d local $b", "push.d 1", "conv.d.v", "b mid", "pushl $a",
      "mid:", "pushl $b", "add.v.v"},
     "number 3",
     nullptr},
    {"a comparison with NaN branches by the general rule",
     {"push.d nan", "pop.v.d local $a", "pushl $a", "push.d 1", "set.d.v ne", "bf no", "pushi 1", "exit",
      "no:", "pushi 0"},
     "int32 1",
     nullptr},
    // A counted loop's step and test run as one entry; its test falls back when its bound is no
    // longer a number.
    {"a counted loop up to a local bound",
     {"pushi 0", "pop.v.i local $a", "pushi 7", "pop.v.i local $b", "top:", "pushl $a", "pushl $b", "set.v.v lt",
      "bf done", "pushl $a", "pushi 1", "add.i.v", "pop.v.v local $a", "b top", "done:", "pushl $a"},
     "number 7",
     nullptr},
    {"a counted loop tested at its foot",
     {"pushi 0", "pop.v.i local $a", "b test", "body:", "pushl $a", "pushi 2", "add.i.v", "pop.v.v local $a", "b test",
      "test:", "pushl $a", "push.i 10", "set.i.v ne", "bt body", "pushl $a"},
     "number 10",
     nullptr},
    // NaN holds no relation in the general comparison; taken as equal, ge would go on until the count
    // of five stops the loop.
    {"a counted loop whose step makes NaN leaves by the general comparison",
     {"push.d inf",
      "pop.v.d local $a",
      "pushi 0",
      "pop.v.i local $b",
      "top:",
      "pushl $a",
      "push.i 0",
      "set.i.v ge",
      "bf done",
      "pushl $b",
      "pushi 1",
      "add.i.v",
      "pop.v.v local $b",
      "pushl $b",
      "push.i 5",
      "set.i.v ge",
      "bt done",
      "pushl $a",
      "push.d inf",
      "sub.d.v",
      "pop.v.v local $a",
      "b top",
      "done:",
      "pushl $b"},
     "number 1",
     nullptr},
    {"a counted loop whose bound becomes a text",
     {"pushi 0", "pop.v.i local $a", "pushi 3", "pop.v.i local $b", "top:", "pushl $a", "pushl $b", "set.v.v lt",
      "bf done", "push.s \"x\"", "conv.s.v", "pop.v.v local $b", "pushl $a", "pushi 1", "add.i.v", "pop.v.v local $a",
      "b top", "done:", "pushl $a"},
     "number 1",
     "reported"},
    {"a local over zero", {"push.d 1", "pop.v.d local $a", "pushl $a", "push.d 0", "div.d.v"}, "number inf", nullptr},
    {"a sum stored into an unset local",
     {"push.d 1", "pop.v.d local $a", "pushl $a", "pushl $a", "add.v.v", "pop.v.v local $b", "pushl $b"},
     "number 2",
     nullptr},
    {"a sum with an unset local",
     {"push.d 1", "pop.v.d local $a", "pushl $a", "pushl $c", "add.v.v"},
     nullptr,
     "local variable c($c) not set before reading it."},
    // The number names object 1, which has no instance.
    {"a member of a number",
     {"push.d 1", "pop.v.d local $a", "pushl $a", "push.v stacktop $b"},
     nullptr,
     "Unable to find any instance for object index '1' name '(null)'"},
    {"an element past an array's end",
     {"pushi 1", "pushi 5", "pop.v.i local $a[]", "pushi 9", "push.v local $a[]"},
     nullptr,
     "Push :: Execution Error - Variable Index [9] out of range [2] - -7.a($a,9)"},
    {"an argument of an enclosing function",
     {"push.v -13 258"},
     nullptr,
     "Unable to find any instance for argument scope '1 / 2'"},
    {"a store to an argument of an enclosing function",
     {"push.d 1", "pop.v.d -13 513"},
     nullptr,
     "Unable to find any instance for argument scope '2 / 1'"},
    {"scope -14 reads unset",
     {"push.v -14 $a"},
     nullptr,
     "Variable instance.a($a, -2147483648) not set before reading it."},
    {"scope -14 takes no store",
     {"push.d 1", "pop.v.d -14 $a"},
     nullptr,
     "Pop :: Execution Error - Variable set failed a - read only variable?"},
    {"an unknown opcode is refused", {"word 0x30000000"}, nullptr, "unknown opcode 0x30 at offset 0"},
    {"a branch past the end is refused",
     {"word 0xB6000010"},
     nullptr,
     "the branch at offset 0 leads to 64, which starts no instruction"},
    {"a branch into an operand is refused",
     {"push.d 1", "word 0xB6FFFFFF"},
     nullptr,
     "the branch at offset 12 leads to 8, which starts no instruction"},
    {"an operand past the end is refused",
     {"word 0xC0000000"},
     nullptr,
     "the operand at offset 0 runs past the end (4 bytes)"},
};

// Array ownership in byte code, with copy-on-write on: $a = [5] is shared with $b, then $b[0] = 9
// is written (the prefix and suffix below). A write under another owner (setowner) copies the
// shared array, so $a keeps its 5; under the owner that made it, the write reaches both. pushac
// refuses only negative indices and grows the array to any other; savearef and restorearef
// leave the stack as it is.
const std::vector<std::string> kShareA = {"pushi 0", "pushi 5", "pop.v.i local $a[]", "push.v local $a",
                                          "pop.v.v local $b"};
const std::vector<std::string> kWriteB = {"pushi 0", "pushi 9", "pop.v.i local $b[]"};
const std::vector<std::string> kReadA0 = {"push.v local $a", "pushi 0", "pushaf"};
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
const OpCase kOwnershipCases[] = {
    {"a write under the same owner reaches the sharer", Join({kShareA, kWriteB, kReadA0}), "number 9", nullptr},
    {"setowner makes a write copy the shared array", Join({kShareA, {"pushi 42", "setowner"}, kWriteB, kReadA0}),
     "number 5", nullptr},
    {"setowner back to the maker's owner shares again",
     Join({{"pushi 7", "setowner"}, kShareA, {"pushi 8", "setowner", "pushi 7", "setowner"}, kWriteB, kReadA0}),
     "number 9", nullptr},
    {"the copy holds the write",
     Join({kShareA, {"pushi -3", "setowner"}, kWriteB, {"push.v local $b", "pushi 0", "pushaf"}}), "number 9", nullptr},
    {"pushac grows the array past 32000",
     {"pushi 0", "pushi 5", "pop.v.i local $a[]", "push.d 7", "conv.d.v", "push.v local $a", "push.i 40000", "pushac",
      "pushi 2", "popaf", "push.v local $a", "push.i 40000", "pushaf", "pushi 2", "pushaf"},
     "number 7",
     nullptr},
    {"pushac still refuses a negative index",
     {"pushi 0", "pushi 5", "pop.v.i local $a[]", "push.v local $a", "pushi -2", "pushac"},
     "undefined",
     "reported"},
    {"savearef and restorearef keep the stack",
     {"pushi 0", "pushi 5", "pop.v.i local $a[]", "push.d 3", "conv.d.v", "push.v local $a", "pushi 1", "pushac",
      "savearef", "pushi 0", "restorearef", "popaf", "push.v local $a", "pushi 1", "pushaf", "pushi 0", "pushaf"},
     "number 3",
     nullptr},
};

TEST_F(InterpreterTest, ArrayOwnershipRulesByTheirTable) {
    const bool copyOnWrite = g_ArrayCopyOnWrite;
    g_ArrayCopyOnWrite = true;
    ZDObjectBase* const owner = Array_GetCurrentOwner();
    for (const OpCase& k : kOwnershipCases)
        for (const bool debuggerLoop : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (debuggerLoop ? " (debugger loop)" : ""));
            VM_SetDebugHooks(debuggerLoop ? &kLinkedHooks : nullptr);
            const Outcome out = Run(k.code);
            VM_SetDebugHooks(nullptr);
            EXPECT_TRUE(out.ran) << out.fatal;
            EXPECT_EQ(out.result, k.result);
            EXPECT_EQ(out.reported, k.error != nullptr);
            // The owner a run set is the caller's again after it.
            EXPECT_EQ(Array_GetCurrentOwner(), owner);
        }
    g_ArrayCopyOnWrite = copyOnWrite;
}

// Each case runs in the decoded loop and in the debugger's loop (every instruction through its own
// handler): both give the same results and the same errors.

TEST_F(InterpreterTest, EveryInstructionByItsTable) {
    for (const OpCase& k : kOpCases)
        for (const bool debuggerLoop : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (debuggerLoop ? " (debugger loop)" : ""));
            VM_SetDebugHooks(debuggerLoop ? &kLinkedHooks : nullptr);
            const Outcome out = Run(k.code);
            VM_SetDebugHooks(nullptr);
            if (k.result) {
                EXPECT_TRUE(out.ran) << out.fatal;
                EXPECT_EQ(out.result, k.result);
                EXPECT_EQ(out.reported, k.error != nullptr);
            } else {
                EXPECT_FALSE(out.ran);
                EXPECT_EQ(out.fatal, Slots({k.error})[0]);
            }
        }
}

// A counted loop's step and test (one entry for each relation and branch sense) against the
// debugger loop's general comparison, at bounds just inside and outside the tolerance, past it and
// NaN, for two tolerances: both loops make the same passes and leave the same number.
TEST_F(InterpreterTest, CountedLoopTestsKeepTheGeneralComparison) {
    struct Bounds {
        const char *start, *step, *bound;
    };
    const Bounds kBounds[] = {{"0", "1", "3"},     {"0", "1", "3.000004"}, {"0", "1", "2.999996"},  {"0", "1", "3.3"},
                              {"0", "0.5", "2.7"}, {"0", "1", "nan"},      {"5", "-1", "2.000004"}, {"0", "1", "-1"}};
    const double saved = g_CompareEpsilon;
    for (const double epsilon : {saved, 0.25})
        for (const char* relation : {"lt", "le", "eq", "ne", "ge", "gt"})
            for (const char* sense : {"bt", "bf"})
                for (const char* op : {"add", "sub"})
                    for (const Bounds& k : kBounds) {
                        const std::vector<std::string> code = {std::string("push.d ") + k.start,
                                                               "pop.v.d local $a",
                                                               "pushi 0",
                                                               "pop.v.i local $b",
                                                               "top:",
                                                               "pushl $a",
                                                               std::string("push.d ") + k.bound,
                                                               std::string("set.d.v ") + relation,
                                                               std::string(sense) + " done",
                                                               "pushl $b",
                                                               "pushi 1",
                                                               "add.i.v",
                                                               "pop.v.v local $b",
                                                               "pushl $b",
                                                               "push.i 12",
                                                               "set.i.v ge",
                                                               "bt done",
                                                               "pushl $a",
                                                               std::string("push.d ") + k.step,
                                                               std::string(op) + ".d.v",
                                                               "pop.v.v local $a",
                                                               "b top",
                                                               "done:",
                                                               "pushl $a",
                                                               "push.d 100",
                                                               "mul.d.v",
                                                               "pushl $b",
                                                               "add.v.v"};
                        SCOPED_TRACE(std::string(relation) + " " + sense + " " + op + " from " + k.start + " by " +
                                     k.step + " to " + k.bound + " within " + std::to_string(epsilon));
                        g_CompareEpsilon = epsilon;
                        const Outcome decoded = Run(code);
                        VM_SetDebugHooks(&kLinkedHooks);
                        const Outcome general = Run(code);
                        VM_SetDebugHooks(nullptr);
                        g_CompareEpsilon = saved;
                        EXPECT_TRUE(decoded.ran) << decoded.fatal;
                        EXPECT_EQ(decoded.result, general.result);
                    }
}

// The built-in variable scope: a global's slot is the global, a slot past the built-in variables
// is self's own variable.
TEST_F(InterpreterTest, TheBuiltinScopeSplitsItsSlots) {
    Variable_SetGlobalFlag(slots["$a"], true);
    EXPECT_EQ(Run({"push.d 4", "pop.v.d builtin $a", "push.v global $a"}).result, "number 4");
    EXPECT_EQ(Run({"push.d 6", "pop.v.d global $a", "push.v builtin $a"}).result, "number 6");
    Variable_SetGlobalFlag(slots["$a"], false);
    ZDObjectBase* self = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    GC_PinObject(self);
    VMBuffer* buffer = Assemble({"push.d 7", "pop.v.d builtin $b", "push.v self $b", "push.v builtin $b", "add.v.v"});
    RValue result;
    result.InitUndefined();
    CCode unit(-1, 0);
    EXPECT_TRUE(VM_Run(buffer, &unit, reinterpret_cast<CInstance*>(self), nullptr, &result, nullptr, 0, nullptr))
        << VM_LastFatalText();
    EXPECT_EQ(Describe(result), "number 14");
    result.Release();
    delete buffer;
    GC_UnpinObject(self);
}

TEST_F(InterpreterTest, ArgumentsArePaddedAndReadByNumber) {
    RValue a, b;
    a.InitNumber(3), b.InitNumber(4);
    EXPECT_EQ(Run({"push.v arg 1"}, {a, b}).result, "number 4");
    EXPECT_EQ(Run({"push.v arg 2"}, {a, b}).result, "undefined");
    // Scope -13 at level 0 is the running frame's own arguments, read and written by number.
    EXPECT_EQ(Run({"push.v -13 1"}, {a, b}).result, "number 4");
    EXPECT_EQ(Run({"push.d 9", "pop.v.d -13 0", "push.v arg 0"}, {a, b}).result, "number 9");
    EXPECT_EQ(Run({"push.d 9", "pop.v.d -13 2"}, {a, b}).fatal,
              "Pop :: Execution Error - Variable set failed <unknown built-in variable> - read only variable?");
}

// Two operators in a row over locals, arguments and constants, in both loops.
TEST_F(InterpreterTest, ChainedOperatorsReadEverySource) {
    RValue a, b;
    a.InitNumber(3), b.InitNumber(4);
    const struct {
        std::vector<std::string> code;
        const char* result;
    } cases[] = {
        {{"push.v arg 0", "push.v arg 1", "sub.v.v", "pushi 2", "mul.i.v"}, "number -2"},
        {{"push.d 10", "pop.v.d local $a", "pushl $a", "pushi 4", "div.i.v", "push.v arg 0", "add.v.v"}, "number 5.5"},
        {{"push.d 10", "pop.v.d local $a", "push.d 1.5", "pushl $a", "add.v.d", "pushl $a", "sub.v.v",
          "pop.v.v local $b", "pushl $b"},
         "number 1.5"},
        // A local that takes two operands back into itself, by each pair of add and sub and each of
        // locals and constants: 10 - 4 + 1, + 2.5 - 4, + 4 + 4, - 1 - 2.
        {{"push.d 10", "pop.v.d local $a", "push.d 4", "pop.v.d local $b", "pushl $a", "pushl $b",
          "sub.v.v",   "pushi 1",          "add.i.v",  "pop.v.v local $a", "pushl $a", "push.d 2.5",
          "add.d.v",   "pushl $b",         "sub.v.v",  "pop.v.v local $a", "pushl $a", "pushl $b",
          "add.v.v",   "pushl $b",         "add.v.v",  "pop.v.v local $a", "pushl $a", "pushi 1",
          "sub.i.v",   "pushi 2",          "sub.i.v",  "pop.v.v local $a", "pushl $a"},
         "number 10.5"},
        // The same form over texts takes the general add.
        {{"push.s \"x\"", "conv.s.v", "pop.v.v local $a", "push.s \"y\"", "conv.s.v", "pop.v.v local $b", "pushl $a",
          "pushl $b", "add.v.v", "pushl $b", "add.v.v", "pop.v.v local $a", "pushl $a"},
         "string xyy"},
        // An argument past the count is undefined: the general add stops there.
        {{"push.v arg 0", "push.v arg 2", "add.v.v", "pushi 1", "add.i.v"}, nullptr},
    };
    for (const auto& k : cases)
        for (const bool debuggerLoop : {false, true}) {
            SCOPED_TRACE(k.code[2] + (debuggerLoop ? " (debugger loop)" : ""));
            VM_SetDebugHooks(debuggerLoop ? &kLinkedHooks : nullptr);
            const Outcome out = Run(k.code, {a, b});
            VM_SetDebugHooks(nullptr);
            EXPECT_EQ(out.ran, k.result != nullptr) << out.fatal;
            if (k.result)
                EXPECT_EQ(out.result, k.result);
            else
                EXPECT_EQ(out.fatal, "DoAdd :1: undefined value");
        }
}

// Members of a struct whose slots share one home entry of its member map (the read probes past
// it), read from an argument onto the stack and from a local into a local, in both loops; a slot
// the struct lacks takes the general read in both.
TEST_F(InterpreterTest, StructMembersReadFromAnArgumentAndALocal) {
    ZDObjectBase* object = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    GC_PinObject(object);
    for (int k = 0; k < 10; ++k) {
        RValue v;
        v.InitNumber(k);
        Variable_SetOnObject(object, 100000 + k * 1024, ARRAY_INDEX_NONE, &v);
    }
    RValue arg;
    arg.InitObject(object);
    for (int k = 0; k <= 10; ++k) {
        const std::string slot = std::to_string(100000 + k * 1024);
        const std::vector<std::string> forms[] = {{"push.v arg 0", "push.v stacktop " + slot},
                                                  {"push.v arg 0", "pop.v.v local $a", "pushl $a",
                                                   "push.v stacktop " + slot, "pop.v.v local $b", "pushl $b"}};
        for (const auto& code : forms) {
            SCOPED_TRACE(code[1] + " " + slot);
            VM_SetDebugHooks(&kLinkedHooks);
            const Outcome general = Run(code, {arg});
            VM_SetDebugHooks(nullptr);
            const Outcome decoded = Run(code, {arg});
            EXPECT_EQ(decoded.ran, general.ran);
            EXPECT_EQ(decoded.result, general.result);
            EXPECT_EQ(decoded.fatal, general.fatal);
            if (k < 10) {
                EXPECT_EQ(decoded.result, "number " + std::to_string(k));
            }
        }
    }
    GC_UnpinObject(object);
}

// A member read of an argument the script declares (which every frame of it has, padded when the
// caller gives fewer) and of one it does not, called with and without the struct as its argument,
// the struct always on the stack below its arguments: each answer is the general read's.
TEST_F(InterpreterTest, AMemberOfADeclaredArgumentReadsAsTheGeneralReadDoes) {
    ZDObjectBase* object = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    GC_PinObject(object);
    RValue five;
    five.InitNumber(5);
    Variable_SetOnObject(object, 100007, ARRAY_INDEX_NONE, &five);
    RValue arg;
    arg.InitObject(object);
    const std::vector<std::string> forms[] = {
        {"push.v arg 0", "push.v stacktop 100007", "ret.v"},
        {"push.v arg 0", "push.v stacktop 100007", "pop.v.v local $a", "pushl $a", "ret.v"}};
    int index = 0;
    for (const int declared : {0, 1})
        for (const auto& code : forms) {
            const std::string name = "interp_member_" + std::to_string(index);
            const int script = AddScript(name.c_str(), code, declared, index);
            ++index;
            for (const int given : {0, 1}) {
                SCOPED_TRACE(std::to_string(declared) + " declared, " + std::to_string(given) + " given, " +
                             std::to_string(code.size()) + " instructions");
                std::vector<std::string> caller = {"push.v arg 0"};
                if (given) caller.push_back("push.v arg 0");
                caller.push_back("call " + std::to_string(script) + " " + std::to_string(given));
                VMBuffer* buffer = Assemble(caller);
                VM_SetDebugHooks(&kLinkedHooks);
                const Outcome general = RunBuffer(buffer, {arg});
                VM_SetDebugHooks(nullptr);
                const Outcome decoded = RunBuffer(buffer, {arg});
                EXPECT_EQ(decoded.ran, general.ran);
                EXPECT_EQ(decoded.result, general.result);
                EXPECT_EQ(decoded.fatal, general.fatal);
                if (given) {
                    EXPECT_EQ(decoded.result, "number 5");
                } else {
                    EXPECT_NE(decoded.result, "number 5");
                }
                delete buffer;
            }
        }
    GC_UnpinObject(object);
}

// A member read's entry keeps the cell it found last. The same entries then read another struct,
// a member whose value or kind changed, a struct whose member map grew, and a recycled struct
// whose cell of that member now holds another member: each answer is the general read's.
TEST_F(InterpreterTest, AMemberReadFollowsEveryChangeOfItsStructsBetweenRuns) {
    constexpr int kRead = 100000, kOther = 100001;
    const auto set = [](ZDObjectBase* object, int slot, double number) {
        RValue v;
        v.InitNumber(number);
        Variable_SetOnObject(object, slot, ARRAY_INDEX_NONE, &v);
    };
    const auto newStruct = [] {
        ZDObjectBase* object = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        GC_PinObject(object);
        return object;
    };
    const std::string read = "push.v stacktop " + std::to_string(kRead);
    const std::vector<std::string> forms[] = {
        {"push.v arg 0", read},
        {"push.v arg 0", read, "pop.v.v local $b", "pushl $b"},
        {"push.v arg 0", "pop.v.v local $a", "pushl $a", read, "pop.v.v local $b", "pushl $b"}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.size());
        VMBuffer* buffer = Assemble(form); // one block: its entries keep their cells from run to run
        const auto run = [&](ZDObjectBase* object) {
            RValue arg;
            arg.InitObject(object);
            return RunBothLoops(buffer, {arg}).result;
        };
        ZDObjectBase* first = newStruct();
        set(first, kRead, 1);
        EXPECT_EQ(run(first), "number 1");
        ZDObjectBase* second = newStruct();
        set(second, kRead, 5);
        EXPECT_EQ(run(second), "number 5");
        set(second, kRead, 7);
        EXPECT_EQ(run(second), "number 7");
        EXPECT_EQ(run(first), "number 1");
        for (int k = 0; k < 40; ++k) set(second, 100100 + k, k); // the map grows: its entries move
        EXPECT_EQ(run(second), "number 7");
        RValue text;
        text.InitUndefined();
        text.SetString("now a text");
        Variable_SetOnObject(second, kRead, ARRAY_INDEX_NONE, &text);
        text.Release();
        EXPECT_EQ(run(second), "string now a text");
        // The first struct recycled: the same object and map, its old cell now another member's.
        const RValue* cell = first->m_pMembers->Find(kRead);
        EXPECT_EQ(run(first), "number 1");
        GC_UnpinObject(first);
        first->RemoveFromGCTable(true);
        ZDObjectBase* recycled = newStruct();
        ASSERT_EQ(recycled, first) << "a freed struct is the next one made";
        set(recycled, kOther, 9);
        ASSERT_EQ(recycled->m_pMembers->Find(kOther), cell) << "the member takes the freed cell";
        EXPECT_NE(run(recycled), "number 9");
        set(recycled, kRead, 3);
        EXPECT_EQ(run(recycled), "number 3");
        GC_UnpinObject(recycled);
        GC_UnpinObject(second);
        delete buffer;
    }
}

TEST_F(InterpreterTest, BuiltinsScriptsAndCompiledCodeCallEachOther) {
    Code_SetCompiledCode(&s_info);
    Function_Add("interp_sum", InterpTest_Sum, -1, false);
    int sum = -1;
    ASSERT_TRUE(Function_FindIdByName("interp_sum", &sum));
    Script_AddEntry("twice", 0); // compiled
    Script_Get(0)->LoadCode();
    // factorial(n): n <= 1 ? 1 : n * factorial(n - 1), by byte code calling itself.
    const int factorial =
        AddScript("factorial",
                  {"push.v arg 0", "push.i 1", "set.i.v le", "bf more", "pushi 1", "conv.i.v", "ret.v",
                   "more:", "push.v arg 0", "pushi 1", "sub.i.v", "call 100001 1", "push.v arg 0", "mul.v.v", "ret.v"},
                  1, 1);
    ASSERT_EQ(factorial, 100001);
    const std::string sumCall = "call " + std::to_string(sum) + " 3";
    const std::vector<std::pair<std::vector<std::string>, const char*>> cases = {
        {{"pushi 5", "conv.i.v", "call 100001 1"}, "number 120"},
        {{"pushi 5", "conv.i.v", "push.i 100001", "conv.i.v", "call 499999 2"}, "number 120"},
        {{"pushi 21", "conv.i.v", "call 100000 1"}, "number 42"},
        {{"pushi 3", "conv.i.v", "pushi 2", "conv.i.v", "pushi 1", "conv.i.v", sumCall}, "number 6"},
        {{"pushi 1", "conv.i.v", "call 100003 1"}, nullptr},
        {{"pushi 2", "conv.i.v", "call 100002 1"}, "number 4"},
    };
    // Script 2 is a constructor: called directly it is reported, and still runs.
    Script_SetByteCode(2, Assemble({"push.v arg 0", "push.v arg 0", "add.v.v", "ret.v"}, 2, 1), "Point");
    Script_Get(Script_AddEntry("Point", std::int32_t(0x80000002u)))->LoadCode();
    for (const auto& [code, result] : cases) {
        SCOPED_TRACE(code.back());
        const Outcome out = Run(code);
        if (result) {
            EXPECT_EQ(out.result, result) << out.fatal;
            EXPECT_EQ(out.reported, code.back() == "call 100002 1");
        } else
            EXPECT_EQ(out.fatal, "call to non-existent script\n");
    }
    // After a call into a block with locals of its own, the caller reads its own local and argument
    // again (3 * 3 + 10 + 10), the store of the first result included.
    const int square = AddScript(
        "square", {"push.v arg 0", "pop.v.v local 100060", "pushl 100060", "pushl 100060", "mul.v.v", "ret.v"}, 1, 3);
    RValue ten;
    ten.InitNumber(10);
    const std::string squareCall = "call " + std::to_string(square) + " 1";
    EXPECT_EQ(Run({"push.v arg 0", "pop.v.v local 100050", "pushi 3", "conv.i.v", squareCall, "pop.v.v local 100051",
                   "pushl 100051", "pushl 100050", "add.v.v", "push.v arg 0", "add.v.v"},
                  {ten})
                  .result,
              "number 29");
    // Compiled code reaches the byte-code script through the script call of its id.
    RValue arg, result;
    arg.InitNumber(4), result.InitUndefined();
    ASSERT_TRUE(Script_Call(factorial, nullptr, nullptr, 1, &result, &arg));
    EXPECT_EQ(Describe(result), "number 24");
    Code_SetCompiledCode(nullptr);
}

// A call keeps the script it resolved beside its entry: the same block run again after the
// callee's block was replaced, its script removed, another script put in its place, or the table
// freed, calls what the table holds at that moment, in the decoded loop as in the debugger loop.
TEST_F(InterpreterTest, ACallFollowsTheScriptTableBetweenRuns) {
    const std::vector<std::string> callers[] = {
        {"pushi 5", "conv.i.v", "call 100000 1", "pop.v.v local $a", "pushl $a"},
        {"pushi 5", "conv.i.v", "call 100000 1"},
    };
    for (const bool debugger : {false, true}) {
        for (const auto& lines : callers) {
            SCOPED_TRACE(std::to_string(lines.size()) + (debugger ? " debugger loop" : " decoded loop"));
            VM_SetDebugHooks(debugger ? &kLinkedHooks : nullptr);
            VMBuffer* caller = Assemble(lines);
            AddScript("plus_one", {"push.v arg 0", "pushi 1", "add.i.v", "ret.v"}, 1, 0);
            EXPECT_EQ(RunBuffer(caller).result, "number 6");
            EXPECT_EQ(RunBuffer(caller).result, "number 6");
            // The unit's block replaced: the old one is freed, the call binds the new one.
            Script_SetByteCode(0, Assemble({"push.v arg 0", "pushi 10", "mul.i.v", "ret.v"}, 2, 1), "times_ten");
            EXPECT_EQ(RunBuffer(caller).result, "number 50");
            // The table freed: no script of that id.
            Script_Init();
            const Outcome gone = RunBuffer(caller);
            EXPECT_FALSE(gone.ran);
            EXPECT_EQ(gone.fatal, "call to non-existent script\n");
            // Another script, of another unit, at the same id.
            AddScript("minus_one", {"push.v arg 0", "pushi 1", "sub.i.v", "ret.v"}, 1, 1);
            EXPECT_EQ(RunBuffer(caller).result, "number 4");
            // A constructor at that id: reported when called without `new`, and still run.
            Script_Init();
            Script_SetByteCode(2, Assemble({"push.v arg 0", "push.v arg 0", "add.v.v", "ret.v"}, 2, 1), "Point");
            Script_Get(Script_AddEntry("Point", std::int32_t(0x80000002u)))->LoadCode();
            const Outcome constructor = RunBuffer(caller);
            EXPECT_EQ(constructor.result, "number 10");
            EXPECT_TRUE(constructor.reported);
            Script_Init();
            Script_FreeByteCode();
            delete caller;
        }
    }
    VM_SetDebugHooks(nullptr);
}

// A called script's arguments stay on the value stack below its own items: padded to the declared
// count beneath the pushed ones, read and written by number after the script's pushes have moved
// the stack, and dropped at the return with nothing of the caller's below them lost; a result bound
// for a local goes there whatever the result and the local hold.
TEST_F(InterpreterTest, ScriptArgumentsStayOnTheStackAndResultsReachTheirLocals) {
    std::vector<std::string> grow;
    for (int k = 0; k < 70; ++k) grow.insert(grow.end(), {"pushi 1", "conv.i.v"});
    auto body = [&](std::vector<std::string> tail) {
        std::vector<std::string> code = grow;
        code.insert(code.end(), tail.begin(), tail.end());
        return code;
    };
    // (a, b, c) declared, one passed: b = 5, then a * b; c is the padding.
    const int product = AddScript(
        "product", body({"push.d 5", "pop.v.d -13 1", "push.v arg 0", "push.v arg 1", "mul.v.v", "ret.v"}), 3, 0);
    const int third = AddScript("third", body({"push.v arg 2", "ret.v"}), 3, 1);
    const int second = AddScript("second", body({"push.v arg 1", "ret.v"}), 2, 2);
    const int word = AddScript("word", {"push.s \"ab\"", "conv.s.v", "ret.v"}, 0, 3);
    const auto call = [](int id, int argc) { return "call " + std::to_string(id) + " " + std::to_string(argc); };
    const std::string byValue = "call 499999 ";
    const struct {
        std::vector<std::string> code;
        const char* result;
    } cases[] = {
        // The item below the arguments is the caller's left operand after the return.
        {{"pushi 100", "conv.i.v", "pushi 7", "conv.i.v", call(product, 1), "add.v.v"}, "number 135"},
        {{"pushi 100", "conv.i.v", "pushi 7", "conv.i.v", "push.i " + std::to_string(product), "conv.i.v",
          byValue + "2", "add.v.v"},
         "number 135"},
        {{"pushi 7", "conv.i.v", call(third, 1)}, "undefined"},
        // Two passed, the second pushed first: arg 1 is the deeper item.
        {{"pushi 9", "conv.i.v", "pushi 8", "conv.i.v", call(second, 2)}, "number 9"},
        // A text among the arguments is released at the return (a number beside it or not).
        {{"pushi 9", "conv.i.v", "push.s \"ab\"", "conv.s.v", call(second, 2)}, "number 9"},
        {{"push.s \"cd\"", "conv.s.v", "push.s \"ab\"", "conv.s.v", call(second, 2)}, "string cd"},
        // Calls inside calls: product(second(9, 8)) + 1.
        {{"pushi 9", "conv.i.v", "pushi 8", "conv.i.v", call(second, 2), call(product, 1), "pushi 1", "add.i.v"},
         "number 46"},
        // A result stored into a local at once: a number, a text, and a number over a local holding a
        // text.
        {{"pushi 9", "conv.i.v", "pushi 8", "conv.i.v", call(second, 2), "pop.v.v local $a", "pushl $a"}, "number 9"},
        {{call(word, 0), "pop.v.v local $a", "pushl $a"}, "string ab"},
        {{call(word, 0), "pop.v.v local $a", "pushi 7", "conv.i.v", call(product, 1), "pop.v.v local $a", "pushl $a"},
         "number 35"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.code.back());
        const Outcome out = Run(k.code);
        EXPECT_EQ(out.result, k.result) << out.fatal;
    }
}

// What a built-in sees of the running context: the frame depth, the stack's items, the frame's
// base and arguments, and the offset of the call.
std::string s_observed;
void InterpTest_Observe(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const VMContext& c = *g_VMCurrentContext;
    const VMArguments args = c.Args();
    char text[128];
    std::snprintf(text, sizeof text, "frames %zu items %zu base %zu args %zu arg0 %s at %u; ", c.frames.size(),
                  c.stack.size(), c.base, args.size(), args.size() && args.Inside() ? Describe(args[0]).c_str() : "-",
                  c.lastPc);
    s_observed += text;
    result.InitUndefined();
}

// The decoded loop keeps the stack's top and the callee's window in its own state across a script
// call and its return: a built-in called in the callee, after a push that grew the stack, and back
// in the caller sees the context as the debugger loop leaves it.
// A script that returns an operator over its arguments (or an argument and a constant) gives its
// value to the caller without the stack: every operator, into a local and onto the stack, with the
// caller's stack full at the call, with a text that takes the general way, in the run's own frame
// (no caller), and from a script that reads an argument past those it declares.
TEST_F(InterpreterTest, AReturnedSumGoesStraightToItsCaller) {
    const char* const kOperators[] = {"add", "sub", "mul", "div"};
    const char* const kTwoArguments[] = {"number 11", "number 5", "number 24", "number 2.66667"};
    const char* const kWithConstant[] = {"number 10", "number 6", "number 16", "number 4"};
    const char* const kAboveHundred[] = {"number 111", "number 105", "number 124", "number 102.667"};
    for (int x = 0; x < 4; ++x) {
        SCOPED_TRACE(kOperators[x]);
        const std::string op = std::string(kOperators[x]) + ".v.v";
        const int two = AddScript("two", {"push.v arg 0", "push.v arg 1", op, "ret.v"}, 2, 2 * x);
        const int half =
            AddScript("half", {"push.v arg 0", "push.d 2", std::string(kOperators[x]) + ".d.v", "ret.v"}, 1, 2 * x + 1);
        const auto call = [](int id, int argc) { return "call " + std::to_string(id) + " " + std::to_string(argc); };
        // Argument 0 is the one pushed last: two(8, 3).
        const std::vector<std::string> args = {"pushi 3", "conv.i.v", "pushi 8", "conv.i.v"};
        std::vector<std::string> onStack = args, intoLocal = args, full,
                                 single = {"pushi 8", "conv.i.v", call(half, 1)};
        onStack.insert(onStack.end(), {call(two, 2), "pushi 0", "add.i.v"});
        intoLocal.insert(intoLocal.end(), {call(two, 2), "pop.v.v local $a", "pushl $a"});
        // 62 items and the two arguments fill the stack's first room exactly.
        for (int k = 0; k < 62; ++k) full.insert(full.end(), {"pushi 1", "conv.i.v"});
        full.insert(full.end(), args.begin(), args.end());
        full.push_back(call(two, 2));
        for (const auto& code : {onStack, intoLocal, full}) EXPECT_EQ(Run(code).result, kTwoArguments[x]);
        // A number of the caller's just below the two arguments, which neither of them reads.
        std::vector<std::string> above = {"pushi 100", "conv.i.v"};
        above.insert(above.end(), args.begin(), args.end());
        above.insert(above.end(), {call(two, 2), "add.v.v"});
        EXPECT_EQ(Run(above).result, kAboveHundred[x]);
        EXPECT_EQ(Run(single).result, kWithConstant[x]);
        // A script that reads an argument past those it declares: given, and missing (with a number
        // of the caller's just below the one argument).
        const int extra = AddScript("extra", {"push.v arg 0", "push.v arg 1", op, "ret.v"}, 1, 10 + x);
        std::vector<std::string> given = args,
                                 missing = {"pushi 100", "conv.i.v", "pushi 8", "conv.i.v", call(extra, 1), "add.v.v"};
        given.push_back(call(extra, 2));
        EXPECT_EQ(Run(given).result, kTwoArguments[x]);
        VMBuffer* caller = Assemble(missing);
        RunBothLoops(caller);
        delete caller;
        RValue a, b;
        a.InitNumber(8), b.InitNumber(3);
        EXPECT_EQ(Run({"push.v arg 0", "push.v arg 1", op, "ret.v"}, {a, b}).result, kTwoArguments[x]);
    }
    const int join = AddScript("join", {"push.v arg 0", "push.v arg 1", "add.v.v", "ret.v"}, 2, 8);
    EXPECT_EQ(Run({"push.s \"cd\"", "conv.s.v", "push.s \"ab\"", "conv.s.v", "call " + std::to_string(join) + " 2",
                   "pop.v.v local $a", "pushl $a"})
                  .result,
              "string abcd");
}

TEST_F(InterpreterTest, ABuiltinSeesTheRunningFrameAcrossScriptCalls) {
    Function_Add("interp_observe", InterpTest_Observe, 0, false);
    int observe = -1;
    ASSERT_TRUE(Function_FindIdByName("interp_observe", &observe));
    const std::string look = "call " + std::to_string(observe) + " 0";
    std::vector<std::string> grow;
    for (int k = 0; k < 70; ++k) grow.insert(grow.end(), {"pushi 1", "conv.i.v"});
    // probe(x): observes, then gives x back; deep(x): pushes 70 items first (the stack grows).
    std::vector<std::string> deep = {"push.v arg 0", "pop.v.v local 100070"};
    deep.insert(deep.end(), grow.begin(), grow.end());
    deep.insert(deep.end(), {look, "pop.v.v local 100071", "pushl 100070", "ret.v"});
    const int probe = AddScript("probe", {look, "pop.v.v local 100072", "push.v arg 0", "ret.v"}, 1, 0);
    const int grower = AddScript("deep", deep, 1, 1);
    const auto call = [](int id) { return "call " + std::to_string(id) + " 1"; };
    const struct {
        std::vector<std::string> code;
        const char* result;
        const char* seen;
    } cases[] = {
        {{"pushi 9", "conv.i.v", "pushi 4", "conv.i.v", call(probe), "pop.v.v local $a", look, "pop.v.v local $b",
          "pushl $a", "add.v.v"},
         "number 13",
         "frames 1 items 2 base 2 args 1 arg0 number 4 at 0; frames 0 items 1 base 0 args 0 arg0 - at 32; "},
        {{"pushi 9", "conv.i.v", "pushi 4", "conv.i.v", call(grower), "pop.v.v local $a", look, "pop.v.v local $b",
          "pushl $a", "add.v.v"},
         "number 13",
         "frames 1 items 72 base 2 args 1 arg0 number 4 at 576; frames 0 items 1 base 0 args 0 arg0 - at 32; "},
        // The call's result left on the stack (no store), then a second call.
        {{"pushi 5", "conv.i.v", call(probe), "pushi 6", "conv.i.v", call(probe), "add.v.v"},
         "number 11",
         "frames 1 items 1 base 1 args 1 arg0 number 5 at 0; frames 1 items 2 base 2 args 1 arg0 number 6 at 0; "},
    };
    for (const bool debugger : {false, true}) {
        VM_SetDebugHooks(debugger ? &kLinkedHooks : nullptr);
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(debugger ? "debugger loop: " : "decoded loop: ") + k.seen);
            s_observed.clear();
            const Outcome out = Run(k.code);
            EXPECT_EQ(out.result, k.result) << out.fatal;
            EXPECT_EQ(s_observed, k.seen);
        }
    }
    VM_SetDebugHooks(nullptr);
}

// Two constants pushed one after the other are one entry: in their order, with the stack's room for
// only one of them (the first then takes the general way, which grows the stack), and with a branch
// to the second.
TEST_F(InterpreterTest, PushedConstantPairsKeepTheirOrderAndTheStacksRoom) {
    for (int k = 0; k < 68; ++k) {
        std::vector<std::string> code;
        for (int j = 0; j < k; ++j) code.insert(code.end(), {"pushi 1", "conv.i.v"});
        // (Stored, not operated on at once: an operator would take its operands into its own entry.)
        code.insert(code.end(),
                    {"pushi 5", "conv.i.v", "pushi 7", "conv.i.v", "pushi 9", "conv.i.v", "pop.v.v local $c",
                     "pop.v.v local $b", "pop.v.v local $a", "pushl $a", "pushl $b", "pushl $c", "sub.v.v", "sub.v.v"});
        for (int j = 0; j < k; ++j) code.push_back("add.v.v");
        EXPECT_EQ(Run(code).result, "number " + std::to_string(5 - (7 - 9) + k)) << k << " items below";
    }
    EXPECT_EQ(Run({"pushi 1", "conv.i.v", "b second", "pushi 5", "conv.i.v", "second:", "pushi 7", "conv.i.v",
                   "pop.v.v local $b", "pop.v.v local $a", "pushl $a", "pushl $b", "sub.v.v"})
                  .result,
              "number -6");
}

// What a built-in sees of its call while it runs: the local roots' mark (a null root above the
// caller's), its own row as the running function and the trace record, the padded arguments.
std::string s_protocol;
void InterpTest_Protocol(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    char text[160];
    std::snprintf(text, sizeof text, "depth %d top %s entry %s trace %s line %d argc %d last %s; ", GC_LocalRootDepth(),
                  GC_PeekLocalRoot() ? "root" : "null", Function_CurrentEntry ? Function_CurrentEntry->name : "-",
                  g_StackTraceHead ? g_StackTraceHead->name : "-", g_StackTraceHead ? g_StackTraceHead->line : 0, argc,
                  argc ? Describe(args[argc - 1]).c_str() : "-");
    s_protocol += text;
    result.InitNumber(argc);
}

// A built-in's call protocol, in both loops and with the roots' stack just full (its growth under
// the mark): everything the call set up is back as it was once it returns.
TEST_F(InterpreterTest, ABuiltinRunsUnderItsOwnRootMarkEntryAndTrace) {
    Function_Add("interp_protocol_any", InterpTest_Protocol, -1, false);
    Function_Add("interp_protocol_three", InterpTest_Protocol, 3, false);
    int any = -1, three = -1;
    ASSERT_TRUE(Function_FindIdByName("interp_protocol_any", &any));
    ASSERT_TRUE(Function_FindIdByName("interp_protocol_three", &three));
    const std::vector<std::string> code = {
        "pushi 7", "conv.i.v", "call " + std::to_string(three) + " 1", "pop.v.v local $a", "pushi 2", "conv.i.v",
        "pushi 1", "conv.i.v", "call " + std::to_string(any) + " 2",   "pushl $a",         "add.v.v"};
    ZDObjectBase* root = ZDObjectBase_New(1, VALUE_UNSET, OBJECT_KIND_STRUCT);
    GC_PinObject(root);
    const int before = GC_LocalRootDepth();
    for (const bool debugger : {false, true})
        for (const int roots : {0, 1, 15, 16, 31, 32}) {
            SCOPED_TRACE(std::string(debugger ? "debugger loop, " : "decoded loop, ") + std::to_string(roots) +
                         " roots");
            VM_SetDebugHooks(debugger ? &kLinkedHooks : nullptr);
            for (int k = 0; k < roots; ++k) GC_PushLocalRoot(root);
            s_protocol.clear();
            const Outcome out = Run(code);
            EXPECT_EQ(out.result, "number 5") << out.fatal;
            const int d = before + roots + 1;
            char expected[400];
            std::snprintf(expected, sizeof expected,
                          "depth %d top null entry interp_protocol_three trace interp_protocol_three line -1 argc 3 "
                          "last undefined; depth %d top null entry interp_protocol_any trace interp_protocol_any "
                          "line -1 argc 2 last number 2; ",
                          d, d);
            EXPECT_EQ(s_protocol, expected);
            EXPECT_EQ(GC_LocalRootDepth(), before + roots);
            EXPECT_EQ(GC_PeekLocalRoot(), roots ? root : nullptr);
            EXPECT_EQ(Function_CurrentEntry, nullptr);
            EXPECT_EQ(g_StackTraceHead, nullptr);
            GC_PopLocalRoots(roots);
        }
    VM_SetDebugHooks(nullptr);
    GC_UnpinObject(root);
}

// What a built-in sees of the running code: the offsets of the call and of the instruction after
// it, the items on the stack and its arguments; it returns the sum of its arguments.
std::string s_seen;
void InterpTest_Seen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const VMContext* c = g_VMCurrentContext;
    s_seen += "at " + std::to_string(c->lastPc) + " next " + std::to_string(c->pc) + " items " +
              std::to_string(c->stack.size()) + " args";
    double sum = 0;
    for (int k = 0; k < argc; ++k) {
        s_seen += " " + Describe(args[k]);
        sum += args[k].val;
    }
    s_seen += "; ";
    result.InitNumber(sum);
}

// A program of two passes over a call of two constants (`twoCall`) and one of one (`oneCall`), each
// call's result added up: the first pass enters the pair in its middle and the single call at the
// call (with a 9 left below), the second runs both from their first pushes. It runs once in the
// debugger's loop and once in the decoded one; what the seen built-ins noted in the debugger's is
// left in `generalSeen`, the decoded loop's in s_seen.
InterpreterTest::ConstantCallsRun InterpreterTest::RunConstantCalls(const std::string& twoCall,
                                                                    const std::string& oneCall) {
    // clang-format off
    VMBuffer* buffer = Assemble({
        "push.i 0", "pop.v.i local $b", "push.i 0", "pop.v.i local $a",
        "pushi 9", "conv.i.v", "pushi 10", "conv.i.v", "b second",
        "first:", "pushi 1", "conv.i.v",
        "second:", "pushi 2", "conv.i.v", twoCall, "pop.v.v local $c",
        "pushl $b", "push.i 0", "set.i.v eq", "bf single",
        "pushi 30", "conv.i.v", "b call",
        "single:", "pushi -4", "conv.i.v",
        "call:", oneCall, "pushl $c", "add.v.v", "pushl $a", "add.v.v", "pop.v.v local $a",
        "pushl $b", "push.i 0", "set.i.v eq", "bf done",
        "push.i 1", "pop.v.i local $b", "b first",
        "done:", "pushl $a", "add.v.v"});
    // clang-format on
    ConstantCallsRun run;
    VM_SetDebugHooks(&kLinkedHooks);
    s_seen.clear();
    run.general = RunBuffer(buffer);
    run.generalSeen = s_seen;
    VM_SetDebugHooks(nullptr);
    s_seen.clear();
    run.decoded = RunBuffer(buffer);
    delete buffer;
    return run;
}

// A built-in whose arguments are constants pushed just before its call: every way into the pushes
// (the first, the second of a pair, the call itself with other values on the stack) calls it with
// the same arguments, at the same offsets, with the same items below, in both loops.
TEST_F(InterpreterTest, ACallOfConstantsGivesTheSameCallFromEveryEntry) {
    Function_Add("interp_seen", InterpTest_Seen, -1, false);
    int seen = -1;
    ASSERT_TRUE(Function_FindIdByName("interp_seen", &seen));
    const std::string one = "call " + std::to_string(seen) + " 1", two = "call " + std::to_string(seen) + " 2";
    const ConstantCallsRun run = RunConstantCalls(two, one);
    const Outcome &general = run.general, &decoded = run.decoded;
    const std::string& generalSeen = run.generalSeen;
    // 12 + 30, then 3 - 4 (each with the pair's sum before it), and the 9 left below.
    EXPECT_EQ(decoded.result, "number 50") << decoded.fatal;
    EXPECT_EQ(general.result, decoded.result);
    EXPECT_EQ(s_seen, generalSeen);
    // The calls at their own offsets (past two stores of 16 bytes, four pushes of 4 and a branch,
    // and the pair's 16), each with the 9 below its arguments.
    EXPECT_EQ(s_seen, "at 68 next 76 items 1 args number 2 number 10; at 128 next 136 items 1 args number 30; "
                      "at 68 next 76 items 1 args number 2 number 1; at 128 next 136 items 1 args number -4; ");
}

// What a built-in sees of the script frame it runs in: the frames, the offset the innermost one
// returns to, the items on the stack and its arguments; it returns the sum of its arguments.
void InterpTest_SeenFrame(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    VMContext* c = g_VMCurrentContext;
    s_seen += "frames " + std::to_string(c->frames.size()) + " back to " +
              std::to_string(c->frames.size() ? c->frames.back().pc : 0) + ", ";
    InterpTest_Seen(result, self, other, argc, args);
}

// The same for a script whose arguments are constants pushed just before its call: every way into
// the pushes enters it with the same arguments, the same items below and the same return offset.
TEST_F(InterpreterTest, AScriptCallOfConstantsGivesTheSameCallFromEveryEntry) {
    Function_Add("interp_seen_frame", InterpTest_SeenFrame, -1, false);
    int seen = -1;
    ASSERT_TRUE(Function_FindIdByName("interp_seen_frame", &seen));
    const int two =
        AddScript("interp_two", {"push.v arg 0", "push.v arg 1", "call " + std::to_string(seen) + " 2", "ret.v"}, 2, 0);
    const int one = AddScript("interp_one", {"push.v arg 0", "call " + std::to_string(seen) + " 1", "ret.v"}, 1, 1);
    // As in the built-in's case: the first pass enters the pair in its middle and the single call
    // at the call, the second runs both from their first pushes.
    const ConstantCallsRun run =
        RunConstantCalls("call " + std::to_string(two) + " 2", "call " + std::to_string(one) + " 1");
    const Outcome &general = run.general, &decoded = run.decoded;
    const std::string& generalSeen = run.generalSeen;
    EXPECT_EQ(decoded.result, "number 50") << decoded.fatal;
    EXPECT_EQ(general.result, decoded.result);
    EXPECT_EQ(s_seen, generalSeen);
    // Each call returns past its own word and id (76, 136); the built-in's own call is the script's
    // third word (its arguments: the script's second, then its first); the items are the 9 and
    // the script's arguments.
    EXPECT_EQ(s_seen, "frames 1 back to 76, at 16 next 24 items 3 args number 10 number 2; "
                      "frames 1 back to 136, at 8 next 16 items 2 args number 30; "
                      "frames 1 back to 76, at 16 next 24 items 3 args number 1 number 2; "
                      "frames 1 back to 136, at 8 next 16 items 2 args number -4; ");
}

TEST_F(InterpreterTest, AnExceptionFromABuiltinLeavesTheRunAndReleasesItsStack) {
    Function_Add("interp_throw", InterpTest_Throw, 1, false);
    int thrower = -1;
    ASSERT_TRUE(Function_FindIdByName("interp_throw", &thrower));
    VMBuffer* buffer =
        Assemble({"push.s \"kept\"", "push.s \"thrown\"", "conv.s.v", "call " + std::to_string(thrower) + " 1"});
    RValue result;
    result.InitUndefined();
    std::string caught;
    try {
        VM_Run(buffer, nullptr, nullptr, nullptr, &result, nullptr, 0, nullptr);
    } catch (const ZDQFLException& e) {
        caught = e.Value().GetStringOrEmpty();
    }
    EXPECT_EQ(caught, "thrown");
    EXPECT_EQ(g_VMCurrentContext, nullptr);
    // The built-in's own records are gone with the throw too.
    EXPECT_EQ(g_StackTraceHead, nullptr);
    EXPECT_EQ(Function_CurrentEntry, nullptr);
    delete buffer;
}

int s_pumped = 0;
void InterpTest_Pump() {
    ++s_pumped;
}

TEST_F(InterpreterTest, EveryFourThousandNinetySixthBranchPumpsTheWindow) {
    // 10,000 passes back to the top, and the branch out: 10,001 branches.
    s_pumped = 0;
    VM_SetMessagePump(InterpTest_Pump);
    const Outcome out = Run({"pushi 10000", "pop.v.i local $a", "top:", "pushl $a", "push.i 0", "set.i.v gt", "bf done",
                             "pushl $a", "pushi 1", "sub.i.v", "pop.v.v local $a", "b top", "done:", "pushl $a"});
    VM_SetMessagePump(nullptr);
    EXPECT_EQ(out.result, "number 0") << out.fatal;
    EXPECT_EQ(s_pumped, 2);
}

// In the debugger loop the debugger is polled every 20,000 instructions, and a pause it asked for
// meanwhile runs a break at the instruction about to run, which then runs as usual.
int s_polls = 0, s_breaks = 0;
bool s_pauseAsked = false;
std::uintptr_t s_breakAt = 0;
void InterpTest_Poll() {
    ++s_polls;
    s_pauseAsked = s_polls == 1;
}
bool InterpTest_PauseAsked() {
    return s_pauseAsked;
}
std::uint32_t InterpTest_Break(std::uintptr_t address) {
    ++s_breaks;
    s_pauseAsked = false;
    s_breakAt = address;
    return 0;
}
const VMDebugHooks kPollingHooks = {InterpTest_Linked, InterpTest_Poll,       InterpTest_Break,
                                    nullptr,           InterpTest_PauseAsked, nullptr};

TEST_F(InterpreterTest, TheDebuggerLoopPollsAndStopsForAPause) {
    s_polls = s_breaks = 0;
    VM_SetDebugHooks(&kPollingHooks);
    const Outcome out = Run({"pushi 10000", "pop.v.i local $a", "top:", "pushl $a", "push.i 0", "set.i.v gt", "bf done",
                             "pushl $a", "pushi 1", "sub.i.v", "pop.v.v local $a", "b top", "done:", "pushl $a"});
    VM_SetDebugHooks(nullptr);
    EXPECT_TRUE(out.ran) << out.fatal;
    EXPECT_EQ(out.result, "number 0");
    // 10 instructions a pass, 10,000 passes: a poll every 20,000 (the count goes on from earlier
    // runs, so four or five), one pause served by one break.
    EXPECT_GE(s_polls, 4);
    EXPECT_LE(s_polls, 5);
    EXPECT_EQ(s_breaks, 1);
    EXPECT_NE(s_breakAt, 0u);
}

TEST_F(InterpreterTest, AVerifiedBlockIsCheckedOnce) {
    VMBuffer* buffer = Assemble({"pushi 1"});
    ASSERT_TRUE(VMBuffer_Verify(buffer));
    buffer->code[3] = 0x30; // damaged after the check: the first answer stands
    EXPECT_TRUE(VMBuffer_Verify(buffer));
    delete buffer;
}

TEST_F(InterpreterTest, TheOldExecutorSwitchRunsNoCode) {
    Script_SetByteCode(0, Assemble({"push.d 7", "pop.v.d global $a"}), "bc_store");
    CCode unit(0, 0);
    ASSERT_NE(unit.bytecode, nullptr);
    RValue result, read;
    result.InitUndefined(), read.InitUnset();
    for (bool executor : {false, true}) {
        g_CoreSettings.codeUnitExecutor = executor;
        Code_Execute(nullptr, nullptr, &unit, &result, 0);
        GlobalObject_GetVariable(slots["$a"], ARRAY_INDEX_NONE, &read, false, 0);
        EXPECT_EQ(Describe(read), executor ? "number 7" : "kind 16777215");
    }
    g_CoreSettings.codeUnitExecutor = true;
    Script_FreeByteCode();
}

// A run whose stack goes far past its first room (3,000 items of 32 bytes, three times 32 KiB)
// still gives the right value, in both loops.
// A script that calls itself without end enters exactly the most frames a run may have, then the
// run stops with the overflow (the frame array grows on the way, by the direct call and the general
// one alike).
TEST_F(InterpreterTest, EndlessRecursionStopsAtTheMostFrames) {
    for (const int argc : {0, 1}) {
        SCOPED_TRACE(argc);
        // With one argument the call passes none: the general call pads it.
        const int self = 100000 + argc;
        AddScript(argc ? "padded" : "endless",
                  {"push.v global $c", "pushi 1", "add.i.v", "pop.v.v global $c", "call " + std::to_string(self) + " 0",
                   "ret.v"},
                  argc, argc);
        const Outcome out =
            Run({"pushi 0", "pop.v.i global $c", "call " + std::to_string(self) + " 0", "popz.v", "push.v global $c"});
        EXPECT_FALSE(out.ran);
        EXPECT_EQ(out.fatal, "Stack overflow");
        EXPECT_EQ(Run({"push.v global $c"}).result, "number 10000");
    }
}

TEST_F(InterpreterTest, ADeepStackGrowsAndKeepsItsValues) {
    std::vector<std::string> lines(3000, "push.d 1");
    lines.insert(lines.end(), 2999, "add.d.d");
    EXPECT_EQ(Run(lines).result, "number 3000");
    VM_SetDebugHooks(&kLinkedHooks);
    EXPECT_EQ(Run(lines).result, "number 3000");
    VM_SetDebugHooks(nullptr);
}

// Element references (pointer values that compiled code and the array built-ins hand out for
// writing) are followed by a stack-top access, pushaf and pushac. In wallpaper mode each is honoured
// once: its token must be the current one (a check raises it by 16), else the global object stands
// in its place. The struct's $c is 1, the global $c is 2; the array is [7, 8].
struct ReferenceCase {
    const char* name;
    bool wallpaper;
    bool stale; // the reference carries a token other than the current one
    bool toArray;
    std::vector<std::string> code;
    const char* result;
    bool reported;
    unsigned checks; // token checks made in wallpaper mode
};
const ReferenceCase kReferenceCases[] = {
    {"a struct member through a reference",
     true,
     false,
     false,
     {"push.v arg 0", "push.v stacktop $c"},
     "number 1",
     false,
     1},
    {"a stale reference reads the global object",
     true,
     true,
     false,
     {"push.v arg 0", "push.v stacktop $c"},
     "number 2",
     false,
     1},
    {"outside wallpaper mode no token is checked",
     false,
     true,
     false,
     {"push.v arg 0", "push.v stacktop $c"},
     "number 1",
     false,
     0},
    {"a reference is honoured once",
     true,
     false,
     false,
     {"push.v arg 0", "push.v stacktop $c", "pop.v.v local $a", "push.v arg 0", "push.v stacktop $c", "pushl $a",
      "add.v.v"},
     "number 3",
     false,
     2},
    {"pushaf reads the referenced array",
     true,
     false,
     true,
     {"push.v arg 0", "pushi 1", "pushaf"},
     "number 8",
     false,
     1},
    {"pushaf of a stale reference finds no array",
     true,
     true,
     true,
     {"push.v arg 0", "pushi 1", "pushaf"},
     "undefined",
     true,
     1},
    {"pushac grows the referenced array",
     true,
     false,
     true,
     {"push.d 5", "conv.d.v", "push.v arg 0", "pushi 1", "pushac", "pushi 3", "popaf"},
     "undefined",
     false,
     1},
    {"pushac of a stale reference finds no array",
     true,
     true,
     true,
     {"push.v arg 0", "pushi 3", "pushac"},
     "undefined",
     true,
     1},
};

TEST_F(InterpreterTest, ElementReferencesAndTheirWallpaperTokenByTheirTable) {
    const bool wallpaper = g_CoreSettings.wallpaper;
    ZDObjectBase* object = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    GC_PinObject(object);
    RValue one, two;
    one.InitNumber(1), two.InitNumber(2);
    Variable_SetOnObject(object, slots["$c"], ARRAY_INDEX_NONE, &one);
    GlobalObject_SetVariable(slots["$c"], ARRAY_INDEX_NONE, &two);
    for (const ReferenceCase& k : kReferenceCases)
        for (const bool debuggerLoop : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (debuggerLoop ? " (debugger loop)" : ""));
            RValue element;
            element.InitObject(object);
            if (k.toArray) {
                element.InitUnset();
                element.kind = VALUE_ARRAY;
                element.pArray = Array_Create();
                RValue seven, eight;
                seven.InitNumber(7), eight.InitNumber(8);
                Array_StoreElement(element, seven, nullptr, 0);
                Array_StoreElement(element, eight, nullptr, 1);
            }
            g_CoreSettings.wallpaper = k.wallpaper;
            RValue reference;
            reference.InitPtr(&element);
            reference.flags = g_ArrayRefToken + (k.stale ? 1 : 0);
            const std::uint32_t token = g_ArrayRefToken;
            VM_SetDebugHooks(debuggerLoop ? &kLinkedHooks : nullptr);
            const Outcome out = Run(k.code, {reference});
            VM_SetDebugHooks(nullptr);
            g_CoreSettings.wallpaper = wallpaper;
            EXPECT_TRUE(out.ran) << out.fatal;
            EXPECT_EQ(out.result, k.result);
            EXPECT_EQ(out.reported, k.reported);
            EXPECT_EQ(g_ArrayRefToken - token, 16 * k.checks);
            if (k.toArray) {
                // pushac wrote through the reference: its element 1 became an array, grown to hold 5
                // at index 3; a refused reference left the array as it was.
                const RValue* nested = element.ArrayElementOrNull(1);
                ASSERT_NE(nested, nullptr);
                const bool grown = std::string(k.code.back()) == "popaf" && !k.stale;
                EXPECT_EQ(nested->Kind(), grown ? VALUE_ARRAY : VALUE_REAL);
                if (grown) {
                    EXPECT_EQ(ArrayPayload::Length(nested->pArray), 4);
                }
            }
            element.Release();
        }
    GC_UnpinObject(object);
}

// A value stack's room: its first from the pool of 32 KiB blocks, then 16 KiB more at each growth;
// the pool block goes back to the pool, a grown room to the memory manager. By the items pushed:
// the room then, and the pool's blocks in use meanwhile.
TEST(VMStackTest, RoomGrowsFromAPoolBlockInSixteenKiBSteps) {
    const struct {
        std::size_t items, room;
        std::size_t blocksInUse;
    } kCases[] = {{1, 1, 0}, {2, 1024, 1}, {1024, 1024, 1}, {1025, 1536, 0}, {1537, 2048, 0}, {5000, 5120, 0}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.items);
        const VMStackPoolCounts before = VMStackPool_Counts();
        {
            VMStack stack;
            VMCell cell;
            cell.v.InitNumber(0);
            cell.type = VM_VARIABLE;
            for (std::size_t i = 0; i < k.items; ++i) {
                cell.v.val = double(i);
                stack.push_back(cell);
            }
            EXPECT_EQ(std::size_t(stack.limit() - stack.data()), k.room);
            EXPECT_EQ(VMStackPool_Counts().used - before.used, k.blocksInUse);
            // Growth kept every item.
            EXPECT_EQ(stack[k.items - 1].v.val, double(k.items - 1));
            EXPECT_EQ(stack[0].v.val, 0.0);
        }
        // Every block is back (a first block may have needed a chunk of 31 more).
        const VMStackPoolCounts after = VMStackPool_Counts();
        EXPECT_EQ(after.used, before.used);
        EXPECT_EQ(after.free, before.free + 31 * (after.chunks - before.chunks));
    }
}

// The pool carves a chunk into 31 blocks when it has none free, hands each out once (zero-filled
// when asked) and takes back only its own; another block is freed instead.
TEST(VMStackTest, ThePoolCarvesChunksOfThirtyOneBlocks) {
    const VMStackPoolCounts before = VMStackPool_Counts();
    std::vector<void*> blocks;
    for (std::size_t k = 0; k < before.free + 1; ++k) blocks.push_back(VMStackPool_Acquire(k == 0));
    const VMStackPoolCounts full = VMStackPool_Counts();
    EXPECT_EQ(full.chunks, before.chunks + 1);
    EXPECT_EQ(full.free, 30u);
    EXPECT_EQ(full.used, before.used + before.free + 1);
    const auto* first = static_cast<const std::uint8_t*>(blocks[0]);
    EXPECT_EQ(std::count(first, first + kVMStackBlockBytes, 0), std::ptrdiff_t(kVMStackBlockBytes));
    for (void* b : blocks) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % kVMStackBlockBytes, 0u);
    std::sort(blocks.begin(), blocks.end());
    EXPECT_EQ(std::adjacent_find(blocks.begin(), blocks.end()), blocks.end());
    VMStackPool_Release(::operator new(kVMStackBlockBytes));
    EXPECT_EQ(VMStackPool_Counts().free, 30u);
    for (void* b : blocks) VMStackPool_Release(b);
    EXPECT_EQ(VMStackPool_Counts().used, before.used);
    EXPECT_EQ(VMStackPool_Counts().free, before.free + 31);
}

// -trace logs each run of a code unit by name; the bad-references switch leaves out the reports of
// undefined targets (the read still gives undefined) but not the errors of unset ones.
TEST_F(InterpreterTest, TheTraceAndBadReferencesSwitches) {
    Script_SetByteCode(0, Assemble({"push.d 7", "conv.d.v"}), "bc_traced");
    CCode unit(0, 0);
    RValue result;
    result.InitUndefined();
    for (bool trace : {false, true}) {
        quiet.text.clear();
        g_CoreSettings.trace = trace;
        EXPECT_TRUE(CCode_Run(&unit, nullptr, nullptr, &result, nullptr, 0, nullptr));
        EXPECT_EQ(quiet.text.find("script = bc_traced\n") != std::string::npos, trace) << quiet.text;
    }
    g_CoreSettings.trace = false;
    result.Release();
    Script_FreeByteCode();

    // A traced run names each script it calls, by the general call and by the decoded one.
    const int callee = AddScript("bc_callee", {"push.d 1", "conv.d.v", "ret.v"}, 0, 1);
    for (bool trace : {false, true}) {
        quiet.text.clear();
        g_CoreSettings.trace = trace;
        EXPECT_EQ(Run({"call " + std::to_string(callee) + " 0"}).result, "number 1");
        EXPECT_EQ(quiet.text.find("script call = bc_callee\n") != std::string::npos, trace) << quiet.text;
    }
    g_CoreSettings.trace = false;

    const std::vector<std::string> undefinedTarget = {"push.v arg 0", "push.v stacktop $a"};
    EXPECT_TRUE(Run(undefinedTarget).reported);
    VM_SetIgnoreBadReferences(true);
    const Outcome ignored = Run(undefinedTarget);
    EXPECT_TRUE(ignored.ran);
    EXPECT_FALSE(ignored.reported);
    EXPECT_EQ(ignored.result, "undefined");
    VM_SetIgnoreBadReferences(false);
}

} // namespace

namespace {

class IntrinsicTest : public InterpreterTest {
protected:
    test_support::TestConsole debug;
    void SetUp() override {
        InterpreterTest::SetUp();
        Intrinsics_Register();
    }
    std::string Call(const char* name, const std::vector<std::string>& before = {}, int argc = 0) {
        int id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        std::vector<std::string> code = before;
        code.push_back("call " + std::to_string(id) + " " + std::to_string(argc));
        const Outcome out = Run(code);
        return out.ran ? out.result : out.fatal;
    }
};

TEST_F(IntrinsicTest, TheScopeIntrinsicsGiveTheirValues) {
    EXPECT_EQ(Call("@@Null@@"), "kind 12");
    EXPECT_EQ(Call("@@NullObject@@"), "kind 6");
    EXPECT_EQ(Call("@@Global@@"), "kind 6");
    // typeof reads a null and an empty object value alike.
    int null = -1, nullObject = -1;
    ASSERT_TRUE(Function_FindIdByName("@@Null@@", &null));
    ASSERT_TRUE(Function_FindIdByName("@@NullObject@@", &nullObject));
    for (int id : {null, nullObject})
        EXPECT_EQ(Call("@@typeof@@", {"call " + std::to_string(id) + " 0"}, 1), "string object");
    RValue global;
    global.InitUndefined();
    int globalId = -1;
    ASSERT_TRUE(Function_FindIdByName("@@GlobalScope@@", &globalId));
    F_GlobalScope(global, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(global.pObject, g_GlobalObject);
}

TEST_F(IntrinsicTest, TestOutputAndFailuresKeepPercentSigns) {
    consoles.To(g_DebugConsole, &debug);
    Call("$PRINT", {"push.s \"100% %d\"", "conv.s.v"}, 1);
    EXPECT_EQ(debug.text, "100% %d");
    // Off the main thread a report is printed, not raised.
    Runner_ClearMainThreadMark();
    for (const char* name : {"$FAIL", "$ERROR", "ERROR", "testFailed"}) {
        SCOPED_TRACE(name);
        int id = -1;
        ASSERT_TRUE(Function_FindIdByName(name, &id));
        RValue text;
        text.InitUndefined();
        text.SetString("50% off");
        RValue result;
        result.InitUndefined();
        F_TestFail(result, nullptr, nullptr, 1, &text);
        EXPECT_EQ(Errors(), std::vector<std::string>{"50% off"});
        EXPECT_EQ(g_FunctionTable[id].function, &F_TestFail);
        text.Release();
    }
}

TEST_F(IntrinsicTest, RegisteringTwiceIsReported) {
    Intrinsics_Register();
    const std::vector<std::string> errors = Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), "Function_Add being called twice for the same function name @@NewQFLObject@@");
}

} // namespace

namespace {

// try/catch/finally of byte code: the hook takes the catch and finally offsets (labels below).
class TryTest : public IntrinsicTest {
protected:
    std::string Id(const char* name) {
        int id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        return std::to_string(id);
    }
    // "hook C F" pushes the two offsets of labels C and F (or -1) and calls @@try_hook@@.
    std::vector<std::string> Expand(const std::vector<std::string>& lines, const std::map<std::string, int>& at) {
        std::vector<std::string> out;
        for (const std::string& line : lines) {
            if (line.rfind("hook ", 0) == 0) {
                std::istringstream in(line.substr(5));
                std::string c, f;
                in >> c >> f;
                for (const std::string& t : {c, f}) {
                    out.push_back("push.i " + std::to_string(t == "-" ? -1 : at.at(t)));
                    out.push_back("conv.i.v");
                }
                // The arguments go first on top: swap them into order.
                out.push_back("dupswap.v 1 1");
                out.push_back("call " + Id("@@try_hook@@") + " 2");
                out.push_back("popz.v");
            } else if (line.rfind("intrinsic ", 0) == 0) {
                std::istringstream in(line.substr(10));
                std::string name, argc;
                in >> name >> argc;
                out.push_back("call " + Id(name.c_str()) + " " + argc);
            } else {
                out.push_back(line);
            }
        }
        return out;
    }
    // Two passes: the first finds the labels' offsets, the second uses them.
    Outcome RunTry(const std::vector<std::string>& lines) { return Run(Resolve(lines)); }
    std::vector<std::string> Resolve(const std::vector<std::string>& lines) {
        std::map<std::string, int> at;
        for (const std::string& line : lines)
            if (!line.empty() && line.back() == ':') at[line.substr(0, line.size() - 1)] = 0;
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::string> code = Expand(lines, at);
            std::vector<std::uint8_t> bytes;
            std::string error;
            // Each label's offset: assemble up to it.
            for (auto& [label, offset] : at) {
                std::vector<std::string> head;
                for (const std::string& l : code) {
                    if (l == label + ":") break;
                    head.push_back(l);
                }
                EXPECT_TRUE(qfbuild::AssembleByteCode(Slots(head), bytes, error, InterpTest_StringIndex)) << error;
                offset = int(bytes.size());
            }
        }
        return Expand(lines, at);
    }
};

TEST_F(TryTest, ThrownValuesReachTheirCatchAndFinally) {
    struct Case {
        const char* name;
        std::vector<std::string> code;
        const char* result;
    };
    const std::vector<Case> cases = {
        {"a thrown number reaches the catch on top of the stack",
         {"hook catch -", "push.d 5", "conv.d.v", "intrinsic @@throw@@ 1", "pushi 0", "exit",
          "catch:", "intrinsic @@finish_catch@@ 0", "popz.v", "pushi 1", "add.i.v"},
         "number 6"},
        {"the protected code ends normally without the catch",
         {"hook catch -", "intrinsic @@try_unhook@@ 0", "popz.v", "pushi 7", "exit", "catch:", "pushi 8"},
         "int32 7"},
        {"a throw in the catch goes to the finally",
         {"hook catch fin", "push.d 1", "conv.d.v", "intrinsic @@throw@@ 1", "exit", "catch:", "push.d 2", "conv.d.v",
          "intrinsic @@throw@@ 1", "exit", "fin:"},
         "number 2"},
        {"a throw from a called script unwinds its frame",
         {"hook catch -", "push.d 3", "conv.d.v", "call 100000 1", "exit", "catch:"},
         "number 30"},
        {"a reference error reaches the catch as an error object",
         {"hook catch -", "pop.x global $d", "exit", "catch:", "push.v stacktop $message"},
         "string Cannot find variable to delete"},
        {"a throw in byte code called from native code reaches the outer catch",
         {"hook catch -", "push.d 4", "conv.d.v", "intrinsic interp_relay 1", "exit", "catch:"},
         "number 40"},
        {"a native exception from a built-in is caught",
         {"hook catch -", "push.s \"native\"", "conv.s.v", "intrinsic interp_throw 1", "exit", "catch:"},
         "string native"},
        // A called script's tries go with its frame: a later throw reaches the caller's own catch.
        {"a try left open by a called script ends with its return",
         {"hook catch -", "call 100001 0", "popz.v", "push.d 7", "conv.d.v", "intrinsic @@throw@@ 1", "exit",
          "catch:", "intrinsic @@finish_catch@@ 0", "popz.v", "pushi 1", "add.i.v"},
         "number 8"},
        {"a called script catches its own throw, then the caller catches its",
         {"hook catch -", "call 100002 0", "pop.v.v local $a", "push.d 7", "conv.d.v", "intrinsic @@throw@@ 1", "exit",
          "catch:", "pushl $a", "add.v.v"},
         "number 16"},
    };
    Function_Add("interp_throw", InterpTest_Throw, 1, false);
    Function_Add("interp_relay", InterpTest_Relay, 1, false);
    // Script 0 throws ten times its argument.
    AddScript("thrower", {"push.v arg 0", "push.d 10", "mul.d.v", "call " + Id("@@throw@@") + " 1", "ret.v"}, 1, 0);
    // Script 1 hooks a try and returns inside it; script 2 throws 9 and returns what it caught.
    AddScript("leaves_a_try",
              Resolve({"hook catch -", "push.d 5", "conv.d.v", "ret.v", "catch:", "push.d 100", "conv.d.v", "ret.v"}),
              0, 1);
    AddScript("catches_its_own",
              Resolve({"hook catch -", "push.d 9", "conv.d.v", "intrinsic @@throw@@ 1", "exit",
                       "catch:", "intrinsic @@finish_catch@@ 0", "popz.v", "ret.v"}),
              0, 2);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Outcome out = RunTry(k.code);
        EXPECT_EQ(out.result, k.result) << out.fatal;
        PendingException.pending = false;
        PendingException.value.Release();
        PendingException.value.InitUndefined();
    }
}

// Every row of the intrinsic table called from byte code: the first argument is pushed last.
TEST_F(TryTest, EveryIntrinsicRunsFromByteCode) {
    struct Case {
        std::vector<std::string> code;
        const char* result;
        bool reported;
    };
    const std::vector<Case> cases = {
        {{"push.d 20", "conv.d.v", "push.d 10", "conv.d.v", "intrinsic @@NewQFLArray@@ 2", "pushi 0", "pushaf"},
         "number 10",
         false},
        {{"push.d 5", "conv.d.v", "push.s \"message\"", "conv.s.v", "intrinsic @@NewObject@@ 2",
          "push.v stacktop $message"},
         "number 5",
         false},
        {{"intrinsic @@NewQFLObject@@ 0"}, "kind 6", false},
        // A struct's property by a keyed store, read back by slot; the object form of with runs its body.
        {{"intrinsic @@NewObject@@ 0", "pop.v.v local $a", "push.v local $a", "push.s \"message\"", "conv.s.v",
          "push.d 4", "conv.d.v", "pop.v.v keyed 0", "push.v local $a", "word 0xBA800002", "word 0xBB000000",
          "push.v local $a", "push.v stacktop $message"},
         "number 4",
         false},
        {{"push.d 1", "conv.d.v", "intrinsic @@NewQFLArray@@ 1", "intrinsic @@typeof@@ 1"},
         "string [[unknown]]",
         false},
        {{"push.d 1", "conv.d.v", "intrinsic @@delete@@ 1"}, "undefined", false},
        {{"push.d 1", "conv.d.v", "push.d 2", "conv.d.v", "intrinsic @@instanceof@@ 2"}, "bool 0", true},
        {{"push.d 1", "conv.d.v", "intrinsic @@new@@ 1"}, "undefined", true},
        // No object 0 exists: the result holds no object, and no instance is no error.
        {{"push.d 0", "conv.d.v", "intrinsic @@GetInstance@@ 1"}, "kind 6", false},
        {{"intrinsic @@This@@ 0"}, "kind 6", false},
        {{"intrinsic @@Other@@ 0"}, "kind 6", false},
        {{"intrinsic @@GlobalScope@@ 0"}, "kind 6", false},
        {{"push.v arg 0", "push.v arg 0", "intrinsic @@NewProperty@@ 2"}, "kind 6", false},
        {{"intrinsic @@SetStatic@@ 0"}, "undefined", false},
        {{"push.v arg 0", "intrinsic exception_unhandled_handler 1"}, "undefined", false},
        {{"push.s \"x\"", "conv.s.v", "intrinsic ERROR 1"}, "undefined", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code.back());
        const Outcome out = RunTry(k.code);
        EXPECT_TRUE(out.ran) << out.fatal;
        EXPECT_EQ(out.result, k.result);
        EXPECT_EQ(out.reported, k.reported);
    }
}

TEST_F(TryTest, ByteCodeThrowsReachACompiledCatcher) {
    // Script 0 throws its argument; no byte-code handler is open.
    AddScript("thrower", {"push.v arg 0", "call " + Id("@@throw@@") + " 1", "ret.v"}, 1, 0);
    EnterLoadedGame();
    RValue arg, result;
    arg.InitUndefined(), result.InitUndefined();
    arg.SetString("lost");
    std::string message;
    try {
        Script_Call(100000, nullptr, nullptr, 1, &result, &arg);
    } catch (const ZDQFLException& e) {
        message = MemberText(e.Value(), "message");
    }
    EXPECT_EQ(message.rfind("Unable to find a handler for exception lost", 0), 0u) << message;
    EXPECT_EQ(g_VMCurrentContext, nullptr);
    arg.Release();
    PendingException.pending = false;
}

TEST_F(TryTest, FunctionValuesCallByteCodeWithTheirSelf) {
    // Script 0 answers self.a + its argument.
    AddScript("adda", {"push.v self $a", "push.v arg 0", "add.v.v", "ret.v"}, 1, 0);
    RValue method, call;
    method.InitUndefined(), call.InitUndefined();
    ASSERT_TRUE(Method_FromFunctionId(100000, &method));
    auto makeStruct = [&](double a) {
        ZDObjectBase* object = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        GC_PinObject(object);
        RValue v;
        v.InitNumber(a);
        Variable_SetOnObject(object, slots["$a"], ARRAY_INDEX_NONE, &v);
        return object;
    };
    ZDObjectBase* receiver = makeStruct(5);
    ZDObjectBase* bound = makeStruct(10);
    RValue receiverValue;
    receiverValue.InitObject(receiver);
    const std::vector<std::string> code = {"push.d 2", "conv.d.v", "push.v arg 0", "push.v arg 1", "callv 1"};
    // Unbound, the receiver is self; bound, the bound struct is.
    EXPECT_EQ(Run(code, {receiverValue, method}).result, "number 7");
    auto* ref = static_cast<CScriptRef*>(method.pObject);
    ScriptRef_SetBoundSelf(ref, bound);
    EXPECT_EQ(Run(code, {receiverValue, method}).result, "number 12");
    // Compiled code calls the same method value.
    RValue two;
    two.InitNumber(2);
    RValue* argv[] = {&two};
    Method_Call(nullptr, nullptr, call, 1, method, argv);
    EXPECT_EQ(Describe(call), "number 12");
    method.Release();
    GC_UnpinObject(receiver);
    GC_UnpinObject(bound);
}

// A call through a function value by its id takes a method value as `method` makes it (unbound:
// the receiver is self); a bound method's other is the receiver; an id that names nothing and a
// method with no function are reported and give undefined.
TEST_F(TryTest, FunctionValuesByIdAndTheirReports) {
    AddScript("adda", {"push.v self $a", "push.v arg 0", "add.v.v", "ret.v"}, 1, 0);
    AddScript("othera", {"push.v other $a", "ret.v"}, 1, 1);
    ZDObjectBase* receiver = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    ZDObjectBase* bound = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    GC_PinObject(receiver);
    GC_PinObject(bound);
    RValue five;
    five.InitNumber(5);
    Variable_SetOnObject(receiver, slots["$a"], ARRAY_INDEX_NONE, &five);
    RValue receiverValue, boundOther, empty, id, badId;
    receiverValue.InitObject(receiver);
    ASSERT_TRUE(Method_FromFunctionId(100001, &boundOther));
    ScriptRef_SetBoundSelf(static_cast<CScriptRef*>(boundOther.pObject), bound);
    RValue_InitEmptyMethod(&empty);
    id.InitNumber(100000);
    badId.InitNumber(500000);
    const std::vector<std::string> code = {"push.d 2", "conv.d.v", "push.v arg 0", "push.v arg 1", "callv 1"};
    const struct {
        const char* what;
        const RValue* callee;
        const char* result;
        bool reported;
    } cases[] = {
        {"a script id", &id, "number 7", false},
        {"a bound method", &boundOther, "number 5", false},
        {"an id naming nothing", &badId, "undefined", true},
        {"a method with no function", &empty, "undefined", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const Outcome out = Run(code, {receiverValue, *k.callee});
        EXPECT_TRUE(out.ran) << out.fatal;
        EXPECT_EQ(out.result, k.result);
        EXPECT_EQ(out.reported, k.reported);
    }
    // A pointer value is never taken for the object a receiver names: self stays the running one
    // (none here), whose member the script then cannot read.
    RValue pointer;
    pointer.InitPtr(&five);
    const Outcome out = Run(code, {pointer, id});
    EXPECT_FALSE(out.ran);
    EXPECT_EQ(out.fatal.rfind("Push :: Execution Error - Variable Get -1.a(", 0), 0u) << out.fatal;
    boundOther.Release();
    GC_UnpinObject(receiver);
    GC_UnpinObject(bound);
}

TEST_F(TryTest, StaticsLinkToTheParentConstructor) {
    // Script 0 (the parent) marks its statics; script 1 links its own to them.
    AddScript("Parent", {"setstatic", "pushi 0"}, 0, 0);
    AddScript("Child", {"push.i 100000", "conv.i.v", "call " + Id("@@CopyStatic@@") + " 1", "isstaticok"}, 0, 1);
    RValue result;
    result.InitUndefined();
    ASSERT_TRUE(CCode_Run(Script_Get(0)->GetCode(), nullptr, nullptr, &result, nullptr, 0, nullptr));
    ASSERT_TRUE(CCode_Run(Script_Get(1)->GetCode(), nullptr, nullptr, &result, nullptr, 0, nullptr));
    EXPECT_EQ(Describe(result), "bool 0"); // each unit keeps its own flag
    ZDObjectBase* parent = Script_Get(0)->GetCode()->staticsObject;
    ZDObjectBase* child = Script_Get(1)->GetCode()->staticsObject;
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_pPrototype, parent);
    EXPECT_STREQ(child->m_pClassName, "Child");
    EXPECT_EQ(Script_Get(1)->staticsObject, child);
    // Outside byte code the intrinsic has no unit to link.
    F_CopyStatic(result, nullptr, nullptr, 0, nullptr);
    result.Release();
}

TEST_F(TryTest, WithoutAHandlerAThrownTextIsReported) {
    const Outcome out = RunTry({"push.s \"lost\"", "conv.s.v", "intrinsic @@throw@@ 1"});
    EXPECT_TRUE(out.reported);
    PendingException.pending = false;
}

} // namespace
