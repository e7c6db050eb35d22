// The 16-byte value cells that hold object members. Cells are returned to a main-thread free list
// (linked through their payload) and reused before new ones are taken from the memory manager's
// value-cell pool.
#pragma once

#include <cstdint>

#include "Files/Code/RValue.h"

// A cell for a new member: from the main-thread cache list when it holds one, else from the shared
// value-cell pool (a chunk of 1 MiB, 65,535 cells, is added when the pool is empty).
RValue* ValueCell_Alloc();
// A cell straight from the shared value-cell pool under its lock, for any thread (the cache list
// is the main thread's); null when the heap refuses a chunk, without a report.
RValue* ValueCell_AllocShared();
// The bytes of the free cells, cached and pooled (the debugger's memory view).
std::uint64_t ValueCell_PoolStat();
void MemberCell_Free(RValue* cell);
// Puts a chain of cells (linked through `ptr`, head..tail, `count` cells) in front of the free list.
void MemberCell_SpliceFree(RValue* head, RValue* tail, std::uint32_t count);
// Returns every cell on the free list to the value-cell pool (shutdown).
void MemberCell_FreeAll();
std::uint32_t MemberCell_FreeCount();
