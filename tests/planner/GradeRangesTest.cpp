// The grade-ranges editor on the default table (A+ 90 to 100 first, F 0 to 49 last): its layout height, the add, insert
// and delete icons hit on their bottom-right corners, the clearing of the last row, and the counters keeping a row's
// lowest percent from passing its highest.
#include "InputScene.h"
#include "PlannerFixture.h"

#include "app/ui/TextEntry.h"

using namespace planner_test;
namespace tv = app::te::v;
using app::G;
using app::Of;
using app::SetOf;

namespace {
qf::Ctx C() {
    return Controller();
}
qf::Var ids{"array_of_ranges_ids"}, number{"number"}, gradeRanges{"grade_ranges"};

std::string Table() {
    return GradeTable(C());
}
V Widget(const V& editor, int row, int k) {
    return app::At(app::At(Of(editor, ids), row), k);
}
} // namespace

TEST_F(PlannerTest, GradeRangesEditTheTable) {
    auto editor = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    frames.push_back([editor](Probe&) {
        qf::Ctx c = C();
        const V window = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_window);
        SetOf(window, tv::w, 900);
        *editor = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_grade_ranges);
        SetOf(*editor, tv::x, 100);
        SetOf(*editor, tv::y, 100);
        qf::Ctx in = c;
        for (qf::With w(in, *editor); w.next();) app::bi::event_user(in, 0);
    });
    auto probe = [&frames, editor](const char* name) {
        frames.push_back([editor, name](Probe& p) {
            const V e = G(tv::event_height_max);
            p.Put(std::string(name) + " table", Table());
            p.Put(std::string(name) + " height",
                  app::Text(app::bi::string(C(), Of(*editor, tv::h) - (e / V(2) + V(5)))) + " " +
                      app::Text(app::bi::string(C(), e + V(10))));
        });
    };
    // A click with the pointer on the bottom-right corner of an icon square (left, top).
    auto click = [&frames, editor](std::function<std::pair<V, V>(const V&)> square) {
        frames.push_back([editor, square](Probe&) {
            const V e = G(tv::event_height_max);
            auto [left, top] = square(*editor);
            PushMotion(static_cast<int>(app::Num(left + e)), static_cast<int>(app::Num(top + e)));
        });
        frames.push_back([editor](Probe&) {
            qf::Ctx in = C();
            for (qf::With w(in, *editor); w.next();) app::bi::event_user(in, 11);
        });
        frames.push_back([](Probe&) {});
    };
    auto insertIcon = [](int row) {
        return [row](const V& ed) {
            const V t = Widget(ed, row, 2), e = G(tv::event_height_max);
            return std::pair<V, V>{Of(t, tv::x) + V(5) + Of(t, tv::w), Of(t, tv::y) + Of(t, tv::h) - e / V(2) + V(5)};
        };
    };
    auto deleteIcon = [](int row) {
        return [row](const V& ed) { return std::pair<V, V>{Of(ed, tv::x), Of(Widget(ed, row, 2), tv::y)}; };
    };
    frames.push_back([](Probe&) {});
    probe("laid out");
    click([](const V& ed) {
        const V t = Widget(ed, 0, 2);
        return std::pair<V, V>{Of(t, tv::x) + V(5) + Of(t, tv::w), Of(ed, tv::y)};
    });
    probe("added at the top");
    click(insertIcon(1));
    probe("inserted between adjacent ranges");
    click(insertIcon(13));
    probe("inserted below the last row");
    click(deleteIcon(2));
    probe("a middle row deleted");
    frames.push_back([editor](Probe&) {
        SetOf(Widget(*editor, 2, 0), number, 95);
        SetOf(Widget(*editor, 2, 0), tv::change, true);
        SetOf(Widget(*editor, 3, 1), number, 3);
        SetOf(Widget(*editor, 3, 1), tv::change, true);
    });
    frames.push_back([](Probe&) {});
    probe("bounds pushed");
    for (int i = 0; i < 14; ++i) click(deleteIcon(0));
    probe("the last row cleared");
    Launch run = BoxFontRun();
    run.clockSeconds = 1800000000;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0);
    const std::string table = "90 100 A+|85 89 A|80 84 A-|77 79 B+|73 76 B|70 72 B-|67 69 C+|63 66 C|60 62 C-|55 59 D+|"
                              "50 54 D|0 49 F";
    const std::string below = table.substr(table.find("|85"));
    EXPECT_EQ(r.First("laid out table"), table);
    EXPECT_EQ(r.First("laid out height"), "360 30");
    EXPECT_EQ(r.First("added at the top table"), "100 100 |" + table);
    EXPECT_EQ(r.First("inserted between adjacent ranges table"), "100 100 |90 100 A+|90 90 " + below);
    EXPECT_EQ(r.First("inserted below the last row table"), "100 100 |90 100 A+|90 90 " + below + "|0 0 ");
    EXPECT_EQ(r.First("a middle row deleted table"), "100 100 |" + table + "|0 0 ");
    EXPECT_EQ(r.First("a middle row deleted height"), "420 30");
    EXPECT_EQ(r.First("bounds pushed table").substr(0, 36), "100 100 |90 100 A+|95 95 A|3 3 A-|77");
    EXPECT_EQ(r.First("the last row cleared table"), "0 100 ");
}
