// Counts the calls of one registered built-in while the counter lives: its row in the function
// table is pointed at a counting stand-in that passes every call on to the registered function,
// and pointed back when the counter goes. One counter at a time.
#pragma once

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

#include <cstring>
#include <string>

namespace test_support {

class BuiltinCount {
public:
    explicit BuiltinCount(const char* name) : m_name(name) {
        for (int i = 0; i < Function_Count(); ++i) {
            const char* n = nullptr;
            BuiltinFunction f = nullptr;
            int argc = 0;
            Function_GetEntry(i, &n, &f, &argc);
            if (n && std::strcmp(n, name) == 0) {
                Original() = f;
                break;
            }
        }
        Calls() = 0;
        if (Original()) Function_ReplaceCallback(m_name.c_str(), &Counted);
    }
    ~BuiltinCount() {
        if (Original()) Function_ReplaceCallback(m_name.c_str(), Original());
        Original() = nullptr;
    }
    BuiltinCount(const BuiltinCount&) = delete;
    BuiltinCount& operator=(const BuiltinCount&) = delete;

    // False when no built-in has the name (nothing is counted then).
    bool Found() const { return Original() != nullptr; }
    long Count() const { return Calls(); }
    void Reset() { Calls() = 0; }

private:
    static BuiltinFunction& Original() {
        static BuiltinFunction original = nullptr;
        return original;
    }
    static long& Calls() {
        static long calls = 0;
        return calls;
    }
    static void Counted(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
        ++Calls();
        Original()(result, self, other, argc, args);
    }
    std::string m_name;
};

} // namespace test_support
