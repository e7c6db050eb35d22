// Objects and their maps: lookup through prototypes, native properties, the typed setters,
// recycling per kind, and the hash maps and nursery underneath.
#include "GCTestSupport.h"

#include <climits>
#include <random>
#include <set>

#include "Files/Code/Array.h"
#include "Files/Code/Error.h"
#include "Files/Code/GCArrayThing.h"
#include "Files/Code/MemberCell.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/ObjectHashMap.h"
#include "Files/Code/ObjectServices.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/String.h"
#include "Files/Code/ValueText.h"

#include <json-c/json.h>

namespace {

// Newton's iteration modulo 2^32. For an odd c, c * c is 1 modulo 8, so c itself is its own
// inverse to at least three bits, and each round doubles the correct bits: 3, 6, 12, 24, 48. With
// c = 7 one round gives -329, and 7 * -329 = -2303, which is 1 modulo 256. An even c has no
// inverse, so callers must pass odd values.
std::uint32_t OddInverse(std::uint32_t c) {
    std::uint32_t inverse = c;
    for (int i = 0; i < 5; ++i) inverse *= 2u - c * inverse;
    return inverse;
}

TEST_F(GCTest, ReadingAMissingSlotAddsOneUnsetOwnMember) {
    ZDObjectBase* object = NewStruct();
    const int slot = Slot("missing");
    RValue* first = object->LookupVariable(slot);
    EXPECT_EQ(first->Kind(), VALUE_UNSET);
    // The second read must answer the cell the first one added. A fresh cell per read would leave
    // the earlier pointer stale and raise the count checked below.
    EXPECT_EQ(object->LookupVariable(slot), first);
    EXPECT_EQ(object->m_pMembers->used, 1u);
}

TEST_F(GCTest, PrototypeMembersAreReadInPlaceAndShadowedByOwnWrites) {
    ZDObjectBase* prototype = NewStruct();
    ZDObjectBase* object = NewStruct();
    object->SetPrototype(prototype);
    const int slot = Slot("shared");
    RValue* inherited = prototype->SetSlotReal(slot, 7, 0);
    // The lookup answers the prototype's own cell, not a copy, so a write through this pointer
    // would change the value for every object sharing the prototype. LookupOwnVariable is the way
    // to a cell that may be written.
    EXPECT_EQ(object->LookupVariable(slot), inherited);
    RValue* own = object->LookupOwnVariable(slot);
    EXPECT_NE(own, inherited);
    own->InitNumber(8);
    EXPECT_EQ(object->LookupVariable(slot)->val, 8);
    EXPECT_EQ(prototype->FindSlot(slot)->val, 7);
}

// The getter is a plain function with a fixed signature, so the object it ran on is passed out to
// the test through this global.
ZDObjectBase* g_getterSelf = nullptr;
RValue& FortyTwoGetter(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    // The signature says CInstance, but the object read in these tests is a plain struct. The
    // pointer is cast back only to be compared and must not be used as an instance.
    g_getterSelf = reinterpret_cast<ZDObjectBase*>(self);
    result.InitNumber(42);
    return result;
}

TEST_F(GCTest, NativePropertyMemberReadsAsItsGetterResult) {
    ZDObjectBase* object = NewStruct();
    const int slot = Slot("computed");
    object->SetSlotObject(slot, ObjectServices_CreateProperty(nullptr, &FortyTwoGetter, nullptr), 0);
    // LookupVariable runs the getter and answers its result, while FindSlot further down shows the
    // raw cell. Code that wants the property object itself has to go through FindSlot.
    RValue* read = object->LookupVariable(slot);
    ASSERT_EQ(read->Kind(), VALUE_REAL);
    EXPECT_EQ(read->val, 42);
    EXPECT_EQ(g_getterSelf, object);
    EXPECT_EQ(object->FindSlot(slot)->Kind(), VALUE_OBJECT) << "the member itself still holds the property";
}

TEST_F(GCTest, TypedSettersReleaseTheOldValueAndKeepOneEntry) {
    ZDObjectBase* object = NewStruct();
    const int slot = Slot("text");
    RValue observer;
    observer.InitUnset();
    observer.SetString("old");
    object->SetSlotValue(slot, &observer, 7);
    // One reference belongs to the observer and one to the member. The observer keeps the string
    // alive after the overwrite, so its count can still be read when it falls back to 1.
    ASSERT_EQ(observer.pString->count, 2);
    RValue* member = object->SetSlotString(slot, "new", 3);
    EXPECT_EQ(observer.pString->count, 1);
    EXPECT_STREQ(member->GetStringOrEmpty(), "new");
    EXPECT_EQ(member->flags, 3u);
    // Changing the type from string to number must reuse the same map entry, so the used count
    // stays 1 after three writes to the slot.
    object->SetSlotInt(slot, 5, 0);
    EXPECT_EQ(object->m_pMembers->used, 1u);
    EXPECT_EQ(object->FindSlot(slot)->val, 5);
    observer.Release();
}

TEST_F(GCTest, SettersOnANonExtensibleObjectDoNothing) {
    ZDObjectBase* object = NewStruct();
    // With the flag cleared, both the setter by slot and the one by name answer null, so callers
    // must check the result before using it. Not even an empty member map is made.
    object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    EXPECT_EQ(object->SetSlotReal(Slot("x"), 1, 0), nullptr);
    EXPECT_EQ(object->SetMemberBool("y", true, 0), nullptr);
    EXPECT_EQ(object->m_pMembers, nullptr);
}

TEST_F(GCTest, StoringUndefinedOverAnArrayReportsTheHoldersGeneration) {
    ZDObjectBase* object = NewStruct();
    RValue array;
    array.kind = VALUE_ARRAY;
    array.flags = 0;
    array.pArray = Array_Create();
    const int slot = Slot("list");
    object->SetSlotValue(slot, &array, 0);
    // The generation is set by hand to a value a new array would not have here, and the mark below
    // starts at -1. A mark of 2 can then only have come from this holder.
    array.pArray->holder->m_generation = 2;
    g_GC.droppedGenerationMark = -1;
    RValue undefinedValue;
    undefinedValue.InitUndefined();
    object->SetSlotValue(slot, &undefinedValue, 0);
    EXPECT_EQ(g_GC.droppedGenerationMark, 2);
    // The local reference is given back last, so the array is still alive while the member holding
    // it is overwritten.
    array.Release();
}

TEST_F(GCTest, PlainObjectsOfEveryKindAreRecycledWithTheirSmallMap) {
    ZDObjectBase* object = NewStruct();
    object->SetSlotReal(Slot("a"), 1, 0);
    MemberMap* map = object->m_pMembers;
    const int pooled = ZDObjectBase_PooledCount(OBJECT_KIND_STRUCT);
    object->RemoveFromGCTable(true);
    EXPECT_EQ(ZDObjectBase_PooledCount(OBJECT_KIND_STRUCT), pooled + 1);
    ZDObjectBase* again = NewStruct();
    EXPECT_EQ(again, object);
    // The pool keeps the member map with the object, so the same map comes back, but emptied. An
    // entry left in it would show up as a member of an unrelated new struct.
    EXPECT_EQ(again->m_pMembers, map);
    EXPECT_EQ(again->m_pMembers->used, 0u);
    EXPECT_EQ(again->FindSlot(Slot("a")), nullptr);

    // A plain prototype object is recycled too rather than lost.
    ZDObjectBase* prototype = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
    prototype->RemoveFromGCTable(false);
    // An exact count of 1 relies on the prototype pool being empty when the test starts, unlike
    // the struct check above, which compares with the count taken beforehand.
    EXPECT_EQ(ZDObjectBase_PooledCount(OBJECT_KIND_PROTOTYPE), 1);
    EXPECT_GE(ZDObjectBase_DeletePooled(GC_TimeMicros() + 1000000), 1);
    EXPECT_EQ(ZDObjectBase_PooledCount(OBJECT_KIND_PROTOTYPE), 0);
}

// A small object's members sit in its map's own cells up to their number, then in cells of the
// shared free list (also after the map has grown). Each count is run twice, the second time in the
// recycled object with its kept map, and checked through a full collection: no two members share
// a cell, every string reference is given back once, and only the outside cells reach the free list.
TEST_F(GCTest, MembersInsideAndOutsideTheMapsOwnCellsKeepTheirValuesAndReferences) {
    RValue text;
    text.InitUnset();
    text.SetString("member text");
    // The counts lie below, at, just past and well past the six cells inside the map. Seven
    // members need 7 - 6 = 1 outside cell and twelve need 6.
    for (int members : {4, 6, 7, 12}) {
        for (int life = 0; life < 2; ++life) {
            ZDObjectBase* s = NewStruct();
            std::vector<int> slots;
            for (int i = 0; i < members; ++i) {
                slots.push_back(Slot(("cells_" + std::to_string(i)).c_str()));
                // Odd members share the counted string and even ones hold numbers, so a cell used
                // twice shows up as a wrong kind or value as well as in the set of addresses.
                if (i % 2)
                    s->SetSlotValue(slots.back(), &text, 0);
                else
                    s->SetSlotReal(slots.back(), i, 0);
            }
            // A set drops equal pointers, so its size matches the member count only if every
            // member has a cell of its own.
            std::set<const RValue*> cells;
            for (int i = 0; i < members; ++i) {
                const RValue* cell = s->FindSlot(slots[i]);
                ASSERT_NE(cell, nullptr) << members << " members, member " << i;
                EXPECT_EQ(cell->Kind(), i % 2 ? VALUE_STRING : VALUE_REAL) << members << " members, member " << i;
                if (i % 2 == 0) {
                    EXPECT_EQ(cell->val, i);
                }
                cells.insert(cell);
            }
            EXPECT_EQ(cells.size(), static_cast<std::size_t>(members));
            // The local holds one reference and each odd member one more. With 7 members these are
            // 1, 3 and 5, so the count is 1 + 3 = 4.
            EXPECT_EQ(text.pString->count, 1 + members / 2);
            const std::uint32_t outside = s->m_pMembers->OutsideCellCount();
            EXPECT_EQ(outside, static_cast<std::uint32_t>(members > 6 ? members - 6 : 0)) << members << " members";
            // Taken after the members are made, so outside cells already drawn from the free list
            // are not counted. The struct hangs on no root, so the collection below frees it, and
            // the list must grow by exactly its outside cells.
            const std::uint32_t freeCells = MemberCell_FreeCount();
            FullCollect();
            EXPECT_EQ(MemberCell_FreeCount(), freeCells + outside) << members << " members";
            EXPECT_EQ(text.pString->count, 1) << members << " members";
        }
    }
    text.Release();
}

TEST_F(GCTest, LocalsObjectsAreNamedStructsWithoutPrototype) {
    // A count of zero or less makes no object at all, so callers have to be ready for null.
    EXPECT_EQ(Struct_NewLocals(0), nullptr);
    EXPECT_EQ(Struct_NewLocals(-2), nullptr);
    ZDObjectBase* locals = Struct_NewLocals(3);
    ASSERT_NE(locals, nullptr);
    EXPECT_STREQ(locals->m_pClassName, "Locals");
    EXPECT_EQ(locals->m_pPrototype, nullptr);
    // The count is only a hint for the size: no member exists until one is written, as the lookup
    // of slot 0 shows.
    EXPECT_EQ(locals->m_slotCountHint, 3);
    EXPECT_EQ(locals->ObjectKind(), OBJECT_KIND_STRUCT);
    EXPECT_EQ(locals->FindSlot(0), nullptr) << "the slots start empty";
    EXPECT_GE(locals->m_tableSlot, 0);
    // A recycled struct comes back without the old class name.
    locals->RemoveFromGCTable(true);
    ZDObjectBase* plain = NewStruct();
    EXPECT_EQ(plain, locals);
    // A class name left over from the first life would make an ordinary struct pass for a locals
    // object.
    EXPECT_EQ(plain->m_pClassName, nullptr);
}

TEST_F(GCTest, JsonFormOfAStructTakesOwnThenInheritedMembers) {
    ZDObjectBase* proto = NewStruct();
    proto->SetMemberReal("json_a", 5, 0); // hidden by the own member
    proto->SetMemberBool("json_c", true, 0);
    ZDObjectBase* s = NewStruct();
    s->SetPrototype(proto);
    s->SetMemberReal("json_a", 1, 0);
    s->SetMemberString("json_b", "text", 0);
    s->SetMemberObject("json_m", new CScriptRef(0, VALUE_UNSET), 0); // methods are left out
    ZDObjectBase_FindOrAddMember(s, "json_unset");                   // unset: left out
    ZDObjectBase* inner = NewStruct();
    inner->SetMemberInt64("json_n", 7, 0);
    // The walk goes from s to inner and back to s. Without a check for objects already being
    // converted it would never end.
    inner->SetMemberObject("json_back", s, 0); // a cycle ends in null
    s->SetMemberObject("json_inner", inner, 0);

    json_object* out = Struct_ToJsonObject(s);
    json_object* field = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(out, "json_a", &field));
    EXPECT_DOUBLE_EQ(json_object_get_double(field), 1.0);
    ASSERT_TRUE(json_object_object_get_ex(out, "json_b", &field));
    EXPECT_STREQ(json_object_get_string(field), "text");
    ASSERT_TRUE(json_object_object_get_ex(out, "json_c", &field));
    EXPECT_TRUE(json_object_get_boolean(field));
    EXPECT_FALSE(json_object_object_get_ex(out, "json_m", nullptr));
    EXPECT_FALSE(json_object_object_get_ex(out, "json_unset", nullptr));
    ASSERT_TRUE(json_object_object_get_ex(out, "json_inner", &field));
    json_object* n = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(field, "json_n", &n));
    EXPECT_EQ(json_object_get_int64(n), 7);
    json_object* back = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(field, "json_back", &back));
    // json-c represents a JSON null as a null pointer. The lookup answering true is what tells a
    // member holding null from a missing one.
    EXPECT_EQ(back, nullptr);
    // The four are json_a, json_b, json_c and json_inner. The inherited json_a adds no second
    // entry, and the method and the unset member add none.
    EXPECT_EQ(json_object_object_length(out), 4);
    // The fields fetched above are borrowed from the tree, so this one call on the root releases
    // them too; putting them one by one would release them twice.
    json_object_put(out);
}

