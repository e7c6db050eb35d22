// Sections:
//   Reader      the event loop that reads every request, under its deadlines
//   Replay      the stream a route's thread answers on
//   Server      the accept loop's hand-over, the threads that answer
#include "testserver/Connections.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace testserver {

namespace {
using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kLinger{2};      // reading on after a refusal, so that it is seen
constexpr std::chrono::milliseconds kTick{100}; // how often the deadlines are looked at

void SetBlocking(int fd, bool blocking) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags >= 0) ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

} // namespace

// ---------------------------------------------------------------------------------------- Reader

class Reader {
public:
    using Done = std::function<void(std::unique_ptr<Gathered>)>;
    Reader(const Intake& intake, std::shared_ptr<MemoryBudget> budget, std::shared_ptr<SpoolQuota> quota, Done done);
    ~Reader() { Stop(); }
    // Takes the socket over; it is read from the loop's thread.
    void Add(int fd);
    // Every connection still being read is closed.
    void Stop();

private:
    struct Connection {
        std::unique_ptr<RequestParser> parser;
        Clock::time_point deadline;
        bool lingering = false;
    };

    void Loop();
    void Read(int fd, Connection& c);
    void Complete(int fd, Connection& c);
    // Answers with a bare status and reads on for a moment, so that the client sees it.
    void Refuse(int fd, Connection& c, int status);
    void Close(int fd);
    void Register(int fd);

    Intake intake_;
    std::shared_ptr<MemoryBudget> budget_;
    std::shared_ptr<SpoolQuota> quota_;
    Done done_;
    std::size_t max_connections_;
    int epoll_ = -1, wake_ = -1;
    std::mutex mutex_;
    std::vector<int> added_;
    bool stopping_ = false;
    std::unordered_map<int, std::unique_ptr<Connection>> connections_;
    char buffer_[64 * 1024];
    std::thread thread_;
};

Reader::Reader(const Intake& intake, std::shared_ptr<MemoryBudget> budget, std::shared_ptr<SpoolQuota> quota, Done done)
    : intake_(intake), budget_(std::move(budget)), quota_(std::move(quota)), done_(std::move(done)) {
    // Every connection is a descriptor: room is left for the files and the threads' sockets.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const rlim_t room = files.rlim_cur > 1024 ? files.rlim_cur - 512 : files.rlim_cur / 2;
    max_connections_ = static_cast<std::size_t>(std::min<rlim_t>(room, 100000));
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = wake_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &e);
    thread_ = std::thread([this] { Loop(); });
}

void Reader::Add(int fd) {
    SetBlocking(fd, false);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        try {
            added_.push_back(fd);
        } catch (const std::bad_alloc&) {
            ::close(fd); // dropped, as a full backlog would drop it
            return;
        }
    }
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
}

void Reader::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    if (epoll_ >= 0) ::close(epoll_);
    if (wake_ >= 0) ::close(wake_);
    epoll_ = wake_ = -1;
}

void Reader::Register(int fd) {
    if (connections_.size() >= max_connections_) {
        ::close(fd); // no descriptor left for it: dropped as a full backlog would drop it
        return;
    }
    // Each step that allocates may meet an address-space limit: the connection is then dropped, its
    // socket closed once, by whatever holds it.
    std::unique_ptr<Gathered> request;
    try {
        request = std::make_unique<Gathered>(fd, budget_, quota_);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return;
    }
    try {
        auto c = std::make_unique<Connection>();
        c->parser = std::make_unique<RequestParser>(intake_, std::move(request));
        c->deadline = Clock::now() + intake_.deadlines.headers;
        connections_.emplace(fd, std::move(c));
    } catch (const std::bad_alloc&) {
        return;
    }
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = fd;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e) != 0) connections_.erase(fd); // the request closes it
}

