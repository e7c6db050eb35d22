// The scheduler as a user meets it in the running planner, driven by pushed SDL events: a calendar
// event dragged in the week view onto the day that held a course's work takes that day's free
// time, and the re-plan moves the work block to the next free day; a new day found by the day
// check (alarm 6) re-plans and opens the catch-up window for a student with work left from the
// day before, whose list of rows scrolls in its panel.
#include "DayRoom.h"
#include "InputScene.h"
#include "WidgetPixels.h"

#include "app/scheduler/Scheduler.h"

// This file's helpers keep names of their own when the file shares a unit with others.
namespace scheduler_end_to_end_tests {

namespace {
// Monday 1 June 2026, the week view's first day (today is Wednesday 3 June).
double Monday() {
    return app::Num(Day(2026, 6, 1));
}
// An item of the course file: name, description, estimate, due, the progress text, completion.
V Item(const char* name, double estimate, double due, const V& progress = V("")) {
    return Array({name, "", estimate, due, "", progress, -1, 0, "", -1, "", -1, 0, 0});
}
// A progress text of one task still open.
V OneOpenTask() {
    qf::Ctx c = C();
    V list = app::bi::ds_list_create(c);
    app::bi::ds_list_add(c, list, false);
    V text = app::bi::ds_list_write(c, list);
    app::bi::ds_list_destroy(c, list);
    return text;
}
// The first work block of a course in the day room, or -4.
V WorkBlock(const V& course) {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_day_course_event)); w.next();)
        if (app::M(c, v::course).get() == course) return qf::BuiltinGet(c, v::id);
    return V(-4);
}
// The event bar of a title, or -4.
V EventBar(const std::string& title) {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_day_calendar_event)); w.next();)
        if (app::Text(app::M(c, v::title)) == title) return qf::BuiltinGet(c, v::id);
    return V(-4);
}
// The middle of piece 0 of an event bar, in the room.
std::pair<int, int> BarMiddle(const std::string& title) {
    const V bar = EventBar(title);
    if (bar == V(-4)) return {1, 1};
    V top(app::ob_days_top);
    const V piece = At(app::Of(bar, v::draw_array), 0);
    const double x = app::Num(app::Of(top, v::x)) + app::Num(At(piece, 0)) + app::Num(At(piece, 2)) / 2;
    const double y = app::Num(app::Of(top, v::y)) + app::Num(At(piece, 1)) + app::Num(app::Of(top, v::draw_y_offset)) +
                     app::Num(app::Of(app::Of(bar, v::calendar), v::event_height)) / 2;
    return {int(x), int(y)};
}
std::string Offset(const V& day) {
    const double d = app::Num(day) - Monday();
    return std::isfinite(d) ? std::to_string(static_cast<long>(std::lround(d))) : "none";
}
// "event <day> block <day> planned <day>", days counted from Monday.
std::string Where(const V& course, const std::string& title) {
    const V rows = Rows();
    std::string event = "none";
    for (int i = 0; i < qf::Length(rows); ++i)
        if (app::Text(At(At(rows, i), 4)) == title) event = Offset(At(At(rows, i), 0));
    const V block = WorkBlock(course);
    const std::string at = block == V(-4) ? "none" : Offset(app::Of(block, v::start_date));
    const V item = At(app::Of(course, v::course_content), 0);
    return "event " + event + " block " + at + " planned " + Offset(At(item, 11));
}

