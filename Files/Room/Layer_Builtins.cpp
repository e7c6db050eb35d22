// The layer built-ins: create, find, query, move, show and hide layers, their scripts and
// shader, list and move their elements, and put instances on them. Every function acts on the
// target room (Layer_GetTargetRoom) and resolves layers and elements afresh on every call.
//
// Sections:
//   (top)      shared steps: results, counts, layer destruction
//   Layers     create, destroy, find, depth, visibility, offsets, speeds, scripts, shader
//   Elements   element lists, kinds and moves; instances on layers and their activation
//   Registrar  Function_Layer_Register
#include "Files/Background/Background_Chunk.h"
#include "uilayer/UILayer.h"
#include "Files/Code/Array.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Layer_Internal.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Lets scripts work on the linked layers of a room and the linked elements of each layer. Apart
// from the functions for the forced draw depth and the target room, each one writes its fallback
// answer before it tests anything, then resolves the room, the layer and, if needed, the element,
// and leaves early when one is missing. Changes that concern instances are also recorded in lists
// shared with the run loop: g_RunDepthChangeList for depths and g_RunActivationSet for activation.
// Layer_Destroy is the common way to take a layer down, both for layer_destroy and for a dynamic
// layer that has become empty.
bool g_LayerForceDepth = false;
// Set together with the flag above by F_LayerForceDrawDepth, within -16000 to 16000. It keeps its
// value while the flag is off, so it means something only together with the flag.
float g_LayerForcedDepth = 0;

// Takes a layer apart from the inside out: its elements first, then its place in the room's list
// and its entry in the id map, then its contents, and last the object itself, which goes back to
// the pool. An unknown id does nothing.
void Layer_Destroy(CRoom* room, int layerId) {
    CLayer* layer = Layer_FindById(room, layerId);
    // A Destroy event of one of its instances asking for the same layer again does nothing.
    if (!layer || layer->beingDestroyed) return;
    // Must be set before the first element goes, because removing an instance can run its Destroy
    // event, which may call back into here. The loop below reads layer->first anew each round for
    // the same reason: an event can change the list.
    layer->beingDestroyed = true;
    while (layer->first) Layer_RemoveElement(room, layer, layer->first, true, true);
    LayerList_Unlink(room, layer);
    // Needs layer->id, so it comes before the layer is freed and returned to the pool. After this
    // line the id no longer resolves.
    LayersOf(room).layerIds->Delete(layer->id);
    CLayer_Free(layer, false);
    Layer_ReturnToPool(layer);
}

