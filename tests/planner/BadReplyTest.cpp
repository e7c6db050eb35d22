// What the planner does when the server misbehaves: truncated and unknown replies, error statuses,
// unsafe names, a missing or cut file, a server that is down for a while and one that is slow.
// The planner shows nothing for these and keeps its state and its files.
#include "PlannerFixture.h"
#include "Scenario.h"

#include "app/server/Settings.h"

#include <filesystem>

using namespace planner_test;
using app::At;
using app::G;
using testserver::Override;

namespace {
const std::string kKey = app::Settings_DefaultAccessKey();
constexpr const char* kEmail = "ann@example.org";
constexpr const char* kPassword = "Secret9";
// The stamp goes in unquoted, so it must be digits: Course("202510000") gives
// {"sync_time":[202510000],"content":{}}. Two copies differ only in their stamp, so comparing a
// file's text with Course(...) tells which copy it is.
std::string Course(const std::string& stamp) {
    return "{\"sync_time\":[" + stamp + "],\"content\":{}}";
}
// Run inside the planner, while its objects still exist; the tests compare the values as text once
// the run is over, so an empty list reads "0" and an idle alarm "-1". A new key here reaches every
// test that calls this, directly or through SignInAndProbe.
void ProbeState(Probe& p) {
    qf::Ctx c = Controller();
    p.Put("accounts", V(qf::Length(G(v::accounts))));
    p.Put("alarm 1", app::Alarm(c, 1));
    p.Put("alarm 9", app::Alarm(c, 9));
    p.Put("notices", Notices());
    p.Put("store", V(EventStoreOpen()));
    // Names of the file list still waiting to be fetched; the download phase is over only when
    // this is 0.
    p.Put("pending", app::bi::ds_list_size(c, app::M(c, v::list_of_downloads)));
}
} // namespace

class BadReplyTest : public PlannerTest {
protected:
    void SetUp() override {
        PlannerTest::SetUp();
        ServerAccount(kEmail, kPassword);
    }
    // Posts straight to the server, so a file can be there before any planner runs. The text goes
    // into the form body unescaped: a course text passes, but one holding an ampersand would be
    // split. A failed ASSERT here leaves only this helper, and the calling test goes on.
    void Upload(const std::string& name, const std::string& text) {
        ASSERT_EQ(m_server
                      ->Post("/php/sync.php", std::string("action=upload&url=") + kEmail + "(" + kPassword + ")/" +
                                                  name + "&text=" + text + "&sync_id=1&override=true&key=" + kKey)
                      .body,
                  "UPLOADED:" + name);
    }
    // Counts a request when its method matches and `part` is either found somewhere in the path or
    // equal to the whole action. So "/account.info" picks out file fetches by path, and "upload"
    // picks out sync posts by action.
    std::size_t Received(const std::string& method, const std::string& part) {
        std::size_t n = 0;
        for (const testserver::Received& r : m_server->Requests())
            n += r.method == method && (r.path.find(part) != std::string::npos || r.action == part);
        return n;
    }
    // Signs in, waits for the account to open (or, when it must not, for the replies to be
    // handled), then probes; `keepCopies` leaves the downloaded files as the download wrote them.
    Result SignInAndProbe(bool opens, std::function<void(Probe&)> more = nullptr, bool keepCopies = false) {
        Launch run = NewRun();
        Scenario signIn{[keepCopies] {
                            if (keepCopies) KeepDownloadedCopies();
                            TypeAndSignIn(kEmail, kPassword);
                        },
                        [] { return EventStoreOpen(); },
                        [more](Probe& p) {
                            // The common state goes first; `more` then adds keys of its own or
                            // looks at files while the planner still runs.
                            ProbeState(p);
                            if (more) more(p);
                        }};
        signIn.what = "the event store to open";
        // A refused sign-in never opens the store, so waiting for it would only run into the
        // limit; the wait is for the replies instead.
        if (!opens) {
            signIn.done = [] { return RepliesHandled(); };
            signIn.what = "the sign-in's reply to be handled";
        }
        // The braces copy the scenario, so `done` and `what` must be final by this point.
        run.hook = Play({signIn});
        return RunPlanner(run);
    }
};

