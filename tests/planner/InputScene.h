// Input for the widget tests as a user gives it: SDL key, text, mouse and wheel events pushed
// into the offscreen window between frames, and a hook that plays a list of frames in order
// once the sign-in room shows (one frame's work per step of the planner).
#pragma once

#include "Scenario.h"

#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace planner_test {

inline Uint32 WindowId() {
    return SDL_GetWindowID(SDL_GL_GetCurrentWindow());
}
inline void PushKey(SDL_Scancode code, SDL_Keycode sym, bool down, Uint16 mod = 0, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = WindowId();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}
inline void PushText(const std::string& utf8) {
    // SDL's text event holds 31 bytes: longer texts come as several events, as an input method
    // delivers them.
    for (std::size_t at = 0; at < utf8.size(); at += 24) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = WindowId();
        std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8.substr(at, 24).c_str());
        SDL_PushEvent(&e);
    }
}
inline void PushMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = WindowId();
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}
inline void PushButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint8 clicks = 1) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = WindowId();
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}
// The window's close, as the window system delivers a press of its close button.
inline void PushWindowClose() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = WindowId();
    SDL_PushEvent(&e);
}
inline void PushWheel(int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = WindowId();
    e.wheel.y = dy;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

// A key as the tests name it: its scan code and key code.
struct KeyName {
    SDL_Scancode code;
    SDL_Keycode sym;
};
constexpr KeyName kKeyLeft{SDL_SCANCODE_LEFT, SDLK_LEFT}, kKeyRight{SDL_SCANCODE_RIGHT, SDLK_RIGHT},
    kKeyUp{SDL_SCANCODE_UP, SDLK_UP}, kKeyDown{SDL_SCANCODE_DOWN, SDLK_DOWN},
    kKeyBackspace{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE}, kKeyDelete{SDL_SCANCODE_DELETE, SDLK_DELETE},
    kKeyEnter{SDL_SCANCODE_RETURN, SDLK_RETURN}, kKeyShift{SDL_SCANCODE_LSHIFT, SDLK_LSHIFT},
    kKeyControl{SDL_SCANCODE_LCTRL, SDLK_LCTRL}, kKeyA{SDL_SCANCODE_A, SDLK_a}, kKeyC{SDL_SCANCODE_C, SDLK_c},
    kKeyV{SDL_SCANCODE_V, SDLK_v}, kKeyX{SDL_SCANCODE_X, SDLK_x}, kKeyZ{SDL_SCANCODE_Z, SDLK_z},
    kKeyF13{SDL_SCANCODE_F13, SDLK_F13};

// One keystroke: a key with Shift and/or Control held around it, or a typed text (with the key
// F13 down, so that the any-key events run as they do for a real key).
struct Stroke {
    KeyName key{kKeyF13};
    bool shift = false, control = false;
    std::string text;
};
inline Stroke Type(const std::string& text) {
    Stroke s;
    s.text = text;
    return s;
}
inline Stroke Press(KeyName key, bool shift = false, bool control = false) {
    Stroke s;
    s.key = key;
    s.shift = shift;
    s.control = control;
    return s;
}
inline Uint16 StrokeMod(const Stroke& s) {
    return (s.shift ? KMOD_LSHIFT : 0) | (s.control ? KMOD_LCTRL : 0);
}
inline void ModifiersDown(const Stroke& s) {
    if (s.shift) PushKey(kKeyShift.code, kKeyShift.sym, true, StrokeMod(s));
    if (s.control) PushKey(kKeyControl.code, kKeyControl.sym, true, StrokeMod(s));
}
inline void KeyAndTextDown(const Stroke& s) {
    PushKey(s.key.code, s.key.sym, true, StrokeMod(s));
    if (!s.text.empty()) PushText(s.text);
}
inline void StrokeDown(const Stroke& s) {
    ModifiersDown(s);
    KeyAndTextDown(s);
}
inline void StrokeUp(const Stroke& s) {
    PushKey(s.key.code, s.key.sym, false);
    if (s.control) PushKey(kKeyControl.code, kKeyControl.sym, false);
    if (s.shift) PushKey(kKeyShift.code, kKeyShift.sym, false);
}

// Frames played one per step once the sign-in room shows; the game ends after the last. A frame
// made with Until is played again at every step until its condition holds (kCeilingSteps ends a
// hang, and the probe then says what was waited for).
struct Frame {
    template <class Body>
    requires std::is_invocable_v<Body, Probe&> Frame(Body body) : run(std::move(body)) {}
    std::function<void(Probe&)> run;
    std::function<bool()> until;
    std::string what;
};
inline Frame Until(std::function<bool()> condition, std::string what, std::function<void(Probe&)> each = nullptr) {
    Frame f(each ? std::move(each) : std::function<void(Probe&)>([](Probe&) {}));
    f.until = std::move(condition);
    f.what = std::move(what);
    return f;
}
inline std::function<bool(int, Probe&)> PlayFrames(std::vector<Frame> frames) {
    auto next = std::make_shared<std::pair<std::size_t, int>>(0, 0); // frame, steps spent on it
    return [frames, next](int, Probe& p) {
        if (next->first == 0 && next->second == 0 && !InSignInRoom()) return false;
        if (next->first >= frames.size()) return true;
        const Frame& f = frames[next->first];
        f.run(p);
        if (f.until && !f.until() && ++next->second < kCeilingSteps) return false;
        if (f.until && next->second >= kCeilingSteps) p.Put("gave up", f.what);
        next->second = 0;
        ++next->first;
        return next->first >= frames.size();
    };
}
// How a stroke's keys fall between frames.
enum class StrokeTiming {
    kHeld,              // down in one frame, up in the next
    kTapped,            // down and up again between two frames, as a quick tap or a program typing does, so
                        // that no frame sees its keys held
    kChordAcrossFrames, // the modifiers down in one frame, the key tapped and the modifiers let go
                        // before the next, as a program sending "ctrl+a" may give it
    kChordThenNext,     // as kChordAcrossFrames, with the stroke after a chord sent in the same gap
                        // (a program sending "ctrl+a" and typing straight after)
};
// Appends frames that play the strokes as `timing` says, then `settle` empty frames.
inline void AddStrokes(std::vector<Frame>& frames, const std::vector<Stroke>& strokes, int settle = 2,
                       StrokeTiming timing = StrokeTiming::kHeld) {
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const Stroke down = strokes[i];
        if (timing == StrokeTiming::kChordAcrossFrames || timing == StrokeTiming::kChordThenNext) {
            const bool next =
                timing == StrokeTiming::kChordThenNext && (down.shift || down.control) && i + 1 < strokes.size();
            const Stroke after = next ? strokes[++i] : Stroke{};
            frames.push_back([down](Probe&) { ModifiersDown(down); });
            frames.push_back([down, next, after](Probe&) {
                KeyAndTextDown(down);
                StrokeUp(down);
                if (!next) return;
                StrokeDown(after);
                StrokeUp(after);
            });
            continue;
        }
        if (timing == StrokeTiming::kTapped) {
            frames.push_back([down](Probe&) {
                StrokeDown(down);
                StrokeUp(down);
            });
            continue;
        }
        frames.push_back([down](Probe&) { StrokeDown(down); });
        frames.push_back([down](Probe&) { StrokeUp(down); });
    }
    for (int i = 0; i < settle; ++i) frames.push_back([](Probe&) {});
}
// Appends a click at the point `at` gives when the frame runs: the pointer moved there and the
// left button pressed, the release in the next frame, then one empty frame.
inline void AddClick(std::vector<Frame>& frames, std::function<std::pair<int, int>()> at) {
    frames.push_back([at](Probe&) {
        const auto [x, y] = at();
        PushMotion(x, y);
        PushButton(true, x, y);
    });
    frames.push_back([at](Probe&) {
        const auto [x, y] = at();
        PushButton(false, x, y);
    });
    frames.push_back([](Probe&) {});
}
// A click a second after the last on the scripts' test clock (a launch with `clockSeconds`), so
// that it is never the second half of a double click, however slowly the frames come.
inline void AddApartClick(std::vector<Frame>& frames, std::function<std::pair<int, int>()> at) {
    frames.push_back([](Probe&) { StepClock(1000000); });
    AddClick(frames, std::move(at));
}
// The letter-grade table, "low high letter" rows joined by "|".
inline qf::Var gradeRangesForTest{"grade_ranges"};
inline std::string GradeTable(const qf::Ctx& c) {
    const V table = app::G(gradeRangesForTest);
    std::string out;
    for (int i = 0; i < qf::Length(table); ++i) {
        const V row = app::At(table, i);
        out += (i ? "|" : "") + app::Text(app::Cat(app::bi::string(c, app::At(row, 0)), " ",
                                                   app::bi::string(c, app::At(row, 1)), " ", app::At(row, 2)));
    }
    return out;
}
} // namespace planner_test
