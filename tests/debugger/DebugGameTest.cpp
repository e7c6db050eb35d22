// A running game made by the builder, started through the program's entry point with
// -debugport 0, and our debugger client on a thread of its own connected over loopback: it lists
// the instances, reads a variable, sets and hits a breakpoint, steps, and resumes. The game runs
// compiled code only, so a step hook of the test stands in for the script machine: it runs one
// code word of a registered code unit each frame (the breakpoint's place) and counts a variable
// up on every instance. Each run is a child process (as the program ends through exit()).
#include "Host/FS/FileSystem.h"
#include "DebugClient.h"
#include "support/WaitFor.h"

#include "Files/Debug/Debug_Link.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Win32/QuillfenM.h"
#include "builder/Project.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string GameDir(pid_t owner) {
    return (std::filesystem::temp_directory_path() / ("qf_debug_game_" + std::to_string(owner))).string();
}

// In the child: the parent's folder, made the working folder. The child (the test program started
// again by the death test) has run the fixture's SetUp too, whose folder, named after the child,
// is removed.
std::string EnterParentsFolder() {
    std::error_code ec;
    std::filesystem::remove_all(GameDir(getpid()), ec);
    const std::string dir = GameDir(getppid());
    std::filesystem::current_path(dir);
    Host::ForgetWorkingDirectory();
    return dir;
}

std::atomic<int> g_port{0};
std::atomic<std::uintptr_t> g_codeWord{0};
std::atomic<bool> g_end{false};
std::FILE* g_log = nullptr;
void (*g_stepPass)(int) = nullptr;
std::uint32_t g_code[16];

void Note(const std::string& line) {
    std::fprintf(g_log, "%s\n", line.c_str());
    std::fflush(g_log);
}

// What each step hook does last: hands the debug server's port to the client's thread, and ends
// the game once the client asks.
void PublishPortAndEnd() {
    g_port.store(g_DebugLink.port);
    if (g_end.load()) {
        g_ExitCode = 0;
        g_PendingRoom = kRoomEndGame;
    }
}

// The frame's Step pass, and what compiled code and the script machine would do in it.
void StepHook(int kind) {
    g_stepPass(kind);
    if (kind != 0) return;
    if (g_codeWord.load() == 0) {
        for (std::uint32_t& w : g_code) w = 0x0C220000u; // add.i.i
        Debug_RegisterCodeRegion(g_code, sizeof g_code);
        g_codeWord.store(reinterpret_cast<std::uintptr_t>(&g_code[3]));
    }
    if (g_code[3] == kDebugBreakWord) Debug_HandleBreak(reinterpret_cast<std::uintptr_t>(&g_code[3]));
    for (CInstance* i = Run_Room ? Run_Room->active.first : nullptr; i; i = i->m_pNext) {
        RValue* c = i->FindMember("counter");
        i->SetMemberReal("counter", c ? c->ToReal() + 1 : 1.0, 0);
    }
    PublishPortAndEnd();
}

using Bytes = DebugClient::Bytes;

Bytes Words(std::initializer_list<std::uint32_t> words) {
    Bytes b;
    for (std::uint32_t w : words)
        for (int k = 0; k < 4; ++k) b.push_back(std::uint8_t(w >> (8 * k)));
    return b;
}
void PutU64(Bytes& b, std::uint64_t v) {
    for (int k = 0; k < 8; ++k) b.push_back(std::uint8_t(v >> (8 * k)));
}

// The value of the named variable at the end of an instance record, or -1.
double CounterOf(const Bytes& reply) {
    const char name[] = "counter";
    for (std::size_t at = 0; at + sizeof name + 12 <= reply.size(); ++at)
        if (std::memcmp(reply.data() + at, name, sizeof name) == 0) {
            double v;
            std::memcpy(&v, reply.data() + at + sizeof name + 4, 8);
            return v;
        }
    return -1;
}

// The client's start: the debug server's port once the game has opened it, then the login.
bool ConnectAndLogin(DebugClient& c) {
    return test_support::WaitFor([] { return g_port.load() != 0; }, "the debug server's port") &&
           c.Connect(g_port.load()) && c.Login();
}

