// The text list: one row per item, one row selected by a click; the settings window's page
// navigation. Its surface follows its size, as every widget's does.
#include "app/ui/TextEntry.h"

#include <cmath>

namespace tv = app::te::v;
namespace tb = app::te::bi;
using namespace app;

namespace app::te::list {
// Keeps a list of texts with one chosen row and shows it as a picture held in a surface. A click
// turns the pointer's height into a row index and, if that row is new, stores it and raises change
// and update. Draw repaints the surface only while update is set, then lowers it, and otherwise
// copies the finished picture. Code that alters items or selected from elsewhere must therefore
// raise update itself to be sure of a repaint.
qf::Var items{"items"}, itemHeight{"item_height"}, selected{"selected"};
}

QF_EVENT(ob_text_list, Create, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    F(s, tv::w) = 300;
    F(s, tv::h) = 500;
    F(s, list::items) = qf::NewArray();
    F(s, list::itemHeight) = G(tv::event_height_max);
    F(s, list::selected) = 0;
    F(s, tv::change) = false;
    F(s, tv::update) = true;
    F(s, tv::surface) = -1;
    F(s, tv::color_accent) = G(tv::accent);
    F(s, tv::font) = G(tv::font_main);
}

QF_EVENT(ob_text_list, Destroy, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    // The handle starts at -1 and is freed only if it names a live surface.
    if (tb::surface_exists(s, F(s, tv::surface)).truthy()) tb::surface_free(s, F(s, tv::surface));
}

QF_EVENT(ob_text_list, Mouse, 53) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    if (DialogOpen(s) || PointerInContextMenu(s)) return;
    const int n = qf::Length(F(s, list::items));
    const V mx = Builtin(s, tv::mouse_x), my = Builtin(s, tv::mouse_y);
    const V x = F(s, tv::x), y = F(s, tv::y), rowH = F(s, list::itemHeight);
    // The lower bound follows the item count, not h, so a click beneath the last row is ignored.
    if (!(x <= mx && mx <= x + V(F(s, tv::w)) && y <= my && my <= y + V(n) * rowH)) return;
    const double i = std::floor(Num(my - y) / Num(rowH));
    // The bounds above include the bottom edge: with 3 rows of 40, an offset of 120 gives index 3,
    // which i < n rejects. The self-comparison rejects NaN, as from 0 / 0.
    if (i == i && V(i) != V(F(s, list::selected)) && i < n) {
        F(s, list::selected) = i;
        F(s, tv::change) = true;
        F(s, tv::update) = true;
    }
}

QF_EVENT(ob_text_list, Draw, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    if (!Drawable(s)) return;
    KeepSurface(s);
    if (Is(F(s, tv::update))) {
        tb::surface_set_target(s, F(s, tv::surface));
        tb::draw_clear_alpha(s, G(tv::primary), 1);
        {
            UseFont font(s, F(s, tv::font));
            tb::draw_set_valign(s, 1);
            const V rowH = F(s, list::itemHeight), chosen = F(s, list::selected);
            tb::draw_set_colour(s, F(s, tv::color_accent));
            // Painted before the texts, so the chosen row's text lies over its bar.
            tb::draw_rectangle(s, 0, chosen * rowH, F(s, tv::w), chosen * rowH + rowH, false);
            tb::draw_set_colour(s, G(tv::primary_inverse));
            tb::draw_set_halign(s, 0);
            const V rows = F(s, list::items);
            V top = 0;
            for (int i = 0; i < qf::Length(rows); ++i, top = top + rowH) {
                const bool isChosen = V(i) == chosen;
                if (isChosen) tb::draw_set_colour(s, APP_CALL(sc_text_color, F(s, tv::color_accent)));
                // Text is centred vertically on this point: row 2 at height 40 has top 80 and is
                // drawn at 100.
                tb::draw_text(s, 5, tb::floor(s, top + rowH / V(2)), At(rows, i));
                if (isChosen) tb::draw_set_colour(s, G(tv::primary_inverse));
            }
            tb::draw_set_valign(s, 0);
        }
        tb::surface_reset_target(s);
        F(s, tv::update) = false;
    }
    const V x = F(s, tv::x), y = F(s, tv::y);
    tb::draw_surface(s, F(s, tv::surface), x, y);
    tb::draw_set_colour(s, G(tv::primary_inverse));
    tb::draw_rectangle(s, x, y, x + V(F(s, tv::w)), y + V(F(s, tv::h)), true);
}
