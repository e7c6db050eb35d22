// Set-ups of the scheduler's tests: courses and items made from short descriptions, the settings
// reset between cases, and the planner's arrays written out with days as offsets from a base day,
// so that the same expected text holds in every time zone.
#pragma once

#include "CalendarFixture.h"

#include "app/scheduler/Scheduler.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace planner_test::sched {
namespace v = app::v;

const char* const kZones[] = {"Europe/Berlin", "America/New_York", "UTC"};

inline V Slot(const V& array, int k) {
    return app::sched::Slot(array, k);
}
// The base day: Monday 4 March 2024, by the planner's day rule in the zone of the run.
inline double Base() {
    return app::WholeDay(C(), 2024, 3, 4).real();
}
// A number as the tests compare it: six significant digits, "-0" as "0".
inline std::string Num(double x) {
    if (std::isnan(x)) return "nan";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", std::abs(x) < 1e-9 ? 0.0 : x);
    return text;
}
inline std::string Num(const V& x) {
    if (x.kind() == VALUE_STRING) return x.text();
    if (x.undefined()) return "u";
    return Num(x.real());
}
// An item: name, description, estimate, due, progress, completion, and the rest of its slots.
inline V Item(const V& estimate, double due = -1, double done = -1) {
    return Array({"item", "", estimate, due, "", "", done, 0, "", -1, "", -1, 0, 0});
}
// A progress list in its text form: false for an open task.
inline V Progress(std::initializer_list<bool> ticks) {
    qf::Ctx c = C();
    V list = app::bi::ds_list_create(c);
    for (bool t : ticks) app::bi::ds_list_add(c, list, t);
    V text = app::bi::ds_list_write(c, list);
    app::bi::ds_list_destroy(c, list);
    return text;
}
// Slot `slot` of a course's item `item`, written in place.
inline void SetSlot(const V& course, int item, int slot, const V& value) {
    V row = At(app::Of(course, v::course_content), item);
    qf::SetIndex(row, slot, value);
}
struct CourseRecipe {
    const char* type = "automatic";
    double start = 0, end = 20; // offsets from the base day
    std::vector<V> items;
    unsigned daysOff = 0; // bit k: weekday k (0 Sunday) off
    double endTime = 960;
    V perDay = 1;
};
// Items' dates are given as offsets from the base day too (-1 stays none).
inline V NewCourse(const CourseRecipe& recipe) {
    const double b = Base();
    V course = Make(app::ob_course);
    V items = qf::NewArray();
    for (std::size_t i = 0; i < recipe.items.size(); ++i) {
        V item = qf::NewArray();
        for (int k = 0; k < qf::Length(recipe.items[i]); ++k) {
            V x = At(recipe.items[i], k);
            if ((k == 3 || k == 6) && x.kind() == VALUE_REAL && x.real() != -1) x = V(x.real() + b);
            qf::SetIndex(item, k, x);
        }
        qf::SetIndex(items, static_cast<int>(i), item);
    }
    V off = qf::NewArray();
    for (int k = 0; k < 7; ++k) qf::SetIndex(off, k, V(((recipe.daysOff >> k) & 1) != 0));
    Set(course, {{&v::schedule_type, recipe.type},
                 {&v::course_start, b + recipe.start},
                 {&v::course_end, b + recipe.end},
                 {&v::course_content, items},
                 {&v::course_weekdays, off},
                 {&v::course_end_time, recipe.endTime},
                 {&v::course_assignments_per_day, recipe.perDay}});
    return course;
}
// A calendar that takes time, a feed and the neutral one.
inline V Busy() {
    return NewCalendar("cal", "Cal");
}
inline V Feed() {
    V c = NewCalendar("feed", "Feed");
    app::SetOf(c, v::google, true);
    return c;
}
// An event row, its days as offsets.
inline V Event(double start, double end, double startTime, double endTime, const V& calendar) {
    return Row(Base() + start, Base() + end, startTime, endTime, "e", "", calendar);
}
// The event store's rows, each made when the set-up runs.
inline void Events(std::initializer_list<std::function<V()>> rows) {
    V all = qf::NewArray();
    int i = 0;
    for (const auto& r : rows) qf::SetIndex(all, i++, r());
    SetRows(all);
}
// Every course gone, the rows emptied and the scheduler's settings at their defaults.
inline void Reset() {
    qf::Ctx c = C();
    app::bi::instance_destroy(c, app::ob_course);
    SetRows(qf::NewArray());
    app::SetG(v::school_start_time_default, 540);
    app::SetG(v::school_end_time_default, 960);
    app::SetG(v::breaks, qf::NewArray());
    app::SetG(v::min_time_slot, 15);
    app::SetG(v::skew_year, 0);
    app::SetG(v::skew_week, 0);
    app::SetG(v::skew_course, 0);
    app::SetG(v::skew_sensitivity_year, 0.5);
    app::SetG(v::skew_sensitivity_week, 0.5);
    app::SetG(v::skew_sensitivity_course, 0.5);
    app::SetG(v::skew_h, 80);
}
// Numbers joined by spaces; days (when `days`) as offsets from the base day.
inline std::string Join(const V& array, bool days = false) {
    std::string out;
    for (int i = 0; i < qf::Length(array); ++i) {
        V x = At(array, i);
        out += (i ? " " : "") + (days && x.kind() == VALUE_REAL ? Num(x.real() - Base()) : Num(x));
    }
    return out;
}
// Rows of numbers, "[a b][c]"; a position without a row as "0".
inline std::string RowsOf(const V& rows, bool days = false) {
    std::string out;
    for (int i = 0; i < qf::Length(rows); ++i) {
        V r = At(rows, i);
        out += app::bi::is_array(C(), r).truthy() ? "[" + Join(r, days) + "]" : Num(r);
    }
    return out;
}
// A list's numbers, or "-" for what is not a live list.
inline std::string List(const V& list) {
    if (!app::sched::LiveList(C(), list)) return "-";
    std::string out;
    const int n = app::bi::ds_list_size(C(), list).i32();
    for (int k = 0; k < n; ++k) out += (k ? " " : "") + Num(app::bi::ds_list_find_value(C(), list, k));
    return out;
}
// The day lists of a free-time array from offset `first` for `count` days, "|" between days.
inline std::string Lists(const V& lists, int first, int count) {
    std::string out;
    for (int d = first; d < first + count; ++d) out += (d > first ? "|" : "") + List(Slot(lists, d));
    return out;
}
// The range as "E..L" offsets.
inline std::string Range() {
    const V store(app::ob_persistent_events);
    const double e = app::Of(store, v::earliest_course_date).real(), l = app::Of(store, v::latest_course_date).real();
    if (e == -1) return "-1.." + Num(l);
    return Num(e - Base()) + ".." + Num(l - Base());
}
// A course's five planning arrays.
inline std::string PlanOf(const V& course) {
    return "dates " + Join(app::Of(course, v::course_ai_dates), true) + "; due " +
           Join(app::Of(course, v::course_dates_was_due), true) + "; shares " +
           RowsOf(app::Of(course, v::course_ai_percents)) + "; days " +
           RowsOf(app::Of(course, v::course_ai_percents_day), true) + "; minutes " +
           RowsOf(app::Of(course, v::course_ai_percents_time));
}
inline std::string TimeLeft(int count) {
    V left = app::Of(V(app::ob_persistent), v::time_left_in_schedule);
    std::string out;
    for (int d = 0; d < count && d < qf::Length(left); ++d) out += (d ? " " : "") + Num(At(left, d));
    return out;
}
inline void Plan(const V& course) {
    qf::Ctx c = C();
    for (qf::With w(c, course); w.next();)
        qf::CallScript(c, app::sched::IsCourseType(course, "automatic") ? &qfl_Script_sc_ai_set_course_dates_automatic
                                                                        : &qfl_Script_sc_ai_set_course_dates_manual);
}
inline void FreeTime() {
    qf::CallScript(C(), &qfl_Script_sc_ai_free_time);
}

