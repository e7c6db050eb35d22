// Sections:
//   Budget      the memory of the bodies in flight
//   Reader      the event loop that reads every request: head, body (plain or chunked), spooling
//   Replay      the stream a route's thread answers on
//   Server      the accept loop's hand-over, the threads that answer
#include "testserver/Connections.h"

#include <arpa/inet.h>
#include <fcntl.h>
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
#include <unordered_map>
#include <vector>

namespace testserver {

namespace {
using Clock = std::chrono::steady_clock;
constexpr std::size_t kMaxHead = 64 * 1024;     // request line and headers
constexpr std::size_t kMaxLine = 4096;          // a chunk's size line or a trailer line
constexpr std::chrono::seconds kLinger{2};      // reading on after a refusal, so that it is seen
constexpr std::chrono::milliseconds kTick{100}; // how often the deadlines are looked at
constexpr int kQuietMs = 5000;                  // the longest a client may leave an answer unread

bool SameText(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Trim(const std::string& text) {
    std::size_t start = 0, end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(start, end - start);
}

void SetBlocking(int fd, bool blocking) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags >= 0) ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------- Budget

bool MemoryBudget::Take(std::size_t bytes) {
    std::size_t used = used_.load();
    do {
        if (bytes > limit_ || used > limit_ - bytes) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes));
    return true;
}

Gathered::~Gathered() {
    budget_->Give(charged_);
    DropSpool();
    if (fd >= 0) ::close(fd);
}

void Gathered::DropSpool() {
    if (!spool_path.empty()) ::unlink(spool_path.c_str());
    spool_path.clear();
}

bool Gathered::Charge(std::size_t bytes) {
    if (!budget_->Take(bytes)) return false;
    charged_ += bytes;
    return true;
}

// ---------------------------------------------------------------------------------------- Reader

class Reader {
public:
    using Done = std::function<void(std::unique_ptr<Gathered>)>;
    Reader(const Intake& intake, std::shared_ptr<MemoryBudget> budget, Done done);
    ~Reader() { Stop(); }
    // Takes the socket over; it is read from the loop's thread.
    void Add(int fd);
    // Every connection still being read is closed.
    void Stop();

private:
    enum class Stage { kHead, kBody, kChunkSize, kChunkData, kChunkEnd, kTrailer, kLinger };
    // Where the first "text" field of a spooled endpoint's body is: not reached yet (its name being
    // read, or another field's), being spooled, or past.
    enum class Field { kName, kOther, kSpool, kPast };
    enum class Fed { kOk, kTooLarge, kNoMemory, kFailed };
    struct Connection {
        std::unique_ptr<Gathered> request;
        Clock::time_point deadline;
        Stage stage = Stage::kHead;
        std::string line; // the head so far, or a chunk's line
        unsigned long long left = 0;
        std::size_t received = 0;
        bool spooling = false;
        Field field = Field::kName;
        std::string name;
        int spool_fd = -1;
        ~Connection() {
            if (spool_fd >= 0) ::close(spool_fd);
        }
    };

    void Loop();
    void Read(int fd, Connection& c);
    // False when the connection is done with (answered, refused or closed).
    bool Head(int fd, Connection& c, const char* data, std::size_t n);
    bool Body(int fd, Connection& c, const char* data, std::size_t n);
    Fed Feed(Connection& c, const char* data, std::size_t n);
    bool Append(Connection& c, const char* data, std::size_t n);
    bool StartSpool(Connection& c);
    void Complete(int fd, Connection& c);
    // Answers with a bare status and reads on for a moment, so that the client sees it.
    void Refuse(int fd, Connection& c, int status);
    void Close(int fd);
    void Register(int fd);

    Intake intake_;
    std::shared_ptr<MemoryBudget> budget_;
    Done done_;
    std::size_t max_connections_;
    int epoll_ = -1, wake_ = -1;
    std::mutex mutex_;
    std::vector<int> added_;
    bool stopping_ = false;
    std::unordered_map<int, std::unique_ptr<Connection>> connections_;
    std::atomic<unsigned long long> spools_{0};
    char buffer_[64 * 1024];
    std::thread thread_;
};

Reader::Reader(const Intake& intake, std::shared_ptr<MemoryBudget> budget, Done done)
    : intake_(intake), budget_(std::move(budget)), done_(std::move(done)) {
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
        added_.push_back(fd);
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
    auto c = std::make_unique<Connection>();
    c->request = std::make_unique<Gathered>(fd, budget_);
    c->deadline = Clock::now() + intake_.deadlines.headers;
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = fd;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e) != 0) return; // the request closes it
    connections_.emplace(fd, std::move(c));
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
            std::vector<int> late;
            for (const auto& [fd, c] : connections_)
                if (now >= c->deadline) late.push_back(fd);
            for (int fd : late) Close(fd);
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
    connections_.erase(fd); // the request closes the socket and removes its spool file
}

