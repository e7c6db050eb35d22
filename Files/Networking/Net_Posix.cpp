// The system socket layer: dual-stack IPv6 sockets with the runner's fixed options, name
// resolution, address texts, sends and receives, broadcast and the all-nodes multicast group, the
// interface list and the poll set. Error numbers are printed as the runner's own error numbers.
#include "Files/Networking/Net_Socket.h"
#include "Files/Networking/Network_Services.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// One row ties a system errno to the number the logs print and, where there is one, a ready
// message. A null text means the error has a number but prints nothing in Network_PrintLastError.
struct NetErrorName {
    int error;
    unsigned number;
    const char* text;
};
const NetErrorName kNetErrors[] = {
    {EINTR, 10004, "Error (WSAEINTR): interrupted system call\n"},
    {EBADF, 10009, "Error (WSAEBADF): bad file number\n"},
    {EACCES, 10013, "Error (WSAEACCES): permission denied\n"},
    {EFAULT, 10014, "Error (WSAEFAULT): bad address\n"},
    {EINVAL, 10022, "Error (WSAEINVAL): invalid argument\n"},
    {EMFILE, 10024, "Error (WSAEMFILE): too many open files\n"},
    {EWOULDBLOCK, 10035, "Error (WSAEWOULDBLOCK): operation would block\n"},
    {EINPROGRESS, 10036, "Error (WSAEINPROGRESS): operation now in progress\n"},
    {EALREADY, 10037, "Error (WSAEALREADY): operation already in progress\n"},
    {ENOTSOCK, 10038, "Error (WSAENOTSOCK): socket operation on non-socket\n"},
    {EDESTADDRREQ, 10039, "Error (WSAEDESTADDRREQ): destination address required\n"},
    {EPROTOTYPE, 10041, "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"},
    {EPROTONOSUPPORT, 10043, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
    {EOPNOTSUPP, 10045, "Error (WSAEOPNOTSUPP): operation not supported on socket\n"},
    {EADDRINUSE, 10048, nullptr},
    {ENETUNREACH, 10051, nullptr},
    {ECONNRESET, 10054, nullptr},
    {ETIMEDOUT, 10060, "Error (WSAETIMEDOUT): Connection timed out.\n"},
    {ECONNREFUSED, 10061, "Error (WSAECONNREFUSED): Connection refused.\n"},
    {EHOSTUNREACH, 10065, nullptr},
};

// Translates an errno for the logs: ECONNREFUSED gives 10061. An error the table does not list
// comes back as the plain errno value.
unsigned NetWsaNumber(int error) {
    for (const NetErrorName& e : kNetErrors)
        if (e.error == error) return e.number;
    return unsigned(error);
}

// On a dual-stack socket an IPv4 peer shows up as ::ffff:a.b.c.d; this tells such an address from
// a real IPv6 one.
bool NetIsMapped(const in6_addr& a) {
    return IN6_IS_ADDR_V4MAPPED(&a);
}

void NetSetNonBlocking(int fd, bool on) {
    // The current flags are read first so that changing O_NONBLOCK leaves the other status flags
    // as they were.
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

int NetSetOpt(int fd, int level, int name, const void* value, socklen_t size) {
    return setsockopt(fd, level, name, value, size);
}

// Splits milliseconds into the two fields the socket time-outs take: 1500 becomes 1 s and 500000
// us. Zero gives an all-zero timeval, which the system reads as no time limit.
timeval NetMillis(int ms) {
    timeval t{};
    t.tv_sec = ms / 1000;
    t.tv_usec = (ms % 1000) * 1000;
    return t;
}

// FF02::1, all nodes on the local link. Link scope means an interface index must go with it, both
// when joining and when sending.
const in6_addr kNetAllNodes = {{{0xff, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}};

// The system's list into out, reusing its elements (and their names' storage), so that the
// look taken once a second asks for no memory once the list has been read.
void NetReadSystemInterfaces(std::vector<NetInterface>& out) {
    std::size_t count = 0;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        out.clear();
        return;
    }
    // An interface has one entry per address, so one with IPv4 and IPv6 yields several elements
    // under the same name and index. Entries with no address or another family are skipped.
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        int family = 0;
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET) {
            family = AF_INET;
        } else if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET6) {
            family = AF_INET6;
        } else {
            continue;
        }
        if (count == out.size()) out.emplace_back();
        // The reference is taken after emplace_back, since growing the vector can move its
        // elements.
        NetInterface& n = out[count++];
        n.name.assign(a->ifa_name ? a->ifa_name : "");
        n.up = (a->ifa_flags & IFF_UP) != 0;
        n.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        n.index = if_nametoindex(n.name.c_str());
        n.family = family;
        // Cleared in full because a reused element still holds an old address, and an IPv4 entry
        // fills just 4 of the bytes. NetInterfaceStamp hashes the whole array, so leftovers would
        // look like a change.
        std::memset(n.address, 0, sizeof n.address);
        if (family == AF_INET)
            std::memcpy(n.address, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, 4);
        else
            std::memcpy(n.address, &reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr, 16);
    }
    freeifaddrs(list);
    // Drops elements left from a longer earlier list; freeing the system's list just before is
    // fine because names and addresses were copied out.
    out.resize(count);
}

