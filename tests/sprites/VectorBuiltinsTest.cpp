// The anti-aliasing built-ins of the two vector kinds: levels clamped to 0..1, switches taking
// any truthy value, and each kind's settings its own.
#include "Files/Function/Function_Graphics.h"
#include "Files/Sprite/Vector_Data.h"
#include "support/BuiltinFixture.h"

namespace {

class VectorBuiltins : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Function_Graphics_Register();
    }
    void TearDown() override {
        Vector_AntiAliasing(1) = {};
        Vector_AntiAliasing(3) = {};
        BuiltinFixture::TearDown();
    }
};

TEST_F(VectorBuiltins, LevelsClampAndSwitchesFollowTheirKind) {
    struct Row {
        const char* prefix;
        int kind, other;
    };
    const Row rows[] = {{"swf", 1, 3}, {"svg", 3, 1}};
    for (const Row& r : rows) {
        const std::string set = std::string("draw_set_") + r.prefix + "_aa_level";
        const std::string get = std::string("draw_get_") + r.prefix + "_aa_level";
        EXPECT_EQ(CallNum(get.c_str()), 1) << r.prefix << ": the default";
        const double levels[][2] = {{3, 1}, {-2, 0}, {0.25, 0.25}};
        for (const auto& level : levels) {
            Call(set.c_str(), {Num(level[0])});
            EXPECT_EQ(CallNum(get.c_str()), level[1]) << r.prefix << " " << level[0];
        }
        EXPECT_EQ(Vector_AntiAliasing(r.other).level, 1) << r.prefix << ": the other kind's level";
        Call((std::string("draw_enable_") + r.prefix + "_aa").c_str(), {Num(2)});
        EXPECT_TRUE(Vector_AntiAliasing(r.kind).on) << r.prefix;
        EXPECT_FALSE(Vector_AntiAliasing(r.other).on) << r.prefix;
        Vector_AntiAliasing(r.kind) = {};
    }
}

} // namespace
