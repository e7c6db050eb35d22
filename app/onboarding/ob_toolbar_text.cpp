// The text menu bar: titles across the top of the calendar rooms and the course room, a dropdown
// per title, and the account, backup and settings commands behind its entries. Its open-menu state
// (selected_1, xx2, w2, menu, y, h) is read by the gesture object and the calendar views, so that
// a press or hover over the open dropdown reaches nothing under it.
#include "app/onboarding/Onboarding.h"
#include "app/ui/TextMeasure.h"
#include "app/ui/Widget.h"

using namespace app;
namespace ob = app::onboarding;

namespace menubar {
// The bar measures and draws in the planner's main font, whatever the last drawer left current,
// so that title slots stay where they were; the font in force before comes back after.
class MainFont {
public:
    explicit MainFont(const qf::Ctx& c) : m_c(c), m_kept(bi::draw_get_font(c)) {
        ob::bi::draw_set_font(c, G(v::font_main));
    }
    ~MainFont() { ob::bi::draw_set_font(m_c, m_kept); }
    MainFont(const MainFont&) = delete;
    MainFont& operator=(const MainFont&) = delete;

private:
    const qf::Ctx& m_c;
    V m_kept;
};

V Strings(std::initializer_list<V> items) {
    V array = qf::NewArray();
    int i = 0;
    for (const V& item : items) qf::SetIndex(array, i++, item);
    return array;
}
bool CalendarRoom(const V& room) {
    return room == V(RoomDays) || room == V(RoomMonth) || room == V(RoomYear) || room == V(RoomDashboard);
}
V SlotWidth(const qf::Ctx& c, const V& title) {
    return ob::bi::string_width(c, title) + V(20);
}
void Close(const qf::Ctx& c) {
    M(c, v::selected_1) = -1;
    M(c, ob::v::selected_2) = -1;
    M(c, ob::v::hover_opened) = false;
}
// The title under the pointer (its slot's right edge is the next slot's), or -1.
int PointedTitle(const qf::Ctx& c, const V& mx, const V& my) {
    const V y = M(c, v::y), h = M(c, v::h), menus = M(c, v::menu);
    if (!(y <= my && my <= y + h)) return -1;
    V slot = M(c, v::x);
    for (int i = 0; i < qf::Length(menus); ++i) {
        const V end = slot + SlotWidth(c, At(At(menus, i), 0));
        if (slot <= mx && mx < end) return i;
        slot = end;
    }
    return -1;
}
// The open menu's entry count (title excluded), 0 when none is open or the state is damaged.
int OpenEntries(const qf::Ctx& c) {
    const double k = Num(M(c, v::selected_1));
    const V menus = M(c, v::menu);
    if (!(k >= 0 && k < qf::Length(menus))) return 0;
    return qf::Length(At(menus, static_cast<int>(k))) - 1;
}
V OpenWidth(const qf::Ctx& c) {
    return At(M(c, v::w2), M(c, v::selected_1).get().i32());
}

// "Forget Account" asks first, as the account selector does; the forgetting runs on "Yes".
void AskToForget(const qf::Ctx& c) {
    const V question = bi::instance_create_layer(c, 0, 0, "la_11", ob_window_question);
    qf::Ctx in = c;
    for (qf::With w(in, question); w.next();) {
        M(in, v::text) = "Forget this account on this computer? Its data stays on the server.";
        M(in, v::type) = "forget_account";
        SetOf(M(in, v::button_0), v::text, "Yes");
        SetOf(M(in, v::button_1), v::text, "No");
    }
}
} // namespace menubar

