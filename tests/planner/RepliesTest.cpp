// The reply handlers, fed reply texts inside the planner: what each changes and shows.
#include "PlannerFixture.h"
#include "Scenario.h"

#include "app/server/DownloadQueue.h"
#include "app/server/Replies.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

using namespace planner_test;
using app::At;
using app::G;

namespace {
void Dispatch(const char* text) {
    app::Reply_Dispatch(C(), text);
}
void CloseNotices() {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_window_statement)); w.next();) app::bi::instance_destroy(c);
}
std::string TakeNotices() {
    std::string n = Notices();
    CloseNotices();
    return n;
}
} // namespace

TEST_F(PlannerTest, SignInAndInvitationReplies) {
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = C();
        V login = V(app::ob_login);
        // A Google answer that nobody waits for is not taken.
        Dispatch("LOGIN_GOOGLE:s3cret");
        p.Put("google unasked", app::Of(app::Of(login, v::password_id), v::text_actual));
        app::SetOf(login, v::username_hold_for_google, "g@x.org");
        Dispatch("LOGIN_GOOGLE:s3cret");
        p.Put("google asked", app::Cat(app::Of(app::Of(login, v::username_id), v::text_actual), "|",
                                       app::Of(app::Of(login, v::password_id), v::text_actual), "|",
                                       app::bi::string(c, app::Of(app::Of(login, v::login_id), v::pressed))));
        Dispatch("LOGIN_GOOGLE:NO");
        p.Put("google no", TakeNotices());
        // A student's first sign-in: the welcome, and the teacher's marker goes.
        app::SetOf(app::Of(login, v::username_id), v::text_actual, "amy@x.org");
        app::SetOf(app::Of(login, v::password_id), v::text_actual, "k1");
        const std::string marker = std::string(std::getenv("XDG_DATA_HOME")) + "/Tidewell/amy@x.org/noaccess.txt";
        WriteFile(marker, "");
        Dispatch("LOGIN:Welcome QwErTy[AND] good luck");
        p.Put("wizard", app::Cat(app::bi::string(c, G(v::student_wizard)), "|", G(v::student_wizard_text)));
        p.Put("marker", V(std::filesystem::exists(marker)));
        p.Put("signed in", app::Cat(At(At(G(v::accounts), 0), 3), "|", app::bi::string(c, qf::Length(G(v::accounts)))));
        p.Put("download url", G(v::download_account_url));
        Dispatch("LOGIN");
        p.Put("twice", V(qf::Length(G(v::accounts)))); // both entries are kept
        // Invitations.
        Dispatch("NEWINVITE:x(Mr Smith)");
        p.Put("one invite", TakeNotices());
        Dispatch("NEWINVITE:a(A),b(B),c(C)");
        p.Put("three invites", TakeNotices());
        p.Put("pending", V(qf::Length(G(v::pending_teachers))));
        Dispatch("NEWINVITE:NONE");
        p.Put("none", TakeNotices());
        p.Put("pending after none", V(qf::Length(G(v::pending_teachers))));
        Dispatch("ACCEPTTEACHER:whatever");
        p.Put("accept", TakeNotices());
        Dispatch("CREATE_STUDENT:DONEtea@x.org#amy|k9");
        p.Put("created", TakeNotices());
        for (qf::With w(c, V(app::ob_student)); w.next();)
            p.Put("student", app::Cat(app::M(c, v::name), "|", app::M(c, v::username), "|", app::M(c, v::password)));
        Dispatch("CREATE_STUDENT:DONE../../x|k9");
        p.Put("unsafe student", app::bi::instance_number(c, app::ob_student));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("google unasked"), "");
    EXPECT_EQ(r.First("google asked"), "g@x.org|s3cret|1");
    EXPECT_EQ(r.First("google no"),
              "Login|There is no account associated with this email address yet. Please create an account first.\\n");
    EXPECT_EQ(r.First("wizard"), "1|Welcome & good luck");
    EXPECT_EQ(r.First("marker"), "0");
    EXPECT_EQ(r.First("signed in"), "amy@x.org|1");
    EXPECT_EQ(r.First("download url"), "amy@x.org(k1)");
    EXPECT_EQ(r.First("twice"), "2");
    EXPECT_EQ(r.First("one invite"),
              "Tidewell|Mr Smith has requested to add you as their student. Please go to Preferences in the toolbar to "
              "accept this request.\\n");
    EXPECT_EQ(r.First("three invites"), "Tidewell|3 teachers have requested to add you as their student. Please go to "
                                        "Preferences in the toolbar to accept their requests.\\n");
    EXPECT_EQ(r.First("pending"), "3");
    EXPECT_EQ(r.First("none"), "");
    EXPECT_EQ(r.First("pending after none"), "3");
    EXPECT_EQ(r.First("accept"), "");
    // The whole login: the teacher's address before "#" would sign no one in as the student.
    EXPECT_EQ(r.First("created"),
              "Create student account|An email has been sent with further instructions.\\n\\nEmail "
              "Address: tea@x.org#amy\\nPassword: k9\\n\\nTo set up their account click on the gear icon "
              "beside their name in the left panel and press View/Edit.\\n");
    EXPECT_EQ(r.First("student"), "amy|tea@x.org#amy|k9");
    EXPECT_EQ(r.First("unsafe student"), "1");
}

