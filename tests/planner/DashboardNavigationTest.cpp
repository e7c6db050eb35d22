// The today page's day buttons by pushed clicks: forward and back a day at a time, each refilling
// the panel with that day's work and events of the shown students; "Today" back to today, and
// "Today" on today leaving the panel's entries as they are; and the assignments list scrolled.
#include "DashboardFixture.h"
#include "InputScene.h"
#include "WidgetPixels.h"

#include "Files/Code/GarbageCollector.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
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
                         // The shown day, in days from today.
                         p.Put(std::string(what) + " day", V(std::round(shown - app::Num(G(v::today)))));
                         p.Put(std::string(what) + " entries", V(Entries().c_str()));
                     },
                     3});
}
} // namespace

TEST_F(DashboardTest, TheDayButtonsMoveTheShownDay) {
    std::vector<Scenario> steps;
    steps.push_back(AnnsDashboardSettled());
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

// The assignments list scrolled: after a first pass has put the widgets of rows out of view away,
// a pass at a lower offset still draws the rows in view, places their widgets and puts the others
// away again (a row out of view once stopped the pass, as its widgets were gone from the room).
// Only rows in view have widgets, however far the list scrolls (and a row holding a grade not yet
// sent); a row scrolled back gets them again with its entry's grade.
TEST_F(DashboardTest, TheAssignmentsListScrolls) {
    Result r = InDashboard([](Probe& p) {
        qf::Ctx c = C();
        const double D = app::Num(G(v::today));
        StudentRecord("Amy", "amy@x.org", 0x3080E0);
        std::vector<std::string> items;
        for (int i = 0; i < 30; ++i)
            items.push_back(
                ItemJson(("Item " + std::to_string(i)).c_str(), 1, 1, Serialised({}), -1, Serialised({}), D + i));
        StudentFile("amy@x.org", "c1.course", CourseJson("Maths", D - 10, items));
        // A second student with two courses: the walk meets a separator and course bands on the way.
        StudentRecord("Dee", "dee@x.org", 0x40A040);
        for (const char* course : {"b1.course", "b2.course"}) {
            std::vector<std::string> more;
            for (int i = 0; i < 8; ++i)
                more.push_back(
                    ItemJson(("Task " + std::to_string(i)).c_str(), 1, 1, Serialised({}), -1, Serialised({}), D + i));
            StudentFile("dee@x.org", course, CourseJson(course, D - 10, more));
        }
        RebuildRows();
        V panel = Make(app::ob_surface_scrollable);
        Set(panel, {{&v::x, 0}, {&v::y, 0}, {&v::w, 600}, {&v::h, 200}, {&v::version, "assignments"}});
        app::SetOf(V(app::ob_dashboard), v::surface_scrollable_id, panel);
        app::SetOf(V(app::ob_dashboard), v::filter, "all");
        for (qf::With w(c, panel); w.next();) qf::CallScript(c, &qfl_Script_sc_dashboard_assignments_data);
        for (qf::With w(c, V(app::ob_dashboard)); w.next();)
            qf::CallScript(c, &qfl_Script_sc_dashboard_assignments_button_titles);
        // Widgets are made as rows come into view: none before the first pass.
        auto made = [&] {
            std::set<std::string> ids;
            for (const qf::Var* f : {&v::assignments_grade_id_array, &v::assignments_completed_id_array}) {
                V list = app::Of(panel, *f);
                for (int k = 0; k < qf::Length(list); ++k)
                    if (At(list, k) != V(app::dash::kNoWidget)) ids.insert(Dump(At(list, k)));
            }
            return static_cast<int>(ids.size());
        };
        p.Put("entries", V(qf::Length(app::Of(panel, v::assignments_array))));
        p.Put("made before", V(made()));
        V surface = surfaceCreateForTest(c, 600, 200);
        const double rowStep = app::Num(G(v::event_height_max)) + 5;
        auto pass = [&](double offset) {
            surfaceSetTargetForTest(c, surface);
            drawClearForTest(c, 0x404040);
            V end;
            for (qf::With w(c, panel); w.next();)
                end = qf::CallScript(c, &qfl_Script_sc_draw_dashboard_assignments, panel, offset);
            surfaceResetTargetForTest(c);
            V fields = app::Of(panel, v::assignments_grade_id_array);
            std::string live;
            for (int k = 0; k < qf::Length(fields); ++k)
                if (app::bi::instance_exists(c, At(fields, k)).truthy())
                    live += std::to_string(k) + "@" + Dump(app::Of(At(fields, k), v::y)) + " ";
            return Dump(end) + " | " + live;
        };
        p.Put("step", V(rowStep));
        p.Put("first", V(pass(0).c_str()));
        p.Put("made at first", V(made()));
        // A grade typed into a row's field stays there while the row is scrolled away and back.
        V second = At(app::Of(panel, v::assignments_grade_id_array), 1);
        app::SetOf(second, v::text_actual, "77");
        // Row 3's grade sent, as the dashboard's step leaves it: the entry and the widgets agree.
        const V sentField = At(app::Of(panel, v::assignments_grade_id_array), 3);
        app::SetOf(sentField, v::text_actual, "88");
        app::SetOf(At(app::Of(panel, v::assignments_completed_id_array), 3), v::value, true);
        V third = At(app::Of(panel, v::assignments_array), 3);
        qf::SetIndex(third, 9, 88);
        p.Put("again", V(pass(0).c_str()));
        p.Put("scrolled", V(pass(-10 * rowStep).c_str()));
        // Deeper scrolls, across the second student's header and bands: every row in view of two
        // passes moved by the difference of their offsets, whatever the walk skipped.
        std::string moves;
        std::map<int, double> at;
        auto rows = [&](double offset) {
            std::map<int, double> out;
            pass(offset);
            V fields = app::Of(panel, v::assignments_grade_id_array);
            for (int k = 0; k < qf::Length(fields); ++k)
                if (app::bi::instance_exists(c, At(fields, k)).truthy())
                    out[k] = app::Num(app::Of(At(fields, k), v::y));
            return out;
        };
        double last = 0;
        at = rows(0);
        int compared = 0, mostMade = 0;
        for (double offset = -3; offset >= -45; offset -= 3) {
            const auto now = rows(offset * rowStep);
            mostMade = std::max(mostMade, made());
            for (const auto& [k, y] : now)
                if (at.count(k)) {
                    ++compared;
                    if (y - at[k] != (offset - last) * rowStep) moves += std::to_string(k) + " ";
                }
            if (now.empty()) moves += "none at " + Number(offset) + " ";
            at = now;
            last = offset;
        }
        p.Put("moves", V(moves.c_str()));
        p.Put("most made while scrolling", V(mostMade));
        pass(0);
        V back = At(app::Of(panel, v::assignments_grade_id_array), 1);
        p.Put("same field back", V(back == second));
        p.Put("typed kept", app::Of(back, v::text_actual));
        p.Put("sent row made again", V(At(app::Of(panel, v::assignments_grade_id_array), 3) != sentField));
        p.Put("sent grade back", app::Of(At(app::Of(panel, v::assignments_grade_id_array), 3), v::text_actual));
        p.Put("sent box back", app::Of(At(app::Of(panel, v::assignments_completed_id_array), 3), v::value));
        p.Put("compared", V(compared));
        // Rows cover most of the panel, the gaps between them showing the cleared ground.
        int covered = 0;
        for (int y = 0; y < 200; ++y) covered += PixelOf(c, surface, 300, y) != 0x404040;
        p.Put("scrolled cover", V(covered));
        app::bi::surface_free(c, surface);
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.output.find("soft crash"), std::string::npos) << "a pass stopped at a row out of view";
    const std::string first = r.First("first"), again = r.First("again"), scrolled = r.First("scrolled");
    // The same rows in view on a second pass, and the same end below the last row.
    EXPECT_EQ(first, again);
    // Two widgets per row in view: the first pass makes those of the rows it shows (a 200-pixel
    // panel shows under ten); scrolling makes those of the rows it brings and puts away the others,
    // so that no pass holds more than the rows the panel can show (one cut at either edge) and
    // row 1, kept aside with a grade typed and not sent.
    EXPECT_EQ(r.First("entries"), "46");
    EXPECT_EQ(r.First("made before"), "0");
    const int atFirst = std::stoi(r.First("made at first"));
    EXPECT_GT(atFirst, 4);
    EXPECT_LT(atFirst, 2 * 10);
    const double step = std::stod(r.First("step"));
    EXPECT_LE(std::stoi(r.First("most made while scrolling")), 2 * (int(200 / step) + 2) + 2);
    EXPECT_EQ(r.First("same field back"), "1");
    EXPECT_EQ(r.First("typed kept"), "77");
    EXPECT_EQ(r.First("sent row made again"), "1");
    EXPECT_EQ(r.First("sent grade back"), "88");
    EXPECT_EQ(r.First("sent box back"), "1");
    const double end = std::stod(first.substr(0, first.find(' ')));
    EXPECT_EQ(scrolled.substr(0, scrolled.find(' ')), Number(end - 10 * step)) << scrolled;
    // Scrolled by ten rows: row 0 is put away.
    EXPECT_EQ(scrolled.find(" 0@"), std::string::npos) << scrolled;
    EXPECT_GT(std::stoi(r.First("scrolled cover")), 120);
    EXPECT_EQ(r.First("moves"), "");
    EXPECT_GT(std::stoi(r.First("compared")), 10);
}

// Scrolled down a long list and back, a pass per frame with each frame's destroyed instances
// reaped as the runner reaps them, the page holds what it held at the top: the widgets of the
// rows it passed are gone from the room and from the collector, not merely put out of view.
TEST_F(DashboardTest, ScrollingTheAssignmentsHoldsNothingOfThePassedRows) {
    Result r = InDashboard([](Probe& p) {
        qf::Ctx c = C();
        const double D = app::Num(G(v::today));
        StudentRecord("Amy", "amy@x.org", 0x3080E0);
        std::vector<std::string> items;
        for (int i = 0; i < 120; ++i)
            items.push_back(ItemJson(("Item " + std::to_string(i)).c_str(), 1, 1, Serialised({}), i % 3 ? -1 : 80,
                                     Serialised({}), D + i));
        StudentFile("amy@x.org", "c1.course", CourseJson("Maths", D - 10, items));
        RebuildRows();
        V panel = Make(app::ob_surface_scrollable);
        Set(panel, {{&v::x, 0}, {&v::y, 0}, {&v::w, 600}, {&v::h, 200}, {&v::version, "assignments"}});
        app::SetOf(V(app::ob_dashboard), v::surface_scrollable_id, panel);
        app::SetOf(V(app::ob_dashboard), v::filter, "all");
        for (qf::With w(c, panel); w.next();) qf::CallScript(c, &qfl_Script_sc_dashboard_assignments_data);
        for (qf::With w(c, V(app::ob_dashboard)); w.next();)
            qf::CallScript(c, &qfl_Script_sc_dashboard_assignments_button_titles);
        V surface = surfaceCreateForTest(c, 600, 200);
        auto frame = [&](double offset) {
            surfaceSetTargetForTest(c, surface);
            for (qf::With w(c, panel); w.next();)
                qf::CallScript(c, &qfl_Script_sc_draw_dashboard_assignments, panel, offset);
            surfaceResetTargetForTest(c);
            g_RunServices.roomReapDestroyed(Run_Room, false);
        };
        // What stays once every collection has finished: one under way is carried on by the
        // first call, the second runs from the start.
        auto held = [&] {
            for (int i = 0; i < 8 && (i < 2 || g_GC.collectionState != 0); ++i) {
                GC_Collect(4, 0, true);
                GC_CompleteFreeing(0);
            }
            return std::to_string(g_GCObjectTable.liveCount) + " objects, " +
                   Dump(app::bi::instance_number(c, app::ob_text_line)) + " fields, " +
                   Dump(app::bi::instance_number(c, app::ob_checkbox)) + " boxes";
        };
        frame(0);
        frame(0);
        p.Put("at the top", V(held().c_str()));
        p.Put("fields at the top", app::bi::instance_number(c, app::ob_text_line));
        const double step = (app::Num(G(v::event_height_max)) + 5) * 1.5;
        for (int i = 1; i <= 80; ++i) frame(-i * step);
        p.Put("scrolled", V(held().c_str()));
        for (int i = 79; i >= 0; --i) frame(-i * step);
        frame(0);
        p.Put("back at the top", V(held().c_str()));
        app::bi::surface_free(c, surface);
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    const std::string top = r.First("at the top");
    // The rows in view have their widgets: the count covers them.
    EXPECT_GT(std::stoi(r.First("fields at the top")), 3) << top;
    EXPECT_EQ(r.First("back at the top"), top) << "scrolled: " << r.First("scrolled");
}

// Forward a day at a time over the night the clocks go forward (New York, 8 March 2026): the shown
// day stays the whole day number of each date, so the work planned for the days after the change
// is listed, and a feed's 13:00-14:00 event is laid out at its own times, not across the day.
TEST_F(DashboardTest, TheDayButtonsKeepWholeDays) {
    std::vector<Scenario> steps;
    steps.push_back(AnnsDashboardSettled());
    steps.push_back(
        {[] {
             qf::Ctx c = C();
             auto day = [&](int d) { return app::Num(app::WholeDay(c, 2026, 3, d)); };
             StudentRecord("Amy", "amy@x.org", 0x3080E0);
             const std::string none = Serialised({});
             StudentFile("amy@x.org", "c1.course",
                         CourseJson("Maths", day(1),
                                    {ItemJson("Fri", 1, 1, none, -1, none, day(6), 540, 600),
                                     ItemJson("Sun", 1, 1, none, -1, none, day(8), 540, 600),
                                     ItemJson("Mon", 1, 1, none, -1, none, day(9), 540, 600)}));
             StudentFile("amy@x.org", "g_club.ics",
                         "BEGIN:VCALENDAR\r\nX-WR-CALNAME:club\r\nBEGIN:VEVENT\r\nDTSTART:20260306T130000\r\n"
                         "DTEND:20260306T140000\r\nSUMMARY:Club\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
             RebuildRows();
             for (qf::With w(c, V(app::ob_dashboard)); w.next();) app::bi::event_user(c, 0);
         },
         [] {
             return app::bi::instance_exists(C(), TodayPanel()).truthy() &&
                    app::Text(app::Of(TodayPanel(), v::version)) == "today" && !DayButton("forward").undefined();
         },
         nullptr, kCeilingSteps, "the today page"});
    for (int d = 6; d <= 9; ++d) {
        Click(steps, "forward", "forward");
        steps.push_back({nullptr, nullptr,
                         [d](Probe& p) {
                             qf::Ctx c = C();
                             const std::string key = "3/" + std::to_string(d);
                             const V shown = app::Of(V(app::ob_dashboard), v::date_showing);
                             p.Put(key + " off", V(app::Num(shown) - app::Num(app::WholeDay(c, 2026, 3, d))));
                             p.Put(key + " entries", V(Entries().c_str()));
                             // The layout's start and end minutes of each block.
                             V area = app::Of(TodayPanel(), v::area_drawn);
                             std::string minutes;
                             for (int i = 0; i < qf::Length(area); ++i)
                                 minutes += (i ? " " : "") + Dump(At(At(area, i), 4)) + "-" + Dump(At(At(area, i), 5));
                             p.Put(key + " minutes", V(minutes.c_str()));
                         },
                         1});
    }
    Launch run = BoxFontRun();
    run.clockSeconds = kDashboardClock;
    run.env["TZ"] = "America/New_York";
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("script error"), "<none>");
    for (int d = 6; d <= 9; ++d) EXPECT_EQ(r.First("3/" + std::to_string(d) + " off"), "0") << d;
    EXPECT_EQ(r.First("3/6 entries"), "Fri Club");
    EXPECT_EQ(r.First("3/6 minutes"), "540-600 780-840");
    EXPECT_EQ(r.First("3/7 entries"), "");
    EXPECT_EQ(r.First("3/8 entries"), "Sun");
    EXPECT_EQ(r.First("3/9 entries"), "Mon");
    EXPECT_EQ(r.First("3/9 minutes"), "540-600");
}

// The Schedule's marker of the time of day stands on today only, as the day view's: the frame
// shows it under the group's last lane at the time of day on today, and nothing there on the day
// after or the day before. A look at each day's frame is kept in the save area (and in
// QF_TEST_FRAMES when it names a folder).
TEST_F(DashboardTest, TheScheduleMarksTheTimeOfDayOnTodayOnly) {
    const std::string folder = m_saveArea;
    std::vector<Scenario> steps;
    steps.push_back(AnnsDashboardSettled());
    steps.push_back({[] {
                         const double D = app::Num(G(v::today));
                         StudentRecord("Amy", "amy@x.org", 0x3080E0);
                         const std::string none = Serialised({});
                         StudentFile("amy@x.org", "c1.course",
                                     CourseJson("Maths", D - 10,
                                                {ItemJson("Before", 1, 1, none, -1, none, D - 1, 540, 660),
                                                 ItemJson("Now", 1, 1, none, -1, none, D, 540, 660),
                                                 ItemJson("After", 1, 1, none, -1, none, D + 1, 540, 660)}));
                         RebuildRows();
                         qf::Ctx c = C();
                         for (qf::With w(c, V(app::ob_dashboard)); w.next();) app::bi::event_user(c, 0);
                     },
                     [] {
                         return app::bi::instance_exists(C(), TodayPanel()).truthy() &&
                                app::Text(app::Of(TodayPanel(), v::version)) == "today" &&
                                !DayButton("forward").undefined() &&
                                qf::Length(app::Of(TodayPanel(), v::area_drawn)) == 1;
                     },
                     nullptr, kCeilingSteps, "the today page"});
    // Where the marker stands by the time of day, and what the frame holds there and beside it.
    auto look = [folder](const char* day) {
        return Scenario{[] { PushMotion(3, 3); }, nullptr,
                        [folder, day](Probe& p) {
                            qf::Ctx c = C();
                            const V panel = TodayPanel(), block = At(app::Of(panel, v::area_drawn), 0);
                            const double w = app::Num(app::Of(panel, v::w)), E = app::Num(G(v::event_height_max));
                            const double t0 = app::Num(At(block, 6)), t1 = app::Num(At(block, 7));
                            const V now = app::bi::date_current_datetime(c);
                            const double f = app::Num(app::bi::date_get_hour(c, now)) / 24 +
                                             app::Num(app::bi::date_get_minute(c, now)) / 1440 - t0 / 1440;
                            const int x = int(app::Num(app::Of(panel, v::x)) + std::floor(w * f * 1440 / (t1 - t0)));
                            const int y = int(app::Num(app::Of(panel, v::y)) + app::Num(At(block, 3)) + E * 0.8);
                            p.Put(std::string(day) + " entries", V(Entries().c_str()));
                            p.Put(std::string(day) + " marker", V(FramePixels(c, {{x, y}}).c_str()));
                            p.Put(std::string(day) + " beside", V(FramePixels(c, {{x + int(E), y}}).c_str()));
                            const std::string file = std::string("schedule_") + day + ".png";
                            surfaceSave(c, FrameSurface(c), file.c_str());
                            if (const char* keep = std::getenv("QF_TEST_FRAMES"))
                                std::filesystem::copy_file(SaveFile(folder, file), std::string(keep) + "/" + file,
                                                           std::filesystem::copy_options::overwrite_existing);
                        },
                        10};
    };
    steps.push_back(look("today"));
    Click(steps, "forward", "forward");
    steps.push_back(look("tomorrow"));
    Click(steps, "backward", "back");
    Click(steps, "backward", "back again");
    steps.push_back(look("yesterday"));
    steps.push_back({nullptr, nullptr, [](Probe& p) { p.Put("accent", V(Hex(app::Num(G(v::accent))).c_str())); }, 1});
    Launch run = BoxFontRun();
    run.clockSeconds = kDashboardClock;
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("today entries"), "Now");
    EXPECT_EQ(r.First("tomorrow entries"), "After");
    EXPECT_EQ(r.First("yesterday entries"), "Before");
    const std::string accent = r.First("accent");
    EXPECT_EQ(r.First("today marker"), accent);
    EXPECT_NE(r.First("today beside"), accent);
    EXPECT_NE(r.First("tomorrow marker"), accent);
    EXPECT_NE(r.First("yesterday marker"), accent);
}
