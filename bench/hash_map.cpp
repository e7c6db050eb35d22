// The runner's open-addressing Robin Hood map (integer and string keys) against std::unordered_map
// in the same run: inserting N keys into an empty map, and looking up N present keys.
#include "Files/Code/HashMap.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
// The seed is fixed, so both maps get the same keys in the same order on every run. The mask keeps
// 27 bits, which makes each key non-negative (0 to 134,217,727). Draws can repeat, so a map may
// end up with slightly fewer than n entries.
std::vector<std::int32_t> BenchKeys(std::size_t n) {
    std::vector<std::int32_t> keys(n);
    std::mt19937 random(7);
    for (std::size_t i = 0; i < n; ++i) keys[i] = static_cast<std::int32_t>(random() & 0x7FFFFFF);
    return keys;
}

// Stepping by 7919 keeps the names distinct: i = 2 gives "variable_name_15838". The shared prefix
// makes a comparison of two names read 14 characters before they can differ.
std::vector<std::string> BenchNames(std::size_t n) {
    std::vector<std::string> names(n);
    char buffer[32];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buffer, sizeof buffer, "variable_name_%zu", i * 7919);
        names[i] = buffer;
    }
    return names;
}

void IntInsert_Runner(benchmark::State& state) {
    const auto keys = BenchKeys(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Built inside the timed loop, so construction, any growth while filling and destruction
        // all count; only the making of the keys is left out.
        RobinHoodMap<std::int32_t, int, IntKeyTraits> map(8);
        for (std::int32_t k : keys) map.Insert(k, k);
        benchmark::DoNotOptimize(map.Count());
    }
    // One item is one key, so the reported rate can be compared between sizes: 50 iterations over
    // 1,000 keys count as 50,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void IntInsert_Std(benchmark::State& state) {
    const auto keys = BenchKeys(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<std::int32_t, int> map;
        // A repeated key overwrites its entry with the same value.
        for (std::int32_t k : keys) map[k] = k;
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void IntLookup_Runner(benchmark::State& state) {
    const auto keys = BenchKeys(static_cast<std::size_t>(state.range(0)));
    RobinHoodMap<std::int32_t, int, IntKeyTraits> map(8);
    for (std::int32_t k : keys) map.Insert(k, k);
    for (auto _ : state) {
        long sum = 0;
        // Dereferenced unchecked because every key was inserted above; a key that is absent would
        // break this loop. The sum gives each result a use, so the look-ups can't be optimized
        // away.
        for (std::int32_t k : keys) sum += *map.Find(k);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void IntLookup_Std(benchmark::State& state) {
    const auto keys = BenchKeys(static_cast<std::size_t>(state.range(0)));
    std::unordered_map<std::int32_t, int> map;
    for (std::int32_t k : keys) map[k] = k;
    for (auto _ : state) {
        long sum = 0;
        for (std::int32_t k : keys) sum += map.find(k)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void NameLookup_Runner(benchmark::State& state) {
    const auto names = BenchNames(static_cast<std::size_t>(state.range(0)));
    // The keys are pointers into the strings of names, which must stay unchanged while the map is
    // in use. Being declared first, names is also destroyed after the map.
    RobinHoodMap<const char*, int, StringKeyTraits> map(8);
    int i = 0;
    for (const std::string& n : names) map.Insert(n.c_str(), i++);
    for (auto _ : state) {
        long sum = 0;
        for (const std::string& n : names) sum += *map.Find(n.c_str());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void NameLookup_Std(benchmark::State& state) {
    const auto names = BenchNames(static_cast<std::size_t>(state.range(0)));
    // This map owns copies of the names, and find takes the std::string as it is, so no temporary
    // is built per look-up.
    std::unordered_map<std::string, int> map;
    int i = 0;
    for (const std::string& n : names) map[n] = i++;
    for (auto _ : state) {
        long sum = 0;
        for (const std::string& n : names) sum += map.find(n)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

// Each Arg becomes state.range(0), the key count; both maps of a pair need the same sizes to be
// comparable.
BENCHMARK(IntInsert_Runner)->Arg(1000)->Arg(100000);
BENCHMARK(IntInsert_Std)->Arg(1000)->Arg(100000);
BENCHMARK(IntLookup_Runner)->Arg(1000)->Arg(100000);
BENCHMARK(IntLookup_Std)->Arg(1000)->Arg(100000);
BENCHMARK(NameLookup_Runner)->Arg(1000);
BENCHMARK(NameLookup_Std)->Arg(1000);

BENCHMARK_MAIN();
