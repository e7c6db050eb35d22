// The passes' kept walks of a layer's elements: each pass's elements taken from the list once and
// read again while the list, the room's instance lists and what the pass reads of the instances
// stay as they were.
#include "Files/Room/Layer_Draw.h"

#include "Files/Object/EventNumbers.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Layers.h"

std::int64_t g_LayerWalksTaken = 0;

namespace {

// The Draw pass's key; the event passes use type x 256 + subtype.
constexpr std::int32_t kDrawWalkKey = -1;

LayerWalkCache& Slot(CLayer* layer, std::int32_t key, bool* fresh) {
    const std::uint64_t stamp = Layer_WalkStamp();
    for (LayerWalkCache& w : layer->walks)
        if (w.key == key) {
            *fresh = w.stamp != stamp;
            w.stamp = stamp;
            return w;
        }
    LayerWalkCache& w = layer->walks.emplace_back();
    w.key = key;
    w.stamp = stamp;
    *fresh = true;
    return w;
}

LayerWalk Of(const LayerWalkCache& w) {
    return {w.elements.data(), w.elements.size()};
}

bool Deactivated(const CInstance* i) {
    return (i->m_instanceFlags & kInstanceDeactivated) != 0;
}

} // namespace

std::uint64_t Layer_WalkStamp() {
    return g_LayerElementGeneration + g_InstanceListGeneration + g_InstanceDrawGeneration;
}

LayerWalkStep Layer_EventWalkStep(CLayerElement* e, bool ordinary) {
    if (e->kind != kLayerElementInstance) return {nullptr, ordinary};
    CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
    if (i && Deactivated(i)) return {nullptr, ordinary};
    return {i, false};
}

LayerWalk Layer_EventWalk(CLayer* layer, int type, int subtype) {
    bool fresh = false;
    LayerWalkCache& w = Slot(layer, type * 256 + subtype, &fresh);
    if (!fresh) return Of(w);
    ++g_LayerWalksTaken;
    w.elements.clear();
    const bool ordinary = layer->kind == kLayerKindOrdinary;
    for (CLayerElement* e = layer->first; e; e = e->next) {
        const LayerWalkStep step = Layer_EventWalkStep(e, ordinary);
        if (step.ends) {
            // A deactivated instance ends the walk where the pass meets it.
            if (e->kind == kLayerElementInstance) w.elements.push_back(e);
            break;
        }
        CInstance* i = step.instance;
        if (i && i->m_pObject && Object_HasEvent(i->m_pObject, type, subtype)) w.elements.push_back(e);
    }
    return Of(w);
}

LayerWalk Layer_DrawWalk(CLayer* layer) {
    bool fresh = false;
    LayerWalkCache& w = Slot(layer, kDrawWalkKey, &fresh);
    if (!fresh) return Of(w);
    ++g_LayerWalksTaken;
    w.elements.clear();
    for (CLayerElement* e = layer->first; e; e = e->next) {
        if (e->kind == kLayerElementInstance && !e->uiLayout) {
            CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
            if (!i) continue;
            if (Deactivated(i)) {
                w.elements.push_back(e);
                break;
            }
            if (i->sprite_index < 0 && !(i->m_pObject && Object_HasEvent(i->m_pObject, EVENT_DRAW, 0))) continue;
        }
        w.elements.push_back(e);
    }
    return Of(w);
}
