// One request of the test server read from its connection's bytes as they arrive, apart from the
// sockets that bring them: the head (its body's framing taken out of it), the body, with an
// announced length or in chunks, held in memory under the budget of all requests in flight, and
// the upload's file text written to a spool file instead.
#pragma once

#include "testserver/Deadlines.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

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
// length as it is held here), the body in memory, and the spooled field's value in a file. It owns
// its socket (-1 for none), its charge to the budget and its spool file.
struct Gathered {
    Gathered(int socket, std::shared_ptr<MemoryBudget> budget) : fd(socket), budget_(std::move(budget)) {}
    ~Gathered();
    Gathered(const Gathered&) = delete;
    Gathered& operator=(const Gathered&) = delete;
    // Removes the spool file, unless it was moved away.
    void DropSpool();
    // Charges `bytes` more of memory; false when the budget has no room.
    bool Charge(std::size_t bytes);
    // Drops the body and gives its memory back.
    void DropBody();

    int fd;
    std::string head, body;
    // Not empty when a field's value went to this file: the field's name and where its value
    // belongs in `body`.
    std::string spool_path, spool_field;
    std::size_t spool_at = 0;

private:
    std::shared_ptr<MemoryBudget> budget_;
    std::size_t charged_ = 0;
};

class RequestParser {
public:
    enum class Step { kMore, kDone, kRefused };
    RequestParser(const Intake& intake, std::unique_ptr<Gathered> request);
    ~RequestParser();
    RequestParser(const RequestParser&) = delete;
    RequestParser& operator=(const RequestParser&) = delete;

    // Takes the next bytes of the connection. After kDone the bytes past the request are not taken
    // (one request a connection); after kDone or kRefused nothing more may be fed.
    Step Feed(const char* data, std::size_t n);
    // True once the head is in (the body's deadline applies from then on).
    bool HeadIn() const { return stage_ != Stage::kHead; }
    // True once, when the client waits for "100 Continue" before it sends the body.
    bool TakeContinue() {
        const bool wanted = continue_;
        continue_ = false;
        return wanted;
    }
    // The status of a refusal (400, 413, 415, 417, 431, 500, 501, 503).
    int Refusal() const { return refusal_; }
    // The request, once done.
    std::unique_ptr<Gathered> Take();

private:
    enum class Stage { kHead, kBody, kChunkSize, kChunkData, kChunkEnd, kTrailer, kDone };
    // Where the first "text" field of a spooled endpoint's body is: not reached yet (its name being
    // read, or another field's), being spooled, or past.
    enum class Field { kName, kOther, kSpool, kPast };
    Step Head(const char* data, std::size_t n);
    Step Body(const char* data, std::size_t n);
    // 0 when the decoded bytes are taken, else the status of the refusal.
    int Decoded(const char* data, std::size_t n);
    bool Append(const char* data, std::size_t n);
    bool StartSpool();
    void CloseSpool();
    Step Refuse(int status);
    Step Complete();

    const Intake& intake_;
    std::unique_ptr<Gathered> request_;
    Stage stage_ = Stage::kHead;
    std::string line_; // the head so far, or a chunk's line
    unsigned long long left_ = 0;
    std::size_t received_ = 0;
    bool spooling_ = false, continue_ = false;
    Field field_ = Field::kName;
    std::string name_;
    int spool_fd_ = -1;
    int refusal_ = 0;
};

} // namespace testserver
