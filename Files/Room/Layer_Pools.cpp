// Layer and element records: the per-kind pools they are taken from and returned to (free lists
// of records allocated in batches; a dry pool doubles its batch), the record defaults, the
// room's id maps, and the run-wide layer and element ids.
#include "Files/Room/Layer_Internal.h"
#include "Files/Room/Layer_Draw.h"

#include <vector>

namespace {

// ---- Pools: free lists of records allocated in batches; a dry pool doubles its batch.
struct PoolBase {
    // Lets s_pools hold pools of different record types side by side, so callers can take and
    // return records knowing only the kind.
    virtual ~PoolBase() = default;
    virtual CLayerElement* Take() = 0;
    virtual void Return(CLayerElement* e) = 0;
    int freeCount = 0;
};

// Records are never freed one by one: they move between the free list and their users, and the
// memory goes only when the pool is destroyed, along with any records still in use.
template <class T> struct ElementPool final : PoolBase {
    explicit ElementPool(std::uint32_t k, int first) : kind(k), batch(first) {}
    ~ElementPool() override {
        for (T* b : batches) delete[] b;
    }
    CLayerElement* Take() override {
        // With a first batch of 32, the first dry call allocates 32 records, the next 64 and then
        // 128. Records are pushed in ascending order, so the last of a batch is handed out first.
        if (!freeList) {
            T* b = new T[batch];
            batches.push_back(b);
            for (int i = 0; i < batch; ++i) Push(&b[i]);
            batch *= 2;
        }
        CLayerElement* e = freeList;
        // The link must be read before the reset below overwrites the whole record.
        freeList = e->next;
        --freeCount;
        *static_cast<T*>(e) = T{};
        // Set after the reset, which would wipe it. LayerElement_Return later picks the pool by
        // this value.
        e->kind = kind;
        return e;
    }
    // The cast holds only if the element came from this pool. Each record must be returned just
    // once, since pushing it twice would make the free list loop.
    void Return(CLayerElement* e) override {
        T* t = static_cast<T*>(e);
        *t = T{};
        Push(t);
    }
    void Push(T* t) {
        t->next = freeList;
        freeList = t;
        ++freeCount;
    }
    std::uint32_t kind;
    int batch;
    CLayerElement* freeList = nullptr;
    std::vector<T*> batches;
};

struct LayerPool {
    ~LayerPool() {
        for (CLayer* b : batches) delete[] b;
    }
    CLayer* Take() {
        if (!freeList) {
            CLayer* b = new CLayer[batch];
            batches.push_back(b);
            for (int i = 0; i < batch; ++i) Push(&b[i]);
            batch *= 2;
        }
        CLayer* l = freeList;
        freeList = l->next;
        --freeCount;
        l->Reset();
        return l;
    }
    // Reset comes first because it clears next, which the free list then uses.
    void Push(CLayer* l) {
        l->Reset();
        l->next = freeList;
        freeList = l;
        ++freeCount;
    }
    int batch = 32;
    int freeCount = 0;
    CLayer* freeList = nullptr;
    std::vector<CLayer*> batches;
};

bool s_poolsReady = false;
// Indexed directly by element kind, 1 to 9. Slot 0 stays null, and Layer_PoolFreeCount uses kind 0
// to mean the layer pool.
PoolBase* s_pools[10] = {};
LayerPool* s_layerPool = nullptr;
std::int32_t s_lastLayerId = 0;
std::int32_t s_highestRoomDataLayerId = 0;
std::int32_t s_nextElementId = 0;

} // namespace

// Only overwrites the fields: an owned name is not freed and the proxy is not released, so both
// must be dealt with before a layer goes back to the pool.
void CLayer::Reset() {
    id = -1;
    depth = 0;
    xoffset = yoffset = hspeed = vspeed = 0;
    visible = true;
    beingDestroyed = false;
    dynamic = false;
    kind = kLayerKindOrdinary;
    name = nullptr;
    ownsName = false;
    effectParticleSystem = -1;
    beginScript.InitNumber(-1);
    endScript.InitNumber(-1);
    effectDrawn = true;
    effectEnabled = true;
    effectStruct.InitUndefined();
    effectInfo = nullptr;
    shader = -1;
    first = last = nullptr;
    count = 0;
    listMode = 1;
    holdsOtherElements = false;
    next = prev = nullptr;
    gcProxy = nullptr;
}

