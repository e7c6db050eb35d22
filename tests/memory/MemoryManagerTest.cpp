// The memory manager: pools and the heap, alignment, the report and its figures, operator new,
// the checks that stop on a damaged free list, threads freeing each other's blocks, the heap's top
// backed ahead, and the manager's recursive mutex.
//
// Sections:
//   Sizes, pools, alignment and reuse (MemoryManagerTest)
//   The report and its figures (MemoryManagerReportTest)
//   Operator new and failed requests
//   Damaged free lists (MemoryManagerDeathTest)
//   Threads, the backed heap top and the pools' usage
//   The mutex (MemoryManagerMutexTest)
#include "Platform/MemoryManager.h"

#include "Files/Code/Console.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <pthread.h>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#if defined(QF_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace {

const char kTestTag[] = "tests/memory";

void* Alloc(std::uint64_t size, bool clear = true) {
    return MemoryManager_Alloc(size, kTestTag, __LINE__, clear);
}

bool AllBytes(const void* p, std::size_t n, unsigned char value) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i] != value) return false;
    return true;
}

class MemoryManagerTest : public ::testing::Test {
protected:
    void SetUp() override { MemoryManager_Init(); }
    void TearDown() override {
        MemoryManager_TestFailHeapRequests(0);
        MemoryManager_TestSetHeapCeiling(0);
        MemoryManager_TestRefuseRequests(0, false);
    }
};

class MemoryManagerReportTest : public MemoryManagerTest {
protected:
    void SetUp() override {
        MemoryManagerTest::SetUp();
        // Every line is checked for a manager lock held while the report prints.
        m_capture.onLine = [this](const std::string&) {
            locksFreeAtEveryLine = locksFreeAtEveryLine && MemoryManager_TestLocksFree();
        };
        m_consoles.To(g_OutputConsole, &m_capture);
        m_consoles.To(g_DebugConsole, &m_capture);
    }
    void TearDown() override {
        m_consoles.Restore();
        MemoryManagerTest::TearDown();
    }
    test_support::TestConsole m_capture;
    bool locksFreeAtEveryLine = true;

private:
    test_support::ConsoleRedirect m_consoles;
};

// ---------------------------------------------------------------------------------------------

struct SizeCase {
    std::uint64_t size;
    std::uint64_t alignment; // 0: MemoryManager_Alloc
    std::size_t poolElement; // 0: a heap block
};

TEST_F(MemoryManagerTest, SizesGoToTheirPoolOrTheHeap) {
    const SizeCase cases[] = {
        {8, 0, 8},         {9, 0, 16},    {20, 0, 32},    {512, 0, 512}, {513, 0, 0},   {16383, 0, 0},
        {16384, 0, 16384}, {16385, 0, 0}, {100000, 0, 0}, {40, 64, 0},   {300, 128, 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " alignment " + std::to_string(c.alignment));
        CBucketBase* pool = MemoryManager_PoolForSize(c.size);
        if (pool) MemoryManager_Free(Alloc(c.size)); // the class's first chunk is a heap block too
        std::uint64_t freeBefore = MemoryManager_PoolUsage();
        MemoryManagerCounters before = MemoryManager_GetCounters();
        const std::int64_t requests = MemoryManager_ThreadRequests();
        void* p = c.alignment ? MemoryManager_AllocAligned(c.size, c.alignment, kTestTag, __LINE__) : Alloc(c.size);
        const std::int64_t made = MemoryManager_ThreadRequests() - requests;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(made, 1); // pool element or heap block alike
        MemoryManagerCounters during = MemoryManager_GetCounters();
        if (c.poolElement) {
            ASSERT_NE(pool, nullptr);
            EXPECT_EQ(pool->ElementSize(), c.poolElement);
            EXPECT_EQ(freeBefore - MemoryManager_PoolUsage(), c.poolElement);
            EXPECT_FALSE(MemoryManager_IsBlock(p));
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.poolElement, 0u);
            EXPECT_TRUE(AllBytes(p, c.poolElement, 0));
        } else {
            EXPECT_TRUE(MemoryManager_IsBlock(p));
            EXPECT_EQ(during.liveBlocks, before.liveBlocks + 1);
            EXPECT_GE(during.bytesInUse, before.bytesInUse + static_cast<std::int64_t>(c.size));
            if (c.alignment) {
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.alignment, 0u);
            } else {
                EXPECT_TRUE(AllBytes(p, c.size, 0));
            }
        }
        std::memset(p, 0x5a, c.size);
        MemoryManager_Free(p);
        MemoryManagerCounters after = MemoryManager_GetCounters();
        EXPECT_EQ(after.liveBlocks, before.liveBlocks);
        EXPECT_EQ(after.bytesInUse, before.bytesInUse);
        EXPECT_EQ(MemoryManager_PoolUsage(), freeBefore);
    }
    EXPECT_EQ(Alloc(0), nullptr);
    EXPECT_EQ(MemoryManager_AllocAligned(0, 64, kTestTag, __LINE__), nullptr);
}

