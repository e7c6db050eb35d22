// The state a planning pass shares between its courses (the time left read once and written after
// the last course, the weekdays, the day lists read once) must plan exactly what each course
// planning on its own plans: the same varied term is planned through a series of changes once with
// nothing shared and once shared, and every array a pass writes is compared.
#include "SchedulerFixture.h"

#include <functional>

using namespace planner_test;
using namespace planner_test::sched;

namespace {

void Change(bool freeTime) {
    qf::CallScript(C(), &qfl_Script_sc_ai_change, freeTime, true);
}

// Everything a pass leaves behind, days as offsets: each course's five arrays, its items' planned
// days and work times, its blocks' times, the daily loads and the time left.
std::string Outputs(const std::vector<V>& courses) {
    std::string out;
    for (const V& course : courses) {
        V items = app::Of(course, v::course_content);
        out += PlanOf(course) + "; items";
        for (int i = 0; i < qf::Length(items); ++i) {
            V item = At(items, i);
            out += " " + Num(Slot(item, 11).real() - Base()) + "/" + Num(Slot(item, 12)) + "-" + Num(Slot(item, 13));
        }
        out += "; times " + Join(app::Of(course, v::start_times)) + " / " + Join(app::Of(course, v::end_times)) + "\n";
    }
    const V store(app::ob_persistent_events);
    out += "work " + Join(app::Of(store, v::minutes_school_work)) + "\nleft " + TimeLeft(400) + "\ntasks " +
           std::to_string(qf::Length(app::Of(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track))) + "\n";
    return out;
}

// The term: automatic and manual courses over different spans, days off, dated, completed, empty and
// overlong items, a catch-up period with open tasks, breaks and events; then a series of changes,
// each followed by the pass its callers make. Returns the outputs after every pass.
std::string Term(bool shared) {
    app::sched::PassShare::Enabled = shared;
    Reset();
    app::SetG(v::breaks, Array({600, 615, 720, 760}));
    std::vector<V> courses;
    auto add = [&](const char* type, double start, double end, unsigned off, V perDay, std::vector<V> items) {
        CourseRecipe k;
        k.type = type, k.start = start, k.end = end, k.daysOff = off, k.perDay = perDay, k.items = std::move(items);
        courses.push_back(NewCourse(k));
    };
    add("automatic", 0, 30, 0, 1,
        {Item(120), Item(90, 6), Item(0), Item(200), Item(45, -1, 2), Item(300, 20), Item(60)});
    add("automatic", 2, 14, 1u | 64u, 1, {Item(400), Item(30), Item(250, 9), Item(80)});
    add("manual", 0, 25, 0, 2, {Item(100), Item(700), Item(60, 5), Item(30), Item(30), Item(240), Item(15, -1, 1)});
    add("manual", 3, 40, 1u | 64u, 3, {Item(200), Item(200), Item(200), Item(90, 12), Item(120), Item(420)});
    add("automatic", 5, 45, 0, 1, {Item(500), Item(500), Item(100, 30), Item(700)});
    add("manual", 1, 10, 0, 1, {Item(60), Item(60), Item(60), Item(60)});
    // Open tasks and a catch-up period on the first course.
    V first = At(app::Of(courses[0], v::course_content), 0);
    qf::SetIndex(first, 5, Progress({true, false}));
    app::SetOf(courses[0], v::days_to_get_back_on_track, 4);
    V panel = qf::NewArray();
    for (std::size_t k = 0; k < courses.size(); ++k)
        qf::SetIndex(panel, static_cast<int>(k), Array({0, "", courses[courses.size() - 1 - k]}));
    if (!app::Exists(C(), app::ob_calendar_course_selector)) Make(app::ob_calendar_course_selector);
    app::SetOf(V(app::ob_calendar_course_selector), v::list, panel);
    V cal = Busy();
    auto events = [&](int count) {
        V rows = qf::NewArray();
        for (int e = 0; e < count; ++e)
            qf::SetIndex(rows, e, Event(e * 3, e * 3 + (e % 4 == 0), 560 + 37 * e % 300, 640 + 53 * e % 320, cal));
        SetRows(rows);
    };
    events(8);
    app::SetG(v::today, Base() + 3);

    std::string out;
    auto pass = [&](const char* what, bool freeTime) {
        Change(freeTime);
        out += std::string("== ") + what + "\n" + Outputs(courses);
    };
    pass("the full pass", true);
    pass("a re-plan", false);
    SetSlot(courses[0], 3, 2, 20);
    SetSlot(courses[2], 0, 2, 400);
    pass("estimates changed", false);
    SetSlot(courses[1], 1, 6, Base() + 4);
    pass("an item completed", false);
    app::SetG(v::today, Base() + 6);
    pass("a new day", false);
    events(14);
    pass("events added", true);
    app::SetG(v::school_end_time_default, 900);
    pass("a shorter school day", true);
    app::SetOf(courses[3], v::course_weekdays, Array({true, false, false, true, false, false, true}));
    pass("other days off", true);
    app::SetG(v::school_end_time_default, 960);
    app::sched::PassShare::Enabled = true;
    return out;
}

// A fresh term of an automatic and a manual course side by side, today its first day, planned
// with the pass's shared state or without it.
std::vector<V> TwoCourses(bool shared) {
    app::sched::PassShare::Enabled = shared;
    Reset();
    CourseRecipe automatic, manual;
    automatic.start = 0, automatic.end = 12;
    automatic.items = {Item(300), Item(200), Item(400, 8), Item(150)};
    manual.type = "manual", manual.start = 0, manual.end = 12, manual.perDay = 2;
    manual.items = {Item(200), Item(200), Item(200), Item(300), Item(100)};
    const std::vector<V> courses = {NewCourse(automatic), NewCourse(manual)};
    if (!app::Exists(C(), app::ob_calendar_course_selector)) Make(app::ob_calendar_course_selector);
    app::SetOf(V(app::ob_calendar_course_selector), v::list,
               Array({Array({0, "", courses[0]}), Array({0, "", courses[1]})}));
    app::SetG(v::today, Base());
    return courses;
}

// A re-plan on the free time already computed reads what was written in place since the last pass
// (a pass keeps what a course planned while everything it read reads the same): a course's day
// list cut, a day's weight set to 0, a day of the whole range cut (the time left the manual course
// plans against), an estimate raised. Returns the outputs after each, and "unchanged" where a
// change planned nothing new (which would make the comparison say nothing).
std::string InPlace(bool shared) {
    const std::vector<V> courses = TwoCourses(shared);
    qf::Ctx c = C();
    const auto cut = [&](const V& lists, int day, double from, double to) {
        V list = At(lists, day);
        app::bi::ds_list_clear(c, list);
        app::bi::ds_list_add(c, list, from);
        app::bi::ds_list_add(c, list, to);
    };
    std::string out, last;
    auto pass = [&](const char* what, bool freeTime) {
        Change(freeTime);
        const std::string now = Outputs(courses);
        out += std::string("== ") + what + "\n" + (now == last ? std::string("unchanged\n") : now);
        last = now;
    };
    pass("the full pass", true);
    pass("a re-plan", false);
    cut(app::Of(courses[0], v::time_free_array), 1, 540, 600);
    pass("a course's day list cut", false);
    V weights = app::Of(courses[0], v::time_free_array_skew);
    qf::SetIndex(weights, 0, 0);
    pass("a day's weight 0", false);
    cut(app::Of(V(app::ob_persistent_events), v::time_free_array), 0, 540, 560);
    pass("a day of the range cut", false);
    SetSlot(courses[1], 1, 2, 450);
    pass("an estimate raised", false);
    app::sched::PassShare::Enabled = true;
    return out;
}

// A re-plan after a course's planning arrays were replaced from outside the pass (each of the five
// fields in turn given another array of the same length with other numbers), and after the catch-up
// plan rewrote a course's rows in place: the plan is stored again. Returns the outputs after each,
// and "unchanged" where a pass left the outputs of the pass before it.
std::string Replaced(bool shared) {
    const std::vector<V> courses = TwoCourses(shared);
    std::string out, last;
    auto pass = [&](const std::string& what, bool freeTime) {
        Change(freeTime);
        const std::string now = Outputs(courses);
        out += "== " + what + "\n" + (now == last ? std::string("unchanged\n") : now);
        last = now;
    };
    pass("the full pass", true);
    pass("a re-plan", false);
    const std::pair<const qf::Var*, const char*> fields[] = {{&v::course_ai_dates, "dates"},
                                                             {&v::course_dates_was_due, "due"},
                                                             {&v::course_ai_percents, "shares"},
                                                             {&v::course_ai_percents_day, "work days"},
                                                             {&v::course_ai_percents_time, "minutes"}};
    for (const V& course : courses)
        for (const auto& [field, name] : fields) {
            // Another array of the same length: numbers one more, rows a single 0.
            const V had = app::Of(course, *field);
            V other = qf::NewArray();
            for (int k = 0; k < qf::Length(had); ++k) {
                const V x = At(had, k);
                qf::SetIndex(other, k, x.kind() == VALUE_ARRAY ? Array({0}) : V(x.real() + 1));
            }
            app::SetOf(course, *field, other);
            pass(std::string(name) + " replaced", false);
        }
    // The catch-up plan moves the first course's overdue item in place; a later day with nothing
    // overdue plans it as before.
    V first = At(app::Of(courses[0], v::course_content), 0);
    qf::SetIndex(first, 5, Progress({true, false}));
    app::SetOf(courses[0], v::days_to_get_back_on_track, 3);
    app::SetG(v::today, Base() + 2);
    pass("caught up", false);
    qf::SetIndex(first, 5, Progress({true, true}));
    pass("nothing overdue", false);
    pass("a re-plan after it", false);
    app::sched::PassShare::Enabled = true;
    return out;
}

// A re-plan after each step of a run: the outputs after it, or "unchanged" where it left those of
// the pass before it.
struct Record {
    explicit Record(const std::vector<V>& of) : courses(of) {}
    const std::vector<V>& courses;
    std::string out, last;
    void operator()(const std::string& what) {
        Change(false);
        const std::string now = Outputs(courses);
        out += "== " + what + "\n" + (now == last ? std::string("unchanged\n") : now);
        last = now;
    }
};

// array[index] = value through the built-in, as scripts other than the scheduler's may write it.
const qf::Builtin<3> setElement{"array_set"};

// A re-plan after writes that the numbers carried from pass to pass depend on, each made between two
// re-plans in another of the ways the planner's code writes: an item's slot in place and through an
// array built-in, an item added, replaced and removed, a day list's numbers changed and a course's
// list swapped for another, a day's weight, the course's start, one array of items held by both
// courses, and open tasks on a later day. Returns
// the outputs after each, and "unchanged" where a pass left the outputs of the pass before it.
std::string Carried(bool shared) {
    const std::vector<V> courses = TwoCourses(shared);
    qf::Ctx c = C();
    Record pass(courses);
    const auto items = [&](int k) { return app::Of(courses[static_cast<std::size_t>(k)], v::course_content); };
    const auto lists = [&](int k) { return app::Of(courses[static_cast<std::size_t>(k)], v::time_free_array); };
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"an estimate written in place", [&] { SetSlot(courses[0], 1, 2, 260); }},
        {"a due date through an array built-in", [&] { setElement(c, At(items(1), 2), 3, Base() + 9); }},
        {"an item added", [&] { app::bi::array_push(c, items(0), Item(120)); }},
        {"an item replaced",
         [&] {
             V rows = items(1);
             qf::SetIndex(rows, 0, Item(40));
         }},
        {"an item removed", [&] { app::bi::array_delete(c, items(0), 0, 1); }},
        {"a day list's numbers", [&] { app::bi::ds_list_replace(c, At(lists(0), 2), 1, 560); }},
        {"a day list swapped",
         [&] {
             V list = app::bi::ds_list_create(c);
             app::bi::ds_list_add(c, list, 480);
             app::bi::ds_list_add(c, list, 500);
             V days = lists(0);
             qf::SetIndex(days, 3, list);
         }},
        {"a day's weight through an array built-in",
         [&] { setElement(c, app::Of(courses[0], v::time_free_array_skew), 4, 0); }},
        {"the course's start", [&] { app::SetOf(courses[1], v::course_start, Base() + 2); }},
        {"one array of items held by both courses", [&] { app::SetOf(courses[1], v::course_content, items(0)); }},
        {"open tasks on a later day",
         [&] {
             app::SetOf(courses[0], v::days_to_get_back_on_track, 2);
             SetSlot(courses[0], 0, 5, Progress({false}));
             app::SetG(v::today, Base() + 6);
         }},
    };
    Change(true);
    pass("a re-plan");
    pass("another");
    for (const auto& [what, write] : writes) {
        write();
        pass(what);
        pass(std::string("again after ") + what);
    }
    app::sched::PassShare::Enabled = true;
    return pass.out;
}

