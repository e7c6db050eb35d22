// A teacher's Student Permissions reach her student, as they both meet them: the teacher opens the
// student's planner from her dashboard ("View/Edit"), ticks boxes on the Student Permissions page
// of Tools > Preferences and presses OK; the student signs in for the first time (the wizard, then
// the month view) and again later; the teacher opens the page once more. Each row puts the
// teacher's copy of the preferences on the server at another moment of the student's first
// sign-in, on the computer the teacher used or on another one.
#include "PanelScene.h"

#include "app/onboarding/Onboarding.h"
#include "app/server/Settings.h"
#include "app/windows/Windows.h"

#include <filesystem>
#include <memory>
#include <string>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace student_permissions_tests {

using namespace planner_test;
using namespace planner_test::panel_scene;
namespace ob = app::onboarding;
namespace wv = app::wv;

namespace {
constexpr const char* kTeacher = "lee@example.org";
constexpr const char* kPassword = "Secret9";
constexpr const char* kStudent = "lee@example.org#amy";
constexpr const char* kCopyArrives = "the teacher's copy arrives";
constexpr std::int64_t kClock = 1767225600; // the runs' clocks start an hour apart from here

qf::Builtin<> windowSetPosition{"window_set_position"};

std::string& StudentPassword() {
    static std::string password;
    return password;
}
V Win(const qf::Var& field) {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_window)); w.next();) return app::M(c, field);
    return V();
}
std::pair<int, int> Inside(const V& id) {
    return {int(app::Num(app::Of(id, v::x)) + 3), int(app::Num(app::Of(id, v::y)) + 3)};
}
std::pair<int, int> Centre(const V& id) {
    return {int(app::Num(app::Of(id, v::x)) + app::Num(app::Of(id, v::w)) / 2),
            int(app::Num(app::Of(id, v::y)) + app::Num(app::Of(id, v::h)) / 2)};
}
V Wizard(const qf::Var& field) {
    return app::Of(V(app::ob_student_wizard), field);
}
bool InRoom(int room) {
    qf::Ctx c = C();
    return c.self && app::CurrentRoom(c) == V(room);
}
// The ten permissions in force, as 0 and 1.
std::string Permissions() {
    const V list = G(v::permissions);
    std::string out;
    for (int i = 0; i < qf::Length(list); ++i) out += app::Is(At(list, i)) ? "1" : "0";
    return out;
}
// The ten boxes of the Student Permissions page, as 0 and 1.
std::string Boxes() {
    const V rows = Win(wv::permissions_id);
    std::string out;
    for (int i = 0; i < qf::Length(rows); ++i) out += app::Is(app::Of(At(rows, i), wv::value)) ? "1" : "0";
    return out;
}
std::string AddButtons() {
    return Button(Panel(v::add_course_id)) + "; " + Button(Panel(v::add_calendar_id));
}
bool UploadsAnswered() {
    return Queue().empty() && RepliesHandled();
}

