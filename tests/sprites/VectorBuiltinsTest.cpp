// The anti-aliasing built-ins of the two vector kinds: levels clamped to 0..1, switches taking
// any truthy value, and each kind's settings its own.
#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Sprite/Vector_Data.h"

#include <gtest/gtest.h>

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// A result that is not a real number comes back as -1, which no level clamped to 0..1 can equal,
// so a getter that sets nothing fails its comparison.
double Call(Builtin f, double argument) {
    RValue arg, result;
    arg.InitNumber(argument);
    result.InitUndefined();
    f(result, nullptr, nullptr, 1, &arg);
    return result.Kind() == VALUE_REAL ? result.val : -1;
}

struct VectorBuiltins : ::testing::Test {
    // The settings are shared state that outlives a test, so both kinds go back to their defaults
    // here.
    void TearDown() override {
        Vector_AntiAliasing(1) = {};
        Vector_AntiAliasing(3) = {};
    }
};

TEST_F(VectorBuiltins, LevelsClampAndSwitchesFollowTheirKind) {
    struct Row {
        const char* name;
        int kind, other;
        Builtin enable, set, get;
    };
    const Row rows[] = {
        {"swf", 1, 3, F_DrawEnableSwfAa, F_DrawSetSwfAaLevel, F_DrawGetSwfAaLevel},
        {"svg", 3, 1, F_DrawEnableSvgAa, F_DrawSetSvgAaLevel, F_DrawGetSvgAaLevel},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Call(r.get, 0), 1) << r.name << ": the default";
        // Pairs of the level set and the level read back; the last leaves 0.25, so a level shared
        // by both kinds would fail the check for 1 below.
        const double levels[][2] = {{3, 1}, {-2, 0}, {0.25, 0.25}};
        for (const auto& level : levels) {
            Call(r.set, level[0]);
            EXPECT_EQ(Call(r.get, 0), level[1]) << r.name << " " << level[0];
        }
        EXPECT_EQ(Vector_AntiAliasing(r.other).level, 1) << r.name << ": the other kind's level";
        Call(r.enable, 2);
        EXPECT_TRUE(Vector_AntiAliasing(r.kind).on) << r.name;
        EXPECT_FALSE(Vector_AntiAliasing(r.other).on) << r.name;
        // The next row checks this kind as its other one, expecting level 1 and off, not the 0.25
        // and on left here.
        Vector_AntiAliasing(r.kind) = {};
    }
}

} // namespace
