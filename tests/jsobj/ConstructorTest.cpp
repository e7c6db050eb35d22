// Constructors and new, struct and array literals, delete, typeof, instanceof and the script call
// stack as debug_get_callstack returns it.
#include "support/ScriptTestSupport.h"

#include "Files/Code/CallStack.h"
#include "Files/Code/Constructor.h"
#include "Files/Code/Intrinsics.h"
#include "Files/Code/JSObject.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Runner/DataFileImage.h"

#include <cstring>
#include <string>

namespace {
// The scripts below leave here what they saw, for the tests to read. SetUp resets the run count
// and the other instance before each test.
int s_constructorRuns = 0;
CInstance* s_seenOther = nullptr;
// Starts at a value that is neither 0 nor 1, so a check for 1 can pass only after Point has stored
// the permission. SetUp does not reset it, so a test must run Point before reading it.
std::int32_t s_permissionInside = -7;

// Point(x): self.x = x; returns 99, which new drops.
RValue& qfl_Script_Point(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv) {
    TestFrame frame("qfl_Script_Point", self);
    ++s_constructorRuns;
    s_seenOther = other;
    s_permissionInside = g_ConstructPermission;
    // Under new, self is the freshly made struct passed as a CInstance pointer, so it is cast back
    // to reach its members.
    auto* object = reinterpret_cast<ZDObjectBase*>(self);
    // argv holds only the constructor's own arguments: new called with {100000, 5} arrives here
    // with argc 1 and argv[0] = 5.
    if (argc > 0) object->SetMemberValue("x", argv[0], 7);
    result.Release();
    result.InitNumber(99);
    return result;
}

// The script that is no constructor. It counts its run, so a test can tell whether new called it,
// and leaves result as it was given.
RValue& qfl_Script_plain(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    TestFrame frame("qfl_Script_plain", self);
    ++s_constructorRuns;
    return result;
}

// SetUp's chunk lists the same two names in the same order; the tests then reach Point as script
// 100000 and plain as 100001. The casts bring the script signature to the table's plain function
// pointer type.
CompiledFunctionRow s_rows[] = {
    {"qfl_Script_Point", reinterpret_cast<void (*)()>(&qfl_Script_Point), nullptr},
    {"qfl_Script_plain", reinterpret_cast<void (*)()>(&qfl_Script_plain), nullptr},
};
CompiledCodeInfo s_info = {nullptr, 0, 8, 8, 2, nullptr, nullptr, s_rows, nullptr};

using test_support::ScriptChunkImage;

// A value that is not a string comes out as its kind in angle brackets, so a wrong kind shows in
// the failure text instead of passing for an empty string.
std::string Text(const RValue& v) {
    return v.Kind() == VALUE_STRING ? v.GetStringOrEmpty() : "<kind " + std::to_string(v.Kind()) + ">";
}

// The elements of an array value as texts ("0" for the number 0).
std::vector<std::string> Elements(RValue& array) {
    // The length is not asked for: the walk ends at the first index that has no element. Numbers
    // are cut to whole ones, so 2.7 would read "2"; use it for whole numbers and strings.
    std::vector<std::string> out;
    for (int i = 0;; ++i) {
        RValue* e = array.ArrayElementOrNull(i);
        if (!e) break;
        out.push_back(e->Kind() == VALUE_REAL ? std::to_string(static_cast<int>(e->val)) : Text(*e));
    }
    return out;
}
} // namespace

class ConstructorTest : public ScriptTest {
protected:
    // A member, not a local of SetUp, because g_DataFile.base points into it for the whole test.
    // Resizing it after SetUp could leave that pointer dangling.
    std::vector<std::uint8_t> image;
    void SetUp() override {
        ScriptTest::SetUp();
        Code_SetCompiledCode(&s_info);
        // Point's entry has the top bit set and plain's does not; the tests find Point to be a
        // constructor and plain not. The cast is needed because 0x80000000 does not fit a signed
        // 32-bit value and a braced list refuses the narrowing.
        image = ScriptChunkImage({"qfl_Script_Point", "qfl_Script_plain"}, {static_cast<std::int32_t>(0x80000000u), 1});
        g_DataFile.base = image.data();
        g_DataFile.size = static_cast<std::uint32_t>(image.size());
        ASSERT_TRUE(Script_LoadChunk(image.data(), static_cast<std::uint32_t>(image.size()), image.data()));
        s_constructorRuns = 0;
        s_seenOther = nullptr;
        // Cleared here because the test of direct calls sets it to 1 itself, and a permission left
        // over would let a direct constructor call pass.
        g_ConstructPermission = 0;
    }
    void TearDown() override {
        // The fixture's image is destroyed after TearDown, so the global must stop pointing into
        // it first.
        g_DataFile = DataFileImage{};
        ScriptTest::TearDown();
    }
};

