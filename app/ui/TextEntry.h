// Text entry and the input controls: the built-ins and variables their objects name (records of
// their own, so that these lists grow without touching the planner's), and the few helpers that
// every field shares: the owner surface, the modal test, the edit requests, a font kept for the
// length of a handler.
#pragma once

#include "app/Planner.h"
#include "app/ui/Widget.h"

#define TE_BUILTINS(X)                                                                                                 \
    X(instance_create_layer)                                                                                           \
    X(instance_destroy)                                                                                                \
    X(instance_exists)                                                                                                 \
    X(surface_exists)                                                                                                  \
    X(surface_free)                                                                                                    \
    X(surface_create)                                                                                                  \
    X(surface_get_width)                                                                                               \
    X(surface_get_height)                                                                                              \
    X(surface_set_target)                                                                                              \
    X(surface_reset_target)                                                                                            \
    X(surface_copy_part)                                                                                               \
    X(draw_surface)                                                                                                    \
    X(draw_clear_alpha)                                                                                                \
    X(draw_set_font)                                                                                                   \
    X(draw_set_halign)                                                                                                 \
    X(draw_set_valign)                                                                                                 \
    X(draw_set_colour)                                                                                                 \
    X(draw_set_alpha)                                                                                                  \
    X(draw_rectangle)                                                                                                  \
    X(draw_line_width)                                                                                                 \
    X(draw_circle)                                                                                                     \
    X(draw_text)                                                                                                       \
    X(string_width)                                                                                                    \
    X(string_copy)                                                                                                     \
    X(string_delete)                                                                                                   \
    X(string_insert)                                                                                                   \
    X(string_length)                                                                                                   \
    X(string_char_at)                                                                                                  \
    X(string_digits)                                                                                                   \
    X(string_letters)                                                                                                  \
    X(string_lettersdigits)                                                                                            \
    X(string_replace_all)                                                                                              \
    X(string_pos)                                                                                                      \
    X(string_repeat)                                                                                                   \
    X(string)                                                                                                          \
    X(real)                                                                                                            \
    X(floor)                                                                                                           \
    X(min)                                                                                                             \
    X(clamp)                                                                                                           \
    X(max)                                                                                                             \
    X(keyboard_clear)                                                                                                  \
    X(clipboard_get_text)                                                                                              \
    X(clipboard_set_text)                                                                                              \
    X(game_get_speed)                                                                                                  \
    X(mouse_check_button)                                                                                              \
    X(event_perform)                                                                                                   \
    X(event_user)                                                                                                      \
    X(extension_stubfunc_string)                                                                                       \
    X(array_push)                                                                                                      \
    X(get_timer)                                                                                                       \
    X(merge_colour)                                                                                                    \
    X(sprite_get_width)                                                                                                \
    X(surface_resize)                                                                                                  \
    X(draw_sprite_ext)                                                                                                 \
    X(string_height_ext)                                                                                               \
    X(draw_text_ext)                                                                                                   \
    X(font_get_info)                                                                                                   \
    X(variable_struct_get)                                                                                             \
    X(variable_struct_get_names)

