// The lists of a room's layers: the layer list (screen-space kinds first, then ordinary layers
// by depth), each layer's element list (active instance elements lead an ordinary layer), the
// lookups over them, moving a layer to a new depth (merging dynamic layers), removing elements
// and layers, and the pending list that keeps screen-space layers between rooms.
#include "Files/Function/Function_Instance.h"
#include "Files/Room/Layer_Internal.h"
#include "Files/Run/Run_Frame.h"

#include "Files/Code/Error.h"
#include "Files/Room/Layer_Proxy.h"
#include "Platform/MemoryManager.h"

#include <strings.h>

// Edits a room's two levels of doubly linked lists, layers and their elements, and the id maps
// that mirror them. The low-level link functions change pointers and counts; the functions above
// them also keep the maps, the cached element and the pools right, so a new caller should use
// those. A removal takes the item out of list and maps before it returns to its pool. Changes to
// the lists call `Layer_NoteElementsChanged`. Screen-space layers leave a room through the pending
// list, and `Layer_ProcessPending` puts them into the next one with their elements' ids.
std::uint64_t g_LayerElementGeneration = 0;

namespace {

// The pending layer list: screen-space layers kept outside any room between rooms.
CLayer* s_pendingFirst = nullptr;
// Null together with `s_pendingFirst` when nothing waits. Layers are both added and taken at this
// end.
CLayer* s_pendingLast = nullptr;

void NoteLinked(CLayer* layer, const CLayerElement* e) {
    Layer_NoteElementsChanged();
    // Set when anything but an instance joins and reset when the list runs empty, so true means
    // the layer may hold such elements, while false means it holds none.
    if ((e->kind & ~kLayerElementPendingDestroy) != kLayerElementInstance) layer->holdsOtherElements = true;
}

void ElementInsertBefore(CLayer* layer, CLayerElement* at, CLayerElement* e) {
    // No anchor means the end of the list; the append also moves `layer->last`, which the code
    // below leaves alone.
    if (!at) {
        Layer_AppendElementToList(layer, e);
        return;
    }
    NoteLinked(layer, e);
    e->next = at;
    e->prev = at->prev;
    if (at->prev)
        at->prev->next = e;
    else
        layer->first = e;
    at->prev = e;
    ++layer->count;
}

// Changes the list alone, not the id map. `Layer_SetDepth` relies on this to move a layer whose id
// stays mapped; callers that bring in a new layer insert the id themselves.
void LayerInsertBefore(RoomLayers& rl, CLayer* at, CLayer* layer) {
    Layer_NoteElementsChanged();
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
    // The room's instances end with it (a carried one is found again by its id when the next room
    // starts, the others leave their elements as orphans there): no element keeps a pointer to
    // one across the change.
    for (CLayerElement* e = layer->first; e; e = e->next)
        if ((e->kind & ~kLayerElementPendingDestroy) == kLayerElementInstance) Layer_ReleaseElementRuntime(nullptr, e);
    layer->next = nullptr;
    layer->prev = s_pendingLast;
    if (s_pendingLast)
        s_pendingLast->next = layer;
    else
        s_pendingFirst = layer;
    s_pendingLast = layer;
}

void FreeEffectInfo(LayerEffectInfo* info) {
    if (!info) return;
    for (int k = 0; k < info->paramCount; ++k) {
        LayerEffectParam& p = info->params[k];
        // Values of kind 4 are an array of separately allocated strings, so the strings are freed
        // before the array that points to them.
        if (p.valueKind == 4)
            for (int v = 0; v < p.count; ++v) QF_FREE(static_cast<char**>(p.values)[v]);
        QF_FREE(p.values);
        QF_FREE(p.name);
    }
    QF_FREE(info->params);
    QF_FREE(info->type);
    delete info;
}

// Splices a chain [from, to] (already unlinked) in front of `at` in layer t (at null: t's end).
void SpliceBefore(CLayer* t, CLayerElement* at, CLayerElement* from, CLayerElement* to, int n) {
    // An empty chain is skipped. `n` must be the chain's true length, as the layer's count is
    // raised by it unchecked, and the elements' `layer` must already name t.
    if (!from) return;
    Layer_NoteElementsChanged();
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

void MergeLayerInto(CRoom* room, CLayer* moving, CLayer* t) {
    // Changes owners while the chain is still whole. The elements keep their ids and addresses, so
    // the element id map stays valid.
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
    // The moving list is cut into three runs. With A1, A2, S, D1, where D1 is deactivated, the
    // first walk takes A1 and A2 (n1 = 2), the second S (n2 = 1), and n3 = 4 - 2 - 1 = 1 is left
    // for D1.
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
    // The ends are cut after the three runs are found, since finding them follows `next`.
    for (CLayerElement* c : {s1b, s2b, s3b})
        if (c) c->next = nullptr;
    for (CLayerElement* c : {s1a, s2a, s3a})
        if (c) c->prev = nullptr;
    if (moving->holdsOtherElements) t->holdsOtherElements = true;
    // Emptied before `CLayer_Free` below, which would otherwise free the elements that now belong
    // to t.
    moving->first = moving->last = nullptr;
    moving->count = 0;
    moving->holdsOtherElements = false;
    // Targets in t, found before any splice.
    CLayerElement* firstDeact = t->first;
    while (firstDeact && !isDeact(firstDeact)) firstDeact = firstDeact->next;
    // Finds the last active instance in front of the first deactivated one; other elements from
    // the moving layer go directly behind it.
    CLayerElement* lastActive = nullptr;
    for (CLayerElement* x = t->first; x && x != firstDeact; x = x->next)
        if (IsLeadingInstanceElement(x)) lastActive = x;
    CLayerElement* formerFirst = t->first;
    // Section 2 first (its anchor is fixed before section 1 moves t's front).
    if (s2a) {
        // If t has B1, T, E1 with E1 deactivated, S goes before T, D1 before E1, and A1, A2 to the
        // front: A1, A2, B1, S, T, D1, E1. Without an active instance the anchor is t's first
        // element, and a null anchor means the end.
        CLayerElement* at = lastActive ? lastActive->next : formerFirst;
        SpliceBefore(t, at, s2a, s2b, n2);
    }
    if (s3a) SpliceBefore(t, firstDeact, s3a, s3b, n3);
    if (s1a) SpliceBefore(t, t->first, s1a, s1b, n1);
    for (CLayerElement* x = t->first; x; x = x->next)
        if (x->kind == kLayerElementInstance)
            LayersOf(room).instanceElements->Insert(static_cast<CLayerInstanceElement*>(x)->instanceId, x);
    LayerList_Unlink(room, moving);
    // The id is read for the map before the layer is freed and goes back to the pool for reuse.
    LayersOf(room).layerIds->Delete(moving->id);
    CLayer_Free(moving, false);
    Layer_ReturnToPool(moving);
}

} // namespace

// The one set that the pending pass after each stage and drawing pass walks: an element queued
// here is removed there (a set of its own would never be walked).
std::unordered_set<CLayerElement*>& Layer_PendingElementDestroys = g_RunElementRemovalSet;

// Links and counts only; `Layer_InsertElement` sets the element's layer and maps, and a caller
// that moves an element within its layer needs neither.
void LayerList_PushElementFront(CLayer* layer, CLayerElement* e) {
    NoteLinked(layer, e);
    e->prev = nullptr;
    e->next = layer->first;
    if (layer->first)
        layer->first->prev = e;
    else
        layer->last = e;
    layer->first = e;
    ++layer->count;
}

// Frees by kind what the element owns, but not the element itself. Pointers are nulled because the
// element returns to a pool and a later user must not find or free old data.
void LayerElement_FreeData(CLayerElement* e) {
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
        case kLayerElementText: {
            auto* t = static_cast<CLayerTextElement*>(e);
            // Text the element does not own is merely forgotten, as freeing it would pull it from
            // under its owner.
            if (t->ownsText) QF_FREE(const_cast<char*>(t->text));
            t->text = nullptr;
            t->ownsText = false;
            break;
        }
        default:
            break;
    }
    // Outside the switch, because an element of whatever kind may carry a layout.
    if (e->uiLayout) {
        QF_FREE(e->uiLayout);
        e->uiLayout = nullptr;
    }
}