RoomLayers::RoomLayers() {
    layerIds = new LayerIdMap(8);
    elementIds = new ElementIdMap(8);
    instanceElements = new ElementIdMap(8);
}
RoomLayers::~RoomLayers() {
    delete layerIds;
    delete elementIds;
    delete instanceElements;
}
// Replaces the maps without touching the layers or elements they listed. Pointers to the old maps
// are invalid afterwards, and lastElement is cleared with them.
void RoomLayers::ResetMaps() {
    delete layerIds;
    delete elementIds;
    delete instanceElements;
    layerIds = new LayerIdMap(8);
    elementIds = new ElementIdMap(8);
    instanceElements = new ElementIdMap(8);
    lastElement = nullptr;
}

std::uint32_t g_TilemapGlobalMask = 0x7FFFFFFF;

// Runs its body once. The take functions and the free count call it first, so no separate start-up
// call is needed. The first run also sets the tilemap mask again, overriding an earlier change.
void Layer_InitPools() {
    if (s_poolsReady) return;
    s_poolsReady = true;
    g_TilemapGlobalMask = 0x7FFFFFFF;
    s_layerPool = new LayerPool;
    s_pools[kLayerElementBackground] = new ElementPool<CLayerBackgroundElement>(kLayerElementBackground, 32);
    s_pools[kLayerElementInstance] = new ElementPool<CLayerInstanceElement>(kLayerElementInstance, 256);
    s_pools[kLayerElementOldTilemap] = new ElementPool<CLayerOldTilemapElement>(kLayerElementOldTilemap, 32);
    s_pools[kLayerElementSprite] = new ElementPool<CLayerSpriteElement>(kLayerElementSprite, 64);
    s_pools[kLayerElementTilemap] = new ElementPool<CLayerTilemapElement>(kLayerElementTilemap, 32);
    s_pools[kLayerElementParticle] = new ElementPool<CLayerParticleElement>(kLayerElementParticle, 32);
    s_pools[kLayerElementTile] = new ElementPool<CLayerTileElement>(kLayerElementTile, 1024);
    s_pools[kLayerElementSequence] = new ElementPool<CLayerSequenceElement>(kLayerElementSequence, 32);
    s_pools[kLayerElementText] = new ElementPool<CLayerTextElement>(kLayerElementText, 32);
}

CLayer* Layer_TakeFromPool() {
    Layer_InitPools();
    return s_layerPool->Take();
}
void Layer_ReturnToPool(CLayer* layer) {
    if (layer) s_layerPool->Push(layer);
}
CLayerElement* LayerElement_Take(std::uint32_t kind) {
    Layer_InitPools();
    if (kind < 1 || kind > 9) return nullptr;
    return s_pools[kind]->Take();
}
// The pending-destroy flag is masked off so that an element queued for destruction still reaches
// the pool of its own kind.
void LayerElement_Return(CLayerElement* element) {
    if (!element) return;
    const std::uint32_t kind = element->kind & ~kLayerElementPendingDestroy;
    if (kind < 1 || kind > 9) return;
    s_pools[kind]->Return(element);
}
// Counts records waiting in the pool, not those in use. It is 0 until the first take, as batches
// are allocated only on demand.
int Layer_PoolFreeCount(std::uint32_t kind) {
    Layer_InitPools();
    if (kind == 0) return s_layerPool->freeCount;
    return kind <= 9 ? s_pools[kind]->freeCount : 0;
}

// Continues from the higher of the two counters: with 3 as the last id and 10 as the highest from
// room data, it gives 11 and then 12.
std::int32_t Layer_NextId() {
    s_lastLayerId = (s_lastLayerId > s_highestRoomDataLayerId ? s_lastLayerId : s_highestRoomDataLayerId) + 1;
    return s_lastLayerId;
}
// Element ids start at 0, whereas the first layer id is 1.
std::int32_t LayerElement_NextId() {
    return s_nextElementId++;
}
void Layer_NoteRoomDataId(std::int32_t id) {
    if (id > s_highestRoomDataLayerId) s_highestRoomDataLayerId = id;
}
// Numbering starts over, so layers or elements that keep their old ids could then share them with
// new ones.
void Layer_ResetIds() {
    s_lastLayerId = 0;
    s_highestRoomDataLayerId = 0;
    s_nextElementId = 0;
}
