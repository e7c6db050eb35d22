// Small scripts written twice, once as byte code and once as compiled code through the facade:
// for the same arguments both give the same value. (Where the two sets of rules differ, such as a
// remainder by a divisor below 1e-10, which byte code refuses, no pair is given.)
#include "support/ScriptTestSupport.h"

#include "Files/Code/Interpreter.h"
#include "app/rt/qf.h"
#include "builder/ByteCode.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The compiled half of each pair takes its arguments through qf::Script and hands its value back
// through s.ret; the byte-code half sits in the scripts table of the test under the same short
// name. A change to what one half computes needs the same change in the other.
QF_SCRIPT(same_sum) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(s.arg(0) + s.arg(1));
}
QF_SCRIPT(same_difference) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(s.arg(0) - s.arg(1));
}
QF_SCRIPT(same_product) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(s.arg(0) * s.arg(1));
}
QF_SCRIPT(same_quotient) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(s.arg(0) / s.arg(1));
}
QF_SCRIPT(same_remainder) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(s.arg(0) % s.arg(1));
}
QF_SCRIPT(same_less) {
    qf::Script s(__func__, self, other, result, argc, argv);
    // The kind of the answer matters as well as its truth: Text prints "bool true" and "number 1"
    // differently, so this must give the same kind as set.v.v does in byte code.
    return s.ret(qf::V(s.arg(0) < s.arg(1)));
}
QF_SCRIPT(same_equal) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(qf::V(s.arg(0) == s.arg(1)));
}
// The larger of the two through a branch.
QF_SCRIPT(same_larger) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (s.arg(0) > s.arg(1)) return s.ret(s.arg(0));
    return s.ret(s.arg(1));
}

// 1 + 2 + ... + n through two locals and a loop.
QF_SCRIPT(same_triangle) {
    qf::Script s(__func__, self, other, result, argc, argv);
    qf::V total(0.0);
    qf::V n = s.arg(0);
    // The loop tests before it adds, so -3 gives 0 without a turn. 10 gives 55, and 2.5 gives 2.5
    // + 1.5 + 0.5 = 4.5, because the step is 1 whatever the fraction.
    while (n > qf::V(0)) {
        total = total + n;
        n = n - qf::V(1);
    }
    return s.ret(total);
}

// Puts kind and content into one string, so that a single comparison checks both and a failure
// shows them.
std::string Text(const RValue& v) {
    char text[64];
    switch (v.Kind()) {
        case VALUE_REAL:
            // Seventeen significant digits tell any two different finite doubles apart, so a
            // difference in the last bit fails the test.
            std::snprintf(text, sizeof text, "number %.17g", v.val);
            return text;
        case VALUE_BOOL:
            return v.val != 0 ? "bool true" : "bool false";
        case VALUE_STRING:
            return "string " + std::string(v.GetStringOrEmpty());
        default:
            std::snprintf(text, sizeof text, "kind %u", v.Kind());
            return text;
    }
}

class SameResultsTest : public ScriptTest {};

