// The collector's rules: write barrier, generations and promotion, incremental marking, dispose
// methods, pinning, the collector thread and its deferred releases, and the per-frame plan.
//
// Sections:
//   Write barrier                          parent generation x child generation x marking state
//   Generations                            promotion, remembered sets, incremental marking
//   Dispose methods                        run once, the free delayed
//   Table, pinning, weak references        slots, pins, weak references and their targets
//   The collector thread                   deferred releases, shutdown, thread use
//   The per-frame step                     the plan, requested collections, keeping up
//   Thread checks                          objects made off the main thread
//   Step budget over large arrays          scans that end part-way and resume
#include "GCTestSupport.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/GCArrayThing.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/String.h"
#include "Files/Code/WeakRef.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"

namespace {

bool InSet(int generation, const ZDObjectBase* object) {
    ObjectHashMap* set = g_GCGenerations[generation].rememberedSet;
    return set && set->Contains(object);
}

// ---------------------------------------------------------------------------------------------
// Write barrier: parent generation x child generation x marking state.

struct BarrierCase {
    const char* name;
    int parentGeneration, childGeneration;
    bool marking;         // a collection of generation 0 is marking
    bool parentMarked;    // the parent was already marked in this collection
    bool childRemembered; // child lands in the remembered set of its generation
    int parentSetsFrom;   // parent lands in the sets of these generations (from..to), -1 none
    int parentSetsTo;
    bool childQueued;
};

const BarrierCase kBarrierCases[] = {
    {"same generation, idle", 0, 0, false, false, false, -1, -1, false},
    {"older child, idle", 0, 2, false, false, false, -1, -1, false},
    {"young child of generation 2, idle", 2, 0, false, false, true, 1, 1, false},
    {"young child of generation 4, idle", 4, 1, false, false, true, 2, 3, false},
    {"marked parent, same generation, marking", 0, 0, true, true, false, -1, -1, true},
    {"unmarked parent, same generation, marking", 0, 0, true, false, false, -1, -1, false},
    {"unmarked old parent, young child, marking", 3, 0, true, false, true, 1, 2, true},
    {"child above the collected generation, marking", 2, 1, true, true, true, -1, -1, false},
};

class WriteBarrierTest : public GCTest, public ::testing::WithParamInterface<BarrierCase> {};

TEST_P(WriteBarrierTest, RemembersAndQueues) {
    const BarrierCase& c = GetParam();
    ZDObjectBase* parent = NewStruct();
    ZDObjectBase* child = NewStruct();
    parent->m_generation = c.parentGeneration;
    child->m_generation = c.childGeneration;
    if (c.marking) {
        ++g_GC.epoch; // both objects were made before this collection
        g_GC.collectionState = 1;
        g_GC.collectingGeneration = 0;
        g_GC.markLimit = 0;
        if (c.parentMarked) parent->m_lastMarkedEpoch = g_GC.epoch;
    }
    parent->SetSlotObject(Slot("child"), child, 0);
    EXPECT_EQ(InSet(c.childGeneration, child), c.childRemembered);
    for (int g = 0; g < GC_GENERATION_COUNT; ++g) {
        bool expected = c.parentSetsFrom >= 0 && g >= c.parentSetsFrom && g <= c.parentSetsTo;
        EXPECT_EQ(InSet(g, parent), expected) << "generation " << g;
    }
    EXPECT_EQ((child->m_flags & OBJECT_FLAG_QUEUED) != 0, c.childQueued);
    g_GC.collectionState = 0;
}

INSTANTIATE_TEST_SUITE_P(Table, WriteBarrierTest, ::testing::ValuesIn(kBarrierCases));

// ---------------------------------------------------------------------------------------------
// Generations

TEST_F(GCTest, SurvivorsArePromotedAndYoungCollectionsSkipOldObjects) {
    ZDObjectBase* survivor = NewStruct();
    const int root = Slot("survivor");
    m_global->SetSlotObject(root, survivor, 0);
    Collect(2);
    EXPECT_EQ(survivor->m_generation, 1);
    Collect(3);
    EXPECT_EQ(survivor->m_generation, 2);

    RValue undefinedValue;
    undefinedValue.InitUndefined();
    m_global->SetSlotValue(root, &undefinedValue, 0);
    EXPECT_EQ(g_GC.droppedGenerationMark, 2);
    Collect(0);
    Collect(1);
    EXPECT_TRUE(Alive(survivor)) << "young collections do not free an old object";
    // Remembered as a child of an older object, it stays a root of its own generation's
    // collections until an older generation is traced.
    Collect(4);
    EXPECT_FALSE(Alive(survivor));
}

TEST_F(GCTest, YoungChildOfAnOldObjectSurvivesThroughTheRememberedSet) {
    ZDObjectBase* old = NewStruct();
    m_global->SetSlotObject(Slot("old"), old, 0);
    Collect(2);
    Collect(3);
    ASSERT_EQ(old->m_generation, 2);
    ZDObjectBase* young = NewStruct();
    old->SetSlotObject(Slot("young"), young, 0);
    EXPECT_TRUE(InSet(0, young));
    Collect(0);
    EXPECT_TRUE(Alive(young));
}

// An accessor value (kind 11) holds a collected object although it is not a counted kind: a copy
// of one into an old object takes the write barrier, and the young object it names survives.
TEST_F(GCTest, YoungAccessorStoredInAnOldObjectSurvivesThroughTheRememberedSet) {
    ZDObjectBase* old = NewStruct();
    m_global->SetSlotObject(Slot("old"), old, 0);
    Collect(2);
    Collect(3);
    ASSERT_EQ(old->m_generation, 2);
    ZDObjectBase* young = ZDObjectBase_New(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR);
    RValue accessor;
    accessor.InitObject(young);
    accessor.kind = VALUE_ACCESSOR;
    old->SetSlotValue(Slot("property"), &accessor, 0);
    EXPECT_TRUE(InSet(0, young));
    Collect(0);
    EXPECT_TRUE(Alive(young));
}

// A young collection leaves its survivors where they are unless the span it swept has grown
// large; a collection of generation 2 or more always compacts (and promotes).
TEST_F(GCTest, YoungCollectionsCompactOnlyALargeSpan) {
    struct Case {
        int garbage;
        int generation;
        bool moved;
    };
    const Case cases[] = {{1000, 0, false}, {1000, 1, false}, {70000, 0, true}, {1000, 2, true}};
    for (const Case& c : cases) {
        for (int i = 0; i < c.garbage; ++i) NewStruct();
        ZDObjectBase* survivor = NewStruct();
        m_global->SetSlotObject(Slot("survivor"), survivor, 0);
        const std::int32_t before = survivor->m_tableSlot;
        Collect(c.generation);
        ASSERT_TRUE(Alive(survivor));
        EXPECT_EQ(survivor->m_tableSlot < before, c.moved) << c.garbage << " dropped, generation " << c.generation
                                                           << ": slot " << before << " -> " << survivor->m_tableSlot;
        Collect(4); // the next case starts from a compacted table
    }
}

TEST_F(GCTest, IncrementalMarkingKeepsObjectsMovedBehindTheMarkAndNewObjects) {
    // A long chain so that a zero budget stops the first step part-way through marking.
    const int next = Slot("next"), extra = Slot("extra"), held = Slot("held");
    ZDObjectBase* head = NewStruct();
    m_global->SetSlotObject(Slot("head"), head, 0);
    ZDObjectBase* tail = head;
    for (int i = 0; i < 50000; ++i) {
        ZDObjectBase* n = NewStruct();
        tail->SetSlotObject(next, n, 0);
        tail = n;
    }
    ZDObjectBase* moved = NewStruct();
    tail->SetSlotObject(held, moved, 0);

    g_GCSettings.targetFrameTime = 0;
    GC_Collect(0, m_frame, false);
    ASSERT_EQ(g_GC.collectionState, 1) << "the step should have stopped while marking";
    ASSERT_EQ(head->m_lastMarkedEpoch, g_GC.epoch);
    // Move the object from the unmarked end of the chain into the marked head.
    head->SetSlotObject(extra, moved, 0);
    RValue undefinedValue;
    undefinedValue.InitUndefined();
    tail->SetSlotValue(held, &undefinedValue, 0);
    ZDObjectBase* created = NewStruct(); // unreachable, but made during this collection
    while (g_GC.collectionState == 1) GC_Collect(0, m_frame, false);
    EXPECT_TRUE(Alive(moved));
    EXPECT_TRUE(Alive(created));
    FullCollect();
    EXPECT_FALSE(Alive(created));
    EXPECT_TRUE(Alive(moved));
}

// ---------------------------------------------------------------------------------------------
// Dispose methods

int g_disposeCalls = 0;
ZDObjectBase* g_disposeSelf = nullptr;
void DisposeCounter(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ++g_disposeCalls;
    g_disposeSelf = reinterpret_cast<ZDObjectBase*>(self);
    result.InitUndefined();
}
// Gives `object` a dispose method that counts its calls (from 0) and answers the method.
CScriptRef* GiveDisposeCounter(ZDObjectBase* object) {
    g_disposeCalls = 0;
    CScriptRef* method = new CScriptRef(0, VALUE_UNSET);
    method->m_pNativeFunction = &DisposeCounter;
    object->SetSlotObject(Variable_FindOrAddSlot(nullptr, "@@Dispose@@"), method, 0);
    return method;
}

TEST_F(GCTest, DisposeMethodRunsOnceAndDelaysTheFree) {
    g_Running = true;
    ZDObjectBase* object = NewStruct();
    CScriptRef* method = GiveDisposeCounter(object);

    FullCollect();
    EXPECT_EQ(g_GC.collectionState, 2);
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_EQ(g_disposeSelf, object);
    EXPECT_TRUE(Alive(object));
    g_GC.collectionState = 0;
    FullCollect();
    EXPECT_FALSE(Alive(object));
    EXPECT_FALSE(Alive(method));
    EXPECT_EQ(g_disposeCalls, 1);
    g_Running = false;
}

// The call after the one that ran the dispose methods collects afresh, as the per-frame step's
// next one does: it frees the object whose method ran (once), rather than ending the collection
// that freed nothing a second time.
TEST_F(GCTest, ACollectionAfterDisposeMethodsRanFreesWhatIsStillUnreachable) {
    g_Running = true;
    ZDObjectBase* object = NewStruct();
    CScriptRef* method = GiveDisposeCounter(object);
    FullCollect();
    ASSERT_EQ(g_GC.collectionState, 2);
    const std::uint32_t epoch = g_GC.epoch;
    FullCollect();
    EXPECT_EQ(g_GC.collectionState, 0);
    EXPECT_GT(g_GC.epoch, epoch);
    EXPECT_FALSE(Alive(object));
    EXPECT_FALSE(Alive(method));
    EXPECT_EQ(g_disposeCalls, 1);
    g_Running = false;
}

// ---------------------------------------------------------------------------------------------
// Table, pinning, weak references

TEST_F(GCTest, FreedSlotBelowTheHintIsReusedFirst) {
    ZDObjectBase* a = NewStruct();
    ZDObjectBase* b = new CScriptRef(0, VALUE_UNSET);
    ZDObjectBase* c = NewStruct();
    const std::int32_t freed = b->m_tableSlot;
    ASSERT_LT(freed, c->m_tableSlot);
    b->RemoveFromGCTable(false);
    ZDObjectBase* d = NewStruct();
    EXPECT_EQ(d->m_tableSlot, freed);
    EXPECT_TRUE(Alive(a));
}

TEST_F(GCTest, TheTableGrowsByHalfPlusOneAndSlotsStayUnique) {
    // Every growth takes the capacity c to (3c + 3) / 2 (100 would become 151) at the moment the
    // table is full, and hands out each free slot once.
    std::set<std::int32_t> slots;
    for (std::int32_t i = 0; i < g_GCObjectTable.capacity; ++i)
        if (g_GCObjectTable.slots[i]) slots.insert(i);
    std::int32_t capacity = g_GCObjectTable.capacity;
    for (int i = 0; i < 400; ++i) {
        const bool full = g_GCObjectTable.liveCount == capacity;
        ZDObjectBase* o = NewStruct();
        if (full) {
            EXPECT_EQ(g_GCObjectTable.capacity, (capacity * 3 + 3) / 2);
            capacity = g_GCObjectTable.capacity;
        } else {
            EXPECT_EQ(g_GCObjectTable.capacity, capacity);
        }
        EXPECT_TRUE(slots.insert(o->m_tableSlot).second) << o->m_tableSlot;
    }
    EXPECT_EQ(g_GCObjectTable.liveCount, static_cast<std::int32_t>(slots.size()));
}

// The collector's tables are what the runtime needs to go on: the test ceiling that refuses a
// script's large blocks does not refuse them, so objects past 64 KiB of table still get slots.
TEST_F(GCTest, TheTableGrowsPastTheCeilingOfScriptRequests) {
    MemoryManager_TestSetHeapCeiling(1);
    std::set<std::int32_t> slots;
    const std::int32_t before = g_GCObjectTable.liveCount;
    for (int i = 0; i < 12000; ++i) {
        ZDObjectBase* o = NewStruct();
        ASSERT_GE(o->m_tableSlot, 0);
        ASSERT_EQ(g_GCObjectTable.slots[o->m_tableSlot], o);
        slots.insert(o->m_tableSlot);
    }
    MemoryManager_TestSetHeapCeiling(0);
    EXPECT_EQ(slots.size(), 12000u);
    EXPECT_EQ(g_GCObjectTable.liveCount, before + 12000);
    EXPECT_GT(std::size_t(g_GCObjectTable.capacity) * sizeof(ZDObjectBase*), std::size_t(64) << 10);
}

TEST_F(GCTest, LiveObjectsAreCountedByGenerationPastTheHolesBelowThem) {
    // Every third of 42 new objects kept, the rest freed: the last one kept sits above the live
    // count, so the count has to pass the freed slots below it.
    std::vector<ZDObjectBase*> kept;
    for (int i = 0; i < 42; ++i) {
        ZDObjectBase* o = NewStruct();
        if (i % 3 == 2) {
            m_global->SetSlotObject(Slot(("kept" + std::to_string(i)).c_str()), o, 0);
            kept.push_back(o);
        }
    }
    Collect(0);
    std::int64_t expected[GC_GENERATION_COUNT] = {};
    std::int32_t highest = -1;
    for (std::int32_t i = 0; i < g_GCObjectTable.capacity; ++i)
        if (const ZDObjectBase* o = g_GCObjectTable.slots[i]) {
            if (o->m_generation >= 0 && o->m_generation < GC_GENERATION_COUNT) ++expected[o->m_generation];
            highest = i;
        }
    ASSERT_TRUE(Alive(kept.back()));
    ASSERT_GE(highest, g_GCObjectTable.liveCount) << "the freed slots lie below the last live one";
    std::int64_t counts[GC_GENERATION_COUNT];
    GC_CountLiveByGeneration(counts);
    std::int64_t total = 0;
    for (int g = 0; g < GC_GENERATION_COUNT; ++g) {
        EXPECT_EQ(counts[g], expected[g]) << "generation " << g;
        total += counts[g];
    }
    EXPECT_EQ(total, g_GCObjectTable.liveCount);
}

TEST_F(GCTest, PinnedObjectsLiveUntilUnpinned) {
    ZDObjectBase* pinned = NewStruct();
    GC_PinObject(pinned);
    Collect(0);
    FullCollect();
    EXPECT_TRUE(Alive(pinned));
    EXPECT_TRUE(GC_IsPinned(pinned));
    GC_UnpinObject(pinned);
    FullCollect();
    EXPECT_FALSE(Alive(pinned));
}

// A count of what is held, made while a young collection is under way: that one is finished,
// then full collections run until none is left under way. Only the full one frees what was made
// and dropped while the young one ran; an old array that only native code holds survives them
// all when pinned, and is marked again once a program object holds it.
TEST_F(GCTest, FullCollectionsCalledDuringAYoungOneFreeWhatItSparedAndKeepWhatIsPinned) {
    RValue rows = NewStructArray(4);
    GCArrayThing* holder = rows.pArray->holder;
    GC_PinObject(holder);
    FullCollect(); // the array is old, as the groups are by their rows
    ASSERT_GT(holder->m_generation, 0);
    const int next = Slot("next");
    ZDObjectBase* tail = m_global;
    for (int i = 0; i < 20000; ++i) {
        ZDObjectBase* n = NewStruct();
        tail->SetSlotObject(next, n, 0);
        tail = n;
    }
    g_GCSettings.targetFrameTime = 0;
    GC_Collect(0, m_frame, false);
    ASSERT_EQ(g_GC.collectionState, 1);
    std::vector<ZDObjectBase*> dropped;
    for (int i = 0; i < 100; ++i) dropped.push_back(NewStruct());
    GC_Collect(4, m_frame, true);
    GC_CompleteFreeing(m_frame);
    EXPECT_TRUE(Alive(dropped[0])) << "made during the young collection, which spares it";
    for (int i = 1; i < 8 && (i < 2 || g_GC.collectionState != 0); ++i) {
        GC_Collect(4, m_frame, true);
        GC_CompleteFreeing(m_frame);
    }
    EXPECT_EQ(g_GC.collectionState, 0);
    for (ZDObjectBase* o : dropped) EXPECT_FALSE(Alive(o));
    EXPECT_TRUE(Alive(tail));
    ASSERT_TRUE(Alive(holder));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Alive(rows.pArray->items[i].pObject));
    m_global->SetSlotValue(Slot("rows"), &rows, 0);
    GC_UnpinObject(holder);
    g_GCSettings.targetFrameTime = 100;
    Collect(0);
    FullCollect();
    EXPECT_TRUE(Alive(holder));
    EXPECT_TRUE(Alive(rows.pArray->items[3].pObject));
    rows.Release();
}