// Signed in on the week view with school from 9:00 to 16:00 and no breaks, one course on the side
// panel and the rows of the event store; the course is planned once the room stands.
Scenario EnterWithCourse(std::shared_ptr<V> course, bool student, std::function<V()> items, std::function<V()> rows) {
    return {[student, rows] {
                SignedIn(student);
                app::SetG(v::school_start_time_default, 540);
                app::SetG(v::school_end_time_default, 960);
                app::SetG(v::breaks, qf::NewArray());
                app::SetG(v::day_display_type, "24");
                for (const V& calendar : {G(v::neutral_id), G(v::impactful_id)}) app::SetOf(calendar, v::show, true);
                app::SetOf(V(app::ob_persistent_events), v::uninitiated, false);
                SetRows(rows());
                app::SetOf(V(app::ob_persistent), v::days, 7);
                app::SetOf(V(app::ob_persistent), v::view_date, G(v::today));
                app::bi::room_goto(C(), app::RoomDays);
            },
            [course, items] {
                if (!(app::CurrentRoom(C()) == V(app::RoomDays) && app::Exists(C(), app::ob_days))) return false;
                if (*course == V(-4)) {
                    qf::Ctx c = C();
                    V made = Make(app::ob_course);
                    Set(made, {{&v::schedule_type, "manual"},
                               {&v::course_start, Monday() + 2},
                               {&v::course_end, Monday() + 30},
                               {&v::course_assignments_per_day, 1},
                               {&v::course_content, items()}});
                    if (!app::Exists(c, app::ob_calendar_course_selector)) Make(app::ob_calendar_course_selector);
                    app::SetOf(V(app::ob_calendar_course_selector), v::list, Array({Array({0, "", made})}));
                    *course = made;
                    qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
                }
                return WorkBlock(*course) != V(-4);
            },
            nullptr};
}

class SchedulerEndToEndTest : public DayViewTest {};
} // namespace

// A whole school day of work on Wednesday, a meeting over Thursday's school day. The meeting's bar
// dragged one column left onto Wednesday: Wednesday has no free time left, and the re-plan that
// the drop runs moves the work, and its block, to Thursday.
TEST_F(SchedulerEndToEndTest, AnEventDraggedOntoTheWorkMovesTheBlock) {
    auto course = std::make_shared<V>(-4);
    std::vector<Scenario> steps;
    steps.push_back(EnterWithCourse(
        course, false, [] { return Array({Item("Essay", 420, -1)}); },
        [] { return Array({Row(Monday() + 3, Monday() + 3, 540, 960, "Meeting", "", G(v::impactful_id))}); }));
    steps.push_back({nullptr, nullptr, Safe([course](Probe& p) { p.Put("before", Where(*course, "Meeting")); }), 3});
    auto press = std::make_shared<std::pair<int, int>>();
    steps.push_back({[press] { *press = BarMiddle("Meeting"); }, nullptr, nullptr, 1});
    auto along = [press](double columns) {
        const double dayW = app::Num(app::Of(V(app::ob_days_top), v::day_w));
        return std::pair<int, int>{press->first + int(columns * dayW), press->second};
    };
    Frames(steps, along, {{{'m', 0}, {'d', 0}}, {{'m', -0.1}}, {{'m', -0.5}}, {{'m', -1}}, {{'u', -1}}});
    steps.push_back({nullptr, [course] { return WorkBlock(*course) != V(-4); },
                     Safe([course](Probe& p) { p.Put("after", Where(*course, "Meeting")); }), 60});
    Result r = PlayIn("UTC", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("before"), "event 3 block 2 planned 2");
    EXPECT_EQ(r.First("after"), "event 2 block 3 planned 3");
}

// A student's essay due today with its one task open. The clock then passes midnight and the day
// check runs: the re-plan lists the essay as overdue and the catch-up window opens over the view.
TEST_F(SchedulerEndToEndTest, ANewDayOpensTheCatchUpWindow) {
    auto course = std::make_shared<V>(-4);
    std::vector<Scenario> steps;
    steps.push_back(EnterWithCourse(
        course, true, [] { return Array({Item("Essay", 60, Monday() + 2, OneOpenTask())}); },
        [] { return qf::NewArray(); }));
    // The day check has run on today once, with nothing overdue.
    steps.push_back(
        {nullptr, [] { return app::Of(V(app::ob_persistent), v::today_last) == G(v::today); }, Safe([course](Probe& p) {
             p.Put("today", Offset(G(v::today)));
             p.Put("overdue today", qf::Length(app::Of(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track)));
             p.Put("room today", std::string(app::CurrentRoom(C()) == V(app::RoomDays) ? "days" : "other"));
         })});
    // A day later; the check's next run is brought forward to the next frame.
    steps.push_back({[] {
                         StepClock(std::int64_t(86400) * 1000000);
                         app::SetAlarmOf(app::ob_persistent, 6, 1);
                     },
                     [] { return app::CurrentRoom(C()) == V(app::RoomCatchUp); }, Safe([course](Probe& p) {
                         p.Put("tomorrow", Offset(G(v::today)));
                         V tasks = app::Of(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track);
                         p.Put("overdue", qf::Length(tasks));
                         p.Put("listed", V(qf::Length(tasks) == 1 && At(At(tasks, 0), 0) == *course &&
                                           At(At(tasks, 0), 1) == V(0)));
                         p.Put("title", app::Of(V(app::ob_persistent), v::window_title));
                     })});
    Result r = PlayIn("UTC", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("today"), "2");
    EXPECT_EQ(r.First("overdue today"), "0");
    EXPECT_EQ(r.First("room today"), "days");
    EXPECT_EQ(r.First("tomorrow"), "3");
    EXPECT_EQ(r.First("overdue"), "1");
    EXPECT_EQ(r.First("listed"), "1");
    EXPECT_EQ(r.First("title"), "Let's catch up!");
}