void Reader::Read(int fd, Connection& c) {
    const ssize_t n = ::recv(fd, buffer_, sizeof buffer_, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) return Close(fd);
    if (c.stage == Stage::kLinger) return;
    if (c.stage == Stage::kHead)
        Head(fd, c, buffer_, static_cast<std::size_t>(n));
    else
        Body(fd, c, buffer_, static_cast<std::size_t>(n));
}

bool Reader::Head(int fd, Connection& c, const char* data, std::size_t n) {
    const std::size_t before = c.line.size();
    c.line.append(data, n);
    const std::size_t end = c.line.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
    if (end == std::string::npos) {
        if (c.line.size() > kMaxHead) Refuse(fd, c, 431);
        return c.line.size() <= kMaxHead;
    }
    if (end > kMaxHead) {
        Refuse(fd, c, 431);
        return false;
    }
    const std::string rest = c.line.substr(end + 4);
    const std::string head = c.line.substr(0, end + 2);
    c.line.clear();
    // The request line, then the headers; the body's framing is taken out and given again at the end.
    std::size_t at = head.find("\r\n");
    const std::string first = head.substr(0, at);
    const std::size_t space1 = first.find(' '), space2 = first.rfind(' ');
    if (space1 == std::string::npos || space2 == space1) {
        Refuse(fd, c, 400);
        return false;
    }
    const std::string method = first.substr(0, space1);
    const std::string target = first.substr(space1 + 1, space2 - space1 - 1);
    std::string kept = first + "\r\n";
    bool chunked = false, has_length = false, expect = false;
    unsigned long long length = 0;
    for (at += 2; at < head.size();) {
        const std::size_t next = head.find("\r\n", at);
        const std::string line = head.substr(at, next - at);
        at = next + 2;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            Refuse(fd, c, 400);
            return false;
        }
        const std::string name = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
        if (SameText(name, "content-length")) {
            char* stop = nullptr;
            errno = 0;
            const unsigned long long given = std::strtoull(value.c_str(), &stop, 10);
            const bool digits = !value.empty() && std::all_of(value.begin(), value.end(), [](char d) {
                return std::isdigit(static_cast<unsigned char>(d)) != 0;
            });
            if (!digits || *stop != '\0' || (has_length && given != length)) {
                Refuse(fd, c, 400);
                return false;
            }
            if (errno == ERANGE) {
                Refuse(fd, c, 413);
                return false;
            }
            has_length = true;
            length = given;
        } else if (SameText(name, "transfer-encoding")) {
            if (!SameText(value, "chunked")) {
                Refuse(fd, c, 501);
                return false;
            }
            chunked = true;
        } else if (SameText(name, "content-encoding")) {
            // The routes take a body as it was sent.
            if (!SameText(value, "identity")) {
                Refuse(fd, c, 415);
                return false;
            }
        } else if (SameText(name, "expect")) {
            if (!SameText(value, "100-continue")) {
                Refuse(fd, c, 417);
                return false;
            }
            expect = true;
        } else {
            kept += line + "\r\n";
        }
    }
    if (chunked && has_length) {
        Refuse(fd, c, 400);
        return false;
    }
    if (length > intake_.max_body) {
        Refuse(fd, c, 413); // answered unread
        return false;
    }
    c.request->head = kept;
    c.spooling = method == "POST" && !intake_.spool_folder.empty() &&
                 target.substr(0, target.find('?')) == intake_.spool_endpoint;
    // Only address space: the pages are charged and touched as the bytes arrive.
    if (!c.spooling && length > 0) c.request->body.reserve(static_cast<std::size_t>(length));
    if (expect && (chunked || length > 0)) {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        (void)!::send(fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
    }
    c.deadline = Clock::now() + intake_.deadlines.body;
    c.stage = chunked ? Stage::kChunkSize : Stage::kBody;
    c.left = length;
    if (!chunked && length == 0) {
        Complete(fd, c);
        return false;
    }
    return rest.empty() || Body(fd, c, rest.data(), rest.size());
}

