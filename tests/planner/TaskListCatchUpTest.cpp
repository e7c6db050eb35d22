// Ticks on the task lists of the catch-up rows ("Let's catch up!"), driven by pushed pointer
// events: a tick on a box the panel has scrolled out of view is taken back and writes nothing, a
// tick that leaves a task open keeps its row and saves the marks, and the last tick of a row
// removes it, moves the later rows up by one and says so.
#include "DayRoom.h"
#include "InputScene.h"

#include <filesystem>
#include <memory>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace task_list_catch_up_tests {

namespace {
qf::Var checkboxList{"checkbox_list"};

V Written(std::initializer_list<V> values) {
    qf::Ctx c = C();
    V list = app::bi::ds_list_create(c);
    for (const V& value : values) app::bi::ds_list_add(c, list, value);
    V text = app::bi::ds_list_write(c, list);
    app::bi::ds_list_destroy(c, list);
    return text;
}
// A course item: name, due day, marks and task names.
V Item(const char* name, double due, const V& marks, const V& tasks) {
    return Array({name, "", 60, due, "", marks, -1, 0, "", -1, tasks, -1, 0, 0});
}
V CatchUpRows() {
    return app::Of(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track_ids);
}
V Named(const std::string& name) {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_get_back_on_track_course_event)); w.next();)
        if (app::Text(app::M(c, v::title)).rfind(name, 0) == 0) return qf::BuiltinGet(c, v::id);
    return V(-4);
}
// The centre of box k of the named row's task list.
std::pair<int, int> BoxOf(const std::string& name, int k) {
    const V row = Named(name);
    if (row == V(-4)) return {0, 0};
    const V boxes = app::Of(app::Of(row, v::tasks_id), checkboxList);
    if (k >= qf::Length(boxes)) return {0, 0};
    const V box = At(boxes, k);
    return {int(app::Num(app::Of(box, v::x)) + app::Num(app::Of(box, v::w)) / 2),
            int(app::Num(app::Of(box, v::y)) + app::Num(app::Of(box, v::h)) / 2)};
}
std::string Marks(const V& course, int item) {
    qf::Ctx c = C();
    const V text = At(At(app::Of(course, v::course_content), item), 5);
    V list = app::bi::ds_list_create(c);
    app::bi::ds_list_read(c, list, text);
    std::string out;
    for (int k = 0; k < app::bi::ds_list_size(c, list).i32(); ++k)
        out += (k ? " " : "") + Show(app::bi::ds_list_find_value(c, list, k));
    app::bi::ds_list_destroy(c, list);
    return out;
}
// The rows by title and draw order, in the order the keeper lists them.
std::string Listed() {
    std::string out;
    const V rows = CatchUpRows();
    for (int i = 0; i < qf::Length(rows); ++i) {
        const V row = At(rows, i);
        const std::string title = app::Text(app::Of(row, v::title));
        out += (i ? ", " : "") + title.substr(0, title.find(' ')) + " " + Show(app::Of(row, v::draw_order));
    }
    return out;
}
} // namespace

class TaskListCatchUpTest : public DayViewTest {};

