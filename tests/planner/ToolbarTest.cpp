// The menu bar and the icon bar of the calendar rooms, driven by pushed pointer and key events in
// box fonts (every glyph 10 pixels wide): the menus per room and account kind, their slots and
// dropdown widths, opening, switching on hover and closing, the commands, the icons' edges and
// Ctrl+P, and what both bars draw.
#include "CalendarFixture.h"
#include "InputScene.h"
#include "WidgetPixels.h"

#include "app/onboarding/Onboarding.h"

#include <filesystem>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace toolbar_tests {

using namespace planner_test;
namespace ob = app::onboarding;

namespace {
qf::Builtin<> windowSetPosition{"window_set_position"};
V Bar() {
    return V(app::ob_toolbar_text);
}
V Icons() {
    return V(app::ob_toolbar_icons);
}
std::string MenusText() {
    const V menus = app::Of(Bar(), v::menu);
    std::string out;
    for (int i = 0; i < qf::Length(menus); ++i) {
        const V menu = At(menus, i);
        for (int j = 0; j < qf::Length(menu); ++j) out += (j ? "," : (i ? "|" : "")) + app::Text(At(menu, j));
    }
    return out;
}
std::string Numbers(const V& array) {
    std::string out;
    for (int i = 0; i < qf::Length(array); ++i) out += (i ? " " : "") + Show(At(array, i));
    return out;
}
void Press(int x, int y) {
    PushMotion(x, y);
    PushButton(true, x, y);
}
void Release(int x, int y) {
    PushButton(false, x, y);
}
// A click as two frames (press, release) and one to settle.
void AddPress(std::vector<Frame>& frames, std::function<std::pair<int, int>()> at) {
    AddClick(frames, std::move(at));
}
// Enters a calendar room with an account in use (a teacher's view of a student when `viewing`).
void EnterRoom(std::vector<Frame>& frames, int room, bool viewing = false) {
    frames.push_back([room, viewing](Probe&) {
        // The window at the display's origin, where the offscreen driver's global pointer stays:
        // the controller then finds the pointer inside the window.
        windowSetPosition(C(), 0, 0);
        UseAccount("ann@x.org", "pw", room != app::RoomDashboard); // a student is sent on to the month
        app::SetG(v::loaded_student_from_teacher, viewing);
        if (!app::Exists(C(), app::ob_persistent_events))
            app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
        app::bi::room_goto(C(), room);
    });
    frames.push_back(
        Until([room] { return app::CurrentRoom(C()) == V(room) && app::Exists(C(), app::ob_toolbar_text); },
              "the calendar room"));
    frames.push_back([](Probe&) {});
}
} // namespace

class ToolbarTest : public PlannerTest {
protected:
    Result Run(std::vector<Frame> frames) {
        Launch run = BoxFontRun();
        run.hook = PlayFrames(std::move(frames));
        Result r = RunPlanner(run);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
        EXPECT_EQ(r.Count("script error"), 0u) << r.First("script error");
        return r;
    }
};

