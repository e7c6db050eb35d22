// The connections of the test server: each served on a thread of its own (up to a cap), so that a
// slow client holds up nobody else, one request a connection, under the deadlines of a request: its
// headers must be in within one, and its body within the other after them, or the connection is
// dropped. A connection also stops reading at the server's stop (an answer already made is still
// written), whatever its client does.
#pragma once

#include "testserver/Deadlines.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace testserver {

class DeadlineServer : public httplib::Server {
public:
    explicit DeadlineServer(Deadlines deadlines) : deadlines_(deadlines) {}
    // Called by the routes on the connection's thread: the headers are in (the body deadline starts
    // now), the body is in (no deadline is left but the read time-out).
    static void HeadersIn();
    static void BodyIn();
    // Once bound: room for this many connections waiting to be accepted (the library asks for 5,
    // and a burst of clients past that is dropped).
    void WidenBacklog(int connections);

private:
    bool process_and_close_socket(socket_t sock) override;
    Deadlines deadlines_;
};

class ConnectionPool : public httplib::TaskQueue {
public:
    explicit ConnectionPool(std::size_t max_threads = 512) : max_threads_(max_threads) {}
    ~ConnectionPool() override { shutdown(); }
    void enqueue(std::function<void()> fn) override;
    // Waits for every connection's thread (they end soon after the server stops).
    void shutdown() override;

private:
    struct Worker {
        std::thread thread;
        bool done = false;
    };
    void Serve(std::list<Worker>::iterator worker, std::function<void()> fn);
    // Joins the threads that have ended (under mutex_; they only have their exit left).
    void ReapLocked();

    std::size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> waiting_;
    std::list<Worker> workers_;
    std::size_t running_ = 0;
};

} // namespace testserver
