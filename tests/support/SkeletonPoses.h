// Helpers of the skeleton layer's tests: skeleton JSON read (a test failure with the reader's
// message when refused), a pose part way through an animation, and the y-down setting held for a
// scope.
#pragma once

#include "Files/Sprite/Skeleton_Runtime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace test_support {

inline std::unique_ptr<SkeletonData> ReadSkeleton(const std::string& json, const SkeletonAtlas* atlas = nullptr) {
    std::string error;
    std::unique_ptr<SkeletonData> d(Skeleton_ReadJson(json.data(), json.size(), atlas, error));
    EXPECT_TRUE(d) << error;
    return d;
}

// The data's pose with the named animation (null: none, the setup pose) played on track 0 from
// its start to time, not looping; its world transform is still to be made.
inline SkeletonPose PosedAt(const SkeletonData& data, const char* animation, float time) {
    SkeletonPose pose(&data);
    if (!animation) return pose;
    const int index = data.FindAnimation(animation);
    EXPECT_GE(index, 0) << animation;
    if (index < 0) return pose;
    SkeletonStateData stateData(&data);
    SkeletonAnimState state(&stateData);
    state.SetAnimation(0, &data.animations[std::size_t(index)], false);
    state.Update(time);
    state.Apply(pose);
    return pose;
}

// Sets the y-down convention for its lifetime and puts back what was set before.
class YDown {
public:
    explicit YDown(bool on) : was_(Skeleton_YDown()) { Skeleton_SetYDown(on); }
    ~YDown() { Skeleton_SetYDown(was_); }
    YDown(const YDown&) = delete;
    YDown& operator=(const YDown&) = delete;

private:
    bool was_;
};

} // namespace test_support