// The menus of each room and account kind, the dropdown widths measured in the main font (K10:
// whatever font the room's last drawer left), and the height of the bar.
TEST_F(ToolbarTest, TheMenusFollowTheRoomAndTheAccountKind) {
    std::vector<Frame> frames;
    const std::pair<int, const char*> rooms[] = {{app::RoomMonth, "month"},
                                                 {app::RoomDays, "days"},
                                                 {app::RoomYear, "year"},
                                                 {app::RoomDashboard, "dashboard"},
                                                 {app::RoomCourse, "course"}};
    // The sign-in room places no bar: one made there shows what its Create builds in such a room.
    frames.push_back([](Probe& p) {
        const V bar = app::bi::instance_create_layer(C(), 0, 0, "la_12", app::ob_toolbar_text);
        const V icons = app::bi::instance_create_layer(C(), 0, 0, "la_12", app::ob_toolbar_icons);
        p.Put("other menus", MenusText());
        p.Put("other w2", Numbers(app::Of(Bar(), v::w2)));
        p.Put("other icons", V(qf::Length(app::Of(Icons(), v::menu))));
        app::bi::instance_destroy(C(), bar);
        app::bi::instance_destroy(C(), icons);
    });
    for (const auto& entry : rooms) {
        const int room = entry.first;
        const std::string key = entry.second;
        frames.push_back([room](Probe&) {
            UseAccount("ann@x.org", "pw", room != app::RoomDashboard);
            app::SetG(v::loaded_student_from_teacher, false);
            if (!app::Exists(C(), app::ob_persistent_events))
                app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
            // A font other than the main one is current when the bar is created.
            ob::bi::draw_set_font(C(), 0);
            app::bi::room_goto(C(), room);
        });
        frames.push_back(Until([room] { return app::CurrentRoom(C()) == V(room); }, "the room"));
        frames.push_back([key, room](Probe& p) {
            if (room == app::RoomCourse) {
                // The course room places no bar: one made here shows what its Create builds there.
                app::bi::instance_create_layer(C(), 0, 0, "la_12", app::ob_toolbar_text);
            }
            p.Put(key + " menus", MenusText());
            p.Put(key + " w2", Numbers(app::Of(Bar(), v::w2)));
            p.Put(key + " h", app::Of(Bar(), v::h));
            if (app::Exists(C(), app::ob_toolbar_icons))
                p.Put(key + " icons", V(qf::Length(app::Of(Icons(), v::menu))));
        });
    }
    EnterRoom(frames, app::RoomMonth, true);
    frames.push_back([](Probe& p) { p.Put("viewing menus", MenusText()); });
    Result r = Run(std::move(frames));
    const std::string calendar = "File,Print (coming soon),Switch Users,Forget Account|"
                                 "Tools,Export account (Backup),Import account,Preferences|Help,Account,About";
    for (const char* room : {"month", "days", "year", "dashboard"}) {
        SCOPED_TRACE(room);
        EXPECT_EQ(r.First(std::string(room) + " menus"), calendar);
        // 19, 23 and 7 characters of 10 pixels, plus 20.
        EXPECT_EQ(r.First(std::string(room) + " w2"), "210 250 90");
        EXPECT_EQ(r.First(std::string(room) + " h"), "20");
        EXPECT_EQ(r.First(std::string(room) + " icons"), "6");
    }
    EXPECT_EQ(r.First("course menus"), "File,Import Course,Export Course|Edit,Find & Replace");
    EXPECT_EQ(r.First("course w2"), "150 160");
    EXPECT_EQ(r.Count("course icons"), 0u); // the course room places no icon bar
    EXPECT_EQ(r.First("other menus"), "");
    EXPECT_EQ(r.First("other w2"), ""); // the number 0: no menus
    EXPECT_EQ(r.First("other icons"), "0");
    EXPECT_EQ(r.First("viewing menus"), "File,Print (coming soon),Switch Users|"
                                        "Tools,Export account (Backup),Import account,Preferences|Help,Account,About");
}

