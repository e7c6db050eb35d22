// The arm skeleton of SkeletonFiles.h as a sprite of the sprite table, for tests that give it to
// instances.
#pragma once

#include "support/SkeletonFiles.h"

#include "Files/Sprite/Skeleton_Sprite.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

#include <gtest/gtest.h>

#include <cstring>

namespace test_support {

// A new skeleton sprite that plays in frames; -1 (with a test failure) if the texts are refused.
inline int NewArmSkeletonSprite() {
    const int id = Sprite_New("arm_sprite");
    CSprite* s = Sprite_Data(id);
    s->kind = kSpriteSkeleton;
    s->playbackSpeedType = 1;
    s->skeleton = new CSkeletonSprite();
    const bool loaded = s->skeleton->LoadFromTexts(kSkeletonAtlas, std::strlen(kSkeletonAtlas), kSkeletonJson,
                                                   std::strlen(kSkeletonJson), nullptr);
    EXPECT_TRUE(loaded) << s->skeleton->LastError();
    return loaded ? id : -1;
}

} // namespace test_support
