// ob_login, the sign-in screen, in the form its neighbours rely on until the screen itself is
// built: its fields, its widgets as records, the saved-account rows and their refresh downloads.
#include "app/Planner.h"

#include "app/server/Protocol.h"

using namespace app;

namespace {
// Until the screen is laid out its buttons are records: hidden, so that none draws or takes a click
// at the room's corner.
V Widget(const qf::Ctx& c, int object) {
    V id = bi::instance_create_layer(c, 0, 0, "la_10", object);
    if (object == ob_button) SetOf(id, v::disabled, true);
    return id;
}
} // namespace

QF_EVENT(ob_login, Create, 0) {
    qf::Event s(__func__, self, other);
    // 1-3. Caption and fields.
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
    bi::draw_set_circle_precision(s, 64);
    // 4. One row per saved account, and two refresh downloads for each.
    M(s, v::list) = 0;
    V accounts = G(v::accounts);
    V rows = V(0);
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
        // The default avatar until the screen itself draws pictures.
        V row = qf::NewArray();
        V picture = V(2);
        qf::SetIndex(row, 0, picture);
        for (int k = 1; k <= 5; ++k) qf::SetIndex(row, k, At(entry, k));
        qf::SetIndex(rows, i, row);
    }
    M(s, v::list) = rows;
    // 5. The panel's shape.
    M(s, v::radius) = 130;
    M(s, v::h_offset) = 0;
    if (qf::Length(rows) >= 1)
        M(s, v::h_offset) = (V(130) + V(qf::Length(rows)) * (V(2) * G(v::event_height_max) + V(10))) / V(2);
    // 6. The widgets, as records.
    M(s, v::username_id) = Widget(s, ob_text_line);
    M(s, v::password_id) = Widget(s, ob_text_line);
    M(s, v::password_info_id) = Widget(s, ob_info);
    M(s, v::login_id) = Widget(s, ob_button);
    M(s, v::new_id) = Widget(s, ob_button);
    M(s, v::forgot_id) = Widget(s, ob_button);
    M(s, v::first_name_id) = Widget(s, ob_text_line);
    M(s, v::last_name_id) = Widget(s, ob_text_line);
    M(s, v::password_repeat_id) = Widget(s, ob_text_line);
    M(s, v::create_id) = Widget(s, ob_button);
    M(s, v::login_instead_id) = Widget(s, ob_button);
    M(s, v::finish_id) = Widget(s, ob_button);
    SetOf(M(s, v::username_id), v::text_initial, "Email");
    SetOf(M(s, v::username_id), v::maximum_characters, 40);
    SetOf(M(s, v::username_id), v::active, true);
    SetOf(M(s, v::password_id), v::text_initial, "Password");
    SetOf(M(s, v::password_id), v::type, "password");
    SetOf(M(s, v::password_id), v::maximum_characters, 30);
    SetOf(M(s, v::login_id), v::text, "Login");
    SetOf(M(s, v::new_id), v::text, "Register");
    SetOf(M(s, v::forgot_id), v::text, "Forgot password");
    SetOf(M(s, v::create_id), v::text, "Create User");
    SetOf(M(s, v::login_instead_id), v::text, "Login instead");
    SetOf(M(s, v::finish_id), v::text, "Finish");
    // 7-10. Mode, scrollbar, layout.
    bi::event_user(s, 0);
    M(s, v::scrollbar_id) = Widget(s, ob_scrollbar);
    APP_CALL(sc_rm_login_arrange_objects);
    M(s, v::username_hold_for_google) = "";
}

QF_EVENT(ob_login, Other, 10) {
    qf::Event s(__func__, self, other);
}
