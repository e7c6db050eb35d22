// The side panel in the view rooms, driven by pushed mouse events: its rows and add buttons per
// room and account, the visibility checkboxes with their right, the fold button, its pixels, and
// that visits of the rooms leave no surface behind.
#include "PlannerFixture.h"
#include "InputScene.h"
#include "WidgetPixels.h"

#include <filesystem>

using namespace planner_test;
using app::At;
using app::G;

namespace {
qf::Ctx C() {
    return Controller();
}
const V kPanel(app::ob_calendar_course_selector);

V Panel(const qf::Var& field) {
    return app::Of(kPanel, field);
}
bool PanelShows() {
    return app::bi::instance_exists(C(), app::ob_calendar_course_selector).truthy();
}
// An account in use with the given rights (all ten), its store, a course and a subscribed feed.
void OpenAccount(bool student, bool rights) {
    V entry = qf::NewArray();
    const V slots[] = {V(true), V("Ann"), V(student), V("ann@x.org"), V("pw"), V(true)};
    for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
    V accounts = qf::NewArray();
    qf::SetIndex(accounts, 0, entry);
    app::SetG(v::accounts, accounts);
    qf::Ctx c = C();
    if (!app::bi::instance_exists(c, app::ob_persistent_events).truthy())
        app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_persistent_events);
    V permissions = qf::NewArray();
    for (int i = 0; i < 10; ++i) qf::SetIndex(permissions, i, V(rights));
    app::SetG(v::permissions, permissions);
    V course = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_course);
    app::SetOf(course, v::course_name, "Biology");
    app::SetOf(course, v::unique_id, "bio1");
    V feed = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_calendar);
    app::SetOf(feed, v::name, "Feed");
    app::SetOf(feed, v::unique_id, "feed1");
    app::SetOf(feed, v::google, true);
    // A private calendar of the account is no row of its own.
    V own = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_calendar);
    app::SetOf(own, v::name, "Mine");
}
// The rooms start a student's dashboard visit by sending the student on: the dashboard is entered
// as a teacher and the account kind put back once it shows.
Scenario Enter(int room, bool student, bool rights) {
    return {[room, student, rights] {
                OpenAccount(student && room != app::RoomDashboard, rights);
                app::bi::room_goto(C(), room);
            },
            [room] { return app::CurrentRoom(C()) == V(room) && PanelShows(); }, nullptr, kCeilingSteps,
            "the room to show"};
}
std::string Names() {
    std::string out;
    const V list = Panel(v::list);
    for (int i = 0; i < qf::Length(list); ++i) out += app::Text(At(At(list, i), 0)) + ";";
    return out;
}
std::string Button(const V& id) {
    if (!app::bi::instance_exists(C(), id).truthy()) return "none";
    return app::Text(app::Of(id, v::text)) + (app::Is(app::Of(id, v::disabled)) ? " (off)" : "");
}
// The centre of a row's widget, in room coordinates.
std::pair<int, int> CentreOf(const qf::Var& widgets, int row) {
    const V id = At(Panel(widgets), row);
    return {int(app::Num(app::Of(id, v::x)) + app::Num(app::Of(id, v::w)) / 2),
            int(app::Num(app::Of(id, v::y)) + app::Num(app::Of(id, v::h)) / 2)};
}
// A click pushed as the user gives it: the pointer there with the button down, then up.
void AddClick(std::vector<Scenario>& steps, std::function<std::pair<int, int>()> at) {
    steps.push_back({[at] {
                         const auto [x, y] = at();
                         PushMotion(x, y);
                         PushButton(true, x, y);
                     },
                     nullptr, nullptr, 1});
    steps.push_back({[at] {
                         const auto [x, y] = at();
                         PushButton(false, x, y);
                     },
                     nullptr, nullptr, 3});
}
int LiveSurfaces() {
    qf::Builtin<> surfaceExists{"surface_exists"};
    int n = 0;
    for (int id = 0; id < 4096; ++id) n += surfaceExists(C(), id).truthy() ? 1 : 0;
    return n;
}
} // namespace

