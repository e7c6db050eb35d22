// The socket table and its lock, the network settings, the asynchronous network events, the
// per-frame pass and the destruction of slots one by one and at shutdown.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Networking/Net_Socket.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Event_Passes.h"
#include "Files/Support/DS_Tables.h"
#include "Platform/Clock.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

// Holds the process-wide network state and hands out, walks and tears down the slots in it. An id
// is an index into the slot array: Socket_AllocSlot reserves it, the caller then fills in a socket
// or a server, and NetDestroySlot does the teardown for single frees and for the full reset alike.
// Network_ProcessSockets moves opening connections, servers and standalone sockets forward, then
// runs the reliable UDP timers. The posting functions at the end turn results into maps queued for
// the networking event, and a data event also takes over its buffer.
NetState g_Net;

namespace {
std::int64_t (*s_netClock)() = &Platform_TimeMicros;

// A posted map whose buffer goes with it once the event has been raised.
struct NetBufferEvent final : HTTP_REQ_CONTEXT {
    int map = -1, buffer = -1, subtype = 0;
};
// Hands the map to the event pass through asyncLoadId and returns the event number. The buffer
// stays alive here, because the scripts handling the event still read it.
int NetBufferEvent_Complete(HTTP_REQ_CONTEXT* record, void*, int* asyncLoadId) {
    auto* e = static_cast<NetBufferEvent*>(record);
    *asyncLoadId = e->map;
    return e->subtype;
}
void NetBufferEvent_Cleanup(HTTP_REQ_CONTEXT* record) {
    auto* e = static_cast<NetBufferEvent*>(record);
    if (e->buffer >= 0) Buffer_Free(e->buffer);
    // Clearing the index keeps a second cleanup of the same record from freeing a buffer number
    // that may have been given out again.
    e->buffer = -1;
}

constexpr int kNetNetworkingEvent = 68;

// The slot's own socket, or a server slot's main socket.
zdSocket* NetSlotSocket(int id) {
    // The range test comes before the array access, so callers can pass an id straight from an
    // event. An unused slot also gives null. The caller holds the table lock while it uses the
    // result.
    if (id < 0 || id >= kSocketSlots || !g_Net.slots[id].used) return nullptr;
    SocketSlot& s = g_Net.slots[id];
    return s.socket ? s.socket : s.server ? s.server->main : nullptr;
}
} // namespace

std::recursive_mutex& Socket_Mutex() {
    // Built on the first call, so it does not depend on the order in which other files set up
    // their statics. It has to be recursive: Net_ResetState holds it while Network_FreeAllSockets
    // takes it again for each slot.
    static std::recursive_mutex m;
    return m;
}

std::int64_t Net_Now() {
    return s_netClock();
}

void Net_SetClock(std::int64_t (*now)()) {
    s_netClock = now ? now : &Platform_TimeMicros;
}

void Network_Log(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Text beyond 2,047 characters is cut by vsnprintf. The finished text goes through "%s", so a
    // percent sign inside it, such as one from a server's reply, is not read as a format.
    if (g_DebugConsole) g_DebugConsole->Output("%s", text);
}

// Takes over the buffer: after this call the caller must not free it, since the cleanup does.
void AsyncEvent_PostBuffer(int mapIndex, int bufferIndex, int eventNumber) {
    auto* e = new NetBufferEvent;
    e->map = mapIndex;
    e->buffer = bufferIndex;
    e->subtype = eventNumber;
    e->complete = &NetBufferEvent_Complete;
    e->cleanup = &NetBufferEvent_Cleanup;
    // The record has no transfer to wait for, so it enters the request list already finished. The
    // callbacks are set before it is appended.
    e->state = kHttpStateFinished;
    Http_AppendRequest(e);
}

void Network_StartIfNeeded() {
    if (!g_Net.started) Network_Init();
}

// POSIX sockets need no start-up; the flag only records that networking is in use.
void Network_Init() {
    g_Net.started = true;
}

