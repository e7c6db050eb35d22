// The running test's name as a file name: suite and test joined by "_", with the "/" of
// parameterised names replaced, for the pictures a failing pixel test leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace test_support {

inline std::string CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string n = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : n)
        if (c == '/') c = '_';
    return n;
}

} // namespace test_support
