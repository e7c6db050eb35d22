// A course item in the month view, on the day the scheduler gave it: a bar in the course's colour
// with the item's name, a square with the due-date or completion icon, the student's progress as
// an overlay from the left, and a red border while it is overdue. It paints into the grid's
// surface, or straight into the room over the day window while the window shows its day.
#include "app/month/Month.h"
#include "app/calendar/Events.h"

#include "app/ui/Layout.h"
#include "app/ui/Widget.h"

#include <algorithm>
#include <cmath>

using namespace app;

namespace {
constexpr int kDueIcon = 11, kDoneIcon = 15, kRed = 255, kIconGrey = 8421504;

// Slot k of the item's entry in its course, undefined when the course or the entry lacks it.
V ItemSlot(const qf::Ctx& c, int k) {
    const V course = M(c, v::course);
    if (!Live(c, course)) return V();
    const V items = Of(course, v::course_content);
    const double index = Num(M(c, v::course_item));
    if (!(index >= 0 && index < qf::Length(items))) return V();
    const V item = At(items, static_cast<int>(index));
    return k < qf::Length(item) ? At(item, k) : V();
}
// A date slot: -1 (none) for what is not a number.
bool HasDate(const V& value) {
    const double x = Num(value);
    return std::isfinite(x) && x != -1;
}

bool InDayWindow(const qf::Ctx& c) {
    const V month(ob_month);
    const V shown = Of(month, v::show_more);
    return shown != V(-1) && M(c, v::start_date) - Of(month, v::view_start_date) == shown;
}
// How far the day window was dragged, for an item it shows.
double WindowOffset(const qf::Ctx& c) {
    return InDayWindow(c) ? month::WindowField(c, v::y) - month::WindowField(c, v::y_start) : 0;
}

double ReadProgress(const qf::Ctx& c, const V& text) {
    const V list = bi::ds_list_create(c);
    bi::ds_list_read(c, list, text);
    const int n = bi::ds_list_size(c, list).i32();
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const V entry = bi::ds_list_find_value(c, list, i);
        const double x = Num(entry);
        if (std::isfinite(x)) sum += x;
    }
    bi::ds_list_destroy(c, list);
    const double p = n > 0 ? sum / n : 0;
    return std::clamp(p, 0.0, 1.0);
}

// The mean of the progress list's entries (every entry counts, only numbers add), kept in 0..1.
// An item paints at every repaint of the grid: the mean is kept with the text it was read from.
double Progress(const qf::Ctx& c) {
    const V text = ItemSlot(c, 5);
    if (text.kind() != VALUE_STRING) return 0;
    const V kept = M(c, v::progress_key);
    if (qf::Length(kept) == 2 && At(kept, 0) == text) return Num(At(kept, 1));
    const double p = ReadProgress(c, text);
    V key = qf::Length(kept) == 2 ? kept : qf::NewArray();
    qf::SetIndex(key, 0, text);
    qf::SetIndex(key, 1, p);
    M(c, v::progress_key) = key;
    return p;
}
bool Highlighted(const qf::Ctx& c) {
    const V shown = Of(V(ob_course_event_details), v::active_event);
    if (shown == SelfId(c)) return true;
    const bool open = month::PopupShows(c, ob_course_event_details) || month::PopupShows(c, ob_calendar_event_details);
    return !open && Is(M(c, v::mouse_hover));
}

void FreeOverlay(const qf::Ctx& c) {
    FreeSurface(c);
    ForgetPicture(c);
    M(c, v::surface) = -1;
}
} // namespace

bool month::ItemInDayWindow(const qf::Ctx& c) {
    return InDayWindow(c);
}

QF_EVENT(ob_month_course_event, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::start_date) = -1;
    M(s, v::title) = "";
    M(s, v::mouse_hover) = false;
    M(s, v::indent) = 10;
    M(s, v::draw_x) = 0;
    M(s, v::draw_y) = 0;
    M(s, v::w) = 0;
    M(s, v::course) = -1;
    M(s, v::course_item) = -1;
    M(s, v::depth_start) = qf::BuiltinGet(s, v::depth);
    M(s, v::draw_order) = -1;
    M(s, v::update) = true;
    M(s, v::change) = false;
    M(s, v::surface) = -1;
}

// A dragged item goes on being dragged in the item the scheduler makes in its place.
QF_EVENT(ob_month_course_event, Destroy, 0) {
    qf::Event s(__func__, self, other);
    if (Is(M(s, v::change))) {
        V pair = qf::NewArray();
        qf::SetIndex(pair, 0, M(s, v::course));
        qf::SetIndex(pair, 1, M(s, v::course_item));
        SetG(v::course_drag, pair);
    }
    FreeOverlay(s);
}