TEST_F(SameResultsTest, ByteCodeAndCompiledCodeAgree) {
    Runner_MarkMainThread();
    struct Script {
        const char* name;
        CompiledScript compiled;
        std::vector<std::string> code;
        bool ownPairsOnly = false; // runs only the pairs named for it
    };
    const std::vector<std::string> args = {"push.v arg 0", "push.v arg 1"};
    // Argument 0 is pushed first and is therefore the left operand, which matters for sub, div,
    // mod and the relations. binary("sub") gives push.v arg 0, push.v arg 1, sub.v.v; with no
    // ret.v, the value left by the last instruction is the one compared.
    auto binary = [&](const char* op) {
        std::vector<std::string> code = args;
        code.push_back(std::string(op) + ".v.v");
        return code;
    };
    auto compare = [&](const char* relation) {
        std::vector<std::string> code = args;
        code.push_back(std::string("set.v.v ") + relation);
        return code;
    };
    // In the triangle code local 100000 counts n down and local 100001 holds the total. The type
    // suffixes name the top of the stack first: sub.i.v takes the integer 1 from the variable
    // below it.
    const std::vector<Script> scripts = {
        {"sum", qfl_Script_same_sum, binary("add")},
        {"difference", qfl_Script_same_difference, binary("sub")},
        {"product", qfl_Script_same_product, binary("mul")},
        {"quotient", qfl_Script_same_quotient, binary("div")},
        {"remainder", qfl_Script_same_remainder, binary("mod")},
        {"less", qfl_Script_same_less, compare("lt")},
        {"equal", qfl_Script_same_equal, compare("eq")},
        {"larger",
         qfl_Script_same_larger,
         {"push.v arg 0", "push.v arg 1", "set.v.v gt", "bf second", "push.v arg 0", "ret.v", "second:", "push.v arg 1",
          "ret.v"}},
        {"triangle",
         qfl_Script_same_triangle,
         {"push.v arg 0",
          "pop.v.v local 100000",
          "push.d 0",
          "pop.v.d local 100001",
          "top:",
          "push.v local 100000",
          "push.i 0",
          "set.i.v gt",
          "bf done",
          "push.v local 100001",
          "pushl 100000",
          "add.v.v",
          "pop.v.v local 100001",
          "pushl 100000",
          "pushi 1",
          "sub.i.v",
          "pop.v.v local 100000",
          "b top",
          "done:",
          "pushl 100001",
          "ret.v"},
         true},
    };
    auto number = [](double d) {
        RValue v;
        v.InitNumber(d);
        return v;
    };
    auto text = [](const char* t) {
        RValue v;
        v.InitUndefined();
        v.SetString(t);
        return v;
    };
    struct Arguments {
        RValue a, b;
        const char* only; // null: every script; else the one script the pair is valid for
    };
    // The pairs state no expected value, only that both halves agree: for 1 and 1.000001 either
    // answer to "equal" passes if both give it. A name in the last field that matches no script
    // would make its pair run nowhere, without a failure.
    std::vector<Arguments> pairs = {{number(7), number(2), nullptr},        {number(-7.5), number(2), nullptr},
                                    {number(0.1), number(0.3), nullptr},    {number(1e300), number(1e-3), nullptr},
                                    {text("ab"), text("cd"), "sum"},        {number(3), text("ab"), "product"},
                                    {text("abc"), text("abd"), "less"},     {text("x"), text("x"), "equal"},
                                    {number(1), number(1.000001), "equal"}, {number(10), number(0), "triangle"},
                                    {number(2.5), number(0), "triangle"},   {number(-3), number(0), "triangle"}};
    for (const Script& s : scripts) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(qfbuild::AssembleByteCode(s.code, bytes, error)) << error;
        VMBuffer buffer(bytes.data(), std::uint32_t(bytes.size()), 0, 2, 2);
        for (Arguments& p : pairs) {
            // A pair for "sum" runs with sum alone. A pair with null runs with every script except
            // triangle, whose ownPairsOnly asks for a pair that names it.
            if ((p.only || s.ownPairsOnly) && (!p.only || std::string(p.only) != s.name)) continue;
            SCOPED_TRACE(std::string(s.name) + " of " + Text(p.a) + ", " + Text(p.b));
            RValue values[2] = {p.a, p.b};
            // Compiled code takes an array of pointers, VM_Run the values themselves in a row;
            // both are given the same two values.
            RValue* pointers[2] = {&values[0], &values[1]};
            RValue compiled, interpreted;
            compiled.InitUndefined(), interpreted.InitUndefined();
            s.compiled(nullptr, nullptr, compiled, 2, pointers);
            // The flag covers only the byte-code run and is cleared before the checks. A failed
            // run shows through ran, with its reason from VM_LastFatalText.
            g_ErrorSuppress = true;
            const bool ran = VM_Run(&buffer, nullptr, nullptr, nullptr, &interpreted, nullptr, 2, values);
            g_ErrorSuppress = false;
            EXPECT_TRUE(ran) << VM_LastFatalText();
            EXPECT_EQ(Text(interpreted), Text(compiled));
            // Results can be strings, as "ab" + "cd" is, so both are released in each round; the
            // pairs serve all scripts and are released once after the loops.
            compiled.Release(), interpreted.Release();
        }
    }
    for (Arguments& p : pairs) p.a.Release(), p.b.Release();
}

} // namespace
