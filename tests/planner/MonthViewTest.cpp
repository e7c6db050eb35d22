// The month view: its shown range and month step in three time zones, the navigation by pushed
// pointer and wheel events, the grid's picture read back from the frame, and the clicks and drags
// on the grid, its bars and its course items.
//
// Sections:
//   [SECTION] The shown range and the month step
//   [SECTION] The buttons and the wheel
//   [SECTION] The grid's picture, and visits that leak nothing
//   [SECTION] The rebuild, the event bars and the course items
//   [SECTION] Clicks on the grid and the day window
//   [SECTION] Dragging event bars
//   [SECTION] Dragging course items
//   [SECTION] Against the server
#include "SchedulerFixture.h"
#include "WidgetFixture.h"
#include "WidgetPixels.h"

#include "app/month/Month.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace planner_test;
using planner_test::sched::Case;

namespace {
qf::Builtin<> windowSize{"window_set_size"}, freeSurface{"surface_free"}, surfaceWidth{"surface_get_width"},
    surfaceHeight{"surface_get_height"};

// [SECTION] The shown range and the month step
// A date as its local "YYYY-MM-DD", with " +f" for a time of day and "(not whole)" for a day
// number that is not the planner's own for that date.
std::string LocalDate(const V& date, bool whole = true) {
    if (date.undefined()) return "none";
    qf::Ctx c = C();
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", app::bi::date_get_year(c, date).i32(),
                  app::bi::date_get_month(c, date).i32(), app::bi::date_get_day(c, date).i32());
    std::string out = text;
    const V day = app::WholeDayOf(c, date);
    if (whole && day != date) out += "(not whole)";
    if (!whole && date - day != V(0)) out += " +" + Show(date - day);
    return out;
}
V Day(int y, int m, int d) {
    return app::WholeDay(C(), y, m, d);
}

// Cell 0 for a month whose first falls on each weekday: a Sunday, whole, with the first in the
// cell of its weekday.
std::vector<Case> RangeCases() {
    struct Row {
        const char* name;
        int month; // of 2026
        const char* expected;
    };
    static const Row rows[] = {
        {"the 1st on a Sunday", 2, "2026-02-01 0 cell 0"},   {"the 1st on a Monday", 6, "2026-05-31 0 cell 1"},
        {"the 1st on a Tuesday", 9, "2026-08-30 0 cell 2"},  {"the 1st on a Wednesday", 4, "2026-03-29 0 cell 3"},
        {"the 1st on a Thursday", 1, "2025-12-28 0 cell 4"}, {"the 1st on a Friday", 5, "2026-04-26 0 cell 5"},
        {"the 1st on a Saturday", 8, "2026-07-26 0 cell 6"},
    };
    std::vector<Case> out;
    for (const Row& row : rows)
        out.push_back({row.name,
                       [m = row.month] {
                           const V start = app::month::ShownStart(C(), Day(2026, m, 15) + V(0.75));
                           return LocalDate(start) + " " + Show(app::bi::date_get_weekday(C(), start)) + " cell " +
                                  Show(Day(2026, m, 1) - start);
                       },
                       row.expected});
    // East of UTC the first of January 1970 begins before the dates the runtime composes; the range
    // is counted all the same (a Thursday: cell 4).
    out.push_back({"January 1970",
                   [] {
                       const V start = app::month::ShownStart(C(), Day(1970, 1, 15));
                       return "cell " + Show(Day(1970, 1, 2) - V(1) - start);
                   },
                   "cell 4"});
    // The grid's day numbers there: the four days of December 1969 before it, then January on.
    out.push_back({"January 1970's day numbers",
                   [] {
                       const V start = app::month::ShownStart(C(), Day(1970, 1, 15));
                       std::string numbers;
                       for (int cell : {0, 1, 2, 3, 4, 5, 41})
                           numbers += Show(app::month::DayOfMonth(C(), start + V(cell))) + " ";
                       return numbers + "| " + Show(app::month::DayOfMonth(C(), Day(2026, 3, 1)));
                   },
                   "28 29 30 31 1 2 7 | 1"});
    out.push_back({"the view made in the room",
                   [] {
                       const V month(app::ob_month);
                       const V view = app::Of(V(app::ob_persistent), v::view_date);
                       return std::string(app::Of(month, v::view_start_date) == app::month::ShownStart(C(), view)
                                              ? "same"
                                              : "differs");
                   },
                   "same"});
    return out;
}

// The month step: the same day of the target month or its last day, the time of day kept, and
// nothing outside the days the view file keeps.
std::vector<Case> StepCases() {
    struct Row {
        const char* name;
        double date; // a day count, or NaN, or the value itself when `raw`
        int y, m, d, months;
        double time;
        const char* expected;
    };
    static const Row rows[] = {
        {"31 Jan forward", 0, 2026, 1, 31, 1, 0, "2026-02-28"},
        {"31 Mar back", 0, 2026, 3, 31, -1, 0, "2026-02-28"},
        {"29 Feb 2024 forward", 0, 2024, 2, 29, 1, 0, "2024-03-29"},
        {"31 Jan 2024 forward", 0, 2024, 1, 31, 1, 0, "2024-02-29"},
        {"31 Dec forward", 0, 2025, 12, 31, 1, 0, "2026-01-31"},
        {"15 Jan back", 0, 2026, 1, 15, -1, 0, "2025-12-15"},
        {"the time of day stays", 0, 2026, 1, 31, 1, 0.125, "2026-02-28 +0.125"},
        {"before 1970", 0, 1970, 1, 15, -1, 0, "none"},
        {"past 2999", 0, 2999, 12, 15, 1, 0, "none"},
        {"the first month", 0, 1970, 2, 15, -1, 0, "1970-01-15"},
        {"1e9", 1e9, 0, 0, 0, 1, 0, "none"},
        {"not a number", __builtin_nan(""), 0, 0, 0, -1, 0, "none"},
    };
    std::vector<Case> out;
    for (const Row& row : rows)
        out.push_back({row.name,
                       [row] {
                           const V from = row.y ? Day(row.y, row.m, row.d) + V(row.time) : V(row.date);
                           return LocalDate(app::month::StepMonth(C(), from, row.months), false);
                       },
                       row.expected});
    return out;
}

// A gesture driver whose rows play in the month room, signed in.
std::shared_ptr<GestureDriver> MonthDriver() {
    auto driver = std::make_shared<GestureDriver>();
    driver->ready = [] { return app::CurrentRoom(Controller()) == V(app::RoomMonth); };
    driver->prepare = [] {
        SignedIn(true);
        app::bi::room_goto(Controller(), app::RoomMonth);
    };
    return driver;
}

class MonthZones : public PlannerTest, public ::testing::WithParamInterface<const char*> {};
} // namespace

TEST_P(MonthZones, TheShownRange) {
    sched::CheckCases(*this, NewRun(), GetParam(), app::RoomMonth, RangeCases());
}
TEST_P(MonthZones, TheMonthStep) {
    sched::CheckCases(*this, NewRun(), GetParam(), app::RoomMonth, StepCases());
}
INSTANTIATE_TEST_SUITE_P(Zones, MonthZones, ::testing::ValuesIn(sched::kZones), [](const auto& info) {
    std::string name = info.param;
    std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
    return name;
});

// [SECTION] The buttons and the wheel

// The buttons and the wheel, as pushed pointer events, in the room as laid out at 1024 x 576:
// the grid from (214.8, 92) to the room's corner, "Today" at (214.8, 25) 90 x 40, back at
// (304.8, 25) and forward at (344.8, 25), 40 x 40 each.
TEST_F(WidgetTest, TheMonthViewsButtonsAndWheel) {
    auto driver = MonthDriver();
    driver->scene = [](const qf::Ctx& c, const std::string& setup, Roles&) {
        std::vector<V> made;
        // "panel": the side panel moved over the grid, so that its strip covers grid points;
        // "folded": the panel folded, when its strip no longer counts.
        app::SetOf(V(app::ob_calendar_course_selector), v::x, HasWord(setup, "panel") ? 400 : 5);
        app::SetG(v::calendar_course_selector_show, !HasWord(setup, "folded"));
        if (HasWord(setup, "dialog")) made.push_back(Create(c, app::ob_window_statement));
        const V popup(app::ob_calendar_event_details);
        app::SetOf(popup, v::active_event, -4);
        if (HasWord(setup, "popup")) {
            made.push_back(Create(c, app::ob_calendar));
            app::SetOf(popup, v::active_event, made.back());
        }
        return made;
    };
    driver->after = [](const std::string& name, Probe& p, const Roles&) {
        const V month(app::ob_month);
        p.Put(name + " date", LocalDate(app::Of(V(app::ob_persistent), v::view_date)));
        p.Put(name + " first cell", LocalDate(app::Of(month, v::view_start_date)));
        p.Put(name + " selection", app::Of(month, v::show_day_selection));
    };
    struct Row {
        const char* name;
        const char* frames;
        const char* setup;
        const char* date; // the view date after the row
        const char* selection;
    };
    // Today is 1 January 2026. Each row starts where the last one left the view.
    const Row rows[] = {
        {"entry", "", "", "2026-01-01", "1"},
        {"wheel down over the grid", "m 700 400 wd||", "", "2026-02-01", "0"},
        {"wheel up over the grid", "m 700 400 wu||", "", "2026-01-01", "0"},
        {"wheel over the header band", "m 700 91 wd||", "", "2026-01-01", "0"},
        {"wheel on the grid's top edge", "m 700 92 wd||", "", "2026-02-01", "0"},
        {"wheel over the side panel's strip", "m 500 400 wd||", "panel", "2026-02-01", "0"},
        {"wheel over a folded panel's strip", "m 500 400 wu||", "panel folded", "2026-01-01", "0"},
        {"wheel left of the grid", "m 214 400 wd||", "", "2026-01-01", "0"},
        {"wheel on the grid's left edge", "m 215 400 wd||", "", "2026-02-01", "0"},
        {"wheel with a dialog open", "m 700 400 wd||", "dialog", "2026-02-01", "0"},
        {"wheel with a pop-up showing an event", "m 700 400 wd||", "popup", "2026-02-01", "0"},
        {"forward", "m 365 45|d|u||", "", "2026-03-01", "0"},
        {"back", "m 325 45|d|u||", "", "2026-02-01", "0"},
        {"Today from another month", "m 260 45|d|u||", "", "2026-01-01", "1"},
        {"Today in today's month", "m 260 45|d|u||", "", "2026-01-01", "1"},
        {"a burst of pointer events", "m 700 400|b|u wd||", "", "2026-02-01", "0"},
    };
    for (const Row& row : rows) driver->Add(row.name, row.frames, row.setup);
    Result r = RunPlanner(Run(driver, "Europe/Berlin"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " date"), row.date);
        EXPECT_EQ(r.First(std::string(row.name) + " selection"), row.selection);
    }
    EXPECT_EQ(r.First("Today from another month first cell"), "2025-12-28");
    EXPECT_EQ(r.First("forward first cell"), "2026-03-01");
}

// [SECTION] The grid's picture, and visits that leak nothing

namespace {
// What a point of the last frame shows, against the colour it should: "ok", or the colour seen.
// A line or an outline may fall on either pixel beside its exact position, so `spread` also
// accepts the neighbours along x.
std::string Shows(int x, int y, int colour, int spread = 0) {
    qf::Ctx c = C();
    const V frame = FrameSurface(c);
    for (int dx = -spread; dx <= spread; ++dx)
        if (PixelOf(c, frame, x + dx, y) == (colour & 0xFFFFFF)) return "ok";
    return Hex(PixelOf(c, frame, x, y));
}
// Pixels of a square that are not the background.
int Inked(int x, int y, int size) {
    qf::Ctx c = C();
    const V frame = FrameSurface(c);
    const int background = G(v::primary).i32() & 0xFFFFFF;
    int n = 0;
    for (int dy = 0; dy < size; ++dy)
        for (int dx = 0; dx < size; ++dx) n += PixelOf(c, frame, x + dx, y + dy) != background;
    return n;
}
struct Grid {
    int x, y;
};
Grid Origin() {
    const V month(app::ob_month);
    return {app::Of(month, v::x).i32(), app::Of(month, v::y).i32()};
}
// The grid made 700 x 600 with a 60-pixel header: cells of 100 x 100.
void SquareCells() {
    const V month(app::ob_month);
    Set(month, {{&v::w, 700}, {&v::h, 600}, {&v::header_h, 60}, {&v::update, true}});
}
int Ink() {
    return G(v::primary_inverse).i32();
}
int Accent() {
    return G(v::accent).i32();
}
} // namespace

