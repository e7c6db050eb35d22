// A small debugger client of our own over a TCP connection: the login of our server sockets,
// requests framed as the debugger's packets (at least 44 bytes, their size in the third word),
// and replies cut by their size word. Every wait polls until its condition holds; `pump` runs
// between polls (the server's own frame when it lives on the same thread), and the ceiling only
// ends a hung test.
#pragma once

#include "Files/Networking/Net_Wire.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class DebugClient {
public:
    using Bytes = std::vector<std::uint8_t>;
    explicit DebugClient(std::function<void()> pump) : m_pump(std::move(pump)) {}
    ~DebugClient() { Close(); }
    DebugClient(const DebugClient&) = delete;
    DebugClient& operator=(const DebugClient&) = delete;

    bool Connect(int port) {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
        const int one = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return true;
    }
    // The greeting, our login, the answer.
    bool Login() {
        Bytes hello;
        if (!ReadExactly(18, &hello) || std::memcmp(hello.data(), net::kIdentText, 18) != 0) return false;
        std::uint8_t login[16];
        net::PutLogin(login);
        SendRaw(login, 16);
        Bytes answer;
        return ReadExactly(12, &answer) && net::GetLE32(answer.data()) == net::kAnswerWord1;
    }
    void Close() {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }
    void SendRaw(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        while (n > 0) {
            const ssize_t s = send(m_fd, p, n, MSG_NOSIGNAL);
            if (s <= 0) return;
            p += s, n -= std::size_t(s);
        }
    }
    // A request packet: magic, 44, its size, the command, the parameters, zeros up to 44 bytes.
    void Request(std::uint32_t command, const Bytes& params = {}) {
        Bytes b(16);
        b.insert(b.end(), params.begin(), params.end());
        if (b.size() < 44) b.resize(44, 0);
        net::PutLE32(b.data(), net::kDebuggerMarker);
        net::PutLE32(b.data() + 4, 44);
        net::PutLE32(b.data() + 8, std::uint32_t(b.size()));
        net::PutLE32(b.data() + 12, command);
        SendRaw(b.data(), b.size());
    }
    // The next whole reply (magic, size, ...), or empty when the ceiling passed.
    Bytes Reply() {
        Bytes head;
        if (!ReadExactly(8, &head)) return {};
        const std::uint32_t size = net::GetLE32(head.data() + 4);
        if (size < 8) return {};
        Bytes rest;
        if (!ReadExactly(size - 8, &rest)) return {};
        head.insert(head.end(), rest.begin(), rest.end());
        return head;
    }
    // True once the peer closed the connection (reads 0 bytes).
    bool WaitClosed() {
        return WaitUntil([&] {
            std::uint8_t b[256];
            const ssize_t n = recv(m_fd, b, sizeof b, MSG_DONTWAIT);
            if (n > 0) m_buffer.insert(m_buffer.end(), b, b + n);
            return n == 0;
        });
    }
    bool ReadExactly(std::size_t n, Bytes* out) {
        const bool ok = WaitUntil([&] {
            if (m_buffer.size() >= n) return true;
            std::uint8_t b[65536];
            const ssize_t got = recv(m_fd, b, sizeof b, MSG_DONTWAIT);
            if (got > 0) m_buffer.insert(m_buffer.end(), b, b + got);
            return m_buffer.size() >= n;
        });
        if (!ok) return false;
        out->assign(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(n));
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(n));
        return true;
    }
    bool WaitUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (m_pump) m_pump();
            pollfd p{m_fd, POLLIN, 0};
            poll(&p, 1, m_pump ? 0 : 5);
        }
        return true;
    }
    int Fd() const { return m_fd; }
    void SetPump(std::function<void()> pump) { m_pump = std::move(pump); }

private:
    std::function<void()> m_pump;
    int m_fd = -1;
    Bytes m_buffer;
};
