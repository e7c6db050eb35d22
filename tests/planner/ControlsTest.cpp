// The text list and the radio group under pushed SDL clicks (the group's through the gestures'
// click), and the text list's picture read back from the frame.
#include "InputScene.h"
#include "PlannerFixture.h"

#include "app/ui/TextEntry.h"

// This file's helpers keep names of their own when the file shares a unit with others.
namespace controls_tests {

using namespace planner_test;
namespace tv = app::te::v;
using app::G;
using app::Of;
using app::SetOf;

namespace {
qf::Var items{"items"}, selected{"selected"}, option{"option"};
qf::Builtin<> surfaceGetPixel{"surface_getpixel"}, surfaceSave{"surface_save"};

void Click(std::vector<Frame>& frames, int x, int y) {
    frames.push_back([=](Probe&) {
        PushMotion(x, y);
        PushButton(true, x, y);
    });
    frames.push_back([=](Probe&) { PushButton(false, x, y); });
    frames.push_back([](Probe&) { StepClock(1000000); });
}
V Strings(std::initializer_list<const char*> texts) {
    V out = qf::NewArray();
    int i = 0;
    for (const char* t : texts) qf::SetIndex(out, i++, t);
    return out;
}
V Option(bool on, const char* label, int colour) {
    V row = qf::NewArray();
    qf::SetIndex(row, 0, on);
    qf::SetIndex(row, 1, label);
    qf::SetIndex(row, 2, colour);
    return row;
}
std::string Flags(const V& group) {
    V rows = Of(group, option);
    std::string out;
    for (int i = 0; i < qf::Length(rows); ++i) out += app::At(app::At(rows, i), 0).truthy() ? "1" : "0";
    return out + (Of(group, tv::change) == V(true) ? " changed" : "");
}
int FramePixel(int x, int y) {
    qf::Ctx c = C();
    return surfaceGetPixel(c, qf::BuiltinGet(c, tv::application_surface), x, y).i32() & 0xFFFFFF;
}
} // namespace

// Rows 20 high from (700, 100): a click selects the row under it; the selected row, the bottom
// edge of the last row, below the rows and a click behind a dialog change nothing.
TEST_F(PlannerTest, TextListSelectsByClick) {
    auto list = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    auto probe = [&frames, list](const char* name) {
        frames.push_back([list, name](Probe& p) {
            qf::Ctx c = C();
            p.Put(name,
                  app::Cat(app::bi::string(c, Of(*list, selected)), " ", app::bi::string(c, Of(*list, tv::change))));
            SetOf(*list, tv::change, false);
        });
    };
    frames.push_back([list](Probe&) {
        *list = app::bi::instance_create_layer(C(), 700, 100, "la_10", app::ob_text_list);
        SetOf(*list, tv::w, 200);
        SetOf(*list, tv::h, 300);
        SetOf(*list, items, Strings({"General", "Grading", "Skew workload"}));
    });
    Click(frames, 750, 125);
    probe("second row");
    const std::string png = m_saveArea + "/list.png";
    frames.push_back([png](Probe& p) {
        p.Put("band",
              FramePixel(890, 125) == (G(tv::accent).i32() & 0xFFFFFF) ? std::string("accent") : std::string("other"));
        p.Put("unselected row", FramePixel(890, 105));
        // A one-pixel outline lights the column at its edge or the one before it.
        p.Put("border", FramePixel(699, 250) & FramePixel(700, 250));
        qf::Ctx c = C();
        surfaceSave(c, qf::BuiltinGet(c, tv::application_surface), png.c_str());
    });
    Click(frames, 750, 130);
    probe("the selected row");
    Click(frames, 750, 160);
    probe("the last row's bottom edge");
    Click(frames, 750, 250);
    probe("below the rows");
    auto dialog = std::make_shared<V>(-4);
    frames.push_back(
        [dialog](Probe&) { *dialog = app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_window_question); });
    Click(frames, 750, 105);
    probe("behind a dialog");
    frames.push_back([dialog](Probe&) { app::bi::instance_destroy(C(), *dialog); });
    Click(frames, 750, 100);
    probe("the first row's top edge");
    Launch run = BoxFontRun();
    run.clockSeconds = 1800000000;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("second row"), "1 1");
    EXPECT_EQ(r.First("band"), "accent");
    EXPECT_EQ(r.First("unselected row"), "16777215");
    EXPECT_EQ(r.First("border"), "0") << png;
    EXPECT_EQ(r.First("the selected row"), "1 0");
    EXPECT_EQ(r.First("the last row's bottom edge"), "1 0");
    EXPECT_EQ(r.First("below the rows"), "1 0");
    EXPECT_EQ(r.First("behind a dialog"), "1 0");
    EXPECT_EQ(r.First("the first row's top edge"), "0 1");
}

// Three options 20 wide with gaps of 10 from (600, 600): a click in a square picks it (its
// corner too), a click in a gap or on a label picks nothing, a second click on the picked one
// still reports a change.
TEST_F(PlannerTest, RadioGroupPicksTheOptionUnderAClick) {
    auto group = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    auto probe = [&frames, group](const char* name) {
        frames.push_back([group, name](Probe& p) {
            p.Put(name, Flags(*group));
            SetOf(*group, tv::change, false);
        });
    };
    frames.push_back([group](Probe&) {
        *group = app::bi::instance_create_layer(C(), 600, 600, "la_10", app::ob_radial);
        SetOf(*group, tv::h, 20);
        V rows = qf::NewArray();
        qf::SetIndex(rows, 0, Option(true, "a", 0x0000FF));
        qf::SetIndex(rows, 1, Option(false, "b", 0x00FF00));
        qf::SetIndex(rows, 2, Option(false, "c", 0xFF0000));
        SetOf(*group, option, rows);
    });
    Click(frames, 635, 610);
    probe("option 1");
    Click(frames, 625, 610);
    probe("the gap");
    Click(frames, 645, 625);
    probe("a label");
    Click(frames, 670, 620);
    probe("option 2's corner");
    Click(frames, 665, 610);
    probe("option 2 again");
    Launch run = BoxFontRun();
    run.clockSeconds = 1800000000;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("option 1"), "010 changed");
    EXPECT_EQ(r.First("the gap"), "010");
    EXPECT_EQ(r.First("a label"), "010");
    EXPECT_EQ(r.First("option 2's corner"), "001 changed");
    EXPECT_EQ(r.First("option 2 again"), "001 changed");
}

} // namespace controls_tests
