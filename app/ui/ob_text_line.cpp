// The single-line text field: its data and lifecycle, the keyboard editing, the mouse and the
// drawing. A read-only field can be focused, selected and copied from, never edited; every run
// of the key handling ends with the edit requests cleared, so that a request made while the field
// could not act never runs later on text the user did not choose.
#include "app/ui/TextEntry.h"
#include "app/ui/TextMeasure.h"

#include <cmath>
#include <cstdlib>

using namespace app;
namespace tv = app::te::v;
namespace tb = app::te::bi;

namespace app::te {
// Positions count the characters in front of the caret, from 0 to the text's length, while the
// string functions count from 1. That is why deletes and copies start at this value plus 1. The
// first position is the fixed end of a selection and the second the moving one, so a selection
// made leftwards has the larger number first.
V Lo(const qf::Ctx& c) {
    return tb::min(c, F(c, tv::cursor_position_1), F(c, tv::cursor_position_2));
}
V Length(const qf::Ctx& c, const V& text) {
    return tb::string_length(c, text);
}
// The room left for a pending text: the selection counts as free, since the insert replaces it.
void CutToRoom(const qf::Ctx& c) {
    V pending = KeyboardString(c);
    V selection = V(std::abs(Num(F(c, tv::cursor_position_2)) - Num(F(c, tv::cursor_position_1))));
    // With a maximum of 200, a text of 198 characters, 5 of them selected, and 10 pending, the
    // room is min(10, 200 + 5 - 198) = 7, and the first 7 pending characters are kept.
    V room =
        tb::min(c, Length(c, pending), V(F(c, tv::maximum_characters)) + selection - Length(c, F(c, tv::text_actual)));
    SetKeyboardString(c, tb::string_copy(c, pending, 1, room));
}
// Whether a field with a refusal text (`refused_text`) refuses what was offered: its room, its
// type's filter or its cap left a text other than the old one with the selection replaced by it.
bool Refused(const qf::Ctx& c, const V& oldText, const V& p1, const V& p2, const V& offered) {
    // An empty refusal text switches this check off: such a field simply keeps whatever part of
    // the input fitted.
    if (Text(F(c, tv::refused_text)).empty()) return false;
    const V lo = tb::min(c, p1, p2), n = V(std::abs(Num(p2) - Num(p1)));
    // Rebuilds what the edit would have given with nothing cut or filtered. For "abcd" with ends 3
    // and 1 and "X" offered, lo is 1 and n is 2, the deletion leaves "ad" and the insert gives
    // "aXd"; any other result in the field counts as a refusal.
    const V meant = tb::string_insert(c, offered, tb::string_delete(c, oldText, lo + V(1), n), lo + V(1));
    return V(F(c, tv::text_actual)) != meant;
}
// The repeat gate of the editing keys and the paste: always open on the desktop.
bool GateOpen(const qf::Ctx& c) {
    // Each call advances the timer, so a run of the key handling must ask at most once. The key
    // release event sets it back to 0.
    F(c, tv::key_timer) = V(F(c, tv::key_timer)) + V(1);
    if (Is(G(tv::not_a_browser))) return true;
    const double timer = Num(F(c, tv::key_timer));
    // With the default delay of 20 and rate of 2 the gate opens on call 1, stays shut through call
    // 21, then opens on 22, 24, 26 and so on.
    return timer == 1 || (timer > Num(F(c, tv::key_delay)) && std::fmod(timer, Num(F(c, tv::key_rate))) == 0);
}
// A position is inside a marker exactly when the skip script would move it somewhere else.
bool InMarker(const qf::Ctx& c, const V& p) {
    return qf::CallScript(c, &qfl_Script_sc_skip_smart_text, p) != p;
}
// The selection deleted, the text pulled back right by its width (never past 0).
void DeleteSelection(const qf::Ctx& c) {
    // Measures before it deletes, since the width has to come from the text that is about to go.
    // Only the first position is written here; the caller must then set the second one equal to
    // it, or a stale selection remains.
    V lo = Lo(c);
    V n = V(std::abs(Num(F(c, tv::cursor_position_2)) - Num(F(c, tv::cursor_position_1))));
    // text_x is 0 for an unscrolled text and negative for one scrolled left. At -30, deleting 12
    // pixels of text gives -18, and deleting 50 gives min(20, 0) = 0.
    if (V(F(c, tv::text_x)) < V(0))
        F(c, tv::text_x) = tb::min(
            c, V(F(c, tv::text_x)) + tb::string_width(c, tb::string_copy(c, F(c, tv::text_actual), lo + V(1), n)), 0);
    F(c, tv::text_actual) = tb::string_delete(c, F(c, tv::text_actual), lo + V(1), n);
    F(c, tv::cursor_position_1) = lo;
}
V CaretX(const qf::Ctx& c, const V& position) {
    // Measured from the field's left edge, scroll included, so a result under 1 or over the
    // field's width means the caret is out of view.
    return V(F(c, tv::text_x)) + PrefixWidth(c, F(c, tv::text_drawn), position);
}
// The caret position under the pointer, in the current font.
V CaretFromMouse(const qf::Ctx& c) {
    // The pointer in the text's own coordinates: with the field at 100, the text scrolled to -30
    // and the mouse at 150, this is 80 pixels into the text.
    const V t = Builtin(c, tv::mouse_x) - V(F(c, tv::x)) - V(F(c, tv::text_x));
    const V drawn = F(c, tv::text_drawn);
    const int p = CaretAtPointer(c, drawn, Length(c, drawn).i32(), t);
    // A position that falls within a marker is moved out of it, so a click or drag never leaves
    // the caret between a marker's characters.
    return qf::CallScript(c, &qfl_Script_sc_skip_smart_text, p);
}
// A press may reach the field: not disabled, and no dialog unless the field is in a question
// window (where `readonly` is not tested either).
bool PressAllowed(const qf::Ctx& c, bool testReadonly) {
    // Disabled is tested first, so it holds in a question window as well. The left press asks for
    // the read-only test and the right press does not.
    if (Is(F(c, tv::disabled))) return false;
    if (InQuestionWindow(c)) return true;
    return !DialogOpen(c) && !(testReadonly && Is(F(c, tv::readonly)));
}
// Declared ahead because the Draw event stands before the body, which needs the caret and render
// helpers defined further down.
void DrawField(qf::Event& s);
} // namespace app::te

