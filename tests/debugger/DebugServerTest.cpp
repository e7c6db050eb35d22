// The debug server on loopback, serviced on this thread by the link's poll: the login, replies,
// a second client, clients that send garbage, cut packets or vanish.
#include "DebugClient.h"

#include "Files/Debug/Debug_Link.h"
#include "Files/Debug/Profiler.h"
#include "Files/Networking/Net_Socket.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Clock.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class DebugServer : public ::testing::Test {
protected:
    void SetUp() override {
        m_consoles.To(g_OutputConsole, &m_console);
        m_consoles.To(g_DebugConsole, &m_console);
        Debug_ResetLink();
        Profiler_Init(nullptr, 0);
        m_port = Debug_StartServer(0);
        ASSERT_GT(m_port, 0);
    }
    void TearDown() override {
        Debug_ResetLink();
        Net_ResetState();
        Profiler_Shutdown();
        m_consoles.Restore();
    }
    std::string Text() {
        std::lock_guard<std::mutex> lock(m_console.lock);
        return m_console.text;
    }
    DebugClient::Bytes Selected() {
        DebugClient::Bytes b(16);
        net::PutLE32(b.data(), kDebugMagic);
        net::PutLE32(b.data() + 4, 16);
        net::PutLE32(b.data() + 8, 15);
        net::PutLE32(b.data() + 12, std::uint32_t(g_DebugLink.selectedInstance));
        return b;
    }
    static void Pump() { Debug_Update(); }
    test_support::TestConsole m_console;
    test_support::ConsoleRedirect m_consoles;
    int m_port = 0;
};

TEST_F(DebugServer, ListensOnLoopbackOnlyAndAnswersALoggedInClient) {
    sockaddr_in6 bound{};
    socklen_t n = sizeof bound;
    ASSERT_EQ(getsockname(g_DebugLink.server->main->fd, reinterpret_cast<sockaddr*>(&bound), &n), 0);
    char text[64];
    inet_ntop(AF_INET6, &bound.sin6_addr, text, sizeof text);
    EXPECT_STREQ(text, "::ffff:127.0.0.1");

    DebugClient c(Pump);
    ASSERT_TRUE(c.Connect(m_port));
    ASSERT_TRUE(c.Login());
    EXPECT_TRUE(c.WaitUntil([] { return Debug_IsConnected(); }));
    g_DebugLink.selectedInstance = 100007;
    c.Request(15);
    EXPECT_EQ(c.Reply(), Selected());
    // The client is not a socket that scripts can see.
    for (const SocketSlot& s : g_Net.slots) EXPECT_FALSE(s.used);
}

TEST_F(DebugServer, ASecondClientIsRefusedWhileTheFirstStaysServed) {
    DebugClient first(Pump), second(Pump);
    ASSERT_TRUE(first.Connect(m_port));
    ASSERT_TRUE(first.Login());
    ASSERT_TRUE(second.Connect(m_port));
    DebugClient::Bytes bye;
    ASSERT_TRUE(second.ReadExactly(6, &bye));
    EXPECT_EQ(std::string(bye.begin(), bye.end()), "QF:BYE");
    EXPECT_TRUE(second.WaitClosed());
    first.Request(15);
    EXPECT_EQ(first.Reply(), Selected());
}

TEST_F(DebugServer, GarbageAndCutPacketsNeverStopTheServerAndAVanishingClientResumesTheGame) {
    {
        DebugClient c(Pump);
        ASSERT_TRUE(c.Connect(m_port));
        ASSERT_TRUE(c.Login());
        std::mt19937 random(7);
        DebugClient::Bytes garbage(4096);
        for (auto& b : garbage) b = std::uint8_t(random());
        c.SendRaw(garbage.data(), garbage.size());
        ASSERT_TRUE(c.WaitUntil([&] { return Text().find("Discarding malformed data") != std::string::npos; }));
        // Every garbage byte read (the reader drops the rest of a read it cannot frame) before
        // the next request goes out.
        ASSERT_TRUE(c.WaitUntil([] {
            int waiting = 0;
            ioctl(g_DebugLink.server->set->Get(1)->fd, FIONREAD, &waiting);
            return waiting == 0;
        }));
        c.Request(15);
        EXPECT_EQ(c.Reply(), Selected()) << Text();
        c.Request(3); // pause, then a packet cut short, then gone
        ASSERT_TRUE(c.WaitUntil([] { return g_DebugLink.paused; }));
        DebugClient::Bytes cut(30, 0);
        net::PutLE32(cut.data(), kDebugMagic);
        net::PutLE32(cut.data() + 4, 44);
        net::PutLE32(cut.data() + 8, 100);
        c.SendRaw(cut.data(), cut.size());
    }
    DebugClient probe(Pump);
    EXPECT_TRUE(probe.WaitUntil([] { return !Debug_IsConnected(); }));
    EXPECT_FALSE(g_DebugLink.paused);
    EXPECT_FALSE(g_RunDebuggerHoldsGame);
    EXPECT_NE(Text().find("Debugger disconnected\n"), std::string::npos);
    // A new client is served as before.
    ASSERT_TRUE(probe.Connect(m_port));
    ASSERT_TRUE(probe.Login());
    probe.Request(15);
    EXPECT_EQ(probe.Reply(), Selected());
}

