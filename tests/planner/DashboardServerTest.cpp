// The dashboard against the test server. With a server that does not answer the pages are built
// from the local files once the download has had its time, the loading ring turns meanwhile, and
// a refresh stops spinning after its limit; with the server back a refresh downloads the students'
// files again and stops at once. With no server at all the refresh goes on as offline at once:
// the students of the teacher's own list and their files kept here. A grade typed by the teacher
// reaches the student's file on the server, the teacher's planner started again shows the same
// pages with that grade, and the student's own planner shows it after signing in.
//
// Sections:
//   [SECTION] The teacher, her student and the server
//   [SECTION] A server that does not answer, then answers
//   [SECTION] A grade from the teacher to the student
//   [SECTION] The students of the local list
#include "DashboardFixture.h"
#include "InputScene.h"
#include "WidgetPixels.h"
#include "app/calendar/CourseItems.h"
#include "app/dashboard/Panels.h"

#include <cmath>
#include <filesystem>
#include <memory>

using namespace planner_test;

// [SECTION] The teacher, her student and the server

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

// Amy's course as her own planner plans it: every setting (automatic, weekdays off at the weekend,
// school hours), an essay done and graded, an open quiz planned yesterday and an open lab today,
// each item with all its slots; stamped as the server's copy.
std::string AmysPlannedCourse() {
    auto item = [](const char* name, double estimate, const std::string& ticks, double grade, const std::string& tasks,
                   double day) {
        return std::string("[\"") + name + "\",\"\"," + Number(estimate) + ",-1,1,\"" + ticks + "\",-1,0,0," +
               Number(grade) + ",\"" + tasks + "\"," + Number(day) + ",540,600]";
    };
    const std::string weekdays = Serialised({true, false, false, false, false, false, true});
    return "{\"sync_time\":[" + Number(kDay) + "],\"settings\":{\"main\":[\"Maths\",\"\"," + Number(kDay - 10) + "," +
           Number(kDay + 20) + ",1,\"automatic\",0,\"" + weekdays +
           "\",540,960]},\"content\":{\"0\":" + item("Essay", 60, Serialised({true}), 80, Serialised({"Plan"}), kDay) +
           ",\"1\":" + item("Quiz", 30, Serialised({false}), -1, Serialised({"A"}), kDay - 1) +
           ",\"2\":" + item("Lab", 30, Serialised({false}), -1, Serialised({"B"}), kDay) + "}}";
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
    // The teacher's planner playing `steps`; their cue hands Amy's course to the server once.
    Result TeacherPlays(std::vector<Scenario> steps) {
        Launch run = TeacherRun();
        run.cues["amy's course"] = [this] {
            if (!m_server->Storage().ReadFile("amy@x.org", "c1.course")) AmysCourseOnTheServer();
        };
        run.hook = Play(std::move(steps));
        return RunPlanner(run);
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

// [SECTION] A server that does not answer, then answers

TEST_F(DashboardServerTest, TheServerDownThenBack) {
    TeacherWithAmy();
    // A server that takes the students' requests and does not answer them (one that is not there
    // at all fails them at once: TheStudentsOfTheLocalListWhenTheServerDoesNotAnswer).
    m_server->TestControl().Hold("download_student_files");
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
    // A refresh pressed meanwhile is not answered either: it spins until its own limit,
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
        m_server->TestControl().Release("download_student_files");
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
    // The room's request and the first refresh's, answered once the server came back, and the
    // refresh pressed then.
    EXPECT_EQ(StudentListRequests(), 3u);
}

// [SECTION] A grade from the teacher to the student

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
V QuizBox() {
    return At(app::Of(Panel(), v::assignments_completed_id_array), std::max(0, RowNamed("Quiz")));
}
// Each row of the assignments page: its item's name, whether it is done and whether overdue.
std::string RowStates() {
    const V rows = app::Of(Panel(), v::assignments_array);
    std::string out;
    for (int i = 0; i < qf::Length(rows); ++i) {
        const V row = At(rows, i);
        out += (i ? "|" : "") + app::Text(At(row, 5)) + (app::Is(At(row, 6)) ? " done" : " open") +
               (app::Is(At(row, 7)) ? " overdue" : "");
    }
    return out;
}
// The progress page's completed share of each course, as its Overall bar and course bars show it.
std::string ProgressShares() {
    const V entries = app::Of(Panel(), v::progress_array);
    std::string out;
    for (int i = 0; i < qf::Length(entries); ++i)
        out += (i ? " " : "") + app::Text(At(At(entries, i), 0)) + " " + Number(app::Num(At(At(entries, i), 2)));
    return out;
}
// The teacher's planner from the sign-in room: Amy's course handed to the server first, then the
// dashboard built from the download, each page by its tab, and the Quiz graded when `grade` is
// not empty. The figures of the pages go to the probe under "figures".
std::vector<Scenario> TeacherSteps(
    const std::string& grade, std::function<std::string()> course = [] { return AmyCourse(true); }) {
    auto figures = std::make_shared<std::string>();
    auto entered = std::make_shared<std::int64_t>(0);
    std::vector<Scenario> steps;
    steps.push_back({[course] {
                         Hand("amy.course", course());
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
                         [name, figures](Probe& p) {
                             *figures += " " + name + " " + std::to_string(qf::Length(app::Of(Panel(), v::area_drawn)));
                             if (name == "progress") p.Put("progress before the grade", ProgressShares());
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
    auto teacherRun = [this](const std::string& grade) { return TeacherPlays(TeacherSteps(grade)); };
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

namespace {
// The Quiz (item 1 of Amy's course) in the student's planner.
V StudentsQuiz() {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_course)); w.next();)
        if (app::Text(app::M(c, v::course_name)) == "Maths") return At(app::M(c, v::course_content), 1);
    return V();
}
// The first block of `object` that shows the Quiz, or noone.
V QuizBlock(int object) {
    qf::Ctx c = C();
    for (qf::With w(c, V(object)); w.next();)
        if (app::M(c, v::course_item) == V(1) && app::Text(app::Of(app::M(c, v::course), v::course_name)) == "Maths")
            return qf::BuiltinGet(c, v::id);
    return V(-4);
}
bool Exists(const V& id) {
    return app::bi::instance_exists(C(), id).truthy();
}
// A task list as its rows show it: "done" when it reports every task ticked, then each box's tick.
std::string TaskList(const V& list) {
    if (!Exists(list)) return "no list";
    std::string out = app::Is(app::Of(list, v::done_all)) ? "done" : "open";
    const V boxes = app::Of(list, v::checkbox_list);
    for (int i = 0; i < qf::Length(boxes); ++i)
        out += std::string(" ") + (app::Is(app::Of(At(boxes, i), v::value)) ? "x" : "-");
    return out;
}
// The grade the month view's pop-up shows: its counter's number while the completion widgets
// are on, else none.
std::string PopupGrade() {
    const V counter = app::Of(V(app::ob_course_event_details), v::grade_id);
    return Exists(counter) ? Number(app::Num(app::Of(counter, v::number))) : "none";
}
// A point inside the Quiz's month block, as the pop-up's geometry places the block.
std::pair<int, int> InTheQuizBlock() {
    const V block = QuizBlock(app::ob_month_course_event), month(app::ob_month);
    const double top =
        app::Num(app::Of(month, v::y)) - app::Num(app::Of(month, v::header_h)) + app::Num(app::Of(block, v::draw_y));
    const double left = app::Num(app::Of(block, v::draw_x)) + app::Num(app::Of(month, v::x));
    const double h = app::Num(app::Of(app::Of(block, v::course), v::event_height));
    return {int(left) + 4, int(top + h / 2)};
}
} // namespace

// The teacher types a grade for Amy's overdue Quiz on Assignments & Marking: the row's Completed
// box is ticked with it (a grade was given), while the Quiz's work stays Amy's: still open and
// overdue in the row, not counted as done on the progress page, at once or after a restart; and
// Amy's own planner, once it has synchronised, shows the grade with her own open task in each
// view: the month view's pop-up, the day view and the week view.
TEST_F(DashboardServerTest, TheTeachersGradeReachesEveryViewOfTheStudentAndLeavesHerWork) {
    const std::string password = TeacherWithAmy();
    auto teacherRun = [this](const std::string& grade) {
        std::vector<Scenario> steps = TeacherSteps(grade, AmysPlannedCourse);
        if (!grade.empty())
            steps.push_back({nullptr, nullptr,
                             [](Probe& p) {
                                 p.Put("quiz box", app::Of(QuizBox(), v::value));
                                 p.Put("rows", RowStates());
                             },
                             1});
        Click(steps, [] { return Centre(app::Of(V(app::ob_dashboard), v::progress_button_id)); });
        steps.push_back({[] { PushMotion(5, 5); }, [] { return Kind() == "progress"; },
                         [](Probe& p) { p.Put("progress after the grade", ProgressShares()); }, kCeilingSteps,
                         "the progress page after the grade"});
        return TeacherPlays(std::move(steps));
    };
    Result first = teacherRun("93");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(first.First("gave up"), "<none>");
    EXPECT_EQ(first.First("grade sent"), "93");
    // The Quiz's box shows its grade; its task is still open, so the row stays overdue.
    EXPECT_EQ(first.First("quiz box"), "1");
    EXPECT_EQ(first.First("rows"), "Essay done|Quiz open overdue|Lab open");
    // Of the estimated 120 minutes, the Essay's 60 are done, before the grade and after it.
    EXPECT_EQ(first.First("progress before the grade"), "Maths 0.5");
    EXPECT_EQ(first.First("progress after the grade"), "Maths 0.5");
    Result again = teacherRun("");
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(again.First("gave up"), "<none>");
    EXPECT_EQ(again.First("quiz field"), "93");
    EXPECT_EQ(again.First("progress before the grade"), "Maths 0.5");

    // Amy's planner on a computer of her own, after her sign-in's download.
    m_saveArea = TempFolder("student");
    Launch run = BoxFontRun();
    run.clockSeconds = kDashboardClock;
    auto date = std::make_shared<V>(-1);
    std::vector<Scenario> steps;
    steps.push_back({[password] {
                         KeepDownloadedCopies();
                         TypeAndSignIn("amy@x.org", password.c_str());
                     },
                     [] { return StudentsQuiz().kind() == VALUE_ARRAY; },
                     [](Probe& p) {
                         const V quiz = StudentsQuiz();
                         std::string marks;
                         for (const V& mark : app::items::ReadList(C(), At(quiz, 5)))
                             marks += app::Is(mark) ? "x" : "-";
                         p.Put("student's item", marks + " grade " + Number(app::Num(At(quiz, 9))));
                     },
                     kCeilingSteps, "the student's course"});
    // The catch-up check runs (its alarm starts again); a catch-up window it opened over the view
    // is closed with its Done, as the student would.
    auto alarm = std::make_shared<double>(-1);
    steps.push_back({nullptr,
                     [alarm] {
                         const double now = app::Num(app::Alarm(C(), 6)), before = *alarm;
                         *alarm = now;
                         return before >= 0 && now > before;
                     },
                     nullptr, kCeilingSteps, "the catch-up check"});
    steps.push_back({nullptr, nullptr, nullptr, 3});
    auto done = [] { return Centre(app::Of(V(app::ob_window), v::button_1)); };
    steps.push_back({[done] {
                         if (!app::Exists(C(), app::ob_window)) return;
                         const auto [x, y] = done();
                         PushMotion(x, y);
                         PushButton(true, x, y);
                     },
                     nullptr, nullptr, 1});
    steps.push_back({[done] {
                         if (!app::Exists(C(), app::ob_window)) return;
                         const auto [x, y] = done();
                         PushButton(false, x, y);
                     },
                     nullptr, nullptr, 2});
    steps.push_back({nullptr, [] { return app::CurrentRoom(C()) != V(app::RoomCatchUp); },
                     [](Probe& p) { p.Put("after the catch-up", app::CurrentRoom(C())); }, kCeilingSteps,
                     "the catch-up window to close"});
    steps.push_back(
        {[] {
             app::SetOf(V(app::ob_persistent), v::view_date, G(v::today));
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth) && Exists(QuizBlock(app::ob_month_course_event)); },
         [date](Probe& p) {
             *date = app::Of(QuizBlock(app::ob_month_course_event), v::start_date);
             p.Put("quiz's day", Number(app::Num(*date) - app::Num(G(v::today))));
         },
         kCeilingSteps, "the Quiz in the month view"});
    Click(steps, InTheQuizBlock);
    steps.push_back({nullptr,
                     [] {
                         const V pop(app::ob_course_event_details);
                         return Exists(app::Of(pop, v::tasks_id)) && app::Is(app::Of(pop, v::open));
                     },
                     nullptr, kCeilingSteps, "the Quiz's pop-up"});
    steps.push_back({nullptr, nullptr,
                     [](Probe& p) {
                         p.Put("month", TaskList(app::Of(V(app::ob_course_event_details), v::tasks_id)) + " grade " +
                                            PopupGrade());
                     },
                     3});
    for (int days : {1, 7}) {
        const std::string view = days == 1 ? "day" : "week";
        steps.push_back({[days, date] {
                             app::SetOf(V(app::ob_persistent), v::days, days);
                             app::SetOf(V(app::ob_persistent), v::view_date, *date);
                             app::bi::room_goto(C(), app::RoomDays);
                         },
                         [] {
                             return app::CurrentRoom(C()) == V(app::RoomDays) &&
                                    Exists(app::Of(QuizBlock(app::ob_day_course_event), v::tasks_id));
                         },
                         nullptr, kCeilingSteps, "the Quiz in the day and week view"});
        steps.push_back({nullptr, nullptr,
                         [view](Probe& p) {
                             const V block = QuizBlock(app::ob_day_course_event);
                             const V item = At(app::Of(app::Of(block, v::course), v::course_content), 1);
                             p.Put(view,
                                   TaskList(app::Of(block, v::tasks_id)) + " grade " + Number(app::Num(At(item, 9))));
                         },
                         3});
    }
    run.hook = Play(steps);
    Result student = RunPlanner(run);
    ASSERT_EQ(student.exitCode, 0) << student.output;
    EXPECT_EQ(student.First("gave up"), "<none>");
    EXPECT_EQ(student.First("after the catch-up"), std::to_string(app::RoomMonth));
    // The Quiz keeps Amy's open task with the teacher's grade, and, still to do, is planned from
    // today on. The month view's pop-up shows a grade only once every task is ticked; the blocks of
    // the day and week views hold the grade with the open task.
    EXPECT_GE(std::stod(student.First("quiz's day")), 0);
    EXPECT_EQ(student.First("student's item"), "- grade 93");
    EXPECT_EQ(student.First("month"), "open - grade none");
    EXPECT_EQ(student.First("day"), "open - grade 93");
    EXPECT_EQ(student.First("week"), "open - grade 93");
}

// [SECTION] The students of the local list

namespace {
// The students' records as "username name", in the order of their usernames.
std::string Students() {
    qf::Ctx c = C();
    std::vector<std::string> rows;
    for (qf::With w(c, V(app::ob_student)); w.next();)
        rows.push_back(app::Text(app::M(c, v::username)) + " " + app::Text(app::M(c, v::name)));
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (const std::string& row : rows) out += (out.empty() ? "" : ", ") + row;
    return out;
}
// The dashboard's pages built, the first one ("Schedule") shown.
bool PagesBuilt() {
    return app::CurrentRoom(C()) == V(app::RoomDashboard) && app::Exists(C(), app::ob_dashboard) &&
           app::dash::Live(C(), app::Of(V(app::ob_dashboard), v::progress_button_id)) && Kind() == "today";
}
} // namespace

// A teacher who has two students signs in again while the server does not answer (nothing
// listening, or the students' request held past the dashboard's wait): her dashboard shows the two
// students of her own list, with the course kept here, and says that the server did not answer;
// with nothing listening it does so when the request fails, not after its wait (held off here);
// the answer that comes late adds no student twice.
TEST_F(DashboardServerTest, TheStudentsOfTheLocalListWhenTheServerDoesNotAnswer) {
    struct Case {
        const char* name;
        bool listening; // the server takes the requests and holds the students' request
    };
    std::string course = CourseJson("Maths", kDay - 10, {ItemJson("Essay", 2, 1, "", 80, "", kDay, 540, 660)});
    course.insert(1, "\"sync_time\":[" + Number(kDay) + "],");
    const std::string bothStudents = "amy@x.org amy@x.org, ann@x.org#bo bo";
    for (const Case k : {Case{"nothing listening", false}, Case{"the reply held", true}}) {
        SCOPED_TRACE(k.name);
        // A listed teacher on a server of her own: the server marks her account file a teacher's
        // in her first session.
        m_server.reset();
        m_serverData.clear();
        m_teachers = {"ann@x.org"};
        StartServer();
        auto& store = m_server->Storage();
        ASSERT_EQ(store.CreateAccount("ann@x.org", "pw1234"), testserver::Store::Created::kDone);
        std::string password;
        ASSERT_EQ(store.CreateStudent("amy@x.org", "ann@x.org", "", password), testserver::Store::Created::kDone);
        ASSERT_EQ(store.CreateStudent("ann@x.org#bo", "ann@x.org", "", password), testserver::Store::Created::kDone);
        ASSERT_TRUE(store.WriteFile("amy@x.org", "c1.course", course, "1"));
        m_saveArea = TempFolder("save");
        // Signed in once with the server there: the server's word that she is a teacher opens her
        // dashboard, where her students and their files come, and her list of them.
        Launch first = TeacherRun();
        first.hook = Play({{[] { TypeAndSignIn("ann@x.org", "pw1234"); },
                            [] {
                                return PagesBuilt() && !app::Is(At(At(G(v::accounts), 0), 2)) &&
                                       app::bi::instance_number(C(), app::ob_student) == V(2) &&
                                       app::bi::ds_list_size(C(), app::M(C(), v::list_of_downloads)) == V(0) &&
                                       Queue().empty() && RepliesHandled();
                            },
                            [](Probe& p) { p.Put("online", V(Students().c_str())); }, kCeilingSteps,
                            "the dashboard with her students"}});
        Result online = RunPlanner(first);
        ASSERT_EQ(online.exitCode, 0) << online.output;
        ASSERT_EQ(online.First("gave up"), "<none>");
        ASSERT_EQ(online.First("online"), bothStudents);
        ASSERT_TRUE(std::filesystem::exists(SaveFile(m_saveArea, "ann@x.org/ss.info")));

        if (k.listening)
            m_server->TestControl().Hold("download_student_files");
        else
            m_server->StopListening();
        const std::string folder = m_saveArea;
        auto entered = std::make_shared<std::int64_t>(-1);
        std::vector<Scenario> steps;
        // Her password typed on the sign-in screen and Login pressed.
        steps.push_back({[] {
                             app::SetOf(app::Of(V(app::ob_login), v::username_id), v::text_actual, "ann@x.org");
                             app::SetOf(app::Of(V(app::ob_login), v::password_id), v::text_actual, "pw1234");
                             app::SetOf(app::Of(V(app::ob_login), v::login_id), v::pressed, true);
                         },
                         [entered, k] {
                             // With nothing listening the dashboard's own wait is held off: only
                             // the failed request can end it.
                             if (!k.listening && app::Exists(C(), app::ob_dashboard))
                                 app::SetOf(V(app::ob_dashboard), app::pnv::build_wait, 0);
                             // Her "Students" tab once her planner opened, unless it opened on it.
                             const V room = app::CurrentRoom(C());
                             if (*entered < 0 && EventStoreOpen() &&
                                 (room == V(app::RoomMonth) || room == V(app::RoomDashboard))) {
                                 *entered = qf::StepNumber();
                                 if (room != V(app::RoomDashboard)) app::bi::room_goto(C(), app::RoomDashboard);
                             }
                             return PagesBuilt();
                         },
                         [entered](Probe& p) {
                             p.Put("built after", V(double(qf::StepNumber() - *entered)));
                             p.Put("students", V(Students().c_str()));
                             p.Put("rows", V(qf::Length(app::Of(V(app::ob_calendar_course_selector), v::list))));
                             p.Put("told", app::Of(V(app::ob_persistent), v::notification_text));
                             p.Put("entries", V(TodayEntries()));
                         },
                         kCeilingSteps, "the dashboard's pages"});
        steps.push_back({[] { PushMotion(5, 5); }, nullptr,
                         [folder](Probe&) {
                             qf::Ctx c = C();
                             surfaceSave(c, FrameSurface(c), "unanswered.png");
                             if (const char* keep = std::getenv("QF_TEST_FRAMES"))
                                 std::filesystem::copy_file(SaveFile(folder, "unanswered.png"),
                                                            std::string(keep) + "/unanswered.png",
                                                            std::filesystem::copy_options::overwrite_existing);
                         },
                         10});
        if (k.listening) {
            // The held answer let go: it comes after the pages were built from the list.
            steps.push_back({[] { Cue("answer"); },
                             [] {
                                 return app::bi::ds_list_size(C(), app::M(C(), v::list_of_downloads)) == V(0) &&
                                        !Refreshing() && RepliesHandled();
                             },
                             [](Probe& p) { p.Put("after the answer", V(Students().c_str())); }, kCeilingSteps,
                             "the late answer handled"});
        }
        Launch again = TeacherRun();
        again.cues["answer"] = [this] { m_server->TestControl().Release("download_student_files"); };
        again.hook = Play(steps);
        Result r = RunPlanner(again);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.First("gave up"), "<none>");
        EXPECT_EQ(r.First("students"), bothStudents);
        EXPECT_EQ(r.First("rows"), "2");
        EXPECT_EQ(r.First("told"), app::panels::kNoAnswerText);
        // Amy's essay, planned today, from the course kept here.
        EXPECT_EQ(r.First("entries"), "1");
        if (k.listening) {
            EXPECT_EQ(r.First("after the answer"), bothStudents);
        }
    }
}

// The students' refresh fails after the account that asked for it has gone (forgotten while the
// request was on its way): there is no list to read, and the planner goes on.
TEST_F(DashboardServerTest, ARefreshThatFailsAfterItsAccountHasGoneReadsNoList) {
    TeacherWithAmy();
    m_server->TestControl().Hold("download_student_files");
    m_server->TestControl().Queue({"download_student_files", "", 500});
    std::vector<Scenario> steps;
    steps.push_back(EnterDashboard());
    steps.push_back({[] { AwaitHeldReplies("download_student_files", 1); }, nullptr, nullptr, 1});
    // The teacher forgets her account (the question's "Yes"), then the refresh fails.
    steps.push_back({[] { qf::CallScript(C(), &qfl_Script_sc_forget_account); },
                     [] { return planner_test::InSignInRoom(); }, nullptr, kCeilingSteps, "the sign-in screen"});
    steps.push_back({[] { ReleaseOneReply("download_student_files"); }, [] { return RepliesHandled(); },
                     [](Probe& p) {
                         p.Put("accounts", V(qf::Length(G(v::accounts))));
                         p.Put("students", app::bi::instance_number(C(), app::ob_student));
                     },
                     kCeilingSteps, "the failed refresh handled"});
    Result r = TeacherPlays(std::move(steps));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("accounts"), "0");
    EXPECT_EQ(r.First("students"), "0");
}
