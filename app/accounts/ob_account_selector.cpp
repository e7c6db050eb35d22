// The account selector at the top of the side panel: a header naming the account in use and, once
// pressed, a panel below it with the large picture, a greeting and the buttons to switch users (or
// return to the teacher), change the name and forget the account. The panel and its widgets are
// painted into the selector's own surface; the header straight into the room.
#include "app/accounts/Accounts.h"
#include "app/ui/TextMeasure.h"
#include "app/ui/TextEntry.h"
#include "app/ui/Widget.h"

#include <cmath>
#include <string>

using namespace app;
using app::accounts::sp_edit_badge;
using app::accounts::sp_loading_ring;
using app::accounts::sp_profile_default;
using app::accounts::sp_shape_masks;
namespace ab = app::accounts::bi;

namespace {
namespace selector {
constexpr double kBig = 100;
constexpr int kPictureBytes = 40000; // the raw pixels of a 100 x 100 surface

using app::accounts::Live;
using app::accounts::SlotOr;

V Row0(const qf::Ctx& c, int k, const V& none) {
    return SlotOr(SlotOr(M(c, v::list), 0, V()), k, none);
}
void SetRow0(const qf::Ctx& c, int k, const V& value) {
    V list = M(c, v::list);
    V row = At(list, 0);
    qf::SetIndex(row, k, value);
    qf::SetIndex(list, 0, row);
    M(c, v::list) = list;
}
void SetAccount0(int k, const V& value) {
    V accounts = G(v::accounts);
    if (qf::Length(accounts) < 1) return;
    V entry = At(accounts, 0);
    qf::SetIndex(entry, k, value);
    qf::SetIndex(accounts, 0, entry);
    SetG(v::accounts, accounts);
}
bool HasRow0(const qf::Ctx& c) {
    const V list = M(c, v::list);
    return list.kind() == VALUE_ARRAY && qf::Length(list) > 0 && At(list, 0).kind() == VALUE_ARRAY;
}
// The picture drawn for the account in use: its own while that sprite lives, else the default.
// Drawn at its first frame: the default picture has two, and the selector's own image index (it has
// no sprite) moves on every frame, so a picture drawn at the instance's frame changed every frame.
V Picture(const qf::Ctx& c) {
    const V sprite = Row0(c, 0, sp_profile_default);
    if (sprite == V(sp_profile_default) || !Is(ab::sprite_exists(c, sprite))) return sp_profile_default;
    return sprite;
}
// The stored picture of an account: raw pixels of a 100 x 100 surface, read only when the file has
// exactly their size (anything else is no picture of ours); the default picture otherwise.
V LoadPicture(const qf::Ctx& s, const V& entry) {
    const V folder = SlotOr(entry, 3, V());
    if (!Is(SlotOr(entry, 0, false)) || folder.kind() != VALUE_STRING) return sp_profile_default;
    const V path = Cat(folder, G(v::slash), "profile.png");
    if (!Is(APP_CALL(sc_file_exists, path))) return sp_profile_default;
    const V buffer = bi::buffer_load(s, path);
    if (!Is(ab::buffer_exists(s, buffer))) return sp_profile_default;
    if (bi::buffer_get_size(s, buffer) != V(kPictureBytes)) {
        bi::buffer_delete(s, buffer);
        return sp_profile_default;
    }
    const V surface = bi::surface_create(s, kBig, kBig);
    bi::buffer_set_surface(s, buffer, surface, 0);
    bi::buffer_delete(s, buffer);
    const V sprite = bi::sprite_create_from_surface(s, surface, 0, 0, kBig, kBig, false, false, 0, 0);
    bi::surface_free(s, surface);
    return sprite;
}
V NewButton(const qf::Ctx& c, const char* text, const V& colour, const V& background) {
    const V button = bi::instance_create_layer(c, 0, 0, "la_11", ob_button);
    SetOf(button, v::text, text);
    SetOf(button, v::h, G(v::height_mid));
    bi::draw_set_font(c, G(v::font_button));
    SetOf(button, v::w, bi::floor(c, bi::string_width(c, text) + G(v::event_height_max)));
    bi::draw_set_font(c, G(v::font_main));
    SetOf(button, v::color, colour);
    if (!background.undefined()) SetOf(button, v::color_background, background);
    SetOf(button, v::draw_to_surface, SelfId(c));
    return button;
}
// The name typed so far becomes the account's (an emptied line keeps the old name); the line goes.
void CommitName(const qf::Ctx& c) {
    const V line = M(c, v::account_name_text_id);
    if (!Live(c, line)) return;
    const V typed = Of(line, v::text_actual);
    if (!Text(typed).empty()) SetRow0(c, 1, typed);
    bi::instance_destroy(c, line);
    M(c, v::account_name_text_id) = -4;
}
// The name typed so far becomes the account entry's too, and the window's caption, which names the
// account in use by its stored name, follows it.
void StoreName(const qf::Ctx& c) {
    CommitName(c);
    SetAccount0(1, Row0(c, 1, ""));
    APP_CALL_IN(c, sc_window_set_caption);
}
bool OverBigPicture(const qf::Ctx& c) {
    const V x = M(c, v::x), y = M(c, v::y), half = V(kBig / 2);
    return PointIn(MouseX(c), MouseY(c), x + V(M(c, v::center_x)) - half, y + V(M(c, v::center_y)) - half, V(kBig),
                   V(kBig));
}
// The loading ring at (x, y), scaled to `side` + its rim; every ring drawn turns the shared angle.
void DrawRing(const qf::Ctx& c, const V& x, const V& y, const V& scale) {
    ab::draw_sprite_ext(c, sp_loading_ring, 0, x, y, scale, scale, V(0) - G(v::angle), G(v::accent), 1);
    SetG(v::angle, G(v::angle) + G(v::angle_increment));
    if (G(v::angle) > V(365)) SetG(v::angle, G(v::angle) - V(365));
}
// What Destroy and Clean Up release: the surfaces and the sprites made from picture files or
// picked, never the default picture; each slot forgets its sprite so a second release is harmless.
void Release(const qf::Ctx& s) {
    ForgetPicture(s);
    for (const qf::Var* field : {&v::surface, &v::surface_to_save}) {
        if (Is(bi::surface_exists(s, M(s, *field)))) bi::surface_free(s, M(s, *field));
        M(s, *field) = -1;
    }
    V list = M(s, v::list);
    if (list.kind() != VALUE_ARRAY) return;
    for (int i = 0; i < qf::Length(list); ++i) {
        V row = At(list, i);
        const V sprite = SlotOr(row, 0, sp_profile_default);
        if (sprite == V(sp_profile_default) || !Is(ab::sprite_exists(s, sprite))) continue;
        ab::sprite_delete(s, sprite);
        qf::SetIndex(row, 0, sp_profile_default);
        qf::SetIndex(list, i, row);
    }
    M(s, v::list) = list;
}
// The header's name cut to the room beside the picture, in the drawing font `font`, and its ink on
// the accent: made again only when the name, the room, the font or the colours change, not at
// every Draw of an idle header.
struct Header {
    std::string name;
    double room = std::nan(""), font = std::nan(""), accent = std::nan(""), primary = 0, inverse = 0;
    bool dark = false;
    V clipped, ink;
};
Header& KeptHeader() {
    static Header& kept = *new Header; // leaked: no static destructor after the runtime's end
    return kept;
}
V ClippedName(const qf::Ctx& c, const V& name, const V& room, const V& font) {
    Header& kept = KeptHeader();
    const bool keep = name.kind() == VALUE_STRING && !KeptHeadersOff();
    if (keep && Num(room) == kept.room && Num(font) == kept.font && kept.name == name.text()) return kept.clipped;
    const V clipped = APP_CALL_IN(c, sc_text_clip, name, room);
    if (keep) {
        kept.name = name.text();
        kept.room = Num(room);
        kept.font = Num(font);
        kept.clipped = clipped;
    } else {
        kept.room = std::nan("");
    }
    return clipped;
}
V InkOn(const qf::Ctx& c, const V& accent) {
    Header& kept = KeptHeader();
    const double primary = Num(G(v::primary)), inverse = Num(G(v::primary_inverse));
    const bool dark = Is(G(v::dark_mode));
    if (!KeptHeadersOff() && Num(accent) == kept.accent && primary == kept.primary && inverse == kept.inverse &&
        dark == kept.dark)
        return kept.ink;
    kept.ink = APP_CALL_IN(c, sc_text_color, accent);
    kept.accent = Num(accent);
    kept.primary = primary;
    kept.inverse = inverse;
    kept.dark = dark;
    return kept.ink;
}
} // namespace selector
} // namespace

