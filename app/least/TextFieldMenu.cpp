// Least form of the text fields' context-menu side (until text entry is built): the right press
// that opens the menu over an active field, and the key press that carries out the menu's four
// edit requests on the field's value and selection.
#include "app/ui/Widget.h"

using namespace app;

namespace {
const Pending clipboardSet{"clipboard_set_text"}, clipboardGet{"clipboard_get_text"};

// A single-line field keeps its value in text_actual, any other caller in text; the reference lets
// KeyPressed read and write the right one, and tell by its id which kind of field it serves.
const qf::Var& ValueField(const qf::Ctx& c) {
    return qf::BuiltinGet(c, v::object_index) == V(ob_text_line) ? v::text_actual : v::text;
}
// Each label lands at its position in the list. Entry 0 is the menu's heading: empty for the top
// menu, otherwise the label of the entry in another menu that it belongs to.
V Menu(std::initializer_list<const char*> labels) {
    V menu = qf::NewArray();
    int i = 0;
    for (const char* label : labels) qf::SetIndex(menu, i++, label);
    return menu;
}
bool OverOpenSmartText(const qf::Ctx& c) {
    bool over = false;
    const V mx = MouseX(c), my = MouseY(c);
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_smart_text)); w.next();) {
        if (!Is(M(in, v::dropdown))) continue;
        // The dropdown hangs below its chip, so its rectangle starts at y + h; its edges count as
        // inside.
        const V x = M(in, v::x), y = V(M(in, v::y)) + V(M(in, v::h));
        if (mx >= x && mx <= x + V(M(in, v::w_dropdown)) && my >= y && my <= y + V(M(in, v::h_dropdown))) over = true;
    }
    return over;
}

void RightPressed(qf::Event& s) {
    // These exits come before active is touched, so the field keeps its state while a dropdown
    // lies under the mouse or a context menu is already there.
    if (OverOpenSmartText(s) || Exists(s, ob_context_menu)) return;
    M(s, v::active) = MouseOver(s) && MouseInSurface(s);
    if (!Is(M(s, v::active))) return;
    // The selection is saved first, because the event performed next may move the caret. With p1 =
    // 7 and p2 = 3, a caret that ends at 5 lies inside the old selection, which is put back so
    // that Cut and Copy still have it; one that ends at 9 leaves the new position standing.
    const V p1 = M(s, v::cursor_position_1), p2 = M(s, v::cursor_position_2);
    bi::event_perform(s, 6, 53);
    const V now = M(s, v::cursor_position_1);
    if (p1 != p2 && now >= bi::min(s, p1, p2) && now <= bi::max(s, p1, p2)) {
        M(s, v::cursor_position_1) = p1;
        M(s, v::cursor_position_2) = p2;
    }
    const V menu = bi::instance_create_layer(s, MouseX(s) + V(1), MouseY(s) + V(1), "la_10", ob_context_menu);
    M(s, v::context_menu_id) = menu;
    SetOf(menu, v::parent, SelfId(s));
    V menus = qf::NewArray();
    // The picker's selection is read only once a picker is known to exist.
    const bool generator =
        CurrentRoom(s) == V(RoomCourse) && Exists(s, ob_view_picker) && Of(V(ob_view_picker), v::selection) == V(1);
    if (!generator) {
        qf::SetIndex(menus, 0, Menu({"", "Cut", "Copy", "Paste", "Select All"}));
    } else {
        qf::SetIndex(menus, 0, Menu({"", "Cut", "Copy", "Paste", "Select All", "Add Incrementing Text"}));
        qf::SetIndex(menus, 1, Menu({"Add Incrementing Text", "Basic", "Looping", "Page Ranges"}));
        qf::SetIndex(menus, 2,
                     Menu({"Basic", "1, 2, 3...", "A, B, C...", "a, b, c...", "I, II, III...", "i, ii, iii..."}));
        qf::SetIndex(menus, 3, Menu({"Looping", "1A, 1B, 2A...", "1a, 1b, 2a...", "1, 1, 2...", "1, 2, 1..."}));
    }
    SetOf(menu, v::context_menu, menus);
    // The menu's own event runs last, after its parent and entries are set.
    qf::Ctx in = s;
    for (qf::With w(in, menu); w.next();) bi::event_user(in, 0);
}

