// The month grid's picture read back from the frame, visits of the month room that leak nothing,
// and a visit that saves the courses only when their plan moved.
#include "MonthViewFixture.h"

// This file's helpers keep names of their own when the file shares a unit with others.
namespace month_grid_picture_tests {

// The grid's picture on 1 January 2026 in Berlin (a Thursday, cell 4 of the grid from 28
// December), read back from the frame: lines, hatching, the today mark, the three colours of day
// numbers, the weekday names, the title, an overflow label with its hover patch, the selected day's
// frame, and the picture again after a resize and after its surface is lost.
TEST_F(PlannerTest, TheMonthGridsPicture) {
    const std::string folder = m_saveArea;
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    auto frames = [](int n) { return [n, k = std::make_shared<int>(0)] { return ++*k >= n; }; };
    run.hook = Play({
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr},
        {[] {
             SquareCells();
             // Day 10 (7 January) is crowded: a row past those shown is taken, 5 items do not fit.
             const V month(app::ob_month);
             V fill = app::Of(month, v::calendar_fill), count = app::Of(month, v::calendar_overflow_count);
             qf::SetIndex(fill, 10, app::bi::power(C(), 2, app::Of(month, v::items_max_shown)));
             qf::SetIndex(count, 10, 5);
             app::SetOf(month, v::calendar_fill, fill);
             app::SetOf(month, v::calendar_overflow_count, count);
             PushMouse(SDL_MOUSEMOTION, 200, 10);
         },
         frames(3),
         [folder](Probe& p) {
             const auto [x, y] = Origin();
             qf::Ctx c = C();
             p.Put("background", Shows(x + 150, y + 280, G(v::primary).i32()));
             p.Put("vertical line", Shows(x + 100, y + 250, Ink(), 1));
             p.Put("horizontal line", Shows(x + 150, y + 300, Ink()) == "ok" || Shows(x + 150, y + 299, Ink()) == "ok"
                                          ? std::string("ok")
                                          : std::string("missing"));
             p.Put("hatched sunday", std::to_string(Inked(x + 40, y + 240, 20) > 0));
             p.Put("hatched saturday", std::to_string(Inked(x + 640, y + 240, 20) > 0));
             p.Put("plain monday", std::to_string(Inked(x + 140, y + 240, 20)));
             p.Put("today mark", Shows(x + 402, y + 35, Accent()));
             p.Put("other month's number", Shows(x + 5, y + 5, 0x808080));
             p.Put("shown month's number", Shows(x + 505, y + 5, Ink()));
             p.Put("today's number",
                   Shows(x + 405, y + 5, qf::CallScript(c, &qfl_Script_sc_text_color, G(v::accent)).i32()));
             p.Put("weekday name", Shows(x + 50, y - 15, Ink()));
             p.Put("title", Shows(444, 45, Accent()));
             p.Put("overflow label", Shows(x + 345, y + 105, G(v::blue).i32()));
             p.Put("selected frame", Shows(x + 450, y, Accent()));
             p.Put("crowded number", Shows(x + 305, y + 108, Ink()));
             surfaceSave(c, FrameSurface(c), (folder + "/month.png").c_str());
         }},
        {[] {
             const auto [x, y] = Origin();
             PushMouse(SDL_MOUSEMOTION, x + 350, y + 110);
         },
         frames(2),
         [](Probe& p) {
             const auto [x, y] = Origin();
             p.Put("hover patch", Shows(x + 305, y + 108, G(v::primary).i32()));
         }},
        {[] {
             const auto [x, y] = Origin();
             PushMouse(SDL_MOUSEMOTION, x + 600, y + 400);
             PushMouse(SDL_MOUSEWHEEL, 0, -1);
         },
         frames(2), nullptr},
        {[] { PushMouse(SDL_MOUSEWHEEL, 0, 1); }, frames(3),
         [](Probe& p) {
             const auto [x, y] = Origin();
             p.Put("frame after a month change", Shows(x + 450, y, G(v::primary).i32()));
         }},
        {[] { windowSize(C(), 1000, 600); }, [] { return qf::BuiltinGet(C(), v::room_width) == V(1000); }, nullptr},
        {nullptr, nullptr,
         [](Probe& p) {
             const V month(app::ob_month);
             const V surface = app::Of(month, v::surface);
             p.Put("resized", Show(surfaceWidth(C(), surface)) + "x" + Show(surfaceHeight(C(), surface)) + " for " +
                                  Show(app::Of(month, v::w)) + "x" +
                                  Show(app::Of(month, v::h) + app::Of(month, v::header_h)));
         },
         3},
        {[] {
             SquareCells();
             freeSurface(C(), app::Of(V(app::ob_month), v::surface));
         },
         frames(3),
         [](Probe& p) {
             const auto [x, y] = Origin();
             p.Put("lost: vertical line", Shows(x + 100, y + 250, Ink(), 1));
             p.Put("lost: shown month's number", Shows(x + 505, y + 5, Ink()));
         }},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    for (const char* key : {"background", "vertical line", "horizontal line", "today mark", "other month's number",
                            "shown month's number", "today's number", "weekday name", "title", "overflow label",
                            "selected frame", "crowded number", "hover patch", "frame after a month change",
                            "lost: vertical line", "lost: shown month's number"})
        EXPECT_EQ(r.First(key), "ok") << key;
    EXPECT_EQ(r.First("hatched sunday"), "1");
    EXPECT_EQ(r.First("hatched saturday"), "1");
    EXPECT_EQ(r.First("plain monday"), "0");
    EXPECT_EQ(r.First("resized"), "790x568 for 790x568");
}

// Twenty visits of the month room: what a visit makes is freed when it ends. Grid numbers are
// taken again from the lowest free one, so every visit gets the first visit's back; surface
// numbers are never taken again, so the last visit's surface is gone once the room is left.
TEST_F(PlannerTest, VisitsOfTheMonthRoomLeakNothing) {
    Launch run = BoxFontRun();
    std::vector<Scenario> steps;
    auto surface = std::make_shared<V>();
    for (int visit = 0; visit < 20; ++visit) {
        steps.push_back({[] {
                             SignedIn(true);
                             app::bi::room_goto(C(), app::RoomMonth);
                         },
                         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr});
        steps.push_back({nullptr, nullptr,
                         [visit, surface](Probe& p) {
                             const V month(app::ob_month);
                             *surface = app::Of(month, v::surface);
                             if (visit == 0 || visit == 19)
                                 p.Put("grids " + std::to_string(visit),
                                       Show(app::Of(month, v::event_list)) + " " +
                                           Show(app::Of(month, v::month_calendar_grid)));
                         },
                         2});
        steps.push_back({[] { app::bi::room_goto(C(), app::RoomYear); },
                         [] { return app::CurrentRoom(C()) == V(app::RoomYear); },
                         [visit, surface](Probe& p) {
                             if (visit == 19) p.Put("last surface after", app::bi::surface_exists(C(), *surface));
                         }});
    }
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.First("grids 0"), "<none>");
    EXPECT_EQ(r.First("grids 19"), r.First("grids 0"));
    EXPECT_EQ(r.First("last surface after"), "0");
}

namespace {
int courseSaves = 0, savesAtEntry = 0;
// The item days of a course as offsets from 1 January 2026.
std::string PlannedDays(const V& course) {
    std::string out;
    const V items = app::Of(course, v::course_content);
    for (int k = 0; k < qf::Length(items); ++k) out += Show(At(At(items, k), 11) - Day(2026, 1, 1)) + " ";
    return out;
}
} // namespace

// A visit of the month room plans the courses, but saves them only when the plan moved their work:
// the first plan of a new course saves it, leaving and entering again saves nothing, and a visit
// after a change that moves the plan saves again.
TEST_F(PlannerTest, AVisitOfTheMonthRoomSavesOnlyAMovedPlan) {
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    auto course = std::make_shared<V>();
    // The saves are counted from the month room's entry on (the year room plans and saves on its own).
    auto enter = [](int room) -> Scenario {
        return {[room] {
                    savesAtEntry = courseSaves;
                    app::bi::room_goto(C(), room);
                },
                [room] { return app::CurrentRoom(C()) == V(room); }, nullptr};
    };
    auto listed = [course] {
        // The side panel lists the course the scheduler plans in this room.
        app::SetOf(V(app::ob_calendar_course_selector), v::list, Array({Array({0, 0, *course})}));
        app::SetOf(V(app::ob_persistent_events), v::uninitiated, true);
        qf::Ctx c = C();
        for (qf::With w(c, V(app::ob_month)); w.next();) app::bi::event_user(c, 0);
    };
    run.hook = Play({
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr},
        {[course, listed] {
             sched::Reset();
             const auto day = [](int d) { return app::Num(Day(2026, 1, d)) - sched::Base(); };
             *course = sched::NewCourse(
                 {"automatic", day(5), day(25), {sched::Item(60, day(8)), sched::Item(60, day(15)), sched::Item(60)}});
             Set(*course, {{&v::order, 0}, {&v::color, 0x00A000}, {&v::bars_only, false}, {&v::show, true}});
             app::sched::SaveCoursesHook = [](const qf::Ctx&) { ++courseSaves; };
             listed();
         },
         nullptr,
         [course](Probe& p) {
             p.Put("first plan", std::to_string(courseSaves - savesAtEntry) + " saves, days " + PlannedDays(*course));
         },
         2},
        enter(app::RoomYear),
        enter(app::RoomMonth),
        {listed, nullptr,
         [course](Probe& p) {
             p.Put("a second visit",
                   std::to_string(courseSaves - savesAtEntry) + " saves, days " + PlannedDays(*course));
         },
         2},
        enter(app::RoomYear),
        // Outside the month room the course ends five days sooner: its plan moves at the next visit.
        {[course] { app::SetOf(*course, v::course_end, Day(2026, 1, 20)); }, nullptr, nullptr, 1},
        enter(app::RoomMonth),
        {listed, nullptr,
         [course](Probe& p) {
             p.Put("a visit after a change",
                   std::to_string(courseSaves - savesAtEntry) + " saves, days " + PlannedDays(*course));
         },
         2},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("first plan"), "1 saves, days 7 14 24 ");
    EXPECT_EQ(r.First("a second visit"), "0 saves, days 7 14 24 ");
    EXPECT_EQ(r.First("a visit after a change"), "1 saves, days 7 14 19 ");
}

} // namespace month_grid_picture_tests
