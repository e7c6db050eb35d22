// The runner's Robin Hood map: growth, probe order, backward-shift deletion, the stored hash.
#include "Files/Code/HashMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {
// The key is its own hash, so a test places entries where it wants them.
struct IdentityTraits {
    static std::uint32_t Hash(std::int32_t key) { return static_cast<std::uint32_t>(key); }
    static bool Equal(std::int32_t a, std::int32_t b) { return a == b; }
};
using Map = RobinHoodMap<std::int32_t, int, IdentityTraits>;
} // namespace

TEST(HashMapTest, DoublesBeforeAnInsertAboveSixTenths) {
    Map map(8);
    for (int i = 1; i <= 5; ++i) map.Insert(i, i);
    EXPECT_EQ(map.Capacity(), 8); // 5 > 4.8 only counts before the next insert
    map.Insert(6, 6);
    EXPECT_EQ(map.Capacity(), 16);
    for (int i = 7; i <= 10; ++i) map.Insert(i, i);
    EXPECT_EQ(map.Capacity(), 16);
    map.Insert(11, 11); // 10 > 9.6
    EXPECT_EQ(map.Capacity(), 32);
    for (int i = 1; i <= 11; ++i) ASSERT_NE(map.Find(i), nullptr) << i;
}

TEST(HashMapTest, LongProbeGrowsAboveFourTenths) {
    Map map(64);
    // 18 keys with one home slot: the last one probes 17 places.
    for (int k = 1; k <= 18; ++k) map.Insert(64 * k, k);
    EXPECT_EQ(map.MaxProbe(), 17);
    int key = 1;
    while (map.Count() < 26) map.Insert(key++, 0); // keys 1.. have their own homes
    EXPECT_EQ(map.Capacity(), 64);
    map.Insert(key, 0); // 26 > 25.6 with a probe over 16
    EXPECT_EQ(map.Capacity(), 128);
}

TEST(HashMapTest, RobinHoodOrderAndBackwardShiftDeletion) {
    Map map(8);
    map.Insert(2, 20); // home 2
    map.Insert(1, 10); // home 1
    map.Insert(9, 90); // home 1: displaces key 2, which moves on to slot 3
    EXPECT_EQ(map.At(1).key, 1);
    EXPECT_EQ(map.At(2).key, 9);
    EXPECT_EQ(map.At(3).key, 2);
    EXPECT_EQ(map.Distance(3), 1);
    ASSERT_TRUE(map.Delete(1));
    // Each following displaced entry moves one place back; the last place is emptied.
    EXPECT_EQ(map.At(1).key, 9);
    EXPECT_EQ(map.At(2).key, 2);
    EXPECT_EQ(map.At(3).hash, 0u);
    EXPECT_EQ(*map.Find(9), 90);
    EXPECT_EQ(*map.Find(2), 20);
    EXPECT_EQ(map.Find(1), nullptr);
    EXPECT_FALSE(map.Delete(1));
    EXPECT_EQ(map.Count(), 2);
}

TEST(HashMapTest, HashBit31ClearedAndZeroNeverReadsEmpty) {
    Map map(8);
    map.Insert(0, 5);                                     // hash 0 is stored as 1
    map.Insert(static_cast<std::int32_t>(0x80000003), 7); // bit 31 dropped: home 3
    EXPECT_EQ(*map.Find(0), 5);
    EXPECT_EQ(*map.Find(static_cast<std::int32_t>(0x80000003)), 7);
    EXPECT_EQ(map.At(1).hash, 1u);
    EXPECT_EQ(map.At(3).hash, 3u);
    map.Insert(0, 6); // same key: overwritten in place
    EXPECT_EQ(map.Count(), 2);
    EXPECT_EQ(*map.Find(0), 6);
}

TEST(HashMapTest, RandomOperationsAgreeWithStdMap) {
    RobinHoodMap<std::int32_t, int, IntKeyTraits> map(8);
    std::map<std::int32_t, int> reference;
    std::mt19937 rng(7);
    for (int step = 0; step < 20000; ++step) {
        std::int32_t key = static_cast<std::int32_t>(rng() % 512);
        if (rng() % 3 == 0) {
            EXPECT_EQ(map.Delete(key), reference.erase(key) == 1);
        } else {
            map.Insert(key, step);
            reference[key] = step;
        }
    }
    EXPECT_EQ(map.Count(), static_cast<int>(reference.size()));
    for (std::int32_t key = 0; key < 512; ++key) {
        auto it = reference.find(key);
        int* found = map.Find(key);
        if (it == reference.end())
            EXPECT_EQ(found, nullptr) << key;
        else
            EXPECT_TRUE(found && *found == it->second) << key;
    }
}
