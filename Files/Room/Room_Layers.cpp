/*
 * Reads a room's layers from room data, copies them into the room in play, and moves instances and
 * other elements between layers as depth and activation change. Layer and element records come
 * from pools, so a pointer kept after release names a reset or reused record. Layer_LoadRoomChunk
 * fills a definition, Layer_CopyRoomLayers clones it with the same ids, and
 * Layer_CreateSequenceInstances then ties the copies to live instances. An element is both linked
 * in its layer and entered in the room's id maps, and the two must agree. Screen-space layers wait
 * in a pending list until Layer_ProcessPending enters them in a room.
 */
#include "Files/Room/Room_Layers.h"

#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_InstanceLink.h"
#include "Files/Room/Layer_Proxy.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Runner/DataFileImage.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

// Elements marked by Layer_QueueElementDestroy. The set holds bare pointers to pooled records, so
// an element has to leave it before its record is returned; otherwise the entry could name a
// record already in use for something else.
std::unordered_set<CLayerElement*> Layer_PendingElementDestroys;

namespace {

// ---- Pools: free lists of records allocated in batches; a dry pool doubles its batch.
struct PoolBase {
    virtual ~PoolBase() = default;
    virtual CLayerElement* Take() = 0;
    virtual void Return(CLayerElement* e) = 0;
    int freeCount = 0;
};

// Take hands out the head of the free list. When the list is dry it allocates a batch and doubles
// the size for next time, so a first batch of 32 is followed by 64, then 128. Batches are freed
// only by the destructor, so a record's memory stays readable for the pool's life, even after its
// return.
template <class T> struct ElementPool final : PoolBase {
    explicit ElementPool(std::uint32_t k, int first) : kind(k), batch(first) {}
    ~ElementPool() override {
        for (T* b : batches) delete[] b;
    }
    CLayerElement* Take() override {
        if (!freeList) {
            T* b = new T[batch];
            batches.push_back(b);
            for (int i = 0; i < batch; ++i) Push(&b[i]);
            batch *= 2;
        }
        CLayerElement* e = freeList;
        freeList = e->next;
        --freeCount;
        *static_cast<T*>(e) = T{};
        e->kind = kind;
        return e;
    }
    // Overwrites the record before relinking it, so heap data it still points to would be lost:
    // callers run ElementFreeData first.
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

// The same scheme for layers, but a layer is cleared by CLayer::Reset, both going in and coming
// out. Take reads l->next before that call, because Reset sets next to null and the rest of the
// free list would be lost.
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
PoolBase* s_pools[10] = {};
LayerPool* s_layerPool = nullptr;
std::int32_t s_lastLayerId = 0;
std::int32_t s_highestRoomDataLayerId = 0;
std::int32_t s_nextElementId = 0;

// The pending layer list: screen-space layers kept outside any room between rooms.
CLayer* s_pendingFirst = nullptr;
CLayer* s_pendingLast = nullptr;

RoomLayers& LayersOf(CRoom* room) {
    return room->layers;
}

bool InDeactivatedList(CInstance* i) {
    return i && (RoomInst_Flags(i) & kInstanceInDeactivatedList);
}

// An instance element that counts as "active" at the front of an ordinary layer.
bool IsLeadingInstanceElement(const CLayerElement* e) {
    // A null instance counts as not deactivated, so an element whose instance has not been linked
    // yet still belongs to the leading section. An element queued for destruction has an extra bit
    // in kind and fails this test.
    if (e->kind != kLayerElementInstance) return false;
    auto* ie = static_cast<const CLayerInstanceElement*>(e);
    return !InDeactivatedList(ie->instance);
}

void ElementPushFront(CLayer* layer, CLayerElement* e) {
    e->prev = nullptr;
    e->next = layer->first;
    if (layer->first)
        layer->first->prev = e;
    else
        layer->last = e;
    layer->first = e;
    ++layer->count;
}
void ElementInsertBefore(CLayer* layer, CLayerElement* at, CLayerElement* e) {
    if (!at) {
        Layer_AppendElementToList(layer, e);
        return;
    }
    e->next = at;
    e->prev = at->prev;
    if (at->prev)
        at->prev->next = e;
    else
        layer->first = e;
    at->prev = e;
    ++layer->count;
}

// Sets the list links and the count only; a null at appends. The caller enters the layer in
// layerIds when it is new to the room, while Layer_SetDepth, which only moves it, leaves the map
// alone.
void LayerInsertBefore(RoomLayers& rl, CLayer* at, CLayer* layer) {
    if (!at) {
        layer->next = nullptr;
        layer->prev = rl.last;
        if (rl.last)
            rl.last->next = layer;
        else
            rl.first = layer;
        rl.last = layer;
    } else {
        layer->next = at;
        layer->prev = at->prev;
        if (at->prev)
            at->prev->next = layer;
        else
            rl.first = layer;
        at->prev = layer;
    }
    ++rl.count;
}

void PendingPush(CLayer* layer) {
    layer->next = nullptr;
    layer->prev = s_pendingLast;
    if (s_pendingLast)
        s_pendingLast->next = layer;
    else
        s_pendingFirst = layer;
    s_pendingLast = layer;
}

// Keeps the instance's flags in step with the layer it sits on. An ordinary layer clears
// kInstanceExempt and any other kind sets it; kind 4 also sets kInstanceSpace2, which the others
// clear. Both bits are written on each call, so nothing is left over from a previous layer.
void InstanceLinkToLayer(CInstance* i, CLayer* layer) {
    RoomInst_SetLayerId(i, layer->id);
    std::uint32_t set = kInstanceHasElement, clear = 0;
    if (layer->kind == kLayerKindOrdinary)
        clear |= kInstanceExempt;
    else
        set |= kInstanceExempt;
    if (layer->kind == 4)
        set |= kInstanceSpace2;
    else
        clear |= kInstanceSpace2;
    RoomInst_SetFlags(i, set, clear);
}

bool InImage(const void* p) {
    auto* b = static_cast<const std::uint8_t*>(p);
    return p && g_DataFile.base && b >= g_DataFile.base && b < g_DataFile.end();
}

void FreeEffectInfo(LayerEffectInfo* info) {
    if (!info) return;
    for (int k = 0; k < info->paramCount; ++k) {
        LayerEffectParam& p = info->params[k];
        if (p.valueKind == 4)
            for (int v = 0; v < p.count; ++v) QF_FREE(static_cast<char**>(p.values)[v]);
        QF_FREE(p.values);
        QF_FREE(p.name);
    }
    QF_FREE(info->params);
    QF_FREE(info->type);
    delete info;
}

LayerEffectInfo* CopyEffectInfo(const LayerEffectInfo* src) {
    if (!src) return nullptr;
    auto* info = new LayerEffectInfo;
    info->type = src->type ? MemoryManager_StrDup(src->type) : nullptr;
    info->ordinary = src->ordinary;
    info->paramCount = src->paramCount;
    info->params = src->paramCount
                       ? static_cast<LayerEffectParam*>(QF_ALLOC(sizeof(LayerEffectParam) * src->paramCount))
                       : nullptr;
    for (int k = 0; k < src->paramCount; ++k) {
        const LayerEffectParam& s = src->params[k];
        LayerEffectParam& d = info->params[k];
        d.name = s.name ? MemoryManager_StrDup(s.name) : nullptr;
        d.valueKind = s.valueKind;
        d.count = s.count;
        // Bytes per value: a pointer for kind 4, one byte for kind 3, four for the rest. Eight
        // values of kind 1 thus take 32 bytes, copied in one block, while strings are duplicated
        // one at a time so that each copy can be freed on its own.
        const std::size_t width = s.valueKind == 4 ? sizeof(char*) : s.valueKind == 3 ? 1 : 4;
        d.values = s.count ? QF_ALLOC(width * s.count) : nullptr;
        if (s.valueKind == 4) {
            for (int v = 0; v < s.count; ++v) {
                const char* t = static_cast<char**>(s.values)[v];
                static_cast<char**>(d.values)[v] = t ? MemoryManager_StrDup(t) : nullptr;
            }
        } else if (s.count) {
            std::memcpy(d.values, s.values, width * s.count);
        }
    }
    return info;
}

// Appends values to a parameter (growing its array).
void ParamAppend(LayerEffectParam& p, const void* values, int n, std::size_t width) {
    void* grown = QF_REALLOC(p.values, width * (p.count + n));
    std::memcpy(static_cast<std::uint8_t*>(grown) + width * p.count, values, width * n);
    p.values = grown;
    p.count += n;
}

// Turns count records of 12 bytes (kind, name offset, value offset) into parameters. Neighbouring
// records with the same name are gathered into one parameter, so three float records in a row
// named alike give one parameter of count 3. Records whose value text contains .png or .jpg are
// left out and do not end a run.
LayerEffectInfo* ReadEffectInfo(const char* type, int count, const std::uint8_t* params) {
    auto* info = new LayerEffectInfo;
    info->type = MemoryManager_StrDup(type);
    std::vector<LayerEffectParam> runs;
    for (int k = 0; k < count; ++k) {
        const std::uint8_t* p = params + 12 * k;
        const std::uint32_t kind = DataFile_U32(p);
        const char* name = DataFile_String(DataFile_U32(p + 4));
        const char* value = DataFile_String(DataFile_U32(p + 8));
        if (!value) value = "";
        if (std::strstr(value, ".png") || std::strstr(value, ".jpg")) continue;
        // Only the latest run is compared, so a name that returns after a different one starts a
        // second parameter. A record without a name starts a new one as well.
        const bool sameRun = !runs.empty() && name && runs.back().name && std::strcmp(runs.back().name, name) == 0;
        if (!sameRun) {
            LayerEffectParam fresh;
            fresh.name = MemoryManager_StrDup(name ? name : "");
            fresh.valueKind = kind == 2 ? 4 : 1;
            runs.push_back(fresh);
        }
        LayerEffectParam& run = runs.back();
        if (kind == 0) {
            const float f = static_cast<float>(std::strtod(value, nullptr));
            ParamAppend(run, &f, 1, 4);
        } else if (kind == 1) {
            float four[4] = {0, 0, 0, 0};
            // The hex word is split from its lowest byte up. For #804020FF the word is 0x804020FF,
            // so the four floats are 1.0 and about 0.125, 0.251 and 0.502. Text without a leading
            // # gives four zeros.
            if (value[0] == '#') {
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "0x%s", value + 1);
                const auto word = static_cast<std::uint32_t>(std::strtoul(buffer, nullptr, 16));
                for (int b = 0; b < 4; ++b) four[b] = static_cast<float>((word >> (8 * b)) & 0xFF) / 255.0f;
            }
            ParamAppend(run, four, 4, 4);
        } else if (kind == 2) {
            char* copy = MemoryManager_StrDup(value);
            ParamAppend(run, &copy, 1, sizeof(char*));
        }
    }
    info->paramCount = static_cast<int>(runs.size());
    if (!runs.empty()) {
        info->params = static_cast<LayerEffectParam*>(QF_ALLOC(sizeof(LayerEffectParam) * runs.size()));
        std::memcpy(static_cast<void*>(info->params), runs.data(), sizeof(LayerEffectParam) * runs.size());
    }
    info->ordinary = 1;
    return info;
}

// Frees what an element owns on the heap but keeps the record, which the caller returns to its
// pool. The pending-destroy bit is masked off so that a queued element still reaches its case. A
// tilemap's packedTiles is not freed, because it points into the room data.
void ElementFreeData(CLayerElement* e) {
    switch (e->kind & ~kLayerElementPendingDestroy) {
        case kLayerElementBackground: {
            auto* b = static_cast<CLayerBackgroundElement*>(e);
            delete b->data;
            b->data = nullptr;
            break;
        }
        case kLayerElementTilemap: {
            auto* t = static_cast<CLayerTilemapElement*>(e);
            QF_FREE(t->tiles);
            t->tiles = nullptr;
            break;
        }
        default:
            break;
    }
    if (e->uiLayout) {
        QF_FREE(e->uiLayout);
        e->uiLayout = nullptr;
    }
}

// Takes an instance element out of the room's maps and its layer and gives it back to its pool.
void DropElement(CRoom* room, CLayer* layer, CLayerElement* e) {
    RoomLayers& rl = LayersOf(room);
    ElementList_Unlink(layer, e);
    rl.elementIds->Delete(e->id);
    if (rl.lastElement == e) rl.lastElement = nullptr;
    if ((e->kind & ~kLayerElementPendingDestroy) == kLayerElementInstance) {
        auto* ie = static_cast<CLayerInstanceElement*>(e);
        CLayerElement** mapped = rl.instanceElements->Find(ie->instanceId);
        // The map may already name another element for this instance, and that entry has to
        // survive.
        if (mapped && *mapped == e) rl.instanceElements->Delete(ie->instanceId);
    }
    Layer_PendingElementDestroys.erase(e);
    ElementFreeData(e);
    LayerElement_Return(e);
}

// Ties a room-data element to the live instance with its id. A negative id or an instance that
// does not exist leaves element->instance null and runtimeCreated false;
// Layer_CreateSequenceInstances later removes such elements. An instance that already sits on a
// layer first gives up its other element, so that it is not listed twice.
void LinkInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element) {
    if (element->instanceId < 0) return;
    CInstance* i = RoomInst_Find(element->instanceId);
    if (!i) return;
    if ((RoomInst_Flags(i) & kInstanceHasElement) && RoomInst_LayerId(i) != -1) {
        // Drop the element it has on another layer (or another element on this one).
        for (CLayer* l = LayersOf(room).first; l; l = l->next) {
            if (l->id != RoomInst_LayerId(i)) continue;
            for (CLayerElement* e = l->first; e; e = e->next) {
                if (e == element || e->kind != kLayerElementInstance) continue;
                if (static_cast<CLayerInstanceElement*>(e)->instance != i) continue;
                DropElement(room, l, e);
                // Dropping e removes the id from the map if the entry named e. The element that
                // stays is then entered in its place, so lookups by instance id keep working.
                if (!LayersOf(room).instanceElements->Find(element->instanceId))
                    LayersOf(room).instanceElements->Insert(element->instanceId, element);
                break;
            }
            break;
        }
    }
    element->instance = i;
    InstanceLinkToLayer(i, layer);
    element->runtimeCreated = true;
}