// A re-plan after writes into what the work times leave behind, none of which plans anything new:
// an item's clock time in place, an element of a course's start times in place and through an array
// built-in, its end times given another array, a day's load in place; then a day of the whole range
// cut (the time left the manual course plans against) and the side panel's order reversed (the
// blocks then laid in the other order), which do. Each write follows two re-plans with nothing
// read in between (reading the outputs counts as writes into what passes carry, and so does the
// courses' save, left out here as the benchmark leaves it out), so that what a pass carries holds
// up to it. Returns the outputs after each, and "unchanged" where a pass left the outputs of the
// pass before it.
std::string Laid(bool shared) {
    const std::vector<V> courses = TwoCourses(shared);
    app::sched::SaveCoursesHook = [](const qf::Ctx&) {};
    qf::Ctx c = C();
    Record pass(courses);
    // Written from the course itself, as its own scripts write its arrays (a write from elsewhere
    // copies the array first).
    const auto inPlace = [&](const V& course, const qf::Var& field, int k, double x) {
        qf::Ctx here = c;
        for (qf::With w(here, course); w.next();) {
            qf::Frame frame("test", here.self, here.other);
            V array = app::Of(course, field);
            qf::SetIndex(array, k, x);
        }
    };
    const V store(app::ob_persistent_events);
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"an item's clock time", [&] { SetSlot(courses[0], 0, 12, 1); }},
        {"a start time in place", [&] { inPlace(courses[1], v::start_times, 0, 7); }},
        {"a start time through an array built-in", [&] { setElement(c, app::Of(courses[0], v::start_times), 1, 9); }},
        {"other end times",
         [&] {
             app::SetOf(courses[1], v::end_times, Array({1, 2, 3}));
         }},
        {"a day's load", [&] { setElement(c, app::Of(store, v::minutes_school_work), 0, 5); }},
        {"a day of the range cut",
         [&] {
             V list = At(app::Of(store, v::time_free_array), 0);
             app::bi::ds_list_clear(c, list);
             app::bi::ds_list_add(c, list, 540);
             app::bi::ds_list_add(c, list, 560);
         }},
        {"the panel reversed",
         [&] {
             app::SetOf(V(app::ob_calendar_course_selector), v::list,
                        Array({Array({0, "", courses[1]}), Array({0, "", courses[0]})}));
         }},
    };
    Change(true);
    pass("a re-plan");
    for (const auto& [what, write] : writes) {
        Change(false), Change(false);
        write();
        pass(what);
    }
    app::sched::SaveCoursesHook = nullptr;
    app::sched::PassShare::Enabled = true;
    return pass.out;
}

