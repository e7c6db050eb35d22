// The clock-face time picker: a text box with the time on the 12-hour clock that opens a panel
// below it, with AM and PM buttons, the hour and minute switches and a face whose hand is set by
// a tap (to the nearest mark) or a drag (the minute in single steps). The owner reads `hour`,
// `minute` and `pm`, and learns from `change_h` that the panel opened or closed.
#include "app/ui/Controls.h"
#include "app/ui/TextEntry.h"
#include "app/ui/Widget.h"
#include "app/ui/TextMeasure.h"

#include <cmath>

using namespace app;
namespace tv = app::te::v;
namespace tb = app::te::bi;
namespace cv = app::co::v;

namespace {
constexpr double kPi = 3.14159265358979323846;

bool IsNumber(const V& value) {
    return value.kind() == VALUE_REAL || value.kind() == VALUE_BOOL;
}
// An hour that is no number counts as 12 and a minute as 0 for the hand's angle.
double HourNum(const qf::Ctx& c) {
    const V hour = M(c, cv::hour);
    return IsNumber(hour) && std::isfinite(Num(hour)) ? Num(hour) : 12;
}
double MinuteNum(const qf::Ctx& c) {
    const V minute = M(c, cv::minute);
    return IsNumber(minute) && std::isfinite(Num(minute)) ? Num(minute) : 0;
}
int PmIndex(const qf::Ctx& c) {
    const V pm = M(c, cv::pm);
    return IsNumber(pm) && Num(pm) > 0.5 ? 1 : 0;
}

struct Geometry {
    V left, top, cx, cy, w, h;
};
Geometry Panel(const qf::Ctx& c) {
    Geometry g;
    g.w = M(c, tv::w);
    g.h = M(c, tv::h);
    const V x = M(c, tv::x), y = M(c, tv::y), wMin = M(c, cv::w_min);
    g.left = x - (g.w - wMin) / V(2);
    g.top = y + V(M(c, cv::h_min)) + V(M(c, cv::h_gap));
    g.cx = g.left + g.w / V(2);
    g.cy = g.top + g.h - g.w / V(2);
    return g;
}
bool InBox(const qf::Ctx& c) {
    return PointIn(MouseX(c), MouseY(c), M(c, tv::x), M(c, tv::y), M(c, cv::w_min), M(c, cv::h_min));
}
bool InPanel(const qf::Ctx& c, const Geometry& g) {
    return PointIn(MouseX(c), MouseY(c), g.left, g.top, g.w, g.h);
}
bool OnFace(const qf::Ctx& c, const Geometry& g) {
    return Is(co::bi::point_in_circle(c, MouseX(c), MouseY(c), g.cx, g.cy, g.w / V(2)));
}
// The pointer's direction from the centre, rounded to whole steps of `step` degrees (halves to
// even).
void SelectByPointer(const qf::Ctx& c, const Geometry& g, double step) {
    const V d = co::bi::point_direction(c, g.cx, g.cy, MouseX(c), MouseY(c));
    M(c, cv::selected) = app::bi::round(c, d / V(step)) * V(step);
}
void HourFromAngle(const qf::Ctx& c) {
    M(c, cv::hour) = std::fmod(12 - Num(M(c, cv::selected)) / 30 + 2, 12) + 1;
}
void MinuteFromAngle(const qf::Ctx& c) {
    M(c, cv::minute) = std::fmod(60 - Num(M(c, cv::selected)) / 6 + 15, 60);
}
// The mark the pointer is nearest, read into the part being chosen.
void PickAtPointer(const qf::Ctx& c, const Geometry& g, double step) {
    SelectByPointer(c, g, step);
    if (V(M(c, tv::mode)) == V(1))
        HourFromAngle(c);
    else
        MinuteFromAngle(c);
}
void HandToHour(const qf::Ctx& c) {
    M(c, cv::selected) = 90 - HourNum(c) * 30;
    M(c, tv::mode) = 1;
}
void HandToMinute(const qf::Ctx& c) {
    M(c, cv::selected) = 90 - MinuteNum(c) * 6;
    M(c, tv::mode) = 2;
}
void SetModified(const qf::Ctx& c, int part) {
    V flags = M(c, cv::modified);
    qf::SetIndex(flags, part, true);
    M(c, cv::modified) = flags;
}
bool AllModified(const qf::Ctx& c) {
    const V flags = M(c, cv::modified);
    for (int i = 0; i < 3; ++i)
        if (qf::Length(flags) <= i || !Is(At(flags, i))) return false;
    return true;
}
void Close(const qf::Ctx& c) {
    M(c, tv::mode) = 0;
    M(c, cv::change_h) = true;
}
} // namespace

