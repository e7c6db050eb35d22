// The generator's sequence, its seeding forms and the random built-ins.
#include "LibraryTestSupport.h"

#include "Files/Support/Support_Random.h"

// Tests the random generator through copies of its state and through its built-ins. The generator
// has a single shared state, so each test sets a seed before drawing. Sequences are checked by
// replaying them or against a separate calculation, and ranges by repeated draws.
TEST(Random, SeedingForms) {
    RandomState s;
    Random_SetSeedLegacy(0);
    Random_SaveState(&s);
    EXPECT_EQ(s.words[0], 38u);
    EXPECT_EQ(s.index, 0u);
    Random_SetSeed(1);
    Random_SaveState(&s);
    EXPECT_EQ(s.words[0], 2745024u);
    EXPECT_EQ(Random_GetSeed(), 1u);
}

TEST(Random, SequenceForASeedIsFixed) {
    // WELL512a from the shifted seeding of 0, computed by hand from the published step.
    Random_SetSeedLegacy(0);
    RandomState s;
    // The copy has to be taken before the first draw, so that both calculations start from the
    // same sixteen words at index 0.
    Random_SaveState(&s);
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = s.words[i];
    unsigned index = 0;
    auto step = [&]() {
        std::uint32_t a = w[index], c = w[(index + 13) & 15];
        const std::uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
        c = w[(index + 9) & 15];
        c ^= c >> 11;
        a = w[index] = b ^ c;
        const std::uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
        // Adding 15 modulo 16 steps the index back by one, so 0 is followed by 15.
        index = (index + 15) & 15;
        a = w[index];
        w[index] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
        return w[index];
    };
    // Forty draws go round the sixteen words more than twice, so words that were already rewritten
    // are used again.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(Random_Next(), step()) << i;
}

TEST(Random, SaveRestoreAndRanges) {
    Random_SetSeed(1234);
    RandomState s;
    Random_SaveState(&s);
    const std::uint32_t a = Random_Next(), b = Random_Next();
    Random_RestoreState(&s);
    EXPECT_EQ(Random_Next(), a);
    EXPECT_EQ(Random_Next(), b);
    for (int i = 0; i < 200; ++i) {
        // Random_Int ignores the sign of its limit and gives 0 to 5 for -6, while Random_Int64
        // keeps it and gives -5 to 0.
        EXPECT_LT(Random_Int(-6), 6u);
        const std::int64_t r = Random_Int64(-6);
        EXPECT_GE(r, -5);
        EXPECT_LE(r, 0);
    }
    EXPECT_EQ(Random_Real(0), 0.0);
}

TEST_F(LibraryTest, RandomBuiltins) {
    Call("random_set_seed", {Num(42)});
    EXPECT_EQ(CallNum("random_get_seed"), 42);
    std::vector<double> first;
    for (int i = 0; i < 5; ++i) first.push_back(CallNum("random", {Num(10)}));
    Call("random_set_seed", {Num(42)});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(CallNum("random", {Num(10)}), first[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(CallNum("irandom", {Num(0)}), 0);
        // irandom includes its limit, and a negative one gives values from -3 up to 0.
        const double r = CallNum("irandom", {Num(-3)});
        EXPECT_TRUE(r >= -3 && r <= 0) << r;
        // Both range calls accept their bounds in either order; the whole-number form can return
        // the upper bound, the real one stays below it.
        const double q = CallNum("irandom_range", {Num(5), Num(2)});
        EXPECT_TRUE(q >= 2 && q <= 5 && q == std::floor(q)) << q;
        const double f = CallNum("random_range", {Num(4), Num(1)});
        EXPECT_TRUE(f >= 1 && f < 4) << f;
    }
    const double seed = CallNum("randomise");
    EXPECT_EQ(CallNum("random_get_seed"), seed);
    // While this is set, both calls must report an error and leave the seed alone. It is global,
    // so it is cleared before the checks.
    g_RandomSeedReadOnly = true;
    Call("random_set_seed", {Num(7)});
    Call("randomize");
    g_RandomSeedReadOnly = false;
    EXPECT_EQ(Errors(), (std::vector<std::string>{"The random number seed is set to be read-only",
                                                  "The random number seed is set to be read-only"}));
    EXPECT_EQ(CallNum("random_get_seed"), seed);
}
