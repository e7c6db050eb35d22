// Test control: queued replies, held requests, remembered requests and the teacher marker.
#include "testserver/Control.h"

#include "testserver/Fields.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace testserver {

namespace {
// An override or a hold names an action, or the start of a GET path ("/...").
bool Matches(const std::string& match, const std::string& action, const std::string& path) {
    const bool byAction = !action.empty() && match == action;
    const bool byPath = !match.empty() && match[0] == '/' && path.rfind(match, 0) == 0;
    return byAction || byPath;
}
} // namespace

void Control::Queue(Override o) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(o));
}

std::optional<Override> Control::Take(const std::string& action, const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (Matches(it->match, action, path)) {
            Override o = *it;
            queue_.erase(it);
            return o;
        }
    }
    return std::nullopt;
}

void Control::Remember(Received r) {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.push_back(std::move(r));
}

std::vector<Received> Control::Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void Control::Clear() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.clear();
        received_.clear();
    }
    Release("");
}

void Control::Hold(const std::string& match) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!match.empty() && std::find(holds_.begin(), holds_.end(), match) == holds_.end()) holds_.push_back(match);
}

std::size_t Control::Held(const std::string& match) {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(std::count_if(waiting_.begin(), waiting_.end(),
                                                  [&](const Waiting& w) { return w.hold == match && !w.released; }));
}

bool Control::ReleaseOne(const std::string& match, bool newest) {
    std::lock_guard<std::mutex> lock(mutex_);
    Waiting* chosen = nullptr;
    for (Waiting& w : waiting_) // in the order they came
        if (w.hold == match && !w.released) {
            chosen = &w;
            if (!newest) break;
        }
    if (!chosen) return false;
    chosen->released = true;
    released_.notify_all();
    return true;
}

void Control::Release(const std::string& match) {
    std::lock_guard<std::mutex> lock(mutex_);
    holds_.erase(std::remove_if(holds_.begin(), holds_.end(),
                                [&](const std::string& hold) { return match.empty() || hold == match; }),
                 holds_.end());
    for (Waiting& w : waiting_)
        if (match.empty() || w.hold == match) w.released = true;
    released_.notify_all();
}

void Control::DelayReplies(int max_ms, unsigned seed) {
    std::lock_guard<std::mutex> lock(mutex_);
    delay_ms_ = std::max(0, max_ms);
    delays_.seed(seed);
}

const std::string* Control::HoldFor(const std::string& action, const std::string& path) const {
    for (const std::string& hold : holds_)
        if (Matches(hold, action, path)) return &hold;
    return nullptr;
}

void Control::Gate(const std::string& action, const std::string& path) {
    int delay = 0;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (const std::string* hold = serving_ ? HoldFor(action, path) : nullptr) {
            auto me = waiting_.insert(waiting_.end(), Waiting{*hold});
            released_.wait(lock, [&] { return me->released; });
            waiting_.erase(me);
        }
        if (delay_ms_ > 0) delay = std::uniform_int_distribution<int>(0, delay_ms_)(delays_);
    }
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
}

void Control::Serving(bool serving) {
    std::lock_guard<std::mutex> lock(mutex_);
    serving_ = serving;
    if (serving) return;
    for (Waiting& w : waiting_) w.released = true;
    released_.notify_all();
}

void Control::AddRoutes(httplib::Server& http, std::function<bool(const httplib::Request&)> allowed) {
    http.Post("/control/hold", [this, allowed](const httplib::Request& request, httplib::Response& response) {
        if (!allowed(request)) return void(response.status = 403);
        const std::string match = request.get_param_value("match");
        if (match.empty()) return void(response.status = 400);
        Hold(match);
        response.set_content("holding", "text/plain");
    });
    http.Post("/control/release", [this, allowed](const httplib::Request& request, httplib::Response& response) {
        if (!allowed(request)) return void(response.status = 403);
        const std::string match = request.get_param_value("match");
        if (request.get_param_value("one") != "1") {
            Release(match);
            return response.set_content("released", "text/plain");
        }
        const bool newest = request.get_param_value("newest") == "1";
        response.set_content(ReleaseOne(match, newest) ? "released" : "none held", "text/plain");
    });
    http.Get("/control/held", [this, allowed](const httplib::Request& request, httplib::Response& response) {
        if (!allowed(request)) return void(response.status = 403);
        response.set_content(std::to_string(Held(request.get_param_value("match"))), "text/plain");
    });
}

std::string Encipher(const std::string& text, const std::string& key) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch < 32 || ch > 126 || key.empty()) {
            out += static_cast<char>(ch);
            continue;
        }
        const int k = static_cast<unsigned char>(key[i % key.size()]) - 32;
        out += static_cast<char>((ch - 32 + k) % 95 + 32);
    }
    return out;
}

