// The network built-ins: creating sockets and servers, connecting, sending packets, raw bytes,
// datagrams and broadcasts, resolving names, time-outs, settings and destroying ids.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Networking/Net_Socket.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Run/Run_Frame.h"

#include <algorithm>

namespace {

using NetGuard = std::lock_guard<std::recursive_mutex>;

// The common opening: the wallpaper report, then the result's starting value.
void NetOpen(RValue& result, const char* name, double start) {
    if (g_RunWallpaperMode) Error_Report("Error :: %s invalid in a Live Wallpaper\n", name);
    // Set before any check can fail, so a built-in that returns early leaves this value as the
    // script's answer: network_send_packet with a bad id gives -1, network_set_timeout gives 0.
    result.InitNumber(start);
}

// The range test has to come first, as it keeps a negative or too large id from a script from
// indexing the slot table. A valid slot may hold a socket or a server, so callers still have to
// test the pointer they want.
bool NetValidSlot(int id) {
    return id >= 0 && id < kSocketSlots && g_Net.slots[id].used;
}

// Lets a call that works on a socket take a server's id as well: the server's main socket then
// stands in for it. Null when the id is not valid or the slot holds neither.
zdSocket* NetSocketOrMain(int id) {
    if (!NetValidSlot(id)) return nullptr;
    SocketSlot& s = g_Net.slots[id];
    return s.socket ? s.socket : s.server ? s.server->main : nullptr;
}

// The buffer's data and a size bounded to it (a negative size sends nothing).
IBuffer* NetBufferArg(RValue* args, int index) {
    return Buffer_Get(Arg_GetRefIndexValidated(args, index, REFTYPE_BUFFER, nullptr, true, true));
}
int NetBoundedSize(IBuffer* b, RValue* args, int index) {
    // The buffer must already be known to be non-null. With a buffer of 100 bytes, a size of 250
    // becomes 100 and a size of -5 becomes 0.
    return std::clamp(Arg_GetInt32(args, index), 0, b->Size());
}

// Each early return leaves the result at the -1 set by NetOpen; the id is stored only once every
// step has succeeded. With ext the socket is created and bound at once, without it only a datagram
// kind is created here.
void NetCreateSocket(RValue& result, int kind, bool ext, int port) {
    if (kind == 2) {
        Error_Report("Error: Bluetooth not yet implemented");
        return;
    }
    const int id = Socket_AllocSlot();
    if (id < 0) {
        Error_Report("Cannot allocate any more sockets");
        return;
    }
    auto* s = new zdSocket(kind, 64 << 20);
    s->id = id;
    s->recv.resize(65536);
    // The slot has to point at the socket before the bind is tried, because the failure path below
    // hands Network_DestroySocket nothing but the id.
    g_Net.slots[id].socket = s;
    if (ext) {
        s->Create();
        // Kind 3 skips the bind, yet its port is still recorded below. Any answer other than 0
        // counts as a failed bind and gives the slot up again.
        if (kind != 3 && s->BindAnyPort(port) != 0) {
            Network_DestroySocket(id);
            return;
        }
        s->port = port;
    } else if (Net_IsDatagramKind(kind)) {
        s->Create();
    }
    result.InitNumber(id);
}

void F_NetworkCreateSocket(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    NetOpen(result, "network_create_socket", -1);
    NetGuard lock(Socket_Mutex());
    Network_StartIfNeeded();
    NetCreateSocket(result, Arg_GetInt32(args, 0), false, 0);
}

void F_NetworkCreateSocketExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    NetOpen(result, "network_create_socket_ext", -1);
    Network_StartIfNeeded();
    NetCreateSocket(result, Arg_GetInt32(args, 0), true, Arg_GetInt32(args, 1));
}

