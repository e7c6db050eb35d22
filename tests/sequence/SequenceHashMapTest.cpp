// The keyed tables of sequence objects: growth, replacement, deletion inside probe runs, and path
// keys told apart by their items even when their hashes agree.
#include "Files/Sequence/Sequence_HashMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

TEST(SequenceHashMap, GrowsOnTheInsertThatFindsFivePresentAndReplacesEqualKeys) {
    SequenceIntMap<int> map(8);
    for (int k = 0; k < 5; ++k) map.Insert(k, k * 10);
    EXPECT_EQ(map.Capacity(), 8);
    map.Insert(2, 21); // a replacement: the count stays
    EXPECT_EQ(map.Count(), 5);
    EXPECT_EQ(map.Capacity(), 16); // five present is above the 4 of 8 x 0.6
    map.Insert(5, 50);
    EXPECT_EQ(map.Count(), 6);
    for (int k = 0; k < 6; ++k) {
        ASSERT_NE(map.FindValue(k), nullptr) << k;
        EXPECT_EQ(*map.FindValue(k), k == 2 ? 21 : k * 10);
    }
    EXPECT_EQ(map.Find(6), -1);
}

TEST(SequenceHashMap, AKeyWhoseHashIsZeroIsKeptLikeAnyOther) {
    // 1 - key x 0x61C8864F has its low 31 bits all 0 for this key, the mark of an empty entry.
    constexpr std::int32_t kZeroHash = 1903481007;
    ASSERT_EQ(SequenceIntKey::Hash(kZeroHash) & 0x7FFFFFFFu, 0u);
    SequenceIntMap<int> map(8);
    map.Insert(kZeroHash, 7);
    map.Insert(3, 30);
    EXPECT_EQ(map.Count(), 2);
    ASSERT_NE(map.FindValue(kZeroHash), nullptr);
    EXPECT_EQ(*map.FindValue(kZeroHash), 7);
    EXPECT_TRUE(map.Delete(kZeroHash));
    EXPECT_EQ(map.FindValue(kZeroHash), nullptr);
}

TEST(SequenceHashMap, AgreesWithAStandardMapThroughInsertsAndDeletes) {
    // Few distinct keys, many of them sharing home slots, so that deletions land inside probe runs.
    SequenceIntMap<int> map(2);
    std::map<int, int> reference;
    std::mt19937 random(11);
    for (int i = 0; i < 20000; ++i) {
        const int key = int(random() % 500) * 1024;
        if (random() % 3 == 0) {
            EXPECT_EQ(map.Delete(key), reference.erase(key) == 1);
        } else {
            map.Insert(key, i);
            reference[key] = i;
        }
    }
    EXPECT_EQ(map.Count(), int(reference.size()));
    for (const auto& [key, value] : reference) {
        ASSERT_NE(map.FindValue(key), nullptr) << key;
        EXPECT_EQ(*map.FindValue(key), value);
    }
    int seen = 0;
    map.ForEach([&](int key, int value) {
        EXPECT_EQ(reference.at(key), value);
        ++seen;
    });
    EXPECT_EQ(seen, map.Count());
}

TEST(SequenceHashMap, PathsAreEqualByTheirItemsInOrderAndCollidingPathsStayApart) {
    int a = 0, b = 0;
    const SequencePath ab{&a, &b}, ba{&b, &a};
    // Only the low 32 bits of an item enter the hash: objects 4 GiB apart collide.
    const auto* p = reinterpret_cast<const void*>(std::uintptr_t{0x100});
    const auto* q = reinterpret_cast<const void*>(std::uintptr_t{0x100} + (std::uintptr_t{1} << 32));
    ASSERT_EQ(SequencePathKey::Hash({p}), SequencePathKey::Hash({q}));
    SequencePathMap<int> map;
    map.Insert(ab, 1);
    map.Insert(ba, 2);
    map.Insert({p}, 3);
    map.Insert({q}, 4);
    map.Insert({}, 5);
    EXPECT_EQ(*map.FindValue(SequencePath{&a, &b}), 1);
    EXPECT_EQ(*map.FindValue(ba), 2);
    EXPECT_EQ(*map.FindValue({p}), 3);
    EXPECT_EQ(*map.FindValue({q}), 4);
    EXPECT_EQ(*map.FindValue({}), 5);
    EXPECT_EQ(map.FindValue({&a}), nullptr);
    EXPECT_TRUE(map.Delete({p}));
    EXPECT_EQ(map.FindValue({p}), nullptr);
    EXPECT_EQ(*map.FindValue({q}), 4);
}

} // namespace
