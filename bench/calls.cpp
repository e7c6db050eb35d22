// Calls of compiled code into the runtime, and the runner's Robin Hood map against
// std::unordered_map in the same run. Times are per call (or per map operation). The call and
// by-slot benchmarks have peers of the same names in bench/lua/calls.lua (bench/run_calls.sh).
#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/HashMap.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable.h"
#include "Win32/QuillfenM.h"
#include "app/rt/qf.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {
void B_Trivial(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.InitNumber(1);
}

// A compiled script as the planner's are written: the facade's frame (trace record with the
// arguments, array owner, the result set undefined) and its values.
QF_SCRIPT(bench_add) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(s.arg(0) + s.arg(1));
}

// The older convention, written out: result, trace record, array owner, no arguments in the
// record.
RValue& qfl_Script_bench_add_raw(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    StackTraceRecord record;
    StackTrace_Push(&record, "qfl_Script_bench_add_raw", 0);
    ZDObjectBase* owner = Array_GetCurrentOwner();
    Array_SetCurrentOwner(reinterpret_cast<ZDObjectBase*>(self));
    result.InitNumber(argv[0]->val + argv[1]->val);
    StackTrace_Pop(&record);
    Array_SetCurrentOwner(owner);
    return result;
}

// The same script as the compiled convention now has it: its trace record also holds its
// arguments, for the argument variables.
RValue& qfl_Script_bench_add_current(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    StackTraceRecord record;
    StackTrace_Push(&record, "qfl_Script_bench_add_current", 0);
    record.argumentCount = argc;
    record.arguments = argv;
    ZDObjectBase* owner = Array_GetCurrentOwner();
    Array_SetCurrentOwner(reinterpret_cast<ZDObjectBase*>(self));
    result.InitNumber(argv[0]->val + argv[1]->val);
    StackTrace_Pop(&record);
    Array_SetCurrentOwner(owner);
    return result;
}

struct World {
    World() {
        Runner_MarkMainThread();
        GC_SetAllocationGeneration(4);
        global = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        GC_SetGlobalObject(global);
        GC_SetAllocationGeneration(0);
        Function_ResetRegistry();
        Function_Add("trivial", &B_Trivial, 0, false);
        self = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        GC_PinObject(self);
    }
    ~World() {
        Function_ResetRegistry();
        GC_SetGlobalObject(nullptr);
        GC_Shutdown();
    }
    ZDObjectBase* global;
    ZDObjectBase* self;
};

