// The window's drawing: the dimmed backdrop, the body, outline and header with the title and the
// close box, the texts of the window's kind (the settings pages' introductions and labels, placed
// one text row above their widgets so that they follow every layout), and the grip mark.
#include "app/windows/Windows.h"

#include "app/ui/Layout.h"
#include "app/ui/TextMeasure.h"
#include "app/ui/Widget.h"

#include <cmath>

using namespace app;
using namespace app::win;

namespace {
// Colour numbers carry red in the lowest byte, so 255 is pure red and 200 a darker one.
// kCloseHover also fills the whole body of a catch-up window in the Draw event.
constexpr int kCloseHover = 200, kGripGrey = 0x404040, kWarningRed = 255;

V F(const V& id, const qf::Var& field) {
    return FieldOf(id, field);
}
// Gives -4, the runtime's "no instance", for a value that is not an array or an index past its
// end, so callers can hand the result straight to Made.
V Element(const V& array, int i) {
    return array.kind() == VALUE_ARRAY && i < qf::Length(array) ? At(array, i) : V(-4);
}
// A label one text row above a widget; nothing for a widget that was not made.
void Label(const qf::Ctx& c, const V& widget, const char* text) {
    if (!Made(widget)) return;
    wb::draw_text(c, F(widget, v::x), F(widget, v::y) - G(wv::event_height_max), Literal(text));
}

// The user's word for a course in lower case, made again only when the word changes: the page
// texts that hold it are drawn every frame.
V LowerWord(const qf::Ctx& c, const V& word) {
    // Kept past the runtime's own tables, as the literal texts are.
    static V& kept = *new V();
    static V& lowered = *new V();
    // The kinds are compared first, so a number and a string never count as the same word. There
    // is one slot for the whole program: two words asked for in turn would be lowered again on
    // each call.
    if (!(kept.kind() == word.kind() && kept == word)) {
        kept = word;
        lowered = wb::string_lower(c, word);
    }
    return lowered;
}

// Draws the two vertical lines between the three break columns; ends[0] is the bottom of the line
// between columns 0 and 1, ends[1] of the one between 1 and 2.
void DrawBreakDividers(const qf::Ctx& c, const V& enabled, const V& pickers) {
    const V first = Element(pickers, 0);
    if (!Made(first)) return;
    double ends[2];
    // Both lines start out ending at the bottom of the first picker's smallest height.
    ends[0] = ends[1] = Num(F(first, v::y) + F(first, wv::h_min));
    const double g = Num(F(first, wv::h_gap) + F(first, wv::h));
    for (int i = 0; i < 3; ++i) {
        // A picker whose mode is above 0 lengthens the lines beside it by g. With only picker 0 in
        // such a mode just ends[0] grows; with only picker 1, the middle one, both do.
        if (!(Num(F(Element(pickers, i), wv::mode)) > 0)) continue;
        if (i <= 1) ends[0] += g;
        if (i >= 1) ends[1] += g;
    }
    wb::draw_set_colour(c, G(wv::accent));
    for (int i = 1; i <= 2; ++i) {
        const V left = Element(pickers, i - 1), right = Element(pickers, i), box = Element(enabled, i);
        if (!Made(left) || !Made(right) || !Made(box)) continue;
        // The middle of the gap, taking the right picker's smallest width as the left one's width
        // too: pickers at 100 and 300, 80 wide, give (100 + 300 + 80) / 2 = 240, halfway between
        // 180 and 300.
        const V m = wb::floor(c, (F(left, v::x) + F(right, v::x) + F(right, wv::w_min)) / V(2));
        wb::draw_line(c, m, F(box, v::y), m, ends[i - 1]);
    }
}

void DrawGradeWarning(const qf::Ctx& c, const V& intro, const V& wrap) {
    const V ranges = G(wv::grade_ranges);
    // This heading doubles as the sign that no conflict was found, so the comparison below the
    // loop must hold exactly the same text.
    std::string warning = "Warning:\n";
    const int n = ranges.kind() == VALUE_ARRAY ? qf::Length(ranges) : 0;
    auto number = [&c](const V& v) { return Text(wb::string(c, v)); };
    for (int i = 1; i < n; ++i) {
        const V r = At(ranges, i), p = At(ranges, i - 1);
        // Entries that are not arrays of at least two values are passed over, as At is read at 0
        // and 1 next.
        if (r.kind() != VALUE_ARRAY || p.kind() != VALUE_ARRAY || qf::Length(r) < 2 || qf::Length(p) < 2) continue;
        const double rl = Num(At(r, 0)), rh = Num(At(r, 1)), pl = Num(At(p, 0)), ph = Num(At(p, 1));
        // Both ends count as inside: 80 - 90 after 90 - 100 is reported because 90 lies in both,
        // while 80 - 89 is not.
        if ((rl >= pl && rl <= ph) || (rh >= pl && rh <= ph))
            warning += "The range " + number(At(r, 0)) + " - " + number(At(r, 1)) + " is in conflict with " +
                       number(At(p, 0)) + " - " + number(At(p, 1)) + "\n";
    }
    const V grades = M(c, wv::grades_id);
    if (warning == "Warning:\n" || !Made(grades)) return;
    wb::draw_set_colour(c, kWarningRed);
    wb::draw_text_ext(c, intro, F(grades, v::y) + F(grades, wv::h) + V(5), warning.c_str(), -1, wrap);
}
} // namespace

