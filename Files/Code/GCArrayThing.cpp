#include "Files/Code/GCArrayThing.h"

#include "Files/Code/GCScheduler.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectServices.h"

// ---------------------------------------------------------------------------------------------
// Array holder. Minimal until the array payload layout is in place: the holder owns no payload.

GCArrayThing::GCArrayThing() : ZDObjectBase(0, VALUE_UNSET) {
    m_objectKind = OBJECT_KIND_ARRAY;
    RegisterWithCollector();
}

GCArrayThing::~GCArrayThing() {
    ReleaseElements();
}

void GCArrayThing::ReleaseElements() {}

bool GCArrayThing::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    return ZDObjectBase::GCMark(markBits, markBitCount);
}

void GCArrayThing::Free(bool keepSmallMap) {
    ReleaseMembers(keepSmallMap);
    m_pPrototype = nullptr;
    delete this;
}

void GCArrayThing::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
    if (context)
        context->AddArrayToFree(this);
    else
        delete this;
}

// ---------------------------------------------------------------------------------------------
// Object container

GCObjectContainer::GCObjectContainer() : ZDObjectBase(0, VALUE_UNSET) {
    m_pObjects = new ObjectHashMap(8);
    m_objectKind = OBJECT_KIND_CONTAINER;
    RegisterWithCollector();
}

GCObjectContainer::~GCObjectContainer() {
    delete m_pObjects;
    m_pObjects = nullptr;
}

bool GCObjectContainer::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    if (!ZDObjectBase::GCMark(markBits, markBitCount)) return false;
    m_pObjects->ForEach([this](const void* key, void*) {
        GC_QueueMark(const_cast<ZDObjectBase*>(static_cast<const ZDObjectBase*>(key)), false, this);
    });
    return true;
}

void GCObjectContainer::Free(bool keepSmallMap) {
    ReleaseMembers(keepSmallMap);
    m_pPrototype = nullptr;
    delete this;
}

void GCObjectContainer::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
    delete this;
}

void GCObjectContainer::Add(ZDObjectBase* object) {
    if (!object) return;
    m_pObjects->Insert(object, object);
    GC_WriteBarrier(this, object);
}

bool GCObjectContainer::Remove(ZDObjectBase* object) {
    return m_pObjects->Remove(object);
}

bool GCObjectContainer::Contains(const ZDObjectBase* object) const {
    return m_pObjects->Contains(object);
}
