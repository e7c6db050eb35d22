// The records of the course room's own built-ins and fields, and the widget helpers its objects
// share.
#include "app/courses/Pages.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace app::cp {
namespace bi {
// The lists in Pages.h drive both the extern declarations and these definitions, so a name added
// there gets its object here, constructed with its own spelling as text.
#define APP_DEFINE_PAGES_BUILTIN(n) qf::Builtin<> n{#n};
APP_PAGES_BUILTINS(APP_DEFINE_PAGES_BUILTIN)
#undef APP_DEFINE_PAGES_BUILTIN
} // namespace bi
namespace v {
#define APP_DEFINE_PAGES_VAR(n) qf::Var n{#n};
APP_PAGES_VARS(APP_DEFINE_PAGES_VAR)
APP_PAGES_VARS_2(APP_DEFINE_PAGES_VAR)
APP_PAGES_VARS_3(APP_DEFINE_PAGES_VAR)
#undef APP_DEFINE_PAGES_VAR
} // namespace v

namespace {
// Resolves a value to its instance, or null for undefined, texts, arrays and negative ids; the
// helpers below rely on this to ignore widgets that were never made.
CInstance* Found(const V& widget) {
    if (widget.undefined() || widget.kind() == VALUE_STRING || widget.kind() == VALUE_ARRAY) return nullptr;
    // An instance reference is no plain number: its id is read as the runner reads it.
    const std::int32_t id = widget.i32();
    // Negative ids are the runner's keywords, such as -4 for none, and not instances.
    if (id < 0) return nullptr;
    return qf::FindMade(id);
}
} // namespace

bool Kept(const V& widget) {
    return Found(widget) != nullptr;
}

// Does nothing for a gone widget or one already active, so it can be called without checking
// first.
void Wake(const qf::Ctx& c, const V& widget) {
    CInstance* instance = Found(widget);
    if (instance && qf::IsDeactivated(instance)) app::bi::instance_activate_object(c, widget);
}

void Sleep(const qf::Ctx& c, const V& widget) {
    if (Live(c, widget)) app::bi::instance_deactivate_object(c, widget);
}

void Drop(const qf::Ctx& c, const V& widget) {
    if (!Kept(widget)) return;
    Wake(c, widget);
    app::bi::instance_destroy(c, widget);
}

// Reading clears the flag, so one press is handled once: a second call returns false until the
// flag is set again.
bool Take(const V& widget, const qf::Var& flag) {
    if (!Kept(widget)) return false;
    if (!Is(Field(widget, flag, false))) return false;
    SetOf(widget, flag, false);
    return true;
}

// The field's text is read first, text_actual before text, because loose chips can only be matched
// by the marker in it. A chip with parent -4 and title " SmCoDe[002] " belongs to the field whose
// text contains exactly that, spaces included.
std::vector<V> ChipsOf(const qf::Ctx& c, const V& field) {
    std::vector<V> chips;
    V text = Field(field, v::text_actual, V());
    if (text.kind() != VALUE_STRING) text = Field(field, v::text, "");
    const std::string held = text.kind() == VALUE_STRING ? Text(text) : std::string();
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_smart_text)); w.next();) {
        const V chip = SelfId(in), parent = Field(chip, v::parent, -4);
        if (parent == field) {
            chips.push_back(chip);
            continue;
        }
        // A chip lets go of a field that is deactivated (it cannot be drawn there) and finds it
        // again only once it is active; its marker, unique among live chips, still names it.
        const V title = Field(chip, v::title, "");
        // The empty-title test matters: find("") succeeds in every text, so an untitled loose chip
        // would be claimed by any field.
        if (parent == V(-4) && title.kind() == VALUE_STRING && !Text(title).empty() &&
            held.find(Text(title)) != std::string::npos)
            chips.push_back(chip);
    }
    return chips;
}

// Call this while the field still exists: once it is gone its text reads as "" and its loose chips
// are no longer found. The chips are gathered in full before the first is destroyed.
void DropChips(const qf::Ctx& c, const V& field) {
    for (const V& chip : ChipsOf(c, field)) Drop(c, chip);
}

V Make(const qf::Ctx& c, int object, const char* layer) {
    return app::bi::instance_create_layer(c, 0, 0, layer, object);
}

V ButtonTextWidth(const qf::Ctx& c, const V& text) {
    app::bi::draw_set_font(c, G(v::font_button));
    const V w = app::bi::string_width(c, text);
    app::bi::draw_set_font(c, G(v::font_main));
    return w;
}

