// Servers: a listening TCP or WebSocket socket or a bound UDP socket with its poll set. Each
// frame a server accepts clients into the socket table, refuses those beyond its limit, runs the
// server side of the login or of the WebSocket opening and hands received data to scripts.
#include "Files/Networking/Net_Socket.h"

#include "Files/Debug/Debug_Link.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <strings.h>

zdServer::zdServer(bool isRaw) : recv(65536), raw(isRaw) {
    Network_StartIfNeeded();
}

zdServer::~zdServer() {
    Destroy();
}

// Returns 0 on success, -1 when the kind is refused or no socket opens, and otherwise the code of
// the bind or listen that failed. A failure after the socket has been made leaves main null, which
// turns Poll into a no-op.
int zdServer::Start(int k, int p, int maximum) {
    kind = k;
    maxClients = maximum;
    if (k >= 8 || k == 2) return -1;
    delete main;
    main = new zdSocket(k, 4 << 20);
    main->Create();
    if (main->fd < 0) {
        Network_Log("Error: Can't open main server socket\n");
        delete main;
        main = nullptr;
        return -1;
    }
    const int b = main->BindAnyPort(p);
    if (b != 0) {
        Network_Log("cannot bind port ");
        delete main;
        main = nullptr;
        return b;
    }
    if (Net_IsStreamKind(k)) {
        const int l = main->Listen(5);
        if (l != 0) {
            Network_Log("cannot listen on selected port");
            delete main;
            main = nullptr;
            return l;
        }
    }
    main->port = p;
    delete set;
    // The main socket must be the first entry of the set: Poll asks for readiness at index 0 when
    // it reads datagrams.
    set = new SelectSet;
    set->Add(main);
    return 0;
}

// Returns the port it listens on, unlike Start with its 0, or -1 on failure. Port 0 lets the
// system choose one, which is why the bound address is read back below.
int zdServer::StartDebugger(int p, int maximum) {
    kind = 0;
    maxClients = maximum;
    debugger = true;
    delete main;
    main = new zdSocket(0, 4 << 20);
    main->Create();
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "::ffff:127.0.0.1", &a.sin6_addr);
    a.sin6_port = htons(std::uint16_t(p));
    if (main->fd < 0 || main->Bind(reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || main->Listen(5) != 0) {
        Network_Log("Error: Can't open the debug server\n");
        delete main;
        main = nullptr;
        return -1;
    }
    socklen_t n = sizeof a;
    getsockname(main->fd, reinterpret_cast<sockaddr*>(&a), &n);
    main->port = ntohs(a.sin6_port);
    delete set;
    set = new SelectSet;
    set->Add(main);
    return main->port;
}

namespace {
// Only a peer on this machine may reach the debugger.
bool NetPeerIsLoopback(const sockaddr_storage& peer) {
    if (peer.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr) >> 24) == 127;
    if (peer.ss_family != AF_INET6) return false;
    const in6_addr& a = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
    // In a mapped address ::ffff:a.b.c.d the four IPv4 bytes sit at positions 12 to 15, so byte 12
    // is the one to compare.
    return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
}

void NetSendToDebugger(void* target, const std::uint8_t* data, std::size_t n) {
    static_cast<zdSocket*>(target)->Send(data, int(n));
}
} // namespace

// Debugger clients get no slot in the socket table, so they are deleted directly instead of
// through FreeSocket. The state is read before the delete, and the debugger hears of a
// disconnection only if it was told of the login.
void zdServer::CloseDebuggerClient(zdSocket* client) {
    const bool loggedIn = client->state == 2;
    RemoveClient(client);
    delete client;
    if (loggedIn) Debug_ClientDisconnected();
}

void zdServer::SetId(int serverId) {
    id = serverId;
    if (main) main->id = serverId;
}

void zdServer::Destroy() {
    delete main;
    main = nullptr;
    delete set;
    set = nullptr;
    recv.clear();
}

