#include "testserver/Store.h"

#include "testserver/Fields.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testserver {

namespace {

constexpr int kIterations = 20000;
constexpr size_t kSaltSize = 16;
constexpr size_t kHashSize = 32;

std::string Hex(const unsigned char* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::atomic<unsigned long long> g_hashes{0}, g_digests{0};
void (*g_move_hook)() = nullptr;

std::string Hash(const std::string& password, const std::string& salt) {
    ++g_hashes;
    unsigned char out[kHashSize];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          kIterations, EVP_sha256(), sizeof out, out) != 1)
        return "";
    return Hex(out, sizeof out);
}

// At most this many identities are remembered; past it the memory starts again.
constexpr std::size_t kRememberedMax = 4096;

std::string Digest(const std::string& key, const std::string& email, const std::string& password,
                   const std::string& stored) {
    ++g_digests;
    std::string text = email;
    text += '\0';
    text += password;
    text += '\0';
    text += stored;
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(text.data()), text.size(), out, &size))
        return "";
    OPENSSL_cleanse(text.data(), text.size());
    return std::string(reinterpret_cast<const char*>(out), size);
}

bool MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return chmod(path.c_str(), 0700) == 0;
    return false;
}

// A prepared statement that finalises itself.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement& Bind(int index, std::string_view text) {
        sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Bound without a copy: the text must outlive the statement's run.
    Statement& BindKept(int index, std::string_view text) {
        sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        return *this;
    }
    bool Step() { return stmt && sqlite3_step(stmt) == SQLITE_ROW; }
    bool Run() { return stmt && sqlite3_step(stmt) == SQLITE_DONE; }
    std::string Text(int column) {
        const unsigned char* text = sqlite3_column_text(stmt, column);
        return text ? std::string(reinterpret_cast<const char*>(text),
                                  static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
                    : std::string();
    }
};

std::optional<std::string> ReadWhole(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return bytes;
}

// The bytes written whole beside the final name ("<folder>/.upload"), to be renamed over it, so a
// reader never sees half a file; false (nothing left) when they cannot be.
bool WriteBeside(const std::string& folder, const std::string& bytes, std::string& temporary) {
    temporary = folder + "/.upload";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fclose(file) == 0 && written;
    if (!written) std::remove(temporary.c_str());
    return written;
}

bool WriteWhole(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::string temporary;
    if (!WriteBeside(folder, bytes, temporary)) return false;
    if (std::rename(temporary.c_str(), (folder + "/" + name).c_str()) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}

int OpenForReading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

} // namespace

std::optional<std::string> Store::ReadDataFile(const std::string& folder, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReadWhole(data_ + "/" + folder + "/" + name);
}

int Store::OpenDataFile(const std::string& folder, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return OpenForReading(data_ + "/" + folder + "/" + name);
}

bool Store::WriteDataFile(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string path = data_ + "/" + folder;
    return MakeFolder(path) && WriteWhole(path, name, bytes);
}

Store::~Store() {
    if (db_) sqlite3_close(db_);
}

