// Life cycle of values and string records: release, copy, assignment, kinds, argument lists.
#include "ValueTestSupport.h"

#include "Files/Code/Array.h"

#include <cstring>

// Release may be called on any of these without a check of the kind first: an unset value stays
// unset and a number keeps its payload.
TEST_F(ValueTest, ReleasingUnsetOrPlainValuesDoesNothing) {
    RValue v = Unset();
    v.Release();
    EXPECT_EQ(v.kind, VALUE_UNSET);
    RValue n = Num(3);
    n.Release();
    EXPECT_EQ(n.val, 3);
}

TEST_F(ValueTest, CopiesShareTheRecordAndReleaseFreesOnTheLast) {
    RValue a;
    a.InitUndefined();
    a.SetString("hello");
    RValue b;
    // CopyInit fills a value that holds nothing yet. The assignment to c further down goes to a
    // value that already holds something, which has to be let go first.
    b.CopyInit(a);
    EXPECT_EQ(a.pString, b.pString);
    EXPECT_EQ(Count(a), 2);
    RValue c = Num(1);
    c = a;
    EXPECT_EQ(Count(a), 3);
    c = 5.0; // assigning a number releases the string
    EXPECT_EQ(Count(a), 2);
    b.Release();
    // The pointer is cleared on release, so b no longer reaches a record that a still holds.
    EXPECT_EQ(b.pString, nullptr);
    EXPECT_EQ(b.kind, VALUE_STRING); // a released value keeps its kind
    EXPECT_EQ(Count(a), 1);
    EXPECT_STREQ(a.GetStringOrEmpty(), "hello");
    // The count goes from 1 to 0 here, and the record is freed. On the way it was 1, 2 with b, 3
    // with c, 2 after c = 5.0 and 1 after b was released.
    a.Release();
}

TEST_F(ValueTest, SelfAssignmentKeepsTheCount) {
    RValue& a = Str("x");
    RValue& alias = a;
    // a is the only holder. Releasing the left side before taking the new reference would free the
    // very record that is being assigned.
    a = alias;
    EXPECT_EQ(Count(a), 1);
    EXPECT_STREQ(a.GetStringOrEmpty(), "x");
}

TEST_F(ValueTest, AssigningAStringOverItselfThroughAnotherRecordCopy) {
    RValue& a = Str("abc");
    RValue& b = Str("def");
    // b was the only holder of "def", so that record goes, and both values now share "abc".
    b = a;
    EXPECT_EQ(a.pString, b.pString);
    EXPECT_EQ(Count(a), 2);
    // One reference is gained and one is lost, so the count stays at 2. The fixture releases both
    // values later, and any other count would leak the record or free it too early.
    a = b; // same record both sides
    EXPECT_EQ(Count(a), 2);
}

TEST_F(ValueTest, ConstStringsBorrowTheirText) {
    static const char text[] = "literal";
    RValue v;
    v.InitConstString(text);
    // Compares addresses, not characters: the record points at the caller's array, which therefore
    // has to outlive it.
    EXPECT_EQ(v.pString->text, text);
    EXPECT_TRUE(v.pString->IsStatic());
    // Length() gives the plain 7, without the static mark that the length field carries for
    // borrowed text.
    EXPECT_EQ(v.pString->Length(), 7u);
    RValue w;
    w.CopyInit(v);
    w.Release();
    v.Release(); // frees the record, never the text
    EXPECT_STREQ(text, "literal");

    RValue n;
    n.InitConstString(nullptr);
    EXPECT_EQ(n.kind, VALUE_STRING);
    EXPECT_EQ(n.pString->length, 0u); // no static bit for a null text
    // EXPECT_STREQ with nullptr passes only if the other side is null too. A record with a null
    // text thus yields null in spite of the method's name, while a value without a record yields
    // "".
    EXPECT_STREQ(n.GetStringOrEmpty(), nullptr);
    n.Release();
}

TEST_F(ValueTest, SetStringWithNullIsAnEmptyStringNotUndefined) {
    RValue& v = Str(nullptr);
    EXPECT_EQ(v.kind, VALUE_STRING);
    ASSERT_NE(v.pString, nullptr);
    EXPECT_EQ(v.pString->text, nullptr);
    // The flags word is cleared as well, although the value was undefined before.
    EXPECT_EQ(v.flags, 0u);
}