// How a run of edits is re-planned: with nothing shared, shared but starting again from nothing
// after any write, or shared and reading again only the courses whose items were written.
enum class Replans { Alone, Whole, Targeted };

// Four courses, automatic and manual, one after another in the panel and sharing the days' time;
// then one edit at a time into one course's items (or two), each made right after two re-plans
// with nothing read in between, so that the re-plan after it is the first thing to look. Returns the
// outputs after each edit, with "(again)" where that re-plan started from nothing.
std::string Edits(Replans mode) {
    app::sched::PassShare::Enabled = mode != Replans::Alone;
    app::sched::carried::Targeted = mode == Replans::Targeted;
    Reset();
    std::vector<V> courses;
    auto add = [&](const char* type, double start, double end, V perDay, std::vector<V> items) {
        CourseRecipe k;
        k.type = type, k.start = start, k.end = end, k.perDay = perDay, k.items = std::move(items);
        courses.push_back(NewCourse(k));
    };
    add("automatic", 0, 14, 1, {Item(300), Item(200), Item(400, 8), Item(150), Item(90)});
    add("manual", 0, 12, 2, {Item(200), Item(200), Item(200), Item(300), Item(100)});
    add("automatic", 2, 16, 1, {Item(120), Item(240, 10), Item(60), Item(300)});
    add("manual", 1, 14, 1, {Item(90), Item(150), Item(45), Item(400)});
    if (!app::Exists(C(), app::ob_calendar_course_selector)) Make(app::ob_calendar_course_selector);
    V panel = qf::NewArray();
    for (std::size_t k = 0; k < courses.size(); ++k)
        qf::SetIndex(panel, static_cast<int>(k), Array({0, "", courses[k]}));
    app::SetOf(V(app::ob_calendar_course_selector), v::list, panel);
    app::SetG(v::today, Base());
    const auto items = [&](int k) { return app::Of(courses[static_cast<std::size_t>(k)], v::course_content); };
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"the first course's estimate raised", [&] { SetSlot(courses[0], 1, 2, 420); }},
        {"the first course's estimate lowered", [&] { SetSlot(courses[0], 1, 2, 60); }},
        {"a manual course's estimate", [&] { SetSlot(courses[1], 3, 2, 30); }},
        {"the last course's due date", [&] { SetSlot(courses[3], 1, 3, Base() + 5); }},
        {"an item completed", [&] { SetSlot(courses[2], 0, 6, Base() + 3); }},
        {"an item's planned day overwritten", [&] { SetSlot(courses[2], 2, 11, Base() + 40); }},
        {"an item's clock times overwritten",
         [&] {
             SetSlot(courses[1], 0, 12, 5);
             SetSlot(courses[1], 0, 13, 6);
         }},
        {"an item replaced",
         [&] {
             V rows = items(0);
             qf::SetIndex(rows, 0, Item(500));
         }},
        {"an item added",
         [&] {
             V rows = items(3);
             qf::SetIndex(rows, qf::Length(rows), Item(240));
         }},
        {"two courses edited", [&] { SetSlot(courses[0], 3, 2, 10), SetSlot(courses[2], 3, 2, 700); }},
    };
    std::string out;
    qf::CallScript(C(), &qfl_Script_sc_ai_change, true, true);
    for (const auto& [what, edit] : edits) {
        Change(false), Change(false);
        edit();
        const std::uint64_t epoch = app::sched::carried::Epoch();
        Change(false);
        const bool again = app::sched::carried::Epoch() != epoch;
        out += std::string("== ") + what + (again && mode == Replans::Targeted ? " (again)" : "") + "\n" +
               Outputs(courses);
    }
    app::sched::PassShare::Enabled = true;
    app::sched::carried::Targeted = true;
    return out;
}

