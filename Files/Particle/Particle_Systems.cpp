// The table of running particle systems (direct slots for ids the table hands out, a sorted part
// for ids chosen by layers and sequences), their elements on the layers of the room in play, and
// what happens to them at room end and room start.
#include "Files/Particle/Particle.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"

#include <algorithm>
#include <cmath>

namespace {
// Keeps particle systems findable by id and ties each one to at most one element on a layer of the
// room in play. Register and Unregister own the table slots, ParticleSystem_Find is the lookup the
// public operations go through, and NewElement, PlaceAtDepth and RemoveElement handle the element
// side. An elementId of -1 means the system is not placed. Particles_RoomEnd leaves surviving
// systems in that state, and Particles_RoomStart places them again by remembered layer name or by
// depth. Both files share g_Particles, so its counters, cache and tables must change together.
CLayerParticleElement* NewElement(int systemId) {
    auto* e = static_cast<CLayerParticleElement*>(LayerElement_Take(kLayerElementParticle));
    e->systemInstance = systemId;
    return e;
}

// NaN fails to equal itself and becomes 0. The upper bound is the largest float below 2^31:
// 2147483647 would round up to 2147483648 as a float, and converting that to int is undefined.
int DepthOf(float depth) {
    if (!(depth == depth)) return 0;
    return int(std::clamp(depth, -2147483648.0f, 2147483520.0f));
}

// A new element on a runner-made layer at that depth of the room in play; -1 without a room.
int PlaceAtDepth(int systemId, int depth) {
    if (!Run_Room) return -1;
    CLayerParticleElement* e = NewElement(systemId);
    const int id = Layer_AddParticleElement(Run_Room, depth, e, true, true);
    // The room did not accept the element, so it is handed back here; the system then keeps -1 and
    // stays unplaced.
    if (id < 0) LayerElement_Return(e);
    return id;
}

// The id is forgotten even without a room, so later code sees the system as unplaced.
void RemoveElement(CParticleSystem* s) {
    if (s->elementId >= 0 && Run_Room) Layer_RemoveElementById(Run_Room, s->elementId, true, false, true);
    s->elementId = -1;
}

// The global counts drop along with the emitters: an emitter counts only while its exists flag is
// set, but its particles are subtracted either way.
void FreeEmitters(CParticleSystem* s) {
    for (CParticleEmitter* e : s->emitters) {
        if (e->exists) --g_Particles.emitterCount;
        g_Particles.particleCount -= e->count;
        delete e;
    }
    s->emitters.clear();
}

// Every field back to its first value except the id, the element and the room-end flag.
void ResetSystem(CParticleSystem* s) {
    // Must come first: the assignment at the end replaces the emitter list, which would lose the
    // pointers and leave the global counts too high.
    FreeEmitters(s);
    CParticleSystem fresh;
    fresh.id = s->id;
    fresh.elementId = s->elementId;
    fresh.destroyAtRoomEnd = s->destroyAtRoomEnd;
    fresh.remembersLayer = s->remembersLayer;
    // The remembered layer name also survives a reset, swapped out because the old record is
    // overwritten next.
    fresh.rememberedLayer.swap(s->rememberedLayer);
    *s = std::move(fresh);
}

// Orders a record against a bare id for std::lower_bound, which works only while the sorted part
// stays in ascending id order.
bool ById(const CParticleSystem* a, std::int32_t id) {
    return a->id < id;
}

// The record in its slot: the lowest free direct slot, or its sorted place for a chosen id.
CParticleSystem* Register(int chosenId) {
    auto* s = new CParticleSystem;
    // A chosen id at or below the limit is not honoured: the system gets a direct slot like any
    // other.
    if (chosenId > kParticleDirectIdLimit) {
        auto& sorted = g_Particles.sorted;
        auto at = std::lower_bound(sorted.begin(), sorted.end(), chosenId, ById);
        // This capacity is a number kept apart from the vector's own. Starting from 2, the third
        // insertion makes it 4.
        if (sorted.size() == g_Particles.sortedCapacity) g_Particles.sortedCapacity *= 2;
        sorted.insert(at, s);
        s->id = chosenId;
        return s;
    }
    auto& direct = g_Particles.direct;
    auto slot = std::find(direct.begin(), direct.end(), nullptr);
    // With slots [A, empty, C] the id is 1; with three full slots it is 3 and the table grows. The
    // id is taken before push_back, which may invalidate the iterator.
    s->id = int(slot - direct.begin());
    if (slot == direct.end()) direct.push_back(nullptr);
    direct[std::size_t(s->id)] = s;
    return s;
}

// Takes the record out of the table without deleting it; the caller does that afterwards. A direct
// slot is emptied rather than erased, because ids are positions and erasing would shift the later
// ones.
void Unregister(CParticleSystem* s) {
    if (s->id <= kParticleDirectIdLimit) {
        g_Particles.direct[std::size_t(s->id)] = nullptr;
        return;
    }
    auto& sorted = g_Particles.sorted;
    auto at = std::lower_bound(sorted.begin(), sorted.end(), s->id, ById);
    if (at == sorted.end() || *at != s) return;
    sorted.erase(at);
    // ParticleSystem_Find trusts the cache without searching, so it must not keep pointing at a
    // record about to be deleted.
    if (g_Particles.sortedCache == s) g_Particles.sortedCache = nullptr;
    // Halves at a quarter full: capacity 8 with 2 records left becomes 4. It cannot fall below 2,
    // since a quarter of 2 is 0 and the list must not be empty.
    if (!sorted.empty() && sorted.size() <= g_Particles.sortedCapacity / 4) g_Particles.sortedCapacity /= 2;
}

void CopyAsset(CParticleSystem* s, const CParticleSystemAsset* asset) {
    s->asset = asset->index;
    s->xorigin = float(asset->xorigin);
    s->yorigin = float(asset->yorigin);
    s->oldtonew = asset->drawOrder == 0;
    s->globalSpace = asset->globalSpace;
    // Emitters are made from the last listed to the first, and indices without an emitter asset
    // are skipped.
    for (auto it = asset->emitters.rbegin(); it != asset->emitters.rend(); ++it)
        if (const CParticleEmitterAsset* e = ParticleEmitterAsset_Get(*it)) ParticleEmitter_FromAsset(s, e);
}
} // namespace