TEST_F(ConstructorTest, NewOnAScriptIndexMakesTheConstructorOnceAndDropsItsReturnValue) {
    RValue self;
    StructPrototype_Init(&self);
    // Only a C++ local refers to the struct, so it is rooted for the collector. With the root
    // pushed for first further down, this makes the two that GC_PopLocalRoots(2) takes off at the
    // end.
    GC_PushLocalRoot(self.pObject);
    RValue args[2];
    // Argument 0 names the script to construct with; the rest go to the constructor.
    args[0].InitNumber(100000);
    args[1].InitNumber(5);
    RValue first;
    first.InitUndefined();
    F_NewQFLObject(first, reinterpret_cast<CInstance*>(self.pObject), nullptr, 2, args);
    ASSERT_EQ(first.Kind(), VALUE_OBJECT);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(s_constructorRuns, 1);
    // Seen together, the two values show that new grants the permission for the constructor call
    // and takes it back: 1 inside, 0 after.
    EXPECT_EQ(s_permissionInside, 1);
    EXPECT_EQ(g_ConstructPermission, 0);
    // The caller's self becomes the constructor's other, while its self is the new struct.
    EXPECT_EQ(s_seenOther, reinterpret_cast<CInstance*>(self.pObject));
    // The result is the struct with x = 5, not the 99 that Point returned.
    EXPECT_EQ(first.pObject->FindMember("x")->val, 5);
    // The constructor became the global member of the name without its prefix.
    RValue* global = g_GlobalObject->FindMember("Point");
    ASSERT_TRUE(global);
    ASSERT_EQ(global->Kind(), VALUE_OBJECT);
    auto* method = static_cast<CScriptRef*>(global->pObject);
    EXPECT_TRUE(method->m_isConstructor);
    // New structs take the constructor's statics as their prototype. The instanceof check below
    // rests on this link.
    EXPECT_EQ(first.pObject->m_pPrototype, method->m_pStatics);
    EXPECT_STREQ(first.pObject->m_pClassName, "qfl_Script_Point");
    GC_PushLocalRoot(first.pObject);
    // A second new finds the same method value.
    RValue second;
    second.InitUndefined();
    F_NewQFLObject(second, nullptr, nullptr, 2, args);
    EXPECT_EQ(g_GlobalObject->FindMember("Point")->pObject, method);
    EXPECT_EQ(second.pObject->m_pPrototype, first.pObject->m_pPrototype);
    EXPECT_NE(second.pObject, first.pObject);
    // instanceof through the constructor's statics: the struct's chain holds them.
    RValue test[2];
    // F_InstanceOf takes the right-hand side first: test[0] is the function and test[1] the value
    // asked about. Slot 0 of the function is pointed at Point's statics, which the prototype chain
    // of second contains.
    test[0].InitObject(FunctionObject_Create(nullptr, 0, true));
    test[0].pObject->SetSlotObject(0, method->m_pStatics, 7);
    test[1] = second;
    RValue is;
    is.InitUndefined();
    F_InstanceOf(is, nullptr, nullptr, 2, test);
    EXPECT_EQ(is.Kind(), VALUE_BOOL);
    EXPECT_EQ(is.val, 1);
    // A plain struct was not made by Point and has no such statics in its chain, so the same
    // function now answers false.
    test[1] = self;
    F_InstanceOf(is, nullptr, nullptr, 2, test);
    EXPECT_EQ(is.val, 0);
    GC_PopLocalRoots(2);
}

