// Allocations the system refuses, one kind of storage at a time: the memory manager's counted
// refusals (MemoryManager_TestRefuseRequests) make it refuse, and each test checks the report and
// that the structure is as it was (nothing written through the refused block; under the sanitizers
// a write through null or past a block ends the test). A structure that can go on grows later or
// refuses the operation; the collector's tables, which cannot, end the process with one message.
//
// Sections:
//   Fixture
//   The collector's tables and sets
//   Hash maps and pointer arrays
//   Member maps and weak references
//   Arrays, strings, texts and buffers
//   The script containers and their text form
//   Names and scratch storage
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Array.h"
#include "Files/Code/CodeTable.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/HashMap.h"
#include "Files/Code/MemberCell.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/ObjectHashMap.h"
#include "Files/Code/String.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/WeakRef.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Support/DS_Containers.h"
#include "Files/Support/DS_HexStream.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"
#include "Platform/cArray.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Fixture

constexpr char kRefused[] = "Memory allocation failed: Attempting to allocate ";

class RefusedAllocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemoryManager_Init();
        m_consoles.To(g_OutputConsole, &m_console);
        m_consoles.To(g_DebugConsole, &m_console);
        GC_SetAllocationGeneration(4);
        m_global = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        GC_SetGlobalObject(m_global);
        GC_SetAllocationGeneration(0);
    }
    void TearDown() override {
        Lift();
        for (RValue& v : m_values) v.Release();
        m_values.clear();
        GC_SetGlobalObject(nullptr);
        GC_Shutdown();
        m_consoles.Restore();
    }
    // Every request of this thread refused from the next one on (or only the next one).
    static void RefuseAll() { MemoryManager_TestRefuseRequests(1, true); }
    static void RefuseNext() { MemoryManager_TestRefuseRequests(1, false); }
    static void Lift() { MemoryManager_TestRefuseRequests(0, false); }
    // Refusal reports since the last call.
    int Reports() {
        const int n = m_console.Count(kRefused);
        m_console.text.clear();
        return n;
    }
    // Room in the collector's table and local-root stack for the next objects, so that a refusal
    // the test arms meets the storage under test and not the collector's own growth.
    void RoomForAnObject() {
        while (g_GCObjectTable.liveCount + 16 >= g_GCObjectTable.capacity)
            ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        for (int i = 0; i < 4; ++i) GC_PushLocalRoot(m_global);
        GC_PopLocalRoots(4);
    }
    // A value the fixture releases at the end of the test.
    RValue& Value() {
        m_values.emplace_back();
        m_values.back().InitUndefined();
        return m_values.back();
    }

    test_support::MainThreadMark m_mainThread;
    test_support::TestConsole m_console;
    test_support::ConsoleRedirect m_consoles;
    ZDObjectBase* m_global = nullptr;
    std::deque<RValue> m_values; // references to them stay valid
};

using RefusedAllocationDeathTest = RefusedAllocationTest;

// ---------------------------------------------------------------------------------------------
// The collector's tables and sets

// The object table cannot do without its growth: the process ends with one message instead of
// registering an object in a null table.
TEST_F(RefusedAllocationDeathTest, TheCollectorsTableEndsTheProcessWhenItCannotGrow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            RefuseAll();
            for (int i = 0; i < 1 << 20; ++i) ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        },
        "Memory allocation failed: the collector cannot grow a table \\([0-9]+ bytes refused\\)");
}

// A remembered or pinned set refused its growth takes entries into the table it has while one
// entry stays empty, and grows at a later insertion; a full one ends the process.
TEST_F(RefusedAllocationTest, ACollectorSetGrowsLaterAndKeepsEveryEntry) {
    ObjectHashMap set(16);
    static char keys[32];
    for (int i = 0; i < 10; ++i) set.Insert(&keys[i], &keys[i]);
    RefuseAll();
    for (int i = 10; i < 15; ++i) set.Insert(&keys[i], &keys[i]);
    Lift();
    EXPECT_EQ(set.Capacity(), 16u);
    EXPECT_EQ(set.Used(), 15u);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(set.Find(&keys[i]), &keys[i]) << i;
    set.Insert(&keys[15], &keys[15]); // the growth asked for again
    EXPECT_EQ(set.Capacity(), 32u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(set.Find(&keys[i]), &keys[i]) << i;
    // A shrink that is refused keeps the table.
    RefuseAll();
    EXPECT_FALSE(set.Rebuild(32 * 2));
    Lift();
    EXPECT_EQ(set.Capacity(), 32u);
    EXPECT_EQ(set.Used(), 16u);
}

TEST_F(RefusedAllocationDeathTest, AFullCollectorSetEndsTheProcessWhenItCannotGrow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ObjectHashMap set(16);
            static char keys[16];
            RefuseAll();
            for (char& key : keys) set.Insert(&key, &key);
        },
        "Memory allocation failed: the collector cannot grow a set \\(768 bytes refused\\)");
}

