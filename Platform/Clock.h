// The runner clock: microseconds since Platform_InitTimer, on the host's monotonic clock.
#pragma once

#include <cstdint>

void Platform_InitTimer();
std::int64_t Platform_TimeMicros();
// The absolute clock reading taken at Platform_InitTimer (mixed into the seed of randomize).
std::int64_t Platform_TimerStartStamp();