// The room ends without Destroy events: the overlay is freed here instead.
QF_EVENT(ob_month_course_event, CleanUp, 0) {
    qf::Event s(__func__, self, other);
    FreeOverlay(s);
}

// The due date cleared from its square (one step after the click), and the work planned again.
QF_EVENT(ob_month_course_event, Alarm, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::start_date) = -1;
    if (!ItemSlot(s, 3).undefined()) {
        V item = At(Of(M(s, v::course), v::course_content), M(s, v::course_item).get().i32());
        qf::SetIndex(item, 3, -1);
    }
    APP_CALL(sc_ai_change, true, true);
}

namespace {
// Whether the day window shows the item's day, as InDayWindow reads it, from the grid's fields the
// pass read once.
bool ShownInDayWindow(const qf::Ctx& s, const month::HoverFrame& f) {
    return f.grid ? f.showMore != V(-1) && M(s, v::start_date) - f.viewStart == f.showMore : InDayWindow(s);
}
} // namespace

// Whether the pointer is over the item, and over its due-date square (as ItemPaint tests it); a
// change of either asks for a repaint. The grid runs it.
void month::ItemHover(const qf::Ctx& s, const HoverFrame& f) {
    const V course = M(s, v::course);
    if (!Live(s, course)) return;
    const bool was = Is(M(s, v::mouse_hover));
    const V left = f.ox + M(s, v::draw_x);
    const V top = f.oy + M(s, v::draw_y) + V(ShownInDayWindow(s, f) ? f.wOffset : 0);
    const V right = left + M(s, v::w).get() - M(s, v::indent).get(), E = Of(course, v::event_height);
    const bool hover = PointIn(f.mx, f.my, left, top, right - left, E);
    const bool onSquare = hover && PointIn(f.mx, f.my, right - E - V(1), top + V(1), E, E - V(2));
    M(s, v::mouse_hover) = hover;
    PictureKey key;
    key << V(hover) << V(onSquare);
    if (!SameKey(s, std::move(key)) || hover != was) M(s, v::update) = true;
}

// The item as ItemHover places it.
void month::ItemReach(const qf::Ctx& s, const HoverFrame& f, std::vector<HoverRect>& out) {
    const V course = M(s, v::course);
    if (!Live(s, course)) return;
    const double left = Num(f.ox) + Num(M(s, v::draw_x));
    const double top = Num(f.oy) + Num(M(s, v::draw_y)) + (ShownInDayWindow(s, f) ? f.wOffset : 0);
    const double right = left + Num(M(s, v::w)) - Num(M(s, v::indent));
    const double bottom = top + Num(Of(course, v::event_height));
    out.push_back(RectBetween(left, top, right, bottom));
}

// In front of the day window while it shows the item's day, which lowers itself by one (the
// window paints the item then, after its frame).
QF_EVENT(ob_month_course_event, Other, 10) {
    qf::Event s(__func__, self, other);
    qf::BuiltinSet(s, v::depth, InDayWindow(s) ? M(s, v::depth_start) - V(2) : M(s, v::depth_start).get());
}

// Clicks and drags.
namespace {
// The item's rectangle in the room (left, top, right, bottom), where it is drawn: in the grid, or
// moved with the day window while the window shows its day.
struct Box {
    V left, top, right, bottom;
};
Box Rectangle(const qf::Ctx& c) {
    const V month(ob_month);
    Box b;
    b.left = Of(month, v::x) + M(c, v::draw_x);
    b.right = b.left + M(c, v::w) - M(c, v::indent);
    b.top = Of(month, v::y) - Of(month, v::header_h) + M(c, v::draw_y) + V(WindowOffset(c));
    b.bottom = b.top + Of(M(c, v::course), v::event_height);
    return b;
}
bool InEdges(const V& px, const V& py, const V& left, const V& top, const V& right, const V& bottom) {
    return px >= left && px <= right && py >= top && py <= bottom;
}
bool InItem(const qf::Ctx& c, const V& px, const V& py) {
    const Box b = Rectangle(c);
    return InEdges(px, py, b.left, b.top, b.right, b.bottom);
}
bool InDueSquare(const qf::Ctx& c, const V& px, const V& py) {
    const Box b = Rectangle(c);
    const V E = Of(M(c, v::course), v::event_height);
    return InEdges(px, py, b.right - E - V(1), b.top + V(1), b.right - V(1), b.bottom - V(1));
}
// A student on their own moves course items only with the permission to.
bool MayMove() {
    const V accounts = G(v::accounts);
    const V account = qf::Length(accounts) > 0 ? At(accounts, 0) : V();
    const bool student = qf::Length(account) > 2 && Is(At(account, 2));
    const V permissions = G(v::permissions);
    return !student || Is(G(v::loaded_student_from_teacher)) || (qf::Length(permissions) > 2 && Is(At(permissions, 2)));
}
// `value` kept to [low, high]; where the two cross, the high one wins, so a pop-up larger than
// the grid ends at the grid's edge.
V KeptTo(const V& value, const V& low, const V& high) {
    const V raised = value < low ? low : value;
    return raised > high ? high : raised;
}
} // namespace

