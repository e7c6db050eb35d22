// Lists, maps, stacks, queues and priority queues; the collector proxy of a container.
// Sections: the key hash (CRC table); the collector proxy; lists; maps (nodes, the side index from
// hash to node, insertion-ordered iteration); stacks; queues; priority queues.
#include "Files/Support/DS_Containers.h"

#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/String.h"
#include "Files/Support/DS_Tables.h"
#include "Files/Support/Support_Random.h"
#include "Platform/MemoryManager.h"
#include "Platform/QuickSort.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

// Script-visible containers kept as arrays of RValue slots (lists, stacks, queues, priority
// queues) or as linked nodes (maps). Every array changes size through ResizeSlots, which fills new
// slots with zero bytes, the number 0. When a container first takes a collected value it makes a
// DS_GCProxy, and the collector walks the container's values through that proxy. Because the proxy
// holds a plain pointer back, Clear detaches it before a container's memory goes. Bits of kind
// outside KIND_MASK mark nested containers, so they are stripped from a value before it is
// released or compared. A refused allocation is reported and gives up the operation rather than
// the program.
double g_DsPrecision = 1e-08;

// At least one byte is requested, because malloc(0) may return null and would then look like a
// refusal.
void* Ds_Allocate(std::size_t bytes, bool clear) {
    void* block = MemoryManager_TestRefusesOutsideRequest() ? nullptr
                  : clear                                   ? std::calloc(1, bytes ? bytes : 1)
                                                            : std::malloc(bytes ? bytes : 1);
    if (!block) MemoryManager_ReportRefused(bytes);
    return block;
}

// On a refusal realloc leaves the old block valid and still owned by the caller, so the result
// must not overwrite the only pointer to it before it is checked.
void* Ds_Reallocate(void* block, std::size_t bytes) {
    void* grown = MemoryManager_TestRefusesOutsideRequest() ? nullptr : std::realloc(block, bytes ? bytes : 1);
    if (!grown) MemoryManager_ReportRefused(bytes);
    return grown;
}

// aligned_alloc expects bytes to be a multiple of alignment; CDS_Map::NewNode rounds its size up
// for this reason.
void* Ds_AllocateAligned(std::size_t alignment, std::size_t bytes) {
    void* block = MemoryManager_TestRefusesOutsideRequest() ? nullptr : std::aligned_alloc(alignment, bytes);
    if (!block) MemoryManager_ReportRefused(bytes);
    return block;
}

namespace {

// Eight tables for eight bytes a step: table k gives the CRC of a byte followed by k zero bytes,
// so the eight lookups of a step are independent instead of one chain of eight.
struct CrcTables {
    std::uint32_t t[8][256];
};
// Table 0 is the usual byte table of the reflected polynomial. Each later table takes the entry of
// the one before and pushes one more zero byte through table 0, so t[3][b] is the CRC of b
// followed by three zero bytes.
constexpr CrcTables MakeCrcTables() {
    CrcTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables.t[0][i] = c;
    }
    for (int k = 1; k < 8; ++k)
        for (std::uint32_t i = 0; i < 256; ++i)
            tables.t[k][i] = (tables.t[k - 1][i] >> 8) ^ tables.t[0][tables.t[k - 1][i] & 0xFF];
    return tables;
}
// Built at compile time: 8 * 256 entries of 4 bytes, 8 KiB.
constexpr CrcTables kCrc = MakeCrcTables();

// Gives a slot array `newCapacity` slots, the new ones the number 0 (none frees it). False when
// more slots are refused (reported by the memory manager): the array is as it was. Fewer slots
// that are refused keep the larger block.
bool ResizeSlots(RValue*& items, std::int32_t& capacity, int newCapacity) {
    // Shrinking and freeing only drop the bits of the slots cut off. Their values must have been
    // released or moved out before.
    if (newCapacity <= 0) {
        std::free(items);
        items = nullptr;
        capacity = 0;
        return true;
    }
    auto* grown = static_cast<RValue*>(Ds_Reallocate(items, sizeof(RValue) * static_cast<std::size_t>(newCapacity)));
    if (!grown) {
        // Here realloc refused to shrink: the old block is still there and large enough, so only
        // the recorded capacity goes down.
        if (newCapacity > capacity) return false;
        capacity = newCapacity;
        return true;
    }
    if (newCapacity > capacity)
        std::memset(static_cast<void*>(grown + capacity), 0,
                    sizeof(RValue) * static_cast<std::size_t>(newCapacity - capacity));
    items = grown;
    capacity = newCapacity;
    return true;
}

// Slots [from, to) released and zeroed (the number 0).
void ReleaseSlots(RValue* items, int from, int to) {
    for (int i = from; i < to; ++i) {
        // Release must see the bare kind, without the nesting mark.
        items[i].kind &= KIND_MASK;
        items[i].Release();
    }
    if (to > from)
        std::memset(static_cast<void*>(items + from), 0, sizeof(RValue) * static_cast<std::size_t>(to - from));
}

// Clears the bits without releasing. It is for a slot whose value was moved bitwise elsewhere and
// so has its owner there.
void ZeroSlot(RValue& slot) {
    std::memset(static_cast<void*>(&slot), 0, sizeof(RValue));
}

// Copies a whole slot array (capacity slots) from source over the destination's. False when the
// slots are refused: the destination is left empty (its slots the number 0).
bool CopySlots(RValue*& items, int& capacity, const RValue* from, int fromCapacity, DS_GCProxy*& proxy,
               const DS_GCProxy* fromProxy, std::int32_t kind, void* container) {
    // Releasing comes before the resize, since a shrink would cut slots off with their values
    // still held.
    ReleaseSlots(items, 0, capacity);
    if (fromCapacity != capacity && !ResizeSlots(items, capacity, fromCapacity)) return false;
    // The proxy has to exist before the first value is copied in, as in Ds_StoreCollected. A
    // source without a proxy has taken no collected value, so none is made for it.
    if (fromProxy && !proxy) proxy = new DS_GCProxy(kind, container);
    if (proxy) GC_PushLocalRoot(proxy);
    for (int i = 0; i < capacity; ++i) items[i].CopyInit(from[i]);
    if (proxy) GC_PopLocalRoots(1);
    return true;
}

} // namespace

