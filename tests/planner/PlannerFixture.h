// A test server on a free loopback port with a fresh data folder, and a fresh save area for the
// planner, for each test; the server's one-line log (action and e-mail) is kept.
#pragma once

#include "PlannerRun.h"
#include "Scenario.h"

#include "Files/Networking/Net_Socket.h"
#include "app/server/Settings.h"
#include "support/WaitFor.h"
#include "tools/testserver/Server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Listens again on the server's port (kept bound while it was stopped); a bind that fails all the
// same is tried again until it holds, with a ceiling that only ends a hang.
inline bool RestartOnItsPort(testserver::Server& server, std::string& error) {
    for (int tries = 0; tries < 300; ++tries) {
        if (server.Restart(error)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Runs a cue of HoldReplies and its kin on the server; false for another cue.
inline bool RunHoldCue(testserver::Control& control, const std::string& name) {
    const auto verb = [&name](const char* cue, std::string& rest) {
        const std::string prefix = std::string(cue) + " ";
        if (name.rfind(prefix, 0) != 0) return false;
        rest = name.substr(prefix.size());
        return true;
    };
    std::string match;
    if (verb(planner_test::kHoldCue, match)) {
        control.Hold(match);
    } else if (verb(planner_test::kReleaseCue, match)) {
        control.Release(match);
    } else if (verb(planner_test::kAwaitHeldCue, match)) {
        const std::size_t count = std::strtoul(match.c_str(), nullptr, 10);
        match = match.substr(match.find(' ') + 1);
        EXPECT_TRUE(test_support::WaitFor([&] { return control.Held(match) >= count; },
                                          std::to_string(count) + " requests of " + match + " to be held"));
    } else if (verb(planner_test::kReleaseOneCue, match) || verb(planner_test::kReleaseNewestCue, match)) {
        EXPECT_TRUE(
            test_support::WaitFor([&] { return control.Held(match) > 0; }, "a request of " + match + " to be held"));
        control.ReleaseOne(match, name.rfind(planner_test::kReleaseNewestCue, 0) == 0);
    } else {
        return false;
    }
    return true;
}

class PlannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The planner asks whether the machine is online; here it always is, whatever the
        // machine's interfaces (the test server is on loopback).
        Network_SetInterfaceSource([] {
            NetInterface eth;
            eth.name = "eth0", eth.up = true, eth.family = AF_INET, eth.address[0] = 10;
            return std::vector<NetInterface>{eth};
        });
        m_saveArea = planner_test::TempFolder("save");
        StartServer();
    }
    void TearDown() override {
        Network_SetInterfaceSource(nullptr);
        if (m_server) m_server->Stop();
    }
    void StartServer() {
        testserver::Options options;
        options.port = m_port;
        options.data = m_serverData.empty() ? (m_serverData = planner_test::TempFolder("server")) : m_serverData;
        options.teachers = m_teachers;
        options.quota = m_quota;
        options.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_logMutex);
            m_log.push_back(line);
        };
        options.requests = [this](const std::string& endpoint, const std::string& body) {
            std::lock_guard<std::mutex> lock(m_logMutex);
            m_requests.push_back(endpoint + "?" + body);
        };
        m_server = std::make_unique<testserver::Server>(options);
        // QF_TEST_REPLY_DELAY_MS=N delays each reply by up to N ms at random: a suite that passes so
        // and with QF_TEST_FRAME_SLEEP_MS assumes nothing of when a reply arrives (tests/README.md).
        if (const char* delay = std::getenv("QF_TEST_REPLY_DELAY_MS"))
            m_server->TestControl().DelayReplies(std::atoi(delay), std::random_device{}());
        std::string error;
        ASSERT_TRUE(m_server->Bind(error)) << error;
        m_port = m_server->Port();
        m_server->Start();
    }
    planner_test::Launch NewRun() {
        planner_test::Launch run;
        run.saveArea = m_saveArea;
        run.env["TIDEWELL_SERVER"] = "http://127.0.0.1:" + std::to_string(m_port);
        run.beforeFork = [this] {
            m_wasListening = m_server->Listening();
            if (m_wasListening) m_server->StopListening();
        };
        run.afterFork = [this] {
            std::string error;
            if (m_wasListening) {
                EXPECT_TRUE(RestartOnItsPort(*m_server, error)) << error;
            }
        };
        run.otherCues = [this](const std::string& name) { return RunHoldCue(m_server->TestControl(), name); };
        return run;
    }
    // Runs the planner until the sign-in room shows, runs `body` there once, and ends it once the
    // replies to the requests made so far have been handled. `seconds` only ends a hang; a run over
    // very large files under the sanitizers needs more.
    planner_test::Result InSignInRoom(std::function<void(planner_test::Probe&)> body,
                                      planner_test::Launch run = planner_test::Launch(), int seconds = 300) {
        if (run.saveArea.empty()) run = NewRun();
        run.hook = planner_test::OnceInSignInRoom(std::move(body));
        return planner_test::RunPlanner(run, seconds);
    }
    // A run on the box fonts, whose glyphs have fixed metrics (see BoxFonts).
    planner_test::Launch BoxFontRun() {
        planner_test::Launch run = NewRun();
        run.dataFile = planner_test::TestDataFile(planner_test::BoxFonts());
        return run;
    }
    planner_test::Result InBoxFonts(std::function<void(planner_test::Probe&)> body) {
        return InSignInRoom(std::move(body), BoxFontRun());
    }
    // An account made on the server, as the planner's registration makes it.
    void ServerAccount(const char* email, const char* password) {
        ASSERT_EQ(m_server
                      ->Post("/php/login.php", std::string("action=new&argument0=") + email + "&argument1=" + password +
                                                   "&key=" + app::Settings_DefaultAccessKey())
                      .body,
                  "USER CREATED");
    }
    std::vector<std::string> Log() {
        std::lock_guard<std::mutex> lock(m_logMutex);
        return m_log;
    }
    std::size_t LogCount(const std::string& action) {
        std::size_t n = 0;
        for (const std::string& line : Log())
            if (line.find(action) != std::string::npos) ++n;
        return n;
    }
    // Every form request the server took, as its endpoint, "?" and its body.
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(m_logMutex);
        return m_requests;
    }
    std::string m_saveArea, m_serverData;
    int m_port = 0;
    bool m_wasListening = false;
    std::unique_ptr<testserver::Server> m_server;
    std::vector<std::string> m_teachers; // the server's listed teachers, at its next StartServer
    testserver::Store::Quota m_quota;    // what each account may store, from its next StartServer
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
    std::vector<std::string> m_requests;
};
