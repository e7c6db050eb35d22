// Data-structure and JSON built-ins called through the registry as compiled code calls them:
// ds_map insert and lookup of 100,000 string keys, ds_list add and iterate, ds_grid_sort of
// 100,000 rows, json_stringify and json_parse of a 1 MB document; json-c alone on the same
// document for the JSON rows, under the same heap settings. bench/run_datastructures.sh sets them
// against Lua 5.4 and LuaJIT.
#include <benchmark/benchmark.h>

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_DataStructures.h"
#include "Files/Function/Function_Json.h"
#include "Files/Support/DS_Tables.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"

#include <json-c/json.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kKeys = 100000;
constexpr int kRows = 100000;

struct Runtime {
    Runtime() {
        MemoryManager_Init(); // the size-class pools and heap settings, as the runner starts them
        Runner_MarkMainThread();
        GC_SetAllocationGeneration(4);
        GC_SetGlobalObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
        GC_SetAllocationGeneration(0);
        Function_ResetRegistry();
        Function_DS_Register();
        Json_RegisterFunctions();
    }
};
Runtime& Rt() {
    static Runtime rt;
    return rt;
}

int Id(const char* name) {
    Rt();
    int id = -1;
    Function_FindIdByName(name, &id);
    return id;
}

// One built-in call with up to three arguments; the result replaces `out`.
inline void Call(int id, RValue& out, std::initializer_list<RValue*> args) {
    RValue* argv[4];
    int n = 0;
    for (RValue* a : args) argv[n++] = a;
    out.Release();
    Builtin_Call(nullptr, nullptr, out, n, id, argv);
}

RValue Str(const std::string& s) {
    RValue v;
    v.InitUndefined();
    v.SetString(s.c_str());
    return v;
}
RValue Num(double d) {
    RValue v;
    v.InitNumber(d);
    return v;
}

std::vector<RValue> Keys() {
    std::vector<RValue> keys;
    for (int i = 0; i < kKeys; ++i) keys.push_back(Str("key" + std::to_string(i)));
    return keys;
}

