// The test server's storage: accounts, crash reports and the outbox in SQLite, account files on disk
// under <data>/accounts/<e-mail in lower case>/.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace testserver {

class Store {
public:
    // The store itself failed (memory refused to a password hash, a statement SQLite could not
    // prepare or run for want of memory, a read that failed): no answer about the data can be
    // given, so the request is answered 503, never as a wrong password or a missing account.
    struct Unavailable : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    // What tests make fail, as a refused allocation or a full disk would: the password hash, the
    // preparing of a statement, a statement that writes (`what` is its text).
    enum class Fault { kHash, kPrepare, kWrite };
    // Asked before each of them, when set; true fails it.
    static void SetFault(bool (*fault)(Fault kind, const char* what));

    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens (or creates) the database and the accounts folder; false with `error` set on failure.
    bool Open(const std::string& data_folder, std::string& error);

    enum class Created { kDone, kExists, kFailed };
    // A hashed account (PBKDF2-HMAC-SHA256 with its own salt).
    // Throws Unavailable when the hash fails.
    Created CreateAccount(const std::string& email, const std::string& password);
    // True when the account exists (e-mail compared without case) and the password matches. A
    // sign-in (`fresh`) always pays the password hash; the planner's other requests carry the same
    // identity, thousands of them in one download phase, and an identity that passed a check is
    // remembered (a keyed digest of it, never the password) so that they pay it once. A text that
    // can be no password (too long, a control byte in it) is refused before anything is looked
    // up, and every other check does the same work for a known address and an unknown one. A hash
    // or a look-up that fails throws Unavailable: it says nothing of the password.
    bool CheckPassword(const std::string& email, const std::string& password, bool fresh = false);
    bool AccountExists(const std::string& email);
    // The password hashes and the remembered-identity digests made so far, by every store of this
    // process.
    static unsigned long long HashesMade();
    static unsigned long long DigestsMade();

    // A student account made by a teacher: its generated password (8 letters and digits) is kept in
    // clear, as the teacher's student list returns it; the welcome waits for the student's first sign-in.
    Created CreateStudent(const std::string& email, const std::string& teacher, const std::string& welcome,
                          std::string& password);
    // The pending welcome of a student, once; afterwards nothing.
    std::optional<std::string> TakeWelcome(const std::string& email);
    struct Student {
        std::string email;
        std::string password;
    };
    // The students linked to a teacher, in e-mail order.
    std::vector<Student> StudentsOf(const std::string& teacher);
    void Unlink(const std::string& teacher, const std::string& student);
    // True when the student account is linked to that teacher.
    bool IsStudentOf(const std::string& student, const std::string& teacher);
    // The teacher role is the server's own record: an account file says what its planner was told,
    // but its owner uploads it, so only this decides who may create students.
    bool SetTeacher(const std::string& email);
    bool IsTeacher(const std::string& email);

    // The course library. A course keeps the e-mail that published it; who may change it is the
    // server's to decide.
    struct Course {
        std::string course_id, ag_id, course_name, course_description, user, course_content, ag_content;
        long long downloads = 0;
    };
    enum class Published { kAdded, kUpdated, kRefused, kFull };
    // A course as published: views of the request's fields, stored without copies of them.
    struct Publication {
        std::string_view course_id, ag_id, course_name, course_description, user, course_content, ag_content;
    };
    // What one course's entry in the library's list may hold, and all entries together, so that the
    // list always fits the planner's reply limit and the server's memory. The list's bound counts
    // the entries as they are written (ListingEntry: a control byte is a six-byte escape there).
    static constexpr std::size_t kMaxCourseName = 4 << 10;
    static constexpr std::size_t kMaxCourseDescription = 64 << 10;
    static constexpr std::size_t kMaxListing = 16 << 20;
    // Refused for a name or description past its bound; kFull when the list would pass kMaxListing.
    // An update keeps the course's publisher.
    Published PublishCourse(const Publication& course);
    // A course's entry in the library's list as the answer writes it (a JSON object, no contents).
    static std::string ListingEntry(const Course& course);
    // The library's list: every course without its contents, in the order published.
    std::vector<Course> Courses();
    // The same, one course at a time, with no list of them held; `total` is first told the bytes
    // of all entries as written (at most kMaxListing) and may stop the listing by answering false.
    // False when it was stopped.
    bool EachCourse(const std::function<bool(std::size_t total)>& total,
                    const std::function<void(const Course&)>& visit);
    std::optional<Course> FindCourse(const std::string& course_id);
    bool HasCourse(const std::string& course_id);
    // A course's package, the course's content, "QwErTy[NEXT_FILE]" and its generator, appended to
    // `out` after `room` has agreed to its size (read from the database in pieces, never whole):
    // nothing when there is no such course, false in `fits` when `room` refused it.
    bool CoursePackage(const std::string& course_id, std::string& out, const std::function<bool(std::size_t)>& room,
                       bool& fits);
    // One more download, once for each account that counts it; false when there is no such course.
    bool CountDownload(const std::string& course_id, const std::string& email);
    bool DeleteCourse(const std::string& course_id);
    // The e-mail that published a course, when there is such a course.
    std::optional<std::string> Publisher(const std::string& course_id);

