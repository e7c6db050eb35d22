// The six script containers (lists, maps, stacks, queues, priority queues, grids) and the collector
// proxy that keeps the values they hold alive. Every element is an RValue stored by copy; list
// elements and map values may carry the nesting marks that make the holder own a nested map or list.
// Their storage comes from the C heap, where a growing block can often grow in place (a list of a
// million values is not copied at every step), through the three calls below: a block that is
// refused is reported as the memory manager reports its own, and the manager's counted refusals of
// a test reach them. An operation whose storage is refused stores nothing and leaves the container
// as it was; a copy or a read refused its storage leaves the container empty.
#pragma once

#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"

#include <cstdint>

enum DsKind : std::int32_t {
    DS_KIND_MAP = 1,
    DS_KIND_LIST = 2,
    DS_KIND_STACK = 3,
    DS_KIND_QUEUE = 4,
    DS_KIND_GRID = 5,
    DS_KIND_PRIORITY = 6,
};

// Reference type codes of the six kinds (upper half of a reference payload), as RValue.h names them.
constexpr std::uint32_t DS_REF_LIST = REFTYPE_DS_LIST;
constexpr std::uint32_t DS_REF_MAP = REFTYPE_DS_MAP;
constexpr std::uint32_t DS_REF_GRID = REFTYPE_DS_GRID;
constexpr std::uint32_t DS_REF_QUEUE = REFTYPE_DS_QUEUE;
constexpr std::uint32_t DS_REF_STACK = REFTYPE_DS_STACK;
constexpr std::uint32_t DS_REF_PRIORITY = REFTYPE_DS_PRIORITY;

// Nesting marks in the kind word of a stored value: the value is the id of a nested map or list.
constexpr std::uint32_t DS_MARK_MAP = 0x80000000u;
constexpr std::uint32_t DS_MARK_LIST = 0x40000000u;
constexpr std::uint32_t DS_MARK_BITS = DS_MARK_MAP | DS_MARK_LIST;

// Tolerance of every comparison inside the containers (ds_set_precision).
extern double g_DsPrecision;

// The containers' storage (std::free frees it); null, reported, when it is refused.
void* Ds_Allocate(std::size_t bytes, bool clear);
void* Ds_Reallocate(void* block, std::size_t bytes);
void* Ds_AllocateAligned(std::size_t alignment, std::size_t bytes);

// The value kinds the collector follows: arrays, structs and methods, accessors.
inline bool Ds_IsCollected(const RValue& v) {
    return Kind_InMask(v.kind, KIND_MASK_COLLECTED);
}
inline int Ds_Compare(const RValue& a, const RValue& b) {
    return RValue::Compare(a, b, g_DsPrecision, false);
}
// A copy of a stored value for a script: references taken, marks dropped.
inline void Ds_CopyOut(RValue& out, const RValue& stored) {
    out.Release();
    out.CopyInit(stored);
    out.kind &= KIND_MASK;
}

// CRC-32 (reflected 0xEDB88320, start 0xFFFFFFFF, no final inversion).
std::uint32_t Ds_Crc32(const void* bytes, std::size_t n);
// Hash of a map key: numbers by their 8 bytes, strings by their text, objects by identity; other
// numeric kinds as the number they convert to, so 5, int32 5, int64 5 and true/1 are one key.
std::uint32_t DsMap_KeyHash(const RValue& key);

// Pinned while its container holds it; detached (kind -1) when the container is cleared.
class DS_GCProxy final : public ZDObjectBase {
public:
    DS_GCProxy(std::int32_t kind, void* container);
    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;
    void Free(bool keepSmallMap) override;
    void FreeDeferred(bool keepSmallMap, GCDeferredContext* context) override;
    void Detach();

    std::int32_t m_kind;
    void* m_pContainer;
};

// Stores a copy of v into raw storage `slot`, attaching a proxy first when v is collected.
void Ds_StoreCollected(RValue& slot, const RValue& v, DS_GCProxy*& proxy, std::int32_t kind, void* container);
inline void Ds_StoreInto(RValue& slot, const RValue& v, DS_GCProxy*& proxy, std::int32_t kind, void* container) {
    if (Ds_IsCollected(v))
        Ds_StoreCollected(slot, v, proxy, kind, container);
    else
        slot.CopyInit(v);
}
void Ds_DetachProxy(DS_GCProxy*& proxy);

class CDS_List {
public:
    virtual ~CDS_List();
    void Add(const RValue& v) {
        if (count >= capacity && !Grow()) return;
        Ds_StoreInto(items[count], v, proxy, DS_KIND_LIST, this);
        ++count;
    }
    void Insert(int index, const RValue& v);
    RValue* Set(int index, const RValue& v, RValue* out);
    void Replace(int index, const RValue& v);
    void Delete(int index);
    int FindIndex(const RValue& v) const;
    RValue* ElementAt(int index) const { return index < 0 || index >= count ? nullptr : &items[index]; }
    int Size() const { return count; }
    bool Empty() const { return count == 0; }
    void Clear();
    void Copy(const CDS_List* source);
    void Sort(bool ascending);
    void Shuffle();
    // Exactly n slots, all the number 0, count n (the readers); false, the list empty, when the
    // slots are refused.
    bool SetCountExact(int n);

