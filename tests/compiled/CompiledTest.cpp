// The hand-compiled application run on the runtime: loaded as the runner loads compiled code, then
// its scripts, initialiser, event, constructor, try/catch/finally, with and statics exercised.
#include "CompiledApp.h"

#include "support/CallsTestSupport.h"

#include "Files/Code/CodeTable.h"
#include "Files/Runner/DataFile_Links.h"
#include "Files/Variable/Variable.h"
#include "Win32/QuillfenM.h"

#include <array>
#include <functional>
#include <stdexcept>

using qf::V;

namespace {
void B_Max(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(args[0].ToReal() > args[1].ToReal() ? args[0].ToReal() : args[1].ToReal());
}
void B_MustBeEven(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int n = args[0].ToInt32();
    if (n % 2 != 0) {
        Error_Report("%s :: %d is odd", Function_CurrentName(), n);
        return;
    }
    result.InitNumber(n);
}
} // namespace

class CompiledTest : public CallsTest {
protected:
    void SetUp() override {
        CallsTest::SetUp();
        Runner_MarkMainThread();
        // The runner's start-up, in its order: registrars, variable tables and the global object,
        // the script chunk and the initialiser list, the record binding, then Script_Prepare.
        Function_Add("max", &B_Max, 2, false);
        Function_Add("must_be_even", &B_MustBeEven, 1, false);
        Function_Add("@@throw@@", &F_Throw, 1, false);
        Function_Add("method", &F_Method, 2, false);
        CompiledCodeInfo* info = app::Descriptor();
        Variable_InitTables(info->globalVariableCount, info->instanceVariableCount);
        for (CompiledRecord** r = info->variableRecords; *r; ++r) (*r)->id = Variable_RegisterGlobal((*r)->name);
        Runner_CreateGlobalObject(info->globalVariableCount);
        Code_SetCompiledCode(info);
        const std::pair<const char*, int> scripts[] = {
            {"add_two", app::code_add_two},
            {"counter", app::code_counter},
            {"safe_divide", app::code_safe_divide},
            {"checked_half", app::code_checked_half},
            {"Point", static_cast<int>(app::code_Point | 0x80000000u)},
            {"sum_x", app::code_sum_x},
            {"nested_throw", app::code_nested_throw},
        };
        for (const auto& [name, code] : scripts) Script_AddEntry(name, code);
        const std::int32_t globals[] = {app::code_global_sc_math};
        Script_SetGlobalInitialisers(globals, 1);
        ASSERT_TRUE(Code_InitGlobals(info));
        ASSERT_TRUE(qf::CheckResolved()) << ::testing::PrintToString(qf::Unresolved());
        ASSERT_TRUE(Script_Prepare());
        // Object 2 is a child of object 1; object 7 has no instances.
        using test_world::NoObject;
        using test_world::Obj;
        g_CallsWorld.Load({Obj("object0"), Obj("object1"), Obj("object2", 1), NoObject(), NoObject(), NoObject(),
                           NoObject(), Obj("ob_empty")});
        m_self = g_CallsWorld.Add(100001, 1);
        m_other = g_CallsWorld.Add(100002, 1);
        Errors();
    }
    void TearDown() override {
        Script_SetGlobalInitialisers(nullptr, 0);
        Variable_ForgetGlobalObject();
        Variable_FreeTables();
        Runner_ClearMainThreadMark();
        CallsTest::TearDown();
    }
    qf::Ctx Here() { return qf::Ctx{m_self, m_other}; }
    CInstance* m_self = nullptr;
    CInstance* m_other = nullptr;
};