// Ids up to the limit index the direct slots, where an empty slot gives null. Higher ids try the
// last one found, then a binary search; only a hit replaces the cache.
CParticleSystem* ParticleSystem_Find(int id) {
    if (id < 0) return nullptr;
    if (id <= kParticleDirectIdLimit)
        return std::size_t(id) < g_Particles.direct.size() ? g_Particles.direct[std::size_t(id)] : nullptr;
    if (g_Particles.sortedCache && g_Particles.sortedCache->id == id) return g_Particles.sortedCache;
    auto& sorted = g_Particles.sorted;
    auto at = std::lower_bound(sorted.begin(), sorted.end(), id, ById);
    if (at == sorted.end() || (*at)->id != id) return nullptr;
    return g_Particles.sortedCache = *at;
}
bool ParticleSystem_Exists(int id) {
    return ParticleSystem_Find(id) != nullptr;
}
int ParticleSystem_SlotCount() {
    return int(g_Particles.direct.size() + g_Particles.sorted.size());
}
// Sorted records are numbered on after the direct slots. Direct slots [A, empty, C] plus one
// sorted record give 3 live, highest position 3 and 4 slots. With no systems it returns 0 and a
// highest of -1.
int ParticleSystem_Stats(int* maxIndex, int* slots) {
    int live = 0, highest = -1, position = 0;
    for (CParticleSystem* s : g_Particles.direct) {
        if (s) ++live, highest = position;
        ++position;
    }
    for (std::size_t i = 0; i < g_Particles.sorted.size(); ++i) ++live, highest = position++;
    if (maxIndex) *maxIndex = highest;
    if (slots) *slots = ParticleSystem_SlotCount();
    return live;
}

