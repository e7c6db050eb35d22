// Registration and sign-in against the test server, played through the sign-in screen's fields:
// the hook types the address and password and sends what the screen's buttons send.
#include "PlannerFixture.h"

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

// What the sign-in screen does on "Login": the typed texts, the request, and alarm 1 armed for
// this identity.
void TypeAndSignIn(const char* email, const char* password) {
    qf::Ctx c = Controller();
    V login = app::Of(V(app::ob_login), v::username_id);
    app::SetOf(login, v::text_actual, email);
    app::SetOf(app::Of(V(app::ob_login), v::password_id), v::text_actual, password);
    app::Post(c, app::kPathLogin, app::Body_login(c, email, password));
    app::SetAlarm(c, 1, 30000);
    app::M(c, v::login_wait_identity) = app::Cat(V(email), "(", V(password), ")");
}
void Register(const char* email, const char* password) {
    qf::Ctx c = Controller();
    app::Post(c, app::kPathLogin, app::Body_new(c, email, password));
}
// Notices open now, as "title|text" lines.
std::string Notices() {
    qf::Ctx c = Controller();
    std::string out;
    for (qf::With w(c, V(app::ob_window_statement)); w.next();)
        out += app::Text(app::M(c, v::title)) + "|" + app::Text(app::M(c, v::text)) + "\n";
    return out;
}
bool InSignInRoom() {
    qf::Ctx c = Controller();
    return c.self && app::CurrentRoom(c) == V(app::RoomLogin);
}

// A hook made of: an action at the first step in the sign-in room, then a wait until `done`
// (or a number of steps), then a probe.
struct Scenario {
    std::function<void()> act;
    std::function<bool()> done;
    std::function<void(Probe&)> probe;
    int waitSteps = 240;
};
std::function<bool(int, Probe&)> Play(std::vector<Scenario> steps) {
    auto state = std::make_shared<std::pair<std::size_t, int>>(0, -1); // step index, step it started
    return [steps, state](int step, Probe& p) {
        if (!InSignInRoom() && state->first == 0 && state->second < 0) return false;
        if (state->first >= steps.size()) return true;
        const Scenario& s = steps[state->first];
        if (state->second < 0) {
            state->second = step;
            if (s.act) s.act();
            return false;
        }
        const bool finished = s.done ? s.done() : false;
        if (finished || step - state->second >= s.waitSteps) {
            p.Put("finished " + std::to_string(state->first), V(finished));
            if (s.probe) s.probe(p);
            ++state->first;
            state->second = -1;
        }
        return state->first >= steps.size();
    };
}
std::string Escaped(std::string text) {
    const std::pair<const char*, const char*> tokens[] = {
        {"&", "QwErTy[AND]"}, {"=", "QwErTy[EQUALS]"}, {"+", "QwErTy[PLUS]"}, {"%", "QwErTy[PERCENT]"}};
    for (const auto& [from, to] : tokens)
        for (std::size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += std::strlen(to))
            text.replace(p, 1, to);
    return text;
}
bool EventStoreOpen() {
    return app::Exists(Controller(), app::ob_persistent_events);
}
} // namespace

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
    EXPECT_EQ(r.First("notices"), "New account|An account with this email address already exists.\\n");
    EXPECT_TRUE(m_server->Storage().AccountExists("ann@example.org"));
}

TEST_F(PlannerTest, SignInOpensTheAccountAndAWrongPasswordShowsNoLogin) {
    ASSERT_EQ(m_server
                  ->Post("/php/login.php", "action=new&argument0=ann@example.org&argument1=Secret9&key=" +
                                               app::Settings_DefaultAccessKey())
                  .body,
              "USER CREATED");
    Launch run = NewRun();
    run.hook = Play({
        {[] { TypeAndSignIn(kEmail, "Wrong99"); }, [] { return !Notices().empty(); },
         [](Probe& p) {
             qf::Ctx c = Controller();
             p.Put("refused notices", Notices());
             p.Put("refused alarm 1", app::Alarm(c, 1));
             p.Put("refused accounts", V(qf::Length(G(v::accounts))));
             for (qf::With w(c, V(app::ob_window_statement)); w.next();) app::bi::instance_destroy(c);
         }},
        {[] { TypeAndSignIn(kEmail, kPassword); }, [] { return EventStoreOpen(); },
         [](Probe& p) {
             qf::Ctx c = Controller();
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
    EXPECT_EQ(r.output.find(kPassword), std::string::npos);
    EXPECT_EQ(r.output.find(app::Settings_DefaultAccessKey()), std::string::npos);
}

TEST_F(PlannerTest, SavedAccountIsUploadedVerbatimAndComesBackOnTheNextStart) {
    ASSERT_EQ(m_server
                  ->Post("/php/login.php", "action=new&argument0=ann@example.org&argument1=Secret9&key=" +
                                               app::Settings_DefaultAccessKey())
                  .body,
              "USER CREATED");
    Launch run = NewRun();
    run.hook = Play({
        {[] { TypeAndSignIn(kEmail, kPassword); }, [] { return EventStoreOpen(); }, nullptr},
        // The display name changes and the account is saved; the queue drains within 90 steps.
        {[] {
             qf::Ctx c = Controller();
             V entry = At(G(v::accounts), 0);
             qf::SetIndex(entry, 1, "Ann & Co = 100%");
             qf::CallScript(c, &qfl_Script_sc_save_account);
             qf::CallScript(c, &qfl_Script_sc_save_account); // queued twice, sent once
         },
         [] { return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0; },
         [](Probe& p) { p.Put("queue", V(qf::Length(app::Of(V(app::ob_persistent), v::upload_array)))); }, 120},
        {nullptr, nullptr, nullptr, 60},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("queue"), "0");
    const std::string local = ReadFile(SaveFile(m_saveArea, "Ann@Example.org/account.info"));
    ASSERT_FALSE(local.empty());
    testserver::Reply served = m_server->GetAccountFile("ann@example.org(Secret9)/account.info");
    EXPECT_EQ(served.status, 200);
    // The server keeps the text field as it came, escaped; readers undo the escaping per field.
    EXPECT_EQ(served.body, Escaped(local));
    EXPECT_EQ(LogCount("upload"), 1u);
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
    EXPECT_EQ(ReadFile(SaveFile(m_saveArea, "Ann@Example.org/account.info")), served.body);
}
