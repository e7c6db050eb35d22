// The date picker driven by pushed SDL clicks and wheel notches: its areas, the cell a click
// chooses, the limits, the month steps, the no-date row, the grid's first cell in three time
// zones, and its calendar read back from the frame, in box fonts (E = 20).
//
// The picker P at (300, 100): field 120 x 20 (x 300-420), calendar 210 x 190 from (255, 130):
// title band 130-160 with the arrows at x 405-435 (back) and 435-465 (on), weekday row 160-180,
// grid 180-320 in 7 columns of 30 and 6 rows of 23.33, the no-date row 320-343.
#include "WidgetFixture.h"
#include "WidgetPixels.h"

using namespace planner_test;
namespace v = app::v;

namespace {
constexpr int kGreen = 0x00FF00, kWhite = 0xFFFFFF, kBlack = 0;

V Day(const qf::Ctx& c, int y, int m, int d) {
    return app::bi::date_create_datetime(c, y, m, d, 0, 0, 0);
}
std::string Ymd(const qf::Ctx& c, const V& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", app::bi::date_get_year(c, date).i32(),
                  app::bi::date_get_month(c, date).i32(), app::bi::date_get_day(c, date).i32());
    return text;
}
const char* kOpen = "m 360 110 d|u|"; // a click on the field, and a frame for the calendar's first Draw

class DatePickerTest : public WidgetTest {};

std::shared_ptr<GestureDriver> PickerDriver() {
    auto driver = std::make_shared<GestureDriver>();
    driver->roles = [](const qf::Ctx& c) { return Roles{{"P", Create(c, app::ob_date_picker, 300, 100)}}; };
    driver->scene = [](const qf::Ctx& c, const std::string& setup, Roles& roles) {
        std::vector<V> made;
        const V p = roles[0].second;
        const std::pair<const qf::Var*, V> fields[] = {
            {&v::date, Day(c, 2025, 3, 12)},
            {&v::date_min, -1},
            {&v::date_max, -1},
            {&v::mode, 0},
            {&v::change, false},
            {&v::allow_no_date, HasWord(setup, "nodate")},
            {&v::allow_no_date_value, false},
            {&v::allow_no_date_text, "None"},
            {&v::dropdown_changed_to_down, false},
            {&v::dropdown_changed_to_up, false},
            {&v::color_accent, kGreen},
            {&v::draw_to_surface, -4},
        };
        for (const auto& [field, value] : fields) app::SetOf(p, *field, value);
        if (HasWord(setup, "min")) app::SetOf(p, v::date_min, Day(c, 2025, 3, 15));
        if (HasWord(setup, "max")) app::SetOf(p, v::date_max, Day(c, 2025, 3, 15));
        if (HasWord(setup, "jan31")) app::SetOf(p, v::date, Day(c, 2025, 1, 31));
        if (HasWord(setup, "mar31")) app::SetOf(p, v::date, Day(c, 2025, 3, 31));
        if (HasWord(setup, "question")) made.push_back(Create(c, app::ob_window_question));
        if (HasWord(setup, "hidden")) {
            V panel = Create(c, app::ob_radial, 800, 500);
            app::SetOf(panel, v::w, 10);
            app::SetOf(panel, v::h, 10);
            app::SetOf(panel, v::surface, -1);
            made.push_back(panel);
            app::SetOf(p, v::draw_to_surface, panel);
        }
        return made;
    };
    driver->after = [](const std::string& name, Probe& p, const Roles& roles) {
        qf::Ctx c = Controller();
        const V k = roles[0].second;
        const std::string shown = Ymd(c, app::Of(k, v::view_start_date) + V(7)).substr(0, 7);
        p.Put(name + " state", std::to_string(app::Of(k, v::mode).i32()) + " " + Ymd(c, app::Of(k, v::date)) +
                                   (app::Of(k, v::allow_no_date_value).truthy() ? " none" : "") +
                                   (app::Of(k, v::change).truthy() ? " change" : "") + " " + shown +
                                   (app::Of(k, v::dropdown_changed_to_down).truthy() ? " down" : "") +
                                   (app::Of(k, v::dropdown_changed_to_up).truthy() ? " up" : ""));
        p.Put(name + " first", Ymd(c, app::Of(k, v::view_start_date)) + " " +
                                   std::to_string(app::bi::date_get_weekday(c, app::Of(k, v::view_start_date)).i32()));
    };
    return driver;
}
} // namespace

