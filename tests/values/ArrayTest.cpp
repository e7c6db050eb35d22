// Arrays: creation on write, growth, copy-on-write between owners, element references, errors.
#include "ValueTestSupport.h"

#include "Files/Code/Array.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Code/CoreSettings.h"

namespace {
// Provides two struct objects that play the part of scripts owning arrays. The current owner and
// the copy-on-write switch are global, so both are saved and put back around each test.
class ArrayTest : public ValueTest {
protected:
    ZDObjectBase* scriptA = nullptr;
    ZDObjectBase* scriptB = nullptr;
    ZDObjectBase* savedOwner = nullptr;
    bool savedCow = true;
    void SetUp() override {
        ValueTest::SetUp();
        scriptA = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        scriptB = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        savedOwner = Array_GetCurrentOwner();
        savedCow = g_ArrayCopyOnWrite;
        // Tests start with copy-on-write on, whatever the setting was before; one test switches it
        // off itself.
        g_ArrayCopyOnWrite = true;
    }
    // The owner is restored so that the global does not keep pointing at this test's scriptA or
    // scriptB.
    void TearDown() override {
        Array_SetCurrentOwner(savedOwner);
        g_ArrayCopyOnWrite = savedCow;
        ValueTest::TearDown();
    }
    // Each call gives a separate variable. It is returned by reference, so tests can assign over
    // it and turn it into an array in place.
    RValue& NewVar() { return Str(nullptr); }
};
} // namespace

TEST_F(ArrayTest, WritingPastTheEndOfAnUndefinedVariableMakesAnArray) {
    RValue& v = NewVar();
    v = Undef();
    *v.ArrayElementForWrite(5) = 9;
    ASSERT_EQ(v.Kind(), VALUE_ARRAY);
    // The length is the highest index written plus one, 5 + 1 = 6, and the gap is filled with real
    // zeros.
    EXPECT_EQ(v.pArray->length, 6);
    for (int i = 0; i < 5; ++i) {
        RValue* e = v.ArrayElementRead(i);
        EXPECT_EQ(e->kind, VALUE_REAL);
        EXPECT_EQ(e->val, 0);
    }
    EXPECT_EQ(v.ArrayElementRead(5)->val, 9);
    // A negative index gives null and reports nothing, so a caller has to test the pointer before
    // writing through it.
    EXPECT_EQ(v.ArrayElementForWrite(-1), nullptr);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ArrayTest, GrowthByHalfOrExactly) {
    RValue& v = NewVar();
    // A new array gets exactly the room it needs: index 3 gives capacity 4.
    v.ArrayElementForWrite(3);
    EXPECT_EQ(v.pArray->capacity, 4);
    EXPECT_TRUE(v.pArray->flags & ARRAY_FLAG_GROW_BY_HALF); // arrays made by element writes
    // Index 4 needs 5 places. Growing by half gives 4 + 4 / 2 = 6, which is enough.
    v.ArrayElementForWrite(4);
    EXPECT_EQ(v.pArray->capacity, 6);
    RValue& w = NewVar();
    w.ArrayElementForWrite(3);
    // Half again would give only 6, so the 11 places that index 10 needs win.
    w.ArrayElementForWrite(10);
    EXPECT_EQ(w.pArray->capacity, 11);
    // Without the flag the capacity follows the highest index written.
    RValue& x = NewVar();
    x.ArrayElementForWrite(3);
    // Cleared by hand, since element writes set the flag. Growth then gives exactly index + 1,
    // here 5 and later 10.
    x.pArray->flags &= ~ARRAY_FLAG_GROW_BY_HALF;
    x.ArrayElementForWrite(4);
    EXPECT_EQ(x.pArray->capacity, 5);
    x.ArrayElementForWrite(9);
    EXPECT_EQ(x.pArray->capacity, 10);
}

