// The scheduler's arrays on tables of set-ups, each row run in the planner and compared as text,
// in three time zones: the free time of each day, the range, the automatic and manual planners and
// the daily work times.
//
// Sections:
//   [SECTION] Free time of each day
//   [SECTION] The range
//   [SECTION] The automatic planner
//   [SECTION] The manual planner
//   [SECTION] The daily work times
//   [SECTION] The tests
#include "SchedulerFixture.h"

#include <functional>
#include <random>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace scheduler_tests {

using namespace planner_test;
using namespace planner_test::sched;

namespace {

// The curve set-ups are built here: each point becomes a two-element array, x then y, set at
// consecutive indexes, so the points reach the code under test in the order written.
V Points(std::initializer_list<std::pair<double, double>> points) {
    V out = qf::NewArray();
    int i = 0;
    for (auto [x, y] : points) qf::SetIndex(out, i++, Array({x, y}));
    return out;
}
// Makes a flat array and keeps the order given, neither sorting nor pairing. The rows with odd,
// unsorted or overlapping breaks rely on that.
V Numbers(std::initializer_list<double> values) {
    V out = qf::NewArray();
    int i = 0;
    for (double x : values) qf::SetIndex(out, i++, x);
    return out;
}
// [SECTION] Free time of each day

// One automatic course over days 0..6, its free time after the set-up, days first..first+count-1.
std::string FreeDays(std::function<void()> setUp, int first = 0, int count = 1, double endTime = 960,
                     unsigned daysOff = 0) {
    // Starts from a clean state, so a row can't see the breaks, events or courses of the row
    // before it.
    Reset();
    CourseRecipe recipe;
    // Days off are a mask with one bit per weekday, from Sunday as 1 to Saturday as 64. The base
    // day is a Monday, so the mask 1 | 64 empties days 5 and 6 of this seven-day course.
    recipe.end = 6, recipe.endTime = endTime, recipe.daysOff = daysOff;
    V course = NewCourse(recipe);
    // The set-up has to run before the free time is worked out: breaks and events put in after
    // that call would not show in the lists read below.
    setUp();
    FreeTime();
    // Prints each day's list as start and end minutes, with a bar between days. 540 960 is one
    // interval from 9:00 to 16:00, and a day with nothing free prints as nothing, so "540 960||"
    // is one free day and two empty ones.
    return Lists(app::Of(course, v::time_free_array), first, count);
}
// The breaks are one flat list of numbers in minutes of the day, read in pairs of start and end.
void Breaks(std::initializer_list<double> b) {
    app::SetG(v::breaks, Numbers(b));
}
// The days are offsets from the base day and the times are minutes of the day. The calendar is a
// busy one, so the event takes free time, unlike the feed and neutral events used further down.
V EventOn(double start, double end, double startTime, double endTime) {
    return Event(start, end, startTime, endTime, Busy());
}

// Each row holds a name, a function that sets up and runs the case, and the text expected from it.
// The functions only run when the table is checked, so each one does its own reset instead of
// relying on the order of the rows.
std::vector<Case> FreeTimeCases() {
    auto none = [] {};
    return {
        {"the school day", [=] { return FreeDays(none, 0, 2); }, "540 960|540 960"},
        {"a break at the start", [] { return FreeDays([] {
                                          // The break starts before the day does, at 480 against
                                          // 540, so only its end matters: free time begins at 600.
                                          Breaks({480, 600});
                                      }); }, "600 960"},
        {"a break in the middle", [] { return FreeDays([] {
                                           Breaks({720, 780});
                                       }); }, "540 720 780 960"},
        {"breaks odd and unsorted", [] { return FreeDays([] {
                                             // The two whole pairs come out in time order although
                                             // the later one is given first. The trailing 100 has
                                             // no partner and must leave no mark on the result.
                                             Breaks({720, 780, 630, 645, 100});
                                         }); },
         "540 630 645 720 780 960"},
        {"breaks that overlap or touch", [] { return FreeDays([] {
                                                  // 700-760 and 720-780 overlap, and 780-800 only
                                                  // touches the end of the second. Together they must
                                                  // take one stretch, 700 to 800, with no empty
                                                  // interval left at 780.
                                                  Breaks({700, 760, 720, 780, 780, 800});
                                              }); },
         "540 700 800 960"},
        {"a break at the course's end", [] { return FreeDays([] {
                                                 Breaks({900, 1000});
                                             }); }, "540 900"},
        {"a break past the course's end", [] { return FreeDays(
                                                   [] {
                                                       Breaks({900, 1000});
                                                   },
                                                   0, 1, 1000); }, "540 900"},
        {"breaks outside the day", [] { return FreeDays([] {
                                            Breaks({1000, 1100, 400, 500});
                                        }); }, "540 960"},
        {"an event inside", [] { return FreeDays([] { Events({[] { return EventOn(0, 0, 600, 660); }}); }); },
         "540 600 660 960"},
        {"an event over the start", [] { return FreeDays([] { Events({[] { return EventOn(0, 0, 500, 600); }}); }); },
         "600 960"},
        {"an event over the end", [] { return FreeDays([] { Events({[] { return EventOn(0, 0, 900, 1000); }}); }); },
         "540 900"},
        {"an event covering the day",
         [] { return FreeDays([] { Events({[] { return EventOn(0, 0, 500, 1000); }}); }); }, ""},
        {"an event across two intervals",
         [] {
             // The break leaves 540-600 and 660-960. The event from 590 to 700 then cuts the end
             // of the first interval and the start of the second, which gives 540-590 and 700-960.
             return FreeDays([] {
                 Breaks({600, 660});
                 Events({[] { return EventOn(0, 0, 590, 700); }});
             });
         },
         "540 590 700 960"},
        {"an event over several days",
         [] { return FreeDays([] { Events({[] { return EventOn(0, 2, 1000, 300); }}); }, 0, 3); }, "540 960||540 960"},
        {"feed, neutral and removed events take nothing",
         [] {
             return FreeDays([] {
                 // Each of the three rows runs from 500 to 1000 and would empty the day if it
                 // counted, so a full 540 960 proves that all three were passed over.
                 Events({[] { return Event(0, 0, 500, 1000, Feed()); },
                         [] { return Event(0, 0, 500, 1000, G(v::neutral_id)); },
                         [] { return Row(-1, Base(), 500, 1000, "gone", "", Busy()); }});
             });
         },
         "540 960"},
        // A row is told apart by its calendar's fields alone: one whose calendar is gone still takes.
        {"an event whose calendar is gone",
         [] {
             return FreeDays([] {
                 Events({[] {
                     // The calendar is destroyed before the event is made, so the row refers to an
                     // instance that no longer exists by the time the free time is worked out.
                     V calendar = Busy();
                     app::bi::instance_destroy(C(), calendar);
                     return Event(0, 0, 600, 660, calendar);
                 }});
             });
         },
         "540 600 660 960"},
        {"events ending before they start or past the day's end",
         [] {
             return FreeDays(
                 [] {
                     // The first event ends at 600 before it starts at 700, and the second has its
                     // days the wrong way round; neither may take time. The third runs to minute
                     // 5000, far past the day, and is cut at the day's end, which leaves 540 to
                     // 900 on day 1.
                     Events({[] { return EventOn(0, 0, 700, 600); }, [] { return EventOn(-3, -5, 0, 1439); },
                             [] { return EventOn(1, 1, 900, 5000); }});
                 },
                 0, 2);
         },
         "540 960|540 900"},
        {"the minimum slot", [] { return FreeDays([] { Events({[] { return EventOn(0, 0, 550, 945); }}); }); },
         "945 960"},
        // An event of no length splits its interval; the minimum slot then drops the short part.
        {"an event of no length",
         [] {
             return FreeDays(
                 [] {
                     // On day 0 the cut at 550 leaves 540-550, ten minutes, which is dropped. On
                     // day 1 the cut at 700 leaves two long parts, and both stay although they
                     // touch. The row above shows that a part of 15 minutes, 945 to 960, is still
                     // kept.
                     Events({[] { return EventOn(0, 0, 550, 550); }, [] { return EventOn(1, 1, 700, 700); }});
                 },
                 0, 2);
         },
         "550 960|540 700 700 960"},
        // The base day is a Monday: days 5 and 6 are Saturday and Sunday.
        {"days off", [=] { return FreeDays(none, 4, 3, 960, 1u | 64u); }, "540 960||"},
        {"flat weights",
         [] {
             Reset();
             V course = NewCourse(CourseRecipe{});
             FreeTime();
             // Thirteen characters are seven one-digit weights and the six spaces between them, so
             // just the first week is compared. A weight that isn't exactly 1 would print longer
             // and shift the text.
             return Join(app::Of(course, v::time_free_array_skew)).substr(0, 13);
         },
         "1 1 1 1 1 1 1"},
        // A damaged preference file: curve points and a sensitivity that are no numbers, and no
        // drawing height, give the neutral weight instead of an error.
        {"curves that are no numbers",
         [] {
             Reset();
             // Three kinds of damage in one curve: a point whose x is text, a plain number where a
             // point belongs, and a point without its y.
             app::SetG(v::skew_year, Array({Array({"a", 5}), V(3), Array({0.5})}));
             app::SetG(v::skew_sensitivity_week, "x");
             V course = NewCourse(CourseRecipe{});
             FreeTime();
             std::string out = Join(app::Of(course, v::time_free_array_skew)).substr(0, 13);
             // The week curve is a good one here, so a weight of 1 in the second half comes from
             // the other settings. Nothing is reset in between, so the text sensitivity is still
             // in place along with the height of 0.
             app::SetG(v::skew_week, Points({{0, -40}, {1, 40}}));
             app::SetG(v::skew_h, 0);
             FreeTime();
             return out + "; " + Join(app::Of(course, v::time_free_array_skew)).substr(0, 13);
         },
         "1 1 1 1 1 1 1; 1 1 1 1 1 1 1"},
        {"sloped week and course curves",
         [] {
             Reset();
             // A y of -40 raises the weight and 40 lowers it. By the expected numbers the week
             // curve starts on Sunday with 1.5 and falls by 1/6 a day, so the Monday base day gets
             // 1.33333 and Friday 0.666667.
             app::SetG(v::skew_week, Points({{0, -40}, {1, 40}}));
             CourseRecipe a;
             a.end = 6;
             V automatic = NewCourse(a);
             FreeTime();
             // Thirty-six characters reach just past the space after the fifth number, so Monday
             // to Friday are compared and the weekend isn't.
             std::string out = "week " + Join(app::Of(automatic, v::time_free_array_skew)).substr(0, 36);
             // Putting a 0 in place of the curve switches the week's slope off, so that the
             // weights below come from the course curve alone.
             app::SetG(v::skew_week, 0);
             app::SetG(v::skew_course, Points({{0, -40}, {1, 40}}));
             CourseRecipe m;
             m.type = "manual", m.end = 6;
             V manual = NewCourse(m);
             FreeTime();
             // The course curve runs over the course's own days: the automatic one, on days 0 to
             // 6, starts at 1.5 and loses 1/6 a day. The manual course has the same dates and
             // still gets flat weights. The cut after 34 characters falls inside the sixth number,
             // which is why the expected text ends in 0.6.
             return out + "; manual " + Join(app::Of(manual, v::time_free_array_skew)).substr(0, 13) + "; course " +
                    Join(app::Of(automatic, v::time_free_array_skew)).substr(0, 34);
         },
         "week 1.33333 1.16667 1 0.833333 0.666667 ; manual 1 1 1 1 1 1 1; course 1.5 1.33333 1.16667 1 0.833333 0.6"},
        {"time left",
         [] {
             Reset();
             Breaks({720, 780});
             CourseRecipe recipe;
             recipe.daysOff = 1u | 64u;
             NewCourse(recipe);
             FreeTime();
             // The day has 420 minutes from 540 to 960, and the break takes 60 of them, which
             // leaves 360. Days 5 and 6 are the weekend, off by the mask, and count 0.
             return TimeLeft(7);
         },
         "360 360 360 360 360 0 0"},
        // A day the shared free time has no list for counts 0; without a range nothing is written.
        {"time left over a range grown since, and without a range",
         [] {
             Reset();
             CourseRecipe recipe;
             recipe.end = 2;
             NewCourse(recipe);
             FreeTime();
             const V store(app::ob_persistent_events);
             // With the course ending on day 2 the range is days 0 to 16, which makes 17 lists.
             // Moving the last date on by 2 without working out the free time again asks for 19
             // entries, the last two of which have no list behind them.
             app::SetOf(store, v::latest_course_date, app::Of(store, v::latest_course_date) + V(2));
             qf::CallScript(C(), &qfl_Script_sc_ai_time_left_in_schedule);
             const V left = app::Of(V(app::ob_persistent), v::time_left_in_schedule);
             const int n = qf::Length(left);
             // Cuts the text down to the last 420 and what follows it, so the case shows the two
             // zeros without spelling out all 19 numbers.
             std::string out = std::to_string(n) + ": " + TimeLeft(n).substr(TimeLeft(n).rfind(" 420") + 1);
             // An earliest date of -1 stands for no range, as in the row without courses in the
             // range table. The script must then leave the array alone, so it still has its 19
             // entries.
             app::SetOf(store, v::earliest_course_date, -1);
             qf::CallScript(C(), &qfl_Script_sc_ai_time_left_in_schedule);
             return out + "; none " +
                    std::to_string(qf::Length(app::Of(V(app::ob_persistent), v::time_left_in_schedule)));
         },
         "19: 420 0 0; none 19"},
        {"the shared copy",
         [] {
             Reset();
             CourseRecipe a, b;
             a.daysOff = 2u | 64u; // Monday and Saturday
             b.daysOff = 4u | 64u; // Tuesday and Saturday
             V first = NewCourse(a);
             NewCourse(b);
             FreeTime();
             V shared = app::Of(V(app::ob_persistent_events), v::time_free_array);
             // Day 2 is free in both courses, so its list could have been handed over as it is.
             // The shared array must hold a different list, otherwise a change to the shared free
             // time would also change the course's own.
             const bool copied = At(shared, 2) != At(app::Of(first, v::time_free_array), 2);
             // The shared array joins the courses' days: Monday comes from the second course and
             // Tuesday from the first. Saturday is off in both and stays empty, which is why the
             // expected lists end in a bar. The shared weights stay empty.
             return Lists(shared, 0, 6) + (copied ? " copied" : " same list") + " skew " +
                    Join(app::Of(V(app::ob_persistent_events), v::time_free_array_skew));
         },
         "540 960|540 960|540 960|540 960|540 960| copied skew "},
        {"a second pass over a shorter range keeps its lists and drops the rest",
         [] {
             Reset();
             CourseRecipe recipe;
             recipe.end = 6;
             V course = NewCourse(recipe);
             FreeTime();
             V before = app::Of(course, v::time_free_array);
             // Both lists are noted before the second pass: the first to see whether it is used
             // again, the last, of day 20, to see whether it is freed once the range no longer
             // reaches it.
             const V kept = At(before, 0), last = At(before, qf::Length(before) - 1);
             // Ending the course on day 2 instead of 6 shortens the range from days 0-20 to days
             // 0-16, so the arrays go from 21 entries to 17.
             app::SetOf(course, v::course_end, Base() + 2);
             Events({[] { return EventOn(0, 0, 600, 660); }});
             FreeTime();
             V after = app::Of(course, v::time_free_array);
             // "kept" means day 0 still has the very same list, filled anew with the event cut
             // out. "dropped" means the list of the lost day 20 no longer exists; lists left over
             // there would pile up with every pass.
             return std::to_string(qf::Length(before)) + " to " + std::to_string(qf::Length(after)) + " " +
                    Lists(after, 0, 3) + (At(after, 0) == kept ? " kept" : " new") +
                    (app::bi::ds_exists(C(), last, 2).truthy() ? " left over" : " dropped");
         },
         "21 to 17 540 600 660 960|540 960|540 960 kept dropped"},
    };
}

// Runs the range script alone, without free time or planning. The end pointer is followed only
// after the set-up, so it may point to a variable that the set-up itself fills.
std::string RangeAfter(std::function<void()> setUp, const V* end = nullptr) {
    Reset();
    setUp();
    qf::CallScript(C(), &qfl_Script_sc_ai_get_courses_max_range);
    std::string out = Range();
    // The script writes the end of a manual course back into the course, so the end is read from
    // there and printed as an offset from the base day.
    if (end) out += " end " + Num(app::Of(*end, v::course_end).real() - Base());
    return out;
}
// Makes a manual course of undated items of 30 minutes each and leaves the end at the recipe's
// default. An end other than day 20 in the expected text was therefore written by the range
// script.
V Manual3(double start, int items, unsigned off = 0) {
    CourseRecipe recipe;
    recipe.type = "manual", recipe.start = start, recipe.daysOff = off;
    for (int i = 0; i < items; ++i) recipe.items.push_back(Item(30));
    return NewCourse(recipe);
}
// Shared between a set-up, which assigns it, and RangeAfter, which reads it afterwards through its
// address. The set-ups capture nothing and return nothing, so the new course has no other way out.
V g_course;

// [SECTION] The range
std::vector<Case> RangeCases() {
    // The expected ranges end some days after the last course day: 7 without a course, 14 with one
    // course and 21 with two. A default course ending on day 20 thus gives 0..34. Manual courses
    // end where a walk over their items ends, plus one day: three items from day 0 step to days 1,
    // 2 and 3, so the end is 4 and the range 0..18.
    return {
        {"no course", [] { return RangeAfter([] {}); }, "-1..6"},
        {"one automatic course", [] { return RangeAfter([] { NewCourse(CourseRecipe{}); }); }, "0..34"},
        {"completed after the end",
         [] {
             return RangeAfter([] {
                 CourseRecipe recipe;
                 // The item has no due date and was completed on day 25, after the course's end on
                 // day 20. The range follows the completion: 25 + 14 = 39.
                 recipe.items = {Item(30, -1, 25)};
                 NewCourse(recipe);
             });
         },
         "0..39"},
        {"completed before the start",
         [] {
             return RangeAfter([] {
                 CourseRecipe recipe;
                 recipe.type = "manual";
                 // A completion on day -3 pulls the start of the range back before the course. The
                 // end still comes from the walk: one item gives day 2, and 2 + 14 = 16.
                 recipe.items = {Item(30, -1, -3)};
                 NewCourse(recipe);
             });
         },
         "-3..16"},
        {"a manual course's walk", [] { return RangeAfter([] { g_course = Manual3(0, 3); }, &g_course); },
         "0..18 end 4"},
        {"the walk skips days off", [] { return RangeAfter([] { g_course = Manual3(3, 3, 1u | 64u); }, &g_course); },
         "3..23 end 9"},
        {"a blocking event",
         [] {
             return RangeAfter(
                 [] {
                     g_course = Manual3(0, 3);
                     // The walk from day 0 goes to day 1, jumps the blocked days 2 and 3 and goes
                     // on to 4 and 5. The end is 6, two days later than without the event.
                     Events({[] { return EventOn(2, 3, 0, 60); }});
                 },
                 &g_course);
         },
         "0..20 end 6"},
        {"a neutral event does not block",
         [] {
             return RangeAfter(
                 [] {
                     g_course = Manual3(0, 3);
                     Events({[] { return Event(2, 3, 0, 60, G(v::neutral_id)); }});
                 },
                 &g_course);
         },
         "0..18 end 4"},
        {"all weekdays off reads as Monday on",
         [] { return RangeAfter([] { g_course = Manual3(0, 2, 127); }, &g_course); }, "0..29 end 15"},
        {"an event that never ends stops the walk",
         [] {
             return RangeAfter(
                 [] {
                     g_course = Manual3(0, 2);
                     // With blocked days without end the walk would never find a free one, so it
                     // has to give up. The course then keeps its end of day 20, and the range
                     // stays finite.
                     Events({[] { return EventOn(0, 1e7, 0, 60); }});
                 },
                 &g_course);
         },
         "0..3677 end 20"},
        // A course whose dates are no numbers (a damaged file) takes no part in the range.
        {"dates that are no numbers",
         [] {
             return RangeAfter([] {
                 V damaged = NewCourse(CourseRecipe{});
                 // The damaged course's dates drop out, but its presence still lengthens the tail:
                 // the good course ends on day 20, and 20 + 21 = 41 is the range's end for two
                 // courses, not the 34 of one.
                 app::SetOf(damaged, v::course_start, "soon");
                 app::SetOf(damaged, v::course_end, "later");
                 NewCourse(CourseRecipe{});
             });
         },
         "0..41"},
        {"an end before the start",
         [] {
             return RangeAfter([] {
                 CourseRecipe recipe;
                 // The range may not end before it starts, so the later of the two dates counts:
                 // 10 + 14 = 24.
                 recipe.start = 10, recipe.end = 5;
                 NewCourse(recipe);
             });
         },
         "10..24"},
    };
}

// A course planned on fresh free time; its arrays and the time left of its first days.
std::string Planned(const CourseRecipe& recipe, int days = 4, std::function<void(const V&)> before = nullptr) {
    // There is no reset here, so that a caller can put in breaks and events first. Every case must
    // therefore call Reset itself before it calls this.
    V course = NewCourse(recipe);
    FreeTime();
    // The hook runs between the free time and the plan: weights it changes would be overwritten if
    // it ran earlier, and would come too late if it ran after the planner.
    if (before) before(course);
    Plan(course);
    return PlanOf(course) + "; left " + TimeLeft(days);
}
CourseRecipe Auto(std::vector<V> items, double start = 0, double end = 10) {
    CourseRecipe recipe;
    recipe.start = start, recipe.end = end, recipe.items = std::move(items);
    return recipe;
}

// [SECTION] The automatic planner
std::vector<Case> AutomaticCases() {
    return {
        {"one item",
         [] {
             Reset();
             // The 60 minutes are spread evenly over days 0 to 2, 20 each. The shares are running
             // totals, not parts: 1/3, 2/3, 1.
             return Planned(Auto({Item(60, 2)}));
         },
         "dates 2; due 2; shares [0.333333 0.666667 1]; days [0 1 2]; minutes [20 20 20]; left 400 400 400 420"},
        {"two items share a window",
         [] {
             Reset();
             // The undated first item shares the window up to the due date on day 2. Together they
             // are 90 minutes over three days, 30 a day: the first fills days 0 and 1, the second
             // gets day 2. The second row opens with a 0 on day 1, where the first item finished.
             return Planned(Auto({Item(60), Item(30, 2)}));
         },
         "dates 1 2; due 1 2; shares [0.5 1][0 1]; days [0 1][1 2]; minutes [30 30][0 30]; left 390 390 390 420"},
        {"the same day merged",
         [] {
             Reset();
             // The break gives day 0 two intervals. The plan must still have one entry for that
             // day, with the whole 60 minutes, and not one per interval.
             Breaks({720, 780});
             return Planned(Auto({Item(60, 0)}), 2);
         },
         "dates 0; due 0; shares [1]; days [0]; minutes [60]; left 300 360"},
        {"windows cut at due and completion dates",
         [] {
             Reset();
             // The completion on day 1 closes the first window: 90 minutes over two days are 45 a
             // day, so the first item takes 45 and 15 and the second its 30 on day 1. The third
             // item has a window of its own up to day 3 and gets 15 on each of days 2 and 3.
             return Planned(Auto({Item(60), Item(30, -1, 1), Item(30, 3)}), 5);
         },
         "dates 1 1 3; due 1 1 3; shares [0.75 1][1][0 0.5 1]; days [0 1][1][1 2 3]; minutes [45 15][30][0 15 15]; "
         "left 375 375 405 405 420"},
        {"a day of weight 0",
         [] {
             Reset();
             return Planned(Auto({Item(60, 2)}), 3, [](const V& course) {
                 V skew = app::Of(course, v::time_free_array_skew);
                 // A weight of 0 takes the day out of the sharing but not out of the row: day 1
                 // keeps an entry with 0 minutes, and its share stays at 0.5.
                 qf::SetIndex(skew, 1, 0);
             });
         },
         "dates 2; due 2; shares [0.5 0.5 1]; days [0 1 2]; minutes [30 0 30]; left 390 420 390"},
        {"a window planned again appends to the rows it wrote",
         [] {
             Reset();
             return Planned(Auto({Item(60, 1), Item(60, 3)}), 4, [](const V& course) {
                 V skew = app::Of(course, v::time_free_array_skew);
                 // With days 0 and 1 at weight 0 the first window, which ends on the due date 1,
                 // can't place any work. Planning goes on up to day 3 and the rows are appended
                 // to, so days 0 and 1 stand twice in the first row. The 120 minutes then fall on
                 // days 2 and 3, 60 each, and the first item is dated 2, a day after it was due.
                 qf::SetIndex(skew, 0, 0);
                 qf::SetIndex(skew, 1, 0);
             });
         },
         "dates 2 3; due 2 3; shares [0 0 0 0 1][0 1]; days [0 1 0 1 2][2 3]; minutes [0 0 0 0 60][0 60]; "
         "left 420 420 360 360"},
        {"the last item's fallback without days",
         [] {
             Reset();
             // The course starts on day 10 and ends on day 5, so its window has no days at all.
             // The item still needs a date and gets day 9, the one before the start, with no rows
             // written.
             return Planned(Auto({Item(60)}, 10, 5), 1);
         },
         "dates 9; due 9; shares ; days ; minutes ; left 420"},
        {"the last item's fallback without free time",
         [] {
             Reset();
             // The event covers the whole of every day in the range. With no free time anywhere
             // the item is dated on the course's last day, 5, and again has no rows.
             Events({[] { return EventOn(0, 30, 0, 1439); }});
             return Planned(Auto({Item(60)}, 0, 5), 1);
         },
         "dates 5; due 5; shares ; days ; minutes ; left 0"},
        {"a due date past the range",
         [] {
             Reset();
             V course = NewCourse(Auto({Item(60, 100)}, 0, 5));
             FreeTime();
             Plan(course);
             // The due date of day 100 is cut to the range's last day, 19, so the work is spread
             // over days 0 to 19. That is 20 entries, too many to print, so only their number and
             // the last share are compared.
             V days = At(app::Of(course, v::course_ai_percents_day), 0);
             V shares = At(app::Of(course, v::course_ai_percents), 0);
             return Range() + " dates " + Join(app::Of(course, v::course_ai_dates), true) + " entries " +
                    std::to_string(qf::Length(days)) + " last " + Num(At(shares, qf::Length(shares) - 1));
         },
         "0..19 dates 19 entries 20 last 1"},
        {"zero estimates",
         [] {
             Reset();
             return Planned(Auto({Item(0), Item(0, 1)}), 2);
         },
         "dates 0 0; due 0 0; shares [1][1]; days [0][0]; minutes [0][0]; left 420 420"},
        {"estimates that are no numbers or negative",
         [] {
             Reset();
             // Text, a negative number and NaN each count as an estimate of 0, and the items
             // finish at once on day 0. A NaN let through would spread into the shares, the
             // minutes and the time left.
             return Planned(Auto({Item("text"), Item(-30), Item(std::nan(""), 1)}), 2);
         },
         "dates 0 0 0; due 0 0 0; shares [1][1][1]; days [0][0][0]; minutes [0][0][0]; left 420 420"},
        {"a completed item without due date",
         [] {
             Reset();
             // The work is first spread over days 0 and 1, 22.5 minutes each, and the time left is
             // taken from both. The row is then put on the completion day alone with the full 45
             // minutes. The minutes keep their old second entry, so they can be longer than the
             // days; read them only as far as the shares go.
             return Planned(Auto({Item(45, -1, 1)}), 3);
         },
         "dates 1; due 1; shares [1]; days [1]; minutes [45 22.5]; left 397.5 397.5 420"},
        {"an item due before the course starts",
         [] {
             Reset();
             // A due date of day 1 is moved up to the course's start, day 3. The time left is
             // counted from the first day of the range, so its first two numbers, 360 each, belong
             // to days 3 and 4, not to days 0 and 1.
             return Planned(Auto({Item(60, 1), Item(60, 4)}, 3, 10), 6);
         },
         "dates 3 4; due 3 4; shares [1][0 1]; days [3][3 4]; minutes [60][0 60]; left 360 360 420 420 420 420"},
        {"an empty course",
         [] {
             Reset();
             return Planned(Auto({}), 1);
         },
         "dates ; due ; shares ; days ; minutes ; left 420"},
    };
}

// The limit per day is a script value and not an int, so that a case can pass text. The fixed end
// of day 40 only has to differ from the results: the end that the cases print is one written
// later.
CourseRecipe Manual(std::vector<V> items, V perDay = 1, double start = 0, unsigned off = 0) {
    CourseRecipe recipe;
    recipe.type = "manual", recipe.start = start, recipe.end = 40, recipe.items = std::move(items),
    recipe.perDay = perDay;
    recipe.daysOff = off;
    return recipe;
}
std::string ManualPlanned(const CourseRecipe& recipe, int days = 3, std::function<void()> before = nullptr) {
    // Like Planned, this does no reset; the caller has to do it first.
    V course = NewCourse(recipe);
    FreeTime();
    // The hook must follow the free time, which fills the time left that a case may want to change
    // before the planner reads it.
    if (before) before();
    Plan(course);
    // The printed end is the course's own after planning, normally the last date given out.
    return "dates " + Join(app::Of(course, v::course_ai_dates), true) + "; end " +
           Num(app::Of(course, v::course_end).real() - Base()) + "; left " + TimeLeft(days);
}

// [SECTION] The manual planner
std::vector<Case> ManualCases() {
    return {
        {"the per-day limit",
         [] {
             Reset();
             return ManualPlanned(Manual({Item(30), Item(30), Item(30), Item(30), Item(30)}, 2));
         },
         "dates 0 0 1 1 2; end 2; left 360 360 390"},
        {"days off",
         [] {
             Reset();
             // Day 4 is a Friday, so the next two items skip the weekend to days 7 and 8. The time
             // left starts at day 4 and shows the two days off as 0.
             return ManualPlanned(Manual({Item(30), Item(30), Item(30)}, 1, 4, 1u | 64u));
         },
         "dates 4 7 8; end 8; left 390 0 0"},
        {"a dated item, then the next day",
         [] {
             Reset();
             return ManualPlanned(Manual({Item(30, 10), Item(30)}));
         },
         "dates 10 11; end 11; left 420 420 420"},
        {"a dated item moves the day back",
         [] {
             Reset();
             // The dated third item takes the planner back to day 0, and the fourth goes on from
             // there to day 1, which already has an item. The limit of 1 counts only the run on
             // the current day, so days 0 and 1 each end up with two items and 360 minutes left.
             return ManualPlanned(Manual({Item(30), Item(30), Item(30, 0), Item(30)}));
         },
         "dates 0 1 0 1; end 1; left 360 360 420"},
        {"the time check",
         [] {
             Reset();
             // The limit of 5 would allow both items on day 0. The first leaves only 20 of the 420
             // minutes, too few for 30, so the second goes to day 1.
             return ManualPlanned(Manual({Item(400), Item(30)}, 5));
         },
         "dates 0 1; end 1; left 20 390 420"},
        {"an item longer than a school day",
         [] {
             Reset();
             // No day can hold 600 minutes, so looking for one that fits would never end well. The
             // item is put on the next day with its time untouched, and the time left goes below
             // zero: 420 - 600 = -180.
             return ManualPlanned(Manual({Item(30), Item(600)}, 2));
         },
         "dates 0 1; end 1; left 390 -180 420"},
        {"a limit of 0 or text counts as 1",
         [] {
             Reset();
             std::string out = ManualPlanned(Manual({Item(30), Item(30)}, 0));
             Reset();
             return out + " | " + ManualPlanned(Manual({Item(30), Item(30)}, "two"));
         },
         "dates 0 1; end 1; left 390 390 420 | dates 0 1; end 1; left 390 390 420"},
        {"a start that is no number plans nothing",
         [] {
             Reset();
             V course = NewCourse(Manual({Item(30), Item(30)}));
             FreeTime();
             // The start is damaged only after the free time, which had already set the end to day
             // 3 by the walk over two items. The planner must then change nothing: no dates, the
             // same end and the full 420 minutes.
             app::SetOf(course, v::course_start, "soon");
             Plan(course);
             return "dates " + Join(app::Of(course, v::course_ai_dates)) + "; end " +
                    Num(app::Of(course, v::course_end).real() - Base()) + "; left " + TimeLeft(2);
         },
         "dates ; end 3; left 420 420"},
        {"a due date before the range",
         [] {
             Reset();
             // The date is taken as it is, even for the course's end. Day -10 has no entry in the
             // time left, so its minutes are booked nowhere and no negative index may be used.
             return ManualPlanned(Manual({Item(30, -10)}));
         },
         "dates -10; end -10; left 420 420 420"},
        {"the search stops past the range",
         [] {
             Reset();
             return ManualPlanned(Manual({Item(30), Item(30), Item(30)}), 1, [] {
                 V left = app::Of(V(app::ob_persistent), v::time_left_in_schedule);
                 // Without time on any day the search would not stop inside the range, which is
                 // days 0 to 18 here. Past it there is nothing to check against, so the items go
                 // on days 19, 20 and 21 by the limit per day alone.
                 for (int d = 0; d < qf::Length(left); ++d) qf::SetIndex(left, d, 0);
             });
         },
         "dates 19 20 21; end 21; left 0"},
        {"all weekdays off",
         [] {
             Reset();
             // With all seven bits set Monday still counts as a working day, so the items land a
             // week apart, on days 0 and 7, and the search for a day can end.
             return ManualPlanned(Manual({Item(30), Item(30)}, 1, 0, 127));
         },
         "dates 0 7; end 7; left 390 0 0"},
    };
}

// The daily work times on set-ups made directly: one day (the base day) with its shared free time,
// courses with one item worked that day, the side panel in the given order.
struct Work {
    // Start and end minutes in one flat list; empty for a day without free time.
    std::vector<double> free;
    std::vector<double> minutes; // one course per entry
    // Each entry is an index into the minutes above. The order decides who gets the early hours,
    // and a course may be left out.
    std::vector<int> panel;      // the side panel's rows, by course
};
std::string TimesOf(const Work& w, std::function<void(std::vector<V>&)> adjust = nullptr) {
    Reset();
    qf::Ctx c = C();
    const double b = Base();
    const V store(app::ob_persistent_events);
    app::SetOf(store, v::earliest_course_date, b);
    // The first and last date are the same, so index 0 is the one day in all the arrays below.
    app::SetOf(store, v::latest_course_date, b);
    V shared = qf::NewArray();
    qf::SetIndex(shared, 0, app::sched::NewList(c, w.free));
    app::SetOf(store, v::time_free_array, shared);
    std::vector<V> courses;
    for (double m : w.minutes) {
        V course = NewCourse(Auto({Item(m, 0)}));
        V lists = qf::NewArray();
        // A separate list with the same numbers, as after a real pass, where the shared free time
        // and each course hold lists of their own.
        qf::SetIndex(lists, 0, app::sched::NewList(c, w.free));
        // Writes what the planner would have written: the one item is worked on the base day, with
        // all its minutes there. The planner itself isn't run, so these cases depend on the work
        // times alone.
        Set(course, {{&v::time_free_array, lists},
                     {&v::course_ai_percents_day, Array({Array({b})})},
                     {&v::course_ai_percents_time, Array({Array({m})})}});
        courses.push_back(course);
    }
    if (!app::Exists(c, app::ob_calendar_course_selector)) Make(app::ob_calendar_course_selector);
    // The panel finds a course in the third element of a row; the two zeros before it are fillers.
    V list = qf::NewArray();
    for (std::size_t r = 0; r < w.panel.size(); ++r)
        qf::SetIndex(list, static_cast<int>(r), Array({0, 0, courses[static_cast<std::size_t>(w.panel[r])]}));
    app::SetOf(V(app::ob_calendar_course_selector), v::list, list);
    // Runs last before the script, so that a case can break a course or its items after the panel
    // already refers to it.
    if (adjust) adjust(courses);
    qf::CallScript(c, &qfl_Script_sc_ai_set_times);
    std::string out = "factor " + Join(app::Of(store, v::minutes_accelerate_multiple));
    // The courses print in the order they were made, whatever the panel's order, so the two orders
    // can be told apart in the text.
    for (const V& course : courses) {
        out += "; " + Join(app::Of(course, v::start_times)) + "-" + Join(app::Of(course, v::end_times));
        V item = At(app::Of(course, v::course_content), 0);
        // The script also writes the start and end into the item itself, at 12 and 13; both places
        // have to agree.
        out += " (" + Num(At(item, 12)) + "-" + Num(At(item, 13)) + ")";
    }
    return out;
}

// [SECTION] The daily work times
std::vector<Case> WorkTimeCases() {
    return {
        {"a block across a busy stretch",
         [] {
             // The 180 minutes start at 480, use the 120 up to 600, pause over the busy hour and
             // need 60 more from 660, so the block ends at 720.
             return TimesOf({{480, 600, 660, 900}, {180}, {0}});
         },
         "factor 1; 480-720 (480-720)"},
        {"the panel's order shares the day",
         [] {
             // The second course comes first in the panel and gets 540 to 600; the first course
             // follows at 600, although it prints first.
             return TimesOf({{540, 960}, {60, 60}, {1, 0}});
         },
         "factor 1; 600-660 (600-660); 540-600 (540-600)"},
        {"an overloaded day",
         [] {
             // There are 150 free minutes for 300 of work, so the factor is 0.5 and the blocks
             // shrink to 100 and 50 minutes, which fill the day exactly.
             return TimesOf({{540, 690}, {200, 100}, {0, 1}});
         },
         "factor 0.5; 540-640 (540-640); 640-690 (640-690)"},
        {"a block after the end of an interval",
         [] {
             // The first block uses up its interval to the last minute. The second must start at
             // 660, where the next interval opens, and not at 600, where no time is left.
             return TimesOf({{540, 600, 660, 960}, {60, 30}, {0, 1}});
         },
         "factor 1; 540-600 (540-600); 660-690 (660-690)"},
        {"a block past a busy stretch",
         [] {
             // The first block takes 60 minutes up to 600 and the other 30 from 660, so the second
             // starts at 690, inside an interval already in use.
             return TimesOf({{540, 600, 660, 960}, {90, 30}, {0, 1}});
         },
         "factor 1; 540-690 (540-690); 690-720 (690-720)"},
        {"a day without free time",
         [] {
             // With nothing free the factor is 0, and both times are the last minute of the day.
             return TimesOf({{}, {60}, {0}});
         },
         "factor 0; 1439-1439 (1439-1439)"},
        {"a hidden course still gets its times",
         [] {
             return TimesOf({{540, 960}, {60, 30}, {0, 1}},
                            [](std::vector<V>& courses) { app::SetOf(courses[0], v::show, false); });
         },
         "factor 1; 540-600 (540-600); 600-630 (600-630)"},
        {"a course outside the panel keeps its times",
         [] {
             // The course that isn't in the panel keeps the 7 put there as a marker, gets no end
             // and leaves its item's times at 0. It also takes no time away: the other course
             // starts at 540.
             return TimesOf({{540, 960}, {60, 30}, {1}},
                            [](std::vector<V>& courses) { app::SetOf(courses[0], v::start_times, Array({7})); });
         },
         "factor 1; 7- (0-0); 540-570 (540-570)"},
        {"lengths that differ",
         [] {
             return TimesOf({{540, 960}, {60}, {0}}, [](std::vector<V>& courses) {
                 V items = app::Of(courses[0], v::course_content);
                 // The course now has two items but a plan for the first only. The second gets 0
                 // for both times, and the missing row must not be read.
                 qf::SetIndex(items, 1, Item(30));
             });
         },
         "factor 1; 540 0-600 0 (540-600)"},
        {"a panel row whose course is gone",
         [] {
             return TimesOf({{540, 960}, {60, 30}, {0, 1}}, [](std::vector<V>& courses) {
                 app::bi::instance_destroy(C(), courses[0]);
                 // The panel's row still points to the destroyed course, which is what the case is
                 // about. It leaves this vector so that the print loop doesn't read it.
                 courses.erase(courses.begin());
             });
         },
         "factor 1; 540-570 (540-570)"},
    };
}

// Seeded random courses planned as a pass plans them; the text lists every broken rule.
std::string Invariants(unsigned seed) {
    // Sets up six courses and eight events from the seed, plans them twice and checks rules that
    // hold for any input instead of fixed numbers. A broken rule is added to the text with its
    // course and item, so that one run shows all of them.
    Reset();
    std::mt19937 random(seed);
    // Both bounds are included. How the distribution maps the engine's numbers is left to the
    // standard library, so a seed may stand for other courses on another platform; the rules have
    // to hold for those too.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // The length may be 0, so a break from 720 to 720 is among the inputs.
    Breaks({720, 720.0 + pick(0, 60)});
    std::vector<V> courses;
    for (int k = 0; k < 6; ++k) {
        CourseRecipe recipe;
        // Two draws out of three make an automatic course.
        recipe.type = pick(0, 2) ? "automatic" : "manual";
        recipe.start = pick(0, 10), recipe.end = recipe.start + pick(5, 40);
        recipe.daysOff = pick(0, 1) ? (1u | 64u) : 0u;
        recipe.perDay = pick(1, 3);
        double due = recipe.start;
        // A course may get no items at all. The due day grows with every item, used or not, so the
        // due dates of a course rise in the order of its items.
        for (int i = pick(0, 12); i > 0; --i) {
            // Kind 0 has a due date, kind 1 a completion day, and the other four have neither.
            // Only those four may have an estimate below 10, down to 0.
            const int kind = pick(0, 5);
            due += pick(1, 4);
            // Each number drawn on a line of its own, so that every compiler draws them in one order.
            const int estimate = pick(kind <= 1 ? 10 : 0, 300);
            const int done = pick(0, 5);
            recipe.items.push_back(kind == 0   ? Item(estimate, due)
                                   : kind == 1 ? Item(estimate, -1, recipe.start + done)
                                               : Item(estimate));
        }
        courses.push_back(NewCourse(recipe));
    }
    V rows = qf::NewArray();
    for (int e = 0; e < 8; ++e) {
        const double day = pick(0, 40);
        const double from = pick(480, 1000);
        // Spans of up to two more days, ends past the course's day and overlapping events are all
        // wanted here.
        const double span = pick(0, 2);
        const double length = pick(10, 300);
        qf::SetIndex(rows, e, EventOn(day, day + span, from, from + length));
    }
    SetRows(rows);
    // One pass as the cases above do it, over all courses in turn. Each course takes its minutes
    // from the time left by those before it, so the order has to be the same both times.
    auto pass = [&] {
        FreeTime();
        std::string all;
        for (const V& course : courses) {
            Plan(course);
            all += PlanOf(course) + "\n";
        }
        return all;
    };
    const std::string first = pass();
    std::string broken;
    // The free time is indexed from the first day of the range, so a day has to be reduced by this
    // before it is looked up.
    const double E = app::Of(V(app::ob_persistent_events), v::earliest_course_date).real();
    for (std::size_t k = 0; k < courses.size(); ++k) {
        const V& course = courses[k];
        const bool automatic = app::sched::IsCourseType(course, "automatic");
        V items = app::Of(course, v::course_content), dates = app::Of(course, v::course_ai_dates);
        V shares = app::Of(course, v::course_ai_percents), days = app::Of(course, v::course_ai_percents_day);
        V minutes = app::Of(course, v::course_ai_percents_time), free = app::Of(course, v::time_free_array);
        const std::string at = " course " + std::to_string(k) + " item ";
        for (int i = 0; i < qf::Length(days); ++i) {
            V d = At(days, i), sh = Slot(shares, i), mi = Slot(minutes, i);
            const int n = qf::Length(d);
            for (int m = 1; m < n; ++m) {
                // The days of a row must rise strictly. The shares are running totals and may
                // stand still, on a day of weight 0 for instance; they get a small tolerance for
                // rounding.
                if (!(At(d, m).real() > At(d, m - 1).real())) broken += "days" + at + std::to_string(i) + ";";
                if (At(sh, m).real() < At(sh, m - 1).real() - 1e-9) broken += "shares" + at + std::to_string(i) + ";";
            }
            // Rows without entries, and rows beyond the last dated item, have nothing more to
            // check.
            if (n == 0 || i >= qf::Length(dates)) continue;
            // Finished where its row reaches 1: that is its last entry, on its date, and its minutes
            // add up to its estimate. (A last item whose window ran out is dated without finishing.)
            int whole = -1;
            // Keeps the last entry that has reached 1, so a row that reaches 1 early and goes on
            // below it would be caught by the check that follows.
            for (int m = 0; m < qf::Length(sh); ++m)
                if (std::abs(At(sh, m).real() - 1) <= 1e-9) whole = m;
            if (whole < 0) continue;
            if (whole != qf::Length(sh) - 1 || At(d, n - 1).real() != At(dates, i).real())
                broken += "last share" + at + std::to_string(i) + ";";
            double sum = 0;
            // Goes by the length of the shares: the minutes of a completed item can have entries
            // left over after its last share.
            for (int m = 0; m < qf::Length(sh); ++m) sum += At(mi, m).real();
            if (std::abs(sum - app::sched::Estimate(At(items, i))) > 1e-6)
                broken += "minutes" + at + std::to_string(i) + ";";
            // A completed item's work was done on its completion day, free or not.
            if (!automatic || At(At(items, i), 6).real() != -1) continue;
            // An entry with 0 minutes may stand on a day that isn't free; only real work needs
            // free time there.
            for (int m = 0; m < n; ++m)
                if (At(mi, m).real() > 1e-9 && List(Slot(free, static_cast<int>(At(d, m).real() - E))).empty())
                    broken += "no free time" + at + std::to_string(i) + ";";
        }
    }
    // The second pass runs on arrays the first has filled. The same text both times shows that
    // nothing left from an earlier plan gets into the next one. It comes last because it writes
    // those arrays again.
    if (pass() != first) broken += "second pass differs;";
    return broken.empty() ? "held" : broken;
}

// [SECTION] The earlier course-date planner
// Set up directly: the shared free time of days 0 to 4 (540 to 960 each), the course's weights 1,
// its items, its work days empty unless given; the planner run on the course. Dates print as day
// offsets, a 0 left by the index writes as "0".
std::string OldPlanned(double end, std::vector<V> items, V daysBefore = V()) {
    Reset();
    qf::Ctx c = C();
    const double b = Base();
    const V store(app::ob_persistent_events);
    app::SetOf(store, v::earliest_course_date, b);
    V shared = qf::NewArray(), weights = qf::NewArray();
    for (int d = 0; d < 5; ++d) {
        qf::SetIndex(shared, d, app::sched::NewList(c, {540, 960}));
        qf::SetIndex(weights, d, V(1));
    }
    app::SetOf(store, v::time_free_array, shared);
    CourseRecipe recipe = Auto(std::move(items), 0, end);
    V course = NewCourse(recipe);
    Set(course, {{&v::time_free_array_skew, weights}});
    // An undefined argument means the course has no earlier work days and starts with an empty
    // array.
    Set(course, {{&v::course_ai_percents_day, daysBefore.undefined() ? qf::NewArray() : daysBefore}});
    // The script works on the instance it runs in, so it is called once with the course as that
    // instance.
    for (qf::With w(c, course); w.next();) qf::CallScript(c, &qfl_Script_sc_ai_set_course_dates_old);
    std::string dates;
    const V d = app::Of(course, v::course_ai_dates);
    for (int i = 0; i < qf::Length(d); ++i)
        dates += (i ? " " : "") + (At(d, i).real() == 0 ? std::string("0") : Num(At(d, i).real() - b));
    const V shares = app::Of(course, v::course_ai_percents);
    // The shares may still be a plain number when the planner had no undated item to share out, so
    // the type is checked before the rows are printed.
    return "dates " + dates + "; shares " +
           (app::bi::is_array(c, shares).truthy() ? RowsOf(shares) : "number " + Num(shares)) + "; days " +
           RowsOf(app::Of(course, v::course_ai_percents_day), true);
}
std::vector<Case> OldPlannerCases() {
    return {
        {"undated items share the one window by their work",
         [] {
             // The window is days 0 to 2 and the work 120 minutes, 40 a day. The first item takes
             // 40 and 20, shares 2/3 and 1; the second takes the other 20 of day 1 and 40 on day
             // 2, shares 1/3 and 1.
             return OldPlanned(2, {Item(60), Item(60)});
         },
         "dates 1 2; shares [0.666667 1][0.333333 1]; days [0 1][1 2]"},
        {"the work days are appended to the rows there were",
         [] {
             // The row that was there holds day 9. It stays in front, and days 0 and 1 follow it.
             return OldPlanned(2, {Item(60), Item(60)}, Array({Array({Base() + 9})}));
         },
         "dates 1 2; shares [0.666667 1][0.333333 1]; days [9 0 1][1 2]"},
        {"dated items on their dates, the completion date first, and no shares",
         [] {
             V done = Item(30, 3, 0);
             qf::SetIndex(done, 7, V(600));
             // Both items have dates of their own, the second its completion day 0 and not its due
             // day 3, so no work is left to spread.
             return OldPlanned(4, {Item(30, 1), done});
         },
         "dates 1 0; shares number 0; days "},
        // Each window starts the item's need afresh, so an undated item spread over windows that
        // are each shorter than its share of the spare time is never finished.
        {"windows cut at the sorted dates",
         [] {
             V done = Item(30, 3, 1);
             qf::SetIndex(done, 7, V(600));
             // The completion on day 1 belongs to the last item but cuts first, since the dates
             // are sorted. The windows are days 0-1, 1-2 and 2-4, and the shares start low again
             // in each: 0.43, 0.37 and 0. The first undated item never reaches 1, so the planner
             // never gets to the third item, and both keep a date of 0.
             return OldPlanned(4, {Item(60), Item(120, 2), Item(60), done});
         },
         "dates 0 2 0 1; shares [0.430769 0.861538 0.369231 0.8 0 0.430769 0.861538]; days [0 1 1 2 2 3 4]"},
    };
}

class Scheduler : public PlannerTest, public ::testing::WithParamInterface<const char*> {
protected:
    void RunCases(const std::vector<Case>& cases) {
        // The parameter is the time zone's name, so each table is run once for every zone and must
        // give the same text in all of them.
        CheckCases(*this, NewRun(), GetParam(), app::RoomDashboard, cases);
    }
};

} // namespace