void KeyPressed(qf::Event& s) {
    if (Is(M(s, v::active)) && !DialogOpen(s)) {
        const qf::Var& field = ValueField(s);
        V value = M(s, field);
        const V p1 = M(s, v::cursor_position_1), p2 = M(s, v::cursor_position_2);
        // Positions count the characters before the caret while string functions count from 1,
        // hence low + 1. In "abcdef" with p1 = 4 and p2 = 1, low is 1 and count 3: Cut takes
        // "bcd", leaves "aef" and puts both ends at 1.
        const V low = bi::min(s, p1, p2), count = bi::abs(s, p2 - p1);
        if (Is(M(s, v::select_all))) {
            M(s, v::cursor_position_1) = 0;
            M(s, v::cursor_position_2) = bi::string_length(s, value);
        }
        if (Is(M(s, v::cut)) || Is(M(s, v::copy))) clipboardSet(s, bi::string_copy(s, value, low + V(1), count));
        if (Is(M(s, v::cut)) && count > V(0)) {
            M(s, field) = bi::string_delete(s, value, low + V(1), count);
            M(s, v::cursor_position_1) = low;
            M(s, v::cursor_position_2) = low;
            M(s, v::change) = true;
        }
        if (Is(M(s, v::paste))) {
            V pasted = clipboardGet(s);
            // A clipboard result that is no string leaves value and selection untouched.
            if (pasted.kind() == VALUE_STRING) {
                // A single-line field takes line breaks as spaces.
                if (field.id == v::text_actual.id) pasted = bi::string_replace_all(s, pasted, "\n", " ");
                value = bi::string_delete(s, M(s, field), low + V(1), count);
                M(s, field) = bi::string_insert(s, pasted, value, low + V(1));
                // Pasting "XY" over "bcd" in "abcdef" gives "aXYef" with the caret at 3, behind
                // the new text.
                M(s, v::cursor_position_1) = low + bi::string_length(s, pasted);
                M(s, v::cursor_position_2) = M(s, v::cursor_position_1).get();
                M(s, v::change) = true;
            }
        }
    }
    // Requests are dropped even when the field is inactive or a dialog is open, so none is carried
    // out by a later key press.
    for (const qf::Var* request : {&v::cut, &v::copy, &v::paste, &v::select_all}) M(s, *request) = false;
}
} // namespace

QF_EVENT(ob_text_line, Mouse, 54) {
    qf::Event s(__func__, self, other);
    RightPressed(s);
}

QF_EVENT(ob_text_multiline, Mouse, 54) {
    qf::Event s(__func__, self, other);
    RightPressed(s);
}

QF_EVENT(ob_text_line, KeyPress, 1) {
    qf::Event s(__func__, self, other);
    KeyPressed(s);
}

QF_EVENT(ob_text_multiline, KeyPress, 1) {
    qf::Event s(__func__, self, other);
    KeyPressed(s);
}

QF_EVENT(ob_text_multiline, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::text) = "";
    M(s, v::active) = false;
    M(s, v::update) = true;
    M(s, v::w) = 0;
    M(s, v::h) = 0;
    M(s, v::draw_to_surface) = -4;
    // Equal positions mean that nothing is selected.
    M(s, v::cursor_position_1) = 0;
    M(s, v::cursor_position_2) = 0;
    M(s, v::context_menu_id) = -4;
    for (const qf::Var* request : {&v::cut, &v::copy, &v::paste, &v::select_all}) M(s, *request) = false;
}
