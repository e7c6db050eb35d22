// Instances on layers: the element that puts an instance on the layer of its depth, its moves
// when the depth or the activation changes, and the run-time side of elements at room start
// (linking instance elements, the sequence ids) and at room end.
#include "Files/Particle/Particle.h"
#include "Files/Room/Layer_Internal.h"

#include "Files/Code/Error.h"
#include "Files/Code/NumberParse.h"
#include "Files/Room/Layer_Proxy.h"
#include "Files/Sequence/Sequence_Services.h"

#include <vector>

// Keeps an instance's layer id and flags in step with the layer element that stands for it. Adding
// finds or makes the element, links the instance and places it in the list; removing undoes this
// and may take an emptied dynamic layer along. The flag `kInstanceHasElement` steers the traffic:
// adding does nothing when it is set, removing, relinking and depth changes do nothing when it is
// clear. At room start `Layer_CreateSequenceInstances` binds the room's elements, gives elements
// to instances without one, drops orphans and sorts deactivated instances to the end.
// `Layer_ReleaseElementLinks` undoes the bindings at room end.
void Layer_LinkInstanceToLayer(CInstance* i, CLayer* layer) {
    Layer_NoteElementsChanged();
    RoomInst_SetLayerId(i, layer->id);
    // Exempt and Space2 each land in one of the two masks, so an instance that moves between kinds
    // of layer keeps no flag from the old one. An ordinary layer clears `kInstanceExempt`; another
    // kind sets it.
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

namespace {

// Takes an instance element out of the room's maps and its layer and gives it back to its pool.
void DropElement(CRoom* room, CLayer* layer, CLayerElement* e) {
    RoomLayers& rl = LayersOf(room);
    ElementList_Unlink(layer, e);
    rl.elementIds->Delete(e->id);
    // `Layer_FindElement` answers from this cached pointer without asking the map, so it must not
    // outlive the element.
    if (rl.lastElement == e) rl.lastElement = nullptr;
    if ((e->kind & ~kLayerElementPendingDestroy) == kLayerElementInstance) {
        auto* ie = static_cast<CLayerInstanceElement*>(e);
        CLayerElement** mapped = rl.instanceElements->Find(ie->instanceId);
        // The map entry goes only if it names this element; another element with the same instance
        // id may hold the entry by now.
        if (mapped && *mapped == e) rl.instanceElements->Delete(ie->instanceId);
    }
    // Leaves the pending set before going back to the pool, or the pending pass would reach an
    // element that may already serve someone else.
    Layer_PendingElementDestroys.erase(e);
    LayerElement_FreeData(e);
    LayerElement_Return(e);
}

// Binds an element to the live instance with its id. When the id is negative or no such instance
// exists, `element->instance` stays null, and `Layer_CreateSequenceInstances` later removes such
// elements as orphans.
void LinkInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element) {
    if (element->instanceId < 0) return;
    CInstance* i = RoomInst_Find(element->instanceId);
    if (!i) return;
    if ((RoomInst_Flags(i) & kInstanceHasElement) && RoomInst_LayerId(i) != -1) {
        // Drop the element it has on another layer (or another element on this one).
        for (CLayer* l = LayersOf(room).first; l; l = l->next) {
            if (l->id != RoomInst_LayerId(i)) continue;
            for (CLayerElement* e = l->first; e; e = e->next) {
                // An element queued for removal has an extra bit in its kind word, so it fails
                // this comparison and is left to the pending pass.
                if (e == element || e->kind != kLayerElementInstance) continue;
                if (static_cast<CLayerInstanceElement*>(e)->instance != i) continue;
                DropElement(room, l, e);
                // Both elements carry the same instance id. If the map named the dropped one, the
                // entry has just gone, so the surviving element takes its place.
                if (!LayersOf(room).instanceElements->Find(element->instanceId))
                    LayersOf(room).instanceElements->Insert(element->instanceId, element);
                // The dropped element is back in its pool, so the walk must stop here and not read
                // its `next`.
                break;
            }
            break;
        }
    }
    element->instance = i;
    Layer_LinkInstanceToLayer(i, layer);
    element->runtimeCreated = true;
}

} // namespace

