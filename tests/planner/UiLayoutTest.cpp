// The room layouts inside the planner, on box fonts (E = 20, M = 26, so the side panel's
// threshold T is 860 and the view tabs' 620), for a teacher, whose view tabs are 40 high and, with
// the gaps of 26, 357 wide from the "Year" tab's threshold of 660 on, 291 below it: each layout at
// several room sizes, the side panel shown, folded and with its scrollbar, teacher and student
// accounts, one and two header rows, and the window's smallest size.
#include "PlannerFixture.h"
#include "Scenario.h"
#include "app/calendar/Calendar.h"

#include <cstdio>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace ui_layout_tests {

using namespace planner_test;
namespace v = app::v;
using app::G;
using app::Of;

namespace {
using Script = RValue& (*)(CInstance*, CInstance*, RValue&, int, RValue**);

// The room at a size, with a resize ratio (1: no resize), and the layout run.
void Arrange(Script layout, double w, double h, double sx = 1) {
    qf::Ctx c = C();
    qf::BuiltinSet(c, v::room_width, w);
    qf::BuiltinSet(c, v::room_height, h);
    app::M(c, v::scale_x) = sx;
    app::M(c, v::scale_y) = 1;
    qf::CallScript(c, layout);
}
std::string Num(const V& value) {
    if (value.kind() == VALUE_STRING) return app::Text(value);
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value.real());
    return text;
}
// "x,y,w,h" of an instance (or the first of an object).
std::string Rect(const V& id) {
    return Num(Of(id, v::x)) + "," + Num(Of(id, v::y)) + "," + Num(Of(id, v::w)) + "," + Num(Of(id, v::h));
}
std::string XY(const V& id) {
    return Num(Of(id, v::x)) + "," + Num(Of(id, v::y));
}
V Panel() {
    return V(app::ob_calendar_course_selector);
}
V Field(int object, const qf::Var& field) {
    return Of(V(object), field);
}

// The probed fields of one row of a table, each under "<row> <field>".
void ExpectFields(const Result& r, const std::string& row,
                  std::initializer_list<std::pair<const char*, std::string>> fields) {
    for (const auto& [field, value] : fields) EXPECT_EQ(r.First(row + " " + field), value) << row << " " << field;
}

// Plays `body` once the planner has entered `room`, signed in with a teacher's account.
Result InRoom(int room, std::function<void(Probe&)> body, Launch run) {
    run.hook = Play({{[room] {
                          SignedIn(false);
                          app::bi::room_goto(C(), room);
                      },
                      [room] { return app::CurrentRoom(C()) == V(room); }, [body](Probe& p) { body(p); }, 240}});
    return RunPlanner(run);
}
} // namespace

class UiLayoutTest : public PlannerTest {
protected:
    Result In(int room, std::function<void(Probe&)> body) { return InRoom(room, std::move(body), BoxFontRun()); }
};

