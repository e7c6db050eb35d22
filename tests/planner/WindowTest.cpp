// The controller's work at room changes and every frame, played in the running planner: what a
// room's start and end change, the overlay switch with its picture of the view left, the toast
// drawn over the frame as it fades, F11 from a pushed key, and rooms that follow the window.
#include "InputScene.h"
#include "PlannerFixture.h"
#include "Scenario.h"
#include "WidgetPixels.h"

#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/ReadBack.h"
#include "Files/Graphics/RenderTargets.h"
#include "Platform/MemoryManager.h"
#include "app/server/Delivery.h"

#include <cmath>
#include <filesystem>
#include <set>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace window_tests {

using namespace planner_test;
namespace v = app::v;
using app::G;
using app::Num;

namespace {
qf::Builtin<> windowSetSize{"window_set_size"}, windowGetFullscreen{"window_get_fullscreen"},
    spriteExists{"sprite_exists"}, spriteGetWidth{"sprite_get_width"}, dsListAdd{"ds_list_add"},
    dsListSize{"ds_list_size"}, dsListFindValue{"ds_list_find_value"}, dsListClear{"ds_list_clear"},
    surfaceGetWidth{"surface_get_width"}, drawSetFont{"draw_set_font"}, stringWidth{"string_width"},
    screenSave{"screen_save"};

auto InRoom(int room) {
    return [room] { return app::CurrentRoom(C()) == V(room); };
}
std::string OutdatedList() {
    qf::Ctx c = C();
    const V list = G(v::files_outdated_on_server);
    std::string out;
    for (int i = 0; i < dsListSize(c, list).i32(); ++i) out += app::Text(dsListFindValue(c, list, i)) + ";";
    return out;
}
// A pixel of the last frame as the window showed it, the GUI drawing included (0xBBGGRR).
int ScreenPixel(int x, int y) {
    NativeTexture* frame = GR_D3D_FrameTexture();
    if (!frame) return -1;
    std::uint8_t* px = GR_D3D_ReadPixels(frame, x, y, 1, 1);
    if (!px) return -1;
    const int colour = px[0] | px[1] << 8 | px[2] << 16;
    Mem_Free(px);
    return colour;
}
// The colour of `over` blended at opacity `a` over `base` (0xBBGGRR each).
int Blend(int base, int over, double a) {
    int out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double b = (base >> shift) & 0xFF, o = (over >> shift) & 0xFF;
        out |= int(std::lround(b * (1 - a) + o * a)) << shift;
    }
    return out;
}
} // namespace

class WindowTest : public PlannerTest {};

constexpr const char* kToast = "Saved the calendar";

// Room Start queues the outdated files of the account in use only, folds the side panel in a room
// narrower than its threshold, keeps the calendar view to return to and sends a student on from
// the dashboard; entering and leaving the sign-in room clears the teacher's view of a student.
TEST_F(WindowTest, RoomStartRoutesAndUploadsAndTheSignInRoomResets) {
    Launch run = NewRun();
    run.hook = Play({
        {[] {
             UseAccount("ann@x.org", "pw", false);
             qf::Ctx c = C();
             const V list = G(v::files_outdated_on_server), slash = G(v::slash);
             dsListClear(c, list);
             for (const char* f : {"ann@x.org|a.course", "bob@y.org|c.course", "ann@x.org|b.ag"}) {
                 std::string path = f;
                 path.replace(path.find('|'), 1, app::Text(slash));
                 dsListAdd(c, list, path.c_str());
             }
             app::SetOf(V(app::ob_persistent), v::upload_array, qf::NewArray());
             app::SetG(v::calendar_course_selector_show, true);
             app::SetG(v::calendar_course_selector_show_room_width, 100000);
             app::bi::room_goto(C(), app::RoomDashboard);
         },
         InRoom(app::RoomDashboard),
         [](Probe& p) {
             p.Put("queue", Queue());
             p.Put("left", OutdatedList());
             p.Put("panel shown", G(v::calendar_course_selector_show));
             p.Put("view room", app::Of(V(app::ob_persistent), v::view_room));
         }},
        {[] {
             app::SetG(v::loaded_student_from_teacher, true);
             app::SetOf(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track_first_time, false);
             app::bi::room_goto(C(), app::RoomLogin);
         },
         InRoom(app::RoomLogin),
         [](Probe& p) {
             p.Put("login: teacher's student", G(v::loaded_student_from_teacher));
             p.Put("login: catch-up again",
                   app::Of(V(app::ob_persistent), v::list_of_tasks_to_get_back_on_track_first_time));
             app::SetG(v::loaded_student_from_teacher, true);
         }},
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomDashboard);
         },
         InRoom(app::RoomMonth),
         [](Probe& p) {
             p.Put("left login: teacher's student", G(v::loaded_student_from_teacher));
             p.Put("student view room", app::Of(V(app::ob_persistent), v::view_room));
         }},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("queue"), "ann@x.org(pw)/a.course;ann@x.org(pw)/b.ag;");
    EXPECT_EQ(r.First("left"), "bob@y.org\\c.course;");
    EXPECT_EQ(r.First("panel shown"), "0");
    EXPECT_EQ(r.First("view room"), std::to_string(app::RoomDashboard));
    EXPECT_EQ(r.First("login: teacher's student"), "0");
    EXPECT_EQ(r.First("login: catch-up again"), "1");
    EXPECT_EQ(r.First("left login: teacher's student"), "0");
    EXPECT_EQ(r.First("student view room"), std::to_string(app::RoomMonth));
}

