// The dashboard's data scripts over the folders of a teacher's students: the students' known
// colours, the today, progress, grades and assignments pages' arrays, the filter titles and the
// page builder's panel, buttons and default filter; damaged, missing and unreadable files.
#include "DashboardFixture.h"
#include "WidgetPixels.h"

// This file's helpers keep names of their own when the file shares a unit with others.
namespace dashboard_data_tests {

using namespace planner_test;

namespace {
// Amy's files: two courses, a calendar, a feed and preferences; Bo is hidden; Cy has no folder;
// Dee has a course beside a damaged one, one that is no map and one the disk lacks.
void Students(double D) {
    // The side panel lists the students in the runtime's instance order, the newest first: made
    // from the last to the first, they are listed Amy, Bo, Cy, Dee.
    StudentRecord("Dee", "dee@x.org", 400);
    StudentRecord("Cy", "cy@x.org", 300);
    StudentRecord("Bo", "bo@x.org", 200, false);
    StudentRecord("Amy", "amy@x.org", 100);
    const std::string done2 = Serialised({true, true}), half = Serialised({true, false}), none = Serialised({});
    StudentFile("amy@x.org", "ccs.info",
                "{\"order\":[\"c1\",\"cal\",\"QwErTy[AND]x\",\"c2\"],\"colors\":[111,222,333],\"visible\":[1]}");
    StudentFile("amy@x.org", "c1.course",
                CourseJson("MathsQwErTy[AND]Co", D - 10,
                           {ItemJson("Essay", 2, 1, done2, 80, Serialised({"Plan", "Write"}), D, 540, 600),
                            ItemJson("Quiz", 1, 1, half, -1, Serialised({"A", "B", "C"}), D - 1),
                            ItemJson("Read", 1, 0, none, -1, none, D + 1)}));
    StudentFile("amy@x.org", "c2.course",
                CourseJson("Art", D - 5, {ItemJson("Draw", 4, 1, Serialised({false}), 91, Serialised({"x"}), D)}));
    StudentFile("amy@x.org", "calendar.events",
                "{\"impactful_events\":{\"0\":[" + Number(D - 1) + "," + Number(D + 1) +
                    ",600,700,\"Trip\",\"Bus\"]},\"neutral_events\":{\"0\":[" + Number(D) + "," + Number(D) +
                    ",480,510,\"Call\",\"\"],\"1\":[" + Number(D + 1) + "," + Number(D + 1) + ",0,0,\"Later\",\"\"]}}");
    StudentFile("amy@x.org", "g_club.ics",
                "BEGIN:VCALENDAR\r\nX-WR-CALNAME:Club\r\nX-WR-TIMEZONE:America/New_York\r\n"
                "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20260305\r\nDTEND;VALUE=DATE:20260306\r\nSUMMARY:Fair\r\n"
                "END:VEVENT\r\n"
                "BEGIN:VEVENT\r\nDTSTART:20260306T020000Z\r\nDTEND:20260306T030000Z\r\nSUMMARY:Late\r\n"
                "DESCRIPTION:one\\ntwo\r\nEND:VEVENT\r\n"
                "BEGIN:VEVENT\r\nDTSTART:20260310T100000Z\r\nDTEND:20260310T110000Z\r\nSUMMARY:Next week\r\n"
                "END:VEVENT\r\nEND:VCALENDAR\r\n");
    StudentPreferences("amy@x.org",
                       "{\"time\":[true,false,false,false,false,false,true,480,900,30],\"breaks\":[720,750]}");
    StudentFile("bo@x.org", "b.course", CourseJson("Hidden", D, {ItemJson("No", 1, 1, none, 70, none, D)}));
    StudentFile("dee@x.org", "bad.course", "not json at all");
    StudentFile("dee@x.org", "list.course", "[1,2]");
    ListedOnly("dee@x.org", "gone.course");
    StudentFile("dee@x.org", "good.course",
                CourseJson("Bio", D - 2, {ItemJson("Cells", 3, 1, Serialised({true}), 50, none, D)}));
    StudentFile("dee@x.org", "notes.txt", "ignored");
    // A preferences "time" list too short, with a text where a number belongs: the rest is taken.
    StudentPreferences("dee@x.org", "{\"time\":[false,\"x\"],\"breaks\":[]}");
    RebuildRows();
}

V Panel() {
    return Make(app::ob_surface_scrollable);
}
void InPanel(const V& panel, CompiledScript script) {
    qf::Ctx c = C();
    for (qf::With w(c, panel); w.next();) qf::CallScript(c, script);
}
} // namespace

TEST_F(DashboardTest, TheDataScriptsReadTheShownStudentsFiles) {
    Result r = InDashboard([](Probe& p) {
        qf::Ctx c = C();
        const double D = app::Num(G(v::today));
        p.Put("today", V(D));
        app::SetOf(V(app::ob_dashboard), v::date_showing, D);
        Students(D);
        p.Put("rows", V(qf::Length(app::Of(V(app::ob_calendar_course_selector), v::list))));
        for (qf::With w(c, V(app::ob_dashboard)); w.next();) qf::CallScript(c, &qfl_Script_sc_dashboard_known_colors);
        p.Put("known", V(Dump(app::Of(V(app::ob_dashboard), v::known_colors)).c_str()));
        V panel = Panel();
        InPanel(panel, &qfl_Script_sc_dashboard_today_data);
        V today = app::Of(panel, v::today_array);
        p.Put("today count", V(qf::Length(today)));
        for (int i = 0; i < qf::Length(today); ++i) {
            V e = At(today, i);
            std::string line;
            for (int k = 0; k < qf::Length(e); ++k)
                line += (k ? "|" : "") + (k == 5 ? ListDump(At(e, k), D) : Dump(At(e, k), D));
            p.Put("today " + std::to_string(i), V(line.c_str()));
        }
        p.Put("settings", V(Dump(app::Of(panel, v::settings_array)).c_str()));
        // The second run frees the first's lists: as many lists live after it as before.
        auto liveLists = [&c] {
            int n = 0;
            for (int id = 0; id < 4000; ++id) n += app::bi::ds_exists(c, id, 2).truthy() ? 1 : 0;
            return n;
        };
        const int before = liveLists();
        InPanel(panel, &qfl_Script_sc_dashboard_today_data);
        p.Put("lists added", V(liveLists() - before));
        p.Put("today count again", V(qf::Length(app::Of(panel, v::today_array))));
        InPanel(panel, &qfl_Script_sc_dashboard_progress_data);
        for (const qf::Var* field : {&v::progress_array, &v::progress_start, &v::progress_end, &v::progress_color})
            p.Put(std::string("progress ") + field->name, V(Dump(app::Of(panel, *field), D).c_str()));
        InPanel(panel, &qfl_Script_sc_dashboard_grades_data);
        for (const qf::Var* field : {&v::grades_array, &v::grades_count, &v::grades_username, &v::grades_name,
                                     &v::grades_course_name, &v::grades_color})
            p.Put(std::string("grades ") + field->name, V(Dump(app::Of(panel, *field)).c_str()));
        InPanel(panel, &qfl_Script_sc_dashboard_assignments_data);
        V entries = app::Of(panel, v::assignments_array);
        // No widget until a row is shown; one pass over a panel tall enough for every row makes
        // them all.
        auto made = [&] {
            int n = 0;
            for (const qf::Var* f : {&v::assignments_grade_id_array, &v::assignments_completed_id_array})
                for (int i = 0; i < qf::Length(app::Of(panel, *f)); ++i)
                    n += app::bi::instance_exists(c, At(app::Of(panel, *f), i)).truthy() ? 1 : 0;
            return n;
        };
        p.Put("widgets before a pass", V(made()));
        Set(panel, {{&v::w, 600}, {&v::h, 2000}});
        app::SetOf(panel, v::assignments_array_filtered, entries);
        V surface = surfaceCreateForTest(c, 600, 400);
        surfaceSetTargetForTest(c, surface);
        for (qf::With w(c, panel); w.next();) qf::CallScript(c, &qfl_Script_sc_draw_dashboard_assignments, panel, 0);
        surfaceResetTargetForTest(c);
        app::bi::surface_free(c, surface);
        p.Put("widgets after a pass", V(made()));
        for (int i = 0; i < qf::Length(entries); ++i) {
            V e = At(entries, i);
            std::string line;
            for (int k = 0; k < 11; ++k) line += (k ? "|" : "") + Dump(At(e, k), D);
            p.Put("assignment " + std::to_string(i), V(line.c_str()));
            p.Put("assignment item " + std::to_string(i), V(ListDump(At(e, 11), D).c_str()));
            V field = At(app::Of(panel, v::assignments_grade_id_array), i);
            V box = At(app::Of(panel, v::assignments_completed_id_array), i);
            p.Put("widgets " + std::to_string(i),
                  app::Cat(app::Of(field, v::text_actual), "|", app::bi::string(c, app::Of(field, v::disabled)), "|",
                           app::Of(field, v::course_file), "|",
                           app::bi::string(c, app::Of(field, v::course_event_index)), "|",
                           app::bi::string(c, app::Of(box, v::value)), "|", app::Of(box, v::text)));
        }
        p.Put("assignment colours", V(Dump(app::Of(panel, v::assignments_color)).c_str()));
        // A second run destroys the first's widgets: one field and one checkbox per entry.
        V oldFields = app::Of(panel, v::assignments_grade_id_array);
        V oldBoxes = app::Of(panel, v::assignments_completed_id_array);
        const int listsBefore = liveLists();
        InPanel(panel, &qfl_Script_sc_dashboard_assignments_data);
        p.Put("assignment lists added", V(liveLists() - listsBefore));
        int left = 0;
        for (int i = 0; i < qf::Length(oldFields); ++i)
            left += (app::bi::instance_exists(c, At(oldFields, i)).truthy() ? 1 : 0) +
                    (app::bi::instance_exists(c, At(oldBoxes, i)).truthy() ? 1 : 0);
        p.Put("old widgets", V(left));
        p.Put("fields", V(qf::Length(app::Of(panel, v::assignments_grade_id_array))));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    const std::string a = "amy@x.org\\", d = "dee@x.org\\";
    EXPECT_EQ(r.First("rows"), "4");
    // Hidden Bo and folderless Cy give nothing; the un-escaped id keys its bare path; Amy's fourth
    // entry has no colour at its index and gives none.
    EXPECT_EQ(r.First("known"), "[[" + a + "c1.course 111] [" + a + "cal 222] [" + a + "&x 333]]");
    EXPECT_EQ(r.First("today count"), "7");
    const std::string first = r.First("today 0");
    EXPECT_EQ(first.rfind("0|" + a + "c1.course|Maths&Co|111|0|Essay,,2,0,1,", 0), 0u) << first;
    EXPECT_NE(first.find(",80,"), std::string::npos) << first;
    EXPECT_NE(first.find(",D+0,540,600|[Plan Write]|[true true]"), std::string::npos) << first;
    EXPECT_EQ(r.First("today 1").substr(0, r.First("today 1").find("|Draw")), "0|" + a + "c2.course|Art|100|0");
    EXPECT_NE(r.First("today 1").find("|[x]|[false]"), std::string::npos) << r.First("today 1");
    EXPECT_EQ(r.First("today 2").rfind("0|" + a + "calendar.events|impactful_events|", 0), 0u) << r.First("today 2");
    EXPECT_NE(r.First("today 2").find("|1|D-1,D+1,600,700,Trip,Bus"), std::string::npos) << r.First("today 2");
    EXPECT_NE(r.First("today 3").find("neutral_events"), std::string::npos) << r.First("today 3");
    EXPECT_NE(r.First("today 3").find("|1|D+0,D+0,480,510,Call,"), std::string::npos) << r.First("today 3");
    // The feed: an all-day event ends on its day at 23:59; 02:00Z on 6 March in New York is 21:00
    // on the 5th (1260, wrapped by 1440).
    EXPECT_EQ(r.First("today 4").rfind("0|" + a + "g_club.ics|Club|", 0), 0u) << r.First("today 4");
    EXPECT_NE(r.First("today 4").find("|2|D+0,D+0,0,1439,Fair,"), std::string::npos) << r.First("today 4");
    EXPECT_NE(r.First("today 5").find("|2|D+0,D+0,1260,1320,Late,one\\ntwo"), std::string::npos) << r.First("today 5");
    // Dee: the damaged files are left out, the course after them is read.
    EXPECT_EQ(r.First("today 6").rfind("3|" + d + "good.course|Bio|400|0|", 0), 0u) << r.First("today 6");
    // The flags as the file holds them; where Dee's list has no number the default stays.
    EXPECT_EQ(r.First("settings"), "[[0 [720 750] [1 0 0 0 0 0 1] 480 900] "
                                   "[3 [] [0 false false false false false true] 540 960]]");
    EXPECT_EQ(r.First("lists added"), "0");
    EXPECT_EQ(r.First("today count again"), "7");
    // Progress: Essay done, Quiz not (the first unfinished: fully done 0), Read done (no ticks).
    EXPECT_EQ(r.First("progress progress_array"), "[[Maths&Co 0 0.75 0 D+2 0.75] [Art 0 0 0 0 1] [Bio 3 1 D+1 D+1 1]]");
    EXPECT_EQ(r.First("progress progress_start"), "[D-10 D-5 D-2]");
    EXPECT_EQ(r.First("progress progress_end"), "[D+2 D+1 D+1]");
    EXPECT_EQ(r.First("progress progress_color"), "[111 100 400]");
    EXPECT_EQ(r.First("grades grades_array"), "[80 91 50]");
    EXPECT_EQ(r.First("grades grades_count"), "[[1 2] [1 1] [1 1]]");
    EXPECT_EQ(r.First("grades grades_username"), "[amy@x.org amy@x.org dee@x.org]");
    EXPECT_EQ(r.First("grades grades_name"), "[Amy Amy Dee]");
    EXPECT_EQ(r.First("grades grades_course_name"), "[Maths&Co Art Bio]");
    EXPECT_EQ(r.First("grades grades_color"), "[111 100 400]");
    EXPECT_EQ(r.First("assignment 0"), "0|0|c1|Maths&Co|0|Essay|true|false|true|80|D+0");
    EXPECT_EQ(r.First("assignment 1"), "1|0|c1|Maths&Co|1|Quiz|false|true|true|-1|D-1");
    EXPECT_EQ(r.First("assignment 2"), "2|0|c1|Maths&Co|2|Read|true|false|false|-1|D+1");
    EXPECT_EQ(r.First("assignment 3"), "3|0|c2|Art|0|Draw|false|false|true|91|D+0");
    EXPECT_EQ(r.First("assignment 4"), "4|3|good|Bio|0|Cells|true|false|true|50|D+0");
    EXPECT_EQ(r.First("widgets 0"), "80|0|" + a + "c1.course|0|1|Completed");
    EXPECT_EQ(r.First("widgets 1"), "|0|" + a + "c1.course|1|0|Completed");
    // Read has no open task but no grade either: its box says whether a grade was given.
    EXPECT_EQ(r.First("widgets 2"), "|1|" + a + "c1.course|2|0|Completed");
    EXPECT_EQ(r.First("widgets 4"), "50|0|" + d + "good.course|0|1|Completed");
    // Each entry holds its item whole, live after its document is gone; a second run frees them
    // (as many lists live after it as before).
    EXPECT_EQ(r.First("assignment item 0").rfind("Essay,,2,0,1,", 0), 0u) << r.First("assignment item 0");
    EXPECT_NE(r.First("assignment item 0").find(",0,0,0,80,"), std::string::npos) << r.First("assignment item 0");
    EXPECT_EQ(r.First("assignment item 4").rfind("Cells,,3,0,1,", 0), 0u) << r.First("assignment item 4");
    EXPECT_EQ(r.First("assignment lists added"), "0");
    EXPECT_EQ(r.First("assignment colours"), "[111 111 111 100 400]");
    EXPECT_EQ(r.First("widgets before a pass"), "0");
    EXPECT_EQ(r.First("widgets after a pass"), "10");
    EXPECT_EQ(r.First("old widgets"), "0");
    EXPECT_EQ(r.First("fields"), "5");
}

// Each page as the builder makes it: the panel's kind and header, the page's buttons, the
// information icon, the old panel gone first; the assignments page's default filter and a filter
// chosen earlier kept.
TEST_F(DashboardTest, ThePageBuilderMakesEachPage) {
    Result r = InDashboard([](Probe& p) {
        qf::Ctx c = C();
        const double D = app::Num(G(v::today));
        app::SetOf(V(app::ob_dashboard), v::date_showing, D);
        Students(D);
        for (qf::With w(c, V(app::ob_dashboard)); w.next();) {
            app::bi::event_user(c, 0);
            const char* pages[] = {"today", "grades", "progress", "assignments", "bogus", "assignments"};
            for (int step = 0; step < 6; ++step) {
                const char* page = pages[step];
                if (step == 4) app::M(c, v::filter) = "marked";
                V old = app::M(c, v::surface_scrollable_id);
                qf::CallScript(c, &qfl_Script_sc_change_dashboard_view, page);
                V panel = app::M(c, v::surface_scrollable_id);
                const std::string k = std::string(page) + (step == 5 ? " again" : "");
                if (step == 0) p.Put("today width", app::Of(At(app::M(c, v::navigation_buttons_array), 0), v::w));
                p.Put(k + " old gone", V(!app::bi::instance_exists(c, old).truthy()));
                p.Put(k + " panel",
                      app::Cat(app::Of(panel, v::version), "|", app::bi::string(c, app::Of(panel, v::header_visible)),
                               "|", app::Of(panel, v::header_text), "|",
                               app::bi::string(c, app::Of(panel, v::border_visible))));
                std::string buttons;
                for (const qf::Var* field : {&v::navigation_buttons_array, &v::filter_buttons_array}) {
                    V list = app::M(c, *field);
                    for (int i = 0; i < qf::Length(list); ++i) {
                        V b = At(list, i);
                        buttons += app::Text(app::Cat(app::Of(b, v::version), ":", app::Of(b, v::text), ":",
                                                      app::bi::string(c, app::Of(b, v::pressed)), " "));
                    }
                }
                p.Put(k + " buttons", V(buttons.c_str()));
                V info = app::M(c, v::dashboard_info_id);
                p.Put(k + " info", app::Cat(app::bi::string(c, app::Of(info, v::disabled)), "|",
                                            app::bi::string(c, app::Of(info, v::w))));
                p.Put(k + " filter", app::M(c, v::filter));
            }
        }
        p.Put("emax", G(v::event_height_max));
        p.Put("emin", G(v::event_height_min));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("script error"), "<none>");
    const double emax = std::stod(r.First("emax"));
    EXPECT_EQ(r.First("today panel"), "today|0||0");
    EXPECT_EQ(r.First("today buttons"), "today:Today:0 backward::0 forward::0 ");
    EXPECT_EQ(r.First("today info"), "1|" + Number(emax * 15));
    EXPECT_EQ(r.First("grades panel"), "grades|1|Grades|0");
    EXPECT_EQ(r.First("grades buttons"), "");
    EXPECT_EQ(r.First("progress panel"), "progress|1|Progress Timeline|0");
    EXPECT_EQ(r.First("progress info"), "0|" + Number(emax * 20));
    EXPECT_EQ(r.First("assignments panel"), "assignments|0||0");
    // One item needs marking: the page opens on it.
    EXPECT_EQ(r.First("assignments buttons"), "all:All (5):0 not_marked:Not marked (2):0 marked:Marked (3):0 "
                                              "overdue:Overdue (1):0 needs_marking:Needs Marking (1):1 ");
    EXPECT_EQ(r.First("assignments filter"), "needs_marking");
    EXPECT_EQ(r.First("bogus panel"), "bogus|1||0");
    EXPECT_EQ(r.First("bogus buttons"), "");
    EXPECT_EQ(r.First("assignments again filter"), "marked");
    EXPECT_EQ(r.First("assignments again buttons"), "all:All (5):0 not_marked:Not marked (2):0 marked:Marked (3):1 "
                                                    "overdue:Overdue (1):0 needs_marking:Needs Marking (1):0 ");
    for (const char* page : {"today", "grades", "progress", "assignments", "bogus", "assignments again"})
        EXPECT_EQ(r.First(std::string(page) + " old gone"), "1") << page;
    // "Today" in the box button font (10 pixels a letter) and three small row heights.
    EXPECT_EQ(r.First("today width"), Number(50 + 3 * std::stod(r.First("emin"))));
}

// A feed's events are named by the calendar name read before each of them: none before the
// first name, then each name from its line on; each event takes the known colour of its own name.
TEST_F(DashboardTest, AFeedsEventsTakeTheCalendarNameReadBeforeThem) {
    Result r = InDashboard([](Probe& p) {
        qf::Ctx c = C();
        const double D = app::Num(G(v::today));
        app::SetOf(V(app::ob_dashboard), v::date_showing, D);
        StudentRecord("Amy", "amy@x.org", 100);
        StudentFile("amy@x.org", "ccs.info", "{\"order\":[\"One\",\"g_Two\"],\"colors\":[444,555]}");
        const std::string day = "DTSTART;VALUE=DATE:20260305\r\nDTEND;VALUE=DATE:20260306\r\n";
        StudentFile("amy@x.org", "g_feed.ics",
                    "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" + day + "SUMMARY:Early\r\nEND:VEVENT\r\n" +
                        "X-WR-CALNAME:One\r\nBEGIN:VEVENT\r\n" + day + "SUMMARY:Middle\r\nEND:VEVENT\r\n" +
                        "X-WR-CALNAME:Two\r\nBEGIN:VEVENT\r\n" + day + "SUMMARY:Late\r\nEND:VEVENT\r\n" +
                        "END:VCALENDAR\r\n");
        RebuildRows();
        for (qf::With w(c, V(app::ob_dashboard)); w.next();) qf::CallScript(c, &qfl_Script_sc_dashboard_known_colors);
        V panel = Panel();
        InPanel(panel, &qfl_Script_sc_dashboard_today_data);
        V today = app::Of(panel, v::today_array);
        std::string events;
        for (int i = 0; i < qf::Length(today); ++i) {
            V e = At(today, i);
            events += app::Text(app::Cat(app::bi::ds_list_find_value(c, At(e, 5), 4), ":", At(e, 2), ":",
                                         app::bi::string(c, At(e, 3)), " "));
        }
        p.Put("events", V(events.c_str()));
        p.Put("accent", app::bi::string(c, G(v::accent)));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("events"), "Early::" + r.First("accent") + " Middle:One:444 Late:Two:555 ");
}

// Files that are not JSON, empty or cut short, lists where maps belong and values that are not
// numbers give neutral results: the damaged file is left out, the readable ones are read, and
// every page draws, also on a panel of no size.
TEST_F(DashboardTest, DamagedFilesGiveNeutralPages) {
    Result r = InDashboard([](Probe& p) {
        qf::Ctx c = C();
        const double D = app::Num(G(v::today));
        app::SetOf(V(app::ob_dashboard), v::date_showing, D);
        StudentRecord("Eve", "eve@x.org", 500);
        const char* f = "eve@x.org";
        StudentFile(f, "ccs.info", "{\"order\":{\"a\":1},\"colors\":[1]}");
        StudentFile(f, "empty.course", "");
        StudentFile(f, "cut.course", "{\"settings\":{\"main\":[\"X\",0,");
        StudentFile(f, "maps.course", "{\"settings\":[1,2],\"content\":[1]}");
        StudentFile(f, "list.course", "{\"settings\":{\"main\":[\"L\",0," + Number(D) + "]},\"content\":[[1,2]]}");
        StudentFile(f, "items.course",
                    "{\"settings\":{\"main\":[\"I\",0," + Number(D) +
                        "]},\"content\":{\"0\":\"x\",\"1\":{\"a\":1},\"2\":[\"n\",\"\",\"two\",0,\"w\",7,0,0,0,"
                        "\"g\",[1],\"day\",\"a\",\"b\"]}}");
        // Rows whose days are texts are left out; a row of the day whose times are texts is kept.
        StudentFile(f, "calendar.events",
                    "{\"impactful_events\":[1,2],\"neutral_events\":{\"0\":\"row\",\"1\":[" + Number(D) +
                        ",\"\"],\"2\":[\"\"," + Number(D) + "],\"3\":[" + Number(D) + "," + Number(D) +
                        ",\"x\",\"y\",5,6]}}");
        StudentFile(f, "bad.ics", "BEGIN:VEVENT\r\nDTSTART:garbage\r\nSUMMARY:x");
        StudentFile(f, "preferences.info", "%%%");
        RebuildRows();
        for (qf::With w(c, V(app::ob_dashboard)); w.next();) qf::CallScript(c, &qfl_Script_sc_dashboard_known_colors);
        p.Put("known", V(Dump(app::Of(V(app::ob_dashboard), v::known_colors)).c_str()));
        V panel = Panel();
        Set(panel, {{&v::w, 600}, {&v::h, 400}});
        const std::pair<const char*, CompiledScript> pages[] = {
            {"today", &qfl_Script_sc_dashboard_today_data},
            {"progress", &qfl_Script_sc_dashboard_progress_data},
            {"grades", &qfl_Script_sc_dashboard_grades_data},
            {"assignments", &qfl_Script_sc_dashboard_assignments_data},
        };
        for (const auto& [page, data] : pages) InPanel(panel, data);
        p.Put("today", V(qf::Length(app::Of(panel, v::today_array))));
        p.Put("settings", V(Dump(app::Of(panel, v::settings_array)).c_str()));
        p.Put("progress", V(Dump(app::Of(panel, v::progress_array), D).c_str()));
        p.Put("grades", V(Dump(app::Of(panel, v::grades_array)).c_str()));
        p.Put("grades names", V(Dump(app::Of(panel, v::grades_course_name)).c_str()));
        p.Put("assignments", V(qf::Length(app::Of(panel, v::assignments_array))));
        V entry = At(app::Of(panel, v::assignments_array), 0);
        p.Put("assignment", V(Dump(entry).substr(0, 40).c_str()));
        for (qf::With w(c, V(app::ob_dashboard)); w.next();) {
            app::M(c, v::surface_scrollable_id) = panel;
            app::M(c, v::filter) = "all";
            qf::CallScript(c, &qfl_Script_sc_dashboard_assignments_button_titles);
        }
        // Every drawer on this panel, then on one of no size.
        const std::pair<const char*, CompiledScript> drawers[] = {
            {"today", &qfl_Script_sc_draw_dashboard_today},
            {"progress", &qfl_Script_sc_draw_dashboard_progress},
            {"grades", &qfl_Script_sc_draw_dashboard_grades},
            {"assignments", &qfl_Script_sc_draw_dashboard_assignments},
        };
        for (const double width : {600.0, 0.0, double(__builtin_nan(""))}) {
            Set(panel, {{&v::w, width}});
            V surface = surfaceCreateForTest(c, 100, 100);
            surfaceSetTargetForTest(c, surface);
            for (const auto& [name, drawer] : drawers)
                for (qf::With w(c, panel); w.next();)
                    p.Put(std::string(name) + " drawn " + Number(width), qf::CallScript(c, drawer, panel, 0));
            surfaceResetTargetForTest(c);
            app::bi::surface_free(c, surface);
        }
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    // "order" is a map, not a list: no known colour.
    EXPECT_EQ(r.First("known"), "[]");
    // The feed is cut short and its start is no date; of the calendar only the row with text times.
    EXPECT_EQ(r.First("today"), "1");
    // The preferences are not readable: the defaults stay.
    EXPECT_EQ(r.First("settings"), "[[0 [] [true false false false false false true] 540 960]]");
    // The readable courses: "L" (its content a list: no items) and "I" (no item is a list of
    // numbers where numbers belong: the third counts with estimate 0).
    EXPECT_EQ(r.First("grades names"), "[L I]");
    EXPECT_EQ(r.First("grades"), "[-2 -2]");
    EXPECT_EQ(r.First("progress"), "[[L 0 0 0 0 0] [I 0 0 0 0 0]]");
    EXPECT_EQ(r.First("assignments"), "1");
    for (const char* name : {"today", "progress", "grades", "assignments"})
        EXPECT_NE(r.First(std::string(name) + " drawn nan"), "<none>") << name;
}

} // namespace dashboard_data_tests
