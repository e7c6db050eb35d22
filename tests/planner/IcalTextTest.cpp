// The iCalendar reader and writer helpers on their own: content lines, dates, durations, events
// of damaged feeds, escaping and folding.
#include "app/calendar/IcalText.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace app;

namespace {
// Writes each line the reader reports as NAME[parameters]=value|, so one string shows the lines,
// their order and how they were split. A dropped line leaves no trace in it.
std::string Lines(std::string_view text) {
    std::string out;
    Ical_ForEachLine(text, [&](const IcalLine& l) {
        out += l.name + "[" + std::string(l.params) + "]=" + std::string(l.value) + "|";
    });
    return out;
}
// Prints the kind of stamp along with its numbers: " date" marks a day without a time, and a
// closing Z a time in UTC. A refused value gives "absent", whatever was left in the stamp.
std::string Stamp(std::string_view value) {
    IcalStamp s;
    if (!Ical_ReadStamp(value, s)) return "absent";
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d%s", s.year, s.month, s.day, s.timed ? "" : " date");
    // The date is copied out here because the same buffer is filled again with the time.
    std::string out = text;
    if (s.timed) {
        std::snprintf(text, sizeof text, " %02d:%02d:%02d%s", s.hour, s.minute, s.second, s.utc ? "Z" : "");
        out += text;
    }
    return out;
}
// The events of a feed as "title: start..end" or "title: skipped (problem)".
std::string Events(std::string_view text) {
    std::string out;
    // The loop runs over a member of the returned feed, and the language keeps that whole feed
    // alive until the loop ends.
    for (const IcalEvent& e : Ical_Read(text).events) {
        out += e.title + ": ";
        // A skipped event stays in the list with its title and a reason, so callers have to look
        // at the problem before they use the dates.
        if (!e.problem.empty()) {
            out += "skipped (" + e.problem + ")|";
            continue;
        }
        char range[80];
        // Only the days and a "T" for a timed stamp are printed. A wrong hour would not show here;
        // the test of ends below compares the clock times.
        std::snprintf(range, sizeof range, "%04d%02d%02d%s..%04d%02d%02d%s", e.start.year, e.start.month, e.start.day,
                      e.start.timed ? "T" : "", e.end.year, e.end.month, e.end.day, e.end.timed ? "T" : "");
        // The zone shown is the feed's X-WR-TIMEZONE; an event with a TZID of its own prints none.
        // Making a std::string of the middle part is what lets the plus signs join text to a char
        // array.
        out += range + std::string(e.zone.empty() ? "" : " " + e.zone) + "|";
    }
    return out;
}
// The wrapper uses CRLF while many bodies use a bare line feed, which the reader takes as well. No
// VCALENDAR is needed around the event.
std::string Event(const std::string& body) {
    return "BEGIN:VEVENT\r\n" + body + "END:VEVENT\r\n";
}
} // namespace

// Folds are joined before a line is split at its colon, so even a name may be folded. Names come
// out in upper case, while parameters and values keep theirs.
TEST(IcalText, ContentLines) {
    // Of the two spaces before "title" only one belongs to the fold, so "Long" and "title" stay
    // apart; the single tab before "goes on" is used up, which gives "titlegoes on". A fold with
    // no line before it has nothing to join and is dropped.
    const struct {
        const char* name;
        std::string text, lines;
    } cases[] = {
        {"CRLF, LF and CR alone end lines", "A:1\r\nB:2\nC:3\rD:4", "A[]=1|B[]=2|C[]=3|D[]=4|"},
        {"a byte-order mark goes",
         "\xEF\xBB\xBF"
         "BEGIN:VCALENDAR\n",
         "BEGIN[]=VCALENDAR|"},
        {"folded lines join, less one space or tab", "SUMMARY:Long\r\n  title\r\n\tgoes on\n",
         "SUMMARY[]=Long titlegoes on|"},
        {"a fold after a blank line continues the line before", "A:x\n\n y\nB:z\n", "A[]=xy|B[]=z|"},
        {"folded names", "DESCR\n IPTION:text\n", "DESCRIPTION[]=text|"},
        {"names without case, parameters kept", "summary;LANGUAGE=de:Hallo\n", "SUMMARY[LANGUAGE=de]=Hallo|"},
        {"a quoted parameter may hold colons", "DTSTART;TZID=\"GMT+01:00 Berlin\":20240301T090000\n",
         "DTSTART[TZID=\"GMT+01:00 Berlin\"]=20240301T090000|"},
        {"lines without a colon and a leading fold go", " orphan\nno colon here\nX:1\n", "X[]=1|"},
        {"an empty value", "SUMMARY:\n", "SUMMARY[]=|"},
    };
    for (const auto& c : cases) EXPECT_EQ(Lines(c.text), c.lines) << c.name;
}

