// The year view: its first cell in three time zones, the year steps by buttons and wheel (their
// guards and the bound of the dates the view file keeps), the toggles, "Today", the clicks that
// open the month view, and the picture read back from the frame.
//
// Sections:
//   [SECTION] The first cell of the year
//   [SECTION] Buttons, wheel and clicks
//   [SECTION] The picture
#include "SchedulerFixture.h"
#include "WidgetFixture.h"
#include "WidgetPixels.h"

#include "app/calendar/CourseItems.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace planner_test;
using planner_test::sched::Case;

// [SECTION] The first cell of the year
namespace {
V Day(int y, int m, int d) {
    return app::WholeDay(C(), y, m, d);
}
std::string LocalDate(const V& date) {
    if (date.undefined()) return "none";
    qf::Ctx c = C();
    char text[48];
    // The last days of December 1969, in January 1970's first row, lie before the epoch: the date
    // built-ins take no date apart there, and the day is counted back from 1 January 1970.
    if (const double back = 25569 - std::round(app::Num(date)); back >= 1 && back <= 31) {
        std::snprintf(text, sizeof text, "1969-12-%02d", int(32 - back));
        return text;
    }
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", app::bi::date_get_year(c, date).i32(),
                  app::bi::date_get_month(c, date).i32(), app::bi::date_get_day(c, date).i32());
    // The first days of January 1970's grid lie before the epoch, where no date can be composed.
    if (app::Num(date) < 25569) return text;
    return std::string(text) + (app::WholeDayOf(c, date) == date ? "" : "(not whole)");
}

// January's cell 0 for a year whose 1 January falls on each weekday: a whole Sunday, with the 1st
// in the cell of its weekday.
std::vector<Case> FirstCellCases() {
    struct Row {
        const char* name;
        int year;
        const char* expected;
    };
    static const Row rows[] = {
        {"1 January on a Sunday", 2023, "2023-01-01 0 cell 0"}, {"on a Monday", 2024, "2023-12-31 0 cell 1"},
        {"on a Tuesday", 2019, "2018-12-30 0 cell 2"},          {"on a Wednesday", 2025, "2024-12-29 0 cell 3"},
        {"on a Thursday", 2026, "2025-12-28 0 cell 4"},         {"on a Friday", 2021, "2020-12-27 0 cell 5"},
        {"on a Saturday", 2022, "2021-12-26 0 cell 6"},
    };
    std::vector<Case> out;
    for (const Row& row : rows)
        out.push_back({row.name,
                       [y = row.year] {
                           const V start = app::items::YearStart(C(), Day(y, 7, 1) + V(0.75));
                           return LocalDate(start) + " " + sched::Num(app::bi::date_get_weekday(C(), start)) +
                                  " cell " + sched::Num(Day(y, 1, 1) - start);
                       },
                       row.expected});
    // East of UTC the local midnight of 1 January 1970 precedes the epoch; the day is still one.
    out.push_back({"1 January 1970", [] { return LocalDate(Day(1970, 1, 1)); }, "1970-01-01"});
    out.push_back(
        {"the view made in the room",
         [] {
             const V view = app::Of(V(app::ob_persistent), v::view_date);
             return std::string(
                 app::Of(V(app::ob_year), v::view_start_date) == app::items::YearStart(C(), view) ? "same" : "differs");
         },
         "same"});
    return out;
}
class YearZones : public PlannerTest, public ::testing::WithParamInterface<const char*> {};
} // namespace

TEST_P(YearZones, TheFirstCellOfTheYear) {
    sched::CheckCases(*this, NewRun(), GetParam(), app::RoomYear, FirstCellCases());
}
INSTANTIATE_TEST_SUITE_P(Zones, YearZones, ::testing::ValuesIn(sched::kZones), [](const auto& info) {
    std::string name = info.param;
    std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
    return name;
});

