// The test server through real requests on loopback (the fixture is in ServerFixture.h; the
// server's bounds are tested in BoundsTest.cpp).
//
// Sections:
//   Endpoints    each action's answers, who may change what, the library's JSON, sign-in cost,
//                calendars, crash reports, the key, bodies and their limit, account files, the log
//   Connections  slow clients, deadlines, a thousand slow sockets, the memory budget and spooling,
//                the framing of bodies, parallel sign-ins, a body of tiny fields
//   Options      the command line
//   Lifetime     start and stop, a taken port
#include "ServerFixture.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace test_server_tests {

namespace {

TEST_F(TestServerEndpoints, LoginActionsAnswerInOrder) {
    const char* login = "/php/login.php";
    Table({
        {login, "action=new&argument0=Amy.Lee@School.test&argument1=secret1", "200 USER CREATED"},
        {login, "action=new&argument0=amy.lee@school.TEST&argument1=other11",
         "200 USER_NEW:An account with this email address already exists."},
        {login, "action=new&argument0=amy.lee&argument1=secret1",
         "200 USER_NEW:The email address or password is not valid."},
        {login, "action=new&argument0=a#b@c.de&argument1=secret1",
         "200 USER_NEW:The email address or password is not valid."},
        // No address has an empty part between its separators; none would make a folder of one.
        {login, "action=new&argument0=..@..&argument1=secret1",
         "200 USER_NEW:The email address or password is not valid."},
        {login, "action=new&argument0=a@..&argument1=secret1",
         "200 USER_NEW:The email address or password is not valid."},
        {login, "action=new&argument0=.@x.y&argument1=secret1",
         "200 USER_NEW:The email address or password is not valid."},
        {login, "action=new&argument0=b@c.de&argument1=short",
         "200 USER_NEW:The email address or password is not valid."},
        {login, "action=new&argument0=b@c.de&argument1=pass(word",
         "200 USER_NEW:The email address or password is not valid."},
        {login, "action=new&argument0=b@c.de&argument1=pass%2Bword",
         "200 USER_NEW:The email address or password is not valid."},
        {login, "action=login&url=amy.lee@school.test(secret1)", "200 LOGIN"},
        {login, "action=login&url=AMY.LEE@school.test(secret1)", "200 LOGIN"},
        {login, "action=login&url=amy.lee@school.test(Secret1)", "200 NO LOGIN"},
        {login, "action=login&url=amy.lee@school.test(secret1", "200 NO LOGIN"},
        {login, "action=login&url=nobody@school.test(secret1)", "200 NO LOGIN"},
        {login, "action=login", "200 NO LOGIN"},
        {login, "action=forgot_password&email=amy.lee@school.test", "200 "},
        {login, "action=login_from_google&email=amy.lee@school.test", "200 LOGIN_GOOGLE:NO"},
        {login, "action=unknown", "200 "},
    });
    EXPECT_EQ(server_->Storage().OutboxCount("welcome"), 1u);
    EXPECT_EQ(server_->Storage().OutboxCount("forgot_password"), 1u);
}

TEST_F(TestServerEndpoints, SyncActionsStoreListAndRemove) {
    Register();
    const char* sync = "/php/sync.php";
    const std::string url = "action=upload&url=" + kIdentity;
    Table({
        {sync, url + "/x.course&text=%7B+a&sync_id=7&override=0", "200 UPLOADED:x.course"},
        {sync, url + "/account.info&text=b", "200 UPLOADED:account.info"},
        {sync, url + "/g_cal.ics&text=BEGIN", "200 UPLOADED:g_cal.ics"},
        {sync, "action=download&url=" + kIdentity, "200 DOWNLOAD:account.info,g_cal.ics,x.course,"},
        {sync, "action=download&url=" + kIdentity + "/x.course", "200 DOWNLOAD:x.course,"},
        {sync, "action=download&url=" + kIdentity + "/missing.course", "200 DOWNLOAD:"},
        {sync, "action=download&url=" + kIdentity + "/../x.course", "200 DOWNLOAD:"},
        {sync, "action=remove&url=" + kIdentity + "/g_cal", "200 REMOVED:g_cal"},
        {sync, "action=remove&url=" + kIdentity + "/x.course", "200 REMOVED:x.course"},
        // What was not there is not echoed back.
        {sync, "action=remove&url=" + kIdentity + "/x.course", "200 REMOVED:"},
        {sync, "action=remove&url=" + kIdentity + "/" + std::string(200, 'z'), "200 REMOVED:"},
        {sync, "action=download&url=" + kIdentity, "200 DOWNLOAD:account.info,"},
        {sync, "action=download&url=amy.lee@school.test(wrong)", "200 SYNC:NO ACCOUNT"},
        {sync, "action=upload&url=amy.lee@school.test(wrong)/y.course&text=a", "200 SYNC:NO ACCOUNT"},
        {sync, "action=remove&url=nobody@x.yz(secret1)/account.info", "200 SYNC:NO ACCOUNT"},
        {sync, "action=download&url=amy.lee@school.test", "200 SYNC:NO ACCOUNT"},
    });
    EXPECT_EQ(server_->Storage().SyncId("amy.lee@school.test", "x.course"), std::nullopt);
    EXPECT_EQ(server_->Storage().SyncId("amy.lee@school.test", "account.info"), std::optional<std::string>(""));
}

TEST_F(TestServerEndpoints, UnsafeUploadNamesAreRefused) {
    Register();
    for (const char* name : {"../a.info", "b/c.course", "b\\c.course", ".hidden.info", "a..b.info", "c:d.info",
                             "a,b.info", "x.exe", "noextension", "", "tab\t.info"}) {
        EXPECT_EQ(Post("/php/sync.php", "action=upload&url=" + kIdentity + "/" + name + "&text=x"), "200 ") << name;
    }
    // A name longer than a file name may be is refused as an unsafe one, not failed.
    const std::string longName = std::string(249, 'n') + ".course";
    EXPECT_EQ(Post("/php/sync.php", "action=upload&url=" + kIdentity + "/" + longName + "&text=x"), "200 ");
    EXPECT_EQ(Post("/php/sync.php", "action=remove&url=" + kIdentity + "/" + longName), "200 ");
    EXPECT_EQ(Post("/php/sync.php", "action=download&url=" + kIdentity + "/" + longName), "200 DOWNLOAD:");
    EXPECT_EQ(Post("/php/sync.php", "action=download&url=" + kIdentity), "200 DOWNLOAD:");
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/data/accounts/a.info"));
}

TEST_F(TestServerEndpoints, StudentsAreCreatedListedAndWelcomedOnce) {
    Register();
    ASSERT_TRUE(Storage().SetTeacher("amy.lee@school.test"));
    const char* students = "/php/students.php";
    const std::string teacher = "&teacher=amy.lee@school.test&account=" + kIdentity;
    std::string created = Post(students, "action=create_student&email=amy.lee@school.test#kid1" + teacher +
                                             "&welcome=Hi%20there+you&student_no_email=TRUE");
    const std::string done = "200 CREATE_STUDENT:DONEamy.lee@school.test#kid1|";
    ASSERT_EQ(created.substr(0, done.size()), done) << log_;
    const std::string password = created.substr(done.size());
    ASSERT_EQ(password.size(), 8u);
    for (char c : password) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << password;
    const std::string kid = "amy.lee@school.test#kid1(" + password + ")";
    Table({
        {students, "action=create_student&email=Amy.Lee@school.test#kid1" + teacher + "&welcome=x",
         "200 CREATE_STUDENT:ALREADY_EXISTS"},
        {students, "action=create_student&email=kid#a#b@x.yz" + teacher + "&welcome=x", "200 "},
        {students, "action=create_student&email=kid2@x.yz&teacher=other@x.yz&account=" + kIdentity + "&welcome=x",
         "200 "},
        {students, "action=create_student&email=kid2@x.yz&teacher=amy.lee@school.test&account=amy.lee@school.test(bad)",
         "200 "},
        // Listed before it has any file: the teacher's list is made from this answer.
        {students, "action=download_student_files&account=" + kIdentity, "200 DOWNLOAD_STUDENT_FILES:" + kid + ":"},
        {"/php/login.php", "action=login&url=" + kid, "200 LOGIN:Hi there you"},
        {"/php/login.php", "action=login&url=" + kid, "200 LOGIN"},
        {"/php/sync.php", "action=upload&url=" + kid + "/account.info&text=a", "200 UPLOADED:account.info"},
        {"/php/sync.php", "action=upload&url=" + kid + "/c1.course&text=b", "200 UPLOADED:c1.course"},
        {students, "action=download_student_files&account=" + kIdentity,
         "200 DOWNLOAD_STUDENT_FILES:" + kid + ":account.info,c1.course,"},
        {students, "action=download_student_files&account=amy.lee@school.test(bad)", "200 DOWNLOAD_STUDENT_FILES:"},
        {students, "action=remove_student&teacher_url=amy.lee@school.test(bad)&student_url=" + kid, "200 "},
        {students, "action=download_student_files&account=" + kIdentity,
         "200 DOWNLOAD_STUDENT_FILES:" + kid + ":account.info,c1.course,"},
        {students, "action=remove_student&teacher_url=" + kIdentity + "&student_url=" + kid, "200 "},
        {students, "action=download_student_files&account=" + kIdentity, "200 DOWNLOAD_STUDENT_FILES:"},
        {"/php/login.php", "action=login&url=" + kid, "200 LOGIN"},
    });
    EXPECT_EQ(server_->Storage().OutboxCount("student_created"), 0u);
    EXPECT_EQ(Post(students, "action=create_student&email=kid3@x.yz" + teacher + "&welcome=x&student_no_email=FALSE")
                  .substr(0, 30),
              "200 CREATE_STUDENT:DONEkid3@x.");
    EXPECT_EQ(server_->Storage().OutboxCount("student_created"), 1u);
}

TEST_F(TestServerEndpoints, LibraryPublishesOnlyForItsPublisher) {
    const char* library = "/php/library.php";
    Storage().CreateAccount("T@x.yz", "pw1234");
    Storage().CreateAccount("other@x.yz", "pw5678");
    const std::string publish = "action=upload_course_files&course_id=c1.course&ag_id=c1.ag&course_name=Bio%20%22A%22";
    const std::string t = "&identity=t@x.yz(pw1234)", other = "&identity=other@x.yz(pw5678)";
    Table({
        {library, "action=get_library", "200 LIBRARY:CONTENTS:{\"courses\":[]}"},
        {library, "action=status&course_id=c1.course", "200 LIBRARY:STATUS:FALSE"},
        {library,
         publish + "&course_description=d&account=T@x.yz" + t + "&course_content=%7Bc%7D&ag_content={\"a\":\"x%26y\"}",
         "200 LIBRARY:ADDED_TO"},
        {library, "action=status&course_id=c1.course", "200 LIBRARY:STATUS:TRUE"},
        {library, "action=download_course_files_content&course_id=c1.course&generate_id=c1.ag",
         "200 LIBRARY:DOWNLOAD:{c}QwErTy[NEXT_FILE]{\"a\":\"x&y\"}"},
        {library, publish + "&course_description=d2&account=t@x.yz" + t + "&course_content=%7Bc2%7D&ag_content=",
         "200 LIBRARY:UPDATED"},
        {library,
         publish + "&course_description=d3&account=other@x.yz" + other + "&course_content=bad&ag_content=", "200 "},
        {library, "action=library_increment&course_id=c1.course" + other, "200 LIBRARY:INCREMENTED"},
        {library, "action=get_library",
         "200 LIBRARY:CONTENTS:{\"courses\":[{\"course_name\":\"Bio \\\"A\\\"\",\"downloads\":1,\"user\":\"T@x.yz\","
         "\"course_id\":\"c1.course\",\"course_description\":\"d2\"}]}"},
        {library, "action=download_course_files_content&course_id=c1.course&generate_id=c1.ag",
         "200 LIBRARY:DOWNLOAD:{c2}QwErTy[NEXT_FILE]"},
        {library, "action=download_course_files_content&course_id=none.course&generate_id=none.ag", "200 "},
        {library, "action=delete_course&course_id=c1.course" + t, "200 LIBRARY:DELETED"},
        {library, "action=delete_course&course_id=c1.course" + t, "200 "},
        {library, "action=status&course_id=c1.course", "200 LIBRARY:STATUS:FALSE"},
    });
}

// With the access key alone, nobody changes what another account published or owns: each request
// that would is refused with its route's own answer and leaves the stored course or feed as it was.
TEST_F(TestServerEndpoints, RoutesThatChangeWhatOthersSeeCheckWhoAsks) {
    Register();
    Storage().CreateAccount("eve@x.yz", "evepass1");
    Storage().CreateAccount("teach@x.yz", "teach123");
    const char* library = "/php/library.php";
    const char* students = "/php/students.php";
    const std::string course = "action=upload_course_files&course_id=c1.course&ag_id=c1.ag&course_name=Bio"
                               "&course_description=d&account=amy.lee@school.test";
    const std::string amy = "&identity=" + kIdentity, eve = "&identity=eve@x.yz(evepass1)";
    ASSERT_EQ(Post(library, course + amy + "&course_content=mine&ag_content="), "200 LIBRARY:ADDED_TO");
    // The feed of amy.lee@school.test, as her planner publishes it.
    const std::string feed = "action=upload_calendar&user_id=" + testserver::FeedId("Amy.Lee@School.test");
    ASSERT_EQ(Post("/public_calendars.php", feed + "&calendar_content=MINE" + amy), "200 ");
    const std::string create = "action=create_student&email=kid@x.yz&teacher=eve@x.yz&account=eve@x.yz(evepass1)"
                               "&welcome=x&student_no_email=TRUE";
    Table({
        {library, course + "&course_content=eve&ag_content=", "200 "},
        {library, course + eve + "&course_content=eve&ag_content=", "200 "},
        {library, course + "&identity=amy.lee@school.test(wrong)&course_content=eve&ag_content=", "200 "},
        {library, "action=delete_course&course_id=c1.course", "200 "},
        {library, "action=delete_course&course_id=c1.course" + eve, "200 "},
        {library, "action=delete_course&course_id=c1.course&identity=eve@x.yz(wrong)", "200 "},
        {"/public_calendars.php", feed + "&calendar_content=EVE", "200 "},
        {"/public_calendars.php", feed + "&calendar_content=EVE" + eve, "200 "},
        {"/public_calendars.php", feed + "&calendar_content=EVE&identity=Amy.Lee@School.test(wrong)", "200 "},
        // A signed-in account that is not a teacher's creates no student.
        {students, create, "200 "},
    });
    EXPECT_EQ(Storage().FindCourse("c1.course")->course_content, "mine");
    EXPECT_EQ(Get("/public_calendars/" + testserver::FeedId("Amy.Lee@School.test") + ".ics"), "200 MINE");
    EXPECT_FALSE(Storage().AccountExists("kid@x.yz"));
}

// Who may change a library course: its publisher, or the publisher's teacher signed in as that
// teacher (in the student's planner, the teacher's own identity goes beside the student's as
// `teacher_identity`). A student's own identity never acts for its teacher, nor a teacher for
// another's student, nor a teacher's identity that does not sign in.
TEST_F(TestServerEndpoints, OnlyThePublisherOrItsTeacherChangesACourse) {
    Storage().CreateAccount("teach@x.yz", "teach123");
    Storage().CreateAccount("other@x.yz", "other123");
    ASSERT_TRUE(Storage().SetTeacher("teach@x.yz"));
    ASSERT_TRUE(Storage().SetTeacher("other@x.yz"));
    const std::string made = Post("/php/students.php", "action=create_student&email=kid@x.yz&teacher=teach@x.yz"
                                                       "&account=teach@x.yz(teach123)&welcome=x&student_no_email=TRUE");
    const std::string done = "200 CREATE_STUDENT:DONEkid@x.yz|";
    ASSERT_EQ(made.substr(0, done.size()), done);
    const std::string kid = "kid@x.yz(" + made.substr(done.size()) + ")";
    const std::string teacher = "teach@x.yz(teach123)", other = "other@x.yz(other123)";
    struct Who {
        const char* name;
        std::string fields;
    };
    const std::vector<Who> who = {
        {"the student", "&identity=" + kid},
        {"its teacher in the student's planner", "&identity=" + kid + "&teacher_identity=" + teacher},
        {"its teacher", "&identity=" + teacher},
        {"another teacher", "&identity=" + other},
        {"another teacher in the student's planner", "&identity=" + kid + "&teacher_identity=" + other},
        {"the student naming its teacher", "&identity=" + kid + "&teacher_identity=teach@x.yz(wrong)"},
    };
    // What each may do: publish a new course as the teacher, change or delete the teacher's,
    // publish a new one as the student, change or delete the student's.
    struct Act {
        const char* name;
        std::string body, reply;
    };
    auto publish = [](const char* id, const char* account) {
        return std::string("action=upload_course_files&course_id=") + id + "&ag_id=x.ag&course_name=N" +
               "&course_description=d&account=" + account + "&course_content=new&ag_content=";
    };
    const std::vector<Act> acts = {
        {"publish as the teacher", publish("n1.course", "teach@x.yz"), "200 LIBRARY:ADDED_TO"},
        {"change the teacher's", publish("t1.course", "teach@x.yz"), "200 LIBRARY:UPDATED"},
        {"delete the teacher's", "action=delete_course&course_id=t1.course", "200 LIBRARY:DELETED"},
        {"publish as the student", publish("n1.course", "kid@x.yz"), "200 LIBRARY:ADDED_TO"},
        {"change the student's", publish("k1.course", "kid@x.yz"), "200 LIBRARY:UPDATED"},
        {"delete the student's", "action=delete_course&course_id=k1.course", "200 LIBRARY:DELETED"},
    };
    const std::vector<std::string> allowed = {"000111", "111111", "111111", "000000", "000000", "000000"};
    for (std::size_t w = 0; w < who.size(); ++w) {
        for (std::size_t a = 0; a < acts.size(); ++a) {
            // The library as each case finds it: the teacher's course and the student's.
            for (const char* id : {"n1.course", "t1.course", "k1.course"}) Storage().DeleteCourse(id);
            for (auto [id, user] : {std::pair{"t1.course", "teach@x.yz"}, std::pair{"k1.course", "kid@x.yz"}}) {
                testserver::Store::Publication course;
                course.course_id = id;
                course.user = user;
                course.course_name = "Old";
                course.course_content = "old";
                ASSERT_EQ(Storage().PublishCourse(course), testserver::Store::Published::kAdded);
            }
            const bool may = allowed[w][a] == '1';
            EXPECT_EQ(Post("/php/library.php", acts[a].body + who[w].fields), may ? acts[a].reply : "200 ")
                << who[w].name << ": " << acts[a].name;
            // A refusal leaves the library as it was; a change keeps the course's publisher.
            EXPECT_EQ(Storage().FindCourse("t1.course").has_value(), !(may && a == 2)) << who[w].name;
            EXPECT_EQ(Storage().FindCourse("k1.course").has_value(), !(may && a == 5)) << who[w].name;
            EXPECT_EQ(Storage().HasCourse("n1.course"), may && (a == 0 || a == 3)) << who[w].name;
            if (a == 1) {
                EXPECT_EQ(Storage().FindCourse("t1.course")->course_content, may ? "new" : "old") << who[w].name;
            }
            if (a == 4) {
                EXPECT_EQ(Storage().FindCourse("k1.course")->course_content, may ? "new" : "old") << who[w].name;
                EXPECT_EQ(Storage().Publisher("k1.course"), std::optional<std::string>("kid@x.yz")) << who[w].name;
            }
        }
    }
}

// The library's answer is valid JSON whatever bytes a publisher stored: what is not UTF-8 becomes
// U+FFFD, and well-formed text (C1 controls among it) is kept.
TEST_F(TestServerEndpoints, LibraryAnswersValidJsonWhateverWasStored) {
    Storage().CreateAccount("t@x.yz", "pw1234");
    ASSERT_EQ(Post("/php/library.php", "action=upload_course_files&course_id=c1.course&course_name=A\xff"
                                       "B\xc0\xaf"
                                       "C\xed\xa0\x80"
                                       "D\xe2\x82&course_description=\xc2\x85ok \xc3\xa9&account=t@x.yz"
                                       "&identity=t@x.yz(pw1234)&course_content=c&ag_content="),
              "200 LIBRARY:ADDED_TO");
    const std::string bad = "\\ufffd";
    EXPECT_EQ(
        Post("/php/library.php", "action=get_library"),
        "200 LIBRARY:CONTENTS:{\"courses\":[{\"course_name\":\"A" + bad + "B" + bad + bad + "C" + bad + bad + bad +
            "D" + bad + bad +
            "\",\"downloads\":0,\"user\":\"t@x.yz\",\"course_id\":\"c1.course\",\"course_description\":\"\xc2\x85ok "
            "\xc3\xa9\"}]}");
}

// A sign-in costs one password hash whether its address is an account's, a student's or unknown,
// so its time does not tell which addresses exist.
TEST_F(TestServerEndpoints, EverySignInCostsOneHash) {
    Register();
    ASSERT_TRUE(Storage().SetTeacher("amy.lee@school.test"));
    const std::string made =
        Post("/php/students.php", "action=create_student&email=kid@x.yz&teacher=amy.lee@school.test"
                                  "&account=" +
                                      kIdentity + "&welcome=x&student_no_email=TRUE");
    const std::string done = "200 CREATE_STUDENT:DONEkid@x.yz|";
    ASSERT_EQ(made.substr(0, done.size()), done);
    struct Case {
        std::string identity, reply;
    };
    for (const Case& c : std::vector<Case>{
             {kIdentity, "200 LOGIN"},
             {"amy.lee@school.test(wrong1)", "200 NO LOGIN"},
             {"nobody@school.test(secret1)", "200 NO LOGIN"},
             {"kid@x.yz(" + made.substr(done.size()) + ")", "200 LOGIN:x"},
             {"kid@x.yz(wrong1)", "200 NO LOGIN"},
         }) {
        const unsigned long long before = testserver::Store::HashesMade();
        EXPECT_EQ(Post("/php/login.php", "action=login&url=" + c.identity), c.reply) << c.identity;
        EXPECT_EQ(testserver::Store::HashesMade() - before, 1u) << c.identity;
    }
}

// A password check does the same work for a known address and an unknown one whatever the length
// of the password: a text longer than any password is refused before anything is looked up, and
// the remembered-identity digest is made for both.
TEST_F(TestServerEndpoints, ACheckCostsTheSameForAnyAddressWhateverThePasswordsLength) {
    Register();
    struct Work {
        unsigned long long hashes, digests;
        bool operator==(const Work& o) const { return hashes == o.hashes && digests == o.digests; }
    };
    for (const std::size_t length :
         {std::size_t{7}, testserver::kMaxPassword, testserver::kMaxPassword + 1, std::size_t{8} << 20}) {
        const std::string password(length, 'p');
        const auto work = [&](const char* email) {
            const unsigned long long hashes = testserver::Store::HashesMade(),
                                     digests = testserver::Store::DigestsMade();
            EXPECT_FALSE(Storage().CheckPassword(email, password, true));
            return Work{testserver::Store::HashesMade() - hashes, testserver::Store::DigestsMade() - digests};
        };
        const Work known = work("amy.lee@school.test"), unknown = work("nobody@school.test");
        EXPECT_TRUE(known == unknown) << length << ": " << known.hashes << "/" << known.digests << " against "
                                      << unknown.hashes << "/" << unknown.digests;
        const bool possible = length <= testserver::kMaxPassword;
        EXPECT_EQ(known.hashes, possible ? 1u : 0u) << length;
    }
}

// The right password with NUL bytes after it is another password (a key padded with zeros would
// take it for the same): refused as raw bytes and as "%00" alike.
TEST_F(TestServerEndpoints, APasswordFollowedByNulBytesIsAnotherPassword) {
    Register();
    EXPECT_EQ(Post("/php/login.php", "action=login&url=amy.lee@school.test(secret1%00)"), "200 NO LOGIN");
    static const char kRaw[] = "action=login&url=amy.lee@school.test(secret1\0\0)";
    EXPECT_EQ(Post("/php/login.php", std::string(kRaw, sizeof kRaw - 1)), "200 NO LOGIN");
    EXPECT_FALSE(Storage().CheckPassword("amy.lee@school.test", std::string("secret1\0", 8)));
    EXPECT_EQ(Post("/php/sync.php", "action=download&url=amy.lee@school.test(secret1%00%00)"), "200 SYNC:NO ACCOUNT");
    EXPECT_EQ(Post("/php/login.php", "action=login&url=amy.lee@school.test(secret1)"), "200 LOGIN");
}

// Fields are read as a form is: "%" with two hex digits is the byte, "+" a space, a raw "&" ends
// the field. A client that encodes its fields is read as it meant them, identities and passwords
// among them; one that sends "&" raw in a password registers the part before it, as any server
// reads such a body. A library course's publisher is kept as its e-mail, its escaping undone.
TEST_F(TestServerEndpoints, FormFieldsAreDecodedAsAnyServerReadsThem) {
    const char* login = "/php/login.php";
    Storage().CreateAccount("t+1@x.org", "pa ss%1");
    Table({
        {login, "action=new&argument0=amy.lee%40school.test&argument1=secret%31", "200 USER CREATED"},
        {login, "action=login&url=amy.lee@school.test(secret1)", "200 LOGIN"},
        {login, "ac%74ion=login&url=amy.lee%40school.test%28secret1%29", "200 LOGIN"},
        {login, "action=login&url=t%2B1@x.org(pa+ss%251)", "200 LOGIN"},
        {login, "action=login&url=t+1@x.org(pa ss%1)", "200 NO LOGIN"},
        // An encoded "&" is part of the password, and the password rule refuses it.
        {login, "action=new&argument0=bo@x.org&argument1=abcdef%26gh1",
         "200 USER_NEW:The email address or password is not valid."},
        {login, "action=new&argument0=bo@x.org&argument1=abcdef&gh1", "200 USER CREATED"},
        {login, "action=login&url=bo@x.org(abcdef)", "200 LOGIN"},
        {"/php/library.php",
         "action=upload_course_files&course_id=c1.course&course_name=Bio+%26+Chem&account=tQwErTy[PLUS]1@x.org"
         "&identity=t%2B1%40x.org%28pa%20ss%251%29&course_content=a%3Db&ag_content=x%25y",
         "200 LIBRARY:ADDED_TO"},
    });
    const std::optional<testserver::Store::Course> course = Storage().FindCourse("c1.course");
    ASSERT_TRUE(course.has_value());
    EXPECT_EQ(course->course_name, "Bio & Chem");
    EXPECT_EQ(course->user, "t+1@x.org");
    EXPECT_EQ(course->course_content, "a=b");
    EXPECT_EQ(course->ag_content, "x%y");
    // A spooled text is decoded as it is written, an escape split across the reads too.
    std::string text, expected;
    for (int i = 0; i < 40000; ++i) {
        text += "x%25+%41";
        expected += "x% A";
    }
    ASSERT_EQ(Post("/php/sync.php", "action=upload&url=amy.lee@school.test(secret1)/t.course&text=" + text + "%4"),
              "200 UPLOADED:t.course");
    EXPECT_EQ(Storage().ReadFile("amy.lee@school.test", "t.course"), expected + "%4");
}

// A library course's download is counted once for each signed-in account that takes it; without an
// identity that signs in, or without the course, nothing is counted.
TEST_F(TestServerEndpoints, ADownloadIsCountedOnceForEachSignedInAccount) {
    Register();
    Storage().CreateAccount("bo@x.org", "bopass1");
    testserver::Store::Publication course;
    course.course_id = "c1.course";
    course.user = "t@x.org";
    course.course_content = "c";
    ASSERT_EQ(Storage().PublishCourse(course), testserver::Store::Published::kAdded);
    const auto downloads = [&] { return Storage().Courses().at(0).downloads; };
    const std::string increment = "action=library_increment&course_id=c1.course";
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(Post("/php/library.php", increment), "200 ");
        EXPECT_EQ(Post("/php/library.php", increment + "&identity=amy.lee@school.test(wrong1)"), "200 ");
    }
    EXPECT_EQ(downloads(), 0);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(Post("/php/library.php", increment + "&identity=" + kIdentity), "200 LIBRARY:INCREMENTED");
    EXPECT_EQ(downloads(), 1);
    EXPECT_EQ(Post("/php/library.php", increment + "&identity=bo@x.org(bopass1)"), "200 LIBRARY:INCREMENTED");
    EXPECT_EQ(downloads(), 2);
    // Only a course that exists is counted, or said to be.
    EXPECT_EQ(Post("/php/library.php", "action=library_increment&course_id=none.course&identity=" + kIdentity), "200 ");
    EXPECT_FALSE(Storage().HasCourse("none.course"));
}

