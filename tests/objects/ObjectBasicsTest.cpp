#include <gtest/gtest.h>

#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ZDObjectBase.h"

TEST(ObjectBasics, MemberMapGrowsPastThreshold) {
    ZDObjectBase* object = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    for (int slot = 100000; slot < 100005; ++slot) object->SetSlotReal(slot, slot, 0);
    EXPECT_EQ(object->m_pMembers->capacity, 8u);
    object->SetSlotReal(100005, 1, 0);
    EXPECT_EQ(object->m_pMembers->capacity, 16u);
    for (int slot = 100000; slot < 100005; ++slot) EXPECT_EQ(object->FindSlot(slot)->val, slot);
    GC_Shutdown();
}