QF_EVENT(ob_account_selector, Create, 0) {
    qf::Event s(__func__, self, other);
    const V big(selector::kBig), ehm = G(v::event_height_max);
    M(s, v::account_image_big) = big;
    // 1. One row per account: its picture, then the five slots of its entry.
    V list = qf::NewArray();
    const V accounts = G(v::accounts);
    for (int i = 0; accounts.kind() == VALUE_ARRAY && i < qf::Length(accounts); ++i) {
        const V entry = At(accounts, i);
        V row = qf::NewArray();
        qf::SetIndex(row, 0, selector::LoadPicture(s, entry));
        for (int j = 1; j <= 5; ++j) qf::SetIndex(row, j, selector::SlotOr(entry, j, ""));
        qf::SetIndex(list, i, row);
    }
    M(s, v::list) = list;
    M(s, v::w) = G(v::ob_calendar_course_selector_width) + V(5);
    M(s, v::h) = V(2) * ehm;
    M(s, v::dropdown_w) = M(s, v::w).get();
    M(s, v::dropdown_h) = big + V(3) * G(v::height_mid) + ehm + V(50);
    M(s, v::dropdown) = false;
    M(s, v::switch_user_id) = -4;
    M(s, v::sign_out_id) = -4;
    M(s, v::edit_account_name_id) = -4;
    M(s, v::account_name_text_id) = -4;
    M(s, v::surface) = -1;
    M(s, v::center_x) = V(M(s, v::w)) / V(2);
    M(s, v::center_y) = V(M(s, v::h)) + big / V(2) + V(10);
    M(s, v::surface_to_save) = -1;
    M(s, v::save_surface) = false;
    M(s, v::save_loading) = false;
    M(s, v::x_top) = 0;
}

