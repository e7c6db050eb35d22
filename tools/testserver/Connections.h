// The connections of the test server. One thread reads every request as it arrives (an event loop
// over all the sockets), so that a slow client costs a socket and never a thread; only a request
// that is wholly in goes to a thread, which answers it. Each request is bounded: its headers must be
// in within one deadline and its body within the other after them, its body within the largest
// size, and the bodies held in memory by every request in flight within one budget (beyond it a
// request is answered 503). The upload's file text is not held at all: it is written to a spool
// file as it arrives, within the spool's quota, which the upload then moves into place. Memory the
// system refuses (an address-space limit) is answered 503 too, and the server goes on. One request
// a connection; a connection also stops reading at the server's stop (an answer already made is
// still written).
#pragma once

#include "testserver/Requests.h"

#include <httplib.h>

#include <algorithm>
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
#include <unordered_map>

namespace testserver {

class ConnectionPool;
class Reader;

// The answer threads that long answers hold (a file or a large body written as its client reads
// it): at most three quarters of the threads there can be, and an eighth for one key (an account,
// a file), so that the rest are always free for the short requests, a sign-in among them,
// whatever such readers do. The threads there can be are the pool's `capacity`, which falls when
// the system refuses a thread (an address-space limit): the long answers then past their share end.
class AnswerShares {
public:
    explicit AnswerShares(std::shared_ptr<std::atomic<std::size_t>> capacity) : capacity_(std::move(capacity)) {}
    // A hold on one thread for `key`, given back when its last copy goes; null when `key` or all
    // the long answers have their share.
    std::shared_ptr<void> Hold(const std::string& key);
    // True when the answers of `key`, or all of them, hold more than their share now.
    bool Over(const std::string& key) const;
    std::size_t Held() const;

private:
    void Give(const std::string& key);
    std::size_t Total() const { return std::max<std::size_t>(1, capacity_->load() * 3 / 4); }
    std::size_t Each() const { return std::max<std::size_t>(1, capacity_->load() / 8); }
    std::shared_ptr<std::atomic<std::size_t>> capacity_;
    mutable std::mutex mutex_;
    std::size_t held_ = 0;
    std::unordered_map<std::string, std::size_t> keys_;
};

class DeadlineServer : public httplib::Server {
public:
    explicit DeadlineServer(Intake intake);
    ~DeadlineServer() override;
    // The request the calling route's thread answers (nothing outside a route).
    static Gathered* Current();
    // A hold on one of the long answers' threads for `key`, to be kept while the calling route's
    // answer is written; null when `key` has its share (outside a route, a hold on nothing).
    static std::shared_ptr<void> HoldAnswer(const std::string& key);
    const AnswerShares& Shares() const { return *shares_; }
    // Once bound: room for this many connections waiting to be accepted (the library asks for 5,
    // and a burst of clients past that is dropped).
    void WidenBacklog(int connections);
    const MemoryBudget& Budget() const { return *budget_; }
    const SpoolQuota& Spool() const { return *quota_; }

private:
    friend class InlineQueue;
    // Called by the library's accept loop: the socket goes to the reader, at once.
    bool process_and_close_socket(socket_t sock) override;
    void Answer(std::unique_ptr<Gathered> request);
    // The accept loop has ended: the reader stops and every answer in progress ends.
    void Drain();

    Intake intake_;
    std::shared_ptr<MemoryBudget> budget_;
    std::shared_ptr<SpoolQuota> quota_;
    std::shared_ptr<std::atomic<std::size_t>> capacity_;
    std::shared_ptr<AnswerShares> shares_;
    std::unique_ptr<ConnectionPool> pool_;
    std::unique_ptr<Reader> reader_;
    std::mutex reader_mutex_;
};

class ConnectionPool {
public:
    // `capacity`, when given, is kept at the threads there can be: `max_threads`, or as many as
    // ran when the system refused one more.
    explicit ConnectionPool(std::size_t max_threads = 512, std::shared_ptr<std::atomic<std::size_t>> capacity = nullptr)
        : max_threads_(max_threads), capacity_(std::move(capacity)) {}
    ~ConnectionPool() { shutdown(); }
    // False, with `fn` not taken, when no thread runs and none can be made (the system refuses one):
    // nothing would ever run it.
    bool enqueue(std::function<void()>& fn);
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
    std::shared_ptr<std::atomic<std::size_t>> capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> waiting_;
    std::list<Worker> workers_;
    std::size_t running_ = 0;
};

} // namespace testserver
