// The layouts of the day and week, month and year rooms: each starts with the general layout,
// then fits its view below the view tabs and places the view's header row.
#include "app/calendar/Calendar.h"
#include "app/calendar/CourseItems.h"
#include "app/scheduler/Scheduler.h"
#include "app/ui/Layout.h"
#include "app/ui/TextMeasure.h"

using namespace app;

namespace {
V Floor(const qf::Ctx& c, const V& value) {
    return bi::floor(c, value);
}
// The title the fit test measures: the day's or the range's shortest form (the title drawn is
// chosen by the view to fit the room the row leaves it, so it fits whenever this one does).
V EstimatedTitle(const qf::Ctx& c, bool oneDay) {
    const V start = M(c, v::view_start_date);
    auto name = [&](const qf::Var& list, const V& index) { return sched::Slot(G(list), index.i32()); };
    const DateFields first = FieldsOf(c, start);
    if (oneDay) {
        const DateFields shown = FieldsOf(c, Of(V(ob_persistent), v::view_date));
        return name(v::weekday_3, first.weekday) + V(", ") + name(v::month_3, shown.month - V(1)) + V(" ") +
               bi::string(c, shown.day);
    }
    const DateFields last = FieldsOf(c, start + V(M(c, v::days)) - V(1));
    V endMonth = name(v::month, last.month - V(1)) + V(" ");
    if (name(v::month, first.month - V(1)) + V(" ") == endMonth) endMonth = "";
    return name(v::month_3, first.month - V(1)) + V(" ") + bi::string(c, first.day) + V(" - ") + endMonth +
           bi::string(c, last.day);
}
} // namespace

