// ob_login's drawing: the capsule with the account rows and the form's disc, the greeting and the
// picture of a new account, and over the widgets the progress ring or spinner of a wait.
#include "app/signin/SignIn.h"

#include "app/ui/Layout.h"
#include "app/ui/Widget.h"

#include <algorithm>
#include <cmath>

using namespace app;
using signin::kBrand;
using signin::kDefaultAvatar;
namespace ib = app::signin::bi;
namespace iv = app::signin::v;

namespace login_draw {
constexpr int kRing = 6, kBadge = 10, kSpinner = 14;
// What is drawn on the red capsule: white in both themes. The dark theme's background colour is
// near black and could not be read on the red; white is the light theme's background, so the
// light theme looks as it always did.
constexpr int kOnBrand = 0xFFFFFF;

bool Inside(double x, double y, double left, double top, double right, double bottom) {
    return x >= left && x <= right && y >= top && y <= bottom;
}
// The spinner's angle moves on and wraps (at 365, as the planner's other spinners do).
void Turn() {
    V angle = G(v::angle) + G(v::angle_increment);
    if (angle > V(365)) angle = angle - V(365);
    SetG(v::angle, angle);
}
} // namespace login_draw
using namespace login_draw;

QF_EVENT(ob_login, Draw, 0) {
    qf::Event s(__func__, self, other);
    const double W = Num(RoomWidth(s)), H = Num(RoomHeight(s)), R = Num(M(s, v::radius));
    const double h = Num(M(s, v::h_offset)), e = Num(G(v::event_height_max));
    const double mx = Num(MouseX(s)), my = Num(MouseY(s));
    const V primary = G(v::primary), inverse = G(v::primary_inverse);
    // 1-2. The capsule's upper disc and body.
    ib::draw_set_halign(s, 1);
    ib::draw_set_valign(s, 1);
    bi::draw_set_colour(s, kBrand);
    bi::draw_circle(s, W / 2, H / 2 - h, R, false);
    bi::draw_rectangle(s, W / 2 - R, std::ceil(H / 2 - h), std::floor(W / 2 + R), H / 2 + h, false);
    // 3. The caption.
    bi::draw_set_colour(s, kOnBrand);
    ib::draw_set_font(s, G(v::font_button_bold));
    // The captions are kept runtime strings: a literal handed to the built-in would be a new
    // string, made and freed, at every frame.
    static const V& loginAs = Literal("Login As");
    static const V& addUser = Literal("Add User");
    ib::draw_text(s, std::floor(W / 2), std::floor(H / 2 - h - R / 2), loginAs);
    ib::draw_set_font(s, G(v::font_main));
    // 4. The rows that fit, drawn kind by kind: the highlight, the pictures, the rings, the names.
    // Rows never overlap, and within a row the order stays highlight, picture, ring, name, so the
    // picture is the one row by row drawing makes; each kind is then one batch of one texture
    // instead of a texture change at every part of every row.
    const V rows = M(s, v::list);
    const int shown = std::min(qf::Length(rows), M(s, iv::rows_shown).get().i32());
    const bool dialog = signin::QuestionOrNoticeOpen(s);
    const double alpha = 2 * Num(G(v::alpha_highlight));
    auto top = [&](int i) { return H / 2 - h + i * 2 * e + i * 10; };
    int hovered = -1;
    for (int i = 0; i < shown && !dialog; ++i)
        if (Inside(mx, my, W / 2 - R, top(i), W / 2 + R, top(i) + 2 * e)) hovered = i;
    if (hovered >= 0) {
        bi::draw_set_colour(s, primary);
        ib::draw_set_alpha(s, alpha);
        bi::draw_rectangle(s, W / 2 - R, top(hovered), W / 2 + R, top(hovered) + 2 * e, false);
        ib::draw_set_alpha(s, 1);
    }
    for (int i = 0; i < shown; ++i) {
        const V picture = At(At(rows, i), 0);
        if (picture != V(kDefaultAvatar) && !picture.undefined() && Is(ib::sprite_exists(s, picture)))
            ib::draw_sprite_stretched(s, picture, -1, W / 2 - R + 10, top(i), 2 * e, 2 * e);
        else
            ib::draw_sprite_stretched(s, kDefaultAvatar, 1, W / 2 - R + 10, top(i), 2 * e, 2 * e);
    }
    for (int i = 0; i < shown; ++i) {
        ib::draw_sprite_stretched_ext(s, kRing, 4, W / 2 - R + 10, top(i), 2 * e, 2 * e, kBrand, 1);
        if (i == hovered)
            ib::draw_sprite_stretched_ext(s, kRing, 4, W / 2 - R + 10, top(i), 2 * e, 2 * e, primary, alpha);
    }
    if (shown > 0) {
        // A long name is cut to the capsule.
        ib::draw_set_halign(s, 0);
        bi::draw_set_colour(s, kOnBrand);
        ib::draw_set_font(s, G(v::font_button));
        for (int i = 0; i < shown; ++i) {
            const V name = APP_CALL(sc_text_clip, At(At(rows, i), 1), V(2 * R - 2 * e - 25));
            ib::draw_text(s, std::floor(W / 2 - R + 2 * e + 15), std::floor(top(i) + e), name);
        }
        ib::draw_set_font(s, G(v::font_main));
    }
    // 5. The lower disc.
    bi::draw_set_colour(s, kBrand);
    bi::draw_circle(s, W / 2, std::ceil(H / 2 + h), R, false);
    bi::draw_set_colour(s, primary);
    bi::draw_circle(s, W / 2, std::ceil(H / 2 + h), R - 10, false);
    // 6-8. The form's caption.
    bi::draw_set_colour(s, inverse);
    ib::draw_set_halign(s, 1);
    ib::draw_set_font(s, G(v::font_button));
    if (M(s, v::mode) != V(2)) ib::draw_text(s, std::floor(W / 2), std::floor(H / 2 + h - R + 2.5 * e), addUser);
    ib::draw_set_font(s, G(v::font_main));
    ib::draw_set_valign(s, 0);
    if (M(s, v::mode) != V(2)) return;
    // 9. The new account's greeting and picture.
    ib::draw_set_font(s, G(v::font_button_bold));
    ib::draw_set_halign(s, 1);
    bi::draw_set_colour(s, inverse);
    ib::draw_text(s, std::floor(W / 2), std::floor(H / 2 + h - 5.5 * e),
                  Cat(V("Hi, "), Of(M(s, v::first_name_id), v::text_actual), "!"));
    ib::draw_set_font(s, G(v::font_main));
    // The two lines sit where the form's disc narrows: a font wider than the disc's inner width
    // there would run them into its ring, so they are then drawn just small enough for each line
    // to keep 4 pixels inside it along its height (at their own size wherever they fit).
    static const V& created = Literal("Your new account has\nbeen successfully created");
    static const V& first = Literal("Your new account has");
    static const V& second = Literal("been successfully created");
    const double lines = std::floor(H / 2 + h - 4 * e), centre = std::ceil(H / 2 + h), r = R - 10 - 4;
    const double line = Num(ib::string_height(s, created)) / 2;
    double scale = 1;
    for (int k = 0; k < 2; ++k) {
        const double from = lines + k * line, far = std::max(std::fabs(centre - from), std::fabs(centre - from - line));
        const double room = far < r ? 2 * std::sqrt(r * r - far * far) : 0;
        const double wide = Num(ib::string_width(s, k == 0 ? first : second));
        if (wide > room && wide > 0) scale = std::min(scale, room / wide);
    }
    if (scale < 1)
        ib::draw_text_transformed(s, std::floor(W / 2), lines, created, scale, scale, 0);
    else
        ib::draw_text(s, std::floor(W / 2), lines, created);
    const double cx = Num(M(s, v::center_x)), cy = Num(M(s, v::center_y));
    const V image = M(s, v::image);
    if (image != V(-1) && !image.undefined() && Is(ib::sprite_exists(s, image))) {
        if (!Is(bi::surface_exists(s, M(s, v::surface_to_save))))
            M(s, v::surface_to_save) = bi::surface_create(s, 100, 100);
        ib::surface_set_target(s, M(s, v::surface_to_save));
        ib::draw_set_alpha(s, 1);
        ib::draw_clear_alpha(s, primary, 0);
        ib::draw_sprite_stretched(s, image, -1, 0, 0, 100, 100);
        ib::surface_reset_target(s);
        ib::draw_sprite_stretched(s, image, -1, cx - 50, cy - 50, 100, 100);
    } else {
        ib::draw_sprite_stretched(s, kDefaultAvatar, 1, cx - 50, cy - 50, 100, 100);
    }
    ib::draw_sprite_stretched_ext(s, kRing, 4, cx - 50, cy - 50, 100, 100, primary, 1);
    bi::draw_set_colour(s, kBrand);
    for (double t = 0; t < 3; t += 0.7) bi::draw_circle(s, cx - 1, cy - 1, 48 + t, true);
    const double b = 1;
    const V badge =
        Inside(mx, my, cx - 50, cy - 50, cx + 50, cy + 50) ? ib::merge_colour(s, primary, kBrand, alpha) : primary;
    bi::draw_set_colour(s, badge);
    bi::draw_rectangle(s, cx + 50 - e - b - 1, cy + 50 - e - b, cx + 50 + b - 1, cy + 50 + b, false);
    ib::draw_sprite_stretched_ext(s, kBadge, 0, cx + 50 - e, cy + 50 - e, e, e, inverse, 1);
}