// [SECTION] Buttons, wheel and clicks
namespace {
V Year() {
    return V(app::ob_year);
}
double F(const V& target, const qf::Var& field) {
    return app::Num(app::Of(target, field));
}
std::pair<int, int> Centre(const qf::Var& widget) {
    const V id = app::Of(Year(), widget);
    return {int(F(id, v::x) + F(id, v::w) / 2), int(F(id, v::y) + F(id, v::h) / 2)};
}
// Month i's block: left edge and grid top in the room, as the view lays them out.
struct Block {
    double bx, gy, sw, sh;
};
Block MonthBlock(int i) {
    const double e = app::Num(G(v::event_height_max)), gap = app::Num(G(v::gap));
    const double sw = F(Year(), v::square_w), sh = F(Year(), v::square_h);
    return {F(Year(), v::x) + (i % 4) * (sw + gap), F(Year(), v::y) + (i / 4) * (sh + gap + 2 * e) + 2 * e, sw, sh};
}
// A press and release at a point the run computes.
void AddClick(GestureDriver& driver, const std::string& name, std::function<std::pair<int, int>()> where) {
    auto at = std::make_shared<std::pair<int, int>>(0, 0);
    driver.actions["press:" + name] = [where, at](const qf::Ctx&) {
        *at = where();
        PushMouse(SDL_MOUSEMOTION, at->first, at->second);
        PushMouse(SDL_MOUSEBUTTONDOWN, at->first, at->second);
    };
    driver.actions["release:" + name] = [at](const qf::Ctx&) { PushMouse(SDL_MOUSEBUTTONUP, at->first, at->second); };
    driver.actions["point:" + name] = [where](const qf::Ctx&) {
        const auto [x, y] = where();
        PushMouse(SDL_MOUSEMOTION, x, y);
    };
}
std::string Click(const std::string& name) {
    return "do press:" + name + "|do release:" + name + "||";
}

std::shared_ptr<GestureDriver> YearDriver() {
    auto driver = std::make_shared<GestureDriver>();
    driver->ready = [] {
        const V room = app::CurrentRoom(Controller());
        return room == V(app::RoomYear) || room == V(app::RoomMonth);
    };
    driver->prepare = [] {
        SignedIn(true);
        app::bi::room_goto(Controller(), app::RoomYear);
    };
    driver->scene = [](const qf::Ctx& c, const std::string& setup, Roles&) {
        std::vector<V> made;
        V date = Day(2026, 1, 1);
        if (HasWord(setup, "leap")) date = Day(2024, 2, 29);
        if (HasWord(setup, "y1971")) date = Day(1971, 2, 15);
        if (HasWord(setup, "y1970")) date = Day(1970, 2, 15);
        if (HasWord(setup, "y2999")) date = Day(2999, 12, 15);
        if (HasWord(setup, "y2024")) date = Day(2024, 6, 15);
        if (HasWord(setup, "march")) date = Day(2026, 3, 15);
        app::SetOf(V(app::ob_persistent), v::view_date, date);
        app::SetOf(V(app::ob_persistent), v::view_room, app::RoomYear);
        app::SetG(v::year_display_type, HasWord(setup, "skew") ? "skew" : "events");
        app::SetG(v::calendar_course_selector_show, !HasWord(setup, "folded"));
        // The view made again for the row's date; the row's frames start once it stands.
        app::bi::room_goto(c, app::RoomYear);
        return made;
    };
    auto panel = [](const qf::Ctx&) { app::SetOf(V(app::ob_calendar_course_selector), v::x, 400); };
    driver->actions["panel"] = panel;
    driver->actions["dialog"] = [](const qf::Ctx& c) { Create(c, app::ob_window_statement); };
    driver->after = [](const std::string& name, Probe& p, const Roles&) {
        const V keeper(app::ob_persistent);
        p.Put(name + " date", LocalDate(app::Of(keeper, v::view_date)));
        p.Put(name + " room", app::CurrentRoom(C()));
        p.Put(name + " view room", app::Of(keeper, v::view_room));
        if (!app::Exists(C(), app::ob_year)) return;
        p.Put(name + " first cell", LocalDate(app::Of(Year(), v::view_start_date)));
        p.Put(name + " selection", app::Of(Year(), v::show_day_selection));
        const V events = app::Of(Year(), v::toggle_event_count_id), skew = app::Of(Year(), v::toggle_skew_id);
        auto style = [](const V& b) {
            return (app::Of(b, v::color) == G(v::accent) ? std::string("plain") : std::string("filled")) +
                   (app::Of(b, v::outline) == V(-1) ? "" : " outlined");
        };
        p.Put(name + " toggles",
              app::Text(G(v::year_display_type)) + ": events " + style(events) + ", skew " + style(skew));
        p.Put(name + " courses", G(v::show_year_courses));
    };
    AddClick(*driver, "back", [] { return Centre(v::back_id); });
    AddClick(*driver, "forward", [] { return Centre(v::forward_id); });
    AddClick(*driver, "today", [] { return Centre(v::today_id); });
    AddClick(*driver, "skew", [] { return Centre(v::toggle_skew_id); });
    AddClick(*driver, "events", [] { return Centre(v::toggle_event_count_id); });
    AddClick(*driver, "courses", [] { return Centre(v::show_courses_id); });
    AddClick(*driver, "march_title", [] {
        const Block b = MonthBlock(2);
        return std::pair<int, int>{int(b.bx + b.sw / 2), int(b.gy - 10)};
    });
    // Cell 10 of March: row 1, column 3.
    AddClick(*driver, "march_day", [] {
        const Block b = MonthBlock(2);
        return std::pair<int, int>{int(b.bx + b.sw / 7 * 3.5), int(b.gy + b.sh / 6 * 1.5)};
    });
    AddClick(*driver, "shared_line", [] {
        const Block b = MonthBlock(0);
        return std::pair<int, int>{int(b.bx + 5), int(std::ceil(b.gy))};
    });
    AddClick(*driver, "right_edge", [] {
        const Block b = MonthBlock(5);
        return std::pair<int, int>{int(std::floor(b.bx + b.sw)), int(b.gy + b.sh / 12)};
    });
    AddClick(*driver, "bottom_edge", [] {
        const Block b = MonthBlock(5);
        return std::pair<int, int>{int(b.bx + 5), int(std::floor(b.gy + b.sh))};
    });
    AddClick(*driver, "gap", [] {
        const Block b = MonthBlock(0);
        return std::pair<int, int>{int(b.bx + b.sw) + 4, int(b.gy + 20)};
    });
    AddClick(*driver, "over_year", [] {
        const Block b = MonthBlock(5);
        return std::pair<int, int>{int(b.bx + 20), int(b.gy + 20)};
    });
    AddClick(*driver, "left_of_year", [] { return std::pair<int, int>{int(F(Year(), v::x)) - 3, 400}; });
    return driver;
}
} // namespace

