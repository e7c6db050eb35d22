// The argument variables (`argument`, `argument0`..`argument15`, `argument_count`) read and written
// from hand-compiled scripts: each script's own call is what they see, nested calls and unwinding
// give the caller's back, and outside any call there is nothing to read.
#include "support/BuiltinFixture.h"

#include "app/rt/qf.h"
#include "Files/Code/Exception.h"

#include <functional>

namespace {

class ArgumentsTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Variable_BuiltIn_Init();
    }
    // The variable service as compiled code uses it, for the call that runs now.
    std::string Get(const char* name, int index = ARRAY_INDEX_NONE) {
        RValue out;
        out.InitUnset();
        if (!BuiltinVariable_Get(nullptr, Slot(name), index, &out)) return "refused";
        return Show(Keep(out));
    }
    bool Set(const char* name, RValue value, int index = ARRAY_INDEX_NONE) {
        return BuiltinVariable_Set(nullptr, Slot(name), index, &value);
    }
    static int Slot(const char* name) {
        const int slot = BuiltinVariable_Find(name);
        EXPECT_GE(slot, 0) << name;
        return slot;
    }
};

// The body of the one compiled script the tests call; it sees its own qf::Script.
std::function<void(qf::Script&)> g_body;

QF_SCRIPT(probe) {
    qf::Script s(__func__, self, other, result, argc, argv);
    g_body(s);
    return s.ret();
}

template <class... A> void CallProbe(A&&... a) {
    qf::CallScript(qf::Ctx{nullptr, nullptr}, &qfl_Script_probe, std::forward<A>(a)...);
}

TEST_F(ArgumentsTest, ReadsOfTheRunningCall) {
    struct Case {
        const char* name;
        int index;
        const char* expected;
    };
    const Case cases[] = {
        {"argument_count", ARRAY_INDEX_NONE, "3"},
        {"argument0", ARRAY_INDEX_NONE, "10"},
        {"argument1", ARRAY_INDEX_NONE, "\"two\""},
        {"argument2", ARRAY_INDEX_NONE, "[7,8]"},
        {"argument2", 1, "8"},                        // an element of an array argument
        {"argument3", ARRAY_INDEX_NONE, "undefined"}, // not given: undefined, no error
        {"argument15", ARRAY_INDEX_NONE, "undefined"},
        {"argument", 0, "10"},
        {"argument", 2, "[7,8]"},
        {"argument", 3, "refused"}, // not below the count
        {"argument", -1, "refused"},
        {"argument", ARRAY_INDEX_NONE, "refused"}, // the whole of `argument` is no value
    };
    const RValue array = Arr({7, 8});
    std::vector<std::string> seen;
    g_body = [&](qf::Script&) {
        for (const Case& c : cases) seen.push_back(Get(c.name, c.index));
    };
    CallProbe(10, "two", qf::V(array));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(seen[i], cases[i].expected) << cases[i].name << "[" << cases[i].index << "]";
    const std::string missing = "illegal access of argument, argument is not provided to script";
    EXPECT_EQ(Errors(), std::vector<std::string>(3, missing));
}

TEST_F(ArgumentsTest, WritesReachTheCallsOwnArguments) {
    g_body = [&](qf::Script& s) {
        EXPECT_TRUE(Set("argument1", Num(5)));
        EXPECT_EQ(Show(s.arg(1).raw()), "5"); // compiled code reads the same slot
        EXPECT_TRUE(Set("argument", Num(6), 0));
        EXPECT_TRUE(Set("argument", Num(9), 40)); // past the sixteen slots: slot 0
        EXPECT_EQ(Get("argument0"), "9");
        EXPECT_TRUE(Set("argument2", Num(3), 1)); // an element of an array argument
        EXPECT_EQ(Get("argument2"), "[1,3]");
        // Slots the call was not given do not exist.
        EXPECT_FALSE(Set("argument3", Num(1)));
        EXPECT_FALSE(Set("argument", Num(1), 3));
        EXPECT_EQ(Get("argument_count"), "3");
    };
    const RValue array = Arr({1, 2});
    CallProbe(0, 0, qf::V(array));
    EXPECT_EQ(Errors().size(), 2u);
    EXPECT_FALSE(Set("argument_count", Num(1))) << "read-only";
}