QF_EVENT(ob_account_selector, Destroy, 0) {
    qf::Event s(__func__, self, other);
    selector::Release(s);
}

// The end of a room removes the selector without its Destroy: the same release runs here, or each
// visit would leave its surface and picture sprites behind.
QF_EVENT(ob_account_selector, CleanUp, 0) {
    qf::Event s(__func__, self, other);
    selector::Release(s);
}

QF_EVENT(ob_account_selector, Step, 0) {
    qf::Event s(__func__, self, other);
    if (!Is(M(s, v::dropdown)) || !selector::HasRow0(s)) return;
    const V forget = M(s, v::sign_out_id), rename = M(s, v::edit_account_name_id), swap = M(s, v::switch_user_id);
    const bool forgetPressed = selector::Live(s, forget) && Is(Of(forget, v::pressed));
    if (selector::Live(s, rename) && Is(Of(rename, v::pressed))) {
        // 1. The name line, the whole name selected so that typing replaces it.
        SetOf(rename, v::pressed, false);
        if (selector::Live(s, M(s, v::account_name_text_id))) return;
        const V line = bi::instance_create_layer(s, 0, 0, "la_11", ob_text_line);
        const V name = selector::Row0(s, 1, "");
        SetOf(line, v::w, V(M(s, v::w)) - V(20));
        SetOf(line, v::x, bi::floor(s, V(M(s, v::x)) + V(10)));
        SetOf(line, v::y, bi::floor(s, V(M(s, v::y)) + V(M(s, v::h)) + V(selector::kBig) + V(20)));
        SetOf(line, v::text_actual, name);
        SetOf(line, v::text_initial, "Your name...");
        SetOf(line, v::overrule_mouse_in_surface, true);
        SetOf(line, v::active, true);
        SetOf(line, v::cursor_position_1, 0);
        SetOf(line, v::cursor_position_2, bi::string_length(s, name));
        SetOf(line, v::draw_to_surface, SelfId(s));
        // Typing replaces the name alone: what was typed before, where no field took it, goes.
        qf::BuiltinSet(s, v::keyboard_string, "");
        M(s, v::account_name_text_id) = line;
        return;
    }
    if (selector::Live(s, swap) && Is(Of(swap, v::pressed))) {
        // 2. Back to the teacher, or another user: the name kept, the account closed.
        selector::StoreName(s);
        if (Is(G(v::loaded_student_from_teacher))) {
            APP_CALL(sc_return_to_teacher);
            return;
        }
        APP_CALL(sc_close_account_now);
        SetG(v::accounts, qf::NewArray());
        APP_CALL(sc_load_accounts_from_file);
        bi::room_goto(s, RoomLogin);
        return;
    }
    if (forgetPressed) {
        // 3. Forgetting removes the account's folder: asked first, carried out on "Yes".
        SetOf(forget, v::pressed, false);
        selector::StoreName(s);
        if (Exists(s, ob_window_question)) return;
        // The menu closes under the question: while it is open it takes every press, the
        // question's answers included.
        M(s, v::dropdown) = false;
        bi::event_user(s, 1);
        const V question = bi::instance_create_layer(s, 0, 0, "la_11", ob_window_question);
        qf::Ctx in = s;
        for (qf::With w(in, question); w.next();) {
            M(in, v::text) = "Forget this account on this computer? Its data stays on the server.";
            M(in, v::type) = "forget_account";
            SetOf(M(in, v::button_0), v::text, "Yes");
            SetOf(M(in, v::button_1), v::text, "No");
        }
        return;
    }
    // 4. The name line: the header follows the typing; the window's caption names the stored
    // name, so it waits until the line is left (committed and stored) or the panel closes.
    const V line = M(s, v::account_name_text_id);
    if (!selector::Live(s, line)) return;
    if (Is(Of(line, v::change))) {
        SetOf(line, v::change, false);
        if (!Text(Of(line, v::text_actual)).empty()) selector::SetRow0(s, 1, Of(line, v::text_actual));
    }
    if (!Is(Of(line, v::active))) {
        // A name confirmed by leaving the line is stored at once, not at some later action.
        selector::StoreName(s);
        APP_CALL(sc_save_account);
    }
}