// Gives the lowest free slot, or -1 when all 1,024 are taken. The slot comes back marked used but
// with null socket, server and owner, which the caller fills in.
int Socket_AllocSlot() {
    std::lock_guard<std::recursive_mutex> lock(Socket_Mutex());
    for (int i = 0; i < kSocketSlots; ++i) {
        SocketSlot& s = g_Net.slots[i];
        if (s.used) continue;
        s = SocketSlot{};
        s.used = true;
        // The end only grows until a reset. With slots 0 to 2 taken and slot 1 freed, the next
        // call returns 1 and the end stays 3.
        g_Net.slotsEnd = std::max(g_Net.slotsEnd, i + 1);
        return i;
    }
    return -1;
}

namespace {
// Steps 2 to 5 of destroying a slot.
void NetDestroySlot(int id) {
    SocketSlot& slot = g_Net.slots[id];
    // Unmarked first, so that lookups made during the teardown no longer find this id.
    slot.used = false;
    if (zdServer* server = slot.server) {
        for (SocketSlot& other : g_Net.slots) {
            if (other.owner != server || !other.socket) continue;
            // A server takes its clients with it. They go before the server does, because their
            // owner pointers refer to it, and a slot is cleared only when the server confirms the
            // removal.
            if (server->RemoveClient(other.socket)) {
                delete other.socket;
                other = SocketSlot{};
            }
        }
        server->Destroy();
        delete server;
    }
    if (zdSocket* s = slot.socket) {
        // An accepted client is taken out of its server before it is deleted, while its pointer is
        // still valid.
        if (s->owner) s->owner->RemoveClient(s);
        s->CloseSystemSocket();
        s->state = 3;
        delete s;
    }
    slot = SocketSlot{};
}
} // namespace