// Sets its own colour and horizontal alignment but takes the font and the top alignment from the
// Draw event, which must have restored both after the title.
void app::win::DrawSettingsTexts(const qf::Ctx& c) {
    const V N = M(c, wv::navigation_id);
    // The navigation widget anchors the text column, so without it no page text is drawn.
    if (!Made(N)) return;
    wb::draw_set_colour(c, G(wv::primary_inverse));
    wb::draw_set_halign(c, 0);
    const V E = G(wv::event_height_max);
    const V left = wb::floor(c, F(N, v::x) + F(N, wv::w) + V(5)), top = F(N, v::y);
    // A window 800 wide with a navigation 200 wide wraps its texts at 585.
    const V wrap = M(c, wv::w) - F(N, wv::w) - V(15);
    auto intro = [&](const V& text) { wb::draw_text_ext(c, left, top, text, -1, wrap); };
    const V lower = LowerWord(c, M(c, wv::terminology_course));
    const std::string_view page = SelectedPage(c);
    if (page == kPageInterface) {
        intro(Literal("Personalize Tidewell to your liking:"));
        Label(c, M(c, wv::accent_color_id), "Accent color:");
        Label(c, M(c, wv::font_size_id), "Font size:");
        Label(c, M(c, wv::terminology_id), "Terminology for 'course':");
        const V size = M(c, wv::font_size_id);
        // A font_temp of -1 means there is no font to preview.
        if (Made(size) && !(M(c, wv::font_temp) == V(-1))) {
            wb::draw_set_font(c, M(c, wv::font_temp));
            wb::draw_set_valign(c, 1);
            wb::draw_text(c, wb::floor(c, F(size, v::x) + F(size, wv::w) + V(5)),
                          wb::floor(c, F(size, v::y) + F(size, wv::h) / V(2)), Literal("Example size"));
            // The main font and top alignment are put back because whatever is drawn next relies
            // on them.
            wb::draw_set_font(c, G(wv::font_main));
            wb::draw_set_valign(c, 0);
        }
    } else if (page == kPageTime) {
        intro(MemoJoin(MemoJoin(MemoJoin(MemoJoin(Literal("These settings apply across all aspects of Tidewell for "
                                                          "this student. Default values can be changed on a per-"),
                                                  lower),
                                         Literal(" basis when you edit a ")),
                                lower),
                       Literal(".")));
        const V days = M(c, wv::weekday_id), start = M(c, wv::school_start_time_id);
        const V end = M(c, wv::school_end_time_id);
        const V enabled = M(c, wv::break_enabled_id), pickers = M(c, wv::break_start_time_id);
        const V durations = M(c, wv::break_duration_id);
        Label(c, days, "Default school days:");
        // Label can't serve here: the text takes its x from the days widget and its y from the
        // school start picker's row.
        if (Made(days) && Made(start)) wb::draw_text(c, F(days, v::x), F(start, v::y) - E, Literal("School hours:"));
        Label(c, M(c, wv::min_time_slot_id), "Minimum time slot to do school work in minutes:");
        // Stepping back by the width of " - " but drawing " -" leaves one space between the dash
        // and the end picker.
        if (Made(start) && Made(end))
            wb::draw_text(c, F(end, v::x) - wb::string_width(c, Literal(" - ")), F(start, v::y), Literal(" -"));
        if (Made(days) && Made(Element(enabled, 0)))
            wb::draw_text(c, F(days, v::x), F(Element(enabled, 0), v::y) - E, Literal("Schedule daily breaks:"));
        for (int i = 0; i < 3; ++i) {
            const V duration = Element(durations, i), picker = Element(pickers, i);
            Label(c, duration, "Duration (minutes):");
            if (Made(duration) && Made(picker))
                wb::draw_text(c, F(duration, v::x), F(picker, v::y) - E, Literal("Break time:"));
        }
        // Comes last on this page because it switches the drawing colour to the accent.
        DrawBreakDividers(c, enabled, pickers);
    } else if (page == kPageSkew) {
        intro(Literal(
            "Skewing your workload allows you to adjust how much work you want to do throughout the year rather "
            "than having the same amount of work every day. Here are some examples of how you can use this "
            "feature:\n - Start the week off hard but relax a bit more on Fridays\n - Decrease the amount of "
            "school work in the month of December to accommodate an inevitably busy month\n - Skew the workload "
            "towards the beginning of a course so that you won't feel as stressed towards the end"));
        const struct {
            const qf::Var* field;
            V text;
        } rows[] = {{&wv::skew_path_year_id, Literal("Skew the workload over the year:")},
                    {&wv::skew_path_course_id,
                     MemoJoin(MemoJoin(Literal("Skew the workload over each "), lower), Literal(":"))},
                    {&wv::skew_path_week_id, Literal("Skew the workload over each week:")}};
        for (const auto& row : rows) {
            const V path = M(c, *row.field);
            // These labels start at the text column's left edge, not at the widget's own x.
            if (Made(path)) wb::draw_text(c, left, wb::floor(c, F(path, v::y) - E), row.text);
        }
    } else if (page == kPageGrading) {
        DrawGradeWarning(c, left, wrap);
    } else if (page == kPageShare) {
        intro(Literal(
            "You can select which calendars to share with other programs such as Google Calendar, Apple "
            "Calendar, Skylight, and many more.\nTo add your calendar to any of these other programs please copy "
            "the link.\n\nCalendars to share:"));
    } else if (page == kPagePermissions) {
        intro(Literal(
            "By enabling these features you are allowing the student to modify these aspects of Tidewell on their "
            "own. When they are disabled only you will have control over those features."));
    }
}