// A stamp is eight digits, or eight digits, T and six more with an optional Z. Other shapes are
// refused whole rather than read in part, and so are days that do not exist, such as 20230229.
TEST(IcalText, DatesAreReadFromDigitsOnly) {
    // Second 60, a leap second, is brought down to 59, while hour 24 is refused. The last case
    // shows that parameters must be cut off before the value gets here.
    const struct {
        const char* value;
        const char* stamp;
    } cases[] = {
        {"20240301", "2024-03-01 date"},
        {"20240301T093000", "2024-03-01 09:30:00"},
        {"20240301T093000Z", "2024-03-01 09:30:00Z"},
        {"20241231T235960Z", "2024-12-31 23:59:59Z"},
        {"20240229", "2024-02-29 date"},
        {"20230229", "absent"},
        {"2024030", "absent"},
        {"2024-03-01", "absent"},
        {"20240301T0930", "absent"},
        {"20240301Z", "absent"},
        {"2024O301", "absent"},
        {"20241301", "absent"},
        {"20240300", "absent"},
        {"20240301T240000", "absent"},
        {"20240301 093000", "absent"},
        {"", "absent"},
        {"TZID=Europe/Berlin:20240301T090000", "absent"},
    };
    for (const auto& c : cases) EXPECT_EQ(Stamp(c.value), c.stamp) << c.value;
}

// Hours, minutes and seconds count only after the T, and days only before it, so P1H and PT1D are
// both refused. P1DT2H3M4S is 86400 + 7200 + 180 + 4 = 93784 seconds. A negative length is refused
// although it is well formed.
TEST(IcalText, Durations) {
    // The last case would be about 3.6e15 seconds, which still fits in 64 bits, so the reader's
    // limit lies below what the type can hold.
    const struct {
        const char* value;
        bool ok;
        std::int64_t seconds;
    } cases[] = {
        {"PT1H", true, 3600},   {"PT1H30M", true, 5400},     {"P1D", true, 86400},
        {"P2W", true, 1209600}, {"P1DT2H3M4S", true, 93784}, {"+PT15M", true, 900},
        {"PT0S", true, 0},      {"-PT1H", false, 0},         {"P", false, 0},
        {"PT", false, 0},       {"P1H", false, 0},           {"PT1D", false, 0},
        {"1H", false, 0},       {"PT1", false, 0},           {"PT999999999999H", false, 0},
    };
    for (const auto& c : cases) {
        // Starts at -1 so that PT0S passes only if the reader really writes its 0.
        std::int64_t seconds = -1;
        EXPECT_EQ(Ical_ReadDuration(c.value, seconds), c.ok) << c.value;
        // After a refusal only the return value is checked; what the seconds then hold is left
        // open.
        if (c.ok) {
            EXPECT_EQ(seconds, c.seconds) << c.value;
        }
    }
}