// The grid's picture on 1 January 2026 in Berlin (a Thursday, cell 4 of the grid from 28
// December), read back from the frame: lines, hatching, the today mark, the three colours of day
// numbers, the weekday names, the title, an overflow label with its hover patch, the selected day's
// frame, and the picture again after a resize and after its surface is lost.
TEST_F(PlannerTest, TheMonthGridsPicture) {
    const std::string folder = m_saveArea;
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    auto frames = [](int n) { return [n, k = std::make_shared<int>(0)] { return ++*k >= n; }; };
    run.hook = Play({
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr},
        {[] {
             SquareCells();
             // Day 10 (7 January) is crowded: a row past those shown is taken, 5 items do not fit.
             const V month(app::ob_month);
             V fill = app::Of(month, v::calendar_fill), count = app::Of(month, v::calendar_overflow_count);
             qf::SetIndex(fill, 10, app::bi::power(C(), 2, app::Of(month, v::items_max_shown)));
             qf::SetIndex(count, 10, 5);
             app::SetOf(month, v::calendar_fill, fill);
             app::SetOf(month, v::calendar_overflow_count, count);
             PushMouse(SDL_MOUSEMOTION, 200, 10);
         },
         frames(3),
         [folder](Probe& p) {
             const auto [x, y] = Origin();
             qf::Ctx c = C();
             p.Put("background", Shows(x + 150, y + 280, G(v::primary).i32()));
             p.Put("vertical line", Shows(x + 100, y + 250, Ink(), 1));
             p.Put("horizontal line", Shows(x + 150, y + 300, Ink()) == "ok" || Shows(x + 150, y + 299, Ink()) == "ok"
                                          ? std::string("ok")
                                          : std::string("missing"));
             p.Put("hatched sunday", std::to_string(Inked(x + 40, y + 240, 20) > 0));
             p.Put("hatched saturday", std::to_string(Inked(x + 640, y + 240, 20) > 0));
             p.Put("plain monday", std::to_string(Inked(x + 140, y + 240, 20)));
             p.Put("today mark", Shows(x + 402, y + 35, Accent()));
             p.Put("other month's number", Shows(x + 5, y + 5, 0x808080));
             p.Put("shown month's number", Shows(x + 505, y + 5, Ink()));
             p.Put("today's number",
                   Shows(x + 405, y + 5, qf::CallScript(c, &qfl_Script_sc_text_color, G(v::accent)).i32()));
             p.Put("weekday name", Shows(x + 50, y - 15, Ink()));
             p.Put("title", Shows(444, 45, Accent()));
             p.Put("overflow label", Shows(x + 345, y + 105, G(v::blue).i32()));
             p.Put("selected frame", Shows(x + 450, y, Accent()));
             p.Put("crowded number", Shows(x + 305, y + 108, Ink()));
             surfaceSave(c, FrameSurface(c), (folder + "/month.png").c_str());
         }},
        {[] {
             const auto [x, y] = Origin();
             PushMouse(SDL_MOUSEMOTION, x + 350, y + 110);
         },
         frames(2),
         [](Probe& p) {
             const auto [x, y] = Origin();
             p.Put("hover patch", Shows(x + 305, y + 108, G(v::primary).i32()));
         }},
        {[] {
             const auto [x, y] = Origin();
             PushMouse(SDL_MOUSEMOTION, x + 600, y + 400);
             PushMouse(SDL_MOUSEWHEEL, 0, -1);
         },
         frames(2), nullptr},
        {[] { PushMouse(SDL_MOUSEWHEEL, 0, 1); }, frames(3),
         [](Probe& p) {
             const auto [x, y] = Origin();
             p.Put("frame after a month change", Shows(x + 450, y, G(v::primary).i32()));
         }},
        {[] { windowSize(C(), 1000, 600); }, [] { return qf::BuiltinGet(C(), v::room_width) == V(1000); }, nullptr},
        {nullptr, nullptr,
         [](Probe& p) {
             const V month(app::ob_month);
             const V surface = app::Of(month, v::surface);
             p.Put("resized", Show(surfaceWidth(C(), surface)) + "x" + Show(surfaceHeight(C(), surface)) + " for " +
                                  Show(app::Of(month, v::w)) + "x" +
                                  Show(app::Of(month, v::h) + app::Of(month, v::header_h)));
         },
         3},
        {[] {
             SquareCells();
             freeSurface(C(), app::Of(V(app::ob_month), v::surface));
         },
         frames(3),
         [](Probe& p) {
             const auto [x, y] = Origin();
             p.Put("lost: vertical line", Shows(x + 100, y + 250, Ink(), 1));
             p.Put("lost: shown month's number", Shows(x + 505, y + 5, Ink()));
         }},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    for (const char* key : {"background", "vertical line", "horizontal line", "today mark", "other month's number",
                            "shown month's number", "today's number", "weekday name", "title", "overflow label",
                            "selected frame", "crowded number", "hover patch", "frame after a month change",
                            "lost: vertical line", "lost: shown month's number"})
        EXPECT_EQ(r.First(key), "ok") << key;
    EXPECT_EQ(r.First("hatched sunday"), "1");
    EXPECT_EQ(r.First("hatched saturday"), "1");
    EXPECT_EQ(r.First("plain monday"), "0");
    EXPECT_EQ(r.First("resized"), "790x568 for 790x568");
}

// Twenty visits of the month room: what a visit makes is freed when it ends. Grid numbers are
// taken again from the lowest free one, so every visit gets the first visit's back; surface
// numbers are never taken again, so the last visit's surface is gone once the room is left.
TEST_F(PlannerTest, VisitsOfTheMonthRoomLeakNothing) {
    Launch run = BoxFontRun();
    std::vector<Scenario> steps;
    auto surface = std::make_shared<V>();
    for (int visit = 0; visit < 20; ++visit) {
        steps.push_back({[] {
                             SignedIn(true);
                             app::bi::room_goto(C(), app::RoomMonth);
                         },
                         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr});
        steps.push_back({nullptr, nullptr,
                         [visit, surface](Probe& p) {
                             const V month(app::ob_month);
                             *surface = app::Of(month, v::surface);
                             if (visit == 0 || visit == 19)
                                 p.Put("grids " + std::to_string(visit),
                                       Show(app::Of(month, v::event_list)) + " " +
                                           Show(app::Of(month, v::month_calendar_grid)));
                         },
                         2});
        steps.push_back({[] { app::bi::room_goto(C(), app::RoomYear); },
                         [] { return app::CurrentRoom(C()) == V(app::RoomYear); },
                         [visit, surface](Probe& p) {
                             if (visit == 19) p.Put("last surface after", app::bi::surface_exists(C(), *surface));
                         }});
    }
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.First("grids 0"), "<none>");
    EXPECT_EQ(r.First("grids 19"), r.First("grids 0"));
    EXPECT_EQ(r.First("last surface after"), "0");
}

namespace {
int courseSaves = 0, savesAtEntry = 0;
// The item days of a course as offsets from 1 January 2026.
std::string PlannedDays(const V& course) {
    std::string out;
    const V items = app::Of(course, v::course_content);
    for (int k = 0; k < qf::Length(items); ++k) out += Show(At(At(items, k), 11) - Day(2026, 1, 1)) + " ";
    return out;
}
} // namespace

// A visit of the month room plans the courses, but saves them only when the plan moved their work:
// the first plan of a new course saves it, leaving and entering again saves nothing, and a visit
// after a change that moves the plan saves again.
TEST_F(PlannerTest, AVisitOfTheMonthRoomSavesOnlyAMovedPlan) {
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    auto course = std::make_shared<V>();
    // The saves are counted from the month room's entry on (the year room plans and saves on its own).
    auto enter = [](int room) -> Scenario {
        return {[room] {
                    savesAtEntry = courseSaves;
                    app::bi::room_goto(C(), room);
                },
                [room] { return app::CurrentRoom(C()) == V(room); }, nullptr};
    };
    auto listed = [course] {
        // The side panel lists the course the scheduler plans in this room.
        app::SetOf(V(app::ob_calendar_course_selector), v::list, Array({Array({0, 0, *course})}));
        app::SetOf(V(app::ob_persistent_events), v::uninitiated, true);
        qf::Ctx c = C();
        for (qf::With w(c, V(app::ob_month)); w.next();) app::bi::event_user(c, 0);
    };
    run.hook = Play({
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr},
        {[course, listed] {
             sched::Reset();
             const auto day = [](int d) { return app::Num(Day(2026, 1, d)) - sched::Base(); };
             *course = sched::NewCourse(
                 {"automatic", day(5), day(25), {sched::Item(60, day(8)), sched::Item(60, day(15)), sched::Item(60)}});
             Set(*course, {{&v::order, 0}, {&v::color, 0x00A000}, {&v::bars_only, false}, {&v::show, true}});
             app::sched::SaveCoursesHook = [](const qf::Ctx&) { ++courseSaves; };
             listed();
         },
         nullptr,
         [course](Probe& p) {
             p.Put("first plan", std::to_string(courseSaves - savesAtEntry) + " saves, days " + PlannedDays(*course));
         },
         2},
        enter(app::RoomYear),
        enter(app::RoomMonth),
        {listed, nullptr,
         [course](Probe& p) {
             p.Put("a second visit",
                   std::to_string(courseSaves - savesAtEntry) + " saves, days " + PlannedDays(*course));
         },
         2},
        enter(app::RoomYear),
        // Outside the month room the course ends five days sooner: its plan moves at the next visit.
        {[course] { app::SetOf(*course, v::course_end, Day(2026, 1, 20)); }, nullptr, nullptr, 1},
        enter(app::RoomMonth),
        {listed, nullptr,
         [course](Probe& p) {
             p.Put("a visit after a change",
                   std::to_string(courseSaves - savesAtEntry) + " saves, days " + PlannedDays(*course));
         },
         2},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("first plan"), "1 saves, days 7 14 24 ");
    EXPECT_EQ(r.First("a second visit"), "0 saves, days 7 14 24 ");
    EXPECT_EQ(r.First("a visit after a change"), "1 saves, days 7 14 19 ");
}

// [SECTION] The rebuild, the event bars and the course items

namespace {
using app::Is;
using app::Num;
// A calendar record for the month tests: shown, of side-panel order 0, in a colour of its own.
V MonthCalendar(const char* unique, int colour, bool google = false) {
    V calendar = NewCalendar(unique, unique);
    Set(calendar, {{&v::order, 0}, {&v::color, colour}, {&v::google, google}, {&v::show, true}});
    return calendar;
}
// The grid bars as "title:readonly:row" in row order, and whether each is laid out.
std::string Bars() {
    qf::Ctx c = C();
    std::map<int, std::string> byRow;
    for (qf::With w(c, V(app::ob_month_calendar_event)); w.next();) {
        if (qf::BuiltinGet(c, v::object_index) != V(app::ob_month_calendar_event)) continue;
        const V pieces = app::M(c, v::draw_array);
        const bool placed = At(At(pieces, 0), 0) != V(-1);
        const int row = app::M(c, v::calendar_event_index).get().i32();
        byRow[row] += Show(app::M(c, v::title)) + ":" + (Is(app::M(c, v::readonly)) ? "ro" : "rw") + ":" +
                      std::to_string(row) + (placed ? "" : "(not placed)") + " ";
    }
    std::string out;
    for (const auto& [row, text] : byRow) out += text;
    return out;
}
} // namespace

