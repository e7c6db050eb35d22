// Built-in library calls through the built-in table, as compiled code makes them: `string` of
// numbers, and `string_copy` / `string_pos` on a long text. bench/run_library.sh runs the same work
// in Lua 5.4 and LuaJIT (interpreter only) and prints the ratios.
#include <benchmark/benchmark.h>

#include "Files/Code/CompiledCall.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Services.h"
#include "Win32/QuillfenM.h"

#include <string>

namespace {
struct Library {
    Library() {
        Runner_MarkMainThread();
        GC_SetAllocationGeneration(4);
        GC_SetGlobalObject(ZDObjectBase_New(64, VALUE_UNSET, OBJECT_KIND_STRUCT));
        GC_SetAllocationGeneration(0);
        Function_Math_Register();
    }
    static int Id(const char* name) {
        int id = -1;
        Function_FindIdByName(name, &id);
        return id;
    }
};

Library& Lib() {
    static Library library;
    return library;
}

// A call of built-in id with the values; the result is released.
inline void CallBuiltin(int id, int argc, RValue** argv) {
    RValue result;
    result.InitUndefined();
    Builtin_Call(nullptr, nullptr, result, argc, id, argv);
    benchmark::DoNotOptimize(result.v64);
    result.Release();
}

void string_of_integer(benchmark::State& state) {
    Lib();
    const int id = Library::Id("string");
    RValue arg;
    RValue* argv[] = {&arg};
    double i = 0;
    for (auto _ : state) {
        arg.InitNumber(i);
        i += 1;
        CallBuiltin(id, 1, argv);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(string_of_integer);

void string_of_real(benchmark::State& state) {
    Lib();
    const int id = Library::Id("string");
    RValue arg;
    RValue* argv[] = {&arg};
    double i = 0.25;
    for (auto _ : state) {
        arg.InitNumber(i);
        i += 1;
        CallBuiltin(id, 1, argv);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(string_of_real);

// One megabyte of text, with a needle at the very end.
RValue LongText() {
    std::string text;
    text.reserve(1 << 20);
    while (text.size() < (1 << 20) - 6) text += "lorem ipsum dolor sit amet, ";
    text.resize((1 << 20) - 6);
    text += "needle";
    RValue v;
    v.InitUndefined();
    v.SetString(text.c_str());
    return v;
}

void string_copy_long(benchmark::State& state) {
    Lib();
    const int id = Library::Id("string_copy");
    RValue text = LongText(), pos, count;
    count.InitNumber(100);
    RValue* argv[] = {&text, &pos, &count};
    long long p = 1;
    for (auto _ : state) {
        pos.InitNumber(static_cast<double>(p));
        p = (p * 7919 + 13) % 1000000 + 1;
        CallBuiltin(id, 3, argv);
    }
    state.SetItemsProcessed(state.iterations());
    text.Release();
}
BENCHMARK(string_copy_long);

void string_pos_long(benchmark::State& state) {
    Lib();
    const int id = Library::Id("string_pos");
    RValue text = LongText(), needle;
    needle.InitUndefined();
    needle.SetString("needle");
    RValue* argv[] = {&needle, &text};
    for (auto _ : state) CallBuiltin(id, 2, argv);
    state.SetItemsProcessed(state.iterations());
    text.Release();
    needle.Release();
}
BENCHMARK(string_pos_long);
} // namespace

BENCHMARK_MAIN();
