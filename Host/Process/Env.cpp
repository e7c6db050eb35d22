/*
 * Wraps the C library's process environment, copying values out so callers hold no pointer that a
 * later setenv could invalidate, and searches PATH for an executable.
 */
#include "Host/Process/Env.h"

#include <cstdlib>
#include <unistd.h>

namespace Host {
std::optional<std::string> GetEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}
bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}
bool SetEnv(const char* name, const char* value) {
    return ::setenv(name, value, 1) == 0;
}
bool UnsetEnv(const char* name) {
    return ::unsetenv(name) == 0;
}
bool ProgramOnPath(const char* program, const char* whenUnset) {
    const char* path = std::getenv("PATH");
    if (!path || (!*path && whenUnset)) path = whenUnset;
    if (!path) return false;
    const std::string folders = path;
    // With "/bin::/usr/bin" the folders tried are "/bin", "." and "/usr/bin"; `<=` lets a trailing
    // colon yield one last empty entry, which also means the working folder.
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : std::string(".");
        if (::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}
} // namespace Host