QF_EVENT(ob_text_line, Create, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    F(s, tv::readonly) = false;
    F(s, tv::w) = V(G(tv::event_height_max)) * V(7);
    F(s, tv::h) = G(tv::event_height_max);
    F(s, tv::disabled) = false;
    F(s, tv::text_actual) = "";
    F(s, tv::text_drawn) = "";
    F(s, tv::text_initial) = "Enter text here...";
    F(s, tv::cursor_position_1) = 0;
    F(s, tv::cursor_position_2) = 0;
    // Equal to the live positions, so the first Step sees no caret move to report.
    F(s, tv::cursor_position_1_last) = 0;
    F(s, tv::cursor_position_2_last) = 0;
    F(s, tv::text_x) = 0;
    F(s, tv::font) = G(tv::font_main);
    F(s, tv::maximum_characters) = 200;
    F(s, tv::type) = "all";
    F(s, tv::type_specific) = "";
    F(s, tv::cursor) = true;
    F(s, tv::update) = true;
    F(s, tv::surface) = -1;
    // Half the game speed, in steps: at 60 steps a second the alarm is set for 30, which is half a
    // second.
    F(s, tv::cursor_speed) = tb::floor(s, tb::game_get_speed(s, 0) / V(2));
    SetAlarm(s, 0, F(s, tv::cursor_speed));
    F(s, tv::active) = false;
    F(s, tv::color) = G(tv::primary);
    F(s, tv::color_accent) = G(tv::accent);
    F(s, tv::color_text) = G(tv::primary_inverse);
    // -4 is the engine's "no instance": the field has no owner and draws straight to the screen.
    F(s, tv::draw_to_surface) = -4;
    F(s, tv::draw_to_surface_x) = 0;
    F(s, tv::draw_to_surface_y) = 0;
    F(s, tv::change) = false;
    F(s, tv::overrule_mouse_in_surface) = false;
    F(s, tv::select_all_on_active) = false;
    // Read only for fields of type "digits", where it is the largest number accepted.
    F(s, tv::digits_max) = 100;
    F(s, tv::refused_text) = "";
    F(s, tv::draw_rule) = "";
    // The request flags have to exist before the first key event reads them.
    ClearRequests(s);
    F(s, tv::key_timer) = 0;
    F(s, tv::key_delay) = 20;
    F(s, tv::key_rate) = 2;
    F(s, tv::context_menu_id) = -4;
}

QF_EVENT(ob_text_line, Destroy, 0) {
    qf::Event s(__func__, self, other);
    app::te::DestroyField(s);
}

QF_EVENT(ob_text_line, Alarm, 0) {
    qf::Event s(__func__, self, other);
    app::te::BlinkCaret(s);
}

// Caret moves go to the on-screen keyboard where there is one.
QF_EVENT(ob_text_line, Step, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    if (!Is(F(s, tv::active))) return;
    const V p1 = F(s, tv::cursor_position_1), p2 = F(s, tv::cursor_position_2);
    // Compared with the pair seen last and stored right after, so one move is reported once
    // however many steps pass before the next.
    if (p1 == V(F(s, tv::cursor_position_1_last)) && p2 == V(F(s, tv::cursor_position_2_last))) return;
    F(s, tv::cursor_position_1_last) = p1;
    F(s, tv::cursor_position_2_last) = p2;
    if (!Is(G(tv::not_a_virtual_keyboard))) tb::extension_stubfunc_string(s);
}