// A teacher's welcome reaches the student bounded and clean: what is not UTF-8 replaced, control
// characters and the marks that turn a text's direction dropped, the line and paragraph
// separators made line breaks, cut between characters at its bound.
TEST_F(TestServerEndpoints, AWelcomeReachesTheStudentBoundedAndClean) {
    Register();
    ASSERT_TRUE(Storage().SetTeacher("amy.lee@school.test"));
    const std::string sent = "Hi\xe2\x80\xa8there\x01\x1b[1m\xe2\x80\xaeok\xff\tend\n" + std::string(9000, 'w');
    const std::string made = Post(
        "/php/students.php", "action=create_student&email=kid@x.yz&teacher=amy.lee@school.test"
                             "&account=" +
                                 kIdentity + "&welcome=" + testserver::FormEncode(sent) + "&student_no_email=TRUE");
    const std::string done = "200 CREATE_STUDENT:DONEkid@x.yz|";
    ASSERT_EQ(made.substr(0, done.size()), done);
    const std::string welcome = Post("/php/login.php", "action=login&url=kid@x.yz(" + made.substr(done.size()) + ")");
    const std::string clean = "Hi\nthere[1mok\xef\xbf\xbd\tend\n";
    EXPECT_EQ(welcome, "200 LOGIN:" + clean + std::string(8192 - clean.size(), 'w'));
}

