// The bookkeeping of the vector cache (see Vector_Cache.h); Vector_Draw.cpp builds and draws the
// buffers.
#include "Files/Sprite/Vector_Cache.h"

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Graphics/VertexBuilder.h"

#include <algorithm>
#include <unordered_map>

// Tracks which vertex buffers are cached, for which shape and colours, and when they were last
// drawn. An entry sits in one global list ordered by last use and, until orphaned, also in the
// list of its key; keys live in a per-shape map. A draw looks up its key, asks for a hit and
// touches it, or on a miss makes room and inserts. Eviction, pruning and a lowered limit all free
// through FreeOldest, from the oldest end. The used figure must equal the summed cost plus
// overhead of the listed entries, orphans included.
struct VectorCacheMap {
    std::unordered_multimap<std::uint64_t, VectorCacheKey*> keys;
};

namespace {

VectorCacheState s_cache;

std::int64_t BuilderFrame() {
    return std::int64_t(VertexBuilder_FrameNumber());
}
std::int64_t (*s_clock)() = BuilderFrame;

// Compares the full 64-bit values, since the hash keeps only the low 16 bits: multipliers 0 and
// 65536 hash alike but are different colours.
bool SameColour(const VectorCacheColour& a, const VectorCacheColour& b) {
    if (a.textured != b.textured) return false;
    for (int k = 0; k < 4; ++k)
        if (a.multiply[k] != b.multiply[k] || a.add[k] != b.add[k]) return false;
    return true;
}

// A missing neighbour means the entry was an end of the list, so the list's own end pointer moves
// instead. The counts are left to the caller.
void UnlinkLru(VectorCacheEntry* e) {
    (e->older ? e->older->newer : s_cache.oldest) = e->newer;
    (e->newer ? e->newer->older : s_cache.newest) = e->older;
    e->older = e->newer = nullptr;
}

void LinkNewest(VectorCacheEntry* e) {
    e->older = s_cache.newest;
    e->newer = nullptr;
    (s_cache.newest ? s_cache.newest->newer : s_cache.oldest) = e;
    s_cache.newest = e;
}

// Several keys can share a hash, so the map is searched for this very pointer; erasing by hash
// would lose the others. The key must hold no entries, as they would keep pointing at it.
void DropKey(VectorCacheKey* key) {
    auto range = key->map->keys.equal_range(key->hash);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == key) {
            key->map->keys.erase(it);
            break;
        }
    delete key;
}

// Takes the entry off its key's list; a key left empty goes unless it is the one being filled.
void RemoveFromKey(VectorCacheEntry* e, const VectorCacheKey* filling) {
    VectorCacheKey* key = e->key;
    if (!key) return;
    (e->keyPrev ? e->keyPrev->keyNext : key->entries) = e->keyNext;
    if (e->keyNext) e->keyNext->keyPrev = e->keyPrev;
    e->keyNext = e->keyPrev = nullptr;
    e->key = nullptr;
    if (--key->entryCount == 0 && key != filling) DropKey(key);
}

// Does not lower the used figure: FreeOldest subtracts its total once, and VectorCache_ReleaseAll
// sets it to zero.
void FreeEntry(VectorCacheEntry* e, const VectorCacheKey* filling) {
    RemoveFromKey(e, filling);
    UnlinkLru(e);
    if (e->buffer) {
        GR_D3D_ReleaseVertexBuffer(e->buffer);
        delete e->buffer;
    }
    delete e;
    --s_cache.entryCount;
}

// Frees from the oldest end until need bytes went, leaving alone what was drawn after the
// threshold frame; returns what was freed (taken off used).
std::int64_t FreeOldest(std::int64_t need, const VectorCacheKey* filling, bool ageLimited, std::int64_t ageLimit,
                        int countLimit) {
    // At frame 100 this is 97: an entry last drawn in frame 97 may go, one from 98 on stays.
    const std::int64_t recent = s_cache.oldest ? s_clock() - 3 : 0;
    // An age limit can only make the test stricter; a negative one means none was given.
    const std::int64_t threshold = ageLimit >= 0 && ageLimit < recent ? ageLimit : recent;
    std::int64_t freed = 0;
    int count = 0;
    while (s_cache.oldest && freed < need && (countLimit < 0 || count < countLimit)) {
        VectorCacheEntry* e = s_cache.oldest;
        // The list is in order of last use, so everything after this entry is at least as young
        // and the walk can end.
        if (ageLimited && e->lastUsed > threshold) break;
        freed += e->cost + kVectorCacheEntryOverhead;
        FreeEntry(e, filling);
        ++count;
    }
    s_cache.used -= freed;
    return freed;
}

} // namespace