TEST_F(BadReplyTest, UnusableSignInRepliesChangeNothing) {
    struct Case {
        const char* label;
        Override o;
    };
    // LOGIN with a good status is the one usable answer, and each case spoils one thing about it.
    // The last sends the right word with status 500, so the body alone must not be enough; "login"
    // shows that the case of the letters counts.
    const std::vector<Case> cases = {
        {"cut mid-body", {"login", "LOGIN", 200, 0, 2}},
        {"closed", {"login", "LOGIN", 200, 0, -1, true}},
        {"unknown prefix", {"login", "HELLO"}},
        {"lower case", {"login", "login"}},
        {"empty", {"login", ""}},
        {"error status", {"login", "LOGIN", 500}},
    };
    for (const Case& c : cases) {
        // One wrong reply for one run: each case starts a new planner, which signs in once.
        m_server->QueueOverride(c.o);
        Result r = SignInAndProbe(false);
        ASSERT_EQ(r.exitCode, 0) << c.label << r.output;
        EXPECT_EQ(r.First("accounts"), "0") << c.label;
        EXPECT_EQ(r.First("notices"), "") << c.label;
        EXPECT_EQ(r.First("store"), "0") << c.label;
        // The sign-in's fallback is still armed.
        EXPECT_GT(std::atoi(r.First("alarm 1").c_str()), 0) << c.label;
    }
}

TEST_F(BadReplyTest, UnsafeAndUnknownNamesInAFileListAreNotFetched) {
    // The only listed name that is also on the server, so the one permitted fetch can succeed.
    Upload("ok.course", Course("202510000"));
    // The good name stands last, which shows that the refused ones before it do not stop the list.
    // The fourth name reaches the planner with two backslashes, and x.cou has an ending that is
    // not a course's.
    m_server->QueueOverride({"download", "DOWNLOAD:../a.info,b/c.course,x.cou,..\\\\d.info,ok.course,"});
    // The copy as the download left it: the end of the run saves the loaded course again.
    Result r = SignInAndProbe(
        true,
        [](Probe& p) {
            p.Put("ok.course", ReadFile(SaveFile(std::getenv("XDG_DATA_HOME"), "ann@example.org/ok.course")));
        },
        true);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("store"), "1"); // the phase ended
    EXPECT_EQ(r.First("notices"), "");
    // Together with the next count this proves that nothing else was fetched: one request for this
    // very file, and one below the accounts folder altogether.
    EXPECT_EQ(Received("GET", "/php/hidden/accounts/ann@example.org(Secret9)/ok.course"), 1u);
    EXPECT_EQ(Received("GET", "/php/hidden/accounts/"), 1u); // no saved accounts, so no refreshes
    EXPECT_EQ(r.First("ok.course"), Course("202510000"));
    // Where ../a.info would land if it were followed: one level above the account's folder, in the
    // save area or in its downloads.
    EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "a.info")));
    EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "downloads/a.info")));
}

TEST_F(BadReplyTest, OneListedNameThatIsMissingOnTheServerEndsThePhase) {
    // x.cou is refused and account.info is not on the server, so no file arrives at all. The phase
    // must still count the failed fetch as finished, or the store would never open.
    m_server->QueueOverride({"download", "DOWNLOAD:account.info,x.cou"});
    Result r = SignInAndProbe(true);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("store"), "1");
    EXPECT_EQ(r.First("pending"), "0");
    EXPECT_EQ(Received("GET", "/account.info"), 1u);
}

TEST_F(BadReplyTest, AMissingOrCutFileIsNeitherCreatedNorChangedNorRecorded) {
    struct Case {
        const char* label;
        Override o;
        bool localBefore;
    };
    const std::string good = Course("202610000");
    // The cut replies come with status 200 and the proxy page arrives whole, so neither the status
    // nor a complete body is proof of a good file. The last two cases start with an older copy on
    // disk, which must survive.
    const std::vector<Case> cases = {
        {"404", {"/php/hidden/accounts/ann@example.org(Secret9)/x.course", "", 404}, false},
        {"cut", {"/php/hidden/accounts/ann@example.org(Secret9)/x.course", good, 200, 0, 10}, false},
        {"cut over an older copy", {"/php/hidden/accounts/ann@example.org(Secret9)/x.course", good, 200, 0, 10}, true},
        {"proxy page", {"/php/hidden/accounts/ann@example.org(Secret9)/x.course", "<html>gateway</html>", 200}, true},
    };
    // Puts x.course in the server's own file list; only the fetch of the file is overridden, not
    // the list.
    Upload("x.course", good);
    for (const Case& c : cases) {
        // A new save area for each case, so that a file left by one case cannot pass for the
        // result of the next.
        m_saveArea = TempFolder("save");
        const std::string local = SaveFile(m_saveArea, "ann@example.org/x.course");
        // Stamp 202410000 is older than the server's 202610000, so the planner has a reason to
        // fetch. The file is written to disk without an entry in the list of files, so an entry
        // found later can only come from the download.
        if (c.localBefore) WriteFile(local, Course("202410000"));
        m_server->QueueOverride(c.o);
        Result r = SignInAndProbe(true, [](Probe& p) {
            V files = G(v::list_of_files);
            // Every entry goes under the same key, so the check below walks the whole range; First
            // would show just one of them.
            for (int i = 0; i < qf::Length(files); ++i) p.Put("recorded", At(files, i));
        });
        ASSERT_EQ(r.exitCode, 0) << c.label << r.output;
        EXPECT_EQ(r.First("store"), "1") << c.label;
        EXPECT_EQ(r.First("pending"), "0") << c.label;
        EXPECT_EQ(std::filesystem::exists(local), c.localBefore) << c.label;
        if (c.localBefore) {
            EXPECT_EQ(ReadFile(local), Course("202410000")) << c.label;
        }
        bool recorded = false;
        for (auto [it, end] = r.probe.equal_range("recorded"); it != end; ++it)
            recorded |= it->second == "ann@example.org\\x.course";
        EXPECT_FALSE(recorded) << c.label;
        EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "downloads/ann@example.org/x.course"))) << c.label;
    }
}

