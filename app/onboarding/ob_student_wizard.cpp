// The student wizard: a new student picks an accent colour, a name and a profile picture, and
// reads the teacher's welcome message, before the month view opens. Three pages on one screen,
// drawn here; the buttons, the colour picker and the name field are the kit's widgets, which the
// Step event drives.
#include "app/onboarding/Onboarding.h"
#include "app/ui/Widget.h"

#include <algorithm>
#include <cmath>

using namespace app;
namespace ob = app::onboarding;

namespace wizard {
constexpr double kSquare = 100;

V Field(const V& id, const qf::Var& field) {
    return Of(id, field);
}
V Mh(const qf::Ctx& c) {
    return ob::bi::string_height(c, Literal("M"));
}
// The account entry in use, or undefined while there is none (a wizard opened without a sign-in).
V AccountInUse() {
    const V accounts = G(v::accounts);
    if (qf::Length(accounts) == 0) return V();
    const V entry = At(accounts, 0);
    return entry.kind() == VALUE_ARRAY && qf::Length(entry) >= 4 ? entry : V();
}
void SetAccountSlot(int slot, const V& value) {
    V accounts = G(v::accounts);
    V entry = At(accounts, 0);
    qf::SetIndex(entry, slot, value);
    qf::SetIndex(accounts, 0, entry);
    SetG(v::accounts, accounts);
}
// The picture square's left edge; its top is content_y.
V SquareLeft(const qf::Ctx& c) {
    return (qf::BuiltinGet(c, v::room_width) - V(kSquare)) / V(2);
}
bool InSquare(const qf::Ctx& c, const V& top) {
    return PointIn(MouseX(c), MouseY(c), SquareLeft(c), top, kSquare, kSquare);
}
// The whole name selected and the field focused, as on every arrival at page 1.
void FocusName(const qf::Ctx& c) {
    const V name = M(c, ob::v::name_id);
    SetOf(name, v::cursor_position_1, 0);
    SetOf(name, v::cursor_position_2, bi::string_length(c, Field(name, v::text_actual)));
    SetOf(name, v::active, true);
    SetOf(name, v::update, true);
}
bool IsDefault(const V& sprite) {
    return sprite == V(ob::kSpriteDefaultPicture);
}

// Part A of Draw: the loaded picture drawn into a 100 x 100 surface whose pixels are stored raw as
// the account's "profile.png", then the image and account files saved and queued.
void StorePicture(const qf::Ctx& c) {
    M(c, ob::v::save_surface) = false;
    const V entry = AccountInUse();
    if (entry.undefined()) return;
    if (!Is(ob::bi::surface_exists(c, M(c, v::surface_to_save))))
        M(c, v::surface_to_save) = ob::bi::surface_create(c, kSquare, kSquare);
    const V target = M(c, v::surface_to_save);
    if (!Is(ob::bi::surface_exists(c, target))) return;
    ob::bi::surface_set_target(c, target);
    ob::bi::draw_set_alpha(c, 1);
    ob::bi::draw_clear_alpha(c, G(v::primary), 0);
    ob::bi::draw_sprite_stretched(c, M(c, v::sprite), 0, 0, 0, kSquare, kSquare);
    ob::bi::surface_reset_target(c);
    const V buffer = ob::bi::buffer_create(c, 1, 1, 1);
    ob::bi::buffer_get_surface(c, buffer, target, 0);
    bi::buffer_save(c, buffer, Cat(At(entry, 3), G(v::slash), "profile.png"));
    bi::buffer_delete(c, buffer);
    ob::bi::surface_free(c, target);
    SetAccountSlot(0, true);
    M(c, v::surface_to_save) = -1;
    APP_CALL_IN(c, sc_save_image);
    APP_CALL_IN(c, sc_save_account);
}

// The picture square on page 2 at top t: the picture, its frame, the accent ring, the spinner while
// a picture loads, and the edit badge at the lower right corner.
void DrawPictureSquare(const qf::Ctx& c, const V& t) {
    const V s(kSquare), px = SquareLeft(c), half = qf::BuiltinGet(c, v::room_width) / V(2);
    const V sprite = M(c, v::sprite);
    if (Is(ob::bi::sprite_exists(c, sprite))) ob::bi::draw_sprite_stretched(c, sprite, 0, px, t, s, s);
    ob::bi::draw_sprite_stretched(c, ob::kSpriteFrame, 4, px, t, s, s);
    bi::draw_set_colour(c, G(v::accent));
    for (double i = -0.5; i < 4; i += 0.7) bi::draw_circle(c, half, t + s / V(2), s / V(2) + V(i), true);
    if (Is(M(c, v::save_loading))) {
        const V scale = (s + V(4)) / V(256);
        ob::bi::draw_sprite_ext(c, ob::kSpriteSpinner, 0, half + V(1), t + s / V(2) + V(1), scale, scale,
                                V(0) - G(v::angle), G(v::accent), 1);
        SetG(v::angle, G(v::angle) + G(v::angle_increment));
        if (G(v::angle) > V(365)) SetG(v::angle, G(v::angle) - V(365));
    }
    const V over = InSquare(c, t) ? ob::bi::merge_colour(c, G(v::primary), G(v::accent), G(v::alpha_highlight) * V(2))
                                  : G(v::primary);
    bi::draw_set_colour(c, over);
    const V hh = G(v::event_height_max) * V(1.5);
    bi::draw_rectangle(c, px + s - hh - V(2), t + s - hh - V(1), px + s, t + s + V(1), false);
    ob::bi::draw_sprite_stretched_ext(c, ob::kSpriteBadge, 0, px + s - hh, t + s - hh, hh, hh, G(v::primary_inverse),
                                      1);
}

// The teacher's message under the label at t: a box 75 % of the way from the accent to the panel
// colour holding the wrapped lines with their links. Returns t below it and one more line's gap.
V DrawMessage(const qf::Ctx& c, V t) {
    const V wm = M(c, ob::v::w_message);
    const V mx = (qf::BuiltinGet(c, v::room_width) - wm) / V(2);
    ob::bi::draw_set_font(c, ob::kFontText);
    ob::bi::draw_set_halign(c, 0);
    V m = Mh(c);
    ob::bi::draw_text(c, mx, t, Literal("A message from your teacher:"));
    t = t + m + V(10);
    APP_CALL_IN(c, sc_text_multiline, G(v::student_wizard_text), wm - V(10), true);
    const V n = APP_CALL_IN(c, sc_array_length, M(c, v::line));
    bi::draw_set_colour(c, ob::bi::merge_colour(c, G(v::accent), G(v::primary), 0.75));
    bi::draw_rectangle(c, mx, t, mx + wm, t + n * m + V(10), false);
    bi::draw_set_colour(c, G(v::primary_inverse));
    const V kept = G(v::event_height_max);
    SetG(v::event_height_max, m);
    APP_CALL_IN(c, sc_draw_text_links, mx + V(5), t + V(5), M(c, v::line), M(c, v::line_links), 0, 0, G(v::blue), false,
                true);
    SetG(v::event_height_max, kept);
    return t + n * m + V(10) + m;
}
} // namespace wizard