// The planner's file requests carry its identity each time: one that passed a check is not hashed
// again, while a sign-in and a wrong password still cost their hash.
TEST_F(TestServerEndpoints, AnIdentityThatPassedIsNotHashedAgainForItsFiles) {
    Register();
    const auto hashes = [](const std::function<void()>& request) {
        const unsigned long long before = testserver::Store::HashesMade();
        request();
        return testserver::Store::HashesMade() - before;
    };
    const std::string file = "/php/hidden/accounts/" + kIdentity + "/account.info";
    EXPECT_EQ(hashes([&] { EXPECT_EQ(Post("/php/login.php", "action=login&url=" + kIdentity), "200 LOGIN"); }), 1u);
    EXPECT_EQ(hashes([&] {
                  for (int i = 0; i < 5; ++i) EXPECT_EQ(Get(file).substr(0, 4), "404 ");
              }),
              0u);
    EXPECT_EQ(hashes([&] { Get("/php/hidden/accounts/Amy.Lee@School.test(secret2)/account.info"); }), 1u);
    EXPECT_EQ(hashes([&] {
                  EXPECT_EQ(Post("/php/login.php", "action=login&url=amy.lee@school.test(secret2)"), "200 NO LOGIN");
              }),
              1u);
    EXPECT_EQ(hashes([&] { EXPECT_EQ(Post("/php/login.php", "action=login&url=" + kIdentity), "200 LOGIN"); }), 1u);
}

