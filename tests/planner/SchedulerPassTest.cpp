// The scheduling pass as its callers meet it: the three flag pairs, the notice, the alarm, the pass
// without a range; the views' course work blocks in the day, month and other rooms; the catch-up
// plan; in three time zones.
//
// Sections:
//   [SECTION] The pass: its flags, the notice, bad input
//   [SECTION] Work blocks: courses planned by hand, the day, month and year rooms
//   [SECTION] The catch-up plan
//   [SECTION] The due-date clamp and the end-date text
//   [SECTION] The tests
#include "SchedulerFixture.h"

#include "Files/Support/DS_Tables.h"

// This file's helpers keep names of their own when the file shares a unit with others.
namespace scheduler_pass_tests {

using namespace planner_test;
using namespace planner_test::sched;

namespace {

// Runs the pass with its two flags. As the cases below use them, a true `a` makes the free time
// again and a true `b` plans the listed courses again; with both false the plan stays as it is and
// the views follow it.
void Change(const V& a, const V& b) {
    qf::CallScript(C(), &qfl_Script_sc_ai_change, a, b);
}
// Calls the pass with an argument count of zero, which is a different call from one with two
// undefined values. A case below holds it to the result of Change(false, false): nothing planned
// and the catch-up list kept.
void ChangeNoArguments() {
    qf::CallScript(C(), &qfl_Script_sc_ai_change);
}
// The side panel's rows: each [kind, name, record].
void Panel(std::initializer_list<V> records) {
    // Makes the selector once and reuses it, but replaces its whole list on each call, so the
    // panel holds exactly the records given. Reset leaves this list alone: after it, rows of an
    // earlier case still name courses that are destroyed, and a case that plans has to call this
    // with its own.
    qf::Ctx c = C();
    if (!app::Exists(c, app::ob_calendar_course_selector)) Make(app::ob_calendar_course_selector);
    V list = qf::NewArray();
    int r = 0;
    for (const V& record : records) qf::SetIndex(list, r++, Array({0, "", record}));
    app::SetOf(V(app::ob_calendar_course_selector), v::list, list);
}
// The catch-up list itself, whose rows are [course, item index]. Reset does not empty it, so a
// case that counts its rows has to set it first.
V Tasks() {
    return app::Of(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track);
}
// Joins one slot of the course's items in item order. It reads the items' own arrays, so it shows
// what the pass wrote into them, while PlanOf shows the course's planning arrays.
std::string SlotOf(const V& course, int slot) {
    V items = app::Of(course, v::course_content);
    std::string out;
    for (int i = 0; i < qf::Length(items); ++i) {
        V x = At(At(items, i), slot);
        // A slot may hold a day, a time in minutes or a mark, and the value alone decides how it
        // is written: above 1000 it is taken as a day and made an offset. So 540 stays 540 and the
        // mark 777 stays 777, while a planned day comes out as 1 or 2. A new mark must stay at or
        // below 1000.
        out += (i ? " " : "") + (x.kind() == VALUE_REAL && x.real() > 1000 ? Num(x.real() - Base()) : Num(x));
    }
    return out;
}
int NoticeCount() {
    return app::bi::instance_number(C(), app::ob_window_statement).i32();
}
// Reset does not close notices, so a case that counts them calls this before its pass; otherwise a
// notice left by an earlier row of the same run would be counted too.
void CloseNotices() {
    app::bi::instance_destroy(C(), app::ob_window_statement);
}
// [SECTION] The pass: its flags, the notice, bad input

std::vector<Case> PassCases() {
    // The rows run one after another in a single planner run. What Reset leaves alone (the panel's
    // rows, open notices, the catch-up list, the value of today) passes from one case to the next,
    // so a new case that reads one of these has to set it first.
    return {
        {"every call re-arms alarm 6",
         [] {
             Reset();
             // The alarm starts at 500, a value the pass does not give, and is put back to 500
             // before the second call. A 10 in both places therefore shows that each call set it
             // anew, with both flags false as well as with both true.
             app::SetAlarmOf(app::ob_persistent, 6, 500);
             Change(false, false);
             std::string out = Num(app::AlarmOf(app::ob_persistent, 6));
             app::SetAlarmOf(app::ob_persistent, 6, 500);
             Change(true, true);
             return out + " " + Num(app::AlarmOf(app::ob_persistent, 6));
         },
         "10 10"},
        {"redraw only plans nothing",
         [] {
             Reset();
             CourseRecipe recipe;
             recipe.items = {Item(60, 2)};
             V course = NewCourse(recipe);
             Panel({course});
             // Free time is made beforehand, so the empty dates below come from the flags and not
             // from a lack of days to plan on. The one row put into the catch-up list has to
             // survive both calls.
             FreeTime();
             app::SetOf(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track, Array({Array({course, 0})}));
             Change(false, false);
             ChangeNoArguments();
             return "dates " + Join(app::Of(course, v::course_ai_dates)) + " tasks " +
                    std::to_string(qf::Length(Tasks())) + " notices " + std::to_string(NoticeCount());
         },
         "dates  tasks 1 notices 0"},
        {"everything: dates into the items, times, the list emptied",
         [] {
             Reset();
             CourseRecipe recipe;
             // The second item is due on day 2, so 120 minutes fall on days 0 to 2, 40 a day. The
             // first item takes day 0 and 20 minutes of day 1, the second the other 20 and day 2.
             // They finish on 1 and 2, with last sittings 540 to 560 and 540 to 580. The range
             // ends at 34: the course's end 20, a week for the one course and one week more.
             recipe.items = {Item(60), Item(60, 2)};
             V course = NewCourse(recipe);
             Panel({course});
             app::SetOf(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track, Array({Array({course, 0})}));
             Change(true, true);
             return "planned " + SlotOf(course, 11) + " times " + SlotOf(course, 12) + "/" + SlotOf(course, 13) +
                    " tasks " + std::to_string(qf::Length(Tasks())) + " range " + Range();
         },
         "planned 1 2 times 540 540/560 580 tasks 0 range 0..34"},
        {"re-planning on the free time already there",
         [] {
             Reset();
             CourseRecipe recipe;
             recipe.items = {Item(60, 2)};
             V course = NewCourse(recipe);
             Panel({course});
             FreeTime();
             // The time left is made again from the free time: a pass starts from full days.
             V left = app::Of(V(app::ob_persistent), v::time_left_in_schedule);
             // Day 0 is cut to 5 minutes to see whether the pass trusts the old remainder. It does
             // not: a full day is 960 - 540 = 420 minutes, the item's 60 minutes over days 0 to 2
             // take 20 from each, and 400 is left on all three, day 0 included.
             qf::SetIndex(left, 0, 5);
             Change(false, true);
             return "planned " + SlotOf(course, 11) + " left " + TimeLeft(3);
         },
         "planned 2 left 400 400 400"},
        {"a course without a panel row is not planned",
         [] {
             Reset();
             CourseRecipe recipe;
             recipe.items = {Item(60, 2)};
             // Two courses from the same recipe differ in nothing but the panel row, so the text
             // after the bar stays empty for that reason alone.
             V listed = NewCourse(recipe), unlisted = NewCourse(recipe);
             Panel({listed});
             Change(true, true);
             return Join(app::Of(listed, v::course_ai_dates), true) + "|" + Join(app::Of(unlisted, v::course_ai_dates));
         },
         "2|"},
        {"the scheduling error at most once",
         [] {
             Reset();
             CloseNotices();
             // The event covers minutes 0 to 1439 of days 0 to 60, which leaves neither course a
             // free minute. Two courses over two passes give four chances for the notice, and one
             // has to be the result.
             Events({[] { return Event(0, 60, 0, 1439, Busy()); }});
             CourseRecipe recipe;
             recipe.items = {Item(60), Item(60)};
             V a = NewCourse(recipe), b = NewCourse(recipe);
             Panel({a, b});
             Change(true, true);
             Change(true, true);
             return std::to_string(NoticeCount()) + " " + Probed(Notices());
         },
         "1 Scheduling error|One or more courses have no available free time in which to be scheduled\\n"},
        {"items past the planned dates keep theirs",
         [] {
             Reset();
             CloseNotices();
             // With every day from 3 on taken, days 0 to 2 are all there is. The two dated items
             // get days 1 and 2, and the two undated ones after them find no day.
             Events({[] { return Event(3, 60, 0, 1439, Busy()); }});
             CourseRecipe recipe;
             recipe.items = {Item(60, 1), Item(60, 2), Item(60), Item(60)};
             // Slot 11 is given a mark that no pass would write. NewCourse moves slots 3 and 6 by
             // the base day and copies the others as they are, so 777 reaches the course
             // unchanged, and finding it afterwards shows that the pass did not write there. No
             // notice comes up, since part of the course could be planned.
             for (V& item : recipe.items) qf::SetIndex(item, 11, 777);
             V course = NewCourse(recipe);
             Panel({course});
             Change(true, true);
             return SlotOf(course, 11) + " notices " + std::to_string(NoticeCount());
         },
         "1 2 777 777 notices 0"},
        {"a panel of calendars, students and a course that is gone",
         [] {
             Reset();
             CloseNotices();
             CourseRecipe recipe;
             recipe.items = {Item(60, 2)};
             V gone = NewCourse(recipe), kept = NewCourse(recipe);
             // Destroyed before the panel is filled, so its row names a course that no longer
             // exists. The calendar, the student, the text and the undefined record stand for the
             // other rows the pass has to step over.
             app::bi::instance_destroy(C(), gone);
             Panel({Busy(), Make(app::ob_student), gone, V("text"), V()});
             Change(true, true);
             // The course `kept` has no row and is not planned, yet it still sets the range: days
             // 0 to 34 make the 35 entries of the free time.
             return "dates " + Join(app::Of(kept, v::course_ai_dates)) + " free " +
                    std::to_string(qf::Length(app::Of(V(app::ob_persistent_events), v::minutes_free)));
         },
         "dates  free 35"},
        {"no course: nothing planned, no notice",
         [] {
             Reset();
             CloseNotices();
             // An empty panel and no course in the planner: the range keeps -1 as its first day,
             // and Range then writes the last one as the plain number it is, not as an offset.
             Panel({});
             Change(true, true);
             return Range() + " notices " + std::to_string(NoticeCount());
         },
         "-1..6 notices 0"},
    };
}

// The bad inputs a course may hold after a damaged file or a reply: every pass ends, with neutral
// results, and reads nothing outside its arrays (the sanitizer build checks that).
std::vector<Case> BadInputCases() {
    // Each call starts from Reset, so one case can run it twice and compare. `adjust` works on the
    // finished course, after NewCourse has built proper arrays, and is the way to put in values
    // that a recipe cannot carry. The recipe is taken by value, so the caller may change its own
    // between calls.
    auto pass = [](CourseRecipe recipe, std::function<void(const V&)> adjust = nullptr) {
        Reset();
        CloseNotices();
        V course = NewCourse(recipe);
        if (adjust) adjust(course);
        Panel({course});
        Change(true, true);
        return "dates " + Join(app::Of(course, v::course_ai_dates), true) + " notices " + std::to_string(NoticeCount());
    };
    return {
        {"items of 9 to 11 slots",
         [=] {
             CourseRecipe recipe;
             // A full item has 14 slots; these end after slots 8, 9 and 10, before slot 11 where
             // the planned day goes. They are still planned like full ones: the first two share
             // days 0 to 2 and finish on 1 and 2, and the undated third runs on to the course's
             // end at 20.
             recipe.items = {Array({"a", "", 30, -1, "", "", -1, 0, ""}),
                             Array({"b", "", 30, 2, "", "", -1, 0, "", -1}),
                             Array({"c", "", 30, -1, "", "", -1, 0, "", -1, ""})};
             return pass(recipe);
         },
         "dates 1 2 20 notices 0"},
        {"estimates and dates that are no numbers",
         [=] {
             CourseRecipe recipe;
             recipe.items = {Item("x", -1, -1), Item(std::nan(""), 3), Item(-5)};
             // The text goes into the due slot of the recipe's item. NewCourse moves numbers alone
             // by the base day, so "soon" arrives in the course as it is. Together with a text, a
             // NaN and a negative estimate it has to give day 0 for all three items.
             qf::SetIndex(recipe.items[0], 3, "soon");
             return pass(recipe);
         },
         "dates 0 0 0 notices 0"},
        {"due dates outside the range and before the start",
         [=] {
             CourseRecipe recipe;
             recipe.start = 5;
             // One due date before the course's start at 5, one far past the range and one far
             // before it. The 900 ends up on 34, the last day of the range for a course ending on
             // 20, so no planned day falls outside the free time's arrays.
             recipe.items = {Item(30, 1), Item(30, 900), Item(30, -400)};
             return pass(recipe);
         },
         "dates 19 34 33 notices 0"},
        {"an end before the start",
         [=] {
             CourseRecipe recipe;
             // With the end at 3 and the start at 10 the course has no day of its own. That counts
             // as a course without free time: no dates and one notice.
             recipe.start = 10, recipe.end = 3;
             recipe.items = {Item(30), Item(30)};
             return pass(recipe);
         },
         "dates  notices 1"},
        {"a manual course with every weekday off and a limit of 0 or text",
         [=] {
             CourseRecipe recipe = {};
             // 127 sets bits 0 to 6, so all seven weekdays are off, and the daily limit is a text.
             // The two items still land on days 0 and 7, and a limit of 0 has to give the same, so
             // neither value may stop the pass or keep it looking for a day without end.
             recipe.type = "manual", recipe.daysOff = 127, recipe.perDay = "many";
             recipe.items = {Item(30), Item(30)};
             std::string out = pass(recipe);
             recipe.perDay = 0;
             return out + " | " + pass(recipe);
         },
         "dates 0 7 notices 0 | dates 0 7 notices 0"},
        {"a negative or huge catch-up period",
         [=] {
             CourseRecipe recipe;
             recipe.items = {Item(30, 2)};
             // The period is read by the catch-up plan; an ordinary pass has to give day 2
             // whatever it holds, be it below zero or far longer than any course.
             std::string out = pass(recipe, [](const V& c) { app::SetOf(c, v::days_to_get_back_on_track, -3); });
             return out + " | " + pass(recipe, [](const V& c) { app::SetOf(c, v::days_to_get_back_on_track, 1e9); });
         },
         "dates 2 notices 0 | dates 2 notices 0"},
        {"course fields that are no arrays",
         [=] {
             CourseRecipe recipe;
             recipe.items = {Item(30, 2)};
             return pass(recipe, [](const V& c) {
                 // Both fields become texts where arrays are expected. The course then counts as
                 // one without items: no dates and, unlike a course without free time, no notice.
                 app::SetOf(c, v::course_weekdays, "none");
                 app::SetOf(c, v::course_content, "none");
             });
         },
         "dates  notices 0"},
    };
}

// [SECTION] Work blocks: courses planned by hand, the day, month and year rooms

// A course planned by hand: per item [date, shares, days, minutes], days as offsets.
struct Planned1 {
    // The day the item is finished. The three lists below run in parallel, one entry per working
    // day. Shares are cumulative and end at 1, while minutes belong to their day alone: 0.25, 0.6,
    // 1 go with 60, 70, 80 for an estimate of 210.
    double date;
    std::vector<double> shares, days, minutes;
};
// Days are written as absolute ones, base day added, because the planner stores them so; shares
// and minutes go through Values unchanged.
V Offsets(const std::vector<double>& days) {
    V out = qf::NewArray();
    for (std::size_t i = 0; i < days.size(); ++i) qf::SetIndex(out, static_cast<int>(i), Base() + days[i]);
    return out;
}
V Values(const std::vector<double>& values) {
    V out = qf::NewArray();
    for (std::size_t i = 0; i < values.size(); ++i) qf::SetIndex(out, static_cast<int>(i), values[i]);
    return out;
}
// Writes the four planning arrays straight into the course, so the block cases do not depend on
// how the scheduler would spread the work. Entry i of the plan belongs to item i. The plan may be
// longer than the items, which one month case uses for a planned day without an item. Reset has to
// come before this, since it destroys every course.
V PlannedCourse(const std::vector<Planned1>& plan, std::vector<V> items) {
    CourseRecipe recipe;
    recipe.items = std::move(items);
    V course = NewCourse(recipe);
    V dates = qf::NewArray(), shares = qf::NewArray(), days = qf::NewArray(), minutes = qf::NewArray();
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const int k = static_cast<int>(i);
        qf::SetIndex(dates, k, Base() + plan[i].date);
        qf::SetIndex(shares, k, Values(plan[i].shares));
        qf::SetIndex(days, k, Offsets(plan[i].days));
        qf::SetIndex(minutes, k, Values(plan[i].minutes));
    }
    Set(course, {{&v::course_ai_dates, dates},
                 {&v::course_ai_percents, shares},
                 {&v::course_ai_percents_day, days},
                 {&v::course_ai_percents_time, minutes}});
    return course;
}
// An item as the blocks read it: slot 0 the name, 1 the description, 9 the grade (-1 for none) and
// 10 the task list in its text form.
V Named(const char* name, const char* description, double estimate, int tasks, double grade = -1) {
    V item = Item(estimate);
    qf::SetIndex(item, 0, name);
    qf::SetIndex(item, 1, description);
    qf::SetIndex(item, 9, grade);
    qf::Ctx c = C();
    V list = app::bi::ds_list_create(c);
    for (int t = 0; t < tasks; ++t) app::bi::ds_list_add(c, list, "task");
    qf::SetIndex(item, 10, app::bi::ds_list_write(c, list));
    // The item keeps the text and not the list, so the list is given back here; otherwise each
    // item made would leave one live list behind.
    app::bi::ds_list_destroy(c, list);
    return item;
}
// Clears both kinds of block first, so a second call in the same case shows the new blocks alone.
// The script runs with the course as its self, and which kind it makes depends on the room of the
// run.
void Blocks(const V& course) {
    qf::Ctx c = C();
    app::bi::instance_destroy(c, app::ob_day_course_event);
    app::bi::instance_destroy(c, app::ob_month_course_event);
    for (qf::With w(c, course); w.next();) qf::CallScript(c, &qfl_Script_sc_ai_add_course_events);
}
// Sets the window of days that blocks are made for: ShowDays(10, 2) covers days 10 and 11. It
// draws nothing itself; Blocks or a pass has to follow.
void ShowDays(double first, int days) {
    app::SetOf(V(app::ob_days), v::view_start_date, Base() + first);
    app::SetOf(V(app::ob_days), v::days, days);
}
// The height a block's rows give it on top of `base`.
bool HeightHolds(const V& block, const V& base) {
    // Recomputes the height apart from the planner: n lines add n line heights and 5, and a block
    // whose one line is empty adds nothing. Both h and h_old must match, so a block that has
    // changed one without the other is marked "(height?)" in the text.
    V lines = app::Of(block, v::line);
    const int n = qf::Length(lines);
    const bool empty = n == 1 && app::Text(At(At(lines, 0), 0)).empty();
    V h = base + (n > 0 && !empty ? V(n) * G(v::event_height_max) + V(5) : V(0));
    return app::Of(block, v::h) == h && app::Of(block, v::h_old) == h;
}
// The blocks made, in creation order: work blocks "w<day> <percent> <first> <minutes> <text>" and
// completion blocks "c<day> <weight> <minutes> <order> <text>". The runner visits the newest first.
std::string BlocksText() {
    qf::Ctx c = C();
    std::vector<std::string> entries;
    for (qf::With w(c, V(app::ob_day_course_event)); w.next();) {
        // Looping over the day blocks visits the work blocks too, so the object index tells the
        // two kinds apart; the fields read below differ between them.
        const bool work = qf::BuiltinGet(c, v::object_index) == V(app::ob_day_course_event_partial);
        V self = qf::BuiltinGet(c, v::id);
        const std::string day = Num(app::M(c, v::start_date).get().real() - Base());
        if (work) {
            // Inserting at the front turns the newest-first visit back into creation order, which
            // is the order the expected texts are written in.
            entries.insert(entries.begin(),
                           "w" + day + " " + Num(app::M(c, v::percent)) + " " + Num(app::M(c, v::first)) + " " +
                               Num(app::M(c, v::time_to_spend)) + " " + Probed(app::Text(app::M(c, v::description))) +
                               (HeightHolds(self, G(v::height_mid) + V(10)) ? "" : " (height?)") + ";");
        } else {
            V tasks = app::M(c, v::tasks_id);
            V base = G(v::height_mid) + app::Of(tasks, v::h) + V(10);
            // A completion block is taller than a work block by its task list, and by one more
            // line when the item has a grade, that is when slot 9 is not -1. The item is found
            // through the block's own course and item index.
            if (At(At(app::Of(app::M(c, v::course), v::course_content), app::M(c, v::course_item).get().i32()), 9) !=
                V(-1))
                base += G(v::event_height_max);
            entries.insert(entries.begin(), "c" + day + " " + Num(app::M(c, v::time_weight)) + " " +
                                                Num(app::M(c, v::time_to_spend)) + " " + Num(app::M(c, v::draw_order)) +
                                                " " + Probed(app::Text(app::M(c, v::description))) + " tasks " +
                                                Num(app::Of(tasks, v::h) / G(v::event_height_max)) +
                                                (app::M(c, v::change).get().truthy() ? " changed" : "") +
                                                (HeightHolds(self, base) ? "" : " (height?)") + ";");
        }
    }
    std::string out;
    for (const std::string& e : entries) out += e;
    return out;
}

std::vector<Case> DayRoomCases() {
    return {
        {"no course: the day view is still drawn",
         [] {
             Reset();
             V cal = Busy();
             SetRows(Array({Event(0, 0, 600, 660, cal), Event(1, 1, 600, 660, cal), Event(2, 2, 0, 60, cal)}));
             // Both fields start at the opposite of the result, so "drawn 1 hint 0" shows that the
             // pass set them itself even though there is no course and the range stays unset.
             app::SetOf(V(app::ob_days), v::update, false);
             app::SetOf(V(app::ob_days_bottom), v::show_string, true);
             Change(true, true);
             return Range() + " drawn " + Num(app::Of(V(app::ob_days), v::update)) + " hint " +
                    Num(app::Of(V(app::ob_days_bottom), v::show_string));
         },
         "-1..6 drawn 1 hint 0"},
        {"the hint follows the first day shown",
         [] {
             Reset();
             CourseRecipe recipe;
             recipe.items = {Item(60, 2)};
             Panel({NewCourse(recipe)});
             // The item is due and planned on day 2. While the view starts on that day the hint
             // shows; starting on day 3 it is gone.
             ShowDays(2, 7);
             Change(true, true);
             std::string out = Num(app::Of(V(app::ob_days_bottom), v::show_string));
             ShowDays(3, 7);
             // Both flags false: the hint is worked out again for the new first day from the plan
             // already there.
             Change(false, false);
             return out + " " + Num(app::Of(V(app::ob_days_bottom), v::show_string));
         },
         "1 0"},
        {"work and completion blocks",
         [] {
             Reset();
             ShowDays(10, 7);
             // Days 10 and 11 become work blocks with their cumulative shares as "up to 25%" and
             // "up to 60%". Day 12, the item's date, gets the completion block instead of a third
             // work block. The weight 52.5 equals 210 x 0.25.
             V course = PlannedCourse({{12, {0.25, 0.6, 1}, {10, 11, 12}, {60, 70, 80}}}, {Named("Essay", "", 210, 2)});
             Blocks(course);
             return BlocksText();
         },
         "w10 0.25 1 60 Complete up to 25% of Essay\\n~1 hour;w11 0.6 0 70 Complete up to 60% of Essay\\n~1 hour "
         "and 10 minutes;c12 52.5 80 100 ~1 hour and 20 minutes tasks 2.3;"},
        {"only the last of equal days, none below one percent, none outside the days shown",
         [] {
             Reset();
             ShowDays(10, 2);
             // The view covers days 10 and 11. Day 10 drops out because 0.004 is below one
             // percent, day 11 occurs twice and keeps its later entry (0.5 and 30 minutes), and 12
             // and 13 lie outside. The first mark stays 0 on day 11: it is not handed on when day
             // 10 is dropped.
             V course = PlannedCourse({{13, {0.004, 0.3, 0.5, 0.8, 1}, {10, 11, 11, 12, 13}, {1, 20, 30, 40, 50}}},
                                      {Named("Read", "Chapter 2", 100, 0)});
             Blocks(course);
             return BlocksText();
         },
         "w11 0.5 0 30 Complete up to 50% of Read\\n~30 minutes;"},
        {"the completion day's texts",
         [] {
             Reset();
             ShowDays(0, 7);
             // Both items are finished on their one day, so there is no work block. Zero minutes
             // give "less than a minute", and an item with a description shows it on a line above
             // the time. The grade 90 on the second also takes HeightHolds through the taller
             // base.
             V course = PlannedCourse({{1, {1}, {1}, {0}}, {2, {1}, {2}, {45}}},
                                      {Named("A", "", 10, 0), Named("B", "Notes", 45, 1, 90)});
             Blocks(course);
             return BlocksText();
         },
         "c1 10 0 100 ~less than a minute tasks -0.2;c2 45 45 100 Notes\\n~45 minutes tasks 1.05;"},
        {"draw order by date and the drag mark",
         [] {
             Reset();
             ShowDays(0, 7);
             std::vector<Planned1> plan;
             std::vector<V> items;
             // With order 2 the draw order starts at -200 and goes up by one while the next item
             // has the same date: -200, -199, -198. The fourth item on day 2 starts again at -200,
             // and so does the fifth, although its day 1 was seen before, because the item just
             // before it has another date.
             for (double day : {1, 1, 1, 2, 1}) {
                 plan.push_back({day, {1}, {day}, {10}});
                 items.push_back(Named("x", "", 10, 0));
             }
             V course = PlannedCourse(plan, items);
             app::SetOf(course, v::order, 2);
             // Names item 1 as the one dragged. Its block has to carry the change mark, the star
             // in the text, and the global has to be empty afterwards so that a later rebuild does
             // not mark it again.
             app::SetG(v::course_drag, Array({course, 1}));
             Blocks(course);
             std::string orders;
             qf::Ctx c = C();
             // Each entry goes in front of the text so far, which puts the newest-first visit back
             // into item order.
             for (qf::With w(c, V(app::ob_day_course_event)); w.next();)
                 orders =
                     Num(app::M(c, v::draw_order)) + (app::M(c, v::change).get().truthy() ? "*" : "") + " " + orders;
             return orders + "drag " + std::to_string(qf::Length(G(v::course_drag)));
         },
         "-200 -199* -198 -200 -200 drag 0"},
        {"a hidden course and only due dates",
         [] {
             Reset();
             ShowDays(10, 7);
             V course = PlannedCourse({{12, {0.25, 0.6, 1}, {10, 11, 12}, {60, 70, 80}}}, {Named("Essay", "", 210, 0)});
             app::SetOf(course, v::show, false);
             Blocks(course);
             std::string out =
                 "hidden " + std::to_string(app::bi::instance_number(C(), app::ob_day_course_event).i32());
             app::SetOf(course, v::show, true);
             app::SetG(v::only_due_dates_in_day_view, true);
             Blocks(course);
             // Reset does not touch this setting, so it is switched back here; left on, it would
             // take the work blocks out of any later case in the run.
             app::SetG(v::only_due_dates_in_day_view, false);
             return out + " due only " + BlocksText();
         },
         "hidden 0 due only c12 52.5 80 100 ~1 hour and 20 minutes tasks -0.2;"},
    };
}

// Three busy days and no course: the range stays unset and the view is still marked for drawing.
std::string DrawnWithoutRange(const V& view) {
    // Called from the month and the year room with that room's view. The update flag is cleared
    // first, so a 1 at the end can come from nothing but the pass.
    Reset();
    V cal = Busy();
    SetRows(Array({Event(0, 0, 600, 660, cal), Event(1, 1, 600, 660, cal), Event(2, 2, 0, 60, cal)}));
    app::SetOf(view, v::update, false);
    Change(true, true);
    return Range() + " drawn " + Num(app::Of(view, v::update));
}

std::vector<Case> MonthRoomCases() {
    return {
        {"no course: the month view is still drawn", [] { return DrawnWithoutRange(V(app::ob_month)); },
         "-1..6 drawn 1"},
        {"month items inside the six weeks",
         [] {
             Reset();
             app::SetOf(V(app::ob_month), v::view_start_date, Base());
             // Six weeks from the base day are days 0 to 41. The three dates stand just inside the
             // end, just past it and just before the start, so an error of one day at either edge
             // changes the text.
             V course = PlannedCourse({{41, {1}, {41}, {10}}, {42, {1}, {42}, {10}}, {-1, {1}, {-1}, {10}}},
                                      {Named("in", "", 10, 0), Named("out", "", 10, 0), Named("before", "", 10, 0)});
             // The month items take the drag mark as the day blocks do: item 0 is named here and
             // comes out as "changed".
             app::SetG(v::course_drag, Array({course, 0}));
             Blocks(course);
             std::string out;
             qf::Ctx c = C();
             for (qf::With w(c, V(app::ob_month_course_event)); w.next();)
                 out += Num(app::M(c, v::start_date).get().real() - Base()) + " " + app::Text(app::M(c, v::title)) +
                        (app::M(c, v::change).get().truthy() ? " changed" : "") + ";";
             return out + " day blocks " + std::to_string(app::bi::instance_number(c, app::ob_day_course_event).i32());
         },
         "41 in changed; day blocks 0"},
        {"month items of a hidden course, and a planned day whose item is gone",
         [] {
             Reset();
             app::SetOf(V(app::ob_month), v::view_start_date, Base());
             // Two planned days but a single item. Day 5 has no item to take a title from and has
             // to be passed over, while day 3 is still made.
             V course = PlannedCourse({{3, {1}, {3}, {10}}, {5, {1}, {5}, {10}}}, {Named("kept", "", 10, 0)});
             app::SetOf(course, v::show, false);
             Blocks(course);
             // Read before the second call of Blocks, which destroys the month items and makes
             // them anew.
             const int hidden = app::bi::instance_number(C(), app::ob_month_course_event).i32();
             app::SetOf(course, v::show, true);
             Blocks(course);
             std::string out = "hidden " + std::to_string(hidden) + ";";
             qf::Ctx c = C();
             for (qf::With w(c, V(app::ob_month_course_event)); w.next();)
                 out +=
                     " " + Num(app::M(c, v::start_date).get().real() - Base()) + " " + app::Text(app::M(c, v::title));
             return out;
         },
         "hidden 0; 3 kept"},
    };
}

std::vector<Case> YearRoomCases() {
    return {
        {"no course: the year view is still drawn", [] { return DrawnWithoutRange(V(app::ob_year)); }, "-1..6 drawn 1"},
        {"no blocks outside the day and month rooms",
         [] {
             Reset();
             V course = PlannedCourse({{1, {1}, {1}, {10}}}, {Named("x", "", 10, 0)});
             // The course is shown and planned, so a count of 0 for both kinds can come from
             // nothing but the room.
             Blocks(course);
             return std::to_string(app::bi::instance_number(C(), app::ob_day_course_event).i32() +
                                   app::bi::instance_number(C(), app::ob_month_course_event).i32());
         },
         "0"},
    };
}

// [SECTION] The catch-up plan

// An item planned on a day (an offset), with its tasks' ticks.
V Overdue(double estimate, double planned, std::initializer_list<bool> ticks, double due = -1) {
    V item = Item(estimate, due);
    // The ticks decide whether the item is still open: a false in them is an open task, while an
    // empty list or nothing but true leaves none.
    qf::SetIndex(item, 5, Progress(ticks));
    qf::SetIndex(item, 11, planned);
    return item;
}
// Writes the item index of each row, "[0][3]". The course is left out, as each case runs the
// catch-up for a single one.
std::string TasksText() {
    std::string out;
    V list = Tasks();
    for (int i = 0; i < qf::Length(list); ++i) out += "[" + Num(At(At(list, i), 1)) + "]";
    return out;
}
// A course planned on its free time, then its items' planned days set and its catch-up run on
// `today` (an offset).
std::string CatchUp(CourseRecipe recipe, double period, double today, std::function<void()> setUp = nullptr) {
    // The order matters: Reset empties the event rows, so a case's own events come after it, and
    // the free time has to be made after those events and the course exist, or the plan would run
    // on old days.
    Reset();
    if (setUp) setUp();
    app::SetOf(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track, qf::NewArray());
    std::vector<double> planned;
    for (V& item : recipe.items) {
        // NewCourse moves slots 3 and 6 by the base day but not slot 11, so the planned offsets
        // are taken out here, kept aside and put in as absolute days once the course is planned.
        planned.push_back(At(item, 11).real());
        qf::SetIndex(item, 11, -1);
    }
    V course = NewCourse(recipe);
    app::SetOf(course, v::days_to_get_back_on_track, period);
    FreeTime();
    Plan(course);
    V items = app::Of(course, v::course_content), dates = app::Of(course, v::course_ai_dates);
    for (std::size_t i = 0; i < planned.size(); ++i) {
        V item = At(items, static_cast<int>(i));
        // The planned day is kept in two places, the item's slot 11 and the course's date array,
        // and both are set so that the catch-up sees one state. The shares, days and minutes stay
        // those of the plan just made, which is why they may not fit the planned days in the
        // expected texts.
        qf::SetIndex(item, 11, Base() + planned[i]);
        qf::SetIndex(dates, static_cast<int>(i), Base() + planned[i]);
    }
    // Set after planning, so the plan above does not depend on it. Reset does not put it back, so
    // the value stays for later rows of the run.
    app::SetG(v::today, Base() + today);
    qf::Ctx c = C();
    for (qf::With w(c, course); w.next();) qf::CallScript(c, &qfl_Script_sc_ai_get_back_on_track);
    return "tasks " + TasksText() + "; planned " + SlotOf(course, 11) + "; " + PlanOf(course);
}

std::vector<Case> CatchUpCases() {
    // Bit k of `off` takes out weekday k, with Sunday as 0. In the window case 1 | 4 | 32 | 64
    // takes out Sunday, Tuesday, Friday and Saturday. Today is 7, a Monday, so a period of 3
    // covers 7, 9 and 10, Monday, Wednesday and Thursday. The 60 minutes fall as 20, 0, 20, 20 on
    // days 7 to 10, and the item is finished on 10.
    auto recipe = [](const char* type, std::vector<V> items, unsigned off = 0, double start = 0, double end = 30) {
        CourseRecipe k;
        k.type = type, k.items = std::move(items), k.daysOff = off, k.start = start, k.end = end;
        return k;
    };
    return {
        {"the listing pass with period 0",
         [=] {
             // Today is 5. Item 0 was planned for 3 and has an open task, so it is listed, and so
             // is item 3, dated or not. Item 1 is planned for today and is not late, item 2 has
             // all its tasks ticked, and item 4 has none. With a period of 0 the list is all that
             // changes; every planned day stays.
             return CatchUp(recipe("manual", {Overdue(30, 3, {true, false}), Overdue(30, 5, {false}),
                                              Overdue(30, 2, {true}), Overdue(30, 1, {false}, 1), Overdue(30, 1, {})}),
                            0, 5);
         },
         "tasks [0][3]; planned 3 5 2 1 1; dates 3 5 2 1 1; due 0 1 2 1 2; shares [1][1][1][1][1]; days "
         "[0][1][2][1][2]; "
         "minutes [30][30][30][30][30]"},
        {"the window counts days with free time",
         [=] { return CatchUp(recipe("automatic", {Overdue(60, 4, {false}, -1)}, 1u | 4u | 32u | 64u), 3, 7); },
         "tasks [0]; planned 10; dates 10; due 30; shares [0.333333 0.333333 0.666667 1]; days [7 8 9 10]; "
         "minutes [20 0 20 20]"},
        {"overdue and planned undated items are collected, dated ones are not",
         [=] {
             // The window is days 7 to 9. Item 0 is late and item 2 lies inside the window; both
             // are undated, so their 120 minutes are spread at 40 a day and they finish on 8 and
             // 9. Item 1 has a due date and keeps 6. Item 3 is planned for 12, past the window,
             // and stays there.
             std::string out = CatchUp(recipe("automatic", {Overdue(60, 5, {false}), Overdue(60, 6, {false}, 6),
                                                            Overdue(60, 8, {true}), Overdue(60, 12, {false})}),
                                       3, 7);
             return out.substr(0, out.find("; due"));
         },
         "tasks [0]; planned 8 6 9 12; dates 8 6 9 12"},
        {"an automatic course's shares spread back over the window",
         [=] {
             // The same spread as above, seen in the shares: item 0 takes 40 minutes of day 7 and
             // 20 of day 8, so it stands at 40 / 60 = 0.666667 after the first day. Item 1 has the
             // other 20 of day 8 and 40 of day 9.
             std::string out = CatchUp(recipe("automatic", {Overdue(60, 5, {false}), Overdue(60, 8, {true})}), 3, 7);
             return out.substr(out.find("; shares"));
         },
         "; shares [0.666667 1][0.333333 1]; days [7 8][8 9]; minutes [40 20][20 40]"},
        {"a negative period reaches to the course's end",
         [=] {
             // With the end at 30 the window is days 7 to 30, 24 days for 120 minutes, 5 a day.
             // The first item needs 12 of them and is finished on 18, the second on 30.
             std::string out = CatchUp(recipe("automatic", {Overdue(60, 5, {false}), Overdue(60, 20, {true})}), -2, 7);
             return out.substr(0, out.find("; due"));
         },
         "tasks [0]; planned 18 30; dates 18 30"},
        {"a course already ended", [=] { return CatchUp(recipe("manual", {Overdue(60, 2, {false})}, 0, 0, 3), 3, 7); },
         "tasks ; planned 2; dates 2; due 0; shares [1]; days [0]; minutes [60]"},
        {"a course not yet begun is only listed",
         [=] { return CatchUp(recipe("manual", {Overdue(60, 5, {false})}, 0, 10), 3, 7); },
         "tasks [0]; planned 5; dates 5; due 10; shares [1]; days [10]; minutes [60]"},
        {"estimates of 0 change no plan",
         [=] {
             // Both items are late and are listed, but with no minutes to spread there is nothing
             // to weigh the days by, so their planned days 5 and 6 stay.
             std::string out = CatchUp(recipe("automatic", {Overdue(0, 5, {false}), Overdue(0, 6, {false})}), 3, 7);
             return out.substr(0, out.find("; due"));
         },
         "tasks [0][1]; planned 5 6; dates 5 6"},
        {"a manual course's end moves with its plan",
         [=] {
             // The same items as in the case before, now in a manual course. They are not even
             // listed, although the recipe's end at 30 lies ahead of today.
             return CatchUp(recipe("manual", {Overdue(0, 5, {false}), Overdue(0, 6, {false})}), 3, 7);
         },
         "tasks ; planned 5 6; dates 5 6; due 0 1; shares [1][1]; days [0][1]; minutes [0][0]"},
        {"no weighted free time: today",
         [=] {
             CourseRecipe k = recipe("automatic", {Overdue(60, 5, {false}), Overdue(60, 6, {false})});
             // The event takes every day from today on, past the course's end at 30, while days 0
             // to 6 stay free for the first plan. With no free minute left in the window both late
             // items go to today, day 7, and are still listed.
             std::string out = CatchUp(k, 3, 7, [] { Events({[] { return Event(7, 40, 0, 1439, Busy()); }}); });
             return out.substr(0, out.find("; due"));
         },
         "tasks [0][1]; planned 7 7; dates 7 7"},
    };
}

// The catch-up list: a panel 200 high at y 100, four rows with task lists 60 high, the second row
// with three lines of text; row heights by the rows' rule with a middle row of 32 and lines of 24.
std::string ListAt(const V& panel, const std::vector<V>& rows, double offset) {
    // Draws the list once at a scroll offset with the panel as self and writes what became of each
    // row. A row that is switched off does not exist for instance_exists but can still be read, so
    // its y and h are written as well.
    qf::Ctx c = C();
    V ret;
    for (qf::With w(c, panel); w.next();) ret = qf::CallScript(c, &qfl_Script_sc_draw_back_on_track, panel, offset);
    std::string y, active, h, tasks;
    for (const V& r : rows) {
        y += " " + Num(app::Of(r, v::y));
        active += app::bi::instance_exists(c, r).truthy() ? "1" : "0";
        tasks += app::bi::instance_exists(c, app::Of(r, v::tasks_id)).truthy() ? "1" : "0";
        h += " " + Num(app::Of(r, v::h));
    }
    return "ret " + Num(ret) + " y" + y + " active " + active + " tasks " + tasks + " h" + h + " update " +
           Num(app::Of(panel, v::update));
}
std::vector<Case> CatchUpListCases() {
    return {
        {"rows at three scroll offsets",
         [] {
             app::SetG(v::height_mid, 32);
             app::SetG(v::event_height_max, 24);
             V panel = Make(app::ob_surface_scrollable);
             Set(panel, {{&v::x, 10}, {&v::y, 100}, {&v::w, 300}, {&v::h, 200}, {&v::update, false}});
             std::vector<V> rows;
             V ids = qf::NewArray();
             // The second row's three lines add 3 x 24 + 5 = 77 to its height: 144 against 67 for
             // a row without text. Each row starts one below the end of the one before, 100 + 67 +
             // 1 = 168 and 168 + 144 + 1 = 313.
             for (int k = 0; k < 4; ++k) {
                 V row = Make(app::ob_get_back_on_track_course_event);
                 app::SetOf(app::Of(row, v::tasks_id), v::h, 60);
                 app::SetOf(app::Of(row, v::tasks_id), v::ds_list_ids, qf::NewArray());
                 if (k == 1) app::SetOf(row, v::line, Array({Array({"a", 0}), Array({"b", 2}), Array({"c", 4})}));
                 qf::SetIndex(ids, k, row);
                 rows.push_back(row);
             }
             app::SetOf(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track_ids, qf::NewArray());
             // Without rows the offset 7 comes back as it is. With rows the result is the offset
             // plus the rows' heights and gaps: -150 + 68 + 145 + 68 + 68 = 199.
             std::string out = "none: " + ListAt(panel, {}, 7) + "\n";
             app::SetOf(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track_ids, ids);
             // The panel covers y 100 to 300. Rows at 313 and 514 start below it, so they and
             // their task lists are switched off, and they still have their first height of 200,
             // as they have not been laid out yet.
             out += "0: " + ListAt(panel, rows, 0) + "\n";
             app::SetOf(panel, v::update, false);
             // Scrolled up by 150, the first row lies at -50 to 17, above the panel, and goes off.
             // The last two come into view, are laid out for the first time and shrink from 200 to
             // 67, which asks for another drawing.
             out += "-150: " + ListAt(panel, rows, -150) + "\n";
             app::SetOf(panel, v::update, false);
             // The flag is cleared and the same offset drawn again: nothing has changed, so it has
             // to stay 0. A list that asked for a new drawing each time would keep the panel
             // redrawing for ever.
             out += "-150 again: " + ListAt(panel, rows, -150) + "\n";
             out += "-1000: " + ListAt(panel, rows, -1000) + " width " + Num(app::Of(rows[1], v::w));
             return Probed(out);
         },
         "none: ret 7 y active  tasks  h update 0\\n"
         "0: ret 615 y 100 168 313 514 active 1100 tasks 1100 h 67 144 200 200 update 1\\n"
         "-150: ret 199 y -50 18 163 231 active 0111 tasks 0111 h 67 144 67 67 update 1\\n"
         "-150 again: ret 199 y -50 18 163 231 active 0111 tasks 0111 h 67 144 67 67 update 0\\n"
         "-1000: ret -651 y -900 -832 -687 -619 active 0000 tasks 0000 h 67 144 67 67 update 0 width 300"},
        // The row takes the panel's width before it lays itself out, so its task list follows a
        // narrower panel in the same drawing, not one frame later.
        {"a narrower panel reaches the task list at once",
         [] {
             V panel = Make(app::ob_surface_scrollable);
             Set(panel, {{&v::x, 10}, {&v::y, 100}, {&v::w, 300}, {&v::h, 200}});
             V row = Make(app::ob_get_back_on_track_course_event);
             app::SetOf(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track_ids, Array({row}));
             ListAt(panel, {row}, 0);
             std::string out = "list " + Num(app::Of(app::Of(row, v::tasks_id), v::w));
             // The task list is 10 narrower than the panel, 290 for 300, and has to be 190 after
             // the very next call.
             app::SetOf(panel, v::w, 200);
             ListAt(panel, {row}, 0);
             return out + " then " + Num(app::Of(app::Of(row, v::tasks_id), v::w));
         },
         "list 290 then 190"},
    };
}

// [SECTION] The due-date clamp and the end-date text

std::vector<Case> ClampCases() {
    // Does not reset the planner, so each case does that before its first call. NewCourse copies
    // the items into new arrays before it adds the base day, so one list of items can serve
    // several calls without its dates moving twice.
    auto clamp = [](const char* type, std::vector<V> items, double date, int item) {
        CourseRecipe k;
        k.type = type, k.items = std::move(items);
        V course = NewCourse(k);
        V out = qf::CallScript(C(), &qfl_Script_sc_due_date_clamp, Base() + date, course, item);
        return Num(out.real() - Base());
    };
    return {
        {"between the nearest dated neighbours",
         [=] {
             Reset();
             // Item 2 stands between an item due on 10 and one due on 20, with an undated one in
             // between that sets no bound. So 25 comes down to 20, 5 goes up to 10 and 15 stays.
             std::vector<V> items = {Item(30, 10), Item(30), Item(30), Item(30, 20)};
             return clamp("automatic", items, 25, 2) + " " + clamp("automatic", items, 5, 2) + " " +
                    clamp("automatic", items, 15, 2);
         },
         "20 10 15"},
        {"the course's dates where there is no neighbour",
         [=] {
             Reset();
             // No item has a date, so the course's own dates bound it: 0 below for both types, and
             // 20 above for the automatic one. A manual course has no upper bound here, and 300
             // stays.
             std::vector<V> items = {Item(30), Item(30)};
             return clamp("automatic", items, -5, 0) + " " + clamp("automatic", items, 30, 1) + " " +
                    clamp("manual", items, 300, 1) + " " + clamp("manual", items, -5, 1);
         },
         "0 20 300 0"},
        {"crossed bounds give the upper one",
         [=] {
             Reset();
             // The item before is due on 20 and the one after on 10, so no date fits both. The
             // upper bound is applied last and gives 10.
             return clamp("automatic", {Item(30, 20), Item(30), Item(30, 10)}, 15, 1);
         },
         "10"},
        {"a course that is gone leaves the date",
         [] {
             Reset();
             V course = NewCourse(CourseRecipe{});
             app::bi::instance_destroy(C(), course);
             // The date goes in and comes out as a raw number with its fraction, not as an offset:
             // without a course there is nothing to clamp against.
             return Num(qf::CallScript(C(), &qfl_Script_sc_due_date_clamp, 45000.5, course, 0));
         },
         "45000.5"},
    };
}

// The course editor's preview: the editor's values and rows, the ordered courses, the edited one.
std::string EndText(const CourseRecipe& edited, int rows, std::vector<V> ordered, const V& editedId) {
    // The editor is made once and kept for the following cases, so all the fields the preview
    // reads are written again on each call.
    qf::Ctx c = C();
    if (!app::Exists(c, app::ob_course_editor)) Make(app::ob_course_editor);
    V editor(app::ob_course_editor);
    // A short-lived course, so that NewCourse turns the recipe's offsets into days for the editor
    // too.
    V template_ = NewCourse(edited);
    // The editor's rows are the edited items themselves, as the editor keeps them.
    V list = qf::NewArray();
    for (int r = 0; r < rows; ++r) qf::SetIndex(list, r, app::At(app::Of(template_, v::course_content), r));
    for (const qf::Var* f : {&v::course_start, &v::course_end, &v::course_weekdays, &v::course_end_time,
                             &v::course_assignments_per_day, &v::schedule_type, &v::course_content})
        app::SetOf(editor, *f, app::Of(template_, *f));
    // Destroyed before the script runs; left alive, it would count as one more stored course and
    // change the range.
    app::bi::instance_destroy(c, template_);
    app::SetOf(editor, v::list, list);
    V order = qf::NewArray();
    for (std::size_t i = 0; i < ordered.size(); ++i) qf::SetIndex(order, static_cast<int>(i), ordered[i]);
    app::SetOf(V(app::ob_persistent), v::list_of_courses_in_order, order);
    // Tells the script which stored course the editor's values replace. The cases for a new course
    // pass -4, an id that none of the ordered courses has.
    app::SetOf(V(app::ob_persistent), v::course_id, editedId);
    V text = qf::CallScript(c, &qfl_Script_sc_get_manual_end_date_text_for_ce);
    app::SetOf(V(app::ob_window), v::end_date_text, text);
    return app::Text(text);
}
// The end at 60 lies far from any date expected below, so a preview that showed the course's own
// end instead of the end of its plan would be noticed.
CourseRecipe ManualOf(std::vector<V> items, double start = 0) {
    CourseRecipe k;
    k.type = "manual", k.items = std::move(items), k.start = start, k.end = 60;
    return k;
}

std::vector<Case> EndDateCases() {
    return {
        {"no item rows",
         [] {
             Reset();
             // The recipe has an item but the editor shows 0 rows, and the rows decide: the text
             // is empty.
             return "[" + EndText(ManualOf({Item(30)}), 0, {}, -4) + "]";
         },
         "[]"},
        {"a new manual course alone",
         [] {
             Reset();
             // One item a day from the base day puts three items on 4, 5 and 6 March; the last is
             // the end shown.
             return EndText(ManualOf({Item(30), Item(30), Item(30)}), 3, {}, -4);
         },
         "Mar 6, 2024"},
        {"the edited course alone makes the range, a week per course and one more",
         [] {
             Reset();
             // The text is dropped; what counts is the range the preview leaves in the event
             // store. It ends on 18, well before the recipe's end at 60.
             EndText(ManualOf({Item(30), Item(30), Item(30)}), 3, {}, -4);
             return Range();
         },
         "0..18"},
        {"a new course is planned after the others",
         [] {
             Reset();
             // Each item of 420 minutes fills a whole day of 540 to 960, so the other course takes
             // days 0 and 1, and the edited one's 30 minutes fall on day 2, 6 March.
             V other = NewCourse(ManualOf({Item(420), Item(420)}));
             return EndText(ManualOf({Item(30)}), 1, {other}, -4);
         },
         "Mar 6, 2024"},
        {"an existing course is planned in its place with the editor's values",
         [] {
             Reset();
             // The stored course has three full days, but the editor holds a single item of 30
             // minutes, and that is what gets planned: day 0, 4 March. The later course then finds
             // 390 minutes on day 0, too few for its 420, and goes to day 1; with the stored items
             // it would have had to wait for day 3. The stored course's own dates stay empty.
             V stored = NewCourse(ManualOf({Item(420), Item(420), Item(420)}));
             V later = NewCourse(ManualOf({Item(420)}));
             std::string out = EndText(ManualOf({Item(30)}), 1, {stored, later}, app::Of(stored, v::id));
             return out + "; stored " + Join(app::Of(stored, v::course_ai_dates), true) + "; later " +
                    Join(app::Of(later, v::course_ai_dates), true);
         },
         "Mar 4, 2024; stored ; later 1"},
        {"an automatic course shows its own end",
         [] {
             Reset();
             CourseRecipe k;
             // Thirty days after 4 March is 3 April: the text is the course's end and not the day
             // its last item is finished.
             k.items = {Item(60), Item(60)}, k.end = 30;
             return EndText(k, 2, {}, -4);
         },
         "Apr 3, 2024"},
    };
}

// The parameter is the time zone's name, which CheckCases hands to the planner run as TZ. The
// expected texts are the same for every zone because days are compared as offsets from the base
// day.
class SchedulerPass : public PlannerTest, public ::testing::WithParamInterface<const char*> {};
} // namespace

