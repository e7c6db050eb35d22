// The multi-line text field: its text, the line list it wraps into, the keys (Enter and the four
// arrows among them), the mouse and the drawing. Every row is one row height high, the height the
// text drawer spaces its rows by, and every width is measured in the main font. The line list is
// wrapped at creation and again by the key and mouse handlers whenever the text is no longer the
// one it was built from, so no handler moves through rows of an older text.
#include "app/ui/TextEntry.h"
#include "app/ui/TextMeasure.h"

#include <algorithm>
#include <cmath>

namespace tv = app::te::v;
namespace tb = app::te::bi;
using namespace app;

namespace app::te::ml {
qf::Var lineSource{"line_source"}, lineSourceW{"line_source_w"}, lineSourceFont{"line_source_font"},
    columnIdeal{"column_ideal"}, resizeAuto{"resize_auto"}, changeH{"change_h"}, lineLinks{"line_links"}, blue{"blue"};

V Rows(const qf::Ctx& c) {
    return F(c, tv::line);
}
int Count(const qf::Ctx& c) {
    return qf::Length(Rows(c));
}
double Start(const V& rows, int i) {
    return Num(At(At(rows, i), 1));
}
// The length of row i's own text. The wrap gives each row back the separator that ended it, as
// a trailing space, so that the starts add up; that separator is no character of the row.
double Len(const qf::Ctx& c, const V& rows, int i) {
    const V t = At(At(rows, i), 0);
    const double length = Num(tb::string_length(c, t));
    if (i + 1 >= qf::Length(rows) || length < 1 || tb::string_char_at(c, t, length) != V(" ")) return length;
    const double start = Start(rows, i);
    if (Start(rows, i + 1) != start + length) return length;
    const V separator = tb::string_char_at(c, F(c, tv::text), start + length);
    return separator == V(" ") || separator == V("\n") ? length - 1 : length;
}
double RowHeight() {
    return Num(G(tv::event_height_max));
}
void Wrap(const qf::Ctx& c) {
    UseFont font(c, G(tv::font_main));
    qf::CallScript(c, &qfl_Script_sc_text_multiline, F(c, tv::text), F(c, tv::w), false);
    F(c, lineSource) = F(c, tv::text);
    F(c, lineSourceW) = F(c, tv::w);
    F(c, lineSourceFont) = G(tv::font_main);
}
bool HasRows(const qf::Ctx& c) {
    const V rows = Rows(c);
    return qf::Length(rows) > 0 && qf::Length(At(rows, 0)) == 2;
}
// The rows are of the text as it is now: the keys and the mouse never move through the rows of a
// text an owner or the on-screen keyboard has since replaced.
void Fresh(const qf::Ctx& c) {
    if (!HasRows(c) || F(c, lineSource) != V(F(c, tv::text))) Wrap(c);
}
// The Draw's layout: the rows of the text, the width and the main font as they are now. Wrapping
// is the field's dearest step, and rows made of the same three are the rows it would make again,
// so it runs only when one of them has changed.
void Relayout(const qf::Ctx& c) {
    if (!HasRows(c) || F(c, lineSource) != V(F(c, tv::text)) || F(c, lineSourceW) != V(F(c, tv::w)) ||
        F(c, lineSourceFont) != V(G(tv::font_main)))
        Wrap(c);
}
// The row of a position: the last whose range holds it, or the last row.
int RowOf(const qf::Ctx& c, double p) {
    const V rows = Rows(c);
    const int n = qf::Length(rows);
    for (int i = n - 1; i >= 0; --i)
        if (Start(rows, i) <= p && p <= Start(rows, i) + Len(c, rows, i)) return i;
    return n - 1;
}
double Column(const qf::Ctx& c, double p) {
    const int row = RowOf(c, p);
    return row < 0 ? p : p - Start(Rows(c), row);
}
double P1(const qf::Ctx& c) {
    return Num(F(c, tv::cursor_position_1));
}
double P2(const qf::Ctx& c) {
    return Num(F(c, tv::cursor_position_2));
}
double TextLength(const qf::Ctx& c) {
    return Num(tb::string_length(c, F(c, tv::text)));
}
bool InMarker(const qf::Ctx& c, double p) {
    return qf::CallScript(c, &qfl_Script_sc_skip_smart_text, p) != V(p);
}
V Skip(const qf::Ctx& c, double p) {
    return qf::CallScript(c, &qfl_Script_sc_skip_smart_text, p);
}
void DeleteSelection(const qf::Ctx& c) {
    const double s = std::min(P1(c), P2(c)), n = std::abs(P2(c) - P1(c));
    F(c, tv::text) = tb::string_delete(c, F(c, tv::text), s + 1, n);
    F(c, tv::cursor_position_1) = s;
}
// The room a pending text may take: the selection it replaces counts as free.
void CutToRoom(const qf::Ctx& c) {
    const V pending = KeyboardString(c);
    const double room = std::min(Num(tb::string_length(c, pending)),
                                 Num(F(c, tv::maximum_characters)) + std::abs(P2(c) - P1(c)) - TextLength(c));
    SetKeyboardString(c, tb::string_copy(c, pending, 1, room));
}
bool GateOpen(const qf::Ctx& c) {
    F(c, tv::key_timer) = V(F(c, tv::key_timer)) + V(1);
    if (Is(G(tv::not_a_browser))) return true;
    const double timer = Num(F(c, tv::key_timer));
    return timer == 1 || (timer > Num(F(c, tv::key_delay)) && std::fmod(timer, Num(F(c, tv::key_rate))) == 0);
}
void SetCaret(const qf::Ctx& c, const V& p, bool shift) {
    if (!shift) F(c, tv::cursor_position_1) = p;
    F(c, tv::cursor_position_2) = p;
}
void Up(const qf::Ctx& c, bool shift) {
    const V rows = Rows(c);
    const int n = qf::Length(rows);
    const double p = shift ? P2(c) : P1(c);
    int r = 0;
    for (int i = 0; i < n; ++i)
        if (p >= Start(rows, i)) r = i;
    if (r == 0) return SetCaret(c, 0, shift);
    int f = n - 1;
    const double length = TextLength(c);
    for (int i = 0; i < n; ++i) {
        const double end = i + 1 < n ? Start(rows, i + 1) : length;
        if (Start(rows, i) <= P2(c) && P2(c) <= end) f = i;
    }
    const int t = std::clamp(f - 1, 0, n - 1);
    const double q = Start(rows, t) + std::max(0.0, std::min(Num(F(c, columnIdeal)), Len(c, rows, t) - 1));
    SetCaret(c, Skip(c, q), shift);
}
void Down(const qf::Ctx& c, bool shift) {
    const V rows = Rows(c);
    const int n = qf::Length(rows);
    const double p = shift ? P2(c) : P1(c);
    int r = 0;
    for (int i = 0; i < n; ++i)
        if (p >= Start(rows, i)) r = i;
    if (r == n - 1) return SetCaret(c, Start(rows, n - 1) + Len(c, rows, n - 1), shift);
    // A caret past the end of the last row's range counts in the last row.
    int f = n - 1;
    for (int i = n - 1; i >= 0; --i)
        if (Start(rows, i) <= P2(c) && P2(c) <= Start(rows, i) + Len(c, rows, i)) {
            f = i;
            break;
        }
    const int t = std::clamp(f + 1, 0, n - 1);
    double q = Start(rows, t) + std::min(Num(F(c, columnIdeal)), Len(c, rows, t));
    if (!shift && t < n - 1) q = std::min(q, Start(rows, t + 1) - 1);
    SetCaret(c, Skip(c, q), shift);
}
void Left(const qf::Ctx& c, bool shift) {
    if (shift) {
        const double m = std::max(P2(c) - 1, 0.0);
        F(c, tv::cursor_position_2) = InMarker(c, m) ? std::max(P2(c) - 13, 0.0) : m;
    } else {
        const double m = std::max(std::min(P1(c), P2(c)) - 1, 0.0);
        if (P1(c) == P2(c) && InMarker(c, m)) F(c, tv::cursor_position_1) = P1(c) - 13;
        F(c, tv::cursor_position_1) = P1(c) != P2(c) ? std::min(P1(c), P2(c)) : m;
        F(c, tv::cursor_position_2) = F(c, tv::cursor_position_1);
    }
    F(c, columnIdeal) = Column(c, P2(c));
    qf::CallScript(c, &qfl_Script_sc_show_debug_message, Cat(V("A "), tb::string(c, F(c, columnIdeal))));
}
void Right(const qf::Ctx& c, bool shift) {
    const double length = TextLength(c);
    if (shift) {
        const double m = std::min(P2(c) + 1, length);
        F(c, tv::cursor_position_2) = InMarker(c, m) ? std::min(P2(c) + 13, length) : m;
    } else {
        const double m = std::min(std::max(P1(c), P2(c)) + 1, length);
        if (P1(c) == P2(c) && InMarker(c, m)) F(c, tv::cursor_position_1) = P1(c) + 13;
        F(c, tv::cursor_position_1) = P1(c) != P2(c) ? std::max(P1(c), P2(c)) : m;
        F(c, tv::cursor_position_2) = F(c, tv::cursor_position_1);
    }
    F(c, columnIdeal) = Column(c, P2(c));
    qf::CallScript(c, &qfl_Script_sc_show_debug_message, Cat(V("B "), tb::string(c, F(c, columnIdeal))));
}
// The position under the pointer, row by row heights and the character by half widths.
V FromMouse(const qf::Ctx& c) {
    Fresh(c);
    UseFont font(c, G(tv::font_main));
    const V rows = Rows(c);
    const int n = qf::Length(rows);
    const double rowH = RowHeight();
    const double at = std::floor((Num(Builtin(c, tv::mouse_y)) - Num(F(c, tv::y))) / rowH);
    const int r = at != at ? 0 : static_cast<int>(std::clamp(at, 0.0, static_cast<double>(n - 1)));
    const V t = At(At(rows, r), 0);
    const double s = Start(rows, r);
    const V mx = Builtin(c, tv::mouse_x) - V(F(c, tv::x));
    int col = CaretAtPointer(c, t, static_cast<int>(Len(c, rows, r)), mx);
    if (r < n - 1 && s + col == Start(rows, r + 1)) --col;
    F(c, columnIdeal) = col;
    return Skip(c, s + col);
}
} // namespace app::te::ml

