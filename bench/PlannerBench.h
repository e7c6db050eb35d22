// The planner run in a benchmark's own process, on the main thread: a save area of its own, a
// server address where nothing answers, and its data file copied into a folder of its own (a file
// search of the save area's root also lists the files beside the data file, and the build folder
// holds text files of the kinds the planner records). The benchmark's hook runs at the start of
// every step with the controller (null until it exists); it ends the game when it is done. Main
// is the short form: a body run once, at the first step in the sign-in room, then the game ends.
#pragma once

#include "Host/FS/FileSystem.h"
#include "app/Planner.h"

#include "Files/Graphics/FramePresent.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Win32/QuillfenM.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <string>
#include <vector>

namespace planner_bench {

struct State {
    void (*hook)(CInstance* controller) = nullptr;
    void (*defaultStep)(int) = nullptr;
    std::filesystem::path saveFolder; // the planner's "Tidewell" folder
    int argc = 0;
    char** argv = nullptr;
};
inline State& The() {
    static State state;
    return state;
}
inline const std::filesystem::path& SaveFolder() {
    return The().saveFolder;
}

// An account in use, as a sign-in leaves it (a teacher's).
inline void UseAccount(const char* email) {
    qf::V entry = qf::NewArray();
    const qf::V slots[] = {qf::V(true), qf::V("Ann Lee"), qf::V(false), qf::V(email), qf::V("pw1"), qf::V(true)};
    for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
    qf::V accounts = qf::NewArray();
    qf::SetIndex(accounts, 0, entry);
    app::SetG(app::v::accounts, accounts);
}

inline bool FirstLive(CInstance* instance, void* out) {
    *static_cast<CInstance**>(out) = instance;
    return false;
}
inline void StepPass(int kind) {
    if (kind == 0) {
        CInstance* controller = nullptr;
        Object_ForEachInstance(app::ob_persistent, &FirstLive, &controller);
        The().hook(controller);
    }
    The().defaultStep(kind);
}

// Runs the benchmarks registered so far with the program's arguments (the runner leaves without
// flushing the standard streams, so the rows are flushed here).
inline void RunRegistered() {
    benchmark::Initialize(&The().argc, The().argv);
    benchmark::RunSpecifiedBenchmarks();
    std::cout.flush();
    std::fflush(stdout);
}
// The same, then the game ends.
inline void RunRegisteredAndEnd() {
    RunRegistered();
    g_PendingRoom = kRoomEndGame;
}

// The frame ended as the runner ends one (its draws sent, the frame recorder's record closed, the
// picture presented) and the next begun, with the instances destroyed in it reaped as the runner's
// draw step reaps them: the rows run inside one step of the runner, and frames made there without
// it would pile into one frame's record and keep every destroyed instance.
inline void NextFrame() {
    g_RunServices.roomReapDestroyed(Run_Room, false);
    GR_EndFrame(true);
    GR_BeginFrame();
}

inline bool Smoke() {
    return std::getenv("QF_BENCH_SMOKE") != nullptr;
}

// Runs the planner until its game ends; `name` names its temporary folder.
inline int Run(const char* name, int argc, char** argv, void (*hook)(CInstance* controller)) {
    The().argc = argc;
    The().argv = argv;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("TIDEWELL_SERVER", "http://127.0.0.1:9", 1);
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "_XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::filesystem::path area = pattern;
    setenv("XDG_DATA_HOME", area.c_str(), 1);
    The().saveFolder = area / "Tidewell";
    const std::filesystem::path bundle = area / "bundle";
    std::filesystem::create_directories(bundle);
    std::filesystem::copy_file(QF_PLANNER_DATA_FILE, bundle / "data.win");
    std::filesystem::current_path(bundle);
    Host::ForgetWorkingDirectory();
    RunServices services = RunServices_Defaults();
    The().hook = hook;
    The().defaultStep = services.eventStepPass;
    services.eventStepPass = &StepPass;
    g_RunServices = services;
    app::Install();
    std::vector<std::string> args = {"Tidewell", "-game", (bundle / "data.win").string()};
    std::vector<char*> raw;
    for (std::string& a : args) raw.push_back(a.data());
    const int code = WinMain(static_cast<int>(raw.size()), raw.data());
    std::error_code ec;
    std::filesystem::current_path(area.parent_path(), ec);
    Host::ForgetWorkingDirectory();
    std::filesystem::remove_all(area, ec);
    return code;
}

// The short form's controller and body.
inline CInstance* g_controller = nullptr;
inline void (*g_body)() = nullptr;
inline qf::Ctx C() {
    return qf::Ctx{g_controller, g_controller};
}
inline void BodyHook(CInstance* controller) {
    static bool ran = false;
    g_controller = controller;
    if (ran || !controller || app::CurrentRoom(C()) != qf::V(app::RoomLogin)) return;
    ran = true;
    g_body();
    g_PendingRoom = kRoomEndGame;
}
inline int Main(int argc, char** argv, void (*body)()) {
    g_body = body;
    return Run("qf_bench_planner", argc, argv, &BodyHook);
}

} // namespace planner_bench