// Clones a definition's element into a pooled record for the room in play, or returns null when
// there is nothing to copy: a background without data, or a kind with no case here. An element
// queued for destruction carries an extra bit in kind, matches no case and is left out too.
CLayerElement* CopyElement(const CLayerElement* src) {
    CLayerElement* e = nullptr;
    switch (src->kind) {
        case kLayerElementBackground: {
            auto* s = static_cast<const CLayerBackgroundElement*>(src);
            if (!s->data) return nullptr;
            auto* d = static_cast<CLayerBackgroundElement*>(LayerElement_Take(src->kind));
            d->data = new BackgroundData(*s->data);
            e = d;
            break;
        }
        case kLayerElementInstance: {
            auto* d = static_cast<CLayerInstanceElement*>(LayerElement_Take(src->kind));
            d->instanceId = static_cast<const CLayerInstanceElement*>(src)->instanceId;
            e = d;
            break;
        }
        case kLayerElementSprite: {
            auto* s = static_cast<const CLayerSpriteElement*>(src);
            auto* d = static_cast<CLayerSpriteElement*>(LayerElement_Take(src->kind));
            d->sprite = s->sprite;
            d->imageIndex = s->imageIndex;
            d->imageSpeed = s->imageSpeed;
            d->speedType = s->speedType;
            d->xscale = s->xscale;
            d->yscale = s->yscale;
            d->angle = s->angle;
            d->blend = s->blend;
            d->alpha = s->alpha;
            d->x = s->x;
            d->y = s->y;
            d->framePosition = s->imageIndex;
            e = d;
            break;
        }
        case kLayerElementTilemap: {
            auto* s = static_cast<const CLayerTilemapElement*>(src);
            auto* d = static_cast<CLayerTilemapElement*>(LayerElement_Take(src->kind));
            d->tileset = s->tileset;
            d->x = s->x;
            d->y = s->y;
            d->width = s->width;
            d->height = s->height;
            d->frame = s->frame;
            const int n = s->width * s->height;
            if (n > 0) {
                d->tiles = static_cast<std::uint32_t*>(QF_ALLOC(sizeof(std::uint32_t) * n));
                // Room data keeps tiles packed; they are unpacked here into an array the copy
                // owns, so the map can change without touching the definition. Packed data wins
                // over an unpacked array, and a map of zero tiles allocates nothing.
                if (s->packedTiles)
                    Layer_DecodeTiles(s->packedTiles, d->tiles, n);
                else if (s->tiles)
                    std::memcpy(d->tiles, s->tiles, sizeof(std::uint32_t) * n);
            }
            e = d;
            break;
        }
        case kLayerElementParticle: {
            auto* s = static_cast<const CLayerParticleElement*>(src);
            auto* d = static_cast<CLayerParticleElement*>(LayerElement_Take(src->kind));
            *d = *s;
            e = d;
            break;
        }
        case kLayerElementTile: {
            auto* s = static_cast<const CLayerTileElement*>(src);
            auto* d = static_cast<CLayerTileElement*>(LayerElement_Take(src->kind));
            *d = *s;
            e = d;
            break;
        }
        case kLayerElementSequence: {
            auto* s = static_cast<const CLayerSequenceElement*>(src);
            auto* d = static_cast<CLayerSequenceElement*>(LayerElement_Take(src->kind));
            *d = *s;
            d->words[0] = d->words[1] = 0;
            e = d;
            break;
        }
        case kLayerElementText: {
            auto* s = static_cast<const CLayerTextElement*>(src);
            auto* d = static_cast<CLayerTextElement*>(LayerElement_Take(src->kind));
            *d = *s;
            e = d;
            break;
        }
        default:
            return nullptr;
    }
    // The header of the copy: only the id and the name carry over.
    e->id = src->id;
    e->name = src->name;
    // Copies that took the whole record with *d = *s also took its links, layer and run-time
    // state; these lines clear them. With runtimeCreated false, Layer_InitElementRuntime can bring
    // the copy up.
    e->runtimeCreated = false;
    e->sortKey = src->sortKey;
    e->layer = nullptr;
    e->uiElement = nullptr;
    e->uiLayout = nullptr;
    e->next = e->prev = nullptr;
    return e;
}

