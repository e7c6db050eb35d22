// The pop-up command menu of the text fields: "Cut", "Copy", "Paste", "Select All", and on the
// course page's generator tab the numbering codes in nested sub-menus. A menu table is an array of
// menus, each [header, row labels...]; a row opens the menu headed by its label. The open levels
// (`context_menu_path`) follow the pointer's candidate (`context_menu_path_new`) after a hover delay
// counted by alarm 0. A press outside every open level closes the menu; a press on a command row
// runs it and closes the menu at the next release.
#include "app/ui/Widget.h"

#include <algorithm>
#include <cstdio>

using namespace app;

namespace {
V Menu(const qf::Ctx& c, int m) {
    const V menus = M(c, v::context_menu);
    return m >= 0 && m < qf::Length(menus) ? At(menus, m) : V(qf::NewArray());
}
int MenuCount(const qf::Ctx& c) {
    return qf::Length(M(c, v::context_menu));
}
V Header(const V& menu) {
    return qf::Length(menu) > 0 ? At(menu, 0) : V("");
}
V Label(const V& menu, int row) {
    return row >= 0 && row < qf::Length(menu) ? At(menu, row) : V("");
}
int Level(const V& path, int i) {
    return i < qf::Length(path) ? At(path, i).i32() : -1;
}
// Menu m's rectangle [x, y, width, height]; none (all 0) for a menu laid out with no entry.
double Side(const qf::Ctx& c, int m, int k) {
    const V sizes = M(c, v::context_menu_path_sizes);
    if (m < 0 || m >= qf::Length(sizes)) return 0;
    return Num(At(At(sizes, m), k));
}
// The right edge belongs to a rectangle, its bottom edge does not.
bool Holds(const qf::Ctx& c, int m) {
    const V mx = MouseX(c), my = MouseY(c);
    const V x = Side(c, m, 0), y = Side(c, m, 1);
    return mx >= x && mx <= x + V(Side(c, m, 2)) && my >= y && my < y + V(Side(c, m, 3));
}
// The row of menu m under the pointer, clamped to its rows; 0 for a menu without rows.
int RowUnder(const qf::Ctx& c, int m) {
    const int n = qf::Length(Menu(c, m));
    if (n < 2) return 0;
    const double r = std::floor((Num(MouseY(c)) - Side(c, m, 1)) / Num(G(v::event_height_max))) + 1;
    return static_cast<int>(std::clamp(r == r ? r : 1.0, 1.0, double(n - 1)));
}
bool OpensMenu(const qf::Ctx& c, const V& label) {
    for (int k = 1; k < MenuCount(c); ++k)
        if (Header(Menu(c, k)) == label) return true;
    return false;
}
V Copy(const V& array) {
    V out = qf::NewArray();
    for (int i = 0; i < qf::Length(array); ++i) qf::SetIndex(out, i, At(array, i));
    return out;
}
bool Holds(const V& path, int upTo, int m) {
    for (int i = 0; i <= upTo && i < qf::Length(path); ++i)
        if (At(path, i) == V(m)) return true;
    return false;
}

struct Edit {
    const char* label;
    const qf::Var* request;
    const char* keys;
};
const Edit kEdits[] = {{"Cut", &v::cut, "Ctrl+X"},
                       {"Copy", &v::copy, "Ctrl+C"},
                       {"Paste", &v::paste, "Ctrl+V"},
                       {"Select All", &v::select_all, "Ctrl+A"}};
struct Numbering {
    const char* label;
    const char* code;
};
const Numbering kNumberings[] = {
    {"1, 2, 3...", "<basic,1,n,1>"},     {"A, B, C...", "<basic,1,A,1>"},       {"a, b, c...", "<basic,1,a,1>"},
    {"I, II, III...", "<basic,1,I,1>"},  {"i, ii, iii...", "<basic,1,i,1>"},    {"1A, 1B, 2A...", "<loop,1,n,A,2>"},
    {"1a, 1b, 2a...", "<loop,1,n,a,2>"}, {"1, 1, 2...", "<loop,1,n,repeat,2>"}, {"1, 2, 1...", "<loop,1,n,loop,2>"},
    {"Page Ranges", "<range,1,10>"},
};

// The smallest marker number from 1 to 999 that no smart text carries in its title, so that a
// marker never repeats one still in use (also after a smart text was removed); -1 when all are.
int FreeMarkerNumber(const qf::Ctx& c) {
    bool used[1000] = {};
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_smart_text)); w.next();) {
        const V title = M(in, v::title);
        if (title.kind() != VALUE_STRING) continue;
        const std::string t = Text(title);
        int n = 0;
        char close = 0;
        if (t.size() == 13 && std::sscanf(t.c_str(), " SmCoDe[%3d%c", &n, &close) == 2 && close == ']' && n >= 1 &&
            n <= 999)
            used[n] = true;
    }
    for (int n = 1; n <= 999; ++n)
        if (!used[n]) return n;
    return -1;
}

