// Calls through values: function ids, refs, method values bound and unbound, and what is refused.
#include "support/CallsTestSupport.h"

#include "Files/Code/Array.h"
#include "Files/Code/Exception.h"
#include "Files/Code/JSObject.h"
#include "Files/Code/ObjectServices.h"

namespace {
// Runs values through the call machinery as callees, methods and accessors, and checks which
// function runs and which self, other, argc and first argument reach it. The callees write what
// they see into one shared record, so a test clears the record, makes a call and compares. The
// fixture registers one native function and two scripts, and the case tables depend on the ids
// these get. Later tests build accessors, an arguments object and a prototype on the same fixture.
struct Seen {
    std::string what;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    int argc = -1;
    double first = 0;
};
// Shared by the callees below. A callee that never ran leaves what empty after a reset, which is
// how a rejected call is recognised.
Seen s_seen;

// Native functions get their arguments as one contiguous array of values, where script functions
// get an array of pointers. The results 11 and 22 tell the two apart, and args is not read when
// argc is 0.
void B_Native(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    s_seen = Seen{"native", self, other, argc, argc > 0 ? args[0].val : 0};
    result.InitNumber(11);
}
RValue& qfl_Script_probe(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv) {
    s_seen = Seen{"script", self, other, argc, argc > 0 ? argv[0]->val : 0};
    result.InitNumber(22);
    return result;
}
// Records only its name and returns result unwritten. The tests use it as a second script, with
// its own statics object and a constructor mark.
RValue& qfl_Script_other(CInstance*, CInstance*, RValue& result, int, RValue**) {
    s_seen.what = "other script";
    return result;
}

// Script_AddEntry is given only a name and an index, so the function pointer has to come from the
// row with the same name here. The cast to a plain function type is for storage only; the pointer
// must be cast back to its real type before it is called.
CompiledFunctionRow s_rows[] = {
    {"qfl_Script_probe", reinterpret_cast<void (*)()>(&qfl_Script_probe), nullptr},
    {"qfl_Script_other", reinterpret_cast<void (*)()>(&qfl_Script_other), nullptr},
};
CompiledCodeInfo s_info{nullptr, 0, 0, 0, 2, nullptr, nullptr, s_rows, nullptr};
} // namespace

// Adds a compiled code table, one built-in, two scripts and two structs to the shared calls
// fixture. The structs stand for the caller's self and other.
class MethodCallTest : public CallsTest {
protected:
    // The order matters: the compiled table and the script entries have to be in place before
    // Script_Prepare, and the record is cleared after that so each test starts from an empty one.
    void SetUp() override {
        CallsTest::SetUp();
        Code_SetCompiledCode(&s_info);
        Function_Add("native", &B_Native, -1, false);       // id 0
        Script_AddEntry("qfl_Script_probe", 0);             // id 100000
        // Bit 31 of the second argument is the constructor mark and the low bits are the script
        // index, so this is still index 1 and gets id 100000 + 1.
        Script_AddEntry("qfl_Script_other", 1 | (1 << 31)); // id 100001, a constructor
        ASSERT_TRUE(Script_Prepare());
        s_seen = Seen{};
        m_self = AsInstance(NewStruct());
        m_other = AsInstance(NewStruct());
        // Only raw pointers in the fixture hold these structs, so they are pinned to keep the
        // collector from taking them during a test.
        GC_PinObject(reinterpret_cast<ZDObjectBase*>(m_self));
        GC_PinObject(reinterpret_cast<ZDObjectBase*>(m_other));
    }
    // Calls callee with one argument 4.5; returns the result's number (or -1 when not a number).
    double Call(const RValue& callee) {
        RValue arg;
        arg.InitNumber(4.5);
        RValue* argv[] = {&arg};
        RValue result;
        // Neither callee returns -1, so getting it back means that nothing wrote to the result.
        result.InitNumber(-1);
        Method_Call(m_self, m_other, result, 1, callee, argv);
        // A result of another kind gives -100, which keeps it apart from the untouched -1.
        return result.Kind() == VALUE_REAL ? result.val : -100;
    }
    CInstance* m_self = nullptr;
    CInstance* m_other = nullptr;
};

