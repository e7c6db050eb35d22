/*
 * Backs a shared block with a memfd and maps it read-write, so parent and child see the same
 * bytes. The parent creates the block and clears close-on-exec through SetInheritable before the
 * spawn; the child maps it again from the descriptor number. `out` is written only on success, and
 * the mapping and descriptor are then the caller's to release.
 */
#include "Host/Process/SharedMemory.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Host {

bool CreateSharedMapping(std::size_t size, SharedMapping& out, int& error, bool& mapFailed) {
    mapFailed = false;
    const int fd = ::memfd_create("SharedRunnerBlock", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        error = errno;
        if (fd >= 0) ::close(fd);
        return false;
    }
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        error = errno;
        mapFailed = true;
        ::close(fd);
        return false;
    }
    out.data = data;
    out.size = size;
    out.handle = fd;
    return true;
}

bool OpenInheritedMapping(long long handle, std::size_t size, SharedMapping& out, int& error) {
    // Checked before narrowing: 4294967299 cast to int would become 3, a different descriptor.
    if (handle < 0 || handle > INT_MAX) {
        error = EBADF;
        return false;
    }
    const int fd = static_cast<int>(handle);
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        error = errno;
        return false;
    }
    out.data = data;
    out.size = size;
    out.handle = fd;
    return true;
}

bool SetInheritable(int handle, bool inheritable) {
    const int flags = ::fcntl(handle, F_GETFD);
    if (flags < 0) return false;
    return ::fcntl(handle, F_SETFD, inheritable ? (flags & ~FD_CLOEXEC) : (flags | FD_CLOEXEC)) == 0;
}

} // namespace Host
