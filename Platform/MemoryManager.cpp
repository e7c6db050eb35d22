// The runner's memory manager. Every piece of state here is constant-initialised: the global
// operator new reaches this file before main and before any dynamic initialiser has run, and
// after static destructors have run.
//
// Sections:
//   Sanitizer support             poisoning of free pool elements
//   Heap blocks and statistics    guarded heap blocks, their header and the byte counts
//   Where heap blocks came from   the diagnostic table of sites, off unless asked for
//   Chunk-range table             which pool owns an address
//   The pools                     the size classes of the general allocator
//   Per-thread element caches     the caches in front of the pools
//   The out-of-memory report      the figures and the failure message
//   CBucketBase                   fixed-size block pools: chunks, free lists, validation
//   Operations                    allocate, free, reallocate, aligned blocks, statistics
//   "MemoryManagerMutex"          the process-wide lock of the value code
//   Pools for their users ...     registration, diagnostics and test hooks
#include "Platform/MemoryManager.h"

#include "Platform/Report.h"

#include "Host/Sys/FilePages.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <malloc.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unistd.h>

#if defined(QF_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
// From the sanitizer runtime's allocator interface (not every compiler ships its header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

const char kMM_SourceTag[] = "Platform/MemoryManager.cpp";
const char kMM_HeaderTag[] = "Platform/MemoryManager.h";

constexpr std::uint32_t kMM_GuardA = 0xdeadc0de;
constexpr std::uint32_t kMM_GuardB = 0xbaadb00b;
constexpr std::uint32_t kMM_AlignMarker = 0x1234abcd;
constexpr std::uint32_t kMM_AlignDistanceBit = 0x80000000u;
constexpr std::uint64_t kMM_HeaderBytes = 32;
constexpr std::size_t kMM_ChunkHeaderBytes = 16;
constexpr std::size_t kMM_HugePageBytes = 2u << 20;
constexpr std::size_t kMM_StripeCount = 32;
constexpr std::size_t kMM_TableInitialPairs = 16;
constexpr std::uintptr_t kMM_CarvePageBytes = 4096;

// ---------------------------------------------------------------------------------------------
// Sanitizer support: free pool elements (and the slack of a chunk) are poisoned, so that an
// overflow out of a live element into free memory is still reported.
inline void MM_Poison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#if defined(QF_ADDRESS_SANITIZER)
    ASAN_POISON_MEMORY_REGION(p, n);
#endif
}
inline void MM_Unpoison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#if defined(QF_ADDRESS_SANITIZER)
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}

inline std::uint32_t MM_Read32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline std::uint64_t MM_Read64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void MM_Write32(unsigned char* p, std::uint32_t v) {
    std::memcpy(p, &v, sizeof v);
}
inline void MM_Write64(unsigned char* p, std::uint64_t v) {
    std::memcpy(p, &v, sizeof v);
}

// Free-list links of elements that are on the list (and so poisoned).
inline void* MM_ReadFreeLink(void* element) {
    MM_Unpoison(element, sizeof(void*));
    void* next;
    std::memcpy(&next, element, sizeof next);
    MM_Poison(element, sizeof(void*));
    return next;
}

inline void MM_WriteFreeLink(void* element, void* next) {
    MM_Unpoison(element, sizeof(void*));
    std::memcpy(element, &next, sizeof next);
    MM_Poison(element, sizeof(void*));
}

// ---------------------------------------------------------------------------------------------
// Heap blocks and statistics.
constinit std::atomic<bool> s_mmPoolSwitch{false};
// The pool switch as the path of a hit in a thread's cache reads it: off as well while a thread
// counts its requests for refusal, so that every request of that thread reaches the count.
constinit std::atomic<bool> s_mmFastPools{false};
constinit std::mutex s_mmHeapLock;
// The byte counters: kept three ways (two 64-bit, one 32-bit), all under the heap lock.
constinit std::int64_t s_mmBytesInUse = 0;
constinit std::int64_t s_mmBytesInUseTotal = 0;
constinit std::uint32_t s_mmBytesInUse32 = 0;
constinit std::int64_t s_mmPeakBytes = 0;
constinit std::int32_t s_mmLiveBlocks = 0;
constinit std::atomic<int> s_mmFailInjection{0};
// Blocks of their own that would take the heap past this many bytes are refused (0: no ceiling);
// set by fuzz targets.
constinit std::atomic<std::uint64_t> s_mmHeapCeiling{0};

struct alignas(64) MMStripeLock {
    std::mutex lock;
};
constinit MMStripeLock s_mmStripes[kMM_StripeCount];

inline std::size_t MM_StripeOf(const void* p) {
    auto a = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
    return static_cast<std::size_t>((((a >> 8) ^ a) * 7u) & (kMM_StripeCount - 1));
}

inline bool MM_HasGuards(const unsigned char* p) {
    return MM_Read32(p - 20) == kMM_GuardA && MM_Read32(p - 16) == kMM_GuardB;
}
// The distance back to the underlying block when p carries the aligned marker, else 0.
inline std::uint32_t MM_AlignDistance(const unsigned char* p) {
    std::uint32_t word = MM_Read32(p - 4);
    if ((word & kMM_AlignDistanceBit) == 0 || MM_Read32(p - 8) != kMM_AlignMarker) return 0;
    return word & ~kMM_AlignDistanceBit;
}

// ---------------------------------------------------------------------------------------------
// Where heap blocks came from. While the trace is on, each new heap block keeps in the last word
// of its header the number of its site in a table of the system heap's own, which counts the
// bytes and blocks of each site; 0 is a block made while the trace was off. (The aligned-block
// test reads that word too, but only with bit 31 set and the marker before it: a site number has
// neither.) A site is the chain of return addresses that asked for the block.
constinit std::atomic<bool> s_mmTraceSites{false};
constinit std::mutex s_mmSiteLock;
constexpr std::uint32_t kMM_SiteSlots = 1u << 14; // a power of two, at most half of it used
constexpr int kMM_SiteSkip = 1;                   // the recording function's own frame
struct MMSite {
    void* frames[kMemoryManagerSiteFrames];
    std::uint64_t hash;
    std::int64_t bytes;
    std::int32_t blocks;
    bool used;
};
constinit MMSite* s_mmSites = nullptr; // kMM_SiteSlots entries, made on the first trace
constinit std::uint32_t s_mmSiteCount = 0;

// Kept at the end of the file, out of the way of the hot paths' code.
std::uint32_t MM_TraceSite(std::uint64_t size);
void MM_UntraceSite(std::uint32_t at, std::int64_t size);

// A system-heap block with the guard header; nothing is reported on failure.
void* MMHeap_Alloc(std::uint64_t size, bool clear) {
    if (size > UINT64_MAX - kMM_HeaderBytes || size + kMM_HeaderBytes > SIZE_MAX) return nullptr;
    if (s_mmFailInjection.load(std::memory_order_relaxed) > 0 &&
        s_mmFailInjection.fetch_sub(1, std::memory_order_relaxed) > 0)
        return nullptr;
    auto total = static_cast<std::size_t>(size + kMM_HeaderBytes);
    auto* raw = static_cast<unsigned char*>(clear ? std::calloc(1, total) : std::malloc(total));
    if (!raw) return nullptr;
    // The first 8 bytes hold the full size (the 32-bit field alone would lose blocks of 4 GiB
    // and more); the 32-bit field keeps the low half.
    MM_Write64(raw, size);
    MM_Write32(raw + 8, static_cast<std::uint32_t>(size));
    MM_Write32(raw + 12, kMM_GuardA);
    MM_Write32(raw + 16, kMM_GuardB);
    MM_Write64(raw + 20, 0);
    MM_Write32(raw + 28,
               __builtin_expect(s_mmTraceSites.load(std::memory_order_relaxed), false) ? MM_TraceSite(size) : 0);
    {
        std::lock_guard<std::mutex> guard(s_mmHeapLock);
        auto s = static_cast<std::int64_t>(size);
        s_mmBytesInUse += s;
        s_mmBytesInUseTotal += s;
        s_mmBytesInUse32 += static_cast<std::uint32_t>(size);
        if (s_mmBytesInUse > s_mmPeakBytes) s_mmPeakBytes = s_mmBytesInUse;
        ++s_mmLiveBlocks;
    }
    return raw + kMM_HeaderBytes;
}

