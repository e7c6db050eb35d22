// The runner's open-addressing map: growth, Robin Hood probing, lookups that stop early, overwrite
// with the release callback, and backward-shift deletion.
#include "Files/Code/HashMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {
// Keys whose hash is the key itself, so that tests choose home slots and collisions.
struct RawKeyTraits {
    static std::uint32_t Hash(std::int32_t key) { return static_cast<std::uint32_t>(key); }
    static bool Equal(std::int32_t a, std::int32_t b) { return a == b; }
};
using RawMap = RobinHoodMap<std::int32_t, int, RawKeyTraits>;

// Every entry sits at or after its home slot, and no entry is poorer than the one before it by more
// than one step (the Robin Hood order).
void ExpectRobinHoodOrder(const RawMap& map) {
    const int mask = map.Capacity() - 1;
    for (int i = 0; i < map.Capacity(); ++i) {
        if (!map.At(i).hash) continue;
        const int previous = (i + mask) & mask;
        if (map.Distance(i) > 0) {
            ASSERT_NE(map.At(previous).hash, 0u) << "a displaced entry follows an empty slot at " << i;
            EXPECT_GE(map.Distance(previous) + 1, map.Distance(i)) << "slot " << i;
        }
    }
}

int s_released = 0;
void CountRelease(std::int32_t*, int*) {
    ++s_released;
}
} // namespace

TEST(RobinHoodMapTest, DoublesBeforeTheInsertThatFindsItMoreThanSixTenthsFull) {
    RawMap map(8);
    // 8 slots: inserts grow once the count exceeds 4.8, that is before the sixth insert.
    for (int i = 1; i <= 5; ++i) map.Insert(i, i);
    EXPECT_EQ(map.Capacity(), 8);
    map.Insert(6, 6);
    EXPECT_EQ(map.Capacity(), 16);
    for (int i = 7; i <= 10; ++i) map.Insert(i, i);
    EXPECT_EQ(map.Capacity(), 16); // 10 > 9.6 only after the tenth
    map.Insert(11, 11);
    EXPECT_EQ(map.Capacity(), 32);
    for (int i = 1; i <= 11; ++i) ASSERT_NE(map.Find(i), nullptr);
}

TEST(RobinHoodMapTest, LongProbesGrowTheMapAboveFourTenths) {
    RawMap map(64);
    // 18 keys with one home slot: the probe gets longer than 16.
    for (int i = 0; i < 18; ++i) map.Insert(1 + 64 * i, i);
    EXPECT_EQ(map.Capacity(), 64);
    EXPECT_GT(map.MaxProbe(), 16);
    for (int i = 0; i < 7; ++i) map.Insert(40 + i, i); // 25 entries
    EXPECT_EQ(map.Capacity(), 64);
    map.Insert(50, 0); // 25 > 25.6 is still false
    EXPECT_EQ(map.Capacity(), 64);
    map.Insert(51, 0);
    EXPECT_EQ(map.Capacity(), 128);
    for (int i = 0; i < 18; ++i) ASSERT_NE(map.Find(1 + 64 * i), nullptr);
}

TEST(RobinHoodMapTest, CollidingKeysKeepTheRobinHoodOrder) {
    RawMap map(32);
    // Homes 3, 3, 4, 3, 5, 4: later richer entries push poorer ones along.
    const int keys[] = {3, 35, 4, 67, 5, 36};
    for (int k : keys) map.Insert(k, k * 10);
    ExpectRobinHoodOrder(map);
    for (int k : keys) {
        ASSERT_NE(map.Find(k), nullptr) << k;
        EXPECT_EQ(*map.Find(k), k * 10);
    }
    // A missing key with the same home stops at the first entry poorer than its probe.
    EXPECT_EQ(map.Find(99), nullptr);
    EXPECT_EQ(map.Find(6), nullptr);
}

TEST(RobinHoodMapTest, AHashOfZeroIsStillFound) {
    RawMap map(8);
    map.Insert(0, 5); // hash 0 would read as an empty entry
    ASSERT_NE(map.Find(0), nullptr);
    EXPECT_EQ(*map.Find(0), 5);
    EXPECT_EQ(map.Count(), 1);
}

TEST(RobinHoodMapTest, OverwriteShowsTheOldEntryToTheReleaseCallback) {
    s_released = 0;
    RawMap map(8, CountRelease);
    map.Insert(9, 1);
    map.Insert(9, 2);
    EXPECT_EQ(s_released, 1);
    EXPECT_EQ(map.Count(), 1);
    EXPECT_EQ(*map.Find(9), 2);
    EXPECT_TRUE(map.Delete(9));
    EXPECT_EQ(s_released, 2);
    EXPECT_FALSE(map.Delete(9));
}

TEST(RobinHoodMapTest, DeletionShiftsTheClusterBack) {
    RawMap map(32);
    const int keys[] = {3, 35, 67, 4, 36, 5};
    for (int k : keys) map.Insert(k, k);
    ASSERT_TRUE(map.Delete(35));
    ExpectRobinHoodOrder(map);
    EXPECT_EQ(map.Find(35), nullptr);
    for (int k : {3, 67, 4, 36, 5}) ASSERT_NE(map.Find(k), nullptr) << k;
    // The entry that followed the deleted one moved back into its place.
    EXPECT_EQ(map.At(4).key, 67);
    ASSERT_TRUE(map.Delete(3));
    EXPECT_EQ(map.At(3).key, 67);
    ExpectRobinHoodOrder(map);
}

TEST(RobinHoodMapTest, DeletionTakesTheKeyItNamesNotAnotherOfTheSameHash) {
    RawMap map(8);
    const std::int32_t same = std::int32_t(0x80000005u); // its stored 31-bit hash is 5's
    map.Insert(5, 1);
    map.Insert(same, 2);
    EXPECT_TRUE(map.Delete(same));
    ASSERT_NE(map.Find(5), nullptr);
    EXPECT_EQ(*map.Find(5), 1);
    EXPECT_EQ(map.Find(same), nullptr);
}

TEST(RobinHoodMapTest, MatchesAStandardMapUnderRandomUse) {
    RobinHoodMap<std::int32_t, int, IntKeyTraits> map(8);
    std::map<int, int> reference;
    std::mt19937 random(12345);
    for (int step = 0; step < 20000; ++step) {
        const int key = static_cast<int>(random() % 2000);
        const int op = static_cast<int>(random() % 3);
        if (op < 2) {
            map.Insert(key, step);
            reference[key] = step;
        } else {
            EXPECT_EQ(map.Delete(key), reference.erase(key) == 1);
        }
    }
    EXPECT_EQ(map.Count(), static_cast<int>(reference.size()));
    for (const auto& [key, value] : reference) {
        ASSERT_NE(map.Find(key), nullptr) << key;
        EXPECT_EQ(*map.Find(key), value);
    }
    for (int key = 2000; key < 2100; ++key) EXPECT_EQ(map.Find(key), nullptr);
}
