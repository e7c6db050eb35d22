/*
 * Turns the bytes of an iCalendar feed into a list of events, and offers the escaping and folding
 * needed to write such text. Ical_Read drives the reading: Ical_ForEachLine joins folded lines,
 * Emit splits each into name, parameters and value, and a callback in Ical_Read gathers the
 * properties of the event that is open. Stamps stay as written here; IcalPlace later turns them
 * into store days and minutes. An event that cannot be used is still returned, with its `problem`
 * set, so that sc_ical_load can report it. No state is kept between calls.
 */
#include "app/calendar/IcalText.h"

#include <algorithm>

namespace app {
namespace {

// Only ASCII letters change, whatever the locale, so the bytes of a UTF-8 character pass through
// untouched.
char Upper(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}
// Only `value` is folded, so `upperWord` has to be in capitals already: "vEvent" matches "VEVENT",
// but nothing matches "vevent".
bool Is(std::string_view value, std::string_view upperWord) {
    if (value.size() != upperWord.size()) return false;
    for (std::size_t i = 0; i < value.size(); ++i)
        if (Upper(value[i]) != upperWord[i]) return false;
    return true;
}

void Emit(const std::string& line, const std::function<void(const IcalLine&)>& each) {
    bool quoted = false;
    std::size_t colon = std::string::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A quoted parameter may hold a colon: in DTSTART;TZID="A:B":20240310 the value starts
        // after the second colon, not the first. Quotes in the value have no effect, since the
        // loop has ended by then.
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    // A line without a colon outside quotes is no property and is dropped without a word.
    if (colon == std::string::npos) return;
    const std::string_view head(line.data(), colon);
    const std::size_t semicolon = head.find(';');
    IcalLine out;
    out.name.assign(head.substr(0, semicolon));
    for (char& ch : out.name) ch = Upper(ch);
    if (semicolon != std::string_view::npos) out.params = head.substr(semicolon + 1);
    out.value = std::string_view(line).substr(colon + 1);
    each(out);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last. 1970-01-01 becomes year 1969 with era 4, yoe 369, doy 306 and doe 135080; 4
    // * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down; yoe then
    // stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // (153 * k + 2) / 5 gives the days before month k counted from March: 0 for March, 31 for
    // April, 61 for May.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing by 365. The last one matters on the
    // final day of an era: for doe 146096 it gives 145999 / 365 = 399, where 146000 would give
    // year 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}
// `m` has to be 1 to 12, as it indexes the table; Ical_ReadStamp tests the month before it calls
// this.
int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}
// The caller has to make sure that `from + count` lies within the text, as no length is tested
// here. On failure `out` may hold the digits read so far.
bool Digits(std::string_view text, std::size_t from, std::size_t count, int& out) {
    out = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}
bool InRange(const IcalStamp& s) {
    if (s.year < kFirstYear || s.year > kLastYear) return false;
    // The first day of the range is refused too, so when IcalPlace moves a UTC time back one day
    // for its zone, the result still falls in kFirstYear.
    return !(s.year == kFirstYear && s.month == 1 && s.day == 1);
}

// The calendar's display name from a feed: no control characters, at most kMaxCalendarName
// characters. A continuation byte belongs to the character before it only as far as that
// character's lead byte says; a stray one counts as a character of its own, so that invalid UTF-8
// cannot make a name of any length.
std::string CleanName(const std::string& text) {
    std::string out;
    std::size_t characters = 0;
    int left = 0; // continuation bytes the current character may still take
    for (unsigned char ch : text) {
        // This also removes the line feeds that Ical_Unescape makes from an escaped "n".
        if (ch < 0x20 || ch == 0x7f) continue;
        if ((ch & 0xC0) == 0x80 && left > 0) {
            --left;
        } else {
            // The limit is tested only where a character starts, so the last one allowed still
            // gets its continuation bytes. The three bytes E2 82 AC count as one character: `left`
            // goes 2, 1, 0.
            if (++characters > kMaxCalendarName) break;
            left = ch >= 0xF0 ? 3 : ch >= 0xE0 ? 2 : ch >= 0xC0 ? 1 : 0;
        }
        out += static_cast<char>(ch);
    }
    return out;
}

} // namespace

void Ical_ForEachLine(std::string_view text, const std::function<void(const IcalLine&)>& each) {
    // A byte order mark would otherwise become part of the first property's name, and that BEGIN
    // would not be recognised.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // A line is held back until the next one is seen, because only that one's first character
    // tells whether it continues the line.
    std::string pending;
    bool havePending = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view physical = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        // CR LF, a lone CR and a lone LF each end one line; the LF after a CR is taken here so
        // that the pair does not count as two.
        if (pos < text.size() && text[pos] == '\n' && (pos == end || text[pos - 1] == '\r')) ++pos;
        if (physical.empty()) continue;
        if (physical[0] == ' ' || physical[0] == '\t') {
            // Only the one folding character is removed, so a second space belongs to the text.
            // Blank lines do not end the pending line, and a continuation with nothing before it
            // is dropped.
            if (havePending) pending.append(physical.substr(1));
            continue;
        }
        if (havePending) Emit(pending, each);
        pending.assign(physical);
        havePending = true;
    }
    if (havePending) Emit(pending, each);
}

