// The collector's holder of one array payload, and the object container that keeps a set of
// objects alive (the global one pins prototypes, instances and other permanent objects).
#pragma once

#include "Files/Code/ObjectHashMap.h"
#include "Files/Code/ZDObjectBase.h"

struct ArrayPayload;
struct RValue;

// The write barrier of a store whose destination is known: `slot` is the value written. Where the
// parent is an array and the slot one of its elements, only that element is noted as referring to
// a younger object; any other store into an array makes its younger elements unknown (see
// GCArrayThing::NoteYoungStore). GC_WriteBarrier is this without a slot.
void GC_WriteBarrierAt(ZDObjectBase* parent, ZDObjectBase* child, const RValue* slot);
// Every writer that moves elements within an array (shifts, sorts, swaps, in-place filters)
// reports it: the elements that refer to younger objects are no longer where they were noted.
void GC_NoteArrayElementsMoved(ArrayPayload* payload);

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

    // Which elements may refer to an object younger than the array. A collection of a younger
    // generation reaches an old array through the remembered sets only for such elements, and
    // once they are known it visits those alone instead of every element (at a million objects in
    // a thousand old arrays the full scans were most of the marking of every collection of
    // generation 1 or 2). Known: one bit per element, set by the write barrier of a store into a
    // known element (NoteYoungStore with its address), cleared by a scan that finds the element no
    // longer younger. Unknown: any element may be; a store the barrier cannot place (no address,
    // or one outside the elements), and every move of elements within the array
    // (GC_NoteArrayElementsMoved), make them unknown again, and the next scan that reaches the
    // array through a remembered set visits every element and learns them anew (rebuilding).
    // Arrays shorter than kYoungBitsMinLength are always scanned in full.
    // Of the known ones, an element whose object a scan found of kSettledGeneration or older also
    // has its settled bit set: collections of the generations below it skip the element without
    // reading its object (which they would not mark). Objects are never made younger, and every
    // store that the young bits follow clears the element's settled bit (a rebuild clears them
    // all), so a settled bit never hides an object a younger collection must mark. (Objects made
    // after the load reach generation 2 at most while old arrays stay older: without the bits,
    // every collection of generation 1 read every such element's object again.)
    static constexpr std::int32_t kSettledGeneration = 2;
    enum YoungState : std::uint8_t { YOUNG_UNKNOWN = 0, YOUNG_KNOWN = 1, YOUNG_REBUILDING = 2 };
    static constexpr std::int32_t kYoungBitsMinLength = 64;
    void NoteYoungStore(const RValue* slot);
    void ForgetYoungElements() { m_youngState = YOUNG_UNKNOWN; }
    bool YoungElementsKnown() const { return m_youngState == YOUNG_KNOWN; }
    // Rebuilding: false (nothing changes) when the array is too short to keep bits.
    bool BeginYoungRebuild();
    void EndYoungRebuild() {
        if (m_youngState == YOUNG_REBUILDING) m_youngState = YOUNG_KNOWN;
    }
    void AbandonYoungRebuild() {
        if (m_youngState == YOUNG_REBUILDING) m_youngState = YOUNG_UNKNOWN;
    }
    // GCMarkElements that also sets the bit of every element younger than the array.
    std::int32_t GCMarkElementsNotingYoung(std::int32_t from, std::int32_t to);
    // Marks the elements from `from` up to `to` whose bits are set (less the settled ones when
    // `skipSettled`), clearing the bits of those no longer younger and setting the settled bits of
    // those found settled; `units` grows by the words and elements visited.
    std::int32_t GCMarkYoungElements(std::int32_t from, std::int32_t to, std::int64_t& units, bool skipSettled);
    // The first element younger than the array whose bit is clear, or whose settled bit is set while
    // its object is younger than kSettledGeneration, or -1 (the check of debug builds).
    std::int32_t FirstUnnotedYoungElement() const;
    bool ElementIsYounger(std::int32_t index) const;
    bool ElementIsSettled(std::int32_t index) const;

    ArrayPayload* m_pPayload = nullptr;
    std::uint64_t* m_pYoungBits = nullptr;
    std::uint64_t* m_pSettledBits = nullptr; // as many words as the young bits
    std::int32_t m_youngWords = 0;
    std::uint8_t m_youngState = YOUNG_UNKNOWN;

private:
    bool GrowYoungBits(std::int32_t index);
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
