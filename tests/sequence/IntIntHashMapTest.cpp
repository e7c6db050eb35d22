// The integer-keyed map of the job manager's tokens.
#include "Platform/IntIntHashMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

TEST(IntIntHashMap, HashIsOneMinusKeyTimesTheConstantWithoutTheTopBit) {
    EXPECT_EQ(IntIntHashMap::Hash(0), 1u);
    EXPECT_EQ(IntIntHashMap::Hash(1), (1u - 0x61C8864Fu) & 0x7FFFFFFFu);
    EXPECT_EQ(IntIntHashMap::Hash(-7), (1u + 7u * 0x61C8864Fu) & 0x7FFFFFFFu);
}

TEST(IntIntHashMap, DoublesPastSixTenthsAndKeepsEveryEntry) {
    IntIntHashMap map(8);
    for (int k = 0; k < 4; ++k) map.Insert(k, k * 10);
    EXPECT_EQ(map.Capacity(), 8); // 4 of 8 is not more than 0.6 full
    map.Insert(4, 40);            // 5 of 8 would be
    EXPECT_EQ(map.Capacity(), 16);
    map.Insert(4, 41); // a replacement adds nothing
    EXPECT_EQ(map.Count(), 5);
    map.Insert(4, 40);
    map.Insert(5, 50);
    for (int k = 0; k < 6; ++k) {
        std::int32_t v = -1;
        ASSERT_TRUE(map.Find(k, &v));
        EXPECT_EQ(v, k * 10);
    }
    EXPECT_FALSE(map.Find(6, nullptr));
}

TEST(IntIntHashMap, AgreesWithAStandardMapOverRandomKeys) {
    IntIntHashMap map(4);
    std::map<std::int32_t, std::int32_t> reference;
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i) {
        // Few distinct keys often, so that replacements and collisions both happen.
        const std::int32_t key = std::int32_t(random() % 3000) * (i % 2 ? 1 : -65536);
        map.Insert(key, i);
        reference[key] = i;
    }
    EXPECT_EQ(map.Count(), int(reference.size()));
    for (const auto& [key, value] : reference) {
        std::int32_t v = -1;
        ASSERT_TRUE(map.Find(key, &v)) << key;
        EXPECT_EQ(v, value);
    }
}

} // namespace