// The rebuild that each month change runs, played by the wheel (down and up again, so back to
// January 2026) over stores of rows set up before each row: bars for the rows in view of shown
// calendars, each refreshed in place, written back before the store is read, and read-only by the
// event, the calendar and the account's permissions. There is no course, so the bars are laid
// out by the scheduler's pass all the same.
TEST_F(WidgetTest, TheMonthRebuild) {
    auto driver = MonthDriver();
    struct Calendars {
        V plain, hidden, impactful, neutral, google;
    };
    auto calendars = std::make_shared<Calendars>();
    driver->scene = [calendars](const qf::Ctx& c, const std::string& setup, Roles&) {
        std::vector<V> made;
        if (calendars->plain.undefined()) {
            calendars->plain = MonthCalendar("plain", 0xFF0000);
            calendars->hidden = MonthCalendar("hidden", 0x00FF00);
            app::SetOf(calendars->hidden, v::show, false);
            calendars->impactful = MonthCalendar("impactful", 0x0000FF);
            calendars->neutral = MonthCalendar("neutral", 0x00FFFF);
            calendars->google = MonthCalendar("feed", 0xFF00FF, true);
        }
        const Calendars& k = *calendars;
        const V d = Day(2026, 1, 7), start = Day(2025, 12, 28);
        auto row = [](double first, double last, const char* title, const V& calendar, bool save = true) {
            V r = Row(first, last, 0, 1439, title, "", calendar);
            qf::SetIndex(r, 8, save);
            return r;
        };
        // Each row starts from no bars, so that read-only flags come from this row's rules alone.
        if (!HasWord(setup, "keep")) app::bi::instance_destroy(c, app::ob_month_calendar_event);
        V accounts = G(v::accounts), account = At(accounts, 0);
        qf::SetIndex(account, 2, !HasWord(setup, "teacher"));
        app::SetG(v::loaded_student_from_teacher, HasWord(setup, "viewed"));
        V permissions = qf::NewArray();
        for (int i = 0; i < 10; ++i) qf::SetIndex(permissions, i, HasWord(setup, "allowed"));
        app::SetG(v::permissions, permissions);
        if (HasWord(setup, "view")) {
            V short9 = Array({start, start, 0, 0, "short", "", k.plain, false});
            V text = Array({"x", start, 0, 0, "text", "", k.plain, false, true});
            V course = Make(app::ob_files); // an instance, but no calendar record
            made.push_back(course);
            SetRows(Array({row(Num(start), Num(start), "first day", k.plain),
                           row(Num(start) - 5, Num(start), "ends on the first day", k.plain),
                           row(Num(start) + 42, Num(start) + 43, "after the last day", k.plain),
                           row(Num(start) - 1, Num(start) + 60, "over all days", k.plain),
                           row(Num(d), Num(d), "hidden", k.hidden), row(-1, Num(d), "deleted", k.plain), short9, text,
                           row(Num(d), Num(d), "no calendar", course)}));
        } else if (HasWord(setup, "rules")) {
            SetRows(Array({row(Num(d), Num(d), "plain", k.plain), row(Num(d), Num(d), "unsaved", k.plain, false),
                           row(Num(d), Num(d), "impactful", k.impactful), row(Num(d), Num(d), "neutral", k.neutral),
                           row(Num(d), Num(d), "feed", k.google)}));
        } else if (HasWord(setup, "edit")) {
            // The bars of the last row, changed as a drag or the pop-up would change them.
            qf::Ctx w = c;
            for (qf::With b(w, V(app::ob_month_calendar_event)); b.next();) {
                if (app::M(w, v::calendar_event_index) == V(0)) app::M(w, v::title) = "renamed";
                if (app::M(w, v::calendar_event_index) == V(1)) app::M(w, v::start_date) = -1;
            }
        }
        return made;
    };
    driver->after = [](const std::string& name, Probe& p, const Roles&) {
        p.Put(name + " bars", Bars());
        std::string titles;
        V rows = Rows();
        for (int i = 0; i < qf::Length(rows); ++i)
            titles += Show(At(At(rows, i), 4)) + "@" + (app::Num(At(At(rows, i), 0)) == -1 ? "-1 " : "0 ");
        p.Put(name + " store", titles);
    };
    struct Case {
        const char* name;
        const char* setup;
        const char* bars;
    };
    const Case cases[] = {
        {"what is in view", "view", "first day:rw:0 ends on the first day:rw:1 over all days:rw:3 "},
        {"a student without permissions", "rules", "plain:rw:0 unsaved:ro:1 impactful:ro:2 neutral:ro:3 feed:ro:4 "},
        {"a student with permissions", "rules allowed",
         "plain:rw:0 unsaved:ro:1 impactful:rw:2 neutral:rw:3 feed:ro:4 "},
        {"a teacher viewing a student", "rules viewed",
         "plain:rw:0 unsaved:ro:1 impactful:rw:2 neutral:rw:3 feed:ro:4 "},
        {"a teacher's own account", "rules teacher", "plain:rw:0 unsaved:ro:1 impactful:rw:2 neutral:rw:3 feed:ro:4 "},
        {"written back before the store is read", "edit keep allowed",
         "renamed:rw:0 impactful:rw:2 neutral:rw:3 feed:ro:4 "},
    };
    for (const Case& k : cases) driver->Add(k.name, "m 700 400 wd|wu||", k.setup);
    Result r = RunPlanner(Run(driver, "Europe/Berlin"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Case& k : cases) EXPECT_EQ(r.First(std::string(k.name) + " bars"), k.bars) << k.name;
    EXPECT_EQ(r.First("written back before the store is read store"),
              "renamed@0 unsaved@-1 impactful@0 neutral@0 feed@0 ");
    EXPECT_EQ(r.First("what is in view store"), "first day@0 ends on the first day@0 after the last day@0 over all "
                                                "days@0 hidden@0 deleted@-1 short@0 text@0 no calendar@0 ");
}

namespace {
// Where piece k of the bar titled `title` lies in the room: x, y, width and the bar's height.
struct Piece {
    int x = 0, y = 0, w = 0, h = 0;
};
Piece PieceOf(const char* title, int k) {
    qf::Ctx c = C();
    const V month(app::ob_month);
    for (qf::With w(c, V(app::ob_month_calendar_event)); w.next();) {
        if (app::M(c, v::title).get() != V(title)) continue;
        if (qf::BuiltinGet(c, v::object_index) != V(app::ob_month_calendar_event)) continue; // a copy
        const V p = At(app::M(c, v::draw_array), k);
        return {Num(app::Of(month, v::x) + At(p, 0)) > 0 ? int(Num(app::Of(month, v::x) + At(p, 0))) : 0,
                int(Num(app::Of(month, v::y) - app::Of(month, v::header_h) + At(p, 1))), int(Num(At(p, 2))),
                int(Num(app::Of(app::M(c, v::calendar), v::event_height)))};
    }
    return {};
}
// The grid bar titled `title` moved to one day, and the month made again from the store.
void MoveBar(const char* title, const V& day) {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_month_calendar_event)); w.next();) {
        if (app::M(c, v::title).get() != V(title)) continue;
        app::M(c, v::start_date) = day;
        app::M(c, v::end_date) = day;
    }
    for (qf::With w(c, V(app::ob_month)); w.next();) app::bi::event_user(c, 0);
}
} // namespace

// Event bars painted into the grid on 1 January 2026 in Berlin, read back from the frame: the body
// in its calendar's colour, faded when past, the start grip (none when read-only), the arrow heads
// of an event across two weeks, the hover colour (also when the bar moves under a resting pointer
// and away from it), and the bars again after the grid's surface is lost.
TEST_F(PlannerTest, TheMonthsEventBars) {
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    auto frames = [](int n) { return [n, k = std::make_shared<int>(0)] { return ++*k >= n; }; };
    auto colour = std::make_shared<int>(0x804020);
    run.hook = Play({
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr},
        {[colour] {
             SquareCells();
             V calendar = MonthCalendar("plain", *colour);
             auto bar = [&](int y1, int m1, int d1, int y2, int m2, int d2, const char* title, bool save) {
                 V r = Row(Num(Day(y1, m1, d1)), Num(Day(y2, m2, d2)), 0, 1439, title, "", calendar);
                 qf::SetIndex(r, 8, save);
                 return r;
             };
             SetRows(Array({bar(2026, 1, 7, 2026, 1, 7, "", true), bar(2025, 12, 30, 2025, 12, 30, " ", true),
                            bar(2026, 1, 14, 2026, 1, 14, "  ", false), bar(2026, 1, 20, 2026, 1, 27, "   ", true)}));
             // A month forward and back again: the rebuild and the layout of the new geometry.
             const auto [x, y] = Origin();
             PushMouse(SDL_MOUSEMOTION, x + 600, y + 400);
             PushMouse(SDL_MOUSEWHEEL, 0, -1);
         },
         frames(2), nullptr},
        {[] { PushMouse(SDL_MOUSEWHEEL, 0, 1); }, frames(3),
         [colour](Probe& p) {
             qf::Ctx c = C();
             const int faded = app::bi::merge_colour(c, *colour, G(v::primary), 0.3).i32();
             const Piece a = PieceOf("", 0), past = PieceOf(" ", 0), fixed = PieceOf("  ", 0);
             const Piece first = PieceOf("   ", 0), second = PieceOf("   ", 1);
             const int mid = a.h / 2;
             p.Put("body", Shows(a.x + 20, a.y + mid, *colour));
             p.Put("start grip", Shows(a.x + 4, a.y + mid, 0x808080, 1));
             p.Put("past body", Near(PixelOf(c, FrameSurface(c), past.x + 20, past.y + mid), faded, 2)
                                    ? std::string("ok")
                                    : Hex(PixelOf(c, FrameSurface(c), past.x + 20, past.y + mid)));
             p.Put("no grip when read-only", Shows(fixed.x + 4, fixed.y + mid, *colour));
             p.Put("right arrow tip", Shows(first.x + first.w - 2, first.y + mid, *colour));
             p.Put("beside the right arrow", Shows(first.x + first.w - 2, first.y + 1, G(v::primary).i32()));
             p.Put("left arrow tip", Shows(second.x + 2, second.y + mid, *colour));
             p.Put("beside the left arrow", Shows(second.x + 2, second.y + 1, G(v::primary).i32()));
             PushMouse(SDL_MOUSEMOTION, a.x + 30, a.y + mid);
         }},
        {nullptr, frames(3),
         [colour](Probe& p) {
             const Piece a = PieceOf("", 0);
             const int selected = qf::CallScript(C(), &qfl_Script_sc_color_selected, *colour).i32();
             p.Put("hovered body", Shows(a.x + 20, a.y + a.h / 2, selected));
             MoveBar("", Day(2026, 1, 8));
         }},
        // The pointer rests while the bar moves away from it and back under it: the hover follows
        // the layout without a pointer motion.
        {nullptr, frames(3),
         [colour](Probe& p) {
             const Piece a = PieceOf("", 0);
             p.Put("moved from under the pointer", Shows(a.x + 20, a.y + a.h / 2, *colour));
             MoveBar("", Day(2026, 1, 7));
         }},
        {nullptr, frames(3),
         [](Probe& p) {
             const Piece a = PieceOf("", 0);
             const int selected = qf::CallScript(C(), &qfl_Script_sc_color_selected, 0x804020).i32();
             p.Put("moved under the resting pointer", Shows(a.x + 20, a.y + a.h / 2, selected));
             PushMouse(SDL_MOUSEMOTION, 5, 700);
         }},
        {[] { freeSurface(C(), app::Of(V(app::ob_month), v::surface)); }, frames(4),
         [colour](Probe& p) {
             const Piece a = PieceOf("", 0);
             p.Put("body after the surface is lost", Shows(a.x + 20, a.y + a.h / 2, *colour));
         }},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* key :
         {"body", "start grip", "past body", "no grip when read-only", "right arrow tip", "beside the right arrow",
          "left arrow tip", "beside the left arrow", "hovered body", "moved from under the pointer",
          "moved under the resting pointer", "body after the surface is lost"})
        EXPECT_EQ(r.First(key), "ok") << key;
}

// The hover under a pointer that jumps across cells and weeks in one frame, on 1 January 2026 in
// Berlin: a bar over three week rows lights all its pieces from any of them and goes plain when
// the pointer leaves for another bar or off the grid; a bar the rebuild adds (as a sync does) lights
// when the pointer then reaches it. A pointer move alone tests only what lies near it, so these are
// the moves that test could miss.
TEST_F(PlannerTest, TheHoverFollowsAPointerJumpingAcrossCellsAndWeeks) {
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    static constexpr int kColour = 0x804020;
    // Titles of blanks, which the test font draws no ink for.
    static constexpr const char *kLong = "", *kShort = " ", *kAdded = "  ";
    auto frames = [](int n) { return [n, k = std::make_shared<int>(0)] { return ++*k >= n; }; };
    // Each piece's middle (past its start grip) as "lit", "plain" or the colour seen.
    auto looks = [](const char* title, int k) {
        const Piece piece = PieceOf(title, k);
        const int x = piece.x + 20, y = piece.y + piece.h / 2;
        qf::Ctx c = C();
        const int seen = PixelOf(c, FrameSurface(c), x, y) & 0xFFFFFF;
        if (seen == kColour) return std::string("plain");
        const int lit = qf::CallScript(c, &qfl_Script_sc_color_selected, kColour).i32() & 0xFFFFFF;
        return seen == lit ? std::string("lit") : Hex(seen);
    };
    auto onto = [](const char* title, int k) {
        const Piece piece = PieceOf(title, k);
        PushMouse(SDL_MOUSEMOTION, piece.x + 30, piece.y + piece.h / 2);
    };
    auto picture = [looks](Probe& p, const std::string& step, bool added) {
        std::string seen;
        for (int k = 0; k < 3; ++k) seen += looks(kLong, k) + " ";
        seen += looks(kShort, 0);
        if (added) seen += " " + looks(kAdded, 0);
        p.Put(step, seen);
    };
    struct Step {
        const char* name;
        std::function<void()> move;
        bool added;
    };
    // Days are counted in the planner, from 1 January.
    auto day = [] { return Num(Day(2026, 1, 1)); };
    const Step steps[] = {
        {"on the long bar's first week", [onto] { onto(kLong, 0); }, false},
        {"jumped to the short bar", [onto] { onto(kShort, 0); }, false},
        {"jumped to the long bar's third week", [onto] { onto(kLong, 2); }, false},
        {"jumped to its second week", [onto] { onto(kLong, 1); }, false},
        {"off the grid", [] { PushMouse(SDL_MOUSEMOTION, 5, 700); }, false},
        {"a bar added by the rebuild",
         [day] {
             V rows = app::Of(V(app::ob_persistent_events), v::calendar_event);
             qf::SetIndex(rows, qf::Length(rows), Row(day() + 27, day() + 27, 0, 1439, kAdded, "", At(At(rows, 0), 6)));
             SetRows(rows);
             qf::Ctx c = C();
             for (qf::With w(c, V(app::ob_month)); w.next();) app::bi::event_user(c, 0);
         },
         true},
        {"jumped onto the added bar", [onto] { onto(kAdded, 0); }, true},
        {"jumped back to the long bar", [onto] { onto(kLong, 2); }, true},
    };
    std::vector<Scenario> play = {
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr},
        {[day] {
             SquareCells();
             V calendar = MonthCalendar("plain", kColour);
             // Thursday 8 to Tuesday 20 January: three pieces, in three week rows.
             SetRows(Array({Row(day() + 7, day() + 19, 0, 1439, kLong, "", calendar),
                            Row(day() + 1, day() + 1, 0, 1439, kShort, "", calendar)}));
             qf::Ctx c = C();
             for (qf::With w(c, V(app::ob_month)); w.next();) app::bi::event_user(c, 0);
         },
         frames(3), nullptr},
    };
    for (const Step& step : steps)
        play.push_back({step.move, frames(3), [picture, step](Probe& p) { picture(p, step.name, step.added); }});
    run.hook = Play(play);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    const std::pair<const char*, const char*> expected[] = {
        {"on the long bar's first week", "lit lit lit plain"},
        {"jumped to the short bar", "plain plain plain lit"},
        {"jumped to the long bar's third week", "lit lit lit plain"},
        {"jumped to its second week", "lit lit lit plain"},
        {"off the grid", "plain plain plain plain"},
        {"a bar added by the rebuild", "plain plain plain plain plain"},
        {"jumped onto the added bar", "plain plain plain plain lit"},
        {"jumped back to the long bar", "lit lit lit plain plain"},
    };
    for (const auto& [step, seen] : expected) EXPECT_EQ(r.First(step), seen) << step;
}