TEST_F(GCTest, WeakReferencesClearWhenTheirTargetGoes) {
    ZDObjectBase* target = NewStruct();
    const int targetSlot = Slot("target");
    m_global->SetSlotObject(targetSlot, target, 0);
    CWeakRef* kept = WeakRef_Create(target);
    CWeakRef* dropped = WeakRef_Create(target);
    m_global->SetSlotObject(Slot("kept"), kept, 0);
    ASSERT_EQ(target->m_weakRefCount, 2u);

    // The target keeps its weak references alive; one destroyed first leaves the other listed alone.
    FullCollect();
    EXPECT_TRUE(Alive(dropped));
    dropped->RemoveFromGCTable(false);
    ASSERT_EQ(target->m_weakRefCount, 1u);
    EXPECT_EQ(target->m_pWeakRefs[0], kept);

    RValue* ref = kept->LookupVariable(Slot("ref"));
    ASSERT_EQ(ref->Kind(), VALUE_OBJECT);
    EXPECT_EQ(ref->pObject, target);

    RValue undefinedValue;
    undefinedValue.InitUndefined();
    m_global->SetSlotValue(targetSlot, &undefinedValue, 0);
    FullCollect();
    EXPECT_FALSE(Alive(target));
    EXPECT_EQ(kept->m_pTarget, nullptr);
    EXPECT_EQ(kept->LookupVariable(Slot("ref"))->Kind(), VALUE_UNDEFINED);
}