std::vector<NetInterface> NetSystemInterfaces() {
    std::vector<NetInterface> out;
    NetReadSystemInterfaces(out);
    return out;
}

// Where interface lists come from. NetKeptInterfaces compares this pointer with the default to
// decide whether it can refill its list in place.
std::vector<NetInterface> (*s_netInterfaceSource)() = &NetSystemInterfaces;
// The value ~0 means no list has been compared yet, which makes Network_RefreshInterfaces look at
// once.
std::uint64_t s_netInterfaceStamp = ~0ull;

// A cheap fingerprint of the interface list: a change rebuilds the link-local set.
std::uint64_t NetInterfaceStamp(const std::vector<NetInterface>& list) {
    std::uint64_t h = 1469598103934665603ull;
    // Index, up flag and address bytes go in; the name and the loopback flag do not. The result
    // depends on the order of the list, so the same entries in another order count as a change.
    for (const NetInterface& n : list) {
        h = (h ^ n.index ^ (n.up ? 0x100u : 0u)) * 1099511628211ull;
        for (std::uint8_t b : n.address) h = (h ^ b) * 1099511628211ull;
    }
    return h;
}

} // namespace

// A null source brings back the system's list. Resetting the stamp lets the next
// Network_RefreshInterfaces pass its one-second limit, so a new source takes effect there without
// a wait.
void Network_SetInterfaceSource(std::vector<NetInterface> (*source)()) {
    s_netInterfaceSource = source ? source : &NetSystemInterfaces;
    s_netInterfaceStamp = ~0ull;
}

std::vector<NetInterface> Network_ListInterfaces() {
    return s_netInterfaceSource();
}

namespace {
// The list read again into a kept one: the system's in place, a test's source as it hands it.
const std::vector<NetInterface>& NetKeptInterfaces() {
    // Each thread keeps its own list, so no lock is needed for it. The returned reference shows
    // new contents after the same thread's next call, so don't hold on to it.
    thread_local std::vector<NetInterface> kept;
    if (s_netInterfaceSource == &NetSystemInterfaces)
        NetReadSystemInterfaces(kept);
    else
        kept = s_netInterfaceSource();
    return kept;
}
} // namespace

int Network_ConnectionState() {
    return Network_IsConnected() ? 2 : 0;
}

// True as soon as one interface that is up and not loopback has an address. It sends nothing, so
// it does not prove that any host can be reached.
bool Network_IsConnected() {
    for (const NetInterface& n : NetKeptInterfaces())
        if (n.up && !n.loopback && n.family != 0) return true;
    return false;
}

// Instead of a system change notification the list is compared with the last one, at most once a
// second (reading it costs more than a whole pass over idle sockets).
bool Network_RefreshInterfaces() {
    static std::int64_t s_lastLook = 0;
    const std::int64_t now = Net_Now();
    // The look is skipped only if a stamp exists, less than 1000000 us have passed and the clock
    // has not gone backwards. Without the last test a clock set back would stop the looks until it
    // caught up.
    if (s_netInterfaceStamp != ~0ull && now - s_lastLook < 1000000 && now >= s_lastLook) return false;
    s_lastLook = now;
    const std::vector<NetInterface>& list = NetKeptInterfaces();
    const std::uint64_t stamp = NetInterfaceStamp(list);
    // An equal stamp leaves g_Net.interfaces untouched, so a true result tells the caller that the
    // list differs from the last one compared.
    if (stamp == s_netInterfaceStamp) return false;
    s_netInterfaceStamp = stamp;
    g_Net.interfaces.clear();
    // Picks fe80::/10, where the first byte is FE and the top two bits of the second are 10. A
    // second byte of BF passes (BF & C0 is 80), while C0 does not. The set drops repeats when an
    // interface has several such addresses.
    for (const NetInterface& n : list)
        if (n.family == AF_INET6 && n.address[0] == 0xFE && (n.address[1] & 0xC0) == 0x80)
            g_Net.interfaces.insert(n.index);
    return true;
}

