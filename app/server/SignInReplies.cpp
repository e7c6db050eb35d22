// Answers to registration and sign-in.
#include "app/server/Replies.h"

#include "app/server/Protocol.h"
#include "app/signin/SignIn.h"

using namespace app;

void app::Reply_SignIn(const qf::Ctx& c, const std::string& text) {
    qf::Ctx s = c;
    if (text == "USER CREATED") {
        for (qf::With w(s, V(ob_login)); w.next();) {
            M(s, v::mode) = 2;
            bi::event_user(s, 0);
            SetAlarm(s, 1, 1);
        }
        return;
    }
    if (text.rfind("USER_NEW:", 0) == 0) {
        Notice(s, "New account", V(text.substr(9).c_str()));
        for (qf::With w(s, V(ob_login)); w.next();) {
            SetOf(M(s, v::create_id), v::disabled, false);
            SetOf(M(s, v::login_instead_id), v::disabled, false);
        }
        return;
    }
    if (text.rfind("LOGIN_GOOGLE:", 0) == 0) {
        // The desktop program never asks for a Google sign-in; an answer that no sign-in waits for
        // is not taken, as it would carry a password in clear, and none is taken once the sign-in
        // screen has gone (a late answer).
        if (!Exists(s, ob_login)) return;
        V hold = Of(V(ob_login), v::username_hold_for_google);
        if (!Is(G(v::not_a_browser)) || !Text(hold).empty()) {
            const std::string payload = text.substr(13);
            if (payload == "NO") {
                V user = Of(V(ob_login), v::username_id);
                SetOf(user, v::text_actual, hold);
                SetOf(user, v::active, false);
                SetOf(user, v::update, true);
                SetOf(Of(V(ob_login), v::password_id), v::active, true);
                Notice(s, "Login",
                       "There is no account associated with this email address yet. Please create an account first.");
            } else {
                SetOf(Of(V(ob_login), v::username_id), v::text_actual, hold);
                SetOf(Of(V(ob_login), v::password_id), v::text_actual, V(payload.c_str()));
                SetOf(Of(V(ob_login), v::login_id), v::pressed, true);
            }
        }
        return;
    }
    if (text.rfind("LOGIN", 0) == 0) {
        // 1. A teacher's welcome for a new student.
        if (text.rfind("LOGIN:", 0) == 0 && text.size() > 6) {
            SetG(v::student_wizard, true);
            SetG(v::student_wizard_text,
                 qf::CallScript(s, &qfl_Script_sc_safe_for_server_reverse, V(text.substr(6).c_str())));
        }
        // 2. The teacher's marker goes once the student signs in here.
        if (Exists(s, ob_login)) {
            V marker = Cat(Of(Of(V(ob_login), v::username_id), v::text_actual), G(v::slash), "noaccess.txt");
            if (Is(qf::CallScript(s, &qfl_Script_sc_file_exists, marker)))
                qf::CallScript(s, &qfl_Script_sc_file_delete, marker);
        }
        // 3. The typed account becomes the account in use, and its files are asked for.
        // What was sent is stored, not what the fields hold now (an edit made meanwhile is unverified).
        for (qf::With w(s, V(ob_login)); w.next();) {
            V email = M(s, signin::v::login_sent_email), password = M(s, signin::v::login_sent_password);
            if (Text(email).empty()) {
                email = Of(M(s, v::username_id), v::text_actual);
                password = Of(M(s, v::password_id), v::text_actual);
            }
            Accounts_AddInFront(s, email, password);
            bi::instance_destroy(s, ob_calendar);
            V entry = At(G(v::accounts), 0);
            SetOf(V(ob_persistent), signin::v::login_request_id,
                  qf::CallScript(s, &qfl_Script_sc_download, Cat(At(entry, 3), "(", At(entry, 4), ")")));
        }
        return;
    }
    if (text == "NO LOGIN") {
        Notice(s, "Login", "Incorrect email and/or password");
        SetAlarm(s, 1, 0);
        M(s, v::login_wait_identity) = "";
    }
}
