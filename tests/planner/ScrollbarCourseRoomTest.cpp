// The wheel over the course editor in the course room, by pushed SDL events: the test for a row's
// open date picker skips rows whose picker entry is missing, names no instance or is closed, and
// the rows scroll.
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