// The sign-in's file list is held until the account file, saved meanwhile, has gone up: the
// uploads go on while the list is on its way, and the list is handled once when it comes.
TEST_F(BadReplyTest, ASlowFileListIsHandledOnceWhenItArrivesWhileUploadsGoOn) {
    // Held before the launch, so the sign-in's request for the list cannot be answered early.
    m_server->TestControl().Hold("download");
    Launch run = NewRun();
    // An empty upload queue shows only that the file was sent. This waits on the server's side
    // until it is really stored.
    run.cues["account file up"] = [this] {
        EXPECT_TRUE(
            test_support::WaitFor([this] { return m_server->Storage().ReadFile(kEmail, "account.info").has_value(); },
                                  "the account file on the server"));
    };
    run.hook = Play({
        {[] { TypeAndSignIn(kEmail, kPassword); }, [] { return qf::Length(G(v::accounts)) > 0; }, nullptr},
        {[] { qf::CallScript(Controller(), &qfl_Script_sc_save_account); },
         [] { return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0; },
         [](Probe& p) {
             // The order matters: the upload is confirmed and the store seen closed while the list
             // is still held, and only then is the list let go.
             Cue("account file up");
             p.Put("store while held", V(EventStoreOpen()));
             ReleaseReplies("download");
         },
         kCeilingSteps, "the account file's upload to be sent"},
        {nullptr, [] { return EventStoreOpen(); }, [](Probe& p) { ProbeState(p); }},
        {nullptr, nullptr,
         [](Probe& p) { p.Put("stores", app::bi::instance_number(Controller(), app::ob_persistent_events)); }, 60},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("store while held"), "0");
    EXPECT_EQ(r.First("store"), "1");
    // Counted in a step of its own after the store was seen open, so a second handling of the list
    // would show as 2.
    EXPECT_EQ(r.First("stores"), "1"); // once
    EXPECT_TRUE(m_server->Storage().ReadFile(kEmail, "account.info").has_value());
}

TEST_F(BadReplyTest, AServerThatIsDownAndComesBack) {
    m_server->StopListening();
    Launch run = NewRun();
    run.cues["server back"] = [this] {
        std::string error;
        // The same port, because the planner is already running and is given no new address.
        EXPECT_TRUE(RestartOnItsPort(*m_server, error)) << error;
    };
    run.hook = Play({
        // Down: the sign-in, the refreshes and an upload drain fail without a trace.
        {[] {
             TypeAndSignIn(kEmail, kPassword);
             V queue = app::Of(V(app::ob_persistent), v::upload_array);
             // Pushed straight into the queue, as no account is open whose saving would fill it.
             app::bi::array_push(Controller(), queue, "ann@example.org(Secret9)/account.info");
         },
         [] { return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0 && RepliesHandled(); },
         [](Probe& p) {
             // Probed before the server returns, so "accounts" and "notices" describe the outage
             // and not the later sign-in.
             ProbeState(p);
             p.Put("queue", V(qf::Length(app::Of(V(app::ob_persistent), v::upload_array))));
         },
         kCeilingSteps, "the failed requests of the sign-in and the upload drain to be handled"},
        // Back: the same sign-in goes through.
        {[] {
             Cue("server back");
             TypeAndSignIn(kEmail, kPassword);
         },
         [] { return EventStoreOpen(); }, [](Probe& p) { p.Put("store after", V(EventStoreOpen())); }, kCeilingSteps,
         "the event store to open once the server is back"},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("accounts"), "0");
    EXPECT_EQ(r.First("notices"), "");
    EXPECT_EQ(r.First("queue"), "0");
    EXPECT_EQ(r.First("store after"), "1");
}

TEST_F(BadReplyTest, SyncOrdersForAnotherAccountAreNotCarriedOut) {
    // Answers the upload of the account file with two orders, one to send and one to fetch, both
    // naming another login.
    m_server->QueueOverride({"upload", "SYNC:UPLOADother@x.yz(p)/account.info,DOWNLOADother@x.yz(p)/a.course,"});
    Launch run = NewRun();
    run.hook = Play({
        {[] { TypeAndSignIn(kEmail, kPassword); }, [] { return EventStoreOpen(); }, nullptr},
        {[] {
             // Gives the upload order a real file to send; without it, the count below could be
             // right merely because there was nothing to upload.
             WriteFile(std::string(std::getenv("XDG_DATA_HOME")) + "/Tidewell/other@x.yz/account.info",
                       "{\"secret\":1}");
             qf::CallScript(Controller(), &qfl_Script_sc_save_account);
         },
         [] { return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0 && RepliesHandled(); }, nullptr,
         kCeilingSteps, "the account file's upload to be answered"},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Received("POST", "upload"), 1u);   // only the account's own file
    EXPECT_EQ(Received("POST", "download"), 1u); // only the sign-in's list
}

TEST_F(BadReplyTest, AnUpdateAddressThatIsNotSecureCountsAsNone) {
    m_server->QueueOverride({"update_check", "UPDATE:http://example.invalid/x"});
    Launch run = NewRun();
    // No start action: the planner asks for updates by itself, and the scenario only waits for the
    // answer.
    run.hook = Play({{nullptr, [] { return RepliesHandled(); },
                      [](Probe& p) {
                          ProbeState(p);
                          p.Put("file", G(v::update_server_file));
                      },
                      kCeilingSteps, "the update check's reply to be handled"}});
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Shows that the check did take place; otherwise the empty address and the idle alarm would
    // prove nothing.
    EXPECT_EQ(Received("POST", "update_check"), 1u);
    EXPECT_EQ(r.First("alarm 9"), "-1");
    EXPECT_EQ(r.First("file"), "");
}

TEST_F(BadReplyTest, NoticesOfRefusals) {
    m_server->QueueOverride({"create_student", "CREATE_STUDENT:ALREADY_EXISTS"});
    m_server->QueueOverride({"new", "USER_NEW:Not today."});
    Launch run = NewRun();
    run.hook = Play({
        {[] {
             qf::Ctx c = Controller();
             // Posted directly, without the student form, since only the handling of the reply is
             // under test.
             app::Post(c, app::kPathStudents,
                       app::Body_create_student(c, "x@y.zz", kEmail, "ann@example.org(Secret9)", "", false));
         },
         [] { return !Notices().empty(); },
         [](Probe& p) {
             p.Put("student notice", Notices());
             p.Put("students", app::bi::instance_number(Controller(), app::ob_student));
             qf::Ctx c = Controller();
             // The next step also waits for a notice to appear, so the first one has to be gone or
             // that wait would end at once with the old text.
             for (qf::With w(c, V(app::ob_window_statement)); w.next();) app::bi::instance_destroy(c);
         }},
        {[] {
             // Disabled beforehand, so that finding the button enabled afterwards can only be the
             // work of the refusal's handling.
             app::SetOf(app::Of(V(app::ob_login), v::create_id), v::disabled, true);
             Register(kEmail, kPassword);
         },
         [] { return !Notices().empty(); },
         [](Probe& p) {
             p.Put("new notice", Notices());
             p.Put("create enabled", V(!app::Of(app::Of(V(app::ob_login), v::create_id), v::disabled).truthy()));
         }},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("student notice"),
              "Create student account|An account with that email address already exists.\\n");
    EXPECT_EQ(r.First("students"), "0");
    // The server's own words after USER_NEW: are shown as they came; the line break at the end
    // reads as a backslash and an n in the probed text.
    EXPECT_EQ(r.First("new notice"), "New account|Not today.\\n");
    EXPECT_EQ(r.First("create enabled"), "1");
}