// Today is 1 January 2026 (Berlin). Every row starts from the view made anew for its date.
TEST_F(WidgetTest, TheYearViewsButtonsWheelAndClicks) {
    auto driver = YearDriver();
    struct Row {
        const char* name;
        std::string frames;
        const char* setup;
        const char *date, *first, *room;
    };
    const std::string wait = "|||";
    const std::string month = std::to_string(app::RoomMonth), year = std::to_string(app::RoomYear);
    const Row rows[] = {
        {"entry", wait, "", "2026-01-01", "2025-12-28", year.c_str()},
        {"forward", wait + Click("forward"), "", "2027-01-01", "2026-12-27", year.c_str()},
        {"back", wait + Click("back"), "", "2025-01-01", "2024-12-29", year.c_str()},
        {"back from 29 February", wait + Click("back"), "leap", "2023-03-01", "2023-01-01", year.c_str()},
        {"forward from 29 February", wait + Click("forward"), "leap", "2025-03-01", "2024-12-29", year.c_str()},
        // Back to 1970, whose January grid starts in December 1969, as the month view reaches it;
        // no further.
        {"back in 1971", wait + Click("back"), "y1971", "1970-02-15", "1969-12-28", year.c_str()},
        {"back in 1970", wait + Click("back"), "y1970", "1970-02-15", "1969-12-28", year.c_str()},
        {"forward in 2999", wait + Click("forward"), "y2999", "2999-12-15", "2998-12-30", year.c_str()},
        {"wheel down over the year", wait + "do point:over_year|wd||", "", "2027-01-01", "2026-12-27", year.c_str()},
        {"wheel up over the year", wait + "do point:over_year|wu||", "", "2025-01-01", "2024-12-29", year.c_str()},
        {"wheel left of the year", wait + "do point:left_of_year|wd||", "", "2026-01-01", "2025-12-28", year.c_str()},
        {"wheel over the side panel", wait + "do panel|do point:over_year|wd||", "", "2026-01-01", "2025-12-28",
         year.c_str()},
        {"wheel over a folded panel", wait + "do panel|do point:over_year|wd||", "folded", "2027-01-01", "2026-12-27",
         year.c_str()},
        {"wheel with a dialog open", wait + "do dialog|do point:over_year|wd||", "", "2026-01-01", "2025-12-28",
         year.c_str()},
        {"Today from another year", wait + Click("today"), "y2024", "2026-01-01", "2025-12-28", year.c_str()},
        {"Today in the shown year", wait + Click("today"), "march", "2026-01-01", "2025-12-28", year.c_str()},
        {"a month's title", wait + Click("march_title"), "", "2026-03-01", "none", month.c_str()},
        {"a day", wait + Click("march_day"), "", "2026-03-11", "none", month.c_str()},
        // The line between January's title and its grid is both: the day of the first row wins.
        {"the shared line", wait + Click("shared_line"), "", "2025-12-28", "none", month.c_str()},
        {"a grid's right edge", wait + Click("right_edge"), "", "2026-06-06", "none", month.c_str()},
        {"a grid's bottom edge", wait + Click("bottom_edge"), "", "2026-07-11", "none", month.c_str()},
        {"the gap between months", wait + Click("gap"), "", "2026-01-01", "2025-12-28", year.c_str()},
        {"Skew", wait + Click("skew"), "", "2026-01-01", "2025-12-28", year.c_str()},
        {"Events", wait + Click("events"), "skew", "2026-01-01", "2025-12-28", year.c_str()},
        {"Show courses", wait + Click("courses"), "", "2026-01-01", "2025-12-28", year.c_str()},
    };
    for (const Row& row : rows) driver->Add(row.name, row.frames, row.setup);
    Result r = RunPlanner(Run(driver, "Europe/Berlin"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " date"), row.date);
        EXPECT_EQ(r.First(std::string(row.name) + " room"), row.room);
        if (std::string(row.first) != "none") {
            EXPECT_EQ(r.First(std::string(row.name) + " first cell"), row.first);
        }
    }
    // The outline shows from the start and after "Today", and goes off one step after a year step.
    EXPECT_EQ(r.First("entry selection"), "1");
    EXPECT_EQ(r.First("forward selection"), "0");
    EXPECT_EQ(r.First("Today in the shown year selection"), "1");
    // A day click keeps the month view as the view to return to.
    EXPECT_EQ(r.First("a day view room"), month);
    EXPECT_EQ(r.First("entry toggles"), "events: events plain, skew filled outlined");
    EXPECT_EQ(r.First("Skew toggles"), "skew: events filled outlined, skew plain");
    EXPECT_EQ(r.First("Events toggles"), "events: events plain, skew filled outlined");
    EXPECT_NE(r.First("Show courses courses"), r.First("entry courses"));
}

