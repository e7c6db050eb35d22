// The planner's foundation and data scripts, run inside the planner: the crash report and its
// sending at the next start, the controller's timers, Game End, the account file, the list of
// files, the upload queue with a teacher's copies, the feed swap, the course import and tokens.
#include "DashboardFixture.h"
#include "PlannerFixture.h"
#include "Scenario.h"

#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/Function.h"
#include "Files/Networking/Network_Services.h"
#include "Platform/Clock.h"
#include "app/server/Replies.h"
#include "app/server/Settings.h"
#include "app/ui/Widget.h"

#include <algorithm>
#include <filesystem>

using namespace planner_test;
using app::At;
using app::G;

namespace {
const std::string kKey = app::Settings_DefaultAccessKey();
V Entry(const char* email, const char* password, bool student) {
    V entry = qf::NewArray();
    const V slots[] = {V(true), V("Ann & Co"), V(student), V(email), V(password), V(true)};
    for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
    return entry;
}
// The account in use, in slot 0 of the accounts list; any others stay.
void PutAccount(const char* email, const char* password, bool student) {
    V accounts = G(v::accounts);
    qf::SetIndex(accounts, 0, Entry(email, password, student));
    app::SetG(v::accounts, accounts);
}
std::string NoCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}
} // namespace

TEST_F(PlannerTest, ACrashIsReportedAndSentOnceAtTheNextStart) {
    Launch run = NewRun();
    run.crashExpected = true;
    // The crash comes once the start's update check has been answered, so no request is in flight.
    run.hook = Play({{[] {
                          PutAccount("ann@x.org", "pw", true);
                          app::bi::room_goto(C(), app::RoomMonth);
                      },
                      [] { return RepliesHandled(); }, nullptr, kCeilingSteps, "the start's requests to be answered"},
                     {nullptr, [] { return app::CurrentRoom(C()) == V(app::RoomMonth); },
                      [](Probe&) {
                          RValue ex;
                          ZDQFLException_Create(&ex, "boom", "boom in the month view", "sc_demo", 3, nullptr, 0);
                          Exception_ReportUnhandled(ex);
                      }}});
    Result crashed = RunPlanner(run);
    EXPECT_EQ(crashed.exitCode, 0) << crashed.output; // the handler's result
    // The runner's text files end their lines the Windows way.
    const std::string report = NoCarriageReturns(ReadFile(SaveFile(m_saveArea, "crash_current.txt")));
    EXPECT_EQ(report.rfind("Fatal error\nDate Time: ", 0), 0u) << report;
    EXPECT_NE(report.find("\nVersion: 202641\nAccount: ann@x.org\nRoom: "), std::string::npos) << report;
    EXPECT_NE(report.find("\n\nboom in the month view\nsc_demo\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nUDID: "), std::string::npos);
    EXPECT_NE(report.find("\n" + std::string(62, '-') + "\n"), std::string::npos);
    EXPECT_EQ(NoCarriageReturns(ReadFile(SaveFile(m_saveArea, "crash.txt"))), report);
    // The next start sends it and deletes it once the server has taken it; crash.txt stays.
    Launch again = NewRun();
    again.hook = Play(
        {{nullptr, [] { return !std::filesystem::exists(SaveFile(std::getenv("XDG_DATA_HOME"), "crash_current.txt")); },
          nullptr, kCeilingSteps, "the crash report to be taken"}});
    Result next = RunPlanner(again);
    ASSERT_EQ(next.exitCode, 0) << next.output;
    ASSERT_EQ(m_server->Storage().CrashReports().size(), 1u);
    EXPECT_NE(m_server->Storage().CrashReports()[0].find("boom in the month view"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "crash_current.txt")));
    EXPECT_TRUE(std::filesystem::exists(SaveFile(m_saveArea, "crash.txt")));
}

