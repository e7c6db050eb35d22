// A soak of the planner as its users drive it: random SDL input pushed between frames (clicks on
// the widgets of the room and anywhere, double and right clicks, drags, wheel turns, keys with and
// without modifiers, typed text and window resizes, so rooms change through the menus, the tabs
// and the buttons) for a student, a teacher and a student the teacher made, each with a course of
// automatic scheduling, one session after another until QF_SOAK_SECONDS (default 1800) have
// passed; the first round has a session of every kind (the teacher's set-up, the teacher's
// student, the student, the teacher's random input) however short the soak, and the last line
// counts the sessions of each kind. The seed is QF_SOAK_SEED (a fresh one by default) and is
// printed, with each session's. A script error (the planner's crash report), a crash, a hang, a
// sanitizer report or a kind of session that never ran fails it.
//
// It runs against the test server named by TIDEWELL_SERVER, whose control routes take the token in
// QF_SOAK_CONTROL: scripts/soak-planner.sh builds everything, starts that server and runs it.
// Without a server it is skipped; it is disabled in the ordinary test runs.
#include "InputScene.h"
#include "PlannerRun.h"
#include "RandomUser.h"

#include "Files/Networking/Net_Socket.h"
#include "app/server/Settings.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace soak_tests {

using namespace planner_test;

namespace {
using Clock = std::chrono::steady_clock;

std::string Env(const char* name, const std::string& fallback = std::string()) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

// The test server the script started, reached over HTTP as the planner reaches it.
class Remote {
public:
    explicit Remote(const std::string& address) {
        const std::size_t colon = address.rfind(':');
        m_port = colon == std::string::npos ? 0 : std::atoi(address.c_str() + colon + 1);
        m_token = Env("QF_SOAK_CONTROL");
    }
    bool Usable() const { return m_port > 0; }
    std::string Post(const std::string& path, const std::string& body, bool control = false) {
        httplib::Client client("127.0.0.1", m_port);
        client.set_read_timeout(60, 0);
        httplib::Headers headers;
        if (control) headers.emplace("X-Test-Control", m_token);
        auto reply = client.Post(path, headers, body, "application/x-www-form-urlencoded");
        return reply ? reply->body : std::string("<no answer>");
    }
    // An account as the planner's registration makes it (an account that is there already stays).
    void Register(const std::string& email, const std::string& password) {
        Post("/php/login.php",
             "action=new&argument0=" + email + "&argument1=" + password + "&key=" + app::Settings_DefaultAccessKey());
    }
    // A student account made by a teacher, as the dashboard's "add student" makes it; its password.
    std::string CreateStudent(const std::string& teacher, const std::string& password, const std::string& name) {
        const std::string reply =
            Post("/php/students.php", "action=create_student&email=" + name + "&teacher=" + teacher +
                                          "&account=" + teacher + "(" + password + ")&welcome=Welcome to the class" +
                                          "&student_no_email=TRUE&key=" + app::Settings_DefaultAccessKey());
        const std::size_t bar = reply.find('|');
        return reply.rfind("CREATE_STUDENT:DONE", 0) == 0 && bar != std::string::npos ? reply.substr(bar + 1)
                                                                                      : std::string();
    }
    std::string MakeTeacher(const std::string& email) { return Post("/control/make-teacher", "email=" + email, true); }

private:
    int m_port = 0;
    std::string m_token;
};

struct Account {
    std::string kind; // "student", "teacher", "teacher's student"
    std::string email, password;
    bool teacherYet = false; // the teacher's account: made one on the server
};

// What a session does once the account's store is open: a course of automatic scheduling with a
// few undated items and one due next week, when the account has none.
void EnsureAutomaticCourse(const std::string& seedText) {
    qf::Ctx c = Controller();
    for (qf::With w(c, V(app::ob_course)); w.next();)
        if (app::Text(app::M(c, v::schedule_type)) == "automatic") return;
    qf::Ctx k = Controller();
    const V course = app::bi::instance_create_layer(k, 0, 0, "la_9", app::ob_course);
    const V today = app::G(v::today);
    app::SetOf(course, v::unique_id, ("soak" + seedText).c_str());
    app::SetOf(course, v::course_name, "Soak Biology");
    app::SetOf(course, v::schedule_type, "automatic");
    app::SetOf(course, v::course_start, today);
    app::SetOf(course, v::course_end, today + V(40));
    V content = qf::NewArray();
    const char* names[] = {"Cells", "Genes", "Plants", "Animals", "Review"};
    for (int i = 0; i < 5; ++i)
        qf::SetIndex(content, i,
                     Array({names[i], "Read the chapter and write one page about it", 45 + 15 * i,
                            i == 4 ? today + V(7) : V(-1), "", "", -1, 0, "", -1, "", -1, 0, 0}));
    app::SetOf(course, v::course_content, content);
    qf::Ctx p = Controller();
    for (qf::With w(p, V(app::ob_calendar_course_selector)); w.next();) app::bi::event_user(p, 1);
    qf::CallScript(Controller(), &qfl_Script_sc_save_courses);
}

// What a sanitizer or the runtime printed that ends a soak.
std::string Finding(const Result& r) {
    for (const char* mark :
         {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "UndefinedBehaviorSanitizer",
          "[the planner wrote a crash report]", "[the planner was still running"}) {
        const std::size_t at = r.output.find(mark);
        if (at != std::string::npos) return r.output.substr(at > 2000 ? at - 2000 : 0, 12000);
    }
    if (r.exitCode != 0) return "the planner ended with code " + std::to_string(r.exitCode) + "\n" + r.output;
    return std::string();
}

class PlannerSoak : public ::testing::Test {
protected:
    void SetUp() override {
        Network_SetInterfaceSource([] {
            NetInterface eth;
            eth.name = "eth0", eth.up = true, eth.family = AF_INET, eth.address[0] = 10;
            return std::vector<NetInterface>{eth};
        });
    }
    void TearDown() override { Network_SetInterfaceSource(nullptr); }
};
} // namespace

