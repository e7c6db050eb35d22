// An anonymous shared-memory block that a child process can inherit: the backing of the
// runner's shared block handed over by game_change.
#pragma once

#include <cstddef>

namespace Host {

struct SharedMemory {
    void* data = nullptr;
    std::size_t size = 0;
    int handle = -1; // the descriptor a child inherits
};

// Create and map a zero-filled block. On failure `stage` says which step failed (1 create,
// 2 map) and `error` holds the system error code.
bool SharedMemory_Create(std::size_t size, SharedMemory* out, int* stage, unsigned* error);
// Map the block of an inherited handle.
bool SharedMemory_OpenInherited(int handle, std::size_t size, SharedMemory* out, unsigned* error);
// Let the handle pass to a child started from now on (or stop it).
bool SharedMemory_SetInheritable(const SharedMemory& block, bool inheritable);
void SharedMemory_Close(SharedMemory* block);

} // namespace Host

namespace Host {
// The environment variable that names an inherited block's handle ("%llX").
// Reads at most `size` - 1 characters into `text`; false when the variable is not set.
bool SharedMemory_ReadVariable(const char* name, char* text, std::size_t size);
bool SharedMemory_WriteVariable(const char* name, const char* text);
void SharedMemory_ClearVariable(const char* name);
} // namespace Host