// A number of whatever kind is taken as a function id: 0 picks the built-in row and 100000 the
// first script. A ref counts only when its type is script. Strings, undefined and plain structs
// are refused without any lookup by id.
TEST_F(MethodCallTest, CalleeTable) {
    struct Case {
        const char* label;
        RValue callee;
        const char* ran; // "" when nothing runs
        // The complete list of reports, in order. An id with nothing behind it gives two, first
        // the one with the id and then the general refusal; a value that is no id at all gives
        // just the second.
        std::vector<std::string> errors;
    };
    auto num = [](double d) {
        RValue v;
        v.InitNumber(d);
        return v;
    };
    auto ref = [](std::uint32_t type, int index) {
        RValue v;
        v.InitRef(type, index);
        return v;
    };
    RValue i32, i64, boolean, text, undefinedValue, plainStruct;
    i32.InitInt32(100000);
    i64.InitInt64(0);
    boolean.InitBool(false); // 0: built-in row 0
    text.InitUndefined();
    // The text equals the name of a registered built-in, yet the call is refused: a callee is not
    // looked up by name.
    text.SetString("native");
    undefinedValue.InitUndefined();
    plainStruct.InitObject(NewStruct());
    const std::string notMethod = "argument is not a method, unable to call";
    std::vector<Case> cases = {
        {"built-in row as number", num(0), "native", {}},
        {"script id as number", num(100000), "script", {}},
        {"script id as int32", i32, "script", {}},
        {"built-in row as int64", i64, "native", {}},
        {"bool names row 0", boolean, "native", {}},
        {"script ref", ref(REFTYPE_SCRIPT, 100000), "script", {}},
        {"row past the table", num(1), "", {"attempting to call invalid function with script index 1", notMethod}},
        {"500000 exactly",
         num(500000),
         "",
         {"attempting to call invalid function with script index 500000", notMethod}},
        {"unknown extension",
         num(500001),
         "",
         {"attempting to call invalid function with script index 500001", notMethod}},
        {"missing script",
         num(100005),
         "",
         {"attempting to call invalid function with script index 100005", notMethod}},
        {"negative id", num(-1), "", {"attempting to call invalid function with script index -1", notMethod}},
        {"ref of another type", ref(REFTYPE_INSTANCE, 0), "", {notMethod}},
        {"string", text, "", {notMethod}},
        {"undefined", undefinedValue, "", {notMethod}},
        {"struct that is no method", plainStruct, "", {notMethod}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, or a callee that ran in an earlier case could satisfy this one.
        s_seen = Seen{};
        double result = Call(c.callee);
        EXPECT_EQ(s_seen.what, c.ran) << c.label;
        // Compared with this case's reports alone, so Errors() has to return what was gathered
        // since its last call and forget it.
        EXPECT_EQ(Errors(), c.errors) << c.label;
        // An empty string starts with its terminating zero, so this is false for the cases where
        // nothing should run.
        if (*c.ran) {
            EXPECT_EQ(s_seen.argc, 1) << c.label;
            EXPECT_EQ(s_seen.first, 4.5) << c.label;
            // A function named by id runs unbound: the caller's self and other.
            EXPECT_EQ(s_seen.self, m_self) << c.label;
            EXPECT_EQ(s_seen.other, m_other) << c.label;
            EXPECT_EQ(result, std::string(c.ran) == "native" ? 11 : 22) << c.label;
        } else {
            EXPECT_EQ(result, -1) << c.label << ": a rejected callee leaves the result untouched";
        }
    }
    text.Release();
}

// An unbound method runs with the caller's self and other. A bound one gets its bound object as
// self, and the option then decides whether other is the caller's self or stays the caller's
// other.
TEST_F(MethodCallTest, BoundAndUnboundMethods) {
    ZDObjectBase* bound = NewStruct();
    GC_PinObject(bound);
    struct Case {
        const char* label;
        bool bind;
        bool callerIsOther;
        CInstance* wantSelf;
        CInstance* wantOther;
    };
    // The unbound case runs with the option on, which shows that the option has no effect without
    // a bound object.
    std::vector<Case> cases = {
        {"unbound", false, true, m_self, m_other},
        {"bound: caller's self becomes other", true, true, AsInstance(bound), m_self},
        {"bound, option bit 32 set: other kept", true, false, AsInstance(bound), m_other},
    };
    for (const Case& c : cases) {
        // The options are global, so the value is set on every pass. The last case leaves it off,
        // which is why it is set again before the native call further down.
        g_Options.methodCallerIsOther = c.callerIsOther;
        RValue method;
        RValue_InitMethod(&method, &qfl_Script_probe, c.bind ? bound : nullptr);
        s_seen = Seen{};
        EXPECT_EQ(Call(method), 22) << c.label;
        EXPECT_EQ(s_seen.self, c.wantSelf) << c.label;
        EXPECT_EQ(s_seen.other, c.wantOther) << c.label;
    }
    // A native built-in in a bound method value goes through ScriptRef_Invoke with counted copies.
    RValue args[2];
    args[0].InitUndefined();
    // The function to wrap is named by its id, here row 0, the native built-in.
    args[1].InitNumber(0);
    RValue method;
    method.InitUndefined();
    RValue bindTo;
    bindTo.InitObject(bound);
    args[0] = bindTo;
    // The first argument is the object to bind and the second the function. The self and other
    // passed here belong to the caller of F_Method and are not what the method is bound to.
    F_Method(method, m_self, m_other, 2, args);
    ASSERT_EQ(method.Kind(), VALUE_OBJECT);
    g_Options.methodCallerIsOther = true;
    EXPECT_EQ(Call(method), 11);
    EXPECT_EQ(s_seen.what, "native");
    EXPECT_EQ(s_seen.self, AsInstance(bound));
    EXPECT_EQ(s_seen.other, m_self);
    EXPECT_TRUE(Errors().empty());
}

// The method values are made from bare function pointers, so the script's name, statics and
// constructor mark have to be found again from the pointer alone.
TEST_F(MethodCallTest, InitMethodFindsScriptStaticsAndConstructorMark) {
    RValue plain, ctor;
    RValue_InitMethod(&plain, &qfl_Script_probe, nullptr);
    RValue_InitMethod(&ctor, &qfl_Script_other, nullptr);
    // A static_cast checks nothing at run time; it relies on RValue_InitMethod storing a
    // CScriptRef in pObject.
    auto* p = static_cast<CScriptRef*>(plain.pObject);
    auto* c = static_cast<CScriptRef*>(ctor.pObject);
    EXPECT_EQ(p->m_pCompiledFunction, &qfl_Script_probe);
    EXPECT_FALSE(p->m_isConstructor);
    EXPECT_TRUE(c->m_isConstructor);
    ASSERT_NE(p->m_pStatics, nullptr);
    EXPECT_STREQ(p->m_pStatics->m_pClassName, "qfl_Script_probe"); // named after the script entry
    // The statics object is the script's own, shared by every method value of it and by static_get.
    EXPECT_EQ(p->m_pStatics, Function_GetStaticObject(100000));
    RValue again;
    RValue_InitMethod(&again, &qfl_Script_probe, nullptr);
    EXPECT_EQ(static_cast<CScriptRef*>(again.pObject)->m_pStatics, p->m_pStatics);
    // Two scripts must have separate statics objects, or one would see and change the static
    // variables of the other.
    EXPECT_NE(c->m_pStatics, p->m_pStatics);
}

// Script ids begin at 100000, so 0 and 99999 give null even though 0 is a registered built-in. A
// script id gives one pinned object, and asking again returns the same one.
TEST_F(MethodCallTest, StaticObjects) {
    EXPECT_EQ(Function_GetStaticObject(0), nullptr);
    EXPECT_EQ(Function_GetStaticObject(99999), nullptr);
    ZDObjectBase* s = Function_GetStaticObject(100001);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(GC_IsPinned(s));
    EXPECT_EQ(Function_GetStaticObject(100001), s);
    EXPECT_EQ(Function_GetStaticObject(100007), nullptr); // no script and no unit: null, cached
    // Asked twice so that the second answer comes from the cache: a cached null has to stay null
    // and not be taken for an object.
    EXPECT_EQ(Function_GetStaticObject(100007), nullptr);
}

// Both functions return 0 when the method ran and 1 when the value is no method. Method_CallBound
// passes self as other as well. Method_CallWithOther hands the given other only to an unbound
// method; a bound one still gets the caller's self there.
TEST_F(MethodCallTest, CallBoundAndWithOther) {
    ZDObjectBase* bound = NewStruct();
    GC_PinObject(bound);
    RValue unbound, boundMethod;
    RValue_InitMethod(&unbound, &qfl_Script_probe, nullptr);
    RValue_InitMethod(&boundMethod, &qfl_Script_probe, bound);
    RValue result;
    result.InitUndefined();

    EXPECT_EQ(Method_CallBound(m_self, &result, unbound, 0, nullptr), 0);
    EXPECT_EQ(s_seen.self, m_self);
    EXPECT_EQ(s_seen.other, m_self);
    EXPECT_EQ(Method_CallBound(m_self, &result, boundMethod, 0, nullptr), 0);
    EXPECT_EQ(s_seen.self, AsInstance(bound));
    EXPECT_EQ(s_seen.other, m_self);
    EXPECT_EQ(Method_CallWithOther(m_self, m_other, &result, unbound, 0, nullptr), 0);
    EXPECT_EQ(s_seen.self, m_self);
    EXPECT_EQ(s_seen.other, m_other);
    EXPECT_EQ(Method_CallWithOther(m_self, m_other, &result, boundMethod, 0, nullptr), 0);
    EXPECT_EQ(s_seen.self, AsInstance(bound));
    EXPECT_EQ(s_seen.other, m_self);

    RValue notMethod;
    // The number 0 is the id of the native row and Method_Call would run it, but these two
    // functions accept only method values.
    notMethod.InitNumber(0);
    s_seen = Seen{};
    EXPECT_EQ(Method_CallBound(m_self, &result, notMethod, 0, nullptr), 1);
    EXPECT_EQ(Method_CallWithOther(m_self, m_other, &result, notMethod, 0, nullptr), 1);
    EXPECT_EQ(s_seen.what, "");
}

// An instance id that matches nothing is reported and gives undefined. With an argument count of 1
// the result is undefined too, even though args[1] holds a usable function id.
TEST_F(MethodCallTest, MethodWithoutTwoArgumentsOrOfUnknownInstanceGivesUndefined) {
    RValue args[2];
    args[0].InitNumber(100123); // no instance has that id
    args[1].InitNumber(0);
    RValue result;
    result.InitUndefined();
    F_Method(result, m_self, m_other, 2, args);
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Unable to find instance for id 100123"});
    F_Method(result, m_self, m_other, 1, args);
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
}

// ---- Accessors

namespace {
// Stands for a setter that has not run, as a real call passes 1.
int s_setterArgc = -1;
double s_setterValue = 0;
std::int64_t s_setterIndex = 0;
// The index lies in argv[1] although argc says 1, so whoever calls a setter must supply two valid
// pointers.
RValue& Setter(CInstance*, CInstance*, RValue& result, int argc, RValue** argv) {
    s_setterArgc = argc;
    s_setterValue = argv[0]->val;
    s_setterIndex = argv[1]->v64; // read past argc by setters that take the index as arguments[1]
    return result;
}
// Returns twice the index, so a read at index 5 gives 10 and proves that the index arrived. For a
// getter the index is argv[0], the place where a setter finds the new value.
RValue& Getter(CInstance*, CInstance*, RValue& result, int, RValue** argv) {
    result.InitNumber(static_cast<double>(argv[0]->v64) * 2);
    return result;
}
} // namespace

// Property_Create takes the target, the getter and the setter in that order. An accessor with a
// target of its own works with a null self; without a target it needs the self of the call.
TEST_F(MethodCallTest, NativeAccessorWriteAndRead) {
    ZDObjectBase* target = NewStruct();
    GC_PinObject(target);
    ZDObjectBase* property = Property_Create(target, &Getter, &Setter);
    GC_PinObject(property);
    RValue v;
    v.InitNumber(9.25);
    Property_Write(nullptr, property, 3, v);
    EXPECT_EQ(s_setterArgc, 1);
    EXPECT_EQ(s_setterValue, 9.25);
    EXPECT_EQ(s_setterIndex, 3);
    RValue out;
    out.InitUndefined();
    Property_Read(nullptr, property, 5, &out);
    EXPECT_EQ(out.val, 10);

    // No target and no self, no setter: the reports, and nothing is called.
    ZDObjectBase* unbound = Property_Create(nullptr, nullptr, &Setter);
    GC_PinObject(unbound);
    // Reset so that the check after the refused calls can show that no setter ran. The unbound
    // accessor does have one, so only the lack of an object stops it.
    s_setterArgc = -1;
    Property_Write(nullptr, unbound, 0, v);
    Property_Read(nullptr, unbound, 0, &out);
    ZDObjectBase* readOnly = Property_Create(target, &Getter, nullptr);
    GC_PinObject(readOnly);
    Property_Write(nullptr, readOnly, 0, v);
    EXPECT_EQ(s_setterArgc, -1);
    // The write and the read on the unbound accessor give the same report once each, and the write
    // without a setter gives its own, in the order of the calls.
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"Dynamically bound property called with NULL self",
                                        "Dynamically bound property called with NULL self", "Unable to set property"}));
}