namespace layer_builtins {
namespace {

// Releases what result held before making it a reference, so it can be called twice on one result:
// first with -1 as the fallback, later with the id found.
void LayerRef(RValue& result, std::int32_t id) {
    result.Release();
    result.InitRef(REFTYPE_LAYER, id);
}
// Takes the complete error text, unlike CountNamed, which builds it from the function's name. The
// text goes through "%s", so a percent sign in it is printed as it stands.
bool Count(int argc, int wanted, const char* message) {
    if (argc == wanted) return true;
    Error_Report("%s", message);
    return false;
}
bool CountNamed(int argc, int wanted, const char* name) {
    if (argc == wanted) return true;
    Error_Report("%s() - wrong number of arguments", name);
    return false;
}
// Replaces result with a new array of length 0, to be filled by Push. Whatever result held, such
// as the -1 fallback, is released first.
void NewArray(RValue& result) {
    result.Release();
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.pArray = Array_Create();
}
// Storing at the index equal to the current length appends: an array of 3 elements gets its new
// one at index 3.
void Push(RValue& array, const RValue& value) {
    Array_StoreElement(array, value, nullptr, array.pArray->length);
}
RValue LayerRefValue(std::int32_t id) {
    RValue v;
    v.InitRef(REFTYPE_LAYER, id);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Layers

QF_BUILTIN(F_LayerCreate) {
    // This reference to -1 is also the answer when there is no target room.
    LayerRef(result, -1);
    if (argc < 1) {
        Error_Report("layer_create() - must have at least 1 argument");
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    const std::int32_t depth = Arg_GetInt32(args, 0);
    const char* name = argc >= 2 ? Arg_GetString(args, 1) : nullptr;
    if (!room) return;
    CLayer* layer = Layer_Create(room, depth, name, kLayerKindOrdinary);
    // The longer text has to be tested first, because "gui_gui_layer" itself contains "gui_layer"
    // and would otherwise get kind 2. strstr matches anywhere in the name, so "my_gui_layer_1"
    // also becomes kind 2.
    if (name) {
        // A screen-space layer by its name; it keeps the place it got as an ordinary layer.
        if (std::strstr(name, "gui_gui_layer"))
            layer->kind = 4;
        else if (std::strstr(name, "gui_layer"))
            layer->kind = 2;
    } else {
        // Exactly large enough: "_layer_" takes 7 characters, a 32-bit id at most 8 hex digits,
        // and the terminator 1. Layer 26 is named "_layer_1a".
        char text[16];
        std::snprintf(text, sizeof text, "%s_%x", "_layer", static_cast<unsigned>(layer->id));
        // The buffer is on the stack, so the layer gets its own heap copy, and ownsName marks that
        // copy as belonging to the layer.
        layer->name = MemoryManager_StrDup(text);
        layer->ownsName = true;
    }
    LayerRef(result, layer->id);
}

QF_BUILTIN(F_LayerDestroy) {
    Result_Number(result, -1);
    if (!CountNamed(argc, 1, "layer_destroy")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (!layer) {
        Warning_Report("layer_destroy() - layer not found in current room\n");
        return;
    }
    // Passes the id rather than the pointer; Layer_Destroy looks the layer up again and ignores
    // one that is already being destroyed.
    Layer_Destroy(room, layer->id);
}

QF_BUILTIN(F_LayerExists) {
    // The fallback is 0 here, so a wrong count reads as "does not exist" once the error has been
    // reported.
    Result_Number(result, 0);
    if (!CountNamed(argc, 1, "layer_exists")) return;
    if (Layer_FromArg(Layer_GetTargetRoom(), args, 0)) Result_Number(result, 1);
}

QF_BUILTIN(F_LayerGetId) {
    LayerRef(result, -1);
    CRoom* room = Layer_GetTargetRoom();
    // Tested before the count, so without a target room a wrong count goes unreported and the
    // answer is the reference to -1.
    if (!room) return;
    if (!Count(argc, 1, "layer_get_id() - takes a single argument")) return;
    if (CLayer* layer = Layer_FindByName(room, Arg_GetString(args, 0))) LayerRef(result, layer->id);
}

QF_BUILTIN(F_LayerGetIdAtDepth) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "layer_get_id_at_depth() - takes a single argument")) return;
    NewArray(result);
    const std::int32_t depth = Arg_GetInt32(args, 0);
    if (CRoom* room = Layer_GetTargetRoom())
        for (CLayer* l = room->layers.first; l; l = l->next)
            if (!l->dynamic && l->depth == depth) Push(result, LayerRefValue(l->id));
    // Past the count check the array is never empty: with no room or no matching layer it holds a
    // single reference to -1. A script must test the first entry, not the length.
    if (result.pArray->length == 0) Push(result, LayerRefValue(-1));
}

QF_BUILTIN(F_LayerGetAll) {
    Result_Number(result, -1);
    if (!Count(argc, 0, "layer_get_all() - doesn't take any arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    // Unlike layer_get_id_at_depth, a room without matching layers gives an empty array here.
    // Dynamic layers are left out in both.
    NewArray(result);
    for (CLayer* l = room->layers.first; l; l = l->next)
        if (!l->dynamic) Push(result, LayerRefValue(l->id));
}

QF_BUILTIN(F_LayerGetName) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "layer_get_name() - takes a layer name or ID")) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) {
        Warning_Report("layer_get_name() - can't find specified layer\n");
        return;
    }
    // A layer may have no name; it answers an empty string, while a layer that was not found
    // answers -1.
    Result_String(result, layer->name ? layer->name : "");
}