bool Store::Exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Store::Open(const std::string& data_folder, std::string& error) {
    data_ = data_folder;
    if (!MakeFolder(data_) || !MakeFolder(data_ + "/accounts") || !MakeFolder(data_ + "/spool")) {
        error = "cannot make the data folder " + data_ + ": " + std::strerror(errno);
        return false;
    }
    std::string path = data_ + "/testserver.db";
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    if (fd < 0 || fchmod(fd, 0600) != 0) {
        error = "cannot make the database " + path + ": " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    close(fd);
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
        error = "cannot open the database " + path;
        return false;
    }
    if (!Exec("CREATE TABLE IF NOT EXISTS accounts(email TEXT PRIMARY KEY, salt TEXT, hash TEXT,"
              " student INTEGER DEFAULT 0, clear_password TEXT, welcome TEXT, welcome_pending INTEGER DEFAULT 0);"
              "CREATE TABLE IF NOT EXISTS files(email TEXT, name TEXT, sync_id TEXT, PRIMARY KEY(email, name));"
              "CREATE TABLE IF NOT EXISTS links(teacher TEXT, student TEXT, PRIMARY KEY(teacher, student));"
              "CREATE TABLE IF NOT EXISTS library(course_id TEXT PRIMARY KEY, ag_id TEXT, course_name TEXT,"
              " course_description TEXT, user TEXT, course_content BLOB, ag_content BLOB, downloads INTEGER);"
              "CREATE TABLE IF NOT EXISTS outbox(kind TEXT, email TEXT, time INTEGER);"
              "CREATE TABLE IF NOT EXISTS crash_reports(text BLOB, time INTEGER);"
              "CREATE TABLE IF NOT EXISTS moves(email TEXT, name TEXT, sync_id TEXT, source TEXT,"
              " PRIMARY KEY(email, name));"
              "CREATE TABLE IF NOT EXISTS downloads(course_id TEXT, email TEXT, PRIMARY KEY(course_id, email));")) {
        error = std::string("cannot set up the database: ") + sqlite3_errmsg(db_);
        return false;
    }
    // A database from before the teacher column gets it (its teachers are made again).
    bool teacherColumn = false;
    {
        Statement columns(db_, "PRAGMA table_info(accounts)");
        while (columns.Step()) teacherColumn = teacherColumn || columns.Text(1) == "teacher";
    }
    if (!teacherColumn && !Exec("ALTER TABLE accounts ADD COLUMN teacher INTEGER DEFAULT 0")) {
        error = std::string("cannot set up the database: ") + sqlite3_errmsg(db_);
        return false;
    }
    if (!FinishMoves(error)) return false;
    // Spool files a stopped run left behind belong to no request any more.
    if (DIR* spool = opendir((data_ + "/spool").c_str())) {
        while (dirent* entry = readdir(spool))
            if (entry->d_name[0] != '.') std::remove((data_ + "/spool/" + entry->d_name).c_str());
        closedir(spool);
    }
    return true;
}

bool Store::FinishMoves(std::string& error) {
    struct Move {
        std::string email, name, sync_id, source;
    };
    std::vector<Move> moves;
    {
        Statement all(db_, "SELECT email, name, sync_id, source FROM moves");
        while (all.Step()) moves.push_back({all.Text(0), all.Text(1), all.Text(2), all.Text(3)});
    }
    for (const Move& m : moves) {
        // A source still there was not moved: the file and its row are both the old ones.
        const bool moved = ::access(m.source.c_str(), F_OK) != 0;
        if (!moved) std::remove(m.source.c_str());
        bool done = Exec("BEGIN");
        if (moved) {
            Statement upsert(db_, "INSERT OR REPLACE INTO files(email, name, sync_id) VALUES(?1, ?2, ?3)");
            done = done && upsert.Bind(1, m.email).Bind(2, m.name).Bind(3, m.sync_id).Run();
        }
        Statement drop(db_, "DELETE FROM moves WHERE email = ?1 AND name = ?2");
        done = done && drop.Bind(1, m.email).Bind(2, m.name).Run() && Exec("COMMIT");
        if (!done) {
            Exec("ROLLBACK");
            error = std::string("cannot finish the moves of the last run: ") + sqlite3_errmsg(db_);
            return false;
        }
    }
    return true;
}

std::string Store::AccountFolder(const std::string& email) const {
    return data_ + "/accounts/" + Lower(email);
}

// The password hashes are made outside the lock: they are the costly part of a sign-in, and the
// store's other requests need not wait for them.
Store::Created Store::CreateAccount(const std::string& email, const std::string& password) {
    unsigned char salt_bytes[kSaltSize];
    if (RAND_bytes(salt_bytes, sizeof salt_bytes) != 1) return Created::kFailed;
    std::string salt = Hex(salt_bytes, sizeof salt_bytes);
    std::string hash = Hash(password, salt);
    if (hash.empty()) return Created::kFailed;
    std::lock_guard<std::mutex> lock(mutex_);
    {
        Statement find(db_, "SELECT 1 FROM accounts WHERE email = ?1");
        if (find.Bind(1, Lower(email)).Step()) return Created::kExists;
    }
    Statement insert(db_, "INSERT INTO accounts(email, salt, hash) VALUES(?1, ?2, ?3)");
    if (!insert.Bind(1, Lower(email)).Bind(2, salt).Bind(3, hash).Run()) return Created::kFailed;
    return MakeFolder(AccountFolder(email)) ? Created::kDone : Created::kFailed;
}