QF_EVENT(ob_text_multiline, Create, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    F(s, tv::readonly) = false;
    F(s, tv::w) = V(G(tv::event_height_max)) * V(7);
    F(s, tv::h) = G(tv::event_height_max);
    F(s, tv::text) = "";
    F(s, tv::text_initial) = "Enter text here...";
    F(s, tv::cursor_position_1) = 0;
    F(s, tv::cursor_position_2) = 0;
    F(s, tv::maximum_characters) = 1000;
    F(s, tv::cursor) = true;
    F(s, tv::update) = true;
    F(s, tv::surface) = -1;
    F(s, tv::cursor_speed) = tb::floor(s, tb::game_get_speed(s, 0) / V(2));
    SetAlarm(s, 0, F(s, tv::cursor_speed));
    F(s, tv::active) = false;
    F(s, tv::line) = qf::NewArray();
    F(s, ml::lineSource) = "";
    F(s, ml::lineSourceW) = -1;
    F(s, ml::lineSourceFont) = -1;
    // The empty text wrapped at once: a press or a key before the first Draw finds its row.
    ml::Wrap(s);
    F(s, ml::columnIdeal) = 0;
    F(s, ml::resizeAuto) = true;
    F(s, tv::color) = G(tv::primary);
    F(s, tv::color_accent) = G(tv::accent);
    F(s, tv::change) = false;
    F(s, ml::changeH) = false;
    F(s, tv::draw_to_surface) = -4;
    F(s, tv::draw_to_surface_x) = 0;
    F(s, tv::draw_to_surface_y) = 0;
    F(s, tv::draw_rule) = "";
    ClearRequests(s);
    F(s, tv::key_timer) = 0;
    F(s, tv::key_delay) = 20;
    F(s, tv::key_rate) = 2;
    F(s, tv::context_menu_id) = -4;
}

