// The dashboard's controller and its scrolling panel in the running planner, driven by pushed SDL
// events: the page tabs and their colours, the title band's text for each shown day, the spin
// angle's wrap, a refresh that never ends, a grade above 100; the panel's render on request, its
// scroll clamp, its scrollbar made and removed (on the layer of its room), its surface kept or
// resized, a drawing script that answers no number or fails, and sizes below a pixel.
#include "DashboardFixture.h"
#include "InputScene.h"
#include "WidgetPixels.h"

#include <memory>

using namespace planner_test;

namespace {
V Panel() {
    return app::Of(V(app::ob_dashboard), v::surface_scrollable_id);
}
std::string Kind() {
    V panel = Panel();
    return app::bi::instance_exists(C(), panel).truthy() ? app::Text(app::Of(panel, v::version)) : "";
}
std::pair<int, int> Centre(const V& widget) {
    return {int(app::Num(app::Of(widget, v::x)) + app::Num(app::Of(widget, v::w)) / 2),
            int(app::Num(app::Of(widget, v::y)) + app::Num(app::Of(widget, v::h)) / 2)};
}
void Click(std::vector<Scenario>& steps, std::function<std::pair<int, int>()> at) {
    steps.push_back({[at] {
                         const auto [x, y] = at();
                         PushMotion(x, y);
                         PushButton(true, x, y);
                     },
                     nullptr, nullptr, 1});
    steps.push_back({[at] {
                         const auto [x, y] = at();
                         PushButton(false, x, y);
                     },
                     nullptr, nullptr, 2});
}
// One student with one course: two assignments, the second with no grade yet.
void OneStudent(double D) {
    StudentRecord("Amy", "amy@x.org", 0x3080E0);
    StudentFile("amy@x.org", "c1.course",
                CourseJson("Maths", D - 10,
                           {ItemJson("Essay", 2, 1, Serialised({true}), 80, Serialised({"Plan"}), D, 540, 660),
                            ItemJson("Quiz", 1, 1, Serialised({false}), -1, Serialised({"A"}), D - 1)}));
    RebuildRows();
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_dashboard)); w.next();) app::bi::event_user(c, 0);
}
// The tabs' colours as "colour/outline/fill" of each, with "A" for the accent, "P" for the
// primary colour.
std::string TabColours() {
    auto name = [](const V& colour) {
        if (colour == G(v::accent)) return std::string("A");
        if (colour == G(v::primary)) return std::string("P");
        return Show(colour);
    };
    std::string out;
    V tabs = app::Of(V(app::ob_dashboard), v::list_of_buttons);
    for (int i = 0; i < qf::Length(tabs); ++i) {
        V tab = At(tabs, i);
        out += (i ? " " : "") + name(app::Of(tab, v::color)) + "/" + name(app::Of(tab, v::outline)) + "/" +
               name(app::Of(tab, v::color_background));
    }
    return out;
}
// The width of the title text in the band above the today panel: the span of pixels in the
// primary colour on the band's middle row, right of the navigation buttons.
int TitleInk() {
    qf::Ctx c = C();
    V panel = Panel();
    V last = At(app::Of(V(app::ob_dashboard), v::navigation_buttons_array), 2);
    const int left = int(app::Num(app::Of(last, v::x)) + app::Num(app::Of(last, v::w))) + 1;
    const int y = int(std::floor(app::Num(app::Of(panel, v::y)) - app::Num(app::Of(panel, v::header_h)) / 2));
    const int W = qf::BuiltinGet(c, v::room_width).i32();
    const V surface = FrameSurface(c);
    int first = -1, lastInk = -1;
    for (int x = left; x < W; ++x)
        if (PixelOf(c, surface, x, y) == G(v::primary).i32()) {
            if (first < 0) first = x;
            lastInk = x;
        }
    return first < 0 ? 0 : lastInk - first + 1;
}
} // namespace