// The pending typed (or pasted) text, filtered by the field's type, replaces the selection.
QF_EVENT(ob_text_line, Other, 10) {
    // Run by the key handling through event_user 0, after the pending text was cut to the free
    // room. The order matters: the selection goes first so that the filters below see the text as
    // it will stand around the insert.
    qf::Event s(__func__, self, other);
    using namespace app::te;
    if (F(s, tv::cursor_position_1) != V(F(s, tv::cursor_position_2))) {
        V lo = Lo(s);
        F(s, tv::text_actual) =
            tb::string_delete(s, F(s, tv::text_actual), lo + V(1),
                              V(std::abs(Num(F(s, tv::cursor_position_2)) - Num(F(s, tv::cursor_position_1)))));
        F(s, tv::cursor_position_1) = lo;
    }
    // The other types, "all" and "password" among them, pass through here unfiltered.
    const V type = F(s, tv::type);
    if (type == V("lettersdigits"))
        SetKeyboardString(s, tb::string_lettersdigits(s, KeyboardString(s)));
    else if (type == V("letters"))
        SetKeyboardString(s, tb::string_letters(s, KeyboardString(s)));
    else if (type == V("digits"))
        SetKeyboardString(s, tb::string_digits(s, KeyboardString(s)));
    // A minus is accepted only when it is the whole pending text, the caret is at 0 and the text
    // has no minus in front yet; otherwise only digits stay, so "-5" pasted into an empty field
    // becomes "5". The field's type must not be "digits", which would have removed the minus just
    // above.
    if (F(s, tv::type_specific) == V("negative_digits")) {
        const V first = tb::string_copy(s, F(s, tv::text_actual), 1, 1);
        if (first == V("-"))
            SetKeyboardString(s, tb::string_digits(s, KeyboardString(s)));
        else if (!(KeyboardString(s) == V("-") && F(s, tv::cursor_position_1) == V(0)))
            SetKeyboardString(s, tb::string_digits(s, KeyboardString(s)));
        // The last free place is kept for the minus. With a maximum of 4 and "123" in the field
        // another digit is dropped, while a minus typed at the front still gives "-123".
        if (first != V("-") && Length(s, F(s, tv::text_actual)) == V(F(s, tv::maximum_characters)) - V(1) &&
            KeyboardString(s) != V("-"))
            SetKeyboardString(s, "");
    }
    // The script may hand back a text that differs from the pending one, so the caret below
    // advances by the length of this result.
    const V t = APP_CALL(sc_smart_text_check_for_duplicates, KeyboardString(s));
    F(s, tv::text_actual) = tb::string_insert(s, t, F(s, tv::text_actual), V(F(s, tv::cursor_position_1)) + V(1));
    F(s, tv::cursor_position_1) = V(F(s, tv::cursor_position_1)) + Length(s, t);
    if (type == V("digits") && F(s, tv::text_actual) != V("")) {
        // With "12" in the field, a maximum of 100 and "5" typed at the end, the text becomes 125,
        // is replaced by "100", and the caret goes behind it at 3.
        if (tb::real(s, F(s, tv::text_actual)) > V(F(s, tv::digits_max))) {
            F(s, tv::text_actual) = tb::string(s, F(s, tv::digits_max));
            F(s, tv::cursor_position_1) = Length(s, F(s, tv::text_actual));
        }
    }
    F(s, tv::cursor_position_2) = F(s, tv::cursor_position_1);
    // The key handling takes any text left here as newly typed, so without this the same
    // characters would be inserted again on its next run.
    SetKeyboardString(s, "");
}

// A double click widens the caret to the word around it (words end at spaces only).
QF_EVENT(ob_text_line, Other, 22) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    if (PointerInSmartList(s)) return;
    if (!Is(F(s, tv::active)) || !Is(APP_CALL(sc_mouse))) return;
    const V drawn = F(s, tv::text_drawn);
    // Walks left until the character before the caret is a space, then right from there. In "one
    // two three" with the caret at 5, the first walk stops at 4 and the second at 7, which selects
    // "two". A password is searched as its stars, which hold no spaces, so all of it is selected.
    int p1 = F(s, tv::cursor_position_1).get().i32();
    while (p1 > 0 && tb::string_char_at(s, drawn, p1) != V(" ")) --p1;
    int p2 = p1;
    const int length = Length(s, drawn).i32();
    while (p2 < length && tb::string_char_at(s, drawn, p2 + 1) != V(" ")) ++p2;
    F(s, tv::cursor_position_1) = p1;
    F(s, tv::cursor_position_2) = p2;
    F(s, tv::update) = true;
}

