// Reliable UDP: a checksummed, sequenced header on the datagrams of network_send_udp, duplicate
// and damage filtering on the way in, acknowledgements once a second (or at once when a peer's
// ring is nearly full) and resends every three seconds until acknowledged.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Networking/Net_Socket.h"
#include "Files/Support/Support_Text.h"

#include <algorithm>
#include <cstring>

namespace {

// Both are in microseconds, the unit Rely_Timers compares with Net_Now: one second and three
// seconds.
constexpr std::int64_t kNetAckIntervalUs = 1000000, kNetResendIntervalUs = 3000000;
constexpr std::size_t kNetMaxPeers = 1024;

// A new fast buffer holding the header (type, sequence) and the body, checksum filled in.
int NetMakeDatagram(int type, std::uint32_t sequence, const std::uint8_t* body, int n) {
    // Layout: checksum in bytes 0 to 3, type in 4, zeros in 5 to 7, sequence in 8 to 11, then the
    // body. The result is a buffer handle, which the caller must queue or free.
    const int buffer = Buffer_Create(n + 12, buffer_fast, 1);
    IBuffer* b = Buffer_Get(buffer);
    if (!b) return -1;
    std::uint8_t* p = b->Data();
    std::memset(p, 0, 12);
    p[4] = std::uint8_t(type);
    net::PutLE32(p + 8, sequence);
    if (n) std::memcpy(p + 12, body, std::size_t(n));
    // Filled in last, as it covers everything after itself: 8 header bytes and the body.
    // Rely_FilterIncoming checks the same range.
    net::PutLE32(p, CRC32_Buffer(p + 4, n + 8));
    b->SetUsedSize(n + 12);
    return buffer;
}

// Looks the socket up by slot number on each send, so a resend does not rely on a pointer kept
// from before. An unused slot, a stream socket or a dead buffer gives -1, on which Rely_Timers
// drops the record.
int NetSendRaw(int socketId, const std::string& host, int port, int buffer) {
    IBuffer* b = Buffer_Get(buffer);
    if (!b || socketId < 0 || socketId >= kSocketSlots || !g_Net.slots[socketId].used) return -1;
    SocketSlot& slot = g_Net.slots[socketId];
    zdSocket* s = slot.socket ? slot.socket : slot.server ? slot.server->main : nullptr;
    if (!s || Net_IsStreamKind(s->kind)) return -1;
    return s->SendRawFramed(host.c_str(), port, b->Data(), b->UsedSize(), false);
}

void NetQueueForResend(int socketId, const std::string& host, int port, int buffer, std::uint32_t sequence) {
    // The record takes over the buffer, which is freed when an acknowledgement names its sequence
    // or a resend fails.
    ReliablePending p;
    p.sequence = sequence;
    p.buffer = buffer;
    p.address = host;
    p.port = port;
    p.socketId = socketId;
    p.sent = Net_Now();
    g_Net.pending.push_back(std::move(p));
}

int NetPendingCount(const ReliablePeer& peer) {
    // Counts ring entries not yet acknowledged, across the wrap: write 3 and read 250 give 8.
    // Equal indexes mean none, so the ring can hold at most 254.
    return (int(peer.write) - int(peer.read) + 255) % 255;
}

void NetSendAck(ReliablePeer& peer) {
    const int count = NetPendingCount(peer);
    // Returning here leaves lastAck old, so after a quiet spell the next packet is acknowledged on
    // the next Rely_Timers pass.
    if (count == 0) return;
    std::vector<std::uint8_t> numbers(std::size_t(count) * 4);
    for (int i = 0; i < count; ++i) net::PutLE32(numbers.data() + 4 * i, peer.ring[(peer.read + i) % 255]);
    const std::uint32_t sequence = g_Net.relySequence++;
    const int buffer = NetMakeDatagram(2, sequence, numbers.data(), int(numbers.size()));
    if (buffer >= 0) {
        NetSendRaw(peer.socketId, peer.address, peer.port, buffer);
        // An acknowledgement has a sequence of its own and is resent like data, so its numbers
        // survive a lost datagram.
        NetQueueForResend(peer.socketId, peer.address, peer.port, buffer, sequence);
    }
    // Only the index moves; the old numbers stay in the ring, where NetRecordReceived still finds
    // duplicates.
    peer.read = peer.write;
    peer.lastAck = Net_Now();
}

// A peer is known by address text, port and socket together. The flag is written only when one is
// added, so the caller must set it to false first. Use the reference before peers are added or
// removed.
ReliablePeer& NetFindOrAddPeer(int socketId, const char* text, int port, bool* created) {
    for (ReliablePeer& p : g_Net.peers)
        if (p.port == port && p.socketId == socketId && p.address == text) return p;
    if (g_Net.peers.size() >= kNetMaxPeers) {
        // Many short-lived senders would grow the list for ever: the longest idle peer with nothing
        // to acknowledge makes room (else the longest idle one).
        auto idle = [](const ReliablePeer& a, const ReliablePeer& b) {
            const bool aq = NetPendingCount(a) == 0, bq = NetPendingCount(b) == 0;
            // Peers with nothing pending sort first, and within each group the one with the oldest
            // lastAck does.
            return aq != bq ? aq : a.lastAck < b.lastAck;
        };
        g_Net.peers.erase(std::min_element(g_Net.peers.begin(), g_Net.peers.end(), idle));
    }
    ReliablePeer p;
    p.address = text;
    p.port = port;
    p.socketId = socketId;
    p.lastAck = Net_Now();
    g_Net.peers.push_back(std::move(p));
    *created = true;
    return g_Net.peers.back();
}

bool NetRecordReceived(int socketId, const char* text, int port, std::uint32_t sequence) {
    bool created = false;
    ReliablePeer& peer = NetFindOrAddPeer(socketId, text, port, &created);
    // Searches the whole ring, acknowledged entries included, so a late copy is caught until 255
    // newer numbers have replaced it. A new peer skips the search, as its ring holds nothing
    // received.
    if (!created && std::find(peer.ring, peer.ring + 255, sequence) != peer.ring + 255) {
        Network_Log("Already received packet %d from %s:%d\n", int(sequence), text, port);
        return false;
    }
    peer.ring[peer.write] = sequence;
    peer.write = std::uint8_t((peer.write + 1) % 255);
    // One more entry would make write equal read, which counts as empty, so the ring is emptied at
    // 254.
    if (NetPendingCount(peer) == 254) NetSendAck(peer);
    return true;
}

} // namespace