// User event 0: the panel opens with its buttons; a teacher in a student's account may not forget it.
QF_EVENT(ob_account_selector, Other, 10) {
    qf::Event s(__func__, self, other);
    const V A = G(v::accent), P = G(v::primary);
    const bool teacherInStudent = Is(G(v::loaded_student_from_teacher));
    M(s, v::switch_user_id) =
        selector::NewButton(s, teacherInStudent ? "Return to teacher account" : "Switch Users", A, V());
    if (!teacherInStudent) M(s, v::sign_out_id) = selector::NewButton(s, "Forget account", P, A);
    M(s, v::edit_account_name_id) = selector::NewButton(s, "Change name", P, A);
    bi::event_user(s, 2);
}

// User event 1: the panel closes; a name being typed is committed and stored.
QF_EVENT(ob_account_selector, Other, 11) {
    qf::Event s(__func__, self, other);
    for (const qf::Var* field : {&v::switch_user_id, &v::sign_out_id, &v::edit_account_name_id}) {
        if (selector::Live(s, M(s, *field))) bi::instance_destroy(s, M(s, *field));
        M(s, *field) = -4;
    }
    if (!selector::Live(s, M(s, v::account_name_text_id)) || !selector::HasRow0(s)) return;
    selector::StoreName(s);
    APP_CALL(sc_save_account);
}

