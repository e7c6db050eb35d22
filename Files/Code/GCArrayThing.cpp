/*
 * Gives the collector two kinds of object: the holder of a script array's elements, and a
 * container that keeps a set of objects reachable. An array can be marked in slices, each call
 * returning the index to go on from. For scans of young objects it also keeps two bitmaps, one bit
 * per element: which elements may refer to an object of a lower generation than the array, and
 * which of those have reached the settled generation. BeginYoungRebuild clears the bitmaps,
 * GCMarkElementsNotingYoung fills them, NoteYoungStore keeps them current on stores and
 * GCMarkYoungElements uses and trims them. Both kinds can be freed at once or through a deferred
 * context.
 */
#include "Files/Code/GCArrayThing.h"

#include "Files/Code/Array.h"
#include "Files/Code/GCScheduler.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectServices.h"
#include "Platform/MemoryManager.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Array holder

GCArrayThing::GCArrayThing() : ZDObjectBase(0, VALUE_UNSET) {
    // Every maker of an array goes on to use its record: without one the runtime cannot go on.
    m_pPayload = static_cast<ArrayPayload*>(Mem_AllocNoThrow(sizeof(ArrayPayload)));
    if (!m_pPayload) MemoryManager_StopRefused("an array's record cannot be made", sizeof(ArrayPayload));
    m_pPayload->holder = this;
    m_objectKind = OBJECT_KIND_ARRAY;
    // Comes last, so that the collector gets to know the object only once its record and kind are
    // set.
    RegisterWithCollector();
}

// The elements go first, because ReleaseElements reaches them through the record that is freed
// next.
GCArrayThing::~GCArrayThing() {
    ReleaseElements();
    QF_FREE(m_pPayload);
    m_pPayload = nullptr;
    QF_FREE(m_pYoungBits);
    m_pYoungBits = nullptr;
    QF_FREE(m_pSettledBits);
    m_pSettledBits = nullptr;
}

// The length is read anew on each pass, since a release may reach back into this array. Afterwards
// the record is empty but still valid, so a second call finds nothing to release.
void GCArrayThing::ReleaseElements() {
    ArrayPayload* p = m_pPayload;
    if (!p) return;
    for (std::int32_t i = 0; i < p->length; ++i) {
        // Plain elements hold nothing to release; only counted ones (and owned pointers) are
        // released and left undefined, so that a release that reaches back into this array
        // finds no stale reference.
        RValue& element = p->items[i];
        if (element.NeedsRelease()) {
            element.ReleaseCounted();
            element.InitUndefined();
        }
    }
    QF_FREE(p->items);
    p->items = nullptr;
    p->length = p->capacity = 0;
}

// Marks the whole array in one go. When the base class returns false the elements are left alone.
bool GCArrayThing::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    if (!GCMarkHolder(markBits, markBitCount)) return false;
    GCMarkElements(0, ElementCount());
    return true;
}

// Marks the object without its elements, for a caller that goes on to mark those in slices.
bool GCArrayThing::GCMarkHolder(std::uint32_t* markBits, std::uint32_t markBitCount) {
    return ZDObjectBase::GCMark(markBits, markBitCount);
}

// Marks the elements from `from` up to, but not including, `to`, and returns where the next slice
// starts. With 40 elements, a call for 0 to 100 marks 0 to 39 and returns 40; a call starting at
// 50 marks nothing and returns 50.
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
            // For a plain number these are just the bits of the value and no address. That does no
            // harm, because a prefetch of an invalid address does not fault.
            __builtin_prefetch(element.ptr);
        }
    };
    for (std::int32_t i = from; i < to && i < from + kAhead && i < p->length; ++i) fetch(p->items[i]);
    for (std::int32_t i = from; i < to; ++i) {
        // Bounded by the array's length and not by `to`, so the end of one slice already fetches
        // for the start of the next.
        if (i + kAhead < p->length) fetch(p->items[i + kAhead]);
        GC_MarkValue(&p->items[i], this);
    }
    return to > from ? to : from;
}

namespace {
// The collector object an element refers to, or null.
const ZDObjectBase* GCArray_ElementObject(const RValue& element) {
    switch (element.Kind()) {
        case VALUE_ARRAY:
            // An array value points to its record; the collector's object is the holder behind it.
            return element.pArray ? element.pArray->HolderObject() : nullptr;
        case VALUE_OBJECT:
        case VALUE_ACCESSOR:
            return element.pObject;
        default:
            return nullptr;
    }
}
} // namespace