// The count falls only when the set reports a removal, so removing the same client twice does not
// count it off twice.
bool zdServer::RemoveClient(zdSocket* s) {
    if (!set || !set->Remove(s)) return false;
    --clientCount;
    return true;
}

void zdServer::Poll() {
    if (!main || !set) return;
    if (Net_IsStreamKind(kind)) {
        PollStream();
        return;
    }
    if (set->Wait(0) <= 0 || !set->IsReady(0)) return;
    std::string from;
    int fromPort = 0;
    for (int r; (r = main->NextDatagram(recv, &from, &fromPort)) > 0;) {
        // Datagram senders have no socket of their own here, so the sender's address and port are
        // written onto the main socket before the data is handled. The next datagram of this loop
        // overwrites them.
        main->address = from.substr(0, 63);
        main->port = main->otherPort = fromPort;
        HandleData(main, recv.data(), r, -1);
    }
}

void zdServer::DropClient(zdSocket* client) {
    RemoveClient(client);
    FreeSocket(client);
}

// Meant for a client that has entered neither the set nor the table: it is deleted outright and
// clientCount stays as it is.
void zdServer::RefuseClient(zdSocket* client) {
    client->ReadPeerName();
    Network_Log("Client Refused: %s\n", client->address.c_str());
    if (client->Send(net::kRefusalText, 6) != 6) Network_Log("send error");
    delete client;
}

void zdServer::PollStream() {
    std::lock_guard<std::recursive_mutex> lock(Socket_Mutex());
    const int ready = set->Wait(0);
    if (ready == 0) return;
    if (ready < 0) Network_PrintLastError(errno);
    for (int i = 0; i < set->Count(); ++i) {
        if (!set->IsReady(i)) continue;
        zdSocket* s = set->Get(i);
        if (s != main) {
            // A stream socket that is ready but yields no bytes has been closed by its peer, so a
            // client stays only if something was read and drop is still 0. Drop 1 means a failed
            // login or opening, 2 a broken WebSocket stream.
            const bool read = s->ReceiveStream(this);
            if (read && s->drop == 0) continue;
            if (debugger) {
                if (s->drop != 1) Network_Log("Debugger client disconnected: %s\n", s->address.c_str());
                CloseDebuggerClient(s);
                --i;
                continue;
            }
            // Drop 1 is set before a connection event has been posted, so this client leaves
            // without a disconnection event.
            if (s->drop == 1) {
                DropClient(s);
                --i;
                continue;
            }
            Network_Log("Client(%d) Disconnected: %s\n", s->id, s->address.c_str());
            // Copied out first, because the event below needs them after the socket has been
            // freed.
            const int oldState = s->state, p = s->port, other = s->otherPort;
            const std::string text = s->address;
            const int clientId = FreeSocket(s);
            if (oldState >= 2) Network_PostConnectionEvent(id, clientId, p, other, text.c_str(), false);
            --i; // the last socket of the set took this position
            continue;
        }
        // The main socket: one waiting connection a pass.
        AcceptClient();
    }
}

