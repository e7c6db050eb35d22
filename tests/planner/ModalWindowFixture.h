// What the modal window tests share: a window opened as its opener opens it (a title and a colour
// on the controller, then the overlay switch to the window's room), clicks and drags at points
// computed when their frame runs, the window's fields read back, and a run in the program's window
// as large as the rooms of the data file on the box fonts and the scripts' test clock.
#pragma once

#include "InputScene.h"
#include "WidgetFixture.h"
#include "WidgetPixels.h"

#include "app/windows/Windows.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

using namespace planner_test;
namespace wv = app::wv;
using app::At;
using app::G;
using app::Num;
using app::Of;
using app::SetG;
using app::SetOf;

namespace {
inline qf::Builtin<> surfaceFree{"surface_free"}, surfaceExists{"surface_exists"}, surfaceWidth{"surface_get_width"};
qf::Builtin<> windowSetSize{"window_set_size"}, clipboardGetText{"clipboard_get_text"}, drawSetFont{"draw_set_font"},
    stringWidth{"string_width"};

inline bool Is(const V& value) {
    return value.truthy();
}
inline std::string Str(const V& value) {
    return app::Text(app::bi::string(C(), value));
}
inline V Window() {
    return V(app::ob_window);
}
// The window's id, -4 while the room has none.
inline V OpenWindowId() {
    qf::Ctx c = C();
    for (qf::With w(c, Window()); w.next();) return qf::BuiltinGet(c, v::id);
    return V(-4);
}
inline V WinField(const qf::Var& field) {
    return app::win::FieldOf(OpenWindowId(), field);
}
inline V FieldOfId(const V& id, const qf::Var& field) {
    return app::win::FieldOf(id, field);
}

// What the opener does, then a wait for the new window (a window of another id in that room).
inline void AddOpen(std::vector<Frame>& frames, int room, const char* title, std::function<void()> setup = nullptr) {
    auto old = std::make_shared<V>(-4);
    // A window room opened again from itself is left for the bare window's room first.
    frames.push_back([room](Probe&) {
        if (app::CurrentRoom(C()) == V(room))
            app::bi::room_goto(C(), room == app::RoomWindow ? app::RoomAbout : app::RoomWindow);
    });
    frames.push_back(Until([room] { return !(app::CurrentRoom(C()) == V(room)); }, "another room"));
    frames.push_back([room, title, setup, old](Probe&) {
        qf::Ctx c = C();
        *old = OpenWindowId();
        if (setup) setup();
        SetOf(V(app::ob_persistent), v::window_title, title);
        SetOf(V(app::ob_persistent), v::window_color, G(v::accent));
        qf::CallScript(c, &qfl_Script_sc_goto_room_overlay, room);
    });
    frames.push_back(Until(
        [room, old] {
            qf::Ctx c = C();
            return app::CurrentRoom(c) == V(room) && app::Exists(c, app::ob_window) && !(OpenWindowId() == *old);
        },
        "the window's room"));
    frames.push_back([](Probe&) {});
}
// A click at a point the frame computes when it runs; the fake clock moves on a second first, so
// that no two clicks make a double click.
inline void AddClickAt(std::vector<Frame>& frames, std::function<std::pair<int, int>()> at) {
    frames.push_back([](Probe&) { StepClock(1000000); });
    AddClick(frames, std::move(at));
}
inline std::pair<int, int> Inside(const V& id, double dx = 3, double dy = 3) {
    return {int(Num(FieldOfId(id, v::x)) + dx), int(Num(FieldOfId(id, v::y)) + dy)};
}
// A drag by the left button from one point to another, in steps, then the release.
inline void AddDrag(std::vector<Frame>& frames, std::function<std::pair<int, int>()> from, std::pair<int, int> by,
                    int steps = 4) {
    auto start = std::make_shared<std::pair<int, int>>();
    frames.push_back([](Probe&) { StepClock(1000000); });
    frames.push_back([from, start](Probe&) {
        *start = from();
        PushMotion(start->first, start->second);
        PushButton(true, start->first, start->second);
    });
    for (int k = 1; k <= steps; ++k)
        frames.push_back([start, by, k, steps](Probe&) {
            PushMotion(start->first + by.first * k / steps, start->second + by.second * k / steps);
        });
    frames.push_back([start, by](Probe&) { PushButton(false, start->first + by.first, start->second + by.second); });
    frames.push_back([](Probe&) {});
}
inline std::string Items() {
    const V items = FieldOfId(WinField(wv::navigation_id), wv::items);
    std::string out;
    for (int i = 0; i < qf::Length(items); ++i) out += (i ? "|" : "") + app::Text(At(items, i));
    return out;
}
inline std::string Boxes() {
    const V boxes = FieldOfId(WinField(wv::weekday_id), wv::boxes);
    std::string out;
    for (int i = 0; i < qf::Length(boxes); ++i)
        out += (Is(At(At(boxes, i), 0)) ? "1" : "0") + app::Text(At(At(boxes, i), 1));
    return out;
}
inline std::string Picker(const V& id) {
    return Str(FieldOfId(id, wv::hour)) + ":" + Str(FieldOfId(id, wv::minute)) +
           (Is(FieldOfId(id, wv::pm)) ? "pm" : "am");
}
// The used points of a curve editor, as "x,y" pairs.
inline std::string Curve(const V& path) {
    const V grid = FieldOfId(path, wv::points);
    std::string out;
    for (int i = 0; i < 10; ++i) {
        const V x = qf::GridGet(grid, 0, i);
        if (Num(x) < 0) continue;
        out += (out.empty() ? "" : " ") + Str(x) + "," + Str(qf::GridGet(grid, 1, i));
    }
    return out;
}
// The side panel's list as the menu copies it: [name, kind, record].
inline V PanelRow(const char* name, const V& record) {
    return Array({V(name), V(0), record});
}

class ModalWindowTest : public WidgetTest {
protected:
    // The program's window as large as the rooms of the data file, so that a window centred at its
    // creation stays centred in the room that follows the program's window.
    Result Play(std::vector<Frame> body, std::map<std::string, std::function<void()>> cues = {}) {
        std::vector<Frame> frames;
        frames.push_back([](Probe&) { windowSetSize(C(), 1280, 720); });
        frames.push_back(Until([] { return qf::BuiltinGet(C(), v::room_width) == V(1280); }, "the room to follow"));
        for (Frame& f : body) frames.push_back(std::move(f));
        Launch run = m_plannerFont ? NewRun() : BoxFontRun();
        run.clockSeconds = 1767225600;
        run.hook = PlayFrames(std::move(frames));
        run.cues = std::move(cues);
        for (const auto& [name, value] : m_env) run.env[name] = value;
        Result r = RunPlanner(run);
        if (const char* keep = std::getenv("QF_KEEP_OUTPUT")) WriteFile(keep, r.output);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
        return r;
    }
    // More variables for the planner's process.
    std::map<std::string, std::string> m_env;
    // Play in the planner's own fonts instead of the box fonts.
    bool m_plannerFont = false;
};
} // namespace