// The hover of a pointer moving inside one day cell of 1 January 2026 in Berlin, where an all-day
// bar and a timed bar share the day: each lights only while the pointer is on it, to the last
// column a timed bar answers on (its width less its indent) and not one past it, and both stay
// plain over the day's free space. A move inside a cell tests only what reaches the pointer.
TEST_F(PlannerTest, TheHoverFollowsAPointerInsideOneDayCell) {
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    static constexpr int kColour = 0x804020;
    static constexpr const char *kWhole = "", *kTimed = " ";
    auto frames = [](int n) { return [n, k = std::make_shared<int>(0)] { return ++*k >= n; }; };
    // The middle of a bar's body right of its time text, as "lit", "plain" or the colour seen.
    auto looks = [](const char* title) {
        const Piece piece = PieceOf(title, 0);
        qf::Ctx c = C();
        const int seen = PixelOf(c, FrameSurface(c), piece.x + 60, piece.y + piece.h / 2) & 0xFFFFFF;
        if (seen == kColour) return std::string("plain");
        const int lit = qf::CallScript(c, &qfl_Script_sc_color_selected, kColour).i32() & 0xFFFFFF;
        return seen == lit ? std::string("lit") : Hex(seen);
    };
    // The pointer `dx` pixels right of the bar's left end, or of its right end, and `dy` below its top.
    auto to = [](const char* title, bool fromRight, int dx, int dy) {
        return [title, fromRight, dx, dy] {
            const Piece piece = PieceOf(title, 0);
            PushMouse(SDL_MOUSEMOTION, piece.x + (fromRight ? piece.w : 0) + dx, piece.y + dy);
        };
    };
    // The timed bar answers up to its width less the indent of 10, the all-day bar to its right end
    // and its bottom, both included.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"below both bars", to(kTimed, false, 30, 60)},   {"on the all-day bar", to(kWhole, false, 30, 5)},
        {"on the timed bar", to(kTimed, false, 30, 5)},   {"on the timed bar's last column", to(kTimed, true, -10, 5)},
        {"one column past it", to(kTimed, true, -9, 5)},  {"on the all-day bar's right end", to(kWhole, true, 0, 5)},
        {"one column past that", to(kWhole, true, 1, 5)}, {"below both bars again", to(kTimed, false, 50, 60)},
    };
    std::vector<Scenario> play = {
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr},
        {[] {
             SquareCells();
             V calendar = MonthCalendar("plain", kColour);
             const double day = Num(Day(2026, 1, 14));
             SetRows(
                 Array({Row(day, day, 0, 1439, kWhole, "", calendar), Row(day, day, 600, 660, kTimed, "", calendar)}));
             qf::Ctx c = C();
             for (qf::With w(c, V(app::ob_month)); w.next();) app::bi::event_user(c, 0);
         },
         frames(3), nullptr},
    };
    for (const auto& [name, move] : steps)
        play.push_back({move, frames(3), [looks, name = std::string(name)](Probe& p) {
                            p.Put(name, looks(kWhole) + " " + looks(kTimed));
                        }});
    run.hook = Play(play);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    const std::pair<const char*, const char*> expected[] = {
        {"below both bars", "plain plain"},      {"on the all-day bar", "lit plain"},
        {"on the timed bar", "plain lit"},       {"on the timed bar's last column", "plain lit"},
        {"one column past it", "plain plain"},   {"on the all-day bar's right end", "lit plain"},
        {"one column past that", "plain plain"}, {"below both bars again", "plain plain"},
    };
    for (const auto& [step, seen] : expected) EXPECT_EQ(r.First(step), seen) << step;
}

namespace {
// The room rectangle of the course item `k` of the test course: x, y, bar width and height.
Piece ItemAt(int k) {
    qf::Ctx c = C();
    const V month(app::ob_month);
    for (qf::With w(c, V(app::ob_month_course_event)); w.next();) {
        if (app::M(c, v::course_item) != V(k)) continue;
        const V x = app::Of(month, v::x) + app::M(c, v::draw_x);
        const V y = app::Of(month, v::y) - app::Of(month, v::header_h) + app::M(c, v::draw_y);
        return {int(Num(x)), int(Num(y)), int(Num(app::M(c, v::w).get() - app::M(c, v::indent).get())),
                int(Num(app::Of(app::M(c, v::course), v::event_height)))};
    }
    return {};
}
} // namespace

// Course items painted into the grid on 1 January 2026 in Berlin: the bar in the course's colour
// with a plain border, the red border of an overdue item, the square of an item with a due date,
// the overlay of an item whose progress is complete (entries above 1 count as 1), and the
// highlight under the pointer. The items are made as the scheduler makes them and laid out by
// the month's pass.
TEST_F(PlannerTest, TheMonthsCourseItems) {
    const std::string folder = m_saveArea;
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    auto frames = [](int n) { return [n, k = std::make_shared<int>(0)] { return ++*k >= n; }; };
    const int colour = 0x00A000;
    run.hook = Play({
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr},
        {[colour] {
             qf::Ctx c = C();
             SquareCells();
             PushMouse(SDL_MOUSEMOTION, 5, 700);
             V list = app::bi::ds_list_create(c);
             app::bi::ds_list_add(c, list, 3);
             const V full = app::bi::ds_list_write(c, list);
             app::bi::ds_list_destroy(c, list);
             V course = Make(app::ob_course);
             Set(course, {{&v::order, 0}, {&v::color, colour}, {&v::bars_only, false}});
             const V due = Day(2026, 1, 20);
             auto item = [](const V& dueDate, const V& progress) {
                 return Array({"", 0, 0, dueDate, 0, progress, -1});
             };
             app::SetOf(course, v::course_content,
                        Array({item(-1, ""), item(-1, ""), item(due, ""), item(-1, full), item(-1, "not a list")}));
             const std::pair<int, int> days[] = {{2026 * 10000 + 107, 0},
                                                 {2025 * 10000 + 1230, 1},
                                                 {2026 * 10000 + 114, 2},
                                                 {2026 * 10000 + 121, 3},
                                                 {2026 * 10000 + 128, 4}};
             for (auto [date, k] : days) {
                 V made = Make(app::ob_month_course_event);
                 Set(made, {{&v::start_date, Day(date / 10000, date / 100 % 100, date % 100)},
                            {&v::course, course},
                            {&v::course_item, k}});
             }
             // A bar made after the items paints after them, so after the complete item's overlay
             // has taken its own target and given the grid's back.
             V bar = Make(app::ob_month_calendar_event);
             Set(bar, {{&v::start_date, Day(2026, 1, 21)},
                       {&v::end_date, Day(2026, 1, 21)},
                       {&v::start_time, 0},
                       {&v::end_time, 1439},
                       {&v::title, "    "},
                       {&v::calendar, MonthCalendar("plain", 0xC04020)}});
             qf::CallScript(c, &qfl_Script_sc_ob_month_process_drawing);
         },
         frames(3),
         [colour, folder](Probe& p) {
             qf::Ctx c = C();
             const Piece plain = ItemAt(0), late = ItemAt(1), dated = ItemAt(2), done = ItemAt(3), odd = ItemAt(4);
             const int mid = plain.h / 2, primary = G(v::primary).i32();
             p.Put("item body", Shows(plain.x + 20, plain.y + mid, colour));
             p.Put("plain border", Shows(plain.x + 1, plain.y + mid, primary));
             p.Put("overdue border", Shows(late.x + 1, late.y + mid, 0x0000FF));
             // The icon, in grey mixed with the course's text colour, stands where the bar would be.
             const int icon = PixelOf(c, FrameSurface(c), dated.x + dated.w - dated.h / 2, dated.y + mid);
             p.Put("due-date icon", icon != colour ? std::string("ok") : Hex(icon));
             surfaceSave(c, FrameSurface(c), (folder + "/items.png").c_str());
             const int tint = app::bi::merge_colour(c, primary, colour, G(v::alpha_highlight)).i32();
             p.Put("overlay", Near(PixelOf(c, FrameSurface(c), done.x + 20, done.y + mid), tint, 2)
                                  ? std::string("ok")
                                  : Hex(PixelOf(c, FrameSurface(c), done.x + 20, done.y + mid)));
             p.Put("no overlay for a progress that is no list", Shows(odd.x + 20, odd.y + mid, colour));
             const Piece after = PieceOf("    ", 0);
             p.Put("a bar painted after an overlay", Shows(after.x + 20, after.y + after.h / 2, 0xC04020));
             PushMouse(SDL_MOUSEMOTION, plain.x + 30, plain.y + mid);
         }},
        {nullptr, frames(3),
         [colour](Probe& p) {
             const Piece plain = ItemAt(0);
             const int selected = qf::CallScript(C(), &qfl_Script_sc_color_selected, colour).i32();
             p.Put("highlighted item", Shows(plain.x + 20, plain.y + plain.h / 2, selected));
             PushMouse(SDL_MOUSEMOTION, 5, 700);
         }},
        // The plain item's progress becomes complete: its next paint shows the overlay.
        {[] {
             const V course = app::Of(V(app::ob_month_course_event), v::course);
             V items = app::Of(course, v::course_content), first = At(items, 0);
             qf::SetIndex(first, 5, At(At(items, 3), 5));
             qf::SetIndex(items, 0, first);
             app::SetOf(course, v::course_content, items);
             app::SetOf(V(app::ob_month), v::update, true);
         },
         frames(3),
         [colour](Probe& p) {
             qf::Ctx c = C();
             const Piece plain = ItemAt(0);
             const int tint = app::bi::merge_colour(c, G(v::primary), colour, G(v::alpha_highlight)).i32();
             const int at = PixelOf(c, FrameSurface(c), plain.x + 20, plain.y + plain.h / 2);
             p.Put("overlay after the progress changed", Near(at, tint, 2) ? std::string("ok") : Hex(at));
         }},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* key : {"item body", "plain border", "overdue border", "due-date icon", "overlay",
                            "no overlay for a progress that is no list", "a bar painted after an overlay",
                            "highlighted item", "overlay after the progress changed"})
        EXPECT_EQ(r.First(key), "ok") << key;
}

