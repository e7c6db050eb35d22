// The clock-face time picker driven by pushed SDL presses, releases and drags (the gestures turn
// them into clicks and drags), and its box and panel read back from the frame, in box fonts
// (rows of 20, glyphs 10 wide).
//
// The picker P at (300, 100): box 80 x 20 (300-380, 100-120); panel 160 x 180 from (260, 130);
// face centre (340, 230), hit radius 80; AM tap box 305-335, PM 345-375, both 130-150; the "H"
// switch hovered at (275, 165), outside the face, and the "M" switch at (405, 165).
#include "WidgetFixture.h"
#include "WidgetPixels.h"

#include "app/ui/TextEntry.h"

using namespace planner_test;
namespace tv = app::te::v;

namespace {
qf::Var hour{"hour"}, minute{"minute"}, pm{"pm"}, modified{"modified"}, changeH{"change_h"}, selected{"selected"},
    drawRule{"draw_rule"}, wMin{"w_min"}, fontMain{"font_main"}, fontButtonBold{"font_button_bold"};
qf::Builtin<> mergeColour{"merge_colour"};

// The press lands in the middle of the box, and the release comes in a frame of its own. The
// closing "|" lets a row append its next step directly, so "kOpen" always comes first in a longer
// script.
const char* kOpen = "m 340 110 d|u|t 1000000|";

// Both pixel and state tests start from this driver: "scene" builds the picker for a row and
// "after" reports on it under the row's name. The second test below wraps "scene" and replaces
// "after", so a change here reaches both.
std::shared_ptr<GestureDriver> PickerDriver() {
    auto driver = std::make_shared<GestureDriver>();
    // The role needs an instance before any scene has been built, so a stand-by picker far outside
    // the room fills it. It must stay the first role, because "scene" and "after" both reach the
    // picker as roles[0].
    driver->roles = [](const qf::Ctx& c) { return Roles{{"P", Create(c, app::ob_time_picker, -1000, -1000)}}; };
    driver->scene = [](const qf::Ctx& c, const std::string& setup, Roles& roles) {
        const V p = Create(c, app::ob_time_picker, 300, 100);
        if (HasWord(setup, "readonly")) app::SetOf(p, tv::readonly, true);
        // Text in place of a number makes the picker fall back to 12 when it opens: the hand then
        // stands at -270, the same as for a real 12.
        if (HasWord(setup, "texthour")) app::SetOf(p, hour, "ten");
        roles[0].second = p;
        return std::vector<V>{p};
    };
    // The state is one line of text, so a row checks mode, time, flags and hand together, and a
    // failure shows them all. Mode 0 is closed, 1 the hour face, 2 the minute face.
    driver->after = [](const std::string& name, Probe& p, const Roles& roles) {
        const V k = roles[0].second;
        std::string flags;
        // The flags stand for the half of the day, the hour and the minute, in that order: a tap
        // on PM alone gives 100, an hour alone 010, an hour and then a minute 011.
        for (int i = 0; i < 3; ++i) flags += app::Is(app::At(app::Of(k, modified), i)) ? "1" : "0";
        char text[128];
        // The hour goes through string() because a row may hold text there, where i32() would not
        // show it as it stands. The hand is in degrees counterclockwise from 3 o'clock: hour 1 is
        // 90 - 30 = 60, hour 12 is 90 - 360 = -270, and minute 1 is 90 - 6 = 84.
        std::snprintf(text, sizeof text, "mode %d, %s:%02d %s, set %s%s, hand %g", app::Of(k, tv::mode).i32(),
                      app::Text(app::bi::string(Controller(), app::Of(k, hour))).c_str(), app::Of(k, minute).i32(),
                      app::Is(app::Of(k, pm)) ? "PM" : "AM", flags.c_str(),
                      app::Is(app::Of(k, changeH)) ? ", change" : "", app::Num(app::Of(k, selected)));
        p.Put(name, std::string(text));
    };
    return driver;
}
} // namespace

class TimePickerTest : public WidgetTest {};