namespace {
// A progress text or a list of task names, written as the course files hold them.
V Written(std::initializer_list<V> values) {
    qf::Ctx c = C();
    V list = app::bi::ds_list_create(c);
    for (const V& value : values) app::bi::ds_list_add(c, list, value);
    V text = app::bi::ds_list_write(c, list);
    app::bi::ds_list_destroy(c, list);
    return text;
}
int Whole(const V& value) {
    return int(std::floor(app::Num(value)));
}
// The catch-up list in its panel as drawn at the panel's scroll offset: per row, where its top lies
// in the panel ("above" or "below" when out of the band), whether the row and its task list are
// active, and the panel's pixel in the row's header band (left of its icon) while the header is in
// the band; then whether the drawing returned the list's height.
std::string ListInPanel() {
    qf::Ctx c = C();
    const V panel(app::ob_surface_scrollable), surface = app::Of(panel, v::surface);
    const V ids = app::Of(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track_ids);
    const int top = Whole(app::Of(panel, v::y)), h = Whole(app::Of(panel, v::h)), M = Whole(G(v::height_mid));
    int o = Whole(app::Of(panel, v::draw_y_offset)), total = 0;
    std::string out;
    for (int i = 0; i < qf::Length(ids); ++i) {
        const V row = At(ids, i);
        const bool active = app::bi::instance_exists(c, row).truthy();
        const bool tasks = app::bi::instance_exists(c, app::Of(row, v::tasks_id)).truthy();
        const int rowH = Whole(app::Of(row, v::h)), at = Whole(app::Of(row, v::y)) - top;
        out += at == o ? "" : "(placed at " + std::to_string(at) + ") ";
        out += o + rowH < 0 ? "above" : o > h ? "below" : std::to_string(o);
        out += std::string(active ? " on" : " off") + (tasks ? "+" : "-");
        if (o + 4 >= 0 && o + 4 < h) {
            const int x = Whole(app::Of(row, v::x)) - Whole(app::Of(panel, v::x)) + Whole(app::Of(row, v::w)) - M - 4;
            out += " " + Hex(PixelOf(c, surface, x, o + 4));
        }
        out += "; ";
        o += rowH + 1;
        total += rowH + 1;
    }
    return out + "total " + (total == Whole(app::Of(panel, v::surface_total_h)) ? "returned" : "differs");
}
} // namespace

