// Weak references: point at a struct or instance without keeping it reachable; the target's list
// of weak references lets the collector null them when it frees the target.
#pragma once

#include "Files/Code/CompiledCall.h"
#include "Files/Code/ZDObjectBase.h"

class CWeakRef final : public ZDObjectBase {
public:
    CWeakRef(std::int32_t slotCountHint, std::uint32_t defaultMemberKind);
    ~CWeakRef() override;

    void Free(bool keepSmallMap) override;
    void FreeDeferred(bool keepSmallMap, GCDeferredContext* context) override;
    void ClearWeakRefs() override;

    // Removes this weak reference from its current target's list (when that differs from the new
    // target), then stores the new target. The caller lists it on the new target (AddWeakRef).
    void Detach(ZDObjectBase* newTarget);

    ZDObjectBase* m_pTarget = nullptr;
};

// Creates a weak reference to `target` and lists it there (what weak_ref_create does per target).
CWeakRef* WeakRef_Create(ZDObjectBase* target);
// The getter of the "ref" property (compiled-script signature).
RValue& c_weak_ref_callback(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