// Titles sit in slots of their width + 20 from x = 0: File 0-60, Tools 60-130, Help 130-190.
TEST_F(ToolbarTest, MenusOpenSwitchOnHoverAndClose) {
    std::vector<Frame> frames;
    EnterRoom(frames, app::RoomMonth);
    auto state = [](const std::string& key) {
        return [key](Probe& p) {
            p.Put(key, app::Cat(app::bi::string(C(), app::Of(Bar(), v::selected_1)), " ",
                                app::bi::string(C(), app::Of(Bar(), v::xx2))));
        };
    };
    AddPress(frames, [] { return std::pair{90, 10}; });
    frames.push_back(state("tools"));
    // Hovering over Help opens it; the dropdown follows the title.
    frames.push_back([](Probe&) { PushMotion(150, 10); });
    frames.push_back([](Probe&) {});
    frames.push_back(state("hover help"));
    // A press on the title the hover opened keeps that menu open; the next one on the open
    // menu's own title closes it at once.
    AddPress(frames, [] { return std::pair{150, 10}; });
    frames.push_back(state("pressed after the hover"));
    AddPress(frames, [] { return std::pair{150, 10}; });
    frames.push_back(state("closed on title"));
    // The boundary pixel between File and Tools hits both: the walk ends with Tools open.
    AddPress(frames, [] { return std::pair{60, 10}; });
    frames.push_back(state("boundary"));
    // A press below the bar beside the dropdown closes the menu one frame later.
    frames.push_back([](Probe&) { Press(700, 400); });
    frames.push_back([state](Probe& p) {
        Release(700, 400);
        state("beside, next frame")(p);
    });
    frames.push_back([](Probe&) {});
    frames.push_back(state("beside, after"));
    // With no menu open, hovering a title only highlights it; outside the window nothing lights.
    frames.push_back([](Probe&) { PushMotion(30, 10); });
    frames.push_back([](Probe&) {});
    frames.push_back([state](Probe& p) {
        state("hover only")(p);
        const qf::Ctx c = C();
        p.Put("hover pixel", Hex(PixelOf(c, FrameSurface(c), 3, 10)));
        windowSetPosition(c, 200, 200); // the pointer is now outside the window
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const qf::Ctx c = C();
        p.Put("outside pixel", Hex(PixelOf(c, FrameSurface(c), 3, 10)));
        windowSetPosition(c, 0, 0);
    });
    // Open File; the pointer on the top pixel of its second row (Switch Users): the row lights.
    AddPress(frames, [] { return std::pair{30, 10}; });
    frames.push_back([](Probe&) { PushMotion(100, 40); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const qf::Ctx c = C();
        const V frame = FrameSurface(c);
        p.Put("pixels", Hex(PixelOf(c, frame, 3, 10)) + " " + Hex(PixelOf(c, frame, 205, 30)) + " " +
                            Hex(PixelOf(c, frame, 205, 45)) + " " + Hex(PixelOf(c, frame, 205, 59)) + " " +
                            Hex(PixelOf(c, frame, 300, 10)) + " " + Hex(PixelOf(c, frame, 500, 5)));
        p.Put("colours", Hex(app::G(v::primary).i32()) + " " + Hex(app::Of(Bar(), v::color_accent).i32()));
        surfaceSave(c, frame, "menu.png");
    });
    Result r = Run(std::move(frames));
    EXPECT_EQ(r.First("tools"), "1 60");
    EXPECT_EQ(r.First("hover help"), "2 130");
    EXPECT_EQ(r.First("pressed after the hover"), "2 130");
    EXPECT_EQ(r.First("closed on title"), "-1 130"); // closed, and lit by the hover
    EXPECT_EQ(r.First("boundary"), "1 60");
    EXPECT_EQ(r.First("beside, next frame"), "1 60");
    EXPECT_EQ(r.First("beside, after"), "-1 -1");
    EXPECT_EQ(r.First("hover only"), "-1 0");
    const std::string primary = r.First("colours").substr(0, 6), accent = r.First("colours").substr(7);
    EXPECT_EQ(r.First("hover pixel"), accent);
    EXPECT_EQ(r.First("outside pixel"), primary);
    // The open title; row 1 (20-40) in the dropdown's fill; row 2 (40-60) hovered from its top
    // pixel on; the bar beyond the dropdown; the bar's background beyond the titles.
    EXPECT_EQ(r.First("pixels"), accent + " " + primary + " C0C0C0 C0C0C0 " + primary + " " + primary);
    if (const char* dir = std::getenv("QF_SCREENSHOT_DIR"))
        std::filesystem::copy_file(SaveFile(m_saveArea, "menu.png"), std::string(dir) + "/menu.png",
                                   std::filesystem::copy_options::overwrite_existing);
}

// The open File menu lies over everything else at the top of the room, the side panel's fold
// button included (it stands where the dropdown's rows begin): along a line through the glyphs of
// each row every pixel is the dropdown's fill or the entries' ink, and each row shows ink.
TEST_F(ToolbarTest, TheOpenMenuIsDrawnOverTheTopOfTheRoom) {
    std::vector<Frame> frames;
    EnterRoom(frames, app::RoomMonth);
    AddPress(frames, [] { return std::pair{30, 10}; });
    frames.push_back([](Probe&) { PushMotion(700, 400); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const qf::Ctx c = C();
        const V frame = FrameSurface(c);
        const int fill = app::G(v::primary).i32() & 0xFFFFFF, ink = app::G(v::primary_inverse).i32() & 0xFFFFFF;
        const V menu = app::Of(V(app::ob_calendar_course_selector), v::menu_id);
        p.Put("fold button",
              app::Cat(app::bi::string(c, app::Of(menu, v::x)), " ", app::bi::string(c, app::Of(menu, v::y))));
        // File's dropdown: x 0-210, rows of 20 from y = 20; box glyphs inked in their top rows.
        std::string rows;
        for (int row = 0; row < 3; ++row) {
            const int y = 20 + 20 * row + 6;
            int others = 0, inked = 0;
            for (int x = 2; x <= 207; ++x) {
                const int pixel = PixelOf(c, frame, x, y);
                if (pixel == ink)
                    ++inked;
                else if (pixel != fill)
                    ++others;
            }
            rows += (row ? " " : "") + std::to_string(others) + (inked > 0 ? " inked" : " blank");
        }
        p.Put("rows", rows);
        surfaceSave(c, frame, "menu_on_top.png");
    });
    Result r = Run(std::move(frames));
    // The fold button's corner lies inside the dropdown's first rows.
    EXPECT_EQ(r.First("fold button"), "5 25");
    EXPECT_EQ(r.First("rows"), "0 inked 0 inked 0 inked");
    if (const char* dir = std::getenv("QF_SCREENSHOT_DIR"))
        std::filesystem::copy_file(SaveFile(m_saveArea, "menu_on_top.png"), std::string(dir) + "/menu_on_top.png",
                                   std::filesystem::copy_options::overwrite_existing);
}