void MMHeap_Release(void* block) {
    auto* p = static_cast<unsigned char*>(block);
    if (std::uint32_t distance = MM_AlignDistance(p)) p -= distance;
    if (!MM_HasGuards(p)) {
        // Memory the system heap gave directly. The runner allocates everything through the
        // manager, so this is a caller's mistake worth catching in debug builds.
        assert(!"MemoryManager_Free of a block the manager did not allocate");
        std::free(p);
        return;
    }
    auto size = static_cast<std::int64_t>(MM_Read64(p - kMM_HeaderBytes));
    if (const std::uint32_t site = MM_Read32(p - 4); __builtin_expect(site != 0, false)) MM_UntraceSite(site, size);
    {
        std::lock_guard<std::mutex> guard(s_mmHeapLock);
        s_mmBytesInUse -= size;
        s_mmBytesInUseTotal -= size;
        s_mmBytesInUse32 -= static_cast<std::uint32_t>(size);
        --s_mmLiveBlocks;
    }
    std::free(p - kMM_HeaderBytes);
}

// ---------------------------------------------------------------------------------------------
// Chunk-range table: sorted (first byte, last byte) pairs of the registered pools' chunks.
// Lookups run on every release, from every thread, so they take no lock: the table is read
// under a sequence counter and retried when a registration ran meanwhile. A grown table leaves
// the old array in place (linked from the new one) so that a reader still in it stays safe.
// Array layout: [0] previous array, [1] capacity in pairs, then 2 x capacity addresses.
constinit std::mutex s_mmTableLock;
constinit std::atomic<std::uintptr_t*> s_mmTable{nullptr};
constinit std::atomic<std::size_t> s_mmTablePairs{0};
constinit std::atomic<std::uint64_t> s_mmTableSeq{0};

inline std::uintptr_t MMTable_Load(std::uintptr_t* table, std::size_t index) {
    return std::atomic_ref<std::uintptr_t>(table[2 + index]).load(std::memory_order_relaxed);
}
inline void MMTable_Store(std::uintptr_t* table, std::size_t index, std::uintptr_t value) {
    std::atomic_ref<std::uintptr_t>(table[2 + index]).store(value, std::memory_order_relaxed);
}

std::uintptr_t* MMTable_NewArray(std::uintptr_t* previous, std::size_t capacity) {
    auto* table = static_cast<std::uintptr_t*>(std::calloc(2 + 2 * capacity, sizeof(std::uintptr_t)));
    if (!table) return nullptr;
    table[0] = reinterpret_cast<std::uintptr_t>(previous);
    table[1] = capacity;
    return table;
}

// Called with the owning pool's lock held; takes the table lock.
bool MMTable_Register(std::uintptr_t first, std::uintptr_t last) {
    std::lock_guard<std::mutex> guard(s_mmTableLock);
    std::uintptr_t* table = s_mmTable.load(std::memory_order_relaxed);
    std::size_t pairs = s_mmTablePairs.load(std::memory_order_relaxed);
    if (!table || pairs + 1 >= table[1]) {
        std::size_t capacity = table ? table[1] * 3 / 2 : kMM_TableInitialPairs;
        std::uintptr_t* grown = MMTable_NewArray(table, capacity);
        if (!grown) return false;
        for (std::size_t i = 0; i < 2 * pairs; ++i) grown[2 + i] = table[2 + i];
        s_mmTable.store(grown, std::memory_order_release);
        table = grown;
    }
    std::uint64_t seq = s_mmTableSeq.load(std::memory_order_relaxed);
    s_mmTableSeq.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    std::size_t at = 0;
    while (at < pairs && MMTable_Load(table, 2 * at) <= first) ++at;
    for (std::size_t i = 2 * pairs; i > 2 * at; --i) MMTable_Store(table, i + 1, MMTable_Load(table, i - 1));
    MMTable_Store(table, 2 * at, first);
    MMTable_Store(table, 2 * at + 1, last);
    s_mmTablePairs.store(pairs + 1, std::memory_order_relaxed);
    s_mmTableSeq.store(seq + 2, std::memory_order_release);
    return true;
}

// The registered pool whose chunk holds the address, or null; *first and *last get the chunk's
// range when given.
CBucketBase* MMTable_Find(const void* block, std::uintptr_t* first = nullptr, std::uintptr_t* last = nullptr) {
    auto address = reinterpret_cast<std::uintptr_t>(block);
    for (;;) {
        std::uint64_t seq = s_mmTableSeq.load(std::memory_order_acquire);
        if (seq & 1) continue;
        std::uintptr_t* table = s_mmTable.load(std::memory_order_acquire);
        if (!table) return nullptr;
        std::size_t entries = 2 * s_mmTablePairs.load(std::memory_order_relaxed);
        // First entry of the sequence first, last, first, last, ... not below the address.
        std::size_t lo = 0, hi = entries;
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            if (MMTable_Load(table, mid) < address)
                lo = mid + 1;
            else
                hi = mid;
        }
        bool inside = lo < entries && (lo & 1);
        std::uintptr_t chunk = inside ? MMTable_Load(table, lo - 1) : 0;
        std::uintptr_t chunkLast = inside ? MMTable_Load(table, lo) : 0;
        std::atomic_thread_fence(std::memory_order_acquire);
        if (s_mmTableSeq.load(std::memory_order_relaxed) != seq) continue;
        if (!chunk) return nullptr;
        if (first) *first = chunk;
        if (last) *last = chunkLast;
        CBucketBase* owner;
        std::memcpy(&owner, reinterpret_cast<const unsigned char*>(chunk) + sizeof(void*), sizeof owner);
        return owner;
    }
}

// ---------------------------------------------------------------------------------------------
// The pools. The largest class (instances) takes chunks of a huge page's worth of elements (see
// AddChunkLocked). Each pool has cache lines of its own: threads on different
// classes would otherwise take turns at one line holding two pools' locks.
alignas(64) constinit CBucket<8, 131072, true> s_mmPool8;
alignas(64) constinit CBucket<16, 262144, true> s_mmPool16;
alignas(64) constinit CBucket<32, 262144, true> s_mmPool32;
alignas(64) constinit CBucket<64, 524288, true> s_mmPool64;
alignas(64) constinit CBucket<128, 524288, true> s_mmPool128;
alignas(64) constinit CBucket<256, 1048576, true> s_mmPool256;
alignas(64) constinit CBucket<512, 2097152, true> s_mmPool512;
alignas(64) constinit CBucket<16384, 262144, true> s_mmPool16K;
alignas(64) constinit ValueCellBucket s_mmValueCells;
alignas(64) constinit VMStackBucket s_mmVMStacks;

constinit CBucketBase* const s_mmAllPools[10] = {&s_mmPool8,      &s_mmPool16,  &s_mmPool32,  &s_mmPool64,
                                                 &s_mmPool128,    &s_mmPool256, &s_mmPool512, &s_mmPool16K,
                                                 &s_mmValueCells, &s_mmVMStacks};

// ---------------------------------------------------------------------------------------------
// Per-thread element caches of the registered pools. The general allocator takes elements from
// and returns them to a small cache of the calling thread, so that a small request or release
// takes no lock at all most of the time. Cached elements are free: they are poisoned, they count
// as free in MemoryManager_PoolUsage, and a thread's cache goes back to the pools when it ends.
//
// A cache trades whole batches, never single elements: each class holds an active list of up to
// one batch and one full batch kept back. A release that finds the active list full keeps it
// back and starts a new one (handing the batch kept back before to the pool); a request that
// finds it empty takes the batch kept back, or else a batch from the pool. A thread whose holding
// swings around one count therefore trades nothing, and at most two batches are parked per class.
// Every batch knows its head, tail and count, so a trade is a few pointer moves: the old caches
// walked the chain given or taken (128 elements, each last written by whichever core freed it)
// under the one pool lock, and four threads on one size queued there.
//
// Free batches wait in shards of the pool, one lock each: a thread gives to and takes from the
// shard it was assigned, so that it gets its own elements back (still in its core's cache) and
// does not meet other threads on a lock. When its shard is empty it takes from the pool's free
// list, and when that is empty too from another thread's shard (a thread that only releases
// must not leave one that only allocates asking for new chunks); see MM_TakeBatch.
constexpr int kMM_ClassCount = 8;
constexpr std::size_t kMM_ClassSizes[kMM_ClassCount] = {8, 16, 32, 64, 128, 256, 512, 16384};
// Elements per batch: 128 (64 of the 512-byte class, 2 of the 16,384-byte one), for at most about
// 200 KB parked per thread.
constexpr std::uint32_t kMM_BatchSizes[kMM_ClassCount] = {128, 128, 128, 128, 128, 128, 64, 2};
constexpr std::size_t kMM_ShardCount = 16;
constexpr std::uint32_t kMM_ShardInitialBatches = 16;
constinit CBucketBase* const s_mmClassPools[kMM_ClassCount] = {&s_mmPool8,   &s_mmPool16,  &s_mmPool32,  &s_mmPool64,
                                                               &s_mmPool128, &s_mmPool256, &s_mmPool512, &s_mmPool16K};

