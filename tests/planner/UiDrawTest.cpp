// What the toolkit draws, read back from a surface of the running planner, in box fonts (glyphs
// advance 10, rows 20 high, inked in their top 15 rows, the space blank); and the links under
// pointer and clicks given as pushed SDL events, opened through a recording stand-in of the
// system's opener.
#include "PlannerFixture.h"
#include "Scenario.h"
#include "support/WaitFor.h"

#include <SDL2/SDL.h>

#include <filesystem>
#include <fstream>

using namespace planner_test;
namespace v = app::v;
using app::G;

namespace {
// Records of what the planner does not name, entered before the child loads and resolves them.
qf::Builtin<> surfaceCreate{"surface_create"}, surfaceSetTarget{"surface_set_target"},
    surfaceResetTarget{"surface_reset_target"}, drawClear{"draw_clear"}, surfaceGetPixel{"surface_getpixel"},
    surfaceSave{"surface_save"}, surfaceFree{"surface_free"}, windowSetSize{"window_set_size"};
qf::Builtin<> surfaceGetWidth{"surface_get_width"}, surfaceGetHeight{"surface_get_height"};
qf::Builtin<> roomGetInfo{"room_get_info"}, structGet{"variable_struct_get"},
    surfaceGetPixelExt{"surface_getpixel_ext"};
qf::Var applicationSurface{"application_surface"};

constexpr int kWhite = 0xFFFFFF, kBlack = 0, kGreen = 0x00FF00;

// Wraps `text` on the controller and draws it with links into a fresh white surface at (0, 0),
// with the pointer test shifted by (ox, oy); the pixels asked for come back as colours.
// A pixel's colour; a negative y asks for a one-pixel line at -y, which the rasteriser lights on
// the row above or on the row itself: the row that is not the white background.
int Pixel(const qf::Ctx& c, const V& surface, int x, int y) {
    if (y >= 0) return surfaceGetPixel(c, surface, x, y).i32() & 0xFFFFFF;
    const int above = surfaceGetPixel(c, surface, x, -y - 1).i32() & 0xFFFFFF;
    return above != 0xFFFFFF ? above : surfaceGetPixel(c, surface, x, -y).i32() & 0xFFFFFF;
}
struct Drawing {
    std::string text;
    bool titles = true, struck = false, live = true;
    double ox = 0, oy = 0;
};
std::vector<int> Draw(const Drawing& d, const std::vector<std::pair<int, int>>& points, const std::string& png) {
    qf::Ctx c = C();
    qf::CallScript(c, &qfl_Script_sc_text_multiline, d.text.c_str(), 1000, d.titles);
    V surface = surfaceCreate(c, 200, 60);
    surfaceSetTarget(c, surface);
    drawClear(c, kWhite);
    app::bi::draw_set_color(c, kBlack);
    qf::CallScript(c, &qfl_Script_sc_draw_text_links, 0, 0, app::M(c, v::line), app::M(c, v::line_links), d.ox, d.oy,
                   kGreen, d.struck, d.live);
    surfaceResetTarget(c);
    std::vector<int> out;
    for (auto [x, y] : points) out.push_back(Pixel(c, surface, x, y));
    if (!png.empty()) surfaceSave(c, surface, png.c_str());
    surfaceFree(c, surface);
    return out;
}
std::string Colours(const std::vector<int>& colours) {
    std::string out;
    for (int colour : colours) {
        char text[16];
        std::snprintf(text, sizeof text, "%s%06X", out.empty() ? "" : " ", colour);
        out += text;
    }
    return out;
}

class UiDrawTest : public PlannerTest {
protected:
    std::string Png(const char* name) const { return m_saveArea + "/" + name + ".png"; }
};
} // namespace