// A set whose first entries were refused starts without any and asks again at its first insertion.
TEST_F(RefusedAllocationTest, ACollectorSetRefusedItsFirstEntriesMakesThemLater) {
    RefuseAll();
    ObjectHashMap set(16);
    Lift();
    static char key;
    EXPECT_EQ(set.Capacity(), 0u);
    EXPECT_EQ(set.Find(&key), nullptr);
    EXPECT_FALSE(set.Remove(&key));
    set.Insert(&key, &key);
    EXPECT_EQ(set.Find(&key), &key);
}

// ---------------------------------------------------------------------------------------------
// Hash maps and pointer arrays

// The runner's name and id maps: a refused growth waits while the table has room; a full table
// refuses a new key (and still replaces a present one), changing nothing.
TEST_F(RefusedAllocationTest, AHashMapGrowsLaterAndThenRefusesANewKey) {
    RobinHoodMap<std::int32_t, std::int32_t, IntKeyTraits> map(8);
    RefuseAll();
    for (int k = 0; k < 7; ++k) EXPECT_TRUE(map.Insert(k, 100 + k)) << k;
    EXPECT_FALSE(map.Insert(7, 107));
    EXPECT_TRUE(map.Insert(3, 303));
    Lift();
    EXPECT_GT(Reports(), 0);
    EXPECT_EQ(map.Capacity(), 8);
    EXPECT_EQ(map.Count(), 7);
    EXPECT_EQ(map.Find(7), nullptr);
    for (int k = 0; k < 7; ++k) ASSERT_NE(map.Find(k), nullptr) << k;
    EXPECT_EQ(*map.Find(3), 303);
    EXPECT_TRUE(map.Insert(7, 107));
    EXPECT_EQ(map.Capacity(), 16);
    EXPECT_EQ(*map.Find(7), 107);
}

