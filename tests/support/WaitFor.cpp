/*
 * Calls the condition in a loop, a millisecond's sleep between calls, against a deadline fixed at
 * entry.
 */
#include "support/WaitFor.h"

#include <thread>

namespace test_support {

::testing::AssertionResult WaitFor(const std::function<bool()>& done, const std::string& what,
                                   std::chrono::milliseconds ceiling) {
    const auto end = std::chrono::steady_clock::now() + ceiling;
    while (!done()) {
        // Read only after `done` has answered false, so a condition that already holds succeeds
        // even with a ceiling of zero.
        if (std::chrono::steady_clock::now() > end)
            return ::testing::AssertionFailure()
                   << "gave up after " << std::chrono::duration_cast<std::chrono::seconds>(ceiling).count()
                   << " s waiting for " << what;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::testing::AssertionSuccess();
}

} // namespace test_support
