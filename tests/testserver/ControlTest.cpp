// The test server's test control: queued replies and faults, held requests, remembered requests,
// listening stopped and started again, the teacher marker, and the control routes' token.
#include "tools/testserver/Control.h"
#include "tools/testserver/Server.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>

namespace {

using testserver::Override;

const std::string kKey = testserver::DefaultAccessKey();

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qf_control_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        testserver::Options options;
        options.port = 0;
        options.data = folder_ + "/data";
        options.test_control_token = "control-token";
        server_ = std::make_unique<testserver::Server>(options);
        std::string error;
        ASSERT_TRUE(server_->Bind(error)) << error;
        server_->Start();
        client_ = Client();
    }
    void TearDown() override {
        server_.reset();
        std::filesystem::remove_all(folder_);
    }
    std::unique_ptr<httplib::Client> Client() {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
        client->set_connection_timeout(2);
        client->set_read_timeout(5);
        return client;
    }
    std::string Login(httplib::Client& client) {
        auto result = client.Post("/php/login.php", "action=login&url=a@b.cc(pw1234)&key=" + kKey,
                                  "application/x-www-form-urlencoded");
        if (!result) return "no reply";
        return std::to_string(result->status) + " " + result->body;
    }
    std::string folder_;
    std::unique_ptr<testserver::Server> server_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(ControlTest, QueuedRepliesAnswerTheNextRequestOfTheirActionOnce) {
    struct Case {
        Override o;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"login", "HELLO"}, "200 HELLO"},
        {{"login", "LOGIN", 500}, "500 LOGIN"},
        {{"login", ""}, "200 "},
        {{"login", "NO LOGIN", 200, 0, 3}, "no reply"},     // cut after three bytes
        {{"login", "LOGIN", 200, 0, -1, true}, "no reply"}, // closed
        {{"upload", "SYNC:X"}, "200 NO LOGIN"},             // another action's reply is not taken
    };
    for (const Case& c : cases) {
        server_->QueueOverride(c.o);
        EXPECT_EQ(Login(*client_), c.expected) << c.o.match << " " << c.o.body;
        client_ = Client();
    }
    // Without an override, the real answer again.
    EXPECT_EQ(Login(*client_), "200 NO LOGIN");
    // The requests are remembered with their action only.
    std::size_t logins = 0;
    for (const testserver::Received& r : server_->Requests())
        logins += r.action == "login" && r.path == "/php/login.php";
    EXPECT_EQ(logins, cases.size() + 1);
}

TEST_F(ControlTest, GetPathsAndDelays) {
    server_->QueueOverride({"/php/hidden/accounts/", "{\"x\":1}", 200, 300});
    const auto start = std::chrono::steady_clock::now();
    auto result = client_->Get("/php/hidden/accounts/a@b.cc(pw)/x.info");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, "{\"x\":1}");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    result = client_->Get("/php/hidden/accounts/a@b.cc(pw)/x.info");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404);
}

