// The runner's process-wide memory manager: size-class pools for small blocks, guarded heap
// blocks for the rest, statistics and the out-of-memory report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

// Set when AddressSanitizer instruments this build (GCC and clang say so differently).
#if defined(__SANITIZE_ADDRESS__)
#define QF_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QF_ADDRESS_SANITIZER 1
#endif
#endif

void* MemoryManager_Alloc(std::uint64_t size, const char* file, int line, bool clear);
void MemoryManager_Free(void* block, bool fromRealloc = false);
void* MemoryManager_Realloc(void* block, std::uint64_t newSize, const char* file, int line, bool clear);
// Stores the result in *block only when it is a block (or the block was released by a new size
// of 0); on failure the old block stays valid and in place, and null is returned.
void* MemoryManager_ReallocInPlace(void** block, std::uint64_t newSize, const char* file, int line);
// Always a heap block, never a pool element, so the marker in front of it can be trusted.
void* MemoryManager_AllocAligned(std::uint64_t size, std::uint64_t alignment, const char* file, int line);
// Reads the bytes in front of the pointer: pass only pointers that came from this manager.
bool MemoryManager_IsBlock(const void* block);
// Callback form: called with (target, key, value) for each non-zero figure; returns the last result.
using MemoryStatsCallback = int (*)(void* target, const char* key, std::int64_t value);
int MemoryManager_GetStats(MemoryStatsCallback callback, void* target, bool quiet);
// Bytes held on the free lists of the registered pools and of the interpreter's stack pool
// (free memory, not used memory).
std::uint64_t MemoryManager_PoolUsage();
// The heap-statistics figures behind GetStats and the out-of-memory report: the system heap's
// bytes in use less the free pool elements and free member value cells; those free bytes; the
// recorded peak, raised to the total when the total is above it. Takes the manager's locks
// itself (call it with none of them held); the debugger's heap-usage service can forward here.
void MemoryManager_HeapUsage(std::int64_t* totalUsed, std::int64_t* freeBytes, std::int64_t* peak);
void MemoryManager_Init();
// Has the next `bytes` of the C heap's top backed with memory by a thread of its own, for a start
// that is about to take large blocks (a software GL driver's zero-filled textures) on the calling
// thread: their page faults, each page cleared by the system, then fall on that thread instead.
// What the heap holds is not changed. Only the blocks that come from the top afterwards gain.
void MemoryManager_BackHeapTop(std::size_t bytes);
// Hands the pages the C heap holds free back to the system. The heap keeps what a program frees
// for its next requests; one whose sizes shift as rooms come and go keeps more and more of it
// free but resident. For the moments a large part of the program's memory has just been freed
// (a room change); it walks the whole heap, so never once a frame.
void MemoryManager_ReturnFreePages();

// Ends the process for a table that the runtime cannot go on without and the system refused to
// grow or make (going on would write through the refused block): "Memory allocation failed:
// <what> (<bytes> bytes refused)" on the error stream and the output console, then abort.
[[noreturn]] void MemoryManager_StopRefused(const char* what, std::uint64_t bytes);

void* MemoryManager_AllocRaw(std::uint64_t size);
void* Mem_AllocNoThrow(std::uint64_t size);
// count x size; an overflowing product is an allocation failure.
void* Mem_AllocArray(std::uint64_t count, std::uint64_t size);
char* MemoryManager_StrDup(const char* text);
void* Mem_Realloc(void* block, std::uint64_t size);
void Mem_Free(void* block);
void Mem_FreeNoThrow(void* block);

// Tagged allocation with the caller's source position; zero-filled.
#define QF_ALLOC(size) MemoryManager_Alloc((size), __FILE__, __LINE__, true)
#define QF_ALLOC_RAW(size) MemoryManager_Alloc((size), __FILE__, __LINE__, false)
#define QF_REALLOC(block, size) MemoryManager_Realloc((block), (size), __FILE__, __LINE__, true)
#define QF_FREE(block) MemoryManager_Free((block), false)

// ---------------------------------------------------------------------------------------------
// Allocation for the global operator new family: size 0 is served as 1 byte, and a failure is
// printed on the output console (never raised as a script error); the caller throws or returns
// null.
void* MemoryManager_AllocForNew(std::uint64_t size, bool clear);
void* MemoryManager_AllocAlignedForNew(std::uint64_t size, std::uint64_t alignment);