// Puts a new smart text's marker into the parent field at its cursor, replacing the selection.
// With every marker number in use no smart text is made: the code goes in as plain text.
void InsertNumbering(const qf::Ctx& c, const char* code) {
    const V field = M(c, v::parent);
    const int number = FreeMarkerNumber(c);
    V smart = -4;
    if (number > 0) {
        smart = bi::instance_create_layer(c, 0, 0, "la_10", ob_smart_text);
        M(c, v::smart_text_id) = smart;
        SetOf(smart, v::parent, field);
    }
    qf::Ctx in = c;
    for (qf::With w(in, field); w.next();) {
        const bool line = qf::BuiltinGet(in, v::object_index) == V(ob_text_line);
        const qf::Var& valueField = line ? v::text_actual : v::text;
        V value = M(in, valueField);
        const V p1 = M(in, v::cursor_position_1), p2 = M(in, v::cursor_position_2);
        if (p1 != p2) {
            const V low = bi::min(in, p1, p2);
            value = bi::string_delete(in, value, low + V(1), bi::abs(in, p2 - p1));
            M(in, v::cursor_position_1) = low;
        }
        V title = code;
        if (number > 0) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%03d", number);
            title = Cat(V(" SmCoDe["), V(digits), V("] "));
            SetOf(smart, v::title, title);
            SetOf(smart, v::w_original, bi::string_width(in, title));
        }
        value = bi::string_insert(in, title, value, V(M(in, v::cursor_position_1)) + V(1));
        M(in, v::cursor_position_1) = V(M(in, v::cursor_position_1)) + bi::string_length(in, title);
        M(in, v::cursor_position_2) = M(in, v::cursor_position_1).get();
        M(in, v::active) = true;
        M(in, v::change) = true;
        M(in, valueField) = value;
    }
    if (number > 0) SetOf(smart, v::code, code);
}

// The chosen row's command: an edit request carried out by the field's key press at once, or a
// numbering code; other labels do nothing.
void RunCommand(const qf::Ctx& c, const V& label) {
    const V field = M(c, v::parent);
    for (const Edit& edit : kEdits) {
        if (label != V(edit.label)) continue;
        SetOf(field, *edit.request, true);
        qf::Ctx in = c;
        for (qf::With w(in, field); w.next();) bi::event_perform(in, 9, 1);
        return;
    }
    for (const Numbering& numbering : kNumberings)
        if (label == V(numbering.label)) return InsertNumbering(c, numbering.code);
}

// Measures in the main font, as the drawing draws.
struct MainFont {
    explicit MainFont(const qf::Ctx& c) : c(c), before(bi::draw_get_font(c)) { bi::draw_set_font(c, G(v::font_main)); }
    ~MainFont() { bi::draw_set_font(c, before); }
    const qf::Ctx& c;
    V before;
};
} // namespace

namespace app {
bool PointerInContextMenu(const qf::Ctx& c) {
    if (!Exists(c, ob_context_menu)) return false;
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_context_menu)); w.next();) {
        const V path = M(in, v::context_menu_path);
        for (int i = 0; i < qf::Length(path); ++i)
            if (Holds(in, Level(path, i))) return true;
    }
    return false;
}
} // namespace app

QF_EVENT(ob_context_menu, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::context_menu) = qf::NewArray();
    M(s, v::context_menu_right) = qf::NewArray();
    M(s, v::w) = 0;
    M(s, v::h) = 0;
    for (const qf::Var* path : {&v::context_menu_path, &v::context_menu_path_new, &v::context_menu_path_new_2}) {
        V root = qf::NewArray();
        qf::SetIndex(root, 0, 0);
        M(s, *path) = root;
    }
    M(s, v::context_menu_path_sizes) = qf::NewArray();
    M(s, v::delay) = bi::floor(s, bi::game_get_speed(s, 0) / V(4));
    M(s, v::color_accent) = Is(G(v::dark_mode)) ? 4210752 : 12632256;
    M(s, v::parent) = -4;
    M(s, v::destroy) = false;
    M(s, v::smart_text_id) = -4;
    qf::Ctx in = s;
    for (qf::With w(in, V(ob_smart_text)); w.next();) M(in, v::dropdown) = false;
}

