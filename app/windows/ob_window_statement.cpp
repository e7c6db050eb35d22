// The notice: a title, a message and one "Ok" button, drawn into the notice's own surface over a
// veil on the whole room. Its creator sets the title and text and forgets it; one step later the
// notice fits its height to the message. It moves by its header and closes by its button, its
// close box or Enter; a notice of a newly created student leads to the dashboard when it closes.
#include "app/windows/Windows.h"

#include "app/ui/Layout.h"
#include "app/ui/Widget.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace app;
using namespace app::win;

namespace {
constexpr int kCloseHover = 200;

bool OverCloseBox(const qf::Ctx& c) {
    const V hm = G(wv::height_mid), w = M(c, wv::w);
    return PointIn(MouseX(c), MouseY(c), M(c, v::x) + w - hm, M(c, v::y), hm, hm);
}

// The byte lengths of a word's front parts that end between two characters, shortest first.
std::vector<std::size_t> CharacterEnds(const std::string& word) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 1; i <= word.size(); ++i)
        if (i == word.size() || (static_cast<unsigned char>(word[i]) & 0xC0) != 0x80) ends.push_back(i);
    return ends;
}

// The message with every word wider than a line broken into the longest front parts that fit, one
// to a line: the wrap draws such a word (an address, a long calendar id) whole, and the notice's
// edge would cut its end away. Measured in the current font, the one the message is drawn in.
V Breakable(const qf::Ctx& c, const V& text, const V& width) {
    if (text.kind() != VALUE_STRING) return V("");
    const std::string all = Text(text);
    const double room = Num(width);
    auto fits = [&](const std::string& part) { return Num(wb::string_width(c, V(part.c_str()))) <= room; };
    std::string out;
    std::size_t start = 0;
    bool changed = false;
    while (start <= all.size()) {
        std::size_t end = all.find_first_of(" \n", start);
        if (end == std::string::npos) end = all.size();
        std::string word = all.substr(start, end - start);
        while (!fits(word)) {
            const std::vector<std::size_t> ends = CharacterEnds(word);
            if (ends.size() < 2) break; // one character wider than the line stays whole
            // The longest front part that fits, at least one character.
            std::size_t lo = 0, hi = ends.size() - 2;
            while (lo < hi) {
                const std::size_t mid = (lo + hi + 1) / 2;
                if (fits(word.substr(0, ends[mid])))
                    lo = mid;
                else
                    hi = mid - 1;
            }
            out += word.substr(0, ends[lo]) + "\n";
            word.erase(0, ends[lo]);
            changed = true;
        }
        out += word;
        if (end < all.size()) out += all[end];
        start = end + 1;
    }
    return changed ? V(out.c_str()) : text;
}
} // namespace

QF_EVENT(ob_window_statement, Create, 0) {
    qf::Event s(__func__, self, other);
    const V E = G(wv::event_height_max), hm = G(wv::height_mid);
    M(s, wv::w) = E * V(20);
    M(s, wv::h) = E * V(5) + hm * V(2) + V(15);
    M(s, v::x) = (RoomWidth(s) - M(s, wv::w)) / V(2);
    M(s, v::y) = (RoomHeight(s) - M(s, wv::h)) / V(2);
    M(s, wv::color) = G(wv::accent);
    M(s, v::title) = "Tidewell";
    M(s, v::text) = "";
    M(s, v::id_text) = "";
    M(s, wv::dragging) = false;
    M(s, wv::x_offset) = 0;
    M(s, wv::y_offset) = 0;
    const V button = wb::instance_create_layer(s, 0, 0, "la_11", ob_button);
    M(s, v::button) = button;
    SetOf(button, wv::text, "Ok");
    SetOf(button, wv::h, hm);
    SetOf(button, wv::draw_to_surface, qf::BuiltinGet(s, v::id));
    wb::event_user(s, 0);
    M(s, wv::surface) = wb::surface_create(s, M(s, wv::w) + V(1), M(s, wv::h) + V(1));
    M(s, wv::draw_to_surface) = -4;
    M(s, wv::draw_to_surface_x) = 0;
    M(s, wv::draw_to_surface_y) = 0;
    SetAlarm(s, 0, 1);
}

// A closed notice of a new student leads to the dashboard (after the frame).
QF_EVENT(ob_window_statement, Destroy, 0) {
    qf::Event s(__func__, self, other);
    if (V(M(s, v::id_text)) == V("new_student_created")) wb::room_goto(s, RoomDashboard);
    if (Is(wb::surface_exists(s, M(s, wv::surface)))) wb::surface_free(s, M(s, wv::surface));
    ForgetPicture(s);
    if (Made(M(s, v::button))) wb::instance_destroy(s, M(s, v::button));
}

// One step after its creation the notice fits its height to the message, measured in the font it
// is drawn in, and keeps its top edge.
QF_EVENT(ob_window_statement, Alarm, 0) {
    qf::Event s(__func__, self, other);
    const V was = wb::draw_get_font(s);
    wb::draw_set_font(s, G(wv::font_main));
    const V width = M(s, wv::w) - V(10);
    const V rows = wb::string_height_ext(s, Breakable(s, M(s, v::text), width), -1, width);
    wb::draw_set_font(s, was);
    M(s, wv::h) = G(wv::height_mid) * V(2) + V(15) + rows;
    wb::event_user(s, 0);
}

