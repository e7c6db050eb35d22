// A course item's task list and its pop-up in the month view, driven by pushed pointer events on
// the grid of January 2026: the pop-up opened from an item, its task rows, ticks and unticks, the
// completion date, time and grade that follow the last tick, the close paths, the edit button, and
// what it draws, read back from the frame.
//
// Sections:
//   [SECTION] The course and the driver
//   [SECTION] Opening, ticking and the completion fields
//   [SECTION] The pop-up's picture
#include "InputScene.h"
#include "SchedulerFixture.h"
#include "WidgetFixture.h"
#include "WidgetPixels.h"
#include "support/WaitFor.h"

#include "app/calendar/CourseItems.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

using namespace planner_test;

// [SECTION] The course and the driver
namespace {
V Day(int y, int m, int d) {
    return app::WholeDay(C(), y, m, d);
}
std::string Join(const std::vector<V>& values) {
    std::string out;
    for (const V& value : values) out += (out.empty() ? "" : " ") + sched::Num(value);
    return out;
}
std::string Ints(const V& array) {
    std::string out;
    for (int k = 0; k < qf::Length(array); ++k) out += (k ? " " : "") + sched::Num(At(array, k));
    return out;
}
V Popup() {
    return V(app::ob_course_event_details);
}
V Field(const qf::Var& field) {
    return app::Of(Popup(), field);
}
bool Live(const V& id) {
    return !(app::Num(id) < 0) && app::bi::instance_exists(C(), id).truthy();
}
V Tasks() {
    return Field(v::tasks_id);
}
// A pointer press and release at a point the run computes, as actions "press:<name>" and
// "release:<name>".
void AddClick(GestureDriver& driver, const std::string& name, std::function<std::pair<int, int>()> where) {
    auto at = std::make_shared<std::pair<int, int>>(0, 0);
    driver.actions["press:" + name] = [where, at](const qf::Ctx&) {
        *at = where();
        PushMouse(SDL_MOUSEMOTION, at->first, at->second);
        PushMouse(SDL_MOUSEBUTTONDOWN, at->first, at->second);
    };
    driver.actions["release:" + name] = [at](const qf::Ctx&) { PushMouse(SDL_MOUSEBUTTONUP, at->first, at->second); };
}
std::string Click(const std::string& name) {
    return "do press:" + name + "|do release:" + name + "|";
}
std::shared_ptr<V> Other() {
    static auto kept = std::make_shared<V>(-4);
    return kept;
}
std::shared_ptr<V> Remembered() {
    static auto kept = std::make_shared<V>(-4);
    return kept;
}
// The centre of row k's box of the pop-up's task list.
std::pair<int, int> BoxCentre(int k) {
    const V boxes = app::Of(Tasks(), v::checkbox_list);
    if (k >= qf::Length(boxes)) return {0, 0};
    const V box = At(boxes, k);
    const double e = app::Num(G(v::event_height_max));
    return {int(app::Num(app::Of(box, v::x)) + e / 2), int(app::Num(app::Of(box, v::y)) + e / 2)};
}
// Inside the pop-up's close box, and its edit button.
std::pair<int, int> CloseBox() {
    const double x = app::Num(Field(v::x)), y = app::Num(Field(v::y)), w = app::Num(Field(v::w));
    return {int(x + w) - 5, int(y) + 5};
}
std::pair<int, int> EditButton() {
    const V edit = Field(v::edit_id);
    return {int(app::Num(app::Of(edit, v::x))) + 5, int(app::Num(app::Of(edit, v::y))) + 5};
}

// The automatic course of 5 to 25 January; its four items are shown on the 8th, 15th, 19th and
// 22nd, 102 x 22 from x 678 at the top of their day cells (item 1 on the 15th at y 332). Item 1
// carries the tasks and marks the row's set-up words choose.
std::shared_ptr<GestureDriver> ItemDriver(std::shared_ptr<V> course) {
    auto driver = std::make_shared<GestureDriver>();
    driver->ready = [] {
        const V room = app::CurrentRoom(Controller());
        return room == V(app::RoomMonth) || room == V(app::RoomCourse);
    };
    driver->prepare = [] {
        SignedIn(true);
        app::bi::room_goto(Controller(), app::RoomMonth);
    };
    driver->scene = [course](const qf::Ctx&, const std::string& setup, Roles&) {
        app::SetOf(Popup(), v::active_event, -4);
        app::SetOf(V(app::ob_persistent), v::ban_create_new_event, true);
        app::SetG(v::loaded_student_from_teacher, false);
        app::SetG(v::permissions, Array({false, HasWord(setup, "editor"), false}));
        app::SetG(v::gamify, HasWord(setup, "gamify"));
        sched::Reset();
        const auto day = [](int d) { return app::Num(Day(2026, 1, d)) - sched::Base(); };
        V item = sched::Item(60, day(15));
        std::vector<V> tasks{"Read the chapter", "Do the exercises", "Write a summary"}, marks{0, 0, 0};
        if (HasWord(setup, "two_done")) marks = {1, 0, 1};
        if (HasWord(setup, "all_done")) marks = {1, 1, 1};
        if (HasWord(setup, "no_tasks")) tasks = {""}, marks = {""};
        if (HasWord(setup, "links")) tasks = {"See https://a.org", "Do the exercises", "Also https://b.org"};
        if (HasWord(setup, "links")) marks = {0, 0, 1};
        if (HasWord(setup, "fewer_marks")) marks = {0};
        if (HasWord(setup, "more_marks")) tasks = {"Only task"}, marks = {0, 1, 1};
        // Rows of 20-pixel lines 5 apart: 20 L + 5 n - 4 pixels for n rows of L lines in all,
        // always 1 more than a multiple of 5, so 236 and 241 are the heights next to the 240
        // the pop-up's list may show.
        if (HasWord(setup, "under")) tasks = {"a\nb\nc", "d\ne\nf", "g\nh\ni", "j\nk"}, marks = {0, 0, 0, 0};
        if (HasWord(setup, "over")) tasks = {"a\nb\nc", "d\ne", "f\ng", "h\ni", "j\nk"}, marks = {0, 0, 0, 0, 0};
        // Tasks one line long at the drawing's wrap width and two at the 20 pixels narrower one
        // the rows are measured at while a scrollbar stands.
        if (HasWord(setup, "wide9") || HasWord(setup, "wide10")) {
            const double e = app::Num(G(v::event_height_max)), popupW = app::Num(Field(v::w));
            const double wrap = popupW - 30 - e - 5;
            const std::string word(static_cast<std::size_t>(wrap / 10), 'x');
            const int n = HasWord(setup, "wide9") ? 9 : 10;
            tasks.assign(static_cast<std::size_t>(n), V(word.c_str()));
            marks.assign(static_cast<std::size_t>(n), V(0));
        }
        if (HasWord(setup, "long")) {
            std::string text;
            for (int k = 0; k < 500; ++k) text += "see https://example.org/" + std::to_string(k) + " ";
            text.resize(10000, 'x');
            tasks = {V(text.c_str())}, marks = {0};
        }
        qf::SetIndex(item, 0, "Essay");
        qf::SetIndex(item, 1, "Read https://example.org first");
        qf::SetIndex(item, 4, 20);
        qf::SetIndex(item, 9, HasWord(setup, "graded") ? 88 : -1);
        qf::SetIndex(item, 10, app::items::WriteList(C(), tasks));
        qf::SetIndex(item, 5, app::items::WriteList(C(), marks));
        if (HasWord(setup, "no_list")) qf::SetIndex(item, 5, "not a list");
        if (HasWord(setup, "empty_lists")) qf::SetIndex(item, 10, ""), qf::SetIndex(item, 5, "");
        if (HasWord(setup, "all_done")) {
            qf::SetIndex(item, 6, day(12));
            qf::SetIndex(item, 7, 600);
        }
        *course = sched::NewCourse(
            {"automatic", day(5), day(25), {sched::Item(60, day(8)), item, sched::Item(60), sched::Item(60, day(22))}});
        // A course whose end was stored before its start.
        if (HasWord(setup, "backwards")) app::SetOf(*course, v::course_end, Day(2026, 1, 2));
        Set(*course, {{&v::order, 0},
                      {&v::color, 0x00A000},
                      {&v::bars_only, false},
                      {&v::show, true},
                      {&v::course_name, HasWord(setup, "long_name") ? std::string(60, 'W').c_str() : "Biology"}});
        V rows = Array({Array({0, 0, *course})});
        *Other() = -4;
        if (HasWord(setup, "panel")) {
            // The side panel: a calendar first, then a hidden course without items above this one.
            V other = sched::NewCourse({"automatic", day(5), day(25), {}});
            Set(other, {{&v::order, 1}, {&v::show, false}, {&v::course_name, "Art"}});
            *Other() = other;
            rows = Array({Array({0, 0, Make(app::ob_calendar)}), Array({0, 0, other}), Array({0, 0, *course})});
        }
        app::SetOf(V(app::ob_calendar_course_selector), v::list, rows);
        app::SetOf(V(app::ob_persistent_events), v::uninitiated, true);
        return std::vector<V>{};
    };
    driver->after = [course](const std::string& name, Probe& p, const Roles&) {
        qf::Ctx c = C();
        const bool here = app::Exists(c, app::ob_course_event_details);
        const V shown = here ? Field(v::active_event) : V(-4), tasks = here ? Tasks() : V(-4);
        p.Put(name + " room", app::CurrentRoom(c));
        p.Put(name + " shows",
              Live(shown) ? "item " + sched::Num(app::Of(shown, v::course_item)) : std::string("none"));
        if (Live(tasks))
            p.Put(name + " rows", "open " + Ints(app::Of(tasks, v::tasks_uncompleted)) + "; ticked " +
                                      Ints(app::Of(tasks, v::tasks_completed)) + "; boxes " +
                                      std::to_string(qf::Length(app::Of(tasks, v::checkbox_list))) + "; done " +
                                      (app::Of(tasks, v::done_all).truthy() ? "yes" : "no"));
        else
            p.Put(name + " rows", std::string("no list"));
        const V item = At(app::Of(*course, v::course_content), 1);
        p.Put(name + " marks", Join(app::items::ReadList(c, At(item, 5))));
        const V done = At(item, 6);
        p.Put(name + " completion", (done == V(-1) ? std::string("-") : sched::Num(done - Day(2026, 1, 1))) + " " +
                                        sched::Num(At(item, 7)) + " " + sched::Num(At(item, 9)));
        std::string widgets;
        for (const qf::Var* w : {&v::completed_date_id, &v::completed_time_id, &v::grade_id})
            widgets += here && Live(Field(*w)) ? "on " : "off ";
        p.Put(name + " widgets", widgets);
        p.Put(name + " expand", app::Of(V(app::ob_persistent), v::course_event_expand));
        const V keeper(app::ob_persistent);
        if (app::Of(keeper, v::course_id) == *course) {
            std::string order;
            const V courses = app::Of(keeper, v::list_of_courses_in_order);
            for (int k = 0; k < qf::Length(courses); ++k)
                order += std::string(k ? " " : "") + (At(courses, k) == *course    ? "Biology"
                                                      : At(courses, k) == *Other() ? "Art"
                                                                                   : "other");
            p.Put(name + " editor", order + "; " + Hex(app::Of(keeper, v::window_color).i32()) + " " +
                                        app::Text(app::Of(keeper, v::window_title)));
        }
        if (here && Live(tasks)) {
            // The list's scrollbar and its measures: the second box's place comes from the
            // drawing's wrap width, the content's height from the one the rows are measured at.
            const V bar = app::Of(tasks, v::scrollbar_id);
            const double lx = app::Num(app::Of(tasks, v::x)), ly = app::Num(app::Of(tasks, v::y));
            std::string scroll = "no bar";
            if (Live(bar))
                scroll = std::string("bar") +
                         (app::Num(app::Of(bar, v::x)) == lx + app::Num(app::Of(tasks, v::w)) &&
                                  app::Num(app::Of(bar, v::y)) == ly
                              ? " at x + w"
                              : " elsewhere") +
                         " h " + sched::Num(app::Of(bar, v::h));
            const V boxes = app::Of(tasks, v::checkbox_list);
            p.Put(name + " scroll", scroll + "; total " + sched::Num(app::Of(tasks, v::surface_total_h)) + "; h " +
                                        sched::Num(app::Of(tasks, v::h)) + "; second box " +
                                        (qf::Length(boxes) > 1 ? sched::Num(app::Num(app::Of(At(boxes, 1), v::y)) - ly)
                                                               : std::string("-")));
        }
        if (here) p.Put(name + " dragging", Field(v::dragging));
        if (here && Live(tasks)) {
            // The window's height by the layout's rule, against the height it keeps.
            const double e = app::Num(G(v::event_height_max)), offset = app::Num(Field(v::offset_after_date));
            double rule = app::Num(Field(v::h_initial)) + offset + app::Num(app::Of(tasks, v::h)) +
                          app::Num(Field(v::description_h));
            if (Live(Field(v::completed_date_id))) rule += e + (offset > e ? e : 0);
            // The build's offsets: the list under the mark weight (T), the completion row under
            // the list (C), the grade one row lower, all from the window's corner.
            const double T = 4 * e + app::Num(Field(v::description_h)) + 10;
            const double Cy = T + app::Num(app::Of(tasks, v::h));
            auto is = [](double a, double b) { return std::abs(a - b) < 1e-4; };
            const bool offsets = is(app::Num(Field(v::tasks_id_offset_y)), T) &&
                                 is(app::Num(Field(v::tasks_id_offset_x)), 5) &&
                                 is(app::Num(Field(v::completed_date_id_offset_y)), Cy) &&
                                 is(app::Num(Field(v::completed_time_id_offset_y)), Cy) &&
                                 is(app::Num(Field(v::completed_time_id_offset_x)), app::Num(Field(v::w)) / 2 + 5) &&
                                 is(app::Num(Field(v::grade_id_offset_y)), Cy + e) &&
                                 is(app::Num(app::Of(tasks, v::x)), app::Num(Field(v::x)) + 5) &&
                                 is(app::Num(app::Of(tasks, v::y)), app::Num(Field(v::y)) + T);
            p.Put(name + " offsets", std::string(offsets ? "as built" : "differ"));
            p.Put(name + " height rule",
                  std::string(std::abs(rule - app::Num(Field(v::h))) < 1e-4 ? "kept" : "differs") +
                      (offset > e ? " unfolded" : ""));
            if (Live(Field(v::grade_id)))
                p.Put(name + " grade row",
                      sched::Num(app::Num(app::Of(Field(v::grade_id), v::y)) - app::Num(Field(v::y)) -
                                 app::Num(Field(v::grade_id_offset_y)) - (offset > e ? offset : 0)));
        }
        if (here && *Remembered() != V(-4) && Live(shown))
            p.Put(name + " ids", sched::Num(shown.real() - Remembered()->real()));
        *Remembered() = V(-4);
        if (Live(tasks)) p.Put(name + " height", app::Of(tasks, v::h));
        if (Live(tasks))
            p.Put(name + " list surface", app::bi::surface_exists(c, app::Of(tasks, v::surface)).truthy()
                                              ? std::string("made")
                                              : std::string("none"));
    };
    AddClick(*driver, "item", [] { return std::pair<int, int>{700, 332}; });
    for (int k = 0; k < 3; ++k) AddClick(*driver, "box" + std::to_string(k), [k] { return BoxCentre(k); });
    AddClick(*driver, "close", CloseBox);
    AddClick(*driver, "date", [] {
        const V date = Field(v::completed_date_id);
        return std::pair<int, int>{int(app::Num(app::Of(date, v::x))) + 10, int(app::Num(app::Of(date, v::y))) + 5};
    });
    // The shown block before a tick: the ids the tick's re-plan takes after it tell how many
    // instances the tick made (a celebration is one more, which ends at once).
    driver->actions["remember"] = [](const qf::Ctx&) { *Remembered() = Field(v::active_event); };
    AddClick(*driver, "edit", EditButton);
    AddClick(*driver, "outside", [] { return std::pair<int, int>{300, 700}; });
    // A press on the title bar, and the window closed by others while the drag goes on.
    driver->actions["grab"] = [](const qf::Ctx&) {
        const int x = int(app::Num(Field(v::x))) + 20, y = int(app::Num(Field(v::y))) + 5;
        PushMouse(SDL_MOUSEMOTION, x, y);
        PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    };
    driver->actions["drag"] = [](const qf::Ctx&) { PushMouse(SDL_MOUSEMOTION, 500, 200); };
    driver->actions["drop"] = [](const qf::Ctx&) { PushMouse(SDL_MOUSEBUTTONUP, 500, 200); };
    driver->actions["closed_by_others"] = [](const qf::Ctx&) { app::SetOf(Popup(), v::active_event, -4); };
    // Escape tapped within one frame, or pressed in one and let go in the next.
    driver->actions["escape"] = [](const qf::Ctx&) {
        PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
        PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
    };
    driver->actions["escape-down"] = [](const qf::Ctx&) { PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true); };
    driver->actions["escape-up"] = [](const qf::Ctx&) { PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false); };
    // Every course item of the grid gone (as a rebuild that plans the item nowhere leaves it).
    driver->actions["cull"] = [](const qf::Ctx& c) { app::bi::instance_destroy(c, app::ob_month_course_event); };
    // The controller's day check at the next step, on the same day or a day later.
    driver->actions["day_check"] = [](const qf::Ctx&) { app::SetAlarmOf(app::ob_persistent, 6, 1); };
    driver->actions["new_day"] = [](const qf::Ctx&) {
        StepClock(std::int64_t(86400) * 1000000);
        app::SetAlarmOf(app::ob_persistent, 6, 1);
    };
    return driver;
}
} // namespace

