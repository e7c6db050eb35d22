// What the side panel and the account selector share: their sprites, the rights of the account in
// use, and the fields they read from objects that may have no instance.
#pragma once

#include "app/Planner.h"

namespace app {
namespace accounts {
// Sprites of the data file by index.
inline constexpr int sp_profile_default = 2, sp_shape_masks = 6, sp_delete = 7, sp_edit_badge = 10, sp_due_marker = 11,
                     sp_loading_ring = 14, sp_entry_settings = 16, sp_panel_toggle = 17;
inline constexpr int kGrey = 8421504;

// Built-ins only the accounts' drawing and pictures name.
namespace bi {
#define ACCOUNTS_BUILTINS(X)                                                                                           \
    X(draw_sprite_ext)                                                                                                 \
    X(draw_sprite_stretched)                                                                                           \
    X(draw_get_alpha)                                                                                                  \
    X(sprite_exists)                                                                                                   \
    X(sprite_delete)                                                                                                   \
    X(buffer_create)                                                                                                   \
    X(buffer_exists)                                                                                                   \
    X(buffer_get_surface)                                                                                              \
    X(directory_destroy)
#define ACCOUNTS_DECLARE_BUILTIN(n) extern qf::Builtin<> n;
ACCOUNTS_BUILTINS(ACCOUNTS_DECLARE_BUILTIN)
#undef ACCOUNTS_DECLARE_BUILTIN
} // namespace bi

// Whether a field names a live instance: an instance reference or id, never an object's index
// (-4 and the object numbers would name every instance of an object).
inline bool Live(const qf::Ctx& c, const V& id) {
    if (id.undefined()) return false;
    const double n = Num(id);
    if (n == n && n < 100000) return false;
    return Is(app::bi::instance_exists(c, id));
}
// Slot k of an array, or `none` past its end or for no array at all (a damaged or short entry).
inline V SlotOr(const V& array, int k, const V& none) {
    return array.kind() == VALUE_ARRAY && qf::Length(array) > k ? At(array, k) : none;
}

// The window's caption for the account in use, named `name` (its entry's name, or the one being
// typed for it).
void SetCaption(const qf::Ctx& c, const V& name);

// The side panel's rows of `record` go, with their checkbox and settings button, and the panel is
// drawn again; false when the panel showed no row of it.
bool DropPanelRows(const qf::Ctx& c, const V& record);
// A subscribed calendar leaves the account's subscriptions, and its pending download with it (the
// event store's downloads stand at their calendar's index).
void DropSubscription(const qf::Ctx& c, const V& calendar);

// Whether the account in use may not do what permission `index` allows: a student account whose
// teacher has not opened it and has not given that right. A teacher is never restricted.
inline bool Restricted(int index) {
    if (!StudentAccount() || Is(G(v::loaded_student_from_teacher))) return false;
    return !Is(At(G(v::permissions), index));
}
} // namespace accounts
} // namespace app