// [SECTION] The picture
namespace {
// The colour a heat cell of day `date` takes by the rules of the shown mode.
int HeatColour(const V& date) {
    qf::Ctx c = C();
    const V year = Year(), primary = G(v::primary);
    const V half = app::bi::merge_colour(c, primary, G(v::accent), 0.5);
    const int k = int(std::lround(app::Num(date - app::Of(year, v::view_start_date))));
    double t = 0;
    if (app::Text(G(v::year_display_type)) == "events") {
        const V fill = app::Of(year, v::calendar_fill_1);
        double most = 0;
        for (int i = 0; i < qf::Length(fill); ++i) most = std::max(most, app::Num(At(fill, i)));
        t = most > 0 ? app::Num(At(fill, k)) / most : 0;
    } else {
        const double s = app::Num(At(app::Of(year, v::calendar_fill_2), k));
        t = s != 0 ? s - 0.5 : 0;
    }
    return app::bi::merge_colour(c, primary, half, t).i32() & 0xFFFFFF;
}
// Cell d of January's grid in the room: its left and top edges.
std::pair<double, double> JanuaryCell(int d) {
    const Block b = MonthBlock(0);
    return {b.bx + b.sw / 7 * (d % 7), b.gy + b.sh / 6 * (d / 7)};
}
} // namespace

