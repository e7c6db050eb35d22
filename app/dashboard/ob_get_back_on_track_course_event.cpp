// One row of the catch-up window: an overdue course item's header bar in the course's colour with
// its title and, for an item with a due date, an icon; its description wrapped with links; and
// its own task list below. The row renders into its own surface, only when asked or while the
// pointer is over it inside the panel; the panel copies that picture into its own.
#include "app/dashboard/Panels.h"

#include <limits>

using namespace app;
using app::dash::Live;

namespace {
// Whether the wrapped description holds text: no lines, or one empty line, is none.
bool HasText(const V& lines) {
    const int n = qf::Length(lines);
    if (lines.kind() != VALUE_ARRAY || n == 0) return false;
    return !(n == 1 && Text(At(At(lines, 0), 0)).empty());
}

bool PointerIn(const qf::Ctx& c, const V& x, const V& y, const V& w, const V& h) {
    const V mx = qf::BuiltinGet(c, v::mouse_x), my = qf::BuiltinGet(c, v::mouse_y);
    return mx >= x && mx <= x + w && my >= y && my <= y + h;
}
bool InPanel(const qf::Ctx& c) {
    if (!Exists(c, ob_surface_scrollable)) return false;
    const V p(ob_surface_scrollable);
    return PointerIn(c, Of(p, v::x), Of(p, v::y), Of(p, v::w), Of(p, v::h));
}

// The task list under the header and, when there is one, under the description with a 5-pixel
// gap; its rows built again at the row's width.
void PlaceTasks(qf::Event& s) {
    const V tasks = M(s, v::tasks_id);
    if (!Live(s, tasks)) return;
    SetOf(tasks, v::x, M(s, v::x).get() + V(5));
    V top = bi::floor(s, M(s, v::y).get() + G(v::height_mid) + V(5));
    const V lines = M(s, v::line);
    if (HasText(lines)) top = top + V(qf::Length(lines)) * G(v::event_height_max) + V(5);
    SetOf(tasks, v::y, top);
    const V width = M(s, v::w).get() - V(10);
    for (qf::With w(s, tasks); w.next();) {
        M(s, v::w) = width;
        bi::event_user(s, 2);
        bi::event_user(s, 1);
        M(s, v::update) = true;
    }
}
} // namespace

QF_EVENT(ob_get_back_on_track_course_event, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::surface) = bi::surface_create(s, 1, 1);
    M(s, v::start_date) = -1;
    M(s, pnv::ideal_date) = -1;
    M(s, v::time_weight) = 0;
    M(s, pnv::time_array) = 0;
    M(s, v::title) = "";
    M(s, v::description) = "";
    M(s, pnv::status) = 0;
    M(s, pnv::note) = "Nothing to comment";
    M(s, v::mouse_hover) = false;
    M(s, v::indent) = 10;
    M(s, pnv::mouse_x_start) = 0;
    M(s, pnv::mouse_y_start) = 0;
    for (const qf::Var* field : {&v::draw_x, &v::draw_y, &v::draw_h, &v::draw_t}) M(s, *field) = 0;
    M(s, v::w) = Of(V(ob_surface_scrollable), v::w);
    M(s, v::h) = 200;
    M(s, pnv::h_old) = 200;
    M(s, v::course) = -1;
    M(s, v::course_item) = -1;
    M(s, pnv::depth_start) = qf::BuiltinGet(s, pnv::depth);
    M(s, pnv::draw_order) = -1;
    M(s, v::line) = qf::NewArray();
    M(s, v::update) = true;
    M(s, v::change) = false;
    const V tasks =
        bi::instance_create_layer(s, M(s, v::x), M(s, v::y), "la_10", ob_course_event_details_list_of_tasks);
    M(s, v::tasks_id) = tasks;
    SetOf(tasks, v::day_course_event_id, qf::BuiltinGet(s, v::id));
    SetOf(tasks, v::h_max, std::numeric_limits<double>::infinity());
}

// Destroy: a row marked as changed hands its mark on to the next list built for its item; its
// surface and its task list (by id: a deactivated one is not met by a with) go with it.
QF_EVENT(ob_get_back_on_track_course_event, Destroy, 0) {
    qf::Event s(__func__, self, other);
    if (Is(M(s, v::change))) {
        V drag = qf::NewArray();
        qf::SetIndex(drag, 0, M(s, v::course));
        qf::SetIndex(drag, 1, M(s, v::course_item));
        SetG(v::course_drag, drag);
    }
    if (Is(bi::surface_exists(s, M(s, v::surface)))) bi::surface_free(s, M(s, v::surface));
    dash::Destroy(s, M(s, v::tasks_id));
}

