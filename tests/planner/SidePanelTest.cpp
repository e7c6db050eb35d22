// The side panel in the view rooms, driven by pushed mouse events: its rows and add buttons per
// room and account, the visibility checkboxes with their right, the fold button, its pixels, and
// that visits of the rooms leave no surface behind.
//
// Sections:
//   Rows, checkboxes, fold button, band and row pixels, room visits
//   The settings pop-up: its widgets per entry, its actions, the student pop-up
//   Dragging rows; a narrow room's pop-up and its colour picker
//   Overflow: the scrollbar, the wheel, the rows in view
#include "PanelScene.h"
#include "WidgetPixels.h"

#include "app/server/Protocol.h"
#include "app/ui/TextEntry.h"

#include <cmath>
#include <filesystem>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace side_panel_tests {

using namespace planner_test;
using namespace planner_test::panel_scene;
using app::At;
using app::G;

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
                             p.Put("stored at the click", ReadFile(std::string(std::getenv("XDG_DATA_HOME")) +
                                                                   "/Tidewell/ann@x.org/ccs.info"));
                         },
                         2});
        run.hook = Play(steps);
        Result r = RunPlanner(run);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.First("shown"), mayNot ? "1" : "0");
        EXPECT_EQ(r.First("ticked"), mayNot ? "1" : "0");
        EXPECT_EQ(r.First("course shown"), "1");
        // A refused click stores nothing; an accepted one stores the rows at once.
        const std::string atClick = r.First("stored at the click");
        if (mayNot)
            EXPECT_EQ(atClick.find("\"visible\""), std::string::npos) << atClick;
        else
            EXPECT_NE(atClick.find("\"visible\":[true,false,true,true]"), std::string::npos) << atClick;
        // The run's end in the view stores the rows as they are shown.
        const std::string ccs = ReadFile(SaveFile(m_saveArea, "ann@x.org/ccs.info"));
        EXPECT_NE(ccs.find(mayNot ? "\"visible\":[true,true,true,true]" : "\"visible\":[true,false,true,true]"),
                  std::string::npos)
            << ccs;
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

namespace {
constexpr int kNearBlack = 0x101810;
} // namespace
// A row whose colour is near black (a student's may be): in the dark theme its checkbox's outline
// still stands out against the box (a contrast of 3 or more), in a lighter form of that colour;
// in the light theme the box keeps the row's own colour.
TEST_F(PlannerTest, ARowsCheckboxStandsOutInTheDarkThemeWhateverItsColour) {
    Launch run = BoxFontRun();
    std::vector<Scenario> steps{Enter(app::RoomMonth, false, false)};
    for (bool dark : {false, true}) {
        const std::string theme = dark ? "dark" : "light";
        steps.push_back({[dark] {
                             qf::Ctx c = C();
                             app::SetG(v::dark_mode, dark);
                             qf::CallScript(c, &qfl_Script_sc_dark_mode);
                             const V record = At(At(Panel(v::list), 2), 2);
                             app::SetOf(record, v::color, kNearBlack);
                             app::SetOf(record, v::show, false);
                             for (qf::With w(c, kPanel); w.next();) app::bi::event_user(c, 0);
                             app::SetOf(kPanel, v::update, true);
                             PushMotion(5, 5);
                         },
                         nullptr,
                         [theme](Probe& p) {
                             qf::Ctx c = C();
                             const V box = At(Panel(v::visible_id), 2);
                             const int x = int(app::Num(app::Of(box, v::x))), y = int(app::Num(app::Of(box, v::y)));
                             const int side = int(app::Num(app::Of(box, v::h)));
                             const int fill = PixelOf(c, FrameSurface(c), x + side / 2, y + side / 2);
                             const int ink = InkOn(c, FrameSurface(c), x, y, side, side, fill);
                             p.Put(theme + " contrast", V(Contrast(ink, fill)));
                             p.Put(theme + " own colour", V(app::Of(box, v::color_accent) == V(kNearBlack)));
                         },
                         4});
    }
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("light own colour"), "1");
    EXPECT_EQ(r.First("dark own colour"), "0");
    EXPECT_GE(std::stod(r.First("dark contrast")), 3.0);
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

