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
    if (i->m_pPathTimeline) i->m_pPathTimeline->pathPositionPrevious = i->m_pPathTimeline->pathPosition;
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
    i->ApplyFriction();
}

bool Instance_HasPath(CInstance* i) {
    return i->m_pPathTimeline && i->m_pPathTimeline->pathIndex >= 0;
}

bool Instance_StepPath(CInstance* i) {
    return i->StepPath();
}

void Instance_MoveBySpeed(CInstance* i) {
    i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
}