void Layer_AddInstance(CRoom* room, CInstance* instance) {
    if (!room || !instance || (RoomInst_Flags(instance) & kInstanceHasElement)) return;
    // A layer id the instance already carries wins over its depth; an id that finds no layer in
    // this room falls through to the search by depth.
    CLayer* layer = RoomInst_LayerId(instance) != -1 ? Layer_FindById(room, RoomInst_LayerId(instance)) : nullptr;
    if (!layer) {
        const int depth = Double_TruncToInt32(RoomInst_Depth(instance));
        CLayer* l = LayersOf(room).first;
        // Layers are ordered by depth, so the walk can stop at the first deeper one. A layer at
        // the same depth that is not dynamic is passed over: an instance at depth 100 beside a
        // fixed layer at 100 gets a dynamic layer.
        for (; l; l = l->next) {
            if (l->depth > depth) break;
            if (l->dynamic && l->depth == depth) break;
        }
        // The walk also ends on a deeper layer or on null, so the match is tested again before `l`
        // is used.
        layer = (l && l->dynamic && l->depth == depth) ? l : Layer_CreateAtDepth(room, depth);
    }
    Layer_AddInstanceElement(room, layer, instance, 0);
}

void Layer_AddInstanceElement(CRoom* room, CLayer* layer, CInstance* instance, int sortKey) {
    if (!room || !layer || !instance || (RoomInst_Flags(instance) & kInstanceHasElement)) return;
    RoomLayers& rl = LayersOf(room);
    const std::int32_t id = RoomInst_Id(instance);
    CLayerElement** mapped = rl.instanceElements->Find(id);
    CLayerInstanceElement* element = nullptr;
    bool reused = false;
    // An element already mapped but without an instance is one waiting for it, so it is filled in
    // and keeps its place and id. One that has an instance means a second add, which is refused.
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
    Layer_LinkInstanceToLayer(instance, layer);
    // The instance takes the layer's whole-number depth, losing a fraction it may have had.
    RoomInst_SetDepth(instance, static_cast<float>(layer->depth));
    // Set by hand because `Layer_InitElementRuntime` is not run here; without it
    // `Layer_ReleaseElementRuntime` would skip the element at room end.
    element->runtimeCreated = true;
    const bool deactivated = InDeactivatedList(instance);
    if (!reused) {
        // `deactivated` is the append argument: a deactivated instance goes to the end, while an
        // active one goes to the front of an ordinary layer.
        Layer_InsertElement(room, layer, element, deactivated);
    } else if (deactivated && element->layer && element->layer->kind == kLayerKindOrdinary) {
        CLayer* owner = element->layer;
        ElementList_Unlink(owner, element);
        Layer_AppendElementToList(owner, element);
    }
}

void Layer_RemoveInstanceElement(CRoom* room, CLayer* layer, CInstance* instance) {
    if (!room || !layer || !instance || !(RoomInst_Flags(instance) & kInstanceHasElement)) return;
    CLayerElement** mapped = LayersOf(room).instanceElements->Find(RoomInst_Id(instance));
    // The element must be on the layer the caller named, as it is unlinked from that layer's list
    // and count. On a mismatch nothing is changed, and the instance keeps its flags.
    if (mapped && (*mapped)->layer != layer) {
        Warning_Report("Layer system integrity compromised, instance %d not on layer %d\n", RoomInst_Id(instance),
                       layer->id);
        return;
    }
    // Off the layer, not destroyed; a dynamic layer goes with its last element.
    if (mapped) Layer_RemoveElement(room, layer, *mapped, false, true);
    // Repeated here for the case where no element was mapped, so the instance does not stay marked
    // as placed.
    RoomInst_SetLayerId(instance, -1);
    RoomInst_SetFlags(instance, 0, kInstanceHasElement | kInstanceExempt | kInstanceSpace2);
    // Comes last, since the layer must not be used after it is destroyed.
    if (layer->dynamic && layer->count == 0) Layer_Destroy(room, layer->id);
}

void Layer_RemoveInstance(CRoom* room, CInstance* instance) {
    if (!instance) return;
    if (!(RoomInst_Flags(instance) & kInstanceHasElement)) return;
    if (CLayer* layer = room ? Layer_FindById(room, RoomInst_LayerId(instance)) : nullptr) {
        Layer_RemoveInstanceElement(room, layer, instance);
        return;
    }
    // With no room, or an id that names no layer, there is no list to edit. The instance is still
    // cleared, so that it can be added again.
    RoomInst_SetLayerId(instance, -1);
    RoomInst_SetFlags(instance, 0, kInstanceHasElement | kInstanceExempt | kInstanceSpace2);
}