// The settings pop-up of each kind of entry, opened by a click on the row's settings button: which
// widgets it shows, the edit button's caption, its height, and that it lies inside the room.
TEST_F(PlannerTest, ThePopupShowsTheWidgetsThatApplyToItsEntry) {
    struct Case {
        int room;
        bool student, rights;
        int row;
        const char* edit;   // caption, "(off)" when hidden
        const char* remove; // "on" or "off"
        bool tall;          // P.h + HM + 15 (edit shown) against P.h + 2 EH + 5
    };
    const Case cases[] = {
        {app::RoomMonth, false, false, 1, "Share/Edit (off)", "off", false}, // a built-in calendar
        {app::RoomMonth, false, false, 2, "Share/Edit", "off", true},        // a course of a teacher
        {app::RoomMonth, false, false, 3, "Share/Edit (off)", "on", false},  // a subscribed feed
        {app::RoomYear, true, false, 2, "Edit (off)", "off", false},         // a student without rights
        {app::RoomYear, true, false, 3, "Edit (off)", "off", false},
        {app::RoomDays, true, true, 2, "Edit", "off", true}, // a student who may edit courses
        {app::RoomDays, true, true, 3, "Edit (off)", "on", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.room) + " row " + std::to_string(k.row));
        m_saveArea = TempFolder("save");
        Launch run = NewRun();
        std::vector<Scenario> steps{Enter(k.room, k.student, k.rights)};
        OpenPopup(steps, k.row);
        steps.push_back(
            {nullptr, nullptr,
             [](Probe& p) {
                 p.Put("selected", app::bi::string(C(), Panel(v::selected)));
                 p.Put("edit", Button(Popup(v::ob_edit_id)));
                 p.Put("remove", std::string(app::Is(app::Of(Popup(v::ob_delete_id), v::disabled)) ? "off" : "on"));
                 p.Put("minimize", Button(Popup(v::ob_checkbox_id)));
                 p.Put("name", app::Of(Popup(v::ob_name_id), v::disabled));
                 const double ph = app::Num(app::Of(Popup(v::ob_color_picker_id), v::h));
                 const double eh = app::Num(G(v::event_height_max)), hm = app::Num(G(v::height_mid));
                 const double h = app::Num(Popup(v::h));
                 p.Put("height", std::string(h == ph + hm + 15 ? "tall" : h == ph + 2 * eh + 5 ? "short" : "other"));
                 const double right = app::Num(Popup(v::x)) + app::Num(Popup(v::w));
                 const double bottom = app::Num(Popup(v::y)) + h;
                 p.Put("inside", V(right <= app::Num(qf::BuiltinGet(C(), v::room_width)) - 5 &&
                                   bottom <= app::Num(qf::BuiltinGet(C(), v::room_height)) - 5));
             },
             2});
        run.hook = Play(steps);
        Result r = RunPlanner(run);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        ASSERT_EQ(r.First("gave up"), "<none>");
        EXPECT_EQ(r.First("selected"), std::to_string(k.row));
        EXPECT_EQ(r.First("edit"), k.edit);
        EXPECT_EQ(r.First("remove"), k.remove);
        EXPECT_EQ(r.First("minimize"), "Minimize");
        EXPECT_EQ(r.First("name"), "1"); // outside the dashboard the name field neither shows nor takes input
        EXPECT_EQ(r.First("height"), k.tall ? "tall" : "short");
        EXPECT_EQ(r.First("inside"), "1");
    }
}

// What the pop-up's widgets do: "Minimize" on a course, a press outside, the course editor opened
// for a course, and a subscribed feed removed here and on the server.
TEST_F(PlannerTest, ThePopupMinimisesEditsRemovesAndClosesOnAPressOutside) {
    Launch run = NewRun();
    run.maxSteps = 4000;
    std::vector<Scenario> steps{Enter(app::RoomMonth, false, false)};
    // Minimise the course, then close the pop-up by a press on the room away from it.
    OpenPopup(steps, 2);
    AddClick(steps, [] { return PopupWidget(v::ob_checkbox_id); });
    steps.push_back({nullptr, nullptr,
                     [](Probe& p) {
                         const V course = At(At(Panel(v::list), 2), 2);
                         p.Put("bars", app::Of(course, v::bars_only));
                         p.Put("height is bar",
                               V(app::Of(course, v::event_height) == app::Of(course, v::event_height_bar)));
                     },
                     2});
    AddClick(steps, [] { return std::pair<int, int>{900, 600}; });
    steps.push_back({nullptr, nullptr,
                     [](Probe& p) {
                         p.Put("closed", V(!PopupShows()));
                         p.Put("selected after close", app::bi::string(C(), Panel(v::selected)));
                     },
                     2});
    // Remove the subscribed feed: its row, widgets and record go, the server is asked to remove it.
    OpenPopup(steps, 3);
    AddClick(steps, [] { return PopupWidget(v::ob_delete_id); });
    steps.push_back({nullptr, [] { return RepliesHandled(); },
                     [](Probe& p) {
                         p.Put("names after remove", Names());
                         p.Put("widgets after remove", std::to_string(qf::Length(Panel(v::visible_id))) + " " +
                                                           std::to_string(qf::Length(Panel(v::settings_id))));
                         std::string feeds;
                         qf::Ctx c = C();
                         for (qf::With w(c, V(app::ob_calendar)); w.next();)
                             feeds += app::Text(app::bi::string(c, app::M(c, v::unique_id))) + ";";
                         p.Put("calendars", feeds);
                         p.Put("removed closed", V(!PopupShows()));
                     }});
    // Edit the course: the course room opens with its title and the panel's courses.
    OpenPopup(steps, 2);
    AddClick(steps, [] { return PopupWidget(v::ob_edit_id); });
    steps.push_back({nullptr, [] { return app::CurrentRoom(C()) == V(app::RoomCourse); },
                     [](Probe& p) {
                         const V controller(app::ob_persistent);
                         p.Put("title", app::Of(controller, v::window_title));
                         p.Put("courses", std::to_string(qf::Length(app::Of(controller, v::list_of_courses_in_order))));
                         p.Put("new", app::Of(controller, v::new_course));
                     },
                     kCeilingSteps, "the course room"});
    run.hook = Play(steps);
    Result r = RunPlanner(run, 300);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("bars"), "1");
    EXPECT_EQ(r.First("height is bar"), "1");
    EXPECT_EQ(r.First("closed"), "1");
    EXPECT_EQ(r.First("selected after close"), "-1");
    EXPECT_EQ(r.First("names after remove"), "No School Events;Notes;Biology;");
    EXPECT_EQ(r.First("widgets after remove"), "3 3");
    EXPECT_EQ(r.First("calendars").find("feed1"), std::string::npos) << r.First("calendars");
    EXPECT_EQ(r.First("removed closed"), "1");
    EXPECT_EQ(r.First("title"), "Course Editor: Biology");
    EXPECT_EQ(r.First("courses"), "1");
    EXPECT_EQ(r.First("new"), "0");
    bool asked = false;
    for (const std::string& line : Log()) asked = asked || line.find("remove") != std::string::npos;
    EXPECT_TRUE(asked) << "no remove request reached the server";
}