// The debugger's side, on a thread of its own.
void Client() {
    DebugClient c(nullptr);
    auto fail = [&](const std::string& what) {
        Note("FAIL " + what);
        g_end.store(true);
    };
    if (!ConnectAndLogin(c)) return fail("login");
    Note("ok login");
    auto paused = [&] {
        c.Request(1, Words({0, 0}));
        const Bytes r = c.Reply();
        return r.size() > 16 && r[12] == 1;
    };
    auto counter = [&] {
        c.Request(7, Words({1, 100001}));
        return CounterOf(c.Reply());
    };
    // The instance list of the running state.
    c.Request(11, Words({1}));
    const Bytes state = c.Reply();
    const Bytes list = Words({2, 100001, 0, 100002, 0});
    if (state.size() != 12 + 4 + 4 + 24 + list.size() || !std::equal(list.begin(), list.end(), state.end() - 20))
        return fail("instances");
    Note("ok instances 100001 100002");
    if (!c.WaitUntil([&] { return counter() > 0; })) return fail("variable");
    Note("ok variable counter");
    // A breakpoint at the code word that the stand-in runs every frame.
    Bytes set = Words({1});
    PutU64(set, g_codeWord.load());
    Bytes more = Words({1, 0});
    set.insert(set.end(), more.begin(), more.end());
    c.Request(9, set);
    if (!c.WaitUntil(paused)) return fail("breakpoint hit");
    c.Request(11, Words({1}));
    const Bytes held = c.Reply();
    if (held.size() < 32 || held[12] != 1) return fail("paused state");
    Note("ok breakpoint hit");
    const double atBreak = counter();
    // Step: the frame goes on past the break and the game stops again at its end.
    c.Request(6, Words({1}));
    if (!c.WaitUntil([&] { return counter() == atBreak + 1 && paused(); })) return fail("step");
    Note("ok step");
    // Clear the breakpoint and resume: the counting goes on.
    Bytes clear = Words({1});
    PutU64(clear, g_codeWord.load());
    more = Words({0, 0});
    clear.insert(clear.end(), more.begin(), more.end());
    c.Request(9, clear);
    c.Request(4);
    if (!c.WaitUntil([&] { return !paused() && counter() > atBreak + 3; })) return fail("resume");
    Note("ok resume");
    // The running game samples its frame rate for the debugger, a positive one.
    auto sampled = [&] {
        c.Request(1, Words({0, 0}));
        const Bytes r = c.Reply();
        float first = 0;
        if (r.size() >= 28) std::memcpy(&first, r.data() + 24, 4);
        return r.size() >= 28 && r[20] > 0 && first > 0;
    };
    if (!c.WaitUntil(sampled)) return fail("frame rate");
    Note("ok frame rate samples");
    g_end.store(true);
}

[[noreturn]] void RunChild() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::string dir = EnterParentsFolder();
    qfbuild::Project p;
    p.header.projectName = "debugged";
    p.header.displayName = "Debugged";
    p.header.width = 160;
    p.header.height = 120;
    p.header.roomOrder = {0};
    p.header.gameSpeed = 60;
    p.hasObjects = true;
    qfbuild::ObjectDesc object;
    object.name = "ob_counter";
    p.objects = {object};
    p.hasRooms = true;
    qfbuild::RoomDesc room;
    room.name = "rm_debugged";
    for (int k = 0; k < 2; ++k) {
        qfbuild::RoomInstanceDesc i;
        i.x = 10 + 20 * k;
        i.object = 0;
        i.id = 100001 + k;
        room.instances.push_back(i);
    }
    qfbuild::LayerDesc layer;
    layer.name = "la_instances";
    layer.instances = {100001, 100002};
    room.layers = {layer};
    p.rooms = {room};
    const std::vector<std::uint8_t> bytes = qfbuild::Project_Build(p);
    std::ofstream(dir + "/game.win", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    g_log = std::fopen((dir + "/debug.log").c_str(), "w");
    RunServices s = RunServices_Defaults();
    g_stepPass = s.eventStepPass;
    s.eventStepPass = StepHook;
    g_RunServices = s;
    std::thread client(Client);
    std::vector<std::string> args = {"Tidewell", "-game", "game.win", "-debugport", "0"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const int code = WinMain(int(argv.size()), argv.data());
    g_end.store(true);
    client.join();
    std::fprintf(g_log, "exit %d\n", code);
    std::fclose(g_log);
    std::exit(code);
}

// ---- A game whose step event is byte code with lines: the debugger breaks on its first line and
// steps over to the second and third, reading where the game is held from the paused state.

const char* const kLinesGame = R"({
  "header": {"project_name": "lines", "room_order": [0]},
  "code_units": [
    {"name": "bc_step", "code": ["push.d 1", "conv.d.v", "popz.v", "push.d 2", "conv.d.v", "popz.v",
                                 "push.d 3", "conv.d.v", "popz.v"]}
  ],
  "objects": [{"name": "ob_lines", "events": [{"type": "step", "code": "bc_step"}]}],
  "rooms": [{"name": "rm_lines", "width": 64, "height": 64,
             "instances": [{"x": 0, "y": 0, "object": 0, "id": 100001}],
             "layers": [{"name": "la", "id": 1, "type": "instances", "depth": 0, "instances": [100001]}]}]
})";

