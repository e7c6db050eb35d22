// The day and week room as the tests enter it: signed in, a view of some days anchored today, on
// box fonts (glyphs advance 10) and a fixed clock; pointer frames pushed two steps apart, and the
// strip's points by day column.
#pragma once

#include "CalendarFixture.h"
#include "GestureDriver.h"
#include "WidgetPixels.h"

#include "app/calendar/DayView.h"

#include <cstring>

using namespace planner_test;

namespace {
qf::Builtin<> windowSetSize{"window_set_size"};
// Wednesday 3 June 2026, 10:30 UTC.
constexpr std::int64_t kNow = 1780482600;

inline std::string Ymd(const V& day) {
    qf::Ctx c = C();
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", app::bi::date_get_year(c, day).i32(),
                  app::bi::date_get_month(c, day).i32(), app::bi::date_get_day(c, day).i32());
    return text;
}
inline V Day(int y, int m, int d) {
    return app::WholeDay(C(), y, m, d);
}
inline V StartOf() {
    return app::Of(V(app::ob_days), v::view_start_date);
}
// Enters room 4 in the view of `days` days anchored today, signed in as a student.
inline Scenario Enter(int days) {
    return {[days] {
                SignedIn(true);
                app::SetOf(V(app::ob_persistent), v::days, days);
                app::SetOf(V(app::ob_persistent), v::view_date, G(v::today));
                app::bi::room_goto(C(), app::RoomDays);
            },
            [] { return app::CurrentRoom(C()) == V(app::RoomDays) && app::Exists(C(), app::ob_days); }, nullptr};
}
// The centre of a widget the controller holds in `field`.
inline std::pair<int, int> Centre(const qf::Var& field) {
    V id = app::Of(V(app::ob_days), field);
    return {int(app::Num(app::Of(id, v::x)) + app::Num(app::Of(id, v::w)) / 2),
            int(app::Num(app::Of(id, v::y)) + app::Num(app::Of(id, v::h)) / 2)};
}
// Frames of pointer input: each frame is a list of (kind, where) with kind 'm' a move, 'd' the
// button down, 'u' up, at the point `at` gives for `where`; the frames run two steps apart. Each
// gesture starts a second after the last, so that no two presses make a double click.
using Point = std::function<std::pair<int, int>(double)>;
inline void Frames(std::vector<Scenario>& steps, const Point& at, std::vector<std::vector<std::pair<char, double>>> frames) {
    bool first = true;
    for (const auto& frame : frames) {
        steps.push_back({[frame, first, at] {
                             if (first) StepClock(1000000);
                             for (const auto& [kind, where] : frame) {
                                 const auto [x, y] = at(where);
                                 PushMouse(kind == 'm'   ? SDL_MOUSEMOTION
                                           : kind == 'd' ? SDL_MOUSEBUTTONDOWN
                                                         : SDL_MOUSEBUTTONUP,
                                           x, y);
                             }
                         },
                         nullptr, nullptr, 2});
        first = false;
    }
}
// A click on a header widget, then two frames for the step to act; the probe writes the shown
// start under `key`.
inline void Click(std::vector<Scenario>& steps, const qf::Var* field, const std::string& key) {
    Frames(steps, [field](double) { return Centre(*field); }, {{{'m', 0}, {'d', 0}}, {{'u', 0}}});
    steps.push_back({nullptr, nullptr, [key](Probe& p) { p.Put(key, Ymd(StartOf())); }, 2});
}
// The strip's point at a fraction of day column `column`, 25 pixels below its top: on the row of
// a whole-day bar.
inline std::pair<int, int> StripPoint(double column) {
    V top(app::ob_days_top);
    return {int(app::Num(app::Of(top, v::x)) + app::Num(app::Of(top, v::day_w)) * column),
            int(app::Num(app::Of(top, v::y))) + 25};
}
inline void Strip(std::vector<Scenario>& steps, std::vector<std::vector<std::pair<char, double>>> frames) {
    Frames(steps, StripPoint, std::move(frames));
}
// A wheel notch over the middle of the strip.
inline void Wheel(std::vector<Scenario>& steps, int notch, const std::string& key) {
    steps.push_back({[notch] {
                         V top(app::ob_days_top);
                         const int x = int(app::Num(app::Of(top, v::x)) + app::Num(app::Of(top, v::w)) / 2);
                         const int y = int(app::Num(app::Of(top, v::y)) + app::Num(app::Of(top, v::h)) / 2);
                         PushMouse(SDL_MOUSEMOTION, x, y);
                         PushMouse(SDL_MOUSEWHEEL, 0, notch);
                     },
                     nullptr, [key](Probe& p) { p.Put(key, Ymd(StartOf())); }, 3});
}

// A block's place to a hundredth of a pixel (fields hold single-precision positions).
inline std::string Place(double x, double y) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f", x, y);
    return text;
}
// A probe that writes a script error it meets, so that the test shows it.
inline std::function<void(Probe&)> Safe(std::function<void(Probe&)> body) {
    return [body](Probe& p) {
        try {
            body(p);
        } catch (const ZDQFLException& e) {
            p.Put("script error", app::bi::string(C(), qf::Caught(e)));
        }
    };
}

class DayViewTest : public PlannerTest {
protected:
    // Plays the steps in the planner under the zone; the run must end well and no wait give up.
    Result PlayIn(const char* tz, std::vector<Scenario> steps) {
        Launch run = Run(tz);
        run.hook = Play(std::move(steps));
        Result r = RunPlanner(run, 300);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
        return r;
    }
    Launch Run(const char* tz) {
        Launch run = BoxFontRun();
        run.env["TZ"] = tz;
        run.clockSeconds = kNow;
        run.maxSteps = 4000;
        return run;
    }
};
const char* const kZones[] = {"Europe/Berlin", "America/New_York", "UTC"};
} // namespace