QF_EVENT(ob_window, Draw, 0) {
    qf::Event s(__func__, self, other);
    const Kind kind = KindOf(s);
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, wv::w), h = M(s, wv::h), hh = M(s, wv::header_h);
    const V colour = M(s, wv::color);
    wb::draw_set_colour(s, G(wv::primary));
    wb::draw_set_alpha(s, 0.5);
    wb::draw_rectangle(s, 0, 0, RoomWidth(s), RoomHeight(s), false);
    // Full opacity must return before the body is drawn, or the backdrop would show through the
    // window.
    wb::draw_set_alpha(s, 1);
    wb::draw_set_colour(s, kind == kCatchUp ? V(kCloseHover) : G(wv::primary));
    wb::draw_rectangle(s, x, y, x + w, y + h, false);
    wb::draw_set_colour(s, colour);
    wb::draw_rectangle(s, x, y, x + w, y + h, true);
    wb::draw_rectangle(s, x, y, x + w, y + hh, false);
    // Worked out from the header's colour and used for both the title and the cross.
    const V ink = WIN_CALL(s, sc_text_color, colour);
    wb::draw_set_colour(s, ink);
    wb::draw_set_font(s, G(wv::font_button));
    wb::draw_set_halign(s, 0);
    wb::draw_set_valign(s, 1);
    wb::draw_text(s, wb::floor(s, x + V(5)), wb::floor(s, y + hh / V(2)), M(s, wv::title));
    wb::draw_set_font(s, G(wv::font_main));
    wb::draw_set_valign(s, 0);
    // The close box is the square at the header's right end, as wide as the header is high. It
    // doesn't light up while a dialog is open.
    if (PointIn(MouseX(s), MouseY(s), x + w - hh, y, hh, hh) && !DialogOpen(s)) {
        wb::draw_set_colour(s, kCloseHover);
        wb::draw_rectangle(s, x + w - hh, y, x + w, y + hh, false);
        // The hover fill changed the colour, and the cross needs the ink again.
        wb::draw_set_colour(s, ink);
    }
    // The cross is inset by a quarter of the box: a header 40 high gives 10, so its strokes run
    // from 30 to 10 pixels off the right edge.
    const V q = hh / V(4);
    wb::draw_line_width(s, x + w - hh + q, y + q, x + w - q, y + hh - q, 2);
    wb::draw_line_width(s, x + w - q, y + q, x + w - hh + q, y + hh - q, 2);
    if (kind == kSettings)
        DrawSettingsTexts(s);
    else
        DrawKindTexts(s, kind);
    if (Is(M(s, wv::resizable))) {
        const V e = G(wv::event_height_min);
        wb::draw_set_colour(s, kGripGrey);
        // Two parallel diagonals across the bottom-right corner: with e at 20 they start 10 and 20
        // pixels in from the right edge.
        for (int i = 1; i <= 2; ++i)
            wb::draw_line(s, x + w - V(i) * e / V(2), y + h - V(2), x + w - V(2), y + h - V(i) * e / V(2));
    }
}