// A weak reference is a plain struct with a class name of its own: its prototype is the one that
// every plain struct shares.
TEST_F(GCTest, WeakReferenceHasThePlainStructsSharedPrototype) {
    RValue plain;
    plain.InitObject(NewStruct());
    Struct_InitPlain(&plain, nullptr, nullptr, 0);
    CWeakRef* weak = WeakRef_Create(nullptr);
    ASSERT_NE(plain.pObject->m_pPrototype, nullptr);
    EXPECT_EQ(weak->m_pPrototype, plain.pObject->m_pPrototype);
    EXPECT_STREQ(weak->m_pPrototype->m_pClassName, "___struct___");
    EXPECT_STREQ(weak->m_pClassName, "WeakRef");
}

TEST_F(GCTest, WeakReferenceReadsUndefinedBeforeTheThreadFreesItsTarget) {
    GC_StartThread();
    ZDObjectBase* target = NewStruct();
    target->SetMemberString("name", "gone soon", 0);
    CWeakRef* weak = WeakRef_Create(target);
    m_global->SetSlotObject(Slot("weak"), weak, 0);
    Collect(0); // unforced: the target goes to the collector thread
    EXPECT_FALSE(Alive(target));
    EXPECT_EQ(weak->m_pTarget, nullptr) << "cleared on the main thread, before the thread runs";
    EXPECT_EQ(weak->LookupVariable(Slot("ref"))->Kind(), VALUE_UNDEFINED);
    GC_WaitAndMerge();
    EXPECT_TRUE(Alive(weak));
}

// Every kind of object freed on the collector thread settles its weak references on the main
// thread first: a dropped target (a struct or an array) leaves its weak reference empty, and a
// weak reference dropped with its target goes too (its own clearing unlinks it from the target).
TEST_F(GCTest, ObjectsFreedOnTheThreadLeaveNoWeakReferenceBehind) {
    GC_StartThread();
    struct Case {
        const char* name;
        bool arrayTarget;
        bool keepWeak;
    };
    const Case cases[] = {
        {"struct target dropped", false, true},
        {"array target dropped", true, true},
        {"weak reference dropped with its target", false, false},
    };
    const int weakSlot = Slot("weak");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZDObjectBase* target = c.arrayTarget ? static_cast<ZDObjectBase*>(Array_Create()->holder) : NewStruct();
        CWeakRef* weak = WeakRef_Create(target);
        if (c.keepWeak) m_global->SetSlotObject(weakSlot, weak, 0);
        Collect(0); // unforced: the dead objects go to the collector thread
        GC_WaitAndMerge();
        EXPECT_FALSE(Alive(target));
        EXPECT_EQ(Alive(weak), c.keepWeak);
        if (c.keepWeak) {
            EXPECT_EQ(weak->m_pTarget, nullptr);
        }
        RValue none;
        none.InitUndefined();
        m_global->SetSlotValue(weakSlot, &none, 0);
        FullCollect();
    }
}

TEST_F(GCTest, IndexingTheRefPropertyIsAnError) {
    test_support::TestConsole capture;
    tagIConsole* savedOutput = g_OutputConsole;
    g_OutputConsole = &capture;
    ZDObjectBase* target = NewStruct();
    CWeakRef* weak = WeakRef_Create(target);
    RValue index;
    index.InitInt64(3);
    RValue* args[1] = {&index};
    RValue out;
    out.InitNumber(11);
    c_weak_ref_callback(reinterpret_cast<CInstance*>(weak), nullptr, out, 1, args);
    EXPECT_EQ(capture.Count("trying to index a property which is not an array"), 1);
    EXPECT_EQ(out.Kind(), VALUE_REAL) << "the out value is left untouched";
    index.InitInt64(static_cast<std::int32_t>(0x80000000u));
    c_weak_ref_callback(reinterpret_cast<CInstance*>(weak), nullptr, out, 1, args);
    EXPECT_EQ(out.Kind(), VALUE_OBJECT);
    EXPECT_EQ(out.pObject, target);
    g_OutputConsole = savedOutput;
}