TEST_F(TimePickerTest, TapsDragsAndGuards) {
    // The name is both the key the state is reported under and the key it is looked up by, so two
    // rows must not share one.
    struct Row {
        const char* name;
        std::string frames;
        const char* setup;
        const char* state;
    };
    // A std::string, since some rows add a plain literal to it and two character pointers cannot
    // be joined with +.
    const std::string open = kOpen;
    // Same shape as kOpen: tap(340, 110) yields that very text, which is how the row that closes
    // the box presses it a second time.
    auto tap = [](int x, int y) { return "m " + std::to_string(x) + " " + std::to_string(y) + " d|u|t 1000000|"; };
    // The button stays down over two moves, first 10 pixels to the right and then to the target,
    // and comes up where the last move ended. The start point decides whether the face takes the
    // drag: (400, 230) is 60 pixels from the centre and counts, (700, 500) does not.
    auto drag = [](int x, int y, int x2, int y2) {
        return "m " + std::to_string(x) + " " + std::to_string(y) + " d|m " + std::to_string(x + 10) + " " +
               std::to_string(y) + "|m " + std::to_string(x2) + " " + std::to_string(y2) + "|u|t 1000000|";
    };
    // A tap snaps to the nearest 30 degrees, with halves going to the even multiple. At (390, 180)
    // the angle is 45, 45 / 30 = 1.5 goes to 2, so 60 degrees and hour 1; at (290, 180) 135 / 30 =
    // 4.5 goes to 4, so 120 degrees and hour 11. At (400, 241) about 349.6 / 30 = 11.65 goes to
    // 12, and 360 degrees must still mean 3 o'clock. A drag in minute mode snaps to 6 degrees
    // instead: (346, 170) is about 84.3, so minute 1.
    const Row rows[] = {
        {"the box opens it", open, "", "mode 1, 1:00 AM, set 000, change, hand 60"},
        {"the box again closes it", open + tap(340, 110), "", "mode 0, 1:00 AM, set 000, change, hand 60"},
        {"outside the panel closes it", open + tap(700, 500), "", "mode 0, 1:00 AM, set 000, change, hand 60"},
        {"12 o'clock picks 12 and goes on to the minute", open + tap(340, 170), "",
         "mode 2, 12:00 AM, set 010, change, hand 90"},
        {"3 o'clock", open + tap(400, 230), "", "mode 2, 3:00 AM, set 010, change, hand 90"},
        {"9 o'clock", open + tap(280, 230), "", "mode 2, 9:00 AM, set 010, change, hand 90"},
        {"6 o'clock", open + tap(340, 290), "", "mode 2, 6:00 AM, set 010, change, hand 90"},
        {"45 degrees rounds to the even mark: 1", open + tap(390, 180), "",
         "mode 2, 1:00 AM, set 010, change, hand 90"},
        {"135 degrees rounds to the even mark: 11", open + tap(290, 180), "",
         "mode 2, 11:00 AM, set 010, change, hand 90"},
        {"just below 3 o'clock rounds to 360", open + tap(400, 241), "", "mode 2, 3:00 AM, set 010, change, hand 90"},
        {"a minute by a tap", open + tap(340, 170) + tap(340, 290), "", "mode 2, 12:30 AM, set 011, change, hand 270"},
        {"a minute at 45 degrees: 05", open + tap(340, 170) + tap(390, 180), "",
         "mode 2, 12:05 AM, set 011, change, hand 60"},
        {"a minute at 135 degrees: 55", open + tap(340, 170) + tap(290, 180), "",
         "mode 2, 12:55 AM, set 011, change, hand 120"},
        {"PM", open + tap(360, 140), "", "mode 1, 1:00 PM, set 100, change, hand 60"},
        {"AM after PM", open + tap(360, 140) + tap(320, 140), "", "mode 1, 1:00 AM, set 100, change, hand 60"},
        {"the header away from its targets", open + tap(265, 135), "", "mode 1, 1:00 AM, set 000, change, hand 60"},
        {"the M switch", open + "m 405 165|" + tap(405, 165), "", "mode 2, 1:00 AM, set 000, change, hand 90"},
        {"the H switch back from the minute", open + tap(340, 170) + "m 275 165|" + tap(275, 165), "",
         "mode 1, 12:00 AM, set 010, change, hand -270"},
        {"three taps leave it open", open + tap(360, 140) + tap(340, 170) + tap(340, 290), "",
         "mode 2, 12:30 PM, set 111, change, hand 270"},
        {"a drag in hour mode goes on to the minute", open + drag(400, 230, 340, 150), "",
         "mode 2, 12:00 AM, set 010, change, hand 90"},
        {"a drag in minute mode in single minutes", open + tap(340, 170) + drag(400, 230, 346, 170), "",
         "mode 2, 12:01 AM, set 011, change, hand 84"},
        {"a drag that sets the third part closes it", open + tap(360, 140) + tap(340, 170) + drag(400, 230, 346, 170),
         "", "mode 0, 12:01 PM, set 111, change, hand 84"},
        {"a drag that starts off the face", open + drag(700, 500, 340, 150), "",
         "mode 1, 1:00 AM, set 000, change, hand 60"},
        {"read-only never opens", open, "readonly", "mode 0, 1:00 AM, set 000, hand 0"},
        {"a press under a dialog", open + "do question m 400 230 d|", "", "mode 1, 1:00 AM, set 000, change, hand 60"},
        {"an hour that is text opens at 12", open, "texthour", "mode 1, ten:00 AM, set 000, change, hand -270"},
    };
    auto driver = PickerDriver();
    for (const Row& row : rows) driver->Add(row.name, row.frames, row.setup);
    // Supplies the "do question" step of the dialog row. That row's press falls on 3 o'clock, so
    // an unguarded picker would show hour 3 and mode 2.
    AddQuestionAction(*driver);
    // All rows play in a single run of the planner, so a crash in one row would take the later
    // ones with it; the exit code is therefore checked before any state is compared.
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : rows) EXPECT_EQ(r.First(row.name), row.state) << row.name;
}