// ---------------------------------------------------------------------------------------------
// "MemoryManagerMutex": the process-wide lock of the string and value code around reference
// count releases. The manager itself never takes it. Recursive, like the runner's other locks.
std::recursive_mutex& MemoryManager_GetMutex();
void MemoryManagerMutex_Create();
void MemoryManagerMutex_Lock();
void MemoryManagerMutex_Unlock();

// ---------------------------------------------------------------------------------------------
// Fixed-size block pools. A chunk is one heap block: a 16-byte header (next chunk, owning pool)
// and then the element area; chunks are never returned to the heap.
class CBucketBase {
public:
    // Walks the free list; an element outside every chunk of the pool stops the process.
    virtual bool Validate() = 0;
    virtual std::size_t ElementSize() = 0;
    // Returns one element; false (and nothing changed) when an unregistered pool does not own it.
    virtual bool Release(void* block) = 0;

    // For the users of the unregistered pools, who drive the pool under its own lock.
    std::mutex& Lock() { return m_lock; }
    // Pops a free element, adding a chunk when the list is empty; null when the heap refuses the
    // chunk (nothing is reported: report after letting go of the lock). Caller holds Lock().
    void* PopLocked(bool clear);
    // Pushes an element back. Caller holds Lock().
    void PushLocked(void* element);
    // Adds one chunk and pushes its elements; false when the heap refuses. Caller holds Lock().
    bool AddChunkLocked();
    // Lock + PopLocked; a refused chunk is reported as an allocation failure after unlocking.
    void* Acquire(bool clear);
    // True when the element lies inside one of this pool's chunks. Caller holds Lock().
    bool OwnsLocked(const void* element) const;

    // Elements handed out / free. The general allocator moves the registered pools' elements to
    // and from small per-thread caches in batches, so for those pools these figures move in steps
    // (cached elements count as handed out here); MemoryManager_PoolUsage counts them as free.
    // Free elements of a registered pool are on its free list or in batches waiting in its shards.
    int UsedCount() const;
    int FreeCount() const;

protected:
    constexpr CBucketBase(std::size_t elementSize, std::size_t poolBytes, bool registered, int sizeClass)
        : m_elementSize(elementSize), m_poolBytes(poolBytes), m_registered(registered), m_sizeClass(sizeClass) {}
    bool ValidateImpl();
    bool ReleaseImpl(void* block);

private:
    friend struct MemoryManagerPoolAccess; // the per-thread element caches of the general allocator
    // Moves `want` free elements, or fewer when the list runs out (adding a chunk when none is
    // free), onto a chain from head to tail ending in null; elements still in address order are
    // taken on up to a page boundary. Returns how many, 0 when the heap refuses the chunk.
    std::size_t TakeChainLocked(std::size_t want, void*& head, void*& tail);
    // Puts a chain of `count` elements from head to tail back on the free list.
    void GiveChainLocked(void* head, void* tail, std::size_t count);

    void* m_chunks = nullptr;   // newest first, linked through the first word of each chunk
    void* m_freeList = nullptr; // threaded through the first 8 bytes of each free element
    int m_usedCount = 0;        // elements off m_freeList (the shards' batches included)
    int m_freeCount = 0;        // elements on m_freeList
    std::mutex m_lock;
    std::size_t m_elementSize;
    std::size_t m_poolBytes;
    bool m_registered;
    int m_sizeClass; // index among the registered pools; -1 for the others
};

template <std::size_t ElementBytes, std::size_t PoolBytes, bool Registered> class CBucket final : public CBucketBase {
    static_assert(ElementBytes >= 8 && ElementBytes % 8 == 0, "elements hold the free-list link");
    static_assert(PoolBytes / ElementBytes >= 2, "a chunk holds at least one element");

public:
    constexpr CBucket() : CBucketBase(ElementBytes, PoolBytes, Registered, SizeClass()) {}
    bool Validate() override { return ValidateImpl(); }
    std::size_t ElementSize() override { return ElementBytes; }
    bool Release(void* block) override { return ReleaseImpl(block); }

private:
    static constexpr int SizeClass() {
        if (!Registered) return -1;
        if (ElementBytes == 16384) return 7;
        int index = 0;
        for (std::size_t e = 8; e < ElementBytes; e *= 2) ++index;
        return index;
    }
};