QF_EVENT(ob_student_wizard, Create, 0) {
    qf::Event s(__func__, self, other);
    const V accent = G(v::accent), inverse = G(v::primary_inverse), font = G(v::font_main);
    M(s, ob::v::border) = 40;
    M(s, v::w) = 0;
    M(s, v::h) = 0;
    M(s, v::sprite) = ob::kSpriteDefaultPicture;
    M(s, v::save_loading) = false;
    M(s, ob::v::save_surface) = false;
    M(s, v::surface_to_save) = -1;
    M(s, ob::v::content_y) = 0;
    M(s, v::line) = qf::NewArray();
    M(s, ob::v::accent_opened) = accent;
    // The globals are given their first values only where nothing has given them any. The
    // initialiser destroys itself once it is done, so no instance of it is ever found here, and
    // running it again would put every setting that the account has just loaded (its permissions,
    // colours, school day, grade ranges) back to the start values, which "Done" then saves.
    if (!Is(bi::variable_global_exists(s, "accounts"))) bi::instance_create_layer(s, 0, 0, "la_9", ob_globals);
    V options = qf::NewArray();
    qf::SetIndex(options, 0, "Pick a color");
    qf::SetIndex(options, 1, "What's your name?");
    qf::SetIndex(options, 2, "");
    M(s, ob::v::options) = options;
    M(s, ob::v::options_index) = 0;

    ob::bi::draw_set_font(s, ob::kFontText);
    const V m = wizard::Mh(s);
    auto button = [&](const char* caption, bool disabled) {
        const V id = bi::instance_create_layer(s, 0, 0, "la_10", ob_button);
        qf::Ctx in = s;
        for (qf::With w(in, id); w.next();) {
            M(in, v::text) = caption;
            M(in, v::font) = ob::kFontText;
            M(in, v::h) = V(1.5) * m;
            M(in, v::w) = ob::bi::string_width(in, M(in, v::text)) + V(M(in, v::h));
            M(in, v::color) = accent;
            if (disabled) M(in, v::disabled) = true;
        }
        return id;
    };
    M(s, ob::v::previous_id) = button("Back", true);
    M(s, ob::v::next_id) = button("Next", false);
    const V picker = bi::instance_create_layer(s, 0, 0, "la_10", ob_color_picker);
    {
        qf::Ctx in = s;
        for (qf::With w(in, picker); w.next();) {
            M(in, v::h_bar) = m;
            M(in, v::h) = m + V(10);
            M(in, v::d) = m + V(4);
            M(in, v::w) = 300;
            M(in, v::hue) = ob::bi::color_get_hue(in, accent);
            M(in, v::saturation) = 150;
            M(in, v::value) = 95;
            M(in, v::selection_color) = inverse;
        }
    }
    M(s, ob::v::color_id) = picker;
    const V field = bi::instance_create_layer(s, 0, 0, "la_10", ob_text_line);
    {
        qf::Ctx in = s;
        for (qf::With w(in, field); w.next();) {
            M(in, v::w) = 300;
            M(in, v::h) = m;
            M(in, v::text_actual) = "";
            M(in, v::text_initial) = "Your name...";
            M(in, v::font) = ob::kFontText;
        }
    }
    M(s, ob::v::name_id) = field;
    ob::bi::draw_set_font(s, font);
}

