#include "Host/Process/Env.h"

#include <cstdlib>

namespace Host {
std::optional<std::string> GetEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}
bool SetEnv(const char* name, const char* value) {
    return ::setenv(name, value, 1) == 0;
}
bool UnsetEnv(const char* name) {
    return ::unsetenv(name) == 0;
}
} // namespace Host
