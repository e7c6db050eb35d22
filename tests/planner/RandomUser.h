// A random user for the soak and the memory session: clicks on the widgets of the room and
// anywhere, double and right clicks, drags, wheel turns, keys with and without modifiers, typed
// text and window resizes, pushed as SDL events between frames.
#pragma once

#include "InputScene.h"
#include "PlannerRun.h"

#include <SDL2/SDL.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace planner_test {

// One random act of a user in this frame, pushed as SDL events; `pending` holds what the next
// frames finish (a release, the rest of a drag). Returns a short description for the log.
class RandomUser {
public:
    explicit RandomUser(std::uint64_t seed) : m_rng(seed) {}
    std::string Act() {
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        if (!window) return std::string();
        SDL_GetWindowSize(window, &m_w, &m_h);
        if (!m_pending.empty()) {
            auto next = std::move(m_pending.front());
            m_pending.erase(m_pending.begin());
            next();
            return std::string();
        }
        const int pick = Roll(100);
        if (pick < 35) return Click(WidgetPoint(), SDL_BUTTON_LEFT, Roll(4));
        if (pick < 47) return Click(AnyPoint(), SDL_BUTTON_LEFT, Roll(3));
        if (pick < 50) return DoubleClick(WidgetPoint());
        if (pick < 53) return Click(WidgetPoint(), SDL_BUTTON_RIGHT, 1);
        if (pick < 60) return Drag();
        if (pick < 66) return Wheel();
        if (pick < 78) return Key();
        if (pick < 86) return Typed();
        if (pick < 88) return Resize(window);
        if (pick < 96) {
            const auto [x, y] = AnyPoint();
            PushMotion(x, y);
            return std::string();
        }
        return std::string(); // a frame without input
    }

