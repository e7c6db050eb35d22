// The dashboard's report panels fed from the controller's own lists: the insight rows' schedule
// and grade sentences with their headers and heights, the courses panel's rows, headers and edit
// widgets, and the assignment details box beside a panel (its text, its place, its tint, its gate,
// its task names read once per item, and the width it takes when there is no courses box).
#include "DashboardFixture.h"
#include "InputScene.h"
#include "WidgetPixels.h"

#include "app/calendar/CourseItems.h"

#include <cmath>
#include <memory>

using namespace planner_test;

namespace {
qf::Builtin<> dateCreate{"date_create_datetime"};

// Slot 0 of a side-panel row named `name`'s index; -1 when there is none.
int RowOf(const char* name) {
    V rows = app::Of(V(app::ob_calendar_course_selector), v::list);
    for (int i = 0; i < qf::Length(rows); ++i)
        if (app::Text(At(At(rows, i), 0)) == name) return i;
    return -1;
}
// Amy and Bo as the side panel lists them.
void TwoStudents() {
    StudentRecord("Bo", "bo@x.org", 0x00AA00);
    StudentRecord("Amy", "amy@x.org", 0x0000FF);
    RebuildRows();
}
// An item of the controller's assignments as the insight and the details box read it.
V Item(int row, const char* key, double mark, double day, const std::string& ticks, double weight,
       const char* title = "T", const char* about = "", const std::string& tasks = "") {
    return Array({0, row, key, title, about, V(tasks.c_str()), mark, day, V(ticks.c_str()), weight});
}
V Progress(int row, const std::string& slot) {
    return Array({V(slot.c_str()), row});
}
void Feed(const V& progress, const V& items) {
    app::SetOf(V(app::ob_dashboard), v::progress_array, progress);
    app::SetOf(V(app::ob_dashboard), v::assignments_array, items);
}
// The characters of ink on a line of text drawn from x = 5 in the box fonts (a glyph every 10
// pixels), by the line's last inked pixel.
int InkedCharacters(const qf::Ctx& c, const V& surface, int y, int width, int ink) {
    int last = -1;
    for (int x = 0; x < width; ++x)
        if (PixelOf(c, surface, x, y) == ink) last = x;
    return last < 0 ? 0 : (last - 5 + 10) / 10;
}
} // namespace

