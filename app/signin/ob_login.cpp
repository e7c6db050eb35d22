// ob_login, the sign-in screen: stored accounts, the sign-in, registration and account-created
// forms, their buttons read once a step, the clicks on the account rows and the picture, Tab and
// Enter. The panel is drawn in ob_login_draw.cpp.
#include "app/signin/SignIn.h"

#include "app/ui/Layout.h"
#include "app/ui/Widget.h"

#include <cmath>

#include "app/server/Protocol.h"
#include "app/server/Replies.h"

using namespace app;
using signin::kBrand;
using signin::kDefaultAvatar;
namespace ib = app::signin::bi;
namespace iv = app::signin::v;

namespace app::signin {
namespace bi {
#define SIGNIN_DEFINE_BUILTIN(n) qf::Builtin<> n{#n};
SIGNIN_BUILTINS(SIGNIN_DEFINE_BUILTIN)
#undef SIGNIN_DEFINE_BUILTIN
} // namespace bi
namespace v {
#define SIGNIN_DEFINE_VAR(n) qf::Var n{#n};
SIGNIN_VARS(SIGNIN_DEFINE_VAR)
#undef SIGNIN_DEFINE_VAR
} // namespace v
} // namespace app::signin

namespace login_events {

// The longest e-mail address mail can carry, and the server takes: the address field holds that
// much, so that no address is cut short and then refused as invalid.
constexpr int kLongestAddress = 254;

V Widget(const qf::Ctx& c, int object) {
    return bi::instance_create_layer(c, 0, 0, "la_10", object);
}
// A sign-in waits for the server (the controller's alarm 1 runs down).
bool SignInWaiting() {
    return AlarmOf(ob_persistent, 1) > V(0);
}
bool IsPicture(const qf::Ctx& c, const V& sprite) {
    return sprite != V(-1) && sprite != V(kDefaultAvatar) && !sprite.undefined() && Is(ib::sprite_exists(c, sprite));
}
void Show(const qf::Ctx& c, const char* title, const std::string& text) {
    Notice(c, title, V(text.c_str()));
}
V Field(const qf::Ctx& c, const qf::Var& widget, const qf::Var& field) {
    return Of(M(c, widget), field);
}
void SetField(const qf::Ctx& c, const qf::Var& widget, const qf::Var& field, const V& value) {
    SetOf(M(c, widget), field, value);
}
// Reads and clears a button's flag.
bool Take(const qf::Ctx& c, const qf::Var& widget) {
    if (!Is(Field(c, widget, v::pressed))) return false;
    SetField(c, widget, v::pressed, false);
    return true;
}
// Enter presses a button as its own click does: not while it is disabled.
void Press(const qf::Ctx& c, const qf::Var& widget) {
    if (!Is(Field(c, widget, v::disabled))) SetField(c, widget, v::pressed, true);
}
} // namespace login_events
using namespace login_events;

namespace app::signin {
// (No way to make the sprite gives the default avatar too.)
V RowPicture(const qf::Ctx& c, const V& file) {
    qf::Ctx s = c;
    if (!Is(APP_CALL(sc_file_exists, file))) return kDefaultAvatar;
    V buffer = app::bi::buffer_load(s, file);
    if (buffer.undefined() || buffer < V(0)) return kDefaultAvatar;
    V sprite = kDefaultAvatar;
    if (app::bi::buffer_get_size(s, buffer) == V(40000)) {
        V surface = app::bi::surface_create(s, 100, 100);
        if (!surface.undefined() && surface >= V(0)) {
            app::bi::buffer_set_surface(s, buffer, surface, 0);
            V made = app::bi::sprite_create_from_surface(s, surface, 0, 0, 100, 100, false, false, 0, 0);
            if (!made.undefined() && made >= V(0)) sprite = made;
            app::bi::surface_free(s, surface);
        }
    }
    app::bi::buffer_delete(s, buffer);
    return sprite;
}

void RefreshRowPicture(const qf::Ctx& c, V row, const V& file) {
    qf::Ctx s = c;
    if (!Is(APP_CALL(sc_file_exists, file))) return;
    const V old = At(row, 0);
    qf::SetIndex(row, 0, RowPicture(s, file));
    if (IsPicture(s, old)) ib::sprite_delete(s, old);
}
} // namespace app::signin