// A built-in with trivial work called by its id (Lua: a library C function).
void call_builtin(benchmark::State& state) {
    World w;
    auto* self = reinterpret_cast<CInstance*>(w.self);
    RValue result;
    result.InitUndefined();
    for (auto _ : state) {
        Builtin_Call(self, self, result, 0, 0, nullptr);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(call_builtin);

// The same trivial work called through a plain function pointer: the floor of a call by id.
void BM_DirectFunctionPointer(benchmark::State& state) {
    World w;
    auto* self = reinterpret_cast<CInstance*>(w.self);
    RValue result;
    result.InitUndefined();
    BuiltinFunction volatile fn = &B_Trivial;
    for (auto _ : state) {
        fn(result, self, self, 0, nullptr);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_DirectFunctionPointer);

// A compiled script of two arguments that adds them (Lua: a local function), called as compiled
// code calls it: qf::CallScript with the arguments made from the caller's values at each call.
void call_script(benchmark::State& state) {
    World w;
    const qf::Ctx c{reinterpret_cast<CInstance*>(w.self), reinterpret_cast<CInstance*>(w.self)};
    qf::V a = 2.0, b = 3.0, x;
    for (auto _ : state) {
        x = qf::CallScript(c, &qfl_Script_bench_add, a, b);
        benchmark::DoNotOptimize(x.raw());
    }
}
BENCHMARK(call_script);

// The older convention's script called through a pointer with arguments built once outside the
// loop; no Lua counterpart.
void call_script_raw(benchmark::State& state) {
    World w;
    auto* self = reinterpret_cast<CInstance*>(w.self);
    RValue a, b, result;
    a.InitNumber(2);
    b.InitNumber(3);
    result.InitUndefined();
    RValue* argv[] = {&a, &b};
    CompiledScript volatile script = &qfl_Script_bench_add_raw;
    for (auto _ : state) {
        script(self, self, result, 2, argv);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(call_script_raw);

// call_script_raw with the arguments in the trace record: what the argument variables cost every call.
void BM_CompiledScriptArgumentsInItsRecord(benchmark::State& state) {
    World w;
    auto* self = reinterpret_cast<CInstance*>(w.self);
    RValue a, b, result;
    a.InitNumber(2);
    b.InitNumber(3);
    result.InitUndefined();
    RValue* argv[] = {&a, &b};
    CompiledScript volatile script = &qfl_Script_bench_add_current;
    for (auto _ : state) {
        script(self, self, result, 2, argv);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CompiledScriptArgumentsInItsRecord);

// The same script called through a method value bound to a struct (Lua: o:add(2, 3)), as compiled
// code calls a method: qf::CallMethod.
void call_method(benchmark::State& state) {
    World w;
    const qf::Ctx c{reinterpret_cast<CInstance*>(w.self), reinterpret_cast<CInstance*>(w.self)};
    RValue method;
    RValue_InitMethod(&method, &qfl_Script_bench_add, w.self);
    GC_PinObject(method.pObject);
    const qf::V callee = qf::V::Adopt(method);
    qf::V a = 2.0, b = 3.0, x;
    for (auto _ : state) {
        x = qf::CallMethod(c, callee, a, b);
        benchmark::DoNotOptimize(x.raw());
    }
}
BENCHMARK(call_method);

// The older script through Method_Call with arguments built once; no Lua counterpart.
void call_method_raw(benchmark::State& state) {
    World w;
    auto* self = reinterpret_cast<CInstance*>(w.self);
    RValue method;
    RValue_InitMethod(&method, &qfl_Script_bench_add_raw, w.self);
    GC_PinObject(method.pObject);
    RValue a, b, result;
    a.InitNumber(2);
    b.InitNumber(3);
    result.InitUndefined();
    RValue* argv[] = {&a, &b};
    for (auto _ : state) {
        Method_Call(self, self, result, 2, method, argv);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(call_method_raw);

// s.x of a struct with 8 members, through the variable service.
void read_by_slot(benchmark::State& state) {
    World w;
    ZDObjectBase* s = ZDObjectBase_New(8, VALUE_UNSET, OBJECT_KIND_STRUCT);
    GC_PinObject(s);
    for (int i = 0; i < 8; ++i) s->SetSlotReal(100000 + i, i, 0);
    RValue out;
    out.InitUndefined();
    for (auto _ : state) {
        Variable_GetOnObject(s, 100005, ARRAY_INDEX_NONE, &out, false, 0);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(read_by_slot);

// ---- Maps: N int keys inserted into an empty map, then N lookups of present keys.

std::vector<std::int32_t> Keys(int n) {
    std::vector<std::int32_t> keys(static_cast<std::size_t>(n));
    std::mt19937 rng(12345);
    for (auto& k : keys) k = static_cast<std::int32_t>(rng());
    return keys;
}

void BM_RobinHoodInsert(benchmark::State& state) {
    std::vector<std::int32_t> keys = Keys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RobinHoodMap<std::int32_t, int, IntKeyTraits> map(8);
        for (std::int32_t k : keys) map.Insert(k, k);
        benchmark::DoNotOptimize(map.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RobinHoodInsert)->Arg(1000)->Arg(100000);

void BM_UnorderedMapInsert(benchmark::State& state) {
    std::vector<std::int32_t> keys = Keys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<std::int32_t, int> map;
        for (std::int32_t k : keys) map.emplace(k, k);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnorderedMapInsert)->Arg(1000)->Arg(100000);

void BM_RobinHoodLookup(benchmark::State& state) {
    std::vector<std::int32_t> keys = Keys(static_cast<int>(state.range(0)));
    RobinHoodMap<std::int32_t, int, IntKeyTraits> map(8);
    for (std::int32_t k : keys) map.Insert(k, k);
    for (auto _ : state) {
        long sum = 0;
        for (std::int32_t k : keys) sum += *map.Find(k);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RobinHoodLookup)->Arg(1000)->Arg(100000);

void BM_UnorderedMapLookup(benchmark::State& state) {
    std::vector<std::int32_t> keys = Keys(static_cast<int>(state.range(0)));
    std::unordered_map<std::int32_t, int> map;
    for (std::int32_t k : keys) map.emplace(k, k);
    for (auto _ : state) {
        long sum = 0;
        for (std::int32_t k : keys) sum += map.find(k)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnorderedMapLookup)->Arg(1000)->Arg(100000);
} // namespace

BENCHMARK_MAIN();
