// What the layer files share among themselves (and nothing outside them uses): the room's layer
// half, the activation tests that order an ordinary layer's elements, the front insertion and
// the release of an element's kind data.
#pragma once

#include "Files/Code/Function.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_InstanceLink.h"
#include "Files/Room/Room_Layers.h"

inline RoomLayers& LayersOf(CRoom* room) {
    return room->layers;
}

inline bool InDeactivatedList(CInstance* i) {
    return i && (RoomInst_Flags(i) & kInstanceInDeactivatedList);
}

// An instance element that counts as "active" at the front of an ordinary layer.
inline bool IsLeadingInstanceElement(const CLayerElement* e) {
    if (e->kind != kLayerElementInstance) return false;
    auto* ie = static_cast<const CLayerInstanceElement*>(e);
    return !InDeactivatedList(ie->instance);
}

// The instance's link to the layer it is placed on: the layer id, the flag of an instance with a
// layer element, and the collision-space flags of the layer's kind.
void Layer_LinkInstanceToLayer(CInstance* instance, CLayer* layer);
// Links the element at the front of the layer's element list and counts it.
void LayerList_PushElementFront(CLayer* layer, CLayerElement* element);
// Frees what an element owns by its kind (background data, tile storage, the UI layout).
void LayerElement_FreeData(CLayerElement* element);
// The registrars of the layer built-in families: each hands its rows to Function_Layer_Register,
// which adds them to the registry in its one fixed order.
void Function_Tilemap_Register(BuiltinRowSink add);
void Function_LayerCore_Register(BuiltinRowSink add);
void Function_LayerBackground_Register(BuiltinRowSink add);
void Function_LayerParticle_Register(BuiltinRowSink add);
void Function_LayerElements_Register(BuiltinRowSink add); // sprite, text and tile elements
void Function_LayerSequence_Register(BuiltinRowSink add);
// Destroys a layer: its elements removed with their instances destroyed, then the layer itself.
void Layer_Destroy(CRoom* room, int layerId);
// The forced draw depth of the layer draw pass (layer_force_draw_depth).
extern bool g_LayerForceDepth;
extern float g_LayerForcedDepth;
