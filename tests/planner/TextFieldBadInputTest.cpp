// The text fields and the scrollbar given what they should never meet: boxes of no size or NaN,
// owners that are gone or have no surface, a megabyte and broken bytes on the clipboard, and ten
// thousand key events in one frame. Each gives a neutral result and the planner runs on.
#include "InputScene.h"
#include "PlannerFixture.h"

#include "app/ui/TextEntry.h"

#include <cmath>

using namespace planner_test;
namespace tv = app::te::v;
using app::Of;
using app::SetOf;

namespace {
V Make(int object, const V& w, const V& h) {
    V field = app::bi::instance_create_layer(C(), 100, 600, "la_10", object);
    SetOf(field, tv::w, w);
    SetOf(field, tv::h, h);
    return field;
}
} // namespace

TEST_F(PlannerTest, TextFieldsTakeBadInputCalmly) {
    auto made = std::make_shared<std::vector<V>>();
    auto owner = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    frames.push_back([made, owner](Probe&) {
        SetOf(Of(V(app::ob_login), app::v::username_id), tv::active, false);
        const double nan = std::nan("");
        for (int object : {app::ob_text_line, app::ob_text_multiline})
            for (const auto& [w, h] : {std::pair<double, double>{0, 20}, {-5, 20}, {nan, 20}, {100, nan}, {0.5, 20}})
                made->push_back(Make(object, w, h));
        // A field whose owner has no surface yet, and one whose owner goes away.
        *owner = app::bi::instance_create_layer(C(), 50, 50, "la_10", app::ob_find_replace);
        V inOwner = Make(app::ob_text_line, 100, 20);
        SetOf(inOwner, tv::draw_to_surface, *owner);
        made->push_back(inOwner);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([made, owner](Probe& p) {
        std::string surfaces;
        for (const V& field : *made)
            surfaces += app::te::bi::surface_exists(C(), Of(field, tv::surface)).truthy() ? "1" : "0";
        p.Put("surfaces", surfaces);
        p.Put("owner without a surface keeps update", Of(made->back(), tv::update));
        app::bi::instance_destroy(C(), *owner);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([made](Probe& p) {
        p.Put("owner gone: drawn into the room", app::te::bi::surface_exists(C(), Of(made->back(), tv::surface)));
        for (const V& field : *made) app::bi::instance_destroy(C(), field);
        made->clear();
    });
    // A megabyte with a broken byte, pasted into each field.
    auto line = std::make_shared<V>(-4), multi = std::make_shared<V>(-4);
    frames.push_back([line, multi](Probe&) {
        *line = Make(app::ob_text_line, 300, 20);
        *multi = Make(app::ob_text_multiline, 300, 20);
        SetOf(*line, tv::active, true);
        std::string big(1 << 20, 'x');
        big[3] = '\xFF';
        SDL_SetClipboardText(big.c_str());
    });
    AddStrokes(frames, {Press(kKeyV, false, true)});
    frames.push_back([line, multi](Probe& p) {
        qf::Ctx c = C();
        p.Put("line length", app::te::bi::string_length(c, Of(*line, tv::text_actual)));
        p.Put("line start", app::te::bi::string_copy(c, Of(*line, tv::text_actual), 1, 5));
        SetOf(*line, tv::active, false);
        SetOf(*multi, tv::active, true);
    });
    AddStrokes(frames, {Press(kKeyV, false, true)});
    frames.push_back([line, multi](Probe& p) {
        p.Put("multi-line length", app::te::bi::string_length(C(), Of(*multi, tv::text)));
        SetOf(*multi, tv::active, false);
        SetOf(*line, tv::active, true);
        SetOf(*line, tv::text_actual, "");
        SetOf(*line, tv::cursor_position_1, 0);
        SetOf(*line, tv::cursor_position_2, 0);
    });
    // Ten thousand key events in one frame: typed letters and Backspaces.
    frames.push_back([](Probe&) {
        for (int i = 0; i < 2500; ++i) {
            PushKey(kKeyA.code, kKeyA.sym, true, 0, i > 0);
            PushText("a");
            PushKey(kKeyBackspace.code, kKeyBackspace.sym, true);
            PushKey(kKeyBackspace.code, kKeyBackspace.sym, false);
        }
    });
    frames.push_back([](Probe&) { PushKey(kKeyA.code, kKeyA.sym, false); });
    frames.push_back([](Probe&) {});
    frames.push_back([line](Probe& p) {
        p.Put("after the burst", app::te::bi::string_length(C(), Of(*line, tv::text_actual)));
        p.Put("still running", std::string("yes"));
    });
    Launch run = BoxFontRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The multi-line field given a NaN height takes the height of its rows, and draws.
    EXPECT_EQ(r.First("surfaces"), "00000000100");
    EXPECT_EQ(r.First("owner without a surface keeps update"), "1");
    EXPECT_EQ(r.First("owner gone: drawn into the room"), "1");
    EXPECT_EQ(r.First("line length"), "200");
    EXPECT_EQ(r.First("line start"), "xxx\xEF\xBF\xBDx");
    EXPECT_EQ(r.First("multi-line length"), "1000");
    EXPECT_LE(std::stoi(r.First("after the burst")), 200);
    EXPECT_EQ(r.First("still running"), "yes");
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
}
