// Small-block allocate/release: the memory manager against the C library's malloc/free.
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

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
#undef QF_BENCH_SIZES

} // namespace

BENCHMARK_MAIN();