QF_EVENT(ob_text_line, Keyboard, 1) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    // A held key goes through the same handler as a fresh press, so repeats follow one path and
    // the gate and the key clearing there decide how often they act.
    tb::event_perform(s, 9, 1);
}

QF_EVENT(ob_text_line, KeyPress, 1) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    if (Is(F(s, tv::disabled))) return ClearRequests(s);
    if (DialogOpen(s) && !InQuestionWindow(s)) {
        // Keys typed behind a dialog never land in the field afterwards.
        if (Is(F(s, tv::active))) SetKeyboardString(s, "");
        return ClearRequests(s);
    }
    if (!Is(F(s, tv::active))) return ClearRequests(s);
    // Set for the whole handler, because deleting and scrolling measure text in the current font.
    UseFont font(s, F(s, tv::font));
    const bool readonly = Is(F(s, tv::readonly));
    // Taken before anything is edited: a refusal restores these values, and the end of the handler
    // compares with them to see whether the text or caret changed.
    const V oldText = F(s, tv::text_actual), old1 = F(s, tv::cursor_position_1), old2 = F(s, tv::cursor_position_2);
    const V oldChange = F(s, tv::change), oldX = F(s, tv::text_x);
    V pasted; // the clipboard's text as it was offered, before any of it was cut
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
    const V selection = V(std::abs(Num(old2) - Num(old1)));
    // One request is served per run, in the order select all, cut, copy, paste; the rest are
    // dropped when the flags are cleared below.
    if (Is(F(s, tv::select_all))) {
        F(s, tv::cursor_position_1) = 0;
        F(s, tv::cursor_position_2) = Length(s, F(s, tv::text_drawn));
        SetKeyboardString(s, "");
    } else if (Is(F(s, tv::cut))) {
        if (!readonly && selection > V(0)) {
            // Copied from the drawn text, so a password puts its stars on the clipboard and not
            // its characters.
            tb::clipboard_set_text(s, tb::string_copy(s, F(s, tv::text_drawn), Lo(s) + V(1), selection));
            // Clearing the key keeps a shortcut that is still held from acting again on the next
            // run.
            tb::keyboard_clear(s, kX);
            DeleteSelection(s);
            F(s, tv::cursor_position_2) = F(s, tv::cursor_position_1);
            F(s, tv::change) = true;
        }
        // Emptied so that nothing typed along with the shortcut is inserted over the result
        // further down.
        SetKeyboardString(s, "");
    } else if (Is(F(s, tv::copy))) {
        if (selection > V(0)) {
            tb::clipboard_set_text(s, tb::string_copy(s, F(s, tv::text_drawn), Lo(s) + V(1), selection));
            tb::keyboard_clear(s, kC);
        }
        SetKeyboardString(s, "");
    } else if (Is(F(s, tv::paste))) {
        if (readonly) {
            SetKeyboardString(s, "");
        } else if (GateOpen(s)) {
            V text = tb::clipboard_get_text(s);
            // The pair has to be replaced before its single characters: "a\r\nb" becomes "a b",
            // where the other order would leave two blanks.
            text = tb::string_replace_all(s, text, "\r\n", " ");
            text = tb::string_replace_all(s, text, "\r", " ");
            text = tb::string_replace_all(s, text, "\n", " ");
            pasted = text;
            // The paste is handed on as if it had been typed, so it takes the same path through
            // filter, insert and refusal as keystrokes do.
            SetKeyboardString(s, text);
            CutToRoom(s);
            tb::keyboard_clear(s, kV);
            F(s, tv::change) = true;
        }
    }
    ClearRequests(s);
    bool typed = false;
    if (KeyboardString(s) != V("")) {
        typed = true;
        if (readonly) {
            SetKeyboardString(s, "");
        } else {
            // Taken before the cut to the free room, since a refusal is judged against everything
            // that was offered.
            const V offered = pasted.undefined() ? KeyboardString(s) : pasted;
            CutToRoom(s);
            tb::event_user(s, 0);
            F(s, tv::change) = true;
            // The scroll and the change flag go back together with the text, so whoever watches
            // that flag sees no edit from a refused input.
            if (Refused(s, oldText, old1, old2, offered)) {
                // A field that says why keeps what it held rather than a text that was not typed.
                F(s, tv::text_actual) = oldText;
                F(s, tv::cursor_position_1) = old1;
                F(s, tv::cursor_position_2) = old2;
                F(s, tv::text_x) = oldX;
                F(s, tv::change) = oldChange;
                qf::CallScript(s, &qfl_Script_sc_notification_text, F(s, tv::refused_text));
            }
        }
    } else {
        const V length = Length(s, F(s, tv::text_actual));
        const V p1 = F(s, tv::cursor_position_1), p2 = F(s, tv::cursor_position_2);
        if (KeyDown(s, kBackspace)) {
            if (readonly) {
                tb::keyboard_clear(s, kBackspace);
            } else if (GateOpen(s)) {
                // A marker is removed whole. With the caret at 20 and position 19 inside a marker,
                // the first end moves to 7 and the 13 characters between are deleted as if they
                // had been selected.
                if (p1 == p2 && p1 > V(0) && InMarker(s, tb::max(s, p1 - V(1), 0)))
                    F(s, tv::cursor_position_1) = p1 - V(13);
                // Read from the field again, not from p1 and p2, because the marker step may just
                // have made a selection.
                if (F(s, tv::cursor_position_1) != V(F(s, tv::cursor_position_2))) {
                    DeleteSelection(s);
                } else if (p1 > V(0)) {
                    // In a scrolled text the rest is pulled right by the width of the removed
                    // character, which must be measured while it is still there.
                    if (V(F(s, tv::text_x)) < V(0))
                        F(s, tv::text_x) = tb::min(
                            s,
                            V(F(s, tv::text_x)) + tb::string_width(s, tb::string_copy(s, F(s, tv::text_actual), p1, 1)),
                            0);
                    F(s, tv::text_actual) = tb::string_delete(s, F(s, tv::text_actual), p1, 1);
                    F(s, tv::cursor_position_1) = tb::max(s, p1 - V(1), 0);
                }
                F(s, tv::cursor_position_2) = F(s, tv::cursor_position_1);
                tb::keyboard_clear(s, kBackspace);
                F(s, tv::change) = true;
            }
        } else if (KeyDown(s, kDelete)) {
            if (readonly) {
                tb::keyboard_clear(s, kDelete);
            } else if (GateOpen(s)) {
                // The mirror of Backspace: from 7, with position 8 inside a marker, the second end
                // moves to 20 and the 13 characters behind the caret go.
                if (p1 == p2 && p1 != length && InMarker(s, p1 + V(1))) F(s, tv::cursor_position_2) = p1 + V(13);
                if (F(s, tv::cursor_position_1) != V(F(s, tv::cursor_position_2))) {
                    // The scroll is not adjusted here. If the caret's new place is out of view,
                    // the check at the end of the handler brings it back.
                    V lo = Lo(s);
                    F(s, tv::text_actual) = tb::string_delete(
                        s, F(s, tv::text_actual), lo + V(1),
                        V(std::abs(Num(F(s, tv::cursor_position_2)) - Num(F(s, tv::cursor_position_1)))));
                    F(s, tv::cursor_position_1) = lo;
                    F(s, tv::cursor_position_2) = lo;
                } else if (p1 != length) {
                    F(s, tv::text_actual) = tb::string_delete(s, F(s, tv::text_actual), p1 + V(1), 1);
                }
                tb::keyboard_clear(s, kDelete);
                F(s, tv::change) = true;
            }
        } else if (KeyDown(s, kLeft)) {
            if (GateOpen(s)) {
                if (KeyDown(s, kShift)) {
                    // With Shift only the moving end travels, by one character or over a whole
                    // marker, and the fixed end keeps the selection's other side.
                    const V p = tb::max(s, p2 - V(1), 0);
                    F(s, tv::cursor_position_2) = InMarker(s, p) ? tb::max(s, p2 - V(13), 0) : p;
                } else {
                    const V lo = Lo(s);
                    // Moving one end makes the two differ, and the lower one is then taken: a
                    // caret at 20 behind a marker lands on 7. A selection from 3 to 6 collapses to
                    // 3 without a further step, and a plain caret at 5 goes to 4.
                    if (p1 == p2 && InMarker(s, tb::max(s, lo - V(1), 0))) F(s, tv::cursor_position_1) = p1 - V(13);
                    if (F(s, tv::cursor_position_1) != V(F(s, tv::cursor_position_2)))
                        F(s, tv::cursor_position_1) = Lo(s);
                    else
                        F(s, tv::cursor_position_1) = tb::max(s, lo - V(1), 0);
                    F(s, tv::cursor_position_2) = F(s, tv::cursor_position_1);
                }
                tb::keyboard_clear(s, kLeft);
            }
        } else if (KeyDown(s, kRight)) {
            if (GateOpen(s)) {
                if (KeyDown(s, kShift)) {
                    const V p = tb::min(s, p2 + V(1), length);
                    F(s, tv::cursor_position_2) = InMarker(s, p) ? tb::min(s, p2 + V(13), length) : p;
                } else {
                    const V hi = tb::max(s, p1, p2);
                    // As for Left, but towards the higher end: a caret at 7 before a marker lands
                    // on 20, and a selection from 3 to 6 collapses to 6.
                    if (p1 == p2 && InMarker(s, tb::min(s, hi + V(1), length)))
                        F(s, tv::cursor_position_1) = p1 + V(13);
                    if (F(s, tv::cursor_position_1) != V(F(s, tv::cursor_position_2)))
                        F(s, tv::cursor_position_1) =
                            tb::max(s, F(s, tv::cursor_position_1), F(s, tv::cursor_position_2));
                    else
                        F(s, tv::cursor_position_1) = tb::min(s, hi + V(1), length);
                    F(s, tv::cursor_position_2) = F(s, tv::cursor_position_1);
                }
                tb::keyboard_clear(s, kRight);
            }
        }
    }
    const V p2 = F(s, tv::cursor_position_2);
    // Scrolls so that the character before the caret starts at the left edge, which keeps one
    // character of context visible when moving left.
    if (!typed && CaretX(s, p2) < V(1)) F(s, tv::text_x) = -PrefixWidth(s, F(s, tv::text_drawn), p2 - V(1)).real();
    // Puts the caret on the right edge: in a field 140 wide with 170 pixels of text before the
    // caret, text_x becomes -30.
    if (CaretX(s, p2) > V(F(s, tv::w))) F(s, tv::text_x) = V(F(s, tv::w)) - PrefixWidth(s, F(s, tv::text_drawn), p2);
    // Applied on every run that gets this far, whatever key was down. A text of 205 characters
    // with a maximum of 200 loses its last 5, and a caret at 203 is then clamped to 200.
    F(s, tv::text_actual) = tb::string_copy(s, F(s, tv::text_actual), 1, F(s, tv::maximum_characters));
    // The cut to the most characters never leaves a position past the end.
    const V length = Length(s, F(s, tv::text_actual));
    F(s, tv::cursor_position_1) = tb::clamp(s, F(s, tv::cursor_position_1), 0, length);
    F(s, tv::cursor_position_2) = tb::clamp(s, F(s, tv::cursor_position_2), 0, length);
    // Any edit or move shows the caret at once and restarts its blink, so it does not vanish while
    // the user is working.
    if (F(s, tv::text_actual) != oldText || F(s, tv::cursor_position_1) != old1 ||
        F(s, tv::cursor_position_2) != old2) {
        F(s, tv::cursor) = true;
        SetAlarm(s, 0, F(s, tv::cursor_speed));
    }
    F(s, tv::update) = true;
}

