// The delete icon (sprite 7, 16 x 16, tinted red) pressed by pushed clicks over it, edges included,
// and the find-and-replace placeholder drawn at the room's top right.
#include "GestureDriver.h"
#include "PlannerFixture.h"
#include "WidgetPixels.h"

using namespace planner_test;
namespace v = app::v;

TEST_F(PlannerTest, DeleteIconAndFindPanel) {
    struct Row {
        const char* name;
        const char* frames;
        const char* pressed;
    };
    static const Row kRows[] = {
        {"a click on it", "m 205 205 d|u", "1"},
        {"a click on its right and bottom edges", "m 216 216 d|u", "1"},
        {"a click a pixel right of it", "m 217 210 d|u", "0"},
        {"pressed on it, released a drag away", "m 205 205 d|m 260 205|u", "0"},
    };
    auto driver = std::make_shared<GestureDriver>();
    for (const Row& row : kRows) driver->Add(row.name, row.frames);
    driver->Add("drawn", "m 600 600||");
    driver->roles = [](const qf::Ctx& c) {
        // The way the toolbars open the panel: only when there is none yet.
        for (int i = 0; i < 2; ++i)
            if (!app::Exists(c, app::ob_find_replace)) Create(c, app::ob_find_replace, 5, 5);
        return Roles{{"D", Create(c, app::ob_delete, 200, 200)}};
    };
    driver->scene = [](const qf::Ctx&, const std::string&, Roles& roles) {
        app::SetOf(roles[0].second, v::pressed, false);
        return std::vector<V>{};
    };
    driver->after = [](const std::string& name, Probe& p, const Roles& roles) {
        qf::Ctx c = Controller();
        p.Put(name + " pressed", app::Of(roles[0].second, v::pressed));
        if (name != "drawn") return;
        const int left = app::Of(V(app::ob_find_replace), v::x).i32();
        p.Put("size", app::Text(app::Cat(app::bi::string(c, app::Of(roles[0].second, v::w)), "x",
                                         app::bi::string(c, app::Of(roles[0].second, v::h)))));
        p.Put("panels", V(app::bi::instance_number(c, app::ob_find_replace)));
        p.Put("panel place", app::Text(app::Cat(app::bi::string(c, app::Of(V(app::ob_find_replace), v::x)), ",",
                                                app::bi::string(c, app::Of(V(app::ob_find_replace), v::y)))));
        // The cross's middle, a corner of the icon outside the cross, and the panel's middle.
        p.Put("pixels", FramePixels(c, {{207, 207}, {214, 201}, {left + 50, 70}}));
    };
    Launch run = BoxFontRun();
    run.hook = driver->Hook();
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " pressed"), row.pressed);
    }
    EXPECT_EQ(r.First("size"), "16x16");
    EXPECT_EQ(r.First("panels"), "1");
    // Placed once, from the room's width when it was made (1280), and kept when the room narrowed.
    EXPECT_EQ(r.First("panel place"), "880,20");
    EXPECT_EQ(r.First("pixels"), "0000FF FFFFFF 0000FF");
}