// [SECTION] The tests
TEST_P(Scheduler, FreeTimeOfEachDay) {
    RunCases(FreeTimeCases());
}
TEST_P(Scheduler, TheRange) {
    RunCases(RangeCases());
}
TEST_P(Scheduler, TheAutomaticPlanner) {
    RunCases(AutomaticCases());
}
TEST_P(Scheduler, TheManualPlanner) {
    RunCases(ManualCases());
}
TEST_P(Scheduler, TheEarlierCourseDatePlanner) {
    RunCases(OldPlannerCases());
}
TEST_P(Scheduler, TheDailyWorkTimes) {
    RunCases(WorkTimeCases());
}
TEST_P(Scheduler, InvariantsOverRandomCourses) {
    std::vector<Case> cases;
    static const char* const names[] = {"seed 1", "seed 2", "seed 3", "seed 4", "seed 5", "seed 6", "seed 7", "seed 8"};
    // The seed is captured by value, since the cases run after this loop is over.
    for (unsigned seed = 1; seed <= 8; ++seed)
        cases.push_back({names[seed - 1], [seed] { return Invariants(seed); }, "held"});
    RunCases(cases);
}

// Makes each test's suffix from its zone. GoogleTest takes only letters, digits and underscores
// there and wants every name to be different, so a zone added to the list must still differ from
// the others without its punctuation.
INSTANTIATE_TEST_SUITE_P(Zones, Scheduler, ::testing::ValuesIn(kZones), [](const auto& info) {
    std::string name = info.param;
    // The cast matters: isalnum is undefined for a negative char, and char may be signed.
    std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
    return name;
});

} // namespace scheduler_tests