TEST_F(TestServerEndpoints, CalendarListFeedsAndPublishedCalendars) {
    Storage().WriteDataFile(
        "calendars", "catalogue.tsv",
        "Holidays\tschool,de\tholidays.ics\r\nBad\tx\t../up.ics\nbroken line\nQuote \"q\"\t\tq.ics\n");
    Storage().WriteDataFile("calendars", "holidays.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    Storage().WriteDataFile("feeds", "abc@group.test.ics", "BEGIN:VCALENDAR\nX\nEND:VCALENDAR\n");
    Storage().CreateAccount("a@b.cc", "pw1234");
    Table({
        {"/php/calendars.php", "action=get_calendars",
         "200 CALENDARS:{\"calendars\":[{\"name\":\"Holidays\",\"tags\":\"school,de\",\"file\":\"holidays.ics\"},"
         "{\"name\":\"Quote \\\"q\\\"\",\"tags\":\"\",\"file\":\"q.ics\"}]}"},
        {"/public_calendars.php",
         "action=upload_calendar&user_id=YUBiLmNj&calendar_content=BEGIN:VCALENDARQwErTy[PLUS]1&identity=a@b.cc("
         "pw1234)",
         "200 "},
        {"/public_calendars.php", "action=upload_calendar&user_id=../x&calendar_content=BEGIN", "200 "},
    });
    struct Case {
        std::string path, reply;
    };
    for (const Case& c : std::vector<Case>{
             {"/php//calendars/holidays.ics", "200 BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"},
             {"/php/calendars/holidays.ics", "200 BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"},
             {"/php//calendars/missing.ics", "404 "},
             {"/php//calendars/..%2Ftestserver.db", "404 "},
             {"/public_calendars/YUBiLmNj.ics", "200 BEGIN:VCALENDAR+1"},
             {"/public_calendars/x.ics", "404 "},
             {"/calendar/ical/abc%40group.test/public/basic.ics", "200 BEGIN:VCALENDAR\nX\nEND:VCALENDAR\n"},
             {"/calendar/ical/nope/public/basic.ics", "404 "},
         })
        EXPECT_EQ(Get(c.path), c.reply) << c.path;
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/data/x.ics"));
}

TEST_F(TestServerEndpoints, ErrorAndUpdateAnswers) {
    Table({
        {"/php/error.php", "action=error&text=crash%20at+1%25", "200 "},
        {"/php/update.php", "action=update_check&version=3&os=linux", "200 UPDATE:NONE"},
    });
    EXPECT_EQ(server_->Storage().CrashReports(), std::vector<std::string>{"crash at 1%"});
    Options options;
    options.update_version = 5;
    options.update_url = "https://example.test/tidewell";
    Launch(options);
    Table({
        {"/php/update.php", "action=update_check&version=4.5&os=linux", "200 UPDATE:https://example.test/tidewell"},
        {"/php/update.php", "action=update_check&version=5&os=linux", "200 UPDATE:NONE"},
        {"/php/update.php", "action=update_check&version=abc&os=linux", "200 UPDATE:NONE"},
    });
}

// Crash reports cannot fill the disk: each is cut to its limit, and the oldest go first once
// there are too many or their bytes pass the total.
TEST_F(TestServerEndpoints, CrashReportsAreKeptWithinTheirLimits) {
    struct Case {
        testserver::Store::CrashLimits limits;
        std::vector<std::string> sent, kept;
    };
    const std::string a(2000, 'a'), b(2000, 'b'), c(2000, 'c'), d(2000, 'd');
    for (const Case& test : std::vector<Case>{
             {{1000, 2500, 10}, {a, b, c, d}, {c.substr(0, 1000), d.substr(0, 1000)}},
             {{1000, 3000, 10}, {a, b, c, d}, {b.substr(0, 1000), c.substr(0, 1000), d.substr(0, 1000)}},
             {{100, 100000, 2}, {"r1", "r2", "r3", "r4"}, {"r3", "r4"}},
         }) {
        Options options;
        options.crash_limits = test.limits;
        std::filesystem::remove_all(folder_ + "/data");
        Launch(options);
        for (const std::string& report : test.sent)
            EXPECT_EQ(Post("/php/error.php", "action=error&text=" + report), "200 ");
        EXPECT_EQ(Storage().CrashReports(), test.kept) << test.limits.total << " " << test.limits.count;
    }
}

TEST_F(TestServerEndpoints, BadOrMissingKeyIsForbiddenOnEveryEndpoint) {
    Register();
    for (const char* endpoint : {"/php/login.php", "/php/sync.php", "/php/students.php", "/php/library.php",
                                 "/php/calendars.php", "/public_calendars.php", "/php/error.php", "/php/update.php"}) {
        EXPECT_EQ(Post(endpoint, "action=login&url=" + kIdentity, false), "403 ") << endpoint;
        EXPECT_EQ(Post(endpoint, "action=login&url=" + kIdentity + "&key=" + kKey + "x", false), "403 ") << endpoint;
        EXPECT_EQ(Post(endpoint, "action=login&key=&url=" + kIdentity, false), "403 ") << endpoint;
    }
    EXPECT_TRUE(server_->Storage().CrashReports().empty());
}

TEST_F(TestServerEndpoints, UploadIsServedBackByteForByte) {
    Register();
    // Text with "+", "%" sequences, tabs and raw UTF-8 bytes, sent as a form sends it.
    const std::string text = "%7B%22main%22:[1,+2]%7D\t\xC3\xA9\x01 end";
    ASSERT_EQ(Post("/php/sync.php",
                   "action=upload&url=" + kIdentity + "/c#1%2Bx.course&text=" + testserver::FormEncode(text)),
              "200 UPLOADED:c#1+x.course");
    std::string bytes;
    EXPECT_EQ(Get("/php/hidden/accounts/Amy.Lee@School.test(secret1)/c%231+x.course", &bytes).substr(0, 4), "200 ");
    EXPECT_EQ(bytes, text);
    EXPECT_EQ(Get("/php/hidden/accounts/amy.lee%40school.test%28secret1%29/c%231%2Bx.course", &bytes).substr(0, 4),
              "200 ");
    EXPECT_EQ(bytes, text);
    std::ifstream stored(folder_ + "/data/accounts/amy.lee@school.test/c#1+x.course", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), text);
}

