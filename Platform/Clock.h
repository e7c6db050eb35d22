// The runner clock: microseconds since Platform_InitTimer, on the host's monotonic clock.
#pragma once

#include <cstdint>

void Platform_InitTimer();
std::int64_t Platform_TimeMicros();