QF_EVENT(ob_context_menu, Destroy, 0) {
    qf::Event s(__func__, self, other);
    const V field = M(s, v::parent);
    if (Is(bi::instance_exists(s, field))) SetOf(field, v::update, true);
}

// User event 0: the right-hand texts, each menu's rectangle, and each sub-menu beside the first row
// that opens it.
QF_EVENT(ob_context_menu, Other, 10) {
    qf::Event s(__func__, self, other);
    MainFont font(s);
    const V e = G(v::event_height_max);
    const int count = MenuCount(s);
    V rights = qf::NewArray(), sizes = qf::NewArray();
    for (int i = 0; i < count; ++i) {
        const V menu = Menu(s, i);
        V right = qf::NewArray();
        V width = 0;
        for (int j = 0; j < qf::Length(menu); ++j) {
            const V label = At(menu, j);
            V text = "";
            for (const Edit& edit : kEdits)
                if (label == V(edit.label)) text = edit.keys;
            if (text == V("") && OpensMenu(s, label)) text = ">";
            qf::SetIndex(right, j, text);
            if (j == 0) continue;
            V w = bi::string_width(s, label);
            if (text != V("")) w = w + bi::string_width(s, V("     ") + text);
            width = bi::max(s, width, w + e);
        }
        qf::SetIndex(rights, i, right);
        V rect = qf::NewArray();
        const V fields[] = {M(s, v::x), M(s, v::y), width, V(std::max(qf::Length(menu) - 1, 0)) * e};
        for (int k = 0; k < 4; ++k) qf::SetIndex(rect, k, fields[k]);
        qf::SetIndex(sizes, i, rect);
    }
    for (int i = 1; i < count; ++i) {
        const V header = Header(Menu(s, i));
        bool placed = false;
        for (int j = 0; j < count && !placed; ++j) {
            const V menu = Menu(s, j);
            const V parentRect = At(sizes, j);
            for (int k = 1; k < qf::CallScript(s, &qfl_Script_sc_array_length, menu).i32() && !placed; ++k) {
                if (At(menu, k) != header) continue;
                V rect = At(sizes, i);
                qf::SetIndex(rect, 0, At(parentRect, 0) + At(parentRect, 2));
                qf::SetIndex(rect, 1, At(parentRect, 1) + V(k - 1) * e);
                placed = true;
            }
        }
    }
    M(s, v::context_menu_right) = rights;
    M(s, v::context_menu_path_sizes) = sizes;
}

QF_EVENT(ob_context_menu, Step, 0) {
    qf::Event s(__func__, self, other);
    if (Is(M(s, v::destroy)) && Is(bi::mouse_check_button_released(s, -1))) {
        const V smart = M(s, v::smart_text_id);
        if (Is(bi::instance_exists(s, smart))) {
            SetOf(smart, v::dropdown, true);
            qf::Ctx in = s;
            for (qf::With w(in, smart); w.next();) bi::event_user(in, 0);
        }
        bi::instance_destroy(s);
        return;
    }
    M(s, v::context_menu_path_new_2) = Copy(M(s, v::context_menu_path_new));
    const V path = M(s, v::context_menu_path);
    V candidate = M(s, v::context_menu_path_new);
    for (int i = 0; i < qf::Length(path); ++i) {
        const int m = Level(path, i);
        if (!Holds(s, m)) continue;
        V kept = qf::NewArray();
        for (int k = 0; k <= i; ++k) qf::SetIndex(kept, k, At(path, k));
        candidate = kept;
        const V label = Label(Menu(s, m), RowUnder(s, m));
        // The last menu headed by the row's label, unless it is open at this level or above: a
        // table whose sub-menus form a cycle never opens one menu twice.
        for (int k = 0; k < MenuCount(s); ++k)
            if (Header(Menu(s, k)) == label && qf::Length(Menu(s, k)) > 0 && !Holds(candidate, i, k))
                qf::SetIndex(candidate, i + 1, k);
    }
    M(s, v::context_menu_path_new) = candidate;
    if (!Is(bi::array_equals(s, path, candidate))) {
        if (Alarm(s, 0) == V(-1)) SetAlarm(s, 0, M(s, v::delay));
        if (!Is(bi::array_equals(s, candidate, M(s, v::context_menu_path_new_2)))) SetAlarm(s, 0, M(s, v::delay));
    }
}