// "ab www.x.y cd": a at 0-10, the link at 30-100 (columns 4-10), c at 110. Points probe the ink
// (y 5), the strike line (y 10, in the spaces), and the underline row (y 17, below the ink).
TEST_F(UiDrawTest, TextWithLinks) {
    const std::vector<std::pair<int, int>> points = {{5, 5},    {25, 5},   {35, 5},  {95, 5},   {115, 5},
                                                     {35, -17}, {95, -17}, {5, -17}, {25, -10}, {105, -17}};
    const std::string pngPlain = Png("links"), pngHover = Png("links_hovered");
    Result r = InBoxFonts([&](Probe& p) {
        qf::Ctx c = C();
        // The pointer wherever it is: the offsets put it over the link's first column.
        const double mx = qf::BuiltinGet(c, v::mouse_x).real(), my = qf::BuiltinGet(c, v::mouse_y).real();
        p.Put("plain", Colours(Draw({"ab www.x.y cd"}, points, pngPlain)));
        p.Put("url_link away", app::Of(V(app::ob_persistent), v::url_link));
        p.Put("hovered", Colours(Draw({"ab www.x.y cd", true, false, true, mx - 35, my - 5}, points, pngHover)));
        p.Put("url_link over", app::Of(V(app::ob_persistent), v::url_link));
        p.Put("inert", Colours(Draw({"ab www.x.y cd", true, false, false, mx - 35, my - 5}, points, "")));
        p.Put("struck", Colours(Draw({"ab www.x.y cd", true, true, false}, points, "")));
        // A title range while editing has no address: red, whatever the link colour.
        p.Put("title range", Colours(Draw({"www.a.b \"tt\"", false}, {{5, 5}, {75, 5}, {95, 5}}, "")));
        // A link over two lines underlines both of its parts when either is hovered.
        qf::CallScript(c, &qfl_Script_sc_text_multiline, "xx http://abcdefgh", 60, true);
        V surface = surfaceCreate(c, 80, 100);
        surfaceSetTarget(c, surface);
        drawClear(c, kWhite);
        app::bi::draw_set_color(c, kBlack);
        qf::CallScript(c, &qfl_Script_sc_draw_text_links, 0, 0, app::M(c, v::line), app::M(c, v::line_links), mx - 5,
                       my - 45, kGreen, false, true);
        surfaceResetTarget(c);
        std::vector<int> under;
        for (int y : {37, 57, 77}) under.push_back(Pixel(c, surface, 5, -y));
        p.Put("wrapped underline", Colours(under));
        surfaceSave(c, surface, Png("links_wrapped").c_str());
        // Under a dialog the link is still underlined but not under the pointer for the controller.
        app::SetOf(V(app::ob_persistent), v::url_link, "");
        V dialog = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_window_question);
        p.Put("dialog", Colours(Draw({"ab www.x.y cd", true, false, true, mx - 35, my - 5}, {{35, -17}}, "")));
        p.Put("url_link under a dialog", app::Of(V(app::ob_persistent), v::url_link));
        app::bi::instance_destroy(c, dialog);
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // a, space, w, y, c; then the underline row under w and y, under a, the space's strike row,
    // and the space after the link.
    EXPECT_EQ(r.First("plain"), "000000 FFFFFF 00FF00 00FF00 000000 FFFFFF FFFFFF FFFFFF FFFFFF FFFFFF");
    EXPECT_EQ(r.First("url_link away"), "");
    EXPECT_EQ(r.First("hovered"), "000000 FFFFFF 00FF00 00FF00 000000 00FF00 00FF00 FFFFFF FFFFFF FFFFFF");
    EXPECT_EQ(r.First("url_link over"), "https://www.x.y");
    EXPECT_EQ(r.First("inert"), r.First("plain"));
    // Struck runs: the space before the link carries the strike line in the plain colour.
    EXPECT_EQ(r.First("struck"), "000000 FFFFFF 00FF00 00FF00 000000 FFFFFF FFFFFF FFFFFF 000000 FFFFFF");
    EXPECT_EQ(r.First("title range"), "00FF00 FFFFFF 0000FF");
    EXPECT_EQ(r.First("wrapped underline"), "00FF00 00FF00 00FF00");
    EXPECT_EQ(r.First("dialog"), "00FF00");
    EXPECT_EQ(r.First("url_link under a dialog"), "");
}

TEST_F(UiDrawTest, Strikethrough) {
    Result r = InBoxFonts([&](Probe& p) {
        qf::Ctx c = C();
        V surface = surfaceCreate(c, 60, 30);
        surfaceSetTarget(c, surface);
        drawClear(c, kWhite);
        app::bi::draw_set_color(c, kBlack);
        qf::CallScript(c, &qfl_Script_sc_draw_text_strikethrough, 0, 0, "a b");
        surfaceResetTarget(c);
        std::vector<int> got;
        for (auto [x, y] : std::vector<std::pair<int, int>>{{15, -10}, {15, 5}, {15, 12}, {29, -10}, {35, -10}})
            got.push_back(Pixel(c, surface, x, y));
        p.Put("struck", Colours(got));
        surfaceSave(c, surface, Png("strikethrough").c_str());
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The line at half an M's height (10) runs over the space, from x 0 to the text's width 30.
    EXPECT_EQ(r.First("struck"), "000000 FFFFFF FFFFFF 000000 FFFFFF");
}

// Pointer motion and clicks as SDL events: the hand follows url_link, one click opens the
// address once even when the text is drawn twice, nothing opens under a dialog or the settings
// pop-up, and only web addresses reach the opener.
TEST_F(UiDrawTest, LinkUnderThePointerAndClicks) {
    // A stand-in for the system's opener on PATH that records its arguments.
    const std::string bin = m_saveArea + "/bin", log = m_saveArea + "/opened.txt";
    std::filesystem::create_directories(bin);
    WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + log + "'\n");
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    Launch run = BoxFontRun();
    run.env["PATH"] = bin + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    auto step = std::make_shared<int>(0);
    auto push = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
            e.button.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        }
        SDL_PushEvent(&e);
    };
    // The link "www.x.y" of "ab www.x.y cd" drawn at (20, 290) spans x 50-120, y 290-310.
    auto draw = [](const char* text) {
        qf::Ctx c = C();
        qf::CallScript(c, &qfl_Script_sc_text_multiline, text, 1000, true);
        qf::CallScript(c, &qfl_Script_sc_draw_text_links, 20, 290, app::M(c, v::line), app::M(c, v::line_links), 0, 0,
                       kGreen, false, true);
    };
    run.hook = [=](int, Probe& p) {
        if (!planner_test::InSignInRoom()) return false;
        qf::Ctx c = C();
        switch (++*step) {
            case 1:
                push(SDL_MOUSEMOTION, 60, 300);
                break;
            case 3:
                p.Put("pointer", app::Cat(app::bi::string(c, qf::BuiltinGet(c, v::mouse_x)), ",",
                                          app::bi::string(c, qf::BuiltinGet(c, v::mouse_y))));
                draw("ab www.x.y cd");
                p.Put("url_link", app::M(c, v::url_link));
                break;
            case 4:
                p.Put("cursor over a link", app::bi::window_get_cursor(c));
                push(SDL_MOUSEBUTTONDOWN, 60, 300);
                break;
            case 5:
                p.Put("cursor after", app::bi::window_get_cursor(c));
                draw("ab www.x.y cd"); // drawn twice in one step: one tab
                push(SDL_MOUSEBUTTONUP, 60, 300);
                break;
            case 6:
                push(SDL_MOUSEBUTTONDOWN, 60, 300);
                break;
            case 7: // a click under a dialog, then one under the settings pop-up
            case 9: {
                V over = app::bi::instance_create_layer(c, 0, 0, "la_10",
                                                        *step == 7 ? app::ob_window_statement
                                                                   : app::ob_calendar_course_selector_settings);
                draw("ab www.x.y cd");
                app::bi::instance_destroy(c, over);
                push(SDL_MOUSEBUTTONUP, 60, 300);
                break;
            }
            case 8:
            case 10:
                push(SDL_MOUSEBUTTONDOWN, 60, 300);
                break;
            case 11: // a last click: an address with a backslash is refused, a web address opens
                draw("ab http://x\\y cd");
                draw("ab http://a.b/c?d=1 cd");
                break;
            case 14:
                return true;
        }
        return false;
    };
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("pointer"), "60,300");
    EXPECT_EQ(r.First("url_link"), "https://www.x.y");
    EXPECT_EQ(r.First("cursor over a link"), "-21");
    EXPECT_EQ(r.First("cursor after"), "0");
    // The opener runs on by itself: wait for its records.
    std::string opened;
    EXPECT_TRUE(test_support::WaitFor(
        [&] {
            opened = ReadFile(log);
            return std::count(opened.begin(), opened.end(), '\n') >= 2;
        },
        "the link opener's two records"));
    EXPECT_EQ(opened, "1|https://www.x.y\n1|http://a.b/c?d=1\n");
}

