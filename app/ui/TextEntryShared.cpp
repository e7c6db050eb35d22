// The records of the text-entry lists, and the tests every field and control makes alike.
#include "app/ui/TextEntry.h"

namespace app::te {
namespace bi {
#define TE_DEFINE_BUILTIN(n) qf::Builtin<> n{#n};
TE_BUILTINS(TE_DEFINE_BUILTIN)
#undef TE_DEFINE_BUILTIN
} // namespace bi
namespace v {
#define TE_DEFINE_VAR(n) qf::Var n{#n};
TE_VARS(TE_DEFINE_VAR)
#undef TE_DEFINE_VAR
} // namespace v

V FieldOr(const V& instance, const qf::Var& var, const V& fallback) {
    CInstance* target = Instance_FindById(instance.i32());
    if (!target || (Instance_GetFlags(target) & kInstanceDestroyedOrPending) != 0) return fallback;
    // Built-in variables (x, y, id, object_index) live in no slot: every instance has them.
    if (var.id < VARIABLE_SLOT_BASE) return Of(instance, var);
    qf::Member m(target, var);
    return m.exists() ? m.get() : fallback;
}

bool Names(const qf::Ctx& c, const V& instance) {
    if (instance.undefined() || instance.kind() == VALUE_STRING || instance.kind() == VALUE_ARRAY) return false;
    if (Num(instance) == -4) return false;
    return bi::instance_exists(c, instance).truthy();
}

bool OwnerExists(const qf::Ctx& c) {
    return Names(c, F(c, v::draw_to_surface));
}

bool InQuestionWindow(const qf::Ctx& c) {
    return OwnerExists(c) && ObjectOf(F(c, v::draw_to_surface)) == ob_window_question;
}

int ObjectOf(const V& instance) {
    CInstance* target = Instance_FindById(instance.i32());
    if (!target || (Instance_GetFlags(target) & kInstanceDestroyedOrPending) != 0) return -1;
    return Instance_GetObjectIndex(target);
}

bool PointerInSmartList(const qf::Ctx& c) {
    if (!bi::instance_exists(c, ob_smart_text).truthy()) return false;
    const V mx = Builtin(c, v::mouse_x), my = Builtin(c, v::mouse_y);
    qf::Ctx w = c;
    for (qf::With with(w, V(ob_smart_text)); with.next();) {
        qf::Member dropdown(w.self, v::dropdown);
        if (!dropdown.exists() || !dropdown.get().truthy()) continue;
        const V x = F(w, v::x), y = F(w, v::y) + V(F(w, v::h));
        if (x <= mx && mx <= x + V(F(w, v::w_dropdown)) && y <= my && my <= y + V(F(w, v::h_dropdown))) return true;
    }
    return false;
}

void KeepSurface(const qf::Ctx& c) {
    V surface = F(c, v::surface);
    const V w = bi::floor(c, F(c, v::w)), h = bi::floor(c, F(c, v::h));
    if (bi::surface_exists(c, surface).truthy() &&
        (bi::surface_get_width(c, surface) != w || bi::surface_get_height(c, surface) != h)) {
        bi::surface_free(c, surface);
        F(c, v::surface) = -1;
    }
    if (!bi::surface_exists(c, F(c, v::surface)).truthy()) {
        F(c, v::surface) = bi::surface_create(c, w, h);
        F(c, v::update) = true;
    }
}

void ClearRequests(const qf::Ctx& c) {
    F(c, v::cut) = false;
    F(c, v::copy) = false;
    F(c, v::paste) = false;
    F(c, v::select_all) = false;
}

V ChipOfMarker(const qf::Ctx& c, const V& marker) {
    qf::Ctx w = c;
    for (qf::With with(w, V(ob_smart_text)); with.next();)
        if (FieldOr(F(w, v::id), v::title, "") == marker) return F(w, v::id);
    return V(-4);
}
} // namespace app::te

namespace app::te {
bool MouseBelongsElsewhere(const qf::Ctx& c) {
    return PointerInSmartList(c) || bi::instance_exists(c, ob_context_menu).truthy();
}

void OpenTextMenu(const qf::Ctx& c) {
    const V menu = bi::instance_create_layer(c, Builtin(c, v::mouse_x) + V(1), Builtin(c, v::mouse_y) + V(1), "la_10",
                                             ob_context_menu);
    F(c, v::context_menu_id) = menu;
    const bool smart = CurrentRoom(c) == V(RoomCourse) && bi::instance_exists(c, ob_view_picker).truthy() &&
                       FieldOr(Of(V(ob_view_picker), v::id), v::selection, -1) == V(1);
    V menus = FieldOr(menu, v::context_menu, V());
    if (menus.kind() != VALUE_ARRAY) menus = qf::NewArray();
    auto push = [&](std::initializer_list<const char*> entries) {
        V entry = qf::NewArray();
        int i = 0;
        for (const char* e : entries) qf::SetIndex(entry, i++, e);
        bi::array_push(c, menus, entry);
    };
    if (smart) {
        push({"", "Cut", "Copy", "Paste", "Select All", "Add Incrementing Text"});
        push({"Add Incrementing Text", "Basic", "Looping", "Page Ranges"});
        push({"Basic", "1, 2, 3...", "A, B, C...", "a, b, c...", "I, II, III...", "i, ii, iii..."});
        push({"Looping", "1A, 1B, 2A...", "1a, 1b, 2a...", "1, 1, 2...", "1, 2, 1..."});
    } else {
        push({"", "Cut", "Copy", "Paste", "Select All"});
    }
    SetOf(menu, v::parent, F(c, v::id));
    SetOf(menu, v::context_menu, menus);
    qf::Ctx in = c;
    for (qf::With w(in, menu); w.next();) bi::event_user(in, 0);
}
void DestroyField(const qf::Ctx& c) {
    const V me = F(c, v::id);
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_smart_text)); w.next();)
        if (FieldOr(F(in, v::id), v::parent, -4) == me) bi::instance_destroy(in);
    if (bi::surface_exists(c, F(c, v::surface)).truthy()) bi::surface_free(c, F(c, v::surface));
}

void BlinkCaret(const qf::Ctx& c) {
    F(c, v::cursor) = !Is(F(c, v::cursor));
    SetAlarm(c, 0, F(c, v::cursor_speed));
}
} // namespace app::te
