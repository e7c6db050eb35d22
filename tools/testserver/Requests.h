// One request of the test server read from its connection's bytes as they arrive, apart from the
// sockets that bring them: the head (its body's framing taken out of it), the body, with an
// announced length or in chunks, held in memory under the budget of all requests in flight (what
// a length announces is never reserved: memory is taken as the bytes arrive), and the upload's
// file text written, decoded, to a spool file instead, within the spool's quota.
#pragma once

#include "testserver/Deadlines.h"

#include "testserver/Fields.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace testserver {

// What the request reader is bounded by.
struct Intake {
    Deadlines deadlines;
    std::size_t max_body = std::size_t{64} << 20;
    std::size_t memory = std::size_t{256} << 20; // all bodies in memory at once
    // The endpoint whose bodies are copied once more before they are stored (the library's posts:
    // the database makes its record of a course from them), whose bytes are charged twice.
    std::string copied_endpoint = "/php/library.php";
    // The endpoint whose first "text" field is spooled, and the folder of the spool files.
    std::string spool_endpoint = "/php/sync.php";
    std::string spool_folder;
    // The spooled bytes of all requests in flight, and of those that name one account. The key
    // comes last in a body, so an upload is spooled before it is checked: these bound what uploads
    // that are then refused can hold, and a refused one gives its bytes back at once.
    std::size_t spool_total = std::size_t{128} << 20;
    std::size_t spool_account = std::size_t{64} << 20;
    // Only an upload whose identity has passed a check before is spooled under its account's
    // share: `known_identity` answers that as the spool starts (from what the server remembers,
    // nothing hashed). Every other upload (a made-up e-mail, a wrong password, an identity not
    // seen since the start) shares one small pool, so that no unchecked client holds an
    // account's share or much of the total.
    std::function<bool(const std::string& email, const std::string& password)> known_identity;
    std::size_t spool_unchecked = std::size_t{8} << 20;
    // The threads that answer requests; long answers (files, large bodies) hold at most three
    // quarters of them, and those of one account or one file at most an eighth.
    std::size_t answer_threads = 512;
};

// The identities that passed a password check, remembered as keyed digests (never a password) so
// that the request reader can ask, cheaply and without the store, whether an upload's identity is
// known. At most kMax are kept; past it the memory starts again.
class CheckedIdentities {
public:
    CheckedIdentities();
    void Add(const std::string& email, const std::string& password);
    bool Has(const std::string& email, const std::string& password) const;

private:
    static constexpr std::size_t kMax = 4096;
    std::string Digest(const std::string& email, const std::string& password) const;
    std::string key_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::string> digests_; // by lower-case e-mail
};

// A request that holds more than this is large: it may not take the budget's reserve.
constexpr std::size_t kSmallRequest = 64 << 10;

// The bytes in memory charged to the budget of all requests in flight (their bodies as they arrive,
// and the large answers being made and written). The last `reserve` bytes are kept for small
// requests, so that sign-ins are still served while large bodies or answers hold the rest.
class MemoryBudget {
public:
    explicit MemoryBudget(std::size_t limit, std::size_t reserve = 0)
        : limit_(limit), reserve_(std::min(reserve, limit)) {}
    // False, with nothing taken, when `bytes` more would pass the limit (for a large request, the
    // limit less the reserve).
    bool Take(std::size_t bytes, bool large = false);
    void Give(std::size_t bytes) { used_ -= bytes; }
    std::size_t Used() const { return used_.load(); }

private:
    const std::size_t limit_, reserve_;
    std::atomic<std::size_t> used_{0};
};

// The spooled bytes of the requests in flight, in total and by account; the account "" (the
// uploads whose identity is not known) has the unchecked bound instead of an account's.
class SpoolQuota {
public:
    SpoolQuota(std::size_t total, std::size_t per_account, std::size_t unchecked)
        : total_(total), per_account_(per_account), unchecked_(unchecked) {}
    // False, with nothing taken, when `bytes` more would pass either bound.
    bool Take(const std::string& account, std::size_t bytes);
    void Give(const std::string& account, std::size_t bytes);
    std::size_t Used() const;

private:
    const std::size_t total_, per_account_, unchecked_;
    mutable std::mutex mutex_;
    std::size_t used_ = 0;
    std::unordered_map<std::string, std::size_t> accounts_;
};

// One request wholly read: its head as handed on (the request line and the headers, with the body's
// length as it is held here), the body in memory, and the spooled field's value in a file. It owns
// its socket (-1 for none), its charges to the budget and the spool's quota, and its spool file.
struct Gathered {
    Gathered(int socket, std::shared_ptr<MemoryBudget> budget, std::shared_ptr<SpoolQuota> quota = nullptr)
        : fd(socket), budget_(std::move(budget)), quota_(std::move(quota)) {}
    ~Gathered();
    Gathered(const Gathered&) = delete;
    Gathered& operator=(const Gathered&) = delete;
    // Removes the spool file, unless it was moved away, and gives its quota back.
    void DropSpool();
    // Charges `bytes` more of memory (an answer being made); false when the budget has no room.
    bool Charge(std::size_t bytes);
    // Appends to the body, its room charged as it grows (to at most `expected` bytes when that is
    // known, so a body of an announced length is held once); false when the budget has no room.
    bool Append(const char* data, std::size_t n, std::size_t expected);
    // The body's bytes are charged this many times (once more for each copy made of it later).
    void ChargeCopies(std::size_t copies) { copies_ = copies; }
    // Drops the body and gives its memory back.
    void DropBody();
    // The spool's bytes are charged to `account`; false when the quota has no room for `bytes` more.
    bool ChargeSpool(std::size_t bytes);

    int fd;
    std::string head, body;
    // Not empty when a field's value went to this file: the field's name and where its value
    // belongs in `body`.
    std::string spool_path, spool_field, spool_account;
    std::size_t spool_at = 0;

private:
    std::shared_ptr<MemoryBudget> budget_;
    std::shared_ptr<SpoolQuota> quota_;
    // Gives `bytes` of the charge back; with `trim`, after a large one, the memory freed goes back
    // to the system.
    void Release(std::size_t bytes, bool trim = true);
    std::size_t charged_ = 0, body_room_ = 0, spooled_ = 0, copies_ = 1;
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
    // Writes decoded bytes of the spooled value within the quota: 0, or the status of the refusal.
    int Spool(std::string_view raw, bool last);
    void CloseSpool();
    Step Refuse(int status);
    Step Complete();

    const Intake& intake_;
    std::unique_ptr<Gathered> request_;
    Stage stage_ = Stage::kHead;
    std::string line_; // the head so far, or a chunk's line
    unsigned long long left_ = 0;
    std::size_t received_ = 0, expected_ = 0;
    bool spooling_ = false, continue_ = false;
    Field field_ = Field::kName;
    std::string name_;
    FormDecoder decoder_;
    std::string decoded_; // the spooled value's bytes of one piece, decoded
    int spool_fd_ = -1;
    int refusal_ = 0;
};

} // namespace testserver
