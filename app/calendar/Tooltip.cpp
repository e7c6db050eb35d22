// The hover box of the dashboard's item panels: the item's time in bold, its name or title and
// description, and a course item's task checklist with the done tasks ticked.
#include "app/calendar/Calendar.h"

#include <algorithm>
#include <string>

using namespace app;

namespace {
std::string TimeText(qf::Ctx& c, const V& minutes) {
    return Text(qf::CallScript(c, &qfl_Script_sc_time_to_text, minutes));
}
std::string DateText(qf::Ctx& c, const V& date) {
    return Text(qf::CallScript(c, &qfl_Script_sc_date_to_text, date));
}
// The wrapped lines of a text at a width, as the wrapping service leaves them in self.line.
std::vector<std::string> Wrapped(qf::Ctx& c, const std::string& text, const V& width) {
    // The script hands its result back through the instance, not as a return value, so the lines
    // are copied out at once; slot 0 of each entry is the text.
    qf::CallScript(c, &qfl_Script_sc_text_multiline, V(text.c_str()), width, true);
    V lines = M(c, v::line);
    std::vector<std::string> out;
    for (int i = 0; i < qf::Length(lines); ++i) out.push_back(Text(At(At(lines, i), 0)));
    return out;
}
} // namespace

namespace app {
// Measures and places the box without drawing it. Slots of `details` read here: 2 the course or
// calendar label, 4 the kind, 5 the data list, 6 the tasks (kind 0 only). Each row pairs a type
// with a line: 0 body text, 2 the first line of a task, 1 its continuation. Leaves font_main
// selected.
TooltipBox TooltipLayout(qf::Ctx& c, const V& details, double mouseX, double mouseY, double roomW, double roomH) {
    TooltipBox box;
    std::string body;
    V tasks = qf::NewArray();
    const V kind = At(details, 4), data = At(details, 5);
    auto item = [&](int k) { return bi::ds_list_find_value(c, data, k); };
    if (kind == V(0)) {
        box.title = "Unknown Time!\nPlease go to the student's account and this will be automatically resolved when "
                    "you return";
        // The times sit at indices 12 and 13, so a list of fewer than 14 entries keeps the
        // placeholder title.
        if (bi::ds_list_size(c, data) >= V(14)) {
            // Times are minutes of the day: 0 to 1439 is 00:00 to 23:59, the whole day.
            box.title = item(12) == V(0) && item(13) == V(1439) ? "All day"
                                                                : TimeText(c, item(12)) + "-" + TimeText(c, item(13));
            box.title += " (" + Text(bi::string(c, At(details, 2))) + ")";
        }
        if (M(c, v::version) == V("assignments")) box.title = DateText(c, item(11)) + ", " + box.title;
        body = Text(bi::string(c, item(0)));
        if (item(1) != V("")) body += "\n" + Text(bi::string(c, item(1)));
        tasks = At(details, 6);
    } else if (kind == V(1) || kind == V(2)) {
        if (item(2) == V(0) && item(3) == V(1439)) {
            box.title = "All day";
        } else {
            const V shown = Of(V(ob_dashboard), v::date_showing);
            // An end of the event carries its date only when that is not the day the dashboard
            // shows, so an event running into the next day reads time-date time.
            auto part = [&](int day, int minutes) {
                return item(day) == shown ? TimeText(c, item(minutes))
                                          : DateText(c, item(day)) + " " + TimeText(c, item(minutes));
            };
            box.title = part(0, 2) + "-" + part(1, 3);
        }
        const V calendar = At(details, 2);
        box.title += calendar == V("neutral_events")     ? " (Notes)"
                     : calendar == V("impactful_events") ? " (No School Events)"
                                                         : " (" + Text(bi::string(c, calendar)) + ")";
        body = Text(bi::string(c, item(4)));
        if (item(5) != V("")) body += "\n" + Text(bi::string(c, item(5)));
    }
    // With a row height of 20 the box is at most 600 wide and text wraps at 590, leaving 5 on each
    // side.
    const V h = G(v::event_height_max), widest = h * V(30);
    // Measuring uses the current font, so the title is measured in bold before the switch for the
    // body.
    bi::draw_set_font(c, G(v::font_main_bold));
    V measured = bi::string_width_ext(c, V(box.title.c_str()), -1, widest - V(10));
    const V titleH = bi::string_height_ext(c, V(box.title.c_str()), -1, widest - V(10));
    bi::draw_set_font(c, G(v::font_main));
    for (const std::string& line : Wrapped(c, body, widest - V(10))) {
        box.rows.emplace_back(0, line);
        measured = bi::max(c, measured, bi::string_width(c, V(line.c_str())));
    }
    const int taskCount = qf::Length(tasks);
    for (int k = 0; k < taskCount; ++k) {
        bool first = true;
        // Tasks give up a further h + 5 for the tick box and its gap; the width is added back when
        // the line is measured.
        for (const std::string& line : Wrapped(c, Text(bi::string(c, At(tasks, k))), widest - V(10) - h - V(5))) {
            box.rows.emplace_back(first ? 2 : 1, line);
            first = false;
            measured = bi::max(c, measured, bi::string_width(c, V(line.c_str())) + h + V(5));
        }
    }
    box.width = std::min((measured + V(10)).real(), widest.real());
    // The 15 is 5 above the title, 5 below it and 5 at the bottom; each task adds the 5 that the
    // drawing puts before its first line. A title of 20, three rows of 20 and two tasks give 20 +
    // 60 + 15 + 10 = 105.
    box.height =
        titleH.real() + static_cast<double>(box.rows.size()) * h.real() + 15 + (kind == V(0) ? 5.0 * taskCount : 0.0);
    box.left = std::min(mouseX + 10, roomW - box.width);
    box.top = std::min(mouseY + 15, roomH - box.height);
    // A box that had to move up would cover the pointer, so it goes above it instead: pointer at
    // 750, room 800, height 100 gives 700 rather than 765, hence 635.
    if (box.top != mouseY + 15) box.top = mouseY - box.height - 15;
    return box;
}
} // namespace app

