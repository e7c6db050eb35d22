// The saved value format: round trips, arrays without payload, self-containing arrays, bad lengths;
// the code table's edges and the variable lookups through the object's own operations.
#include "support/CallsTestSupport.h"

#include "Files/Code/Array.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/CodeTable.h"
#include "Files/Code/SavedValue.h"
#include "Files/Code/String.h"

#include <cstring>

namespace {
// Writes values to a buffer, rewinds it and reads them back, comparing kinds and payloads, and
// then feeds the reader damaged input. Values follow one another directly, so reading too few or
// too many bytes for one would put all later ones out of step. The helper builds arrays by hand
// and allocates one element more than needed, so an empty list still asks for a nonzero size. The
// last test covers the bounds of the code table and variable lookup through a prototype.
RValue MakeArray(std::vector<RValue> items) {
    RValue v;
    v.flags = 0;
    v.kind = VALUE_ARRAY;
    v.pArray = Array_Create();
    v.pArray->items = static_cast<RValue*>(QF_ALLOC(sizeof(RValue) * (items.size() + 1)));
    v.pArray->length = v.pArray->capacity = static_cast<int>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) v.pArray->items[i] = items[i];
    return v;
}
} // namespace

using SavedValueTest = CallsTest;

TEST_F(SavedValueTest, RoundTripOfEveryPayloadKind) {
    RValue number, boolean, i32, i64, ref, ptr, text, undefinedValue;
    number.InitNumber(-2.75);
    boolean.InitBool(true);
    i32.InitInt32(-123456);
    i64.InitInt64(0x123456789ABCLL);
    ref.InitRef(REFTYPE_INSTANCE, 100017);
    ptr.InitPtr(reinterpret_cast<void*>(0x5000));
    text.InitUndefined();
    // Holds a character of two UTF-8 bytes, so the text has to come back byte for byte.
    text.SetString("caf\xc3\xa9 text");
    undefinedValue.InitUndefined();
    RValue nested = MakeArray({number, text});
    // The nested array sits between two plain values, so it has to end exactly where the bool
    // begins for the bool to be read correctly.
    RValue outer = MakeArray({i32, nested, boolean});
    IBuffer buffer;
    for (const RValue* v : {&number, &boolean, &i32, &i64, &ref, &ptr, &text, &undefinedValue, &outer})
        Value_WriteToBuffer(*v, &buffer);
    buffer.Seek(0);
    // Each call takes the next value from the buffer, so the reads below must follow the order of
    // the writes above.
    auto read = [&] {
        RValue v;
        EXPECT_TRUE(Value_ReadFromBuffer(&v, &buffer));
        return v;
    };
    RValue r = read();
    EXPECT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_EQ(r.val, -2.75);
    r = read();
    EXPECT_EQ(r.Kind(), VALUE_BOOL);
    // A bool keeps its value in the real number field, so true comes back as 1.0.
    EXPECT_EQ(r.val, 1.0);
    r = read();
    EXPECT_EQ(r.Kind(), VALUE_INT32);
    EXPECT_EQ(r.v32, -123456);
    r = read();
    EXPECT_EQ(r.Kind(), VALUE_INT64);
    EXPECT_EQ(r.v64, 0x123456789ABCLL);
    r = read();
    EXPECT_EQ(r.Kind(), VALUE_REF);
    EXPECT_EQ(r.v64, ref.v64);
    r = read();
    EXPECT_EQ(r.Kind(), VALUE_PTR);
    EXPECT_EQ(r.ptr, ptr.ptr);
    RValue s = read();
    ASSERT_EQ(s.Kind(), VALUE_STRING);
    EXPECT_STREQ(s.GetStringOrEmpty(), "caf\xc3\xa9 text");
    EXPECT_NE(s.pString, text.pString); // a new copy
    r = read();
    EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
    RValue a = read();
    ASSERT_EQ(a.Kind(), VALUE_ARRAY);
    ASSERT_NE(a.pArray, outer.pArray);
    ASSERT_EQ(a.pArray->length, 3);
    EXPECT_EQ(a.pArray->items[0].v32, -123456);
    EXPECT_EQ(a.pArray->items[2].Kind(), VALUE_BOOL);
    const RValue& inner = a.pArray->items[1];
    ASSERT_EQ(inner.Kind(), VALUE_ARRAY);
    ASSERT_EQ(inner.pArray->length, 2);
    EXPECT_EQ(inner.pArray->items[0].val, -2.75);
    EXPECT_STREQ(inner.pArray->items[1].GetStringOrEmpty(), "caf\xc3\xa9 text");
    // Nothing may be left over: the reader took exactly as many bytes as the writer produced.
    EXPECT_EQ(buffer.Remaining(), 0);
    EXPECT_TRUE(Errors().empty());
    s.Release();
    text.Release();
}

