// The push button driven by pushed SDL events: which gestures press it, and its faces read back
// from the frame and from an owner's surface, in box fonts (glyphs 10 wide, inked in their top
// three quarters).
#include "WidgetFixture.h"
#include "WidgetPixels.h"

#include "app/ui/Widget.h"

#include <map>

using namespace planner_test;
namespace v = app::v;

namespace {
constexpr int kRed = 0x0000FF, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

V RoleOf(const Roles& roles, const std::string& name) {
    for (const auto& [n, id] : roles)
        if (n == name) return id;
    return V(-4);
}
// The button B at (200, 200), 80 x 40, red, labelled "A", in the room.
V NewButton(const qf::Ctx& c) {
    V b = Create(c, app::ob_button, 200, 200);
    app::SetOf(b, v::w, 80);
    app::SetOf(b, v::h, 40);
    app::SetOf(b, v::color, kRed);
    app::SetOf(b, v::text, "A");
    return b;
}
void Configure(const V& b) {
    app::SetOf(b, v::pressed, false);
    app::SetOf(b, v::disabled, false);
    app::SetOf(b, v::color, kRed);
    app::SetOf(b, v::alpha, 1);
    app::SetOf(b, v::outline, -1);
    app::SetOf(b, v::image, false);
    app::SetOf(b, v::draw_to_surface, -4);
}

qf::Var imageSpeedForTest{"image_speed"};

class ButtonTest : public WidgetTest {};
} // namespace

// Pressed only by a release over it whose press was over it too (edges included), never while
// disabled or behind a dialog (whose own buttons still work); a click on a button never becomes
// half of a double click.
TEST_F(ButtonTest, WhatPressesIt) {
    struct Row {
        const char* name;
        const char* setup;
        const char* frames;
        const char* pressed; // B's, then the dialog's button's when there is one
        int event;
    };
    static const Row kRows[] = {
        {"a click inside", "", "m 240 220 d|u", "1", 0},
        {"a click inside within one frame", "", "m 240 220 d u", "1", 0},
        {"a click a pixel right of it within one frame", "", "m 281 240 d u", "0", 0},
        {"a click on the right and bottom edges", "", "m 280 240 d|u", "1", 0},
        {"a click a pixel right of it", "", "m 281 240 d|u", "0", 0},
        {"pressed on it, released off it", "", "m 240 220 d|m 300 220|u", "0", -1},
        {"pressed just left of it, released on it", "", "m 198 220 d|m 202 220|u", "0", 0},
        {"dragged within it", "", "m 210 220 d|m 270 220|u", "1", -1},
        {"two quick clicks", "", "m 240 220 d|u|t 1000 d|u", "1", 0},
        {"disabled", "disabled", "m 240 220 d|u", "0", 0},
        {"behind a question", "question", "m 240 220 d|u", "0 0", 0},
        {"the question's own button over it", "question own", "m 240 220 d|u", "0 answered", 0},
    };
    auto driver = std::make_shared<GestureDriver>();
    for (const Row& row : kRows) driver->Add(row.name, row.frames, row.setup);
    driver->roles = [](const qf::Ctx& c) { return Roles{{"B", NewButton(c)}}; };
    driver->scene = [](const qf::Ctx& c, const std::string& setup, Roles& roles) {
        std::vector<V> made;
        V b = RoleOf(roles, "B");
        Configure(b);
        app::SetOf(b, v::disabled, HasWord(setup, "disabled"));
        if (HasWord(setup, "question")) {
            V q = Create(c, app::ob_window_question);
            made.push_back(q);
            V own = app::Of(q, v::button_0);
            roles.emplace_back("Q0", own);
            if (HasWord(setup, "own")) {
                // The button at (200, 200), and the dialog over it: a press counts only inside it.
                app::SetOf(own, v::x, 200);
                app::SetOf(own, v::y, 200);
                app::SetOf(q, v::x, 150);
                app::SetOf(q, v::y, 150);
                app::SetOf(own, v::w, 80);
                app::SetOf(own, v::h, 40);
            }
        }
        return made;
    };
    driver->after = [](const std::string& name, Probe& p, const Roles& roles) {
        std::string got;
        for (const char* role : {"B", "Q0"}) {
            const V id = RoleOf(roles, role);
            // A question's own button that was pressed has answered it: the dialog is gone with it.
            if (id != V(-4))
                got += std::string(got.empty() ? "" : " ") + (!app::bi::instance_exists(Controller(), id).truthy()
                                                                  ? "answered"
                                                              : app::Of(id, v::pressed).truthy() ? "1"
                                                                                                 : "0");
        }
        p.Put(name + " pressed", got);
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " pressed"), row.pressed);
        EXPECT_EQ(r.First(std::string(row.name) + " event"), std::to_string(row.event));
    }
}

