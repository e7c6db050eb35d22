// The toolkit's pointer tests, small utilities and browser callbacks inside the planner.
#include "PlannerFixture.h"

#include "app/ui/Widget.h"

#include <cmath>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace ui_pointer_tests {

using namespace planner_test;
namespace v = app::v;
using app::G;

namespace {
V Create(const qf::Ctx& c, int object, const V& x = 0, const V& y = 0) {
    return app::bi::instance_create_layer(c, x, y, "la_10", object);
}
V Answer(const V& instance, RValue& (*script)(CInstance*, CInstance*, RValue&, int, RValue**)) {
    CInstance* self = Instance_FindById(instance.i32());
    return qf::CallScript(qf::Ctx{self, self}, script);
}
// The widgets' own tests, run in place of the scripts.
bool OverInPlace(const V& instance) {
    CInstance* self = Instance_FindById(instance.i32());
    return app::MouseOver(qf::Ctx{self, self});
}
bool InSurfaceInPlace(const V& instance) {
    CInstance* self = Instance_FindById(instance.i32());
    return app::MouseInSurface(qf::Ctx{self, self});
}
// "<over><inside its owner>" as the scripts answer, and as the widgets' own tests answer.
std::string Both(const V& widget) {
    auto bit = [](bool b) { return std::string(b ? "1" : "0"); };
    return bit(Answer(widget, &qfl_Script_sc_mouse).truthy()) +
           bit(Answer(widget, &qfl_Script_sc_mouse_in_surface).truthy()) + " " + bit(OverInPlace(widget)) +
           bit(InSurfaceInPlace(widget));
}
} // namespace

// Rectangles placed around wherever the pointer is; every edge counts as inside, and numbers
// compare through the runtime's epsilon (0.0001 as the planner sets it).
TEST_F(PlannerTest, PointerTests) {
    struct Rect {
        const char* name;
        double ox, oy, w, h; // the rectangle's corner relative to the pointer, and its size
        bool inside;
    };
    static const Rect kRects[] = {
        {"on the right edge", -10, -5, 10, 10, true},
        {"on the bottom edge", -5, -10, 10, 10, true},
        {"one pixel left of x", 1, -5, 10, 10, false},
        {"one pixel above y", -5, 1, 10, 10, false},
        {"x a hair right of the pointer", 0.000004, -5, 10, 10, true},
        {"x a thousandth right of the pointer", 0.001, -5, 10, 10, false},
        {"w 0 on the column x", 0, -5, 0, 10, true},
        {"w 0 left of the column x", -1, -5, 0, 10, false},
        {"in the column, one pixel below the bottom", -5, -11, 10, 10, false},
        {"in the rows, one pixel right of the right edge", -11, -5, 10, 10, false},
        {"h 0 on the row y", -5, 0, 10, 0, true},
        {"h below zero", -5, 0, 10, -0.001, false},
        // Last: the panel cases below keep its y and h.
        {"w below zero", 0, -5, -0.001, 10, false},
    };
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = C();
        const V mx = qf::BuiltinGet(c, v::mouse_x), my = qf::BuiltinGet(c, v::mouse_y);
        V widget = Create(c, app::ob_checkbox);
        app::SetOf(widget, v::draw_to_surface, -4);
        for (const Rect& rect : kRects) {
            app::SetOf(widget, v::x, mx + V(rect.ox));
            app::SetOf(widget, v::y, my + V(rect.oy));
            app::SetOf(widget, v::w, rect.w);
            app::SetOf(widget, v::h, rect.h);
            p.Put(rect.name, Answer(widget, &qfl_Script_sc_mouse));
            p.Put(std::string(rect.name) + " in place", std::string(OverInPlace(widget) ? "1" : "0"));
        }
        // The owner panel: a widget over the pointer in a panel that is not, and the other way.
        V panel = Create(c, app::ob_color_picker, mx - V(5), my - V(5));
        app::SetOf(panel, v::w, 10);
        app::SetOf(panel, v::h, 10);
        app::SetOf(widget, v::draw_to_surface, panel);
        app::SetOf(widget, v::x, mx + V(20));
        app::SetOf(widget, v::w, 10);
        p.Put("widget off, panel on", Both(widget));
        app::SetOf(widget, v::x, mx - V(5));
        app::SetOf(panel, v::x, mx + V(20));
        p.Put("widget on, panel off", Both(widget));
        app::SetOf(panel, v::x, mx - V(5));
        app::SetOf(panel, v::y, my + V(20));
        p.Put("widget on, panel below", Both(widget));
        app::SetOf(widget, v::draw_to_surface, V(panel.real()));
        p.Put("panel named by its id's number", Both(widget));
        app::SetOf(widget, v::draw_to_surface, panel);
        V smart = Create(c, app::ob_smart_text, mx + V(500), my + V(500));
        app::SetOf(smart, v::w, 1);
        app::SetOf(smart, v::h, 1);
        app::SetOf(widget, v::draw_to_surface, smart);
        p.Put("in a smart text", Both(widget));
        app::SetOf(widget, v::draw_to_surface, app::ob_color_picker);
        p.Put("owner named by its object", Both(widget));
        app::bi::instance_deactivate_object(c, smart);
        app::SetOf(widget, v::draw_to_surface, smart);
        p.Put("owner deactivated", Both(widget));
        app::bi::instance_destroy(c, panel);
        app::SetOf(widget, v::draw_to_surface, panel);
        p.Put("owner gone", Both(widget));
        app::SetOf(widget, v::draw_to_surface, -4);
        app::SetOf(widget, v::x, mx + V(500));
        p.Put("in the room, far away", Both(widget));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Rect& rect : kRects) {
        EXPECT_EQ(r.First(rect.name), rect.inside ? "1" : "0") << rect.name;
        EXPECT_EQ(r.First(std::string(rect.name) + " in place"), rect.inside ? "1" : "0") << rect.name;
    }
    EXPECT_EQ(r.First("widget off, panel on"), "01 01");
    EXPECT_EQ(r.First("widget on, panel off"), "10 10");
    EXPECT_EQ(r.First("widget on, panel below"), "10 10");
    EXPECT_EQ(r.First("panel named by its id's number"), "10 10");
    EXPECT_EQ(r.First("in a smart text"), "11 11");
    // The object's first instance is the panel, which the pointer is not in (it lies below).
    EXPECT_EQ(r.First("owner named by its object"), "10 10");
    EXPECT_EQ(r.First("owner deactivated"), "11 11");
    EXPECT_EQ(r.First("owner gone"), "11 11");
    EXPECT_EQ(r.First("in the room, far away"), "01 01");
}