QF_SCRIPT(sc_draw_tooltip_details) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const V details = s.arg(0);
    // -1 stands for no item, and must be ruled out before the slots are read.
    if (details == V(-1)) return s.ret();
    if (Exists(s, ob_calendar_course_selector_settings)) return s.ret();
    if (!Is(APP_CALL(sc_mouse))) return s.ret();
    if (Is(G(v::calendar_course_selector_show)) &&
        qf::BuiltinGet(s, v::room_width) < G(v::calendar_course_selector_show_room_width))
        return s.ret();
    const TooltipBox box =
        TooltipLayout(s, details, Num(qf::BuiltinGet(s, v::mouse_x)), Num(qf::BuiltinGet(s, v::mouse_y)),
                      Num(qf::BuiltinGet(s, v::room_width)), Num(qf::BuiltinGet(s, v::room_height)));
    const double h = G(v::event_height_max).real(), left = box.left, top = box.top;
    const V colour = At(details, 3), ticks = At(details, 7);
    bi::draw_set_colour(s, G(v::primary));
    bi::draw_rectangle(s, left, top, left + box.width, top + box.height, false);
    bi::draw_set_colour(s, colour);
    bi::draw_rectangle(s, left, top, left + box.width, top + box.height, true);
    bi::draw_set_colour(s, G(v::primary_inverse));
    bi::draw_set_font(s, G(v::font_main_bold));
    const V title = V(box.title.c_str());
    double y = top + 5;
    bi::draw_text_ext(s, left + 5, y, title, -1, box.width - 10);
    // Same font and wrapping as in the layout, so the rows start where the height allowed for
    // them.
    y += (bi::string_height_ext(s, title, -1, box.width - 10) + V(5)).real();
    bi::draw_set_font(s, G(v::font_main));
    // Advances on type 2 rows only, so a wrapped task still uses one entry of `ticks`.
    int task = 0;
    for (const auto& [type, line] : box.rows) {
        double x = left + 5;
        if (type == 2) {
            y += 5;
            bi::draw_set_colour(s, G(v::primary));
            bi::draw_rectangle(s, left + 5, y, left + 5 + h, y + h, false);
            bi::draw_set_colour(s, colour);
            bi::draw_rectangle(s, left + 6, y + 1, left + 4 + h, y + h - 1, true);
            if (Is(At(ticks, task))) {
                // The tick is two strokes meeting at a joint that the circle rounds off. For h =
                // 20, from the box's corner: (2, 10) to (6, 14) to (18, 2).
                const double jx = left + 5 + 0.3 * h, jy = y + 0.7 * h;
                bi::draw_line_width(s, left + 5 + 0.1 * h, y + 0.5 * h, jx, jy, 3);
                bi::draw_circle(s, jx, jy, 1.5, false);
                bi::draw_line_width(s, jx, jy, left + 5 + 0.9 * h, y + 0.1 * h, 3);
            }
            ++task;
        }
        if (type != 0) {
            // The tick box left the item's colour set, so the text colour is restored before the
            // line is written.
            bi::draw_set_colour(s, G(v::primary_inverse));
            x = left + 5 + h + 5;
        }
        bi::draw_text(s, x, y, V(line.c_str()));
        y += h;
    }
    return s.ret();
}
