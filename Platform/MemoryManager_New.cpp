// The global allocation operators, routed to the memory manager. Compiled into every program
// (not archived), so that the linker cannot drop them in favour of the C++ library's own.
#include "Platform/MemoryManager.h"

#include <cstddef>
#include <new>

// Plain and array forms: zero-filled blocks; a failure prints the memory figures and the
// failure line on the output console, then throws std::bad_alloc (a null result from a
// throwing operator new would be undefined behaviour for the caller).
void* operator new(std::size_t size) {
    if (void* block = MemoryManager_AllocForNew(size, true)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* block = MemoryManager_AllocForNew(size, true)) return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return MemoryManager_AllocForNew(size, true);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return MemoryManager_AllocForNew(size, true);
}

// Over-aligned forms: aligned heap blocks, released through the same MemoryManager_Free.
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* block = MemoryManager_AllocAlignedForNew(size, static_cast<std::size_t>(alignment))) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* block = MemoryManager_AllocAlignedForNew(size, static_cast<std::size_t>(alignment))) return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return MemoryManager_AllocAlignedForNew(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return MemoryManager_AllocAlignedForNew(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept {
    MemoryManager_Free(block, false);
}
void operator delete[](void* block) noexcept {
    MemoryManager_Free(block, false);
}
void operator delete(void* block, std::size_t) noexcept {
    MemoryManager_Free(block, false);
}
void operator delete[](void* block, std::size_t) noexcept {
    MemoryManager_Free(block, false);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    MemoryManager_Free(block, false);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    MemoryManager_Free(block, false);
}
void operator delete(void* block, std::align_val_t) noexcept {
    MemoryManager_Free(block, false);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    MemoryManager_Free(block, false);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    MemoryManager_Free(block, false);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    MemoryManager_Free(block, false);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    MemoryManager_Free(block, false);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    MemoryManager_Free(block, false);
}