inline int MM_ClassOf(std::uint64_t size) {
    if (size <= 8) return 0;
    if (size <= 512) return 64 - __builtin_clzll(size - 1) - 3;
    return size == 16384 ? 7 : -1;
}

// The class of a request of 1 to 512 bytes by its size in 8-byte words: one load instead of the
// bit scan, on the path every small request takes.
struct MMSmallClasses {
    std::uint8_t byWords[65];
    constexpr MMSmallClasses() : byWords{} {
        for (int words = 1; words <= 64; ++words) {
            int c = 0;
            while ((8 << c) < words * 8) ++c;
            byWords[words] = static_cast<std::uint8_t>(c);
        }
    }
};
constexpr MMSmallClasses kMM_SmallClasses;
inline int MM_SmallClassOf(std::uint64_t size) {
    return kMM_SmallClasses.byWords[(size + 7) >> 3];
}

// A null-terminated chain of free elements from head to tail.
struct MMBatch {
    void* head;
    void* tail;
    std::uint32_t count;
};

struct alignas(64) MMShard {
    std::mutex lock;
    std::atomic<std::int32_t> elements{0}; // of all its batches; read without the lock
    MMBatch* batches = nullptr;            // a stack, from the C heap (never from the pools)
    std::uint32_t size = 0;
    std::uint32_t capacity = 0;
};
constinit MMShard s_mmShards[kMM_ClassCount][kMM_ShardCount]{};
// Live threads per shard (under the cache registry lock): a new thread takes the least used one,
// so that up to one thread per shard never shares.
constinit std::uint32_t s_mmShardThreads[kMM_ShardCount]{};

std::int32_t MM_ShardElements(int c) {
    std::int32_t sum = 0;
    for (const MMShard& shard : s_mmShards[c]) sum += shard.elements.load(std::memory_order_relaxed);
    return sum;
}

bool MM_ShardPop(MMShard& shard, MMBatch& batch) {
    if (shard.elements.load(std::memory_order_relaxed) == 0) return false;
    std::lock_guard<std::mutex> guard(shard.lock);
    if (shard.size == 0) return false;
    batch = shard.batches[--shard.size];
    shard.elements.store(shard.elements.load(std::memory_order_relaxed) - static_cast<std::int32_t>(batch.count),
                         std::memory_order_relaxed);
    return true;
}

// False when its stack cannot grow (the C heap refused).
bool MM_ShardPush(MMShard& shard, const MMBatch& batch) {
    std::lock_guard<std::mutex> guard(shard.lock);
    if (shard.size == shard.capacity) {
        std::uint32_t capacity = shard.capacity ? shard.capacity * 2 : kMM_ShardInitialBatches;
        auto* grown = static_cast<MMBatch*>(std::realloc(shard.batches, capacity * sizeof(MMBatch)));
        if (!grown) return false;
        shard.batches = grown;
        shard.capacity = capacity;
    }
    shard.batches[shard.size++] = batch;
    shard.elements.store(shard.elements.load(std::memory_order_relaxed) + static_cast<std::int32_t>(batch.count),
                         std::memory_order_relaxed);
    return true;
}

// The active list's length is not kept as such: a request adds one to `takes` and a release one
// to `puts`, and the list holds puts - takes. A request then writes one counter word and a release
// another, where a count of its own and the thread's request count were two writes to memory on
// every request, each waiting on the last; `takes` doubles as the thread's request count (see
// MemoryManager_ThreadRequests). Trades move `puts` only. Written by the owning thread alone, read
// by others for the figures.
struct MMClassCache {
    void* head;                       // the active list, last released first, ending in null
    std::atomic<std::uint64_t> takes; // requests served from this cache since the thread began
    std::atomic<std::uint64_t> puts;  // takes + the active list's length
    std::uint32_t limit;              // the batch size; 0 until the cache is registered
    void* tail;                       // the active list's last element, while it has one
    void* spareHead;                  // the full batch kept back, or null
    void* spareTail;
    std::atomic<std::uint32_t> spareCount;
};
static_assert(sizeof(MMClassCache) == 64, "a class's cache is found by a shift");

inline std::uint32_t MM_ActiveCount(const MMClassCache& cc) {
    return static_cast<std::uint32_t>(cc.puts.load(std::memory_order_relaxed) -
                                      cc.takes.load(std::memory_order_relaxed));
}
inline void MM_SetActiveCount(MMClassCache& cc, std::uint32_t count) {
    cc.puts.store(cc.takes.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
}

struct MMThreadCache {
    MMClassCache cls[kMM_ClassCount];
    // The chunk of the last pool release looked up in the table (chunks are never released).
    std::uintptr_t rangeFirst;
    std::uintptr_t rangeSpan;
    CBucketBase* rangeOwner;
    MMClassCache* rangeCache; // the owner's class in this cache: a release reads no pool object
    int rangeClass;           // and its class, for the element size
    MMThreadCache* prev;
    MMThreadCache* next;
    std::uint32_t shard;
    bool registered;
    bool dead; // the thread is ending: its elements go straight to the pools
};
constinit thread_local MMThreadCache t_mmCache __attribute__((tls_model("initial-exec"))){};
// Requests made by this thread that no class cache served (heap blocks, refusals, requests of a
// thread whose cache has gone); with the caches' `takes`, every request of the thread.
constinit thread_local std::int64_t t_mmRequests __attribute__((tls_model("initial-exec"))) = 0;

constinit std::mutex s_mmCacheRegistryLock;
constinit MMThreadCache* s_mmCacheRegistry = nullptr;

} // namespace

struct MemoryManagerPoolAccess {
    static int Class(const CBucketBase* pool) { return pool->m_sizeClass; }
    // Without `grow`, 0 when the free list is empty (no chunk is added).
    static std::size_t Take(CBucketBase* pool, std::size_t want, void*& head, void*& tail, bool grow) {
        if (!grow && !pool->m_freeList) return 0;
        return pool->TakeChainLocked(want, head, tail);
    }
    static void Give(CBucketBase* pool, void* head, void* tail, std::size_t count) {
        pool->GiveChainLocked(head, tail, count);
    }
};

