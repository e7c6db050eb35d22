// The day/week view's layout pass on set-ups of blocks and records: the work blocks' intervals, the
// week view's bars and row masks, a full column, the one-day view's rows in the whole-day and the
// school modes, and the zoomed placement.
#include "CalendarFixture.h"

using namespace planner_test;

namespace {
// View() stores D as view_start_date, so a block dated D + n falls in column n of the seven, and D
// - 1, D + 8 or D + 10 lies outside them.
constexpr double D = 45500; // the first day shown

// A tall event is two small ones plus a gap of 2: at the minimum height of 8 that is 2 * 8 + 2 =
// 18. Expected y values step by 10 a row, so it fills exactly two rows. The heights are read from
// the globals at the moment of the call, so View() has to have set them first.
V Calendar(double order, bool tall, bool barsOnly) {
    V c = Make(app::ob_calendar);
    Set(c, {{&v::order, order},
            {&v::event_height, tall ? V(2) * G(v::event_height_min) + V(2) : G(v::event_height_min)},
            {&v::bars_only, barsOnly}});
    return c;
}
// Calendars of one-row, tall and bars-only events. They are made after the view: making the view
// lays its room out, and that layout gives every calendar the heights of the font.
struct Kinds {
    V one, tall, bars;
};
Kinds Calendars() {
    return {Calendar(0, false, false), Calendar(0, true, false), Calendar(0, false, true)};
}
// Dates are day numbers and may carry a fraction; times are minutes after midnight, so 0 to 1439
// covers a whole day.
V Block(const char* title, double start, double end, double startTime, double endTime, const V& calendar) {
    V b = Make(app::ob_day_calendar_event);
    Set(b, {{&v::title, title},
            {&v::start_date, start},
            {&v::end_date, end},
            {&v::start_time, startTime},
            {&v::end_time, endTime},
            {&v::calendar, calendar}});
    return b;
}
// The view of `days` columns from D, its upper area (which the view makes) `w` pixels wide at
// `minuteW` pixels a minute.
void View(int days, double w, double minuteW) {
    qf::Ctx c = C();
    // Blocks of an earlier set-up would be sorted and stacked with the new ones, and a second view
    // would make the object index ambiguous for the helpers that look the view up by it, so both
    // kinds of block and all three parts of the view go first. Calendars stay.
    for (int object :
         {app::ob_day_calendar_event, app::ob_day_course_event, app::ob_days, app::ob_days_top, app::ob_days_bottom})
        app::bi::instance_destroy(c, object);
    app::SetG(v::event_height_min, 8);
    app::SetG(v::event_height_max, 16);
    // The creation runs a layout of its own, so days, start date and the two per-day arrays are
    // set after it, and the arrays start empty for the pass under test.
    V view = Make(app::ob_days);
    Set(view, {{&v::days, days},
               {&v::view_start_date, D},
               {&v::calendar_fill, qf::NewArray()},
               {&v::calendar_overflow_count, qf::NewArray()}});
    // The upper area exists only once the view has been made, so its size comes last. The week
    // set-ups pass 0 pixels a minute, because their bars are measured in columns: 700 / 7 = 100
    // pixels each.
    Set(V(app::ob_days_top), {{&v::w, w}, {&v::minute_w, minuteW}});
}
// A per-day array of the view, its elements joined by spaces.
std::string PerDay(const qf::Var& field) {
    V values = app::Of(V(app::ob_days), field);
    std::string out;
    for (int i = 0; i < qf::Length(values); ++i) out += (i ? " " : "") + Show(At(values, i));
    return out;
}
// Runs one layout over every block that exists, then records the named ones; a block left out of
// the list still takes its rows. The redraw record is 1 only if the view and both its areas were
// all marked for update.
void Pass(Probe& p, const std::string& name, std::initializer_list<std::pair<const char*, V>> blocks) {
    qf::CallScript(C(), &qfl_Script_sc_ob_day_process_drawing);
    for (const auto& [title, block] : blocks) p.Put(name + " " + title, DrawList(app::Of(block, v::draw_array)));
    p.Put(name + " masks", PerDay(v::calendar_fill));
    p.Put(name + " counter", app::Of(V(app::ob_days), v::event_counter));
    p.Put(name + " redraw",
          V(app::Of(V(app::ob_days), v::update).truthy() && app::Of(V(app::ob_days_top), v::update).truthy() &&
            app::Of(V(app::ob_days_bottom), v::update).truthy()));
}
// The minutes are a flat run of start and end pairs: 540, 600, 660, 720 means free from 540 to 600
// and from 660 to 720. No minutes means a day without free time.
V FreeList(std::initializer_list<double> minutes) {
    qf::Ctx c = C();
    V list = app::bi::ds_list_create(c);
    for (double m : minutes) app::bi::ds_list_add(c, list, m);
    return list;
}
// The weight is the length asked for in minutes; the start and end are left to the pass, which
// writes them to time_array.
V Work(double day, const V& course, int item, double weight) {
    V b = Make(app::ob_day_course_event);
    Set(b, {{&v::start_date, day},
            {&v::course, course},
            {&v::course_item, item},
            {&v::time_weight, weight},
            {&v::title, ""}});
    return b;
}
// Shows the intervals as start and end pairs, so a block split over two free spans gives four
// numbers and one without an interval gives an empty string.
std::string Times(const V& block) {
    V t = app::Of(block, v::time_array);
    std::string out;
    for (int i = 0; i < qf::Length(t); ++i) out += (i ? " " : "") + Show(At(t, i));
    return out;
}
} // namespace