// A click opens the item's details at the pointer, or, on the due-date square of an item with a
// due date, clears that date one step later.
QF_EVENT(ob_month_course_event, Other, 21) {
    qf::Event s(__func__, self, other);
    if (month::AnyPopup(s) || !Live(s, M(s, v::course))) return;
    const V mx = MouseX(s), my = MouseY(s), month(ob_month), course = M(s, v::course);
    const bool windowed = InDayWindow(s);
    if (month::OverDayWindow(s, mx, my) && !windowed) return;
    const bool barsOnly = Is(Of(course, v::bars_only));
    if (M(s, v::draw_order) + V(barsOnly ? 0 : 1) >= Of(month, v::items_max_shown) && !windowed) return;
    if (!barsOnly && InDueSquare(s, mx, my) && HasDate(ItemSlot(s, 3))) {
        SetAlarm(s, 0, 1);
        return;
    }
    if (!InItem(s, mx, my)) return;
    const V details(ob_course_event_details);
    SetOf(details, v::active_event, SelfId(s));
    const V x = Of(month, v::x), y = Of(month, v::y);
    SetOf(details, v::x, KeptTo(mx, x, x + Of(month, v::w) - Of(details, v::w)));
    SetOf(details, v::y, KeptTo(my, y, y + Of(month, v::h) - Of(details, v::h)));
}

// A press on the item starts moving its due date. A press on the open day window belongs to the
// window's own rows, so a grid item of another day under it is left alone.
QF_EVENT(ob_month_course_event, Other, 23) {
    qf::Event s(__func__, self, other);
    if (!MayMove() || month::AnyPopup(s)) return;
    M(s, v::change) = false;
    if (!Live(s, M(s, v::course))) return;
    const V g(ob_gestures);
    const V px = Of(g, v::start_pos_x), py = Of(g, v::start_pos_y);
    if (month::OverDayWindow(s, px, py) && !InDayWindow(s)) return;
    if (!InItem(s, px, py)) return;
    M(s, v::change) = true;
    SetOf(V(ob_month), v::dragging, SelfId(s));
}

// The due date follows the day under the pointer within its course's bounds; over the open day
// window it takes the window's day as it is. Each new day goes into the course and plans it again.
QF_EVENT(ob_month_course_event, Other, 24) {
    qf::Event s(__func__, self, other);
    if (!Is(M(s, v::change)) || ItemSlot(s, 3).undefined()) return;
    const V mx = MouseX(s), my = MouseY(s);
    const V first = Of(V(ob_month), v::view_start_date);
    const V to = month::OverDayWindow(s, mx, my)
                     ? month::WindowDay(s)
                     : APP_CALL(sc_due_date_clamp, bi::max(s, first, month::DayUnder(s, mx, my)), M(s, v::course),
                                M(s, v::course_item));
    if (to == M(s, v::start_date)) return;
    M(s, v::start_date) = to;
    V item = At(Of(M(s, v::course), v::course_content), M(s, v::course_item).get().i32());
    qf::SetIndex(item, 3, to);
    // The scheduler makes every item anew; this one's drag goes on in its successor.
    APP_CALL(sc_ai_change, true, true);
}

// The drop ends the drag and closes the day window; with a details pop-up open it stays armed.
QF_EVENT(ob_month_course_event, Other, 25) {
    qf::Event s(__func__, self, other);
    if (!Is(M(s, v::change)) || month::AnyPopup(s)) return;
    SetOf(V(ob_month), v::dragging, -1);
    M(s, v::change) = false;
    month::CloseOpenDayWindow(s);
}

