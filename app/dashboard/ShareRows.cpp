// The share-with-students panel's rows: each student's name (and user name where it differs),
// the open course's sharing state, the row's button and information icon moved onto the row, and
// the row under the pointer highlighted.
#include "app/dashboard/Dashboard.h"

#include <cmath>

using namespace app;
using namespace app::dash;

// sc_draw_course_sharewithstudents(panel, y): draws the rows from y on; answers the y below.
QF_SCRIPT(sc_draw_course_sharewithstudents) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const double hm = Num(G(v::height_mid));
    const double px = Num(M(s, v::x)), py = Num(M(s, v::y)), w = Num(M(s, v::w));
    const double widest = Num(M(s, v::max_share_width));
    const V rows = M(s, v::share_id), icons = M(s, v::share_info_id);
    // The information sprite's size (the icon every row's information mark draws).
    const double iw = Num(bi::sprite_get_width(s, 13)), ih = Num(bi::sprite_get_height(s, 13));
    double t = Num(s.arg(1)) + 5;
    if (t != t) t = 5;
    // The row under the pointer, by the buttons' places of the last redraw.
    int item = -1;
    if (Is(APP_CALL(sc_mouse))) {
        const double my = Num(qf::BuiltinGet(s, v::mouse_y));
        for (int i = 0; i < qf::Length(rows); ++i) {
            V button = At(At(rows, i), 1);
            const double by = Num(FieldOf(s, button, v::y)), bh = Num(FieldOf(s, button, v::h));
            if (my >= by - 2.5 && my <= by + bh + 2.5) {
                item = i;
                break;
            }
        }
    }
    M(s, v::item) = item;
    bi::draw_set_halign(s, 0);
    for (int i = 0; i < qf::Length(rows); ++i) {
        V row = At(rows, i);
        if (qf::Length(row) < 3) continue;
        V student = At(row, 0), button = At(row, 1);
        if (i == item) {
            const double by = Num(FieldOf(s, button, v::y));
            bi::draw_set_colour(s, bi::merge_colour(s, G(v::primary), G(v::accent), G(v::alpha_highlight) * V(2)));
            bi::draw_rectangle(s, 0, by - py - 2.5, w, by - py + hm + 2.5, false);
        }
        bi::draw_set_colour(s, G(v::primary_inverse));
        V name = FieldOf(s, student, v::name), username = FieldOf(s, student, v::username);
        V label = name == username ? name : Cat(bi::string(s, name), " (", bi::string(s, username), ")");
        bi::draw_set_valign(s, 1);
        bi::draw_text(s, 5, t + std::floor(hm / 2), label);
        bi::draw_text(s, w - widest - iw - 10, t + std::floor(hm / 2), At(row, 2));
        bi::draw_set_valign(s, 0);
        if (Live(s, button)) {
            SetOf(button, v::x, px + w - widest - Num(FieldOf(s, button, v::w)) - iw - 15);
            SetOf(button, v::y, py + t);
        }
        // A row without its icon draws none.
        V icon = i < qf::Length(icons) ? At(icons, i) : V();
        if (Live(s, icon)) {
            SetOf(icon, v::x, px + w - iw - 5);
            SetOf(icon, v::y, py + t + (hm - ih) / 2);
        }
        t += std::floor(hm) + 5;
    }
    return s.ret(V(t));
}