QF_EVENT(ob_text_line, KeyRelease, 1) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    // Starts the repeat count afresh, so the next press finds the gate open on its first call.
    F(s, tv::key_timer) = 0;
}

// Dragging with the left button held moves the selection's moving end, scrolling at the edges.
QF_EVENT(ob_text_line, Mouse, 50) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    if (MouseBelongsElsewhere(s)) return;
    if (!Is(F(s, tv::active))) return;
    UseFont font(s, F(s, tv::font));
    // The scroll per frame grows as the frame rate falls: at a game speed of 60 and 30 real frames
    // it is 2 pixels, which keeps the speed per second about the same.
    const V step = tb::game_get_speed(s, 0) / V(Builtin(s, tv::fps));
    const V mx = Builtin(s, tv::mouse_x), x = F(s, tv::x), w = F(s, tv::w);
    // Scrolling stops when the text's end meets the right edge: 200 pixels of text in a field 140
    // wide goes no further than -60, and a text that fits stays at 0.
    if (mx > x + w)
        F(s, tv::text_x) =
            tb::max(s, V(F(s, tv::text_x)) - step, tb::min(s, w - tb::string_width(s, F(s, tv::text_drawn)), 0));
    else if (mx < x)
        F(s, tv::text_x) = tb::min(s, V(F(s, tv::text_x)) + step, 0);
    // Comes after the scroll because the position is worked out from the new text_x. The first
    // position stays where the press put it.
    F(s, tv::cursor_position_2) = CaretFromMouse(s);
    F(s, tv::update) = true;
}