QF_EVENT(ob_login, Create, 0) {
    qf::Event s(__func__, self, other);
    // 1-3. Caption, fields, circle precision.
    bi::window_set_caption(s, "The Tidewell");
    M(s, v::mode) = 0;
    M(s, v::image) = -1;
    M(s, v::surface_to_save) = -1;
    M(s, v::center_x) = 0;
    M(s, v::center_y) = 0;
    M(s, v::save_loading) = false;
    M(s, v::login_index) = -1;
    M(s, v::teacher_login_username) = "";
    M(s, v::teacher_login_password) = "";
    M(s, iv::login_sent_email) = "";
    M(s, iv::login_sent_password) = "";
    bi::draw_set_circle_precision(s, 64);
    // 4. One row per stored account, and two refresh downloads for each.
    M(s, v::list) = 0;
    V accounts = G(v::accounts);
    V rows = qf::NewArray();
    V downloads = Of(V(ob_persistent), v::list_of_downloads_login);
    for (int i = 0; i < qf::Length(accounts); ++i) {
        V entry = At(accounts, i);
        V identity = Cat(At(entry, 3), "(", At(entry, 4), ")");
        V folder = At(entry, 3) + G(v::slash);
        bi::ds_list_add(s, downloads,
                        bi::http_get_file(s, Url_AccountFile(identity, "profile.img"), folder + V("profile_temp.img")));
        bi::ds_list_add(
            s, downloads,
            bi::http_get_file(s, Url_AccountFile(identity, "account.info"), folder + V("account_temp.info")));
        V row = qf::NewArray();
        qf::SetIndex(row, 0, Is(At(entry, 0)) ? signin::RowPicture(s, folder + V("profile.png")) : V(kDefaultAvatar));
        for (int k = 1; k <= 5; ++k) qf::SetIndex(row, k, At(entry, k));
        qf::SetIndex(rows, i, row);
    }
    if (qf::Length(rows) > 0) M(s, v::list) = rows;
    // 5. The panel's shape: as many rows as the room has room for.
    M(s, v::radius) = 130;
    const int shown = signin::RowsShown(qf::Length(rows), Num(RoomHeight(s)), 130, Num(G(v::event_height_max)));
    M(s, iv::rows_shown) = shown;
    M(s, v::h_offset) = signin::HalfLength(shown, 130, Num(G(v::event_height_max)));
    // 6. The widgets, each set after its own Create.
    const V R = M(s, v::radius), inverse = G(v::primary_inverse);
    auto line = [&](const qf::Var& field, const V& w, const char* initial, int maximum, bool password) {
        V id = Widget(s, ob_text_line);
        M(s, field) = id;
        SetOf(id, v::w, w);
        SetOf(id, v::color_accent, kBrand);
        SetOf(id, v::color_text, inverse);
        if (password) SetOf(id, v::type, "password");
        SetOf(id, v::text_initial, initial);
        SetOf(id, v::maximum_characters, maximum);
    };
    auto button = [&](const qf::Var& field, const V& w, const char* text, bool plain) {
        V id = Widget(s, ob_button);
        M(s, field) = id;
        SetOf(id, v::w, w);
        SetOf(id, v::h, G(v::height_mid));
        SetOf(id, v::text, text);
        if (plain) {
            SetOf(id, v::font, G(v::font_main));
            SetOf(id, v::color, G(v::primary));
            SetOf(id, v::color_background, kBrand);
        } else {
            SetOf(id, v::color, kBrand);
        }
    };
    line(v::username_id, 210, "Email", kLongestAddress, false);
    SetField(s, v::username_id, v::active, true);
    line(v::password_id, 200, "Password", 30, true);
    M(s, v::password_info_id) = Widget(s, ob_info);
    SetField(s, v::password_info_id, v::description,
             "At least 6 characters. Can be any combination of numbers and letters symbols except for '&', '=', "
             "and '+'.");
    SetField(s, v::password_info_id, v::color, inverse);
    button(v::login_id, R / V(1.5), "Login", false);
    button(v::new_id, R / V(1.5), "Register", true);
    button(v::forgot_id, 0, "Forgot password", true);
    SetField(s, v::forgot_id, v::w, ib::string_width(s, "Forgot password") + G(v::event_height_max));
    line(v::first_name_id, bi::floor(s, R * V(1.5)), "First name", 40, false);
    SetField(s, v::first_name_id, v::active, true);
    line(v::last_name_id, bi::floor(s, R * V(1.7)), "Last name (optional)", 40, false);
    line(v::password_repeat_id, bi::floor(s, R * V(1.65)), "Repeat password", 30, true);
    button(v::create_id, R / V(1.1), "Create User", false);
    // The caption in the button's font is about as wide as that width, and would touch both of
    // its edges: the button grows to keep the margin the "Forgot password" button has.
    ib::draw_set_font(s, G(v::font_button));
    SetField(s, v::create_id, v::w,
             bi::max(s, R / V(1.1), ib::string_width(s, "Create User") + G(v::event_height_max)));
    ib::draw_set_font(s, G(v::font_main));
    // In the main font too: in the button's own font the caption is wider than the button, which
    // cuts its last letter, and a wider button would cut into the disc's ring.
    button(v::login_instead_id, R, "Login instead", true);
    button(v::finish_id, bi::floor(s, R / V(1.9)), "Finish", false);
    // 7-10. The mode's widgets, the scrollbar, the layout.
    bi::event_user(s, 0);
    M(s, v::scrollbar_id) = Widget(s, ob_scrollbar);
    if (qf::Length(accounts) < 15) bi::instance_deactivate_object(s, M(s, v::scrollbar_id));
    APP_CALL(sc_rm_login_arrange_objects);
    M(s, v::username_hold_for_google) = "";
}

