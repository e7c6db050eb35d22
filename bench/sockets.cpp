// Packets a second over loopback: our packet client and server (framing, handshake done, the
// per-frame pass looped without pacing, each packet delivered as a data event with its buffer)
// against a plain C TCP pair that frames and parses the same 12-byte header and copies each
// payload out. Both sides move 64 packets per iteration, at 64 B and 1 KiB.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Console.h"
#include "Files/Networking/Net_Socket.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Event_Passes.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBatch = 64;

// The port is left at 0, so the kernel picks a free one and getsockname reads it back. The caller
// owns the returned descriptor.
int Listener(int* port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 4);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// Takes the delivered events off the list, freeing maps and buffers; their count.
int DrainEvents() {
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    int n = 0;
    HTTP_REQ_CONTEXT* r = Http_FirstRequest();
    // The list is emptied under the lock before the walk, so the detached nodes belong to this
    // loop, which reads next before deleting each one.
    Http_SetFirstRequest(nullptr);
    while (r) {
        HTTP_REQ_CONTEXT* next = r->next;
        int map = -1;
        r->complete(r, r->userData, &map);
        DestroyDsMap(map, true);
        if (r->cleanup) r->cleanup(r);
        delete r;
        ++n;
        r = next;
    }
    return n;
}

void BM_OurPacketSockets(benchmark::State& state) {
    // Static because g_DebugConsole still points to it after the function returns.
    static DummyConsole quiet;
    g_DebugConsole = &quiet;
    Net_ResetState();
    int port = 0;
    // Opened and closed at once, only to learn a free port number for the server below.
    close(Listener(&port));
    const int serverId = Socket_AllocSlot();
    auto* server = new zdServer(false);
    g_Net.slots[serverId].server = server;
    if (server->Start(0, port, 8) != 0) {
        state.SkipWithError("server");
        return;
    }
    server->SetId(serverId);
    const int clientId = Socket_AllocSlot();
    auto* client = new zdSocket(0, 64 << 20);
    client->id = clientId;
    client->recv.resize(65536);
    g_Net.slots[clientId].socket = client;
    if (client->ConnectWrap("127.0.0.1", port, true) != 0) {
        state.SkipWithError("connect");
        return;
    }
    // DrainEvents counts events of every kind, so those queued while connecting are dropped here;
    // otherwise they would count towards the first batch of 64.
    DrainEvents();
    const std::vector<char> payload(std::size_t(state.range(0)), 'p');
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) client->SendPacket(payload.data(), int(payload.size()));
        int got = 0;
        while (got < kBatch) {
            Network_ProcessSockets();
            got += DrainEvents();
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    Net_ResetState();
}

void BM_PlainSocketPair(benchmark::State& state) {
    int port = 0;
    const int listener = Listener(&port);
    const int a = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(std::uint16_t(port));
    connect(a, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // One thread can do both ends: the kernel completes the connection from the listen backlog, so
    // connect returns before accept is called.
    const int b = accept(listener, nullptr, nullptr);
    const int one = 1;
    // Without this, Nagle's algorithm could hold back small packets until earlier ones are
    // acknowledged.
    setsockopt(a, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(b, F_SETFL, O_NONBLOCK);
    const std::size_t n = std::size_t(state.range(0));
    std::vector<std::uint8_t> packet(n + 12, 'p'), in(1 << 20);
    net::PutPacketHeader(packet.data(), int(n));
    std::size_t kept = 0;
    for (auto _ : state) {
        // The writing end blocks and nothing is read until the batch is out, so 64 packets of up
        // to 1036 bytes, 66,304 in all, have to fit in the socket buffers.
        for (int i = 0; i < kBatch; ++i)
            if (write(a, packet.data(), packet.size()) < 0) state.SkipWithError("write");
        int got = 0;
        while (got < kBatch) {
            pollfd pf{b, POLLIN, 0};
            poll(&pf, 1, 1000);
            const ssize_t r = read(b, in.data() + kept, in.size() - kept);
            if (r <= 0) continue;
            kept += std::size_t(r);
            std::size_t at = 0;
            // A read may end inside a packet. With 64-byte payloads a packet takes 76 bytes: 200
            // bytes yield two, at stops at 152, and the remaining 48 hold a header but not a whole
            // packet, so they wait for the next read.
            while (kept - at >= 12) {
                const std::uint32_t len = net::GetLE32(in.data() + at + 8);
                if (net::GetLE32(in.data() + at) != net::kPacketMarker || kept - at < 12 + len) break;
                void* copy = std::malloc(len);
                std::memcpy(copy, in.data() + at + 12, len);
                // Lets the pointer escape, so the compiler cannot drop the allocation and copy.
                benchmark::DoNotOptimize(copy);
                std::free(copy);
                at += 12 + len;
                ++got;
            }
            // Moves the partial packet to the front, where the next read appends to it; memmove
            // because the ranges can overlap.
            std::memmove(in.data(), in.data() + at, kept - at);
            kept -= at;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    close(a), close(b), close(listener);
}

} // namespace

// The argument is the payload size alone; the plain pair's header makes it 76 or 1036 bytes per
// packet.
BENCHMARK(BM_OurPacketSockets)->Arg(64)->Arg(1024);
BENCHMARK(BM_PlainSocketPair)->Arg(64)->Arg(1024);
BENCHMARK_MAIN();
