// The month view's shown range and month step in three time zones, and its navigation by pushed
// pointer and wheel events.
//
// Sections:
//   [SECTION] The shown range and the month step
//   [SECTION] The buttons and the wheel
#include "MonthViewFixture.h"

// This file's helpers keep names of their own when the file shares a unit with others.
namespace month_view_tests {

// [SECTION] The shown range and the month step
namespace {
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

} // namespace month_view_tests