// [SECTION] The tests

TEST_P(SchedulerPass, TheThreeFlagPairs) {
    CheckCases(*this, NewRun(), GetParam(), app::RoomDashboard, PassCases());
}
TEST_P(SchedulerPass, BadInputGivesNeutralResults) {
    CheckCases(*this, NewRun(), GetParam(), app::RoomDashboard, BadInputCases());
}

TEST_P(SchedulerPass, WorkBlocksInTheDayRoom) {
    // The room is part of the set-up: the same script makes day blocks here, month items in the
    // month room and nothing in the year room.
    CheckCases(*this, NewRun(), GetParam(), app::RoomDays, DayRoomCases());
}
TEST_P(SchedulerPass, ItemsInTheMonthRoom) {
    CheckCases(*this, NewRun(), GetParam(), app::RoomMonth, MonthRoomCases());
}
TEST_P(SchedulerPass, TheYearRoom) {
    CheckCases(*this, NewRun(), GetParam(), app::RoomYear, YearRoomCases());
}

TEST_P(SchedulerPass, TheCatchUpPlan) {
    CheckCases(*this, NewRun(), GetParam(), app::RoomDashboard, CatchUpCases());
}
TEST_P(SchedulerPass, TheCatchUpListAtSeveralOffsets) {
    CheckCases(*this, NewRun(), GetParam(), app::RoomDashboard, CatchUpListCases());
}
TEST_P(SchedulerPass, TheDueDateClamp) {
    CheckCases(*this, NewRun(), GetParam(), app::RoomDashboard, ClampCases());
}
TEST_P(SchedulerPass, TheEndDateTextInTheCourseRoom) {
    CheckCases(*this, NewRun(), GetParam(), app::RoomCourse, EndDateCases());
}

