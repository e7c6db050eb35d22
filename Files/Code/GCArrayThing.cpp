#include "Files/Code/GCArrayThing.h"

#include "Files/Code/Array.h"
#include "Files/Code/GCScheduler.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectServices.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------
// Array holder

GCArrayThing::GCArrayThing() : ZDObjectBase(0, VALUE_UNSET) {
    m_pPayload = static_cast<ArrayPayload*>(QF_ALLOC(sizeof(ArrayPayload)));
    m_pPayload->holder = this;
    m_objectKind = OBJECT_KIND_ARRAY;
    RegisterWithCollector();
}

GCArrayThing::~GCArrayThing() {
    ReleaseElements();
    QF_FREE(m_pPayload);
    m_pPayload = nullptr;
}

void GCArrayThing::ReleaseElements() {
    ArrayPayload* p = m_pPayload;
    if (!p) return;
    for (std::int32_t i = 0; i < p->length; ++i) {
        RValue& element = p->items[i];
        ObjectValue_Release(&element);
        element.InitUndefined();
    }
    QF_FREE(p->items);
    p->items = nullptr;
    p->length = p->capacity = 0;
}

bool GCArrayThing::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    if (!GCMarkHolder(markBits, markBitCount)) return false;
    GCMarkElements(0, ElementCount());
    return true;
}

bool GCArrayThing::GCMarkHolder(std::uint32_t* markBits, std::uint32_t markBitCount) {
    return ZDObjectBase::GCMark(markBits, markBitCount);
}

std::int32_t GCArrayThing::GCMarkElements(std::int32_t from, std::int32_t to) {
    ArrayPayload* p = m_pPayload;
    if (!p) return 0;
    if (to > p->length) to = p->length;
    // The elements' objects are scattered: the fields that the queueing test reads (generation,
    // flags, mark epoch; past the first cache line of the object, and over two lines when the
    // object does not start on one) are fetched a few elements ahead, so that the test of one
    // overlaps the cache misses of the next.
    constexpr std::int32_t kAhead = 8;
    auto fetch = [](const RValue& element) {
        const std::uint32_t kind = element.Kind();
        if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && element.pObject) {
            __builtin_prefetch(&element.pObject->m_flags);
            __builtin_prefetch(&element.pObject->m_objectKind);
        } else {
            __builtin_prefetch(element.ptr);
        }
    };
    for (std::int32_t i = from; i < to && i < from + kAhead && i < p->length; ++i) fetch(p->items[i]);
    for (std::int32_t i = from; i < to; ++i) {
        if (i + kAhead < p->length) fetch(p->items[i + kAhead]);
        GC_MarkValue(&p->items[i], this);
    }
    return to > from ? to : from;
}

std::int32_t GCArrayThing::ElementCount() const {
    return m_pPayload ? m_pPayload->length : 0;
}

void GCArrayThing::Free(bool keepSmallMap) {
    ReleaseMembers(keepSmallMap);
    m_pPrototype = nullptr;
    delete this;
}

void GCArrayThing::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
    if (ArrayPayload* p = m_pPayload) {
        for (std::int32_t i = 0; i < p->length; ++i) {
            RValue& element = p->items[i];
            std::uint32_t kind = element.Kind();
            // Counted strings and arrays, and owned pointers, are released on the main thread.
            if (context && (kind == VALUE_STRING || kind == VALUE_ARRAY ||
                            (kind == VALUE_PTR && (element.flags & VALUE_FLAG_OWNED_PTR)))) {
                context->AddDecref(&element, 0);
            } else {
                ObjectValue_Release(&element);
                element.InitUndefined();
            }
        }
        p->length = 0;
    }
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