// Over the widgets: the wait's ring or spinner on the lower disc, and the picture's spinner.
QF_EVENT(ob_login, Draw, 73) {
    qf::Event s(__func__, self, other);
    const double W = Num(RoomWidth(s)), H = Num(RoomHeight(s)), R = Num(M(s, v::radius));
    const double h = Num(M(s, v::h_offset));
    const V controller(ob_persistent);
    const bool signInWaits = AlarmOf(ob_persistent, 1) > V(0);
    if (signInWaits || Alarm(s, 1) > V(0)) {
        const V downloads = Of(controller, iv::list_of_downloads);
        if (signInWaits && IsList(s, downloads) && ib::ds_list_size(s, downloads) > V(0)) {
            bi::draw_set_colour(s, 0xAA0000);
            const double done = Num(Of(controller, iv::downloaded_fully)) + Num(Of(controller, iv::download_partials));
            const double end = 360 * done / Num(Of(controller, iv::max_downloads));
            for (double a = 0; a < end && a < 3600; a += 2) {
                const double r = (-a - 90) * M_PI / 180;
                bi::draw_circle(s, W / 2 + std::cos(r) * (R - 3), std::ceil(H / 2 + h) + std::sin(r) * (R - 3), 5,
                                false);
            }
        } else {
            bi::draw_set_colour(s, G(v::primary));
            ib::draw_sprite_ext(s, kSpinner, 1, W / 2, std::ceil(H / 2 + h), 2 * R / 256, 2 * R / 256,
                                V(0) - G(v::angle), G(v::primary), 1);
            Turn();
        }
    }
    if (Is(M(s, v::save_loading))) {
        bi::draw_set_colour(s, G(v::primary));
        ib::draw_sprite_ext(s, kSpinner, 1, M(s, v::center_x), M(s, v::center_y), 0.390625, 0.390625,
                            V(0) - G(v::angle), G(v::primary), 1);
        Turn();
    }
}
