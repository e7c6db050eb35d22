// Fixture of the network tests: the network built-ins registered on a fresh socket table, buffers
// made from bytes, the posted network events taken off the asynchronous list as key/value texts,
// plain C sockets for the other end, and waits that poll the sockets until a condition holds
// (the ceiling only ends a hang).
#pragma once

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Networking/Net_Socket.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Event_Passes.h"
#include "support/BuiltinFixture.h"

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

struct NetEvent {
    std::map<std::string, std::string> keys;
    std::string data; // the buffer's bytes of a data event
    int buffer = -1;
    std::string Get(const std::string& k) const {
        auto it = keys.find(k);
        return it == keys.end() ? "<none>" : it->second;
    }
};

class NetFixture : public BuiltinFixture {
public:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Function_Network_Register();
    }
    void TearDown() override {
        Net_ResetState();
        Net_SetClock(nullptr);
        Network_SetInterfaceSource(nullptr);
        TakeEvents();
        Buffer_FreeAll();
        BuiltinFixture::TearDown();
    }

    // What the consoles kept since the last call, taken under their locks: the WebSocket client's
    // thread prints too.
    std::string Output() {
        std::lock_guard<std::mutex> a(m_console.lock), b(m_debug.lock);
        std::string text = m_console.text + m_debug.text;
        m_console.text.clear();
        m_debug.text.clear();
        return text;
    }

    // A fresh table between the cases of one test.
    void Restart() {
        Net_ResetState();
        Function_Network_Register();
        TakeEvents();
    }

    int Buffer(const std::string& bytes) {
        const int b = Buffer_Create(int(std::max<std::size_t>(bytes.size(), 1)), buffer_fixed, 1);
        std::memcpy(Buffer_Get(b)->Data(), bytes.data(), bytes.size());
        Buffer_Get(b)->SetUsedSize(int(bytes.size()));
        return b;
    }
    RValue BufRef(const std::string& bytes) { return Ref(REFTYPE_BUFFER, Buffer(bytes)); }

    // Every posted event in the order posted; each record is delivered (its clean-up runs).
    std::vector<NetEvent> TakeEvents() {
        std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
        std::vector<HTTP_REQ_CONTEXT*> records;
        for (HTTP_REQ_CONTEXT* r = Http_FirstRequest(); r; r = r->next) records.push_back(r);
        Http_SetFirstRequest(nullptr);
        std::vector<NetEvent> out;
        for (HTTP_REQ_CONTEXT* r : records) {
            int map = -1;
            r->complete(r, r->userData, &map);
            NetEvent e;
            for (const char* k : {"type", "id", "socket", "server", "size", "ip", "port", "other_port", "succeeded",
                                  "message_type", "buffer"}) {
                DsMapValue v;
                if (!DsMap_FindValue(map, k, &v)) continue;
                char n[32];
                std::snprintf(n, sizeof n, "%g", v.number);
                e.keys[k] = v.isText ? v.text : n;
            }
            if (e.keys.count("buffer")) {
                e.buffer = std::stoi(e.keys["buffer"]);
                if (IBuffer* b = Buffer_Get(e.buffer))
                    e.data.assign(reinterpret_cast<char*>(b->Data()), std::size_t(b->UsedSize()));
            }
            DestroyDsMap(map, true);
            if (r->cleanup) r->cleanup(r);
            delete r;
            out.push_back(e);
        }
        return out;
    }

    // Runs the per-frame pass until cond holds (true) or the ceiling ends a hang (false).
    bool Until(const std::function<bool()>& cond, int ceilingMs = 30000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ceilingMs);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Network_ProcessSockets();
            poll(nullptr, 0, 1);
        }
        return true;
    }
    // Collects events while the pass runs until n have arrived.
    bool UntilEvents(std::vector<NetEvent>& into, std::size_t n) {
        return Until([&] {
            for (NetEvent& e : TakeEvents()) into.push_back(e);
            return into.size() >= n;
        });
    }

    // ---- Plain C sockets for the other end
    static int PlainListener(int* port) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 64);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        *port = ntohs(a.sin_port);
        return fd;
    }
    static int PlainConnect(int port, int type = SOCK_STREAM) {
        const int fd = socket(AF_INET, type, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(std::uint16_t(port));
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    static int LocalPort(int fd) {
        sockaddr_in6 a{};
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin6_port);
    }
    // A port nothing listens on now (taken from the system, then given back).
    static int FreePort() {
        int port = 0;
        close(PlainListener(&port));
        return port;
    }
    // Reads until n bytes came or the peer closed; the ceiling only ends a hang.
    static std::string ReadBytes(int fd, std::size_t n) {
        std::string out;
        char chunk[4096];
        while (out.size() < n) {
            pollfd pf{fd, POLLIN, 0};
            if (poll(&pf, 1, 30000) <= 0) break;
            const ssize_t r = read(fd, chunk, std::min(sizeof chunk, n - out.size()));
            if (r <= 0) break;
            out.append(chunk, std::size_t(r));
        }
        return out;
    }
    static void WriteBytes(int fd, const std::string& bytes) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t w = write(fd, bytes.data() + at, bytes.size() - at);
            if (w <= 0) return;
            at += std::size_t(w);
        }
    }
    static std::string Packet(const std::string& payload) {
        std::string out(12, '\0');
        net::PutPacketHeader(reinterpret_cast<std::uint8_t*>(&out[0]), int(payload.size()));
        return out + payload;
    }
    static std::string Hex(const std::string& bytes) {
        std::string out;
        char cell[4];
        for (unsigned char c : bytes) std::snprintf(cell, sizeof cell, "%02X ", c), out += cell;
        if (!out.empty()) out.pop_back();
        return out;
    }
};