QF_BUILTIN(F_LayerGetType) {
    Result_Number(result, -1);
    if (argc < 1) return;
    if (CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0)) Result_Number(result, layer->kind);
}

QF_BUILTIN(F_LayerGetDepth) {
    Result_Number(result, -1);
    if (!CountNamed(argc, 1, "layer_get_depth")) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) {
        Warning_Report("layer_get_depth() - layer not found in current room\n");
        return;
    }
    Result_Number(result, layer->depth);
}

QF_BUILTIN(F_LayerDepth) {
    Result_Number(result, -1);
    if (!Count(argc, 2, "layer_depth() - wrong number of parameters")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (!layer) {
        Warning_Report("layer_depth() - can't find specified layer\n");
        return;
    }
    const std::int32_t depth = Arg_GetInt32(args, 1);
    // Comes before the comparison of depths, so a UI layer reports the error even when it already
    // has the wanted depth.
    if (layer->kind != kLayerKindOrdinary) {
        Error_Report("Can't set depth on a UI layer");
        return;
    }
    if (depth == layer->depth) return;
    // The layer is moved first, then its instances are given the same depth one by one, since each
    // instance holds a depth of its own.
    Layer_SetDepth(room, layer, depth, false);
    for (CLayerElement* e = layer->first; e; e = e->next) {
        if (e->kind != kLayerElementInstance) continue;
        CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
        if (!i) continue;
        RoomInst_SetDepth(i, static_cast<float>(depth));
        // The list may already hold the instance from an earlier change in the same frame. The
        // search keeps it to one entry, at the cost of a linear scan per instance.
        if (std::find(g_RunDepthChangeList.begin(), g_RunDepthChangeList.end(), i) == g_RunDepthChangeList.end())
            g_RunDepthChangeList.push_back(i);
    }
}

QF_BUILTIN(F_LayerGetVisible) {
    Result_Number(result, 0);
    if (!CountNamed(argc, 1, "layer_get_visible")) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) {
        Warning_Report("layer_get_visible() - could not find specified layer in current room\n");
        return;
    }
    Result_Number(result, layer->visible ? 1 : 0);
}

QF_BUILTIN(F_LayerSetVisible) {
    Result_Number(result, -1);
    if (!CountNamed(argc, 2, "layer_set_visible")) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) {
        Warning_Report("layer_set_visible() - could not find specified layer in current room\n");
        return;
    }
    const bool visible = Arg_GetBool(args, 1);
    // Setting the same value again does nothing, so the instances of a UI layer are not activated
    // or deactivated a second time.
    if (visible == layer->visible) return;
    layer->visible = visible;
    // For an ordinary layer the flag is all there is; its instances stay active while it is
    // hidden.
    if (layer->kind == kLayerKindOrdinary) return;
    // A UI layer shown again is laid out at once (a hidden one was not, once laid out); its
    // instances show and hide with it.
    if (visible && layer->name)
        if (UILayer* ui = UILayer_FindByName(layer->name))
            UILayer_LayoutOverItsArea(ui, layer->kind == kLayerTypeDisplaySpace ? kLayerTypeDisplaySpace
                                                                                : kLayerTypeViewSpace);
    for (CLayerElement* e = layer->first; e; e = e->next) {
        if (e->kind != kLayerElementInstance) continue;
        CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
        if (!i) continue;
        if (visible)
            i->ActivateNow();
        else
            i->Deactivate();
    }
}