// January 2026 (Berlin, today the 1st, a Thursday: cell 4 of January's grid, which starts on 28
// December): an event on the 14th makes it the year's busiest day; a course runs from the 5th to
// the 25th. Each point is checked against the colour the drawing rules give it.
TEST_F(WidgetTest, TheYearViewsPicture) {
    auto driver = YearDriver();
    auto course = std::make_shared<V>();
    auto base = driver->scene;
    driver->scene = [base](const qf::Ctx& c, const std::string& setup, Roles& roles) {
        app::SetG(v::show_year_courses, HasWord(setup, "courses"));
        return base(c, setup, roles);
    };
    // Made once the row's view stands (the room made anew ends the records made in it); a year
    // forward and back then fills the view's arrays from them.
    driver->actions["data"] = [course](const qf::Ctx&) {
        sched::Reset();
        const auto day = [](int d) { return app::Num(Day(2026, 1, d)) - sched::Base(); };
        V busy = sched::Busy();
        app::SetOf(busy, v::show, true);
        SetRows(Array({Row(app::Num(Day(2026, 1, 14)), app::Num(Day(2026, 1, 14)), 600, 660, "Exam", "", busy)}));
        *course = sched::NewCourse({"automatic", day(5), day(25), {sched::Item(60, day(20))}});
        Set(*course, {{&v::order, 0}, {&v::color, 0x00A000}, {&v::show, true}, {&v::course_name, "Biology"}});
        app::SetOf(V(app::ob_calendar_course_selector), v::list, Array({Array({0, 0, *course})}));
    };
    const std::string folder = m_saveArea;
    driver->after = [folder](const std::string& name, Probe& p, const Roles&) {
        qf::Ctx c = C();
        const double e = app::Num(G(v::event_height_max));
        const Block b = MonthBlock(0);
        const double cw = b.sw / 7, ch = b.sh / 6;
        const int accent = G(v::accent).i32() & 0xFFFFFF, ink = G(v::primary_inverse).i32() & 0xFFFFFF;
        struct Point {
            const char* what;
            int x, y, expected;
        };
        std::vector<Point> points;
        // The 14th (cell 17): its heat in the cell's top-right corner, clear of lines and text.
        const auto [l14, t14] = JanuaryCell(17);
        points.push_back({"heat of the 14th", int(l14 + cw) - 4, int(t14) + 4, HeatColour(Day(2026, 1, 14))});
        const auto [l7, t7] = JanuaryCell(10);
        points.push_back({"heat of the 7th", int(l7 + cw) - 4, int(t7) + 4, HeatColour(Day(2026, 1, 7))});
        // Day numbers: the 28th of December in silver, the 7th in the text colour (solid glyphs).
        const auto [l0, t0] = JanuaryCell(0);
        points.push_back({"28 December's number", int(l0 + cw / 2) - 5, int(t0 + ch / 2), 0xC0C0C0});
        points.push_back({"the 7th's number", int(l7 + cw / 2) - 2, int(t7 + ch / 2), ink});
        // Today's triangle in the top-left corner of its cell, inside the selection outline.
        const auto [l1, t1] = JanuaryCell(4);
        points.push_back({"today's triangle", int(std::ceil(l1)) + 4, int(std::ceil(t1)) + 4, accent});
        points.push_back({"the selection outline", int(std::ceil(l1)) - 1, int(t1 + ch * 0.75), accent});
        const V forward = app::Of(Year(), v::forward_id), toggle = app::Of(Year(), v::toggle_event_count_id);
        points.push_back({"the year caption", int(std::floor(F(forward, v::x) + F(forward, v::w) + 5)) + 3,
                          int(std::floor(F(forward, v::y) + F(forward, v::h) / 2)), accent});
        points.push_back({"\"Heat Map:\"", int(F(toggle, v::x)) - 8, int(F(toggle, v::y) + e), accent});
        if (name == "skew weights") {
            // A weight of 1.5 takes the half-way mix of the background and the accent, the neutral
            // 1 the quarter mix, and a day without weights (0) the background.
            const V primary = G(v::primary), accent = G(v::accent);
            const V half = app::bi::merge_colour(c, primary, accent, 0.5);
            auto mix = [&](double t) { return app::bi::merge_colour(c, primary, half, t).i32() & 0xFFFFFF; };
            const auto [l8, t8] = JanuaryCell(11);
            points.push_back({"skew 1.5 on the 14th", int(l14 + cw) - 4, int(t14) + 4, mix(1)});
            points.push_back({"skew 1 on the 7th", int(l7 + cw) - 4, int(t7) + 4, mix(0.5)});
            points.push_back({"no skew on the 8th", int(l8 + cw) - 4, int(t8) + 4, primary.i32() & 0xFFFFFF});
        }
        if (HasWord(name, "courses")) {
            // Lane 0 of the 14th, the bottom bar of the cell.
            points.push_back({"the course bar", int(l14) + 4, int(t14 + ch) - 3, 0x00A000});
        }
        const V frame = FrameSurface(c);
        // The days off are hatched in the accent at the highlight's strength a over the heat: along
        // 14 pixels of a row near the top of Sunday 4 January (above its number) some pixels take
        // that blend, along the same row of Wednesday 7 January none. The line's alpha blends into
        // the surface's own alpha too (1 - a + a * a), so on the room's background of the same
        // colour the accent shows at a * (1 - a + a * a).
        auto hatched = [&](int cell, const V& date) {
            const auto [left, top] = JanuaryCell(cell);
            const double a = std::clamp(app::Num(G(v::alpha_highlight)) * 5, 0.0, 1.0);
            const int blend =
                app::bi::merge_colour(c, HeatColour(date), G(v::accent), a * (1 - a + a * a)).i32() & 0xFFFFFF;
            int hits = 0;
            for (int dx = 0; dx < 14; ++dx) hits += Near(PixelOf(c, frame, int(left) + 3 + dx, int(top) + 3), blend, 6);
            return hits;
        };
        p.Put(name + " hatched day off", V(hatched(7, Day(2026, 1, 4)) > 0));
        p.Put(name + " school day not hatched", V(hatched(10, Day(2026, 1, 7)) == 0));
        // March 2026 starts on a Sunday: its fifth line runs under the three days of row 4 that
        // are March's (29th to 31st), and stops there.
        auto inked = [&](double x, double y) {
            bool any = false;
            for (int dy = -1; dy <= 1; ++dy)
                any = any || Near(PixelOf(c, frame, int(x), int(std::floor(y)) + dy), ink, 6);
            return any;
        };
        const Block march = MonthBlock(2);
        const double y5 = march.gy + march.sh * 5 / 6, mw = march.sw / 7;
        p.Put(name + " fifth line under the 30th", V(inked(march.bx + 1.5 * mw, y5)));
        p.Put(name + " no fifth line under April", V(!inked(march.bx + 4.5 * mw, y5)));
        double most = 0;
        const V fill = app::Of(Year(), v::calendar_fill_1);
        for (int i = 0; i < qf::Length(fill); ++i) most = std::max(most, app::Num(At(fill, i)));
        p.Put(name + " busiest", sched::Num(most));
        for (const Point& pt : points) {
            const int got = PixelOf(c, frame, pt.x, pt.y);
            p.Put(name + " " + pt.what,
                  Hex(got) + (got == pt.expected ? " as the rules say" : " not " + Hex(pt.expected)));
        }
        std::string file = name;
        std::replace(file.begin(), file.end(), ' ', '_');
        surfaceSave(c, frame, (folder + "/year_" + file + ".png").c_str());
    };
    const std::string data = "|||do data|do point:over_year|wd||wu|||";
    driver->Add("events", data);
    driver->Add("skew", data + Click("skew") + "|");
    driver->Add("courses", data, "courses");
    // Weights written into the skew layer as the layout pass leaves them, then drawn.
    driver->actions["weights"] = [](const qf::Ctx&) {
        const V year = Year();
        V fill = qf::NewArray();
        for (int k = 0; k < 372; ++k) qf::SetIndex(fill, k, 0);
        const V start = app::Of(year, v::view_start_date);
        qf::SetIndex(fill, int(std::lround(app::Num(Day(2026, 1, 14) - start))), 1.5);
        qf::SetIndex(fill, int(std::lround(app::Num(Day(2026, 1, 7) - start))), 1);
        app::SetOf(year, v::calendar_fill_2, fill);
        app::SetOf(year, v::update, true);
    };
    driver->Add("skew weights", data + Click("skew") + "|do weights|||");
    Result r = RunPlanner(Run(driver, "Europe/Berlin"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int checked = 0;
    for (const auto& [key, value] : r.probe) {
        if (value.find("as the rules say") == std::string::npos && value.find(" not ") == std::string::npos) continue;
        ++checked;
        EXPECT_NE(value.find("as the rules say"), std::string::npos) << key << ": " << value;
    }
    EXPECT_EQ(checked, 36);
    for (const char* row : {"events", "skew", "courses", "skew weights"})
        for (const char* key : {" hatched day off", " school day not hatched", " fifth line under the 30th",
                                " no fifth line under April"})
            EXPECT_EQ(r.First(std::string(row) + key), "1") << row << key;
    // The event on the 14th counts, so the heat map is not flat.
    EXPECT_EQ(r.First("events busiest"), "1");
    // The pictures for a look, when asked for: the runner saves them under the save area.
    if (const char* keep = std::getenv("QF_KEEP_PICTURES"))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.path().filename().string().rfind("year_", 0) == 0)
                std::filesystem::copy_file(entry.path(), std::string(keep) + "/" + entry.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
}

// Twenty visits of the year room, each followed by one of the month room where a course item's
// pop-up is opened by a click: the year view's surface and the task list's are freed with the
// rooms that made them (surface numbers are never taken again, so a gone one stays gone).
TEST_F(WidgetTest, VisitsOfTheYearAndMonthRoomsLeakNoSurface) {
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "UTC";
    std::vector<Scenario> steps;
    auto year = std::make_shared<std::vector<V>>();
    auto list = std::make_shared<std::vector<V>>();
    auto made = std::make_shared<V>();
    steps.push_back({[made] {
                         SignedIn(true);
                         sched::Reset();
                         const auto day = [](int d) { return app::Num(Day(2026, 1, d)) - sched::Base(); };
                         V item = sched::Item(60, day(15));
                         qf::SetIndex(item, 10, app::items::WriteList(C(), {"Read"}));
                         qf::SetIndex(item, 5, app::items::WriteList(C(), {0}));
                         V course = sched::NewCourse(
                             {"automatic",
                              day(5),
                              day(25),
                              {sched::Item(60, day(8)), item, sched::Item(60), sched::Item(60, day(22))}});
                         Set(course, {{&v::order, 0}, {&v::color, 0x00A000}, {&v::show, true}});
                         *made = course;
                     },
                     nullptr, nullptr, 1});
    for (int visit = 0; visit < 20; ++visit) {
        steps.push_back({[] { app::bi::room_goto(C(), app::RoomYear); },
                         [] { return app::CurrentRoom(C()) == V(app::RoomYear); }, nullptr});
        steps.push_back({nullptr, nullptr, [year](Probe&) { year->push_back(app::Of(Year(), v::surface)); }, 3});
        steps.push_back({[] {
                             app::SetOf(V(app::ob_persistent), v::view_date, Day(2026, 1, 1));
                             app::bi::room_goto(C(), app::RoomMonth);
                         },
                         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr});
        steps.push_back({[made] {
                             app::SetOf(V(app::ob_calendar_course_selector), v::list, Array({Array({0, 0, *made})}));
                             app::SetOf(V(app::ob_month), v::only_redraw, false);
                             app::SetAlarmOf(app::ob_month, 10, 1);
                         },
                         [] { return app::bi::instance_exists(C(), app::ob_month_course_event).truthy(); }, nullptr});
        steps.push_back({[] {
                             PushMouse(SDL_MOUSEMOTION, 700, 332);
                             PushMouse(SDL_MOUSEBUTTONDOWN, 700, 332);
                         },
                         nullptr, nullptr, 2});
        steps.push_back({[] { PushMouse(SDL_MOUSEBUTTONUP, 700, 332); }, nullptr,
                         [list](Probe&) {
                             const V tasks = app::Of(V(app::ob_course_event_details), v::tasks_id);
                             list->push_back(app::bi::instance_exists(C(), tasks).truthy() ? app::Of(tasks, v::surface)
                                                                                           : V(-2));
                         },
                         4});
    }
    steps.push_back({[] { app::bi::room_goto(C(), app::RoomYear); },
                     [] { return app::CurrentRoom(C()) == V(app::RoomYear); }, nullptr});
    steps.push_back({nullptr, nullptr,
                     [year, list](Probe& p) {
                         int live = 0, count = 0;
                         for (const auto* kept : {year.get(), list.get()})
                             for (const V& surface : *kept) {
                                 if (!surface.undefined() && !(app::Num(surface) < 0)) ++count;
                                 if (app::bi::surface_exists(C(), surface).truthy()) ++live;
                             }
                         // The year room shows now: its own surface is the one still made.
                         const bool current = app::bi::surface_exists(C(), app::Of(Year(), v::surface)).truthy();
                         p.Put("made", std::to_string(count));
                         p.Put("left over", std::to_string(live) + (current ? " and the current one" : ""));
                     },
                     3});
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("made"), "40");
    EXPECT_EQ(r.First("left over"), "0 and the current one");
}

// A window asked to be 1 x 1 pixels (the planner holds it at its least size, five by three glyphs):
// the year view keeps no surface and draws nothing while the room is too small for one, and makes
// one again once the window grows back.
TEST_F(PlannerTest, TheYearViewInARoomOfOnePixel) {
    static qf::Builtin<> windowSetSize{"window_set_size"};
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "UTC";
    auto width = std::make_shared<V>(), height = std::make_shared<V>();
    auto look = [](const char* key) {
        return [key](Probe& p) {
            const V surface = app::Of(Year(), v::surface);
            p.Put(std::string(key) + " surface", app::bi::surface_exists(C(), surface).truthy()
                                                     ? "made " + sched::Num(app::bi::surface_get_width(C(), surface)) +
                                                           " x " + sched::Num(app::bi::surface_get_height(C(), surface))
                                                     : std::string("none"));
            p.Put(std::string(key) + " size", sched::Num(app::bi::floor(C(), app::Of(Year(), v::w))) + " " +
                                                  sched::Num(app::bi::floor(C(), app::Of(Year(), v::h))));
        };
    };
    run.hook = Play({
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomYear);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomYear); }, nullptr},
        {nullptr, nullptr, look("before"), 3},
        {[width, height] {
             *width = qf::BuiltinGet(C(), v::room_width);
             *height = qf::BuiltinGet(C(), v::room_height);
             windowSetSize(C(), 1, 1);
         },
         [] { return app::Num(qf::BuiltinGet(C(), v::room_width)) <= 100; }, nullptr},
        // A year step and a redraw asked for while the room is that small.
        {[] {
             app::SetOf(app::Of(Year(), v::forward_id), v::pressed, true);
             app::SetOf(Year(), v::update, true);
         },
         nullptr, look("small"), 5},
        {[width, height] { windowSetSize(C(), *width, *height); },
         [width] { return qf::BuiltinGet(C(), v::room_width) == *width; }, nullptr},
        {nullptr, nullptr, look("grown"), 3},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    // The room's least size leaves the view no height: no surface is made or sized for it (the
    // one from before may be lost with the window's resize, or kept as it was).
    EXPECT_EQ(r.First("small size").substr(0, 4), "100 ");
    EXPECT_LT(std::stod(r.First("small size").substr(4)), 1);
    const std::string before = r.First("before surface"), small = r.First("small surface");
    EXPECT_EQ(before.rfind("made ", 0), 0u) << before;
    EXPECT_TRUE(small == "none" || small == before) << small;
    EXPECT_EQ(r.First("grown surface"), before);
    EXPECT_EQ(r.First("grown size"), r.First("before size"));
}

