// Plays rows of pointer gestures into the running planner as pushed SDL events, one frame after
// another, and writes what the recording receivers got in each frame.
//
// A row's frames are separated by "|"; the actions of one frame, pushed in order, are
//   d / u        left button down / up at the pointer (rd / ru the right one, md / mu the middle)
//   m X Y        pointer to (X, Y)
//   t N          the scripts' test clock N microseconds on
//   a            ob_gestures' alarm 0 armed for the next alarm pass
//   b            a burst of 10,000 events: pointer moves around the press point, then d
//   do NAME      runs actions[NAME] (a dialog opened mid-gesture, say)
//   wu / wd      the wheel one notch up / down
// Every row starts from a fresh gesture state with the pointer at (400, 400). For a row `name`
// the probe gets "<name> received" (the frames' deliveries as "role:event", "|" between frames),
// "<name> event" (the state at the end), "<name> start" (the press point) and "<name> targets"
// (the length of the target list). A row's probe runs at the start of the step after its last
// frame, after that step's mouse events and before its Step events: a row whose effect comes in a
// Step event ends with one more, empty frame.
#pragma once

#include "Recording.h"
#include "Scenario.h"

#include <SDL2/SDL.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace planner_test {

// Instances by the role names the rows use.
using Roles = std::vector<std::pair<std::string, V>>;

inline V Create(const qf::Ctx& c, int object, const V& x = 0, const V& y = 0) {
    return app::bi::instance_create_layer(c, x, y, "la_10", object);
}

inline void PushMouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    const Uint32 window = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.windowID = window;
    } else if (type == SDL_MOUSEWHEEL) {
        e.wheel.y = y;
        e.wheel.windowID = window;
    } else {
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        e.button.windowID = window;
    }
    SDL_PushEvent(&e);
}

// Sets the gesture object back to its state after Create.
inline void ResetGestures() {
    const V g(app::ob_gestures);
    app::SetOf(g, app::v::start_pos_x, -1);
    app::SetOf(g, app::v::start_pos_y, -1);
    app::SetOf(g, app::v::time_down, -1);
    app::SetOf(g, app::v::event, -1);
    V all = qf::NewArray();
    qf::SetIndex(all, 0, -3);
    app::SetOf(g, app::v::object, all);
}

class GestureDriver {
public:
    // Made once, at the first step the rows may start.
    std::function<Roles(const qf::Ctx&)> roles;
    // Run before every row with its setup words, adding roles; the instances it returns are
    // destroyed after the row.
    std::function<std::vector<V>(const qf::Ctx&, const std::string& setup, Roles& roles)> scene;
    // Run at the end of a row, before the probe is written (a row's own checks).
    std::function<void(const std::string& name, Probe&, const Roles&)> after;
    // Whether the rows may start: by default once the sign-in room shows. Until it holds, `prepare`
    // runs at every step (a room change, say).
    std::function<bool()> ready = [] { return InSignInRoom(); };
    std::function<void()> prepare;
    std::map<std::string, std::function<void(const qf::Ctx&)>> actions;

    void Add(std::string name, const std::string& frames, std::string setup = "") {
        Row row{std::move(name), {}, std::move(setup)};
        std::string frame;
        std::istringstream in(frames + "|");
        while (std::getline(in, frame, '|')) row.frames.push_back(frame);
        m_rows.push_back(std::move(row));
    }

    std::function<bool(int, Probe&)> Hook() {
        return [this](int, Probe& p) { return Step(p); };
    }

private:
    struct Row {
        std::string name;
        std::vector<std::string> frames;
        std::string setup;
    };

