// The runner's process-wide memory manager: size-class pools for small blocks, guarded heap
// blocks for the rest, statistics and the out-of-memory report.
#pragma once

#include <cstddef>
#include <cstdint>

void* MemoryManager_Alloc(std::uint64_t size, const char* file, int line, bool clear);
void MemoryManager_Free(void* block, bool fromRealloc = false);
void* MemoryManager_Realloc(void* block, std::uint64_t newSize, const char* file, int line, bool clear);
void* MemoryManager_ReallocInPlace(void** block, std::uint64_t newSize, const char* file, int line);
void* MemoryManager_AllocAligned(std::uint64_t size, std::uint64_t alignment, const char* file, int line);
bool MemoryManager_IsBlock(const void* block);
// Callback form: called with (target, key, value) for each non-zero figure; returns the last result.
using MemoryStatsCallback = int (*)(void* target, const char* key, std::int64_t value);
int MemoryManager_GetStats(MemoryStatsCallback callback, void* target, bool quiet);
std::uint64_t MemoryManager_PoolUsage();
void MemoryManager_Init();

void* MemoryManager_AllocRaw(std::uint64_t size);
void* Mem_AllocNoThrow(std::uint64_t size);
void* Mem_AllocArray(std::uint64_t count, std::uint64_t size);
char* MemoryManager_StrDup(const char* text);
void* Mem_Realloc(void* block, std::uint64_t size);
void Mem_Free(void* block);
void Mem_FreeNoThrow(void* block);

// Tagged allocation with the caller's source position; zero-filled.
#define QF_ALLOC(size) MemoryManager_Alloc((size), __FILE__, __LINE__, true)
#define QF_ALLOC_RAW(size) MemoryManager_Alloc((size), __FILE__, __LINE__, false)
#define QF_REALLOC(block, size) MemoryManager_Realloc((block), (size), __FILE__, __LINE__, true)
#define QF_FREE(block) MemoryManager_Free((block), false)
