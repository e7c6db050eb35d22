// What the month view tests share: dates as the planner keeps them, a gesture driver in the month
// room, points of the last frame against the colours they should show, the grid made square, the
// calendar records the tests fill, and where the grid's bars and course items lie.
#pragma once

#include "SchedulerFixture.h"
#include "WidgetFixture.h"
#include "WidgetPixels.h"

#include "app/month/Month.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace planner_test;
using planner_test::sched::Case;

namespace {
inline qf::Builtin<> windowSize{"window_set_size"}, freeSurface{"surface_free"}, surfaceWidth{"surface_get_width"},
    surfaceHeight{"surface_get_height"};
using app::Is;
using app::Num;

// A date as its local "YYYY-MM-DD", with " +f" for a time of day and "(not whole)" for a day
// number that is not the planner's own for that date.
inline std::string LocalDate(const V& date, bool whole = true) {
    if (date.undefined()) return "none";
    qf::Ctx c = C();
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", app::bi::date_get_year(c, date).i32(),
                  app::bi::date_get_month(c, date).i32(), app::bi::date_get_day(c, date).i32());
    std::string out = text;
    const V day = app::WholeDayOf(c, date);
    if (whole && day != date) out += "(not whole)";
    if (!whole && date - day != V(0)) out += " +" + Show(date - day);
    return out;
}
inline V Day(int y, int m, int d) {
    return app::WholeDay(C(), y, m, d);
}

// A gesture driver whose rows play in the month room, signed in.
inline std::shared_ptr<GestureDriver> MonthDriver() {
    auto driver = std::make_shared<GestureDriver>();
    driver->ready = [] { return app::CurrentRoom(Controller()) == V(app::RoomMonth); };
    driver->prepare = [] {
        SignedIn(true);
        app::bi::room_goto(Controller(), app::RoomMonth);
    };
    return driver;
}

// What a point of the last frame shows, against the colour it should: "ok", or the colour seen.
// A line or an outline may fall on either pixel beside its exact position, so `spread` also
// accepts the neighbours along x.
inline std::string Shows(int x, int y, int colour, int spread = 0) {
    qf::Ctx c = C();
    const V frame = FrameSurface(c);
    for (int dx = -spread; dx <= spread; ++dx)
        if (PixelOf(c, frame, x + dx, y) == (colour & 0xFFFFFF)) return "ok";
    return Hex(PixelOf(c, frame, x, y));
}
// Pixels of a square that are not the background.
inline int Inked(int x, int y, int size) {
    qf::Ctx c = C();
    const V frame = FrameSurface(c);
    const int background = G(v::primary).i32() & 0xFFFFFF;
    int n = 0;
    for (int dy = 0; dy < size; ++dy)
        for (int dx = 0; dx < size; ++dx) n += PixelOf(c, frame, x + dx, y + dy) != background;
    return n;
}
struct Grid {
    int x, y;
};
inline Grid Origin() {
    const V month(app::ob_month);
    return {app::Of(month, v::x).i32(), app::Of(month, v::y).i32()};
}
// The grid made 700 x 600 with a 60-pixel header: cells of 100 x 100.
inline void SquareCells() {
    const V month(app::ob_month);
    Set(month, {{&v::w, 700}, {&v::h, 600}, {&v::header_h, 60}, {&v::update, true}});
}
inline int Ink() {
    return G(v::primary_inverse).i32();
}
inline int Accent() {
    return G(v::accent).i32();
}
// A calendar record for the month tests: shown, of side-panel order 0, in a colour of its own.
inline V MonthCalendar(const char* unique, int colour, bool google = false) {
    V calendar = NewCalendar(unique, unique);
    Set(calendar, {{&v::order, 0}, {&v::color, colour}, {&v::google, google}, {&v::show, true}});
    return calendar;
}
// The grid bars as "title:readonly:row" in row order, and whether each is laid out.
inline std::string Bars() {
    qf::Ctx c = C();
    std::map<int, std::string> byRow;
    for (qf::With w(c, V(app::ob_month_calendar_event)); w.next();) {
        if (qf::BuiltinGet(c, v::object_index) != V(app::ob_month_calendar_event)) continue;
        const V pieces = app::M(c, v::draw_array);
        const bool placed = At(At(pieces, 0), 0) != V(-1);
        const int row = app::M(c, v::calendar_event_index).get().i32();
        byRow[row] += Show(app::M(c, v::title)) + ":" + (Is(app::M(c, v::readonly)) ? "ro" : "rw") + ":" +
                      std::to_string(row) + (placed ? "" : "(not placed)") + " ";
    }
    std::string out;
    for (const auto& [row, text] : byRow) out += text;
    return out;
}
// Where piece k of the bar titled `title` lies in the room: x, y, width and the bar's height.
struct Piece {
    int x = 0, y = 0, w = 0, h = 0;
};
inline Piece PieceOf(const char* title, int k) {
    qf::Ctx c = C();
    const V month(app::ob_month);
    for (qf::With w(c, V(app::ob_month_calendar_event)); w.next();) {
        if (app::M(c, v::title).get() != V(title)) continue;
        if (qf::BuiltinGet(c, v::object_index) != V(app::ob_month_calendar_event)) continue; // a copy
        const V p = At(app::M(c, v::draw_array), k);
        return {Num(app::Of(month, v::x) + At(p, 0)) > 0 ? int(Num(app::Of(month, v::x) + At(p, 0))) : 0,
                int(Num(app::Of(month, v::y) - app::Of(month, v::header_h) + At(p, 1))), int(Num(At(p, 2))),
                int(Num(app::Of(app::M(c, v::calendar), v::event_height)))};
    }
    return {};
}
// The room rectangle of the course item `k` of the test course: x, y, bar width and height.
inline Piece ItemAt(int k) {
    qf::Ctx c = C();
    const V month(app::ob_month);
    for (qf::With w(c, V(app::ob_month_course_event)); w.next();) {
        if (app::M(c, v::course_item) != V(k)) continue;
        const V x = app::Of(month, v::x) + app::M(c, v::draw_x);
        const V y = app::Of(month, v::y) - app::Of(month, v::header_h) + app::M(c, v::draw_y);
        return {int(Num(x)), int(Num(y)), int(Num(app::M(c, v::w).get() - app::M(c, v::indent).get())),
                int(Num(app::Of(app::M(c, v::course), v::event_height)))};
    }
    return {};
}
// The store's rows from `first` on as "start end" local dates, ";" after each.
inline std::string RowDates(int first, int count) {
    std::string out;
    const V rows = Rows();
    for (int i = first; i < first + count && i < qf::Length(rows); ++i)
        out += LocalDate(At(At(rows, i), 0)) + " " + LocalDate(At(At(rows, i), 1)) + ";";
    return out;
}
} // namespace