std::string Escape(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '&')
            out += "QwErTy[AND]";
        else if (ch == '=')
            out += "QwErTy[EQUALS]";
        else if (ch == '+')
            out += "QwErTy[PLUS]";
        else if (ch == '%')
            out += "QwErTy[PERCENT]";
        else
            out += ch;
    }
    return out;
}

std::string StampNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::tm start{};
    start.tm_year = utc.tm_year;
    start.tm_mday = 1;
    const long second = static_cast<long>(now - timegm(&start));
    return std::to_string(utc.tm_year + 1900) + std::to_string(second);
}

namespace {
// The entries of a JSON array of strings and literals, as their JSON texts; false when malformed.
bool SplitArray(const std::string& text, std::size_t open, std::vector<std::string>& items, std::size_t& close) {
    std::size_t i = open + 1;
    std::string current;
    bool inString = false;
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        if (inString) {
            current += ch;
            if (ch == '\\' && i + 1 < text.size()) {
                current += text[++i];
            } else if (ch == '"') {
                inString = false;
            }
            continue;
        }
        if (ch == '"') {
            inString = true;
            current += ch;
        } else if (ch == ',' || ch == ']') {
            items.push_back(current);
            current.clear();
            if (ch == ']') {
                close = i;
                return true;
            }
        } else if (ch == '[' || ch == '{') {
            return false;
        } else if (ch != ' ') {
            current += ch;
        }
    }
    return false;
}
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}
std::string UnJson(const std::string& item) {
    if (item.size() < 2 || item.front() != '"') return item;
    std::string out;
    for (std::size_t i = 1; i + 1 < item.size(); ++i) {
        if (item[i] == '\\' && i + 2 < item.size()) ++i;
        out += item[i];
    }
    return out;
}
} // namespace

namespace {
// The six entries of the "main" list, as their JSON texts; false when there is no such list.
bool MainEntries(const std::string& accountInfo, std::vector<std::string>& items) {
    const std::size_t key = accountInfo.find("\"main\"");
    if (key == std::string::npos) return false;
    const std::size_t open = accountInfo.find('[', key);
    std::size_t close = 0;
    return open != std::string::npos && SplitArray(accountInfo, open, items, close) && items.size() == 6;
}
std::string Marker(const std::vector<std::string>& items, const std::string& scramblerKey) {
    return Escape(Encipher(Unescape(UnJson(items[3])), scramblerKey));
}
// A stamp as the planner splits it: the year's four digits, then the second of the year.
struct Split {
    long long year = 0, second = 0;
};
Split SplitStamp(const std::string& digits) {
    Split out;
    if (digits.size() <= 4) return out;
    out.year = std::atoll(digits.substr(0, 4).c_str());
    out.second = std::atoll(digits.substr(4).c_str());
    return out;
}
// Now, or one second after the file's own stamp when that is not earlier: the planner takes a
// downloaded file only when its stamp is later than that of its own copy.
std::string StampAfter(const std::string& accountInfo) {
    const std::string now = StampNow();
    const std::size_t key = accountInfo.find("\"sync_time\"");
    const std::size_t open = key == std::string::npos ? key : accountInfo.find('[', key);
    if (open == std::string::npos) return now;
    const double stamp = std::strtod(accountInfo.c_str() + open + 1, nullptr);
    if (!(stamp > 0) || !std::isfinite(stamp) || stamp >= 1e18) return now;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.0f", std::floor(stamp));
    const Split own = SplitStamp(digits), later = SplitStamp(now);
    if (later.year > own.year || (later.year == own.year && later.second > own.second)) return now;
    return std::to_string(own.year) + std::to_string(own.second + 1);
}
} // namespace

std::optional<std::string> MakeTeacherAccountFile(const std::string& accountInfo, const std::string& scramblerKey) {
    std::vector<std::string> items;
    if (!MainEntries(accountInfo, items)) return std::nullopt;
    items[2] = JsonString(Marker(items, scramblerKey));
    std::string main = "[";
    for (std::size_t i = 0; i < items.size(); ++i) main += (i ? "," : "") + items[i];
    main += "]";
    return "{\"main\":" + main + ",\"sync_time\":[" + StampAfter(accountInfo) + "]}";
}

bool IsTeacherAccountFile(const std::string& accountInfo, const std::string& scramblerKey) {
    std::vector<std::string> items;
    return MainEntries(accountInfo, items) && Unescape(UnJson(items[2])) == Unescape(Marker(items, scramblerKey));
}

} // namespace testserver
