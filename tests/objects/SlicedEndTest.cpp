// The end of a collection spread over steps: what the program does between two slices of the
// sweep or of the freeing must not make the collector free a reachable object, and an object that
// the collector has condemned must not be reachable again through a weak reference.
#include "GCTestSupport.h"

#include <string>
#include <vector>

#include "Files/Code/WeakRef.h"

namespace {

class SlicedEnd : public GCTest {
protected:
    void SetUp() override {
        GCTest::SetUp();
        g_GCSettings.targetFrameTime = 1000000; // marking completes in the first step
        g_GCEndSlicing.sweepSlots = 8;
        g_GCEndSlicing.deadObjects = 2;
        g_GCEndSlicing.compactSlots = 8;
        g_GCEndSlicing.stopAfterEachSlice = true;
    }
    void TearDown() override {
        g_GCEndSlicing = GCEndSlicing{};
        GCTest::TearDown();
    }
    // One unforced step of a collection of generation 0.
    void Step() { GC_Collect(0, m_frame, false); }
    void Finish() {
        for (int i = 0; i < 100000 && g_GC.collectionState == 1; ++i) Step();
        ASSERT_EQ(g_GC.collectionState, 0);
        ++m_frame;
    }
    void Garbage(int count) {
        for (int i = 0; i < count; ++i) NewStruct()->SetMemberReal("x", i, 0);
    }
    // An old struct held by the global object, holding that many new young structs as y0, y1, ...
    ZDObjectBase* OldHolding(int count, std::vector<ZDObjectBase*>* young = nullptr) {
        GC_SetAllocationGeneration(2);
        ZDObjectBase* old = NewStruct();
        GC_SetAllocationGeneration(0);
        m_global->SetSlotObject(Slot("old"), old, 0);
        for (int i = 0; i < count; ++i) {
            ZDObjectBase* y = NewStruct();
            if (young) young->push_back(y);
            old->SetSlotObject(Slot(("y" + std::to_string(i)).c_str()), y, 0);
        }
        return old;
    }
    static void Drop(ZDObjectBase* holder, const std::string& name) {
        RValue none;
        none.InitUndefined();
        holder->SetSlotValue(Slot(name.c_str()), &none, 0);
    }
    static RValue ReadWeak(CWeakRef* weak) {
        RValue out;
        out.InitUndefined();
        c_weak_ref_callback(reinterpret_cast<CInstance*>(weak), nullptr, out, 0, nullptr);
        return out;
    }
};

TEST_F(SlicedEnd, WorkDoneWhileTheSweepIsPausedIsNeverFreed) {
    ZDObjectBase* kept = NewStruct();
    m_global->SetSlotObject(Slot("kept"), kept, 0);
    // Unreachable but for a weak reference: `lost` holds `inner`.
    ZDObjectBase* lost = NewStruct();
    ZDObjectBase* inner = NewStruct();
    lost->SetSlotObject(Slot("inner"), inner, 0);
    CWeakRef* weak = WeakRef_Create(lost);
    m_global->SetSlotObject(Slot("weak"), weak, 0);
    Garbage(40);

    Step();
    ASSERT_TRUE(GC_EndInProgress());
    ASSERT_FALSE(GC_FreeingInProgress()) << "the sweep of many slots is cut into slices";
    // Between two slices: a new object stored into a marked one, and the weak reference read and
    // its target stored again (it becomes reachable before anything is freed).
    ZDObjectBase* fresh = NewStruct();
    kept->SetSlotObject(Slot("fresh"), fresh, 0);
    RValue revived = ReadWeak(weak);
    ASSERT_EQ(revived.Kind(), VALUE_OBJECT);
    ASSERT_EQ(revived.pObject, lost);
    m_global->SetSlotValue(Slot("revived"), &revived, 0);
    Step();
    ZDObjectBase* freshInner = NewStruct();
    fresh->SetSlotObject(Slot("inner"), freshInner, 0);
    Finish();

    for (ZDObjectBase* o : {kept, fresh, freshInner, lost, inner, static_cast<ZDObjectBase*>(weak)})
        EXPECT_TRUE(Alive(o));
    EXPECT_EQ(lost->LookupVariable(Slot("inner"))->pObject, inner);
    EXPECT_EQ(weak->m_pTarget, lost);
    EXPECT_EQ(g_GC.collected, 40) << "only the garbage";
}

TEST_F(SlicedEnd, ACondemnedTargetReadsUndefinedUntilItIsFreed) {
    GC_StartThread();
    ZDObjectBase* target = NewStruct();
    target->SetSlotObject(Slot("inner"), NewStruct(), 0);
    CWeakRef* weak = WeakRef_Create(target);
    m_global->SetSlotObject(Slot("weak"), weak, 0);
    Garbage(40); // freed from the end of the dead list: the target goes last

    for (int i = 0; i < 100000 && !GC_FreeingInProgress(); ++i) Step();
    ASSERT_TRUE(GC_FreeingInProgress());
    ASSERT_TRUE(Alive(target));
    EXPECT_EQ(weak->m_pTarget, target) << "not cleared yet";
    EXPECT_EQ(ReadWeak(weak).Kind(), VALUE_UNDEFINED) << "but already gone for the program";
    Finish();
    EXPECT_FALSE(Alive(target));
    EXPECT_EQ(weak->m_pTarget, nullptr);
    EXPECT_EQ(g_GC.collected, 42);
    GC_WaitAndMerge();
}

// A forced collection while the end is spread over steps: before freeing the collection is
// abandoned, after it has started to free it is finished first; either way every unreachable
// object goes and every reachable one stays.
class SlicedEndForced : public SlicedEnd, public testing::WithParamInterface<bool> {};

TEST_P(SlicedEndForced, ForcedCollectionFreesTheRest) {
    const bool freeing = GetParam();
    GC_StartThread();
    ZDObjectBase* kept = NewStruct();
    m_global->SetSlotObject(Slot("kept"), kept, 0);
    Garbage(40);
    for (int i = 0; i < 100000 && !(GC_EndInProgress() && GC_FreeingInProgress() == freeing); ++i) Step();
    ASSERT_TRUE(GC_EndInProgress());
    ASSERT_EQ(GC_FreeingInProgress(), freeing);
    GC_StepAndWait();
    EXPECT_FALSE(GC_EndInProgress());
    EXPECT_EQ(g_GC.collectionState, 0);
    EXPECT_TRUE(Alive(kept));
    EXPECT_EQ(g_GCObjectTable.liveCount, 3) << "the global object, its container and the kept struct";
}

INSTANTIATE_TEST_SUITE_P(Phases, SlicedEndForced, testing::Bool(),
                         [](const auto& info) { return info.param ? "WhileFreeing" : "WhileSweeping"; });

// The remembered set that starts a collection is walked over several steps. Between two slices
// of the walk: a remembered object is destroyed, a young object made before the collection is
// stored into an old one (it joins the set and must be marked), and a new one joins the set (it
// must still be remembered for the next collection).
TEST_F(SlicedEnd, StoresAndDestructionWhileTheRememberedSetWalkIsPaused) {
    g_GCEndSlicing.rememberedEntries = 2;
    std::vector<ZDObjectBase*> young;
    ZDObjectBase* old = OldHolding(24, &young);
    ZDObjectBase* early = NewStruct(); // held by nothing yet
    Garbage(10);

    Step();
    ASSERT_TRUE(GC_RememberedWalkInProgress()) << "the walk is cut into slices of two entries";
    ZDObjectBase* fresh = NewStruct(); // (before the destruction, which recycles its memory)
    ZDObjectBase* gone = young.back();
    young.pop_back();
    Drop(old, "y23");
    gone->RemoveFromGCTable(false);
    EXPECT_FALSE(g_GCGenerations[0].rememberedSet->Find(gone));
    old->SetSlotObject(Slot("early"), early, 0);
    old->SetSlotObject(Slot("fresh"), fresh, 0);
    Step();
    ASSERT_TRUE(GC_RememberedWalkInProgress());
    Finish();
    EXPECT_FALSE(GC_RememberedWalkInProgress());
    ObjectHashMap* set = g_GCGenerations[0].rememberedSet;
    EXPECT_FALSE(set->Contains(gone)) << "struck entries are removed after the walk";
    EXPECT_TRUE(set->Contains(early));
    EXPECT_TRUE(set->Contains(fresh)) << "objects that joined during the walk are inserted after it";
    EXPECT_EQ(g_GC.collected, 10);

    g_GCEndSlicing = GCEndSlicing{};
    Collect(0);
    young.push_back(early);
    young.push_back(fresh);
    for (ZDObjectBase* o : young) EXPECT_TRUE(Alive(o));
}

// The changes kept aside during the walk are applied a slice at a time after it, and the program
// runs between two slices: an object already inserted is destroyed (it must leave the set), one
// still waiting is destroyed (it must never be inserted), and a new one joins (it must be kept).
TEST_F(SlicedEnd, StoresAndDestructionWhileTheWalksChangesAreApplied) {
    g_GCEndSlicing.rememberedEntries = 2;
    ZDObjectBase* old = OldHolding(8);
    Step();
    ASSERT_TRUE(GC_RememberedWalkInProgress());
    std::vector<ZDObjectBase*> joined;
    for (int i = 0; i < 6; ++i) {
        joined.push_back(NewStruct());
        old->SetSlotObject(Slot(("j" + std::to_string(i)).c_str()), joined.back(), 0);
    }
    ObjectHashMap* set = g_GCGenerations[0].rememberedSet;
    ZDObjectBase* inserted = nullptr;
    for (int i = 0; i < 100000 && GC_RememberedWalkInProgress() && !inserted; ++i) {
        Step();
        for (ZDObjectBase* o : joined)
            if (set->Find(o)) inserted = o;
    }
    ASSERT_TRUE(inserted) << "the kept changes are being applied";
    ASSERT_TRUE(GC_RememberedWalkInProgress()) << "and some are still waiting";
    ZDObjectBase* waiting = nullptr;
    for (ZDObjectBase* o : joined)
        if (!set->Contains(o)) waiting = o;
    ASSERT_TRUE(waiting);
    ZDObjectBase* late = NewStruct(); // (before the destructions, which recycle their memory)
    old->SetSlotObject(Slot("late"), late, 0);
    for (ZDObjectBase* o : {inserted, waiting}) {
        for (int i = 0; i < 6; ++i)
            if (joined[i] == o) Drop(old, "j" + std::to_string(i));
        o->RemoveFromGCTable(false);
    }
    Finish();
    EXPECT_FALSE(GC_RememberedWalkInProgress());
    EXPECT_FALSE(set->Contains(inserted));
    EXPECT_FALSE(set->Contains(waiting));
    EXPECT_TRUE(set->Contains(late));
    int kept = 0;
    for (ZDObjectBase* o : joined)
        if (o != inserted && o != waiting) kept += set->Contains(o) ? 1 : 0;
    EXPECT_EQ(kept, 4);

    g_GCEndSlicing = GCEndSlicing{};
    Collect(0);
    EXPECT_TRUE(Alive(late));
    for (ZDObjectBase* o : joined) {
        if (o != inserted && o != waiting) {
            EXPECT_TRUE(Alive(o));
        }
    }
}

// The compaction after a collection of generation 2 promotes the objects it passes, over several
// steps. While it is paused, an object it has not reached yet is one generation older for the
// write barrier: a young object stored into it is remembered, and a destroyed one leaves the
// remembered set it was promoted into.
TEST_F(SlicedEnd, StoresAndDestructionWhileAPromotingCompactionIsPaused) {
    GC_SetAllocationGeneration(3);
    ZDObjectBase* old = NewStruct();
    GC_SetAllocationGeneration(0);
    m_global->SetSlotObject(Slot("old"), old, 0);
    std::vector<ZDObjectBase*> young;
    for (int i = 0; i < 40; ++i) {
        young.push_back(NewStruct());
        old->SetSlotObject(Slot(("y" + std::to_string(i)).c_str()), young.back(), 0);
        Garbage(1); // holes for the compaction to fill
    }
    g_GCEndSlicing.compactSlots = 2;
    for (int i = 0; i < 100000 && !GC_PromotingCompactionInProgress(); ++i) GC_Collect(2, m_frame, false);
    ASSERT_TRUE(GC_PromotingCompactionInProgress());

    // Young objects the walk has not reached yet: one is destroyed, the others receive new objects.
    std::vector<std::pair<ZDObjectBase*, ZDObjectBase*>> stored;
    ZDObjectBase* gone = nullptr;
    for (int i = 0; i < 40; ++i) {
        ZDObjectBase* y = young[i];
        if (y->m_generation != 0) continue;
        if (!gone) {
            gone = y;
            Drop(old, "y" + std::to_string(i));
            gone->RemoveFromGCTable(false);
            continue;
        }
        ZDObjectBase* child = NewStruct();
        y->SetSlotObject(Slot("child"), child, 0);
        stored.emplace_back(y, child);
    }
    ASSERT_TRUE(gone);
    ASSERT_FALSE(stored.empty());
    for (int i = 0; i < 100000 && g_GC.collectionState == 1; ++i) GC_Collect(2, m_frame, false);
    ASSERT_EQ(g_GC.collectionState, 0);
    ++m_frame;
    for (int g = 0; g < GC_GENERATION_COUNT; ++g) EXPECT_FALSE(g_GCGenerations[g].rememberedSet->Contains(gone)) << g;
    int youngerChildren = 0;
    for (auto [parent, child] : stored) {
        EXPECT_EQ(parent->m_generation, 1);
        if (child->m_generation < parent->m_generation) ++youngerChildren;
    }
    EXPECT_GT(youngerChildren, 0) << "some stored objects were not promoted: the case the barrier must remember";

    g_GCEndSlicing = GCEndSlicing{};
    Collect(0);
    Collect(1);
    for (auto [parent, child] : stored) {
        EXPECT_TRUE(Alive(parent));
        EXPECT_TRUE(Alive(child));
    }
}

} // namespace