// Dragging a row: it trades places with the row its centre reaches, the records' order follows
// and is stored at the release; a student without the right moves nothing.
TEST_F(PlannerTest, ADragReordersTheRowsUnlessAStudentMayNot) {
    for (const bool mayNot : {false, true}) {
        SCOPED_TRACE(mayNot);
        m_saveArea = TempFolder("save");
        Launch run = NewRun();
        std::vector<Scenario> steps{Enter(app::RoomMonth, mayNot, false)};
        // Press on row 1 (left of the middle, clear of the settings button), move down a row and a
        // quarter in small steps (the centre passes one row boundary), release.
        steps.push_back({[] {
                             const auto [x, y] = RowMiddle(1);
                             PushMotion(x - 30, y);
                             PushButton(true, x - 30, y);
                         },
                         nullptr, nullptr, 2});
        for (int k = 1; k <= 5; ++k)
            steps.push_back({[k] {
                                 const auto [x, y] = RowMiddle(1);
                                 const int ih = int(app::Num(Panel(v::item_height)));
                                 PushMotion(x - 30, y + k * ih / 4);
                             },
                             nullptr, nullptr, 2});
        steps.push_back(
            {nullptr, nullptr, [](Probe& p) { p.Put("while", app::bi::string(C(), Panel(v::dragging))); }, 1});
        steps.push_back({[] {
                             const auto [x, y] = RowMiddle(1);
                             const int ih = int(app::Num(Panel(v::item_height)));
                             PushButton(false, x - 30, y + 5 * ih / 4);
                         },
                         nullptr, nullptr, 3});
        steps.push_back({nullptr, nullptr,
                         [](Probe& p) {
                             p.Put("names", Names());
                             std::string orders;
                             const V list = Panel(v::list);
                             for (int i = 0; i < 2; ++i)
                                 orders +=
                                     app::Text(app::bi::string(C(), app::Of(At(At(list, i + 1), 2), v::order))) + ";";
                             p.Put("orders", orders);
                             p.Put("dragging", app::bi::string(C(), Panel(v::dragging)));
                             p.Put("selected", app::bi::string(C(), Panel(v::selected)));
                         },
                         2});
        run.hook = Play(steps);
        Result r = RunPlanner(run);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.First("while"), mayNot ? "0" : "1");
        EXPECT_EQ(r.First("names"),
                  mayNot ? "No School Events;Notes;Biology;Feed;" : "No School Events;Biology;Notes;Feed;");
        EXPECT_EQ(r.First("orders"), mayNot ? "1;-1;" : "1;2;");
        EXPECT_EQ(r.First("dragging"), "0");
        EXPECT_EQ(r.First("selected"), "-1");
    }
}

namespace {
// A teacher's student with its row in the dashboard's panel, as the download of the students
// leaves it.
Scenario StudentRow(const char* name, const char* username, const std::string& password = "spw") {
    return {[name, username, password] {
                V student = app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_student);
                app::SetOf(student, v::name, name);
                app::SetOf(student, v::username, username);
                app::SetOf(student, v::password, password.c_str());
                qf::Ctx c = C();
                for (qf::With w(c, kPanel); w.next();) app::bi::event_user(c, 1);
            },
            [] { return qf::Length(Panel(v::list)) == 1; }, nullptr, 60, "the student's row"};
}
std::string Teacher() {
    return app::Text(At(At(G(v::accounts), 0), 3)) + " " +
           app::Text(app::bi::string(C(), G(v::loaded_student_from_teacher)));
}
} // namespace