TEST_F(PlannerTest, ThePanelListsItsRowsAndAddButtonsByRoomAndAccount) {
    struct Case {
        int room;
        bool student, rights;
        const char* names;
        const char* addCourse;
        const char* addCalendar;
        const char* addStudent;
    };
    const Case cases[] = {
        {app::RoomMonth, false, false, "No School Events;Notes;Biology;Feed;", "Add Course Template|Add Course...",
         "Add Private Calendar|Add Calendar...", "none"},
        {app::RoomYear, true, false, "No School Events;Notes;Biology;Feed;", "Add Course (off)", "Add Calendar (off)",
         "none"},
        {app::RoomDays, true, true, "No School Events;Notes;Biology;Feed;", "Add Course", "Add Calendar", "none"},
        {app::RoomDashboard, false, false, "", "none", "none", "Add Student"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.room);
        m_saveArea = TempFolder("save"); // each case starts from an empty account folder
        Launch run = NewRun();
        run.hook = Play({Enter(k.room, k.student, k.rights),
                         {nullptr, nullptr,
                          [](Probe& p) {
                              p.Put("names", Names());
                              p.Put("course", Button(Panel(v::add_course_id)));
                              p.Put("calendar", Button(Panel(v::add_calendar_id)));
                              p.Put("student", Button(Panel(v::add_student_id)));
                              p.Put("widgets", std::to_string(qf::Length(Panel(v::visible_id))) + " " +
                                                   std::to_string(qf::Length(Panel(v::settings_id))));
                              std::string courses;
                              qf::Ctx cc = C();
                              for (qf::With w(cc, V(app::ob_course)); w.next();)
                                  courses += app::Text(app::bi::string(cc, app::M(cc, v::unique_id))) + ";";
                              p.Put("courses", courses);
                              p.Put("menu", Button(Panel(v::menu_id)));
                              std::string orders;
                              const V list = Panel(v::list);
                              for (int i = 0; i < qf::Length(list); ++i)
                                  orders +=
                                      app::Text(app::bi::string(C(), app::Of(At(At(list, i), 2), v::order))) + ";";
                              p.Put("orders", orders);
                          },
                          2}});
        Result r = RunPlanner(run);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.First("names"), k.names) << r.First("courses");
        EXPECT_NE((std::string("|") + k.addCourse + "|").find("|" + r.First("course") + "|"), std::string::npos)
            << r.First("course");
        EXPECT_NE((std::string("|") + k.addCalendar + "|").find("|" + r.First("calendar") + "|"), std::string::npos)
            << r.First("calendar");
        EXPECT_EQ(r.First("student"), k.addStudent);
        const int rows = k.room == app::RoomDashboard ? 0 : 4;
        EXPECT_EQ(r.First("widgets"), std::to_string(rows) + " " + std::to_string(rows));
        EXPECT_EQ(r.First("menu"), "");
        // With nothing stored, the rows keep the order they were built in.
        // With nothing stored, only the two built-in calendars are placed.
        EXPECT_EQ(r.First("orders"), rows ? "0;1;-1;-1;" : "");
    }
}

TEST_F(PlannerTest, AClickOnARowsCheckboxHidesItsEntryUnlessAStudentMayNot) {
    for (const bool mayNot : {false, true}) {
        SCOPED_TRACE(mayNot);
        m_saveArea = TempFolder("save");
        Launch run = NewRun();
        std::vector<Scenario> steps{Enter(app::RoomMonth, mayNot, false)};
        AddClick(steps, [] { return CentreOf(v::visible_id, 1); });
        steps.push_back({nullptr, nullptr,
                         [](Probe& p) {
                             const V notes = At(At(Panel(v::list), 1), 2);
                             p.Put("shown", app::Of(notes, v::show));
                             p.Put("ticked", app::Of(At(Panel(v::visible_id), 1), v::value));
                             p.Put("course shown", app::Of(At(At(Panel(v::list), 2), 2), v::show));
                         },
                         2});
        run.hook = Play(steps);
        Result r = RunPlanner(run);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.First("shown"), mayNot ? "1" : "0");
        EXPECT_EQ(r.First("ticked"), mayNot ? "1" : "0");
        EXPECT_EQ(r.First("course shown"), "1");
        const std::string ccs = ReadFile(SaveFile(m_saveArea, "ann@x.org/ccs.info"));
        if (mayNot)
            EXPECT_EQ(ccs.find("\"visible\""), std::string::npos) << ccs;
        else
            EXPECT_NE(ccs.find("\"visible\":[true,false,true,true]"), std::string::npos) << ccs;
    }
}

TEST_F(PlannerTest, TheFoldButtonHidesAndShowsThePanel) {
    Launch run = NewRun();
    std::vector<Scenario> steps{Enter(app::RoomMonth, false, false)};
    auto menu = [] {
        const V id = Panel(v::menu_id);
        return std::pair<int, int>{int(app::Num(app::Of(id, v::x)) + 5), int(app::Num(app::Of(id, v::y)) + 5)};
    };
    steps.push_back({nullptr, nullptr, [](Probe& p) { p.Put("shown 0", G(v::calendar_course_selector_show)); }, 1});
    AddClick(steps, menu);
    steps.push_back({nullptr, nullptr,
                     [](Probe& p) {
                         p.Put("shown 1", G(v::calendar_course_selector_show));
                         p.Put("x 1", app::bi::string(C(), Panel(v::x)));
                     },
                     1});
    AddClick(steps, menu);
    steps.push_back({nullptr, nullptr,
                     [](Probe& p) {
                         p.Put("shown 2", G(v::calendar_course_selector_show));
                         p.Put("x 2", app::bi::string(C(), Panel(v::x)));
                     },
                     1});
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("shown 0"), "1");
    EXPECT_EQ(r.First("shown 1"), "0");
    EXPECT_EQ(r.First("shown 2"), "1");
    EXPECT_LT(std::stod(r.First("x 1")), 0);
    EXPECT_EQ(r.First("x 2"), "5");
}