bool Store::CheckPassword(const std::string& email, const std::string& password, bool fresh) {
    // Bounded before anything else, for every address alike: what follows then costs the same
    // whatever text it is given.
    if (!IsPasswordText(password)) return false;
    const std::string key = Lower(email);
    std::string salt = "0000000000000000", expected, digest;
    bool student = false, found = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Statement find(db_, "SELECT salt, hash, student, clear_password FROM accounts WHERE email = ?1");
        if (find.Bind(1, key).Step()) {
            found = true;
            student = find.Text(2) == "1";
            expected = student ? find.Text(3) : find.Text(1);
            if (!student) salt = find.Text(0);
        }
        if (remember_key_.empty()) {
            unsigned char bytes[32];
            if (RAND_bytes(bytes, sizeof bytes) == 1)
                remember_key_.assign(reinterpret_cast<char*>(bytes), sizeof bytes);
        }
        // The stored hash is part of the digest: a password set anew is never taken for the old. It is
        // made for an unknown address too, so that its cost tells nothing.
        if (!remember_key_.empty()) digest = Digest(remember_key_, key, password, salt + expected);
        if (found && !expected.empty() && !fresh && !digest.empty()) {
            auto known = remembered_.find(key);
            if (known != remembered_.end() && known->second.size() == digest.size() &&
                CRYPTO_memcmp(known->second.data(), digest.data(), digest.size()) == 0)
                return true;
        }
    }
    // Every check not remembered costs one hash, for an unknown address and a student's (whose
    // password is kept in clear) as for an account's, so that its time tells nothing of which
    // addresses exist.
    const std::string hashed = Hash(password, salt);
    if (!found) return false;
    const std::string& given = student ? password : hashed;
    const bool match = !expected.empty() && given.size() == expected.size() &&
                       CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
    if (match && !digest.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (remembered_.size() >= kRememberedMax) remembered_.clear();
        remembered_[key] = digest;
    }
    return match;
}

unsigned long long Store::HashesMade() {
    return g_hashes.load();
}

unsigned long long Store::DigestsMade() {
    return g_digests.load();
}

bool Store::AccountExists(const std::string& email) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement find(db_, "SELECT 1 FROM accounts WHERE email = ?1");
    return find.Bind(1, Lower(email)).Step();
}

Store::Created Store::CreateStudent(const std::string& email, const std::string& teacher, const std::string& welcome,
                                    std::string& password) {
    std::lock_guard<std::mutex> lock(mutex_);
    {
        Statement find(db_, "SELECT 1 FROM accounts WHERE email = ?1");
        if (find.Bind(1, Lower(email)).Step()) return Created::kExists;
    }
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[8];
    if (RAND_bytes(random, sizeof random) != 1) return Created::kFailed;
    password.clear();
    for (unsigned char byte : random) password += kAlphabet[byte % (sizeof kAlphabet - 1)];
    Statement insert(db_, "INSERT INTO accounts(email, student, clear_password, welcome, welcome_pending)"
                          " VALUES(?1, 1, ?2, ?3, 1)");
    Statement link(db_, "INSERT OR IGNORE INTO links(teacher, student) VALUES(?1, ?2)");
    if (!insert.Bind(1, Lower(email)).Bind(2, password).Bind(3, welcome).Run() ||
        !link.Bind(1, Lower(teacher)).Bind(2, Lower(email)).Run())
        return Created::kFailed;
    return MakeFolder(AccountFolder(email)) ? Created::kDone : Created::kFailed;
}

std::optional<std::string> Store::TakeWelcome(const std::string& email) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement find(db_, "SELECT welcome FROM accounts WHERE email = ?1 AND student = 1 AND welcome_pending = 1");
    if (!find.Bind(1, Lower(email)).Step()) return std::nullopt;
    std::string welcome = find.Text(0);
    Statement done(db_, "UPDATE accounts SET welcome_pending = 0 WHERE email = ?1");
    done.Bind(1, Lower(email)).Run();
    return welcome;
}

std::vector<Store::Student> Store::StudentsOf(const std::string& teacher) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Student> out;
    Statement all(db_, "SELECT a.email, a.clear_password FROM links l JOIN accounts a ON a.email = l.student"
                       " WHERE l.teacher = ?1 ORDER BY a.email");
    all.Bind(1, Lower(teacher));
    while (all.Step()) out.push_back({all.Text(0), all.Text(1)});
    return out;
}