QF_EVENT(ob_toolbar_text, Create, 0) {
    qf::Event s(__func__, self, other);
    menubar::MainFont font(s);
    M(s, v::menu) = 0;
    const V room = CurrentRoom(s);
    if (menubar::CalendarRoom(room)) {
        V file = menubar::Strings({"File", "Print (coming soon)", "Switch Users"});
        if (!Is(G(v::loaded_student_from_teacher))) qf::SetIndex(file, 3, "Forget Account");
        M(s, v::menu) = menubar::Strings(
            {file, menubar::Strings({"Tools", "Export account (Backup)", "Import account", "Preferences"}),
             menubar::Strings({"Help", "Account", "About"})});
    } else if (room == V(RoomCourse)) {
        const V word = G(v::terminology_course);
        M(s, v::menu) = menubar::Strings({menubar::Strings({"File", V("Import ") + word, V("Export ") + word}),
                                          menubar::Strings({"Edit", "Find & Replace"})});
    }
    const V menus = M(s, v::menu);
    V widths = 0;
    for (int i = 0; i < qf::Length(menus); ++i) {
        const V texts = At(menus, i);
        V widest = 0;
        for (int j = 0; j < qf::Length(texts); ++j) widest = bi::max(s, widest, menubar::SlotWidth(s, At(texts, j)));
        qf::SetIndex(widths, i, widest);
    }
    M(s, v::w2) = widths;
    menubar::Close(s);
    M(s, v::h) = G(v::event_height_max);
    M(s, v::xx2) = M(s, v::x);
    M(s, v::color_accent) = Is(G(v::dark_mode)) ? 4210752 : ob::kSilver;
}

// Alarm 0: the menu a press beside it left open closes now.
QF_EVENT(ob_toolbar_text, Alarm, 0) {
    qf::Event s(__func__, self, other);
    menubar::Close(s);
}

// A left press anywhere in the room: a title opens or closes its menu, an entry of the open menu
// runs its command, and anything else closes the open menu on the next frame.
QF_EVENT(ob_toolbar_text, Mouse, 53) {
    qf::Event s(__func__, self, other);
    if (ob::DialogOpen(s)) return;
    menubar::MainFont font(s);
    bool close = true;
    const V mx = MouseX(s), my = MouseY(s), y = M(s, v::y), h = M(s, v::h);
    const V menus = M(s, v::menu);
    if (y <= my && my <= y + h) {
        V slot = M(s, v::x);
        for (int i = 0; i < qf::Length(menus); ++i) {
            const V sw = ob::bi::string_width(s, At(At(menus, i), 0));
            if (slot <= mx && mx <= slot + sw + V(20)) {
                // A press on the open menu's title closes it, but not when the pointer opened that
                // menu on its way there (moving onto its title while another menu was open): that
                // press was meant to open it.
                const bool toggle = M(s, v::selected_1) == V(i) && !Is(M(s, ob::v::hover_opened));
                M(s, v::selected_1) = toggle ? V(-1) : V(i);
                M(s, ob::v::hover_opened) = false;
                close = false;
            }
            slot = slot + sw + V(20);
        }
    }
    if (M(s, v::selected_1) != V(-1)) {
        const V left = M(s, v::xx2), width = menubar::OpenWidth(s);
        V t = y + h;
        const int n = menubar::OpenEntries(s);
        for (int j = 1; j <= n; ++j) {
            // The press and the hover share one rule: a row's top pixel is the row's.
            if (left <= mx && mx <= left + width && t <= my && my < t + h) {
                M(s, ob::v::selected_2) = j;
                bi::event_user(s, 0);
                return;
            }
            t = t + h;
        }
    }
    if (close) SetAlarm(s, 0, 1);
}

// User event 0: the command of the chosen entry.
QF_EVENT(ob_toolbar_text, Other, 10) {
    qf::Event s(__func__, self, other);
    const V menus = M(s, v::menu);
    const V entry = At(At(menus, M(s, v::selected_1).get().i32()), M(s, ob::v::selected_2).get().i32());
    APP_CALL(sc_show_debug_message, entry);
    const std::string chosen = Text(entry);
    if (chosen == "Switch Users") {
        menubar::Close(s);
        APP_CALL(sc_close_account_now);
        SetG(v::accounts, qf::NewArray());
        APP_CALL(sc_load_accounts_from_file);
        bi::room_goto(s, RoomLogin);
    } else if (chosen == "Forget Account") {
        menubar::Close(s);
        menubar::AskToForget(s);
    } else if (chosen == "Export account (Backup)") {
        menubar::Close(s);
        APP_CALL(sc_zip_account);
    } else if (chosen == "Import account") {
        menubar::Close(s);
        APP_CALL(sc_unzip_account);
    } else if (chosen == "Preferences") {
        menubar::Close(s);
        SetOf(V(ob_persistent), v::window_color, G(v::accent));
        SetOf(V(ob_persistent), v::window_title, "Preferences");
        ob::StoreCalendarList(s);
        APP_CALL(sc_save_courses);
        APP_CALL(sc_goto_room_overlay, RoomSettings);
    } else if (chosen == "Find & Replace") {
        if (!Exists(s, ob_find_replace)) bi::instance_create_layer(s, 0, 0, "la_10", ob_find_replace);
    } else if (chosen == "Account") {
        menubar::Close(s);
        ob::OpenWindowPage(s, "Account", RoomAccount);
    } else if (chosen == "About") {
        menubar::Close(s);
        ob::OpenWindowPage(s, "About", RoomAbout);
    }
}

