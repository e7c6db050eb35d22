// Uploads and crash reports reach the server whole, however large, and a post that did not arrive
// (the server down, refusing, or cutting its reply short) is kept and sent again until it does.
#include "PlannerFixture.h"
#include "Scenario.h"

#include "app/server/Delivery.h"
#include "app/server/Settings.h"
#include "tools/testserver/Fields.h"

#include <filesystem>

using namespace planner_test;
using testserver::Override;

namespace {
constexpr const char* kEmail = "ann@example.org";
constexpr const char* kPassword = "Secret9";
constexpr const char* kEntry = "ann@example.org(Secret9)/big.course";

// `size` bytes of lines of every printable character, the escaped ones among them.
std::string Text(std::size_t size, unsigned seed) {
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; text.size() < size; ++i)
        text += (i + seed) % 4001 == 4000 ? '\n' : static_cast<char>(32 + (i * 7 + seed) % 95);
    return text;
}

// What a save leaves for the upload pump, and the pump's turn at once.
void QueueAndDrain(const std::string& entry) {
    qf::Ctx c = Controller();
    app::bi::array_push(c, app::Of(V(app::ob_persistent), v::upload_array), V(entry.c_str()));
    qf::CallScript(c, &qfl_Script_sc_upload_array);
}
int Queued() {
    return qf::Length(app::Of(V(app::ob_persistent), v::upload_array));
}
bool UploadsSettled() {
    return !app::Delivery_InFlight(app::DeliveryKind::kUpload);
}
// The toasts the user is shown, each once, in the order they came: call Watch at every frame.
struct Toasts {
    std::shared_ptr<std::string> seen = std::make_shared<std::string>(), last = std::make_shared<std::string>();
    void Watch() const {
        const std::string shown = app::Text(app::Of(V(app::ob_persistent), v::notification_text));
        if (shown.empty() || shown == *last) return;
        *seen += (seen->empty() ? "" : "|") + shown;
        *last = shown;
    }
};

struct Fault {
    const char* name;
    Override upload, report; // queued for the first post of each (match empty: none)
    bool down;               // the server is not listening at the start
};

void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

class DeliveryTest : public PlannerTest, public ::testing::WithParamInterface<Fault> {
protected:
    void SetUp() override {
        PlannerTest::SetUp();
        ServerAccount(kEmail, kPassword);
    }
    std::size_t Received(const std::string& action) {
        std::size_t n = 0;
        for (const testserver::Received& r : m_server->Requests()) n += r.action == action;
        return n;
    }
    // Queues the course file, lets the planner run until nothing is on its way and returns its end.
    // With the server down, it first waits until both posts have failed and are kept, then has the
    // server started again.
    Result Deliver(const std::string& course, const std::string& report, bool down = false) {
        WriteFile(SaveFile(m_saveArea, "crash_current.txt"), report);
        WriteFile(SaveFile(m_saveArea, std::string(kEmail) + "/big.course"), course);
        Launch run = NewRun();
        auto queue = [] {
            qf::Ctx c = Controller();
            app::bi::array_push(c, app::Of(V(app::ob_persistent), v::upload_array), kEntry);
            qf::CallScript(c, &qfl_Script_sc_upload_array);
        };
        auto crashReportLeft = [] {
            return std::filesystem::exists(SaveFile(std::getenv("XDG_DATA_HOME"), "crash_current.txt"));
        };
        auto settled = [] {
            return !app::Delivery_InFlight(app::DeliveryKind::kUpload) &&
                   !app::Delivery_InFlight(app::DeliveryKind::kCrashReport);
        };
        auto queued = [] { return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)); };
        // The notices the user is shown, each once, in the order they came.
        auto notices = std::make_shared<std::string>(), last = std::make_shared<std::string>();
        auto watch = [notices, last] {
            const std::string shown = app::Text(app::Of(V(app::ob_persistent), v::notification_text));
            if (shown.empty() || shown == *last) return;
            *notices += (notices->empty() ? "" : "|") + shown;
            *last = shown;
        };
        auto delivered = [=] {
            watch();
            return settled() && queued() == 0 && !crashReportLeft();
        };
        std::vector<Scenario> steps;
        if (down) {
            run.cues["server back"] = [this] {
                std::string error;
                EXPECT_TRUE(RestartOnItsPort(*m_server, error)) << error;
            };
            steps.push_back({queue,
                             [=] {
                                 watch();
                                 return settled() && queued() == 1 && crashReportLeft();
                             },
                             nullptr,
                             kCeilingSteps, "the course and the crash report to fail while the server is down"});
            steps.push_back({[] { Cue("server back"); }, delivered, nullptr, kCeilingSteps,
                             "the course and the crash report to arrive once the server is back"});
        } else {
            steps.push_back({queue, delivered, nullptr, kCeilingSteps, "the course and the crash report to arrive"});
        }
        steps.push_back({nullptr, [] { return true; }, [notices](Probe& p) { p.Put("notices", V(notices->c_str())); }});
        run.hook = Play(steps);
        Result r = RunPlanner(run);
        for (std::size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ(r.First("finished " + std::to_string(i)), "1") << "step " << i;
        return r;
    }
};
} // namespace

