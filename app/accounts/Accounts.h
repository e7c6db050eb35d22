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

// Whether the account in use may not do what permission `index` allows: a student account whose
// teacher has not opened it and has not given that right. A teacher is never restricted.
inline bool Restricted(int index) {
    if (!StudentAccount() || Is(G(v::loaded_student_from_teacher))) return false;
    return !Is(At(G(v::permissions), index));
}
} // namespace accounts
} // namespace app
