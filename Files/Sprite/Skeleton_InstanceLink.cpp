// The skeleton state that an instance keeps while its sprite is a skeleton sprite.
#include "Files/Object/Instance.h"
#include "Files/Sprite/Skeleton_Instance.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

namespace {
const CSkeletonSprite* SkeletonOf(std::int32_t sprite) {
    const CSprite* s = sprite >= 0 ? Sprite_Data(sprite) : nullptr;
    return s && s->kind == kSpriteSkeleton ? s->skeleton : nullptr;
}
} // namespace

bool CInstance::HasSpriteSkeleton() const {
    return SkeletonOf(sprite_index) != nullptr;
}

CSkeletonInstance* CInstance::GetSkeletonAnimation() {
    if (!m_pSkeletonAnimation)
        if (const CSkeletonSprite* s = SkeletonOf(sprite_index)) m_pSkeletonAnimation = new CSkeletonInstance(s);
    return m_pSkeletonAnimation;
}

void CInstance::DropSkeletonAnimation() {
    delete m_pSkeletonAnimation;
    m_pSkeletonAnimation = nullptr;
}

void CInstance::CopySkeletonAnimationFrom(const CInstance* source) {
    DropSkeletonAnimation();
    if (!source->m_pSkeletonAnimation || !SkeletonOf(sprite_index)) return;
    m_pSkeletonAnimation = new CSkeletonInstance(nullptr);
    m_pSkeletonAnimation->CopyFrom(*source->m_pSkeletonAnimation);
}