// Each thread counts only its own requests: a benchmark's figure is not moved by the runner's
// other threads.
TEST_F(MemoryManagerTest, RequestsAreCountedPerThread) {
    std::int64_t theirs = 0;
    std::thread other([&theirs] {
        const std::int64_t first = MemoryManager_ThreadRequests();
        for (int i = 0; i < 100; ++i) MemoryManager_Free(Alloc(std::uint64_t(8 + i * 100)));
        theirs = MemoryManager_ThreadRequests() - first;
    });
    const std::int64_t mine = MemoryManager_ThreadRequests();
    other.join();
    EXPECT_EQ(MemoryManager_ThreadRequests(), mine);
    EXPECT_EQ(theirs, 100);
}

TEST_F(MemoryManagerTest, ClearFlagZeroesTheWholeElement) {
    auto* first = static_cast<unsigned char*>(Alloc(32, false));
    std::memset(first, 0xab, 32);
    MemoryManager_Free(first);
    // The last freed element comes back first.
    auto* cleared = static_cast<unsigned char*>(Alloc(20, true));
    ASSERT_EQ(cleared, first);
    EXPECT_TRUE(AllBytes(cleared, 32, 0));
    std::memset(cleared, 0xab, 32);
    MemoryManager_Free(cleared);
    auto* raw = static_cast<unsigned char*>(Alloc(20, false));
    ASSERT_EQ(raw, first);
    EXPECT_TRUE(AllBytes(raw + 8, 24, 0xab)); // the free-list link took only the first 8 bytes
    MemoryManager_Free(raw);
}

TEST_F(MemoryManagerTest, ReallocKeepsOrMovesTheBlock) {
    auto* p = static_cast<unsigned char*>(Alloc(20));
    for (int i = 0; i < 20; ++i) p[i] = static_cast<unsigned char>(i + 1);
    // The old size of a pool block is its element size.
    EXPECT_EQ(MemoryManager_Realloc(p, 32, kTestTag, __LINE__, true), p);
    auto* q = static_cast<unsigned char*>(MemoryManager_Realloc(p, 24, kTestTag, __LINE__, true));
    ASSERT_NE(q, p);
    EXPECT_EQ(MemoryManager_PoolForSize(24), MemoryManager_PoolForSize(32));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(q[i], i + 1);
    EXPECT_TRUE(AllBytes(q + 20, 4, 0));
    // Heap block growing: contents copied, the new bytes zero.
    auto* big = static_cast<unsigned char*>(MemoryManager_Realloc(q, 3000, kTestTag, __LINE__, true));
    ASSERT_TRUE(MemoryManager_IsBlock(big));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(big[i], i + 1);
    EXPECT_TRUE(AllBytes(big + 32, 3000 - 32, 0));
    EXPECT_EQ(MemoryManager_Realloc(big, 3000, kTestTag, __LINE__, true), big);
    // An aligned block's old size is what lies past its aligned address.
    auto* aligned = static_cast<unsigned char*>(MemoryManager_AllocAligned(1000, 256, kTestTag, __LINE__));
    std::memset(aligned, 7, 1000);
    auto* moved = static_cast<unsigned char*>(MemoryManager_Realloc(aligned, 2000, kTestTag, __LINE__, true));
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(AllBytes(moved, 1000, 7));
    MemoryManager_Free(moved);
    // Null block: an allocation; size 0: a release.
    MemoryManagerCounters before = MemoryManager_GetCounters();
    void* fresh = MemoryManager_Realloc(nullptr, 5000, kTestTag, __LINE__, true);
    ASSERT_TRUE(MemoryManager_IsBlock(fresh));
    EXPECT_EQ(MemoryManager_Realloc(fresh, 0, kTestTag, __LINE__, true), nullptr);
    // No heap block is left behind. Pool chunks are heap blocks too and are never released: another
    // interleaving of the threads (elements parked in per-thread caches) may need new chunks, so
    // they are counted apart.
    const MemoryManagerCounters after = MemoryManager_GetCounters();
    EXPECT_EQ(after.liveBlocks - before.liveBlocks, after.poolChunks - before.poolChunks);
    MemoryManager_Free(big);
}

TEST_F(MemoryManagerTest, IsBlockTellsHeapBlocksApart) {
    auto* heap = static_cast<unsigned char*>(Alloc(1000));
    void* aligned = MemoryManager_AllocAligned(100, 128, kTestTag, __LINE__);
    void* pool = Alloc(100);
    const struct {
        const void* pointer;
        bool expected;
    } cases[] = {{heap, true}, {aligned, true}, {pool, false}, {nullptr, false}, {heap + 100, false}};
    for (const auto& c : cases) EXPECT_EQ(MemoryManager_IsBlock(c.pointer), c.expected) << c.pointer;
    MemoryManager_Free(heap);
    MemoryManager_Free(aligned);
    MemoryManager_Free(pool);
}

