// The script object model: conversions to numbers and text, property definition and deletion,
// the default toString texts of structs, method values and exception structs, and Function objects.
#include "support/ScriptTestSupport.h"

#include "Files/Code/Constructor.h"
#include "Files/Code/JSObject.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/ObjectServices.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ValueText.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace js_object_tests {

namespace {
// The caller owns the text in the returned value and releases it once the call under test is done.
// InitUndefined comes first so that SetString starts from a value with a known kind.
RValue Str(const char* text) {
    RValue v;
    v.InitUndefined();
    v.SetString(text);
    return v;
}

// Nothing is converted here: a value that is no string comes back as its kind number, so a real
// reads "<kind 0>". A comparison with an expected text then fails with the kind in the message.
std::string Text(const RValue& v) {
    return v.Kind() == VALUE_STRING ? v.GetStringOrEmpty() : "<kind " + std::to_string(v.Kind()) + ">";
}

// The text is copied into the std::string before Free gives up the buffer. A buffer that never got
// any data counts as empty text.
std::string Format(const RValue& v) {
    TextBuffer t = {};
    t.AppendValue(v);
    std::string s = t.data ? t.data : "";
    t.Free();
    return s;
}

// The holder and the returned pointer name the same object. Tests root that pointer with
// GC_PushLocalRoot before they allocate more, and end with GC_PopLocalRoots for as many roots as
// they pushed.
ZDObjectBase* NewStruct(RValue& holder) {
    StructPrototype_Init(&holder);
    return holder.pObject;
}

// valueOf and toString of the conversion tests.
void bi_value_of(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Release comes before the new value is set, so that whatever the caller left in result is
    // given up and not just overwritten.
    result.Release();
    result.InitNumber(42);
}
// Gives a string where bi_value_of gives the number 42, so the kind of a converted value shows
// which of the two ran.
void bi_to_string(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.Release();
    result.InitUndefined();
    result.SetString("as text");
}
} // namespace

class JSObjectTest : public ScriptTest {};