std::uint32_t ColourBlend(std::uint32_t c) {
    return c & 0xFFFFFF;
}
// The top byte of a colour word is the opacity and the lower 24 bits are the blend colour:
// 0x80FF0000 gives an alpha of about 0.502 and a blend of 0xFF0000.
float ColourAlpha(std::uint32_t c) {
    return static_cast<float>(c >> 24) / 255.0f;
}

// Sprite and sequence records of the room data share one layout: name, asset, x, y, scales,
// colour, speed, speed type, position in the asset, angle. This reads the fields both kinds have.
template <typename Element> void ReadPlacedElement(Element* e, const std::uint8_t* r) {
    e->id = LayerElement_NextId();
    e->name = DataFile_String(DataFile_U32(r));
    e->x = static_cast<float>(DataFile_I32(r + 8));
    e->y = static_cast<float>(DataFile_I32(r + 12));
    e->xscale = DataFile_F32(r + 16);
    e->yscale = DataFile_F32(r + 20);
    e->blend = ColourBlend(DataFile_U32(r + 24));
    e->alpha = ColourAlpha(DataFile_U32(r + 24));
    e->speedType = DataFile_I32(r + 32);
    e->angle = DataFile_F32(r + 40);
}

} // namespace

void Layer_AppendElementToList(CLayer* layer, CLayerElement* e) {
    e->next = nullptr;
    e->prev = layer->last;
    if (layer->last)
        layer->last->next = e;
    else
        layer->first = e;
    layer->last = e;
    ++layer->count;
}

// ---------------------------------------------------------------------------------------------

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
// Forgets the ids but not the records: layers and elements still linked can no longer be found by
// id. lastElement is cleared as well, since it would otherwise still answer for an element that is
// out of the maps.
void RoomLayers::ResetMaps() {
    delete layerIds;
    delete elementIds;
    delete instanceElements;
    layerIds = new LayerIdMap(8);
    elementIds = new ElementIdMap(8);
    instanceElements = new ElementIdMap(8);
    lastElement = nullptr;
}

// The functions that take records call this themselves, so no start-up order is needed. Index 0 of
// s_pools stays null, which is why kinds are checked to lie in 1 to 9.
void Layer_InitPools() {
    if (s_poolsReady) return;
    s_poolsReady = true;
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
void LayerElement_Return(CLayerElement* element) {
    if (!element) return;
    const std::uint32_t kind = element->kind & ~kLayerElementPendingDestroy;
    if (kind < 1 || kind > 9) return;
    s_pools[kind]->Return(element);
}
int Layer_PoolFreeCount(std::uint32_t kind) {
    Layer_InitPools();
    if (kind == 0) return s_layerPool->freeCount;
    return kind <= 9 ? s_pools[kind]->freeCount : 0;
}

// Takes one above the larger of the two counters: with 3 given out last and 40 the highest id in
// room data, the next is 41, so a layer made during play does not take the id of a layer already
// read from a room.
std::int32_t Layer_NextId() {
    s_lastLayerId = (s_lastLayerId > s_highestRoomDataLayerId ? s_lastLayerId : s_highestRoomDataLayerId) + 1;
    return s_lastLayerId;
}
std::int32_t LayerElement_NextId() {
    return s_nextElementId++;
}
void Layer_NoteRoomDataId(std::int32_t id) {
    if (id > s_highestRoomDataLayerId) s_highestRoomDataLayerId = id;
}
void Layer_ResetIds() {
    s_lastLayerId = 0;
    s_highestRoomDataLayerId = 0;
    s_nextElementId = 0;
}

// ---------------------------------------------------------------------------------------------

void Layer_InsertByDepth(CRoom* room, CLayer* layer) {
    if (!room || !layer) return;
    RoomLayers& rl = LayersOf(room);
    const bool ordinary = layer->kind == kLayerKindOrdinary;
    CLayer* at = rl.first;
    for (; at; at = at->next) {
        if (ordinary && at->kind != kLayerKindOrdinary) continue;
        if (at->depth > layer->depth) break;
        if (!ordinary && at->kind == kLayerKindOrdinary) break;
    }
    LayerInsertBefore(rl, at, layer);
    rl.layerIds->Insert(layer->id, layer);
}

// Adds at the end without comparing depths, so the caller must supply layers already in order, as
// Layer_CopyRoomLayers does by walking a definition's sorted list.
void LayerList_Append(CRoom* room, CLayer* layer) {
    RoomLayers& rl = LayersOf(room);
    LayerInsertBefore(rl, nullptr, layer);
    rl.layerIds->Insert(layer->id, layer);
}

// The id stays in layerIds: a caller that takes the layer out of the room has to drop the entry
// there, one that only moves the layer does not.
void LayerList_Unlink(CRoom* room, CLayer* layer) {
    RoomLayers& rl = LayersOf(room);
    if (layer->prev)
        layer->prev->next = layer->next;
    else
        rl.first = layer->next;
    if (layer->next)
        layer->next->prev = layer->prev;
    else
        rl.last = layer->prev;
    layer->next = layer->prev = nullptr;
    --rl.count;
}

void ElementList_Unlink(CLayer* layer, CLayerElement* e) {
    if (e->prev)
        e->prev->next = e->next;
    else
        layer->first = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else
        layer->last = e->prev;
    e->next = e->prev = nullptr;
    --layer->count;
}

// Places an element and registers it. An ordinary layer keeps three sections: active instances in
// front, other elements in the middle, deactivated instances at the end. A new instance goes to
// the very front, anything else right after the leading instances, and append puts the element
// last, as for a deactivated instance. The element's ids must be set before this, because the maps
// are keyed by them.
void Layer_InsertElement(CRoom* room, CLayer* layer, CLayerElement* element, bool append) {
    if (!room || !layer || !element) return;
    if (append) {
        Layer_AppendElementToList(layer, element);
    } else if (layer->kind == kLayerKindOrdinary) {
        if (element->kind == kLayerElementInstance) {
            ElementPushFront(layer, element);
        } else {
            CLayerElement* at = layer->first;
            while (at && IsLeadingInstanceElement(at)) at = at->next;
            ElementInsertBefore(layer, at, element);
        }
    } else {
        // Layers that are not ordinary sort by falling sortKey, with a new element behind its
        // equals: a key of 20 put among 30, 20 and 10 lands just before the 10.
        CLayerElement* at = layer->first;
        while (at && at->sortKey >= element->sortKey) at = at->next;
        ElementInsertBefore(layer, at, element);
    }
    element->layer = layer;
    RoomLayers& rl = LayersOf(room);
    rl.elementIds->Insert(element->id, element);
    if (element->kind == kLayerElementInstance)
        rl.instanceElements->Insert(static_cast<CLayerInstanceElement*>(element)->instanceId, element);
}

CLayer* Layer_Create(CRoom* room, int depth, const char* name, int kind) {
    CLayer* layer = Layer_TakeFromPool();
    layer->id = Layer_NextId();
    layer->depth = depth;
    layer->dynamic = false;
    layer->kind = kind;
    if (name) {
        layer->name = MemoryManager_StrDup(name);
        layer->ownsName = true;
    }
    if (room) Layer_InsertByDepth(room, layer);
    return layer;
}

// Makes an unnamed dynamic layer. The flag matters later: Layer_RemoveElementAndLayer may delete
// such a layer once it is empty, and Layer_SetDepth may merge two of them.
CLayer* Layer_CreateAtDepth(CRoom* room, int depth) {
    CLayer* layer = Layer_Create(nullptr, depth, nullptr, kLayerKindOrdinary);
    layer->dynamic = true;
    if (room) Layer_InsertByDepth(room, layer);
    return layer;
}

CLayer* Layer_FindById(CRoom* room, int layerId) {
    if (!room) return nullptr;
    CLayer** found = LayersOf(room).layerIds->Find(layerId);
    return found ? *found : nullptr;
}

CLayer* Layer_FindByName(CRoom* room, const char* name) {
    if (!room || !name) return nullptr;
    for (CLayer* l = LayersOf(room).first; l; l = l->next)
        if (l->name && strcasecmp(l->name, name) == 0) return l;
    return nullptr;
}

// Relies on the depth order: the walk ends at the first ordinary layer deeper than the one asked
// for. Of several layers at one depth the first wins, and onlyDynamic passes over the fixed ones.
CLayer* Layer_FindAtDepth(CRoom* room, int depth, bool onlyDynamic) {
    if (!room) return nullptr;
    for (CLayer* l = LayersOf(room).first; l; l = l->next) {
        if (l->kind != kLayerKindOrdinary) continue;
        if (l->depth > depth) break;
        if (l->depth == depth && (!onlyDynamic || l->dynamic)) return l;
    }
    return nullptr;
}

// Remembers the last hit in lastElement, so repeated access to one element skips the map. Removing
// an element has to clear that pointer, as DropElement and Layer_RemoveElement do, or a returned
// record could be found here. The layer comes from the element itself and is null when nothing was
// found.
CLayerElement* Layer_FindElement(CRoom* room, int elementId, CLayer** outLayer) {
    if (!room) return nullptr;
    RoomLayers& rl = LayersOf(room);
    CLayerElement* e = nullptr;
    if (rl.lastElement && rl.lastElement->id == elementId) {
        e = rl.lastElement;
    } else {
        CLayerElement** found = rl.elementIds->Find(elementId);
        e = found ? *found : nullptr;
        if (e) rl.lastElement = e;
    }
    if (outLayer) *outLayer = e ? e->layer : nullptr;
    return e;
}

// Gives the element a fresh id, then inserts it, then brings it up. The order matters: the insert
// files the element under that id, and the run-time step of a sequence records it in the room.
// Returns -1 without touching the element when an argument is null.
std::int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool createRuntime) {
    if (!room || !layer || !element) return -1;
    element->id = LayerElement_NextId();
    Layer_InsertElement(room, layer, element, false);
    if (createRuntime) Layer_InitElementRuntime(room, layer, element);
    return element->id;
}

