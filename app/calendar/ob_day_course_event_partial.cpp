// A partial course work block: one other day of an item's work, "Start" on the first and
// "Continue" on the rest, with the share of the item to reach by its end. It drags and clears
// the due date as the full block does (its parent's events), without a task list, corner icon or
// grade line, and its done look compares the progress with its own share.
#include "app/calendar/WorkBlock.h"
#include "app/scheduler/Scheduler.h"
#include "app/ui/TextMeasure.h"
#include "app/ui/Widget.h"

using namespace app;
using namespace app::blocks;

QF_EVENT(ob_day_course_event_partial, Create, 0) {
    qf::Event s(__func__, self, other);
    qfl_Object_ob_day_course_event_Create_0(self, other);
    const V tasks = M(s, v::tasks_id);
    if (Is(bi::instance_exists(s, tasks))) bi::instance_destroy(s, tasks);
    M(s, v::tasks_id) = -4;
    M(s, v::ds_progress_string) = "";
}

// No drag is kept across a rebuild: the builder gives a drag back to full blocks only.
QF_EVENT(ob_day_course_event_partial, Destroy, 0) {
    qf::Event s(__func__, self, other);
    FreeSurface(s);
    ForgetPicture(s);
}

QF_EVENT(ob_day_course_event_partial, Draw, 72) {
    qf::Event s(__func__, self, other);
    if (!BeginRender(s, true)) return;
    const V course = M(s, v::course), color = Of(course, v::color);
    const V w = M(s, v::w), h = M(s, v::h), hm = Hm();
    const double progress = Progress(s, M(s, v::ds_progress_string));
    const V share = M(s, v::percent);
    const bool done = !(V(progress) < share);
    const V band = bi::draw_get_colour(s);
    V back = bi::merge_colour(s, G(v::primary), color, G(v::alpha_highlight));
    V fill = band;
    if (done) {
        back = bi::merge_colour(s, G(v::primary), color, G(v::alpha_highlight) / V(2));
        fill = bi::merge_colour(s, G(v::primary), band, 0.5);
        bi::draw_set_colour(s, fill);
    }
    bi::draw_clear(s, back);
    bi::draw_set_alpha(s, 0.5);
    bi::draw_rectangle(s, 1, 1, w - V(1), hm - V(1), false);
    bi::draw_set_alpha(s, 1);
    if (M(s, v::start_date).get() < G(v::today) && !done) {
        bi::draw_set_colour(s, 255);
        bi::draw_rectangle(s, 1, 1, w - V(2), h - V(2), true);
    }
    // The label's colour suits the course colour lightened halfway to white: what the half-strength
    // band shows over the light theme's background. Over the dark theme's it shows darker, and
    // near-black text could not be read on it: there the colour is the one that reads best on the
    // band as drawn.
    bi::draw_set_colour(s, Is(G(v::dark_mode)) ? ReadableOn(bi::merge_colour(s, back, fill, 0.5))
                                               : APP_CALL(sc_text_color, bi::merge_colour(s, color, 16777215, 0.5)));
    bi::draw_set_valign(s, 1);
    bi::draw_set_halign(s, 0);
    bi::draw_set_font(s, G(v::font_main_bold));
    const V label = Is(M(s, v::first)) ? V("Start") : V("Continue");
    bi::draw_text(s, 5, hm / V(2), label);
    const V lw = bi::string_width(s, Cat(label, " "));
    bi::draw_set_font(s, G(v::font_main));
    bi::draw_text(s, V(5) + lw, hm / V(2), Name(s));
    bi::draw_set_valign(s, 0);
    bi::draw_set_colour(s, G(v::primary_inverse));
    APP_CALL(sc_text_multiline, M(s, v::description), w - V(10), true);
    const V line = M(s, v::line);
    const int rows = qf::Length(line);
    if (rows > 0 && !(rows == 1 && Text(At(At(line, 0), 0)).empty())) {
        const V p = Panel();
        APP_CALL(sc_draw_text_links, 5, hm + V(5), line, M(s, v::line_links), Of(p, v::x) + V(M(s, v::x)),
                 Of(p, v::y) + V(M(s, v::y)), G(v::blue), false, true);
    }
    EndRender(s);
}
