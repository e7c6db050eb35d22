// An account tile: a picture tinted in its colour that, while the pointer is over it, shows its
// description in a box beside it. Its sprite and description come with the room.
#include "app/accounts/Accounts.h"

using namespace app;
namespace ab = app::accounts::bi;

QF_EVENT(ob_account, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::description) = "";
    M(s, v::show_description) = false;
    M(s, v::w) = 250;
    M(s, v::color) = G(v::accent);
}

QF_EVENT(ob_account, Mouse, 10) {
    qf::Event s(__func__, self, other);
    M(s, v::show_description) = true;
}

QF_EVENT(ob_account, Mouse, 11) {
    qf::Event s(__func__, self, other);
    M(s, v::show_description) = false;
}

// Draw End: the sprite again, tinted; while hovered the box with the wrapped description.
QF_EVENT(ob_account, Draw, 73) {
    qf::Event s(__func__, self, other);
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w), colour = M(s, v::color);
    const V sprite = qf::BuiltinGet(s, v::sprite_index);
    if (Is(ab::sprite_exists(s, sprite))) ab::draw_sprite_ext(s, sprite, -1, x, y, 1, 1, 0, colour, 1);
    if (!Is(M(s, v::show_description))) return;
    const V text = M(s, v::description);
    const V sh = bi::string_height_ext(s, text, -1, w - V(10));
    bi::draw_set_halign(s, 0);
    bi::draw_set_colour(s, G(v::primary));
    bi::draw_rectangle(s, x + V(10), y + V(10), x + V(10) + w, y + V(10) + sh, false);
    bi::draw_set_colour(s, colour);
    bi::draw_rectangle(s, x + V(10), y + V(10), x + V(10) + w, y + V(10) + sh, true);
    bi::draw_set_colour(s, G(v::primary_inverse));
    bi::draw_text_ext(s, x + V(15), y + V(10), text, -1, w - V(10));
}