bool Ical_ReadStamp(std::string_view value, IcalStamp& out) {
    IcalStamp s;
    const bool utc = !value.empty() && value.back() == 'Z';
    if (utc) value.remove_suffix(1);
    // 8 characters are a date, 15 a date with "T" and a time. Testing the length first keeps the
    // Digits calls below inside the text.
    if (value.size() != 8 && value.size() != 15) return false;
    // A "Z" is accepted only after a time; 20240310Z is refused.
    if (utc && value.size() != 15) return false;
    if (!Digits(value, 0, 4, s.year) || !Digits(value, 4, 2, s.month) || !Digits(value, 6, 2, s.day)) return false;
    if (s.month < 1 || s.month > 12 || s.day < 1 || s.day > DaysInMonth(s.year, s.month)) return false;
    if (value.size() == 15) {
        if (value[8] != 'T' || !Digits(value, 9, 2, s.hour) || !Digits(value, 11, 2, s.minute) ||
            !Digits(value, 13, 2, s.second))
            return false;
        if (s.hour > 23 || s.minute > 59 || s.second > 60) return false;
        // A leap second is accepted but held at 59, so that the stamp stays within its minute.
        s.second = std::min(s.second, 59);
        s.timed = true;
        s.utc = utc;
    }
    // `out` is written only on success, so a malformed property leaves the caller's earlier stamp
    // as it was.
    out = s;
    return true;
}