// Invoking the getter of a descriptor runs it with the one given instance as both self and other.
TEST_F(MethodCallTest, DescriptorWithoutSetterBecomesUndefined) {
    ZDObjectBase* descriptor = ZDObjectBase_New(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR);
    GC_PinObject(descriptor);
    RValue getter;
    // The lambda is called on the spot to supply the argument array. The array is static because
    // the pointer is used after the lambda returns, when a plain local would be gone. Undefined as
    // first argument gives an unbound method for built-in 0.
    F_Method(getter, m_self, m_other, 2, [] {
        static RValue a[2];
        a[0].InitUndefined();
        a[1].InitNumber(0);
        return a;
    }());
    // The getter is read from slot 0. No setter is stored, which is what the last step of the test
    // depends on.
    descriptor->SetSlotValue(0, &getter, 0);
    RValue value;
    value.InitNumber(1);
    RValue d;
    d.InitObject(descriptor);
    RValue result;
    result.InitUndefined();
    s_seen = Seen{};
    Accessor_InvokeGetter(m_self, &result, d);
    EXPECT_EQ(s_seen.what, "native");
    EXPECT_EQ(s_seen.self, m_self);
    EXPECT_EQ(s_seen.other, m_self);
    EXPECT_EQ(result.val, 11);
    Accessor_InvokeSetter(m_self, value, d);
    // The descriptor value is passed by reference and is itself overwritten when there is no
    // setter to call.
    EXPECT_EQ(d.Kind(), VALUE_UNDEFINED);
}