TEST_F(ConstructorTest, NewReportsWhatCannotBeConstructed) {
    struct Case {
        const char* what;
        // 100001 is plain, which exists but is no constructor; 100009 is beyond the two loaded
        // scripts.
        int script;          // script index or -1 for a struct value
        const char* message; // "" for none
        // For "not a constructor" this is 1: the script is still run although the call is
        // reported. In the other two cases there is nothing to run.
        int runs;
    } cases[] = {
        {"not a constructor", 100001, "target function for 'new' must be a constructor", 1},
        {"a struct", -1, "Trying to construct something that isn't a function", 0},
        {"no such script", 100009, "Trying to construct something that isn't a function", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s_constructorRuns = 0;
        RValue args[1];
        if (c.script >= 0)
            args[0].InitNumber(c.script);
        else
            StructPrototype_Init(&args[0]);
        RValue result;
        result.InitUndefined();
        F_NewQFLObject(result, nullptr, nullptr, 1, args);
        // Errors() hands over the reports gathered since its last call, so each round sees only
        // its own.
        EXPECT_EQ(Errors(), std::vector<std::string>{c.message});
        EXPECT_EQ(s_constructorRuns, c.runs);
        ASSERT_EQ(result.Kind(), VALUE_OBJECT);
        // Even a reported new gives back a struct with a prototype, unlike F_New, which leaves its
        // result undefined. The yes and no only make the failure text readable.
        EXPECT_STREQ(result.pObject->m_pPrototype ? "yes" : "no", "yes");
    }
}

// The check reads the permission that new sets around its call. At 0 it reports and answers false
// without changing the value; at 1 it answers true and reports nothing.
TEST_F(ConstructorTest, DirectConstructorCallIsReported) {
    EXPECT_FALSE(Constructor_CheckCall());
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "calling a constructor directly - constructors should only be called using new"});
    EXPECT_EQ(g_ConstructPermission, 0);
    g_ConstructPermission = 1;
    EXPECT_TRUE(Constructor_CheckCall());
    EXPECT_TRUE(Errors().empty());
}

