// The test server's fixture: a server in-process on a free loopback port with its data in a fresh
// folder, its requests and their answers, and raw sockets to it.
#pragma once

#include "tools/testserver/Server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace test_server_tests {

namespace {

using testserver::Options;
using testserver::Server;

const std::string kKey = testserver::DefaultAccessKey();
const std::string kIdentity = "Amy.Lee@School.test(secret1)";

// A server started in-process on a free loopback port, with its data in a fresh folder.
class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override { Launch(Options()); }
    void TearDown() override {
        server_.reset();
        std::filesystem::remove_all(folder_);
    }

    void Launch(Options options) {
        server_.reset();
        if (folder_.empty()) {
            char pattern[] = "/tmp/qf_testserver_XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            folder_ = pattern;
        }
        options.port = 0;
        options.data = folder_ + "/data";
        options.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(log_mutex_);
            log_ += line + "\n";
        };
        server_ = std::make_unique<Server>(options);
        std::string error;
        ASSERT_TRUE(server_->Bind(error)) << error;
        server_->Start();
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
        client_->set_connection_timeout(5);
        client_->set_read_timeout(5);
    }

    // POSTs `body` (with the key appended unless told otherwise) and returns "status body".
    std::string Post(const std::string& endpoint, const std::string& body, bool with_key = true) {
        std::string sent = with_key ? body + "&key=" + kKey : body;
        auto result = client_->Post(endpoint.c_str(), sent, "application/x-www-form-urlencoded");
        if (!result) return "no reply";
        return std::to_string(result->status) + " " + result->body;
    }

    std::string Get(const std::string& path, std::string* bytes = nullptr) {
        auto result = client_->Get(path.c_str());
        if (!result) return "no reply";
        if (bytes) *bytes = result->body;
        return std::to_string(result->status) + " " + result->body;
    }

    void Register() {
        ASSERT_EQ(Post("/php/login.php", "action=new&argument0=amy.lee@school.test&argument1=secret1"),
                  "200 USER CREATED");
    }

    testserver::Store& Storage() { return server_->Storage(); }

    std::string folder_;
    std::unique_ptr<Server> server_;
    std::unique_ptr<httplib::Client> client_;
    std::mutex log_mutex_;
    std::string log_;
};

struct Row {
    const char* endpoint;
    std::string body;
    std::string reply;
};

class TestServerEndpoints : public ServerFixture {
public:
    using ServerFixture::Post;
    void Table(const std::vector<Row>& rows) {
        for (const Row& row : rows)
            EXPECT_EQ(Post(row.endpoint, row.body), row.reply) << row.endpoint << " " << row.body;
    }
};

// A loopback socket to the server, or -1.
int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// What the server answers on `fd` until it closes (the ceiling only ends a hang); the socket is closed.
std::string AnswerOn(int fd) {
    std::string answer;
    char buffer[4096];
    for (int waited = 0; waited < 1200;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            ++waited;
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

// Sends `request` as it is and returns everything the server answers until it closes.
std::string Exchange(int port, const std::string& request) {
    const int fd = Connect(port);
    if (fd < 0) return "no connection";
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break; // a refusal may close before the whole request is in
        sent += static_cast<std::size_t>(n);
    }
    return AnswerOn(fd);
}

} // namespace

} // namespace test_server_tests
