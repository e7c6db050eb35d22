#include <gtest/gtest.h>

#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ZDObjectBase.h"
#include "support/TestSupport.h"

#include <vector>

// Objects are made on the main thread, as the runner makes them.
using ObjectBasics = test_support::MainThreadTest;

TEST_F(ObjectBasics, MemberMapGrowsPastThreshold) {
    ZDObjectBase* object = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    for (int slot = 100000; slot < 100005; ++slot) object->SetSlotReal(slot, slot, 0);
    EXPECT_EQ(object->m_pMembers->capacity, 8u);
    object->SetSlotReal(100005, 1, 0);
    EXPECT_EQ(object->m_pMembers->capacity, 16u);
    for (int slot = 100000; slot < 100005; ++slot) EXPECT_EQ(object->FindSlot(slot)->val, slot);
    GC_Shutdown();
}

// Lookups past the home index: slots that share a home (slot + 1 modulo the capacity), displaced
// by the insertion order and wrapping past the end of the entries, and slots that are absent while
// their home is taken by another; each map is checked against every slot of the range.
TEST_F(ObjectBasics, MemberMapFindsCollidingSlots) {
    const std::vector<std::vector<std::int32_t>> orders = {
        {0, 8, 16, 1, 9},   // three with home 1, then home 2 taken by a displaced one
        {7, 15, 23, 6, 14}, // home 0 (after the wrap) and home 7
        {3, 4, 5, 11, 2},   // a run of neighbours, then one that must pass it
    };
    for (const std::vector<std::int32_t>& order : orders) {
        MemberMap* map = MemberMap::Create(8);
        std::vector<RValue> cells(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            cells[i].InitNumber(static_cast<double>(i));
            map->Insert(order[i], &cells[i]);
        }
        ASSERT_EQ(map->capacity, 8u);
        for (std::int32_t slot = 0; slot < 40; ++slot) {
            RValue* expected = nullptr;
            for (std::size_t i = 0; i < order.size(); ++i)
                if (order[i] == slot) expected = &cells[i];
            EXPECT_EQ(map->Find(slot), expected) << "slot " << slot;
        }
        MemberMap::Destroy(map);
    }
}
