// What the benchmarks that run inside the planner share: the planner started in this process on its
// data file, with a save area of its own, and the benchmarks run in its first step in the sign-in
// room, with the controller as the context; then the planner ends.
#pragma once

#include "app/Planner.h"

#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Win32/QuillfenM.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace planner_bench {

struct State {
    CInstance* controller = nullptr;
    bool ran = false;
    void (*defaultStep)(int) = nullptr;
    void (*run)() = nullptr;
    int argc = 0;
    char** argv = nullptr;
};
inline State& Current() {
    static State state;
    return state;
}
// The controller, as the context the benchmarks call scripts in.
inline qf::Ctx C() {
    return qf::Ctx{Current().controller, Current().controller};
}
inline bool Smoke() {
    return std::getenv("QF_BENCH_SMOKE") != nullptr;
}
// Google Benchmark's own arguments, then the registered benchmarks run.
inline void RunRegistered() {
    benchmark::Initialize(&Current().argc, Current().argv);
    benchmark::RunSpecifiedBenchmarks();
}

inline bool FirstLive(CInstance* instance, void* out) {
    *static_cast<CInstance**>(out) = instance;
    return false;
}
inline void StepPass(int kind) {
    State& state = Current();
    if (kind == 0 && !state.ran) {
        CInstance* controller = nullptr;
        Object_ForEachInstance(app::ob_persistent, &FirstLive, &controller);
        state.controller = controller;
        if (controller && app::CurrentRoom(C()) == qf::V(app::RoomLogin)) {
            state.ran = true;
            state.run();
            g_PendingRoom = kRoomEndGame;
        }
    }
    state.defaultStep(kind);
}

// The program's main: `run` registers and runs the benchmarks. `area` names the save area's folder.
inline int Main(int argc, char** argv, const char* area, void (*run)()) {
    State& state = Current();
    state.argc = argc, state.argv = argv, state.run = run;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The planner's save area goes to a folder of its own, not the user's.
    std::string folder = std::string("/tmp/") + area + "_XXXXXX";
    if (mkdtemp(folder.data())) setenv("XDG_DATA_HOME", folder.c_str(), 1);
    RunServices services = RunServices_Defaults();
    state.defaultStep = services.eventStepPass;
    services.eventStepPass = &StepPass;
    g_RunServices = services;
    app::Install();
    std::string game = QF_PLANNER_DATA_FILE;
    std::vector<std::string> args = {"Tidewell", "-game", game};
    std::vector<char*> raw;
    for (std::string& a : args) raw.push_back(a.data());
    return WinMain(static_cast<int>(raw.size()), raw.data());
}

} // namespace planner_bench
