// The dashboard room as a teacher meets it: the students' rows, the first page ("Schedule"), each
// page by a click on its tab, a filter button and a grade typed into a row, with a picture of each
// page kept in the save area (and in QF_TEST_FRAMES when it names a folder).
#include "DashboardFixture.h"
#include "InputScene.h"
#include "WidgetPixels.h"

#include <filesystem>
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
// A click at the point `at` gives: the pointer moved there and pressed, released a frame later.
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
                     nullptr, nullptr, 1});
}
// The filter buttons' titles, "|" between them.
std::string FilterTitles() {
    V buttons = app::Of(V(app::ob_dashboard), v::filter_buttons_array);
    std::string out;
    for (int i = 0; i < qf::Length(buttons); ++i) out += (i ? "|" : "") + app::Text(app::Of(At(buttons, i), v::text));
    return out;
}
void Shot(Probe& p, const std::string& folder, const std::string& name) {
    qf::Ctx c = C();
    const std::string file = "room9_" + name + ".png";
    surfaceSave(c, FrameSurface(c), file.c_str());
    const std::string saved = SaveFile(folder, file);
    if (const char* keep = std::getenv("QF_TEST_FRAMES"); keep && std::filesystem::exists(saved))
        std::filesystem::copy_file(saved, std::string(keep) + "/" + file,
                                   std::filesystem::copy_options::overwrite_existing);
    p.Put(name + " shot", V(saved.c_str()));
}

void Fixture(double D) {
    // Listed newest first by the side panel: Amy, then Dee.
    StudentRecord("Dee", "dee@x.org", 0x40A040);
    StudentRecord("Amy", "amy@x.org", 0x3080E0);
    const std::string none = Serialised({});
    StudentFile(
        "amy@x.org", "c1.course",
        CourseJson("Maths", D - 10,
                   {ItemJson("Essay", 2, 1, Serialised({true, true}), 80, Serialised({"Plan", "Write"}), D, 540, 660),
                    ItemJson("Quiz", 1, 1, Serialised({true, false}), -1, Serialised({"A", "B"}), D - 1),
                    ItemJson("Read", 1, 0, none, -1, none, D + 3)}));
    StudentFile(
        "amy@x.org", "c2.course",
        CourseJson("Art", D - 5, {ItemJson("Draw", 4, 1, Serialised({false}), 91, Serialised({"x"}), D, 700, 800)}));
    StudentFile("amy@x.org", "calendar.events",
                "{\"impactful_events\":{},\"neutral_events\":{\"0\":[" + Number(D) + "," + Number(D) +
                    ",600,690,\"Call\",\"\"]}}");
    StudentFile("dee@x.org", "bio.course",
                CourseJson("Biology", D - 2,
                           {ItemJson("Cells", 3, 1, Serialised({true}), 50, none, D, 560, 620),
                            ItemJson("Plants", 2, 1, Serialised({false}), -1, none, D + 2)}));
    RebuildRows();
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_dashboard)); w.next();) app::bi::event_user(c, 0);
}
} // namespace