TEST_F(DashboardTest, ControllerTabsDaysSpinAndGrades) {
    std::vector<Scenario> steps;
    steps.push_back({[] {
                         UseAccount("ann@x.org", "pw", false);
                         app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
                         SetRows(qf::NewArray());
                         app::bi::room_goto(C(), app::RoomDashboard);
                     },
                     DashboardSettled, nullptr});
    steps.push_back({[] { OneStudent(app::Num(G(v::today))); }, [] { return Kind() == "today"; },
                     [](Probe& p) { p.Put("first tabs", TabColours()); }, kCeilingSteps, "the today page"});
    steps.push_back({[] { PushMotion(5, 5); }, nullptr,
                     [](Probe& p) {
                         p.Put("today ink", V(TitleInk()));
                         // The band starts right of the last day button and runs to the room's edge.
                         qf::Ctx c = C();
                         V panel = Panel();
                         V last = At(app::Of(V(app::ob_dashboard), v::navigation_buttons_array), 2);
                         const int xl = int(app::Num(app::Of(last, v::x)) + app::Num(app::Of(last, v::w)));
                         const int y = int(app::Num(app::Of(panel, v::y))) - 2;
                         const int W = qf::BuiltinGet(c, v::room_width).i32();
                         p.Put("band", FramePixels(c, {{xl + 1, y}, {std::min(W, 1024) - 1, y}}));
                         p.Put("band colour",
                               Hex(app::Of(panel, v::color).i32()) + " " + Hex(app::Of(panel, v::color).i32()));
                     },
                     3});
    // The tab of the page shown: nothing changes, not even the panel.
    auto before = std::make_shared<V>();
    steps.push_back({[before] { *before = Panel(); }, nullptr, nullptr, 1});
    Click(steps, [] { return Centre(app::Of(V(app::ob_dashboard), v::today_button_id)); });
    steps.push_back({[] { PushMotion(5, 5); }, nullptr,
                     [before](Probe& p) {
                         p.Put("same tab panel kept", V(Panel() == *before));
                         p.Put("same tab colours", TabColours());
                     },
                     2});
    // The day buttons, and the title each day gets.
    const std::pair<int, const char*> days[] = {{1, "back"},          {1, "back twice"},     {2, "forward"},
                                                {2, "forward again"}, {2, "forward thrice"}, {2, "plus two"},
                                                {0, "back to today"}};
    for (const auto& [index, name] : days) {
        const int k = index;
        const std::string key = name;
        Click(steps, [k] { return Centre(At(app::Of(V(app::ob_dashboard), v::navigation_buttons_array), k)); });
        steps.push_back({[] { PushMotion(5, 5); }, nullptr,
                         [key](Probe& p) {
                             const double shown = app::Num(app::Of(V(app::ob_dashboard), v::date_showing));
                             p.Put(key + " day", V(double(std::lround(shown - app::Num(G(v::today))))));
                             p.Put(key + " ink", V(TitleInk()));
                         },
                         3});
    }
    // The angle turns by 4 a step while a refresh lasts and wraps past 365 by 365; a refresh that
    // never ends stops after 1,800 steps.
    auto started = std::make_shared<std::int64_t>();
    steps.push_back({[started] {
                         app::SetOf(V(app::ob_dashboard), v::refresh, true);
                         app::SetG(v::angle, 364);
                         *started = qf::StepNumber();
                     },
                     nullptr,
                     [](Probe& p) {
                         p.Put("angle after 364", G(v::angle));
                         // While refreshing, the button's square is filled in the primary colour.
                         V b = app::Of(V(app::ob_dashboard), v::refresh_id);
                         const int x = int(app::Num(app::Of(b, v::x))), y = int(app::Num(app::Of(b, v::y)));
                         p.Put("refresh corner", FramePixels(C(), {{x + 1, y + 1}}));
                         p.Put("primary", Hex(G(v::primary).i32()));
                     },
                     1});
    steps.push_back({nullptr, [] { return !app::Of(V(app::ob_dashboard), v::refresh).truthy(); },
                     [started](Probe& p) {
                         p.Put("refresh steps", V(double(qf::StepNumber() - *started)));
                         p.Put("angle after refresh", G(v::angle));
                     },
                     2500, "the refresh to give up"});
    // A grade of 150 typed into the Quiz row: its last digit is refused with a word, and 15, what
    // the field shows, goes out.
    Click(steps, [] { return Centre(app::Of(V(app::ob_dashboard), v::assignments_button_id)); });
    steps.push_back({[] { PushMotion(5, 5); }, [] { return Kind() == "assignments"; }, nullptr, kCeilingSteps,
                     "the assignments page"});
    Click(steps, [] { return Centre(At(app::Of(V(app::ob_dashboard), v::filter_buttons_array), 0)); });
    steps.push_back({nullptr, [] { return app::Text(app::Of(V(app::ob_dashboard), v::filter)) == "all"; }, nullptr,
                     kCeilingSteps, "the All filter"});
    steps.push_back({nullptr, nullptr, [](Probe& p) { p.Put("tabs on assignments", TabColours()); }, 3});
    auto quiz = [] {
        V rows = app::Of(Panel(), v::assignments_array);
        for (int i = 0; i < qf::Length(rows); ++i)
            if (app::Text(At(At(rows, i), 5)) == "Quiz") return i;
        return -1;
    };
    Click(steps, [quiz] { return Centre(At(app::Of(Panel(), v::assignments_grade_id_array), std::max(0, quiz()))); });
    for (const char* digit : {"1", "5", "0"}) {
        const Stroke stroke = Type(digit);
        steps.push_back({[stroke] { StrokeDown(stroke); }, nullptr, nullptr, 1});
        steps.push_back({[stroke] { StrokeUp(stroke); }, nullptr, nullptr, 1});
    }
    steps.push_back(
        {nullptr, nullptr,
         [quiz](Probe& p) {
             V panel = Panel();
             const int i = quiz();
             p.Put("quiz row", V(i));
             if (i < 0) return;
             p.Put("grade text", app::Of(At(app::Of(panel, v::assignments_grade_id_array), i), v::text_actual));
             p.Put("grade ticked", app::Of(At(app::Of(panel, v::assignments_completed_id_array), i), v::value));
             p.Put("grade sent", At(At(app::Of(panel, v::assignments_array), i), 9));
             p.Put("grade told", app::Of(V(app::ob_persistent), v::notification_text));
         },
         10});
    Launch run = BoxFontRun();
    run.clockSeconds = kDashboardClock;
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    // "Schedule" selected: accent text, no outline, no fill; the others primary on accent.
    EXPECT_EQ(r.First("first tabs"), "P/A/A P/A/A A/-1/-1 P/A/A");
    EXPECT_EQ(r.First("same tab panel kept"), "1");
    EXPECT_EQ(r.First("same tab colours"), "P/A/A P/A/A A/-1/-1 P/A/A");
    EXPECT_EQ(r.First("tabs on assignments"), "P/A/A P/A/A P/A/A A/-1/-1");
    // The title's ink: 10 pixels a character of the box font. 5 March 2026 is a Thursday.
    const struct {
        const char* key;
        int day;
        const char* title;
    } titles[] = {{"back", -1, "Yesterday's Schedule"},         {"back twice", -2, "Tuesday, March 3"},
                  {"forward", -1, "Yesterday's Schedule"},      {"forward again", 0, "Today's Schedule"},
                  {"forward thrice", 1, "Tomorrow's Schedule"}, {"plus two", 2, "Saturday, March 7"},
                  {"back to today", 0, "Today's Schedule"}};
    EXPECT_EQ(r.First("today ink"), std::to_string(10 * std::strlen("Today's Schedule")));
    for (const auto& t : titles) {
        EXPECT_EQ(r.First(std::string(t.key) + " day"), std::to_string(t.day)) << t.key;
        EXPECT_EQ(r.First(std::string(t.key) + " ink"), std::to_string(10 * std::strlen(t.title))) << t.key;
    }
    EXPECT_EQ(r.First("angle after 364"), "3");
    EXPECT_EQ(r.First("refresh corner"), r.First("primary"));
    EXPECT_EQ(r.First("band"), r.First("band colour"));
    EXPECT_EQ(r.First("refresh steps"), "1800");
    EXPECT_EQ(r.First("angle after refresh"), "0");
    EXPECT_EQ(r.First("grade text"), "15");
    EXPECT_EQ(r.First("grade ticked"), "1");
    EXPECT_EQ(r.First("grade sent"), "15");
    EXPECT_EQ(r.First("grade told"), "A grade is a whole number from 0 to 100");
}

