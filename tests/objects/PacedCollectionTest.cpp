// Collections of the old generations spread over many frames: what the program stores and drops
// while one marks, and the pace that ends it before memory has grown.
#include "GCTestSupport.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// A clock that moves one microsecond at each reading on the main thread: a step's time is a count
// of its looks at the clock, whatever the machine's speed.
std::atomic<std::int64_t> s_micros{0};
std::thread::id s_clockThread;
std::int64_t CountingClock() {
    if (std::this_thread::get_id() != s_clockThread) return s_micros.load();
    return ++s_micros;
}

constexpr int kArrays = 100, kPerArray = 1000;

class PacedCollectionTest : public GCTest {
protected:
    void SetUp() override {
        GCTest::SetUp();
        m_keep = Slot("paced_test_kept");
        // An array of arrays of structs, settled into the old generations, as a program's live set.
        RValue outer;
        outer.InitUndefined();
        for (int i = 0; i < kArrays; ++i) {
            // Each store names the array it writes into: without a parent the barrier takes the
            // global object for one, and the inner arrays would be remembered as its children
            // (kept by every collection of their generation after they are dropped).
            RValue* inner = outer.ArrayElementForWrite(i);
            if (inner->Kind() != VALUE_ARRAY) {
                GC_PushLocalRoot(outer.pArray->holder);
                inner->ArrayElementForWrite(0);
                GC_PopLocalRoots(1);
            }
            for (int j = 0; j < kPerArray; ++j) {
                RValue v;
                v.InitObject(NewStruct());
                GC_PushLocalRoot(inner->Kind() == VALUE_ARRAY ? inner->pArray->holder : nullptr);
                *inner->ArrayElementForWrite(j) = v;
                GC_PopLocalRoots(1);
            }
        }
        m_global->SetSlotValue(m_keep, &outer, 0);
        outer.Release();
        for (int i = 0; i < 4; ++i) GC_StepAndWait();
        g_GCSettings.threadUseRequested = false; // freed on the main thread: every step is the same
        g_GCEndSlicing.workPerObjectMade = GCEndSlicing{}.workPerObjectMade;
        g_GCEndSlicing.paceCollections = true;
        s_clockThread = std::this_thread::get_id();
        GC_SetClock(CountingClock);
    }
    void TearDown() override {
        GC_SetClock(nullptr);
        g_GCSettings.threadUseRequested = true;
        GCTest::TearDown();
    }
    GCArrayThing* Inner(int i) { return m_global->FindSlot(m_keep)->ArrayElementOrNull(i)->pArray->holder; }
    RValue* Element(int i, int j) {
        RValue* inner = m_global->FindSlot(m_keep)->ArrayElementOrNull(i);
        return inner->ArrayElementOrNull(j);
    }
    ZDObjectBase* StructAt(int i, int j) { return Element(i, j)->pObject; }
    // Stores `object` (or undefined for null) into element j of inner array i through the barrier.
    void Store(int i, int j, ZDObjectBase* object) {
        RValue v;
        if (object)
            v.InitObject(object);
        else
            v.InitUndefined();
        RValue* inner = m_global->FindSlot(m_keep)->ArrayElementOrNull(i);
        GC_PushLocalRoot(inner->pArray->holder);
        *inner->ArrayElementForWrite(j) = v;
        GC_PopLocalRoots(1);
    }
    // A frame of the program: it makes and drops `made` structs, then the per-frame step runs.
    void Frame(int made) {
        for (int k = 0; k < made; ++k) NewStruct();
        GC_Step(-1);
    }
    // The object is still the one made at `creationEpoch`: its table slot is taken, and its memory
    // has not been recycled for a newer object.
    static bool Survives(const ZDObjectBase* object, std::uint32_t creationEpoch) {
        return Alive(object) && object->m_creationEpoch == creationEpoch;
    }
    int m_keep = -1;
};