TEST_F(RefusedAllocationTest, APointerArrayRefusedALongerBlockKeepsItsElements) {
    cArray<int*> array;
    static int items[4];
    ASSERT_TRUE(array.SetLength(4));
    for (int i = 0; i < 4; ++i) array.Set(i, &items[i]);
    RefuseAll();
    EXPECT_FALSE(array.SetLength(100000));
    EXPECT_EQ(array.Length(), 4);
    EXPECT_TRUE(array.SetLength(2)); // a shorter block refused: the old one is kept
    Lift();
    EXPECT_EQ(Reports(), 2);
    EXPECT_EQ(array.Length(), 2);
    EXPECT_EQ(array.Get(1), &items[1]);
    EXPECT_TRUE(array.SetLength(3));
    EXPECT_EQ(array.Get(2), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Member maps and weak references

// Cells the test owns: the map alone is under test.
TEST_F(RefusedAllocationTest, AMemberMapGrowsLaterAndThenRefusesANewMember) {
    MemberMap* map = MemberMap::Create(8);
    ASSERT_NE(map, nullptr);
    RValue cells[9];
    for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(map->Place(slot, &cells[slot]), nullptr);
    RefuseAll();
    EXPECT_EQ(map->Place(5, &cells[5]), nullptr);
    EXPECT_EQ(map->Place(6, &cells[6]), nullptr);
    EXPECT_EQ(map->Place(7, &cells[7]), MemberMap::Refused());
    EXPECT_NE(map->Place(2, &cells[8]), MemberMap::Refused()); // a present member is found
    Lift();
    EXPECT_GT(Reports(), 0);
    EXPECT_EQ(map->capacity, 8u);
    EXPECT_EQ(map->used, 7u);
    EXPECT_EQ(map->Find(7), nullptr);
    for (int slot = 0; slot < 7; ++slot) EXPECT_EQ(map->Find(slot), &cells[slot]) << slot;
    EXPECT_EQ(map->Place(7, &cells[7]), nullptr);
    EXPECT_EQ(map->capacity, 16u);
    for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(map->Find(slot), &cells[slot]) << slot;
    MemberMap::Destroy(map);
}

// An object that cannot store a member hands out a cell that nothing keeps: the store goes there,
// and the member stays absent; a member taken over is let go.
TEST_F(RefusedAllocationTest, AnObjectRefusedItsMapOrCellStoresNothing) {
    const int slot = Variable_FindOrAddSlot(nullptr, "refusedMember");
    const int other = Variable_FindOrAddSlot(nullptr, "refusedMemberToo");
    ZDObjectBase* object = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    m_global->SetSlotObject(Variable_FindOrAddSlot(nullptr, "refusedHolder"), object, 0);
    RefuseAll();
    RValue* cell = object->SetSlotReal(slot, 42, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->val, 42);
    RValue text;
    text.InitUndefined();
    Lift();
    text.SetString("taken over");
    StringPayload* record = text.pString;
    record->Retain();
    RefuseAll();
    EXPECT_EQ(object->AdoptNewMember(other, text, 0), nullptr);
    Lift();
    EXPECT_GT(Reports(), 0);
    EXPECT_EQ(object->FindSlot(slot), nullptr);
    EXPECT_EQ(object->FindSlot(other), nullptr);
    EXPECT_EQ(text.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(record->count, 1); // the member's reference was let go
    StringPayload::Release(record);
    object->SetSlotReal(slot, 7, 0);
    EXPECT_EQ(object->FindSlot(slot)->val, 7);
}

// A weak reference its target cannot list is dead from the start: the target could not clear it.
TEST_F(RefusedAllocationTest, AWeakReferenceItsTargetCannotListIsDead) {
    ZDObjectBase* target = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    m_global->SetSlotObject(Variable_FindOrAddSlot(nullptr, "weakTarget"), target, 0);
    WeakRef_Create(nullptr); // the first one makes the prototype it shares
    RoomForAnObject();
    RefuseAll();
    CWeakRef* weak = WeakRef_Create(target);
    Lift();
    EXPECT_GT(Reports(), 0);
    EXPECT_EQ(weak->m_pTarget, nullptr);
    EXPECT_EQ(target->m_weakRefCount, 0u);
}

// ---------------------------------------------------------------------------------------------
// Arrays, strings, texts and buffers

TEST_F(RefusedAllocationTest, AnArrayRefusedItsGrowthOrItsCopyKeepsItsElements) {
    ZDObjectBase* saved = Array_GetCurrentOwner();
    ZDObjectBase* ownerA = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    ZDObjectBase* ownerB = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Array_SetCurrentOwner(ownerA);
    RValue& a = Value();
    for (int i = 0; i < 4; ++i) *a.ArrayElementForWrite(i) = 10 + i;
    ArrayPayload* payload = a.pArray;
    RefuseAll();
    EXPECT_EQ(a.ArrayElementForWrite(100000), nullptr);
    Lift();
    EXPECT_EQ(payload->length, 4);
    EXPECT_EQ(m_console.Count("unable to allocate an array of 100001 elements"), 1);
    EXPECT_GT(Reports(), 0);

    // Owner B's write into the array it shares needs a copy: its record is made (request 1) and
    // its elements refused (request 2); the write is refused too.
    Array_SetCurrentOwner(ownerB);
    RValue& b = Value();
    b = a;
    RValue number;
    number.InitNumber(99);
    const auto refuseTheCopysElements = [this] {
        RoomForAnObject();
        MemoryManager_TestRefuseRequests(2, false);
    };
    refuseTheCopysElements();
    EXPECT_EQ(b.ArrayElementForWrite(0), nullptr);
    EXPECT_EQ(MemoryManager_TestRequestsRefused(), 1);
    refuseTheCopysElements();
    Array_WriteElement(b, number, nullptr, 1);
    EXPECT_EQ(MemoryManager_TestRequestsRefused(), 1);
    refuseTheCopysElements();
    EXPECT_EQ(Array_CreateFromRange(payload, ownerB, 0, 4), nullptr);
    EXPECT_EQ(MemoryManager_TestRequestsRefused(), 1);
    Lift();
    EXPECT_GT(Reports(), 0);
    EXPECT_EQ(b.pArray, payload);
    EXPECT_EQ(payload->count, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(payload->items[i].val, 10 + i) << i;
    Array_SetCurrentOwner(saved);
}

// Joining texts whose record is refused leaves the empty text, never a record half made.
TEST_F(RefusedAllocationTest, AStringRefusedItsRecordIsTheEmptyText) {
    RValue& left = Value();
    left.SetString("left and ");
    RValue& right = Value();
    right.SetString("right");
    RefuseAll();
    String_Concatenate(left, right);
    Lift();
    EXPECT_GT(Reports(), 0);
    EXPECT_EQ(left.Kind(), VALUE_STRING);
    EXPECT_STREQ(left.GetStringOrEmpty() ? left.GetStringOrEmpty() : "", "");
    EXPECT_STREQ(right.GetStringOrEmpty(), "right");
}

// A text refused its room ends where the room did; a walk of nested values whose cycle registry
// is refused goes no deeper.
TEST_F(RefusedAllocationTest, ATextRefusedItsRoomKeepsWhatItHad) {
    TextBuffer text{nullptr, 0, 0};
    text.Append("kept");
    RefuseAll();
    text.Append(std::string(5000, 'x').c_str());
    text.Printf("%s %d", "also left out", 5);
    Lift();
    EXPECT_EQ(Reports(), 2);
    EXPECT_STREQ(text.data, "kept");
    EXPECT_EQ(text.length, 4u);
    text.Free();

    std::vector<int> addresses(64);
    int added = 0;
    RefuseAll();
    for (int& a : addresses) {
        if (!PointerRegistry_Add(&a)) break;
        ++added;
    }
    Lift();
    ASSERT_LT(added, 64);
    EXPECT_FALSE(PointerRegistry_Contains(&addresses[std::size_t(added)]));
    for (int i = 0; i < added; ++i) PointerRegistry_Remove(&addresses[std::size_t(i)]);
}

// A buffer refused its growth refuses the write and keeps its bytes; an inflation refused a larger
// output gives up without holding on to the smaller one.
TEST_F(RefusedAllocationTest, ABufferRefusedItsGrowthKeepsItsBytes) {
    Buffer_Standard buffer(4, buffer_grow, 1);
    RValue byte;
    byte.InitNumber(7);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(buffer.Write(buffer_u8, byte), BUFFER_OK);
    RefuseAll();
    EXPECT_EQ(buffer.Write(buffer_u8, byte), BUFFER_BAD);
    Lift();
    EXPECT_EQ(Reports(), 1);
    EXPECT_EQ(buffer.Size(), 4);
    EXPECT_EQ(buffer.UsedSize(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(buffer.Data()[i], 7) << i;

    // 100 KB of zeros: a few hundred bytes packed, and an output that must double to hold them.
    Buffer_Standard zeros(100000, buffer_fixed, 1);
    zeros.SetUsedSize(100000);
    int packedSize = 0;
    void* packed = zeros.Compress(0, 100000, &packedSize);
    ASSERT_NE(packed, nullptr);
    Buffer_Standard stream(packed, packedSize, buffer_fixed, 1, true);
    stream.SetUsedSize(packedSize);
    const std::int32_t blocks = MemoryManager_GetCounters().liveBlocks;
    MemoryManager_TestRefuseRequests(2, false); // the first output taken, its doubling refused
    int size = -1;
    EXPECT_EQ(stream.Decompress(&size), nullptr);
    EXPECT_EQ(MemoryManager_TestRequestsRefused(), 1);
    Lift();
    EXPECT_EQ(Reports(), 1);
    EXPECT_EQ(MemoryManager_GetCounters().liveBlocks, blocks);
    void* inflated = stream.Decompress(&size);
    EXPECT_EQ(size, 100000);
    QF_FREE(inflated);
}

// ---------------------------------------------------------------------------------------------
// The script containers and their text form

TEST_F(RefusedAllocationTest, AContainerRefusedItsStorageStoresNothing) {
    RValue number;
    CDS_List list;
    while (list.count == 0 || list.count < list.capacity) {
        number.InitNumber(list.count);
        list.Add(number);
    }
    const int full = list.count;
    RefuseAll();
    number.InitNumber(-1);
    list.Add(number);
    list.Insert(0, number);
    EXPECT_EQ(list.Set(full + 100, number, nullptr), nullptr);
    Lift();
    EXPECT_EQ(Reports(), 3);
    EXPECT_EQ(list.count, full);
    for (int i = 0; i < full; ++i) EXPECT_EQ(list.items[i].val, i) << i;

    CDS_Stack stack;
    CDS_Queue queue;
    CDS_Priority priority;
    RefuseAll();
    stack.Push(number);
    queue.Enqueue(number);
    priority.Add(number, number);
    Lift();
    EXPECT_EQ(Reports(), 3);
    EXPECT_EQ(stack.Size(), 0);
    EXPECT_EQ(queue.Size(), 0);
    EXPECT_EQ(priority.Size(), 0);

    // A map refuses a key whose node or index room it cannot have; what it holds stays findable.
    CDS_Map map;
    std::vector<int> kept;
    RefuseAll();
    for (int k = 0; k < 100; ++k) {
        RValue key;
        key.InitNumber(k);
        const int before = map.Size();
        if (map.Add(key, key))
            kept.push_back(k);
        else
            EXPECT_EQ(map.Size(), before);
    }
    Lift();
    EXPECT_LT(kept.size(), 100u);
    EXPECT_EQ(map.Size(), int(kept.size()));
    for (int k : kept) {
        RValue key;
        key.InitNumber(k);
        EXPECT_NE(map.Find(key), nullptr) << k;
    }

    CDS_Grid grid(3, 2);
    number.InitNumber(5);
    grid.Store(2, 1, number);
    RefuseAll();
    EXPECT_FALSE(grid.Resize(1000, 1000));
    Lift();
    EXPECT_EQ(grid.width, 3);
    EXPECT_EQ(grid.height, 2);
    EXPECT_EQ(grid.Cell(2, 1)->val, 5);
    RefuseAll();
    EXPECT_FALSE(grid.SetSize(1000, 1000));
    Lift();
    EXPECT_EQ(grid.width, 0);
    EXPECT_EQ(grid.cells, nullptr);
}

// The text form: a write refused its stream gives the empty text (never a cut one), a read refused
// its slots reads nothing.
TEST_F(RefusedAllocationTest, AContainerTextRefusedItsStreamIsEmpty) {
    CDS_List list;
    RValue number;
    for (int i = 0; i < 300; ++i) {
        number.InitNumber(i);
        list.Add(number);
    }
    const std::string written = DsList_WriteText(list);
    ASSERT_FALSE(written.empty());
    RefuseAll();
    EXPECT_EQ(DsList_WriteText(list), "");
    Lift();
    EXPECT_GT(Reports(), 0);
    CDS_List read;
    RefuseNext(); // the stream's bytes
    EXPECT_FALSE(DsList_ReadText(read, written.c_str(), false));
    MemoryManager_TestRefuseRequests(2, false); // the list's slots
    EXPECT_FALSE(DsList_ReadText(read, written.c_str(), false));
    Lift();
    EXPECT_EQ(Reports(), 2);
    EXPECT_EQ(read.count, 0);
    EXPECT_TRUE(DsList_ReadText(read, written.c_str(), false));
    EXPECT_EQ(read.count, 300);
}

// ---------------------------------------------------------------------------------------------
// Names and scratch storage

// A variable name the tables cannot keep gets the slot of no variable, and no half entry.
TEST_F(RefusedAllocationTest, AVariableNameThatCannotBeKeptHasNoSlot) {
    RefuseAll();
    EXPECT_EQ(Variable_FindOrAddSlot(nullptr, "aNameRefusedItsCopy"), -1);
    Lift();
    EXPECT_GT(Reports(), 0);
    EXPECT_EQ(Variable_FindSlotOrMinusOne("aNameRefusedItsCopy"), -1);
    const int slot = Variable_FindOrAddSlot(nullptr, "aNameRefusedItsCopy");
    EXPECT_GE(slot, 0);
    EXPECT_STREQ(Variable_GetSlotName(nullptr, slot), "aNameRefusedItsCopy");
}

// A code table refused its growth answers a position that holds no unit, not the unit at 0, and
// grows at the next addition.
TEST_F(RefusedAllocationTest, ACodeTableRefusedItsGrowthAddsNoUnit) {
    Code_FreeTable();
    const int savedEntryCount = g_CodeEntryCount;
    g_CodeEntryCount = 1; // the first growth makes room for one unit only
    ASSERT_EQ(Code_Add(-1, 0), 0);
    RefuseAll();
    const int refused = Code_Add(-1, 0);
    Lift();
    EXPECT_GT(Reports(), 0);
    EXPECT_NE(refused, 0);
    EXPECT_EQ(Code_Get(refused), nullptr);
    EXPECT_EQ(Code_Count(), 1);
    EXPECT_EQ(Code_Add(-1, 0), 1);
    Code_FreeTable();
    g_CodeEntryCount = savedEntryCount;
}

TEST_F(RefusedAllocationTest, TheNurseryRefusedAChunkAnswersNull) {
    RefuseAll();
    EXPECT_EQ(Nursery_Alloc(std::size_t(64) << 20), nullptr);
    Lift();
    EXPECT_EQ(Reports(), 1);
    void* block = Nursery_Alloc(64);
    EXPECT_NE(block, nullptr);
    Nursery_FreeAll();
}

} // namespace