// The values index the kNames arrays of the getter and the setter below, so all three must keep
// the same order.
enum class Offset { X, Y, HSpeed, VSpeed };
// Returns the address of the field, so that reading and writing share one mapping from Offset to
// member.
float* OffsetField(CLayer* l, Offset o) {
    return o == Offset::X ? &l->xoffset : o == Offset::Y ? &l->yoffset : o == Offset::HSpeed ? &l->hspeed : &l->vspeed;
}
template <Offset O> void F_LayerGetOffset(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const char* const kNames[] = {"layer_get_x", "layer_get_y", "layer_get_hspeed", "layer_get_vspeed"};
    Result_Number(result, 0);
    if (!CountNamed(argc, 1, kNames[int(O)])) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return;
    // A UI layer's position belongs to its UI layer object.
    if (layer->kind != kLayerKindOrdinary && (O == Offset::X || O == Offset::Y)) {
        // If no UI layer object is found, the 0 set above remains. Speeds do not come this way:
        // they are read from the layer itself for every kind.
        if (UILayer* ui = UILayer_FindByLayer(layer)) Result_Number(result, O == Offset::X ? ui->x : ui->y);
        return;
    }
    Result_Number(result, *OffsetField(layer, O));
}
template <Offset O> void F_LayerSetOffset(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const char* const kNames[] = {"layer_x", "layer_y", "layer_hspeed", "layer_vspeed"};
    Result_Number(result, -1);
    if (!CountNamed(argc, 2, kNames[int(O)])) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return;
    const float value = Arg_GetFloat(args, 1);
    if (layer->kind != kLayerKindOrdinary && (O == Offset::X || O == Offset::Y)) {
        // The conditional picks the member itself, not a copy, so the assignment changes the UI
        // layer object. The layer's own xoffset and yoffset are left alone, which matches what
        // layer_get_x and layer_get_y read.
        if (UILayer* ui = UILayer_FindByLayer(layer)) (O == Offset::X ? ui->x : ui->y) = value;
        return;
    }
    *OffsetField(layer, O) = value;
}

// One template for both scripts. The argument is handed over as the script gave it, without
// conversion here, and the layer's setter decides how to store it.
template <bool Begin> void F_LayerScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Result_Number(result, -1);
    if (!CountNamed(argc, 2, Begin ? "layer_script_begin" : "layer_script_end")) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return;
    if (Begin)
        layer->SetBeginScript(args[1]);
    else
        layer->SetEndScript(args[1]);
}
template <bool Begin> void F_LayerGetScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.Release();
    result.InitRef(REFTYPE_SCRIPT, -1);
    if (!CountNamed(argc, 1, Begin ? "layer_get_script_begin" : "layer_get_script_end")) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    // Answers a copy of the stored value, which replaces the script reference -1 put there as the
    // fallback.
    if (layer) Result_Copy(result, Begin ? layer->beginScript : layer->endScript);
}

QF_BUILTIN(F_LayerShader) {
    Result_Number(result, -1);
    if (!CountNamed(argc, 2, "layer_shader")) return;
    if (CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0)) layer->shader = Arg_GetInt32(args, 1);
}
QF_BUILTIN(F_LayerGetShader) {
    result.Release();
    result.InitRef(REFTYPE_SHADER, -1);
    if (!CountNamed(argc, 1, "layer_get_shader")) return;
    if (CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0)) result.InitRef(REFTYPE_SHADER, layer->shader);
}
QF_BUILTIN(F_LayerGetFlexpanelNode) {
    // Undefined is the answer for a wrong count, an unknown UI layer and a UI layer without a
    // node. The search goes by name alone and does not depend on the target room.
    Result_Undefined(result);
    if (!CountNamed(argc, 1, "layer_get_flexpanel_node")) return;
    const UILayer* ui = UILayer_FindByName(Arg_GetString(args, 0));
    if (ui && ui->node) result.InitRef(REFTYPE_FLEXPANEL, FlexNode_GetId(ui->node));
}

