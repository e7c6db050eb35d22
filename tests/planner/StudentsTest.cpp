// A teacher's students, run inside the planner against the test server: their account entries
// from the folders, a course and a grade pushed into a student's files and uploaded under the
// student's identity, and the way back to the teacher's own account.
#include "PlannerFixture.h"
#include "Scenario.h"

#include <filesystem>

using namespace planner_test;
using app::At;
using app::G;

namespace {
std::string Root() {
    return std::string(std::getenv("XDG_DATA_HOME")) + "/Tidewell/";
}
void PutFile(const std::string& folder, const std::string& name, const std::string& text) {
    WriteFile(Root() + folder + "/" + name, text);
    qf::CallScript(C(), &qfl_Script_sc_add_to_list_of_files,
                   app::Cat(V(folder.c_str()), G(v::slash), V(name.c_str())));
}
void UseTeacher() {
    V entry = qf::NewArray();
    const V slots[] = {V(false), V("Tea"), V(false), V("tea@x.org"), V("tpw"), V(true)};
    for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
    V accounts = qf::NewArray();
    qf::SetIndex(accounts, 0, entry);
    app::SetG(v::accounts, accounts);
}
V NewStudent(const char* name, const char* username, const char* password) {
    V s = app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_student);
    app::SetOf(s, v::name, name);
    app::SetOf(s, v::username, username);
    app::SetOf(s, v::password, password);
    return s;
}
// A side panel whose rows are the given students, as the dashboard builds it.
void PanelOf(std::initializer_list<V> students) {
    V panel = app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_calendar_course_selector);
    V list = qf::NewArray();
    for (const V& s : students) {
        V row = qf::NewArray();
        qf::SetIndex(row, 0, app::Of(s, v::name));
        qf::SetIndex(row, 1, "Nothing");
        qf::SetIndex(row, 2, s);
        qf::SetIndex(row, 3, true);
        qf::SetIndex(list, qf::Length(list), row);
    }
    app::SetOf(panel, v::list, list);
}
std::string Entries() {
    std::string out;
    V accounts = G(v::accounts);
    for (int i = 0; i < qf::Length(accounts); ++i) {
        V e = At(accounts, i);
        for (int k = 0; k < 6; ++k)
            out += app::Text(app::bi::string(C(), At(e, k))) + (k < 5 ? "|" : ";");
    }
    return out;
}
// A CourseItem of 14 slots with a progress list of two tasks, one done, and a completion date.
V Item(const char* name, double grade) {
    V done = app::bi::ds_list_create(C());
    app::bi::ds_list_add(C(), done, true);
    app::bi::ds_list_add(C(), done, true);
    V text = app::bi::ds_list_write(C(), done);
    app::bi::ds_list_destroy(C(), done);
    V item = qf::NewArray();
    const V slots[] = {V(name), V("desc"), V(45000), V(60), V(1), text, V(45001), V(0), V(1), V(grade),
                       app::G(v::blank_ds_list_string), V(0), V(0), V(0)};
    for (int k = 0; k < 14; ++k) qf::SetIndex(item, k, slots[k]);
    return item;
}
} // namespace