// Outside the sign-in room, in a dashboard room that has no dashboard in it (the room's objects are
// not built yet): the new-day alarm leaves the panel alone, and a late Google sign-in answer is not
// taken; neither fails the run.
TEST_F(PlannerTest, EventsThatFindTheirScreenGoneChangeNothing) {
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"new-day alarm", [] { app::SetAlarm(C(), 6, 1); }},
        {"late Google answer", [] { app::Reply_Dispatch(C(), "LOGIN_GOOGLE:NO"); }},
    };
    for (const auto& [name, act] : cases) {
        Launch run = NewRun();
        // A teacher's dashboard: signed in, as only a signed-in teacher reaches it.
        run.hook = Play({{[] {
                              SignedIn(false);
                              app::bi::room_goto(C(), app::RoomDashboard);
                          },
                          [] { return app::CurrentRoom(C()) == V(app::RoomDashboard); }, nullptr, kCeilingSteps,
                          "the dashboard room"},
                         {act, nullptr, [](Probe& p) { p.Put("alive", V(true)); }, 5}});
        Result r = RunPlanner(run);
        ASSERT_EQ(r.exitCode, 0) << name << "\n" << r.output;
        EXPECT_EQ(r.First("alive"), "1") << name;
        const std::string crash = SaveFile(m_saveArea, "crash_current.txt");
        EXPECT_FALSE(std::filesystem::exists(crash)) << name << ": " << ReadFile(crash);
    }
}

