/*
 * Produces random numbers from one shared state of sixteen words, an index and the last seed.
 * Random_Next advances that state, and the integer and real draws scale its 32-bit output, so each
 * draw shifts all later ones. Seeding refills the words and rewinds the index, which makes a
 * sequence repeatable.
 */
#include "Files/Support/Support_Random.h"

#include "Files/Function/Function_Services.h"

namespace {
// The state at program start: the shifted seeding of seed 0.
struct InitialState {
    RandomState s;
    constexpr InitialState() : s{} {
        std::uint32_t x = 0;
        for (auto& w : s.words) {
            // The shifted value feeds the next step, as in Random_SetSeedLegacy: the first words
            // are 38 and 162.
            x = x * 214013u + 2531011u;
            x >>= 16;
            w = x;
        }
    }
};
RandomState s_state = InitialState().s;
} // namespace

bool g_RandomSeedReadOnly = false;

std::uint32_t Random_Next() {
    std::uint32_t* w = s_state.words;
    const std::uint32_t i = s_state.index & 15;
    std::uint32_t a = w[i];
    std::uint32_t c = w[(i + 13) & 15];
    const std::uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = w[(i + 9) & 15];
    c ^= c >> 11;
    a = b ^ c;
    w[i] = a;
    const std::uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
    // The index steps down and wraps from 0 to 15. The word written there is both the result and
    // the next call's starting word.
    s_state.index = (i + 15) & 15;
    a = w[s_state.index];
    w[s_state.index] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    return w[s_state.index];
}

std::uint32_t Random_Int(std::int32_t n) {
    // Negating as unsigned also covers the lowest int32. Both 10 and -10 give 0 to 9; n must not
    // be 0.
    const std::uint32_t m = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    return Random_Next() % m;
}

std::int64_t Random_Int64(std::int64_t n) {
    // The low half is drawn first; swapping the draws would change the results for a given seed.
    const std::uint64_t lo = Random_Next();
    const std::uint64_t hi = Random_Next();
    const auto r = static_cast<std::int64_t>(((hi << 32) | lo) & 0x7FFFFFFFFFFFFFFFull);
    const std::int64_t s = n < 0 ? -1 : 1;
    // The result takes the sign of n: -10 gives -9 to 0.
    return (r % (s * n)) * s;
}

double Random_Real(double x) {
    // The factor is 2 to the power -32, so r stays below 1.
    const double r = static_cast<double>(Random_Next()) * 2.3283064365386963e-10;
    return x == 1.0 ? r : r * x;
}

std::uint32_t Random_SetSeed(std::uint32_t seed) {
    s_state.seed = seed;
    std::uint32_t x = seed;
    for (auto& w : s_state.words) {
        // Keeps 31 bits per word, where the legacy seeding keeps 16: seed 1 starts with 2745024
        // here and 41 there.
        x = (x * 214013u + 2531011u) & 0x7FFFFFFFu;
        w = x;
    }
    s_state.index = 0;
    return seed;
}

std::uint32_t Random_SetSeedLegacy(std::uint32_t seed) {
    s_state.seed = seed;
    std::uint32_t x = seed;
    for (auto& w : s_state.words) {
        x = (x * 214013u + 2531011u) >> 16;
        w = x;
    }
    s_state.index = 0;
    return seed;
}

std::uint32_t Random_GetSeed() {
    return s_state.seed;
}

void Random_SaveState(RandomState* out) {
    *out = s_state;
}

void Random_RestoreState(const RandomState* in) {
    s_state = *in;
}

// Only computes a seed; the state changes once it is passed to a seeding function.
std::uint32_t Random_ClockSeed() {
    const std::int64_t t = Platform_TimeMicros() + Platform_TimerStartStamp();
    const std::int64_t mixed =
        ((t >> 32) + t) ^ ((t >> 16) & 0xFFFF) ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(t) << 16);
    return static_cast<std::uint32_t>(mixed);
}