TEST_F(PlannerSoak, DISABLED_RandomInputForAStudentATeacherAndTheTeachersStudent) {
    const std::string server = Env("TIDEWELL_SERVER");
    Remote remote(server);
    if (!remote.Usable()) GTEST_SKIP() << "no test server: scripts/soak-planner.sh starts one and runs this";
    const long seconds = std::atol(Env("QF_SOAK_SECONDS", "1800").c_str());
    const std::uint64_t seed = std::strtoull(
        Env("QF_SOAK_SEED", std::to_string(std::random_device{}() ^
                                           static_cast<std::uint64_t>(Clock::now().time_since_epoch().count())))
            .c_str(),
        nullptr, 10);
    std::printf("soak: %ld s, seed %llu (QF_SOAK_SEED=%llu repeats the choices)\n", seconds,
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    std::mt19937_64 rng(seed);
    const std::string saveArea = TempFolder("soak");
    // Stand-ins for the programs the planner starts for a user: the browser and the dialogs
    // (cancelled), so that no window of another program opens and nothing waits on one.
    const std::string bin = TempFolder("soak_bin");
    for (const char* program : {"xdg-open", "zenity", "kdialog"}) {
        WriteFile(bin + "/" + program, "#!/bin/sh\nexit 1\n");
        std::filesystem::permissions(bin + "/" + program, std::filesystem::perms::owner_all);
    }

    const std::string tag = std::to_string(seed % 1000000);
    std::vector<Account> accounts = {{"student", "soak.student" + tag + "@example.org", "Soak9pass"},
                                     {"teacher", "soak.teacher" + tag + "@example.org", "Soak9pass"}};
    for (const Account& a : accounts) remote.Register(a.email, a.password);
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    // The kinds of session, in the order of the first round, and how many of each ran.
    const char* const kinds[] = {"teacher's set-up", "teacher's student", "student", "teacher's random input"};
    constexpr int kFirstRound = 4;
    std::map<std::string, int> met;
    int session = 0;
    while (Clock::now() < end || session < kFirstRound) {
        // The first round: the teacher's account made, as a student's (the server makes it a
        // teacher's once its account file is there, and the teacher's student with it); then the
        // teacher's student, the student and the teacher each have a session, which shares the
        // time left with the rest of the round, so that a short soak meets every kind (the round
        // ends even after the soak's time, each of its sessions playing a few frames at least).
        // After it the accounts come at random.
        const std::size_t first[] = {1, accounts.size() - 1, 0, 1};
        const bool firstRound = session < kFirstRound;
        const std::size_t who = firstRound ? first[session] : rng() % accounts.size();
        Account& account = accounts[who];
        const bool setup = account.kind == "teacher" && !account.teacherYet;
        const std::string kind = setup ? kinds[0] : account.kind == "teacher" ? kinds[3] : account.kind;
        const std::uint64_t sessionSeed = rng();
        const int frames = setup ? 0 : 900 + static_cast<int>(rng() % 4200);
        const Clock::time_point sessionEnd =
            firstRound ? Clock::now() + std::max(Clock::duration::zero(), end - Clock::now()) / (kFirstRound - session)
                       : end;
        constexpr int kLeastFrames = 120;
        std::printf("soak: session %d, %s %s, %d frames, seed %llu\n", session, kind.c_str(), account.email.c_str(),
                    frames, static_cast<unsigned long long>(sessionSeed));
        std::fflush(stdout);

        Launch run;
        run.saveArea = saveArea;
        run.env["TIDEWELL_SERVER"] = server;
        run.env["PATH"] = bin + ":" + Env("PATH", "/usr/bin:/bin");
        run.env["QF_DIALOG_PROGRAM"] = bin + "/zenity";
        run.env["QF_FILE_DIALOG"] = bin + "/zenity";
        run.maxSteps = 1 << 30;
        struct State {
            int phase = 0, waited = 0, played = 0;
            RandomUser user;
            explicit State(std::uint64_t s) : user(s) {}
        };
        auto state = std::make_shared<State>(sessionSeed);
        const std::string email = account.email, password = account.password, courseTag = tag + std::to_string(who);
        run.hook = [=](int, Probe& p) {
            State& st = *state;
            if (Clock::now() > end && !firstRound) {
                p.Put("played", V(st.played));
                return true;
            }
            switch (st.phase) {
                case 0: // the sign-in screen, then the sign-in as the account
                    if (!InSignInRoom()) return ++st.waited > 3 * kCeilingSteps;
                    TypeAndSignIn(email.c_str(), password.c_str());
                    st.phase = 1, st.waited = 0;
                    return false;
                case 1: // the account open
                    if (!EventStoreOpen() || InSignInRoom()) {
                        if (++st.waited < kCeilingSteps) return false;
                        p.Put("soak", std::string("the account did not open; random input from here"));
                        st.phase = 3;
                        return false;
                    }
                    if (setup) {
                        qf::CallScript(Controller(), &qfl_Script_sc_save_account);
                        st.phase = 2, st.waited = 0;
                        return false;
                    }
                    EnsureAutomaticCourse(courseTag);
                    st.phase = 3;
                    return false;
                case 2: // the teacher's account file on the server
                    return (qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0 && RepliesHandled()) ||
                           ++st.waited > kCeilingSteps;
                default: {
                    if (st.played >= frames || (Clock::now() > sessionEnd && st.played >= kLeastFrames)) {
                        p.Put("played", V(st.played));
                        return true;
                    }
                    ++st.played;
                    const std::string act = st.user.Act();
                    if (!act.empty()) p.Put("act", act);
                    return false;
                }
            }
        };
        // The hook ends the session at the soak's end at the latest, however slow the frames: past
        // that and the time a planner takes to stop, it hangs.
        const long left =
            static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(end - Clock::now()).count());
        Result r = RunPlanner(run, static_cast<int>(std::max(0L, left) + 600));
        if (!setup)
            std::printf("soak: session %d played %s frames of random input\n", session,
                        r.Count("played") ? r.First("played").c_str() : "no");
        std::fflush(stdout);
        const std::string finding = Finding(r);
        if (!finding.empty() || HasFailure()) {
            std::string acts;
            for (auto [it, last] = r.probe.equal_range("act"); it != last; ++it) acts += it->second + "\n";
            const std::size_t keep = acts.size() > 6000 ? acts.size() - 6000 : 0;
            FAIL() << "soak seed " << seed << ", session " << session << " (" << account.kind << ", seed "
                   << sessionSeed << "):\n"
                   << finding << "\nthe session's last acts:\n"
                   << acts.substr(keep);
        }
        if (setup) {
            const std::string made = remote.MakeTeacher(account.email);
            account.teacherYet = made == "done";
            if (!account.teacherYet) std::printf("soak: the teacher's account was not made one: %s\n", made.c_str());
            const std::string kid = account.email + "#kid";
            const std::string kidPassword = remote.CreateStudent(account.email, account.password, kid);
            if (!kidPassword.empty()) accounts.push_back({"teacher's student", kid, kidPassword});
        }
        ++met[kind];
        ++session;
    }
    std::string counts;
    for (const char* kind : kinds) {
        counts += std::string(counts.empty() ? "" : ", ") + kind + " " + std::to_string(met[kind]);
        if (met[kind] == 0) ADD_FAILURE() << "the soak had no session of the kind " << kind;
    }
    std::printf("soak: %d sessions (%s), %s\n", session, counts.c_str(), HasFailure() ? "FAILED" : "no finding");
}

} // namespace soak_tests
