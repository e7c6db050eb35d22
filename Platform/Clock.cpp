#include "Platform/Clock.h"

#include "Host/Time/Clock.h"

#include <atomic>

namespace {
std::atomic<std::int64_t> s_timerBase{0};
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
