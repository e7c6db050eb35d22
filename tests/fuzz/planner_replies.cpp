// Fuzz target of the planner's readers of what its server sends and of the files it keeps: the
// first byte picks a reply prefix, whose reply (the prefix, then the rest of the bytes) goes
// through the reply dispatcher to its handler, or one of the local files (the list of files, an
// account file, the profile image, an entry of the upload queue) that the rest becomes before its
// reader runs. The planner runs as in a run, on a thread of its own (its data file, a save area of
// its own, a server address where nothing answers); each input is handled at the start of a step.
#include "Files/Run/Run_Services.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"
#include "app/Planner.h"
#include "app/server/Replies.h"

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
#include <vector>

#if QF_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

using namespace app;

namespace {
const char* const kPrefixes[] = {
    "UPDATE:",   "USER CREATED",    "USER_NEW:",      "LOGIN_GOOGLE:",  "LOGIN",
    "NO LOGIN",  "SYNC:NO ACCOUNT", "SYNC:",          "DOWNLOAD:",      "DOWNLOAD_STUDENT_FILES:",
    "UPLOADED:", "REMOVED:",        "NEWINVITE:",     "ACCEPTTEACHER:", "DECLINETEACHER:",
    "LIBRARY:",  "CALENDARS:",      "CREATE_STUDENT:"};
constexpr unsigned kPrefixCount = sizeof kPrefixes / sizeof kPrefixes[0];
constexpr unsigned kChoices = kPrefixCount + 4;

// Never destroyed: the planner's thread waits on them for ever once the inputs are over, through the
// process's exit.
std::mutex& g_mutex = *new std::mutex;
std::condition_variable& g_changed = *new std::condition_variable;
const std::string* g_input = nullptr;
bool g_parked = false; // the planner waits for an input at the start of a step
std::thread::id g_runner;
std::string g_saveArea;
void (*g_defaultStep)(int) = nullptr;

bool FirstLive(CInstance* instance, void* out) {
    *static_cast<CInstance**>(out) = instance;
    return false;
}
qf::Ctx Controller() {
    CInstance* instance = nullptr;
    Object_ForEachInstance(ob_persistent, &FirstLive, &instance);
    return qf::Ctx{instance, instance};
}
void WriteSaveFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = std::filesystem::path(g_saveArea) / "Tidewell" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}
void UseAccount(const qf::Ctx&) {
    V entry = qf::NewArray();
    const V slots[] = {V(true), V("Fuzz"), V(true), V("fuzz@x.org"), V("secret1"), V(true)};
    for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
    V accounts = qf::NewArray();
    qf::SetIndex(accounts, 0, entry);
    SetG(v::accounts, accounts);
}

void Handle(const qf::Ctx& c, const std::string& input) {
    const unsigned pick = static_cast<unsigned char>(input[0]) % kChoices;
    const std::string rest = input.substr(1);
    qf::Ctx s = c;
    if (pick < kPrefixCount) {
        Reply_Dispatch(s, kPrefixes[pick] + rest);
    } else if (pick == kPrefixCount) {
        WriteSaveFile("list_of_files.txt", rest);
        qf::CallScript(s, &qfl_Script_sc_get_list_of_files);
    } else if (pick == kPrefixCount + 1) {
        WriteSaveFile("list_of_files.txt", "fuzz@x.org\\account.info\n");
        WriteSaveFile("fuzz@x.org/account.info", rest);
        qf::CallScript(s, &qfl_Script_sc_get_list_of_files);
        qf::CallScript(s, &qfl_Script_sc_load_accounts_from_file);
    } else if (pick == kPrefixCount + 2) {
        UseAccount(s);
        WriteSaveFile("fuzz@x.org/profile.img", rest);
        qf::CallScript(s, &qfl_Script_sc_load_image, 0);
    } else {
        UseAccount(s);
        WriteSaveFile("fuzz@x.org/a.course", "{\"sync_time\":[1]}");
        bi::array_push(s, Of(V(ob_persistent), v::upload_array), V(rest.c_str()));
        qf::CallScript(s, &qfl_Script_sc_upload_array);
    }
    // The notices a handler opens would pile up over the inputs.
    for (qf::With w(s, V(ob_window_statement)); w.next();) bi::instance_destroy(s);
}

// At the start of each step, once the controller exists: the next input.
void StepPass(int kind) {
    if (kind == 0) {
        std::unique_lock<std::mutex> lock(g_mutex);
        const qf::Ctx c = Controller();
        if (c.self) {
            g_parked = true;
            g_changed.notify_all();
            g_changed.wait(lock, [] { return g_input != nullptr; });
            g_parked = false;
            Handle(c, *g_input);
            g_input = nullptr;
            g_changed.notify_all();
        }
    }
    g_defaultStep(kind);
}

// The planner ends its process only when its game ends, which no input may bring about (its crash
// handler ends it on an uncaught error): a finding.
void OnExit() {
    if (std::this_thread::get_id() != g_runner) {
        // The process ends: the planner is left waiting for an input that never comes, rather than
        // in the middle of a step while the process takes down what the step uses (each input
        // returns with the planner parked, so this holds already unless no input ran at all).
        std::unique_lock<std::mutex> lock(g_mutex);
        g_changed.wait_for(lock, std::chrono::seconds(60), [] { return g_parked; });
#if QF_ADDRESS_SANITIZER
        // Leaks are looked for now, while the planner still holds what it loaded: the destructors of
        // the runner's tables run next and would leave their contents pointed at by nothing.
        __lsan_do_leak_check();
#endif
        return;
    }
    std::fprintf(stderr, "the planner ended while handling an input\n");
    std::abort();
}

void StartRunner() {
    g_saveArea = (std::filesystem::temp_directory_path() / ("qf_fuzz_planner_" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(g_saveArea);
    std::filesystem::create_directories(g_saveArea);
    setenv("XDG_DATA_HOME", g_saveArea.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TIDEWELL_SERVER", "http://127.0.0.1:9", 1);
    RunServices services = RunServices_Defaults();
    g_defaultStep = services.eventStepPass;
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
    g_runner = runner.get_id();
    runner.detach();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (StartRunner(), true);
    (void)started;
    if (size == 0) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::unique_lock<std::mutex> lock(g_mutex);
    g_input = &input;
    g_changed.notify_all();
    // Back only once the planner has finished the frame of this input and waits at the start of
    // the next step: the process may end after any input, and its exit destroys the function-local
    // tables made since the start (they are destroyed before the exit handler below runs), which a
    // planner still in the middle of a frame would go on using.
    g_changed.wait(lock, [] { return g_input == nullptr && g_parked; });
    return 0;
}