QF_BUILTIN(F_LayerForceDrawDepth) {
    if (!Count(argc, 2, "layer_force_draw_depth() - takes two parameters")) return;
    g_LayerForceDepth = Arg_GetBool(args, 0);
    // Read as a whole number, then limited: 20000 is stored as 16000. The depth is replaced even
    // when the first argument turns forcing off.
    g_LayerForcedDepth = std::clamp(static_cast<float>(Arg_GetInt32(args, 1)), -16000.0f, 16000.0f);
}
QF_BUILTIN(F_LayerIsDrawDepthForced) {
    Result_Number(result, g_LayerForceDepth ? 1 : 0);
}
QF_BUILTIN(F_LayerGetForcedDepth) {
    Result_Number(result, g_LayerForcedDepth);
}
QF_BUILTIN(F_LayerSetTargetRoom) {
    // Stored without a check that such a room exists; each later call resolves it through
    // Layer_GetTargetRoom. Without an argument the target stays as it was.
    if (argc > 0) g_LayerTargetRoom = Arg_GetInt32(args, 0);
}
QF_BUILTIN(F_LayerGetTargetRoom) {
    Result_Number(result, g_LayerTargetRoom);
}
QF_BUILTIN(F_LayerResetTargetRoom) {
    g_LayerTargetRoom = -1;
}

// ---------------------------------------------------------------------------------------------
// Elements

QF_BUILTIN(F_LayerGetAllElements) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "layer_get_all_elements() - takes one argument")) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) {
        Warning_Report("layer_get_all_elements() - can't find specified layer\n");
        return;
    }
    NewArray(result);
    for (CLayerElement* e = layer->first; e; e = e->next) {
        if (e->kind == kLayerElementInstance) {
            CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
            // An instance that is destroyed or about to be is still linked in its layer, so it has
            // to be filtered out here.
            if (i && (RoomInst_Flags(i) & kInstanceDestroyedOrPending)) continue;
        }
        if (e->kind == kLayerElementTilemap) Tilemap_OwnStorage(static_cast<CLayerTilemapElement*>(e));
        // Element ids go out as plain numbers, whereas the layer lists above hold references.
        RValue id;
        id.InitNumber(e->id);
        Push(result, id);
    }
}

// The element of argument 0 with the room's three warnings; null after a warning.
CLayerElement* ElementArg(RValue* args, const char* name, CRoom** outRoom) {
    CRoom* room = Layer_GetTargetRoom();
    // Handed back before the null test, so the caller's variable is set on every path.
    if (outRoom) *outRoom = room;
    if (!room) {
        Warning_Report("%s() - room is invalid\n", name);
        return nullptr;
    }
    CLayerElement* e = Layer_FindElement(room, Arg_GetInt32(args, 0), nullptr);
    if (!e) Warning_Report("%s() - can't find specified element\n", name);
    return e;
}

QF_BUILTIN(F_LayerGetElementLayer) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "layer_get_element_layer() - takes a single parameter")) return;
    CLayerElement* e = ElementArg(args, "layer_get_element_layer", nullptr);
    if (!e) return;
    // An element can be found by its id and yet belong to no layer, so this is tested apart from
    // the search.
    if (!e->layer) {
        Warning_Report("layer_get_element_layer() - element is not on a valid layer\n");
        return;
    }
    Result_Number(result, e->layer->id);
}

QF_BUILTIN(F_LayerGetElementType) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "layer_get_element_type() - takes a single parameter")) return;
    if (CLayerElement* e = ElementArg(args, "layer_get_element_type", nullptr)) Result_Number(result, e->kind);
}

