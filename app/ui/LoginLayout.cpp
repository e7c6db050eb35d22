// The login room's layout: both forms centred on the room, the circle's centre and the scrollbar,
// then the window's smallest size. The room has no side panel. With stored accounts the panel
// first takes as many rows as the room's height leaves room for.
#include "app/ui/Layout.h"

#include "app/signin/SignIn.h"

using namespace app;

QF_SCRIPT(sc_rm_login_arrange_objects) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V W = RoomWidth(s), H = RoomHeight(s), e = G(v::event_height_max);
    auto floor = [&](const V& value) { return bi::floor(s, value); };
    for (qf::With w(s, V(ob_login)); w.next();) {
        // Only as many account rows as leave the form inside the room; the others sign in by typing.
        const int n = qf::Length(M(s, v::list));
        if (n > 0) {
            const int shown = signin::RowsShown(n, Num(H), Num(M(s, v::radius)), Num(e));
            M(s, signin::v::rows_shown) = shown;
            M(s, v::h_offset) = signin::HalfLength(shown, Num(M(s, v::radius)), Num(e));
        }
        V c = H / V(2) + V(M(s, v::h_offset)) - V(M(s, v::radius));
        V user = M(s, v::username_id), password = M(s, v::password_id), login = M(s, v::login_id);
        V create = M(s, v::create_id);
        SetOf(user, v::x, floor((W - Of(user, v::w)) / V(2)));
        SetOf(user, v::y, floor(c + e * V(4.5)));
        SetOf(password, v::x, floor((W - Of(password, v::w) - e - V(5)) / V(2)));
        SetOf(password, v::y, floor(Of(user, v::y) + e + V(10)));
        V info = M(s, v::password_info_id);
        SetOf(info, v::x, Of(password, v::x) + Of(password, v::w) + V(5));
        SetOf(info, v::y, Of(password, v::y));
        SetOf(login, v::x, floor(W / V(2) - Of(login, v::w) - V(2.5)));
        SetOf(login, v::y, floor(Of(user, v::y) + e * V(3) + V(20)));
        V newUser = M(s, v::new_id), forgot = M(s, v::forgot_id);
        SetOf(newUser, v::x, floor(W / V(2) + V(2.5)));
        SetOf(newUser, v::y, Of(login, v::y));
        SetOf(forgot, v::x, floor((W - Of(forgot, v::w)) / V(2)));
        SetOf(forgot, v::y, floor(Of(login, v::y) + Of(login, v::h) + V(5)));
        // The registration fields and "Finish" keep their half pixels.
        V first = M(s, v::first_name_id), last = M(s, v::last_name_id), repeat = M(s, v::password_repeat_id);
        SetOf(first, v::x, (W - Of(first, v::w)) / V(2));
        SetOf(first, v::y, c + e * V(4));
        SetOf(last, v::x, (W - Of(last, v::w)) / V(2));
        SetOf(last, v::y, c + e * V(5.5));
        SetOf(repeat, v::x, (W - Of(repeat, v::w)) / V(2));
        SetOf(repeat, v::y, c + e * V(7));
        SetOf(create, v::x, floor((W - Of(create, v::w)) / V(2)));
        SetOf(create, v::y, Of(login, v::y));
        V instead = M(s, v::login_instead_id), finish = M(s, v::finish_id);
        SetOf(instead, v::x, floor((W - Of(instead, v::w)) / V(2)));
        SetOf(instead, v::y, floor(Of(create, v::y) + Of(create, v::h) + V(5)));
        SetOf(finish, v::x, (W - Of(finish, v::w)) / V(2));
        SetOf(finish, v::y, Of(login, v::y) + e * V(2));
        M(s, v::center_x) = floor(W / V(2));
        M(s, v::center_y) = floor(H / V(2) + V(M(s, v::h_offset)) - e * V(2.5) + V(70));
        V bar = M(s, v::scrollbar_id);
        SetOf(bar, v::x, floor(W / V(2) + V(M(s, v::radius))));
        SetOf(bar, v::y, bi::ceil(s, H / V(2) - V(M(s, v::h_offset))));
        SetOf(bar, v::h, e * V(5));
    }
    KeepWindowMinimum(s);
    return s.ret();
}