// A student's pop-up in the dashboard: an emptied name gives the user name after its "#", the
// delete button asks first, and "View/Edit" opens the student's account for the teacher.
TEST_F(PlannerTest, TheStudentPopupRenamesAsksAndOpensTheStudentsAccount) {
    Launch run = NewRun();
    std::vector<Scenario> steps{Enter(app::RoomDashboard, false, false), StudentRow("Kid", "class1#kid@x.org")};
    OpenPopup(steps, 0);
    steps.push_back({nullptr, nullptr,
                     [](Probe& p) {
                         p.Put("edit", Button(Popup(v::ob_edit_id)));
                         p.Put("minimize off", app::Of(Popup(v::ob_checkbox_id), v::disabled));
                         p.Put("name", app::Of(Popup(v::ob_name_id), v::text_actual));
                     },
                     1});
    // The name emptied: a click into the field, everything selected and deleted.
    AddClick(steps, [] { return PopupWidget(v::ob_name_id); });
    for (const Stroke& k : {Press(kKeyA, false, true), Press(kKeyBackspace)}) {
        steps.push_back({[k] { StrokeDown(k); }, nullptr, nullptr, 1});
        steps.push_back({[k] { StrokeUp(k); }, nullptr, nullptr, 2});
    }
    steps.push_back({nullptr, nullptr, [](Probe& p) { p.Put("renamed", At(At(Panel(v::list), 0), 0)); }, 1});
    // Delete asks; "No" leaves the student and the pop-up.
    AddClick(steps, [] { return PopupWidget(v::ob_delete_id); });
    steps.push_back({nullptr, nullptr,
                     [](Probe& p) {
                         std::string asked;
                         qf::Ctx c = C();
                         for (qf::With w(c, V(app::ob_window_question)); w.next();)
                             asked += app::Text(app::M(c, v::type)) + " " +
                                      app::Text(app::bi::string(c, app::M(c, v::selected_temp)));
                         p.Put("asked", asked);
                         p.Put("popup under it", V(PopupShows()));
                     },
                     2});
    steps.push_back({[] { app::bi::instance_destroy(C(), app::ob_window_question); }, nullptr, nullptr, 2});
    // "View/Edit": the student's account opens in the teacher's hands.
    AddClick(steps, [] { return PopupWidget(v::ob_edit_id); });
    steps.push_back({nullptr, [] { return app::Is(G(v::loaded_student_from_teacher)); },
                     [](Probe& p) {
                         p.Put("now", Teacher());
                         p.Put("teacher kept", G(v::loaded_teacher_username));
                     },
                     kCeilingSteps, "the student's account"});
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("edit"), "View/Edit");
    EXPECT_EQ(r.First("minimize off"), "1");
    EXPECT_EQ(r.First("name"), "Kid");
    EXPECT_EQ(r.First("renamed"), "kid@x.org");
    EXPECT_EQ(r.First("asked"), "delete student 0");
    EXPECT_EQ(r.First("popup under it"), "1");
    EXPECT_EQ(r.First("now"), "class1#kid@x.org 1");
    EXPECT_EQ(r.First("teacher kept"), "ann@x.org");
    EXPECT_TRUE(std::filesystem::exists(SaveFile(m_saveArea, "class1#kid@x.org/noaccess.txt")));
}

namespace {
// True once a notice whose title holds `title` is open.
bool Noticed(const char* title) {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_window_statement)); w.next();)
        if (app::Text(app::bi::string(c, app::M(c, v::title))).find(title) != std::string::npos) return true;
    return false;
}
} // namespace

