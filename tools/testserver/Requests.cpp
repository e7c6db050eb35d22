#include "testserver/Requests.h"

#include <fcntl.h>
#include <malloc.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace testserver {

namespace {
constexpr std::size_t kMaxHead = 64 * 1024; // request line and headers
constexpr std::size_t kMaxLine = 4096;      // a chunk's size line or a trailer line
std::atomic<unsigned long long> g_spools{0};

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

bool MemoryBudget::Take(std::size_t bytes, bool large) {
    const std::size_t limit = large ? limit_ - reserve_ : limit_;
    std::size_t used = used_.load();
    do {
        if (bytes > limit || used > limit - bytes) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes));
    return true;
}

bool SpoolQuota::Take(const std::string& account, std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t& mine = accounts_[account];
    const std::size_t share = account.empty() ? unchecked_ : per_account_;
    if (bytes > total_ - std::min(used_, total_) || bytes > share - std::min(mine, share)) {
        if (mine == 0) accounts_.erase(account);
        return false;
    }
    used_ += bytes;
    mine += bytes;
    return true;
}

void SpoolQuota::Give(const std::string& account, std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    used_ -= bytes;
    auto it = accounts_.find(account);
    if (it == accounts_.end()) return;
    it->second -= bytes;
    if (it->second == 0) accounts_.erase(it);
}

std::size_t SpoolQuota::Used() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return used_;
}

CheckedIdentities::CheckedIdentities() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) == 1) key_.assign(reinterpret_cast<char*>(bytes), sizeof bytes);
}

std::string CheckedIdentities::Digest(const std::string& email, const std::string& password) const {
    if (key_.empty()) return "";
    std::string text = Lower(email);
    text += '\0';
    text += password;
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const bool made = HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
                           reinterpret_cast<const unsigned char*>(text.data()), text.size(), out, &size) != nullptr;
    OPENSSL_cleanse(text.data(), text.size());
    return made ? std::string(reinterpret_cast<const char*>(out), size) : "";
}