void Network_PrintLastError(int error) {
    for (const NetErrorName& e : kNetErrors)
        if (e.error == error && e.text) Network_Log("%s", e.text);
}

// Turns a name or numeric address into the IPv6 form the sockets use, with IPv4 results mapped. On
// failure *out is left unwritten. A name lookup can block the calling thread.
bool Network_ResolveAddress(const char* host, sockaddr_in6* out) {
    if (!host) return false;
    // Skips the lookup of this name and pins it to IPv4 loopback, which comes out as
    // ::ffff:127.0.0.1.
    if (!std::strcmp(host, "localhost")) host = "127.0.0.1";
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_ALL | AI_ADDRCONFIG | AI_V4MAPPED;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) {
        // Numeric addresses resolve even where AI_ADDRCONFIG finds no configured family.
        hints.ai_flags = AI_NUMERICHOST;
        if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) return false;
    }
    sockaddr_in6 v4{}, v6{};
    // The loop goes through the whole list, so the last address of each kind is the one kept.
    // IPv4, mapped or plain, wins over IPv6 when both are found.
    bool haveV4 = false, haveV6 = false;
    for (addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family == AF_INET) {
            v4 = {};
            v4.sin6_family = AF_INET6;
            // Ten zero bytes, two of FF and then the four IPv4 bytes make the mapped form, which
            // lets an IPv6 socket reach an IPv4 host.
            v4.sin6_addr.s6_addr[10] = v4.sin6_addr.s6_addr[11] = 0xff;
            std::memcpy(&v4.sin6_addr.s6_addr[12], &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, 4);
            haveV4 = true;
        } else if (a->ai_family == AF_INET6) {
            const auto* s6 = reinterpret_cast<sockaddr_in6*>(a->ai_addr);
            if (NetIsMapped(s6->sin6_addr)) {
                v4 = *s6, haveV4 = true;
            } else {
                v6 = *s6, haveV6 = true;
            }
        }
    }
    freeaddrinfo(list);
    if (!haveV4 && !haveV6) return false;
    *out = haveV4 ? v4 : v6;
    // The port is left zero for the caller, which must store it in network byte order before using
    // the address.
    out->sin6_port = 0;
    return true;
}

// Writes the address without its port. Mapped addresses are printed in dotted IPv4 form, so an
// IPv4 peer reads the same whichever way it arrived. The size must be at least 1, as the text is
// emptied first.
bool SocketAddress_ToText(const sockaddr* address, char* text, std::size_t size) {
    text[0] = 0;
    if (address->sa_family == AF_INET) {
        return inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, socklen_t(size));
    }
    if (address->sa_family != AF_INET6) return false;
    const auto* s6 = reinterpret_cast<const sockaddr_in6*>(address);
    if (NetIsMapped(s6->sin6_addr)) return inet_ntop(AF_INET, &s6->sin6_addr.s6_addr[12], text, socklen_t(size));
    if (!inet_ntop(AF_INET6, &s6->sin6_addr, text, socklen_t(size))) return false;
    // A link-local address means nothing without its interface, so the scope id is appended: on
    // interface 2 the text ends in %2.
    if (IN6_IS_ADDR_LINKLOCAL(&s6->sin6_addr)) {
        const std::size_t len = std::strlen(text);
        std::snprintf(text + len, size - len, "%%%u", unsigned(s6->sin6_scope_id));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Socket operations

int zdSocket::Create() {
    int type;
    if (Net_IsStreamKind(kind) && kind != 3)
        type = SOCK_STREAM;
    else if (kind == 1)
        type = SOCK_DGRAM;
    else
        return -1;
    if (fd < 0) {
        fd = socket(AF_INET6, type | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            Network_Log("Error: Can't create socket\n");
            return -1;
        }
    }
    const int one = 1, zero = 0;
    if (type == SOCK_STREAM) {
        // Turns off the delay that gathers small writes, so short packets leave at once.
        if (NetSetOpt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) {
            Network_Log("Error (0x%8x): Could not set socket option\n", NetWsaNumber(errno));
            return -1;
        }
        // A graceful close: queued bytes still go out (SetHardClose asks for a reset instead).
        linger l{0, 0};
        if (NetSetOpt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0) {
            Network_Log("Error (0x%08x): Could not set socket option\n", NetWsaNumber(errno));
            return -1;
        }
    }
    // With IPV6_V6ONLY off, one socket serves both IPv4 and IPv6. It has to be set before the
    // socket is bound.
    if (NetSetOpt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero) != 0) {
        Network_Log("Error attempting to set IPV6_V6ONLY\n");
        return -1;
    }
    // Time-outs have no effect while the socket is non-blocking; they matter once Connect switches
    // it back to blocking.
    NetSetNonBlocking(fd, true);
    return SetTimeouts(readTimeout, writeTimeout);
}

