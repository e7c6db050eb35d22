#include "testserver/Connections.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>

namespace testserver {

void RequestProgress::HeadersIn(int remote_port) {
    std::lock_guard<std::mutex> lock(mutex_);
    phases_[remote_port] = {Phase::kBody, std::chrono::steady_clock::now()};
}

void RequestProgress::BodyIn(int remote_port) {
    std::lock_guard<std::mutex> lock(mutex_);
    phases_[remote_port] = {Phase::kDone, std::chrono::steady_clock::now()};
}

RequestProgress::Phase RequestProgress::Of(int remote_port, std::chrono::steady_clock::time_point& since) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = phases_.find(remote_port);
    if (found == phases_.end()) return Phase::kHeaders;
    since = found->second.second;
    return found->second.first;
}

void RequestProgress::Forget(int remote_port) {
    std::lock_guard<std::mutex> lock(mutex_);
    phases_.erase(remote_port);
}

ConnectionPool::ConnectionPool(std::string host, int port, Deadlines deadlines, RequestProgress& progress,
                               std::size_t max_threads)
    : host_(std::move(host)), port_(port), deadlines_(deadlines), progress_(progress), max_threads_(max_threads) {
    watcher_ = std::thread([this] { Watch(); });
}

ConnectionPool::~ConnectionPool() {
    shutdown();
}

void ConnectionPool::enqueue(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_ >= max_threads_) {
        waiting_.push_back(std::move(fn));
        return;
    }
    ++running_;
    // The thread waits for this lock before it marks itself done, so it is stored before that.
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

void ConnectionPool::Reap() {
    std::list<Worker> ended;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            auto next = std::next(it);
            if (it->done) ended.splice(ended.end(), workers_, it);
            it = next;
        }
    }
    for (Worker& w : ended) w.thread.join();
}

void ConnectionPool::shutdown() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!watcher_.joinable()) return;
        closing_ = true;
        changed_.notify_all();
        // The watcher shuts the connections down until none is served any more.
        changed_.wait(lock, [this] { return running_ == 0; });
    }
    watcher_.join();
    Reap();
}

void ConnectionPool::Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const bool closing = closing_;
        if (closing && running_ == 0) return;
        lock.unlock();
        Sweep(closing);
        Reap();
        lock.lock();
        changed_.wait_for(lock, std::chrono::milliseconds(closing ? 10 : 100));
    }
}

namespace {
// The local and the peer address of a connected socket, as text and port.
bool Ends(int fd, std::string& local_host, int& local_port, int& peer_port) {
    sockaddr_storage local{}, peer{};
    socklen_t n = sizeof local, m = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &n) != 0) return false;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &m) != 0) return false;
    char text[INET6_ADDRSTRLEN] = {};
    if (local.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&local);
        inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        local_port = ntohs(a->sin_port);
        peer_port = ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
    } else if (local.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&local);
        inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        local_port = ntohs(a->sin6_port);
        peer_port = ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
    } else {
        return false;
    }
    local_host = text;
    return true;
}
} // namespace

void ConnectionPool::Sweep(bool all) {
    // The process's descriptors: the sockets whose local end is the server's address are its
    // connections (the listening socket has no peer).
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    const auto now = std::chrono::steady_clock::now();
    std::set<std::pair<int, unsigned long>> present;
    while (const dirent* e = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || fd == dirfd(dir)) continue;
        struct stat info {};
        if (fstat(static_cast<int>(fd), &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
        std::string local_host;
        int local_port = 0, peer_port = 0;
        if (!Ends(static_cast<int>(fd), local_host, local_port, peer_port)) continue;
        if (local_port != port_ || local_host != host_) continue;
        const std::pair<int, unsigned long> key{static_cast<int>(fd), static_cast<unsigned long>(info.st_ino)};
        present.insert(key);
        const auto first = seen_.emplace(key, std::make_pair(now, peer_port)).first->second.first;
        std::chrono::steady_clock::time_point since = first;
        bool over = all;
        switch (progress_.Of(peer_port, since)) {
            case RequestProgress::Phase::kHeaders:
                over = over || now - first > deadlines_.headers;
                break;
            case RequestProgress::Phase::kBody:
                over = over || now - since > deadlines_.body;
                break;
            case RequestProgress::Phase::kDone:
                break;
        }
        if (over) ::shutdown(static_cast<int>(fd), SHUT_RDWR);
    }
    closedir(dir);
    // A connection gone takes its request's progress with it, so that a later one from the same port
    // starts again at its headers.
    for (auto it = seen_.begin(); it != seen_.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        progress_.Forget(it->second.second);
        it = seen_.erase(it);
    }
}

} // namespace testserver
