// The published feed: a golden text for a fixed store, clock and zone; the feed as the public
// service receives it, parsed by python3-icalendar; export then import; and an account that shares
// nothing.
#include "CalendarFixture.h"

#include <cstdlib>
#include <filesystem>

using namespace planner_test;

namespace {
const std::string kUser = "YW5uQHgub3Jn"; // "ann@x.org" in Base64, letters and digits only

V Day(int y, int m, int d) {
    return app::WholeDay(C(), y, m, d);
}
V TaskList(std::initializer_list<const char*> tasks) {
    qf::Ctx c = C();
    V list = app::bi::ds_list_create(c);
    for (const char* t : tasks) app::bi::ds_list_add(c, list, t);
    V text = app::bi::ds_list_write(c, list);
    app::bi::ds_list_destroy(c, list);
    return text;
}
V Item(const char* name, const char* description, const V& tasks) {
    return Array({name, description, 0, 0, 1, 0, 0, 0, 0, 0, tasks});
}
V NewCourse(const char* uniqueId, const char* name, bool share, const V& dates, const V& starts, const V& ends,
            const V& content) {
    V course = app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_course);
    const std::pair<const qf::Var*, V> fields[] = {
        {&v::unique_id, uniqueId}, {&v::course_name, name}, {&v::share, share},           {&v::course_ai_dates, dates},
        {&v::start_times, starts}, {&v::end_times, ends},   {&v::course_content, content}};
    for (const auto& [field, value] : fields) app::SetOf(course, *field, value);
    return course;
}
// The store and records of the golden feed.
void FixedStore() {
    V school = NewCalendar("school", "School; Term, 1");
    V hidden = NewCalendar("hidden", "Hidden");
    V feed = NewCalendar("feed", "");
    app::SetOf(school, v::share, true);
    app::SetOf(feed, v::share, true);
    app::SetOf(feed, v::google, true);
    SetRows(Array({Row(Day(2024, 3, 5).real(), Day(2024, 3, 5).real(), 545, 600, "Maths; test, ch\\1\nDTSTART:19700101",
                       "Room 4\r\nBring notes", school),
                   Row(-1, -1, 0, 60, "deleted", "", school),
                   Row(Day(2024, 3, 6).real(), Day(2024, 3, 6).real(), 0, 1439, "Hidden", "", hidden),
                   Row(Day(2024, 3, 7).real(), Day(2024, 3, 8).real(), 60, 120, "Trip", "", feed),
                   V(-1)})); // a deleted event held as -1 instead of its row
    std::string lab = "Lab ";
    for (int i = 0; i < 40; ++i) lab += "\xc3\xa9";
    static std::string s_lab;
    s_lab = lab;
    NewCourse(
        "bio-1.course", "Bio & Chem %", true, Array({Day(2024, 3, 5), Day(2024, 3, 6)}), Array({540, 545.75}),
        Array({600, 600}),
        Array({Item("Chapter 3", "Read it", TaskList({"Read", "", "Write"})), Item(s_lab.c_str(), "", "not a list")}));
    // Work the plan gave no day, and a plan longer than the course's items (the courses are
    // visited newest first).
    NewCourse("art", "Art", true, Array({-1, Day(2024, 3, 8), Day(2024, 3, 9)}), Array({540, 600, 600}),
              Array({600, 660, 660}), Array({Item("Unplanned", "", ""), Item("Sketch", "", "")}));
    NewCourse("secret", "Secret", false, Array({Day(2024, 3, 5)}), Array({540}), Array({600}),
              Array({Item("Secret", "", "")}));
}

// Lines end in a line feed, none after the last; a line feed of a text is written as a backslash
// and "n" (a carriage return left out), and nothing else of a text is escaped or folded.
std::string Golden() {
    std::string e40;
    for (int i = 0; i < 40; ++i) e40 += "\xc3\xa9";
    return "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Vantrel/QFL Calendar//EN\nCALSCALE:GREGORIAN\n"
           "METHOD:PUBLISH\n"
           "BEGIN:VEVENT\nSUMMARY:Maths; test, ch\\1\\nDTSTART:19700101\nDESCRIPTION:Room 4\\nBring notes\n"
           "DTSTART:20240305T080500Z\nDTEND:20240305T090000Z\nCATEGORIES:School; Term, 1\n"
           "STATUS:CONFIRMED\nEND:VEVENT\n"
           "BEGIN:VEVENT\nSUMMARY:Trip\nDESCRIPTION:\nDTSTART:20240307T000000Z\nDTEND:20240308T010000Z\n"
           "CATEGORIES:\nSTATUS:CONFIRMED\nEND:VEVENT\n"
           "BEGIN:VEVENT\nSUMMARY:Sketch\nDESCRIPTION:\nDTSTART:20240308T090000Z\nDTEND:20240308T100000Z\n"
           "CATEGORIES:Art\nSTATUS:CONFIRMED\nEND:VEVENT\n"
           "BEGIN:VEVENT\nSUMMARY:Chapter 3\nDESCRIPTION:Read it\\n\\nTasks:\\n - Read\\n - Write\n"
           "DTSTART:20240305T080000Z\nDTEND:20240305T090000Z\nCATEGORIES:Bio & Chem %\n"
           "STATUS:CONFIRMED\nEND:VEVENT\n"
           "BEGIN:VEVENT\nSUMMARY:Lab " +
           e40 +
           "\nDESCRIPTION:\n"
           "DTSTART:20240306T080500Z\nDTEND:20240306T090000Z\nCATEGORIES:Bio & Chem %\n"
           "STATUS:CONFIRMED\nEND:VEVENT\n"
           "END:VCALENDAR";
}
} // namespace

