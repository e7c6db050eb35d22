// A recording receiver of user events for the planner's tests: a compiled handler of the test's
// own, added after the planner's rows in the child, and a data file in which chosen objects' user
// events run it. Each run appends "<instance id>:<user event>" to Recorded().
#pragma once

#include "PlannerRun.h"

#include <string>
#include <utility>
#include <vector>

namespace planner_test {

// The user events recorded so far in this (child) process, space-separated, oldest first.
std::string& Recorded();
// Adds the recorder's row to the installed compiled code; for Launch::inChild.
void InstallRecorder();
// The box-font test data file in which user events `events` of each named object run the recorder
// (replacing the planner's own handlers of those events).
using RecordedEvents = std::vector<std::pair<std::string, std::vector<int>>>;
std::string RecordingDataFile(const RecordedEvents& handlers);

} // namespace planner_test