namespace {
// The box's text and the time it was made for.
qf::Var boxText{"box_text"}, boxHour{"box_hour"}, boxMinute{"box_minute"}, boxWord{"box_word"};
} // namespace

QF_EVENT(ob_time_picker, Create, 0) {
    qf::Event s(__func__, self, other);
    const V row = G(tv::event_height_max);
    M(s, tv::readonly) = false;
    // Measured in the main font, whatever font the owner left current.
    tb::draw_set_font(s, G(tv::font_main));
    M(s, cv::w_min) = tb::string_width(s, "00:00 AM");
    M(s, cv::h_min) = row;
    M(s, tv::w) = V(M(s, cv::w_min)) * V(2);
    M(s, tv::h) = V(M(s, tv::w)) + row;
    M(s, cv::h_gap) = 10;
    M(s, cv::hour) = 1;
    M(s, cv::minute) = 0;
    M(s, boxText) = -1;
    M(s, boxHour) = -1;
    M(s, boxMinute) = -1;
    M(s, boxWord) = -1;
    M(s, cv::pm) = false;
    V words = qf::NewArray();
    qf::SetIndex(words, 0, "AM");
    qf::SetIndex(words, 1, "PM");
    M(s, cv::pm_text) = words;
    M(s, tv::color_accent) = G(tv::accent);
    M(s, tv::surface) = -1;
    M(s, tv::mode) = 0;
    M(s, cv::selected) = 0;
    M(s, tv::dragging) = false;
    V flags = qf::NewArray();
    for (int i = 0; i < 3; ++i) qf::SetIndex(flags, i, false);
    M(s, cv::modified) = flags;
    M(s, cv::change_h) = false;
    M(s, tv::draw_rule) = "";
    M(s, cv::mouse_hour) = false;
    M(s, cv::mouse_minute) = false;
    V numbers = qf::NewArray();
    for (int i = 0; i < 12; ++i) {
        V labels = qf::NewArray();
        qf::SetIndex(labels, 0, tb::string(s, (i + 11) % 12 + 1));
        qf::SetIndex(labels, 1, i == 0 ? V("00") : i == 1 ? V("05") : tb::string(s, i * 5));
        qf::SetIndex(numbers, i, labels);
    }
    M(s, cv::numbers) = numbers;
}

QF_EVENT(ob_time_picker, Destroy, 0) {
    qf::Event s(__func__, self, other);
    if (Is(tb::surface_exists(s, M(s, tv::surface)))) tb::surface_free(s, M(s, tv::surface));
}

// The press already moves the hand to the mark under the pointer.
QF_EVENT(ob_time_picker, Mouse, 53) {
    qf::Event s(__func__, self, other);
    if (DialogOpen(s) || PointerInContextMenu(s) || Is(M(s, tv::readonly)) || V(M(s, tv::mode)) == V(0)) return;
    const Geometry g = Panel(s);
    if (InPanel(s, g) && OnFace(s, g)) PickAtPointer(s, g, 30);
}