// The site trace: heap blocks made while it is on are counted to where they were asked for, and
// leave the count when released (also after the trace is off); blocks from before it and pool
// elements are not counted, and an aligned block or a reallocated one is still recognised.
[[gnu::noinline]] void* TracedSiteA(std::uint64_t size) {
    return Alloc(size);
}
[[gnu::noinline]] void* TracedSiteB(std::uint64_t size) {
    return Alloc(size);
}
// Whether a site holds exactly this many bytes in this many blocks (the test's sizes are odd ones
// that nothing else asks for while it runs). The sites are read into static storage, not the heap.
bool HasSite(std::int64_t bytes, int blocks) {
    static MemoryManagerSite sites[4096];
    const int n = std::min(MemoryManager_SitesInUse(sites, 4096), 4096);
    for (int i = 0; i < n; ++i)
        if (sites[i].bytes == bytes && sites[i].blocks == blocks) return true;
    return false;
}
TEST_F(MemoryManagerTest, TheSiteTraceCountsHeapBlocksWhereTheyWereAskedFor) {
    void* before = Alloc(70001);
    MemoryManager_TraceSites(true);
    // One site: the same chain of calls (a loop the compiler cannot unroll into two).
    void* a[2];
    static volatile int two = 2;
    for (int i = 0; i < two; ++i) a[i] = TracedSiteA(60001);
    void* b = TracedSiteB(50001);
    void* aligned = MemoryManager_AllocAligned(40001, 256, kTestTag, __LINE__);
    EXPECT_TRUE(HasSite(120002, 2));
    EXPECT_TRUE(HasSite(50001, 1));
    EXPECT_TRUE(HasSite(40001 + 255, 1));
    EXPECT_FALSE(HasSite(70001, 1));
    // The most bytes first.
    MemoryManagerSite top[2];
    ASSERT_GE(MemoryManager_SitesInUse(top, 2), 3);
    EXPECT_GE(top[0].bytes, top[1].bytes);
    EXPECT_TRUE(MemoryManager_IsBlock(aligned));
    EXPECT_TRUE(MemoryManager_IsBlock(b));
    // A block that moves leaves its site; the new one counts where the reallocation was asked for.
    b = MemoryManager_Realloc(b, 30001, kTestTag, __LINE__, true);
    EXPECT_FALSE(HasSite(50001, 1));
    EXPECT_TRUE(HasSite(30001, 1));
    MemoryManager_TraceSites(false);
    MemoryManager_Free(a[0]);
    EXPECT_TRUE(HasSite(60001, 1));
    for (void* p : {a[1], b, aligned, before}) MemoryManager_Free(p);
    EXPECT_FALSE(HasSite(60001, 1));
    EXPECT_FALSE(HasSite(30001, 1));
    EXPECT_FALSE(HasSite(40001 + 255, 1));
}

// The heap's top backed ahead: a block cut from it afterwards is resident before anything writes
// it, and a block written while the backing runs keeps what was written.
TEST_F(MemoryManagerTest, ABackedHeapTopHoldsTheNextBlocksPagesAndKeepsTheirBytes) {
#if defined(QF_ADDRESS_SANITIZER) || !defined(__GLIBC__)
    GTEST_SKIP() << "the sanitizer's heap reuses no freed top";
#else
    malloc_trim(0); // the top handed back: a block cut from it again starts without pages
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE)), mib = std::size_t(1) << 20;
    MemoryManager_BackHeapTop(8 * mib);
    auto* written = static_cast<unsigned char*>(std::malloc(mib));
    auto* untouched = static_cast<unsigned char*>(std::malloc(4 * mib));
    ASSERT_TRUE(written && untouched);
    std::memset(written, 0x5A, mib);
    // The pages wholly inside the untouched block (the heap writes its own words around it).
    const auto first = (reinterpret_cast<std::uintptr_t>(untouched) + page - 1) / page * page + page;
    const std::size_t pages = (4 * mib - 2 * page) / page - 1;
    std::vector<unsigned char> resident(pages);
    const auto allResident = [&] {
        if (mincore(reinterpret_cast<void*>(first), pages * page, resident.data()) != 0) return false;
        for (unsigned char r : resident)
            if (!(r & 1)) return false;
        return true;
    };
    // A ceiling that only ends a hang: the backing thread takes milliseconds.
    bool backed = allResident();
    for (int i = 0; i < 30000 && !backed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        backed = allResident();
    }
    EXPECT_TRUE(backed) << "the untouched block's pages were never backed";
    EXPECT_TRUE(AllBytes(reinterpret_cast<void*>(first), pages * page, 0));
    EXPECT_TRUE(AllBytes(written, mib, 0x5A));
    std::free(untouched);
    std::free(written);
#endif
}

TEST_F(MemoryManagerTest, BlocksFromBeforeThePoolSwitchAreReleasedAfterIt) {
    MemoryManager_TestSetPoolSwitch(false);
    void* early = Alloc(16);
    EXPECT_TRUE(MemoryManager_IsBlock(early));
    MemoryManager_Init();
    MemoryManager_Free(Alloc(16)); // the class's first chunk
    MemoryManagerCounters before = MemoryManager_GetCounters();
    void* late = Alloc(16);
    EXPECT_FALSE(MemoryManager_IsBlock(late));
    MemoryManager_Free(early);
    MemoryManager_Free(late);
    EXPECT_EQ(MemoryManager_GetCounters().liveBlocks, before.liveBlocks - 1);
}

