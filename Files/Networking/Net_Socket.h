// The runner's sockets and servers: the socket object with its framing and handshake, the server
// with its poll set, the table of 1,024 slots that scripts address by id, the network settings
// and the asynchronous network events. Everything runs on the main thread under the table lock;
// only the WebSocket client (Net_WebSocket.cpp) has a thread of its own.
#pragma once
#include "Files/Networking/Net_Wire.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>

class zdServer;

// Our WebSocket client: it opens and runs its connection on a thread of its own and hands whole
// messages to the main thread, which polls it.
class WebSocketClient {
public:
    virtual ~WebSocketClient() = default;
    // 1 open, 2 failed, 0 still opening.
    virtual int PollConnection() = 0;
    // Waits up to ms for the opening to end: 1 open, 2 failed, 0 not yet.
    virtual int WaitForConnection(int ms) = 0;
    virtual bool Send(const void* data, std::size_t n, bool text) = 0;
    // The next whole message; the data stays valid until the next call.
    virtual bool Receive(const std::uint8_t** data, std::size_t* n, bool* text) = 0;
    virtual bool IsClosed() = 0;
};
WebSocketClient* WebSocketClient_Create(int socketId, const net::WebSocketUrl& url, const std::string& protocol);

constexpr int kSocketSlots = 1024;
constexpr int kMaxServerClients = 1014;

inline bool Net_IsStreamKind(int kind) {
    return kind == 0 || kind == 3 || kind == 6 || kind == 7;
}
inline bool Net_IsDatagramKind(int kind) {
    return kind == 1 || kind == 4 || kind == 5;
}
inline bool Net_IsWebSocketKind(int kind) {
    return kind == 6 || kind == 7;
}

// One packet or message cut out of received bytes.
struct NetPacket {
    const std::uint8_t* data = nullptr;
    int length = 0;
};

class zdSocket {
public:
    zdSocket(int kind, int maxMessage);
    // Over an accepted system socket; a 4,096-byte receive buffer.
    zdSocket(int fd, int kind, int maxMessage, bool withBuffer);
    ~zdSocket();
    zdSocket(const zdSocket&) = delete;
    zdSocket& operator=(const zdSocket&) = delete;

    // ---- System layer (Net_Posix.cpp)
    int Create();
    int Bind(const sockaddr* address, socklen_t length);
    int BindAnyPort(int port);
    int Listen(int backlog);
    int Accept(); // new fd or -1
    int Connect(const char* host, int port);
    int CheckConnected(); // 1, 0 pending, -1 failed
    int BytesAvailable();
    // Sends now, queuing what the system did not take (flushed by FlushOut); n or -1.
    int Send(const void* data, int n);
    bool FlushOut();
    int Receive(void* buffer, int n);
    int ReceiveFrom(void* buffer, int n, std::string* fromText, int* fromPort);
    // The next non-empty datagram into buffer (grown in steps of 32,768 to what waits): its
    // length, or -1 when none waits. Empty datagrams are read and dropped on the way, rather than
    // left to keep the socket readable for ever.
    int NextDatagram(std::vector<std::uint8_t>& buffer, std::string* fromText, int* fromPort);
    int SendTo(const char* host, int port, const void* data, int n);
    int Broadcast(int port, const void* data, int n);
    void SetMulticast(bool on);
    void SyncMulticastGroups(const std::set<unsigned>& target);
    int SetTimeouts(int readMs, int writeMs);
    int SetHardClose();
    void CloseSystemSocket();
    void ReadPeerName();

    // ---- Connection, framing, delivery (Net_Socket.cpp)
    int ConnectWrap(const char* url, int port, bool handshake);
    int ProcessHandshake(); // 0 failed, 1 in progress, 2 done
    int ReadExact(void* dest, int n);
    void PollConnect();
    bool ReceiveDatagrams();
    bool ReceiveStream(zdServer* server);
    // Feeds bytes to the packet reader; every packet it completes goes to onPacket.
    void UnpackAll(const std::uint8_t* data, int n, const std::function<void(const NetPacket&)>& onPacket);
    // The server's end of a WebSocket: frames to whole messages.
    void ParseWebSocketFrames(const std::uint8_t* data, int n,
                              const std::function<void(const NetPacket&, bool text)>& onMessage);
    void DeliverData(const std::uint8_t* data, int length, int messageType);
    int SendPacket(const void* data, int n);
    int SendRawFramed(const char* host, int port, const void* data, int n, bool framed);
    int SendWebSocket(const void* data, int n, bool withHeader, bool text);
    void DeleteClient();
    bool Pending() const { return connectPending || wsOpening || handshakeRunning; }

    int fd = -1;
    int kind = 0;
    sockaddr_storage peer{};
    socklen_t peerLength = 0;
    int state = 0; // 0 idle, 1 awaiting the login, 2 connected, 3 closed, 4 awaiting the WebSocket opening
    bool connectPending = false, wsOpening = false, handshakeWanted = false, handshakeRunning = false;
    bool reliable = false, raw = false, multicast = false, broadcastOn = false;
    int step = 0;
    std::int64_t stepStart = 0, connectStart = 0;
    std::vector<std::uint8_t> recv;
    std::vector<std::uint8_t> scratch;
    std::vector<std::uint8_t> outQueue; // bytes the system has not taken yet
    std::vector<std::uint8_t> partial;  // an incomplete packet
    std::int64_t owed = 0;              // bytes still to drop of a discarded message
    std::vector<std::uint8_t> framePartial;
    std::int64_t frameOwed = 0;
    int id = -1;
    std::string address; // at most 63 characters
    int port = 0, otherPort = 0;
    int readTimeout = 120, writeTimeout = 120;
    std::string wsProtocol;
    int maxMessage = 0;
    net::WebSocketUrl url;
    WebSocketClient* client = nullptr;
    zdServer* owner = nullptr;
    std::vector<std::uint8_t> message; // a WebSocket message being assembled
    bool messageText = false;
    std::set<unsigned> joined;
    // Set while the socket is being read when its server must drop it afterwards: 1 without an
    // event (failed login or opening), 2 with a disconnect event (a peer breaking the protocol).
    int drop = 0;
};