TEST_F(GCTest, RetargetingAWeakReferenceLeavesTheOldTargetsOtherEntries) {
    ZDObjectBase* first = NewStruct();
    ZDObjectBase* second = NewStruct();
    CWeakRef* a = WeakRef_Create(first);
    CWeakRef* b = WeakRef_Create(first);
    CWeakRef* c = WeakRef_Create(first);
    a->Detach(second);
    second->AddWeakRef(a);
    ASSERT_EQ(first->m_weakRefCount, 2u);
    EXPECT_TRUE((first->m_pWeakRefs[0] == b && first->m_pWeakRefs[1] == c) ||
                (first->m_pWeakRefs[0] == c && first->m_pWeakRefs[1] == b));
    EXPECT_EQ(second->m_weakRefCount, 1u);
    EXPECT_EQ(a->m_pTarget, second);
}

// ---------------------------------------------------------------------------------------------
// The collector thread

TEST_F(GCTest, StringsOfObjectsFreedOnTheThreadStayCountedUntilTheMerge) {
    GC_StartThread();
    RValue observer;
    observer.InitUnset();
    observer.SetString("kept until the merge");
    ZDObjectBase* object = NewStruct();
    object->SetSlotValue(Slot("text"), &observer, 0);
    ASSERT_EQ(observer.pString->count, 2);

    Collect(0);
    EXPECT_FALSE(Alive(object));
    EXPECT_EQ(observer.pString->count, 2) << "released only by the main thread's merge";
    GC_WaitAndMerge();
    EXPECT_EQ(observer.pString->count, 1);
    observer.Release();
}

// Between hand-overs the thread waits for the next one without waking on a timer, and each
// hand-over (or the stop) still reaches it: one pass of its loop per work item, none idle.
TEST_F(GCTest, AnIdleCollectorThreadWaitsForWorkAndPassesOncePerHandOver) {
    GC_StartThread();
    const auto settled = [] {
        // A ceiling that only ends a hang (the thread reaches its wait at once on any machine).
        for (int i = 0; i < 600000 && !GC_ThreadWaitsForWork(); ++i) std::this_thread::yield();
        return GC_ThreadWaitsForWork();
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(settled());
        const std::uint64_t before = GC_ThreadPasses();
        for (int i = 0; i < 5; ++i) NewStruct()->SetMemberReal("x", i, 0);
        Collect(0);
        GC_WaitAndMerge();
        EXPECT_GE(ZDObjectBase_PooledCount(OBJECT_KIND_STRUCT), 5) << "the thread recycled them";
        ASSERT_TRUE(settled());
        EXPECT_EQ(GC_ThreadPasses(), before + 1);
    }
    GC_StopThread(); // a waiting thread hears the stop
    EXPECT_FALSE(GC_ThreadRunning());
}

TEST_F(GCTest, StructsRecycledByTheThreadCanBeDeletedFromTheBackOfTheFreeList) {
    GC_StartThread();
    ZDObjectBase_FreePools();
    for (int i = 0; i < 5; ++i) NewStruct()->SetMemberReal("x", i, 0);
    Collect(0);
    GC_WaitAndMerge();
    const int pooled = ZDObjectBase_PooledCount(OBJECT_KIND_STRUCT);
    ASSERT_EQ(pooled, 5);
    // The frame driver's spare-time deletion walks the back links that the thread's chain carries.
    EXPECT_EQ(ZDObjectBase_DeletePooled(INT64_MAX), pooled);
    EXPECT_EQ(ZDObjectBase_PooledCount(OBJECT_KIND_STRUCT), 0);
    ZDObjectBase* fresh = NewStruct();
    EXPECT_EQ(fresh->m_pFreeNext, nullptr);
    EXPECT_TRUE(Alive(fresh));
}

TEST_F(GCTest, MethodValueWithAStringTagIsFreedOnTheMainThread) {
    GC_StartThread();
    RValue observer;
    observer.InitUnset();
    observer.SetString("tag");
    auto* method = new CScriptRef(0, VALUE_UNSET);
    method->m_tag.CopyInit(observer);
    ASSERT_EQ(observer.pString->count, 2);
    Collect(0);
    EXPECT_FALSE(Alive(method));
    EXPECT_EQ(observer.pString->count, 1) << "released at once, not by the collector thread";
    GC_WaitAndMerge();
    observer.Release();
}

TEST_F(GCTest, ArrayOfStringsFreedOnTheThreadDeletesItsHolderOneCycleLater) {
    GC_StartThread();
    RValue observer;
    observer.InitUnset();
    observer.SetString("element");
    RValue array;
    array.kind = VALUE_ARRAY;
    array.flags = 0;
    array.pArray = Array_Create();
    Array_StoreElement(array, observer, nullptr, 0);
    Array_StoreElement(array, observer, nullptr, 1);
    GCArrayThing* holder = array.pArray->holder;
    ASSERT_EQ(observer.pString->count, 3);

    Collect(0);
    EXPECT_FALSE(Alive(holder));
    EXPECT_EQ(observer.pString->count, 3);
    GC_WaitAndMerge();
    EXPECT_EQ(observer.pString->count, 1);
    EXPECT_EQ(g_GCDeferred.arrayFreeCount, 1u) << "the holder waits for the thread's next work item";

    Collect(0); // nothing new is unreachable, but the waiting holder is handed over
    GC_WaitAndMerge();
    EXPECT_EQ(g_GCDeferred.arrayFreeCount, 0u);
    observer.Release();
}

TEST_F(GCTest, ShutdownFreesEveryObjectAndGivesBackEveryReference) {
    GC_StartThread();
    RValue text;
    text.InitUnset();
    text.SetString("shared");
    // Live objects of several kinds, some garbage on its way through the thread, a recycled struct.
    ZDObjectBase* s = NewStruct();
    s->SetSlotValue(Slot("text"), &text, 0);
    m_global->SetSlotObject(Slot("s"), s, 0);
    RValue array;
    array.InitUndefined();
    array.ArrayElementForWrite(0)->CopyInit(text);
    s->SetSlotValue(Slot("list"), &array, 0);
    array.Release();
    m_global->SetSlotObject(Slot("weak"), WeakRef_Create(s), 0);
    GC_PinObject(new CScriptRef(0, VALUE_UNSET));
    for (int i = 0; i < 100; ++i) NewStruct()->SetSlotValue(Slot("text"), &text, 0);
    Collect(0);
    NewStruct()->RemoveFromGCTable(true);
    GC_SetGlobalObject(nullptr);
    GC_Shutdown();
    EXPECT_EQ(g_GCObjectTable.liveCount, 0);
    EXPECT_EQ(g_GCObjectTable.capacity, 0);
    for (int kind = 0; kind < OBJECT_KIND_COUNT; ++kind) EXPECT_EQ(ZDObjectBase_PooledCount(kind), 0) << kind;
    EXPECT_EQ(text.pString->count, 1) << "every member and element reference was given back";
    text.Release();
}

TEST_F(GCTest, ThreadUseChangesOnlyBetweenCollections) {
    GC_StartThread();
    for (int i = 0; i < 20000; ++i) m_global->SetSlotObject(Slot("chainroot"), NewStruct(), 0);
    g_GCSettings.targetFrameTime = 0;
    ZDObjectBase* head = NewStruct();
    m_global->SetSlotObject(Slot("head"), head, 0);
    for (int i = 0; i < 50000; ++i) {
        ZDObjectBase* n = NewStruct();
        head->SetSlotObject(Slot("next"), n, 0);
        head = n;
    }
    GC_Collect(0, m_frame, false);
    ASSERT_EQ(g_GC.collectionState, 1);
    GC_RequestThreadUse(false);
    EXPECT_TRUE(g_GCSettings.threadInUse) << "not in the middle of a collection";
    while (g_GC.collectionState == 1) GC_Collect(0, m_frame, false);
    EXPECT_FALSE(g_GCSettings.threadInUse);
    GC_RequestThreadUse(true);
}