// Stores and drops while a collection of generation 3 marks over many frames. An object moved
// from an array the scan has not reached into one it has passed, or a young one stored there, is reached through
// the write barrier alone (nothing else refers to it once the move is done) and survives. What is
// dropped is freed by this collection when the scan had not reached it, and by the next one when
// it had.
TEST_F(PacedCollectionTest, StoresAndDropsWhileAnOldCollectionMarksKeepTheMarkSound) {
    ZDObjectBase* youngBefore = NewStruct(); // generation 0, made before the collection
    g_GCSettings.plannedGeneration = 3;
    Frame(0);
    ASSERT_EQ(g_GC.collectionState, 1);
    ASSERT_EQ(g_GC.collectingGeneration, 3);
    const std::uint32_t epoch = g_GC.epoch;
    // Step on until the scan has passed two inner arrays (a and c) and not reached another (b).
    int a = -1, b = -1, c = -1;
    for (int f = 0; f < 500 && g_GC.epoch == epoch && (a < 0 || b < 0 || c < 0); ++f) {
        a = b = c = -1;
        for (int i = 0; i < kArrays; ++i) {
            if (Inner(i)->m_lastMarkedEpoch != epoch)
                b = i;
            else if (a < 0)
                a = i;
            else
                c = i;
        }
        if (a < 0 || b < 0 || c < 0) Frame(100);
    }
    ASSERT_EQ(g_GC.epoch, epoch) << "the collection ended before its middle";
    ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0) << "no step ended with arrays on both sides of the scan";
    ZDObjectBase* movedOld = StructAt(b, 7);
    ZDObjectBase* droppedUnmarked = StructAt(b, 8);
    ASSERT_NE(movedOld->m_lastMarkedEpoch, epoch);
    ASSERT_FALSE(movedOld->m_flags & OBJECT_FLAG_QUEUED) << "the object is reached without the barrier";
    GCArrayThing* droppedMarked = Inner(c);
    ZDObjectBase* droppedMarkedChild = StructAt(c, 0);
    const std::uint32_t old = movedOld->m_creationEpoch; // all of the live set's
    const std::uint32_t young = youngBefore->m_creationEpoch;

    Store(a, 1, movedOld);
    Store(b, 7, nullptr);
    Store(a, 2, youngBefore);
    Store(b, 8, nullptr);
    RValue none;
    none.InitUndefined();
    *m_global->FindSlot(m_keep)->ArrayElementForWrite(c) = none;
    ZDObjectBase* madeMidMark = NewStruct();
    Store(a, 3, madeMidMark);
    const std::uint32_t mid = madeMidMark->m_creationEpoch;

    int frames = 0;
    for (; g_GC.collectionState == 1 && frames < 1000; ++frames) Frame(100);
    ASSERT_LT(frames, 1000) << "the collection never ended";
    ASSERT_EQ(g_GCSettings.lastCollectedGeneration, 3);
    EXPECT_TRUE(Survives(movedOld, old));
    EXPECT_TRUE(Survives(youngBefore, young));
    EXPECT_TRUE(Survives(madeMidMark, mid));
    EXPECT_FALSE(Survives(droppedUnmarked, old));
    // The next collection of generation 3 frees what this one had passed before it was dropped.
    g_GCSettings.plannedGeneration = 3;
    Frame(100);
    for (frames = 0; g_GC.collectionState == 1 && frames < 1000; ++frames) Frame(100);
    ASSERT_EQ(g_GCSettings.lastCollectedGeneration, 3);
    EXPECT_FALSE(Survives(droppedMarked, old));
    EXPECT_FALSE(Survives(droppedMarkedChild, old));
    EXPECT_TRUE(Survives(movedOld, old));
    EXPECT_TRUE(Survives(youngBefore, young));
    EXPECT_TRUE(Survives(madeMidMark, mid));
    EXPECT_EQ(StructAt(a, 1), movedOld);
    EXPECT_EQ(StructAt(a, 2), youngBefore);
    EXPECT_EQ(StructAt(a, 3), madeMidMark);
}