void zdServer::AcceptClient() {
    const int fd = main->Accept();
    if (fd < 0) return;
    auto* client = new zdSocket(fd, kind, 4 << 20, true);
    client->peer = main->peer;
    client->peerLength = main->peerLength;
    client->owner = this;
    client->raw = raw;
    // With maxClients at 2, counts 0 and 1 let a client in and the third is refused; a limit of 0
    // refuses everyone.
    if (clientCount >= maxClients || (debugger && !NetPeerIsLoopback(client->peer))) {
        RefuseClient(client);
        return;
    }
    if (debugger) {
        // Counted and added before the greeting is sent, so that CloseDebuggerClient, which undoes
        // both, keeps the count right if the send fails.
        ++clientCount;
        set->Add(client);
        client->ReadPeerName();
        client->port = main->port;
        client->state = 1;
        if (client->Send(net::kIdentText, 18) != 18) CloseDebuggerClient(client);
        return;
    }
    const int slot = Socket_AllocSlot();
    if (slot < 0) {
        RefuseClient(client);
        return;
    }
    // The slot is filled before anything is sent or posted, so the id in a connection event
    // already leads to this socket.
    g_Net.slots[slot].socket = client;
    g_Net.slots[slot].owner = this;
    ++clientCount;
    set->Add(client);
    client->ReadPeerName();
    Network_Log("Client(%d) Connected: %s\n", slot, client->address.c_str());
    client->port = main->port;
    client->id = slot;
    // State 1 waits for the login, 2 is connected and 4 waits for the HTTP request. A WebSocket
    // client gets no greeting yet, since the upgrade reply has to be the first thing it receives.
    if (!raw && kind != 6) {
        client->state = 1;
        if (client->Send(net::kIdentText, 18) != 18) {
            Network_Log("send error");
            DropClient(client);
            return;
        }
    }
    if (kind == 6) {
        client->state = 4;
    } else if (raw) {
        client->state = 2;
        Network_PostConnectionEvent(id, slot, client->port, client->otherPort, client->address.c_str(), true);
    }
}

void zdServer::HandleData(zdSocket* client, const std::uint8_t* data, int length, int messageType) {
    if (Net_IsDatagramKind(kind)) {
        // Strips the header of marker, header size 12 and payload length. With 20 bytes and a
        // length word of 8, data moves on by 12 and length becomes 8. With a length word of 9 the
        // datagram is too short for its claim and goes on whole, as it does for 0xFFFFFFFF, which
        // reads as -1.
        if (length >= 12 && net::GetLE32(data) == net::kPacketMarker && net::GetLE32(data + 4) == 12) {
            const std::int64_t n = std::int32_t(net::GetLE32(data + 8));
            if (n >= 0 && length >= n + 12) data += 12, length = int(n);
        }
        client->DeliverData(data, length, messageType);
        return;
    }
    if (client->state == 4) {
        HandleWebSocketOpening(client, data, length);
        return;
    }
    if (client->state == 1) {
        if (length == 16 && net::GetLE32(data) == net::kLoginWord1 && net::GetLE32(data + 4) == net::kLoginWord2 &&
            net::GetLE32(data + 8) == 16) {
            std::uint8_t answer[12];
            net::PutAnswer(answer);
            if (kind == 6)
                client->SendWebSocket(answer, 12, false, false);
            else
                client->Send(answer, 12);
            client->state = 2;
            if (debugger) {
                Debug_ClientLoggedIn();
                return;
            }
            Network_PostConnectionEvent(id, client->id, client->port, client->otherPort, client->address.c_str(), true);
            return;
        }
        Network_Log("ERROR: login failed\n");
        // This also ends the loop in UnpackAll, so nothing sent behind a bad login is handled;
        // PollStream then drops the client.
        client->drop = 1;
        return;
    }
    if (client->state != 2) return;
    if (debugger) {
        // Debugger packets arrive with their header still on, as UnpackAll skips none of it. Other
        // data from a debugger client is ignored.
        if (length >= 8 && net::GetLE32(data) == net::kDebuggerMarker &&
            net::GetLE32(data + 4) == std::uint32_t(net::kDebuggerHeaderSize))
            ProcessDebugPacket(NetSendToDebugger, client, data, std::size_t(length));
        return;
    }
    client->DeliverData(data, length, messageType);
}

namespace {
// The value of a header line: after the colon and any spaces, to the line's end.
std::string NetHeaderValue(const std::string& line, std::size_t colon) {
    std::size_t v = colon + 1;
    while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
    return line.substr(v);
}
} // namespace