    std::int32_t count = 0;
    std::int32_t capacity = 0;
    RValue* items = nullptr;
    std::uint32_t destroying = 0;
    DS_GCProxy* proxy = nullptr;

private:
    bool Reserve(int n);
    bool Grow();
};

struct DsMapNode {
    DsMapNode* prev;
    DsMapNode* next;
    DsMapNode* sameHash; // the next node with the same hash, in insertion order
    std::uint32_t hash;
    RValue key;
    RValue value;
};

// A map's fixed bucket array fixes its iteration order (bucket by bucket, insertion order inside
// one); a growing side index from hash to nodes keeps lookups constant-time however long the
// chains become. A bitmap beside the buckets marks the ones that hold entries: a bucket whose bit
// is clear is never read (its memory is left as allocated), so a new map clears a few words
// instead of its whole array, and walks and clears visit occupied buckets only.
class CDS_Map {
public:
    explicit CDS_Map(int buckets = 256);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    DsMapNode* Find(const RValue& key) const { return FindHashed(key, DsMap_KeyHash(key)); }
    DsMapNode* FindHashed(const RValue& key, std::uint32_t hash) const;
    bool Exists(const RValue& key) const { return Find(key) != nullptr; }
    bool Add(const RValue& key, const RValue& value);
    bool AddByName(const char* key, double number, const char* text);
    void Set(const RValue& key, const RValue& value, RValue* out);
    bool Replace(const RValue& key, const RValue& value);
    void Delete(const RValue& key);
    const RValue* FindFirst() const;
    const RValue* FindLast() const;
    const RValue* FindNext(const RValue& key) const;
    const RValue* FindPrevious(const RValue& key) const;
    int Size() const { return count; }
    bool Empty() const { return count == 0; }
    void Clear();
    void Copy(const CDS_Map* source);
    // Appends a new entry without a duplicate test; null when its node or index room is refused.
    DsMapNode* Append(const RValue& key, const RValue& value, std::uint32_t hash);
    // Iteration order.
    DsMapNode* First() const;
    DsMapNode* Next(const DsMapNode* node) const;
    DsMapNode* Last() const;
    DsMapNode* Previous(const DsMapNode* node) const;

    struct Bucket {
        DsMapNode* first;
        DsMapNode* last;
    };
    Bucket* buckets;
    std::int32_t mask;
    std::uint64_t* occupied; // one bit a bucket, after the buckets in their allocation
    std::int32_t count = 0;
    std::uint32_t destroying = 0;
    DS_GCProxy* proxy = nullptr;

private:
    void FreeEntries();
    int FirstOccupied(int from) const; // the first occupied bucket at or after `from`, or -1
    int LastOccupied(int from) const;  // the last occupied bucket at or before `from`, or -1
    // True when the index has room for one more head (grown if it can be).
    bool IndexReserve();
    void IndexLink(DsMapNode* node);
    void IndexRemove(DsMapNode* node);
    bool IndexGrow();
    // Heads of same-hash chains by open addressing. A slot is one word: the head's address in the
    // low 48 bits (user-space addresses fit) and the top 16 bits of its hash above, so a probe
    // rejects most other hashes without reading a node, and the index stays half the size.
    struct IndexSlot {
        std::uintptr_t bits;
        static constexpr std::uintptr_t kAddressMask = (std::uintptr_t{1} << 48) - 1;
        static std::uintptr_t Tag(std::uint32_t hash) { return std::uintptr_t{hash >> 16} << 48; }
        DsMapNode* Head() const { return reinterpret_cast<DsMapNode*>(bits & kAddressMask); }
        bool Empty() const { return bits == 0; }
        bool MayHold(std::uint32_t hash) const { return (bits & ~kAddressMask) == Tag(hash); }
        void Set(DsMapNode* node) { bits = reinterpret_cast<std::uintptr_t>(node) | Tag(node->hash); }
    };
    static_assert(sizeof(void*) == 8, "the map index packs a hash tag above 48-bit addresses");
    IndexSlot* m_index = nullptr;
    // Nodes come from chunks of the map's own (8 nodes first, doubling up to 1,024) and go back
    // to a free list.
    DsMapNode* NewNode();
    void FreeNode(DsMapNode* node);
    static constexpr std::size_t kNodeAlign = 64;
    struct alignas(kNodeAlign) NodeChunk {
        NodeChunk* next;
        std::int32_t size;
        std::int32_t used;
    };
    static_assert(sizeof(DsMapNode) == kNodeAlign, "a map node fills one cache line");
    NodeChunk* m_chunks = nullptr;
    DsMapNode* m_freeNodes = nullptr;
    std::uint32_t m_indexMask = 0;
    std::uint32_t m_indexUsed = 0;
    // The bucket of a map whose bucket array was refused.
    Bucket m_oneBucket{};
    std::uint64_t m_oneWord = 0;
};