// P tapped while Control is held, down and up before the next frame, prints as a slow press does.
TEST_F(ToolbarTest, CtrlPTappedWithinOneFramePrints) {
    std::vector<Frame> frames;
    EnterRoom(frames, app::RoomMonth);
    frames.push_back([](Probe&) { PushKey(kKeyControl.code, kKeyControl.sym, true, KMOD_LCTRL); });
    frames.push_back([](Probe&) {
        PushKey(SDL_SCANCODE_P, SDLK_p, true, KMOD_LCTRL);
        PushKey(SDL_SCANCODE_P, SDLK_p, false, KMOD_LCTRL);
    });
    for (int i = 0; i < 3; ++i) frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("room", app::CurrentRoom(C()));
        PushKey(kKeyControl.code, kKeyControl.sym, false);
    });
    Result r = Run(std::move(frames));
    EXPECT_EQ(r.First("room"), std::to_string(app::RoomPrint));
}

// Escape closes the open menu; from an open menu the pointer moved onto the next title opens that
// one, drawn as the only lit title in that very frame, and a press there keeps it open.
TEST_F(ToolbarTest, EscapeClosesAndTheNextMenuTakesOneMove) {
    std::vector<Frame> frames;
    EnterRoom(frames, app::RoomMonth);
    auto state = [](const std::string& key) {
        return [key](Probe& p) {
            p.Put(key, app::Cat(app::bi::string(C(), app::Of(Bar(), v::selected_1)), " ",
                                app::bi::string(C(), app::Of(Bar(), v::xx2))));
        };
    };
    AddPress(frames, [] { return std::pair{30, 10}; });
    frames.push_back(state("file open"));
    frames.push_back([](Probe&) { PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true); });
    frames.push_back([](Probe&) { PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false); });
    frames.push_back(state("escape"));
    // Escape tapped within one frame.
    AddPress(frames, [] { return std::pair{30, 10}; });
    frames.push_back([](Probe&) {
        PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
        PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
    });
    frames.push_back(state("escape tapped"));
    // File open, then the pointer onto Tools (60-130): the frame it moves in shows Tools alone lit.
    AddPress(frames, [] { return std::pair{30, 10}; });
    frames.push_back([](Probe&) { PushMotion(90, 10); });
    // The last frame drawn is the one whose Draw opened Tools.
    auto titles = std::make_shared<std::string>();
    frames.push_back(Until(
        [titles] {
            if (app::Of(Bar(), v::selected_1) != V(1)) return false;
            const qf::Ctx c = C();
            const V frame = FrameSurface(c);
            *titles = Hex(PixelOf(c, frame, 3, 10)) + " " + Hex(PixelOf(c, frame, 63, 10));
            return true;
        },
        "the hover to open Tools"));
    frames.push_back([titles](Probe& p) {
        p.Put("titles", *titles);
        p.Put("colours", Hex(app::G(v::primary).i32()) + " " + Hex(app::Of(Bar(), v::color_accent).i32()));
    });
    frames.push_back(state("moved onto tools"));
    AddPress(frames, [] { return std::pair{90, 10}; });
    frames.push_back(state("pressed on tools"));
    Result r = Run(std::move(frames));
    EXPECT_EQ(r.First("file open"), "0 0");
    // Closed, and the title under the pointer lit by the hover.
    EXPECT_EQ(r.First("escape"), "-1 0");
    EXPECT_EQ(r.First("escape tapped"), "-1 0");
    const std::string primary = r.First("colours").substr(0, 6), accent = r.First("colours").substr(7);
    EXPECT_EQ(r.First("titles"), primary + " " + accent);
    EXPECT_EQ(r.First("moved onto tools"), "1 60");
    EXPECT_EQ(r.First("pressed on tools"), "1 60");
}