// A re-plan, and whether it started again from nothing ("again") or kept what the pass before it
// carried ("kept"): the carried numbers' epoch moves with every fresh start.
std::string Replan() {
    const std::uint64_t before = app::sched::carried::Epoch();
    Change(false);
    return app::sched::carried::Epoch() == before ? "kept" : "again";
}

// The courses saved as the planner saves them, between and inside re-plans: the save builds,
// encodes and destroys lists and maps of its own, which no pass reads, so the re-plans after it keep
// what was carried. Returns how each re-plan started and the course files queued for upload.
std::string SavedBetween() {
    const std::vector<V> courses = TwoCourses(true);
    for (std::size_t k = 0; k < courses.size(); ++k)
        app::SetOf(courses[k], v::unique_id, V(("saved" + std::to_string(k)).c_str()));
    app::sched::SaveCoursesHook = nullptr;
    const V store(app::ob_persistent);
    app::SetOf(store, v::upload_array, qf::NewArray());
    // Five saves of two courses: the full pass's, the re-plans' and the one between.
    Change(true);
    std::string out = Replan();
    qf::CallScript(C(), &qfl_Script_sc_save_courses);
    out += " " + Replan();
    out += " " + Replan();
    app::sched::SaveCoursesHook = [](const qf::Ctx&) {};
    return out + "; queued " + std::to_string(qf::Length(app::Of(store, v::upload_array)));
}