// The built object has length and callee properties, and in slot 1 a storage object that holds
// each argument under its position. The cases cover fewer arguments than the 3 declared, none at
// all, and a hidden callee.
TEST_F(MethodCallTest, ArgumentsObjectTable) {
    ZDObjectBase* f = FunctionObject_Create(&B_Native, 3, false);
    GC_PinObject(f);
    RValue args[2];
    args[0].InitNumber(1.5);
    args[1].InitNumber(2.5);
    struct Case {
        int argc;
        bool suppress;
        // Room is kept for the 3 declared parameters however few are passed: with argc 1 the
        // storage still has to offer at least 3 places.
        int storageRoom;
    } cases[] = {{1, false, 3}, {2, true, 3}, {0, false, 3}};
    for (const Case& c : cases) {
        RValue out;
        out.InitUndefined();
        Args_Build(&out, f, c.argc, args, c.suppress);
        ASSERT_EQ(out.Kind(), VALUE_OBJECT);
        ZDObjectBase* a = out.pObject;
        EXPECT_STREQ(a->m_pClassName, "Arguments");
        EXPECT_NE(a->m_defineOwnProperty, nullptr);
        EXPECT_EQ(a->m_pPrototype, ObjectServices_RootPrototype());
        RValue length;
        length.InitUndefined();
        Object_GetPropertyFromChain(a, &length, "length");
        EXPECT_EQ(length.AsReal(), c.argc);
        RValue* storage = a->FindSlot(1);
        ASSERT_TRUE(storage && storage->Kind() == VALUE_OBJECT);
        EXPECT_GE(storage->pObject->m_slotCountHint, c.storageRoom);
        for (int i = 0; i < c.argc; ++i) {
            RValue* cell = storage->pObject->FindSlot(i);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->val, args[i].val);
            EXPECT_EQ(cell->flags, 7u);
        }
        RValue callee;
        callee.InitUndefined();
        Object_GetPropertyFromChain(a, &callee, "callee");
        // With suppress set the lookup must not yield an object. Otherwise callee is the very
        // function object passed in, not a copy.
        if (c.suppress)
            EXPECT_NE(callee.Kind(), VALUE_OBJECT);
        else
            EXPECT_TRUE(callee.Kind() == VALUE_OBJECT && callee.pObject == f);
        callee.Release();
        out.Release();
    }
}