// CRC-32 started at 0xFFFFFFFF and returned without the final inversion. Empty input gives
// 0xFFFFFFFF, the same value DsMap_KeyHash uses for a string without text. A length of 13 runs one
// step of eight bytes, one of four and one single byte.
std::uint32_t Ds_Crc32(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    if (n > 64) {
        // zlib's CRC-32 is the same polynomial and start with the final inversion.
        return ~static_cast<std::uint32_t>(crc32(0, p, static_cast<uInt>(n)));
    }
    const auto& t = kCrc.t;
    std::uint32_t c = 0xFFFFFFFFu;
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8); // little-endian: the first byte is the lowest
        // The running CRC is 32 bits wide and so meets only the first four bytes. The lowest byte
        // has seven bytes after it in this step and is looked up in t[7], the last one in t[0].
        w ^= c;
        c = t[7][w & 0xFF] ^ t[6][(w >> 8) & 0xFF] ^ t[5][(w >> 16) & 0xFF] ^ t[4][(w >> 24) & 0xFF] ^
            t[3][(w >> 32) & 0xFF] ^ t[2][(w >> 40) & 0xFF] ^ t[1][(w >> 48) & 0xFF] ^ t[0][w >> 56];
    }
    if (n >= 4) {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        w ^= c;
        c = t[3][w & 0xFF] ^ t[2][(w >> 8) & 0xFF] ^ t[1][(w >> 16) & 0xFF] ^ t[0][w >> 24];
        n -= 4;
        p += 4;
    }
    for (; n > 0; --n, ++p) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c;
}