TEST_F(TestServerEndpoints, BodiesUpToTheLimitAreTakenAndLongerOnesRefused) {
    Options options;
    options.max_body = std::size_t{1} << 20;
    Launch(options);
    Register();
    const std::string head = "action=upload&url=" + kIdentity + "/big.course&text=";
    const std::size_t whole = options.max_body - head.size() - std::string("&key=").size() - kKey.size();
    struct Case {
        std::size_t text;
        std::string reply;
    };
    for (const Case& c : std::vector<Case>{
             {9000, "200 UPLOADED:big.course"}, {whole, "200 UPLOADED:big.course"}, {whole + 1, "413 "}}) {
        std::string text(c.text, 'x');
        for (std::size_t i = 0; i < text.size(); i += 977) text[i] = static_cast<char>('a' + i % 26);
        EXPECT_EQ(Post("/php/sync.php", head + text), c.reply) << c.text;
        if (c.reply[0] == '2') {
            EXPECT_EQ(Storage().ReadFile("amy.lee@school.test", "big.course"), text) << c.text;
        }
    }
    // Without an announced length the body is counted as it arrives.
    const std::string chunk(64 * 1024, 'y');
    auto chunked = client_->Post(
        "/php/sync.php",
        [&](std::size_t offset, httplib::DataSink& sink) {
            if (offset > options.max_body) {
                sink.done();
                return true;
            }
            return sink.write(chunk.data(), chunk.size());
        },
        "application/x-www-form-urlencoded");
    if (chunked) {
        EXPECT_EQ(chunked->status, 413);
    }
    // The server still answers afterwards.
    EXPECT_EQ(Post("/php/login.php", "action=login&url=" + kIdentity), "200 LOGIN");
}

// A planner's account file as its registration leaves it, a student's (no teacher marker), with its stamp.
std::string StudentAccountFile(const std::string& stamp) {
    return "{\"main\":[true,\"Amy\",\"\",\"amy.lee@school.test\",\"pw\",\"1\"],\"sync_time\":[" + stamp + "]}";
}

// Each case in a server of its own: the listed teachers, and whether amy's uploaded account file comes
// back with the marker (stamped a second past the upload's own stamp, so the planner takes it) and
// whether amy may then create a student.
TEST_F(TestServerEndpoints, AListedTeachersAccountFileCarriesTheMarker) {
    const std::string scrambler = testserver::DefaultScramblerKey();
    const std::string uploaded = StudentAccountFile("2099100");
    struct Case {
        std::vector<std::string> teachers;
        bool teacher;
    };
    for (const Case& c :
         std::vector<Case>{{{"x@y.zz", "AMY.LEE@school.test"}, true}, {{"other@x.yz"}, false}, {{}, false}}) {
        SCOPED_TRACE(c.teachers.empty() ? "none listed" : c.teachers[0]);
        server_.reset();
        std::filesystem::remove_all(folder_ + "/data");
        Options options;
        options.teachers = c.teachers;
        Launch(options);
        Register();
        // The role comes with the registration, before the planner has uploaded anything.
        EXPECT_EQ(Storage().IsTeacher("amy.lee@school.test"), c.teacher);
        ASSERT_EQ(
            Post("/php/sync.php", "action=upload&url=" + kIdentity + "/account.info&text=" + uploaded + "&sync_id=4"),
            "200 UPLOADED:account.info");
        EXPECT_EQ(Post("/php/sync.php", "action=download&url=" + kIdentity), "200 DOWNLOAD:account.info,");
        std::string served;
        ASSERT_EQ(Get("/php/hidden/accounts/" + kIdentity + "/account.info", &served).substr(0, 4), "200 ");
        EXPECT_EQ(testserver::IsTeacherAccountFile(served, scrambler), c.teacher) << served;
        EXPECT_EQ(Storage().SyncId("amy.lee@school.test", "account.info"), std::optional<std::string>("4"));
        if (c.teacher) {
            EXPECT_NE(served.find("\"sync_time\":[2099101]"), std::string::npos) << served;
            // The teacher's planner saves the marker from then on: such a file is stored as it comes.
            ASSERT_EQ(Post("/php/sync.php", "action=upload&url=" + kIdentity + "/account.info&text=" + served),
                      "200 UPLOADED:account.info");
            EXPECT_EQ(Storage().ReadFile("amy.lee@school.test", "account.info"), served);
        } else {
            EXPECT_EQ(served, uploaded);
        }
        const std::string created = Post("/php/students.php", "action=create_student&email=kid@x.yz&teacher=amy.lee@"
                                                              "school.test&account=" +
                                                                  kIdentity + "&welcome=x&student_no_email=TRUE");
        EXPECT_EQ(created.substr(0, 23), c.teacher ? "200 CREATE_STUDENT:DONE" : "200 ") << created;
        EXPECT_TRUE(std::filesystem::is_empty(folder_ + "/data/spool"));
    }
}