// Built-ins the scheduler does not call, as other code may call them on its lists.
const qf::Builtin<3> setListElement{"ds_list_set"};
const qf::Builtin<2> markAsList{"ds_list_mark_as_list"};

// Writes into the day lists a pass carries and lists of other code's own, each between two
// re-plans: a number of a carried list set; a carried list destroyed, then a new list under its id;
// one destroyed with a map that held it (the runtime destroys what a destroyed map or list holds),
// then a new list under its id; one destroyed with a list that held it and its id taken at once;
// then lists and a map made, filled and destroyed that no pass reads. Returns the outputs after each, and "unchanged"
// where a pass left the outputs of the pass before it; `starts` gets how the first re-plan after each write started.
std::string ListWrites(bool shared, std::string* starts) {
    const std::vector<V> courses = TwoCourses(shared);
    qf::Ctx c = C();
    Record pass(courses);
    const auto day = [&](int d) { return At(app::Of(courses[0], v::time_free_array), d); };
    // A new list under the id of one that went: the runtime hands out the lowest free id, so lists
    // are made until one has it, and the others destroyed.
    bool reused = true;
    const auto retake = [&](const V& gone, std::initializer_list<double> numbers) {
        const std::int64_t id = qf::ExactListId(gone.raw());
        std::vector<V> others;
        V list = app::bi::ds_list_create(c);
        while (qf::ExactListId(list.raw()) != id && static_cast<std::int64_t>(others.size()) <= id)
            others.push_back(list), list = app::bi::ds_list_create(c);
        for (const V& other : others) app::bi::ds_list_destroy(c, other);
        for (double x : numbers) app::bi::ds_list_add(c, list, x);
        reused = reused && qf::ExactListId(list.raw()) == id;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"a number of a carried list set", [&] { setListElement(c, day(1), 1, 560); }},
        {"a carried list destroyed", [&] { app::bi::ds_list_destroy(c, day(2)); }},
        {"a new list under its id",
         [&] {
             retake(day(2), {600, 700});
         }},
        {"one destroyed with a map holding it",
         [&] {
             V map = app::bi::ds_map_create(c);
             app::bi::ds_map_add_list(c, map, "day", day(3));
             app::bi::ds_map_destroy(c, map);
         }},
        {"a new list under that one's id",
         [&] {
             retake(day(3), {560, 620});
         }},
        {"one destroyed with a list holding it, its id taken at once",
         [&] {
             V holder = app::bi::ds_list_create(c);
             app::bi::ds_list_add(c, holder, day(4));
             markAsList(c, holder, 0);
             app::bi::ds_list_destroy(c, holder);
             retake(day(4), {700, 760});
         }},
        {"lists of its own",
         [&] {
             V map = app::bi::ds_map_create(c), list = app::bi::ds_list_create(c), flat = app::bi::ds_list_create(c);
             app::bi::ds_list_add(c, list, 1, 2, 3);
             app::bi::ds_list_add(c, flat, 4);
             app::bi::ds_list_clear(c, flat);
             app::bi::ds_map_add_list(c, map, "list", list);
             app::bi::ds_map_destroy(c, map);
             app::bi::ds_list_destroy(c, flat);
         }},
    };
    Change(true);
    pass("a re-plan");
    pass("another");
    for (const auto& [what, write] : writes) {
        write();
        const std::uint64_t before = app::sched::carried::Epoch();
        pass(what);
        *starts +=
            (starts->empty() ? "" : " ") + std::string(app::sched::carried::Epoch() == before ? "kept" : "again");
        pass(std::string("again after ") + what);
    }
    if (!reused) *starts += " (an id was not taken again)";
    app::sched::PassShare::Enabled = true;
    return pass.out;
}

