// The date built-ins. A date is a number of days since 30 December 1899 00:00 UTC (the fraction is
// the time of day): an absolute instant. A process-wide flag decides whether dates are composed and
// taken apart in local time (the default) or in UTC.
#pragma once

#include <cstdint>
#include <ctime>

// Seconds since 1970 of a date (truncated), and the date of a second count (+0.5 s, so that
// converting back by truncation gives the same second).
std::int64_t Date_ToSeconds(double date);
double Date_FromSeconds(std::int64_t seconds);
// Breaks seconds down in the current mode; false outside the convertible range.
bool Date_BreakDown(std::int64_t seconds, std::tm* out);
// Composes fields in the current mode (daylight saving decided by the library); -1 on failure.
std::int64_t Date_Compose(std::tm fields);
// The current time broken down in the current mode (a per-thread record), or null.
std::tm* Date_GetCurrentTm();
std::int32_t Date_SecondsIntoYear(int year, int month, int day, int hour, int minute, int second);
bool Date_IsLocal();
// The wall clock the date built-ins read (seconds since 1970); tests put a fake in, null restores
// the system's.
using DateClock = std::int64_t (*)();
void Date_SetClock(DateClock clock);
void Date_SetLocal(bool local);

// The 43 date built-ins, in the registrar's order.
void Function_Date_Register();