namespace {
qf::Var coursesDrawer{"sc_draw_dashboard_courses"}, layerVar{"layer"};
qf::Builtin<> layerGetId{"layer_get_id"};

// The drawing script a test panel calls: a red block as tall as asked from the start y down,
// answering the y below it; or a text where a y belongs, or a failure half way.
struct TestDrawer {
    double height = 0;
    int mode = 0; // 0 draw, 1 answer a text, 2 fail after clearing
    int calls = 0;
};
TestDrawer g_drawer;
constexpr int kRed = 0x0000FF;

RValue& DrawTestContent(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv) {
    qf::Script s("test_drawer", self, other, result, argc, argv);
    ++g_drawer.calls;
    const V start = s.arg(1);
    app::bi::draw_set_colour(s, kRed);
    app::bi::draw_rectangle(s, 0, start, 1000, start + V(g_drawer.height) - V(1), false);
    if (g_drawer.mode == 1) return s.ret("no number");
    if (g_drawer.mode == 2) At(V(5), 0); // not an array: the runner's index error
    return s.ret(start + V(g_drawer.height));
}

constexpr int kX = 100, kY = 300, kW = 300, kH = 100;

V TestPanel() {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_surface_scrollable)); w.next();)
        if (app::Text(app::M(c, v::version)) == "courses") return qf::BuiltinGet(c, v::id);
    return V(-4);
}
std::string PanelState() {
    V panel = TestPanel();
    qf::Ctx c = C();
    V bar = app::Of(panel, v::scrollbar_id);
    std::string out = "total " + Show(app::Of(panel, v::surface_total_h)) + " offset " +
                      Show(app::Of(panel, v::draw_y_offset)) + " calls " + std::to_string(g_drawer.calls);
    if (bar != V(-4) && app::bi::instance_exists(c, bar).truthy())
        out += " bar " + Show(app::Of(bar, v::x)) + "," + Show(app::Of(bar, v::y)) + " " + Show(app::Of(bar, v::w)) +
               "x" + Show(app::Of(bar, v::h));
    else
        out += " bar " + Show(bar);
    return out;
}
// Sets the drawer and asks the panel for a render.
std::function<void()> Render(double height, int mode = 0, std::function<void()> also = nullptr) {
    return [height, mode, also] {
        g_drawer.height = height;
        g_drawer.mode = mode;
        if (also) also();
        app::SetOf(TestPanel(), v::update, true);
    };
}

