// The wheel over the course editor in the course room, by pushed SDL events: the test for a row's
// open date picker skips rows whose picker entry is missing, names no instance or is closed, and
// the rows scroll; a row's own picker, open and under the pointer, takes the turn itself.
#include "CalendarFixture.h"
#include "InputScene.h"
#include "WidgetFixture.h"

#include "app/courses/Pages.h"

using namespace planner_test;

namespace {
namespace cpv = app::cp::v;

// A teacher's course of `count` manual items open for the course room.
void OpenCourse(int count) {
    UseAccount("ann@x.org", "pw", false);
    qf::Ctx c = C();
    if (!app::Exists(c, app::ob_persistent_events))
        app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_persistent_events);
    const V course = Make(app::ob_course);
    app::SetOf(course, v::unique_id, "c1");
    app::SetOf(course, v::course_name, "Biology");
    app::SetOf(course, v::schedule_type, "manual");
    app::SetOf(course, v::course_start, G(v::today));
    app::SetOf(course, v::course_end, G(v::today) + V(60));
    V content = qf::NewArray();
    for (int i = 0; i < count; ++i)
        qf::SetIndex(content, i,
                     Array({("Item " + std::to_string(i)).c_str(), "", 30, -1, 10, G(v::one_false_entry_ds_list_string),
                            -1, 0, "", -1, "", 0, 0, 0}));
    app::SetOf(course, v::course_content, content);
    const V controller(app::ob_persistent);
    app::SetOf(controller, v::course_id, course);
    app::SetOf(controller, cpv::new_course, false);
    app::SetOf(controller, cpv::load_course_from_temporary, false);
    app::SetOf(controller, cpv::course_event_expand, -1);
    app::bi::room_goto(c, app::RoomCourse);
}
V Editor() {
    return app::Of(V(app::ob_course_editor), v::id);
}
// The editor at (20, 60), 540 high, its bar beside it (the window's own layout is another area's).
void PlaceEditor() {
    const V editor = Editor();
    app::SetOf(editor, v::x, 20);
    app::SetOf(editor, v::y, 60);
    app::SetOf(editor, v::h, 540);
    const V bar = app::Of(editor, cpv::scrollbar_id);
    app::SetOf(bar, v::x, V(20) + app::Of(editor, v::w));
    app::SetOf(bar, v::y, 60);
}
} // namespace

TEST_F(WidgetTest, TheWheelOverTheCourseEditorSkipsPickersThatAreNotThere) {
    struct Row {
        const char* name;
        const char* pickers; // "own": the editor's; "short": [-4, 987654]; "closed": a closed picker of ours
        bool scrolls;
    };
    const Row rows[] = {
        {"the editor's own pickers", "own", true},
        {"a short list naming nothing", "short", true},
        {"a closed picker under the pointer", "closed", true},
    };
    auto own = std::make_shared<V>(-4);
    auto picker = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { OpenCourse(30); });
    frames.push_back(
        Until([] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor); },
              "the course room with its editor"));
    frames.push_back([own, picker](Probe&) {
        PlaceEditor();
        *own = app::Of(Editor(), cpv::due_date_id);
        // A picker of our own, closed, under the point the wheel turns at.
        *picker = app::bi::instance_create_layer(C(), 100, 150, "la_10", app::ob_date_picker);
        const V day = app::bi::date_create_datetime(C(), 2026, 1, 12, 0, 0, 0);
        app::SetOf(*picker, v::date, day);
        app::SetOf(*picker, v::view_date, day);
    });
    frames.push_back([](Probe&) {});
    for (const Row& row : rows) {
        frames.push_back([own, picker, row](Probe&) {
            const std::string kind = row.pickers;
            app::SetOf(Editor(), cpv::draw_y_offset, 0);
            app::SetOf(*picker, v::mode, 0);
            if (kind == "own") {
                app::SetOf(Editor(), cpv::due_date_id, *own);
            } else if (kind == "short") {
                app::SetOf(Editor(), cpv::due_date_id, Array({-4, 987654}));
            } else {
                app::SetOf(Editor(), cpv::due_date_id, Array({*picker}));
            }
            PushMotion(150, 200);
        });
        frames.push_back([](Probe&) {});
        frames.push_back([](Probe&) { PushWheel(-1); });
        frames.push_back([](Probe&) {});
        frames.push_back([row](Probe& p) { p.Put(row.name, V(app::Num(app::Of(Editor(), cpv::draw_y_offset)) < 0)); });
    }
    frames.push_back([own, picker](Probe&) {
        app::SetOf(Editor(), cpv::due_date_id, *own);
        app::bi::instance_destroy(C(), *picker);
    });
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    for (const Row& row : rows) EXPECT_EQ(r.First(row.name), row.scrolls ? "1" : "0") << row.name;
}

