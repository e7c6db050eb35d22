// The vector cache: GPU vertex buffers of vector shapes in shape coordinates, one per shape, colour
// state and fringe width, drawn later under the world matrix with no work per vertex. Entries are
// charged their vertex bytes plus kVectorCacheEntryOverhead against a byte budget, kept in order
// of last use and pruned once a frame: over the budget the oldest go first, and entries unused
// for the prune age are aged out a share of the budget at a time.
//
// An entry drawn in the last three frames is never freed (its buffer may still be in flight);
// entries whose shape is gone, or that a lowered budget could not free at once, are orphaned:
// no draw finds them again and a later eviction frees them.
#pragma once

#include <cstdint>

struct GR_D3D_VertexBuffer;
struct VectorCacheKey;
struct VectorCacheMap;

constexpr std::int64_t kVectorCacheEntryOverhead = 72;

// What the colours of a cached buffer were built with: whether its vertices carry the solid-fill
// texture, and the effective channel multipliers and adds, red first.
struct VectorCacheColour {
    bool textured = false;
    std::int64_t multiply[4] = {256, 256, 256, 256}, add[4] = {0, 0, 0, 0};
};

struct VectorCacheEntry {
    float fringeWidth = 0; // 0: built without fringes
    GR_D3D_VertexBuffer* buffer = nullptr;
    int vertexCount = 0;
    std::int64_t cost = 0; // vertex bytes
    std::int64_t lastUsed = 0;
    VectorCacheKey* key = nullptr; // none once orphaned
    VectorCacheEntry *keyNext = nullptr, *keyPrev = nullptr;
    VectorCacheEntry *older = nullptr, *newer = nullptr;
};

struct VectorCacheKey {
    std::uint64_t hash = 0;
    VectorCacheColour colour;
    VectorCacheMap* map = nullptr;
    VectorCacheEntry* entries = nullptr; // most recently hit first
    int entryCount = 0;
};

// The cache's settings and figures.
struct VectorCacheState {
    std::int64_t limit = 33554432; // bytes; 0 or less: nothing is cached
    float pruneFraction = 0.01f;   // share of the limit ageing may free a frame
    std::int64_t pruneAge = 1800;  // frames unused before an entry may be aged out
    std::int64_t used = 0, maxUsed = 0;
    int entryCount = 0;
    std::int64_t ageingBudget = 0; // what ageing may still free; below 0 a debt
    VectorCacheEntry *newest = nullptr, *oldest = nullptr;
};
VectorCacheState& VectorCache_State();

// A shape's map of keys, owned by the shape: copies start empty, and when the shape goes its keys
// are deleted and their entries orphaned.
class VectorCacheSlot {
public:
    VectorCacheSlot() = default;
    VectorCacheSlot(const VectorCacheSlot&) {}
    VectorCacheSlot(VectorCacheSlot&& other) noexcept : map_(other.map_) { other.map_ = nullptr; }
    VectorCacheSlot& operator=(const VectorCacheSlot& other);
    VectorCacheSlot& operator=(VectorCacheSlot&& other) noexcept;
    ~VectorCacheSlot();
    VectorCacheMap* map_ = nullptr;
};

// The hash of a colour state: the textured flag, the multipliers packed as four 16-bit fields
// from the top, and the adds packed the same way and turned left by 8 bits.
std::uint64_t VectorCache_Hash(const VectorCacheColour& colour);
// The shape's key for a colour state, made (and the map with it) when absent.
VectorCacheKey* VectorCache_Key(VectorCacheSlot& slot, const VectorCacheColour& colour);
// The key's entry built for a fringe width within 80%..125% of wanted (exactly 0 for none),
// moved to the front of the key's list; null when there is none.
VectorCacheEntry* VectorCache_Hit(VectorCacheKey* key, float wanted);
// Drops a key that holds no entry (one that was made for a draw the cache could not take).
void VectorCache_DropIfEmpty(VectorCacheKey* key);
// Files a new entry under the key at the newest end, counting its cost.
VectorCacheEntry* VectorCache_Insert(VectorCacheKey* key, float fringeWidth, GR_D3D_VertexBuffer* buffer,
                                     int vertexCount, std::int64_t cost);
// Stamps the entry with this frame and moves it to the newest end.
void VectorCache_Touch(VectorCacheEntry* entry);
// Frees the oldest entries until amount bytes more fit under the limit (a negative amount: the
// limit's worth); a key being filled is kept when it empties. Age-limited, only entries unused
// since the age limit frame (or, without one, in the last three frames) go, and the walk stops at
// the first younger one; at most countLimit entries go (-1: any number). True when enough went.
bool VectorCache_Evict(std::int64_t amount, VectorCacheKey* filling, bool ageLimited, std::int64_t ageLimit,
                       int countLimit);
// Once a frame, before the frame counter advances: back under the limit, then ageing.
void VectorCache_Prune();
void VectorCache_SetLimit(std::int64_t bytes);
// Frames since the oldest entry was last drawn, -1 with an empty cache.
std::int64_t VectorCache_OldestEntryAge();
// Frees every entry and its buffer (the graphics are going or were lost); keys stay empty.
void VectorCache_ReleaseAll();
// The frame counter the cache stamps entries with (the vertex builder's unless a test sets one).
std::int64_t VectorCache_Frame();
void VectorCache_SetFrameClock(std::int64_t (*clock)());
