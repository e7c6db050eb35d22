// The skeleton state that an instance keeps while its sprite is a skeleton sprite, the one it
// keeps for a skeleton mask, and the collision tests that take their bounds.
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Sprites.h"
#include "Files/Object/RTree.h"
#include "Files/Option/Options.h"
#include "Files/Sprite/Skeleton_Instance.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

namespace {
// Null covers three cases alike: a negative index, an index with no sprite, and a sprite of
// another kind. Callers below read null simply as "not a skeleton".
const CSkeletonSprite* SkeletonOf(std::int32_t sprite) {
    const CSprite* s = sprite >= 0 ? Sprite_Data(sprite) : nullptr;
    return s && s->kind == kSpriteSkeleton ? s->skeleton : nullptr;
}
} // namespace

bool CInstance::HasSpriteSkeleton() const {
    return SkeletonOf(sprite_index) != nullptr;
}

// The state is made on first request and then kept. An existing one is returned without being
// compared with sprite_index, unlike the check in GetMaskSkeleton; a new one is made only after
// the old was dropped.
CSkeletonInstance* CInstance::GetSkeletonAnimation() {
    if (!m_pSkeletonAnimation)
        if (const CSkeletonSprite* s = SkeletonOf(sprite_index)) m_pSkeletonAnimation = new CSkeletonInstance(s);
    return m_pSkeletonAnimation;
}

void CInstance::DropSkeletonAnimation() {
    delete m_pSkeletonAnimation;
    // GetSkeletonAnimation takes a null pointer as the sign to build, and a second drop then
    // deletes nothing.
    m_pSkeletonAnimation = nullptr;
}

void CInstance::CopySkeletonAnimationFrom(const CInstance* source) {
    DropSkeletonAnimation();
    // With nothing to copy, or a sprite here that is no skeleton, the instance is left without a
    // state; GetSkeletonAnimation can still build a fresh one later.
    if (!source->m_pSkeletonAnimation || !SkeletonOf(sprite_index)) return;
    m_pSkeletonAnimation = new CSkeletonInstance(nullptr);
    m_pSkeletonAnimation->CopyFrom(*source->m_pSkeletonAnimation);
}

// ---------------------------------------------------------------------------------------------
// Collision by skeleton bounds

namespace {
// The skeleton data of a sprite whose collision kind is 3; none otherwise.
const CSkeletonSprite* SkeletonMaskOf(std::int32_t sprite) {
    // The collision kind decides first, so a skeleton sprite set to collide in another way gives
    // no mask skeleton.
    if (sprite < 0 || g_InstanceSprites.collisionKind(sprite) != kCollisionSkeleton) return nullptr;
    return SkeletonOf(sprite);
}

// Reading the pose can use up the pending frame step. With image_index 2 and a pending 0.5, the
// first call poses at 2.5 and the next at 2, so take it once per test and pass the result on.
SkeletonPoseArgs PoseOf(CInstance* i) {
    SkeletonPoseArgs p;
    p.frame = i->GetSkeletonFrame(true);
    p.x = i->x, p.y = i->y, p.xscale = i->image_xscale, p.yscale = i->image_yscale, p.angle = i->image_angle;
    return p;
}
} // namespace

void CInstance::DropMaskSkeleton() {
    delete m_pMaskSkeleton;
    m_pMaskSkeleton = nullptr;
}

// A mask, when set, decides alone and the sprite is not consulted. True speaks of the collision
// kind and does not promise a state: GetCollisionSkeleton may still return null.
bool CInstance::UsesSkeletonCollision() {
    if (mask_index >= 0) return g_InstanceSprites.collisionKind(mask_index) == kCollisionSkeleton;
    return HasSpriteSkeleton() && g_InstanceSprites.collisionKind(sprite_index) == kCollisionSkeleton;
}

CSkeletonInstance* CInstance::GetMaskSkeleton() {
    const CSkeletonSprite* wanted = mask_index >= 0 ? SkeletonMaskOf(mask_index) : nullptr;
    // A state made from other skeleton data than the mask's now is stale.
    bool changed = false;
    // The skeleton data is compared, not the mask's index, so a change between two sprites sharing
    // the same data keeps the state. Clearing mask_index makes wanted null and drops it.
    if (m_pMaskSkeleton && (!wanted || m_pMaskSkeleton->data != wanted->data.get())) {
        DropMaskSkeleton();
        changed = true;
    }
    if (!m_pMaskSkeleton && wanted && wanted->data) {
        m_pMaskSkeleton = new CSkeletonInstance(wanted);
        changed = true;
    }
    if (changed) {
        // The box was taken from the previous mask. UpdateCollisionBounds reads this flag straight
        // after calling here and so recomputes.
        m_instanceFlags |= kInstanceBBoxDirty;
        Instance_MarkBBoxDirty(this);
    }
    return m_pMaskSkeleton;
}

CSkeletonInstance* CInstance::GetCollisionSkeleton() {
    // A set mask without a usable skeleton gives null; there is no falling back to the sprite's
    // own skeleton.
    if (mask_index >= 0) return GetMaskSkeleton();
    if (sprite_index < 0 || g_InstanceSprites.collisionKind(sprite_index) != kCollisionSkeleton) return nullptr;
    return GetSkeletonAnimation();
}

