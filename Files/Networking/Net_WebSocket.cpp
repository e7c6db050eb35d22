// Our WebSocket client. A thread of its own connects (TLS for wss), sends the opening request,
// checks the server's answer, then reads frames into whole messages (answering pings, assembling
// fragments up to the message limit) and writes the queued, masked frames. The main thread polls
// it: opening state, whole messages, sends.
#include "Files/Networking/Net_Socket.h"

#include "Files/Support/Support_Text.h"
#include "Host/Net/StreamConnection.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs one client WebSocket per object, split between a worker thread and the polling caller. Run
// opens the connection, then alternates between writing m_out, receiving bytes and cutting them
// into frames with ReadFrames. Send masks a frame into m_out and wakes the worker through an
// eventfd; finished messages wait in m_inbox for Receive. m_lock guards the two queues, the
// opening state and the closed flag, while the connection and the message being assembled belong
// to the worker. Destroying the object stops and joins that thread.
constexpr std::size_t kNetMaxOpeningReply = 16384;
// Limits both a single data frame and a message put together from fragments: 64 shifted left by 20
// is 67,108,864 bytes.
constexpr std::size_t kNetMaxMessage = std::size_t(64) << 20;

// Loops because getrandom may return fewer bytes than asked or be interrupted by a signal; the
// callers need every byte filled.
void NetRandomBytes(std::uint8_t* out, std::size_t n) {
    while (n > 0) {
        const ssize_t got = getrandom(out, n, 0);
        if (got <= 0) continue;
        out += got, n -= std::size_t(got);
    }
}

class NetWsClient final : public WebSocketClient {
public:
    NetWsClient(int socketId, const net::WebSocketUrl& url, const std::string& protocol, int timeoutMs)
        : m_id(socketId), m_url(url), m_protocol(protocol), m_timeoutMs(timeoutMs) {
        m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        // Started in the constructor body rather than in the initialiser list: Run uses members
        // declared after m_thread, and these are all built by now.
        m_thread = std::thread([this] { Run(); });
    }
    ~NetWsClient() override {
        // The flag is set before the wake-up, so that the worker sees it when its wait ends. The
        // join must finish before the eventfd is closed and the members go, since Run uses them to
        // its last line.
        m_stop = true;
        Wake();
        m_thread.join();
        if (m_wake >= 0) close(m_wake);
    }

    int PollConnection() override {
        std::lock_guard<std::mutex> lock(m_lock);
        // Stays 1 after an open connection is lost; the loss shows through IsClosed.
        return m_state;
    }
    int WaitForConnection(int ms) override {
        std::unique_lock<std::mutex> lock(m_lock);
        // Testing the state under the lock covers both a result that came before the wait and a
        // spurious wake-up. A negative ms waits without a limit.
        auto done = [&] { return m_state != 0; };
        if (ms < 0)
            m_changed.wait(lock, done);
        else
            m_changed.wait_for(lock, std::chrono::milliseconds(ms), done);
        return m_state;
    }
    // True means queued, not sent: the worker writes the frame later. The closed test comes first
    // because the state is still 1 after a loss. The data is copied into the queue, so the caller
    // may reuse its memory at once.
    bool Send(const void* data, std::size_t n, bool text) override {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_peerClosed) {
                Network_Log("Attempted to send packet on closed WebSocket\n");
                return false;
            }
            if (m_state != 1) return false;
            QueueFrame(text ? 1 : 2, static_cast<const std::uint8_t*>(data), n);
        }
        Wake();
        return true;
    }
    bool Receive(const std::uint8_t** data, std::size_t* n, bool* text) override {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_inbox.empty()) return false;
        // The bytes move into m_current, which keeps the returned pointer valid once the message
        // has left the inbox. The next successful call replaces them. An empty inbox returns
        // earlier and leaves the previous data alone.
        m_current = std::move(m_inbox.front().bytes);
        *text = m_inbox.front().text;
        m_inbox.pop_front();
        *data = m_current.data();
        *n = m_current.size();
        return true;
    }
    bool IsClosed() override {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_peerClosed;
    }