TEST_F(JSObjectTest, ToNumberOfTexts) {
    // Hexadecimal texts stay real while small and become int64 when large: 0x1F gives the real 31,
    // 0x100000000 gives the int64 4294967296, which is 2 to the 32nd. A double holds that exactly,
    // so one value column serves both kinds.
    struct Case {
        const char* text;
        std::uint32_t kind; // VALUE_REAL or VALUE_INT64; 99: NaN
        double value;
    } cases[] = {
        {" 0x1F ", VALUE_REAL, 31},
        {"0x100000000", VALUE_INT64, 4294967296.0},
        {"0xg", 99, 0},
        {"12abc", 99, 0},
        {"", VALUE_REAL, 0},
        {"-Infinity", VALUE_REAL, -HUGE_VAL},
        {"+Infinity", VALUE_REAL, HUGE_VAL},
        {"1X2", 99, 0},
        {"  -2.5e1\t", VALUE_REAL, -25},
        {".5", VALUE_REAL, 0.5},
        {"abc", 99, 0},
        {"\xC2\xA0"
         "7",
         VALUE_REAL, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RValue text = Str(c.text);
        RValue out;
        out.InitUnset();
        EXPECT_EQ(JS_ToNumber(&out, text, false), 0);
        // The source text is released before out is looked at, so the number must not depend on
        // it.
        text.Release();
        if (c.kind == 99) {
            ASSERT_EQ(out.Kind(), VALUE_REAL);
            EXPECT_TRUE(std::isnan(out.val));
            // val and v64 are two views of the same payload. isnan accepts many bit patterns; this
            // line pins the one the conversion writes, with every bit but the sign set.
            EXPECT_EQ(static_cast<std::uint64_t>(out.v64), 0x7FFFFFFFFFFFFFFFull);
        } else if (c.kind == VALUE_INT64) {
            ASSERT_EQ(out.Kind(), VALUE_INT64);
            EXPECT_EQ(static_cast<double>(out.v64), c.value);
        } else {
            ASSERT_EQ(out.Kind(), VALUE_REAL);
            EXPECT_EQ(out.val, c.value);
        }
    }
    // The integer flag makes a small hexadecimal an int64 too.
    RValue hex = Str("0x10");
    RValue out;
    out.InitUnset();
    // Without the flag this text would follow the small-number rule of the table above and come
    // out as a real.
    JS_ToNumber(&out, hex, true);
    hex.Release();
    EXPECT_EQ(out.Kind(), VALUE_INT64);
    EXPECT_EQ(out.v64, 16);
}

TEST_F(JSObjectTest, ToNumberOfOtherKinds) {
    RValue in, out;
    in.InitUndefined();
    // Undefined converts to 0 here, where ECMAScript's own ToNumber gives NaN. out is reused
    // through this test without a release because the numbers it receives own nothing.
    JS_ToNumber(&out, in, false);
    EXPECT_EQ(out.val, 0);
    in.InitInt32(-3);
    JS_ToNumber(&out, in, false);
    EXPECT_EQ(out.val, -3);
    in.InitNull();
    JS_ToNumber(&out, in, false);
    EXPECT_EQ(out.val, 0);
    // A struct with valueOf converts through it.
    RValue holder;
    ZDObjectBase* s = NewStruct(holder);
    // From here on only a local variable leads to the struct, so it is rooted before the function
    // object is allocated.
    GC_PushLocalRoot(s);
    // The 7 sets the three low flag bits, configurable and writable among them, so the member can
    // be changed and deleted later.
    s->SetMemberObject("valueOf", FunctionObject_Create(bi_value_of, 0, false), 7);
    EXPECT_EQ(JS_ToNumber(&out, holder, false), 0);
    EXPECT_EQ(out.val, 42);
    GC_PopLocalRoots(1);
}

TEST_F(JSObjectTest, ToStringOfKinds) {
    struct Case {
        RValue value;
        const char* text;
    };
    RValue i5, negZero, boolTwo, undef, null, big, nan, third;
    i5.InitInt32(5);
    negZero.InitNumber(-0.0);
    boolTwo.InitBool(true);
    // The kind stays bool while the payload becomes 2, which shows that a bool other than 0 or 1
    // still prints "true" and not "2".
    boolTwo.val = 2.0;
    undef.InitUndefined();
    null.InitNull();
    // Far below the 32-bit minimum of -2147483648, so a conversion that passed through an int32
    // would lose digits.
    big.InitInt64(-9000000000LL);
    nan.InitNumber(std::nan(""));
    third.InitNumber(0.1);
    Case cases[] = {{i5, "5"},      {negZero, "0"},       {boolTwo, "true"}, {undef, "undefined"},
                    {null, "null"}, {big, "-9000000000"}, {nan, "NaN"},      {third, "0.1"}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.text);
        RValue out;
        EXPECT_EQ(JS_ToString(&out, c.value), 0);
        EXPECT_EQ(Text(out), c.text);
        // Each result is a string that out owns, so it is released before the next round declares
        // a new one.
        out.Release();
    }
}

TEST_F(JSObjectTest, DateConvertsThroughToStringFirstWithoutHint) {
    RValue holder;
    ZDObjectBase* s = NewStruct(holder);
    GC_PushLocalRoot(s);
    s->SetMemberObject("valueOf", FunctionObject_Create(bi_value_of, 0, false), 7);
    s->SetMemberObject("toString", FunctionObject_Create(bi_to_string, 0, false), 7);
    // A hint of -1 stands for none. "<kind 0>" is valueOf's 42 left as a real, "as text" is
    // toString's answer. With no hint only the class name decides, while an explicit hint
    // overrides it, as the last row shows for a Date.
    struct Case {
        const char* className;
        int hint;
        const char* expected;
    } cases[] = {{"Date", -1, "as text"},
                 {"struct", -1, "<kind 0>"},
                 {"struct", VALUE_STRING, "as text"},
                 {"Date", VALUE_REAL, "<kind 0>"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.hint));
        // The same object is renamed for each row, so its members stay equal and only the name and
        // the hint differ. The field holds a bare pointer, and the literals in the table outlive
        // its use.
        s->m_pClassName = c.className;
        RValue out;
        out.InitUnset();
        EXPECT_EQ(F_JS_ToPrimitive(&out, holder, c.hint), 0);
        EXPECT_EQ(Text(out), c.expected);
        out.Release();
    }
    GC_PopLocalRoots(1);
}