TEST_F(PlannerTest, StudentEntriesComeFromTheFoldersOfThePanelsStudents) {
    Result r = InSignInRoom([](Probe& p) {
        UseTeacher();
        const V amy = NewStudent("Amy", "amy@x.org", "a1");
        const V bo = NewStudent("Bo", "bo@x.org", "b1");
        const V twin = NewStudent("Twin", "bo@x.org", "other");
        const V evil = NewStudent("Evil", "../x@y.org", "e1");
        NewStudent("Cy", "cy@x.org", "c1"); // no folder here
        PanelOf({amy, bo, twin, evil});
        for (const char* folder : {"tea@x.org", "bo@x.org", "amy@x.org", "../x@y.org", "zed@x.org"})
            PutFile(folder, "noaccess.txt", "");
        qf::CallScript(C(), &qfl_Script_sc_load_student_accounts_from_file);
        p.Put("entries", Entries());
        qf::CallScript(C(), &qfl_Script_sc_load_student_accounts_from_file);
        p.Put("again", Entries());
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // In folder order; the first row of a user name wins; a name that is no address gets none.
    EXPECT_EQ(r.First("entries"), "0|Bo|1|bo@x.org|b1|0;0|Amy|1|amy@x.org|a1|0;");
    EXPECT_EQ(r.First("again"), r.First("entries"));
}

TEST_F(PlannerTest, APushedCourseIsTheStudentsNewUnsharedCopyUploadedAsTheStudent) {
    ServerAccount("amy@x.org", "a1pass");
    Result r = InSignInRoom([](Probe& p) {
        UseTeacher();
        qf::Ctx c = C();
        app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_persistent_events);
        const V amy = NewStudent("Amy", "amy@x.org", "a1pass");
        const V course = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_course);
        V items = qf::NewArray();
        qf::SetIndex(items, 0, Item("Essay", 88));
        app::SetOf(course, v::course_name, "Bio");
        app::SetOf(course, v::unique_id, "bio1");
        app::SetOf(course, v::course_content, items);
        // The editor's copy belongs to another course: the record is what is pushed.
        const V controller(app::ob_persistent);
        app::SetOf(controller, v::course_id, course);
        app::SetOf(controller, v::load_course_from_temporary, false);
        app::SetOf(controller, v::course_name, "Other course");
        app::SetOf(controller, v::course_content, qf::NewArray());
        PutFile("tea@x.org", "bio1.ag", "{\"generator\":1}");
        qf::CallScript(c, &qfl_Script_sc_push_course_to_student, "bio1.course", amy);
        p.Put("queue", Queue());
        // A student whose name is no address gets nothing.
        qf::CallScript(c, &qfl_Script_sc_push_course_to_student, "bio1.course", NewStudent("E", "../x@y.org", "e"));
        p.Put("queue 2", Queue());
        qf::CallScript(c, &qfl_Script_sc_upload_array);
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("queue"), "amy@x.org(a1pass)/bio1.ag;amy@x.org(a1pass)/bio1.course;");
    EXPECT_EQ(r.First("queue 2"), r.First("queue"));
    const std::string pushed = ReadFile(SaveFile(m_saveArea, "amy@x.org/bio1.course"));
    EXPECT_NE(pushed.find("\"share\":[false]"), std::string::npos) << pushed;
    EXPECT_NE(pushed.find("\"Bio\""), std::string::npos) << pushed;
    EXPECT_EQ(pushed.find("Other course"), std::string::npos) << pushed;
    EXPECT_NE(pushed.find("\"Essay\""), std::string::npos) << pushed;
    EXPECT_EQ(ReadFile(SaveFile(m_saveArea, "amy@x.org/bio1.ag")), "{\"generator\":1}");
    EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "../x@y.org/bio1.course")));
    // On the server under the student's identity.
    auto served = m_server->Storage().ReadFile("amy@x.org", "bio1.course");
    ASSERT_TRUE(served.has_value());
    EXPECT_NE(served->find("\"share\":[false]"), std::string::npos);
    EXPECT_TRUE(m_server->Storage().ReadFile("amy@x.org", "bio1.ag").has_value());
}

