// Waiting for another thread, a server or a child process. The condition is polled until it
// holds; the ceiling only ends a test that would otherwise hang, so it sits far above any honest
// wait on a machine loaded many times over. A wait that reaches it fails with what it waited for.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace test_support {

constexpr std::chrono::seconds kWaitCeiling{120};

// Success once `done` answers true; a failure naming `what` when the ceiling passes first.
// `done` runs on the calling thread, so it may also drive the work (a frame step, a delivery).
::testing::AssertionResult WaitFor(const std::function<bool()>& done, const std::string& what,
                                   std::chrono::milliseconds ceiling = kWaitCeiling);

} // namespace test_support