QF_EVENT(ob_text_line, Mouse, 53) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    const bool noVirtualKeyboard = Is(G(tv::not_a_virtual_keyboard));
    if (MouseBelongsElsewhere(s)) return;
    if (!PressAllowed(s, true)) return;
    UseFont font(s, F(s, tv::font));
    const bool wasActive = Is(F(s, tv::active));
    // The event also arrives for presses beside the field, and such a press takes the focus away.
    // The overrule flag waives the surface test but not the test that the pointer is on the field.
    const bool active =
        Is(APP_CALL(sc_mouse)) && (Is(F(s, tv::overrule_mouse_in_surface)) || Is(APP_CALL(sc_mouse_in_surface)));
    F(s, tv::active) = active;
    if (!active && wasActive) {
        F(s, tv::cursor_position_1) = 0;
        F(s, tv::cursor_position_2) = 0;
        F(s, tv::update) = true;
        return;
    }
    // The press that brings the focus selects everything and places no caret; the next press, with
    // the field already active, places it as usual.
    if (Is(F(s, tv::select_all_on_active)) && active && !wasActive) {
        SetKeyboardString(s, "");
        F(s, tv::cursor_position_1) = 0;
        F(s, tv::cursor_position_2) = Length(s, F(s, tv::text_drawn));
        return;
    }
    if (!active) return;
    // Text typed before this press was meant for something else and must not be inserted here on
    // the next key.
    SetKeyboardString(s, "");
    if (KeyDown(s, kShift) && noVirtualKeyboard) {
        F(s, tv::cursor_position_2) = CaretFromMouse(s);
    } else {
        F(s, tv::cursor_position_1) = CaretFromMouse(s);
        F(s, tv::cursor_position_2) = F(s, tv::cursor_position_1);
        if (!noVirtualKeyboard) tb::extension_stubfunc_string(s);
    }
    F(s, tv::update) = true;
}

