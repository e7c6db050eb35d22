// A teacher's students, run inside the planner against the test server: their account entries
// from the folders, a course and a grade pushed into a student's files and uploaded under the
// student's identity (the grade alone: the student's own work stays hers), and the way back to the
// teacher's own account.
#include "PlannerFixture.h"
#include "Scenario.h"

#include "app/calendar/CourseItems.h"
#include "support/CaseName.h"

#include <filesystem>
#include <functional>
#include <vector>

using namespace planner_test;
using app::At;
using app::G;

namespace {
// The variable must be set, since a std::string cannot be built from the null pointer getenv gives
// for an unset one. The trailing slash lets callers append a folder name directly.
std::string Root() {
    return std::string(std::getenv("XDG_DATA_HOME")) + "/Tidewell/";
}
// The text goes to disk first, then the same relative path is handed to the planner's list of
// files, with the planner's own separator. The order of calls matters to a test that expects
// results in folder order: the folder put first is the one met first.
void PutFile(const std::string& folder, const std::string& name, const std::string& text) {
    WriteFile(Root() + folder + "/" + name, text);
    qf::CallScript(C(), &qfl_Script_sc_add_to_list_of_files,
                   app::Cat(V(folder.c_str()), G(v::slash), V(name.c_str())));
}
// Replaces the whole account list with one entry of six slots, so whatever was signed in before is
// dropped. Slot 1 holds the shown name, slot 3 the user name and slot 4 the password; slots 2 and
// 5 are the reverse of what a student's loaded entry has there.
void UseTeacher() {
    V entry = qf::NewArray();
    const V slots[] = {V(false), V("Tea"), V(false), V("tea@x.org"), V("tpw"), V(true)};
    for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
    V accounts = qf::NewArray();
    qf::SetIndex(accounts, 0, entry);
    app::SetG(v::accounts, accounts);
}
// The password given here is the one that later shows in the upload queue, so in tests that really
// upload it has to match the one passed to ServerAccount. The returned value refers to the
// instance and can be put in a panel row or passed to a push.
V NewStudent(const char* name, const char* username, const char* password) {
    V s = app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_student);
    app::SetOf(s, v::name, name);
    app::SetOf(s, v::username, username);
    app::SetOf(s, v::password, password);
    return s;
}
// A side panel whose rows are the given students, as the dashboard builds it.
void PanelOf(std::initializer_list<V> students) {
    // Creating a student does not list it: a student left out of this call exists as an instance
    // but has no row in the panel.
    V panel = app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_calendar_course_selector);
    V list = qf::NewArray();
    for (const V& s : students) {
        V row = qf::NewArray();
        qf::SetIndex(row, 0, app::Of(s, v::name));
        qf::SetIndex(row, 1, "Nothing");
        qf::SetIndex(row, 2, s);
        qf::SetIndex(row, 3, true);
        // Writing at the index equal to the current length appends, so the rows keep the order of
        // the arguments.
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
    // The list serves just to obtain its text form, which is what slot 5 of an item holds, so it
    // can be destroyed as soon as the text is written. Both marks are true.
    V done = app::bi::ds_list_create(C());
    app::bi::ds_list_add(C(), done, true);
    app::bi::ds_list_add(C(), done, true);
    V text = app::bi::ds_list_write(C(), done);
    app::bi::ds_list_destroy(C(), done);
    V item = qf::NewArray();
    // The position gives a slot its meaning: 5 is the text of the marks, 6 the completion date, 7
    // the time, 9 the grade and 10 the text of the task names. The grade push addresses the grade
    // by that position.
    const V slots[] = {V(name), V("desc"), V(45000), V(60), V(1), text, V(45001), V(0), V(1), V(grade),
                       app::G(v::blank_ds_list_string), V(0), V(0), V(0)};
    for (int k = 0; k < 14; ++k) qf::SetIndex(item, k, slots[k]);
    return item;
}
} // namespace