void Store::Unlink(const std::string& teacher, const std::string& student) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement drop(db_, "DELETE FROM links WHERE teacher = ?1 AND student = ?2");
    drop.Bind(1, Lower(teacher)).Bind(2, Lower(student)).Run();
}

bool Store::IsStudentOf(const std::string& student, const std::string& teacher) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement find(db_, "SELECT 1 FROM links WHERE teacher = ?1 AND student = ?2");
    return find.Bind(1, Lower(teacher)).Bind(2, Lower(student)).Step();
}

bool Store::SetTeacher(const std::string& email) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement update(db_, "UPDATE accounts SET teacher = 1 WHERE email = ?1");
    return update.Bind(1, Lower(email)).Run() && sqlite3_changes(db_) > 0;
}

bool Store::IsTeacher(const std::string& email) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement find(db_, "SELECT 1 FROM accounts WHERE email = ?1 AND teacher = 1");
    return find.Bind(1, Lower(email)).Step();
}

Store::Published Store::PublishCourse(const Publication& course) {
    if (course.course_name.size() > kMaxCourseName || course.course_description.size() > kMaxCourseDescription)
        return Published::kRefused;
    std::lock_guard<std::mutex> lock(mutex_);
    // What the other courses' entries of the list hold (their contents are not read for it).
    {
        Statement listed(db_, "SELECT TOTAL(length(CAST(course_id AS BLOB)) + length(CAST(course_name AS BLOB)) +"
                              " length(CAST(course_description AS BLOB)) + length(CAST(user AS BLOB)))"
                              " FROM library WHERE course_id != ?1");
        const double others = listed.Bind(1, course.course_id).Step() ? sqlite3_column_double(listed.stmt, 0) : 0;
        const std::size_t mine =
            course.course_id.size() + course.course_name.size() + course.course_description.size() + course.user.size();
        if (others + static_cast<double>(mine) > static_cast<double>(kMaxListing)) return Published::kFull;
    }
    Statement find(db_, "SELECT user FROM library WHERE course_id = ?1");
    if (find.Bind(1, course.course_id).Step()) {
        if (Lower(find.Text(0)) != Lower(std::string(course.user))) return Published::kRefused;
        Statement update(db_, "UPDATE library SET ag_id = ?2, course_name = ?3, course_description = ?4,"
                              " course_content = ?5, ag_content = ?6 WHERE course_id = ?1");
        update.Bind(1, course.course_id).Bind(2, course.ag_id).Bind(3, course.course_name);
        update.Bind(4, course.course_description).BindKept(5, course.course_content).BindKept(6, course.ag_content);
        return update.Run() ? Published::kUpdated : Published::kRefused;
    }
    Statement insert(db_, "INSERT INTO library(course_id, ag_id, course_name, course_description, user, course_content,"
                          " ag_content, downloads) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, 0)");
    insert.Bind(1, course.course_id).Bind(2, course.ag_id).Bind(3, course.course_name);
    insert.Bind(4, course.course_description).Bind(5, course.user).BindKept(6, course.course_content);
    insert.BindKept(7, course.ag_content);
    return insert.Run() ? Published::kAdded : Published::kRefused;
}

namespace {
Store::Course CourseRow(Statement& row) {
    Store::Course course;
    course.course_id = row.Text(0);
    course.ag_id = row.Text(1);
    course.course_name = row.Text(2);
    course.course_description = row.Text(3);
    course.user = row.Text(4);
    course.course_content = row.Text(5);
    course.ag_content = row.Text(6);
    course.downloads = std::stoll("0" + row.Text(7));
    return course;
}
constexpr const char* kCourseColumns =
    "SELECT course_id, ag_id, course_name, course_description, user, course_content, ag_content, downloads"
    " FROM library";
} // namespace

std::vector<Store::Course> Store::Courses() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Course> out;
    // The list's columns only: a course's contents stay on their pages.
    Statement all(db_, "SELECT course_id, ag_id, course_name, course_description, user, NULL, NULL, downloads"
                       " FROM library ORDER BY rowid");
    while (all.Step()) out.push_back(CourseRow(all));
    return out;
}

