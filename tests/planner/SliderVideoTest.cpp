// The value sliders under pushed SDL presses, drags and releases, their pictures read back from
// the frame, and the video frame over a fake player.
#include "InputScene.h"
#include "PlannerFixture.h"
#include "WidgetFixture.h"
#include "WidgetPixels.h"

#include "Files/Function/Function_Video.h"
#include "app/ui/TextEntry.h"

#include <cmath>

using namespace planner_test;
namespace tv = app::te::v;
using app::G;
using app::Of;
using app::SetOf;

namespace {
qf::Var minValue{"min_value"}, maxValue{"max_value"}, value{"value"}, increment{"increment"}, change{"change"},
    showPercent{"show_percent_on_left"}, percentText{"percent_text"};
qf::Builtin<> drawSetColourForTest{"draw_set_colour"}, drawRectangleForTest{"draw_rectangle"},
    stringWidthForTest{"string_width"}, drawSetFontForTest{"draw_set_font"}, getHalign{"draw_get_halign"},
    setHalign{"draw_set_halign"};
qf::Var fontButton{"font_button"}, fontMain{"font_main"};

std::string Number(const V& v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", app::Num(v));
    return text;
}
} // namespace

// Press, drag and release at the box's edges and beyond, the snap to the step, the guards and the
// fields that give no usable mapping. Each row makes a fresh slider at (300, 200), 120 by one row
// (20), presses at the first point, drags to the second, reads the value, releases and drags on.
TEST_F(PlannerTest, SliderDrags) {
    struct Row {
        const char* name;
        const char* setup; // words: big, dialog, readonly, w0, flat, step0, stepneg, stepnan, step03
        int px, py, toX;
        const char* expected;         // the value after the drag
        const char* expectedReleased; // after the release and a further move
    };
    const Row rows[] = {
        {"far left gives the lower bound", "", 310, 210, 100, "0.5000", "0.5000"},
        {"far right gives the upper bound", "", 310, 210, 900, "2.5000", "2.5000"},
        {"30 percent floors to the step below", "", 310, 210, 336, "1.0000", "1.0000"},
        {"35 percent floors to 30 in double precision", "", 310, 210, 342, "1.1000", "1.1000"},
        {"the right edge starts a drag", "", 420, 210, 420, "2.5000", "2.5000"},
        {"the bottom edge starts a drag", "", 310, 220, 300, "0.5000", "0.5000"},
        {"the left and top edge", "", 300, 200, 900, "2.5000", "2.5000"},
        {"below the box: no drag", "", 310, 221, 900, "1.0000", "1.0000"},
        {"right of the box: no drag", "", 421, 210, 100, "1.0000", "1.0000"},
        {"behind a dialog", "dialog", 310, 210, 900, "1.0000", "1.0000"},
        {"read-only", "readonly", 310, 210, 900, "1.0000", "1.0000"},
        {"a step that does not divide the track", "step03", 310, 210, 900, "2.3000", "2.3000"},
        {"no width", "w0", 300, 210, 900, "1.0000", "1.0000"},
        {"no span", "flat", 310, 210, 900, "1.0000", "1.0000"},
        {"no step", "step0", 310, 210, 900, "1.0000", "1.0000"},
        {"a negative step", "stepneg", 310, 210, 900, "1.0000", "1.0000"},
        {"a step that is no number", "stepnan", 310, 210, 900, "1.0000", "1.0000"},
        {"the big slider's taller box", "big", 310, 239, 900, "2.5000", "2.5000"},
        {"the big slider, below it", "big", 310, 241, 900, "1.0000", "1.0000"},
    };
    std::vector<Frame> frames;
    auto slider = std::make_shared<V>(-4);
    auto dialog = std::make_shared<V>(-4);
    for (const Row& row : rows) {
        const std::string setup = row.setup;
        frames.push_back([=](Probe&) {
            qf::Ctx c = C();
            const bool big = HasWord(setup, "big");
            *slider =
                app::bi::instance_create_layer(c, 300, 0, "la_10", big ? app::ob_slider_big : app::ob_slider_normal);
            SetOf(*slider, tv::y, 200);
            if (HasWord(setup, "readonly")) SetOf(*slider, tv::readonly, true);
            if (HasWord(setup, "w0")) SetOf(*slider, tv::w, 0);
            if (HasWord(setup, "flat")) SetOf(*slider, maxValue, 0.5);
            if (HasWord(setup, "step0")) SetOf(*slider, increment, 0);
            if (HasWord(setup, "stepneg")) SetOf(*slider, increment, -0.1);
            if (HasWord(setup, "stepnan")) SetOf(*slider, increment, std::nan(""));
            if (HasWord(setup, "step03")) SetOf(*slider, increment, 0.3);
            if (HasWord(setup, "dialog"))
                *dialog = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_window_statement);
            PushMotion(row.px, row.py);
            PushButton(true, row.px, row.py);
        });
        frames.push_back([=](Probe&) { PushMotion(row.toX, 500); });
        frames.push_back([](Probe&) {});
        frames.push_back([=](Probe& p) {
            p.Put(row.name, Number(Of(*slider, value)));
            PushButton(false, 20, 20);
        });
        frames.push_back([=](Probe&) { PushMotion(360, 210); });
        frames.push_back([=](Probe& p) {
            p.Put(std::string(row.name) + " released", Number(Of(*slider, value)));
            p.Put(std::string(row.name) + " change", Of(*slider, change));
            app::bi::instance_destroy(C(), *slider);
            if (HasWord(setup, "dialog")) app::bi::instance_destroy(C(), *dialog);
        });
    }
    Launch run = BoxFontRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : rows) {
        EXPECT_EQ(r.First(row.name), row.expected) << row.name;
        EXPECT_EQ(r.First(std::string(row.name) + " released"), row.expectedReleased) << row.name;
        EXPECT_EQ(r.First(std::string(row.name) + " change"), "0") << row.name;
    }
}

