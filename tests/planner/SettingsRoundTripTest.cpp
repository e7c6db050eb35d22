// The grade table and a skew curve edited by pushed presses and drags, saved with the preferences
// and read back by a second run of the planner on the same save area, against the test server.
#include "InputScene.h"
#include "PlannerFixture.h"

#include "app/ui/Controls.h"
#include "app/ui/TextEntry.h"

#include <cstdio>

using namespace planner_test;
namespace tv = app::te::v;
namespace cv = app::co::v;
namespace cb = app::co::bi;
using app::G;
using app::Of;
using app::SetOf;

namespace {
qf::Var ids{"array_of_ranges_ids"}, skewYear{"skew_year"};

std::string Table() {
    return GradeTable(C());
}
// The stored year curve's points in single precision.
std::string Curve() {
    const V curve = G(skewYear);
    std::string out;
    for (int i = 0; i < qf::Length(curve); ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%s%.9g,%.9g", i ? " " : "",
                      static_cast<double>(static_cast<float>(app::Num(app::At(app::At(curve, i), 0)))),
                      static_cast<double>(static_cast<float>(app::Num(app::At(app::At(curve, i), 1)))));
        out += text;
    }
    return out;
}
// The stored curve as the settings window's save writes it: the editor's path points.
void StoreCurve(const V& editor) {
    qf::Ctx c = C();
    const V path = Of(editor, cv::path);
    V curve = qf::NewArray();
    for (int j = 0; j < cb::path_get_number(c, path).i32(); ++j) {
        V point = qf::NewArray();
        qf::SetIndex(point, 0, cb::path_get_point_x(c, path, j));
        qf::SetIndex(point, 1, cb::path_get_point_y(c, path, j));
        qf::SetIndex(curve, j, point);
    }
    app::SetG(skewYear, curve);
}
} // namespace

// Row 0's lowest percent pressed down below row 1's, and a point added to the flat year curve and
// dragged up: after the restart the table comes back sorted, highest lowest percent first, and
// the curve's points equal those saved.
TEST_F(PlannerTest, GradesAndSkewCurveSurviveARestart) {
    auto grades = std::make_shared<V>(-4);
    auto editor = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    frames.push_back([grades, editor](Probe& p) {
        qf::Ctx c = C();
        UseAccount("ann@x.org", "pw", false);
        p.Put("default table", Table());
        const V window = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_window);
        SetOf(window, tv::w, 900);
        *grades = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_grade_ranges);
        SetOf(*grades, tv::x, 100);
        SetOf(*grades, tv::y, 60);
        qf::Ctx in = c;
        for (qf::With w(in, *grades); w.next();) app::bi::event_user(in, 0);
        *editor = app::bi::instance_create_layer(c, 400, 500, "la_10", app::ob_path);
        SetOf(*editor, tv::h, 100);
        for (qf::With w(in, *editor); w.next();) app::co::PathFill(in, V(0));
    });
    frames.push_back([](Probe&) {});
    // The lower half of row 0's first counter's arrows: one step down a press.
    auto down = [grades]() {
        const V counter = app::At(app::At(Of(*grades, ids), 0), 0);
        const int x = static_cast<int>(app::Num(Of(counter, tv::x) + Of(counter, tv::w)));
        const int y = static_cast<int>(app::Num(Of(counter, tv::y) + Of(counter, tv::h)));
        return std::pair{x - 3, y - 2};
    };
    for (int i = 0; i < 8; ++i) AddClick(frames, down);
    frames.push_back([](Probe&) { PushMotion(550, 550); });
    frames.push_back([](Probe&) { PushButton(true, 550, 550); });
    frames.push_back([](Probe&) { PushMotion(550, 520); });
    frames.push_back([](Probe&) { PushButton(false, 550, 520); });
    frames.push_back([](Probe&) {});
    frames.push_back([editor](Probe& p) {
        p.Put("edited table", Table());
        StoreCurve(*editor);
        qf::CallScript(C(), &qfl_Script_sc_save_preferences);
        p.Put("saved table", Table());
        p.Put("saved curve", Curve());
    });
    Launch first = BoxFontRun();
    first.clockSeconds = 1800000000;
    first.hook = PlayFrames(frames);
    Result saved = RunPlanner(first);
    ASSERT_EQ(saved.exitCode, 0) << saved.output;

    Launch second = BoxFontRun();
    second.clockSeconds = 1800000000;
    second.hook = PlayFrames({[](Probe& p) {
        p.Put("default table", Table());
        // The sign-in's own start of the event store reads the preferences.
        SignedIn(false);
        p.Put("loaded table", Table());
        p.Put("loaded curve", Curve());
    }});
    Result loaded = RunPlanner(second);
    ASSERT_EQ(loaded.exitCode, 0) << loaded.output;

    const char* table =
        "90 100 A+|85 89 A|80 84 A-|77 79 B+|73 76 B|70 72 B-|67 69 C+|63 66 C|60 62 C-|55 59 D+|50 54 D|0 49 F";
    EXPECT_EQ(saved.First("default table"), table);
    EXPECT_EQ(saved.First("edited table"),
              "82 100 A+|85 89 A|80 84 A-|77 79 B+|73 76 B|70 72 B-|67 69 C+|63 66 C|60 62 C-|55 59 D+|50 54 D|0 49 F");
    EXPECT_EQ(saved.First("saved table"),
              "85 89 A|82 100 A+|80 84 A-|77 79 B+|73 76 B|70 72 B-|67 69 C+|63 66 C|60 62 C-|55 59 D+|50 54 D|0 49 F");
    EXPECT_EQ(saved.First("saved curve"), "0,0 150,-30 300,0");
    EXPECT_EQ(loaded.First("default table"), table);
    EXPECT_EQ(loaded.First("loaded table"), saved.First("saved table"));
    EXPECT_EQ(loaded.First("loaded curve"), saved.First("saved curve"));
}