TEST_F(CompiledTest, InitialiserBindsUnboundMethodsThatRunWithTheCallersSelf) {
    V method = qf::Global{app::v_add_two};
    ASSERT_NE(method.object(), nullptr);
    ASSERT_EQ(method.object()->ObjectKind(), OBJECT_KIND_METHOD);
    auto* ref = static_cast<CScriptRef*>(method.object());
    EXPECT_EQ(ref->m_boundSelf.Kind(), VALUE_UNSET); // bound to the global object would be wrong
    EXPECT_EQ(qf::CallMethod(Here(), method, 2, 3.5).real(), 5.5);
    EXPECT_STREQ(qf::CallMethod(Here(), method, "ab", "cd").text(), "abcd");
    EXPECT_EQ(qf::CallScript(Here(), &qfl_Script_add_two, 1, 1).real(), 2);
    // The function id works as a callee too.
    V byId = V(app::fn_add_two.id);
    EXPECT_EQ(qf::CallMethod(Here(), byId, 4, 4).real(), 8);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CompiledTest, StaticCounterKeepsItsValueAcrossCallsAndMethodValues) {
    for (int expected = 1; expected <= 3; ++expected)
        EXPECT_EQ(qf::CallScript(Here(), &qfl_Script_counter).real(), expected);
    RValue m;
    RValue_InitMethod(&m, &qfl_Script_counter, nullptr);
    V method = V::Adopt(m);
    EXPECT_EQ(qf::CallMethod(Here(), method).real(), 4);
    EXPECT_EQ(static_cast<CScriptRef*>(method.object())->m_pStatics, Function_GetStaticObject(app::fn_counter.id));
}

TEST_F(CompiledTest, TryCatchFinally) {
    struct Case {
        V a, b;
        std::string text; // expected text result, or "" for a number
        double number;
    };
    // A thrown plain value that only compiled code handles becomes the report "Unable to find a
    // handler", raised as the exception struct that the catch receives.
    std::vector<Case> cases = {{V(9), V(3), "", 3},
                               {V(1), V(0), "caught: Unable to find a handler for exception division by zero\n", 0}};
    int cleanups = 0;
    for (const Case& c : cases) {
        V r = qf::CallMethod(Here(), qf::Global{app::v_safe_divide}, c.a, c.b);
        if (c.text.empty())
            EXPECT_EQ(r.real(), c.number);
        else
            EXPECT_EQ(std::string(r.text()), c.text);
        // finally ran on both paths
        EXPECT_EQ(V(qf::Global{app::v_cleanups}).real(), ++cleanups);
    }
    EXPECT_EQ(g_StackTraceHead, nullptr);
}

TEST_F(CompiledTest, RuntimeErrorInABuiltinIsCaughtAsTheExceptionStruct) {
    EXPECT_EQ(qf::CallScript(Here(), &qfl_Script_checked_half, 8).real(), 4);
    V message = qf::CallScript(Here(), &qfl_Script_checked_half, 7);
    EXPECT_EQ(std::string(message.text()), "must_be_even :: 7 is odd");
    EXPECT_EQ(Function_CurrentEntry, nullptr);
    EXPECT_EQ(g_StackTraceHead, nullptr);
}

TEST_F(CompiledTest, FramesRestoreTraceHeadAndOwnerOnUnwind) {
    // One record of the test's own, and an owner, that must be there again after each throw.
    StackTraceRecord outer;
    StackTrace_Push(&outer, "test", 0);
    ZDObjectBase* owner = NewStruct();
    GC_PinObject(owner);
    Array_SetCurrentOwner(owner);
    g_CallsWorld.Add(100003, 2);
    struct Case {
        const char* label;
        std::function<void()> run;
    };
    std::vector<Case> cases = {
        {"throw at depth 0", [&] { qf::CallScript(Here(), &qfl_Script_nested_throw, 0); }},
        {"throw through with-statements and nested scripts",
         [&] { qf::CallScript(Here(), &qfl_Script_nested_throw, 3); }},
        {"runtime error in a built-in", [&] { app::must_be_even(Here(), 3); }},
        {"method value", [&] { qf::CallMethod(Here(), V(app::fn_nested_throw.id), 2); }},
    };
    for (const Case& c : cases) {
        bool caught = false;
        try {
            c.run();
        } catch (const ZDQFLException& e) {
            caught = true;
            // The exception struct names the innermost script and carries the stack lines.
            V error = qf::Caught(e);
            ASSERT_NE(error.object(), nullptr) << c.label;
            std::string message = V(qf::Member(error.object(), app::v_message)).text();
            const char* want = std::string(c.label) == "runtime error in a built-in" ? "3 is odd" : "bottom";
            EXPECT_NE(message.find(want), std::string::npos) << c.label << ": " << message;
        }
        EXPECT_TRUE(caught) << c.label;
        EXPECT_EQ(g_StackTraceHead, &outer) << c.label;
        EXPECT_EQ(Array_GetCurrentOwner(), owner) << c.label;
        EXPECT_EQ(Function_CurrentEntry, nullptr) << c.label;
    }
    StackTrace_Pop(&outer);
    Array_SetCurrentOwner(nullptr);
}