// Both sliders' tracks, knobs and percentages. The normal slider at (300, 200) is one row high:
// its track runs along row 210, its knob (radius 6) sits at 300 + 120 × (value − 0.5) / 2, and its
// text starts 50 pixels left of the track (the width of "100%" and the gap). The big one at
// (300, 300) is two rows high, its track along row 320, its knob of radius 10.
TEST_F(PlannerTest, SliderPictures) {
    struct Row {
        const char* name;
        bool big;
        double value;
        bool percent;
        const char* expected; // track, knob, the knob near its top, first glyph, fourth glyph, the gap
    };
    const Row rows[] = {
        {"normal at 1", false, 1, true, "S K K I I ."},
        {"normal at 0.6: three glyphs", false, 0.6, true, "S K K I . ."},
        {"normal at 2.5", false, 2.5, true, "S K K I I ."},
        {"normal with no percentage", false, 1, false, "S K K . . ."},
        {"big at 1", true, 1, true, "S K K I I ."},
        {"big at 0.6: three glyphs", true, 0.6, true, "S K K I . ."},
    };
    std::vector<Frame> frames;
    auto slider = std::make_shared<V>(-4);
    for (const Row& row : rows) {
        frames.push_back([=](Probe&) {
            qf::Ctx c = C();
            PushMotion(700, 700);
            *slider = app::bi::instance_create_layer(c, 300, 0, "la_10",
                                                     row.big ? app::ob_slider_big : app::ob_slider_normal);
            SetOf(*slider, tv::y, row.big ? 300 : 200);
            SetOf(*slider, value, row.value);
            SetOf(*slider, showPercent, row.percent);
        });
        frames.push_back([](Probe&) {});
        frames.push_back([=](Probe& p) {
            qf::Ctx c = C();
            const int middle = row.big ? 320 : 210;
            const int knob = 300 + static_cast<int>(std::lround(120 * (row.value - 0.5) / 2));
            // The text's left edge: 10 pixels and the width of "100%" (in the button font for the
            // big slider) left of the track.
            drawSetFontForTest(c, row.big ? G(fontButton) : G(fontMain));
            const int sample = static_cast<int>(app::Num(stringWidthForTest(c, "100%")));
            const int glyph = static_cast<int>(app::Num(stringWidthForTest(c, "1")));
            drawSetFontForTest(c, G(fontMain));
            const int left = 300 - sample - 10;
            const int textY = row.big ? middle : 205;
            const int accent = G(tv::accent).i32() & 0xFFFFFF, ink = G(tv::primary_inverse).i32() & 0xFFFFFF;
            // Drawn again into a surface of its own in the left alignment, which the draws before
            // a slider leave in place after centred text (the sign-in screen behind it does not).
            const V surface = surfaceCreateForTest(c, 800, 600);
            surfaceSetTargetForTest(c, surface);
            drawClearForTest(c, G(tv::primary));
            setHalign(c, 0);
            qf::Ctx in = c;
            for (qf::With on(in, *slider); on.next();) app::bi::event_perform(in, 8, 0);
            surfaceResetTargetForTest(c);
            auto letter = [&](int x, int y) {
                const int at = PixelOf(c, surface, x, y);
                return Near(at, 0xC0C0C0, 2) ? "S" : Near(at, accent, 2) ? "K" : Near(at, ink, 2) ? "I" : ".";
            };
            const int trackX = knob < 380 ? 400 : 320;
            std::string out = letter(trackX, middle);
            out += std::string(" ") + letter(knob, middle);
            out += std::string(" ") + letter(knob, middle - (row.big ? 8 : 4));
            out += std::string(" ") + letter(left + glyph / 2, textY);
            out += std::string(" ") + letter(left + 3 * glyph + glyph / 2, textY);
            out += std::string(" ") + letter(left + 4 * glyph + 3, textY);
            p.Put(row.name, out);
            app::bi::surface_free(c, surface);
            app::bi::instance_destroy(c, *slider);
        });
    }
    const std::string png = m_saveArea + "/slider.png";
    frames.push_back([](Probe&) {
        qf::Ctx c = C();
        V a = app::bi::instance_create_layer(c, 300, 0, "la_10", app::ob_slider_normal);
        SetOf(a, tv::y, 200);
        V b = app::bi::instance_create_layer(c, 300, 0, "la_10", app::ob_slider_big);
        SetOf(b, tv::y, 300);
        SetOf(b, value, 1.375);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([png](Probe&) {
        qf::Ctx c = C();
        surfaceSave(c, FrameSurface(c), png.c_str());
    });
    Launch run = BoxFontRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : rows) EXPECT_EQ(r.First(row.name), row.expected) << row.name << " " << png;
}

// The percentage is drawn in the horizontal alignment in effect: a slider drawn after a right
// alignment leaves it right, in both sizes.
TEST_F(PlannerTest, SliderPercentageTakesTheAlignmentInEffect) {
    std::vector<Frame> frames;
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        const V surface = surfaceCreateForTest(c, 800, 600);
        surfaceSetTargetForTest(c, surface);
        const V was = getHalign(c);
        for (int object : {app::ob_slider_normal, app::ob_slider_big}) {
            V slider = app::bi::instance_create_layer(c, 300, 200, "la_10", object);
            setHalign(c, 2);
            qf::Ctx in = c;
            for (qf::With on(in, slider); on.next();) app::bi::event_perform(in, 8, 0);
            p.Put(object == app::ob_slider_big ? "big" : "normal", getHalign(c));
            app::bi::instance_destroy(c, slider);
        }
        setHalign(c, was);
        surfaceResetTargetForTest(c);
        app::bi::surface_free(c, surface);
    });
    Launch run = BoxFontRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("normal"), "2");
    EXPECT_EQ(r.First("big"), "2");
}