// The item: into the grid's picture when the grid has it paint, or to the room in front of the
// day window while the window shows its day.
void month::ItemPaint(const qf::Ctx& s) {
    const V month(ob_month);
    const V course = M(s, v::course);
    if (!Live(s, course)) return;
    const bool windowed = InDayWindow(s);
    // Without the grid's surface (lost, or not made yet) the item paints at the next frame.
    if (!windowed && !Is(bi::surface_exists(s, Of(month, v::surface)))) {
        M(s, v::update) = true;
        return;
    }
    // Painted again when asked: the hover test asks whenever the pointer comes, goes or moves
    // onto or off the due-date square.
    M(s, v::update) = false;
    const bool barsOnly = Is(Of(course, v::bars_only));
    if (!windowed && M(s, v::draw_order) + V(barsOnly ? 0 : 1) >= Of(month, v::items_max_shown)) return;
    V X = M(s, v::draw_x), Y = M(s, v::draw_y);
    if (windowed) {
        X = Of(month, v::x) + X;
        Y = Of(month, v::y) - Of(month, v::header_h) + Y + V(WindowOffset(s));
    } else {
        bi::surface_set_target(s, Of(month, v::surface));
    }
    const V w = M(s, v::w), indent = M(s, v::indent), X1 = X + w - indent;
    const V E = Of(course, v::event_height), Mh = G(v::event_height_max);
    const V colour = Of(course, v::color), primary = G(v::primary), highlight = G(v::alpha_highlight);
    const double p = Progress(s);
    const V due = ItemSlot(s, 3), done = ItemSlot(s, 6);
    const bool hasDue = HasDate(due), hasDone = HasDate(done);
    const bool overdue = M(s, v::start_date) < G(v::today) && !hasDone && p != 1;
    const bool lit = Highlighted(s);
    bi::draw_set_halign(s, 0);
    bi::draw_set_colour(s, lit ? qf::CallScript(s, &qfl_Script_sc_color_selected, colour) : colour);
    const V fill = bi::draw_get_colour(s);
    bi::draw_rectangle(s, X, Y, X1, Y + E, false);

    // The due-date square under the pointer, in room coordinates.
    const V left = Of(month, v::x) + M(s, v::draw_x) + w - indent;
    const V top = Of(month, v::y) - Of(month, v::header_h) + M(s, v::draw_y) + V(WindowOffset(s));
    const bool onSquare = PointIn(MouseX(s), MouseY(s), left - E - V(1), top + V(1), E, E - V(2));
    const V iconColour = bi::merge_colour(s, kIconGrey, qf::CallScript(s, &qfl_Script_sc_text_color, colour), 0.5);
    // The name, the square and its icon, at (x0, y0) with the bar's right end at x1. The name is
    // cut to end before the square: one cut under the square would hide its last characters
    // without a trace ("Assignment 10" read as "Assignment 1").
    const V nameRoom = hasDue || hasDone ? w - V(22) - Mh : w - V(22);
    auto face = [&](const V& x0, const V& y0, const V& x1, const V& ink, const V& squareFill, const V& hoverFill) {
        bi::draw_set_colour(s, ink);
        bi::draw_text(s, x0 + V(11), y0, events::ClippedTitle(s, nameRoom));
        if (!hasDue && !hasDone) return;
        bi::draw_set_colour(s, squareFill);
        bi::draw_rectangle(s, x1 - Mh, y0 + V(1), x1 - V(1), y0 + Mh, false);
        if (hasDue && onSquare) {
            bi::draw_set_colour(s, hoverFill);
            bi::draw_rectangle(s, x1 - E - V(1), y0 + V(1), x1 - V(1), y0 + E - V(1), false);
        }
        bi::draw_sprite_stretched_ext(s, hasDue ? kDueIcon : kDoneIcon, -1, x1 - E + V(1), y0 + V(2), E - V(2),
                                      E - V(2), iconColour, 1);
    };
    const double P = Num((w - indent) * V(p));
    const bool overlay = p > 0 && std::floor(P) >= 1 && std::floor(Num(E)) >= 1;
    if (overlay) {
        const V surface = M(s, v::surface);
        if (Is(bi::surface_exists(s, surface))) {
            if (bi::surface_get_width(s, surface) != bi::floor(s, P) ||
                bi::surface_get_height(s, surface) != bi::floor(s, E))
                bi::surface_resize(s, surface, P, E);
        } else {
            M(s, v::surface) = bi::surface_create(s, P + 1, E + V(1));
        }
        bi::surface_set_target(s, M(s, v::surface));
        const V tint = lit ? bi::merge_colour(s, qf::CallScript(s, &qfl_Script_sc_color_selected, colour), primary,
                                              V(1) - V(2) * highlight)
                           : bi::merge_colour(s, primary, colour, highlight);
        bi::draw_clear(s, tint);
        if (!barsOnly)
            face(0, 0, w - indent, qf::CallScript(s, &qfl_Script_sc_text_color, primary), tint,
                 bi::merge_colour(s, primary, colour, highlight * V(0.5)));
        bi::surface_reset_target(s);
    }
    if (!barsOnly) face(X, Y, X1, qf::CallScript(s, &qfl_Script_sc_text_color, colour), fill, colour);
    if (overlay) bi::draw_surface(s, M(s, v::surface), X, Y);
    bi::draw_set_colour(s, overdue ? V(kRed) : primary);
    bi::draw_rectangle(s, X + V(1), Y + V(1), X1 - V(1), Y + E - V(1), true);
    if (!windowed) bi::surface_reset_target(s);
}