QF_BUILTIN(F_LayerElementMove) {
    Result_Number(result, -1);
    if (!Count(argc, 2, "layer_element_move() - takes two parameters")) return;
    CRoom* room = nullptr;
    CLayerElement* e = ElementArg(args, "layer_element_move", &room);
    if (!e) return;
    CLayer* target = Layer_FromArg(room, args, 1);
    if (!target) {
        Warning_Report("layer_element_move() - can't find target layer\n");
        return;
    }
    // Moving an element to the layer it is already on changes nothing, not even its place in the
    // list.
    if (e->layer == target) return;
    // The links live in the element itself, so it has to leave the old list before it can enter
    // another. An element without a layer skips this step.
    if (e->layer) ElementList_Unlink(e->layer, e);
    CInstance* instance = nullptr;
    if (e->kind == kLayerElementInstance) instance = static_cast<CLayerInstanceElement*>(e)->instance;
    // The instance keeps its own record of its layer, which must follow the element;
    // layer_has_instance answers from that record.
    if (instance) Layer_LinkInstanceToLayer(instance, target);
    Layer_InsertElement(room, target, e, false);
    e->layer = target;
    // Comes last because the element, its layer pointer and the instance must all agree on the new
    // layer by then.
    if (instance) Layer_UpdateUIInstance(room, instance);
}

QF_BUILTIN(F_LayerAddInstance) {
    Result_Number(result, -1);
    if (!CountNamed(argc, 2, "layer_add_instance")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (!layer) {
        Error_Report("layer_add_instance() - could not find specified layer in current room");
        return;
    }
    const std::int32_t id = Arg_GetInt32(args, 1);
    if (room == Run_Room) {
        CInstance* i = RoomInst_Find(id);
        if (!i) {
            Error_Report("layer_add_instance() - could not find specified instance");
            return;
        }
        // Kept because removing the instance may destroy this very layer, if it is the dynamic one
        // the instance was on. The pointer must not be used after the next line; the layer is
        // looked up again by this id.
        const std::int32_t layerId = layer->id;
        Layer_RemoveInstance(room, i);
        // The instance's own dynamic layer goes with it: it is put back on the layer of its depth.
        if (CLayer* still = Layer_FindById(room, layerId))
            Layer_AddInstanceElement(room, still, i, 0);
        else
            Layer_AddInstance(room, i);
        return;
    }
    // A room not in play: only the element is moved; it finds its instance when the room starts.
    RoomLayers& rl = LayersOf(room);
    // The map goes from instance id to element. An instance not yet on a layer has no entry, and
    // only the new element below is made.
    if (CLayerElement** mapped = rl.instanceElements->Find(id)) {
        CLayerElement* old = *mapped;
        CLayer* owner = old->layer;
        CLayer* byId = owner ? Layer_FindById(room, owner->id) : nullptr;
        // The old element is removed only if its layer's id still leads to that same layer.
        // Otherwise there is a warning and the old element is left where it is, and the new one is
        // added all the same.
        if (owner && byId != owner) {
            Warning_Report("Layer system integrity compromised, instance %d not on layer %d\n", id, owner->id);
        } else if (owner) {
            Layer_RemoveElement(room, owner, old, false, true);
            // A dynamic layer does not outlive its last element, while an ordinary layer may stay
            // empty. owner must not be used after this.
            if (owner->dynamic && owner->count == 0) Layer_Destroy(room, owner->id);
        }
    }
    auto* e = static_cast<CLayerInstanceElement*>(LayerElement_Take(kLayerElementInstance));
    // The element gets an id of its own, separate from the instance's id, which is stored below.
    e->id = LayerElement_NextId();
    e->instanceId = id;
    Layer_InsertElement(room, layer, e, false);
}

QF_BUILTIN(F_LayerHasInstance) {
    Result_Bool(result, false);
    if (!CountNamed(argc, 2, "layer_has_instance")) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) {
        Warning_Report("layer_has_instance() - could not find specified layer in current room\n");
        return;
    }
    const std::int32_t target = Arg_GetInt32(args, 1);
    // Splits the one argument into two meanings: 100000 and above is an instance id, 99999 and
    // below an object index.
    if (target > 99999) {
        CInstance* i = RoomInst_Find(target);
        if (!i) {
            Warning_Report("layer_has_instance() - could not find specified instance\n");
            return;
        }
        // The layer id of an instance counts only while its flag says that it has an element, so
        // both are tested.
        Result_Bool(result, (RoomInst_Flags(i) & kInstanceHasElement) && RoomInst_LayerId(i) == layer->id);
        return;
    }
    for (CLayerElement* e = layer->first; e; e = e->next) {
        if (e->kind != kLayerElementInstance) continue;
        CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
        // An element may carry only an instance id and no instance, as those added to a room not
        // in play do. They cannot match an object here.
        if (!i) continue;
        // Instances of descendants count too: if object 5 has object 2 among its ancestors, an
        // instance of 5 answers true for 2.
        if (i->m_objectIndex == target || Object_IsAncestor(Object_Find(i->m_objectIndex), target)) {
            Result_Bool(result, true);
            return;
        }
    }
}