TEST_F(TestServerEndpoints, ListedAccountsThatExistAreTeachersFromTheStart) {
    const std::string scrambler = testserver::DefaultScramblerKey();
    Register();
    ASSERT_EQ(Post("/php/login.php", "action=new&argument0=bob@x.yz&argument1=secret2"), "200 USER CREATED");
    ASSERT_EQ(
        Post("/php/sync.php", "action=upload&url=" + kIdentity + "/account.info&text=" + StudentAccountFile("2099100")),
        "200 UPLOADED:account.info");
    auto create = [&](const std::string& teacher, const std::string& identity, const std::string& kid) {
        return Post("/php/students.php", "action=create_student&email=" + kid + "&teacher=" + teacher +
                                             "&account=" + identity + "&welcome=x&student_no_email=TRUE")
            .substr(0, 23);
    };
    EXPECT_EQ(create("amy.lee@school.test", kIdentity, "kid1@x.yz"), "200 ");
    EXPECT_EQ(create("bob@x.yz", "bob@x.yz(secret2)", "kid2@x.yz"), "200 ");
    Options options;
    // Bob has no account file yet: his role is set, and his planner's upload brings the marker.
    options.teachers = {"amy.lee@school.test", "Bob@X.yz", "nobody@x.yz"};
    Launch(options);
    std::string served;
    ASSERT_EQ(Get("/php/hidden/accounts/" + kIdentity + "/account.info", &served).substr(0, 4), "200 ");
    EXPECT_TRUE(testserver::IsTeacherAccountFile(served, scrambler)) << served;
    EXPECT_NE(served.find("\"sync_time\":[2099101]"), std::string::npos) << served;
    EXPECT_EQ(create("amy.lee@school.test", kIdentity, "kid1@x.yz"), "200 CREATE_STUDENT:DONE");
    EXPECT_EQ(create("bob@x.yz", "bob@x.yz(secret2)", "kid2@x.yz"), "200 CREATE_STUDENT:DONE");
    EXPECT_FALSE(Storage().AccountExists("nobody@x.yz"));
    // A file that already carries the marker is not rewritten at the next start.
    Launch(options);
    EXPECT_EQ(Storage().ReadFile("amy.lee@school.test", "account.info"), served);
}

TEST_F(TestServerEndpoints, AccountFileGetRefusals) {
    Register();
    ASSERT_EQ(Post("/php/sync.php", "action=upload&url=" + kIdentity + "/account.info&text=a"),
              "200 UPLOADED:account.info");
    for (const char* path : {"/php/hidden/accounts/amy.lee@school.test(wrong)/account.info",
                             "/php/hidden/accounts/amy.lee@school.test(secret1)/missing.info",
                             "/php/hidden/accounts/amy.lee@school.test(secret1)/..%2F..%2Ftestserver.db",
                             "/php/hidden/accounts/amy.lee@school.test(secret1)/",
                             "/php/hidden/accounts/amy.lee@school.test/account.info"})
        EXPECT_EQ(Get(path), "404 ") << path;
}