// The faces: the fill plain, hovered and with alpha (the primary colour shows no hover), the label
// in the colour that reads on red, the outline, the sprite mode's hover, nothing while disabled;
// drawn into an owner's surface at its offset, into the room once the owner is gone, nowhere while
// the owner's surface is missing, and again after its own surface was lost.
TEST_F(ButtonTest, Faces) {
    struct Row {
        const char* name;
        const char* setup;
        int x, y; // the pointer
        int fill, label;
        int tolerance;
    };
    static const Row kRows[] = {
        {"plain", "", 600, 600, kRed, kWhite, 0},
        {"hovered", "", 205, 235, 0x4D4DFF, kWhite, 1},
        {"primary colour hovered", "primary", 205, 235, kWhite, 0x000000, 0},
        {"alpha 0.5", "half", 600, 600, 0xBFBFFF, kWhite, 2},
        {"alpha 0.5 hovered", "half", 205, 235, 0xA6A6FF, kWhite, 2},
        {"sprite mode hovered", "sprite", 205, 235, 0xE6E6FF, 0xE6E6FF, 2},
        {"disabled", "disabled", 600, 600, kWhite, kWhite, 0},
        {"its own surface lost", "lost", 600, 600, kRed, kWhite, 0},
    };
    auto driver = std::make_shared<GestureDriver>();
    for (const Row& row : kRows)
        driver->Add(row.name, "m " + std::to_string(row.x) + " " + std::to_string(row.y) + "||", row.setup);
    driver->Add("outline", "m 600 600||", "outline");
    driver->Add("in an owner's surface", "m 600 600||", "owner");
    driver->Add("owner gone", "m 600 600||", "owner gone");
    driver->Add("owner's surface missing", "m 600 600||", "owner nosurface");
    driver->roles = [](const qf::Ctx& c) { return Roles{{"B", NewButton(c)}}; };
    auto owner = std::make_shared<V>(-4);
    driver->scene = [owner](const qf::Ctx& c, const std::string& setup, Roles& roles) {
        std::vector<V> made;
        V b = RoleOf(roles, "B");
        Configure(b);
        if (HasWord(setup, "primary")) app::SetOf(b, v::color, kWhite);
        if (HasWord(setup, "half")) app::SetOf(b, v::alpha, 0.5);
        if (HasWord(setup, "sprite")) {
            app::SetOf(b, v::image, true);
            app::SetOf(b, v::sprite, 5); // one white pixel, stretched over the button
        }
        if (HasWord(setup, "disabled")) app::SetOf(b, v::disabled, true);
        if (HasWord(setup, "outline")) app::SetOf(b, v::outline, kGreen);
        if (HasWord(setup, "lost")) app::bi::surface_free(c, app::Of(b, v::surface));
        *owner = V(-4);
        if (HasWord(setup, "owner")) {
            // A panel at (100, 100) whose surface the button draws into, at (100, 100) in it.
            V panel = Create(c, app::ob_radial, 100, 100);
            made.push_back(panel);
            app::SetOf(panel, v::w, 300);
            app::SetOf(panel, v::h, 300);
            V surface = surfaceCreateForTest(c, 300, 300);
            surfaceSetTargetForTest(c, surface);
            drawClearForTest(c, kWhite);
            surfaceResetTargetForTest(c);
            app::SetOf(panel, v::surface, HasWord(setup, "nosurface") ? V(-1) : surface);
            app::SetOf(b, v::draw_to_surface, panel);
            if (HasWord(setup, "gone")) app::bi::instance_destroy(c, panel);
            *owner = surface;
        }
        return made;
    };
    driver->after = [owner](const std::string& name, Probe& p, const Roles&) {
        qf::Ctx c = Controller();
        p.Put(name + " frame", FramePixels(c, {{205, 205}, {240, 218}, {200, 220}, {201, 220}, {202, 220}}));
        if (*owner != V(-4)) {
            p.Put(name + " owner", Hex(PixelOf(c, *owner, 105, 105)));
            app::bi::surface_free(c, *owner);
        }
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto channel = [](const std::string& pixels, int i) { return std::stoi(pixels.substr(i * 7, 6), nullptr, 16); };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::string frame = r.First(std::string(row.name) + " frame");
        ASSERT_EQ(frame.size(), 34u) << frame;
        EXPECT_TRUE(Near(channel(frame, 0), row.fill, row.tolerance)) << frame;
        EXPECT_TRUE(Near(channel(frame, 1), row.label, row.tolerance)) << frame;
    }
    const std::string outline = r.First("outline frame");
    // The outline's left edge at x 1 of the face: a one-pixel line, lit on that column or one beside it.
    EXPECT_TRUE(channel(outline, 2) == kGreen || channel(outline, 3) == kGreen || channel(outline, 4) == kGreen)
        << outline;
    EXPECT_EQ(channel(outline, 0), kRed) << outline;
    EXPECT_EQ(r.First("in an owner's surface owner"), Hex(kRed));
    EXPECT_EQ(r.First("in an owner's surface frame").substr(0, 6), Hex(kWhite));
    EXPECT_EQ(r.First("owner gone frame").substr(0, 6), Hex(kRed));
    EXPECT_EQ(r.First("owner's surface missing frame").substr(0, 6), Hex(kWhite));
}