QF_EVENT(ob_text_multiline, Destroy, 0) {
    qf::Event s(__func__, self, other);
    app::te::DestroyField(s);
}

QF_EVENT(ob_text_multiline, Alarm, 0) {
    qf::Event s(__func__, self, other);
    app::te::BlinkCaret(s);
}

// The pending typed or pasted text replaces the selection; the rows are wrapped at once so that
// the caret's column is taken on them.
QF_EVENT(ob_text_multiline, Other, 10) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    if (ml::P1(s) != ml::P2(s)) ml::DeleteSelection(s);
    const V t = APP_CALL(sc_smart_text_check_for_duplicates, KeyboardString(s));
    F(s, tv::text) = tb::string_insert(s, t, F(s, tv::text), ml::P1(s) + 1);
    ml::Wrap(s);
    F(s, tv::cursor_position_1) = ml::P1(s) + Num(tb::string_length(s, t));
    F(s, tv::cursor_position_2) = F(s, tv::cursor_position_1);
    F(s, ml::columnIdeal) = ml::Column(s, ml::P2(s));
    SetKeyboardString(s, "");
}

// A double click selects the word around the caret; spaces and line breaks end words.
QF_EVENT(ob_text_multiline, Other, 22) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    if (PointerInSmartList(s)) return;
    if (!Is(F(s, tv::active)) || !Is(APP_CALL(sc_mouse))) return;
    ml::Fresh(s);
    const V text = F(s, tv::text);
    auto gap = [&](int at) {
        const V ch = tb::string_char_at(s, text, at);
        return ch == V(" ") || ch == V("\n");
    };
    int p1 = F(s, tv::cursor_position_1).get().i32();
    while (p1 > 0 && !gap(p1)) --p1;
    int p2 = p1;
    const int length = static_cast<int>(ml::TextLength(s));
    while (p2 < length && !gap(p2 + 1)) ++p2;
    F(s, tv::cursor_position_1) = p1;
    F(s, tv::cursor_position_2) = p2;
    F(s, ml::columnIdeal) = ml::Column(s, p2);
    F(s, tv::update) = true;
}

