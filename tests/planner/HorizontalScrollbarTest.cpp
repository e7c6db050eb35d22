// A horizontal scrollbar (`vertical` false) under pushed SDL presses, drags and wheel turns: the
// vertical bar's rules mirrored onto x, the panel's width and its horizontal offset.
#include "InputScene.h"
#include "PlannerFixture.h"

#include "app/ui/Controls.h"
#include "app/ui/TextEntry.h"

using namespace planner_test;
namespace tv = app::te::v;
namespace cv = app::co::v;
using app::Of;
using app::SetOf;

namespace {
// A panel at (200, 100), 300 by 100, over 1000 pixels of content across, and its bar below it at
// (200, 200), 300 by 20. The arrows step by 20 and the track pages by 260; the thumb is 78 long
// and travels 182 pixels for 700 of offset.
struct Scene {
    V panel = -4, bar = -4;
};
void SetOffset(const Scene& scene, double offset) {
    SetOf(scene.panel, cv::draw_x_offset, offset);
    qf::Ctx c = Controller();
    for (qf::With w(c, scene.bar); w.next();) app::te::bi::event_user(c, 0);
}
std::string Offset(const Scene& scene) {
    return app::Text(app::bi::string(Controller(), Of(scene.panel, cv::draw_x_offset)));
}
} // namespace

TEST_F(PlannerTest, HorizontalScrollbar) {
    auto scene = std::make_shared<Scene>();
    std::vector<Frame> frames;
    auto press = [&frames, scene](const char* name, int x, int y, double from) {
        frames.push_back([=](Probe&) {
            SetOffset(*scene, from);
            PushMotion(x, y);
            PushButton(true, x, y);
        });
        frames.push_back([=](Probe&) { PushButton(false, x, y); });
        frames.push_back([scene, name](Probe& p) {
            p.Put(name, Offset(*scene));
            StepClock(1000000);
        });
    };
    frames.push_back([scene](Probe&) {
        qf::Ctx c = Controller();
        scene->panel = app::bi::instance_create_layer(c, 200, 100, "la_10", app::ob_color_picker);
        SetOf(scene->panel, tv::w, 300);
        SetOf(scene->panel, tv::h, 100);
        SetOf(scene->panel, cv::surface_total_w, 1000);
        scene->bar = app::bi::instance_create_layer(c, 200, 200, "la_10", app::ob_scrollbar);
        SetOf(scene->bar, tv::vertical, false);
        SetOf(scene->bar, tv::w, 300);
        SetOf(scene->bar, tv::h, 20);
        SetOf(scene->bar, tv::parent_id, scene->panel);
        SetOffset(*scene, 0);
    });
    frames.push_back([scene](Probe& p) {
        p.Put("thumb", std::to_string(Of(scene->bar, tv::bar_w).i32()) + " at " +
                           std::to_string(Of(scene->bar, tv::bar_x).i32()));
    });
    press("right arrow", 495, 210, 0);
    press("left arrow", 205, 210, -100);
    press("track after the thumb", 400, 210, 0);
    press("track before the thumb", 210 + 20, 210, -350);
    press("below the bar", 400, 221, 0);
    // The thumb at offset 0 spans 220 .. 298: dragged 91 pixels right, half of its travel.
    frames.push_back([scene](Probe&) {
        SetOffset(*scene, 0);
        PushMotion(250, 210);
        PushButton(true, 250, 210);
    });
    frames.push_back([](Probe&) { PushMotion(341, 210); });
    frames.push_back([](Probe&) {});
    frames.push_back([scene](Probe& p) {
        p.Put("thumb dragged", Offset(*scene));
        PushButton(false, 341, 210);
    });
    frames.push_back([scene](Probe&) {
        SetOffset(*scene, -100);
        PushMotion(300, 150);
        PushWheel(-1);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([scene](Probe& p) { p.Put("wheel down over the panel", Offset(*scene)); });
    Launch run = BoxFontRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("thumb"), "78 at 0");
    EXPECT_EQ(r.First("right arrow"), "-20");
    EXPECT_EQ(r.First("left arrow"), "-80");
    EXPECT_EQ(r.First("track after the thumb"), "-260");
    EXPECT_EQ(r.First("track before the thumb"), "-90");
    EXPECT_EQ(r.First("below the bar"), "0");
    EXPECT_EQ(r.First("thumb dragged"), "-350");
    EXPECT_EQ(r.First("wheel down over the panel"), "-160");
}
