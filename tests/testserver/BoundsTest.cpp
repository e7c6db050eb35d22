// The test server's bounds, through real requests on loopback: the spool's quota for uploads that
// are checked only once their key arrives, answers charged to the memory budget, the library's list
// made from its columns, files streamed to their readers, lengths announced and bodies held under an
// address-space limit, and a stop between a file's move into place and its row; the library's list
// bounded as it is written, each account's quota, new accounts a minute, the outbox an hour, names
// that read as what they are, a store that cannot look answered 503, and a row that cannot be
// written leaving the old file.
//
// The tests that measure a process's memory or stop it run in a child of their own (forked while no
// server thread runs, or the program itself), so that nothing else in this process counts.
//
// Sections:
//   Limits         the spool's shares, lengths announced, answers charged, the library's list
//   Bounds         the library listed from its columns, files streamed, slow and stalled readers,
//                  a body's copies, the threads there are, a stop mid-move, an address-space limit
//   Store limits   the listing as written, the quota, the path bound, new accounts, the outbox,
//                  names, a store that cannot look, a failed upload's old file
#include "ServerFixture.h"
#include "support/WaitFor.h"
#include "tools/testserver/Connections.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <thread>

namespace test_server_tests {

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// `count` bytes of `fill`, sent a mebibyte at a time; false once the server stops taking them.
bool SendFill(int fd, std::size_t count, char fill) {
    static const std::string piece(kMiB, 'u');
    const std::string own = fill == 'u' ? std::string() : std::string(kMiB, fill);
    const std::string& from = fill == 'u' ? piece : own;
    for (std::size_t sent = 0; sent < count; sent += kMiB)
        if (!SendAll(fd, from.data(), std::min(kMiB, count - sent))) return false;
    return true;
}

std::string StatusOf(const std::string& answer) {
    return answer.substr(0, answer.find("\r\n"));
}

// An upload of `text` bytes of text whose request is sent up to `sent` bytes of it; the rest of the
// text and `tail` follow with Finish. The length announced is the whole request's.
struct Upload {
    int fd = -1;
    std::size_t text = 0, sent = 0;
    std::string tail;

    Upload(int port, const std::string& url, std::size_t text_bytes, std::size_t sent_bytes, std::string end)
        : text(text_bytes), sent(sent_bytes), tail(std::move(end)) {
        const std::string body = "action=upload&url=" + url + "&text=";
        const std::string head = "POST /php/sync.php HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                 std::to_string(body.size() + text + tail.size()) + "\r\n\r\n" + body;
        fd = Connect(port);
        if (fd >= 0 && !(SendAll(fd, head.data(), head.size()) && SendFill(fd, sent, 'u'))) {
            ::close(fd);
            fd = -1;
        }
    }
    // The rest, and the answer's status line.
    std::string Finish() {
        if (fd < 0) return "no connection";
        SendFill(fd, text - sent, 'u');
        SendAll(fd, tail.data(), tail.size());
        const std::string answer = AnswerOn(fd);
        fd = -1;
        return answer.substr(0, answer.find("\r\n")) + " " + answer.substr(answer.find("\r\n\r\n") + 4);
    }
    ~Upload() {
        if (fd >= 0) ::close(fd);
    }
};

// The fixture's server, as a suite of this file's own.
class TestServerLimits : public ServerFixture {};

std::size_t FilesIn(const std::string& folder) {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) n += entry.is_regular_file() ? 1 : 0;
    return n;
}

// The key comes last in a body, so an upload's text is spooled before the upload is checked: the
// spool has a quota in total and for each account whose identity passed a check before, one past
// either is refused at once with what it spooled removed, and a refused upload gives its bytes
// back as soon as it ends.
TEST_F(TestServerLimits, UploadsAreSpooledWithinAQuotaAndGiveItBackWhenRefused) {
    Options options;
    options.spool_total = 3 * kMiB;
    options.spool_account = 2 * kMiB;
    Launch(options);
    Register();
    for (const char* email : {"bo@x.yz", "cy@x.yz"})
        ASSERT_EQ(Post("/php/login.php", std::string("action=new&argument0=") + email + "&argument1=secret2"),
                  "200 USER CREATED");
    for (const std::string& identity : {kIdentity, std::string("bo@x.yz(secret2)"), std::string("cy@x.yz(secret2)")})
        ASSERT_EQ(Post("/php/login.php", "action=login&url=" + identity), "200 LOGIN");
    const int port = server_->Port();
    const std::string spool = folder_ + "/data/spool";
    const std::string unkeyed = "&sync_id=1";
    // Held: an upload naming amy, 1.5 MiB of its 2 MiB text in, its key not to come.
    Upload amy(port, kIdentity + "/a.course", 2 * kMiB, 3 * kMiB / 2, unkeyed);
    ASSERT_TRUE(test_support::WaitFor([&] { return server_->SpoolInFlight() == 3 * kMiB / 2; }, "amy's spool"));
    // Another naming amy is past her quota: refused at once, and what it spooled goes.
    Upload twin(port, "Amy.Lee@School.test(secret1)/b.course", kMiB, kMiB, unkeyed);
    EXPECT_EQ(twin.Finish(), "HTTP/1.1 503 Service Unavailable ");
    EXPECT_EQ(server_->SpoolInFlight(), 3 * kMiB / 2);
    // One naming another account fits beside it, up to the total; a third account's is past it.
    Upload bo(port, "bo@x.yz(secret2)/b.course", 2 * kMiB, kMiB, unkeyed);
    ASSERT_TRUE(test_support::WaitFor([&] { return server_->SpoolInFlight() == 5 * kMiB / 2; }, "bo's spool"));
    Upload cy(port, "cy@x.yz(secret2)/c.course", kMiB, kMiB, unkeyed);
    EXPECT_EQ(cy.Finish(), "HTTP/1.1 503 Service Unavailable ");
    EXPECT_EQ(server_->SpoolInFlight(), 5 * kMiB / 2);
    EXPECT_EQ(FilesIn(spool), 2u);
    // The held uploads end without their key: refused, and their spool is gone with the answer.
    EXPECT_EQ(amy.Finish(), "HTTP/1.1 403 Forbidden ");
    EXPECT_EQ(bo.Finish(), "HTTP/1.1 403 Forbidden ");
    ASSERT_TRUE(test_support::WaitFor([&] { return server_->SpoolInFlight() == 0; }, "the quota given back"));
    EXPECT_EQ(FilesIn(spool), 0u);
    // Amy's own upload, keyed, is stored.
    Upload keyed(port, kIdentity + "/a.course", 3 * kMiB / 2, 0, "&sync_id=2&key=" + kKey);
    EXPECT_EQ(keyed.Finish(), "HTTP/1.1 200 OK UPLOADED:a.course");
    EXPECT_EQ(Storage().ReadFile("amy.lee@school.test", "a.course"), std::string(3 * kMiB / 2, 'u'));
}