TEST_F(GCTest, NegativeSlotIsRefusedWithoutTouchingTheMap) {
    ZDObjectBase* object = NewStruct();
    object->SetSlotReal(Slot("a"), 1, 0);
    // The error is expected here, so it is suppressed and read from the raised flag instead. Both
    // flags are global and are set back, since later tests would otherwise inherit them.
    g_ErrorSuppress = true;
    g_ErrorRaised = false;
    RValue* value = object->FindOrAddSlot(-1);
    g_ErrorSuppress = false;
    EXPECT_TRUE(g_ErrorRaised);
    // Even a refused slot answers a usable unset value rather than null, so the caller can read
    // it, but that value is not a member of the object.
    EXPECT_EQ(value->Kind(), VALUE_UNSET);
    EXPECT_EQ(object->m_pMembers->used, 1u);
    EXPECT_EQ(object->FindSlot(-1), nullptr);
    g_ErrorRaised = false;
}

TEST_F(GCTest, SetupPrototypeMakesOnePinnedPrototypeWithPropertyMembers) {
    static const ObjectMethodEntry methods[] = {{"answer", &FortyTwoGetter, nullptr}};
    ZDObjectBase* prototype = nullptr;
    ZDObjectBase* a = NewStruct();
    ZDObjectBase* b = NewStruct();
    a->SetupPrototype(&prototype, "Thing", "ThingPrototype", methods, 1);
    ZDObjectBase* first = prototype;
    // The second call finds the variable already filled and only links b to that prototype. The
    // variable therefore has to be shared by all objects of the kind and start as null.
    b->SetupPrototype(&prototype, "Thing", "ThingPrototype", methods, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(prototype, first);
    EXPECT_EQ(a->m_pPrototype, prototype);
    EXPECT_EQ(b->m_pPrototype, prototype);
    EXPECT_STREQ(prototype->m_pClassName, "ThingPrototype");
    EXPECT_EQ(prototype->m_objectKind, OBJECT_KIND_PROTOTYPE);
    EXPECT_TRUE(GC_IsPinned(prototype));
    EXPECT_EQ(a->LookupVariable(Slot("answer"))->val, 42);
}

TEST_F(GCTest, CopyMembersFromSharesCountedValues) {
    ZDObjectBase* source = NewStruct();
    ZDObjectBase* target = NewStruct();
    source->SetSlotReal(Slot("n"), 3, 0);
    RValue* text = source->SetSlotString(Slot("s"), "shared", 0);
    target->CopyMembersFrom(source, false);
    EXPECT_EQ(target->FindSlot(Slot("n"))->val, 3);
    EXPECT_EQ(target->FindSlot(Slot("s"))->pString, text->pString);
    // The string is shared rather than duplicated: one reference for the source member and one for
    // the copy.
    EXPECT_EQ(text->pString->count, 2);
}

TEST_F(GCTest, MethodValueRemovedAfterLeavingTheTableDoesNotIndexTheTable) {
    CScriptRef* method = new CScriptRef(0, VALUE_UNSET);
    GCObjectTable::Remove(method);
    ASSERT_EQ(method->m_tableSlot, -1);
    // The slot is already -1 here. Used as an index it would reach in front of the table, so
    // removal has to check it first.
    method->RemoveFromGCTable(false);
    SUCCEED();
}

// ---------------------------------------------------------------------------------------------
// Hash maps

TEST(ObjectHashMaps, KeysWhoseHashComputesToZeroAreStillFound) {
    // Hash_Int32: 1 - k * 1640531535 is 0 (31 bits) for k = the inverse of the multiplier.
    const std::int32_t zeroKey = static_cast<std::int32_t>(OddInverse(1640531535u));
    ASSERT_EQ((1u - static_cast<std::uint32_t>(zeroKey) * 1640531535u) & 0x7FFFFFFFu, 0u);
    IntObjectMap ints(8);
    int marker = 0;
    ints.Insert(zeroKey, &marker);
    EXPECT_EQ(ints.Find(zeroKey), &marker);

    // Pointer hash: ((p >> 6) * 7 + 1) is 0 (31 bits) for p >> 6 = -(1/7).
    const std::uint64_t shifted = (0u - OddInverse(7u)) & 0x7FFFFFFFu;
    // The address is only a key and is never read through. Shifting left by 6 undoes the hash's
    // shift to the right, and the result can need 37 bits, so this relies on 64-bit pointers.
    const void* zeroPointer = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(shifted << 6));
    ASSERT_EQ(static_cast<std::uint32_t>(((shifted)*7u) + 1u) & 0x7FFFFFFFu, 0u);
    ObjectHashMap pointers(8);
    pointers.Insert(zeroPointer, &marker);
    EXPECT_TRUE(pointers.Contains(zeroPointer));
    EXPECT_TRUE(pointers.Remove(zeroPointer));
    EXPECT_EQ(pointers.Used(), 0u);

    // Member slot 2147483647: (s + 1) with bit 31 cleared is 0.
    MemberMap* map = MemberMap::Create(8);
    RValue cell;
    cell.InitNumber(1);
    // The map stores the address of the cell, not its value, so the cell must outlive its use in
    // the map.
    map->Insert(INT_MAX, &cell);
    EXPECT_EQ(map->Find(INT_MAX), &cell);
    MemberMap::Destroy(map);
}