QF_EVENT(ob_text_multiline, Keyboard, 1) {
    qf::Event s(__func__, self, other);
    tb::event_perform(s, 9, 1);
}

QF_EVENT(ob_text_multiline, KeyPress, 1) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    if (DialogOpen(s)) {
        // Keys typed behind a dialog never land in the field afterwards.
        if (Is(F(s, tv::active))) SetKeyboardString(s, "");
        return ClearRequests(s);
    }
    if (!Is(F(s, tv::active))) return ClearRequests(s);
    ml::Fresh(s);
    const bool readonly = Is(F(s, tv::readonly));
    const V oldText = F(s, tv::text), old1 = F(s, tv::cursor_position_1), old2 = F(s, tv::cursor_position_2);
    if (KeyDown(s, kControl)) {
        if (KeyDown(s, kA))
            F(s, tv::select_all) = true;
        else if (KeyDown(s, kX))
            F(s, tv::cut) = true;
        else if (KeyDown(s, kC))
            F(s, tv::copy) = true;
        else if (KeyDown(s, kV))
            F(s, tv::paste) = true;
    }
    const double lo = std::min(ml::P1(s), ml::P2(s)), n = std::abs(ml::P2(s) - ml::P1(s));
    if (Is(F(s, tv::select_all))) {
        F(s, tv::cursor_position_1) = 0;
        F(s, tv::cursor_position_2) = ml::TextLength(s);
        SetKeyboardString(s, "");
    } else if (Is(F(s, tv::cut))) {
        if (!readonly && n > 0) {
            tb::clipboard_set_text(s, tb::string_copy(s, F(s, tv::text), lo + 1, n));
            tb::keyboard_clear(s, kX);
            F(s, ml::columnIdeal) = ml::Column(s, lo);
            ml::DeleteSelection(s);
            F(s, tv::cursor_position_2) = lo;
            F(s, tv::change) = true;
        }
        SetKeyboardString(s, "");
    } else if (Is(F(s, tv::copy))) {
        if (n > 0) {
            tb::clipboard_set_text(s, tb::string_copy(s, F(s, tv::text), lo + 1, n));
            tb::keyboard_clear(s, kC);
        }
        SetKeyboardString(s, "");
    } else if (Is(F(s, tv::paste))) {
        if (readonly) {
            SetKeyboardString(s, "");
        } else {
            V text = tb::string_replace_all(s, tb::clipboard_get_text(s), "\r\n", "\n");
            text = tb::string_replace_all(s, text, "\r", "\n");
            SetKeyboardString(s, text);
            ml::CutToRoom(s);
            tb::keyboard_clear(s, kV);
            F(s, tv::change) = true;
        }
    }
    ClearRequests(s);
    if (KeyboardString(s) != V("")) {
        if (readonly) {
            SetKeyboardString(s, "");
        } else {
            ml::CutToRoom(s);
            tb::event_user(s, 0);
            F(s, tv::change) = true;
        }
    } else {
        const bool shift = KeyDown(s, kShift);
        const int keys[] = {kBackspace, kDelete, kEnter, kLeft, kRight, kUp, kDown};
        for (int key : keys) {
            if (!KeyDown(s, key)) continue;
            const bool edit = key == kBackspace || key == kDelete || key == kEnter;
            if (readonly && edit) {
                tb::keyboard_clear(s, key);
                break;
            }
            if (!ml::GateOpen(s)) break;
            switch (key) {
                case kBackspace:
                    if (ml::P1(s) == ml::P2(s) && ml::P1(s) > 0 && ml::InMarker(s, std::max(ml::P1(s) - 1, 0.0)))
                        F(s, tv::cursor_position_1) = ml::P1(s) - 13;
                    if (ml::P1(s) != ml::P2(s)) {
                        ml::DeleteSelection(s);
                    } else if (ml::P1(s) > 0) {
                        F(s, tv::text) = tb::string_delete(s, F(s, tv::text), ml::P1(s), 1);
                        F(s, tv::cursor_position_1) = std::max(ml::P1(s) - 1, 0.0);
                    }
                    F(s, tv::cursor_position_2) = F(s, tv::cursor_position_1);
                    tb::keyboard_clear(s, kBackspace);
                    F(s, tv::change) = true;
                    break;
                case kDelete:
                    if (ml::P1(s) == ml::P2(s) && ml::P1(s) != ml::TextLength(s) && ml::InMarker(s, ml::P1(s) + 1))
                        F(s, tv::cursor_position_2) = ml::P1(s) + 13;
                    if (ml::P1(s) != ml::P2(s)) {
                        ml::DeleteSelection(s);
                        F(s, tv::cursor_position_2) = F(s, tv::cursor_position_1);
                    } else if (ml::P1(s) != ml::TextLength(s)) {
                        F(s, tv::text) = tb::string_delete(s, F(s, tv::text), ml::P1(s) + 1, 1);
                    }
                    tb::keyboard_clear(s, kDelete);
                    F(s, tv::change) = true;
                    break;
                case kEnter:
                    if (ml::TextLength(s) < Num(F(s, tv::maximum_characters))) {
                        if (ml::P1(s) != ml::P2(s)) {
                            ml::DeleteSelection(s);
                            F(s, tv::cursor_position_2) = F(s, tv::cursor_position_1);
                        }
                        F(s, tv::text) = tb::string_insert(s, "\n", F(s, tv::text), ml::P1(s) + 1);
                        F(s, tv::cursor_position_1) = ml::P1(s) + 1;
                        F(s, tv::cursor_position_2) = F(s, tv::cursor_position_1);
                        tb::keyboard_clear(s, kEnter);
                        F(s, tv::change) = true;
                    }
                    break;
                case kLeft:
                    ml::Left(s, shift);
                    tb::keyboard_clear(s, kLeft);
                    break;
                case kRight:
                    ml::Right(s, shift);
                    tb::keyboard_clear(s, kRight);
                    break;
                case kUp:
                    ml::Up(s, shift);
                    tb::keyboard_clear(s, kUp);
                    break;
                default:
                    ml::Down(s, shift);
                    tb::keyboard_clear(s, kDown);
                    break;
            }
            break;
        }
    }
    F(s, tv::text) = tb::string_copy(s, F(s, tv::text), 1, F(s, tv::maximum_characters));
    // The cut to the most characters never leaves a position past the end.
    const double length = ml::TextLength(s);
    F(s, tv::cursor_position_1) = std::clamp(ml::P1(s), 0.0, length);
    F(s, tv::cursor_position_2) = std::clamp(ml::P2(s), 0.0, length);
    if (F(s, tv::text) != oldText || F(s, tv::cursor_position_1) != old1 || F(s, tv::cursor_position_2) != old2) {
        F(s, tv::cursor) = true;
        SetAlarm(s, 0, F(s, tv::cursor_speed));
    }
    F(s, tv::update) = true;
}