TEST_F(DashboardTest, RoomNineShowsEachPageAndTakesAGrade) {
    const std::string folder = m_saveArea;
    std::vector<Scenario> steps;
    steps.push_back({[] {
                         UseAccount("ann@x.org", "pw", false);
                         app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
                         SetRows(qf::NewArray());
                         app::bi::room_goto(C(), app::RoomDashboard);
                     },
                     DashboardSettled, nullptr});
    // The students' files, then the controller's first page: the "Schedule" tab pressed.
    steps.push_back({[] { Fixture(app::Num(G(v::today))); }, [] { return Kind() == "today"; },
                     [](Probe& p) {
                         V panel = Panel();
                         p.Put("today entries", V(qf::Length(app::Of(panel, v::today_array))));
                         p.Put("rows", V(qf::Length(app::Of(V(app::ob_calendar_course_selector), v::list))));
                     },
                     kCeilingSteps, "the today page"});
    steps.push_back({[] { PushMotion(5, 5); }, nullptr, [folder](Probe& p) { Shot(p, folder, "today"); }, 10});
    const std::pair<const qf::Var*, const char*> tabs[] = {{&v::progress_button_id, "progress"},
                                                           {&v::grades_button_id, "grades"},
                                                           {&v::assignments_button_id, "assignments"}};
    for (const auto& [tab, page] : tabs) {
        const qf::Var* field = tab;
        const std::string name = page;
        Click(steps, [field] { return Centre(app::Of(V(app::ob_dashboard), *field)); });
        steps.push_back(
            {[] { PushMotion(5, 5); }, [name] { return Kind() == name; }, nullptr, kCeilingSteps, "a page tab's page"});
        steps.push_back({nullptr, nullptr,
                         [folder, name](Probe& p) {
                             V panel = Panel();
                             p.Put(name + " drawn", V(qf::Length(app::Of(panel, v::area_drawn))));
                             p.Put(name + " content", app::Of(panel, v::surface_total_h));
                             Shot(p, folder, name);
                         },
                         10});
        if (name == "assignments") continue;
        // The pointer on the last course bar or ring: its box beside the pointer, outlined in the
        // course's colour.
        auto point = std::make_shared<std::pair<int, int>>();
        steps.push_back(
            {[point] {
                 V panel = Panel();
                 V area = app::Of(panel, v::area_drawn);
                 V last = At(area, qf::Length(area) - 1);
                 const double px = app::Num(app::Of(panel, v::x)), py = app::Num(app::Of(panel, v::y));
                 if (qf::Length(last) == 5) // a bar: its middle
                     *point = {int(px + (app::Num(At(last, 0)) + app::Num(At(last, 2))) / 2),
                               int(py + (app::Num(At(last, 1)) + app::Num(At(last, 3))) / 2)};
                 else // a ring: on the ring, left of its centre
                     *point = {int(px + app::Num(At(last, 0)) - app::Num(At(last, 2)) * 0.9),
                               int(py + app::Num(At(last, 1)))};
                 PushMotion(point->first, point->second);
             },
             nullptr,
             [name, folder](Probe& p) {
                 qf::Ctx c = C();
                 V panel = Panel();
                 V area = app::Of(panel, v::area_drawn);
                 V last = At(area, qf::Length(area) - 1);
                 const int k = At(last, qf::Length(last) == 5 ? 4 : 3).i32();
                 V colours = app::Of(panel, name == "progress" ? v::progress_color : v::grades_color);
                 // The box's left edge, 10 pixels right of the pointer, a few below its top
                 // (the outline's column is the one on either side of its x).
                 const int mx = int(app::Num(qf::BuiltinGet(c, v::mouse_x)));
                 const int my = int(app::Num(qf::BuiltinGet(c, v::mouse_y)));
                 p.Put(name + " box edge", V(FramePixels(c, {{mx + 9, my + 14}, {mx + 10, my + 14}}).c_str()));
                 p.Put(name + " inside", V(FramePixels(c, {{mx + 12, my + 30}}).c_str()));
                 p.Put(name + " course colour", V(Hex(At(colours, k).i32()).c_str()));
                 Shot(p, folder, name + "_hover");
             },
             10});
    }
    // A filter button: "All" shows every row.
    Click(steps, [] { return Centre(At(app::Of(V(app::ob_dashboard), v::filter_buttons_array), 0)); });
    steps.push_back(
        {nullptr, [] { return app::Text(app::Of(V(app::ob_dashboard), v::filter)) == "all"; },
         [folder](Probe& p) {
             p.Put("all rows", V(qf::Length(app::Of(Panel(), v::assignments_array_filtered))));
             p.Put("titles before the grade", V(FilterTitles().c_str()));
         },
         kCeilingSteps, "the All filter"});
    steps.push_back({nullptr, nullptr, [folder](Probe& p) { Shot(p, folder, "assignments_all"); }, 10});
    // The pointer on the second row: its tooltip.
    steps.push_back({[] {
                         V field = At(app::Of(Panel(), v::assignments_grade_id_array), 1);
                         PushMotion(int(app::Num(app::Of(Panel(), v::x))) + 30, Centre(field).second);
                     },
                     nullptr,
                     [](Probe& p) {
                         V tip = app::Of(Panel(), v::tooltip_array);
                         p.Put("tooltip", V(tip.kind() == VALUE_ARRAY ? app::Text(At(tip, 2)).c_str() : "-1"));
                     },
                     10});
    // A grade typed into the Quiz row's field keeps three digits and ticks the row's box.
    Click(steps, [] { return Centre(At(app::Of(Panel(), v::assignments_grade_id_array), 1)); });
    steps.push_back({nullptr, nullptr,
                     [](Probe& p) {
                         V panel = Panel();
                         V field = At(app::Of(panel, v::assignments_grade_id_array), 1);
                         V box = At(app::Of(panel, v::assignments_completed_id_array), 1);
                         p.Put("after click", app::Cat(app::Of(field, v::text_actual), "|",
                                                       app::bi::string(C(), app::Of(box, v::value))));
                     },
                     2});
    for (const char* digit : {"0", "4", "5", "6"}) {
        const Stroke stroke = Type(digit);
        steps.push_back({[stroke] { StrokeDown(stroke); }, nullptr, nullptr, 1});
        const std::string key = std::string("after ") + digit;
        steps.push_back({[stroke] { StrokeUp(stroke); }, nullptr,
                         [key](Probe& p) {
                             V panel = Panel();
                             V field = At(app::Of(panel, v::assignments_grade_id_array), 1);
                             V box = At(app::Of(panel, v::assignments_completed_id_array), 1);
                             p.Put(key, app::Cat(app::Of(field, v::text_actual), "|",
                                                 app::bi::string(C(), app::Of(box, v::value))));
                         },
                         1});
    }
    steps.push_back({nullptr, nullptr, nullptr, 10});
    steps.push_back({nullptr, nullptr,
                     [folder](Probe& p) {
                         V panel = Panel();
                         V field = At(app::Of(panel, v::assignments_grade_id_array), 1);
                         V box = At(app::Of(panel, v::assignments_completed_id_array), 1);
                         p.Put("typed", app::Of(field, v::text_actual));
                         p.Put("ticked", app::Of(box, v::value));
                         p.Put("entry grade", At(At(app::Of(panel, v::assignments_array), 1), 9));
                         p.Put("titles after the grade", V(FilterTitles().c_str()));
                         p.Put("rows after the grade", V(qf::Length(app::Of(panel, v::assignments_array_filtered))));
                         Shot(p, folder, "assignments_grade");
                     },
                     10});
    Launch run = BoxFontRun();
    run.clockSeconds = kDashboardClock;
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("rows"), "2");
    // Essay, Draw, the call (Amy) and Cells (Dee).
    EXPECT_EQ(r.First("today entries"), "4");
    // Progress: two Overall bars and three course bars; grades: Amy's two course rings (Dee's
    // single ring also has its record).
    EXPECT_EQ(r.First("progress drawn"), "5");
    EXPECT_EQ(r.First("grades drawn"), "3");
    for (const char* page : {"progress", "grades"}) {
        const std::string k = page;
        EXPECT_NE(r.First(k + " box edge").find(r.First(k + " course colour")), std::string::npos) << page;
    }
    EXPECT_EQ(r.First("all rows"), "6");
    EXPECT_EQ(r.First("tooltip"), "Maths");
    EXPECT_EQ(r.First("after click"), "|0");
    // The first digit ticks the box; the fourth does not fit.
    EXPECT_EQ(r.First("after 0"), "0|1");
    EXPECT_EQ(r.First("after 6"), "045|1");
    EXPECT_EQ(r.First("typed"), "045");
    EXPECT_EQ(r.First("ticked"), "1");
    EXPECT_EQ(r.First("entry grade"), "45");
    // The Quiz row counts as marked at once; a grade does not complete its work, so it stays
    // overdue; the rows shown stay.
    EXPECT_EQ(r.First("titles before the grade"),
              "All (6)|Not marked (3)|Marked (3)|Overdue (1)|Needs Marking (1)");
    EXPECT_EQ(r.First("titles after the grade"), "All (6)|Not marked (2)|Marked (4)|Overdue (1)|Needs Marking (1)");
    EXPECT_EQ(r.First("rows after the grade"), "6");
}

