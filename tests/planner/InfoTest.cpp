// The information mark under a pushed pointer: its 20 by 20 hot square (edges included), an empty
// text, a disabled mark and an open dialog, and the pop-up box read back from its GUI drawing.
#include "InputScene.h"
#include "PlannerFixture.h"
#include "WidgetPixels.h"

#include "app/ui/TextEntry.h"

using namespace planner_test;
namespace tv = app::te::v;
using app::G;
using app::Of;
using app::SetOf;

namespace {
// The pop-up drawn into a green surface: the fill near the box's right end, its left outline,
// and the first column past it.
std::string Popup(const V& mark) {
    qf::Ctx c = C();
    V surface = surfaceCreateForTest(c, 1024, 600);
    surfaceSetTargetForTest(c, surface);
    drawClearForTest(c, 0x00FF00);
    qf::Ctx in = c;
    for (qf::With w(in, mark); w.next();) app::bi::event_perform(in, 8, 74);
    surfaceResetTargetForTest(c);
    auto name = [&](int x, int y) {
        const int p = PixelOf(c, surface, x, y);
        if (p == (G(tv::primary).i32() & 0xFFFFFF)) return std::string("primary");
        if (p == (G(tv::primary_inverse).i32() & 0xFFFFFF)) return std::string("inverse");
        return p == 0x00FF00 ? std::string("blank") : Hex(p);
    };
    // A one-pixel outline lights the column at its edge or the one before it.
    const std::string edge = name(609, 315) == "inverse" ? "inverse" : name(610, 315);
    const std::string out = name(855, 315) + " " + edge + " " + name(862, 315);
    app::bi::surface_free(c, surface);
    return out;
}
} // namespace

// The mark at (600, 300) with a one-line text: where the pointer shows the pop-up, and what the
// GUI pass draws for it.
TEST_F(PlannerTest, InfoShowsItsTextOverItsSquare) {
    struct Row {
        const char* name;
        int x, y;
        const char* setup; // "", "empty", "disabled" or "dialog"
        const char* shown;
        const char* popup;
    };
    const Row rows[] = {
        {"top-left corner", 600, 300, "", "1", "primary inverse blank"},
        {"bottom-right corner", 620, 320, "", "1", "primary inverse blank"},
        {"one past the right edge", 621, 300, "", "0", "blank blank blank"},
        {"one above", 610, 299, "", "0", "blank blank blank"},
        {"an empty text", 610, 310, "empty", "0", "blank blank blank"},
        {"disabled", 610, 310, "disabled", "0", "blank blank blank"},
        {"behind a dialog", 610, 310, "dialog", "1", "blank blank blank"},
    };
    auto mark = std::make_shared<V>(-4);
    auto dialog = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    frames.push_back([mark](Probe&) {
        *mark = app::bi::instance_create_layer(C(), 600, 300, "la_9", app::ob_info);
        SetOf(*mark, tv::description, "Hi");
    });
    for (const Row& row : rows) {
        frames.push_back([mark, dialog, row](Probe&) {
            const std::string setup = row.setup;
            SetOf(*mark, tv::description, setup == "empty" ? "" : "Hi");
            SetOf(*mark, tv::disabled, setup == "disabled");
            if (setup == "dialog")
                *dialog = app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_window_question);
            PushMotion(row.x, row.y);
        });
        frames.push_back([](Probe&) {});
        frames.push_back([mark, dialog, row](Probe& p) {
            p.Put(std::string(row.name) + " shown", V(Of(*mark, tv::show_description).truthy()));
            p.Put(std::string(row.name) + " popup", Popup(*mark));
            if (app::bi::instance_exists(C(), *dialog).truthy()) app::bi::instance_destroy(C(), *dialog);
        });
    }
    Launch run = BoxFontRun();
    run.clockSeconds = 1800000000;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " shown"), row.shown);
        EXPECT_EQ(r.First(std::string(row.name) + " popup"), row.popup);
    }
}