// Whether the collector is held from freeing the array a course's field holds (the planners keep
// the arrays their plans were stored as).
bool Held(const V& course, const qf::Var& field) {
    const V array = app::Of(course, field);
    return array.kind() == VALUE_ARRAY && GC_IsPinned(array.raw().pArray->HolderObject());
}

// Two courses planned, then the second destroyed and a new one planned in its place: the arrays of
// the one that went are no longer held, those of the one that stays still are.
std::string Gone() {
    const std::vector<V> courses = TwoCourses(true);
    Change(true);
    Change(false);
    const V dates = app::Of(courses[1], v::course_ai_dates);
    std::string out = std::string("before ") + (Held(courses[0], v::course_ai_dates) ? "held" : "free") + "/" +
                      (Held(courses[1], v::course_ai_dates) ? "held" : "free");
    app::bi::instance_destroy(C(), courses[1]);
    CourseRecipe later;
    later.start = 1, later.end = 10, later.items = {Item(100), Item(50)};
    const V added = NewCourse(later);
    app::SetOf(V(app::ob_calendar_course_selector), v::list,
               Array({Array({0, "", courses[0]}), Array({0, "", added})}));
    Change(false);
    const bool goneHeld = GC_IsPinned(dates.raw().pArray->HolderObject());
    return out + "; after " + (Held(courses[0], v::course_ai_dates) ? "held" : "free") + "/" +
           (goneHeld ? "held" : "free") + "/" + (Held(added, v::course_ai_dates) ? "held" : "free");
}

