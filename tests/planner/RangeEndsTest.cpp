// The first and last dates the views keep (1 January 1970 and 31 December 2999), in three time
// zones: the day, week, month and year views open on each and draw it (the first grids of 1970
// start in December 1969, whose days no date built-in composes), their back and forward buttons
// (pushed clicks) do not leave the range, and the date picker steps to the range's ends and draws
// them. A script error anywhere ends the planner with a crash report, which fails the run.
#include "PanelScene.h"
#include "SchedulerFixture.h"

#include "app/calendar/Calendar.h"

#include <cctype>
#include <cstdio>
#include <string>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace range_ends_tests {

using namespace planner_test;

namespace {
V Day(int y, int m, int d) {
    return app::WholeDay(C(), y, m, d);
}
// Whole days from 1 January 1970, or "none".
std::string FromFirst(const V& date) {
    const double d = app::Num(date) - app::Num(Day(1970, 1, 1));
    return std::isfinite(d) ? std::to_string(std::lround(d)) : std::string("none");
}
struct View {
    const char* name;
    int room;
    int days;          // the day room's length, 0 for another room
    int object;        // the view's object, which holds view_start_date and the arrows
    bool low;          // at 1 January 1970, else at 31 December 2999
    const char* start; // the first cell, in days from 1 January 1970
};
// The centre of a button a view holds in `field`.
std::pair<int, int> CentreOf(int object, const qf::Var& field) {
    const V id = app::Of(V(object), field);
    return {int(app::Num(app::Of(id, v::x)) + app::Num(app::Of(id, v::w)) / 2),
            int(app::Num(app::Of(id, v::y)) + app::Num(app::Of(id, v::h)) / 2)};
}
class RangeEnds : public PlannerTest, public ::testing::WithParamInterface<const char*> {};
} // namespace

TEST_P(RangeEnds, EveryViewDrawsTheFirstAndLastDayAndItsButtonsStayInside) {
    // 1 January 1970 was a Thursday: the week view starts on the Monday before it, the month and
    // year grids on the Sunday before it; 31 December 2999 is a Tuesday, and 1 December 2999 a
    // Sunday.
    const View views[] = {
        {"day 1970", app::RoomDays, 1, app::ob_days, true, "0"},
        {"week 1970", app::RoomDays, 7, app::ob_days, true, "-3"},
        {"month 1970", app::RoomMonth, 0, app::ob_month, true, "-4"},
        {"year 1970", app::RoomYear, 0, app::ob_year, true, "-4"},
        {"day 2999", app::RoomDays, 1, app::ob_days, false, "376199"},
        {"week 2999", app::RoomDays, 7, app::ob_days, false, "376198"},
        {"month 2999", app::RoomMonth, 0, app::ob_month, false, "376169"},
        {"year 2999", app::RoomYear, 0, app::ob_year, false, "375833"},
    };
    Launch run = NewRun();
    run.env["TZ"] = GetParam();
    std::vector<Scenario> steps{{[] { SignedIn(true); }, nullptr, nullptr, 2}};
    for (const View& view : views) {
        steps.push_back(
            {[view] {
                 const V keeper(app::ob_persistent);
                 app::SetOf(keeper, v::view_date, view.low ? Day(1970, 1, 1) : Day(2999, 12, 31));
                 if (view.days) app::SetOf(keeper, v::days, view.days);
                 app::SetOf(keeper, v::view_room, view.room);
                 // From another room, so that the view is made again for the date.
                 app::bi::room_goto(C(), view.room == app::RoomYear ? app::RoomMonth : app::RoomYear);
             },
             [view] { return app::CurrentRoom(C()) == V(view.room == app::RoomYear ? app::RoomMonth : app::RoomYear); },
             nullptr, kCeilingSteps, "the room before the view"});
        steps.push_back({[view] { app::bi::room_goto(C(), view.room); },
                         [view] { return app::CurrentRoom(C()) == V(view.room) && app::Exists(C(), view.object); },
                         nullptr, kCeilingSteps, "the view"});
        // A few frames drawn, then the arrow that leads out of the range pressed.
        steps.push_back({nullptr, nullptr,
                         [view](Probe& p) {
                             p.Put(std::string(view.name) + " start",
                                   FromFirst(app::Of(V(view.object), v::view_start_date)));
                         },
                         5});
        panel_scene::AddClick(steps, [view] { return CentreOf(view.object, view.low ? v::back_id : v::forward_id); });
        steps.push_back({nullptr, nullptr,
                         [view](Probe& p) {
                             p.Put(std::string(view.name) + " after",
                                   FromFirst(app::Of(V(view.object), v::view_start_date)) + " " +
                                       FromFirst(app::Of(V(app::ob_persistent), v::view_date)));
                         },
                         3});
    }
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        EXPECT_EQ(r.First(std::string(view.name) + " start"), view.start);
        // The press changed nothing: the range's end is still shown. West of UTC the first moment
        // the views keep (midnight UTC of 1 January 1970) falls on the evening of 31 December
        // 1969, the day one page back from the 1st, which the day view then shows.
        const bool west = std::string(GetParam()) == "America/New_York" && view.low && view.days == 1;
        EXPECT_EQ(r.First(std::string(view.name) + " after"),
                  west ? std::string("-1 -1") : std::string(view.start) + (view.low ? " 0" : " 376199"));
    }
}