// A resize reaches the controller's Pre-Draw: every room takes the window's size and the month
// layout and its layout pass run (the pass asks the view to redraw); the side panel's menu button
// folds the panel and brings it back.
TEST_F(UiDrawTest, ResizeAndFoldReachTheLayout) {
    Launch run = BoxFontRun();
    run.hook = Play({
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); },
         [](Probe& p) { p.Put("month before", app::Of(V(app::ob_month), v::w)); }, 240},
        {[] {
             app::SetOf(V(app::ob_month), v::update, false);
             windowSetSize(C(), 1000, 600);
         },
         [] { return qf::BuiltinGet(C(), v::room_width) == V(1000); },
         [](Probe& p) {
             p.Put("room", app::Cat(app::bi::string(C(), qf::BuiltinGet(C(), v::room_width)), "x",
                                    app::bi::string(C(), qf::BuiltinGet(C(), v::room_height))));
             p.Put("month after", app::Of(V(app::ob_month), v::w));
             p.Put("scale", app::M(C(), v::scale_x));
         },
         240},
        // The layout asked for a repaint, and the repaint gave the picture the new width.
        {nullptr, nullptr,
         [](Probe& p) { p.Put("redraw", app::bi::surface_get_width(C(), app::Of(V(app::ob_month), v::surface))); }, 3},
        {[] { app::SetOf(app::Of(V(app::ob_calendar_course_selector), v::menu_id), v::pressed, true); }, nullptr,
         [](Probe& p) {
             p.Put("folded", app::Cat(app::bi::string(C(), app::Of(V(app::ob_calendar_course_selector), v::x)), " ",
                                      app::bi::string(C(), G(v::x_start))));
         },
         2},
        {[] { app::SetOf(app::Of(V(app::ob_calendar_course_selector), v::menu_id), v::pressed, true); }, nullptr,
         [](Probe& p) {
             p.Put("unfolded", app::Cat(app::bi::string(C(), app::Of(V(app::ob_calendar_course_selector), v::x)), " ",
                                        app::bi::string(C(), G(v::x_start))));
         },
         2},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("finished 1"), "1");
    EXPECT_EQ(r.First("room"), "1000x600");
    // 1280 wide: the view from 266; 1000 wide: S = 200, the view from 210 to the edge.
    EXPECT_EQ(r.First("month before"), "1014");
    EXPECT_EQ(r.First("month after"), "790");
    EXPECT_EQ(r.First("redraw"), "790");
    EXPECT_EQ(r.First("scale"), "1");
    EXPECT_EQ(r.First("folded"), "-210 5");
    EXPECT_EQ(r.First("unfolded"), "5 215");
}