VectorCacheState& VectorCache_State() {
    return s_cache;
}

std::int64_t VectorCache_Frame() {
    return s_clock();
}

void VectorCache_SetFrameClock(std::int64_t (*clock)()) {
    s_clock = clock ? clock : BuilderFrame;
}

VectorCacheSlot& VectorCacheSlot::operator=(const VectorCacheSlot& other) {
    // Moves in an empty slot, which orphans this shape's own entries; self-assignment keeps them.
    if (this != &other) *this = VectorCacheSlot();
    return *this;
}

VectorCacheSlot& VectorCacheSlot::operator=(VectorCacheSlot&& other) noexcept {
    if (this != &other) {
        this->~VectorCacheSlot();
        map_ = other.map_;
        other.map_ = nullptr;
    }
    return *this;
}

VectorCacheSlot::~VectorCacheSlot() {
    if (!map_) return;
    for (auto& [hash, key] : map_->keys) {
        for (VectorCacheEntry* e = key->entries; e;) {
            // Read before the links are cleared. The entry itself stays in the global list and in
            // the used figure until eviction.
            VectorCacheEntry* next = e->keyNext;
            // With a null key, RemoveFromKey returns at once when the entry is freed later, and so
            // never touches the deleted key.
            e->key = nullptr, e->keyNext = e->keyPrev = nullptr;
            e = next;
        }
        delete key;
    }
    delete map_;
    map_ = nullptr;
}

std::uint64_t VectorCache_Hash(const VectorCacheColour& c) {
    std::uint64_t m = 0, a = 0;
    for (int k = 0; k < 4; ++k) {
        m = m << 16 | (std::uint64_t(c.multiply[k]) & 0xFFFF);
        a = a << 16 | (std::uint64_t(c.add[k]) & 0xFFFF);
    }
    // The turn keeps equal multipliers and adds from cancelling out in the xor. Textured with
    // default colours gives 0x0100010001000101.
    return std::uint64_t(c.textured) ^ m ^ (a << 8 | a >> 56);
}

VectorCacheKey* VectorCache_Key(VectorCacheSlot& slot, const VectorCacheColour& colour) {
    if (!slot.map_) slot.map_ = new VectorCacheMap;
    const std::uint64_t hash = VectorCache_Hash(colour);
    auto range = slot.map_->keys.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (SameColour(it->second->colour, colour)) return it->second;
    auto* key = new VectorCacheKey;
    key->hash = hash, key->colour = colour, key->map = slot.map_;
    slot.map_->keys.emplace(hash, key);
    return key;
}

VectorCacheEntry* VectorCache_Hit(VectorCacheKey* key, float wanted) {
    for (VectorCacheEntry* e = key->entries; e; e = e->keyNext) {
        // An entry built for width 1.0 serves 0.8 to 1.25. At width 0 both bounds are 0, so only a
        // wanted 0 matches.
        if (!e->buffer || !(0.8f * e->fringeWidth <= wanted && wanted <= 1.25f * e->fringeWidth)) continue;
        // Only the key's list is reordered here; the frame stamp and the global order change in
        // VectorCache_Touch.
        if (e != key->entries) {
            e->keyPrev->keyNext = e->keyNext;
            if (e->keyNext) e->keyNext->keyPrev = e->keyPrev;
            e->keyPrev = nullptr, e->keyNext = key->entries;
            key->entries->keyPrev = e;
            key->entries = e;
        }
        return e;
    }
    return nullptr;
}

void VectorCache_DropIfEmpty(VectorCacheKey* key) {
    if (key && key->entryCount == 0) DropKey(key);
}

// Does not test the limit, so room has to be made with VectorCache_Evict beforehand.
VectorCacheEntry* VectorCache_Insert(VectorCacheKey* key, float fringeWidth, GR_D3D_VertexBuffer* buffer,
                                     int vertexCount, std::int64_t cost) {
    auto* e = new VectorCacheEntry;
    e->fringeWidth = fringeWidth, e->buffer = buffer, e->vertexCount = vertexCount, e->cost = cost;
    e->key = key;
    e->keyNext = key->entries;
    if (key->entries) key->entries->keyPrev = e;
    key->entries = e;
    ++key->entryCount;
    s_cache.used += cost + kVectorCacheEntryOverhead;
    s_cache.maxUsed = std::max(s_cache.maxUsed, s_cache.used);
    e->lastUsed = s_clock();
    LinkNewest(e);
    ++s_cache.entryCount;
    return e;
}

