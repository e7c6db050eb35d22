#include "Host/Thread/Thread.h"

#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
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

} // namespace Host
