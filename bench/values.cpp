// Value operations against the same operations in Lua 5.4 (bench/lua/values.lua, run together by
// bench/run_values.sh). Each benchmark's time is per operation; names match the Lua script's.
#include "Files/Code/Compare.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "Files/Code/ValueText.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"
#include "app/rt/qf.h"

#include <benchmark/benchmark.h>

namespace {
RValue BenchNumber(double d) {
    RValue v;
    v.InitNumber(d);
    return v;
}

// b = a; a = b with numbers: two assignments per operation.
void copy_number(benchmark::State& state) {
    RValue a = BenchNumber(1.5), b = BenchNumber(0);
    for (auto _ : state) {
        b = a;
        benchmark::DoNotOptimize(b);
        a = b;
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(copy_number);

// t = a; t = c with two string values, as a compiled script writes them (the facade's values):
// each assignment takes one record reference and drops another.
void copy_string(benchmark::State& state) {
    qf::V a("some text"), c("other text"), t;
    for (auto _ : state) {
        t = a;
        benchmark::DoNotOptimize(t.raw());
        t = c;
        benchmark::DoNotOptimize(t.raw());
    }
}
BENCHMARK(copy_string);

// x = x + y; x = x - y (binary forms, number kind), as a compiled script's statements on the
// facade's values: the compiler keeps x where it likes between the two, and it goes to memory
// once per pair.
void arith_add(benchmark::State& state) {
    qf::V x = 1.0, y = 0.5;
    for (auto _ : state) {
        x = x + y;
        x = x - y;
        benchmark::DoNotOptimize(x.raw());
    }
}
BENCHMARK(arith_add);

// The same with x forced to memory after each statement (the chain of a load, the addition and
// a store per statement, as an interpreter keeps its registers in memory); no Lua counterpart.
void arith_add_via_memory(benchmark::State& state) {
    RValue x = BenchNumber(1), y = BenchNumber(0.5);
    for (auto _ : state) {
        x = x + y;
        benchmark::DoNotOptimize(x);
        x = x - y;
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(arith_add_via_memory);

// x = x * y / z (binary forms with a number result).
void arith_mul_div(benchmark::State& state) {
    RValue x = BenchNumber(3), y = BenchNumber(1.25), z = BenchNumber(1.25);
    for (auto _ : state) {
        x = x * y / z;
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(arith_mul_div);

// x += y with int32 values (wrapping integer arithmetic).
void arith_int(benchmark::State& state) {
    RValue x, y;
    x.InitInt32(1);
    y.InitInt32(3);
    for (auto _ : state) {
        x += y;
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(arith_int);

// if a < b then n = n + 1 (numbers, tolerant comparison).
void compare_lt(benchmark::State& state) {
    RValue a = BenchNumber(1), b = BenchNumber(2);
    long n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        if (a < b) ++n;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(compare_lt);

// if a == b then n = n + 1.
void compare_eq(benchmark::State& state) {
    RValue a = BenchNumber(2), b = BenchNumber(2);
    long n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        if (a == b) ++n;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(compare_eq);

// s = s + "x", 1,000 times from the empty string; time per append.
void concat_loop(benchmark::State& state) {
    RValue piece;
    piece.InitUndefined();
    piece.SetString("x");
    for (auto _ : state) {
        RValue s;
        s.InitUndefined();
        s.SetString("");
        for (int i = 0; i < 1000; ++i) s += piece;
        benchmark::DoNotOptimize(s.pString);
        s.Release();
    }
    piece.Release();
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(concat_loop);

// a[i] = i for i in 0..999 into a new array (grown as it is written); time per element. Released
// arrays are left to the collector, which runs every 64 arrays as a frame would.
void array_write_growth(benchmark::State& state) {
    int frame = 0;
    for (auto _ : state) {
        RValue a;
        a.InitUndefined();
        for (int i = 0; i < 1000; ++i) *a.ArrayElementForWrite(i) = i;
        benchmark::DoNotOptimize(a.pArray);
        a.Release();
        if ((++frame & 63) == 0) GC_Collect(0, frame, true);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(array_write_growth);

// Text of a number with a fraction and of a whole number.
void format_number(benchmark::State& state) {
    RValue x = BenchNumber(2.5), w = BenchNumber(123456);
    std::size_t capacity = 256;
    char* block = static_cast<char*>(QF_ALLOC_RAW(capacity));
    for (auto _ : state) {
        char* pos = block;
        RValue_FormatText(pos, block, capacity, x);
        benchmark::DoNotOptimize(block);
        pos = block;
        RValue_FormatText(pos, block, capacity, w);
        benchmark::DoNotOptimize(block);
    }
    QF_FREE(block);
}
BENCHMARK(format_number);
} // namespace

int main(int argc, char** argv) {
    MemoryManager_Init(); // the size-class pools, as the runner starts them
    Runner_MarkMainThread();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