// A given element takes precedence and the layer id is then ignored. Otherwise the layer is looked
// up before anything is registered, so an unknown layer returns -1 with nothing to undo.
int ParticleSystem_Create(const CParticleSystemAsset* asset, int layerId, bool persistent, void* given, int chosenId) {
    CRoom* target = nullptr;
    CLayer* layer = nullptr;
    auto* element = static_cast<CLayerParticleElement*>(given);
    if (!element && layerId != -1) {
        target = Layer_GetTargetRoom();
        layer = target ? Layer_FindById(target, layerId) : nullptr;
        if (!layer) return -1;
    }
    CParticleSystem* s = Register(chosenId);
    s->destroyAtRoomEnd = !persistent;
    if (element) {
        element->systemInstance = s->id;
        s->elementId = element->id;
    } else if (layer && target == Run_Room) {
        CLayerParticleElement* e = NewElement(s->id);
        s->elementId = Layer_AddElement(target, layer, e, true);
        // Undoes the steps so far: the element goes back, the slot is released, and only then is
        // the record deleted, because Unregister still reads its id.
        if (s->elementId < 0) {
            LayerElement_Return(e);
            Unregister(s);
            delete s;
            return -1;
        }
    } else {
        // No layer, or one in a room not in play: depth 0 of the room in play (placed at the next
        // room start when there is none yet).
        s->elementId = PlaceAtDepth(s->id, 0);
    }
    // A system made for a layer takes the layer's depth, also when its element went elsewhere.
    if (layer) s->depth = float(layer->depth);
    if (asset) CopyAsset(s, asset);
    return s->id;
}

int ParticleSystem_CreateOnLayer(int layerId, bool persistent, int chosenId) {
    return ParticleSystem_Create(nullptr, layerId, persistent, nullptr, chosenId);
}

// An unknown id is ignored. The record is deleted last, since the steps before it read its
// emitters, element id and id.
void ParticleSystem_Destroy(int id) {
    CParticleSystem* s = ParticleSystem_Find(id);
    if (!s) return;
    FreeEmitters(s);
    RemoveElement(s);
    Unregister(s);
    delete s;
}

void ParticleSystem_DestroyAll() {
    // Ids are collected first because each destroy changes the tables being walked.
    std::vector<int> ids;
    ParticleSystem_ForEach([&](CParticleSystem* s) { ids.push_back(s->id); });
    for (int id : ids) ParticleSystem_Destroy(id);
    // Destroying only empties the direct slots; clearing them makes the next id start from 0
    // again.
    g_Particles.direct.clear();
    g_Particles.sorted.clear();
    g_Particles.sortedCapacity = 2;
    g_Particles.sortedCache = nullptr;
}

void ParticleSystem_Clear(int id) {
    CParticleSystem* s = ParticleSystem_Find(id);
    if (!s) return;
    ResetSystem(s);
    CLayer* layer = nullptr;
    if (s->elementId >= 0 && Run_Room) Layer_FindElement(Run_Room, s->elementId, &layer);
    // An element already on a layer of depth 0 stays where it is; otherwise the system moves to
    // depth 0, matching its reset state.
    if (!layer || layer->depth != 0) {
        RemoveElement(s);
        s->elementId = PlaceAtDepth(s->id, 0);
    }
}

// Only stores the depth and queues the id, once however often it is called;
// ParticleSystem_MoveToDepthLayer does the actual move.
void ParticleSystem_SetDepth(int id, float depth) {
    CParticleSystem* s = ParticleSystem_Find(id);
    if (!s) return;
    s->depth = depth;
    auto& queue = g_RunParticleDepthList;
    if (std::find(queue.begin(), queue.end(), id) == queue.end()) queue.push_back(id);
}

void ParticleSystem_MoveToDepthLayer(int id) {
    CParticleSystem* s = ParticleSystem_Find(id);
    if (!s) return;
    RemoveElement(s);
    s->elementId = PlaceAtDepth(s->id, DepthOf(s->depth));
}

