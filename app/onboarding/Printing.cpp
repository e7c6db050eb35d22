// Printing: the month and year views written as "print.png", the dashboard captured into the
// controller, and in every room the switch to the print room, whose preview shows the capture.
#include "app/onboarding/Onboarding.h"

using namespace app;
namespace ob = app::onboarding;

namespace printing {
// A surface's pixels kept in the controller for the print room, in place of the last capture (whose
// buffer goes). A surface with a side below one pixel, or none, leaves no capture.
void StoreCapture(const qf::Ctx& c, const V& surface) {
    ob::ClearCapture(c);
    if (!Is(ob::bi::surface_exists(c, surface))) return;
    const V w = ob::bi::surface_get_width(c, surface), h = ob::bi::surface_get_height(c, surface);
    if (!(Num(w) >= 1 && Num(h) >= 1)) return;
    const V buffer = ob::bi::buffer_create(c, 1, 1, 1);
    ob::bi::buffer_get_surface(c, buffer, surface, 0);
    const V persistent(ob_persistent);
    SetOf(persistent, ob::v::print_surface_buffer_w, w);
    SetOf(persistent, ob::v::print_surface_buffer_h, h);
    SetOf(persistent, ob::v::print_surface_buffer, buffer);
}
// The surface field of a view's first instance, -1 while it has none.
V ViewSurface(const qf::Ctx& c, int object) {
    V surface = -1;
    qf::Ctx in = c;
    for (qf::With w(in, V(object)); w.next();) {
        const qf::Member field = M(in, v::surface);
        if (field.exists()) surface = field.get();
        break;
    }
    return surface;
}
} // namespace printing

namespace app::onboarding {
void ClearCapture(const qf::Ctx& c) {
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_persistent)); w.next();) {
        const qf::Member buffer = M(in, v::print_surface_buffer);
        if (buffer.exists() && Is(bi::buffer_exists(in, buffer.get()))) app::bi::buffer_delete(in, buffer.get());
        M(in, v::print_surface_buffer) = -1;
        M(in, v::print_surface_buffer_w) = 0;
        M(in, v::print_surface_buffer_h) = 0;
    }
}
V CaptureBuffer(const qf::Ctx& c, double& w, double& h) {
    V found;
    qf::Ctx in = c;
    for (qf::With each(in, V(ob_persistent)); each.next();) {
        const qf::Member buffer = M(in, v::print_surface_buffer), bw = M(in, v::print_surface_buffer_w),
                         bh = M(in, v::print_surface_buffer_h);
        if (!buffer.exists() || !bw.exists() || !bh.exists()) break;
        w = Num(bw.get()), h = Num(bh.get());
        if (w >= 1 && h >= 1 && Is(bi::buffer_exists(in, buffer.get()))) found = buffer.get();
        break;
    }
    return found;
}
} // namespace app::onboarding

QF_SCRIPT(sc_print) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const V path = qf::BuiltinGet(s, ob::v::working_directory) + V("print.png");
    const V room = CurrentRoom(s);
    if (room == V(RoomYear) || room == V(RoomMonth)) {
        const V surface = printing::ViewSurface(s, room == V(RoomYear) ? ob_year : ob_month);
        ob::bi::surface_save(s, surface, path);
        // The preview shows what was printed, not an older dashboard capture.
        printing::StoreCapture(s, surface);
    } else if (room == V(RoomDashboard)) {
        printing::StoreCapture(s, qf::BuiltinGet(s, v::application_surface));
    } else {
        ob::ClearCapture(s);
    }
    // The print window is reached by a room switch, not through an opener: it names itself, or it
    // would take the title and colour of whichever window opened last ("About").
    SetOf(V(ob_persistent), v::window_title, "Print");
    SetOf(V(ob_persistent), v::window_color, G(v::accent));
    bi::room_goto(s, RoomPrint);
    return s.ret();
}