// An upload whose identity has not passed a check (a made-up e-mail, a wrong password, an
// identity not seen since the start) is spooled in one small pool shared by all of them: held
// unchecked uploads fill that pool and no more, so they hold neither an account's share nor the
// total, and the uploads of an account that signed in are stored beside them.
TEST_F(TestServerLimits, UncheckedUploadsShareOneSmallPool) {
    Options options;
    options.spool_total = 4 * kMiB;
    options.spool_account = 2 * kMiB;
    options.spool_unchecked = kMiB;
    Launch(options);
    Register();
    const int port = server_->Port();
    const std::string unkeyed = "&sync_id=1";
    // Amy has not signed in since the start: her own identity is not known yet.
    Upload early(port, kIdentity + "/e.course", kMiB, kMiB, unkeyed);
    ASSERT_TRUE(test_support::WaitFor([&] { return server_->SpoolInFlight() == kMiB; }, "the first held upload"));
    for (const std::string& url :
         {std::string("made.up@x.yz(pw1234)/a.course"), std::string("other@x.yz(pw1234)/b.course"),
          std::string("Amy.Lee@School.test(guess1)/c.course")}) {
        Upload held(port, url, 2 * kMiB, kMiB, unkeyed);
        EXPECT_EQ(held.Finish(), "HTTP/1.1 503 Service Unavailable ") << url;
        EXPECT_EQ(server_->SpoolInFlight(), kMiB) << url;
    }
    // Once she has signed in, her upload has her account's share beside the held ones.
    ASSERT_EQ(Post("/php/login.php", "action=login&url=" + kIdentity), "200 LOGIN");
    Upload keyed(port, kIdentity + "/a.course", 3 * kMiB / 2, 0, "&sync_id=2&key=" + kKey);
    EXPECT_EQ(keyed.Finish(), "HTTP/1.1 200 OK UPLOADED:a.course");
    EXPECT_EQ(early.Finish(), "HTTP/1.1 403 Forbidden ");
    ASSERT_TRUE(test_support::WaitFor([&] { return server_->SpoolInFlight() == 0; }, "the pool given back"));
}

// The server's own address space, in kB.
long VirtualKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::atol(line.c_str() + 7);
    return 0;
}

// What a length announces is never reserved: forty connections that announce 64 MiB each and send
// a byte hold a few pages, not 2.5 GiB of address space.
TEST_F(TestServerLimits, LengthsAnnouncedReserveNothing) {
    Register();
    const long before = VirtualKb();
    std::vector<int> announced;
    for (int i = 0; i < 40; ++i) {
        const int fd = Connect(server_->Port());
        const std::string head = "POST /php/login.php HTTP/1.1\r\nHost: x\r\nContent-Length: 67108000\r\n\r\nx";
        ASSERT_TRUE(fd >= 0 && SendAll(fd, head.data(), head.size())) << i;
        announced.push_back(fd);
    }
    ASSERT_TRUE(test_support::WaitFor([&] { return server_->MemoryInFlight() >= 40; }, "the forty bodies begun"));
    EXPECT_LT(VirtualKb() - before, 512 * 1024);
    EXPECT_EQ(Post("/php/login.php", "action=login&url=" + kIdentity), "200 LOGIN");
    for (int fd : announced) ::close(fd);
}

// An answer's bytes are charged to the memory budget like a body's: a course package larger than
// what is left is answered 503, and served once there is room.
TEST_F(TestServerLimits, LargeAnswersAreChargedToTheMemoryBudget) {
    const std::string content(6 * kMiB, 'c');
    for (std::size_t memory : {4 * kMiB, 64 * kMiB}) {
        Options options;
        options.memory = memory;
        Launch(options);
        if (!Storage().HasCourse("big.course")) {
            testserver::Store::Publication course;
            course.course_id = "big.course";
            course.user = "t@x.yz";
            course.course_content = content;
            course.ag_content = "{}";
            ASSERT_EQ(Storage().PublishCourse(course), testserver::Store::Published::kAdded);
        }
        std::string bytes;
        const std::string answer =
            Post("/php/library.php", "action=download_course_files_content&course_id=big.course&generate_id=big.ag");
        if (memory < content.size()) {
            EXPECT_EQ(answer, "503 ");
        } else {
            EXPECT_EQ(answer, "200 LIBRARY:DOWNLOAD:" + content + "QwErTy[NEXT_FILE]{}");
        }
        EXPECT_TRUE(test_support::WaitFor([&] { return server_->MemoryInFlight() == 0; }, "the answer given back"));
    }
}