void Reader::Loop() {
    epoll_event events[256];
    auto scanned = Clock::now();
    for (;;) {
        const int n = ::epoll_wait(epoll_, events, 256, static_cast<int>(kTick.count()));
        std::vector<int> added;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) break;
            added.swap(added_);
        }
        for (int fd : added) Register(fd);
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wake_) {
                std::uint64_t count;
                (void)!::read(wake_, &count, sizeof count);
                continue;
            }
            auto it = connections_.find(fd);
            if (it != connections_.end()) Read(fd, *it->second);
        }
        const auto now = Clock::now();
        if (now - scanned >= kTick) {
            scanned = now;
            // Closed as they are passed (nothing is allocated for the scan).
            for (auto it = connections_.begin(); it != connections_.end();) {
                const int fd = it->first;
                const bool late = now >= it->second->deadline;
                ++it;
                if (late) Close(fd);
            }
        }
    }
    std::vector<int> all;
    for (const auto& entry : connections_) all.push_back(entry.first);
    for (int fd : all) Close(fd);
    std::lock_guard<std::mutex> lock(mutex_);
    for (int fd : added_) ::close(fd);
    added_.clear();
}

void Reader::Close(int fd) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    connections_.erase(fd); // the parser's request closes the socket and removes its spool file
}

void Reader::Read(int fd, Connection& c) {
    const ssize_t n = ::recv(fd, buffer_, sizeof buffer_, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) return Close(fd);
    if (c.lingering) return;
    const bool headIn = c.parser->HeadIn();
    RequestParser::Step step;
    try {
        step = c.parser->Feed(buffer_, static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        // The system refused memory the budget allowed (an address-space limit): this request is
        // answered as one past the budget, and the others go on.
        return Refuse(fd, c, 503);
    }
    if (!headIn && c.parser->HeadIn()) c.deadline = Clock::now() + intake_.deadlines.body;
    if (c.parser->TakeContinue()) {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        (void)!::send(fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
    }
    if (step == RequestParser::Step::kDone) return Complete(fd, c);
    if (step == RequestParser::Step::kRefused) Refuse(fd, c, c.parser->Refusal());
}

void Reader::Complete(int fd, Connection& c) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    std::unique_ptr<Gathered> request = c.parser->Take();
    SetBlocking(fd, true);
    connections_.erase(fd);
    try {
        done_(std::move(request));
    } catch (const std::bad_alloc&) {
        // The request (moved or not) closes its socket as it goes.
    }
}

void Reader::Refuse(int fd, Connection& c, int status) {
    const char* reason = status == 400   ? "Bad Request"
                         : status == 413 ? "Payload Too Large"
                         : status == 415 ? "Unsupported Media Type"
                         : status == 417 ? "Expectation Failed"
                         : status == 431 ? "Request Header Fields Too Large"
                         : status == 501 ? "Not Implemented"
                         : status == 503 ? "Service Unavailable"
                                         : "Internal Server Error";
    const std::string answer =
        "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    (void)!::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    // What the client still sends is read and dropped for a moment: closing with unread bytes
    // would reset the connection before the answer is read.
    c.lingering = true;
    c.deadline = Clock::now() + kLinger;
}

// ---------------------------------------------------------------------------------------- Replay

namespace {
// The long answers' shares of the server whose request this thread answers, and the key of the
// thread its answer holds, if it holds one.
thread_local AnswerShares* t_shares = nullptr;
thread_local std::string t_hold_key;
thread_local bool t_holding = false;

// The stream of one gathered request: its head and body from memory, the answer to the socket.
class ReplayStream final : public httplib::Stream {
public:
    ReplayStream(Gathered& request, const Deadlines& deadlines) : r_(request), deadlines_(deadlines) {}

    bool is_readable() const override { return at_ < r_.head.size() + r_.body.size(); }
    bool is_writable() const override { return Writable(); }

    ssize_t read(char* ptr, size_t size) override {
        const std::string& from = at_ < r_.head.size() ? r_.head : r_.body;
        const std::size_t offset = at_ < r_.head.size() ? at_ : at_ - r_.head.size();
        if (offset >= from.size()) return 0;
        const std::size_t n = std::min(size, from.size() - offset);
        std::memcpy(ptr, from.data() + offset, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }
    // What fits now is sent (never waiting inside the send, where no deadline is looked at).
    ssize_t write(const char* ptr, size_t size) override {
        for (;;) {
            if (!Writable()) return -1;
            const ssize_t n = ::send(r_.fd, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                written_ += static_cast<std::size_t>(n);
                last_ = Clock::now();
                return n;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            return -1;
        }
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
    socket_t socket() const override { return r_.fd; }

private:
    // Waits for room to write: false once the client has left the answer unread for the quiet
    // time, or has taken less than the least rate over a window (the first window starts with the
    // first wait, so the time a route takes to make its answer does not count).
    bool Writable() const {
        const auto now = Clock::now();
        if (!started_) {
            started_ = true;
            last_ = now;
            window_end_ = now + deadlines_.window;
            window_from_ = written_;
        }
        for (;;) {
            // A long answer past its share (the threads there can be fell) ends.
            if (t_holding && t_shares && t_shares->Over(t_hold_key)) return false;
            const auto at = Clock::now();
            if (at >= window_end_) {
                const auto ms = static_cast<std::size_t>(deadlines_.window.count());
                if ((written_ - window_from_) * 1000 < deadlines_.min_rate * ms) return false;
                window_end_ = at + deadlines_.window;
                window_from_ = written_;
            }
            const auto quiet_end = last_ + deadlines_.quiet;
            if (at >= quiet_end) return false;
            const auto until = std::min(quiet_end, window_end_);
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - at).count() + 1;
            pollfd p{r_.fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(wait, 1000)));
            if (ready < 0 && errno != EINTR) return false;
            if (ready > 0) return (p.revents & POLLOUT) != 0;
        }
    }
    void Address(bool peer, std::string& ip, int& port) const {
        sockaddr_storage a{};
        socklen_t n = sizeof a;
        const int rc = peer ? ::getpeername(r_.fd, reinterpret_cast<sockaddr*>(&a), &n)
                            : ::getsockname(r_.fd, reinterpret_cast<sockaddr*>(&a), &n);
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

    Gathered& r_;
    const Deadlines& deadlines_;
    std::size_t at_ = 0;
    // The bytes written, those written when the window began, and when it ends; the last write.
    std::size_t written_ = 0;
    mutable std::size_t window_from_ = 0;
    mutable Clock::time_point window_end_, last_;
    mutable bool started_ = false;
};

thread_local Gathered* t_current = nullptr;
} // namespace

// ---------------------------------------------------------------------------------------- Server

// The library's task queue: each accepted socket is handed to the reader at once, and the end of
// the accept loop ends the reading and the answers.
class InlineQueue final : public httplib::TaskQueue {
public:
    explicit InlineQueue(DeadlineServer& server) : server_(server) {}
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override { server_.Drain(); }

private:
    DeadlineServer& server_;
};

DeadlineServer::DeadlineServer(Intake intake)
    : intake_(std::move(intake)),
      // A sixteenth of the budget is kept for small requests.
      budget_(std::make_shared<MemoryBudget>(intake_.memory, intake_.memory / 16)),
      quota_(std::make_shared<SpoolQuota>(intake_.spool_total, intake_.spool_account, intake_.spool_unchecked)),
      capacity_(std::make_shared<std::atomic<std::size_t>>(intake_.answer_threads)),
      shares_(std::make_shared<AnswerShares>(capacity_)) {
    new_task_queue = [this] { return new InlineQueue(*this); };
    // Blocks of this size and more are mapped each on its own and unmapped when freed: the
    // allocator's own threshold rises with every large block freed, and then holds bodies in its
    // heaps, which stay resident after a burst.
    static std::once_flag fixed;
    std::call_once(fixed, [] { ::mallopt(M_MMAP_THRESHOLD, 256 << 10); });
}

DeadlineServer::~DeadlineServer() {
    Drain();
}

Gathered* DeadlineServer::Current() {
    return t_current;
}

std::shared_ptr<void> DeadlineServer::HoldAnswer(const std::string& key) {
    if (!t_shares) return std::make_shared<int>(0);
    std::shared_ptr<void> hold = t_shares->Hold(key);
    if (hold) {
        t_hold_key = key;
        t_holding = true;
    }
    return hold;
}

std::shared_ptr<void> AnswerShares::Hold(const std::string& key) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t& mine = keys_[key];
        if (held_ >= Total() || mine >= Each()) {
            if (mine == 0) keys_.erase(key);
            return nullptr;
        }
        ++mine;
        ++held_;
    }
    // The deleter gives the thread back; a failed allocation of the hold gives it back at once.
    try {
        return std::shared_ptr<void>(static_cast<void*>(this), [this, key](void*) { Give(key); });
    } catch (...) {
        Give(key);
        return nullptr;
    }
}

void AnswerShares::Give(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    --held_;
    auto it = keys_.find(key);
    if (it != keys_.end() && --it->second == 0) keys_.erase(it);
}

bool AnswerShares::Over(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = keys_.find(key);
    return held_ > Total() || (it != keys_.end() && it->second > Each());
}

std::size_t AnswerShares::Held() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}