TEST_F(DebugServer, AClientThatFailsTheLoginIsDroppedAndTheQuitCommandEndsTheServer) {
    DebugClient bad(Pump);
    ASSERT_TRUE(bad.Connect(m_port));
    DebugClient::Bytes hello;
    ASSERT_TRUE(bad.ReadExactly(18, &hello));
    const std::uint8_t wrong[16] = {1, 2, 3};
    bad.SendRaw(wrong, 16);
    EXPECT_TRUE(bad.WaitClosed());
    EXPECT_NE(Text().find("ERROR: login failed\n"), std::string::npos);
    EXPECT_FALSE(Debug_IsConnected());

    DebugClient c(Pump);
    ASSERT_TRUE(c.Connect(m_port));
    ASSERT_TRUE(c.Login());
    c.Request(20);
    ASSERT_TRUE(c.WaitUntil([&] { return Text().find("Got Debugger quit command\n") != std::string::npos; }));
    c.Close();
    EXPECT_TRUE(c.WaitUntil([] { return g_DebugLink.server == nullptr; }));
    EXPECT_NE(Text().find("Killing debug server\n"), std::string::npos);
}

TEST_F(DebugServer, WhileAModalDialogHoldsTheGameTheLinkThreadServesTheDebugger) {
    DebugClient c(Pump);
    ASSERT_TRUE(c.Connect(m_port));
    ASSERT_TRUE(c.Login());
    ASSERT_TRUE(c.WaitUntil([] { return Debug_IsConnected(); }));
    Debug_StartThread();
    EXPECT_TRUE(g_Profiler.paused);
    // Nothing on this thread services the server now: the reply comes from the link's thread.
    c.SetPump(nullptr);
    c.Request(15);
    const DebugClient::Bytes reply = c.Reply();
    Debug_StopThread();
    EXPECT_FALSE(g_Profiler.paused);
    EXPECT_EQ(reply, Selected());
}

TEST_F(DebugServer, ARuntimeErrorHoldsTheGameWithItsTextUntilTheDebuggerResumes) {
    DebugClient c(Pump);
    ASSERT_TRUE(c.Connect(m_port));
    ASSERT_TRUE(c.Login());
    ASSERT_TRUE(c.WaitUntil([] { return Debug_IsConnected(); }));
    c.SetPump(nullptr); // the paused loop on this thread serves the client's thread
    DebugClient::Bytes state;
    std::thread debugger([&] {
        c.Request(11, {0, 0, 0, 0});
        state = c.Reply();
        c.Request(4);
    });
    EXPECT_TRUE(Debug_HoldForError("boom"));
    debugger.join();
    const DebugClient::Bytes tail = {5, 0, 0, 0, 'b', 'o', 'o', 'm', 0};
    ASSERT_GT(state.size(), 16u + tail.size());
    EXPECT_EQ(state[12], 1) << "paused";
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), state.end() - std::ptrdiff_t(tail.size())));
    EXPECT_FALSE(g_DebugLink.paused);
    EXPECT_TRUE(g_DebugLink.pendingError.empty());
    Debug_ResetLink();
    EXPECT_FALSE(Debug_HoldForError("no debugger"));
}

// The error's hold leaves the profiler as it was: the frame it happens in is still profiled and
// counted.
TEST_F(DebugServer, ARuntimeErrorsHoldLeavesTheProfiledFrameCounted) {
    DebugClient c(Pump);
    ASSERT_TRUE(c.Connect(m_port));
    ASSERT_TRUE(c.Login());
    ASSERT_TRUE(c.WaitUntil([] { return Debug_IsConnected(); }));
    c.SetPump(nullptr);
    Profiler_SetEnabled(true);
    Profiler_BeginFrame();
    ASSERT_TRUE(g_ProfilerFrameActive);
    std::thread debugger([&] { c.Request(4); });
    EXPECT_TRUE(Debug_HoldForError("boom"));
    debugger.join();
    EXPECT_TRUE(g_ProfilerFrameActive);
    Profiler_EndFrame();
    EXPECT_EQ(g_Profiler.frameCount, 1);
}

