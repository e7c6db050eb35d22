// The network built-ins over loopback: the slot table, servers and their limits, the packet
// handshake, packets and raw bytes both ways, datagrams, refusals, and what bad peers cause.
#include "network/NetFixture.h"

#include "Platform/MemoryManager.h"

#include <algorithm>

#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// The tests count on ids being handed out from 0 in order of creation: a server made first is slot
// 0, which is why events are compared with "0" and g_Net.slots[0] is read directly. Both ends of a
// connection live in this process. Peers that have to misbehave are bare file descriptors, so a
// test can choose the exact bytes they send.
class Sockets : public NetFixture {
public:
    // Gives the slot id as the built-in returns it, or -1 when it refuses. Kind 0 is TCP and 1 is
    // UDP; the WebSocket tests use 6 and 7.
    double Server(int kind, int port, int maxClients, bool raw = false) {
        return CallNum(raw ? "network_create_server_raw" : "network_create_server",
                       {Num(kind), Num(port), Num(maxClients)});
    }
    // A packet server on a free port; its port.
    int PacketServer(int maxClients = 10, bool raw = false, int kind = 0) {
        const int port = FreePort();
        // An EXPECT, because the ASSERT macros return without a value and so can't stand in a
        // function that returns the port.
        EXPECT_GE(Server(kind, port, maxClients, raw), 0) << Output();
        return port;
    }
    // A plain client that has passed the login of a packet server.
    int LoggedInClient(int port) {
        // The server speaks first: its 18-byte greeting, then our 16-byte login, then its 12-byte
        // answer. The answer has to be read here too, or a test that reads from the descriptor
        // later would find those 12 bytes in front of what it expects.
        const int fd = PlainConnect(port);
        EXPECT_TRUE(Until([&] { return Readable(fd); }));
        // The length is given explicitly, so the comparison covers exactly 18 bytes and doesn't
        // stop at a zero byte.
        EXPECT_EQ(ReadBytes(fd, 18), std::string(net::kIdentText, 18));
        std::uint8_t login[16];
        net::PutLogin(login);
        WriteBytes(fd, std::string(reinterpret_cast<char*>(login), 16));
        EXPECT_TRUE(Until([&] { return Readable(fd); }));
        EXPECT_EQ(ReadBytes(fd, 12).size(), 12u);
        return fd;
    }
    // Asks without waiting, as the timeout is 0. poll also reports a connection the peer has
    // closed, so true means "a read won't block", not "there is data"; several tests use it to
    // wait for a close and then read "".
    static bool Readable(int fd) {
        pollfd pf{fd, POLLIN, 0};
        return poll(&pf, 1, 0) > 0;
    }
};

TEST_F(Sockets, TheTableHoldsAThousandAndTwentyFourAndReusesAFreedId) {
    // Ids come in ascending order while nothing has been freed, so the loop counter is the
    // expected id.
    for (int i = 0; i < kSocketSlots; ++i) ASSERT_EQ(CallNum("network_create_socket", {Num(0)}), i);
    EXPECT_EQ(CallNum("network_create_socket", {Num(0)}), -1);
    EXPECT_NE(Output().find("Cannot allocate any more sockets"), std::string::npos);
    Call("network_destroy", {Num(37)});
    // The table is full but for 37, so no other id could be handed out.
    EXPECT_EQ(CallNum("network_create_socket", {Num(0)}), 37);
}

TEST_F(Sockets, ServerClientLimits) {
    const struct {
        int maxClients;
        bool ok;
        const char* line;
    } cases[] = {{1014, true, ""},
                 {1015, false, "Maximum number of clients for server must be less than 1014 on this platform"},
                 {0, false, "Maximum number of clients for server cannot be less than 1"}};
    // The pairs sit on both edges: 1014 is the highest count accepted and 1015 the first refused,
    // while 0 falls just below the smallest count, 1.
    for (const auto& c : cases) {
        const double id = Server(0, FreePort(), c.maxClients);
        EXPECT_EQ(id >= 0, c.ok) << c.maxClients;
        const std::string out = Output();
        if (!c.ok) {
            EXPECT_EQ(id, -1);
            EXPECT_NE(out.find(c.line), std::string::npos) << out;
        }
    }
}

