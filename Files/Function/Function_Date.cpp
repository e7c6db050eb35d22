/*
 * Does calendar arithmetic on dates held as day numbers and registers the built-ins that expose
 * it. Reading a date runs through Date_Arg: day number to whole seconds, then seconds to a
 * std::tm. Changing a date edits that record and sends it back through Date_Compose and
 * Date_FromSeconds, where mktime or timegm carries overflowing fields. The span functions,
 * date_compare_datetime and date_compare_date work on the raw numbers and skip this path.
 * Date_BreakDown and Date_Compose both consult the shared s_dateLocal, so a record must be
 * composed under the setting it was broken down in.
 */
#include "Files/Function/Function_Date.h"

#include "Files/Code/NumberParse.h"
#include "Files/Function/Function_Common.h"
#include "Platform/Clock.h"

#include <cmath>
#include <cstring>

namespace {
// Changing this leaves existing date numbers alone, since they are absolute instants, but the same
// number then breaks down to other hours and possibly another day.
bool s_dateLocal = true;

// Inclusive limits in seconds since 1970, checked both when breaking down and when composing. The
// UTC range is wider at both ends: 43200 s (12 hours) below zero and 50400 s (14 hours) above the
// local maximum.
constexpr std::int64_t kLocalMin = 0, kLocalMax = 32536799999LL;
constexpr std::int64_t kUtcMin = -43200, kUtcMax = 32536850399LL;

// The Gregorian rule: 2024 and 2000 are leap years, 1900 is not, because a century must also
// divide by 400.
bool Date_Leap(int year) {
    return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
}
// A month outside 1 to 12 has 0 days, which also keeps the table index in range.
int Date_MonthDays(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && Date_Leap(year) ? 29 : days[month - 1];
}

// Breaks down argument `index` as a date; false when it cannot be.
bool Date_Arg(RValue* args, int index, std::tm* out) {
    // Date_ToSeconds turns a NaN or a huge number into INT64_MIN, which lies below both lower
    // limits, so Date_BreakDown refuses it and callers need only this one test.
    return Date_BreakDown(Date_ToSeconds(Arg_GetReal(args, index)), out);
}

// The clock already gives an absolute second count, so the time zone setting plays no part here.
QF_BUILTIN(F_DateCurrentDatetime) {
    Result_Number(result, Date_FromSeconds(Platform_ScriptWallSeconds()));
}

QF_BUILTIN(F_DateCreateDatetime) {
    std::tm t = {};
    // tm_year counts from 1900. An earlier year is held at 0, that is 1900, which lies below the
    // range Date_Compose accepts and so ends in the error below unless the other fields carry it
    // forward far enough.
    t.tm_year = std::max(Arg_GetInt32(args, 0) - 1900, 0);
    // tm_mon counts from 0. Fields beyond their range are not refused but carried over: month 13
    // of 2023 becomes January 2024.
    t.tm_mon = Arg_GetInt32(args, 1) - 1;
    t.tm_mday = Arg_GetInt32(args, 2);
    t.tm_hour = Arg_GetInt32(args, 3);
    t.tm_min = Arg_GetInt32(args, 4);
    t.tm_sec = Arg_GetInt32(args, 5);
    const std::int64_t seconds = Date_Compose(t);
    // After the report the script still gets a number, 0, and not the -1 that the shifting
    // functions give for a date they cannot break down.
    if (seconds == -1) {
        Error_Report("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        Result_Number(result, 0.0);
        return;
    }
    Result_Number(result, Date_FromSeconds(seconds));
}

QF_BUILTIN(F_DateValidDatetime) {
    const int y = Arg_GetInt32(args, 0), m = Arg_GetInt32(args, 1), d = Arg_GetInt32(args, 2);
    const int h = Arg_GetInt32(args, 3), mi = Arg_GetInt32(args, 4), s = Arg_GetInt32(args, 5);
    // A pure calendar test that composes nothing, so the time zone setting does not affect it and
    // overflowing fields are refused instead of carried. 29 February passes for 2024 but not for
    // 2023, where Date_MonthDays gives 28. Second 60 is refused.
    const bool valid = y >= 0 && m >= 1 && m <= 12 && d >= 1 && d <= Date_MonthDays(y, m) && y >= 1970 && h >= 0 &&
                       h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 59;
    Result_Number(result, valid ? 1.0 : 0.0);
}

// Adds an amount to one broken-down field and recomposes; -1 when the date cannot be broken down.
void Date_Shift(RValue& result, RValue* args, int field) {
    // Works on calendar fields and not on a count of seconds, so adding a day in local time keeps
    // the hour on the clock even when daylight saving changes in between. Fields left out of range
    // are normalised by Date_Compose: 31 January 2023 plus one month is 31 February, which becomes
    // 3 March.
    std::tm t;
    if (!Date_Arg(args, 0, &t)) {
        Result_Number(result, -1.0);
        return;
    }
    const int amount = Arg_GetInt32(args, 1);
    switch (field) {
        case 0:
            t.tm_year += amount;
            break;
        case 1:
            t.tm_mon += amount;
            break;
        case 2:
            // A week has no field of its own in std::tm, so it is added as seven days.
            t.tm_mday += 7 * amount;
            break;
        case 3:
            t.tm_mday += amount;
            break;
        case 4:
            t.tm_hour += amount;
            break;
        case 5:
            t.tm_min += amount;
            break;
        default:
            t.tm_sec += amount;
            break;
    }
    // The flag read from the old date may not hold for the new one, so the library has to decide
    // it afresh.
    t.tm_isdst = -1;
    Result_Number(result, Date_FromSeconds(Date_Compose(t)));
}
// Binds one built-in to one field number of Date_Shift. The numbers must stay in step with its
// switch, where 6 (seconds) is taken by the default case.
#define QF_DATE_SHIFT(fname, field)                                                                                    \
    QF_BUILTIN(fname) {                                                                                                \
        Date_Shift(result, args, field);                                                                               \
    }
QF_DATE_SHIFT(F_DateIncYear, 0)
QF_DATE_SHIFT(F_DateIncMonth, 1)
QF_DATE_SHIFT(F_DateIncWeek, 2)
QF_DATE_SHIFT(F_DateIncDay, 3)
QF_DATE_SHIFT(F_DateIncHour, 4)
QF_DATE_SHIFT(F_DateIncMinute, 5)
QF_DATE_SHIFT(F_DateIncSecond, 6)
#undef QF_DATE_SHIFT

// A field of the broken-down date, or `failure`.
#define QF_DATE_GET(fname, failure, expr)                                                                              \
    QF_BUILTIN(fname) {                                                                                                \
        std::tm t;                                                                                                     \
        if (!Date_Arg(args, 0, &t)) {                                                                                  \
            Result_Number(result, failure);                                                                            \
            return;                                                                                                    \
        }                                                                                                              \
        Result_Number(result, static_cast<double>(expr));                                                              \
    }
QF_DATE_GET(F_DateGetYear, -1, t.tm_year + 1900)
QF_DATE_GET(F_DateGetMonth, -1, t.tm_mon + 1)
QF_DATE_GET(F_DateGetDay, -1, t.tm_mday)
QF_DATE_GET(F_DateGetHour, -1, t.tm_hour)
QF_DATE_GET(F_DateGetMinute, -1, t.tm_min)
QF_DATE_GET(F_DateGetSecond, -1, t.tm_sec)
QF_DATE_GET(F_DateGetWeekday, -1, t.tm_wday)
QF_DATE_GET(F_DateGetWeek, -1,
            Date_SecondsIntoYear(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday + 1, t.tm_hour, t.tm_min, t.tm_sec) / 86400 /
                7)
QF_DATE_GET(F_DateGetDayOfYear, 0,
            Date_SecondsIntoYear(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday + 1, t.tm_hour, t.tm_min, t.tm_sec) / 86400)
QF_DATE_GET(F_DateGetHourOfYear, 0,
            Date_SecondsIntoYear(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec) / 3600)
QF_DATE_GET(F_DateGetMinuteOfYear, 0,
            Date_SecondsIntoYear(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec) / 60)
QF_DATE_GET(F_DateGetSecondOfYear, 0,
            Date_SecondsIntoYear(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec))
QF_DATE_GET(F_DateDaysInMonth, 0, Date_MonthDays(t.tm_year + 1900, t.tm_mon + 1))
QF_DATE_GET(F_DateDaysInYear, 365, Date_Leap(t.tm_year + 1900) ? 366 : 365)
QF_DATE_GET(F_DateLeapYear, 0, Date_Leap(t.tm_year + 1900) ? 1 : 0)
#undef QF_DATE_GET

#define QF_DATE_SPAN(fname, factor)                                                                                    \
    QF_BUILTIN(fname) {                                                                                                \
        Result_Number(result, std::fabs(Arg_GetReal(args, 0) - Arg_GetReal(args, 1)) * (factor));                      \
    }
QF_DATE_SPAN(F_DateYearSpan, 1.0 / 365.25)
QF_DATE_SPAN(F_DateMonthSpan, 1.0 / 30.4375)
QF_DATE_SPAN(F_DateWeekSpan, 1.0 / 7.0)
QF_DATE_SPAN(F_DateDaySpan, 1.0)
QF_DATE_SPAN(F_DateHourSpan, 24.0)
QF_DATE_SPAN(F_DateMinuteSpan, 1440.0)
QF_DATE_SPAN(F_DateSecondSpan, 86400.0)
#undef QF_DATE_SPAN

QF_BUILTIN(F_DateCompareDatetime) {
    // Compares the full doubles without cutting them to seconds, so two dates that display the
    // same second can still differ. The result is 1 when the first is later and -1 when it is
    // earlier.
    const double a = Arg_GetReal(args, 0), b = Arg_GetReal(args, 1);
    Result_Number(result, a == b ? 0.0 : a > b ? 1.0 : -1.0);
}
// 45000.9 and 45000.1 both truncate to 45000 and compare equal. The numbers are not broken down,
// so the days run from midnight to midnight UTC whatever the time zone setting.
QF_BUILTIN(F_DateCompareDate) {
    // Whole days as 32-bit day numbers, truncated toward zero. A day outside their range (or NaN)
    // is the smallest of them, as the machine's conversion gives it, without the undefined cast.
    const std::int32_t a = Double_TruncToInt32(Arg_GetReal(args, 0));
    const std::int32_t b = Double_TruncToInt32(Arg_GetReal(args, 1));
    Result_Number(result, a == b ? 0.0 : a > b ? 1.0 : -1.0);
}
// Orders two dates by their time of day in the current mode and ignores the day itself. Each
// becomes seconds since midnight: 01:02:03 gives (1 * 60 + 2) * 60 + 3 = 3723.
QF_BUILTIN(F_DateCompareTime) {
    std::tm a, b;
    const bool okA = Date_Arg(args, 0, &a);
    const bool okB = Date_Arg(args, 1, &b);
    // Without a time of day on either side there is nothing to order: equal.
    if (!okA || !okB) {
        Result_Number(result, 0.0);
        return;
    }
    const int ta = (a.tm_hour * 60 + a.tm_min) * 60 + a.tm_sec;
    const int tb = (b.tm_hour * 60 + b.tm_min) * 60 + b.tm_sec;
    Result_Number(result, ta == tb ? 0.0 : ta > tb ? 1.0 : -1.0);
}
QF_BUILTIN(F_DateDateOf) {
    std::tm t;
    if (!Date_Arg(args, 0, &t)) {
        Result_Number(result, -1.0);
        return;
    }
    // Midnight is that of the current mode, so in local time the result generally has a fraction
    // when seen as a UTC day number.
    t.tm_hour = t.tm_min = t.tm_sec = 0;
    // On a day when the clocks change, midnight can have another offset than the time that was
    // broken down.
    t.tm_isdst = -1;
    Result_Number(result, Date_FromSeconds(Date_Compose(t)));
}
QF_BUILTIN(F_DateTimeOf) {
    std::tm t;
    if (!Date_Arg(args, 0, &t)) {
        Result_Number(result, -1.0);
        return;
    }
    // Moves the time of day onto 1 January 1970, since tm_year counts from 1900 and tm_mon from 0.
    // In UTC mode, noon of any convertible day gives about 25569.5.
    t.tm_year = 70;
    t.tm_mon = 0;
    t.tm_mday = 1;
    t.tm_isdst = -1;
    Result_Number(result, Date_FromSeconds(Date_Compose(t)));
}

// Shared body of the three string built-ins. Their formats %x, %c and %X follow the C locale in
// force, so the texts are for display and not for parsing.
void Date_Text(RValue& result, RValue* args, const char* format) {
    std::tm t;
    if (!Date_Arg(args, 0, &t)) {
        Result_String(result, "invalid time");
        return;
    }
    char text[1024];
    const std::size_t n = std::strftime(text, sizeof text, format, &t);
    // strftime returns 0 when the text does not fit and then leaves the buffer contents
    // unspecified. Ending the string at n turns that case into an empty text, and n stays below
    // the buffer size.
    text[n] = 0;
    Result_String(result, text);
}
QF_BUILTIN(F_DateDateString) {
    Date_Text(result, args, "%x");
}
QF_BUILTIN(F_DateDatetimeString) {
    Date_Text(result, args, "%c");
}
QF_BUILTIN(F_DateTimeString) {
    Date_Text(result, args, "%X");
}
QF_BUILTIN(F_DateIsToday) {
    std::tm date;
    if (!Date_Arg(args, 0, &date)) {
        Result_Number(result, 0.0);
        return;
    }
    // Both records are broken down in the same mode, so "today" follows the time zone setting. A
    // null current time counts as not today.
    const std::tm* now = Date_GetCurrentTm();
    const bool today =
        now && now->tm_year == date.tm_year && now->tm_mon == date.tm_mon && now->tm_yday == date.tm_yday;
    Result_Number(result, today ? 1.0 : 0.0);
}
QF_BUILTIN(F_DateSetTimezone) {
    // Zero selects local time and any other value UTC; date_get_timezone reports the same 0 or 1.
    Date_SetLocal(Arg_GetInt32(args, 0) == 0);
    Result_Number(result, 0.0);
}
QF_BUILTIN(F_DateGetTimezone) {
    Result_Number(result, s_dateLocal ? 0.0 : 1.0);
}
} // namespace

std::int64_t Date_ToSeconds(double date) {
    // 25569 is the number of days from 30 December 1899 to 1 January 1970. For example, 25570.5 is
    // a day and a half later and gives 129600.
    const double s = (date - 25569.0) * 86400.0;
    // Written as a negated range test because comparisons with NaN are false; the bounds also keep
    // the cast below within 64 bits.
    if (!(s > -9.2e18 && s < 9.2e18)) return INT64_MIN; // NaN and the far range break down to nothing
    return static_cast<std::int64_t>(s);
}

double Date_FromSeconds(std::int64_t seconds) {
    // Second 0 becomes 25569 plus half a second's fraction. Without that half, rounding in the
    // division could land just below the whole second, and truncation would then give the one
    // before.
    return (static_cast<double>(seconds) + 0.5) / 86400.0 + 25569.0;
}

bool Date_BreakDown(std::int64_t seconds, std::tm* out) {
    const auto t = static_cast<std::time_t>(seconds);
    if (s_dateLocal) {
        if (seconds < kLocalMin || seconds > kLocalMax) return false;
        return localtime_r(&t, out) != nullptr;
    }
    if (seconds < kUtcMin || seconds > kUtcMax) return false;
    return gmtime_r(&t, out) != nullptr;
}

std::int64_t Date_Compose(std::tm fields) {
    // The record is a copy, so neither this nor the normalising done by mktime and timegm reaches
    // the caller.
    fields.tm_isdst = -1;
    const std::time_t t = s_dateLocal ? std::mktime(&fields) : timegm(&fields);
    const auto seconds = static_cast<std::int64_t>(t);
    if (t == static_cast<std::time_t>(-1)) return -1;
    const std::int64_t lo = s_dateLocal ? kLocalMin : kUtcMin;
    const std::int64_t hi = s_dateLocal ? kLocalMax : kUtcMax;
    if (seconds < lo || seconds > hi) return -1;
    // Read after the conversion, so this is the normalised year and not the one passed in.
    const int year = fields.tm_year + 1900;
    if (year < 1969 || year > 3002) return -1;
    return seconds;
}

std::tm* Date_GetCurrentTm() {
    // The next call on the same thread overwrites this record, so a caller that wants to keep it
    // must copy it.
    static thread_local std::tm s_now;
    return Date_BreakDown(Platform_ScriptWallSeconds(), &s_now) ? &s_now : nullptr;
}

// Month and day count from 1: 1 February 00:00:00 gives (31 + 1 - 1) * 86400 = 2678400. A negative
// year gives 0.
std::int32_t Date_SecondsIntoYear(int year, int month, int day, int hour, int minute, int second) {
    if (year < 0) return 0;
    int days = 0;
    for (int m = 1; m < month && m <= 12; ++m) days += Date_MonthDays(year, m);
    return (days + day - 1) * 86400 + hour * 3600 + minute * 60 + second;
}

bool Date_IsLocal() {
    return s_dateLocal;
}

void Date_SetLocal(bool local) {
    s_dateLocal = local;
}

// The number given with each name covers the arguments its body reads. The bodies index args
// without looking at argc, so the two must change together.
void Function_Date_Register() {
    Function_Add("date_current_datetime", &F_DateCurrentDatetime, 0, false);
    Function_Add("date_create_datetime", &F_DateCreateDatetime, 6, false);
    Function_Add("date_valid_datetime", &F_DateValidDatetime, 6, false);
    Function_Add("date_inc_year", &F_DateIncYear, 2, false);
    Function_Add("date_inc_month", &F_DateIncMonth, 2, false);
    Function_Add("date_inc_week", &F_DateIncWeek, 2, false);
    Function_Add("date_inc_day", &F_DateIncDay, 2, false);
    Function_Add("date_inc_hour", &F_DateIncHour, 2, false);
    Function_Add("date_inc_minute", &F_DateIncMinute, 2, false);
    Function_Add("date_inc_second", &F_DateIncSecond, 2, false);
    Function_Add("date_get_year", &F_DateGetYear, 1, false);
    Function_Add("date_get_month", &F_DateGetMonth, 1, false);
    Function_Add("date_get_day", &F_DateGetDay, 1, false);
    Function_Add("date_get_hour", &F_DateGetHour, 1, false);
    Function_Add("date_get_minute", &F_DateGetMinute, 1, false);
    Function_Add("date_get_second", &F_DateGetSecond, 1, false);
    Function_Add("date_get_weekday", &F_DateGetWeekday, 1, false);
    Function_Add("date_get_week", &F_DateGetWeek, 1, false);
    Function_Add("date_get_day_of_year", &F_DateGetDayOfYear, 1, false);
    Function_Add("date_get_hour_of_year", &F_DateGetHourOfYear, 1, false);
    Function_Add("date_get_minute_of_year", &F_DateGetMinuteOfYear, 1, false);
    Function_Add("date_get_second_of_year", &F_DateGetSecondOfYear, 1, false);
    Function_Add("date_year_span", &F_DateYearSpan, 2, false);
    Function_Add("date_month_span", &F_DateMonthSpan, 2, false);
    Function_Add("date_week_span", &F_DateWeekSpan, 2, false);
    Function_Add("date_day_span", &F_DateDaySpan, 2, false);
    Function_Add("date_hour_span", &F_DateHourSpan, 2, false);
    Function_Add("date_minute_span", &F_DateMinuteSpan, 2, false);
    Function_Add("date_second_span", &F_DateSecondSpan, 2, false);
    Function_Add("date_compare_datetime", &F_DateCompareDatetime, 2, false);
    Function_Add("date_compare_date", &F_DateCompareDate, 2, false);
    Function_Add("date_compare_time", &F_DateCompareTime, 2, false);
    Function_Add("date_date_of", &F_DateDateOf, 1, false);
    Function_Add("date_time_of", &F_DateTimeOf, 1, false);
    Function_Add("date_date_string", &F_DateDateString, 1, false);
    Function_Add("date_datetime_string", &F_DateDatetimeString, 1, false);
    Function_Add("date_time_string", &F_DateTimeString, 1, false);
    Function_Add("date_days_in_month", &F_DateDaysInMonth, 1, false);
    Function_Add("date_days_in_year", &F_DateDaysInYear, 1, false);
    Function_Add("date_leap_year", &F_DateLeapYear, 1, false);
    Function_Add("date_is_today", &F_DateIsToday, 1, false);
    Function_Add("date_set_timezone", &F_DateSetTimezone, 1, false);
    Function_Add("date_get_timezone", &F_DateGetTimezone, 0, false);
}
