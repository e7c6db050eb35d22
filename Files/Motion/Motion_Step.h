// The frame step's share of every instance's motion: the previous position kept before the step,
// the image animation, friction and gravity, the path and the move by the per-axis speeds. What
// an instance with nothing to do costs is a test of its own fields, inline, so that the frame's
// walks over many still instances read little more than each one's first cache lines.
#pragma once

#include "Files/Object/Instance.h"

// Keeps the position and the path position of the step before.
inline void Instance_StorePrevious(CInstance* i) {
    i->xprevious = i->x;
    i->yprevious = i->y;
    if (PathAndTimeline* p = i->m_pPathTimeline) p->pathPositionPrevious = p->pathPosition;
}

// Steps the image animation. A negative sprite index names no sprite: the index only moves by
// the speed (in double precision, as the sprite's timing is). With a sprite index the sprite
// times it and Animation End is raised when the index wraps.
void Instance_StepSpriteAnimation(CInstance* i);
inline void Instance_StepAnimation(CInstance* i) {
    if (i->sprite_index >= 0) {
        Instance_StepSpriteAnimation(i);
        return;
    }
    i->image_index = static_cast<float>(static_cast<double>(i->image_index) + static_cast<double>(i->image_speed));
}

inline bool Instance_HasPath(const CInstance* i) {
    return i->m_pPathTimeline && i->m_pPathTimeline->pathIndex >= 0;
}

// Friction and gravity change nothing while both are 0.
inline void Instance_ApplyFriction(CInstance* i) {
    if (i->friction != 0 || i->gravity != 0) i->ApplyFriction();
}

// One step along the path: true when an end was reached with a non-zero speed. An instance that
// never had a path has no path record.
inline bool Instance_StepPath(CInstance* i) {
    return i->m_pPathTimeline && i->StepPath();
}

// The move by the per-axis speeds. SetPosition keeps an unmoved instance's box and its place in
// the queues, so an instance that stays where it is is left alone here.
inline void Instance_MoveBySpeed(CInstance* i) {
    const float nx = i->x + i->hspeed, ny = i->y + i->vspeed;
    if (nx != i->x || ny != i->y || i->HasSpriteSkeleton()) i->SetPosition(nx, ny);
}