// The call returns a separate prototype and leaves the root prototype as it was. The new object is
// pinned here because only a local pointer holds it.
TEST_F(MethodCallTest, BasePrototypeIsNewAndNotStored) {
    ZDObjectBase* root = ObjectServices_RootPrototype();
    ZDObjectBase* made = Object_InitBasePrototypes();
    GC_PinObject(made);
    EXPECT_NE(made, root);
    EXPECT_EQ(ObjectServices_RootPrototype(), root);
    EXPECT_EQ(made->ObjectKind(), OBJECT_KIND_PROTOTYPE);
    EXPECT_STREQ(made->m_pClassName, "struct");
    RValue toString;
    toString.InitUndefined();
    Object_GetPropertyFromChain(made, &toString, "toString");
    ASSERT_EQ(toString.Kind(), VALUE_OBJECT);
    EXPECT_STREQ(toString.pObject->m_pClassName, "Function");
    EXPECT_NE(toString.pObject, nullptr);
    RValue length;
    length.InitUndefined();
    Object_GetPropertyFromChain(toString.pObject, &length, "length");
    EXPECT_EQ(length.AsReal(), 0);
    toString.Release();
}

// Once a slot holds an accessor, a write to that slot calls the setter and does not replace the
// content. The first write finds nothing there and stores the accessor; the second passes 7.75 to
// its setter.
TEST_F(MethodCallTest, ArrayElementAccessorWriteGoesThroughSetter) {
    ZDObjectBase* target = NewStruct();
    GC_PinObject(target);
    ZDObjectBase* property = Property_Create(target, &Getter, &Setter);
    GC_PinObject(property);
    RValue array;
    array.InitUndefined();
    RValue accessor;
    accessor.InitObject(property);
    // Writing an element to an undefined value turns that value into an array.
    Array_WriteElement(array, accessor, nullptr, 0);
    ASSERT_EQ(array.Kind(), VALUE_ARRAY);
    s_setterArgc = -1;
    RValue v;
    v.InitNumber(7.75);
    Array_WriteElement(array, v, nullptr, 0);
    EXPECT_EQ(s_setterArgc, 1);
    EXPECT_EQ(s_setterValue, 7.75);
    // The accessor stays in the slot.
    EXPECT_EQ(array.pArray->items[0].Kind(), VALUE_OBJECT);
    EXPECT_EQ(array.pArray->items[0].pObject, property);
    array.Release();
}
