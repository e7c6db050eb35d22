// Effect instances: what scripts and layers hold of an effect (object kind 22), pointing at the
// host that does the work (a filter host or a script struct), and the two struct helpers through
// which layer drawing calls a host's "layer_begin" and "layer_end".
#pragma once

#include "Files/Code/ZDObjectBase.h"

struct RValue;

class EffectInstance final : public ZDObjectBase {
public:
    // The description (its parameters) is kept, not owned.
    EffectInstance(ZDObjectBase* host, const void* info);
    ~EffectInstance() override;
    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;
    void Free(bool keepSmallMap) override;
    void FreeDeferred(bool keepSmallMap, GCDeferredContext* context) override;
    void ClearWeakRefs() override;

    ZDObjectBase* host = nullptr;
    const void* info = nullptr;
    std::int32_t lastStep = -1; // the frame of its last "step"
};

// The host of an effect value; null unless the value is an object of kind 22 with a host.
ZDObjectBase* EffectInstance_GetHost(const RValue& value);
bool Value_IsEffectInstance(const RValue& value);
// Calls the object's member of that name when it is a method value (result discarded); nothing
// otherwise. An unbound method runs on the effects' own self instance.
void Struct_CallMethodIfPresent(ZDObjectBase* object, const char* name, int argc, RValue* args);
// The member of that name, or null (found false).
RValue* Struct_GetMember(ZDObjectBase* object, const char* name, bool* found);
// Drops the self instance of unbound host methods (game end).
void Effects_DropSelfInstance();
// The self instance that unbound host methods and script constructors run on (made on first use).
class CInstance;
CInstance* Effects_SelfInstance();
