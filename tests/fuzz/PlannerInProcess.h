// The planner run inside a fuzz target's process: on a thread of its own, on its data file, with
// a save area of its own and a server address where nothing answers. Each input is handed to the
// target's handler at the start of a step, once the controller exists; the fuzzer's thread waits
// until the handler is done. The planner ends its process only when its game ends, which no input
// may bring about (its crash handler ends it on an uncaught error): that is a finding.
//
// The planner keeps what each input leaves (its variables, instances, files, frame count) for the
// inputs after it, so a finding may need every input before it. To make that found again:
// - Requests are delivered in frames the inputs decide: before each frame's asynchronous events
//   the planner waits for the HTTP workers it started (no server answers, so they end at once), so
//   every request started before them raises its event then; a handler may hold that frame's
//   events back (HoldDeliveries), so that they come after the next input instead. An input
//   sequence then plays the same frames whatever the machine's speed. The planner waits for its
//   workers before it waits for an input too, leaving their events to the delivery.
// - Every input is appended to a journal ("<artifact prefix>inputs-<pid>", in the working folder
//   without one) before it is handed over; a process that ends normally deletes it, so the journal
//   left by a crash holds the whole sequence that led to it (a run on given files writes none).
// - An input that starts with kSequenceHead is such a sequence: its inputs are fed one by one.
//   `fuzz_<target> <journal>` replays it; tests/fuzz/minimise_sequence.py cuts it down.
#pragma once

#include "Files/Networking/Http_Request.h"
#include "Files/Networking/Network_Services.h"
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
#include <iterator>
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
    void (*defaultAsync)() = nullptr;
    bool hold = false;            // this frame's asynchronous events wait for the next frame
    std::FILE* journal = nullptr; // the inputs fed so far (the fuzzer's thread only)
    std::string journalPath;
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

// Waits until every HTTP worker started so far has ended, its thread joined, its record left as
// it is for the delivery. No server answers, so a worker ends within milliseconds; the ceiling only
// keeps a stuck one from stopping the fuzzer.
inline bool WaitForWorkers() {
    if (Http_WaitForWorkers(60000)) return true;
    static bool warned = false;
    if (!warned) std::fprintf(stderr, "an HTTP request of the planner did not end within a minute\n");
    warned = true;
    return false;
}

// This frame's asynchronous events (the requests a handler started among them) are raised after
// the next input's handler instead: a reply may then come while a request is on its way.
inline void HoldDeliveries() {
    The().hold = true;
}

// The asynchronous events of a frame: once every request started so far has ended, so that they
// are all raised now.
inline void AsyncPass() {
    State& st = The();
    if (st.hold) {
        st.hold = false;
        return;
    }
    // The delivery joins ended workers, but one a join moved in its table only at the next frame's:
    // they are all joined here first.
    for (int running = Http_RunningThreads(); running > 0; running = Http_RunningThreads()) {
        if (!WaitForWorkers()) break;
        Http_ReapThreads();
        if (Http_RunningThreads() >= running) break; // a queued request took the place joined
    }
    st.defaultAsync();
}

