// A calendar event in the month view: one bar piece per week row it covers, painted into the grid's
// surface only when it or the grid asks for a repaint, with arrow heads where it goes on into the
// next or previous week, its time and title, and grips where it may be dragged. Its copy in the
// day window (a child object sharing these handlers) paints straight to the room every frame.
#include "app/month/Month.h"
#include "app/calendar/Events.h"


#include "app/ui/Layout.h"
#include "app/ui/TextMeasure.h"
#include "app/ui/Ui.h"
#include "app/ui/Widget.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace app;

namespace {
constexpr int kGrip = 8421504;

bool IsCopy(const qf::Ctx& c) {
    return qf::BuiltinGet(c, v::object_index) == V(ob_month_calendar_event_day_window);
}
// Element k of an array, read in place where it is a plain value (an accessor answers through the
// element read, as everything outside the array does).
V InPlace(const V& array, int k) {
    const RValue& raw = array.raw();
    if (raw.Kind() == VALUE_ARRAY && raw.pArray && k >= 0 && k < raw.pArray->length) {
        const RValue& element = raw.pArray->items[k];
        if (element.Kind() != VALUE_OBJECT) return V(element);
    }
    return At(array, k);
}
bool LaidOutPieces(const V& pieces) {
    if (qf::Length(pieces) < 1) return false;
    const V first = InPlace(pieces, 0);
    return qf::Length(first) > 0 && InPlace(first, 0) != V(-1);
}
bool LaidOut(const qf::Ctx& c) {
    return LaidOutPieces(M(c, v::draw_array));
}
// A piece's slot; pieces come from the layout pass and the copy, always 8 slots long.
V PieceSlot(const V& piece, int k) {
    return k < qf::Length(piece) ? InPlace(piece, k) : V(0);
}
// A bar paints at every repaint of its grid: the text of its start time, and that text's width
// with a space after it in the current font, are kept in `time_text_key` as [start time, text,
// font, width] with what they were made from.
V TimeText(const qf::Ctx& c) {
    const V start = M(c, v::start_time);
    const V kept = M(c, v::time_text_key);
    // Only a finite number is kept, and found again only by the same number exactly.
    const double minutes = start.kind() == VALUE_STRING ? NAN : Num(start);
    if (std::isfinite(minutes) && qf::Length(kept) == 4 && Num(At(kept, 0)) == minutes) return At(kept, 1);
    const V text = qf::CallScript(c, &qfl_Script_sc_time_to_text, start);
    if (std::isfinite(minutes)) {
        V key = qf::NewArray();
        const V slots[] = {V(minutes), text, V(-1), V(0)};
        for (int i = 0; i < 4; ++i) qf::SetIndex(key, i, slots[i]);
        M(c, v::time_text_key) = key;
    }
    return text;
}
V TimeWidth(const qf::Ctx& c, const V& text) {
    V kept = M(c, v::time_text_key);
    const V font = bi::draw_get_font(c);
    const bool mine = qf::Length(kept) == 4 && At(kept, 1) == text;
    if (mine && At(kept, 2) == font) return At(kept, 3);
    const V width = bi::string_width(c, text + Literal(" "));
    if (mine) {
        qf::SetIndex(kept, 2, font);
        qf::SetIndex(kept, 3, width);
    }
    return width;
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

namespace {
// The bar height of its calendar, looked up once for a run of bars of that calendar (the hover
// tests change no calendar).
V BarHeight(const qf::Ctx& s, const month::HoverFrame& f) {
    const V calendar = M(s, v::calendar);
    if (!f.heightKnown || !(calendar.kind() == f.heightCalendar.kind() && calendar == f.heightCalendar)) {
        f.heightKnown = true;
        f.heightCalendar = calendar;
        f.height = Of(calendar, v::event_height);
    }
    return f.height;
}
} // namespace

// Whether the pointer is over one of the pieces; a change asks for a repaint. The grid runs it.
void month::BarHover(const qf::Ctx& s, const HoverFrame& f, bool copy) {
    // Its pieces read once (the offset written below is another field).
    const V pieces = M(s, v::draw_array);
    if (!LaidOutPieces(pieces)) return;
    V ox = f.ox, oy = f.oy;
    if (copy) {
        M(s, v::day_window_y_offset) = f.wOffset;
        ox = 0, oy = 0;
    }
    const bool was = Is(M(s, v::mouse_hover));
    bool hover = false;
    const V &mx = f.mx, &my = f.my;
    const bool covered = !copy && f.window && PointIn(mx, my, f.wx, f.wy, f.ww, f.wh);
    if (!covered) {
        const V h = BarHeight(s, f);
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

// The pieces as BarHover places them, whether the day window covers them or not.
void month::BarReach(const qf::Ctx& s, const HoverFrame& f, bool copy, std::vector<HoverRect>& out) {
    const V pieces = M(s, v::draw_array);
    if (!LaidOutPieces(pieces)) return;
    const double ox = copy ? 0 : Num(f.ox), oy = copy ? 0 : Num(f.oy);
    const double offset = copy ? f.wOffset : Num(M(s, v::day_window_y_offset));
    const double h = Num(BarHeight(s, f)), indent = Num(M(s, v::indent));
    for (int k = 0; k < qf::Length(pieces); ++k) {
        const V p = At(pieces, k);
        const double left = ox + Num(PieceSlot(p, 0)), top = oy + Num(PieceSlot(p, 1)) + offset;
        const double w = Num(PieceSlot(p, 2)), narrowed = Is(PieceSlot(p, 4)) ? w : w - indent;
        const double right = left + std::max(w, narrowed);
        out.push_back(RectBetween(left, top, right, top + h));
    }
}

// Clicks and drags.
namespace {
// The origin of the pieces: the grid's top-left corner for a grid bar, the room for a copy.
void Origin(const qf::Ctx& c, V& ox, V& oy) {
    if (IsCopy(c)) {
        ox = 0, oy = 0;
        return;
    }
    const V month(ob_month);
    ox = Of(month, v::x);
    oy = Of(month, v::y) - Of(month, v::header_h);
}
// Whether y lies in the piece's band, shifted by `offset`; both ends included.
bool InBand(const qf::Ctx& c, const V& py, const V& oy, const V& piece, const V& offset) {
    const V top = oy + PieceSlot(piece, 1) + offset;
    return py >= top && py <= top + Of(M(c, v::calendar), v::event_height);
}
V RightEdge(const qf::Ctx& c, const V& ox, const V& piece) {
    const V end = ox + PieceSlot(piece, 0) + PieceSlot(piece, 2);
    return Is(PieceSlot(piece, 4)) ? end : end - M(c, v::indent);
}
// Whether a piece shows in its day cell, not hidden behind the day's overflow label.
bool ShownInCell(const qf::Ctx& c, const V& piece) {
    const V rows = V(Is(Of(M(c, v::calendar), v::bars_only)) ? 0 : 1);
    return PieceSlot(piece, 5) + rows < Of(V(ob_month), v::items_max_shown);
}
// The bar's pieces can be hit only while it has a live calendar to measure them with.
bool Hittable(const qf::Ctx& c) {
    return LaidOut(c) && month::LiveCalendar(c, M(c, v::calendar));
}
bool ReadOnly(const qf::Ctx& c) {
    if (Is(M(c, v::readonly))) return true;
    const V link = M(c, v::link_id);
    return IsCopy(c) && Live(c, link) && Is(Of(link, v::readonly));
}

// A changed date goes to the bar's other half too: a grid bar's copy, a copy's grid bar.
void WriteThrough(const qf::Ctx& c, std::initializer_list<const qf::Var*> fields) {
    const V other = IsCopy(c) ? M(c, v::link_id) : M(c, v::link_reverse_id);
    if (!Live(c, other) || other == SelfId(c)) return;
    for (const qf::Var* field : fields) SetOf(other, *field, M(c, *field));
}
// The row takes the change at once, and the month is laid out or planned again.
void Changed(qf::Event& s, std::initializer_list<const qf::Var*> fields) {
    WriteThrough(s, fields);
    APP_CALL(sc_update_event);
    month::LayOut(s, M(s, v::calendar) == G(v::neutral_id));
}
} // namespace

// A click on a shown piece opens the details of the grid bar, remembering which piece and which
// half (bar or copy) it came from.
QF_EVENT(ob_month_calendar_event, Other, 21) {
    qf::Event s(__func__, self, other);
    if (month::AnyPopup(s) || !Hittable(s)) return;
    const bool copy = IsCopy(s);
    V ox, oy;
    Origin(s, ox, oy);
    const V mx = MouseX(s), my = MouseY(s), offset = M(s, v::day_window_y_offset);
    const V details(ob_calendar_event_details);
    const V pieces = M(s, v::draw_array);
    for (int i = 0; i < qf::Length(pieces); ++i) {
        const V p = At(pieces, i);
        if (copy ? !(Exists(s, ob_month_day_window) && Is(Of(V(ob_month_day_window), v::visible))) : !ShownInCell(s, p))
            continue;
        if (!copy && month::OverDayWindow(s, mx, my)) return;
        if (!(mx >= ox + PieceSlot(p, 0) && mx <= RightEdge(s, ox, p) && InBand(s, my, oy, p, offset))) continue;
        SetOf(details, v::active_event, copy ? M(s, v::link_id) : SelfId(s));
        SetOf(details, v::opened_from, SelfId(s));
        SetOf(details, v::draw_array, i);
        qf::Ctx c = s;
        for (qf::With w(c, details); w.next();) bi::event_user(c, 2);
    }
}

// A press on a grip arms a drag of that end; on the body, of the whole event. Over the open day
// window only a grid bar with a copy there tests the press, its band moved as the copy is.
QF_EVENT(ob_month_calendar_event, Other, 23) {
    qf::Event s(__func__, self, other);
    if (month::AnyPopup(s) || !Hittable(s) || ReadOnly(s)) return;
    M(s, v::change_start) = false;
    M(s, v::change_end) = false;
    M(s, v::change_middle) = false;
    const bool copy = IsCopy(s);
    V ox, oy;
    Origin(s, ox, oy);
    const bool overWindow = month::OverDayWindow(s, MouseX(s), MouseY(s));
    V offset = M(s, v::day_window_y_offset);
    if (overWindow) {
        if (copy || !Live(s, M(s, v::link_id))) return;
        const V index = M(s, v::calendar_event_index);
        bool found = false;
        qf::Ctx c = s;
        for (qf::With w(c, V(ob_month_calendar_event_day_window)); w.next();) {
            if (found || M(c, v::calendar_event_index) != index) continue;
            offset = M(c, v::day_window_y_offset);
            found = true;
        }
    }
    const V g(ob_gestures), month(ob_month);
    const V px = Of(g, v::start_pos_x), py = Of(g, v::start_pos_y), grip = G(v::event_height_max);
    const V indent = M(s, v::indent), shownDay = Of(month, v::show_more);
    const V dragged = copy ? M(s, v::link_id) : SelfId(s);
    const V pieces = M(s, v::draw_array);
    for (int i = 0; i < qf::Length(pieces); ++i) {
        const V p = At(pieces, i);
        const bool windowDay = shownDay != V(-1) && PieceSlot(p, 6) <= shownDay && shownDay <= PieceSlot(p, 7);
        if (!ShownInCell(s, p) && !windowDay) continue;
        if (!InBand(s, py, oy, p, offset)) continue;
        const V left = ox + PieceSlot(p, 0), right = left + PieceSlot(p, 2) - indent;
        if (!Is(PieceSlot(p, 3)) && px >= left && px <= left + grip) {
            M(s, v::change_start) = true;
            SetOf(month, v::dragging, dragged);
        }
        if (!Is(PieceSlot(p, 4)) && px >= right - grip && px <= right) {
            M(s, v::change_end) = true;
            SetOf(month, v::dragging, dragged);
        }
        if (Is(M(s, v::change_start)) || Is(M(s, v::change_end))) continue;
        if (px >= left && px <= RightEdge(s, ox, p)) {
            M(s, v::change_middle) = true;
            if (overWindow) {
                M(s, v::change_from) = month::WindowDay(s);
            } else {
                const V column = bi::min(s, bi::floor(s, (px - Of(month, v::x)) / (Of(month, v::w) / V(7))), 6);
                const V row = bi::floor(s, (py - Of(month, v::y)) / (Of(month, v::h) / V(6)));
                M(s, v::change_from) = Of(month, v::view_start_date) + bi::min(s, column + row * V(7), 41);
            }
            SetOf(month, v::dragging, dragged);
        }
    }
}

// The armed date follows the day under the pointer, or the day window's day while the pointer is
// over the window; each change goes to the event store at once.
QF_EVENT(ob_month_calendar_event, Other, 24) {
    qf::Event s(__func__, self, other);
    const V month(ob_month), first = Of(month, v::view_start_date);
    const V mx = MouseX(s), my = MouseY(s);
    const bool overWindow = month::OverDayWindow(s, mx, my);
    const V windowDay = month::WindowDay(s);
    if (Is(M(s, v::change_start))) {
        const V end = M(s, v::end_date);
        V to;
        if (overWindow) {
            // Inside the window too, the start never passes the end.
            to = bi::min(s, windowDay, end);
        } else {
            APP_CALL(sc_show_debug_message,
                     bi::string(s, M(s, v::start_date)) + Literal(" ") + bi::string(s, bi::random(s, 1)));
            to = bi::min(s, end, bi::max(s, first, month::DayUnder(s, mx, my)));
        }
        if (to == M(s, v::start_date)) return;
        M(s, v::start_date) = to;
        return Changed(s, {&v::start_date});
    }
    if (Is(M(s, v::change_middle))) {
        const V to = overWindow ? windowDay : bi::max(s, first, month::DayUnder(s, mx, my));
        const V diff = to - M(s, v::change_from);
        if (diff == V(0)) return;
        M(s, v::start_date) = M(s, v::start_date) + diff;
        M(s, v::end_date) = M(s, v::end_date) + diff;
        M(s, v::change_from) = to;
        return Changed(s, {&v::start_date, &v::end_date});
    }
    if (Is(M(s, v::change_end))) {
        const V start = M(s, v::start_date);
        // Inside the window too, the end never precedes the start.
        const V to = overWindow ? bi::max(s, windowDay, start) : bi::max(s, first, start, month::DayUnder(s, mx, my));
        if (to == M(s, v::end_date)) return;
        M(s, v::end_date) = to;
        return Changed(s, {&v::end_date});
    }
}

// The drop saves the calendars; with a details pop-up open the drag stays armed.
QF_EVENT(ob_month_calendar_event, Other, 25) {
    qf::Event s(__func__, self, other);
    if (!Is(M(s, v::change_start)) && !Is(M(s, v::change_middle)) && !Is(M(s, v::change_end))) return;
    APP_CALL(sc_save_calendars);
    if (month::AnyPopup(s)) return;
    SetOf(V(ob_month), v::dragging, -1);
    M(s, v::change_start) = false;
    M(s, v::change_middle) = false;
    M(s, v::change_end) = false;
    month::CloseOpenDayWindow(s);
}

// The bar's pieces: a grid bar's into the grid's picture, when the grid has it paint; a copy's to
// the room, every frame.
void month::BarPaint(const qf::Ctx& s) {
    const V month(ob_month);
    if (!LaidOut(s)) return;
    const bool copy = IsCopy(s);
    if (!copy) {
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
    const bool barsOnly = Is(Of(calendar, v::bars_only));
    const V shown = Of(month, v::items_max_shown), pieces = M(s, v::draw_array);
    // In a crowded day most grid bars lie in rows behind the overflow label: such a bar leaves
    // the drawing state as a paint of it would, and looks up nothing else.
    bool anyShown = copy;
    for (int k = 0; k < qf::Length(pieces) && !anyShown; ++k)
        anyShown = PieceSlot(At(pieces, k), 5) + V(barsOnly ? 0 : 1) < shown;
    if (!anyShown) {
        bi::draw_set_halign(s, 0);
        bi::draw_set_alpha(s, 1);
        return;
    }
    if (!copy) bi::surface_set_target(s, Of(month, v::surface));
    bi::draw_set_halign(s, 0);
    V colour = Of(calendar, v::color);
    if (M(s, v::end_date) < G(v::today)) colour = bi::merge_colour(s, colour, G(v::primary), 0.3);
    const V me = SelfId(s), dragging = Of(month, v::dragging);
    const bool mine = Of(V(ob_calendar_event_details), v::active_event) == me;
    const bool detailsShown = month::PopupShows(s, ob_calendar_event_details);
    const bool idle = !detailsShown && !month::PopupShows(s, ob_course_event_details);
    const bool selected = mine || (idle && (dragging == me || (Is(M(s, v::mouse_hover)) && dragging == V(-1))));
    const bool openedHere = copy && detailsShown && Of(V(ob_calendar_event_details), v::opened_from) == me;
    const V fill = selected || openedHere ? qf::CallScript(s, &qfl_Script_sc_color_selected, colour) : colour;
    const bool allDay = M(s, v::start_time) == V(0) && M(s, v::end_time) == V(1439);
    const V time = allDay ? Literal("") : TimeText(s);
    const V h = Of(calendar, v::event_height), half = h / V(2);
    const V offset = M(s, v::day_window_y_offset);
    V ink; // the title's colour, found at the first piece shown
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
            if (ink.undefined()) ink = qf::CallScript(s, &qfl_Script_sc_text_color, Of(calendar, v::color));
            bi::draw_set_colour(s, ink);
            if (allDay) {
                // Titles without a time are set in the main font, top-aligned, whatever came before.
                bi::draw_set_font(s, G(v::font_main));
                bi::draw_set_valign(s, 0);
                bi::draw_text(s, x + V(11), y, events::ClippedTitle(s, w - V(22)));
            } else {
                bi::draw_set_font(s, G(v::font_main_bold));
                bi::draw_text(s, x + V(11), y, time);
                const V tw = TimeWidth(s, time);
                bi::draw_set_font(s, G(v::font_main));
                bi::draw_text(s, x + V(11) + tw, y, events::ClippedTitle(s, w - V(22) - tw));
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
