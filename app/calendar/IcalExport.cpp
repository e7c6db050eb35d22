// The published feed: the shared calendars' events and the shared courses' planned work as one
// iCalendar text, posted to the public-calendar service. Lines end in a line feed and are not
// folded; texts go in as they stand, save for their line breaks: a line break in a title, a
// description or a category would end its property there and let the rest of the text be read as
// properties of the event (a second start, say), so each line feed is written as a backslash and
// "n" and each carriage return, which readers take as a line end too, is left out.
#include "app/calendar/Calendar.h"

#include "app/server/Protocol.h"

#include <cmath>
#include <string>

using namespace app;

namespace {
// Two digits for a field of one digit.
V TwoDigits(const qf::Ctx& c, const V& n) {
    V text = bi::string(c, n);
    return bi::string_length(c, text) == V(1) ? V("0") + text : text;
}

std::string TextOf(const qf::Ctx& c, const V& value) {
    return value.kind() == VALUE_STRING ? std::string(value.text()) : Text(bi::string(c, value));
}

// The feed's text as it is built: each line ended by a line feed, but the last.
struct FeedText {
    std::string text;
    void Line(const std::string& line) { text += (text.empty() ? "" : "\n") + line; }
};

// A text with its line breaks made harmless: a backslash and "n" for a line feed, no carriage
// return.
std::string OneLine(const std::string& text) {
    std::string out;
    for (char ch : text)
        if (ch == '\n')
            out += "\\n";
        else if (ch != '\r')
            out += ch;
    return out;
}

// A day and minutes after midnight as the UTC date-time of the feed.
std::string When(const qf::Ctx& c, const V& day, const V& minutes) {
    const double t = minutes.real();
    V text =
        qf::CallScript(c, &qfl_Script_sc_date_to_ical_format, bi::date_get_year(c, day), bi::date_get_month(c, day),
                       bi::date_get_day(c, day), std::trunc(std::trunc(t) / 60), std::fmod(t, 60.0), 0);
    return Text(text);
}

void Event(FeedText& feed, const qf::Ctx& c, const V& summary, const V& description, const V& startDay,
           const V& startTime, const V& endDay, const V& endTime, const V& category) {
    feed.Line("BEGIN:VEVENT");
    feed.Line("SUMMARY:" + OneLine(TextOf(c, summary)));
    feed.Line("DESCRIPTION:" + OneLine(TextOf(c, description)));
    feed.Line("DTSTART:" + When(c, startDay, startTime));
    feed.Line("DTEND:" + When(c, endDay, endTime));
    feed.Line("CATEGORIES:" + OneLine(TextOf(c, category)));
    feed.Line("STATUS:CONFIRMED");
    feed.Line("END:VEVENT");
}
} // namespace

namespace app {
std::string PublishedFeed(const qf::Ctx& s) {
    FeedText feed;
    for (const char* line : {"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Vantrel/QFL Calendar//EN",
                             "CALSCALE:GREGORIAN", "METHOD:PUBLISH"})
        feed.Line(line);
    // The events of the shared calendars; deleted rows and rows of a calendar that is gone are not.
    // (The upload pass may publish before an account's store is open: then there is no row.)
    auto store = [&s] {
        return Exists(s, ob_persistent_events) ? Of(V(ob_persistent_events), v::calendar_event) : V();
    };
    for (int i = 0; i < qf::Length(store()); ++i) {
        V row = At(store(), i);
        // A deleted event may be held as -1 instead of its row; the calendar saver passes over the
        // same entries. Indexing one would stop the whole feed.
        if (row.kind() != VALUE_ARRAY || qf::Length(row) < 9) continue;
        V calendar = At(row, 6);
        if (!Is(bi::instance_exists(s, calendar)) || !Is(Of(calendar, v::share))) continue;
        if (At(row, 0) == V(-1)) continue;
        Event(feed, s, At(row, 4), At(row, 5), At(row, 0), At(row, 2), At(row, 1), At(row, 3), Of(calendar, v::name));
    }
    // The planned work of the shared courses, an item with its tasks.
    V tasks = bi::ds_list_create(s);
    qf::Ctx course = s;
    for (qf::With w(course, V(ob_course)); w.next();) {
        if (!Is(M(course, v::share))) continue;
        for (int i = 0; i < APP_CALL(sc_array_length, M(course, v::course_ai_dates)).i32(); ++i) {
            V content = M(course, v::course_content), starts = M(course, v::start_times),
              ends = M(course, v::end_times);
            // Work planned for an item that is gone, or without its times, is not published.
            if (i >= qf::Length(content) || i >= qf::Length(starts) || i >= qf::Length(ends)) break;
            V item = At(content, i);
            V description = At(item, 1);
            bi::ds_list_clear(course, tasks);
            if (qf::Length(item) > 10) bi::ds_list_read(course, tasks, At(item, 10));
            for (int j = 0; j < bi::ds_list_size(course, tasks).i32(); ++j) {
                V e = bi::ds_list_find_value(course, tasks, j);
                if (e == V("")) continue;
                if (j == 0) {
                    if (description != V("")) description += V("\n\n");
                    description += V("Tasks:");
                }
                description += V("\n - ") + e;
            }
            V day = At(M(course, v::course_ai_dates), i);
            // An item the plan left without a day (-1, or no date at all) has nothing to publish;
            // formatting it would stop the whole feed.
            if (!(Num(day) >= 25569)) continue;
            Event(feed, course, At(item, 0), description, day, At(starts, i), day, At(ends, i),
                  M(course, v::course_name));
        }
    }
    bi::ds_list_destroy(s, tasks);
    feed.Line("END:VCALENDAR");
    return feed.text;
}
} // namespace app

QF_SCRIPT(sc_ical_save_to_cloud) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V accounts = G(v::accounts);
    if (qf::Length(accounts) == 0) return s.ret();
    const std::string text = PublishedFeed(s);
    const V account = At(accounts, 0);
    PostPublic(s, kPathPublicCalendars,
               Body_upload_calendar(s, At(account, 3), V(text.c_str()), Cat(At(account, 3), "(", At(account, 4), ")")));
    return s.ret();
}

// A local wall-clock time as the UTC date-time text of iCalendar, YYYYMMDD"T"HHMMSS"Z".
QF_SCRIPT(sc_date_to_ical_format) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V field[6];
    for (int k = 0; k < 6; ++k) field[k] = std::trunc(s.arg(k).real());
    V date = bi::date_create_datetime(s, field[0], field[1], field[2], field[3], field[4], field[5]);
    bi::date_set_timezone(s, 1);
    V text = bi::string(s, bi::date_get_year(s, date));
    text += TwoDigits(s, bi::date_get_month(s, date));
    text += TwoDigits(s, bi::date_get_day(s, date));
    text += V("T");
    text += TwoDigits(s, bi::date_get_hour(s, date));
    text += TwoDigits(s, bi::date_get_minute(s, date));
    text += TwoDigits(s, bi::date_get_second(s, date));
    bi::date_set_timezone(s, 0);
    return s.ret(text + V("Z"));
}