void VectorCache_Touch(VectorCacheEntry* e) {
    e->lastUsed = s_clock();
    if (s_cache.newest == e) return;
    UnlinkLru(e);
    LinkNewest(e);
}

bool VectorCache_Evict(std::int64_t amount, VectorCacheKey* filling, bool ageLimited, std::int64_t ageLimit,
                       int countLimit) {
    // With limit 1000, used 900 and amount 300, 200 bytes must go. A negative amount makes this
    // equal to used, which empties the cache.
    const std::int64_t need = (amount < 0 ? s_cache.limit : amount) + s_cache.used - s_cache.limit;
    if (need <= 0) return true;
    // On false, some entries may still have been freed.
    return FreeOldest(need, filling, ageLimited, ageLimit, countLimit) >= need;
}

void VectorCache_Prune() {
    const std::int64_t frame = s_clock();
    // Also keeps the age limit passed below from going negative, which FreeOldest would read as no
    // limit.
    const bool ageing = frame - s_cache.pruneAge >= 0;
    if (ageing) {
        // With the defaults this is 335544 bytes. Freeing one entry of 500000 leaves a debt of
        // 164456, so the next frame starts with 171088. The minimum of 1 keeps ageing alive under
        // a tiny limit.
        const std::int64_t budget =
            std::max<std::int64_t>(std::int64_t(double(s_cache.limit) * s_cache.pruneFraction), 1);
        // A surplus is not carried into the next frame, only a debt.
        s_cache.ageingBudget = std::min(budget, s_cache.used) + std::min<std::int64_t>(s_cache.ageingBudget, 0);
    }
    std::int64_t freed = 0;
    if (s_cache.used > s_cache.limit) {
        freed = FreeOldest(s_cache.used - s_cache.limit, nullptr, true, -1, -1);
        s_cache.maxUsed = s_cache.used;
    }
    if (!ageing) return;
    // Bytes freed to get under the limit count against the ageing share, so a frame does not pay
    // for both in full.
    s_cache.ageingBudget -= freed;
    // Ageing frees what has gone unused for the prune age, up to its budget, however far under
    // the limit the cache is: measured against the limit it would never free anything there.
    if (s_cache.ageingBudget > 0)
        s_cache.ageingBudget -= FreeOldest(s_cache.ageingBudget, nullptr, true, frame - s_cache.pruneAge, -1);
}

void VectorCache_SetLimit(std::int64_t n) {
    if (n != s_cache.limit) s_cache.maxUsed = 0;
    if (n >= s_cache.limit) {
        s_cache.limit = n;
        return;
    }
    n = std::max<std::int64_t>(n, 0);
    // Runs while the old limit still stands: from 1000 down to 600 with 900 used, the amount 400
    // gives a need of 300, exactly used minus the new limit.
    if (s_cache.used > n && !VectorCache_Evict(s_cache.limit - n, nullptr, true, -1, -1)) {
        // What was drawn too lately to free is orphaned, oldest first, until the rest fits: no draw
        // finds it again and a later prune frees it.
        const std::int64_t shortfall = s_cache.used - n;
        std::int64_t walked = 0;
        for (VectorCacheEntry* e = s_cache.oldest; e && walked < shortfall; e = e->newer) {
            walked += e->cost + kVectorCacheEntryOverhead;
            // Leaves the global links alone, so the walk can go on through the newer pointer. Keys
            // that empty are deleted, so a key pointer must not be held across a change of limit.
            RemoveFromKey(e, nullptr);
        }
    }
    s_cache.limit = n;
}

std::int64_t VectorCache_OldestEntryAge() {
    return s_cache.oldest ? s_clock() - s_cache.oldest->lastUsed : -1;
}

// Ignores age. No key is passed as being filled, so keys are deleted as they empty; the maps stay
// with their slots.
void VectorCache_ReleaseAll() {
    while (s_cache.oldest) FreeEntry(s_cache.oldest, nullptr);
    s_cache.used = 0;
}
