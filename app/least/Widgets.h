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
} // namespace app