void DeadlineServer::WidenBacklog(int connections) {
    const int sock = svr_sock_;
    if (sock != -1) ::listen(sock, connections);
}

bool DeadlineServer::process_and_close_socket(socket_t sock) {
    std::lock_guard<std::mutex> lock(reader_mutex_);
    if (!reader_) {
        pool_ = std::make_unique<ConnectionPool>(intake_.answer_threads, capacity_);
        reader_ = std::make_unique<Reader>(intake_, budget_, quota_,
                                           [this](std::unique_ptr<Gathered> request) { Answer(std::move(request)); });
    }
    reader_->Add(sock);
    return true;
}

void DeadlineServer::Answer(std::unique_ptr<Gathered> request) {
    std::shared_ptr<Gathered> shared(std::move(request));
    std::function<void()> job = [this, shared] {
        ReplayStream stream(*shared, intake_.deadlines);
        t_current = shared.get();
        t_shares = shares_.get();
        bool closed = false;
        try {
            process_request(stream, true, closed, nullptr);
        } catch (const std::exception&) {
            // Writing the answer ran out of memory: the connection ends without it.
        }
        t_current = nullptr;
        t_shares = nullptr;
        t_holding = false;
        ::shutdown(shared->fd, SHUT_RDWR);
    };
    if (pool_->enqueue(job)) return;
    static const char kBusy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    (void)!::send(shared->fd, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL);
}