namespace {
int courseSaves = 0, savesAtEntry = 0;
// The item days of a course as offsets from 1 January 2026.
std::string PlannedDays(const V& course) {
    std::string out;
    const V items = app::Of(course, v::course_content);
    for (int k = 0; k < qf::Length(items); ++k) out += sched::Num(At(At(items, k), 11) - Day(2026, 1, 1)) + " ";
    return out;
}
} // namespace

// Entering the year room plans the courses but saves them only when the plan moved their work:
// the first plan of a new course saves it, leaving and entering again saves nothing, and a visit
// after a change that moves the plan saves again.
TEST_F(PlannerTest, AVisitOfTheYearRoomSavesOnlyAMovedPlan) {
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    auto course = std::make_shared<V>();
    auto enter = [](int room) -> Scenario {
        return {[room] {
                    savesAtEntry = courseSaves;
                    app::bi::room_goto(C(), room);
                },
                [room] { return app::CurrentRoom(C()) == V(room); }, nullptr};
    };
    auto saves = [course](const char* key) -> Scenario {
        return {nullptr, nullptr,
                [course, key](Probe& p) {
                    p.Put(key, std::to_string(courseSaves - savesAtEntry) + " saves, days " + PlannedDays(*course));
                },
                2};
    };
    run.hook = Play({
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr},
        {[course] {
             sched::Reset();
             const auto day = [](int d) { return app::Num(Day(2026, 1, d)) - sched::Base(); };
             *course = sched::NewCourse(
                 {"automatic", day(5), day(25), {sched::Item(60, day(8)), sched::Item(60, day(15)), sched::Item(60)}});
             Set(*course, {{&v::order, 0}, {&v::color, 0x00A000}, {&v::show, true}});
             app::sched::SaveCoursesHook = [](const qf::Ctx&) { ++courseSaves; };
         },
         nullptr, nullptr, 1},
        enter(app::RoomYear),
        saves("first visit"),
        enter(app::RoomMonth),
        enter(app::RoomYear),
        saves("a second visit"),
        // The course ends five days sooner: its plan moves at the next visit.
        {[course] { app::SetOf(*course, v::course_end, Day(2026, 1, 20)); }, nullptr, nullptr, 1},
        enter(app::RoomYear),
        saves("a visit after a change"),
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("first visit"), "1 saves, days 7 14 24 ");
    EXPECT_EQ(r.First("a second visit"), "0 saves, days 7 14 24 ");
    EXPECT_EQ(r.First("a visit after a change"), "1 saves, days 7 14 19 ");
}