TEST_F(ArrayTest, ReadsOutsideTheArrayReport) {
    RValue& v = NewVar();
    *v.ArrayElementForWrite(1) = 2;
    // A read, unlike a write, reports a negative index as well as one past the end; the array is
    // not grown.
    EXPECT_EQ(v.ArrayElementRead(-1), nullptr);
    EXPECT_EQ(OneError(), "index out of bounds request -1 maximum size is 2");
    EXPECT_EQ(v.ArrayElementRead(2), nullptr);
    EXPECT_EQ(OneError(), "index out of bounds request 2 maximum size is 2");
    RValue n = Num(1);
    // Indexing a plain value reports an error but hands back the value itself, not null.
    EXPECT_EQ(n.ArrayElementRead(0), &n);
    EXPECT_EQ(OneError(), "trying to index variable that is not an array");
    RValue u = Unset();
    // This variant reports only an unset value. A plain number or an index out of range gives null
    // in silence, as the checks below show.
    EXPECT_EQ(u.ArrayElementOrNull(0), nullptr);
    EXPECT_EQ(OneError(), "ARRAY argument is unset");
    EXPECT_EQ(n.ArrayElementOrNull(0), nullptr);
    EXPECT_EQ(v.ArrayElementOrNull(2), nullptr);
    EXPECT_NE(v.ArrayElementOrNull(1), nullptr);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ArrayTest, ImmutableArraysReportAndStillTakeTheWrite) {
    RValue& v = NewVar();
    v.ArrayElementForWrite(0);
    // The mark does not block writes: each one is reported and then carried out, even the later
    // write that lengthens the array.
    v.pArray->flags |= ARRAY_FLAG_IMMUTABLE;
    *v.ArrayElementForWrite(0) = 7;
    EXPECT_EQ(OneError(), "Unable to write to immutable array");
    EXPECT_EQ(v.ArrayElementRead(0)->val, 7);
    Array_WriteElement(v, Num(8), nullptr, 1);
    EXPECT_EQ(OneError(), "Unable to write to immutable array");
    EXPECT_EQ(v.ArrayElementRead(1)->val, 8);
}

TEST_F(ArrayTest, CopyOnWriteAcrossOwners) {
    // A payload takes the current owner when it is created, so the owner must be set before the
    // first write.
    Array_SetCurrentOwner(scriptA);
    RValue& a = NewVar();
    *a.ArrayElementForWrite(0) = 1;
    RValue& s = Str("shared");
    *a.ArrayElementForWrite(1) = s;
    ArrayPayload* original = a.pArray;
    EXPECT_EQ(original->owner, scriptA);

    // Script B receives a copy of the value and writes element 0.
    Array_SetCurrentOwner(scriptB);
    RValue& b = NewVar();
    // Assignment shares the payload and raises its count; no elements are copied yet.
    b = a;
    EXPECT_EQ(original->count, 2);
    *b.ArrayElementForWrite(0) = 2;
    // The write copies because two conditions hold: the payload is shared, with a count of 2, and
    // the current owner B is not its owner A. The copy belongs to B, and the original loses B's
    // reference.
    EXPECT_NE(b.pArray, original);
    EXPECT_EQ(b.pArray->owner, scriptB);
    EXPECT_EQ(original->count, 1);
    EXPECT_EQ(a.ArrayElementRead(0)->val, 1); // A's array is unchanged
    EXPECT_EQ(b.ArrayElementRead(0)->val, 2);
    EXPECT_EQ(Count(s), 3); // the string element is shared by both arrays and the variable

    // A second write by B goes to B's own copy.
    ArrayPayload* copy = b.pArray;
    *b.ArrayElementForWrite(1) = 5;
    // B now owns an unshared payload, so nothing is copied again. Overwriting element 1 drops one
    // reference to the string, from 3 to 2.
    EXPECT_EQ(b.pArray, copy);
    EXPECT_EQ(Count(s), 2);
}

// A foreign owner alone does not cause a copy; the payload must also be shared.
TEST_F(ArrayTest, ASoleReferenceIsWrittenInPlace) {
    Array_SetCurrentOwner(scriptA);
    RValue& a = NewVar();
    *a.ArrayElementForWrite(0) = 1;
    ArrayPayload* p = a.pArray;
    Array_SetCurrentOwner(scriptB);
    RValue& b = NewVar();
    b = a;
    a = Undef(); // A lets go: B holds the only reference
    EXPECT_EQ(p->count, 1);
    *b.ArrayElementForWrite(0) = 3;
    EXPECT_EQ(b.pArray, p);
    EXPECT_EQ(p->owner, scriptA); // the owner does not change on an in-place write
}

TEST_F(ArrayTest, WithoutCopyOnWriteWritesAreShared) {
    // With the switch off, even a shared payload of another owner is written in place, so the
    // change shows through both variables.
    g_ArrayCopyOnWrite = false;
    Array_SetCurrentOwner(scriptA);
    RValue& a = NewVar();
    *a.ArrayElementForWrite(0) = 1;
    Array_SetCurrentOwner(scriptB);
    RValue& b = NewVar();
    b = a;
    *b.ArrayElementForWrite(0) = 2;
    EXPECT_EQ(a.pArray, b.pArray);
    EXPECT_EQ(a.ArrayElementRead(0)->val, 2);
}

