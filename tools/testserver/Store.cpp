// The test server's store: accounts, students and teachers in SQLite, each account's files in a
// folder of its own, the course library, the outbox and the crash reports.
//
// Sections:
//   Helpers        hex, the test faults, password hashes and digests, reading whole files
//   Opening        the data files, the tables, moves finished at the start, file sizes filled in
//   Accounts       creation, passwords, students and teachers, welcomes
//   Library        publishing, the listing as written, courses and their packages, downloads
//   Outbox, crash  mails an address an hour, the crash reports kept
//   Files          writing, moving in and placing under the quota, reading, listing, sync ids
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
#include <limits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testserver {

namespace {

// Iterations, hash size and the way the salt is fed in are part of what the accounts table holds.
// The count is not stored with a row, so changing any of them leaves existing accounts with hashes
// that no longer match their passwords.
constexpr int kIterations = 20000;
constexpr size_t kSaltSize = 16;
constexpr size_t kHashSize = 32;

// Two lower-case digits a byte, high half first: the byte 0x2f gives "2f". A hash of 32 bytes is
// therefore stored as 64 characters, and a salt of 16 bytes as 32.
std::string Hex(const unsigned char* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Process-wide rather than per store: the counters count attempts, failed ones included, and the
// two hooks act on whichever Store is running. The counters and the fault hook are atomic because
// password hashes are made outside a store's lock.
std::atomic<unsigned long long> g_hashes{0}, g_digests{0};
void (*g_move_hook)() = nullptr;
std::atomic<bool (*)(Store::Fault, const char*)> g_fault{nullptr};

// Asks the installed hook whether the step about to run shall fail. The pointer is loaded once
// into a local, so a hook cleared between the test and the call cannot lead to a call through
// null. `what` is the SQL text, "COMMIT", or empty for a password hash.
bool Faulted(Store::Fault kind, const char* what) {
    bool (*fault)(Store::Fault, const char*) = g_fault.load();
    return fault && fault(kind, what ? what : "");
}

// A hash that could not be made (the library refused its memory) is no answer about the password.
std::string Hash(const std::string& password, const std::string& salt) {
    // PBKDF2 with HMAC-SHA-256. The salt is used as the text it is stored as, its hex characters
    // and not the bytes they stand for, so CreateAccount and CheckPassword must both pass that
    // same text.
    ++g_hashes;
    unsigned char out[kHashSize];
    if (Faulted(Store::Fault::kHash, "") ||
        PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          kIterations, EVP_sha256(), sizeof out, out) != 1)
        throw Store::Unavailable("the password hash failed");
    return Hex(out, sizeof out);
}

// At most this many identities are remembered; past it the memory starts again.
constexpr std::size_t kRememberedMax = 4096;

// A keyed fingerprint of a sign-in, 32 raw bytes that may include zeros, hence the explicit size.
// CheckPassword remembers it in place of the password. An empty result means that the HMAC could
// not be made, and CheckPassword then neither looks up nor remembers anything.
std::string Digest(const std::string& key, const std::string& email, const std::string& password,
                   const std::string& stored) {
    ++g_digests;
    std::string text = email;
    // The zero byte keeps the parts apart. Without it the address "ab" with password "c" and the
    // address "a" with password "bc" would give the same text and so the same digest.
    text += '\0';
    text += password;
    text += '\0';
    text += stored;
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(text.data()), text.size(), out, &size))
        return "";
    // The joined text holds the password in clear. OPENSSL_cleanse is used because a plain memset
    // just before the string is freed may be optimised away.
    OPENSSL_cleanse(text.data(), text.size());
    return std::string(reinterpret_cast<const char*>(out), size);
}

// Makes one level only, so a parent must be made first. The chmod follows in both cases: mkdir's
// mode is cut by the umask, and a folder that already existed may have been open to other users.
bool MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return chmod(path.c_str(), 0700) == 0;
    return false;
}