// A window resized by its user (SDL reports the new size as the system would) gives every room its
// size: a room entered after it starts at that size, room_get_info reports it for every room, and
// the month view is laid out and drawn over the whole window, its last column at the right edge.
TEST_F(UiDrawTest, ARoomEnteredAfterAResizeStartsAtTheWindowsSize) {
    auto size = [](const V& w, const V& h) {
        return app::Text(app::Cat(app::bi::string(C(), w), "x", app::bi::string(C(), h)));
    };
    auto info = [size](int room) {
        const V record = roomGetInfo(C(), room);
        return size(structGet(C(), record, "width"), structGet(C(), record, "height"));
    };
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600; // Thursday 1 January 2026: today's outline in the first row
    run.hook = Play({
        {[] { SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 1600, 1000); },
         [] { return qf::BuiltinGet(C(), v::room_width) == V(1600); }, nullptr, kCeilingSteps,
         "the sign-in room to follow the window"},
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth) && app::Exists(C(), app::ob_month); },
         [size, info](Probe& p) {
             // The first step of the new room, before any Draw could size it again.
             p.Put("entered", size(qf::BuiltinGet(C(), v::room_width), qf::BuiltinGet(C(), v::room_height)));
             p.Put("info", info(app::RoomMonth) + " " + info(app::RoomYear) + " " + info(app::RoomSettings));
         },
         kCeilingSteps, "the month room"},
        {nullptr, nullptr,
         [size](Probe& p) {
             qf::Ctx c = C();
             const V frame = qf::BuiltinGet(c, applicationSurface), month(app::ob_month);
             p.Put("frame", size(surfaceGetWidth(c, frame), surfaceGetHeight(c, frame)));
             p.Put("month", app::Text(app::Cat(app::bi::string(c, app::Of(month, v::x)), " ",
                                               app::bi::string(c, app::Of(month, v::w)))));
             // The month's picture, drawn from its header's top, reaches the frame's right and
             // bottom edges and shows there: down two weekday columns of its lower half (where
             // the room's first height ended) every opaque pixel of the picture is the frame's,
             // and the weekend's hatching reaches the bottom right corner.
             const V picture = app::Of(month, v::surface);
             const int mx = app::Of(month, v::x).i32(), my = (app::Of(month, v::y) - app::Of(month, v::header_h)).i32();
             const int pw = surfaceGetWidth(c, picture).i32(), ph = surfaceGetHeight(c, picture).i32();
             p.Put("picture", size(V(mx + pw), V(my + ph)));
             int differ = 0;
             for (int y = 600; y < my + ph; ++y)
                 for (int x : {mx + pw / 2, mx + pw * 2 / 7 + 10}) {
                     const double abgr = surfaceGetPixelExt(c, picture, x - mx, y - my).real();
                     if (abgr >= 255.0 * 16777216.0)
                         differ += Pixel(c, frame, x, y) != Pixel(c, picture, x - mx, y - my);
                 }
             p.Put("differ", V(differ));
             int hatched = 0;
             for (int y = 900; y < 1000; ++y)
                 for (int x = 1560; x < 1600; ++x) hatched += Pixel(c, frame, x, y) != kWhite;
             p.Put("hatched", V(hatched > 0));
             p.Put("icon bar", app::Of(V(app::ob_toolbar_icons), v::y));
             surfaceSave(c, frame, "resized_month.png");
         },
         60},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("entered"), "1600x1000");
    EXPECT_EQ(r.First("info"), "1600x1000 1600x1000 1600x1000");
    EXPECT_EQ(r.First("frame"), "1600x1000");
    EXPECT_EQ(r.First("month"), "270 1330");
    EXPECT_EQ(r.First("picture"), "1600x1000");
    EXPECT_EQ(r.First("differ"), "0");
    EXPECT_EQ(r.First("hatched"), "1");
    EXPECT_EQ(r.First("icon bar"), "1000");
    if (const char* dir = std::getenv("QF_SCREENSHOT_DIR"))
        std::filesystem::copy_file(SaveFile(m_saveArea, "resized_month.png"), std::string(dir) + "/resized_month.png",
                                   std::filesystem::copy_options::overwrite_existing);
}