// State after each row: mode, date, "none" and "change" when set, the month the grid shows, and
// the open and close flags. A view date before 1970 shows January 1970.
TEST_F(DatePickerTest, ClicksWheelAndLimits) {
    struct Row {
        const char* name;
        std::string frames;
        const char* setup;
        const char* state;
    };
    const std::string open = kOpen;
    const Row rows[] = {
        {"the field opens it", open, "", "1 2025-03-12 2025-03 down"},
        {"the field again closes it", open + "m 360 110 d|u|", "", "0 2025-03-12 2025-03 down up"},
        {"the top-left cell", open + "m 260 185 d|u|", "", "1 2025-02-23 change 2025-03 down"},
        {"the bottom-right cell", open + "m 460 315 d|u|", "", "1 2025-04-05 change 2025-03 down"},
        {"the grid's bottom edge, first column", open + "m 260 320 d|u|", "", "1 2025-04-05 change 2025-03 down"},
        {"the grid's right edge", open + "m 465 185 d|u|", "", "1 2025-03-01 change 2025-03 down"},
        {"a day before date_min", open + "m 420 236 d|u|", "min", "1 2025-03-12 change 2025-03 down"},
        {"a day after date_max", open + "m 450 260 d|u|", "max", "1 2025-03-12 change 2025-03 down"},
        {"back, at date_min's month", open + "m 420 145 d|u|", "min", "1 2025-03-12 2025-03 down"},
        {"back", open + "m 420 145 d|u|", "", "1 2025-03-12 2025-02 down"},
        {"on", open + "m 450 145 d|u|", "", "1 2025-03-12 2025-04 down"},
        {"on, at date_max's month", open + "m 450 145 d|u|", "max", "1 2025-03-12 2025-03 down"},
        {"on from 31 January", open + "m 450 145 d|u|", "jan31", "1 2025-01-31 2025-02 down"},
        {"back from 31 March", open + "m 420 145 d|u|", "mar31", "1 2025-03-31 2025-02 down"},
        {"on twice from 31 January", open + "m 450 145 d|u||d|u|", "jan31", "1 2025-01-31 2025-03 down"},
        {"wheel up over the grid", open + "m 300 250 wu||", "", "1 2025-03-12 2025-02 down"},
        {"wheel down over the grid", open + "m 300 250 wd||", "", "1 2025-03-12 2025-04 down"},
        {"wheel up, at date_min's month", open + "m 300 250 wu||", "min", "1 2025-03-12 2025-03 down"},
        {"wheel over the field", open + "m 360 110 wd||", "", "1 2025-03-12 2025-03 down"},
        {"wheel under a question", open + "do question m 300 250 wd||", "", "1 2025-03-12 2025-03 down"},
        {"the weekday row", open + "m 300 170 d|u|", "", "1 2025-03-12 2025-03 down"},
        {"the gap under the field", open + "m 360 125 d|u|", "", "0 2025-03-12 2025-03 down up"},
        {"below the grid without a no-date row", open + "m 300 330 d|u|", "", "0 2025-03-12 2025-03 down up"},
        {"the no-date row", open + "m 300 330 d|u|", "nodate", "1 2025-03-12 none change 2025-03 down"},
        {"a day after the no-date row", open + "m 300 330 d|u|m 260 185 d|u|", "nodate",
         "1 2025-02-23 change 2025-03 down"},
        {"a field outside its owner", "m 360 110 d|u|", "hidden", "0 2025-03-12 2025-03"},
        {"a view date of no date", open + "do undated||", "", "1 2025-03-12 1970-01 down"},
    };
    auto driver = PickerDriver();
    for (const Row& row : rows) driver->Add(row.name, row.frames, row.setup);
    // An owner that moves the open calendar to a date of -1 (no date), before 1970.
    driver->actions["undated"] = [](const qf::Ctx&) {
        const V p(app::ob_date_picker);
        app::SetOf(p, v::view_date, -1);
        app::SetOf(p, v::update, true);
    };
    // A dialog that opens once the calendar is open.
    AddQuestionAction(*driver);
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " state"), row.state);
    }
}