// The day lists of the free time belong to their holders: a pass fills the lists it has again, a
// range that shrinks gives some back, and a closed account takes its store's lists with it. Over
// repeated passes and over accounts closed and opened again the count of live lists stays level.
TEST_F(PlannerTest, TheFreeTimeDayListsStayLevelOverPassesAndAccounts) {
    Result r = InCalendarRoom(
        *this, app::RoomMonth,
        [](Probe& p) {
            // Counts the live lists of the whole run and not just those of the free time, so it is
            // compared between moments of the run and never with a fixed number.
            auto live = [] { return std::to_string(DsList_CountLive(nullptr, nullptr)); };
            Reset();
            CourseRecipe recipe;
            recipe.items = {Item(60), Item(90, 6)};
            V course = NewCourse(recipe);
            app::SetOf(course, v::unique_id, "listed");
            Change(true, true);
            p.Put("first pass", live());
            // Longer, shorter, then the first length again. The last one is the recipe's default
            // end of 20, so its count can be compared with that of the first pass.
            for (double end : {40, 10, 20}) {
                app::SetOf(course, v::course_end, Base() + end);
                Change(true, true);
                // A second pass over the same range: one that made new lists instead of filling
                // those it has would raise the count noted below.
                Change(true, true);
                p.Put("pass to " + std::to_string(static_cast<int>(end)), live());
            }
            const std::string opened = live();
            for (int round = 0; round < 3; ++round) {
                qf::CallScript(C(), &qfl_Script_sc_close_account);
                p.Put("closed " + std::to_string(round), live());
                // The account opened again loads the course from its file and plans it.
                app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
                SetRows(qf::NewArray());
                Change(true, true);
                p.Put("opened " + std::to_string(round), live());
                p.Put("courses " + std::to_string(round), app::bi::instance_number(C(), app::ob_course));
            }
            Reset();
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string first = r.First("first pass");
    EXPECT_EQ(r.First("pass to 20"), first);
    // A course ending on 10 needs fewer days than one ending on 20, so lists must have been given
    // back, not just left unused.
    EXPECT_LT(std::stoi(r.First("pass to 10")), std::stoi(first));
    EXPECT_LT(std::stoi(r.First("closed 0")), std::stoi(r.First("pass to 20")));
    for (int round = 0; round < 3; ++round) {
        const std::string k = std::to_string(round);
        EXPECT_EQ(r.First("courses " + k), "1") << round;
        // Every round is held to the first, so a single list left behind per round would already
        // show in the second.
        EXPECT_EQ(r.First("closed " + k), r.First("closed 0")) << round;
        EXPECT_EQ(r.First("opened " + k), r.First("pass to 20")) << round;
    }
}

// A test's name may hold letters, digits and underscores alone, so the zone's other characters are
// dropped: "America/New_York" becomes "AmericaNewYork". The cast keeps isalnum within the values
// it is defined for, where char is signed.
INSTANTIATE_TEST_SUITE_P(Zones, SchedulerPass, ::testing::ValuesIn(kZones), [](const auto& info) {
    std::string name = info.param;
    std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
    return name;
});

} // namespace scheduler_pass_tests
