// A faster pass must plan bit for bit what the pass planned before it was made faster: a seeded,
// varied term is planned through a series of changes, and after every pass a digest is taken of
// everything the pass leaves behind (every number by its bits). The expected digests were taken
// from the planner before its passes were tuned; a pass that moves any output by one bit changes
// the digest of that pass and of the ones after it.
#include "SchedulerFixture.h"

#include <cstdint>
#include <cstring>
#include <random>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace scheduler_seeded_term_tests {

using namespace planner_test;
using namespace planner_test::sched;

namespace {

// FNV-1a over the bytes fed to it.
struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    void Bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t k = 0; k < n; ++k) h = (h ^ p[k]) * 1099511628211ull;
    }
    void Tag(char t) { Bytes(&t, 1); }
    void Number(double x) {
        Tag('n');
        Bytes(&x, sizeof x);
    }
    void Text(const char* text) {
        Tag('s');
        Bytes(text, std::strlen(text) + 1);
    }
    // A value as stored: kinds, lengths and the bits of every number. An instance named by the term
    // is hashed as its place among the term's courses (ids differ from run to run).
    void Value(const V& x, const std::vector<V>& courses) {
        for (std::size_t k = 0; k < courses.size(); ++k)
            if (x.kind() == courses[k].kind() && x == courses[k]) {
                Tag('c');
                Bytes(&k, sizeof k);
                return;
            }
        switch (x.kind()) {
            case VALUE_ARRAY: {
                const int n = qf::Length(x);
                Tag('a');
                Bytes(&n, sizeof n);
                for (int i = 0; i < n; ++i) Value(At(x, i), courses);
                return;
            }
            case VALUE_STRING:
                return Text(x.text());
            case VALUE_UNDEFINED:
                return Tag('u');
            case VALUE_BOOL:
                return Tag(x.truthy() ? 'T' : 'F');
            default:
                return Number(x.real());
        }
    }
    // A day-list array: each day's list by its numbers ('-' for what is no live list).
    void Lists(const V& lists) {
        const int n = qf::Length(lists);
        Tag('L');
        Bytes(&n, sizeof n);
        for (int d = 0; d < n; ++d) {
            const V list = At(lists, d);
            if (!app::sched::LiveList(C(), list)) {
                Tag('-');
                continue;
            }
            const int size = app::bi::ds_list_size(C(), list).i32();
            Bytes(&size, sizeof size);
            for (int k = 0; k < size; ++k) Number(app::bi::ds_list_find_value(C(), list, k).real());
        }
    }
    std::string Hex() const {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(h ^ (h >> 32)));
        return text;
    }
};

// Everything a pass writes: each course's plan, end, items (slots 11-13 among them), work times,
// free time and weights; the range, the free time and daily loads of the event store; the time left
// and the catch-up list; whether the scheduling notice is up.
std::string Outputs(const std::vector<V>& courses) {
    Digest d;
    const std::vector<const qf::Var*> fields = {&v::course_ai_dates,
                                                &v::course_dates_was_due,
                                                &v::course_ai_percents,
                                                &v::course_ai_percents_day,
                                                &v::course_ai_percents_time,
                                                &v::course_end,
                                                &v::course_content,
                                                &v::start_times,
                                                &v::end_times,
                                                &v::time_free_array_skew};
    for (const V& course : courses) {
        if (!app::sched::LiveInstance(C(), course)) {
            d.Tag('x');
            continue;
        }
        for (const qf::Var* f : fields) d.Value(app::Of(course, *f), courses);
        d.Lists(app::Of(course, v::time_free_array));
    }
    const V store(app::ob_persistent_events);
    for (const qf::Var* f : {&v::earliest_course_date, &v::latest_course_date, &v::minutes_free,
                             &v::minutes_school_work, &v::minutes_accelerate_multiple, &v::time_free_array_skew})
        d.Value(app::Of(store, *f), courses);
    d.Lists(app::Of(store, v::time_free_array));
    d.Value(app::Of(V(app::ob_persistent), v::time_left_in_schedule), courses);
    d.Value(app::Of(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track), courses);
    d.Tag(app::Exists(C(), app::ob_window_statement) ? 'W' : 'w');
    return d.Hex();
}