// The library's list holds no course's contents, so each course's entry is bounded when it is
// published, and so are all of them together: the list always fits the planner's reply limit.
TEST_F(TestServerLimits, TheLibrarysListIsBoundedWhenCoursesArePublished) {
    using Published = testserver::Store::Published;
    auto publish = [&](const std::string& id, std::size_t name, std::size_t description) {
        const std::string n(name, 'n'), d(description, 'd');
        testserver::Store::Publication course;
        course.course_id = id;
        course.user = "t@x.yz";
        course.course_name = n;
        course.course_description = d;
        course.course_content = "c";
        return Storage().PublishCourse(course);
    };
    EXPECT_EQ(publish("a.course", testserver::Store::kMaxCourseName + 1, 1), Published::kRefused);
    EXPECT_EQ(publish("a.course", 1, testserver::Store::kMaxCourseDescription + 1), Published::kRefused);
    EXPECT_EQ(publish("a.course", testserver::Store::kMaxCourseName, testserver::Store::kMaxCourseDescription),
              Published::kAdded);
    // Courses of 64 KiB entries until the list is full; an update of one that is listed still fits.
    const std::size_t each = testserver::Store::kMaxCourseDescription;
    std::size_t added = 1;
    Published last = Published::kAdded;
    for (int i = 0; last == Published::kAdded && i < 1000; ++i) {
        last = publish("c" + std::to_string(i) + ".course", 8, each);
        added += last == Published::kAdded ? 1 : 0;
    }
    EXPECT_EQ(last, Published::kFull);
    EXPECT_GT(added, 200u);
    EXPECT_EQ(publish("c0.course", 8, each), Published::kUpdated);
    const std::string list = Post("/php/library.php", "action=get_library");
    EXPECT_EQ(list.substr(0, 33), "200 LIBRARY:CONTENTS:{\"courses\":[");
    EXPECT_LT(list.size(), testserver::Store::kMaxListing + added * 200);
}

// A fresh folder of this test's own, removed at its end.
struct Folder {
    std::string path;
    Folder() {
        char pattern[] = "/tmp/qf_bounds_XXXXXX";
        if (mkdtemp(pattern)) path = pattern;
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

// Runs `check` in a child process and answers whether it passed there. The child starts with this
// process's memory as it is, its peak counted from there.
bool InChild(const std::function<bool()>& check) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(check() ? 0 : 1);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

long PeakKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void WriteBytes(const std::string& path, std::size_t count, char fill) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    const std::string piece(64 << 10, fill);
    for (std::size_t written = 0; written < count; written += piece.size()) out.write(piece.data(), piece.size());
}

// Listing the library reads no course's contents: 32 MiB of courses listed, and the answer costs
// the server's memory almost nothing.
TEST(TestServerBounds, TheLibraryIsListedWithoutReadingItsCourses) {
    Folder folder;
    testserver::Options options;
    options.data = folder.path + "/data";
    {
        testserver::Store store;
        std::string error;
        ASSERT_TRUE(store.Open(options.data, error)) << error;
        const std::string content(8 * kMiB, 'c');
        for (int i = 0; i < 4; ++i) {
            testserver::Store::Publication course;
            const std::string id = "big" + std::to_string(i) + ".course";
            course.course_id = id;
            course.user = "t@x.yz";
            course.course_name = "Big";
            course.course_content = content;
            ASSERT_EQ(store.PublishCourse(course), testserver::Store::Published::kAdded);
        }
    }
    EXPECT_TRUE(InChild([&] {
        testserver::Server server(options);
        std::string error;
        if (!server.Storage().Open(options.data, error)) return false;
        const long before = PeakKb();
        const testserver::Reply reply = server.Post("/php/library.php", "action=get_library&key=" + kKey);
        const long grown = PeakKb() - before;
        return reply.body.rfind("LIBRARY:CONTENTS:{\"courses\":[{\"course_name\":\"Big\"", 0) == 0 && grown < 4 * 1024;
    }));
}

// An account file is streamed to its readers: eight readers that stall on a 32 MiB file cost the
// server a piece each, not the file each (together less than one file: the sanitizers' own cost of
// eight reader threads is some 20 MiB).
TEST(TestServerBounds, AccountFilesAreStreamedToTheirReaders) {
    Folder folder;
    testserver::Options options;
    options.data = folder.path + "/data";
    options.port = 0;
    WriteBytes(options.data + "/accounts/amy.lee@school.test/big.course", 32 * kMiB, 'f');
    EXPECT_TRUE(InChild([&] {
        testserver::Server server(options);
        std::string error;
        if (!server.Bind(error)) return false;
        server.Storage().CreateAccount("amy.lee@school.test", "secret1");
        server.Start();
        const long before = PeakKb();
        std::vector<int> readers;
        for (int i = 0; i < 8; ++i) {
            const int fd = Connect(server.Port());
            const std::string get = "GET /php/hidden/accounts/" + kIdentity + "/big.course HTTP/1.1\r\nHost: x\r\n\r\n";
            if (fd < 0 || !SendAll(fd, get.data(), get.size())) return false;
            // Reading one byte (of the status line) and no more: the answer is being written.
            pollfd p{fd, POLLIN, 0};
            char byte;
            if (::poll(&p, 1, 120000) != 1 || ::recv(fd, &byte, 1, 0) != 1) return false;
            readers.push_back(fd);
        }
        const long grown = PeakKb() - before;
        for (int fd : readers) ::close(fd);
        server.Stop();
        return grown < 32 * 1024;
    }));
}

// A GET of `path` from a client that takes almost nothing (its receive buffer a few KiB), its
// answer's status line read and no more; -1 when that fails.
int StalledGet(int port, const std::string& path, std::string& status) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string get = "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || !SendAll(fd, get.data(), get.size())) {
        ::close(fd);
        return -1;
    }
    status.clear();
    for (char byte; status.find("\r\n") == std::string::npos;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 120000) != 1 || ::recv(fd, &byte, 1, 0) != 1) break;
        status += byte;
    }
    status = status.substr(0, status.find("\r\n"));
    return fd;
}