    bool Step(Probe& p) {
        if (!ready()) {
            if (prepare && InSignInRoom()) prepare();
            return false;
        }
        qf::Ctx c = Controller();
        if (!m_started) {
            m_started = true;
            if (roles) m_base = roles(c);
        }
        if (m_row >= m_rows.size()) return true;
        Row& row = m_rows[m_row];
        if (m_frame < 0) { // the row's set-up frame: the pointer to the press point
            ResetGestures();
            m_roles = m_base;
            m_made.clear();
            if (scene) m_made = scene(c, row.setup, m_roles);
            // A button the last row left down goes up first, so that this row's presses are new ones.
            for (Uint8 button : m_down) PushMouse(SDL_MOUSEBUTTONUP, m_x, m_y, button);
            m_down.clear();
            PushMouse(SDL_MOUSEMOTION, 400, 400);
            m_x = 400, m_y = 400;
            m_received.clear();
            m_frame = 0;
            return false;
        }
        if (m_frame == 0) {
            Recorded().clear(); // the set-up frame's
        } else {
            if (m_frame > 1) m_received += "|";
            m_received += Labelled();
        }
        if (m_frame < static_cast<int>(row.frames.size())) {
            Act(c, row.frames[m_frame]);
            ++m_frame;
            return false;
        }
        const V g(app::ob_gestures);
        p.Put(row.name + " received", m_received);
        p.Put(row.name + " event", app::Of(g, app::v::event));
        p.Put(row.name + " start", app::Text(app::Cat(app::bi::string(c, app::Of(g, app::v::start_pos_x)), ",",
                                                      app::bi::string(c, app::Of(g, app::v::start_pos_y)))));
        p.Put(row.name + " targets", V(qf::Length(app::Of(g, app::v::object))));
        if (after) after(row.name, p, m_roles);
        for (const V& made : m_made)
            if (app::bi::instance_exists(c, made).truthy()) app::bi::instance_destroy(c, made);
        ++m_row;
        m_frame = -1;
        return false;
    }

    void Act(const qf::Ctx& c, const std::string& frame) {
        std::istringstream in(frame);
        for (std::string word; in >> word;) {
            if (word == "d" || word == "rd" || word == "md") {
                const Uint8 button = word == "d"    ? SDL_BUTTON_LEFT
                                     : word == "rd" ? SDL_BUTTON_RIGHT
                                                    : SDL_BUTTON_MIDDLE;
                PushMouse(SDL_MOUSEBUTTONDOWN, m_x, m_y, button);
                m_down.insert(button);
            } else if (word == "u" || word == "ru" || word == "mu") {
                const Uint8 button = word == "u"    ? SDL_BUTTON_LEFT
                                     : word == "ru" ? SDL_BUTTON_RIGHT
                                                    : SDL_BUTTON_MIDDLE;
                PushMouse(SDL_MOUSEBUTTONUP, m_x, m_y, button);
                m_down.erase(button);
            } else if (word == "m") {
                in >> m_x >> m_y;
                PushMouse(SDL_MOUSEMOTION, m_x, m_y);
            } else if (word == "t") {
                std::int64_t micros = 0;
                in >> micros;
                StepClock(micros);
            } else if (word == "a") {
                app::SetAlarmOf(app::ob_gestures, 0, 1);
            } else if (word == "wu" || word == "wd") {
                PushMouse(SDL_MOUSEWHEEL, 0, word == "wu" ? 1 : -1);
            } else if (word == "do") {
                std::string name;
                in >> name;
                auto it = actions.find(name);
                if (it != actions.end()) it->second(c);
            } else if (word == "b") {
                for (int i = 0; i < 9998; ++i) PushMouse(SDL_MOUSEMOTION, m_x + i % 5, m_y + i % 3);
                PushMouse(SDL_MOUSEMOTION, m_x, m_y);
                PushMouse(SDL_MOUSEBUTTONDOWN, m_x, m_y);
                m_down.insert(SDL_BUTTON_LEFT);
            }
        }
    }

    // The last frame's deliveries to the roles, in order; instances of other roles are left out.
    std::string Labelled() {
        std::map<int, std::string> names;
        for (const auto& [name, id] : m_roles) names[id.i32()] = name;
        std::string out;
        std::istringstream in(Recorded());
        for (std::string entry; in >> entry;) {
            const std::size_t colon = entry.find(':');
            auto it = names.find(std::stoi(entry.substr(0, colon)));
            if (it == names.end()) continue;
            out += (out.empty() ? "" : " ") + it->second + entry.substr(colon);
        }
        Recorded().clear();
        return out;
    }

    std::vector<Row> m_rows;
    Roles m_base, m_roles;
    std::vector<V> m_made;
    std::size_t m_row = 0;
    int m_frame = -1;
    int m_x = 400, m_y = 400;
    bool m_started = false;
    std::string m_received;
    std::set<Uint8> m_down; // the buttons the rows left down
};

} // namespace planner_test