namespace {
int Int(const V& value) {
    return int(app::Num(value));
}
// The middle of row i's toggle square, at the right end of its header.
std::pair<int, int> ToggleOf(int i) {
    const V editor = Editor();
    V top = app::Of(editor, v::y) + app::Of(editor, cpv::draw_y_offset);
    for (int k = 0; k < i; ++k) top = top + app::Of(editor, cpv::item_height) + At(app::Of(editor, cpv::dropdown), k);
    const int ih = Int(app::Of(editor, cpv::item_height));
    return {Int(app::Of(editor, v::x) + app::Of(editor, cpv::item_width)) - ih / 2, Int(top) + ih / 2};
}
V DueOf(int i) {
    return At(app::Of(Editor(), cpv::due_date_id), i);
}
// The middle of an open date picker's calendar below its field.
std::pair<int, int> CalendarMiddle(const V& picker) {
    const V w = app::Of(picker, v::w), h = app::Of(picker, v::h);
    const V left = app::Of(picker, v::x) - (w - app::Of(picker, cpv::w_min)) / V(2);
    const V top = app::Of(picker, v::y) + app::Of(picker, cpv::h_min) + app::Of(picker, cpv::h_gap);
    return {Int(left + w / V(2)), Int(top + h / V(2))};
}
} // namespace

// A row's own date picker, opened by a click on its field, under the pointer: the wheel is the
// picker's (it shows the next month) and the editor stays; with the pointer moved off the
// calendar onto the editor, the same turn scrolls the editor and leaves the picker's month.
TEST_F(WidgetTest, AnOpenHoveredDatePickerInTheCourseEditorTakesTheWheel) {
    auto month = std::make_shared<V>(-1);
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { OpenCourse(30); });
    frames.push_back(
        Until([] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor); },
              "the course room with its editor"));
    frames.push_back([](Probe&) { PlaceEditor(); });
    frames.push_back([](Probe&) {});
    AddClick(frames, [] { return ToggleOf(0); });
    frames.push_back([](Probe&) { StepClock(1000000); });
    AddClick(frames, [] {
        const V due = DueOf(0);
        return std::pair<int, int>{Int(app::Of(due, v::x)) + 10, Int(app::Of(due, v::y)) + 5};
    });
    frames.push_back([month](Probe& p) {
        const V due = DueOf(0);
        p.Put("picker", app::Of(due, v::mode));
        *month = app::bi::date_get_month(C(), app::Of(due, v::view_date));
        const auto [x, y] = CalendarMiddle(due);
        PushMotion(x, y);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) { p.Put("hovered", app::Of(DueOf(0), v::mouse_hover)); });
    frames.push_back([](Probe&) { PushWheel(-1); });
    frames.push_back([](Probe&) {});
    frames.push_back([month](Probe& p) {
        const V due = DueOf(0);
        p.Put("over the picker", Show(app::Of(Editor(), cpv::draw_y_offset)) + " " +
                                     Show(app::bi::date_get_month(C(), app::Of(due, v::view_date)) - *month));
        *month = app::bi::date_get_month(C(), app::Of(due, v::view_date));
        const V editor = Editor();
        PushMotion(Int(app::Of(editor, v::x)) + 10, Int(app::Of(editor, v::y) + app::Of(editor, v::h)) - 10);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) { PushWheel(-1); });
    frames.push_back([](Probe&) {});
    frames.push_back([month](Probe& p) {
        p.Put("off the picker", V(app::Num(app::Of(Editor(), cpv::draw_y_offset)) < 0));
        p.Put("month kept", V(app::bi::date_get_month(C(), app::Of(DueOf(0), v::view_date)) == *month));
    });
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("picker"), "1");
    EXPECT_EQ(r.First("hovered"), "1");
    EXPECT_EQ(r.First("over the picker"), "0 1");
    EXPECT_EQ(r.First("off the picker"), "1");
    EXPECT_EQ(r.First("month kept"), "1");
}