QF_SCRIPT(sc_rm_calendar_days_arrange_objects) {
    qf::Script s(__func__, self, other, result, argc, argv);
    APP_CALL(sc_rm_general_arrange_objects, V(ob_days));
    V e = G(v::event_height_max), mid = G(v::height_mid);
    V picker = V(ob_view_picker);
    const bool tabs = Exists(s, ob_view_picker);
    for (qf::With w(s, V(ob_days)); w.next();) {
        // 2. The view and its navigation row.
        M(s, v::x) = G(v::x_start) - V(5);
        M(s, v::h) = mid + e * V(3) + (tabs ? Of(picker, v::h_visual) : V(0));
        M(s, v::w) = RoomWidth(s) - V(M(s, v::x)) - V(20);
        V today = M(s, v::today_id), back = M(s, v::back_id), forward = M(s, v::forward_id);
        V school = M(s, v::toggle_school_id), hours = M(s, v::toggle_24_id), due = M(s, v::only_due_dates_id);
        PlaceNavigation(s, today, back, forward);
        // 3. The fit test measures the shortest form of the title; the toggles then follow the
        // title the view builds, in the font it is drawn in.
        bi::draw_set_font(s, G(v::font_button));
        V zoom = bi::string_width(s, Literal("Zoom:"));
        bi::draw_set_font(s, G(v::font_main));
        bi::draw_set_font(s, G(v::font_button_bold));
        const bool oneDay = V(M(s, v::days)) == V(1);
        V group = oneDay ? zoom + V(5) + Of(school, v::w) + Of(hours, v::w) + V(15) + Of(due, v::w) : Of(due, v::w);
        V estimate = bi::string_width(s, EstimatedTitle(s, oneDay));
        V tabsX = tabs ? Of(picker, v::x) : RoomWidth(s);
        V tabsH = tabs ? Of(picker, v::h) : V(0);
        // 4. One row when the title and the group fit between the forward button and the tabs.
        const bool oneRow = tabsX - (Of(forward, v::x) + Of(forward, v::w) + V(5) + estimate) > group + V(5);
        // The title the view draws, built once the first widget after it is placed.
        auto title = [&] {
            bi::event_user(s, 0);
            return bi::string_width(s, TextArg(s, M(s, v::days_title)));
        };
        if (oneDay) {
            if (oneRow) {
                SetOf(school, v::x, zoom + V(5) + Of(forward, v::x) + Of(forward, v::w));
                SetOf(school, v::y, Of(today, v::y));
                const V width = title();
                SetG(v::general_header_height, tabsH);
                SetOf(school, v::x, V(Of(school, v::x)) + width + V(10));
            } else {
                SetG(v::general_header_height, tabsH * V(2) + V(5));
                SetOf(school, v::x, zoom + V(5) + V(M(s, v::x)) + V(5));
                SetOf(school, v::y, Of(today, v::y) + tabsH + V(5));
            }
            SetOf(hours, v::x, Of(school, v::x) + Of(school, v::w));
            SetOf(hours, v::y, Of(school, v::y));
            SetOf(due, v::x, Of(hours, v::x) + Of(hours, v::w) + V(15));
            SetOf(due, v::y, Floor(s, Of(school, v::y) + (Of(school, v::h) - Of(due, v::h)) / V(2)));
        } else if (oneRow) {
            SetOf(due, v::x, Of(forward, v::x) + Of(forward, v::w));
            SetOf(due, v::y, Floor(s, Of(today, v::y) + (Of(today, v::h) - Of(due, v::h)) / V(2)));
            const V width = title();
            SetG(v::general_header_height, tabsH);
            SetOf(due, v::x, V(Of(due, v::x)) + width + V(10));
        } else {
            SetG(v::general_header_height, tabsH * V(2) + V(5));
            SetOf(due, v::x, V(M(s, v::x)) + V(5));
            SetOf(due, v::y, Floor(s, Of(today, v::y) + (Of(today, v::h) - Of(due, v::h)) / V(2) + tabsH + V(5)));
        }
        // 7. A second header row moves the whole view down.
        bi::draw_set_font(s, G(v::font_main));
        M(s, v::y) = G(v::general_header_height) - e;
    }
    if (!Exists(s, ob_days)) return s.ret();
    V days = V(ob_days);
    // 8. The event grid under the header; its own Draw Begin sets its height.
    for (qf::With w(s, V(ob_days_top)); w.next();) {
        M(s, v::x) = Of(days, v::x);
        M(s, v::y) = Of(days, v::y) + Of(days, v::h);
        M(s, v::w) = Of(days, v::w);
        M(s, v::day_w) = V(M(s, v::w)) / V(M(s, v::days));
        V bar = M(s, v::scrollbar_id);
        if (Live(s, bar)) {
            SetOf(bar, v::x, V(M(s, v::x)) + V(M(s, v::w)));
            SetOf(bar, v::y, M(s, v::y));
        }
    }
    // 9. The course work area down to the bottom of the room, a row lower in the day view.
    for (qf::With w(s, V(ob_days_bottom)); w.next();) {
        M(s, v::x) = Of(days, v::x);
        V top = V(ob_days_top);
        V below = Exists(s, ob_days_top) ? Of(top, v::y) + Of(top, v::h) + V(1) : Of(days, v::y) + Of(days, v::h);
        M(s, v::y) = below + (Of(days, v::days) == V(1) ? e : V(0));
        M(s, v::w) = Of(days, v::w);
        M(s, v::day_w) = V(M(s, v::w)) / V(M(s, v::days));
        M(s, v::h) = RoomHeight(s) - V(M(s, v::y));
        V bar = M(s, v::scrollbar_id);
        if (Live(s, bar)) {
            SetOf(bar, v::x, V(M(s, v::x)) + V(M(s, v::w)));
            SetOf(bar, v::y, M(s, v::y));
            SetOf(bar, v::h, M(s, v::h));
        }
    }
    // 10. The course work blocks and their task lists follow the day's width. A list is laid out
    // again only when its width (or what else its rows are made from) changed: a resize that
    // keeps the day's width reads no task list, and the block's next render finds its list laid
    // out already.
    if (Exists(s, ob_days_bottom))
        for (qf::With w(s, V(ob_day_course_event)); w.next();) {
            M(s, v::w) = Of(V(ob_days_bottom), v::day_w) - V(10);
            V tasks = M(s, v::tasks_id);
            if (!Live(s, tasks)) continue;
            SetOf(tasks, v::w, V(M(s, v::w)) - V(10));
            for (qf::With t(s, tasks); t.next();) {
                items::LayOutTasks(s, false);
                M(s, v::update) = true;
            }
        }
    APP_CALL(sc_ob_day_process_drawing);
    return s.ret();
}

