// The nursery: a bump allocator for short-lived temporaries, freed as a whole once per frame and
// guarded by the lock "NurseryMutex".
#pragma once

#include <cstddef>

// Null when the system refuses a new chunk (reported by the memory manager).
void* Nursery_Alloc(std::size_t bytes);
void Nursery_Release(void* pointer);
void Nursery_FreeAll();
// Frees the main block too (shutdown).
void Nursery_Shutdown();
std::size_t Nursery_MainBlockSize();