// A struct's contents and identity are not saved. The reader has to set the pointer to null
// itself, as the buffer holds nothing to fill it from.
TEST_F(SavedValueTest, StructComesBackAsNullObject) {
    RValue s;
    s.InitObject(NewStruct());
    IBuffer buffer;
    Value_WriteToBuffer(s, &buffer);
    EXPECT_EQ(buffer.Size(), 4); // the kind only
    buffer.Seek(0);
    RValue r;
    ASSERT_TRUE(Value_ReadFromBuffer(&r, &buffer));
    EXPECT_EQ(r.Kind(), VALUE_OBJECT);
    EXPECT_EQ(r.pObject, nullptr);
}

// A null payload is saved like an empty array. If the length were left out, the reader would take
// the start of the following number for it.
TEST_F(SavedValueTest, ArrayWithoutPayloadWritesLengthZero) {
    RValue empty;
    empty.flags = 0;
    empty.kind = VALUE_ARRAY;
    empty.pArray = nullptr;
    IBuffer buffer;
    Value_WriteToBuffer(empty, &buffer);
    RValue after;
    after.InitNumber(5);
    Value_WriteToBuffer(after, &buffer);
    buffer.Seek(0);
    RValue r;
    ASSERT_TRUE(Value_ReadFromBuffer(&r, &buffer));
    ASSERT_EQ(r.Kind(), VALUE_ARRAY);
    EXPECT_EQ(ArrayPayload::Length(r.pArray), 0);
    ASSERT_TRUE(Value_ReadFromBuffer(&r, &buffer));
    EXPECT_EQ(r.val, 5); // the next value is still in step
}

// Meeting the array again while it is still being written must end the recursion. The second visit
// is saved as undefined, so the length stays 2 and the elements stay in step.
TEST_F(SavedValueTest, SelfContainingArrayWritesTheRevisitAsUndefined) {
    RValue one;
    one.InitNumber(1);
    RValue a = MakeArray({one, one});
    a.pArray->items[1].kind = VALUE_ARRAY; // a[1] = a, without a reference (the test owns the bits)
    a.pArray->items[1].pArray = a.pArray;
    IBuffer buffer;
    Value_WriteToBuffer(a, &buffer);
    buffer.Seek(0);
    RValue r;
    ASSERT_TRUE(Value_ReadFromBuffer(&r, &buffer));
    ASSERT_EQ(r.pArray->length, 2);
    EXPECT_EQ(r.pArray->items[0].val, 1);
    EXPECT_EQ(r.pArray->items[1].Kind(), VALUE_UNDEFINED);
    // Breaks the cycle by hand, because the element points to the array without holding a counted
    // reference.
    a.pArray->items[1].InitUndefined();
}

// Each case lists the 32-bit words of a damaged save. In the cut-off element the array claims 2
// entries: the first reads as int32 7, and the second has its kind but no value after it, so the
// read fails.
TEST_F(SavedValueTest, BadOrTruncatedInputStopsWithFormatChanged) {
    struct Case {
        const char* label;
        std::vector<std::int32_t> words;
    };
    std::vector<Case> cases = {
        {"negative array length", {VALUE_ARRAY, -1}},
        {"length beyond the bytes", {VALUE_ARRAY, 1000000}},
        {"element cut off", {VALUE_ARRAY, 2, VALUE_INT32, 7, VALUE_INT32}},
        {"number cut off", {VALUE_REAL}},
        {"nothing at all", {}},
    };
    for (const Case& c : cases) {
        IBuffer buffer;
        for (std::int32_t w : c.words) {
            RValue v;
            v.InitInt32(w);
            buffer.Write(BUFFER_S32, v);
        }
        buffer.Resize(buffer.UsedSize()); // as a buffer read from a file: no room past the data
        buffer.Seek(0);
        RValue r;
        EXPECT_FALSE(Value_ReadFromBuffer(&r, &buffer)) << c.label;
        std::vector<std::string> errors = Errors();
        ASSERT_FALSE(errors.empty()) << c.label;
        // Only the first report is compared, so further ones from the enclosing reads are allowed.
        EXPECT_EQ(errors[0], "Save game format has changed") << c.label;
    }
}

// Valid indices run from 0 to count - 1, so both -1 and count give null, and a lookup on a null
// object gives null too.
TEST_F(SavedValueTest, CodeTableEdgesAndLookups) {
    int count = Code_Count();
    EXPECT_EQ(Code_Get(-1), nullptr);
    EXPECT_EQ(Code_Get(count), nullptr);
    EXPECT_EQ(CInstanceBase_LookupVariable(nullptr, 100000), nullptr);
    ZDObjectBase* parent = NewStruct();
    ZDObjectBase* child = NewStruct();
    GC_PinObject(parent);
    GC_PinObject(child);
    child->SetPrototype(parent);
    // The variable is set on the parent alone, so the child can reach the 8 only through its
    // prototype.
    parent->SetSlotReal(100003, 8, 0);
    RValue* inherited = CInstanceBase_LookupVariable(child, 100003);
    ASSERT_NE(inherited, nullptr);
    EXPECT_EQ(inherited->val, 8);
    // The lookup limited to the child's own variables must not return the parent's cell; the check
    // leaves open what it returns in its place.
    EXPECT_EQ(CInstanceBase_LookupOwnVariable(child, 100003) == inherited, false);
}