std::optional<Store::Course> Store::FindCourse(const std::string& course_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement find(db_, (std::string(kCourseColumns) + " WHERE course_id = ?1").c_str());
    if (!find.Bind(1, course_id).Step()) return std::nullopt;
    return CourseRow(find);
}

bool Store::HasCourse(const std::string& course_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement find(db_, "SELECT 1 FROM library WHERE course_id = ?1");
    return find.Bind(1, course_id).Step();
}

bool Store::CoursePackage(const std::string& course_id, std::string& out, const std::function<bool(std::size_t)>& room,
                          bool& fits) {
    static const std::string kSeparator = "QwErTy[NEXT_FILE]";
    std::lock_guard<std::mutex> lock(mutex_);
    Statement find(db_, "SELECT rowid FROM library WHERE course_id = ?1");
    if (!find.Bind(1, course_id).Step()) return false;
    const sqlite3_int64 row = sqlite3_column_int64(find.stmt, 0);
    // Each part read from its pages in pieces, straight into the answer.
    struct Part {
        sqlite3_blob* blob = nullptr;
        ~Part() { sqlite3_blob_close(blob); }
        std::size_t Size() const { return blob ? static_cast<std::size_t>(sqlite3_blob_bytes(blob)) : 0; }
    } content, generator;
    if (sqlite3_blob_open(db_, "main", "library", "course_content", row, 0, &content.blob) != SQLITE_OK)
        content.blob = nullptr;
    if (sqlite3_blob_open(db_, "main", "library", "ag_content", row, 0, &generator.blob) != SQLITE_OK)
        generator.blob = nullptr;
    const std::size_t size = content.Size() + kSeparator.size() + generator.Size();
    fits = room(size);
    if (!fits) return true;
    out.reserve(out.size() + size);
    auto append = [&](const Part& part) {
        const std::size_t at = out.size(), size = part.Size();
        out.resize(at + size);
        constexpr std::size_t kPiece = 1 << 20;
        for (std::size_t done = 0; done < size; done += kPiece) {
            const int n = static_cast<int>(std::min(kPiece, size - done));
            if (sqlite3_blob_read(part.blob, out.data() + at + done, n, static_cast<int>(done)) != SQLITE_OK) {
                out.resize(at + done);
                return;
            }
        }
    };
    append(content);
    out += kSeparator;
    append(generator);
    return true;
}

void Store::CountDownload(const std::string& course_id, const std::string& email) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement course(db_, "SELECT 1 FROM library WHERE course_id = ?1");
    if (!course.Bind(1, course_id).Step()) return;
    Statement counted(db_, "INSERT OR IGNORE INTO downloads(course_id, email) VALUES(?1, ?2)");
    if (!counted.Bind(1, course_id).Bind(2, Lower(email)).Run() || sqlite3_changes(db_) == 0) return;
    Statement update(db_, "UPDATE library SET downloads = downloads + 1 WHERE course_id = ?1");
    update.Bind(1, course_id).Run();
}

bool Store::DeleteCourse(const std::string& course_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement drop(db_, "DELETE FROM library WHERE course_id = ?1");
    const bool dropped = drop.Bind(1, course_id).Run() && sqlite3_changes(db_) > 0;
    // A course published again under the id counts its downloads anew.
    Statement counts(db_, "DELETE FROM downloads WHERE course_id = ?1");
    counts.Bind(1, course_id).Run();
    return dropped;
}

std::optional<std::string> Store::Publisher(const std::string& course_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement find(db_, "SELECT user FROM library WHERE course_id = ?1");
    if (!find.Bind(1, course_id).Step()) return std::nullopt;
    return find.Text(0);
}

void Store::AddOutbox(const std::string& kind, const std::string& email) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement insert(db_, "INSERT INTO outbox(kind, email, time) VALUES(?1, ?2, ?3)");
    insert.Bind(1, kind).Bind(2, email).Bind(3, std::to_string(std::time(nullptr))).Run();
}

size_t Store::OutboxCount(const std::string& kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement count(db_, "SELECT COUNT(*) FROM outbox WHERE kind = ?1");
    return count.Bind(1, kind).Step() ? std::stoul(count.Text(0)) : 0;
}