// Course items whose names are longer than their bars: the name is cut from its end so that it
// ends before the due-date or completion square, not under it. Read from the frame along the
// name's row (box glyphs 10 wide): the ink of the name runs from 11 pixels into the bar over whole
// glyphs, as many as the room left of the square holds, and stops before the square.
TEST_F(PlannerTest, AnItemsNameEndsBeforeItsSquare) {
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    auto frames = [](int n) { return [n, k = std::make_shared<int>(0)] { return ++*k >= n; }; };
    const int colour = 0x00A000;
    run.hook = Play({
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr},
        {[colour] {
             qf::Ctx c = C();
             SquareCells();
             PushMouse(SDL_MOUSEMOTION, 5, 700);
             V course = Make(app::ob_course);
             Set(course, {{&v::order, 0}, {&v::color, colour}, {&v::bars_only, false}});
             auto item = [](const char* name, const V& due, const V& done) {
                 return Array({name, 0, 0, due, 0, "", done});
             };
             const V due = Day(2026, 1, 20);
             app::SetOf(course, v::course_content,
                        Array({item("Assignment 10", due, -1), item("Assignment 11", -1, due),
                               item("Assignment 12", -1, -1), item("Essay", due, -1)}));
             const int days[] = {14, 15, 16, 21};
             for (int k = 0; k < 4; ++k) {
                 V made = Make(app::ob_month_course_event);
                 Set(made, {{&v::start_date, Day(2026, 1, days[k])},
                            {&v::title, At(At(app::Of(course, v::course_content), k), 0)},
                            {&v::course, course},
                            {&v::course_item, k}});
             }
             qf::CallScript(c, &qfl_Script_sc_ob_month_process_drawing);
         },
         frames(3),
         [](Probe& p) {
             qf::Ctx c = C();
             const int ink = qf::CallScript(c, &qfl_Script_sc_text_color, 0x00A000).i32() & 0xFFFFFF;
             const int M = int(app::Num(G(v::event_height_max)));
             for (int k = 0; k < 4; ++k) {
                 const Piece item = ItemAt(k);
                 const int y = item.y + 3;
                 int first = -1, last = -1;
                 // Between the bar's borders, drawn in the same colour as the name.
                 for (int x = item.x + 2; x < item.x + item.w - 1; ++x)
                     if (PixelOf(c, FrameSurface(c), x, y) == ink) {
                         if (first < 0) first = x;
                         last = x;
                     }
                 const int inked = last < 0 ? 0 : last + 1 - first;
                 // Whole glyphs, as many as the room holds: w - 22, less the square where there is one.
                 const int room = item.w + 10 - 22 - (k < 2 || k == 3 ? M : 0);
                 const int length = int(std::strlen(k == 3 ? "Essay" : "Assignment 10"));
                 const int expected = 10 * std::min(length, room / 10);
                 p.Put("item " + std::to_string(k),
                       std::to_string(inked) + (inked == expected ? " ok" : " expected " + std::to_string(expected)));
             }
         }},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (int k = 0; k < 4; ++k) {
        const std::string seen = r.First("item " + std::to_string(k));
        EXPECT_NE(seen.find(" ok"), std::string::npos) << k << ": " << seen;
    }
}

// A grid left idle reads no bar or item to find what asks to paint, so every way of asking must
// reach it: on 1 January 2026 in Berlin, the pointer off the grid, a bar's calendar and an item's
// course change colour, which shows only once the bar or item paints again; then each asks through
// another writer of `update`, and the next frames show the new colour. A hovered item asks in
// every frame without a write.
TEST_F(PlannerTest, AnIdleGridPaintsWhatAsksThroughEveryWriter) {
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    auto frames = [](int n) { return [n, k = std::make_shared<int>(0)] { return ++*k >= n; }; };
    static qf::Builtin<> variableInstanceSet{"variable_instance_set"};
    auto bar = [] { return V(app::ob_month_calendar_event); };
    auto item = [] { return V(app::ob_month_course_event); };
    // The one bar's or item's instance id.
    auto idOf = [](const V& object) {
        qf::Ctx c = C();
        V id;
        for (qf::With w(c, object); w.next();) id = qf::BuiltinGet(c, v::id);
        return id;
    };
    struct Writer {
        const char* name;
        std::function<void()> write;
        bool onItem = false;
        // Run a step later, when set: the write's second half (a bar brought back into play).
        std::function<void()> after = nullptr;
    };
    const Writer writers[] = {
        {"a member write in the bar's own event",
         [bar] {
             qf::Ctx c = C();
             for (qf::With w(c, bar()); w.next();) app::M(c, v::update) = true;
         }},
        {"the bar by its id, as a pop-up writes", [bar, idOf] { app::SetOf(idOf(bar()), v::update, true); }},
        {"every bar by their object, as a sync's refresh writes", [bar] { app::SetOf(bar(), v::update, true); }},
        {"a built-in setting it by name", [bar, idOf] { variableInstanceSet(C(), idOf(bar()), "update", 1); }},
        {"the layout pass, which repaints the grid",
         [] { qf::CallScript(C(), &qfl_Script_sc_ob_month_process_drawing); }},
        {"the bar asked while out of play, then brought back",
         [bar, idOf] {
             const V id = idOf(bar());
             app::bi::instance_deactivate_object(C(), id);
             app::SetOf(id, v::update, true);
         },
         false, [] { app::bi::instance_activate_object(C(), app::ob_month_calendar_event); }},
        {"the item by its id", [item, idOf] { app::SetOf(idOf(item()), v::update, true); }, true},
        {"a member write in the item's own event",
         [item] {
             qf::Ctx c = C();
             for (qf::With w(c, item()); w.next();) app::M(c, v::update) = true;
         },
         true},
    };
    auto shown = [](bool onItem, int colour) {
        if (!onItem) {
            const Piece a = PieceOf("", 0);
            return Shows(a.x + 20, a.y + a.h / 2, colour);
        }
        const Piece i = ItemAt(0);
        return Shows(i.x + 20, i.y + i.h / 2, colour);
    };
    auto colourOf = [](int k) { return 0x804020 + 0x100810 * (k + 1); };
    std::vector<Scenario> play = {
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr},
        {[] {
             SquareCells();
             PushMouse(SDL_MOUSEMOTION, 5, 700);
             V calendar = MonthCalendar("plain", 0x804020);
             SetRows(Array({Row(Num(Day(2026, 1, 7)), Num(Day(2026, 1, 7)), 0, 1439, "", "", calendar)}));
             qf::Ctx c = C();
             for (qf::With w(c, V(app::ob_month)); w.next();) app::bi::event_user(c, 0);
             V course = Make(app::ob_course);
             Set(course, {{&v::order, 0}, {&v::color, 0x00A000}, {&v::bars_only, false}});
             app::SetOf(course, v::course_content, Array({Array({"", 0, 0, -1, 0, "", -1})}));
             V made = Make(app::ob_month_course_event);
             Set(made, {{&v::start_date, Day(2026, 1, 14)}, {&v::course, course}, {&v::course_item, 0}});
             qf::CallScript(c, &qfl_Script_sc_ob_month_process_drawing);
         },
         frames(3), nullptr},
    };
    // A hovered item paints in every frame without a write: its course's new colour shows lit.
    play.push_back({[] {
                        const Piece i = ItemAt(0);
                        PushMouse(SDL_MOUSEMOTION, i.x + 30, i.y + i.h / 2);
                    },
                    frames(3), [item](Probe&) { app::SetOf(app::Of(item(), v::course), v::color, 0x2060C0); }});
    play.push_back({nullptr, frames(3), [](Probe& p) {
                        const Piece i = ItemAt(0);
                        const int lit = qf::CallScript(C(), &qfl_Script_sc_color_selected, 0x2060C0).i32();
                        p.Put("a hovered item, with no write", Shows(i.x + 20, i.y + i.h / 2, lit));
                        PushMouse(SDL_MOUSEMOTION, 5, 700);
                    }});
    // The colour each last showed: the bar's calendar's first colour and the item's course's.
    int last[2] = {0x804020, 0x2060C0};
    for (int k = 0; k < static_cast<int>(std::size(writers)); ++k) {
        const Writer& w = writers[k];
        const int colour = colourOf(k), was = last[w.onItem];
        last[w.onItem] = colour;
        play.push_back({[w, colour, bar, item] {
                            const V owner = app::Of(w.onItem ? item() : bar(), w.onItem ? v::course : v::calendar);
                            app::SetOf(owner, v::color, colour);
                        },
                        frames(3),
                        [w, was, shown](Probe& p) {
                            // Until it asks, the picture keeps what it last painted.
                            if (shown(w.onItem, was) != "ok")
                                p.Put(std::string(w.name) + " (before)", std::string("repainted"));
                            w.write();
                        }});
        if (w.after) play.push_back({nullptr, frames(3), [w](Probe&) { w.after(); }});
        play.push_back({nullptr, frames(3), [w, colour, shown](Probe& p) { p.Put(w.name, shown(w.onItem, colour)); }});
    }
    run.hook = Play(play);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    for (const Writer& w : writers) {
        EXPECT_EQ(r.First(w.name), "ok") << w.name;
        EXPECT_EQ(r.First(std::string(w.name) + " (before)"), "<none>") << w.name;
    }
    EXPECT_EQ(r.First("a hovered item, with no write"), "ok");
}

// [SECTION] Clicks on the grid and the day window