TEST_F(MemoryManagerTest, StatisticsAndPoolUsage) {
    MemoryManagerCounters before = MemoryManager_GetCounters();
    void* block = Alloc(123456);
    MemoryManagerCounters during = MemoryManager_GetCounters();
    EXPECT_EQ(during.bytesInUse, before.bytesInUse + 123456);
    EXPECT_GE(during.peakBytes, during.bytesInUse);
    MemoryManager_Free(block);
    EXPECT_EQ(MemoryManager_GetCounters().bytesInUse, before.bytesInUse);

    MemoryManager_Free(Alloc(64)); // make sure the class has a chunk
    std::uint64_t freeBytes = MemoryManager_PoolUsage();
    void* element = Alloc(64);
    EXPECT_EQ(freeBytes - MemoryManager_PoolUsage(), 64u);
    MemoryManager_Free(element);
    EXPECT_EQ(MemoryManager_PoolUsage(), freeBytes);

    std::int64_t total = 0, free = 0, peak = 0;
    MemoryManager_HeapUsage(&total, &free, &peak);
    EXPECT_GT(total, 0);
    EXPECT_GE(free, static_cast<std::int64_t>(MemoryManager_PoolUsage())); // free elements are not "used"
    EXPECT_GE(peak, total);

    std::vector<std::string> keys;
    int result = MemoryManager_GetStats(
        [](void* target, const char* key, std::int64_t value) {
            static_cast<std::vector<std::string>*>(target)->push_back(key);
            return value > 0 ? 7 : 0;
        },
        &keys, true);
    EXPECT_EQ(result, 7);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], "totalUsed");
    EXPECT_EQ(keys[1], "free");
    EXPECT_EQ(keys[2], "peakUsage");
}

TEST_F(MemoryManagerReportTest, GetStatsPrintsTheFigures) {
    MemoryManager_Free(Alloc(64)); // free pool elements make the free figure non-zero
    EXPECT_GT(MemoryManager_GetStats(nullptr, nullptr, false), 0);
    EXPECT_EQ(m_capture.Count("Total memory used = "), 1);
    EXPECT_EQ(m_capture.Count("Free memory = "), 1);
    EXPECT_EQ(m_capture.Count("Peak memory used = "), 1);
    EXPECT_NE(m_capture.text.find("MB\n"), std::string::npos);
}

TEST_F(MemoryManagerReportTest, HeapFailureReportsOnceWithEveryLockFree) {
    void* kept = Alloc(2000);
    MemoryManager_TestFailHeapRequests(1);
    EXPECT_EQ(Alloc(100000), nullptr);
    EXPECT_EQ(m_capture.Count("Memory allocation failed: Attempting to allocate 100000 bytes\n"), 1);
    EXPECT_EQ(m_capture.Count("Total memory used = "), 1);
    EXPECT_LE(m_capture.Count("Free memory = "), 1);
    EXPECT_EQ(m_capture.Count("Peak memory used = "), 1);
    EXPECT_TRUE(locksFreeAtEveryLine);
    EXPECT_TRUE(MemoryManager_TestLocksFree());

    // A failed reallocation keeps the old block where it was.
    void* slot = kept;
    MemoryManager_TestFailHeapRequests(1);
    EXPECT_EQ(MemoryManager_ReallocInPlace(&slot, 4000, kTestTag, __LINE__), nullptr);
    EXPECT_EQ(slot, kept);
    EXPECT_TRUE(MemoryManager_IsBlock(kept));
    EXPECT_NE(MemoryManager_ReallocInPlace(&slot, 4000, kTestTag, __LINE__), nullptr);
    EXPECT_NE(slot, kept);
    MemoryManager_Free(slot);

    // An overflowing array size is a failure too.
    m_capture.text.clear();
    EXPECT_EQ(Mem_AllocArray(UINT64_MAX / 2, 4), nullptr);
    EXPECT_EQ(m_capture.Count("Memory allocation failed"), 1);
}

// Under the ceiling a large block that would take the heap past it is refused and reported; small
// requests are still served; freeing makes room again.
TEST_F(MemoryManagerReportTest, AHeapCeilingRefusesLargeBlocksPastIt) {
    // A report may add pool chunks to the heap: the ceiling is set again from what it holds.
    const auto ceilingAbove = [](std::uint64_t room) {
        MemoryManager_TestSetHeapCeiling(std::uint64_t(MemoryManager_GetCounters().bytesInUse) + room);
    };
    ceilingAbove(1u << 20);
    EXPECT_EQ(Alloc(2u << 20), nullptr);
    ceilingAbove(1u << 20);
    void* first = Alloc(600u << 10);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Alloc(600u << 10), nullptr);
    EXPECT_EQ(m_capture.Count("Memory allocation failed: Attempting to allocate 614400 bytes\n"), 1);
    void* small = Alloc(8000);
    EXPECT_NE(small, nullptr);
    MemoryManager_Free(first);
    ceilingAbove(1u << 20);
    void* second = Alloc(600u << 10);
    EXPECT_NE(second, nullptr);
    MemoryManager_TestSetHeapCeiling(0);
    void* large = Alloc(2u << 20);
    EXPECT_NE(large, nullptr);
    EXPECT_TRUE(MemoryManager_TestLocksFree());
    for (void* p : {small, second, large}) MemoryManager_Free(p);
}

