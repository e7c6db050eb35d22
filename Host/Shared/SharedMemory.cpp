/*
 * Creates, inherits and releases a memfd-backed block, and handles the environment text that can
 * name its handle to a child. The parent creates the block, makes it inheritable and writes the
 * variable before starting the child, which reads it and opens the handle with the size it
 * expects. Create and open both reset `out` first, so after a failure SharedMemory_Close finds
 * nothing to release.
 */
#include "Host/Shared/SharedMemory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Host {

bool SharedMemory_Create(std::size_t size, SharedMemory* out, int* stage, unsigned* error) {
    *out = SharedMemory{};
    // Close-on-exec until a child is deliberately given the block.
    const int fd = memfd_create("SharedRunnerBlock", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
        if (stage) *stage = 1;
        // Read before close(), which may overwrite errno.
        if (error) *error = static_cast<unsigned>(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        if (stage) *stage = 2;
        if (error) *error = static_cast<unsigned>(errno);
        close(fd);
        return false;
    }
    out->data = p;
    out->size = size;
    out->handle = fd;
    return true;
}

bool SharedMemory_OpenInherited(int handle, std::size_t size, SharedMemory* out, unsigned* error) {
    *out = SharedMemory{};
    struct stat st;
    if (handle < 0 || fstat(handle, &st) != 0) {
        if (error) *error = static_cast<unsigned>(handle < 0 ? EBADF : errno);
        return false;
    }
    // mmap would accept a size beyond the file, but touching pages past its end raises SIGBUS.
    // Asking for 8192 bytes of a 4096-byte block therefore fails here with EINVAL.
    if (static_cast<std::size_t>(st.st_size) < size) {
        if (error) *error = static_cast<unsigned>(EINVAL);
        return false;
    }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, handle, 0);
    if (p == MAP_FAILED) {
        if (error) *error = static_cast<unsigned>(errno);
        return false;
    }
    // Our own children get the block only when we hand it on ourselves.
    fcntl(handle, F_SETFD, FD_CLOEXEC);
    out->data = p;
    out->size = size;
    out->handle = handle;
    return true;
}

bool SharedMemory_SetInheritable(const SharedMemory& block, bool inheritable) {
    if (block.handle < 0) return false;
    // Writing 0 clears FD_CLOEXEC, so the descriptor survives exec.
    return fcntl(block.handle, F_SETFD, inheritable ? 0 : FD_CLOEXEC) == 0;
}

void SharedMemory_Close(SharedMemory* block) {
    if (block->data) munmap(block->data, block->size);
    if (block->handle >= 0) close(block->handle);
    *block = SharedMemory{};
}

} // namespace Host

#include <cstdlib>
#include <cstring>

namespace Host {
bool SharedMemory_ReadVariable(const char* name, char* text, std::size_t size) {
    const char* v = std::getenv(name);
    if (!v || size == 0) return false;
    // strncpy adds no terminator when the text fills the space: with size 4, "1A2B" is cut to
    // "1A2" and the last byte is set separately.
    std::strncpy(text, v, size - 1);
    text[size - 1] = '\0';
    return true;
}
bool SharedMemory_WriteVariable(const char* name, const char* text) {
    return setenv(name, text, 1) == 0;
}
void SharedMemory_ClearVariable(const char* name) {
    unsetenv(name);
}
} // namespace Host