int Rely_Send(zdSocket*, int socketId, const char* host, int port, const std::uint8_t* data, int n) {
    const std::uint32_t sequence = g_Net.relySequence++;
    const int buffer = NetMakeDatagram(1, sequence, data, n);
    if (buffer < 0) return -1;
    const int sent = NetSendRaw(socketId, host, port, buffer);
    // Queued even if the first send failed; Rely_Timers then tries again or drops it.
    NetQueueForResend(socketId, host, port, buffer, sequence);
    // The header is taken off the count: 112 bytes sent means 100 of the caller's.
    if (sent > 12) return sent - 12;
    return sent < 0 ? sent : -4;
}

bool Rely_FilterIncoming(int socketId, const std::uint8_t* data, int length, const char* fromText, int fromPort,
                         NetPacket* out) {
    const int type = length >= 5 ? data[4] : -1;
    // Type 0 carries no sequence, so its header is 8 bytes instead of 12.
    const int needed = type == 0 ? 8 : 12;
    if (length < 5 || (type <= 2 && length < needed)) {
        Network_Log("RELY: malformed packet from %s:%d (too short).  discarding!\n", fromText, fromPort);
        return false;
    }
    if (CRC32_Buffer(data + 4, length - 4) != net::GetLE32(data)) {
        Network_Log("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", fromText, fromPort);
        return false;
    }
    switch (type) {
        case 0:
            *out = {data + 8, length - 8};
            return true;
        case 1:
            if (!NetRecordReceived(socketId, fromText, fromPort, net::GetLE32(data + 8))) return false;
            *out = {data + 12, length - 12};
            return true;
        case 2: {
            if (!NetRecordReceived(socketId, fromText, fromPort, net::GetLE32(data + 8))) return false;
            // The 12 header bytes are three words, so a length of 20 gives 5 - 3 = 2 acknowledged
            // numbers.
            for (int i = 0; i < length / 4 - 3; ++i) {
                const std::uint32_t acked = net::GetLE32(data + 12 + 4 * i);
                auto it = std::find_if(g_Net.pending.begin(), g_Net.pending.end(),
                                       [&](const ReliablePending& p) { return p.sequence == acked; });
                // The number may be gone already, for instance when a resent packet was
                // acknowledged before.
                if (it == g_Net.pending.end()) continue;
                Buffer_Free(it->buffer);
                g_Net.pending.erase(it);
            }
            // Acknowledgements are used up here and give the caller no packet.
            return false;
        }
        default:
            Network_Log("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", fromText, fromPort);
            return false;
    }
}

void Rely_Timers() {
    const std::int64_t now = Net_Now();
    for (ReliablePeer& p : g_Net.peers)
        if (now - p.lastAck > kNetAckIntervalUs) NetSendAck(p);
    // Each record older than the interval goes out again once this frame, then waits at the tail.
    std::size_t due = 0;
    while (due < g_Net.pending.size() && now - g_Net.pending[due].sent > kNetResendIntervalUs) ++due;
    for (std::size_t i = 0; i < due; ++i) {
        // The due records are the first ones, since new and resent records go to the tail in order
        // of time. The count was fixed beforehand, so none goes out twice in one pass.
        ReliablePending p = std::move(g_Net.pending.front());
        g_Net.pending.erase(g_Net.pending.begin());
        if (NetSendRaw(p.socketId, p.address, p.port, p.buffer) < 0) {
            Buffer_Free(p.buffer);
            continue;
        }
        p.sent = now;
        g_Net.pending.push_back(std::move(p));
    }
}