// The picture surface, and every row picture and chosen picture made on this visit.
QF_EVENT(ob_login, Destroy, 0) {
    qf::Event s(__func__, self, other);
    if (Is(bi::surface_exists(s, M(s, v::surface_to_save)))) bi::surface_free(s, M(s, v::surface_to_save));
    V rows = M(s, v::list);
    for (int i = 0; i < qf::Length(rows); ++i)
        if (IsPicture(s, At(At(rows, i), 0))) ib::sprite_delete(s, At(At(rows, i), 0));
    if (IsPicture(s, M(s, v::image))) ib::sprite_delete(s, M(s, v::image));
}

// One step after Finish: the new account is saved and opened.
QF_EVENT(ob_login, Alarm, 0) {
    qf::Event s(__func__, self, other);
    APP_CALL(sc_save_account);
    APP_CALL(sc_save_image);
    APP_CALL(sc_load_account);
    APP_CALL(sc_load_image);
}

QF_EVENT(ob_login, Alarm, 1) {
    qf::Event s(__func__, self, other);
    SetField(s, v::create_id, v::disabled, false);
    SetField(s, v::login_instead_id, v::disabled, false);
}

QF_EVENT(ob_login, Step, 0) {
    qf::Event s(__func__, self, other);
    const V mode = M(s, v::mode);
    if ((mode == V(0) || mode == V(1)) && SignInWaiting()) {
        // A sign-in is on its way: what is pressed meanwhile is dropped unread.
        for (const qf::Var* b : {&v::login_id, &v::forgot_id, &v::new_id, &v::create_id, &v::login_instead_id})
            Take(s, *b);
        return;
    }
    const V email = Field(s, v::username_id, v::text_actual), password = Field(s, v::password_id, v::text_actual);
    if (mode == V(0)) {
        if (Take(s, v::login_id)) {
            signin::Outcome o = signin::CheckLogin(s, email, password, M(s, v::teacher_login_username),
                                                   M(s, v::teacher_login_password));
            if (o.kind == signin::Outcome::kOpenStored) {
                bi::event_user(s, 1);
            } else if (o.kind == signin::Outcome::kSend) {
                M(s, iv::login_sent_email) = email;
                M(s, iv::login_sent_password) = password;
                SetAlarmOf(ob_persistent, 1, 30000);
                SetOf(V(ob_persistent), v::login_wait_identity, Cat(email, "(", password, ")"));
                SetOf(V(ob_persistent), iv::login_request_id, Post(s, kPathLogin, o.body));
            } else {
                Show(s, o.title.c_str(), o.text);
            }
        } else if (Take(s, v::forgot_id)) {
            signin::Outcome o = signin::CheckForgot(s, email);
            if (o.kind == signin::Outcome::kSendAndNotice) Post(s, kPathLogin, o.body);
            Show(s, o.title.c_str(), o.text);
        } else if (Take(s, v::new_id)) {
            signin::Outcome o = signin::CheckRegister(s, email, password);
            if (o.kind == signin::Outcome::kToRegistration) {
                M(s, v::mode) = 1;
                bi::event_user(s, 0);
            } else {
                Show(s, o.title.c_str(), o.text);
            }
        }
    } else if (mode == V(1)) {
        if (Take(s, v::create_id)) {
            signin::Outcome o = signin::CheckCreate(s, email, password, Field(s, v::first_name_id, v::text_actual),
                                                    Field(s, v::last_name_id, v::text_actual),
                                                    Field(s, v::password_repeat_id, v::text_actual));
            if (o.kind == signin::Outcome::kSend) {
                SetField(s, v::create_id, v::disabled, true);
                SetField(s, v::login_instead_id, v::disabled, true);
                SetAlarm(s, 1, 300);
                Post(s, kPathLogin, o.body);
            } else {
                Show(s, o.title.c_str(), o.text);
            }
        } else if (Take(s, v::login_instead_id)) {
            M(s, v::mode) = 0;
            bi::event_user(s, 0);
        }
    } else if (mode == V(2) && Take(s, v::finish_id)) {
        // Finish: the new account becomes entry 0 and is opened next step.
        V accounts = G(v::accounts);
        const int n = qf::Length(accounts);
        if (n == 0) accounts = qf::NewArray();
        const V last = Field(s, v::last_name_id, v::text_actual);
        V name = Field(s, v::first_name_id, v::text_actual);
        if (!Text(last).empty()) name = Cat(name, " ", last);
        V entry = qf::NewArray();
        const V slots[] = {V(false), name, V(true), email, password, V(true)};
        for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
        qf::SetIndex(accounts, n, entry);
        SetG(v::accounts, accounts);
        Accounts_SwapWithFirst(n);
        if (M(s, v::image) != V(-1)) {
            V first = At(G(v::accounts), 0);
            qf::SetIndex(first, 0, true);
            // The surface may have been lost with the device: draw the picture into it again.
            if (!Is(bi::surface_exists(s, M(s, v::surface_to_save))) && IsPicture(s, M(s, v::image))) {
                M(s, v::surface_to_save) = bi::surface_create(s, 100, 100);
                ib::surface_set_target(s, M(s, v::surface_to_save));
                ib::draw_clear_alpha(s, G(v::primary), 0);
                ib::draw_sprite_stretched(s, M(s, v::image), -1, 0, 0, 100, 100);
                ib::surface_reset_target(s);
            }
            V buffer = ib::buffer_create(s, 1, 1, 1);
            ib::buffer_get_surface(s, buffer, M(s, v::surface_to_save), 0);
            bi::buffer_save(s, buffer, At(first, 3) + G(v::slash) + V("profile.png"));
            bi::buffer_delete(s, buffer);
            if (IsPicture(s, M(s, v::image))) ib::sprite_delete(s, M(s, v::image));
            M(s, v::image) = -1;
            APP_CALL(sc_save_image);
            APP_CALL(sc_save_account);
        }
        bi::instance_destroy(s, ob_calendar);
        SetAlarm(s, 0, 1);
    }
}

