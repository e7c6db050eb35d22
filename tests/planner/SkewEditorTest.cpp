// The skew curve editor driven by pushed SDL presses, drags, releases and double clicks, its grid
// filled from stored curves and its path read back, and its picture read back from the frame.
//
// The editor E at (400, 200), 300 wide and 100 high: its middle line is row 250, the end points sit
// at x 400 and 700, a release from x 705 on deletes the dragged point.
#include "WidgetFixture.h"
#include "WidgetPixels.h"

#include "app/ui/Controls.h"
#include "app/ui/TextEntry.h"

#include <cmath>

using namespace planner_test;
namespace tv = app::te::v;
namespace cv = app::co::v;
namespace cb = app::co::bi;

namespace {
V Pairs(std::initializer_list<std::pair<double, double>> pairs) {
    V out = qf::NewArray();
    int i = 0;
    for (auto [x, y] : pairs) {
        V pair = qf::NewArray();
        qf::SetIndex(pair, 0, x);
        qf::SetIndex(pair, 1, y);
        qf::SetIndex(out, i++, pair);
    }
    return out;
}
// The stored curves the rows start from, by setup word.
V Curve(const std::string& setup) {
    if (HasWord(setup, "stretched")) return Pairs({{0, 0}, {50, 10}, {100, -5}});
    if (HasWord(setup, "inner")) return Pairs({{0, 0}, {150, 20}, {300, 0}});
    if (HasWord(setup, "one")) return Pairs({{0, 5}});
    if (HasWord(setup, "lastzero")) return Pairs({{0, 5}, {0, 7}});
    if (HasWord(setup, "falling")) return Pairs({{0, 5}, {200, 7}, {100, 1}});
    if (HasWord(setup, "text")) {
        V curve = Pairs({{0, 0}, {100, 0}});
        qf::SetIndex(curve, 1, "100,0");
        return curve;
    }
    if (HasWord(setup, "eleven")) {
        V curve = qf::NewArray();
        for (int i = 0; i < 11; ++i) qf::SetIndex(curve, i, app::At(Pairs({{i * 10.0, i * 1.0}}), 0));
        return curve;
    }
    if (HasWord(setup, "full"))
        return Pairs({{0, 0}, {40, 0}, {70, 0}, {100, 0}, {130, 0}, {160, 0}, {190, 0}, {220, 0}, {250, 0}, {300, 0}});
    return 0;
}

std::string Points(const qf::Ctx& c, const V& editor) {
    const V path = app::Of(editor, cv::path);
    std::string out;
    for (int j = 0; j < cb::path_get_number(c, path).i32(); ++j) {
        char text[64];
        std::snprintf(text, sizeof text, "%s%g,%g", out.empty() ? "" : " ", app::Num(cb::path_get_point_x(c, path, j)),
                      app::Num(cb::path_get_point_y(c, path, j)));
        out += text;
    }
    return out;
}

std::shared_ptr<GestureDriver> EditorDriver() {
    auto driver = std::make_shared<GestureDriver>();
    driver->roles = [](const qf::Ctx& c) { return Roles{{"E", Create(c, app::ob_path, -2000, -2000)}}; };
    driver->scene = [](const qf::Ctx& c, const std::string& setup, Roles& roles) {
        const V e = Create(c, app::ob_path, 400, 200);
        app::SetOf(e, tv::h, 100);
        qf::Ctx in = c;
        for (qf::With w(in, e); w.next();) app::co::PathFill(in, Curve(setup));
        roles[0].second = e;
        return std::vector<V>{e};
    };
    driver->after = [](const std::string& name, Probe& p, const Roles& roles) {
        qf::Ctx c = Controller();
        const V e = roles[0].second;
        p.Put(name, Points(c, e) + " | drag " + std::to_string(app::Of(e, tv::dragging).i32()));
    };
    return driver;
}
} // namespace

class SkewEditorTest : public WidgetTest {};

// The grid filled from stored curves: stretched to the width, and every curve that is no usable
// curve read as the flat line.
TEST_F(SkewEditorTest, FillFromStoredCurves) {
    struct Row {
        const char* setup;
        const char* points;
    };
    const Row rows[] = {
        {"none", "0,0 300,0 | drag -1"},
        {"stretched", "0,0 150,10 300,-5 | drag -1"},
        {"one", "0,0 300,0 | drag -1"},
        {"lastzero", "0,0 300,0 | drag -1"},
        {"falling", "0,0 300,0 | drag -1"},
        {"text", "0,0 300,0 | drag -1"},
        {"eleven", "0,0 33.3333,1 66.6667,2 100,3 133.333,4 166.667,5 200,6 233.333,7 266.667,8 300,9 | drag -1"},
    };
    auto driver = EditorDriver();
    for (const Row& row : rows) driver->Add(row.setup, "m 100 600|", row.setup);
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : rows) EXPECT_EQ(r.First(row.setup), row.points) << row.setup;
}