// The entries' commands: Forget asks first; Preferences hands the settings window the side panel's
// list and opens the settings room after the capture; Switch Users reaches the sign-in room.
TEST_F(ToolbarTest, TheEntriesRunTheirCommands) {
    std::vector<Frame> frames;
    EnterRoom(frames, app::RoomMonth);
    // File > Print (coming soon): nothing, the menu stays open.
    AddPress(frames, [] { return std::pair{30, 10}; });
    AddPress(frames, [] { return std::pair{100, 30}; });
    frames.push_back([](Probe& p) {
        p.Put("after print entry", app::Of(Bar(), v::selected_1));
        p.Put("room after print entry", app::CurrentRoom(C()));
    });
    // File > Forget Account (row 3, 60-80): a question; the menu closes.
    AddPress(frames, [] { return std::pair{100, 60}; });
    frames.push_back([](Probe& p) {
        p.Put("question",
              app::Exists(C(), app::ob_window_question) ? app::Of(V(app::ob_window_question), v::type) : V("none"));
        p.Put("after forget", app::Of(Bar(), v::selected_1));
    });
    // Under the question the bar ignores presses.
    AddPress(frames, [] { return std::pair{30, 10}; });
    frames.push_back([](Probe& p) {
        p.Put("under question", app::Of(Bar(), v::selected_1));
        app::bi::instance_destroy(C(), app::ob_window_question);
    });
    // Tools > Preferences (row 3 of Tools: 60-80, x 60-310).
    AddPress(frames, [] { return std::pair{90, 10}; });
    AddPress(frames, [] { return std::pair{150, 70}; });
    frames.push_back(Until([] { return app::CurrentRoom(C()) == V(app::RoomSettings); }, "the settings room"));
    frames.push_back([](Probe& p) {
        const V persistent(app::ob_persistent);
        p.Put("title", app::Of(persistent, v::window_title));
        p.Put("list is array", V(app::Of(persistent, ob::v::temp_list_of_ccs_ordered).kind() == VALUE_ARRAY));
    });
    EnterRoom(frames, app::RoomMonth);
    AddPress(frames, [] { return std::pair{30, 10}; });
    AddPress(frames, [] { return std::pair{100, 50}; });
    frames.push_back(Until([] { return planner_test::InSignInRoom(); }, "the sign-in room after Switch Users"));
    frames.push_back([](Probe& p) { p.Put("switched", V(true)); });
    Result r = Run(std::move(frames));
    EXPECT_EQ(r.First("after print entry"), "0");
    EXPECT_EQ(r.First("room after print entry"), std::to_string(app::RoomMonth));
    EXPECT_EQ(r.First("question"), "forget_account");
    EXPECT_EQ(r.First("after forget"), "-1");
    EXPECT_EQ(r.First("under question"), "-1");
    EXPECT_EQ(r.First("title"), "Preferences");
    EXPECT_EQ(r.First("list is array"), "1");
    EXPECT_EQ(r.First("switched"), "1");
}

