// The collector's holder of one array payload, and the object container that keeps a set of
// objects alive (the global one pins prototypes, instances and other permanent objects).
#pragma once

#include "Files/Code/ObjectHashMap.h"
#include "Files/Code/ZDObjectBase.h"

struct ArrayPayload;

class GCArrayThing final : public ZDObjectBase {
public:
    GCArrayThing();
    // Releases the counted elements and frees the payload; then the base destructor.
    ~GCArrayThing() override;

    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;
    void Free(bool keepSmallMap) override;
    void FreeDeferred(bool keepSmallMap, GCDeferredContext* context) override;

    // The two halves of GCMark, for the collector's sliced marking of large arrays: the holder
    // itself (its members, prototype and weak references; false when it is not marked), then the
    // elements from `from` up to `to` (clamped to the length). Returns where the next slice starts.
    bool GCMarkHolder(std::uint32_t* markBits, std::uint32_t markBitCount);
    std::int32_t GCMarkElements(std::int32_t from, std::int32_t to);
    std::int32_t ElementCount() const;

    // Releases the counted elements, frees the element storage and nulls it.
    void ReleaseElements();

    ArrayPayload* m_pPayload = nullptr;
};

class GCObjectContainer final : public ZDObjectBase {
public:
    GCObjectContainer();
    ~GCObjectContainer() override;

    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;
    void Free(bool keepSmallMap) override;
    void FreeDeferred(bool keepSmallMap, GCDeferredContext* context) override;

    void Add(ZDObjectBase* object); // with the write barrier
    bool Remove(ZDObjectBase* object);
    bool Contains(const ZDObjectBase* object) const;

    ObjectHashMap* m_pObjects = nullptr;
};
