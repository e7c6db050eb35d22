#include "Files/Code/MemberCell.h"

#include "Platform/MemoryManager.h"

namespace {
RValue* s_memberCellFreeHead = nullptr;
std::uint32_t s_memberCellFreeCount = 0;
} // namespace

RValue* ValueCell_Alloc() {
    if (RValue* cell = s_memberCellFreeHead) {
        s_memberCellFreeHead = static_cast<RValue*>(cell->ptr);
        --s_memberCellFreeCount;
        // Members are made in runs (a struct's fields one after the other): the next free cell is
        // fetched now so that its link is in the cache when the next member takes it.
        __builtin_prefetch(s_memberCellFreeHead);
        return cell;
    }
    return static_cast<RValue*>(MemoryManager_ValueCellPool().Acquire(false));
}

RValue* ValueCell_AllocShared() {
    ValueCellBucket& pool = MemoryManager_ValueCellPool();
    std::lock_guard<std::mutex> hold(pool.Lock());
    return static_cast<RValue*>(pool.PopLocked(false));
}

void MemberCell_Free(RValue* cell) {
    cell->ptr = s_memberCellFreeHead;
    s_memberCellFreeHead = cell;
    ++s_memberCellFreeCount;
}

void MemberCell_SpliceFree(RValue* head, RValue* tail, std::uint32_t count) {
    if (!head) return;
    tail->ptr = s_memberCellFreeHead;
    s_memberCellFreeHead = head;
    s_memberCellFreeCount += count;
}

void MemberCell_FreeAll() {
    while (RValue* cell = s_memberCellFreeHead) {
        s_memberCellFreeHead = static_cast<RValue*>(cell->ptr);
        MemoryManager_ValueCellPool().Release(cell);
    }
    s_memberCellFreeCount = 0;
}

std::uint32_t MemberCell_FreeCount() {
    return s_memberCellFreeCount;
}

std::uint64_t ValueCell_PoolStat() {
    ValueCellBucket& pool = MemoryManager_ValueCellPool();
    std::lock_guard<std::mutex> hold(pool.Lock());
    return (std::uint64_t(s_memberCellFreeCount) + std::uint64_t(pool.FreeCount())) * sizeof(RValue);
}