// Clicks and drags on the grid of January 2026 (Berlin, 1024 x 720: the grid from (214.8, 92),
// cells 115.6 x 104.7), as pushed pointer events: a new whole-day event on a free day in the
// calendar the account may fill, stretched by a drag across days, none on a bar, none for a
// student without permissions; the day window opened from a crowded day's label, laid out with the
// day's bars and kept inside the grid, then closed by a click elsewhere (which makes no event) or
// by its close box (at the right end of the title bar the opener placed, near (675, 188)).
TEST_F(WidgetTest, TheMonthGridsClicksAndItsDayWindow) {
    auto driver = MonthDriver();
    auto calendars = std::make_shared<std::pair<V, V>>();
    driver->scene = [calendars](const qf::Ctx& c, const std::string& setup, Roles&) {
        if (calendars->first.undefined()) {
            calendars->first = MonthCalendar("neutral", 0x00FFFF);
            calendars->second = MonthCalendar("impactful", 0x0000FF);
            app::SetG(v::neutral_id, calendars->first);
            app::SetG(v::impactful_id, calendars->second);
        }
        app::SetOf(V(app::ob_calendar_event_details), v::active_event, -4);
        app::SetOf(V(app::ob_persistent), v::ban_create_new_event, false);
        V account = At(G(v::accounts), 0);
        qf::SetIndex(account, 2, !HasWord(setup, "teacher"));
        app::SetG(v::loaded_student_from_teacher, false);
        V permissions = qf::NewArray();
        for (int i = 0; i < 10; ++i)
            qf::SetIndex(permissions, i, (i == 5 && HasWord(setup, "p5")) || (i == 6 && HasWord(setup, "p6")));
        app::SetG(v::permissions, permissions);
        if (HasWord(setup, "fresh")) {
            app::bi::instance_destroy(c, app::ob_month_calendar_event);
            // Six events on 7 January (cell 10), more than its rows show; one on the 20th.
            V rows = qf::NewArray();
            const double day = Num(Day(2026, 1, 7));
            for (int i = 0; i < 6; ++i)
                qf::SetIndex(rows, i,
                             Row(day, day, 0, 1439, ("busy " + std::to_string(i)).c_str(), "", calendars->first));
            qf::SetIndex(rows, 6,
                         Row(Num(Day(2026, 1, 20)), Num(Day(2026, 1, 20)), 0, 1439, "bar", "", calendars->first));
            SetRows(rows);
        }
        return std::vector<V>{};
    };
    driver->after = [calendars](const std::string& name, Probe& p, const Roles&) {
        qf::Ctx c = C();
        p.Put(name + " new", LocalRows(7));
        // A drag stretches the new bar; its row takes the dates at the next rebuild.
        const V made = app::Of(V(app::ob_calendar_event_details), v::active_event);
        p.Put(name + " bar", app::bi::instance_exists(c, made).truthy()
                                 ? LocalDate(app::Of(made, v::start_date)) + " " + LocalDate(app::Of(made, v::end_date))
                                 : std::string("none"));
        const V rows = Rows();
        const V last = qf::Length(rows) > 7 ? At(At(rows, qf::Length(rows) - 1), 6) : V(-4);
        p.Put(name + " calendar", last == calendars->first    ? std::string("neutral")
                                  : last == calendars->second ? "impactful"
                                                              : "none");
        const V window(app::ob_month_day_window), month(app::ob_month);
        int copies = 0;
        for (qf::With w(c, V(app::ob_month_calendar_event_day_window)); w.next();) ++copies;
        p.Put(name + " window", std::string(Is(app::Of(window, v::visible)) ? "open " : "closed ") +
                                    Show(app::Of(month, v::show_more)) + " copies " + std::to_string(copies));
        const double bottom = Num(app::Of(window, v::y) + app::Of(window, v::h));
        const double gridBottom = Num(app::Of(month, v::y) + app::Of(month, v::h));
        p.Put(name + " inside", std::string(bottom <= gridBottom + 1e-9 ? "yes" : "no"));
        p.Put(name + " window y", Show(app::Of(window, v::y)));
        // Rows made here are taken away again, so that each row starts from the seven.
        if (qf::Length(rows) > 7) {
            for (qf::With w(c, V(app::ob_month_calendar_event)); w.next();)
                if (app::M(c, v::calendar_event_index) >= V(7)) app::bi::instance_destroy(c);
            V kept = qf::NewArray();
            for (int i = 0; i < 7; ++i) qf::SetIndex(kept, i, At(rows, i));
            SetRows(kept);
        }
    };
    struct Case {
        const char* name;
        const char* frames;
        const char* setup;
        const char* made; // the new rows
        const char* calendar;
        const char* window;
    };
    const char* none = "";
    const Case cases[] = {
        {"the bars laid out", "m 960 500 wd|wu||", "fresh p6", none, "none", "closed -1 copies 0"},
        {"a click on a free day", "m 727 350|d|u||", "p6", "2026-01-15 0 2026-01-15 1439 ||(flags);", "neutral",
         "closed -1 copies 0"},
        {"a drag to a later day", "m 727 350|d|m 740 350|m 960 350|m 961 350|u||", "p6",
         "2026-01-15 0 2026-01-15 1439 ||(flags);", "neutral", "closed -1 copies 0"},
        {"a drag to an earlier day", "m 727 350|d|m 720 350|m 500 350|m 499 350|u||", "p6",
         "2026-01-15 0 2026-01-15 1439 ||(flags);", "neutral", "closed -1 copies 0"},
        {"a click on a bar", "m 480 434|d|u||", "p6", none, "none", "closed -1 copies 0"},
        {"a student with neither permission", "m 727 350|d|u||", "", none, "none", "closed -1 copies 0"},
        {"a student with permission 5 only", "m 727 350|d|u||", "p5", "2026-01-15 0 2026-01-15 1439 ||(flags);",
         "impactful", "closed -1 copies 0"},
        {"a teacher", "m 727 350|d|u||", "teacher", "2026-01-15 0 2026-01-15 1439 ||(flags);", "neutral",
         "closed -1 copies 0"},
        {"the crowded day's label", "m 619 204|d|u||", "p6", none, "none", "open 10 copies 6"},
        {"a click elsewhere closes it", "m 960 500|d|u||", "p6", none, "none", "closed -1 copies 0"},
        {"the label again", "m 619 204|d|u||", "p6", none, "none", "open 10 copies 6"},
        {"a click in the close box", "m 675 188|d|u||", "p6", none, "none", "closed -1 copies 0"},
    };
    for (const Case& k : cases) driver->Add(k.name, k.frames, k.setup);
    Result r = RunPlanner(Run(driver, "Europe/Berlin"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(r.First(std::string(k.name) + " new"), k.made);
        EXPECT_EQ(r.First(std::string(k.name) + " calendar"), k.calendar);
        EXPECT_EQ(r.First(std::string(k.name) + " window"), k.window);
    }
    EXPECT_EQ(r.First("the crowded day's label inside"), "yes");
    EXPECT_EQ(r.First("a click on a free day bar"), "2026-01-15 2026-01-15");
    EXPECT_EQ(r.First("a drag to a later day bar"), "2026-01-15 2026-01-17");
    EXPECT_EQ(r.First("a drag to an earlier day bar"), "2026-01-13 2026-01-15");
}

// The day window over a crowded 7 January (cell 10, its label at (619, 204) on the grid above) read
// back from the frame: its title bar, its body and the first copy in front of it, then the same
// probes after its title bar is dragged 40 pixels up (copies move with it). Then the bad input: the
// day emptied while the window is open (the window stays, empty, as high as a window of no rows,
// and the next click elsewhere closes it), and sixty events on the one day (the rows past the last
// pile in it, the overflow count holds every event below the rows shown, and the window stays
// inside the grid, laid out by one scheduler pass).
TEST_F(WidgetTest, TheDayWindowsPictureAndBadInput) {
    auto driver = MonthDriver();
    auto neutral = std::make_shared<V>();
    constexpr int kCopyColour = 0x2080E0;
    auto passes = std::make_shared<unsigned long long>(0);
    driver->scene = [neutral, passes](const qf::Ctx& c, const std::string& setup, Roles&) {
        if (neutral->undefined()) {
            *neutral = MonthCalendar("neutral", kCopyColour);
            app::SetG(v::neutral_id, *neutral);
        }
        app::SetOf(V(app::ob_calendar_event_details), v::active_event, -4);
        app::SetOf(V(app::ob_persistent), v::ban_create_new_event, true);
        const double day = Num(Day(2026, 1, 7));
        const int count = HasWord(setup, "six") ? 6 : HasWord(setup, "sixty") ? 60 : 0;
        if (count > 0) {
            app::bi::instance_destroy(c, app::ob_month_calendar_event);
            V rows = qf::NewArray();
            for (int i = 0; i < count; ++i)
                qf::SetIndex(rows, i, Row(day, day, 0, 1439, ("busy " + std::to_string(i)).c_str(), "", *neutral));
            SetRows(rows);
        }
        *passes = app::sched::Passes;
        if (HasWord(setup, "empty")) {
            // What the details pop-up's delete does to each of the day's events: the row marked,
            // its bar gone, the view's refresh armed.
            V rows = Rows();
            for (int i = 0; i < qf::Length(rows); ++i) {
                V row = At(rows, i);
                qf::SetIndex(row, 0, -1);
            }
            app::bi::instance_destroy(c, app::ob_month_calendar_event);
            app::SetOf(V(app::ob_month), v::only_redraw, false);
            app::SetAlarmOf(app::ob_month, 10, 1);
        }
        return std::vector<V>{};
    };
    driver->after = [passes](const std::string& name, Probe& p, const Roles&) {
        qf::Ctx c = C();
        p.Put(name + " scheduler passes", std::to_string(app::sched::Passes - *passes));
        const V window(app::ob_month_day_window), month(app::ob_month);
        const int x = Num(app::Of(window, v::x)), y = Num(app::Of(window, v::y)), w = Num(app::Of(window, v::w)),
                  h = Num(app::Of(window, v::h));
        int copies = 0;
        std::string copy = "no copy";
        for (qf::With in(c, V(app::ob_month_calendar_event_day_window)); in.next();) {
            if (copies++ > 0) continue;
            const V piece = At(app::M(c, v::draw_array), 0);
            const V half = app::Of(app::M(c, v::calendar), v::event_height) / V(2);
            copy =
                Shows(Num(At(piece, 0)) + 5, Num(At(piece, 1) + app::M(c, v::day_window_y_offset) + half), kCopyColour);
        }
        p.Put(name + " window",
              std::string(Is(app::Of(window, v::visible)) ? "open" : "closed") + " copies " + std::to_string(copies));
        p.Put(name + " y", std::to_string(y));
        if (!Is(app::Of(window, v::visible))) return;
        p.Put(name + " title bar", Shows(x + w / 2, y + 3, Accent()));
        const int hm = Num(G(v::height_mid));
        p.Put(name + " body", Shows(x + 3, y + (h + hm) / 2, G(v::primary).i32()));
        p.Put(name + " copy", copy);
        const double rowH = Num(G(v::event_height_min)) + 2, E = Num(G(v::event_height_max));
        p.Put(name + " height in rows", Show(V((Num(app::Of(window, v::h)) - E - 30) / rowH)));
        p.Put(name + " bottom", Num(app::Of(window, v::y) + app::Of(window, v::h)) <=
                                        Num(app::Of(month, v::y) + app::Of(month, v::h)) + 1e-9
                                    ? std::string("inside")
                                    : std::string("below the grid"));
        const int shown = Num(app::Of(month, v::items_max_shown));
        p.Put(name + " overflow", Show(At(app::Of(month, v::calendar_overflow_count), 10)) + " of " +
                                      std::to_string(copies) + " with " + std::to_string(shown) + " rows shown");
    };
    driver->Add("opened", "wd|wu|m 619 204|d|u|m 1000 700||", "six");
    driver->Add("dragged up", "m 600 185|d|m 600 179|m 600 145|u|m 1000 700||");
    driver->Add("the day emptied", "||", "empty");
    driver->Add("a click elsewhere", "m 960 500|d|u||");
    driver->Add("sixty rebuilt", "wd|wu||", "sixty");
    driver->Add("sixty opened", "m 619 204|d|u|m 1000 700||");
    Result r = RunPlanner(Run(driver, "Europe/Berlin"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("opened window"), "open copies 6");
    EXPECT_EQ(r.First("dragged up window"), "open copies 6");
    for (const char* row : {"opened", "dragged up"}) {
        SCOPED_TRACE(row);
        for (const char* probe : {" title bar", " body", " copy"}) EXPECT_EQ(r.First(row + std::string(probe)), "ok");
        // The calendar's events are tall: two rows each.
        EXPECT_EQ(r.First(row + std::string(" height in rows")), "12");
    }
    EXPECT_EQ(std::stoi(r.First("dragged up y")) - std::stoi(r.First("opened y")), -40);
    EXPECT_EQ(r.First("the day emptied window"), "open copies 0");
    EXPECT_EQ(r.First("the day emptied height in rows"), "0");
    EXPECT_EQ(r.First("the day emptied body"), "ok");
    EXPECT_EQ(r.First("a click elsewhere window"), "closed copies 0");
    EXPECT_EQ(r.First("sixty opened window"), "open copies 60");
    // One pass lays out all sixty copies.
    EXPECT_EQ(r.First("sixty opened scheduler passes"), "1");
    // Rows past the 24th pile in the last one, a tall event there reaching into a 26th.
    EXPECT_EQ(r.First("sixty opened height in rows"), "26");
    EXPECT_EQ(r.First("sixty opened bottom"), "inside");
    const std::string overflow = r.First("sixty opened overflow");
    const int shown = std::stoi(overflow.substr(overflow.rfind("with ") + 5));
    // Shown are the events whose lower row lies in the rows shown: rows 0, 2, 4 ... below shown - 1.
    const int fits = shown / 2;
    EXPECT_EQ(overflow, std::to_string(60 - fits) + " of 60 with " + std::to_string(shown) + " rows shown");
}

// [SECTION] Dragging event bars
namespace {
// The store's rows from `first` on as "start end" local dates, ";" after each.
std::string RowDates(int first, int count) {
    std::string out;
    const V rows = Rows();
    for (int i = first; i < first + count && i < qf::Length(rows); ++i)
        out += LocalDate(At(At(rows, i), 0)) + " " + LocalDate(At(At(rows, i), 1)) + ";";
    return out;
}
} // namespace

// Bars dragged on the grid of January 2026 (Berlin, 1024 x 720: the grid from (214.8, 92), cells
// 115.6 x 104.7, grips 20 wide). "trip" (13-15 Jan) lies in week row 2 from x 447 to 791 at y 321
// to 343; "long" (9-12 Jan) goes on from row 1 into row 2 (x 215 to 444 there); "locked" (22 Jan)
// is read-only. Each row's dates are read back from the event store, where every step writes them.
TEST_F(WidgetTest, DraggingTheMonthsEventBars) {
    auto driver = MonthDriver();
    auto neutral = std::make_shared<V>();
    driver->scene = [neutral](const qf::Ctx& c, const std::string& setup, Roles&) {
        if (neutral->undefined()) {
            *neutral = MonthCalendar("neutral", 0x00FFFF);
            app::SetG(v::neutral_id, *neutral);
        }
        app::SetOf(V(app::ob_calendar_event_details), v::active_event, -4);
        app::SetOf(V(app::ob_calendar_event_details), v::opened_from, -4);
        // No new event from a press on a free spot: only the bars act here. A teacher may move
        // every event but the one whose row says it is not to be changed.
        app::SetOf(V(app::ob_persistent), v::ban_create_new_event, true);
        V account = At(G(v::accounts), 0);
        qf::SetIndex(account, 2, false);
        if (HasWord(setup, "fresh")) {
            app::bi::instance_destroy(c, app::ob_month_calendar_event);
            const auto day = [](int d) { return Num(Day(2026, 1, d)); };
            V locked = Row(day(22), day(22), 0, 1439, "locked", "", *neutral);
            qf::SetIndex(locked, 8, false);
            V rows = Array({Row(day(13), day(15), 0, 1439, "trip", "", *neutral),
                            Row(day(9), day(12), 0, 1439, "long", "", *neutral), locked,
                            Row(day(5), day(7), 0, 1439, "span", "", *neutral)});
            // Six more on the 7th, more than its cell shows: its label opens the day window.
            for (int i = 0; i < 6; ++i)
                qf::SetIndex(rows, 4 + i,
                             Row(day(7), day(7), 0, 1439, ("busy " + std::to_string(i)).c_str(), "", *neutral));
            if (HasWord(setup, "narrow")) {
                // Cells 40 wide: a one-day bar's grips overlap in its middle.
                qf::SetIndex(rows, 10, Row(day(20), day(20), 0, 1439, "short", "", *neutral));
                Set(V(app::ob_month), {{&v::w, 280}, {&v::update, true}});
            }
            SetRows(rows);
        }
        return std::vector<V>{};
    };
    driver->after = [](const std::string& name, Probe& p, const Roles&) {
        p.Put(name + " rows", RowDates(0, 3));
        p.Put(name + " short", RowDates(10, 1));
        p.Put(name + " span", RowDates(3, 1));
        p.Put(name + " dragging", Show(app::Of(V(app::ob_month), v::dragging)));
        p.Put(name + " window", Show(app::Of(V(app::ob_month), v::show_more)));
        const V details(app::ob_calendar_event_details);
        const V shown = app::Of(details, v::active_event);
        const V month(app::ob_month);
        p.Put(name + " corner",
              std::string(app::Of(details, v::x) == app::Of(month, v::x) + app::Of(month, v::w) - app::Of(details, v::w)
                              ? "right edge"
                              : "not at the right edge") +
                  (app::Of(details, v::y) == app::Of(month, v::y) + app::Of(month, v::h) - app::Of(details, v::h)
                       ? ", bottom edge"
                       : ", not at the bottom edge"));
        p.Put(name + " details", app::bi::instance_exists(C(), shown).truthy()
                                     ? Show(app::Of(shown, v::title)) + " piece " +
                                           Show(app::Of(details, v::draw_array)) +
                                           (app::Of(details, v::opened_from) == shown ? " from itself" : " elsewhere")
                                     : std::string("none"));
    };
    struct Case {
        const char* name;
        const char* frames;
        const char* rows; // trip; long; locked
    };
    const char* untouched = "2026-01-13 2026-01-15;2026-01-09 2026-01-12;2026-01-22 2026-01-22;";
    const Case cases[] = {
        {"the start grip to an earlier day", "m 452 332|d|m 440 332|m 380 332|u||",
         "2026-01-12 2026-01-15;2026-01-09 2026-01-12;2026-01-22 2026-01-22;"},
        {"the start past the end", "m 452 332|d|m 470 332|m 600 460|u||",
         "2026-01-15 2026-01-15;2026-01-09 2026-01-12;2026-01-22 2026-01-22;"},
        {"the end grip to a later day", "m 776 332|d|m 790 332|m 960 332|u||",
         "2026-01-13 2026-01-17;2026-01-09 2026-01-12;2026-01-22 2026-01-22;"},
        {"the end before the start", "m 776 332|d|m 760 332|m 380 250|u||",
         "2026-01-13 2026-01-13;2026-01-09 2026-01-12;2026-01-22 2026-01-22;"},
        {"the body by two days, then within the day", "m 620 332|d|m 630 332|m 850 332|m 900 332|u||",
         "2026-01-15 2026-01-17;2026-01-09 2026-01-12;2026-01-22 2026-01-22;"},
        {"a continued piece's left end moves it all", "m 220 332|d|m 230 332|m 380 332|u||",
         "2026-01-13 2026-01-15;2026-01-10 2026-01-13;2026-01-22 2026-01-22;"},
        {"beyond the grid's corners", "m 452 332|d|m 470 332|m 0 0|u||",
         "2025-12-28 2026-01-15;2026-01-09 2026-01-12;2026-01-22 2026-01-22;"},
        {"a read-only bar", "m 700 437|d|m 720 437|m 960 437|u||", untouched},
        {"a press that misses", "m 620 390|d|m 630 390|m 850 390|u||", untouched},
        {"a click on a bar", "m 600 332|d|u||", untouched},
        {"a click on a read-only bar", "m 700 437|d|u||", untouched},
        {"ten thousand events in one frame", "m 620 332|b|m 630 332|m 850 332|u||",
         "2026-01-15 2026-01-17;2026-01-09 2026-01-12;2026-01-22 2026-01-22;"},
        // The label of the 7th opens the day window over column 3 (x 557 to 682, y 178 to 396),
        // where "span" (5-7 Jan, x 331 to 675 at y 216 to 238, no indent as it lasts all day) has
        // its copy.
        {"the end grip over the day window", "m 619 204|d|u|m 665 227|d|m 671 227|m 740 260|u||", untouched},
        {"the body over the day window", "m 619 204|d|u|m 600 227|d|m 610 227|m 900 260|u||", untouched},
        {"the label alone", "m 619 204|d|u||", untouched},
        // Cells 40 wide: "short" (20 Jan) lies from x 295.8, 38 wide; its grips share x 314 to 315.
        {"a narrow bar's overlapping grips", "m 315 437|d|m 321 437|m 270 437|u||", untouched},
    };
    // The wheel down and up again makes the bars anew from the fresh rows.
    for (const Case& k : cases)
        driver->Add(k.name, std::string("wd|wu|") + k.frames,
                    std::string("fresh") + (std::string(k.name).find("narrow") != std::string::npos ? " narrow" : ""));
    Result r = RunPlanner(Run(driver, "Europe/Berlin"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(r.First(std::string(k.name) + " rows"), k.rows);
        EXPECT_EQ(r.First(std::string(k.name) + " dragging"), "-1");
    }
    // Both grips arm; the move then changes the start only.
    EXPECT_EQ(r.First("a narrow bar's overlapping grips short"), "2026-01-19 2026-01-20;");
    EXPECT_EQ(r.First("the label alone window"), "10");
    EXPECT_EQ(r.First("the label alone span"), "2026-01-05 2026-01-07;");
    // Over the window the grid bar arms itself from its copy's place; the drop closes the window.
    EXPECT_EQ(r.First("the end grip over the day window span"), "2026-01-05 2026-01-08;");
    EXPECT_EQ(r.First("the end grip over the day window window"), "-1");
    EXPECT_EQ(r.First("the body over the day window span"), "2026-01-07 2026-01-09;");
    EXPECT_EQ(r.First("a click on a bar details"), "trip piece 0 from itself");
    EXPECT_EQ(r.First("a click on a read-only bar details"), "locked piece 0 from itself");
    EXPECT_EQ(r.First("the body by two days, then within the day details"), "none");
}

// [SECTION] Dragging course items
namespace {
// The course items as "item:day" (days from the base day, in the order of the course), with
// "(dragging)" on the one whose drag goes on.
std::string Items() {
    qf::Ctx c = C();
    std::map<int, std::string> byItem;
    for (qf::With w(c, V(app::ob_month_course_event)); w.next();)
        byItem[app::M(c, v::course_item).get().i32()] =
            LocalDate(app::M(c, v::start_date)).substr(8) + (Is(app::M(c, v::change)) ? "(dragging)" : "");
    std::string out;
    for (const auto& [k, text] : byItem) out += std::to_string(k) + ":" + text + " ";
    return out;
}
constexpr int kCourseColour = 0x00A000, kBusyColour = 0x00FFFF;
// The course the drags below move, planned anew at the next rebuild: automatic (or "manual") from
// the 5th to the 25th, its items due on the 8th, the 15th, never and the 22nd. With "crowded", six
// events of January's `busyDay`, more than its cell shows: its label opens the day window.
V DraggedCourse(const std::string& setup, int busyDay) {
    sched::Reset();
    const auto day = [](int d) { return Num(Day(2026, 1, d)) - sched::Base(); };
    V course = sched::NewCourse(
        {HasWord(setup, "manual") ? "manual" : "automatic",
         day(5),
         day(25),
         {sched::Item(60, day(8)), sched::Item(60, day(15)), sched::Item(60), sched::Item(60, day(22))}});
    Set(course, {{&v::order, 0}, {&v::color, kCourseColour}, {&v::bars_only, false}, {&v::show, true}});
    // The side panel's list names the courses the scheduler plans; the next rebuild plans anew.
    app::SetOf(V(app::ob_calendar_course_selector), v::list, Array({Array({0, 0, course})}));
    app::SetOf(V(app::ob_persistent_events), v::uninitiated, true);
    if (HasWord(setup, "crowded")) {
        V calendar = MonthCalendar("neutral", kBusyColour);
        app::SetG(v::neutral_id, calendar);
        V rows = qf::NewArray();
        const double busy = Num(Day(2026, 1, busyDay));
        for (int i = 0; i < 6; ++i) qf::SetIndex(rows, i, Row(busy, busy, 0, 1439, "busy", "", calendar));
        SetRows(rows);
    }
    return course;
}
} // namespace

// Course items moved on the grid of January 2026 (Berlin, the grid as above, today the 1st). The
// automatic course runs from the 5th to the 25th; its items are due on the 8th, the 15th, never
// and the 22nd, and the scheduler shows them on the 8th, 15th, 19th and 22nd, 102 x 22 from
// x 678 (331 for the 19th) at the top of their day cells, the due-date square at their right end.
TEST_F(WidgetTest, DraggingTheMonthsCourseItems) {
    auto driver = MonthDriver();
    auto course = std::make_shared<V>();
    driver->scene = [course](const qf::Ctx&, const std::string& setup, Roles&) {
        const V details(app::ob_course_event_details);
        app::SetOf(details, v::active_event, -4);
        const bool huge = HasWord(setup, "huge");
        Set(details, {{&v::x, 0}, {&v::y, 0}, {&v::w, huge ? 2000 : 300}, {&v::h, huge ? 2000 : 200}});
        app::SetOf(V(app::ob_persistent), v::ban_create_new_event, true);
        V account = At(G(v::accounts), 0);
        qf::SetIndex(account, 2, HasWord(setup, "student"));
        app::SetG(v::loaded_student_from_teacher, false);
        app::SetG(v::permissions, Array({false, false, HasWord(setup, "p2")}));
        *course = DraggedCourse(setup, 14);
        return std::vector<V>{};
    };
    driver->after = [course](const std::string& name, Probe& p, const Roles&) {
        std::string due;
        const V items = app::Of(*course, v::course_content);
        for (int k = 0; k < qf::Length(items); ++k) {
            const V date = At(At(items, k), 3);
            due += (date == V(-1) ? std::string("-") : LocalDate(date).substr(8)) + " ";
        }
        p.Put(name + " due", due);
        p.Put(name + " items", Items());
        p.Put(name + " window", Show(app::Of(V(app::ob_month), v::show_more)));
        p.Put(name + " dragging", Show(app::Of(V(app::ob_month), v::dragging)) + " carried " +
                                      std::to_string(qf::Length(G(v::course_drag))));
        const V details(app::ob_course_event_details), shown = app::Of(details, v::active_event);
        const V month(app::ob_month);
        p.Put(name + " corner",
              std::string(app::Of(details, v::x) == app::Of(month, v::x) + app::Of(month, v::w) - app::Of(details, v::w)
                              ? "right edge"
                              : "not at the right edge") +
                  (app::Of(details, v::y) == app::Of(month, v::y) + app::Of(month, v::h) - app::Of(details, v::h)
                       ? ", bottom edge"
                       : ", not at the bottom edge"));
        p.Put(name + " details", app::bi::instance_exists(C(), shown).truthy()
                                     ? Show(app::Of(shown, v::course_item)) + " at " + Show(app::Of(details, v::x)) +
                                           "," + Show(app::Of(details, v::y))
                                     : std::string("none"));
    };
    struct Case {
        const char* name;
        const char* frames;
        const char* setup;
        const char* due; // the course's due dates, days of January
    };
    const char* untouched = "08 15 - 22 ";
    const Case cases[] = {
        {"an item to a later day", "m 700 332|d|m 710 332|m 950 350|u||", "", "08 17 - 22 "},
        {"two days, the second step taken by the item made anew", "m 700 332|d|m 710 332|m 830 350|m 950 350|u||", "",
         "08 17 - 22 "},
        {"past the next dated item", "m 700 332|d|m 710 332|m 950 460|u||", "", "08 22 - 22 "},
        {"before the previous dated item", "m 700 332|d|m 710 332|m 380 250|u||", "", "08 08 - 22 "},
        {"the last item past the course's end", "m 700 437|d|m 710 437|m 700 560|u||", "", "08 15 - 25 "},
        {"a manual course has no end", "m 700 437|d|m 710 437|m 700 560|u||", "manual", "08 15 - 29 "},
        {"an undated item gets the day it ends on", "m 350 437|d|m 360 437|m 480 460|u||", "", "08 15 20 22 "},
        {"beyond the grid's corner", "m 700 227|d|m 710 227|m 0 0|u||", "", "05 15 - 22 "},
        {"a student without the permission", "m 700 332|d|m 710 332|m 950 350|u||", "student", untouched},
        {"a student with the permission", "m 700 332|d|m 710 332|m 950 350|u||", "student p2", "08 17 - 22 "},
        {"a press that misses", "m 700 390|d|m 710 390|m 950 390|u||", "", untouched},
        {"a click on the due-date square", "m 770 332|d|u|||", "", "08 - - 22 "},
        {"a click on the item", "m 700 332|d|u||", "", untouched},
        {"a click on an undated item's square", "m 425 437|d|u||", "", untouched},
        {"a pop-up larger than the grid", "m 700 332|d|u||", "huge", untouched},
        // The window of the 14th (x 557 to 682) covers the left end of the 22nd's item in the grid.
        {"a press on the day window over another day's item", "m 619 306|d|u|m 680 437|d|m 686 437|m 700 560|u||",
         "crowded", untouched},
        {"the same press without the window", "m 680 437|d|m 686 437|m 700 560|u||", "", "08 15 - 25 "},
    };
    // The wheel down and up again makes the month's items anew for each row.
    for (const Case& k : cases) driver->Add(k.name, std::string("wd|wu|") + k.frames, k.setup);
    Result r = RunPlanner(Run(driver, "Europe/Berlin"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(r.First(std::string(k.name) + " due"), k.due);
        EXPECT_EQ(r.First(std::string(k.name) + " dragging"), "-1 carried 0");
    }
    // The undated item is planned again after the day the moved one now has.
    EXPECT_EQ(r.First("an item to a later day items"), "0:08 1:17 2:20 3:22 ");
    // The pop-up opens at the pointer and is placed below the item (22 high) one step later.
    EXPECT_EQ(r.First("a click on the item details"), "1 at 700,343");
    EXPECT_EQ(r.First("a click on an undated item's square details"), "2 at 425,448");
    EXPECT_EQ(r.First("an item to a later day details"), "none");
    // A pop-up wider than the grid ends at the grid's right edge, starting before it; its height is
    // its own once it is laid out.
    EXPECT_EQ(r.First("a pop-up larger than the grid corner"), "right edge, not at the bottom edge");
    EXPECT_EQ(r.First("a press on the day window over another day's item window"), "17");
}

// The day window of a crowded 15 January over the course above: the course item planned on the
// 15th (item 1) is drawn in front of the window, as the day's bar copies are, and each of them
// shows the highlight while the pointer rests on it, and only then. Bodies are probed 5 pixels
// from their left ends, left of their titles and between a copy's grips.
namespace {
// A point of the body of item 1 where the window shows it, and of the first copy; (-1, -1) when
// there is none.
std::pair<int, int> ItemInWindow() {
    qf::Ctx c = C();
    const V month(app::ob_month), window(app::ob_month_day_window);
    for (qf::With w(c, V(app::ob_month_course_event)); w.next();) {
        if (app::M(c, v::course_item) != V(1)) continue;
        const V offset = app::Of(window, v::y) - app::Of(window, v::y_start);
        const V x = app::Of(month, v::x) + app::M(c, v::draw_x) + V(5);
        const V y = app::Of(month, v::y) - app::Of(month, v::header_h) + app::M(c, v::draw_y) + offset +
                    app::Of(app::M(c, v::course), v::event_height) / V(2);
        return {int(Num(x)), int(Num(y))};
    }
    return {-1, -1};
}
std::pair<int, int> CopyInWindow() {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_month_calendar_event_day_window)); w.next();) {
        const V piece = At(app::M(c, v::draw_array), 0);
        const V y =
            At(piece, 1) + app::M(c, v::day_window_y_offset) + app::Of(app::M(c, v::calendar), v::event_height) / V(2);
        return {int(Num(At(piece, 0))) + 5, int(Num(y))};
    }
    return {-1, -1};
}
// "plain" or "lit" (the colour's highlight) for what the frame shows at a point, else the colour.
std::string Lit(std::pair<int, int> at, int colour) {
    qf::Ctx c = C();
    const int seen = PixelOf(c, FrameSurface(c), at.first, at.second) & 0xFFFFFF;
    if (seen == colour) return "plain";
    return seen == (qf::CallScript(c, &qfl_Script_sc_color_selected, colour).i32() & 0xFFFFFF) ? "lit" : Hex(seen);
}
} // namespace

TEST_F(WidgetTest, TheDayWindowsItemsAndCopiesUnderThePointer) {
    auto driver = MonthDriver();
    driver->scene = [](const qf::Ctx&, const std::string& setup, Roles&) {
        app::SetOf(V(app::ob_course_event_details), v::active_event, -4);
        app::SetOf(V(app::ob_calendar_event_details), v::active_event, -4);
        app::SetOf(V(app::ob_persistent), v::ban_create_new_event, true);
        if (HasWord(setup, "crowded")) DraggedCourse(setup, 15);
        return std::vector<V>{};
    };
    for (const auto& action : {std::pair{"item", &ItemInWindow}, std::pair{"copy", &CopyInWindow}})
        driver->actions[action.first] = [point = action.second](const qf::Ctx&) {
            const auto [x, y] = point();
            PushMouse(SDL_MOUSEMOTION, x, y);
        };
    driver->after = [](const std::string& name, Probe& p, const Roles&) {
        p.Put(name + " window", Show(app::Of(V(app::ob_month), v::show_more)));
        p.Put(name + " item", Lit(ItemInWindow(), kCourseColour));
        p.Put(name + " copy", Lit(CopyInWindow(), kBusyColour));
    };
    struct Case {
        const char* name;
        const char* frames;
        const char* item;
        const char* copy;
    };
    // The 15th's label, at the top of its cell (cell 18, x 677 to 793).
    const Case cases[] = {
        {"opened", "wd|wu|m 735 306|d|u|m 1000 700||", "plain", "plain"},
        {"the pointer on the item", "m 1000 700|do item||", "lit", "plain"},
        {"the pointer on a copy", "do copy||", "plain", "lit"},
        {"the pointer away", "m 1000 700||", "plain", "plain"},
    };
    for (const Case& k : cases) driver->Add(k.name, k.frames, k.name == cases[0].name ? "crowded" : "");
    Result r = RunPlanner(Run(driver, "Europe/Berlin"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(r.First(std::string(k.name) + " window"), "18");
        EXPECT_EQ(r.First(std::string(k.name) + " item"), k.item);
        EXPECT_EQ(r.First(std::string(k.name) + " copy"), k.copy);
    }
}

// [SECTION] Against the server
namespace {
int Queued(const char* file) {
    const V queue = app::Of(V(app::ob_persistent), v::upload_array);
    int n = 0;
    for (int i = 0; i < qf::Length(queue); ++i)
        if (std::string(Show(At(queue, i))).find(file) != std::string::npos) ++n;
    return n;
}
// Slot 3 (the due date) of each item in the course file "c1.course" of the account, as a day of
// January or "-" for none, read back as the course reads it.
std::string SavedDueDates(const std::string& folder) {
    qf::Ctx c = C();
    const std::string text = ReadFile(SaveFile(folder, "ann@example.org/c1.course"));
    const V map = app::bi::json_decode(c, text.c_str());
    if (map == V(-1)) return "unreadable " + text;
    const V content = app::bi::ds_map_find_value(c, map, "content");
    std::string out;
    for (int k = 0; k < 4; ++k) {
        const V item = app::bi::ds_map_find_value(c, content, std::to_string(k).c_str());
        const V due = app::bi::ds_list_find_value(c, item, 3);
        out += (due == V(-1) ? std::string("-") : LocalDate(due).substr(8)) + " ";
    }
    app::bi::ds_map_destroy(c, map);
    return out;
}
bool Drained() {
    return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0 && RepliesHandled();
}
// The centre of the grid cell of `day` (0 = the first shown day).
std::pair<int, int> CellCentre(int day) {
    const V month(app::ob_month);
    const double C = Num(app::Of(month, v::w)) / 7, R = Num(app::Of(month, v::h)) / 6;
    return {int(Num(app::Of(month, v::x)) + C * (day % 7) + C / 2),
            int(Num(app::Of(month, v::y)) + R * (day / 7) + R / 2)};
}
} // namespace

// From the sign-in on 1 January 2026 (Berlin): a bar dragged by its end grip writes its row at
// every step but uploads the calendars only once, at the drop; a course item dragged to another
// day and the due-date square of another go into the course file, on the server too; a click on a
// free day makes a new
// row and opens the details on it; then the wheel changes the month and the view file goes to the
// server with the new date.
TEST_F(PlannerTest, TheMonthViewAgainstTheServer) {
    ASSERT_EQ(m_server
                  ->Post("/php/login.php", "action=new&argument0=ann@example.org&argument1=Secret9&key=" +
                                               app::Settings_DefaultAccessKey())
                  .body,
              "USER CREATED");
    const std::string folder = m_saveArea;
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    auto frames = [](int n) { return [n, k = std::make_shared<int>(0)] { return ++*k >= n; }; };
    auto at = std::make_shared<std::pair<int, int>>();
    auto push = [at](Uint32 type, int dx = 0, int dy = 0) {
        return [at, type, dx, dy] { PushMouse(type, at->first + dx, at->second + dy); };
    };
    run.hook = Play({
        {[] { TypeAndSignIn("ann@example.org", "Secret9"); }, [] { return EventStoreOpen(); }, nullptr},
        {[] {
             V permissions = qf::NewArray();
             for (int i = 0; i < 10; ++i) qf::SetIndex(permissions, i, true);
             app::SetG(v::permissions, permissions);
             SetRows(Array({Row(Num(Day(2026, 1, 13)), Num(Day(2026, 1, 15)), 0, 1439, "trip", "", G(v::neutral_id))}));
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth) && Drained(); }, nullptr},
        // A course of the account, due on the 8th, the 15th, never and the 22nd, in the month room's
        // side panel; the deferred refresh plans it.
        {[] {
             const auto day = [](int d) { return app::Num(Day(2026, 1, d)) - sched::Base(); };
             V course = sched::NewCourse(
                 {"automatic",
                  day(5),
                  day(25),
                  {sched::Item(60, day(8)), sched::Item(60, day(15)), sched::Item(60), sched::Item(60, day(22))}});
             Set(course, {{&v::unique_id, "c1"}, {&v::order, 0}, {&v::color, 0x00A000}, {&v::show, true}});
             app::SetOf(V(app::ob_calendar_course_selector), v::list, Array({Array({0, 0, course})}));
             app::SetOf(V(app::ob_month), v::only_redraw, false);
             app::SetAlarmOf(app::ob_month, 10, 1);
         },
         [] { return app::bi::instance_exists(C(), app::ob_month_course_event).truthy() && Drained(); }, nullptr},
        {[at] {
             const Piece bar = PieceOf("trip", 0);
             *at = {bar.x + bar.w - 10 - 5, bar.y + bar.h / 2};
             PushMouse(SDL_MOUSEMOTION, at->first, at->second);
         },
         frames(2), nullptr},
        {push(SDL_MOUSEBUTTONDOWN), frames(2), nullptr},
        {push(SDL_MOUSEMOTION, 15), frames(2), nullptr},
        {[] {
             const auto [x, y] = CellCentre(20); // 17 January
             PushMouse(SDL_MOUSEMOTION, x, y);
         },
         frames(3),
         [folder](Probe& p) {
             p.Put("while dragged", RowDates(0, 1) + " queued " + std::to_string(Queued("calendar.events")));
             qf::Ctx c = C();
             surfaceSave(c, FrameSurface(c), (folder + "/month.png").c_str());
         }},
        {[] {
             const auto [x, y] = CellCentre(20);
             PushMouse(SDL_MOUSEBUTTONUP, x, y);
         },
         frames(1), [](Probe& p) { p.Put("dropped", std::to_string(Queued("calendar.events"))); }},
        {nullptr, [] { return Drained(); },
         [folder](Probe& p) {
             p.Put("after", RowDates(0, 1));
             p.Put("saved", ReadFile(SaveFile(folder, "ann@example.org/calendar.events")));
         }},
        // The item due on the 15th dragged to the 17th; the scheduler saves the course at each day.
        {[at] {
             const Piece item = ItemAt(1);
             *at = {item.x + 20, item.y + item.h / 2};
             PushMouse(SDL_MOUSEMOTION, at->first, at->second);
         },
         frames(2), nullptr},
        {push(SDL_MOUSEBUTTONDOWN), frames(2), nullptr},
        {push(SDL_MOUSEMOTION, 10), frames(2), nullptr},
        {[] {
             const auto [x, y] = CellCentre(20);
             PushMouse(SDL_MOUSEMOTION, x, y);
         },
         frames(3), nullptr},
        {[] {
             const auto [x, y] = CellCentre(20);
             PushMouse(SDL_MOUSEBUTTONUP, x, y);
         },
         [] { return Drained(); }, [folder](Probe& p) { p.Put("item moved", SavedDueDates(folder)); }},
        // A click on the due-date square of the item due on the 8th clears its date.
        {[at] {
             const Piece item = ItemAt(0);
             *at = {item.x + item.w - item.h / 2, item.y + item.h / 2};
             PushMouse(SDL_MOUSEMOTION, at->first, at->second);
             PushMouse(SDL_MOUSEBUTTONDOWN, at->first, at->second);
         },
         frames(2), nullptr},
        {push(SDL_MOUSEBUTTONUP), frames(3), nullptr},
        {nullptr, [] { return Drained(); },
         [folder](Probe& p) {
             p.Put("square", SavedDueDates(folder));
             p.Put("course file", ReadFile(SaveFile(folder, "ann@example.org/c1.course")));
         }},
        // A click on a free day, the 28th: a new row, and the details pop-up opened on its bar.
        {[] {
             const auto [x, y] = CellCentre(31);
             PushMouse(SDL_MOUSEMOTION, x, y);
             PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
         },
         frames(2), nullptr},
        {[] {
             const auto [x, y] = CellCentre(31);
             PushMouse(SDL_MOUSEBUTTONUP, x, y);
         },
         frames(2),
         [](Probe& p) {
             const V details(app::ob_calendar_event_details), made = app::Of(details, v::active_event);
             p.Put("new row", RowDates(1, 1) + " opened " + (app::Of(details, v::open).truthy() ? "1" : "0") + " on " +
                                  (app::bi::instance_exists(C(), made).truthy()
                                       ? LocalDate(app::Of(made, v::start_date)) + " row " +
                                             Show(app::Of(made, v::calendar_event_index))
                                       : std::string("nothing")));
             app::SetOf(details, v::active_event, -4);
         }},
        {[] {
             PushMouse(SDL_MOUSEMOTION, 600, 400);
             PushMouse(SDL_MOUSEWHEEL, 0, -1);
         },
         [] { return app::bi::date_get_month(C(), app::Of(V(app::ob_persistent), v::view_date)) == V(2) && Drained(); },
         [](Probe& p) {
             const V date = app::Of(V(app::ob_persistent), v::view_date);
             p.Put("view date", LocalDate(date, false) + " " + Show(date));
         }},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    // The view file on the server holds the month shown last: the view date, twice.
    const std::string date = r.First("view date");
    ASSERT_EQ(date.substr(0, 10), "2026-02-01");
    const std::string view = m_server->GetAccountFile("ann@example.org(Secret9)/view.info").body;
    const std::string number = date.substr(11);
    EXPECT_NE(view.find("\"RoomMonth\",1.0," + number + ".0," + number + ".0]"), std::string::npos) << view;
    EXPECT_EQ(r.First("while dragged"), "2026-01-13 2026-01-17; queued 0");
    EXPECT_EQ(r.First("dropped"), "1");
    EXPECT_EQ(r.First("after"), "2026-01-13 2026-01-17;");
    EXPECT_EQ(r.First("new row"), "2026-01-28 2026-01-28; opened 1 on 2026-01-28 row 1");
    EXPECT_EQ(r.First("item moved"), "08 17 - 22 ");
    EXPECT_EQ(r.First("square"), "- 17 - 22 ");
    const std::string courseFile = r.First("course file");
    EXPECT_EQ(m_server->GetAccountFile("ann@example.org(Secret9)/c1.course").body, Escaped(courseFile));
    // The server holds the dragged row as saved at the drop, and beside it the event the click on
    // the 28th made, which the pop-up saved later.
    const std::string saved = r.First("saved");
    EXPECT_NE(saved.find("trip"), std::string::npos) << saved;
    const std::string served = m_server->GetAccountFile("ann@example.org(Secret9)/calendar.events").body;
    EXPECT_NE(served.find("\"0\":[46035.0,46039.0,0.0,1439.0,\"trip\""), std::string::npos) << served;
    EXPECT_NE(served.find("\"1\":[46050.0,46050.0,"), std::string::npos) << served;
}
