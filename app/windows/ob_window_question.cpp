// The yes/no question: a dialog drawn into its own surface over a veil on the whole room, with its
// two answer buttons drawing into that surface. Its creator sets the title, message, kind and
// captions and forgets it; the dialog carries out the confirmed action and closes itself (user
// event 0). It moves by its header, and closes by its close box as by its cancel button.
#include "app/windows/Windows.h"

#include "app/ui/Layout.h"
#include "app/ui/TextMeasure.h"
#include "app/ui/TextEntry.h"
#include "app/ui/Widget.h"

#include <algorithm>
#include <cmath>

using namespace app;
using namespace app::win;

namespace {
constexpr int kCloseHover = 200;

bool OverCloseBox(const qf::Ctx& c) {
    const V hm = G(wv::height_mid), w = M(c, wv::w);
    return PointIn(MouseX(c), MouseY(c), M(c, v::x) + w - hm, M(c, v::y), hm, hm);
}
V NewAnswer(const qf::Ctx& c, const char* text) {
    const V button = wb::instance_create_layer(c, 0, 0, "la_11", ob_button);
    SetOf(button, wv::text, text);
    SetOf(button, wv::h, G(wv::height_mid));
    SetOf(button, wv::draw_to_surface, qf::BuiltinGet(c, v::id));
    return button;
}
} // namespace

QF_EVENT(ob_window_question, Create, 0) {
    qf::Event s(__func__, self, other);
    const V E = G(wv::event_height_max), hm = G(wv::height_mid);
    M(s, wv::w) = E * V(20);
    M(s, wv::h) = E * V(5) + hm * V(2) + V(15);
    M(s, v::x) = (RoomWidth(s) - M(s, wv::w)) / V(2);
    M(s, v::y) = (RoomHeight(s) - M(s, wv::h)) / V(2);
    M(s, wv::color) = G(wv::accent);
    M(s, wv::title) = "Tidewell";
    M(s, wv::text) = "";
    M(s, wv::dragging) = false;
    M(s, wv::x_offset) = 0;
    M(s, wv::y_offset) = 0;
    M(s, wv::button_0) = NewAnswer(s, "Ok");
    M(s, wv::button_1) = NewAnswer(s, "Cancel");
    M(s, wv::type) = "";
    M(s, wv::surface) = wb::surface_create(s, M(s, wv::w) + V(1), M(s, wv::h) + V(1));
    M(s, wv::draw_to_surface) = -4;
    M(s, wv::draw_to_surface_x) = 0;
    M(s, wv::draw_to_surface_y) = 0;
    M(s, wv::shift_amount_id) = -4;
    wb::event_user(s, 1);
}

QF_EVENT(ob_window_question, Destroy, 0) {
    qf::Event s(__func__, self, other);
    if (Is(wb::surface_exists(s, M(s, wv::surface)))) wb::surface_free(s, M(s, wv::surface));
    ForgetPicture(s);
    for (const qf::Var* field : {&wv::button_0, &wv::button_1})
        if (Made(M(s, *field))) wb::instance_destroy(s, M(s, *field));
    const V amount = M(s, wv::shift_amount_id);
    if (amount != V(-4) && Made(amount)) wb::instance_destroy(s, amount);
}

// The answer: the kind's action when confirmed, then the dialog goes.
QF_EVENT(ob_window_question, Other, 10) {
    qf::Event s(__func__, self, other);
    AnswerQuestion(s);
}

// Layout: the answers side by side in the bottom-right corner, the cancel button rightmost.
QF_EVENT(ob_window_question, Other, 11) {
    qf::Event s(__func__, self, other);
    const V b0 = M(s, wv::button_0), b1 = M(s, wv::button_1);
    if (!Made(b0) || !Made(b1)) return;
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, wv::w), h = M(s, wv::h), colour = M(s, wv::color);
    SetOf(b0, v::x, x + w - V(10) - Of(b0, wv::w) - Of(b1, wv::w));
    SetOf(b0, v::y, y + h - V(5) - Of(b0, wv::h));
    SetOf(b0, wv::color, colour);
    SetOf(b1, v::x, x + w - V(5) - Of(b0, wv::w));
    SetOf(b1, v::y, y + h - V(5) - Of(b0, wv::h));
    SetOf(b1, wv::color, colour);
    if (M(s, wv::shift_amount_id) != V(-4)) PlaceShiftAmount(s);
}

// Click: the close box and both answers close the dialog through user event 0, which tells them
// apart by the confirm button's flag. A confirmed update question ends the program after.
QF_EVENT(ob_window_question, Other, 21) {
    qf::Event s(__func__, self, other);
    if (OverCloseBox(s)) {
        wb::event_user(s, 0);
        return;
    }
    const V type = M(s, wv::type);
    if (Is(FieldOf(M(s, wv::button_0), wv::pressed))) {
        wb::event_user(s, 0);
        // The program ends only for an update whose download address was handed on.
        if (Text(type) == "update" && SafeAddress(Text(G(wv::update_server_file)))) wb::game_end(s);
    } else if (Is(FieldOf(M(s, wv::button_1), wv::pressed))) {
        wb::event_user(s, 0);
    }
}