// A tap: the box opens and closes; on the face it picks the hour (and goes on to the minute) or
// the minute; in the header it sets AM or PM or switches between hour and minute; anywhere else
// it closes the panel.
QF_EVENT(ob_time_picker, Other, 21) {
    qf::Event s(__func__, self, other);
    if (Is(M(s, tv::readonly))) return;
    if (InBox(s)) {
        if (V(M(s, tv::mode)) == V(0)) {
            M(s, cv::selected) = 90 - HourNum(s) * 30;
            M(s, tv::mode) = 1;
            V flags = qf::NewArray();
            for (int i = 0; i < 3; ++i) qf::SetIndex(flags, i, false);
            M(s, cv::modified) = flags;
            M(s, cv::change_h) = true;
            return;
        }
        Close(s);
    }
    if (!(V(M(s, tv::mode)) > V(0))) return;
    const Geometry g = Panel(s);
    if (!InPanel(s, g)) {
        Close(s);
        return;
    }
    const V mx = MouseX(s), my = MouseY(s);
    if (OnFace(s, g)) {
        SelectByPointer(s, g, 30);
        if (V(M(s, tv::mode)) == V(1)) {
            HourFromAngle(s);
            SetModified(s, 1);
            HandToMinute(s);
        } else {
            MinuteFromAngle(s);
            SetModified(s, 2);
        }
    } else if (PointIn(mx, my, g.cx - V(35), g.top, 30, 20)) {
        M(s, cv::pm) = false;
        SetModified(s, 0);
    } else if (PointIn(mx, my, g.cx + V(5), g.top, 30, 20)) {
        M(s, cv::pm) = true;
        SetModified(s, 0);
    } else if (Is(M(s, cv::mouse_hour))) {
        HandToHour(s);
    } else if (Is(M(s, cv::mouse_minute))) {
        HandToMinute(s);
    }
}

QF_EVENT(ob_time_picker, Other, 23) {
    qf::Event s(__func__, self, other);
    if (!(V(M(s, tv::mode)) > V(0))) return;
    const Geometry g = Panel(s);
    if (!OnFace(s, g)) return;
    M(s, tv::dragging) = true;
    PickAtPointer(s, g, 30);
}

// Only the pointer's direction from the centre counts; the minute follows in single steps.
QF_EVENT(ob_time_picker, Other, 24) {
    qf::Event s(__func__, self, other);
    if (!Is(M(s, tv::dragging))) return;
    const Geometry g = Panel(s);
    PickAtPointer(s, g, V(M(s, tv::mode)) == V(1) ? 30 : 6);
}

// The end of a drag: on from the hour to the minute, and closed once all three parts are set.
QF_EVENT(ob_time_picker, Other, 25) {
    qf::Event s(__func__, self, other);
    if (!Is(M(s, tv::dragging))) return;
    M(s, tv::dragging) = false;
    if (V(M(s, tv::mode)) == V(1)) {
        SetModified(s, 1);
        HandToMinute(s);
    } else {
        SetModified(s, 2);
    }
    if (AllModified(s)) Close(s);
}

