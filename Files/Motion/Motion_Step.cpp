// The sprite's share of the image animation: the sprite's frames and playback speed time the
// index, or the sprite's own frame sequence times it, and Animation End is raised when it wraps.
#include "Files/Motion/Motion_Step.h"

#include "Files/Code/RValue.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Sprite_Services.h"

#include <algorithm>
#include <cmath>

void Instance_SetSequenceFrame(CInstance* i, float head, bool quiet) {
    CSequence* sequence = Sprite_GetFrameSequence(i->sprite_index);
    if (!sequence) return;
    const float from = i->m_sequenceHead;
    i->m_sequencePreviousHead = from;
    i->m_sequenceHead = head;
    // Messages speak for the instance's element; a quiet move (the head put back under the image
    // index a script set) and a sequence that stands still cross none.
    const bool collect = !quiet && sequence->playbackSpeed != 0;
    const SpriteMessageSource source{collect ? Layer_InstanceElementId(Run_Room, i) : -1, double(g_RunSpeed),
                                     i->image_speed};
    int frame = -1;
    const bool wrapped = SpriteSequence_MoveHead(sequence, from, &i->m_sequenceHead, &i->m_sequenceDirection, &frame,
                                                 collect ? &source : nullptr);
    if (frame >= 0) i->image_index = static_cast<float>(frame);
    if (wrapped) Event_Perform(i, i, EVENT_OTHER, kOtherAnimationEnd);
}

namespace {
// The image animation of a sprite whose frames its sequence times. An image index that a script
// moved away from the frame at the head first brings the head to that frame's key (quietly), then
// the head advances by the image speed times the sequence's speed.
void StepSequenceAnimation(CInstance* i, CSequence* sequence) {
    CSequenceBaseTrack* track = Sequence_SpriteFramesTrack(sequence);
    const int keys = Track_GetKeyCount(track);
    const int frames = Sprite_GetElementFrameCount(i->sprite_index);
    if (keys > 0 && frames > 0 &&
        std::fabs(double(i->image_index) - Track_FrameAtPosition(track, i->m_sequenceHead, sequence->length)) >
            g_CompareEpsilon) {
        double whole = 0;
        double fraction = std::modf(double(i->image_index) / frames, &whole);
        if (fraction < 0) fraction += 1;
        const double at = fraction * keys;
        int k = int(std::floor(at));
        if (std::ceil(at) - at <= g_CompareEpsilon) k = int(std::ceil(at));
        k = std::clamp(k, 0, keys - 1);
        const std::vector<SequenceKeyframe>& store = Track_GetRootKeyframeStore(track);
        const SequenceKeyframe& key = store[std::size_t(k)];
        const double within = std::max(0.0, at - k);
        Instance_SetSequenceFrame(i, static_cast<float>(key.start + within * Track_KeyLength(store, k)), true);
    }
    double step = sequence->playbackSpeed;
    if (sequence->playbackSpeedType == kSequenceSpeedPerSecond) step = g_RunSpeed != 0 ? step / g_RunSpeed : 0;
    Instance_SetSequenceFrame(
        i, static_cast<float>(i->m_sequenceHead + double(i->image_speed) * i->m_sequenceDirection * step), false);
}
} // namespace

void Instance_StepSpriteAnimation(CInstance* i) {
    if (CSequence* sequence = Sprite_GetFrameSequence(i->sprite_index)) return StepSequenceAnimation(i, sequence);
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
