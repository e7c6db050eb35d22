// What keeps a layer's script and effect values alive for the collector (its proxy object), the
// setters of the begin and end scripts, and the one instance that runs layer scripts.
#pragma once

#include "Files/Code/ZDObjectBase.h"

class CInstance;
class CLayer;

// The collector object of one layer: pinned while its layer lives, it marks the layer's begin
// script, end script and effect struct.
class Layer_GCProxy final : public ZDObjectBase {
public:
    explicit Layer_GCProxy(CLayer* layer);

    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;
    void Free(bool keepSmallMap) override;
    void FreeDeferred(bool keepSmallMap, GCDeferredContext* context) override;

    CLayer* m_pLayer = nullptr;
};

// The layer's proxy, made (and pinned) when it has none.
Layer_GCProxy* Layer_EnsureProxy(CLayer* layer);
// Forgets the layer and unpins the proxy: the collector frees it.
void Layer_ReleaseProxy(Layer_GCProxy* proxy);

// The value copy of a layer's script or effect value: strings share their text, arrays and objects
// are shared and reported to the write barrier against the object on top of the local-root stack.
void Layer_CopyScriptValue(RValue* destination, const RValue* source);
// Replaces a layer value (begin script, end script or effect struct): a proxy is made first for an
// object value, and held on the local-root stack while the value is copied.
void Layer_StoreValue(CLayer* layer, RValue* slot, const RValue& value);

// A script value that is set: a number, int32, int64, bool or script reference whose integer
// value is 0 or more, or a method.
bool Layer_ScriptIsSet(const RValue& value);

// The run-wide instance of the internal object that runs layer begin and end scripts; made on
// demand, at 0, 0, whenever a layer gets a script that is set.
CInstance* Layer_ScriptHost();
void Layer_EnsureScriptHost();
// Deletes the host at once without the collector, leaves it to the collector with it.
void Layer_DropScriptHost();