// Tries a plain bind first and allows address reuse only after that fails. The result is that of
// the last attempt.
int zdSocket::Bind(const sockaddr* address, socklen_t length) {
    int r = bind(fd, address, length);
    if (r != 0) {
        Network_Log("Error (0x%8x): Can't bind port\n", NetWsaNumber(errno));
        Network_Log("Setting SO_REUSEADDR and retrying...");
        const int one = 1;
        NetSetOpt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        r = bind(fd, address, length);
        if (r != 0) Network_Log("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", NetWsaNumber(errno));
    }
    return r;
}

// Binds on all local addresses, IPv4 included. Port 0 lets the system choose a free one.
int zdSocket::BindAnyPort(int p) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(std::uint16_t(p));
    return Bind(reinterpret_cast<sockaddr*>(&a), sizeof a);
}

int zdSocket::Listen(int backlog) {
    const int r = listen(fd, backlog);
    if (r != 0) Network_Log("Error: Can't listen to socket\n");
    return r;
}

int zdSocket::Accept() {
    // accept4 overwrites the length with the size of the address it stored, so it must be set
    // again before each call. ReadPeerName later takes the peer's address from the same member.
    peerLength = sizeof peer;
    const int s = accept4(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // EAGAIN just means that no connection is waiting, so nothing is printed for it.
    if (s < 0 && errno != EAGAIN) Network_PrintLastError(errno);
    return s;
}

// Starts a connection, then either waits for it or, with g_Net.asyncConnect, returns at once. In
// the second case 0 means started, not connected, and CheckConnected gives the outcome.
int zdSocket::Connect(const char* host, int p) {
    sockaddr_in6 a{};
    if (!Network_ResolveAddress(host, &a)) return -1;
    a.sin6_port = htons(std::uint16_t(p));
    char text[64];
    if (!SocketAddress_ToText(reinterpret_cast<sockaddr*>(&a), text, sizeof text)) {
        Network_Log("Socket WSAAddressToStringA failed\n");
        return -1;
    }
    // The address text carries the port, as the system's address form does.
    address = (std::strchr(text, ':') ? "[" + std::string(text) + "]" : std::string(text)) + ":" + std::to_string(p);
    port = p;
    // Create can fail on an option and still leave an open descriptor; the attempt goes on then
    // and stops only when there is no descriptor at all.
    if (fd < 0 && Create() != 0 && fd < 0) return -1;
    const int one = 1, zero = 0;
    NetSetOpt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    NetSetOpt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    NetSetNonBlocking(fd, true);
    // On a non-blocking socket EINPROGRESS is the normal answer: the handshake is under way.
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        Network_Log("Socket(%d): Connection to %s failed (%u)\n", id, host, NetWsaNumber(errno));
        CloseSystemSocket();
        return -1;
    }
    if (g_Net.asyncConnect) {
        connectPending = true;
        connectStart = Net_Now();
        return 0;
    }
    pollfd pf{fd, POLLOUT, 0};
    const int ready = poll(&pf, 1, g_Net.connectTimeoutMs);
    if (ready > 0) {
        // A socket turns writable when its connect fails as well as when it succeeds, so SO_ERROR
        // has to be read to tell the two apart.
        int error = 0;
        socklen_t len = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) {
            Network_Log("Socket(%d): Connection to %s failed (unknown error)\n", id, host);
        } else if (error != 0) {
            Network_Log("Socket(%d): Connection to %s failed (%u)\n", id, host, NetWsaNumber(error));
        } else {
            // A blocking connect leaves a blocking socket: its sends wait for the system (up to the
            // send time-out), and the out queue keeps what still does not go.
            NetSetNonBlocking(fd, false);
            return 0;
        }
    } else {
        Network_Log("Socket(%d): Connection to %s failed (timeout)\n", id, host);
    }
    // Closing sets fd to -1, so a later Connect starts with a new system socket.
    CloseSystemSocket();
    return -1;
}