#define TE_VARS(X)                                                                                                     \
    X(readonly)                                                                                                        \
    X(w)                                                                                                               \
    X(h)                                                                                                               \
    X(x)                                                                                                               \
    X(y)                                                                                                               \
    X(id)                                                                                                              \
    X(object_index)                                                                                                    \
    X(disabled)                                                                                                        \
    X(text_actual)                                                                                                     \
    X(text_drawn)                                                                                                      \
    X(text_initial)                                                                                                    \
    X(cursor_position_1)                                                                                               \
    X(cursor_position_2)                                                                                               \
    X(cursor_position_1_last)                                                                                          \
    X(cursor_position_2_last)                                                                                          \
    X(text_x)                                                                                                          \
    X(font)                                                                                                            \
    X(maximum_characters)                                                                                              \
    X(type)                                                                                                            \
    X(type_specific)                                                                                                   \
    X(cursor)                                                                                                          \
    X(update)                                                                                                          \
    X(surface)                                                                                                         \
    X(cursor_speed)                                                                                                    \
    X(active)                                                                                                          \
    X(color)                                                                                                           \
    X(color_accent)                                                                                                    \
    X(color_text)                                                                                                      \
    X(draw_to_surface)                                                                                                 \
    X(draw_to_surface_x)                                                                                               \
    X(draw_to_surface_y)                                                                                               \
    X(change)                                                                                                          \
    X(overrule_mouse_in_surface)                                                                                       \
    X(select_all_on_active)                                                                                            \
    X(digits_max)                                                                                                      \
    X(refused_text)                                                                                                    \
    X(draw_rule)                                                                                                       \
    X(cut)                                                                                                             \
    X(copy)                                                                                                            \
    X(paste)                                                                                                           \
    X(select_all)                                                                                                      \
    X(key_timer)                                                                                                       \
    X(key_delay)                                                                                                       \
    X(key_rate)                                                                                                        \
    X(context_menu_id)                                                                                                 \
    X(context_menu)                                                                                                    \
    X(parent)                                                                                                          \
    X(title)                                                                                                           \
    X(code)                                                                                                            \
    X(w_original)                                                                                                      \
    X(dropdown)                                                                                                        \
    X(w_dropdown)                                                                                                      \
    X(h_dropdown)                                                                                                      \
    X(selection)                                                                                                       \
    X(line)                                                                                                            \
    X(text)                                                                                                            \
    X(mouse_x)                                                                                                         \
    X(mouse_y)                                                                                                         \
    X(fps)                                                                                                             \
    X(room)                                                                                                            \
    X(alarm)                                                                                                           \
    X(keyboard_string)                                                                                                 \
    X(application_surface)                                                                                             \
    X(event_height_max)                                                                                                \
    X(font_main)                                                                                                       \
    X(primary)                                                                                                         \
    X(accent)                                                                                                          \
    X(primary_inverse)                                                                                                 \
    X(not_a_virtual_keyboard)                                                                                          \
    X(not_a_browser)                                                                                                   \
    X(dark_mode)                                                                                                       \
    X(alpha_highlight)                                                                                                 \
    X(bar_x)                                                                                                           \
    X(bar_y)                                                                                                           \
    X(bar_h)                                                                                                           \
    X(bar_w)                                                                                                           \
    X(parent_id)                                                                                                       \
    X(dragging)                                                                                                        \
    X(bar_x_start)                                                                                                     \
    X(bar_y_start)                                                                                                     \
    X(x_start)                                                                                                         \
    X(y_start)                                                                                                         \
    X(hold_delay_initial)                                                                                              \
    X(hold_delay)                                                                                                      \
    X(hold_timer)                                                                                                      \
    X(bar_show)                                                                                                        \
    X(vertical)                                                                                                        \
    X(draw_end)                                                                                                        \
    X(surface_total_h)                                                                                                 \
    X(draw_y_offset)                                                                                                   \
    X(scrollbar_id)                                                                                                    \
    X(mode)                                                                                                            \
    X(mouse_hover)                                                                                                     \
    X(list)                                                                                                            \
    X(due_date_id)                                                                                                     \
    X(calendar_course_selector_show)                                                                                   \
    X(ob_calendar_course_selector_width)                                                                               \
    X(room_height)                                                                                                     \
    X(description)                                                                                                     \
    X(show_description)                                                                                                \
    X(sprite_index)