TEST_F(Sockets, MisuseLinesAndResults) {
    // These three take slots 0, 1 and 2, which leaves 900 in the later cases a valid index with
    // nothing in it.
    const double server = Server(0, FreePort(), 4);
    const double udp = CallNum("network_create_socket", {Num(1)});
    const double tcp = CallNum("network_create_socket", {Num(0)});
    const struct {
        const char* name;
        // Held as a function so that the call runs inside the loop below, where its output can be
        // read straight after it and matched to its own case.
        std::function<double()> call;
        double result;
        // An empty text is found in whatever was printed, so the cases with "" check the result
        // alone.
        const char* line;
    } cases[] = {
        {"packet on a server",
         [&] {
             return CallNum("network_send_packet", {Num(server), BufRef("abc"), Num(3)});
         },
         -1, "network_send_packet() - can only be used on TCP sockets (not servers)\n"},
        {"packet on UDP",
         [&] {
             return CallNum("network_send_packet", {Num(udp), BufRef("abc"), Num(3)});
         },
         -1, "network_send_packet() - can only be used on TCP sockets\n"},
        {"raw on a server",
         [&] {
             return CallNum("network_send_raw", {Num(server), BufRef("abc"), Num(3)});
         },
         -1, "network_send_raw() - can only be used on TCP sockets (not servers)\n"},
        {"unknown option", [&] { return CallNum("network_set_config", {Num(9)}); }, -1,
         "network_set_config : unknown parameter"},
        {"both raw options",
         [&] {
             // The last argument is a set of options: 1 asks for binary and 2 for text, so 3 asks
             // for both at once and is refused.
             return CallNum("network_send_raw", {Num(tcp), BufRef("abc"), Num(3), Num(3)});
         },
         -1, "network_send_raw() - Invalid combined use of network_send_binary and network_send_text"},
        {"UDP send on TCP",
         [&] {
             return CallNum("network_send_udp", {Num(tcp), Str("127.0.0.1"), Num(9), BufRef("a"), Num(1)});
         },
         -1, "network_send_udp() - can only send UDP on UDP sockets\n"},
        {"UDP to no such host",
         [&] {
             // The .invalid domain is reserved and doesn't resolve, so this reaches the failed
             // lookup and not a failed send.
             return CallNum("network_send_udp", {Num(udp), Str("no-such-host.invalid"), Num(9), BufRef("a"), Num(1)});
         },
         -1, ""},
        {"broadcast on TCP",
         [&] {
             return CallNum("network_send_broadcast", {Num(tcp), Num(9), BufRef("a"), Num(1)});
         },
         -1, "network_send_broadcast - can only send broadcast on UDP sockets\n"},
        {"reliable on a server",
         [&] {
             // Unlike the other cases, a refused option 2 gives 0 and not -1; the printed line is
             // what tells it from success.
             return CallNum("network_set_config", {Num(2), Num(server)});
         },
         0, "unable to enable reliable UDP on a server it must be a socket"},
        {"free slot",
         [&] {
             // Sending to an empty slot is checked for its -1 alone, while the raw connect below
             // must also print a line.
             return CallNum("network_send_packet", {Num(900), BufRef("abc"), Num(3)});
         },
         -1, ""},
        {"raw connect on a free slot",
         [&] {
             return CallNum("network_connect_raw", {Num(900), Str("127.0.0.1"), Num(9)});
         },
         -1, "Illegal socket index"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), c.result) << c.name;
        const std::string out = Output();
        EXPECT_NE(out.find(c.line), std::string::npos) << c.name << ": " << out;
    }
}

// An id outside the table, below it as above it, names no slot: the line, and nothing is touched.
TEST_F(Sockets, DestroyingAnIdOutsideTheTableTouchesNothing) {
    const double kept = CallNum("network_create_socket", {Num(0)});
    Output();
    // Valid ids run from 0 to 1023, so these are the nearest ones outside on either side. -1
    // matters because used as an index it would land in front of the table.
    for (int id : {-1, 1024}) {
        Call("network_destroy", {Num(id)});
        EXPECT_NE(Output().find("FreeSocket: Specified socket " + std::to_string(id) + " invalid\n"), std::string::npos)
            << id;
    }
    EXPECT_TRUE(g_Net.slots[int(kept)].used);
}

