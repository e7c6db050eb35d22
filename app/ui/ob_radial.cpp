// The radio group: a row of option circles with their labels, one picked by a click. Its labels
// are drawn in the main font, top-aligned, whatever earlier drawing left.
#include "app/ui/TextEntry.h"

namespace tv = app::te::v;
namespace tb = app::te::bi;
using namespace app;

namespace app::te::radio {
// Each entry of option is a row of three: picked flag, label, circle colour.
qf::Var option{"option"}, wGap{"w_gap"}, alpha{"alpha"};

// The option under the pointer, or -1.
int Under(const qf::Ctx& c) {
    const V mx = Builtin(c, tv::mouse_x), my = Builtin(c, tv::mouse_y);
    const V x = F(c, tv::x), y = F(c, tv::y), h = F(c, tv::h), gap = F(c, wGap);
    const int n = qf::Length(F(c, option));
    for (int i = 0; i < n; ++i) {
        // Options repeat every h + gap: with h 20 and gap 10, option 1 spans x + 30 to x + 50.
        // Both ends count, so with a zero gap a shared edge goes to the lower index.
        const V left = x + V(i) * (h + gap);
        if (left <= mx && mx <= left + h && y <= my && my <= y + h) return i;
    }
    return -1;
}
} // namespace app::te::radio

QF_EVENT(ob_radial, Create, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    F(s, tv::readonly) = false;
    F(s, tv::color) = 0;
    V first = qf::NewArray();
    qf::SetIndex(first, 0, false);
    qf::SetIndex(first, 1, "");
    qf::SetIndex(first, 2, 0);
    V rows = qf::NewArray();
    qf::SetIndex(rows, 0, first);
    F(s, radio::option) = rows;
    F(s, tv::h) = G(tv::event_height_max);
    F(s, radio::wGap) = 10;
    F(s, radio::alpha) = 1;
    F(s, tv::change) = -1;
}

QF_EVENT(ob_radial, Other, 21) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    const int picked = radio::Under(s);
    // A click in a gap or on a label keeps the current pick and leaves change alone.
    if (picked < 0) return;
    V rows = F(s, radio::option);
    for (int j = 0; j < qf::Length(rows); ++j) {
        V row = At(rows, j);
        // Every row is rewritten, which clears the old pick and keeps at most one flag set.
        qf::SetIndex(row, 0, j == picked);
    }
    // Set even when the option clicked was already picked.
    F(s, tv::change) = true;
}

QF_EVENT(ob_radial, Draw, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    const V alpha = F(s, radio::alpha);
    tb::draw_set_alpha(s, alpha);
    tb::draw_set_font(s, G(tv::font_main));
    tb::draw_set_halign(s, 1);
    tb::draw_set_valign(s, 0);
    const V rows = F(s, radio::option);
    const V x = F(s, tv::x), y = F(s, tv::y), h = F(s, tv::h), gap = F(s, radio::wGap);
    const int under = radio::Under(s);
    for (int i = 0; i < qf::Length(rows); ++i) {
        const V row = At(rows, i);
        const V cx = x + V(i) * (h + gap) + h / V(2), cy = y + h / V(2), radius = h / V(2);
        tb::draw_set_colour(s, At(row, 2));
        if (under == i) {
            tb::draw_set_alpha(s, G(tv::alpha_highlight));
            tb::draw_circle(s, cx, cy, radius, false);
            // Back to the group's own alpha, or the outline, dot and label would take the
            // highlight's.
            tb::draw_set_alpha(s, alpha);
        }
        tb::draw_circle(s, cx, cy, radius, true);
        // Two pixels smaller than the outline, so a ring stays visible around the dot: with h 20,
        // radius 8 inside 10.
        if (At(row, 0) == V(true)) tb::draw_circle(s, cx, cy, radius - V(2), false);
        tb::draw_set_colour(s, G(tv::primary_inverse));
        tb::draw_text(s, cx, y + h, At(row, 1));
    }
    // Alignment and alpha are shared drawing state, so later drawing would inherit them; font,
    // vertical alignment and colour stay as set here.
    tb::draw_set_halign(s, 0);
    tb::draw_set_alpha(s, 1);
}