QF_EVENT(ob_context_menu, Alarm, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::context_menu_path) = Copy(M(s, v::context_menu_path_new));
}

// Global left pressed: the row under the pointer at the first open level that holds it.
QF_EVENT(ob_context_menu, Mouse, 53) {
    qf::Event s(__func__, self, other);
    V label = "";
    M(s, v::destroy) = true;
    const V path = M(s, v::context_menu_path);
    for (int i = 0; i < qf::Length(path); ++i) {
        const int m = Level(path, i);
        if (!Holds(s, m)) continue;
        const int row = RowUnder(s, m);
        label = Label(Menu(s, m), row);
        const V right = At(M(s, v::context_menu_right), m);
        const bool opens = row < qf::Length(right) && At(right, row) == V(">");
        M(s, v::destroy) = !opens;
        if (opens) {
            SetAlarm(s, 0, 1);
        } else if (!Is(bi::instance_exists(s, M(s, v::parent)))) {
            // The field went while its menu was open: nothing to run a command on.
            label = "";
        } else {
            RunCommand(s, label);
        }
        break;
    }
    if (label == V("")) bi::instance_destroy(s);
}

namespace {
// Right and middle presses close the menu unless they land inside an open level.
void CloseOutside(qf::Event& s) {
    M(s, v::destroy) = true;
    const V path = M(s, v::context_menu_path);
    for (int i = 0; i < qf::Length(path); ++i)
        if (Holds(s, Level(path, i))) M(s, v::destroy) = false;
    if (Is(M(s, v::destroy))) bi::instance_destroy(s);
}
} // namespace

QF_EVENT(ob_context_menu, Mouse, 54) {
    qf::Event s(__func__, self, other);
    CloseOutside(s);
}

QF_EVENT(ob_context_menu, Mouse, 55) {
    qf::Event s(__func__, self, other);
    CloseOutside(s);
}

// Draw GUI Begin: every open level over the one before it. GUI, room and window coordinates are
// the same in the planner, so the rectangles are drawn where the hit tests look.
QF_EVENT(ob_context_menu, Draw, 74) {
    qf::Event s(__func__, self, other);
    MainFont font(s);
    bi::draw_set_alpha(s, 1);
    const V e = G(v::event_height_max), half = bi::floor(s, e / V(2)), ink = G(v::primary_inverse);
    const V path = M(s, v::context_menu_path), candidate = M(s, v::context_menu_path_new);
    const V mx = MouseX(s), my = MouseY(s);
    for (int i = 0; i < qf::Length(path); ++i) {
        const V header = Header(Menu(s, Level(path, i)));
        int m = -1;
        for (int k = 0; k < MenuCount(s) && m < 0; ++k)
            if (Header(Menu(s, k)) == header) m = k;
        if (m < 0) continue;
        const V menu = Menu(s, m), right = At(M(s, v::context_menu_right), m);
        const V x = Side(s, m, 0), y = Side(s, m, 1), w = Side(s, m, 2), h = Side(s, m, 3);
        bi::draw_set_colour(s, G(v::primary));
        bi::draw_rectangle(s, x, y, x + w, y + h, false);
        bi::draw_set_colour(s, 0x808080);
        bi::draw_rectangle(s, x, y, x + w, y + h, true);
        const int next = Level(candidate, i + 1);
        for (int r = 1; r < qf::Length(menu); ++r) {
            const V top = y + V(r - 1) * e, label = At(menu, r);
            const bool held = next >= 0 && Header(Menu(s, next)) == label;
            if (held || (mx >= x && mx <= x + w && my >= top && my < top + e)) {
                bi::draw_set_colour(s, M(s, v::color_accent));
                bi::draw_rectangle(s, x, top, x + w, top + e, false);
            }
            bi::draw_set_colour(s, ink);
            bi::draw_text(s, x + half, top, label);
            bi::draw_set_halign(s, 2);
            bi::draw_text(s, x + w - half, top, r < qf::Length(right) ? At(right, r) : V(""));
            bi::draw_set_halign(s, 0);
        }
    }
}
