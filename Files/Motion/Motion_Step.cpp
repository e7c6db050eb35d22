// The frame step's share of every instance's motion: the previous position kept before the step,
// the image animation, friction and gravity, and the move by the per-axis speeds.
#include "Files/Code/InstanceFlags.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sprite/Sprite_Services.h"

#include <cmath>

void Instance_StorePrevious(CInstance* i) {
    i->xprevious = i->x;
    i->yprevious = i->y;
}

void Instance_StepAnimation(CInstance* i) {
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

void Instance_ApplyFriction(CInstance* i) {
    // 1. Friction slows the speed towards 0 and never past it
    if (i->friction != 0) {
        const float s = i->speed > 0 ? i->speed - i->friction : i->speed + i->friction;
        if ((i->speed > 0 && s < 0) || (i->speed < 0 && s > 0)) {
            i->speed = 0;
            i->UpdateHVSpeed();
        } else if (i->speed != 0 && s != i->speed) {
            i->speed = s;
            i->UpdateHVSpeed();
        }
    }
    // 2. Gravity pulls the per-axis speeds along its direction
    if (i->gravity != 0) {
        const float g = i->gravity_direction * 3.1415927f / 180.0f;
        i->hspeed += std::cos(g) * i->gravity;
        i->vspeed -= std::sin(g) * i->gravity;
        i->UpdateSpeedAndDirection();
    }
}

void Instance_MoveBySpeed(CInstance* i) {
    i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
}
