// What the widget tests share: the setup words of a table row, and a planner run in box fonts on
// the scripts' test clock, played by a gesture driver.
#pragma once

#include "GestureDriver.h"
#include "PlannerFixture.h"

#include <memory>
#include <string>

namespace planner_test {
// Whether the row's setup words hold `word`.
inline bool HasWord(const std::string& setup, const char* word) {
    return (" " + setup + " ").find(std::string(" ") + word + " ") != std::string::npos;
}
} // namespace planner_test

class WidgetTest : public PlannerTest {
protected:
    // A run in the time zone `zone` (the process's own when empty).
    planner_test::Launch Run(std::shared_ptr<planner_test::GestureDriver> driver, const std::string& zone = "") {
        planner_test::Launch run = BoxFontRun();
        run.clockSeconds = 1767225600;
        if (!zone.empty()) run.env["TZ"] = zone;
        run.hook = driver->Hook();
        return run;
    }
};