// Each damaged feed keeps the good events and skips the bad; none stops the reader.
TEST(IcalText, DamagedFeeds) {
    // The event that has to survive. It is placed after most of the damaged ones, so it also shows
    // that the reader found its footing again.
    const std::string good = Event("SUMMARY:good\r\nDTSTART:20240301T090000\r\nDTEND:20240301T100000\r\n");
    // The limits are tight at both ends. 1 January 1970 is already refused. A timed event on 31
    // December 3000 passes, but a date alone on that day ends on 1 January 3001 and is skipped. An
    // event left open is closed by the next BEGIN:VEVENT or by the end of the text, and is kept.
    const struct {
        const char* name;
        std::string text, events;
    } cases[] = {
        {"no END:VEVENT at the end", good + "BEGIN:VEVENT\nSUMMARY:open\nDTSTART:20240302\n",
         "good: 20240301T..20240301T|open: 20240302..20240303|"},
        {"a nested BEGIN:VEVENT ends the open event", "BEGIN:VEVENT\nSUMMARY:first\nDTSTART:20240302\n" + good,
         "first: 20240302..20240303|good: 20240301T..20240301T|"},
        {"an alarm's lines are not the event's",
         Event("SUMMARY:class\nDTSTART:20240301T080000\nBEGIN:VALARM\nDESCRIPTION:ring\nTRIGGER:-PT5M\nSUMMARY:alarm\n"
               "DTSTART:19000101\nEND:VALARM\nDESCRIPTION:room 4\n"),
         "class: 20240301T..20240301T|"},
        {"letters in a date", Event("SUMMARY:bad\nDTSTART:2024MAR01\n") + good,
         "bad: skipped (no usable DTSTART)|good: 20240301T..20240301T|"},
        {"a short date", Event("SUMMARY:bad\nDTSTART:202403\n") + good,
         "bad: skipped (no usable DTSTART)|good: 20240301T..20240301T|"},
        {"an empty value", Event("SUMMARY:bad\nDTSTART:\n") + good,
         "bad: skipped (no usable DTSTART)|good: 20240301T..20240301T|"},
        {"before 1970", Event("SUMMARY:old\nDTSTART:19691231\n") + good,
         "old: skipped (a date outside 1970 to 3000)|good: 20240301T..20240301T|"},
        {"the first day of 1970", Event("SUMMARY:old\nDTSTART:19700101\n"),
         "old: skipped (a date outside 1970 to 3000)|"},
        {"after 3000", Event("SUMMARY:far\nDTSTART:30010101\n") + good,
         "far: skipped (a date outside 1970 to 3000)|good: 20240301T..20240301T|"},
        {"an end after 3000", Event("SUMMARY:far\nDTSTART:29991231\nDTEND:30011231\n"),
         "far: skipped (a date outside 1970 to 3000)|"},
        {"the last day of 3000", Event("SUMMARY:last\nDTSTART:30001231T100000\nDTEND:30001231T110000\n"),
         "last: 30001231T..30001231T|"},
        {"a date alone on the last day of 3000 ends after it", Event("SUMMARY:last\nDTSTART;VALUE=DATE:30001231\n"),
         "last: skipped (a date outside 1970 to 3000)|"},
        {"a quoted TZID holding a colon",
         Event("SUMMARY:tz\nDTSTART;TZID=\"(UTC+01:00) Amsterdam\":20240301T090000\nDURATION:PT1H\n"),
         "tz: 20240301T..20240301T|"},
        {"lower-case names", "begin:vevent\nsummary:low\ndtstart;value=date:20240301\nend:vevent\n",
         "low: 20240301..20240302|"},
        {"no DTSTART", Event("SUMMARY:none\n") + good, "none: skipped (no usable DTSTART)|good: 20240301T..20240301T|"},
        {"a zone before the second event only",
         good + "X-WR-TIMEZONE:Europe/Berlin\n" + Event("SUMMARY:later\nDTSTART:20240301T090000Z\n"),
         "good: 20240301T..20240301T|later: 20240301T..20240301T Europe/Berlin|"},
        {"END:VEVENT alone and stray END lines", "END:VEVENT\nEND:VCALENDAR\n" + good, "good: 20240301T..20240301T|"},
        {"binary garbage", std::string("\x00\xff\xfe:\x01\r\x80\x80\n", 9) + good + std::string("\x00\x00", 2),
         "good: 20240301T..20240301T|"},
    };
    for (const auto& c : cases) EXPECT_EQ(Events(c.text), c.events) << c.name;
}

