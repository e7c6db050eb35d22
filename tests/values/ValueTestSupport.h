// Fixture for value tests: records what reaches the output console (error and warning lines).
#pragma once

#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

using test_support::TestConsole;

class ValueTest : public ::testing::Test {
protected:
    test_support::MainThreadMark mainThread; // values are made where the runner makes them
    TestConsole console;
    test_support::ConsoleRedirect consoles;
    std::vector<RValue*> owned;

    void SetUp() override {
        consoles.To(g_OutputConsole, &console);
        g_ErrorSuppress = false;
        g_ErrorRaised = false;
    }
    void TearDown() override {
        for (RValue* v : owned) {
            v->Release();
            delete v;
        }
        consoles.Restore();
    }
    // Error lines reported since the last call, without the "ERROR!!! :: " prefix.
    std::vector<std::string> Errors() { return test_support::TakeErrorLines(console.text); }
    std::string OneError() { return test_support::TakeOneErrorLine(console.text); }
    // Values that the fixture releases at the end of the test.
    RValue& Str(const char* text) {
        RValue* v = new RValue;
        v->InitUndefined();
        v->SetString(text);
        owned.push_back(v);
        return *v;
    }
};

inline RValue Num(double d) {
    RValue v;
    v.InitNumber(d);
    return v;
}
inline RValue I32(std::int32_t n) {
    RValue v;
    v.InitInt32(n);
    return v;
}
inline RValue I64(std::int64_t n) {
    RValue v;
    v.InitInt64(n);
    return v;
}
inline RValue Bool(bool b) {
    RValue v;
    v.InitBool(b);
    return v;
}
inline RValue Undef() {
    RValue v;
    v.InitUndefined();
    return v;
}
inline RValue Unset() {
    RValue v;
    v.InitUnset();
    return v;
}
inline RValue Ref(std::uint32_t type, std::int32_t index) {
    RValue v;
    v.InitRef(type, index);
    return v;
}
inline RValue Ptr(void* p) {
    RValue v;
    v.InitPtr(p);
    return v;
}
inline std::int32_t Count(const RValue& v) {
    return v.pString ? v.pString->count : -1;
}