TEST_F(TaskListCatchUpTest, TicksOnTheCatchUpRows) {
    auto course = std::make_shared<V>(-4);
    const std::string file = SaveFile(m_saveArea, "ann@x.org/c1.course");
    std::vector<Scenario> steps;
    // A student with three essays due today, Wednesday; Beta has two tasks.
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
                         const double due = app::Num(Day(2026, 6, 3));
                         V made = Make(app::ob_course);
                         Set(made, {{&v::schedule_type, "manual"},
                                    {&v::unique_id, "c1"},
                                    {&v::course_start, due},
                                    {&v::course_end, due + 28},
                                    {&v::course_assignments_per_day, 3},
                                    {&v::color, 0x2060C0},
                                    {&v::course_name, "Maths"},
                                    {&v::course_content,
                                     Array({Item("Alpha", due, Written({false}), Written({"Plan"})),
                                            Item("Beta", due, Written({false, false}), Written({"Read", "Notes"})),
                                            Item("Gamma", due, Written({false}), Written({"Write"}))})}});
                         if (!app::Exists(c, app::ob_calendar_course_selector)) Make(app::ob_calendar_course_selector);
                         app::SetOf(V(app::ob_calendar_course_selector), v::list, Array({Array({0, "", made})}));
                         *course = made;
                         qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
                         return true;
                     },
                     nullptr});
    steps.push_back({nullptr, nullptr, nullptr, 5});
    steps.push_back({[] {
                         StepClock(std::int64_t(86400) * 1000000);
                         app::SetAlarmOf(app::ob_persistent, 6, 1);
                     },
                     [] { return app::CurrentRoom(C()) == V(app::RoomCatchUp) && qf::Length(CatchUpRows()) == 3; },
                     nullptr, kCeilingSteps, "the catch-up window with three rows"});
    steps.push_back({[] {
                         PushMotion(2, 2);
                         app::SetOf(V(app::ob_surface_scrollable), v::w, 700);
                     },
                     nullptr, nullptr, 3});
    // A press and release on a box; the file of the course removed first, so that a save shows.
    auto at = std::make_shared<std::pair<int, int>>();
    auto tick = [&steps, at, file](const std::string& key, std::function<std::pair<int, int>()> where,
                                   std::function<bool()> done, std::function<void(Probe&)> probe) {
        steps.push_back({[at, where, file] {
                             std::filesystem::remove(file);
                             *at = where();
                             PushMotion(at->first, at->second);
                             PushButton(true, at->first, at->second);
                         },
                         nullptr, nullptr, 1});
        steps.push_back({[at] { PushButton(false, at->first, at->second); }, done, Safe([probe, key, file](Probe& p) {
                             probe(p);
                             p.Put(key + ": saved", V(std::filesystem::exists(file)));
                         }),
                         done ? kCeilingSteps : 4, "the tick's effect"});
    };
    // The panel made low and scrolled so that Alpha's box lies above its top edge while the row
    // still shows: the box takes the press, the list takes it back.
    steps.push_back({[] {
                         const V panel(app::ob_surface_scrollable);
                         const double e = app::Num(G(v::event_height_max)), mid = app::Num(G(v::height_mid));
                         app::SetOf(panel, v::h, 3 * e);
                         app::SetOf(panel, v::draw_y_offset, -(mid + 5 + e / 2 + 3));
                         app::SetOf(panel, v::update, true);
                     },
                     nullptr, nullptr, 3});
    tick(
        "outside", [] { return BoxOf("Alpha", 0); }, nullptr,
        [course](Probe& p) {
            const V panel(app::ob_surface_scrollable);
            const auto [x, y] = BoxOf("Alpha", 0);
            p.Put("outside: pointer above the panel", V(y < app::Num(app::Of(panel, v::y))));
            (void)x;
            const V box = At(app::Of(app::Of(Named("Alpha"), v::tasks_id), checkboxList), 0);
            p.Put("outside: box", app::Of(box, v::value));
            p.Put("outside: marks", Marks(*course, 0));
            p.Put("outside: rows", Listed());
        });
    steps.push_back({[] {
                         const V panel(app::ob_surface_scrollable);
                         app::SetOf(panel, v::h, 600);
                         app::SetOf(panel, v::draw_y_offset, 0);
                         app::SetOf(panel, v::update, true);
                     },
                     nullptr, nullptr, 3});
    // Beta's first task: one is left open, so the row stays; the marks are saved.
    tick(
        "one of two", [] { return BoxOf("Beta", 0); }, nullptr,
        [course](Probe& p) {
            p.Put("one of two: marks", Marks(*course, 1));
            p.Put("one of two: rows", Listed());
            p.Put("one of two: notice", app::Of(V(app::ob_persistent), v::notification_text));
        });
    // Beta's last open task (its open row is the first): the row goes, Gamma moves up.
    tick(
        "last", [] { return BoxOf("Beta", 0); }, [] { return qf::Length(CatchUpRows()) == 2; },
        [course](Probe& p) {
            p.Put("last: marks", Marks(*course, 1));
            p.Put("last: rows", Listed());
            p.Put("last: gone", V(Named("Beta") == V(-4)));
            p.Put("last: notice", app::Of(V(app::ob_persistent), v::notification_text));
        });
    Result r = PlayIn("UTC", steps);
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("outside: pointer above the panel"), "1");
    EXPECT_EQ(r.First("outside: box"), "0");
    EXPECT_EQ(r.First("outside: marks"), "0");
    EXPECT_EQ(r.First("outside: rows"), "Alpha 0, Beta 1, Gamma 2");
    EXPECT_EQ(r.First("outside: saved"), "0");
    EXPECT_EQ(r.First("one of two: saved"), "1");
    EXPECT_EQ(r.First("last: saved"), "1");
    EXPECT_EQ(r.First("one of two: marks"), "1 0");
    EXPECT_EQ(r.First("one of two: rows"), "Alpha 0, Beta 1, Gamma 2");
    EXPECT_EQ(r.First("last: marks"), "1 1");
    EXPECT_EQ(r.First("last: rows"), "Alpha 0, Gamma 1");
    EXPECT_EQ(r.First("last: gone"), "1");
    EXPECT_EQ(r.First("last: notice"), "You have completed Beta!");
}

} // namespace task_list_catch_up_tests