// A lower generation number means a younger object. An index out of range, or an element without
// an object, counts as not younger.
bool GCArrayThing::ElementIsYounger(std::int32_t index) const {
    const ArrayPayload* p = m_pPayload;
    if (!p || index < 0 || index >= p->length) return false;
    const ZDObjectBase* object = GCArray_ElementObject(p->items[index]);
    return object && object->m_generation < m_generation;
}

// Makes both bitmaps cover the index, and the whole capacity where that is larger, so that later
// stores seldom need to grow them. A capacity of 100 needs (100 + 63) / 64 = 2 words, which cover
// 128 elements. m_youngWords is the size of both bitmaps and is raised only after both have grown.
bool GCArrayThing::GrowYoungBits(std::int32_t index) {
    const ArrayPayload* p = m_pPayload;
    std::int32_t elements = p && p->capacity > index ? p->capacity : index + 1;
    const std::int32_t words = (elements + 63) / 64;
    if (words <= m_youngWords) return true;
    auto* bits = static_cast<std::uint64_t*>(QF_REALLOC(m_pYoungBits, sizeof(std::uint64_t) * words));
    if (!bits) return false;
    // The memory added by a realloc has no defined content, so the new words are cleared before
    // any bit in them is read.
    for (std::int32_t w = m_youngWords; w < words; ++w) bits[w] = 0;
    m_pYoungBits = bits;
    auto* settled = static_cast<std::uint64_t*>(QF_REALLOC(m_pSettledBits, sizeof(std::uint64_t) * words));
    if (!settled) {
        // The young bits have grown; the settled ones must cover the same elements.
        for (std::int32_t w = 0; w < words; ++w) bits[w] = 0;
        return false;
    }
    for (std::int32_t w = m_youngWords; w < words; ++w) settled[w] = 0;
    m_pSettledBits = settled;
    m_youngWords = words;
    return true;
}

// Called for a store into a slot of this array. It sets the young bit without looking at the
// object's age; a later GCMarkYoungElements drops the bit if it was not needed. When the store
// cannot be tied to a bit, the state becomes YOUNG_UNKNOWN, as the bitmaps then no longer tell of
// every young element.
void GCArrayThing::NoteYoungStore(const RValue* slot) {
    if (m_youngState == YOUNG_UNKNOWN) return;
    const ArrayPayload* p = m_pPayload;
    if (!slot || !p || !p->items || slot < p->items || slot >= p->items + p->capacity) {
        m_youngState = YOUNG_UNKNOWN;
        return;
    }
    // Word and bit come from the index: element 70 is bit 6 of word 1.
    const auto index = static_cast<std::int32_t>(slot - p->items);
    if (index >= m_youngWords * 64 && !GrowYoungBits(index)) {
        m_youngState = YOUNG_UNKNOWN;
        return;
    }
    m_pYoungBits[index >> 6] |= std::uint64_t{1} << (index & 63);
    m_pSettledBits[index >> 6] &= ~(std::uint64_t{1} << (index & 63)); // a new object: its generation unseen
}

// Starts the bitmaps afresh, sized for the whole capacity. Arrays under kYoungBitsMinLength get
// none. Since the state is no longer YOUNG_UNKNOWN, stores made while the rebuild runs are noted
// too.
bool GCArrayThing::BeginYoungRebuild() {
    const ArrayPayload* p = m_pPayload;
    if (!p || p->length < kYoungBitsMinLength) return false;
    if (!GrowYoungBits(p->capacity > 0 ? p->capacity - 1 : 0)) return false;
    for (std::int32_t w = 0; w < m_youngWords; ++w) m_pYoungBits[w] = m_pSettledBits[w] = 0;
    m_youngState = YOUNG_REBUILDING;
    return true;
}

// The marking slice of a rebuild: the elements are marked as usual and the young ones then noted.
// If the bitmaps cannot grow, noting stops but the slice is still fully marked, so the returned
// index holds.
std::int32_t GCArrayThing::GCMarkElementsNotingYoung(std::int32_t from, std::int32_t to) {
    const std::int32_t end = GCMarkElements(from, to);
    const ArrayPayload* p = m_pPayload;
    // (The elements' objects came into the cache with their marking.)
    for (std::int32_t i = from; p && i < end && i < p->length; ++i)
        if (ElementIsYounger(i)) {
            if (i >= m_youngWords * 64 && !GrowYoungBits(i)) {
                m_youngState = YOUNG_UNKNOWN;
                break;
            }
            m_pYoungBits[i >> 6] |= std::uint64_t{1} << (i & 63);
            if (ElementIsSettled(i)) m_pSettledBits[i >> 6] |= std::uint64_t{1} << (i & 63);
        }
    return end;
}

// Tells whether the element's object has reached kSettledGeneration. It does not compare with the
// array's own generation; that is left to ElementIsYounger.
bool GCArrayThing::ElementIsSettled(std::int32_t index) const {
    const ArrayPayload* p = m_pPayload;
    if (!p || index < 0 || index >= p->length) return false;
    const ZDObjectBase* object = GCArray_ElementObject(p->items[index]);
    return object && object->m_generation >= kSettledGeneration;
}

// Marks only the elements whose young bit is set, and adds one to units for each word looked at
// and one for each element marked, so the caller can measure the work. With skipSettled, elements
// with a settled bit are passed over.
std::int32_t GCArrayThing::GCMarkYoungElements(std::int32_t from, std::int32_t to, std::int64_t& units,
                                               bool skipSettled) {
    ArrayPayload* p = m_pPayload;
    if (!p) return 0;
    if (to > p->length) to = p->length;
    if (from >= to) return from;
    // The words are capped at the size of the bitmaps, which may cover fewer elements than the
    // array has.
    const std::int32_t lastWord = std::min((to - 1) >> 6, m_youngWords - 1);
    for (std::int32_t w = from >> 6; w <= lastWord; ++w) {
        ++units;
        std::uint64_t bits = m_pYoungBits[w];
        if (skipSettled) bits &= ~m_pSettledBits[w];
        if (!bits) continue;
        const std::int32_t base = w * 64;
        // Cuts the word to the asked range. For elements 70 to 129, word 1 starts at 64 and loses
        // its lowest 6 bits, and word 2 starts at 128 and keeps its lowest 2. The test for 64 also
        // avoids a shift by the full width, which is undefined.
        if (base < from) bits &= ~std::uint64_t{0} << (from - base);
        if (to - base < 64) bits &= (std::uint64_t{1} << (to - base)) - 1;
        // The objects of the word's elements are fetched before any is marked.
        for (std::uint64_t b = bits; b; b &= b - 1)
            if (const ZDObjectBase* object = GCArray_ElementObject(p->items[base + __builtin_ctzll(b)]))
                __builtin_prefetch(&object->m_flags);
        for (; bits; bits &= bits - 1) {
            const std::int32_t i = base + __builtin_ctzll(bits);
            ++units;
            GC_MarkValue(&p->items[i], this);
            const std::uint64_t bit = std::uint64_t{1} << (i & 63);
            // Generations change between scans, so the bits are brought up to date here: an
            // element that is no longer younger than the array loses both bits, and one that has
            // become settled gains its settled bit.
            if (!ElementIsYounger(i)) {
                m_pYoungBits[w] &= ~bit;
                m_pSettledBits[w] &= ~bit;
            } else if (ElementIsSettled(i)) {
                m_pSettledBits[w] |= bit;
            }
        }
    }
    return to;
}

// A consistency check of the bitmaps: returns the first young element that a scan would miss, or
// -1 when there is none. Bits set without need are not counted, as they only cost time.
std::int32_t GCArrayThing::FirstUnnotedYoungElement() const {
    const ArrayPayload* p = m_pPayload;
    for (std::int32_t i = 0; p && i < p->length; ++i) {
        if (!ElementIsYounger(i)) continue;
        if (i >= m_youngWords * 64) return i;
        const std::uint64_t bit = std::uint64_t{1} << (i & 63);
        if (!(m_pYoungBits[i >> 6] & bit)) return i;
        if ((m_pSettledBits[i >> 6] & bit) && !ElementIsSettled(i)) return i; // a young scan would skip it
    }
    return -1;
}

std::int32_t GCArrayThing::ElementCount() const {
    return m_pPayload ? m_pPayload->length : 0;
}

void GCArrayThing::Free(bool keepSmallMap) {
    ReleaseMembers(keepSmallMap);
    m_pPrototype = nullptr;
    delete this;
}

// Counted values may not be released off the main thread, so with a context they are handed to it
// and the array is queued instead of deleted. Without a context everything is released on the
// spot.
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
        // With the length at 0, the destructor does not release the elements a second time; it
        // still frees their block.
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

// Only the map goes. The container keeps its objects reachable by marking them and does not own
// them.
GCObjectContainer::~GCObjectContainer() {
    delete m_pObjects;
    m_pObjects = nullptr;
}

// The map's keys are the objects themselves. They are queued for marking and not marked in depth
// here.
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

// Unlike an array, the container is deleted here even with a context, as its map holds plain
// object pointers and no counted values.
void GCObjectContainer::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
    delete this;
}

// Null is ignored. The object is both key and value, so the map serves as a set. The write barrier
// tells the collector of the new reference; without it, a container of an older generation could
// hold a young object unnoticed.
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