// The icon bar moved on screen to (0, 400): icons of 40 pixels 10 apart from x = 0 (0, 50, 100)
// and from two thirds of the room's width to the left.
TEST_F(ToolbarTest, TheIconsHitTestAndPrint) {
    std::vector<Frame> frames;
    EnterRoom(frames, app::RoomMonth);
    // The side panel folded away, so that its band does not lie under the moved bar.
    frames.push_back([](Probe&) {
        app::SetG(v::calendar_course_selector_show, false);
        qf::CallScript(C(), &qfl_Script_sc_rm_arrange_objects);
    });
    frames.push_back([](Probe&) { app::SetOf(Icons(), v::y, 400); });
    const std::pair<const char*, std::pair<int, int>> presses[] = {
        {"sync", {105, 420}},  {"gap", {45, 420}},       {"right edge", {40, 420}}, {"bottom edge", {105, 440}},
        {"below", {105, 441}}, {"top left", {100, 400}}, {"report bug", {-1, 420}}, {"print under question", {5, 420}},
    };
    for (const auto& [name, at] : presses) {
        const std::string key = name;
        const std::pair<int, int> point = at;
        frames.push_back([](Probe&) { app::SetOf(Icons(), ob::v::selected, "unset"); });
        if (key == "print under question")
            frames.push_back(
                [](Probe&) { app::bi::instance_create_layer(C(), 0, 0, "la_11", app::ob_window_question); });
        // x = -1: just inside the right-hand group's first icon, x + w - (h + 10).
        auto where = [point] {
            const int x = point.first >= 0 ? point.first : int(app::Of(Icons(), v::w).real()) - 50 + 1;
            return std::pair{x, point.second};
        };
        frames.push_back([where](Probe&) { Press(where().first, where().second); });
        frames.push_back([where, key](Probe& p) {
            Release(where().first, where().second);
            p.Put(key, app::Of(Icons(), ob::v::selected));
        });
        frames.push_back([](Probe&) {
            if (app::Exists(C(), app::ob_window_question)) app::bi::instance_destroy(C(), app::ob_window_question);
        });
    }
    // The highlight over Settings; none with the pointer outside the window.
    frames.push_back([](Probe&) { PushMotion(55, 405); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const qf::Ctx c = C();
        const V frame = FrameSurface(c);
        // The highlight blends the accent over the bar (rounding by one either way); the separator
        // line from (x, y + h) lies on the pixel row above y + h, as the runner draws lines.
        const int blend =
            app::bi::merge_colour(c, app::G(v::primary), app::G(v::accent), app::G(v::alpha_highlight)).i32();
        p.Put("highlight", V(Near(PixelOf(c, frame, 55, 405), blend, 2)));
        p.Put("icon pixels", Hex(PixelOf(c, frame, 300, 420)) + " " + Hex(PixelOf(c, frame, 300, 439)));
        p.Put("expected", Hex(app::G(v::primary).i32()));
        surfaceSave(c, frame, "icons.png");
        windowSetPosition(c, 200, 200);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const qf::Ctx c = C();
        p.Put("outside pixel", Hex(PixelOf(c, FrameSurface(c), 55, 405)));
        windowSetPosition(c, 0, 0);
    });
    // P alone does nothing; Ctrl+P under a question does nothing; Ctrl+P prints.
    frames.push_back([](Probe&) { PushKey(SDL_SCANCODE_P, SDLK_p, true); });
    frames.push_back([](Probe&) { PushKey(SDL_SCANCODE_P, SDLK_p, false); });
    frames.push_back([](Probe& p) {
        p.Put("p alone", app::CurrentRoom(C()));
        app::bi::instance_create_layer(C(), 0, 0, "la_11", app::ob_window_question);
        PushKey(kKeyControl.code, kKeyControl.sym, true, KMOD_LCTRL);
        PushKey(SDL_SCANCODE_P, SDLK_p, true, KMOD_LCTRL);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("ctrl p under question", app::CurrentRoom(C()));
        app::bi::instance_destroy(C(), app::ob_window_question);
        // The title the last window opened left behind.
        app::SetOf(V(app::ob_persistent), v::window_title, "About");
    });
    frames.push_back(Until([] { return app::CurrentRoom(C()) == V(app::RoomPrint); }, "the print room"));
    frames.push_back([](Probe& p) {
        PushKey(SDL_SCANCODE_P, SDLK_p, false);
        PushKey(kKeyControl.code, kKeyControl.sym, false);
        p.Put("printed", V(true));
    });
    frames.push_back(Until([] { return app::Exists(C(), app::ob_window); }, "the print window"));
    frames.push_back([](Probe& p) { p.Put("print title", app::Of(V(app::ob_window), v::title)); });
    Result r = Run(std::move(frames));
    EXPECT_EQ(r.First("sync"), "Sync");
    EXPECT_EQ(r.First("gap"), "");
    EXPECT_EQ(r.First("right edge"), "");
    EXPECT_EQ(r.First("bottom edge"), "Sync");
    EXPECT_EQ(r.First("below"), "");
    EXPECT_EQ(r.First("top left"), "Sync");
    EXPECT_EQ(r.First("report bug"), "Report bug");
    EXPECT_EQ(r.First("print under question"), "unset");
    const std::string primary = r.First("expected");
    EXPECT_EQ(r.First("highlight"), "1");
    EXPECT_EQ(r.First("icon pixels"), primary + " C0C0C0");
    EXPECT_EQ(r.First("outside pixel"), primary);
    EXPECT_EQ(r.First("p alone"), std::to_string(app::RoomMonth));
    EXPECT_EQ(r.First("ctrl p under question"), std::to_string(app::RoomMonth));
    EXPECT_EQ(r.First("printed"), "1");
    EXPECT_EQ(r.First("print title"), "Print");
    if (const char* dir = std::getenv("QF_SCREENSHOT_DIR"))
        std::filesystem::copy_file(SaveFile(m_saveArea, "icons.png"), std::string(dir) + "/icons.png",
                                   std::filesystem::copy_options::overwrite_existing);
}

