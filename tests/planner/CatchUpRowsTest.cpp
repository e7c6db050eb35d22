// The catch-up window's rows in the running planner: a student's three overdue essays listed when
// a new day begins, each row's task list placed under its text (a graded item's text at the same
// height as the others), the header darker under the pointer and its icon square lit, the rows
// renumbered when ticking the last task of the first removes it, and rows scrolled out of view
// released with the room.
#include "DayRoom.h"
#include "InputScene.h"
#include "WidgetPixels.h"

#include "app/scheduler/Scheduler.h"

#include <filesystem>
#include <memory>

namespace {
qf::Var checkboxList{"checkbox_list"};

double Monday() {
    return app::Num(Day(2026, 6, 1));
}
// A list written as the course files hold task names and ticks.
V Written(std::initializer_list<V> values) {
    qf::Ctx c = C();
    V list = app::bi::ds_list_create(c);
    for (const V& value : values) app::bi::ds_list_add(c, list, value);
    V text = app::bi::ds_list_write(c, list);
    app::bi::ds_list_destroy(c, list);
    return text;
}
// A course item: name, description, estimate, due, ticks, grade and task names.
V Item(const char* name, const char* description, double due, const V& ticks, double grade, const V& tasks) {
    return Array({name, description, 60, due, "", ticks, -1, 0, "", grade, tasks, -1, 0, 0});
}
V CatchUpIds() {
    return app::Of(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track_ids);
}
V RowOf(int i) {
    return At(CatchUpIds(), i);
}
// The row whose title starts with `name`, or -4.
V Named(const std::string& name) {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_get_back_on_track_course_event)); w.next();)
        if (app::Text(app::M(c, v::title)).rfind(name, 0) == 0) return qf::BuiltinGet(c, v::id);
    return V(-4);
}
int N(const V& value) {
    return int(std::floor(app::Num(value)));
}
// A row's layout: its height, its task list's offset from its top and the list's height.
std::string Layout(const V& row) {
    const V tasks = app::Of(row, v::tasks_id);
    return "h " + Show(app::Of(row, v::h)) + " list at " +
           std::to_string(N(app::Of(tasks, v::y)) - N(app::Of(row, v::y))) + " list h " + Show(app::Of(tasks, v::h)) +
           " lines " + std::to_string(qf::Length(app::Of(row, v::line)));
}

class CatchUpRowsTest : public DayViewTest {};
} // namespace