QF_SCRIPT(sc_rm_calendar_month_arrange_objects) {
    qf::Script s(__func__, self, other, result, argc, argv);
    APP_CALL(sc_rm_general_arrange_objects, V(ob_month));
    V e = G(v::event_height_max);
    V visual = Exists(s, ob_view_picker) ? Of(V(ob_view_picker), v::h_visual) : V(0);
    for (qf::With w(s, V(ob_month)); w.next();) {
        M(s, v::header_h) = e * V(3);
        M(s, v::x) = G(v::x_start) - V(5);
        M(s, v::y) = e + V(M(s, v::header_h)) + V(5) + visual;
        M(s, v::h) = RoomHeight(s) - V(M(s, v::y));
        M(s, v::w) = RoomWidth(s) - V(M(s, v::x));
        M(s, v::items_max_shown) = Floor(s, (V(M(s, v::h)) / V(6) - e) / (G(v::event_height_min) + V(2)));
        PlaceNavigation(s, M(s, v::today_id), M(s, v::back_id), M(s, v::forward_id));
    }
    APP_CALL(sc_ob_month_process_drawing);
    return s.ret();
}

QF_SCRIPT(sc_rm_calendar_year_arrange_objects) {
    qf::Script s(__func__, self, other, result, argc, argv);
    APP_CALL(sc_rm_general_arrange_objects, V(ob_year));
    V e = G(v::event_height_max), W = RoomWidth(s), H = RoomHeight(s);
    const bool tabs = Exists(s, ob_view_picker);
    V picker = V(ob_view_picker);
    for (qf::With w(s, V(ob_year)); w.next();) {
        V te = M(s, v::toggle_event_count_id), ts = M(s, v::toggle_skew_id), sc = M(s, v::show_courses_id);
        V today = M(s, v::today_id), forward = M(s, v::forward_id);
        M(s, v::header_h) = 0;
        M(s, v::x) = G(v::x_start) - V(5);
        M(s, v::w) = W - V(M(s, v::x));
        M(s, v::square_w) = V(M(s, v::w)) / V(4) - G(v::gap) * V(0.75);
        PlaceNavigation(s, today, M(s, v::back_id), forward);
        // The heat-map toggles beside the year label, or in a second header row.
        bi::draw_set_font(s, G(v::font_button));
        V heat = bi::string_width(s, Literal("Heat Map:"));
        bi::draw_set_font(s, G(v::font_main));
        V toggles = heat + V(5) + Of(te, v::w) + Of(ts, v::w) + V(15) + Of(sc, v::w);
        bi::draw_set_font(s, G(v::font_button_bold));
        V year = bi::string_width(s, bi::string(s, bi::date_get_year(s, Of(V(ob_persistent), v::view_date))));
        V tabsX = tabs ? Of(picker, v::x) : W, tabsY = tabs ? Of(picker, v::y) : e + V(5);
        V tabsH = tabs ? Of(picker, v::h) : V(0);
        V avail = tabsX - (Of(forward, v::x) + Of(forward, v::w) + V(5) + year);
        if (avail > toggles) {
            SetG(v::general_header_height, tabsH);
            SetOf(te, v::x, Of(forward, v::x) + Of(forward, v::w) + year + heat + V(5) + V(10));
            SetOf(te, v::y, Of(today, v::y));
        } else {
            SetG(v::general_header_height, tabsH * V(2) + V(5));
            SetOf(te, v::x, V(M(s, v::x)) + V(5) + bi::string_width(s, Literal("Heat Map:")) + V(5));
            SetOf(te, v::y, Of(today, v::y) + tabsH + V(5));
        }
        bi::draw_set_font(s, G(v::font_main));
        SetOf(ts, v::x, Of(te, v::x) + Of(te, v::w));
        SetOf(ts, v::y, Of(te, v::y));
        SetOf(sc, v::x, Of(ts, v::x) + Of(ts, v::w) + V(15));
        SetOf(sc, v::y, Floor(s, Of(ts, v::y) + (Of(ts, v::h) - Of(sc, v::h)) / V(2)));
        M(s, v::y) = Floor(s, tabsY + G(v::general_header_height) + V(5));
        M(s, v::h) = H - V(M(s, v::y));
        M(s, v::square_h) = V(M(s, v::h)) / V(3) - G(v::gap) * V(2) / V(3) - e * V(2);
        M(s, v::items_max_shown) = Floor(s, (V(M(s, v::h)) / V(6) - e) / (G(v::event_height_min) + V(2)));
    }
    APP_CALL(sc_ob_year_process_drawing);
    return s.ret();
}
