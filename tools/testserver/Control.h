// What the test control of the server holds: replies queued to replace the next answer to an action
// or a GET path (with faults: a status, a delay, a body cut short, a closed connection), requests held
// unanswered until the test lets them go, the requests received (in memory only), and the teacher role
// written into an account file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace httplib {
class Server;
struct Request;
} // namespace httplib

namespace testserver {

struct Override {
    std::string match; // an action ("login") or the start of a GET path ("/php/hidden/accounts/")
    std::string body;
    int status = 200;
    int delay_ms = 0;
    long cut_after = -1; // send the headers for the whole body, then only this many bytes, then close
    bool close = false;  // close the connection without a body
};

struct Received {
    std::string method, path, action;
};

class Control {
public:
    void Queue(Override o);
    // The first queued override for this action (POST) or path (GET), taken off the queue.
    std::optional<Override> Take(const std::string& action, const std::string& path);
    void Remember(Received r);
    std::vector<Received> Requests();
    // Forgets the queued replies and the requests received, and ends every hold.
    void Clear();

    // Holds: from Hold on, each request of that action or GET path start waits unanswered (its
    // reply not made yet, though a queued override is taken as it comes) until the test lets it
    // go, so that a test can read what sending it caused before any reply can change that, and
    // can choose the order replies arrive in.
    void Hold(const std::string& match);
    // The requests of that hold waiting now.
    std::size_t Held(const std::string& match);
    // Lets the oldest (or the newest) waiting request of that hold go on; false when none waits.
    bool ReleaseOne(const std::string& match, bool newest = false);
    // Ends that hold ("": every hold): its waiting requests go on, and later ones are not held.
    void Release(const std::string& match);
    // Each reply waits a random time of up to `max_ms` first (0: none), drawn from `seed`: a way to
    // find the tests that assume when a reply arrives.
    void DelayReplies(int max_ms, unsigned seed);
    // Called before a request is answered: waits while a hold keeps it, then for the reply delay.
    void Gate(const std::string& action, const std::string& path);
    // While the server is not serving, nothing waits: a stop lets every waiting request go on (and
    // waits for its answer), and the holds apply again once it serves.
    void Serving(bool serving);
    // The control routes of holds, "/control/hold", "/control/release" (with "one=1": the oldest
    // waiting request only, with "newest=1" too: the newest) and "/control/held", each taking
    // "match" and answering only requests that `allowed` passes.
    void AddRoutes(httplib::Server& http, std::function<bool(const httplib::Request&)> allowed);

private:
    struct Waiting {
        std::string hold;
        bool released = false;
    };
    // The hold that keeps this request, or nothing (under mutex_).
    const std::string* HoldFor(const std::string& action, const std::string& path) const;

    std::mutex mutex_;
    std::deque<Override> queue_;
    std::vector<Received> received_;
    std::condition_variable released_;
    std::vector<std::string> holds_;
    std::list<Waiting> waiting_;
    bool serving_ = true;
    int delay_ms_ = 0;
    std::mt19937 delays_;
};

// The planner's scrambler, for the teacher marker of an account file.
std::string Encipher(const std::string& text, const std::string& key);
// "action=..." escaping of the planner: "&", "=", "+", "%" as tokens.
std::string Escape(const std::string& text);
// The planner's stamp of now: the UTC year's digits, then the digits of the second of the year.
std::string StampNow();
// An account file made a teacher's: position 2 of "main" becomes the escaped, enciphered e-mail of
// position 3, and the stamp is renewed: now, or a second past the file's own stamp if that is not earlier,
// so that the planner takes it over its copy. Nothing when the text has no "main" list of six entries.
std::optional<std::string> MakeTeacherAccountFile(const std::string& accountInfo, const std::string& scramblerKey);
// True when the account file already carries the teacher marker for its own e-mail.
bool IsTeacherAccountFile(const std::string& accountInfo, const std::string& scramblerKey);

} // namespace testserver