namespace {

// Hands a batch to the thread's shard, or (when the shard cannot grow) to the pool's free list.
void MM_GiveBatch(const MMThreadCache& tc, int c, const MMBatch& batch) {
    if (batch.count == 0 || MM_ShardPush(s_mmShards[c][tc.shard], batch)) return;
    CBucketBase* pool = s_mmClassPools[c];
    std::lock_guard<std::mutex> guard(pool->Lock());
    MemoryManagerPoolAccess::Give(pool, batch.head, batch.tail, batch.count);
}

// A batch for an empty active list: the thread's shard; the pool's free list while it has
// elements (a new chunk's come in whole pages of their own); the other shards in turn; and only
// then a new chunk. Taking from another shard splits pages between threads, so it comes after the
// free list. False when the heap refuses the chunk.
bool MM_TakeBatch(const MMThreadCache& tc, int c, MMBatch& batch) {
    if (MM_ShardPop(s_mmShards[c][tc.shard], batch)) return true;
    CBucketBase* pool = s_mmClassPools[c];
    const std::uint32_t want = tc.cls[c].limit;
    {
        std::lock_guard<std::mutex> guard(pool->Lock());
        batch.count =
            static_cast<std::uint32_t>(MemoryManagerPoolAccess::Take(pool, want, batch.head, batch.tail, false));
        if (batch.count != 0) return true;
    }
    for (std::size_t i = 1; i < kMM_ShardCount; ++i)
        if (MM_ShardPop(s_mmShards[c][(tc.shard + i) % kMM_ShardCount], batch)) return true;
    std::lock_guard<std::mutex> guard(pool->Lock());
    batch.count = static_cast<std::uint32_t>(MemoryManagerPoolAccess::Take(pool, want, batch.head, batch.tail, true));
    return batch.count != 0;
}

void MM_CacheRetire(MMThreadCache& tc) {
    tc.dead = true;
    for (int c = 0; c < kMM_ClassCount; ++c) {
        MMClassCache& cc = tc.cls[c];
        cc.limit = 0;
        MM_GiveBatch(tc, c, MMBatch{cc.head, cc.tail, MM_ActiveCount(cc)});
        MM_GiveBatch(tc, c, MMBatch{cc.spareHead, cc.spareTail, cc.spareCount.load(std::memory_order_relaxed)});
        cc.head = cc.spareHead = nullptr;
        MM_SetActiveCount(cc, 0);
        cc.spareCount.store(0, std::memory_order_relaxed);
    }
    if (!tc.registered) return;
    std::lock_guard<std::mutex> guard(s_mmCacheRegistryLock);
    --s_mmShardThreads[tc.shard];
    if (tc.prev)
        tc.prev->next = tc.next;
    else
        s_mmCacheRegistry = tc.next;
    if (tc.next) tc.next->prev = tc.prev;
    tc.prev = tc.next = nullptr;
    tc.registered = false;
}

struct MMThreadCacheExit {
    bool armed = false;
    ~MMThreadCacheExit() {
        if (armed) MM_CacheRetire(t_mmCache);
    }
};
thread_local MMThreadCacheExit t_mmCacheExit;

// False when the thread is ending: the caller goes to the pool directly.
bool MM_CacheRegister(MMThreadCache& tc) {
    if (tc.registered) return true;
    if (tc.dead) return false;
    tc.registered = true;
    t_mmCacheExit.armed = true;
    {
        std::lock_guard<std::mutex> guard(s_mmCacheRegistryLock);
        tc.shard = 0;
        for (std::uint32_t s = 1; s < kMM_ShardCount; ++s)
            if (s_mmShardThreads[s] < s_mmShardThreads[tc.shard]) tc.shard = s;
        ++s_mmShardThreads[tc.shard];
        tc.prev = nullptr;
        tc.next = s_mmCacheRegistry;
        if (s_mmCacheRegistry) s_mmCacheRegistry->prev = &tc;
        s_mmCacheRegistry = &tc;
    }
    for (int c = 0; c < kMM_ClassCount; ++c) tc.cls[c].limit = kMM_BatchSizes[c];
    return true;
}

// The calling thread's class caches, the address taken once: addressed through the thread
// pointer, the compiler loads relative to it and then works the address out again for the stores,
// on the path every small request takes.
inline MMClassCache* MM_ThreadClassCaches() {
    MMClassCache* classes = t_mmCache.cls;
    asm("" : "+r"(classes));
    return classes;
}

[[gnu::noinline, gnu::returns_nonnull]] void* MM_ClearElement(void* element, int c) {
    return std::memset(element, 0, kMM_ClassSizes[c]);
}

// Pops from the active list of class c (cc); counts the request (in `takes`) when it is served.
inline void* MM_CachePop(MMClassCache& cc, int c, bool clear) {
    void* element = cc.head;
    if (!element) return nullptr;
    MM_Unpoison(element, kMM_ClassSizes[c]);
    std::memcpy(&cc.head, element, sizeof(void*));
    cc.takes.store(cc.takes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return clear ? MM_ClearElement(element, c) : element;
}

// Pushes onto the active list of class c (cc) when it has room; false when it is full (or not
// registered).
inline bool MM_CacheTryPush(MMClassCache& cc, [[maybe_unused]] int c, void* block) {
    const std::uint64_t puts = cc.puts.load(std::memory_order_relaxed);
    const auto count = static_cast<std::uint32_t>(puts - cc.takes.load(std::memory_order_relaxed));
    if (count >= cc.limit) return false;
    std::memcpy(block, &cc.head, sizeof(void*));
    cc.head = block;
    if (count == 0) cc.tail = block;
    cc.puts.store(puts + 1, std::memory_order_relaxed);
    MM_Poison(block, kMM_ClassSizes[c]);
    return true;
}

[[gnu::noinline]] void* MM_CacheAllocSlow(MMThreadCache& tc, int c, bool clear) {
    CBucketBase* pool = s_mmClassPools[c];
    if (!MM_CacheRegister(tc)) {
        ++t_mmRequests;
        std::lock_guard<std::mutex> guard(pool->Lock());
        return pool->PopLocked(clear);
    }
    MMClassCache& cc = tc.cls[c];
    if (cc.spareHead) {
        cc.head = cc.spareHead;
        cc.tail = cc.spareTail;
        MM_SetActiveCount(cc, cc.spareCount.load(std::memory_order_relaxed));
        cc.spareHead = nullptr;
        cc.spareCount.store(0, std::memory_order_relaxed);
    } else {
        MMBatch batch;
        if (!MM_TakeBatch(tc, c, batch)) {
            ++t_mmRequests; // refused, but made
            return nullptr;
        }
        cc.head = batch.head;
        cc.tail = batch.tail;
        MM_SetActiveCount(cc, batch.count);
    }
    return MM_CachePop(cc, c, clear);
}

[[gnu::noinline]] void MM_CacheFreeSlow(MMThreadCache& tc, CBucketBase* pool, int c, void* block) {
    if (!MM_CacheRegister(tc)) {
        pool->Release(block);
        return;
    }
    MMClassCache& cc = tc.cls[c];
    if (MM_ActiveCount(cc) >= cc.limit) {
        // The active list is a full batch: keep it back, handing on the one kept back before.
        if (cc.spareHead)
            MM_GiveBatch(tc, c, MMBatch{cc.spareHead, cc.spareTail, cc.spareCount.load(std::memory_order_relaxed)});
        cc.spareHead = cc.head;
        cc.spareTail = cc.tail;
        cc.spareCount.store(MM_ActiveCount(cc), std::memory_order_relaxed);
        cc.head = nullptr;
        MM_SetActiveCount(cc, 0);
    }
    MM_CacheTryPush(cc, c, block);
}

inline void MM_CachePush(MMThreadCache& tc, CBucketBase* pool, void* block) {
    int c = MemoryManagerPoolAccess::Class(pool);
    if (!MM_CacheTryPush(tc.cls[c], c, block)) MM_CacheFreeSlow(tc, pool, c, block);
}

// The registered pool owning the address, through the thread's last-chunk memo first.
inline CBucketBase* MM_FindPool(MMThreadCache& tc, const void* block) {
    auto address = reinterpret_cast<std::uintptr_t>(block);
    if (address - tc.rangeFirst <= tc.rangeSpan) return tc.rangeOwner;
    std::uintptr_t first, last;
    CBucketBase* owner = MMTable_Find(block, &first, &last);
    if (owner) {
        tc.rangeFirst = first;
        tc.rangeSpan = last - first;
        tc.rangeOwner = owner;
        tc.rangeClass = MemoryManagerPoolAccess::Class(owner);
        tc.rangeCache = &tc.cls[tc.rangeClass];
    }
    return owner;
}

// Bytes of the elements in every thread's cache. Exact for the calling thread and for threads
// that are not allocating meanwhile; of a thread that is, a moment's reading, held to what its
// active list can hold (its two counters are read one after the other).
std::uint64_t MM_CachedBytes() {
    std::uint64_t bytes = 0;
    std::lock_guard<std::mutex> guard(s_mmCacheRegistryLock);
    for (MMThreadCache* tc = s_mmCacheRegistry; tc; tc = tc->next)
        for (int c = 0; c < kMM_ClassCount; ++c) {
            const MMClassCache& cc = tc->cls[c];
            const std::uint64_t takes = cc.takes.load(std::memory_order_relaxed);
            const auto active = static_cast<std::int64_t>(cc.puts.load(std::memory_order_relaxed) - takes);
            const std::int64_t held = active < 0 ? 0 : active > kMM_BatchSizes[c] ? kMM_BatchSizes[c] : active;
            bytes +=
                (static_cast<std::uint64_t>(held) + cc.spareCount.load(std::memory_order_relaxed)) * kMM_ClassSizes[c];
        }
    return bytes;
}
// ---------------------------------------------------------------------------------------------
// The out-of-memory report. It runs with no manager lock held: the report may raise a script
// exception, and its console output may allocate. A failure while this thread is already
// reporting one is not reported again (the console itself could be what cannot allocate).
constinit thread_local bool t_mmReporting = false;

struct MMHeapFigures {
    std::int64_t totalUsed;
    std::int64_t free;
    std::int64_t peak;
};

// The heap-statistics service: the system heap's bytes in use, less the free pool elements and
// free member value cells, which count as free. The pool figures are read before the heap lock
// is taken: a pool lock is held while a chunk is added, which takes the heap lock.
MMHeapFigures MMHeap_ReadFigures() {
    std::uint64_t poolFree = MemoryManager_PoolUsage();
    {
        std::lock_guard<std::mutex> cells(s_mmValueCells.Lock());
        poolFree += static_cast<std::uint64_t>(s_mmValueCells.FreeCount()) * s_mmValueCells.ElementSize();
    }
    std::uint64_t heapUsed;
    std::int64_t peak;
    {
        std::lock_guard<std::mutex> guard(s_mmHeapLock);
#if defined(QF_ADDRESS_SANITIZER)
        heapUsed = __sanitizer_get_current_allocated_bytes();
#else
        struct mallinfo2 info = mallinfo2();
        heapUsed = info.uordblks + info.hblkhd;
#endif
        peak = s_mmPeakBytes;
    }
    MMHeapFigures figures{};
    figures.totalUsed = heapUsed > poolFree ? static_cast<std::int64_t>(heapUsed - poolFree) : 0;
    figures.free = static_cast<std::int64_t>(poolFree);
    figures.peak = peak < figures.totalUsed ? figures.totalUsed : peak;
    return figures;
}

int MM_PrintFigures(const MMHeapFigures& f) {
    int result = 0;
    auto print = [&result](const char* format, std::int64_t value) {
        if (value == 0) return;
        result = Platform_Report(PlatformReport::Output, format, static_cast<long long>(value),
                                 static_cast<unsigned long long>(value), static_cast<double>(value) / 1048576.0);
    };
    print("Total memory used = %lld (0x%08llx) bytes %.2fMB\n", f.totalUsed);
    print("Free memory = %lld (0x%08llx) bytes %.2fMB\n", f.free);
    print("Peak memory used = %lld (0x%08llx) bytes %.2fMB\n", f.peak);
    return result;
}

// How a refusal is reported; ForNew is ConsoleOnly for the allocation operators (the counted
// refusals of a test leave them alone unless it asks).
enum class MMReport { ErrorReport, ConsoleOnly, ForNew };

// Counted refusals of a test, for the thread that asked for them alone (see
// MemoryManager_TestRefuseRequests): requests are counted from 1, and the one numbered `nth` is
// refused, with `andAfter` every one after it too.
struct MMRefusal {
    std::int64_t nth;
    std::int64_t counted;
    std::int64_t refused;
    bool andAfter;
    bool withNew;
};
constinit thread_local MMRefusal t_mmRefusal __attribute__((tls_model("initial-exec"))){};
constinit std::atomic<int> s_mmRefusingThreads{0};

void MM_UpdateFastPools() {
    s_mmFastPools.store(s_mmPoolSwitch.load(std::memory_order_relaxed) &&
                            s_mmRefusingThreads.load(std::memory_order_relaxed) == 0,
                        std::memory_order_relaxed);
}

// True when the calling thread's counted refusals refuse this request (which is then counted). The
// requests of a refusal's own report are neither counted nor refused: the report is what a test
// reads.
[[gnu::noinline]] bool MM_TestRefusesSlow(MMReport mode) {
    MMRefusal& r = t_mmRefusal;
    if (r.nth == 0 || t_mmReporting || (mode == MMReport::ForNew && !r.withNew)) return false;
    const std::int64_t number = ++r.counted;
    if (number < r.nth || (number > r.nth && !r.andAfter)) return false;
    ++r.refused;
    return true;
}
inline bool MM_TestRefuses(MMReport mode) {
    return s_mmRefusingThreads.load(std::memory_order_relaxed) != 0 && MM_TestRefusesSlow(mode);
}

void MM_ReportFailure(std::uint64_t size, MMReport mode) {
    if (t_mmReporting) return;
    struct Reentry {
        Reentry() { t_mmReporting = true; }
        ~Reentry() { t_mmReporting = false; }
    } reentry;
    char text[1024];
    std::snprintf(text, sizeof text, "Memory allocation failed: Attempting to allocate %llu bytes\n",
                  static_cast<unsigned long long>(size));
    // A console that needs memory to print may be refused it now: the report is then cut short,
    // and the refusal still ends in a null result (never in a std::bad_alloc out of a request
    // that must not throw). A script exception raised by the error report goes on as it is.
    try {
        MM_PrintFigures(MMHeap_ReadFigures());
        if (mode == MMReport::ErrorReport)
            PlatformHook_Report(PlatformReport::Error, text);
        else
            PlatformHook_Report(PlatformReport::Output, text);
    } catch (const std::bad_alloc&) {
        std::fputs(text, stderr);
    }
}

// True when a block of its own of `size` bytes would take the heap past the test ceiling. Only the
// runtime's own large requests are held to it, not small ones, pool chunks or operator new: what
// the runtime needs to go on (and a fuzzer's own requests) keeps working while the large blocks a
// script asks for are refused.
constexpr std::uint64_t kMM_CeilingLeastBytes = 64u << 10;
bool MM_HeapRefuses(std::uint64_t size, MMReport mode) {
    const std::uint64_t ceiling = s_mmHeapCeiling.load(std::memory_order_relaxed);
    if (ceiling == 0 || mode != MMReport::ErrorReport || size < kMM_CeilingLeastBytes) return false;
    if (size > ceiling) return true;
    std::lock_guard<std::mutex> guard(s_mmHeapLock);
    return std::uint64_t(s_mmBytesInUse) + size > ceiling;
}

// Everything but a hit in the thread's cache: kept out of line so that the hit stays short.
[[gnu::noinline]] void* MM_AllocSlow(std::uint64_t size, bool clear, MMReport mode) {
    if (size == 0) {
        ++t_mmRequests;
        return nullptr;
    }
    if (MM_TestRefuses(mode)) {
        ++t_mmRequests;
        MM_ReportFailure(size, mode);
        return nullptr;
    }
    if (s_mmPoolSwitch.load(std::memory_order_relaxed)) {
        int c = MM_ClassOf(size);
        if (c >= 0) {
            MMThreadCache& tc = t_mmCache;
            if (void* element = MM_CachePop(tc.cls[c], c, clear)) return element; // the 16,384-byte class
            if (void* element = MM_CacheAllocSlow(tc, c, clear)) return element;
            MM_ReportFailure(size, mode);
            return nullptr;
        }
    }
    ++t_mmRequests;
    if (!MM_HeapRefuses(size, mode))
        if (void* block = MMHeap_Alloc(size, clear)) return block;
    MM_ReportFailure(size, mode);
    return nullptr;
}

inline void* MM_Alloc(std::uint64_t size, bool clear, MMReport mode) {
    if (size - 1 < 512 && s_mmFastPools.load(std::memory_order_relaxed)) {
        const int c = MM_SmallClassOf(size);
        if (void* element = MM_CachePop(*(MM_ThreadClassCaches() + c), c, clear)) return element;
    }
    return MM_AllocSlow(size, clear, mode);
}

void* MM_AllocAligned(std::uint64_t size, std::uint64_t alignment, MMReport mode) {
    if (size == 0) return nullptr;
    ++t_mmRequests;
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > kMM_AlignDistanceBit ||
        size > UINT64_MAX - alignment || MM_TestRefuses(mode)) {
        MM_ReportFailure(size, mode);
        return nullptr;
    }
    // Always a heap block (never a pool element), so that the release can find the underlying
    // block from the marker.
    std::uint64_t padded = size + alignment - 1;
    auto* raw = MM_HeapRefuses(padded, mode) ? nullptr : static_cast<unsigned char*>(MMHeap_Alloc(padded, false));
    if (!raw) {
        MM_ReportFailure(size, mode);
        return nullptr;
    }
    auto address = reinterpret_cast<std::uintptr_t>(raw);
    std::uintptr_t aligned = (address + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
    auto distance = static_cast<std::uint32_t>(aligned - address);
    unsigned char* result = raw + distance;
    if (distance != 0) {
        // Heap blocks are 16-aligned, so a moved address always leaves room for the marker. The
        // padding is cleared so that stale bytes there cannot pass for a heap header.
        std::memset(raw, 0, distance - 8);
        MM_Write32(result - 8, kMM_AlignMarker);
        MM_Write32(result - 4, distance | kMM_AlignDistanceBit);
    }
    return result;
}

} // namespace

// -------------------------------------------------------------------------------------------------
// CBucketBase

int g_MemoryManager_PoolCorrupt = 0;
std::int64_t g_MemoryManager_ValidateCount = 0;

bool CBucketBase::OwnsLocked(const void* element) const {
    auto address = reinterpret_cast<std::uintptr_t>(element);
    for (void* chunk = m_chunks; chunk;) {
        auto start = reinterpret_cast<std::uintptr_t>(chunk) + kMM_ChunkHeaderBytes;
        if (address >= start && address < start + m_poolBytes) return true;
        std::memcpy(&chunk, chunk, sizeof chunk);
    }
    return false;
}

namespace {
std::atomic<std::int32_t> s_mmPoolChunks{0};
}

bool CBucketBase::AddChunkLocked() {
    std::size_t chunkBytes = kMM_ChunkHeaderBytes + m_poolBytes + m_elementSize;
    // A chunk whose elements fill a huge page (the 512-byte class: 4,096 instances and the like)
    // is placed so that they lie on one, and the system is asked to back it so: one translation
    // entry instead of 512, which a frame that walks thousands of instances uses up otherwise.
    // The block is a huge page larger; the part before the chunk is never touched.
    const bool huge = m_poolBytes >= kMM_HugePageBytes;
    auto* raw = static_cast<unsigned char*>(MMHeap_Alloc(chunkBytes + (huge ? kMM_HugePageBytes : 0), false));
    if (!raw) return false;
    unsigned char* chunk = raw;
    if (huge) {
        const auto elements = (reinterpret_cast<std::uintptr_t>(raw) + kMM_ChunkHeaderBytes + kMM_HugePageBytes - 1) &
                              ~static_cast<std::uintptr_t>(kMM_HugePageBytes - 1);
        chunk = raw + (elements - kMM_ChunkHeaderBytes - reinterpret_cast<std::uintptr_t>(raw));
#if defined(MADV_HUGEPAGE) && !defined(QF_ADDRESS_SANITIZER)
        madvise(reinterpret_cast<void*>(elements), kMM_HugePageBytes, MADV_HUGEPAGE);
#endif
    }
    CBucketBase* self = this;
    std::memcpy(chunk, &m_chunks, sizeof(void*));
    std::memcpy(chunk + sizeof(void*), &self, sizeof self);
    auto base = reinterpret_cast<std::uintptr_t>(chunk);
    if (m_registered && !MMTable_Register(base, base + chunkBytes - 1)) {
        MMHeap_Release(raw);
        return false;
    }
    std::memset(chunk + kMM_ChunkHeaderBytes, 0x78, m_poolBytes + m_elementSize);
    std::uintptr_t first = (base + kMM_ChunkHeaderBytes + m_elementSize) / m_elementSize * m_elementSize;
    std::size_t count = m_poolBytes / m_elementSize - 1;
    // Pushed last to first, so that the elements are handed out in address order.
    for (std::size_t i = count; i-- > 0;) {
        auto* element = reinterpret_cast<void*>(first + i * m_elementSize);
        std::memcpy(element, &m_freeList, sizeof(void*));
        m_freeList = element;
    }
    m_freeCount += static_cast<int>(count);
    m_chunks = chunk;
    s_mmPoolChunks.fetch_add(1, std::memory_order_relaxed);
    MM_Poison(chunk + kMM_ChunkHeaderBytes, m_poolBytes + m_elementSize);
    return true;
}

void* CBucketBase::PopLocked(bool clear) {
    // The registered pools' elements are counted where they are asked for (MM_AllocSlow).
    if (m_sizeClass < 0 && MM_TestRefuses(MMReport::ErrorReport)) return nullptr;
    if (!m_freeList && !AddChunkLocked()) return nullptr;
    void* element = m_freeList;
    MM_Unpoison(element, m_elementSize);
    std::memcpy(&m_freeList, element, sizeof(void*));
    --m_freeCount;
    ++m_usedCount;
    if (clear) std::memset(element, 0, m_elementSize);
    return element;
}

void CBucketBase::PushLocked(void* element) {
    std::memcpy(element, &m_freeList, sizeof(void*));
    m_freeList = element;
    ++m_freeCount;
    --m_usedCount;
    MM_Poison(element, m_elementSize);
}

std::size_t CBucketBase::TakeChainLocked(std::size_t want, void*& head, void*& tail) {
    if (want == 0 || (!m_freeList && !AddChunkLocked())) return 0;
    head = m_freeList;
    tail = head;
    std::size_t count = 1;
    for (void* next; count < want && (next = MM_ReadFreeLink(tail)) != nullptr; ++count) tail = next;
    // Elements still in address order (a new chunk's) are taken on up to a page boundary, so that
    // threads taking batches of one chunk one after another do not share a page: the processor
    // prefetches lines ahead within a page, and a thread walking its elements would pull in its
    // neighbour's, which the neighbour's next write then has to take back, at every element.
    for (void* next; (next = MM_ReadFreeLink(tail)) != nullptr; ++count) {
        auto address = reinterpret_cast<std::uintptr_t>(next);
        if (address != reinterpret_cast<std::uintptr_t>(tail) + m_elementSize || address % kMM_CarvePageBytes == 0)
            break;
        tail = next;
    }
    m_freeList = MM_ReadFreeLink(tail);
    MM_WriteFreeLink(tail, nullptr);
    m_freeCount -= static_cast<int>(count);
    m_usedCount += static_cast<int>(count);
    return count;
}

void CBucketBase::GiveChainLocked(void* head, void* tail, std::size_t count) {
    MM_WriteFreeLink(tail, m_freeList);
    m_freeList = head;
    m_freeCount += static_cast<int>(count);
    m_usedCount -= static_cast<int>(count);
}

void* CBucketBase::Acquire(bool clear) {
    void* element;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        element = PopLocked(clear);
    }
    if (!element) MM_ReportFailure(m_elementSize, MMReport::ErrorReport);
    return element;
}

