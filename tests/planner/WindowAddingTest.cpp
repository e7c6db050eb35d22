// Adding a student and a calendar through their windows in the running planner: only an accepted
// entry is sent, and a calendar added is subscribed to and downloaded, against the test server.
#include "WindowActionsFixture.h"

#include "app/calendar/Calendar.h"
#include "support/WaitFor.h"

#include <fstream>
#include <tuple>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace window_adding_tests {

// [SECTION] Adding a student and a calendar

// The add-student window sends an e-mail address or a user name (behind the teacher's address and
// "#"), all in lower case, with the welcome message escaped; any other entry is explained in a
// notice and sends nothing. The window stays open, so OK twice sends twice.
TEST_F(WindowActionsTest, AddStudentSendsOnlyAnAcceptedEntry) {
    struct Row {
        const char* typed;
        std::string welcome;
        bool noEmail;
        std::string expect; // the e-mail part and the welcome sent, or the notice's text
    };
    std::string welcome;
    while (welcome.size() < 200) welcome += "Hi & = + % ";
    welcome.resize(200);
    const Row rows[] = {
        {"", "", false, "notice Please provide an email address or username"},
        {"Ann.Smith@Example.org", "", false, "ann.smith@example.org||FALSE"},
        {"Bob42", "Hi & = + %", true,
         "ann@x.org#bob42|Hi QwErTy[AND] QwErTy[EQUALS] QwErTy[PLUS] QwErTy[PERCENT]|TRUE"},
        {"bob smith", "", false, "notice The email or username is invalid"},
        {"a.b", "", false, "notice The email or username is invalid"},
        {"x&y", "", false, "notice The email or username is invalid"},
        {"long@x.org", welcome, false, "long@x.org|" + Escaped(welcome) + "|FALSE"},
    };
    std::vector<Frame> frames;
    AddOpen(frames, app::RoomAddStudent, "Add Student", [] {
        SignedIn(false);
        InView();
    });
    for (const Row& row : rows) {
        frames.push_back([row](Probe&) {
            SetOf(WinField(wv::email_id), wv::text_actual, row.typed);
            SetOf(WinField(wv::welcome_id), wv::text, row.welcome.c_str());
            SetOf(WinField(wv::email_to_student_suppress_id), wv::value, row.noEmail);
            Cue("mark");
        });
        AddClickAt(frames, [] { return OnButton(wv::button_0); });
        frames.push_back(Until([] { return RepliesHandled(); }, "the replies"));
        frames.push_back([row](Probe& p) {
            const bool notice = app::Exists(C(), app::ob_window_statement);
            if (notice) p.Put(row.typed, app::Cat(V("notice "), app::Of(V(app::ob_window_statement), v::text)));
            p.Put(std::string(row.typed) + " title",
                  notice ? app::Of(V(app::ob_window_statement), v::title) : V("none"));
            p.Put(std::string(row.typed) + " open", V(app::CurrentRoom(C()) == V(app::RoomAddStudent)));
        });
        // A notice is closed by Enter, and any notice the server's answer brought too.
        for (int i = 0; i < 2; ++i) {
            AddStrokes(frames, {Press(kKeyEnter)});
            frames.push_back([](Probe&) {});
        }
        frames.push_back(Until([] { return !app::Exists(C(), app::ob_window_statement); }, "no notice"));
        frames.push_back([](Probe&) {
            if (app::CurrentRoom(C()) != V(app::RoomAddStudent)) app::bi::room_goto(C(), app::RoomAddStudent);
        });
        frames.push_back(
            Until([] { return app::CurrentRoom(C()) == V(app::RoomAddStudent) && app::Exists(C(), app::ob_window); },
                  "the window"));
    }
    // The same accepted entry twice, the server's notice closed between.
    frames.push_back([](Probe&) { Cue("twice"); });
    for (int k = 0; k < 2; ++k) {
        frames.push_back([](Probe&) { SetOf(WinField(wv::email_id), wv::text_actual, "twice@x.org"); });
        AddClickAt(frames, [] { return OnButton(wv::button_0); });
        frames.push_back(Until([] { return RepliesHandled(); }, "the replies"));
        AddStrokes(frames, {Press(kKeyEnter)});
        frames.push_back(Until([] { return !app::Exists(C(), app::ob_window_statement); }, "no notice"));
    }
    std::vector<std::size_t> marks;
    std::size_t twice = 0;
    Result r = Play(frames, {{"mark", [this, &marks] { marks.push_back(Requests().size()); }},
                             {"twice", [this, &twice] { twice = Requests().size(); }}});
    const std::vector<std::string> requests = Requests();
    auto creates = [&](std::size_t from, std::size_t to) {
        std::vector<std::string> out;
        for (std::size_t i = from; i < to && i < requests.size(); ++i)
            if (requests[i].find("action=create_student") != std::string::npos) out.push_back(requests[i]);
        return out;
    };
    const std::string key = app::Settings_DefaultAccessKey();
    ASSERT_EQ(marks.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const std::vector<std::string> sent = creates(marks[i], i + 1 < marks.size() ? marks[i + 1] : twice);
        const std::string expect = row.expect;
        if (expect.rfind("notice ", 0) == 0) {
            EXPECT_EQ(r.First(row.typed), expect) << row.typed;
            EXPECT_EQ(r.First(std::string(row.typed) + " title"), "Add Student") << row.typed;
            EXPECT_TRUE(sent.empty()) << row.typed;
        } else {
            const std::size_t a = expect.find('|'), b = expect.rfind('|');
            ASSERT_EQ(sent.size(), 1u) << row.typed;
            EXPECT_EQ(sent[0],
                      "/php/students.php?action=create_student&email=" + expect.substr(0, a) +
                          "&teacher=ann@x.org&account=ann@x.org(pw)&welcome=" + expect.substr(a + 1, b - a - 1) +
                          "&student_no_email=" + expect.substr(b + 1) + "&key=" + key)
                << row.typed;
        }
        EXPECT_EQ(r.First(std::string(row.typed) + " open"), "1") << "the window stays open: " << row.typed;
    }
    EXPECT_EQ(creates(twice, requests.size()).size(), 2u) << "two presses, two requests";
    // Nothing the server logs holds the password.
    for (const std::string& line : Log()) EXPECT_EQ(line.find("(pw)"), std::string::npos) << line;
}

