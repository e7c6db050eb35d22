// What the window action tests share: the view room every finished window goes back to, the
// buttons, the close box and the view tabs found where the windows lay them out, a course open in
// the course room, questions asked and answered as their creators make them, and the signed-in
// account's files found.
#pragma once

#include "ModalWindowFixture.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {
// The planner's view room, where every finished window goes back to.
constexpr int kViewRoom = app::RoomMonth;

inline void InView() {
    SetOf(V(app::ob_persistent), v::view_room, kViewRoom);
}
inline std::pair<int, int> OnButton(const qf::Var& which) {
    return Inside(WinField(which), 5, 5);
}
// The close box's corner at the left edge and the bottom of the title band, both inclusive.
inline std::pair<int, int> CloseBoxEdge() {
    return {int(Num(WinField(v::x)) + Num(WinField(wv::w)) - Num(WinField(wv::header_h))),
            int(Num(WinField(v::y)) + Num(WinField(wv::header_h)))};
}
inline void AddLeft(std::vector<Frame>& frames, const char* key) {
    frames.push_back(Until([] { return app::CurrentRoom(C()) == V(kViewRoom); }, "the view"));
    frames.push_back([key](Probe& p) { p.Put(key, V(true)); });
}
// A time picker set as the picker's own edit leaves it.
inline void SetTime(const V& picker, int hour, int minute, bool pm) {
    SetOf(picker, wv::hour, hour);
    SetOf(picker, wv::minute, minute);
    SetOf(picker, wv::pm, pm);
}
inline std::string Joined(const V& array) {
    std::string out;
    for (int i = 0; array.kind() == VALUE_ARRAY && i < qf::Length(array); ++i) {
        const V item = At(array, i);
        out += (i ? " " : "") + (item.kind() == VALUE_ARRAY ? "[" + Joined(item) + "]" : Str(item));
    }
    return out;
}
// A course of two items (one without a due date) open in the course room, a teacher signed in.
inline V OpenCourse() {
    UseAccount("ann@x.org", "pw", false);
    qf::Ctx c = C();
    if (!app::Exists(c, app::ob_persistent_events))
        app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_persistent_events);
    InView();
    const V course = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_course);
    SetOf(course, v::unique_id, "c1");
    SetOf(course, v::course_name, "Bio & Chem");
    SetOf(course, wv::schedule_type, "automatic");
    // 28 December 2025 and 2 January 2026: the shift crosses a month and a year.
    SetOf(course, wv::course_start, 46019);
    SetOf(course, wv::course_end, 46024);
    const V item = [] {
        V i = Array({"One", "", 30, 46020, 10, G(v::one_blank_entry_ds_list_string), -1, 0, "", -1,
                     G(v::one_false_entry_ds_list_string), 0, 0, 0});
        return i;
    }();
    V none = Array({"Two", "", 30, -1, 10, G(v::one_blank_entry_ds_list_string), -1, 0, "", -1,
                    G(v::one_false_entry_ds_list_string), 0, 0, 0});
    SetOf(course, v::course_content, Array({item, none}));
    const V controller(app::ob_persistent);
    SetOf(controller, v::course_id, course);
    SetOf(controller, wv::new_course, false);
    app::bi::room_goto(c, app::RoomCourse);
    return course;
}
// A question as its creators make one, with "Yes" and "No".
inline V Ask(const char* type) {
    const V q = app::bi::instance_create_layer(C(), 0, 0, "la_11", app::ob_window_question);
    SetOf(q, wv::type, type);
    SetOf(FieldOfId(q, wv::button_0), wv::text, "Yes");
    SetOf(FieldOfId(q, wv::button_1), wv::text, "No");
    return q;
}
inline V Question() {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_window_question)); w.next();) return qf::BuiltinGet(c, v::id);
    return V(-4);
}
inline void AddAnswer(std::vector<Frame>& frames, bool yes) {
    frames.push_back([](Probe&) {});
    AddClickAt(frames, [yes] { return Inside(FieldOfId(Question(), yes ? wv::button_0 : wv::button_1), 5, 5); });
    frames.push_back([](Probe&) {});
}
inline std::string AccountPath(const std::string& saveArea, const std::string& name) {
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(saveArea, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() == name && it->path().parent_path().filename() == "ann@x.org")
            return it->path().string();
    return "";
}
// The middle of tab i of the view tabs, measured as the tabs are laid out.
inline std::pair<int, int> Tab(int i) {
    qf::Ctx c = C();
    const V picker(app::ob_view_picker);
    app::bi::draw_set_font(c, G(v::font_button));
    V tx = Of(picker, v::x);
    const V menu = Of(picker, app::v::menu), gap = Of(picker, wv::gap);
    for (int k = 0; k < i; ++k) tx = tx + app::bi::string_width(c, At(menu, k)) + gap;
    const V tw = app::bi::string_width(c, At(menu, i)) + gap;
    app::bi::draw_set_font(c, G(v::font_main));
    return {int(Num(tx + tw / V(2))), int(Num(Of(picker, v::y) + Of(picker, v::h) / V(2)))};
}
} // namespace

class WindowActionsTest : public ModalWindowTest {};
