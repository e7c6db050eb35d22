// The scrollbar's picture read back from the frame: which of its pieces are lit as the pointer
// crosses their edges, while the thumb is dragged, with no thumb, and in both highlight strengths.
#include "InputScene.h"
#include "PlannerFixture.h"
#include "WidgetPixels.h"

#include "app/ui/TextEntry.h"

using namespace planner_test;
namespace tv = app::te::v;
using app::G;
using app::SetG;
using app::SetOf;

namespace {
qf::Builtin<> mergeColour{"merge_colour"};
qf::Var surfaceTotalH{"surface_total_h"}, drawYOffset{"draw_y_offset"}, parentId{"parent_id"};

// A panel at (600, 100), 200 by 300, over `total` pixels of content, and its bar at (800, 100),
// 20 by 300. At offset 0 the thumb's fill spans rows 121 .. 197.
V Build(double total) {
    qf::Ctx c = C();
    const V panel = app::bi::instance_create_layer(c, 600, 100, "la_10", app::ob_color_picker);
    SetOf(panel, tv::w, 200);
    SetOf(panel, tv::h, 300);
    SetOf(panel, surfaceTotalH, total);
    SetOf(panel, drawYOffset, 0);
    const V bar = app::bi::instance_create_layer(c, 800, 100, "la_10", app::ob_scrollbar);
    SetOf(bar, tv::h, 300);
    SetOf(bar, parentId, panel);
    for (qf::With w(c, bar); w.next();) app::te::bi::event_user(c, 0);
    return bar;
}

// Each sampled point as a letter: P the bar's colour, T the track colour, H the highlight colour,
// A the accent, ? anything else (±2 per channel for blending). The points lie inside each fill,
// away from outlines and glyphs: top button, bottom button, thumb, track, the top button's left
// outline (the runner strokes an outline just outside its corners' fill), the up glyph, the down
// glyph.
std::string Pieces(const V& bar) {
    qf::Ctx c = C();
    const int color = app::Of(bar, tv::color).i32(), accent = G(tv::accent).i32();
    const V strength = G(tv::alpha_highlight);
    const int track = mergeColour(c, color, accent, strength).i32();
    const int lit = mergeColour(c, color, accent, V(2) * strength).i32();
    std::string out;
    for (auto [x, y] : {std::pair{803, 103}, {803, 397}, {803, 160}, {803, 300}, {800, 110}, {810, 112}, {810, 388}}) {
        const int at = PixelOf(c, FrameSurface(c), x, y);
        out += Near(at, lit, 2) && !Near(at, color, 2)     ? 'H'
               : Near(at, track, 2) && !Near(at, color, 2) ? 'T'
               : Near(at, color, 2)                        ? 'P'
               : Near(at, accent, 2)                       ? 'A'
                                                           : '?';
    }
    return out;
}
} // namespace