    // A mail to send; at most kOutboxPerHour to one address in an hour (the rest are dropped), so
    // that no request sends an address mail after mail.
    static constexpr std::size_t kOutboxPerHour = 5;
    void AddOutbox(const std::string& kind, const std::string& email);
    size_t OutboxCount(const std::string& kind);
    // Crash reports are kept within limits: each cut to its first `report` bytes, and the oldest
    // dropped first while there are more than `count` or their bytes pass `total`.
    struct CrashLimits {
        std::size_t report = std::size_t{256} << 10;
        std::size_t total = std::size_t{16} << 20;
        std::size_t count = 1000;
    };
    void SetCrashLimits(CrashLimits limits) { crash_limits_ = limits; }
    void AddCrashReport(std::string_view text);
    std::vector<std::string> CrashReports();

    // What one account may store: its files' bytes and their number (a school year's planner holds
    // a few megabytes in some hundred files).
    static constexpr std::size_t kQuotaBytes = std::size_t{256} << 20;
    static constexpr std::size_t kQuotaFiles = 10000;
    struct Quota {
        std::size_t bytes = kQuotaBytes;
        std::size_t files = kQuotaFiles;
    };
    void SetQuota(Quota quota) { quota_ = quota; }
    // What a write did; true when the file is stored.
    struct Stored {
        enum Kind { kDone, kFailed, kFull } kind;
        Stored(Kind k) : kind(k) {}
        explicit operator bool() const { return kind == kDone; }
        bool operator==(Kind k) const { return kind == k; }
    };
    // Account files; `name` must already have been checked as a plain name. A file and its row
    // change together: the row is written first, with a note of the move that puts the file in
    // place, so that a row that cannot be written leaves the old file, and a stop before the move
    // is undone (the old row back) at the next Open. kFull, with nothing stored, when the account's
    // files would pass its quota (a file replaced counts with its new size only).
    Stored WriteFile(const std::string& email, const std::string& name, const std::string& bytes,
                     const std::string& sync_id);
    // The same, with the bytes in a file of the spool folder, which is moved into place.
    Stored MoveFileIn(const std::string& email, const std::string& name, const std::string& spooled,
                      const std::string& sync_id);
    // Called between a file's move into place and the end of its note, when set: tests stop the
    // process there, as a kill would.
    static void SetMoveHook(void (*hook)());
    std::optional<std::string> ReadFile(const std::string& email, const std::string& name);
    bool HasFile(const std::string& email, const std::string& name);
    // An account file opened for reading (a descriptor the caller closes), or -1: an answer streams
    // it rather than hold it.
    int OpenFile(const std::string& email, const std::string& name);
    bool RemoveFile(const std::string& email, const std::string& name);
    // The names of the stored files, sorted.
    std::vector<std::string> ListFiles(const std::string& email);
    std::optional<std::string> SyncId(const std::string& email, const std::string& name);

    // Files of the server itself under <data>/<folder>/ (calendar catalogue, published feeds, fixture feeds);
    // `name` must already have been checked as a plain name.
    std::optional<std::string> ReadDataFile(const std::string& folder, const std::string& name);
    int OpenDataFile(const std::string& folder, const std::string& name);
    bool WriteDataFile(const std::string& folder, const std::string& name, const std::string& bytes);

    std::string AccountFolder(const std::string& email) const;

private:
    bool Exec(const char* sql);
    bool OpenTables(std::string& error);
    // Under mutex_: `source` (of `size` bytes) moved to the account's `name` and its row set, as one
    // change, within the account's quota.
    Stored PlaceLocked(const std::string& email, const std::string& name, const std::string& source,
                       const std::string& sync_id, std::size_t size);
    // At Open: moves that a stop cut short are finished (the file was moved: its row is kept) or
    // undone (it was not: the old row is put back).
    bool FinishMoves(std::string& error);
    // At Open: the sizes that rows and entries of an older database lack.
    bool FillSizes(std::string& error);
    std::string data_;
    CrashLimits crash_limits_;
    Quota quota_;
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    // Lower-case e-mail -> digest of (e-mail, password, stored hash) under a key of this process.
    std::unordered_map<std::string, std::string> remembered_;
    std::string remember_key_;
};

} // namespace testserver