class PanelTest : public PlannerTest, public ::testing::WithParamInterface<std::pair<int, const char*>> {};
} // namespace

// A panel of a kind whose drawing script the test sets, in the month room (scrollbar on "la_9")
// and in the course room ("la_10").
TEST_P(PanelTest, RendersClampsScrollsAndSurvivesItsDrawer) {
    const int room = GetParam().first;
    const std::string layer = GetParam().second;
    auto primary = std::make_shared<int>(), accent = std::make_shared<int>();
    std::vector<Scenario> steps;
    steps.push_back({[room] {
                         UseAccount("ann@x.org", "pw", false);
                         app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
                         SetRows(qf::NewArray());
                         app::bi::room_goto(C(), room);
                     },
                     [room] { return app::CurrentRoom(C()) == V(room); }, nullptr});
    steps.push_back({[primary, accent] {
                         PushMotion(5, 5);
                         // The course room's window, its veil, its pages and the course editor would
                         // cover the panel.
                         qf::Ctx c = C();
                         for (const int covering : {app::ob_window, app::ob_view_picker, app::ob_course_editor})
                             for (qf::With w(c, V(covering)); w.next();) app::bi::instance_destroy(c);
                         qf::BindGlobalMethod(coursesDrawer, &DrawTestContent);
                         *primary = G(v::primary).i32();
                         *accent = G(v::accent).i32();
                         g_drawer = TestDrawer{kH, 0, 0};
                         V panel = Make(app::ob_surface_scrollable);
                         Set(panel, {{&v::version, "courses"}, {&v::x, kX}, {&v::y, kY}, {&v::w, kW}, {&v::h, kH}});
                     },
                     nullptr,
                     [primary, accent](Probe& p) {
                         qf::Ctx c = C();
                         p.Put("fits", PanelState());
                         // Inside the red content; the outline one pixel in; the header band above.
                         p.Put("fits pixels", FramePixels(c, {{kX + 50, kY + 50}, {kX, kY + 50}, {kX + 50, kY - 3}}));
                         p.Put("expected pixels", Hex(kRed) + " " + Hex(*accent) + " " + Hex(*accent));
                     },
                     3});
    // One pixel taller than the panel: a scrollbar at its right edge, as high as the panel.
    steps.push_back({Render(kH + 1), nullptr,
                     [layer](Probe& p) {
                         p.Put("taller", PanelState());
                         V bar = app::Of(TestPanel(), v::scrollbar_id);
                         p.Put("bar layer", V(app::Of(bar, layerVar) == layerGetId(C(), layer.c_str())));
                     },
                     2});
    // A positive offset goes back to 0; one below the bound of the last render's height is raised.
    steps.push_back({Render(kH + 1, 0, [] { app::SetOf(TestPanel(), v::draw_y_offset, 50); }), nullptr,
                     [](Probe& p) { p.Put("above top", PanelState()); }, 2});
    steps.push_back({Render(300), nullptr, nullptr, 2});
    steps.push_back({Render(300, 0, [] { app::SetOf(TestPanel(), v::draw_y_offset, -1000); }), nullptr,
                     [](Probe& p) { p.Put("below bottom", PanelState()); }, 2});
    // Content that shrinks to fit: the first render still starts at the old offset and removes the
    // scrollbar, the next starts at the top.
    steps.push_back({Render(50), nullptr, [](Probe& p) { p.Put("shrunk", PanelState()); }, 2});
    steps.push_back({Render(50), nullptr, [](Probe& p) { p.Put("shrunk again", PanelState()); }, 2});
    // An idle panel does not render; a width that floors to the same number keeps the surface.
    steps.push_back({[] { app::SetOf(TestPanel(), v::w, 300.6); }, nullptr,
                     [](Probe& p) {
                         p.Put("w 300.6", PanelState() + " surface " +
                                              Show(app::bi::surface_get_width(C(), app::Of(TestPanel(), v::surface))));
                     },
                     3});
    steps.push_back({[] { app::SetOf(TestPanel(), v::w, 301); }, nullptr,
                     [](Probe& p) {
                         p.Put("w 301", PanelState() + " surface " +
                                            Show(app::bi::surface_get_width(C(), app::Of(TestPanel(), v::surface))));
                     },
                     2});
    // A drawer that answers no number has drawn no content.
    steps.push_back({Render(300, 1), nullptr, [](Probe& p) { p.Put("no number", PanelState()); }, 2});
    // A drawer that fails: reported, tried again next frame, and the rest of the frame is drawn on
    // the screen (the outline shows there).
    steps.push_back({Render(80), nullptr, [](Probe& p) { p.Put("eighty", PanelState()); }, 2});
    steps.push_back({Render(30, 2), nullptr,
                     [accent](Probe& p) {
                         p.Put("failing update", app::Of(TestPanel(), v::update));
                         p.Put("failing outline", V(PixelOf(C(), FrameSurface(C()), kX, kY + 50) == *accent));
                     },
                     3});
    // Below a pixel: no render and the height kept; a new panel that small gets no surface.
    steps.push_back({Render(30, 0, [] { app::SetOf(TestPanel(), v::w, 0.5); }), nullptr,
                     [](Probe& p) {
                         p.Put("w 0.5", PanelState());
                         V small = Make(app::ob_surface_scrollable);
                         Set(small, {{&v::w, 0}, {&v::h, 40}, {&v::version, "todo"}});
                         p.Put("small", small);
                     },
                     3});
    steps.push_back({nullptr, nullptr,
                     [](Probe& p) {
                         qf::Ctx c = C();
                         for (qf::With w(c, V(app::ob_surface_scrollable)); w.next();)
                             if (app::Text(app::M(c, v::version)) == "todo")
                                 p.Put("small surface", app::M(c, v::surface));
                     },
                     1});
    // The pointer coming onto the panel renders it once (the render asked for comes first, the
    // motion reaches the planner a frame after it is pushed); resting there it renders no more;
    // leaving makes one more render.
    auto calls = std::make_shared<int>();
    steps.push_back({Render(80, 0,
                            [calls] {
                                app::SetOf(TestPanel(), v::w, kW);
                                *calls = g_drawer.calls;
                                PushMotion(kX + 50, kY + 50);
                            }),
                     nullptr, [calls](Probe& p) { p.Put("hover renders", V(g_drawer.calls - *calls)); }, 5});
    steps.push_back({[calls] {
                         PushMotion(5, 5);
                         *calls = g_drawer.calls;
                     },
                     nullptr, [calls](Probe& p) { p.Put("after leaving", V(g_drawer.calls - *calls)); }, 5});
    steps.push_back({[calls] { *calls = g_drawer.calls; }, nullptr,
                     [calls](Probe& p) { p.Put("idle again", V(g_drawer.calls - *calls)); }, 5});
    Launch run = BoxFontRun();
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("fits"), "total 100 offset 0 calls 1 bar -4");
    // The month grid is drawn over the room's layers: the pixels are read in the course room.
    // The outline lies on the panel's first column.
    if (room == app::RoomCourse) {
        EXPECT_EQ(r.First("fits pixels"), r.First("expected pixels"));
        EXPECT_EQ(r.First("failing outline"), "1");
    }
    EXPECT_EQ(r.First("taller"), "total 101 offset 0 calls 2 bar 400,300 20x100");
    EXPECT_EQ(r.First("bar layer"), "1") << layer;
    EXPECT_EQ(r.First("above top"), "total 101 offset 0 calls 3 bar 400,300 20x100");
    EXPECT_EQ(r.First("below bottom"), "total 300 offset -200 calls 5 bar 400,300 20x100");
    EXPECT_EQ(r.First("shrunk"), "total 50 offset -200 calls 6 bar -4");
    EXPECT_EQ(r.First("shrunk again"), "total 50 offset 0 calls 7 bar -4");
    EXPECT_EQ(r.First("w 300.6"), "total 50 offset 0 calls 7 bar -4 surface 300");
    EXPECT_EQ(r.First("w 301"), "total 50 offset 0 calls 8 bar -4 surface 301");
    EXPECT_EQ(r.First("no number"), "total 0 offset 0 calls 9 bar -4");
    EXPECT_EQ(r.First("failing update"), "1");
    EXPECT_NE(r.output.find("Tidewell encountered a soft crash."), std::string::npos);
    EXPECT_EQ(r.First("eighty"), "total 80 offset 0 calls 10 bar -4");
    EXPECT_EQ(r.First("w 0.5").substr(0, 8), "total 80");
    EXPECT_EQ(r.First("small surface"), "-1");
    EXPECT_EQ(r.First("hover renders"), "2");
    // One render once the pointer left, then none.
    EXPECT_EQ(r.First("after leaving"), "1");
    EXPECT_EQ(r.First("idle again"), "0");
}