bool Reader::Body(int fd, Connection& c, const char* data, std::size_t n) {
    auto fed = [&](Fed result) {
        if (result == Fed::kOk) return true;
        Refuse(fd, c, result == Fed::kTooLarge ? 413 : result == Fed::kNoMemory ? 503 : 500);
        return false;
    };
    // A line of the chunked framing, read up to its "\n"; false when it grows too long.
    auto line = [&](std::size_t& i, bool& whole) {
        const char* newline = static_cast<const char*>(std::memchr(data + i, '\n', n - i));
        const std::size_t take = newline ? static_cast<std::size_t>(newline - (data + i)) : n - i;
        c.line.append(data + i, take);
        i += take + (newline ? 1 : 0);
        whole = newline != nullptr;
        if (whole && !c.line.empty() && c.line.back() == '\r') c.line.pop_back();
        return c.line.size() <= kMaxLine;
    };
    std::size_t i = 0;
    while (i < n) {
        bool whole = false;
        switch (c.stage) {
            case Stage::kBody: {
                const std::size_t take = static_cast<std::size_t>(std::min<unsigned long long>(c.left, n - i));
                if (!fed(Feed(c, data + i, take))) return false;
                i += take;
                c.left -= take;
                if (c.left == 0) {
                    Complete(fd, c); // bytes past the body are not read: one request a connection
                    return false;
                }
                break;
            }
            case Stage::kChunkSize: {
                if (!line(i, whole)) return fed(Fed::kTooLarge);
                if (!whole) break;
                const std::string size = Trim(c.line.substr(0, c.line.find(';')));
                c.line.clear();
                if (size.empty() || size.size() > 15 || !std::all_of(size.begin(), size.end(), [](char h) {
                        return std::isxdigit(static_cast<unsigned char>(h));
                    })) {
                    Refuse(fd, c, 400);
                    return false;
                }
                c.left = std::strtoull(size.c_str(), nullptr, 16);
                if (c.left > intake_.max_body) return fed(Fed::kTooLarge);
                c.stage = c.left == 0 ? Stage::kTrailer : Stage::kChunkData;
                break;
            }
            case Stage::kChunkData: {
                const std::size_t take = static_cast<std::size_t>(std::min<unsigned long long>(c.left, n - i));
                if (!fed(Feed(c, data + i, take))) return false;
                i += take;
                c.left -= take;
                if (c.left == 0) c.stage = Stage::kChunkEnd;
                break;
            }
            case Stage::kChunkEnd:
                if (!line(i, whole)) return fed(Fed::kTooLarge);
                if (!whole) break;
                if (!c.line.empty()) {
                    Refuse(fd, c, 400);
                    return false;
                }
                c.stage = Stage::kChunkSize;
                break;
            case Stage::kTrailer:
                if (!line(i, whole)) return fed(Fed::kTooLarge);
                if (!whole) break;
                if (c.line.empty()) {
                    Complete(fd, c);
                    return false;
                }
                c.line.clear(); // trailers are not kept
                break;
            case Stage::kHead:
            case Stage::kLinger:
                return false;
        }
    }
    return true;
}

bool Reader::Append(Connection& c, const char* data, std::size_t n) {
    if (!c.request->Charge(n)) return false;
    c.request->body.append(data, n);
    return true;
}

bool Reader::StartSpool(Connection& c) {
    const std::string path =
        intake_.spool_folder + "/" + std::to_string(::getpid()) + "-" + std::to_string(spools_.fetch_add(1)) + ".spool";
    c.spool_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (c.spool_fd < 0) return false;
    c.request->spool_path = path;
    c.request->spool_field = "text";
    c.request->spool_at = c.request->body.size();
    return true;
}

