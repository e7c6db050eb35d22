// The scheduler across accounts: a teacher plans a course of automatic scheduling in the day view
// and again in the month view (which lays the same work times as before), then opens a student's
// account with "View/Edit" (a pushed click) into the student's day view, whose event store and
// courses are new. The student's first plan lays its own work times (the work times laid for the
// teacher's store are no answer for another store, whose own have not been laid yet) and plans the
// student's course.
#include "PanelScene.h"

#include <string>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace plan_across_accounts_tests {

using namespace planner_test;
using namespace planner_test::panel_scene;

namespace {
constexpr const char* kStudent = "class1#kid@x.org";

// An item as the course file and the records hold it: name, description, estimate, no due date.
V Item(const char* name, double estimate) {
    return Array({name, "", estimate, -1, "", "", -1, 0, "", -1, ""});
}
// Writes a file of the save area as the planner's store writes it (recorded in its list of files).
void StoreFile(const std::string& name, const std::string& text) {
    qf::Ctx c = C();
    const V file =
        qf::CallScript(c, &qfl_Script_sc_file_text_open_write, app::Cat(kStudent, G(v::slash), name.c_str()));
    app::bi::file_text_write_string(c, file, text.c_str());
    app::bi::file_text_close(c, file);
}
// The student's folder as the teacher's download leaves it: a course of automatic scheduling
// running from today and the last view, the week of days.
void StudentFiles() {
    const double today = app::Num(G(v::today));
    const std::string day = std::to_string(today);
    StoreFile(
        "chem1.course",
        R"({"settings":{"main":["Chemistry","",)" + day + "," + std::to_string(today + 40) +
            R"(,1.0,"automatic",0.0,"2F010000070000000D000000000000000000F03F0D00000000000000000000000D00000000000000000000000D00000000000000000000000D00000000000000000000000D000000000000000000F03F0D000000000000000000F03F",510.0,900.0]},)"
            R"("content":{"0":["Atoms","",60.0,-1.0,"","",-1.0,0.0,"",-1.0,""],"1":["Bonds","",90.0,-1.0,"","",-1.0,0.0,"",-1.0,""]},)"
            R"("share":[false],"sync_time":[20260101000.0]})");
    StoreFile("view.info", R"({"day":["school"],"view":["RoomDays",7.0,)" + day + "," + day +
                               R"(],"timestamp":["*"],"year":["events",true],"sync_time":[20260101000.0]})");
}
// The teacher's course made one of automatic scheduling with two items, over the next weeks.
void TeachersCourseAutomatic() {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_course)); w.next();) {
        app::M(c, v::schedule_type) = "automatic";
        app::M(c, v::course_start) = G(v::today);
        app::M(c, v::course_end) = G(v::today) + V(30);
        app::M(c, v::course_content) = Array({Item("Cells", 60), Item("Genes", 45)});
    }
}
// The planned day of the first item of each course, "name:day" joined by ";".
std::string Planned() {
    std::string out;
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_course)); w.next();) {
        const V item = At(app::M(c, v::course_content), 0);
        out += app::Text(app::M(c, v::course_name)) + ":" +
               (qf::Length(item) > 11 && app::Num(At(item, 11)) > 0 ? "planned" : "none") + ";";
    }
    return out;
}
} // namespace

TEST_F(PlannerTest, AStudentOpenedByTheTeacherIntoTheDayViewPlansItsOwnWork) {
    Launch run = NewRun();
    std::vector<Scenario> steps{
        // The teacher in the day view with a course of automatic scheduling: the room's first pass
        // plans it and lays its work times.
        {[] {
             OpenAccount(false, true);
             TeachersCourseAutomatic();
             StudentFiles();
             app::SetOf(V(app::ob_persistent), v::view_room, app::RoomDays);
             app::bi::room_goto(C(), app::RoomDays);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomDays) && PanelShows(); }, nullptr, kCeilingSteps,
         "the teacher's day view"},
        {nullptr, nullptr, [](Probe& p) { p.Put("teacher planned", Planned()); }, 10},
        // The month view plans again what did not change: the work times are laid as before.
        {[] { app::bi::room_goto(C(), app::RoomMonth); },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth) && PanelShows(); }, nullptr, kCeilingSteps,
         "the teacher's month view"},
        {[] { app::bi::room_goto(C(), app::RoomDashboard); },
         [] { return app::CurrentRoom(C()) == V(app::RoomDashboard) && PanelShows(); }, nullptr, kCeilingSteps,
         "the dashboard"},
        {[] {
             V student = app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_student);
             app::SetOf(student, v::name, "Kid");
             app::SetOf(student, v::username, kStudent);
             app::SetOf(student, v::password, "spw");
             qf::Ctx c = C();
             for (qf::With w(c, kPanel); w.next();) app::bi::event_user(c, 1);
         },
         [] { return qf::Length(Panel(v::list)) == 1; }, nullptr, 60, "the student's row"},
    };
    OpenPopup(steps, 0);
    AddClick(steps, [] { return PopupWidget(v::ob_edit_id); });
    steps.push_back({nullptr,
                     [] {
                         return app::Is(G(v::loaded_student_from_teacher)) &&
                                app::CurrentRoom(C()) == V(app::RoomDays) && PanelShows();
                     },
                     nullptr, kCeilingSteps, "the student's day view"});
    steps.push_back({nullptr, nullptr,
                     [](Probe& p) {
                         p.Put("student planned", Planned());
                         p.Put("account", At(At(G(v::accounts), 0), 3));
                     },
                     30});
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("teacher planned"), "Biology:planned;");
    EXPECT_EQ(r.First("account"), kStudent);
    EXPECT_EQ(r.First("student planned"), "Chemistry:planned;");
}

} // namespace plan_across_accounts_tests