// The term, made from the seed: courses of both kinds over different spans, weekdays off, daily
// limits (one of them no number), items of every sort (no estimate, dated inside and outside the
// span, completed, with open tasks), catch-up periods, breaks and events; then the changes a user
// makes, each followed by the pass its caller runs. Returns the digests of every pass, and how many
// items the term's passes planned in all (so that equal digests say something).
std::string Term(unsigned seed) {
    std::mt19937 random(seed);
    auto below = [&](unsigned n) { return static_cast<double>(random() % n); };
    Reset();
    app::SetG(v::breaks, Array({600, 615, 720, 760}));
    std::vector<V> courses;
    for (int k = 0; k < 9; ++k) {
        CourseRecipe r;
        r.type = k % 3 == 2 ? "manual" : "automatic";
        r.start = below(8), r.end = r.start + 6 + below(40);
        r.daysOff =
            k % 4 == 1 ? (1u | 64u) : static_cast<unsigned>(random() % 128) & static_cast<unsigned>(k % 2 ? 0 : 66);
        r.perDay = k == 5 ? V("two") : V(1 + below(3));
        const int n = 4 + static_cast<int>(below(18));
        for (int i = 0; i < n; ++i) {
            const double est = i % 7 == 3 ? 0 : 10 + below(300);
            double due = -1, done = -1;
            if (below(5) == 0) due = r.start + below(static_cast<unsigned>(r.end - r.start) + 12) - 4;
            if (below(9) == 0) done = r.start + below(6);
            r.items.push_back(Item(est, due, done));
        }
        courses.push_back(NewCourse(r));
        if (k % 3 == 0) {
            SetSlot(courses.back(), 0, 5, Progress({true, false}));
            SetSlot(courses.back(), 1, 5, Progress({false}));
            app::SetOf(courses.back(), v::days_to_get_back_on_track, 2 + below(5));
        }
    }
    auto panel = [&](bool reversed) {
        V rows = qf::NewArray();
        for (std::size_t k = 0; k < courses.size(); ++k)
            qf::SetIndex(rows, static_cast<int>(k), Array({0, "", courses[reversed ? courses.size() - 1 - k : k]}));
        app::SetOf(V(app::ob_calendar_course_selector), v::list, rows);
    };
    if (!app::Exists(C(), app::ob_calendar_course_selector)) Make(app::ob_calendar_course_selector);
    panel(false);
    V cal = Busy();
    std::vector<V> rows;
    auto events = [&](int count) {
        for (int e = 0; e < count; ++e) {
            const double day = below(50), from = 480 + below(420);
            // Each draw in a statement of its own: the order of a call's arguments is the compiler's.
            const double length = 20 + below(150), days = below(6) == 0;
            rows.push_back(Event(day, day + days, from, from + length, cal));
        }
        V all = qf::NewArray();
        for (std::size_t e = 0; e < rows.size(); ++e) qf::SetIndex(all, static_cast<int>(e), rows[e]);
        SetRows(all);
    };
    events(25);
    app::SetG(v::today, Base() + 3);

    std::string out;
    auto pass = [&](bool freeTime) {
        qf::CallScript(C(), &qfl_Script_sc_ai_change, freeTime, true);
        out += (out.empty() ? "" : " ") + Outputs(courses);
    };
    pass(true);
    pass(false);
    pass(false);
    SetSlot(courses[1], 2, 2, 45);
    pass(false);
    SetSlot(courses[4], 1, 6, Base() + 5);
    pass(false);
    SetSlot(courses[2], 0, 3, Base() + 9);
    pass(false);
    app::SetG(v::today, Base() + 6);
    pass(false);
    events(15);
    pass(true);
    app::SetG(v::school_end_time_default, 900);
    pass(true);
    panel(true);
    pass(false);
    {
        V items = app::Of(courses[0], v::course_content);
        qf::SetIndex(items, qf::Length(items), Item(180));
        app::SetOf(courses[0], v::course_content, items);
    }
    pass(false);
    app::SetOf(courses[6], v::course_weekdays, Array({true, false, true, false, false, false, true}));
    pass(true);
    app::SetG(v::breaks, Array({540, 560, 700, 780}));
    pass(true);
    app::SetG(v::today, Base() + 12);
    pass(false);

    int planned = 0;
    for (const V& course : courses) planned += qf::Length(app::Of(course, v::course_ai_dates));
    app::SetG(v::school_end_time_default, 960);
    return out + " planned " + std::to_string(planned);
}

struct Expected {
    const char* zone;
    unsigned seed;
    const char* digests;
};
const Expected kExpected[] = {
    {"Europe/Berlin", 11,
     "a20adc96 a20adc96 a20adc96 a9451583 c9d33f58 03ffd52e 60993c9e 5d70694e aa8ecba5 e33e48b5 eb79b50d c5ded3a9 "
     "dda943f7 3a62f925 planned 125"},
    {"America/New_York", 11,
     "39e5a446 39e5a446 39e5a446 2fc0afc2 ef74d726 f7c8eedd a8566d2b 27d86e8c 07af4359 2531efc6 9ef67cb1 e88e0f52 "
     "5eb34e82 beafb886 planned 125"},
    {"UTC", 11,
     "a20adc96 a20adc96 a20adc96 a9451583 c9d33f58 03ffd52e 60993c9e 5d70694e aa8ecba5 e33e48b5 eb79b50d c5ded3a9 "
     "dda943f7 3a62f925 planned 125"},
    {"UTC", 29,
     "66c33a0b 66c33a0b 66c33a0b a1266c1a f0bc2f0e 3b17779a 7ff5e8fc ea317f87 17dfe4b2 c871a77c 56c8dfc6 e3f9529a "
     "c3209061 f38760a9 planned 92"},
};

class SchedulerSeededTerm : public PlannerTest, public ::testing::WithParamInterface<Expected> {};

} // namespace

TEST_P(SchedulerSeededTerm, PlansBitForBitAsBefore) {
    const Expected e = GetParam();
    CheckCases(*this, NewRun(), e.zone, app::RoomDashboard, {{"digests", [&] { return Term(e.seed); }, e.digests}});
}

INSTANTIATE_TEST_SUITE_P(Zones, SchedulerSeededTerm, ::testing::ValuesIn(kExpected), [](const auto& info) {
    std::string name = std::string(info.param.zone) + std::to_string(info.param.seed);
    std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
    return name;
});

} // namespace scheduler_seeded_term_tests