TEST_F(GCTest, DamagedFreeAndDecrefEntriesArePrintedAndSkipped) {
    GC_StartThread();
    test_support::TestConsole capture;
    g_DebugConsole = &capture;
    // A holder that has lost its payload, a null holder, and a plain number on the decref list.
    RValue array;
    array.kind = VALUE_ARRAY;
    array.flags = 0;
    array.pArray = Array_Create();
    GCArrayThing* holder = array.pArray->holder;
    GCObjectTable::Remove(holder);
    QF_FREE(holder->m_pPayload);
    holder->m_pPayload = nullptr;
    g_GCDeferred.AddArrayToFree(holder);
    g_GCDeferred.AddArrayToFree(nullptr);
    RValue number;
    number.InitNumber(7);
    g_GCDeferred.AddDecref(&number, 0);
    GC_PublishHandOver();
    GC_WaitAndMerge();
    g_DebugConsole = &m_quiet;
    EXPECT_EQ(capture.Count("NULL array found in free list"), 1);
    EXPECT_EQ(capture.Count("Array in free list is malformed"), 1);
    EXPECT_EQ(capture.Count("Invalid rval found in decref list"), 1);
    EXPECT_EQ(g_GCDeferred.arrayFreeCount, 0u);
    EXPECT_EQ(number.Kind(), VALUE_UNSET) << "the entry is cleared all the same";
}

TEST_F(GCTest, FinishingTheFrameResetsThePlanAndTheGenerationRecords) {
    GC_StartThread();
    ZDObjectBase* child = NewStruct();
    m_global->SetSlotObject(Slot("kept"), child, 0); // remembered in generation 0
    Collect(0);
    Collect(2);
    g_GCSettings.plannedGeneration = 2;
    g_GCSettings.collectorFrame = 9;
    GC_FinishFrame();
    EXPECT_EQ(g_GCSettings.plannedGeneration, 0);
    EXPECT_EQ(g_GCSettings.collectorFrame, 0);
    for (int g = 0; g < GC_GENERATION_COUNT; ++g) {
        const GCGenerationStats& r = g_GCGenerations[g];
        EXPECT_EQ(r.generation, g);
        EXPECT_EQ(r.rememberedSet->Used(), 0u) << g;
        EXPECT_TRUE(r.slotRange.Empty()) << g;
        EXPECT_EQ(r.lastCollectionFrame, -1) << g;
        EXPECT_EQ(r.objectsTouched, 0) << g;
        EXPECT_FLOAT_EQ(r.baselineFreedRatio, 4096.0f) << g;
    }
}

TEST_F(GCTest, FinishingAndFreeingForgetsTheGlobalObjectAndItsContainer) {
    GC_StartThread();
    ZDObjectBase* global = m_global;
    ASSERT_TRUE(g_GCGenerations[4].rememberedSet->Contains(global));
    GC_FinishFrameAndFree();
    EXPECT_EQ(GC_GetGlobalObject(), nullptr);
    EXPECT_EQ(GC_GetObjectContainer(), nullptr);
    for (int g = 0; g < GC_GENERATION_COUNT; ++g) {
        const ObjectHashMap* set = g_GCGenerations[g].rememberedSet;
        EXPECT_FALSE(set && set->Contains(global)) << g;
    }
    // Nothing holds the old global object any more: a full collection frees it and its container.
    FullCollect();
    EXPECT_EQ(g_GCObjectTable.liveCount, 0);
}

// ---------------------------------------------------------------------------------------------
// The per-frame step

TEST_F(GCTest, SmallCollectionPlansGenerationZeroAndDroppedReferencesRaiseThePlan) {
    // Per-frame steps until the collection is through (a slow build may spread its end over steps).
    auto stepToTheEnd = [] {
        GC_Step(-1);
        for (int i = 0; i < 1000 && g_GC.collectionState == 1; ++i) GC_Step(-1);
    };
    stepToTheEnd();
    EXPECT_EQ(g_GCSettings.lastCollectedGeneration, 0);
    EXPECT_EQ(g_GCSettings.plannedGeneration, 0);
    ZDObjectBase* object = NewStruct();
    object->m_generation = 1;
    GC_NoteDroppedReference(object);
    stepToTheEnd();
    EXPECT_EQ(g_GCSettings.lastCollectedGeneration, 2);
}

// A program that drops everything it makes, frame after frame, beside a live set that stays:
// the live count must stay bounded. Each row gives the step a different time budget, down to none
// (a machine too busy for any), so the bound may not rest on the step's time; frames follow each
// other at once, as on a fast machine with the collector thread given the least time.
TEST_F(GCTest, DroppingEverythingEachFrameDoesNotGrow) {
    constexpr int kKept = 20000, kMadePerFrame = 1000, kFrames = 3000;
    const int keep = Slot("gc_test_kept");
    KeepStructs(kKept, keep);
    for (const std::int64_t budget : {100, 1, 0}) {
        SCOPED_TRACE("step budget " + std::to_string(budget) + " us");
        g_GCSettings.targetFrameTime = 100;
        for (int i = 0; i < 4; ++i) GC_StepAndWait();
        const std::int64_t before = g_GCObjectTable.liveCount;
        g_GCSettings.targetFrameTime = budget;
        std::int64_t most = before;
        for (int f = 0; f < kFrames; ++f) {
            for (int i = 0; i < kMadePerFrame; ++i) NewStruct();
            GC_Step(-1);
            most = std::max<std::int64_t>(most, g_GCObjectTable.liveCount);
        }
        // What is dropped is freed within a bounded number of frames: past a twentieth (at least a
        // few thousand) the collector grows its budget, past a half of the kept count it finishes
        // a collection in one step, and the collector thread's part of one collection may still
        // wait to be merged, so the bound is some tens of frames' objects, where a collector that
        // falls behind holds nearly all the 3,000 frames' objects.
        EXPECT_LE(most, before + 30 * kMadePerFrame) << "started at " << before;
        EXPECT_LE(g_GCObjectTable.liveCount, before + 30 * kMadePerFrame) << "started at " << before;
    }
}