TEST_F(PlannerTest, ControllerTimers) {
    Launch run = NewRun();
    run.hook = Play({
        // Alarm 6 across midnight: today moves, the day is handled once.
        {[] {
             app::SetG(v::today, G(v::today) - V(1));
             app::M(C(), v::today_last) = G(v::today);
             app::SetAlarm(C(), 6, 1);
         },
         nullptr,
         [](Probe& p) {
             p.Put("today moved", V(G(v::today) == app::M(C(), v::today_last).get()));
             p.Put("alarm 6 again", V(app::Alarm(C(), 6) > V(100)));
         },
         3},
        // Alarm 9 waits while a notice is open, then asks once.
        {[] {
             app::Notice(C(), "x", "y");
             app::SetAlarm(C(), 9, 1);
         },
         nullptr,
         [](Probe& p) {
             p.Put("question while notice", app::bi::instance_number(C(), app::ob_window_question));
             p.Put("alarm 9 waiting", V(app::Alarm(C(), 9) > V(0)));
             qf::Ctx c = C();
             for (qf::With w(c, V(app::ob_window_statement)); w.next();) app::bi::instance_destroy(c);
         },
         5},
        {nullptr, [] { return app::bi::instance_number(C(), app::ob_window_question) == V(1); },
         [](Probe& p) {
             V q = app::M(C(), v::update_id);
             p.Put("question",
                   app::Cat(app::Of(q, v::title), "|", app::Of(q, v::type), "|",
                            app::Of(app::Of(q, v::button_0), v::text), "|", app::Of(app::Of(q, v::button_1), v::text)));
         },
         kCeilingSteps, "the update question"},
        // The toast ends after five seconds; a click's guard clears on the next step.
        {[] {
             qf::CallScript(C(), &qfl_Script_sc_notification_text, "Saved");
             app::M(C(), v::ban_create_new_event) = true;
             app::bi::event_user(C(), 11);
         },
         nullptr,
         [](Probe& p) {
             p.Put("toast", app::M(C(), v::notification_text));
             p.Put("guard", app::M(C(), v::ban_create_new_event));
         },
         3},
        {nullptr, [] { return app::Text(app::M(C(), v::notification_text)).empty(); },
         [](Probe& p) { p.Put("toast later", app::M(C(), v::notification_text)); }, kCeilingSteps, "the toast to end"},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("today moved"), "1");
    EXPECT_EQ(r.First("alarm 6 again"), "1");
    EXPECT_EQ(r.First("question while notice"), "0");
    EXPECT_EQ(r.First("alarm 9 waiting"), "1");
    EXPECT_EQ(r.First("question"), "Tidewell update|update|Yes|No");
    EXPECT_EQ(r.First("toast"), "Saved");
    EXPECT_EQ(r.First("guard"), "0");
    EXPECT_EQ(r.First("finished 4"), "1");
    EXPECT_EQ(r.First("toast later"), "");
}

// The day check every 15 seconds redraws the dashboard's page, whatever page it shows, on a day
// like the one before: the page's renders in the frames after the check, against as many frames
// without one.
TEST_F(PlannerTest, TheDayCheckRedrawsTheDashboardsPageWhateverItShows) {
    for (const char* page : {"today", "grades", "assignments"}) {
        auto renders = std::make_shared<std::int64_t>(0);
        auto rendered = [] {
            const V panel = app::Of(V(app::ob_dashboard), v::surface_scrollable_id);
            return app::OwnerRenders()[panel.i32()];
        };
        std::vector<Scenario> steps;
        steps.push_back(AnnsDashboardSettled());
        steps.push_back({[page] {
                             qf::Ctx c = C();
                             for (qf::With w(c, V(app::ob_dashboard)); w.next();)
                                 qf::CallScript(c, &qfl_Script_sc_change_dashboard_view, page);
                             PushMotion(1, 1);
                         },
                         [page] {
                             const V panel = app::Of(V(app::ob_dashboard), v::surface_scrollable_id);
                             return app::bi::instance_exists(C(), panel).truthy() &&
                                    app::Text(app::Of(panel, v::version)) == page;
                         },
                         nullptr, kCeilingSteps, "the page"});
        // The page settles with no check due, then stands for five frames.
        steps.push_back({[] { app::SetAlarm(C(), 6, 100000); }, nullptr,
                         [renders, rendered](Probe&) { *renders = rendered(); }, 5});
        steps.push_back({nullptr, nullptr,
                         [renders, rendered](Probe& p) {
                             p.Put("at rest", V(static_cast<double>(rendered() - *renders)));
                             *renders = rendered();
                             app::SetAlarm(C(), 6, 1);
                         },
                         5});
        steps.push_back({nullptr, nullptr,
                         [renders, rendered](Probe& p) {
                             p.Put("after the check", V(static_cast<double>(rendered() - *renders)));
                             p.Put("same day", V(app::M(C(), v::today_last) == G(v::today)));
                         },
                         5});
        Launch run = NewRun();
        run.clockSeconds = kDashboardClock;
        run.hook = Play(steps);
        Result r = RunPlanner(run);
        ASSERT_EQ(r.exitCode, 0) << page << "\n" << r.output;
        EXPECT_EQ(r.First("gave up"), "<none>") << page;
        EXPECT_EQ(r.First("at rest"), "0") << page;
        EXPECT_EQ(r.First("after the check"), "1") << page;
        EXPECT_EQ(r.First("same day"), "1") << page;
    }
}

// The dashboard room entered while no account is in use (as a menu can reach it) asks the server
// for no one's students, the planner runs on, and a run that ends there saves nothing.
TEST_F(PlannerTest, TheDashboardRoomWithNoAccountInUseFetchesNothing) {
    Launch run = NewRun();
    run.hook = Play({{[] {
                          app::SetG(v::accounts, qf::NewArray());
                          app::bi::room_goto(C(), app::RoomDashboard);
                      },
                      [] { return app::CurrentRoom(C()) == V(app::RoomDashboard) && RepliesHandled(); }, nullptr,
                      kCeilingSteps, "the dashboard room"},
                     // The run ends in the dashboard room: there is nothing of an account to save.
                     {nullptr, nullptr, [](Probe& p) { p.Put("alive", V(true)); }, 5}});
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("alive"), "1");
    const std::string crash = SaveFile(m_saveArea, "crash_current.txt");
    EXPECT_FALSE(std::filesystem::exists(crash)) << ReadFile(crash);
    EXPECT_EQ(LogCount("download_student_files"), 0u);
}

