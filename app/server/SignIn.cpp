// Sign-in outside the sign-in screen: adding the typed account without the server, and the Google
// callback of browser builds (which, without a configured key set, verifies no token).
#include "app/Planner.h"

#include "app/server/Protocol.h"
#include "app/server/Replies.h"

using namespace app;

namespace {
// Stores a new entry at index n of accounts and makes it the account in use.
void AddAccountInFront(const V& email, const V& password) {
    V accounts = G(v::accounts);
    const int n = qf::Length(accounts);
    V entry = qf::NewArray();
    qf::SetIndex(entry, 0, true);
    qf::SetIndex(entry, 1, "");
    qf::SetIndex(entry, 2, true);
    qf::SetIndex(entry, 3, email);
    qf::SetIndex(entry, 4, password);
    qf::SetIndex(entry, 5, true);
    qf::SetIndex(accounts, n, entry);
    SetG(v::accounts, accounts);
    Accounts_SwapWithFirst(n);
}
} // namespace

namespace app {
void Accounts_SwapWithFirst(int k) {
    V accounts = G(v::accounts);
    if (k <= 0 || k >= qf::Length(accounts)) return;
    // Slot by slot through a temporary array, as the records are shared in place.
    V first = At(accounts, 0), other = At(accounts, k);
    V temporary = qf::NewArray();
    for (int i = 0; i < 6; ++i) qf::SetIndex(temporary, i, At(first, i));
    for (int i = 0; i < 6; ++i) qf::SetIndex(first, i, At(other, i));
    for (int i = 0; i < 6; ++i) qf::SetIndex(other, i, At(temporary, i));
}
void Accounts_AddInFront(const qf::Ctx&, const V& email, const V& password) {
    AddAccountInFront(email, password);
}
} // namespace app

QF_SCRIPT(sc_login) {
    qf::Script s(__func__, self, other, result, argc, argv);
    for (qf::With w(s, V(ob_login)); w.next();) {
        AddAccountInFront(Of(M(s, v::username_id), v::text_actual), Of(M(s, v::password_id), v::text_actual));
        bi::instance_destroy(s, ob_calendar);
        SetAlarm(s, 0, 1);
    }
    return s.ret();
}

QF_SCRIPT(qf_callback_google_login) {
    qf::Script s(__func__, self, other, result, argc, argv);
    // 1. The token itself is never written anywhere.
    APP_CALL(sc_show_debug_message, "Received Token: ");
    // 2. Three parts; the second is the payload.
    V parts = bi::string_split(s, s.arg(0), ".");
    if (!Is(bi::is_array(s, parts)) || qf::Length(parts) < 2) return s.ret();
    // 3-4. base64url to text.
    V payload = At(parts, 1);
    payload = bi::string_replace_all(s, bi::string_replace_all(s, payload, "-", "+"), "_", "/");
    while (bi::string_length(s, payload).i32() % 4 != 0) payload += V("=");
    V buffer = bi::buffer_base64_decode(s, payload);
    V text = "";
    if (!buffer.undefined() && buffer.real() >= 0) {
        text = bi::buffer_read(s, buffer, 13);
        bi::buffer_delete(s, buffer);
    }
    // 5. Verification: the desktop program has no signing keys configured, so no token verifies
    // and nothing of its payload is used.
    const bool verified = false;
    if (!verified) return s.ret();
    // 6-8. The verified address.
    V map = bi::json_decode(s, text);
    if (map == V(-1)) return s.ret();
    V emailVerified = bi::ds_map_find_value(s, map, "email_verified");
    V email = bi::ds_map_find_value(s, map, "email");
    if (Is(emailVerified) && !Is(bi::is_undefined(s, email))) {
        SetOf(V(ob_login), v::username_hold_for_google, bi::string(s, email));
        Post(s, kPathLogin, Body_login_from_google(s, bi::string(s, email)));
    }
    bi::ds_map_destroy(s, map);
    return s.ret();
}

QF_SCRIPT(sc_button_import_course) {
    qf::Script s(__func__, self, other, result, argc, argv);
    for (qf::With w(s, V(ob_view_picker)); w.next();) {
        V preview = V(ob_course_preview);
        // 1. The generator, when the package has one.
        V generator = Of(preview, v::loaded_assignment_generator);
        if (!Text(generator).empty()) SetOf(V(ob_persistent), v::loaded_assignment_generator, generator);
        // 2. Nothing loaded: nothing more.
        V list = Of(preview, v::list);
        if (list == V(0) || list.kind() != VALUE_ARRAY) continue;
        // 3-4. The staged items.
        V content = qf::NewArray(), dropdown = qf::NewArray();
        for (int i = 0; i < qf::Length(list); ++i) {
            V row = At(list, i);
            V item = qf::NewArray();
            qf::SetIndex(item, 0, At(row, 0));
            qf::SetIndex(item, 1, At(row, 1));
            qf::SetIndex(item, 2, bi::real(s, At(row, 2)));
            qf::SetIndex(item, 3, -1);
            qf::SetIndex(item, 4, bi::real(s, At(row, 4)));
            qf::SetIndex(item, 5, G(v::blank_ds_list_string));
            qf::SetIndex(item, 6, -1);
            qf::SetIndex(item, 7, 0);
            qf::SetIndex(item, 8, "");
            qf::SetIndex(item, 9, -1);
            qf::SetIndex(item, 10, At(row, 10));
            qf::SetIndex(item, 11, 0);
            qf::SetIndex(item, 12, 0);
            qf::SetIndex(item, 13, 0);
            qf::SetIndex(content, i, item);
            qf::SetIndex(dropdown, i, 0);
        }
        SetOf(V(ob_persistent), v::course_content, content);
        SetOf(V(ob_persistent), v::dropdown, qf::Length(list) > 0 ? dropdown : V(0));
        // 5-6. Names, and the editor opens the staged course.
        SetOf(V(ob_persistent), v::course_name, Of(preview, v::course_name));
        SetOf(V(ob_persistent), v::course_description, Of(preview, v::course_description));
        SetOf(V(ob_persistent), v::load_course_from_temporary, true);
        // 7. The library counts the import, once for the account in use.
        const V account = At(G(v::accounts), 0);
        Post(s, kPathLibrary,
             Body_library_increment(s, Of(preview, v::course_server_name_for_increment),
                                    Cat(At(account, 3), "(", At(account, 4), ")")));
        // 8. The course editing page (selection 0, the page that edits the course).
        M(s, v::selection_was) = M(s, v::selection).get();
        M(s, v::selection) = 0;
        bi::event_user(s, 1);
    }
    return s.ret();
}