// The general layout in the month room: the panel, x_start, the tabs, the add buttons and the
// month view below them.
TEST_F(UiLayoutTest, GeneralAndMonthLayoutsAtSeveralSizes) {
    struct Size {
        const char* name;
        double w, h;
        bool shown;
        const char* panel;  // x,y,w,h
        const char* start;  // x_start
        const char* tabs;   // x,y
        const char* month;  // x,y,w,h
        const char* items;  // items_max_shown
        const char* course; // add course button x,y,w and caption (the buttons are two rows high)
    };
    static const Size kSizes[] = {
        {"wide", 1280, 720, true, "5,75,256,535", "271", "910,25", "266,92,1014,628", "7",
         "5,625,256 Add Course Template"},
        {"wide, folded", 1280, 720, false, "-266,75,256,535", "5", "910,25", "0,92,1280,628", "7",
         "-266,625,256 Add Course Template"},
        {"just above the panel's threshold", 900, 720, true, "5,75,180,535", "195", "530,25", "190,92,710,628", "7",
         "5,625,180 Add Course..."},
        {"just below it, the panel over the content", 850, 720, true, "5,75,260,535", "5", "480,25", "0,92,850,628",
         "7", "5,625,260 Add Course Template"},
        {"just above the tabs' threshold", 625, 720, false, "-140,75,130,535", "5", "321,25", "0,92,625,628", "7",
         "-140,625,130 Add Course..."},
        {"just below it, the tabs out of sight", 615, 720, false, "-140,75,130,535", "5", "615,25", "0,92,615,628", "7",
         "-140,625,130 Add Course..."},
        {"narrow", 300, 400, true, "5,75,260,215", "5", "300,25", "0,92,300,308", "2", "5,305,260 Add Course Template"},
        {"1 x 1", 1, 1, true, "5,75,-9,-184", "5", "1,25", "0,92,1,-91", "-3", "5,-94,-9 Add Course..."},
    };
    Result r = In(app::RoomMonth, [](Probe& p) {
        for (const Size& size : kSizes) {
            app::SetG(v::calendar_course_selector_show, size.shown);
            Arrange(&qfl_Script_sc_rm_calendar_month_arrange_objects, size.w, size.h);
            const std::string k = std::string(size.name) + " ";
            V course = Of(Panel(), v::add_course_id);
            p.Put(k + "panel", Rect(Panel()));
            p.Put(k + "start", Num(G(v::x_start)));
            p.Put(k + "tabs", XY(V(app::ob_view_picker)));
            p.Put(k + "month", Rect(V(app::ob_month)));
            p.Put(k + "items", Num(Field(app::ob_month, v::items_max_shown)));
            p.Put(k + "course", XY(course) + "," + Num(Of(course, v::w)) + " " + app::Text(Of(course, v::text)));
            p.Put(k + "header", Num(G(v::general_header_height)));
            p.Put(k + "scale", Num(app::M(C(), v::scale_x)));
        }
        // The navigation row follows the content edge, or the menu button when the panel is folded.
        app::SetG(v::calendar_course_selector_show, true);
        Arrange(&qfl_Script_sc_rm_calendar_month_arrange_objects, 1280, 720);
        p.Put("nav shown", XY(Field(app::ob_month, v::today_id)) + " " + XY(Field(app::ob_month, v::back_id)) + " " +
                               XY(Field(app::ob_month, v::forward_id)) + " menu " + XY(Of(Panel(), v::menu_id)));
        app::SetG(v::calendar_course_selector_show, false);
        Arrange(&qfl_Script_sc_rm_calendar_month_arrange_objects, 1280, 720);
        p.Put("nav folded", XY(Field(app::ob_month, v::today_id)));
        // With its scrollbar the panel narrows to w_min and the bar stands at its right edge.
        app::SetG(v::calendar_course_selector_show, true);
        V bar = app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_scrollbar);
        app::SetOf(Panel(), v::scrollbar_id, bar);
        Arrange(&qfl_Script_sc_rm_calendar_month_arrange_objects, 1280, 720);
        p.Put("scrollbar", Rect(Panel()) + " bar " + Rect(bar));
        app::SetOf(Panel(), v::scrollbar_id, -4);
        // A student's add buttons keep their captions; the calendar button sits under the course one.
        UseAccount("ann@x.org", "pw", true);
        app::SetOf(Of(Panel(), v::add_course_id), v::text, "mine");
        app::SetOf(Of(Panel(), v::add_calendar_id), v::text, "theirs");
        Arrange(&qfl_Script_sc_rm_calendar_month_arrange_objects, 1280, 720);
        V calendar = Of(Panel(), v::add_calendar_id);
        p.Put("student", app::Text(Of(Of(Panel(), v::add_course_id), v::text)) + " " + XY(calendar) + "," +
                             Num(Of(calendar, v::w)) + " " + app::Text(Of(calendar, v::text)));
        p.Put("account selector",
              Rect(V(app::ob_account_selector)) + " " + Num(Field(app::ob_account_selector, v::dropdown_w)));
        // The month layout ends with the month view's layout pass, which asks the view to redraw.
        app::SetOf(V(app::ob_month), v::update, false);
        Arrange(&qfl_Script_sc_rm_calendar_month_arrange_objects, 1280, 720);
        p.Put("redraw", Field(app::ob_month, v::update));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Size& size : kSizes) {
        SCOPED_TRACE(size.name);
        ExpectFields(r, size.name,
                     {{"panel", size.panel},
                      {"start", size.start},
                      {"tabs", size.tabs},
                      {"month", size.month},
                      {"items", size.items},
                      {"course", size.course},
                      {"header", "40"},
                      {"scale", "1"}});
    }
    // "Today" is its caption (5 glyphs of 10) and two rows wide, the arrows two rows square.
    EXPECT_EQ(r.First("nav shown"), "266,25 356,25 396,25 menu 5,25");
    // The panel's fold button is two rows square.
    EXPECT_EQ(r.First("nav folded"), "50,25");
    EXPECT_EQ(r.First("scrollbar"), "5,75,236,535 bar 241,75,20,535");
    EXPECT_EQ(r.First("student"), "mine 5,675,256 theirs");
    EXPECT_EQ(r.First("account selector"), "0,25,261,40 261");
    EXPECT_EQ(r.First("redraw"), "1");
}

