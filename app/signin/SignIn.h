// The sign-in screen's own lists (the events it adds to the manifest, the built-ins and variables
// only it names) and the checks that turn what was typed into a notice or a request body.
#pragma once

#include "app/Planner.h"

#include <string>

namespace app::signin {
using qf::V;

namespace bi {
#define SIGNIN_BUILTINS(X)                                                                                             \
    X(draw_sprite_stretched)                                                                                           \
    X(draw_sprite_stretched_ext)                                                                                       \
    X(draw_sprite_ext)                                                                                                 \
    X(draw_set_alpha)                                                                                                  \
    X(draw_set_halign)                                                                                                 \
    X(draw_set_valign)                                                                                                 \
    X(draw_set_font)                                                                                                   \
    X(draw_text)                                                                                                       \
    X(draw_text_transformed)                                                                                           \
    X(draw_clear_alpha)                                                                                                \
    X(merge_colour)                                                                                                    \
    X(degtorad)                                                                                                        \
    X(cos)                                                                                                             \
    X(sin)                                                                                                             \
    X(string_width)                                                                                                    \
    X(string_height)                                                                                                   \
    X(sprite_exists)                                                                                                   \
    X(sprite_delete)                                                                                                   \
    X(surface_set_target)                                                                                              \
    X(surface_reset_target)                                                                                            \
    X(buffer_create)                                                                                                   \
    X(buffer_get_surface)                                                                                              \
    X(ds_list_size)                                                                                                    \
    X(point_in_triangle)                                                                                               \
    X(point_in_circle)
#define SIGNIN_DECLARE_BUILTIN(n) extern qf::Builtin<> n;
SIGNIN_BUILTINS(SIGNIN_DECLARE_BUILTIN)
#undef SIGNIN_DECLARE_BUILTIN
} // namespace bi

namespace v {
#define SIGNIN_VARS(X)                                                                                                 \
    X(dragging)                                                                                                        \
    X(change_middle)                                                                                                   \
    X(change_start)                                                                                                    \
    X(change_end)                                                                                                      \
    X(resizable)                                                                                                       \
    X(rows_shown)                                                                                                      \
    X(login_request_id)                                                                                                \
    X(login_sent_email)                                                                                                \
    X(login_sent_password)                                                                                             \
    X(list_of_downloads)                                                                                               \
    X(downloaded_fully)                                                                                                \
    X(download_partials)                                                                                               \
    X(max_downloads)                                                                                                   \
    X(keyboard_string)
#define SIGNIN_DECLARE_VAR(n) extern qf::Var n;
SIGNIN_VARS(SIGNIN_DECLARE_VAR)
#undef SIGNIN_DECLARE_VAR
} // namespace v

constexpr int kBrand = 170;       // the screen's dark red
constexpr int kDefaultAvatar = 2; // the default picture's sprite (drawn with frame 1)

// A question or a notice is open: the screen takes no click, Tab or Enter.
inline bool QuestionOrNoticeOpen(const qf::Ctx& c) {
    return Exists(c, ob_window_question) || Exists(c, ob_window_statement);
}

// What a press of one of the screen's buttons comes to, from the typed values alone.
struct Outcome {
    enum Kind { kNotice, kSend, kSendAndNotice, kOpenStored, kToRegistration } kind = kNotice;
    std::string title, text; // the notice, when there is one
    V body;                  // the request body, when one is sent
};

// "Login" in the sign-in form; `teacherEmail`/`teacherPassword` are those of a clicked teacher row.
Outcome CheckLogin(const qf::Ctx& c, const V& email, const V& password, const V& teacherEmail,
                   const V& teacherPassword);
// "Forgot password".
Outcome CheckForgot(const qf::Ctx& c, const V& email);
// "Register": whether the registration form may open.
Outcome CheckRegister(const qf::Ctx& c, const V& email, const V& password);
// "Create User" in the registration form.
Outcome CheckCreate(const qf::Ctx& c, const V& email, const V& password, const V& first, const V& last,
                    const V& repeat);

// A row's picture from a stored "profile.png" (the raw 100 x 100 pixels, exactly 40,000 bytes); any
// other file, or none, gives the default avatar.
V RowPicture(const qf::Ctx& c, const V& file);
// A stored account's row takes the picture of `file` in its slot 0 when that file exists; the
// picture it had goes, unless it is the default avatar.
void RefreshRowPicture(const qf::Ctx& c, V row, const V& file);

// How many account rows fit the room (all of them when the room is tall enough), and the panel's
// half-length for that many rows.
int RowsShown(int rows, double roomHeight, double radius, double e);
double HalfLength(int rowsShown, double radius, double e);

} // namespace app::signin

namespace app {
// In the controller's HTTP event: when `load` finishes the request a sign-in waits on and it failed
// (no answer, or not a 2xx one), a stored account being opened opens from its local files at once;
// a typed sign-in stops waiting and says the server could not be reached.
void SignIn_RequestSettled(const qf::Ctx& c, const V& load);
} // namespace app
