// The year view's layout pass: course lanes per span, the rescaled workload skew and the busy
// counts of events and work dates, on tables of course and store set-ups.
#include "CalendarFixture.h"

#include <cmath>
#include <map>
#include <vector>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace year_layout_tests {

using namespace planner_test;

namespace {
constexpr double V0 = 45655; // Sunday 29 December 2024, the view's first slot

// A fresh year view, store (scheduler range from V0 - 10) and side panel with no courses, or no
// panel at all. The view is made beside a panel: making it lays its room out, which places the
// view's buttons by the panel's.
void Year(bool panel = true) {
    qf::Ctx c = C();
    for (int object : {app::ob_year, app::ob_course, app::ob_calendar, app::ob_calendar_course_selector})
        app::bi::instance_destroy(c, object);
    V selector = Make(app::ob_calendar_course_selector);
    app::SetOf(selector, v::list, qf::NewArray());
    app::SetOf(Make(app::ob_year), v::view_start_date, V0);
    if (!panel) app::bi::instance_destroy(c, selector);
    app::SetOf(V(app::ob_persistent_events), v::earliest_course_date, V0 - 10);
    SetRows(qf::NewArray());
}
// A course from slot `first` to slot `last`, listed in the side panel unless `listed` is false.
V Course(double first, double last, bool show = true, bool listed = true) {
    V course = Make(app::ob_course);
    app::SetOf(course, v::course_start, V0 + first);
    app::SetOf(course, v::course_end, V0 + last);
    app::SetOf(course, v::show, show);
    if (listed) {
        V list = app::Of(V(app::ob_calendar_course_selector), v::list);
        qf::SetIndex(list, qf::Length(list), Array({"", 0, course}));
        app::SetOf(V(app::ob_calendar_course_selector), v::list, list);
    }
    return course;
}
void Pass() {
    qf::CallScript(C(), &qfl_Script_sc_ob_year_process_drawing);
}
V Year(const qf::Var& field) {
    return app::Of(V(app::ob_year), field);
}
// The lanes of one course as runs "first-last@lane" of slots holding it in the same lane.
std::string Lanes(const V& course) {
    V fill = Year(v::calendar_fill);
    std::string out;
    int runFirst = -1, runLane = -1;
    auto close = [&](int last) {
        if (runFirst >= 0)
            out += std::to_string(runFirst) + "-" + std::to_string(last) + "@" + std::to_string(runLane) + " ";
        runFirst = -1;
    };
    for (int d = 0; d < qf::Length(fill); ++d) {
        int lane = -1;
        for (int k = 0; k < qf::Length(At(fill, d)); ++k)
            if (At(At(fill, d), k) == course) lane = k;
        if (lane != runLane || lane < 0) close(d - 1);
        if (lane >= 0 && runFirst < 0) runFirst = d, runLane = lane;
        if (lane < 0) runLane = -1;
    }
    close(qf::Length(fill) - 1);
    return out;
}
// The non-zero slots of a layer, numbers to six digits.
std::string Slots(const qf::Var& field) {
    V layer = Year(field);
    std::string out;
    for (int d = 0; d < qf::Length(layer); ++d) {
        if (At(layer, d) == V(0)) continue;
        char text[32];
        std::snprintf(text, sizeof text, "%d:%.6g ", d, At(layer, d).real());
        out += text;
    }
    return out;
}
std::string Number(const V& value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value.real());
    return text;
}
V Weights(std::initializer_list<double> weights) {
    V array = qf::NewArray();
    int k = 0;
    for (double w : weights) qf::SetIndex(array, k++, w);
    return array;
}

// The body run in the year room, the dates read in UTC.
Result InYearRoom(PlannerTest& test, std::function<void(Probe&)> body, Launch run) {
    run.env["TZ"] = "UTC";
    return InCalendarRoom(test, app::RoomYear, body, run);
}