// Files and large answers written as their clients read them hold an answer thread each: those
// of one account hold at most an eighth of the threads (here one of eight), so readers that stall
// on one account's files leave the others, a sign-in among them, answered at once.
TEST_F(TestServerLimits, StalledReadersOfOneAccountHoldABoundedShareOfTheThreads) {
    Options options;
    options.answer_threads = 8;
    options.deadlines.quiet = std::chrono::minutes(10);
    Launch(options);
    Register();
    ASSERT_EQ(Post("/php/login.php", "action=new&argument0=bo@x.yz&argument1=secret2"), "200 USER CREATED");
    WriteBytes(folder_ + "/data/accounts/amy.lee@school.test/big.course", 32 * kMiB, 'f');
    WriteBytes(folder_ + "/data/accounts/amy.lee@school.test/b.course", 10, 'b');
    WriteBytes(folder_ + "/data/accounts/bo@x.yz/big.course", 32 * kMiB, 'f');
    const int port = server_->Port();
    const std::string amy = "/php/hidden/accounts/" + kIdentity, bo = "/php/hidden/accounts/bo@x.yz(secret2)";
    std::string status;
    const int held = StalledGet(port, amy + "/big.course", status);
    EXPECT_EQ(status, "HTTP/1.1 200 OK");
    ASSERT_EQ(server_->LongAnswers(), 1u);
    // Amy's share is taken: her other readers are answered 503 at once, the same file or another.
    for (const std::string& path : {amy + "/big.course", amy + "/b.course"}) {
        const int refused = StalledGet(port, path, status);
        EXPECT_EQ(status, "HTTP/1.1 503 Service Unavailable") << path;
        ::close(refused);
    }
    // Another account's reader has its own share, and a sign-in is answered beside them.
    const int other = StalledGet(port, bo + "/big.course", status);
    EXPECT_EQ(status, "HTTP/1.1 200 OK");
    EXPECT_EQ(server_->LongAnswers(), 2u);
    EXPECT_EQ(Post("/php/login.php", "action=login&url=" + kIdentity), "200 LOGIN");
    EXPECT_EQ(server_->LongAnswers(), 2u);
    ::close(held);
    ::close(other);
    ASSERT_TRUE(test_support::WaitFor([&] { return server_->LongAnswers() == 0; }, "the threads given back"));
}

// An answer is written while its reader takes it at the least rate: one that takes less over a
// window (here 1 MiB/s over 200 ms; it takes nothing after its status line) is closed, long
// before the quiet time would close it, and gives its thread back.
TEST_F(TestServerLimits, AReaderSlowerThanTheLeastRateIsClosed) {
    Options options;
    options.deadlines.quiet = std::chrono::minutes(10);
    options.deadlines.window = std::chrono::milliseconds(200);
    options.deadlines.min_rate = kMiB;
    Launch(options);
    Register();
    WriteBytes(folder_ + "/data/accounts/amy.lee@school.test/big.course", 32 * kMiB, 'f');
    std::string status;
    const int slow = StalledGet(server_->Port(), "/php/hidden/accounts/" + kIdentity + "/big.course", status);
    EXPECT_EQ(status, "HTTP/1.1 200 OK");
    EXPECT_TRUE(test_support::WaitFor([&] { return server_->LongAnswers() == 0; }, "the slow reader closed"));
    ::close(slow);
}