// Two courses of three overdue essays each: six rows in the catch-up window's panel, made 220 high
// so that they scroll. At the top, half way and at the bottom (an offset past it is kept to it),
// the rows stand one after another at the offset, only the rows in the panel's band and their task
// lists are active, each header in the band shows its course's colour in the panel's picture, and
// the drawing returns the list's height.
TEST_F(SchedulerEndToEndTest, TheCatchUpListAtThreeScrollOffsets) {
    const int colours[2] = {0x2060C0, 0x30A050};
    std::vector<Scenario> steps;
    auto made = std::make_shared<bool>(false);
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
                     [made, colours] {
                         if (!(app::CurrentRoom(C()) == V(app::RoomDays) && app::Exists(C(), app::ob_days)))
                             return false;
                         if (*made) return true;
                         qf::Ctx c = C();
                         if (!app::Exists(c, app::ob_calendar_course_selector)) Make(app::ob_calendar_course_selector);
                         V panelRows = qf::NewArray();
                         for (int k = 0; k < 2; ++k) {
                             V items = qf::NewArray();
                             for (int i = 0; i < 3; ++i)
                                 qf::SetIndex(
                                     items, i,
                                     Array({("Essay " + std::to_string(k * 3 + i)).c_str(), "", 60, Monday() + 2, "",
                                            Written({false}), -1, 0, "", -1, Written({"Draft"}), -1, 0, 0}));
                             V course = Make(app::ob_course);
                             Set(course, {{&v::schedule_type, "manual"},
                                          {&v::course_start, Monday() + 2},
                                          {&v::course_end, Monday() + 30},
                                          {&v::course_assignments_per_day, 3},
                                          {&v::color, colours[k]},
                                          {&v::course_name, k ? "Biology" : "Maths"},
                                          {&v::course_content, items}});
                             qf::SetIndex(panelRows, k, Array({k, "", course}));
                         }
                         app::SetOf(V(app::ob_calendar_course_selector), v::list, panelRows);
                         qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
                         *made = true;
                         return true;
                     },
                     nullptr});
    steps.push_back({nullptr, nullptr, nullptr, 5});
    steps.push_back({[] {
                         StepClock(std::int64_t(86400) * 1000000);
                         app::SetAlarmOf(app::ob_persistent, 6, 1);
                     },
                     [] {
                         return app::CurrentRoom(C()) == V(app::RoomCatchUp) &&
                                qf::Length(app::Of(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track_ids)) ==
                                    6;
                     },
                     nullptr, kCeilingSteps, "the catch-up window with six rows"});
    // Each offset asks the panel for a new picture; the pointer stays off the rows.
    const std::pair<const char*, double> offsets[] = {{"top", 0}, {"half way", -40}, {"bottom", -100000}};
    for (const auto& [name, offset] : offsets) {
        steps.push_back({[offset = offset] {
                             PushMotion(2, 2);
                             const V panel(app::ob_surface_scrollable);
                             Set(panel, {{&v::w, 600}, {&v::h, 220}, {&v::draw_y_offset, offset}, {&v::update, true}});
                         },
                         nullptr, Safe([name = std::string(name)](Probe& p) { p.Put(name, ListInPanel()); }), 4});
    }
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) {
                         const V panel(app::ob_surface_scrollable);
                         const V ids = app::Of(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track_ids);
                         std::string heights;
                         for (int i = 0; i < qf::Length(ids); ++i) heights += Show(app::Of(At(ids, i), v::h)) + " ";
                         p.Put("heights", heights);
                         p.Put("panel", Show(app::Of(panel, v::surface_total_h)) + " in " + Show(app::Of(panel, v::h)));
                         p.Put("background", Hex(G(v::primary).i32()));
                     }),
                     1});
    Result r = PlayIn("UTC", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("script error"), "<none>");
    // Six rows of one height (the header band, one task and the margins), a gap of 1 after each.
    EXPECT_EQ(r.First("heights"), "57 57 57 57 57 57 ");
    EXPECT_EQ(r.First("panel"), "348 in 220");
    EXPECT_EQ(r.First("top"),
              "0 on+ 2060C0; 58 on+ 2060C0; 116 on+ 2060C0; 174 on+ 30A050; below off-; below off-; total returned");
    EXPECT_EQ(r.First("half way"),
              "-40 on+; 18 on+ 2060C0; 76 on+ 2060C0; 134 on+ 30A050; 192 on+ 30A050; below off-; total returned");
    // Kept to 220 - 348: the last row ends at the panel's bottom.
    EXPECT_EQ(r.First("bottom"),
              "above off-; above off-; -12 on+; 46 on+ 30A050; 104 on+ 30A050; 162 on+ 30A050; total returned");
}

} // namespace scheduler_end_to_end_tests