TEST_F(ArgumentsTest, CompiledCodeReachesThemThroughTheFacade) {
    qf::Var count{"argument_count"}, first{"argument0"}, element{"argument"};
    count.id = Slot("argument_count"), first.id = Slot("argument0"), element.id = Slot("argument");
    g_body = [&](qf::Script& s) {
        qf::BuiltinSet(s, first, qf::V(8));
        EXPECT_EQ(Show(qf::BuiltinGet(s, count).raw()), "2");
        EXPECT_EQ(Show(qf::BuiltinGet(s, element, 0).raw()), "8");
        EXPECT_EQ(Show(s.arg(0).raw()), "8");
    };
    CallProbe(1, 2);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ArgumentsTest, NestedCallsAndUnwindingGiveTheCallersArgumentsBack) {
    std::vector<std::string> seen;
    int depth = 0;
    g_body = [&](qf::Script& s) {
        seen.push_back(Get("argument_count") + ":" + Get("argument0"));
        if (depth++ > 0) {
            if (s.argc() == 1) throw ZDQFLException(Num(1));
            return;
        }
        try {
            CallProbe(7); // throws out of the inner call
        } catch (const ZDQFLException&) {
        }
        seen.push_back(Get("argument_count") + ":" + Get("argument0"));
        CallProbe(); // no arguments at all
        seen.push_back(Get("argument_count") + ":" + Get("argument1"));
    };
    CallProbe("a", "b");
    EXPECT_EQ(seen, (std::vector<std::string>{"2:\"a\"", "1:7", "2:\"a\"", "0:undefined", "2:\"b\""}));
}

TEST_F(ArgumentsTest, OutsideAnyCallThereAreNone) {
    EXPECT_EQ(Get("argument_count"), "0");
    EXPECT_EQ(Get("argument0"), "undefined");
    EXPECT_EQ(Get("argument", 0), "refused");
    EXPECT_FALSE(Set("argument0", Num(1)));
    EXPECT_EQ(Errors().size(), 2u);
}

QF_SCRIPT(count_them) {
    qf::Script s(__func__, self, other, result, argc, argv);
    // Read through the variable service only.
    RValue out;
    out.InitUnset();
    BuiltinVariable_Get(nullptr, BuiltinVariable_Find("argument_count"), ARRAY_INDEX_NONE, &out);
    return s.ret(qf::V(out));
}

TEST_F(ArgumentsTest, ACallByIdAndAnEventInsideTheCallSeeTheScriptsArguments) {
    Script_AddEntry("count_them", 0);
    static CompiledFunctionRow rows[] = {
        {"qfl_Script_count_them", reinterpret_cast<void (*)()>(&qfl_Script_count_them), nullptr},
        {nullptr, nullptr, nullptr}};
    CompiledCodeInfo info{};
    info.functionTable = rows;
    info.codeEntryCount = 1;
    Code_SetCompiledCode(&info);
    ASSERT_TRUE(Script_Prepare());
    RValue args[2] = {Num(1), Num(2)};
    RValue result;
    result.InitUndefined();
    ASSERT_TRUE(Script_Call(FUNCTION_ID_SCRIPT_BASE, nullptr, nullptr, 2, &result, args));
    EXPECT_EQ(Show(result), "2");
    EXPECT_EQ(Get("argument_count"), "0") << "given back after the call";
    Code_SetCompiledCode(nullptr);
    // An event run inside a script has no arguments of its own: it reads the script's.
    std::string seen;
    g_body = [&](qf::Script& s) {
        qf::Event event("qfl_Object_ob_x_Other_10", s.self, s.other);
        seen = Get("argument_count") + ":" + Get("argument0");
    };
    CallProbe(4);
    EXPECT_EQ(seen, "1:4");
}

} // namespace