TEST_F(PlannerTest, LibraryCalendarAndUpdateReplies) {
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = C();
        V viewer = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_data_viewer);
        V preview = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_course_preview);
        app::SetG(v::terminology_course, "Class");
        Dispatch("LIBRARY:ADDED_TO");
        p.Put("added", TakeNotices());
        p.Put("in library", app::M(c, v::is_in_library));
        Dispatch("LIBRARY:UPDATED");
        p.Put("updated", TakeNotices());
        Dispatch("LIBRARY:STATUS:true");
        p.Put("status lower", app::M(c, v::is_in_library));
        Dispatch("LIBRARY:STATUS:TRUE");
        p.Put("status", app::M(c, v::is_in_library));
        Dispatch("LIBRARY:DELETED");
        p.Put("deleted", TakeNotices());
        Dispatch("LIBRARY:ADDED_TOO");
        p.Put("near miss", TakeNotices());
        Dispatch("LIBRARY:CONTENTS:{\"courses\":[]}");
        p.Put("contents", app::Of(viewer, v::raw_content));
        Dispatch("CALENDARS:");
        p.Put("calendars", app::Of(viewer, v::raw_content));
        Dispatch("LIBRARY:DOWNLOAD:a QwErTy[NEXT_FILE] b");
        p.Put("package", app::Of(preview, v::library_download));
        Dispatch("UPDATE:NONE");
        p.Put("auto none", TakeNotices());
        app::SetG(v::show_update_result, true);
        Dispatch("UPDATE:NONE");
        p.Put("asked none", TakeNotices());
        Dispatch("UPDATE:https://planner.example/get/Tidewell-2.exe");
        p.Put("update", app::Cat(G(v::update_server_file), "|", app::bi::string(c, app::Alarm(c, 9))));
        // A loopback address is kept as the number it is read as; one read otherwise counts as none.
        Dispatch("UPDATE:http://127.0.0.08:47800/get/x.zip");
        p.Put("update zeros", G(v::update_server_file));
        Dispatch("UPDATE:http://LocalHost:47800/get/x.zip");
        p.Put("update loopback", G(v::update_server_file));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("added"),
              "Class published|Congratulations, your course has been successfully published for others "
              "to use. Thank you for your contribution!\\n");
    EXPECT_EQ(r.First("in library"), "1");
    EXPECT_EQ(r.First("updated"),
              "Class updated|Your course has been successfully updated. Thank you for your contribution!\\n");
    EXPECT_EQ(r.First("status lower"), "0");
    EXPECT_EQ(r.First("status"), "1");
    EXPECT_EQ(r.First("deleted"), "Delete from library|The class has been successfully deleted.\\n");
    EXPECT_EQ(r.First("near miss"), "");
    EXPECT_EQ(r.First("contents"), "{\"courses\":[]}");
    EXPECT_EQ(r.First("calendars"), "");
    EXPECT_EQ(r.First("package"), "a QwErTy[NEXT_FILE] b");
    EXPECT_EQ(r.First("auto none"), "");
    EXPECT_EQ(r.First("asked none"), "Updates|There are no updates at this time\\n");
    EXPECT_EQ(r.First("update"), "https://planner.example/get/Tidewell-2.exe|1");
    EXPECT_EQ(r.First("update zeros"), "https://planner.example/get/Tidewell-2.exe");
    EXPECT_EQ(r.First("update loopback"), "http://127.0.0.1:47800/get/x.zip");
    EXPECT_EQ(LogCount("get_library"), 2u);
}

