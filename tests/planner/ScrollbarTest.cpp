// The scrollbar driven by pushed SDL button and wheel events, with its hold-repeat on the
// scripts' test clock, and its thumb read back from the frame.
#include "InputScene.h"
#include "PlannerFixture.h"

#include "app/ui/TextEntry.h"

using namespace planner_test;
namespace tv = app::te::v;
using app::G;
using app::Of;
using app::SetOf;

namespace {
qf::Builtin<> surfaceGetPixel{"surface_getpixel"};
qf::Var surfaceTotalH{"surface_total_h"}, drawYOffset{"draw_y_offset"}, parentId{"parent_id"};

// A panel at (600, 100), 200 by 300, over 1000 pixels of content, and its bar against its right
// edge at (800, 100), 20 by 300. With the row height 20 the arrows step by 20 and the track pages
// by 260; the thumb is 78 long and travels 182 pixels for 700 of offset.
struct Scene {
    V panel = -4, bar = -4;
};
void Layout(const V& bar) {
    qf::Ctx c = C();
    for (qf::With w(c, bar); w.next();) app::te::bi::event_user(c, 0);
}
void Build(Scene& scene, double total = 1000) {
    qf::Ctx c = C();
    scene.panel = app::bi::instance_create_layer(c, 600, 100, "la_10", app::ob_color_picker);
    SetOf(scene.panel, tv::w, 200);
    SetOf(scene.panel, tv::h, 300);
    SetOf(scene.panel, surfaceTotalH, total);
    SetOf(scene.panel, drawYOffset, 0);
    scene.bar = app::bi::instance_create_layer(c, 800, 100, "la_10", app::ob_scrollbar);
    SetOf(scene.bar, tv::h, 300);
    SetOf(scene.bar, parentId, scene.panel);
    Layout(scene.bar);
}
void SetOffset(const Scene& scene, double offset) {
    SetOf(scene.panel, drawYOffset, offset);
    Layout(scene.bar);
}
std::string Offset(const Scene& scene) {
    return app::Text(app::bi::string(C(), Of(scene.panel, drawYOffset)));
}
} // namespace