// The sign-in room's background where nothing is drawn over it: white in the light theme, the dark
// primary once the dark theme blends the layer, and still that primary after the light theme, which
// leaves the layer's blend as it was.
TEST_F(UiDrawTest, DarkModeTintsTheRoomBackground) {
    const std::string png = Png("dark_room");
    auto theme = [](bool dark) {
        return [dark] {
            app::SetG(v::dark_mode, dark);
            qf::CallScript(C(), &qfl_Script_sc_dark_mode);
        };
    };
    auto corners = [png](const char* key) {
        return [png, key](Probe& p) {
            qf::Ctx c = C();
            V surface = qf::BuiltinGet(c, applicationSurface);
            const int w = surfaceGetWidth(c, surface).i32(), h = surfaceGetHeight(c, surface).i32();
            p.Put(key, Colours({Pixel(c, surface, 2, 2), Pixel(c, surface, w - 3, h - 3)}));
            if (std::string(key) == "dark") surfaceSave(c, surface, png.c_str());
        };
    };
    Launch run = BoxFontRun();
    run.hook = Play({{theme(false), nullptr, corners("light"), 3},
                     {theme(true), nullptr, corners("dark"), 3},
                     {theme(false), nullptr, corners("light again"), 3}});
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("light"), "FFFFFF FFFFFF");
    EXPECT_EQ(r.First("dark"), "222222 222222");
    EXPECT_EQ(r.First("light again"), "222222 222222");
}