bool CBucketBase::ReleaseImpl(void* block) {
    std::lock_guard<std::mutex> guard(m_lock);
    // A registered pool was found through the chunk-range table, so the block is its own.
    if (!m_registered && !OwnsLocked(block)) return false;
    PushLocked(block);
    return true;
}

bool CBucketBase::ValidateImpl() {
    std::lock_guard<std::mutex> guard(m_lock);
    auto corrupt = [] {
        if (g_MemoryManager_PoolCorrupt == 0) g_MemoryManager_PoolCorrupt = 1;
        std::fputs("Memory manager: pool free list corrupt\n", stderr);
        std::abort();
    };
    // Every chain must hold exactly the count recorded for it: a lost or doubled link would
    // otherwise only show as a slowly drifting figure.
    auto walk = [&](void* element, std::int64_t expected) {
        std::int64_t walked = 0;
        for (; element; element = MM_ReadFreeLink(element), ++walked) {
            ++g_MemoryManager_ValidateCount;
            if (!OwnsLocked(element) || walked >= expected) corrupt();
        }
        if (walked != expected) corrupt();
    };
    walk(m_freeList, m_freeCount);
    if (m_sizeClass < 0) return true;
    // The batches waiting in the shards, and the calling thread's cached elements, are free too.
    for (MMShard& shard : s_mmShards[m_sizeClass]) {
        std::lock_guard<std::mutex> shardGuard(shard.lock);
        std::int64_t total = 0;
        for (std::uint32_t i = 0; i < shard.size; ++i) {
            walk(shard.batches[i].head, shard.batches[i].count);
            total += shard.batches[i].count;
        }
        if (total != shard.elements.load(std::memory_order_relaxed)) corrupt();
    }
    const MMClassCache& cc = t_mmCache.cls[m_sizeClass];
    walk(cc.head, MM_ActiveCount(cc));
    walk(cc.spareHead, cc.spareCount.load(std::memory_order_relaxed));
    return true;
}