// The error text of a report can itself be refused when memory runs out: it starts empty and asks
// again for room when it takes text.
TEST_F(MemoryManagerReportTest, AnErrorTextMadeWhenMemoryRanOutStartsEmpty) {
    MemoryManager_TestFailHeapRequests(1);
    TErrStreamConsole text;
    EXPECT_EQ(m_capture.Count("Memory allocation failed: Attempting to allocate 102400 bytes\n"), 1);
    EXPECT_EQ(text.Capacity(), 0u);
    EXPECT_STREQ(text.GetText(), "");
    text.Output("%s %d", "line", 2);
    EXPECT_STREQ(text.GetText(), "line 2");
}

// A refused chunk fails while the pool's own lock is held: the report must come after it is let go.
TEST_F(MemoryManagerReportTest, RefusedPoolChunkReportsWithEveryLockFree) {
    std::vector<void*> blocks;
    void* block;
    // Earlier tests may have left many free elements in the class (and a few in this thread's
    // cache): all of them are served before the class needs a new chunk.
    const std::size_t limit = std::size_t(MemoryManager_PoolForSize(16384)->FreeCount()) + 64;
    for (;;) { // served from free elements until the class needs a new chunk
        MemoryManager_TestFailHeapRequests(1);
        block = Alloc(16384);
        MemoryManager_TestFailHeapRequests(0);
        if (!block || blocks.size() > limit) break;
        blocks.push_back(block);
    }
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(m_capture.Count("Memory allocation failed: Attempting to allocate 16384 bytes\n"), 1);
    EXPECT_TRUE(locksFreeAtEveryLine);
    EXPECT_TRUE(MemoryManager_TestLocksFree());

    VMStackBucket& stacks = MemoryManager_VMStackPool();
    std::vector<void*> taken;
    while (stacks.FreeCount() > 0) taken.push_back(stacks.Acquire(false));
    m_capture.text.clear();
    MemoryManager_TestFailHeapRequests(1);
    EXPECT_EQ(stacks.Acquire(true), nullptr);
    EXPECT_EQ(m_capture.Count("Memory allocation failed"), 1);
    EXPECT_TRUE(locksFreeAtEveryLine);
    for (void* p : taken) EXPECT_TRUE(stacks.Release(p));
    for (void* p : blocks) MemoryManager_Free(p);
}

TEST_F(MemoryManagerReportTest, OperatorNewThrowsBadAlloc) {
    MemoryManager_TestFailHeapRequests(1);
    EXPECT_THROW(static_cast<void>(::operator new(70000)), std::bad_alloc);
    EXPECT_EQ(m_capture.Count("Memory allocation failed: Attempting to allocate 70000 bytes\n"), 1);
    EXPECT_EQ(m_capture.Count("ERROR"), 0); // never raised as a script error
    MemoryManager_TestFailHeapRequests(1);
    EXPECT_EQ(::operator new(70000, std::nothrow), nullptr);
    MemoryManager_TestFailHeapRequests(1);
    EXPECT_EQ(Mem_AllocNoThrow(70000), nullptr);
    EXPECT_TRUE(MemoryManager_TestLocksFree());
}

// The counted refusals that the runtime's tests make the allocator refuse with: every kind of
// request of this thread is counted, the one numbered nth refused (or every one from it), reported
// as a refusing system is; a refused reallocation leaves the block as it was; operator new only on
// request; other threads go on unrefused; 0 lifts it.
TEST_F(MemoryManagerReportTest, CountedRefusalsRefuseTheNthRequestOrEveryOneFromIt) {
    MemoryManager_TestRefuseRequests(3, false);
    void* small = Alloc(24); // a pool element, served from this thread's cache otherwise
    void* large = Alloc(100000);
    EXPECT_EQ(Alloc(32), nullptr);
    EXPECT_EQ(m_capture.Count("Memory allocation failed: Attempting to allocate 32 bytes\n"), 1);
    void* fourth = Alloc(32);
    EXPECT_NE(small, nullptr);
    EXPECT_NE(large, nullptr);
    EXPECT_NE(fourth, nullptr);
    EXPECT_EQ(MemoryManager_TestRequestsCounted(), 4); // the report's own requests are not counted
    EXPECT_EQ(MemoryManager_TestRequestsRefused(), 1);

    std::memset(large, 0x5a, 100000);
    MemoryManager_TestRefuseRequests(2, true);
    void* first = Alloc(8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(Alloc(8), nullptr);
    EXPECT_EQ(MemoryManager_AllocAligned(64, 64, kTestTag, __LINE__), nullptr);
    void* slot = large;
    EXPECT_EQ(MemoryManager_ReallocInPlace(&slot, 200000, kTestTag, __LINE__), nullptr);
    EXPECT_EQ(slot, large);
    EXPECT_TRUE(AllBytes(large, 100000, 0x5a));
    EXPECT_EQ(MemoryManager_ValueCellPool().Acquire(false), nullptr);
    EXPECT_EQ(Mem_AllocNoThrow(40), nullptr);
    const std::int64_t counted = MemoryManager_TestRequestsCounted();
    EXPECT_EQ(counted, 6);
    EXPECT_EQ(MemoryManager_TestRequestsRefused(), 5);
    void* fromNew = ::operator new(16); // not counted without withNew
    EXPECT_EQ(MemoryManager_TestRequestsCounted(), counted);
    std::thread([] {
        void* other = Alloc(16);
        EXPECT_NE(other, nullptr);
        MemoryManager_Free(other);
    }).join();
    EXPECT_EQ(MemoryManager_TestRequestsCounted(), counted);
    ::operator delete(fromNew);

    MemoryManager_TestRefuseRequests(1, true, true);
    EXPECT_THROW(static_cast<void>(::operator new(16)), std::bad_alloc);
    EXPECT_EQ(::operator new(16, std::nothrow), nullptr);
    EXPECT_TRUE(MemoryManager_TestLocksFree());

    MemoryManager_TestRefuseRequests(0, false);
    void* again = Alloc(8);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(MemoryManager_TestRequestsCounted(), 0);
    for (void* p : {small, large, fourth, first, again}) MemoryManager_Free(p);
}

// A console that cannot print for want of memory cuts the report short; the request that was
// refused still answers null, and one that must not throw does not.
TEST_F(MemoryManagerTest, AReportRefusedItsOwnMemoryStillEndsInNull) {
    struct RefusedConsole : DummyConsole {
        int Output(const char*, ...) override { throw std::bad_alloc(); }
    } refused;
    test_support::ConsoleRedirect consoles;
    consoles.To(g_OutputConsole, &refused);
    MemoryManager_TestRefuseRequests(1, true, true);
    EXPECT_EQ(::operator new(16, std::nothrow), nullptr);
    EXPECT_EQ(Mem_AllocNoThrow(64), nullptr);
    MemoryManager_TestRefuseRequests(0, false);
    consoles.Restore();
}

TEST_F(MemoryManagerTest, OperatorNewUsesTheManager) {
    void* small = ::operator new(24);
    EXPECT_FALSE(MemoryManager_IsBlock(small));
    EXPECT_TRUE(AllBytes(small, 32, 0));
    ::operator delete(small, 24);
    void* zero = ::operator new(0);
    ASSERT_NE(zero, nullptr);
    ::operator delete(zero);
    void* big = ::operator new[](5000);
    EXPECT_TRUE(MemoryManager_IsBlock(big));
    ::operator delete[](big);
    void* aligned = ::operator new(100, std::align_val_t(128));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 128, 0u);
    EXPECT_TRUE(MemoryManager_IsBlock(aligned));
    ::operator delete(aligned, std::align_val_t(128));
}

