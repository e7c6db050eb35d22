/*
 * Wraps dlopen, dlsym and dlclose, and keeps the outcome of the latest open per thread, so one
 * thread's failure never replaces another's. Lookups and closing leave that record alone.
 */
#include "Host/Library/Library.h"

#include <cerrno>
#include <dlfcn.h>

namespace Host {

namespace {
thread_local std::string t_lastError;
thread_local int t_lastErrorCode = 0;
} // namespace

LibraryHandle LibraryOpen(const char* path) {
    t_lastError.clear();
    t_lastErrorCode = 0;
    if (!path || !*path) {
        t_lastError = "empty library path";
        t_lastErrorCode = ENOENT;
        return nullptr;
    }
    // dlopen need not set errno, so a value left by an earlier call would otherwise be reported as
    // this failure's code.
    errno = 0;
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        t_lastErrorCode = errno;
        const char* text = dlerror();
        t_lastError = text ? text : "";
    }
    return library;
}

void* LibrarySymbol(LibraryHandle library, const char* name) {
    if (!library || !name) return nullptr;
    dlerror();
    return dlsym(library, name);
}

void LibraryClose(LibraryHandle library) {
    if (library) dlclose(library);
}

std::string LibraryLastError() {
    return t_lastError;
}
int LibraryLastErrorCode() {
    return t_lastErrorCode;
}

} // namespace Host