// Every argument is checked before a slot is taken, so a refused call has nothing to undo. The
// result is touched only on success and otherwise keeps the caller's -1.
void Network_CreateServer(RValue& result, RValue* args, bool raw) {
    NetGuard lock(Socket_Mutex());
    Network_StartIfNeeded();
    const int kind = Arg_GetInt32(args, 0), port = Arg_GetInt32(args, 1), maximum = Arg_GetInt32(args, 2);
    // The accepted range is 1 to kMaxServerClients, both ends included; kMaxServerClients + 1 is
    // the first value refused.
    if (maximum >= kMaxServerClients + 1) {
        Error_Report("Maximum number of clients for server must be less than %d on this platform", kMaxServerClients);
        return;
    }
    if (maximum < 1) {
        Error_Report("Maximum number of clients for server cannot be less than 1");
        return;
    }
    if (kind == 2) {
        Error_Report("Error: Bluetooth not yet implemented");
        return;
    }
    if (kind == 7) {
        Error_Report("Error: WSS not yet implemented");
        return;
    }
    const int id = Socket_AllocSlot();
    if (id < 0) {
        Error_Report("Cannot allocate anymore sockets");
        return;
    }
    auto* server = new zdServer(raw);
    g_Net.slots[id].server = server;
    // A server that does not start is deleted and its slot overwritten with a fresh SocketSlot, so
    // the table keeps no pointer to the freed object.
    if (server->Start(kind, port, maximum) != 0) {
        delete server;
        g_Net.slots[id] = SocketSlot{};
        return;
    }
    // The server is told its id only after Start has succeeded, so Start itself must not depend on
    // it.
    server->SetId(id);
    result.InitNumber(id);
}

void F_NetworkCreateServer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    NetOpen(result, "network_create_server", -1);
    Network_CreateServer(result, args, false);
}
void F_NetworkCreateServerRaw(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    NetOpen(result, "network_create_server_raw", -1);
    Network_CreateServer(result, args, true);
}

// Unlike NetSocketOrMain this does not fall back to a server's main socket: connecting needs a
// socket in the slot itself. Null comes back after the error line, and the caller just returns.
zdSocket* NetConnectTarget(RValue* args) {
    const int id = Arg_GetInt32(args, 0);
    zdSocket* s = NetValidSlot(id) ? g_Net.slots[id].socket : nullptr;
    if (!s) Error_Report("Illegal socket index");
    return s;
}

// The four connects: raw or packet, blocking or in the per-frame pass.
void NetConnect(RValue& result, int argc, RValue* args, const char* name, bool raw, bool async, bool checkCount) {
    // Only the blocking packet connect starts from 0. An illegal socket index therefore gives 0
    // from network_connect but -1 from the other three.
    NetOpen(result, name, raw || async ? -1 : 0);
    if (checkCount && argc != 3) {
        Error_Report("Illegal argument count");
        return;
    }
    NetGuard lock(Socket_Mutex());
    zdSocket* s = NetConnectTarget(args);
    if (!s) return;
    const std::string url = Arg_GetString(args, 1);
    const int port = Arg_GetInt32(args, 2);
    s->raw = raw;
    // The flag belongs to all sockets, so it is raised for this one connect and put back
    // afterwards, with the lock held throughout. A blocking variant does not clear it: a value of
    // true set through option 1 of network_set_config still holds during network_connect.
    const bool oldAsync = g_Net.asyncConnect;
    if (async) g_Net.asyncConnect = true;
    int r;
    // Only a blocking raw connect on a kind other than WebSocket goes straight to Connect. All
    // others pass through ConnectWrap, whose last argument tells packet from raw: true for
    // network_connect, false for network_connect_raw_async.
    if (raw && !async && !Net_IsWebSocketKind(s->kind))
        r = s->Connect(url.c_str(), port);
    else
        r = s->ConnectWrap(url.c_str(), port, !raw);
    g_Net.asyncConnect = oldAsync;
    // The async variants answer with the socket's id, the blocking ones with the connect's own
    // value. If the connect returns 0 on socket 7, the script gets 7 from an async call and 0 from
    // a blocking one.
    if (async)
        result.InitNumber(r >= 0 ? s->id : -1);
    else
        result.InitNumber(r);
}

