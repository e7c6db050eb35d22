// The socket object: connecting (blocking or in the per-frame pass), the client side of the
// packet handshake, cutting received bytes into packets and WebSocket messages, delivering them
// as data events, and sending packets, raw bytes, datagrams and WebSocket messages.
#include "Files/Networking/Net_Socket.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Runner/CommandLine.h"

#include <algorithm>
#include <cstring>
#include <poll.h>

using net::GetLE32;

zdSocket::zdSocket(int k, int maxMessageSize) : kind(k), maxMessage(maxMessageSize) {}

zdSocket::zdSocket(int systemSocket, int k, int maxMessageSize, bool withBuffer)
    : fd(systemSocket), kind(k), maxMessage(maxMessageSize) {
    // The buffer must not start out empty: ReceiveStream gives up on an empty one before it
    // reaches the code that would grow it.
    if (withBuffer) recv.resize(4096);
}

zdSocket::~zdSocket() {
    DeleteClient();
    CloseSystemSocket();
}

void zdSocket::DeleteClient() {
    delete client;
    client = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Connecting and the handshake

namespace {
// Waits a little for bytes on the socket, so that the blocking loops do not spin.
void NetWaitReadable(int fd) {
    if (fd < 0) return;
    pollfd pf{fd, POLLIN, 0};
    poll(&pf, 1, 5);
}
} // namespace

// Returns 0 once connected and, where wanted, through the handshake; failures are negative. With
// asyncConnect set, 0 means only that connecting has begun, and PollConnect posts the outcome
// later. Otherwise the call blocks, running Network_PollServers meanwhile so that a server in this
// same process can answer.
int zdSocket::ConnectWrap(const char* urlText, int p, bool handshake) {
    const char* host = urlText;
    if (Net_IsWebSocketKind(kind)) {
        net::WebSocketUrl parsed;
        if (!net::WebSocketUrl_Parse(urlText, kind == 7, &parsed, nullptr)) {
            Network_Log("Unable to parse WebSocket URL '%s'\n", urlText ? urlText : "");
            return -1;
        }
        // The upgrade turns port 80 into 443 but keeps others, such as 8080. A nonzero p is
        // applied afterwards and overrides either.
        if (kind == 7 && !parsed.secure) {
            Network_Log("Socket type is eSocketType_wss, but URL (%s) is insecure - upgrading to wss://\n", urlText);
            parsed.secure = 1;
            if (parsed.port == 80) parsed.port = 443;
        }
        if (p != 0) parsed.port = std::uint16_t(p);
        url = parsed;
        // Taken from the member url, because parsed ends with this block while host is still used
        // further down.
        host = url.host.c_str();
    }
    handshakeWanted = handshake;
    connectStart = Net_Now();
    if (Net_IsWebSocketKind(kind)) {
        DeleteClient();
        client = WebSocketClient_Create(id, url, wsProtocol);
        wsOpening = true;
    } else {
        const int r = Connect(host, p);
        if (r != 0) {
            Network_Log("Socket ConnectWrap failed error:%d\n", r);
            return r > 0 ? -1 : r;
        }
    }
    if (g_Net.asyncConnect) {
        Network_Log("ConnectWrap with g_network_async_connect setting handshake state to %d %d\n", int(handshakeWanted),
                    id);
        return 0;
    }
    if (Net_IsWebSocketKind(kind)) {
        Network_Log("Socket(%d): Waiting for synchronous connection to %s to complete...\n", id, host);
        int status = 0;
        // The clock value is divided by 1000 to compare it with a limit in milliseconds. If time
        // runs out, status is still 0 and counts as a failure.
        while ((Net_Now() - connectStart) / 1000 < g_Net.connectTimeoutMs) {
            status = client->WaitForConnection(50);
            Network_PollServers();
            if (status != 0) break;
        }
        wsOpening = false;
        if (status != 1) {
            DeleteClient();
            return -1;
        }
    }
    if (handshakeWanted) {
        step = 0;
        for (;;) {
            const int r = ProcessHandshake();
            if (r == 2) break;
            if (r == 0) {
                DeleteClient();
                wsOpening = false;
                CloseSystemSocket();
                return -1;
            }
            Network_PollServers();
            NetWaitReadable(fd);
        }
    }
    Network_Log("Socket(%d): Synchronous connection completed\n", id);
    return 0;
}

// Moves the client side on by one step: 0 starts, 1 awaits the 18-byte greeting and replies with
// the login, 3 awaits the 12-byte answer. Returns 0 for failure, 1 to be called again and 2 when
// done. It does not wait for bytes to arrive, so both the blocking loop and PollConnect can drive
// it.
int zdSocket::ProcessHandshake() {
    const std::int64_t now = Net_Now();
    // The limit holds for each wait separately, because stepStart is reset after the greeting:
    // with 4000 ms, the two waits together can last about 8 seconds.
    const bool within = (now - stepStart) / 1000 <= g_Net.connectTimeoutMs;
    switch (step) {
        case 0:
            stepStart = now;
            if (!handshakeWanted) {
                Network_Log("Socket(%d): No packet handshake expected.\n", id);
                return 2;
            }
            Network_Log("Socket(%d): Packet handshake starting (start=%lld).\n", id, static_cast<long long>(now));
            step = 1;
            return 1;
        case 1: {
            std::uint8_t ident[18];
            const int r = ReadExact(ident, 18);
            if (r == 1) {
                if (within) return 1;
                Network_Log("Socket(%d): Handshake step 1 timed out (start=%lld, now=%lld).\n", id,
                            static_cast<long long>(stepStart), static_cast<long long>(now));
                return 0;
            }
            // r is tested first, as ident is filled only when ReadExact returns 2.
            if (r == 0 || std::memcmp(ident, net::kIdentText, 18) != 0) {
                Network_Log("Socket(%d): Handshake step 1 failed (format mismatch).\n", id);
                return 0;
            }
            std::uint8_t login[16];
            net::PutLogin(login);
            // The login goes out without a packet header, because the server cuts a plain 16 bytes
            // while it waits for one.
            if (Net_IsWebSocketKind(kind))
                client->Send(login, 16, false);
            else
                Send(login, 16);
            Network_Log("Socket(%d): Handshake step 1 completed.\n", id);
            stepStart = now;
            step = 3;
            return 1;
        }
        case 3: {
            std::uint8_t answer[12];
            const int r = ReadExact(answer, 12);
            if (r == 1) {
                if (within) return 1;
                Network_Log("Socket(%d): Handshake step 2 timed out (start=%lld, now=%lld).\n", id,
                            static_cast<long long>(stepStart), static_cast<long long>(now));
                return 0;
            }
            if (r == 2 && GetLE32(answer) == net::kAnswerWord1 && GetLE32(answer + 4) == net::kAnswerWord2 &&
                GetLE32(answer + 8) == 12) {
                Network_Log("Socket(%d): Handshake answer accepted.\n", id);
                Network_Log("Socket(%d): Handshake completed.\n", id);
                return 2;
            }
            Network_Log("Socket(%d): Handshake answer refused (0x%08x 0x%08x 0x%08x).\n", id, GetLE32(answer),
                        GetLE32(answer + 4), GetLE32(answer + 8));
            Network_Log("Socket(%d): Handshake step 2 failed (format mismatch).\n", id);
            return 0;
        }
        default:
            return 1;
    }
}

// Returns 1 while too little has come, 2 when dest is filled and 0 on a mismatch. A WebSocket
// message must have exactly n bytes: 20 where 18 are wanted gives 0. Other sockets are asked for n
// bytes and no more, so what follows is left for the next read.
int zdSocket::ReadExact(void* dest, int n) {
    if (Net_IsWebSocketKind(kind)) {
        const std::uint8_t* data = nullptr;
        std::size_t length = 0;
        bool text = false;
        if (!client || !client->Receive(&data, &length, &text)) return 1;
        if (length != std::size_t(n)) return 0;
        std::memcpy(dest, data, length);
        return 2;
    }
    if (BytesAvailable() < n) return 1;
    return Receive(dest, n) == n ? 2 : 0;
}

// Takes the phases in order: system connection, WebSocket opening, packet handshake. A phase that
// succeeds falls through to the next in the same call, while one still pending within its time
// limit returns and is looked at again on the next call.
void zdSocket::PollConnect() {
    if (!outQueue.empty()) FlushOut();
    const std::int64_t now = Net_Now();
    const bool within = std::int64_t(g_Net.connectTimeoutMs) * 1000 >= now - connectStart;
    auto startHandshakeOrPost = [&] {
        if (handshakeWanted) {
            step = 0;
            handshakeRunning = true;
        } else {
            Network_PostConnectResult(id, true);
        }
    };
    if (connectPending) {
        const int c = CheckConnected();
        if (c == 0) {
            // Past the limit c is still 0, so the code runs on into the failure branch below.
            if (within) return;
            Network_Log("Socket(%d): Socket connection timed out (start=%lld, now=%lld)\n", id,
                        static_cast<long long>(connectStart), static_cast<long long>(now));
        }
        connectPending = false;
        if (c != 1) {
            CloseSystemSocket();
            Network_PostConnectResult(id, false);
            return;
        }
        startHandshakeOrPost();
    }
    if (wsOpening) {
        const int c = client ? client->PollConnection() : 2;
        if (c == 0 && within) return;
        if (c == 0)
            Network_Log("Socket(%d): WebSocket connection timed out (start=%lld, now=%lld)\n", id,
                        static_cast<long long>(connectStart), static_cast<long long>(now));
        wsOpening = false;
        if (c != 1) {
            DeleteClient();
            Network_PostConnectResult(id, false);
            return;
        }
        startHandshakeOrPost();
    }
    if (handshakeRunning) {
        const int r = ProcessHandshake();
        if (r == 0) {
            DeleteClient();
            CloseSystemSocket();
            handshakeRunning = false;
            Network_PostConnectResult(id, false);
        } else if (r == 2) {
            Network_PostConnectResult(id, true);
            handshakeRunning = false;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Receiving

bool zdSocket::ReceiveDatagrams() {
    bool any = false;
    std::string from;
    int fromPort = 0;
    for (int r; (r = NextDatagram(recv, &from, &fromPort)) > 0;) {
        any = true;
        address = from.substr(0, 63);
        port = fromPort;
        const std::uint8_t* data = recv.data();
        int length = r;
        // In reliable mode the filter decides whether a datagram goes on, and the payload it gives
        // back replaces the received bytes.
        if (reliable) {
            NetPacket payload;
            if (!Rely_FilterIncoming(id, data, length, address.c_str(), port, &payload)) continue;
            data = payload.data, length = payload.length;
        }
        bool delivered = false;
        UnpackAll(data, length, [&](const NetPacket& p) {
            DeliverData(p.data, p.length, -1);
            delivered = true;
        });
        if (!delivered) Network_Log("Socket(%d): Datagram dropped, it holds no packet.\n", id);
    }
    return any;
}

// Returns true if anything was received; for an accepted client, PollStream takes false as a sign
// that the peer has gone. When server is given, packets go through its HandleData, which checks
// the login state; without it they go straight to DeliverData.
bool zdSocket::ReceiveStream(zdServer* server) {
    if (Net_IsWebSocketKind(kind) && !owner) {
        if (!client) return false;
        const std::uint8_t* data = nullptr;
        std::size_t n = 0;
        bool text = false;
        bool any = false;
        while (client && client->Receive(&data, &n, &text)) {
            any = true;
            bool delivered = false;
            const std::vector<std::uint8_t> copy(data, data + n);
            partial.clear();
            UnpackAll(copy.data(), int(copy.size()), [&](const NetPacket& p) {
                DeliverData(p.data, p.length, text ? 2 : 1);
                delivered = true;
            });
            // A message is whole by itself: nothing carries over into the next one.
            partial.clear();
            // An over-limit packet can leave a debt of bytes to skip. Kept, it would eat the start
            // of the next message.
            owed = 0;
            if (!delivered) Network_Log("Socket(%d): WebSocket message dropped, it holds no packet.\n", id);
        }
        return any;
    }
    const int waiting = BytesAvailable();
    if (waiting <= 0 || recv.empty()) return false;
    int got = 0;
    while (got < waiting) {
        // The buffer grows at most once a call: with 4096 bytes of room and 10000 waiting it
        // becomes 26384, and the test fails from then on.
        if (waiting - got > int(recv.size()) - got) recv.resize(std::size_t(waiting) + 16384);
        const int r = Receive(recv.data() + got, waiting - got);
        if (r <= 0) break;
        got += r;
    }
    if (got == 0) return false;
    // Accepted WebSocket clients need two cuts: frames into messages, then messages into packets.
    // In state 4 the bytes are still HTTP and go to the server uncut, so server must be given
    // then.
    if (owner && kind == 6) {
        ParseWebSocketFrames(recv.data(), got, [&](const NetPacket& m, bool text) {
            const int type = text ? 2 : 1;
            if (state == 4) {
                server->HandleData(this, m.data, m.length, type);
                return;
            }
            const std::vector<std::uint8_t> copy(m.data, m.data + m.length);
            UnpackAll(copy.data(), int(copy.size()), [&](const NetPacket& p) {
                if (server)
                    server->HandleData(this, p.data, p.length, type);
                else
                    DeliverData(p.data, p.length, type);
            });
        });
        return true;
    }
    UnpackAll(recv.data(), got, [&](const NetPacket& p) {
        if (server)
            server->HandleData(this, p.data, p.length, -1);
        else
            DeliverData(p.data, p.length, -1);
    });
    return true;
}

// Calls onPacket for each packet found. A stream's incomplete tail waits in partial for the next
// call; a datagram has no continuation, so its tail is handed on as it is. The state is read anew
// each round because a callback can change it: once a 16-byte login has turned it to 2, bytes
// behind it in the same read are cut by their headers.
void zdSocket::UnpackAll(const std::uint8_t* data, int n, const std::function<void(const NetPacket&)>& onPacket) {
    if (n < 0) n = 0;
    // owed is what is still to come of a discarded packet. If it takes 5000012 bytes in all and
    // 65536 had arrived, the next 4934476 are skipped here, over as many calls as that needs.
    const std::int64_t dropNow = std::min<std::int64_t>(owed, n);
    owed -= dropNow;
    data += dropNow, n -= int(dropNow);
    // Kept bytes go in front; the work copy lets callbacks change the socket's own stores.
    std::vector<std::uint8_t> work;
    if (!partial.empty()) {
        work.swap(partial);
        work.insert(work.end(), data, data + n);
        data = work.data(), n = int(work.size());
    }
    const bool stream = Net_IsStreamKind(kind);
    std::size_t at = 0;
    const std::size_t end = std::size_t(n);
    while (at < end && drop == 0) {
        const std::size_t left = end - at;
        if (owner && state == 4) {
            onPacket({data + at, int(left)});
            return;
        }
        if (owner && state == 1) {
            if (left < 16) break;
            onPacket({data + at, 16});
            at += 16;
            continue;
        }
        // A raw stream has no packet boundaries, so the bytes at hand pass as one piece. Raw
        // datagrams go on to the header test.
        if (raw && stream) {
            onPacket({data + at, int(left)});
            return;
        }
        if (left < 12) break;
        const std::uint32_t marker = GetLE32(data + at), header = GetLE32(data + at + 4);
        const std::int64_t word = std::int32_t(GetLE32(data + at + 8));
        std::int64_t total = -1, skip = 0;
        // In this form the word counts the payload alone: 5 gives a total of 17 and a skip of 12,
        // so 5 bytes are handed on and the position moves by 17. In the debugger form it includes
        // the 44-byte header, and the packet is handed on whole.
        if (marker == net::kPacketMarker && header == 12 && word >= 0) {
            total = 12 + word, skip = 12;
        } else if (marker == net::kDebuggerMarker && header == 44 && word >= 44) {
            total = word, skip = 0;
        } else {
            // Once a stream has lost its packet boundary there is no telling where the next one
            // starts, so the rest of these bytes is dropped. A datagram leaves the loop instead
            // and is handed on from this point.
            if (stream) {
                Network_Log("WARNING: Discarding malformed data on socket %d - are you mixing raw/non-raw network "
                            "APIs?\n",
                            id);
                return;
            }
            break;
        }
        // Tested before the packet is complete, so that an over-limit one is not gathered in
        // partial. If all of it is here, only that packet is skipped and those behind it are still
        // handled.
        if (total - skip > maxMessage) {
            Network_Log("WARNING: Discarding %d byte message on socket %d - use network_set_config() to increase "
                        "message size limit\n",
                        int(total - skip), id);
            if (std::int64_t(left) >= total) {
                at += std::size_t(total);
                continue;
            }
            if (stream) owed = total - std::int64_t(left);
            return;
        }
        if (std::int64_t(left) < total) break;
        onPacket({data + at + skip, int(total - skip)});
        at += std::size_t(total);
    }
    if (drop != 0 || at >= end) return;
    if (stream)
        partial.assign(data + at, data + end);
    else
        onPacket({data + at, int(end - at)});
}

// Turns the bytes of an accepted client into whole messages, joining fragments and dealing with
// control frames on the way. An incomplete frame waits in framePartial for the next call.
void zdSocket::ParseWebSocketFrames(const std::uint8_t* data, int n,
                                    const std::function<void(const NetPacket&, bool text)>& onMessage) {
    if (state == 4) {
        onMessage({data, n}, false);
        return;
    }
    const std::int64_t dropNow = std::min<std::int64_t>(frameOwed, n);
    frameOwed -= dropNow;
    data += dropNow, n -= int(dropNow);
    std::vector<std::uint8_t> work;
    if (!framePartial.empty()) {
        // In both branches work is a private copy, because unmasking writes into the bytes.
        work.swap(framePartial);
        work.insert(work.end(), data, data + n);
        data = work.data(), n = int(work.size());
    } else {
        work.assign(data, data + n); // unmasked in place
        data = work.data();
    }
    std::uint8_t* bytes = work.data();
    std::size_t at = 0;
    const std::size_t end = std::size_t(n);
    while (at < end && drop == 0) {
        net::WsFrameHead h;
        const int got = net::WebSocket_ReadHead(bytes + at, end - at, &h);
        // Drop 2 makes PollStream disconnect the client. A result of 0 is no error: the head is
        // incomplete and waits for more bytes.
        if (got < 0) {
            drop = 2;
            return;
        }
        if (got == 0) break;
        const int op = h.opcode;
        const bool control = op >= 8;
        if (op > 2 && op != 8 && op != 9 && op != 10) {
            Network_Log("Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", id, op, bytes[at],
                        int(end - at));
            return;
        }
        // WebSocket allows control frames at most 125 payload bytes and no fragments. The fixed
        // pong array below relies on this test.
        if (control && (h.length > 125 || !h.fin)) {
            drop = 2;
            return;
        }
        if (!control && h.length > std::uint64_t(maxMessage)) {
            Network_Log("WARNING: Discarding %d byte message on socket %d - use network_set_config() to increase "
                        "message size limit\n",
                        int(std::min<std::uint64_t>(h.length, 0x7FFFFFFF)), id);
            const std::uint64_t whole = h.headerLength + h.length;
            if (whole <= end - at) {
                at += std::size_t(whole);
                continue;
            }
            frameOwed = std::int64_t(whole - (end - at));
            return;
        }
        // An incomplete frame is kept before any unmasking; otherwise its bytes would be unmasked
        // a second time on the next call.
        if (h.headerLength + h.length > end - at) break;
        std::uint8_t* payload = bytes + at + h.headerLength;
        const std::size_t len = std::size_t(h.length);
        // The 4-byte key repeats along the payload: byte 5 is combined with key[1].
        if (h.masked)
            for (std::size_t i = 0; i < len; ++i) payload[i] ^= h.key[i & 3];
        at += h.headerLength + len;
        if (op == 8) {
            // The rest of these bytes goes; the connection is left to the peer, whose going away is
            // the client's disconnection.
            if (len >= 2)
                Network_Log("Socket(%d): Connection closed, error code %d.\n", id, payload[0] << 8 | payload[1]);
            else
                Network_Log("Socket(%d): Connection closed, no error.\n", id);
            return;
        }
        if (op == 9) {
            std::uint8_t pong[2 + 125];
            // 0x8A is the final-frame bit 0x80 with opcode 10, a pong. The second byte has its
            // mask bit clear, as a server's frames are not masked, and holds the length directly.
            // The ping's payload goes back unchanged.
            pong[0] = 0x8A;
            pong[1] = std::uint8_t(len);
            if (len) std::memcpy(pong + 2, payload, len);
            Send(pong, int(2 + len));
            continue;
        }
        if (op == 10) continue;
        // A continuation frame has opcode 0 and leaves messageText alone, so a fragmented message
        // keeps the type given by its first frame.
        if (op == 1) messageText = true;
        if (op == 2) messageText = false;
        if (h.fin && op != 0) {
            message.clear();
            onMessage({payload, int(len)}, messageText);
            continue;
        }
        if (op != 0) message.clear();
        // Fragments that each pass the single-frame limit can exceed it together: with a limit of
        // 4 MiB, two of 3 MiB end here on the second.
        if (message.size() + len > std::size_t(maxMessage)) {
            // The assembled message may not outgrow one message's limit.
            Network_Log("WARNING: Discarding %d byte message on socket %d - use network_set_config() to increase "
                        "message size limit\n",
                        int(std::min<std::size_t>(message.size() + len, 0x7FFFFFFF)), id);
            message.clear();
            drop = 2;
            return;
        }
        message.insert(message.end(), payload, payload + len);
        if (h.fin) {
            // Moved into a local so that message is free during the callback; the clear gives the
            // moved-from vector a known, empty state.
            const std::vector<std::uint8_t> whole = std::move(message);
            message.clear();
            onMessage({whole.data(), int(whole.size())}, messageText);
        }
    }
    if (drop == 0 && at < end) framePartial.assign(bytes + at, bytes + end);
}

void zdSocket::DeliverData(const std::uint8_t* data, int length, int messageType) {
    if (g_CommandLine.networkDebug) {
        Network_Log("RCV : ");
        Network_Log("%s", net::HexDumpText(data, std::size_t(length)).c_str());
    }
    // At least one byte is allocated, so an empty packet still reaches scripts, as a buffer whose
    // used size is 0.
    const int buffer = Buffer_Create(std::max(length, 1), buffer_fixed, 1);
    IBuffer* b = Buffer_Get(buffer);
    if (!b) return;
    if (length > 0) std::memcpy(b->Data(), data, std::size_t(length));
    b->SetUsedSize(length);
    Network_PostDataEvent(id, buffer, length, messageType);
}

// ---------------------------------------------------------------------------------------------
// Sending

int zdSocket::SendPacket(const void* data, int n) {
    if (g_CommandLine.networkDebug) {
        Network_Log("WRI : ");
        Network_Log("%s", net::HexDumpText(static_cast<const std::uint8_t*>(data), std::size_t(n)).c_str());
    }
    // scratch grows when needed and is not shrunk here, so later packets can reuse it. Header and
    // payload go out in one Send, which keeps them together.
    if (scratch.size() < std::size_t(n) + 12) scratch.resize(std::size_t(n) + 12);
    net::PutPacketHeader(scratch.data(), n);
    if (n) std::memcpy(scratch.data() + 12, data, std::size_t(n));
    return Send(scratch.data(), n + 12);
}

// On success returns the whole size including the header, so 20 framed bytes give 32; a negative
// result of SendTo is passed on.
int zdSocket::SendRawFramed(const char* host, int p, const void* data, int n, bool framed) {
    const int total = framed ? n + 12 : n;
    if (scratch.size() < std::size_t(total)) scratch.resize(std::size_t(total));
    if (framed) net::PutPacketHeader(scratch.data(), n);
    if (n) std::memcpy(scratch.data() + (framed ? 12 : 0), data, std::size_t(n));
    const int r = SendTo(host, p, scratch.data(), total);
    return r < 0 ? r : total;
}

// Returns the size of the caller's data without the packet header, or -1 on failure. An accepted
// socket, known by its owner, has the frame built here and sent over its own descriptor; an
// outgoing one leaves that to client.
int zdSocket::SendWebSocket(const void* data, int n, bool withHeader, bool text) {
    if (!client && !owner) return -1;
    std::vector<std::uint8_t> block;
    if (withHeader) {
        block.resize(std::size_t(n) + 12);
        net::PutPacketHeader(block.data(), n);
        if (n) std::memcpy(block.data() + 12, data, std::size_t(n));
        data = block.data();
        n += 12;
    }
    if (owner) {
        std::size_t capacity = scratch.size();
        // When scratch is too small, the first call fails and leaves the needed size in capacity,
        // and the second then has room. Afterwards capacity is the length of the frame, which is
        // what Send is given.
        if (!net::WebSocket_EncodeFrame(scratch.data(), &capacity, data, std::size_t(n), text)) {
            scratch.resize(capacity);
            net::WebSocket_EncodeFrame(scratch.data(), &capacity, data, std::size_t(n), text);
        }
        return Send(scratch.data(), int(capacity)) == int(capacity) ? (withHeader ? n - 12 : n) : -1;
    }
    return client->Send(data, std::size_t(n), text) ? (withHeader ? n - 12 : n) : -1;
}