TEST_F(Sockets, ResolveGivesNumericTexts) {
    // The IPv4 form is expected even on a machine where localhost also has an IPv6 address. The
    // quotes are part of the text that CallText gives.
    EXPECT_EQ(CallText("network_resolve", {Str("localhost")}), "\"127.0.0.1\"");
    // An IPv4 address mapped into IPv6 is unwrapped to its dotted form.
    EXPECT_EQ(CallText("network_resolve", {Str("::ffff:10.0.0.1")}), "\"10.0.0.1\"");
    // A name that can't be resolved gives an empty string, not the name itself.
    EXPECT_EQ(CallText("network_resolve", {Str("no-such-host.invalid")}), "\"\"");
}

TEST_F(Sockets, PacketWireFormOfAbc) {
    int sv[2];
    // A socket pair stands in for a connection, so SendPacket can be checked byte by byte without
    // a server or a handshake.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    zdSocket s(0, 1 << 20);
    // The socket object is given this end, which is why the test closes only sv[1] itself.
    s.fd = sv[0];
    EXPECT_EQ(s.SendPacket("abc", 3), 15);
    // Twelve bytes come before the payload, as three little-endian words. The second holds 12, the
    // size of this header, and the third holds 3, the size of "abc"; together they make the 15
    // bytes that SendPacket returned.
    EXPECT_EQ(Hex(ReadBytes(sv[1], 15)), "DE C0 AD DE 0C 00 00 00 03 00 00 00 61 62 63");
    close(sv[1]);
}

TEST_F(Sockets, APostedBufferIsFreedOnceDelivered) {
    const int buffer = Buffer("x");
    AsyncEvent_PostBuffer(CreateDsMap(1, "type", 3.0, (const char*)nullptr), buffer, 68);
    // Posting hands the buffer over but must not free it yet, since the event that names it is
    // still waiting.
    EXPECT_NE(Buffer_Get(buffer), nullptr);
    EXPECT_EQ(TakeEvents().size(), 1u);
    // Delivery ends the buffer's life, so whoever handles the event has to copy the bytes during
    // it; the id means nothing afterwards.
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
}

