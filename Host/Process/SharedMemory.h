// Anonymous shared memory that a child process can inherit (the runner's shared block). The
// handle is a file descriptor; it is closed on exec unless SetInheritable(true) was called for
// the spawn.
#pragma once

#include <cstddef>

namespace Host {

struct SharedMapping {
    void* data = nullptr;
    std::size_t size = 0;
    int handle = -1;
};

// Creates a zero-filled mapping of the size; on failure false and the system error code. The
// two steps fail separately: creating the memory, then mapping it (mapFailed tells which).
bool CreateSharedMapping(std::size_t size, SharedMapping& out, int& error, bool& mapFailed);
// Maps the memory behind an inherited handle; false and the error code when it cannot.
bool OpenInheritedMapping(long long handle, std::size_t size, SharedMapping& out, int& error);
bool SetInheritable(int handle, bool inheritable);

} // namespace Host
