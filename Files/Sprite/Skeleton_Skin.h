// The skin that scripts make (skeleton_skin_create): a collected object of kind 23 that owns a
// skin of the skeleton layer, gathered from skins of a skeleton's data. Each skeleton showing it
// holds a counted reference; while any does, the object is pinned against collection.
#pragma once

#include "Files/Code/ZDObjectBase.h"
#include "Files/Sprite/Skeleton_Data.h"

class CSkeletonSkin : public ZDObjectBase {
public:
    // Registered with the collector, owning an empty skin of that name.
    explicit CSkeletonSkin(const char* name);
    void Free(bool keepSmallMap) override;
    void FreeDeferred(bool keepSmallMap, GCDeferredContext* context) override;
    void ClearWeakRefs() override;

    SkeletonSkinData* skin = nullptr;
    bool owned = true;
    std::int32_t references = 0;
};