int CBucketBase::UsedCount() const {
    return m_sizeClass < 0 ? m_usedCount : m_usedCount - MM_ShardElements(m_sizeClass);
}
int CBucketBase::FreeCount() const {
    return m_sizeClass < 0 ? m_freeCount : m_freeCount + MM_ShardElements(m_sizeClass);
}

// -------------------------------------------------------------------------------------------------
// Operations

// The entry points of every request start on a cache line of their own: their short hot paths
// then cost the same whatever code the compiler happens to lay out before them (a start 16 bytes
// into a line made a batch of small requests 10 % slower).
[[gnu::aligned(64)]] void* MemoryManager_Alloc(std::uint64_t size, const char*, int, bool clear) {
    return MM_Alloc(size, clear, MMReport::ErrorReport);
}

namespace {
[[gnu::noinline]] void MM_FreeSlow(void* block, bool fromRealloc) {
    MMThreadCache& tc = t_mmCache;
    // A pool element goes to the thread's cache. The stripe lock serialises heap releases only:
    // pool releases are already guarded by the pool lock, and a shared stripe there would only
    // make unrelated threads wait on each other.
    if (CBucketBase* owner = MM_FindPool(tc, block)) {
        MM_CachePush(tc, owner, block);
        return;
    }
    std::mutex* stripe = nullptr;
    if (!fromRealloc) {
        stripe = &s_mmStripes[MM_StripeOf(block)].lock;
        stripe->lock();
    }
    MMHeap_Release(block);
    if (stripe) stripe->unlock();
}
} // namespace