void Network_DestroySocket(int id) {
    if (id < 0 || id >= kSocketSlots) {
        Network_Log("FreeSocket: Specified socket %d invalid\n", id);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(Socket_Mutex());
    // An unused slot has null pointers, so destroying the same id twice does nothing the second
    // time.
    NetDestroySlot(id);
}

// Finds the slot by the socket's address and destroys it, which deletes s; the caller must not
// touch s afterwards. Returns the freed slot's index, or -1 with s left alone when no slot holds
// it.
int FreeSocket(zdSocket* s) {
    std::lock_guard<std::recursive_mutex> lock(Socket_Mutex());
    for (int i = 0; i < kSocketSlots; ++i) {
        if (g_Net.slots[i].used && g_Net.slots[i].socket == s) {
            NetDestroySlot(i);
            return i;
        }
    }
    return -1;
}

void Network_FreeAllSockets() {
    for (int i = 0; i < kSocketSlots; ++i) {
        std::lock_guard<std::recursive_mutex> lock(Socket_Mutex());
        // Freeing a server also empties the slots of its clients, so later turns of the loop find
        // those already blank.
        NetDestroySlot(i);
    }
}

void Net_ResetState() {
    std::lock_guard<std::recursive_mutex> lock(Socket_Mutex());
    Network_FreeAllSockets();
    // The pending list holds plain buffer numbers, so these buffers are freed before the
    // assignment below forgets them.
    for (ReliablePending& p : g_Net.pending) Buffer_Free(p.buffer);
    g_Net = NetState{};
}

void Network_PollServers() {
    std::lock_guard<std::recursive_mutex> lock(Socket_Mutex());
    for (SocketSlot& s : g_Net.slots)
        if (s.used && s.server) s.server->Poll();
}

void Network_ProcessSockets() {
    const bool rebuilt = Network_RefreshInterfaces();
    std::lock_guard<std::recursive_mutex> lock(Socket_Mutex());
    // The end is read again on each turn, so a slot taken beyond it during a poll is still visited
    // in this pass. References into the fixed array stay valid when a slot is freed; the pointers
    // inside it do not, hence the fresh reads below.
    for (int i = 0; i < g_Net.slotsEnd; ++i) {
        SocketSlot& slot = g_Net.slots[i];
        if (!slot.used) continue;
        if (zdSocket* s = slot.socket) {
            if (rebuilt && s->multicast) s->SyncMulticastGroups(g_Net.interfaces);
            s->PollConnect();
        }
        if (zdServer* server = slot.server) {
            if (rebuilt && server->main && server->main->multicast) server->main->SyncMulticastGroups(g_Net.interfaces);
            server->Poll();
        }
        // The slot may have been freed by the server's poll.
        zdSocket* s = slot.used && !slot.server ? slot.socket : nullptr;
        // Sockets with an owner are left to their server's poll. A socket still connecting or
        // shaking hands is skipped too, so its opening bytes are not taken for data.
        if (s && (!s->recv.empty() || s->client) && !s->owner && !s->Pending()) {
            if (Net_IsStreamKind(s->kind))
                s->ReceiveStream(nullptr);
            else if (s->kind == 1 || s->kind == 4 || s->kind == 5)
                s->ReceiveDatagrams();
        }
    }
    Rely_Timers();
}

// ---------------------------------------------------------------------------------------------
// Events

void Network_PostConnectionEvent(int serverId, int socketId, int port, int otherPort, const char* text,
                                 bool connected) {
    const int map = CreateDsMap(6, "type", connected ? 1.0 : 2.0, (const char*)nullptr, "id", double(serverId),
                                (const char*)nullptr, "socket", double(socketId), (const char*)nullptr, "port",
                                double(port), (const char*)nullptr, "other_port", double(otherPort),
                                (const char*)nullptr, "ip", 0.0, text ? text : "");
    AsyncEvent_Post(map, kNetNetworkingEvent);
}

void Network_PostDataEvent(int socketId, int buffer, int size, int messageType) {
    std::lock_guard<std::recursive_mutex> lock(Socket_Mutex());
    const zdSocket* s = NetSlotSocket(socketId);
    const int map = CreateDsMap(3, "type", 3.0, (const char*)nullptr, "id", double(socketId), (const char*)nullptr,
                                "size", double(size), (const char*)nullptr);
    // The table lock is already held here, so code needing both locks must take them in this order
    // to avoid a deadlock.
    DsMutex_Enter();
    if (socketId >= 0 && socketId < kSocketSlots && g_Net.slots[socketId].owner)
        DsMap_AddReal(map, "server", g_Net.slots[socketId].owner->id);
    RValue ref;
    ref.InitRef(REFTYPE_BUFFER, buffer);
    DsMap_AddValue(map, "buffer", ref);
    DsMap_AddString(map, "ip", s ? s->address.c_str() : "");
    DsMap_AddReal(map, "port", s ? s->port : 0);
    // A negative type means that the data has none, and the key is then left out of the map.
    if (messageType >= 0) DsMap_AddReal(map, "message_type", messageType);
    DsMutex_Leave();
    AsyncEvent_PostBuffer(map, buffer, kNetNetworkingEvent);
}

// Reports how an asynchronous connect ended. The id appears under both "socket" and "id"; if the
// slot has gone by now, the address is empty and the port 0.
void Network_PostConnectResult(int socketId, bool succeeded) {
    std::lock_guard<std::recursive_mutex> lock(Socket_Mutex());
    const zdSocket* s = NetSlotSocket(socketId);
    const int map =
        CreateDsMap(6, "type", 4.0, (const char*)nullptr, "socket", double(socketId), (const char*)nullptr, "id",
                    double(socketId), (const char*)nullptr, "succeeded", succeeded ? 1.0 : 0.0, (const char*)nullptr,
                    "ip", 0.0, s ? s->address.c_str() : "", "port", double(s ? s->port : 0), (const char*)nullptr);
    AsyncEvent_Post(map, kNetNetworkingEvent);
}