// The outputs of a run of passes planned alone and shared agree, and `unchanged` of its passes left
// the outputs of the pass before them ("same", or what differs).
std::string Agree(std::string (*run)(bool), int unchanged) {
    const std::string alone = run(false), shared = run(true);
    if (alone != shared) return "alone:\n" + alone + "shared:\n" + shared;
    int same = 0;
    for (std::size_t at = 0; (at = alone.find("unchanged", at)) != std::string::npos; ++at) ++same;
    return same == unchanged ? std::string("same")
                             : "passes that changed nothing: " + std::to_string(same) + "\n" + alone;
}

class SchedulerSharedPass : public PlannerTest, public ::testing::WithParamInterface<const char*> {};

} // namespace

TEST_P(SchedulerSharedPass, PlansAsEachCourseOnItsOwn) {
    CheckCases(*this, NewRun(), GetParam(), app::RoomDashboard,
               {{"shared and alone agree",
                 [] {
                     const std::string alone = Term(false), shared = Term(true);
                     if (alone != shared) return "alone:\n" + alone + "shared:\n" + shared;
                     // The term plans work, so that equal texts say something.
                     return alone.find("dates ;") == std::string::npos ? std::string("same")
                                                                       : "a course without dates:\n" + alone;
                 },
                 "same"}});
}

