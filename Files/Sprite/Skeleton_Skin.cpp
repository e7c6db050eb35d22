// The script-made skin object and its counted references.
#include "Files/Sprite/Skeleton_Skin.h"

#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Sprite/Skeleton_Instance.h"

// Wraps one heap-made skin in a collected object: the collector's freeing paths delete the skin
// and null the pointer, so a later pass deletes nothing, while retain and release pin the object
// as long as its count is above zero.
CSkeletonSkin::CSkeletonSkin(const char* name) : ZDObjectBase(0, VALUE_UNSET), skin(new SkeletonSkinData) {
    m_objectKind = OBJECT_KIND_SKELETON_SKIN;
    skin->name = name ? name : "";
    RegisterWithCollector();
}

void CSkeletonSkin::Free(bool keepSmallMap) {
    ClearWeakRefs();
    ZDObjectBase::Free(keepSmallMap);
    delete this;
}

void CSkeletonSkin::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    if (owned) delete skin;
    skin = nullptr;
    FreeDeferredBody(keepSmallMap, context);
    delete this;
}

void CSkeletonSkin::ClearWeakRefs() {
    ZDObjectBase::ClearWeakRefs();
    // Whichever of the collector's paths comes first disposes the skin.
    if (owned) delete skin;
    skin = nullptr;
}

SkeletonSkinData* SkeletonSkin_Data(CSkeletonSkin* s) {
    return s ? s->skin : nullptr;
}

void SkeletonSkin_Retain(CSkeletonSkin* s) {
    if (s && s->references++ == 0) GC_PinObject(s);
}

void SkeletonSkin_Release(CSkeletonSkin* s) {
    // Only the step from 1 to 0 unpins, matching the pin at 0 to 1; a release at 0 is ignored, so
    // the count can't go negative.
    if (s && s->references > 0 && --s->references == 0) GC_UnpinObject(s);
}