// Looks without waiting: 0 while the connect is still under way, 1 once it is done, -1 if it
// failed. It leaves the socket open on failure, so closing is up to the caller.
int zdSocket::CheckConnected() {
    pollfd pf{fd, POLLOUT, 0};
    if (poll(&pf, 1, 0) <= 0) return 0;
    int error = 0;
    socklen_t len = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) {
        Network_Log("Socket(%d): Connection failed (unknown error)\n", id);
        return -1;
    }
    if (error != 0 || (pf.revents & (POLLERR | POLLHUP))) {
        // A hang-up can show in the poll result with no stored error; it is then logged as a
        // refused connection, 10061.
        Network_Log("Socket(%d): Connection failed (%u)\n", id, NetWsaNumber(error ? error : ECONNREFUSED));
        return -1;
    }
    return 1;
}

// A closed socket or a failed query counts as 0 bytes, so 0 does not prove that the connection is
// alive.
int zdSocket::BytesAvailable() {
    int n = 0;
    if (fd < 0 || ioctl(fd, FIONREAD, &n) != 0) return 0;
    return n;
}

// True means no hard error, not an empty queue: it also comes back when the system would block.
// Callers that need to know must look at outQueue themselves.
bool zdSocket::FlushOut() {
    while (!outQueue.empty()) {
        const ssize_t w = ::send(fd, outQueue.data(), outQueue.size(), MSG_NOSIGNAL);
        if (w <= 0) return w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        // The system may take just part of the data, so only what it took is removed and the order
        // is kept.
        outQueue.erase(outQueue.begin(), outQueue.begin() + w);
    }
    return true;
}

// A result of n means the bytes were sent or queued. If 600 of 1000 bytes go out, the other 400
// wait in outQueue and 1000 is returned. FlushOut sends them on a later call.
int zdSocket::Send(const void* data, int n) {
    if (fd < 0 || n < 0) return -1;
    // Behind queued bytes a send waits its turn, else the framing would interleave.
    if (!FlushOut()) return -1;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    ssize_t w = 0;
    if (outQueue.empty()) {
        w = ::send(fd, bytes, std::size_t(n), MSG_NOSIGNAL);
        if (w < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
            w = 0;
        }
    }
    if (w < n) {
        // Bounded: a peer that never reads ends up refused rather than growing the queue for ever.
        if (outQueue.size() + std::size_t(n - w) > std::size_t(64) << 20) return -1;
        outQueue.insert(outQueue.end(), bytes + w, bytes + n);
    }
    return n;
}

int zdSocket::Receive(void* buffer, int n) {
    // MSG_DONTWAIT keeps this from waiting even on the blocking socket that Connect leaves behind.
    // On a stream, 0 means the peer has closed its side.
    return int(::recv(fd, buffer, std::size_t(n), MSG_DONTWAIT));
}

int zdSocket::ReceiveFrom(void* buffer, int n, std::string* fromText, int* fromPort) {
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    const int r = int(::recvfrom(fd, buffer, std::size_t(n), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len));
    // On failure the outputs and g_Net.lastFromText keep their earlier values.
    if (r < 0) return r;
    char text[256];
    SocketAddress_ToText(reinterpret_cast<sockaddr*>(&from), text, sizeof text);
    g_Net.lastFromText = text;
    if (fromText) *fromText = text;
    if (fromPort) {
        *fromPort = from.ss_family == AF_INET6  ? ntohs(reinterpret_cast<sockaddr_in6*>(&from)->sin6_port)
                    : from.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&from)->sin_port)
                                                : 0;
    }
    return r;
}

