// The today page's day buttons by pushed clicks: forward and back a day at a time, each refilling
// the panel with that day's work and events of the shown students; "Today" back to today, and
// "Today" on today leaving the panel's entries as they are.
#include "DashboardFixture.h"
#include "InputScene.h"

#include <cmath>
#include <memory>

using namespace planner_test;

namespace {
V TodayPanel() {
    return app::Of(V(app::ob_dashboard), v::surface_scrollable_id);
}
// The day button of a kind ("today", "backward", "forward"); undefined while there is none.
V DayButton(const char* kind) {
    V buttons = app::Of(V(app::ob_dashboard), v::navigation_buttons_array);
    for (int i = 0; i < qf::Length(buttons); ++i)
        if (app::Text(app::Of(At(buttons, i), v::version)) == kind) return At(buttons, i);
    return V();
}
// The panel's entries as "name" (course work) or "title" (events), in order.
std::string Entries() {
    qf::Ctx c = C();
    V entries = app::Of(TodayPanel(), v::today_array);
    std::string out;
    for (int i = 0; i < qf::Length(entries); ++i) {
        V e = At(entries, i);
        V list = At(e, 5);
        const int kind = At(e, 4).i32();
        V name = kind == 0 ? app::bi::ds_list_find_value(c, list, 0) : app::bi::ds_list_find_value(c, list, 4);
        out += (i ? " " : "") + app::Text(name);
    }
    return out;
}
void Click(std::vector<Scenario>& steps, const char* kind, const char* what) {
    steps.push_back({[kind] {
                         V button = DayButton(kind);
                         const int x = int(app::Num(app::Of(button, v::x)) + app::Num(app::Of(button, v::w)) / 2);
                         const int y = int(app::Num(app::Of(button, v::y)) + app::Num(app::Of(button, v::h)) / 2);
                         PushMotion(x, y);
                         PushButton(true, x, y);
                     },
                     nullptr, nullptr, 1});
    steps.push_back({[kind] {
                         V button = DayButton(kind);
                         PushButton(false, int(app::Num(app::Of(button, v::x)) + 2),
                                    int(app::Num(app::Of(button, v::y)) + 2));
                     },
                     nullptr,
                     [what](Probe& p) {
                         const double shown = app::Num(app::Of(V(app::ob_dashboard), v::date_showing));
                         // A day moved by date_inc_day keeps the runtime's half second.
                         p.Put(std::string(what) + " day", V(std::round(shown - app::Num(G(v::today)))));
                         p.Put(std::string(what) + " entries", V(Entries().c_str()));
                     },
                     3});
}
} // namespace

TEST_F(DashboardTest, TheDayButtonsMoveTheShownDay) {
    std::vector<Scenario> steps;
    steps.push_back({[] {
                         UseAccount("ann@x.org", "pw", false);
                         app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
                         app::bi::room_goto(C(), app::RoomDashboard);
                     },
                     [] { return app::CurrentRoom(C()) == V(app::RoomDashboard); }, nullptr});
    steps.push_back({[] {
                         const double D = app::Num(G(v::today));
                         StudentRecord("Dee", "dee@x.org", 0x40A040);
                         StudentRecord("Amy", "amy@x.org", 0x3080E0);
                         const std::string none = Serialised({});
                         StudentFile("amy@x.org", "c1.course",
                                     CourseJson("Maths", D - 10,
                                                {ItemJson("Essay", 2, 1, none, -1, none, D, 540, 660),
                                                 ItemJson("Quiz", 1, 1, none, -1, none, D - 1),
                                                 ItemJson("Read", 1, 0, none, -1, none, D + 1, 600, 630)}));
                         StudentFile("amy@x.org", "calendar.events",
                                     "{\"impactful_events\":{},\"neutral_events\":{\"0\":[" + Number(D + 1) + "," +
                                         Number(D + 1) + ",700,760,\"Call\",\"\"]}}");
                         StudentFile("dee@x.org", "bio.course",
                                     CourseJson("Biology", D - 2, {ItemJson("Plants", 2, 1, none, -1, none, D + 2)}));
                         RebuildRows();
                         qf::Ctx c = C();
                         for (qf::With w(c, V(app::ob_dashboard)); w.next();) app::bi::event_user(c, 0);
                     },
                     [] {
                         return app::bi::instance_exists(C(), TodayPanel()).truthy() &&
                                app::Text(app::Of(TodayPanel(), v::version)) == "today" &&
                                !DayButton("forward").undefined();
                     },
                     [](Probe& p) { p.Put("first entries", V(Entries().c_str())); }, kCeilingSteps, "the today page"});
    Click(steps, "forward", "forward");
    Click(steps, "forward", "forward again");
    Click(steps, "today", "today");
    // "Today" on today: the entries are the very ones already there.
    auto kept = std::make_shared<V>();
    steps.push_back({[kept] { *kept = app::Of(TodayPanel(), v::today_array); }, nullptr, nullptr, 1});
    Click(steps, "today", "today again");
    steps.push_back({nullptr, nullptr,
                     [kept](Probe& p) { p.Put("same entries", V(app::Of(TodayPanel(), v::today_array) == *kept)); },
                     1});
    Click(steps, "backward", "backward");
    Launch run = BoxFontRun();
    run.clockSeconds = kDashboardClock;
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("first entries"), "Essay");
    EXPECT_EQ(r.First("forward day"), "1");
    EXPECT_EQ(r.First("forward entries"), "Read Call");
    EXPECT_EQ(r.First("forward again day"), "2");
    EXPECT_EQ(r.First("forward again entries"), "Plants");
    EXPECT_EQ(r.First("today day"), "0");
    EXPECT_EQ(r.First("today entries"), "Essay");
    EXPECT_EQ(r.First("today again day"), "0");
    EXPECT_EQ(r.First("same entries"), "1");
    EXPECT_EQ(r.First("backward day"), "-1");
    EXPECT_EQ(r.First("backward entries"), "Quiz");
}
