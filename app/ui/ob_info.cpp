// The information mark: an icon rendered once into its own surface and drawn in the Draw and
// Draw End passes, and a box of text shown in the GUI pass while the pointer is over the mark's
// 20 by 20 square.
#include "app/ui/TextEntry.h"
#include "app/ui/TextMeasure.h"

namespace tv = app::te::v;
namespace tb = app::te::bi;
using namespace app;

namespace app::te::info {
// The icon is the instance's own sprite; the data file's information sprite when it has none.
V Icon(const qf::Ctx& c) {
    const V own = Builtin(c, tv::sprite_index);
    return Num(own) >= 0 ? own : V(13);
}
} // namespace app::te::info

QF_EVENT(ob_info, Create, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    F(s, tv::description) = "";
    F(s, tv::show_description) = false;
    F(s, tv::w) = 250;
    F(s, tv::color) = G(tv::accent);
    F(s, tv::disabled) = false;
    F(s, tv::draw_to_surface) = -4;
    F(s, tv::draw_to_surface_x) = 0;
    F(s, tv::draw_to_surface_y) = 0;
    F(s, tv::surface) = -1;
    F(s, tv::update) = true;
}

QF_EVENT(ob_info, Destroy, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    if (Is(tb::surface_exists(s, F(s, tv::surface)))) tb::surface_free(s, F(s, tv::surface));
    ForgetCopy(s);
}

QF_EVENT(ob_info, Mouse, 10) {
    qf::Event s(__func__, self, other);
    app::te::F(s, tv::show_description) = true;
}

QF_EVENT(ob_info, Mouse, 11) {
    qf::Event s(__func__, self, other);
    app::te::F(s, tv::show_description) = false;
}

QF_EVENT(ob_info, Draw, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    if (Is(F(s, tv::disabled))) return;
    const V icon = info::Icon(s);
    const V side = tb::sprite_get_width(s, icon);
    if (!Is(tb::surface_exists(s, F(s, tv::surface)))) {
        F(s, tv::surface) = tb::surface_create(s, side, side);
        F(s, tv::update) = true;
    } else if (tb::surface_get_width(s, F(s, tv::surface)) != side ||
               tb::surface_get_height(s, F(s, tv::surface)) != side) {
        tb::surface_resize(s, F(s, tv::surface), side, side);
        F(s, tv::update) = true;
    }
    const bool rendered = Is(F(s, tv::update));
    if (rendered) {
        tb::surface_set_target(s, F(s, tv::surface));
        tb::draw_clear_alpha(s, G(tv::primary), 0);
        tb::draw_sprite_ext(s, icon, -1, 0, 0, 1, 1, 0, F(s, tv::color), 1);
        tb::surface_reset_target(s);
        F(s, tv::update) = false;
    }
    const V owner = F(s, tv::draw_to_surface);
    const bool owned = Is(tb::instance_exists(s, owner));
    // An owner whose surface is lost gets nothing this frame; it draws again once the surface is back.
    if (owned && !Is(tb::surface_exists(s, FieldOr(owner, tv::surface, -1)))) return;
    F(s, tv::draw_to_surface_x) = owned ? V(0) - Of(owner, tv::x) : V(0);
    F(s, tv::draw_to_surface_y) = owned ? V(0) - Of(owner, tv::y) : V(0);
    const V x = V(F(s, tv::x)) + F(s, tv::draw_to_surface_x), y = V(F(s, tv::y)) + F(s, tv::draw_to_surface_y);
    // Into an owner that counts its renders the icon goes when it or the owner's picture changed.
    if (owned && !CopyNeeded(s, owner, x, y, rendered)) return;
    if (owned) tb::surface_set_target(s, Of(owner, tv::surface));
    tb::draw_surface(s, F(s, tv::surface), x, y);
    if (owned) tb::surface_reset_target(s);
}

QF_EVENT(ob_info, Draw, 73) {
    qf::Event s(__func__, self, other);
    tb::event_perform(s, 8, 0);
}

QF_EVENT(ob_info, Draw, 74) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    const V mx = Builtin(s, tv::mouse_x), my = Builtin(s, tv::mouse_y);
    const V x = F(s, tv::x), y = F(s, tv::y);
    const bool show = !Is(F(s, tv::disabled)) && x <= mx && mx <= x + V(20) && y <= my && my <= y + V(20) &&
                      Is(APP_CALL(sc_mouse_in_surface)) && F(s, tv::description) != Literal("");
    F(s, tv::show_description) = show;
    if (!show || DialogOpen(s)) return;
    const V text = F(s, tv::description), w = F(s, tv::w);
    MainFontTopLeft(s);
    tb::draw_set_colour(s, G(tv::primary));
    const V th = tb::string_height_ext(s, text, -1, w - V(10));
    tb::draw_rectangle(s, x + V(10), y + V(10), x + V(10) + w, y + V(10) + th, false);
    tb::draw_set_colour(s, G(tv::primary_inverse));
    tb::draw_rectangle(s, x + V(10), y + V(10), x + V(10) + w, y + V(10) + th, true);
    tb::draw_text_ext(s, x + V(15), y + V(10), text, -1, w - V(10));
}