// The notice of a student made with a user name gives the login she signs in with: her teacher's
// address, "#" and the name. Typed into the sign-in screen with the notice's password, it opens
// her account; the address before "#" alone is her teacher's and signs no one in.
TEST_F(WindowActionsTest, TheCreatedStudentsNoticeGivesTheLoginSheSignsInWith) {
    ASSERT_EQ(m_server->Storage().CreateAccount("ann@x.org", "pw"), testserver::Store::Created::kDone);
    ASSERT_TRUE(m_server->Storage().SetTeacher("ann@x.org"));
    std::vector<Frame> frames;
    AddOpen(frames, app::RoomAddStudent, "Add Student", [] {
        SignedIn(false);
        InView();
    });
    frames.push_back([](Probe&) {
        SetOf(WinField(wv::email_id), wv::text_actual, "Kid7");
        SetOf(WinField(wv::email_to_student_suppress_id), wv::value, true);
    });
    AddClickAt(frames, [] { return OnButton(wv::button_0); });
    frames.push_back(Until([] { return RepliesHandled() && app::Exists(C(), app::ob_window_statement); },
                           "the created student's notice"));
    frames.push_back([](Probe& p) { p.Put("notice", Notices()); });
    const Result made = Play(frames);
    const std::string notice = made.First("notice");
    const std::size_t at = notice.find("Email Address: "), pw = notice.find("\\nPassword: ");
    ASSERT_NE(at, std::string::npos) << notice;
    ASSERT_NE(pw, std::string::npos) << notice;
    const std::string login = notice.substr(at + 15, pw - at - 15);
    const std::size_t end = notice.find("\\n", pw + 12);
    const std::string password = notice.substr(pw + 12, end - pw - 12);
    EXPECT_EQ(login, "ann@x.org#kid7");
    EXPECT_EQ(notice.rfind("Create student account|", 0), 0u) << notice;

    // The login and password as the notice gives them, typed into the sign-in screen.
    static std::string typed[2];
    typed[0] = login, typed[1] = password;
    m_saveArea = TempFolder("student");
    Launch run = NewRun();
    run.hook = planner_test::Play(
        {{[] {
              SetOf(Of(V(app::ob_login), v::username_id), v::text_actual, typed[0].c_str());
              SetOf(Of(V(app::ob_login), v::password_id), v::text_actual, typed[1].c_str());
              SetOf(Of(V(app::ob_login), v::login_id), v::pressed, true);
          },
          [] { return (EventStoreOpen() || app::Exists(C(), app::ob_window_statement)) && RepliesHandled(); },
          [](Probe& p) {
              p.Put("signed in", V(EventStoreOpen()));
              p.Put("account", At(At(G(v::accounts), 0), 3));
              p.Put("student", At(At(G(v::accounts), 0), 2));
              p.Put("notices", Notices());
          },
          kCeilingSteps, "the sign-in's answer"}});
    const Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("signed in"), "1") << r.First("notices");
    EXPECT_EQ(r.First("account"), "ann@x.org#kid7");
    EXPECT_EQ(r.First("student"), "1");
}

