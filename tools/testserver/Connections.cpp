#include "testserver/Connections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace testserver {

namespace {
using Clock = std::chrono::steady_clock;
// How long one wait for the client may last, so that the server's stop and the deadlines are seen.
constexpr std::chrono::milliseconds kSlice{100};
constexpr std::chrono::seconds kQuiet{5}; // the longest silence of a client, as the library's time-out

// One connection's socket under its deadline: reads are buffered (the request line and headers are
// read a byte at a time) and fail once the deadline has passed, the client has been quiet too long
// or the server has stopped.
class DeadlineStream final : public httplib::Stream {
public:
    DeadlineStream(int fd, Clock::time_point deadline, const std::atomic<int>& listener)
        : fd_(fd), deadline_(deadline), listener_(listener) {}

    void SetDeadline(Clock::time_point deadline) { deadline_ = deadline; }

    bool is_readable() const override { return Wait(POLLIN); }
    bool is_writable() const override { return Wait(POLLOUT); }

    ssize_t read(char* ptr, size_t size) override {
        if (have_ == used_) {
            if (!Wait(POLLIN)) return -1;
            ssize_t n;
            do n = ::recv(fd_, buffer_, sizeof buffer_, 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            have_ = static_cast<size_t>(n);
            used_ = 0;
        }
        const size_t n = std::min(size, have_ - used_);
        std::memcpy(ptr, buffer_ + used_, n);
        used_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!Wait(POLLOUT)) return -1;
        ssize_t n;
        do n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    // Waits in slices until the socket is ready; false after a long silence, and for a read past the
    // deadline or once the server has stopped (its listening socket is gone). An answer already
    // made is still written.
    bool Wait(short events) const {
        const auto quiet = Clock::now() + kQuiet;
        const bool reading = events == POLLIN;
        for (;;) {
            if (reading && listener_.load() == -1) return false;
            const auto now = Clock::now();
            if ((reading && now >= deadline_) || now >= quiet) return false;
            pollfd p{fd_, events, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(kSlice.count()));
            if (ready > 0) return true;
            if (ready < 0 && errno != EINTR) return false;
        }
    }
    void Address(bool peer, std::string& ip, int& port) const {
        sockaddr_storage a{};
        socklen_t n = sizeof a;
        const int rc = peer ? ::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &n)
                            : ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        if (rc != 0) return;
        char text[INET6_ADDRSTRLEN] = {};
        if (a.ss_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
            ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            port = ntohs(v4->sin_port);
        } else if (a.ss_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
            ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            port = ntohs(v6->sin6_port);
        }
        ip = text;
    }

    int fd_;
    Clock::time_point deadline_;
    const std::atomic<int>& listener_;
    char buffer_[16 * 1024];
    size_t have_ = 0, used_ = 0;
};

// The connection this thread serves, and the deadline its body gets.
thread_local DeadlineStream* t_stream = nullptr;
thread_local std::chrono::milliseconds t_bodyDeadline{0};
} // namespace

void DeadlineServer::HeadersIn() {
    if (t_stream) t_stream->SetDeadline(Clock::now() + t_bodyDeadline);
}

void DeadlineServer::BodyIn() {
    if (t_stream) t_stream->SetDeadline(Clock::time_point::max());
}

void DeadlineServer::WidenBacklog(int connections) {
    const int sock = svr_sock_;
    if (sock != -1) ::listen(sock, connections);
}

bool DeadlineServer::process_and_close_socket(socket_t sock) {
    DeadlineStream stream(sock, Clock::now() + deadlines_.headers, svr_sock_);
    t_stream = &stream;
    t_bodyDeadline = deadlines_.body;
    bool closed = false;
    const bool ok = process_request(stream, true, closed, nullptr);
    t_stream = nullptr;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

void ConnectionPool::enqueue(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    ReapLocked();
    if (running_ >= max_threads_) {
        waiting_.push_back(std::move(fn));
        return;
    }
    ++running_;
    // The thread takes this lock before it marks itself done, so it is stored by then.
    auto worker = workers_.emplace(workers_.end());
    worker->thread = std::thread([this, worker, fn = std::move(fn)]() mutable { Serve(worker, std::move(fn)); });
}

void ConnectionPool::Serve(std::list<Worker>::iterator worker, std::function<void()> fn) {
    for (;;) {
        fn();
        std::lock_guard<std::mutex> lock(mutex_);
        if (waiting_.empty()) {
            --running_;
            worker->done = true;
            changed_.notify_all();
            return;
        }
        fn = std::move(waiting_.front());
        waiting_.pop_front();
    }
}

void ConnectionPool::ReapLocked() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (!it->done) {
            ++it;
            continue;
        }
        it->thread.join();
        it = workers_.erase(it);
    }
}

void ConnectionPool::shutdown() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return running_ == 0; });
    ReapLocked();
}

} // namespace testserver
