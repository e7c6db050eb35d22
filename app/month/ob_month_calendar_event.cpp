// A calendar event in the month view: one bar piece per week row it covers, painted into the grid's
// surface only when it or the grid asks for a repaint, with arrow heads where it goes on into the
// next or previous week, its time and title, and grips where it may be dragged. Its copy in the
// day window (a child object sharing these handlers) paints straight to the room every frame.
#include "app/month/Month.h"

#include "app/least/Widgets.h"

#include "app/ui/Layout.h"
#include "app/ui/TextMeasure.h"
#include "app/ui/Widget.h"

#include <cmath>

using namespace app;

namespace {
constexpr int kGrip = 8421504;

bool IsCopy(const qf::Ctx& c) {
    return qf::BuiltinGet(c, v::object_index) == V(ob_month_calendar_event_day_window);
}
bool LaidOut(const qf::Ctx& c) {
    const V pieces = M(c, v::draw_array);
    return qf::Length(pieces) > 0 && qf::Length(At(pieces, 0)) > 0 && At(At(pieces, 0), 0) != V(-1);
}
// A piece's slot; pieces come from the layout pass and the copy, always 8 slots long.
V PieceSlot(const V& piece, int k) {
    return k < qf::Length(piece) ? At(piece, k) : V(0);
}
} // namespace

QF_EVENT(ob_month_calendar_event, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::readonly) = false;
    EventBlockDefaults(s);
    V piece = qf::NewArray(), pieces = qf::NewArray();
    qf::SetIndex(piece, 0, -1);
    qf::SetIndex(pieces, 0, piece);
    M(s, v::draw_array) = pieces;
    M(s, v::mouse_hover) = false;
    M(s, v::indent) = 10;
    M(s, v::change_start) = false;
    M(s, v::change_middle) = false;
    M(s, v::change_end) = false;
    M(s, v::change_from) = 0;
    M(s, v::calendar) = -1;
    M(s, v::link_id) = -4;
    M(s, v::link_reverse_id) = -4;
    M(s, v::calendar_event_index) = -1;
    M(s, v::update) = true;
    M(s, v::day_window_y_offset) = 0;
}

QF_EVENT(ob_month_calendar_event, Destroy, 0) {
    qf::Event s(__func__, self, other);
    const V link = M(s, v::link_id);
    if (!IsCopy(s)) {
        if (Live(s, link)) bi::instance_destroy(s, link);
    } else if (Live(s, link)) {
        SetOf(link, v::link_id, -4);
    }
}

// The copy for the open day window, of the piece that covers the window's day.
QF_EVENT(ob_month_calendar_event, Other, 10) {
    qf::Event s(__func__, self, other);
    if (!LaidOut(s)) return;
    M(s, v::link_id) = -4;
    const V month(ob_month);
    const V d = Of(month, v::show_more);
    if (d == V(-1)) return;
    const V pieces = M(s, v::draw_array);
    V found;
    for (int k = 0; k < qf::Length(pieces) && found.undefined(); ++k) {
        const V p = At(pieces, k);
        if (PieceSlot(p, 6) <= d && d <= PieceSlot(p, 7)) found = p;
    }
    if (found.undefined()) return;
    const V me = SelfId(s);
    const V copy = bi::instance_create_layer(s, 0, 0, "la_10", ob_month_calendar_event_day_window);
    const int day = d.i32();
    const V E = G(v::event_height_max), step = G(v::event_height_min) + V(2);
    V piece = qf::NewArray();
    qf::SetIndex(piece, 0, bi::ceil(s, Of(month, v::x) + Of(month, v::w) / V(7) * V(day % 7)) + V(1));
    qf::SetIndex(piece, 1, Of(month, v::y) + Of(month, v::h) / V(6) * V(day / 7) + PieceSlot(found, 5) * step + E);
    qf::SetIndex(piece, 2, Of(month, v::w) / V(7));
    qf::SetIndex(piece, 3, Is(PieceSlot(found, 3)) || PieceSlot(found, 6) < d);
    qf::SetIndex(piece, 4, Is(PieceSlot(found, 4)) || PieceSlot(found, 7) > d);
    for (int k = 5; k < 8; ++k) qf::SetIndex(piece, k, PieceSlot(found, k));
    V list = qf::NewArray();
    qf::SetIndex(list, 0, piece);
    static const qf::Var* const kCopied[] = {
        &v::calendar, &v::calendar_event_index, &v::start_date, &v::end_date, &v::start_time, &v::end_time, &v::title,
        &v::recover,  &v::description,          &v::readonly};
    qf::Ctx c = s;
    for (qf::With w(c, copy); w.next();) {
        qf::BuiltinSet(c, v::depth, qf::BuiltinGet(c, v::depth) - V(2));
        M(c, v::draw_array) = list;
        for (const qf::Var* field : kCopied) M(c, *field) = Of(me, *field);
        M(c, v::link_id) = me;
        M(c, v::link_reverse_id) = SelfId(c);
    }
    M(s, v::link_id) = copy;
}