// The insight row of each case: behind, ahead and on target by whole days, the first item with an
// open task, the average and the best mark reachable, full marks, only unmarked or unweighted
// items, halves rounded to even, and course keys without their marker.
TEST_F(DashboardTest, TheInsightRowsSentences) {
    Result r = InDashboard([](Probe& p) {
        qf::Ctx c = C();
        TwoStudents();
        const int amy = RowOf("Amy"), bo = RowOf("Bo");
        const double now = app::Num(app::bi::date_current_datetime(c));
        const double day = std::floor(now);
        p.Put("fraction", V(now - day));
        const std::string open = Serialised({true, false}), done = Serialised({true});
        auto letter = [&](double mark) { return app::Text(qf::CallScript(c, &qfl_Script_sc_grade_letter, mark)); };
        for (double mark : {85.0, 60.0, 84.0, 100.0}) p.Put("letter " + Number(mark), V(letter(mark).c_str()));
        const V maths = Progress(amy, "abcMathsQwErTy[GAP]rest");
        const struct {
            const char* name;
            V progress;
            V items;
        } cases[] = {
            {"behind", maths, Array({Item(amy, "Maths", -1, day - 3, open, 0)})},
            {"yesterday", maths, Array({Item(amy, "Maths", -1, day - 1, open, 0)})},
            {"tomorrow", maths, Array({Item(amy, "Maths", -1, day + 1, open, 0)})},
            {"ahead", maths, Array({Item(amy, "Maths", -1, day + 3, open, 0)})},
            {"on target", maths, Array({Item(amy, "Maths", -1, day + 0.9, open, 0)})},
            {"first open", maths,
             Array({Item(amy, "Maths", -1, day - 5, done, 0), Item(bo, "Maths", -1, day - 4, open, 0),
                    Item(amy, "Art", -1, day - 2, open, 0), Item(amy, "Maths", -1, day + 2, open, 0),
                    Item(amy, "Maths", -1, day - 6, open, 0)})},
            {"average", maths,
             Array({Item(amy, "Maths", 80, day, done, 50), Item(amy, "Maths", 90, day, done, 50),
                    Item(bo, "Maths", 10, day, done, 50)})},
            {"reachable", maths,
             Array({Item(amy, "Maths", 60, day - 3, open, 40), Item(amy, "Maths", -1, day, done, 60)})},
            {"full marks", maths,
             Array({Item(amy, "Maths", 100, day, done, 30), Item(amy, "Maths", -1, day, done, 70)})},
            {"unmarked", maths, Array({Item(amy, "Maths", -1, day, done, 50), Item(amy, "Maths", 90, day, done, 0)})},
            {"half", maths, Array({Item(amy, "Maths", 84, day, done, 50), Item(amy, "Maths", 85, day, done, 50)})},
            {"no marker", Progress(amy, "abcMaths"), Array({Item(amy, "Maths", 80, day - 3, open, 10)})},
            {"early marker", Progress(bo, "abQwErTy[GAP]"), Array({Item(bo, "Maths", 80, day - 3, open, 10)})},
        };
        for (const auto& k : cases) {
            Feed(Array({k.progress}), k.items);
            V student;
            V row = app::dash::InsightRow(c, k.progress, student);
            p.Put(std::string(k.name), V(app::Cat(student, "|", row)));
        }
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    const double f = std::stod(r.First("fraction"));
    ASSERT_GT(f, 0.0);
    ASSERT_LT(f, 1.0);
    auto L = [&](const char* mark) { return r.First(std::string("letter ") + mark); };
    const std::string amy = "Amy|     Maths: Amy";
    EXPECT_EQ(r.First("behind"), amy + " is behind by 3 days");
    EXPECT_EQ(r.First("yesterday"), amy + " is behind by 1 days");
    EXPECT_EQ(r.First("tomorrow"), amy + " is ahead by 0 days");
    EXPECT_EQ(r.First("ahead"), amy + " is ahead by 2 days");
    EXPECT_EQ(r.First("on target"), amy + " is right on target");
    EXPECT_EQ(r.First("first open"), amy + " is ahead by 1 days");
    EXPECT_EQ(r.First("average"), amy + " and has a grade average of 85% (" + L("85") + ").");
    EXPECT_EQ(r.First("reachable"), amy + " is behind by 3 days and has a grade average of 60% (" + L("60") +
                                        "). The hightest mark achievable from this point is 84% (" + L("84") + ")");
    EXPECT_EQ(r.First("full marks"), amy + " and has a grade average of 100% (" + L("100") + ").");
    EXPECT_EQ(r.First("unmarked"), amy);
    EXPECT_EQ(r.First("half"), amy + " and has a grade average of 84% (" + L("84") + ").");
    EXPECT_EQ(r.First("no marker"), "Amy|     : Amy");
    EXPECT_EQ(r.First("early marker"), "Bo|     : Bo");
}

// The insight panel's picture: a bold header whenever the student changes (again when a student
// comes back), one row a course, each as long as its text, and the y below the last row; an
// empty list draws nothing and answers the start less 5.
TEST_F(DashboardTest, TheInsightPanelsRowsAndHeaders) {
    Result r = InDashboard([](Probe& p) {
        qf::Ctx c = C();
        TwoStudents();
        const int amy = RowOf("Amy"), bo = RowOf("Bo");
        const double E = app::Num(G(v::event_height_max));
        V panel = Make(app::ob_surface_scrollable);
        Set(panel, {{&v::w, 1400}, {&v::h, 400}, {&v::x, 0}, {&v::y, 0}});
        V progress = Array({Progress(amy, "abcMathsQwErTy[GAP]"), Progress(amy, "abcArtQwErTy[GAP]"),
                            Progress(bo, "abcMathsQwErTy[GAP]"), Progress(amy, "abcBioQwErTy[GAP]")});
        Feed(progress, Array({Item(amy, "Art", 70, 0, Serialised({true}), 10)}));
        V surface = surfaceCreateForTest(c, 1400, 400);
        surfaceSetTargetForTest(c, surface);
        drawClearForTest(c, 0x404040);
        V end;
        for (qf::With w(c, panel); w.next();) end = qf::CallScript(c, &qfl_Script_sc_draw_dashboard_insight, panel, 7);
        surfaceResetTargetForTest(c);
        p.Put("end", end);
        app::bi::draw_set_font(c, G(v::font_main));
        const double H = app::Num(app::bi::string_height(c, "M"));
        p.Put("H", V(H));
        p.Put("E", V(E));
        const int ink = app::Num(G(v::primary_inverse));
        // Headers at 7, 7 + E + 2(H + 5) and below Bo's row; rows between them.
        double y = 7;
        std::string lines;
        for (int k = 0; k < 4; ++k) {
            if (k != 1) {
                lines += "h" + std::to_string(InkedCharacters(c, surface, int(y + 2), 1400, ink)) + " ";
                y += E;
            }
            V student;
            V row = app::dash::InsightRow(c, At(progress, k), student);
            lines += std::to_string(InkedCharacters(c, surface, int(y + 2), 1400, ink)) + "/" +
                     std::to_string(app::Text(row).size()) + " ";
            y += H + 5;
        }
        p.Put("lines", V(lines.c_str()));
        p.Put("below", V(InkedCharacters(c, surface, int(y + 2), 1400, ink)));
        app::bi::surface_free(c, surface);
        Feed(qf::NewArray(), qf::NewArray());
        for (qf::With w(c, panel); w.next();)
            p.Put("empty end", qf::CallScript(c, &qfl_Script_sc_draw_dashboard_insight, panel, 7));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    const double E = std::stod(r.First("E")), H = std::stod(r.First("H"));
    EXPECT_EQ(r.First("end"), Number(7 + 3 * E + 4 * (H + 5) - 5));
    // Every row as long as its own text; the headers Amy, Bo, Amy.
    const std::string maths = "     Maths: Amy", art = "     Art: Amy and has a grade average of 70% (";
    const std::string lines = r.First("lines");
    EXPECT_EQ(lines.substr(0, 3), "h3 ") << lines;
    EXPECT_NE(lines.find(" h2 "), std::string::npos) << lines;
    EXPECT_NE(lines.find("h3 " + std::to_string(std::string("     Bio: Amy").size())), std::string::npos) << lines;
    std::size_t mismatched = 0;
    for (std::size_t at = 0; (at = lines.find('/', at)) != std::string::npos; ++at) {
        const std::size_t from = lines.rfind(' ', at) + 1, to = lines.find(' ', at);
        if (lines.substr(from, at - from) != lines.substr(at + 1, to - at - 1)) ++mismatched;
    }
    EXPECT_EQ(mismatched, 0u) << lines;
    EXPECT_NE(lines.find(" " + std::to_string(maths.size()) + "/"), std::string::npos) << lines;
    EXPECT_NE(lines.find(" " + std::to_string(art.size() + 4) + "/"), std::string::npos) << lines;
    EXPECT_EQ(r.First("below"), "0");
    EXPECT_EQ(r.First("empty end"), "2");
}

// The courses panel: headers when the entry changes (again when it comes back), measured in the
// main font; "January 5, 2024" date texts; a long name wrapping; each row's edit widget at the
// row's right end; a row without a widget; an empty list answering its start.
TEST_F(DashboardTest, TheCoursesPanelsRowsAndWidgets) {
    Result r = InDashboard([](Probe& p) {
        qf::Ctx c = C();
        TwoStudents();
        const int amy = RowOf("Amy"), bo = RowOf("Bo");
        const V jan5 = dateCreate(c, 2024, 1, 5, 0, 0, 0), jun20 = dateCreate(c, 2024, 6, 20, 12, 0, 0),
                dec31 = dateCreate(c, 2025, 12, 31, 0, 0, 0);
        const std::string longName(70, 'n');
        V courses = Array({Array({0, amy, "Biology", jan5, jun20}), Array({0, amy, "Art", dec31, dec31}),
                           Array({0, bo, V(longName.c_str()), jan5, dec31}), Array({0, amy, "Late", jun20, dec31})});
        app::SetOf(V(app::ob_dashboard), v::courses_array, courses);
        // A bold font of another height than the main one, so that the header's advance tells them apart.
        app::bi::draw_set_font(c, G(v::font_main));
        app::SetG(v::font_main_bold, app::Num(app::bi::string_height(c, "M")) == 30 ? 0 : 16);
        V panel = Make(app::ob_surface_scrollable);
        Set(panel, {{&v::w, 600}, {&v::h, 400}, {&v::x, 100}, {&v::y, 50}});
        V editors = qf::NewArray();
        for (int i = 0; i < 3; ++i) {
            V button = Make(app::ob_button);
            Set(button, {{&v::w, 40}, {&v::x, 0}, {&v::y, 0}});
            qf::SetIndex(editors, i, button);
        }
        app::SetOf(panel, v::edit_id, editors);
        // The row without a widget moves no other instance: an element read past the list's end
        // is 0, the number of the account selector's object.
        V bystander = app::bi::instance_exists(c, app::ob_account_selector).truthy() ? V(app::ob_account_selector)
                                                                                     : Make(app::ob_account_selector);
        app::SetOf(bystander, v::x, 7);
        V surface = surfaceCreateForTest(c, 600, 400);
        surfaceSetTargetForTest(c, surface);
        drawClearForTest(c, 0x404040);
        V end;
        for (qf::With w(c, panel); w.next();) end = qf::CallScript(c, &qfl_Script_sc_draw_dashboard_courses, panel, 3);
        surfaceResetTargetForTest(c);
        p.Put("end", end);
        for (int i = 0; i < 4; ++i) p.Put("row " + std::to_string(i), app::dash::CourseRow(c, At(courses, i)));
        std::string places;
        for (int i = 0; i < 3; ++i)
            places += Dump(app::Of(At(editors, i), v::x)) + "," + Dump(app::Of(At(editors, i), v::y)) + " ";
        p.Put("places", V(places.c_str()));
        p.Put("bystander", app::Of(bystander, v::x));
        app::bi::draw_set_font(c, G(v::font_main));
        p.Put("H", app::bi::string_height(c, "M"));
        app::bi::draw_set_font(c, G(v::font_main_bold));
        p.Put("bold H", app::bi::string_height(c, "M"));
        p.Put("E", G(v::event_height_max));
        const int ink = app::Num(G(v::primary_inverse));
        p.Put("header ink", V(InkedCharacters(c, surface, 3 + 2, 600, ink)));
        app::bi::draw_set_font(c, G(v::font_main));
        p.Put("strip",
              V(Hex(PixelOf(c, surface, 5 + 2, int(3 + app::Num(app::bi::string_height(c, "M")) + 4))).c_str()));
        app::bi::surface_free(c, surface);
        // Nothing to list: the start comes back and the widgets stay.
        app::SetOf(At(editors, 0), v::x, 1);
        app::SetOf(V(app::ob_dashboard), v::courses_array, qf::NewArray());
        for (qf::With w(c, panel); w.next();)
            p.Put("empty end", qf::CallScript(c, &qfl_Script_sc_draw_dashboard_courses, panel, 3));
        p.Put("untouched", app::Of(At(editors, 0), v::x));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("row 0"), "Biology (January 5, 2024 - June 20, 2024)");
    EXPECT_EQ(r.First("row 1"), "Art (December 31, 2025 - December 31, 2025)");
    EXPECT_EQ(r.First("row 3"), "Late (June 20, 2024 - December 31, 2025)");
    const double H = std::stod(r.First("H")), E = std::stod(r.First("E"));
    const double h = std::floor(E);
    EXPECT_GT(h + 5, 7.0);                      // the strip probed below lies left of the rows
    EXPECT_NE(H, std::stod(r.First("bold H"))); // so a header measured in the bold font would show
    // Headers: Amy at 3, Bo after two rows, Amy again after Bo's row.
    const double row0 = 3 + H, row1 = row0 + H + 5, bo = row1 + H + 5, row2 = bo + H;
    const double widgetX = 100 + 600 - E - 40 - 10;
    const std::string places = r.First("places");
    EXPECT_EQ(places.substr(0, places.find(' ')), Number(widgetX) + "," + Number(50 + row0)) << places;
    EXPECT_NE(places.find(" " + Number(widgetX) + "," + Number(50 + row1) + " "), std::string::npos) << places;
    EXPECT_NE(places.find(" " + Number(widgetX) + "," + Number(50 + row2) + " "), std::string::npos) << places;
    // The end: below the long row's lines, Amy's second header and the last row.
    const double end = std::stod(r.First("end"));
    const double longHeight = end - row2 - 5 - H - (H + 5);
    EXPECT_GE(longHeight, 2 * H) << "the long name wraps";
    EXPECT_EQ(std::fmod(longHeight, H), 0.0);
    EXPECT_EQ(r.First("bystander"), "7");
    EXPECT_EQ(r.First("header ink"), "3");
    EXPECT_EQ(r.First("strip"), "404040"); // the strip left of the rows stays empty
    EXPECT_EQ(r.First("empty end"), "3");
    EXPECT_EQ(r.First("untouched"), "1");
}

// The details box of the controller's assignment under a panel: gated by the pointer and the
// shown item, 100 wide with no courses box (the text wrapped at 90), as wide as the box when
// there is one; heading, blank line, description and dashed tasks (escapes undone, empty ones
// left out); tinted with the student's colour beside the panel's right edge, level with the
// item's grade field or lifted above the room's bottom; the task names read once per item. (The
// runner draws an outline one pixel up and left of a filled rectangle's corners.)
TEST_F(DashboardTest, TheAssignmentDetailsBox) {
    struct Box {
        V panel, items, fields, surface;
    };
    auto box = std::make_shared<Box>();
    auto draw = [box](int item) {
        qf::Ctx c = C();
        app::SetOf(box->panel, v::item, item);
        surfaceSetTargetForTest(c, box->surface);
        drawClearForTest(c, 0x404040);
        for (qf::With w(c, box->panel); w.next();) qf::CallScript(c, &qfl_Script_sc_draw_dashboard_assignments_end);
        surfaceResetTargetForTest(c);
    };
    auto lines = [box] {
        V rows = app::Of(box->panel, v::line);
        std::string out;
        for (int i = 0; i < qf::Length(rows); ++i) {
            std::string row = app::Text(At(At(rows, i), 0));
            while (!row.empty() && row.back() == ' ') row.pop_back(); // the blank a row broke at
            out += (i ? "|" : "") + row;
        }
        return out;
    };
    auto pixel = [box](double x, double y) { return V(Hex(PixelOf(C(), box->surface, int(x), int(y))).c_str()); };
    std::vector<Scenario> steps;
    steps.push_back(AnnsDashboardSettled());
    steps.push_back(
        {[box] {
             qf::Ctx c = C();
             TwoStudents();
             const int amy = RowOf("Amy"), bo = RowOf("Bo");
             box->items = Array({Item(amy, "Maths", -1, 0, "", 0, "Essay", "Write it",
                                      Serialised({"PlanQwErTy[AND]draft", "", "Check"})),
                                 Item(bo, "Art", -1, 0, "", 0, "Draw", "", Serialised({}))});
             app::SetOf(V(app::ob_dashboard), v::assignments_array, box->items);
             box->panel = Make(app::ob_surface_scrollable);
             Set(box->panel, {{&v::x, 100}, {&v::y, 60}, {&v::w, 500}, {&v::h, 300}, {&v::version, "none"}});
             V near = Make(app::ob_button), low = Make(app::ob_button);
             Set(near, {{&v::y, 200}});
             Set(low, {{&v::y, app::Num(qf::BuiltinGet(c, v::room_height)) - 5}});
             app::SetOf(box->panel, v::grade_id, Array({near, low}));
             box->surface =
                 surfaceCreateForTest(c, qf::BuiltinGet(c, v::room_width), qf::BuiltinGet(c, v::room_height));
             PushMotion(300, 150);
         },
         nullptr,
         [box, draw, lines, pixel](Probe& p) {
             qf::Ctx c = C();
             const double E = app::Num(G(v::event_height_max));
             p.Put("E", V(E));
             p.Put("room height", qf::BuiltinGet(c, v::room_height));
             p.Put("ink", V(Hex(app::Num(G(v::primary_inverse))).c_str()));
             p.Put("tint",
                   V(Hex(app::bi::merge_colour(c, G(v::primary), 0x0000FF, G(v::alpha_highlight)).i32()).c_str()));
             // No courses box: 100 wide.
             draw(0);
             p.Put("narrow lines", V(lines().c_str()));
             p.Put("narrow right edge", pixel(594 + 100, 198 + 7));
             p.Put("narrow past the edge", pixel(594 + 102, 198 + 7));
             // A courses box 400 wide.
             V courses = Make(app::ob_button);
             Set(courses, {{&v::w, 400}});
             app::SetOf(V(app::ob_dashboard), v::courses_id, courses);
             draw(0);
             p.Put("lines", V(lines().c_str()));
             const double bh = std::floor(10 + 5 * E);
             p.Put("left edge", pixel(594, 198 + 7));
             p.Put("before the box", pixel(592, 198 + 7));
             p.Put("inside", pixel(595 + 390, 198 + bh - 3));
             p.Put("bottom edge", pixel(595 + 200, 198 + bh - 1));
             p.Put("below", pixel(595 + 200, 198 + bh + 1));
             // The same item again reads no new task names; another item does, then the first anew.
             V first = At(box->items, 0);
             qf::SetIndex(first, 5, V(Serialised({"New"}).c_str()));
             draw(0);
             p.Put("cached", V(lines().c_str()));
             draw(1);
             p.Put("second", V(lines().c_str()));
             const double room = app::Num(qf::BuiltinGet(c, v::room_height));
             const double top = std::floor(room - std::floor(10 + E) - 10);
             p.Put("second top", pixel(595 + 50, top - 1));
             p.Put("above the second", pixel(595 + 50, top - 3));
             draw(0);
             p.Put("again", V(lines().c_str()));
             // No item shown: nothing drawn, nothing read.
             draw(-1);
             p.Put("no item", pixel(595, 198 + 7));
             p.Put("no item old", app::Of(box->panel, v::item_old));
         },
         2});
    // The pointer off the panel: no box and the cached item kept.
    steps.push_back({[] { PushMotion(50, 20); }, nullptr,
                     [box, draw, pixel](Probe& p) {
                         draw(1);
                         p.Put("outside", pixel(595, 198 + 7));
                         p.Put("outside item old", app::Of(box->panel, v::item_old));
                         app::bi::surface_free(C(), box->surface);
                     },
                     2});
    Launch run = BoxFontRun();
    run.clockSeconds = kDashboardClock;
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("script error"), "<none>");
    const std::string ink = r.First("ink");
    // Wrapped at 90 pixels: nine 10-pixel glyphs a row at most.
    const std::string narrow = r.First("narrow lines");
    EXPECT_NE(narrow, r.First("lines"));
    for (std::size_t from = 0, bar; from <= narrow.size(); from = bar + 1) {
        bar = std::min(narrow.find('|', from), narrow.size());
        EXPECT_LE(bar - from, 9u) << narrow;
    }
    EXPECT_EQ(r.First("narrow right edge"), ink);
    EXPECT_EQ(r.First("narrow past the edge"), "404040");
    EXPECT_EQ(r.First("lines"), "Essay (Maths, Amy)||Write it|- Plan&draft|- Check");
    EXPECT_EQ(r.First("left edge"), ink);
    EXPECT_EQ(r.First("before the box"), "404040");
    EXPECT_TRUE(Near(std::stoi(r.First("inside"), nullptr, 16), std::stoi(r.First("tint"), nullptr, 16), 3))
        << r.First("inside") << " against " << r.First("tint");
    EXPECT_EQ(r.First("bottom edge"), ink);
    EXPECT_EQ(r.First("below"), "404040");
    EXPECT_EQ(r.First("cached"), "Essay (Maths, Amy)||Write it|- Plan&draft|- Check");
    EXPECT_EQ(r.First("second"), "Draw (Art, Bo)");
    EXPECT_EQ(r.First("second top"), ink);
    EXPECT_EQ(r.First("above the second"), "404040");
    EXPECT_EQ(r.First("again"), "Essay (Maths, Amy)||Write it|- New");
    EXPECT_EQ(r.First("no item"), "404040");
    EXPECT_EQ(r.First("no item old"), "0");
    EXPECT_EQ(r.First("outside"), "404040");
    EXPECT_EQ(r.First("outside item old"), "0");
}