// A conversion member that holds no function is passed over: a plain value silently, anything
// else (a struct, an array) with a report.
TEST_F(JSObjectTest, ToPrimitiveReportsAConversionMemberThatIsNoFunction) {
    RValue holder, inner;
    ZDObjectBase* s = NewStruct(holder);
    GC_PushLocalRoot(s);
    NewStruct(inner);
    RValue number;
    number.InitNumber(3);
    const struct {
        const char* what;
        const RValue* member;
        std::vector<std::string> errors;
    } cases[] = {{"a number", &number, {}}, {"a struct", &inner, {"unhandled type for JS_IsCallable 6"}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The second round replaces the number that the first one stored under the same name.
        s->SetMemberValue("valueOf", k.member, 7);
        RValue out;
        out.InitUnset();
        EXPECT_EQ(F_JS_ToPrimitive(&out, holder, VALUE_REAL), 0);
        // NaN compares unequal to everything, itself included, so the result is tested with isnan.
        EXPECT_TRUE(std::isnan(out.val));
        EXPECT_EQ(Errors(), k.errors);
        out.Release();
    }
    GC_PopLocalRoots(1);
}

// An object value that holds no object (what @@NullObject@@ gives) converts to null rather than
// being asked for its conversion members.
TEST_F(JSObjectTest, AnObjectValueWithoutObjectConvertsToNull) {
    RValue none, out;
    // The kind says object while the pointer is null, so code that checks only the kind would go
    // on to follow a null pointer.
    none.InitObject(nullptr);
    out.InitUnset();
    EXPECT_EQ(F_JS_ToPrimitive(&out, none, VALUE_STRING), 0);
    EXPECT_EQ(out.Kind(), VALUE_NULL);
    EXPECT_EQ(JS_ToString(&out, none), 0);
    EXPECT_EQ(Text(out), "null");
    out.Release();
}

TEST_F(JSObjectTest, DefinePropertyRules) {
    RValue holder;
    ZDObjectBase* s = NewStruct(holder);
    GC_PushLocalRoot(s);
    RValue one;
    one.InitNumber(1);
    one.flags = 0; // neither configurable nor writable
    // The result is 1 for an accepted definition. A refused one gives 0 when the last argument is
    // false and 2 when it is true.
    EXPECT_EQ(Object_DefineProperty(s, "fixed", one, false), 1);
    // The same value and bits: unchanged and accepted.
    EXPECT_EQ(Object_DefineProperty(s, "fixed", one, true), 1);
    RValue two;
    two.InitNumber(2);
    two.flags = 0;
    EXPECT_EQ(Object_DefineProperty(s, "fixed", two, false), 0);
    EXPECT_EQ(Object_DefineProperty(s, "fixed", two, true), 2);
    // Asking for the configurable bit does not unlock the property: the flags already stored
    // decide, and those are 0.
    two.flags = VALUE_FLAG_CONFIGURABLE;
    EXPECT_EQ(Object_DefineProperty(s, "fixed", two, false), 0);
    // After the three refusals the first value is still in place.
    EXPECT_EQ(s->FindMember("fixed")->val, 1);
    EXPECT_FALSE(Object_CanPut(s, "fixed"));
    EXPECT_TRUE(Object_CanPut(s, "fresh"));
    // Not extensible: a new name is refused, an existing writable one still changes.
    RValue w;
    w.InitNumber(3);
    w.flags = 7;
    EXPECT_EQ(Object_DefineProperty(s, "open", w, false), 1);
    // The flag is cleared only after "fixed" and "open" exist, because from here on no new name
    // can be added.
    s->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    EXPECT_EQ(Object_DefineProperty(s, "other", w, true), 2);
    EXPECT_FALSE(Object_HasProperty(s, "other"));
    EXPECT_FALSE(Object_CanPut(s, "other"));
    RValue four;
    four.InitNumber(4);
    // A put replaces the value but keeps the property's flags, which the check for 7 below
    // confirms.
    Object_PutProperty(s, four, "open", false);
    EXPECT_EQ(s->FindMember("open")->val, 4);
    EXPECT_EQ(s->FindMember("open")->flags, 7u);
    // Inherited toString is found through the chain.
    EXPECT_TRUE(Object_HasProperty(s, "toString"));
    GC_PopLocalRoots(1);
}

TEST_F(JSObjectTest, DeleteProperty) {
    RValue holder;
    ZDObjectBase* s = NewStruct(holder);
    GC_PushLocalRoot(s);
    s->SetMemberReal("loose", 1, 7);
    // Writable without the configurable bit: the value could be changed, but the member cannot be
    // deleted.
    s->SetMemberReal("stuck", 2, VALUE_FLAG_WRITABLE);
    RValue out;
    Object_DeleteProperty(s, &out, "loose", true);
    EXPECT_EQ(out.Kind(), VALUE_BOOL);
    EXPECT_EQ(out.val, 1);
    EXPECT_FALSE(Object_HasProperty(s, "loose"));
    // Deleting a name that does not exist counts as success, even in strict mode.
    Object_DeleteProperty(s, &out, "absent", true);
    EXPECT_EQ(out.val, 1);
    Object_DeleteProperty(s, &out, "stuck", false);
    EXPECT_EQ(out.val, 0);
    EXPECT_TRUE(Errors().empty());
    // The strict argument changes only the report. The result is 0 either way, and the member
    // stays.
    Object_DeleteProperty(s, &out, "stuck", true);
    EXPECT_EQ(out.val, 0);
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"Trying to delete a non-configurable variable in a strict mode script."});
    GC_PopLocalRoots(1);
}