void DeadlineServer::Drain() {
    std::lock_guard<std::mutex> lock(reader_mutex_);
    if (reader_) reader_->Stop(); // no request is handed on after this
    reader_.reset();
    if (pool_) pool_->shutdown();
    pool_.reset();
}

bool ConnectionPool::enqueue(std::function<void()>& fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    ReapLocked();
    if (running_ < max_threads_) {
        // The thread takes this lock before it marks itself done, so it is stored by then.
        auto worker = workers_.emplace(workers_.end());
        try {
            worker->thread = std::thread([this, worker, job = fn]() mutable { Serve(worker, std::move(job)); });
            ++running_;
            if (capacity_ && running_ > capacity_->load()) capacity_->store(running_);
            fn = nullptr;
            return true;
        } catch (const std::system_error&) {
            // No thread to be had (their stacks past an address-space limit): the job waits for a
            // running one, if there is any, and the threads there can be are those that run.
            workers_.erase(worker);
            if (capacity_) capacity_->store(std::max<std::size_t>(1, running_));
        }
    }
    if (running_ == 0) return false;
    waiting_.push_back(std::move(fn));
    return true;
}

void ConnectionPool::Serve(std::list<Worker>::iterator worker, std::function<void()> fn) {
    for (;;) {
        fn();
        fn = nullptr; // the request it held (its memory, its socket) goes now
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