void CheckedIdentities::Add(const std::string& email, const std::string& password) {
    std::string digest = Digest(email, password);
    if (digest.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (digests_.size() >= kMax) digests_.clear();
    digests_[Lower(email)] = std::move(digest);
}

bool CheckedIdentities::Has(const std::string& email, const std::string& password) const {
    if (!IsPasswordText(password)) return false;
    const std::string digest = Digest(email, password);
    if (digest.empty()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = digests_.find(Lower(email));
    return it != digests_.end() && it->second.size() == digest.size() &&
           CRYPTO_memcmp(it->second.data(), digest.data(), digest.size()) == 0;
}

Gathered::~Gathered() {
    Release(charged_);
    DropSpool();
    if (fd >= 0) ::close(fd);
}

void Gathered::DropSpool() {
    if (!spool_path.empty()) ::unlink(spool_path.c_str());
    spool_path.clear();
    if (quota_ && spooled_ > 0) quota_->Give(spool_account, spooled_);
    spooled_ = 0;
}

void Gathered::DropBody() {
    body = std::string();
    Release(charged_);
    body_room_ = 0;
}

void Gathered::Release(std::size_t bytes, bool trim) {
    budget_->Give(bytes);
    charged_ -= bytes;
    // The allocator keeps what it freed for the next requests, pages and all: once a large body or
    // answer is gone it is told to give back what it holds unused, so a burst leaves little resident.
    constexpr std::size_t kLarge = std::size_t{1} << 20;
    if (trim && bytes >= kLarge) ::malloc_trim(0);
}

bool Gathered::Charge(std::size_t bytes) {
    if (!budget_->Take(bytes, charged_ + bytes > kSmallRequest)) return false;
    charged_ += bytes;
    return true;
}

bool Gathered::Append(const char* data, std::size_t n, std::size_t expected) {
    const std::size_t need = body.size() + n;
    if (need > body_room_) {
        // Room is taken in steps that at least double, up to what the length announces, and is
        // charged before it is taken. It is made anew at exactly that size (a string's own reserve
        // may double it past the charge), and while the body moves into it the old room is held too.
        // The new room is charged whole, beside the old, and the old given back once it is freed:
        // the budget holds the moment both are there too (and each copy the body will have).
        // A body of an announced length takes its whole room once it is past a mebibyte: further
        // steps would each hold the old room beside the new, and many bodies growing at once would
        // fill the budget before any of them is whole.
        constexpr std::size_t kWhole = std::size_t{1} << 20;
        std::size_t room = std::max({need, body_room_ * 2, std::size_t{4096}});
        if (expected >= need) room = need > kWhole ? expected : std::min(room, expected);
        if (room > SIZE_MAX / copies_ || !Charge(room * copies_)) return false;
        {
            std::string grown;
            grown.reserve(room);
            grown.append(body);
            body.swap(grown);
        }
        Release(body_room_ * copies_, false);
        body_room_ = room;
    }
    body.append(data, n);
    return true;
}

bool Gathered::ChargeSpool(std::size_t bytes) {
    if (!quota_) return true;
    if (!quota_->Take(spool_account, bytes)) return false;
    spooled_ += bytes;
    return true;
}

RequestParser::RequestParser(const Intake& intake, std::unique_ptr<Gathered> request)
    : intake_(intake), request_(std::move(request)) {}

RequestParser::~RequestParser() {
    CloseSpool();
}

std::unique_ptr<Gathered> RequestParser::Take() {
    return stage_ == Stage::kDone ? std::move(request_) : nullptr;
}

RequestParser::Step RequestParser::Feed(const char* data, std::size_t n) {
    if (refusal_ != 0 || stage_ == Stage::kDone || !request_) return Step::kRefused;
    return stage_ == Stage::kHead ? Head(data, n) : Body(data, n);
}

RequestParser::Step RequestParser::Refuse(int status) {
    refusal_ = status;
    CloseSpool();
    // A refused request's memory is free at once, not when its connection ends.
    request_->DropSpool();
    request_->DropBody();
    return Step::kRefused;
}

void RequestParser::CloseSpool() {
    if (spool_fd_ >= 0) ::close(spool_fd_);
    spool_fd_ = -1;
}

RequestParser::Step RequestParser::Complete() {
    // A spooled value that ran to the body's end ends here.
    if (field_ == Field::kSpool) {
        if (const int refused = Spool({}, true)) return Refuse(refused);
        field_ = Field::kPast;
    }
    CloseSpool();
    stage_ = Stage::kDone;
    request_->head += "Content-Length: " + std::to_string(request_->body.size()) + "\r\n\r\n";
    return Step::kDone;
}

RequestParser::Step RequestParser::Head(const char* data, std::size_t n) {
    const std::size_t before = line_.size();
    line_.append(data, n);
    const std::size_t end = line_.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
    if (end == std::string::npos) return line_.size() > kMaxHead ? Refuse(431) : Step::kMore;
    if (end > kMaxHead) return Refuse(431);
    const std::string rest = line_.substr(end + 4);
    const std::string head = line_.substr(0, end + 2);
    line_.clear();
    // The request line, then the headers; the body's framing is taken out and given again at the end.
    std::size_t at = head.find("\r\n");
    const std::string first = head.substr(0, at);
    const std::size_t space1 = first.find(' '), space2 = first.rfind(' ');
    if (space1 == std::string::npos || space2 == space1) return Refuse(400);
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
        if (colon == std::string::npos) return Refuse(400);
        const std::string name = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
        if (SameText(name, "content-length")) {
            const bool digits = !value.empty() && std::all_of(value.begin(), value.end(), [](char d) {
                return std::isdigit(static_cast<unsigned char>(d)) != 0;
            });
            errno = 0;
            const unsigned long long given = digits ? std::strtoull(value.c_str(), nullptr, 10) : 0;
            if (!digits || (has_length && given != length)) return Refuse(400);
            if (errno == ERANGE) return Refuse(413);
            has_length = true;
            length = given;
        } else if (SameText(name, "transfer-encoding")) {
            if (!SameText(value, "chunked")) return Refuse(501);
            chunked = true;
        } else if (SameText(name, "content-encoding")) {
            // The routes take a body as it was sent.
            if (!SameText(value, "identity")) return Refuse(415);
        } else if (SameText(name, "expect")) {
            if (!SameText(value, "100-continue")) return Refuse(417);
            expect = true;
        } else {
            kept += line + "\r\n";
        }
    }
    if (chunked && has_length) return Refuse(400);
    if (length > intake_.max_body) return Refuse(413); // answered unread
    request_->head = kept;
    if (target.substr(0, target.find('?')) == intake_.copied_endpoint) request_->ChargeCopies(2);
    spooling_ = method == "POST" && !intake_.spool_folder.empty() &&
                target.substr(0, target.find('?')) == intake_.spool_endpoint;
    // Nothing is reserved for what the length announces: a client that announces 64 MiB and sends
    // nothing holds nothing.
    expected_ = static_cast<std::size_t>(length);
    continue_ = expect && (chunked || length > 0);
    stage_ = chunked ? Stage::kChunkSize : Stage::kBody;
    left_ = length;
    if (!chunked && length == 0) return Complete();
    return rest.empty() ? Step::kMore : Body(rest.data(), rest.size());
}

RequestParser::Step RequestParser::Body(const char* data, std::size_t n) {
    // A line of the chunked framing, read up to its "\n"; false when it grows too long.
    auto line = [&](std::size_t& i, bool& whole) {
        const char* newline = static_cast<const char*>(std::memchr(data + i, '\n', n - i));
        const std::size_t take = newline ? static_cast<std::size_t>(newline - (data + i)) : n - i;
        line_.append(data + i, take);
        i += take + (newline ? 1 : 0);
        whole = newline != nullptr;
        if (whole && !line_.empty() && line_.back() == '\r') line_.pop_back();
        return line_.size() <= kMaxLine;
    };
    std::size_t i = 0;
    while (i < n) {
        bool whole = false;
        switch (stage_) {
            case Stage::kBody:
            case Stage::kChunkData: {
                const std::size_t take = static_cast<std::size_t>(std::min<unsigned long long>(left_, n - i));
                if (const int refused = Decoded(data + i, take)) return Refuse(refused);
                i += take;
                left_ -= take;
                if (left_ > 0) break;
                // Bytes past a plain body are not read: one request a connection.
                if (stage_ == Stage::kBody) return Complete();
                stage_ = Stage::kChunkEnd;
                break;
            }
            case Stage::kChunkSize: {
                if (!line(i, whole)) return Refuse(413);
                if (!whole) break;
                const std::string size = Trim(line_.substr(0, line_.find(';')));
                line_.clear();
                if (size.empty() || size.size() > 15 || !std::all_of(size.begin(), size.end(), [](char h) {
                        return std::isxdigit(static_cast<unsigned char>(h)) != 0;
                    }))
                    return Refuse(400);
                left_ = std::strtoull(size.c_str(), nullptr, 16);
                if (left_ > intake_.max_body) return Refuse(413);
                stage_ = left_ == 0 ? Stage::kTrailer : Stage::kChunkData;
                break;
            }
            case Stage::kChunkEnd:
                if (!line(i, whole)) return Refuse(400);
                if (!whole) break;
                if (!line_.empty()) return Refuse(400);
                stage_ = Stage::kChunkSize;
                break;
            case Stage::kTrailer:
                if (!line(i, whole)) return Refuse(431);
                if (!whole) break;
                if (line_.empty()) return Complete();
                line_.clear(); // trailers are not kept
                break;
            case Stage::kHead:
            case Stage::kDone:
                return Step::kRefused;
        }
    }
    return Step::kMore;
}

bool RequestParser::Append(const char* data, std::size_t n) {
    return request_->Append(data, n, expected_);
}

bool RequestParser::StartSpool() {
    const std::string path = intake_.spool_folder + "/" + std::to_string(::getpid()) + "-" +
                             std::to_string(g_spools.fetch_add(1)) + ".spool";
    spool_fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (spool_fd_ < 0) return false;
    request_->spool_path = path;
    request_->spool_field = "text";
    request_->spool_at = request_->body.size();
    // The quota of the account the upload names (its identity comes before its text) when that
    // identity is known to be right; what names none, a wrong or unknown one, or buries it under
    // more than an upload's fields, shares the small quota of "".
    constexpr std::size_t kFieldsBeforeText = 64 << 10;
    if (request_->body.size() <= kFieldsBeforeText && intake_.known_identity) {
        Identity identity;
        std::string name;
        if (ParseIdentityPath(Fields(request_->body).Get("url"), identity, name) &&
            intake_.known_identity(identity.email, identity.password))
            request_->spool_account = Lower(identity.email);
    }
    return true;
}

int RequestParser::Spool(std::string_view raw, bool last) {
    decoded_.clear();
    decoder_.Feed(raw, decoded_);
    if (last) decoder_.Finish(decoded_);
    if (decoded_.empty()) return 0;
    if (!request_->ChargeSpool(decoded_.size())) return 503;
    return WriteAll(spool_fd_, decoded_.data(), decoded_.size()) ? 0 : 500;
}

int RequestParser::Decoded(const char* data, std::size_t n) {
    if (n > intake_.max_body - received_) return 413;
    received_ += n;
    if (!spooling_ || field_ == Field::kPast) return Append(data, n) ? 0 : 503;
    std::size_t i = 0;
    while (i < n) {
        if (field_ == Field::kPast) return Append(data + i, n - i) ? 0 : 503;
        if (field_ == Field::kName) {
            const char ch = data[i++];
            if (!Append(&ch, 1)) return 503;
            if (ch == '&') {
                // A "text" without "=" is the first such field, with an empty value: nothing to spool.
                if (FormDecode(name_) == "text") field_ = Field::kPast;
                name_.clear();
            } else if (ch == '=') {
                if (FormDecode(name_) != "text") {
                    field_ = Field::kOther;
                } else {
                    if (!StartSpool()) return 500;
                    field_ = Field::kSpool;
                }
            } else {
                name_ += ch;
                // "text" is 4 bytes, 12 when each is percent-encoded: a longer name is another.
                if (name_.size() > 12) field_ = Field::kOther;
            }
            continue;
        }
        // Up to the field's end, "&", which goes to memory.
        const char* amp = static_cast<const char*>(std::memchr(data + i, '&', n - i));
        const std::size_t span = amp ? static_cast<std::size_t>(amp - (data + i)) : n - i;
        if (field_ == Field::kSpool) {
            if (const int refused = Spool({data + i, span}, amp != nullptr)) return refused;
        } else if (!Append(data + i, span)) {
            return 503;
        }
        i += span;
        if (!amp) break;
        if (!Append("&", 1)) return 503;
        ++i;
        if (field_ == Field::kSpool) {
            CloseSpool();
            field_ = Field::kPast;
        } else {
            field_ = Field::kName;
            name_.clear();
        }
    }
    return 0;
}

} // namespace testserver
