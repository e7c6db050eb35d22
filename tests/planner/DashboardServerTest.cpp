// The dashboard against the test server. With the server not listening the pages are built from
// the local files once the download has had its time, the loading ring turns meanwhile, and a
// refresh stops spinning after its limit; with the server back a refresh downloads the students'
// files again and stops at once. A grade typed by the teacher reaches the student's file on the
// server, the teacher's planner started again shows the same pages with that grade, and the
// student's own planner shows it after signing in.
#include "DashboardFixture.h"
#include "InputScene.h"
#include "WidgetPixels.h"
#include "app/dashboard/Panels.h"

#include <cmath>
#include <filesystem>
#include <memory>

using namespace planner_test;

namespace {
V Panel() {
    return app::Of(V(app::ob_dashboard), v::surface_scrollable_id);
}
std::string Kind() {
    V panel = Panel();
    return app::Exists(C(), app::ob_dashboard) && app::bi::instance_exists(C(), panel).truthy()
               ? app::Text(app::Of(panel, v::version))
               : "";
}
std::pair<int, int> Centre(const V& widget) {
    return {int(app::Num(app::Of(widget, v::x)) + app::Num(app::Of(widget, v::w)) / 2),
            int(app::Num(app::Of(widget, v::y)) + app::Num(app::Of(widget, v::h)) / 2)};
}
void Click(std::vector<Scenario>& steps, std::function<std::pair<int, int>()> at) {
    steps.push_back({[at] {
                         const auto [x, y] = at();
                         PushMotion(x, y);
                         PushButton(true, x, y);
                     },
                     nullptr, nullptr, 1});
    steps.push_back({[at] {
                         const auto [x, y] = at();
                         PushButton(false, x, y);
                     },
                     nullptr, nullptr, 2});
}
bool Refreshing() {
    return app::Of(V(app::ob_dashboard), v::refresh).truthy();
}
int TodayEntries() {
    return qf::Length(app::Of(Panel(), v::today_array));
}

// The day the tests' clock shows, as the planner counts days (from 30 December 1899).
const double kDay = std::floor(double(kDashboardClock) / 86400.0) + 25569;
// Amy's course: an essay planned today, a quiz due yesterday without a grade, and (on the
// server's copy only) a lab also planned today.
std::string AmyCourse(bool withLab) {
    std::vector<std::string> items = {
        ItemJson("Essay", 2, 1, Serialised({true}), 80, Serialised({"Plan"}), kDay, 540, 660),
        ItemJson("Quiz", 1, 1, Serialised({false}), -1, Serialised({"A"}), kDay - 1)};
    if (withLab) items.push_back(ItemJson("Lab", 1, 1, Serialised({false}), -1, Serialised({}), kDay, 700, 760));
    std::string text = CourseJson("Maths", kDay - 10, items);
    // The server's copy carries the stamp by which a download is taken as newer.
    if (withLab) text.insert(1, "\"sync_time\":[" + Number(kDay) + "],");
    return text;
}

// A text written into the save area's top folder, for this process to read.
void Hand(const char* file, const std::string& text) {
    qf::Ctx c = C();
    V handle = dashOpenWrite(c, file);
    dashWriteString(c, handle, V(text.c_str()));
    dashClose(c, handle);
}

class DashboardServerTest : public DashboardTest {
protected:
    // A teacher "ann@x.org" on the server with one student, "amy@x.org"; her password.
    std::string TeacherWithAmy() {
        auto& store = m_server->Storage();
        EXPECT_EQ(store.CreateAccount("ann@x.org", "pw"), testserver::Store::Created::kDone);
        std::string password;
        EXPECT_EQ(store.CreateStudent("amy@x.org", "ann@x.org", "", password), testserver::Store::Created::kDone);
        return password;
    }
    // Amy's course on the server: the text the planner wrote into "amy.course" (lists are written
    // by the runner, which runs in the planner's process only).
    void AmysCourseOnTheServer() {
        EXPECT_TRUE(
            m_server->Storage().WriteFile("amy@x.org", "c1.course", ReadFile(SaveFile(m_saveArea, "amy.course")), "1"));
    }
    Launch TeacherRun() {
        Launch run = BoxFontRun();
        run.clockSeconds = kDashboardClock;
        return run;
    }
    std::size_t StudentListRequests() {
        std::size_t n = 0;
        for (const std::string& r : Requests())
            if (r.find("action=download_student_files") != std::string::npos) ++n;
        return n;
    }
};

// Signed in as the teacher, into the dashboard room.
Scenario EnterDashboard() {
    return {[] {
                UseAccount("ann@x.org", "pw", false);
                app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
                SetRows(qf::NewArray());
                app::bi::room_goto(C(), app::RoomDashboard);
            },
            [] { return app::CurrentRoom(C()) == V(app::RoomDashboard) && app::Exists(C(), app::ob_dashboard); },
            nullptr};
}

// The loading ring's colour at radius 118 from its centre, towards the four diagonals from the
// lower right clockwise, as "A" (the accent) or "-".
std::string RingQuadrants() {
    qf::Ctx c = C();
    const double W = app::Num(qf::BuiltinGet(c, v::room_width)), H = app::Num(qf::BuiltinGet(c, v::room_height));
    const double start = app::Num(G(v::x_start));
    const double cx = start + (W - start) / 2, cy = H / 2, d = 118 / std::sqrt(2.0);
    const int accent = G(v::accent).i32();
    std::string out;
    for (const auto& [sx, sy] : {std::pair{1, 1}, {-1, 1}, {-1, -1}, {1, -1}})
        out += PixelOf(c, FrameSurface(c), int(std::floor(cx + sx * d)), int(std::floor(cy + sy * d))) == accent ? "A"
                                                                                                                 : "-";
    return out;
}
} // namespace