// User event 2: the panel's widgets placed under the header.
QF_EVENT(ob_account_selector, Other, 12) {
    qf::Event s(__func__, self, other);
    const V sx = M(s, v::x), sy = M(s, v::y), sw = M(s, v::w), sh = M(s, v::h), dh = M(s, v::dropdown_h);
    const V big(selector::kBig), ehm = G(v::event_height_max), hm = G(v::height_mid);
    M(s, v::center_x) = sw / V(2);
    auto centred = [&](const V& id) { return bi::floor(s, sx + bi::floor(s, (sw - Of(id, v::w)) / V(2))); };
    const V swap = M(s, v::switch_user_id), forget = M(s, v::sign_out_id), rename = M(s, v::edit_account_name_id);
    if (selector::Live(s, swap)) {
        SetOf(swap, v::x, centred(swap));
        SetOf(swap, v::y, bi::floor(s, sy + sh + big + ehm + V(30)));
    }
    if (selector::Live(s, forget)) {
        SetOf(forget, v::x, centred(forget));
        SetOf(forget, v::y, bi::floor(s, sy + sh + dh - Of(forget, v::h) - V(5)));
    }
    if (selector::Live(s, rename)) {
        SetOf(rename, v::x, centred(rename));
        SetOf(rename, v::y, bi::floor(s, sy + sh + dh - Of(rename, v::h) - hm - V(10)));
    }
    const V line = M(s, v::account_name_text_id);
    if (selector::Live(s, line)) {
        SetOf(line, v::w, sw - V(20));
        SetOf(line, v::x, bi::floor(s, sx + V(10)));
        SetOf(line, v::y, bi::floor(s, sy + sh + big + V(20)));
    }
}

// Image loaded: only the load of the picture now chosen counts. A failed one gives the default
// picture back and stops the ring.
QF_EVENT(ob_account_selector, Other, 60) {
    qf::Event s(__func__, self, other);
    if (!selector::HasRow0(s)) return;
    const V load = qf::BuiltinGet(s, v::async_load);
    const V sprite = selector::Row0(s, 0, sp_profile_default);
    if (sprite == V(sp_profile_default) || bi::ds_map_find_value(s, load, "id") != sprite) return;
    const double status = Num(bi::ds_map_find_value(s, load, "status"));
    if (status >= 0) {
        selector::SetAccount0(0, true);
        M(s, v::save_surface) = true;
        M(s, v::save_loading) = false;
    } else if (status < 0) {
        if (Is(ab::sprite_exists(s, sprite))) ab::sprite_delete(s, sprite);
        selector::SetRow0(s, 0, sp_profile_default);
        M(s, v::save_loading) = false;
    }
}

// A press anywhere: on the header it opens or closes the panel; outside the open panel it closes
// it; on the large picture it asks for a new one.
QF_EVENT(ob_account_selector, Mouse, 53) {
    qf::Event s(__func__, self, other);
    // A question or a notice takes the press, and so does an open menu of the menu bar.
    if (DialogOpen(s) || FieldOr(s, ob_toolbar_text, v::selected_1, -1) != V(-1)) return;
    const V mx = MouseX(s), my = MouseY(s), x = M(s, v::x), y = M(s, v::y), w = M(s, v::w), h = M(s, v::h);
    const V top = M(s, v::x_top);
    if (mx >= top && mx <= x + w && my >= y && my <= y + h) {
        M(s, v::dropdown) = !Is(M(s, v::dropdown));
        bi::event_user(s, Is(M(s, v::dropdown)) ? 0 : 1);
        return;
    }
    if (!Is(M(s, v::dropdown))) return;
    if (PointIn(mx, my, x, y + h, w, M(s, v::dropdown_h))) {
        if (selector::OverBigPicture(s) && selector::HasRow0(s))
            APP_CALL(sc_get_open_filename, "Image|*.jpg;*.png", "", true);
        return;
    }
    M(s, v::dropdown) = false;
    bi::event_user(s, 1);
}