// [SECTION] Opening, ticking and the completion fields

// Today is 1 January 2026, 00:00 UTC; the course runs from the 5th, so a completion date entered
// today is held at the 5th (4 days after the 1st).
TEST_F(WidgetTest, TheCourseItemsTasksAndCompletion) {
    auto course = std::make_shared<V>();
    auto driver = ItemDriver(course);
    struct Row {
        const char* name;
        std::string frames;
        const char* setup;
        const char *rows, *marks, *completion, *widgets;
    };
    const std::string open = "wd|wu|" + Click("item") + "|";
    const Row table[] = {
        {"a click opens the item", open, "", "open 0 1 2; ticked ; boxes 3; done no", "0 0 0", "- 0 -1",
         "off off off "},
        {"a tick", open + Click("box0") + "|", "", "open 1 2; ticked 0; boxes 3; done no", "1 0 0", "- 0 -1",
         "off off off "},
        {"a tick, then an untick", open + Click("box0") + "|" + Click("box2") + "|", "",
         "open 0 1 2; ticked ; boxes 3; done no", "0 0 0", "- 0 -1", "off off off "},
        // The last open task: the date today within the course, the time now, the grade 75.
        {"the last tick at 00:20", "t 1200000000|" + open + Click("box0") + "||", "two_done",
         "open ; ticked 0 1 2; boxes 3; done yes", "1 1 1", "4 20 75", "on on on "},
        {"the last tick at 13:05", "t 45900000000|" + open + Click("box0") + "||", "two_done",
         "open ; ticked 0 1 2; boxes 3; done yes", "1 1 1", "4 785 75", "on on on "},
        // A grade the item holds (a teacher's) stays when the last task is ticked, and over an
        // untick and a tick again.
        {"the last tick of a graded item", open + Click("box0") + "||", "two_done graded",
         "open ; ticked 0 1 2; boxes 3; done yes", "1 1 1", "4 785 88", "on on on "},
        {"an untick and a tick of a finished item", open + Click("box0") + "||" + Click("box0") + "||",
         "all_done graded", "open ; ticked 0 1 2; boxes 3; done yes", "1 1 1", "4 785 88", "on on on "},
        // An untick takes the date and the time back; the grade stays.
        {"an untick of a finished item", open + Click("box0") + "||", "all_done graded",
         "open 0; ticked 1 2; boxes 3; done no", "0 1 1", "- 0 88", "off off off "},
        {"a finished item opens with its fields", open, "all_done graded", "open ; ticked 0 1 2; boxes 3; done yes",
         "1 1 1", "11 600 88", "on on on "},
        {"an item without tasks", open + Click("box0") + "||", "no_tasks", "open ; ticked 0; boxes 1; done yes", "1",
         "4 785 75", "on on on "},
        {"tasks beyond the marks have no rows", open + Click("box0") + "||", "fewer_marks",
         "open ; ticked 0; boxes 1; done yes", "1", "4 785 75", "on on on "},
        {"marks beyond the tasks are kept", open + Click("box0") + "||", "more_marks",
         "open ; ticked 0 1 2; boxes 3; done yes", "1 1 1", "4 785 75", "on on on "},
        {"the close box", open + Click("close") + "|", "", "no list", "0 0 0", "- 0 -1", "off off off "},
        {"a press outside", open + Click("outside") + "|", "", "no list", "0 0 0", "- 0 -1", "off off off "},
        {"Escape tapped", open + "do escape||", "", "no list", "0 0 0", "- 0 -1", "off off off "},
        {"Escape held", open + "do escape-down||do escape-up|", "", "no list", "0 0 0", "- 0 -1", "off off off "},
        {"a press on the window", "wd|wu|" + Click("item") + "|m 600 500|d|u||", "",
         "open 0 1 2; ticked ; boxes 3; done no", "0 0 0", "- 0 -1", "off off off "},
        {"the edit button without the permission", open + Click("edit") + "||", "",
         "open 0 1 2; ticked ; boxes 3; done no", "0 0 0", "- 0 -1", "off off off "},
        // Bad input: marks that are no list, lists without entries, a course ending before it
        // starts, a task of 10,000 characters with 500 links, and a drag on after a close.
        {"progress that is no list", open, "no_list", "open ; ticked ; boxes 0; done no", "", "- 0 -1", "off off off "},
        {"lists without entries", open, "empty_lists", "open ; ticked ; boxes 0; done no", "", "- 0 -1",
         "off off off "},
        {"a course ending before it starts", open + Click("box0") + "||", "two_done backwards",
         "open ; ticked 0 1 2; boxes 3; done yes", "1 1 1", "1 785 75", "on on on "},
        {"a long task with many links", open + Click("box0") + "||", "long", "open ; ticked 0; boxes 1; done yes", "1",
         "4 785 75", "on on on "},
        {"a drag on after the close", open + "do grab|m 450 300|do closed_by_others|do drag|do drag|do drop||", "",
         "no list", "0 0 0", "- 0 -1", "off off off "},
        // The shown block gone and no block of the item left to follow: the window closes.
        {"no block left to follow", open + "do cull|||", "", "no list", "0 0 0", "- 0 -1", "off off off "},
        // The celebration: one effect for a tick with the preference on, none for an untick.
        {"a tick without celebrations", open + "do remember|" + Click("box0") + "|", "",
         "open 1 2; ticked 0; boxes 3; done no", "1 0 0", "- 0 -1", "off off off "},
        {"a tick with celebrations", open + "do remember|" + Click("box0") + "|", "gamify",
         "open 1 2; ticked 0; boxes 3; done no", "1 0 0", "- 0 -1", "off off off "},
        {"an untick with celebrations", open + "do remember|" + Click("box1") + "|", "gamify two_done",
         "open 0 1; ticked 2; boxes 3; done no", "0 0 1", "- 0 -1", "off off off "},
        // The date picker unfolded: the window grows by the picker and one more row.
        {"the date picker unfolded", open + Click("date") + "||", "all_done graded",
         "open ; ticked 0 1 2; boxes 3; done yes", "1 1 1", "11 600 88", "on on on "},
        // The scrollbar around the 240 pixels the list may show, and the two wrap widths.
        {"just under the list's height", open, "under", "open 0 1 2 3; ticked ; boxes 4; done no", "0 0 0 0", "- 0 -1",
         "off off off "},
        {"just over the list's height", open, "over", "open 0 1 2 3 4; ticked ; boxes 5; done no", "0 0 0 0 0",
         "- 0 -1", "off off off "},
        {"nine wide rows", open, "wide9", "open 0 1 2 3 4 5 6 7 8; ticked ; boxes 9; done no", "0 0 0 0 0 0 0 0 0",
         "- 0 -1", "off off off "},
        {"ten wide rows", open, "wide10", "open 0 1 2 3 4 5 6 7 8 9; ticked ; boxes 10; done no", "0 0 0 0 0 0 0 0 0 0",
         "- 0 -1", "off off off "},
        // The day check keeps the window open on the same day and closes it on a new one (the
        // clock stays a day on: these rows come last).
        {"a day check on the same day", open + "do day_check|||", "", "open 0 1 2; ticked ; boxes 3; done no", "0 0 0",
         "- 0 -1", "off off off "},
        {"a day check on a new day", open + "do new_day|||", "", "no list", "0 0 0", "- 0 -1", "off off off "},
        // Last: the editor's room follows. The side panel lists a calendar and another course too.
        {"the edit button", open + Click("edit") + "|||", "editor panel", "no list", "0 0 0", "- 0 -1", "off off off "},
    };
    for (const Row& row : table) driver->Add(row.name, row.frames, row.setup);
    Result r = RunPlanner(Run(driver, "UTC"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        const std::string n = row.name;
        EXPECT_EQ(r.First(n + " rows"), row.rows);
        EXPECT_EQ(r.First(n + " marks"), row.marks);
        EXPECT_EQ(r.First(n + " completion"), row.completion);
        EXPECT_EQ(r.First(n + " widgets"), row.widgets);
    }
    EXPECT_EQ(r.First("a click opens the item shows"), "item 1");
    // After the re-plan of a tick the window shows the item's new block.
    EXPECT_EQ(r.First("a tick shows"), "item 1");
    EXPECT_EQ(r.First("the close box shows"), "none");
    EXPECT_EQ(r.First("a press outside shows"), "none");
    EXPECT_EQ(r.First("Escape tapped shows"), "none");
    EXPECT_EQ(r.First("Escape held shows"), "none");
    EXPECT_EQ(r.First("no block left to follow shows"), "none");
    EXPECT_EQ(r.First("a day check on the same day shows"), "item 1");
    for (const char* row : {"a click opens the item", "a tick", "just over the list's height", "ten wide rows",
                            "a finished item opens with its fields"})
        EXPECT_EQ(r.First(std::string(row) + " offsets"), "as built") << row;
    EXPECT_EQ(r.First("a day check on a new day shows"), "none");
    EXPECT_EQ(r.First("a press on the window shows"), "item 1");
    EXPECT_EQ(r.First("the edit button without the permission room"), std::to_string(app::RoomMonth));
    EXPECT_EQ(r.First("the edit button room"), std::to_string(app::RoomCourse));
    EXPECT_EQ(r.First("the edit button expand"), "1");
    // The editor gets the course, its colour and name, and the courses in the side panel's order.
    EXPECT_EQ(r.First("the edit button editor"), "Art Biology; 00A000 Biology");
    EXPECT_EQ(r.First("the edit button without the permission editor"), "<none>");
    EXPECT_EQ(r.First("just under the list's height scroll"), "no bar; total 236; h 236; second box 65");
    EXPECT_EQ(r.First("just over the list's height scroll"), "bar at x + w h 240; total 241; h 240; second box 65");
    EXPECT_EQ(r.First("nine wide rows scroll"), "no bar; total 221; h 221; second box 25");
    EXPECT_EQ(r.First("ten wide rows scroll"), "bar at x + w h 240; total 446; h 240; second box 25");
    EXPECT_EQ(r.First("a drag on after the close dragging"), "0");
    EXPECT_EQ(r.First("lists without entries height"), "-4");
    EXPECT_EQ(r.First("lists without entries list surface"), "none");
    EXPECT_EQ(r.First("a click opens the item list surface"), "made");
    EXPECT_EQ(r.First("a finished item opens with its fields height rule"), "kept");
    EXPECT_EQ(r.First("a finished item opens with its fields grade row"), "0");
    EXPECT_EQ(r.First("the date picker unfolded height rule"), "kept unfolded");
    EXPECT_EQ(r.First("the date picker unfolded grade row"), "0");
    const double plain = std::stod(r.First("a tick without celebrations ids"));
    EXPECT_EQ(std::stod(r.First("a tick with celebrations ids")), plain + 1);
    EXPECT_EQ(std::stod(r.First("an untick with celebrations ids")), plain);
}

// [SECTION] The pop-up's picture

// The pop-up of the 15th's item, checked at points its drawing rules give: the title bar and frame
// in the course colour with the close box red under the pointer, the labels in the course colour
// and their values in the text colour, the link in blue, the task rows (a ticked one grey), the
// boxes in the course colour and "Grade:" on the counter's row.
TEST_F(WidgetTest, TheCourseItemPopupsPicture) {
    auto course = std::make_shared<V>();
    auto driver = ItemDriver(course);
    const std::string folder = m_saveArea;
    driver->actions["hover"] = [](const qf::Ctx&) {
        const auto [x, y] = CloseBox();
        PushMouse(SDL_MOUSEMOTION, x, y);
    };
    driver->after = [folder](const std::string& name, Probe& p, const Roles&) {
        qf::Ctx c = C();
        const int x = int(app::Num(Field(v::x))), y = int(app::Num(Field(v::y))), w = int(app::Num(Field(v::w)));
        const int h = int(app::Num(Field(v::h)));
        const int e = int(app::Num(G(v::event_height_max))), mid = int(app::Num(G(v::height_mid)));
        const int colour = 0x00A000, ink = G(v::primary_inverse).i32() & 0xFFFFFF;
        const int blue = G(v::blue).i32() & 0xFFFFFF;
        const V tasks = Tasks();
        const int lx = int(app::Num(app::Of(tasks, v::x))), ly = int(app::Num(app::Of(tasks, v::y)));
        const int nameRow = y + e + 10, description = nameRow + e, expected = description + e, weight = expected + e;
        struct Point {
            const char* what;
            int x, y, expected;
        };
        std::vector<Point> points = {
            {"the title bar", x + w - mid - 4, y + 4, colour},
            {"the close box under the pointer", x + w - 2, y + 2, 0x0000C8},
            // The outline's bottom line, on the last row the window covers.
            {"the frame", x + w / 2, y + h - 1, colour},
            {"\"Name:\"", x + 8, nameRow + 5, colour},
            {"the name", x + 5 + 60 + 3, nameRow + 5, ink},
            {"\"Description:\"", x + 8, description + 5, colour},
            {"the link", x + 5 + 180 + 3, description + 5, blue},
            {"\"Expected time:\"", x + 8, expected + 5, colour},
            {"the expected time", x + 5 + 150 + 3, expected + 5, ink},
            {"\"Mark weight:\"", x + 8, weight + 5, colour},
            {"the mark weight", x + 5 + 130 + 3, weight + 5, ink},
        };
        // A tick runs through (0.3, 0.7) of its box, in the course colour.
        const int tick = int(0.3 * e), tickY = int(0.7 * e);
        if (name == "links") {
            // A link's first glyph, 4 characters into the open first row: blue; 5 characters into
            // the ticked third row: blue three quarters of the way to grey.
            const int ticked = app::bi::merge_colour(c, G(v::blue), 0x808080, 0.75).i32() & 0xFFFFFF;
            points.push_back({"the first row", lx + e + 8, ly + 5, ink});
            points.push_back({"an open row's link", lx + e + 5 + 45, ly + 5, blue});
            points.push_back({"a ticked row's link", lx + e + 5 + 55, ly + 2 * (e + 5) + 5, ticked});
        } else if (name == "ticked") {
            points.push_back({"an open row", lx + e + 8, ly + 5, ink});
            points.push_back({"the ticked row, grey", lx + e + 8, ly + 2 * (e + 5) + 5, 0x808080});
            points.push_back({"the ticked row's tick", lx + tick, ly + 2 * (e + 5) + tickY, colour});
        } else if (name == "finished") {
            points.push_back({"the first row, ticked and grey", lx + e + 8, ly + 5, 0x808080});
            points.push_back({"the first row's tick", lx + tick, ly + tickY, colour});
        } else {
            points.push_back({"the first row", lx + e + 8, ly + 5, ink});
        }
        if (name == "finished") {
            const int row = y + int(app::Num(Field(v::grade_id_offset_y)));
            points.push_back({"\"Grade:\" on the counter's row", x + 8, row + 5, ink});
            points.push_back({"the counter on that row", int(app::Num(app::Of(Field(v::grade_id), v::y))), row, -1});
        }
        const V frame = FrameSurface(c);
        if (name == "long name") {
            // A name wider than the room left of the close box is cut from its end until it fits:
            // the last glyph kept in the title's colour, the bar's colour where the next would be.
            app::bi::draw_set_font(c, G(v::font_button));
            const int glyph = int(app::Num(app::bi::string_width(c, "W")));
            app::bi::draw_set_font(c, G(v::font_main));
            const int room = w - mid - 10, kept = glyph > 0 ? room / glyph : 0;
            const int title = qf::CallScript(c, &qfl_Script_sc_text_color, colour).i32() & 0xFFFFFF;
            p.Put("long name kept", std::to_string(kept));
            p.Put("long name last glyph",
                  Hex(PixelOf(c, frame, x + 5 + kept * glyph - glyph / 2, y + mid / 2)) + " of " + Hex(title));
            p.Put("long name after the cut",
                  Hex(PixelOf(c, frame, x + 5 + kept * glyph + 2, y + mid / 2)) + " of " + Hex(colour));
        }
        if (name == "scrolled") {
            // The list's scrollbar stands at its right edge, x + w: the outline of its top button
            // within two pixels of it, in the accent, and none left of it.
            const int lw = int(app::Num(app::Of(tasks, v::w))), accent = G(v::accent).i32() & 0xFFFFFF;
            int first = -1;
            for (int dx = -3; dx <= 4 && first < 0; ++dx)
                if (PixelOf(c, frame, lx + lw + dx, ly + 8) == accent) first = dx;
            p.Put("scrollbar outline", std::to_string(first));
        }
        if (name == "ticked") {
            // The strike runs half a line down through the ticked row "Read the chapter", over the
            // space after "Read" too; the open row "Do the exercises" has none over its space.
            auto greyAcross = [&](int px, int top) {
                int grey = 0;
                for (int dy = 8; dy <= 12; ++dy) grey += PixelOf(c, frame, px, top + dy) == 0x808080;
                return std::to_string(grey) + " grey, " +
                       (PixelOf(c, frame, px, top + 3) == 0x808080 ? "grey" : "clear") + " above";
            };
            p.Put("ticked strike", greyAcross(lx + e + 5 + 45, ly + 2 * (e + 5)));
            p.Put("open strike", greyAcross(lx + e + 5 + 25, ly));
        }
        for (const Point& pt : points) {
            if (pt.expected == -1) {
                p.Put(name + " " + pt.what, pt.x == pt.y ? "as the rules say" : std::string("counter elsewhere"));
                continue;
            }
            const int got = PixelOf(c, frame, pt.x, pt.y);
            p.Put(name + " " + pt.what,
                  Hex(got) + (got == pt.expected ? " as the rules say" : " not " + Hex(pt.expected)));
        }
        surfaceSave(c, frame, (folder + "/popup_" + name + ".png").c_str());
    };
    const std::string open = "wd|wu|" + Click("item") + "|";
    driver->Add("open", open + "do hover||");
    driver->Add("ticked", open + Click("box0") + "|do hover||");
    driver->Add("finished", open + "do hover||", "all_done graded");
    driver->Add("links", open + "do hover||", "links");
    driver->Add("scrolled", open + "do hover||", "over");
    driver->Add("long name", open + "do hover||", "long_name");
    Result r = RunPlanner(Run(driver, "UTC"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int checked = 0;
    for (const auto& [key, value] : r.probe) {
        if (value.find("as the rules say") == std::string::npos && value.find(" not ") == std::string::npos &&
            value != "counter elsewhere")
            continue;
        ++checked;
        EXPECT_NE(value.find("as the rules say"), std::string::npos) << key << ": " << value;
    }
    EXPECT_EQ(checked, 12 + 14 + 15 + 14 + 12 + 12);
    EXPECT_GT(std::atoi(r.First("long name kept").c_str()), 10);
    for (const char* key : {"long name last glyph", "long name after the cut"}) {
        const std::string got = r.First(key);
        EXPECT_EQ(got.substr(0, 6), got.substr(got.size() - 6)) << key << ": " << got;
    }
    const int outline = std::atoi(r.First("scrollbar outline").c_str());
    EXPECT_TRUE(outline >= 0 && outline <= 2) << r.First("scrollbar outline");
    EXPECT_EQ(r.First("open strike"), "0 grey, clear above");
    EXPECT_NE(r.First("ticked strike").rfind("0 grey", 0), 0u) << r.First("ticked strike");
    EXPECT_NE(r.First("ticked strike").find("clear above"), std::string::npos) << r.First("ticked strike");
    if (const char* keep = std::getenv("QF_KEEP_PICTURES"))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.path().filename().string().rfind("popup_", 0) == 0)
                std::filesystem::copy_file(entry.path(), std::string(keep) + "/" + entry.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
}

// A link in a task row opens on a press made with the pointer resting on it, as on one made
// while it moves: the opener on PATH records what it is given.
TEST_F(WidgetTest, ATaskLinkOpensOnAPressWithThePointerAtRest) {
    const std::string bin = m_saveArea + "/bin", log = m_saveArea + "/opened.txt";
    std::filesystem::create_directories(bin);
    WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n");
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    auto course = std::make_shared<V>();
    auto driver = ItemDriver(course);
    // The first glyphs of "https://a.org", 4 characters into the open first row.
    auto link = [] {
        const V tasks = Tasks();
        const int e = int(app::Num(G(v::event_height_max)));
        return std::pair<int, int>{int(app::Num(app::Of(tasks, v::x))) + e + 5 + 45,
                                   int(app::Num(app::Of(tasks, v::y))) + 5};
    };
    auto at = std::make_shared<std::pair<int, int>>(0, 0);
    driver->actions["to_link"] = [link, at](const qf::Ctx&) {
        *at = link();
        PushMouse(SDL_MOUSEMOTION, at->first, at->second);
    };
    driver->actions["press_there"] = [at](const qf::Ctx&) { PushMouse(SDL_MOUSEBUTTONDOWN, at->first, at->second); };
    driver->actions["release_there"] = [at](const qf::Ctx&) { PushMouse(SDL_MOUSEBUTTONUP, at->first, at->second); };
    driver->Add("at rest", "wd|wu|" + Click("item") + "||do to_link||||do press_there||do release_there||", "links");
    Launch run = Run(driver, "UTC");
    run.env["PATH"] = bin + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string opened;
    EXPECT_TRUE(test_support::WaitFor(
        [&] {
            opened = ReadFile(log);
            return !opened.empty();
        },
        "the link opener's record"));
    EXPECT_EQ(opened, "https://a.org\n");
}

// [SECTION] Against the server
namespace {
// Slots of item 1 of the account's course file "c1.course", read back as the course reads them.
std::string SavedItem(const std::string& text, std::initializer_list<int> slots) {
    qf::Ctx c = C();
    const V map = app::bi::json_decode(c, text.c_str());
    if (map == V(-1)) return "unreadable " + text;
    const V item = app::bi::ds_map_find_value(c, app::bi::ds_map_find_value(c, map, "content"), "1");
    std::string out;
    for (int k : slots) {
        const V value = app::bi::ds_list_find_value(c, item, k);
        out += (out.empty() ? "" : "|") +
               (value.kind() == VALUE_STRING ? Join(app::items::ReadList(c, value)) : sched::Num(value));
    }
    app::bi::ds_map_destroy(c, map);
    return out;
}
bool Drained() {
    return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0 && RepliesHandled();
}
} // namespace

// From the sign-in on 1 January 2026 (UTC): a tick on an item's pop-up goes into the course file
// on the server with the new marks; the last tick adds the completion date, time and grade 75,
// and the close saves and uploads them again. The edit button then opens the editor on the item.
TEST_F(PlannerTest, TheCourseItemsAgainstTheServer) {
    ServerAccount("ann@example.org", "Secret9");
    const std::string folder = m_saveArea;
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "UTC";
    auto frames = [](int n) { return [n, k = std::make_shared<int>(0)] { return ++*k >= n; }; };
    auto click = [frames](std::function<std::pair<int, int>()> where) {
        return std::vector<Scenario>{{[where] {
                                          const auto [x, y] = where();
                                          PushMouse(SDL_MOUSEMOTION, x, y);
                                          PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
                                      },
                                      frames(2), nullptr},
                                     {[where] {
                                          const auto [x, y] = where();
                                          PushMouse(SDL_MOUSEBUTTONUP, x, y);
                                      },
                                      frames(3), nullptr}};
    };
    auto at = std::make_shared<std::pair<int, int>>();
    std::vector<Scenario> steps = {
        {[] { TypeAndSignIn("ann@example.org", "Secret9"); }, [] { return EventStoreOpen(); }, nullptr},
        {[] { app::bi::room_goto(C(), app::RoomMonth); },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth) && Drained(); }, nullptr},
        {[] {
             const auto day = [](int d) { return app::Num(Day(2026, 1, d)) - sched::Base(); };
             V item = sched::Item(60, day(15));
             qf::SetIndex(item, 10, app::items::WriteList(C(), {"Read", "Write", "Check"}));
             qf::SetIndex(item, 5, app::items::WriteList(C(), {1, 0, 0}));
             V course = sched::NewCourse({"automatic",
                                          day(5),
                                          day(25),
                                          {sched::Item(60, day(8)), item, sched::Item(60), sched::Item(60, day(22))}});
             Set(course, {{&v::unique_id, "c1"}, {&v::order, 0}, {&v::color, 0x00A000}, {&v::show, true}});
             app::SetOf(V(app::ob_calendar_course_selector), v::list, Array({Array({0, 0, course})}));
             app::SetOf(V(app::ob_month), v::only_redraw, false);
             app::SetAlarmOf(app::ob_month, 10, 1);
         },
         [] { return app::bi::instance_exists(C(), app::ob_month_course_event).truthy() && Drained(); }, nullptr},
    };
    auto add = [&steps](std::vector<Scenario> more) { steps.insert(steps.end(), more.begin(), more.end()); };
    add(click([] { return std::pair<int, int>{700, 332}; }));
    add(click([] { return BoxCentre(0); }));
    steps.push_back({nullptr, [] { return Drained(); },
                     [folder](Probe& p) {
                         p.Put("one tick", SavedItem(ReadFile(SaveFile(folder, "ann@example.org/c1.course")), {5}));
                     }});
    add(click([] { return BoxCentre(0); }));
    steps.push_back(
        {nullptr, [] { return Drained(); },
         [folder](Probe& p) {
             p.Put("last tick", SavedItem(ReadFile(SaveFile(folder, "ann@example.org/c1.course")), {5, 6, 7, 9}));
             p.Put("day", sched::Num(Day(2026, 1, 5)));
         }});
    add(click(CloseBox));
    steps.push_back({nullptr, [] { return Drained(); },
                     [folder](Probe& p) {
                         const std::string text = ReadFile(SaveFile(folder, "ann@example.org/c1.course"));
                         p.Put("closed", SavedItem(text, {5, 6, 7, 9}));
                         p.Put("course file", text);
                     }});
    // The window opened again with the right to edit: its edit button opens the course editor on
    // the item (its row 1 unfolded), in room 8.
    steps.push_back({[] { app::SetG(v::permissions, Array({false, true, false})); }, nullptr, nullptr, 1});
    add(click([] { return std::pair<int, int>{700, 332}; }));
    add(click(EditButton));
    steps.push_back(
        {nullptr, [] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor); },
         [](Probe& p) {
             // The editor's unfolded rows (each row's entry holds its unfolded height, 0 folded).
             const V rows = app::Of(V(app::ob_course_editor), v::dropdown);
             std::string open;
             for (int k = 0; k < qf::Length(rows); ++k)
                 if (app::Num(At(rows, k)) != 0) open += (open.empty() ? "" : " ") + std::to_string(k);
             p.Put("editor rows", "unfolded " + open + " of " + std::to_string(qf::Length(rows)));
             p.Put("editor course", app::Text(app::Of(app::Of(V(app::ob_persistent), v::course_id), v::unique_id)));
         }});
    (void)at;
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("one tick"), "1 1 0");
    // The date is held at the course's first day, the 5th; the time is the clock's, 00:00. The
    // grade goes into the item at once but reaches the file only with the close.
    const std::string day = r.First("day");
    EXPECT_EQ(r.First("last tick"), "1 1 1|" + day + "|0|-1");
    EXPECT_EQ(r.First("closed"), "1 1 1|" + day + "|0|75");
    EXPECT_EQ(m_server->GetAccountFile("ann@example.org(Secret9)/c1.course").body, Escaped(r.First("course file")));
    EXPECT_EQ(r.First("editor course"), "c1");
    EXPECT_EQ(r.First("editor rows"), "unfolded 1 of 4");
}