namespace {
// A label as it is when it is a text already (string() would copy it), else its text.
V AsText(const qf::Ctx& c, const V& value) {
    return value.kind() == VALUE_STRING ? value : tb::string(c, value);
}
// The text box: the time, the accent underline and the highlight while open or hovered.
void DrawBox(const qf::Ctx& c) {
    const V x = M(c, tv::x), y = M(c, tv::y), wMin = M(c, cv::w_min), hMin = M(c, cv::h_min);
    const V accent = M(c, tv::color_accent);
    tb::draw_set_font(c, G(tv::font_main));
    tb::draw_set_colour(c, G(tv::primary_inverse));
    tb::draw_set_halign(c, 0);
    tb::draw_set_valign(c, 0);
    const V hour = M(c, cv::hour), minute = M(c, cv::minute);
    const V words = M(c, cv::pm_text);
    const V word = qf::Length(words) > PmIndex(c) ? At(words, PmIndex(c)) : V("");
    // The box's text is made again only when the time or its word changes: the box is drawn
    // every frame.
    if (M(c, boxHour) != hour || M(c, boxMinute) != minute || M(c, boxWord) != word ||
        V(M(c, boxText)).kind() != VALUE_STRING) {
        const bool pad = IsNumber(minute) && Num(minute) < 10;
        M(c, boxText) =
            tb::string(c, hour) + V(pad ? ":0" : ":") + tb::string(c, minute) + V(" ") + tb::string(c, word);
        M(c, boxHour) = hour;
        M(c, boxMinute) = minute;
        M(c, boxWord) = word;
    }
    tb::draw_text(c, x, y, M(c, boxText));
    tb::draw_set_colour(c, accent);
    tb::draw_line_width(c, x, y + hMin, x + wMin, y + hMin, 2);
    if (V(M(c, tv::mode)) > V(0) || (!Is(M(c, tv::readonly)) && InBox(c))) {
        tb::draw_set_alpha(c, G(tv::alpha_highlight));
        tb::draw_set_colour(c, accent);
        tb::draw_rectangle(c, x, y, x + wMin, y + hMin, false);
        tb::draw_set_alpha(c, 1);
    }
}

// The open panel, rendered whole into the picker's surface every frame and drawn under the box.
void DrawPanel(const qf::Ctx& c) {
    M(c, cv::mouse_hour) = false;
    M(c, cv::mouse_minute) = false;
    const Geometry g = Panel(c);
    const double w = Num(g.w), h = Num(g.h);
    // A panel of no size makes no surface.
    if (!(std::floor(w) >= 1 && std::floor(h) >= 1)) return;
    if (!Is(tb::surface_exists(c, M(c, tv::surface))))
        M(c, tv::surface) = tb::surface_create(c, std::floor(w) + 1, std::floor(h));
    const V surface = M(c, tv::surface);
    const double big = Num(G(tv::event_height_max)), small = Num(G(cv::event_height_min));
    const V accent = M(c, tv::color_accent), ink = G(tv::primary_inverse), paper = G(tv::primary);
    const V strength = G(tv::alpha_highlight);
    const int mode = V(M(c, tv::mode)) == V(1) ? 1 : V(M(c, tv::mode)) == V(2) ? 2 : 3;
    const V mx = MouseX(c) - g.left, my = MouseY(c) - g.top;
    const double cx = w / 2, cy = h - w / 2, radius = w / 2 - 2, r = w / 6.9;
    const double hx = cx - radius * std::sqrt(2.0) / 2, mxc = cx + radius * std::sqrt(2.0) / 2;
    const double sy = cy - radius * std::sqrt(2.0) / 2;
    auto in = [&](double px, double py, double pr) { return Is(co::bi::point_in_circle(c, mx, my, px, py, pr)); };
    tb::surface_set_target(c, surface);
    tb::draw_clear_alpha(c, paper, 1);
    tb::draw_set_colour(c, accent);
    tb::draw_set_alpha(c, 0.5);
    // The active switch filled; the other lit when hovered outside the face.
    const bool hourMode = mode == 1;
    const double activeX = hourMode ? hx : mxc, otherX = hourMode ? mxc : hx;
    tb::draw_circle(c, activeX, sy, r, false);
    if (in(otherX, sy, r) && !in(cx, cy, radius)) {
        tb::draw_set_alpha(c, V(2) * strength);
        tb::draw_circle(c, otherX, sy, r, false);
        M(c, hourMode ? cv::mouse_minute : cv::mouse_hour) = true;
    }
    // The chosen half of the day filled; the other lit when hovered.
    tb::draw_set_alpha(c, 0.5);
    const double headerBottom = h - w + 1;
    const double amLeft = w / 2 - w / 4, pmRight = w / 2 + w / 4;
    const bool pm = PmIndex(c) == 1;
    auto button = [&](bool pmButton) {
        const double left = pmButton ? w / 2 : amLeft, right = pmButton ? pmRight : w / 2;
        tb::draw_rectangle(c, left, 1, right, headerBottom, false);
    };
    auto overButton = [&](bool pmButton) {
        const double left = pmButton ? w / 2 : amLeft, right = pmButton ? pmRight : w / 2;
        return V(left) <= mx && mx <= V(right) && V(1) <= my && my <= V(headerBottom);
    };
    button(pm);
    if (overButton(!pm)) {
        tb::draw_set_alpha(c, V(2) * strength);
        button(!pm);
    }
    tb::draw_set_alpha(c, 1);
    tb::draw_set_colour(c, ink);
    tb::draw_circle(c, hx, sy, r, true);
    tb::draw_circle(c, mxc, sy, r, true);
    tb::draw_rectangle(c, amLeft, 1, pmRight, headerBottom, true);
    tb::draw_set_colour(c, paper);
    tb::draw_circle(c, cx, cy, radius, false);
    if (in(cx, cy, radius)) {
        tb::draw_set_colour(c, accent);
        tb::draw_set_alpha(c, strength);
        tb::draw_circle(c, cx, cy, radius, false);
        tb::draw_set_alpha(c, 1);
    }
    tb::draw_set_colour(c, ink);
    tb::draw_circle(c, cx, cy, radius, true);
    tb::draw_circle(c, cx, cy, 5, false);
    tb::draw_set_font(c, G(tv::font_main));
    tb::draw_set_halign(c, 1);
    tb::draw_set_valign(c, 1);
    const double label = std::floor(0.92 * big);
    tb::draw_text(c, label, h - w + label, app::Literal("H"));
    tb::draw_text(c, w - label, h - w + label, app::Literal("M"));
    const V words = M(c, cv::pm_text);
    for (int i = 0; i < 2 && i < qf::Length(words); ++i)
        tb::draw_text(c, w / 2 + (i == 0 ? -big : big), small, AsText(c, At(words, i)));
    const double dial = w / 2 - big;
    const V numbers = M(c, cv::numbers);
    for (int i = 0; i < 360; i += 30) {
        const int k = ((i + 90) % 360) / 30;
        const V row = k < qf::Length(numbers) ? At(numbers, k) : V();
        const int column = mode == 2 ? 1 : 0;
        const V text = column < qf::Length(row) ? At(row, column) : V("");
        const double a = i * kPi / 180;
        tb::draw_text(c, cx + dial * std::cos(a), cy + dial * std::sin(a), text);
    }
    const double selected = Num(M(c, cv::selected)) * kPi / 180;
    const double hand = w / 2 - 3 * small + 1;
    tb::draw_set_colour(c, accent);
    tb::draw_set_alpha(c, 0.5);
    if (std::isfinite(selected)) {
        tb::draw_circle(c, cx + dial * std::cos(selected), cy - dial * std::sin(selected), small + 5, false);
        tb::draw_line_width(c, cx, cy, cx + hand * std::cos(selected), cy - hand * std::sin(selected), 3);
    }
    tb::draw_set_alpha(c, 1);
    tb::surface_reset_target(c);
    // The panel is an opaque card: copied as it is, not blended by the alpha its tints left in the
    // surface, so that it looks the same over anything and when drawn twice in a frame.
    co::bi::gpu_set_blendenable(c, false);
    tb::draw_surface(c, surface, g.left, g.top);
    co::bi::gpu_set_blendenable(c, true);
    tb::draw_set_halign(c, 0);
    tb::draw_set_valign(c, 0);
}
} // namespace

QF_EVENT(ob_time_picker, Draw, 0) {
    qf::Event s(__func__, self, other);
    DrawBox(s);
    if (V(M(s, tv::mode)) > V(0)) DrawPanel(s);
    tb::draw_set_colour(s, M(s, tv::color_accent));
    tb::draw_set_alpha(s, 1);
    tb::draw_set_font(s, G(tv::font_main));
}

// Drawn a second time, above every instance, when the owner asks for it.
QF_EVENT(ob_time_picker, Draw, 73) {
    qf::Event s(__func__, self, other);
    if (EndRule(M(s, tv::draw_rule))) DrawAtEnd(s);
}
