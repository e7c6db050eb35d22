// The planner's benchmarks that run it in a window against a test server of their own: the server
// on a free port (two runs of the rows at once, callgrind's of each room, do not meet) with an
// account made on it, and the run of the planner in a window of an X server against it.
#pragma once

#include "planner/PlannerRun.h"

#include "app/server/Settings.h"
#include "tools/testserver/Server.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace planner_test {

// The server, its data in the temporary folder `folder`, with the account `email` made on it
// unless `email` is null; null, and the row skipped, when it cannot listen.
inline std::unique_ptr<testserver::Server> StartBenchServer(benchmark::State& state, const char* folder,
                                                            const char* email, const char* password) {
    testserver::Options options;
    options.data = TempFolder(folder);
    options.port = 0;
    auto server = std::make_unique<testserver::Server>(options);
    std::string error;
    if (!server->Bind(error)) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    server->Start();
    if (email)
        server->Post("/php/login.php", std::string("action=new&argument0=") + email + "&argument1=" + password +
                                           "&key=" + app::Settings_DefaultAccessKey());
    return server;
}

// A run of the planner in a window on `display` against the server, its save area the temporary
// folder `save`, with no limit of steps (the hook ends it).
inline Launch WindowRun(const std::string& display, testserver::Server& server, const char* save) {
    Launch run;
    run.saveArea = TempFolder(save);
    run.env = {{"SDL_VIDEODRIVER", "x11"},
               {"DISPLAY", display},
               {"TIDEWELL_SERVER", "http://127.0.0.1:" + std::to_string(server.Port())}};
    run.maxSteps = 1 << 30;
    // The server's threads stand still over the fork (a child forked while one of them holds an
    // allocator lock would wait on it for ever).
    run.beforeFork = [&server] { server.StopListening(); };
    run.afterFork = [&server] {
        std::string again;
        server.Restart(again);
    };
    return run;
}

} // namespace planner_test