// User event 0: the task list placed and built again.
QF_EVENT(ob_get_back_on_track_course_event, Other, 10) {
    qf::Event s(__func__, self, other);
    PlaceTasks(s);
}

// Draw Begin: the surface sized; while hovered inside the panel, or when asked, the row drawn
// again: header (darker under the pointer), frame, title, icon, description with links, and the
// task list placed below it.
QF_EVENT(ob_get_back_on_track_course_event, Draw, 72) {
    qf::Event s(__func__, self, other);
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w), h = M(s, v::h);
    V surface = M(s, v::surface);
    if (Is(bi::surface_exists(s, surface))) {
        if (bi::surface_get_width(s, surface) != bi::floor(s, w) ||
            bi::surface_get_height(s, surface) != bi::floor(s, h)) {
            bi::surface_resize(s, surface, w, h);
            M(s, v::update) = true;
        }
    } else {
        surface = bi::surface_create(s, w + V(1), h + V(1));
        M(s, v::surface) = surface;
        M(s, v::update) = true;
    }
    const bool inPanel = InPanel(s);
    if (Is(APP_CALL(sc_mouse)) && inPanel) M(s, v::mouse_hover) = true;
    if (Exists(s, ob_surface_scrollable) && Is(Of(V(ob_surface_scrollable), v::update))) M(s, v::update) = true;
    if (!Is(M(s, v::mouse_hover)) && !Is(M(s, v::update))) return;
    bi::surface_set_target(s, surface);
    qf::TryFinally(
        [&] {
            bi::draw_clear(s, G(v::primary));
            M(s, v::update) = false;
            const V course = M(s, v::course);
            const V colour = Of(course, v::color);
            const V item = At(Of(course, v::course_content), M(s, v::course_item).get().i32());
            const V band = G(v::height_mid);
            const bool over = Is(APP_CALL(sc_mouse)) && inPanel;
            const V darker = APP_CALL(sc_color_selected_darker, colour);
            bi::draw_set_colour(s, over ? darker : colour);
            bi::draw_rectangle(s, 1, 1, w - V(1), band - V(1), false);
            bi::draw_set_colour(s, G(v::primary_inverse));
            bi::draw_rectangle(s, 1, 1, w - V(2), h - V(2), true);
            const V ink = APP_CALL(sc_text_color, colour);
            bi::draw_set_colour(s, ink);
            bi::draw_set_valign(s, 1);
            bi::draw_set_halign(s, 0);
            bi::draw_set_font(s, G(v::font_main));
            bi::draw_text(s, 5, band / V(2), M(s, v::title));
            if (At(item, 3) != V(-1)) {
                if (over && PointerIn(s, x + w - band, y, band, band)) {
                    bi::draw_set_colour(s, bi::merge_colour(s, colour, darker, 0.25));
                    bi::draw_rectangle(s, w - band, 1, w - V(1), band - V(1), false);
                }
                bi::draw_sprite_stretched_ext(s, panels::kSpriteCatchUpIcon, -1, w - band + V(1), 2, band - V(4),
                                              band - V(4), ink, 1);
            }
            bi::draw_set_valign(s, 0);
            bi::draw_set_colour(s, G(v::primary_inverse));
            APP_CALL(sc_text_multiline, M(s, v::description), w - V(10), true);
            PlaceTasks(s);
            const V lines = M(s, v::line);
            // The description starts under the header whether or not the item has a grade, so
            // that it keeps clear of the task list below it.
            if (HasText(lines))
                APP_CALL(sc_draw_text_links, 5, bi::floor(s, band + V(5)), lines, M(s, v::line_links), x, y, G(v::blue),
                         false, true);
            const V tasks = M(s, v::tasks_id);
            if (Live(s, tasks) && Live(s, Of(tasks, v::scrollbar_id))) {
                const V bar = Of(tasks, v::scrollbar_id);
                SetOf(bar, v::x, Of(tasks, v::x) + Of(tasks, v::w));
                SetOf(bar, v::y, Of(tasks, v::y));
            }
            M(s, v::mouse_hover) = Is(APP_CALL(sc_mouse)) && InPanel(s);
            // The panel copies the rows' surfaces into its own before the rows draw theirs in the
            // same frame: it renders once more, or it would keep this row as it was (a row made
            // or resized would show without its icon until the pointer came over the panel).
            if (Exists(s, ob_surface_scrollable)) SetOf(V(ob_surface_scrollable), v::update, true);
        },
        [&] { bi::surface_reset_target(s); });
}