// The normal slider's percentage hangs from the top of its box, whatever vertical alignment the
// draws before it left: with the middle one it would sit half a row higher.
TEST_F(PlannerTest, ANormalSlidersPercentageHangsFromTheTopOfItsBox) {
    std::vector<Frame> frames;
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        V slider = app::bi::instance_create_layer(c, 300, 0, "la_10", app::ob_slider_normal);
        SetOf(slider, tv::y, 200);
        const V surface = surfaceCreateForTest(c, 800, 600);
        surfaceSetTargetForTest(c, surface);
        drawClearForTest(c, G(tv::primary));
        setHalign(c, 0);
        app::bi::draw_set_valign(c, 1);
        qf::Ctx in = c;
        for (qf::With on(in, slider); on.next();) app::bi::event_perform(in, 8, 0);
        surfaceResetTargetForTest(c);
        app::bi::draw_set_valign(c, 0);
        drawSetFontForTest(c, G(fontMain));
        const int left = 300 - static_cast<int>(app::Num(stringWidthForTest(c, "100%"))) - 10;
        const int ink = G(tv::primary_inverse).i32() & 0xFFFFFF;
        p.Put("low in the row", std::to_string(Near(PixelOf(c, surface, left + 5, 212), ink, 2)));
        app::bi::surface_free(c, surface);
        app::bi::instance_destroy(c, slider);
    });
    Launch run = BoxFontRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("low in the row"), "1");
}