TEST_P(SchedulerSharedPass, AReplanReadsWhatWasWrittenInPlace) {
    CheckCases(*this, NewRun(), GetParam(), app::RoomDashboard,
               {{"shared and alone agree",
                 [] {
                     const std::string alone = InPlace(false), shared = InPlace(true);
                     if (alone != shared) return "alone:\n" + alone + "shared:\n" + shared;
                     // Only the plain re-plan leaves the plans as they were.
                     const auto same = [&] {
                         int k = 0;
                         for (std::size_t at = 0; (at = alone.find("unchanged", at)) != std::string::npos; ++at) ++k;
                         return k;
                     }();
                     return same == 1 ? std::string("same") : "changes that planned nothing new:\n" + alone;
                 },
                 "same"}});
}

TEST_P(SchedulerSharedPass, AReplanStoresThePlanOverArraysPutInItsPlace) {
    CheckCases(*this, NewRun(), GetParam(), app::RoomDashboard,
               {{"shared and alone agree",
                 [] {
                     // Each replaced array is planned over again, and the plain re-plans change nothing.
                     return Agree(Replaced, 12);
                 },
                 "same"}});
}

TEST_P(SchedulerSharedPass, AReplanHearsOfEveryWriteIntoWhatPassesCarry) {
    CheckCases(*this, NewRun(), GetParam(), app::RoomDashboard,
               {{"shared and alone agree",
                 [] {
                     // Every write plans something new; the re-plan after each and the second plain
                     // one change nothing.
                     return Agree(Carried, 12);
                 },
                 "same"}});
}

TEST_P(SchedulerSharedPass, AReplanLaysTheWorkTimesOverWhatWasWrittenSince) {
    CheckCases(*this, NewRun(), GetParam(), app::RoomDashboard,
               {{"shared and alone agree",
                 [] {
                     // Each write is undone by the pass after it, but the range cut and the panel's
                     // order, which plan otherwise.
                     return Agree(Laid, 5);
                 },
                 "same"}});
}

TEST_P(SchedulerSharedPass, AnEditOfOneCoursePlansAsAWholePass) {
    CheckCases(*this, NewRun(), GetParam(), app::RoomDashboard,
               {{"alone, whole and targeted re-plans agree, and the targeted ones keep what they carry",
                 [] {
                     const std::string alone = Edits(Replans::Alone), whole = Edits(Replans::Whole);
                     const std::string targeted = Edits(Replans::Targeted);
                     if (alone != whole) return "alone:\n" + alone + "whole:\n" + whole;
                     if (alone != targeted) return "alone:\n" + alone + "targeted:\n" + targeted;
                     return std::string("same");
                 },
                 "same"}});
}

TEST_P(SchedulerSharedPass, TheCoursesSaveLeavesWhatPassesCarry) {
    CheckCases(*this, NewRun(), GetParam(), app::RoomDashboard,
               {{"re-plans around the save keep what they carry", SavedBetween, "kept kept kept; queued 10"}});
}

TEST_P(SchedulerSharedPass, AReplanStartsAgainAfterACarriedListIsWrittenOrDestroyed) {
    CheckCases(*this, NewRun(), GetParam(), app::RoomDashboard,
               {{"shared and alone agree, and each write into a carried list starts the pass again",
                 [] {
                     std::string starts, ignored;
                     const std::string alone = ListWrites(false, &ignored), shared = ListWrites(true, &starts);
                     if (alone != shared) return "alone:\n" + alone + "shared:\n" + shared;
                     int same = 0;
                     for (std::size_t at = 0; (at = alone.find("unchanged", at)) != std::string::npos; ++at) ++same;
                     // The second plain re-plan, the one after each write, and the lists of its own.
                     return "unchanged " + std::to_string(same) + "; " + starts;
                 },
                 "unchanged 9; again again again again again again kept"}});
}

TEST_P(SchedulerSharedPass, ACourseThatIsGoneHoldsNoArrays) {
    CheckCases(*this, NewRun(), GetParam(), app::RoomDashboard,
               {{"the course that went lets its arrays go", Gone, "before held/held; after held/free/held"}});
}

INSTANTIATE_TEST_SUITE_P(Zones, SchedulerSharedPass, ::testing::ValuesIn(kZones), [](const auto& info) {
    std::string name = info.param;
    std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
    return name;
});
