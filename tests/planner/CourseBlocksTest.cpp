// A course work block of the day-row layout: its place and height per row height, each segment's
// edge, width and text (lengths in words, the description line, wrapping, a word wider than the
// segment) and the text trimmed to the block. Text is measured in the font in force, and the wrap
// puts each line's separator back as a trailing space.
#include "CalendarFixture.h"

using namespace planner_test;

namespace {
constexpr double D = 45500; // the first day row

// A day view of rows `dayH` high, 30 pixels of header, `minuteW` pixels a minute.
void Rows(double dayH, double minuteW, double heightMin = 10) {
    qf::Ctx c = C();
    app::bi::instance_destroy(c, app::ob_days);
    app::bi::instance_destroy(c, app::ob_day_course_event);
    V days = Make(app::ob_days);
    for (const auto& [field, value] : {std::pair{&v::header_h, V(30)}, std::pair{&v::day_h, V(dayH)},
                                       std::pair{&v::view_start_date, V(D)}, std::pair{&v::minute_w, V(minuteW)}})
        app::SetOf(days, *field, value);
    app::SetG(v::event_height_min, heightMin);
}
// A block on the third row, of an item whose mark weight is 3.
V Block(const char* title, const char* description, const V& times) {
    V course = Make(app::ob_course);
    app::SetOf(course, v::course_content, Array({0, Array({"", "", 0, 0, 3})}));
    V block = Make(app::ob_day_course_event);
    for (const auto& [field, value] :
         {std::pair{&v::start_date, V(D + 2)}, std::pair{&v::title, V(title)},
          std::pair{&v::description, V(description)}, std::pair{&v::course, course}, std::pair{&v::course_item, V(1)},
          std::pair{&v::time_array, times}, std::pair{&v::draw_t, V("untouched")}})
        app::SetOf(block, *field, value);
    qf::Ctx c = C();
    for (qf::With w(c, block); w.next();) qf::CallScript(c, &qfl_Script_sc_ob_day_course_process_drawing);
    return block;
}
std::string Field(const V& block, const qf::Var& field, int k) {
    V value = app::Of(block, field);
    return qf::Length(value) > k ? Show(At(value, k)) : "(none)";
}
double Width(const char* text) {
    return app::bi::string_width(C(), text).real();
}
} // namespace