TEST_F(PlannerTest, SmallUtilities) {
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = C();
        V three = qf::NewArray();
        for (int i = 0; i < 3; ++i) qf::SetIndex(three, i, i);
        const std::pair<const char*, V> lengths[] = {{"undefined", V()},
                                                     {"zero", V(0)},
                                                     {"empty text", V("")},
                                                     {"empty array", qf::NewArray()},
                                                     {"three", three}};
        for (const auto& [name, value] : lengths)
            p.Put(std::string("length of ") + name, qf::CallScript(c, &qfl_Script_sc_array_length, value));
        // A second notification replaces the first and restarts its five seconds.
        qf::CallScript(c, &qfl_Script_sc_notification_text, "first");
        app::SetAlarm(c, 10, 17);
        qf::CallScript(c, &qfl_Script_sc_notification_text, "second");
        p.Put("notification", app::M(c, v::notification_text));
        p.Put("notification steps", app::Alarm(c, 10));
        // Two overlay requests before the drawing pass: the second room wins.
        qf::CallScript(c, &qfl_Script_sc_goto_room_overlay, app::RoomMonth);
        qf::CallScript(c, &qfl_Script_sc_goto_room_overlay, app::RoomYear);
        p.Put("overlay", app::Cat(V(G(v::get_screenshot).truthy() ? "asked " : "not asked "),
                                  app::bi::string(c, G(v::screenshot_room))));
        app::SetG(v::get_screenshot, false);
        qf::CallScript(c, &qfl_Script_sc_window_set_cursor, 3);
        p.Put("cursor", app::bi::window_get_cursor(c));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("length of undefined"), "0");
    EXPECT_EQ(r.First("length of zero"), "0");
    EXPECT_EQ(r.First("length of empty text"), "0");
    EXPECT_EQ(r.First("length of empty array"), "0");
    EXPECT_EQ(r.First("length of three"), "3");
    EXPECT_EQ(r.First("notification"), "second");
    EXPECT_EQ(r.First("notification steps"), "300");
    EXPECT_EQ(r.First("overlay"), "asked " + std::to_string(app::RoomYear));
    EXPECT_EQ(r.First("cursor"), "3");
}

