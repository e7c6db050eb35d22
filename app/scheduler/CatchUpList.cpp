// The catch-up list in its scrolling panel: the rows stacked at the panel's scroll offset, only the
// rows in the panel's band kept active, laid out, sized and drawn, and the offset below the last
// row returned for the panel's content height.
#include "app/scheduler/Scheduler.h"

using namespace app;
using namespace app::sched;

namespace {
bool Active(const qf::Ctx& c, const V& id) {
    return LiveInstance(c, id);
}
// The widgets of a row's task list, by id.
V Widgets(const V& tasks) {
    return tasks == V(-4) ? V() : Of(tasks, v::ds_list_ids);
}
void DrawSurface(const qf::Ctx& c, const V& surface, const V& x, const V& y) {
    // A surface that does not exist (not made yet, or lost with the display) is not drawn. A
    // surface is a handle, not a number: the runner's own test tells whether it is one.
    if (bi::surface_exists(c, surface).truthy()) bi::draw_surface(c, surface, x, y);
}
} // namespace

QF_SCRIPT(sc_draw_back_on_track) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (s.argc() < 2) return s.ret();
    const V px = M(s, v::x), py = M(s, v::y), pw = M(s, v::w), ph = M(s, v::h);
    V o = s.arg(1);
    for (int i = 0;
         i < APP_CALL(sc_array_length, Of(V(ob_persistent), v::list_of_tasks_to_get_back_on_track_ids)).i32(); ++i) {
        V R = At(Of(V(ob_persistent), v::list_of_tasks_to_get_back_on_track_ids), i);
        // A row that is gone takes no place.
        if (R.undefined()) continue;
        SetOf(R, v::x, px);
        SetOf(R, v::y, py + o);
        const V ry = Of(R, v::y), rh = Of(R, v::h);
        const bool visible = ry + rh >= py && ry <= py + ph;
        const V tasks = Of(R, v::tasks_id);
        if (visible) {
            if (!Active(s, R)) {
                bi::instance_activate_object(s, R);
                if (tasks != V(-4)) {
                    bi::instance_activate_object(s, tasks);
                    V widgets = Widgets(tasks);
                    for (int k = 0; k < qf::Length(widgets); ++k) bi::instance_activate_object(s, At(widgets, k));
                }
            }
            qf::Ctx here{s.self, s.self};
            for (qf::With w(here, R); w.next();) {
                // The width first, so that the layout wraps the text at the panel's width this frame.
                M(here, v::w) = pw;
                bi::event_user(here, 0);
                V h = tasks != V(-4) ? G(v::height_mid) + Of(tasks, v::h) + V(10) : G(v::height_mid) + V(5);
                V lines = M(here, v::line);
                const int n = APP_CALL(sc_array_length, lines).i32();
                const bool emptyLine = n == 1 && Text(At(At(lines, 0), 0)).empty();
                if (n > 0 && !emptyLine) h += V(n) * G(v::event_height_max) + V(5);
                M(here, v::h) = h;
                if (M(here, v::h_old).get() != h) {
                    M(here, v::h_old) = h;
                    SetOf(V(ob_surface_scrollable), v::update, true);
                }
                DrawSurface(here, M(here, v::surface), M(here, v::x) - px, M(here, v::y) - py);
                if (tasks != V(-4) && LiveInstance(here, tasks))
                    DrawSurface(here, Of(tasks, v::surface), Of(tasks, v::x) - px, Of(tasks, v::y) - py);
            }
        } else if (Active(s, R)) {
            bi::instance_deactivate_object(s, R);
            if (tasks != V(-4)) {
                V widgets = Widgets(tasks);
                for (int k = 0; k < qf::Length(widgets); ++k) bi::instance_deactivate_object(s, At(widgets, k));
                bi::instance_deactivate_object(s, tasks);
            }
        }
        o += Of(R, v::h) + V(1);
    }
    return s.ret(o);
}
