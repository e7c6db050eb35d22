// The planner's one gesture interpreter: it watches the left button and turns each press into
// clicks (user event 11), double clicks (12) and drags (13 start, 14 move, 15 end) for the targets
// it chose at the press. Receivers read the press point from start_pos_x and start_pos_y.
//
// event: -1 a press under way or nothing yet; 0 one click done, a second quick press at the same
// spot makes a double click; 1 a double click done; 2 a drag started this step; 3 a drag moving.
#include "app/ui/Widget.h"

using namespace app;

namespace {
// The pointer's distance from the press point.
V Distance(const qf::Ctx& c) {
    return bi::point_distance(c, M(c, v::start_pos_x), M(c, v::start_pos_y), MouseX(c), MouseY(c));
}
bool Near(const qf::Ctx& c) {
    return Distance(c) < V(M(c, v::drag_distance));
}
bool InTime(const qf::Ctx& c) {
    return bi::get_timer(c) < V(M(c, v::time_down)) + V(M(c, v::drag_time));
}
// Element i of a field that should be an array; no instance (-4) past its end or when it is none,
// so a panel whose lists are short or damaged only loses targets.
V Element(const V& array, int i) {
    return i >= 0 && i < qf::Length(array) ? At(array, i) : V(-4);
}
void Push(V& list, const V& element) {
    qf::SetIndex(list, qf::Length(list), element);
}
V FirstOf(int object, const qf::Var& field) {
    return Of(V(object), field);
}

// User event n to every instance the element names; with `buttonsClick`, an ob_button among them
// gets a click (11) instead.
void Deliver(const qf::Ctx& c, const V& element, int n, bool buttonsClick) {
    qf::Ctx in = c;
    for (qf::With w(in, element); w.next();) {
        const bool button = buttonsClick && qf::BuiltinGet(in, v::object_index) == V(ob_button);
        bi::event_user(in, button ? 11 : n);
    }
}
// A click to every instance, buttons first, then checkboxes, then the rest, so that a widget on
// top of a panel acts before the panel under it.
void DeliverClickToAll(const qf::Ctx& c) {
    Deliver(c, V(ob_button), 11, false);
    Deliver(c, V(ob_checkbox), 11, false);
    qf::Ctx in = c;
    for (qf::With w(in, V(-3)); w.next();) {
        const V object = qf::BuiltinGet(in, v::object_index);
        if (object != V(ob_button) && object != V(ob_checkbox)) bi::event_user(in, 11);
    }
}
// User event n to the targets in order. The list is taken once: a receiver may start a new one.
void DeliverAll(const qf::Ctx& c, int n, bool buttonsClick, bool groupedClick = false) {
    const V targets = M(c, v::object);
    for (int i = 0; i < qf::Length(targets); ++i) {
        const V element = At(targets, i);
        if (groupedClick && element == V(-3))
            DeliverClickToAll(c);
        else
            Deliver(c, element, n, buttonsClick);
    }
}

// Whether the pointer is inside a drop-down that an ob_toolbar_text has open; every edge inclusive.
bool InOpenToolbarMenu(const qf::Ctx& c) {
    if (!Exists(c, ob_toolbar_text)) return false;
    bool inside = false;
    const V mx = MouseX(c), my = MouseY(c);
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_toolbar_text)); w.next();) {
        const V selected = M(in, v::selected_1);
        if (selected == V(-1)) continue;
        const double k = Num(selected);
        const V widths = M(in, v::w2), menus = M(in, v::menu);
        if (!(k >= 0 && k < qf::Length(widths) && k < qf::Length(menus))) continue;
        const int i = static_cast<int>(k);
        const V left = M(in, v::xx2), top = V(M(in, v::y)) + V(M(in, v::h));
        const V bottom = top + V(M(in, v::h)) * V(qf::Length(At(menus, i)) - 1);
        if (mx >= left && mx <= left + At(widths, i) && my >= top && my <= bottom) inside = true;
    }
    return inside;
}