class CDS_Stack {
public:
    virtual ~CDS_Stack();
    void Push(const RValue& v);
    // The caller takes over the returned element (its slot is no longer counted).
    RValue* Pop();
    RValue* Top() const { return count > 0 ? &items[count - 1] : nullptr; }
    int Size() const { return count; }
    bool Empty() const { return count == 0; }
    void Clear();
    void Copy(const CDS_Stack* source);
    bool SetCountExact(int n); // false, the stack empty, when the slots are refused

    std::int32_t count = 0;
    std::int32_t capacity = 0;
    RValue* items = nullptr;
    DS_GCProxy* proxy = nullptr;
};

class CDS_Queue {
public:
    virtual ~CDS_Queue();
    void Enqueue(const RValue& v);
    RValue* Dequeue();
    RValue* Head() const { return head == tail ? nullptr : &items[head]; }
    RValue* Tail() const { return head == tail ? nullptr : &items[tail - 1]; }
    int Size() const { return tail - head; }
    bool Empty() const { return head == tail; }
    void Clear();
    void Copy(const CDS_Queue* source);
    bool SetSlotsExact(int slots); // false, the queue empty, when the slots are refused

    std::int32_t tail = 0;
    std::int32_t head = 0;
    std::int32_t capacity = 0;
    RValue* items = nullptr;
    DS_GCProxy* proxy = nullptr;
};

class CDS_Priority {
public:
    virtual ~CDS_Priority();
    void Add(const RValue& v, const RValue& priority);
    void ChangePriority(const RValue& v, const RValue& priority);
    RValue* FindPriority(const RValue& v) const;
    void DeleteValue(const RValue& v);
    RValue* FindMax() const;
    RValue* FindMin() const;
    void DeleteMax(RValue& out);
    void DeleteMin(RValue& out);
    int Size() const { return count; }
    bool Empty() const { return count == 0; }
    void Clear();
    void Copy(const CDS_Priority* source);
    bool SetCountExact(int n); // false, the queue empty, when the slots are refused

    std::int32_t count = 0;
    std::int32_t valueCapacity = 0;
    RValue* values = nullptr;
    std::int32_t priorityCapacity = 0;
    RValue* priorities = nullptr;
    DS_GCProxy* proxy = nullptr;

private:
    int Best(int sign) const;
    void RemoveAt(int i);
};

class CDS_Grid {
public:
    CDS_Grid(int width, int height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    RValue* Cell(int x, int y) const { return &cells[x + y * width]; }
    bool Inside(int x, int y) const { return x >= 0 && x < width && y >= 0 && y < height; }
    void Store(int x, int y, const RValue& v);
    // Refused its cells (reported), SetSize leaves the grid without cells (0 x 0) and answers false;
    // Resize keeps the grid as it was.
    bool SetSize(int w, int h);
    bool Resize(int w, int h);
    void Copy(const CDS_Grid* source);
    void SetAll(const RValue& v);
    void ApplyAt(int id, int op, int x, int y, const RValue& v);
    void ApplyRegion(int op, int x1, int y1, int x2, int y2, const RValue& v);
    void ApplyDisk(int op, double cx, double cy, double r, const RValue& v);
    void ApplyGridRegion(int op, CDS_Grid* source, int x1, int y1, int x2, int y2, int x, int y);
    void GetMax(RValue& out, int x1, int y1, int x2, int y2);
    void GetMin(RValue& out, int x1, int y1, int x2, int y2);
    void GetSum(RValue& out, int x1, int y1, int x2, int y2);
    void GetMean(RValue& out, int x1, int y1, int x2, int y2);
    void GetDiskMax(RValue& out, double cx, double cy, double r);
    void GetDiskMin(RValue& out, double cx, double cy, double r);
    void GetDiskSum(RValue& out, double cx, double cy, double r);
    void GetDiskMean(RValue& out, double cx, double cy, double r);
    // what: 0 exists, 1 x, 2 y.
    void ValueSearch(RValue& out, int what, int x1, int y1, int x2, int y2, const RValue& v);
    void ValueDiskSearch(RValue& out, int what, double cx, double cy, double r, const RValue& v);
    void Sort(int column, int direction);
    void Shuffle();

    RValue* cells = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    DS_GCProxy* proxy = nullptr;
};

// One cell operation: 1 set, 2 add, 3 multiply.
void DsGrid_ApplyOp(int op, RValue& cell, const RValue& v, DS_GCProxy*& proxy, CDS_Grid* grid);