// The globals' day is taken from one moment: read one second later at every reading across the
// last midnight of a year, it is 31 December or 1 January, never a day made of the year of one
// reading and the month or day of the next (1 January or 1 December of the year that ends).
TEST_F(PlannerTest, TheGlobalsDayIsOneMomentsDayAcrossTheYearsLastMidnight) {
    Launch run = NewRun();
    run.env["TZ"] = "UTC";
    Result r = InSignInRoom(
        [](Probe& p) {
            qf::Ctx c = C();
            const double last = app::Num(app::WholeDay(c, 2026, 12, 31)), next = app::Num(app::WholeDay(c, 2027, 1, 1));
            std::string others;
            // The globals are set again from 1 to 40 seconds before midnight, so that some reading
            // of the date falls on each side of it whatever readings come before it.
            for (int before = 1; before <= 40; ++before) {
                Platform_SetTestClock(1798761600 - before);
                Platform_StepTestClockOnWallReads(1000000);
                app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_globals);
                Platform_StepTestClockOnWallReads(0);
                const double today = app::Num(G(v::today));
                if (today != last && today != next) others += std::to_string(before) + " ";
            }
            p.Put("other days", V(others.c_str()));
        },
        run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("other days"), "");
}

TEST_F(PlannerTest, AccountFilesRoundTripAndTheListOfFilesFollows) {
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = C();
        // A teacher with "&" in the password, saved and read back as the accounts of this computer.
        PutAccount("Tea@x.org", "p&=+%1", false);
        qf::CallScript(c, &qfl_Script_sc_save_account);
        p.Put("queued", Queue());
        app::SetG(v::accounts, qf::NewArray());
        qf::CallScript(c, &qfl_Script_sc_load_accounts_from_file);
        V entry = At(G(v::accounts), 0);
        p.Put("accounts", V(qf::Length(G(v::accounts))));
        p.Put("entry",
              app::Cat(app::bi::string(c, At(entry, 0)), "|", At(entry, 1), "|", app::bi::string(c, At(entry, 2)), "|",
                       At(entry, 3), "|", At(entry, 4), "|", app::bi::string(c, At(entry, 5))));
        p.Put("type", qf::CallScript(c, &qfl_Script_sc_account_type, "Tea@x.org"));
        qf::CallScript(c, &qfl_Script_sc_window_set_caption);
        // Searches answer from the list of files.
        qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, "alpha\\x.course");
        qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, "alpha\\sub\\y.info");
        qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, "alphabet\\z.info");
        qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, "alpha\\x.course");
        std::string found;
        for (V n = qf::CallScript(c, &qfl_Script_sc_file_find_first, "alpha\\", 0); !app::Text(n).empty();
             n = qf::CallScript(c, &qfl_Script_sc_file_find_next))
            found += app::Text(n) + ";";
        p.Put("files in alpha", found);
        found.clear();
        for (V n = qf::CallScript(c, &qfl_Script_sc_file_find_first, "", 16); !app::Text(n).empty();
             n = qf::CallScript(c, &qfl_Script_sc_file_find_next))
            found += app::Text(n) + ";";
        p.Put("folders", found);
        p.Put("alpha exists", qf::CallScript(c, &qfl_Script_sc_directory_exists, "alpha"));
        p.Put("alph exists", qf::CallScript(c, &qfl_Script_sc_directory_exists, "alph"));
        qf::CallScript(c, &qfl_Script_sc_remove_from_list_of_files, "alphabet\\z.info");
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("queued"), "Tea@x.org(p&=+%1)/account.info;");
    EXPECT_EQ(r.First("accounts"), "1");
    EXPECT_EQ(r.First("entry"), "1|Ann & Co|0|Tea@x.org|p&=+%1|1");
    EXPECT_EQ(r.First("type"), "teacher");
    EXPECT_EQ(r.First("files in alpha"), "x.course;");
    EXPECT_EQ(r.First("folders"), "Tea@x.org;alpha;alphabet;");
    EXPECT_EQ(r.First("alpha exists"), "1");
    EXPECT_EQ(r.First("alph exists"), "0");
    // Game End writes the state file last.
    EXPECT_EQ(ReadFile(SaveFile(m_saveArea, "list_of_files.txt")),
              "list_of_files.txt\nTea@x.org\\account.info\nalpha\\x.course\nalpha\\sub\\y.info\nstate.info\n");
}