QF_EVENT(ob_window_question, Other, 23) {
    qf::Event s(__func__, self, other);
    const V g(ob_gestures);
    const V px = Of(g, v::start_pos_x), py = Of(g, v::start_pos_y), hm = G(wv::height_mid);
    if (!PointIn(px, py, M(s, v::x), M(s, v::y), M(s, wv::w) - hm, hm)) return;
    M(s, wv::dragging) = true;
    M(s, wv::x_offset) = px - M(s, v::x);
    M(s, wv::y_offset) = py - M(s, v::y);
}

// At least 60 pixels of the dialog stay in the room across, and its header between the top row and
// the room's bottom.
QF_EVENT(ob_window_question, Other, 24) {
    qf::Event s(__func__, self, other);
    if (!Is(M(s, wv::dragging))) return;
    auto clamp = [](double value, double lo, double hi) { return std::min(hi, std::max(lo, value)); };
    const double w = Num(M(s, wv::w));
    M(s, v::x) = clamp(Num(MouseX(s) - M(s, wv::x_offset)), 60 - w, Num(RoomWidth(s)) - 60);
    M(s, v::y) = clamp(Num(MouseY(s) - M(s, wv::y_offset)), Num(G(wv::event_height_max)),
                       Num(RoomHeight(s) - G(wv::height_mid)));
    wb::event_user(s, 1);
}

QF_EVENT(ob_window_question, Other, 25) {
    qf::Event s(__func__, self, other);
    M(s, wv::dragging) = false;
}

// Draw Begin: the dialog rendered into its surface (made again when lost, fitted when its size
// changed) when what it shows changed; its buttons and the amount field draw into it in the Draw
// event after, when their faces or the dialog's picture changed.
QF_EVENT(ob_window_question, Draw, 72) {
    qf::Event s(__func__, self, other);
    const V w = M(s, wv::w), h = M(s, wv::h), hm = G(wv::height_mid), colour = M(s, wv::color);
    if (!Is(wb::surface_exists(s, M(s, wv::surface)))) {
        M(s, wv::surface) = wb::surface_create(s, w + V(1), h + V(1));
    } else if (wb::surface_get_width(s, M(s, wv::surface)) != wb::floor(s, w) ||
               wb::surface_get_height(s, M(s, wv::surface)) != wb::floor(s, h)) {
        wb::surface_resize(s, M(s, wv::surface), w, h);
    }
    PictureKey key;
    key << M(s, wv::surface) << w << h << hm << colour << M(s, wv::title) << M(s, wv::text) << G(wv::primary)
        << G(wv::primary_inverse) << G(wv::font_button) << G(wv::font_main) << V(OverCloseBox(s));
    const V amount = M(s, wv::shift_amount_id);
    if (amount != V(-4) && Made(amount)) {
        // The preview of the shifted dates follows the typed amount and the course in the editor.
        key << FieldOf(amount, wv::text_actual) << FieldOf(amount, v::x) << FieldOf(amount, v::y)
            << FieldOf(amount, wv::w) << M(s, v::x) << M(s, v::y) << G(wv::terminology_course);
        qf::Ctx in = s;
        for (qf::With e(in, V(ob_course_editor)); e.next();) key << M(in, wv::course_start) << M(in, wv::course_end);
    }
    if (SameKey(s, std::move(key))) return;
    NoteOwnerRendered(s);
    wb::surface_set_target(s, M(s, wv::surface));
    wb::draw_set_halign(s, 0);
    wb::draw_set_alpha(s, 1);
    wb::draw_set_colour(s, G(wv::primary));
    wb::draw_rectangle(s, 0, 0, w, h, false);
    wb::draw_set_colour(s, colour);
    wb::draw_rectangle(s, 1, 1, w - V(2), h - V(2), true);
    wb::draw_rectangle(s, 0, 0, w, hm, false);
    const V ink = WIN_CALL(s, sc_text_color, colour);
    wb::draw_set_colour(s, ink);
    wb::draw_set_valign(s, 1);
    wb::draw_set_font(s, G(wv::font_button));
    wb::draw_text(s, 5, wb::floor(s, hm / V(2)), M(s, wv::title));
    wb::draw_set_font(s, G(wv::font_main));
    wb::draw_set_valign(s, 0);
    wb::draw_set_colour(s, G(wv::primary_inverse));
    wb::draw_text_ext(s, 5, hm + V(5), M(s, wv::text), -1, w - V(10));
    if (M(s, wv::shift_amount_id) != V(-4)) DrawShiftPreview(s);
    if (OverCloseBox(s)) {
        wb::draw_set_colour(s, kCloseHover);
        wb::draw_rectangle(s, w - hm, 0, w, hm, false);
    }
    wb::draw_set_colour(s, ink);
    const V q = hm / V(4);
    wb::draw_line_width(s, w - hm + q, q, w - q, hm - q, 2);
    wb::draw_line_width(s, w - q, q, w - hm + q, hm - q, 2);
    wb::surface_reset_target(s);
}

// Draw End: the veil over the whole room, then the dialog's surface.
QF_EVENT(ob_window_question, Draw, 73) {
    qf::Event s(__func__, self, other);
    wb::draw_set_colour(s, G(wv::primary));
    wb::draw_set_alpha(s, 0.5);
    wb::draw_rectangle(s, 0, 0, RoomWidth(s), RoomHeight(s), false);
    wb::draw_set_alpha(s, 1);
    if (Is(wb::surface_exists(s, M(s, wv::surface)))) {
        wb::draw_surface(s, M(s, wv::surface), wb::floor(s, M(s, v::x)), wb::floor(s, M(s, v::y)));
        te::DrawCaretsOver(s);
    }
}