// The percentage is the value times 100 rounded, halves to the even neighbour, and follows a
// value changed between frames. Values whose hundredfold is an exact half in binary.
TEST_F(PlannerTest, SliderPercentagesRoundHalvesToEven) {
    static const std::pair<double, const char*> kValues[] = {
        {0.125, "12%"}, {0.375, "38%"}, {0.625, "62%"}, {0.875, "88%"}, {2.5, "250%"}, {1, "100%"}, {0.125, "12%"},
    };
    std::vector<Frame> frames;
    auto slider = std::make_shared<V>(-4);
    frames.push_back(
        [slider](Probe&) { *slider = app::bi::instance_create_layer(C(), 300, 200, "la_10", app::ob_slider_normal); });
    for (std::size_t i = 0; i < std::size(kValues); ++i) {
        const double number = kValues[i].first;
        frames.push_back([slider, number](Probe&) { SetOf(*slider, value, number); });
        frames.push_back([slider, i](Probe& p) { p.Put("row " + std::to_string(i), Of(*slider, percentText)); });
    }
    Launch run = BoxFontRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (std::size_t i = 0; i < std::size(kValues); ++i)
        EXPECT_EQ(r.First("row " + std::to_string(i)), kValues[i].second) << kValues[i].first;
}

namespace {
int s_state = -1, s_requested = -1;
int s_surface = -1, s_width = 4;
// A player that plays a frame of `width` by 2 held in `surface` (a new width makes the runner ask
// for a new frame surface).
void FakePlayer(int surface, int width) {
    s_state = 2;
    s_surface = surface;
    s_width = width;
    g_VideoPlayer = VideoPlayerHooks{};
    g_VideoPlayer.state = [] { return s_state; };
    g_VideoPlayer.requestState = [](int state) { s_requested = state; };
    g_VideoPlayer.frameWidth = [] { return s_width; };
    g_VideoPlayer.frameHeight = [] { return 2; };
    // A frame already in its surface: nothing to upload.
    g_VideoPlayer.drawInto = [](void*, int, int) { return 2; };
    g_VideoPlayer.surfaceCreate = [](int, int) { return s_surface; };
    g_VideoPlayer.surfaceUpload = [](int, const void*, int, int) {};
    g_VideoPlayer.surfaceFree = [](int) {};
}
} // namespace

// The frame at (700, 500), 100 by 100: the background alone with no player and with a frame
// surface that does not exist, the frame stretched over the whole rectangle with one, and the
// player closed when the control goes.
TEST_F(PlannerTest, VideoFrame) {
    std::vector<Frame> frames;
    auto video = std::make_shared<V>(-4);
    auto sample = [](Probe& p, const char* name) {
        qf::Ctx c = C();
        const int primary = G(tv::primary).i32() & 0xFFFFFF;
        std::string out;
        for (auto [x, y] : {std::pair{702, 502}, {750, 550}, {797, 597}}) {
            const int at = PixelOf(c, FrameSurface(c), x, y);
            out += Near(at, primary, 2) ? "B" : Near(at, 0xFF0000, 2) ? "F" : "?";
        }
        p.Put(name, out);
    };
    frames.push_back([video](Probe&) {
        g_VideoPlayer = VideoPlayerHooks{};
        *video = app::bi::instance_create_layer(C(), 700, 500, "la_10", app::ob_video);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([sample](Probe& p) {
        sample(p, "no video");
        FakePlayer(987654, 4);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([sample](Probe& p) {
        sample(p, "a frame surface that does not exist");
        qf::Ctx c = C();
        const V frame = surfaceCreateForTest(c, 5, 2);
        surfaceSetTargetForTest(c, frame);
        drawClearForTest(c, 0xFF0000);
        surfaceResetTargetForTest(c);
        FakePlayer(frame.i32(), 5);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([sample, video](Probe& p) {
        sample(p, "a frame");
        p.Put("size", std::to_string(app::Num(Of(*video, tv::w))) + " " + std::to_string(app::Num(Of(*video, tv::h))));
        app::bi::instance_destroy(C(), *video);
    });
    frames.push_back([](Probe& p) {
        p.Put("requested", std::to_string(s_requested));
        g_VideoPlayer = VideoPlayerHooks{};
    });
    Launch run = BoxFontRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("no video"), "BBB");
    EXPECT_EQ(r.First("a frame surface that does not exist"), "BBB");
    EXPECT_EQ(r.First("a frame"), "FFF");
    EXPECT_EQ(r.First("size"), "100.000000 100.000000");
    EXPECT_EQ(r.First("requested"), "8");
    EXPECT_EQ(r.output.find("does not exist"), std::string::npos) << r.output;
}
