// The member value cells (a main-thread cache list in front of the shared pool of 1 MiB chunks)
// and the collector's per-generation records: what each operation leaves behind.
#include "GCTestSupport.h"

#include "Files/Code/MemberCell.h"
#include "Platform/MemoryManager.h"

#include <mutex>
#include <vector>

TEST_F(GCTest, ValueCellsComeFromTheCacheThenFromWholeChunks) {
    ValueCellBucket& pool = MemoryManager_ValueCellPool();
    auto poolFree = [&] {
        std::lock_guard<std::mutex> hold(pool.Lock());
        return pool.FreeCount();
    };
    // Drain the cache list and the shared free list, so that the next cell needs a new chunk.
    std::vector<RValue*> taken;
    while (MemberCell_FreeCount() > 0 || poolFree() > 0) taken.push_back(ValueCell_Alloc());
    EXPECT_EQ(ValueCell_PoolStat(), 0u);
    const int chunks = MemoryManager_GetCounters().poolChunks;
    taken.push_back(ValueCell_Alloc());
    EXPECT_EQ(MemoryManager_GetCounters().poolChunks, chunks + 1);
    EXPECT_EQ(poolFree(), 65534); // one chunk of 1 MiB holds 65,535 cells
    EXPECT_EQ(ValueCell_PoolStat(), 65534u * 16u);
    for (int i = 0; i < 65534; ++i) taken.push_back(ValueCell_Alloc());
    EXPECT_EQ(MemoryManager_GetCounters().poolChunks, chunks + 1);
    // Freed cells join the cache list and come back first, newest first.
    MemberCell_Free(taken.back());
    MemberCell_Free(taken[0]);
    EXPECT_EQ(ValueCell_PoolStat(), 2u * 16u);
    EXPECT_EQ(ValueCell_Alloc(), taken[0]);
    taken.pop_back();
    for (RValue* cell : taken) MemberCell_Free(cell);
    MemberCell_FreeAll();
}

TEST_F(GCTest, GenerationRecordsForgetResetAndClear) {
    GCGenerationStats& record = g_GCGenerations[1];
    record.Reset(); // a fresh remembered set
    ZDObjectBase* object = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    record.rememberedSet->Insert(object, object);
    record.RemoveRemembered(nullptr); // ignored
    EXPECT_TRUE(record.rememberedSet->Contains(object));
    record.RemoveRemembered(object);
    EXPECT_FALSE(record.rememberedSet->Contains(object));
    record.AddRoot(object);
    record.ClearCount();
    EXPECT_EQ(record.rootCount, 0);
    record.rememberedSet->Insert(object, object);
    record.slotRange.Include(5);
    record.objectsTouched = 3;
    record.Reset();
    EXPECT_EQ(record.rememberedSet->Used(), 0u);
    EXPECT_EQ(record.slotRange.lowest, 2147483647);
    EXPECT_EQ(record.slotRange.highest, -1);
    EXPECT_EQ(record.objectsTouched, 0);
    EXPECT_EQ(record.epoch, g_GC.epoch);
}