// The title bands of the "today" and "assignments" pages in both themes: the title's ink stands
// out against the band's accent fill (a contrast of 3 or more), for the default accent and a red
// one. The dark theme's background colour, near black, did not on either.
TEST_F(DashboardTest, TheTitlesReadOnTheirBandsInBothThemes) {
    const std::string folder = m_saveArea;
    struct Theme {
        const char* name;
        bool dark;
        int hue; // of the accent; -1 keeps the planner's
    };
    for (const Theme theme : {Theme{"light", false, -1}, Theme{"dark", true, -1}, Theme{"light_red", false, 0},
                              Theme{"dark_red", true, 0}}) {
        SCOPED_TRACE(theme.name);
        std::vector<Scenario> steps;
        steps.push_back({[theme] {
                             qf::Ctx c = C();
                             app::SetG(v::dark_mode, theme.dark);
                             if (theme.hue >= 0) app::SetG(v::accent, app::bi::make_color_hsv(c, theme.hue, 150, 95));
                             qf::CallScript(c, &qfl_Script_sc_dark_mode);
                             UseAccount("ann@x.org", "pw", false);
                             app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_persistent_events);
                             SetRows(qf::NewArray());
                             app::bi::room_goto(c, app::RoomDashboard);
                         },
                         DashboardSettled, nullptr});
        steps.push_back({[] { Fixture(app::Num(G(v::today))); }, [] { return Kind() == "today"; }, nullptr,
                         kCeilingSteps, "the today page"});
        auto probe = [folder, theme](const std::string& page) {
            return [folder, theme, page](Probe& p) {
                qf::Ctx c = C();
                const V panel = Panel();
                const int W = int(app::Num(qf::BuiltinGet(c, v::room_width)));
                const double x = app::Num(app::Of(panel, v::x)), y = app::Num(app::Of(panel, v::y));
                const double h = app::Num(app::Of(panel, v::header_h));
                const int cx = int(std::floor(x + (W - x) / 2)), top = int(std::ceil(y - h)) + 1;
                const int fill = PixelOf(c, FrameSurface(c), W - 3, int(y - h / 2));
                const int ink = InkOn(c, FrameSurface(c), cx - 40, top, 80, int(h) - 2, fill);
                p.Put(page + " fill", V(fill));
                p.Put(page + " accent", G(v::accent));
                p.Put(page + " contrast", V(Contrast(ink, fill)));
                Shot(p, folder, std::string("title_") + theme.name + "_" + page);
            };
        };
        steps.push_back({[] { PushMotion(5, 5); }, nullptr, probe("today"), 10});
        Click(steps, [] { return Centre(app::Of(V(app::ob_dashboard), v::assignments_button_id)); });
        steps.push_back({[] { PushMotion(5, 5); }, [] { return Kind() == "assignments"; }, nullptr, kCeilingSteps,
                         "the assignments page"});
        steps.push_back({nullptr, nullptr, probe("assignments"), 10});
        // The planner's own fonts: the pictures kept are the screens a user sees.
        Launch run = NewRun();
        run.clockSeconds = kDashboardClock;
        run.hook = Play(steps);
        Result r = RunPlanner(run);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.First("gave up"), "<none>");
        for (const char* page : {"today", "assignments"}) {
            const std::string key = page;
            // The band is drawn in the accent colour, and its title reads on it.
            EXPECT_TRUE(Near(std::stoi(r.First(key + " fill")), std::stoi(r.First(key + " accent")), 2))
                << page << ": " << r.First(key + " fill") << " " << r.First(key + " accent");
            EXPECT_GE(std::stod(r.First(key + " contrast")), 3.0) << page;
        }
    }
}

