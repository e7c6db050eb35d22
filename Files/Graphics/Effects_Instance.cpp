// Effect instances and the struct helpers of the effect hooks. The instance keeps its host alive
// through its own marking; a host's methods are called as they are bound, an unbound one on a
// self instance of the effects.
#include "Files/Graphics/Effects_Instance.h"

#include "Files/Code/GarbageCollector.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"

namespace {
// Ties an effect value to the host object that does its work, and lets native code call methods
// that a host may or may not have. EffectInstance_GetHost leads from a value to its host,
// Struct_GetMember looks the method up and Struct_CallMethodIfPresent runs it, so a missing host
// or hook ends quietly. These calls share one self instance, made on first use and kept until
// Effects_DropSelfInstance.
CInstance* s_selfInstance = nullptr;

} // namespace

CInstance* Effects_SelfInstance() {
    if (!s_selfInstance) {
        s_selfInstance = new CInstance(0, 0, 0, Object_InternalIndex());
        // A static pointer is not marked by the collector, so the pin keeps the instance alive
        // between calls.
        if (GC_ManagesInstances()) GC_PinObject(s_selfInstance);
    }
    return s_selfInstance;
}

EffectInstance::EffectInstance(ZDObjectBase* h, const void* i) : ZDObjectBase(0, VALUE_UNSET), host(h), info(i) {
    m_objectKind = OBJECT_KIND_EFFECT_INSTANCE;
    RegisterWithCollector();
}
EffectInstance::~EffectInstance() = default;

bool EffectInstance::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    if (!ZDObjectBase::GCMark(markBits, markBitCount)) return false;
    if (host) {
        RValue v;
        v.InitObject(host);
        GC_MarkValue(&v, this);
    }
    return true;
}
void EffectInstance::Free(bool keepSmallMap) {
    ZDObjectBase::Free(keepSmallMap);
    // The object deletes itself, so the base must finish first and no member may be touched
    // afterwards.
    delete this;
}
void EffectInstance::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
    delete this;
}
void EffectInstance::ClearWeakRefs() {
    // From here on EffectInstance_GetHost gives null, and hook or parameter calls on this effect
    // do nothing.
    host = nullptr;
    ZDObjectBase::ClearWeakRefs();
}

bool Value_IsEffectInstance(const RValue& value) {
    // The kind test is what makes the static_cast to EffectInstance valid in the callers.
    return value.Kind() == VALUE_OBJECT && value.pObject && value.pObject->m_objectKind == OBJECT_KIND_EFFECT_INSTANCE;
}

ZDObjectBase* EffectInstance_GetHost(const RValue& value) {
    return Value_IsEffectInstance(value) ? static_cast<EffectInstance*>(value.pObject)->host : nullptr;
}

RValue* Struct_GetMember(ZDObjectBase* object, const char* name, bool* found) {
    RValue* member = object && name ? object->FindMember(name) : nullptr;
    if (found) *found = member != nullptr;
    return member;
}

void Struct_CallMethodIfPresent(ZDObjectBase* object, const char* name, int argc, RValue* args) {
    RValue* member = Struct_GetMember(object, name, nullptr);
    if (!member || member->Kind() != VALUE_OBJECT || !member->pObject ||
        member->pObject->m_objectKind != OBJECT_KIND_METHOD)
        return;
    // The member is copied: the method may replace it while it runs.
    RValue method = *member;
    RValue result;
    result.InitUndefined();
    Method_CallBound(Effects_SelfInstance(), &result, method, argc, args);
    result.Release();
}

void EffectInstance_CallLayerHook(const RValue& effect, const char* hook, int layerId) {
    ZDObjectBase* host = EffectInstance_GetHost(effect);
    if (!host || !hook) return;
    RValue arg;
    arg.InitInt32(layerId);
    Struct_CallMethodIfPresent(host, hook, 1, &arg);
}

void Effects_DropSelfInstance() {
    CInstance* self = s_selfInstance;
    // Cleared before the delete, so code running during teardown that asks for a self instance
    // gets a new one, not the dying one.
    s_selfInstance = nullptr;
    if (!self) return;
    if (GC_ManagesInstances())
        GC_UnpinObject(self);
    else
        delete self;
}