TEST_P(RangeEnds, TheDatePickerStepsToTheEndsOfTheRangeAndDrawsThem) {
    Launch run = BoxFontRun();
    run.env["TZ"] = GetParam();
    auto picker = std::make_shared<V>();
    // The picker P at (300, 100) in box fonts: the arrows at x 405-435 (back) and 435-465 (on) in
    // the title band 130-160 (as the picker's own tests lay it out).
    auto field = [picker](const qf::Var& var, const V& value) { app::SetOf(*picker, var, value); };
    std::vector<Scenario> steps{{[picker, field] {
                                     *picker =
                                         app::bi::instance_create_layer(C(), 300, 100, "la_10", app::ob_date_picker);
                                     field(v::date, Day(1970, 2, 10));
                                     field(v::date_min, -1);
                                     field(v::date_max, -1);
                                 },
                                 nullptr, nullptr, 2}};
    auto click = [&steps](int x, int y) { panel_scene::AddClick(steps, [x, y] { return std::pair<int, int>{x, y}; }); };
    auto shown = [picker](const char* key) {
        return Scenario{nullptr, nullptr,
                        [picker, key](Probe& p) {
                            qf::Ctx c = C();
                            const V cell = app::Of(*picker, v::view_start_date);
                            char text[64];
                            std::snprintf(text, sizeof text, "%d-%02d first %s",
                                          app::bi::date_get_year(c, cell + V(7)).i32(),
                                          app::bi::date_get_month(c, cell + V(7)).i32(), FromFirst(cell).c_str());
                            p.Put(key, std::string(text));
                        },
                        1};
    };
    click(360, 110); // opens the calendar on February 1970
    steps.push_back(shown("february"));
    click(420, 145); // back to January 1970
    steps.push_back(shown("january"));
    click(420, 145); // back again: December 1969 is out of the range
    steps.push_back(shown("still january"));
    steps.push_back({[picker, field] {
                         field(v::view_date, Day(2999, 11, 20));
                         field(v::update, true);
                     },
                     nullptr, nullptr, 2});
    click(450, 145); // on to December 2999
    steps.push_back(shown("december"));
    click(450, 145); // on again: January 3000 is out of the range
    steps.push_back(shown("still december"));
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("february"), "1970-02 first 31");
    EXPECT_EQ(r.First("january"), "1970-01 first -4");
    EXPECT_EQ(r.First("still january"), "1970-01 first -4");
    EXPECT_EQ(r.First("december"), "2999-12 first 376169");
    EXPECT_EQ(r.First("still december"), "2999-12 first 376169");
}

INSTANTIATE_TEST_SUITE_P(Zones, RangeEnds, ::testing::ValuesIn(sched::kZones), [](const auto& info) {
    std::string name = info.param;
    std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
    return name;
});

} // namespace range_ends_tests