// Escape closes the open menu.
QF_EVENT(ob_toolbar_text, KeyPress, 27) {
    qf::Event s(__func__, self, other);
    if (M(s, v::selected_1) != V(-1)) menubar::Close(s);
}

// Draw End, over every instance's drawing: the bar, the highlighted title (a hover over another
// title while a menu is open opens that one), and the open dropdown with its hovered row. The rooms
// place the bar on their top layer, "la_13", whose Draw End comes after that of the widgets drawn
// in Draw End on "la_11" (the side panel's fold button under the File menu among them).
QF_EVENT(ob_toolbar_text, Draw, 73) {
    qf::Event s(__func__, self, other);
    menubar::MainFont font(s);
    const V x = M(s, v::x), y = M(s, v::y), h = M(s, v::h), rw = qf::BuiltinGet(s, v::room_width);
    const V mx = MouseX(s), my = MouseY(s);
    // The menu the hover opens is chosen before any title is drawn, so that the one it replaces is
    // not drawn lit in this frame (a frame that may stay on the screen while nothing changes).
    const int pointed = menubar::PointedTitle(s, mx, my);
    if (M(s, v::selected_1) != V(-1) && pointed >= 0 && M(s, v::selected_1) != V(pointed)) {
        M(s, v::selected_1) = pointed;
        M(s, ob::v::hover_opened) = true;
    }
    bi::draw_set_colour(s, G(v::primary));
    bi::draw_rectangle(s, x, y, x + rw, y + h, false);
    bi::draw_set_colour(s, M(s, v::color_accent));
    bi::draw_line(s, x, y + h, x + rw, y + h);
    ob::bi::draw_set_halign(s, 1);
    bi::draw_set_colour(s, G(v::primary_inverse));
    V slot = x;
    M(s, v::xx2) = -1;
    const V menus = M(s, v::menu);
    const bool open = M(s, v::selected_1) != V(-1);
    for (int i = 0; i < qf::Length(menus); ++i) {
        const V title = At(At(menus, i), 0);
        const V sw = ob::bi::string_width(s, title);
        if ((!Is(G(v::out_of_window)) || open) && (M(s, v::selected_1) == V(i) || pointed == i)) {
            bi::draw_set_colour(s, M(s, v::color_accent));
            bi::draw_rectangle(s, slot, y, slot + sw + V(20), y + h, false);
            M(s, v::xx2) = slot;
            bi::draw_set_colour(s, G(v::primary_inverse));
        }
        ob::bi::draw_text(s, bi::floor(s, slot + sw / V(2) + V(10)), y, title);
        slot = slot + sw + V(20);
    }
    const int n = menubar::OpenEntries(s);
    if (M(s, v::selected_1) != V(-1) && n >= 0) {
        const V entries = At(menus, M(s, v::selected_1).get().i32());
        const V left = M(s, v::xx2), width = menubar::OpenWidth(s);
        ob::bi::draw_set_halign(s, 0);
        bi::draw_set_colour(s, G(v::primary));
        bi::draw_rectangle(s, left, y + h, left + width, y + h + h * V(n), false);
        bi::draw_set_colour(s, ob::kSilver);
        bi::draw_rectangle(s, left, y + h, left + width, y + h + h * V(n), true);
        bi::draw_set_colour(s, G(v::primary_inverse));
        V t = y + h;
        for (int j = 1; j <= n; ++j) {
            if (left <= mx && mx <= left + width && t <= my && my < t + h) {
                bi::draw_set_colour(s, ob::kSilver);
                bi::draw_rectangle(s, left, t, left + width, t + h, false);
                bi::draw_set_colour(s, G(v::primary_inverse));
            }
            ob::bi::draw_text(s, bi::floor(s, left), t, MemoJoin(Literal(" "), At(entries, j)));
            t = t + h;
        }
    }
    ob::bi::draw_set_halign(s, 0);
}