// Whether the pointer is over one of the pieces; a change asks for a repaint.
QF_EVENT(ob_month_calendar_event, Step, 0) {
    qf::Event s(__func__, self, other);
    if (!LaidOut(s)) return;
    const bool copy = IsCopy(s);
    const V month(ob_month);
    V ox = Of(month, v::x), oy = Of(month, v::y) - Of(month, v::header_h);
    if (copy) {
        M(s, v::day_window_y_offset) = month::WindowField(s, v::y) - month::WindowField(s, v::y_start);
        ox = 0, oy = 0;
    }
    const bool was = Is(M(s, v::mouse_hover));
    bool hover = false;
    const V mx = MouseX(s), my = MouseY(s);
    const bool covered = !copy && Exists(s, ob_month_day_window) && Is(Of(V(ob_month_day_window), v::visible)) &&
                         PointIn(mx, my, month::WindowField(s, v::x), month::WindowField(s, v::y),
                                 month::WindowField(s, v::w), month::WindowField(s, v::h));
    if (!covered) {
        const V pieces = M(s, v::draw_array), h = Of(M(s, v::calendar), v::event_height);
        const V indent = M(s, v::indent), offset = M(s, v::day_window_y_offset);
        for (int k = 0; k < qf::Length(pieces) && !hover; ++k) {
            const V p = At(pieces, k);
            const V left = ox + PieceSlot(p, 0);
            const V width = PieceSlot(p, 2) - (Is(PieceSlot(p, 4)) ? V(0) : indent);
            hover = PointIn(mx, my, left, oy + PieceSlot(p, 1) + offset, width, h);
        }
    }
    M(s, v::mouse_hover) = hover;
    if (hover != was) M(s, v::update) = true;
}

