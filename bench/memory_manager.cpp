// Small-block allocate/release: the memory manager against the C library's malloc/free and, when
// the build finds it, mimalloc, all in one run.
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <array>
#include <barrier>
#include <cstdlib>
#include <cstring>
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

// One block allocated and released at once. With threads, each thread takes a different size
// (the argument times 1, 2, 4, 8 for threads 0 to 3).
template <class A> void BM_AllocFree(benchmark::State& state) {
    MemoryManager_Init();
    auto size = static_cast<std::size_t>(state.range(0));
    if (state.threads() > 1) size = size << (state.thread_index() % 4);
    for (auto _ : state) {
        void* p = A::Alloc(size);
        benchmark::DoNotOptimize(p);
        A::Free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

// A batch of 1,000 blocks allocated, then released in allocation order; threads as above.
template <class A> void BM_Batch(benchmark::State& state) {
    MemoryManager_Init();
    constexpr int kBatch = 1000;
    std::size_t size = static_cast<std::size_t>(state.range(0));
    if (state.threads() > 1) size = size << (state.thread_index() % 4);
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

// Four threads, each of a different size as above: every round each thread allocates a batch of
// 1,000 blocks, then (after all have) releases the batch of the next thread, so that every release
// is of a block another thread allocated. Time per block, the two waits of each round included.
constexpr int kRingThreads = 4;
constexpr int kRingBatch = 1000;
std::barrier<> s_ringSync(kRingThreads);
std::array<std::vector<void*>, kRingThreads> s_ringBatches;

template <class A> void BM_CrossThreadFree(benchmark::State& state) {
    MemoryManager_Init();
    const int me = state.thread_index() % kRingThreads;
    const std::size_t size = static_cast<std::size_t>(state.range(0)) << me;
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

#define QF_BENCH_SIZES Arg(8)->Arg(16)->Arg(64)->Arg(256)->Arg(512)->Arg(16384)
BENCHMARK_TEMPLATE(BM_AllocFree, ManagerAllocator)->QF_BENCH_SIZES;
BENCHMARK_TEMPLATE(BM_AllocFree, MallocAllocator)->QF_BENCH_SIZES;
BENCHMARK_TEMPLATE(BM_AllocFree, ManagerClearAllocator)->Arg(16)->Arg(256);
BENCHMARK_TEMPLATE(BM_AllocFree, CallocAllocator)->Arg(16)->Arg(256);
BENCHMARK_TEMPLATE(BM_Batch, ManagerAllocator)->QF_BENCH_SIZES;
BENCHMARK_TEMPLATE(BM_Batch, MallocAllocator)->QF_BENCH_SIZES;
BENCHMARK_TEMPLATE(BM_Batch, ManagerAllocator)->Arg(16)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Batch, MallocAllocator)->Arg(16)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_AllocFree, ManagerAllocator)->Arg(16)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_AllocFree, MallocAllocator)->Arg(16)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_CrossThreadFree, ManagerAllocator)->Arg(16)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_CrossThreadFree, MallocAllocator)->Arg(16)->Threads(4)->UseRealTime();
#ifdef QF_BENCH_MIMALLOC
BENCHMARK_TEMPLATE(BM_AllocFree, MimallocAllocator)->QF_BENCH_SIZES;
BENCHMARK_TEMPLATE(BM_AllocFree, MimallocClearAllocator)->Arg(16)->Arg(256);
BENCHMARK_TEMPLATE(BM_Batch, MimallocAllocator)->QF_BENCH_SIZES;
BENCHMARK_TEMPLATE(BM_Batch, MimallocAllocator)->Arg(16)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_AllocFree, MimallocAllocator)->Arg(16)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_CrossThreadFree, MimallocAllocator)->Arg(16)->Threads(4)->UseRealTime();
#endif
#undef QF_BENCH_SIZES

} // namespace

// --glibc-defaults puts the C library's trim and mmap thresholds back to its start values (128 KiB)
// after the memory manager has raised them, to show what its trimming does to the batch rows.
int main(int argc, char** argv) {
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