// Crossing the panel's threshold in a resize folds or unfolds it; otherwise the choice stays.
TEST_F(UiLayoutTest, SidePanelFollowsTheThresholdOnResize) {
    struct Step {
        double from, to;
        bool before, after;
    };
    static const Step kSteps[] = {
        {900, 850, true, false}, {850, 900, false, true}, {1280, 900, false, false}, {700, 600, true, true}};
    Result r = In(app::RoomMonth, [](Probe& p) {
        for (std::size_t i = 0; i < std::size(kSteps); ++i) {
            app::SetG(v::calendar_course_selector_show, kSteps[i].before);
            Arrange(&qfl_Script_sc_rm_calendar_month_arrange_objects, kSteps[i].to, 720, kSteps[i].to / kSteps[i].from);
            p.Put("step " + std::to_string(i), G(v::calendar_course_selector_show));
        }
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (std::size_t i = 0; i < std::size(kSteps); ++i)
        EXPECT_EQ(r.First("step " + std::to_string(i)), kSteps[i].after ? "1" : "0") << i;
}

// The day header in one row while the title's shortest form and the toggles fit before the tabs,
// else in two rows; the grids below move with it. The toggles follow the title the view draws.
TEST_F(UiLayoutTest, DayHeaderInOneOrTwoRows) {
    struct Title {
        int length;   // characters of the title, 10 pixels each in the bold button font
        int shortest; // characters of its shortest form, with the short day names
        const char *header, *school, *due, *view, *top, *bottom;
    };
    // forward ends at 398; the group is 390 wide; the tabs start at 910: one row while
    // 910 - (403 + 10 n) > 395, that is up to 11 characters of the shortest form. A title that
    // fits while its shortest form does not (short day names longer than the full ones) still
    // takes two rows.
    static const Title kTitles[] = {
        {10, 10, "40", "563,25", "738,28", "266,20,994,93", "266,113,994", "266,214,994,506"},
        {11, 11, "40", "573,25", "748,28", "266,20,994,93", "266,113,994", "266,214,994,506"},
        {12, 12, "85", "326,70", "501,73", "266,65,994,93", "266,158,994", "266,259,994,461"},
        {10, 12, "85", "326,70", "501,73", "266,65,994,93", "266,158,994", "266,259,994,461"},
    };
    auto keyOf = [](const Title& t) { return std::to_string(t.length) + "/" + std::to_string(t.shortest); };
    Result r = In(app::RoomDays, [keyOf](Probe& p) {
        app::SetG(v::calendar_course_selector_show, true);
        V days = V(app::ob_days);
        // The view builds the title itself: with day names of n letters and empty month names,
        // the forms but the first are "<name>,  4", n + 4 characters, on Monday 4 March 2024.
        const V names[] = {G(v::weekday), G(v::weekday_3), G(v::month), G(v::month_3)};
        app::SetOf(days, v::view_start_date, app::WholeDay(C(), 2024, 3, 4));
        app::SetOf(V(app::ob_persistent), v::view_date, app::WholeDay(C(), 2024, 3, 4));
        auto fill = [](int count, const std::string& text) {
            V array = qf::NewArray();
            for (int i = 0; i < count; ++i) qf::SetIndex(array, i, text.c_str());
            return array;
        };
        // The header widgets at the sizes this table was measured with.
        const V e = G(v::event_height_max), mid = G(v::height_mid), button = G(v::default_button_width);
        const std::pair<const qf::Var*, std::pair<V, V>> sizes[] = {
            {&v::today_id, {button, mid}},     {&v::back_id, {mid, mid}},
            {&v::forward_id, {mid, mid}},      {&v::toggle_school_id, {button, mid}},
            {&v::toggle_24_id, {button, mid}}, {&v::only_due_dates_id, {e * V(8), e}}};
        for (const auto& [field, size] : sizes) {
            app::SetOf(Of(days, *field), v::w, size.first);
            app::SetOf(Of(days, *field), v::h, size.second);
        }
        app::SetOf(V(app::ob_days_top), v::h, e * V(4));
        app::SetG(v::month, fill(12, ""));
        app::SetG(v::month_3, fill(12, ""));
        for (const Title& t : kTitles) {
            app::SetG(v::weekday, fill(7, std::string(std::size_t(t.length - 4), 'T')));
            app::SetG(v::weekday_3, fill(7, std::string(std::size_t(t.shortest - 4), 'T')));
            Arrange(&qfl_Script_sc_rm_calendar_days_arrange_objects, 1280, 720);
            const std::string k = keyOf(t) + " ";
            p.Put(k + "header", Num(G(v::general_header_height)));
            p.Put(k + "title", Of(days, v::days_title));
            p.Put(k + "school", XY(Of(days, v::toggle_school_id)));
            p.Put(k + "due", XY(Of(days, v::only_due_dates_id)));
            p.Put(k + "view", Rect(days));
            V top = V(app::ob_days_top);
            p.Put(k + "top", XY(top) + "," + Num(Of(top, v::w)));
            p.Put(k + "bottom", Rect(V(app::ob_days_bottom)));
        }
        // A week: the check box after the title, the grids' day width a seventh.
        app::SetOf(days, v::days, 7);
        app::SetOf(V(app::ob_days_top), v::days, 7);
        app::SetOf(V(app::ob_days_bottom), v::days, 7);
        app::SetG(v::weekday, names[0]);
        app::SetG(v::weekday_3, names[1]);
        app::SetG(v::month, names[2]);
        app::SetG(v::month_3, names[3]);
        for (int object : {app::ob_days, app::ob_days_top, app::ob_days_bottom})
            app::SetOf(V(object), v::update, false);
        Arrange(&qfl_Script_sc_rm_calendar_days_arrange_objects, 1280, 720);
        p.Put("week due", XY(Of(days, v::only_due_dates_id)));
        p.Put("week title", Of(days, v::days_title));
        p.Put("week day_w", Num(Of(V(app::ob_days_bottom), v::day_w)));
        p.Put("week bottom y", Num(Of(V(app::ob_days_bottom), v::y)));
        // The layout ends with the day view's layout pass, which asks all three parts to redraw.
        p.Put("redraw", Num(Of(days, v::update)) + Num(Field(app::ob_days_top, v::update)) +
                            Num(Field(app::ob_days_bottom, v::update)));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Title& t : kTitles) {
        SCOPED_TRACE(keyOf(t));
        ExpectFields(r, keyOf(t),
                     {{"header", t.header},
                      {"school", t.school},
                      {"due", t.due},
                      {"view", t.view},
                      {"top", t.top},
                      {"bottom", t.bottom}});
    }
    // The check box 10 pixels after the week's title, which ends 10 pixels a character after 398.
    EXPECT_EQ(r.First("week due"), std::to_string(408 + 10 * int(r.First("week title").size())) + ",28");
    EXPECT_EQ(r.First("week day_w"), "142");
    EXPECT_EQ(r.First("week bottom y"), "194"); // no extra row below the grid in a week
    EXPECT_EQ(r.First("redraw"), "111");
}

// The login forms centred on the room, and the window kept at 5 by 3 capital Ms of the main font.
TEST_F(UiLayoutTest, LoginLayoutAndWindowMinimum) {
    Result r = In(app::RoomLogin, [](Probe& p) {
        qf::Ctx c = C();
        V login = V(app::ob_login);
        const std::pair<const qf::Var*, int> widths[] = {
            {&v::username_id, 300},      {&v::password_id, 300},        {&v::first_name_id, 300},
            {&v::last_name_id, 300},     {&v::password_repeat_id, 300}, {&v::login_id, 100},
            {&v::new_id, 100},           {&v::forgot_id, 150},          {&v::create_id, 100},
            {&v::login_instead_id, 100}, {&v::finish_id, 101}};
        for (const auto& [field, w] : widths) {
            app::SetOf(Of(login, *field), v::w, w);
            app::SetOf(Of(login, *field), v::h, 30);
        }
        // No rows, so the layout keeps the half-length set here.
        app::SetOf(login, v::list, 0);
        for (int offset : {0, 50}) {
            app::SetOf(login, v::h_offset, offset);
            Arrange(&qfl_Script_sc_rm_login_arrange_objects, 1200, 800);
            std::string all;
            for (const qf::Var* f : {&v::username_id, &v::password_id, &v::password_info_id, &v::login_id, &v::new_id,
                                     &v::forgot_id, &v::first_name_id, &v::last_name_id, &v::password_repeat_id,
                                     &v::create_id, &v::login_instead_id, &v::finish_id})
                all += XY(Of(login, *f)) + " ";
            V bar = Of(login, v::scrollbar_id);
            all += "centre " + Num(Of(login, v::center_x)) + "," + Num(Of(login, v::center_y)) + " bar " + XY(bar) +
                   "," + Num(Of(bar, v::h));
            p.Put("offset " + std::to_string(offset), all);
        }
        // A window smaller than the minimum on one axis keeps the other axis. (The offscreen
        // driver does not move windows, so only the sizes are read back.)
        for (auto [w, h] : {std::pair{80, 500}, std::pair{300, 40}}) {
            app::bi::window_set_min_width(c, 1);
            app::bi::window_set_min_height(c, 1);
            app::bi::window_set_rectangle(c, 100, 100, w, h);
            Arrange(&qfl_Script_sc_rm_login_arrange_objects, 1200, 800);
            p.Put("window " + std::to_string(w) + "x" + std::to_string(h),
                  Num(app::bi::window_get_width(c)) + "x" + Num(app::bi::window_get_height(c)));
        }
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("offset 0"), "450,360 437,390 742,390 497,440 602,440 525,475 450,350 450,380 450,410 550,440 "
                                   "550,475 549.5,480 centre 600,420 bar 730,400,100");
    EXPECT_EQ(r.First("offset 50"), "450,410 437,440 742,440 497,490 602,490 525,525 450,400 450,430 450,460 550,490 "
                                    "550,525 549.5,530 centre 600,470 bar 730,350,100");
    // The minimum is 5 x 20 by 3 x 20.
    EXPECT_EQ(r.First("window 80x500"), "100x500");
    EXPECT_EQ(r.First("window 300x40"), "300x60");
}

// The dashboard's page buttons in rows spread evenly, the panel below them and the icon in its
// corner.
TEST_F(UiLayoutTest, DashboardRowsPanelAndIcon) {
    struct Size {
        double w;
        const char* buttons; // x,y of the four page buttons
        const char* panel;
        const char* info;
    };
    static const Size kSizes[] = {
        {1005, "125,70 345,70 565,70 785,70", "0,141,1005,579", "3,118"},
        {400, "28,70 152,70 276,70 152,115", "0,186,400,534", "3,163"},
    };
    Result r = In(app::RoomDashboard, [](Probe& p) {
        app::SetG(v::calendar_course_selector_show, false);
        V dashboard = V(app::ob_dashboard);
        // The page tabs, the panel and the icon are made by the dashboard's user event 0, which the
        // students' data raise; this room has none, so it is raised here.
        qf::Ctx in = C();
        for (qf::With w(in, dashboard); w.next();) app::bi::event_user(in, 0);
        V buttons = Of(dashboard, v::list_of_buttons);
        for (int i = 0; i < 4; ++i) app::SetOf(app::At(buttons, i), v::w, 100);
        for (const Size& size : kSizes) {
            Arrange(&qfl_Script_sc_rm_dashboard_arrange_objects, size.w, 720);
            std::string all;
            for (int i = 0; i < 4; ++i) all += std::string(i ? " " : "") + XY(app::At(buttons, i));
            const std::string k = std::to_string(int(size.w)) + " ";
            p.Put(k + "buttons", all);
            p.Put(k + "panel", Rect(Of(dashboard, v::surface_scrollable_id)));
            p.Put(k + "info", XY(Of(dashboard, v::dashboard_info_id)));
        }
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Size& size : kSizes) {
        ExpectFields(r, std::to_string(int(size.w)),
                     {{"buttons", size.buttons}, {"panel", size.panel}, {"info", size.info}});
    }
}

// The dispatcher runs the current room's layout only, and nothing in a room without one.
TEST_F(UiLayoutTest, DispatcherRunsOnlyTheCurrentRoomsLayout) {
    Result r = In(app::RoomYear, [](Probe& p) {
        app::SetOf(V(app::ob_year), v::update, false);
        qf::CallScript(C(), &qfl_Script_sc_rm_arrange_objects);
        // The year layout ends with the year view's layout pass, which asks the view to redraw.
        p.Put("year", Field(app::ob_year, v::update));
        V year = V(app::ob_year);
        p.Put("year view", Rect(year) + " " + Num(Of(year, v::square_w)));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("year"), "1");
    // The heat-map toggles and "Show courses" do not fit beside the year: they take a second row.
    EXPECT_EQ(r.First("year view"), "266,115,1014,605 246");
}

} // namespace ui_layout_tests
