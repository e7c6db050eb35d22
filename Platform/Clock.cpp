/*
 * Serves the runner's real clock, counted from a stored start stamp, and a script clock that
 * follows it until a test clock is set. Setting the test clock stores its readings before
 * releasing the flag, and readers acquire the flag first, so a thread that sees the flag sees the
 * readings too. Both script readings share one microsecond count, so a step moves them together.
 */
#include "Platform/Clock.h"

#include "Host/Time/Clock.h"

#include <atomic>
#include <ctime>

namespace {
std::atomic<std::int64_t> s_timerBase{0};
// The test clock: set, its wall base, and the microseconds it has been stepped.
std::atomic<bool> s_testClock{false};
std::atomic<std::int64_t> s_testWallSeconds{0};
std::atomic<std::int64_t> s_testMicros{0};
std::atomic<std::int64_t> s_testStepPerWallRead{0};
} // namespace

void Platform_InitTimer() {
    s_timerBase.store(Host::NowMicros());
}

std::int64_t Platform_TimeMicros() {
    return Host::NowMicros() - s_timerBase.load(std::memory_order_relaxed);
}

std::int64_t Platform_TimerStartStamp() {
    return s_timerBase.load(std::memory_order_relaxed);
}

std::int64_t Platform_ScriptMicros() {
    return s_testClock.load(std::memory_order_acquire) ? s_testMicros.load(std::memory_order_relaxed)
                                                       : Platform_TimeMicros();
}

std::int64_t Platform_ScriptWallSeconds() {
    if (!s_testClock.load(std::memory_order_acquire)) return static_cast<std::int64_t>(std::time(nullptr));
    // The count from before the step is returned: with a base of 100 and a step of 1500000, three
    // readings give 100, 101 and 103.
    const std::int64_t micros =
        s_testMicros.fetch_add(s_testStepPerWallRead.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return s_testWallSeconds.load(std::memory_order_relaxed) + micros / 1000000;
}

void Platform_SetTestClock(std::int64_t wallSeconds) {
    s_testWallSeconds.store(wallSeconds, std::memory_order_relaxed);
    s_testMicros.store(0, std::memory_order_relaxed);
    s_testClock.store(true, std::memory_order_release);
}

void Platform_StepTestClock(std::int64_t micros) {
    if (s_testClock.load(std::memory_order_acquire)) s_testMicros.fetch_add(micros, std::memory_order_relaxed);
}

void Platform_StepTestClockOnWallReads(std::int64_t micros) {
    s_testStepPerWallRead.store(micros, std::memory_order_relaxed);
}

void Platform_ClearTestClock() {
    // Setting a test clock leaves this step as it is, so without the reset the next one would
    // inherit it.
    s_testStepPerWallRead.store(0, std::memory_order_relaxed);
    s_testClock.store(false, std::memory_order_release);
}