// Arrows, track and thumb, each press a fresh second on the test clock; the hold-repeat after
// 0.45 s and then every 56.25 ms; nothing behind a dialog, nothing from a bar made under a held
// button, nothing from a bar whose panel is gone.
TEST_F(PlannerTest, ScrollbarPresses) {
    auto scene = std::make_shared<Scene>();
    std::vector<Frame> frames;
    auto press = [&frames](int x, int y, std::function<void()> before = nullptr) {
        frames.push_back([=](Probe&) {
            if (before) before();
            PushMotion(x, y);
            PushButton(true, x, y);
        });
        frames.push_back([=](Probe&) { PushButton(false, x, y); });
        frames.push_back([](Probe&) { StepClock(1000000); });
    };
    auto probe = [&frames, scene](const char* name) {
        frames.push_back([scene, name](Probe& p) { p.Put(name, Offset(*scene)); });
    };
    frames.push_back([scene](Probe&) { Build(*scene); });
    press(810, 110, [scene] { SetOffset(*scene, -100); });
    probe("top arrow");
    press(810, 395);
    probe("bottom arrow");
    press(810, 300);
    probe("track after the thumb");
    press(810, 150);
    probe("track before the thumb");
    press(810, 110, [scene] { SetOffset(*scene, -10); });
    probe("top arrow near the top");
    // The thumb, at offset -100, spans 146 .. 224: dragged 90 pixels down (to 116 of its 182, which
    // is 446.15 of 700), then far below.
    frames.push_back([scene](Probe&) {
        SetOffset(*scene, -100);
        PushMotion(810, 180);
        PushButton(true, 810, 180);
    });
    frames.push_back([](Probe&) { PushMotion(810, 270); });
    frames.push_back([](Probe&) {});
    probe("thumb dragged");
    frames.push_back([](Probe&) { PushMotion(810, 700); });
    frames.push_back([](Probe&) {});
    probe("thumb dragged past the end");
    frames.push_back([](Probe&) { PushMotion(810, 20); });
    frames.push_back([](Probe&) {});
    probe("thumb dragged above the track");
    frames.push_back([](Probe&) { PushButton(false, 810, 20); });
    // Held on the bottom arrow.
    frames.push_back([scene](Probe&) {
        SetOffset(*scene, 0);
        PushMotion(810, 395);
        PushButton(true, 810, 395);
    });
    frames.push_back([](Probe&) {});
    probe("held: the press");
    frames.push_back([](Probe&) { StepClock(440000); });
    frames.push_back([](Probe&) {});
    probe("held 0.44 s");
    frames.push_back([](Probe&) { StepClock(20000); });
    frames.push_back([](Probe&) {});
    probe("held 0.46 s");
    frames.push_back([](Probe&) { StepClock(50000); });
    frames.push_back([](Probe&) {});
    probe("held 0.05 s more");
    frames.push_back([](Probe&) { StepClock(10000); });
    frames.push_back([](Probe&) {});
    probe("held 0.06 s more");
    frames.push_back([](Probe&) { PushButton(false, 810, 395); });
    frames.push_back([](Probe&) { StepClock(1000000); });
    frames.push_back([](Probe&) {});
    probe("released");
    // A dialog: the press is ignored, and a hold armed before it repeats no more.
    auto dialog = std::make_shared<V>(-4);
    press(810, 395, [scene, dialog] {
        SetOffset(*scene, 0);
        *dialog = app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_window_statement);
    });
    probe("press behind a dialog");
    frames.push_back([dialog](Probe&) {
        app::bi::instance_destroy(C(), *dialog);
        PushMotion(810, 395);
        PushButton(true, 810, 395);
    });
    frames.push_back([dialog](Probe&) {
        *dialog = app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_window_statement);
        StepClock(1000000);
    });
    frames.push_back([](Probe&) {});
    probe("held behind a dialog");
    frames.push_back([dialog](Probe&) {
        PushButton(false, 810, 395);
        app::bi::instance_destroy(C(), *dialog);
    });
    // A bar made while the button is held over its arrow does not repeat by itself.
    frames.push_back([scene](Probe&) {
        app::bi::instance_destroy(C(), scene->bar);
        SetOffset(*scene, 0);
        PushMotion(810, 395);
        PushButton(true, 810, 395);
    });
    frames.push_back([scene](Probe&) {
        qf::Ctx c = C();
        scene->bar = app::bi::instance_create_layer(c, 800, 100, "la_10", app::ob_scrollbar);
        SetOf(scene->bar, tv::h, 300);
        SetOf(scene->bar, parentId, scene->panel);
        Layout(scene->bar);
        StepClock(1000000);
    });
    frames.push_back([](Probe&) {});
    probe("bar made under a held button");
    frames.push_back([](Probe&) { PushButton(false, 810, 395); });
    // A bar whose panel is gone does nothing.
    press(810, 110, [scene] {
        SetOffset(*scene, -100);
        SetOf(scene->bar, parentId, 123456789);
    });
    frames.push_back([scene](Probe& p) {
        p.Put("panel gone", Offset(*scene));
        p.Put("panel gone thumb", Of(scene->bar, tv::bar_y));
        SetOf(scene->bar, parentId, scene->panel);
    });
    // Content that fits: every step gives 0.
    press(810, 395, [scene] {
        SetOf(scene->panel, surfaceTotalH, 200);
        SetOffset(*scene, -50);
    });
    frames.push_back([scene](Probe& p) {
        p.Put("content fits", Offset(*scene));
        p.Put("content fits thumb shown", Of(scene->bar, tv::bar_show));
    });
    Launch run = BoxFontRun();
    run.clockSeconds = 1800000000;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("top arrow"), "-80");
    EXPECT_EQ(r.First("bottom arrow"), "-100");
    EXPECT_EQ(r.First("track after the thumb"), "-360");
    EXPECT_EQ(r.First("track before the thumb"), "-100");
    EXPECT_EQ(r.First("top arrow near the top"), "0");
    EXPECT_EQ(r.First("thumb dragged"), "-447");
    EXPECT_EQ(r.First("thumb dragged past the end"), "-700");
    EXPECT_EQ(r.First("thumb dragged above the track"), "0");
    EXPECT_EQ(r.First("held: the press"), "-20");
    EXPECT_EQ(r.First("held 0.44 s"), "-20");
    EXPECT_EQ(r.First("held 0.46 s"), "-40");
    EXPECT_EQ(r.First("held 0.05 s more"), "-40");
    EXPECT_EQ(r.First("held 0.06 s more"), "-60");
    EXPECT_EQ(r.First("released"), "-60");
    EXPECT_EQ(r.First("press behind a dialog"), "0");
    EXPECT_EQ(r.First("held behind a dialog"), "-20");
    EXPECT_EQ(r.First("bar made under a held button"), "0");
    EXPECT_EQ(r.First("panel gone"), "-100");
    EXPECT_EQ(r.First("content fits"), "0");
    EXPECT_EQ(r.First("content fits thumb shown"), "0");
}