// An entry needs both a folder and a panel row. Zed has a folder and no row, Cy has neither, Twin
// shares Bo's user name, and Evil has both but a name that is refused. The teacher's own folder
// yields no entry either.
TEST_F(PlannerTest, StudentEntriesComeFromTheFoldersOfThePanelsStudents) {
    Result r = InSignInRoom([](Probe& p) {
        UseTeacher();
        const V amy = NewStudent("Amy", "amy@x.org", "a1");
        const V bo = NewStudent("Bo", "bo@x.org", "b1");
        const V twin = NewStudent("Twin", "bo@x.org", "other");
        const V evil = NewStudent("Evil", "../x@y.org", "e1");
        NewStudent("Cy", "cy@x.org", "c1"); // no folder here
        // Amy comes before Bo here while Bo's folder is put before Amy's below, so the expected
        // order tells which of the two decides.
        PanelOf({amy, bo, twin, evil});
        for (const char* folder : {"tea@x.org", "bo@x.org", "amy@x.org", "../x@y.org", "zed@x.org"})
            PutFile(folder, "noaccess.txt", "");
        qf::CallScript(C(), &qfl_Script_sc_load_student_accounts_from_file);
        p.Put("entries", Entries());
        // The second load starts from the list the first one left, which no longer holds the
        // teacher. It must rebuild the same two entries and not append them again.
        qf::CallScript(C(), &qfl_Script_sc_load_student_accounts_from_file);
        p.Put("again", Entries());
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // In folder order; the first row of a user name wins; a name that is no address gets none.
    EXPECT_EQ(r.First("entries"), "0|Bo|1|bo@x.org|b1|0;0|Amy|1|amy@x.org|a1|0;");
    // Comparing with the first result, already pinned above, shows that loading twice equals
    // loading once.
    EXPECT_EQ(r.First("again"), r.First("entries"));
}

// The push copies the course into the student's folder and queues it; the upload is a separate
// call. The test therefore looks at three places in turn: the queue, the local files and the
// server's storage.
TEST_F(PlannerTest, APushedCourseIsTheStudentsNewUnsharedCopyUploadedAsTheStudent) {
    // The account has to exist with the same password as the student instance, because the upload
    // signs in with the name and password kept in the queue.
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
        // The controller points at the course record but carries another name and an empty content
        // of its own. Finding "Bio" and "Essay" in the pushed file, and not "Other course", proves
        // that the record was the source.
        app::SetOf(controller, v::course_id, course);
        app::SetOf(controller, v::load_course_from_temporary, false);
        app::SetOf(controller, v::course_name, "Other course");
        app::SetOf(controller, v::course_content, qf::NewArray());
        // This file lies beside the course in the teacher's folder under the same base name. The
        // push is expected to copy it unchanged and to queue it ahead of the course.
        PutFile("tea@x.org", "bio1.ag", "{\"generator\":1}");
        qf::CallScript(c, &qfl_Script_sc_push_course_to_student, "bio1.course", amy);
        // Read before the upload, so the entries are still waiting. The teacher is the signed-in
        // account, yet the entries must name Amy and her password.
        p.Put("queue", Queue());
        // A student whose name is no address gets nothing.
        qf::CallScript(c, &qfl_Script_sc_push_course_to_student, "bio1.course", NewStudent("E", "../x@y.org", "e"));
        // An unchanged queue shows that the refused student added nothing to it.
        p.Put("queue 2", Queue());
        // Sends what the pushes queued; the checks on the server's storage depend on this call.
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
    // Stops the test when the file is absent, since the next check dereferences the optional.
    ASSERT_TRUE(served.has_value());
    EXPECT_NE(served->find("\"share\":[false]"), std::string::npos);
    EXPECT_TRUE(m_server->Storage().ReadFile("amy@x.org", "bio1.ag").has_value());
}

// Covers one grade push that succeeds and three that must leave no trace: no changed file, no
// queue entry and no leftover course instance.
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
        // The grade push works on the student's file, so the course is pushed first to create it.
        // This also accounts for the first of the two queue entries expected below.
        qf::CallScript(c, &qfl_Script_sc_push_course_to_student, "bio1.course", amy);
        // Counted after the setup, so that the later difference shows just the course instances
        // the grade pushes would leave behind; it must be 0.
        const int courses = app::bi::instance_number(c, app::ob_course).i32();
        const V path = app::Cat(V("amy@x.org"), G(v::slash), V("bio1.course"));
        // The arguments are the file's path relative to the save root, the item's index, the grade
        // and the student's user name. Index 1 is the quiz.
        qf::CallScript(c, &qfl_Script_sc_push_grade_to_student, path, 1, 93, "amy@x.org");
        p.Put("queue", Queue());
        // An item that does not exist, a missing file, a file that is no course: nothing.
        const std::string before = ReadFile(Root() + "amy@x.org/bio1.course");
        // The course has two items, at indexes 0 and 1, so 7 is out of range.
        qf::CallScript(c, &qfl_Script_sc_push_grade_to_student, path, 7, 50, "amy@x.org");
        qf::CallScript(c, &qfl_Script_sc_push_grade_to_student,
                       app::Cat(V("amy@x.org"), G(v::slash), V("gone.course")), 0, 50, "amy@x.org");
        // Put on disk and in the file list, so that this push fails on the content and not because
        // the file is missing.
        PutFile("amy@x.org", "junk.course", "not json");
        qf::CallScript(c, &qfl_Script_sc_push_grade_to_student,
                       app::Cat(V("amy@x.org"), G(v::slash), V("junk.course")), 0, 50, "amy@x.org");
        // Compares the whole file byte for byte, so a rewrite with equal data but another layout
        // would fail too.
        p.Put("unchanged", V(ReadFile(Root() + "amy@x.org/bio1.course") == before));
        p.Put("queue after", Queue());
        p.Put("records", V(app::bi::instance_number(c, app::ob_course).i32() - courses));
        qf::CallScript(c, &qfl_Script_sc_upload_array);
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The same file stands twice, once for the course push and once for the grade push: a repeated
    // path is not merged into the waiting entry.
    EXPECT_EQ(r.First("queue"), "amy@x.org(a1pass)/bio1.course;amy@x.org(a1pass)/bio1.course;");
    EXPECT_EQ(r.First("unchanged"), "1");
    EXPECT_EQ(r.First("queue after"), r.First("queue"));
    EXPECT_EQ(r.First("records"), "0");
    // A push to a missing file must not create it.
    EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "amy@x.org/gone.course")));
    EXPECT_EQ(ReadFile(SaveFile(m_saveArea, "amy@x.org/junk.course")), "not json");
    auto served = m_server->Storage().ReadFile("amy@x.org", "bio1.course");
    ASSERT_TRUE(served.has_value());
    // The quiz (item 1) holds 93 in its grade slot; the essay keeps -1.
    EXPECT_NE(served->find("\"Quiz\""), std::string::npos) << *served;
    // The grade is written as a real number, and the commas on both sides tie the match to a whole
    // value inside the list.
    EXPECT_NE(served->find(",93.0,"), std::string::npos) << *served;
}