// One button kept from row to row while only its label, its width or the dark mode changes: each
// change is on the next frame's face, and the face goes back with the change undone. In the dark
// mode a label on red is inked in the inverse primary colour (kInverse: read from the global).
TEST_F(ButtonTest, AFaceFollowsItsLabelAndWidth) {
    constexpr int kInverse = -1;
    struct Row {
        const char* name;
        const char* text;
        int w;
        bool dark;
        int left, right; // the frame at (215, 218), in the label's first glyph when it is long, and (300, 218)
    };
    static const Row kRows[] = {
        {"short", "A", 80, false, kRed, kWhite},
        {"long label", "AAAAAA", 80, false, kWhite, kWhite},
        {"long label, dark", "AAAAAA", 80, true, kInverse, kWhite},
        {"long label, light again", "AAAAAA", 80, false, kWhite, kWhite},
        {"wider", "AAAAAA", 120, false, kRed, kRed},
        {"short again", "A", 80, false, kRed, kWhite},
    };
    auto driver = std::make_shared<GestureDriver>();
    for (const Row& row : kRows) driver->Add(row.name, "m 600 600||", row.name);
    driver->roles = [](const qf::Ctx& c) { return Roles{{"B", NewButton(c)}}; };
    driver->scene = [](const qf::Ctx&, const std::string& setup, Roles& roles) {
        V b = RoleOf(roles, "B");
        Configure(b);
        for (const Row& row : kRows)
            if (setup == row.name) {
                app::SetOf(b, v::text, row.text);
                app::SetOf(b, v::w, row.w);
                app::SetG(v::dark_mode, row.dark);
            }
        return std::vector<V>{};
    };
    driver->after = [](const std::string& name, Probe& p, const Roles&) {
        p.Put(name + " frame", FramePixels(Controller(), {{215, 218}, {300, 218}}));
        p.Put("inverse", Hex(static_cast<int>(app::Num(app::G(v::primary_inverse)))));
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_NE(r.First("inverse"), Hex(kWhite));
    for (const Row& row : kRows)
        EXPECT_EQ(r.First(std::string(row.name) + " frame"),
                  (row.left == kInverse ? r.First("inverse") : Hex(row.left)) + " " + Hex(row.right))
            << row.name;
}

// In the course room a button drawn into a panel takes hover and clicks only while the pointer is
// inside that panel as well.
TEST_F(ButtonTest, CourseRoomAsksForThePanelToo) {
    auto driver = std::make_shared<GestureDriver>();
    driver->Add("panel under the pointer", "m 240 220 d|u", "in");
    driver->Add("panel away from the pointer", "m 240 220 d|u", "out");
    driver->ready = [] { return app::CurrentRoom(Controller()) == V(app::RoomCourse); };
    driver->prepare = [] { app::bi::room_goto(Controller(), app::RoomCourse); };
    driver->roles = [](const qf::Ctx& c) {
        V panel = Create(c, app::ob_radial, 0, 0);
        app::SetOf(panel, v::w, 300);
        app::SetOf(panel, v::h, 300);
        app::SetOf(panel, v::surface, -1);
        V b = NewButton(c);
        app::SetOf(b, v::draw_to_surface, panel);
        return Roles{{"B", b}, {"K", panel}};
    };
    driver->scene = [](const qf::Ctx&, const std::string& setup, Roles& roles) {
        app::SetOf(RoleOf(roles, "B"), v::pressed, false);
        app::SetOf(RoleOf(roles, "K"), v::x, setup == "in" ? 0 : 500);
        return std::vector<V>{};
    };
    driver->after = [](const std::string& name, Probe& p, const Roles& roles) {
        p.Put(name + " pressed", app::Of(RoleOf(roles, "B"), v::pressed));
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("panel under the pointer pressed"), "1");
    EXPECT_EQ(r.First("panel away from the pointer pressed"), "0");
}

// A face is rendered again only when what it shows changes: the sprite, its pixels replaced, the
// frame shown, the hover and its colour, the size, the outline; a label's text. Each row sets up
// one change (or none) and idles for three frames; it counts the faces rendered from its set-up on
// and reads the face's middle.
TEST_F(ButtonTest, AFaceIsRenderedAgainOnlyWhenWhatItShowsChanges) {
    constexpr int kBlue = 0xFF0000, kAny = -1;
    struct Row {
        const char* name;
        const char* setup;
        const char* frames;
        bool rendered;
        int middle; // the frame at (240, 220)
    };
    static const Row kRows[] = {
        {"a sprite", "sprite red", "||", true, kRed},
        {"the same", "sprite red", "||", false, kRed},
        {"its pixels replaced", "sprite red assign", "||", true, kGreen},
        {"the same, replaced", "sprite red", "||", false, kGreen},
        {"another sprite", "sprite two", "||", true, kRed},
        {"its frames moving on", "sprite two moving", "||", true, kAny},
        {"its second frame", "sprite two second", "||", true, kBlue},
        {"the second frame kept", "sprite two second", "||", false, kBlue},
        {"hovered", "sprite two second", "m 240 220||", true, 0xFF2E2E},
        {"hovered in green", "sprite two second green", "m 240 220||", true, 0xE82E17},
        {"wider", "sprite two second wide", "||", true, kBlue},
        {"an outline", "sprite two second wide outline", "||", true, kBlue},
        {"a label", "label", "||", true, kWhite},
        {"the same label", "label", "||", false, kWhite},
    };
    static const qf::Builtin<> spriteFromSurface{"sprite_create_from_surface"},
        spriteAddFromSurface{"sprite_add_from_surface"}, spriteAssign{"sprite_assign"};
    // Sprites of 4 x 4 pixels: red, green, and red with a blue second frame.
    auto sprites = std::make_shared<std::map<std::string, V>>();
    auto renders = std::make_shared<std::uint64_t>(0);
    auto driver = std::make_shared<GestureDriver>();
    for (const Row& row : kRows) driver->Add(row.name, row.frames, row.setup);
    driver->roles = [sprites](const qf::Ctx& c) {
        V surface = surfaceCreateForTest(c, 4, 4);
        auto fill = [&](int colour) {
            surfaceSetTargetForTest(c, surface);
            drawClearForTest(c, colour);
            surfaceResetTargetForTest(c);
        };
        auto make = [&](int colour) {
            fill(colour);
            return spriteFromSurface(c, surface, 0, 0, 4, 4, false, false, 0, 0);
        };
        (*sprites)["red"] = make(kRed);
        (*sprites)["green"] = make(kGreen);
        (*sprites)["two"] = make(kRed);
        fill(kBlue);
        spriteAddFromSurface(c, (*sprites)["two"], surface, 0, 0, 4, 4, false, false);
        app::bi::surface_free(c, surface);
        return Roles{{"B", NewButton(c)}};
    };
    driver->scene = [sprites, renders](const qf::Ctx& c, const std::string& setup, Roles& roles) {
        V b = RoleOf(roles, "B");
        Configure(b);
        const bool image = !HasWord(setup, "label");
        app::SetOf(b, v::image, image);
        if (image) app::SetOf(b, v::color, kWhite);
        for (const char* name : {"red", "two"})
            if (HasWord(setup, name)) app::SetOf(b, v::sprite, (*sprites)[name]);
        if (HasWord(setup, "assign")) spriteAssign(c, (*sprites)["red"], (*sprites)["green"]);
        app::SetOf(b, v::image_index, HasWord(setup, "second") ? 1 : 0);
        app::SetOf(b, imageSpeedForTest, HasWord(setup, "moving") ? 1 : 0);
        app::SetOf(b, v::highlight_color, HasWord(setup, "green") ? kGreen : -1);
        app::SetOf(b, v::w, HasWord(setup, "wide") ? 120 : 80);
        if (HasWord(setup, "outline")) app::SetOf(b, v::outline, kGreen);
        *renders = app::ButtonFaceRenders();
        return std::vector<V>{};
    };
    driver->after = [renders](const std::string& name, Probe& p, const Roles&) {
        p.Put(name + " rendered", V(app::ButtonFaceRenders() > *renders));
        p.Put(name + " middle", FramePixels(Controller(), {{240, 220}}));
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " rendered"), row.rendered ? "1" : "0");
        const std::string middle = r.First(std::string(row.name) + " middle");
        if (row.middle == kAny) continue;
        ASSERT_EQ(middle.size(), 6u) << middle;
        EXPECT_TRUE(Near(std::stoi(middle, nullptr, 16), row.middle, 2)) << middle;
    }
}