TEST_F(CompiledTest, WithVisitsInOrderWithSelfAndOther) {
    CInstance* c = g_CallsWorld.Add(100003, 2); // on object 1's list too
    ZDObjectBase* s = NewStruct();
    GC_PinObject(s);
    RValue arrayBits;
    arrayBits.InitUndefined();
    V number2(2);
    Array_WriteElement(arrayBits, number2.raw(), s, 0);
    V array = V::Adopt(arrayBits);
    struct Case {
        const char* label;
        V target;
        std::vector<CInstance*> visits;
    };
    std::vector<Case> cases = {
        {"self", V(-1), {m_self}},
        {"other", V(-2), {m_other}},
        {"all", V(-3), {c, m_other, m_self}},
        {"object 1", V(1), {c, m_other, m_self}},
        {"object 2", V(2), {c}},
        {"instance id", V(100002), {m_other}},
        {"undefined", V(), {}},
        {"struct", V(s), {qf::Inst(s)}},
    };
    for (const Case& k : cases) {
        qf::Ctx ctx = Here();
        std::vector<CInstance*> seen;
        for (qf::With w(ctx, k.target); w.next();) {
            seen.push_back(ctx.self);
            EXPECT_EQ(ctx.other, m_self) << k.label; // the caller's self in every pass
        }
        EXPECT_EQ(seen, k.visits) << k.label;
        EXPECT_EQ(ctx.self, m_self) << k.label;
        EXPECT_EQ(ctx.other, m_other) << k.label;
    }
    // An array is no with target: on the main thread of a loaded game the report is an exception.
    {
        qf::Ctx ctx = Here();
        try {
            for (qf::With w(ctx, array); w.next();) ADD_FAILURE() << "an array target ran the body";
            ADD_FAILURE() << "no exception";
        } catch (const ZDQFLException& e) {
            V error = qf::Caught(e);
            EXPECT_STREQ(V(qf::Member(error.object(), app::v_message)).text(), "invalid with reference");
        }
        EXPECT_EQ(ctx.self, m_self);
        EXPECT_EQ(ctx.other, m_other);
    }

    // The compiled sum over x of every instance of object 1.
    qf::Member(m_self, app::v_x) = 1;
    qf::Member(m_other, app::v_x) = 20;
    qf::Member(c, app::v_x) = 300;
    EXPECT_EQ(qf::CallScript(Here(), &qfl_Script_sum_x, 1).real(), 321);
    EXPECT_EQ(qf::CallScript(Here(), &qfl_Script_sum_x, -2).real(), 20);
}

