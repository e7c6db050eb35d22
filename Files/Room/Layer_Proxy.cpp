/*
 * Ties the script values held by a layer to the garbage collector and keeps the instance that
 * hosts layer scripts. A layer is a pooled record, so a pinned proxy object stands in for it and
 * marks its begin script, end script and effect struct. Layer_StoreValue makes that proxy the
 * local root while it writes a slot, so the write barrier sees the right owner. Setting a usable
 * script also creates the one shared host, which stays until it is dropped explicitly.
 */
#include "Files/Room/Layer_Proxy.h"

#include "Files/Code/Convert.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectServices.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Neighbours.h"

namespace {
CInstance* s_scriptHost = nullptr;
}

Layer_GCProxy::Layer_GCProxy(CLayer* layer) : ZDObjectBase(0, VALUE_UNSET), m_pLayer(layer) {
    m_objectKind = OBJECT_KIND_CONTAINER;
    RegisterWithCollector();
}

bool Layer_GCProxy::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    if (!ZDObjectBase::GCMark(markBits, markBitCount)) return false;
    // The layer is null once the proxy has been released, which can happen before the collector
    // frees the proxy.
    if (CLayer* l = m_pLayer) {
        GC_MarkValue(&l->beginScript, this);
        GC_MarkValue(&l->endScript, this);
        GC_MarkValue(&l->effectStruct, this);
    }
    return true;
}

void Layer_GCProxy::Free(bool keepSmallMap) {
    FreeDeferredBody(keepSmallMap, nullptr);
    delete this;
}

void Layer_GCProxy::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
    delete this;
}

// Created on first need and pinned, because the layer's plain pointer alone would not keep it
// alive.
Layer_GCProxy* Layer_EnsureProxy(CLayer* layer) {
    if (!layer) return nullptr;
    if (!layer->gcProxy) {
        layer->gcProxy = new Layer_GCProxy(layer);
        GC_PinObject(layer->gcProxy);
    }
    return layer->gcProxy;
}

// Detaches the layer first, since its record may be reused while the proxy still exists. The proxy
// is left for the collector to free.
void Layer_ReleaseProxy(Layer_GCProxy* proxy) {
    if (!proxy) return;
    proxy->m_pLayer = nullptr;
    GC_UnpinObject(proxy);
}

void Layer_CopyScriptValue(RValue* destination, const RValue* source) {
    destination->CopyInit(*source);
    const std::uint32_t kind = source->Kind();
    ZDObjectBase* child = kind == VALUE_OBJECT  ? source->pObject
                          : kind == VALUE_ARRAY ? ObjectValue_ArrayHolder(source)
                                                : nullptr;
    // The barrier takes the current local root as the owner, so the caller must push the proxy
    // before copying.
    if (child) GC_WriteBarrier(GC_PeekLocalRoot(), child);
}

void Layer_StoreValue(CLayer* layer, RValue* slot, const RValue& value) {
    if (!layer || !slot) return;
    // Only an object value creates a proxy. A layer given nothing but numbers does not get one
    // here.
    Layer_GCProxy* proxy = value.Kind() == VALUE_OBJECT ? Layer_EnsureProxy(layer) : layer->gcProxy;
    if (proxy) GC_PushLocalRoot(proxy);
    // Retain the new value before the old one goes: the two may be the same.
    RValue old = *slot;
    Layer_CopyScriptValue(slot, &value);
    old.Release();
    if (proxy) GC_PopLocalRoots(1);
}

bool Layer_ScriptIsSet(const RValue& value) {
    switch (value.Kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF: {
            // Its integer value, as the script call reads it: a script reference gives its index.
            RValue copy = value;
            // Index 0 counts as set, while the -1 that CLayer::Reset stores does not.
            return Arg_GetInt32(&copy, 0) >= 0;
        }
        case VALUE_OBJECT:
            return value.pObject && value.pObject->ObjectKind() == OBJECT_KIND_METHOD;
        default:
            return false;
    }
}

void CLayer::SetBeginScript(const RValue& value) {
    ScriptRef_Assign(value, "layer_script_begin");
    Layer_StoreValue(this, &beginScript, value);
    // Tested after the store because it reads the slot just written. Clearing the script later
    // does not remove the host.
    if (HasBeginScript()) Layer_EnsureScriptHost();
}

void CLayer::SetEndScript(const RValue& value) {
    ScriptRef_Assign(value, "layer_script_end");
    Layer_StoreValue(this, &endScript, value);
    if (HasEndScript()) Layer_EnsureScriptHost();
}

bool CLayer::HasBeginScript() const {
    return Layer_ScriptIsSet(beginScript);
}
bool CLayer::HasEndScript() const {
    return Layer_ScriptIsSet(endScript);
}

CInstance* Layer_ScriptHost() {
    return s_scriptHost;
}

void Layer_EnsureScriptHost() {
    if (s_scriptHost) return;
    s_scriptHost = new CInstance(0, 0, 0, Object_InternalIndex());
    if (GC_ManagesInstances()) GC_PinObject(s_scriptHost);
}

// The static is cleared before the host goes, so nothing run during its removal can fetch it. A
// pinned host is left to the collector; otherwise it is owned here and deleted.
void Layer_DropScriptHost() {
    CInstance* host = s_scriptHost;
    s_scriptHost = nullptr;
    if (!host) return;
    if (GC_ManagesInstances())
        GC_UnpinObject(host);
    else
        delete host;
}
