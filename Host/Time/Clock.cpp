/*
 * Reads the monotonic and wall clocks, sleeps, and emulates a timer-period service. The
 * microsecond and millisecond readings divide NowNanos, so they share its zero point and setting
 * the wall clock does not move them. Timer() returns the object given to SetTimer, or the static
 * default while that is null.
 */
#include "Host/Time/Clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace Host {
namespace {
TimerService s_realTimer;
std::atomic<TimerService*> s_timer{nullptr};
} // namespace

std::int64_t NowNanos() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

std::int64_t NowMicros() {
    return NowNanos() / 1000;
}

std::uint64_t TickMillis() {
    return static_cast<std::uint64_t>(NowNanos() / 1000000);
}

void SleepMicros(std::int64_t micros) {
    if (micros <= 0) return;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(micros / 1000000);
    ts.tv_nsec = static_cast<long>((micros % 1000000) * 1000);
    // An interrupted sleep writes the time left back into ts, so the loop resumes with the
    // remainder instead of starting over.
    while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
    }
}

std::int64_t WallSeconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

bool TimerService::GetCaps(TimerCaps& caps) {
    caps = TimerCaps{};
    return true;
}
bool TimerService::BeginPeriod(std::uint32_t) {
    return true;
}
void TimerService::EndPeriod(std::uint32_t) {}

TimerService& Timer() {
    TimerService* t = s_timer.load(std::memory_order_acquire);
    return t ? *t : s_realTimer;
}

void SetTimer(TimerService* timer) {
    s_timer.store(timer, std::memory_order_release);
}

} // namespace Host