// The targets of a press: an open dialog, the settings pop-up or the side panel's column take it;
// otherwise every instance. An open account menu wins over all of them.
V Targets(const qf::Ctx& c) {
    V list = qf::NewArray();
    if (Exists(c, ob_window_question)) {
        Push(list, FirstOf(ob_window_question, v::button_0));
        Push(list, FirstOf(ob_window_question, v::button_1));
        Push(list, V(ob_window_question));
    } else if (Exists(c, ob_window_statement)) {
        Push(list, FirstOf(ob_window_statement, v::button));
        Push(list, V(ob_window_statement));
    } else if (Exists(c, ob_calendar_course_selector_settings)) {
        for (const qf::Var* field : {&v::ob_color_picker_id, &v::ob_checkbox_id, &v::ob_edit_id, &v::ob_delete_id})
            Push(list, FirstOf(ob_calendar_course_selector_settings, *field));
    } else if (Exists(c, ob_calendar_course_selector) && [&] {
                   const V left = FirstOf(ob_calendar_course_selector, v::x), mx = MouseX(c), my = MouseY(c);
                   return mx >= left - V(5) && mx <= left + G(v::ob_calendar_course_selector_width) + V(5) &&
                          my >= G(v::event_height_max) && my <= qf::BuiltinGet(c, v::room_height);
               }()) {
        for (const qf::Var* field : {&v::add_student_id, &v::add_course_id, &v::add_calendar_id, &v::menu_id})
            Push(list, FirstOf(ob_calendar_course_selector, *field));
        Push(list, V(ob_calendar_course_selector));
        const V visible = FirstOf(ob_calendar_course_selector, v::visible_id);
        const V settings = FirstOf(ob_calendar_course_selector, v::settings_id);
        const int rows = qf::Length(FirstOf(ob_calendar_course_selector, v::list));
        for (int i = 0; i < rows; ++i) {
            Push(list, Element(visible, i));
            Push(list, Element(settings, i));
        }
    } else {
        Push(list, V(-3));
    }
    if (Exists(c, ob_account_selector) && Is(FirstOf(ob_account_selector, v::dropdown))) {
        list = qf::NewArray();
        for (const qf::Var* field : {&v::switch_user_id, &v::sign_out_id, &v::edit_account_name_id})
            Push(list, FirstOf(ob_account_selector, *field));
        const V name = FirstOf(ob_account_selector, v::account_name_text_id);
        if (Is(bi::instance_exists(c, name))) Push(list, name);
    }
    return list;
}

void Restart(const qf::Ctx& c, const V& now) {
    M(c, v::start_pos_x) = MouseX(c);
    M(c, v::start_pos_y) = MouseY(c);
    M(c, v::time_down) = now;
    M(c, v::event) = -1;
}
} // namespace

QF_EVENT(ob_gestures, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::start_pos_x) = -1;
    M(s, v::start_pos_y) = -1;
    M(s, v::time_down) = -1;
    M(s, v::event) = -1;
    M(s, v::drag_distance) = 6;
    M(s, v::drag_time) = 600000;
    V all = qf::NewArray();
    Push(all, V(-3));
    M(s, v::object) = all;
}

// Global left pressed.
QF_EVENT(ob_gestures, Mouse, 53) {
    qf::Event s(__func__, self, other);
    // A press inside an open toolbar menu is the menu bar's own, and a press on an open level of
    // a text field's pop-up menu the menu's; it leaves no targets behind, so the release that
    // follows clicks nothing under the menu.
    if (InOpenToolbarMenu(s) || PointerInContextMenu(s)) {
        M(s, v::object) = qf::NewArray();
        return;
    }
    M(s, v::object) = Targets(s);
    const V event = M(s, v::event);
    const V now = bi::get_timer(s);
    if (event == V(0) && now < V(M(s, v::time_down)) + V(M(s, v::drag_time)) && Near(s)) return; // second press
    if (event == V(1)) {
        const bool fresh = !InTime(s) || !Near(s);
        if (fresh) Restart(s, now);
        M(s, v::time_down) = now;
        return;
    }
    Restart(s, now);
}

// Global left held.
QF_EVENT(ob_gestures, Mouse, 50) {
    qf::Event s(__func__, self, other);
    const V event = M(s, v::event);
    if (event == V(2) || event == V(3)) {
        M(s, v::event) = 3;
        DeliverAll(s, 14, false);
    } else if (event == V(-1) && !Near(s)) {
        M(s, v::event) = 2;
        DeliverAll(s, 13, false);
    }
}

// Global left released.
QF_EVENT(ob_gestures, Mouse, 56) {
    qf::Event s(__func__, self, other);
    if (V(M(s, v::event)) < V(2) && Near(s)) DeliverAll(s, 11, false, true);
    // A clicked button has set event to -1 meanwhile: a click on a button is never half of a
    // double click.
    const V event = M(s, v::event);
    const bool near = Near(s);
    if (event == V(1)) return;
    if ((event == V(-1) || event == V(0)) && !near) {
        M(s, v::event) = -1;
    } else if (event == V(-1)) {
        M(s, v::event) = 0;
    } else if (event == V(0)) {
        if (InTime(s)) {
            M(s, v::event) = 1;
            DeliverAll(s, 12, true);
        } else {
            DeliverAll(s, 11, false);
        }
    } else if (event == V(2) || event == V(3)) {
        M(s, v::event) = -1;
        DeliverAll(s, 15, true);
    }
}

// A whole click at the pointer, made of the three handlers in order.
QF_EVENT(ob_gestures, Alarm, 0) {
    qf::Event s(__func__, self, other);
    for (int subtype : {53, 50, 56}) bi::event_perform(s, 6, subtype);
}
