// Least form of the Share with Students panel (until the dashboard's panels are built): one row
// per student, no header: the student's address, the row's button and its status text, in the
// panel's own surface (which its buttons and information icons draw into); the surface goes with
// the panel.
#include "app/courses/Pages.h"

using namespace app;
namespace pv = app::cp::v;

QF_EVENT(ob_surface_scrollable, Destroy, 0) {
    qf::Event s(__func__, self, other);
    if (Is(bi::surface_exists(s, cp::Field(SelfId(s), pv::surface, -1)))) bi::surface_free(s, M(s, pv::surface));
}

QF_EVENT(ob_surface_scrollable, Draw, 73) {
    qf::Event s(__func__, self, other);
    if (Text(M(s, pv::version)) != "sharewithstudents") return;
    const V w = bi::max(s, M(s, pv::w), 1), h = bi::max(s, M(s, pv::h), 1);
    if (!Is(bi::surface_exists(s, cp::Field(SelfId(s), pv::surface, -1)))) {
        M(s, pv::surface) = bi::surface_create(s, w, h);
        return;
    }
    const V rows = M(s, pv::share_id), infos = M(s, pv::share_info_id);
    const V hm = G(pv::height_mid), e = G(pv::event_height_max);
    bi::surface_set_target(s, M(s, pv::surface));
    bi::draw_set_colour(s, G(pv::primary_inverse));
    for (int i = 0; rows.kind() == VALUE_ARRAY && i < qf::Length(rows); ++i) {
        const V row = At(rows, i), top = V(10) + V(i) * (hm + V(10));
        const V button = At(row, 1);
        bi::draw_text(s, 10, top, cp::Field(At(row, 0), pv::username, ""));
        SetOf(button, pv::x, V(M(s, pv::x)) + V(260));
        SetOf(button, pv::y, V(M(s, pv::y)) + top);
        const V statusX = V(270) + cp::Field(button, pv::w, 0);
        bi::draw_text(s, statusX, top, At(row, 2));
        if (infos.kind() == VALUE_ARRAY && i < qf::Length(infos)) {
            SetOf(At(infos, i), pv::x, V(M(s, pv::x)) + statusX + V(M(s, pv::max_share_width)) + e);
            SetOf(At(infos, i), pv::y, V(M(s, pv::y)) + top);
        }
    }
    bi::surface_reset_target(s);
    bi::draw_surface(s, M(s, pv::surface), M(s, pv::x), M(s, pv::y));
    // Cleared for the next frame's drawing of the buttons and icons.
    bi::surface_set_target(s, M(s, pv::surface));
    bi::draw_clear(s, G(pv::primary));
    bi::surface_reset_target(s);
}
