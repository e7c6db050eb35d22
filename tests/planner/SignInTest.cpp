// Registration and sign-in against the test server, played through the sign-in screen's fields:
// the hook types the address and password and sends what the screen's buttons send.
#include "PlannerFixture.h"
#include "Scenario.h"

#include "app/server/Protocol.h"
#include "app/server/Settings.h"

#include <cstring>
#include <memory>

using namespace planner_test;
using app::At;
using app::G;
namespace v = app::v;

namespace {
constexpr const char* kEmail = "Ann@Example.org";
constexpr const char* kPassword = "Secret9";
} // namespace

// Registers the same account twice through the screen. The first pass is known by ob_login
// reaching mode 2, the second by a notice appearing, so the refusal can only come from the account
// the first step made.
TEST_F(PlannerTest, RegistrationAndItsRefusal) {
    Launch run = NewRun();
    run.hook = Play({
        {[] { Register(kEmail, kPassword); }, [] { return app::Of(V(app::ob_login), v::mode) == V(2); },
         [](Probe& p) { p.Put("mode", app::Of(V(app::ob_login), v::mode)); }},
        {[] { Register(kEmail, kPassword); }, [] { return !Notices().empty(); },
         [](Probe& p) { p.Put("notices", Notices()); }},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("mode"), "2");
    // The doubled backslash makes the expected text end in a backslash and the letter n, two
    // characters, not in a line break.
    EXPECT_EQ(r.First("notices"), "New account|An account with this email address already exists.\\n");
    EXPECT_TRUE(m_server->Storage().AccountExists("ann@example.org"));
}

TEST_F(PlannerTest, SignInOpensTheAccountAndAWrongPasswordShowsNoLogin) {
    // The account is made by a direct request, so the run begins at sign-in and does not depend on
    // the registration screen. It is an ASSERT because without the account the second sign-in
    // could not succeed.
    ASSERT_EQ(m_server
                  ->Post("/php/login.php", "action=new&argument0=ann@example.org&argument1=Secret9&key=" +
                                               app::Settings_DefaultAccessKey())
                  .body,
              "USER CREATED");
    Launch run = NewRun();
    // The wrong password goes first: the account list must still be empty after it and hold
    // exactly one entry after the right one, which shows that the refusal added nothing.
    run.hook = Play({
        {[] { TypeAndSignIn(kEmail, "Wrong99"); }, [] { return !Notices().empty(); },
         [](Probe& p) {
             qf::Ctx c = Controller();
             p.Put("refused notices", Notices());
             p.Put("refused alarm 1", app::Alarm(c, 1));
             p.Put("refused accounts", V(qf::Length(G(v::accounts))));
             // With moves c onto each open notice window in turn, so instance_destroy without an
             // id removes that window. The second sign-in then starts with the refusal's window
             // gone.
             for (qf::With w(c, V(app::ob_window_statement)); w.next();) app::bi::instance_destroy(c);
         }},
        {[] { TypeAndSignIn(kEmail, kPassword); }, [] { return EventStoreOpen(); },
         [](Probe& p) {
             qf::Ctx c = Controller();
             // An account entry is an array read by position: 1 is the display name, 2 the student
             // value, 3 the address and 4 the password.
             V entry = At(G(v::accounts), 0);
             p.Put("accounts", V(qf::Length(G(v::accounts))));
             p.Put("email", At(entry, 3));
             p.Put("password", At(entry, 4));
             p.Put("student", At(entry, 2));
             p.Put("alarm 1", app::Alarm(c, 1));
             p.Put("waiting", app::M(c, v::login_wait_identity));
             p.Put("notices", Notices());
         }},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("refused notices"), "Login|Incorrect email and/or password\\n");
    EXPECT_EQ(r.First("refused alarm 1"), "-1");
    EXPECT_EQ(r.First("refused accounts"), "0");
    EXPECT_EQ(r.First("finished 1"), "1");
    EXPECT_EQ(r.First("accounts"), "1");
    EXPECT_EQ(r.First("email"), kEmail); // kept as typed
    EXPECT_EQ(r.First("password"), kPassword);
    EXPECT_EQ(r.First("student"), "1");
    EXPECT_EQ(r.First("waiting"), "");
    EXPECT_EQ(r.First("notices"), "");
    // Neither side logs the password or the key.
    for (const std::string& line : Log()) {
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
        EXPECT_EQ(line.find(app::Settings_DefaultAccessKey()), std::string::npos) << line;
    }
    // The log lines and the planner's own output are separate texts, so both are searched.
    EXPECT_EQ(r.output.find(kPassword), std::string::npos);
    EXPECT_EQ(r.output.find(app::Settings_DefaultAccessKey()), std::string::npos);
}

// Two runs share one server but not a save area: the first uploads a renamed account, the second
// can know the new name only from the server.
TEST_F(PlannerTest, SavedAccountIsUploadedVerbatimAndComesBackOnTheNextStart) {
    ASSERT_EQ(m_server
                  ->Post("/php/login.php", "action=new&argument0=ann@example.org&argument1=Secret9&key=" +
                                               app::Settings_DefaultAccessKey())
                  .body,
              "USER CREATED");
    Launch run = NewRun();
    // The first step waits until the sign-in's own upload has left the queue and been answered.
    // The rename therefore starts from an empty queue, and the upload count of 2 below splits into
    // one for each step.
    run.hook = Play({
        // The server held no account file for the account: the planner's own goes up first.
        {[] { TypeAndSignIn(kEmail, kPassword); },
         [] { return EventStoreOpen() && Queue().empty() && RepliesHandled(); }, nullptr, kCeilingSteps,
         "the account file the sign-in sent"},
        // The display name changes and the account is saved; the queue drains within 90 steps.
        {[] {
             qf::Ctx c = Controller();
             V entry = At(G(v::accounts), 0);
             // The characters &, = and % have a meaning of their own in a form-encoded request, so
             // this name survives the round trip only if it is escaped on the way out and
             // unescaped on reading.
             qf::SetIndex(entry, 1, "Ann & Co = 100%");
             qf::CallScript(c, &qfl_Script_sc_save_account);
             qf::CallScript(c, &qfl_Script_sc_save_account); // queued twice, sent once
         },
         [] { return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0; },
         [](Probe& p) { p.Put("queue", V(qf::Length(app::Of(V(app::ob_persistent), v::upload_array)))); },
         kCeilingSteps, "the upload queue to drain"},
        {nullptr, [] { return RepliesHandled(); }, nullptr, kCeilingSteps, "the upload to be answered"},
    });
    // The run has to end before the files are compared, since both the local file and the served
    // one are read from here.
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("queue"), "0");
    const std::string local = ReadFile(SaveFile(m_saveArea, "Ann@Example.org/account.info"));
    // Without this, an empty local file could match an empty reply and the comparison below would
    // prove nothing.
    ASSERT_FALSE(local.empty());
    testserver::Reply served = m_server->GetAccountFile("ann@example.org(Secret9)/account.info");
    EXPECT_EQ(served.status, 200);
    // The server keeps the text field as it came, escaped; readers undo the escaping per field.
    EXPECT_EQ(served.body, Escaped(local));
    // The sign-in's account file, then the renamed one once.
    EXPECT_EQ(LogCount("upload"), 2u);
    // A second computer (a fresh save area) signs in and gets the account file, display name and all.
    m_saveArea = TempFolder("second");
    Launch second = NewRun();
    second.hook = Play({
        {[] { TypeAndSignIn(kEmail, kPassword); }, [] { return EventStoreOpen(); },
         [](Probe& p) { p.Put("name", At(At(G(v::accounts), 0), 1)); }},
    });
    Result r2 = RunPlanner(second);
    ASSERT_EQ(r2.exitCode, 0) << r2.output;
    EXPECT_EQ(r2.First("name"), "Ann & Co = 100%");
    // The second computer's file equals the served body, so it holds the escaped text, whereas the
    // first computer's file is the unescaped form. The name read above is nevertheless the plain
    // one. m_saveArea now points to the second folder.
    EXPECT_EQ(ReadFile(SaveFile(m_saveArea, "Ann@Example.org/account.info")), served.body);
}

TEST_F(PlannerTest, ClosingTheAccountSavesSendsAndRemovesItsRecords) {
    ASSERT_EQ(m_server
                  ->Post("/php/login.php", "action=new&argument0=ann@example.org&argument1=Secret9&key=" +
                                               app::Settings_DefaultAccessKey())
                  .body,
              "USER CREATED");
    Launch run = NewRun();
    run.hook = Play({
        {[] { TypeAndSignIn(kEmail, kPassword); }, [] { return EventStoreOpen(); }, nullptr},
        {[] {
             // A course and a student are created first, so that counting none of them afterwards
             // shows a removal and not merely that there were none.
             qf::Ctx c = Controller();
             app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_course);
             app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_student);
             qf::CallScript(c, &qfl_Script_sc_close_account_now);
         },
         nullptr,
         [](Probe& p) {
             // This step has no condition and a limit of 1, so the counts and the queue are read
             // right after the close, before the next step waits for the upload's reply.
             qf::Ctx c = Controller();
             for (int object : {app::ob_persistent_events, app::ob_calendar, app::ob_course, app::ob_student})
                 p.Put("left " + std::to_string(object), app::bi::instance_number(c, object));
             p.Put("queue", V(qf::Length(app::M(c, v::upload_array))));
         },
         1},
        {nullptr, [] { return RepliesHandled(); }, nullptr, kCeilingSteps, "the account file's upload to be answered"},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The keys are built from the object numbers, so this list must match the one in the probe.
    for (int object : {app::ob_persistent_events, app::ob_calendar, app::ob_course, app::ob_student})
        EXPECT_EQ(r.First("left " + std::to_string(object)), "0") << object;
    EXPECT_EQ(r.First("queue"), "0");
    EXPECT_TRUE(m_server->Storage().ReadFile("ann@example.org", "account.info").has_value());
}