INSTANTIATE_TEST_SUITE_P(Rooms, PanelTest,
                         ::testing::Values(std::make_pair(int(app::RoomMonth), "la_9"),
                                           std::make_pair(int(app::RoomCourse), "la_10")),
                         [](const auto& info) {
                             return std::string(info.param.second == std::string("la_9") ? "Month" : "Course");
                         });

namespace {
// The width of today's date in the top bar: the span of accent pixels on its middle row from the
// side panel's menu button to the view tabs.
double DateLeft() {
    const V menu = app::Of(V(app::ob_calendar_course_selector), v::menu_id);
    return std::max(app::Num(app::Of(menu, v::x)) + app::Num(app::Of(menu, v::w)) + 5,
                    app::Num(app::Of(V(app::ob_calendar_course_selector), v::x)) - 5 +
                        app::Num(G(v::ob_calendar_course_selector_width)) + 15);
}
int DateInk() {
    qf::Ctx c = C();
    // The date's space starts after the account selector and after the side panel's width (the
    // selector's header and open panel span that width).
    const int from = int(DateLeft());
    const int to = int(app::Num(app::Of(V(app::ob_view_picker), v::x)));
    const int y = int(app::Num(G(v::event_height_max)) * 2 + app::Num(app::Of(V(app::ob_view_picker), v::h_visual)));
    const V surface = FrameSurface(c);
    int first = -1, last = -1;
    for (int x = from; x < to; ++x)
        if (PixelOf(c, surface, x, y) == G(v::accent).i32()) {
            if (first < 0) first = x;
            last = x;
        }
    return first < 0 ? 0 : last - first + 1;
}
} // namespace