// Items of the older 9- to 12-entry layouts are written back by a grade push with all fourteen
// slots: 0 in the numeric slots the list lacks, the blank list text in slot 10, and the 9-entry
// layout's last two entries moved to slots 8 and 9. A full item is written as it was read.
TEST_F(PlannerTest, AGradePushFillsItemsOfOlderLayoutsToFourteenSlots) {
    ServerAccount("amy@x.org", "a1pass");
    Result r = InSignInRoom([](Probe& p) {
        UseTeacher();
        qf::Ctx c = C();
        app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_persistent_events);
        NewStudent("Amy", "amy@x.org", "a1pass");
        // From the third entry on, most values equal their own index, so a value that ends up in
        // another slot is visible in the expected strings.
        const char* const items[] = {"[\"Q9\",\"\",2,3,4,\"m\",6,7,8]", "[\"Q10\",\"\",2,3,4,\"m\",6,7,8,9]",
                                     "[\"Q11\",\"\",2,3,4,\"m\",6,7,8,9,\"t\"]",
                                     "[\"Q12\",\"\",2,3,4,\"m\",6,7,8,9,\"t\",11]",
                                     "[\"Q14\",\"\",2,3,4,\"m\",6,7,8,9,\"t\",11,12,13]"};
        std::string content;
        // Builds the members of a JSON object keyed by index, with a comma before all but the
        // first: "0":[...],"1":[...] and so on.
        for (int i = 0; i < 5; ++i) content += (i ? ",\"" : "\"") + std::to_string(i) + "\":" + items[i];
        PutFile("amy@x.org", "bio1.course",
                "{\"sync_time\":[1],\"settings\":{\"main\":[\"Bio\",\"\",45000,45100,1,\"automatic\",0,"
                "\"\",540,960]},\"content\":{" +
                    content + "}}");
        const V path = app::Cat(V("amy@x.org"), G(v::slash), V("bio1.course"));
        // Grades item 0 alone, yet the whole file is written back, which is why the other four
        // items can be checked for filling after this one push.
        qf::CallScript(c, &qfl_Script_sc_push_grade_to_student, path, 0, 77, "amy@x.org");
        V file = app::bi::file_text_open_read(c, path);
        V map = app::bi::json_decode(c, app::bi::file_text_read_string(c, file));
        app::bi::file_text_close(c, file);
        for (int i = 0; i < 5; ++i) {
            const V list =
                app::bi::ds_map_find_value(c, app::bi::ds_map_find_value(c, map, "content"), std::to_string(i).c_str());
            std::string out;
            for (int k = 0; k < app::Num(app::bi::ds_list_size(c, list)); ++k) {
                const V slot = app::bi::ds_list_find_value(c, list, k);
                // The blank list text is shown as the word "blank", so the expected strings do not
                // depend on how an empty list is serialised.
                out += (k ? "|" : "") + (slot == G(v::blank_ds_list_string) ? std::string("blank")
                                                                            : app::Text(app::bi::string(c, slot)));
            }
            p.Put(("item " + std::to_string(i)).c_str(), out);
        }
        app::bi::ds_map_destroy(c, map);
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Traced for nine entries: 6 stays in slot 6, slot 7 is filled with 0, the old entry 7 moves
    // to slot 8 and the old entry 8 to slot 9, where the grade 77 replaces it. Slot 10 becomes
    // blank and slots 11 to 13 are 0.
    EXPECT_EQ(r.First("item 0"), "Q9||2|3|4|m|6|0|7|77|blank|0|0|0");
    EXPECT_EQ(r.First("item 1"), "Q10||2|3|4|m|6|7|8|9|blank|0|0|0");
    EXPECT_EQ(r.First("item 2"), "Q11||2|3|4|m|6|7|8|9|t|0|0|0");
    EXPECT_EQ(r.First("item 3"), "Q12||2|3|4|m|6|7|8|9|t|11|0|0");
    EXPECT_EQ(r.First("item 4"), "Q14||2|3|4|m|6|7|8|9|t|11|12|13");
}

// The first step saves two accounts, sets up the student mode and asks for the return. The run
// then waits for the dashboard, and the probe reads the account list there.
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
                              // The live list holds one account at a time, so saving inside the
                              // loop stores the two one after the other, Amy first. The teacher
                              // can then come first only if the return reorders them.
                              qf::CallScript(c, &qfl_Script_sc_save_account);
                          }
                          // Viewing Amy's data as the teacher.
                          V accounts = qf::NewArray();
                          const V slots[] = {V(false), V("Amy"), V(true), V("amy@x.org"), V("pw"), V(false)};
                          V entry = qf::NewArray();
                          for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
                          qf::SetIndex(accounts, 0, entry);
                          // The live list now holds Amy alone, so a final count of 2 shows that
                          // the saved accounts were loaded again.
                          app::SetG(v::accounts, accounts);
                          app::SetG(v::loaded_teacher_username, "tea@x.org");
                          app::SetG(v::loaded_student_from_teacher, true);
                          app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_persistent_events);
                          qf::CallScript(c, &qfl_Script_sc_return_to_teacher);
                      },
                      [] {
                          // Both conditions are needed: the room alone could be reached before the
                          // persistent events instance exists there.
                          return app::CurrentRoom(C()) == V(app::RoomDashboard) &&
                                 app::bi::instance_exists(C(), app::ob_persistent_events).truthy();
                      },
                      [](Probe& p) {
                          p.Put("first", At(At(G(v::accounts), 0), 3));
                          p.Put("count", V(qf::Length(G(v::accounts))));
                          // Joins both parts of the student mode into one text. After the return
                          // the flag is 0 and no teacher name follows the bar.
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

namespace {
// One pushed grade and the state of the item before it. The dates are offsets, so a case does not
// depend on the day; marks and tasks are set separately because an item without tasks still has
// one mark.
struct GradeCase {
    const char* name;
    std::vector<bool> marks; // the item's task marks, "x" done and "-" open
    int tasks;               // its task names ("" when none: the one "Completed" mark)
    double completed;        // its completion date, days from today (NaN: none)
    double time;             // its completion time, minutes
    double before;           // the grade it had (-1: none)
    double grade;            // the grade sent: typed, 100 from a ticked box, -1 from a cleared field or
                             // an unticked box
    friend void PrintTo(const GradeCase& c, std::ostream* os) { *os << c.name; }
};
// NaN marks a missing date because ordinary numbers are taken: 0 means completed today and -3
// three days ago. It is the one value unequal to itself, which the comparisons of completed with
// itself rely on.
const double kNone = __builtin_nan("");
// 5 March 2026, 12:00 UTC.
constexpr std::int64_t kGradeClock = 1772712000;
} // namespace

class GradeCompletionTest : public PlannerTest, public ::testing::WithParamInterface<GradeCase> {};

// A grade the teacher sends changes the grade of the student's item alone: the student's own task
// marks, completion date and time are written back as they were read, done or not, and so is the
// rest of the item.
TEST_P(GradeCompletionTest, TheGradeLeavesTheStudentsWorkAsItWas) {
    const GradeCase k = GetParam();
    ServerAccount("amy@x.org", "a1pass");
    Launch run = NewRun();
    // Fixes the day together with the time zone, so the day number does not depend on the machine.
    // Noon keeps the run well away from a change of date.
    run.clockSeconds = kGradeClock;
    run.env["TZ"] = "UTC";
    Result r = InSignInRoom(
        [k](Probe& p) {
            UseTeacher();
            qf::Ctx c = C();
            app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_persistent_events);
            NewStudent("Amy", "amy@x.org", "a1pass");
            const double today = app::Num(G(v::today));
            auto listText = [&c](std::initializer_list<V> values) {
                V list = app::bi::ds_list_create(c);
                for (const V& value : values) app::bi::ds_list_add(c, list, value);
                const std::string text = app::Text(app::bi::ds_list_write(c, list));
                app::bi::ds_list_destroy(c, list);
                return text;
            };
            V marks = app::bi::ds_list_create(c), tasks = app::bi::ds_list_create(c);
            for (bool mark : k.marks) app::bi::ds_list_add(c, marks, mark);
            // Names the tasks by letter: three tasks become "A", "B" and "C".
            for (int t = 0; t < k.tasks; ++t) app::bi::ds_list_add(c, tasks, std::string(1, char('A' + t)).c_str());
            if (k.tasks == 0) app::bi::ds_list_add(c, tasks, "");
            const std::string markText = app::Text(app::bi::ds_list_write(c, marks));
            const std::string taskText = app::Text(app::bi::ds_list_write(c, tasks));
            app::bi::ds_list_destroy(c, marks);
            app::bi::ds_list_destroy(c, tasks);
            // Seventeen significant digits let a double be read back exactly, and whole numbers
            // print without a decimal part. That is why a date offset of -3 gives "-3" and matches
            // std::to_string in the checks.
            auto number = [](double n) {
                char text[64];
                std::snprintf(text, sizeof text, "%.17g", n);
                return std::string(text);
            };
            // The comparison is false just for NaN, and the file then gets -1, its value for not
            // completed.
            const double completed = k.completed == k.completed ? today + k.completed : -1;
            // The list texts are placed between quotes without escaping, so they must contain no
            // quote or backslash. The grade held before the push goes to slot 9, after the
            // constant 0 in slot 8.
            const std::string item = "[\"Quiz\",\"\",30,-1,1,\"" + markText + "\"," + number(completed) + "," +
                                     number(k.time) + ",0," + number(k.before) + ",\"" + taskText + "\"," +
                                     number(today) + ",540,570]";
            const std::string weekdays = listText({true, false, false, false, false, false, true});
            PutFile("amy@x.org", "bio1.course",
                    "{\"sync_time\":[1],\"settings\":{\"main\":[\"Bio\",\"\"," + number(today - 30) + "," +
                        number(today + 20) + ",1,\"automatic\",0,\"" + weekdays +
                        "\",540,960]},\"content\":{\"0\":" + item + "}}");
            const V path = app::Cat(V("amy@x.org"), G(v::slash), V("bio1.course"));
            // Each slot of the item as read, and then as written.
            auto slots = [&c](const V& list) {
                std::string out;
                for (int i = 0; i < app::Num(app::bi::ds_list_size(c, list)); ++i)
                    out += (i ? "|" : "") + app::Text(app::bi::string(c, app::bi::ds_list_find_value(c, list, i)));
                return out;
            };
            // Decodes the file afresh and lends item 0 to the callback. The list belongs to the
            // map and goes with it, so a callback must copy out what it needs, as text, before it
            // returns.
            auto written = [&c, &path](const std::function<void(const V&)>& read) {
                V file = app::bi::file_text_open_read(c, path);
                V map = app::bi::json_decode(c, app::bi::file_text_read_string(c, file));
                app::bi::file_text_close(c, file);
                read(app::bi::ds_map_find_value(c, app::bi::ds_map_find_value(c, map, "content"), "0"));
                app::bi::ds_map_destroy(c, map);
            };
            std::string before;
            // Must run before the push. The grade is replaced in the decoded copy and not in the
            // file, which gives the expected item: for the first case slot 9 turns from -1 to 88
            // and the rest stays as read.
            written([&](const V& list) {
                app::bi::ds_list_replace(c, list, 9, k.grade);
                before = slots(list);
            });
            qf::CallScript(c, &qfl_Script_sc_push_grade_to_student, path, 0, k.grade, "amy@x.org");
            written([&](const V& list) {
                std::string after;
                for (const V& mark : app::items::ReadList(c, app::bi::ds_list_find_value(c, list, 5)))
                    after += app::Is(mark) ? "x" : "-";
                p.Put("marks", after);
                const double date = app::Num(app::bi::ds_list_find_value(c, list, 6));
                // Turns the stored day number back into an offset from today, the form the case
                // uses.
                p.Put("date", date == -1 ? "none" : number(date - today));
                p.Put("time", app::bi::ds_list_find_value(c, list, 7));
                p.Put("grade", app::bi::ds_list_find_value(c, list, 9));
                p.Put("item as read with the grade", before);
                p.Put("item written", slots(list));
            });
        },
        run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string marks;
    for (bool mark : k.marks) marks += mark ? "x" : "-";
    // For the marks {true, false, false} both sides read "x--".
    EXPECT_EQ(r.First("marks"), marks);
    EXPECT_EQ(r.First("date"), k.completed == k.completed ? std::to_string(int(k.completed)) : "none");
    EXPECT_EQ(r.First("time"), std::to_string(int(k.time)));
    EXPECT_EQ(r.First("grade"), std::to_string(int(k.grade)));
    // The widest check: the checks above name the slot that went wrong, while this one also
    // catches a change in the slots they do not look at.
    EXPECT_EQ(r.First("item written"), r.First("item as read with the grade"));
}

// The grades sent cover a typed 88, a ticked 100, a cleared -1 and a 0, which is a real grade and
// not the same as none. Completed items appear with and without task names, and open ones too.
INSTANTIATE_TEST_SUITE_P(
    Pushes, GradeCompletionTest,
    ::testing::Values(GradeCase{"ACompletedItemKeepsItsWorkWhenGraded", {true, true}, 2, -3, 600, -1, 88},
                      GradeCase{"ATickedBoxKeepsACompletedItemsWork", {true}, 1, -1, 615, -1, 100},
                      GradeCase{"AClearedGradeKeepsTheCompletion", {true, true}, 2, -2, 480, 75, -1},
                      GradeCase{"AnUntickedBoxKeepsTheCompletion", {true}, 0, 0, 700, 100, -1},
                      GradeCase{
                          "AnUncompletedItemStaysUncompletedWhenGraded", {true, false, false}, 3, kNone, 0, -1, 88},
                      GradeCase{"AnItemWithoutTasksStaysOpenWhenGraded", {false}, 0, kNone, 0, -1, 0}),
    test_support::CaseTestName<GradeCase>);