TEST_F(DeliveryTest, AFiveMegabyteCourseAndALargeCrashReportArriveByteForByte) {
    const std::string course = Text(5'000'000, 1), report = Text(100'000, 2);
    Result r = Deliver(course, report);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::optional<std::string> stored = m_server->Storage().ReadFile(kEmail, "big.course");
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(testserver::Unescape(*stored) == course) << stored->size();
    ASSERT_EQ(m_server->Storage().CrashReports().size(), 1u);
    EXPECT_TRUE(testserver::Unescape(m_server->Storage().CrashReports()[0]) == report);
    // Nothing failed: nothing to tell.
    EXPECT_EQ(r.First("notices"), "");
}

TEST_P(DeliveryTest, APostThatDidNotArriveIsSentAgain) {
    const Fault& fault = GetParam();
    if (!fault.upload.match.empty()) m_server->QueueOverride(fault.upload);
    if (!fault.report.match.empty()) m_server->QueueOverride(fault.report);
    if (fault.down) m_server->StopListening();
    const std::string course = Text(20'000, 3), report = Text(3'000, 4);
    Result r = Deliver(course, report, fault.down);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::optional<std::string> stored = m_server->Storage().ReadFile(kEmail, "big.course");
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(testserver::Unescape(*stored) == course);
    ASSERT_EQ(m_server->Storage().CrashReports().size(), 1u);
    EXPECT_TRUE(testserver::Unescape(m_server->Storage().CrashReports()[0]) == report);
    // Told once that the changes are kept, once that they arrived, whatever the attempts between.
    EXPECT_EQ(r.First("notices"), std::string(app::kUploadsHeldText) + "|" + app::kUploadsSentText);
    if (!fault.down) {
        EXPECT_EQ(Received("upload"), 2u);
        EXPECT_EQ(Received("error"), 2u);
    }
}

// While the server is down the notice that changes wait stays up, longer than a notice lasts, and
// the pump asks the server again after 1, 2, 4... of its turns (at most a set number), not at
// each: the attempts of a stretch of turns are few, and so are the log's lines, one for each failed
// attempt. The notice goes once the server is back and the file has reached it. The pump's turns
// come every 90 frames for the notice's part, then at every frame (its alarm brought forward) to
// count the attempts of many turns in few frames.
TEST_F(DeliveryTest, WhileTheServerIsDownTheNoticeStaysAndTheAttemptsBackOff) {
    constexpr int kNoticeFrames = 8 * 60, kTurns = 60;
    m_server->StopListening();
    WriteFile(SaveFile(m_saveArea, std::string(kEmail) + "/big.course"), Text(2'000, 5));
    Launch run = NewRun();
    run.cues["server back"] = [this] {
        std::string error;
        EXPECT_TRUE(RestartOnItsPort(*m_server, error)) << error;
    };
    auto waiting = [] {
        return app::Delivery_InFlight(app::DeliveryKind::kUpload) ||
               qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) > 0;
    };
    auto shown = [] { return app::Text(app::Of(V(app::ob_persistent), v::notification_text)); };
    // The pump's next turn in the next frame; true when the last one has come (its alarm was set
    // again), so that each counted turn is one.
    auto turn = [] {
        const bool came = app::Num(app::AlarmOf(app::ob_persistent, 2)) > 1;
        app::SetAlarmOf(app::ob_persistent, 2, 1);
        return came;
    };
    auto unmarked = std::make_shared<int>(0), frames = std::make_shared<int>(0), turns = std::make_shared<int>(0);
    auto sentBefore = std::make_shared<int>(0);
    std::vector<Scenario> steps;
    steps.push_back({[] {
                         qf::Ctx c = Controller();
                         app::bi::array_push(c, app::Of(V(app::ob_persistent), v::upload_array), kEntry);
                         qf::CallScript(c, &qfl_Script_sc_upload_array);
                     },
                     [shown] { return shown() == app::kUploadsHeldText; }, nullptr, kCeilingSteps,
                     "the first upload to fail"});
    steps.push_back({nullptr,
                     [=] {
                         if (waiting() && shown() != app::kUploadsHeldText) ++*unmarked;
                         return ++*frames >= kNoticeFrames;
                     },
                     [=](Probe& p) {
                         p.Put("unmarked", V(*unmarked));
                         p.Put("waiting", V(waiting()));
                     },
                     kNoticeFrames + 10, "the notice's frames while the server is down"});
    steps.push_back({[=] {
                         *sentBefore = app::Delivery_SentCount(app::DeliveryKind::kUpload);
                         turn();
                     },
                     [=] {
                         if (waiting() && shown() != app::kUploadsHeldText) ++*unmarked;
                         if (turn()) ++*turns;
                         return *turns >= kTurns;
                     },
                     [=](Probe& p) {
                         p.Put("attempts", V(app::Delivery_SentCount(app::DeliveryKind::kUpload) - *sentBefore));
                         p.Put("failed", V(app::Delivery_SentCount(app::DeliveryKind::kUpload)));
                         p.Put("unmarked later", V(*unmarked));
                     },
                     4 * kTurns, "the pump's turns while the server is down"});
    steps.push_back({[] { Cue("server back"); },
                     [=] {
                         turn();
                         return !waiting() && shown() == app::kUploadsSentText;
                     },
                     nullptr, 4 * (app::kMostTurnsBetweenAttempts + 2),
                     "the course to arrive once the server is back"});
    steps.push_back({nullptr, [shown] { return shown().empty(); }, nullptr, 10 * 60, "the notice to go"});
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("waiting"), "1");
    EXPECT_EQ(r.First("unmarked"), "0");
    EXPECT_EQ(r.First("unmarked later"), "0");
    // Turns 1, 3, 7, 15, 31 and then every kMostTurnsBetweenAttempts + 1: a handful in 60 turns,
    // where each turn made one before.
    const int attempts = std::stoi(r.First("attempts"));
    EXPECT_GE(attempts, 3);
    EXPECT_LE(attempts, 7);
    std::size_t errors = 0;
    for (std::size_t at = r.output.find("HttpError:"); at != std::string::npos;
         at = r.output.find("HttpError:", at + 1))
        ++errors;
    // Every upload sent while the server was down failed and printed its line; beside them only the
    // update check's.
    const std::size_t failed = std::stoul(r.First("failed"));
    EXPECT_GE(errors, failed) << r.output;
    EXPECT_LE(errors, failed + 2) << r.output;
    ASSERT_TRUE(m_server->Storage().ReadFile(kEmail, "big.course").has_value());
}

// A full account's refusal stores nothing: the file stays queued and is sent again, with the pump's
// back-off, until the server has room; the user is not told that it arrived until it has. The
// first attempt meets an outage, so the notice that changes wait is up when the refusal comes.
TEST_F(DeliveryTest, AFullAccountsRefusalStaysQueuedAndArrivesOnceThereIsRoom) {
    m_server.reset();
    m_quota.files = 1;
    StartServer();
    ASSERT_TRUE(m_server->Storage().WriteFile(kEmail, "old.course", "{}", ""));
    m_server->QueueOverride({"upload", "", 500});
    const std::string course = Text(2'000, 6);
    WriteFile(SaveFile(m_saveArea, std::string(kEmail) + "/big.course"), course);
    Launch run = NewRun();
    run.cues["room made"] = [this] { EXPECT_TRUE(m_server->Storage().RemoveFile(kEmail, "old.course")); };
    const Toasts toasts;
    std::vector<Scenario> steps;
    steps.push_back({[] { QueueAndDrain(kEntry); },
                     [toasts] {
                         toasts.Watch();
                         return app::Delivery_SentCount(app::DeliveryKind::kUpload) >= 2 && UploadsSettled() &&
                                Queued() == 1 && Notices().find("Server storage|") != std::string::npos;
                     },
                     [toasts](Probe& p) {
                         p.Put("told while full", V(toasts.seen->c_str()));
                         p.Put("held", V(app::Delivery_UploadsHeld()));
                     },
                     kCeilingSteps, "the outage, then the full account's refusal, to be answered"});
    steps.push_back({[] { Cue("room made"); },
                     [toasts] {
                         toasts.Watch();
                         return UploadsSettled() && Queued() == 0 &&
                                app::Text(app::Of(V(app::ob_persistent), v::notification_text)) ==
                                    app::kUploadsSentText;
                     },
                     [toasts](Probe& p) { p.Put("told", V(toasts.seen->c_str())); }, kCeilingSteps,
                     "the course to arrive once the server has room"});
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("told while full"), app::kUploadsHeldText);
    EXPECT_EQ(r.First("held"), "1");
    EXPECT_EQ(r.First("told"), std::string(app::kUploadsHeldText) + "|" + app::kUploadsSentText);
    std::optional<std::string> stored = m_server->Storage().ReadFile(kEmail, "big.course");
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(testserver::Unescape(*stored) == course);
    EXPECT_GE(Received("upload"), 3u);
}

// The server stores a file's uploads in the order they reach it. While one is on its way (its reply
// held) the file's later saves wait in the queue, and the newest of them goes once that one is
// answered: the server ends with the newest copy whichever held reply is let go first.
TEST_F(DeliveryTest, SavesWhileTheFilesUploadIsOnItsWayWaitAndTheServerKeepsTheNewest) {
    for (const bool newestFirst : {true, false}) {
        SCOPED_TRACE(newestFirst ? "the newest held reply let go first" : "the oldest held reply let go first");
        const std::string name = newestFirst ? "newest.course" : "oldest.course";
        const std::string entry = std::string(kEmail) + "(" + kPassword + ")/" + name;
        const std::string local = std::string(kEmail) + "/" + name;
        const std::string first = Text(3'000, 8), second = Text(3'000, 9), third = Text(3'000, 10);
        WriteFile(SaveFile(m_saveArea, local), first);
        Launch run = NewRun();
        auto save = [local](const std::string& text) {
            WriteFile(SaveFile(std::getenv("XDG_DATA_HOME"), local), text);
        };
        std::vector<Scenario> steps;
        steps.push_back({[entry] {
                             HoldReplies("upload");
                             QueueAndDrain(entry);
                         },
                         [] { return true; }, nullptr});
        // Two more saves, each with a turn of the pump, once the first upload is held.
        steps.push_back({[=] {
                             AwaitHeldReplies("upload", 1);
                             save(second);
                             QueueAndDrain(entry);
                             save(third);
                             QueueAndDrain(entry);
                         },
                         [] { return true; }, [](Probe& p) { p.Put("queued while held", V(Queue().c_str())); }});
        // Every upload sent so far is held; then they are let go in the order chosen.
        steps.push_back({[newestFirst] {
                             const int sent = app::Delivery_SentCount(app::DeliveryKind::kUpload);
                             AwaitHeldReplies("upload", sent);
                             ReleaseOneReply("upload", newestFirst);
                             ReleaseReplies("upload");
                         },
                         [] { return UploadsSettled() && Queued() == 0; },
                         [](Probe& p) { p.Put("sent", V(app::Delivery_SentCount(app::DeliveryKind::kUpload))); },
                         kCeilingSteps, "every save of the file to be answered"});
        run.hook = Play(steps);
        Result r = RunPlanner(run);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        ASSERT_EQ(r.First("gave up"), "<none>");
        EXPECT_EQ(r.First("queued while held"), entry + ";");
        // The first save's upload, then one of the newest save.
        EXPECT_EQ(r.First("sent"), "2");
        std::optional<std::string> stored = m_server->Storage().ReadFile(kEmail, name);
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(testserver::Unescape(*stored) == third)
            << (testserver::Unescape(*stored) == first ? "the first save" : "the second save");
    }
}

// An upload for an identity the server does not know (a password changed elsewhere) stores nothing,
// and asking again would not change that: it leaves the queue, but the user is not told that the
// changes reached the server.
TEST_F(DeliveryTest, AnUploadForAnIdentityTheServerDoesNotKnowIsNotToldAsArrived) {
    constexpr const char* kStranger = "ann@example.org(Changed7)/big.course";
    m_server->QueueOverride({"upload", "", 500});
    WriteFile(SaveFile(m_saveArea, std::string(kEmail) + "/big.course"), Text(2'000, 7));
    Launch run = NewRun();
    const Toasts toasts;
    run.hook =
        Play({{[] { QueueAndDrain(kStranger); },
               [toasts] {
                   toasts.Watch();
                   return app::Delivery_SentCount(app::DeliveryKind::kUpload) >= 2 && UploadsSettled() && Queued() == 0;
               },
               [toasts](Probe& p) { p.Put("told", V(toasts.seen->c_str())); }, kCeilingSteps,
               "the outage, then the unknown identity's answer"}});
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("told"), app::kUploadsHeldText);
    EXPECT_EQ(Received("upload"), 2u);
    EXPECT_FALSE(m_server->Storage().ReadFile(kEmail, "big.course").has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DeliveryTest,
    ::testing::Values(
        Fault{"ServerError", {"upload", "", 500}, {"error", "", 503}, false},
        Fault{"Refused", {"upload", "no", 403}, {"error", "no", 404}, false},
        Fault{"CutMidReply", {"upload", "UPLOADED:big.course", 200, 0, 3}, {"error", "ok", 200, 0, 1}, false},
        Fault{"Closed", {"upload", "", 200, 0, -1, true}, {"error", "", 200, 0, -1, true}, false},
        Fault{"Down", {}, {}, true}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });
