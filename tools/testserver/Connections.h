// The connections of the test server: a thread of its own for each (up to a cap), so that a slow
// client holds up nobody else, and the deadlines of a request, so that it cannot hold its thread
// for ever: its headers must have arrived within one, its body within another after them. A
// connection past its deadline, and every connection when the server stops, is shut down.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace testserver {

struct Deadlines {
    std::chrono::milliseconds headers{10000};
    std::chrono::milliseconds body{60000};
};

// What the routes tell about a request's progress, by the client's port: its headers are in (the
// body deadline starts), its body is in (no deadline is left).
class RequestProgress {
public:
    void HeadersIn(int remote_port);
    void BodyIn(int remote_port);
    enum class Phase { kHeaders, kBody, kDone };
    // The phase of the connection from that port and, for kBody, when its headers were in.
    Phase Of(int remote_port, std::chrono::steady_clock::time_point& since);
    void Forget(int remote_port);

private:
    std::mutex mutex_;
    std::map<int, std::pair<Phase, std::chrono::steady_clock::time_point>> phases_;
};

class ConnectionPool : public httplib::TaskQueue {
public:
    // `host` and `port`: where the server listens (its connections are told by their local address).
    ConnectionPool(std::string host, int port, Deadlines deadlines, RequestProgress& progress,
                   std::size_t max_threads = 512);
    ~ConnectionPool() override;
    void enqueue(std::function<void()> fn) override;
    // Shuts down every connection still open and waits for their threads.
    void shutdown() override;

private:
    struct Worker {
        std::thread thread;
        bool done = false;
    };
    void Serve(std::list<Worker>::iterator worker, std::function<void()> fn);
    // Joins the threads that have ended.
    void Reap();
    void Watch();
    // Shuts down the connections past their deadline (all of them once closing).
    void Sweep(bool all);

    std::string host_;
    int port_;
    Deadlines deadlines_;
    RequestProgress& progress_;
    std::size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> waiting_;
    std::list<Worker> workers_;
    std::size_t running_ = 0;
    bool closing_ = false;
    // Connections by (descriptor, socket inode): when first seen, and the client's port.
    std::map<std::pair<int, unsigned long>, std::pair<std::chrono::steady_clock::time_point, int>> seen_;
    std::thread watcher_;
};

} // namespace testserver
