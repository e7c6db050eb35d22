#include "Files/Code/WeakRef.h"

#include <climits>

#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectServices.h"
#include "Platform/MemoryManager.h"

namespace {
void WeakRef_RemoveFromList(ZDObjectBase* target, CWeakRef* weakRef) {
    for (std::uint32_t i = 0; i < target->m_weakRefCount; ++i) {
        if (target->m_pWeakRefs[i] == weakRef) {
            target->m_pWeakRefs[i] = target->m_pWeakRefs[target->m_weakRefCount - 1];
            --target->m_weakRefCount;
            return;
        }
    }
}
} // namespace

CWeakRef::CWeakRef(std::int32_t slotCountHint, std::uint32_t) : ZDObjectBase(slotCountHint, VALUE_UNSET) {
    m_objectKind = OBJECT_KIND_WEAKREF;
    RegisterWithCollector();
    GC_PushLocalRoot(this);
    // The plain struct's class and shared prototype, then a class name of its own.
    RValue self;
    self.InitObject(this);
    Struct_InitPlain(&self, nullptr, nullptr, 0);
    m_pClassName = "WeakRef";
    ZDObjectBase* property = ObjectServices_CreateProperty(nullptr, &c_weak_ref_callback, nullptr);
    if (IsExtensible()) SetMemberObject("ref", property, 0);
    GC_PopLocalRoots(1);
}

CWeakRef::~CWeakRef() {
    // Deleted without the collector's clearing: leave no dangling entry in the target's list.
    if (m_pTarget) WeakRef_RemoveFromList(m_pTarget, this);
    m_pTarget = nullptr;
}

void CWeakRef::Free(bool keepSmallMap) {
    ZDObjectBase::Free(keepSmallMap);
    delete this;
}

void CWeakRef::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
    delete this;
}

void CWeakRef::Detach(ZDObjectBase* newTarget) {
    if (m_pTarget && m_pTarget != newTarget) WeakRef_RemoveFromList(m_pTarget, this);
    m_pTarget = newTarget;
}

void CWeakRef::ClearWeakRefs() {
    if (m_pTarget) {
        WeakRef_RemoveFromList(m_pTarget, this);
        m_pTarget = nullptr;
    }
    ZDObjectBase::ClearWeakRefs();
}

CWeakRef* WeakRef_Create(ZDObjectBase* target) {
    CWeakRef* weakRef = new CWeakRef(0, VALUE_UNSET);
    if (target) {
        weakRef->Detach(target);
        // A target that cannot list the reference could not clear it when it goes: refused (and
        // reported), the reference is made dead.
        if (!target->AddWeakRef(weakRef)) weakRef->m_pTarget = nullptr;
    }
    return weakRef;
}

RValue& c_weak_ref_callback(CInstance* selfInstance, CInstance*, RValue& result, int argc, RValue** args) {
    ZDObjectBase* self = reinterpret_cast<ZDObjectBase*>(selfInstance);
    std::int64_t index = argc > 0 && args && args[0] ? args[0]->v64 : INT_MIN;
    if (static_cast<std::int32_t>(index) != INT_MIN) {
        Error_Report("trying to index a property which is not an array");
        return result;
    }
    CWeakRef* weakRef = self && self->m_objectKind == OBJECT_KIND_WEAKREF ? static_cast<CWeakRef*>(self) : nullptr;
    // A target that the collector has condemned and is freeing over several steps is gone already.
    if (weakRef && weakRef->m_pTarget && !GC_IsCondemned(weakRef->m_pTarget)) {
        result.pObject = weakRef->m_pTarget;
        result.flags = 0;
        result.kind = VALUE_OBJECT;
    } else {
        result.v64 = 0;
        result.flags = 0;
        result.kind = VALUE_UNDEFINED;
    }
    return result;
}