// The right press focuses the field (a read-only one too, to be copied from) and opens its menu.
QF_EVENT(ob_text_line, Mouse, 54) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    if (MouseBelongsElsewhere(s)) return;
    if (!PressAllowed(s, false)) return;
    const bool wasActive = Is(F(s, tv::active));
    const bool active = Is(APP_CALL(sc_mouse)) && Is(APP_CALL(sc_mouse_in_surface));
    F(s, tv::active) = active;
    if (!active && wasActive) {
        F(s, tv::cursor_position_1) = 0;
        F(s, tv::cursor_position_2) = 0;
        F(s, tv::update) = true;
    }
    if (!active) return;
    // Kept because the left press handling below replaces the selection with a single caret.
    const V old1 = F(s, tv::cursor_position_1), old2 = F(s, tv::cursor_position_2);
    // Runs the left press event above. The field is already marked active by now, so the
    // select-all on first focus does not happen for a right press. Outside a question window a
    // read-only field is turned away there and keeps its positions.
    tb::event_perform(s, 6, 53);
    const V p1 = F(s, tv::cursor_position_1);
    // A right press within the selection keeps it for the menu: with 2 to 8 selected, a press at 5
    // restores both ends, while one at 10 leaves just a caret at 10.
    if (old1 != old2 && tb::min(s, old1, old2) <= p1 && p1 <= tb::max(s, old1, old2)) {
        F(s, tv::cursor_position_1) = old1;
        F(s, tv::cursor_position_2) = old2;
    }
    OpenTextMenu(s);
}

QF_EVENT(ob_text_line, Draw, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    DrawField(s);
}

QF_EVENT(ob_text_line, Draw, 73) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    if (EndRule(F(s, tv::draw_rule))) DrawAtEnd(s);
}