void F_NetworkConnect(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    NetConnect(result, argc, args, "network_connect", false, false, true);
}
void F_NetworkConnectRaw(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    NetConnect(result, argc, args, "network_connect_raw", true, false, false);
}
void F_NetworkConnectAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    NetConnect(result, argc, args, "network_connect_async", false, true, true);
}
void F_NetworkConnectRawAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    NetConnect(result, argc, args, "network_connect_raw_async", true, true, false);
}

// The slot checks shared by the packet and raw sends: the socket, or null after the line.
zdSocket* NetStreamTarget(int id, const char* name) {
    // An id that names no used slot is turned away without a log line; only the two wrong uses
    // below are logged.
    if (!NetValidSlot(id)) return nullptr;
    if (g_Net.slots[id].server) {
        Network_Log("%s() - can only be used on TCP sockets (not servers)\n", name);
        return nullptr;
    }
    zdSocket* s = g_Net.slots[id].socket;
    if (!s || !Net_IsStreamKind(s->kind)) {
        Network_Log("%s() - can only be used on TCP sockets\n", name);
        return nullptr;
    }
    return s;
}

void F_NetworkSendPacket(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    NetOpen(result, "network_send_packet", -1);
    NetGuard lock(Socket_Mutex());
    zdSocket* s = NetStreamTarget(Arg_GetInt32(args, 0), "network_send_packet");
    if (!s) return;
    // Mixing the two families only earns a warning, and the send goes on. The raw flag tested here
    // was set by the last connect call on this socket.
    if (s->raw)
        Network_Log("WARNING: network_send_packet() called on RAW socket - you appear to be mixing raw/non-raw "
                    "APIs.\n");
    IBuffer* b = NetBufferArg(args, 1);
    if (!b) return;
    const int n = NetBoundedSize(b, args, 2);
    if (Net_IsWebSocketKind(s->kind))
        result.InitNumber(s->SendWebSocket(b->Data(), n, true, false));
    else
        result.InitNumber(s->SendPacket(b->Data(), n));
}