int Layer_InstanceElementId(CRoom* room, CInstance* instance) {
    if (!room || !instance || !(RoomInst_Flags(instance) & kInstanceHasElement)) return -1;
    CLayerElement** mapped = LayersOf(room).instanceElements->Find(RoomInst_Id(instance));
    return mapped ? (*mapped)->id : -1;
}

// Moves the element after the instance's activation changed: to the end if deactivated, to the
// front if active. The instance's list flag must already show the new state. Only the order within
// the layer changes, so ids, maps and the layer's link are left alone.
void Layer_RelinkInstanceElement(CRoom* room, CInstance* instance) {
    if (!room || !instance || !(RoomInst_Flags(instance) & kInstanceHasElement)) return;
    CLayerElement** mapped = LayersOf(room).instanceElements->Find(RoomInst_Id(instance));
    if (!mapped) return;
    CLayerElement* e = *mapped;
    CLayer* layer = e->layer;
    // Other kinds of layer order their elements by sort key, which activation does not affect.
    if (!layer || layer->kind != kLayerKindOrdinary) return;
    ElementList_Unlink(layer, e);
    if (InDeactivatedList(instance))
        Layer_AppendElementToList(layer, e);
    else
        LayerList_PushElementFront(layer, e);
}

void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance) {
    if (!room || !instance || !(RoomInst_Flags(instance) & kInstanceHasElement)) return;
    CLayer* layer = Layer_FindById(room, RoomInst_LayerId(instance));
    if (!layer) return;
    const float depth = RoomInst_Depth(instance);
    const int d = Double_TruncToInt32(depth);
    // Compares whole depths, so a change of fraction alone, such as 100 to 100.4, moves nothing.
    if (d == layer->depth) return;
    float diff = depth - static_cast<float>(layer->depth);
    if (diff < 0) diff = -diff;
    // A short move by an instance alone on a dynamic layer moves the layer and keeps its id. From
    // 100 to 105 the difference is 5 and the layer moves; from 100 to 120 it is 20, so the
    // instance changes layers. Merging is on, so a dynamic layer already at the new depth takes
    // the element in.
    if (diff < 20.0f && layer->dynamic && layer->count == 1) {
        CLayerElement* only = layer->first;
        if (only->kind == kLayerElementInstance && static_cast<CLayerInstanceElement*>(only)->instance == instance)
            Layer_SetDepth(room, layer, d, true);
        return;
    }
    // This may destroy the old layer if it was dynamic and is now empty, so `layer` is not read
    // again below.
    Layer_RemoveInstance(room, instance);
    RoomInst_SetLayerId(instance, -1);
    // Removal can refuse on a layer mismatch and leave the flag set; adding would then do nothing,
    // so no new layer is made for it.
    if (RoomInst_Flags(instance) & kInstanceHasElement) return;
    CLayer* l = LayersOf(room).first;
    for (; l; l = l->next) {
        if (l->depth > d) break;
        if (l->dynamic && l->depth == d) break;
    }
    CLayer* target = (l && l->dynamic && l->depth == d) ? l : Layer_CreateAtDepth(room, d);
    Layer_AddInstanceElement(room, target, instance, 0);
}

// Gives an element its live counterpart. `runtimeCreated` makes a second call do nothing until
// `Layer_ReleaseElementRuntime` clears it.
void Layer_InitElementRuntime(CRoom* room, CLayer* layer, CLayerElement* element) {
    if (!room || !layer || !element || element->runtimeCreated) return;
    if (element->kind < 1 || element->kind > 9) return;
    if (element->kind == kLayerElementInstance) {
        LinkInstanceElement(room, layer, static_cast<CLayerInstanceElement*>(element));
        return;
    }
    if (element->kind == kLayerElementSequence) {
        auto* s = static_cast<CLayerSequenceElement*>(element);
        // A negative handle means none exists yet. An element that already has a sequence instance
        // keeps it, and gets no event 0 again below.
        const bool made = s->sequenceInstance < 0;
        const int instance =
            made ? SequenceInstance_Create(s->sequence, s->speedScale, s->headPosition) : s->sequenceInstance;
        if (instance < 0) {
            // Left as it is, so that the next room start tries again.
            Warning_Report("Couldn't create new sequence instance for layer element\n");
            return;
        }
        room->AddSequenceElementId(element->id);
        s->sequenceInstance = instance;
        // Fired after the id is listed and the handle stored, so code run by the event finds the
        // element complete.
        if (made) SequenceInstance_FireEvent(SequenceInstance_Get(instance), 0, 0);
    }
    if (element->kind == kLayerElementParticle) {
        // A room's element that names an asset brings up its system under the element's own id.
        auto* p = static_cast<CLayerParticleElement*>(element);
        const CParticleSystemAsset* asset = ParticleSystemAsset_Get(p->systemAsset);
        // A system already present under that id is kept and not created again.
        if (asset && !ParticleSystem_Exists(p->systemInstance))
            ParticleSystem_Create(asset, layer->id, false, p, p->systemInstance);
    }
    element->runtimeCreated = true;
}

