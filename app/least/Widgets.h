// What the least forms of the views share: a widget made by its owner, with the size its owner
// gives it, on a named layer.
#pragma once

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
// A pop-up's state while no event is open; its opener gives it its size.
inline void ClosedPopup(const qf::Ctx& c) {
    M(c, v::active_event) = -4;
    M(c, v::w) = 0;
    M(c, v::h) = 0;
}
} // namespace app
