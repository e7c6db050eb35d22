// A new course's window starts from the new course's own fields, whoever's planner it opens in:
// a course edited before (in the same account or the account the teacher came from) leaves no
// name, description, dates or settings behind in the next new course's Edit page, also when the
// Edit page is first reached through the Generate page. Driven as a user does it: the side
// panel's add button, the window's tabs and buttons, all pushed as pointer events.
#include "CalendarFixture.h"
#include "GeneratorFixture.h"
#include "PanelScene.h"

#include "app/courses/Pages.h"
#include "support/CaseName.h"

namespace new_course_window_tests {

using namespace planner_test;
using namespace planner_test::panel_scene;
namespace cpv = app::cp::v;
using app::Num;

V Picker() {
    return V(app::ob_view_picker);
}
V PickerField(const qf::Var& field) {
    return app::Of(Picker(), field);
}
bool Live(const V& id) {
    return app::cp::Kept(id);
}
bool InRoom(int room) {
    return app::CurrentRoom(C()) == V(room);
}
std::pair<int, int> Middle(const V& id) {
    return {int(Num(app::Of(id, v::x)) + Num(app::Of(id, v::w)) / 2),
            int(Num(app::Of(id, v::y)) + Num(app::Of(id, v::h)) / 2)};
}
// What a course editor just made shows and holds of its course: its name and description fields,
// and its own copies of the course's fields.
std::string EditPage() {
    const V editor(app::ob_course_editor);
    std::string out = "name '" + Show(app::Of(PickerField(cpv::course_name_id), v::text_actual)) + "'";
    out += " description '" + Show(app::Of(PickerField(cpv::course_description_id), v::text)) + "'";
    out +=
        " kept '" + Show(app::Of(editor, v::course_name)) + "' '" + Show(app::Of(editor, v::course_description)) + "'";
    return out;
}
// A value written out, arrays (the weekdays) entry by entry.
std::string Written(const V& value) {
    if (value.kind() != VALUE_ARRAY) return Show(value);
    std::string out = "[";
    for (int i = 0; i < qf::Length(value); ++i) out += (i ? " " : "") + Written(At(value, i));
    return out + "]";
}
// The start date and settings the editor holds, beside those of the course it edits (the end date
// follows the generated items).
std::string Settings(const V& of) {
    std::string out;
    for (const qf::Var* field : {&v::course_start, &v::course_weekdays, &v::course_start_time, &v::course_end_time,
                                 &v::days_to_get_back_on_track, &v::course_assignments_per_day, &v::schedule_type})
        out += Written(app::Of(of, *field)) + ";";
    return out;
}
// The window's OK or Cancel.
std::pair<int, int> WindowButton(const qf::Var& which) {
    return Middle(app::Of(V(app::ob_window), which));
}
// The Generate page's rows as the generator leaves them, then its button pressed; the Edit page
// follows with the generated items.
void GenerateFromTheGeneratePage(std::vector<Scenario>& steps) {
    AddClick(steps, [] { return TabAt(1); });
    steps.push_back({nullptr, [] { return Live(PickerField(cpv::assignment_generate_id)); }, nullptr, kCeilingSteps,
                     "the Generate page"});
    steps.push_back({[] {
                         const V preview = PickerField(cpv::assignment_preview_id);
                         app::SetOf(preview, cpv::list, Array({Array({"Quiz 1", "", 0, "30", "10"})}));
                         app::SetOf(preview, cpv::list_tasks_no_wrap, Array({Array({0, 0, ""})}));
                     },
                     nullptr, nullptr, 1});
    AddClick(steps, [] {
        const V button = PickerField(cpv::assignment_generate_id);
        return std::pair<int, int>{int(Num(app::Of(button, v::x))) + 5, int(Num(app::Of(button, v::y))) + 5};
    });
    steps.push_back({nullptr,
                     [] {
                         return app::Exists(C(), app::ob_course_editor) && PickerField(cpv::selection) == V(0) &&
                                Live(PickerField(cpv::course_name_id));
                     },
                     nullptr, kCeilingSteps, "the Edit page with the generated items"});
}

struct Case {
    const char* name;
    bool student;     // the account in use when the new course is made
    bool fromTeacher; // a student's planner that its teacher opened
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class NewCourseWindow : public PlannerTest, public ::testing::WithParamInterface<Case> {};

// The teacher's course "Geography Prep jq" edited first (its Edit page left for the Generate
// page, which keeps the edited copy, then the window cancelled); then, in the account of the
// case, a new course from the side panel's add button: it opens on its Import page, goes to
// Generate, generates, and its Edit page shows the new course's own empty name and description
// and its own dates and settings. A second new course the same way shows the same.
TEST_P(NewCourseWindow, StartsFromTheNewCoursesOwnFields) {
    const Case k = GetParam();
    auto settings = std::make_shared<std::vector<std::string>>();
    std::vector<Scenario> steps;
    steps.push_back(Enter(app::RoomMonth, false, true));
    // The teacher's own course, open in its window.
    steps.push_back({[] {
                         qf::Ctx c = C();
                         const V course = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_course);
                         Set(course, {{&v::unique_id, "geo1"},
                                      {&v::course_name, "Geography Prep jq"},
                                      {&v::course_description, "Maps, rivers and typography quizzes"},
                                      {&v::course_start, G(v::today) - V(30)},
                                      {&v::course_end, G(v::today) + V(90)},
                                      {&v::course_start_time, 600},
                                      {&v::course_assignments_per_day, 4},
                                      {&v::schedule_type, "manual"}});
                         const V controller(app::ob_persistent);
                         app::SetOf(controller, v::course_id, course);
                         app::SetOf(controller, cpv::new_course, false);
                         app::SetOf(controller, cpv::load_course_from_temporary, false);
                         app::SetOf(controller, v::window_title, "Course Editor: Geography Prep jq");
                         qf::CallScript(c, &qfl_Script_sc_goto_room_overlay, app::RoomCourse);
                     },
                     [] { return InRoom(app::RoomCourse) && Live(PickerField(cpv::course_name_id)); }, nullptr,
                     kCeilingSteps, "the teacher's course in its window"});
    steps.push_back({nullptr, nullptr, [](Probe& p) { p.Put("teacher's page", EditPage()); }, 1});
    AddClick(steps, [] { return TabAt(1); });
    steps.push_back({nullptr, [] { return Live(PickerField(cpv::assignment_generate_id)); }, nullptr, kCeilingSteps,
                     "the teacher's Generate page"});
    AddClick(steps, [] { return WindowButton(v::button_1); });
    steps.push_back({nullptr, [] { return InRoom(app::RoomMonth) && PanelShows(); }, nullptr, kCeilingSteps,
                     "the month view again"});
    // The account of the case.
    steps.push_back({[k] {
                         if (k.student) {
                             V entry = At(G(v::accounts), 0);
                             qf::SetIndex(entry, 2, true);
                             app::SetG(v::loaded_student_from_teacher, k.fromTeacher);
                             app::SetG(v::loaded_teacher_username, k.fromTeacher ? "teach@x.org" : "");
                         }
                         app::bi::room_goto(C(), app::RoomMonth);
                     },
                     [] { return InRoom(app::RoomMonth) && PanelShows() && Live(Panel(v::add_course_id)); }, nullptr,
                     kCeilingSteps, "the month view in the case's account"});
    for (int round = 0; round < 2; ++round) {
        AddClick(steps, [] { return Middle(Panel(v::add_course_id)); });
        steps.push_back(
            {nullptr, [] { return InRoom(app::RoomCourse) && PickerField(cpv::selection) == V(2); },
             [round](Probe& p) { p.Put("opened on " + std::to_string(round), PickerField(cpv::selection)); },
             kCeilingSteps, "the new course's window"});
        GenerateFromTheGeneratePage(steps);
        steps.push_back({nullptr, nullptr,
                         [round, settings](Probe& p) {
                             p.Put("new page " + std::to_string(round), EditPage());
                             const V course = app::Of(V(app::ob_persistent), v::course_id);
                             p.Put("settings " + std::to_string(round),
                                   Settings(V(app::ob_course_editor)) == Settings(course)
                                       ? "the course's own"
                                       : Settings(V(app::ob_course_editor)) + " beside " + Settings(course));
                             p.Put("items " + std::to_string(round),
                                   V(qf::Length(app::Of(V(app::ob_course_editor), cpv::list))));
                         },
                         1});
        // Dismissed, the new course goes again.
        AddClick(steps, [] { return WindowButton(v::button_1); });
        steps.push_back({nullptr, [] { return InRoom(app::RoomMonth) && PanelShows(); }, nullptr, kCeilingSteps,
                         "the month view after the new course"});
    }
    Launch run = NewRun();
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("teacher's page"),
              "name 'Geography Prep jq' description 'Maps, rivers and typography quizzes' kept 'Geography Prep jq' "
              "'Maps, rivers and typography quizzes'");
    for (int round = 0; round < 2; ++round) {
        const std::string n = std::to_string(round);
        EXPECT_EQ(r.First("opened on " + n), "2");
        EXPECT_EQ(r.First("new page " + n), "name '' description '' kept '' ''");
        EXPECT_EQ(r.First("settings " + n), "the course's own");
        EXPECT_EQ(r.First("items " + n), "1");
    }
}