TEST_F(PlannerTest, ScrollbarPicture) {
    struct Row {
        const char* name;
        int mx, my;
        bool press; // held from the first point, then moved to the second
        int toX, toY;
        double total, strength;
        const char* expected;
        bool dark = false; // the dark theme, switched on and off through sc_dark_mode
    };
    const Row rows[] = {
        {"away", 100, 600, false, 0, 0, 1000, 0.1, "PPPTAAA"},
        {"top button's lower edge", 810, 120, false, 0, 0, 1000, 0.1, "HPPTAAA"},
        {"one below: the thumb's first row", 810, 121, false, 0, 0, 1000, 0.1, "PPHTAAA"},
        {"the bar's right edge", 820, 110, false, 0, 0, 1000, 0.1, "HPPTAAA"},
        {"one right of the bar", 821, 110, false, 0, 0, 1000, 0.1, "PPPTAAA"},
        {"bottom button's upper edge", 810, 380, false, 0, 0, 1000, 0.1, "PHPTAAA"},
        {"one above it", 810, 379, false, 0, 0, 1000, 0.1, "PPPTAAA"},
        {"the bar's bottom edge", 810, 400, false, 0, 0, 1000, 0.1, "PHPTAAA"},
        {"the thumb's last row", 810, 197, false, 0, 0, 1000, 0.1, "PPHTAAA"},
        {"one below the thumb", 810, 198, false, 0, 0, 1000, 0.1, "PPPTAAA"},
        {"dragged over the top button", 810, 150, true, 810, 110, 1000, 0.1, "PPHTAAA"},
        {"dragged far away", 810, 150, true, 300, 110, 1000, 0.1, "PPHTAAA"},
        {"content that fits: no thumb", 810, 160, false, 0, 0, 200, 0.1, "PPTTAAA"},
        {"dark strength, top lit", 810, 110, false, 0, 0, 1000, 0.2, "HPPTAAA"},
        {"dark strength, away", 100, 600, false, 0, 0, 1000, 0.2, "PPPTAAA"},
        {"dark theme, away", 100, 600, false, 0, 0, 1000, 0.2, "PPPTAAA", true},
        {"dark theme, top lit", 810, 110, false, 0, 0, 1000, 0.2, "HPPTAAA", true},
        {"dark theme, thumb dragged", 810, 150, true, 300, 110, 1000, 0.2, "PPHTAAA", true},
        {"light theme again, away", 100, 600, false, 0, 0, 1000, 0.1, "PPPTAAA"},
    };
    std::vector<Frame> frames;
    auto bar = std::make_shared<V>(-4);
    for (const Row& row : rows) {
        frames.push_back([bar, row](Probe&) {
            SetG(tv::dark_mode, row.dark);
            qf::CallScript(C(), &qfl_Script_sc_dark_mode);
            SetG(tv::alpha_highlight, row.strength);
            *bar = Build(row.total);
            PushMotion(row.mx, row.my);
            if (row.press) PushButton(true, row.mx, row.my);
        });
        if (row.press) frames.push_back([row](Probe&) { PushMotion(row.toX, row.toY); });
        frames.push_back([](Probe&) {});
        frames.push_back([bar, row](Probe& p) {
            p.Put(row.name, Pieces(*bar));
            // The bar's own colour: the page's in the light theme, a step lighter in the dark one.
            const V paper = G(tv::primary);
            p.Put(std::string(row.name) + " colour",
                  V(app::Of(*bar, tv::color) == (row.dark ? mergeColour(C(), paper, 0xFFFFFF, 0.1) : paper) &&
                    paper == V(row.dark ? 0x222222 : 0xFFFFFF)));
            if (row.press) PushButton(false, row.toX, row.toY);
            app::bi::instance_destroy(C(), app::Of(*bar, parentId));
            app::bi::instance_destroy(C(), *bar);
        });
        frames.push_back([](Probe&) {});
    }
    Launch run = BoxFontRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : rows) {
        EXPECT_EQ(r.First(row.name), row.expected) << row.name;
        EXPECT_EQ(r.First(std::string(row.name) + " colour"), "1") << row.name;
    }
}

// With `draw_end` the whole bar is painted again after every layer's Draw: above a video frame
// on the layer in front of the bar's, which otherwise covers it.
TEST_F(PlannerTest, ScrollbarDrawnAgainAtTheEnd) {
    std::vector<Frame> frames;
    auto bar = std::make_shared<V>(-4);
    for (bool end : {false, true}) {
        frames.push_back([bar, end](Probe&) {
            *bar = Build(1000);
            SetOf(*bar, tv::draw_end, end);
            // The frame's background in the panel colour over the bar, from a layer in front.
            app::bi::instance_create_layer(C(), 790, 250, "la_11", app::ob_video);
            PushMotion(100, 600);
        });
        frames.push_back([](Probe&) {});
        frames.push_back([bar, end](Probe& p) {
            qf::Ctx c = C();
            const int color = app::Of(*bar, tv::color).i32(), accent = G(tv::accent).i32();
            const int track = mergeColour(c, color, accent, G(tv::alpha_highlight)).i32();
            const int at = PixelOf(c, FrameSurface(c), 803, 300);
            p.Put(end ? "drawn again" : "once", Near(at, track, 2) ? "track" : Hex(at));
            qf::Ctx w = c;
            for (qf::With with(w, V(app::ob_video)); with.next();) app::bi::instance_destroy(w);
            app::bi::instance_destroy(c, app::Of(*bar, parentId));
            app::bi::instance_destroy(c, *bar);
        });
    }
    Launch run = BoxFontRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.First("once"), "track");
    EXPECT_EQ(r.First("drawn again"), "track");
}

// A bar of no height (its panel collapsed) paints nothing, not even its arrow glyphs.
TEST_F(PlannerTest, ScrollbarOfNoHeightPaintsNothing) {
    std::vector<Frame> frames;
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        const V bar = Build(1000);
        SetOf(app::Of(bar, parentId), tv::h, 0);
        SetOf(bar, tv::h, 0);
        const V surface = surfaceCreateForTest(c, 1000, 600);
        surfaceSetTargetForTest(c, surface);
        drawClearForTest(c, 0xFFFFFF);
        qf::Ctx in = c;
        for (qf::With w(in, bar); w.next();) app::bi::event_perform(in, 8, 0);
        surfaceResetTargetForTest(c);
        p.Put("glyph", Hex(PixelOf(c, surface, 810, 112)));
        app::bi::surface_free(c, surface);
        app::bi::instance_destroy(c, app::Of(bar, parentId));
        app::bi::instance_destroy(c, bar);
    });
    Launch run = BoxFontRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("glyph"), "FFFFFF");
}