private:
    struct Message {
        std::vector<std::uint8_t> bytes;
        bool text = false;
    };

    void Wake() {
        const std::uint64_t one = 1;
        // The result needs no handling: a non-blocking eventfd refuses a write when its counter is
        // full, and it is then readable anyway.
        if (m_wake >= 0 && write(m_wake, &one, sizeof one) < 0) {
        }
    }

    // Under m_lock: one masked final frame at the end of the out queue.
    void QueueFrame(int opcode, const std::uint8_t* data, std::size_t n) {
        std::uint8_t key[4];
        // Each frame gets a fresh key, as the protocol asks of clients.
        NetRandomBytes(key, 4);
        // Room for the longest client header: 2 bytes, 8 of extended length and 4 of key.
        std::uint8_t head[14];
        const std::size_t h = net::WebSocket_ClientHeader(head, opcode, n, key);
        const std::size_t at = m_out.size();
        m_out.insert(m_out.end(), head, head + h);
        m_out.insert(m_out.end(), data, data + n);
        // Masks the copy in the queue and leaves the caller's data as it was. Payload byte 5 is
        // combined with key byte 1, since 5 & 3 is 1. The header before it stays unmasked.
        for (std::size_t i = 0; i < n; ++i) m_out[at + h + i] ^= key[i & 3];
    }

    void SetState(int state) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_state = state;
        }
        // Notified after the lock is released, so a woken waiter can take it straight away.
        m_changed.notify_all();
    }

    // Marks the connection as gone and logs it once. Both a close frame and the end of Run come
    // here, and the early return keeps the second from logging again.
    void Lost() {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_peerClosed) return;
        m_peerClosed = true;
        Network_Log("Socket(%d) - Lost connection to %s\n", m_id, m_url.host.c_str());
    }

    // Waits for the stream (and the wake-up) for at most ms; false when stopping.
    bool WaitStream(int ms, bool forWrite) {
        pollfd fds[2] = {{m_conn.Fd(), short(forWrite ? POLLOUT : POLLIN), 0}, {m_wake, POLLIN, 0}};
        poll(fds, 2, ms);
        if (fds[1].revents & POLLIN) {
            std::uint64_t v;
            // Reading sets the counter back to zero; left unread, it would make every later poll
            // return at once.
            if (read(m_wake, &v, sizeof v) < 0) {
            }
        }
        return !m_stop;
    }

    bool WriteAll(const std::uint8_t* data, std::size_t n) {
        while (n > 0 && !m_stop) {
            const long w = m_conn.Send(data, n);
            if (w < 0) return false;
            if (w == 0) {
                // No room in the stream gives 0 from Send. The wait is cut to 100 ms so that the
                // loop looks at m_stop again even if the peer never reads.
                WaitStream(100, true);
                continue;
            }
            data += w, n -= std::size_t(w);
        }
        // False also when stopping cut the write short, so the caller does not go on after half a
        // frame.
        return n == 0;
    }

    // The rest of a refused opening's body, as long as its Content-Length says (at most 64 KiB),
    // or until the server closes.
    void ReadBody(const std::string& head, std::string* body) {
        // Header names may come in any case, so the search runs on a lower-case copy. Lowering
        // keeps the length, so a position found there also fits head.
        std::string lower = head;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        // The text searched for is 17 characters long, line break included, which is why the
        // number is read from at + 17; strtoul skips the space before it.
        const std::size_t at = lower.find("\r\ncontent-length:");
        std::size_t want = 65536;
        if (at != std::string::npos)
            want = std::min<std::size_t>(std::strtoul(head.c_str() + at + 17, nullptr, 10), 65536);
        std::uint8_t chunk[4096];
        // The body may already hold bytes that arrived with the header; if they reach the wanted
        // size, nothing more is read.
        while (body->size() < want && !m_stop) {
            const long r = m_conn.Receive(chunk, std::min(sizeof chunk, want - body->size()));
            if (r < 0) return;
            if (r == 0) {
                WaitStream(100, false);
                continue;
            }
            body->append(reinterpret_cast<char*>(chunk), std::size_t(r));
        }
    }

    // Connects and performs the upgrade. True leaves in leftover the bytes received after the
    // reply's header, which can already be frames. A refusal, a wrong accept value, a lost stream
    // or a stop gives false.
    bool Open(std::vector<std::uint8_t>* leftover) {
        std::string error;
        if (!m_conn.Open(m_url.host, m_url.bracketed, m_url.port, m_url.secure != 0, m_timeoutMs, &m_stop, &error)) {
            Network_Log("Socket(%d): WebSocket connection failed (%s)\n", m_id, error.c_str());
            return false;
        }
        std::uint8_t nonce[16];
        NetRandomBytes(nonce, sizeof nonce);
        char key[32] = {};
        // The 16 random bytes become 24 characters, and the zeroed array keeps them terminated.
        // The same text is used below to work out the accept value expected from the server.
        Base64_Encode(nonce, 16, key, sizeof key);
        const std::string hostHeader =
            (m_url.bracketed ? "[" + m_url.host + "]" : m_url.host) + ":" + std::to_string(m_url.port);
        std::string request = "GET " + m_url.path + " HTTP/1.1\r\nHost: " + hostHeader +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                              "\r\nSec-WebSocket-Version: 13\r\n";
        if (!m_protocol.empty()) request += "Sec-WebSocket-Protocol: " + m_protocol + "\r\n";
        request += "\r\n";
        if (!WriteAll(reinterpret_cast<const std::uint8_t*>(request.data()), request.size())) return false;
        std::string reply;
        std::uint8_t chunk[4096];
        std::size_t end;
        while ((end = reply.find("\r\n\r\n")) == std::string::npos) {
            // Tested before each read, so the reply can grow to 16,384 + 4,096 bytes before it is
            // given up for lacking a blank line.
            if (reply.size() > kNetMaxOpeningReply || m_stop) return false;
            const long r = m_conn.Receive(chunk, sizeof chunk);
            if (r < 0) {
                Network_Log("Socket(%d): Bad response (error code %u)\n", m_id, 0u);
                return false;
            }
            if (r == 0) {
                WaitStream(100, false);
                continue;
            }
            reply.append(reinterpret_cast<char*>(chunk), std::size_t(r));
        }
        unsigned status = 0;
        // From "HTTP/1.1 101 Switching Protocols" this takes 101. A reply of another shape leaves
        // 0, which is handled as a refusal.
        std::sscanf(reply.c_str(), "HTTP/%*s %u", &status);
        if (status != 101) {
            Network_Log("Socket(%d): Bad HTTP response code from server (%u)\n", m_id, status);
            std::string body = reply.substr(end + 4);
            ReadBody(reply.substr(0, end), &body);
            // The body is logged line by line; a last line without a line break runs to the end of
            // the body.
            for (std::size_t at = 0; at < body.size();) {
                std::size_t eol = body.find('\n', at);
                if (eol == std::string::npos) eol = body.size();
                Network_Log("Socket(%d): %s\n", m_id, body.substr(at, eol - at).c_str());
                at = eol + 1;
            }
            return false;
        }
        const std::string expected = net::WebSocket_AcceptFor(key);
        std::string lower = reply.substr(0, end);
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t at = lower.find("\r\nsec-websocket-accept:");
        std::string accept;
        if (at != std::string::npos) {
            // Skips the 23 characters of line break, name and colon. The value is taken from
            // reply, not from the lower-case copy, because Base64 distinguishes case.
            std::size_t v = at + 23;
            while (v < end && reply[v] == ' ') ++v;
            accept = reply.substr(v, reply.find("\r\n", v) - v);
            while (!accept.empty() && accept.back() == ' ') accept.pop_back();
        }
        if (accept != expected) {
            Network_Log("Socket(%d): WebSocket upgrade failed (error code %u)\n", m_id, 0u);
            return false;
        }
        // Dropping these bytes would lose the start of the stream, as a server may send its first
        // frame together with the reply.
        leftover->assign(reply.begin() + std::ptrdiff_t(end + 4), reply.end());
        Network_Log("Socket(%d): WebSocket connection established\n", m_id);
        return true;
    }

    // Cuts whole frames off the front of in; false when the connection must end.
    bool ReadFrames(std::vector<std::uint8_t>& in) {
        // Counts the bytes of whole frames handled so far; they are erased in one go at the end.
        // With a 7-byte frame followed by 3 bytes of the next, 7 go and 3 stay for the next call.
        std::size_t at = 0;
        bool ok = true;
        while (ok) {
            net::WsFrameHead h;
            const int got = net::WebSocket_ReadHead(in.data() + at, in.size() - at, &h);
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0) break;
            const bool control = h.opcode >= 8;
            // Control frames must be final and at most 125 bytes long, and opcodes 3 to 7 and
            // above 10 are reserved; breaking this ends the connection. Bounding the length here
            // also keeps the sum below from overflowing.
            if ((control && (h.length > 125 || !h.fin)) || (!control && h.length > kNetMaxMessage) ||
                (h.opcode > 2 && !control) || h.opcode > 10) {
                ok = false;
                break;
            }
            // An incomplete frame stays in the buffer untouched. Unmasking in place has to wait
            // until the whole frame is there, or the next call would unmask the same bytes twice.
            if (h.headerLength + h.length > in.size() - at) break;
            std::uint8_t* payload = in.data() + at + h.headerLength;
            const std::size_t len = std::size_t(h.length);
            if (h.masked)
                for (std::size_t i = 0; i < len; ++i) payload[i] ^= h.key[i & 3];
            at += h.headerLength + len;
            if (h.opcode == 8) {
                // The peer closed: reported once, and nothing more is taken. The client sends no close
                // of its own; the connection stays until the peer ends it or the socket goes.
                m_closing = true;
                Lost();
                continue;
            }
            if (h.opcode == 9) {
                std::lock_guard<std::mutex> lock(m_lock);
                // A pong returns the ping's own payload. No wake-up is needed, because this runs
                // on the worker, which empties the queue before it waits again.
                QueueFrame(10, payload, len);
                continue;
            }
            if (h.opcode == 10) continue;
            if (h.opcode != 0) {
                // A text or binary opcode starts a new message; opcode 0 continues it and keeps
                // its type. Control frames between fragments never get here, so they leave the
                // partial message intact.
                m_assembling.bytes.clear();
                m_assembling.text = h.opcode == 1;
            }
            // Applied to the sum of the fragments: 40 MiB followed by 30 MiB passes the test for
            // single frames but ends the connection here.
            if (m_assembling.bytes.size() + len > kNetMaxMessage) {
                ok = false;
                break;
            }
            m_assembling.bytes.insert(m_assembling.bytes.end(), payload, payload + len);
            if (h.fin) {
                std::lock_guard<std::mutex> lock(m_lock);
                if (!m_peerClosed && !m_closing) m_inbox.push_back(std::move(m_assembling));
                // Also discards a message finished after the peer closed, which was not put in the
                // inbox.
                m_assembling = Message{};
            }
        }
        in.erase(in.begin(), in.begin() + std::ptrdiff_t(at));
        return ok;
    }

    void Run() {
        std::vector<std::uint8_t> in;
        if (!Open(&in)) {
            m_conn.Close();
            SetState(2);
            return;
        }
        SetState(1);
        std::uint8_t chunk[16384];
        // Handles frames that came with the opening reply before waiting on the stream, since no
        // further bytes may follow them.
        bool alive = ReadFrames(in);
        while (alive && !m_stop) {
            std::vector<std::uint8_t> out;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                // Swapped out under the lock and written without it, so a slow peer does not hold
                // up Send or Receive on the main thread.
                out.swap(m_out);
            }
            if (!out.empty() && !WriteAll(out.data(), out.size())) break;
            const long r = m_conn.Receive(chunk, sizeof chunk);
            if (r < 0) break;
            if (r == 0) {
                // Waits only after Receive has returned 0, so data already held by the connection
                // is used up first. There is no time limit: incoming bytes or a wake-up end the
                // wait.
                WaitStream(-1, false);
                continue;
            }
            in.insert(in.end(), chunk, chunk + r);
            alive = ReadFrames(in);
        }
        // A stop asked for by the destructor is not reported as a lost connection.
        if (!m_stop) Lost();
        m_conn.Close();
    }

    const int m_id;
    const net::WebSocketUrl m_url;
    const std::string m_protocol;
    const int m_timeoutMs;
    Host::StreamConnection m_conn;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    int m_wake = -1;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_state = 0; // 0 opening, 1 open, 2 failed
    bool m_peerClosed = false;
    std::atomic<bool> m_closing{false};
    std::deque<Message> m_inbox;
    std::vector<std::uint8_t> m_current;
    std::vector<std::uint8_t> m_out;
    Message m_assembling; // the reading thread's own
};

} // namespace

WebSocketClient* WebSocketClient_Create(int socketId, const net::WebSocketUrl& url, const std::string& protocol) {
    // The caller owns the returned object, and its thread is already running. The time-out is
    // copied now, so a later change of the setting does not affect this connection.
    return new NetWsClient(socketId, url, protocol, g_Net.connectTimeoutMs);
}
