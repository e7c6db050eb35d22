// The icon toolbar: six square icons, three from the bar's left end and three from two thirds of
// the room's width, a highlight under the pointer, the icon's command on a left press, and Ctrl+P
// for printing. The bar draws no pictures of its own for the icons.
#include "app/onboarding/Onboarding.h"
#include "app/ui/Widget.h"

#include <algorithm>

using namespace app;
namespace ob = app::onboarding;

namespace iconbar {
V Strings(std::initializer_list<V> items) {
    V array = qf::NewArray();
    int i = 0;
    for (const V& item : items) qf::SetIndex(array, i++, item);
    return array;
}
// The icon labels, or none in a room without icons.
V Names(const qf::Ctx& c) {
    const qf::Member names = M(c, ob::v::menu_name);
    return names.exists() ? names.get() : V(0);
}
int Count(const qf::Ctx& c) {
    return qf::Length(M(c, v::menu));
}
// The bar's place and the pointer, read once for a pass over the icons: the bar draws every
// frame and tests each of its icons against the pointer.
struct Bar {
    explicit Bar(const qf::Ctx& c)
        : slots(M(c, ob::v::menu_x)), x(M(c, v::x)), y(M(c, v::y)), w(M(c, v::w)), h(M(c, v::h)), mx(MouseX(c)),
          my(MouseY(c)) {}
    // Icon i's left edge: slot n > 0 counts from the bar's left end, -n from its right end.
    V LeftEdge(int i) const {
        const V slot = At(slots, i), step = h + V(10);
        if (slot > V(0)) return x + step * (slot - V(1));
        return x + w - step * (V(0) - slot);
    }
    // The right edge is open, the bottom edge closed.
    bool Inside(int i) const {
        const V left = LeftEdge(i);
        return left <= mx && mx < left + h && y <= my && my <= y + h;
    }
    const V slots, x, y, w, h, mx, my;
};
} // namespace iconbar

QF_EVENT(ob_toolbar_icons, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::menu) = 0;
    const V room = CurrentRoom(s);
    if (room == V(RoomDays) || room == V(RoomMonth) || room == V(RoomYear) || room == V(RoomDashboard)) {
        M(s, v::menu) = iconbar::Strings({0, 1, 2, 3, 4, 5});
        M(s, ob::v::menu_name) = iconbar::Strings({"Print", "Settings", "Sync", "Report bug", "Help", "About"});
        M(s, ob::v::menu_x) = iconbar::Strings({1, 2, 3, -1, -2, -3});
    }
    M(s, ob::v::selected) = "";
    M(s, v::w) = qf::BuiltinGet(s, v::room_width) * V(2) / V(3);
    M(s, v::h) = G(v::event_height_max) * V(2);
}

// Control held: with P down too (held, or tapped within this frame), the bar's print icon prints.
// Under an open dialog nothing happens, as a press would do nothing there.
QF_EVENT(ob_toolbar_icons, Keyboard, 17) {
    qf::Event s(__func__, self, other);
    if (ob::DialogOpen(s)) return;
    if (!KeyDown(s, 80)) return;
    const V names = iconbar::Names(s);
    for (int i = 0; i < qf::Length(names); ++i)
        if (Text(At(names, i)) == "Print") {
            APP_CALL(sc_print);
            return;
        }
}

// A left press anywhere in the room: the icon under the pointer, if any, runs its command.
QF_EVENT(ob_toolbar_icons, Mouse, 53) {
    qf::Event s(__func__, self, other);
    if (ob::DialogOpen(s)) return;
    M(s, ob::v::selected) = "";
    const V names = iconbar::Names(s);
    const int n = std::min(iconbar::Count(s), qf::Length(names));
    if (n > 0) {
        const iconbar::Bar bar(s);
        for (int i = 0; i < n; ++i)
            if (bar.Inside(i)) {
                M(s, ob::v::selected) = At(names, i);
                break;
            }
    }
    if (!Text(M(s, ob::v::selected)).empty()) bi::event_user(s, 0);
}

// User event 0: the command of the icon last pressed.
QF_EVENT(ob_toolbar_icons, Other, 10) {
    qf::Event s(__func__, self, other);
    APP_CALL(sc_show_debug_message, M(s, ob::v::selected));
    const std::string selected = Text(M(s, ob::v::selected));
    if (selected == "Print") {
        APP_CALL(sc_print);
    } else if (selected == "Settings") {
        // The settings window's calendar sharing page needs the side panel's list, as from the menu.
        ob::StoreCalendarList(s);
        ob::OpenWindowPage(s, "Settings", RoomSettings);
    } else if (selected == "About") {
        ob::OpenWindowPage(s, "About", RoomAbout);
    }
}

QF_EVENT(ob_toolbar_icons, Draw, 0) {
    qf::Event s(__func__, self, other);
    const V x = M(s, v::x), y = M(s, v::y), h = M(s, v::h), rw = qf::BuiltinGet(s, v::room_width);
    bi::draw_set_colour(s, G(v::primary));
    bi::draw_rectangle(s, x, y, x + rw, y + h, false);
    bi::draw_set_colour(s, ob::kSilver);
    bi::draw_line(s, x, y + h, x + rw, y + h);
    bi::draw_set_colour(s, G(v::primary_inverse));
    // Nothing is lit in a room without icons, or while the pointer is out of the window.
    const int n = iconbar::Count(s);
    if (n == 0 || Is(G(v::out_of_window))) return;
    const iconbar::Bar bar(s);
    for (int i = 0; i < n; ++i) {
        if (!bar.Inside(i)) continue;
        const V left = bar.LeftEdge(i);
        ob::bi::draw_set_alpha(s, G(v::alpha_highlight));
        bi::draw_set_colour(s, G(v::accent));
        bi::draw_rectangle(s, left, y, left + h, y + h, false);
        ob::bi::draw_set_alpha(s, 1);
    }
}