void F_NetworkSendRaw(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    NetOpen(result, "network_send_raw", -1);
    NetGuard lock(Socket_Mutex());
    const int options = argc > 3 ? Arg_GetInt32(args, 3) : 0;
    // Bit 1 asks for binary and bit 2 for text. Options 3 is reported as a combined use; 5 is
    // binary plus an unknown bit, so it reaches the second report instead.
    const bool binary = options & 1, text = options & 2;
    if (binary && text)
        Error_Report("network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
    else if (options & ~3)
        Error_Report("network_send_raw() - Invalid 'options' parameter");
    zdSocket* s = NetStreamTarget(Arg_GetInt32(args, 0), "network_send_raw");
    if (!s) return;
    if (!s->raw)
        Network_Log("WARNING: network_send_raw() called on NON-RAW socket - you appear to be mixing raw/non-raw "
                    "APIs.\n");
    IBuffer* b = NetBufferArg(args, 1);
    if (!b) return;
    const int n = NetBoundedSize(b, args, 2);
    if (Net_IsWebSocketKind(s->kind)) {
        // Only the text choice is passed on: options 0 and 1 both send with false here, options 2
        // with true. The false before it marks a raw send, where network_send_packet passes true.
        result.InitNumber(s->SendWebSocket(b->Data(), n, false, text));
        return;
    }
    if (binary)
        Error_Report("network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket");
    if (text) Error_Report("network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket");
    result.InitNumber(s->Send(b->Data(), n));
}

void F_NetworkSendBroadcast(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    NetOpen(result, "network_send_broadcast", -1);
    NetGuard lock(Socket_Mutex());
    Network_StartIfNeeded();
    IBuffer* b = NetBufferArg(args, 2);
    if (!b) {
        Error_Report("Illegal Buffer ID");
        return;
    }
    const int id = Arg_GetInt32(args, 0);
    // A server's id is accepted too, and the broadcast then leaves through its main socket,
    // provided that is not a stream kind.
    zdSocket* s = NetSocketOrMain(id);
    if (!s) {
        Network_Log("network_send_broadcast - invalid socket ID specified (%d)\n", id);
        return;
    }
    if (Net_IsStreamKind(s->kind)) {
        Network_Log("network_send_broadcast - can only send broadcast on UDP sockets\n");
        return;
    }
    const int n = NetBoundedSize(b, args, 3);
    const int r = s->Broadcast(Arg_GetInt32(args, 1), b->Data(), n);
    // On success the script gets the bounded size, not the value Broadcast returned: asking for
    // 500 bytes of a 120-byte buffer gives 120. A negative value is passed through as it is.
    result.InitNumber(r >= 0 ? n : r);
}

void Network_SendUDP(RValue& result, RValue* args, bool framed, const char* name) {
    NetGuard lock(Socket_Mutex());
    const int id = Arg_GetInt32(args, 0);
    IBuffer* b = NetBufferArg(args, 3);
    // A missing buffer makes the socket null as well, so the single test below covers both cases
    // and leaves the result at -1.
    zdSocket* s = b ? NetSocketOrMain(id) : nullptr;
    if (!s) return;
    if (Net_IsStreamKind(s->kind)) {
        Network_Log("%s() - can only send UDP on UDP sockets\n", name);
        return;
    }
    const std::string host = Arg_GetString(args, 1);
    const int port = Arg_GetInt32(args, 2), n = NetBoundedSize(b, args, 4);
    // Reliable delivery needs both the framed call and the flag set by option 2 of
    // network_set_config. network_send_udp_raw passes framed as false and so goes around it even
    // on a reliable socket.
    if (framed && s->reliable)
        result.InitNumber(Rely_Send(s, id, host.c_str(), port, b->Data(), n));
    else
        result.InitNumber(s->SendRawFramed(host.c_str(), port, b->Data(), n, framed));
}

void F_NetworkSendUdp(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    NetOpen(result, "network_send_udp", -1);
    Network_SendUDP(result, args, true, "network_send_udp");
}
void F_NetworkSendUdpRaw(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    NetOpen(result, "network_send_udp_raw", -1);
    Network_SendUDP(result, args, false, "network_send_udp_raw");
}

void F_NetworkResolve(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (g_RunWallpaperMode) Error_Report("Error :: %s invalid in a Live Wallpaper\n", "network_resolve");
    {
        // The lock covers only the start-up. The name lookup below can take long, and holding the
        // mutex through it would stall other threads that need the sockets.
        NetGuard lock(Socket_Mutex());
        Network_StartIfNeeded();
    }
    sockaddr_in6 a{};
    char text[64] = {};
    // The address is turned into text only if the lookup succeeded. When either step fails the
    // script gets an empty string.
    if (!Network_ResolveAddress(Arg_GetString(args, 0), &a) ||
        !SocketAddress_ToText(reinterpret_cast<sockaddr*>(&a), text, sizeof text))
        text[0] = 0;
    // NetOpen is not used here, so the result has had no starting value yet; it is initialised
    // before the string is stored in it.
    result.InitUndefined();
    result.SetString(text);
}

void F_NetworkDestroy(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (g_RunWallpaperMode) Error_Report("Error :: %s invalid in a Live Wallpaper\n", "network_destroy");
    (void)result;
    Network_DestroySocket(Arg_GetInt32(args, 0));
}

void F_NetworkSetTimeout(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    NetOpen(result, "network_set_timeout", 0);
    NetGuard lock(Socket_Mutex());
    // An id without a socket behind it leaves the result at 0. For a server the time-outs are set
    // on its main socket.
    if (zdSocket* s = NetSocketOrMain(Arg_GetInt32(args, 0)))
        result.InitNumber(s->SetTimeouts(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

// Options 0 and 1 change settings shared by all sockets and take their value from the second
// argument. Options 2 to 8 take a socket id there, and 5 and 8 read their value from a third.
// Apart from option 4 and the -1 for an unknown option, the result stays 0.
void F_NetworkSetConfig(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    NetOpen(result, "network_set_config", 0);
    NetGuard lock(Socket_Mutex());
    const int option = Arg_GetInt32(args, 0);
    if (option == 0) {
        g_Net.connectTimeoutMs = Arg_GetInt32(args, 1);
        return;
    }
    if (option == 1) {
        g_Net.asyncConnect = Arg_GetBool(args, 1);
        return;
    }
    if (option < 0 || option > 8) {
        Error_Report("network_set_config : unknown parameter");
        result.InitNumber(-1);
        return;
    }
    // The count is checked before the argument is read; without an id the -1 fails the slot test
    // and the call ends quietly.
    const int id = argc > 1 ? Arg_GetInt32(args, 1) : -1;
    if (!NetValidSlot(id)) return;
    SocketSlot& slot = g_Net.slots[id];
    zdSocket* s = NetSocketOrMain(id);
    switch (option) {
        case 2:
        case 3:
            // The server test has to come before the socket test, because s would be the server's
            // main socket and the flag would be set on that.
            if (slot.server)
                Error_Report(option == 2 ? "unable to enable reliable UDP on a server it must be a socket"
                                         : "unable to disable reliable UDP on a server it must be a socket");
            else if (s)
                s->reliable = option == 2;
            break;
        case 4:
            if (s) result.InitNumber(s->SetHardClose());
            break;
        case 5:
            if (slot.server)
                Error_Report("unable to set WS Protocol on a server it must be a socket");
            else if (s && argc > 2)
                s->wsProtocol = Arg_GetString(args, 2);
            break;
        case 6:
        case 7:
            // Option 6 switches multicast on and 7 switches it off. There is no server test here,
            // so a server's id changes its main socket.
            if (s) s->SetMulticast(option == 6);
            break;
        case 8:
            if (s && argc > 2) s->maxMessage = Arg_GetInt32(args, 2);
            break;
        default:
            break;
    }
}

} // namespace

// The number after each function is its argument count: network_send_udp reads args[0] to args[4]
// and is entered with 5. A change to what a built-in reads has to be matched here.
void Function_Network_Register() {
    Net_ResetState();
    Function_Add("network_create_socket", F_NetworkCreateSocket, 1, true);
    Function_Add("network_create_socket_ext", F_NetworkCreateSocketExt, 2, true);
    Function_Add("network_create_server", F_NetworkCreateServer, 3, true);
    Function_Add("network_create_server_raw", F_NetworkCreateServerRaw, 3, true);
    Function_Add("network_connect", F_NetworkConnect, 3, true);
    Function_Add("network_connect_raw", F_NetworkConnectRaw, 3, true);
    Function_Add("network_connect_async", F_NetworkConnectAsync, 3, true);
    Function_Add("network_connect_raw_async", F_NetworkConnectRawAsync, 3, true);
    Function_Add("network_send_packet", F_NetworkSendPacket, 3, true);
    Function_Add("network_send_raw", F_NetworkSendRaw, 3, true);
    Function_Add("network_send_broadcast", F_NetworkSendBroadcast, 4, true);
    Function_Add("network_send_udp", F_NetworkSendUdp, 5, true);
    Function_Add("network_send_udp_raw", F_NetworkSendUdpRaw, 5, true);
    Function_Add("network_resolve", F_NetworkResolve, 1, true);
    Function_Add("network_destroy", F_NetworkDestroy, 1, true);
    Function_Add("network_set_timeout", F_NetworkSetTimeout, 3, true);
    // The count is left open with -1 because it depends on the option, so the function checks argc
    // itself before it reads the later arguments of options 2 to 8.
    Function_Add("network_set_config", F_NetworkSetConfig, -1, true);
}