// DTEND wins when a DURATION is there too, as the first case shows. Without either, a date lasts
// until the next day and a time ends when it starts.
TEST(IcalText, EndsFromDurationOrTheKindOfStart) {
    // Adding a duration has to carry into days, months and years: 23:30 plus an hour is 00:30 the
    // next day, and a week from 26 February 2024 is 4 March, because that February has 29 days.
    const struct {
        const char* name;
        std::string body;
        const char* end;
    } cases[] = {
        {"DTEND", "DTSTART:20240301T090000\nDTEND:20240302T100000\nDURATION:PT1H\n", "2024-03-02 10:00"},
        {"DURATION across midnight", "DTSTART:20240301T233000\nDURATION:PT1H\n", "2024-03-02 00:30"},
        {"DURATION of weeks", "DTSTART:20240226\nDURATION:P1W\n", "2024-03-04 --:--"},
        {"DURATION across a year", "DTSTART:20241231T230000Z\nDURATION:PT2H\n", "2025-01-01 01:00"},
        {"a date alone lasts its day", "DTSTART;VALUE=DATE:20240229\n", "2024-03-01 --:--"},
        {"a time alone has no length", "DTSTART:20240301T090000\n", "2024-03-01 09:00"},
    };
    for (const auto& c : cases) {
        // The feed is held in a variable because the reference to the end taken below points into
        // it.
        const IcalFeed feed = Ical_Read(Event(c.body));
        // Stops the test before the first event is read from a list that may be empty.
        ASSERT_EQ(feed.events.size(), 1u) << c.name;
        const IcalStamp& e = feed.events[0].end;
        char text[40];
        // An end without a time prints dashes, so a date that wrongly turned into midnight would
        // fail the comparison.
        if (e.timed)
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", e.year, e.month, e.day, e.hour, e.minute);
        else
            std::snprintf(text, sizeof text, "%04d-%02d-%02d --:--", e.year, e.month, e.day);
        EXPECT_EQ(std::string(text), c.end) << c.name;
    }
}

// All the names of a feed are kept in the order they appear, and choosing between them is left to
// the caller. One feed with four names covers the cases.
TEST(IcalText, CalendarNamesAreUnescapedCleanedAndCut) {
    const std::string longName(250, 'x');
    const IcalFeed feed = Ical_Read("X-WR-CALNAME;VALUE=TEXT:Math\\, Physics \\; more\x07\x1b\n"
                                    "X-WR-CALNAME:" +
                                    longName + "\nX-WR-CALNAME:" + std::string(199, 'a') + "\xc3\xa9\xc3\xa9\n" +
                                    "X-WR-CALNAME:\xc3\xa9" + std::string(1000, '\x8a') + "\n");
    // The checks below index up to 3, so a shorter list has to end the test here.
    ASSERT_EQ(feed.names.size(), 4u);
    // The escaped comma and semicolon lose their backslashes, and the two control characters at
    // the end are gone.
    EXPECT_EQ(feed.names[0], "Math, Physics ; more");
    EXPECT_EQ(feed.names[1], std::string(200, 'x'));
    // The limit of 200 counts characters, not bytes: 199 letters and one two-byte character make
    // 201 bytes, and the second such character is cut off whole.
    EXPECT_EQ(feed.names[2], std::string(199, 'a') + "\xc3\xa9");
    // Stray continuation bytes are characters of their own: they cannot make the name any longer.
    EXPECT_EQ(feed.names[3], "\xc3\xa9" + std::string(199, '\x8a'));
}