// The budget holds what a body takes at its peak: a library post is charged twice while it is
// answered (the database makes a record of the course from it), and a body of no announced length
// that grows has its old and its new room charged while it moves (here 3 MiB, whose step from
// 2 MiB to 4 MiB of room holds 6 MiB, is past a budget of 6 MiB less its reserve; 1.5 MiB fits).
TEST_F(TestServerLimits, WhatABodysCopiesTakeIsCharged) {
    Register();
    testserver::Control& control = server_->TestControl();
    control.Hold("upload_course_files");
    const std::string course =
        "action=upload_course_files&course_id=c1.course&account=amy.lee@school.test&identity=" + kIdentity +
        "&course_content=" + std::string(4 * kMiB, 'c');
    auto posted = std::async(std::launch::async, [&] { return Post("/php/library.php", course); });
    ASSERT_TRUE(test_support::WaitFor([&] { return control.Held("upload_course_files") == 1; }, "the post held"));
    EXPECT_GE(server_->MemoryInFlight(), 8 * kMiB);
    control.Release("");
    EXPECT_EQ(posted.get(), "200 LIBRARY:ADDED_TO");

    Options options;
    options.memory = 6 * kMiB;
    Launch(options);
    for (const auto& [bytes, status] :
         {std::pair{3 * kMiB / 2, "HTTP/1.1 200 OK"}, std::pair{3 * kMiB, "HTTP/1.1 503 Service Unavailable"}}) {
        const std::string body = "action=update_check&version=1&key=" + kKey + "&pad=" + std::string(bytes, 'p');
        char size[32];
        std::snprintf(size, sizeof size, "%zx", body.size());
        const std::string answer = Exchange(server_->Port(), "POST /php/update.php HTTP/1.1\r\nHost: x\r\n"
                                                             "Transfer-Encoding: chunked\r\n\r\n" +
                                                                 std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n");
        EXPECT_EQ(StatusOf(answer), status) << bytes;
    }
}

// The long answers' shares follow the threads there can be: three quarters of them in all and an
// eighth for one key; when the system refuses a thread (here an address-space limit, in a child)
// the pool's capacity falls to the threads that run, and the answers then past their share are
// told so.
TEST(TestServerBounds, LongAnswersSharesFollowTheThreadsThereAre) {
    auto capacity = std::make_shared<std::atomic<std::size_t>>(16);
    testserver::AnswerShares shares(capacity);
    std::vector<std::shared_ptr<void>> holds;
    for (const char* key : {"a", "a", "b", "b", "c", "c", "d", "d", "e", "e", "f", "f"})
        holds.push_back(shares.Hold(key));
    EXPECT_TRUE(std::all_of(holds.begin(), holds.end(), [](const auto& h) { return h != nullptr; }));
    EXPECT_EQ(shares.Hold("a"), nullptr); // a's eighth of 16
    EXPECT_EQ(shares.Hold("g"), nullptr); // three quarters of 16 in all
    EXPECT_FALSE(shares.Over("a"));
    capacity->store(8);
    EXPECT_TRUE(shares.Over("a"));
    holds.clear();
    EXPECT_EQ(shares.Held(), 0u);
    EXPECT_FALSE(shares.Over("a"));

    if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
    EXPECT_TRUE(InChild([] {
        auto seen = std::make_shared<std::atomic<std::size_t>>(512);
        testserver::ConnectionPool pool(512, seen);
        std::mutex mutex;
        std::condition_variable changed;
        bool go = false;
        std::size_t started = 0;
        // Room for a few dozen thread stacks past what the process holds now.
        std::ifstream status("/proc/self/status");
        long kb = 0;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0) kb = std::atol(line.c_str() + 7);
        rlimit space{};
        space.rlim_cur = space.rlim_max = static_cast<rlim_t>(kb + 256 * 1024) * 1024;
        ::setrlimit(RLIMIT_AS, &space);
        for (int i = 0; i < 200; ++i) {
            std::function<void()> job = [&] {
                std::unique_lock<std::mutex> lock(mutex);
                ++started;
                changed.notify_all();
                changed.wait(lock, [&] { return go; });
            };
            if (!pool.enqueue(job)) return false;
        }
        const std::size_t capacity = seen->load();
        {
            std::lock_guard<std::mutex> lock(mutex);
            go = true;
            changed.notify_all();
        }
        pool.shutdown();
        return capacity > 0 && capacity < 200 && started == 200;
    }));
}

// A stop between a file's move into place and its row's update (here, the process ends there, as
// a kill would) is finished at the next start: the row names the stored bytes' sync id.
TEST(TestServerBounds, AStopBetweenAFilesMoveAndItsRowIsFinishedAtTheNextStart) {
    Folder folder;
    const std::string data = folder.path + "/data";
    {
        testserver::Store store;
        std::string error;
        ASSERT_TRUE(store.Open(data, error)) << error;
        ASSERT_EQ(store.CreateAccount("amy@x.yz", "secret1"), testserver::Store::Created::kDone);
        ASSERT_TRUE(store.WriteFile("amy@x.yz", "c.course", "old", "1"));
    }
    for (const bool spooled : {false, true}) {
        const std::string id = spooled ? "3" : "2", text = spooled ? "spooled" : "written";
        ASSERT_TRUE(InChild([&] {
            testserver::Store store;
            std::string error;
            if (!store.Open(data, error)) return false;
            testserver::Store::SetMoveHook([] { ::_exit(0); });
            if (spooled) {
                std::ofstream(data + "/spool/1.spool", std::ios::binary) << text;
                store.MoveFileIn("amy@x.yz", "c.course", data + "/spool/1.spool", id);
            } else {
                store.WriteFile("amy@x.yz", "c.course", text, id);
            }
            return false; // the hook ends the process first
        })) << spooled;
        testserver::Store store;
        std::string error;
        ASSERT_TRUE(store.Open(data, error)) << error;
        EXPECT_EQ(store.ReadFile("amy@x.yz", "c.course"), text) << spooled;
        EXPECT_EQ(store.SyncId("amy@x.yz", "c.course"), id) << spooled;
    }
}

