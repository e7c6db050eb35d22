// The hover box of the dashboard's item panels: its title per kind of item, its rows, its size and
// its place beside the pointer, and the guards that draw nothing.
#include "CalendarFixture.h"

#include <cstdio>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace tooltip_tests {

using namespace planner_test;

namespace {
constexpr double D = 45500; // the day the dashboard shows
const char* kUnknown =
    "Unknown Time!\nPlease go to the student's account and this will be automatically resolved when you return";

V List(std::initializer_list<V> values) {
    qf::Ctx c = C();
    V list = app::bi::ds_list_create(c);
    for (const V& value : values) app::bi::ds_list_add(c, list, value);
    return list;
}
// A course item's data list: name, description, then the scheduled date and minutes when `times`.
V CourseItem(const char* name, const char* description, int values, double start = 0, double end = 0) {
    qf::Ctx c = C();
    V list = List({name, description});
    for (int k = 2; k < values; ++k)
        app::bi::ds_list_add(c, list, k == 11 ? V(D) : k == 12 ? V(start) : k == 13 ? V(end) : V(0));
    return list;
}
V Details(const V& calendar, double kind, const V& data, const V& tasks = qf::NewArray(),
          const V& done = qf::NewArray()) {
    return Array({0, 0, calendar, 255, kind, data, tasks, done});
}
V Event(double start, double end, double startTime, double endTime, const char* description) {
    return List({start, end, startTime, endTime, "Trip", description});
}
// The room's dashboard showing day D and an item panel on it, rows 20 pixels high.
V Dashboard() {
    app::SetG(v::event_height_max, 20);
    if (!app::bi::instance_exists(C(), app::ob_dashboard).truthy()) Make(app::ob_dashboard);
    app::SetOf(V(app::ob_dashboard), v::date_showing, D);
    return Make(app::ob_surface_scrollable);
}
std::string Rows(const app::TooltipBox& box) {
    std::string out;
    for (const auto& [type, text] : box.rows) out += std::to_string(type) + ":" + text + "|";
    return out;
}
} // namespace

