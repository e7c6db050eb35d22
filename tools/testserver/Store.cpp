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

std::atomic<unsigned long long> g_hashes{0};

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

// Written beside the final name and renamed over it, so a reader never sees half a file.
bool WriteWhole(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::string temporary = folder + "/.upload";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), (folder + "/" + name).c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

std::optional<std::string> Store::ReadDataFile(const std::string& folder, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReadWhole(data_ + "/" + folder + "/" + name);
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
    // Spool files a stopped run left behind belong to no request any more.
    if (DIR* spool = opendir((data_ + "/spool").c_str())) {
        while (dirent* entry = readdir(spool))
            if (entry->d_name[0] != '.') std::remove((data_ + "/spool/" + entry->d_name).c_str());
        closedir(spool);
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
              "CREATE TABLE IF NOT EXISTS crash_reports(text BLOB, time INTEGER);")) {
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
        if (found && !expected.empty()) {
            if (remember_key_.empty()) {
                unsigned char bytes[32];
                if (RAND_bytes(bytes, sizeof bytes) == 1)
                    remember_key_.assign(reinterpret_cast<char*>(bytes), sizeof bytes);
            }
            // The stored hash is part of the digest: a password set anew is never taken for the old.
            if (!remember_key_.empty()) digest = Digest(remember_key_, key, password, salt + expected);
            if (!fresh && !digest.empty()) {
                auto known = remembered_.find(key);
                if (known != remembered_.end() && known->second.size() == digest.size() &&
                    CRYPTO_memcmp(known->second.data(), digest.data(), digest.size()) == 0)
                    return true;
            }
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
    std::lock_guard<std::mutex> lock(mutex_);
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
    Statement all(db_, (std::string(kCourseColumns) + " ORDER BY rowid").c_str());
    while (all.Step()) out.push_back(CourseRow(all));
    return out;
}

std::optional<Store::Course> Store::FindCourse(const std::string& course_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement find(db_, (std::string(kCourseColumns) + " WHERE course_id = ?1").c_str());
    if (!find.Bind(1, course_id).Step()) return std::nullopt;
    return CourseRow(find);
}

void Store::CountDownload(const std::string& course_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement update(db_, "UPDATE library SET downloads = downloads + 1 WHERE course_id = ?1");
    update.Bind(1, course_id).Run();
}

bool Store::DeleteCourse(const std::string& course_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement drop(db_, "DELETE FROM library WHERE course_id = ?1");
    return drop.Bind(1, course_id).Run() && sqlite3_changes(db_) > 0;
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
    std::string folder = AccountFolder(email);
    if (!MakeFolder(folder)) return false;
    if (!WriteWhole(folder, name, bytes)) return false;
    Statement upsert(db_, "INSERT OR REPLACE INTO files(email, name, sync_id) VALUES(?1, ?2, ?3)");
    return upsert.Bind(1, Lower(email)).Bind(2, name).Bind(3, sync_id).Run();
}

bool Store::MoveFileIn(const std::string& email, const std::string& name, const std::string& spooled,
                       const std::string& sync_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string folder = AccountFolder(email);
    if (!MakeFolder(folder) || std::rename(spooled.c_str(), (folder + "/" + name).c_str()) != 0) return false;
    Statement upsert(db_, "INSERT OR REPLACE INTO files(email, name, sync_id) VALUES(?1, ?2, ?3)");
    return upsert.Bind(1, Lower(email)).Bind(2, name).Bind(3, sync_id).Run();
}

std::optional<std::string> Store::ReadFile(const std::string& email, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReadWhole(AccountFolder(email) + "/" + name);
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