TEST_F(ValueTest, GetStringOrEmptyOfOtherKinds) {
    EXPECT_STREQ(Num(1).GetStringOrEmpty(), "");
    RValue s;
    // Built by hand: of the string kind, but with no record behind it.
    s.kind = VALUE_STRING;
    s.flags = 0;
    s.pString = nullptr;
    EXPECT_STREQ(s.GetStringOrEmpty(), "");
}

TEST_F(ValueTest, SetStringRecordCopySharesTheVariableRecord) {
    // The local pointer stands for a variable that holds the first reference. The value adds a
    // second one, and releasing it must leave the variable's reference in place.
    StringPayload* record = StringPayload::CreateCopy("caption", 7);
    RValue v;
    v.InitUndefined();
    v.SetStringRecordCopy(record);
    EXPECT_STREQ(v.GetStringOrEmpty(), "caption");
    EXPECT_EQ(record->count, 2);
    v.Release();
    EXPECT_EQ(record->count, 1);
    EXPECT_STREQ(record->text, "caption"); // still valid for the variable
    // Drops the variable's own reference, the last one, so the record is freed here.
    StringPayload::Release(record);
}

TEST_F(ValueTest, InitialisersClearTheFlagsWord) {
    RValue v;
    v.flags = 0xFF;
    v.InitPtr(&v);
    EXPECT_EQ(v.flags, 0u); // a stale bit 3 would make the pointer owned
    v.flags = 7;
    v.InitNumber(2);
    EXPECT_EQ(v.flags, 0u);
}

namespace {
// Counts its own destruction in an int that lives outside the object, because the object is gone
// by the time the test looks.
struct DeleteCounter : OwnedPointerBase {
    int* deleted;
    explicit DeleteCounter(int* d) : deleted(d) {}
    ~DeleteCounter() override { ++*deleted; }
};
} // namespace

TEST_F(ValueTest, OwnedPointersAreDeletedOnRelease) {
    int deleted = 0;
    RValue v = Ptr(new DeleteCounter(&deleted));
    // Has to come after Ptr(), since InitPtr clears the flags and would take the ownership mark
    // away again.
    v.flags = VALUE_FLAG_OWNED_PTR;
    v.ReleaseCounted();
    EXPECT_EQ(deleted, 1);
    // Points at a local variable, which must never be deleted; without the flag the release leaves
    // it alone.
    RValue borrowed = Ptr(&deleted);
    borrowed.ReleaseCounted(); // not owned: nothing happens
}

// The last rows cover a number that is no kind, which gives "unknown", and a high bit set on top
// of a kind, which is ignored: VALUE_REAL | 0x40000000 is still "number".
TEST_F(ValueTest, KindNames) {
    struct Case {
        std::uint32_t kind;
        const char* name;
    } cases[] = {{VALUE_REAL, "number"},
                 {VALUE_STRING, "string"},
                 {VALUE_ARRAY, "array"},
                 {VALUE_PTR, "ptr"},
                 {VALUE_VEC3, "vec3"},
                 {VALUE_UNDEFINED, "undefined"},
                 {VALUE_OBJECT, "struct"},
                 {VALUE_INT32, "int32"},
                 {VALUE_VEC4, "vec4"},
                 {VALUE_VEC44, "vec44"},
                 {VALUE_INT64, "int64"},
                 {VALUE_ACCESSOR, "accessor"},
                 {VALUE_NULL, "null"},
                 {VALUE_BOOL, "bool"},
                 {VALUE_ITERATOR, "iterator"},
                 {VALUE_REF, "ref"},
                 {VALUE_UNSET, "unknown"},
                 {16, "unknown"},
                 {VALUE_REAL | 0x40000000u, "number"}};
    for (const Case& c : cases) {
        RValue v;
        // The payload is cleared because the name of an object can depend on what it points to;
        // with a null pointer it has to be "struct".
        v.v64 = 0;
        v.flags = 0;
        v.kind = c.kind;
        EXPECT_STREQ(v.KindName(), c.name) << c.kind;
    }
}