void Layer_AppendElementToList(CLayer* layer, CLayerElement* e) {
    NoteLinked(layer, e);
    e->next = nullptr;
    e->prev = layer->last;
    if (layer->last)
        layer->last->next = e;
    else
        layer->first = e;
    layer->last = e;
    ++layer->count;
}

// Finds the place by kind and depth. An ordinary layer skips the screen-space ones at the front
// and lands behind its equals: with ordinary depths 0, 100, 100, 200, a new 100 goes before 200. A
// screen-space layer stops at a greater depth or at the first ordinary layer, so it stays in the
// front section.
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

// Takes the layer as the last one without looking at its depth, so the caller must add layers in
// list order for the depth searches to work.
void LayerList_Append(CRoom* room, CLayer* layer) {
    RoomLayers& rl = LayersOf(room);
    LayerInsertBefore(rl, nullptr, layer);
    rl.layerIds->Insert(layer->id, layer);
}

// Leaves the layer's id in the map. A caller that gets rid of the layer must delete the id too;
// one that re-inserts it need not.
void LayerList_Unlink(CRoom* room, CLayer* layer) {
    Layer_NoteElementsChanged();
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
    Layer_NoteElementsChanged();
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
    // Reset only when the list is empty, since finding out sooner would take a walk over the
    // remaining elements.
    if (!layer->first) layer->holdsOtherElements = false;
}

