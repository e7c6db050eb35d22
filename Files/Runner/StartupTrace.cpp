#include "Files/Runner/StartupTrace.h"

#include "Host/Time/Clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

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
    // The third column is the calling thread's CPU time: a phase whose wall time grows under load
    // while its CPU time stays put waits (for a core, a lock, the driver's threads).
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    std::fprintf(file, "%s\t%lld\t%lld\n", phase, static_cast<long long>(Host::NowMicros()),
                 static_cast<long long>(cpu.tv_sec) * 1000000 + cpu.tv_nsec / 1000);
    std::fflush(file);
}