QF_BUILTIN(F_LayerInstanceGetInstance) {
    result.Release();
    result.InitRef(REFTYPE_INSTANCE, -4);
    if (!CountNamed(argc, 1, "layer_instance_get_instance")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayerElement* e = room ? Layer_FindElement(room, Arg_GetInt32(args, 0), nullptr) : nullptr;
    if (e && e->kind == kLayerElementInstance)
        result.InitRef(REFTYPE_INSTANCE, static_cast<CLayerInstanceElement*>(e)->instanceId);
}

QF_BUILTIN(F_LayerDestroyInstances) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "layer_destroy_instances() - takes one argument")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (!layer) {
        Warning_Report("layer_destroy_instances() - can't find specified layer\n");
        return;
    }
    for (CLayerElement* e = layer->first; e;) {
        if (e->kind != kLayerElementInstance) {
            e = e->next;
            continue;
        }
        // Read before the removal, because e must not be touched afterwards.
        CLayerElement* next = e->next;
        Layer_RemoveElementById(room, e->id, false, true, true);
        // After the last element the walk starts again from the front, which catches instances
        // that a Destroy event put there in the meantime.
        e = next ? next : layer->first;
        // A walk restarted from the front skips what it already passed over.
        while (e && e->kind != kLayerElementInstance) e = e->next;
    }
}

template <bool Activate>
void F_InstanceLayerActivation(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Result_Number(result, 0);
    if (!CountNamed(argc, 1, Activate ? "instance_activate_layer" : "instance_deactivate_layer")) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return;
    // Active instances lead an ordinary layer's elements and deactivated ones end it: activation
    // walks back from the end, deactivation forward from the start, each to the first that is
    // already as wanted.
    for (CLayerElement* e = Activate ? layer->last : layer->first; e; e = Activate ? e->prev : e->next) {
        if (e->kind != kLayerElementInstance) continue;
        CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
        if (!i) continue;
        const bool deactivated = RoomInst_Flags(i) & kInstanceDeactivated;
        // Stops at the first instance already in the wanted state. With A and B active and C
        // deactivated, deactivation handles A and B and stops at C; activation handles C and stops
        // at B.
        if (Activate != deactivated) break;
        i->SetDeactivated(!Activate);
        // Recorded besides setting the flag, so that the run loop learns which instances changed.
        g_RunActivationSet.insert(i);
    }
}

QF_BUILTIN(F_SequenceInstanceExists) {
    Result_Bool(result, false);
    if (!CountNamed(argc, 1, "sequence_instance_exists")) return;
    const std::int32_t sequence = Arg_GetInt32(args, 0);
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    // The room lists only the ids of its sequence elements. Each is looked up again, and an id
    // that no longer leads to an element is passed over.
    for (std::int32_t id : room->sequenceElementIds) {
        CLayerElement* e = Layer_FindElement(room, id, nullptr);
        // One queued for destruction is still listed, and still answers.
        if (e && (e->kind & ~kLayerElementPendingDestroy) == kLayerElementSequence &&
            static_cast<CLayerSequenceElement*>(e)->sequence == sequence) {
            Result_Bool(result, true);
            return;
        }
    }
}

} // namespace
} // namespace layer_builtins