// Escaping turns a line feed into a backslash and "n", so text in a title can never begin a
// property line of its own. Unescaping gives the text back except for its carriage returns.
TEST(IcalText, EscapingAndFoldingRoundTrip) {
    const struct {
        const char* name;
        std::string text, escaped;
    } cases[] = {
        {"the four specials", "a\\b;c,d\ne", "a\\\\b\\;c\\,d\\ne"},
        {"carriage returns go", "line\r\nnext", "line\\nnext"},
        {"a property cannot start in a title", "x\nDTSTART:19700101", "x\\nDTSTART:19700101"},
        {"plain text", "Room 4: bring notes", "Room 4: bring notes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ical_Escape(c.text), c.escaped) << c.name;
        // Carriage returns are dropped by escaping and cannot come back, so they are taken out of
        // the expected text too.
        std::string back = c.text;
        back.erase(std::remove(back.begin(), back.end(), '\r'), back.end());
        EXPECT_EQ(Ical_Unescape(Ical_Escape(c.text)), back) << c.name;
    }
    // A capital N also stands for a line feed. A backslash before a character that needs no
    // escape, or at the very end, is kept as it is.
    EXPECT_EQ(Ical_Unescape("a\\Nb\\:c\\"), "a\nb\\:c\\");
    // Folded lines hold at most 75 octets, never split a UTF-8 sequence, and unfold to the line.
    for (const std::string& line : {std::string("SUMMARY:short"), "DESCRIPTION:" + std::string(300, 'y'),
                                    "SUMMARY:" + std::string(67, 'a') + "\xe2\x82\xac\xe2\x82\xac",
                                    std::string("SUMMARY:") + std::string(80, '\x80'), std::string()}) {
        // In the third line "SUMMARY:" and 67 letters fill exactly 75 octets, so the three-byte
        // character after them must move whole to the next line. The fourth has no valid sequences
        // at all, and folding must still keep to the limit and finish.
        const std::string folded = Ical_Fold(line);
        // Even the empty line folds to a line end. With fewer than two characters the subtraction
        // below would wrap around.
        ASSERT_GE(folded.size(), 2u);
        EXPECT_EQ(folded.substr(folded.size() - 2), "\r\n");
        // Only the line built from stray bytes contains 0x80. Having no sequence to keep together,
        // it is left out of the split check.
        const bool validUtf8 = line.find('\x80') == std::string::npos;
        std::size_t start = 0;
        // Goes from one line end to the next. The length measured takes in the space that opens a
        // continued line but not the CRLF.
        for (std::size_t end; (end = folded.find("\r\n", start)) != std::string::npos; start = end + 2) {
            EXPECT_LE(end - start, 75u) << line;
            // After the two characters of the line end comes the fold's space, so end + 3 is the
            // first octet of the continued text. At the last line end there is none, and the check
            // is passed over.
            const bool more = end + 3 < folded.size();
            if (more && validUtf8) {
                // A top bit pair of 10 marks a byte inside a UTF-8 sequence; found at the start of
                // a continued line, it means the fold cut a character in two.
                EXPECT_NE(static_cast<unsigned char>(folded[end + 3]) & 0xC0, 0x80) << "split inside a sequence";
            }
        }
        std::string unfolded;
        // Each report overwrites the one before, so a fold that was not joined again would leave
        // the wrong text here. The test lines have upper-case names and no parameters, so name,
        // colon and value give back the whole line.
        Ical_ForEachLine(folded, [&](const IcalLine& l) { unfolded = l.name + ":" + std::string(l.value); });
        // An empty line has no colon, so the reader reports nothing and there is nothing to
        // compare.
        if (!line.empty()) {
            EXPECT_EQ(unfolded, line);
        }
    }
}