INSTANTIATE_TEST_SUITE_P(Accounts, NewCourseWindow,
                         ::testing::Values(Case{"Teacher", false, false}, Case{"StudentOpenedByTheTeacher", true, true},
                                           Case{"Student", true, false}),
                         test_support::CaseTestName<Case>);

// OK in a new course's window refuses a course without a name, blank or only spaces, with a notice,
// and keeps the window open with nothing saved; once a name is typed on the Edit page, OK saves the
// course, and its side-panel row carries that name.
TEST_F(PlannerTest, ACourseWithoutANameIsNotSavedByOk) {
    std::vector<Scenario> steps;
    steps.push_back(Enter(app::RoomMonth, false, true));
    steps.push_back({nullptr, nullptr, [](Probe& p) { p.Put("rows before", Names()); }, 1});
    AddClick(steps, [] { return Middle(Panel(v::add_course_id)); });
    steps.push_back({nullptr, [] { return InRoom(app::RoomCourse) && PickerField(cpv::selection) == V(2); }, nullptr,
                     kCeilingSteps, "the new course's window"});
    auto ok = [&steps](const std::string& name) {
        AddClick(steps, [] { return WindowButton(v::button_0); });
        steps.push_back({nullptr, [] { return !Notices().empty() || !InRoom(app::RoomCourse); },
                         [name](Probe& p) {
                             p.Put(name + " notice", Notices());
                             p.Put(name + " in the window", V(InRoom(app::RoomCourse)));
                             qf::Ctx c = C();
                             for (qf::With w(c, V(app::ob_window_statement)); w.next();) app::bi::instance_destroy(c);
                         },
                         kCeilingSteps, "the answer to OK"});
    };
    ok("on the Import page");
    // The Edit page, its name field clicked and spaces typed.
    AddClick(steps, [] { return TabAt(0); });
    steps.push_back({nullptr,
                     [] { return PickerField(cpv::selection) == V(0) && Live(PickerField(cpv::course_name_id)); },
                     nullptr, kCeilingSteps, "the Edit page"});
    AddClick(steps, [] { return Middle(PickerField(cpv::course_name_id)); });
    steps.push_back({[] { StrokeDown(Type("   ")); }, nullptr, nullptr, 1});
    steps.push_back({[] { StrokeUp(Type("   ")); }, nullptr, nullptr, 3});
    ok("with spaces");
    // The field again, the spaces selected and replaced by a name.
    AddClick(steps, [] { return Middle(PickerField(cpv::course_name_id)); });
    steps.push_back({[] { StrokeDown(Press(kKeyA, false, true)); }, nullptr, nullptr, 1});
    steps.push_back({[] { StrokeUp(Press(kKeyA, false, true)); }, nullptr, nullptr, 2});
    steps.push_back({[] { StrokeDown(Type("Chemistry")); }, nullptr, nullptr, 1});
    steps.push_back({[] { StrokeUp(Type("Chemistry")); }, nullptr, nullptr, 3});
    ok("named");
    steps.push_back({nullptr, [] { return InRoom(app::RoomMonth) && PanelShows(); },
                     [](Probe& p) {
                         if (PanelShows()) p.Put("rows after", Names());
                     },
                     kCeilingSteps, "the month view again"});
    Launch run = NewRun();
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    const std::string refused =
        "Tidewell|This course has no name, so it was not saved: type its name on the Edit page, then OK (Cancel "
        "leaves it).\\n";
    for (const char* name : {"on the Import page", "with spaces"}) {
        EXPECT_EQ(r.First(std::string(name) + " notice"), refused) << name;
        EXPECT_EQ(r.First(std::string(name) + " in the window"), "1") << name;
    }
    EXPECT_EQ(r.First("named notice"), "");
    EXPECT_EQ(r.First("named in the window"), "0");
    EXPECT_EQ(r.First("rows after"), r.First("rows before") + "Chemistry;");
}

} // namespace new_course_window_tests
