#include "Files/Runner/StartupTrace.h"

#include "Host/Time/Clock.h"

#include <cstdio>
#include <cstdlib>

namespace {
std::FILE* StartupTrace_File() {
    static std::FILE* file = [] {
        const char* path = std::getenv("QF_STARTUP_TRACE");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    return file;
}
} // namespace

void Runner_StartupMark(const char* phase) {
    std::FILE* file = StartupTrace_File();
    if (!file) return;
    std::fprintf(file, "%s\t%lld\n", phase, static_cast<long long>(Host::NowMicros()));
    std::fflush(file);
}