// The browser callbacks write only into the focused fields, store their values unchanged, and
// the typed-text one does nothing without its third argument.
TEST_F(PlannerTest, BrowserCallbacks) {
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = C();
        V focused = Create(c, app::ob_text_line), idle = Create(c, app::ob_text_line);
        V multi = Create(c, app::ob_text_multiline);
        app::SetOf(focused, v::active, true);
        app::SetOf(multi, v::active, true);
        app::SetOf(idle, v::text_actual, "kept");
        qf::CallScript(c, &qfl_Script_qf_callback_on_type, "abc", 3, 3);
        p.Put("focused",
              app::Cat(app::Of(focused, v::text_actual), app::bi::string(c, app::Of(focused, v::cursor_position_1)),
                       app::bi::string(c, app::Of(focused, v::cursor_position_2))));
        p.Put("multi", app::Cat(app::Of(multi, v::text), app::bi::string(c, app::Of(multi, v::cursor_position_2))));
        p.Put("idle", app::Of(idle, v::text_actual));
        qf::CallScript(c, &qfl_Script_qf_callback_on_type, "x");
        p.Put("one argument", app::Of(focused, v::cursor_position_1));
        app::SetG(v::calendar_text, "before");
        qf::CallScript(c, &qfl_Script_qfcallback_on_type, 1, 2);
        p.Put("typed, two arguments", G(v::calendar_text));
        qf::CallScript(c, &qfl_Script_qfcallback_on_type, V(), V(), 5);
        p.Put("typed", app::Cat(G(v::calendar_text), "|", qf::BuiltinGet(c, v::keyboard_string)));
        app::M(c, v::clipboard_text) = "";
        qf::CallScript(c, &qfl_Script_qfcallback_on_clipboard, V(), V());
        p.Put("pasted nothing", app::M(c, v::clipboard_text));
        qf::CallScript(c, &qfl_Script_qfcallback_on_clipboard, V(), V(), "text");
        p.Put("pasted", app::M(c, v::clipboard_text));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("focused"), "abc33");
    EXPECT_EQ(r.First("multi"), "abc3");
    EXPECT_EQ(r.First("idle"), "kept");
    EXPECT_EQ(r.First("one argument"), "undefined");
    EXPECT_EQ(r.First("typed, two arguments"), "before");
    EXPECT_EQ(r.First("typed"), "5|5");
    EXPECT_EQ(r.First("pasted nothing"), "");
    EXPECT_EQ(r.First("pasted"), "LL");
}

// The scripts' clocks stand still on a test clock and move together when a test steps it.
TEST_F(PlannerTest, TestClockDrivesTimersAndDates) {
    // Records of what the planner does not name, entered before the child loads and resolves them.
    static qf::Builtin<> getTimer{"get_timer"};
    static qf::Var currentTime{"current_time"};
    Launch run = NewRun();
    run.clockSeconds = 1773570600; // 2026-03-15 10:30:00 UTC
    run.env["TZ"] = "UTC";
    Result r = InSignInRoom(
        [](Probe& p) {
            qf::Ctx c = C();
            // Today is the clock's day at midnight: a whole day number, whatever the time of day.
            const V today = G(v::today);
            p.Put("today is the clock's day",
                  V(app::bi::date_get_year(c, today) == V(2026) && app::bi::date_get_month(c, today) == V(3) &&
                    app::bi::date_get_day(c, today) == V(15) && app::bi::floor(c, today) == today));
            p.Put("timer before", getTimer(c));
            V before = app::bi::date_current_datetime(c);
            StepClock(90 * 1000000LL);
            p.Put("timer after", getTimer(c));
            p.Put("current_time after", qf::BuiltinGet(c, currentTime));
            p.Put("minutes moved",
                  app::bi::date_get_minute(c, app::bi::date_current_datetime(c)) - app::bi::date_get_minute(c, before));
        },
        run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("today is the clock's day"), "1");
    EXPECT_EQ(r.First("timer before"), "0");
    EXPECT_EQ(r.First("timer after"), "90000000");
    EXPECT_EQ(r.First("current_time after"), "90000");
    EXPECT_EQ(r.First("minutes moved"), "1");
}

} // namespace ui_pointer_tests