namespace {
const char* kFeed = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTART;VALUE=DATE:20260105\r\n"
                    "DTEND;VALUE=DATE:20260106\r\nSUMMARY:Holiday\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
void WriteServerFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}
// A file of the account's folder anywhere under the save area.
bool AccountFile(const std::string& saveArea, const std::string& name) {
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(saveArea, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() == name && it->path().parent_path().filename() == "ann@x.org") return true;
    return false;
}
std::string Subscriptions() {
    std::string out;
    const V list = G(wv::google_id);
    for (int i = 0; list.kind() == VALUE_ARRAY && i < qf::Length(list); ++i)
        out += (i ? "," : "") + Str(FieldOfId(At(list, i), v::unique_id));
    return out;
}
// No library list: the grid of the list as none has arrived.
void NoLibrary() {
    SetOf(V(app::ob_data_viewer), wv::ds_grid_library, -1);
    SetOf(V(app::ob_data_viewer), wv::selection_id_text, "");
}
// Add Calendars opened, the address typed (no library row chosen) and Add pressed.
void AddSubscription(std::vector<Frame>& frames, const std::string& address) {
    AddOpen(frames, app::RoomAddCalendars, "Add Calendars");
    frames.push_back(Until([] { return RepliesHandled(); }, "the calendar list"));
    frames.push_back([address](Probe&) {
        SetOf(WinField(wv::google_ical_id), wv::text_actual, address.c_str());
        NoLibrary();
    });
    AddClickAt(frames, [] { return OnButton(wv::button_0); });
}
} // namespace

