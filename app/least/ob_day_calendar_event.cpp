// Least form of the day and week view's event block (until the view is built): the fields its
// creation gives, which the calendar model's passes fill.
#include "app/least/Widgets.h"

using namespace app;

QF_EVENT(ob_day_calendar_event, Create, 0) {
    qf::Event s(__func__, self, other);
    EventBlockDefaults(s);
    M(s, v::calendar_event_index) = -1;
    M(s, v::readonly) = false;
    M(s, v::indent) = 0;
    M(s, v::update) = true;
    V none = qf::NewArray(), end = qf::NewArray();
    qf::SetIndex(end, 0, -1);
    qf::SetIndex(none, 0, end);
    M(s, v::draw_array) = none;
}

// Each bar filled in its calendar's colour into the strip's surface, at the strip's scroll.
QF_EVENT(ob_day_calendar_event, Draw, 72) {
    qf::Event s(__func__, self, other);
    if (!Exists(s, ob_days_top)) return;
    const V strip(ob_days_top);
    const V surface = Of(strip, v::surface);
    if (!(V(M(s, v::update)).truthy() || Of(strip, v::update).truthy()) || !Is(bi::surface_exists(s, surface))) return;
    const V calendar = M(s, v::calendar);
    const bool live = Is(bi::instance_exists(s, calendar));
    const V height = live ? Of(calendar, v::event_height) : G(v::event_height_min);
    const V rows = M(s, v::draw_array), offset = Of(strip, v::draw_y_offset);
    bi::surface_set_target(s, surface);
    bi::draw_set_colour(s, live ? Of(calendar, v::color) : G(v::accent));
    for (int k = 0; k < qf::Length(rows); ++k) {
        const V r = At(rows, k);
        if (qf::Length(r) < 3 || At(r, 0) == V(-1)) break;
        const V top = At(r, 1) + offset;
        bi::draw_rectangle(s, At(r, 0), top, At(r, 0) + At(r, 2) - V(1), top + height - V(1), false);
    }
    bi::surface_reset_target(s);
    M(s, v::update) = false;
}
