// The calling thread's CPU time: what a frame or a call cost this thread, without the time it
// waited for a core on a shared machine. One clock for every benchmark, in the unit each needs.
#pragma once

#include <ctime>

inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
inline double ThreadCpuMs() {
    return ThreadCpuSeconds() * 1e3;
}
inline double ThreadCpuMicros() {
    return ThreadCpuSeconds() * 1e6;
}