TEST_F(Sockets, PacketsBothWaysAndADisconnect) {
    const int port = PacketServer();
    const double client = CallNum("network_create_socket", {Num(0)});
    // This returns only when the handshake is over, although the server is in the same process.
    // The server's side therefore has to make progress while the connect waits, or neither end
    // would finish.
    EXPECT_EQ(CallNum("network_connect", {Num(client), Str("127.0.0.1"), Num(port)}), 0) << Output();
    EXPECT_NE(Output().find("Handshake completed.\n"), std::string::npos);
    std::vector<NetEvent> events;
    ASSERT_TRUE(UntilEvents(events, 1));
    EXPECT_EQ(events[0].Get("type"), "1");
    EXPECT_EQ(events[0].Get("id"), "0");
    EXPECT_EQ(events[0].Get("ip"), "127.0.0.1");
    // The connect event has the listening server as "id" and the newly accepted connection as
    // "socket". The second is the one to send to and the one that later events name.
    const std::string accepted = events[0].Get("socket");

    // The result counts the 12-byte header: 12 + 4 = 16 here, and 12 + 5 = 17 for the next packet.
    EXPECT_EQ(CallNum("network_send_packet", {Num(client), BufRef("ping"), Num(4)}), 16);
    EXPECT_EQ(CallNum("network_send_packet", {Num(client), BufRef("pong!"), Num(5)}), 17);
    events.clear();
    ASSERT_TRUE(UntilEvents(events, 2));
    // TCP may deliver both packets in one read, so getting two events with the right bytes shows
    // that the stream is cut at the packet borders.
    EXPECT_EQ(events[0].data, "ping");
    EXPECT_EQ(events[1].data, "pong!");
    // For data the roles change: "id" is the accepted connection, and the listener moves to
    // "server".
    EXPECT_EQ(events[0].Get("id"), accepted);
    EXPECT_EQ(events[0].Get("server"), "0");
    // Plain TCP data carries no message type; WebSocket data does.
    EXPECT_EQ(events[0].Get("message_type"), "<none>");

    // The accepted id is an ordinary socket to the send functions, although the script never
    // created it.
    EXPECT_EQ(CallNum("network_send_packet", {Num(std::stoi(accepted)), BufRef("back"), Num(4)}), 16);
    events.clear();
    ASSERT_TRUE(UntilEvents(events, 1));
    EXPECT_EQ(events[0].Get("id"), std::to_string(int(client)));
    EXPECT_EQ(events[0].data, "back");
    // At the client's end "ip" contains the port as well, and there is no "server". In the connect
    // event above, "ip" was the bare address.
    EXPECT_EQ(events[0].Get("ip"), "127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(events[0].Get("port"), std::to_string(port));
    EXPECT_EQ(events[0].Get("server"), "<none>");

    Call("network_destroy", {Num(client)});
    events.clear();
    ASSERT_TRUE(UntilEvents(events, 1));
    EXPECT_EQ(events[0].Get("type"), "2");
    // The disconnect names the same connection that the connect event introduced, so a script can
    // match the two.
    EXPECT_EQ(events[0].Get("socket"), accepted);
}

TEST_F(Sockets, RawServerAndRawClientExchangeBytes) {
    const int port = PacketServer(10, true);
    const double client = CallNum("network_create_socket", {Num(0)});
    // Without a handshake the connect event comes from the accept alone, with no login before it.
    EXPECT_EQ(CallNum("network_connect_raw", {Num(client), Str("127.0.0.1"), Num(port)}), 0);
    std::vector<NetEvent> events;
    ASSERT_TRUE(UntilEvents(events, 1));
    EXPECT_EQ(events[0].Get("type"), "1");
    // Raw bytes go out without a header, so the result is the plain 9.
    EXPECT_EQ(CallNum("network_send_raw", {Num(client), BufRef("raw bytes"), Num(9)}), 9);
    events.clear();
    ASSERT_TRUE(UntilEvents(events, 1));
    EXPECT_EQ(events[0].data, "raw bytes");
    Call("network_destroy", {Num(client)});
    events.clear();
    ASSERT_TRUE(UntilEvents(events, 1));
    EXPECT_EQ(events[0].Get("type"), "2");
}

// A pass of the server accepts one waiting connection: two clients that connected before it are
// accepted, and reported, in two passes.
TEST_F(Sockets, AServerAcceptsOneWaitingClientAPass) {
    const int port = PacketServer(10, true);
    // The system completes both connections in the listen queue, so they are already waiting
    // before the server first accepts.
    const int a = PlainConnect(port), b = PlainConnect(port);
    std::size_t events = 0, most = 0;
    ASSERT_TRUE(Until([&] {
        Network_ProcessSockets();
        const std::size_t n = TakeEvents().size();
        events += n;
        // The largest number of events taken in one round is kept. A total of two with a largest
        // round of one means that the accepts were spread over two passes.
        most = std::max(most, n);
        return events >= 2;
    }));
    EXPECT_EQ(most, 1u);
    close(a), close(b);
}

TEST_F(Sockets, DestroyingAServerClosesItsClientsWithoutEvents) {
    const int port = PacketServer(10, true);
    const int a = PlainConnect(port), b = PlainConnect(port);
    std::vector<NetEvent> events;
    // Both clients have to be accepted first; otherwise the destroy would find no connections to
    // close.
    ASSERT_TRUE(UntilEvents(events, 2));
    Call("network_destroy", {Num(0)});
    // An empty read is the end of the stream: the connections were really closed, not just dropped
    // from the table.
    EXPECT_EQ(ReadBytes(a, 1), "");
    EXPECT_EQ(ReadBytes(b, 1), "");
    Network_ProcessSockets();
    EXPECT_TRUE(TakeEvents().empty());
    // The accepted connections had slots of their own, and these must be free again along with the
    // server's.
    for (const SocketSlot& slot : g_Net.slots) EXPECT_FALSE(slot.used);
    close(a), close(b);
}

TEST_F(Sockets, BindingAHeldPortFailsAfterTheRetry) {
    const int port = FreePort();
    // UDP sockets are used here. On Linux two of them share a port only if both have SO_REUSEADDR,
    // so setting it on the second alone doesn't help and the retry fails as well.
    ASSERT_GE(CallNum("network_create_socket_ext", {Num(1), Num(port)}), 0);
    Output();
    EXPECT_EQ(CallNum("network_create_socket_ext", {Num(1), Num(port)}), -1);
    const std::string out = Output();
    EXPECT_NE(out.find("Can't bind port\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Setting SO_REUSEADDR and retrying..."), std::string::npos);
    EXPECT_NE(out.find("Can't bind port even with SO_REUSEADDR\n"), std::string::npos);
    // A failed creation must give its slot back, or repeated failures would use up the table.
    EXPECT_FALSE(g_Net.slots[1].used);
}

TEST_F(Sockets, ABlockingConnectToAClosedPortFails) {
    const double s = CallNum("network_create_socket", {Num(0)});
    // FreePort names a port nobody listens on, so the connection is refused at once and no timeout
    // is involved. The code printed, 10061, is the Winsock number for a refused connection, not
    // the errno value of Linux.
    EXPECT_EQ(CallNum("network_connect_raw", {Num(s), Str("127.0.0.1"), Num(FreePort())}), -1);
    EXPECT_NE(Output().find("Socket(0): Connection to 127.0.0.1 failed (10061)\n"), std::string::npos);
}

// Removal fills the gap with the last entry instead of moving the rest down: a, b, c becomes c, b.
// A loop that removes while it walks by index must therefore look at the same index again, and
// nothing may count on the order of adding.
TEST(SelectSetOrder, RemovingTheFirstMovesTheLastIntoItsPlace) {
    zdSocket a(0, 1), b(0, 1), c(0, 1);
    SelectSet set;
    set.Add(&a), set.Add(&b), set.Add(&c);
    EXPECT_TRUE(set.Remove(&a));
    // Removing something that isn't in the set changes nothing and says so.
    EXPECT_FALSE(set.Remove(&a));
    ASSERT_EQ(set.Count(), 2);
    EXPECT_EQ(set.Get(0), &c);
    EXPECT_EQ(set.Get(1), &b);
}

TEST_F(Sockets, AsyncConnectReportsTheOutcome) {
    const int port = PacketServer();
    const double good = CallNum("network_create_socket", {Num(0)});
    // The result is the socket's own id, not 0: it says that the attempt has begun, and the
    // outcome comes later as an event of type 4.
    EXPECT_EQ(CallNum("network_connect_async", {Num(good), Str("127.0.0.1"), Num(port)}), good);
    std::vector<NetEvent> events;
    ASSERT_TRUE(UntilEvents(events, 2));
    // The client's outcome and the server's connect event may come in either order, so they are
    // looked up by type and not by position.
    std::map<std::string, NetEvent> byType;
    for (const NetEvent& e : events) byType[e.Get("type")] = e;
    EXPECT_EQ(byType["4"].Get("succeeded"), "1");
    EXPECT_EQ(byType["4"].Get("socket"), std::to_string(int(good)));
    EXPECT_EQ(byType["1"].Get("id"), "0");

    const double bad = CallNum("network_create_socket", {Num(0)});
    EXPECT_EQ(CallNum("network_connect_raw_async", {Num(bad), Str("127.0.0.1"), Num(FreePort())}), bad);
    events.clear();
    ASSERT_TRUE(UntilEvents(events, 1));
    // Failure arrives through the same event type as success, told apart by "succeeded" alone.
    EXPECT_EQ(events[0].Get("type"), "4");
    EXPECT_EQ(events[0].Get("succeeded"), "0");
}

TEST_F(Sockets, HandshakeFailures) {
    int port = 0;
    const int listener = PlainListener(&port);
    // Option 0 limits how long a connect waits; without a short limit the silent case would hold
    // up the test.
    CallNum("network_set_config", {Num(0), Num(300)});
    const struct {
        const char* name;
        // The wrong greeting is 17 characters and a zero, 18 bytes like the real one, so it fails
        // on its content and not on its length.
        std::string greeting;
        const char* line;
    } cases[] = {
        {"wrong text", std::string("NOT:THE:GREETING!", 17) + '\0', "Handshake step 1 failed (format mismatch).\n"},
        {"silent server", "", "Handshake step 1 timed out"}};
    for (const auto& c : cases) {
        const double s = CallNum("network_create_socket", {Num(0)});
        // The connect blocks this thread, so the peer needs its own.
        std::thread peer([&] {
            const int fd = accept(listener, nullptr, nullptr);
            WriteBytes(fd, c.greeting);
            // Closing right away would turn the silent case into a lost connection, and the
            // timeout would never be reached.
            ReadBytes(fd, 1); // until our side gives up and closes
            close(fd);
        });
        EXPECT_EQ(CallNum("network_connect", {Num(s), Str("127.0.0.1"), Num(port)}), -1) << c.name;
        peer.join();
        const std::string out = Output();
        EXPECT_NE(out.find(c.line), std::string::npos) << c.name << ": " << out;
        EXPECT_TRUE(TakeEvents().empty());
    }
    close(listener);
}

TEST_F(Sockets, AServerRefusesBeyondItsLimitAndAcceptsAgainAfterADisconnect) {
    const int port = PacketServer(2);
    // Both have finished the login, so the limit of 2 is reached before the third connects.
    const int a = LoggedInClient(port), b = LoggedInClient(port);
    const int c = PlainConnect(port);
    ASSERT_TRUE(Until([&] { return Readable(c); }));
    // More is asked for than the six bytes expected. Getting exactly these means that the stream
    // ended after them: the client is told and then closed.
    EXPECT_EQ(ReadBytes(c, 100), "QF:BYE");
    close(c);
    close(a);
    // The server has to notice that the first client left before the next one connects; otherwise
    // that one could be refused as well.
    ASSERT_TRUE(Until([&] { return g_Net.slots[0].server->clientCount == 1; }));
    const int d = LoggedInClient(port);
    EXPECT_EQ(g_Net.slots[0].server->clientCount, 2);
    close(b), close(d);
}

TEST_F(Sockets, AWrongLoginIsClosedWithoutEvents) {
    const int port = PacketServer();
    const int fd = PlainConnect(port);
    ASSERT_TRUE(Until([&] { return Readable(fd); }));
    // Having the greeting proves that the server accepted the connection, so the count of 0
    // awaited below is a drop and not the state before the accept.
    EXPECT_EQ(ReadBytes(fd, 18).size(), 18u);
    // As long as a real login, so the server has all it waits for and must judge the content.
    WriteBytes(fd, std::string(16, 'x'));
    ASSERT_TRUE(Until([&] { return g_Net.slots[0].server->clientCount == 0; }));
    EXPECT_NE(Output().find("ERROR: login failed\n"), std::string::npos);
    // A client is announced only after its login, so one that fails it causes neither a connect
    // nor a disconnect event.
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(ReadBytes(fd, 1), ""); // closed
    close(fd);
}

TEST_F(Sockets, APeerClosingMidPacketIsADisconnectWithoutData) {
    const int port = PacketServer();
    const int fd = LoggedInClient(port);
    std::vector<NetEvent> events;
    ASSERT_TRUE(UntilEvents(events, 1));
    // The whole packet is 12 + 13 = 25 bytes. Fifteen of them are the full header and "hal", so
    // the server knows that 13 are due and has three.
    WriteBytes(fd, Packet("half a packet").substr(0, 15));
    close(fd);
    events.clear();
    ASSERT_TRUE(UntilEvents(events, 1));
    EXPECT_EQ(events[0].Get("type"), "2");
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(Sockets, RandomBytesIntoAPacketSocketAreDroppedAndTheConnectionGoesOn) {
    const int port = PacketServer();
    const int fd = LoggedInClient(port);
    std::string noise(1 << 20, '\0');
    std::uint32_t x = 12345;
    // A fixed seed gives the same bytes in every run, so a failure can be repeated. The top byte
    // is taken because the low bits of such a generator repeat after short periods; the unsigned
    // product wraps by definition.
    for (char& ch : noise) x = x * 1103515245u + 12345u, ch = char(x >> 24);
    std::atomic<bool> written{false};
    // One MiB doesn't fit into the socket buffers, so the write blocks until the server has read
    // enough. On the test's own thread that could hang.
    std::thread writer([&] {
        WriteBytes(fd, noise);
        written = true;
    });
    ASSERT_TRUE(Until([&] { return written.load(); }));
    writer.join();
    close(fd);
    std::vector<NetEvent> events;
    ASSERT_TRUE(UntilEvents(events, 2)); // the connect, then the disconnect
    EXPECT_EQ(events.back().Get("type"), "2");
}

TEST_F(Sockets, AThousandConnectionsOpenedAndDropped) {
    const int port = PacketServer(kMaxServerClients);
    // More rounds than the table has slots, so a slot or a client count that leaked on a drop
    // would make a later round fail.
    for (int i = 0; i < 1100; ++i) {
        const int fd = PlainConnect(port);
        ASSERT_GE(fd, 0) << i;
        // Waiting for the accept before closing makes each round pass through both the accept and
        // the drop.
        ASSERT_TRUE(Until([&] { return g_Net.slots[0].server->clientCount == 1; })) << i;
        close(fd);
        ASSERT_TRUE(Until([&] { return g_Net.slots[0].server->clientCount == 0; })) << i;
    }
    Output();
    EXPECT_TRUE(TakeEvents().empty()); // none of them logged in
}

TEST_F(Sockets, UdpServerStripsFramesAndNamesTheSender) {
    const int port = FreePort();
    const double server = Server(1, port, 4);
    ASSERT_GE(server, 0);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(std::uint16_t(port));
    // One datagram with the packet header, one without, and an empty one. The first must lose its
    // header, the second must pass unchanged, and the third must cause no event.
    for (const std::string& d : {Packet("framed"), std::string("unframed"), std::string()})
        sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    std::vector<NetEvent> events;
    ASSERT_TRUE(UntilEvents(events, 2));
    sockaddr_in from{};
    socklen_t len = sizeof from;
    // The system picked the sending port at the first sendto, so it can be asked for only now.
    getsockname(fd, reinterpret_cast<sockaddr*>(&from), &len);
    EXPECT_EQ(events[0].data, "framed");
    EXPECT_EQ(events[1].data, "unframed");
    for (const NetEvent& e : events) {
        EXPECT_EQ(e.Get("id"), "0");
        EXPECT_EQ(e.Get("ip"), "127.0.0.1");
        EXPECT_EQ(e.Get("port"), std::to_string(ntohs(from.sin_port)));
    }
    Network_ProcessSockets();
    EXPECT_TRUE(TakeEvents().empty()); // the empty datagram was read and dropped
    close(fd);
}

// Whether this machine has a route for the IPv4 broadcast address, asked of the system directly.
bool MachineCanBroadcast() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    const int on = 1;
    // Linux refuses a broadcast from a socket without this option, and the answer would then be
    // false even on a machine that has a route.
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    const bool sent = sendto(fd, "a", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == 1;
    close(fd);
    return sent;
}

TEST_F(Sockets, UdpSocketsUnicastAndBroadcast) {
    const int port = FreePort();
    const double receiver = CallNum("network_create_socket_ext", {Num(1), Num(port)});
    const double sender = CallNum("network_create_socket", {Num(1)});
    ASSERT_GE(receiver, 0);
    // The plain call adds the 12-byte header to the 5 bytes, while the raw one below sends its 3
    // as they are. The receiver reports just the payload for both.
    EXPECT_EQ(CallNum("network_send_udp", {Num(sender), Str("127.0.0.1"), Num(port), BufRef("hello"), Num(5)}), 17);
    EXPECT_EQ(CallNum("network_send_udp_raw", {Num(sender), Str("localhost"), Num(port), BufRef("raw"), Num(3)}), 3);
    std::vector<NetEvent> events;
    ASSERT_TRUE(UntilEvents(events, 2));
    EXPECT_EQ(events[0].data, "hello");
    EXPECT_EQ(events[1].data, "raw");
    EXPECT_EQ(events[0].Get("ip"), "127.0.0.1");
    // The broadcast goes to the IPv4 broadcast address; whether it comes back depends on the
    // machine's interfaces. A machine without a broadcast route refuses the send (-2).
    EXPECT_EQ(CallNum("network_send_broadcast", {Num(sender), Num(port), BufRef("all"), Num(3)}),
              MachineCanBroadcast() ? 3 : -2)
        << Output();
}

TEST_F(Sockets, ASizeBeyondTheBufferSendsTheBuffer) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    const double id = CallNum("network_create_socket", {Num(0)});
    // Descriptor and mode are set by hand, which makes the socket look connected without a server.
    g_Net.slots[int(id)].socket->fd = sv[0];
    g_Net.slots[int(id)].socket->raw = true;
    // A size of 1 << 20 is cut to the 3 bytes the buffer holds; without that the send would read
    // past its end. A negative size, below, sends nothing and gives 0.
    EXPECT_EQ(CallNum("network_send_raw", {Num(id), BufRef("abc"), Num(1 << 20)}), 3);
    EXPECT_EQ(CallNum("network_send_raw", {Num(id), BufRef("abc"), Num(-5)}), 0);
    EXPECT_EQ(ReadBytes(sv[1], 3), "abc");
    close(sv[1]);
}

std::vector<NetInterface> OnlyLoopback() {
    NetInterface lo;
    lo.name = "lo", lo.up = true, lo.loopback = true, lo.family = AF_INET;
    return {lo};
}
std::vector<NetInterface> WithEth0() {
    std::vector<NetInterface> list = OnlyLoopback();
    NetInterface eth;
    // Up, not loopback and with an address family: together these make an interface count as a
    // connection.
    eth.name = "eth0", eth.up = true, eth.family = AF_INET, eth.address[0] = 10;
    list.push_back(eth);
    return list;
}

// Two interfaces with link-local addresses that no system has: every multicast copy is tried on
// each and fails, which shows how many go out without depending on the machine's interfaces.
std::vector<NetInterface> TwoLinkLocal() {
    std::vector<NetInterface> list;
    for (unsigned index : {9998u, 9999u}) {
        NetInterface n;
        n.name = "fake" + std::to_string(index), n.up = true, n.family = AF_INET6, n.index = index;
        // The bytes spell fe80::1, which lies in the IPv6 link-local range.
        n.address[0] = 0xFE, n.address[1] = 0x80, n.address[15] = 1;
        list.push_back(n);
    }
    return list;
}

TEST_F(Sockets, ABroadcastWithMulticastGoesToEveryLinkLocalInterface) {
    Network_SetInterfaceSource(&TwoLinkLocal);
    // A new source has no effect on the kept set until a pass has run, so the pass must come
    // before the sends.
    Network_ProcessSockets(); // the interface set is rebuilt
    const double s = CallNum("network_create_socket", {Num(1)});
    // Before option 6 is set, the same call sends no multicast copies. This is the baseline for
    // the failure below.
    EXPECT_EQ(CallNum("network_send_broadcast", {Num(s), Num(9), BufRef("a"), Num(1)}), 1);
    EXPECT_EQ(m_debug.Count("Failed to send multicast message"), 0);
    CallNum("network_set_config", {Num(6), Num(s)});
    // The text stops at "%999" so that it matches both 9998 and 9999, one failed join for each
    // interface.
    EXPECT_EQ(m_debug.Count("[Socket 0] Failed to join multicast group FF02::1%999"), 2);
    // A multicast copy that fails turns the result into -2.
    EXPECT_EQ(CallNum("network_send_broadcast", {Num(s), Num(9), BufRef("a"), Num(1)}), -2);
    const std::string out = Output();
    EXPECT_NE(out.find("Failed to send multicast message to [FF02::1%9998]:9: ("), std::string::npos) << out;
    EXPECT_NE(out.find("Failed to send multicast message to [FF02::1%9999]:9: ("), std::string::npos) << out;
}

TEST_F(Sockets, ConnectedMeansAnAddressBeyondLoopback) {
    Network_SetInterfaceSource(&OnlyLoopback);
    EXPECT_EQ(Network_ConnectionState(), 0);
    Network_SetInterfaceSource(&WithEth0);
    EXPECT_EQ(Network_ConnectionState(), 2);
}

// The machine's own list is read again into kept storage: once read, the question asks for no
// memory, and its answer is the one the whole list gives.
TEST_F(Sockets, TheMachinesInterfacesAreReadWithoutAskingForMemory) {
    Network_SetInterfaceSource(nullptr);
    bool expected = false;
    // The answer is worked out independently from the full list, so the test holds on machines
    // with and without a network.
    for (const NetInterface& n : Network_ListInterfaces()) expected = expected || (n.up && !n.loopback && n.family);
    EXPECT_EQ(Network_IsConnected(), expected);
    // Counting starts after the first question, which may still ask for memory to hold the list.
    const std::int64_t before = MemoryManager_ThreadRequests();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Network_IsConnected(), expected);
    EXPECT_EQ(MemoryManager_ThreadRequests() - before, 0);
    // A test's source after the machine's, and back: each answers for itself.
    Network_SetInterfaceSource(&OnlyLoopback);
    EXPECT_FALSE(Network_IsConnected());
    Network_SetInterfaceSource(nullptr);
    EXPECT_EQ(Network_IsConnected(), expected);
}

} // namespace