TEST_F(MemoryManagerTest, UnregisteredPoolsServeTheirUsers) {
    VMStackBucket& stacks = MemoryManager_VMStackPool();
    EXPECT_EQ(stacks.ElementSize(), 32768u);
    void* stack = stacks.Acquire(true);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(stack) % 32768, 0u);
    EXPECT_TRUE(AllBytes(stack, 32768, 0));
    int used = stacks.UsedCount();
    void* heap = Alloc(32768);
    EXPECT_FALSE(stacks.Release(heap)); // not one of its elements: nothing changes
    EXPECT_EQ(stacks.UsedCount(), used);
    MemoryManager_Free(heap);
    EXPECT_TRUE(stacks.Release(stack));
    EXPECT_EQ(stacks.UsedCount(), used - 1);

    ValueCellBucket& cells = MemoryManager_ValueCellPool();
    void* cell;
    {
        std::lock_guard<std::mutex> guard(cells.Lock());
        cell = cells.PopLocked(true);
    }
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(AllBytes(cell, 16, 0));
    {
        std::lock_guard<std::mutex> guard(cells.Lock());
        EXPECT_TRUE(cells.OwnsLocked(cell));
        cells.PushLocked(cell);
    }
    MemoryManager_ValidatePools();
}

TEST_F(MemoryManagerTest, ValidateAcceptsIntactFreeLists) {
    MemoryManager_Free(Alloc(200));
    std::int64_t checked = g_MemoryManager_ValidateCount;
    MemoryManager_ValidatePools();
    EXPECT_GT(g_MemoryManager_ValidateCount, checked);
    EXPECT_EQ(g_MemoryManager_PoolCorrupt, 0);
}

using MemoryManagerDeathTest = MemoryManagerTest;

TEST_F(MemoryManagerDeathTest, ValidateStopsOnACorruptedFreeList) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            void* element = Alloc(200);
            MemoryManager_Free(element);
            static int outside;
            void* bogus = &outside;
#if defined(QF_ADDRESS_SANITIZER)
            ASAN_UNPOISON_MEMORY_REGION(element, sizeof bogus);
#endif
            std::memcpy(element, &bogus, sizeof bogus);
            MemoryManager_ValidatePools();
        },
        "free list corrupt");
}

TEST_F(MemoryManagerDeathTest, ReallocOfAForeignPointerStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto* heap = static_cast<unsigned char*>(Alloc(1000));
    EXPECT_DEATH(MemoryManager_Realloc(heap + 200, 10, kTestTag, __LINE__, true), "");
    MemoryManager_Free(heap);
}