TEST(ObjectHashMaps, GrowthDuplicatesAndBackwardShiftRemoval) {
    ObjectHashMap map(8);
    // Only the addresses serve as keys. The hash drops the low six bits, so up to 16 neighbouring
    // ints share one home index, which gives the long collision runs that removal has to keep
    // intact.
    int cells[64];
    for (int i = 0; i < 5; ++i) map.Insert(&cells[i], &cells[i]);
    EXPECT_EQ(map.Capacity(), 8u);
    // Inserting a key that is present replaces its value and leaves the used count alone, so it
    // does not push the map towards growing. The sixth distinct key below does.
    map.Insert(&cells[0], &cells[1]);
    EXPECT_EQ(map.Used(), 5u);
    EXPECT_EQ(map.Find(&cells[0]), &cells[1]);
    map.Insert(&cells[5], &cells[5]);
    EXPECT_EQ(map.Capacity(), 16u);

    // The fixed seed gives the same sequence of operations on each run, so a failure can be
    // repeated. The set mirrors the six keys already in the map and must be changed in step with
    // it.
    std::mt19937 random(7);
    std::set<int> present = {0, 1, 2, 3, 4, 5};
    for (int step = 0; step < 2000; ++step) {
        int key = static_cast<int>(random() % 64);
        if (random() % 2) {
            map.Insert(&cells[key], &cells[key]);
            present.insert(key);
        } else {
            // Erasing from the set answers 1 only if the key was there, so removing an absent key
            // must answer false and change nothing.
            EXPECT_EQ(map.Remove(&cells[key]), present.erase(key) == 1);
        }
        ASSERT_EQ(map.Used(), present.size());
    }
    // Absent keys are checked as well as present ones: a removal that breaks a run would lose a
    // key behind the gap, and a bad shift could leave a removed one findable.
    for (int key = 0; key < 64; ++key) EXPECT_EQ(map.Contains(&cells[key]), present.count(key) == 1) << key;
}

// ---------------------------------------------------------------------------------------------
// Nursery

TEST(Nursery, AllocationsStayAlignedAndOnlyTheLastOneIsGivenBack) {
    char* text = static_cast<char*>(Nursery_Alloc(3));
    void* value = Nursery_Alloc(16);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(value) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(text) % 16, 0u);
    Nursery_Release(text); // not the last allocation: nothing happens
    void* next = Nursery_Alloc(16);
    // Had the release of the earlier block taken effect, this allocation could have been placed
    // over memory still in use by the one after it.
    EXPECT_NE(next, text);
    Nursery_Release(next);
    // The last block can be given back, so the same size gets the same address again.
    EXPECT_EQ(Nursery_Alloc(16), next);
    Nursery_Alloc(5000);
    Nursery_FreeAll();
    // After the oversized request the main block must be at least one and a half times its size:
    // 5000 * 3 / 2 = 7500. The pointers handed out earlier must not be used after the reset.
    EXPECT_GE(Nursery_MainBlockSize(), 7500u);
    // This test runs without a fixture, so no teardown gives the nursery's memory back for it.
    Nursery_Shutdown();
}

} // namespace