struct SkewCase {
    const char* name;
    // Per course: first slot and its weights from that slot on (indexed from earliest_course_date).
    std::vector<std::pair<double, std::vector<double>>> courses;
    const char* slots;
    const char* low;
    const char* high;
};
const SkewCase kSkew[] = {
    {"0.8 and 1.1", {{5, {0.8, 1.1}}}, "5:0.5 6:1.25 ", "0.8", "1.1"},
    {"0.9 and 1.3", {{5, {0.9, 1.3}}}, "5:0.833333 6:1.5 ", "0.9", "1.3"},
    {"equal deviations", {{5, {0.8, 1.2}}}, "5:0.5 6:1.5 ", "0.8", "1.2"},
    {"all 1", {{5, {1, 1, 1}}, {6, {1}}}, "", "1", "1"},
    {"mean of two", {{5, {0.6, 1.1}}, {5, {1.0}}}, "5:0.5 6:1.25 ", "0.8", "1.1"},
    {"a mean of 0", {{5, {0, 1.5}}}, "6:1.25 ", "0", "1.5"},
    {"before the range", {{-3, {0.5, 0.5, 0.5, 0.75, 1.25}}}, "0:0.5 1:1.5 ", "0.75", "1.25"},
    {"after the range", {{370, {1.5, 0.75, 1, 1}}}, "370:1.5 371:0.75 ", "0.75", "1.5"},
};
} // namespace