// [SECTION] The connector
namespace {
// Which of the connector's cases the window's end points match, from the shown block's edges.
std::string ConnectorCase() {
    const V shown = Field(v::active_event), month(app::ob_month);
    if (!Live(shown)) return "no block";
    if (!app::Of(Popup(), v::draw_connector).truthy()) return "none";
    const double mx = app::Num(app::Of(month, v::x)),
                 top0 = app::Num(app::Of(month, v::y)) - app::Num(app::Of(month, v::header_h));
    const double left = app::Num(app::Of(shown, v::draw_x)) + mx;
    const double right = left + app::Num(app::Of(shown, v::w)) - app::Num(app::Of(shown, v::indent));
    const double cx = left + app::Num(app::Of(shown, v::w)) / 2;
    const double top = top0 + app::Num(app::Of(shown, v::draw_y));
    const double height = app::Num(app::Of(app::Of(shown, v::course), v::event_height));
    const double bottom = top + height, my = top + height / 2;
    const double x = app::Num(Field(v::x)), y = app::Num(Field(v::y)), w = app::Num(Field(v::w)),
                 h = app::Num(Field(v::h));
    const double x1 = app::Num(Field(v::draw_connector_x1)), y1 = app::Num(Field(v::draw_connector_y1));
    const double x2 = app::Num(Field(v::draw_connector_x2)), y2 = app::Num(Field(v::draw_connector_y2));
    auto is = [](double a, double b) { return std::abs(a - b) < 1e-4; };
    if (is(x1, cx) && is(y1, bottom) && is(x2, x + w / 2) && is(y2, y)) return "below";
    if (is(x1, cx) && is(y1, top) && is(x2, x + w / 2) && is(y2, y + h)) return "above";
    if (is(x1, right) && is(y1, my) && is(x2, x) && is(y2, y + h / 2)) return "right";
    if (is(x1, left) && is(y1, my) && is(x2, x + w) && is(y2, y + h / 2)) return "left";
    return "other";
}
} // namespace