TEST_F(PlannerTest, TheUploadQueueMergesDuplicatesAndCopiesATeachersCalendar) {
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = C();
        PutAccount("tea@x.org", "pw", false);
        for (const char* student : {"tea@x.org#amy", "bo@x.org"}) {
            V s = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_student);
            app::SetOf(s, v::username, student);
            app::SetOf(s, v::password, "k1");
        }
        WriteFile(std::string(std::getenv("XDG_DATA_HOME")) + "/Tidewell/tea@x.org/calendar.events",
                  "{\"sync_time\":[1]}");
        qf::CallScript(c, &qfl_Script_sc_upload, "tea@x.org(pw)\\calendar.events");
        qf::CallScript(c, &qfl_Script_sc_upload, "tea@x.org(pw)\\account.info");
        qf::CallScript(c, &qfl_Script_sc_upload, "tea@x.org(pw)\\account.info");
        p.Put("queue", Queue());
        qf::CallScript(c, &qfl_Script_sc_upload_array);
        p.Put("queue after", Queue());
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The students in the runner's instance order: the newest first.
    EXPECT_EQ(r.First("queue"),
              "tea@x.org(pw)/calendar.events;bo@x.org(k1)/teacher_calendar.events;"
              "tea@x.org#amy(k1)/teacher_calendar.events;tea@x.org(pw)/account.info;tea@x.org(pw)/account.info;");
    EXPECT_EQ(r.First("queue after"), "");
    EXPECT_EQ(ReadFile(SaveFile(m_saveArea, "tea@x.org#amy/teacher_calendar.events")), "{\"sync_time\":[1]}");
    EXPECT_EQ(ReadFile(SaveFile(m_saveArea, "bo@x.org/teacher_calendar.events")), "{\"sync_time\":[1]}");
    // The feed is republished after a drain that sent a calendar.
    std::size_t uploads = 0, feeds = 0;
    for (const testserver::Received& request : m_server->Requests()) {
        uploads += request.action == "upload";
        feeds += request.action == "upload_calendar";
    }
    EXPECT_EQ(uploads, 3u); // the calendar and its two copies; the account file is not on disk
    EXPECT_EQ(feeds, 1u);
}

TEST_F(PlannerTest, StampsAreRenewedAndComparedIncludingThePreferences) {
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = C();
        const std::string root = std::string(std::getenv("XDG_DATA_HOME")) + "/Tidewell/";
        WriteFile(root + "a.course", "{\"sync_time\":[202431000000]}");
        WriteFile(root + "b.course", "{\"sync_time\":[202510000]}");
        WriteFile(root + "plain.info", "{\"x\":1}");
        V prefs = qf::CallScript(c, &qfl_Script_sc_safe_for_server,
                                 qf::CallScript(c, &qfl_Script_sc_encipher, "{\"sync_time\":[202500000000]}"));
        WriteFile(root + "u\\preferences.info", app::Text(prefs));
        WriteFile(root + "u/preferences.info", app::Text(prefs));
        p.Put("a vs b", qf::CallScript(c, &qfl_Script_sc_file_is_newer, "a.course", "b.course"));
        p.Put("b vs a", qf::CallScript(c, &qfl_Script_sc_file_is_newer, "b.course", "a.course"));
        p.Put("missing", qf::CallScript(c, &qfl_Script_sc_file_is_newer, "a.course", "none.course"));
        p.Put("prefs vs a", qf::CallScript(c, &qfl_Script_sc_file_is_newer, "u\\preferences.info", "a.course"));
        qf::CallScript(c, &qfl_Script_sc_update_sync_time, "a.course");
        qf::CallScript(c, &qfl_Script_sc_update_sync_time, "plain.info");
        qf::CallScript(c, &qfl_Script_sc_update_sync_time, "u\\preferences.info");
        p.Put("a renewed", qf::CallScript(c, &qfl_Script_sc_file_is_newer, "a.course", "b.course"));
        p.Put("prefs renewed", qf::CallScript(c, &qfl_Script_sc_file_is_newer, "u\\preferences.info", "b.course"));
        p.Put("now", qf::CallScript(c, &qfl_Script_sc_time_now_utc));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("a vs b"), "1");
    EXPECT_EQ(r.First("b vs a"), "0");
    EXPECT_EQ(r.First("missing"), "2");
    EXPECT_EQ(r.First("prefs vs a"), "0");
    EXPECT_EQ(r.First("a renewed"), "0");
    EXPECT_EQ(r.First("prefs renewed"), "0");
    EXPECT_EQ(ReadFile(SaveFile(m_saveArea, "plain.info")), "{\"x\":1}");
    EXPECT_EQ(r.First("now").substr(0, 2), "20");
}