float CInstance::GetSkeletonFrame(bool consume) {
    // A skeleton mask is held at frame 0. Returning here also leaves the pending step unspent,
    // even when consume is set.
    if (mask_index >= 0 && g_InstanceSprites.collisionKind(mask_index) == kCollisionSkeleton) return 0;
    const float frame = image_index + (consume ? m_pendingFrameDelta : 0);
    if (consume) m_pendingFrameDelta = 0;
    return frame;
}

void CInstance::UpdateCollisionBounds(bool updateIndex) {
    // This comes before the flag test because it may set the flag itself.
    GetMaskSkeleton();
    // A clear flag is not enough for a skeleton, whose pose can change while the instance stands
    // still. UpdatePose is asked then, and the box is kept when it returns false.
    if (!(m_instanceFlags & kInstanceBBoxDirty)) {
        if (!UsesSkeletonCollision()) return;
        CSkeletonInstance* s = GetCollisionSkeleton();
        if (!s) return;
        // The drawing instance's events and sprite go with the sprite's own skeleton only.
        const bool own = !m_pMaskSkeleton;
        SkeletonDrawScope scope(own ? this : nullptr);
        if (!s->UpdatePose(GetSkeletonFrame(own), image_xscale, image_yscale, image_angle, nullptr,
                           own ? Sprite_Data(sprite_index) : nullptr))
            return;
    }
    ComputeBoundingBox(updateIndex);
}

// The result tells whether a skeleton decides the bounds, and found whether it gave a box. On
// false, neither found nor the bounds are written.
bool CInstance::SkeletonBoundingBox(bool* found) {
    CSkeletonInstance* mask = GetMaskSkeleton();
    CSkeletonInstance* own = nullptr;
    if (!mask && mask_index < 0 && sprite_index >= 0 &&
        g_InstanceSprites.collisionKind(sprite_index) == kCollisionSkeleton)
        own = GetSkeletonAnimation();
    CSkeletonInstance* s = mask ? mask : own;
    if (!s) return false;
    SkeletonPoseArgs p;
    p.frame = mask ? 0.0f : GetSkeletonFrame(true);
    p.x = x, p.y = y, p.xscale = image_xscale, p.yscale = image_yscale, p.angle = image_angle;
    float box[4];
    {
        SkeletonDrawScope scope(mask ? nullptr : this);
        *found = s->GetBoundingBox(box, p);
    }
    if (*found) {
        bbox_left = box[0], bbox_top = box[1], bbox_right = box[2], bbox_bottom = box[3];
        m_instanceFlags |= kInstancePreciseMask;
    } else {
        // Without a box the bounds shrink to the instance's position, so no old extent stays
        // behind.
        bbox_left = bbox_right = x;
        bbox_top = bbox_bottom = y;
        m_instanceFlags &= ~kInstancePreciseMask;
    }
    return true;
}

bool CInstance::CollideSkeletal(CInstance* other, bool precise) {
    CInstance* a = this;
    CInstance* b = other;
    // 1. Both up to date; the boxes (the far edges always with one pixel to spare)
    a->EnsureBBox();
    b->EnsureBBox();
    // Example: with a's right edge at 10 and b's left edge at 10.5, compatibility compares 10.5
    // with 11 and goes on, while the other setting finds the boxes apart. There even edges that
    // just touch count as apart.
    const float f = g_Options.collisionCompatibility ? 1.0f : -0.00001f;
    if (b->bbox_left >= a->bbox_right + f || a->bbox_left >= b->bbox_right + 1 || b->bbox_top >= a->bbox_bottom + f ||
        a->bbox_top >= b->bbox_bottom + 1)
        return false;
    // 2. The other's mask with frames
    const int otherMask = b->MaskSprite();
    SpriteCollisionBounds bounds;
    if (otherMask < 0 || !g_InstanceSprites.bounds(otherMask, &bounds) || g_InstanceSprites.frameCount(otherMask) < 1)
        return false;
    if (!precise) return true;
    CSkeletonInstance* mine = a->GetCollisionSkeleton();
    if (!mine) return false;
    // 3. Skeleton against skeleton
    if (CSkeletonInstance* theirs = b->GetCollisionSkeleton()) {
        const SkeletonPoseArgs pa = PoseOf(a), pb = PoseOf(b);
        return mine->CollideSkeleton(pa, *theirs, pb);
    }
    // 4. Skeleton against the other's precise mask, at its image index
    if (g_InstanceSprites.collisionKind(otherMask) != kCollisionPrecise) return true;
    const SkeletonPoseArgs pa = PoseOf(a);
    const float box[4] = {b->bbox_left, b->bbox_top, b->bbox_right, b->bbox_bottom};
    const int frame = b->mask_index >= 0 && g_InstanceSprites.collisionKind(b->mask_index) == kCollisionSkeleton
                          ? 0
                          : static_cast<int>(b->image_index);
    // The frame travels as its own argument, so this pose carries only place, scale and angle.
    SkeletonPoseArgs pb;
    pb.x = b->x, pb.y = b->y, pb.xscale = b->image_xscale, pb.yscale = b->image_yscale, pb.angle = b->image_angle;
    return mine->CollideSprite(pa, Sprite_Data(otherMask), box, frame, pb);
}