QF_EVENT(ob_text_multiline, KeyRelease, 1) {
    qf::Event s(__func__, self, other);
    app::te::F(s, tv::key_timer) = 0;
}

QF_EVENT(ob_text_multiline, Mouse, 50) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    if (MouseBelongsElsewhere(s)) return;
    if (!Is(F(s, tv::active))) return;
    F(s, tv::cursor_position_2) = ml::FromMouse(s);
    if (!Is(G(tv::not_a_virtual_keyboard))) tb::extension_stubfunc_string(s);
    F(s, tv::update) = true;
}

QF_EVENT(ob_text_multiline, Mouse, 53) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    const bool noVirtualKeyboard = Is(G(tv::not_a_virtual_keyboard));
    if (MouseBelongsElsewhere(s)) return;
    if (DialogOpen(s) || Is(F(s, tv::readonly))) return;
    const bool wasActive = Is(F(s, tv::active));
    const bool active = Is(APP_CALL(sc_mouse)) && Is(APP_CALL(sc_mouse_in_surface));
    F(s, tv::active) = active;
    if (!active && wasActive) {
        F(s, tv::cursor_position_1) = 0;
        F(s, tv::cursor_position_2) = 0;
        F(s, tv::update) = true;
        return;
    }
    if (!active) return;
    SetKeyboardString(s, "");
    if (KeyDown(s, kShift) && noVirtualKeyboard) {
        F(s, tv::cursor_position_2) = ml::FromMouse(s);
    } else {
        F(s, tv::cursor_position_1) = ml::FromMouse(s);
        F(s, tv::cursor_position_2) = F(s, tv::cursor_position_1);
        if (!noVirtualKeyboard) tb::extension_stubfunc_string(s);
    }
    F(s, tv::update) = true;
}