// ---------------------------------------------------------------------------------------------
// Registrar

void Function_LayerCore_Register(BuiltinRowSink add) {
    using namespace layer_builtins;
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    // Templates appear once per variant, such as F_LayerSetOffset for x, y and both speeds, so one
    // function body stands behind several script names.
    const Row rows[] = {
        {"layer_get_id", &F_LayerGetId, 1},
        {"layer_get_id_at_depth", &F_LayerGetIdAtDepth, 1},
        {"layer_get_depth", &F_LayerGetDepth, 1},
        {"layer_create", &F_LayerCreate, 2},
        {"layer_destroy", &F_LayerDestroy, 1},
        {"layer_destroy_instances", &F_LayerDestroyInstances, 1},
        {"layer_add_instance", &F_LayerAddInstance, 2},
        {"layer_has_instance", &F_LayerHasInstance, 2},
        {"layer_set_visible", &F_LayerSetVisible, 2},
        {"layer_get_visible", &F_LayerGetVisible, 1},
        {"layer_exists", &F_LayerExists, 1},
        {"layer_x", &F_LayerSetOffset<Offset::X>, 2},
        {"layer_y", &F_LayerSetOffset<Offset::Y>, 2},
        {"layer_get_x", &F_LayerGetOffset<Offset::X>, 1},
        {"layer_get_y", &F_LayerGetOffset<Offset::Y>, 1},
        {"layer_hspeed", &F_LayerSetOffset<Offset::HSpeed>, 2},
        {"layer_vspeed", &F_LayerSetOffset<Offset::VSpeed>, 2},
        {"layer_get_hspeed", &F_LayerGetOffset<Offset::HSpeed>, 1},
        {"layer_get_vspeed", &F_LayerGetOffset<Offset::VSpeed>, 1},
        {"layer_script_begin", &F_LayerScript<true>, 2},
        {"layer_script_end", &F_LayerScript<false>, 2},
        {"layer_shader", &F_LayerShader, 2},
        {"layer_get_script_begin", &F_LayerGetScript<true>, 1},
        {"layer_get_script_end", &F_LayerGetScript<false>, 1},
        {"layer_get_shader", &F_LayerGetShader, 1},
        {"layer_set_target_room", &F_LayerSetTargetRoom, 1},
        {"layer_get_target_room", &F_LayerGetTargetRoom, 0},
        {"layer_reset_target_room", &F_LayerResetTargetRoom, 0},
        {"layer_get_all", &F_LayerGetAll, 0},
        {"layer_get_all_elements", &F_LayerGetAllElements, 1},
        {"layer_get_name", &F_LayerGetName, 1},
        {"layer_depth", &F_LayerDepth, 2},
        {"layer_get_element_layer", &F_LayerGetElementLayer, 1},
        {"layer_get_element_type", &F_LayerGetElementType, 1},
        {"layer_element_move", &F_LayerElementMove, 2},
        {"layer_force_draw_depth", &F_LayerForceDrawDepth, 2},
        {"layer_is_draw_depth_forced", &F_LayerIsDrawDepthForced, 0},
        {"layer_get_forced_depth", &F_LayerGetForcedDepth, 0},
        {"layer_get_type", &F_LayerGetType, 1},
        {"layer_get_flexpanel_node", &F_LayerGetFlexpanelNode, 1},
        {"layer_instance_get_instance", &F_LayerInstanceGetInstance, 1},
        {"instance_activate_layer", &F_InstanceLayerActivation<true>, 1},
        {"instance_deactivate_layer", &F_InstanceLayerActivation<false>, 1},
        {"sequence_instance_exists", &F_SequenceInstanceExists, 1},
    };
    // Only the table is local. The names are literals and the functions static code, so both
    // pointers stay valid after the return.
    for (const Row& r : rows) add(r.name, r.function, r.argc);
}