QF_EVENT(ob_month_calendar_event, Draw, 72) {
    qf::Event s(__func__, self, other);
    if (!LaidOut(s)) return;
    const bool copy = IsCopy(s);
    const V month(ob_month);
    if (!copy) {
        if (!Is(M(s, v::update)) && !Is(Of(month, v::update))) return;
        // Without the grid's surface (lost, or not made yet) the bar paints at the next frame.
        if (!Is(bi::surface_exists(s, Of(month, v::surface)))) {
            M(s, v::update) = true;
            return;
        }
    }
    M(s, v::update) = false;
    const V calendar = M(s, v::calendar);
    if (!month::LiveCalendar(s, calendar)) return;
    M(s, v::indent) = M(s, v::end_time) == V(1439) ? 0 : 10;
    const V indent = M(s, v::indent);
    if (!copy) bi::surface_set_target(s, Of(month, v::surface));
    bi::draw_set_halign(s, 0);
    V colour = Of(calendar, v::color);
    if (M(s, v::end_date) < G(v::today)) colour = bi::merge_colour(s, colour, G(v::primary), 0.3);
    const V me = SelfId(s), dragging = Of(month, v::dragging);
    const bool mine = Of(V(ob_calendar_event_details), v::active_event) == me;
    const bool idle =
        !month::PopupShows(s, ob_calendar_event_details) && !month::PopupShows(s, ob_course_event_details);
    const bool selected = mine || (idle && (dragging == me || (Is(M(s, v::mouse_hover)) && dragging == V(-1))));
    const bool openedHere = copy && month::PopupShows(s, ob_calendar_event_details) &&
                            Of(V(ob_calendar_event_details), v::opened_from) == me;
    const V fill = selected || openedHere ? qf::CallScript(s, &qfl_Script_sc_color_selected, colour) : colour;
    const bool allDay = M(s, v::start_time) == V(0) && M(s, v::end_time) == V(1439);
    const V time = allDay ? Literal("") : qf::CallScript(s, &qfl_Script_sc_time_to_text, M(s, v::start_time));
    const bool barsOnly = Is(Of(calendar, v::bars_only));
    const V h = Of(calendar, v::event_height), half = h / V(2);
    const V shown = Of(month, v::items_max_shown), offset = M(s, v::day_window_y_offset);
    const V pieces = M(s, v::draw_array);
    for (int k = 0; k < qf::Length(pieces); ++k) {
        const V p = At(pieces, k);
        if (!copy && !(PieceSlot(p, 5) + V(barsOnly ? 0 : 1) < shown)) continue;
        const V x = PieceSlot(p, 0), y = PieceSlot(p, 1) + offset, w = PieceSlot(p, 2);
        const bool before = Is(PieceSlot(p, 3)), after = Is(PieceSlot(p, 4));
        bi::draw_set_colour(s, fill);
        if (before && after)
            bi::draw_triangle(s, x - V(1), y + half - V(1), x + half - V(1), y - V(1), x + half - V(1), y + h, false);
        else if (before)
            bi::draw_triangle(s, x, y + half, x + half, y, x + half, y + h, false);
        if (after) bi::draw_triangle(s, x + w, y + half, x + w - half, y, x + w - half, y + h, false);
        bi::draw_rectangle(s, before ? x + half : x, y, after ? x + w - half : x + w - indent, y + h, false);
        if (!barsOnly) {
            bi::draw_set_colour(s, qf::CallScript(s, &qfl_Script_sc_text_color, Of(calendar, v::color)));
            const V title = M(s, v::title);
            if (allDay) {
                // Titles without a time are set in the main font, top-aligned, whatever came before.
                bi::draw_set_font(s, G(v::font_main));
                bi::draw_set_valign(s, 0);
                bi::draw_text(s, x + V(11), y, qf::CallScript(s, &qfl_Script_sc_text_clip, title, w - V(22)));
            } else {
                bi::draw_set_font(s, G(v::font_main_bold));
                bi::draw_text(s, x + V(11), y, time);
                const V tw = bi::string_width(s, time + Literal(" "));
                bi::draw_set_font(s, G(v::font_main));
                bi::draw_text(s, x + V(11) + tw, y, qf::CallScript(s, &qfl_Script_sc_text_clip, title, w - V(22) - tw));
            }
        }
        if (!Is(M(s, v::readonly))) {
            bi::draw_set_colour(s, kGrip);
            const V top = y + V(2), bottom = y + h - V(2);
            if (!before)
                for (int gx : {4, 6}) bi::draw_line(s, x + V(gx), top, x + V(gx), bottom);
            if (!after)
                for (int gx : {4, 6}) bi::draw_line(s, x + w - indent - V(gx), top, x + w - indent - V(gx), bottom);
            for (int gy : {1, 3})
                bi::draw_line(s, x + w / V(2) - V(10), y + h - V(gy), x + w / V(2) + V(10), y + h - V(gy));
        }
    }
    bi::draw_set_alpha(s, 1);
    if (!copy) bi::surface_reset_target(s);
}

// The copy paints again in Draw; a grid bar's picture is in the grid's surface.
QF_EVENT(ob_month_calendar_event, Draw, 0) {
    qf::Event s(__func__, self, other);
    if (IsCopy(s)) bi::event_perform(s, 8, 72);
}