// The wheel over the panel and over the bar scrolls by three rows; beside them it does nothing.
TEST_F(PlannerTest, ScrollbarWheel) {
    auto scene = std::make_shared<Scene>();
    std::vector<Frame> frames;
    auto turn = [&frames, scene](const char* name, int x, int y, int dy, double from) {
        frames.push_back([=](Probe&) {
            SetOffset(*scene, from);
            PushMotion(x, y);
            PushWheel(dy);
        });
        frames.push_back([](Probe&) {});
        frames.push_back([scene, name](Probe& p) { p.Put(name, Offset(*scene)); });
    };
    frames.push_back([scene](Probe&) { Build(*scene); });
    turn("up over the panel", 700, 200, 1, -100);
    turn("down over the panel", 700, 200, -1, -100);
    turn("down over the bar", 810, 200, -1, -100);
    turn("up near the top", 700, 200, 1, -30);
    turn("down near the end", 700, 200, -1, -690);
    turn("beside the panel", 500, 200, -1, -100);
    turn("below the panel", 700, 450, -1, -100);
    frames.push_back([scene](Probe&) { SetOf(scene->panel, surfaceTotalH, 100); });
    turn("content that fits", 700, 200, -1, -50);
    Launch run = BoxFontRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("up over the panel"), "-40");
    EXPECT_EQ(r.First("down over the panel"), "-160");
    EXPECT_EQ(r.First("down over the bar"), "-160");
    EXPECT_EQ(r.First("up near the top"), "0");
    EXPECT_EQ(r.First("down near the end"), "-700");
    EXPECT_EQ(r.First("beside the panel"), "-100");
    EXPECT_EQ(r.First("below the panel"), "-100");
    EXPECT_EQ(r.First("content that fits"), "0");
}

// The thumb drawn at the top, the middle and the bottom of the track.
TEST_F(PlannerTest, ScrollbarThumbPictures) {
    auto scene = std::make_shared<Scene>();
    std::vector<Frame> frames;
    frames.push_back([scene](Probe&) {
        PushMotion(100, 600);
        Build(*scene);
    });
    const std::pair<const char*, double> offsets[] = {{"top", 0}, {"middle", -350}, {"bottom", -700}};
    for (const auto& entry : offsets) {
        const char* name = entry.first;
        const double offset = entry.second;
        frames.push_back([scene, offset](Probe&) { SetOffset(*scene, offset); });
        frames.push_back([](Probe&) {});
        frames.push_back([name, scene](Probe& p) {
            qf::Ctx c = C();
            V surface = qf::BuiltinGet(c, tv::application_surface);
            std::string column;
            // The thumb spans 120 .. 198 at the top, 211 .. 289 in the middle, 302 .. 380 at the
            // bottom.
            // The thumb is filled in the bar's own colour over a track tinted towards the accent.
            const int own = Of(scene->bar, tv::color).i32() & 0xFFFFFF;
            for (int y : {150, 250, 340}) {
                const int colour = surfaceGetPixel(c, surface, 810, y).i32() & 0xFFFFFF;
                column += colour == own ? "T" : ".";
            }
            p.Put(name, column);
        });
    }
    Launch run = BoxFontRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("top"), "T..");
    EXPECT_EQ(r.First("middle"), ".T.");
    EXPECT_EQ(r.First("bottom"), "..T");
}