TEST_F(PlannerTest, TheFeedOfAFixedStoreClockAndZone) {
    Launch run = NewRun();
    run.env["TZ"] = "Europe/Berlin";
    Result r = InCalendarRoom(
        *this, app::RoomDashboard,
        [](Probe& p) {
            FixedStore();
            p.Put("feed", app::PublishedFeed(C()));
        },
        run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string golden = Golden();
    for (std::size_t at; (at = golden.find('\n')) != std::string::npos;) golden.replace(at, 1, "\\n");
    EXPECT_EQ(r.First("feed"), golden);
}

// What the public service stores parses as iCalendar, and a title holding the characters that end
// or split a property stays one title with one start. Reading our own feed
// back gives each shared event's days, minutes, title and description.
TEST_F(PlannerTest, ThePublishedFeedParsesAndReadsBack) {
    if (std::system("/usr/bin/python3 -c 'import icalendar' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-icalendar is not installed (scripts/install-packages.sh)";
    const std::string published = m_serverData + "/public_calendars/" + kUser + ".ics";
    m_server->Storage().CreateAccount("ann@x.org", "pw"); // the feed's owner signs its upload
    Launch run = NewRun();
    run.env["TZ"] = "America/New_York";
    run.hook = Play({{[] {
                          UseAccount("ann@x.org", "pw", true);
                          app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
                          FixedStore();
                          qf::CallScript(C(), &qfl_Script_sc_ical_save_to_cloud);
                          // The feed published here is the one read back: the upload pump's next
                          // turn (with the courses' uploads) would publish it again from the store
                          // as the frames then leave it, and the service keeps the last feed that
                          // comes.
                          app::SetG(v::ban_uploads, true);
                      },
                      [published] { return std::filesystem::exists(published) && RepliesHandled(); },
                      [](Probe& p) {
                          // Our own feed read back into a store of its own.
                          V before = Rows();
                          const std::string text = app::PublishedFeed(C());
                          WriteFile(std::string(std::getenv("XDG_DATA_HOME")) + "/Tidewell/ann@x.org/back.ics", text);
                          SetRows(qf::NewArray());
                          qf::CallScript(C(), &qfl_Script_sc_ical_load, "ann@x.org/back.ics", NewCalendar("back", ""));
                          p.Put("back", LocalRows());
                          SetRows(Array({At(before, 0), At(before, 3)}));
                          p.Put("shared", LocalRows());
                      },
                      1200}});
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("finished 0"), "1") << "the feed never reached the service";
    const std::string script = TempFolder("parse") + "/parse.py";
    WriteFile(script, "import sys, icalendar\n"
                      "cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
                      "for e in cal.walk('VEVENT'):\n"
                      "    assert not e.errors, e.errors\n"
                      "    assert not isinstance(e.get('DTSTART'), list), 'an event with two starts'\n"
                      "    print(repr(str(e.get('SUMMARY'))), e.decoded('DTSTART').isoformat())\n");
    const std::string out = TempFolder("parse") + "/out.txt";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + published + "' > '" + out + "' 2>&1").c_str()), 0)
        << ReadFile(out);
    std::string lab = "Lab ";
    for (int i = 0; i < 40; ++i) lab += "\xc3\xa9";
    EXPECT_EQ(ReadFile(out), "'Maths; test, ch\\\\1\\nDTSTART:19700101' 2024-03-05T14:05:00+00:00\n"
                             "'Trip' 2024-03-07T06:00:00+00:00\n"
                             "'Sketch' 2024-03-08T15:00:00+00:00\n"
                             "'Chapter 3' 2024-03-05T14:00:00+00:00\n'" +
                                 lab + "' 2024-03-06T14:05:00+00:00\n");
    // The shared calendar rows come back (carriage returns are not published, and read rows are
    // not saved); course work comes back as events too, after them.
    std::string shared = r.First("shared");
    for (const std::string gone : {"\r", "(flags)"})
        for (std::size_t at; (at = shared.find(gone)) != std::string::npos;) shared.erase(at, gone.size());
    EXPECT_EQ(r.First("back").substr(0, shared.size()), shared);
    EXPECT_NE(shared.find("Room 4\\nBring notes"), std::string::npos) << shared;
}

// Records are made unshared: an account that turned nothing on publishes no event, and a call
// with no account in use returns without an error.
TEST_F(PlannerTest, AnAccountThatSharesNothingPublishesNoEvent) {
    Result r = InCalendarRoom(
        *this, app::RoomDashboard,
        [](Probe& p) {
            V calendar = NewCalendar("mine", "Mine");
            SetRows(Array({Row(45500, 45500, 0, 60, "a", "", calendar),
                           Row(45500, 45500, 0, 60, "b", "", G(v::impactful_id)),
                           Row(45500, 45500, 0, 60, "c", "", G(v::neutral_id))}));
            V course = app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_course);
            app::SetOf(course, v::course_ai_dates, Array({45500}));
            app::SetOf(course, v::start_times, Array({540}));
            app::SetOf(course, v::end_times, Array({600}));
            app::SetOf(course, v::course_content, Array({Item("work", "", "")}));
            const std::string feed = app::PublishedFeed(C());
            p.Put("events", V(feed.find("BEGIN:VEVENT") != std::string::npos));
            p.Put("end", feed.substr(feed.size() - 15));
            // With no account in use there is no one to publish for: the call returns, posting
            // nothing.
            V accounts = G(v::accounts);
            app::SetG(v::accounts, qf::NewArray());
            qf::CallScript(C(), &qfl_Script_sc_ical_save_to_cloud);
            app::SetG(v::accounts, accounts);
            p.Put("without an account", V("returned"));
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("events"), "0");
    // The header's last line, then the end with no line feed after it.
    EXPECT_EQ(r.First("end"), "H\\nEND:VCALENDAR");
    EXPECT_EQ(r.First("without an account"), "returned");
}