// The right press focuses the field (a read-only one too, to be copied from) and opens its menu;
// behind a dialog it does nothing, as the left press.
QF_EVENT(ob_text_multiline, Mouse, 54) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    if (MouseBelongsElsewhere(s)) return;
    if (DialogOpen(s)) return;
    const bool wasActive = Is(F(s, tv::active));
    const bool active = Is(APP_CALL(sc_mouse)) && Is(APP_CALL(sc_mouse_in_surface));
    F(s, tv::active) = active;
    if (!active && wasActive) {
        F(s, tv::cursor_position_1) = 0;
        F(s, tv::cursor_position_2) = 0;
        F(s, tv::update) = true;
    }
    if (!active) return;
    const V oldColumn = F(s, ml::columnIdeal), old1 = F(s, tv::cursor_position_1), old2 = F(s, tv::cursor_position_2);
    tb::event_perform(s, 6, 53);
    const V p1 = F(s, tv::cursor_position_1);
    if (old1 != old2 && tb::min(s, old1, old2) <= p1 && p1 <= tb::max(s, old1, old2)) {
        F(s, ml::columnIdeal) = oldColumn;
        F(s, tv::cursor_position_1) = old1;
        F(s, tv::cursor_position_2) = old2;
    }
    OpenTextMenu(s);
}