QF_EVENT(ob_student_wizard, Destroy, 0) {
    qf::Event s(__func__, self, other);
}

QF_EVENT(ob_student_wizard, Step, 0) {
    qf::Event s(__func__, self, other);
    const V rw = qf::BuiltinGet(s, v::room_width), rh = qf::BuiltinGet(s, v::room_height);
    const V border = M(s, ob::v::border);
    M(s, v::x) = border;
    M(s, v::y) = border;
    M(s, v::w) = rw - V(2) * border;
    M(s, v::h) = rh - V(2) * border;
    M(s, ob::v::w_message) = rw / V(3);
    const V back = M(s, ob::v::previous_id), next = M(s, ob::v::next_id), picker = M(s, ob::v::color_id),
            name = M(s, ob::v::name_id);
    SetOf(back, v::x, rw / V(2) - V(60) - wizard::Field(back, v::w));
    SetOf(next, v::x, rw / V(2) + V(60));
    // The accent follows the picker on every frame of a press on it.
    if (Is(wizard::Field(picker, v::change))) {
        const V accent = ob::bi::make_color_hsv(s, wizard::Field(picker, v::hue), wizard::Field(picker, v::saturation),
                                                wizard::Field(picker, v::value));
        SetG(v::accent, accent);
        SetOf(back, v::color, accent);
        SetOf(next, v::color, accent);
        SetOf(name, v::color_accent, accent);
    }
    if (Is(wizard::Field(back, v::pressed))) {
        SetOf(back, v::pressed, false);
        M(s, ob::v::options_index) = V(M(s, ob::v::options_index)) - V(1);
        const V page = M(s, ob::v::options_index);
        if (page == V(0)) {
            SetOf(back, v::disabled, true);
        } else if (page == V(1)) {
            wizard::FocusName(s);
            SetOf(next, v::text, "Next");
        }
    }
    if (Is(wizard::Field(next, v::pressed))) {
        SetOf(next, v::pressed, false);
        const V page = M(s, ob::v::options_index);
        const V typed = wizard::Field(name, v::text_actual);
        if (page == V(2)) {
            if (Is(ob::bi::sprite_exists(s, M(s, v::sprite))) && !wizard::AccountInUse().undefined()) {
                wizard::SetAccountSlot(1, typed);
                // The caption names the account in use: it was made at the sign-in, before the
                // student had a name, and would name no one until the next sign-in.
                APP_CALL(sc_window_set_caption);
                APP_CALL(sc_save_account);
                // A colour chosen here is kept with the account's preferences, or the next start
                // loses it. Only then: the file also holds what the teacher set (her permissions
                // above all), and a copy that she sends while the wizard is open must not be
                // replaced by this one, made from what was loaded before, under a newer stamp.
                if (!(G(v::accent) == M(s, ob::v::accent_opened))) APP_CALL(sc_save_preferences);
                bi::room_goto(s, RoomMonth);
            }
            return;
        }
        if (page == V(1) && Text(typed).empty()) {
            SetOf(name, v::active, true);
            return;
        }
        M(s, ob::v::options_index) = page + V(1);
        const V now = M(s, ob::v::options_index);
        if (now > V(0)) SetOf(back, v::disabled, false);
        if (now == V(1)) {
            wizard::FocusName(s);
        } else if (now == V(2)) {
            V options = M(s, ob::v::options);
            qf::SetIndex(options, 2, Cat("Hi ", typed, ", pick a custom profile image"));
            M(s, ob::v::options) = options;
            SetOf(next, v::text, "Done");
        }
    }
}