TEST_F(PlannerTest, CourseWorkBlocksOfTheDayRows) {
    Result r = InCalendarRoom(
        *this, app::RoomDays,
        [](Probe& p) {
            // Segments of 60, 61, 45, 120, 150 and 0 minutes, wide enough for every line.
            Rows(200, 4);
            V b = Block("Essay", "Read ch. 2", Array({480, 540, 600, 661, 700, 745, 800, 920, 1000, 1150, 1200, 1200}));
            for (int k = 0; k < 6; ++k) {
                const std::string key = "segment " + std::to_string(k);
                p.Put(key + " x", Field(b, v::draw_x, k));
                p.Put(key + " w", Field(b, v::w, k));
                p.Put(key + " text", Field(b, v::draw_t, k));
            }
            p.Put("block", Show(app::Of(b, v::draw_y)) + " " + Show(app::Of(b, v::draw_h)) + " " +
                               Show(app::Of(b, v::draw_order)));
            // No description, and wrapping at the width of the first five words and their space.
            const double wrap = Width("Essay draft of the long ");
            Rows(200, (wrap + 6.5) / 60);
            p.Put("wrapped", Field(Block("Essay draft of the long chapter", "", Array({0, 60})), v::draw_t, 0));
            // A word wider than the segment is cut where it stops fitting.
            Rows(200, (Width("Supercalifragilisti") + 6.5) / 60);
            p.Put("cut", Field(Block("Supercalifragilistic", "", Array({0, 60})), v::draw_t, 0));
            // A segment narrower than any letter: even the wrapped text is wider.
            Rows(200, 6.5 / 60);
            p.Put("too wide", Field(Block("Essay", "", Array({0, 60})), v::draw_t, 0));
            // Rows of one and of two lines' height keep the first line, then the first two.
            const double line = app::bi::string_height(C(), "E").real();
            Rows(line + 4, 10, line);
            p.Put("one line", Field(Block("Essay", "", Array({0, 60})), v::draw_t, 0));
            Rows(2 * line + 8, 10, line);
            p.Put("two lines", Field(Block("Essay", "", Array({0, 60})), v::draw_t, 0));
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    const std::pair<const char*, const char*> expected[] = {
        {"segment 0 x", "1920"},
        {"segment 0 w", "240"},
        {"segment 0 text", "Essay \n\"Read ch. 2\" \n1 hour \nMark weight: 3"},
        {"segment 1 x", "2400"},
        {"segment 1 w", "244"},
        {"segment 1 text", "Essay \n\"Read ch. 2\" \n1 hour and 1 minute \nMark weight: 3"},
        {"segment 2 text", "Essay \n\"Read ch. 2\" \n45 minutes \nMark weight: 3"},
        {"segment 3 text", "Essay \n\"Read ch. 2\" \n2 hours \nMark weight: 3"},
        {"segment 4 w", "600"},
        {"segment 4 text", "Essay \n\"Read ch. 2\" \n2 hours and 30 minutes \nMark weight: 3"},
        {"segment 5 x", "4800"},
        {"segment 5 w", "0"},
        {"segment 5 text", ""},
        {"block", "432 94 0"},
        {"wrapped", "Essay draft of the long \nchapter \n1 hour \nMark weight: 3"},
        // A cut piece is followed by no separator, so it keeps no space.
        {"cut", "Supercalifragilisti\nc \n1 hour \nMark weight: 3"},
        {"too wide", ""},
        // A line break at the end adds no line to the height, so the trimming stops before it.
        {"one line", "Essay \n"},
        {"two lines", "Essay \n1 hour \n"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(r.First(key), Probed(value)) << key;
}

// The block's place and height by the row's height, and blocks with nothing to lay out.
TEST_F(PlannerTest, CourseWorkBlockHeights) {
    struct Case {
        double dayH;
        const char* block; // draw_y draw_h, then segment 0's first line, with its trailing space
    };
    static const Case kCases[] = {
        {13, "58 -2 "},          // lower than a lane and its margin: no lane, every text emptied
        {26, "84 22 Essay "},    // two lanes: one line of text fits
        {1, "34 -14 "},          // a row below 2 pixels: the trimming stops at the empty text
        {500, "1032 94 Essay "}, // taller than eight lanes: eight lanes
    };
    Result r = InCalendarRoom(
        *this, app::RoomDays,
        [](Probe& p) {
            for (const Case& row : kCases) {
                Rows(row.dayH, 10);
                V b = Block("Essay", "", Array({0, 60}));
                const std::string text = Field(b, v::draw_t, 0);
                p.Put("rows " + Show(V(row.dayH)), Show(app::Of(b, v::draw_y)) + " " + Show(app::Of(b, v::draw_h)) +
                                                       " " + text.substr(0, text.find('\n')));
            }
            Rows(200, 4);
            for (const auto& [name, times] : {std::pair{"empty", qf::NewArray()}, std::pair{"zero", V(0)}}) {
                V b = Block("Essay", "", times);
                p.Put(std::string("nothing ") + name, Show(app::Of(b, v::draw_x)) + " " + Show(app::Of(b, v::w)) + " " +
                                                          Show(app::Of(b, v::draw_t)) + " " +
                                                          Show(app::Of(b, v::draw_order)));
            }
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    for (const Case& row : kCases) EXPECT_EQ(r.First("rows " + Show(V(row.dayH))), row.block) << row.dayH;
    EXPECT_EQ(r.First("nothing empty"), "0 0 untouched 0");
    EXPECT_EQ(r.First("nothing zero"), "0 0 untouched 0");
}