    // What the last act left to finish (a release, the rest of a drag), pushed at once: no button
    // or key stays held after it.
    void Finish() {
        while (!m_pending.empty()) {
            auto next = std::move(m_pending.front());
            m_pending.erase(m_pending.begin());
            next();
        }
    }

private:
    int Roll(int n) { return static_cast<int>(m_rng() % static_cast<std::uint64_t>(n)); }
    std::pair<int, int> AnyPoint() { return {Roll(std::max(1, m_w)), Roll(std::max(1, m_h))}; }
    // A point inside the box of a live instance that has one (buttons, fields, tabs, the menu bar,
    // the views' panels), most often near its middle.
    std::pair<int, int> WidgetPoint() {
        std::vector<std::array<double, 4>> boxes;
        qf::Ctx c = Controller();
        if (!c.self) return AnyPoint();
        for (qf::With w(c, V(-3)); w.next();) {
            const qf::Member bw = app::M(c, v::w), bh = app::M(c, v::h);
            if (!bw.exists() || !bh.exists()) continue;
            const double x = app::Num(qf::BuiltinGet(c, v::x)), y = app::Num(qf::BuiltinGet(c, v::y));
            const double ww = app::Num(bw.get()), hh = app::Num(bh.get());
            if (!(std::isfinite(x) && std::isfinite(y) && ww >= 1 && hh >= 1 && ww < 4000 && hh < 4000)) continue;
            boxes.push_back({x, y, ww, hh});
        }
        if (boxes.empty()) return AnyPoint();
        const auto& b = boxes[static_cast<std::size_t>(Roll(static_cast<int>(boxes.size())))];
        const bool middle = Roll(3) != 0;
        const double fx = middle ? 0.5 : Roll(1000) / 1000.0, fy = middle ? 0.5 : Roll(1000) / 1000.0;
        return {static_cast<int>(b[0] + b[2] * fx), static_cast<int>(b[1] + b[3] * fy)};
    }
    std::string Click(std::pair<int, int> at, Uint8 button, int holdFrames) {
        const int x = at.first, y = at.second;
        PushMotion(x, y);
        PushButton(true, x, y, button);
        if (holdFrames == 0) {
            PushButton(false, x, y, button); // a press and release within one frame
        } else {
            for (int i = 1; i < holdFrames; ++i) m_pending.push_back([] {});
            m_pending.push_back([x, y, button] { PushButton(false, x, y, button); });
        }
        return "click " + std::to_string(button) + " " + std::to_string(x) + "," + std::to_string(y) + " held " +
               std::to_string(holdFrames);
    }
    std::string DoubleClick(std::pair<int, int> at) {
        const int x = at.first, y = at.second;
        PushMotion(x, y);
        PushButton(true, x, y);
        m_pending.push_back([x, y] { PushButton(false, x, y); });
        m_pending.push_back([x, y] { PushButton(true, x, y, SDL_BUTTON_LEFT, 2); });
        m_pending.push_back([x, y] { PushButton(false, x, y, SDL_BUTTON_LEFT, 2); });
        return "double click " + std::to_string(x) + "," + std::to_string(y);
    }
    std::string Drag() {
        const std::pair<int, int> from = Roll(2) ? WidgetPoint() : AnyPoint(), to = AnyPoint();
        const int x0 = from.first, y0 = from.second, x1 = to.first, y1 = to.second;
        PushMotion(x0, y0);
        PushButton(true, x0, y0);
        const int steps = 2 + Roll(20);
        for (int i = 1; i <= steps; ++i) {
            const int x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
            m_pending.push_back([x, y] { PushMotion(x, y); });
        }
        m_pending.push_back([x1, y1] { PushButton(false, x1, y1); });
        return "drag " + std::to_string(x0) + "," + std::to_string(y0) + " to " + std::to_string(x1) + "," +
               std::to_string(y1);
    }
    std::string Wheel() {
        const std::pair<int, int> at = Roll(2) ? WidgetPoint() : AnyPoint();
        const int x = at.first, y = at.second;
        PushMotion(x, y);
        const int notches = (Roll(2) ? 1 : -1) * (1 + Roll(3));
        PushWheel(notches);
        return "wheel " + std::to_string(notches) + " at " + std::to_string(x) + "," + std::to_string(y);
    }
    std::string Key() {
        static const KeyName keys[] = {
            kKeyLeft,
            kKeyRight,
            kKeyUp,
            kKeyDown,
            kKeyBackspace,
            kKeyDelete,
            kKeyEnter,
            kKeyA,
            kKeyC,
            kKeyV,
            kKeyX,
            {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE},
            {SDL_SCANCODE_TAB, SDLK_TAB},
            {SDL_SCANCODE_HOME, SDLK_HOME},
            {SDL_SCANCODE_END, SDLK_END},
            {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP},
            {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN},
            {SDL_SCANCODE_Z, SDLK_z},
            {SDL_SCANCODE_F, SDLK_f},
            {SDL_SCANCODE_SPACE, SDLK_SPACE},
        };
        const KeyName key = keys[Roll(static_cast<int>(std::size(keys)))];
        Stroke stroke = Press(key, Roll(4) == 0, Roll(4) == 0);
        StrokeDown(stroke);
        const int hold = Roll(3);
        if (hold == 0) {
            StrokeUp(stroke); // a tap within one frame
        } else {
            // Held long enough now and then for the key's repeat.
            for (int i = 0; i < (hold == 2 ? 40 : 1); ++i) m_pending.push_back([] {});
            m_pending.push_back([stroke] { StrokeUp(stroke); });
        }
        return "key " + std::to_string(key.sym) + (stroke.shift ? " shift" : "") + (stroke.control ? " control" : "");
    }
    std::string Typed() {
        static const char* texts[] = {"a",
                                      "Biology",
                                      "12",
                                      "one two three four five six seven",
                                      "é",
                                      "日本語",
                                      " ",
                                      "http://www.example.org \"Site\" more",
                                      "x@y.org",
                                      "100%",
                                      "&=+",
                                      "Grade A+ (95)",
                                      "\xF0\x9F\x98\x80",
                                      "Tuesday 9:30"};
        const std::string text = texts[Roll(static_cast<int>(std::size(texts)))];
        StrokeDown(Type(text));
        m_pending.push_back([] { StrokeUp(Type("")); });
        return "text " + text;
    }
    std::string Resize(SDL_Window* window) {
        int w = 1280, h = 720;
        if (Roll(3) != 0) w = 640 + Roll(1300), h = 400 + Roll(800);
        SDL_SetWindowSize(window, w, h);
        return "resize " + std::to_string(w) + "x" + std::to_string(h);
    }

    std::mt19937_64 m_rng;
    int m_w = 1280, m_h = 720;
    std::vector<std::function<void()>> m_pending;
};

} // namespace planner_test