// "Add" subscribes a typed public address ("%40" read as "@", a raw "#" sent as "%23") and a picked
// library calendar, each downloaded into the account's folder and imported, beside the downloads
// still running, and named by its id until its file names it; a calendar already there or a row
// that matches nothing adds nothing, and the list is saved. An address of another form, or an id
// that could name a file outside the folder, adds nothing either: a notice says so and the window
// stays open. A new calendar whose download is no calendar file is not imported nor kept: a notice
// says so, and its record, its side-panel row and its place in the saved list go.
TEST_F(WindowActionsTest, AddCalendarSubscribesAndDownloads) {
    const std::string server = "http://127.0.0.1:" + std::to_string(m_port);
    m_env["TIDEWELL_CALENDAR_SERVICE"] = server;
    WriteServerFile(m_serverData + "/feeds/team@group.example.ics", kFeed);
    WriteServerFile(m_serverData + "/feeds/hol#day.ics", kFeed);
    WriteServerFile(m_serverData + "/calendars/us.ics", kFeed);
    WriteServerFile(m_serverData + "/feeds/page.ics", "<html><body>Sign in</body></html>\n");
    const std::string P = server + "/calendar/ical/", S = "/public/basic.ics";
    struct Row {
        std::string name, typed;
        std::vector<const char*> library;
        const char* selected;
        const char* expect; // the subscribed ids after "Add"
        bool refused = false;
        // A calendar whose download gives no calendar file: kept only until its download comes,
        // then dropped with a notice; `expect` is read once it has gone.
        const char* dropped = nullptr;
    };
    const std::string old = "old";
    const std::vector<Row> rows = {
        {"both", P + "team%40group.example" + S, {"a.ics", "us.ics", "c.ics"}, "us.ics", "old,g_team@group.example,us"},
        {"again", P + "team%40group.example" + S, {"us.ics"}, "us.ics", "old,g_team@group.example,us"},
        {"fragment", P + "hol#day" + S, {}, "", "old,g_team@group.example,us,g_hol#day"},
        {"other form", "https://example.org/x.ics", {}, "", "old,g_team@group.example,us,g_hol#day", true},
        {"slash", P + "a/b" + S, {}, "", "old,g_team@group.example,us,g_hol#day", true},
        {"backslash", P + "a\\b" + S, {}, "", "old,g_team@group.example,us,g_hol#day", true},
        {"dots", P + "a..b" + S, {}, "", "old,g_team@group.example,us,g_hol#day", true},
        {"space", P + "a b" + S, {}, "", "old,g_team@group.example,us,g_hol#day", true},
        {"control", P + "a\tb" + S, {}, "", "old,g_team@group.example,us,g_hol#day", true},
        {"long", P + std::string(201, 'x') + S, {}, "", "old,g_team@group.example,us,g_hol#day", true},
        {"empty id", P + S, {}, "", "old,g_team@group.example,us,g_hol#day", true},
        {"unmatched", "", {"a.ics"}, "b.ics", "old,g_team@group.example,us,g_hol#day"},
        // The library has no file at that path.
        {"folder",
         "",
         {"x/y\\holidays.v2.ics", "dir/"},
         "x/y\\holidays.v2.ics",
         "old,g_team@group.example,us,g_hol#day",
         false,
         "holidays"},
        {"names a folder", "", {"dir/"}, "dir/", "old,g_team@group.example,us,g_hol#day"},
        {"empty list", "", {}, "us.ics", "old,g_team@group.example,us,g_hol#day"},
        {"not a calendar", P + "page" + S, {}, "", "old,g_team@group.example,us,g_hol#day", false, "g_page"},
        // The service has no such feed: its answer is no calendar file either.
        {"no such feed", P + "gone" + S, {}, "", "old,g_team@group.example,us,g_hol#day", false, "g_gone"},
    };
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        SignedIn(false);
        InView();
        const V calendar = app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_calendar);
        SetOf(calendar, v::unique_id, "old");
        SetG(wv::google_id, Array({calendar}));
        // A download of the earlier calendar still running.
        SetOf(V(app::ob_persistent_events), wv::file, Array({V(777)}));
    });
    for (const Row& row : rows) {
        AddOpen(frames, app::RoomAddCalendars, "Add Calendars");
        frames.push_back(Until([] { return RepliesHandled(); }, "the calendar list"));
        frames.push_back([row](Probe&) {
            SetOf(WinField(wv::google_ical_id), wv::text_actual, row.typed.c_str());
            NoLibrary();
            // A row picked in a list of no rows stands for a list emptied since the pick.
            if (!row.library.empty() || *row.selected) {
                const V grid = qf::GridCreate(3, std::int32_t(row.library.size()));
                for (std::size_t i = 0; i < row.library.size(); ++i)
                    qf::GridSet(grid, 2, std::int32_t(i), row.library[i]);
                SetOf(V(app::ob_data_viewer), wv::ds_grid_library, grid);
                SetOf(V(app::ob_data_viewer), wv::selection_id_text, row.selected);
            }
        });
        AddClickAt(frames, [] { return OnButton(wv::button_0); });
        if (row.refused) {
            frames.push_back(Until([] { return app::Exists(C(), app::ob_window_statement); }, "the notice"));
            frames.push_back([row](Probe& p) {
                p.Put(row.name + " notice", app::Cat(app::Of(V(app::ob_window_statement), v::title), V(": "),
                                                     app::Of(V(app::ob_window_statement), v::text)));
                p.Put(row.name + " open", V(app::CurrentRoom(C()) == V(app::RoomAddCalendars)));
            });
            AddStrokes(frames, {Press(kKeyEnter)});
            frames.push_back(Until([] { return !app::Exists(C(), app::ob_window_statement); }, "no notice"));
        } else {
            AddLeft(frames, "left");
        }
        if (row.dropped) {
            const std::string id = row.dropped;
            frames.push_back(Until(
                [id] {
                    const std::string ids = "," + Subscriptions() + ",";
                    return ids.find("," + id + ",") == std::string::npos && app::Exists(C(), app::ob_window_statement);
                },
                "the calendar dropped and its notice"));
            frames.push_back([row](Probe& p) { p.Put(row.name + " notice", Notices()); });
            AddStrokes(frames, {Press(kKeyEnter)});
            frames.push_back(Until([] { return !app::Exists(C(), app::ob_window_statement); }, "no notice"));
        }
        frames.push_back([row](Probe& p) {
            if (row.expect) p.Put(row.name, Subscriptions());
            if (row.name == "both") {
                const V pending = Of(V(app::ob_persistent_events), wv::file);
                p.Put("pending", Str(At(pending, 0)) + " " + std::to_string(qf::Length(pending)) + " " +
                                     Str(V(!(At(pending, 1) == At(pending, 2)))));
            }
        });
    }
    frames.push_back(Until(
        [this] {
            return AccountFile(m_saveArea, "g_team@group.example.ics") && AccountFile(m_saveArea, "us.ics") &&
                   AccountFile(m_saveArea, "g_hol#day.ics");
        },
        "the downloads imported"));
    frames.push_back([](Probe& p) { p.Put("downloaded", V(true)); });
    frames.push_back([this](Probe& p) {
        p.Put("unread files", V(AccountFile(m_saveArea, "g_page.ics") || AccountFile(m_saveArea, "g_page_new.ics")));
        std::string names;
        const V list = G(wv::google_id);
        for (int i = 1; i < qf::Length(list); ++i) names += (i > 1 ? "," : "") + Str(FieldOfId(At(list, i), v::name));
        p.Put("names", names);
        p.Put("subscribed", Subscriptions());
        std::string rows;
        const V panel = Of(V(app::ob_calendar_course_selector), v::list);
        for (int i = 0; panel.kind() == VALUE_ARRAY && i < qf::Length(panel); ++i)
            rows += (i ? "," : "") + Str(At(At(panel, i), 0));
        p.Put("panel rows", rows);
        p.Put("records", V(app::bi::instance_number(C(), app::ob_calendar)));
    });
    frames.push_back(
        Until([] { return qf::Length(Of(V(app::ob_persistent), v::upload_array)) == 0 && RepliesHandled(); },
              "the uploads sent"));
    Result r = Play(frames);
    const std::string refusal = "Add Calendar: This address is not a public calendar's address, so nothing was "
                                "added. It must read " +
                                P + "<calendar id>" + S + ".";
    for (const Row& row : rows) {
        if (row.expect) {
            EXPECT_EQ(r.First(row.name), row.expect) << row.name;
        }
        if (row.refused) {
            EXPECT_EQ(r.First(row.name + " notice"), refusal) << row.name;
            EXPECT_EQ(r.First(row.name + " open"), "1") << row.name;
        }
    }
    for (const Row& row : rows)
        if (row.dropped) {
            const std::string name = row.name == "folder" ? "holidays" : row.name == "not a calendar" ? "page" : "gone";
            EXPECT_EQ(r.First(row.name + " notice"),
                      "Calendar|The calendar \"" + name +
                          "\" could not be read: its address did not give a calendar file, so it was not added.\\n")
                << row.name;
        }
    EXPECT_EQ(r.First("unread files"), "0");
    EXPECT_EQ(r.First("names"), "team@group.example,us,hol#day");
    EXPECT_EQ(r.First("subscribed"), "old,g_team@group.example,us,g_hol#day");
    EXPECT_EQ(r.First("panel rows").find("page"), std::string::npos) << r.First("panel rows");
    EXPECT_EQ(r.First("records"), "6"); // the two built-in calendars and the four subscribed
    EXPECT_EQ(r.First("pending"), "777 3 1") << "the earlier download kept, the new ones at 1 and 2";
    EXPECT_EQ(r.First("downloaded"), "1");
    // The subscription list reached the server with the new ids.
    bool uploaded = false;
    std::string last;
    for (const std::string& request : Requests())
        if (request.find("icals.info") != std::string::npos && request.find("hol#day") != std::string::npos)
            uploaded = true, last = request;
    EXPECT_TRUE(uploaded);
    EXPECT_EQ(last.find("g_page"), std::string::npos) << "the list saved without the unread calendars: " << last;
    EXPECT_EQ(last.find("g_gone"), std::string::npos) << "the list saved without the unread calendars: " << last;
}

// A new calendar whose address gets no answer (no connection, a server error with or without a
// page, a reply that ends before its body) says nothing of the calendar: it stays subscribed, with
// its row and no notice, and is fetched again at the next start, when its file comes in.
TEST_F(WindowActionsTest, ANewCalendarWithoutAnAnswerStaysAndComesAtTheNextStart) {
    const std::string server = "http://127.0.0.1:" + std::to_string(m_port);
    // A port bound and never listened on refuses every connection.
    int refusing = -1, deadPort = 0;
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        refusing = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(::bind(refusing, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t n = sizeof a;
        ::getsockname(refusing, reinterpret_cast<sockaddr*>(&a), &n);
        deadPort = ntohs(a.sin_port);
    }
    struct Case {
        std::string name, id;
        bool noConnection;
        testserver::Override o;
    };
    const std::vector<Case> cases = {
        {"no connection", "late1", true, {}},
        {"server error", "late2", false, {"/calendar/ical/", "", 500}},
        {"server error page", "late3", false, {"/calendar/ical/", "<html><body>Unavailable</body></html>", 503}},
        {"closed before its body", "late4", false, {"/calendar/ical/", "", 200, 0, -1, true}},
    };
    for (const Case& k : cases) {
        m_saveArea = planner_test::TempFolder("save");
        WriteServerFile(m_serverData + "/feeds/" + k.id + ".ics", kFeed);
        const std::string service = k.noConnection ? "http://127.0.0.1:" + std::to_string(deadPort) : server;
        const std::string id = "g_" + k.id, P = service + "/calendar/ical/", S = "/public/basic.ics";
        m_env["TIDEWELL_CALENDAR_SERVICE"] = service;
        if (!k.noConnection) m_server->QueueOverride(k.o);
        std::vector<Frame> frames;
        frames.push_back([](Probe&) {
            SignedIn(false);
            InView();
        });
        AddSubscription(frames, P + k.id + S);
        AddLeft(frames, "left");
        // The download has failed and been handled once no request is left on its way.
        frames.push_back(Until([] { return RepliesHandled(); }, "the download's end"));
        frames.push_back([](Probe&) {});
        frames.push_back([this, id](Probe& p) {
            p.Put("subscribed", Subscriptions());
            p.Put("notices", Notices());
            std::string rows;
            const V panel = Of(V(app::ob_calendar_course_selector), v::list);
            for (int i = 0; panel.kind() == VALUE_ARRAY && i < qf::Length(panel); ++i)
                rows += (i ? "," : "") + Str(At(At(panel, i), 0));
            p.Put("panel rows", rows);
            p.Put("files", V(AccountFile(m_saveArea, id + ".ics") || AccountFile(m_saveArea, id + "_new.ics")));
        });
        frames.push_back(
            Until([] { return qf::Length(Of(V(app::ob_persistent), v::upload_array)) == 0 && RepliesHandled(); },
                  "the uploads sent"));
        Result first = Play(frames);
        EXPECT_EQ(first.First("subscribed"), id) << k.name;
        EXPECT_EQ(first.First("notices"), "") << k.name;
        EXPECT_NE(("," + first.First("panel rows") + ",").find("," + k.id + ","), std::string::npos)
            << k.name << ": " << first.First("panel rows");
        EXPECT_EQ(first.First("files"), "0") << k.name;
        // The next start, with the calendar's address answering.
        m_env["TIDEWELL_CALENDAR_SERVICE"] = server;
        std::vector<Frame> next;
        next.push_back([](Probe&) {
            SignedIn(false);
            InView();
        });
        next.push_back(Until([this, id] { return AccountFile(m_saveArea, id + ".ics") && RepliesHandled(); },
                             "the calendar fetched again"));
        next.push_back([](Probe& p) {
            p.Put("subscribed", Subscriptions());
            int events = 0;
            const V list = Of(V(app::ob_persistent_events), v::calendar_event);
            for (int i = 0; i < qf::Length(list); ++i)
                if (Str(At(At(list, i), 4)) == "Holiday") ++events;
            p.Put("events", V(events));
        });
        Result second = Play(next);
        EXPECT_EQ(second.First("subscribed"), id) << k.name;
        EXPECT_EQ(second.First("events"), "1") << k.name;
    }
    ::close(refusing);
}

// A feed's events are in the month and week views on their day at once and again at the next start,
// when the feed is read from the account's file.
TEST_F(WindowActionsTest, AFeedsEventsShowInTheMonthAndWeekAfterTheNextStart) {
    const std::string server = "http://127.0.0.1:" + std::to_string(m_port);
    m_env["TIDEWELL_CALENDAR_SERVICE"] = server;
    WriteServerFile(m_serverData + "/feeds/school.ics",
                    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:s1\r\nDTSTART:20270104T130000Z\r\n"
                    "DTEND:20270104T140000Z\r\nSUMMARY:Science\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // The month, then the week, of 4 January 2027 shown afresh, and the bars or blocks of the event
    // they hold.
    auto showViews = [](std::vector<Frame>& frames) {
        const std::tuple<const char*, int, int> views[] = {{"month", app::RoomMonth, app::ob_month_calendar_event},
                                                           {"week", app::RoomDays, app::ob_day_calendar_event}};
        for (const auto& view : views) {
            // Named copies: a lambda cannot capture a structured binding in every compiler here.
            const char* name = std::get<0>(view);
            const int room = std::get<1>(view), block = std::get<2>(view);
            frames.push_back([room](Probe&) {
                SetOf(V(app::ob_persistent), v::days, 7);
                SetOf(V(app::ob_persistent), v::view_date, app::WholeDay(C(), 2027, 1, 4));
                app::bi::room_goto(C(), room);
            });
            frames.push_back(Until([room] { return app::CurrentRoom(C()) == V(room); }, name));
            frames.push_back([](Probe&) {});
            frames.push_back([](Probe&) {});
            frames.push_back([name, block](Probe& p) {
                int shown = 0;
                qf::Ctx c = C();
                for (qf::With w(c, V(block)); w.next();)
                    if (qf::BuiltinGet(c, v::object_index) == V(block) && Str(app::M(c, v::title)) == "Science" &&
                        app::WholeDayOf(c, app::M(c, v::start_date)) == app::WholeDay(c, 2027, 1, 4))
                        ++shown;
                p.Put(name, V(shown));
            });
        }
        frames.push_back([](Probe& p) {
            int rows = 0;
            const V list = Of(V(app::ob_persistent_events), v::calendar_event);
            for (int i = 0; i < qf::Length(list); ++i)
                if (Str(At(At(list, i), 4)) == "Science") ++rows;
            p.Put("rows", V(rows));
            // The feed names no calendar: its row in the side panel shows its id.
            std::string labels;
            const V panel = Of(V(app::ob_calendar_course_selector), v::list);
            for (int i = 0; panel.kind() == VALUE_ARRAY && i < qf::Length(panel); ++i) {
                const V record = At(At(panel, i), 2);
                if (app::Is(app::bi::instance_exists(C(), record)) && app::Is(app::Of(record, v::google)))
                    labels += "[" + Str(At(At(panel, i), 0)) + "]";
            }
            p.Put("feed row", labels);
        });
    };
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        SignedIn(false);
        InView();
    });
    AddSubscription(frames, server + "/calendar/ical/school/public/basic.ics");
    AddLeft(frames, "left");
    frames.push_back(Until([this] { return AccountFile(m_saveArea, "g_school.ics") && RepliesHandled(); },
                           "the calendar downloaded"));
    showViews(frames);
    frames.push_back(
        Until([] { return qf::Length(Of(V(app::ob_persistent), v::upload_array)) == 0 && RepliesHandled(); },
              "the uploads sent"));
    Result first = Play(frames);
    EXPECT_EQ(first.First("gave up"), "<none>");
    EXPECT_EQ(first.First("month"), "1") << "added";
    EXPECT_EQ(first.First("week"), "1") << "added";
    EXPECT_EQ(first.First("feed row"), "[school]") << "added";
    std::vector<Frame> next;
    next.push_back([](Probe&) {
        SignedIn(false);
        InView();
    });
    next.push_back(Until([] { return RepliesHandled(); }, "the replies"));
    showViews(next);
    Result second = Play(next);
    EXPECT_EQ(second.First("gave up"), "<none>");
    EXPECT_EQ(second.First("rows"), "1") << "read from the account's file";
    EXPECT_EQ(second.First("month"), "1") << "at the next start";
    EXPECT_EQ(second.First("week"), "1") << "at the next start";
    EXPECT_EQ(second.First("feed row"), "[school]") << "at the next start";
}

} // namespace window_adding_tests