TEST_F(PlannerTest, AGradeIsStoredInTheStudentsFileAndNothingIsWrittenForABadOne) {
    ServerAccount("amy@x.org", "a1pass");
    Result r = InSignInRoom([](Probe& p) {
        UseTeacher();
        qf::Ctx c = C();
        app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_persistent_events);
        const V amy = NewStudent("Amy", "amy@x.org", "a1pass");
        const V course = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_course);
        V items = qf::NewArray();
        qf::SetIndex(items, 0, Item("Essay", -1));
        qf::SetIndex(items, 1, Item("Quiz", -1));
        app::SetOf(course, v::course_name, "Bio");
        app::SetOf(course, v::course_content, items);
        app::SetOf(V(app::ob_persistent), v::course_id, course);
        app::SetOf(V(app::ob_persistent), v::load_course_from_temporary, false);
        qf::CallScript(c, &qfl_Script_sc_push_course_to_student, "bio1.course", amy);
        const int courses = app::bi::instance_number(c, app::ob_course).i32();
        const V path = app::Cat(V("amy@x.org"), G(v::slash), V("bio1.course"));
        qf::CallScript(c, &qfl_Script_sc_push_grade_to_student, path, 1, 93, "amy@x.org");
        p.Put("queue", Queue());
        // An item that does not exist, a missing file, a file that is no course: nothing.
        const std::string before = ReadFile(Root() + "amy@x.org/bio1.course");
        qf::CallScript(c, &qfl_Script_sc_push_grade_to_student, path, 7, 50, "amy@x.org");
        qf::CallScript(c, &qfl_Script_sc_push_grade_to_student,
                       app::Cat(V("amy@x.org"), G(v::slash), V("gone.course")), 0, 50, "amy@x.org");
        PutFile("amy@x.org", "junk.course", "not json");
        qf::CallScript(c, &qfl_Script_sc_push_grade_to_student,
                       app::Cat(V("amy@x.org"), G(v::slash), V("junk.course")), 0, 50, "amy@x.org");
        p.Put("unchanged", V(ReadFile(Root() + "amy@x.org/bio1.course") == before));
        p.Put("queue after", Queue());
        p.Put("records", V(app::bi::instance_number(c, app::ob_course).i32() - courses));
        qf::CallScript(c, &qfl_Script_sc_upload_array);
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("queue"), "amy@x.org(a1pass)/bio1.course;amy@x.org(a1pass)/bio1.course;");
    EXPECT_EQ(r.First("unchanged"), "1");
    EXPECT_EQ(r.First("queue after"), r.First("queue"));
    EXPECT_EQ(r.First("records"), "0");
    EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "amy@x.org/gone.course")));
    EXPECT_EQ(ReadFile(SaveFile(m_saveArea, "amy@x.org/junk.course")), "not json");
    auto served = m_server->Storage().ReadFile("amy@x.org", "bio1.course");
    ASSERT_TRUE(served.has_value());
    // The quiz (item 1) holds 93 in its grade slot; the essay keeps -1.
    EXPECT_NE(served->find("\"Quiz\""), std::string::npos) << *served;
    EXPECT_NE(served->find(",93.0,"), std::string::npos) << *served;
}

TEST_F(PlannerTest, ReturningToTheTeacherPutsTheTeacherFirstAndClearsTheStudentMode) {
    Launch run = NewRun();
    run.hook = Play({{[] {
                          qf::Ctx c = C();
                          // Two accounts on this computer: the teacher's is found second.
                          for (const char* who : {"amy@x.org", "tea@x.org"}) {
                              V entry = qf::NewArray();
                              const V slots[] = {V(false), V(who), V(std::string(who) == "amy@x.org"), V(who),
                                                 V("pw"), V(true)};
                              for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
                              V accounts = qf::NewArray();
                              qf::SetIndex(accounts, 0, entry);
                              app::SetG(v::accounts, accounts);
                              qf::CallScript(c, &qfl_Script_sc_save_account);
                          }
                          // Viewing Amy's data as the teacher.
                          V accounts = qf::NewArray();
                          const V slots[] = {V(false), V("Amy"), V(true), V("amy@x.org"), V("pw"), V(false)};
                          V entry = qf::NewArray();
                          for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
                          qf::SetIndex(accounts, 0, entry);
                          app::SetG(v::accounts, accounts);
                          app::SetG(v::loaded_teacher_username, "tea@x.org");
                          app::SetG(v::loaded_student_from_teacher, true);
                          app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_persistent_events);
                          qf::CallScript(c, &qfl_Script_sc_return_to_teacher);
                      },
                      [] {
                          return app::CurrentRoom(C()) == V(app::RoomDashboard) &&
                                 app::bi::instance_exists(C(), app::ob_persistent_events).truthy();
                      },
                      [](Probe& p) {
                          p.Put("first", At(At(G(v::accounts), 0), 3));
                          p.Put("count", V(qf::Length(G(v::accounts))));
                          p.Put("mode", app::Cat(app::bi::string(C(), G(v::loaded_student_from_teacher)), "|",
                                                 G(v::loaded_teacher_username)));
                      },
                      kCeilingSteps, "the teacher's account to open in the dashboard"}});
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("first"), "tea@x.org");
    EXPECT_EQ(r.First("count"), "2");
    EXPECT_EQ(r.First("mode"), "0|");
}
