// What the widget tests share: the setup words of a table row, and a planner run in box fonts on
// the scripts' test clock, played by a gesture driver.
#pragma once

#include "GestureDriver.h"
#include "InputScene.h"
#include "PlannerFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace planner_test {
// Whether the row's setup words hold `word`.
inline bool HasWord(const std::string& setup, const char* word) {
    return (" " + setup + " ").find(std::string(" ") + word + " ") != std::string::npos;
}
// The "question" action: a question window opened mid-row (a dialog over a gesture under way);
// the next row's set-up closes it. Call after the driver's scene is set.
inline void AddQuestionAction(GestureDriver& driver) {
    auto dialog = std::make_shared<V>(-4);
    driver.actions["question"] = [dialog](const qf::Ctx& c) { *dialog = Create(c, app::ob_window_question); };
    auto scene = driver.scene;
    driver.scene = [scene, dialog](const qf::Ctx& c, const std::string& setup, Roles& roles) {
        if (app::bi::instance_exists(c, *dialog).truthy()) app::bi::instance_destroy(c, *dialog);
        return scene ? scene(c, setup, roles) : std::vector<V>{};
    };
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
    // The frames played in such a run, into `r`: a run that did not end well, gave up waiting or
    // met a script error fails the test (the first of them fatally).
    void PlayClean(std::shared_ptr<planner_test::GestureDriver> driver, std::vector<planner_test::Frame>& frames,
                   planner_test::Result& r) {
        planner_test::Launch run = Run(driver);
        run.hook = planner_test::PlayFrames(frames);
        r = planner_test::RunPlanner(run);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
        EXPECT_EQ(r.Count("script error"), 0u) << r.First("script error");
    }
};