// The budget of a collection that has fallen behind: the cap, or a larger budget of the step's own,
// or the rest of the frame when that is larger still.
TEST(CatchUpBudget, IsTheCapOrTheStepsOwnWhenLarger) {
    const std::int64_t cases[][3] = {
        // budget, rest of the frame, catch-up budget
        {0, 0, kGCCatchUpBudgetCap},
        {100, 0, kGCCatchUpBudgetCap},
        {1000, 0, kGCCatchUpBudgetCap},
        {kGCCatchUpBudgetCap, 0, kGCCatchUpBudgetCap},
        {9000, 0, 9000},
        {100, 3000, kGCCatchUpBudgetCap},
        {100, 12000, 12000},
        {13000, 12000, 13000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GC_CatchUpBudget(c[0], c[1]), c[2]) << "budget " << c[0] << ", rest of the frame " << c[1];
}

// The rest of the frame that a catch-up step (or a negative target frame time) may use: the period
// less what the frame has taken, the previous frame's overrun and the safety margin; nothing
// before a frame has been published, past the frame's end, or under the timing method 2.
TEST(FrameRest, IsThePeriodLessTheFramesTimeTheOverrunAndTheMargin) {
    struct Case {
        std::int64_t frameStart, stepStart, overrun;
        int method;
        std::int64_t rest;
    };
    const Case cases[] = {
        {1000, 1000, -1, 0, 16666 - 2000},
        {1000, 5000, -1, 0, 16666 - 4000 - 2000},
        {1000, 5000, 3000, 0, 16666 - 4000 - 3000 - 2000},
        {1000, 20000, -1, 0, 0},
        {0, 5000, -1, 0, 0},
        {1000, 1000, -1, 2, 0},
    };
    GCFrameTiming saved;
    saved.frameStartMicros = g_GCFrameTiming.frameStartMicros.load();
    saved.framesPerSecond = g_GCFrameTiming.framesPerSecond.load();
    saved.previousOverrunMicros = g_GCFrameTiming.previousOverrunMicros.load();
    saved.timingMethod = g_GCFrameTiming.timingMethod.load();
    g_GCFrameTiming.framesPerSecond = 60.0;
    for (const Case& c : cases) {
        g_GCFrameTiming.frameStartMicros = c.frameStart;
        g_GCFrameTiming.previousOverrunMicros = c.overrun;
        g_GCFrameTiming.timingMethod = c.method;
        EXPECT_EQ(GC_FrameRest(c.stepStart), c.rest)
            << "frame start " << c.frameStart << ", step " << c.stepStart << ", overrun " << c.overrun;
    }
    g_GCFrameTiming.frameStartMicros = saved.frameStartMicros.load();
    g_GCFrameTiming.framesPerSecond = saved.framesPerSecond.load();
    g_GCFrameTiming.previousOverrunMicros = saved.previousOverrunMicros.load();
    g_GCFrameTiming.timingMethod = saved.timingMethod.load();
}

namespace {
// A clock that moves one microsecond at each reading on the main thread: a step's budget is then
// a count of its looks at the clock, whatever the machine's speed.
std::atomic<std::int64_t> s_fakeMicros{0};
std::thread::id s_fakeClockThread;
std::int64_t FakeClock() {
    if (std::this_thread::get_id() != s_fakeClockThread) return s_fakeMicros.load();
    return ++s_fakeMicros;
}
} // namespace

// A collection the program outpaces catches up over steps of the catch-up budget instead of one
// step that does it all, and the steps after it are back at the normal budget. Each frame drops 400
// structs beside 200,000 kept ones while a collection of generation 3 marks them all.
TEST_F(GCTest, ACollectionThatFallsBehindRunsAtTheCatchUpBudgetUntilItEnds) {
    constexpr int kKept = 200000, kMadePerFrame = 400;
    const int keep = Slot("gc_test_kept");
    KeepStructs(kKept, keep);
    for (int i = 0; i < 4; ++i) GC_StepAndWait();
    // Freeing on the main thread: no step waits on the collector thread's pace.
    g_GCSettings.threadUseRequested = false;
    const std::int64_t before = g_GCObjectTable.liveCount;
    s_fakeClockThread = std::this_thread::get_id();
    GC_SetClock(FakeClock);
    g_GCSettings.targetFrameTime = 100;
    g_GCSettings.plannedGeneration = 3;

    std::vector<std::int64_t> budgets, used;
    std::int64_t most = before;
    int frames = 0;
    for (; frames < 2000; ++frames) {
        for (int i = 0; i < kMadePerFrame; ++i) NewStruct();
        const std::int64_t start = s_fakeMicros.load();
        GC_Step(-1);
        used.push_back(s_fakeMicros.load() - start);
        budgets.push_back(g_GC.lastStepBudget);
        most = std::max<std::int64_t>(most, g_GCObjectTable.liveCount);
        if (g_GC.collectionFinishedThisFrame && g_GCSettings.lastCollectedGeneration == 3) break;
    }
    // What the program made meanwhile is collected next; once a collection has brought the live
    // count back near where it started, the steps are back at the normal budget.
    int settling = 0;
    for (; settling < 1000; ++settling) {
        for (int i = 0; i < kMadePerFrame; ++i) NewStruct();
        GC_Step(-1);
        if (g_GC.collectionFinishedThisFrame && g_GCObjectTable.liveCount <= before + kKept / 10) break;
    }
    std::vector<std::int64_t> after;
    for (int f = 0; f < 3; ++f) {
        for (int i = 0; i < kMadePerFrame; ++i) NewStruct();
        GC_Step(-1);
        after.push_back(g_GC.lastStepBudget);
    }
    GC_SetClock(nullptr);
    g_GCSettings.threadUseRequested = true;

    ASSERT_LT(frames, 2000) << "the collection of generation 3 never finished";
    // The normal budget until the live count had grown past a twentieth, then the cap for every
    // step until the collection was through.
    const auto first = std::find_if(budgets.begin(), budgets.end(), [](std::int64_t b) { return b != 100; });
    ASSERT_NE(first, budgets.end()) << "the collection never fell behind";
    EXPECT_GE(first - budgets.begin(), 10) << "it fell behind before a twentieth had been made";
    for (auto b = first; b != budgets.end(); ++b)
        EXPECT_EQ(*b, kGCCatchUpBudgetCap) << "step " << (b - budgets.begin());
    EXPECT_GE(budgets.end() - first, 2) << "caught up in one step: the rows above say too little";
    // Every step kept to its budget: none finished the collection past it.
    for (std::size_t i = 0; i < used.size(); ++i)
        EXPECT_LE(used[i], budgets[i] + 16) << "step " << i << " used " << used[i] << " of " << budgets[i];
    EXPECT_LE(most, before + kKept / 5) << "the live count grew by a fifth before the collection caught up";
    EXPECT_LT(settling, 1000) << "the live count never came back";
    for (const std::int64_t b : after) EXPECT_EQ(b, 100);
}

// A young collection that runs longer than the young collection before it, once that one was
// long, has fallen behind: from its first step past the last one's length it runs at the catch-up
// budget until it ends. Each step ends after one slice of work, so the lengths are counts of
// slices (a few dead objects each), whatever the clock; nothing is made while they run, so the
// live count gives no other reason to catch up.
TEST_F(GCTest, AYoungCollectionLongerThanALongOneBeforeItCatchesUp) {
    struct Case {
        const char* name;
        int firstDropped, secondDropped;
        bool catchesUp;
    };
    const Case cases[] = {
        {"long, then longer", 400, 800, true},
        {"long, then shorter", 400, 200, false},
        {"short, then longer", 40, 800, false},
    };
    g_GCSettings.threadUseRequested = g_GCSettings.threadInUse = false;
    g_GCEndSlicing.stopAfterEachSlice = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = [this](int dropped) {
            for (int i = 0; i < dropped; ++i) NewStruct();
            std::vector<std::int64_t> budgets;
            do {
                GC_Collect(0, m_frame, false);
                budgets.push_back(g_GC.lastStepBudget);
            } while (g_GC.collectionState == 1 && budgets.size() < 100000);
            ++m_frame;
            return budgets;
        };
        const std::vector<std::int64_t> first = run(c.firstDropped);
        const std::vector<std::int64_t> second = run(c.secondDropped);
        ASSERT_EQ(first.size() >= 32, c.firstDropped >= 400) << first.size() << " steps";
        for (std::size_t i = 0; i < second.size(); ++i) {
            const bool past = c.catchesUp && i >= first.size();
            EXPECT_EQ(second[i], past ? kGCCatchUpBudgetCap : 100) << "step " << i << " of " << second.size();
        }
        if (c.catchesUp) {
            EXPECT_GT(second.size(), first.size());
        }
        FullCollect(); // the next case starts from a short collection again
        run(0);
    }
    g_GCEndSlicing.stopAfterEachSlice = false;
}

namespace {
// A clock that moves 200 microseconds at each reading on the main thread: every look at it finds
// a step of the default budget out of time.
std::int64_t CoarseClock() {
    if (std::this_thread::get_id() != s_fakeClockThread) return s_fakeMicros.load();
    return s_fakeMicros += 200;
}
} // namespace