// A poll set over at most 1,024 sockets (poll, so descriptors above 1,023 are fine).
class SelectSet {
public:
    bool Add(zdSocket* s);
    bool Remove(zdSocket* s);
    int Wait(int ms);
    bool IsReady(int n) const;
    zdSocket* Get(int n) const { return n >= 0 && n < int(m_list.size()) ? m_list[std::size_t(n)] : nullptr; }
    int Count() const { return int(m_list.size()); }

private:
    std::vector<zdSocket*> m_list;
    std::vector<short> m_ready;
};

class zdServer {
public:
    explicit zdServer(bool raw);
    ~zdServer();
    zdServer(const zdServer&) = delete;
    zdServer& operator=(const zdServer&) = delete;
    int Start(int kind, int port, int maxClients);
    // A TCP server for debugger clients on 127.0.0.1 only; its clients stay out of the socket
    // table, and their logins and packets go to the debugger link. The port taken, or -1.
    int StartDebugger(int port, int maxClients);
    void SetId(int id);
    void Destroy();
    bool RemoveClient(zdSocket* s);
    void Poll();
    void HandleData(zdSocket* client, const std::uint8_t* data, int length, int messageType);

    zdSocket* main = nullptr;
    SelectSet* set = nullptr;
    std::vector<std::uint8_t> recv;
    int id = -1;
    bool raw = false;
    int kind = 0;
    int maxClients = kMaxServerClients;
    int clientCount = 0;
    bool debugger = false;

private:
    void PollStream();
    // Accepts one waiting connection of the main socket into a slot, or refuses it.
    void AcceptClient();
    void RefuseClient(zdSocket* client);
    void HandleWebSocketOpening(zdSocket* client, const std::uint8_t* data, int length);
    void DropClient(zdSocket* client);
    // Closes a client that is gone; a debugger client tells the link first.
    void CloseDebuggerClient(zdSocket* client);
};

struct SocketSlot {
    bool used = false;
    zdSocket* socket = nullptr;
    zdServer* server = nullptr;
    zdServer* owner = nullptr;
};

// A peer of reliable UDP and a datagram awaiting its acknowledgement.
struct ReliablePeer {
    std::string address;
    int port = 0, socketId = -1;
    std::uint32_t ring[255] = {};
    std::uint8_t read = 0, write = 0;
    std::int64_t lastAck = 0;
};
struct ReliablePending {
    std::uint32_t sequence = 0;
    int buffer = -1;
    std::string address;
    int port = 0, socketId = -1;
    std::int64_t sent = 0;
};

// Every piece of process-wide network state, reset in one place (Net_ResetState).
struct NetState {
    SocketSlot slots[kSocketSlots];
    // One past the highest slot ever taken: the slots from it on are unused, so that the per-frame
    // walk of a program without sockets reads none of the table.
    int slotsEnd = 0;
    int connectTimeoutMs = 50000;
    bool asyncConnect = false;
    bool started = false;
    std::set<unsigned> interfaces; // interfaces with an IPv6 link-local address
    std::uint32_t relySequence = 1;
    std::vector<ReliablePeer> peers;
    std::vector<ReliablePending> pending; // oldest first
    std::string lastFromText;
};
extern NetState g_Net;
// The re-entrant table lock.
std::recursive_mutex& Socket_Mutex();
// Closes every slot's socket or server without events and gives every setting its default.
void Net_ResetState();
int Socket_AllocSlot();
void Network_StartIfNeeded();
void Network_PollServers();
int FreeSocket(zdSocket* s);
void Network_DestroySocket(int id);
bool Network_RefreshInterfaces();
bool Network_ResolveAddress(const char* host, sockaddr_in6* out);
bool SocketAddress_ToText(const sockaddr* address, char* text, std::size_t size);
void Network_PrintLastError(int error);
std::int64_t Net_Now();
// The run-time clock that time-outs and reliable UDP read; tests replace it.
void Net_SetClock(std::int64_t (*now)());

// ---- Events (other-event 68)
void Network_PostConnectionEvent(int serverId, int socketId, int port, int otherPort, const char* text, bool connected);
void Network_PostDataEvent(int socketId, int buffer, int size, int messageType);
void Network_PostConnectResult(int socketId, bool succeeded);
void Network_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Reliable UDP (Net_Rely.cpp)
int Rely_Send(zdSocket* s, int socketId, const char* host, int port, const std::uint8_t* data, int n);
// The payload of a reliable datagram, or false when it is dropped.
bool Rely_FilterIncoming(int socketId, const std::uint8_t* data, int length, const char* fromText, int fromPort,
                         NetPacket* out);
void Rely_Timers();

// ---- Interface list source; tests give their own.
struct NetInterface {
    std::string name;
    bool up = false, loopback = false;
    int family = 0; // AF_INET, AF_INET6 or 0 for an interface without an address
    std::uint8_t address[16] = {};
    unsigned index = 0;
};
void Network_SetInterfaceSource(std::vector<NetInterface> (*source)());
std::vector<NetInterface> Network_ListInterfaces();
bool Network_IsConnected();