void BM_MapInsert(benchmark::State& state) {
    const int create = Id("ds_map_create"), add = Id("ds_map_add"), destroy = Id("ds_map_destroy");
    std::vector<RValue> keys = Keys();
    RValue value = Num(1), map, r;
    map.InitUndefined();
    r.InitUndefined();
    for (auto _ : state) {
        Call(create, map, {});
        for (RValue& k : keys) Call(add, r, {&map, &k, &value});
        state.PauseTiming();
        Call(destroy, r, {&map});
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
    for (RValue& k : keys) k.Release();
}
BENCHMARK(BM_MapInsert)->Unit(benchmark::kMillisecond);

void BM_MapLookup(benchmark::State& state) {
    const int create = Id("ds_map_create"), add = Id("ds_map_add"), find = Id("ds_map_find_value"),
              destroy = Id("ds_map_destroy");
    std::vector<RValue> keys = Keys();
    RValue map, r;
    map.InitUndefined();
    r.InitUndefined();
    Call(create, map, {});
    for (int i = 0; i < kKeys; ++i) {
        RValue v = Num(i);
        Call(add, r, {&map, &keys[i], &v});
    }
    double sum = 0;
    for (auto _ : state) {
        for (RValue& k : keys) {
            Call(find, r, {&map, &k});
            sum += r.val;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kKeys);
    Call(destroy, r, {&map});
    for (RValue& k : keys) k.Release();
}
BENCHMARK(BM_MapLookup)->Unit(benchmark::kMillisecond);

void BM_ListAddIterate(benchmark::State& state) {
    const int create = Id("ds_list_create"), add = Id("ds_list_add"), size = Id("ds_list_size"),
              find = Id("ds_list_find_value"), destroy = Id("ds_list_destroy");
    RValue list, r, n;
    list.InitUndefined();
    r.InitUndefined();
    n.InitUndefined();
    for (auto _ : state) {
        Call(create, list, {});
        for (int i = 0; i < kKeys; ++i) {
            RValue v = Num(i);
            Call(add, r, {&list, &v});
        }
        Call(size, n, {&list});
        double sum = 0;
        for (int i = 0; i < static_cast<int>(n.val); ++i) {
            RValue index = Num(i);
            Call(find, r, {&list, &index});
            sum += r.val;
        }
        benchmark::DoNotOptimize(sum);
        Call(destroy, r, {&list});
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_ListAddIterate)->Unit(benchmark::kMillisecond);

void BM_GridSort(benchmark::State& state) {
    const int create = Id("ds_grid_create"), set = Id("ds_grid_set"), sort = Id("ds_grid_sort"),
              destroy = Id("ds_grid_destroy");
    RValue grid, r, w = Num(2), h = Num(kRows), column = Num(0), ascending;
    ascending.InitBool(true);
    grid.InitUndefined();
    r.InitUndefined();
    for (auto _ : state) {
        state.PauseTiming();
        Call(create, grid, {&w, &h});
        std::uint32_t seed = 12345;
        for (int y = 0; y < kRows; ++y) {
            seed = seed * 1664525u + 1013904223u;
            RValue x0 = Num(0), x1 = Num(1), yy = Num(y), key = Num(seed % 1000000), payload = Num(y);
            RValue* argv[4] = {&grid, &x0, &yy, &key};
            Builtin_Call(nullptr, nullptr, r, 4, set, argv);
            RValue* argv2[4] = {&grid, &x1, &yy, &payload};
            Builtin_Call(nullptr, nullptr, r, 4, set, argv2);
        }
        state.ResumeTiming();
        Call(sort, r, {&grid, &column, &ascending});
        state.PauseTiming();
        Call(destroy, r, {&grid});
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GridSort)->Unit(benchmark::kMillisecond);

// A planner-like document of about 1 MB: 9,000 task records.
struct Task {
    int id;
    std::string name;
    bool done;
    double score;
};
std::vector<Task> Tasks() {
    std::vector<Task> tasks;
    for (int i = 0; i < 9000; ++i)
        tasks.push_back({i, "Task number " + std::to_string(i) + " of the course", i % 3 == 0, i * 0.25});
    return tasks;
}
std::string Document() {
    std::string text = "[";
    for (const Task& t : Tasks()) {
        if (text.size() > 1) text += ",";
        text += "{\"id\":" + std::to_string(t.id) + ",\"name\":\"" + t.name +
                "\",\"done\":" + (t.done ? "true" : "false") + ",\"score\":" + std::to_string(t.score) +
                ",\"tags\":[\"reading\",\"week 3\"],\"due\":{\"day\":12,\"month\":5}}";
    }
    return text + "]";
}

void BM_JsonParse(benchmark::State& state) {
    const int parse = Id("json_parse");
    RValue text = Str(Document()), r;
    r.InitUndefined();
    // The release is timed, as json-c's row times json_object_put: here dropping the result and
    // the collection that frees its tree.
    for (auto _ : state) {
        Call(parse, r, {&text});
        r.Release();
        r.InitUndefined();
        GC_Collect(4, 0, true);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::strlen(text.GetStringOrEmpty())));
    text.Release();
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

// The same through json-c's tree (the road of every text outside the direct reader's form).
void BM_JsonParseThroughJsonc(benchmark::State& state) {
    Rt();
    const std::string text = Document();
    RValue r;
    r.InitUndefined();
    for (auto _ : state) {
        Json_ParseText(r, text.c_str(), false);
        r.Release();
        r.InitUndefined();
        GC_Collect(4, 0, true);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_JsonParseThroughJsonc)->Unit(benchmark::kMillisecond);

void BM_JsonStringify(benchmark::State& state) {
    const int parse = Id("json_parse"), stringify = Id("json_stringify");
    RValue text = Str(Document()), value, r;
    value.InitUndefined();
    r.InitUndefined();
    Call(parse, value, {&text});
    GC_PinObject(value.pArray->HolderObject());
    for (auto _ : state) Call(stringify, r, {&value});
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::strlen(r.GetStringOrEmpty())));
    GC_UnpinObject(value.pArray->HolderObject());
    value.Release();
    text.Release();
    r.Release();
}
BENCHMARK(BM_JsonStringify)->Unit(benchmark::kMillisecond);

// json-c alone: the one-shot parse and release; writing a parsed tree in the plain form (the work
// of json_stringify above); building the same tree from native records and writing it.
void BM_JsoncParse(benchmark::State& state) {
    // Each row runs in a process of its own: json-c's too starts the runtime, whose heap settings
    // (the C heap's trim and mapping thresholds) it then allocates under, as ours does.
    Rt();
    const std::string text = Document();
    for (auto _ : state) json_object_put(json_tokener_parse(text.c_str()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_JsoncParse)->Unit(benchmark::kMillisecond);

void BM_JsoncStringify(benchmark::State& state) {
    Rt();
    const std::string text = Document();
    json_object* root = json_tokener_parse(text.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(json_object_to_json_string_ext(root, JSON_C_TO_STRING_PLAIN));
    json_object_put(root);
}
BENCHMARK(BM_JsoncStringify)->Unit(benchmark::kMillisecond);

void BM_JsoncBuildStringify(benchmark::State& state) {
    Rt();
    const std::vector<Task> tasks = Tasks();
    for (auto _ : state) {
        json_object* root = json_object_new_array();
        for (const Task& t : tasks) {
            json_object* o = json_object_new_object();
            json_object_object_add(o, "id", json_object_new_double(t.id));
            json_object_object_add(o, "name", json_object_new_string(t.name.c_str()));
            json_object_object_add(o, "done", json_object_new_boolean(t.done));
            json_object_object_add(o, "score", json_object_new_double(t.score));
            json_object* tags = json_object_new_array();
            json_object_array_add(tags, json_object_new_string("reading"));
            json_object_array_add(tags, json_object_new_string("week 3"));
            json_object_object_add(o, "tags", tags);
            json_object* due = json_object_new_object();
            json_object_object_add(due, "day", json_object_new_double(12));
            json_object_object_add(due, "month", json_object_new_double(5));
            json_object_object_add(o, "due", due);
            json_object_array_add(root, o);
        }
        benchmark::DoNotOptimize(json_object_to_json_string_ext(root, JSON_C_TO_STRING_PLAIN));
        json_object_put(root);
    }
}
BENCHMARK(BM_JsoncBuildStringify)->Unit(benchmark::kMillisecond);

} // namespace

// Every row, json-c's too, runs with the heap settings the runner starts with (the C library's
// raised trim and mmap thresholds), so that both sides of a JSON row share one heap policy.
int main(int argc, char** argv) {
    MemoryManager_Init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