// A step does its share of the work for the objects made since the last one before it may stop on
// time: a program that drops everything it makes, frame after frame, under a clock by which every
// step is out of time at its first look, is kept up with by short collections at the normal budget.
// (On the budget alone, such steps free a few objects each, the collections grow longer one after
// the other, and they fall behind and catch up at the larger budget.)
TEST_F(GCTest, StepsDoTheirShareOfTheWorkForWhatWasMadeSinceTheLast) {
    constexpr int kKept = 100000, kMadePerFrame = 1000, kFrames = 300;
    const int keep = Slot("gc_test_kept");
    KeepStructs(kKept, keep);
    for (int i = 0; i < 4; ++i) GC_StepAndWait();
    g_GCSettings.threadUseRequested = false;
    g_GCEndSlicing.workPerObjectMade = GCEndSlicing{}.workPerObjectMade;
    const std::int64_t before = g_GCObjectTable.liveCount;
    s_fakeClockThread = std::this_thread::get_id();
    GC_SetClock(CoarseClock);
    std::int64_t most = before;
    int ends = 0, catchUps = 0;
    for (int f = 0; f < kFrames; ++f) {
        for (int i = 0; i < kMadePerFrame; ++i) NewStruct();
        GC_Step(-1);
        most = std::max<std::int64_t>(most, g_GCObjectTable.liveCount);
        if (g_GC.lastStepBudget != 100) ++catchUps;
        if (g_GC.collectionFinishedThisFrame) ++ends;
    }
    GC_SetClock(nullptr);
    g_GCSettings.threadUseRequested = true;
    // The share grows as the live count stands higher above what the program keeps, and holds it
    // below the growth at which a collection is behind (a twentieth), a few frames' objects.
    EXPECT_EQ(catchUps, 0) << "steps at a budget other than the normal one";
    EXPECT_LE(most, before + kKept / 20) << "started at " << before;
    EXPECT_GE(ends, kFrames / 6) << "collections finished";
}

// Young collections that run over many frames (what the program makes meanwhile piles up beside
// what they free) call for no older collection: they leave those objects young, and the next young
// collection frees them. Old objects dropped do call for one. The main thread frees, under a clock
// that moves one microsecond a reading, so every run takes the same steps.
TEST_F(GCTest, OnlyOlderGarbageCallsForAnOlderCollection) {
    constexpr int kKept = 50000, kMadePerFrame = 2000, kFrames = 400;
    const int keep = Slot("gc_test_kept");
    KeepStructs(kKept, keep);
    RValue* live = m_global->FindSlot(keep);
    for (int i = 0; i < 4; ++i) GC_StepAndWait();
    g_GCSettings.threadUseRequested = false;
    // (Steps do only what their budget gives, without the share of the objects made, as the
    // fixture sets them: the young collections then run over many frames.)
    s_fakeClockThread = std::this_thread::get_id();
    GC_SetClock(FakeClock);
    auto run = [&](int frames, auto perFrame) {
        int older = 0, ends = 0;
        for (int f = 0; f < frames; ++f) {
            for (int i = 0; i < kMadePerFrame; ++i) NewStruct();
            perFrame(f);
            GC_Step(-1);
            if (!g_GC.collectionFinishedThisFrame) continue;
            ++ends;
            if (g_GCSettings.lastCollectedGeneration >= 3) ++older;
        }
        return std::make_pair(older, ends);
    };
    const auto [olderWhileDropping, ends] = run(kFrames, [](int) {});
    // Half of the kept objects dropped, a few thousand a frame: old garbage.
    const auto [olderAfterOldDropped, unused] = run(kFrames, [&](int f) {
        for (int i = 0; i < 2000 && f * 2000 + i < kKept / 2; ++i) {
            RValue none;
            none.InitUndefined();
            *live->ArrayElementForWrite(f * 2000 + i) = none;
        }
    });
    GC_SetClock(nullptr);
    g_GCSettings.threadUseRequested = true;
    ASSERT_GT(ends, 0);
    EXPECT_GT(kFrames * kMadePerFrame / ends, kKept / 10)
        << "each collection saw fewer than a tenth of the kept count made: the case is not the long one";
    EXPECT_EQ(olderWhileDropping, 0) << "of " << ends << " collections";
    EXPECT_GT(olderAfterOldDropped, 0);
    (void)unused;
}

TEST_F(GCTest, RequestedCollectionIsForcedAndCompletesWithinTheStep) {
    for (int i = 0; i < 30000; ++i) NewStruct();
    g_GCSettings.targetFrameTime = 0;
    GC_RequestCollect();
    GC_Step(-1);
    EXPECT_EQ(g_GC.collectionState, 0);
    EXPECT_EQ(g_GCSettings.lastCollectedGeneration, 3);
    EXPECT_TRUE(g_GC.collectionFinishedThisFrame);
    EXPECT_EQ(g_GCObjectTable.liveCount, 2) << "the global object and its container";
}

// The requested collection takes up the references dropped before it like any per-frame decision:
// the mark is spent, and the decision after it does not go by drops the full collection has seen.
TEST_F(GCTest, RequestedCollectionSpendsTheDroppedReferenceMark) {
    g_GC.droppedGenerationMark = 2;
    GC_RequestCollect();
    GC_Step(-1);
    EXPECT_EQ(g_GCSettings.lastCollectedGeneration, 3);
    EXPECT_EQ(g_GC.droppedGenerationMark, -1);
}

// ---------------------------------------------------------------------------------------------
// Thread checks

TEST_F(GCTest, CreatingObjectsOffTheMainThreadWarns) {
    GC_SetAbortOffMainThread(false);
    test_support::TestConsole capture;
    g_DebugConsole = &capture;
    ZDObjectBase* parent = NewStruct();
    ZDObjectBase* child = NewStruct();
    std::thread worker([&] {
        NewStruct();
        GC_WriteBarrier(parent, child);
    });
    worker.join();
    g_DebugConsole = &m_quiet;
    EXPECT_GE(capture.Count("You are allocating a struct/array on a thread"), 1);
    EXPECT_GE(capture.Count("You are copying a struct/array to another struct/array or a data structure on a thread"),
              1);
    EXPECT_FALSE(Runner_IsMainThread() && capture.Count("THREAD SAFETY") > 1);
#ifndef NDEBUG
    GC_SetAbortOffMainThread(true);
#endif
}

#ifndef NDEBUG

using GCDeathTest = GCTest;
TEST_F(GCDeathTest, DebugBuildsAbortOnObjectsMadeOffTheMainThread) {
    static test_support::TestConsole toStderr(test_support::TestConsole::Mode::Stderr);
    EXPECT_DEATH(
        {
            g_DebugConsole = &toStderr;
            g_OutputConsole = &toStderr;
            Runner_MarkMainThread();
            NewStruct(); // the main thread passes a check
            std::thread worker([] { NewStruct(); });
            worker.join();
        },
        "You are allocating a struct/array on a thread");
}
#endif

} // namespace

// ---------------------------------------------------------------------------------------------
// Step budget over large arrays

// An array value of `length` new structs, built by element writes (which grow the array by half).
RValue NewArrayOfStructs(int length, std::vector<ZDObjectBase*>& elements) {
    RValue array;
    array.InitUndefined();
    for (int i = 0; i < length; ++i) {
        RValue v;
        v.InitObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
        elements.push_back(v.pObject);
        RValue* element = array.ArrayElementForWrite(i);
        GC_PushLocalRoot(array.pArray->holder);
        *element = v;
        GC_PopLocalRoots(1);
    }
    return array;
}

