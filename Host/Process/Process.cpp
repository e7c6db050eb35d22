/*
 * Implements the process services on Linux system calls and /proc, behind one replaceable object.
 * Proc() hands out the object last given to SetProcess, or the static real one while that is null,
 * so calls through it reach a fake by virtual dispatch. The priority calls share one helper that
 * turns setpriority's result into 0 or an error code.
 */
#include "Host/Process/Process.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

namespace Host {
namespace {

Process s_realProcess;
// Not owned: a replacement must outlive its use through Proc().
std::atomic<Process*> s_process{nullptr};

int HostProcess_Nice(int who, int value) {
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(who), value) == 0) return 0;
    return errno ? errno : EPERM;
}

} // namespace

std::string Process::ExePath() {
    static std::once_flag once;
    static std::string path;
    // Concurrent first callers wait for one read of the link; a failed read is kept as an empty
    // path.
    std::call_once(once, [] {
        char buffer[PATH_MAX + 1];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
        // readlink writes no terminator, so the returned length bounds the string.
        path = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    });
    return path;
}

int Process::Pid() {
    return static_cast<int>(::getpid());
}

int Process::SetPriority(ProcessPriority priority) {
    switch (priority) {
        case ProcessPriority::High:
            return HostProcess_Nice(0, -10);
        case ProcessPriority::AboveNormal:
            return HostProcess_Nice(0, -5);
        case ProcessPriority::Normal:
            return HostProcess_Nice(0, 0);
    }
    return EINVAL;
}

int Process::SetCurrentThreadHighest() {
    return HostProcess_Nice(static_cast<int>(::gettid()), -2);
}

int Process::IgnoreTimerResolutionThrottling() {
    return 0;
}

int Process::RegisterGamesTask() {
    return 0x78;
}

int Process::SetGamesTaskCritical() {
    return 0x78;
}

bool Process::DebuggerAttached() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return false;
    char line[256];
    bool traced = false;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            // The field holds the tracer's process id, 0 when there is none.
            traced = std::strtol(line + 10, nullptr, 10) != 0;
            break;
        }
    }
    std::fclose(f);
    return traced;
}

Process& Proc() {
    Process* p = s_process.load(std::memory_order_acquire);
    return p ? *p : s_realProcess;
}

void SetProcess(Process* process) {
    s_process.store(process, std::memory_order_release);
}

} // namespace Host
