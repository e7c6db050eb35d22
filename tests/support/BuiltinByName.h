// A built-in called by its registered name, as a script would reach it: the fixtures of the drawing,
// text and sprite areas register their families first and release the arguments as they need.
#pragma once

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace test_support {

// The result of the first registered built-in of that name; undefined and a test failure when no
// built-in has it. The arguments stay the caller's; self and other are the calling instances.
inline RValue CallBuiltinByName(const char* name, std::vector<RValue>& args, CInstance* self = nullptr,
                                CInstance* other = nullptr) {
    for (int i = 0; i < Function_Count(); ++i) {
        const char* n = nullptr;
        BuiltinFunction f = nullptr;
        int argc = 0;
        Function_GetEntry(i, &n, &f, &argc);
        if (n && std::strcmp(n, name) == 0) {
            RValue result;
            result.InitUndefined();
            f(result, self, other, int(args.size()), args.data());
            return result;
        }
    }
    ADD_FAILURE() << name << " is not registered";
    RValue none;
    none.InitUndefined();
    return none;
}

} // namespace test_support