// A click (from the gesture object) inside the picture square on page 2 opens the picture chooser.
QF_EVENT(ob_student_wizard, Other, 21) {
    qf::Event s(__func__, self, other);
    if (M(s, ob::v::options_index) != V(2)) return;
    if (wizard::InSquare(s, M(s, ob::v::content_y))) APP_CALL(sc_get_open_filename, "Image|*.jpg;*.png", "", true);
}

// Image Loaded: only the load of the picture now chosen counts. A failed one gives the default
// picture back and stops the spinner, so the student may choose again or finish without one.
QF_EVENT(ob_student_wizard, Other, 60) {
    qf::Event s(__func__, self, other);
    const V load = qf::BuiltinGet(s, v::async_load);
    const V sprite = M(s, v::sprite);
    if (wizard::IsDefault(sprite) || bi::ds_map_find_value(s, load, "id") != sprite) return;
    const double status = Num(bi::ds_map_find_value(s, load, "status"));
    if (status >= 0) {
        M(s, ob::v::save_surface) = true;
        M(s, v::save_loading) = false;
    } else if (status < 0) {
        if (Is(ob::bi::sprite_exists(s, sprite))) ob::bi::sprite_delete(s, sprite);
        M(s, v::sprite) = ob::kSpriteDefaultPicture;
        M(s, v::save_loading) = false;
    }
}

QF_EVENT(ob_student_wizard, Draw, 0) {
    qf::Event s(__func__, self, other);
    if (Is(M(s, ob::v::save_surface))) wizard::StorePicture(s);
    const V rw = qf::BuiltinGet(s, v::room_width), rh = qf::BuiltinGet(s, v::room_height);
    const V x = M(s, v::x), y = M(s, v::y);
    bi::draw_set_colour(s, G(v::accent));
    bi::draw_rectangle(s, 0, 0, rw, rh, false);
    bi::draw_set_colour(s, G(v::primary));
    bi::draw_rectangle(s, x, y, x + V(M(s, v::w)), y + V(M(s, v::h)), false);
    ob::bi::draw_set_font(s, ob::kFontHeading);
    ob::bi::draw_set_halign(s, 1);
    bi::draw_set_colour(s, G(v::primary_inverse));
    V t = V(2) * y;
    ob::bi::draw_text(s, rw / V(2), t, Literal("Welcome to Tidewell!"));
    t = t + wizard::Mh(s) + V(10);
    // Looked at without copying it: the page is drawn every frame.
    const V message = G(v::student_wizard_text);
    if (message.kind() == VALUE_STRING && message.text() && *message.text()) t = wizard::DrawMessage(s, t);
    ob::bi::draw_set_halign(s, 1);
    t = V(std::floor(std::max(Num(t), Num(rh) / 2)));
    const V options = M(s, ob::v::options);
    const V page = M(s, ob::v::options_index);
    ob::bi::draw_text(s, rw / V(2), t, At(options, page.i32()));
    t = t + wizard::Mh(s) + V(10);
    M(s, ob::v::content_y) = t;
    const V picker = M(s, ob::v::color_id), name = M(s, ob::v::name_id);
    const V hidden = rh + V(100);
    if (page == V(0)) {
        SetOf(picker, v::x, (rw - wizard::Field(picker, v::w)) / V(2));
        SetOf(picker, v::y, t);
        SetOf(name, v::y, hidden);
        t = t + wizard::Field(picker, v::h) + V(10);
    } else if (page == V(1)) {
        SetOf(name, v::x, (rw - wizard::Field(name, v::w)) / V(2));
        SetOf(name, v::y, t);
        SetOf(picker, v::y, hidden);
        t = t + wizard::Field(name, v::h) + V(20);
    } else {
        SetOf(picker, v::y, hidden);
        SetOf(name, v::y, hidden);
        wizard::DrawPictureSquare(s, t);
        t = t + V(110);
    }
    SetOf(M(s, ob::v::previous_id), v::y, t);
    SetOf(M(s, ob::v::next_id), v::y, t);
    ob::bi::draw_set_halign(s, 0);
    ob::bi::draw_set_font(s, G(v::font_main));
}