// A teacher working in a student's planner publishes and deletes a library course as the teacher:
// the server takes the teacher's own identity, sent beside the student's, and would take the
// student's alone for the student's own courses only.
TEST_F(PlannerTest, ATeacherInAStudentsPlannerChangesTheLibraryAsTheTeacher) {
    ServerAccount("ann@x.org", "pwpwpw");
    ASSERT_TRUE(m_server->Storage().SetTeacher("ann@x.org"));
    std::string password;
    ASSERT_EQ(m_server->Storage().CreateStudent("class1#kid@x.org", "ann@x.org", "", password),
              testserver::Store::Created::kDone);
    Launch run = NewRun();
    std::vector<Scenario> steps{{[] {
                                     OpenAccount(false, false);
                                     V teacher = At(G(v::accounts), 0);
                                     qf::SetIndex(teacher, 4, "pwpwpw");
                                     app::bi::room_goto(C(), app::RoomDashboard);
                                 },
                                 [] { return app::CurrentRoom(C()) == V(app::RoomDashboard) && PanelShows(); }, nullptr,
                                 kCeilingSteps, "the dashboard"},
                                StudentRow("Kid", "class1#kid@x.org", password)};
    OpenPopup(steps, 0);
    AddClick(steps, [] { return PopupWidget(v::ob_edit_id); });
    steps.push_back({nullptr, [] { return app::Is(G(v::loaded_student_from_teacher)); }, nullptr, kCeilingSteps,
                     "the student's account"});
    const auto student = [] {
        const V account = At(G(v::accounts), 0);
        return app::Cat(At(account, 3), "(", At(account, 4), ")");
    };
    steps.push_back({[student] {
                         qf::Ctx c = C();
                         app::Post(c, app::kPathLibrary,
                                   app::Body_upload_course_files(c, "lib1", "Bio", "d", G(v::loaded_teacher_username),
                                                                 student(), "{}", ""));
                     },
                     [] { return Noticed(" published"); }, nullptr, kCeilingSteps, "the course published"});
    steps.push_back({[student] {
                         qf::Ctx c = C();
                         app::bi::instance_destroy(c, app::ob_window_statement);
                         app::Post(c, app::kPathLibrary, app::Body_delete_course(c, "lib1.course", student()));
                     },
                     [] { return Noticed("Delete from library"); }, nullptr, kCeilingSteps, "the course deleted"});
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    EXPECT_FALSE(m_server->Storage().HasCourse("lib1.course"));
    std::string published;
    for (const std::string& request : Requests())
        if (request.find("action=upload_course_files") != std::string::npos) published = request;
    EXPECT_NE(published.find("&account=ann@x.org&identity=class1#kid@x.org(" + password +
                             ")&teacher_identity=ann@x.org(pwpwpw)&"),
              std::string::npos)
        << published;
}

// A user name that is no account name never becomes a folder (neither by "View/Edit" nor by the
// teacher's calendar sent to every student): "View/Edit" changes nothing, and the teacher's account
// and records stay.
TEST_F(PlannerTest, AStudentWhoseNameIsNoAccountNameIsNotOpened) {
    Launch run = NewRun();
    std::vector<Scenario> steps{Enter(app::RoomDashboard, false, false), StudentRow("Bad", "../x@y.org")};
    OpenPopup(steps, 0);
    AddClick(steps, [] { return PopupWidget(v::ob_edit_id); });
    steps.push_back({nullptr, nullptr,
                     [](Probe& p) {
                         p.Put("now", Teacher());
                         p.Put("teacher", G(v::loaded_teacher_username));
                         p.Put("store", V(app::Is(app::bi::instance_exists(C(), app::ob_persistent_events))));
                         p.Put("students", V(app::bi::instance_number(C(), app::ob_student)));
                     },
                     5});
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("now"), "ann@x.org 0");
    EXPECT_EQ(r.First("teacher"), "");
    EXPECT_EQ(r.First("store"), "1");
    EXPECT_EQ(r.First("students"), "1");
    std::string made;
    for (const auto& e : std::filesystem::recursive_directory_iterator(SaveFile(m_saveArea, "")))
        made += e.path().string() + "\n";
    EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "x@y.org"))) << made;
}