TEST_F(SkewEditorTest, AddGrabDragDeleteReset) {
    struct Row {
        const char* name;
        std::string frames;
        const char* setup;
        const char* points;
    };
    const std::string addAt550 = "m 550 250 d|";
    const Row rows[] = {
        {"a press on the line adds a point", addAt550 + "u|", "", "0,0 150,0 300,0 | drag -1"},
        {"and grabs it (the sorted grid keeps its free rows first)", addAt550, "", "0,0 150,0 300,0 | drag 8"},
        {"7 above the line adds", "m 550 243 d|u|", "", "0,0 150,0 300,0 | drag -1"},
        {"8 above the line does not", "m 550 242 d|u|", "", "0,0 300,0 | drag -1"},
        {"near an end point adds nothing", "m 406 250 d|u|", "", "0,0 300,0 | drag -1"},
        {"on a full curve adds nothing", "m 685 250 d|u|", "full",
         "0,0 40,0 70,0 100,0 130,0 160,0 190,0 220,0 250,0 300,0 | drag -1"},
        // The point lands on the curve where it passes x 75, not at a quarter of the curve's length.
        {"on a steep curve, under the pointer", "m 475 265 d|u|", "inner", "0,0 75,9.16664 150,20 300,0 | drag -1"},
        {"dragged", addAt550 + "m 600 220|m 600 220|u|", "", "0,0 200,-30 300,0 | drag -1"},
        {"6 from the line snaps onto it", addAt550 + "m 560 244|m 560 244|u|", "", "0,0 160,0 300,0 | drag -1"},
        {"7 from the line stays", addAt550 + "m 560 243|m 560 243|u|", "", "0,0 160,-7 300,0 | drag -1"},
        {"stops 14 before a neighbour", addAt550 + "m 900 250|m 900 250|", "", "0,0 286,0 300,0 | drag 8"},
        {"stays within the graph's height", addAt550 + "m 560 20|m 560 20|u|", "", "0,0 160,-50 300,0 | drag -1"},
        {"an end point moves only up and down", "m 400 250 d|m 450 270|m 450 270|u|", "", "0,20 300,0 | drag -1"},
        {"released at 705 deletes it", addAt550 + "m 705 250|m 705 250|u|", "", "0,0 300,0 | drag -1"},
        {"released at 704 keeps it", addAt550 + "m 704 250|m 704 250|u|", "", "0,0 286,0 300,0 | drag -1"},
        {"an end point is never deleted", "m 700 250 d|m 800 250|m 800 250|u|", "", "0,0 300,0 | drag -1"},
        {"a double click resets a point", "m 550 270 d|u|d|u|", "inner", "0,0 150,0 300,0 | drag -1"},
        {"a press under a dialog", "do question m 550 250 d|u|", "", "0,0 300,0 | drag -1"},
    };
    auto driver = EditorDriver();
    for (const Row& row : rows) driver->Add(row.name, row.frames, row.setup);
    AddQuestionAction(*driver);
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : rows) EXPECT_EQ(r.First(row.name), row.points) << row.name;
}

// The picture: twelve ticks, the curve three pixels thick on the middle line, the handles filled
// with the background inside an accent ring, and while a point is dragged past the right edge the
// red delete band.
TEST_F(SkewEditorTest, Picture) {
    auto driver = EditorDriver();
    auto scene = driver->scene;
    driver->scene = [scene](const qf::Ctx& c, const std::string& setup, Roles& roles) {
        auto made = scene(c, setup, roles);
        app::SetOf(roles[0].second, cv::x_axis_ticks, 12);
        return made;
    };
    const std::string png = m_saveArea + "/skew.png";
    driver->after = [png](const std::string& name, Probe& p, const Roles&) {
        qf::Ctx c = Controller();
        const int accent = app::G(tv::accent).i32() & 0xFFFFFF, paper = app::G(tv::primary).i32() & 0xFFFFFF;
        auto word = [&](int x, int y) -> std::string {
            const int at = PixelOf(c, FrameSurface(c), x, y);
            const int red = app::bi::merge_colour(c, paper, 255, app::G(tv::alpha_highlight)).i32() & 0xFFFFFF;
            return Near(at, accent, 2) ? "A" : Near(at, paper, 2) ? "P" : Near(at, red, 2) ? "R" : Hex(at);
        };
        std::string out;
        if (name == "idle") {
            // The runner strokes lines and outlines on the pixel row or column before their
            // coordinate: the curve on row 250 covers 248 to 250.
            for (auto [x, y] :
                 {std::pair{424, 297}, {437, 297}, {550, 248}, {550, 249}, {550, 250}, {550, 253}, {700, 250}})
                out += word(x, y);
            std::string ring = "P";
            for (int x = 704; x <= 707; ++x)
                if (word(x, 250) == "A") ring = "A";
            out += ring + word(703, 210);
            surfaceSave(c, FrameSurface(c), png.c_str());
        } else {
            out = word(703, 210) + word(703, 290);
        }
        p.Put(name, out);
    };
    driver->Add("idle", "m 100 600||", "");
    driver->Add("dragged past the edge", "m 700 250 d|m 720 210|m 720 210|", "");
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Tick, between ticks, the curve's three rows, below it, an end handle's inside, its ring,
    // where the delete band would be; while dragged, the band at its top and bottom.
    EXPECT_EQ(r.First("idle"), "APAAAPPAP") << png;
    EXPECT_EQ(r.First("dragged past the edge"), "RR");
}
