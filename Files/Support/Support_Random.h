// The process-wide pseudo-random generator (WELL512a with the tempering mask 0xDA442D24): every
// random choice of the runner draws from it, and its whole state can be saved and restored.
#pragma once

#include <cstdint>

struct RandomState {
    std::uint32_t words[16];
    std::uint32_t index;
    std::uint32_t seed;
};

std::uint32_t Random_Next();
// 0 .. |n| - 1 (n must not be 0).
std::uint32_t Random_Int(std::int32_t n);
// For negative n: n + 1 .. 0 (n must not be 0).
std::int64_t Random_Int64(std::int64_t n);
// [0, x) for positive x.
double Random_Real(double x);
// Masked seeding: each word is the congruential step's value AND 0x7FFFFFFF.
std::uint32_t Random_SetSeed(std::uint32_t seed);
// Shifted seeding: each word is the congruential step's value >> 16 (the state at program start,
// with seed 0).
std::uint32_t Random_SetSeedLegacy(std::uint32_t seed);
std::uint32_t Random_GetSeed();
void Random_SaveState(RandomState* out);
void Random_RestoreState(const RandomState* in);

// Set by the rollback sessions: seeding built-ins refuse while it is set.
extern bool g_RandomSeedReadOnly;
// The clock value mixed into the seed of randomize (the clock's start stamp plus its reading).
std::uint32_t Random_ClockSeed();