TEST_F(ArrayTest, ReleaseLowersTheCountAndKeepsThePayload) {
    RValue& a = NewVar();
    a.ArrayElementForWrite(0);
    RValue b;
    b.CopyInit(a);
    EXPECT_EQ(a.pArray->count, 2);
    b.Release();
    // The pointer stays in the released value but is no longer counted, so b must not be treated
    // as an owner after this.
    EXPECT_EQ(b.pArray, a.pArray);
    EXPECT_EQ(a.pArray->count, 1);
}

TEST_F(ArrayTest, UndefinedOverAnArrayReportsADroppedReference) {
    RValue& a = NewVar();
    a.ArrayElementForWrite(0);
    // Set to -1 as a marker, so that any recorded drop shows up as a value of 0 or more.
    g_GC.droppedGenerationMark = -1;
    RValue keep;
    // The second reference keeps the payload alive while a is overwritten, so each assignment
    // lowers the count without ending the array.
    keep.CopyInit(a);
    a = Num(1);
    EXPECT_EQ(g_GC.droppedGenerationMark, -1); // a number over it reports nothing
    a = keep;
    a = Undef();
    EXPECT_GE(g_GC.droppedGenerationMark, 0);
    keep.Release();
}

TEST_F(ArrayTest, AnElementAssignedOverItsOwnArrayVariable) {
    RValue& a = NewVar();
    *a.ArrayElementForWrite(0) = Str("inner");
    // The source lies inside the array that this assignment lets go of, so the element must be
    // secured before the array's reference is dropped.
    a = *a.ArrayElementRead(0);
    EXPECT_STREQ(a.GetStringOrEmpty(), "inner");
}

// A plain variable written into an element of itself becomes an array holding what it held, not
// an array holding itself.
TEST_F(ArrayTest, AVariableWrittenIntoItsOwnElementKeepsTheValueItHeld) {
    RValue& v = NewVar();
    v.SetString("text");
    // The target and the value are the same variable. The text has to be taken out before the
    // variable is turned into an array, or the element would refer to the array itself.
    Array_WriteElement(v, v, nullptr, 1);
    ASSERT_EQ(v.Kind(), VALUE_ARRAY);
    ASSERT_EQ(v.ArrayElementRead(1)->Kind(), VALUE_STRING);
    EXPECT_STREQ(v.ArrayElementRead(1)->GetStringOrEmpty(), "text");
}

