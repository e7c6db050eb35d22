// The planner's local test server: the POST endpoints of the planner's protocol and the account file
// route, over cpp-httplib on a loopback address.
#pragma once

#include "testserver/Control.h"
#include "testserver/Deadlines.h"
#include "testserver/Fields.h"
#include "testserver/Store.h"

#include <cstddef>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Response;
} // namespace httplib

namespace testserver {

class CheckedIdentities;
class DeadlineServer;
struct Intake;

std::string DefaultAccessKey();
// The 991 characters chr(32 + (7i + 11) mod 95), i = 0 ... 990.
std::string DefaultScramblerKey();

struct Options {
    std::string listen = "127.0.0.1";
    int port = 47800; // 0 picks a free port
    std::string data;
    std::string key = DefaultAccessKey();
    std::string scrambler_key = DefaultScramblerKey();
    double update_version = 0; // with update_url: "UPDATE:"+url is answered to versions below it
    std::string update_url;
    // Non-empty: the test control routes ("/control/...") answer loopback clients that send this
    // token in the "X-Test-Control" header.
    std::string test_control_token;
    // Accounts that are teachers: from their registration on, or from the start when they exist, and
    // whose uploaded account file is stored with the teacher marker.
    std::vector<std::string> teachers;
    // The largest request body taken; a longer one is answered 413 unread.
    std::size_t max_body = std::size_t{64} << 20;
    // The request bodies and large answers held in memory at once, by every request in flight; a
    // request that would pass it is answered 503. (An upload's file text is spooled to disk, not held.)
    std::size_t memory = std::size_t{256} << 20;
    // The spooled upload texts of the requests in flight, in total, naming one account whose
    // identity passed a check before, and of all the others together; past any an upload is
    // answered 503 and its spool removed at once.
    std::size_t spool_total = std::size_t{128} << 20;
    std::size_t spool_account = std::size_t{64} << 20;
    std::size_t spool_unchecked = std::size_t{8} << 20;
    // A request's headers must be in within one deadline and its body within the other after them,
    // and its answer taken at the least rate, or its connection is shut down.
    Deadlines deadlines;
    // New accounts made in any minute, by everyone: registration needs only the planner's public
    // key, so this bounds what a script can make. A registration past it is refused with a message.
    std::size_t new_accounts_per_minute = 30;
    // The clock of that minute (tests set their own).
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
    // What each account may store; an upload past it is refused with a message and nothing stored.
    Store::Quota quota;
    // The threads that answer; long answers hold at most three quarters of them, and those of one
    // account or one file at most an eighth (past it such an answer is 503).
    std::size_t answer_threads = 512;
    // How much of the crash reports is kept.
    Store::CrashLimits crash_limits;
    // Receives one line per request: the action and the e-mail only, never a password, key or body.
    std::function<void(const std::string&)> log;
    // Receives every form request's endpoint and whole body, for tests that check what was sent;
    // nothing of it is logged.
    std::function<void(const std::string& endpoint, const std::string& body)> requests;
};

// Parses the program's arguments into `options`; false with `error` set for a bad or unknown option.
bool ParseArguments(int argc, const char* const* argv, Options& options, std::string& error);

// The id of an account's published feed: the letters and digits of the Base64 of its e-mail.
std::string FeedId(const std::string& email);

// The longest request path served: more than an identity (e-mail and password at their bounds) and a
// file name take.
constexpr std::size_t kMaxPath = 2048;

// A numeric loopback address: 127.x.y.z or ::1.
bool IsLoopbackAddress(const std::string& host);

struct Reply {
    int status = 200;
    std::string body;
};

class Server {
public:
    explicit Server(Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the store and binds the listening socket; false with `error` set on failure.
    bool Bind(std::string& error);
    // Serves in a thread of its own until Stop.
    void Start();
    // Serves on the calling thread until Stop.
    void Run();
    void Stop();
    int Port() const {
        std::lock_guard<std::mutex> lock(lifecycle_);
        return port_;
    }

    // The answer to a POST body on one endpoint ("/php/login.php", ...), as the routes give it.
    Reply Post(const std::string& endpoint, const std::string& body);
    // The answer to a GET of an account file; `path` is the decoded path after "/php/hidden/accounts/".
    // (Over HTTP the file is streamed, never held.)
    Reply GetAccountFile(const std::string& path);

    Store& Storage() { return store_; }
    // The bytes of request bodies and answers held in memory now, by the requests in flight, and the
    // bytes they have spooled.
    std::size_t MemoryInFlight() const;
    std::size_t SpoolInFlight() const;
    // The answer threads that long answers (files, large bodies) hold now.
    std::size_t LongAnswers() const;

    // Test control (also reached over HTTP with --test-control): replies queued for the next request
    // to an action or a GET path, the requests received, listening stopped and started again, and
    // an account made a teacher's (its account file's role marker, which the next download brings).
    void QueueOverride(Override o) { control_.Queue(std::move(o)); }
    // Holds and reply delays (see Control).
    Control& TestControl() { return control_; }
    std::vector<Received> Requests() { return control_.Requests(); }
    void StopListening();
    bool Listening() const;
    bool Restart(std::string& error);
    bool MakeTeacher(const std::string& email, std::string& error);
    // True when the e-mail was named with --teacher (compared without case).
    bool ListedTeacher(const std::string& email) const;

private:
    Reply Answer(const std::string& endpoint, const Fields& fields);
    Reply Login(const Fields& fields);
    Reply Sync(const Fields& fields);
    Reply Students(const Fields& fields);
    Reply Library(const Fields& fields);
    Reply Calendars(const Fields& fields);
    Reply PublishFeed(const Fields& fields);
    // True when `text` is an identity whose password is right.
    bool SignedIn(const std::string& text, Identity& identity);
    // Who asks to change the library: the signed-in `teacher_identity` when the request carries one
    // (a teacher working in a student's planner), else the signed-in `identity`.
    bool Asker(const Fields& fields, Identity& asker);
    // True when the one who asks may change a course of that publisher: the publisher itself or
    // the publisher's teacher.
    bool ActsFor(const Identity& asker, const std::string& publisher);
    // The open file of an account file's fetch or of a server file, or -1 (404) for a bad or missing
    // name or a wrong identity.
    int OpenAccountFile(const std::string& path);
    int OpenDataFile(const std::string& folder, const std::string& name);
    // Charges an answer's bytes to the memory budget of the request being answered (nothing outside
    // a route); false when there is no room.
    bool Reserve(std::size_t bytes);
    // An answer made a piece at a time, its bytes charged as it grows; one that does not fit is
    // answered 503.
    class Answered {
    public:
        Answered(Server& server, std::string_view start);
        // `bytes` more are known to come: charged (and held) at once, exactly; false when they do not fit.
        bool Expect(std::size_t bytes);
        void Add(std::string_view a, std::string_view b = {});
        Reply Done();

    private:
        Server& server_;
        std::string text_;
        std::size_t charged_ = 0;
        bool fits_ = true;
    };
    void Log(const std::string& action, const std::string& email);
    // A listed teacher's existing account made a teacher's at the start; its account file is rewritten
    // only when it lacks the marker, so a later copy on the planner's side is not outdated for nothing.
    void MakeListedTeacher(const std::string& email);
    // The text of an account file upload, read from its spool file when it was spooled; nothing when
    // it is too long to be an account file.
    std::optional<std::string> UploadedText(const Fields& fields) const;
    // True when a new account may be made now; the slot taken is given back by Unmade when none was.
    bool TakeAccountSlot();
    void Unmade();
    bool Listen(std::string& error);
    Intake TheIntake() const;
    // Under lifecycle_.
    void StartLocked();
    void StopLocked();
    // The port kept bound while the listener is stopped, and let go once it listens again.
    void HoldPortLocked();
    void ReleasePortLocked();
    void RegisterRoutes();
    void RegisterControlRoutes();
    // Takes the queued override for this request if there is one, waits while a hold keeps the
    // request (and for the reply delay), then answers with the override; true when there was one.
    bool Overridden(const std::string& action, const std::string& path, httplib::Response& response);

    Options options_;
    // The identities that passed a check, which the request reader asks about as an upload's
    // spool starts.
    std::shared_ptr<CheckedIdentities> checked_;
    Store store_;
    Control control_;
    // Serves the start, stop and restart of the listener, which the pause route runs on a thread of
    // its own while tests stop and look at it too.
    mutable std::mutex lifecycle_;
    std::unique_ptr<DeadlineServer> http_;
    std::thread thread_;
    std::thread pause_thread_;
    std::atomic<bool> pausing_{false};
    bool closing_ = false; // under lifecycle_: the server is being destroyed
    int port_ = 0;         // under lifecycle_ once serving (a pause listens again)
    int held_port_ = -1;   // under lifecycle_: the socket holding the port while stopped
    std::mutex accounts_mutex_;
    std::deque<std::chrono::steady_clock::time_point> accounts_made_; // under accounts_mutex_: the last minute's
};

} // namespace testserver