// The teacher signs in, opens her student's planner from the dashboard and the Student
// Permissions page of Tools > Preferences (the menu's places in the box fonts), ticks `boxes`,
// and presses OK when `ok` (her uploads then answered). The page's boxes, as it showed them
// before the ticks, go to the probe as "dialog".
std::vector<Frame> TeacherAtThePage(std::vector<int> boxes, bool ok) {
    std::vector<Frame> f;
    f.push_back([](Probe&) {
        // The window at the display's origin, where the offscreen driver's global pointer stays.
        windowSetPosition(C(), 0, 0);
        TypeAndSignIn(kTeacher, kPassword);
    });
    f.push_back(Until(
        [] {
            return InRoom(app::RoomDashboard) && !app::StudentAccount() && PanelShows() &&
                   qf::Length(Panel(v::list)) == 1 && RepliesHandled();
        },
        "the teacher's dashboard with her student"));
    // The row's settings button shows while the pointer is over the row.
    f.push_back([](Probe&) {
        const auto [x, y] = RowMiddle(0);
        PushMotion(x, y);
    });
    f.push_back([](Probe&) {});
    f.push_back([](Probe&) {});
    AddApartClick(f, [] { return CentreOf(v::settings_id, 0); });
    f.push_back(Until(PopupShows, "the student's pop-up"));
    AddApartClick(f, [] { return PopupWidget(v::ob_edit_id); });
    f.push_back(Until(
        [] {
            return app::Is(G(v::loaded_student_from_teacher)) && InRoom(app::RoomMonth) && PanelShows() &&
                   app::Exists(C(), app::ob_toolbar_text);
        },
        "the student's planner"));
    AddApartClick(f, [] { return std::pair{90, 10}; });  // Tools
    AddApartClick(f, [] { return std::pair{150, 70}; }); // Preferences
    f.push_back(
        Until([] { return InRoom(app::RoomSettings) && app::Exists(C(), app::ob_window); }, "the settings window"));
    // The window grows to its size in its first frames: the page is chosen where its name stays.
    auto last = std::make_shared<std::string>();
    f.push_back(Until(
        [last] {
            const V list = Win(wv::navigation_id);
            const std::string now = app::Text(app::bi::string(C(), app::Of(list, v::x))) + "," +
                                    app::Text(app::bi::string(C(), app::Of(list, v::y))) + " " +
                                    app::Text(app::bi::string(C(), Win(v::w))) + "x" +
                                    app::Text(app::bi::string(C(), Win(v::h)));
            const bool still = now == *last;
            *last = now;
            return still;
        },
        "the window at its size"));
    AddApartClick(f, [] {
        const V list = Win(wv::navigation_id), items = app::Of(list, wv::items);
        int k = 0;
        while (k < qf::Length(items) && app::Text(At(items, k)) != app::win::kPagePermissions) ++k;
        return std::pair<int, int>{int(app::Num(app::Of(list, v::x)) + 5),
                                   int(app::Num(app::Of(list, v::y)) + app::Num(G(v::event_height_max)) * (k + 0.5))};
    });
    f.push_back(Until([] { return app::Is(app::bi::instance_exists(C(), At(Win(wv::permissions_id), 9))); },
                      "the Student Permissions page"));
    f.push_back([](Probe& p) { p.Put("dialog", Boxes()); });
    for (int box : boxes) AddApartClick(f, [box] { return Inside(At(Win(wv::permissions_id), box)); });
    if (!ok) return f;
    f.push_back([](Probe& p) { p.Put("ticked", Boxes()); });
    AddApartClick(f, [] { return Inside(Win(wv::button_0)); });
    f.push_back(
        Until([] { return !app::Exists(C(), app::ob_window) && UploadsAnswered(); }, "the teacher's uploads answered"));
    return f;
}

// The student's first sign-in: the wizard's three pages (a colour picked on the first when
// `colour`), "Done", then the month view with her uploads answered. `copyAt` names the moment the
// test puts the teacher's copy on the server: "list" once the file list is answered (the wizard
// shows), "upload" once the student's own uploads are answered.
std::vector<Frame> FirstSignIn(bool colour, const std::string& copyAt) {
    std::vector<Frame> f;
    f.push_back([](Probe&) { TypeAndSignIn(kStudent, StudentPassword().c_str()); });
    f.push_back(
        Until([] { return InRoom(app::RoomStudentWizard) && app::Exists(C(), app::ob_student_wizard); }, "the wizard"));
    f.push_back([copyAt](Probe& p) {
        p.Put("wizard permissions", Permissions());
        if (copyAt == "list") Cue(kCopyArrives);
    });
    if (colour) {
        AddApartClick(f, [] {
            const V picker = Wizard(ob::v::color_id);
            return std::pair<int, int>{int(app::Num(app::Of(picker, v::x)) + 0.7 * app::Num(app::Of(picker, v::w))),
                                       int(app::Num(app::Of(picker, v::y)) + 3)};
        });
        f.push_back([](Probe& p) { p.Put("chosen accent", G(v::accent)); });
    }
    AddApartClick(f, [] { return Centre(Wizard(ob::v::next_id)); });
    AddStrokes(f, {Type("Amy")});
    AddApartClick(f, [] { return Centre(Wizard(ob::v::next_id)); });
    f.push_back([](Probe&) {});
    AddApartClick(f, [] { return Centre(Wizard(ob::v::next_id)); }); // Done
    f.push_back(Until([] { return InRoom(app::RoomMonth) && PanelShows() && UploadsAnswered(); },
                      "the student's month view and her uploads"));
    f.push_back([copyAt](Probe& p) {
        p.Put("first permissions", Permissions());
        p.Put("first buttons", AddButtons());
        if (copyAt == "upload") Cue(kCopyArrives);
    });
    return f;
}

std::vector<Frame> NextSignIn() {
    std::vector<Frame> f;
    f.push_back([](Probe&) { TypeAndSignIn(kStudent, StudentPassword().c_str()); });
    f.push_back(Until([] { return EventStoreOpen() && !InSignInRoom() && PanelShows() && UploadsAnswered(); },
                      "the student's planner at her next sign-in"));
    f.push_back([](Probe& p) {
        p.Put("next permissions", Permissions());
        p.Put("next buttons", AddButtons());
        p.Put("next accent", G(v::accent));
    });
    return f;
}

// Where the teacher's copy of the preferences reaches the server, and which computer the student
// signs in on.
struct Row {
    const char* name;
    bool otherComputer; // the student's runs on a computer of her own, which holds none of the teacher's files
    std::string copyAt; // "": before the first sign-in; "list", "upload": during it (FirstSignIn); "later": after it
    bool colour;        // the student picks a colour in the wizard
};
} // namespace

