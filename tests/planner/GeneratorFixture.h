// What the Generate and Import page tests share: a course open in the course room with a teacher's
// account, the view tabs' positions, a page chosen by a click on its tab, and the pages' panels
// placed where the course window would put them (that window's layout is another area's).
#pragma once

#include "CalendarFixture.h"
#include "InputScene.h"
#include "WidgetFixture.h"
#include "WidgetPixels.h"

#include "app/dashboard/Generator.h"

#include <string>
#include <utility>
#include <vector>

namespace planner_test {
namespace gv = app::gen::v;
using app::Num;

// A course of the given items open for the course room.
inline V OpenGeneratorCourse(std::initializer_list<V> items = {}) {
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
    int i = 0;
    for (const V& item : items) qf::SetIndex(content, i++, item);
    app::SetOf(course, v::course_content, content);
    const V controller(app::ob_persistent);
    app::SetOf(controller, v::course_id, course);
    app::SetOf(controller, v::new_course, false);
    app::SetOf(controller, v::load_course_from_temporary, false);
    app::SetOf(controller, v::course_event_expand, -1);
    app::bi::room_goto(c, app::RoomCourse);
    return course;
}
inline V PickerOf(const qf::Var& field) {
    return app::Of(V(app::ob_view_picker), field);
}
// The middle of view tab i.
inline std::pair<int, int> TabAt(int i) {
    qf::Ctx c = C();
    app::bi::draw_set_font(c, G(v::font_button));
    V tx = PickerOf(v::x);
    const V menu = PickerOf(v::menu), gap = PickerOf(v::gap);
    for (int k = 0; k < i; ++k) tx = tx + app::bi::string_width(c, At(menu, k)) + gap;
    const V tw = app::bi::string_width(c, At(menu, i)) + gap;
    app::bi::draw_set_font(c, G(v::font_main));
    return {int(Num(tx + tw / V(2))), int(Num(PickerOf(v::y) + PickerOf(v::h) / V(2)))};
}
inline bool InCourseRoom() {
    return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_view_picker);
}
// The course room shown and its tab strip moved out of the pages' way.
inline void AddCourseRoom(
    std::vector<Frame>& frames, std::function<void()> open = [] { OpenGeneratorCourse(); }) {
    frames.push_back([open](Probe&) { open(); });
    frames.push_back(Until([] { return InCourseRoom(); }, "the course room"));
    // A reply that comes in later lays the room's tabs out again, away from where the test puts
    // them (on a busy machine replies come some frames later).
    frames.push_back(Until([] { return RepliesHandled(); }, "the course room's requests to be answered"));
    frames.push_back([](Probe&) {
        app::SetOf(V(app::ob_view_picker), v::x, 500);
        app::SetOf(V(app::ob_view_picker), v::y, 680);
    });
}
// A page opened by a click on its tab, then `ready` waited for.
inline void AddPage(std::vector<Frame>& frames, int page, std::function<bool()> ready, const char* what) {
    AddClick(frames, [page] { return TabAt(page); });
    frames.push_back(Until(std::move(ready), what));
}
// A panel and its scrollbar placed.
inline void PlacePanel(int object, int x, int y, int w, int h) {
    const V panel = app::Of(V(object), v::id);
    app::SetOf(panel, v::x, x);
    app::SetOf(panel, v::y, y);
    app::SetOf(panel, v::w, w);
    app::SetOf(panel, v::h, h);
    app::SetOf(panel, gv::update, true);
    const V bar = app::Of(panel, gv::scrollbar_id);
    app::SetOf(bar, v::x, x + w);
    app::SetOf(bar, v::y, y);
    app::SetOf(bar, v::h, h);
}
// A view-tab button of the page placed.
inline void PlaceButton(const qf::Var& field, int x, int y) {
    const V button = PickerOf(field);
    app::SetOf(button, v::x, x);
    app::SetOf(button, v::y, y);
}
// The pointer moved away from every panel.
inline void PointerAway() {
    PushMotion(990, 10);
}
inline V Field(int object, const qf::Var& field) {
    return app::Of(V(object), field);
}
// The texts of slot `slot` of every element of an array, "|" between them.
inline std::string Slots(const V& array, int slot, int count = -1) {
    std::string out;
    const int n = count < 0 ? qf::Length(array) : std::min(count, qf::Length(array));
    for (int i = 0; i < n; ++i) out += (i ? "|" : "") + Show(At(At(array, i), slot));
    return out;
}
inline std::string Elements(const V& array) {
    std::string out;
    for (int i = 0; i < qf::Length(array); ++i) out += (i ? "," : "") + Show(At(array, i));
    return out;
}
// The serialised text of a list of task texts, as a course file holds it.
inline V TaskList(std::initializer_list<const char*> tasks) {
    qf::Ctx c = C();
    const V list = app::bi::ds_list_create(c);
    for (const char* t : tasks) app::bi::ds_list_add(c, list, t);
    const V text = app::bi::ds_list_write(c, list);
    app::bi::ds_list_destroy(c, list);
    return text;
}
// A colour blended over another at an alpha, as the drawing does it.
inline int Blend(int under, int over, double alpha) {
    int out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
        out |= int(a + (b - a) * std::min(1.0, std::max(0.0, alpha)) + 0.5) << shift;
    }
    return out;
}
inline int Pixel(int x, int y) {
    qf::Ctx c = C();
    return PixelOf(c, FrameSurface(c), x, y);
}
} // namespace planner_test
