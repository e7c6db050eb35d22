// The planner run inside a fuzz target's process: on a thread of its own, on its data file, with
// a save area of its own and a server address where nothing answers. Each input is handed to the
// target's handler at the start of a step, once the controller exists; the fuzzer's thread waits
// until the handler is done. The planner ends its process only when its game ends, which no input
// may bring about (its crash handler ends it on an uncaught error): that is a finding.
#pragma once

#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"
#include "app/Planner.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#if QF_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace planner_fuzz {

using Handler = void (*)(const qf::Ctx& controller, const std::string& input);

struct State {
    // Never destroyed: the planner's thread waits on them for ever once the inputs are over,
    // through the process's exit.
    std::mutex& mutex = *new std::mutex;
    std::condition_variable& changed = *new std::condition_variable;
    const std::string* input = nullptr;
    bool parked = false; // the planner waits for an input at the start of a step
    std::thread::id runner;
    std::string saveArea;
    Handler handler = nullptr;
    bool stayInRoom = false; // a room change an input asks for is dropped
    void (*defaultStep)(int) = nullptr;
};
inline State& The() {
    static State& state = *new State;
    return state;
}

inline bool FirstLive(CInstance* instance, void* out) {
    *static_cast<CInstance**>(out) = instance;
    return false;
}
inline qf::Ctx Controller() {
    CInstance* instance = nullptr;
    Object_ForEachInstance(app::ob_persistent, &FirstLive, &instance);
    return qf::Ctx{instance, instance};
}

// The planner's save area (its "Tidewell" folder).
inline std::filesystem::path SaveFolder() {
    return std::filesystem::path(The().saveArea) / "Tidewell";
}
inline void WriteSaveFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = SaveFolder() / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// One signed-in account: the six slots of an accounts entry.
inline void UseAccount(const char* email, bool student) {
    qf::V entry = qf::NewArray();
    const qf::V slots[] = {qf::V(true), qf::V("Fuzz"), qf::V(student), qf::V(email), qf::V("secret1"), qf::V(true)};
    for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
    qf::V accounts = qf::NewArray();
    qf::SetIndex(accounts, 0, entry);
    app::SetG(app::v::accounts, accounts);
}

// At the start of each step, once the controller exists: the next input.
inline void StepPass(int kind) {
    State& st = The();
    if (kind == 0) {
        std::unique_lock<std::mutex> lock(st.mutex);
        const qf::Ctx c = Controller();
        if (c.self) {
            st.parked = true;
            st.changed.notify_all();
            st.changed.wait(lock, [&] { return st.input != nullptr; });
            st.parked = false;
            st.handler(c, *st.input);
            // The notices a handler opens would pile up over the inputs.
            qf::Ctx s = c;
            for (qf::With w(s, qf::V(app::ob_window_statement)); w.next();) app::bi::instance_destroy(s);
            if (st.stayInRoom) g_PendingRoom = kRoomNone;
            st.input = nullptr;
            st.changed.notify_all();
        }
    }
    st.defaultStep(kind);
}

inline void OnExit() {
    State& st = The();
    if (std::this_thread::get_id() != st.runner) {
        // The process ends: the planner is left waiting for an input that never comes, rather than
        // in the middle of a step while the process takes down what the step uses.
        std::unique_lock<std::mutex> lock(st.mutex);
        st.changed.wait_for(lock, std::chrono::seconds(60), [&] { return st.parked; });
#if QF_ADDRESS_SANITIZER
        // Leaks are looked for now, while the planner still holds what it loaded: the destructors of
        // the runner's tables run next and would leave their contents pointed at by nothing.
        __lsan_do_leak_check();
#endif
        std::error_code ec;
        std::filesystem::remove_all(st.saveArea, ec);
        return;
    }
    std::fprintf(stderr, "the planner ended while handling an input\n");
    std::abort();
}

// Starts the planner once; `name` names its save area.
inline void Start(const char* name, Handler handler, bool stayInRoom) {
    State& st = The();
    st.handler = handler;
    st.stayInRoom = stayInRoom;
    st.saveArea =
        (std::filesystem::temp_directory_path() / (std::string("qf_fuzz_") + name + "_" + std::to_string(::getpid())))
            .string();
    std::filesystem::remove_all(st.saveArea);
    std::filesystem::create_directories(st.saveArea);
    setenv("XDG_DATA_HOME", st.saveArea.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TIDEWELL_SERVER", "http://127.0.0.1:9", 1);
    RunServices services = RunServices_Defaults();
    st.defaultStep = services.eventStepPass;
    services.eventStepPass = &StepPass;
    g_RunServices = services;
    app::Install();
    std::atexit(&OnExit);
    std::thread runner([] {
        std::vector<std::string> args = {"Tidewell", "-game", QF_PLANNER_DATA_FILE};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        WinMain(static_cast<int>(argv.size()), argv.data());
        OnExit();
    });
    st.runner = runner.get_id();
    runner.detach();
}

// Hands one input to the planner and waits until it has been handled and the planner waits at
// the start of the next step: the process may end after any input, and its exit destroys the
// function-local tables made since the start (before the exit handler runs), which a planner still
// in the middle of a frame would go on using.
inline void Feed(const std::uint8_t* data, std::size_t size) {
    State& st = The();
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::unique_lock<std::mutex> lock(st.mutex);
    st.input = &input;
    st.changed.notify_all();
    st.changed.wait(lock, [&] { return st.input == nullptr && st.parked; });
}

// The fuzzer's entry: the planner is started by `start` on the first input, then fed each one.
inline int TestOneInput(const std::uint8_t* data, std::size_t size, void (*start)()) {
    static const bool started = (start(), true);
    (void)started;
    if (size != 0) Feed(data, size);
    return 0;
}

} // namespace planner_fuzz