// While it does not listen the port stays bound: a socket binding it is refused, as is a server
// asking for any free port or a connection choosing its own, so the planner cannot meet some other
// server there. (Nothing has connected yet, so no closed connection holds the port either.)
TEST_F(ControlTest, ListeningStopsAndStartsAgainOnTheSamePort) {
    const int port = server_->Port();
    server_->StopListening();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int other = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(other, 0);
    EXPECT_NE(bind(other, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(other);
    EXPECT_EQ(Login(*Client()), "no reply");
    std::string error;
    ASSERT_TRUE(server_->Restart(error)) << error;
    EXPECT_EQ(server_->Port(), port);
    EXPECT_EQ(Login(*Client()), "200 NO LOGIN");
}

// The pause route stops listening from a thread of its own and listens again; one pause at a time,
// and a server destroyed in the middle of a pause waits for it.
TEST_F(ControlTest, PausesListenAgainOneAtATime) {
    const httplib::Headers token = {{"X-Test-Control", "control-token"}};
    auto Pause = [&](int ms) {
        auto result =
            Client()->Post("/control/pause", token, "ms=" + std::to_string(ms), "application/x-www-form-urlencoded");
        return result ? std::to_string(result->status) : std::string("no reply");
    };
    EXPECT_EQ(Pause(300), "200");
    // While it lasts a second one is refused, or finds nobody listening.
    const std::string second = Pause(300);
    EXPECT_TRUE(second == "409" || second == "no reply") << second;
    EXPECT_TRUE(
        test_support::WaitFor([&] { return Login(*Client()) == "200 NO LOGIN"; }, "the server to listen again"));
    EXPECT_TRUE(test_support::WaitFor([&] { return Pause(100) == "200"; }, "a second pause to be taken"));
    server_.reset(); // in the middle of that pause
}

TEST_F(ControlTest, ControlRoutesWantLoopbackAndTheToken) {
    httplib::Headers good = {{"X-Test-Control", "control-token"}}, bad = {{"X-Test-Control", "guess"}};
    auto refused =
        client_->Post("/control/override", bad, "match=login&body=HELLO", "application/x-www-form-urlencoded");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(Login(*client_), "200 NO LOGIN");
    auto queued =
        client_->Post("/control/override", good, "match=login&body=HELLO%26more", "application/x-www-form-urlencoded");
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->status, 200);
    EXPECT_EQ(Login(*client_), "200 HELLO&more");
    auto listed = client_->Get("/control/requests", good);
    ASSERT_TRUE(listed);
    EXPECT_NE(listed->body.find("POST /php/login.php login\n"), std::string::npos);
    EXPECT_EQ(listed->body.find(kKey), std::string::npos);
    EXPECT_EQ(client_->Get("/control/requests", bad)->status, 403);
}

// A held request waits unanswered (though remembered) until the test lets it go: the oldest or
// the newest, each with the override queued for it when it came, while the others keep waiting;
// ending the hold lets every one go and holds no more.
TEST_F(ControlTest, HeldRequestsWaitUntilTheTestLetsThemGo) {
    testserver::Control& control = server_->TestControl();
    control.Hold("login");
    server_->QueueOverride({"login", "FIRST"});
    auto first = std::async(std::launch::async, [&] { return Login(*Client()); });
    ASSERT_TRUE(test_support::WaitFor([&] { return control.Held("login") == 1; }, "the first login to be held"));
    auto second = std::async(std::launch::async, [&] { return Login(*Client()); });
    ASSERT_TRUE(test_support::WaitFor([&] { return control.Held("login") == 2; }, "the second login to be held"));
    server_->QueueOverride({"login", "THIRD"});
    auto third = std::async(std::launch::async, [&] { return Login(*Client()); });
    ASSERT_TRUE(test_support::WaitFor([&] { return control.Held("login") == 3; }, "the third login to be held"));
    // Another action goes by; the logins are known to the server, none is answered.
    server_->QueueOverride({"upload", "SYNC:X"});
    auto upload = Client()->Post("/php/sync.php", "action=upload&key=" + kKey, "application/x-www-form-urlencoded");
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->body, "SYNC:X");
    std::size_t logins = 0;
    for (const testserver::Received& r : server_->Requests()) logins += r.action == "login";
    EXPECT_EQ(logins, 3u);
    for (auto* waiting : {&first, &second, &third})
        EXPECT_EQ(waiting->wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_TRUE(control.ReleaseOne("login", true));
    EXPECT_EQ(third.get(), "200 THIRD");
    EXPECT_TRUE(control.ReleaseOne("login"));
    EXPECT_EQ(first.get(), "200 FIRST");
    EXPECT_EQ(control.Held("login"), 1u);
    EXPECT_EQ(second.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    control.Release("login");
    EXPECT_EQ(second.get(), "200 NO LOGIN");
    EXPECT_FALSE(control.ReleaseOne("login"));
    EXPECT_EQ(Login(*client_), "200 NO LOGIN"); // no longer held
    // A GET path is held by its start.
    control.Hold("/php/hidden/accounts/");
    auto get = std::async(std::launch::async, [&] {
        auto result = Client()->Get("/php/hidden/accounts/a@b.cc(pw)/x.info");
        return result ? result->status : 0;
    });
    ASSERT_TRUE(test_support::WaitFor([&] { return control.Held("/php/hidden/accounts/") == 1; }, "the GET held"));
    control.Release("");
    EXPECT_EQ(get.get(), 404);
}

// A stop does not wait for ever on a held request: it goes on and is answered, and the hold
// applies again once the server listens again.
TEST_F(ControlTest, AStopLetsHeldRequestsGoAndTheHoldStays) {
    testserver::Control& control = server_->TestControl();
    control.Hold("login");
    auto held = std::async(std::launch::async, [&] { return Login(*Client()); });
    ASSERT_TRUE(test_support::WaitFor([&] { return control.Held("login") == 1; }, "the login to be held"));
    server_->StopListening();
    EXPECT_EQ(held.get(), "200 NO LOGIN");
    std::string error;
    ASSERT_TRUE(server_->Restart(error)) << error;
    auto again = std::async(std::launch::async, [&] { return Login(*Client()); });
    ASSERT_TRUE(test_support::WaitFor([&] { return control.Held("login") == 1; }, "the next login to be held"));
    server_.reset(); // destroyed with a request held
    EXPECT_EQ(again.get(), "200 NO LOGIN");
}

// The hold routes: a hold, the count of requests held, the oldest let go, then the hold ended;
// each wants the token.
TEST_F(ControlTest, HoldRoutes) {
    const httplib::Headers good = {{"X-Test-Control", "control-token"}}, bad = {{"X-Test-Control", "guess"}};
    auto Control = [&](const char* path, const std::string& body, const httplib::Headers& token) {
        auto result = Client()->Post(path, token, body, "application/x-www-form-urlencoded");
        return result ? std::to_string(result->status) + " " + result->body : std::string("no reply");
    };
    auto Held = [&](const httplib::Headers& token) {
        auto result = Client()->Get("/control/held?match=login", token);
        return result ? std::to_string(result->status) + " " + result->body : std::string("no reply");
    };
    EXPECT_EQ(Control("/control/hold", "match=login", bad), "403 ");
    EXPECT_EQ(Control("/control/hold", "match=", good), "400 ");
    EXPECT_EQ(Control("/control/hold", "match=login", good), "200 holding");
    EXPECT_EQ(Held(bad), "403 ");
    EXPECT_EQ(Held(good), "200 0");
    EXPECT_EQ(Control("/control/release", "match=login&one=1", good), "200 none held");
    auto first = std::async(std::launch::async, [&] { return Login(*Client()); });
    ASSERT_TRUE(test_support::WaitFor([&] { return Held(good) == "200 1"; }, "the login to be held"));
    auto second = std::async(std::launch::async, [&] { return Login(*Client()); });
    ASSERT_TRUE(test_support::WaitFor([&] { return Held(good) == "200 2"; }, "the second login to be held"));
    EXPECT_EQ(Control("/control/release", "match=login&one=1", bad), "403 ");
    EXPECT_EQ(Control("/control/release", "match=login&one=1&newest=1", good), "200 released");
    EXPECT_EQ(second.get(), "200 NO LOGIN");
    EXPECT_EQ(Held(good), "200 1");
    EXPECT_EQ(Control("/control/release", "match=login", good), "200 released");
    EXPECT_EQ(first.get(), "200 NO LOGIN");
    EXPECT_EQ(Login(*client_), "200 NO LOGIN");
}

TEST(TestServerTeacher, MarkerIsTheEscapedEncipheredEmail) {
    const std::string key = testserver::DefaultScramblerKey();
    const std::string file = "{\"main\":[true,\"AnnQwErTy[AND]Co\",\"\",\"Ann@Example.org\",\"\\/"
                             "x\\\"y\",\"1\"],\"sync_time\":[202431000000]}";
    std::optional<std::string> teacher = testserver::MakeTeacherAccountFile(file, key);
    ASSERT_TRUE(teacher);
    const std::string marker = testserver::Escape(testserver::Encipher("Ann@Example.org", key));
    std::string json;
    for (char ch : marker) {
        if (ch == '"' || ch == '\\') json += '\\';
        json += ch;
    }
    EXPECT_NE(teacher->find("[true,\"AnnQwErTy[AND]Co\",\"" + json + "\",\"Ann@Example.org\",\"\\/x\\\"y\",\"1\"]"),
              std::string::npos)
        << *teacher;
    EXPECT_EQ(teacher->find("202431000000"), std::string::npos);
    EXPECT_TRUE(testserver::IsTeacherAccountFile(*teacher, key));
    EXPECT_FALSE(testserver::IsTeacherAccountFile(file, key));
    EXPECT_FALSE(testserver::IsTeacherAccountFile(*teacher, std::string(991, '!')));
    EXPECT_FALSE(testserver::MakeTeacherAccountFile("{\"main\":[1,2]}", key));
    EXPECT_FALSE(testserver::MakeTeacherAccountFile("not json", key));
    // The scrambler shifts printable characters by the key and leaves the others alone.
    EXPECT_EQ(testserver::Encipher(" ", std::string(1, ' ')), " ");
    EXPECT_EQ(testserver::Encipher("~", std::string(1, '!')), " ");
    EXPECT_EQ(testserver::Encipher("\t", key), "\t");
}

} // namespace