// The element's id, and for an instance element its instance id, must be set beforehand, as both
// are used as map keys at the end.
void Layer_InsertElement(CRoom* room, CLayer* layer, CLayerElement* element, bool append) {
    if (!room || !layer || !element) return;
    if (append) {
        Layer_AppendElementToList(layer, element);
    } else if (layer->kind == kLayerKindOrdinary) {
        if (element->kind == kLayerElementInstance) {
            LayerList_PushElementFront(layer, element);
        } else {
            // Other elements go right behind the leading active instances and before older ones: T
            // added to A1, A2, S gives A1, A2, T, S.
            CLayerElement* at = layer->first;
            while (at && IsLeadingInstanceElement(at)) at = at->next;
            ElementInsertBefore(layer, at, element);
        }
    } else {
        // Sort keys run from high to low, and equals keep their order of arrival: with keys 5, 3,
        // 3, 1 a new 3 goes before the 1.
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
        // The layer keeps its own copy of the name, and `ownsName` tells `CLayer_Free` to free it.
        layer->name = MemoryManager_StrDup(name);
        layer->ownsName = true;
    }
    if (room) Layer_InsertByDepth(room, layer);
    return layer;
}

CLayer* Layer_CreateAtDepth(CRoom* room, int depth) {
    // Created without a room so that it is not listed yet; `dynamic` is set before the layer goes
    // into the room's list.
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

// The comparison ignores case, and of several layers with the same name the first in list order is
// returned.
CLayer* Layer_FindByName(CRoom* room, const char* name) {
    if (!room || !name) return nullptr;
    for (CLayer* l = LayersOf(room).first; l; l = l->next)
        if (l->name && strcasecmp(l->name, name) == 0) return l;
    return nullptr;
}

CLayer* Layer_FindAtDepth(CRoom* room, int depth, bool onlyDynamic) {
    if (!room) return nullptr;
    for (CLayer* l = LayersOf(room).first; l; l = l->next) {
        // Relies on the depth order of the list: past the first deeper layer the search gives up.
        if (l->depth > depth) break;
        if (l->depth == depth && (!onlyDynamic || l->dynamic)) return l;
    }
    return nullptr;
}

CLayerElement* Layer_FindElement(CRoom* room, int elementId, CLayer** outLayer) {
    if (!room) return nullptr;
    RoomLayers& rl = LayersOf(room);
    CLayerElement* e = nullptr;
    // Repeated lookups of one element skip the map. Functions that take an element out of the room
    // must clear this pointer, or a freed element would be returned here.
    if (rl.lastElement && rl.lastElement->id == elementId) {
        e = rl.lastElement;
    } else {
        CLayerElement** found = rl.elementIds->Find(elementId);
        e = found ? *found : nullptr;
        if (e) rl.lastElement = e;
    }
    // Written on a miss as well, so the caller gets null and not an old value.
    if (outLayer) *outLayer = e ? e->layer : nullptr;
    return e;
}

std::int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool createRuntime) {
    if (!room || !layer || !element) return -1;
    // A new id is given here, replacing whatever the element had; the insertion after it files the
    // element under that id.
    element->id = LayerElement_NextId();
    Layer_InsertElement(room, layer, element, false);
    if (createRuntime) Layer_InitElementRuntime(room, layer, element);
    return element->id;
}

