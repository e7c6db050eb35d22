// The runtime core's script rows run as byte code through the interpreter: each benchmark runs a
// loop of byte code whose body is one row's work; the time is per loop pass, loop included, as in
// the Lua peers of the same names (bench/lua/values.lua and bench/lua/calls.lua, run by
// bench/run_interp.sh).
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/Interpreter.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable.h"
#include "Win32/QuillfenM.h"
#include "builder/ByteCode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Passes per run (a few in the CI's smoke run).
int Passes() {
    return std::getenv("QF_BENCH_SMOKE") ? 100 : 100000;
}

void B_Abs(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(std::fabs(args[0].val));
}

VMBuffer* Assemble(const std::vector<std::string>& lines, int arguments = 0) {
    std::vector<std::uint8_t> code;
    std::string error;
    if (!qfbuild::AssembleByteCode(lines, code, error)) std::abort();
    return new VMBuffer(code.data(), std::uint32_t(code.size()), 0, 4, arguments);
}

// The prologue, then a loop of Passes() passes around the body; locals 100000 to 100002 are the
// body's.
std::vector<std::string> Loop(const std::vector<std::string>& prologue, const std::vector<std::string>& body) {
    std::vector<std::string> code = prologue;
    for (const std::string& line :
         {"push.i " + std::to_string(Passes()), std::string("pop.v.i local 100003"), std::string("top:"),
          std::string("pushl 100003"), std::string("push.i 0"), std::string("set.i.v gt"), std::string("bf done")})
        code.push_back(line);
    code.insert(code.end(), body.begin(), body.end());
    for (const char* line : {"pushl 100003", "pushi 1", "sub.i.v", "pop.v.v local 100003", "b top", "done:"})
        code.push_back(line);
    return code;
}

struct World {
    World() {
        Runner_MarkMainThread();
        Variable_InitTables(8, 8);
        GC_SetAllocationGeneration(4);
        Runner_CreateGlobalObject(16);
        GC_SetAllocationGeneration(0);
        Function_ResetRegistry();
        Function_Add("bench_abs", &B_Abs, 1, false);
        Script_SetByteCode(0, Assemble({"push.v arg 0", "push.v arg 1", "add.v.v", "ret.v"}, 2), "bench_add");
        Script_AddEntry("bench_add", 0);
        Script_Get(0)->LoadCode();
        object = ZDObjectBase_New(8, VALUE_UNSET, OBJECT_KIND_STRUCT);
        GC_PinObject(object);
        for (int k = 0; k < 8; ++k) {
            RValue v;
            v.InitNumber(k);
            Variable_SetOnObject(object, 100010 + k, ARRAY_INDEX_NONE, &v);
        }
    }
    ~World() {
        GC_UnpinObject(object);
        Script_Free();
        Function_ResetRegistry();
        Variable_ForgetGlobalObject();
        GC_Shutdown();
        Variable_FreeTables();
    }
    ZDObjectBase* object;
};

void RunLoop(benchmark::State& state, const std::vector<std::string>& body,
             const std::vector<std::string>& prologue = {}) {
    World w;
    // The loop's block declares the one argument it runs with (the struct), as a script does.
    VMBuffer* buffer = Assemble(Loop(prologue, body), 1);
    RValue arg, result;
    arg.InitObject(w.object);
    result.InitUndefined();
    for (auto _ : state) {
        VM_Run(buffer, nullptr, nullptr, nullptr, &result, nullptr, 1, &arg);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * Passes());
    result.Release();
    delete buffer;
}

// x = x + y; x = x - y (Lua: arith_add).
void arith_add(benchmark::State& state) {
    RunLoop(state, {"pushl 100000", "pushl 100001", "add.v.v", "pushl 100001", "sub.v.v", "pop.v.v local 100000"},
            {"push.d 1", "pop.v.d local 100000", "push.d 0.5", "pop.v.d local 100001"});
}

// r = s.f5 of a struct of 8 members (Lua: read_by_slot).
void read_by_slot(benchmark::State& state) {
    RunLoop(state, {"push.v arg 0", "push.v stacktop 100015", "pop.v.v local 100000"});
}
// r = abs(-1) through the built-in's id (Lua: call_builtin).
void call_builtin(benchmark::State& state) {
    RunLoop(state, {"pushi -1", "conv.i.v", "call 0 1", "pop.v.v local 100000"});
}
// r = add(2, 3), a byte-code script of two arguments (Lua: call_script).
void call_script(benchmark::State& state) {
    RunLoop(state, {"pushi 3", "conv.i.v", "pushi 2", "conv.i.v", "call 100000 2", "pop.v.v local 100000"});
}

} // namespace

BENCHMARK(arith_add);
BENCHMARK(read_by_slot);
BENCHMARK(call_builtin);
BENCHMARK(call_script);
BENCHMARK_MAIN();
