// The frame step's share of every instance's motion: the previous position kept before the step,
// the image animation, friction and gravity, the path and the move by the per-axis speeds. What
// an instance with nothing to do costs is a test of its own fields, inline, so that the frame's
// walks over many still instances read little more than each one's first cache lines.
#pragma once

#include "Files/Object/Instance.h"

#include <bit>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Keeps the position and the path position of the step before.
inline void Instance_StorePrevious(CInstance* i) {
    i->xprevious = i->x;
    i->yprevious = i->y;
    if (i->m_hasPathTimeline) i->m_pPathTimeline->pathPositionPrevious = i->m_pPathTimeline->pathPosition;
}

// Steps the image animation. A negative sprite index names no sprite: the index only moves by
// the speed (in double precision, as the sprite's timing is). With a sprite index the sprite
// times it and Animation End is raised when the index wraps.
void Instance_StepSpriteAnimation(CInstance* i);
// Moves the head in the sprite's frame sequence: the loop mode applied, the image index from the
// sprite-frames track, the message keys crossed kept for the sprite broadcast (not when quiet) and
// Animation End raised when the head wrapped. Nothing for a sprite without a sequence.
void Instance_SetSequenceFrame(CInstance* i, float head, bool quiet);
inline void Instance_StepAnimation(CInstance* i) {
    if (i->sprite_index >= 0) {
        Instance_StepSpriteAnimation(i);
        return;
    }
    i->image_index = static_cast<float>(static_cast<double>(i->image_index) + static_cast<double>(i->image_speed));
}

inline bool Instance_HasPath(const CInstance* i) {
    return i->m_hasPathTimeline && i->m_pPathTimeline->pathIndex >= 0;
}

// Friction and gravity change nothing while both are 0 (either sign): the test is that of
// friction != 0 || gravity != 0 on the bits, without the compares' unordered cases.
inline void Instance_ApplyFriction(CInstance* i) {
    if ((std::bit_cast<std::uint32_t>(i->friction) | std::bit_cast<std::uint32_t>(i->gravity)) & 0x7FFFFFFFu)
        i->ApplyFriction();
}

// One step along the path: true when an end was reached with a non-zero speed. An instance that
// never had a path has no path record.
inline bool Instance_StepPath(CInstance* i) {
    return i->m_hasPathTimeline && i->StepPath();
}

// The move by the per-axis speeds. SetPosition keeps an unmoved instance's box and its place in
// the queues, so an instance that stays where it is is left alone here. Both axes are added and
// compared at once where the vector unit is there (x and y, and the two speeds, lie side by side:
// asserted in Instance.cpp): the same single-precision sums, and "not equal" there is C++'s !=
// (true when either side is a NaN).
inline void Instance_MoveBySpeed(CInstance* i) {
#if defined(__SSE2__)
    const __m128 at = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&i->x)));
    const __m128 by = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&i->hspeed)));
    const __m128 to = _mm_add_ps(at, by);
    if ((_mm_movemask_ps(_mm_cmpneq_ps(to, at)) & 3) || i->HasSpriteSkeleton())
        i->SetPosition(_mm_cvtss_f32(to), _mm_cvtss_f32(_mm_shuffle_ps(to, to, 1)));
#else
    const float nx = i->x + i->hspeed, ny = i->y + i->vspeed;
    if (nx != i->x || ny != i->y || i->HasSpriteSkeleton()) i->SetPosition(nx, ny);
#endif
}
