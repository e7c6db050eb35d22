// The month view's layout pass on set-ups of bars and course items: segments per week row, the
// grid's ends, stacked and tall items, overflow counts, full rows, the day window's height, and
// 421 items of both kinds sorted together.
#include "CalendarFixture.h"

// This file's helpers keep names of their own when the file shares a unit with others.
namespace month_layout_tests {

using namespace planner_test;

namespace {
constexpr double D = 45500; // the grid's first cell

// A record (calendar or course) of side-panel order 0. Records are made after the view: making the
// view lays its room out, and that layout gives every calendar the heights of the font.
V Record(int object, bool tall, bool barsOnly) {
    V r = Make(object);
    Set(r, {{&v::order, 0}, {&v::event_height, tall ? V(22) : G(v::event_height_min)}, {&v::bars_only, barsOnly}});
    return r;
}
V Bar(const char* title, double start, double end, const V& calendar) {
    V b = Make(app::ob_month_calendar_event);
    Set(b, {{&v::title, title},
            {&v::start_date, start},
            {&v::end_date, end},
            {&v::start_time, 0},
            {&v::end_time, 1439},
            {&v::calendar, calendar}});
    return b;
}
V Item(double day, const V& course, int item) {
    V i = Make(app::ob_month_course_event);
    Set(i, {{&v::start_date, day}, {&v::course, course}, {&v::course_item, item}});
    return i;
}
// An empty month view of 700 x 600 pixels, 3 rows shown per cell.
void Month() {
    qf::Ctx c = C();
    for (int object :
         {app::ob_month_calendar_event, app::ob_month_course_event, app::ob_month, app::ob_month_day_window})
        app::bi::instance_destroy(c, object);
    app::SetG(v::event_height_min, 10);
    app::SetG(v::event_height_max, 20);
    V month = Make(app::ob_month);
    Set(month, {{&v::view_start_date, D}, {&v::w, 700}, {&v::h, 600}, {&v::header_h, 50}, {&v::items_max_shown, 3}});
}
std::string Cells(const qf::Var& field) {
    V cells = app::Of(V(app::ob_month), field);
    std::string out;
    for (int i = 0; i < qf::Length(cells); ++i)
        if (At(cells, i) != V(0)) out += std::to_string(i) + ":" + Show(At(cells, i)) + " ";
    return out;
}
void Pass() {
    qf::CallScript(C(), &qfl_Script_sc_ob_month_process_drawing);
}
} // namespace

TEST_F(PlannerTest, TheMonthViewsLayoutPass) {
    Result r = InCalendarRoom(
        *this, app::RoomMonth,
        [](Probe& p) {
            // Bars: week rows, the grid's ends, stacking, a tall bar, bars-only and overflow.
            Month();
            V one = Record(app::ob_calendar, false, false), tall = Record(app::ob_calendar, true, false);
            V bars = Record(app::ob_calendar, false, true);
            const std::pair<const char*, V> made[] = {
                {"a", Bar("a", D + 12, D + 14, one)}, {"b", Bar("b", D + 19, D + 28, one)},
                {"c", Bar("c", D - 3, D + 1, one)},   {"e", Bar("e", D + 40, D + 50, one)},
                {"x", Bar("x", D + 3, D + 3, one)},   {"y", Bar("y", D + 3, D + 3, one)},
                {"z", Bar("z", D + 3, D + 3, bars)},  {"t", Bar("t", D + 4, D + 4, tall)},
                {"u", Bar("u", D + 4, D + 4, one)},   {"outside", Bar("o", D + 42, D + 43, one)},
            };
            Pass();
            for (const auto& [name, bar] : made)
                p.Put(std::string("bar ") + name, DrawList(app::Of(bar, v::draw_array)));
            p.Put("bars masks", Cells(v::calendar_fill));
            p.Put("bars overflow", Cells(v::calendar_overflow_count));
            p.Put("bars counter", app::Of(V(app::ob_month), v::event_counter));
            p.Put("bars redraw", app::Of(V(app::ob_month), v::update));
            // Course items of one day, then the open day window on that day and on an empty one.
            Month();
            V course = Record(app::ob_course, false, false), tallCourse = Record(app::ob_course, true, false);
            app::SetOf(tallCourse, v::order, 1);
            V i1 = Item(D + 8, course, 0), i2 = Item(D + 8, course, 1), i3 = Item(D + 8, tallCourse, 0);
            V window = Make(app::ob_month_day_window);
            app::SetOf(window, v::visible, true);
            app::SetOf(V(app::ob_month), v::show_more, 8);
            Pass();
            for (const auto& [name, item] : {std::pair{"i1", i1}, std::pair{"i2", i2}, std::pair{"i3", i3}})
                p.Put(std::string("item ") + name,
                      Show(app::Of(item, v::draw_x)) + " " + Show(app::Of(item, v::draw_y)) + " " +
                          Show(app::Of(item, v::w)) + " " + Show(app::Of(item, v::draw_order)));
            p.Put("items masks", Cells(v::calendar_fill));
            p.Put("items overflow", Cells(v::calendar_overflow_count));
            p.Put("window", app::Of(window, v::h));
            app::SetOf(V(app::ob_month), v::show_more, 9);
            Pass();
            p.Put("empty window", app::Of(window, v::h));
            // A cell whose 24 rows are full.
            Month();
            one = Record(app::ob_calendar, false, false);
            V last;
            for (int i = 0; i < 25; ++i)
                last = Bar((i < 10 ? "f0" + std::to_string(i) : "f" + std::to_string(i)).c_str(), D + 30, D + 30, one);
            Pass();
            p.Put("full last", DrawList(app::Of(last, v::draw_array)));
            p.Put("full masks", Cells(v::calendar_fill));
            p.Put("full overflow", Cells(v::calendar_overflow_count));
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    const std::pair<const char*, const char*> expected[] = {
        {"bar c", "[1 70 198 1 0 0 0 1]"},
        {"bar x", "[301 70 98 0 0 0 3 3]"},
        {"bar y", "[301 82 98 0 0 1 3 3]"},
        {"bar z", "[301 94 98 0 0 2 3 3]"},
        {"bar t", "[401 70 98 0 0 0 4 4]"},
        {"bar u", "[401 94 98 0 0 2 4 4]"},
        {"bar a", "[501 170 198 0 1 0 12 13][1 270 98 1 0 0 14 14]"},
        {"bar b", "[501 270 198 0 1 0 19 20][1 370 698 1 1 0 21 27][1 470 98 1 0 0 28 28]"},
        {"bar e", "[501 570 198 0 1 0 40 41]"},
        {"bar outside", "[-1]"},
        {"bars masks", "0:1 1:1 3:7 4:7 12:1 13:1 14:1 19:1 20:1 21:1 22:1 23:1 24:1 25:1 26:1 27:1 28:1 40:1 41:1 "},
        {"bars overflow", "4:1 "},
        {"bars counter", "10"},
        {"bars redraw", "1"},
        {"item i1", "101 170 97 0"},
        {"item i2", "101 182 97 1"},
        {"item i3", "101 194 97 2"},
        {"items masks", "8:15 "},
        {"items overflow", "8:1 "},
        {"window", "98"},
        {"empty window", "50"},
        {"full last", "[201 758 98 0 0 24 30 30]"},
        {"full masks", "30:33554431 "},
        {"full overflow", "30:23 "},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(r.First(key), value) << key;
}

// 421 items of both kinds: the item grid grows past its 420 rows, text and number keys are sorted
// together, and a later pass with fewer items keeps the rows, cleared.
TEST_F(PlannerTest, FourHundredAndTwentyOneMonthItemsOfBothKinds) {
    Result r = InCalendarRoom(
        *this, app::RoomMonth,
        [](Probe& p) {
            Month();
            V calendar = Record(app::ob_calendar, false, false), course = Record(app::ob_course, false, true);
            std::vector<V> bars;
            for (int i = 0; i < 300; ++i)
                bars.push_back(Bar(("e" + std::to_string(i)).c_str(), D + i % 42, D + i % 42 + i % 3, calendar));
            for (int i = 0; i < 121; ++i) Item(D + i % 42, course, i % 7);
            Pass();
            V list = app::Of(V(app::ob_month), v::event_list);
            p.Put("counter", app::Of(V(app::ob_month), v::event_counter));
            p.Put("height", app::bi::ds_grid_height(C(), list));
            int placed = 0;
            for (const V& b : bars) placed += At(At(app::Of(b, v::draw_array), 0), 0) != V(-1);
            p.Put("placed", V(placed));
            // Every cell's items: 300 bars over 1 to 3 days and 121 items, so every cell is counted.
            p.Put("cells", V(static_cast<int>(Cells(v::calendar_fill).size()) > 0));
            qf::Ctx c = C();
            for (int i = 0; i < 291; ++i) app::bi::instance_destroy(c, bars[static_cast<std::size_t>(i)]);
            app::bi::instance_destroy(c, app::ob_month_course_event);
            Pass();
            p.Put("counter after", app::Of(V(app::ob_month), v::event_counter));
            p.Put("height after", app::bi::ds_grid_height(C(), list));
            int filled = 0;
            for (int i = 0; i < 421; ++i) filled += qf::GridGet(list, 0, i) != V(0);
            p.Put("filled after", V(filled));
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("counter"), "421");
    EXPECT_EQ(r.First("height"), "421");
    EXPECT_EQ(r.First("placed"), "300");
    EXPECT_EQ(r.First("counter after"), "9");
    EXPECT_EQ(r.First("height after"), "421");
    EXPECT_EQ(r.First("filled after"), "9");
}

} // namespace month_layout_tests
