// Scenarios of the planner's end-to-end tests: what the sign-in screen's buttons do, the notices
// open, and a hook made of steps (an action, a wait for its effect, a probe).
#pragma once

#include "PlannerRun.h"

#include "Files/Run/Event_Passes.h"
#include "app/scheduler/Scheduler.h"
#include "app/server/Protocol.h"

#include <cstring>
#include <memory>
#include <utility>

namespace planner_test {
namespace v = app::v;

// What the sign-in screen does on "Login": the typed texts, the request, and alarm 1 armed for
// this identity.
inline void TypeAndSignIn(const char* email, const char* password) {
    qf::Ctx c = Controller();
    V login = app::Of(V(app::ob_login), v::username_id);
    app::SetOf(login, v::text_actual, email);
    app::SetOf(app::Of(V(app::ob_login), v::password_id), v::text_actual, password);
    app::Post(c, app::kPathLogin, app::Body_login(c, email, password));
    app::SetAlarm(c, 1, 30000);
    app::M(c, v::login_wait_identity) = app::Cat(V(email), "(", V(password), ")");
}
// A student who signs in is sent on from the dashboard to the month view, whose first planning
// pass saves every loaded course with a new stamp and queues it for upload. A test of what the
// download itself left stands that save down (the planner runs in a forked child, so this ends
// with the run).
inline void KeepDownloadedCopies() {
    app::sched::SaveCoursesHook = [](const qf::Ctx&) {};
}
inline void Register(const char* email, const char* password) {
    qf::Ctx c = Controller();
    app::Post(c, app::kPathLogin, app::Body_new(c, email, password));
}
// The upload queue now, as "name;" entries.
inline std::string Queue() {
    V queue = app::Of(V(app::ob_persistent), v::upload_array);
    std::string out;
    for (int i = 0; i < qf::Length(queue); ++i) out += app::Text(app::At(queue, i)) + ";";
    return out;
}
// Notices open now, as "title|text" lines.
inline std::string Notices() {
    qf::Ctx c = Controller();
    std::string out;
    for (qf::With w(c, V(app::ob_window_statement)); w.next();)
        out += app::Text(app::M(c, v::title)) + "|" + app::Text(app::M(c, v::text)) + "\n";
    return out;
}
// An account in use, as the sign-in leaves it: the calendar rooms build their view tabs from it.
inline void UseAccount(const char* email, const char* password, bool student) {
    V entry = qf::NewArray();
    const V slots[] = {V(true), V("Ann"), V(student), V(email), V(password), V(true)};
    for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
    V accounts = qf::NewArray();
    qf::SetIndex(accounts, 0, entry);
    app::SetG(v::accounts, accounts);
}
// What a sign-in leaves for the calendar rooms: an account in use and the event store.
inline void SignedIn(bool student) {
    UseAccount("ann@x.org", "pw", student);
    qf::Ctx c = Controller();
    if (!app::bi::instance_exists(c, app::ob_persistent_events).truthy())
        app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_persistent_events);
}
// The middle of the sign-in room's stored account row i, where the room draws it.
inline std::pair<int, int> StoredRowCentre(int i) {
    qf::Ctx c = Controller();
    const double W = app::Num(qf::BuiltinGet(c, v::room_width)), H = app::Num(qf::BuiltinGet(c, v::room_height));
    const double h = app::Num(app::Of(V(app::ob_login), v::h_offset)), e = app::Num(app::G(v::event_height_max));
    return {static_cast<int>(W / 2), static_cast<int>(H / 2 - h + i * (2 * e + 10) + e)};
}
inline bool InSignInRoom() {
    qf::Ctx c = Controller();
    return c.self && app::CurrentRoom(c) == V(app::RoomLogin);
}

// No HTTP request of the planner is on its way or waiting for its event: every reply so far (or
// the failure of its transfer) has been handled.
inline bool RepliesHandled() {
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    return Http_FirstRequest() == nullptr;
}

// The planner's HTTP requests not yet handled: on their way, or in and waiting for their event.
// Counted before and after an act in one frame, the difference is what the act itself sent,
// whenever the replies come.
inline int RequestRecords() {
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    int n = 0;
    for (HTTP_REQ_CONTEXT* r = Http_FirstRequest(); r; r = r->next) ++n;
    return n;
}

// Whether a request of the planner whose address ends with `end` is on its way or waiting for its
// event: a test that holds its reply asks the server to wait for it only once it was sent.
inline bool RequestOnItsWay(const std::string& end) {
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    for (HTTP_REQ_CONTEXT* r = Http_FirstRequest(); r; r = r->next) {
        const std::string url = r->url ? r->url : "";
        if (url.size() >= end.size() && url.compare(url.size() - end.size(), end.size(), end) == 0) return true;
    }
    return false;
}

// The ceiling of a scenario's waits in frames: a minute at the planner's speed, and longer still
// when a loaded machine slows the frames down.
constexpr int kCeilingSteps = 3600;

// A hook made of: an action at the first step in the sign-in room, then a wait until `done`,
// then a probe. With `done`, `waitSteps` is a ceiling that only ends a hung wait (a minute of
// frames by default, whatever else shares the machine), and reaching it fails the test with
// `what`; without `done`, the step lasts `waitSteps` frames.
struct Scenario {
    std::function<void()> act;
    std::function<bool()> done;
    std::function<void(Probe&)> probe;
    int waitSteps = kCeilingSteps;
    const char* what = "a scenario step's condition";
};
inline std::function<bool(int, Probe&)> Play(std::vector<Scenario> steps) {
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
            if (s.done && !finished)
                p.Put("gave up", std::string(s.what) + " (step " + std::to_string(state->first) + ", " +
                                     std::to_string(s.waitSteps) + " frames)");
            if (s.probe) s.probe(p);
            ++state->first;
            state->second = -1;
        }
        return state->first >= steps.size();
    };
}
// A hook that runs `body` once, at the first step in the sign-in room, and ends the game once
// every reply so far has been handled: the server has then seen each request the planner made.
inline std::function<bool(int, Probe&)> OnceInSignInRoom(std::function<void(Probe&)> body) {
    auto ran = std::make_shared<int>(-1); // the step it ran at
    return [body, ran](int step, Probe& p) {
        if (*ran < 0) {
            if (!InSignInRoom()) return false;
            body(p);
            *ran = step;
        }
        if (RepliesHandled()) return true;
        if (step - *ran < kCeilingSteps) return false;
        p.Put("gave up", std::string("every reply to be handled after the sign-in room showed"));
        return true;
    };
}
inline std::string Escaped(std::string text) {
    const std::pair<const char*, const char*> tokens[] = {
        {"&", "QwErTy[AND]"}, {"=", "QwErTy[EQUALS]"}, {"+", "QwErTy[PLUS]"}, {"%", "QwErTy[PERCENT]"}};
    for (const auto& [from, to] : tokens)
        for (std::size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += std::strlen(to))
            text.replace(p, 1, to);
    return text;
}
inline bool EventStoreOpen() {
    return app::Exists(Controller(), app::ob_persistent_events);
}
} // namespace planner_test