// createLayer narrows the search as well: with it, only a dynamic layer at exactly this depth
// matches, and one is made if there is none. Without it any ordinary layer at the depth will do,
// and a miss returns -1 with the element still unregistered and in the caller's hands.
std::int32_t Layer_AddParticleElement(CRoom* room, int depth, CLayerElement* element, bool createRuntime,
                                      bool createLayer) {
    if (!room || !element) return -1;
    CLayer* layer = nullptr;
    for (CLayer* l = LayersOf(room).first; l; l = l->next) {
        if (l->kind != kLayerKindOrdinary) continue;
        if (l->depth > depth) break;
        if (l->depth == depth && (!createLayer || l->dynamic)) {
            layer = l;
            break;
        }
    }
    if (!layer) {
        if (!createLayer) return -1;
        layer = Layer_CreateAtDepth(room, depth);
    }
    element->id = LayerElement_NextId();
    Layer_InsertElement(room, layer, element, false);
    if (createRuntime) Layer_InitElementRuntime(room, layer, element);
    return element->id;
}

// ---------------------------------------------------------------------------------------------

void Layer_AddInstance(CRoom* room, CInstance* instance) {
    if (!room || !instance || (RoomInst_Flags(instance) & kInstanceHasElement)) return;
    CLayer* layer = RoomInst_LayerId(instance) != -1 ? Layer_FindById(room, RoomInst_LayerId(instance)) : nullptr;
    if (!layer) {
        const int depth = static_cast<int>(RoomInst_Depth(instance));
        CLayer* l = LayersOf(room).first;
        for (; l; l = l->next) {
            if (l->kind != kLayerKindOrdinary) continue; // screen-space layers lead the list
            if (l->depth > depth) break;
            if (l->dynamic && l->depth == depth) break;
        }
        // The loop also stops at a deeper layer or runs off the end, so the match is tested again
        // before l is used.
        layer = (l && l->dynamic && l->depth == depth) ? l : Layer_CreateAtDepth(room, depth);
    }
    Layer_AddInstanceElement(room, layer, instance, 0);
}

// Puts the instance on a layer, reusing an element that already carries its id but has no
// instance, as copies of room data do. If the mapped element already has an instance, the call
// warns and changes nothing, so one id does not get two elements.
void Layer_AddInstanceElement(CRoom* room, CLayer* layer, CInstance* instance, int sortKey) {
    if (!room || !layer || !instance || (RoomInst_Flags(instance) & kInstanceHasElement)) return;
    RoomLayers& rl = LayersOf(room);
    const std::int32_t id = RoomInst_Id(instance);
    CLayerElement** mapped = rl.instanceElements->Find(id);
    CLayerInstanceElement* element = nullptr;
    bool reused = false;
    if (mapped) {
        element = static_cast<CLayerInstanceElement*>(*mapped);
        if (element->instance) {
            Warning_Report("Attempting to add instance %d multiple times to a layer\n", id);
            return;
        }
        reused = true;
    } else {
        element = static_cast<CLayerInstanceElement*>(LayerElement_Take(kLayerElementInstance));
        element->id = LayerElement_NextId();
        element->instanceId = id;
        element->sortKey = sortKey;
    }
    element->instance = instance;
    InstanceLinkToLayer(instance, layer);
    RoomInst_SetDepth(instance, static_cast<float>(layer->depth));
    element->runtimeCreated = true;
    const bool deactivated = InDeactivatedList(instance);
    if (!reused) {
        Layer_InsertElement(room, layer, element, deactivated);
    } else if (deactivated && element->layer && element->layer->kind == kLayerKindOrdinary) {
        // A reused element is already listed and mapped, so it only has to move to the end, where
        // the deactivated section is.
        CLayer* owner = element->layer;
        ElementList_Unlink(owner, element);
        Layer_AppendElementToList(owner, element);
    }
}

// Takes the instance off its layer but does not destroy it. If the layer or a matching element is
// missing, the fields on the instance are reset directly; a kInstanceHasElement left set would
// block a later Layer_AddInstance. The layer itself stays in the room.
void Layer_RemoveInstance(CRoom* room, CInstance* instance) {
    if (!instance) return;
    if (!(RoomInst_Flags(instance) & kInstanceHasElement)) return;
    CLayer* layer = room ? Layer_FindById(room, RoomInst_LayerId(instance)) : nullptr;
    CLayerElement* element = nullptr;
    if (layer) {
        CLayerElement** mapped = LayersOf(room).instanceElements->Find(RoomInst_Id(instance));
        if (mapped && (*mapped)->layer == layer) element = *mapped;
    }
    if (element) {
        Layer_RemoveElement(room, layer, element, false, true);
    } else {
        RoomInst_SetLayerId(instance, -1);
        RoomInst_SetFlags(instance, 0, kInstanceHasElement | kInstanceExempt | kInstanceSpace2);
    }
}

// Moves the element to the section that fits the instance's present state, so call it after
// kInstanceInDeactivatedList has changed. An activated instance goes to the front of the layer
// rather than to its former place. Screen-space layers keep their sortKey order and are not
// touched.
void Layer_RelinkInstanceElement(CRoom* room, CInstance* instance) {
    if (!room || !instance || !(RoomInst_Flags(instance) & kInstanceHasElement)) return;
    CLayerElement** mapped = LayersOf(room).instanceElements->Find(RoomInst_Id(instance));
    if (!mapped) return;
    CLayerElement* e = *mapped;
    CLayer* layer = e->layer;
    if (!layer || layer->kind != kLayerKindOrdinary) return;
    ElementList_Unlink(layer, e);
    if (InDeactivatedList(instance))
        Layer_AppendElementToList(layer, e);
    else
        ElementPushFront(layer, e);
}

