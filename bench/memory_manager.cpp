// Small-block allocate/release: the memory manager against the C library's malloc/free. The same
// source built with QF_BENCH_MIMALLOC (bench_memory_manager_mimalloc) runs the rows on mimalloc
// alone: linked in, mimalloc takes over malloc and free for the whole process, so the C library's
// rows and the manager's (whose chunks come from malloc) are only honest in a binary without it.
// bench/run_memory_manager.sh runs the two in turn.
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <barrier>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <malloc.h>
#include <vector>

#ifdef QF_BENCH_MIMALLOC
#include <mimalloc.h>
#endif

namespace {

const char kBenchTag[] = "bench/memory_manager";

struct ManagerAllocator {
    static void* Alloc(std::size_t size) { return MemoryManager_Alloc(size, kBenchTag, __LINE__, false); }
    static void Free(void* p) { MemoryManager_Free(p, false); }
};
struct ManagerClearAllocator {
    static void* Alloc(std::size_t size) { return MemoryManager_Alloc(size, kBenchTag, __LINE__, true); }
    static void Free(void* p) { MemoryManager_Free(p, false); }
};
struct MallocAllocator {
    static void* Alloc(std::size_t size) { return std::malloc(size); }
    static void Free(void* p) { std::free(p); }
};
struct CallocAllocator {
    static void* Alloc(std::size_t size) { return std::calloc(1, size); }
    static void Free(void* p) { std::free(p); }
};
#ifdef QF_BENCH_MIMALLOC
struct MimallocAllocator {
    static void* Alloc(std::size_t size) { return mi_malloc(size); }
    static void Free(void* p) { mi_free(p); }
};
struct MimallocClearAllocator {
    static void* Alloc(std::size_t size) { return mi_calloc(1, size); }
    static void Free(void* p) { mi_free(p); }
};
#endif

// The block size of this thread: the first argument; with threads and a second argument of 0,
// each thread takes its own size (the argument times 1, 2, 4, 8 for threads 0 to 3), so that
// they meet in no size class; with 1, all share the one size and its pool.
std::size_t BlockSize(const benchmark::State& state) {
    auto size = static_cast<std::size_t>(state.range(0));
    const bool shared = state.range(1) != 0;
    if (state.threads() > 1 && !shared) size <<= state.thread_index() % 4;
    return size;
}

// Each timed function starts on a cache line, so that its loop has the same placement in every
// build: a loop moved by 16 bytes (the program's read-only data a little shorter) made the batch
// rows 10 % slower on both sides of a comparison, with not one instruction of theirs changed.
#define QF_BENCH_LOOP [[gnu::aligned(64)]]

// One block allocated and released at once.
template <class A> QF_BENCH_LOOP void BM_AllocFree(benchmark::State& state) {
    MemoryManager_Init();
    const std::size_t size = BlockSize(state);
    for (auto _ : state) {
        void* p = A::Alloc(size);
        benchmark::DoNotOptimize(p);
        A::Free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

// A batch of 1,000 blocks allocated, then released in allocation order.
template <class A> QF_BENCH_LOOP void BM_Batch(benchmark::State& state) {
    MemoryManager_Init();
    constexpr int kBatch = 1000;
    const std::size_t size = BlockSize(state);
    std::vector<void*> blocks(kBatch);
    for (auto& p : blocks) p = A::Alloc(size); // the pools' chunks exist before timing starts
    for (void* p : blocks) A::Free(p);
    for (auto _ : state) {
        for (auto& p : blocks) p = A::Alloc(size);
        benchmark::DoNotOptimize(blocks.data());
        for (void* p : blocks) A::Free(p);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Four threads in a ring, sizes as above: every round each thread allocates a batch of 1,000
// blocks, hands it to the next thread and releases the batch the previous thread handed it, so that
// every release is of a block another thread allocated. The hand-over is a queue of batch pointers
// per pair of neighbours (one writer, one reader), started with kRingLead batches in it, so that a
// thread waits only when its predecessor is that many rounds behind, never for all four: the time
// is the allocators' work, not the threads' wake-ups. A wait spins with a pause and never sleeps.
// Time per round (one batch allocated and one released by each thread); "waits" is the share of a
// thread's rounds in which its queue was empty when it came to take a batch (the row's label).
constexpr int kRingThreads = 4;
constexpr int kRingBatch = 1000;
constexpr std::size_t kRingLead = 4;
constexpr std::size_t kRingSlots = 16; // more than kRingLead plus the lag one pair allows

void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// One writer, one reader. The indices only grow; each run empties the queue it filled.
class BatchQueue {
public:
    bool TryPush(void** batch) {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail - m_head.load(std::memory_order_acquire) == kRingSlots) return false;
        m_slots[tail % kRingSlots] = batch;
        m_tail.store(tail + 1, std::memory_order_release);
        return true;
    }
    void** TryPop() {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        if (head == m_tail.load(std::memory_order_acquire)) return nullptr;
        void** batch = m_slots[head % kRingSlots];
        m_head.store(head + 1, std::memory_order_release);
        return batch;
    }
    void Push(void** batch) {
        while (!TryPush(batch)) SpinPause();
    }
    void** Pop() {
        void** batch;
        while ((batch = TryPop()) == nullptr) SpinPause();
        return batch;
    }

private:
    // The writer's and the reader's index on lines of their own, so that neither's stores evict
    // the other's.
    alignas(64) std::atomic<std::size_t> m_head{0};
    alignas(64) std::atomic<std::size_t> m_tail{0};
    alignas(64) std::array<void**, kRingSlots> m_slots{};
};

// Queue i is read by thread i and written by thread i - 1.
std::array<BatchQueue, kRingThreads> s_ringQueues;
std::barrier<> s_ringDone(kRingThreads);
std::atomic<std::int64_t> s_ringWaits{0};

template <class A> QF_BENCH_LOOP void BM_CrossThreadFree(benchmark::State& state) {
    MemoryManager_Init();
    const int me = state.thread_index() % kRingThreads;
    const std::size_t size = BlockSize(state);
    BatchQueue& inbox = s_ringQueues[static_cast<std::size_t>(me)];
    BatchQueue& outbox = s_ringQueues[static_cast<std::size_t>((me + 1) % kRingThreads)];
    // This thread's buffers: one to fill, the rest started in the next thread's queue. Buffers
    // travel round the ring; a thread keeps as many as it had, taking one for each it hands on.
    std::vector<std::vector<void*>> own(kRingLead + 1, std::vector<void*>(kRingBatch));
    for (std::size_t i = 1; i <= kRingLead; ++i) {
        for (auto& p : own[i]) p = A::Alloc(size);
        outbox.Push(own[i].data());
    }
    void** spare = own[0].data();
    std::int64_t waits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRingBatch; ++i) spare[i] = A::Alloc(size);
        benchmark::DoNotOptimize(spare);
        outbox.Push(spare);
        void** batch = inbox.TryPop();
        if (batch == nullptr) {
            ++waits;
            batch = inbox.Pop();
        }
        for (int i = 0; i < kRingBatch; ++i) A::Free(batch[i]);
        spare = batch;
    }
    // The lead batches still in this thread's queue, released untimed so that the next run starts
    // on empty queues. Every thread waits here for its own queue only; the buffers' memory is freed
    // once all four are done with all of them.
    for (std::size_t i = 0; i < kRingLead; ++i) {
        void** batch = inbox.Pop();
        for (int j = 0; j < kRingBatch; ++j) A::Free(batch[j]);
    }
    s_ringWaits.fetch_add(waits, std::memory_order_relaxed);
    s_ringDone.arrive_and_wait();
    state.SetItemsProcessed(state.iterations() * kRingBatch);
    if (me == 0) { // the label, not a counter: the CSV report wants every row to have the same counters
        char label[32];
        const double share =
            static_cast<double>(s_ringWaits.exchange(0)) / static_cast<double>(state.iterations() * kRingThreads);
        std::snprintf(label, sizeof label, "waits %.2f", share);
        state.SetLabel(label);
    }
}

// The threaded rows: every thread its own size, then all on one.
#define QF_BENCH_SIZES ArgsProduct({{8, 16, 64, 256, 512, 16384}, {0}})
#define QF_BENCH_THREADED Args({16, 0})->Args({16, 1})->Threads(4)->UseRealTime()
#ifndef QF_BENCH_MIMALLOC
BENCHMARK_TEMPLATE(BM_AllocFree, ManagerAllocator)->QF_BENCH_SIZES;
BENCHMARK_TEMPLATE(BM_AllocFree, MallocAllocator)->QF_BENCH_SIZES;
BENCHMARK_TEMPLATE(BM_AllocFree, ManagerClearAllocator)->ArgsProduct({{16, 256}, {0}});
BENCHMARK_TEMPLATE(BM_AllocFree, CallocAllocator)->ArgsProduct({{16, 256}, {0}});
BENCHMARK_TEMPLATE(BM_Batch, ManagerAllocator)->QF_BENCH_SIZES;
BENCHMARK_TEMPLATE(BM_Batch, MallocAllocator)->QF_BENCH_SIZES;
BENCHMARK_TEMPLATE(BM_Batch, ManagerAllocator)->QF_BENCH_THREADED;
BENCHMARK_TEMPLATE(BM_Batch, MallocAllocator)->QF_BENCH_THREADED;
BENCHMARK_TEMPLATE(BM_AllocFree, ManagerAllocator)->QF_BENCH_THREADED;
BENCHMARK_TEMPLATE(BM_AllocFree, MallocAllocator)->QF_BENCH_THREADED;
BENCHMARK_TEMPLATE(BM_CrossThreadFree, ManagerAllocator)->QF_BENCH_THREADED;
BENCHMARK_TEMPLATE(BM_CrossThreadFree, MallocAllocator)->QF_BENCH_THREADED;
#else
BENCHMARK_TEMPLATE(BM_AllocFree, MimallocAllocator)->QF_BENCH_SIZES;
BENCHMARK_TEMPLATE(BM_AllocFree, MimallocClearAllocator)->ArgsProduct({{16, 256}, {0}});
BENCHMARK_TEMPLATE(BM_Batch, MimallocAllocator)->QF_BENCH_SIZES;
BENCHMARK_TEMPLATE(BM_Batch, MimallocAllocator)->QF_BENCH_THREADED;
BENCHMARK_TEMPLATE(BM_AllocFree, MimallocAllocator)->QF_BENCH_THREADED;
BENCHMARK_TEMPLATE(BM_CrossThreadFree, MimallocAllocator)->QF_BENCH_THREADED;
#endif
#undef QF_BENCH_THREADED
#undef QF_BENCH_SIZES

#ifndef QF_BENCH_MIMALLOC
// The library that serves this process's malloc, or "" when it cannot be told.
const char* MallocLibrary() {
    Dl_info info{};
    void* (*m)(std::size_t) = &std::malloc;
    return dladdr(reinterpret_cast<void*>(m), &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "";
}
#endif

} // namespace

// --glibc-defaults puts the C library's trim and mmap thresholds back to its start values (128 KiB)
// after the memory manager has raised them, to show what its trimming does to the batch rows.
int main(int argc, char** argv) {
#ifndef QF_BENCH_MIMALLOC
    // A malloc from anywhere but the C library (an allocator linked in or preloaded) would make
    // every row here measure that allocator instead.
    if (std::strstr(MallocLibrary(), "libc.so") == nullptr) {
        std::fprintf(stderr, "malloc comes from %s, not the C library\n", MallocLibrary());
        return 1;
    }
#endif
    MemoryManager_Init();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--glibc-defaults") != 0) continue;
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        break;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