TEST_F(DashboardServerTest, TheServerDownThenBack) {
    TeacherWithAmy();
    m_server->StopListening();
    auto mark = std::make_shared<std::int64_t>(0);
    auto increment = std::make_shared<V>();
    std::vector<Scenario> steps;
    steps.push_back(EnterDashboard());
    // Amy and her course as the last download left them; nothing answers the new one.
    steps.push_back({[mark] {
                         *mark = qf::StepNumber();
                         StudentRecord("Amy", "amy@x.org", 0x3080E0);
                         StudentFile("amy@x.org", "c1.course", AmyCourse(false));
                         Hand("amy.course", AmyCourse(true));
                         RebuildRows();
                     },
                     nullptr, nullptr, 5});
    // While it waits, the loading ring turns in the accent; its open quarter follows the angle.
    steps.push_back({[increment] {
                         *increment = G(v::angle_increment);
                         app::SetG(v::angle_increment, 0);
                         app::SetG(v::angle, 0);
                     },
                     nullptr, [](Probe& p) { p.Put("ring at 0", RingQuadrants()); }, 2});
    steps.push_back({[] { app::SetG(v::angle, 90); }, nullptr,
                     [](Probe& p) {
                         p.Put("ring at 90", RingQuadrants());
                         p.Put("built while waiting", Kind());
                     },
                     2});
    // A refresh pressed meanwhile finds nothing listening either: it spins until its own limit,
    // which ends with the build.
    steps.push_back({[increment] { app::SetG(v::angle_increment, *increment); }, nullptr, nullptr, 1});
    Click(steps, [] { return Centre(app::Of(V(app::ob_dashboard), v::refresh_id)); });
    auto pressed = std::make_shared<std::int64_t>(0);
    steps.push_back({[pressed] { *pressed = qf::StepNumber(); }, nullptr,
                     [](Probe& p) {
                         p.Put("refreshing", V(Refreshing()));
                         p.Put("angle turns", V(app::Num(G(v::angle)) != 0));
                     },
                     3});
    // The pages' tabs come 1,800 steps after the room began; the refresh ends 1,800 steps after
    // its press, and the page the tabs asked for follows.
    steps.push_back({nullptr,
                     [] {
                         return app::Exists(C(), app::ob_dashboard) &&
                                app::dash::Live(C(), app::Of(V(app::ob_dashboard), v::progress_button_id));
                     },
                     [mark](Probe& p) {
                         p.Put("built after", V(double(qf::StepNumber() - *mark)));
                         p.Put("refreshing when built", V(Refreshing()));
                         p.Put("told when built", app::Of(V(app::ob_persistent), v::notification_text));
                         app::SetOf(V(app::ob_persistent), v::notification_text, "");
                     },
                     2400, "the pages built without the server"});
    steps.push_back({nullptr, [] { return !Refreshing(); },
                     [pressed](Probe& p) {
                         p.Put("refresh gave up after", V(double(qf::StepNumber() - *pressed)));
                         p.Put("told when the refresh gave up", app::Of(V(app::ob_persistent), v::notification_text));
                     },
                     100, "the refresh to give up"});
    steps.push_back({nullptr, [] { return Kind() == "today"; },
                     [](Probe& p) {
                         p.Put("local entries", V(TodayEntries()));
                         p.Put("angle after", G(v::angle));
                     },
                     10, "the today page"});
    // The server back: a refresh downloads Amy's files again, stops at once and builds the page
    // from what came.
    steps.push_back({[] { Cue("server back"); }, nullptr, nullptr, 1});
    Click(steps, [] { return Centre(app::Of(V(app::ob_dashboard), v::refresh_id)); });
    steps.push_back({[mark] { *mark = qf::StepNumber(); }, [] { return !Refreshing() && RepliesHandled(); },
                     [mark](Probe& p) {
                         p.Put("refresh took", V(double(qf::StepNumber() - *mark)));
                         p.Put("page after", Kind());
                     },
                     1500, "the refresh to end with the server back"});
    Click(steps, [] { return Centre(app::Of(V(app::ob_dashboard), v::today_button_id)); });
    steps.push_back({nullptr, [] { return Kind() == "today"; },
                     [](Probe& p) { p.Put("downloaded entries", V(TodayEntries())); }, kCeilingSteps,
                     "the today page again"});
    Launch run = TeacherRun();
    run.cues["server back"] = [this] {
        AmysCourseOnTheServer();
        std::string error;
        EXPECT_TRUE(RestartOnItsPort(*m_server, error)) << error;
    };
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    // The open quarter is up and right at 0 and turns clockwise with the angle.
    EXPECT_EQ(r.First("ring at 0"), "AAA-");
    EXPECT_EQ(r.First("ring at 90"), "-AAA");
    EXPECT_EQ(r.First("built while waiting"), "");
    const int built = std::atoi(r.First("built after").c_str());
    EXPECT_GE(built, 1795);
    EXPECT_LE(built, 1801);
    EXPECT_EQ(r.First("refreshing when built"), "1");
    EXPECT_EQ(r.First("local entries"), "1");
    EXPECT_EQ(r.First("refreshing"), "1");
    EXPECT_EQ(r.First("angle turns"), "1");
    const int gaveUp = std::atoi(r.First("refresh gave up after").c_str());
    EXPECT_GE(gaveUp, 1795);
    EXPECT_LE(gaveUp, 1801);
    EXPECT_EQ(r.First("angle after"), "0");
    // Each download that gave up says so on screen.
    EXPECT_EQ(r.First("told when built"), app::panels::kNoAnswerText);
    EXPECT_EQ(r.First("told when the refresh gave up"), app::panels::kNoAnswerText);
    EXPECT_LT(std::atoi(r.First("refresh took").c_str()), 1000);
    EXPECT_EQ(r.First("downloaded entries"), "2");
    EXPECT_EQ(r.First("page after"), "today");
    // The one request that found the server listening.
    EXPECT_EQ(StudentListRequests(), 1u);
}

