// Calls a drawing built-in by its registered name with number arguments (the registrar runs once
// per test program).
#pragma once

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Sprite/Sprite_Services.h"
#include "support/BuiltinByName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

inline RValue DrawCallValues(const char* name, std::vector<RValue> args) {
    static bool registered = false;
    if (!registered) {
        Function_Graphics_Register();
        Function_SpriteResource_Register();
        registered = true;
    }
    return test_support::CallBuiltinByName(name, args);
}

inline RValue DrawCall(const char* name, std::vector<double> numbers) {
    std::vector<RValue> args(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) args[i].InitNumber(numbers[i]);
    return DrawCallValues(name, args);
}