// Today's date in the top bar takes the longest of its three forms that fits before the view
// tabs, and none when even the shortest does not.
TEST_F(DashboardTest, TopBarDateFallsBackToShorterForms) {
    std::vector<Scenario> steps;
    steps.push_back({[] {
                         UseAccount("ann@x.org", "pw", false);
                         app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
                         SetRows(qf::NewArray());
                         app::bi::room_goto(C(), app::RoomDashboard);
                     },
                     // The room is laid out again when its pages are first built, once the
                     // students' files have come from the server (on a loaded machine, frames
                     // later): the tabs are moved after that, or the layout would move them back.
                     [] {
                         return app::CurrentRoom(C()) == V(app::RoomDashboard) &&
                                app::dash::Live(C(), app::Of(V(app::ob_dashboard), v::progress_button_id));
                     },
                     nullptr});
    steps.push_back({[] { PushMotion(600, 600); }, nullptr, [](Probe& p) { p.Put("wide", V(DateInk())); }, 3});
    // The view tabs moved in from the right: room for 22, 17 and 15 characters of 10 pixels.
    const std::pair<int, const char*> spaces[] = {{225, "short weekday"}, {175, "short month"}, {155, "none"}};
    for (const auto& [space, name] : spaces) {
        const int room = space;
        const std::string key = name;
        steps.push_back({[room] { app::SetOf(V(app::ob_view_picker), v::x, DateLeft() + room); }, nullptr,
                         [key](Probe& p) { p.Put(key, V(DateInk())); }, 2});
    }
    Launch run = BoxFontRun();
    run.clockSeconds = kDashboardClock;
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("wide"), std::to_string(10 * std::strlen("Thursday, March 5, 2026")));
    EXPECT_EQ(r.First("short weekday"), std::to_string(10 * std::strlen("Thu, March 5, 2026")));
    EXPECT_EQ(r.First("short month"), std::to_string(10 * std::strlen("Thu, Mar 5, 2026")));
    EXPECT_EQ(r.First("none"), "0");
}
