// The error form's buttons over a scripted way of showing it: Copy hands the text on and shows
// the form again, Clear blanks it (a later Copy hands nothing on), Abort and Ignore end it.
#include "Host/Dialog/SystemDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(HostErrorForm, CopyAndClearShowTheFormAgainUntilAbortOrIgnore) {
    using namespace Host;
    struct Case {
        const char* name;
        bool canIgnore;
        std::vector<int> presses;
        int result;
        std::vector<std::string> shown, copied;
    };
    const Case cases[] = {
        {"abort at once", false, {kErrorFormAbort}, 1, {"boom"}, {}},
        {"ignore when offered", true, {kErrorFormIgnore}, 0, {"boom"}, {}},
        {"copy, then abort", true, {kErrorFormCopy, kErrorFormAbort}, 1, {"boom", "boom"}, {"boom"}},
        {"clear, then copy hands nothing on",
         true,
         {kErrorFormCopy, kErrorFormClear, kErrorFormCopy, kErrorFormIgnore},
         0,
         {"boom", "boom", " ", " "},
         {"boom"}},
        {"no form", true, {-1}, -1, {"boom"}, {}},
    };
    for (const Case& c : cases) {
        std::size_t next = 0;
        std::vector<std::string> shown, copied;
        const int result = ErrorForm_Run(
            "boom", c.canIgnore,
            [&](const std::string& text, bool canIgnore) {
                EXPECT_EQ(canIgnore, c.canIgnore) << c.name;
                shown.push_back(text);
                return next < c.presses.size() ? c.presses[next++] : kErrorFormAbort;
            },
            [&](const std::string& text) { copied.push_back(text); });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(copied, c.copied) << c.name;
    }
}

} // namespace