// The two pools that the general allocator does not serve: their elements never reach
// MemoryManager_Free.
using ValueCellBucket = CBucket<16, 1048576, false>;  // member value cells of objects
using VMStackBucket = CBucket<32768, 1048576, false>; // the interpreter's value stacks
ValueCellBucket& MemoryManager_ValueCellPool();
VMStackBucket& MemoryManager_VMStackPool();

// The registered pool that serves a request of this size, or null when the heap serves it.
CBucketBase* MemoryManager_PoolForSize(std::uint64_t size);
// Validates every pool (diagnostics and tests; the runner does not call it).
void MemoryManager_ValidatePools();
extern int g_MemoryManager_PoolCorrupt;            // set to 1 by a failed validation
extern std::int64_t g_MemoryManager_ValidateCount; // free elements checked by validations

// Heap-block figures of the manager itself (under the heap lock).
struct MemoryManagerCounters {
    std::int64_t bytesInUse;
    std::int64_t peakBytes;
    std::int32_t liveBlocks;
    std::int32_t poolChunks; // heap blocks that are pool chunks (counted in liveBlocks too)
};
MemoryManagerCounters MemoryManager_GetCounters();
// Diagnostics: where the heap blocks in use were asked for (a request that no size class serves,
// and the pools' chunks; not the pools' elements). From MemoryManager_TraceSites(true) on, each
// new heap block is counted to its site, the return addresses of the frames that asked for it
// (innermost first, the manager's own among them): each takes a backtrace then, so only for a
// diagnostic run. Off, a heap block costs one load more. Blocks made while it was off have no site.
constexpr int kMemoryManagerSiteFrames = 10;
struct MemoryManagerSite {
    void* frames[kMemoryManagerSiteFrames]; // null past the last
    std::int64_t bytes;
    std::int32_t blocks;
};
void MemoryManager_TraceSites(bool on);
// The sites that hold blocks now, the most bytes first, at most `max` written; returns how many
// sites hold blocks.
int MemoryManager_SitesInUse(MemoryManagerSite* out, int max);

// The allocation requests the calling thread has made so far (every size, pool or heap; a
// reallocation that moves counts once): what a benchmark takes the difference of.
std::int64_t MemoryManager_ThreadRequests();

// Test hooks: the next `count` system-heap requests fail; a runtime request for a block of its own
// of 64 KiB or more (not operator new) that would take the heap past `bytes` fails as a refusing
// system heap would (0 lifts it: a fuzz target's process has a memory limit of its own, and a
// script may ask for more than that); the pool switch without Init; and a probe that every manager
// lock is free right now (false when another thread holds one).
void MemoryManager_TestFailHeapRequests(int count);
void MemoryManager_TestSetHeapCeiling(std::uint64_t bytes);
void MemoryManager_TestSetPoolSwitch(bool on);
bool MemoryManager_TestLocksFree();

// Counted refusals, the fault-injection switch of the tests: from the call on, the calling
// thread's allocation requests are counted from 1 (every size, pool or heap block, aligned ones,
// the new block of a reallocation that moves, the elements of the value-cell and value-stack
// pools; operator new's only with `withNew`), and request number `nth` is refused as a system out
// of memory would refuse it, reported as every refusal is; with `andAfter` every later one too.
// Other threads are neither counted nor refused. `nth` 0 lifts it. While a thread counts, the other
// threads' small requests take the manager's slower path as well (tests only).
void MemoryManager_TestRefuseRequests(std::int64_t nth, bool andAfter, bool withNew = false);
// For the runtime's users of the C heap (which keep their blocks there so that a growing block can
// grow in place): true when the calling thread's counted refusals refuse the request they are
// about to make (it is counted as one of the manager's own). Always false outside tests.
bool MemoryManager_TestRefusesOutsideRequest();
// The refusal report of the manager, for a request of `size` bytes that the C heap refused (or the
// test switch above): the figures and "Memory allocation failed: Attempting to allocate <size>
// bytes" as an error report.
void MemoryManager_ReportRefused(std::uint64_t size);
// The calling thread's requests counted, and refused, since its last MemoryManager_TestRefuseRequests.
std::int64_t MemoryManager_TestRequestsCounted();
std::int64_t MemoryManager_TestRequestsRefused();