// The old element goes first. If the layer is missing, belongs to a room not in play or refuses
// the element, the system is placed by its own depth, which changes only when the layer was really
// taken.
void ParticleSystem_SetLayer(int id, int layerId) {
    CParticleSystem* s = ParticleSystem_Find(id);
    if (!s) return;
    RemoveElement(s);
    CRoom* target = Layer_GetTargetRoom();
    CLayer* layer = target ? Layer_FindById(target, layerId) : nullptr;
    if (layer && target == Run_Room) {
        CLayerParticleElement* e = NewElement(s->id);
        s->elementId = Layer_AddElement(target, layer, e, true);
        if (s->elementId >= 0) {
            s->depth = float(layer->depth);
            return;
        }
        LayerElement_Return(e);
    }
    s->elementId = PlaceAtDepth(s->id, DepthOf(s->depth));
}

// Gives -1 for an unknown system, an unplaced one, or when no room is in play.
int ParticleSystem_GetLayer(int id) {
    CParticleSystem* s = ParticleSystem_Find(id);
    if (!s || s->elementId < 0 || !Run_Room) return -1;
    CLayer* layer = nullptr;
    Layer_FindElement(Run_Room, s->elementId, &layer);
    return layer ? layer->id : -1;
}

void ParticleSystem_SetMatrix(int id, const float matrix[16]) {
    if (CParticleSystem* s = ParticleSystem_Find(id)) std::copy(matrix, matrix + 16, s->matrix);
}

void Particles_RoomEnd() {
    // Works from a copy of the ids, since systems are destroyed during the loop.
    std::vector<int> ids;
    ParticleSystem_ForEach([&](CParticleSystem* s) { ids.push_back(s->id); });
    for (int id : ids) {
        CParticleSystem* s = ParticleSystem_Find(id);
        CLayer* layer = nullptr;
        CLayerElement* element =
            s->elementId >= 0 && Run_Room ? Layer_FindElement(Run_Room, s->elementId, &layer) : nullptr;
        if (s->destroyAtRoomEnd) {
            // An element of the room's own layers dies with the room.
            if (element && layer && !layer->dynamic) {
                // Cutting the link on both sides makes RemoveElement, called by the destroy below,
                // leave this element to the room.
                static_cast<CLayerParticleElement*>(element)->systemInstance = -1;
                s->elementId = -1;
            }
            ParticleSystem_Destroy(id);
            continue;
        }
        // Only a named layer of the room's own is remembered; a system on a runner-made layer
        // comes back by depth alone. The name is copied because the layer may not outlast the
        // room.
        s->remembersLayer = layer && !layer->dynamic && layer->name;
        if (s->remembersLayer) s->rememberedLayer = layer->name;
        RemoveElement(s);
    }
}

void Particles_RoomStart() {
    ParticleSystem_ForEach([](CParticleSystem* s) {
        // Systems that already have an element are left alone. Those at -1 include survivors of
        // the last room and systems created before any room existed.
        if (s->elementId != -1 || !Run_Room) return;
        if (s->remembersLayer) {
            CLayer* layer = Layer_FindByName(Run_Room, s->rememberedLayer.c_str());
            if (!layer)
                layer = Layer_Create(Run_Room, DepthOf(s->depth), s->rememberedLayer.c_str(), kLayerKindOrdinary);
            CLayerParticleElement* e = NewElement(s->id);
            s->elementId = Layer_AddElement(Run_Room, layer, e, true);
            if (s->elementId < 0) LayerElement_Return(e);
        }
        // Catches systems with no remembered layer as well as those whose layer refused the
        // element.
        if (s->elementId < 0) s->elementId = PlaceAtDepth(s->id, DepthOf(s->depth));
    });
    // A separate pass, so the names are also dropped for systems the first pass skipped. Swapping
    // with an empty string releases the storage too.
    ParticleSystem_ForEach([](CParticleSystem* s) {
        s->remembersLayer = false;
        std::string().swap(s->rememberedLayer);
    });
}

// The transform is the system's own matrix, as ParticleSystem_SetMatrix stores it. On false the
// caller's array is left untouched.
bool ParticleSystem_GetAutoDraw(int id, float* transform) {
    CParticleSystem* s = ParticleSystem_Find(id);
    if (!s || !s->autoDraw) return false;
    std::copy(s->matrix, s->matrix + 16, transform);
    return true;
}