// The picture: the closed box (text, underline, the hover band) and the open panel in both modes
// (the face, the bubble on the chosen mark, the hand, the active switch's crescent, the chosen
// half of the day), and the open panel the same when drawn a second time at the end of the frame.
// Each point is sampled inside its piece, away from labels and outlines; a tint is the background
// moved towards the accent by the alpha it is drawn with.
TEST_F(TimePickerTest, Picture) {
    struct Row {
        // The wording matters here: "after" picks its sample points by whether the name begins
        // with "text" or "closed" or contains "minute", and saves the picture for the exact name
        // "hour mode".
        const char* name;
        std::string frames;
        const char* setup;
        const char* expected;
    };
    const std::string open = kOpen;
    // Most rows end with the pointer parked at (700, 600), away from box and panel, so that no
    // hover tint gets into the samples; the hover rows leave it on their target instead. In the
    // "drawend" row a tint laid on top of itself would come out at three quarters of the accent
    // rather than half, and would no longer read as "half".
    const Row rows[] = {
        {"closed", "m 700 600|", "", "ink accent paper"},
        {"closed, hovered", "m 375 110|", "", "ink under the band accent band"},
        {"closed, read-only, hovered", "m 375 110|", "readonly", "ink accent paper"},
        {"hour mode", open + "m 700 600||", "",
         "face paper, bubble half, hand half, dot ink, H half, M paper, AM half, PM paper"},
        {"hour mode, M hovered", open + "m 405 165||", "",
         "face paper, bubble half, hand half, dot ink, H half, M lit, AM half, PM paper"},
        {"minute mode after PM", open + "m 360 140 d|u|t 1000000|m 340 170 d|u|t 1000000|m 700 600||", "",
         "face paper, bubble -, hand -, dot ink, H paper, M half, AM paper, PM half"},
        {"hour mode drawn twice", open + "m 700 600||", "drawend",
         "face paper, bubble half, hand half, dot ink, H half, M paper, AM half, PM paper"},
        // The box's text follows a time set from outside: "12:30 AM" reaches its eighth cell,
        // "1:00 AM" does not.
        {"text 12:30", "m 700 600|do late|m 700 600||", "", "ink"},
        {"text 12:30 and back", "m 700 600|do late|m 700 600|do early|m 700 600||", "", "paper"},
    };
    auto driver = PickerDriver();
    // Copied before the member is replaced: a wrapper that called driver->scene would call itself
    // without end.
    auto scene = driver->scene;
    // Shared with the two actions below, which are registered before any picker exists and need
    // the one the scene made for the current row. It holds -4 until the first scene runs.
    auto picker = std::make_shared<V>(-4);
    driver->scene = [scene, picker](const qf::Ctx& c, const std::string& setup, Roles& roles) {
        auto made = scene(c, setup, roles);
        if (HasWord(setup, "drawend")) app::SetOf(roles[0].second, drawRule, "draw_end");
        *picker = roles[0].second;
        return made;
    };
    // Writes the time straight into the picker's variables, with no tap involved, so a text kept
    // from an earlier draw would show up as a wrong pixel. The row that goes back to 1:00 also
    // proves that the eighth glyph disappears again.
    driver->actions["late"] = [picker](const qf::Ctx&) {
        app::SetOf(*picker, hour, 12);
        app::SetOf(*picker, minute, 30);
    };
    driver->actions["early"] = [picker](const qf::Ctx&) {
        app::SetOf(*picker, hour, 1);
        app::SetOf(*picker, minute, 0);
    };
    const std::string png = m_saveArea + "/picker.png";
    driver->after = [png](const std::string& name, Probe& p, const Roles&) {
        qf::Ctx c = Controller();
        const int accent = app::G(tv::accent).i32() & 0xFFFFFF, ink = app::G(tv::primary_inverse).i32() & 0xFFFFFF;
        const int paper = app::G(tv::primary).i32() & 0xFFFFFF;
        const V strength = app::G(tv::alpha_highlight);
        const int half = mergeColour(c, paper, accent, 0.5).i32() & 0xFFFFFF;
        const int lit = mergeColour(c, paper, accent, V(2) * strength).i32() & 0xFFFFFF;
        const int band = mergeColour(c, paper, accent, strength).i32() & 0xFFFFFF;
        // The hover band lies over the text as well, so a glyph under it is neither plain ink nor
        // plain band.
        const int inkBand = mergeColour(c, ink, accent, strength).i32() & 0xFFFFFF;
        // The first match wins, with a tolerance of 2 for rounding in the blends. A colour that
        // fits none is returned in hex, so that a failing row shows what was really drawn.
        auto word = [&](int x, int y) -> std::string {
            const int at = PixelOf(c, FrameSurface(c), x, y);
            return Near(at, ink, 2)       ? "ink"
                   : Near(at, inkBand, 2) ? "ink under the band"
                   : Near(at, paper, 2)   ? "paper"
                   : Near(at, half, 2)    ? "half"
                   : Near(at, lit, 2)     ? "lit"
                   : Near(at, band, 2)    ? "band"
                   : Near(at, accent, 2)  ? "accent"
                                          : Hex(at);
        };
        std::string out;
        if (name.rfind("text", 0) == 0) {
            // The text starts at x = 300 in cells of 10, so its eighth cell is 370-380 and x = 375
            // lies in it: the M of "12:30 AM", but empty for the seven characters of "1:00 AM".
            out = word(375, 105);
        } else if (name.rfind("closed", 0) == 0) {
            // In order: the first glyph, the underline at the box's lower edge, and the empty
            // eighth cell, where only the hover band can show.
            out = word(305, 105) + " " + word(375, 120) + " " + word(375, 110);
        } else {
            const bool minute = name.find("minute") != std::string::npos;
            out = "face " + word(360, 250);
            // The hand at 60 degrees (1 o'clock) in hour mode; at 270 in the minute row.
            out += ", bubble " + (minute ? std::string("-") : word(378, 178));
            // This point is 10 right of the centre and 17 above it, about 59.5 degrees, so it lies
            // on the hand only when the hour is 1. The minute row therefore reports "-" for hand
            // and bubble.
            out += ", hand " + (minute ? std::string("-") : word(350, 213));
            // Both switch points are 50 across and 70 up from the centre, about 86 pixels away,
            // and so just clear of the face's radius of 80.
            out += ", dot " + word(340, 230) + ", H " + word(290, 160) + ", M " + word(390, 160);
            out += ", AM " + word(335, 148) + ", PM " + word(375, 148);
        }
        p.Put(name, out);
        // Saved before any row is compared, so the path in a failure message leads to a picture
        // whichever row failed.
        if (name == "hour mode") surfaceSave(c, FrameSurface(c), png.c_str());
    };
    for (const Row& row : rows) driver->Add(row.name, row.frames, row.setup);
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : rows) EXPECT_EQ(r.First(row.name), row.expected) << row.name << " " << png;
}

// The box is measured in the main font, whatever font its owner left current (the planner's own
// fonts, where the bold button font is wider).
TEST_F(TimePickerTest, TheBoxIsMeasuredInTheMainFont) {
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = C();
        // Leaves the measured font current, which the picker's creation below depends on.
        auto width = [&c](const qf::Var& font) {
            app::bi::draw_set_font(c, app::G(font));
            return app::Num(app::bi::string_width(c, "00:00 AM"));
        };
        // The bold font must be measured last: it is then the current one when the picker is
        // created, and a picker measuring in whatever is current would get the wrong width.
        const double main = width(fontMain), bold = width(fontButtonBold);
        const V picker = Create(c, app::ob_time_picker, 300, 100);
        // Without this the next check proves nothing, since with equal widths a box measured in
        // the wrong font would pass too. to_string turns the bool into "1" or "0".
        p.Put("fonts differ", std::to_string(main != bold));
        p.Put("box", std::to_string(app::Num(app::Of(picker, wMin)) == main));
        app::bi::draw_set_font(c, app::G(fontMain));
        app::bi::instance_destroy(c, picker);
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("fonts differ"), "1");
    EXPECT_EQ(r.First("box"), "1");
}