void PageButtonStyle(const qf::Ctx& c, const V& button, const V& text) {
    SetOf(button, v::text, text);
    SetOf(button, v::h, G(v::height_mid));
    SetOf(button, v::w, ButtonTextWidth(c, text) + G(v::event_height_max));
    SetOf(button, v::outline, G(v::accent));
    SetOf(button, v::color, G(v::primary));
    SetOf(button, v::color_background, G(v::accent));
}

V Question(const qf::Ctx& c, const V& title, const V& text, const char* type, bool yesNo) {
    const V dialog = Make(c, ob_window_question, "la_11");
    SetOf(dialog, v::title, title);
    SetOf(dialog, v::text, text);
    if (type) SetOf(dialog, v::type, type);
    if (yesNo) {
        // The buttons are read from the dialog straight after it is made, so its creation must
        // already have filled button_0 and button_1.
        SetOf(Field(dialog, v::button_0, -4), v::text, "Yes");
        SetOf(Field(dialog, v::button_1, -4), v::text, "No");
    }
    return dialog;
}

V DeleteRed(const qf::Ctx& c) {
    const V accent = G(v::accent);
    return app::bi::make_color_hsv(c, 0, app::bi::color_get_saturation(c, accent), app::bi::color_get_value(c, accent));
}

// Parses the text into a temporary list, which is destroyed before returning; a value that is no
// text leaves that list empty and counts as 0.
int ListCount(const qf::Ctx& c, const V& text) {
    const V list = app::bi::ds_list_create(c);
    if (text.kind() == VALUE_STRING) app::bi::ds_list_read(c, list, text);
    const int n = app::bi::ds_list_size(c, list).i32();
    app::bi::ds_list_destroy(c, list);
    return n;
}

int Rows(const qf::Ctx& c) {
    return qf::Length(M(c, v::list));
}

// An index outside the array, or a field that is no array yet, gives -4, which Kept and Field take
// as no widget.
V Widget(const qf::Ctx& c, const qf::Var& array, int i) {
    const V widgets = M(c, array);
    if (widgets.kind() != VALUE_ARRAY || i < 0 || i >= qf::Length(widgets)) return V(-4);
    return At(widgets, i);
}

// Adds one header height plus the dropdown entry for each row above i. With y 100, draw_y_offset
// -20, item_height 40 and dropdown {0, 120}, row 2 starts at 80 + 40 + 0 + 40 + 120 = 280. The
// dropdown needs at least i entries.
V RowTop(const qf::Ctx& c, int i) {
    V t = V(M(c, v::y)) + V(M(c, v::draw_y_offset));
    const V dropdown = M(c, v::dropdown);
    for (int k = 0; k < i; ++k) t = t + V(M(c, v::item_height)) + At(dropdown, k);
    return t;
}

// The result is cleared before the array check, so no rows of an earlier call survive. With {0,
// 150, 0, 80} and n = 3 it yields only row 1, since row 3 lies beyond n.
void OpenRows(const V& dropdown, int n, std::vector<int>& out) {
    out.clear();
    if (dropdown.kind() != VALUE_ARRAY) return;
    ArrayPayload* payload = dropdown.raw().pArray;
    const int length = std::min(n, ArrayPayload::Length(payload));
    for (int i = 0; i < length; ++i) {
        const RValue& entry = payload->items[i];
        const bool plain = entry.Kind() == VALUE_REAL || entry.Kind() == VALUE_BOOL;
        // Only reals and flags are read through val; entries of other kinds go through At and the
        // tolerant comparison.
        if (plain ? entry.val != 0 : At(dropdown, i) != V(0)) out.push_back(i);
    }
}

void CollectTasks(const qf::Ctx& c, const V& tasks) {
    if (!Kept(tasks)) return;
    // A closed item's list is deactivated and takes no event: it is woken for the collect only.
    const bool asleep = !Live(c, tasks);
    Wake(c, tasks);
    qf::Ctx in = c;
    for (qf::With w(in, tasks); w.next();) app::bi::event_user(in, 2);
    // Only a list found asleep is put back, so an open item's list stays active. The state was
    // noted before Wake, after which both cases look alike.
    if (asleep) Sleep(c, tasks);
}

void KeepTasks(const qf::Ctx& c) {
    V list = M(c, v::list);
    for (int i = 0; i < qf::Length(list); ++i) {
        const V tasks = Widget(c, v::tasks_id, i);
        // A row whose task widget does not exist keeps the slots it has.
        if (!Kept(tasks)) continue;
        // The collect must come first, since the two strings read below are what it refreshes.
        CollectTasks(c, tasks);
        V item = At(list, i);
        qf::SetIndex(item, 10, Field(tasks, v::ds_list_string, G(v::one_blank_entry_ds_list_string)));
        qf::SetIndex(item, 5, Field(tasks, v::ds_progress_string, G(v::one_false_entry_ds_list_string)));
    }
}
} // namespace app::cp
