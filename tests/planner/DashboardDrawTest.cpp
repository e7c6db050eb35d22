// The dashboard's drawers: the today timeline's time ranges, first-fit lanes and groups (also
// for 2,000 equal blocks and against a plain restart search), and the pixels of its bars, arrows, hatching,
// done share and marker; the ring chart's arcs, hole and edge, and rings too small to draw.
#include "DashboardFixture.h"
#include "InputScene.h"
#include "WidgetPixels.h"

#include "app/store/Store.h"
#include "app/ui/TextMeasure.h"

#include <memory>
#include <random>

using namespace planner_test;

namespace {
qf::Builtin<> shaderIsCompiled{"shader_is_compiled"};

V List(std::initializer_list<V> values) {
    qf::Ctx c = C();
    V list = app::bi::ds_list_create(c);
    for (const V& value : values) app::bi::ds_list_add(c, list, value);
    return list;
}
// Course work planned for day D, from `start` to `end` (no minutes when start is negative).
V Work(int account, double D, double start, double end, const char* name = "W", V done = V()) {
    V item = List({name});
    for (int k = 1; k < 11; ++k) app::bi::ds_list_add(C(), item, 0);
    app::bi::ds_list_add(C(), item, D);
    if (start >= 0) app::bi::ds_list_add(C(), item, start, end);
    if (done.undefined()) done = Array({false});
    return Array({account, "p", "Course", 0xFF0000, 0, item, Array({"t"}), done});
}
V Event(int account, double d0, double d1, double m0, double m1, const char* title = "E") {
    return Array({account, "p", "neutral_events", 0x0000FF, 1, List({d0, d1, m0, m1, title, ""})});
}
V Settings(int account, double start, double end, V breaks = qf::NewArray()) {
    return Array({account, breaks, Array({false, false, false, false, false, false, false}), start, end});
}
// A panel of the given width at (0, 0) showing day D.
V TodayPanel(double w, double h, double D) {
    app::SetOf(V(app::ob_dashboard), v::date_showing, D);
    V panel = Make(app::ob_surface_scrollable);
    Set(panel, {{&v::w, w}, {&v::h, h}, {&v::x, 0}, {&v::y, 0}});
    return panel;
}
// Runs the today drawer on the panel's arrays into a surface cleared to `ground`; the surface
// is left for the caller to read and free.
V DrawToday(const V& panel, const V& entries, const V& settings, double start, V& result, int ground = 0x404040) {
    qf::Ctx c = C();
    app::SetOf(panel, v::today_array, entries);
    app::SetOf(panel, v::settings_array, settings);
    V surface = surfaceCreateForTest(c, app::Of(panel, v::w), app::Of(panel, v::h));
    surfaceSetTargetForTest(c, surface);
    drawClearForTest(c, ground);
    for (qf::With w(c, panel); w.next();)
        result = qf::CallScript(c, &qfl_Script_sc_draw_dashboard_today, app::bi::real(c, 0), start);
    surfaceResetTargetForTest(c);
    return surface;
}
std::string Blocks(const V& panel) {
    std::string out;
    V area = app::Of(panel, v::area_drawn);
    for (int i = 0; i < qf::Length(area); ++i) out += (i ? " " : "") + Dump(At(area, i));
    return out;
}

// The lane search as the timeline once did it: rescan every placed block after each move.
std::vector<double> RestartSearch(const std::vector<std::pair<double, double>>& spans, double Y, double EMAX) {
    std::vector<std::array<double, 4>> placed;
    std::vector<double> tops;
    auto overlap = [](double a0, double a1, double b0, double b1) {
        return std::min(a0, a1) <= std::max(b0, b1) && std::min(b0, b1) <= std::max(a0, a1);
    };
    for (auto [s, e] : spans) {
        double y = Y;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const auto& p = placed[i];
            if (overlap(p[0] + 0.1, p[1] - 0.1, s, e) && overlap(p[2], p[3], y, y + EMAX)) {
                y += EMAX + 5;
                i = static_cast<std::size_t>(-1);
            }
        }
        placed.push_back({s, e, y, y + EMAX});
        tops.push_back(y);
    }
    return tops;
}
} // namespace