// On a narrow window the panel spans the room, so the pop-up of a row, opened at the pointer on
// the row's settings button, would reach past the room's right edge: it is moved left to end 5
// pixels inside, its widgets with it. Dragging along the colour picker's hue bar recolours the
// entry and its row's checkbox at every frame of the drag; the release stores the colour in the
// panel's settings file.
TEST_F(PlannerTest, ANarrowRoomsPopupStaysInsideAndItsPickerRecoloursTheEntryWhileDragged) {
    static qf::Builtin<> windowSetSize{"window_set_size"};
    Launch run = NewRun();
    std::vector<Scenario> steps{Enter(app::RoomMonth, false, false)};
    steps.push_back({[] {
                         windowSetSize(C(), 480, 700);
                         app::SetOf(At(At(Panel(v::list), 2), 2), v::color, 255); // red: the picker starts at hue 0
                     },
                     [] { return app::Num(qf::BuiltinGet(C(), v::room_width)) == 480; }, nullptr, 120,
                     "the narrow window"});
    steps.push_back({nullptr, nullptr, nullptr, 3});
    // The narrow window folds the panel; its menu button shows it again.
    AddClick(steps, [] {
        const V menu = Panel(v::menu_id);
        return std::pair<int, int>{int(app::Num(app::Of(menu, v::x))) + 5, int(app::Num(app::Of(menu, v::y))) + 5};
    });
    steps.push_back({nullptr, [] { return app::Is(G(v::calendar_course_selector_show)) && app::Num(Panel(v::x)) >= 0; },
                     nullptr, 60, "the panel to show"});
    steps.push_back({nullptr, nullptr, nullptr, 3});
    auto pointerX = std::make_shared<int>(0);
    steps.push_back({[pointerX] { *pointerX = CentreOf(v::settings_id, 2).first; }, nullptr, nullptr, 1});
    OpenPopup(steps, 2);
    steps.push_back(
        {nullptr, nullptr,
         [pointerX](Probe& p) {
             const double x = app::Num(Popup(v::x)), w = app::Num(Popup(v::w));
             const double roomW = app::Num(qf::BuiltinGet(C(), v::room_width));
             p.Put("overflows at the pointer", V(*pointerX + w > roomW - 5));
             p.Put("right gap", V(roomW - (x + w)));
             p.Put("left", V(x >= 0));
             const V picker = Popup(v::ob_color_picker_id);
             p.Put("picker inside", V(app::Num(app::Of(picker, v::x)) >= x &&
                                      app::Num(app::Of(picker, v::x)) + app::Num(app::Of(picker, v::w)) <= x + w));
             p.Put("colour before", app::Of(At(At(Panel(v::list), 2), 2), v::color));
             // Its grey outline shows over the panel's column too (the bottom edge, one of
             // the two rows under the rectangle's lower side).
             const int edgeY = int(app::Num(Popup(v::y)) + app::Num(Popup(v::h)));
             p.Put("outline over the panel", FramePixels(C(), {{int(x) + 3, edgeY - 3}, {int(x) + 3, edgeY - 2}}));
             p.Put("over the column", V(x + 2 < app::Num(Panel(v::x)) + app::Num(Panel(v::w))));
         },
         2});
    // The drag: pressed on the hue bar's left quarter, moved to three quarters, then released.
    auto along = [](double t) {
        const V picker = Popup(v::ob_color_picker_id);
        const double x = app::Num(app::Of(picker, v::x)), w = app::Num(app::Of(picker, v::w));
        const double d = app::Num(app::Of(picker, v::d)), top = app::Num(app::Of(picker, v::y));
        return std::pair<int, int>{int(x + d / 2 + (w - d) * t), int(top + 3)};
    };
    steps.push_back({[along] {
                         const auto [x, y] = along(0.25);
                         PushMotion(x, y);
                         PushButton(true, x, y);
                     },
                     nullptr, nullptr, 2});
    for (double t : {0.4, 0.55, 0.75})
        steps.push_back({[along, t] {
                             const auto [x, y] = along(t);
                             PushMotion(x, y);
                         },
                         nullptr, nullptr, 2});
    steps.push_back({nullptr, nullptr,
                     [](Probe& p) {
                         const V picker = Popup(v::ob_color_picker_id);
                         const V entry = At(At(Panel(v::list), 2), 2);
                         const V colour = app::bi::make_color_hsv(
                             C(), app::Of(picker, v::hue), app::Of(picker, v::saturation), app::Of(picker, v::value));
                         p.Put("hue while held", app::Of(picker, v::hue));
                         p.Put("entry is the picker's", V(app::Of(entry, v::color) == colour));
                         p.Put("checkbox is the picker's",
                               V(app::Of(At(Panel(v::visible_id), 2), v::color_accent) == colour));
                         p.Put("colour while held", app::Of(entry, v::color));
                     },
                     1});
    steps.push_back({[along] {
                         const auto [x, y] = along(0.75);
                         PushButton(false, x, y);
                     },
                     nullptr, nullptr, 3});
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("overflows at the pointer"), "1") << "the button is not far enough right to test the move";
    EXPECT_EQ(r.First("right gap"), "5");
    EXPECT_EQ(r.First("left"), "1");
    EXPECT_EQ(r.First("picker inside"), "1");
    EXPECT_EQ(r.First("over the column"), "1");
    EXPECT_NE(r.First("outline over the panel").find("C0C0C0"), std::string::npos) << r.First("outline over the panel");
    // Three quarters along the track: hue 191.25 of 255.
    EXPECT_NEAR(std::stod(r.First("hue while held")), 0.75 * 255, 2);
    EXPECT_EQ(r.First("entry is the picker's"), "1");
    EXPECT_EQ(r.First("checkbox is the picker's"), "1");
    EXPECT_NE(r.First("colour while held"), r.First("colour before"));
    const std::string ccs = ReadFile(SaveFile(m_saveArea, "ann@x.org/ccs.info"));
    EXPECT_NE(ccs.find(r.First("colour while held")), std::string::npos) << ccs;
}