// Under an address-space limit, lengths announced and never sent reserve nothing, and bodies that
// are sent until the system refuses memory are answered 503: the server runs on and signs in.
TEST(TestServerBounds, AnAddressSpaceLimitIsMetWith503AndTheServerRunsOn) {
    if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
    Folder folder;
    const std::string said = folder.path + "/stderr.txt";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int err = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        rlimit space{};
        space.rlim_cur = space.rlim_max = rlim_t{1} << 30;
        ::setrlimit(RLIMIT_AS, &space);
        const std::string data = folder.path + "/data";
        // The memory budget far above the limit, so that it is the system that refuses.
        ::execl(TESTSERVER_PROGRAM, "testserver", "--data", data.c_str(), "--port", "0", "--max-memory", "17179869184",
                nullptr);
        ::_exit(127);
    }
    struct Stop {
        pid_t pid;
        ~Stop() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } stop{pid};
    int port = 0;
    ASSERT_TRUE(test_support::WaitFor(
        [&] {
            std::ifstream in(said);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::size_t at = text.find("listening on 127.0.0.1:");
            if (at != std::string::npos) port = std::atoi(text.c_str() + at + 23);
            return port > 0;
        },
        "the program's port"));
    const auto alive = [&] { return ::waitpid(pid, nullptr, WNOHANG) == 0; };
    const std::string signIn = "action=login&url=" + kIdentity + "&key=" + kKey;
    const auto post = [&](const std::string& body) {
        return StatusOf(Exchange(port, "POST /php/login.php HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                           std::to_string(body.size()) + "\r\n\r\n" + body));
    };
    ASSERT_EQ(post("action=new&argument0=amy.lee@school.test&argument1=secret1&key=" + kKey), "HTTP/1.1 200 OK");
    // 40 connections that announce 64 MiB each and send nothing.
    std::vector<int> announced;
    for (int i = 0; i < 40; ++i) {
        const int fd = Connect(port);
        const std::string head = "POST /php/login.php HTTP/1.1\r\nHost: x\r\nContent-Length: 67108000\r\n\r\nx";
        ASSERT_TRUE(fd >= 0 && SendAll(fd, head.data(), head.size())) << i;
        announced.push_back(fd);
    }
    EXPECT_EQ(post(signIn), "HTTP/1.1 200 OK");
    EXPECT_TRUE(alive());
    // Sixteen bodies of 62 MiB held at once, a gibibyte in all: past the limit.
    constexpr std::size_t kHeld = 62 * kMiB;
    std::vector<std::string> statuses(16);
    std::vector<std::thread> senders;
    std::atomic<int> in{0};
    std::atomic<bool> release{false};
    for (int i = 0; i < 16; ++i) {
        senders.emplace_back([&, i] {
            const int fd = Connect(port);
            const std::string head =
                "POST /php/login.php HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(kHeld + 1) + "\r\n\r\n";
            const bool sent = fd >= 0 && SendAll(fd, head.data(), head.size()) && SendFill(fd, kHeld, 'a');
            ++in;
            while (sent && !release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (sent) SendAll(fd, "a", 1);
            statuses[static_cast<std::size_t>(i)] = fd >= 0 ? StatusOf(AnswerOn(fd)) : "no connection";
        });
    }
    ASSERT_TRUE(test_support::WaitFor([&] { return in == 16; }, "the bodies sent"));
    release = true;
    for (std::thread& t : senders) t.join();
    int refused = 0;
    for (const std::string& status : statuses) {
        EXPECT_TRUE(status == "HTTP/1.1 403 Forbidden" || status == "HTTP/1.1 503 Service Unavailable") << status;
        refused += status == "HTTP/1.1 503 Service Unavailable" ? 1 : 0;
    }
    EXPECT_GT(refused, 0);
    EXPECT_TRUE(alive());
    EXPECT_EQ(post(signIn), "HTTP/1.1 200 OK");
    for (int fd : announced) ::close(fd);
}

// What one account or one client may make the store hold or spend, and how the store's own
// failures are answered.
using testserver::Store;

// The fixture's server, as a suite of this file's own; faults set by a test end with it.
class TestServerStoreLimits : public ServerFixture {
protected:
    void TearDown() override {
        Store::SetFault(nullptr);
        ServerFixture::TearDown();
    }
    std::string Upload(const std::string& name, const std::string& text) {
        return Post("/php/sync.php", "action=upload&url=" + kIdentity + "/" + name + "&text=" + text + "&sync_id=s");
    }
    std::string Stored(const std::string& name) {
        std::ifstream in(folder_ + "/data/accounts/amy.lee@school.test/" + name, std::ios::binary);
        if (!in) return "(none)";
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

Store::Published PublishControlBytes(Store& store, int i) {
    // A description of control bytes, each written as a six-byte escape in the list.
    static const std::string description(Store::kMaxCourseDescription, '\x01');
    Store::Publication course;
    const std::string id = "c" + std::to_string(i) + ".course";
    course.course_id = id;
    course.user = "t@x.yz";
    course.course_name = "\x02\x03";
    course.course_description = description;
    course.course_content = "c";
    return store.PublishCourse(course);
}

// The list's bound counts the entries as they are written, escapes and all, and the answer is
// charged once with the list's known size: a budget of 12 MiB answers a list of some 9 MiB (a
// charge that doubled as it grew would ask 16), and the full list stays within its bound.
TEST_F(TestServerStoreLimits, TheLibrarysListIsBoundedAsWrittenAndChargedOnce) {
    Options options;
    options.memory = 12 * kMiB;
    Launch(options);
    int published = 0;
    for (; published < 24; ++published) ASSERT_EQ(PublishControlBytes(Storage(), published), Store::Published::kAdded);
    const std::string some = Post("/php/library.php", "action=get_library");
    EXPECT_EQ(some.substr(0, 4), "200 ");
    EXPECT_GT(some.size(), 8 * kMiB);
    EXPECT_NE(some.find("\"course_name\":\"\\u0002\\u0003\""), std::string::npos);

    Launch(Options());
    Store::Published last = Store::Published::kAdded;
    while (last == Store::Published::kAdded && published < 1000) last = PublishControlBytes(Storage(), published++);
    EXPECT_EQ(last, Store::Published::kFull);
    const std::string all = Post("/php/library.php", "action=get_library");
    EXPECT_EQ(all.substr(0, 4), "200 ");
    EXPECT_LE(all.size(), Store::kMaxListing + 64);
    EXPECT_TRUE(test_support::WaitFor([&] { return server_->MemoryInFlight() == 0; }, "the answers given back"));
}

// Each account has a quota of bytes and files: an upload past either is refused with the message
// the planner shows and nothing stored (spooled or not); a file replaced counts with its new size.
TEST_F(TestServerStoreLimits, AnAccountsFilesHaveAQuota) {
    Options options;
    options.quota.bytes = 1000;
    options.quota.files = 3;
    Launch(options);
    Register();
    const std::string full = "200 SYNC:FULL:This account's space on the server is full (1000 bytes or 3 files)."
                             " Changes are kept on this computer but not on the server until files are removed.";
    EXPECT_EQ(full.find(','), std::string::npos) << "a planner that does not know it reads no order in it";
    EXPECT_EQ(Upload("a.course", std::string(600, 'a')), "200 UPLOADED:a.course");
    EXPECT_EQ(Upload("b.course", std::string(401, 'b')), full);
    EXPECT_EQ(Stored("b.course"), "(none)");
    EXPECT_EQ(Storage().SyncId("amy.lee@school.test", "b.course"), std::nullopt);
    EXPECT_EQ(Upload("a.course", std::string(900, 'A')), "200 UPLOADED:a.course");
    EXPECT_EQ(Upload("b.course", std::string(100, 'b')), "200 UPLOADED:b.course");
    EXPECT_EQ(Upload("b.course", std::string(101, 'b')), full);
    EXPECT_EQ(Stored("b.course"), std::string(100, 'b'));
    EXPECT_EQ(Upload("a.course", std::string(10, 'a')), "200 UPLOADED:a.course");
    EXPECT_EQ(Upload("c.course", "c"), "200 UPLOADED:c.course");
    EXPECT_EQ(Upload("d.course", "d"), full);
    EXPECT_EQ(Post("/php/sync.php", "action=remove&url=" + kIdentity + "/c.course"), "200 REMOVED:c.course");
    EXPECT_EQ(Upload("d.course", "d"), "200 UPLOADED:d.course");
    // Another account has a quota of its own.
    ASSERT_EQ(Post("/php/login.php", "action=new&argument0=bo@x.org&argument1=bopass1"), "200 USER CREATED");
    EXPECT_EQ(Post("/php/sync.php", "action=upload&url=bo@x.org(bopass1)/a.course&text=" + std::string(1000, 'x')),
              "200 UPLOADED:a.course");
    EXPECT_EQ(Post("/php/sync.php", "action=download&url=" + kIdentity), "200 DOWNLOAD:a.course,b.course,d.course,");
    EXPECT_EQ(server_->SpoolInFlight(), 0u);
}

// A path longer than any identity and file name is refused before the routes' patterns are matched
// (by recursion over it, a serving thread's stack spent on its length).
TEST_F(TestServerStoreLimits, APathPastItsBoundIsRefusedBeforeTheRoutes) {
    Register();
    ASSERT_EQ(Upload("a.course", "x"), "200 UPLOADED:a.course");
    const std::string longest = "/php/hidden/accounts/" + std::string(testserver::kMaxEmail - 7, 'e') + "@x.test(" +
                                std::string(testserver::kMaxPassword, 'p') + ")/" +
                                std::string(testserver::kMaxName - 7, 'n') + ".course";
    ASSERT_LE(longest.size(), testserver::kMaxPath);
    EXPECT_EQ(Get(longest), "404 ");
    EXPECT_EQ(Get("/php/hidden/accounts/" + kIdentity + "/a.course"), "200 x");
    for (const std::string& path : {"/php/hidden/accounts/" + std::string(testserver::kMaxPath, 'a'),
                                    "/php/calendars/" + std::string(testserver::kMaxPath, 'c')})
        EXPECT_EQ(Get(path), "414 ") << path.size();
}

// New accounts a minute are bounded for everyone together; a registration past the bound is told
// to try again, and the minute after takes new ones again.
TEST_F(TestServerStoreLimits, NewAccountsAMinuteAreBounded) {
    static std::atomic<int> seconds{0};
    Options options;
    options.new_accounts_per_minute = 3;
    options.clock = [] { return std::chrono::steady_clock::time_point(std::chrono::seconds(seconds.load())); };
    Launch(options);
    const auto make = [&](int i) {
        return Post("/php/login.php", "action=new&argument0=a" + std::to_string(i) + "@x.org&argument1=secret1");
    };
    EXPECT_EQ(make(0), "200 USER CREATED");
    EXPECT_EQ(Post("/php/login.php", "action=new&argument0=a0@x.org&argument1=secret1"),
              "200 USER_NEW:An account with this email address already exists.");
    seconds = 30;
    EXPECT_EQ(make(1), "200 USER CREATED");
    EXPECT_EQ(make(2), "200 USER CREATED");
    EXPECT_EQ(make(3), "200 USER_NEW:Too many accounts are being made just now. Please try again in a minute.");
    EXPECT_FALSE(Storage().AccountExists("a3@x.org"));
    seconds = 60; // the first of them is a minute old
    EXPECT_EQ(make(3), "200 USER CREATED");
    EXPECT_EQ(make(4), "200 USER_NEW:Too many accounts are being made just now. Please try again in a minute.");
    seconds = 90;
    EXPECT_EQ(make(4), "200 USER CREATED");
}

// Mails to one address are bounded an hour, however often a client asks for them.
TEST_F(TestServerStoreLimits, TheOutboxIsBoundedForEachAddressAnHour) {
    Register();
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(Post("/php/login.php", "action=forgot_password&email=amy.lee@school.test"), "200 ");
    EXPECT_EQ(Storage().OutboxCount("welcome"), 1u);
    EXPECT_EQ(Storage().OutboxCount("forgot_password"), Store::kOutboxPerHour - 1);
    ASSERT_EQ(Post("/php/login.php", "action=new&argument0=bo@x.org&argument1=bopass1"), "200 USER CREATED");
    EXPECT_EQ(Post("/php/login.php", "action=forgot_password&email=bo@x.org"), "200 ");
    EXPECT_EQ(Storage().OutboxCount("forgot_password"), Store::kOutboxPerHour);
}

// Names that would not read as what they are (a direction turned, a line broken, a slash drawn,
// bytes that are no text) are refused as an unsafe name is, stored nowhere and never listed.
TEST_F(TestServerStoreLimits, NamesThatDoNotReadAsWhatTheyAreAreRefused) {
    Register();
    // U+202E, U+2028, U+FF0F, U+FF3C, U+2215, an overlong form, U+0085, U+FEFF, a byte of no text.
    for (const char* inside : {"\xE2\x80\xAE", "\xE2\x80\xA8", "\xEF\xBC\x8F", "\xEF\xBC\xBC", "\xE2\x88\x95",
                               "\xE0\x80", "\xC2\x85", "\xEF\xBB\xBF", "\xFF"}) {
        const std::string name = "a" + std::string(inside) + "b.course";
        EXPECT_FALSE(testserver::IsPlainName(name)) << name;
        EXPECT_EQ(Upload(name, "x"), "200 ") << name;
    }
    EXPECT_TRUE(testserver::IsServedName("Caf\xC3\xA9 \xE6\x97\xA5.course"));
    EXPECT_EQ(Upload("Caf\xC3\xA9.course", "x"), "200 UPLOADED:Caf\xC3\xA9.course");
    // A name stored before it was refused is not listed.
    std::ofstream(folder_ + "/data/accounts/amy.lee@school.test/a" + std::string("\xE2\x80\xAE") + "b.course") << "x";
    EXPECT_EQ(Post("/php/sync.php", "action=download&url=" + kIdentity), "200 DOWNLOAD:Caf\xC3\xA9.course,");
}

// A store that cannot look (the hash refused its memory, a statement not prepared) answers 503:
// never "NO LOGIN" for a right password, never "SYNC:NO ACCOUNT" for an account that exists.
TEST_F(TestServerStoreLimits, AStoreThatCannotLookAnswers503) {
    Register();
    EXPECT_EQ(Post("/php/login.php", "action=login&url=" + kIdentity), "200 LOGIN");
    Store::SetFault([](Store::Fault kind, const char*) { return kind == Store::Fault::kHash; });
    EXPECT_EQ(Post("/php/login.php", "action=login&url=" + kIdentity), "503 ");
    EXPECT_EQ(Post("/php/login.php", "action=new&argument0=bo@x.org&argument1=bopass1"), "503 ");
    Store::SetFault([](Store::Fault kind, const char* what) {
        return kind == Store::Fault::kPrepare && std::strstr(what, "FROM accounts") != nullptr;
    });
    EXPECT_EQ(Post("/php/login.php", "action=login&url=" + kIdentity), "503 ");
    EXPECT_EQ(Upload("a.course", "x"), "503 ");
    EXPECT_EQ(Post("/php/sync.php", "action=download&url=" + kIdentity), "503 ");
    Store::SetFault(nullptr);
    EXPECT_EQ(Post("/php/login.php", "action=login&url=" + kIdentity), "200 LOGIN");
    EXPECT_EQ(Upload("a.course", "x"), "200 UPLOADED:a.course");
    EXPECT_EQ(Post("/php/login.php", "action=login&url=" + kIdentity + "x"), "200 NO LOGIN");
}

// An upload whose row cannot be written (a full disk) answers 500 and leaves the old file and its
// row, whether its text was written or spooled.
TEST_F(TestServerStoreLimits, AnUploadThatFailsLeavesTheOldFile) {
    Register();
    ASSERT_EQ(Upload("c.course", "old"), "200 UPLOADED:c.course");
    Store::SetFault([](Store::Fault kind, const char* what) {
        return kind == Store::Fault::kWrite && std::strncmp(what, "INSERT OR REPLACE INTO files", 28) == 0;
    });
    for (const std::string& text : {std::string("new"), std::string(2 * kMiB, 'n')}) {
        EXPECT_EQ(Post("/php/sync.php", "action=upload&url=" + kIdentity + "/c.course&text=" + text + "&sync_id=t"),
                  "500 ");
        EXPECT_EQ(Stored("c.course").substr(0, 16), "old") << text.size();
        EXPECT_EQ(Storage().SyncId("amy.lee@school.test", "c.course"), std::optional<std::string>("s"));
    }
    EXPECT_EQ(Upload("d.course", "new"), "500 ");
    EXPECT_EQ(Stored("d.course"), "(none)");
    Store::SetFault(nullptr);
    EXPECT_EQ(Upload("c.course", "new"), "200 UPLOADED:c.course");
    EXPECT_EQ(Stored("c.course"), "new");
    EXPECT_EQ(Post("/php/sync.php", "action=download&url=" + kIdentity), "200 DOWNLOAD:c.course,");
}

} // namespace

} // namespace test_server_tests