class StudentPermissionsTest : public PlannerTest {
protected:
    void SetUp() override {
        PlannerTest::SetUp();
        Fresh();
    }
    // A new server (its teacher listed) with the teacher and her student, and a new save area for
    // the teacher's computer.
    void Fresh() {
        if (m_server) m_server->Stop();
        m_server.reset();
        m_serverData.clear();
        m_port = 0;
        m_saveArea = TempFolder("save");
        m_teachers = {kTeacher};
        StartServer();
        ServerAccount(kTeacher, kPassword);
        const testserver::Reply created = m_server->Post(
            "/php/students.php", std::string("action=create_student&email=") + kStudent + "&teacher=" + kTeacher +
                                     "&account=" + kTeacher + "(" + kPassword +
                                     ")&welcome=Welcome&student_no_email=TRUE&key=" + app::Settings_DefaultAccessKey());
        ASSERT_EQ(created.body.rfind("CREATE_STUDENT:DONE", 0), 0u) << created.body;
        StudentPassword() = created.body.substr(created.body.find('|') + 1);
    }
    Result Run(std::vector<Frame> frames, const std::string& saveArea, std::int64_t hour, bool boxFonts) {
        Launch run = boxFonts ? BoxFontRun() : NewRun();
        run.saveArea = saveArea;
        run.clockSeconds = kClock + 3600 * hour;
        run.hook = PlayFrames(std::move(frames));
        run.cues[kCopyArrives] = [this] {
            ASSERT_EQ(m_server->Storage().WriteFile(kStudent, "preferences.info", m_teachersCopy, "teacher").kind,
                      testserver::Store::Stored::kDone);
        };
        Result r = RunPlanner(run);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
        return r;
    }
    std::string ServerCopy() {
        return m_server->GetAccountFile(std::string(kStudent) + "(" + StudentPassword() + ")/preferences.info").body;
    }
    std::string m_teachersCopy;
};

// Ticking "Add course" (which ticks its two sub-boxes) and "Add/delete calendars" gives 1110000100.
TEST_F(StudentPermissionsTest, TheTeachersPermissionsReachTheStudentWhereverHerCopyMeetsTheFirstSignIn) {
    const Row rows[] = {
        {"before, on the teacher's computer", false, "", true},
        {"before, on the student's computer", true, "", true},
        {"during: the copy comes after the file list, on the teacher's computer", false, "list", true},
        {"during: the copy comes after the student's uploads, on the teacher's computer", false, "upload", true},
        {"during: the copy comes after the file list, on the student's computer", true, "list", false},
        {"during: the copy comes after the student's uploads, on the student's computer", true, "upload", false},
        {"after the first sign-in", false, "later", true},
    };
    const std::string granted = "1110000100";
    int k = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (k++ > 0) Fresh(); // a fresh server, student and computers for each row
        const std::string teachers = m_saveArea;
        const std::string students = row.otherComputer ? TempFolder("student") : teachers;
        if (row.copyAt != "later") {
            Result set = Run(TeacherAtThePage({0, 7}, true), teachers, 0, true);
            EXPECT_EQ(set.First("ticked"), granted);
            m_teachersCopy = ServerCopy();
            ASSERT_FALSE(m_teachersCopy.empty());
            // The copy reaches the server during the first sign-in: it is not there before.
            if (!row.copyAt.empty()) {
                ASSERT_TRUE(m_server->Storage().RemoveFile(kStudent, "preferences.info"));
            }
        }
        Result first = Run(FirstSignIn(row.colour, row.copyAt), students, 1, false);
        if (row.copyAt == "later") {
            EXPECT_EQ(first.First("first permissions"), "0000000000");
            Result set = Run(TeacherAtThePage({0, 7}, true), teachers, 2, true);
            EXPECT_EQ(set.First("dialog"), "0000000000");
            EXPECT_EQ(set.First("ticked"), granted);
        } else if (row.copyAt.empty() || !row.otherComputer) {
            // The copy was on the server or on this computer when the account opened.
            EXPECT_EQ(first.First("wizard permissions"), granted);
            EXPECT_EQ(first.First("first permissions"), granted);
            EXPECT_EQ(first.First("first buttons"), "Add Course; Add Calendar");
        }
        Result next = Run(NextSignIn(), students, 3, false);
        EXPECT_EQ(next.First("next permissions"), granted);
        EXPECT_EQ(next.First("next buttons"), "Add Course; Add Calendar");
        if (row.colour) {
            EXPECT_EQ(next.First("next accent"), first.First("chosen accent"));
        }
        Result again = Run(TeacherAtThePage({}, false), teachers, 4, true);
        EXPECT_EQ(again.First("dialog"), granted);
    }
}

} // namespace student_permissions_tests
