// The sprite's share of the image animation: the sprite's frames and playback speed time the
// index, and Animation End is raised when it wraps.
#include "Files/Motion/Motion_Step.h"

#include "Files/Object/EventNumbers.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sprite/Sprite_Services.h"

void Instance_StepSpriteAnimation(CInstance* i) {
    const bool hasSprite = Sprite_Exists(i->sprite_index);
    bool perGameFrame = true;
    RunImageAnimation a{};
    a.imageIndex = i->image_index;
    a.imageSpeed = i->image_speed;
    if (hasSprite) {
        a.frameCount = Sprite_GetElementFrameCount(i->sprite_index);
        a.spriteSpeed = Sprite_GetPlaybackSpeed(i->sprite_index, &perGameFrame);
        a.speedPerSecond = !perGameFrame;
        a.gameSpeed = g_RunSpeed;
    }
    const bool ended = Instance_AdvanceImage(a, hasSprite);
    i->image_index = static_cast<float>(a.imageIndex);
    if (ended) Event_Perform(i, i, EVENT_OTHER, kOtherAnimationEnd);
}