TEST_F(JSObjectTest, ArgumentsObjectElements) {
    RValue args[2];
    args[0].InitNumber(10);
    args[1].InitUndefined();
    args[1].SetString("b");
    RValue arguments;
    Args_Build(&arguments, nullptr, 2, args, true);
    // The test's own hold on "b" is dropped before element 1 is read, so the arguments object must
    // have kept one for itself.
    args[1].Release();
    ZDObjectBase* a = arguments.pObject;
    GC_PushLocalRoot(a);
    a->m_getOwnProperty = ArrayObject_GetOwnProperty;
    RValue out;
    ArrayObject_GetOwnProperty(a, &out, "1");
    EXPECT_EQ(Text(out), "b");
    out.Release();
    ArrayObject_GetOwnProperty(a, &out, "");
    EXPECT_EQ(out.val, 10);
    ArrayObject_GetOwnProperty(a, &out, "length");
    EXPECT_EQ(out.Kind(), VALUE_REAL);
    RValue nine;
    nine.InitNumber(9);
    ArgumentsObject_PutProperty(a, nine, "0");
    ArrayObject_GetOwnProperty(a, &out, "0");
    EXPECT_EQ(out.val, 9);
    // An index past the two elements gives 0, unlike a missing member of a plain struct, whose
    // deletion gives 1.
    Object_DeleteProperty(a, &out, "5", false);
    EXPECT_EQ(out.val, 0);
    Object_DeleteProperty(a, &out, "0", false);
    EXPECT_EQ(out.val, 1);
    // The deleted element leaves a hole that reads as undefined; "b" does not move down from index
    // 1.
    ArrayObject_GetOwnProperty(a, &out, "0");
    EXPECT_EQ(out.Kind(), VALUE_UNDEFINED);
    GC_PopLocalRoots(1);
}

TEST_F(JSObjectTest, SameValue) {
    RValue a, b;
    a.InitNumber(1);
    b.InitNumber(1);
    EXPECT_TRUE(PropertyValue_SameValue(a, b));
    // The number is equal but the kind is not, and a real 1 and an int32 1 are not the same value
    // here.
    b.InitInt32(1);
    EXPECT_FALSE(PropertyValue_SameValue(a, b));
    RValue x = Str("same"), y = Str("same");
    EXPECT_TRUE(PropertyValue_SameValue(x, y));
    x.Release();
    y.Release();
    a.InitNull();
    b.InitNull();
    EXPECT_TRUE(PropertyValue_SameValue(a, b));
}

TEST_F(JSObjectTest, IsCallable) {
    RValue v;
    v.InitNumber(1);
    EXPECT_FALSE(JS_IsCallable(v));
    RValue f;
    f.InitObject(FunctionObject_Create(bi_value_of, 0, false));
    EXPECT_TRUE(JS_IsCallable(f));
    RValue s;
    StructPrototype_Init(&s);
    EXPECT_FALSE(JS_IsCallable(s));
    // A direct question about a struct is answered without a report, whereas the struct used as
    // valueOf in the conversion test above does raise one.
    EXPECT_TRUE(Errors().empty());
}