// Moves the instance to a layer that matches its depth, compared as whole numbers: on layer 100, a
// depth of 100.7 changes nothing. If the instance is alone on a dynamic layer and the change is
// under 20, the layer moves instead: a depth of 110.5 sets the layer to 110 and spares a new
// element. A depth of 150 takes the instance off and finds or makes a dynamic layer at 150.
void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance) {
    if (!room || !instance || !(RoomInst_Flags(instance) & kInstanceHasElement)) return;
    CLayer* layer = Layer_FindById(room, RoomInst_LayerId(instance));
    if (!layer) return;
    const float depth = RoomInst_Depth(instance);
    const int d = static_cast<int>(depth);
    if (d == layer->depth) return;
    float diff = depth - static_cast<float>(layer->depth);
    if (diff < 0) diff = -diff;
    if (diff < 20.0f && layer->dynamic && layer->count == 1) {
        CLayerElement* only = layer->first;
        if (only->kind == kLayerElementInstance && static_cast<CLayerInstanceElement*>(only)->instance == instance)
            Layer_SetDepth(room, layer, d, true);
        return;
    }
    Layer_RemoveInstance(room, instance);
    RoomInst_SetLayerId(instance, -1);
    if (RoomInst_Flags(instance) & kInstanceHasElement) return;
    CLayer* l = LayersOf(room).first;
    for (; l; l = l->next) {
        if (l->kind != kLayerKindOrdinary) continue;
        if (l->depth > d) break;
        if (l->dynamic && l->depth == d) break;
    }
    CLayer* target = (l && l->dynamic && l->depth == d) ? l : Layer_CreateAtDepth(room, d);
    Layer_AddInstanceElement(room, target, instance, 0);
    // The element takes the layer's depth; keep the instance's own (fractional) depth.
    RoomInst_SetDepth(instance, depth);
}

namespace {
// Splices a chain [from, to] (already unlinked) in front of `at` in layer t (at null: t's end).
void SpliceBefore(CLayer* t, CLayerElement* at, CLayerElement* from, CLayerElement* to, int n) {
    if (!from) return;
    from->prev = at ? at->prev : t->last;
    to->next = at;
    if (from->prev)
        from->prev->next = from;
    else
        t->first = from;
    if (at)
        at->prev = to;
    else
        t->last = to;
    t->count += n;
}

// Moves all elements from one layer to another and keeps the three sections in order. With t
// holding a1, o1, d1 (active, other, deactivated) and moving holding b1, p1, d2, the splices give
// a1 p1 o1 d1, then a1 p1 o1 d2 d1, then b1 a1 p1 o1 d2 d1. The elementIds map needs no change,
// because the records stay where they are. moving goes back to the pool, so the caller must not
// use it afterwards.
void MergeLayerInto(CRoom* room, CLayer* moving, CLayer* t) {
    for (CLayerElement* e = moving->first; e; e = e->next) {
        e->layer = t;
        if (e->kind == kLayerElementInstance) {
            auto* ie = static_cast<CLayerInstanceElement*>(e);
            if (ie->instance) RoomInst_SetLayerId(ie->instance, t->id);
        }
    }
    // Sections of the moving layer: leading active instances, other elements, deactivated ones.
    auto isDeact = [](CLayerElement* e) {
        return e->kind == kLayerElementInstance && InDeactivatedList(static_cast<CLayerInstanceElement*>(e)->instance);
    };
    CLayerElement* s1a = moving->first;
    CLayerElement* s1b = nullptr;
    int n1 = 0;
    CLayerElement* e = moving->first;
    while (e && IsLeadingInstanceElement(e)) s1b = e, e = e->next, ++n1;
    if (!s1b) s1a = nullptr;
    CLayerElement* s2a = e;
    CLayerElement* s2b = nullptr;
    int n2 = 0;
    while (e && !isDeact(e)) s2b = e, e = e->next, ++n2;
    if (!s2b) s2a = nullptr;
    CLayerElement* s3a = e;
    CLayerElement* s3b = e ? moving->last : nullptr;
    const int n3 = moving->count - n1 - n2;
    // Cuts the chains apart before any splice, or the tail of one section would still lead into
    // the next.
    for (CLayerElement* c : {s1b, s2b, s3b})
        if (c) c->next = nullptr;
    for (CLayerElement* c : {s1a, s2a, s3a})
        if (c) c->prev = nullptr;
    // Emptied so that CLayer_Free below does not hand the elements, which now belong to t, back to
    // their pools.
    moving->first = moving->last = nullptr;
    moving->count = 0;
    // Targets in t, found before any splice.
    CLayerElement* firstDeact = t->first;
    while (firstDeact && !isDeact(firstDeact)) firstDeact = firstDeact->next;
    CLayerElement* lastActive = nullptr;
    for (CLayerElement* x = t->first; x && x != firstDeact; x = x->next)
        if (IsLeadingInstanceElement(x)) lastActive = x;
    CLayerElement* formerFirst = t->first;
    // Section 2 first (its anchor is fixed before section 1 moves t's front).
    if (s2a) {
        CLayerElement* at = lastActive ? lastActive->next : formerFirst;
        SpliceBefore(t, at, s2a, s2b, n2);
    }
    if (s3a) SpliceBefore(t, firstDeact, s3a, s3b, n3);
    if (s1a) SpliceBefore(t, t->first, s1a, s1b, n1);
    for (CLayerElement* x = t->first; x; x = x->next)
        if (x->kind == kLayerElementInstance)
            LayersOf(room).instanceElements->Insert(static_cast<CLayerInstanceElement*>(x)->instanceId, x);
    LayerList_Unlink(room, moving);
    LayersOf(room).layerIds->Delete(moving->id);
    CLayer_Free(moving, false);
    Layer_ReturnToPool(moving);
}
} // namespace

// Changes the depth and moves the layer past neighbours of its own kind until the order fits
// again. With layers at 0, 50, 100 and 200, setting the last to 50 walks back over 100 and 50 and
// puts it before the old 50; a layer going deeper ends behind its equals. With merge set, a
// dynamic layer that meets another of the new depth gives it all its elements, and layer is gone
// on return.
void Layer_SetDepth(CRoom* room, CLayer* layer, int depth, bool merge) {
    if (!room || !layer || layer->depth == depth) return;
    const bool smaller = depth < layer->depth;
    layer->depth = depth;
    if (smaller) {
        CLayer* w = layer->prev;
        while (w && w->depth >= depth && w->kind == layer->kind) {
            if (merge && layer->dynamic && w->dynamic && w->depth == depth) {
                MergeLayerInto(room, layer, w);
                return;
            }
            w = w->prev;
        }
        if (w == layer->prev) return;
        LayerList_Unlink(room, layer);
        LayerInsertBefore(LayersOf(room), w ? w->next : LayersOf(room).first, layer);
    } else {
        CLayer* w = layer->next;
        while (w && depth >= w->depth && w->kind == layer->kind) {
            if (merge && layer->dynamic && w->dynamic && w->depth == depth) {
                MergeLayerInto(room, layer, w);
                return;
            }
            w = w->next;
        }
        if (w == layer->next) return;
        LayerList_Unlink(room, layer);
        LayerInsertBefore(LayersOf(room), w, layer);
    }
}

// ---------------------------------------------------------------------------------------------

void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance, bool unqueue) {
    if (!room || !layer || !element) return;
    const std::uint32_t kind = element->kind & ~kLayerElementPendingDestroy;
    if (kind < 1 || kind > 9) {
        g_DebugConsole->Output("Trying to remove layer element of unknown type: %d", static_cast<int>(element->kind));
        return;
    }
    RoomLayers& rl = LayersOf(room);
    ElementList_Unlink(layer, element);
    rl.elementIds->Delete(element->id);
    if (rl.lastElement == element) rl.lastElement = nullptr;
    if (kind == kLayerElementInstance) {
        auto* ie = static_cast<CLayerInstanceElement*>(element);
        CLayerElement** mapped = rl.instanceElements->Find(ie->instanceId);
        if (mapped && *mapped == element) rl.instanceElements->Delete(ie->instanceId);
        if (ie->instance) {
            RoomInst_SetFlags(ie->instance, 0, kInstanceHasElement | kInstanceExempt);
            RoomInst_SetLayerId(ie->instance, -1);
        }
        // Destroying the element's instance belongs to the layer built-ins, which are not built;
        // every caller here keeps the instance.
        (void)destroyInstance;
    }
    if (unqueue) Layer_PendingElementDestroys.erase(element);
    Layer_ReleaseElementRuntime(room, element);
    ElementFreeData(element);
    LayerElement_Return(element);
}