QF_EVENT(ob_login, Other, 5) {
    qf::Event s(__func__, self, other);
    bi::draw_set_circle_precision(s, 64);
}

// User event 0: only the current form's widgets stay active.
QF_EVENT(ob_login, Other, 10) {
    qf::Event s(__func__, self, other);
    const V me = qf::BuiltinGet(s, v::id);
    qf::Ctx in = s;
    for (qf::With w(in, V(-3)); w.next();) {
        if (qf::BuiltinGet(in, v::id) == me || Is(qf::BuiltinGet(in, v::persistent))) continue;
        if (qf::BuiltinGet(in, v::object_index) == V(ob_checkboxgrid)) continue;
        bi::instance_deactivate_object(in, qf::BuiltinGet(in, v::id));
    }
    const V mode = M(s, v::mode);
    std::initializer_list<const qf::Var*> none{};
    std::initializer_list<const qf::Var*> zero{&v::username_id, &v::password_id, &v::password_info_id,
                                               &v::login_id,    &v::new_id,      &v::forgot_id};
    std::initializer_list<const qf::Var*> one{&v::first_name_id, &v::last_name_id, &v::password_repeat_id,
                                              &v::create_id, &v::login_instead_id};
    std::initializer_list<const qf::Var*> two{&v::finish_id};
    const auto& shown = mode == V(0) ? zero : mode == V(1) ? one : mode == V(2) ? two : none;
    for (const qf::Var* field : shown) bi::instance_activate_object(s, M(s, *field));
}