TEST_F(JSObjectTest, StructsPrintThroughTheirDefaultToString) {
    RValue holder;
    ZDObjectBase* s = NewStruct(holder);
    GC_PushLocalRoot(s);
    s->SetMemberReal("a", 1, 7);
    RValue name = Str("x");
    s->SetMemberValue("b", &name, 7);
    // The text still prints below after this release, so the member has its own hold on it.
    name.Release();
    // Strings are quoted inside a struct's text, while numbers stand bare.
    EXPECT_EQ(Format(holder), "{ a : 1, b : \"x\" }");
    // The struct now contains itself. Printing ends there because the inner occurrence is replaced
    // by the warning, quoted like any string member.
    s->SetMemberObject("me", s, 7);
    EXPECT_EQ(Format(holder), "{ a : 1, b : \"x\", me : \"Warning: recursive struct found\" }");
    RValue empty;
    StructPrototype_Init(&empty);
    // Two spaces, because the opening "{ " and the closing " }" meet with no member between them.
    EXPECT_EQ(Format(empty), "{  }");
    GC_PopLocalRoots(1);
}

TEST_F(JSObjectTest, PrototypesCarryTheirToString) {
    // Method values print as "function" and their name.
    CScriptRef* f = FunctionObject_Create(bi_value_of, 0, false);
    f->m_pName = "answer";
    RValue method;
    method.InitObject(f);
    EXPECT_EQ(Format(method), "function answer");
    EXPECT_EQ(f->m_pPrototype, ObjectServices_MethodPrototype());
    EXPECT_TRUE(ObjectServices_MethodPrototype()->FindMember("toString"));
    // 6 lacks the lowest of the three bits in the 7 that the tests give their own members.
    EXPECT_EQ(ObjectServices_MethodPrototype()->FindMember("toString")->flags, 6u);
    // The exception struct prints its members.
    RValue exception;
    ZDQFLException_Create(&exception, "m", "long", "s", 3, nullptr, 0);
    // Members come in member-map order.
    const std::string text = Format(exception);
    // A search backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(text.rfind("{ ", 0), 0u) << text;
    // Each part is looked for separately because the order of the members is not fixed. The null
    // trace of length 0 prints as an empty array, "[  ]".
    for (const char* part :
         {"message : \"m\"", "longMessage : \"long\"", "script : \"s\"", "line : 3", "stacktrace : [  ]"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_EQ(std::string(exception.pObject->m_pPrototype->m_pClassName), "[[ZDQFLException]]");
    // The root prototype.
    ZDObjectBase* root = ObjectServices_RootPrototype();
    EXPECT_STREQ(root->m_pClassName, "struct");
    EXPECT_EQ(root->ObjectKind(), OBJECT_KIND_PROTOTYPE);
    RValue* toString = root->FindMember("toString");
    // A fatal check, since the next line follows the pointer.
    ASSERT_TRUE(toString);
    EXPECT_STREQ(toString->pObject->m_pClassName, "Function");
}

TEST_F(JSObjectTest, FunctionObjectHasInstance) {
    CScriptRef* f = FunctionObject_Create(bi_value_of, 1, true);
    GC_PushLocalRoot(f);
    EXPECT_EQ(f->FindMember("length")->val, 1);
    RValue holder;
    ZDObjectBase* s = NewStruct(holder);
    GC_PushLocalRoot(s);
    // Slot 0 has not been set yet, and without a prototype object there the question has no yes or
    // no: the answer is 2.
    EXPECT_EQ(FunctionObject_HasInstance(f, holder), 2);
    // Slot 0 holds the object looked for in the value's prototype chain. The struct inherits from
    // the root prototype, so the answer becomes 1.
    f->SetSlotObject(0, ObjectServices_RootPrototype(), 7);
    EXPECT_EQ(FunctionObject_HasInstance(f, holder), 1);
    RValue number;
    number.InitNumber(1);
    EXPECT_EQ(FunctionObject_HasInstance(f, number), 0);
    RValue other;
    // Made directly and not through StructPrototype_Init, so the root prototype is not in its
    // chain and the answer is 0.
    other.InitObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
    EXPECT_EQ(FunctionObject_HasInstance(f, other), 0);
    // Two roots were pushed, the function and the first struct; the last object was never rooted.
    GC_PopLocalRoots(2);
}

TEST_F(JSObjectTest, GetIndexed) {
    RValue holder;
    ZDObjectBase* s = NewStruct(holder);
    GC_PushLocalRoot(s);
    s->SetMemberReal("k", 8, 7);
    RValue key = Str("k"), out;
    EXPECT_TRUE(JS_GetIndexed(holder, key, &out));
    EXPECT_EQ(out.val, 8);
    key.Release();
    key.InitUndefined();
    key.SetString("none");
    EXPECT_FALSE(JS_GetIndexed(holder, key, &out));
    key.Release();
    RValue number;
    number.InitNumber(1);
    // A number has no members to index, so the read fails instead of converting it to an object.
    EXPECT_FALSE(JS_GetIndexed(number, number, &out));
    GC_PopLocalRoots(1);
}

namespace {
ZDObjectBase* s_setterSelf = nullptr;
double s_setterValue = 0;
void bi_setter(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    s_setterSelf = reinterpret_cast<ZDObjectBase*>(self);
    // A call without arguments would record -1, which cannot be mistaken for the 5 that the test
    // puts.
    s_setterValue = argc > 0 ? args[0].ToReal() : -1;
    result.Release();
    result.InitUndefined();
}
void bi_getter(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.Release();
    // Ten times the stored value, so a put of 5 reads back as 50. A plain stored member would give
    // 5.
    result.InitNumber(s_setterValue * 10);
}
} // namespace

// An accessor in the prototype runs for the child: put calls its setter with the child as self,
// the resolved read its getter; the child gets no own member.
TEST_F(JSObjectTest, InheritedAccessorRunsForTheChild) {
    RValue parentHolder, childHolder;
    ZDObjectBase* parent = NewStruct(parentHolder);
    GC_PushLocalRoot(parent);
    ZDObjectBase* child = NewStruct(childHolder);
    GC_PushLocalRoot(child);
    child->SetPrototype(parent);
    RValue functions[2];
    functions[0].InitObject(FunctionObject_Create(bi_setter, 1, false));
    functions[1].InitObject(FunctionObject_Create(bi_getter, 0, false));
    RValue property;
    property.InitUndefined();
    F_NewProperty(property, nullptr, nullptr, 2, functions);
    parent->SetMemberValue("p", &property, 7);
    EXPECT_TRUE(Object_CanPut(child, "p"));
    RValue five;
    five.InitNumber(5);
    Object_PutProperty(child, five, "p", true);
    // The accessor lives in the parent, yet self is the object the put was made on.
    EXPECT_EQ(s_setterSelf, child);
    EXPECT_EQ(s_setterValue, 5);
    // FindMember does not climb to the prototype, so null shows that the put left no copy on the
    // child.
    EXPECT_EQ(child->FindMember("p"), nullptr);
    RValue read;
    Object_GetValueResolved(child, &read, "p");
    EXPECT_EQ(read.Kind(), VALUE_REAL);
    EXPECT_EQ(read.val, 50);
    read.Release();
    GC_PopLocalRoots(2);
}

// Hidden "@@" members and unset members are left out of the text.
TEST_F(JSObjectTest, DefaultToStringSkipsHiddenMembers) {
    RValue holder;
    ZDObjectBase* s = NewStruct(holder);
    GC_PushLocalRoot(s);
    s->SetMemberReal("@@hidden", 1, 7);
    s->SetMemberReal("seen", 2, 7);
    RValue unset;
    unset.InitUnset();
    // The member is set with an unset value, which is different from never being defined, and it
    // still must not print.
    s->SetMemberValue("gone", &unset, 7);
    RValue result;
    result.InitUndefined();
    // Called directly in the form of a builtin, with the struct as self. Two of three members drop
    // out, and the text must show no stray comma where they were.
    Struct_DefaultToString(result, reinterpret_cast<CInstance*>(s), nullptr, 0, nullptr);
    EXPECT_EQ(Text(result), "{ seen : 2 }");
    result.Release();
    GC_PopLocalRoots(1);
}

} // namespace js_object_tests