// At the start of each step, once the controller exists: the next input.
inline void StepPass(int kind) {
    State& st = The();
    if (kind == 0) {
        std::unique_lock<std::mutex> lock(st.mutex);
        const qf::Ctx c = Controller();
        if (c.self) {
            // No worker runs while the planner waits, which is when the fuzzer's leak checker
            // looks. This toolchain's checker keeps the record of every thread joined under its
            // system id and finds a thread by that id from the oldest record: once the system's
            // ids have wrapped around, a worker given the id of one before it is not scanned, and
            // the handles of its transfer read as leaked. The records wait for the delivery, held
            // or not, as before.
            WaitForWorkers();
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
        // No finding: the journal is not needed.
        if (st.journal) {
            std::fclose(st.journal);
            st.journal = nullptr;
            std::filesystem::remove(st.journalPath, ec);
        }
        return;
    }
    std::fprintf(stderr, "the planner ended while handling an input\n");
    // The crash handler's report of the error, if it wrote one.
    std::ifstream report(SaveFolder() / "crash_current.txt", std::ios::binary);
    if (report) std::fprintf(stderr, "%s\n", std::string(std::istreambuf_iterator<char>(report), {}).c_str());
    if (!st.journalPath.empty())
        std::fprintf(stderr, "the inputs that led to it: %s (replay: the fuzz program on that file)\n",
                     st.journalPath.c_str());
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
    st.defaultAsync = services.eventAsyncPass;
    services.eventAsyncPass = &AsyncPass;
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

// The head of a kept input sequence; then each input as its length in decimal, a line feed and its
// bytes.
constexpr char kSequenceHead[] = "planner input sequence\n";

// The journal's path: beside libFuzzer's crash files when it is given where they go. None when
// the program runs given files (a replay by hand: the files are the sequence, and libFuzzer then
// ends without the exit handlers that delete the journal).
inline std::string JournalPath() {
    std::string prefix;
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    bool first = true;
    for (std::string arg; std::getline(cmdline, arg, '\0'); first = false) {
        if (arg.rfind("-artifact_prefix=", 0) == 0) prefix = arg.substr(17);
        std::error_code ec;
        if (!first && arg[0] != '-' && std::filesystem::is_regular_file(arg, ec)) return "";
    }
    return prefix + "inputs-" + std::to_string(::getpid());
}

// Appends one input to the journal, flushed so that a crash keeps it.
inline void Record(const std::string& input) {
    State& st = The();
    static const bool decided = (st.journalPath = JournalPath(), true);
    (void)decided;
    if (st.journalPath.empty()) return;
    if (!st.journal) {
        st.journal = std::fopen(st.journalPath.c_str(), "wb");
        if (!st.journal) {
            std::fprintf(stderr, "cannot write the input journal %s\n", st.journalPath.c_str());
            st.journalPath.clear();
            return;
        }
        std::fputs(kSequenceHead, st.journal);
    }
    std::fprintf(st.journal, "%zu\n", input.size());
    std::fwrite(input.data(), 1, input.size(), st.journal);
    std::fflush(st.journal);
}

// Hands one input to the planner and waits until it has been handled and the planner waits at
// the start of the next step: the process may end after any input, and its exit destroys the
// function-local tables made since the start (before the exit handler runs), which a planner still
// in the middle of a frame would go on using.
inline void Feed(const std::string& input) {
    State& st = The();
    Record(input);
    std::unique_lock<std::mutex> lock(st.mutex);
    st.input = &input;
    st.changed.notify_all();
    st.changed.wait(lock, [&] { return st.input == nullptr && st.parked; });
}

// The inputs of a kept sequence, in order; a damaged tail is dropped (with a note).
inline std::vector<std::string> SequenceInputs(const std::string& text) {
    std::vector<std::string> inputs;
    std::size_t at = sizeof kSequenceHead - 1;
    while (at < text.size()) {
        const std::size_t line = text.find('\n', at);
        char* end = nullptr;
        const unsigned long long size = line == std::string::npos ? 0 : std::strtoull(text.c_str() + at, &end, 10);
        if (line == std::string::npos || end != text.c_str() + line || size > text.size() - line - 1) {
            std::fprintf(stderr, "an input sequence ends in a damaged entry at byte %zu\n", at);
            break;
        }
        inputs.push_back(text.substr(line + 1, size));
        at = line + 1 + size;
    }
    return inputs;
}

// The fuzzer's entry: the planner is started by `start` on the first input, then fed each one (each
// input of a sequence in turn).
inline int TestOneInput(const std::uint8_t* data, std::size_t size, void (*start)()) {
    static const bool started = (start(), true);
    (void)started;
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (input.rfind(kSequenceHead, 0) == 0) {
        for (const std::string& each : SequenceInputs(input))
            if (!each.empty()) Feed(each);
    } else if (size != 0) {
        Feed(input);
    }
    return 0;
}

} // namespace planner_fuzz