// A row of a table: a set-up run in the planner that writes what it finds as text.
struct Case {
    const char* name;
    std::function<std::string()> run;
    const char* expected;
};
// Runs the rows in one planner run in `room`, with the zone as TZ, and compares their texts.
inline void CheckCases(PlannerTest& test, Launch run, const char* zone, int room, const std::vector<Case>& cases) {
    run.env["TZ"] = zone;
    Result r = InCalendarRoom(
        test, room,
        [&cases](Probe& p) {
            for (const Case& k : cases) {
                try {
                    p.Put(k.name, k.run());
                } catch (const ZDQFLException& e) {
                    p.Put(k.name, std::string("script error ") + app::bi::string(C(), qf::Caught(e)).text());
                } catch (const std::exception& e) {
                    p.Put(k.name, std::string("error ") + e.what());
                } catch (...) {
                    p.Put(k.name, std::string("unknown error"));
                }
            }
            // The dashboard's panel lists students: the courses made here leave with the run's
            // cases, before the room's end reads the panel's rows as students.
            Reset();
        },
        run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // A script error after the cases (the room's end, the game's end) leaves only a crash report.
    const std::string crash = SaveFile(run.saveArea, "crash_current.txt");
    EXPECT_FALSE(std::filesystem::exists(crash)) << ReadFile(crash);
    for (const Case& k : cases) EXPECT_EQ(r.First(k.name), k.expected) << k.name << " in " << zone;
}
} // namespace planner_test::sched
