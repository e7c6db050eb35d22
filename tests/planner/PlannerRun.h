// Runs the planner (the runner with the planner's compiled code and data file) in a forked child
// process, with its own save area and settings, and a hook that runs at the start of every step.
// The hook sees the planner from inside; what it finds goes to a probe file the test reads after.
#pragma once

#include "app/Planner.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace planner_test {
using qf::V;

struct Probe {
    // Writes one "key=value" line (values with line ends are written escaped as \n).
    void Put(const std::string& key, const std::string& value);
    void Put(const std::string& key, const V& value);
    std::string path;
};

struct Launch {
    std::string saveArea;                   // XDG_DATA_HOME of the child
    std::map<std::string, std::string> env; // more variables (TIDEWELL_SERVER ...)
    int maxSteps = 600;                     // the game ends after this many steps at the latest
    // Called at every step with the step number (from 1); returning true ends the game.
    std::function<bool(int step, Probe& probe)> hook;
    std::vector<std::string> args; // more command-line options
    // Run in this process around the fork. A child forked while another thread of this process holds
    // an allocator lock would wait on it for ever, so the fixture stops its server's threads here.
    std::function<void()> beforeFork, afterFork;
    // When set, the child is killed with SIGKILL `killAfterMs` after its probe first holds a line
    // of this key (a run that never writes it ends as usual).
    std::string killAfterKey;
    int killAfterMs = 0;
};

struct Result {
    int exitCode = -1;
    std::multimap<std::string, std::string> probe;
    std::string output; // the child's standard output and error
    std::string First(const std::string& key) const;
    std::size_t Count(const std::string& key) const { return probe.count(key); }
};

// Runs the planner to its end (or kills it after `seconds`).
Result RunPlanner(const Launch& run, int seconds = 60);

// The controller instance, as the context hooks call scripts in.
qf::Ctx Controller();
// A fresh folder under the system's temporary folder.
std::string TempFolder(const std::string& name);
// A file of the child's save area ("<saveArea>/Tidewell/<name>").
std::string SaveFile(const std::string& saveArea, const std::string& name);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

} // namespace planner_test