TEST_F(CompiledTest, ConstructorAndObjectEvent) {
    V point = qf::New(Here(), &qfl_Script_Point, 3, -5);
    ASSERT_NE(point.object(), nullptr);
    EXPECT_EQ(V(qf::Member(point.object(), app::v_x)).real(), 3);
    EXPECT_EQ(V(qf::Member(point.object(), app::v_y)).real(), 0);

    // The event runs through the code table like the runner's dispatcher.
    CCode* code = new CCode(app::code_ob_box_Create_0, 0);
    EXPECT_EQ(code->scriptFlag, 0);
    RValue ignored;
    ignored.InitUndefined();
    Code_Execute(m_self, m_other, code, &ignored, 0);
    delete code;
    EXPECT_EQ(V(qf::Member(m_self, app::v_x)).real(), 10);
    V child = qf::Member(m_self, app::v_child);
    ASSERT_NE(child.object(), nullptr);
    EXPECT_EQ(V(qf::Member(child.object(), app::v_y)).real(), 1);
}

TEST_F(CompiledTest, UnresolvedRecordFailsTheStart) {
    EXPECT_TRUE(qf::Unresolved().empty());
    Error_SetGameLoaded(false); // the check runs at load, before the game counts as loaded
    qf::Builtin<0> missing{"not_a_builtin"};
    ASSERT_TRUE(Code_InitGlobals(app::Descriptor()));
    EXPECT_EQ(missing.id, -1);
    EXPECT_FALSE(qf::CheckResolved());
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"compiled code refers to not_a_builtin, which the runner does not have"});
}

// Records are resolved once, at load: one made after the lists were handed over would stay
// unresolved and could move the list the runtime holds, so it stops the program at once.
TEST(CompiledRecordsTest, ARecordMadeAfterTheHandOverStopsTheProgram) {
    EXPECT_DEATH(
        {
            qf::RecordsClosed() = true;
            qf::Builtin<0> late{"get_timer"};
        },
        "record for get_timer was made after the load");
}

TEST_F(CompiledTest, MemberWriteAppliesTheWriteBarrier) {
    // An old parent, a young child stored only through the facade: a young collection must keep it.
    GC_SetAllocationGeneration(4);
    ZDObjectBase* parent = NewStruct();
    GC_SetAllocationGeneration(0);
    GC_PinObject(parent);
    ZDObjectBase* child = NewStruct();
    child->SetSlotReal(app::v_y.id, 77, 0);
    qf::Member(parent, app::v_child) = V(child);
    GC_Collect(0, 1, true);
    bool alive = false;
    for (std::int32_t i = 0; i < g_GCObjectTable.capacity; ++i)
        if (g_GCObjectTable.slots[i] == child) alive = true;
    EXPECT_TRUE(alive);
    V back = qf::Member(parent, app::v_child);
    ASSERT_EQ(back.object(), child);
    EXPECT_EQ(V(qf::Member(child, app::v_y)).real(), 77);
}