// Reads the layer before the removal, since the element's record is reset by it. If
// deleteEmptyDynamic is set and this was the last element of a dynamic layer, the layer goes too,
// so a caller still walking that layer has to allow for it.
void Layer_RemoveElementAndLayer(CRoom* room, CLayerElement* element, bool deleteEmptyDynamic, bool destroyInstance,
                                 bool unqueue) {
    if (!room || !element || !element->layer) return;
    CLayer* layer = element->layer;
    Layer_RemoveElement(room, layer, element, destroyInstance, unqueue);
    if (deleteEmptyDynamic && layer->dynamic && layer->count == 0) {
        LayerList_Unlink(room, layer);
        LayersOf(room).layerIds->Delete(layer->id);
        CLayer_Free(layer, false);
        Layer_ReturnToPool(layer);
    }
}

void Layer_RemoveElementById(CRoom* room, int elementId, bool deleteEmptyDynamic, bool destroyInstance, bool unqueue) {
    CLayerElement* e = Layer_FindElement(room, elementId, nullptr);
    if (e) Layer_RemoveElementAndLayer(room, e, deleteEmptyDynamic, destroyInstance, unqueue);
}

// Only marks and queues: the element stays in its layer and in the maps until it is removed. The
// added bit makes a plain comparison of kind fail, so code that must still recognise the element
// masks kLayerElementPendingDestroy first.
void Layer_QueueElementDestroy(CLayerElement* element) {
    if (!element) return;
    element->kind |= kLayerElementPendingDestroy;
    Layer_PendingElementDestroys.insert(element);
}

// ---------------------------------------------------------------------------------------------

void Layer_LoadRoomChunk(CRoom* definition, const std::uint8_t* layerList) {
    if (!definition || !layerList) return;
    Layer_InitPools();
    const std::uint32_t n = DataFile_U32(layerList);
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint8_t* rec = DataFile_At(DataFile_U32(layerList + 4 + 4 * k), 48);
        if (!rec) continue;
        CLayer* layer = Layer_TakeFromPool();
        layer->name = DataFile_String(DataFile_U32(rec));
        layer->id = DataFile_I32(rec + 4);
        const std::int32_t type = DataFile_I32(rec + 8);
        layer->depth = DataFile_I32(rec + 12);
        layer->xoffset = DataFile_F32(rec + 16);
        layer->yoffset = DataFile_F32(rec + 20);
        layer->hspeed = DataFile_F32(rec + 24);
        layer->vspeed = DataFile_F32(rec + 28);
        layer->visible = DataFile_U32(rec + 32) != 0;
        layer->effectEnabled = layer->effectDrawn = DataFile_U32(rec + 36) != 0;
        const char* effectType = DataFile_String(DataFile_U32(rec + 40));
        const std::int32_t p = DataFile_I32(rec + 44);
        if (effectType) layer->effectInfo = ReadEffectInfo(effectType, p, rec + 48);
        // The type's own part follows the effect parameters: with an effect of three parameters it
        // starts at rec + 48 + 36 = rec + 84. Without an effect type, a negative count is taken as
        // zero.
        const std::uint8_t* t = rec + 48 + 12 * (effectType ? p : (p > 0 ? p : 0));
        switch (type) {
            case 1: {
                auto* e = static_cast<CLayerBackgroundElement*>(LayerElement_Take(kLayerElementBackground));
                e->id = LayerElement_NextId();
                e->name = layer->name;
                auto* d = new BackgroundData;
                d->visible = DataFile_U32(t) != 0;
                d->foreground = DataFile_U32(t + 4) != 0;
                d->sprite = DataFile_I32(t + 8);
                d->htiled = DataFile_U32(t + 12) != 0;
                d->vtiled = DataFile_U32(t + 16) != 0;
                d->stretch = DataFile_U32(t + 20) != 0;
                d->blend = ColourBlend(DataFile_U32(t + 24));
                d->alpha = ColourAlpha(DataFile_U32(t + 24));
                d->imageIndex = DataFile_F32(t + 28);
                d->imageSpeed = DataFile_F32(t + 32);
                d->speedType = DataFile_I32(t + 36);
                e->data = d;
                Layer_InsertElement(definition, layer, e, false);
                break;
            }
            case 2: {
                const std::int32_t m = DataFile_I32(t);
                for (std::int32_t j = 0; j < m; ++j) {
                    auto* e = static_cast<CLayerInstanceElement*>(LayerElement_Take(kLayerElementInstance));
                    e->id = LayerElement_NextId();
                    e->instanceId = DataFile_I32(t + 4 + 4 * j);
                    Layer_InsertElement(definition, layer, e, false);
                }
                break;
            }
            case 3: {
                // The part begins with five offsets, one each for tiles, sprites, sequences,
                // particle systems and texts; slot 2 is read at t + 8. An offset of 0 counts as an
                // empty list. Each list is a count followed by offsets to its entries.
                auto list = [&](int slot) -> std::pair<const std::uint8_t*, std::uint32_t> {
                    const std::uint32_t off = DataFile_U32(t + 4 * slot);
                    const std::uint8_t* l = off ? DataFile_At(off, 4) : nullptr;
                    return {l, l ? DataFile_U32(l) : 0u};
                };
                auto entry = [](const std::uint8_t* l, std::uint32_t j, std::uint32_t size) {
                    return DataFile_At(DataFile_U32(l + 4 + 4 * j), size);
                };
                auto [tiles, nt] = list(0);
                for (std::uint32_t j = 0; j < nt; ++j) {
                    const std::uint8_t* r = entry(tiles, j, 48);
                    if (!r) continue;
                    auto* e = static_cast<CLayerTileElement*>(LayerElement_Take(kLayerElementTile));
                    e->id = LayerElement_NextId();
                    e->x = static_cast<float>(DataFile_I32(r));
                    e->y = static_cast<float>(DataFile_I32(r + 4));
                    e->sprite = DataFile_I32(r + 8);
                    e->sourceLeft = DataFile_I32(r + 12);
                    e->sourceTop = DataFile_I32(r + 16);
                    e->width = DataFile_I32(r + 20);
                    e->height = DataFile_I32(r + 24);
                    e->xscale = DataFile_F32(r + 36);
                    e->yscale = DataFile_F32(r + 40);
                    e->blend = ColourBlend(DataFile_U32(r + 44));
                    e->alpha = ColourAlpha(DataFile_U32(r + 44));
                    e->visible = true;
                    e->frame = 0;
                    Layer_InsertElement(definition, layer, e, false);
                }
                auto [sprites, ns] = list(1);
                for (std::uint32_t j = 0; j < ns; ++j) {
                    const std::uint8_t* r = entry(sprites, j, 44);
                    if (!r) continue;
                    auto* e = static_cast<CLayerSpriteElement*>(LayerElement_Take(kLayerElementSprite));
                    ReadPlacedElement(e, r);
                    e->sprite = DataFile_I32(r + 4);
                    e->imageSpeed = DataFile_F32(r + 28);
                    e->imageIndex = e->framePosition = DataFile_F32(r + 36);
                    Layer_InsertElement(definition, layer, e, false);
                }
                auto [sequences, nq] = list(2);
                for (std::uint32_t j = 0; j < nq; ++j) {
                    const std::uint8_t* r = entry(sequences, j, 44);
                    if (!r) continue;
                    auto* e = static_cast<CLayerSequenceElement*>(LayerElement_Take(kLayerElementSequence));
                    ReadPlacedElement(e, r);
                    e->sequence = DataFile_I32(r + 4);
                    e->speedScale = DataFile_F32(r + 28);
                    e->headPosition = DataFile_F32(r + 36);
                    Layer_InsertElement(definition, layer, e, false);
                }
                auto [systems, np] = list(3);
                for (std::uint32_t j = 0; j < np; ++j) {
                    const std::uint8_t* r = entry(systems, j, 36);
                    if (!r) continue;
                    auto* e = static_cast<CLayerParticleElement*>(LayerElement_Take(kLayerElementParticle));
                    e->id = LayerElement_NextId();
                    e->name = DataFile_String(DataFile_U32(r));
                    e->systemInstance = DataFile_I32(r + 4);
                    e->systemAsset = DataFile_I32(r + 8);
                    e->x = static_cast<float>(DataFile_I32(r + 12));
                    e->y = static_cast<float>(DataFile_I32(r + 16));
                    e->xscale = DataFile_F32(r + 20);
                    e->yscale = DataFile_F32(r + 24);
                    e->blend = ColourBlend(DataFile_U32(r + 28));
                    e->alpha = ColourAlpha(DataFile_U32(r + 28));
                    e->angle = DataFile_F32(r + 32);
                    Layer_InsertElement(definition, layer, e, false);
                }
                auto [texts, nx] = list(4);
                for (std::uint32_t j = 0; j < nx; ++j) {
                    const std::uint8_t* r = entry(texts, j, 80);
                    if (!r) continue;
                    auto* e = static_cast<CLayerTextElement*>(LayerElement_Take(kLayerElementText));
                    e->id = LayerElement_NextId();
                    e->name = DataFile_String(DataFile_U32(r));
                    e->x = static_cast<float>(DataFile_I32(r + 4));
                    e->y = static_cast<float>(DataFile_I32(r + 8));
                    e->font = DataFile_I32(r + 12);
                    e->xscale = DataFile_F32(r + 16);
                    e->yscale = DataFile_F32(r + 20);
                    e->angle = DataFile_F32(r + 24);
                    e->blend = ColourBlend(DataFile_U32(r + 28));
                    e->alpha = ColourAlpha(DataFile_U32(r + 28));
                    e->xorigin = DataFile_F32(r + 32);
                    e->yorigin = DataFile_F32(r + 36);
                    e->text = DataFile_String(DataFile_U32(r + 40));
                    e->alignment = DataFile_U32(r + 44);
                    e->charSpacing = DataFile_F32(r + 48);
                    e->lineSpacing = DataFile_F32(r + 52);
                    e->paragraphSpacing = DataFile_F32(r + 56);
                    e->frameWidth = DataFile_F32(r + 60);
                    e->frameHeight = DataFile_F32(r + 64);
                    e->wrap = DataFile_U32(r + 68) != 0;
                    e->wrapMode = DataFile_I32(r + 72);
                    e->origin = DataFile_I32(r + 76);
                    Layer_InsertElement(definition, layer, e, false);
                }
                break;
            }
            case 4: {
                const std::int32_t tileset = DataFile_I32(t);
                if (tileset < 0) break;
                auto* e = static_cast<CLayerTilemapElement*>(LayerElement_Take(kLayerElementTilemap));
                e->id = LayerElement_NextId();
                e->name = layer->name;
                e->tileset = tileset;
                e->width = DataFile_I32(t + 4);
                e->height = DataFile_I32(t + 8);
                // Only a pointer into the room data; CopyElement unpacks the tiles when a room in
                // play is built.
                e->packedTiles = t + 12;
                Layer_InsertElement(definition, layer, e, false);
                break;
            }
            case 6:
                if (layer->effectInfo) layer->effectInfo->ordinary = 0;
                break;
            default:
                break;
        }
        Layer_InsertByDepth(definition, layer);
        Layer_NoteRoomDataId(layer->id);
    }
}