namespace {
// The row of the assignment called `name` on the assignments page, or -1.
int RowNamed(const char* name) {
    V rows = app::Of(Panel(), v::assignments_array);
    for (int i = 0; i < qf::Length(rows); ++i)
        if (app::Text(At(At(rows, i), 5)) == name) return i;
    return -1;
}
V QuizField() {
    return At(app::Of(Panel(), v::assignments_grade_id_array), std::max(0, RowNamed("Quiz")));
}
// The teacher's planner from the sign-in room: Amy's course handed to the server first, then the
// dashboard built from the download, each page by its tab, and the Quiz graded when `grade` is
// not empty. The figures of the pages go to the probe under "figures".
std::vector<Scenario> TeacherSteps(const std::string& grade) {
    auto figures = std::make_shared<std::string>();
    auto entered = std::make_shared<std::int64_t>(0);
    std::vector<Scenario> steps;
    steps.push_back({[] {
                         Hand("amy.course", AmyCourse(true));
                         Cue("amy's course");
                     },
                     nullptr, nullptr, 1});
    steps.push_back(EnterDashboard());
    steps.push_back({[entered] { *entered = qf::StepNumber(); },
                     [] { return Kind() == "today" && !Refreshing() && RepliesHandled(); },
                     [entered, figures](Probe& p) {
                         p.Put("built after", V(double(qf::StepNumber() - *entered)));
                         *figures += "today " + std::to_string(TodayEntries());
                     },
                     kCeilingSteps, "the pages built from the download"});
    const std::pair<const qf::Var*, const char*> tabs[] = {{&v::progress_button_id, "progress"},
                                                           {&v::grades_button_id, "grades"},
                                                           {&v::assignments_button_id, "assignments"}};
    for (const auto& [tab, page] : tabs) {
        const qf::Var* field = tab;
        const std::string name = page;
        Click(steps, [field] { return Centre(app::Of(V(app::ob_dashboard), *field)); });
        steps.push_back({[] { PushMotion(5, 5); }, [name] { return Kind() == name; },
                         [name, figures](Probe&) {
                             *figures += " " + name + " " + std::to_string(qf::Length(app::Of(Panel(), v::area_drawn)));
                         },
                         kCeilingSteps, "a page tab's page"});
    }
    Click(steps, [] { return Centre(At(app::Of(V(app::ob_dashboard), v::filter_buttons_array), 0)); });
    steps.push_back({nullptr, [] { return app::Text(app::Of(V(app::ob_dashboard), v::filter)) == "all"; },
                     [figures](Probe& p) {
                         *figures +=
                             " rows " + std::to_string(qf::Length(app::Of(Panel(), v::assignments_array_filtered)));
                         p.Put("figures", *figures);
                         p.Put("quiz field", app::Of(QuizField(), v::text_actual));
                     },
                     kCeilingSteps, "the All filter"});
    if (grade.empty()) return steps;
    Click(steps, [] { return Centre(QuizField()); });
    for (char digit : grade) {
        const Stroke stroke = Type(std::string(1, digit).c_str());
        steps.push_back({[stroke] { StrokeDown(stroke); }, nullptr, nullptr, 1});
        steps.push_back({[stroke] { StrokeUp(stroke); }, nullptr, nullptr, 1});
    }
    steps.push_back(
        {nullptr, nullptr,
         [](Probe& p) { p.Put("grade sent", At(At(app::Of(Panel(), v::assignments_array), RowNamed("Quiz")), 9)); },
         5});
    // The upload pump sends the student's file.
    steps.push_back({nullptr, [] { return Queue().empty() && RepliesHandled(); }, nullptr, kCeilingSteps,
                     "the student's file to go up"});
    return steps;
}
} // namespace