TEST_F(MemoryManagerTest, ThreadsAllocateAndReleaseEachOthersBlocks) {
    constexpr int kThreads = 4, kRounds = 4, kBlocks = 1500;
    const std::uint64_t sizes[] = {1, 8, 13, 16, 31, 64, 100, 128, 200, 256, 400, 512, 513, 2000, 16384, 20000};
    std::vector<std::vector<std::pair<unsigned char*, std::uint64_t>>> blocks(kThreads);
    std::barrier sync(kThreads);
    std::vector<int> errors(kThreads, 0);
    auto body = [&](int self) {
        for (int round = 0; round < kRounds; ++round) {
            auto& mine = blocks[self];
            for (int i = 0; i < kBlocks; ++i) {
                std::uint64_t size = sizes[(i * 7 + self + round) % std::size(sizes)];
                auto* p = static_cast<unsigned char*>(Alloc(size, (i & 1) != 0));
                std::memset(p, self + 1, size);
                mine.emplace_back(p, size);
            }
            sync.arrive_and_wait();
            auto& theirs = blocks[(self + 1) % kThreads];
            for (auto [p, size] : theirs) {
                if (!AllBytes(p, size, static_cast<unsigned char>((self + 1) % kThreads + 1))) ++errors[self];
                MemoryManager_Free(p);
            }
            sync.arrive_and_wait();
            theirs.clear();
            sync.arrive_and_wait();
        }
    };
    auto run = [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) threads.emplace_back(body, t);
        for (auto& t : threads) t.join();
    };
    run();
    // The first run added the pools' chunks; a second one must leave no block behind.
    MemoryManagerCounters before = MemoryManager_GetCounters();
    run();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(errors[t], 0) << "thread " << t;
    // No heap block is left behind. Pool chunks are heap blocks too and are never released: another
    // interleaving of the threads (elements parked in per-thread caches) may need new chunks, so
    // they are counted apart.
    const MemoryManagerCounters after = MemoryManager_GetCounters();
    EXPECT_EQ(after.liveBlocks - before.liveBlocks, after.poolChunks - before.poolChunks);
    EXPECT_TRUE(MemoryManager_TestLocksFree());
    MemoryManager_ValidatePools();
}

// One thread only allocates, the other only releases: the releases must come back to the one that
// allocates (not make it add chunk after chunk), every block must arrive intact, and the pool's
// counts must come out exact once both threads have ended.
TEST_F(MemoryManagerTest, BlocksReleasedOnlyByAnotherThreadAreReused) {
    constexpr int kRounds = 24, kBlocks = 3000;
    constexpr std::uint64_t kSize = 300;    // the 512-byte class, which nothing else here uses
    constexpr int kElementsPerChunk = 4095; // its chunk: 2,097,152 bytes of 512-byte elements
    CBucketBase* pool = MemoryManager_PoolForSize(kSize);
    std::vector<unsigned char*> handed(kBlocks);
    int damaged = 0;
    auto run = [&] {
        std::barrier sync(2);
        std::thread producer([&] {
            for (int round = 0; round < kRounds; ++round) {
                for (int i = 0; i < kBlocks; ++i) {
                    handed[i] = static_cast<unsigned char*>(Alloc(kSize, (i & 1) != 0));
                    std::memset(handed[i], (round * 7 + i) & 0xff, kSize);
                }
                sync.arrive_and_wait();
                sync.arrive_and_wait();
            }
        });
        std::thread consumer([&] {
            for (int round = 0; round < kRounds; ++round) {
                sync.arrive_and_wait();
                for (int i = 0; i < kBlocks; ++i) {
                    if (!AllBytes(handed[i], kSize, static_cast<unsigned char>((round * 7 + i) & 0xff))) ++damaged;
                    MemoryManager_Free(handed[i]);
                }
                sync.arrive_and_wait();
            }
        });
        producer.join();
        consumer.join();
    };
    run(); // adds what chunks the traffic needs
    const MemoryManagerCounters before = MemoryManager_GetCounters();
    const int used = pool->UsedCount(), elements = used + pool->FreeCount();
    run();
    EXPECT_EQ(damaged, 0);
    // Without reuse the second run alone would take 17 chunks of this class.
    EXPECT_LE(MemoryManager_GetCounters().poolChunks - before.poolChunks, 1);
    EXPECT_EQ(pool->UsedCount(), used);
    EXPECT_EQ((pool->UsedCount() + pool->FreeCount() - elements) % kElementsPerChunk, 0);
    MemoryManager_ValidatePools(); // every chain holds the count recorded for it
    EXPECT_TRUE(MemoryManager_TestLocksFree());
}

// Four threads on one size, each taking more than its cache holds and releasing its neighbour's
// blocks: every request is counted once for the thread that made it, no element is lost or counted
// twice on its way through the caches, and once the threads have ended the free bytes the pools
// report are exactly their free elements. The threads are started without std::thread, whose
// state this thread would allocate and the new thread release, moving an element between caches.
struct OneSizeRun {
    static constexpr int kThreads = 4, kRounds = 6, kBlocks = 1500;
    static constexpr std::uint64_t kSize = 24; // the 32-byte class
    std::barrier<> sync{kThreads};
    std::vector<std::vector<void*>> blocks = std::vector<std::vector<void*>>(kThreads, std::vector<void*>(kBlocks));
    std::int64_t allocRequests[kThreads] = {}, freeRequests[kThreads] = {};