// Draw Begin: a picture that has loaded is stored as the account's; then, while open, the panel
// (frame, large picture, ring, badge, greeting) rendered into the surface the widgets paint into.
QF_EVENT(ob_account_selector, Draw, 72) {
    qf::Event s(__func__, self, other);
    if (!selector::HasRow0(s)) return;
    const V big(selector::kBig), P = G(v::primary), A = G(v::accent), H = G(v::alpha_highlight);
    const V ehm = G(v::event_height_max);
    if (Is(M(s, v::save_surface))) {
        // A. The picture as the raw pixels of a 100 x 100 surface in "profile.png".
        M(s, v::save_surface) = false;
        if (!Is(bi::surface_exists(s, M(s, v::surface_to_save))))
            M(s, v::surface_to_save) = bi::surface_create(s, big, big);
        const V target = M(s, v::surface_to_save);
        bi::surface_set_target(s, target);
        bi::draw_set_alpha(s, 1);
        bi::draw_clear_alpha(s, P, 0);
        ab::draw_sprite_stretched(s, selector::Row0(s, 0, sp_profile_default), 0, 0, 0, big, big);
        bi::surface_reset_target(s);
        const V buffer = ab::buffer_create(s, 1, 1, 1);
        ab::buffer_get_surface(s, buffer, target, 0);
        bi::buffer_save(s, buffer, Cat(At(At(G(v::accounts), 0), 3), G(v::slash), "profile.png"));
        bi::buffer_delete(s, buffer);
        bi::surface_free(s, target);
        selector::SetAccount0(0, true);
        M(s, v::surface_to_save) = -1;
        APP_CALL(sc_save_image);
        APP_CALL(sc_save_account);
    }
    if (!Is(M(s, v::dropdown))) return;
    // B. The panel.
    const V w = M(s, v::w), h = M(s, v::h), dh = M(s, v::dropdown_h);
    const V cx = M(s, v::center_x), cy = M(s, v::center_y), half = big / V(2);
    if (!Is(bi::surface_exists(s, M(s, v::surface)))) M(s, v::surface) = bi::surface_create(s, w + V(1), h + dh + V(1));
    // Rendered when what it shows changed (while a picture loads, its ring turns at every frame);
    // the buttons and the name line copy themselves into it after each render.
    PictureKey key;
    key << M(s, v::surface) << w << h << dh << cx << cy << P << A << H << G(v::primary_inverse) << ehm
        << selector::Picture(s) << V(double(qf::SpriteEdits())) << M(s, v::save_loading)
        << V(selector::OverBigPicture(s)) << V(selector::Live(s, M(s, v::account_name_text_id)))
        << selector::Row0(s, 1, Literal("")) << G(v::font_button_bold) << G(v::font_main);
    if (SameKey(s, std::move(key)) && !Is(M(s, v::save_loading))) return;
    NoteOwnerRendered(s);
    bi::surface_set_target(s, M(s, v::surface));
    bi::draw_clear_alpha(s, P, 0);
    auto fill = [&](const V& colour, const V& alpha, const V& x1, const V& y1, const V& x2, const V& y2) {
        bi::draw_set_colour(s, colour);
        bi::draw_set_alpha(s, alpha);
        bi::draw_rectangle(s, x1, y1, x2, y2, false);
        bi::draw_set_alpha(s, 1);
    };
    fill(A, H, 0, h, w, h + dh);
    fill(P, 1, 0, h, w, h + h / V(2));
    bi::draw_sprite_stretched_ext(s, sp_shape_masks, 3, w - h + V(1), h, h, h, P, 1);
    bi::draw_sprite_stretched_ext(s, sp_shape_masks, 3, w - h + V(1), h, h, h, A, H);
    fill(P, 1, 0, h + h / V(2) + V(1), w, h + dh);
    bi::draw_set_colour(s, A);
    bi::draw_circle(s, w - h / V(2), h + h / V(2) - V(1), h / V(2), true);
    fill(P, 1, w - h, h, w - h / V(2), V(2) * h);
    fill(P, 1, w - h, h + h / V(2), w, V(2) * h);
    bi::draw_set_colour(s, A);
    bi::draw_line(s, 0, h, w - h / V(2), h);
    bi::draw_line(s, w, h + h / V(2) - V(1), w, h + dh);
    bi::draw_line(s, 0, h + dh, w, h + dh);
    // The large picture as a disc in the accent ring.
    const V px = cx - half + V(1), py = cy - half + V(1);
    ab::draw_sprite_stretched(s, selector::Picture(s), 0, px, py, big, big);
    bi::draw_sprite_stretched_ext(s, sp_shape_masks, 4, px, py, big, big, P, 1);
    bi::draw_set_colour(s, A);
    for (double r = 0; r < 3; r += 0.7) bi::draw_circle(s, cx, cy, half + V(r), true);
    if (Is(M(s, v::save_loading))) {
        const V scale = (big + V(4)) / V(256);
        selector::DrawRing(s, cx + V(1), cy + V(1), scale);
    }
    // The badge that tells the picture can be changed.
    bi::draw_set_colour(s, selector::OverBigPicture(s) ? bi::merge_colour(s, P, A, V(2) * H) : P);
    bi::draw_rectangle(s, cx + half - ehm - V(2), cy + half - ehm - V(1), cx + half, cy + half + V(1), false);
    bi::draw_sprite_stretched_ext(s, sp_edit_badge, 0, cx + half - ehm, cy + half - ehm, ehm, ehm,
                                  G(v::primary_inverse), 1);
    if (!selector::Live(s, M(s, v::account_name_text_id))) {
        // The greeting, by the first word of the name.
        const V name = Cat(selector::Row0(s, 1, ""), " ");
        bi::draw_set_halign(s, 1);
        bi::draw_set_font(s, G(v::font_button_bold));
        bi::draw_set_colour(s, G(v::primary_inverse));
        bi::draw_text(s, bi::floor(s, w / V(2)), bi::floor(s, h + big + V(20)),
                      Cat("Hi, ", bi::string_copy(s, name, 1, bi::string_pos(s, " ", name) - V(1))));
        bi::draw_set_font(s, G(v::font_main));
    }
    bi::draw_set_halign(s, 0);
    bi::surface_reset_target(s);
}