// The bar measures its titles and dropdown in the main font whatever font is current when it is
// made, pressed and drawn: with font 0 current at each of those times the slots stay those of
// 10-pixel glyphs (File 0-60, Tools 60-130, Help 130-190).
TEST_F(ToolbarTest, TheBarMeasuresInTheMainFontWhateverFontIsCurrent) {
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        windowSetPosition(C(), 0, 0);
        UseAccount("ann@x.org", "pw", true);
        if (!app::Exists(C(), app::ob_persistent_events))
            app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
        ob::bi::draw_set_font(C(), 0);
        app::bi::room_goto(C(), app::RoomMonth);
    });
    frames.push_back(
        Until([] { return app::CurrentRoom(C()) == V(app::RoomMonth) && app::Exists(C(), app::ob_toolbar_text); },
              "the calendar room"));
    frames.push_back([](Probe& p) {
        p.Put("w2", Numbers(app::Of(Bar(), v::w2)));
        ob::bi::draw_set_font(C(), 0);
        p.Put("wide", ob::bi::string_width(C(), "File"));
    });
    // Font 0 current before the press and before the frame that draws the open menu.
    frames.push_back([](Probe&) {
        ob::bi::draw_set_font(C(), 0);
        Press(90, 10);
    });
    frames.push_back([](Probe&) {
        ob::bi::draw_set_font(C(), 0);
        Release(90, 10);
    });
    frames.push_back([](Probe&) {
        ob::bi::draw_set_font(C(), 0);
        PushMotion(100, 45);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const qf::Ctx c = C();
        p.Put("open", app::Cat(app::bi::string(c, app::Of(Bar(), v::selected_1)), " ",
                               app::bi::string(c, app::Of(Bar(), v::xx2))));
        // Tools' dropdown is 250 wide from x = 60: its hovered second row ends at 310.
        const V frame = FrameSurface(c);
        p.Put("row end", Hex(PixelOf(c, frame, 309, 45)));
        p.Put("past the row", V(PixelOf(c, frame, 312, 45) != 0xC0C0C0));
    });
    Launch run = BoxFontRun();
    run.dataFile = TestDataFile(WideFontZero());
    run.hook = PlayFrames(std::move(frames));
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("wide"), "120"); // font 0 is the wide one
    EXPECT_EQ(r.First("w2"), "210 250 90");
    EXPECT_EQ(r.First("open"), "1 60");
    EXPECT_EQ(r.First("row end"), "C0C0C0");
    EXPECT_EQ(r.First("past the row"), "1");
}

