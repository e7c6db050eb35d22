// The grade-ranges editor on the default table (A+ 90 to 100 first, F 0 to 49 last): its layout height, the add, insert
// and delete icons hit by pushed clicks on their bottom-right corners, the clearing of the last row, and the counters
// keeping a row's lowest percent from passing its highest; the settings window's own copy of the table.
#include "InputScene.h"
#include "PlannerFixture.h"

#include "Files/Code/Array.h"
#include "app/ui/TextEntry.h"

// This file's helpers keep names of their own when the file shares a unit with others.
namespace grade_ranges_tests {

using namespace planner_test;
namespace tv = app::te::v;
using app::G;
using app::Of;
using app::SetOf;

namespace {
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
    // A pushed click with the pointer on the bottom-right corner of an icon square (left, top), a
    // second after the last, so that no two clicks make a double click.
    auto click = [&frames, editor](std::function<std::pair<V, V>(const V&)> square) {
        frames.push_back([](Probe&) { StepClock(1000000); });
        AddClick(frames, [editor, square] {
            const V e = G(tv::event_height_max);
            auto [left, top] = square(*editor);
            return std::pair<int, int>{static_cast<int>(app::Num(left + e)), static_cast<int>(app::Num(top + e))};
        });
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

// The " - " and " = " between a row's fields are measured in the main font, whatever font and
// alignment earlier drawing left.
TEST_F(PlannerTest, GradeRangesMeasureTheirSeparatorsInTheMainFont) {
    auto editor = std::make_shared<V>(-4);
    Launch run = NewRun();
    run.hook = Play({{[editor] {
                          qf::Ctx c = C();
                          const V window = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_window);
                          SetOf(window, tv::w, 900);
                          *editor = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_grade_ranges);
                          app::bi::draw_set_font(c, G(app::v::font_button_bold));
                          app::bi::draw_set_halign(c, 2);
                          qf::Ctx in = c;
                          for (qf::With w(in, *editor); w.next();) app::bi::event_user(in, 0);
                      },
                      nullptr,
                      [editor](Probe& p) {
                          qf::Ctx c = C();
                          const V l = Widget(*editor, 0, 0), h = Widget(*editor, 0, 1);
                          app::bi::draw_set_font(c, G(app::v::font_button_bold));
                          p.Put("bold", app::bi::string_width(c, " - "));
                          app::bi::draw_set_font(c, G(app::v::font_main));
                          p.Put("main", app::bi::string_width(c, " - "));
                          p.Put("gap", Of(h, tv::x) - (Of(l, tv::x) + Of(l, tv::w)));
                      },
                      2}});
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_NE(r.First("bold"), r.First("main"));
    EXPECT_EQ(r.First("gap"), r.First("main"));
}

namespace {
// A row of the table the window keeps, "low high letter" rows joined by "|".
std::string WindowTable() {
    const V table = Of(V(app::ob_window), gradeRanges);
    std::string out;
    for (int i = 0; i < qf::Length(table); ++i) {
        const V row = app::At(table, i);
        out += (i ? "|" : "") + app::Text(app::Cat(app::bi::string(C(), app::At(row, 0)), " ",
                                                   app::bi::string(C(), app::At(row, 1)), " ", app::At(row, 2)));
    }
    return out;
}
} // namespace

// The settings window keeps the table as the page opened, row by row its own, whether or not the
// data file asks for shared arrays to be copied on write: a letter typed into row 0 and a row added
// by a pushed click change the table and leave the window's copy. An empty table gets one row of
// 0 to 100 to edit.
TEST_F(PlannerTest, GradeRangesLeaveTheWindowsCopyAndFillAnEmptyTable) {
    for (const char* table : {"default", "empty"})
        for (bool copyOnWrite : {true, false}) {
            SCOPED_TRACE(std::string(table) + (copyOnWrite ? ", copy on write" : ", shared arrays"));
            auto editor = std::make_shared<V>(-4);
            std::vector<Frame> frames;
            frames.push_back([editor, table, copyOnWrite](Probe&) {
                g_ArrayCopyOnWrite = copyOnWrite;
                qf::Ctx c = C();
                if (std::string(table) == "empty") app::SetG(gradeRanges, qf::NewArray());
                const V window = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_window);
                SetOf(window, tv::w, 900);
                *editor = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_grade_ranges);
                SetOf(*editor, tv::x, 100);
                SetOf(*editor, tv::y, 100);
                qf::Ctx in = c;
                for (qf::With w(in, *editor); w.next();) app::bi::event_user(in, 0);
            });
            frames.push_back([](Probe&) {});
            frames.push_back([](Probe& p) { p.Put("opened", Table() + " / " + WindowTable()); });
            // The letter field of row 0 clicked at its start, then a letter typed.
            AddClick(frames, [editor] {
                const V t = Widget(*editor, 0, 2);
                return std::pair<int, int>{int(app::Num(Of(t, tv::x))) + 1, int(app::Num(Of(t, tv::y))) + 5};
            });
            AddStrokes(frames, {Type("Z")});
            frames.push_back([](Probe&) { StepClock(1000000); });
            // The add icon above row 0.
            AddClick(frames, [editor] {
                const V t = Widget(*editor, 0, 2), e = G(tv::event_height_max);
                return std::pair<int, int>{int(app::Num(Of(t, tv::x) + V(5) + Of(t, tv::w) + e / V(2))),
                                           int(app::Num(Of(*editor, tv::y) + e / V(2)))};
            });
            frames.push_back([](Probe&) {});
            frames.push_back([](Probe& p) { p.Put("edited", Table() + " / " + WindowTable()); });
            Launch run = BoxFontRun();
            run.clockSeconds = 1800000000;
            run.hook = PlayFrames(frames);
            Result r = RunPlanner(run);
            ASSERT_EQ(r.exitCode, 0) << r.output;
            EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
            EXPECT_EQ(r.output.find("crash report"), std::string::npos) << r.output;
            if (std::string(table) == "empty") {
                EXPECT_EQ(r.First("opened"), "0 100  / 0 100 ");
                EXPECT_EQ(r.First("edited"), "100 100 |0 100 Z / 0 100 ");
            } else {
                const std::string all = "90 100 A+|85 89 A|80 84 A-|77 79 B+|73 76 B|70 72 B-|67 69 C+|63 66 C|"
                                        "60 62 C-|55 59 D+|50 54 D|0 49 F";
                EXPECT_EQ(r.First("opened"), all + " / " + all);
                EXPECT_EQ(r.First("edited"), "100 100 |90 100 ZA+" + all.substr(all.find('|')) + " / " + all);
            }
        }
}

} // namespace grade_ranges_tests