// Draw End: the header (small picture, ring, button body, name) in the room, then the open panel.
QF_EVENT(ob_account_selector, Draw, 73) {
    qf::Event s(__func__, self, other);
    if (!selector::HasRow0(s)) return;
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w), h = M(s, v::h), ehm = G(v::event_height_max);
    const V P = G(v::primary), A = G(v::accent), H = G(v::alpha_highlight);
    M(s, v::x_top) = x + V(2) * ehm + V(10);
    const V top = M(s, v::x_top);
    ab::draw_sprite_stretched(s, selector::Picture(s), 0, x + w - h, y, h + V(1), h + V(1));
    if (Is(M(s, v::save_loading))) selector::DrawRing(s, x + w - h / V(2), y + h / V(2), (h + V(1)) / V(256));
    bi::draw_set_colour(s, A);
    const V mx = MouseX(s), my = MouseY(s);
    const bool hovered = mx >= top && mx <= x + w && my >= y && my <= y + h &&
                         FieldOr(s, ob_toolbar_text, v::selected_1, -1) == V(-1) &&
                         !Is(G(v::loaded_student_from_teacher));
    if (hovered) bi::draw_set_alpha(s, V(1) - V(2) * H);
    bi::draw_rectangle(s, top, y, x + w - h, y + h, false);
    bi::draw_sprite_stretched_ext(s, sp_shape_masks, 2, x + w - h, y, h + V(1), h + V(1), P, 1);
    bi::draw_sprite_stretched_ext(s, sp_shape_masks, 2, x + w - h, y, h + V(1), h + V(1), A, ab::draw_get_alpha(s));
    bi::draw_set_alpha(s, 1);
    bi::draw_sprite_stretched_ext(s, sp_shape_masks, 3, x + w - h, y, h + V(1), h + V(1), P, 1);
    bi::draw_sprite_stretched_ext(s, sp_shape_masks, 3, x + w - h, y, h + V(1), h + V(1), A, H);
    bi::draw_set_colour(s, selector::InkOn(s, A));
    bi::draw_set_valign(s, 1);
    const V font = G(v::font_button);
    bi::draw_set_font(s, font);
    bi::draw_text(s, bi::floor(s, x + V(2) * ehm + V(15)), bi::floor(s, y + h / V(2)),
                  selector::ClippedName(s, selector::Row0(s, 1, Literal("")), w - h - V(10) - (top - x), font));
    bi::draw_set_valign(s, 0);
    bi::draw_set_font(s, G(v::font_main));
    if (Is(M(s, v::dropdown)) && Is(bi::surface_exists(s, M(s, v::surface)))) {
        bi::draw_surface(s, M(s, v::surface), x, y);
        te::DrawCaretsOver(s, x, y, x + w, y + h + V(M(s, v::dropdown_h)));
    }
}