[[gnu::aligned(64)]] void MemoryManager_Free(void* block, bool fromRealloc) {
    if (!block) return;
    // The fast case: an element of the chunk last looked up, with room in the thread's cache.
    MMThreadCache& tc = t_mmCache;
    if (reinterpret_cast<std::uintptr_t>(block) - tc.rangeFirst <= tc.rangeSpan &&
        MM_CacheTryPush(*tc.rangeCache, tc.rangeClass, block))
        return;
    MM_FreeSlow(block, fromRealloc);
}

void* MemoryManager_Realloc(void* block, std::uint64_t newSize, const char* file, int line, bool clear) {
    if (!block) return MemoryManager_Alloc(newSize, file, line, clear);
    auto* p = static_cast<unsigned char*>(block);
    std::uint64_t oldSize;
    if (CBucketBase* owner = MM_FindPool(t_mmCache, block)) {
        oldSize = owner->ElementSize();
    } else if (std::uint32_t distance = MM_AlignDistance(p); distance != 0 && MM_HasGuards(p - distance)) {
        oldSize = MM_Read64(p - distance - kMM_HeaderBytes) - distance;
    } else if (MM_HasGuards(p)) {
        oldSize = MM_Read64(p - kMM_HeaderBytes);
    } else {
        PlatformHook_Report(PlatformReport::Debug, "Why are we reallocing a block that we didn't alloc?!\n");
        std::abort();
    }
    if (newSize == oldSize) return block;
    if (newSize == 0) {
        MemoryManager_Free(block, true);
        return nullptr;
    }
    // With clear on the new block is zero-filled already, the bytes past the old size included.
    auto* moved = static_cast<unsigned char*>(MemoryManager_Alloc(newSize, file, line, clear));
    if (!moved) return nullptr;
    std::memcpy(moved, block, newSize < oldSize ? newSize : oldSize);
    MemoryManager_Free(block, true);
    return moved;
}

void* MemoryManager_ReallocInPlace(void** block, std::uint64_t newSize, const char* file, int line) {
    void* result = MemoryManager_Realloc(*block, newSize, file, line, true);
    if (result || newSize == 0) *block = result;
    return result;
}

void* MemoryManager_AllocAligned(std::uint64_t size, std::uint64_t alignment, const char*, int) {
    return MM_AllocAligned(size, alignment, MMReport::ErrorReport);
}

bool MemoryManager_IsBlock(const void* block) {
    if (!block || MMTable_Find(block)) return false;
    const auto* p = static_cast<const unsigned char*>(block);
    if (std::uint32_t distance = MM_AlignDistance(p)) return MM_HasGuards(p - distance);
    return MM_HasGuards(p);
}

int MemoryManager_GetStats(MemoryStatsCallback callback, void* target, bool quiet) {
    MMHeapFigures figures = MMHeap_ReadFigures();
    int result = 0;
    if (callback) {
        if (figures.totalUsed) result = callback(target, "totalUsed", figures.totalUsed);
        if (figures.free) result = callback(target, "free", figures.free);
        if (figures.peak) result = callback(target, "peakUsage", figures.peak);
    }
    if (quiet) return result;
    return MM_PrintFigures(figures);
}

void MemoryManager_HeapUsage(std::int64_t* totalUsed, std::int64_t* freeBytes, std::int64_t* peak) {
    MMHeapFigures figures = MMHeap_ReadFigures();
    if (totalUsed) *totalUsed = figures.totalUsed;
    if (freeBytes) *freeBytes = figures.free;
    if (peak) *peak = figures.peak;
}

std::uint64_t MemoryManager_PoolUsage() {
    std::uint64_t bytes = 0;
    for (CBucketBase* pool : s_mmAllPools) {
        if (pool == &s_mmValueCells) continue;
        std::lock_guard<std::mutex> guard(pool->Lock());
        bytes += static_cast<std::uint64_t>(pool->FreeCount()) * pool->ElementSize();
    }
    return bytes + MM_CachedBytes();
}

void MemoryManager_ReturnFreePages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void MemoryManager_Init() {
    s_mmPoolSwitch.store(true, std::memory_order_relaxed);
    MM_UpdateFastPools();
    // Heap blocks come from the C library. By default it hands memory at the top of its heap back
    // to the system as soon as 128 KiB are free there, and serves blocks from 128 KiB up (a grown
    // array, a collector list) with mmap of their own: a collection that frees a few megabytes
    // of arrays then pays for the trim and for faulting the same pages in again, page by page,
    // in the next frame (half of the time of an array-writing loop went to the kernel). The
    // runner keeps up to 64 MiB at the top of the heap and takes blocks below 32 MiB from it.
    static std::once_flag tuned;
    std::call_once(tuned, [] {
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
    });
}

void MemoryManager_BackHeapTop(std::size_t bytes) {
#if defined(__GLIBC__) && !defined(QF_ADDRESS_SANITIZER)
    // A block below the mapping threshold comes from the heap's top and goes back to it when
    // freed, which the trim threshold keeps: the range is the top the next blocks are cut from.
    bytes = std::min<std::size_t>(bytes, 24 << 20);
    void* block = std::malloc(bytes);
    if (!block) return;
    const auto top = reinterpret_cast<std::uintptr_t>(block);
    std::free(block);
    try {
        std::thread([top, bytes] {
            // In steps: each holds the process's map lock for reading, which the main thread's own
            // maps and protection changes (the driver's compiled code) wait for. The steps start
            // on a page, so that no page is left out between two of them.
            constexpr std::uintptr_t kStep = 256 << 10;
            const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
            if (page == 0 || kStep % page != 0) return;
            const std::uintptr_t end = top + bytes;
            for (std::uintptr_t at = (top + page - 1) / page * page; at < end; at += kStep)
                Host::PopulateForWriting(reinterpret_cast<void*>(at), std::min<std::uintptr_t>(kStep, end - at));
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the pages fault in where they are first written, as without this.
    }
#else
    (void)bytes;
#endif
}

void MemoryManager_StopRefused(const char* what, std::uint64_t bytes) {
    char text[512];
    std::snprintf(text, sizeof text, "Memory allocation failed: %s (%llu bytes refused)\n", what,
                  static_cast<unsigned long long>(bytes));
    std::fputs(text, stderr);
    try {
        PlatformHook_Report(PlatformReport::Output, text);
    } catch (...) {
        // The stream has the message; the console could not take it.
    }
    std::abort();
}

void* MemoryManager_AllocRaw(std::uint64_t size) {
    return MemoryManager_Alloc(size, kMM_SourceTag, 579, false);
}
void* Mem_AllocNoThrow(std::uint64_t size) {
    return MM_Alloc(size, true, MMReport::ConsoleOnly);
}
void* Mem_AllocArray(std::uint64_t count, std::uint64_t size) {
    if (size != 0 && count > UINT64_MAX / size) {
        MM_ReportFailure(UINT64_MAX, MMReport::ErrorReport);
        return nullptr;
    }
    return MemoryManager_Alloc(count * size, kMM_HeaderTag, 94, true);
}
char* MemoryManager_StrDup(const char* text) {
    std::size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n, kMM_HeaderTag, 94, true));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}