// Rows past the panel's height bring its scrollbar at the panel's right edge, drawn over the
// panel's band with its thumb in the bar's colour over the track (the colour tinted by the
// accent); the wheel over the panel scrolls the rows.
TEST_F(PlannerTest, AnOverflowingPanelDrawsItsScrollbarAndTheWheelScrollsIt) {
    Launch run = NewRun();
    std::vector<Scenario> steps{Enter(app::RoomMonth, false, false)};
    steps.push_back({[] {
                         for (int i = 0; i < 30; ++i) {
                             const V feed = app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_calendar);
                             app::SetOf(feed, v::name, ("Feed " + std::to_string(i)).c_str());
                             app::SetOf(feed, v::unique_id, ("feed_more" + std::to_string(i)).c_str());
                             app::SetOf(feed, v::google, true);
                         }
                         app::bi::room_goto(C(), app::RoomDays);
                     },
                     [] { return app::CurrentRoom(C()) == V(app::RoomDays) && PanelShows(); }, nullptr, kCeilingSteps,
                     "another room"});
    steps.push_back({[] { app::bi::room_goto(C(), app::RoomMonth); },
                     [] {
                         return app::CurrentRoom(C()) == V(app::RoomMonth) && PanelShows() &&
                                app::Is(app::bi::instance_exists(C(), Panel(v::scrollbar_id)));
                     },
                     nullptr, kCeilingSteps, "the month again, with a scrollbar"});
    steps.push_back({[] { PushMotion(900, 600); }, nullptr, nullptr, 3});
    auto probe = [](const char* key) {
        return [key](Probe& p) {
            const V bar = Panel(v::scrollbar_id);
            const double x = app::Num(app::Of(bar, v::x)), y = app::Num(app::Of(bar, v::y));
            const double w = app::Num(app::Of(bar, v::w)), h = app::Num(app::Of(bar, v::h));
            const double barY = app::Num(app::Of(bar, app::te::v::bar_y)),
                         barH = app::Num(app::Of(bar, app::te::v::bar_h));
            const double thumbTop = y + barY + 21, thumbBottom = y + barY + barH + 19;
            const int mid = int(x + w / 2);
            // Left of the arrows' triangles: the thumb's middle, and the track below the thumb.
            const int px = int(x + 4);
            p.Put(std::string(key) + " thumb", FramePixels(C(), {{px, int((thumbTop + thumbBottom) / 2)}}));
            p.Put(std::string(key) + " track", FramePixels(C(), {{px, int((thumbBottom + y + h - 19) / 2)}}));
            const V colour = app::Of(bar, v::color);
            p.Put("expected thumb", Hex(int(app::Num(colour))));
            p.Put("expected track",
                  Hex(int(app::Num(app::bi::merge_colour(C(), colour, G(v::accent), G(v::alpha_highlight))))));
            p.Put(std::string(key) + " offset", Panel(v::draw_y_offset));
            p.Put("beside the panel", V(std::abs(x - (app::Num(Panel(v::x)) + app::Num(Panel(v::w)))) <= 1 && mid > 0));
        };
    };
    steps.push_back({nullptr, nullptr, probe("start"), 2});
    // The wheel, three notches down over the panel's rows.
    steps.push_back({[] {
                         const auto [x, y] = RowMiddle(2);
                         PushMotion(x, y);
                     },
                     nullptr, nullptr, 2});
    for (int k = 0; k < 3; ++k) steps.push_back({[] { PushWheel(-1); }, nullptr, nullptr, 2});
    steps.push_back({[] { PushMotion(900, 600); }, nullptr, nullptr, 3});
    steps.push_back({nullptr, nullptr, probe("scrolled"), 2});
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("beside the panel"), "1");
    const int thumb = std::stoi(r.First("expected thumb"), nullptr, 16);
    const int track = std::stoi(r.First("expected track"), nullptr, 16);
    for (const char* key : {"start", "scrolled"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(Near(std::stoi(r.First(std::string(key) + " thumb"), nullptr, 16), thumb, 2))
            << r.First(std::string(key) + " thumb") << " against " << r.First("expected thumb");
        EXPECT_TRUE(Near(std::stoi(r.First(std::string(key) + " track"), nullptr, 16), track, 2))
            << r.First(std::string(key) + " track") << " against " << r.First("expected track");
    }
    EXPECT_LT(std::stod(r.First("scrolled offset")), std::stod(r.First("start offset")));
}