// A subscribed calendar's finished download takes the place of its file when it is a calendar
// file; a page that is none (a proxy's or the calendar service's) leaves the calendar's file and
// events as they were, and a notice says so.
TEST_F(PlannerTest, TheEventStoreSwapsInADownloadedFeed) {
    struct Case {
        const char* name;
        const char* download;
        const char* feed;
        const char* notice;
    };
    const Case cases[] = {
        {"a calendar file", "BEGIN:VCALENDAR\nX-WR-CALNAME:NEW\nEND:VCALENDAR\n", "NEW", ""},
        {"a page", "<html>Sign in to see this calendar</html>\n", "OLD",
         "Calendar|The calendar \"Feed\" could not be read: its address did not give a calendar file, so its events "
         "were left as they were.\\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Launch run = NewRun();
        auto root = std::make_shared<std::string>();
        const std::string download = k.download;
        run.hook = Play({
            {[root, download] {
                 qf::Ctx c = C();
                 PutAccount("ann@x.org", "pw", true);
                 V store = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_persistent_events);
                 V calendar = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_calendar);
                 app::SetOf(calendar, v::unique_id, "feed1");
                 app::SetOf(calendar, v::google, true);
                 app::SetOf(calendar, v::name, "Feed");
                 *root = std::string(std::getenv("XDG_DATA_HOME")) + "/Tidewell/ann@x.org/";
                 WriteFile(*root + "feed1.ics", "OLD");
                 WriteFile(*root + "feed1_new.ics", download);
                 V google = qf::NewArray();
                 qf::SetIndex(google, 0, calendar);
                 app::SetG(v::google_id, google);
                 V files = qf::NewArray();
                 qf::SetIndex(files, 0, 77);
                 app::SetOf(store, v::file, files);
                 // Finished downloads as the runner delivers them: one not the store's, then its own.
                 for (int id : {76, 77}) {
                     V map = app::bi::ds_map_create(c);
                     app::bi::ds_map_add(c, map, "id", id);
                     app::bi::ds_map_add(c, map, "status", 0);
                     app::bi::ds_map_add(c, map, "result", "ann@x.org\\feed1_new.ics");
                     AsyncEvent_Post(map.i32(), 62);
                 }
             },
             nullptr,
             [root](Probe& p) {
                 const std::string feed = ReadFile(*root + "feed1.ics");
                 p.Put("feed", std::string(feed.find("X-WR-CALNAME:NEW") != std::string::npos ? "NEW"
                                           : feed == "OLD"                                    ? "OLD"
                                                                                              : "other"));
                 p.Put("new left", V(std::filesystem::exists(*root + "feed1_new.ics")));
                 p.Put("notice", Notices());
             },
             10},
        });
        Result r = RunPlanner(run);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.First("feed"), k.feed);
        EXPECT_EQ(r.First("new left"), "0");
        EXPECT_EQ(r.First("notice"), k.notice);
    }
}

TEST_F(PlannerTest, GoogleTokensAreNeverTrustedWithoutAKeySet) {
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = C();
        // {"email_verified":true,"email":"a+b@x.org"} as base64url, in a token of three parts.
        const char* payload = "eyJlbWFpbF92ZXJpZmllZCI6dHJ1ZSwiZW1haWwiOiJhK2JAeC5vcmcifQ";
        for (const std::string& token : {std::string("h.") + payload + ".sig", std::string("nodots"), std::string("")})
            qf::CallScript(c, &qfl_Script_qf_callback_google_login, token.c_str());
        p.Put("hold", app::Of(V(app::ob_login), v::username_hold_for_google));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("hold"), "");
    EXPECT_EQ(LogCount("login_from_google"), 0u);
    EXPECT_EQ(r.output.find("eyJlbWFpbF92ZXJpZmllZCI6"), std::string::npos);
}