void Store::AddCrashReport(std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement insert(db_, "INSERT INTO crash_reports(text, time) VALUES(?1, ?2)");
    insert.Bind(1, text.substr(0, crash_limits_.report)).Bind(2, std::to_string(std::time(nullptr))).Run();
    // From the newest back, the first report past either limit and every older one go.
    std::size_t kept = 0, bytes = 0;
    std::string oldest_dropped;
    {
        Statement newest(db_, "SELECT rowid, length(CAST(text AS BLOB)) FROM crash_reports ORDER BY rowid DESC");
        while (newest.Step()) {
            bytes += static_cast<std::size_t>(std::stoull("0" + newest.Text(1)));
            if (++kept > crash_limits_.count || bytes > crash_limits_.total) {
                oldest_dropped = newest.Text(0);
                break;
            }
        }
    }
    if (oldest_dropped.empty()) return;
    Statement drop(db_, "DELETE FROM crash_reports WHERE rowid <= CAST(?1 AS INTEGER)");
    drop.Bind(1, oldest_dropped).Run();
}

std::vector<std::string> Store::CrashReports() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    Statement all(db_, "SELECT text FROM crash_reports ORDER BY rowid");
    while (all.Step()) out.push_back(all.Text(0));
    return out;
}

bool Store::WriteFile(const std::string& email, const std::string& name, const std::string& bytes,
                      const std::string& sync_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string folder = AccountFolder(email), temporary;
    if (!MakeFolder(folder) || !WriteBeside(folder, bytes, temporary)) return false;
    if (PlaceLocked(email, name, temporary, sync_id)) return true;
    std::remove(temporary.c_str());
    return false;
}

bool Store::MoveFileIn(const std::string& email, const std::string& name, const std::string& spooled,
                       const std::string& sync_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return MakeFolder(AccountFolder(email)) && PlaceLocked(email, name, spooled, sync_id);
}

void Store::SetMoveHook(void (*hook)()) {
    g_move_hook = hook;
}

bool Store::PlaceLocked(const std::string& email, const std::string& name, const std::string& source,
                        const std::string& sync_id) {
    const std::string key = Lower(email);
    {
        Statement note(db_, "INSERT OR REPLACE INTO moves(email, name, sync_id, source) VALUES(?1, ?2, ?3, ?4)");
        if (!note.Bind(1, key).Bind(2, name).Bind(3, sync_id).Bind(4, source).Run()) return false;
    }
    Statement drop(db_, "DELETE FROM moves WHERE email = ?1 AND name = ?2");
    drop.Bind(1, key).Bind(2, name);
    if (std::rename(source.c_str(), (AccountFolder(email) + "/" + name).c_str()) != 0) {
        drop.Run();
        return false;
    }
    if (g_move_hook) g_move_hook();
    Statement upsert(db_, "INSERT OR REPLACE INTO files(email, name, sync_id) VALUES(?1, ?2, ?3)");
    if (Exec("BEGIN") && upsert.Bind(1, key).Bind(2, name).Bind(3, sync_id).Run() && drop.Run() && Exec("COMMIT"))
        return true;
    // The move stays recorded: the next Open sets the row.
    Exec("ROLLBACK");
    return false;
}

std::optional<std::string> Store::ReadFile(const std::string& email, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReadWhole(AccountFolder(email) + "/" + name);
}

bool Store::HasFile(const std::string& email, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    struct stat st {};
    return ::stat((AccountFolder(email) + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int Store::OpenFile(const std::string& email, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return OpenForReading(AccountFolder(email) + "/" + name);
}

bool Store::RemoveFile(const std::string& email, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string path = AccountFolder(email) + "/" + name;
    bool removed = std::remove(path.c_str()) == 0;
    Statement drop(db_, "DELETE FROM files WHERE email = ?1 AND name = ?2");
    drop.Bind(1, Lower(email)).Bind(2, name).Run();
    return removed;
}

std::vector<std::string> Store::ListFiles(const std::string& email) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> names;
    DIR* dir = opendir(AccountFolder(email).c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> Store::SyncId(const std::string& email, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement find(db_, "SELECT sync_id FROM files WHERE email = ?1 AND name = ?2");
    if (!find.Bind(1, Lower(email)).Bind(2, name).Step()) return std::nullopt;
    return find.Text(0);
}

} // namespace testserver
