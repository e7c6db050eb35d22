// What the sign-in screen's buttons make of the typed values: a notice, or the request to send.
// Nothing typed is escaped on the way out, so any text that holds "&", "=", "+" or "%" is refused
// here; registration also refuses what the server would refuse in a password.
#include "app/signin/SignIn.h"

#include "app/server/Protocol.h"

#include <algorithm>
#include <cmath>

using namespace app;

namespace app::signin {

namespace {
Outcome Notice(const char* title, const char* text) {
    Outcome o;
    o.kind = Outcome::kNotice;
    o.title = title;
    o.text = text;
    return o;
}
Outcome Send(const V& body) {
    Outcome o;
    o.kind = Outcome::kSend;
    o.body = body;
    return o;
}
bool Empty(const V& text) {
    return Text(text).empty();
}
// A text that the server-safe form would change: it holds "&", "=", "+" or "%".
bool Escaped(const qf::Ctx& c, const V& text) {
    qf::Ctx s = c;
    return qf::CallScript(s, &qfl_Script_sc_safe_for_server, text) != text;
}
// Characters the server refuses in a new account's password: ( ) / \ # ? and control characters.
bool ServerRefusesPassword(const V& password) {
    for (unsigned char ch : Text(password))
        if (ch < 32 || ch == 127 || ch == '(' || ch == ')' || ch == '/' || ch == '\\' || ch == '#' || ch == '?')
            return true;
    return false;
}
bool ValidWithHashtag(const qf::Ctx& c, const V& email) {
    qf::Ctx s = c;
    return Is(qf::CallScript(s, &qfl_Script_sc_valid_email_with_hashtag, email));
}
bool Valid(const qf::Ctx& c, const V& email) {
    qf::Ctx s = c;
    return Is(qf::CallScript(s, &qfl_Script_sc_valid_email, email));
}
} // namespace

Outcome CheckLogin(const qf::Ctx& c, const V& email, const V& password, const V& teacherEmail,
                   const V& teacherPassword) {
    if (!Empty(email) && email == teacherEmail) {
        if (password != teacherPassword) return Notice("Login", "The password is invalid");
        Outcome o;
        o.kind = Outcome::kOpenStored;
        return o;
    }
    if (!Empty(email) && !Empty(password)) {
        if (ValidWithHashtag(c, email) && !Escaped(c, password)) return Send(Body_login(c, email, password));
        return Notice("Login",
                      "The email or password is invalid. The email can contain a combination of letters and numbers.");
    }
    return Notice("Login", "Please fill in the email and password fields");
}

Outcome CheckForgot(const qf::Ctx& c, const V& email) {
    if (!Empty(email) && ValidWithHashtag(c, email)) {
        Outcome o = Notice("Forgot email", "Please check your email. If your teacher did not use an email for your "
                                           "account it will be sent to them instead.");
        o.kind = Outcome::kSendAndNotice;
        o.body = Body_forgot_password(c, email);
        return o;
    }
    return Notice("Forgot email", "Please fill in the email address you wish to recover the password of");
}

Outcome CheckRegister(const qf::Ctx& c, const V& email, const V& password) {
    qf::Ctx s = c;
    const bool valid = !Empty(email) && Valid(c, email);
    if (valid && app::bi::string_length(s, password) >= V(6) && !Escaped(c, password) &&
        !ServerRefusesPassword(password)) {
        Outcome o;
        o.kind = Outcome::kToRegistration;
        return o;
    }
    if (Empty(email))
        return Notice("New account", "Please fill in the email and password you want to use for your new account");
    if (valid)
        return Notice("New account",
                      "The password must be at least 6 character in length and may not include '&', '=', or '+'");
    return Notice("New account", "Your email address is invalid. Make sure you typed it in properly. Also avoid "
                                 "using the '&', '=', and '+' symbols.");
}

Outcome CheckCreate(const qf::Ctx& c, const V& email, const V& password, const V& first, const V& last,
                    const V& repeat) {
    if (!Empty(first) && repeat == password) {
        if (!Escaped(c, first) && !Escaped(c, last)) return Send(Body_new(c, email, password));
        return Notice("New account", "You may not include '&', '=', or '+' in any of the fields");
    }
    if (!Empty(first) && !Empty(repeat)) return Notice("New account", "The passwords do not match");
    return Notice("New account", "Please fill in all the fields");
}

int RowsShown(int rows, double roomHeight, double radius, double e) {
    const double fit = std::floor((roomHeight - 3 * radius) / (2 * e + 10));
    if (!(fit > 0)) return 0;
    return std::min(rows, static_cast<int>(std::min(fit, 1e6)));
}

double HalfLength(int rowsShown, double radius, double e) {
    return rowsShown > 0 ? (radius + rowsShown * (2 * e + 10)) / 2 : 0;
}

} // namespace app::signin