    void Body(int self) {
        std::int64_t inAlloc = 0, inFree = 0;
        for (int round = 0; round < kRounds; ++round) {
            std::int64_t start = MemoryManager_ThreadRequests();
            for (int i = 0; i < kBlocks; ++i) blocks[self][i] = Alloc(kSize, (i & 1) != 0);
            inAlloc += MemoryManager_ThreadRequests() - start;
            sync.arrive_and_wait();
            start = MemoryManager_ThreadRequests();
            // Half of the neighbour's blocks, then the rest of its own.
            for (int i = 0; i < kBlocks; i += 2) MemoryManager_Free(blocks[(self + 1) % kThreads][i]);
            sync.arrive_and_wait();
            for (int i = 1; i < kBlocks; i += 2) MemoryManager_Free(blocks[self][i]);
            inFree += MemoryManager_ThreadRequests() - start;
            sync.arrive_and_wait();
        }
        allocRequests[self] = inAlloc;
        freeRequests[self] = inFree;
    }
    void Run() {
        struct Start {
            OneSizeRun* run;
            int self;
        } starts[kThreads];
        pthread_t threads[kThreads];
        for (int t = 0; t < kThreads; ++t) {
            starts[t] = {this, t};
            auto body = [](void* arg) -> void* {
                auto* start = static_cast<Start*>(arg);
                start->run->Body(start->self);
                return nullptr;
            };
            ASSERT_EQ(pthread_create(&threads[t], nullptr, body, &starts[t]), 0);
        }
        for (pthread_t thread : threads) pthread_join(thread, nullptr);
    }
};

TEST_F(MemoryManagerTest, FourThreadsOnOneSizeKeepTheFiguresExact) {
    constexpr int kElementsPerChunk = 8191; // the 32-byte class's chunk: 262,144 bytes of elements
    CBucketBase* pool = MemoryManager_PoolForSize(OneSizeRun::kSize);
    CBucketBase* pools[] = {
        &MemoryManager_VMStackPool(),   MemoryManager_PoolForSize(8),   MemoryManager_PoolForSize(16),
        MemoryManager_PoolForSize(32),  MemoryManager_PoolForSize(64),  MemoryManager_PoolForSize(128),
        MemoryManager_PoolForSize(256), MemoryManager_PoolForSize(512), MemoryManager_PoolForSize(16384)};
    auto freeBytes = [&pools] {
        std::uint64_t bytes = 0;
        for (CBucketBase* p : pools) bytes += static_cast<std::uint64_t>(p->FreeCount()) * p->ElementSize();
        return bytes;
    };
    OneSizeRun run;
    run.Run(); // adds what chunks the traffic needs
    const int used = pool->UsedCount(), elements = used + pool->FreeCount();
    const std::uint64_t usage = MemoryManager_PoolUsage(), free = freeBytes();
    run.Run();
    const std::uint64_t usageAfter = MemoryManager_PoolUsage(), freeAfter = freeBytes();
    for (int t = 0; t < OneSizeRun::kThreads; ++t) {
        EXPECT_EQ(run.allocRequests[t], std::int64_t{OneSizeRun::kRounds} * OneSizeRun::kBlocks) << "thread " << t;
        EXPECT_EQ(run.freeRequests[t], 0) << "thread " << t;
    }
    EXPECT_EQ(pool->UsedCount(), used);
    EXPECT_EQ((pool->UsedCount() + pool->FreeCount() - elements) % kElementsPerChunk, 0);
    // The ended threads' cached elements are on the pools' books now; this thread's did not move.
    EXPECT_EQ(usageAfter - usage, freeAfter - free);
    MemoryManager_ValidatePools();
    EXPECT_TRUE(MemoryManager_TestLocksFree());
}

TEST_F(MemoryManagerTest, AnEndingThreadGivesItsCachedElementsBack) {
    CBucketBase* pool = MemoryManager_PoolForSize(48);
    int usedBefore = pool->UsedCount();
    std::uint64_t freeBefore = MemoryManager_PoolUsage();
    std::thread([] {
        std::vector<void*> blocks;
        for (int i = 0; i < 300; ++i) blocks.push_back(Alloc(48));
        for (void* p : blocks) MemoryManager_Free(p);
    }).join();
    EXPECT_EQ(pool->UsedCount(), usedBefore);
    EXPECT_GE(MemoryManager_PoolUsage(), freeBefore);
    MemoryManager_ValidatePools();
}

TEST(MemoryManagerMutexTest, IsRecursiveAndExcludesOtherThreads) {
    MemoryManagerMutex_Create();
    MemoryManagerMutex_Lock();
    MemoryManagerMutex_Lock();
    bool otherGotIt = true;
    std::thread([&] {
        otherGotIt = MemoryManager_GetMutex().try_lock();
        if (otherGotIt) MemoryManager_GetMutex().unlock();
    }).join();
    EXPECT_FALSE(otherGotIt);
    MemoryManagerMutex_Unlock();
    MemoryManagerMutex_Unlock();
    EXPECT_TRUE(MemoryManager_GetMutex().try_lock());
    MemoryManager_GetMutex().unlock();
}

} // namespace

#if defined(QF_ADDRESS_SANITIZER)
namespace {
TEST_F(MemoryManagerDeathTest, SanitizerCatchesAnOverflowIntoAFreeElement) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            MemoryManager_Free(Alloc(128)); // its neighbour in address order is still free
            auto* element = static_cast<unsigned char*>(Alloc(128));
            volatile unsigned char* past = element + 128;
            *past = 1;
        },
        "use-after-poison");
}
} // namespace
#endif