std::int32_t Layer_AddParticleElement(CRoom* room, int depth, CLayerElement* element, bool createRuntime,
                                      bool createLayer) {
    if (!room || !element) return -1;
    CLayer* layer = nullptr;
    for (CLayer* l = LayersOf(room).first; l; l = l->next) {
        if (l->depth > depth) break;
        // With `createLayer` only a dynamic layer matches, and one is made if none does. Without
        // it any layer at that depth will do, and a miss returns -1 with the element neither
        // numbered nor linked, still in the caller's hands.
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

// Moves a layer to a new depth, past as few neighbours as needed and within its own kind. With
// `merge`, a dynamic layer that meets another dynamic one at the target depth is dissolved into
// it, so the caller must not use `layer` afterwards.
void Layer_SetDepth(CRoom* room, CLayer* layer, int depth, bool merge) {
    if (!room || !layer || layer->depth == depth) return;
    const bool smaller = depth < layer->depth;
    layer->depth = depth;
    // Moving to a smaller depth walks back over equals too. With layers at 0, 50, 100 and this one
    // going from 200 to 50, it passes 100 and 50, stops at 0 and lands before the old 50.
    if (smaller) {
        CLayer* w = layer->prev;
        while (w && w->depth >= depth && w->kind == layer->kind) {
            if (merge && layer->dynamic && w->dynamic && w->depth == depth) {
                MergeLayerInto(room, layer, w);
                return;
            }
            w = w->prev;
        }
        // No neighbour was passed, so the place is already right and the new depth is all that
        // changes.
        if (w == layer->prev) return;
        LayerList_Unlink(room, layer);
        // A null `w` means the walk ran off the front, so the layer becomes the first.
        LayerInsertBefore(LayersOf(room), w ? w->next : LayersOf(room).first, layer);
    } else {
        CLayer* w = layer->next;
        // Going deeper passes equals as well, so a layer moved from 0 to 50 lands behind one
        // already at 50.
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

void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance, bool unqueue) {
    if (!room || !layer || !element) return;
    // Taken off the pending set first; a kind word still marked for removal names no kind.
    if (unqueue) {
        Layer_PendingElementDestroys.erase(element);
        element->kind &= ~kLayerElementPendingDestroy;
    }
    const std::uint32_t kind = element->kind;
    // Without `unqueue`, an element still marked for removal is reported here and stays where it
    // is.
    if (kind < 1 || kind > 9) {
        Error_Report("Trying to remove layer element of unknown type: %d\n", static_cast<int>(kind));
        return;
    }
    RoomLayers& rl = LayersOf(room);
    ElementList_Unlink(layer, element);
    rl.elementIds->Delete(element->id);
    // Cleared before the element returns to the pool, or `Layer_FindElement` could hand out a
    // recycled one.
    if (rl.lastElement == element) rl.lastElement = nullptr;
    if (kind == kLayerElementInstance) {
        auto* ie = static_cast<CLayerInstanceElement*>(element);
        CLayerElement** mapped = rl.instanceElements->Find(ie->instanceId);
        if (mapped && *mapped == element) rl.instanceElements->Delete(ie->instanceId);
        if (ie->instance) {
            // Cleared before the instance is destroyed, so that a `Layer_RemoveInstance` during
            // the destroy returns at once and does not take this element out a second time.
            RoomInst_SetFlags(ie->instance, 0, kInstanceHasElement | kInstanceExempt);
            RoomInst_SetLayerId(ie->instance, -1);
            // Destroy and Clean Up run once the instance is off the layer.
            if (destroyInstance) Command_DestroyInstance(ie->instance);
        }
    }
    // Runs before the data is freed; for a sequence element this ends its sequence instance and
    // takes its id off the room's list.
    Layer_ReleaseElementRuntime(room, element);
    LayerElement_FreeData(element);
    LayerElement_Return(element);
}

void Layer_RemoveElementAndLayer(CRoom* room, CLayerElement* element, bool deleteEmptyDynamic, bool destroyInstance,
                                 bool unqueue) {
    if (!room || !element || !element->layer) return;
    // Kept in a local because the element is back in its pool after the next call.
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

// Marks the element and leaves it in its list until the pending pass. The mark makes plain
// comparisons of `kind` fail, so loops that look for instance elements pass over it. Queuing it
// twice still leaves one entry in the set.
void Layer_QueueElementDestroy(CLayerElement* element) {
    if (!element) return;
    element->kind |= kLayerElementPendingDestroy;
    Layer_NoteElementsChanged();
    Layer_PendingElementDestroys.insert(element);
}

// Empties a layer and puts its fields back to a state fit for reuse. It does not touch the room's
// list or maps and does not end the elements' run-time side, so callers take the layer out first
// and, where that matters, remove the elements one by one. With `deleteLayer` false the caller
// returns it to the pool.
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
    // Set again after the release, so a layer taken from the pool starts with no scripts and no
    // effect.
    layer->beginScript.InitNumber(-1);
    layer->endScript.InitNumber(-1);
    layer->effectStruct.InitUndefined();
    CLayerElement* next = nullptr;
    for (CLayerElement* e = layer->first; e; e = next) {
        next = e->next;
        LayerElement_FreeData(e);
        LayerElement_Return(e);
    }
    layer->first = layer->last = nullptr;
    layer->count = 0;
    layer->holdsOtherElements = false;
    Layer_NoteElementsChanged();
    if (deleteLayer) Layer_ReturnToPool(layer);
}

void Layer_DestroyAll(CRoom* room) {
    if (!room) return;
    RoomLayers& rl = room->layers;
    CLayer* next = nullptr;
    for (CLayer* l = rl.first; l; l = next) {
        next = l->next;
        // Ordinary layers end with the room. Their elements go through the full removal, which
        // ends sequences and unlinks instances but does not destroy the instances.
        if (l->kind == kLayerKindOrdinary) {
            CLayerElement* en = nullptr;
            for (CLayerElement* e = l->first; e; e = en) {
                // Read first, since removal clears the element's links and returns it to the pool.
                en = e->next;
                Layer_RemoveElement(room, l, e, false, true);
            }
            LayerList_Unlink(room, l);
            CLayer_Free(l, false);
            Layer_ReturnToPool(l);
        } else {
            // The layer and its elements live on, and later get their map entries from
            // `Layer_ProcessPending`.
            LayerList_Unlink(room, l);
            PendingPush(l);
        }
    }
    // The layers were unlinked without deleting their ids one by one, so the maps are cleared
    // together here.
    rl.ResetMaps();
}

void Layer_DetachUILayers(CRoom* room) {
    if (!room) return;
    CLayer* next = nullptr;
    for (CLayer* l = room->layers.first; l; l = next) {
        next = l->next;
        if (l->kind == kLayerKindOrdinary) continue;
        LayerList_Unlink(room, l);
        // The room stays in use here and its maps are not reset, so the layer's id has to be
        // deleted singly.
        room->layers.layerIds->Delete(l->id);
        PendingPush(l);
    }
}

void Layer_ProcessPending(CRoom* room) {
    // 1. The most recently added layer first, until none waits (without a room the layers are only
    // taken off the list).
    while (CLayer* l = s_pendingLast) {
        s_pendingLast = l->prev;
        if (s_pendingLast)
            s_pendingLast->next = nullptr;
        else
            s_pendingFirst = nullptr;
        // Links to other waiting layers are cut before the room's list gives the layer new ones.
        l->next = l->prev = nullptr;
        if (!room) continue;
        // 2. Into the room's list by kind and depth, and its id map; 3. its elements' ids.
        Layer_InsertByDepth(room, l);
        // The elements kept their ids while they waited, so scripts that hold one can find the
        // element again. An instance element has no instance yet; `Layer_InitElementRuntime` looks
        // it up by id.
        for (CLayerElement* e = l->first; e; e = e->next) {
            room->layers.elementIds->Insert(e->id, e);
            if (e->kind == kLayerElementInstance)
                room->layers.instanceElements->Insert(static_cast<CLayerInstanceElement*>(e)->instanceId, e);
            // Sequence elements are not released on the way out, so one still running is listed
            // with the new room here; one not yet started is listed when it is.
            if (e->kind == kLayerElementSequence && e->runtimeCreated) room->AddSequenceElementId(e->id);
        }
    }
}
