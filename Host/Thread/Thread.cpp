#include "Host/Thread/Thread.h"

#include <cstring>
#include <linux/membarrier.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Host {

int HardwareConcurrency() {
    const unsigned n = std::thread::hardware_concurrency();
    return n ? static_cast<int>(n) : 1;
}

std::uint32_t CurrentThreadId() {
    return static_cast<std::uint32_t>(::gettid());
}

void SetCurrentThreadName(const char* name) {
    if (!name) return;
    char shortName[16];
    std::strncpy(shortName, name, sizeof shortName - 1);
    shortName[sizeof shortName - 1] = 0;
    ::pthread_setname_np(::pthread_self(), shortName);
}

void SetCurrentThreadPriority(ThreadPriority priority) {
    switch (priority) {
        case ThreadPriority::BelowNormal:
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 1);
            break;
        case ThreadPriority::Normal:
            break;
        case ThreadPriority::TimeCritical: {
            sched_param p{};
            p.sched_priority = sched_get_priority_min(SCHED_FIFO);
            ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &p); // refused without privilege
            break;
        }
    }
}

bool EnableProcessBarrier() {
    // Registered once; the expedited form signals only the threads running now, which is all a
    // barrier needs (a thread that is not running has passed one at its last switch).
    static const bool enabled = [] {
        const long supported = ::syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        if (supported < 0 || !(supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED)) return false;
        return ::syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    }();
    return enabled;
}

void ProcessBarrier() {
    ::syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}

} // namespace Host