// The window dragged by its title bar to each side of its block (the 15th's item, x 678 to 780,
// and the 19th's, x 331 to 433): the connector runs from the block's facing side to the window's,
// and none is drawn while the two overlap. The window stays inside the month view.
TEST_F(WidgetTest, TheCourseItemPopupsConnector) {
    auto course = std::make_shared<V>();
    auto driver = ItemDriver(course);
    auto base = driver->after;
    driver->after = [base](const std::string& name, Probe& p, const Roles& roles) {
        base(name, p, roles);
        p.Put(name + " connector", ConnectorCase());
        p.Put(name + " inside",
              std::string(app::Num(Field(v::x)) >= 214.8 - 1e-4 && app::Num(Field(v::y)) >= 92 - 1e-4 ? "yes" : "no"));
    };
    AddClick(*driver, "item19", [] { return std::pair<int, int>{350, 437}; });
    driver->actions["grab"] = [](const qf::Ctx&) {
        const int x = int(app::Num(Field(v::x))) + 20, y = int(app::Num(Field(v::y))) + 5;
        PushMouse(SDL_MOUSEMOTION, x, y);
        PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    };
    // The window's top-left corner to (X, Y): the pointer 20 right of and 5 below it.
    const std::pair<const char*, std::pair<int, int>> places[] = {
        {"below", {300, 420}}, {"above", {300, 95}}, {"right", {480, 400}}, {"left", {215, 300}}, {"over", {600, 330}}};
    for (const auto& entry : places) {
        const std::string place = entry.first;
        const std::pair<int, int> at = entry.second;
        driver->actions["to_" + place] = [at](const qf::Ctx&) {
            PushMouse(SDL_MOUSEMOTION, at.first + 20, at.second + 5);
        };
        driver->actions["drop_" + place] = [at](const qf::Ctx&) {
            PushMouse(SDL_MOUSEBUTTONUP, at.first + 20, at.second + 5);
        };
    }
    auto drag = [](const char* item, const char* place) {
        return "wd|wu|" + Click(item) + "|do grab|m 500 500|do to_" + place + "|do to_" + place + "|do drop_" + place +
               "||";
    };
    driver->Add("opened", "wd|wu|" + Click("item") + "||");
    driver->Add("below", drag("item", "below"));
    driver->Add("above", drag("item", "above"));
    driver->Add("left", drag("item", "left"));
    driver->Add("right", drag("item19", "right"));
    driver->Add("over", drag("item", "over"));
    Result r = RunPlanner(Run(driver, "UTC"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Opened by a click on the block, the window's top lies on the block's bottom: overlapping.
    EXPECT_EQ(r.First("opened connector"), "none");
    for (const char* place : {"below", "above", "left", "right"}) {
        EXPECT_EQ(r.First(std::string(place) + " connector"), place);
        EXPECT_EQ(r.First(std::string(place) + " inside"), "yes");
    }
    EXPECT_EQ(r.First("over connector"), "none");
}

// [SECTION] A tick in the day view
// Signed in on the week view of Wednesday 3 June 2026 (UTC), one manual course whose one item,
// due in two days, has two tasks: a click on the first task's box of its work block writes the
// marks into the item and plans anew, which makes the block and its list again with the task
// ticked.
TEST_F(PlannerTest, ATickInTheDayView) {
    Launch run = BoxFontRun();
    run.env["TZ"] = "UTC";
    run.clockSeconds = 1780482600;
    auto course = std::make_shared<V>(-4);
    auto block = [course] {
        qf::Ctx c = C();
        V found = -4;
        for (qf::With w(c, V(app::ob_day_course_event)); w.next();)
            if (qf::BuiltinGet(c, v::object_index) == V(app::ob_day_course_event) &&
                app::M(c, v::course).get() == *course)
                found = qf::BuiltinGet(c, v::id);
        return found;
    };
    auto box = [block] {
        const V list = app::Of(block(), v::tasks_id);
        const V first = At(app::Of(list, v::checkbox_list), 0);
        const double e = app::Num(G(v::event_height_max));
        return std::pair<int, int>{int(app::Num(app::Of(first, v::x)) + e / 2),
                                   int(app::Num(app::Of(first, v::y)) + e / 2)};
    };
    auto old = std::make_shared<V>(-4);
    auto frames = [](int n) { return [n, k = std::make_shared<int>(0)] { return ++*k >= n; }; };
    run.hook = Play({
        {[] {
             SignedIn(false);
             app::SetOf(V(app::ob_persistent), v::days, 7);
             app::SetOf(V(app::ob_persistent), v::view_date, G(v::today));
             app::bi::room_goto(C(), app::RoomDays);
         },
         [course, block] {
             if (!(app::CurrentRoom(C()) == V(app::RoomDays) && app::Exists(C(), app::ob_days))) return false;
             if (*course == V(-4)) {
                 qf::Ctx c = C();
                 const double view = app::Num(app::Of(V(app::ob_days), v::view_start_date));
                 V item = sched::Item(30, view + 2);
                 qf::SetIndex(item, 0, "Essay");
                 qf::SetIndex(item, 10, app::items::WriteList(c, {"Outline", "Draft"}));
                 qf::SetIndex(item, 5, app::items::WriteList(c, {0, 0}));
                 V made = Make(app::ob_course);
                 Set(made, {{&v::schedule_type, "manual"},
                            {&v::course_start, view - 30},
                            {&v::course_end, view + 30},
                            {&v::course_content, Array({item})}});
                 app::SetOf(V(app::ob_calendar_course_selector), v::list, Array({Array({0, "", made})}));
                 *course = made;
                 qf::CallScript(c, &qfl_Script_sc_ai_change, true, true);
             }
             const V b = block();
             return b != V(-4) && qf::Length(app::Of(app::Of(b, v::tasks_id), v::checkbox_list)) == 2;
         },
         nullptr},
        {nullptr, frames(3), nullptr},
        {[box, block, old] {
             *old = block();
             const auto [x, y] = box();
             PushMouse(SDL_MOUSEMOTION, x, y);
             PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
         },
         frames(2), nullptr},
        {[box] {
             const auto [x, y] = box();
             PushMouse(SDL_MOUSEBUTTONUP, x, y);
         },
         frames(4),
         [course, block, old](Probe& p) {
             const V item = At(app::Of(*course, v::course_content), 0);
             p.Put("marks", Join(app::items::ReadList(C(), At(item, 5))));
             const V b = block();
             p.Put("block", b == *old ? std::string("the same") : std::string("made anew"));
             const V list = app::Of(b, v::tasks_id);
             p.Put("rows", "open " + Ints(app::Of(list, v::tasks_uncompleted)) + "; ticked " +
                               Ints(app::Of(list, v::tasks_completed)));
         }},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("marks"), "1 0");
    EXPECT_EQ(r.First("block"), "made anew");
    EXPECT_EQ(r.First("rows"), "open 1; ticked 0");
}
