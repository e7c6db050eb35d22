// What the test control of the server holds: replies queued to replace the next answer to an action
// or a GET path (with faults: a status, a delay, a body cut short, a closed connection), the requests
// received (in memory only), and the teacher role written into an account file.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
    void Clear();

private:
    std::mutex mutex_;
    std::deque<Override> queue_;
    std::vector<Received> received_;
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