// A grade typed into a row's field is taken as typed or refused with a word: what the field
// cannot take (a point, a minus sign, a letter, a fourth digit, a number over 100, a paste holding
// any of them, a letter typed over a selected grade) leaves the field and the grade sent as they
// were and shows the refusal; a whole number from 0 to 100 is sent as typed. The student's course
// file holds what the field shows.
TEST_F(DashboardTest, AGradeIsTakenAsTypedOrRefusedWithAWord) {
    struct Case {
        const char* name;
        int row;           // 0 Essay (graded 80), 1 Quiz (no grade)
        const char* start; // the field's text (selected whole when `selected`)
        bool selected;
        const char* paste; // a clipboard pasted with Ctrl+V instead of `keys`
        std::vector<const char*> keys;
        std::vector<const char*> after; // the field's text after each stroke, "!" behind it when refused
        const char* sent;               // the row's grade and the file's at the end
    };
    const std::vector<Case> cases = {
        {"a point", 1, "", false, nullptr, {"7", ".", "5"}, {"7", "7!", "75"}, "75"},
        {"a point and a fourth digit", 1, "", false, nullptr, {"8", "8", ".", "5"}, {"8", "88", "88!", "88!"}, "88"},
        {"a minus sign", 1, "", false, nullptr, {"-", "5"}, {"!", "5"}, "5"},
        {"over 100", 1, "", false, nullptr, {"2", "5", "0"}, {"2", "25", "25!"}, "25"},
        {"letters", 1, "", false, nullptr, {"a", "b", "c"}, {"!", "!", "!"}, "-1"},
        {"a pasted decimal", 1, "", false, "7.5", {}, {"!"}, "-1"},
        {"a letter over a selected grade", 0, "80", true, nullptr, {"x"}, {"80!"}, "80"},
        {"a whole grade over a selected one", 0, "80", true, nullptr, {"9", "2"}, {"9", "92"}, "92"},
        {"one hundred", 1, "", false, nullptr, {"1", "0", "0"}, {"1", "10", "100"}, "100"},
    };
    std::vector<Scenario> steps;
    steps.push_back({[] {
                         UseAccount("ann@x.org", "pw", false);
                         app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
                         SetRows(qf::NewArray());
                         app::bi::room_goto(C(), app::RoomDashboard);
                     },
                     DashboardSettled, nullptr});
    steps.push_back({[] { Fixture(app::Num(G(v::today))); }, [] { return Kind() == "today"; }, nullptr, kCeilingSteps,
                     "the today page"});
    Click(steps, [] { return Centre(app::Of(V(app::ob_dashboard), v::assignments_button_id)); });
    steps.push_back({[] { PushMotion(5, 5); }, [] { return Kind() == "assignments"; }, nullptr, kCeilingSteps,
                     "the assignments page"});
    Click(steps, [] { return Centre(At(app::Of(V(app::ob_dashboard), v::filter_buttons_array), 0)); });
    steps.push_back({nullptr, [] { return app::Text(app::Of(V(app::ob_dashboard), v::filter)) == "all"; }, nullptr,
                     kCeilingSteps, "the All filter"});
    steps.push_back({nullptr, nullptr, nullptr, 5});
    auto field = [](int row) { return At(app::Of(Panel(), v::assignments_grade_id_array), row); };
    // The grade the row's course file holds: amy's c1.course, item `row`, slot 9.
    auto filed = [](int row) {
        qf::Ctx c = C();
        V handle = app::bi::file_text_open_read(c, InFolder("amy@x.org", "c1.course"));
        V doc = app::bi::json_decode(c, app::bi::file_text_read_string(c, handle));
        app::bi::file_text_close(c, handle);
        V item =
            app::bi::ds_map_find_value(c, app::bi::ds_map_find_value(c, doc, "content"), std::to_string(row).c_str());
        const std::string grade = Number(app::Num(app::bi::ds_list_find_value(c, item, 9)));
        app::bi::ds_map_destroy(c, doc);
        return grade;
    };
    for (const Case& k : cases) {
        const std::string name = k.name;
        steps.push_back({[k, field] {
                             // One field takes the keys, as after a click on it.
                             const V fields = app::Of(Panel(), v::assignments_grade_id_array);
                             for (int i = 0; i < qf::Length(fields); ++i)
                                 if (app::bi::instance_exists(C(), At(fields, i)).truthy())
                                     app::SetOf(At(fields, i), v::active, false);
                             V f = field(k.row);
                             app::SetOf(f, v::text_actual, k.start);
                             const int n = int(std::string(k.start).size());
                             app::SetOf(f, v::cursor_position_1, k.selected ? 0 : n);
                             app::SetOf(f, v::cursor_position_2, n);
                             app::SetOf(f, v::active, true);
                             app::SetOf(f, v::update, true);
                             // Sent as an edit: the row and the file start from the field's grade.
                             app::SetOf(f, v::change, true);
                             if (k.paste) SDL_SetClipboardText(k.paste);
                         },
                         nullptr, nullptr, 2});
        std::vector<Stroke> strokes;
        for (const char* key : k.keys) strokes.push_back(Type(key));
        if (k.paste) strokes.push_back(Press(kKeyV, false, true));
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            const Stroke stroke = strokes[i];
            const std::string key = name + " " + std::to_string(i);
            steps.push_back({[stroke] {
                                 app::SetOf(V(app::ob_persistent), v::notification_text, "");
                                 StrokeDown(stroke);
                             },
                             nullptr, nullptr, 1});
            steps.push_back(
                {[stroke] { StrokeUp(stroke); }, nullptr,
                 [key, k, field](Probe& p) {
                     const std::string told = app::Text(app::Of(V(app::ob_persistent), v::notification_text));
                     p.Put(key,
                           V((app::Text(app::Of(field(k.row), v::text_actual)) + (told.empty() ? "" : "!")).c_str()));
                     if (!told.empty()) p.Put("told", V(told.c_str()));
                 },
                 2});
        }
        steps.push_back({nullptr, nullptr,
                         [name, k, filed](Probe& p) {
                             p.Put(name + " sent", At(At(app::Of(Panel(), v::assignments_array), k.row), 9));
                             p.Put(name + " filed", V(filed(k.row).c_str()));
                         },
                         2});
    }
    Launch run = BoxFontRun();
    run.clockSeconds = kDashboardClock;
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("told"), "A grade is a whole number from 0 to 100");
    for (const Case& k : cases) {
        const std::string name = k.name;
        for (std::size_t i = 0; i < k.after.size(); ++i)
            EXPECT_EQ(r.First(name + " " + std::to_string(i)), k.after[i]) << name << ", stroke " << i;
        EXPECT_EQ(r.First(name + " sent"), k.sent) << name;
        EXPECT_EQ(r.First(name + " filed"), k.sent) << name;
    }
}
