// Running benchmarks inside the planner: the planner starts in this process on its data file
// (offscreen, its save area in a folder of its own), and at its first step in the sign-in room the
// registered body runs with the planner's controller at hand; then the planner ends.
#pragma once

#include "app/Planner.h"

#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Win32/QuillfenM.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace planner_bench {

inline CInstance* g_controller = nullptr;
inline void (*g_body)() = nullptr;
inline bool g_ran = false;
inline void (*g_defaultStep)(int) = nullptr;
inline int g_argc = 0;
inline char** g_argv = nullptr;

inline qf::Ctx C() {
    return qf::Ctx{g_controller, g_controller};
}
inline bool Smoke() {
    return std::getenv("QF_BENCH_SMOKE") != nullptr;
}
// Runs the benchmarks registered so far with the command line's flags.
inline void RunRegistered() {
    benchmark::Initialize(&g_argc, g_argv);
    benchmark::RunSpecifiedBenchmarks();
    // The runner leaves without flushing the standard streams.
    std::cout.flush();
    std::fflush(stdout);
}

inline bool FirstLive(CInstance* instance, void* out) {
    *static_cast<CInstance**>(out) = instance;
    return false;
}
inline void StepPass(int kind) {
    if (kind == 0 && !g_ran) {
        CInstance* controller = nullptr;
        Object_ForEachInstance(app::ob_persistent, &FirstLive, &controller);
        g_controller = controller;
        if (controller && app::CurrentRoom(C()) == qf::V(app::RoomLogin)) {
            g_ran = true;
            g_body();
            g_PendingRoom = kRoomEndGame;
        }
    }
    g_defaultStep(kind);
}

// The planner's run, with `body` at its first step in the sign-in room.
inline int Main(int argc, char** argv, void (*body)()) {
    g_argc = argc;
    g_argv = argv;
    g_body = body;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char area[] = "/tmp/qf_bench_planner_XXXXXX";
    if (mkdtemp(area)) setenv("XDG_DATA_HOME", area, 1);
    RunServices services = RunServices_Defaults();
    g_defaultStep = services.eventStepPass;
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