TEST_F(CatchUpRowsTest, OverdueRowsLayOutLightUpAndGoWhenDone) {
    auto course = std::make_shared<V>(-4);
    std::vector<Scenario> steps;
    // A student with three essays due on Wednesday (today), their tasks open.
    steps.push_back({[] {
                         SignedIn(true);
                         app::SetG(v::school_start_time_default, 540);
                         app::SetG(v::school_end_time_default, 960);
                         app::SetG(v::breaks, qf::NewArray());
                         app::SetG(v::gamify, false);
                         app::SetOf(V(app::ob_persistent_events), v::uninitiated, false);
                         SetRows(qf::NewArray());
                         app::SetOf(V(app::ob_persistent), v::days, 7);
                         app::SetOf(V(app::ob_persistent), v::view_date, G(v::today));
                         app::bi::room_goto(C(), app::RoomDays);
                     },
                     [course] {
                         if (!(app::CurrentRoom(C()) == V(app::RoomDays) && app::Exists(C(), app::ob_days)))
                             return false;
                         if (*course != V(-4)) return true;
                         qf::Ctx c = C();
                         const double due = Monday() + 2;
                         V made = Make(app::ob_course);
                         Set(made,
                             {{&v::schedule_type, "manual"},
                              {&v::course_start, Monday() + 2},
                              {&v::course_end, Monday() + 30},
                              {&v::course_assignments_per_day, 3},
                              {&v::color, 0x2060C0},
                              {&v::course_name, "Maths"},
                              {&v::course_content,
                               Array({Item("Alpha", "", due, Written({false}), -1, Written({"Plan"})),
                                      Item("Beta", "Read chapter one", due, Written({false, false}), 80,
                                           Written({"Read", "Notes"})),
                                      Item("Gamma", "Two\nlines", due, Written({false}), -1, Written({"Write"}))})}});
                         if (!app::Exists(c, app::ob_calendar_course_selector)) Make(app::ob_calendar_course_selector);
                         app::SetOf(V(app::ob_calendar_course_selector), v::list, Array({Array({0, "", made})}));
                         *course = made;
                         qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
                         return true;
                     },
                     nullptr});
    steps.push_back({nullptr, nullptr, nullptr, 5});
    // A day later the day check lists the three as overdue and opens the catch-up window.
    steps.push_back({[] {
                         StepClock(std::int64_t(86400) * 1000000);
                         app::SetAlarmOf(app::ob_persistent, 6, 1);
                     },
                     [] { return app::CurrentRoom(C()) == V(app::RoomCatchUp) && qf::Length(CatchUpIds()) == 3; },
                     nullptr, kCeilingSteps, "the catch-up window with three rows"});
    // The panel narrowed so that the rows lie inside the frame: the rows follow its width.
    steps.push_back(
        {[] {
             PushMotion(2, 2);
             app::SetOf(V(app::ob_surface_scrollable), v::w, 700);
         },
         nullptr, Safe([course](Probe& p) {
             qf::Ctx c = C();
             p.Put("E", G(v::event_height_max));
             p.Put("M", G(v::height_mid));
             for (const char* name : {"Alpha", "Beta", "Gamma"}) p.Put(std::string(name), Layout(Named(name)));
             // Beta's text, graded or not, starts at M + 5: ink on its first row there.
             const V beta = Named("Beta");
             const int x = N(app::Of(beta, v::x)), y = N(app::Of(beta, v::y));
             const int M = N(G(v::height_mid));
             p.Put("beta text ink", V(PixelOf(c, FrameSurface(c), x + 7, y + M + 6) == G(v::primary_inverse).i32()));
             // Where the text's ink begins, above the task list that is drawn over the row.
             const int listTop = N(app::Of(app::Of(beta, v::tasks_id), v::y));
             int inkFrom = -1;
             for (int row = y + M + 1; row < listTop && inkFrom < 0; ++row)
                 if (PixelOf(c, FrameSurface(c), x + 7, row) == G(v::primary_inverse).i32()) inkFrom = row - y;
             p.Put("beta ink from", inkFrom);
             // The header in the course colour between the title and the icon.
             const int w = N(app::Of(beta, v::w));
             p.Put("header", Hex(PixelOf(c, FrameSurface(c), x + w - M - 4, y + 4)));
             p.Put("course colour", Hex(app::Of(*course, v::color).i32()));
             // The icon's top bar and its left edge, tinted like the title, without the
             // pointer on the row (the row was drawn again at its new width).
             const int icon = x + w - M + 1;
             p.Put("icon", FramePixels(c, {{icon + 10, y + 5}, {icon + 2, y + 12}}));
             p.Put("title ink", Hex(qf::CallScript(c, &qfl_Script_sc_text_color, app::Of(*course, v::color)).i32()));
             p.Put("icon gap", FramePixels(c, {{icon + 10, y + 9}}));
             surfaceSave(c, FrameSurface(c), "catchup.png");
             p.Put("beta at",
                   Show(app::Of(beta, v::x)) + "," + Show(app::Of(beta, v::y)) + " w " + Show(app::Of(beta, v::w)));
         }),
         3});
    // The pointer on Beta's icon square: the header darker, the square lit.
    steps.push_back({[] {
                         const V beta = Named("Beta");
                         PushMotion(N(app::Of(beta, v::x)) + N(app::Of(beta, v::w)) - 4, N(app::Of(beta, v::y)) + 4);
                     },
                     nullptr, Safe([course](Probe& p) {
                         qf::Ctx c = C();
                         const V beta = Named("Beta");
                         const int x = N(app::Of(beta, v::x)), y = N(app::Of(beta, v::y)), w = N(app::Of(beta, v::w));
                         const int M = N(G(v::height_mid));
                         const V colour = app::Of(*course, v::color);
                         const V darker = qf::CallScript(c, &qfl_Script_sc_color_selected_darker, colour);
                         p.Put("hovered header", Hex(PixelOf(c, FrameSurface(c), x + w - M - 4, y + 4)));
                         p.Put("darker", Hex(darker.i32()));
                         p.Put("icon square", Hex(PixelOf(c, FrameSurface(c), x + w - M, y + 1)));
                         p.Put("square colour", Hex(app::bi::merge_colour(c, colour, darker, 0.25).i32()));
                     }),
                     3});
    // Ticking Alpha's only task completes it: its row goes, the others move up and are renumbered.
    auto box = std::make_shared<std::pair<int, int>>();
    steps.push_back({[box] {
                         const V tasks = app::Of(Named("Alpha"), v::tasks_id);
                         const V first = At(app::Of(tasks, checkboxList), 0);
                         *box = {N(app::Of(first, v::x)) + N(app::Of(first, v::w)) / 2,
                                 N(app::Of(first, v::y)) + N(app::Of(first, v::h)) / 2};
                         PushMotion(box->first, box->second);
                         PushButton(true, box->first, box->second);
                     },
                     nullptr, nullptr, 1});
    steps.push_back({[box] { PushButton(false, box->first, box->second); },
                     [] { return qf::Length(CatchUpIds()) == 2; }, Safe([](Probe& p) {
                         p.Put("alpha gone", V(Named("Alpha") == V(-4)));
                         p.Put("orders",
                               Show(app::Of(RowOf(0), v::draw_order)) + " " + Show(app::Of(RowOf(1), v::draw_order)));
                         p.Put("first now", app::Of(RowOf(0), v::title));
                     }),
                     kCeilingSteps, "the completed row to go"});
    // A row scrolled out of view is deactivated; leaving the room still releases its surface.
    auto surfaces = std::make_shared<std::vector<V>>();
    steps.push_back({[surfaces] {
                         qf::Ctx c = C();
                         for (int i = 0; i < qf::Length(CatchUpIds()); ++i) {
                             const V row = RowOf(i);
                             surfaces->push_back(app::Of(row, v::surface));
                             surfaces->push_back(app::Of(app::Of(row, v::tasks_id), v::surface));
                         }
                         const V row = RowOf(0), tasks = app::Of(row, v::tasks_id);
                         app::bi::instance_deactivate_object(c, tasks);
                         app::bi::instance_deactivate_object(c, row);
                         app::bi::room_goto(c, app::RoomDays);
                     },
                     [] { return app::CurrentRoom(C()) == V(app::RoomDays); }, Safe([surfaces](Probe& p) {
                         qf::Ctx c = C();
                         int live = 0;
                         for (const V& surface : *surfaces)
                             if (app::bi::surface_exists(c, surface).truthy()) ++live;
                         p.Put("surfaces kept", V(live));
                         p.Put("surfaces", V(int(surfaces->size())));
                     }),
                     kCeilingSteps, "the day room again"});
    Result r = PlayIn("UTC", steps);
    // The picture of the rows, kept in QF_TEST_FRAMES when it names a folder.
    if (const char* keep = std::getenv("QF_TEST_FRAMES");
        keep && std::filesystem::exists(SaveFile(m_saveArea, "catchup.png")))
        std::filesystem::copy_file(SaveFile(m_saveArea, "catchup.png"), std::string(keep) + "/room10_rows.png",
                                   std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("script error"), "<none>");
    const int E = std::atoi(r.First("E").c_str()), M = std::atoi(r.First("M").c_str());
    // The list under the header, or under the text with a 5-pixel gap; the row 5 pixels below it.
    auto expect = [&](const char* name, int lines) {
        const std::string layout = r.First(name);
        const int listH = std::atoi(layout.substr(layout.find("list h ") + 7).c_str());
        const int text = lines ? lines * E + 5 : 0;
        EXPECT_EQ(layout, "h " + std::to_string(M + listH + 10 + text) + " list at " + std::to_string(M + 5 + text) +
                              " list h " + std::to_string(listH) + " lines " + std::to_string(lines ? lines : 1))
            << name;
    };
    expect("Alpha", 0);
    expect("Beta", 1);
    expect("Gamma", 2);
    EXPECT_NE(r.First("beta at").find(" w 700"), std::string::npos) << r.First("beta at");
    EXPECT_EQ(r.First("beta text ink"), "1");
    // A graded item's line of text ends above its task list: one line lower, the list would
    // cover it.
    const int inkFrom = std::atoi(r.First("beta ink from").c_str());
    EXPECT_GE(inkFrom, M + 5);
    EXPECT_LE(inkFrom + E, M + 5 + E + 5);
    EXPECT_EQ(r.First("header"), r.First("course colour"));
    EXPECT_EQ(r.First("icon"), r.First("title ink") + " " + r.First("title ink"));
    EXPECT_EQ(r.First("icon gap"), r.First("course colour"));
    EXPECT_EQ(r.First("hovered header"), r.First("darker"));
    EXPECT_EQ(r.First("icon square"), r.First("square colour"));
    EXPECT_EQ(r.First("alpha gone"), "1");
    EXPECT_EQ(r.First("orders"), "0 1");
    EXPECT_EQ(r.First("first now").rfind("Beta (", 0), 0u) << r.First("first now");
    EXPECT_EQ(r.First("surfaces"), "4");
    EXPECT_EQ(r.First("surfaces kept"), "0");
}
