// Placeholder bodies over the C heap until the pooled manager is in place.
#include "Platform/MemoryManager.h"

#include <cstdlib>
#include <cstring>

void* MemoryManager_Alloc(std::uint64_t size, const char*, int, bool clear) {
    if (size == 0) return nullptr;
    return clear ? std::calloc(1, size) : std::malloc(size);
}
void MemoryManager_Free(void* block, bool) { std::free(block); }
void* MemoryManager_Realloc(void* block, std::uint64_t newSize, const char*, int, bool) {
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, newSize);
}
void* MemoryManager_ReallocInPlace(void** block, std::uint64_t newSize, const char* file, int line) {
    void* p = MemoryManager_Realloc(*block, newSize, file, line, true);
    if (p || newSize == 0) *block = p;
    return p;
}
void* MemoryManager_AllocAligned(std::uint64_t size, std::uint64_t alignment, const char*, int) {
    if (size == 0) return nullptr;
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
bool MemoryManager_IsBlock(const void*) { return false; }
int MemoryManager_GetStats(MemoryStatsCallback, void*, bool) { return 0; }
std::uint64_t MemoryManager_PoolUsage() { return 0; }
void MemoryManager_Init() {}
void* MemoryManager_AllocRaw(std::uint64_t size) { return MemoryManager_Alloc(size, __FILE__, __LINE__, false); }
void* Mem_AllocNoThrow(std::uint64_t size) { return MemoryManager_Alloc(size, __FILE__, __LINE__, true); }
void* Mem_AllocArray(std::uint64_t count, std::uint64_t size) {
    if (size && count > UINT64_MAX / size) return nullptr;
    return MemoryManager_Alloc(count * size, __FILE__, __LINE__, true);
}
char* MemoryManager_StrDup(const char* text) {
    std::size_t n = std::strlen(text) + 1;
    char* p = static_cast<char*>(MemoryManager_Alloc(n, __FILE__, __LINE__, true));
    std::memcpy(p, text, n);
    return p;
}
void* Mem_Realloc(void* block, std::uint64_t size) { return MemoryManager_Realloc(block, size, __FILE__, __LINE__, true); }
void Mem_Free(void* block) { MemoryManager_Free(block, false); }
void Mem_FreeNoThrow(void* block) { MemoryManager_Free(block, false); }
