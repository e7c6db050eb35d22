// The runner clock: microseconds since Platform_InitTimer, on the host's monotonic clock.
#pragma once

#include <cstdint>

void Platform_InitTimer();
std::int64_t Platform_TimeMicros();
// The absolute clock reading taken at Platform_InitTimer (mixed into the seed of randomize).
std::int64_t Platform_TimerStartStamp();

// The clocks scripts read: get_timer and current_time (microseconds of the runner clock) and
// the date built-ins (seconds since the epoch). A test sets one clock for all of them to a
// moment and steps it, so a script's timers and dates move only when the test says; the runner's
// own frame pacing keeps the real clock. Without a test clock they are Platform_TimeMicros and
// the wall clock.
std::int64_t Platform_ScriptMicros();
std::int64_t Platform_ScriptWallSeconds();
// Starts the test clock: the wall clock reads `wallSeconds` and get_timer 0.
void Platform_SetTestClock(std::int64_t wallSeconds);
// Moves the test clock on (both readings); no effect while none is set.
void Platform_StepTestClock(std::int64_t micros);
// Makes every wall-clock reading move the test clock on by `micros` once read (0: readings leave
// it where it is), so a test sees whether a script reads the date once or several times.
void Platform_StepTestClockOnWallReads(std::int64_t micros);
void Platform_ClearTestClock();