// Each view room in the window as the layouts place it: the application surface follows a resize
// and a fold of the side panel, and screenshots of each stage go to the save area.
TEST_F(UiDrawTest, ViewRoomsBeforeAndAfterAResizeAndAFold) {
    const int rooms[] = {app::RoomDays, app::RoomMonth, app::RoomYear, app::RoomDashboard};
    const std::string folder = m_saveArea;
    auto shot = [folder](int room, const char* stage) {
        return Scenario{
            nullptr, nullptr,
            [folder, room, stage](Probe& p) {
                qf::Ctx c = C();
                V surface = qf::BuiltinGet(c, applicationSurface);
                const int sw = surfaceGetWidth(c, surface).i32(), sh = surfaceGetHeight(c, surface).i32();
                const std::string k = std::to_string(room) + " " + stage;
                p.Put(k + " surface", std::to_string(sw) + "x" + std::to_string(sh));
                surfaceSave(c, surface, (folder + "/room" + std::to_string(room) + "_" + stage + ".png").c_str());
            },
            2};
    };
    auto menu = [] { app::SetOf(app::Of(V(app::ob_calendar_course_selector), v::menu_id), v::pressed, true); };
    auto width = [](int w) { return [w] { return qf::BuiltinGet(C(), v::room_width) == V(w); }; };
    std::vector<Scenario> steps;
    for (const int id : rooms) {
        // A student who reaches the dashboard is sent on to the month view: a teacher opens it.
        steps.push_back({[id] {
                             SignedIn(id != app::RoomDashboard);
                             app::bi::room_goto(C(), id);
                         },
                         [id] { return app::CurrentRoom(C()) == V(id); }, nullptr});
        steps.push_back(shot(id, "before"));
        steps.push_back({[] { windowSetSize(C(), 1000, 600); }, width(1000), nullptr});
        steps.push_back(shot(id, "resized"));
        steps.push_back({menu, nullptr, nullptr, 2});
        steps.push_back(shot(id, "folded"));
        steps.push_back({[menu] {
                             menu();
                             windowSetSize(C(), 1280, 720);
                         },
                         width(1280), nullptr});
    }
    Launch run = BoxFontRun();
    run.maxSteps = 3000;
    run.hook = Play(steps);
    Result r = RunPlanner(run, 180);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const int room : rooms) {
        SCOPED_TRACE(room);
        const std::string k = std::to_string(room) + " ";
        EXPECT_EQ(r.First(k + "resized surface"), "1000x600");
        EXPECT_EQ(r.First(k + "folded surface"), "1000x600");
    }
}