// From the sign-in on 1 January 2026 (Berlin): a year step and "Today" save the view file with
// the new view date, on the server too; a click on a day opens the month view there, and the
// view file then names the month view.
TEST_F(PlannerTest, TheYearViewAgainstTheServer) {
    ServerAccount("ann@example.org", "Secret9");
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    auto drained = [] { return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0 && RepliesHandled(); };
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
    auto served = [this](const char* key) {
        return [this, key](Probe& p) {
            const V date = app::Of(V(app::ob_persistent), v::view_date);
            p.Put(std::string(key) + " date", LocalDate(date) + " " + sched::Num(date));
            p.Put(std::string(key) + " file", m_server->GetAccountFile("ann@example.org(Secret9)/view.info").body);
        };
    };
    std::vector<Scenario> steps = {
        {[] { TypeAndSignIn("ann@example.org", "Secret9"); }, [] { return EventStoreOpen(); }, nullptr},
        {[] { app::bi::room_goto(C(), app::RoomYear); },
         [drained] { return app::CurrentRoom(C()) == V(app::RoomYear) && drained(); }, nullptr},
    };
    auto add = [&steps](std::vector<Scenario> more) { steps.insert(steps.end(), more.begin(), more.end()); };
    add(click([] { return Centre(v::forward_id); }));
    steps.push_back({nullptr, drained, served("forward")});
    add(click([] { return Centre(v::today_id); }));
    steps.push_back({nullptr, drained, served("today")});
    add(click([] {
        const Block b = MonthBlock(2);
        return std::pair<int, int>{int(b.bx + b.sw / 7 * 3.5), int(b.gy + b.sh / 6 * 1.5)};
    }));
    steps.push_back(
        {nullptr, [drained] { return app::CurrentRoom(C()) == V(app::RoomMonth) && drained(); }, served("day")});
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    auto check = [&r](const char* key, const char* date) {
        const std::string got = r.First(std::string(key) + " date");
        ASSERT_EQ(got.substr(0, 10), date) << key;
        const std::string number = got.substr(11);
        EXPECT_NE(r.First(std::string(key) + " file").find(number + ".0"), std::string::npos)
            << key << ": " << r.First(std::string(key) + " file");
    };
    check("forward", "2027-01-01");
    check("today", "2026-01-01");
    check("day", "2026-03-11");
    EXPECT_NE(r.First("day file").find("\"RoomMonth\""), std::string::npos) << r.First("day file");
}