TEST_F(DashboardServerTest, AGradeReachesTheStudentAndARestartShowsTheSamePages) {
    const std::string password = TeacherWithAmy();
    auto teacherRun = [this](const std::string& grade) {
        Launch run = TeacherRun();
        run.cues["amy's course"] = [this] {
            if (!m_server->Storage().ReadFile("amy@x.org", "c1.course")) AmysCourseOnTheServer();
        };
        run.hook = Play(TeacherSteps(grade));
        return RunPlanner(run);
    };
    Result first = teacherRun("93");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(first.First("gave up"), "<none>");
    EXPECT_LT(std::atoi(first.First("built after").c_str()), 1000);
    EXPECT_EQ(first.First("quiz field"), "");
    EXPECT_EQ(first.First("grade sent"), "93");
    // Sent under Amy's identity, by the upload pump at its own turn (the queue may be sent already
    // in the frames of the typing, so it is what reached the server that is looked at).
    std::size_t sentAsAmy = 0;
    for (const std::string& request : Requests())
        sentAsAmy += request.rfind("/php/sync.php?action=upload&url=amy@x.org(" + password + ")/c1.course&", 0) == 0;
    EXPECT_GE(sentAsAmy, 1u);
    const std::optional<std::string> served = m_server->Storage().ReadFile("amy@x.org", "c1.course");
    ASSERT_TRUE(served.has_value());
    // The Quiz item of the student's file holds the grade in its grade slot.
    const std::size_t quiz = served->find("[\"Quiz\"");
    ASSERT_NE(quiz, std::string::npos) << *served;
    const std::string item = served->substr(quiz, served->find(']', quiz) - quiz);
    EXPECT_NE(item.find(",0.0,0.0,0.0,93.0,"), std::string::npos) << item;
    // Started again, the teacher's planner downloads again and shows the same pages, with the grade.
    Result again = teacherRun("");
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(again.First("gave up"), "<none>");
    EXPECT_EQ(again.First("figures"), first.First("figures"));
    EXPECT_EQ(again.First("quiz field"), "93");
    EXPECT_EQ(StudentListRequests(), 2u);
    // Amy's own planner, on a computer of her own, shows the grade once she has signed in.
    m_saveArea = TempFolder("student");
    Launch run = NewRun();
    // Inside the run: the planner's child takes the hook with it, the test process keeps none.
    run.hook = Play({{[password] {
                          KeepDownloadedCopies();
                          TypeAndSignIn("amy@x.org", password.c_str());
                      },
                      [] {
                          qf::Ctx c = C();
                          for (qf::With w(c, V(app::ob_course)); w.next();)
                              if (app::Text(app::M(c, v::course_name)) == "Maths") return true;
                          return false;
                      },
                      [](Probe& p) {
                          qf::Ctx c = C();
                          for (qf::With w(c, V(app::ob_course)); w.next();) {
                              V items = app::M(c, v::course_content);
                              for (int i = 0; i < qf::Length(items); ++i)
                                  if (app::Text(At(At(items, i), 0)) == "Quiz")
                                      p.Put("student's grade", At(At(items, i), 9));
                          }
                      },
                      kCeilingSteps, "the student's course"}});
    Result student = RunPlanner(run);
    ASSERT_EQ(student.exitCode, 0) << student.output;
    EXPECT_EQ(student.First("gave up"), "<none>");
    EXPECT_EQ(student.First("student's grade"), "93");
}