// The open File menu in the light and the dark theme: the open title in the bar's accent, the
// dropdown's fill in the theme's base colour with a silver outline, the hovered row silver, the
// entries' glyphs in the text colour, and the bar beyond the titles in the base colour.
TEST_F(ToolbarTest, TheOpenMenuTakesTheThemesColours) {
    std::vector<Frame> frames;
    EnterRoom(frames, app::RoomMonth);
    for (const bool dark : {false, true}) {
        const std::string key = dark ? "dark" : "light";
        frames.push_back([dark](Probe&) {
            app::SetG(v::dark_mode, dark);
            qf::CallScript(C(), &qfl_Script_sc_dark_mode);
        });
        frames.push_back([](Probe&) {});
        AddPress(frames, [] { return std::pair{30, 10}; });
        frames.push_back([](Probe&) { PushMotion(100, 45); });
        frames.push_back([](Probe&) {});
        frames.push_back([key](Probe& p) {
            const qf::Ctx c = C();
            const V frame = FrameSurface(c);
            // File's dropdown: x 0-210, three rows of 20 from y = 20, row 2 (40-60) hovered; its
            // outline on the last column and row inside (209, 79); a glyph of the first entry
            // over the side panel's fold button, which lies under the dropdown's left end.
            p.Put(key, Hex(PixelOf(c, frame, 3, 10)) + " " + Hex(PixelOf(c, frame, 205, 30)) + " " +
                           Hex(PixelOf(c, frame, 209, 30)) + " " + Hex(PixelOf(c, frame, 205, 45)) + " " +
                           Hex(PixelOf(c, frame, 55, 30)) + " " + Hex(PixelOf(c, frame, 500, 5)) + " " +
                           Hex(PixelOf(c, frame, 205, 79)));
            const std::string primary = Hex(app::G(v::primary).i32()), ink = Hex(app::G(v::primary_inverse).i32()),
                              accent = Hex(app::Of(Bar(), v::color_accent).i32());
            p.Put(key + " expected", accent + " " + primary + " C0C0C0 C0C0C0 " + ink + " " + primary + " C0C0C0");
            p.Put(key + " primary", primary);
            surfaceSave(c, frame, (key + "_menu.png").c_str());
        });
        AddPress(frames, [] { return std::pair{30, 10}; }); // closed again on its title
    }
    Result r = Run(std::move(frames));
    for (const char* key : {"light", "dark"}) {
        EXPECT_EQ(r.First(key), r.First(std::string(key) + " expected")) << key;
    }
    EXPECT_NE(r.First("light primary"), r.First("dark primary"));
    if (const char* dir = std::getenv("QF_SCREENSHOT_DIR"))
        for (const char* name : {"light_menu.png", "dark_menu.png"})
            std::filesystem::copy_file(SaveFile(m_saveArea, name), std::string(dir) + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
}

// Bad input is neutral: a menu command run with no account in use (Forget asks, "Yes" closes the
// question and the planner runs on), a menu left open as the room ends, 10,000 pointer events in
// one frame over the bar, and Ctrl+P held for 100 frames (one print room, no second capture).
TEST_F(ToolbarTest, BadInputLeavesTheBarsWorking) {
    std::vector<Frame> frames;
    EnterRoom(frames, app::RoomMonth);
    // A flood of motion and presses over the titles in one frame.
    frames.push_back([](Probe&) {
        for (int i = 0; i < 10000; ++i) {
            PushMotion(i % 190, 10);
            if (i % 1000 == 0) PushButton(i % 2000 == 0, i % 190, 10);
        }
        PushButton(false, 1, 1);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) { p.Put("after flood", V(app::Exists(C(), app::ob_toolbar_text))); });
    // No account in use: File > Forget Account asks; "Yes" leaves no question and the bar working.
    AddPress(frames, [] { return std::pair{30, 10}; });
    frames.push_back([](Probe&) { app::SetG(v::accounts, qf::NewArray()); });
    AddPress(frames, [] { return std::pair{100, 70}; });
    frames.push_back(
        [](Probe& p) { p.Put("question without accounts", V(app::Exists(C(), app::ob_window_question))); });
    AddClick(frames, [] {
        const V q(app::ob_window_question);
        const V yes = app::Of(q, v::button_0);
        return std::pair{int(app::Of(yes, v::x).real()) + 5, int(app::Of(yes, v::y).real()) + 5};
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("question gone", V(!app::Exists(C(), app::ob_window_question)));
        p.Put("still a room", app::CurrentRoom(C()));
    });
    // A menu open as the room ends: the next room's bar starts closed.
    EnterRoom(frames, app::RoomMonth);
    AddPress(frames, [] { return std::pair{90, 10}; });
    frames.push_back([](Probe&) { app::bi::room_goto(C(), app::RoomYear); });
    frames.push_back(
        Until([] { return app::CurrentRoom(C()) == V(app::RoomYear) && app::Exists(C(), app::ob_toolbar_text); },
              "the year room"));
    frames.push_back([](Probe&) { PushMotion(700, 400); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) { p.Put("next room's menu", app::Of(Bar(), v::selected_1)); });
    // Ctrl and P held for 100 frames.
    frames.push_back([](Probe&) {
        PushKey(kKeyControl.code, kKeyControl.sym, true, KMOD_LCTRL);
        PushKey(SDL_SCANCODE_P, SDLK_p, true, KMOD_LCTRL);
    });
    auto rooms = std::make_shared<int>(0);
    for (int i = 0; i < 100; ++i)
        frames.push_back([rooms](Probe&) {
            if (app::CurrentRoom(C()) == V(app::RoomPrint)) ++*rooms;
        });
    frames.push_back([rooms](Probe& p) {
        PushKey(SDL_SCANCODE_P, SDLK_p, false);
        PushKey(kKeyControl.code, kKeyControl.sym, false);
        p.Put("held", app::CurrentRoom(C()));
        p.Put("frames in the print room", V(*rooms));
        p.Put("previews", V(app::bi::instance_number(C(), app::ob_print)));
    });
    Result r = Run(std::move(frames));
    EXPECT_EQ(r.First("after flood"), "1");
    EXPECT_EQ(r.First("question without accounts"), "1");
    EXPECT_EQ(r.First("question gone"), "1");
    EXPECT_EQ(r.First("next room's menu"), "-1");
    EXPECT_EQ(r.First("held"), std::to_string(app::RoomPrint));
    EXPECT_NE(r.First("frames in the print room"), "0");
    EXPECT_EQ(r.First("previews"), "1");
}

} // namespace toolbar_tests