// A long list scrolled by the wheel: each row that reaches the panel shows its own name clipped to
// the row's text width, and its checkbox and settings button stand on the row; the widgets of the
// rows out of view lie off the panel. A row removed from the middle moves each later name up a
// row. Names differ in length, so a row's glyphs tell which name it shows.
TEST_F(PlannerTest, AScrolledPanelDrawsAndPlacesTheRowsInView) {
    Launch run = BoxFontRun();
    std::vector<Scenario> steps{Enter(app::RoomMonth, false, false)};
    steps.push_back({[] {
                         for (int i = 0; i < 30; ++i) {
                             const V feed = app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_calendar);
                             app::SetOf(feed, v::name, std::string(2 + 3 * (i % 4), 'M').c_str());
                             app::SetOf(feed, v::unique_id, ("feed_long" + std::to_string(i)).c_str());
                             app::SetOf(feed, v::google, true);
                         }
                         app::bi::room_goto(C(), app::RoomDays);
                     },
                     [] { return app::CurrentRoom(C()) == V(app::RoomDays) && PanelShows(); }, nullptr, kCeilingSteps,
                     "another room"});
    steps.push_back({[] { app::bi::room_goto(C(), app::RoomMonth); },
                     [] { return app::CurrentRoom(C()) == V(app::RoomMonth) && PanelShows(); }, nullptr, kCeilingSteps,
                     "the month again"});
    steps.push_back({[] { PushMotion(900, 600); }, nullptr, nullptr, 3});
    // Per row: "P" placed on its row in view, "O" off the panel out of view, "x" wrong. Per row
    // fully in view past the built-in two: "#" when its sixth glyph shows, "." when not, beside
    // what its name in the list says.
    auto probe = [](const char* key) {
        return [key](Probe& p) {
            qf::Ctx c = C();
            const double x = app::Num(Panel(v::x)), y = app::Num(Panel(v::y)), h = app::Num(Panel(v::h));
            const double ih = app::Num(Panel(v::item_height));
            const int tabs = qf::Length(Panel(v::views));
            const double N = (tabs ? app::Num(Panel(v::section_gap)) : 0) + tabs * ih;
            const double first = app::Num(Panel(v::draw_y_offset)) + N;
            const int ink = int(app::Num(G(v::primary_inverse)));
            const V surface = FrameSurface(c), list = Panel(v::list);
            std::string places, seen, named;
            for (int i = 0; i < qf::Length(list); ++i) {
                const double top = first + i * ih;
                const bool shown = top + ih > 0 && top < h;
                bool right = true;
                for (const qf::Var* widgets : {&v::visible_id, &v::settings_id}) {
                    const V id = At(Panel(*widgets), i);
                    const double wy = app::Num(app::Of(id, v::y)), wh = app::Num(app::Of(id, v::h));
                    right = right && (shown ? wy == std::floor(y + top + 5) : wy + wh <= y || wy >= y + h);
                }
                places += right ? (shown ? "P" : "O") : "x";
                if (top < 0 || top + ih > h || i < 2) continue;
                const int px = int(x + ih + 10 * 5 + 5), py = int(y + top + ih / 2);
                seen += Near(PixelOf(c, surface, px, py), ink, 8) ? "#" : ".";
                named += app::Text(At(At(list, i), 0)).size() > 5 ? "#" : ".";
            }
            p.Put(std::string(key) + " places", places);
            p.Put(std::string(key) + " seen", seen);
            p.Put(std::string(key) + " named", named);
        };
    };
    steps.push_back({nullptr, nullptr, probe("start"), 2});
    steps.push_back({[] {
                         const auto [x, y] = RowMiddle(2);
                         PushMotion(x, y);
                     },
                     nullptr, nullptr, 2});
    for (int k = 0; k < 3; ++k) steps.push_back({[] { PushWheel(-1); }, nullptr, nullptr, 2});
    steps.push_back({[] { PushMotion(900, 600); }, nullptr, nullptr, 3});
    steps.push_back({nullptr, nullptr, probe("scrolled"), 2});
    // The settings of the fourth row fully in view: its feed removed, so every later row shows
    // the name of the row after it.
    auto row = std::make_shared<int>(0);
    steps.push_back({[row] {
                         const double ih = app::Num(Panel(v::item_height));
                         *row = int(std::ceil(-app::Num(Panel(v::draw_y_offset)) / ih)) + 3;
                     },
                     nullptr, nullptr, 1});
    steps.push_back({[row] {
                         const auto [x, y] = RowMiddle(*row);
                         PushMotion(x, y);
                     },
                     nullptr, nullptr, 3});
    AddClick(steps, [row] { return CentreOf(v::settings_id, *row); });
    steps.push_back({nullptr, [] { return PopupShows(); }, nullptr, 60, "the pop-up to open"});
    AddClick(steps, [] { return PopupWidget(v::ob_delete_id); });
    steps.push_back(
        {nullptr, [] { return !PopupShows() && RepliesHandled(); }, nullptr, kCeilingSteps, "the row removed"});
    steps.push_back({[] { PushMotion(900, 600); }, nullptr, nullptr, 3});
    steps.push_back({nullptr, nullptr, probe("removed"), 2});
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    for (const char* key : {"start", "scrolled", "removed"}) {
        SCOPED_TRACE(key);
        const std::string places = r.First(std::string(key) + " places");
        EXPECT_EQ(places.find('x'), std::string::npos) << places;
        EXPECT_NE(places.find('P'), std::string::npos) << places;
        EXPECT_NE(places.find('O'), std::string::npos) << places;
        const std::string seen = r.First(std::string(key) + " seen");
        EXPECT_GE(seen.size(), 6u);
        EXPECT_EQ(seen, r.First(std::string(key) + " named"));
    }
    // Scrolled: the first rows went out of view, later ones came in; the removal moved names up.
    EXPECT_EQ(r.First("start places")[0], 'P');
    EXPECT_EQ(r.First("scrolled places")[0], 'O');
    EXPECT_NE(r.First("removed named"), r.First("scrolled named"));
}

} // namespace side_panel_tests
