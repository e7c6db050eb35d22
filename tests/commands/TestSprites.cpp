#include "TestSprites.h"

#include "support/SpriteTestSupport.h"

#include <gtest/gtest.h>

void TestSprites_Install() {
    using test_support::TestSprite;
    test_support::SetTestSprites({
        TestSprite{16, 16, 0, 0, 15, 15, 0, 0}, // kSprite16
        TestSprite{16, 16, 0, 0, 15, 15, 8, 8}, // kSprite16Centre
        TestSprite{32, 8, 0, 0, 31, 7, 0, 0},   // kSprite32x8
    });
}

namespace {
// The tests without a fixture of their own see the sprites from the start.
struct TestSpritesEnvironment : ::testing::Environment {
    void SetUp() override { TestSprites_Install(); }
};
[[maybe_unused]] ::testing::Environment* const s_environment =
    ::testing::AddGlobalTestEnvironment(new TestSpritesEnvironment);
} // namespace