TEST_F(ArrayTest, VariableReadsAndWrites) {
    RValue& v = NewVar();
    RValue result;
    result.InitUndefined();
    // A read outside the array fills the index error and yields 0.
    *v.ArrayElementForWrite(0) = 4;
    // Cleared first, because an index error is left in this global record and not in the reported
    // error list.
    g_ArrayIndexError = {};
    // A failed read returns false and still sets the result, to 0, so the previous content does
    // not remain.
    EXPECT_FALSE(Array_ReadElement(result, v, nullptr, 3, false, false));
    EXPECT_TRUE(g_ArrayIndexError.set);
    EXPECT_EQ(g_ArrayIndexError.first, 3);
    EXPECT_EQ(g_ArrayIndexError.length, 1);
    EXPECT_EQ(g_ArrayIndexError.fourth, -1);
    EXPECT_EQ(result.val, 0);
    EXPECT_TRUE(Array_ReadElement(result, v, nullptr, 0, false, false));
    EXPECT_EQ(result.val, 4);
    // With ARRAY_NO_INDEX the whole variable is read, so the result shares the payload and must be
    // released before it is used again.
    EXPECT_TRUE(Array_ReadElement(result, v, nullptr, ARRAY_NO_INDEX, false, false));
    EXPECT_EQ(result.pArray, v.pArray);
    result.Release();
    result.InitUndefined();

    RValue n = Num(3);
    // A plain variable counts as a successful read of its own value, even though the error is
    // reported.
    EXPECT_TRUE(Array_ReadElement(result, n, nullptr, 0, false, false));
    EXPECT_EQ(OneError(), "trying to index a variable which is not an array");
    EXPECT_EQ(result.val, 3);

    // Writes: a plain variable becomes an array; negative indices fill the index error.
    RValue& w = NewVar();
    w = 1.0;
    Array_WriteElement(w, Str("z"), nullptr, 2);
    ASSERT_EQ(w.Kind(), VALUE_ARRAY);
    EXPECT_EQ(w.pArray->length, 3);
    EXPECT_STREQ(w.ArrayElementRead(2)->GetStringOrEmpty(), "z");
    g_ArrayIndexError = {};
    Array_WriteElement(w, Num(1), nullptr, -4);
    EXPECT_TRUE(g_ArrayIndexError.set);
    EXPECT_EQ(g_ArrayIndexError.first, -4);
    // Without an index the write replaces the variable itself, so the array gives way to a plain
    // number.
    Array_WriteElement(w, Num(6), nullptr, ARRAY_NO_INDEX);
    EXPECT_EQ(w.Kind(), VALUE_REAL);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ArrayTest, WriteModeReadHandsOutAnElementReference) {
    RValue& v = NewVar();
    *v.ArrayElementForWrite(2) = 1;
    // Gives the token a known start value, so that the checks below can name exact numbers.
    Array_SeedRefToken(0x1234);
    RValue ref;
    ref.InitUndefined();
    EXPECT_TRUE(Array_ReadElement(ref, v, nullptr, 2, true, false));
    EXPECT_EQ(ref.kind, VALUE_PTR);
    EXPECT_EQ(ref.flags, 0x1234u);
    // The reference points straight into the array's storage, so it is only good while that
    // storage stays where it is.
    auto* element = static_cast<RValue*>(ref.ptr);
    EXPECT_EQ(element, v.ArrayElementRead(2));
    EXPECT_EQ(element->Kind(), VALUE_ARRAY); // the element became an empty array
    EXPECT_EQ(g_ArrayLastHolder, v.pArray->HolderObject());
    // Outside wallpaper mode every use is honoured; in wallpaper mode only the first one.
    EXPECT_TRUE(Array_RefTokenValid(ref));
    EXPECT_TRUE(Array_RefTokenValid(ref));
    g_CoreSettings.wallpaper = true;
    EXPECT_TRUE(Array_RefTokenValid(ref));
    // The successful check in wallpaper mode moved the token on by 0x10, from 0x1234 to 0x1244.
    // The reference still carries the old number, so its next check fails.
    EXPECT_EQ(g_ArrayRefToken, 0x1244u);
    EXPECT_FALSE(Array_RefTokenValid(ref));
    RValue fresh;
    fresh.InitUndefined();
    EXPECT_TRUE(Array_ReadElement(fresh, v, nullptr, 2, true, false));
    EXPECT_TRUE(Array_RefTokenValid(fresh)); // a reference made after the check carries the new token
    g_CoreSettings.wallpaper = false;
    // With grow set, writing past the end lengthens the array to exactly the index.
    EXPECT_TRUE(Array_ReadElement(ref, v, nullptr, 6, true, true));
    EXPECT_EQ(v.pArray->length, 7);
    EXPECT_EQ(v.pArray->capacity, 7);
}

TEST_F(ArrayTest, StoreIntoAValueFromItsOwnStorageSurvivesGrowth) {
    RValue& v = NewVar();
    *v.ArrayElementForWrite(0) = Str("first");
    // The value passed in is a reference into the storage that growth may move. It has to be read
    // or held before the old storage goes, and 39 stores pass through several growths to show it.
    for (int i = 1; i < 40; ++i) Array_StoreElement(v, *v.ArrayElementRead(0), nullptr, i);
    EXPECT_STREQ(v.ArrayElementRead(39)->GetStringOrEmpty(), "first");
    EXPECT_EQ(Count(*v.ArrayElementRead(0)), 41); // 40 elements and the fixture's value
}

TEST_F(ArrayTest, CreateFromRange) {
    RValue& v = NewVar();
    for (int i = 0; i < 5; ++i) *v.ArrayElementForWrite(i) = i;
    // Start 1 and count 3 take the elements 1, 2 and 3, so the first item of the new array is 1.
    ArrayPayload* part = Array_CreateFromRange(v.pArray, scriptA, 1, 3);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->length, 3);
    EXPECT_EQ(part->owner, scriptA);
    EXPECT_EQ(part->items[0].val, 1);
    EXPECT_EQ(v.pArray->count, 0); // the source count is lowered
    // v still refers to the payload, so the count that the call took away is put back before the
    // payload is used again.
    v.pArray->count = 1;
    EXPECT_EQ(Array_CreateFromRange(nullptr, scriptA, 0, 1), nullptr);
    // A count beyond the end is cut to the elements that exist, here 5.
    ArrayPayload* all = Array_CreateFromRange(v.pArray, scriptA, 0, INT32_MAX);
    EXPECT_EQ(all->length, 5);
}