// One array of 200,000 young structs: a step with a zero budget marks one slice of it and ends;
// elements moved from the unscanned end into the scanned front, and elements appended, survive;
// the collection completes over later steps and then frees what the array dropped.
TEST_F(GCTest, AStepOverAHugeArrayEndsPartWayAndTheScanResumes) {
    constexpr int kLength = 200000;
    std::vector<ZDObjectBase*> elements;
    RValue array = NewArrayOfStructs(kLength, elements);
    m_global->SetSlotValue(Slot("huge"), &array, 0);
    ZDObjectBase* holder = array.pArray->holder;

    g_GCSettings.targetFrameTime = 0;
    g_GCSettings.previousLiveCount = -1; // no minimum mark count in the first step
    GC_Collect(0, m_frame, false);
    ASSERT_EQ(g_GC.collectionState, 1);
    ASSERT_EQ(holder->m_lastMarkedEpoch, g_GC.epoch);
    // The step queued only the front of the array.
    int queuedOrMarked = 0;
    for (ZDObjectBase* e : elements)
        if (e->m_lastMarkedEpoch == g_GC.epoch || (e->m_flags & OBJECT_FLAG_QUEUED)) ++queuedOrMarked;
    EXPECT_GT(queuedOrMarked, 0);
    EXPECT_LT(queuedOrMarked, kLength / 10);

    // Move the last element into the first (already scanned) place, drop element 1, append one.
    RValue undefinedValue;
    undefinedValue.InitUndefined();
    RValue last;
    last.InitObject(elements.back());
    Array_StoreElement(array, last, nullptr, 0);
    Array_StoreElement(array, undefinedValue, nullptr, kLength - 1);
    RValue dropped;
    dropped.InitObject(elements[1]);
    Array_StoreElement(array, undefinedValue, nullptr, 1);
    RValue appended;
    appended.InitObject(NewStruct());
    Array_StoreElement(array, appended, nullptr, kLength);

    int steps = 1;
    while (g_GC.collectionState == 1 && steps < 100000) {
        GC_Collect(0, m_frame, false);
        ++steps;
    }
    ++m_frame;
    EXPECT_EQ(g_GC.collectionState, 0);
    EXPECT_GT(steps, 10) << "the array should have been marked over many steps";
    EXPECT_TRUE(Alive(elements.back()));
    EXPECT_TRUE(Alive(appended.pObject));
    EXPECT_TRUE(Alive(elements[kLength / 2]));
    EXPECT_TRUE(Alive(elements[1])) << "marked before it was dropped, so it outlives this collection";
    Collect(0);
    EXPECT_FALSE(Alive(dropped.pObject));
    EXPECT_FALSE(Alive(elements[0])) << "overwritten by the move";
    EXPECT_TRUE(Alive(elements.back()));

    // With the default budget a step over the array stops partway: the collection is still
    // marking when it returns (the wall time of that step is a benchmark's business).
    g_GCSettings.targetFrameTime = 100;
    g_GCSettings.previousLiveCount = -1;
    GC_Collect(0, m_frame, false);
    EXPECT_EQ(g_GC.collectionState, 1);
    while (g_GC.collectionState == 1) GC_Collect(0, m_frame, false);
    ++m_frame;
    EXPECT_TRUE(Alive(elements[kLength / 2]));
    array.Release();
}

// An old array whose younger elements are known is scanned for those alone, a slice at a time. Left
// part-way, with its younger elements moved from the unscanned end into the scanned front (as the
// reordering built-ins do, reporting the move), the scan starts again over every element and finds
// them; without the restart they were freed while the array held them.
TEST_F(GCTest, AScanOfAnOldArraysYoungerElementsStartsAgainWhenItsElementsMove) {
    constexpr int kLength = 200000, kYoung = 8;
    RValue array;
    array.InitUndefined();
    for (int i = 0; i < kLength; ++i) *array.ArrayElementForWrite(i) = static_cast<double>(i);
    m_global->SetSlotValue(Slot("old"), &array, 0);
    for (int i = 0; i < 3; ++i) FullCollect();
    GCArrayThing* holder = array.pArray->holder;
    ASSERT_EQ(holder->m_generation, 3);
    std::vector<ZDObjectBase*> young;
    for (int i = kLength - kYoung; i < kLength; ++i) {
        RValue v;
        v.InitObject(NewStruct());
        young.push_back(v.pObject);
        Array_StoreElement(array, v, nullptr, i);
    }
    Collect(1); // learns where they are
    ASSERT_TRUE(holder->YoungElementsKnown());

    StepUntilTheScanReaches(holder);
    ASSERT_EQ(g_GC.collectionState, 1);
    ASSERT_EQ(holder->m_lastMarkedEpoch, g_GC.epoch) << "the scan of the array has begun";
    for (const ZDObjectBase* y : young) ASSERT_NE(y->m_lastMarkedEpoch, g_GC.epoch) << "still ahead of the scan";
    for (int k = 0; k < kYoung; ++k) {
        RValue& front = array.pArray->items[k];
        RValue& back = array.pArray->items[kLength - kYoung + k];
        const RValue bits = front;
        std::memcpy(static_cast<void*>(&front), &back, sizeof(RValue));
        std::memcpy(static_cast<void*>(&back), &bits, sizeof(RValue));
    }
    GC_NoteArrayElementsMoved(array.pArray);
    EXPECT_FALSE(holder->YoungElementsKnown());
    for (int i = 0; i < 1000000 && g_GC.collectionState == 1; ++i) GC_Collect(1, m_frame, false);
    ++m_frame;
    ASSERT_EQ(g_GC.collectionState, 0);
    for (const ZDObjectBase* y : young) EXPECT_TRUE(Alive(y));
    g_GCSettings.targetFrameTime = 100;
    Collect(1); // the scan over every element learns them anew
    EXPECT_TRUE(holder->YoungElementsKnown());
    for (const ZDObjectBase* y : young) EXPECT_TRUE(Alive(y));
    array.Release();
}

// The collector shut down while a scan is learning an old array's younger elements: the array goes
// with every other object, and nothing touches it afterwards (the sanitizer build reads this).
TEST_F(GCTest, ShuttingDownPartWayThroughLearningAnOldArraysYoungerElements) {
    RValue array;
    array.InitUndefined();
    for (int i = 0; i < 10000; ++i) *array.ArrayElementForWrite(i) = static_cast<double>(i);
    m_global->SetSlotValue(Slot("old"), &array, 0);
    for (int i = 0; i < 3; ++i) FullCollect();
    GCArrayThing* holder = array.pArray->holder;
    RValue young;
    young.InitObject(NewStruct());
    Array_StoreElement(array, young, nullptr, 5000);
    StepUntilTheScanReaches(holder);
    ASSERT_EQ(g_GC.collectionState, 1);
    ASSERT_EQ(holder->m_youngState, GCArrayThing::YOUNG_REBUILDING);
    array.Release();
    // (The fixture shuts the collector down.)
}

// An array left part-way through its scan when the collection is abandoned, then dropped and freed:
// a later array, possibly at the same address, is marked from its own start.
TEST_F(GCTest, AnArrayFreedPartWayThroughItsScanLeavesNoCursorBehind) {
    const int slot = Slot("partly");
    for (int round = 0; round < 3; ++round) {
        std::vector<ZDObjectBase*> elements;
        RValue array = NewArrayOfStructs(5000, elements);
        m_global->SetSlotValue(slot, &array, 0);
        array.Release();
        g_GCSettings.targetFrameTime = 0;
        g_GCSettings.previousLiveCount = -1;
        GC_Collect(0, m_frame, false);
        ASSERT_EQ(g_GC.collectionState, 1);
        while (g_GC.collectionState == 1) GC_Collect(0, m_frame, false);
        ++m_frame;
        for (ZDObjectBase* e : elements) ASSERT_TRUE(Alive(e));
        // Start the next collection part-way, abandon it as a forced request does, then drop the
        // array and free it with a forced collection.
        GC_Collect(0, m_frame, false);
        ASSERT_EQ(g_GC.collectionState, 1);
        g_GC.collectionState = 0;
        RValue undefinedValue;
        undefinedValue.InitUndefined();
        m_global->SetSlotValue(slot, &undefinedValue, 0);
        FullCollect();
        for (ZDObjectBase* e : elements) ASSERT_FALSE(Alive(e));
    }
}
