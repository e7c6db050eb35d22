// The connections of the test server. One thread reads every request as it arrives (an event loop
// over all the sockets), so that a slow client costs a socket and never a thread; only a request
// that is wholly in goes to a thread, which answers it. Each request is bounded: its headers must be
// in within one deadline and its body within the other after them, its body within the largest
// size, and the bodies held in memory by every request in flight within one budget (beyond it a
// request is answered 503). The upload's file text is not held at all: it is written to a spool
// file as it arrives, which the upload then moves into place. One request a connection; a
// connection also stops reading at the server's stop (an answer already made is still written).
#pragma once

#include "testserver/Deadlines.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace testserver {

// What the request reader is bounded by.
struct Intake {
    Deadlines deadlines;
    std::size_t max_body = std::size_t{64} << 20;
    std::size_t memory = std::size_t{256} << 20; // all bodies in memory at once
    // The endpoint whose first "text" field is spooled, and the folder of the spool files.
    std::string spool_endpoint = "/php/sync.php";
    std::string spool_folder;
};

// The bytes in memory charged to the budget of all requests in flight.
class MemoryBudget {
public:
    explicit MemoryBudget(std::size_t limit) : limit_(limit) {}
    // False, with nothing taken, when `bytes` more would pass the limit.
    bool Take(std::size_t bytes);
    void Give(std::size_t bytes) { used_ -= bytes; }
    std::size_t Used() const { return used_.load(); }

private:
    const std::size_t limit_;
    std::atomic<std::size_t> used_{0};
};

// One request wholly read: its head as handed on (the request line and the headers, with the body's
// length as it is held here), the body in memory, and the spooled field's value in a file.
struct Gathered {
    Gathered(int socket, std::shared_ptr<MemoryBudget> budget) : fd(socket), budget_(std::move(budget)) {}
    ~Gathered();
    Gathered(const Gathered&) = delete;
    Gathered& operator=(const Gathered&) = delete;
    // Removes the spool file, unless it was moved away.
    void DropSpool();
    // Charges `bytes` more of memory; false when the budget has no room.
    bool Charge(std::size_t bytes);

    int fd;
    std::string head, body;
    // Not empty when a field's value went to this file (removed with the request unless moved):
    // the field's name and where its value belongs in `body`.
    std::string spool_path, spool_field;
    std::size_t spool_at = 0;

private:
    std::shared_ptr<MemoryBudget> budget_;
    std::size_t charged_ = 0;
};

class ConnectionPool;
class Reader;

class DeadlineServer : public httplib::Server {
public:
    explicit DeadlineServer(Intake intake);
    ~DeadlineServer() override;
    // The request the calling route's thread answers (nothing outside a route).
    static Gathered* Current();
    // Once bound: room for this many connections waiting to be accepted (the library asks for 5,
    // and a burst of clients past that is dropped).
    void WidenBacklog(int connections);
    const MemoryBudget& Budget() const { return *budget_; }

private:
    friend class InlineQueue;
    // Called by the library's accept loop: the socket goes to the reader, at once.
    bool process_and_close_socket(socket_t sock) override;
    void Answer(std::unique_ptr<Gathered> request);
    // The accept loop has ended: the reader stops and every answer in progress ends.
    void Drain();

    Intake intake_;
    std::shared_ptr<MemoryBudget> budget_;
    std::unique_ptr<ConnectionPool> pool_;
    std::unique_ptr<Reader> reader_;
    std::mutex reader_mutex_;
};

class ConnectionPool {
public:
    explicit ConnectionPool(std::size_t max_threads = 512) : max_threads_(max_threads) {}
    ~ConnectionPool() { shutdown(); }
    void enqueue(std::function<void()> fn);
    // Waits for every job's thread.
    void shutdown();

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