TEST_F(TestServerEndpoints, StorageIsPrivateHashedAndLogsNoSecret) {
    Register();
    Post("/php/login.php", "action=login&url=" + kIdentity);
    Post("/php/sync.php", "action=upload&url=" + kIdentity + "/account.info&text=a");
    Get("/php/hidden/accounts/" + kIdentity + "/account.info");
    Post("/php/login.php", "action=login&url=amy.lee@school.test(wrongpass)");
    server_->Stop();
    struct stat info {};
    ASSERT_EQ(stat((folder_ + "/data/accounts/amy.lee@school.test").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((folder_ + "/data/testserver.db").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream database(folder_ + "/data/testserver.db", std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(database), {});
    EXPECT_EQ(bytes.find("secret1"), std::string::npos);
    EXPECT_NE(log_.find("login amy.lee@school.test"), std::string::npos) << log_;
    for (const std::string& secret : {std::string("secret1"), std::string("wrongpass"), kKey})
        EXPECT_EQ(log_.find(secret), std::string::npos) << secret;
}

TEST_F(TestServerEndpoints, LoggedFieldsCannotBreakTheLogLine) {
    Register();
    Post("/php/login.php", "action=login&url=amy\nforged line\x1b[31m\\(secret1)");
    Post("/php/library.php", "action=upload_course_files&course_id=c\r\n&account=a\tb@x.org");
    // Only the e-mail of an identity put in `account`; bytes that are not UTF-8 and C1 controls
    // escaped, well-formed text kept.
    Post("/php/library.php", "action=upload_course_files&course_id=c&account=Eve@x.org(hunter22)");
    Post("/php/library.php", "action=x\xff\xc2\x85\xc3\xa9\xe2\x80y");
    // The line and paragraph separators and a direction override, which a viewer breaks or turns at.
    Post("/php/login.php", "action=login&url=amy\xe2\x80\xa8x\xe2\x80\xa9y\xe2\x80\xaez(secret1)");
    std::lock_guard<std::mutex> lock(log_mutex_);
    EXPECT_NE(log_.find("login amy\\xe2\\x80\\xa8x\\xe2\\x80\\xa9y\\xe2\\x80\\xaez\n"), std::string::npos) << log_;
    EXPECT_NE(log_.find("login amy\\x0aforged line\\x1b[31m\\x5c\n"), std::string::npos) << log_;
    EXPECT_NE(log_.find("upload_course_files a\\x09b@x.org\n"), std::string::npos) << log_;
    EXPECT_NE(log_.find("upload_course_files eve@x.org\n"), std::string::npos) << log_;
    EXPECT_EQ(log_.find("hunter22"), std::string::npos) << log_;
    EXPECT_NE(log_.find("\nx\\xff\\xc2\\x85\xc3\xa9\\xe2\\x80y\n"), std::string::npos) << log_;
    for (char c : log_) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 32) << int(c);
}

// A client that sends `start` at once and then the rest of `text` one byte a second, until the
// server closes the connection or the client is dropped.
class SlowClient {
public:
    SlowClient(int port, const std::string& start, const std::string& text) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (connected_) (void)::send(fd_, start.data(), start.size(), MSG_NOSIGNAL);
        thread_ = std::thread([this, text] {
            for (std::size_t i = 0; i < text.size() && !stop_; ++i) {
                if (::send(fd_, &text[i], 1, MSG_NOSIGNAL) != 1) return;
                for (int t = 0; t < 100 && !stop_; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~SlowClient() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    bool Connected() const { return connected_; }
    // True once the server has closed the connection (it is waited for at most `seconds`).
    bool ClosedWithin(int seconds) {
        for (int waited = 0; waited < seconds * 10; ++waited) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char byte;
                const ssize_t n = ::recv(fd_, &byte, 1, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN)) return true;
            }
        }
        return false;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

const std::string kSlowHeaders = "POST /php/login.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(4000, 'a');

TEST_F(TestServerEndpoints, SlowClientsHoldUpNobody) {
    Register();
    std::vector<std::unique_ptr<SlowClient>> slow;
    for (int i = 0; i < 32; ++i) {
        slow.push_back(std::make_unique<SlowClient>(server_->Port(), "P", kSlowHeaders.substr(1)));
        ASSERT_TRUE(slow.back()->Connected());
    }
    // The sign-in is waited for with a ceiling that only ends a hang.
    client_->set_read_timeout(120);
    EXPECT_EQ(Post("/php/login.php", "action=login&url=" + kIdentity), "200 LOGIN");
}

TEST_F(TestServerEndpoints, RequestsPastTheirDeadlinesAreCut) {
    Options options;
    options.deadlines.headers = std::chrono::milliseconds(300);
    options.deadlines.body = std::chrono::milliseconds(300);
    Launch(options);
    struct Case {
        const char* what;
        std::string start, rest;
    };
    const std::string body = "action=login&url=" + kIdentity + "&key=" + kKey;
    for (const Case& c : std::vector<Case>{
             {"headers", "P", kSlowHeaders.substr(1)},
             {"body",
              "POST /php/login.php HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              "Content-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n",
              body},
         }) {
        SlowClient client(server_->Port(), c.start, c.rest);
        ASSERT_TRUE(client.Connected());
        EXPECT_TRUE(client.ClosedWithin(60)) << c.what;
    }
    // A prompt request is still answered.
    EXPECT_EQ(Post("/php/update.php", "action=update_check&version=1"), "200 UPDATE:NONE");
}

// Slow clients cost the server a socket each, not a thread: a thousand of them, half still sending
// their headers and half their bodies, a byte a second each and under deadlines that never come,
// and a sign-in beside them is answered.
TEST_F(TestServerEndpoints, ASignInIsServedBesideAThousandSlowClients) {
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_max < 4096) GTEST_SKIP() << "a thousand sockets on both sides need 4,096 descriptors";
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 8192));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
    Options options;
    options.deadlines.headers = std::chrono::hours(1);
    options.deadlines.body = std::chrono::hours(1);
    Launch(options);
    Register();
    std::vector<int> slow;
    for (int i = 0; i < 1000; ++i) {
        const int fd = Connect(server_->Port());
        ASSERT_GE(fd, 0) << i;
        slow.push_back(fd);
        const std::string start = i % 2 ? "POST /php/login.php HTTP/1.1\r\nHost: x\r\nX-Slow: "
                                        : "POST /php/login.php HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n";
        ASSERT_EQ(::send(fd, start.data(), start.size(), MSG_NOSIGNAL), static_cast<ssize_t>(start.size()));
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        while (!done) {
            for (int fd : slow) (void)::send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            for (int t = 0; t < 100 && !done; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    client_->set_read_timeout(120); // a ceiling that only ends a hang
    EXPECT_EQ(Post("/php/login.php", "action=login&url=" + kIdentity), "200 LOGIN");
    done = true;
    trickle.join();
    for (int fd : slow) ::close(fd);
}

// The bodies held in memory by all requests in flight stay within the budget, and one that would
// pass it is answered 503; an upload's text is not held at all but spooled to its file as it
// arrives, so an upload far larger than the budget is stored, byte for byte, and a refused one
// leaves no spool file behind.
TEST_F(TestServerEndpoints, BodiesInMemoryHaveABudgetAndUploadsAreSpooled) {
    Options options;
    options.memory = std::size_t{1} << 20;
    Launch(options);
    Register();
    std::string text(std::size_t{6} << 20, 'x');
    for (std::size_t i = 0; i < text.size(); i += 4093) text[i] = static_cast<char>('a' + i % 26);
    EXPECT_EQ(Post("/php/sync.php", "action=upload&url=" + kIdentity + "/big.course&text=" + text + "&sync_id=3"),
              "200 UPLOADED:big.course");
    EXPECT_EQ(Storage().ReadFile("amy.lee@school.test", "big.course"), text);
    EXPECT_EQ(Storage().SyncId("amy.lee@school.test", "big.course"), std::optional<std::string>("3"));
    EXPECT_EQ(Post("/php/sync.php", "action=upload&url=amy.lee@school.test(wrong)/b.course&text=" + text),
              "200 SYNC:NO ACCOUNT");
    EXPECT_TRUE(std::filesystem::is_empty(folder_ + "/data/spool"));

    // The requests before have answered, but their charges are given back when their handling
    // ends, which may come after the client has read the answer.
    ASSERT_TRUE(
        test_support::WaitFor([&] { return server_->MemoryInFlight() == 0; }, "the earlier charges given back"));
    const int held = Connect(server_->Port());
    ASSERT_GE(held, 0);
    const std::string start =
        "POST /php/login.php HTTP/1.1\r\nHost: x\r\nContent-Length: 500000\r\n\r\n" + std::string(400000, 'a');
    ASSERT_EQ(::send(held, start.data(), start.size(), MSG_NOSIGNAL), static_cast<ssize_t>(start.size()));
    // Its room is charged as it grows, in steps that follow how the reads fall (one read of the
    // whole may charge just what came), never past the length it announced. (While it moves to a
    // larger room the old is charged too, for that moment, so the body is half the budget.)
    std::size_t heldCharge = 0;
    ASSERT_TRUE(test_support::WaitFor(
        [&] {
            heldCharge = server_->MemoryInFlight();
            return heldCharge >= 400000 && heldCharge <= 500000;
        },
        "the held body, within the length it announced"));
    // A body that needs more than the budget has left is refused: this one's last room and the
    // one before it, which it moves from, are 650 KB together. (The library's bodies are charged
    // twice, for the copy the database makes of a course, so these are not the library's.)
    const std::string pad = "&pad=" + std::string(400000, 'p');
    EXPECT_GT(heldCharge + 650000, options.memory);
    EXPECT_EQ(Post("/php/update.php", "action=update_check&version=1" + pad), "503 ");
    ::close(held);
    ASSERT_TRUE(test_support::WaitFor([&] { return server_->MemoryInFlight() == 0; }, "the held body given back"));
    EXPECT_EQ(Post("/php/update.php", "action=update_check&version=1" + pad), "200 UPDATE:NONE");
}

// The framing of a body is read as it is sent: an announced length, chunks, an expected
// "100 Continue"; a framing the server does not take is refused with its status before any route.
TEST_F(TestServerEndpoints, RequestFramingIsReadAsSent) {
    Options options;
    options.max_body = 4096;
    Launch(options);
    const std::string body = "action=update_check&version=1&key=" + kKey;
    const std::string post = "POST /php/update.php HTTP/1.1\r\nHost: x\r\n";
    auto hex = [](std::size_t n) {
        char text[32];
        std::snprintf(text, sizeof text, "%zx", n);
        return std::string(text);
    };
    const std::string chunked = post + "Transfer-Encoding: chunked\r\n\r\n5;x=y\r\n" + body.substr(0, 5) + "\r\n" +
                                hex(body.size() - 5) + "\r\n" + body.substr(5) + "\r\n0\r\nX-Trailer: 1\r\n\r\n";
    struct Case {
        const char* what;
        std::string request, start, end;
    };
    for (const Case& c : std::vector<Case>{
             {"length", post + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body, "HTTP/1.1 200",
              "UPDATE:NONE"},
             {"continue",
              post + "Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
              "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200", "UPDATE:NONE"},
             {"chunked", chunked, "HTTP/1.1 200", "UPDATE:NONE"},
             {"chunked past the limit",
              post + "Transfer-Encoding: chunked\r\n\r\n" + hex(5000) + "\r\n" + std::string(5000, 'a') +
                  "\r\n0\r\n\r\n",
              "HTTP/1.1 413", ""},
             {"length past the limit", post + "Content-Length: 4097\r\n\r\n", "HTTP/1.1 413", ""},
             {"bad length", post + "Content-Length: 12x\r\n\r\n", "HTTP/1.1 400", ""},
             {"two lengths", post + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab", "HTTP/1.1 400", ""},
             {"length and chunks", post + "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 400",
              ""},
             {"bad chunk size", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", "HTTP/1.1 400", ""},
             {"other coding", post + "Transfer-Encoding: gzip\r\n\r\n", "HTTP/1.1 501", ""},
             {"compressed", post + "Content-Encoding: gzip\r\nContent-Length: 1\r\n\r\na", "HTTP/1.1 415", ""},
             {"other expectation", post + "Expect: much\r\n\r\n", "HTTP/1.1 417", ""},
             {"long head", post + "X-Long: " + std::string(70000, 'h') + "\r\n\r\n", "HTTP/1.1 431", ""},
             {"no request line", "\r\n\r\n", "HTTP/1.1 400", ""},
         }) {
        const std::string answer = Exchange(server_->Port(), c.request);
        EXPECT_EQ(answer.substr(0, c.start.size()), c.start) << c.what << ": " << answer.substr(0, 200);
        EXPECT_EQ(answer.substr(answer.size() - std::min(answer.size(), c.end.size())), c.end) << c.what;
    }
}

TEST_F(TestServerEndpoints, ParallelSignInsAllAnswer) {
    Register();
    std::vector<std::string> replies(200);
    std::vector<std::thread> clients;
    for (std::size_t i = 0; i < replies.size(); ++i)
        clients.emplace_back([this, i, &replies] {
            httplib::Client client("127.0.0.1", server_->Port());
            client.set_connection_timeout(120);
            client.set_read_timeout(120); // a ceiling that only ends a hang
            const bool right = i % 2 == 0;
            auto result = client.Post("/php/login.php",
                                      "action=login&url=amy.lee@school.test(" +
                                          std::string(right ? "secret1" : "wrong1") + ")&key=" + kKey,
                                      "application/x-www-form-urlencoded");
            replies[i] = result ? result->body : "no reply " + httplib::to_string(result.error());
        });
    for (std::thread& t : clients) t.join();
    for (std::size_t i = 0; i < replies.size(); ++i) EXPECT_EQ(replies[i], i % 2 == 0 ? "LOGIN" : "NO LOGIN") << i;
}

// A body of ten million bytes of empty fields costs the server about its own size, not a record per
// field (measured in a child process, whose peak resident size starts with this one's).
TEST_F(TestServerEndpoints, ABodyOfTinyFieldsCostsAboutItsSize) {
    std::string body;
    body.reserve(10'000'100);
    while (body.size() < 10'000'000) body += "a&";
    body += "action=update_check&version=1&key=" + kKey;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        const testserver::Reply reply = server_->Post("/php/update.php", body);
        ::getrusage(RUSAGE_SELF, &after);
        const long grownKb = after.ru_maxrss - before.ru_maxrss;
        ::_exit(reply.body == "UPDATE:NONE" && grownKb < 3 * 10'000 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(TestServerOptions, ArgumentsAndDefaults) {
    const std::string scrambler = testserver::DefaultScramblerKey();
    ASSERT_EQ(scrambler.size(), 991u);
    EXPECT_EQ(scrambler.substr(0, 3), "+29");
    EXPECT_EQ(kKey.size(), 54u);

    struct Case {
        std::vector<const char*> args;
        bool ok;
    };
    for (const Case& c : std::vector<Case>{
             {{"x", "--data", "/tmp/d"}, true},
             {{"x", "--data", "/tmp/d", "--listen", "::1", "--port", "0"}, true},
             {{"x", "--data", "/tmp/d", "--listen", "0.0.0.0"}, false},
             {{"x", "--data", "/tmp/d", "--listen", "127.0.0.2"}, true},
             {{"x", "--data", "/tmp/d", "--listen", "127.evil.example"}, false},
             {{"x", "--data", "/tmp/d", "--listen", "localhost"}, false},
             {{"x", "--data", "/tmp/d", "--listen", "127.1"}, false},
             {{"x", "--data", "/tmp/d", "--listen", "::ffff:127.0.0.1"}, false},
             {{"x", "--data", "/tmp/d", "--port", "70000"}, false},
             {{"x", "--data", "/tmp/d", "--port", "12a"}, false},
             {{"x", "--data", "/tmp/d", "--update-url", "http://example.test"}, false},
             {{"x", "--port", "1"}, false},
             {{"x", "--data"}, false},
             {{"x", "--data", "/tmp/d", "--bogus", "1"}, false},
             {{"x", "--data", "/tmp/d", "--max-body", "1048576"}, true},
             {{"x", "--data", "/tmp/d", "--max-body", "0"}, false},
             {{"x", "--data", "/tmp/d", "--max-body", "-5"}, false},
             {{"x", "--data", "/tmp/d", "--max-body", "1k"}, false},
             {{"x", "--data", "/tmp/d", "--max-memory", "1048576"}, true},
             {{"x", "--data", "/tmp/d", "--max-memory", "0"}, false},
             {{"x", "--data", "/tmp/d", "--max-spool", "1048576"}, true},
             {{"x", "--data", "/tmp/d", "--max-spool", "-1"}, false},
             {{"x", "--data", "/tmp/d", "--teacher", "Ann.Lee@school.test"}, true},
             {{"x", "--data", "/tmp/d", "--teacher", "ann"}, false},
             {{"x", "--data", "/tmp/d", "--teacher", "kid#1@x.yz"}, false},
             {{"x", "--data", "/tmp/d", "--teacher"}, false},
         }) {
        Options options;
        std::string error;
        EXPECT_EQ(testserver::ParseArguments(static_cast<int>(c.args.size()), c.args.data(), options, error), c.ok)
            << error;
    }
    Options options;
    std::string error;
    const char* args[] = {"x", "--data", "/tmp/d", "--key", "k1", "--scrambler-key", "s1", "--port", "47801"};
    ASSERT_TRUE(testserver::ParseArguments(9, args, options, error));
    EXPECT_EQ(options.key, "k1");
    EXPECT_EQ(options.scrambler_key, "s1");
    EXPECT_EQ(options.port, 47801);
    EXPECT_EQ(options.listen, "127.0.0.1");
    EXPECT_EQ(options.max_body, std::size_t{64} << 20);
    EXPECT_EQ(options.memory, std::size_t{256} << 20);
    EXPECT_EQ(options.spool_total, std::size_t{128} << 20);
    EXPECT_EQ(options.spool_account, std::size_t{64} << 20);
    const char* spool[] = {"x", "--data", "/tmp/d", "--max-spool", "1000"};
    Options bounded;
    ASSERT_TRUE(testserver::ParseArguments(5, spool, bounded, error));
    EXPECT_EQ(bounded.spool_total, 1000u);
    EXPECT_TRUE(options.teachers.empty());
    const char* teachers[] = {"x", "--teacher", "a@b.cd", "--data", "/tmp/d", "--teacher", "e@f.gh"};
    ASSERT_TRUE(testserver::ParseArguments(7, teachers, options, error)) << error;
    EXPECT_EQ(options.teachers, (std::vector<std::string>{"a@b.cd", "e@f.gh"}));
}

} // namespace

namespace {

TEST(TestServerLifetime, StopRightAfterStartEnds) {
    char pattern[] = "/tmp/qf_testserver_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    for (int round = 0; round < 3; ++round) {
        Options options;
        options.port = 0;
        options.data = std::string(pattern) + "/data";
        Server server(options);
        std::string error;
        ASSERT_TRUE(server.Bind(error)) << error;
        server.Start();
        server.Stop();
    }
    Options outside;
    outside.listen = "0.0.0.0";
    outside.data = std::string(pattern) + "/data";
    Server refused(outside);
    std::string error;
    EXPECT_FALSE(refused.Bind(error));
    std::filesystem::remove_all(pattern);
}

// Two servers on one port would share sign-ins at random: the second one, in-process or the program,
// is refused and says which port is taken.
TEST(TestServerLifetime, ATakenPortIsRefused) {
    char pattern[] = "/tmp/qf_testserver_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    Options first;
    first.port = 0;
    first.data = folder + "/first";
    Server running(first);
    std::string error;
    ASSERT_TRUE(running.Bind(error)) << error;
    running.Start();
    const std::string port = std::to_string(running.Port());

    Options second;
    second.port = running.Port();
    second.data = folder + "/second";
    Server refused(second);
    EXPECT_FALSE(refused.Bind(error));
    EXPECT_NE(error.find("port " + port + " is taken"), std::string::npos) << error;

    // A program that serves instead would never end: the ceiling only ends that hang.
    const std::string command = std::string("timeout 120 '") + TESTSERVER_PROGRAM + "' --port " + port + " --data '" +
                                folder + "/program' 2> '" + folder + "/stderr.txt' < /dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(folder + "/stderr.txt");
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("testserver: port " + port + " is taken (another program listens on 127.0.0.1:" + port + ")"),
              std::string::npos)
        << said;
    std::filesystem::remove_all(folder);
}

} // namespace

} // namespace test_server_tests