void* Mem_Realloc(void* block, std::uint64_t size) {
    return MemoryManager_Realloc(block, size, kMM_HeaderTag, 98, true);
}
void Mem_Free(void* block) {
    MemoryManager_Free(block, false);
}
void Mem_FreeNoThrow(void* block) {
    MemoryManager_Free(block, false);
}

[[gnu::aligned(64)]] void* MemoryManager_AllocForNew(std::uint64_t size, bool clear) {
    return MM_Alloc(size ? size : 1, clear, MMReport::ForNew);
}
void* MemoryManager_AllocAlignedForNew(std::uint64_t size, std::uint64_t alignment) {
    return MM_AllocAligned(size ? size : 1, alignment, MMReport::ForNew);
}

// -------------------------------------------------------------------------------------------------
// "MemoryManagerMutex": built in static storage and never destroyed, so that releases during
// process exit still find it.
std::recursive_mutex& MemoryManager_GetMutex() {
    alignas(std::recursive_mutex) static unsigned char storage[sizeof(std::recursive_mutex)];
    static std::recursive_mutex* mutex = new (storage) std::recursive_mutex;
    return *mutex;
}
void MemoryManagerMutex_Create() {
    MemoryManager_GetMutex();
}
void MemoryManagerMutex_Lock() {
    MemoryManager_GetMutex().lock();
}
void MemoryManagerMutex_Unlock() {
    MemoryManager_GetMutex().unlock();
}

// -------------------------------------------------------------------------------------------------
// Pools for their users, diagnostics and test hooks

ValueCellBucket& MemoryManager_ValueCellPool() {
    return s_mmValueCells;
}
VMStackBucket& MemoryManager_VMStackPool() {
    return s_mmVMStacks;
}
CBucketBase* MemoryManager_PoolForSize(std::uint64_t size) {
    int c = size ? MM_ClassOf(size) : -1;
    return c >= 0 ? s_mmClassPools[c] : nullptr;
}

void MemoryManager_ValidatePools() {
    for (CBucketBase* pool : s_mmAllPools) pool->Validate();
}

std::int64_t MemoryManager_ThreadRequests() {
    std::int64_t requests = t_mmRequests;
    for (const MMClassCache& cc : t_mmCache.cls)
        requests += static_cast<std::int64_t>(cc.takes.load(std::memory_order_relaxed));
    return requests;
}

void MemoryManager_TraceSites(bool on) {
    if (on) {
        // The first backtrace loads the unwinder: done here, not inside a request.
        void* frame = nullptr;
        backtrace(&frame, 1);
        std::lock_guard<std::mutex> guard(s_mmSiteLock);
        if (!s_mmSites) s_mmSites = static_cast<MMSite*>(std::calloc(kMM_SiteSlots, sizeof(MMSite)));
        if (!s_mmSites) return;
    }
    s_mmTraceSites.store(on, std::memory_order_relaxed);
}

int MemoryManager_SitesInUse(MemoryManagerSite* out, int max) {
    std::lock_guard<std::mutex> guard(s_mmSiteLock);
    if (!s_mmSites) return 0;
    int count = 0, kept = 0;
    for (std::uint32_t at = 1; at < kMM_SiteSlots; ++at) {
        const MMSite& site = s_mmSites[at];
        if (!site.used || site.blocks <= 0) continue;
        ++count;
        // Kept sorted, the most bytes first: an insertion into the `max` kept so far.
        int k = kept < max ? kept++ : max;
        while (k > 0 && out[k - 1].bytes < site.bytes) {
            if (k < max) out[k] = out[k - 1];
            --k;
        }
        if (k < max) {
            std::memcpy(out[k].frames, site.frames, sizeof site.frames);
            out[k].bytes = site.bytes;
            out[k].blocks = site.blocks;
        }
    }
    return count;
}

MemoryManagerCounters MemoryManager_GetCounters() {
    std::lock_guard<std::mutex> guard(s_mmHeapLock);
    return MemoryManagerCounters{s_mmBytesInUse, s_mmPeakBytes, s_mmLiveBlocks,
                                 s_mmPoolChunks.load(std::memory_order_relaxed)};
}

void MemoryManager_TestFailHeapRequests(int count) {
    s_mmFailInjection.store(count, std::memory_order_relaxed);
}
void MemoryManager_TestSetHeapCeiling(std::uint64_t bytes) {
    s_mmHeapCeiling.store(bytes, std::memory_order_relaxed);
}
void MemoryManager_TestSetPoolSwitch(bool on) {
    s_mmPoolSwitch.store(on, std::memory_order_relaxed);
    MM_UpdateFastPools();
}

void MemoryManager_TestRefuseRequests(std::int64_t nth, bool andAfter, bool withNew) {
    MMRefusal& r = t_mmRefusal;
    const bool was = r.nth > 0;
    r = MMRefusal{nth > 0 ? nth : 0, 0, 0, andAfter, withNew};
    if (was != (r.nth > 0)) s_mmRefusingThreads.fetch_add(r.nth > 0 ? 1 : -1, std::memory_order_relaxed);
    MM_UpdateFastPools();
}
bool MemoryManager_TestRefusesOutsideRequest() {
    return MM_TestRefuses(MMReport::ErrorReport);
}
void MemoryManager_ReportRefused(std::uint64_t size) {
    MM_ReportFailure(size, MMReport::ErrorReport);
}
std::int64_t MemoryManager_TestRequestsCounted() {
    return t_mmRefusal.counted;
}
std::int64_t MemoryManager_TestRequestsRefused() {
    return t_mmRefusal.refused;
}

bool MemoryManager_TestLocksFree() {
    bool free = true;
    auto probe = [&free](std::mutex& lock) {
        if (lock.try_lock())
            lock.unlock();
        else
            free = false;
    };
    probe(s_mmHeapLock);
    probe(s_mmTableLock);
    probe(s_mmCacheRegistryLock);
    for (MMStripeLock& stripe : s_mmStripes) probe(stripe.lock);
    for (CBucketBase* pool : s_mmAllPools) probe(pool->Lock());
    for (auto& shards : s_mmShards)
        for (MMShard& shard : shards) probe(shard.lock);
    return free;
}

// -------------------------------------------------------------------------------------------------
// Where heap blocks came from: the table

namespace {
// The site of a block being made, counted; 0 when the table is full or could not be made.
[[gnu::noinline]] std::uint32_t MM_TraceSite(std::uint64_t size) {
    void* frames[kMemoryManagerSiteFrames + kMM_SiteSkip] = {};
    backtrace(frames, kMemoryManagerSiteFrames + kMM_SiteSkip);
    void* const* key = frames + kMM_SiteSkip;
    std::uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < kMemoryManagerSiteFrames; ++i)
        hash = (hash ^ reinterpret_cast<std::uintptr_t>(key[i])) * 1099511628211ull;
    std::lock_guard<std::mutex> guard(s_mmSiteLock);
    if (!s_mmSites) return 0;
    for (std::uint32_t probe = 0, at = static_cast<std::uint32_t>(hash >> 20) & (kMM_SiteSlots - 1);
         probe < kMM_SiteSlots; ++probe, at = (at + 1) & (kMM_SiteSlots - 1)) {
        if (at == 0) continue; // 0 names no site
        MMSite& site = s_mmSites[at];
        if (!site.used) {
            if (s_mmSiteCount >= kMM_SiteSlots / 2) return 0;
            ++s_mmSiteCount;
            site.used = true;
            site.hash = hash;
            std::memcpy(site.frames, key, sizeof site.frames);
        } else if (site.hash != hash || std::memcmp(site.frames, key, sizeof site.frames) != 0) {
            continue;
        }
        site.bytes += static_cast<std::int64_t>(size);
        ++site.blocks;
        return at;
    }
    return 0;
}

[[gnu::noinline]] void MM_UntraceSite(std::uint32_t at, std::int64_t size) {
    std::lock_guard<std::mutex> guard(s_mmSiteLock);
    if (!s_mmSites || at >= kMM_SiteSlots) return;
    s_mmSites[at].bytes -= size;
    --s_mmSites[at].blocks;
}
} // namespace
