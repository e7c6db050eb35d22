// The WebSocket client against a peer on python3-websockets, our client against our own server
// with the packet handshake, and the server's end of a WebSocket fed by hand: openings in pieces,
// control frames, bad frames.
#include "network/NetFixture.h"

#include <csignal>
#include <filesystem>
#include <sys/wait.h>

namespace {

// The python peer, started with its arguments; stopped (by its pid) when the test ends.
class PythonPeer {
public:
    // Builds the argument list before the fork, so the child only redirects its output and starts
    // python. If the pipe can't be made, both members stay -1 and the destructor does nothing.
    explicit PythonPeer(const std::vector<std::string>& args) {
        int p[2];
        if (pipe(p) != 0) return;
        // The pointers borrow from the caller's strings, which live until the constructor returns;
        // execv also needs the null entry at the end.
        std::vector<char*> argv{const_cast<char*>("/usr/bin/python3"), const_cast<char*>(QF_WS_PEER)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(p[1], 1);
            close(p[0]);
            execv(argv[0], argv.data());
            // Reached only if execv failed. _exit skips the exit handlers and buffered output that
            // the child inherited from the test program.
            _exit(127);
        }
        // While the parent still held the writing end, reading would never reach the end of the
        // stream, and Line() would wait its full minute after the peer had gone.
        close(p[1]);
        m_out = p[0];
    }
    ~PythonPeer() {
        // The check matters: with a pid of -1, kill would signal every process it is permitted to.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            // Collects the ended child, so it doesn't stay behind as a zombie.
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) close(m_out);
    }
    // A copy would signal the same process and close the same descriptor a second time.
    PythonPeer(const PythonPeer&) = delete;
    PythonPeer& operator=(const PythonPeer&) = delete;
    // The next line it printed ("" when it ended first); the ceiling only ends a hang.
    std::string Line() {
        std::string line;
        char c;
        for (;;) {
            pollfd pf{m_out, POLLIN, 0};
            // Reading byte by byte takes nothing past the newline. What follows stays in the pipe,
            // so polling fd() still tells whether another line is there.
            if (poll(&pf, 1, 60000) <= 0 || read(m_out, &c, 1) != 1) return line;
            if (c == '\n') return line;
            line += c;
        }
    }
    int fd() const { return m_out; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

class WebSockets : public NetFixture {
public:
    // A raw WebSocket client connected to the python server at the path.
    double Connected(PythonPeer& server, const std::string& path) {
        // The peer prints "ready " and its port once it can be reached, so waiting for the line
        // also prevents connecting too early. The port starts after those six characters.
        const std::string ready = server.Line();
        EXPECT_EQ(ready.rfind("ready ", 0), 0u) << ready;
        const int port = std::atoi(ready.c_str() + 6);
        const double s = CallNum("network_create_socket", {Num(6)});
        EXPECT_EQ(CallNum("network_connect_raw",
                          {Num(s), Str(("ws://127.0.0.1:" + std::to_string(port) + path).c_str()), Num(0)}),
                  0)
            << Output();
        return s;
    }
    // An opening request of a client, with the example key.
    static std::string Opening(const std::string& extra = "") {
        // The extra lines go in front of the blank line that ends the request, so each has to
        // bring its own line end.
        return "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
               extra + "\r\n";
    }
    // A masked client frame.
    static std::string Frame(int first, const std::string& payload, bool masked = true) {
        // The first byte holds the final-frame bit 0x80 and the opcode: 0x81 is a complete text
        // message, 0x02 the start of a binary one in pieces.
        std::string f(1, char(first));
        const std::uint8_t key[4] = {1, 2, 3, 4};
        const std::size_t n = payload.size();
        const char maskBit = masked ? char(0x80) : 0;
        // The length has three forms: up to 125 in the second byte itself, 126 followed by two
        // bytes, or 127 followed by eight, high byte first. A masked payload of 126 bytes thus
        // gives FE 00 7E.
        if (n <= 125) {
            f += char(maskBit | char(n));
        } else if (n < 65536) {
            f += char(maskBit | 126), f += char(n >> 8), f += char(n);
        } else {
            f += char(maskBit | 127);
            for (int i = 7; i >= 0; --i) f += char(std::uint64_t(n) >> (8 * i));
        }
        if (!masked) return f + payload;
        f.append(reinterpret_cast<const char*>(key), 4);
        // Masking is an XOR with the four key bytes in turn: "hi" becomes 68^01, 69^02, which
        // reads "ik".
        for (std::size_t i = 0; i < n; ++i) f += char(payload[i] ^ key[i & 3]);
        return f;
    }
    // A raw WebSocket server of ours and a plain client through its opening.
    int OpenedClient(int* serverPort) {
        *serverPort = FreePort();
        EXPECT_GE(CallNum("network_create_server_raw", {Num(6), Num(*serverPort), Num(8)}), 0);
        const int fd = PlainConnect(*serverPort);
        WriteBytes(fd, Opening());
        EXPECT_TRUE(Until([&] { return Readable(fd); }));
        // The reply is exactly 129 bytes long with its closing blank line. Asking for just these
        // leaves the stream at the first frame for the test that follows.
        const std::string reply = ReadBytes(fd, 129);
        // The accept value is derived from the key in the request, so this fixed key has this one
        // right answer.
        EXPECT_NE(reply.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n"), std::string::npos) << reply;
        return fd;
    }
    static bool Readable(int fd) {
        pollfd pf{fd, POLLIN, 0};
        return poll(&pf, 1, 0) > 0;
    }
};

TEST_F(WebSockets, TextAndBinaryEchoKeepOrderAndTypes) {
    PythonPeer server({"server"});
    const double s = Connected(server, "/echo");
    // The last argument picks the kind of message, 2 for text and 1 for binary, and the same
    // numbers come back as "message_type".
    EXPECT_EQ(CallNum("network_send_raw", {Num(s), BufRef("words"), Num(5), Num(2)}), 5);
    // The bytes begin with a zero, so the string needs its explicit length.
    EXPECT_EQ(CallNum("network_send_raw", {Num(s), BufRef(std::string("\0\1\2", 3)), Num(3), Num(1)}), 3);
    std::vector<NetEvent> events;
    ASSERT_TRUE(UntilEvents(events, 2));
    EXPECT_EQ(events[0].data, "words");
    EXPECT_EQ(events[0].Get("message_type"), "2");
    EXPECT_EQ(events[1].data, std::string("\0\1\2", 3));
    EXPECT_EQ(events[1].Get("message_type"), "1");
    // On our client's end of a WebSocket the events carry no address: "ip" is empty and "port" is
    // 0.
    EXPECT_EQ(events[0].Get("ip"), "");
    EXPECT_EQ(events[0].Get("port"), "0");
}

TEST_F(WebSockets, WhatThePeerSendsArrivesWhole) {
    const struct {
        const char* path;
        std::vector<std::pair<std::string, std::string>> messages; // bytes, "message_type"
    } cases[] = {
        {"/fragments", {{"fragmented", "2"}, {"\x01\x02", "1"}}}, // three fragments, then a binary message
        {"/ping", {{"pong seen", "2"}}},                          // sent once our pong came
    };
    for (const auto& c : cases) {
        PythonPeer server({"server"});
        Connected(server, c.path);
        std::vector<NetEvent> events;
        ASSERT_TRUE(UntilEvents(events, c.messages.size())) << c.path;
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(events[i].data, c.messages[i].first) << c.path;
            EXPECT_EQ(events[i].Get("message_type"), c.messages[i].second) << c.path;
        }
        // Ends the sockets of this case before the next begins, so that no late event is counted
        // there.
        Restart();
    }
}

TEST_F(WebSockets, APeerCloseIsReportedOnceAndRefusesSends) {
    PythonPeer server({"server"});
    const double s = Connected(server, "/close");
    std::vector<NetEvent> events;
    ASSERT_TRUE(UntilEvents(events, 1));
    EXPECT_EQ(events[0].data, "bye");
    // The loss is awaited in the debug text, where the count also shows how often it was reported.
    ASSERT_TRUE(Until([&] { return m_debug.Count("Lost connection to 127.0.0.1") == 1; }));
    EXPECT_EQ(CallNum("network_send_raw", {Num(s), BufRef("late"), Num(4)}), -1);
    // One more pass gives a second report the chance to appear, so the count of 1 below means
    // something.
    Network_ProcessSockets();
    EXPECT_EQ(m_debug.Count(" - Lost connection to 127.0.0.1\n"), 1);
    EXPECT_EQ(m_debug.Count("Attempted to send packet on closed WebSocket\n"), 1);
}

TEST_F(WebSockets, AClientOfTheirsTalksToARawServerOfOurs) {
    const int port = FreePort();
    ASSERT_GE(CallNum("network_create_server_raw", {Num(6), Num(port), Num(8)}), 0);
    // Started only after our server listens, as the peer connects as soon as it runs.
    PythonPeer client({"client", std::to_string(port)});
    std::vector<NetEvent> events;
    ASSERT_TRUE(UntilEvents(events, 3)); // the connect, then two messages
    EXPECT_EQ(events[0].Get("type"), "1");
    EXPECT_EQ(events[1].data, "hello");
    EXPECT_EQ(events[1].Get("message_type"), "2");
    EXPECT_EQ(events[2].data, std::string("\0\1", 2));
    EXPECT_EQ(events[2].Get("message_type"), "1");
    const double accepted = std::stod(events[0].Get("socket"));
    EXPECT_EQ(CallNum("network_send_raw", {Num(accepted), BufRef("answer"), Num(6), Num(2)}), 6);
    std::string line;
    ASSERT_TRUE(Until([&] {
        pollfd pf{client.fd(), POLLIN, 0};
        // Line() blocks, so it is called only once something is there. Otherwise this thread would
        // stand still while the peer may still be waiting for our side to work.
        if (poll(&pf, 1, 0) > 0) line = client.Line();
        return !line.empty();
    }));
    EXPECT_EQ(line, "text answer");
    events.clear();
    ASSERT_TRUE(UntilEvents(events, 1));
    EXPECT_EQ(events[0].Get("type"), "2");
}

TEST_F(WebSockets, OurClientAndServerRunThePacketHandshake) {
    const int port = FreePort();
    ASSERT_GE(CallNum("network_create_server", {Num(6), Num(port), Num(8)}), 0);
    const double s = CallNum("network_create_socket", {Num(6)});
    ASSERT_EQ(CallNum("network_connect", {Num(s), Str(("ws://127.0.0.1:" + std::to_string(port)).c_str()), Num(0)}), 0)
        << Output();
    EXPECT_NE(Output().find("Handshake completed.\n"), std::string::npos);
    // Over a WebSocket the result is the payload size, 6; the same call on a TCP socket would give
    // 18, with the 12-byte header.
    EXPECT_EQ(CallNum("network_send_packet", {Num(s), BufRef("framed"), Num(6)}), 6);
    std::vector<NetEvent> events;
    ASSERT_TRUE(UntilEvents(events, 2));
    EXPECT_EQ(events[0].Get("type"), "1");
    EXPECT_EQ(events[1].data, "framed");
    // Packets travel as binary messages, although no kind was asked for.
    EXPECT_EQ(events[1].Get("message_type"), "1");
}

TEST_F(WebSockets, ASecureKindUpgradesAPlainUrl) {
    const double s = CallNum("network_create_socket", {Num(7)});
    // The async call returns before there is an outcome, so the parsed address can be checked
    // without a server.
    EXPECT_EQ(CallNum("network_connect_raw_async", {Num(s), Str("ws://127.0.0.1/"), Num(0)}), s);
    EXPECT_NE(Output().find("Socket type is eSocketType_wss, but URL (ws://127.0.0.1/) is insecure - upgrading to "
                            "wss://\n"),
              std::string::npos);
    const zdSocket* z = g_Net.slots[int(s)].socket;
    EXPECT_EQ(z->url.secure, 1);
    // Neither the URL nor the port argument names a port, so the default is used, and it is that
    // of wss after the upgrade, not the 80 of ws.
    EXPECT_EQ(z->url.port, 443);
    std::vector<NetEvent> events;
    ASSERT_TRUE(UntilEvents(events, 1));
    EXPECT_EQ(events[0].Get("succeeded"), "0"); // nothing answers on 443 here
}

TEST_F(WebSockets, ASecureKindSpeaksTlsAndChecksTheCertificate) {
    // A certificate no authority signed: the opening must fail on it, which shows that the
    // connection was TLS and that the peer was checked.
    const std::string dir = ::testing::TempDir() + "/ws_tls_" + std::to_string(getpid());
    // The process id in the name keeps test programs that run at the same time out of each other's
    // files.
    std::filesystem::create_directories(dir);
    const std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                           " -out " + cert + " 2>/dev/null")
                              .c_str()),
              0);
    PythonPeer server({"tlsserver", cert, key});
    const std::string ready = server.Line();
    ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
    const int port = std::atoi(ready.c_str() + 6);
    const double s = CallNum("network_create_socket", {Num(7)});
    EXPECT_EQ(CallNum("network_connect_raw", {Num(s), Str("ws://127.0.0.1/echo"), Num(port)}), -1);
    const std::string out = Output();
    EXPECT_NE(out.find("upgrading to wss://"), std::string::npos) << out;
    EXPECT_NE(out.find("WebSocket connection failed (SSL certificate problem"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}

TEST_F(WebSockets, UrlsTheParserRefusesFailTheConnect) {
    const double s = CallNum("network_create_socket", {Num(6)});
    // The scheme is neither ws nor wss, so the connect fails on the URL itself.
    EXPECT_EQ(CallNum("network_connect_raw", {Num(s), Str("http://h"), Num(0)}), -1);
    EXPECT_NE(Output().find("Unable to parse WebSocket URL 'http://h'\n"), std::string::npos);
}

TEST_F(WebSockets, AServerThatNeverUpgradesTimesOut) {
    int port = 0;
    // Nobody calls accept, yet the system completes the TCP connection in the listen queue. The
    // connect therefore gets through and then waits for an HTTP reply that doesn't come, until the
    // limit of option 0.
    const int listener = PlainListener(&port);
    CallNum("network_set_config", {Num(0), Num(300)});
    const double s = CallNum("network_create_socket", {Num(6)});
    EXPECT_EQ(CallNum("network_connect_raw", {Num(s), Str(("ws://127.0.0.1:" + std::to_string(port)).c_str()), Num(0)}),
              -1);
    close(listener);
}

TEST_F(WebSockets, ARefusedOpeningPrintsTheStatusAndTheBody) {
    int port = 0;
    const int listener = PlainListener(&port);
    std::thread server([&] {
        const int fd = accept(listener, nullptr, nullptr);
        // Waits until the request has begun to arrive, so the refusal is an answer to it.
        ReadBytes(fd, 1);
        // The body is "no such", a newline and "room", 7 + 1 + 4 = 12 bytes. Our side must print
        // it line by line, each with the socket's prefix.
        WriteBytes(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 12\r\n\r\nno such\nroom");
        ReadBytes(fd, 1 << 20); // until our side goes
        close(fd);
    });
    const double s = CallNum("network_create_socket", {Num(6)});
    EXPECT_EQ(CallNum("network_connect_raw", {Num(s), Str(("ws://127.0.0.1:" + std::to_string(port)).c_str()), Num(0)}),
              -1);
    const std::string out = Output();
    EXPECT_NE(out.find("Socket(0): Bad HTTP response code from server (404)\nSocket(0): no such\nSocket(0): room\n"),
              std::string::npos)
        << out;
    // The thread reads until our side closes, so the socket has to go before the join, or the two
    // could wait for each other.
    Call("network_destroy", {Num(s)});
    server.join();
    close(listener);
}

TEST_F(WebSockets, ServerEndFrames) {
    const struct {
        const char* name;
        std::string frames;
        const char* line;
        // The pong is 8A 02 "hi": final frame with opcode 10, length 2, the ping's payload, and no
        // mask, as frames from a server have none. A close payload of 03 E8 is the code 1000, high
        // byte first.
        std::string reply; // what the client then reads
    } cases[] = {
        {"close with a code", Frame(0x88, "\x03\xE8"), "Connection closed, error code 1000.\n", ""},
        {"close without one", Frame(0x88, ""), "Connection closed, no error.\n", ""},
        {"ping", Frame(0x89, "hi"), "", "\x8A\x02hi"},
        {"unknown opcode", Frame(0x83, "x"), "Unknown WebSocket opcode 3 (header is 0x83, length is 7)\n", ""},
    };
    for (const auto& c : cases) {
        int port = 0;
        const int fd = OpenedClient(&port);
        std::vector<NetEvent> events;
        ASSERT_TRUE(UntilEvents(events, 1)) << c.name; // the connect
        WriteBytes(fd, c.frames);
        // Cases with a reply wait for bytes at the client; the others wait for their line, since
        // nothing comes back that could be awaited.
        ASSERT_TRUE(Until([&] { return c.reply.empty() ? Output().find(c.line) != std::string::npos : Readable(fd); }))
            << c.name;
        if (!c.reply.empty()) {
            EXPECT_EQ(ReadBytes(fd, c.reply.size()), c.reply) << c.name;
        }
        close(fd);
        Restart();
    }
}

// A close frame at the server's end is reported and answered with nothing: the connection stays
// until the peer goes, so a message it sends later still arrives and no disconnect comes first.
TEST_F(WebSockets, ACloseFrameLeavesTheConnectionToThePeer) {
    int port = 0;
    const int fd = OpenedClient(&port);
    std::vector<NetEvent> events;
    ASSERT_TRUE(UntilEvents(events, 1)); // the connect
    WriteBytes(fd, Frame(0x88, "\x03\xE8"));
    ASSERT_TRUE(Until([&] { return Output().find("Connection closed, error code 1000.\n") != std::string::npos; }));
    WriteBytes(fd, Frame(0x81, "after"));
    events.clear();
    ASSERT_TRUE(UntilEvents(events, 1));
    EXPECT_EQ(events[0].Get("type"), "3");
    EXPECT_EQ(events[0].data, "after");
    // A closed connection would also count as readable, so this shows both that no close frame was
    // returned and that the server kept the connection open.
    EXPECT_FALSE(Readable(fd)); // nothing was sent back
    close(fd);
}

TEST_F(WebSockets, BadFramesEndTheConnection) {
    const struct {
        const char* name;
        // Each breaks one rule. Control frames may carry at most 125 bytes and may not be split,
        // so a ping of 126 or one without the final bit (0x09) is bad. The pieces of 3 and 2 MiB
        // are valid frames whose sum is too large. Nine bytes of the last frame are its header,
        // its key and three of six payload bytes.
        std::string frames;
        bool hangUp; // the peer goes after writing
    } cases[] = {
        {"length with the top bit", std::string("\x82\xFF\x80\0\0\0\0\0\0\0", 10) + "key!", false},
        {"long ping", Frame(0x89, std::string(126, 'p')), false},
        {"fragmented ping", Frame(0x09, "p"), false},
        {"assembly beyond the limit", Frame(0x02, std::string(3 << 20, 'a')) + Frame(0x80, std::string(2 << 20, 'b')),
         false},
        {"one header byte", "\x82", true},
        {"closed mid-frame", Frame(0x82, "abcdef").substr(0, 9), true},
    };
    for (const auto& c : cases) {
        int port = 0;
        const int fd = OpenedClient(&port);
        std::vector<NetEvent> events;
        ASSERT_TRUE(UntilEvents(events, 1)) << c.name;
        // Megabytes don't fit into the socket buffers, so writing must run beside the reading on
        // this thread.
        std::thread writer([&] {
            WriteBytes(fd, c.frames);
            // Ends only the sending direction: the server sees the end of the stream while the
            // descriptor stays open for the test to close.
            if (c.hangUp) shutdown(fd, SHUT_WR);
        });
        events.clear();
        ASSERT_TRUE(UntilEvents(events, 1)) << c.name;
        // The thread uses this case's strings and descriptor, so it must end before either goes
        // away.
        writer.join();
        EXPECT_EQ(events[0].Get("type"), "2") << c.name;
        EXPECT_EQ(events.size(), 1u) << c.name; // no data
        close(fd);
        Restart();
    }
}

TEST_F(WebSockets, AnUnmaskedClientFrameIsReadAsIs) {
    int port = 0;
    const int fd = OpenedClient(&port);
    std::vector<NetEvent> events;
    ASSERT_TRUE(UntilEvents(events, 1));
    // The protocol asks clients to mask, but the server goes by the mask bit: when it is clear
    // there is no key to read and the payload is taken unchanged.
    WriteBytes(fd, Frame(0x81, "plain", false));
    events.clear();
    ASSERT_TRUE(UntilEvents(events, 1));
    EXPECT_EQ(events[0].data, "plain");
    EXPECT_EQ(events[0].Get("message_type"), "2");
    close(fd);
}

TEST_F(WebSockets, OpeningsInPiecesAndBadOpenings) {
    const struct {
        const char* name;
        std::string request;
        // Pieces of 7 bytes cut through names and line ends, so the server has to keep what it has
        // and go on at the next pass.
        std::size_t piece; // bytes per write
        const char* line;  // "" for a good opening
    } cases[] = {
        {"one byte at a time", Opening(), 1, ""},
        {"lines without colons", Opening("no colon here\r\n"), 7, ""},
        {"key missing", "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n", 1000,
         "'Sec-WebSocket-Key' was not sent"},
        {"not a request", "POST / HTTP/1.1\r\n\r\n", 1000, "first packet isn't a HTTP request"},
        {"wrong upgrade", "GET / HTTP/1.1\r\nUpgrade: h2c\r\n\r\n", 1000, "'Upgrade' is not 'websocket'"},
        {"twenty KiB of headers", "GET / HTTP/1.1\r\nX: " + std::string(20 << 10, 'x'), 4096,
         "first packet isn't a HTTP request"},
    };
    for (const auto& c : cases) {
        const int port = FreePort();
        ASSERT_GE(CallNum("network_create_server_raw", {Num(6), Num(port), Num(8)}), 0);
        const int fd = PlainConnect(port);
        for (std::size_t at = 0; at < c.request.size(); at += c.piece) {
            WriteBytes(fd, c.request.substr(at, c.piece));
            // A pass after each write lets the server look at the unfinished request; without it
            // the pieces could pile up and be read as one.
            Network_ProcessSockets();
        }
        // True for a reply and for a close alike; the read below tells them apart, as a close
        // gives "".
        ASSERT_TRUE(Until([&] { return Readable(fd); })) << c.name;
        // Twelve bytes are just enough for "HTTP/1.1 101", the protocol and the status.
        const std::string reply = ReadBytes(fd, 12);
        if (*c.line) {
            EXPECT_EQ(reply, "") << c.name; // closed
            EXPECT_NE(Output().find(c.line), std::string::npos) << c.name;
            // A refused opening must stay unknown to the script, with neither a connect nor a
            // disconnect event.
            EXPECT_TRUE(TakeEvents().empty()) << c.name;
        } else {
            EXPECT_EQ(reply, "HTTP/1.1 101") << c.name;
        }
        close(fd);
        Restart();
    }
}

} // namespace