// Sums the parts into seconds: P1DT2H30M gives 86400 + 7200 + 1800 = 95400. A negative duration is
// refused, since "-" is not "P", and `seconds` is left alone on failure.
bool Ical_ReadDuration(std::string_view value, std::int64_t& seconds) {
    std::size_t i = 0;
    if (i < value.size() && value[i] == '+') ++i;
    if (i >= value.size() || Upper(value[i]) != 'P') return false;
    ++i;
    std::int64_t total = 0;
    bool inTime = false, any = false;
    while (i < value.size()) {
        if (Upper(value[i]) == 'T' && !inTime) {
            inTime = true;
            ++i;
            continue;
        }
        std::int64_t n = 0;
        std::size_t digits = 0;
        // At most nine digits are taken, which keeps each product well within 64 bits; a tenth
        // digit is then read as the unit and refused.
        while (i < value.size() && value[i] >= '0' && value[i] <= '9' && digits < 9) {
            n = n * 10 + (value[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || i >= value.size()) return false;
        const char unit = Upper(value[i++]);
        // "M" counts as minutes and only after "T"; before it, as in P1M, the value is refused
        // because a month has no fixed length.
        if (!inTime && unit == 'W')
            total += n * 7 * 86400;
        else if (!inTime && unit == 'D')
            total += n * 86400;
        else if (inTime && unit == 'H')
            total += n * 3600;
        else if (inTime && unit == 'M')
            total += n * 60;
        else if (inTime && unit == 'S')
            total += n;
        else
            return false;
        any = true;
    }
    // "P" and "PT" alone name no amount and are refused.
    if (!any) return false;
    seconds = total;
    return true;
}

// The fields are counted as if they were UTC, without regard to `utc`; 1970-01-02 at 00:01:00
// gives 86460.
std::int64_t Ical_EpochSeconds(const IcalStamp& s) {
    return DaysFromCivil(s.year, static_cast<unsigned>(s.month), static_cast<unsigned>(s.day)) * 86400 + s.hour * 3600 +
           s.minute * 60 + s.second;
}

IcalStamp Ical_Later(const IcalStamp& stamp, std::int64_t seconds) {
    IcalStamp out = stamp;
    // A stamp without a time moves by whole days only: 36 hours, 129600 seconds, count as 86400.
    std::int64_t t = Ical_EpochSeconds(stamp) + (stamp.timed ? seconds : seconds / 86400 * 86400);
    // Rounds down for times before 1970, so `rest` is never negative: t = -1 gives day -1 and rest
    // 86399.
    std::int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    const std::int64_t rest = t - days * 86400;
    CivilFromDays(days, out.year, out.month, out.day);
    if (stamp.timed) {
        out.hour = static_cast<int>(rest / 3600);
        out.minute = static_cast<int>(rest / 60 % 60);
        out.second = static_cast<int>(rest % 60);
    }
    return out;
}

IcalFeed Ical_Read(std::string_view text) {
    IcalFeed feed;
    std::string zone;
    bool inEvent = false, hasStart = false, hasEnd = false, hasDuration = false;
    int depth = 0;
    std::int64_t duration = 0;
    IcalEvent event;
    // Closes the open event and moves it into the feed. `event` has to be assigned afresh before
    // it is used again, which the next BEGIN:VEVENT does.
    auto finish = [&] {
        inEvent = false;
        if (!hasStart) {
            event.problem = "no usable DTSTART";
        } else {
            // DTEND wins over DURATION. With neither, a timed event ends when it starts, and a
            // dated one ends on the next day, the first day it does not cover; sc_ical_load pulls
            // an end at midnight back to the last minute of the day before.
            if (!hasEnd)
                event.end = hasDuration         ? Ical_Later(event.start, duration)
                            : event.start.timed ? event.start
                                                : Ical_Later(event.start, 86400);
            // Tested after the end is worked out, so a long DURATION that runs past the last year
            // is caught as well.
            if (!InRange(event.start) || !InRange(event.end)) event.problem = "a date outside 1970 to 3000";
        }
        feed.events.push_back(std::move(event));
    };
    Ical_ForEachLine(text, [&](const IcalLine& line) {
        if (line.name == "BEGIN") {
            if (Is(line.value, "VEVENT")) {
                // Events do not nest: an unclosed one ends where the next begins.
                if (inEvent) finish();
                event = IcalEvent{};
                // The event takes the zone and calendar name read so far; header lines that come
                // after it do not reach it.
                event.zone = zone;
                event.calendar = feed.names.empty() ? std::string() : feed.names.back();
                inEvent = true;
                // `duration` may still hold the previous event's value, so it counts only while
                // hasDuration is set.
                hasStart = hasEnd = hasDuration = false;
                depth = 0;
            } else if (inEvent) {
                ++depth; // an alarm or another component inside the event: its lines are not the event's
            }
            return;
        }
        if (line.name == "END") {
            // Inside a nested component an END of whatever name closes one level, so the event's
            // own END is looked for only at depth 0.
            if (inEvent && depth > 0)
                --depth;
            else if (inEvent && Is(line.value, "VEVENT"))
                finish();
            return;
        }
        if (!inEvent) {
            if (line.name == "X-WR-CALNAME") feed.names.push_back(CleanName(Ical_Unescape(line.value)));
            if (line.name == "X-WR-TIMEZONE") zone.assign(line.value);
            return;
        }
        // Without this, an alarm's DESCRIPTION would replace the event's own.
        if (depth > 0) return;
        // When a property is repeated the last one counts, even a malformed one: a bad second
        // DTSTART clears hasStart, and the event is reported as having no start.
        if (line.name == "DTSTART")
            hasStart = Ical_ReadStamp(line.value, event.start);
        else if (line.name == "DTEND")
            hasEnd = Ical_ReadStamp(line.value, event.end);
        else if (line.name == "DURATION")
            hasDuration = Ical_ReadDuration(line.value, duration);
        else if (line.name == "SUMMARY")
            event.title = Ical_Unescape(line.value);
        else if (line.name == "DESCRIPTION")
            event.description = Ical_Unescape(line.value);
    });
    // A file cut off inside an event still yields that event with what was read.
    if (inEvent) finish();
    return feed;
}

std::string Ical_Unescape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[i + 1];
            // Both characters are consumed together, so an escaped backslash followed by "n" stays
            // a backslash and "n" and does not become a line feed. An unknown escape, or a
            // backslash at the very end, is kept as it stands.
            if (next == '\\' || next == ';' || next == ',' || next == 'n' || next == 'N') {
                out += next == 'n' || next == 'N' ? '\n' : next;
                ++i;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

// Ical_Unescape gives the text back except for its carriage returns, which are dropped, so CR LF
// becomes a single escaped line feed.
std::string Ical_Escape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        if (ch == '\r') continue;
        if (ch == '\\' || ch == ';' || ch == ',') out += '\\';
        if (ch == '\n') {
            out += "\\n";
            continue;
        }
        out += ch;
    }
    return out;
}

std::string Ical_Fold(std::string_view line) {
    constexpr std::size_t kOctets = 75;
    std::string out;
    bool first = true;
    // `first` lets an empty line through once, so it still gets its line end. A line of 160 ASCII
    // characters comes out in pieces of 75, 74 and 11.
    while (first || !line.empty()) {
        // The leading space of a continuation counts towards the 75 octets, so 74 are left for
        // text.
        const std::size_t room = first ? kOctets : kOctets - 1;
        std::size_t cut = std::min(room, line.size());
        if (cut < line.size()) {
            // The cut moves back to the start of a character: with a three-byte character at
            // offsets 74 to 76, a cut at 75 becomes 74.
            std::size_t back = cut;
            while (back > 0 && (static_cast<unsigned char>(line[back]) & 0xC0) == 0x80) --back;
            // In a run of nothing but continuation bytes `back` reaches 0; the full cut is then
            // kept, as a cut of 0 would never end the loop.
            if (back > 0) cut = back;
        }
        if (!first) out += ' ';
        out.append(line.substr(0, cut));
        out += "\r\n";
        line.remove_prefix(cut);
        first = false;
    }
    return out;
}

// Characters outside the alphabet, such as line breaks and the "=" padding, are passed over, and
// fewer than 8 bits left at the end are dropped: "TQ==" gives 12 bits, the one byte "M" and 4 bits
// unused.
std::string Ical_FromBase64(std::string_view text) {
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char ch : text) {
        int v;
        if (ch >= 'A' && ch <= 'Z')
            v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z')
            v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9')
            v = ch - '0' + 52;
        else if (ch == '+')
            v = 62;
        else if (ch == '/')
            v = 63;
        else
            continue;
        // Bytes already written are shifted out at the top; `bits` is unsigned, so that loss is
        // well defined, and `count` tells how many low bits are still to be used.
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

} // namespace app
