// The collector's rules: write barrier, generations and promotion, incremental marking, dispose
// methods, pinning, the collector thread and its deferred releases, and the per-frame plan.
#include "GCTestSupport.h"

#include <thread>

#include "Files/Code/Array.h"
#include "Files/Code/GCArrayThing.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/String.h"
#include "Files/Code/WeakRef.h"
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

TEST_F(GCTest, DisposeMethodRunsOnceAndDelaysTheFree) {
    g_Running = true;
    g_disposeCalls = 0;
    ZDObjectBase* object = NewStruct();
    CScriptRef* method = new CScriptRef(0, VALUE_UNSET);
    method->m_pNativeFunction = &DisposeCounter;
    object->SetSlotObject(Slot("@@Dispose@@"), method, 0);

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
    ASSERT_EQ(observer.pString->count.load(), 2);

    Collect(0);
    EXPECT_FALSE(Alive(object));
    EXPECT_EQ(observer.pString->count.load(), 2) << "released only by the main thread's merge";
    GC_WaitAndMerge();
    EXPECT_EQ(observer.pString->count.load(), 1);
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
    ASSERT_EQ(observer.pString->count.load(), 3);

    Collect(0);
    EXPECT_FALSE(Alive(holder));
    EXPECT_EQ(observer.pString->count.load(), 3);
    GC_WaitAndMerge();
    EXPECT_EQ(observer.pString->count.load(), 1);
    EXPECT_EQ(g_GCDeferred.arrayFreeCount, 1u) << "the holder waits for the thread's next work item";

    Collect(0); // nothing new is unreachable, but the waiting holder is handed over
    GC_WaitAndMerge();
    EXPECT_EQ(g_GCDeferred.arrayFreeCount, 0u);
    observer.Release();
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

// ---------------------------------------------------------------------------------------------
// The per-frame step

TEST_F(GCTest, SmallCollectionPlansGenerationZeroAndDroppedReferencesRaiseThePlan) {
    GC_Step(-1);
    EXPECT_EQ(g_GCSettings.lastCollectedGeneration, 0);
    EXPECT_EQ(g_GCSettings.plannedGeneration, 0);
    ZDObjectBase* object = NewStruct();
    object->m_generation = 1;
    GC_NoteDroppedReference(object);
    GC_Step(-1);
    EXPECT_EQ(g_GCSettings.lastCollectedGeneration, 2);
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

// ---------------------------------------------------------------------------------------------
// Thread checks

TEST_F(GCTest, CreatingObjectsOffTheMainThreadWarns) {
    CapturingConsole capture;
    g_DebugConsole = &capture;
    std::thread worker([] { NewStruct(); });
    worker.join();
    g_DebugConsole = &m_quiet;
    EXPECT_GE(capture.Count("You are allocating a struct/array on a thread"), 1);
    EXPECT_FALSE(Runner_IsMainThread() && capture.Count("THREAD SAFETY") > 1);
}

} // namespace