namespace app::te::ml {
void Bands(const qf::Ctx& c) {
    const double a = std::min(P1(c), P2(c)), b = std::max(P1(c), P2(c));
    const double rowH = RowHeight();
    const V rows = Rows(c);
    for (int i = 0; i < qf::Length(rows); ++i) {
        const V t = At(At(rows, i), 0);
        const double s = Start(rows, i), len = Len(c, rows, i), e = s + len;
        const double top = i * rowH, bottom = (i + 1) * rowH;
        auto width = [&](double m) { return PrefixWidth(c, t, m); };
        if (s <= a && a <= e)
            tb::draw_rectangle(c, width(a - s), top, width(std::min(len, b - s)), bottom, false);
        else if (a < s && b > e)
            tb::draw_rectangle(c, 0, top, width(len), bottom, false);
        else if (s <= b && b <= e)
            tb::draw_rectangle(c, 0, top, width(b - s), bottom, false);
    }
}
// The caret's line of the field drawn at (X, Y): in the row that holds the caret's position.
bool CaretAt(const qf::Ctx& c, const V& X, const V& Y, V& x, V& top, V& bottom) {
    const V rows = Rows(c);
    const int n = qf::Length(rows);
    int k = -1;
    const double length = TextLength(c);
    for (int i = 0; i < n; ++i) {
        const double end = i + 1 < n ? Start(rows, i + 1) : length;
        if (Start(rows, i) <= P2(c) && P2(c) <= end) k = i;
    }
    if (k < 0) return false;
    x = X + PrefixWidth(c, At(At(rows, k), 0), P2(c) - Start(rows, k)) - V(1);
    const double rowH = RowHeight();
    top = Y + V(k * rowH);
    bottom = Y + V((k + 1) * rowH);
    return true;
}

void Draw(qf::Event& s) {
    const bool dark = Is(G(tv::dark_mode));
    if (!(Num(F(s, tv::w)) >= 1)) return;
    UseFont font(s, G(tv::font_main));
    // Laid out again only for a Draw asked to render: a width changed since keeps its rows until then.
    if (Is(F(s, tv::update))) Relayout(s);
    const double height = RowHeight() * Count(s);
    if (Num(F(s, tv::h)) != height) {
        F(s, tv::h) = height;
        F(s, changeH) = true;
        F(s, tv::update) = true;
    } else {
        F(s, changeH) = false;
    }
    if (!Drawable(s)) return;
    const bool owner = OwnerExists(s);
    const V ownerId = F(s, tv::draw_to_surface);
    if (owner && !tb::surface_exists(s, FieldOr(ownerId, tv::surface, -1)).truthy()) {
        F(s, tv::update) = true;
        return;
    }
    KeepSurface(s);
    const bool rendered = Is(F(s, tv::update));
    if (rendered) {
        tb::draw_set_halign(s, 0);
        tb::draw_set_valign(s, 0);
        tb::surface_set_target(s, F(s, tv::surface));
        tb::draw_clear_alpha(s, F(s, tv::color), 1);
        if (P1(s) != P2(s)) {
            tb::draw_set_colour(s, dark ? kGreyDark : kGreyLight);
            Bands(s);
        }
        // Rows as tall as the font's line are shorter than its letters' ink: the text is raised, as
        // a single-line field's is, so that the last row's descenders show above the underline; the
        // first row's glyphs bound the raise, so that none of them loses its top.
        const bool empty = F(s, tv::text) == V("");
        const V first = empty ? F(s, tv::text_initial) : Count(s) > 0 ? At(At(Rows(s), 0), 0) : V("");
        const V y = V(-TextRaise(s, G(tv::font_main), first, RowHeight()));
        if (empty) {
            tb::draw_set_colour(s, dark ? kGreyLight : kGreyDark);
            tb::draw_text(s, 0, y, F(s, tv::text_initial));
        } else {
            tb::draw_set_colour(s, G(tv::primary_inverse));
            qf::CallScript(s, &qfl_Script_sc_draw_text_links, 0, y, Rows(s), F(s, lineLinks), 0, 0, G(blue), false,
                           false);
        }
        tb::surface_reset_target(s);
        F(s, tv::update) = false;
    }
    if (owner) {
        F(s, tv::draw_to_surface_x) = -Num(FieldOr(ownerId, tv::x, 0));
        F(s, tv::draw_to_surface_y) = -Num(FieldOr(ownerId, tv::y, 0));
    } else {
        F(s, tv::draw_to_surface_x) = 0;
        F(s, tv::draw_to_surface_y) = 0;
    }
    const V X = V(F(s, tv::x)) + V(F(s, tv::draw_to_surface_x)), Y = V(F(s, tv::y)) + V(F(s, tv::draw_to_surface_y));
    const V w = F(s, tv::w), h = F(s, tv::h);
    const bool active = Is(F(s, tv::active));
    // An owner that draws its fields' carets over its picture gets the field without its caret.
    const bool caretShown = active && (Is(F(s, tv::cursor)) || tb::mouse_check_button(s, 1).truthy()) &&
                            !(owner && OwnerDrawsCarets(ownerId));
    const bool lit = active || (!Is(F(s, tv::readonly)) && Is(APP_CALL(sc_mouse)) && Is(APP_CALL(sc_mouse_in_surface)));
    // Into an owner that counts its renders the field copies itself only when its face, caret (and
    // its place) or highlight changed, or the owner rendered.
    // The caret's place is hashed, not cast: a field whose position is not yet a number (NaN) is
    // drawn too.
    const std::uint64_t look = (PictureKey() << double(caretShown) << double(lit) << P2(s)).Hash();
    if (owner && !CopyNeeded(s, ownerId, X, Y, rendered, look)) return;
    if (owner) tb::surface_set_target(s, FieldOr(ownerId, tv::surface, -1));
    tb::draw_surface(s, F(s, tv::surface), X, Y);
    tb::draw_set_colour(s, F(s, tv::color_accent));
    tb::draw_line_width(s, X, Y + h, X + w, Y + h, 2);
    V caretX, caretTop, caretBottom;
    if (caretShown && CaretAt(s, X, Y, caretX, caretTop, caretBottom)) {
        tb::draw_set_colour(s, G(tv::primary_inverse));
        tb::draw_line_width(s, caretX, caretTop, caretX, caretBottom, 2);
    }
    if (lit) {
        tb::draw_set_alpha(s, G(tv::alpha_highlight));
        tb::draw_set_colour(s, F(s, tv::color_accent));
        tb::draw_rectangle(s, X, Y, X + w, Y + h, false);
        tb::draw_set_alpha(s, 1);
    }
    if (owner) tb::surface_reset_target(s);
}
} // namespace app::te::ml

bool app::te::MultilineCaret(const qf::Ctx& c, V& x, V& top, V& bottom, V& colour) {
    if (!Is(F(c, tv::active)) || !(Is(F(c, tv::cursor)) || tb::mouse_check_button(c, 1).truthy())) return false;
    UseFont font(c, G(tv::font_main));
    colour = G(tv::primary_inverse);
    return ml::CaretAt(c, F(c, tv::x), F(c, tv::y), x, top, bottom);
}

QF_EVENT(ob_text_multiline, Draw, 0) {
    qf::Event s(__func__, self, other);
    app::te::ml::Draw(s);
}

QF_EVENT(ob_text_multiline, Draw, 73) {
    qf::Event s(__func__, self, other);
    if (EndRule(app::te::F(s, tv::draw_rule))) DrawAtEnd(s);
}