TEST_F(PlannerTest, TheTooltipsTitleAndRows) {
    Result r = InCalendarRoom(
        *this, app::RoomDashboard,
        [](Probe& p) {
            qf::Ctx c = C();
            V panel = Dashboard();
            for (const int minutes : {0, 540, 600, 1439})
                p.Put("time " + std::to_string(minutes), qf::CallScript(c, &qfl_Script_sc_time_to_text, minutes));
            for (const double day : {D, D + 1, D - 2})
                p.Put("date " + Show(V(day - D)), qf::CallScript(c, &qfl_Script_sc_date_to_text, day));
            const std::pair<const char*, V> cases[] = {
                {"unscheduled", Details("Maths", 0, CourseItem("Essay", "", 13))},
                {"all day item", Details("Maths", 0, CourseItem("Essay", "Two pages", 14, 0, 1439))},
                {"timed item", Details("Maths", 0, CourseItem("Essay", "", 14, 540, 600))},
                {"tasks", Details("Maths", 0, CourseItem("Essay", "", 14, 540, 600), Array({"Plan", "Write"}),
                                  Array({true, false}))},
                {"notes", Details("neutral_events", 1, Event(D, D, 540, 600, ""))},
                {"no school", Details("impactful_events", 1, Event(D, D, 540, 600, "Bus at 8"))},
                {"subscribed", Details("Club", 2, Event(D, D + 1, 540, 600, ""))},
                {"other day", Details("Club", 2, Event(D - 2, D - 2, 540, 600, ""))},
                {"all day event", Details("neutral_events", 1, Event(D - 2, D + 1, 0, 1439, ""))},
                {"other kind", Details("Club", 3, 0)},
            };
            for (const char* version : {"today", "assignments"}) {
                app::SetOf(panel, v::version, version);
                for (const auto& [name, details] : cases) {
                    for (qf::With w(c, panel); w.next();) {
                        const app::TooltipBox box = app::TooltipLayout(c, details, 100, 100, 2000, 2000);
                        const std::string key = std::string(version) + " " + name;
                        p.Put(key + " title", V(box.title.c_str()));
                        p.Put(key + " rows", V(Rows(box).c_str()));
                    }
                }
            }
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    const std::string t540 = r.First("time 540"), t600 = r.First("time 600"), nine = t540 + "-" + t600;
    const std::string shown = r.First("date 0"), next = r.First("date 1"), before = r.First("date -2");
    const std::pair<std::string, std::string> expected[] = {
        {"today unscheduled title", kUnknown},
        {"assignments unscheduled title", shown + ", " + kUnknown},
        {"today unscheduled rows", "0:Essay|"},
        {"today all day item title", "All day (Maths)"},
        // A wrapped line keeps its separator as a trailing space; the last line has none.
        {"today all day item rows", "0:Essay |0:Two pages|"},
        {"today timed item title", nine + " (Maths)"},
        {"assignments timed item title", shown + ", " + nine + " (Maths)"},
        {"today tasks rows", "0:Essay|2:Plan|2:Write|"},
        {"today notes title", nine + " (Notes)"},
        {"today no school title", nine + " (No School Events)"},
        {"today no school rows", "0:Trip |0:Bus at 8|"},
        {"assignments no school title", nine + " (No School Events)"},
        {"today subscribed title", t540 + "-" + next + " " + t600 + " (Club)"},
        {"today other day title", before + " " + t540 + "-" + before + " " + t600 + " (Club)"},
        {"today all day event title", "All day (Notes)"},
        {"today other kind title", ""},
        {"today other kind rows", "0:|"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(r.First(key), Probed(value)) << key;
}

// The box's size and place, on the box fonts (10 pixels a letter): a long body fills the widest
// box, tasks add 5 pixels each, the box meets the room's right edge, flips above the pointer near
// the bottom and may start above the room; the guards leave the draw colour as it was, a drawn box
// leaves the text colour.
TEST_F(PlannerTest, TheTooltipsBoxAndGuards) {
    Result r = InCalendarRoom(
        *this, app::RoomDashboard,
        [](Probe& p) {
            qf::Ctx c = C();
            V panel = Dashboard();
            app::SetOf(panel, v::version, "today");
            // One word wider than the widest box (600, wrapped at 590): cut into lines of 59 letters,
            // the box at its widest.
            const std::string word(300, 'x');
            const V wide = Details("neutral_events", 1, Event(D, D, 0, 1439, word.c_str()));
            const V tasks = Details("Maths", 0, CourseItem("Essay", "", 14, 0, 1439), Array({"Plan", "Write"}),
                                    Array({true, false}));
            const double titleH = app::bi::string_height_ext(c, "All day (Notes)", -1, 590).real();
            p.Put("title height", V(titleH));
            const struct {
                const char* name;
                V details;
                double mx, my, roomW, roomH;
            } cases[] = {
                {"beside", wide, 100, 100, 2000, 2000},  {"right edge", wide, 1900, 100, 2000, 2000},
                {"bottom", wide, 100, 1990, 2000, 2000}, {"taller than the room", wide, 100, 10, 2000, 40},
                {"tasks", tasks, 100, 100, 2000, 2000},
            };
            for (const auto& row : cases)
                for (qf::With w(c, panel); w.next();) {
                    const app::TooltipBox box =
                        app::TooltipLayout(c, row.details, row.mx, row.my, row.roomW, row.roomH);
                    p.Put(std::string(row.name) + " box", V((Show(V(box.width)) + " " + Show(V(box.height - titleH)) +
                                                             " " + Show(V(box.left)) + " " + Show(V(box.top)))
                                                                .c_str()));
                }
            // The guards, then a drawn box (the pointer rests at the room's corner).
            app::SetOf(panel, v::x, 0);
            app::SetOf(panel, v::y, 0);
            app::SetOf(panel, v::w, 100);
            app::SetOf(panel, v::h, 100);
            app::SetG(v::primary_inverse, 0xabcdef);
            app::SetG(v::calendar_course_selector_show, false);
            auto draw = [&](const char* name, const V& details) {
                app::bi::draw_set_colour(c, 0x123456);
                for (qf::With w(c, panel); w.next();) qf::CallScript(c, &qfl_Script_sc_draw_tooltip_details, details);
                p.Put(std::string(name) + " colour", app::bi::draw_get_colour(c));
            };
            draw("nothing", -1);
            V settings = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_calendar_course_selector_settings);
            draw("settings open", tasks);
            app::bi::instance_destroy(c, settings);
            app::SetOf(panel, v::x, 200);
            draw("outside", tasks);
            app::SetOf(panel, v::x, 0);
            app::SetG(v::calendar_course_selector_show, true);
            app::SetG(v::calendar_course_selector_show_room_width, 1e9);
            draw("narrow room", tasks);
            app::SetG(v::calendar_course_selector_show, false);
            draw("drawn", tasks);
        },
        BoxFontRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    // Heights leave out the title's, which a box flipped above the pointer has to clear as well.
    const double titleH = std::stod(r.First("title height"));
    auto above = [&](double top) { return Show(V(top - titleH)); };
    const std::pair<std::string, std::string> expected[] = {
        // Seven body rows of 20 ("Trip", then the word in five lines of 59 letters and one of 5)
        // and 15 pixels of margins.
        {"beside box", "600 155 110 115"},
        {"right edge box", "600 155 1400 115"},
        {"bottom box", "600 155 110 " + above(1820)},
        {"taller than the room box", "600 155 110 " + above(-160)},
        {"nothing colour", "1193046"},
        {"settings open colour", "1193046"},
        {"outside colour", "1193046"},
        {"narrow room colour", "1193046"},
        {"drawn colour", "11259375"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(r.First(key), value) << key;
    // Essay and two tasks: three rows of 20, 15 of margins and 5 per task; the width is the font's.
    const std::string tasks = r.First("tasks box");
    EXPECT_EQ(tasks.substr(tasks.find(' ') + 1), "85 110 115");
}

namespace {
qf::Builtin<> surfaceCreate{"surface_create"}, surfaceSetTarget{"surface_set_target"},
    surfaceResetTarget{"surface_reset_target"}, drawClear{"draw_clear"}, surfaceGetPixel{"surface_getpixel"},
    surfaceSave{"surface_save"}, surfaceFree{"surface_free"};
} // namespace

// The drawn box, read back from a surface: the background fill, the item's colour on the outline,
// the task boxes and the tick of the done task only, and nothing outside the box.
TEST_F(PlannerTest, TheTooltipsPixels) {
    const std::string png = m_saveArea + "/tooltip.png";
    Result r = InCalendarRoom(
        *this, app::RoomDashboard,
        [png](Probe& p) {
            qf::Ctx c = C();
            V panel = Dashboard();
            app::SetOf(panel, v::version, "today");
            app::SetOf(panel, v::x, 0);
            app::SetOf(panel, v::y, 0);
            app::SetOf(panel, v::w, 100);
            app::SetOf(panel, v::h, 100);
            app::SetG(v::calendar_course_selector_show, false);
            app::SetG(v::primary, 0x202020);
            app::SetG(v::primary_inverse, 0xFFFFFF);
            const double titleH = app::bi::string_height_ext(c, "All day (Maths)", -1, 590).real();
            p.Put("title height", V(titleH));
            // Colour 255 is red in the runner's colour order.
            V details = Array({0, 0, "Maths", 255, 0, CourseItem("Essay", "", 14, 0, 1439), Array({"Plan", "Write"}),
                               Array({true, false})});
            V surface = surfaceCreate(c, 400, 300);
            surfaceSetTarget(c, surface);
            drawClear(c, 0xFFFF00);
            for (qf::With w(c, panel); w.next();) qf::CallScript(c, &qfl_Script_sc_draw_tooltip_details, details);
            surfaceResetTarget(c);
            // The box starts 10 right of and 15 below the pointer, at the room's corner.
            const int left = 10, top = 15;
            const int task1 = top + static_cast<int>(titleH) + 35, task2 = task1 + 25;
            const struct {
                const char* name;
                int x, y;
            } probes[] = {
                {"outside", 5, 5},
                {"outline left", left, top + 30},
                {"outline top", left + 40, top},
                {"fill", left + 3, top + 30},
                {"task box edge", left + 6, task1 + 10},
                {"task box inside", left + 8, task1 + 4},
                {"done tick", left + 17, task1 + 8},
                {"open box middle", left + 17, task2 + 8},
            };
            // A one-pixel outline lights the column (or row) of its edge or the one before it: the one
            // that is not the fill.
            auto pixel = [&](int x, int y, bool edge, bool vertical) {
                int colour = surfaceGetPixel(c, surface, x, y).i32() & 0xFFFFFF;
                if (edge && colour == 0x202020)
                    colour = surfaceGetPixel(c, surface, vertical ? x - 1 : x, vertical ? y : y - 1).i32() & 0xFFFFFF;
                char text[16];
                std::snprintf(text, sizeof text, "%06X", colour);
                return V(text);
            };
            for (const auto& probe : probes) {
                const std::string name = probe.name;
                p.Put(probe.name,
                      pixel(probe.x, probe.y,
                            name.find("edge") != std::string::npos || name.find("outline") != std::string::npos,
                            name != "outline top"));
            }
            surfaceSave(c, surface, png.c_str());
            surfaceFree(c, surface);
        },
        BoxFontRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    const std::pair<const char*, const char*> expected[] = {
        {"outside", "FFFF00"},   {"outline left", "0000FF"},    {"outline top", "0000FF"},
        {"fill", "202020"},      {"task box edge", "0000FF"},   {"task box inside", "202020"},
        {"done tick", "0000FF"}, {"open box middle", "202020"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(r.First(key), value) << key << " (see " << png << ")";
}

} // namespace tooltip_tests