// An overlay switch from the month view keeps the frame as a sprite, which becomes the overlay
// room's background (the month, where the overlay room's window does not cover it, shows where the
// view was); the next switch deletes the picture it replaces; a switch back to a calendar view takes
// no picture and deletes the last one, as does any room the picture is not the backdrop of.
TEST_F(WindowTest, TheOverlaySwitchShowsThePictureOfTheViewLeft) {
    auto shot = std::make_shared<V>(-1);
    // The month's frame on a grid of every 8th pixel: the grid draws itself in the page's colours,
    // so one point alone could match an overlay room drawn without the picture; the samples cross
    // grid lines and day texts.
    constexpr int kStep = 8;
    auto samples = std::make_shared<std::vector<std::pair<std::pair<int, int>, int>>>();
    Launch run = BoxFontRun();
    run.hook = Play({
        {[] {
             SignedIn(false);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         InRoom(app::RoomMonth), nullptr},
        {nullptr, nullptr,
         [samples](Probe& p) {
             qf::Ctx c = C();
             const V frame = FrameSurface(c);
             const int w = int(Num(qf::BuiltinGet(c, v::room_width)));
             const int h = int(Num(qf::BuiltinGet(c, v::room_height)));
             samples->clear();
             std::set<int> colours;
             for (int y = kStep / 2; y < h; y += kStep)
                 for (int x = kStep / 2; x < w; x += kStep) {
                     samples->push_back({{x, y}, PixelOf(c, frame, x, y)});
                     colours.insert(samples->back().second);
                 }
             p.Put("month colours", V(double(colours.size())));
         },
         3},
        {[] { qf::CallScript(C(), &qfl_Script_sc_goto_room_overlay, app::RoomCourse); }, InRoom(app::RoomCourse),
         nullptr},
        {nullptr, nullptr,
         [shot, samples](Probe& p) {
             qf::Ctx c = C();
             *shot = G(v::screenshot);
             p.Put("picture", V(spriteExists(c, *shot).truthy()));
             p.Put("picture width", V(spriteGetWidth(c, *shot) == qf::BuiltinGet(c, v::room_width)));
             const V frame = FrameSurface(c);
             // Points that the course window does not cover (its frame reaches a pixel or two past
             // its rectangle) show the month as it was under the window's half-transparent veil of
             // the primary colour. Its rows right of it are left out: the window fits the room, and
             // the Edit page's longer texts may run past its right edge there.
             double wx = 0, wy = 0, wh = -1;
             if (app::Exists(c, app::ob_window)) {
                 const V w(app::ob_window);
                 wx = Num(app::Of(w, v::x)) - 3, wy = Num(app::Of(w, v::y)) - 3;
                 wh = Num(app::Of(w, v::h)) + 6;
             }
             const int primary = G(v::primary).i32() & 0xFFFFFF;
             int compared = 0, differing = 0;
             std::string where;
             std::set<int> colours;
             for (const auto& [point, colour] : *samples) {
                 const auto [x, y] = point;
                 if (x >= wx && y >= wy && y < wy + wh) continue;
                 ++compared;
                 colours.insert(colour);
                 int veiled = 0;
                 for (int shift = 0; shift < 24; shift += 8)
                     veiled |= ((((colour >> shift) & 0xFF) + ((primary >> shift) & 0xFF) + 1) / 2) << shift;
                 if (!Near(PixelOf(c, frame, x, y), veiled, 4)) {
                     ++differing;
                     where += std::to_string(x) + "," + std::to_string(y) + " " + Hex(PixelOf(c, frame, x, y)) + "/" +
                              Hex(veiled) + "; ";
                 }
             }
             p.Put("compared", V(double(compared)));
             p.Put("compared colours", V(double(colours.size())));
             p.Put("behind the overlay", V(double(differing)));
             p.Put("differing points", where);
         },
         3},
        {[] { qf::CallScript(C(), &qfl_Script_sc_goto_room_overlay, app::RoomAccount); }, InRoom(app::RoomAccount),
         [shot](Probe& p) {
             qf::Ctx c = C();
             p.Put("old picture kept", V(spriteExists(c, *shot).truthy()));
             *shot = G(v::screenshot);
             p.Put("new picture", V(spriteExists(c, *shot).truthy()));
         }},
        {[] { qf::CallScript(C(), &qfl_Script_sc_goto_room_overlay, app::RoomMonth); }, InRoom(app::RoomMonth),
         [shot](Probe& p) {
             p.Put("picture after the view", V(G(v::screenshot) == V(-1) && !spriteExists(C(), *shot).truthy()));
         }},
        // A room left by a plain change (the sign-out's way to the sign-in screen) lets its picture go.
        {[] { qf::CallScript(C(), &qfl_Script_sc_goto_room_overlay, app::RoomAccount); }, InRoom(app::RoomAccount),
         [shot](Probe&) { *shot = G(v::screenshot); }},
        {[] { app::bi::room_goto(C(), app::RoomLogin); }, InRoom(app::RoomLogin),
         [shot](Probe& p) {
             p.Put("picture at sign-in", V(spriteExists(C(), *shot).truthy()));
             p.Put("picture field at sign-in", G(v::screenshot));
         }},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_GE(std::stoi(r.First("month colours")), 2) << "the samples cross the month's lines and texts";
    EXPECT_EQ(r.First("picture"), "1");
    EXPECT_EQ(r.First("picture width"), "1") << "the room's width";
    EXPECT_GE(std::stoi(r.First("compared")), 8) << "samples outside the window";
    EXPECT_GE(std::stoi(r.First("compared colours")), 2) << "the rows compared hold more than one colour";
    EXPECT_EQ(r.First("behind the overlay"), "0")
        << r.First("compared") << " compared: " << r.First("differing points");
    EXPECT_EQ(r.First("old picture kept"), "0");
    EXPECT_EQ(r.First("new picture"), "1");
    EXPECT_EQ(r.First("picture after the view"), "1") << "no new picture, and the old one deleted";
    EXPECT_EQ(r.First("picture at sign-in"), "0");
    EXPECT_EQ(r.First("picture field at sign-in"), "-1");
}

// The toast's left end over the sign-in screen: nearly the screen alone in its first frames, the
// background colour at its full opacity from its second second to its last, the screen again
// once it has ended.
TEST_F(WindowTest, TheToastFadesInStaysAndEnds) {
    struct Probed {
        int x = 0, y = 0, base = 0;
    };
    auto at = std::make_shared<Probed>();
    const std::string png = "toast.png";
    auto pixel = [at, png](const char* key) {
        return [at, key, png](Probe& p) {
            qf::Ctx c = C();
            if (std::string(key) == "middle") screenSave(c, png.c_str());
            p.Put(key, Hex(ScreenPixel(at->x, at->y)));
            p.Put(std::string(key) + " steps left", app::AlarmOf(app::ob_persistent, 10));
            p.Put("base", Hex(at->base));
            p.Put("inverse", Hex(Num(G(v::primary_inverse))));
            p.Put("highlight", G(v::alpha_highlight));
        };
    };
    // The dark theme: the toast's light background shows on the dark screen.
    Launch run = NewRun();
    run.hook = Play({
        {[] {
             app::SetG(v::dark_mode, true);
             qf::CallScript(C(), &qfl_Script_sc_dark_mode);
         },
         nullptr,
         [at](Probe&) {
             qf::Ctx c = C();
             drawSetFont(c, G(v::font_button_bold));
             const double width = Num(stringWidth(c, kToast)), pad = Num(G(v::height_mid)) * 2;
             const double W = Num(qf::BuiltinGet(c, v::room_width)), H = Num(qf::BuiltinGet(c, v::room_height));
             at->x = int((W - width) / 2 - pad / 4), at->y = int(std::floor(H * 0.75));
             at->base = ScreenPixel(at->x, at->y);
         },
         3},
        {[] { qf::CallScript(C(), &qfl_Script_sc_notification_text, kToast); }, nullptr, pixel("first"), 2},
        {nullptr, nullptr, pixel("middle"), 150},
        {nullptr, [] { return app::Text(app::Of(V(app::ob_persistent), v::notification_text)).empty(); }, nullptr},
        {nullptr, nullptr, pixel("after"), 2},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    // The reads below run in the child; the colours are compared here.
    for (const char* key : {"inverse", "base", "first", "middle", "after"})
        ASSERT_EQ(r.First(key).size(), 6u) << key << ": " << r.First(key);
    auto colour = [&](const char* key) { return int(std::stol(r.First(key), nullptr, 16)); };
    const int base = colour("base"), full = Blend(base, colour("inverse"), 1 - 2 * std::stod(r.First("highlight")));
    EXPECT_GE(std::stoi(r.First("first steps left")), 4 * 60) << "still fading in";
    EXPECT_TRUE(Near(colour("first"), base, 16)) << r.First("first") << " against " << Hex(base);
    EXPECT_LE(std::stoi(r.First("middle steps left")), 4 * 60);
    EXPECT_GE(std::stoi(r.First("middle steps left")), 60);
    EXPECT_TRUE(Near(colour("middle"), full, 3)) << r.First("middle") << " against " << Hex(full);
    EXPECT_FALSE(Near(full, base, 16)) << "the toast shows against the screen";
    EXPECT_EQ(colour("after"), base);
    // QF_KEEP_FRAME=path keeps the frame with the toast at its full opacity.
    if (const char* keep = std::getenv("QF_KEEP_FRAME"))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_saveArea))
            if (entry.path().filename() == "toast.png")
                std::filesystem::copy_file(entry.path(), keep, std::filesystem::copy_options::overwrite_existing);
}

// A notice's word wider than its line (a long calendar id, an address) is broken into lines of
// their own, each as long as fits, so that the word's end and what follows it are shown, not cut
// by the notice's edge. The box font's glyphs are solid 10-pixel boxes: each line's ink shows
// where it ends.
TEST_F(WindowTest, ANoticeBreaksAWordWiderThanItsLine) {
    struct Case {
        const char* name;
        int letters; // between the quotes of the word after "Calendar"; 0 for a word of one line
    };
    const Case cases[] = {{"a word of three lines", 50}, {"a word exactly one line", 0}, {"no long word", 3}};
    std::vector<Frame> frames;
    for (const Case& k : cases) {
        const std::string name = k.name;
        const int letters = k.letters;
        frames.push_back([letters](Probe&) {
            qf::Ctx c = C();
            for (qf::With w(c, V(app::ob_window_statement)); w.next();) app::bi::instance_destroy(c);
            // The exact-line case: the word is as long as a line holds.
            const int perLine = int((Num(G(v::event_height_max)) * 20 - 10) / 10);
            const int n = letters > 0 ? letters : perLine - 2;
            const V notice = app::bi::instance_create_layer(c, 0, 0, "la_11", app::ob_window_statement);
            const std::string text = "Calendar \"" + std::string(n, 'k') + "\" end";
            app::SetOf(notice, v::text, text.c_str());
        });
        frames.push_back([](Probe&) {});
        frames.push_back([](Probe&) {});
        frames.push_back([name, letters](Probe& p) {
            qf::Ctx c = C();
            const V notice(app::ob_window_statement);
            const V surface = app::Of(notice, v::surface);
            const int w = int(Num(app::Of(notice, v::w))), h = int(Num(app::Of(notice, v::h)));
            const int top = int(std::floor(Num(G(v::height_mid)) + 5)), ink = int(Num(G(v::primary_inverse)));
            // Each text row's inked length in glyphs, from the message's top to above the button.
            std::string lines;
            int row = top, count = 0;
            for (; row < h - int(Num(G(v::height_mid))) - 10 && count < 10; ++row) {
                int right = -1;
                for (int x = 5; x < w; ++x)
                    if (PixelOf(c, surface, x, row) == ink) right = x;
                if (right < 0) continue;
                lines += (lines.empty() ? "" : " ") + std::to_string((right - 5 + 1) / 10);
                ++count;
                // On to the next line of text: the glyphs' own height.
                while (row + 1 < h && PixelOf(c, surface, 6, row + 1) == ink) ++row;
            }
            p.Put(name, lines);
            p.Put(name + " per line", V(int((Num(G(v::event_height_max)) * 20 - 10) / 10)));
            p.Put(name + " letters", V(letters));
        });
    }
    Launch run = BoxFontRun();
    run.hook = PlayFrames(std::move(frames));
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    const int perLine = std::stoi(r.First("a word of three lines per line"));
    ASSERT_GT(perLine, 20);
    // "Calendar" alone; the word with its quotes broken into full lines and the rest, which the
    // last word joins when it fits.
    auto expected = [perLine](int letters) {
        std::string out = "8";
        int left = letters + 2;
        while (left > perLine) {
            out += " " + std::to_string(perLine);
            left -= perLine;
        }
        out += left + 4 <= perLine ? " " + std::to_string(left + 4) : " " + std::to_string(left) + " 3";
        return out;
    };
    EXPECT_EQ(r.First("a word of three lines"), expected(50));
    EXPECT_EQ(r.First("a word exactly one line"), expected(perLine - 2));
    EXPECT_EQ(r.First("no long word"), "18");
}

// The notice that changes wait for the server, kept while it is down, gives way under the pointer:
// its left end shows the notice's background while the pointer is away, the screen under it while
// the pointer is on the notice, and the notice again once the pointer has left.
TEST_F(WindowTest, TheHeldNoticeGivesWayUnderThePointer) {
    m_server->StopListening();
    WriteFile(SaveFile(m_saveArea, "ann@example.org/a.course"), "{}");
    struct Probed {
        int x = 0, y = 0, base = 0;
    };
    auto at = std::make_shared<Probed>();
    auto pixel = [at](const char* key) {
        return [at, key](Probe& p) {
            p.Put(key, Hex(ScreenPixel(at->x, at->y)));
            p.Put("base", Hex(at->base));
            p.Put("inverse", Hex(Num(G(v::primary_inverse))));
            p.Put("highlight", G(v::alpha_highlight));
            p.Put(std::string(key) + " shown", app::Of(V(app::ob_persistent), v::notification_text));
        };
    };
    auto centre = [at] {
        qf::Ctx c = C();
        return std::pair<int, int>(int(Num(qf::BuiltinGet(c, v::room_width)) / 2), at->y);
    };
    Launch run = NewRun();
    run.hook = Play({
        {[] { PushMotion(5, 5); }, nullptr,
         [at](Probe&) {
             qf::Ctx c = C();
             drawSetFont(c, G(v::font_button_bold));
             const double width = Num(stringWidth(c, app::kUploadsHeldText)), pad = Num(G(v::height_mid)) * 2;
             const double W = Num(qf::BuiltinGet(c, v::room_width)), H = Num(qf::BuiltinGet(c, v::room_height));
             at->x = int((W - width) / 2 - pad / 4), at->y = int(std::floor(H * 0.75));
             at->base = ScreenPixel(at->x, at->y);
         },
         3},
        {[] {
             qf::Ctx c = C();
             app::bi::array_push(c, app::Of(V(app::ob_persistent), v::upload_array),
                                 "ann@example.org(Secret9)/a.course");
             qf::CallScript(c, &qfl_Script_sc_upload_array);
         },
         [] { return app::Text(app::Of(V(app::ob_persistent), v::notification_text)) == app::kUploadsHeldText; },
         nullptr, kCeilingSteps, "the upload to fail"},
        // Past its fading in.
        {nullptr, nullptr, pixel("away"), 90},
        {[centre] {
             const auto [x, y] = centre();
             PushMotion(x, y);
         },
         nullptr, pixel("under the pointer"), 3},
        {[] { PushMotion(5, 5); }, nullptr, pixel("left"), 3},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    for (const char* key : {"inverse", "base", "away", "under the pointer", "left"})
        ASSERT_EQ(r.First(key).size(), 6u) << key << ": " << r.First(key);
    auto colour = [&](const char* key) { return int(std::stol(r.First(key), nullptr, 16)); };
    const int base = colour("base"), full = Blend(base, colour("inverse"), 1 - 2 * std::stod(r.First("highlight")));
    EXPECT_FALSE(Near(full, base, 16)) << "the notice shows against the screen";
    EXPECT_TRUE(Near(colour("away"), full, 3)) << r.First("away") << " against " << Hex(full);
    EXPECT_EQ(colour("under the pointer"), base);
    EXPECT_EQ(r.First("under the pointer shown"), app::kUploadsHeldText) << "still held";
    EXPECT_TRUE(Near(colour("left"), full, 3)) << r.First("left") << " against " << Hex(full);
}

// F11 pressed as a pushed key turns full screen on and the next F11 off; a resize gives the
// sign-in room, its surface and the next room the window's size, and a minimised (0 x 0) size is
// no size.
TEST_F(WindowTest, F11TogglesFullScreenAndRoomsFollowTheWindow) {
    constexpr KeyName kF11{SDL_SCANCODE_F11, SDLK_F11};
    std::vector<Frame> frames;
    auto full = [](const char* key) { return [key](Probe& p) { p.Put(key, windowGetFullscreen(C())); }; };
    AddStrokes(frames, {Press(kF11)});
    frames.push_back(full("after one"));
    AddStrokes(frames, {Press(kF11)});
    frames.push_back(full("after two"));
    frames.push_back([](Probe&) { windowSetSize(C(), 900, 650); });
    frames.push_back(Until([] { return qf::BuiltinGet(C(), v::room_width) == V(900); }, "the room to follow"));
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        p.Put("surface", surfaceGetWidth(c, FrameSurface(c)));
        p.Put("height", qf::BuiltinGet(c, v::room_height));
        app::bi::room_goto(c, app::RoomAbout);
    });
    frames.push_back(Until([] { return app::CurrentRoom(C()) == V(app::RoomAbout); }, "the next room"));
    frames.push_back([](Probe& p) { p.Put("next room", qf::BuiltinGet(C(), v::room_width)); });
    Launch run = NewRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("after one"), "1");
    EXPECT_EQ(r.First("after two"), "0");
    EXPECT_EQ(r.First("surface"), "900");
    EXPECT_EQ(r.First("height"), "650");
    EXPECT_EQ(r.First("next room"), "900");
}

// With an on-screen keyboard, the End Step keeps its flag with the active field: set while the
// sign-in screen's field is active, cleared in a room without fields; the desktop never sets it.
TEST_F(WindowTest, TheKeyboardFlagFollowsTheActiveField) {
    auto flag = [](const char* key) {
        return [key](Probe& p) { p.Put(key, app::Of(V(app::ob_persistent), v::keyboard_visible)); };
    };
    Launch run = NewRun();
    run.hook = Play({
        {[] { app::SetOf(app::Of(V(app::ob_login), v::username_id), v::active, true); }, nullptr, flag("desktop"), 3},
        {[] { app::SetG(v::not_a_virtual_keyboard, false); }, nullptr, flag("field"), 3},
        {[] { app::bi::room_goto(C(), app::RoomAbout); }, InRoom(app::RoomAbout), nullptr},
        {nullptr, nullptr, flag("no field"), 3},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("desktop"), "0");
    EXPECT_EQ(r.First("field"), "1");
    EXPECT_EQ(r.First("no field"), "0");
}

} // namespace window_tests
