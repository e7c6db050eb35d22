// Feeds read into the event store under three local zones: the rows each feed must give (local
// dates, minutes, texts), the calendar's new name, damaged feeds and the view refresh.
#include "CalendarFixture.h"

using namespace planner_test;

namespace {
// The order Berlin, New York, UTC is the order of the rows in a FeedCase. The test finds its row
// by the zone's name rather than by position here, so a zone added to this list needs its own
// branch there; without one it is compared with New York's rows.
const char* const kZones[] = {"Europe/Berlin", "America/New_York", "UTC"};

// Both parts are pasted in as they are, so a head line has to bring its own CRLF. An empty head
// gives a feed that names no zone, and its UTC times then depend on the zone of the run.
std::string Feed(const std::string& head, const std::string& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + head + events + "END:VCALENDAR\r\n";
}
// The lines must end in a line break, or END:VEVENT would become the tail of the last value and
// leave the event open.
std::string Ev(const std::string& lines) {
    return "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n";
}

// The name is more than a label: results are stored under it, and under it with " first" and "
// calendar" added, so two cases may not share one.
struct FeedCase {
    const char* name;
    // A std::string and not a pointer, because the garbage case holds zero bytes that a C string
    // would end at.
    std::string text;
    // Rows by zone (Berlin, New York, UTC); one entry when the zone changes nothing.
    std::vector<std::string> rows;
};

// A row reads as start date, start minute, end date, end minute, then title|description|. An end
// at midnight is kept as minute 1439 of the day before: DTEND 20240302 for a whole day closes on
// 2024-03-01 at 1439, and 23:00Z in a Berlin feed, which is 00:00 on 2 March, does the same.
std::vector<FeedCase> Feeds() {
    // Three rows are given where the run's zone matters. 09:30Z on 1 March is 10:30 in Berlin
    // (630), 04:30 in New York (270) and 570 in UTC; on 1 July summer time makes it 690 and 330. A
    // feed that names a known zone has one row, since that zone wins over the local one: 02:30Z in
    // New York is 21:30 the evening before, 1290.
    return {
        {"all-day dates close on their last day",
         Feed("", Ev("DTSTART;VALUE=DATE:20240301\r\nDTEND;VALUE=DATE:20240302\r\nSUMMARY:Day\r\n") +
                      Ev("DTSTART;VALUE=DATE:20240301\r\nDTEND;VALUE=DATE:20240304\r\nSUMMARY:Trip\r\n")),
         {"2024-03-01 0 2024-03-01 1439 Day||;2024-03-01 0 2024-03-03 1439 Trip||;"}},
        {"a UTC time without a feed zone is local time",
         Feed("", Ev("DTSTART:20240301T093000Z\r\nDTEND:20240301T103000Z\r\nSUMMARY:Call\r\n") +
                      Ev("DTSTART:20240701T093000Z\r\nDTEND:20240701T103000Z\r\nSUMMARY:Summer\r\n")),
         {"2024-03-01 630 2024-03-01 690 Call||;2024-07-01 690 2024-07-01 750 Summer||;",
          "2024-03-01 270 2024-03-01 330 Call||;2024-07-01 330 2024-07-01 390 Summer||;",
          "2024-03-01 570 2024-03-01 630 Call||;2024-07-01 570 2024-07-01 630 Summer||;"}},
        {"a UTC time in the feed's zone takes that moment's offset, across a day",
         Feed("X-WR-TIMEZONE:America/New_York\r\n",
              Ev("DTSTART:20240301T023000Z\r\nDTEND:20240301T033000Z\r\nSUMMARY:Late\r\n") +
                  Ev("DTSTART:20240701T023000Z\r\nDTEND:20240701T033000Z\r\nSUMMARY:Summer\r\n")),
         {"2024-02-29 1290 2024-02-29 1350 Late||;2024-06-30 1350 2024-06-30 1410 Summer||;"}},
        {"east of UTC the end moves to the next day",
         Feed("X-WR-TIMEZONE;VALUE=TEXT:Europe/Berlin\r\n",
              Ev("DTSTART:20240301T220000Z\r\nDTEND:20240301T233000Z\r\nSUMMARY:Night\r\n") +
                  Ev("DTSTART:20240301T200000Z\r\nDTEND:20240301T230000Z\r\nSUMMARY:Midnight\r\n")),
         {"2024-03-01 1380 2024-03-02 30 Night||;2024-03-01 1260 2024-03-01 1439 Midnight||;"}},
        {"TZID and floating times are taken as written",
         Feed("X-WR-TIMEZONE:Europe/Berlin\r\n",
              Ev("DTSTART;TZID=America/New_York:20240301T080000\r\nDTEND;TZID=America/New_York:20240301T090000\r\n"
                 "RRULE:FREQ=WEEKLY;BYDAY=FR\r\nSUMMARY:Class\r\n") +
                  Ev("DTSTART:20240302T080000\r\nDTEND:20240302T090000\r\nSUMMARY:Float\r\n")),
         {"2024-03-01 480 2024-03-01 540 Class||;2024-03-02 480 2024-03-02 540 Float||;"}},
        {"a zone unknown to both stays at UTC",
         Feed("X-WR-TIMEZONE:Mars/Olympus\r\n", Ev("DTSTART:20240301T090000Z\r\nSUMMARY:Mars\r\n")),
         {"2024-03-01 540 2024-03-01 540 Mars||;"}},
        {"texts are unescaped, with parameters and folds",
         Feed("", Ev("DTSTART:20240301T090000\r\nSUMMARY;LANGUAGE=de:Mathe\\, Physik\r\n"
                     "DESCRIPTION:Room 4\\nBring notes\\; a pen \\\\ more\r\n  and more\r\n")),
         {"2024-03-01 540 2024-03-01 540 Mathe, Physik|Room 4\\nBring notes; a pen \\ more and more|;"}},
        {"ends from DURATION, or one day for a date",
         Feed("", Ev("DTSTART:20240301T090000\r\nDURATION:PT90M\r\nSUMMARY:Long\r\n") +
                      Ev("DTSTART;VALUE=DATE:20240229\r\nSUMMARY:Leap\r\n") +
                      Ev("DTSTART:20240301T230000\r\nDURATION:PT1H\r\nSUMMARY:To midnight\r\n")),
         {"2024-03-01 540 2024-03-01 630 Long||;2024-02-29 0 2024-02-29 1439 Leap||;"
          "2024-03-01 1380 2024-03-01 1439 To midnight||;"}},
        {"an alarm's description is not the event's",
         Feed("", Ev("DTSTART:20240301T090000\r\nDESCRIPTION:Bring notes\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                     "DESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nSUMMARY:Exam\r\n")),
         {"2024-03-01 540 2024-03-01 540 Exam|Bring notes|;"}},
        {"damaged events are skipped and the good kept",
         Feed("", Ev("DTSTART:2024MAR01\r\nSUMMARY:letters\r\n") + Ev("DTSTART:202403\r\nSUMMARY:short\r\n") +
                      Ev("DTSTART:\r\nSUMMARY:empty\r\n") + Ev("DTSTART:19650101\r\nSUMMARY:old\r\n") +
                      Ev("DTSTART:30500101\r\nSUMMARY:far\r\n") +
                      Ev("DTSTART;TZID=\"GMT+01:00\":20240305T101500\r\nSUMMARY:quoted\r\n") +
                      "BEGIN:VEVENT\r\nDTSTART:20240306\r\nSUMMARY:open\r\n"),
         {"2024-03-05 615 2024-03-05 615 quoted||;2024-03-06 0 2024-03-06 1439 open||;"}},
        {"lower-case names, CR-only line ends and a byte-order mark",
         "\xEF\xBB\xBF"
         "begin:vcalendar\rbegin:vevent\rdtstart;value=date:20240301\rsummary:low\rend:vevent\r"
         "end:vcalendar\r",
         {"2024-03-01 0 2024-03-01 1439 low||;"}},
        {"binary garbage around an event",
         std::string("\x00\x01\xff\xfe\r\n", 6) + Ev("DTSTART:20240301T090000\r\nSUMMARY:kept\r\n") +
             std::string("\x80:\x00\n\xc3", 5),
         {"2024-03-01 540 2024-03-01 540 kept||;"}},
        {"no event at all", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", {""}},
        {"the last day the planner keeps",
         Feed("", Ev("DTSTART:30001231T100000Z\r\nDTEND:30001231T110000Z\r\nSUMMARY:Last\r\n")),
         {"3000-12-31 660 3000-12-31 720 Last||;", "3000-12-31 300 3000-12-31 360 Last||;",
          "3000-12-31 600 3000-12-31 660 Last||;"}},
    };
}

// TEST_P needs a fixture that carries a parameter, here the zone's name. The planner set-up and
// the save area still come from PlannerTest.
class IcalImport : public PlannerTest, public ::testing::WithParamInterface<const char*> {};
} // namespace

// All the feeds are imported in one planner run for a zone. The hook only records texts under the
// case names, and the comparisons wait until the run has ended.
TEST_P(IcalImport, EachFeedGivesItsRowsAfterTheRowsAlreadyThere) {
    const std::vector<FeedCase> feeds = Feeds();
    // The files are written before the planner starts. The index makes the file name, and the hook
    // builds the same name again from the same index, so the list must not change in between.
    for (std::size_t i = 0; i < feeds.size(); ++i)
        WriteFile(SaveFile(m_saveArea, "ann@x.org/feed" + std::to_string(i) + ".ics"), feeds[i].text);
    Launch run = NewRun();
    // The zone is passed in the environment of the run, so it has to be set before the run begins.
    run.env["TZ"] = GetParam();
    Result r = InCalendarRoom(
        *this, app::RoomDashboard,
        [&feeds](Probe& p) {
            qf::Ctx c = C();
            // One calendar serves all the feeds. The event store is set afresh for each feed
            // below, so rows of an earlier feed cannot reach a later result.
            V calendar = NewCalendar("feed", "Feed");
            for (std::size_t i = 0; i < feeds.size(); ++i) {
                // One row of another calendar is there first and stays.
                SetRows(Array({Row(45000, 45000, 0, 60, "mine", "", G(v::neutral_id))}));
                const std::string path = "ann@x.org/feed" + std::to_string(i) + ".ics";
                qf::CallScript(c, &qfl_Script_sc_ical_load, path.c_str(), calendar);
                // Counting from 1 leaves out the row put there first, so the expected texts hold
                // imported rows only.
                p.Put(feeds[i].name, LocalRows(1));
                // Field 4 of a row is its title. Reading "mine" at index 0 shows that the import
                // added its rows after the old one and did not replace or reorder it.
                p.Put(std::string(feeds[i].name) + " first", Show(At(At(Rows(), 0), 4)));
                // This stays true when a feed gives no rows, as with "no event at all"; that
                // nothing was imported is shown by the empty row text, not by this flag.
                bool ours = true;
                // Field 6 is the row's calendar. The loop starts at 1 because the first row
                // belongs to another calendar.
                for (int k = 1; k < qf::Length(Rows()); ++k) ours = ours && At(At(Rows(), k), 6) == calendar;
                p.Put(std::string(feeds[i].name) + " calendar", V(ours));
            }
        },
        run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Indexes into FeedCase::rows: 0 for Berlin, 2 for UTC, and 1 for whatever is left, which is
    // New York.
    const int zone = std::string(GetParam()) == "Europe/Berlin" ? 0 : std::string(GetParam()) == "UTC" ? 2 : 1;
    for (const FeedCase& f : feeds) {
        // A lone entry is used for all three zones. A case must therefore have one entry or three;
        // with two, the UTC run would read past the end.
        EXPECT_EQ(r.First(f.name), f.rows[f.rows.size() == 1 ? 0 : zone]) << f.name;
        EXPECT_EQ(r.First(std::string(f.name) + " first"), "mine") << f.name;
        EXPECT_EQ(r.First(std::string(f.name) + " calendar"), "1") << f.name;
    }
}

// The last argument names the instances, so a failure shows its zone, as in Zones/IcalImport with
// the ending EuropeBerlin.
INSTANTIATE_TEST_SUITE_P(Zones, IcalImport, ::testing::ValuesIn(kZones), [](const auto& info) {
    std::string name = info.param;
    // GoogleTest refuses names with a slash in them, so "America/New_York" becomes
    // "AmericaNewYork". The cast is needed because isalnum is undefined for negative char values.
    std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
    return name;
});

TEST_F(PlannerTest, TheFeedNamesTheCalendarAndItsFirstSidePanelRow) {
    // Two names stand around one event and there is no VCALENDAR around them. The later name wins
    // over "Old", its escaped comma is undone and the control character at its end is dropped.
    WriteFile(SaveFile(m_saveArea, "ann@x.org/named.ics"),
              "X-WR-CALNAME:Old\r\nBEGIN:VEVENT\r\nDTSTART:20240301\r\nEND:VEVENT\r\nX-WR-CALNAME;VALUE=TEXT:School\\, "
              "Term 2\x07\r\n");
    Result r = InCalendarRoom(
        *this, app::RoomDashboard,
        [](Probe& p) {
            qf::Ctx c = C();
            V calendar = NewCalendar("named", "Before");
            V other = NewCalendar("other", "Other");
            V panel = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_calendar_course_selector);
            // Cleared first, so that the 1 read after the import can only have been set during it.
            app::SetOf(panel, v::update, false);
            // Two rows point at the same calendar and one at another. Only the first match may
            // take the new name, which is why the last row is still expected to say "Before".
            app::SetOf(
                panel, v::list,
                Array({Array({"Other", 0, other}), Array({"Before", 0, calendar}), Array({"Before", 0, calendar})}));
            qf::CallScript(c, &qfl_Script_sc_ical_load, "ann@x.org/named.ics", calendar);
            p.Put("name", app::Of(calendar, v::name));
            V list = app::Of(panel, v::list);
            p.Put("rows", app::Cat(At(At(list, 0), 0), "|", At(At(list, 1), 0), "|", At(At(list, 2), 0)));
            p.Put("update", app::Of(panel, v::update));
            // A missing file changes nothing.
            app::SetOf(panel, v::update, false);
            // The import is aimed at the other calendar, so a wrongly applied name would show in
            // it, and the flag cleared just above would show a needless refresh.
            qf::CallScript(c, &qfl_Script_sc_ical_load, "ann@x.org/missing.ics", other);
            p.Put("missing", Show(app::Of(other, v::name)) + "|" + Show(app::Of(panel, v::update)));
            // The one row is the event of named.ics; the missing file neither added to the store
            // nor emptied it.
            p.Put("rows after", V(qf::Length(Rows())));
            // The dashboard's own panel lists students: this one's calendar rows leave before the
            // room's end reads them as students.
            app::SetOf(panel, v::list, qf::NewArray());
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("name"), "School, Term 2");
    EXPECT_EQ(r.First("rows"), "Other|School, Term 2|Before");
    EXPECT_EQ(r.First("update"), "1");
    EXPECT_EQ(r.First("missing"), "Other|0");
    EXPECT_EQ(r.First("rows after"), "1");
}

// A 70 MiB description is read whole, however large its feed; the event after it is kept too.
TEST_F(PlannerTest, AFeedWithAHugeLineIsReadToItsEnd) {
    // The title comes after the huge description, so finding "huge" shows that reading went on
    // within the same event, and "next" that it went on past it.
    WriteFile(SaveFile(m_saveArea, "ann@x.org/huge.ics"),
              Feed("", Ev("DTSTART:20240301\r\nDESCRIPTION:" + std::string(70 << 20, 'x') + "\r\nSUMMARY:huge\r\n") +
                           Ev("DTSTART:20240302\r\nSUMMARY:next\r\n")));
    Result r = InCalendarRoom(
        *this, app::RoomDashboard,
        [](Probe& p) {
            qf::CallScript(C(), &qfl_Script_sc_ical_load, "ann@x.org/huge.ics", NewCalendar("huge", "Huge"));
            p.Put("titles", app::Cat(At(At(Rows(), 0), 4), "|", At(At(Rows(), 1), 4)));
            // The description is plain ASCII, so its length is 73400320 whether characters or
            // bytes are counted.
            p.Put("length", app::bi::string_length(C(), At(At(Rows(), 0), 5)));
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("titles"), "huge|next");
    EXPECT_EQ(r.First("length"), std::to_string(70 << 20));
}