// A step from a breakpoint in code without lines has no line to end at: the step ends with the
// frame and the game is held again (a step kind left set would make the paused loop of every
// later breakpoint return at once). The profiler, paused by the break, waits for a resume.
TEST_F(DebugServer, AStepFromCodeWithoutLinesEndsWithItsFrameAndTheGameIsHeldAgain) {
    std::vector<std::uint32_t> code(8, 0x0C000000u); // add
    Debug_RegisterCodeRegion(code.data(), code.size() * 4);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(&code[2]);
    ASSERT_TRUE(Debug_AddBreakpoint(at, nullptr, 0));
    Debug_InstallBreakpoints();
    DebugClient c(Pump);
    ASSERT_TRUE(c.Connect(m_port));
    ASSERT_TRUE(c.Login());
    ASSERT_TRUE(c.WaitUntil([] { return Debug_IsConnected(); }));
    c.SetPump(nullptr); // the break's paused loop on this thread serves the client
    std::thread debugger([&] { c.Request(6, {1, 0, 0, 0}); });
    EXPECT_EQ(Debug_HandleBreak(at), 0x0C000000u) << "the word the breakpoint replaced";
    debugger.join();
    EXPECT_EQ(g_DebugLink.stepKind, -1);
    EXPECT_TRUE(g_Profiler.paused);
    EXPECT_FALSE(g_RunDebuggerHoldsGame) << "the frame goes on";
    Debug_Update(); // the frame's end
    EXPECT_TRUE(g_RunDebuggerHoldsGame);
    EXPECT_TRUE(g_DebugLink.paused);
    EXPECT_EQ(code[2], kDebugBreakWord) << "the breakpoint is back in place";
    Debug_UnregisterCodeRegion(code.data());
}

// The UDP announcement: a poll half a second or more after the last ping sends the 8 characters
// from the ping socket to its address and port; a debugger's login destroys the socket and ends
// the pings.
TEST_F(DebugServer, ThePingAnnouncesTheGameByDatagramUntilADebuggerLogsIn) {
    const int receiver = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(receiver, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t n = sizeof at;
    ASSERT_EQ(getsockname(receiver, reinterpret_cast<sockaddr*>(&at), &n), 0);
    const int port = ntohs(at.sin_port);
    // The ping socket: a datagram socket of the table, as a script's is made.
    int id = -1;
    {
        std::lock_guard<std::recursive_mutex> lock(Socket_Mutex());
        Network_StartIfNeeded();
        id = Socket_AllocSlot();
        ASSERT_GE(id, 0);
        auto* socket = new zdSocket(1, 64 << 20);
        socket->id = id;
        socket->recv.resize(65536);
        g_Net.slots[id].socket = socket;
        socket->Create();
    }
    DebugLinkState& d = g_DebugLink;
    d.ping = true, d.pingAddress = "127.0.0.1", d.pingPort = port, d.pingSocket = id, d.lastPingTime = 0;
    Debug_Update();
    pollfd wait{receiver, POLLIN, 0};
    ASSERT_EQ(poll(&wait, 1, 10000), 1) << "no datagram";
    char got[64] = {};
    EXPECT_EQ(recv(receiver, got, sizeof got, 0), 8);
    EXPECT_STREQ(got, "QFDEBUG1");
    const std::string line = "PingIP 127.0.0.1 Port:" + std::to_string(port) + "\n";
    EXPECT_NE(Text().find(line + "---sent= 8\n"), std::string::npos) << Text();
    // Not again within half a second of the last.
    d.lastPingTime = Platform_TimeMicros() + 3600000000LL;
    Debug_Update();
    EXPECT_EQ(Text().find(line, Text().find(line) + 1), std::string::npos);

    DebugClient c(Pump);
    ASSERT_TRUE(c.Connect(m_port));
    ASSERT_TRUE(c.Login());
    ASSERT_TRUE(c.WaitUntil([] { return Debug_IsConnected(); }));
    EXPECT_FALSE(d.ping);
    EXPECT_EQ(d.pingSocket, -1);
    EXPECT_FALSE(g_Net.slots[id].used);
    EXPECT_NE(Text().find("DebuggerDestroyIPSocket " + std::to_string(id) + "\n"), std::string::npos);
    close(receiver);
}

} // namespace