// An asset number carries its type in the top byte and its index in the low 24 bits. (1 << 24) | 3
// becomes type 0x1000001 with index 3, and a plain 2 becomes type 0x1000000 with index 2. The top
// bytes 14 and 15 do not follow this sum and have types of their own.
TEST_F(ValueTest, AssetReferences) {
    struct Case {
        std::int32_t asset;
        std::uint32_t type;
        std::int32_t index;
    } cases[] = {{(14 << 24) | 5, 0x4000001, 5},
                 {(15 << 24) | 7, 0x4000004, 7},
                 {(1 << 24) | 3, 0x1000001, 3},
                 {(13 << 24) | 0xFFFFFF, 0x100000D, 0xFFFFFF},
                 {2, 0x1000000, 2}};
    for (const Case& c : cases) {
        RValue v;
        v.InitAssetRef(c.asset);
        EXPECT_EQ(v.kind, VALUE_REF);
        // The type sits in the upper half of v64 and the index in the lower half, which v32 reads.
        EXPECT_EQ(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.v64) >> 32), c.type);
        EXPECT_EQ(v.v32, c.index);
    }
}

TEST_F(ValueTest, ArgumentListCopiesAndPadsWithUndefined) {
    RValue& s = Str("arg");
    RValue n = Num(4);
    RValue* values[] = {&s, &n};
    ArgumentList list;
    // Two values are given for four places. The list takes its own reference to the string and
    // fills the other two places with undefined.
    list.Init(2, 4, values);
    // An ASSERT, because the lines below read block[2] and block[3].
    ASSERT_EQ(list.capacity, 4);
    EXPECT_EQ(list.block[0]->pString, s.pString);
    EXPECT_EQ(Count(s), 2);
    EXPECT_EQ(list.block[1]->val, 4);
    EXPECT_EQ(list.block[2]->kind, VALUE_UNDEFINED);
    EXPECT_EQ(list.block[3]->kind, VALUE_UNDEFINED);
    list.Free();
    // Free gave back only the reference of the list; the fixture still holds its own.
    EXPECT_EQ(Count(s), 1);
    EXPECT_EQ(list.block, nullptr);
}

TEST_F(ValueTest, ConcatenationMakesANewRecord) {
    RValue& a = Str("ab");
    RValue& b = Str("cd");
    StringPayload* old = a.pString;
    RValue keep;
    // Besides checking shared text, this keeps the old record alive, so the new one cannot land at
    // the same address and the pointer comparison below means something.
    keep.CopyInit(a);
    a += b;
    EXPECT_NE(a.pString, old);
    EXPECT_STREQ(a.GetStringOrEmpty(), "abcd");
    EXPECT_EQ(a.pString->Length(), 4u);
    EXPECT_STREQ(keep.GetStringOrEmpty(), "ab"); // other holders keep the old text
    keep.Release();

    a += a; // the old record goes only after the new one is made
    EXPECT_STREQ(a.GetStringOrEmpty(), "abcdabcd");
    RValue& empty = Str("");
    a += empty;
    EXPECT_STREQ(a.GetStringOrEmpty(), "abcdabcd");
}

TEST_F(ValueTest, ConcatenationWithNullRecords) {
    RValue& a = Str(nullptr);
    RValue& b = Str("x");
    // A null text on the left counts as empty, so the result is just the right text.
    a += b;
    EXPECT_STREQ(a.GetStringOrEmpty(), "x");
}

TEST(StringHelpers, BoundedLength) {
    // Has no terminating zero, so a search that went past the given bound would read outside the
    // array.
    const char bytes[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    EXPECT_EQ(String_BoundedLength(bytes, 8), 8u);
    EXPECT_EQ(String_BoundedLength("abc", 8), 3u);
    EXPECT_EQ(String_BoundedLength("abc", 2), 2u);
    EXPECT_STREQ(String_Empty(), "");
    // The empty text has one fixed address, so two calls can be compared by pointer.
    EXPECT_EQ(String_Empty(), String_Empty());
}