// Replaces the layers of the room in play with copies of the definition's, ids included.
// Layer_DestroyAll runs first: it frees the ordinary layers and sets screen-space ones aside in
// the pending list. The copied elements are not yet tied to instances;
// Layer_CreateSequenceInstances does that.
void Layer_CopyRoomLayers(CRoom* roomInPlay, CRoom* definition) {
    if (!roomInPlay || !definition) return;
    Layer_DestroyAll(roomInPlay);
    roomInPlay->layers.ResetMaps();
    roomInPlay->ClearFxLayers();
    for (CLayer* src = definition->layers.first; src; src = src->next) {
        CLayer* layer = Layer_TakeFromPool();
        layer->id = src->id;
        layer->depth = src->depth;
        layer->kind = src->kind;
        layer->xoffset = src->xoffset;
        layer->yoffset = src->yoffset;
        layer->hspeed = src->hspeed;
        layer->vspeed = src->vspeed;
        layer->visible = src->visible;
        // A definition changed by the layer built-ins may hold methods or effect objects: each
        // value is copied under the new layer's proxy.
        ScriptRef_Assign(src->beginScript, "layer_script_begin");
        ScriptRef_Assign(src->endScript, "layer_script_end");
        Layer_StoreValue(layer, &layer->beginScript, src->beginScript);
        Layer_StoreValue(layer, &layer->endScript, src->endScript);
        Layer_StoreValue(layer, &layer->effectStruct, src->effectStruct);
        layer->effectDrawn = src->effectDrawn;
        layer->effectEnabled = src->effectEnabled;
        layer->shader = src->shader;
        if (layer->effectStruct.Kind() == VALUE_OBJECT && layer->effectStruct.pObject &&
            layer->effectStruct.pObject->ObjectKind() == OBJECT_KIND_EFFECT_INSTANCE)
            roomInPlay->AddFxLayer(layer->id);
        layer->effectInfo = CopyEffectInfo(src->effectInfo);
        if (layer->HasBeginScript() || layer->HasEndScript()) Layer_EnsureScriptHost();
        // A name inside the data file can be shared. A name allocated for the definition is
        // duplicated, because freeing the definition's layer would otherwise leave this one
        // pointing at freed text.
        if (!src->name || InImage(src->name)) {
            layer->name = src->name;
        } else {
            layer->name = MemoryManager_StrDup(src->name);
            layer->ownsName = true;
        }
        for (CLayerElement* e = src->first; e; e = e->next) {
            CLayerElement* copy = CopyElement(e);
            // Inserting at the front reverses the order each time. Instance ids 1, 2, 3 in the
            // data stand as 3, 2, 1 in an ordinary layer of the definition, and walking that list
            // here brings back 1, 2, 3.
            if (copy) Layer_InsertElement(roomInPlay, layer, copy, false);
        }
        LayerList_Append(roomInPlay, layer);
    }
}

// Brings an element up once: runtimeCreated stops a second call from entering a sequence id twice.
// An instance element gets that flag only if its instance was found, so a failed link can be tried
// again on a later call.
void Layer_InitElementRuntime(CRoom* room, CLayer* layer, CLayerElement* element) {
    if (!room || !layer || !element || element->runtimeCreated) return;
    if (element->kind < 1 || element->kind > 9) return;
    if (element->kind == kLayerElementInstance) {
        LinkInstanceElement(room, layer, static_cast<CLayerInstanceElement*>(element));
        return;
    }
    if (element->kind == kLayerElementSequence) room->AddSequenceElementId(element->id);
    // Particle systems and sequence instances have no run-time counterpart yet; the element is
    // kept as it is and counts as brought up.
    element->runtimeCreated = true;
}

// Undoes Layer_InitElementRuntime but keeps the element in its layer, ready to be brought up
// again. The instance is looked up by id first, and the element's own pointer is used if that
// finds nothing. A sequence leaves the room's id list.
void Layer_ReleaseElementRuntime(CRoom* room, CLayerElement* element) {
    if (!element || !element->runtimeCreated) return;
    const std::uint32_t kind = element->kind & ~kLayerElementPendingDestroy;
    if (kind == kLayerElementInstance) {
        auto* ie = static_cast<CLayerInstanceElement*>(element);
        CInstance* i = ie->instanceId >= 0 ? RoomInst_Find(ie->instanceId) : nullptr;
        if (!i) i = ie->instance;
        if (i) {
            RoomInst_SetFlags(i, 0, kInstanceHasElement | kInstanceExempt | kInstanceSpace2);
            RoomInst_SetLayerId(i, -1);
        }
        ie->instance = nullptr;
    } else if (kind == kLayerElementSequence && room) {
        room->RemoveSequenceElementId(element->id);
    }
    element->runtimeCreated = false;
}

