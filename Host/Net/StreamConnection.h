// A byte stream to a host and port over TCP, with TLS when asked (the peer verified as HTTP
// requests verify it). Reads and writes never block; the descriptor tells when to try again.
#pragma once
#include <atomic>
#include <cstddef>
#include <string>

namespace Host {

struct CurlLibrary;

class StreamConnection {
public:
    StreamConnection() = default;
    ~StreamConnection();
    StreamConnection(const StreamConnection&) = delete;
    StreamConnection& operator=(const StreamConnection&) = delete;

    // Connects within timeoutMs; gives up early when *cancel becomes true. False with a reason.
    // The first connection or transfer of the process loads the network library on its thread.
    bool Open(const std::string& host, bool bracketed, int port, bool secure, int timeoutMs,
              const std::atomic<bool>* cancel, std::string* error);
    // The system socket to wait on, or -1.
    int Fd() const { return m_fd; }
    // Bytes moved (> 0), 0 when the call would block, -1 when the stream is closed or broken.
    long Send(const void* data, std::size_t n);
    long Receive(void* data, std::size_t n);
    void Close();

private:
    void* m_curl = nullptr;
    const CurlLibrary* m_lib = nullptr; // set with m_curl
    int m_fd = -1;
};

} // namespace Host