TEST_F(PlannerTest, TheYearViewsCourseLanes) {
    Result r = InYearRoom(
        *this,
        [](Probe& p) {
            // Listed out of start order, with a hidden course and a calendar row in the panel.
            Year();
            V b = Course(14, 41), a = Course(3, 22), c = Course(62, 62), e = Course(24, 25);
            Course(0, 371, false);
            V list = app::Of(V(app::ob_calendar_course_selector), v::list);
            qf::SetIndex(list, qf::Length(list), Array({"", 0, Make(app::ob_calendar)}));
            app::SetOf(V(app::ob_calendar_course_selector), v::list, list);
            Pass();
            p.Put("lanes per slot", qf::Length(At(Year(v::calendar_fill), 0)));
            p.Put("slots", qf::Length(Year(v::calendar_fill)));
            for (const auto& [name, course] :
                 {std::pair{"a", a}, std::pair{"b", b}, std::pair{"c", c}, std::pair{"e", e}})
                p.Put(std::string("lanes ") + name, Lanes(course));
            // Hiding a course leaves no trace of it.
            app::SetOf(a, v::show, false);
            Pass();
            p.Put("hidden lanes per slot", qf::Length(At(Year(v::calendar_fill), 0)));
            p.Put("hidden lanes a", Lanes(a));
            p.Put("hidden lanes b", Lanes(b));
            // The range's ends and courses without a span.
            Year();
            V whole = Course(-700, 4000);
            Course(20, 10);
            Course(-30, -1);
            Course(372, 400);
            Pass();
            p.Put("ends lanes per slot", qf::Length(At(Year(v::calendar_fill), 371)));
            p.Put("ends whole", Lanes(whole));
            // No side panel: no lane at all.
            Year(false);
            Course(3, 9, true, false);
            Pass();
            p.Put("no panel lanes per slot", qf::Length(At(Year(v::calendar_fill), 0)));
            p.Put("no panel skew", Slots(v::calendar_fill_2));
            p.Put("no panel low", Number(Year(v::calendar_fill_2_min)));
            p.Put("no panel high", Number(Year(v::calendar_fill_2_max)));
            p.Put("redraw", Year(v::update));
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    // Slot 3 is Wednesday 1 January; slots 28-33 are 26-31 January, slot 34 Saturday 1 February.
    const std::pair<const char*, const char*> expected[] = {
        {"slots", "372"},
        {"lanes per slot", "4"},
        {"lanes a", "3-22@0 "},
        {"lanes b", "14-27@1 28-41@0 "},
        {"lanes c", "62-62@0 "},
        {"lanes e", "24-25@0 "},
        {"hidden lanes per slot", "3"},
        {"hidden lanes a", ""},
        {"hidden lanes b", "14-41@0 "},
        {"ends lanes per slot", "4"},
        {"ends whole", "0-371@0 "},
        {"no panel lanes per slot", "0"},
        {"no panel skew", ""},
        {"no panel low", "1"},
        {"no panel high", "0"},
        {"redraw", "1"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(r.First(key), value) << key;
}

TEST_F(PlannerTest, TheYearViewsWorkloadSkew) {
    Result r = InYearRoom(
        *this,
        [](Probe& p) {
            for (const SkewCase& row : kSkew) {
                Year();
                for (const auto& [first, weights] : row.courses) {
                    V course = Course(first, first + static_cast<double>(weights.size()) - 1);
                    // The weights sit at the course's dates counted from earliest_course_date.
                    V skew = qf::NewArray();
                    for (std::size_t k = 0; k < weights.size(); ++k)
                        qf::SetIndex(skew, static_cast<int>(first + 10 + static_cast<double>(k)), weights[k]);
                    app::SetOf(course, v::time_free_array_skew, skew);
                }
                Pass();
                p.Put(std::string(row.name) + " slots", Slots(v::calendar_fill_2));
                p.Put(std::string(row.name) + " low", Number(Year(v::calendar_fill_2_min)));
                p.Put(std::string(row.name) + " high", Number(Year(v::calendar_fill_2_max)));
            }
            // Weights not written yet: a shorter array and none at all give no sample.
            Year();
            app::SetOf(Course(5, 9), v::time_free_array_skew, Weights({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.5}));
            app::SetOf(Course(5, 9), v::time_free_array_skew, V());
            Pass();
            p.Put("missing slots", Slots(v::calendar_fill_2));
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    for (const SkewCase& row : kSkew) {
        EXPECT_EQ(r.First(std::string(row.name) + " slots"), row.slots) << row.name;
        EXPECT_EQ(r.First(std::string(row.name) + " low"), row.low) << row.name;
        EXPECT_EQ(r.First(std::string(row.name) + " high"), row.high) << row.name;
    }
    // The course's days are indices 15 to 19, past the first array's end.
    EXPECT_EQ(r.First("missing slots"), "");
}

TEST_F(PlannerTest, TheYearViewsBusyCounts) {
    Result r = InYearRoom(
        *this,
        [](Probe& p) {
            Year();
            V shown = NewCalendar("s", "Shown"), hidden = NewCalendar("h", "Hidden");
            app::SetOf(hidden, v::show, false);
            SetRows(Array({
                Row(V0 - 3, V0 + 1, 0, 1439, "over the start", "", shown),
                Row(-1, V0 + 5, 0, 1439, "deleted", "", shown),
                Row(V0 + 4, V0 + 4, 0, 1439, "hidden", "", hidden),
                Row(V0 + 4, V0 + 5, 600, 660, "two days", "", shown),
                Row(V0 + 5, V0 + 5, 0, 1439, "same day", "", shown),
                Row(V0 + 370, 401768, 0, 1439, "to the year 3000", "", shown),
                Row(V0 + 373, V0 + 380, 0, 1439, "after", "", shown),
            }));
            // Work dates count for every shown course, listed in the panel or not.
            app::SetOf(Course(0, 0, true, false), v::course_ai_dates, Array({V0, V0 + 372, V0 + 5, V0 + 5}));
            app::SetOf(Course(0, 0, false, false), v::course_ai_dates, Array({V0 + 7}));
            app::SetOf(Course(0, 0, true, false), v::course_ai_dates, 0);
            app::SetOf(Course(0, 0, true), v::course_ai_dates, Array({V0 + 371, V0 - 1}));
            Pass();
            p.Put("busy", Slots(v::calendar_fill_1));
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("busy"), "0:2 1:1 4:1 5:4 370:1 371:2 ");
}

} // namespace year_layout_tests