Reader::Fed Reader::Feed(Connection& c, const char* data, std::size_t n) {
    if (n > intake_.max_body - c.received) return Fed::kTooLarge;
    c.received += n;
    if (!c.spooling || c.field == Field::kPast) return Append(c, data, n) ? Fed::kOk : Fed::kNoMemory;
    std::size_t i = 0;
    while (i < n) {
        if (c.field == Field::kPast) return Append(c, data + i, n - i) ? Fed::kOk : Fed::kNoMemory;
        if (c.field == Field::kName) {
            const char ch = data[i++];
            if (!Append(c, &ch, 1)) return Fed::kNoMemory;
            if (ch == '&') {
                // A "text" without "=" is the first such field, with an empty value: nothing to spool.
                if (c.name == "text") c.field = Field::kPast;
                c.name.clear();
            } else if (ch == '=') {
                if (c.name != "text") {
                    c.field = Field::kOther;
                } else {
                    if (!StartSpool(c)) return Fed::kFailed;
                    c.field = Field::kSpool;
                }
            } else {
                c.name += ch;
                if (c.name.size() > 4) c.field = Field::kOther;
            }
            continue;
        }
        // Up to the field's end, "&", which goes to memory.
        const char* amp = static_cast<const char*>(std::memchr(data + i, '&', n - i));
        const std::size_t span = amp ? static_cast<std::size_t>(amp - (data + i)) : n - i;
        if (c.field == Field::kSpool) {
            if (!WriteAll(c.spool_fd, data + i, span)) return Fed::kFailed;
        } else if (!Append(c, data + i, span)) {
            return Fed::kNoMemory;
        }
        i += span;
        if (!amp) break;
        if (!Append(c, "&", 1)) return Fed::kNoMemory;
        ++i;
        if (c.field == Field::kSpool) {
            ::close(c.spool_fd);
            c.spool_fd = -1;
            c.field = Field::kPast;
        } else {
            c.field = Field::kName;
            c.name.clear();
        }
    }
    return Fed::kOk;
}

void Reader::Complete(int fd, Connection& c) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    if (c.spool_fd >= 0) {
        ::close(c.spool_fd);
        c.spool_fd = -1;
    }
    std::unique_ptr<Gathered> request = std::move(c.request);
    request->head += "Content-Length: " + std::to_string(request->body.size()) + "\r\n\r\n";
    SetBlocking(fd, true);
    connections_.erase(fd);
    done_(std::move(request));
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
    c.stage = Stage::kLinger;
    c.deadline = Clock::now() + kLinger;
    c.request->body = std::string();
    if (c.spool_fd >= 0) {
        ::close(c.spool_fd);
        c.spool_fd = -1;
    }
}

// ---------------------------------------------------------------------------------------- Replay

namespace {
// The stream of one gathered request: its head and body from memory, the answer to the socket.
class ReplayStream final : public httplib::Stream {
public:
    explicit ReplayStream(Gathered& request) : r_(request) {}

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
    ssize_t write(const char* ptr, size_t size) override {
        if (!Writable()) return -1;
        ssize_t n;
        do n = ::send(r_.fd, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
    socket_t socket() const override { return r_.fd; }

private:
    bool Writable() const {
        pollfd p{r_.fd, POLLOUT, 0};
        int ready;
        do ready = ::poll(&p, 1, kQuietMs);
        while (ready < 0 && errno == EINTR);
        return ready > 0 && (p.revents & POLLOUT);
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
    std::size_t at_ = 0;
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
    : intake_(std::move(intake)), budget_(std::make_shared<MemoryBudget>(intake_.memory)) {
    new_task_queue = [this] { return new InlineQueue(*this); };
}

DeadlineServer::~DeadlineServer() {
    Drain();
}

Gathered* DeadlineServer::Current() {
    return t_current;
}

void DeadlineServer::WidenBacklog(int connections) {
    const int sock = svr_sock_;
    if (sock != -1) ::listen(sock, connections);
}

bool DeadlineServer::process_and_close_socket(socket_t sock) {
    std::lock_guard<std::mutex> lock(reader_mutex_);
    if (!reader_) {
        pool_ = std::make_unique<ConnectionPool>();
        reader_ = std::make_unique<Reader>(intake_, budget_,
                                           [this](std::unique_ptr<Gathered> request) { Answer(std::move(request)); });
    }
    reader_->Add(sock);
    return true;
}

void DeadlineServer::Answer(std::unique_ptr<Gathered> request) {
    std::shared_ptr<Gathered> shared(std::move(request));
    pool_->enqueue([this, shared] {
        ReplayStream stream(*shared);
        t_current = shared.get();
        bool closed = false;
        process_request(stream, true, closed, nullptr);
        t_current = nullptr;
        ::shutdown(shared->fd, SHUT_RDWR);
    });
}

void DeadlineServer::Drain() {
    std::lock_guard<std::mutex> lock(reader_mutex_);
    if (reader_) reader_->Stop(); // no request is handed on after this
    reader_.reset();
    if (pool_) pool_->shutdown();
    pool_.reset();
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