// The field shows the date it holds after each change: a day chosen, the month names replaced,
// and the same date again (its text is made only when one of them changes).
TEST_F(DatePickerTest, TheFieldFollowsItsDateAndTheMonthNames) {
    auto driver = PickerDriver();
    driver->Add("first draw", "||", "");
    driver->Add("a day chosen", std::string(kOpen) + "m 260 185 d|u||", "");
    driver->Add("new month names", "do names ||", "");
    driver->actions["names"] = [](const qf::Ctx&) {
        V names = qf::NewArray();
        for (int m = 0; m < 12; ++m) qf::SetIndex(names, m, V(("M" + std::to_string(m + 1)).c_str()));
        app::SetG(v::month_3, names);
    };
    auto after = driver->after;
    driver->after = [after](const std::string& name, Probe& p, const Roles& roles) {
        after(name, p, roles);
        p.Put(name + " field", app::Of(roles[0].second, v::label_text));
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("first draw field"), "Mar 12, 2025");
    EXPECT_EQ(r.First("a day chosen field"), "Feb 23, 2025");
    EXPECT_EQ(r.First("new month names field"), "M3 12, 2025");
}

// The first cell is the Sunday on or before the 1st, a whole day, in every zone: March 2025 begins
// on a Saturday, June 2025 on a Sunday.
class DatePickerZones : public DatePickerTest, public ::testing::WithParamInterface<const char*> {};
TEST_P(DatePickerZones, FirstCell) {
    auto driver = PickerDriver();
    driver->Add("march", kOpen, "");
    driver->Add("june", std::string(kOpen) + "do june|", "");
    driver->actions["june"] = [](const qf::Ctx& c) {
        const V p(app::ob_date_picker);
        app::SetOf(p, v::view_date, Day(c, 2025, 6, 20));
        app::SetOf(p, v::update, true);
    };
    Result r = RunPlanner(Run(driver, GetParam()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("march first"), "2025-02-23 0");
    EXPECT_EQ(r.First("june first"), "2025-06-01 0");
}
INSTANTIATE_TEST_SUITE_P(Zones, DatePickerZones, ::testing::Values("Europe/Berlin", "America/New_York", "UTC"));

// The open calendar in the frame: the selected day filled in the accent (also below date_min),
// another month's number grey, this month's in ink, days outside the limits blank, and the hovered
// day highlighted.
TEST_F(DatePickerTest, Grid) {
    auto driver = PickerDriver();
    driver->Add("plain", std::string(kOpen) + "m 700 600|", "");
    driver->Add("with date_min, hovered", std::string(kOpen) + "m 438 229|", "min");
    auto after = driver->after;
    driver->after = [after](const std::string& name, Probe& p, const Roles& roles) {
        after(name, p, roles);
        // The selected 12 March (cell 17) off its number, 23 February's number, 1 March's, 8 March's
        // place, and 15 March (cell 20) off its number.
        p.Put(name + " pixels",
              FramePixels(Controller(), {{348, 229}, {265, 188}, {450, 188}, {450, 210}, {437, 246}}));
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string plain = r.First("plain pixels"), limited = r.First("with date_min, hovered pixels");
    ASSERT_EQ(plain.size(), 34u) << plain;
    EXPECT_EQ(plain, Hex(kGreen) + " C0C0C0 " + Hex(kBlack) + " " + Hex(kBlack) + " " + Hex(kWhite));
    ASSERT_EQ(limited.size(), 34u) << limited;
    EXPECT_EQ(limited.substr(0, 27), Hex(kGreen) + " " + Hex(kWhite) + " " + Hex(kWhite) + " " + Hex(kWhite))
        << "blank before 15 March";
    EXPECT_TRUE(Near(std::stoi(limited.substr(28, 6), nullptr, 16), 0xE6FFE6, 2)) << limited;
}