// Each set-up calls View(), then makes calendars, then blocks, then runs the pass, since each step
// relies on the one before. Results are only recorded inside the room and compared after the run
// has ended.
TEST_F(PlannerTest, TheDayViewsLayoutPass) {
    Result r = InCalendarRoom(
        *this, app::RoomDays,
        [](Probe& p) {
            qf::Ctx c = C();
            // A view as it is made: the layout its creation runs turns the fill (the number 0) and the
            // overflow counts it has none of into one zero per day shown.
            for (int object : {app::ob_days, app::ob_days_top, app::ob_days_bottom})
                app::bi::instance_destroy(c, object);
            Make(app::ob_days);
            p.Put("made days", app::Of(V(app::ob_days), v::days));
            p.Put("made fill", PerDay(v::calendar_fill));
            p.Put("made overflow", PerDay(v::calendar_overflow_count));
            // Week: bars across the columns, sorted by first day, length and title; a tall bar takes two rows.
            View(7, 700, 0);
            Kinds k = Calendars();
            // Created out of date order on purpose: c starts first and so gets row 0, although a
            // and b are made before it.
            V a = Block("a", D + 2, D + 3, 0, 1439, k.one), b = Block("b", D + 3, D + 3, 0, 1439, k.one);
            V cc = Block("c", D - 1, D + 8, 0, 1439, k.one), d = Block("d", D + 10, D + 10, 0, 1439, k.one);
            // The fractions test that dates are cut to whole days: D + 1.5 to D + 2.25 fills
            // columns 1 and 2, giving x 101 and width 2 * 100 - 2 = 198.
            V e = Block("e", D + 1.5, D + 2.25, 0, 1439, k.tall), f = Block("f", D + 5, D + 5, 0, 1439, k.tall);
            Pass(p, "week", {{"a", a}, {"b", b}, {"c", cc}, {"d", d}, {"e", e}, {"f", f}});
            p.Put("week again", DrawList(app::Of(a, v::draw_array)));
            // A second pass must not count the first one's rows as taken. If the old masks stayed,
            // a would find its own row 3 occupied in columns 2 and 3 and move down.
            qf::CallScript(c, &qfl_Script_sc_ob_day_process_drawing);
            p.Put("week twice", DrawList(app::Of(a, v::draw_array)));
            // Week: a column whose 24 rows are taken sends the next bar to row 24.
            View(7, 700, 0);
            k = Calendars();
            V last;
            for (int i = 0; i < 25; ++i) {
                // The zero padding keeps text order equal to number order. Day and length are the
                // same for all 25, so the title decides, and e24 is placed last.
                const std::string title = (i < 10 ? "e0" : "e") + std::to_string(i);
                last = Block(title.c_str(), D, D, 0, 1439, k.one);
            }
            Pass(p, "full", {{"last", last}});
            // One day, whole-day mode: overlapping events stack, touching ones too, bars-only ones take one row.
            app::SetG(v::day_display_type, "24");
            // 1440 minutes at 0.5 pixels fill the 720 exactly, so x is half the start minute: p at
            // 540 starts at 270 and is 90 / 2 = 45 wide.
            View(1, 720, 0.5);
            k = Calendars();
            V u = Block("u", D - 1, D + 1, 0, 1439, k.one), s = Block("s", D - 1, D, 0, 600, k.one);
            // q begins at 600, the very minute s ends, and also overlaps p. With u in row 0, s in
            // 2 and p in 4, two rows each, q has to go to row 6.
            V pp = Block("p", D, D, 540, 630, k.one), q = Block("q", D, D, 600, 700, k.one);
            V rr = Block("r", D, D, 700, 760, k.bars), off = Block("v", D + 1, D + 1, 540, 600, k.one);
            // An event of no length still gets a place, with width 0, instead of the [-1] of an
            // event that is not shown.
            V zero = Block("z", D, D, 1000, 1000, k.bars);
            Pass(p, "whole day", {{"u", u}, {"s", s}, {"p", pp}, {"q", q}, {"r", rr}, {"v", off}, {"z", zero}});
            // One day, school mode: the axis starts at the school day.
            app::SetG(v::day_display_type, "school");
            app::SetG(v::school_start_time_default, 540);
            app::SetG(v::school_end_time_default, 960);
            // The school day of 540 to 960 is 420 minutes, one pixel each.
            View(1, 420, 1);
            k = Calendars();
            // Both stick out of the school day and are cut to it: w keeps 540 to 600, so x 0 and
            // width 60 with the left flag set; x keeps 900 to 960, so x 360 and width 60 with the
            // right flag set.
            V early = Block("w", D, D, 480, 600, k.one), late = Block("x", D, D, 900, 1000, k.one);
            Pass(p, "school", {{"w", early}, {"x", late}});
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    const int madeDays = std::stoi(r.First("made days"));
    std::string zeros;
    for (int i = 0; i < madeDays; ++i) zeros += i ? " 0" : "0";
    // With no days the expected string would be empty and the two comparisons below would prove
    // nothing.
    EXPECT_GE(madeDays, 1);
    EXPECT_EQ(r.First("made fill"), zeros);
    EXPECT_EQ(r.First("made overflow"), zeros);
    // A week entry reads x, y, width, cut at the left, cut at the right, row, first column, last
    // column; y is 16 + 10 * row. In a mask, bit n stands for row n: column 2 holds c in row 0, e
    // in rows 1 and 2 and a in row 3, so 1 + 2 + 4 + 8 = 15. The full column has bits 0 to 24 set,
    // 33554431. The counter of 6 includes d, which is not shown.
    const std::pair<const char*, const char*> expected[] = {
        {"week c", "[1 16 698 1 1 0 0 6]"},
        {"week e", "[101 26 198 0 0 1 1 2]"},
        {"week a", "[201 46 198 0 0 3 2 3]"},
        {"week b", "[301 26 98 0 0 1 3 3]"},
        {"week f", "[501 26 98 0 0 1 5 5]"},
        {"week d", "[-1]"},
        {"week masks", "1 7 15 11 1 7 1"},
        {"week counter", "6"},
        {"week redraw", "1"},
        {"week twice", "[201 46 198 0 0 3 2 3]"},
        {"full last", "[1 256 98 0 0 24 0 0]"},
        {"full masks", "33554431 0 0 0 0 0 0"},
        {"whole day u", "[0 16 720 1 1 0 0 0]"},
        {"whole day s", "[0 36 300 1 0 2 0 0]"},
        {"whole day p", "[270 56 45 0 0 4 0 0]"},
        {"whole day q", "[300 76 50 0 0 6 0 0]"},
        {"whole day r", "[350 36 30 0 0 2 0 0]"},
        {"whole day v", "[-1]"},
        {"whole day z", "[500 36 0 0 0 2 0 0]"},
        {"whole day masks", "0"},
        {"school w", "[0 16 60 1 0 0 0 0]"},
        {"school x", "[360 16 60 0 1 0 0 0]"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(r.First(key), value) << key;
}

// Calls the placement script block by block instead of the whole pass. Positions still count from
// midnight, 420 * 0.5 = 210, while only an overlap between 540 and 960 pushes the second block
// down.
TEST_F(PlannerTest, TheZoomedPlacementJudgesOverlapWithinTheSchoolDay) {
    Result r = InCalendarRoom(
        *this, app::RoomDays,
        [](Probe& p) {
            app::SetG(v::school_start_time_default, 540);
            app::SetG(v::school_end_time_default, 960);
            View(1, 720, 0.5);
            V one = Calendar(0, false, false);
            const struct {
                const char* name;
                double a0, a1, b0, b1;
            } pairs[] = {{"both before school", 420, 480, 450, 500},
                         {"overlap inside", 500, 560, 550, 600},
                         {"overlap before only", 450, 520, 500, 600},
                         {"to 1000", 900, 1000, 100, 200}};
            // Blocks of earlier pairs still exist here, but the script is handed its own list, so
            // they do not affect the result.
            for (const auto& c : pairs) {
                V first = Block("1", D, D, c.a0, c.a1, one), second = Block("2", D, D, c.b0, c.b1, one);
                qf::Ctx ctx = C();
                // The script works on the instance it runs in, hence the loop that makes the block
                // current. The first must be placed before the second, whose list holds both.
                for (qf::With w(ctx, first); w.next();)
                    qf::CallScript(ctx, &qfl_Script_sc_ob_day_event_process_single_zoomed, Array({first}));
                for (qf::With w(ctx, second); w.next();)
                    qf::CallScript(ctx, &qfl_Script_sc_ob_day_event_process_single_zoomed, Array({first, second}));
                p.Put(c.name, DrawList(app::Of(first, v::draw_array)) + DrawList(app::Of(second, v::draw_array)));
            }
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("both before school"), "[210 16 30 0 0 0 0 0][225 16 25 0 0 0 0 0]");
    // The two share 550 to 560, inside the school day, so the second drops to row 2, y 36. In the
    // next pair the shared 500 to 520 ends before 540, and both stay in row 0.
    EXPECT_EQ(r.First("overlap inside"), "[250 16 30 0 0 0 0 0][275 36 25 0 0 2 0 0]");
    EXPECT_EQ(r.First("overlap before only"), "[225 16 35 0 0 0 0 0][250 16 50 0 0 0 0 0]");
    EXPECT_EQ(r.First("to 1000"), "[450 16 50 0 0 0 0 0][50 16 50 0 0 0 0 0]");
}

TEST_F(PlannerTest, WorkBlocksTakeTheirDaysFreeTimeInCourseAndItemOrder) {
    Result r = InCalendarRoom(
        *this, app::RoomDays,
        [](Probe& p) {
            View(7, 700, 0);
            // Entry 0 of the free-time array belongs to earliest_course_date, so with that set to
            // D the five lists serve D to D + 4.
            Set(V(app::ob_persistent_events),
                {{&v::earliest_course_date, D},
                 {&v::time_free_array, Array({FreeList({540, 720}), FreeList({540, 600, 660, 720}),
                                              FreeList({540, 600}), FreeList({540, 600, 660, 720}), FreeList({})})}});
            V c1 = Make(app::ob_course), c2 = Make(app::ob_course);
            Set(c1, {{&v::order, 0}});
            Set(c2, {{&v::order, 1}});
            // Made out of order: the pass sorts them by day, course and item.
            const struct {
                const char* name;
                double day;
                V course;
                int item;
                double weight;
            } blocks[] = {
                {"D second", D, c1, 1, 90},
                {"D first", D, c1, 0, 60},
                {"D+1 other course", D + 1, c2, 0, 30},
                {"D+1 uses up", D + 1, c1, 0, 60},
                {"D+2 a", D + 2, c1, 0, 30},
                {"D+2 b", D + 2, c1, 1, 60},
                {"D+2 runs out", D + 2, c1, 2, 30},
                {"D+3 split", D + 3, c1, 0, 90},
                {"D+3 nothing", D + 3, c1, 1, 0},
                {"D+4 no free time", D + 4, c1, 0, 30},
            };
            // Keeps each name with its block in creation order, so the results can be read by name
            // whatever order the pass sorts the blocks into.
            std::vector<std::pair<std::string, V>> made;
            for (const auto& b : blocks) made.emplace_back(b.name, Work(b.day, b.course, b.item, b.weight));
            qf::CallScript(C(), &qfl_Script_sc_ob_day_process_drawing);
            for (const auto& [name, block] : made) p.Put(name, Times(block));
            p.Put("counter", app::Of(V(app::ob_days), v::event_counter));
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    // On D + 1 the first course uses 540 to 600, so the other starts at 660. On D + 2, b asks for
    // 60 but gets the 30 left, and the block after it starts again at 540. The 90 of D + 3 split
    // into 60 and 30, and a weight of 0 gives an empty interval at 690, where the last one ended.
    // The counter takes in all ten, even the one without time.
    const std::pair<const char*, const char*> expected[] = {
        {"D first", "540 600"},      {"D second", "600 690"},
        {"D+1 uses up", "540 600"},  {"D+1 other course", "660 690"},
        {"D+2 a", "540 570"},        {"D+2 b", "570 600"},
        {"D+2 runs out", "540 570"}, {"D+3 split", "540 600 660 690"},
        {"D+3 nothing", "690 690"},  {"D+4 no free time", ""},
        {"counter", "10"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(r.First(key), value) << key;
}