// A label's face kept from the last Draw (not rendered again) leaves the main font and left and
// top alignment behind, as its render does, for the text drawn after the button.
TEST_F(ButtonTest, AKeptLabelFaceLeavesTheMainFontAndAlignment) {
    static const qf::Builtin<0> getHalign{"draw_get_halign"}, getValign{"draw_get_valign"};
    auto driver = std::make_shared<GestureDriver>();
    driver->Add("kept", "||");
    driver->roles = [](const qf::Ctx& c) { return Roles{{"B", NewButton(c)}}; };
    driver->scene = [](const qf::Ctx&, const std::string&, Roles& roles) {
        Configure(RoleOf(roles, "B"));
        return std::vector<V>{};
    };
    driver->after = [](const std::string& name, Probe& p, const Roles& roles) {
        qf::Ctx c = Controller();
        // Another font and other alignments current when the button draws again.
        const V other = app::G(v::font_main) == V(0) ? V(1) : V(0);
        app::bi::draw_set_font(c, other);
        app::bi::draw_set_halign(c, 2);
        app::bi::draw_set_valign(c, 2);
        const std::uint64_t renders = app::ButtonFaceRenders();
        qf::Ctx in = c;
        for (qf::With w(in, RoleOf(roles, "B")); w.next();) app::bi::event_perform(in, 8, 0);
        p.Put(name + " rendered", V(app::ButtonFaceRenders() > renders));
        const bool main = app::bi::draw_get_font(c) == app::G(v::font_main);
        p.Put(name + " state", std::string(main ? "main" : "other") + " " +
                                   app::Text(app::bi::string(c, getHalign(c))) + " " +
                                   app::Text(app::bi::string(c, getValign(c))));
        app::bi::draw_set_font(c, app::G(v::font_main));
        app::bi::draw_set_halign(c, 0);
        app::bi::draw_set_valign(c, 0);
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("kept rendered"), "0");
    EXPECT_EQ(r.First("kept state"), "main 0 0");
}