TEST_F(PlannerTest, SyncOrdersAndAnEmptyFileList) {
    Launch run = NewRun();
    run.hook = Play({
        {[] {
             UseAccount("ann@x.org", "pw", true);
             const std::string root = std::string(std::getenv("XDG_DATA_HOME")) + "/Tidewell/ann@x.org/";
             WriteFile(root + "a.course", "{\"x\":\"1&2\"}\nsecond line");
             WriteFile(root + "b.info", "{}");
             Dispatch("SYNC:UPLOADann@x.org(pw)/a.course,UPLOADann@x.org(pw)/b.info,UPLOADann@x.org(pw)/gone.info,"
                      "DOWNLOADann@x.org(pw)/c.course,UPLOADann@x.org(pw)/after.info");
             // An empty list ends a download phase at once, opening the account the sign-in waited for.
             app::SetAlarm(C(), 1, 30000);
             Dispatch("DOWNLOAD:x.txt,");
         },
         nullptr,
         [](Probe& p) {
             p.Put("alarm 1", app::Alarm(C(), 1));
             p.Put("store", V(EventStoreOpen()));
         },
         60},
        // The account opened without an account file from the server: its own goes up as well.
        {nullptr, [] { return Queue().empty() && RepliesHandled(); }, nullptr, kCeilingSteps,
         "the posted orders and the account file to be answered"},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> actions;
    for (const testserver::Received& request : m_server->Requests())
        if (request.path == "/php/sync.php") actions.push_back(request.action);
    // Two uploads of existing files and one download, in list order, then the account file's.
    EXPECT_EQ(actions.size(), 4u);
    std::size_t accountFiles = 0;
    for (const std::string& request : Requests())
        accountFiles += request.find("action=upload&url=ann@x.org(pw)/account.info") != std::string::npos;
    EXPECT_EQ(accountFiles, 1u);
    EXPECT_EQ(r.First("alarm 1"), "-1");
    EXPECT_EQ(r.First("store"), "1");
}

// An upload past the account's space on the server is answered with the reason, shown once while
// the account stays full (each attempt to send the file again is answered so); it orders nothing.
TEST_F(PlannerTest, AFullAccountOnTheServerIsShownOnce) {
    Result r = InSignInRoom([](Probe& p) {
        Dispatch("SYNC:FULL:No more room.");
        Dispatch("SYNC:FULL:No more room.");
        p.Put("full", TakeNotices());
        Dispatch("SYNC:FULL:No more room.");
        p.Put("again", TakeNotices());
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("full"), "Server storage|No more room.\\n");
    EXPECT_EQ(r.First("again"), "");
    std::size_t syncs = 0;
    for (const std::string& request : Requests()) syncs += request.rfind("/php/sync.php", 0) == 0;
    EXPECT_EQ(syncs, 0u);
}

// A teacher's students come from this answer at every sign-in: one with no files yet is listed as
// an identity and a colon alone, the last section too.
TEST_F(PlannerTest, StudentsWithNoFilesYetAreListed) {
    Launch run = NewRun();
    run.hook = Play({
        {[] {
             UseAccount("ann@x.org", "pw", false);
             Dispatch("DOWNLOAD_STUDENT_FILES:ann@x.org#kid1(k1):ann@x.org#kid2(k2):"
                      "ann@x.org#kid2(k2):ann@x.org#kid3(k3):");
         },
         nullptr,
         [](Probe& p) {
             qf::Ctx c = C();
             for (qf::With w(c, V(app::ob_student)); w.next();)
                 p.Put("student",
                       app::Cat(app::M(c, v::username), "|", app::M(c, v::password), "|", app::M(c, v::name)));
         },
         5},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> students;
    for (auto [it, end] = r.probe.equal_range("student"); it != end; ++it) students.push_back(it->second);
    std::sort(students.begin(), students.end());
    // Named by their account names until the panel's settings name them.
    EXPECT_EQ(students,
              (std::vector<std::string>{"ann@x.org#kid1|k1|kid1", "ann@x.org#kid2|k2|kid2", "ann@x.org#kid3|k3|kid3"}));
}

// Each reply may name new students, and an account keeps its records until it closes: however
// many replies name new ones, the account holds at most kMostHeldStudents, one debug line says
// so, and a student already held is still known.
TEST_F(PlannerTest, RepliesNamingEverNewStudentsHoldAtMostTheBound) {
    auto list = [](const char* prefix, int n) {
        std::string reply = "DOWNLOAD_STUDENT_FILES:";
        for (int i = 0; i < n; ++i) reply += std::string(prefix) + std::to_string(i) + "@x.org(k):";
        return reply;
    };
    const std::string first = list("s", app::kMostHeldStudents - 1), second = list("t", 20);
    Launch run = NewRun();
    run.hook = Play({
        {[first, second] {
             UseAccount("ann@x.org", "pw", false);
             app::Reply_Dispatch(C(), first);
             app::Reply_Dispatch(C(), second);
             Dispatch("CREATE_STUDENT:DONEann@x.org#late|pw2");
             Dispatch("DOWNLOAD_STUDENT_FILES:s0@x.org(k):");
             CloseNotices();
         },
         nullptr,
         [](Probe& p) {
             p.Put("students", app::bi::instance_number(C(), app::ob_student));
             p.Put("first kept", V(app::HasStudent(C(), "s0@x.org")));
             p.Put("last taken", V(app::HasStudent(C(), "t0@x.org")));
             p.Put("past the bound", V(app::HasStudent(C(), "t1@x.org")));
         },
         5},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 3000);
    EXPECT_EQ(r.First("students"), std::to_string(app::kMostHeldStudents));
    EXPECT_EQ(r.First("first kept"), "1");
    EXPECT_EQ(r.First("last taken"), "1");
    EXPECT_EQ(r.First("past the bound"), "0");
    std::size_t refusals = 0;
    for (std::size_t at = r.output.find("Refused a student: the account holds the most"); at != std::string::npos;
         at = r.output.find("Refused a student: the account holds the most", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 1u) << r.output.substr(0, 3000);
}

TEST_F(PlannerTest, Alarm1OpensOnlyTheAccountItWasArmedFor) {
    Launch run = NewRun();
    run.hook = Play({
        {[] {
             UseAccount("previous@x.org", "pw", true);
             app::SetAlarm(C(), 1, 3);
             app::M(C(), v::login_wait_identity) = "typed@x.org(pw)";
         },
         nullptr, [](Probe& p) { p.Put("other", V(EventStoreOpen())); }, 10},
        {[] {
             app::SetAlarm(C(), 1, 3);
             app::M(C(), v::login_wait_identity) = "PREVIOUS@x.org(pw)";
         },
         nullptr, [](Probe& p) { p.Put("same", V(EventStoreOpen())); }, 10},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("other"), "0");
    EXPECT_EQ(r.First("same"), "1");
}

namespace {
// The runner's request records: those on their way and those waiting for a worker.
long ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}
std::string Names(const std::string& prefix, int count) {
    std::string list;
    for (int i = 0; i < count; ++i) list += prefix + std::to_string(i) + ".course,";
    return list;
}
} // namespace

// A list of many names costs a queue entry each: a few downloads are on their way at once, what
// one reply may ask for is bounded (the rest refused with one line), and the queue drains.
TEST_F(PlannerTest, LongFileListsAreQueuedAndBounded) {
    struct Case {
        const char* label;
        std::string reply;
        std::size_t queued;
        std::vector<std::string> refusals;
        bool drained;
    };
    // Both identities are the server's, so that their four thousand downloads are checked (and
    // their password hashed) once each, not once a request as an unknown identity is.
    m_server->Storage().CreateAccount("ann@x.org", "pw");
    m_server->Storage().CreateAccount("amy@x.org", "k1");
    std::string classes = "DOWNLOAD_STUDENT_FILES:";
    for (int s = 0; s < 600; ++s) classes += "s" + std::to_string(s) + "@x.org(k):" + Names("c", 21);
    const std::vector<Case> cases = {
        {"own list", "DOWNLOAD:" + Names("f", 100000), 2000, {"Refused 98000 file names"}, true},
        {"one student",
         "DOWNLOAD_STUDENT_FILES:amy@x.org(k1):" + Names("g", 20000),
         2000,
         {"Refused 18000 file names"},
         true},
        {"many students", classes, 10000, {"Refused 100 students", "Refused 500 file names"}, false},
    };
    std::vector<Scenario> steps;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string label = cases[i].label, reply = cases[i].reply;
        auto seen = std::make_shared<std::vector<double>>();
        steps.push_back(
            {[reply, seen, first = i == 0] {
                 if (first) UseAccount("ann@x.org", "pw", false);
                 app::SetG(v::download_account_url, "ann@x.org(pw)");
                 app::SetAlarm(C(), 1, 30000);
                 const long before = ResidentBytes();
                 const auto start = std::chrono::steady_clock::now();
                 app::Reply_Dispatch(C(), reply);
                 const double ms =
                     std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                 *seen = {double(app::bi::ds_list_size(C(), app::M(C(), v::list_of_downloads)).i32()),
                          double(app::DownloadQueue_Waiting()), double(RequestRecords()),
                          double(ResidentBytes() - before), ms};
             },
             nullptr,
             [label, seen](Probe& p) {
                 p.Put(label + " in flight", V((*seen)[0]));
                 p.Put(label + " queued", V((*seen)[0] + (*seen)[1]));
                 p.Put(label + " records", V((*seen)[2]));
                 p.Put(label + " grown MB", V((*seen)[3] / 1e6));
                 p.Put(label + " ms", V((*seen)[4]));
             },
             1});
        if (cases[i].drained)
            steps.push_back({nullptr,
                             [] {
                                 return app::DownloadQueue_Waiting() == 0 &&
                                        app::bi::ds_list_size(C(), app::M(C(), v::list_of_downloads)) == V(0) &&
                                        RepliesHandled();
                             },
                             [label](Probe& p) {
                                 // The end of the phase starts the counts again.
                                 p.Put(label + " counted", app::M(C(), v::downloaded_fully));
                             },
                             8 * kCeilingSteps, "the queued downloads to end"});
    }
    Launch run = NewRun();
    run.hook = Play(steps);
    // Four thousand downloads drain here: a loaded machine under the sanitizers needs minutes. The
    // steps wait on their conditions; this is only the ceiling, below the test runner's own.
    Result r = RunPlanner(run, 560);
    ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 3000);
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    // The two drained lists, each within its bound.
    std::size_t own = 0, student = 0;
    for (const testserver::Received& request : m_server->Requests()) {
        own += request.method == "GET" && request.path.find("/ann@x.org(pw)/f") != std::string::npos;
        student += request.method == "GET" && request.path.find("/amy@x.org(k1)/g") != std::string::npos;
    }
    EXPECT_EQ(own, 2000u);
    EXPECT_EQ(student, 2000u);
    for (const Case& c : cases) {
        const std::string label = c.label;
        EXPECT_LE(std::atoi(r.First(label + " in flight").c_str()), app::kDownloadsInFlight) << label;
        EXPECT_EQ(r.First(label + " queued"), std::to_string(c.queued)) << label;
        // Besides the downloads, only the few requests of the run itself wait for the runner.
        EXPECT_LE(std::atoi(r.First(label + " records").c_str()), app::kDownloadsInFlight + 8) << label;
        EXPECT_LT(std::atof(r.First(label + " grown MB").c_str()), 200) << label;
        for (const std::string& refusal : c.refusals)
            EXPECT_NE(r.output.find(refusal + " of a server list over its bound"), std::string::npos)
                << label << ": " << refusal;
        if (c.drained) {
            EXPECT_EQ(r.First(label + " counted"), "0") << label; // the download phase ended
        }
        std::printf("%s: handled in %s ms, %s MB more resident\n", c.label, r.First(label + " ms").c_str(),
                    r.First(label + " grown MB").c_str());
    }
}