// The debug information beside the game: unit 0's three lines (one every 16 bytes) and its text.
Bytes LinesDebugFile() {
    auto tag = [](const char* t) {
        std::uint32_t v;
        std::memcpy(&v, t, 4);
        return v;
    };
    // Words: 0-1 the form, 2-7 DBGI, 8-11 SCPT, 12 the text's offset, 13-19 the line table, 20 on
    // the text.
    Bytes b = Words(
        {tag("FORM"), 0, tag("DBGI"), 16, 1, 0, 1, 13 * 4, tag("SCPT"), 8, 1, 12 * 4, 20 * 4, 6, 0, 0, 16, 2, 32, 4});
    const char text[] = "a\nb\nc\n";
    b.insert(b.end(), text, text + sizeof text);
    b.resize((b.size() + 3) / 4 * 4, 0);
    const std::uint32_t size = std::uint32_t(b.size() - 8);
    std::memcpy(b.data() + 4, &size, 4);
    return b;
}

void PortHook(int kind) {
    g_stepPass(kind);
    PublishPortAndEnd();
}

void LinesClient() {
    DebugClient c(nullptr);
    auto fail = [&](const std::string& what) {
        Note("FAIL " + what);
        g_end.store(true);
    };
    if (!ConnectAndLogin(c)) return fail("login");
    // The step event's code address, from its object's entry in the game data.
    c.Request(2);
    const Bytes data = c.Reply();
    const std::string text(data.begin(), data.end());
    const std::string name("\x08\0\0\0bc_step\0", 12);
    const std::size_t at = text.find(name, text.find("_JBO"));
    if (at == std::string::npos || at < 8) return fail("game data");
    std::uint64_t address = 0;
    std::memcpy(&address, data.data() + at - 8, 8);
    Note("ok code address");
    // Where the game is held: the paused state's code and offset (-1 while it runs).
    auto where = [&]() -> long {
        c.Request(11, Words({0}));
        const Bytes r = c.Reply();
        if (r.size() < 40 || r[12] != 1) return -1;
        std::uint64_t code = 0;
        std::uint32_t offset = 0;
        std::memcpy(&code, r.data() + 28, 8);
        std::memcpy(&offset, r.data() + 36, 4);
        return code == address ? long(offset) : -2;
    };
    Bytes set = Words({1});
    PutU64(set, address);
    Bytes more = Words({1, 0});
    set.insert(set.end(), more.begin(), more.end());
    c.Request(9, set);
    if (!c.WaitUntil([&] { return where() == 0; })) return fail("break at line 1");
    Note("ok break at line 1");
    c.Request(6, Words({1}));
    if (!c.WaitUntil([&] { return where() == 16; })) return fail("over to line 2");
    Note("ok over to line 2");
    c.Request(6, Words({1}));
    if (!c.WaitUntil([&] { return where() == 32; })) return fail("over to line 3");
    Note("ok over to line 3");
    Bytes clear = Words({1});
    PutU64(clear, address);
    more = Words({0, 0});
    clear.insert(clear.end(), more.begin(), more.end());
    c.Request(9, clear);
    c.Request(4);
    if (!c.WaitUntil([&] { return where() == -1; })) return fail("resume");
    Note("ok resume");
    g_end.store(true);
}

[[noreturn]] void RunLinesChild() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::string dir = EnterParentsFolder();
    qfbuild::Project p;
    std::string error;
    if (!qfbuild::Project_Parse(kLinesGame, "lines.json", "", p, error)) std::exit(3);
    const std::vector<std::uint8_t> bytes = qfbuild::Project_Build(p);
    std::ofstream(dir + "/game.win", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const Bytes debug = LinesDebugFile();
    std::ofstream(dir + "/game.zddebug", std::ios::binary)
        .write(reinterpret_cast<const char*>(debug.data()), std::streamsize(debug.size()));
    g_log = std::fopen((dir + "/debug.log").c_str(), "w");
    RunServices s = RunServices_Defaults();
    g_stepPass = s.eventStepPass;
    s.eventStepPass = PortHook;
    g_RunServices = s;
    std::thread client(LinesClient);
    std::vector<std::string> args = {"Tidewell", "-game", "game.win", "-debugport", "0"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const int code = WinMain(int(argv.size()), argv.data());
    g_end.store(true);
    client.join();
    std::fprintf(g_log, "exit %d\n", code);
    std::fclose(g_log);
    std::exit(code);
}

class DebugGame : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string m_dir = GameDir(getpid());
};

TEST_F(DebugGame, AClientListsReadsBreaksStepsAndResumesARunningGame) {
    EXPECT_EXIT(RunChild(), testing::ExitedWithCode(0), "");
    std::ifstream in(m_dir + "/debug.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log, "ok login\nok instances 100001 100002\nok variable counter\nok breakpoint hit\nok step\n"
                   "ok resume\nok frame rate samples\nexit 0\n");
}

TEST_F(DebugGame, AClientBreaksInByteCodeAndStepsOverItsLines) {
    EXPECT_EXIT(RunLinesChild(), testing::ExitedWithCode(0), "");
    std::ifstream in(m_dir + "/debug.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log, "ok code address\nok break at line 1\nok over to line 2\nok over to line 3\nok resume\nexit 0\n");
}

} // namespace