// Returns the size of the next datagram that has a body, or -1 when none is waiting or the read
// fails. Empty datagrams are consumed and passed over, so 0 is not returned.
int zdSocket::NextDatagram(std::vector<std::uint8_t>& buffer, std::string* fromText, int* fromPort) {
    for (;;) {
        const int waiting = BytesAvailable();
        // The buffer must grow before the read, as a datagram larger than the buffer is cut and
        // its rest lost. With 1000 bytes of room and 40000 waiting, 65536 are added.
        if (waiting > int(buffer.size())) buffer.resize(buffer.size() + 32768 * std::size_t(1 + waiting / 32768));
        const int r = ReceiveFrom(buffer.data(), int(buffer.size()), fromText, fromPort);
        if (r != 0) return r < 0 ? -1 : r;
    }
}

// Returns 0 when the whole datagram was handed over, -1 if the host does not resolve, -2 if the
// system refuses it and -3 if it was cut short. The host is resolved on every call.
int zdSocket::SendTo(const char* host, int p, const void* data, int n) {
    sockaddr_in6 a{};
    if (!Network_ResolveAddress(host, &a)) return -1;
    a.sin6_port = htons(std::uint16_t(p));
    const ssize_t w = ::sendto(fd, data, std::size_t(n), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (w < 0) {
        Network_PrintLastError(errno);
        return -2;
    }
    return w < n ? -3 : 0;
}

int zdSocket::Broadcast(int p, const void* data, int n) {
    int result = 0;
    bool skip = false;
    // The permission to broadcast is asked for once per object and remembered. A failure skips the
    // broadcast but not the multicast sends below.
    if (!broadcastOn) {
        const int one = 1;
        if (NetSetOpt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
            Network_Log("Error setting SO_BROADCAST option (%u)\n", NetWsaNumber(errno));
            result = -1, skip = true;
        } else {
            broadcastOn = true;
        }
    }
    if (!skip) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(std::uint16_t(p));
        a.sin6_addr.s6_addr[10] = a.sin6_addr.s6_addr[11] = 0xff;
        std::memset(&a.sin6_addr.s6_addr[12], 0xff, 4);
        const ssize_t w = ::sendto(fd, data, std::size_t(n), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
        if (w < 0) {
            Network_Log("Error sending broadcast message to 255.255.255.255:%d (%u)\n", p, NetWsaNumber(errno));
            result = -2;
        } else if (w < n) {
            result = -3;
        }
    }
    if (multicast) {
        // One copy goes out per link-local interface, with the index as scope. A failure on one
        // does not stop the others, but turns the result into -2.
        for (unsigned index : g_Net.interfaces) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(std::uint16_t(p));
            a.sin6_addr = kNetAllNodes;
            a.sin6_scope_id = index;
            if (::sendto(fd, data, std::size_t(n), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
                Network_Log("Failed to send multicast message to [FF02::1%%%u]:%d: (%u)\n", index, p,
                            NetWsaNumber(errno));
                result = -2;
            }
        }
    }
    return result;
}

void zdSocket::SetMulticast(bool on) {
    multicast = on;
    // Switching off passes an empty set, which leaves all joined groups. Kinds other than 1 just
    // store the flag.
    if (kind == 1) SyncMulticastGroups(on ? g_Net.interfaces : std::set<unsigned>());
}

// Leaves what is no longer wanted, then joins what is new: with 2 and 3 joined and a target of 3
// and 5, it leaves 2 and joins 5.
void zdSocket::SyncMulticastGroups(const std::set<unsigned>& target) {
    for (auto it = joined.begin(); it != joined.end();) {
        if (target.count(*it)) {
            ++it;
            continue;
        }
        ipv6_mreq m{kNetAllNodes, *it};
        if (NetSetOpt(fd, IPPROTO_IPV6, IPV6_LEAVE_GROUP, &m, sizeof m) != 0)
            Network_Log("[Socket %d] Failed to leave multicast group FF02::1%%%u (error code %u)\n", id, *it,
                        NetWsaNumber(errno));
        // Forgotten even if leaving failed, so the same interface is not tried again on each sync.
        // erase gives the next position, which keeps the loop valid.
        it = joined.erase(it);
    }
    for (unsigned index : target) {
        if (joined.count(index)) continue;
        ipv6_mreq m{kNetAllNodes, index};
        // Only a successful join is recorded, so a failed one is tried again at the next sync.
        if (NetSetOpt(fd, IPPROTO_IPV6, IPV6_JOIN_GROUP, &m, sizeof m) == 0)
            joined.insert(index);
        else
            Network_Log("[Socket %d] Failed to join multicast group FF02::1%%%u (error code %u)\n", id, index,
                        NetWsaNumber(errno));
    }
}

int zdSocket::SetTimeouts(int readMs, int writeMs) {
    // Stored before the descriptor is checked, so that values set on a socket not yet open are
    // applied by Create. The result is still -1 in that case.
    readTimeout = readMs, writeTimeout = writeMs;
    if (fd < 0) return -1;
    timeval r = NetMillis(readMs), w = NetMillis(writeMs);
    int result = NetSetOpt(fd, SOL_SOCKET, SO_RCVTIMEO, &r, sizeof r);
    if (result == 0) result = NetSetOpt(fd, SOL_SOCKET, SO_SNDTIMEO, &w, sizeof w);
    return result;
}

int zdSocket::SetHardClose() {
    // Linger on with zero seconds makes the close drop unsent data and reset the connection.
    linger l{1, 0};
    if (fd < 0 || NetSetOpt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0) {
        Network_Log("Error (0x%08x): Could not set socket option\n", NetWsaNumber(errno));
        return -1;
    }
    return 0;
}

void zdSocket::CloseSystemSocket() {
    if (fd >= 0) {
        // What the system has not taken yet gets one last chance before the close.
        if (!outQueue.empty()) FlushOut();
        ::close(fd);
    }
    fd = -1;
    // Bytes meant for this connection must not go out on the next one opened by the same object.
    outQueue.clear();
}

// Reads the address that Accept stored in peer, so it belongs after an accept. The text is cut to
// 63 characters and the port is turned into host order.
void zdSocket::ReadPeerName() {
    char text[256];
    if (!SocketAddress_ToText(reinterpret_cast<sockaddr*>(&peer), text, sizeof text)) return;
    address = std::string(text).substr(0, 63);
    if (peer.ss_family == AF_INET6) otherPort = ntohs(reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port);
    if (peer.ss_family == AF_INET) otherPort = ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port);
}