// A collection of the whole live set paces itself: each step does its part of what the last such
// collection did, so that it ends within the frames in which the program makes three quarters of
// the growth at which it would be behind (a twentieth of the live set). Without the pace its steps do only the share of
// what the frame made, the collection falls behind and catches up at the larger budget.
TEST_F(PacedCollectionTest, AnOldCollectionEndsWithinItsPaceWithoutCatchingUp) {
    constexpr int kMade = 500;
    const std::int64_t kept = g_GCObjectTable.liveCount;
    const double paceFrames = 0.75 * static_cast<double>(kept / 20) / kMade;
    struct Case {
        bool paced;
        int oldCollections;
    };
    for (const Case c : {Case{true, 3}, Case{false, 1}}) {
        SCOPED_TRACE(c.paced ? "paced" : "not paced");
        g_GCEndSlicing.paceCollections = c.paced;
        for (int f = 0; f < 20; ++f) Frame(kMade); // the rate of making is measured
        std::int64_t most = 0;
        int steps = 0, catchUps = 0;
        for (int n = 0; n < c.oldCollections; ++n) {
            while (g_GC.collectionState == 1) Frame(kMade);
            g_GCSettings.plannedGeneration = 3;
            const std::int64_t before = g_GCObjectTable.liveCount;
            steps = catchUps = 0;
            do {
                for (int k = 0; k < kMade; ++k) NewStruct();
                most = std::max<std::int64_t>(most, g_GCObjectTable.liveCount - before);
                GC_Step(-1);
                ++steps;
                if (g_GC.lastStepBudget != 100) ++catchUps;
            } while (!(g_GC.collectionFinishedThisFrame && g_GCSettings.lastCollectedGeneration == 3) && steps < 2000);
            ASSERT_LT(steps, 2000);
        }
        if (c.paced) {
            EXPECT_EQ(catchUps, 0);
            EXPECT_LE(steps, paceFrames + 2);
            EXPECT_LE(most, kept / 20) << "grown past the point at which the collection is behind";
        } else {
            EXPECT_GT(catchUps, 0) << "the case does not fall behind without the pace: it tests nothing";
        }
    }
}

// A step's work follows what the program made since the last one, not the size of the live set:
// with 100,000 structs kept and 1,000 made and dropped a frame, no step of the young collections
// that free them does more than a few units of work (an object marked, a dead object handled,
// four slots swept) for each object made. A pass over the old generations' slots or objects in a
// young collection (tens of thousands of units a step) stands out however fast the machine is.
TEST_F(PacedCollectionTest, AYoungCollectionsStepsDoWorkForWhatWasMadeNotForTheLiveSet) {
    constexpr int kMade = 1000, kFrames = 400;
    std::int64_t most = 0;
    int ends = 0;
    for (int f = 0; f < kFrames; ++f) {
        for (int k = 0; k < kMade; ++k) NewStruct();
        const std::int64_t before = g_GC.workUnits;
        GC_Step(-1);
        most = std::max(most, g_GC.workUnits - before);
        if (g_GC.collectionFinishedThisFrame) ++ends;
    }
    EXPECT_GE(ends, kFrames / 20) << "the collections do not keep up: the case tests nothing";
    EXPECT_EQ(g_GCSettings.lastCollectedGeneration, 0);
    EXPECT_LE(most, 6 * kMade);
}

// What the program makes and drops while a collection of the whole live set marks is born
// surviving it, and is freed by the collection that follows it: within the frames of the old
// collection's pace and those of one young collection after it, not left to the next old one.
TEST_F(PacedCollectionTest, GarbageMadeWhileAnOldCollectionMarksIsFreedSoonAfterItEnds) {
    constexpr int kMade = 500;
    const double paceFrames = 0.75 * static_cast<double>(g_GCObjectTable.liveCount / 20) / kMade;
    for (int f = 0; f < 20; ++f) Frame(kMade); // the rate of making is measured
    while (g_GC.collectionState == 1) Frame(kMade);
    g_GCSettings.plannedGeneration = 3;
    Frame(kMade);
    ASSERT_EQ(g_GC.collectionState, 1);
    ASSERT_EQ(g_GC.collectingGeneration, 3);
    const std::uint32_t epoch = g_GC.epoch;
    std::vector<ZDObjectBase*> made;
    for (int k = 0; k < kMade; ++k) made.push_back(NewStruct());
    GC_Step(-1);
    ASSERT_EQ(g_GC.epoch, epoch) << "the old collection ended at once: nothing was made while it marked";
    // A sample of them (each look goes over the whole table).
    auto anySurvives = [&] {
        for (std::size_t i = 0; i < made.size(); i += made.size() / 8)
            if (Survives(made[i], epoch)) return true;
        return false;
    };
    int frames = 1;
    for (; anySurvives() && frames < 1000; ++frames) Frame(kMade);
    EXPECT_LE(frames, 3 * paceFrames);
}

} // namespace