// Keys that are to find each other must hash alike, because FindHashed compares only entries with
// an equal hash. Reals are hashed by their bits, so two that differ by less than the precision
// normally get different hashes and count as different keys in Find.
std::uint32_t DsMap_KeyHash(const RValue& key) {
    switch (key.Kind()) {
        case VALUE_REAL:
            return Ds_Crc32(&key.val, 8);
        case VALUE_STRING: {
            const char* text = key.pString ? key.pString->text : nullptr;
            return text ? Ds_Crc32(text, key.pString->Length()) : 0xFFFFFFFFu;
        }
        case VALUE_ARRAY:
        // These kinds are hashed by their raw 64-bit payload, so identity counts and not content.
        case VALUE_PTR:
        case VALUE_VEC3:
        case VALUE_OBJECT:
        case VALUE_VEC4:
        case VALUE_VEC44:
        case VALUE_ACCESSOR:
            return Ds_Crc32(&key.v64, 8);
        case VALUE_UNDEFINED:
        case VALUE_UNSET:
            return 0;
        default: {
            // Kinds not listed above are hashed as the real they convert to: one that converts to
            // 5.0 hashes like the real 5.0, and the general comparison in FindHashed then decides.
            const double d = key.ToReal();
            return Ds_Crc32(&d, 8);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Proxy

DS_GCProxy::DS_GCProxy(std::int32_t kind, void* container)
    : ZDObjectBase(0, VALUE_UNSET), m_kind(kind), m_pContainer(container) {
    // The proxy is registered and pinned as soon as it exists, and stays pinned until Detach.
    m_objectKind = OBJECT_KIND_CONTAINER;
    RegisterWithCollector();
    GC_PinObject(this);
}

// Marks what the container holds at this moment. When the base class returns false nothing more is
// walked. After Detach the kind is -1, so the switch falls to its default and the container
// pointer is not touched.
bool DS_GCProxy::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    if (!ZDObjectBase::GCMark(markBits, markBitCount)) return false;
    auto markRange = [this](const RValue* items, int from, int to) {
        for (int i = from; i < to; ++i) GC_MarkValue(&items[i], this);
    };
    switch (m_kind) {
        case DS_KIND_MAP: {
            auto* map = static_cast<CDS_Map*>(m_pContainer);
            for (DsMapNode* n = map->First(); n; n = map->Next(n)) {
                GC_MarkValue(&n->key, this);
                GC_MarkValue(&n->value, this);
            }
            break;
        }
        case DS_KIND_LIST: {
            auto* list = static_cast<CDS_List*>(m_pContainer);
            markRange(list->items, 0, list->count);
            break;
        }
        case DS_KIND_STACK: {
            auto* stack = static_cast<CDS_Stack*>(m_pContainer);
            markRange(stack->items, 0, stack->count);
            break;
        }
        case DS_KIND_QUEUE: {
            auto* queue = static_cast<CDS_Queue*>(m_pContainer);
            // Slots before head were handed out by Dequeue and no longer belong to the queue.
            markRange(queue->items, queue->head, queue->tail);
            break;
        }
        case DS_KIND_GRID: {
            auto* grid = static_cast<CDS_Grid*>(m_pContainer);
            if (grid->cells) markRange(grid->cells, 0, grid->width * grid->height);
            break;
        }
        case DS_KIND_PRIORITY: {
            auto* pq = static_cast<CDS_Priority*>(m_pContainer);
            markRange(pq->values, 0, pq->count);
            markRange(pq->priorities, 0, pq->count);
            break;
        }
        default:
            break;
    }
    return true;
}

void DS_GCProxy::Free(bool keepSmallMap) {
    ReleaseMembers(keepSmallMap);
    m_pPrototype = nullptr;
    delete this;
}

void DS_GCProxy::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
    delete this;
}

// Cuts the link to the container but does not delete the proxy; deletion happens in Free or
// FreeDeferred. The container must call this before it dies, since m_pContainer is a plain
// pointer.
void DS_GCProxy::Detach() {
    m_kind = -1;
    m_pContainer = nullptr;
    GC_UnpinObject(this);
}

void Ds_DetachProxy(DS_GCProxy*& proxy) {
    if (proxy) proxy->Detach();
    proxy = nullptr;
}

// Writes over the slot without releasing what was there, so callers release or save the old value
// first. The proxy is made on the first collected value and is a local root while the value is
// copied in.
void Ds_StoreCollected(RValue& slot, const RValue& v, DS_GCProxy*& proxy, std::int32_t kind, void* container) {
    if (!proxy) proxy = new DS_GCProxy(kind, container);
    GC_PushLocalRoot(proxy);
    slot.CopyInit(v);
    GC_PopLocalRoots(1);
}

// ---------------------------------------------------------------------------------------------
// List

CDS_List::~CDS_List() {
    Clear();
    std::free(items);
    items = nullptr;
    capacity = 0;
}

// Makes room without changing count. It never shrinks, and the new slots read as the number 0.
bool CDS_List::Reserve(int n) {
    return n <= capacity || ResizeSlots(items, capacity, n);
}

bool CDS_List::Grow() {
    // Steps of 16 up to 128 slots, then of an eighth.
    return Reserve(count + std::max(16, capacity / 8));
}

// An index equal to count appends; one outside 0..count is ignored. Room is made while one slot is
// still spare: a new list gets 17 slots, and a list with 16 elements in 17 slots grows to 33.
void CDS_List::Insert(int index, const RValue& v) {
    if (index < 0 || index > count) return;
    if (count + 1 >= capacity && !Reserve(count + 1 + 16)) return;
    // The elements move as bits, so the slot at index still shows the element that now lives one
    // place higher. It is overwritten without a release. Raising count first keeps the shifted
    // last element within the range GCMark walks.
    std::memmove(static_cast<void*>(items + index + 1), items + index,
                 sizeof(RValue) * static_cast<std::size_t>(count - index));
    ++count;
    Ds_StoreInto(items[index], v, proxy, DS_KIND_LIST, this);
}

// Stores at index and lengthens the list when needed: index 5 in a list of 2 makes the count 6,
// and slots 2 to 4 read as the number 0. With out given, it receives the slot's previous value.
// The result is null for a negative index, for refused room and when out is null.
RValue* CDS_List::Set(int index, const RValue& v, RValue* out) {
    if (index < 0) {
        Error_Report("DS_LIST index is negative (%d)\n", index);
        return nullptr;
    }
    if (index >= count) {
        if (index + 1 >= capacity && !Reserve(index + 1 + 16)) return nullptr;
        count = index + 1;
    }
    RValue& slot = items[index];
    // Must come before the release, while the old value is still held.
    if (out) Ds_CopyOut(*out, slot);
    slot.kind &= KIND_MASK;
    slot.Release();
    Ds_StoreInto(slot, v, proxy, DS_KIND_LIST, this);
    return out;
}

// Unlike Set, this never lengthens the list: an index at or past the count is an error.
void CDS_List::Replace(int index, const RValue& v) {
    if (index < 0 || index >= count) {
        Error_Report("ds_list_replace :: Trying to access an out-of-bounds index [| %d]", index);
        return;
    }
    RValue& slot = items[index];
    slot.kind &= KIND_MASK;
    slot.Release();
    Ds_StoreInto(slot, v, proxy, DS_KIND_LIST, this);
}

// Releases the element and closes the gap bitwise. The last slot is then a second copy of the
// element moved down, so it is zeroed; otherwise two slots would own one value. A nested container
// is not destroyed here, only in Clear.
void CDS_List::Delete(int index) {
    if (index < 0 || index >= count) return;
    items[index].kind &= KIND_MASK;
    items[index].Release();
    std::memmove(static_cast<void*>(items + index), items + index + 1,
                 sizeof(RValue) * static_cast<std::size_t>(count - index - 1));
    --count;
    ZeroSlot(items[count]);
}

int CDS_List::FindIndex(const RValue& v) const {
    for (int i = 0; i < count; ++i) {
        // The mark is stripped from a local copy because the element itself must keep it for
        // Clear. The scan is linear and returns the first match.
        RValue element = items[i];
        element.kind &= KIND_MASK;
        if (Ds_Compare(element, v) == 0) return i;
    }
    return -1;
}

// Nested containers are destroyed first, since ReleaseSlots strips the marks that name them. The
// block and its capacity stay for reuse; the destructor frees them.
void CDS_List::Clear() {
    DsMutex_Guard lock;
    destroying = 1;
    for (int i = 0; i < count; ++i) Ds_DestroyMarked(items[i]);
    ReleaseSlots(items, 0, capacity);
    count = 0;
    destroying = 0;
    Ds_DetachProxy(proxy);
}

// Leaves the list with n elements, all the number 0, in exactly n slots. If the slots are refused,
// the list stays empty.
bool CDS_List::SetCountExact(int n) {
    Clear();
    if (n != capacity && !ResizeSlots(items, capacity, n)) return false;
    count = n;
    return true;
}

void CDS_List::Copy(const CDS_List* source) {
    if (!source) {
        Clear();
        return;
    }
    if (source == this) return;
    if (!CopySlots(items, capacity, source->items, source->capacity, proxy, source->proxy, DS_KIND_LIST, this)) {
        count = 0;
        return;
    }
    // CopySlots made the capacities equal and copied each slot, so the source's count fits here.
    count = source->count;
    // The copy does not own what the source's marks name: two owners would destroy one
    // container twice, and a reused id would then reach an unrelated one.
    for (int i = 0; i < count; ++i) items[i].kind &= ~DS_MARK_BITS;
}

void CDS_List::Sort(bool ascending) {
    // Descending order negates the comparison result; equal elements still compare as 0.
    const int direction = ascending ? 1 : -1;
    // Elements move whole, so a nesting mark stays with its value; only the comparison sees the
    // bare kinds.
    QuickSort(items, count, [direction](const RValue& a, const RValue& b) {
        RValue x = a, y = b;
        x.kind &= KIND_MASK;
        y.kind &= KIND_MASK;
        return Ds_Compare(x, y) * direction;
    });
}

void CDS_List::Shuffle() {
    // Both indices from the game's generator, so a seeded game shuffles alike.
    for (int k = 0; k < 8 * count; ++k) {
        // Two draws per step and eight steps per element: 10 elements take 160 draws. Changing
        // that number shifts everything the game draws afterwards. An empty list draws nothing.
        const std::uint32_t a = Random_Int(count);
        const std::uint32_t b = Random_Int(count);
        QuickSort_SwapWhole(items[a], items[b]);
    }
}

// ---------------------------------------------------------------------------------------------
// Map

CDS_Map::CDS_Map(int bucketCount) {
    // A table needs at least one bucket. Refused its buckets (reported), the map makes do with its
    // own single one: the same entries, one chain.
    if (bucketCount < 1) bucketCount = 1;
    // One block holds the buckets and, after them, one occupancy bit per bucket in 64-bit words:
    // 128 buckets need 2 words.
    const std::size_t n = static_cast<std::size_t>(bucketCount), words = (n + 63) / 64;
    void* block = bucketCount > 1 ? Ds_Allocate(n * sizeof(Bucket) + words * sizeof(std::uint64_t), false) : nullptr;
    if (!block) {
        buckets = &m_oneBucket;
        occupied = &m_oneWord;
        m_oneWord = 0;
        mask = 0;
        return;
    }
    buckets = static_cast<Bucket*>(block);
    occupied = reinterpret_cast<std::uint64_t*>(buckets + n);
    // Only the bits are cleared. A bucket's first and last hold no meaningful value until its bit
    // is set, so every reader must check the bit first.
    std::memset(occupied, 0, words * sizeof(std::uint64_t));
    // The mask picks a bucket from the hash's low bits, so the bucket count must be a power of two
    // to reach them all: 64 buckets give mask 63.
    mask = bucketCount - 1;
}

CDS_Map::~CDS_Map() {
    Clear();
    // The single built-in bucket is a member of the map and must not be freed. The occupancy words
    // lie in the buckets' block and go with it; the nodes went in Clear.
    if (buckets != &m_oneBucket) std::free(buckets);
    std::free(m_index);
}

// Looks the key up in the side index, an open-addressed table with linear probing. A used slot
// holds the head of a chain of all nodes with one full hash, so the probe ends at that slot or at
// the first empty one. The loop relies on IndexReserve keeping at least one slot empty.
DsMapNode* CDS_Map::FindHashed(const RValue& key, std::uint32_t hash) const {
    if (!m_index) return nullptr;
    const bool plainKey = (key.kind & KIND_MASK) == VALUE_STRING || (key.kind & KIND_MASK) == VALUE_REAL;
    for (std::uint32_t i = hash & m_indexMask;; i = (i + 1) & m_indexMask) {
        const IndexSlot& slot = m_index[i];
        if (slot.Empty()) return nullptr;
        // MayHold is asked before the node is touched; the node's own hash then decides.
        if (!slot.MayHold(hash) || slot.Head()->hash != hash) continue;
        for (DsMapNode* n = slot.Head(); n; n = n->sameHash) {
            // Same kind and the same text or number: equal without the general comparison. (A
            // record of no text reads as the empty text: the empty keys a reader makes have none.)
            if (plainKey && n->key.kind == key.kind) {
                if (key.kind == VALUE_REAL) {
                    if (n->key.val == key.val) return n;
                } else if (n->key.pString == key.pString ||
                           (n->key.pString && key.pString && n->key.pString->Length() == key.pString->Length() &&
                            std::strcmp(n->key.pString->TextOrEmpty(), key.pString->TextOrEmpty()) == 0)) {
                    return n;
                }
            }
            // Marked keys and other kinds take the general comparison, on a copy with the bare
            // kind.
            RValue k = n->key;
            k.kind &= KIND_MASK;
            if (Ds_Compare(k, key) == 0) return n;
        }
        // One hash has one slot, so once its chain is used up further probing cannot find the key.
        return nullptr;
    }
}

// Starts with 16 slots and doubles after that, so the capacity stays a power of two as m_indexMask
// needs. When refused, the old index is untouched and still valid. The number of used slots does
// not change, since each head keeps one slot.
bool CDS_Map::IndexGrow() {
    // Same-hash chains move whole: only their heads are placed again.
    IndexSlot* old = m_index;
    const std::uint32_t oldCapacity = old ? m_indexMask + 1 : 0;
    const std::uint32_t capacity = old ? oldCapacity * 2 : 16;
    auto* grown = static_cast<IndexSlot*>(Ds_Allocate(sizeof(IndexSlot) * capacity, true));
    if (!grown) return false;
    m_index = grown;
    m_indexMask = capacity - 1;
    for (std::uint32_t k = 0; k < oldCapacity; ++k) {
        if (old[k].Empty()) continue;
        std::uint32_t i = old[k].Head()->hash & m_indexMask;
        while (!m_index[i].Empty()) i = (i + 1) & m_indexMask;
        m_index[i] = old[k];
    }
    std::free(old);
    return true;
}

// Needs an index with an empty slot, see IndexReserve. A node whose hash is already present goes
// to the end of that chain, which keeps the chain in insertion order; FindNext relies on this.
void CDS_Map::IndexLink(DsMapNode* node) {
    for (std::uint32_t i = node->hash & m_indexMask;; i = (i + 1) & m_indexMask) {
        IndexSlot& slot = m_index[i];
        if (slot.Empty()) {
            // The slot stores the address within kAddressMask. An address with bits outside it
            // could not be read back, so the program stops here.
            if (reinterpret_cast<std::uintptr_t>(node) & ~IndexSlot::kAddressMask) std::abort();
            slot.Set(node);
            node->sameHash = nullptr;
            // Counts used slots, not nodes: entries sharing a hash add one together.
            ++m_indexUsed;
            return;
        }
        if (slot.MayHold(node->hash) && slot.Head()->hash == node->hash) {
            DsMapNode* tail = slot.Head();
            while (tail->sameHash) tail = tail->sameHash;
            tail->sameHash = node;
            node->sameHash = nullptr;
            return;
        }
    }
}

bool CDS_Map::IndexReserve() {
    // A growth refused (reported) is asked for again at the next entry; meanwhile heads go into
    // the index as it is while one slot stays empty (the probes end there).
    if (m_index && (m_indexUsed + 1) * 4 <= (m_indexMask + 1) * 3) return true;
    return IndexGrow() || (m_index && m_indexUsed + 1 < m_indexMask + 1);
}

// Needs the node's hash and sameHash intact, so it runs before the node is given back. A node
// inside a chain is just unlinked; a head with followers hands its slot to the next one; only a
// lone head empties a slot.
void CDS_Map::IndexRemove(DsMapNode* node) {
    std::uint32_t i = node->hash & m_indexMask;
    while (!m_index[i].Empty() && !(m_index[i].MayHold(node->hash) && m_index[i].Head()->hash == node->hash))
        i = (i + 1) & m_indexMask;
    DsMapNode* head = m_index[i].Head();
    if (!head) return;
    if (head != node) {
        while (head->sameHash && head->sameHash != node) head = head->sameHash;
        if (head->sameHash == node) head->sameHash = node->sameHash;
        return;
    }
    if (node->sameHash) {
        m_index[i].Set(node->sameHash);
        return;
    }
    // Backward-shift deletion keeps every probe run unbroken.
    m_index[i].bits = 0;
    --m_indexUsed;
    for (std::uint32_t j = (i + 1) & m_indexMask; !m_index[j].Empty(); j = (j + 1) & m_indexMask) {
        // Moves the entry at j into the hole at i when its probe run would pass the hole, that is
        // when its home is not in the circular range after i up to j. With the hole at 3 and j at
        // 5, home 3 moves and home 4 stays. The second form covers the wrap: with the hole at 15
        // and j at 1, home 15 moves and home 0 stays.
        const std::uint32_t home = m_index[j].Head()->hash & m_indexMask;
        const bool movable = (j > i) ? (home <= i || home > j) : (home <= i && home > j);
        if (movable) {
            m_index[i] = m_index[j];
            m_index[j].bits = 0;
            i = j;
        }
    }
}

// Takes a node from the free list, else the next one of the newest chunk. Chunks hold 8 nodes,
// then double up to 1024. Nodes never move, so pointers to them stay valid until the entry is
// deleted or the map is emptied. The node comes back with its fields unset.
DsMapNode* CDS_Map::NewNode() {
    if (DsMapNode* node = m_freeNodes) {
        m_freeNodes = node->next;
        return node;
    }
    if (!m_chunks || m_chunks->used == m_chunks->size) {
        const std::int32_t size = m_chunks ? std::min(m_chunks->size * 2, 1024) : 8;
        // Each node on a cache line of its own (the header takes one line too): a lookup that
        // reaches a node then reads one line, not the two that a node across a boundary needs.
        const std::size_t bytes = sizeof(NodeChunk) + sizeof(DsMapNode) * static_cast<std::size_t>(size);
        auto* chunk =
            static_cast<NodeChunk*>(Ds_AllocateAligned(kNodeAlign, (bytes + kNodeAlign - 1) / kNodeAlign * kNodeAlign));
        if (!chunk) return nullptr; // refused (reported)
        chunk->next = m_chunks;
        chunk->size = size;
        chunk->used = 0;
        m_chunks = chunk;
    }
    // The nodes follow directly after the chunk's header.
    auto* nodes = reinterpret_cast<DsMapNode*>(m_chunks + 1);
    return &nodes[m_chunks->used++];
}

// Reuses next as the link of the free list. Key and value must already be released; the memory
// itself goes back only in FreeEntries.
void CDS_Map::FreeNode(DsMapNode* node) {
    node->next = m_freeNodes;
    m_freeNodes = node;
}

// Adds an entry without looking for the key, so callers make sure it is absent. The node goes to
// the end of its bucket's chain and into the side index. Null means a refusal.
DsMapNode* CDS_Map::Append(const RValue& key, const RValue& value, std::uint32_t hash) {
    // Room in the index and a node first: a refusal leaves the map as it was.
    if (!IndexReserve()) return nullptr;
    DsMapNode* node = NewNode();
    if (!node) return nullptr;
    node->hash = hash;
    node->next = nullptr;
    node->sameHash = nullptr;
    const bool collected = Ds_IsCollected(key) || Ds_IsCollected(value);
    if (collected) {
        if (!proxy) proxy = new DS_GCProxy(DS_KIND_MAP, this);
        GC_PushLocalRoot(proxy);
    }
    node->key.CopyInit(key);
    node->value.CopyInit(value);
    if (collected) GC_PopLocalRoots(1);
    // Finds the bucket's occupancy bit: bucket 70 is bit 6 of word 1. With the bit clear, the
    // bucket's pointers are leftovers, so first is set afresh instead of being followed.
    const std::uint32_t at = hash & static_cast<std::uint32_t>(mask);
    Bucket& b = buckets[at];
    const std::uint64_t bit = std::uint64_t{1} << (at & 63);
    if (occupied[at >> 6] & bit) {
        node->prev = b.last;
        b.last->next = node;
    } else {
        node->prev = nullptr;
        b.first = node;
        occupied[at >> 6] |= bit;
    }
    b.last = node;
    ++count;
    IndexLink(node);
    return node;
}

// Leaves an existing entry as it is. False therefore means either that the key was present or that
// memory was refused.
bool CDS_Map::Add(const RValue& key, const RValue& value) {
    const std::uint32_t hash = DsMap_KeyHash(key);
    if (FindHashed(key, hash)) return false;
    return Append(key, value, hash) != nullptr;
}

// When text is given it replaces the number as the value. The map stores through CopyInit, so the
// two local values are released here.
bool CDS_Map::AddByName(const char* key, double number, const char* text) {
    RValue k, v;
    k.InitUndefined();
    k.SetString(key);
    v.InitNumber(number);
    if (text) v.SetString(text);
    const bool added = Add(k, v);
    k.Release();
    v.Release();
    return added;
}

// Overwrites the entry, key included, or appends one. For a new key out receives the new value,
// for an existing one the value it had before.
void CDS_Map::Set(const RValue& key, const RValue& value, RValue* out) {
    const std::uint32_t kind = key.Kind();
    if (kind == VALUE_VEC3 || kind == VALUE_VEC4 || kind == VALUE_VEC44 || kind == VALUE_ACCESSOR ||
        kind == VALUE_NULL || kind == VALUE_ITERATOR || kind > VALUE_REF)
        Error_Report("Illegal key type for ds_map");
    const std::uint32_t hash = DsMap_KeyHash(key);
    DsMapNode* node = FindHashed(key, hash);
    if (!node) {
        if (out) Ds_CopyOut(*out, value);
        Append(key, value, hash);
        return;
    }
    if (out) Ds_CopyOut(*out, node->value);
    const bool collected = Ds_IsCollected(key) || Ds_IsCollected(value);
    if (collected && !proxy) proxy = new DS_GCProxy(DS_KIND_MAP, this);
    if (collected) GC_PushLocalRoot(proxy);
    // The old contents are kept aside and released only after the new ones are in, because the
    // caller may pass the very value the entry holds. The hash is equal, so the node stays in its
    // bucket and index chain.
    RValue oldKey = node->key, oldValue = node->value;
    node->key.CopyInit(key);
    node->value.CopyInit(value);
    if (collected) GC_PopLocalRoots(1);
    oldKey.kind &= KIND_MASK;
    oldValue.kind &= KIND_MASK;
    oldKey.Release();
    oldValue.Release();
}

// Changes only the value and keeps the stored key, unlike Set. It returns true when the key
// existed and false when an entry had to be appended.
bool CDS_Map::Replace(const RValue& key, const RValue& value) {
    const std::uint32_t hash = DsMap_KeyHash(key);
    DsMapNode* node = FindHashed(key, hash);
    if (!node) {
        Append(key, value, hash);
        return false;
    }
    RValue old = node->value;
    Ds_StoreInto(node->value, value, proxy, DS_KIND_MAP, this);
    old.kind &= KIND_MASK;
    old.Release();
    return true;
}

// An absent key is ignored. The node leaves the index first, while its hash and links are intact,
// then its bucket, and is recycled last.
void CDS_Map::Delete(const RValue& key) {
    DsMapNode* node = Find(key);
    if (!node) return;
    IndexRemove(node);
    const std::uint32_t at = node->hash & static_cast<std::uint32_t>(mask);
    Bucket& b = buckets[at];
    if (node->prev)
        node->prev->next = node->next;
    else
        b.first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        b.last = node->prev;
    // An emptied bucket must lose its bit, or iteration would read a null first entry from it.
    if (!b.first) occupied[at >> 6] &= ~(std::uint64_t{1} << (at & 63));
    node->key.kind &= KIND_MASK;
    node->value.kind &= KIND_MASK;
    node->key.Release();
    node->value.Release();
    FreeNode(node);
    --count;
}

// Gives the first occupied bucket at or after from, or -1. The first word is masked to drop the
// lower buckets: from 70 starts in word 1 with bits 0 to 5 removed. The loop ends with a nonzero
// word, which __builtin_ctzll requires.
int CDS_Map::FirstOccupied(int from) const {
    if (from > mask) return -1;
    int word = from >> 6;
    std::uint64_t bits = occupied[word] & (~std::uint64_t{0} << (from & 63));
    const int words = (mask >> 6) + 1;
    while (!bits) {
        if (++word == words) return -1;
        bits = occupied[word];
    }
    return word * 64 + __builtin_ctzll(bits);
}

// The mirror of FirstOccupied: the last occupied bucket at or before from. From 70 keeps bits 0 to
// 6 of word 1; if bit 6 is set, 57 zeros lead it and the result is 64 + 63 - 57 = 70.
int CDS_Map::LastOccupied(int from) const {
    if (from < 0) return -1;
    int word = from >> 6;
    std::uint64_t bits = occupied[word] & (~std::uint64_t{0} >> (63 - (from & 63)));
    while (!bits) {
        if (--word < 0) return -1;
        bits = occupied[word];
    }
    return word * 64 + 63 - __builtin_clzll(bits);
}

// Iteration runs by bucket number and, within a bucket, by insertion, so it is not the insertion
// order of the whole map.
DsMapNode* CDS_Map::First() const {
    const int i = FirstOccupied(0);
    return i < 0 ? nullptr : buckets[i].first;
}

// Finds the next bucket from the node's own hash, so the node must still be in the map: take the
// next one before deleting it.
DsMapNode* CDS_Map::Next(const DsMapNode* node) const {
    if (node->next) return node->next;
    const int i = FirstOccupied(static_cast<int>(node->hash & static_cast<std::uint32_t>(mask)) + 1);
    return i < 0 ? nullptr : buckets[i].first;
}

DsMapNode* CDS_Map::Last() const {
    const int i = LastOccupied(mask);
    return i < 0 ? nullptr : buckets[i].last;
}

DsMapNode* CDS_Map::Previous(const DsMapNode* node) const {
    if (node->prev) return node->prev;
    const int i = LastOccupied(static_cast<int>(node->hash & static_cast<std::uint32_t>(mask)) - 1);
    return i < 0 ? nullptr : buckets[i].last;
}

const RValue* CDS_Map::FindFirst() const {
    DsMapNode* n = First();
    return n ? &n->key : nullptr;
}

const RValue* CDS_Map::FindLast() const {
    DsMapNode* n = Last();
    return n ? &n->key : nullptr;
}

// Null stands both for an absent key and for the last entry.
const RValue* CDS_Map::FindNext(const RValue& key) const {
    // The first entry in iteration order with an equal key and hash is the index's first match.
    DsMapNode* n = Find(key);
    if (!n) return nullptr;
    DsMapNode* next = Next(n);
    return next ? &next->key : nullptr;
}

const RValue* CDS_Map::FindPrevious(const RValue& key) const {
    // Equality alone, so a key within the precision in another bucket counts: walk in order.
    for (DsMapNode* n = First(); n; n = Next(n)) {
        RValue k = n->key;
        k.kind &= KIND_MASK;
        if (Ds_Compare(k, key) == 0) {
            DsMapNode* previous = Previous(n);
            return previous ? &previous->key : nullptr;
        }
    }
    return nullptr;
}

// Releases all entries, then frees the chunks as a whole, which also disposes of the nodes on the
// free list. The buckets' pointers go stale, which is harmless once the bits are cleared. The
// index keeps its size and is only emptied. Nested containers and the proxy are left to Clear.
void CDS_Map::FreeEntries() {
    for (int i = FirstOccupied(0); i >= 0; i = FirstOccupied(i + 1)) {
        for (DsMapNode* n = buckets[i].first; n;) {
            DsMapNode* next = n->next;
            n->key.kind &= KIND_MASK;
            n->value.kind &= KIND_MASK;
            n->key.Release();
            n->value.Release();
            n = next;
        }
    }
    std::memset(occupied, 0, static_cast<std::size_t>((mask >> 6) + 1) * sizeof(std::uint64_t));
    count = 0;
    for (NodeChunk* c = m_chunks; c;) {
        NodeChunk* next = c->next;
        std::free(c);
        c = next;
    }
    m_chunks = nullptr;
    m_freeNodes = nullptr;
    if (m_index) std::memset(static_cast<void*>(m_index), 0, sizeof(IndexSlot) * (m_indexMask + 1));
    m_indexUsed = 0;
}

void CDS_Map::Clear() {
    DsMutex_Guard lock;
    destroying = 1;
    // Must run before FreeEntries, which strips the marks and frees the nodes.
    for (DsMapNode* n = First(); n; n = Next(n)) Ds_DestroyMarked(n->value);
    FreeEntries();
    destroying = 0;
    Ds_DetachProxy(proxy);
}

// A null source leaves this map as it is, while the other containers empty themselves. Entries are
// appended in the source's iteration order into this map's own buckets, whose number may differ.
// After a refusal the entries copied so far remain.
void CDS_Map::Copy(const CDS_Map* source) {
    if (!source || source == this) return;
    FreeEntries();
    if (source->proxy && !proxy) proxy = new DS_GCProxy(DS_KIND_MAP, this);
    for (DsMapNode* n = source->First(); n; n = source->Next(n)) {
        // Marks cleared: the copy does not own the source's nested containers (see CDS_List::Copy).
        RValue value = n->value;
        value.kind &= ~DS_MARK_BITS;
        if (!Append(n->key, value, DsMap_KeyHash(n->key))) return; // refused (reported): the copy ends
    }
}

// ---------------------------------------------------------------------------------------------
// Stack

CDS_Stack::~CDS_Stack() {
    Clear();
}

// The value is stored before count rises, so GCMark does not walk the slot until it is filled.
// Whatever bits a popped value left there are overwritten without a release.
void CDS_Stack::Push(const RValue& v) {
    if (count >= capacity && !ResizeSlots(items, capacity, count + 16)) return; // refused (reported)
    Ds_StoreInto(items[count], v, proxy, DS_KIND_STACK, this);
    ++count;
}

// Returns the slot itself, not a copy, and the value in it now belongs to the caller. The pointer
// holds only until the next change to the stack, since a push may overwrite or move the slot.
RValue* CDS_Stack::Pop() {
    if (count <= 0) return nullptr;
    --count;
    return &items[count];
}

void CDS_Stack::Clear() {
    // Only slots below count are released; those above may hold popped values that belong to the
    // callers who took them.
    for (int i = 0; i < count; ++i) items[i].Release();
    std::free(items);
    items = nullptr;
    count = capacity = 0;
    Ds_DetachProxy(proxy);
}

bool CDS_Stack::SetCountExact(int n) {
    Clear();
    if (!ResizeSlots(items, capacity, n)) return false;
    // Takes the capacity rather than n, so a zero or negative n gives an empty stack.
    count = capacity;
    return true;
}

void CDS_Stack::Copy(const CDS_Stack* source) {
    if (!source) {
        Clear();
        return;
    }
    if (source == this) return;
    // Slots past the count may hold popped values that were handed over; treat them as empty.
    ReleaseSlots(items, 0, count);
    if (items) std::memset(static_cast<void*>(items), 0, sizeof(RValue) * static_cast<std::size_t>(capacity));
    if (source->capacity != capacity && !ResizeSlots(items, capacity, source->capacity)) {
        count = 0; // refused (reported): the copy is empty
        return;
    }
    if (source->proxy && !proxy) proxy = new DS_GCProxy(DS_KIND_STACK, this);
    if (proxy) GC_PushLocalRoot(proxy);
    for (int i = 0; i < source->count; ++i) items[i].CopyInit(source->items[i]);
    if (proxy) GC_PopLocalRoots(1);
    count = source->count;
}

// ---------------------------------------------------------------------------------------------
// Queue

CDS_Queue::~CDS_Queue() {
    Clear();
    std::free(items);
}

// The tail only moves forward here. Slots freed at the front come back when Dequeue moves the rest
// down.
void CDS_Queue::Enqueue(const RValue& v) {
    if (tail >= capacity && !ResizeSlots(items, capacity, tail + 16)) return; // refused (reported)
    Ds_StoreInto(items[tail], v, proxy, DS_KIND_QUEUE, this);
    ++tail;
}

// Returns the slot itself, to be read before the queue changes again. Null means empty.
RValue* CDS_Queue::Dequeue() {
    if (head == tail) return nullptr;
    RValue* out = &items[head++];
    // Moves the rest down once more than 16 slots at the front are used up and fewer remain than
    // that. With head now 17 and tail 33, 16 elements move to slots 0 to 15, and the returned slot
    // 16 is untouched; with tail 34 nothing moves yet.
    if (head > 16 && head > tail / 2) {
        // The moved run ends below the dequeued slot (tail - head < head), so the element the
        // caller is about to copy out stays intact.
        const int n = tail - head;
        std::memmove(static_cast<void*>(items), items + head, sizeof(RValue) * static_cast<std::size_t>(n));
        std::memset(static_cast<void*>(items + head), 0, sizeof(RValue) * static_cast<std::size_t>(tail - head));
        tail = n;
        head = 0;
    }
    return out;
}

void CDS_Queue::Clear() {
    ReleaseSlots(items, 0, capacity);
    head = tail = 0;
    capacity = 0;
    std::free(items);
    items = nullptr;
    Ds_DetachProxy(proxy);
}

// Provides the slots only: head and tail stay 0, so the queue is still empty afterwards.
bool CDS_Queue::SetSlotsExact(int slots) {
    Clear();
    return ResizeSlots(items, capacity, slots);
}

void CDS_Queue::Copy(const CDS_Queue* source) {
    if (!source) {
        Clear();
        return;
    }
    if (source == this) return;
    if (!CopySlots(items, capacity, source->items, source->capacity, proxy, source->proxy, DS_KIND_QUEUE, this)) {
        head = tail = 0;
        return;
    }
    // CopySlots keeps every slot at its position, so the source's head and tail apply unchanged.
    head = source->head;
    tail = source->tail;
}

// ---------------------------------------------------------------------------------------------
// Priority queue

CDS_Priority::~CDS_Priority() {
    Clear();
}

// Entry i is values[i] with priorities[i], in no sorted order; the searches scan instead. Count
// rises only after both halves are stored, so a refusal leaves no half entry.
void CDS_Priority::Add(const RValue& v, const RValue& priority) {
    // Each array grows on its own: one refused (reported) refuses the entry.
    if (count >= valueCapacity && !ResizeSlots(values, valueCapacity, count + 16)) return;
    if (count >= priorityCapacity && !ResizeSlots(priorities, priorityCapacity, count + 16)) return;
    Ds_StoreInto(values[count], v, proxy, DS_KIND_PRIORITY, this);
    Ds_StoreInto(priorities[count], priority, proxy, DS_KIND_PRIORITY, this);
    ++count;
}

// Changes the first entry with an equal value and ignores a value not found. The old priority is
// released after the new one is stored.
void CDS_Priority::ChangePriority(const RValue& v, const RValue& priority) {
    for (int i = 0; i < count; ++i) {
        if (Ds_Compare(values[i], v) != 0) continue;
        RValue old = priorities[i];
        Ds_StoreInto(priorities[i], priority, proxy, DS_KIND_PRIORITY, this);
        old.Release();
        return;
    }
}

RValue* CDS_Priority::FindPriority(const RValue& v) const {
    for (int i = 0; i < count; ++i)
        if (Ds_Compare(values[i], v) == 0) return &priorities[i];
    return nullptr;
}

// Fills the gap with the last entry, so removal moves one entry but does not keep the order:
// removing entry 1 of 5 puts entry 4 at index 1. The last slots are zeroed because their bits now
// have an owner at i.
void CDS_Priority::RemoveAt(int i) {
    values[i].Release();
    priorities[i].Release();
    --count;
    std::memcpy(static_cast<void*>(&values[i]), &values[count], sizeof(RValue));
    std::memcpy(static_cast<void*>(&priorities[i]), &priorities[count], sizeof(RValue));
    ZeroSlot(values[count]);
    ZeroSlot(priorities[count]);
}

void CDS_Priority::DeleteValue(const RValue& v) {
    for (int i = 0; i < count; ++i) {
        if (Ds_Compare(values[i], v) == 0) {
            RemoveAt(i);
            return;
        }
    }
}

// Index of the highest priority for sign 1, of the lowest for -1, or -1 when empty. The comparison
// is strict, so the lowest index wins a tie: priorities 3, 1, 1 with sign -1 give index 1.
int CDS_Priority::Best(int sign) const {
    if (count == 0) return -1;
    int best = 0;
    for (int i = 1; i < count; ++i)
        if (Ds_Compare(priorities[i], priorities[best]) * sign > 0) best = i;
    return best;
}

RValue* CDS_Priority::FindMax() const {
    const int i = Best(1);
    return i < 0 ? nullptr : &values[i];
}

RValue* CDS_Priority::FindMin() const {
    const int i = Best(-1);
    return i < 0 ? nullptr : &values[i];
}

// out must hold a valid value on entry, because it is released first. An empty queue gives the
// number 0.
void CDS_Priority::DeleteMax(RValue& out) {
    const int i = Best(1);
    out.Release();
    if (i < 0) {
        out.InitNumber(0);
        return;
    }
    // The copy is taken before RemoveAt releases the queue's own value.
    out.CopyInit(values[i]);
    RemoveAt(i);
}

void CDS_Priority::DeleteMin(RValue& out) {
    const int i = Best(-1);
    out.Release();
    if (i < 0) {
        out.InitNumber(0);
        return;
    }
    out.CopyInit(values[i]);
    RemoveAt(i);
}

void CDS_Priority::Clear() {
    ReleaseSlots(values, 0, valueCapacity);
    ReleaseSlots(priorities, 0, priorityCapacity);
    std::free(values);
    std::free(priorities);
    values = priorities = nullptr;
    count = valueCapacity = priorityCapacity = 0;
    Ds_DetachProxy(proxy);
}

// Gives n entries whose value and priority are both the number 0. If either array is refused,
// count stays 0; each array keeps its own capacity, so later calls still work.
bool CDS_Priority::SetCountExact(int n) {
    Clear();
    if (!ResizeSlots(values, valueCapacity, n) || !ResizeSlots(priorities, priorityCapacity, n)) return false;
    count = n;
    return true;
}

void CDS_Priority::Copy(const CDS_Priority* source) {
    if (!source) {
        Clear();
        return;
    }
    if (source == this) return;
    const bool copied = CopySlots(values, valueCapacity, source->values, source->valueCapacity, proxy, source->proxy,
                                  DS_KIND_PRIORITY, this) &&
                        CopySlots(priorities, priorityCapacity, source->priorities, source->priorityCapacity, proxy,
                                  source->proxy, DS_KIND_PRIORITY, this);
    count = copied ? source->count : 0; // refused (reported): the copy is empty
    // When the priorities are refused the values may already be copied. They are released here,
    // since an empty queue must not keep them.
    if (!copied) ReleaseSlots(values, 0, valueCapacity);
}
