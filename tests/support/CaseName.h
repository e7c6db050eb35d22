// The name a table's case gives its test: the letters and digits of the case's `name` (GoogleTest
// takes no other characters in a test's name).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace test_support {

template <class Case> std::string CaseTestName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

} // namespace test_support
