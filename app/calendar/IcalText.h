// iCalendar text as strangers write it and as we publish it: content lines (unfolded, split at the
// first colon outside quotes, names without case), the events of a feed with their dates, and the
// escaping and folding of what we write. Plain C++ over bytes, so that the feed import, the
// dashboard's today list and the fuzz target share one reader.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// One content line: the name in upper case, the parameters as written (after the first ";",
// empty when none) and the value after the separating colon.
struct IcalLine {
    std::string name;
    std::string_view params;
    std::string_view value;
};
// Calls `each` for every content line of the text, in order. Line ends are CRLF, LF or CR; a
// leading byte-order mark is dropped; a line that starts with a space or a tab continues the last
// line that was not blank, less that one character; blank lines and lines without a colon are
// skipped.
void Ical_ForEachLine(std::string_view text, const std::function<void(const IcalLine&)>& each);

// A DTSTART or DTEND value: YYYYMMDD, optionally followed by THHMMSS and optionally by Z.
struct IcalStamp {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool timed = false; // a date-time rather than a date
    bool utc = false;   // ends in "Z"
};
// Reads the value from its digits only; false for anything else (letters, short values, fields
// out of range such as month 13 or 25 o'clock).
bool Ical_ReadStamp(std::string_view value, IcalStamp& out);
// A DURATION value ([+]P, then weeks, or days and a T part of hours, minutes and seconds) in
// seconds; false for a negative duration or anything that is not one.
bool Ical_ReadDuration(std::string_view value, std::int64_t& seconds);
// The stamp `seconds` later, by the calendar (no time zone involved); a date moves by whole days.
IcalStamp Ical_Later(const IcalStamp& stamp, std::int64_t seconds);
// Seconds since 1970 of a stamp read as UTC.
std::int64_t Ical_EpochSeconds(const IcalStamp& stamp);

// One VEVENT of a feed. `problem` says why it cannot be used ("" when it can): no usable DTSTART,
// or a date outside the range the planner's dates hold.
struct IcalEvent {
    IcalStamp start, end; // end: DTEND, else from DURATION, else one day for a date, none for a time
    std::string title, description;
    std::string zone;     // the X-WR-TIMEZONE in force where the event began; "" when none
    std::string calendar; // the X-WR-CALNAME in force where the event began (as in `names`); "" when none
    std::string problem;
};
struct IcalFeed {
    std::vector<IcalEvent> events;
    std::vector<std::string> names; // each X-WR-CALNAME, unescaped, without control characters, cut
};
// The first and last years the planner keeps. A day's local midnight must be a date the date
// built-ins can make in every zone: east of UTC that of 1 January 1970 lies before the first they
// make, so that day is refused too.
constexpr int kFirstYear = 1970, kLastYear = 3000;
constexpr std::size_t kMaxCalendarName = 200; // characters
IcalFeed Ical_Read(std::string_view text);

// TEXT values: the escapes undone (\\ \; \, \n \N), or made (CR dropped).
std::string Ical_Unescape(std::string_view value);
std::string Ical_Escape(std::string_view value);
// One line as written to a feed: folded after at most 75 octets (never inside a UTF-8 sequence),
// each piece ended by CRLF and each continuation led by one space.
std::string Ical_Fold(std::string_view line);

// The bytes of standard Base64 text (the alphabet of RFC 4648, "=" fill); what is not of the
// alphabet is skipped.
std::string Ical_FromBase64(std::string_view text);

} // namespace app