// The facade's member read copies a plain own member itself and hands every other member to the
// variable service: each row is one kind of member the copy must not get wrong.
TEST_F(CompiledTest, MemberReadTakesEachKindOfMember) {
    ZDObjectBase* proto = NewStruct();
    GC_PinObject(proto);
    proto->SetSlotReal(app::v_y.id, 7, 0);
    ZDObjectBase* s = NewStruct();
    GC_PinObject(s);
    s->m_pPrototype = proto;
    s->SetSlotReal(app::v_x.id, 5, 0);
    qf::Member(s, app::v_message) = V("note");
    qf::Member(s, app::v_child) = V(proto);
    s->FindOrAddSlot(app::v_y.id); // an own cell left unset: it is read, the prototype's member hidden
    // Members of the other plain kinds keep their kind and flags in the copy; an array member is
    // a collected one and takes the general read.
    qf::Var flag{"compiled_test_flag"}, big{"compiled_test_big"}, list{"compiled_test_list"};
    flag.id = Variable_FindOrAddSlot(s, flag.name);
    big.id = Variable_FindOrAddSlot(s, big.name);
    list.id = Variable_FindOrAddSlot(s, list.name);
    s->SetSlotBool(flag.id, true, VALUE_FLAG_WRITABLE);
    RValue bigValue;
    bigValue.InitInt64(std::int64_t{1} << 53 | 1);
    s->SetSlotValue(big.id, &bigValue, VALUE_FLAG_ENUMERABLE);
    qf::V array = qf::NewArray();
    qf::Member(s, list) = array;
    struct Row {
        const char* what;
        const qf::Var& var;
        std::function<void(const V&)> check;
    } rows[] = {
        {"own number", app::v_x, [](const V& v) { EXPECT_EQ(v.real(), 5); }},
        {"own string", app::v_message, [](const V& v) { EXPECT_STREQ(v.text(), "note"); }},
        {"own object", app::v_child, [&](const V& v) { EXPECT_EQ(v.object(), proto); }},
        {"unset own cell over a prototype's member", app::v_y, [](const V& v) { EXPECT_EQ(v.kind(), VALUE_UNSET); }},
        {"nowhere", app::v_n, [](const V& v) { EXPECT_TRUE(v.undefined()); }},
        {"own bool", flag,
         [](const V& v) {
             EXPECT_EQ(v.kind(), VALUE_BOOL);
             EXPECT_EQ(v.raw().flags, VALUE_FLAG_WRITABLE);
             EXPECT_TRUE(v.truthy());
         }},
        {"own int64", big,
         [](const V& v) {
             EXPECT_EQ(v.kind(), VALUE_INT64);
             EXPECT_EQ(v.raw().flags, VALUE_FLAG_ENUMERABLE);
             EXPECT_EQ(v.raw().v64, std::int64_t{1} << 53 | 1);
         }},
        {"own array", list,
         [&](const V& v) {
             EXPECT_EQ(v.kind(), VALUE_ARRAY);
             EXPECT_EQ(v.raw().pArray, array.raw().pArray);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        V read = qf::Member(s, row.var);
        // The value read owns what it holds: overwriting the member leaves it as it was.
        qf::Member(s, row.var) = V(0);
        row.check(read);
    }
    GC_UnpinObject(s);
    GC_UnpinObject(proto);
}

TEST_F(CompiledTest, ObjectFieldWriteIsSilentWithoutInstancesInTheFacade) {
    qf::TargetSet(7, app::v_x, V(5));
    EXPECT_TRUE(Errors().empty());
    // The runtime's own write reports it, which on the main thread is a script exception.
    RValue five;
    five.InitNumber(5);
    try {
        Variable_SetOnInstanceId(7, app::v_x.id, ARRAY_INDEX_NONE, &five);
        ADD_FAILURE() << "no exception";
    } catch (const ZDQFLException& e) {
        V error = qf::Caught(e);
        EXPECT_EQ(std::string(V(qf::Member(error.object(), app::v_message)).text()),
                  "Unable to find any instance for object index '7' name 'ob_empty'");
    }
    // Every live instance of the object is written.
    qf::TargetSet(1, app::v_x, V(6));
    EXPECT_EQ(V(qf::Member(m_self, app::v_x)).real(), 6);
    EXPECT_EQ(V(qf::Member(m_other, app::v_x)).real(), 6);
    EXPECT_EQ(qf::TargetGet(1, app::v_x).real(), 6);
}

// The facade's binary operators work out two plain numbers themselves and hand every other pair to
// the runtime's forms: for every pair of kinds they must give the runtime's result (kind, payload,
// the left operand's flags) or its error, and leave the operands' string records as they were.
TEST_F(CompiledTest, FacadeOperatorsGiveTheRuntimeResults) {
    struct Outcome {
        RValue value;
        std::string error;
    };
    auto run = [&](auto&& op) {
        Outcome out;
        out.value.InitUndefined();
        try {
            op(out.value);
        } catch (const ZDQFLException& e) {
            out.error = V(qf::Member(qf::Caught(e).object(), app::v_message)).text();
        }
        for (const std::string& line : Errors()) out.error += line;
        return out;
    };
    // Each operator in its four forms: both operands kept, or the left, the right or both a
    // temporary (a member just read, a sum so far), which the operator empties itself.
    using Facade = std::function<V(const V&, const V&)>;
    auto forms4 = [](auto op) {
        return std::array<Facade, 4>{
            Facade([op](const V& a, const V& b) { return op(a, b); }),
            Facade([op](const V& a, const V& b) { return op(V(a), b); }),
            Facade([op](const V& a, const V& b) { return op(a, V(b)); }),
            Facade([op](const V& a, const V& b) { return op(V(a), V(b)); }),
        };
    };
    struct Form {
        const char* what;
        std::array<Facade, 4> facade;
        RValue (*runtime)(const RValue&, const RValue&);
    } forms[] = {
        {"+", forms4([](auto&& a, auto&& b) { return std::forward<decltype(a)>(a) + std::forward<decltype(b)>(b); }),
         [](const RValue& a, const RValue& b) { return a + b; }},
        {"-", forms4([](auto&& a, auto&& b) { return std::forward<decltype(a)>(a) - std::forward<decltype(b)>(b); }),
         [](const RValue& a, const RValue& b) { return a - b; }},
        {"*", forms4([](auto&& a, auto&& b) { return std::forward<decltype(a)>(a) * std::forward<decltype(b)>(b); }),
         [](const RValue& a, const RValue& b) { return a * b; }},
        {"/", forms4([](auto&& a, auto&& b) { return std::forward<decltype(a)>(a) / std::forward<decltype(b)>(b); }),
         [](const RValue& a, const RValue& b) { return a / b; }},
    };
    RValue flagged, minusNine, four;
    flagged.InitNumber(7.5);
    flagged.flags = VALUE_FLAG_WRITABLE;
    minusNine.InitInt32(-9);
    four.InitInt32(4);
    const V lefts[] = {V(flagged), V(minusNine), V(std::int64_t{1} << 40), V(true), V("6"), V()};
    const V rights[] = {V(-0.5), V(four), V("2"), V()};
    for (const Form& f : forms)
        for (std::size_t form = 0; form < f.facade.size(); ++form)
            for (const V& l : lefts)
                for (const V& r : rights) {
                    const std::string what =
                        std::string(l.raw().KindName()) + f.what + r.raw().KindName() + " form " + std::to_string(form);
                    Outcome a = run([&](RValue& out) { out = f.facade[form](l, r).raw(); });
                    Outcome b = run([&](RValue& out) {
                        RValue v = f.runtime(l.raw(), r.raw());
                        out = v;
                        v.Release();
                    });
                    EXPECT_EQ(a.error, b.error) << what;
                    EXPECT_EQ(a.value.Kind(), b.value.Kind()) << what;
                    EXPECT_EQ(a.value.flags, b.value.flags) << what;
                    if (a.value.Kind() == VALUE_STRING)
                        EXPECT_STREQ(a.value.GetStringOrEmpty(), b.value.GetStringOrEmpty()) << what;
                    else
                        EXPECT_EQ(a.value.v64, b.value.v64) << what;
                    a.value.Release();
                    b.value.Release();
                }
    EXPECT_EQ(lefts[4].raw().pString->count, 1);
    EXPECT_EQ(rights[2].raw().pString->count, 1);

    // The statements as compiled code writes them: each result moves into the variable.
    V x(flagged), y = 0.5;
    x = x + y;
    x = x * y;
    x = x - y;
    EXPECT_EQ(x.real(), 3.5);
    EXPECT_EQ(x.raw().flags, VALUE_FLAG_WRITABLE);
    V s("a"), t("b");
    s = s + t;
    s = s + t;
    EXPECT_STREQ(s.text(), "abb");
    EXPECT_EQ(t.raw().pString->count, 1);
    // One temporary on both sides is emptied once.
    V twice = std::move(t) + std::move(t);
    EXPECT_STREQ(twice.text(), "bb");
    EXPECT_TRUE(t.undefined());
    V number = 2.0;
    V squared = std::move(number) * std::move(number);
    EXPECT_EQ(squared.real(), 4);
}