void Layer_ReleaseElementRuntime(CRoom* room, CLayerElement* element) {
    if (!element || !element->runtimeCreated) return;
    // The mask lets an element queued for removal be released by its real kind.
    const std::uint32_t kind = element->kind & ~kLayerElementPendingDestroy;
    if (kind == kLayerElementInstance) {
        auto* ie = static_cast<CLayerInstanceElement*>(element);
        // Looks the instance up by id and does not follow `ie->instance`, which may point to one
        // that has ended.
        CInstance* i = ie->instanceId >= 0 ? RoomInst_Find(ie->instanceId) : nullptr;
        if (i) {
            RoomInst_SetFlags(i, 0, kInstanceHasElement | kInstanceExempt | kInstanceSpace2);
            RoomInst_SetLayerId(i, -1);
        }
        ie->instance = nullptr;
        Layer_NoteElementsChanged();
    } else if (kind == kLayerElementSequence) {
        if (room) room->RemoveSequenceElementId(element->id);
        auto* s = static_cast<CLayerSequenceElement*>(element);
        // The event needs the instance, so it comes before the destroy. The -1 stored afterwards
        // makes the next start create a new one.
        SequenceInstance_FireEvent(SequenceInstance_Get(s->sequenceInstance), 12, 0);
        SequenceInstance_Destroy(s->sequenceInstance);
        s->sequenceInstance = -1;
    }
    element->runtimeCreated = false;
}

void Layer_CreateSequenceInstances(CRoom* room) {
    if (!room) return;
    for (CLayer* l = room->layers.first; l; l = l->next) {
        // A kept room entered again has its layers (and their scripts) but lost the host at its end.
        if (l->HasBeginScript() || l->HasEndScript()) Layer_EnsureScriptHost();
        // Runs for the whole room before the loop over instances below, so an instance that a room
        // element names is bound to it and does not get a second element.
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
        // Collected first, because removal unlinks elements and returns them to the pool while the
        // list would still be walked.
        std::vector<CLayerElement*> orphans;
        for (CLayerElement* e = l->first; e; e = e->next)
            if (e->kind == kLayerElementInstance && !static_cast<CLayerInstanceElement*>(e)->instance)
                orphans.push_back(e);
        const bool dynamicLayer = l->dynamic;
        for (CLayerElement* e : orphans) {
            // Worked out before the call, since afterwards the layer itself may be gone.
            const bool last = dynamicLayer && l->count == 1;
            Layer_RemoveElementAndLayer(room, e, true, false, true);
            if (last) break; // the layer went with its last element
        }
        if (dynamicLayer && orphans.size() && !room->layers.layerIds->Find(l->id)) continue;
        if (l->kind != kLayerKindOrdinary) continue;
        std::vector<CLayerElement*> deactivated;
        // Walks from the back and appends in that order, so deactivated instances end up last and
        // reversed: X, D1, Y, D2 collects D2 then D1 and becomes X, Y, D2, D1.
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

void Layer_ReleaseElementLinks(CRoom* room) {
    if (!room) return;
    for (CLayer* l = room->layers.first; l; l = l->next) {
        // Screen-space layers outlive the room; the instance links of their elements are dropped
        // when they go onto the pending list.
        if (l->kind != kLayerKindOrdinary) continue;
        for (CLayerElement* e = l->first; e; e = e->next) Layer_ReleaseElementRuntime(room, e);
    }
    Layer_DropScriptHost();
}