namespace app::te {
namespace bi {
#define TE_DECLARE_BUILTIN(n) extern qf::Builtin<> n;
TE_BUILTINS(TE_DECLARE_BUILTIN)
#undef TE_DECLARE_BUILTIN
} // namespace bi
namespace v {
#define TE_DECLARE_VAR(n) extern qf::Var n;
TE_VARS(TE_DECLARE_VAR)
#undef TE_DECLARE_VAR
} // namespace v

// Virtual key codes the fields test.
enum Key : int {
    kBackspace = 8,
    kEnter = 13,
    kShift = 16,
    kControl = 17,
    kLeft = 37,
    kUp = 38,
    kRight = 39,
    kDown = 40,
    kDelete = 46,
    kA = 65,
    kC = 67,
    kV = 86,
    kX = 88,
};
// Greys of the selection bands and placeholders.
constexpr int kGreyDark = 4210752, kGreyLight = 12632256;

inline qf::Member F(const qf::Ctx& c, const qf::Var& var) {
    return qf::Member(c.self, var);
}
inline V Builtin(const qf::Ctx& c, const qf::Var& var) {
    return qf::BuiltinGet(c, var);
}
inline V KeyboardString(const qf::Ctx& c) {
    return qf::BuiltinGet(c, v::keyboard_string);
}
inline void SetKeyboardString(const qf::Ctx& c, const V& text) {
    qf::BuiltinSet(c, v::keyboard_string, text);
}
// A field of another instance, or `fallback` when that instance has no such field (a widget
// made before its object's Create sets it, or an instance of another object).
V FieldOr(const V& instance, const qf::Var& var, const V& fallback);
// The value names an existing instance (-4, undefined, texts and arrays name none).
bool Names(const qf::Ctx& c, const V& instance);
// The instance that `draw_to_surface` names, when it exists; an owner that is gone counts as no
// owner.
bool OwnerExists(const qf::Ctx& c);
// A field going: its chips with it, and its surface freed.
void DestroyField(const qf::Ctx& c);
// The caret's blink on alarm 0.
void BlinkCaret(const qf::Ctx& c);
// A field drawn into an owner's surface leaves its caret out of that picture when the owner draws
// its fields' carets itself, over its picture in the room (DrawCaretsOver, in the owner's Draw End
// once its surface is drawn): the caret's blink then changes the caret's pixels alone, where a
// new copy into the owner's surface changes all of the owner's picture.
bool OwnerDrawsCarets(const V& owner);
// The carets of the owner's focused fields, where they fall within the owner's x, y, w and h (or
// the rectangle given).
void DrawCaretsOver(const qf::Ctx& owner);
void DrawCaretsOver(const qf::Ctx& owner, const V& left, const V& top, const V& right, const V& bottom);
// The shown caret of a field in the room: its line from (x, top) to (x, bottom) and its colour.
// False when the field shows no caret now.
bool LineCaret(const qf::Ctx& c, V& x, V& top, V& bottom, V& colour);
bool MultilineCaret(const qf::Ctx& c, V& x, V& top, V& bottom, V& colour);
// The owner is an open question window (whose fields keep working over the dialogs).
bool InQuestionWindow(const qf::Ctx& c);
// The object of an existing instance (an object reference read as its number).
int ObjectOf(const V& instance);
// The pointer lies in an open smart-text list (whose presses belong to the list).
bool PointerInSmartList(const qf::Ctx& c);
// Makes sure the widget's surface exists at floor(w) x floor(h): a surface of another size is
// freed and made again, and each new surface sets `update`.
void KeepSurface(const qf::Ctx& c);
// The edit requests of the context menu and the shortcuts, all cleared.
void ClearRequests(const qf::Ctx& c);
// Guards of every mouse handler of the fields: an open smart-text list under the pointer, or an
// open context menu, takes the press.
bool MouseBelongsElsewhere(const qf::Ctx& c);
// The right press's context menu on the calling field: made at the pointer, given its menus
// (the numbering commands on the course page's Generate tab) and laid out.
void OpenTextMenu(const qf::Ctx& c);
// The ob_smart_text whose title is `marker`, or -4.
V ChipOfMarker(const qf::Ctx& c, const V& marker);
// A numbering code that a chip can edit: "<" kind "," ... ">" of a known kind, its counted parts
// numbers.
bool KnownCode(const qf::Ctx& c, const V& code);

// Sets the widget's font for the length of a handler and puts the main font back on every exit.
class UseFont {
public:
    UseFont(const qf::Ctx& c, const V& font) : m_c(c) { bi::draw_set_font(c, font); }
    ~UseFont() { bi::draw_set_font(m_c, G(v::font_main)); }
    UseFont(const UseFont&) = delete;
    UseFont& operator=(const UseFont&) = delete;

private:
    const qf::Ctx& m_c;
};

// Measuring and drawing in the main font, left and top aligned, whatever earlier drawing left.
inline void MainFontTopLeft(const qf::Ctx& c) {
    bi::draw_set_font(c, G(v::font_main));
    bi::draw_set_halign(c, 0);
    bi::draw_set_valign(c, 0);
}

// The width of the first n characters of a text, in the current font.
inline V PrefixWidth(const qf::Ctx& c, const V& text, const V& n) {
    // The whole text, where a caret mostly stands, is measured without a copy of it.
    if (text.kind() == VALUE_STRING && !(n < bi::string_length(c, text))) return bi::string_width(c, text);
    return bi::string_width(c, bi::string_copy(c, text, 1, n));
}
// How many pixels a single-line field of height h raises `text`, drawn in `font` at its top: enough
// that the descenders of the font's letters end above the underline (which covers the field's last
// row), and never so far that a glyph of the text loses its top row. A field tall enough for its
// font is not raised.
int TextRaise(const qf::Ctx& c, const V& font, const V& text, double h);
// The caret position t pixels right of the start of the first `length` characters of a text, in
// the current font: before the first character whose middle lies right of t (a pointer exactly
// on a middle goes after that character).
int CaretAtPointer(const qf::Ctx& c, const V& text, int length, const V& t);
} // namespace app::te