// The band and the rows: a row under the pointer is filled with the accent at twice the highlight
// over the tinted background; the other rows show the tint alone.
TEST_F(PlannerTest, ThePanelTintsItsBandAndHighlightsTheRowUnderThePointer) {
    Launch run = BoxFontRun();
    const std::string folder = m_saveArea;
    std::vector<Scenario> steps{Enter(app::RoomMonth, false, false)};
    // The pointer on row 2, in the middle of the row (between the checkbox and the settings button).
    auto middle = [](int row) {
        const V x = Panel(v::x), y = Panel(v::y), w = Panel(v::w), ih = Panel(v::item_height);
        return std::pair<int, int>{int(app::Num(x) + app::Num(w) / 2),
                                   int(app::Num(y) + app::Num(ih) * (row + 0.5) + app::Num(Panel(v::draw_y_offset)))};
    };
    steps.push_back({[middle] {
                         const auto [x, y] = middle(2);
                         PushMotion(x, y);
                     },
                     nullptr, nullptr, 4});
    steps.push_back({nullptr, nullptr,
                     [middle, folder](Probe& p) {
                         qf::Ctx c = C();
                         const double H = app::Num(G(v::alpha_highlight));
                         const int primary = app::Num(G(v::primary)), accent = app::Num(G(v::accent));
                         auto mix = [](int a, int b, double t) {
                             int out = 0;
                             for (int shift = 0; shift < 24; shift += 8) {
                                 const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
                                 out |= int(ca + (cb - ca) * t + 0.5) << shift;
                             }
                             return out;
                         };
                         // The surface keeps the alpha its fills leave (each fill blends alpha
                         // as it blends colour), so the lit row shows over the band by that alpha.
                         const double a1 = H * H + (1 - H), a2 = 4 * H * H + a1 * (1 - 2 * H);
                         const int tint = mix(primary, accent, H), lit = mix(tint, mix(tint, accent, 2 * H), a2);
                         const V surface = FrameSurface(c);
                         // The text sits at the row's left; its middle is clear of glyphs 20
                         // pixels in from the right where no button shows on a plain row.
                         const auto [hx, hy] = middle(2);
                         const auto [px, py] = middle(3);
                         const int band = app::Num(Panel(v::x)) - 3;
                         p.Put("lit", Near(PixelOf(c, surface, hx + 20, hy - 12), lit, 6)
                                          ? "yes"
                                          : Hex(PixelOf(c, surface, hx + 20, hy - 12)) + " not " + Hex(lit));
                         p.Put("plain", Near(PixelOf(c, surface, px + 20, py - 12), tint, 6)
                                            ? "yes"
                                            : Hex(PixelOf(c, surface, px + 20, py - 12)) + " not " + Hex(tint));
                         p.Put("band", Near(PixelOf(c, surface, band, hy), tint, 3)
                                           ? "yes"
                                           : Hex(PixelOf(c, surface, band, hy)) + " not " + Hex(tint));
                         p.Put("button 2", app::Of(At(Panel(v::settings_id), 2), v::disabled));
                         p.Put("button 3", app::Of(At(Panel(v::settings_id), 3), v::disabled));
                         surfaceSave(c, surface, (folder + "/side_panel.png").c_str());
                     },
                     1});
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("lit"), "yes");
    EXPECT_EQ(r.First("plain"), "yes");
    EXPECT_EQ(r.First("band"), "yes");
    EXPECT_EQ(r.First("button 2"), "0");
    EXPECT_EQ(r.First("button 3"), "1");
}

TEST_F(PlannerTest, VisitsOfTheViewRoomsLeaveNoPanelSurfaceBehind) {
    Launch run = NewRun();
    run.maxSteps = 4000;
    std::vector<Scenario> steps{Enter(app::RoomMonth, false, false)};
    steps.push_back({nullptr, nullptr, [](Probe& p) { p.Put("before", std::to_string(LiveSurfaces())); }, 2});
    const int rooms[] = {app::RoomDays, app::RoomDashboard, app::RoomMonth};
    for (int visit = 0; visit < 21; ++visit) {
        const int room = rooms[visit % 3];
        steps.push_back({[room] { app::bi::room_goto(C(), room); },
                         [room] { return app::CurrentRoom(C()) == V(room) && PanelShows(); }, nullptr, kCeilingSteps,
                         "the next room"});
        steps.push_back({nullptr, nullptr, nullptr, 2});
    }
    steps.push_back({nullptr, nullptr, [](Probe& p) { p.Put("after", std::to_string(LiveSurfaces())); }, 2});
    run.hook = Play(steps);
    Result r = RunPlanner(run, 300);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("after"), r.First("before"));
}