// Brings a room's layers to life in a fixed order. Elements are linked to their instances, then
// instances still without an element get one, and only then are instance elements with no instance
// removed, so that both ways of claiming them have been tried. Last, deactivated instances move to
// the end of ordinary layers.
void Layer_CreateSequenceInstances(CRoom* room) {
    if (!room) return;
    for (CLayer* l = room->layers.first; l; l = l->next) {
        // A kept room entered again has its layers (and their scripts) but lost the host at its end.
        if (l->HasBeginScript() || l->HasEndScript()) Layer_EnsureScriptHost();
        for (CLayerElement* e = l->first; e; e = e->next) Layer_InitElementRuntime(room, l, e);
    }
    // Instances of this room without a layer element go to the layer of their depth. Only this
    // room's lists are walked, so a kept room's instances never get elements here.
    for (CInstanceList* list : {&room->active, &room->deactivated})
        for (CInstance* i = list->first; i; i = RoomInst_Next(i))
            if (!(RoomInst_Flags(i) & kInstanceHasElement)) Layer_AddInstance(room, i);
    CLayer* next = nullptr;
    for (CLayer* l = room->layers.first; l; l = next) {
        next = l->next; // an emptied dynamic layer may be deleted below
        std::vector<CLayerElement*> orphans;
        for (CLayerElement* e = l->first; e; e = e->next)
            if (e->kind == kLayerElementInstance && !static_cast<CLayerInstanceElement*>(e)->instance)
                orphans.push_back(e);
        const bool dynamicLayer = l->dynamic;
        for (CLayerElement* e : orphans) {
            // Worked out before the removal, because that may return l to the pool, where Reset
            // sets its count to 0.
            const bool last = dynamicLayer && l->count == 1;
            Layer_RemoveElementAndLayer(room, e, true, false, true);
            if (last) break; // the layer went with its last element
        }
        // A returned layer has had its id reset to -1, so this lookup fails and the loop moves on
        // with next. The record can still be read, since the pool keeps its memory.
        if (dynamicLayer && orphans.size() && !room->layers.layerIds->Find(l->id)) continue;
        if (l->kind != kLayerKindOrdinary) continue;
        std::vector<CLayerElement*> deactivated;
        // Walking from the end and then appending reverses the deactivated ones among themselves:
        // A, d1, B, d2 becomes A, B, d2, d1.
        for (CLayerElement* e = l->last; e; e = e->prev)
            if (e->kind == kLayerElementInstance && static_cast<CLayerInstanceElement*>(e)->instance &&
                (RoomInst_Flags(static_cast<CLayerInstanceElement*>(e)->instance) & kInstanceDeactivated))
                deactivated.push_back(e);
        for (CLayerElement* e : deactivated) {
            ElementList_Unlink(l, e);
            Layer_AppendElementToList(l, e);
        }
    }
}

// Cuts the ties between ordinary layers and their instances while keeping the layers and elements,
// so Layer_CreateSequenceInstances can link them again by id. That function also asks for the
// script host again if a layer has scripts. Screen-space layers keep their links.
void Layer_ReleaseElementLinks(CRoom* room) {
    if (!room) return;
    for (CLayer* l = room->layers.first; l; l = l->next) {
        if (l->kind != kLayerKindOrdinary) continue;
        for (CLayerElement* e = l->first; e; e = e->next) Layer_ReleaseElementRuntime(room, e);
    }
    Layer_DropScriptHost();
}

// Releases what a layer owns and empties it; the room's list and id map are the caller's to
// update. Elements still linked go straight to their pools without leaving the room's maps or
// unmarking their instances, so live elements have to be removed first, as Layer_DestroyAll does.
// deleteLayer also returns the layer's own record.
void CLayer_Free(CLayer* layer, bool deleteLayer) {
    if (!layer) return;
    if (layer->name && layer->ownsName) QF_FREE(const_cast<char*>(layer->name));
    layer->ownsName = false;
    layer->name = nullptr;
    FreeEffectInfo(layer->effectInfo);
    layer->effectInfo = nullptr;
    Layer_ReleaseProxy(layer->gcProxy);
    layer->gcProxy = nullptr;
    layer->beginScript.Release();
    layer->endScript.Release();
    layer->effectStruct.Release();
    layer->beginScript.InitNumber(-1);
    layer->endScript.InitNumber(-1);
    layer->effectStruct.InitUndefined();
    CLayerElement* next = nullptr;
    for (CLayerElement* e = layer->first; e; e = next) {
        next = e->next;
        ElementFreeData(e);
        LayerElement_Return(e);
    }
    layer->first = layer->last = nullptr;
    layer->count = 0;
    if (deleteLayer) Layer_ReturnToPool(layer);
}

// Takes all layers out of the room. Ordinary layers lose their elements one by one, which unmarks
// the instances without destroying them, and then go to the pool. Screen-space layers keep their
// elements and move to the pending list. The final ResetMaps drops the entries these still had,
// and Layer_ProcessPending makes them anew.
void Layer_DestroyAll(CRoom* room) {
    if (!room) return;
    RoomLayers& rl = room->layers;
    CLayer* next = nullptr;
    for (CLayer* l = rl.first; l; l = next) {
        next = l->next;
        if (l->kind == kLayerKindOrdinary) {
            CLayerElement* en = nullptr;
            for (CLayerElement* e = l->first; e; e = en) {
                en = e->next;
                Layer_RemoveElement(room, l, e, false, true);
            }
            LayerList_Unlink(room, l);
            CLayer_Free(l, false);
            Layer_ReturnToPool(l);
        } else {
            LayerList_Unlink(room, l);
            PendingPush(l);
        }
    }
    rl.ResetMaps();
}

// Moves the screen-space layers to the pending list and leaves the ordinary ones in the room. next
// is read first, because PendingPush overwrites it.
void Layer_DetachUILayers(CRoom* room) {
    if (!room) return;
    CLayer* next = nullptr;
    for (CLayer* l = room->layers.first; l; l = next) {
        next = l->next;
        if (l->kind == kLayerKindOrdinary) continue;
        LayerList_Unlink(room, l);
        room->layers.layerIds->Delete(l->id);
        PendingPush(l);
    }
}

// Empties the pending list into room. Layers keep their elements while they wait, but a room's
// maps and sequence list belong to that room, so each element is entered again here, and sequences
// already brought up are listed again too.
void Layer_ProcessPending(CRoom* room) {
    if (!room) return;
    // Screen-space layers first, then ordinary ones, each by depth.
    for (int pass = 0; pass < 2; ++pass) {
        CLayer* next = nullptr;
        for (CLayer* l = s_pendingFirst; l; l = next) {
            next = l->next;
            if ((l->kind == kLayerKindOrdinary) != (pass == 1)) continue;
            if (l->prev)
                l->prev->next = l->next;
            else
                s_pendingFirst = l->next;
            if (l->next)
                l->next->prev = l->prev;
            else
                s_pendingLast = l->prev;
            l->next = l->prev = nullptr;
            Layer_InsertByDepth(room, l);
            for (CLayerElement* e = l->first; e; e = e->next) {
                room->layers.elementIds->Insert(e->id, e);
                if (e->kind == kLayerElementInstance)
                    room->layers.instanceElements->Insert(static_cast<CLayerInstanceElement*>(e)->instanceId, e);
                if (e->kind == kLayerElementSequence && e->runtimeCreated) room->AddSequenceElementId(e->id);
            }
        }
    }
}

// Unpacks runs until expected tiles are covered. A control byte with the top bit set repeats one
// 32-bit word as often as its low seven bits plus one; any other byte is followed by that many
// separate words. For five tiles, 0x82 with word A gives A A A, then 0x02 with B and C gives B C.
// No length is passed for packed, so it must hold enough runs. Tiles beyond expected are counted
// but not written.
int Layer_DecodeTiles(const std::uint8_t* packed, std::uint32_t* out, int expected) {
    int produced = 0;
    int remaining = expected;
    const std::uint8_t* p = packed;
    while (remaining > 0) {
        const std::uint8_t c = *p++;
        if (c & 0x80) {
            const std::uint32_t word = DataFile_U32(p);
            p += 4;
            const int n = (c & 0x7F) + 1;
            for (int k = 0; k < n; ++k)
                if (produced + k < expected) out[produced + k] = word;
            produced += n;
            remaining -= n;
        } else {
            const int n = c & 0x7F;
            for (int k = 0; k < n; ++k, p += 4)
                if (produced + k < expected) out[produced + k] = DataFile_U32(p);
            produced += n;
            remaining -= n;
            if (n == 0) break; // a zero-length literal run describes nothing more
        }
    }
    // Reached with too few tiles after an empty literal run, or with too many when the last run
    // overshoots, in which case remaining is negative.
    if (produced != expected)
        g_OutputConsole->Output("size mismatch got %d expected %d - sz=%d\n", produced, expected, remaining);
    return produced;
}