// With no byte-code handler in this program, the thrown "Error" object ends in the handler report,
// which a loaded game's main thread raises as a script exception; the error stays pending.
TEST_F(ConstructorTest, ReferenceErrorsAreThrown) {
    EnterLoadedGame();
    // One argument is unset in each case and the other is the number 1, so only one reference is
    // absent. F_InstanceOf has its right-hand side in argument 0, so firstUnset gives the "rhs"
    // message; for the two forms of new, argument 0 is the constructor.
    struct Case {
        const char* message;
        void (*call)(RValue&, CInstance*, CInstance*, int, RValue*);
        bool firstUnset;
    } cases[] = {
        {"lhs of instanceof does not exist", F_InstanceOf, false},
        {"rhs of instanceof does not exist", F_InstanceOf, true},
        {"Trying to find a constructor which does not exist", F_NewQFLObject, true},
        {"Trying to find a constructor which does not exist", F_New, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        RValue args[2];
        args[0].InitNumber(1);
        args[1].InitUnset();
        if (c.firstUnset) {
            args[0].InitUnset();
            args[1].InitNumber(1);
        }
        RValue result;
        result.InitUndefined();
        // Stays in place if nothing is thrown, and then fails the prefix check with a text that
        // says so.
        std::string raised = "<not thrown>";
        try {
            c.call(result, nullptr, nullptr, 2, args);
        } catch (const ZDQFLException& e) {
            raised = MemberText(e.Value(), "message");
        }
        result.Release();
        // rfind with start position 0 can match only at the beginning, so this asks whether the
        // text starts with the phrase; what follows it is left open.
        EXPECT_EQ(raised.rfind("Unable to find a handler for exception", 0), 0u) << raised;
        // The caught exception carries the handler report. The ReferenceError itself has to be
        // read from PendingException.
        EXPECT_EQ(MemberText(PendingException.value, "message"), c.message);
        EXPECT_EQ(MemberText(PendingException.value, "name"), "ReferenceError");
        ASSERT_EQ(PendingException.value.Kind(), VALUE_OBJECT);
        EXPECT_STREQ(PendingException.value.pObject->m_pClassName, "Error");
    }
}

// F_New takes a function object where F_NewQFLObject takes a script index. Only a function made
// with a construct callback yields a struct; the other kinds give one report each and no object.
TEST_F(ConstructorTest, NewOnFunctionObjects) {
    struct Case {
        const char* what;
        int kind; // 0 function with construct callback, 1 without, 2 struct, 3 number
        const char* message;
    } cases[] = {{"constructible", 0, ""},
                 {"no constructor", 1, "Trying to construct something that does not have a constructor"},
                 {"struct", 2, "Trying to construct something that isn't a function"},
                 {"number", 3, "Trying to construct something which isn't an object"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RValue args[1];
        if (c.kind <= 1)
            args[0].InitObject(FunctionObject_Create(nullptr, 0, c.kind == 0));
        else if (c.kind == 2)
            StructPrototype_Init(&args[0]);
        else
            args[0].InitNumber(3);
        RValue result;
        result.InitUndefined();
        F_New(result, nullptr, nullptr, 1, args);
        // An empty message has to become an empty list: {""} would be a list of one empty text and
        // would not match a round without reports.
        EXPECT_EQ(Errors(), c.message[0] ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(result.Kind(), c.kind == 0 ? VALUE_OBJECT : VALUE_UNDEFINED);
        if (c.kind == 0) {
            EXPECT_STREQ(result.pObject->m_pClassName, "struct");
        }
    }
}

// Every case answers false as a bool, reported or not, so a script can use the result either way.
// A null object is the one quiet case.
TEST_F(ConstructorTest, InstanceofReports) {
    struct Case {
        const char* what;
        // The (1) and (2) in the messages tell two refusals apart: a method without has-instance
        // gives (1), a plain struct (2). Kind 4 passes both and is stopped later, at its
        // prototype.
        int kind; // 0 number, 1 null object, 2 struct, 3 method without has-instance, 4 prototype not an object
        const char* message;
    } cases[] = {{"number", 0, "Trying to look for instances of something which isn't an object"},
                 {"null", 1, ""},
                 {"struct", 2, "Trying to find instances of something which isn't a function (2)"},
                 {"plain method", 3, "Trying to find instances of something which isn't a function (1)"},
                 {"function without prototype", 4, "Left-hand side of instanceof is not an object"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RValue args[2];
        switch (c.kind) {
            case 0:
                args[0].InitNumber(1);
                break;
            case 1:
                args[0].InitObject(nullptr);
                break;
            case 2:
                StructPrototype_Init(&args[0]);
                break;
            case 3:
                RValue_InitEmptyMethod(&args[0]);
                break;
            default:
                args[0].InitObject(FunctionObject_Create(nullptr, 0, false));
                break;
        }
        GC_PushLocalRoot(args[0].pObject);
        // The left-hand side is a valid struct in each case, so the report can come only from
        // argument 0.
        StructPrototype_Init(&args[1]);
        RValue result;
        result.InitUndefined();
        F_InstanceOf(result, nullptr, nullptr, 2, args);
        EXPECT_EQ(Errors(), c.message[0] ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(result.Kind(), VALUE_BOOL);
        EXPECT_EQ(result.val, 0);
        GC_PopLocalRoots(1);
    }
}

TEST_F(ConstructorTest, TypeOf) {
    // Matched by index with the expected names below, so a kind added in one list needs its place
    // in the other. Less obvious rows: an instance reference is a "number", null is an "object",
    // unset reads as "undefined" and an array as "[[unknown]]".
    RValue values[12];
    values[0].InitNumber(1);
    values[1].InitInt32(1);
    values[2].InitInt64(1);
    values[3].InitRef(REFTYPE_INSTANCE, 3);
    values[4].InitUndefined();
    values[4].SetString("s");
    values[5].InitUndefined();
    values[6].InitUnset();
    values[7].InitBool(true);
    values[8].InitNull();
    StructPrototype_Init(&values[9]);
    RValue_InitEmptyMethod(&values[10]);
    // The array value is built by hand: InitUnset first gives the fields a defined state, then
    // kind and pointer are set together so that Release below sees a complete array.
    values[11].InitUnset();
    values[11].kind = VALUE_ARRAY;
    values[11].pArray = Array_Create();
    const char* expected[] = {"number",    "number",  "number", "number", "string",   "undefined",
                              "undefined", "boolean", "object", "object", "function", "[[unknown]]"};
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        RValue result;
        result.InitUndefined();
        F_TypeOf(result, nullptr, nullptr, 1, &values[i]);
        EXPECT_EQ(Text(result), expected[i]);
        result.Release();
    }
    values[4].Release();
    values[11].Release();
}

TEST_F(ConstructorTest, LiteralsKeepTheirOrderAndHaveNoOwner) {
    RValue self;
    StructPrototype_Init(&self);
    GC_PushLocalRoot(self.pObject);
    // The current owner is global state. The test puts its own struct there, so that a literal
    // which took the current owner would show it, and puts the saved one back at the end.
    ZDObjectBase* savedOwner = Array_GetCurrentOwner();
    Array_SetCurrentOwner(self.pObject);
    RValue elements[3];
    elements[0].InitNumber(1);
    elements[1].InitUndefined();
    elements[1].SetString("two");
    elements[2].InitNumber(3);
    RValue array;
    array.InitUndefined();
    F_NewQFLArray(array, reinterpret_cast<CInstance*>(self.pObject), nullptr, 3, elements);
    EXPECT_EQ(Elements(array), (std::vector<std::string>{"1", "two", "3"}));
    EXPECT_EQ(array.pArray->owner, nullptr);
    RValue literal;
    literal.InitUndefined();
    // The elements go in as single pointers after their count, here in reverse, so the expected 3,
    // two, 1 proves that argument order is kept and not the order in memory.
    Array_MakeLiteral(&literal, self.pObject, 3, &elements[2], &elements[1], &elements[0]);
    EXPECT_EQ(Elements(literal), (std::vector<std::string>{"3", "two", "1"}));
    EXPECT_EQ(literal.pArray->owner, nullptr);
    // Making a literal without an owner must not disturb the owner that later array writes use.
    EXPECT_EQ(Array_GetCurrentOwner(), self.pObject);
    Array_SetCurrentOwner(savedOwner);
    elements[1].Release();
    array.Release();
    literal.Release();
    GC_PopLocalRoots(1);
}

TEST_F(ConstructorTest, StructLiteralsPropertiesAndDelete) {
    RValue args[4];
    // Arguments come as name and value in turn, so these four make the two members a = 1 and b =
    // true.
    args[0].InitUndefined();
    args[0].SetString("a");
    args[1].InitNumber(1);
    args[2].InitUndefined();
    args[2].SetString("b");
    args[3].InitBool(true);
    RValue object;
    object.InitUndefined();
    F_NewObject(object, nullptr, nullptr, 4, args);
    ASSERT_EQ(object.Kind(), VALUE_OBJECT);
    EXPECT_EQ(object.pObject->FindMember("a")->val, 1);
    EXPECT_EQ(object.pObject->FindMember("a")->flags, 7u);
    EXPECT_EQ(object.pObject->FindMember("b")->Kind(), VALUE_BOOL);
    args[0].Release();
    args[2].Release();
    // The names have been released by now; the struct is held only by a local value, so it is
    // rooted before more objects are created.
    GC_PushLocalRoot(object.pObject);
    // A property: slot 0 the getter (argument 1), slot 1 the setter (argument 0).
    RValue accessors[2];
    accessors[0].InitObject(FunctionObject_Create(nullptr, 0, false));
    accessors[1].InitObject(FunctionObject_Create(nullptr, 0, false));
    RValue property;
    property.InitUndefined();
    F_NewProperty(property, nullptr, nullptr, 2, accessors);
    ASSERT_EQ(property.Kind(), VALUE_OBJECT);
    EXPECT_EQ(property.pObject->ObjectKind(), OBJECT_KIND_ACCESSOR);
    EXPECT_EQ(property.pObject->FindSlot(0)->Kind(), VALUE_ACCESSOR);
    // The order is crossed: the setter is passed first but lands in slot 1, the getter second in
    // slot 0. Swapping the accessors would make reads call the setter.
    EXPECT_EQ(property.pObject->FindSlot(0)->pObject, accessors[1].pObject);
    EXPECT_EQ(property.pObject->FindSlot(1)->pObject, accessors[0].pObject);
    // delete releases its argument and leaves it undefined.
    RValue text;
    text.InitUndefined();
    text.SetString("gone");
    RValue result;
    // Starts as a number so that the undefined checked below must have been written by F_Delete.
    result.InitNumber(5);
    F_Delete(result, nullptr, nullptr, 1, &text);
    EXPECT_EQ(text.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
    GC_PopLocalRoots(1);
}

// @@GetInstance@@ names its target as the instance iterator does: self and other by -1 and -2,
// and nothing (with no report) when no instance answers.
TEST_F(ConstructorTest, GetInstanceTakesTheCallersSelfAndOther) {
    ZDObjectBase* self = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    ZDObjectBase* other = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    GC_PushLocalRoot(self);
    GC_PushLocalRoot(other);
    const struct {
        double target;
        ZDObjectBase* expected;
    } cases[] = {{-1, self}, {-2, other}, {0, nullptr}, {100123, nullptr}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.target);
        RValue target, result;
        target.InitNumber(k.target);
        result.InitUndefined();
        F_GetInstance(result, reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(other), 1, &target);
        // A miss is also an object value, but with a null pointer: targets 0 and 100123 give that.
        // Callers have to test the pointer, not the kind.
        ASSERT_EQ(result.Kind(), VALUE_OBJECT);
        EXPECT_EQ(result.pObject, k.expected);
    }
    EXPECT_TRUE(Errors().empty());
    GC_PopLocalRoots(2);
}

TEST_F(ConstructorTest, CallStackTexts) {
    struct Case {
        const char* what;
        int argc;
        int limit;
        // Newest entry first, closed by a "0" that the limit does not count: limit 1 gives
        // bi_inner and "0". A negative limit leaves just the "0". With argc 0 the limit in the row
        // is not used and the whole stack is listed.
        std::vector<std::string> expected;
    } cases[] = {
        {"no argument", 0, 0, {"bi_inner", "qfl_Script_c:3", "qfl_Script_b:12", "qfl_Script_a:1", "0"}},
        {"limit 1", 1, 1, {"bi_inner", "0"}},
        {"limit 3", 1, 3, {"bi_inner", "qfl_Script_c:3", "qfl_Script_b:12", "0"}},
        {"negative limit", 1, -4, {"0"}},
    };
    // The records are locals that the pushes link into the global stack, so they must outlive each
    // call that walks it.
    StackTraceRecord a, b, c, builtin;
    StackTrace_Push(&a, "qfl_Script_a", 0);
    // Lines are stored from 0 and printed from 1, so 11 reads "qfl_Script_b:12". The -1 of the
    // built-in means no line, and its name stands alone.
    StackTrace_Push(&b, "qfl_Script_b", 11);
    StackTrace_Push(&c, "qfl_Script_c", 2);
    StackTrace_Push(&builtin, "bi_inner", -1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RValue arg;
        arg.InitNumber(k.limit);
        RValue result;
        result.InitUndefined();
        F_DebugGetCallstack(result, nullptr, nullptr, k.argc, &arg);
        ASSERT_EQ(result.Kind(), VALUE_ARRAY);
        EXPECT_EQ(Elements(result), k.expected);
        result.Release();
    }
    // Empties the stack in one step for the last check, and leaves no global pointer to the local
    // records when the test returns.
    g_StackTraceHead = nullptr;
    RValue result;
    result.InitUndefined();
    // With argc 0 the argument pointer may be null. An empty stack still gives the closing "0", so
    // the array is never empty.
    F_DebugGetCallstack(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(Elements(result), std::vector<std::string>{"0"});
    result.Release();
}

TEST_F(ConstructorTest, IntrinsicsAreRegistered) {
    Intrinsics_Register();
    Constructor_RegisterFunctions();
    for (const char* name :
         {"@@NewQFLObject@@", "@@new@@", "@@NewObject@@", "@@NewProperty@@", "@@NewQFLArray@@", "@@CopyStatic@@",
          "@@SetStatic@@", "@@delete@@", "@@instanceof@@", "@@typeof@@", "@@GetInstance@@", "debug_get_callstack"}) {
        // EXPECT lets the loop go on after a miss, so one run names each function that is not
        // registered.
        int id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
    }
}
