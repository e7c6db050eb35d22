// The clock, sleeping, and the system timer period.
#pragma once

#include <cstdint>

namespace Host {

std::int64_t NowNanos();  // monotonic
std::int64_t NowMicros(); // monotonic
std::uint64_t TickMillis();
// Sleeps about the given time (one clock_nanosleep; returns at once for 0 or less).
void SleepMicros(std::int64_t micros);
// Seconds since the epoch (wall clock).
std::int64_t WallSeconds();

struct TimerCaps {
    std::uint32_t periodMin = 1;
    std::uint32_t periodMax = 1000000;
};

// The multimedia timer period. Linux has no global timer resolution: the caps are emulated as
// (1 ms, 1,000,000 ms) and every request succeeds, so the runner keeps its Windows behaviour of
// lowering the sleep margin (its sleeps are about 0.1 ms accurate here). Fakeable.
class TimerService {
public:
    virtual ~TimerService() = default;
    virtual bool GetCaps(TimerCaps& caps);
    virtual bool BeginPeriod(std::uint32_t periodMs);
    virtual void EndPeriod(std::uint32_t periodMs);
};

TimerService& Timer();
void SetTimer(TimerService* timer); // null restores the real one

} // namespace Host