// A prepared statement that finalises itself. A statement that cannot be prepared, a read that
// fails and a write refused memory throw Unavailable: none of them is an answer about the data
// (a look-up that failed is not "no such account"). Another failed write (a full disk) is false.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    // A constructor that throws does not get its destructor run, so a statement is finalised here
    // before the throw. SQL without a statement in it prepares successfully to null, which counts
    // as a failure too.
    Statement(sqlite3* db, const char* sql) {
        if (Faulted(Store::Fault::kPrepare, sql) || sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK ||
            !stmt) {
            sqlite3_finalize(stmt);
            throw Store::Unavailable(std::string("a statement could not be prepared: ") + sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Parameters count from 1, while the result columns of Integer and Text count from 0.
    // SQLITE_TRANSIENT makes SQLite copy the text at once, which is why temporaries such as
    // Lower(email) can be passed. Numbers are bound as text as well; a column declared INTEGER
    // turns them back into integers when they are stored.
    Statement& Bind(int index, std::string_view text) {
        sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Bound without a copy: the text must outlive the statement's run.
    Statement& BindKept(int index, std::string_view text) {
        // SQLITE_STATIC spares a second copy of a course's contents, which can be large. SQLite
        // reads the caller's memory during Run, so a temporary must not be passed here.
        sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        return *this;
    }
    // For reads: true with a row ready, false when the rows are used up. Since other results
    // throw, a caller may take false to mean "no such row".
    bool Step() {
        const int result = sqlite3_step(stmt);
        if (result == SQLITE_ROW) return true;
        if (result == SQLITE_DONE) return false;
        throw Store::Unavailable(std::string("a read failed: ") + sqlite3_errstr(result));
    }
    // For statements that return no rows. False means the write did not happen; true says nothing
    // about how many rows it touched, so callers who need that ask sqlite3_changes afterwards.
    bool Run() {
        if (Faulted(Store::Fault::kWrite, sqlite3_sql(stmt))) return false;
        const int result = sqlite3_step(stmt);
        if (result == SQLITE_NOMEM) throw Store::Unavailable("a write was refused memory");
        return result == SQLITE_DONE;
    }
    long long Integer(int column) { return sqlite3_column_int64(stmt, column); }
    // NULL reads as an empty string. The length is asked for after the text, since it is then the
    // length of the text form, and with it zero bytes inside a value are kept.
    std::string Text(int column) {
        const unsigned char* text = sqlite3_column_text(stmt, column);
        return text ? std::string(reinterpret_cast<const char*>(text),
                                  static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
                    : std::string();
    }
};

// Nothing for a file that cannot be opened or fails while being read; an empty file gives an empty
// string, so callers can tell the two apart.
std::optional<std::string> ReadWhole(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    // fread returns 0 both at the end and on an error. Only ferror tells them apart, and it must
    // be asked before the file is closed.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return bytes;
}

// The bytes written whole beside the final name ("<folder>/.upload"), to be renamed over it, so a
// reader never sees half a file; false (nothing left) when they cannot be.
bool WriteBeside(const std::string& folder, const std::string& bytes, std::string& temporary) {
    // The name is fixed, so two writers in one folder would overwrite each other's bytes; the
    // callers hold the store's lock. The leading dot keeps the file out of ListFiles.
    temporary = folder + "/.upload";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that it runs even after a short write. It also flushes the last
    // buffered bytes, so a full disk may show only here.
    written = std::fclose(file) == 0 && written;
    if (!written) std::remove(temporary.c_str());
    return written;
}

// The temporary file lies in the same folder as its target, so the rename stays on one file system
// and replaces an older file in one step. Whichever step fails, the older file is left as it was.
bool WriteWhole(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::string temporary;
    if (!WriteBeside(folder, bytes, temporary)) return false;
    if (std::rename(temporary.c_str(), (folder + "/" + name).c_str()) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}

// The caller owns the descriptor and closes it; -1 when the file cannot be opened. It goes on
// reading the file that was opened even when a later upload is renamed over the name or the file
// is removed, so the store's lock is not needed while an answer is sent.
int OpenForReading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// A transaction that is rolled back unless it was committed (a statement in it may throw). Refused
// memory throws Unavailable, as a statement's does.
int Checked(int result) {
    if (result == SQLITE_NOMEM) throw Store::Unavailable("a transaction was refused memory");
    return result;
}
// `open` is false when BEGIN was refused; Commit then fails and the destructor does nothing.
// Statements run in that state would each take effect on their own, so `open` has to be checked
// before the first write. Statements declared after the transaction are finalised before its
// rollback.
struct Transaction {
    sqlite3* db;
    bool open;
    explicit Transaction(sqlite3* database)
        : db(database), open(Checked(sqlite3_exec(database, "BEGIN", nullptr, nullptr, nullptr)) == SQLITE_OK) {}
    // A commit that fails leaves `open` set, so the destructor rolls back what was written. After
    // a successful one `open` is cleared and the destructor has nothing to undo.
    bool Commit() {
        if (!open || Faulted(Store::Fault::kWrite, "COMMIT") ||
            Checked(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK)
            return false;
        open = false;
        return true;
    }
    ~Transaction() {
        if (open) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
};

// -1 for a file that cannot be looked at, which is different from 0 for an empty one. MoveFileIn
// refuses on -1, while the start-up passes count it as 0.
long long SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

} // namespace

namespace {
// A course's entry as the list writes it, with the room its download count may ever take and its
// separator: what it adds to the list's bound.
std::size_t ListedBytes(const Store::Course& course) {
    // The largest count, 9223372036854775807, has 19 digits where a new course's 0 has one.
    // Measured this way, `listed` stays a true upper bound while downloads are counted, and
    // CountDownload need not update it.
    Store::Course widest = course;
    widest.downloads = std::numeric_limits<long long>::max();
    return Store::ListingEntry(widest).size() + 1;
}
} // namespace

// Installs the hook that Faulted asks; null takes it away again.
void Store::SetFault(bool (*fault)(Fault kind, const char* what)) {
    g_fault = fault;
}

std::optional<std::string> Store::ReadDataFile(const std::string& folder, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReadWhole(data_ + "/" + folder + "/" + name);
}

// The lock covers only the opening. The descriptor is the caller's to read and close.
int Store::OpenDataFile(const std::string& folder, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return OpenForReading(data_ + "/" + folder + "/" + name);
}

// The folder is made on demand, one level below the data folder. The write goes through a
// temporary file, so a failure leaves the earlier content in place.
bool Store::WriteDataFile(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string path = data_ + "/" + folder;
    return MakeFolder(path) && WriteWhole(path, name, bytes);
}

// sqlite3_open can hand out a handle even when it fails, so db_ is also closed here after an Open
// that returned false.
Store::~Store() {
    if (db_) sqlite3_close(db_);
}

bool Store::Exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// OpenTables reports failures in two ways, by false with `error` set and by Unavailable from a
// statement. Both leave here as false with a message, so a caller of Open needs no catch for that
// exception.
bool Store::Open(const std::string& data_folder, std::string& error) {
    data_ = data_folder;
    try {
        return OpenTables(error);
    } catch (const Unavailable& failure) {
        error = std::string("cannot set up the database: ") + failure.what();
        return false;
    }
}

bool Store::OpenTables(std::string& error) {
    // The data folder comes first because MakeFolder does not make parents. errno is still that of
    // the folder that failed, since the condition stops there.
    if (!MakeFolder(data_) || !MakeFolder(data_ + "/accounts") || !MakeFolder(data_ + "/spool")) {
        error = "cannot make the data folder " + data_ + ": " + std::strerror(errno);
        return false;
    }
    std::string path = data_ + "/testserver.db";
    // The file is made here, before SQLite opens it, so that it starts readable by its owner alone
    // instead of with SQLite's default mode. fchmod narrows a database that was already there.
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
    // The primary keys do work elsewhere: INSERT OR REPLACE relies on (email, name) in files and
    // moves to replace a row, and INSERT OR IGNORE on those of links and downloads to drop a
    // repeat. A new database gets its remaining columns from the loop below, like an old one.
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
    // A database from before a column gets it: the teacher role (its teachers are made again), the
    // sizes of files and of library entries (filled in below), and what a move replaces.
    static const char* const kColumns[][3] = {{"accounts", "teacher", "INTEGER DEFAULT 0"},
                                              {"files", "size", "INTEGER"},
                                              {"library", "listed", "INTEGER"},
                                              {"moves", "had_row", "INTEGER"},
                                              {"moves", "old_sync_id", "TEXT"},
                                              {"moves", "old_size", "INTEGER"}};
    // Table and column names cannot be bound as parameters, so the SQL is joined from the
    // constants above. A column added without a default is NULL in existing rows, and that NULL is
    // what FillSizes and the IFNULL calls in FinishMoves look for.
    for (const auto& [table, column, type] : kColumns) {
        bool present = false;
        {
            // Column 1 of table_info is the column's name. The inner block finalises this
            // statement before the table is altered.
            Statement columns(db_, (std::string("PRAGMA table_info(") + table + ")").c_str());
            while (columns.Step()) present = present || columns.Text(1) == column;
        }
        if (!present && !Exec((std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " + type).c_str())) {
            error = std::string("cannot set up the database: ") + sqlite3_errmsg(db_);
            return false;
        }
    }
    // FinishMoves must run before the spool is emptied: it tells a finished move from an
    // unfinished one by whether the source file still exists. With the spool emptied first, an
    // upload that was not moved would look as if it had been. Both calls also need the columns
    // added above.
    if (!FinishMoves(error) || !FillSizes(error)) return false;
    // Spool files a stopped run left behind belong to no request any more.
    if (DIR* spool = opendir((data_ + "/spool").c_str())) {
        while (dirent* entry = readdir(spool))
            if (entry->d_name[0] != '.') std::remove((data_ + "/spool/" + entry->d_name).c_str());
        closedir(spool);
    }
    return true;
}

// Settles the notes PlaceLocked left when a run stopped between writing a row and dropping its
// note. The rows in files are brought into line with what is on disk, and then the notes go.
bool Store::FinishMoves(std::string& error) {
    struct Move {
        std::string email, name, sync_id, source, old_sync_id;
        long long had_row = -1, old_size = 0; // had_row -1: a note of an older run, its row not yet written
    };
    // The notes are read in full first, so the read statement is finalised before the loop changes
    // the same table.
    std::vector<Move> moves;
    {
        Statement all(db_, "SELECT email, name, sync_id, source, old_sync_id, IFNULL(had_row, -1),"
                           " IFNULL(old_size, 0) FROM moves");
        while (all.Step())
            moves.push_back(
                {all.Text(0), all.Text(1), all.Text(2), all.Text(3), all.Text(4), all.Integer(5), all.Integer(6)});
    }
    for (const Move& m : moves) {
        // A source still there was not moved: the file is the old one, and so its row must be.
        const bool moved = ::access(m.source.c_str(), F_OK) != 0;
        if (!moved) std::remove(m.source.c_str());
        Transaction change(db_);
        // Once one step fails, `done` keeps the later writes from running, and the transaction is
        // rolled back as the loop body ends.
        bool done = change.open;
        const std::string path = AccountFolder(m.email) + "/" + m.name;
        // Say an upload of 500 bytes was to replace one of 300. With the source gone the new file
        // is in place, and the row gets its sync id and the size found on disk. With the source
        // still there the old file stands, and the row goes back to the noted sync id and 300.
        if (moved) {
            Statement upsert(db_, "INSERT OR REPLACE INTO files(email, name, sync_id, size) VALUES(?1, ?2, ?3, ?4)");
            upsert.Bind(1, m.email).Bind(2, m.name).Bind(3, m.sync_id);
            done = done && upsert.Bind(4, std::to_string(std::max(0LL, SizeOf(path)))).Run();
        } else if (m.had_row == 1) {
            Statement back(db_, "INSERT OR REPLACE INTO files(email, name, sync_id, size) VALUES(?1, ?2, ?3, ?4)");
            done =
                done &&
                back.Bind(1, m.email).Bind(2, m.name).Bind(3, m.old_sync_id).Bind(4, std::to_string(m.old_size)).Run();
        } else if (m.had_row == 0) {
            Statement none(db_, "DELETE FROM files WHERE email = ?1 AND name = ?2");
            done = done && none.Bind(1, m.email).Bind(2, m.name).Run();
        }
        Statement drop(db_, "DELETE FROM moves WHERE email = ?1 AND name = ?2");
        // The note goes in the same transaction as the row's correction. Were they separate, a
        // stop in between could leave a corrected row without its note, or a note without its
        // correction.
        done = done && drop.Bind(1, m.email).Bind(2, m.name).Run() && change.Commit();
        if (!done) {
            error = std::string("cannot finish the moves of the last run: ") + sqlite3_errmsg(db_);
            return false;
        }
    }
    return true;
}

// Measures just the rows whose size is still NULL, so after the first start with these columns
// there is normally nothing to do. The quota and the listing limit add these columns up, and a
// NULL would count as nothing there.
bool Store::FillSizes(std::string& error) {
    struct Row {
        std::string email, name;
    };
    std::vector<Row> files;
    {
        Statement unsized(db_, "SELECT email, name FROM files WHERE size IS NULL");
        while (unsized.Step()) files.push_back({unsized.Text(0), unsized.Text(1)});
    }
    for (const Row& row : files) {
        Statement size(db_, "UPDATE files SET size = ?3 WHERE email = ?1 AND name = ?2");
        // A row whose file is missing is counted as 0 bytes, so that it is not met again at the
        // next start.
        const long long bytes = std::max(0LL, SizeOf(AccountFolder(row.email) + "/" + row.name));
        if (!size.Bind(1, row.email).Bind(2, row.name).Bind(3, std::to_string(bytes)).Run()) {
            error = std::string("cannot count the stored files: ") + sqlite3_errmsg(db_);
            return false;
        }
    }
    std::vector<Course> courses;
    {
        // The NULLs and the 0 hold the places of the columns that are not needed. The download
        // count is not read because ListedBytes puts the largest one in its place.
        Statement unlisted(db_, "SELECT course_id, ag_id, course_name, course_description, user, NULL, NULL, 0"
                                " FROM library WHERE listed IS NULL");
        while (unlisted.Step()) {
            Course course;
            course.course_id = unlisted.Text(0);
            course.course_name = unlisted.Text(2);
            course.course_description = unlisted.Text(3);
            course.user = unlisted.Text(4);
            courses.push_back(std::move(course));
        }
    }
    for (const Course& course : courses) {
        Statement listed(db_, "UPDATE library SET listed = ?2 WHERE course_id = ?1");
        if (!listed.Bind(1, course.course_id).Bind(2, std::to_string(ListedBytes(course))).Run()) {
            error = std::string("cannot measure the library: ") + sqlite3_errmsg(db_);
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
    // The salt and the hash are made even when the address turns out to be taken, as the look-up
    // needs the lock and comes after them.
    unsigned char salt_bytes[kSaltSize];
    if (RAND_bytes(salt_bytes, sizeof salt_bytes) != 1) return Created::kFailed;
    std::string salt = Hex(salt_bytes, sizeof salt_bytes);
    std::string hash = Hash(password, salt);
    std::lock_guard<std::mutex> lock(mutex_);
    {
        // Asked under the same lock as the insert, so no other request of this store can add the
        // address in between. It also lets a taken address be told from a failed write, since the
        // insert would report both as false.
        Statement find(db_, "SELECT 1 FROM accounts WHERE email = ?1");
        if (find.Bind(1, Lower(email)).Step()) return Created::kExists;
    }
    Statement insert(db_, "INSERT INTO accounts(email, salt, hash) VALUES(?1, ?2, ?3)");
    if (!insert.Bind(1, Lower(email)).Bind(2, salt).Bind(3, hash).Run()) return Created::kFailed;
    return MakeFolder(AccountFolder(email)) ? Created::kDone : Created::kFailed;
}

// The stored values are read and the remembered digest is tried under the lock, the hash is made
// without it, and the lock is taken again to remember a success. `fresh` skips the remembered
// answer and forces the full hash. A hash that fails throws, so false does mean a wrong password
// or address.
bool Store::CheckPassword(const std::string& email, const std::string& password, bool fresh) {
    // Bounded before anything else, for every address alike: what follows then costs the same
    // whatever text it is given.
    if (!IsPasswordText(password)) return false;
    const std::string key = Lower(email);
    // An unknown address and a student's account keep this fixed salt, so that Hash below has one
    // to work with in those cases as well.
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
        // Made at the first check and kept in memory only, so digests mean nothing to another run.
        // When no random bytes can be had, `digest` stays empty and the check falls back to the
        // full hash.
        if (remember_key_.empty()) {
            unsigned char bytes[32];
            if (RAND_bytes(bytes, sizeof bytes) == 1)
                remember_key_.assign(reinterpret_cast<char*>(bytes), sizeof bytes);
        }
        // The stored hash is part of the digest: a password set anew is never taken for the old. It is
        // made for an unknown address too, so that its cost tells nothing.
        if (!remember_key_.empty()) digest = Digest(remember_key_, key, password, salt + expected);
        if (found && !expected.empty() && !fresh && !digest.empty()) {
            // One digest is kept per address. A different password, or a stored hash changed
            // since, gives another digest and falls through to the full check; a mismatch here is
            // not yet a refusal.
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
    // A student's stored password is compared as text, another account's as the hex of its hash.
    // For a student, `hashed` was made only for its cost.
    const std::string& given = student ? password : hashed;
    // An empty stored value matches nothing, not even an empty password. The lengths are compared
    // first because CRYPTO_memcmp reads the same number of bytes from both sides.
    const bool match = !expected.empty() && given.size() == expected.size() &&
                       CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
    // Only a right password is remembered, so failed attempts do not fill the memory. The account
    // may have changed while the lock was free; the digest covers the stored values read earlier,
    // so such an entry simply does not match later.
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

// Makes the account, its link to the teacher and a random password, handed back through
// `password`. The password is kept in clear because StudentsOf shows it to the teacher; the row
// gets no salt or hash, and CheckPassword goes by the student flag. For a taken address `password`
// is left as it was.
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
    // sizeof counts the closing zero of the string, so the divisor is 62 and the zero is not
    // picked. A random byte of 200 gives 200 mod 62 = 14, the letter "o".
    for (unsigned char byte : random) password += kAlphabet[byte % (sizeof kAlphabet - 1)];
    Statement insert(db_, "INSERT INTO accounts(email, student, clear_password, welcome, welcome_pending)"
                          " VALUES(?1, 1, ?2, ?3, 1)");
    Statement link(db_, "INSERT OR IGNORE INTO links(teacher, student) VALUES(?1, ?2)");
    if (!insert.Bind(1, Lower(email)).Bind(2, password).Bind(3, welcome).Run() ||
        !link.Bind(1, Lower(teacher)).Bind(2, Lower(email)).Run())
        return Created::kFailed;
    return MakeFolder(AccountFolder(email)) ? Created::kDone : Created::kFailed;
}

// Gives a student's welcome once: reading it and clearing the flag happen under one lock, so two
// requests cannot both get it. Nothing for an unknown address, an account that is not a student's,
// or a welcome already taken.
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
    // The join leaves out a link whose student has no account.
    Statement all(db_, "SELECT a.email, a.clear_password FROM links l JOIN accounts a ON a.email = l.student"
                       " WHERE l.teacher = ?1 ORDER BY a.email");
    all.Bind(1, Lower(teacher));
    while (all.Step()) out.push_back({all.Text(0), all.Text(1)});
    return out;
}

// Only the link goes. The student's account, password and files stay, and so do links to other
// teachers.
void Store::Unlink(const std::string& teacher, const std::string& student) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement drop(db_, "DELETE FROM links WHERE teacher = ?1 AND student = ?2");
    drop.Bind(1, Lower(teacher)).Bind(2, Lower(student)).Run();
}

// The student comes first here, the other way round from Unlink; both are plain strings, so the
// compiler does not catch a swap.
bool Store::IsStudentOf(const std::string& student, const std::string& teacher) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement find(db_, "SELECT 1 FROM links WHERE teacher = ?1 AND student = ?2");
    return find.Bind(1, Lower(teacher)).Bind(2, Lower(student)).Step();
}

bool Store::SetTeacher(const std::string& email) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement update(db_, "UPDATE accounts SET teacher = 1 WHERE email = ?1");
    // An UPDATE that matches no row still succeeds, so the number of rows tells whether the
    // account exists. SQLite counts matched rows even when the value stays the same, so naming a
    // teacher twice gives true both times.
    return update.Bind(1, Lower(email)).Run() && sqlite3_changes(db_) > 0;
}

bool Store::IsTeacher(const std::string& email) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement find(db_, "SELECT 1 FROM accounts WHERE email = ?1 AND teacher = 1");
    return find.Bind(1, Lower(email)).Step();
}

// Adds a course, or replaces one already published under the id by the same user, compared without
// case. The limits come in order: text lengths, then the size of the whole listing, then the
// publisher. A course that would overfill the listing is therefore kFull even when its id belongs
// to someone else.
Store::Published Store::PublishCourse(const Publication& course) {
    if (course.course_name.size() > kMaxCourseName || course.course_description.size() > kMaxCourseDescription)
        return Published::kRefused;
    std::lock_guard<std::mutex> lock(mutex_);
    // What the entries of the list hold as they are written (their contents are not read for it).
    Course entry;
    entry.course_id = course.course_id;
    entry.course_name = course.course_name;
    entry.course_description = course.course_description;
    entry.user = course.user;
    const std::string mine = std::to_string(ListedBytes(entry));
    {
        // The course's own old entry is left out of the sum, so publishing it again counts it
        // once. With others at 900 and an entry growing from 50 to 80, 980 is compared with the
        // limit and not 1030. TOTAL gives 0 rather than NULL for an empty library.
        Statement listed(db_, "SELECT TOTAL(listed) FROM library WHERE course_id != ?1");
        const double others = listed.Bind(1, course.course_id).Step() ? sqlite3_column_double(listed.stmt, 0) : 0;
        if (others + std::stod(mine) > static_cast<double>(kMaxListing)) return Published::kFull;
    }
    Statement find(db_, "SELECT user FROM library WHERE course_id = ?1");
    if (find.Bind(1, course.course_id).Step()) {
        if (Lower(find.Text(0)) != Lower(std::string(course.user))) return Published::kRefused;
        // The download count and the publisher are not in the list, so an update keeps both.
        Statement update(db_, "UPDATE library SET ag_id = ?2, course_name = ?3, course_description = ?4,"
                              " course_content = ?5, ag_content = ?6, listed = ?7 WHERE course_id = ?1");
        update.Bind(1, course.course_id).Bind(2, course.ag_id).Bind(3, course.course_name);
        update.Bind(4, course.course_description).BindKept(5, course.course_content).BindKept(6, course.ag_content);
        return update.Bind(7, mine).Run() ? Published::kUpdated : Published::kRefused;
    }
    Statement insert(db_, "INSERT INTO library(course_id, ag_id, course_name, course_description, user, course_content,"
                          " ag_content, downloads, listed) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, ?8)");
    insert.Bind(1, course.course_id).Bind(2, course.ag_id).Bind(3, course.course_name);
    insert.Bind(4, course.course_description).Bind(5, course.user).BindKept(6, course.course_content);
    insert.BindKept(7, course.ag_content).Bind(8, mine);
    // The count starts at the 0 in the SQL, and `listed` already has room for it to grow.
    return insert.Run() ? Published::kAdded : Published::kRefused;
}

// One course as an object of the JSON list, without its ag_id or contents. The stored `listed`
// sizes are measured on this text, and FillSizes measures only rows that have none, so a longer
// format here would leave the sizes of existing rows too small.
std::string Store::ListingEntry(const Course& course) {
    return "{\"course_name\":" + JsonText(course.course_name) + ",\"downloads\":" + std::to_string(course.downloads) +
           ",\"user\":" + JsonText(course.user) + ",\"course_id\":" + JsonText(course.course_id) +
           ",\"course_description\":" + JsonText(course.course_description) + "}";
}

namespace {
// Reads by position, so a SELECT handed to it must give its columns in the order of
// kCourseColumns, with NULL in place of contents it does not want.
Store::Course CourseRow(Statement& row) {
    Store::Course course;
    course.course_id = row.Text(0);
    course.ag_id = row.Text(1);
    course.course_name = row.Text(2);
    course.course_description = row.Text(3);
    course.user = row.Text(4);
    course.course_content = row.Text(5);
    course.ag_content = row.Text(6);
    // The leading "0" lets an empty or NULL count read as 0, where stoll would throw on an empty
    // string; "12" becomes "012", which is still 12 in base ten.
    course.downloads = std::stoll("0" + row.Text(7));
    return course;
}
constexpr const char* kCourseColumns =
    "SELECT course_id, ag_id, course_name, course_description, user, course_content, ag_content, downloads"
    " FROM library";
} // namespace

// Copies of the list entries for callers who want them all at once. As they come through
// EachCourse, course_content and ag_content are empty; FindCourse gives those.
std::vector<Store::Course> Store::Courses() {
    std::vector<Course> out;
    EachCourse([](std::size_t) { return true; }, [&out](const Course& course) { out.push_back(course); });
    return out;
}

// `total` first hears an upper bound of the bytes the whole list takes and can decline, in which
// case no course is visited and the result is false. Both callbacks run with the store's lock
// held, so neither may call a Store method that takes it.
bool Store::EachCourse(const std::function<bool(std::size_t total)>& total,
                       const std::function<void(const Course&)>& visit) {
    std::lock_guard<std::mutex> lock(mutex_);
    {
        Statement listed(db_, "SELECT TOTAL(listed) FROM library");
        if (!total(listed.Step() ? static_cast<std::size_t>(sqlite3_column_double(listed.stmt, 0)) : 0)) return false;
    }
    // The list's columns only: a course's contents stay on their pages.
    Statement all(db_, "SELECT course_id, ag_id, course_name, course_description, user, NULL, NULL, downloads"
                       " FROM library ORDER BY rowid");
    while (all.Step()) visit(CourseRow(all));
    return true;
}

// Brings the contents along, so a large course is held in memory whole. HasCourse and
// CoursePackage avoid that.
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

// Appends a course's two contents to `out` with the separator between them. The result says only
// whether the course exists: when `room` declines the size, it is true with `fits` false and `out`
// untouched. When the course is missing, `fits` is not set at all.
bool Store::CoursePackage(const std::string& course_id, std::string& out, const std::function<bool(std::size_t)>& room,
                          bool& fits) {
    static const std::string kSeparator = "QwErTy[NEXT_FILE]";
    std::lock_guard<std::mutex> lock(mutex_);
    // SQLite's incremental blob reading addresses a value by its rowid and not by the table's own
    // key, so the id is turned into one first.
    Statement find(db_, "SELECT rowid FROM library WHERE course_id = ?1");
    if (!find.Bind(1, course_id).Step()) return false;
    const sqlite3_int64 row = sqlite3_column_int64(find.stmt, 0);
    // Each part read from its pages in pieces, straight into the answer.
    struct Part {
        sqlite3_blob* blob = nullptr;
        ~Part() { sqlite3_blob_close(blob); }
        std::size_t Size() const { return blob ? static_cast<std::size_t>(sqlite3_blob_bytes(blob)) : 0; }
    } content, generator;
    // A NULL value cannot be opened as a blob. Its part then has size 0, its loop in `append` does
    // not run, and the separator is still written.
    if (sqlite3_blob_open(db_, "main", "library", "course_content", row, 0, &content.blob) != SQLITE_OK)
        content.blob = nullptr;
    if (sqlite3_blob_open(db_, "main", "library", "ag_content", row, 0, &generator.blob) != SQLITE_OK)
        generator.blob = nullptr;
    const std::size_t size = content.Size() + kSeparator.size() + generator.Size();
    // Asked before any memory is taken, with the exact number of bytes to be added. The reserve
    // that follows then lets both parts grow the string without moving it.
    fits = room(size);
    if (!fits) return true;
    out.reserve(out.size() + size);
    auto append = [&](const Part& part) {
        const std::size_t at = out.size(), size = part.Size();
        out.resize(at + size);
        constexpr std::size_t kPiece = 1 << 20;
        // Pieces of 1 MiB: a part of 2.5 MiB is read as 1, 1 and 0.5. Each goes straight to its
        // place in the string, which was enlarged for the whole part beforehand.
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

// True means that the course exists, not that the count went up. A download counts once per
// address, without regard to case.
bool Store::CountDownload(const std::string& course_id, const std::string& email) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement course(db_, "SELECT 1 FROM library WHERE course_id = ?1");
    if (!course.Bind(1, course_id).Step()) return false;
    Statement counted(db_, "INSERT OR IGNORE INTO downloads(course_id, email) VALUES(?1, ?2)");
    // INSERT OR IGNORE changes no row when this address is already noted for the course; the count
    // then stays as it is.
    if (!counted.Bind(1, course_id).Bind(2, Lower(email)).Run() || sqlite3_changes(db_) == 0) return true;
    Statement update(db_, "UPDATE library SET downloads = downloads + 1 WHERE course_id = ?1");
    update.Bind(1, course_id).Run();
    return true;
}

bool Store::DeleteCourse(const std::string& course_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement drop(db_, "DELETE FROM library WHERE course_id = ?1");
    // sqlite3_changes speaks of the latest write only, so it has to be read before the next
    // statement runs.
    const bool dropped = drop.Bind(1, course_id).Run() && sqlite3_changes(db_) > 0;
    // A course published again under the id counts its downloads anew.
    Statement counts(db_, "DELETE FROM downloads WHERE course_id = ?1");
    counts.Bind(1, course_id).Run();
    return dropped;
}

// The name as it was published, case kept, so a caller comparing it with an address has to lower
// both. Nothing when there is no such course.
std::optional<std::string> Store::Publisher(const std::string& course_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement find(db_, "SELECT user FROM library WHERE course_id = ?1");
    if (!find.Bind(1, course_id).Step()) return std::nullopt;
    return find.Text(0);
}

// Past the hourly limit the mail is dropped silently. The limit is per address and over all kinds
// together. The hour slides: at time 10000 entries from 6401 on count, and one from 6400 no longer
// does.
void Store::AddOutbox(const std::string& kind, const std::string& email) {
    std::lock_guard<std::mutex> lock(mutex_);
    const long long now = static_cast<long long>(std::time(nullptr));
    {
        Statement recent(db_, "SELECT COUNT(*) FROM outbox WHERE email = ?1 AND time > CAST(?2 AS INTEGER)");
        if (recent.Bind(1, email).Bind(2, std::to_string(now - 3600)).Step() &&
            recent.Integer(0) >= static_cast<long long>(kOutboxPerHour))
            return;
    }
    Statement insert(db_, "INSERT INTO outbox(kind, email, time) VALUES(?1, ?2, CAST(?3 AS INTEGER))");
    insert.Bind(1, kind).Bind(2, email).Bind(3, std::to_string(now)).Run();
}

size_t Store::OutboxCount(const std::string& kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement count(db_, "SELECT COUNT(*) FROM outbox WHERE kind = ?1");
    return count.Bind(1, kind).Step() ? std::stoul(count.Text(0)) : 0;
}

// Stores the report cut to its size limit, then trims the table by number and total bytes. The new
// report takes part in the trimming, so it goes too if it is longer than the total allows by
// itself.
void Store::AddCrashReport(std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement insert(db_, "INSERT INTO crash_reports(text, time) VALUES(?1, ?2)");
    insert.Bind(1, text.substr(0, crash_limits_.report)).Bind(2, std::to_string(std::time(nullptr))).Run();
    // From the newest back, the first report past either limit and every older one go.
    std::size_t kept = 0, bytes = 0;
    std::string oldest_dropped;
    {
        // length() of a text counts characters up to the first zero byte; the cast to BLOB makes
        // it count all the bytes.
        Statement newest(db_, "SELECT rowid, length(CAST(text AS BLOB)) FROM crash_reports ORDER BY rowid DESC");
        while (newest.Step()) {
            bytes += static_cast<std::size_t>(std::stoull("0" + newest.Text(1)));
            if (++kept > crash_limits_.count || bytes > crash_limits_.total) {
                // The walk goes from new to old, so this is the newest report that has to go, and
                // the delete below takes it and the older ones. With a limit of 3 and rowids 5 to
                // 1, the fourth one met is 2, and 2 and 1 are dropped.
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

// For content held in memory: it is written beside its final name and then placed like a spooled
// upload. PlaceLocked takes the temporary file over only on success; for the other results it is
// removed here.
Store::Stored Store::WriteFile(const std::string& email, const std::string& name, const std::string& bytes,
                               const std::string& sync_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string folder = AccountFolder(email), temporary;
    if (!MakeFolder(folder) || !WriteBeside(folder, bytes, temporary)) return Stored::kFailed;
    const Stored stored = PlaceLocked(email, name, temporary, sync_id, bytes.size());
    if (stored != Stored::kDone) std::remove(temporary.c_str());
    return stored;
}

// For content already on disk. On success the spooled file has become the account's file; on kFull
// or kFailed it is not removed here and stays with the caller. It must lie on the same file system
// as the accounts, since a rename does not cross from one to another.
Store::Stored Store::MoveFileIn(const std::string& email, const std::string& name, const std::string& spooled,
                                const std::string& sync_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const long long size = SizeOf(spooled);
    // A spool file that cannot be looked at gives -1, which would turn into a huge size in the
    // cast below.
    if (size < 0 || !MakeFolder(AccountFolder(email))) return Stored::kFailed;
    return PlaceLocked(email, name, spooled, sync_id, static_cast<std::size_t>(size));
}

// Runs in PlaceLocked with the store's lock held, so the hook must not call back into the store.
void Store::SetMoveHook(void (*hook)()) {
    g_move_hook = hook;
}

// The caller holds the lock. Steps in order: check the quota, remember the old row, commit the new
// row with a note, rename the file, drop the note. A database and a rename cannot be committed
// together, so the note tells FinishMoves how to settle a run that stopped in between.
Store::Stored Store::PlaceLocked(const std::string& email, const std::string& name, const std::string& source,
                                 const std::string& sync_id, std::size_t size) {
    const std::string key = Lower(email);
    // The account's other files, and the one this replaces.
    {
        // The file being replaced is left out, as its bytes are freed. With 50 bytes in other
        // files, replacing one of 40 by one of 60 is checked as 110 and not 150. With a quota of
        // 10 files, nine others leave room for this one and ten do not.
        Statement others(db_, "SELECT COUNT(*), TOTAL(size) FROM files WHERE email = ?1 AND name != ?2");
        if (others.Bind(1, key).Bind(2, name).Step() &&
            (static_cast<std::size_t>(others.Integer(0)) + 1 > quota_.files ||
             sqlite3_column_double(others.stmt, 1) + static_cast<double>(size) > static_cast<double>(quota_.bytes)))
            return Stored::kFull;
    }
    bool had_row = false;
    std::string old_sync_id, old_size = "0";
    {
        Statement old(db_, "SELECT sync_id, IFNULL(size, 0) FROM files WHERE email = ?1 AND name = ?2");
        if (old.Bind(1, key).Bind(2, name).Step()) {
            had_row = true;
            old_sync_id = old.Text(0);
            old_size = old.Text(1);
        }
    }
    // The row first, with a note of the move and of the row it replaces, as one change: when it
    // cannot be written (a full disk) nothing has changed, and the answer that says so is true.
    {
        Transaction change(db_);
        // The key is the account and name, so a note still standing from an earlier move of the
        // same file is replaced.
        Statement note(db_, "INSERT OR REPLACE INTO moves(email, name, sync_id, source, had_row, old_sync_id, old_size)"
                            " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        note.Bind(1, key).Bind(2, name).Bind(3, sync_id).Bind(4, source).Bind(5, had_row ? "1" : "0");
        note.Bind(6, old_sync_id).Bind(7, old_size);
        Statement upsert(db_, "INSERT OR REPLACE INTO files(email, name, sync_id, size) VALUES(?1, ?2, ?3, ?4)");
        upsert.Bind(1, key).Bind(2, name).Bind(3, sync_id).Bind(4, std::to_string(size));
        if (!change.open || !note.Run() || !upsert.Run() || !change.Commit()) return Stored::kFailed;
    }
    // Prepared and bound before the rename: preparing can throw, and after a successful rename the
    // upload has to be reported as done.
    Statement drop(db_, "DELETE FROM moves WHERE email = ?1 AND name = ?2");
    drop.Bind(1, key).Bind(2, name);
    if (std::rename(source.c_str(), (AccountFolder(email) + "/" + name).c_str()) != 0) {
        // The old row back; when even that cannot be written, the note stays and the next Open puts
        // it back (the source is still there: it was not moved).
        Transaction change(db_);
        // The two texts take different numbers of parameters: the DELETE has only the first two,
        // so the old sync id and size are bound just for the INSERT.
        Statement back(db_, had_row ? "INSERT OR REPLACE INTO files(email, name, sync_id, size) VALUES(?1, ?2, ?3, ?4)"
                                    : "DELETE FROM files WHERE email = ?1 AND name = ?2");
        back.Bind(1, key).Bind(2, name);
        if (had_row) back.Bind(3, old_sync_id).Bind(4, old_size);
        // The old row and the removal of the note are committed together or not at all, since a
        // restored row still needs its note if the note cannot go.
        if (back.Run() && drop.Run()) change.Commit();
        return Stored::kFailed;
    }
    // Here the new file and its row are in place and the note still stands. A run that ends at
    // this point is settled by FinishMoves, which finds the source gone and keeps the new file.
    if (g_move_hook) g_move_hook();
    // The file and its row agree now; a note that cannot be dropped is dropped at the next Open.
    drop.Run();
    return Stored::kDone;
}

std::optional<std::string> Store::ReadFile(const std::string& email, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReadWhole(AccountFolder(email) + "/" + name);
}

// Looks at the disk and not at the files table, and counts only a regular file, so a folder of
// that name gives false.
bool Store::HasFile(const std::string& email, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    struct stat st {};
    return ::stat((AccountFolder(email) + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int Store::OpenFile(const std::string& email, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return OpenForReading(AccountFolder(email) + "/" + name);
}

// The row is deleted even when there was no file to remove, so a leftover row does not go on
// counting against the quota. The result speaks of the file alone.
bool Store::RemoveFile(const std::string& email, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string path = AccountFolder(email) + "/" + name;
    bool removed = std::remove(path.c_str()) == 0;
    Statement drop(db_, "DELETE FROM files WHERE email = ?1 AND name = ?2");
    drop.Bind(1, Lower(email)).Bind(2, name).Run();
    return removed;
}

// Taken from the folder, not the table. Skipping names with a leading dot leaves out "." and ".."
// as well as the temporary ".upload". A folder that cannot be opened gives an empty list, and the
// sort is needed because readdir promises no order.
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

// Nothing means that the file has no row; an empty string means that a row exists without an id.
// File names are compared with case, addresses without.
std::optional<std::string> Store::SyncId(const std::string& email, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement find(db_, "SELECT sync_id FROM files WHERE email = ?1 AND name = ?2");
    if (!find.Bind(1, Lower(email)).Bind(2, name).Step()) return std::nullopt;
    return find.Text(0);
}

} // namespace testserver