// User event 1: the stored account at login_index opens.
QF_EVENT(ob_login, Other, 11) {
    qf::Event s(__func__, self, other);
    const int index = M(s, v::login_index).get().i32();
    if (index != 0) Accounts_SwapWithFirst(index);
    bi::instance_destroy(s, ob_calendar);
    V entry = At(G(v::accounts), 0);
    if (Is(bi::os_is_network_connected(s))) {
        SetOf(V(ob_persistent), iv::login_request_id, APP_CALL(sc_download, Cat(At(entry, 3), "(", At(entry, 4), ")")));
        SetAlarmOf(ob_persistent, 1, 30000);
    } else {
        APP_CALL(sc_load_account);
        APP_CALL(sc_load_image);
    }
}

// Click: a stored row, or in the account-created form the picture.
QF_EVENT(ob_login, Other, 21) {
    qf::Event s(__func__, self, other);
    if (signin::QuestionOrNoticeOpen(s) || SignInWaiting()) return;
    const double mx = Num(MouseX(s)), my = Num(MouseY(s));
    const double W = Num(RoomWidth(s)), H = Num(RoomHeight(s)), R = Num(M(s, v::radius));
    const double h = Num(M(s, v::h_offset)), e = Num(G(v::event_height_max));
    if (M(s, v::mode) != V(2)) {
        if (Is(Field(s, v::create_id, v::disabled))) return;
        const V rows = M(s, v::list);
        const int shown = std::min(qf::Length(rows), M(s, iv::rows_shown).get().i32());
        for (int i = 0; i < shown; ++i) {
            const double top = H / 2 - h + i * 2 * e + i * 10;
            if (!(mx >= W / 2 - R && mx <= W / 2 + R && my >= top && my <= top + 2 * e)) continue;
            M(s, v::login_index) = i;
            V entry = At(G(v::accounts), i);
            if (Is(At(entry, 2))) {
                bi::event_user(s, 1);
            } else {
                SetField(s, v::username_id, v::text_actual, At(entry, 3));
                SetField(s, v::username_id, v::update, true);
                SetField(s, v::password_id, v::text_actual, "");
                SetField(s, v::password_id, v::update, true);
                SetField(s, v::password_id, v::active, true);
                // The password starts empty, as a press on the field starts it: what was typed
                // while no field took it (on this screen or the last) would come first in it.
                qf::BuiltinSet(s, iv::keyboard_string, "");
                M(s, v::teacher_login_username) = At(entry, 3);
                M(s, v::teacher_login_password) = At(entry, 4);
            }
            return;
        }
        return;
    }
    const double cx = Num(M(s, v::center_x)), cy = Num(M(s, v::center_y));
    if (mx >= cx - 50 && mx <= cx + 50 && my >= cy - 50 && my <= cy + 50)
        APP_CALL(sc_get_open_filename, "Image|*.jpg;*.png", "", true);
}

// Image Loaded: only the load of the picture now chosen counts; a failed one gives Finish back.
QF_EVENT(ob_login, Other, 60) {
    qf::Event s(__func__, self, other);
    V load = qf::BuiltinGet(s, v::async_load);
    if (bi::ds_map_find_value(s, load, "id") != V(M(s, v::image))) return;
    const double status = Num(bi::ds_map_find_value(s, load, "status"));
    if (status < 0) {
        if (IsPicture(s, M(s, v::image))) ib::sprite_delete(s, M(s, v::image));
        M(s, v::image) = -1;
    } else if (!(status >= 0)) {
        return;
    }
    SetField(s, v::finish_id, v::disabled, false);
    M(s, v::save_loading) = false;
}

// Tab: focus forward through the form's fields, never wrapping.
QF_EVENT(ob_login, KeyPress, 9) {
    qf::Event s(__func__, self, other);
    if (signin::QuestionOrNoticeOpen(s) || SignInWaiting()) return;
    const V mode = M(s, v::mode);
    auto move = [&](const qf::Var& from, const qf::Var& to) {
        if (!Is(Field(s, from, v::active))) return false;
        SetField(s, from, v::active, false);
        SetField(s, to, v::active, true);
        return true;
    };
    if (mode == V(0))
        move(v::username_id, v::password_id);
    else if (mode == V(1) && !move(v::first_name_id, v::last_name_id))
        move(v::last_name_id, v::password_repeat_id);
}

// Enter: the current form's main button, unless a dialog is open or a sign-in waits.
QF_EVENT(ob_login, KeyPress, 13) {
    qf::Event s(__func__, self, other);
    if (signin::QuestionOrNoticeOpen(s) || SignInWaiting()) return;
    const V mode = M(s, v::mode);
    if (mode == V(0))
        Press(s, v::login_id);
    else if (mode == V(1))
        Press(s, v::create_id);
    else if (mode == V(2))
        Press(s, v::finish_id);
}