namespace app::te {
// Gives the caret in the same coordinates as the field's own x and y, without an owner's offset.
// The outputs are written only when the result is true, and the place must agree with the caret
// that DrawField draws.
bool LineCaret(const qf::Ctx& c, V& x, V& top, V& bottom, V& colour) {
    // While the left button is held the caret shows even in the dark half of its blink, so it can
    // be followed during a drag.
    if (!Is(F(c, tv::active)) || !(Is(F(c, tv::cursor)) || tb::mouse_check_button(c, 1).truthy())) return false;
    UseFont font(c, F(c, tv::font));
    x = V(F(c, tv::x)) + V(F(c, tv::text_x)) + PrefixWidth(c, F(c, tv::text_drawn), F(c, tv::cursor_position_2)) - V(1);
    top = F(c, tv::y);
    bottom = top + V(F(c, tv::h));
    colour = F(c, tv::color_text);
    return true;
}

int PlaceholderColour(const qf::Ctx& c) {
    const bool dark = Is(G(tv::dark_mode));
    const bool plainText = F(c, tv::color_text) == G(tv::primary_inverse);
    // Light grey for the standard text colour in dark mode or another colour in light mode; dark
    // grey for the other two pairings.
    return dark == plainText ? kGreyLight : kGreyDark;
}

void Render(const qf::Ctx& c, bool owner) {
    tb::draw_set_halign(c, 0);
    tb::draw_set_valign(c, 0);
    const V text = F(c, tv::text_actual);
    // One star per character keeps both texts equally long, so a caret position is valid in either
    // of them.
    F(c, tv::text_drawn) = F(c, tv::type) == V("password") ? tb::string_repeat(c, "*", Length(c, text)) : text;
    const V drawn = F(c, tv::text_drawn);
    tb::surface_set_target(c, F(c, tv::surface));
    // With an owner the background is the field's own colour. Without one it is copied from what
    // already stands on the screen beneath the field, so the field appears to have no box of its
    // own.
    if (owner)
        tb::draw_clear_alpha(c, F(c, tv::color), 1);
    else
        tb::surface_copy_part(c, F(c, tv::surface), 0, 0, Builtin(c, tv::application_surface), F(c, tv::x), F(c, tv::y),
                              tb::floor(c, F(c, tv::w)), tb::floor(c, F(c, tv::h)));
    const V textX = F(c, tv::text_x);
    if (F(c, tv::cursor_position_1) != V(F(c, tv::cursor_position_2))) {
        tb::draw_set_colour(c, Is(G(tv::dark_mode)) ? kGreyDark : kGreyLight);
        // Drawn before the text so that the selected letters stay on top of it.
        tb::draw_rectangle(c, textX + PrefixWidth(c, drawn, F(c, tv::cursor_position_1)), 0,
                           textX + PrefixWidth(c, drawn, F(c, tv::cursor_position_2)), F(c, tv::h), false);
    }
    // A field as tall as its font's line is shorter than its letters' ink: the text is raised so
    // that descenders show above the underline. The password's stars, drawn lower, do not descend.
    const double h = Num(F(c, tv::h));
    if (drawn != V("")) {
        tb::draw_set_colour(c, F(c, tv::color_text));
        const V y = F(c, tv::type) == V("password") ? tb::floor(c, V(G(tv::event_height_max)) / V(4))
                                                    : V(-TextRaise(c, F(c, tv::font), drawn, h));
        tb::draw_text(c, textX, y, drawn);
    } else {
        tb::draw_set_colour(c, PlaceholderColour(c));
        const V placeholder = F(c, tv::text_initial);
        tb::draw_text(c, textX, -TextRaise(c, F(c, tv::font), placeholder, h), placeholder);
    }
    tb::surface_reset_target(c);
    // The picture is reused until something sets this flag again, so any change to what it shows
    // must set it. Caret, underline and highlight are not part of it.
    F(c, tv::update) = false;
}

void DrawField(qf::Event& s) {
    if (Is(F(s, tv::disabled))) return;
    if (!Drawable(s)) return;
    const bool owner = OwnerExists(s);
    const V ownerId = F(s, tv::draw_to_surface);
    // An owner whose surface is gone for this frame: nothing is drawn, and the field re-renders
    // once it can.
    if (owner && !tb::surface_exists(s, FieldOr(ownerId, tv::surface, -1)).truthy()) {
        F(s, tv::update) = true;
        return;
    }
    KeepSurface(s);
    UseFont font(s, F(s, tv::font));
    // Remembered here because Render clears the flag, and the copy decision below still needs to
    // know.
    const bool rendered = Is(F(s, tv::update));
    if (rendered) Render(s, owner);
    if (owner) {
        // Turns room coordinates into the owner's: with the owner at 300 and the field at 340, the
        // field is drawn at 40 on the owner's surface.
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
    const bool modalOk = !DialogOpen(s) || InQuestionWindow(s);
    // Lit when focused or, unless read-only, when under the pointer; a field behind a dialog is
    // not lit at all.
    const bool lit =
        modalOk && (active || (!Is(F(s, tv::readonly)) && Is(APP_CALL(sc_mouse)) && Is(APP_CALL(sc_mouse_in_surface))));
    // Into an owner that counts its renders the field copies itself only when its face, caret or
    // highlight changed, or the owner rendered.
    if (owner && !CopyNeeded(s, ownerId, X, Y, rendered, (caretShown ? 1 : 0) + (lit ? 2 : 0))) return;
    // Set only after the last early return, so that each target set here is reset at the end.
    if (owner) tb::surface_set_target(s, FieldOr(ownerId, tv::surface, -1));
    tb::draw_surface(s, F(s, tv::surface), X, Y);
    tb::draw_set_colour(s, F(s, tv::color_accent));
    // The underline lies on the field's lower edge, half outside its surface, so it is drawn on
    // the target and not into the picture.
    tb::draw_line_width(s, X, Y + h, X + w, Y + h, 2);
    if (caretShown) {
        tb::draw_set_colour(s, F(s, tv::color_text));
        const V caret =
            X + V(F(s, tv::text_x)) + PrefixWidth(s, F(s, tv::text_drawn), F(s, tv::cursor_position_2)) - V(1);
        tb::draw_line_width(s, caret, Y, caret, Y + h, 2);
    }
    if (lit) {
        tb::draw_set_alpha(s, G(tv::alpha_highlight));
        tb::draw_set_colour(s, F(s, tv::color_accent));
        tb::draw_rectangle(s, X, Y, X + w, Y + h, false);
        // The draw alpha is shared state: left as it was for the highlight, it would make later
        // drawing translucent too.
        tb::draw_set_alpha(s, 1);
    }
    if (owner) tb::surface_reset_target(s);
}
} // namespace app::te