// The layout: ranges widened by items and events, first-fit lanes, the whole-width block without
// minutes, the empty range given an hour, two groups apart, and the result below the content.
TEST_F(DashboardTest, TheTodayTimelinesLayout) {
    Result r = InDashboard([](Probe& p) {
        qf::Ctx c = C();
        const double D = app::Num(G(v::today));
        const double E = app::Num(G(v::event_height_max)), EMIN = app::Num(G(v::event_height_min)),
                     HM = app::Num(G(v::height_mid));
        p.Put("lane", V(E + 5));
        p.Put("group gap", V(HM + E + EMIN + E + 5));
        V panel = TodayPanel(840, 400, D);
        const V s = Settings(0, 540, 960);
        const struct {
            const char* name;
            V entries;
            V settings;
        } cases[] = {
            {"touching", Array({Work(0, D, 540, 600), Work(0, D, 600, 660)}), Array({s})},
            {"overlapping", Array({Work(0, D, 540, 600), Work(0, D, 599, 630)}), Array({s})},
            {"first fit", Array({Event(0, D, D, 540, 600), Event(0, D, D, 590, 650), Event(0, D, D, 640, 700)}),
             Array({s})},
            {"no minutes", Array({Work(0, D, -1, -1)}), Array({s})},
            {"from last night", Array({Event(0, D - 1, D, 1200, 510)}), Array({s})},
            {"into the night", Array({Event(0, D, D + 1, 930, 300)}), Array({s})},
            // Days stored with the date built-ins' half second are the shown day.
            {"half second", Array({Event(0, D + 0.5 / 86400, D + 0.5 / 86400, 780, 840)}), Array({s})},
            {"early work", Array({Work(0, D, 420, 480)}), Array({Settings(0, 510, 900)})},
            {"empty range", Array({Work(0, D, -1, -1)}), Array({Settings(0, 600, 600)})},
            // School times a millionth of a minute apart (a damaged preferences file): the
            // hatching covers billions of pixels, of which only the panel's are walked.
            {"a moment's range", Array({Work(0, D, -1, -1)}), Array({Settings(0, 600, 600.000001)})},
            {"two groups", Array({Work(0, D, 540, 600), Work(0, D, 550, 610), Event(1, D, D, 600, 660)}),
             Array({s, Settings(1, 540, 960)})},
            {"none", qf::NewArray(), qf::NewArray()},
        };
        for (const auto& k : cases) {
            V result;
            V surface = DrawToday(panel, k.entries, k.settings, -7, result);
            app::bi::surface_free(c, surface);
            p.Put(std::string(k.name) + " blocks", V(Blocks(panel).c_str()));
            p.Put(std::string(k.name) + " result", result);
        }
        // 2,000 equal blocks take 2,000 lanes; random blocks take the lanes of the restart search.
        V many = qf::NewArray();
        for (int i = 0; i < 2000; ++i) qf::SetIndex(many, i, Event(0, D, D, 600, 700));
        V result;
        app::bi::surface_free(c, DrawToday(panel, many, Array({s}), 0, result));
        V area = app::Of(panel, v::area_drawn);
        p.Put("many last top", At(At(area, 1999), 1));
        std::mt19937 random(47);
        std::string mismatch;
        for (int round = 0; round < 30; ++round) {
            const int n = 1 + round % 50 + (round * 7) % 20;
            V entries = qf::NewArray();
            std::vector<std::pair<double, double>> spans;
            for (int i = 0; i < n; ++i) {
                const double start = 540 + double(random() % 400), end = start + double(random() % 90);
                qf::SetIndex(entries, i, Event(0, D, D, start, end));
                spans.push_back({start, end});
            }
            app::bi::surface_free(c, DrawToday(panel, entries, Array({s}), 0, result));
            const std::vector<double> tops = RestartSearch(spans, E + 5, E);
            V placed = app::Of(panel, v::area_drawn);
            for (int i = 0; i < n; ++i)
                if (app::Num(At(At(placed, i), 1)) != tops[static_cast<std::size_t>(i)])
                    mismatch += std::to_string(round) + ":" + std::to_string(i) + " ";
        }
        p.Put("mismatch", V(mismatch.c_str()));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    const double lane = std::stod(r.First("lane")), gap = std::stod(r.First("group gap"));
    const double top = -7 + lane; // the first lane, below the title band
    auto n = [](double x) { return Number(x); };
    // 840 pixels over 9:00-16:00: two pixels a minute.
    EXPECT_EQ(r.First("touching blocks"), "[0 " + n(top) + " 120 " + n(top + lane - 5) + " 540 600 540 960 0] [120 " +
                                              n(top) + " 240 " + n(top + lane - 5) + " 600 660 540 960 1]");
    EXPECT_NE(r.First("overlapping blocks").find("] [118 " + n(top + lane) + " "), std::string::npos)
        << r.First("overlapping blocks");
    const std::string ff = r.First("first fit blocks");
    EXPECT_NE(ff.find("[0 " + n(top) + " "), std::string::npos) << ff;
    EXPECT_NE(ff.find("[100 " + n(top + lane) + " "), std::string::npos) << ff;
    EXPECT_NE(ff.find("[200 " + n(top) + " "), std::string::npos) << ff;
    EXPECT_EQ(r.First("no minutes blocks"), "[0 " + n(top) + " 840 " + n(top + lane - 5) + " 540 960 540 960 0]");
    // From 20:00 the evening before until 8:30: the range starts an hour before its end, at 7:30.
    EXPECT_EQ(r.First("from last night blocks"), "[0 " + n(top) + " 98 " + n(top + lane - 5) + " 0 510 450 960 0]");
    // From 15:30 into the next morning: the range ends an hour after its start, at 16:30.
    EXPECT_EQ(r.First("into the night blocks"),
              "[728 " + n(top) + " 840 " + n(top + lane - 5) + " 930 1439 540 990 0]");
    EXPECT_EQ(r.First("half second blocks"), "[480 " + n(top) + " 600 " + n(top + lane - 5) + " 780 840 540 960 0]");
    EXPECT_NE(r.First("early work blocks").find(" 420 480 420 900 0]"), std::string::npos)
        << r.First("early work blocks");
    // School starting when it ends: the range is given an hour.
    EXPECT_EQ(r.First("empty range blocks"), "[0 " + n(top) + " 840 " + n(top + lane - 5) + " 600 660 600 660 0]");
    EXPECT_EQ(r.First("a moment's range blocks").rfind("[0 " + n(top) + " 840 ", 0), 0u)
        << r.First("a moment's range blocks");
    const std::string two = r.First("two groups blocks");
    // The second group's first lane: the first group's lowest bottom and the gap below it.
    EXPECT_NE(two.find("] [120 " + n(top + lane + (lane - 5) + gap) + " "), std::string::npos) << two;
    EXPECT_EQ(r.First("none blocks"), "");
    EXPECT_EQ(r.First("none result"), n(-7 + lane));
    EXPECT_EQ(r.First("touching result"), n(top + lane - 5 + lane));
    EXPECT_EQ(r.First("many last top"), n(lane + 1999 * lane));
    EXPECT_EQ(r.First("mismatch"), "");
}

// The timeline's pixels on the box fonts: a bar's body, its done share tinted, an event's arrow
// and the ground beside its tip, the band below the group and the marker at noon.
TEST_F(DashboardTest, TheTodayTimelinesPixels) {
    Result r = InDashboard([](Probe& p) {
        qf::Ctx c = C();
        const double D = app::Num(G(v::today));
        const double E = app::Num(G(v::event_height_max)), EMIN = app::Num(G(v::event_height_min));
        V panel = TodayPanel(840, 300, D);
        // Half of two tasks done; an event from yesterday until 14:00.
        V entries = Array({Work(0, D, 540, 720, "W", Array({true, false})), Event(0, D - 1, D, 0, 840)});
        V result;
        V surface = DrawToday(panel, entries, Array({Settings(0, 540, 960)}), 0, result);
        V area = app::Of(panel, v::area_drawn);
        const double x1 = app::Num(At(At(area, 0), 0)), y1 = app::Num(At(At(area, 0), 1)),
                     x2 = app::Num(At(At(area, 0), 2));
        const double ex1 = app::Num(At(At(area, 1), 0)), ey1 = app::Num(At(At(area, 1), 1));
        const double Y1 = app::Num(At(At(area, 1), 3));
        auto pixel = [&](double x, double y) { return V(Hex(PixelOf(c, surface, int(x), int(y))).c_str()); };
        p.Put("done share", pixel(x1 + 3, y1 + E - 2));
        p.Put("body", pixel(x1 + (x2 - x1) * 0.75, y1 + E - 2));
        p.Put("arrow", pixel(ex1 + EMIN * 0.7, ey1 + EMIN));
        p.Put("beside the tip", pixel(ex1 + 1, ey1 + 1));
        p.Put("event body", pixel(ex1 + EMIN + 3, ey1 + E - 2));
        p.Put("band", pixel(800, Y1 + E + EMIN + 8));
        // Noon on 9:00-16:00 over 840 pixels: x = 360; the triangle's tip touches the last lane.
        p.Put("marker", pixel(360, Y1 + E * 0.8));
        p.Put("beside the marker", pixel(360 + E, Y1 + E * 0.8));
        p.Put("primary", V(Hex(app::Num(G(v::primary))).c_str()));
        p.Put("accent", V(Hex(app::Num(G(v::accent))).c_str()));
        p.Put("tint", V(Hex(app::bi::merge_colour(c, G(v::primary), 0xFF0000, G(v::alpha_highlight)).i32()).c_str()));
        app::bi::surface_free(c, surface);
        // A break stored end first (12:00 to 11:00) on 9:00-16:00 over 840 pixels is hatched
        // between its two times (x 238 to 358) by lines leaning back from 12:00, where eight lanes
        // of 9:00 events leave room for them; without the break that part stays the ground.
        V lanes = qf::NewArray();
        for (int i = 0; i < 8; ++i) qf::SetIndex(lanes, i, Event(0, D, D, 540, 600));
        for (const bool reversed : {true, false}) {
            V backwards = Array({Settings(0, 540, 960, reversed ? Array({720, 660}) : qf::NewArray())});
            V hatched = DrawToday(TodayPanel(840, 400, D), lanes, backwards, 0, result);
            // The group's lanes, from Y0 = E + 5 to the bottom of the eighth.
            int inked = 0;
            for (int y = int(E + 5); y < int(E + 5 + 7 * (E + 5) + E); ++y)
                for (int x = 245; x <= 350; ++x) inked += PixelOf(c, hatched, x, y) != 0x404040 ? 1 : 0;
            p.Put(reversed ? "reversed break" : "no break", V(inked));
            app::bi::surface_free(c, hatched);
        }
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_GT(std::stoi(r.First("reversed break")), 0);
    EXPECT_EQ(r.First("no break"), "0");
    EXPECT_EQ(r.First("done share"), r.First("tint"));
    EXPECT_EQ(r.First("body"), "FF0000");
    EXPECT_EQ(r.First("arrow"), "0000FF");
    EXPECT_EQ(r.First("event body"), "0000FF");
    EXPECT_EQ(r.First("beside the tip"), "404040");
    EXPECT_EQ(r.First("band"), r.First("primary"));
    EXPECT_EQ(r.First("marker"), r.First("accent"));
    EXPECT_NE(r.First("beside the marker"), r.First("accent"));
}

// Rings: each arc in its colour clockwise from 12 o'clock, the hole in the panel colour, the
// edge cut at r by the data file's shader (the arcs' triangles reach beyond it); rings less than a pixel across (or of
// no size) draw their label only, and bad end points and too few colours draw without failing.
TEST_F(DashboardTest, TheRingsArcsHoleAndEdge) {
    Result r = InDashboard([](Probe& p) {
        qf::Ctx c = C();
        V surface = surfaceCreateForTest(c, 200, 200);
        surfaceSetTargetForTest(c, surface);
        drawClearForTest(c, 0x404040);
        qf::CallScript(c, &qfl_Script_sc_draw_progress_circle, 100, 100, 50, Array({0.25, 1}),
                       Array({0x0000FF, 0x00FF00}), "");
        for (const double radius : {0.0, 0.4, -3.0, double(__builtin_nan("")), double(INFINITY)})
            qf::CallScript(c, &qfl_Script_sc_draw_progress_circle, 20, 180, radius, Array({0.5, 1}),
                           Array({0x0000FF, 0x00FF00}), "");
        // A ring of radius 1: a surface of 2 pixels.
        qf::CallScript(c, &qfl_Script_sc_draw_progress_circle, 60, 180, 1, Array({1}), Array({0x0000FF}), "");
        // A sweep past a full turn, a non-finite end point and fewer colours than arcs.
        qf::CallScript(c, &qfl_Script_sc_draw_progress_circle, 170, 30, 20, Array({3.5, V(__builtin_nan("")), 4}),
                       Array({0x00FFFF}), "x");
        surfaceResetTargetForTest(c);
        auto at = [&](double angle, double radius) {
            const double a = (angle - 90) * 3.141592653589793 / 180;
            const int x = int(std::floor(100 + radius * std::cos(a))), y = int(std::floor(100 + radius * std::sin(a)));
            return V(Hex(PixelOf(c, surface, x, y)).c_str());
        };
        p.Put("first arc", at(45, 45));
        p.Put("second arc", at(180, 45));
        p.Put("second arc late", at(300, 45));
        p.Put("hole", at(200, 20));
        p.Put("just inside", at(45, 48));
        // The surface (100 pixels square) lies at 51..150, so the disc's centre is (101, 101): a
        // pixel whose centre lies 2 pixels beyond r shows the panel, though the arcs reach r + 5.
        auto edge = [&](double angle, double distance) {
            const double a = (angle - 90) * 3.141592653589793 / 180;
            const int x = int(std::floor(101 + distance * std::cos(a))),
                      y = int(std::floor(101 + distance * std::sin(a)));
            const double dx = x + 0.5 - 101, dy = y + 0.5 - 101;
            return std::to_string(int(std::round(std::sqrt(dx * dx + dy * dy)))) + ":" + Hex(PixelOf(c, surface, x, y));
        };
        p.Put("outside first", V(edge(45, 52).c_str()));
        p.Put("outside second", V(edge(200, 52).c_str()));
        p.Put("inside second", V(edge(200, 48).c_str()));
        p.Put("small", V(Hex(PixelOf(c, surface, 20, 180)).c_str()));
        p.Put("primary", V(Hex(app::Num(G(v::primary))).c_str()));
        p.Put("shader", app::store::bi::asset_get_index(c, "sh_progress_circle"));
        p.Put("compiled", shaderIsCompiled(c, 6));
        app::bi::surface_free(c, surface);
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("shader"), "6");
    EXPECT_EQ(r.First("compiled"), "1");
    EXPECT_EQ(r.First("first arc"), "0000FF");
    EXPECT_EQ(r.First("second arc"), "00FF00");
    EXPECT_EQ(r.First("second arc late"), "00FF00");
    EXPECT_EQ(r.First("hole"), r.First("primary"));
    EXPECT_EQ(r.First("just inside"), "0000FF");
    EXPECT_EQ(r.First("outside first"), "52:404040");
    EXPECT_EQ(r.First("outside second"), "52:404040");
    EXPECT_EQ(r.First("inside second"), "48:00FF00");
    EXPECT_EQ(r.First("small"), "404040");
}

namespace {
qf::Var kScriptNames[] = {qf::Var("sc_change_dashboard_view"),
                          qf::Var("sc_dashboard_known_colors"),
                          qf::Var("sc_dashboard_assignments_button_titles"),
                          qf::Var("sc_dashboard_today_data"),
                          qf::Var("sc_draw_dashboard_todo"),
                          qf::Var("sc_draw_dashboard_today"),
                          qf::Var("sc_dashboard_assignments_data"),
                          qf::Var("sc_draw_dashboard_assignments"),
                          qf::Var("sc_dashboard_grades_data"),
                          qf::Var("sc_draw_dashboard_grades"),
                          qf::Var("sc_draw_dashboard_grades_end"),
                          qf::Var("sc_dashboard_progress_data"),
                          qf::Var("sc_draw_dashboard_progress"),
                          qf::Var("sc_draw_dashboard_progress_end"),
                          qf::Var("sc_draw_progress_circle"),
                          qf::Var("sc_draw_course_sharewithstudents"),
                          qf::Var("sc_draw_dashboard_insight"),
                          qf::Var("sc_draw_dashboard_assignments_end"),
                          qf::Var("sc_draw_dashboard_courses")};
qf::Builtin<> isMethod{"is_method"};
} // namespace

// Every dashboard script is reachable by name as a method value that keeps its caller as self: the
// today drawer called through its variable inside a panel writes that panel's layout.
TEST_F(DashboardTest, TheScriptsAreReachableByName) {
    Result r = InDashboard([](Probe& p) {
        qf::Ctx c = C();
        std::string methods;
        for (const qf::Var& name : kScriptNames)
            methods += isMethod(c, app::G(name)).truthy() ? "" : std::string(name.name) + " ";
        p.Put("not methods", V(methods.c_str()));
        V panel = TodayPanel(400, 200, app::Num(G(v::today)));
        app::SetOf(panel, v::today_array, Array({Work(0, app::Num(G(v::today)), -1, -1)}));
        app::SetOf(panel, v::settings_array, qf::NewArray());
        V surface = surfaceCreateForTest(c, 400, 200);
        surfaceSetTargetForTest(c, surface);
        for (qf::With w(c, panel); w.next();) qf::CallMethod(c, app::G(kScriptNames[5]), panel, 0);
        surfaceResetTargetForTest(c);
        app::bi::surface_free(c, surface);
        p.Put("panel layout", V(Blocks(panel).c_str()));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("not methods"), "");
    // The block spans the panel's own width.
    EXPECT_NE(r.First("panel layout").find("[0 "), std::string::npos);
    EXPECT_NE(r.First("panel layout").find(" 400 "), std::string::npos) << r.First("panel layout");
}

// The share panel: each row's button and icon moved onto the row, the result below the rows, the
// row under the pointer highlighted (by the buttons' last places); a row without an icon draws
// none.
TEST_F(DashboardTest, TheShareRowsAndTheirHighlight) {
    struct Share {
        V panel, rows, icons, surface;
    };
    auto share = std::make_shared<Share>();
    auto draw = [share] {
        qf::Ctx c = C();
        surfaceSetTargetForTest(c, share->surface);
        drawClearForTest(c, 0x404040);
        V result;
        for (qf::With w(c, share->panel); w.next();)
            result = qf::CallScript(c, &qfl_Script_sc_draw_course_sharewithstudents, share->panel, 0);
        surfaceResetTargetForTest(c);
        return result;
    };
    std::vector<Scenario> steps;
    steps.push_back(AnnsDashboardSettled());
    steps.push_back(
        {[share, draw] {
             qf::Ctx c = C();
             const double hm = app::Num(G(v::height_mid));
             share->panel = Make(app::ob_surface_scrollable);
             Set(share->panel, {{&v::x, 100}, {&v::y, 50}, {&v::w, 500}, {&v::h, 300}, {&v::max_share_width, 60}});
             share->rows = qf::NewArray();
             share->icons = qf::NewArray();
             for (int i = 0; i < 3; ++i) {
                 V button = Make(app::ob_button);
                 Set(button, {{&v::w, 80}, {&v::h, hm}});
                 V student = StudentRecord(i == 1 ? "bo@x.org" : "Amy", i == 1 ? "bo@x.org" : "a@x.org", 0);
                 qf::SetIndex(share->rows, i, Array({student, button, "Shared"}));
                 if (i < 2) qf::SetIndex(share->icons, i, Make(app::ob_info)); // none for the third
             }
             Set(share->panel, {{&v::share_id, share->rows}, {&v::share_info_id, share->icons}});
             share->surface = surfaceCreateForTest(c, 500, 300);
             draw();
         },
         nullptr,
         [share, draw](Probe& p) {
             // The row without an icon moves no other instance: an element read past the icons'
             // end is 0, the number of the account selector's object.
             V bystander = app::bi::instance_exists(C(), app::ob_account_selector).truthy()
                               ? V(app::ob_account_selector)
                               : Make(app::ob_account_selector);
             app::SetOf(bystander, v::x, 7);
             p.Put("result", draw());
             p.Put("bystander", app::Of(bystander, v::x));
             std::string places;
             for (int i = 0; i < 3; ++i) {
                 V button = At(At(share->rows, i), 1);
                 places += Dump(app::Of(button, v::x)) + "," + Dump(app::Of(button, v::y)) + " ";
             }
             p.Put("buttons", V(places.c_str()));
             V icon = At(share->icons, 1);
             p.Put("icon", V((Dump(app::Of(icon, v::x)) + "," + Dump(app::Of(icon, v::y))).c_str()));
             p.Put("sprite w", app::bi::sprite_get_width(C(), 13));
             p.Put("hm", G(v::height_mid));
             p.Put("item before", app::Of(share->panel, v::item));
         },
         2});
    // The pointer on the second row: the next redraw highlights it.
    steps.push_back(
        {[share] {
             V button = At(At(share->rows, 1), 1);
             PushMotion(300, int(app::Num(app::Of(button, v::y)) + 3));
         },
         nullptr,
         [share, draw](Probe& p) {
             qf::Ctx c = C();
             draw();
             p.Put("item", app::Of(share->panel, v::item));
             V button = At(At(share->rows, 1), 1);
             const int top = int(app::Num(app::Of(button, v::y))) - 50;
             p.Put("band", V(Hex(PixelOf(c, share->surface, 250, top + 2)).c_str()));
             p.Put("first row", V(Hex(PixelOf(c, share->surface, 250, 6)).c_str()));
             p.Put(
                 "tint",
                 V(Hex(app::bi::merge_colour(c, G(v::primary), G(v::accent), app::Num(G(v::alpha_highlight)) * 2).i32())
                       .c_str()));
             app::bi::surface_free(c, share->surface);
         },
         4});
    Launch run = BoxFontRun();
    run.clockSeconds = kDashboardClock;
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    const double hm = std::stod(r.First("hm")), iw = std::stod(r.First("sprite w"));
    auto n = [](double x) { return Number(x); };
    EXPECT_EQ(r.First("result"), n(5 + 3 * (std::floor(hm) + 5)));
    // Buttons end 5 pixels before the state column: x = 100 + 500 - 60 - 80 - iw - 15.
    const std::string bx = n(100 + 500 - 60 - 80 - iw - 15);
    EXPECT_EQ(r.First("buttons"), bx + "," + n(55) + " " + bx + "," + n(55 + std::floor(hm) + 5) + " " + bx + "," +
                                      n(55 + 2 * (std::floor(hm) + 5)) + " ");
    EXPECT_EQ(r.First("icon"), n(100 + 500 - iw - 5) + "," + n(50 + 5 + std::floor(hm) + 5 + (hm - 20) / 2));
    EXPECT_EQ(r.First("bystander"), "7");
    EXPECT_EQ(r.First("item before"), "-1");
    EXPECT_EQ(r.First("item"), "1");
    EXPECT_EQ(r.First("band"), r.First("tint"));
    EXPECT_EQ(r.First("first row"), "404040");
}

namespace cut_names {
// Names as a teacher's, a library's or a damaged file's may hold them: invalid UTF-8 (a run of
// lead bytes, lone continuation bytes, bytes no UTF-8 holds), overlong forms, lead bytes followed
// by plain letters, invalid bytes among valid text, and valid text for comparison.
std::vector<std::string> Names() {
    return {std::string(100, '\xE0'),
            std::string(100, '\x80'),
            std::string(60, '\xFF') + std::string(40, '\xFE'),
            [] {
                std::string s;
                for (int i = 0; i < 30; ++i) s += "\xC0\xAF\xE0\x80\xAF\xF0\x80\x80\xAF";
                return s;
            }(),
            [] {
                std::string s;
                for (int i = 0; i < 40; ++i)
                    s += "\xF0"
                         "ab\xE0"
                         "c";
                return s;
            }(),
            "Math\xC3\xA9matiques \xE0\xE0 avanc\xC3\xA9"
            "es \xC3 et \xF0\x9F\x93 g\xC3\xA9om\xC3\xA9trie \xE2\x82",
            "Math\xC3\xA9matiques avanc\xC3\xA9"
            "es et g\xC3\xA9om\xC3\xA9trie dans l'espace"};
}
} // namespace cut_names

// Course names that are not UTF-8 are cut to their bars, rings and blocks like any other: every
// loop that shortens a text by characters ends, counting and cutting by the same measure.
TEST_F(DashboardTest, NamesThatAreNotUtf8AreCutAndEnd) {
    Result r = InDashboard([](Probe& p) {
        qf::Ctx c = C();
        const double D = app::Num(G(v::today));
        const std::vector<std::string> names = cut_names::Names();
        V record = StudentRecord("Amy", "amy@x.org", 0x00FF00);
        RebuildRows();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string key = "name " + std::to_string(i);
            const V name = V(names[i].c_str());
            // The cut's own measure: as many cuts to nothing as string_length counts characters,
            // and one more for continuation bytes before the first (which it does not count).
            int cuts = (static_cast<unsigned char>(names[i][0]) & 0xC0) == 0x80 ? -1 : 0;
            for (V left = name; app::Text(left) != "" && cuts < 1000; ++cuts) left = app::WithoutLastCharacter(c, left);
            p.Put(key + " cuts", V((std::to_string(cuts) + "/" + Dump(app::bi::string_length(c, name))).c_str()));
            V surface = surfaceCreateForTest(c, 300, 400);
            surfaceSetTargetForTest(c, surface);
            // The progress timeline's label, on a bar far narrower than the name.
            V progress = Make(app::ob_surface_scrollable);
            Set(progress, {{&v::w, 300}, {&v::h, 400}, {&v::x, 0}, {&v::y, 0}});
            app::SetOf(progress, v::progress_array, Array({Array({name, 0, 0.15, 0, 0, 0})}));
            app::SetOf(progress, v::progress_start, Array({D}));
            app::SetOf(progress, v::progress_end, Array({D + 10}));
            app::SetOf(progress, v::progress_color, Array({0xFF0000}));
            for (qf::With w(c, progress); w.next();)
                p.Put(key + " progress", qf::CallScript(c, &qfl_Script_sc_draw_dashboard_progress, progress, 0));
            // The grades page's ring labels (two courses, so each has a ring of its own).
            V grades = Make(app::ob_surface_scrollable);
            Set(grades, {{&v::w, 300}, {&v::h, 400}, {&v::x, 0}, {&v::y, 0}});
            app::SetOf(grades, v::grades_array, Array({50, 60}));
            app::SetOf(grades, v::grades_username, Array({"amy@x.org", "amy@x.org"}));
            app::SetOf(grades, v::grades_name, Array({"Amy", "Amy"}));
            app::SetOf(grades, v::grades_course_name, Array({name, name}));
            app::SetOf(grades, v::grades_color, Array({0xFF0000, 0x0000FF}));
            for (qf::With w(c, grades); w.next();)
                p.Put(key + " grades", qf::CallScript(c, &qfl_Script_sc_draw_dashboard_grades, grades, 0));
            // The today timeline's clipped bar text.
            V today = TodayPanel(300, 400, D);
            V result;
            app::bi::surface_free(c, DrawToday(today, Array({Work(0, D, 540, 560, names[i].c_str())}),
                                               Array({Settings(0, 540, 960)}), 0, result));
            p.Put(key + " today", result);
            surfaceResetTargetForTest(c);
            app::bi::surface_free(c, surface);
            // A day view's course block: the title wrapped to its segment, then trimmed from the
            // end to a row of one line.
            app::bi::instance_destroy(c, app::ob_days);
            V days = Make(app::ob_days);
            const double line = app::bi::string_height(c, "E").real();
            Set(days, {{&v::header_h, 30}, {&v::day_h, line + 4}, {&v::view_start_date, D}, {&v::minute_w, 5}});
            const V heightMin = G(v::event_height_min);
            app::SetG(v::event_height_min, line);
            V course = Make(app::ob_course);
            app::SetOf(course, v::course_content, Array({Array({name, "", 0, 0, 3})}));
            V block = Make(app::ob_day_course_event);
            Set(block, {{&v::start_date, D},
                        {&v::title, name},
                        {&v::description, ""},
                        {&v::course, course},
                        {&v::course_item, 0},
                        {&v::time_array, Array({0, 60})},
                        {&v::draw_t, "untouched"}});
            for (qf::With w(c, block); w.next();) qf::CallScript(c, &qfl_Script_sc_ob_day_course_process_drawing);
            V drawn = app::Of(block, v::draw_t);
            p.Put(key + " block",
                  V(qf::Length(drawn) > 0 ? Dump(app::bi::string_height(c, At(drawn, 0))).c_str() : "none"));
            app::SetG(v::event_height_min, heightMin);
            for (const V& made : {progress, grades, today, block, course}) app::bi::instance_destroy(c, made);
            app::bi::instance_destroy(c, app::ob_days);
        }
        app::bi::instance_destroy(c, record);
        p.Put("line", app::bi::string_height(c, "E"));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    const std::vector<std::string> names = cut_names::Names();
    const double line = std::stod(r.First("line"));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string key = "name " + std::to_string(i);
        const std::string cuts = r.First(key + " cuts");
        EXPECT_EQ(cuts.substr(0, cuts.find('/')), cuts.substr(cuts.find('/') + 1)) << key;
        for (const char* page : {" progress", " grades", " today"})
            EXPECT_NE(r.First(key + page), "<none>") << key << page;
        // Trimmed to the row: no taller than a line and its margin.
        const std::string block = r.First(key + " block");
        ASSERT_NE(block, "<none>") << key;
        EXPECT_LE(std::stod(block), line + 2) << key;
    }
}
