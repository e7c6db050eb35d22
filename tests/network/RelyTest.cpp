// Reliable UDP between our sockets and plain ones over loopback, on a fake clock: the wire form,
// duplicates, damage, unknown types, acknowledgements and resends.
#include "network/NetFixture.h"

namespace {

// The tests move this clock by hand, in microseconds: adding 2900000 passes 2.9 seconds. Nothing
// timed comes due while it stands still, however long the test really takes.
std::int64_t s_now = 0;
std::int64_t FakeNow() {
    return s_now;
}

// CRC-32 as zlib computes it, bit by bit (independent of the runner's table).
std::uint32_t Zlib(const std::string& b) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char ch : b) {
        c ^= ch;
        for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// Layout: checksum in bytes 0 to 3, type in byte 4, zeros in 5 to 7, sequence in 8 to 11, body
// from 12, with both numbers little-endian.
std::string Datagram(int type, std::uint32_t sequence, const std::string& body) {
    std::string d(12, '\0');
    d[4] = char(type);
    net::PutLE32(reinterpret_cast<std::uint8_t*>(&d[8]), sequence);
    d += body;
    // Done last, because the checksum covers everything from byte 4 on. The xor undoes the final
    // inversion in Zlib, so the wire carries the CRC register before that step.
    net::PutLE32(reinterpret_cast<std::uint8_t*>(&d[0]), Zlib(d.substr(4)) ^ 0xFFFFFFFFu);
    return d;
}

// Type 0 carries its payload from offset 8.
std::string Unsequenced(const std::string& body) {
    // The type byte stays zero here, and with no sequence number the same bytes can be sent again
    // and again without counting as a duplicate.
    std::string d(8, '\0');
    d += body;
    net::PutLE32(reinterpret_cast<std::uint8_t*>(&d[0]), Zlib(d.substr(4)) ^ 0xFFFFFFFFu);
    return d;
}

// Sets one of the runner's sockets, the receiver, against a plain UDP socket, the peer, whose
// bytes the tests write and read themselves.
class Rely : public NetFixture {
public:
    void SetUp() override {
        NetFixture::SetUp();
        // Set before each test, so time moved by an earlier test does not carry over. The base
        // TearDown takes the fake clock out again.
        s_now = 1000000;
        Net_SetClock(&FakeNow);
        port = FreePort();
        receiver = int(CallNum("network_create_socket_ext", {Num(1), Num(port)}));
        CallNum("network_set_config", {Num(2), Num(receiver)});
        peer = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is still 0, so the system picks a free one; getsockname must
        // read it back before peerPort is taken.
        bind(peer, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(peer, reinterpret_cast<sockaddr*>(&a), &len);
        peerPort = ntohs(a.sin_port);
    }
    void TearDown() override {
        close(peer);
        NetFixture::TearDown();
    }
    void ToReceiver(const std::string& d) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(std::uint16_t(port));
        sendto(peer, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // The next datagram that reaches the plain peer ("" when none comes within the ceiling).
    std::string AtPeer(int ceilingMs = 30000) {
        // Only waits on the plain socket and does not run the runner's pass, so whatever should
        // send the datagram must have run before this call.
        pollfd pf{peer, POLLIN, 0};
        if (poll(&pf, 1, ceilingMs) <= 0) return "";
        // Larger than any UDP payload over IPv4 (65507 bytes), so recv never cuts a datagram
        // short.
        char b[70000];
        const ssize_t r = recv(peer, b, sizeof b, 0);
        return r > 0 ? std::string(b, std::size_t(r)) : "";
    }
    bool PeerHasNothing() {
        pollfd pf{peer, POLLIN, 0};
        return poll(&pf, 1, 0) == 0;
    }
    // Sends a datagram, then a marker datagram, and passes until the marker arrived: everything
    // the first one caused has been handled by then.
    std::vector<NetEvent> Deliver(const std::string& d) {
        ToReceiver(d);
        // The marker has to go second and from the same socket: its arrival shows that the
        // receiver has already read the datagram before it. This also lets a test prove that a
        // datagram caused no event.
        ToReceiver(Unsequenced("marker"));
        std::vector<NetEvent> events;
        EXPECT_TRUE(Until([&] {
            for (NetEvent& e : TakeEvents()) events.push_back(e);
            return !events.empty() && events.back().data == "marker";
        }));
        // Takes the marker off, so the caller gets only the events of its own datagram.
        events.pop_back();
        return events;
    }
    // The receiver is an id in the runner's socket table, while peer is a plain descriptor. Both
    // ports are in host order.
    int port = 0, receiver = -1, peer = -1, peerPort = 0;
};

TEST_F(Rely, SendPutsTheHeaderOnTheWire) {
    const double s = CallNum("network_create_socket", {Num(1)});
    CallNum("network_set_config", {Num(2), Num(s)});
    const std::string payload(100, 'p');
    EXPECT_EQ(CallNum("network_send_udp", {Num(s), Str("127.0.0.1"), Num(peerPort), BufRef(payload), Num(100)}), 100);
    const std::string d = AtPeer();
    // 12 bytes of header and 100 of payload; the call's result counts the payload alone.
    ASSERT_EQ(d.size(), 112u);
    EXPECT_EQ(d[4], 1);
    EXPECT_EQ(net::GetLE32(reinterpret_cast<const std::uint8_t*>(d.data() + 8)), 1u);
    EXPECT_EQ(net::GetLE32(reinterpret_cast<const std::uint8_t*>(d.data())), Zlib(d.substr(4)) ^ 0xFFFFFFFFu);
    EXPECT_EQ(d.substr(12), payload);
    // Twelve bytes out is no payload; a send that fails keeps its code.
    EXPECT_EQ(CallNum("network_send_udp", {Num(s), Str("127.0.0.1"), Num(peerPort), BufRef(""), Num(0)}), -4);
    EXPECT_EQ(CallNum("network_send_udp", {Num(s), Str("no-such-host.invalid"), Num(9), BufRef("x"), Num(1)}), -1);
}

TEST_F(Rely, IncomingDatagrams) {
    const std::string good = Datagram(1, 7, "payload");
    std::string damaged = good;
    // Byte 14 is the third payload byte (12 + 2). The stored checksum is left as it was, so it no
    // longer matches.
    damaged[14] ^= 1;
    const struct {
        const char* name;
        std::vector<std::string> datagrams;
        std::vector<std::string> delivered;
        const char* line;
    } cases[] = {
        {"data once", {good}, {"payload"}, ""},
        {"unsequenced", {Unsequenced("free")}, {"free"}, ""},
        {"duplicate",
         {Datagram(1, 9, "twice"), Datagram(1, 9, "twice")},
         {"twice"},
         "Already received packet 9 from 127.0.0.1:"},
        {"changed byte", {damaged}, {}, "RELY: crc on incoming packet from 127.0.0.1:"},
        {"unknown type", {Datagram(3, 1, "x")}, {}, "(unknown type).  discarding!\n"},
        {"ack of thirteen bytes", {Datagram(2, 11, "z")}, {}, ""},
    };
    // The cases share one receiver and one peer, so their sequence numbers matter: the damaged
    // datagram repeats 7, already delivered by the first case, and the crc line shows that the
    // checksum is what rejected it.
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const std::string& d : c.datagrams)
            for (const NetEvent& e : Deliver(d)) got.push_back(e.data);
        EXPECT_EQ(got, c.delivered) << c.name;
        // Output also clears the consoles, so each case sees just the lines it caused itself.
        const std::string out = Output();
        EXPECT_NE(out.find(c.line), std::string::npos) << c.name << ": " << out;
    }
}

TEST_F(Rely, ShortDatagramsOfEveryTypeAreDropped) {
    for (int type = 0; type <= 3; ++type) {
        for (int n = 0; n < 12; ++n) {
            std::string d(std::size_t(n), '\0');
            // The type sits at index 4, so it exists from 5 bytes up; shorter datagrams end before
            // it. With type 0 skipped from 8 bytes on, 44 of the 48 combinations are sent.
            if (n > 4) d[4] = char(type);
            if (n >= 8 && type == 0) continue; // a whole unsequenced datagram
            EXPECT_TRUE(Deliver(d).empty()) << type << " " << n;
        }
    }
    EXPECT_NE(Output().find("RELY: malformed packet from 127.0.0.1"), std::string::npos);
}

TEST_F(Rely, UnacknowledgedIsSentAgainEveryThreeSecondsUntilAcknowledged) {
    const double s = CallNum("network_create_socket", {Num(1)});
    CallNum("network_set_config", {Num(2), Num(s)});
    CallNum("network_send_udp", {Num(s), Str("127.0.0.1"), Num(peerPort), BufRef("again"), Num(5)});
    const std::string first = AtPeer();
    ASSERT_FALSE(first.empty());
    for (int round = 0; round < 2; ++round) {
        // The wait counts from the latest sending: in the second round this is 6.0 seconds after
        // the first send but 2.9 after the resend at 3.1, so nothing may come yet.
        s_now += 2900000;
        Network_ProcessSockets();
        EXPECT_TRUE(PeerHasNothing()) << round;
        s_now += 200000;
        Network_ProcessSockets();
        EXPECT_EQ(AtPeer(), first) << round;
    }
    // The peer acknowledges it: no more resends.
    std::string numbers(4, '\0');
    // The body of an acknowledgement lists the sequence numbers received, 4 bytes each. A fresh
    // socket's first datagram has number 1; 500 below is the acknowledgement's own number.
    net::PutLE32(reinterpret_cast<std::uint8_t*>(&numbers[0]), 1);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The acknowledgement must reach the socket that sent the data, not the receiver. That socket
    // was created without a port, so its port is read from the descriptor.
    to.sin_port = htons(std::uint16_t(LocalPort(g_Net.slots[int(s)].socket->fd)));
    const std::string ack = Datagram(2, 500, numbers);
    sendto(peer, ack.data(), ack.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ASSERT_TRUE(Until([&] { return g_Net.pending.empty(); }));
    // Ten seconds is well past the three-second wait, so a datagram still pending would be sent
    // again here.
    s_now += 10000000;
    Network_ProcessSockets();
    // What comes now is our acknowledgement of the peer's acknowledgement, never the data again.
    for (std::string d = AtPeer(0); !d.empty(); d = AtPeer(0)) EXPECT_EQ(d[4], 2);
}

TEST_F(Rely, TwoHundredFiftyFourDatagramsAreAcknowledgedAtOnceInRingOrder) {
    // The receiver answers to the peer's address: the acknowledgement comes to the plain socket.
    for (int round = 0; round < 2; ++round) {
        std::vector<NetEvent> events;
        // Round 0 uses 1000 to 1253 and round 1 uses 2000 to 2253, so none is dropped as a
        // duplicate. The clock stands still, so the count and not the time brings out the
        // acknowledgement.
        for (std::uint32_t i = 0; i < 254; ++i) ToReceiver(Datagram(1, 1000 * std::uint32_t(round + 1) + i, "d"));
        ASSERT_TRUE(UntilEvents(events, 254));
        const std::string ack = AtPeer();
        // 12 + 254 * 4 = 1028 bytes: one datagram acknowledges the whole round.
        ASSERT_EQ(ack.size(), 12u + 254 * 4) << round;
        EXPECT_EQ(ack[4], 2);
        for (std::uint32_t i = 0; i < 254; ++i)
            ASSERT_EQ(net::GetLE32(reinterpret_cast<const std::uint8_t*>(ack.data() + 12 + 4 * i)),
                      1000 * std::uint32_t(round + 1) + i);
    }
    const ReliablePeer& p = g_Net.peers.front();
    // 508 % 255 = 253: the second round starts writing at 254 and goes on from 0.
    EXPECT_EQ(p.write, (254 * 2) % 255); // the ring wrapped
}

TEST_F(Rely, ManySourcePortsKeepThePeerListBounded) {
    std::vector<int> fds;
    for (int i = 0; i < 5000; ++i) {
        // A new unbound socket gets its source port from the system when it sends, so the receiver
        // sees many different peers.
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(std::uint16_t(port));
        // Each datagram has its own number, so a port the system hands out twice still does not
        // bring a duplicate.
        const std::string d = Datagram(1, std::uint32_t(i + 1), "s");
        sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        close(fd);
        // Runs after every hundredth send (i = 99, 199, up to 4999), so the datagrams do not all
        // pile up in the socket's receive buffer.
        if (i % 100 == 99) Network_ProcessSockets();
    }
    Network_ProcessSockets();
    EXPECT_EQ(g_Net.peers.size(), 1024u);
}

} // namespace
