// What the least forms of the views share: a widget made by its owner, with the size its owner
// gives it, on a named layer.
#pragma once

#include <array>

#include "app/Planner.h"

namespace app {
inline V NewWidget(const qf::Ctx& c, int object, const char* layer, const V& w, const V& h) {
    V id = bi::instance_create_layer(c, 0, 0, layer, object);
    SetOf(id, v::w, w);
    SetOf(id, v::h, h);
    return id;
}
inline V NewButton(const qf::Ctx& c, const char* text, const V& w) {
    V id = NewWidget(c, ob_button, "la_10", w, G(v::height_mid));
    SetOf(id, v::text, text);
    return id;
}
// The "Today", back and forward buttons every calendar view steps its dates with.
inline void NewNavigationButtons(const qf::Ctx& c) {
    M(c, v::today_id) = NewButton(c, "Today", G(v::default_button_width));
    M(c, v::back_id) = NewButton(c, "<", G(v::height_mid));
    M(c, v::forward_id) = NewButton(c, ">", G(v::height_mid));
}
// An array of n zeros.
inline V Zeros(int n) {
    V array = qf::NewArray();
    for (int i = 0; i < n; ++i) qf::SetIndex(array, i, 0);
    return array;
}
// An event block's creation defaults, shared by the day and the month view's blocks.
inline void EventBlockDefaults(const qf::Ctx& c) {
    M(c, v::start_date) = -1;
    M(c, v::end_date) = -1;
    M(c, v::start_time) = 0;
    M(c, v::end_time) = 0;
    M(c, v::title) = "";
    M(c, v::description) = "";
    M(c, v::save) = true;
}
// The least views, and the colour each fills its rectangle with in the tests' data files (far
// apart on every channel, so that a pixel tells its owner).
struct LeastView {
    int object;
    const char* name;
    int colour;
    bool outline = false;
};
// Every least view of the rooms has been replaced by its real object; the tests' data files still
// bind the fill to any that a later least form adds here.
inline constexpr std::array<LeastView, 0> kLeastViews{};
} // namespace app