void zdServer::HandleWebSocketOpening(zdSocket* client, const std::uint8_t* data, int length) {
    // The request may come in pieces: it is kept until its blank line, up to 16 KiB.
    std::vector<std::uint8_t>& request = client->framePartial;
    // framePartial is free for this use because no frames are parsed in state 4. It must be empty
    // again before they are, or the request would be taken for the start of a frame.
    request.insert(request.end(), data, data + length);
    auto fail = [&](const char* reason, bool dump) {
        Network_Log("Socket(%d): WS handshake failed (%s).\n", client->id, reason);
        if (dump) {
            std::string line = "Request data:";
            char cell[8];
            for (std::size_t i = 0; i < std::min<std::size_t>(request.size(), 256); ++i) {
                std::snprintf(cell, sizeof cell, request[i] >= 32 ? " %c" : " %02x", request[i]);
                line += cell;
            }
            Network_Log("%s\n", line.c_str());
        }
        request.clear();
        client->drop = 1;
    };
    if (request.size() >= 3 && std::memcmp(request.data(), "GET", 3) != 0)
        return fail("first packet isn't a HTTP request", true);
    if (request.size() < 4 && request.size() < 3) return;
    const std::string text(request.begin(), request.end());
    const std::size_t blank = text.find("\r\n\r\n");
    if (blank == std::string::npos) {
        if (request.size() > 16384) fail("first packet isn't a HTTP request", true);
        return;
    }
    // Whatever follows the blank line already belongs to the WebSocket stream. It is copied before
    // request is cleared, and parsed once the reply has gone out.
    const std::vector<std::uint8_t> rest(request.begin() + std::ptrdiff_t(blank + 4), request.end());
    request.clear();
    bool upgrade = false, connection = false;
    std::string key;
    std::size_t at = 0;
    while (at < blank) {
        std::size_t eol = text.find_first_of("\r\n", at);
        if (eol == std::string::npos || eol > blank) eol = blank;
        const std::string line = text.substr(at, eol - at);
        at = eol + (text.compare(eol, 2, "\r\n") == 0 ? 2 : 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = line.substr(0, colon), value = NetHeaderValue(line, colon);
        if (!strcasecmp(name.c_str(), "Upgrade")) {
            if (strncasecmp(value.c_str(), "websocket", 9) != 0) return fail("'Upgrade' is not 'websocket'", false);
            upgrade = true;
        } else if (!strcasecmp(name.c_str(), "Connection")) {
            // A substring test, since the header may hold a list such as "keep-alive, Upgrade".
            if (!strcasestr(value.c_str(), "Upgrade")) return fail("'Connection' does not contain 'Upgrade'", false);
            connection = true;
        } else if (!strcasecmp(name.c_str(), "Sec-WebSocket-Key")) {
            key = value;
        }
    }
    if (key.empty()) return fail("'Sec-WebSocket-Key' was not sent", false);
    if (!connection) return fail("'Connection' was not sent", false);
    if (!upgrade) return fail("'Upgrade' was not sent", false);
    const std::string reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
                              "Upgrade\r\nSec-WebSocket-Accept: " +
                              net::WebSocket_AcceptFor(key) + "\r\n\r\n";
    client->Send(reply.data(), int(reply.size()));
    Network_Log("Socket(%d): WebSocket handshake completed, switching to WS protocol.\n", client->id);
    // The state has to leave 4 before rest is parsed, because ParseWebSocketFrames hands bytes on
    // uncut in that state. A raw server has no login, so its connection event is posted here;
    // otherwise the greeting goes out as a binary message and the event waits for the login.
    if (raw) {
        client->state = 2;
        Network_PostConnectionEvent(id, client->id, client->port, client->otherPort, client->address.c_str(), true);
    } else {
        client->state = 1;
        client->SendWebSocket(net::kIdentText, 18, false, false);
    }
    if (!rest.empty())
        client->ParseWebSocketFrames(rest.data(), int(rest.size()), [&](const NetPacket& m, bool isText) {
            const std::vector<std::uint8_t> copy(m.data, m.data + m.length);
            client->UnpackAll(copy.data(), int(copy.size()),
                              [&](const NetPacket& p) { HandleData(client, p.data, p.length, isText ? 2 : 1); });
        });
}