// ---------------------------------------------------------------------------------------------
// Poll set

bool SelectSet::Add(zdSocket* s) {
    if (m_list.size() >= std::size_t(kSocketSlots)) return false;
    m_list.push_back(s);
    m_ready.push_back(0);
    return true;
}

bool SelectSet::Remove(zdSocket* s) {
    for (std::size_t i = 0; i < m_list.size(); ++i) {
        if (m_list[i] != s) continue;
        // The last entry fills the gap, so positions shift: removing A from A, B, C leaves C, B. A
        // loop by index must look at the same position again after a removal.
        m_list[i] = m_list.back();
        m_ready[i] = m_ready.back();
        m_list.pop_back();
        m_ready.pop_back();
        return true;
    }
    return false;
}

// Polls the sockets for input and keeps the results for IsReady. With 0 ms it just looks, and a
// negative time waits without limit. poll ignores a descriptor of -1, so a closed socket shows as
// not ready.
int SelectSet::Wait(int ms) {
    std::vector<pollfd> fds(m_list.size());
    for (std::size_t i = 0; i < m_list.size(); ++i) fds[i] = {m_list[i]->fd, POLLIN, 0};
    const int r = poll(fds.data(), nfds_t(fds.size()), ms);
    // A time-out or an error clears the flags, so results of an earlier Wait cannot linger.
    for (std::size_t i = 0; i < m_list.size(); ++i) m_ready[i] = r > 0 ? fds[i].revents : 0;
    return r;
}

bool SelectSet::IsReady(int n) const {
    // Hang-ups and errors count as ready too, so that the caller reads the socket and finds out.
    // The index is the position in m_list at the last Wait.
    return n >= 0 && n < int(m_ready.size()) && (m_ready[std::size_t(n)] & (POLLIN | POLLHUP | POLLERR));
}