QF_EVENT(ob_window_statement, Step, 0) {
    qf::Event s(__func__, self, other);
    if (Is(FieldOf(M(s, v::button), wv::pressed))) wb::instance_destroy(s);
}

// Layout: the button in the bottom-right corner.
QF_EVENT(ob_window_statement, Other, 10) {
    qf::Event s(__func__, self, other);
    const V button = M(s, v::button);
    if (!Made(button)) return;
    SetOf(button, v::x, V(M(s, v::x)) + V(M(s, wv::w)) - V(5) - Of(button, wv::w));
    SetOf(button, v::y, V(M(s, v::y)) + V(M(s, wv::h)) - V(5) - Of(button, wv::h));
    SetOf(button, wv::color, M(s, wv::color));
}

// The close box, at the release point; the button handles its own click.
QF_EVENT(ob_window_statement, Other, 21) {
    qf::Event s(__func__, self, other);
    if (OverCloseBox(s)) wb::instance_destroy(s);
}

QF_EVENT(ob_window_statement, Other, 23) {
    qf::Event s(__func__, self, other);
    const V g(ob_gestures);
    const V px = Of(g, v::start_pos_x), py = Of(g, v::start_pos_y), hm = G(wv::height_mid);
    if (!PointIn(px, py, M(s, v::x), M(s, v::y), M(s, wv::w) - hm, hm)) return;
    M(s, wv::dragging) = true;
    M(s, wv::x_offset) = px - M(s, v::x);
    M(s, wv::y_offset) = py - M(s, v::y);
    wb::event_user(s, 0);
}

// At least 60 pixels of the notice stay in the room across, and its header between the top row and
// the room's bottom.
QF_EVENT(ob_window_statement, Other, 24) {
    qf::Event s(__func__, self, other);
    if (!Is(M(s, wv::dragging))) return;
    auto clamp = [](double value, double lo, double hi) { return std::min(hi, std::max(lo, value)); };
    const double w = Num(M(s, wv::w));
    M(s, v::x) = clamp(Num(MouseX(s) - M(s, wv::x_offset)), 60 - w, Num(RoomWidth(s)) - 60);
    M(s, v::y) = clamp(Num(MouseY(s) - M(s, wv::y_offset)), Num(G(wv::event_height_max)),
                       Num(RoomHeight(s) - G(wv::height_mid)));
    wb::event_user(s, 0);
}

QF_EVENT(ob_window_statement, Other, 25) {
    qf::Event s(__func__, self, other);
    M(s, wv::dragging) = false;
}

// Draw Begin: the notice rendered into its surface (made again when lost, fitted when its size
// changed) when what it shows changed; its button draws into it in the Draw event after, when
// its face or the notice's picture changed.
QF_EVENT(ob_window_statement, Draw, 72) {
    qf::Event s(__func__, self, other);
    const V w = M(s, wv::w), h = M(s, wv::h), hm = G(wv::height_mid), colour = M(s, wv::color);
    if (Is(wb::surface_exists(s, M(s, wv::surface)))) {
        if (wb::surface_get_width(s, M(s, wv::surface)) != wb::floor(s, w) ||
            wb::surface_get_height(s, M(s, wv::surface)) != wb::floor(s, h))
            wb::surface_resize(s, M(s, wv::surface), w, h);
    } else {
        M(s, wv::surface) = wb::surface_create(s, w + V(1), h + V(1));
    }
    PictureKey key;
    key << M(s, wv::surface) << w << h << hm << colour << M(s, v::title) << M(s, v::text) << G(wv::primary)
        << G(wv::primary_inverse) << G(wv::font_button) << G(wv::font_main) << V(OverCloseBox(s));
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
    wb::draw_text(s, 5, wb::floor(s, hm / V(2)), M(s, v::title));
    wb::draw_set_font(s, G(wv::font_main));
    wb::draw_set_valign(s, 0);
    wb::draw_set_colour(s, G(wv::primary_inverse));
    wb::draw_text_ext(s, 5, wb::floor(s, hm + V(5)), Breakable(s, M(s, v::text), w - V(10)), -1, w - V(10));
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

// Draw End: the veil over the whole room, then the notice's surface.
QF_EVENT(ob_window_statement, Draw, 73) {
    qf::Event s(__func__, self, other);
    wb::draw_set_colour(s, G(wv::primary));
    wb::draw_set_alpha(s, 0.5);
    wb::draw_rectangle(s, 0, 0, RoomWidth(s), RoomHeight(s), false);
    wb::draw_set_alpha(s, 1);
    if (Is(wb::surface_exists(s, M(s, wv::surface))))
        wb::draw_surface(s, M(s, wv::surface), wb::floor(s, M(s, v::x)), wb::floor(s, M(s, v::y)));
}

QF_EVENT(ob_window_statement, KeyPress, 13) {
    qf::Event s(__func__, self, other);
    wb::instance_destroy(s);
}
