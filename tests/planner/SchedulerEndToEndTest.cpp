// The scheduler as a user meets it in the running planner, driven by pushed SDL events: a calendar
// event dragged in the week view onto the day that held a course's work takes that day's free
// time, and the re-plan moves the work block to the next free day; a new day found by the day
// check (alarm 6) re-plans and opens the catch-up window for a student with work left from the
// day before.
#include "DayRoom.h"

#include "app/scheduler/Scheduler.h"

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
