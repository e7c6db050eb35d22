// Small-block allocate/release: the memory manager against the C library's malloc/free. The same
// source built with QF_BENCH_MIMALLOC (bench_memory_manager_mimalloc) runs the rows on mimalloc
// alone: linked in, mimalloc takes over malloc and free for the whole process, so the C library's
// rows and the manager's (whose chunks come from malloc) are only honest in a binary without it.
// bench/run_memory_manager.sh runs the two in turn.
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <array>
#include <barrier>
#include <cstdio>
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

// One block allocated and released at once.
template <class A> void BM_AllocFree(benchmark::State& state) {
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
template <class A> void BM_Batch(benchmark::State& state) {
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

// Four threads, sizes as above: every round each thread allocates a batch of 1,000 blocks, then
// (after all have) releases the batch of the next thread, so that every release is of a block
// another thread allocated. Time per block, the two waits of each round included.
constexpr int kRingThreads = 4;
constexpr int kRingBatch = 1000;
std::barrier<> s_ringSync(kRingThreads);
std::array<std::vector<void*>, kRingThreads> s_ringBatches;

template <class A> void BM_CrossThreadFree(benchmark::State& state) {
    MemoryManager_Init();
    const int me = state.thread_index() % kRingThreads;
    const std::size_t size = BlockSize(state);
    std::vector<void*>& mine = s_ringBatches[static_cast<std::size_t>(me)];
    const std::vector<void*>& next = s_ringBatches[static_cast<std::size_t>((me + 1) % kRingThreads)];
    mine.assign(kRingBatch, nullptr);
    for (auto _ : state) {
        for (auto& p : mine) p = A::Alloc(size);
        benchmark::DoNotOptimize(mine.data());
        s_ringSync.arrive_and_wait();
        for (void* p : next) A::Free(p);
        s_ringSync.arrive_and_wait();
    }
    state.SetItemsProcessed(state.iterations() * kRingBatch);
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
