// The instance built-ins and the commands they stand on.
//
// Sections:
//   (top)     instance values, live tests, the candidate collectors
//   Commands  create, destroy, change, copy, activate and deactivate instances; counts and finds
//   Services  the entries of compiled scripts and of the runner (destroy by target, existence)
//   Built-ins the script functions (instance_create_*, instance_destroy, instance_exists, ...)
#include "Files/Function/Function_Instance.h"

#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Option/Options.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Motion/Motion_Commands.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sprite/Sprite_Services.h"
#include "multiplayer/Rollback_Services.h"

#include <cfloat>
#include <vector>

namespace {

// Callers also use this for "no instance", passing -1 or -4 as the id, so a script gets a
// reference in those cases too.
void Instance_SetRef(RValue& result, std::int32_t index) {
    result.InitRef(REFTYPE_INSTANCE, index);
}

// The kind is tested before the cast, because self, other and object values may be plain structs.
// Null and non-instances both come back as null.
CInstance* Instance_AsInstance(ZDObjectBase* o) {
    return (o && o->ObjectKind() == OBJECT_KIND_INSTANCE) ? static_cast<CInstance*>(o) : nullptr;
}

// kInstanceNotLive is a mask of several bits, and one of them set is enough to fail. Null counts
// as not live, so the result of a lookup can be passed in directly.
bool Instance_IsLive(const CInstance* i) {
    return i && (i->m_instanceFlags & kInstanceNotLive) == 0;
}

// The source step, PreCreate, the variables of the struct, flag 0x4 and Create, as every creator
// runs them. With onlyWhenAccepted the last three wait for PreCreate to get through the
// pending-room filter. Flag 0x4 stays set even when the filter refuses Create: the instance is
// fully made and gets its Clean Up when the room ends.
void Instance_RunCreation(CInstance* i, ZDObjectBase* source, ZDObjectBase* variables, bool onlyWhenAccepted) {
    // The source is stored before PreCreate runs. The write barrier tells the garbage collector
    // about the new link from the instance to the source; without it the collector could miss that
    // the source is still in use.
    if (source) {
        i->m_instanceFlags |= kInstanceFromSource;
        i->m_pSourceObject = source;
        GC_WriteBarrier(i, source);
    }
    const bool accepted = Event_Perform(i, i, EVENT_PRECREATE, 0);
    if (onlyWhenAccepted && !accepted) return;
    // The struct is applied after PreCreate and before Create, so its values replace those
    // PreCreate set and Create can already read them.
    Command_ApplyVariableStruct(i, variables);
    i->m_instanceFlags |= kInstanceCreated;
    Event_Perform(i, i, EVENT_CREATE, 0);
}

// The struct of a fifth argument: a struct value, or none for undefined (anything else reported).
ZDObjectBase* Instance_StructArgument(int argc, RValue* args) {
    // Argument 5 of the script call is args[4], so fewer than five arguments means that no struct
    // was given.
    if (argc < 5) return nullptr;
    const RValue& v = args[4];
    if (v.Kind() == VALUE_OBJECT && v.pObject) return v.pObject;
    if (v.Kind() == VALUE_UNDEFINED) return nullptr;
    Error_Report("argument 5 needs to be a struct");
    return nullptr;
}

// The collision space of the activation built-ins: the extra argument, else self's.
int Instance_SpaceArgument(CInstance* self, int argc, int documented, RValue* args) {
    // The count of documented arguments is also the index of the extra one: with documented = 1
    // and two arguments passed, the space is args[1].
    if (argc > documented) return Arg_GetInt32(args, documented);
    // A struct as self has no collision space of its own, so space 0 is used.
    if (CInstance* s = Instance_AsInstance(self)) return Instance_GetCollisionSpace(s);
    return 0;
}

// The candidates of a space in both room lists: live ones (active candidates) or those whose
// flags masked with 0x100003 are exactly 0x2 (deactivated candidates). While no activation change
// is pending, each kind sits only in its own list. Collected afresh on every call, so a list always
// equals a walk of the room's lists.
std::vector<CInstance*> Instance_Collect(bool deactivated, int space) {
    // The pointers are copied into a vector first, so callers can activate or deactivate instances
    // in their loop without disturbing a walk over the room's linked lists.
    std::vector<CInstance*> out;
    CInstanceList* own = deactivated ? Room_DeactivatedList(Run_Room) : Room_ActiveList(Run_Room);
    CInstanceList* otherList = deactivated ? Room_ActiveList(Run_Room) : Room_DeactivatedList(Run_Room);
    auto take = [&](CInstanceList* l) {
        if (!l) return;
        for (CInstance* i = l->first; i; i = i->m_pNext) {
            if (!Instance_InCollisionSpace(i, space)) continue;
            // The masked flags are compared as a whole, not bit by bit. An instance with flags 0x3
            // gives 3, which is neither 0x2 nor 0, so it is left out of both kinds of list.
            const std::uint32_t f = i->m_instanceFlags & (kInstanceNotLive);
            if (deactivated ? f == kInstanceDeactivated : f == 0) out.push_back(i);
        }
    };
    take(own);
    // While activation changes are pending, an instance's flags can already disagree with the list
    // it sits in, so the other list has to be searched as well.
    if (!g_RunActivationSet.empty()) take(otherList);
    return out;
}

// The edges are stored as coordinates, not as a size. The inside flag tells which side the call
// acts on: true for instances within the region, false for those beyond it.
struct Region {
    float left, top, right, bottom;
    bool inside;
};

bool Instance_HasSpriteOrMask(const CInstance* i) {
    return Sprite_Exists(i->sprite_index) || Sprite_Exists(i->mask_index);
}

bool Instance_BoxOutside(CInstance* i, const Region& r) {
    // The stored box is stale while the dirty flag is set, so it has to be refreshed before its
    // edges are compared.
    if (i->m_instanceFlags & kInstanceBBoxDirty) Instance_RefreshBBox(i);
    // The comparisons are strict, so touching edges count as inside: a box whose right edge is 100
    // is not outside a region whose left edge is 100.
    return i->bbox_top > r.bottom || r.top > i->bbox_bottom || i->bbox_left > r.right || r.left > i->bbox_right;
}

// The same test for a bare position; a point exactly on an edge is inside.
bool Instance_PointOutside(const CInstance* i, const Region& r) {
    return i->y > r.bottom || r.top > i->y || i->x > r.right || i->x < r.left;
}

// Runs after a mass deactivation has taken self along with the rest and brings it back when the
// script asked for that. An instance that is destroyed or waiting for deferred destruction is not
// revived, and a struct as self is ignored.
void Instance_KeepSelfActive(CInstance* self, bool notMe) {
    CInstance* s = Instance_AsInstance(self);
    if (s && notMe && !(s->m_instanceFlags & (kInstanceDestroyed | kInstanceDeferredDestroy))) s->ActivateNow();
}

// A kept room's instances stay in the id table; by id, only those of the room in play are acted on.
bool Instance_InRoomInPlay(CInstance* i) {
    CInstanceList* active = Room_ActiveList(Run_Room);
    CInstanceList* deactivated = Room_DeactivatedList(Run_Room);
    return (active && active->Contains(i)) || (deactivated && deactivated->Contains(i));
}

bool Instance_IsOrHeirOf(const CInstance* i, int objectIndex) {
    // An instance matches its own object and each ancestor: one of object 7 whose parent is 3
    // matches both 7 and 3. The pointer test comes first because the ancestor lookup needs the
    // object.
    return i->m_pObject && (i->m_objectIndex == objectIndex || Object_IsAncestor(i->m_pObject, objectIndex));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Commands

void Command_ApplyVariableStruct(CInstance* instance, ZDObjectBase* variables) {
    // A missing or empty struct is a normal case, since creators pass null when the script gave
    // none.
    if (!instance || !variables || !variables->m_pMembers || variables->m_pMembers->used == 0) return;
    // Each member is set on the instance as a variable, and methods bound to the struct then get
    // extra work. With a struct holding hp = 5 and a method hit, the instance gets hp = 5 and its
    // own hit, which runs with the instance as self.
    variables->m_pMembers->ForEach([&](std::int32_t slot, RValue* value) {
        if (!value || !instance->SetVariable(slot, ARRAY_NO_INDEX, value)) return;
        // The value is looked up again on the instance, because it is the stored one that may have
        // to be replaced. Without a slot, or with anything but a method in it, the plain
        // assignment was enough.
        RValue* now = instance->FindSlot(slot);
        if (!now || now->Kind() != VALUE_OBJECT || !now->pObject || now->pObject->ObjectKind() != OBJECT_KIND_METHOD)
            return;
        auto* method = static_cast<CScriptRef*>(now->pObject);
        // Only a method bound to this very struct is rebound. One bound to something else keeps
        // its binding, as the script chose it.
        if (method->m_boundSelf.Kind() != VALUE_OBJECT || method->m_boundSelf.pObject != variables) return;
        // A method defined in the struct becomes the instance's: the instance gets its own copy
        // bound to it, and the struct's is rebound to the instance as well.
        CScriptRef* copy = ScriptRef_Copy(method);
        ScriptRef_SetBoundSelf(copy, instance);
        instance->SetSlotObject(slot, copy, now->flags);
        ScriptRef_SetBoundSelf(method, instance);
    });
}

CInstance* Command_CreateInstance(int objectIndex, float x, float y, int depth, ZDObjectBase* source,
                                  ZDObjectBase* variables) {
    // Without a room the call returns null quietly, while an unknown object index is reported.
    if (!Run_Room) return nullptr;
    if (!Object_Exists(objectIndex)) {
        Error_Report("Creating instance for non-existing object: %d", objectIndex);
        return nullptr;
    }
    CInstance* i = Room_CreateInstanceDepth(Run_Room, x, y, depth, objectIndex);
    if (!i) return nullptr;
    // The false makes Create run whatever PreCreate returned; creation on a layer passes true and
    // skips the struct and Create when PreCreate is refused.
    Instance_RunCreation(i, source, variables, false);
    return i;
}

namespace {
// Both callers have already checked the object and found the layer, so a null instance is the one
// failure left to handle here.
CInstance* Command_CreateOnLayer(int objectIndex, float x, float y, CLayer* layer, ZDObjectBase* source,
                                 ZDObjectBase* variables) {
    CInstance* i = Room_CreateInstanceLayer(Run_Room, x, y, layer, objectIndex);
    if (!i) return nullptr;
    Instance_RunCreation(i, source, variables, true);
    return i;
}
} // namespace

CInstance* Command_CreateInstanceLayer(int objectIndex, float x, float y, int layerId, ZDObjectBase* source,
                                       ZDObjectBase* variables) {
    // No room test of its own: without a room no layer is found, and that is reported.
    if (!Object_Exists(objectIndex)) {
        Error_Report("Creating instance for non-existing object: %d", objectIndex);
        return nullptr;
    }
    // The object was checked first, so a call with both a bad object and a bad layer reports the
    // object alone.
    CLayer* layer = Layer_FindById(Run_Room, layerId);
    if (!layer) {
        Error_Report("instance_create_layer :: specified layer (%d) does not exist", layerId);
        return nullptr;
    }
    return Command_CreateOnLayer(objectIndex, x, y, layer, source, variables);
}

CInstance* Command_CreateInstanceLayerName(int objectIndex, float x, float y, const char* layerName,
                                           ZDObjectBase* source, ZDObjectBase* variables) {
    // No room test of its own: without a room no layer is found, and that is reported.
    if (!Object_Exists(objectIndex)) {
        Error_Report("Creating instance for non-existing object: %d", objectIndex);
        return nullptr;
    }
    // A null name is replaced for the lookup and again for the message, so no null pointer is
    // handed to the %s.
    CLayer* layer = Layer_FindByName(Run_Room, layerName ? layerName : "");
    if (!layer) {
        Error_Report("instance_create_layer :: specified layer \"%s\" does not exist", layerName ? layerName : "");
        return nullptr;
    }
    return Command_CreateOnLayer(objectIndex, x, y, layer, source, variables);
}

// Runs the closing events and marks the instance as destroyed. It is neither unlinked nor deleted
// here, so the pointer can still be read by the caller afterwards.
void Command_DestroyInstance(CInstance* i) {
    if (!i) return;
    if (static_cast<const ZDObjectBase*>(i)->ObjectKind() != OBJECT_KIND_INSTANCE) {
        Error_Report("not an instance");
        return;
    }
    // The flag stops re-entry: when a Destroy handler destroys its own instance again, the inner
    // call returns here instead of running the events over and over.
    if (i->m_instanceFlags & kInstanceDestroying) return;
    i->m_instanceFlags |= kInstanceDestroying;
    Event_Perform(i, i, EVENT_DESTROY, 0);
    Event_Perform(i, i, EVENT_CLEANUP, 0);
    // Set after both events, so the handlers run on an instance that does not yet carry the
    // destroyed flag.
    i->m_instanceFlags |= kInstanceDestroyed;
    Instance_CountDestroyed(i);
    ++g_InstanceListGeneration;
}

void Command_InstanceChange(CInstance* i, int objectIndex, bool runEvents) {
    if (!i) return;
    // The new object is looked up before anything else happens, so a bad index is reported without
    // any event having run.
    CObject* target = Object_Find(objectIndex);
    if (!target) {
        Error_Report("Asking to change into non-existing object: %d", objectIndex);
        return;
    }
    // The kind first: the object index of anything but an instance is not there to read.
    if (static_cast<const ZDObjectBase*>(i)->ObjectKind() != OBJECT_KIND_INSTANCE) {
        Error_Report("not an instance");
        return;
    }
    // Changing into the object it already has does nothing, and no events run even if the script
    // asked for them.
    if (objectIndex == i->m_objectIndex) return;
    // Destroy and Clean Up belong to the old object, so they run before the change. They are
    // skipped when the instance is already being destroyed, or a change made from its Destroy
    // handler would start them again.
    if (runEvents && !(i->m_instanceFlags & kInstanceDestroying)) {
        Event_Perform(i, i, EVENT_DESTROY, 0);
        Event_Perform(i, i, EVENT_CLEANUP, 0);
    }
    i->ChangeObject(objectIndex);
    if (runEvents) {
        // PreCreate and Create run after the change and so use the new object's handlers. The
        // return value of PreCreate is not looked at.
        Event_Perform(i, i, EVENT_PRECREATE, 0);
        Event_Perform(i, i, EVENT_CREATE, 0);
    }
}

namespace {
// The instances of the room in play whose mask contains the point, each successor taken before
// the instance is handled. (The point test passes over destroyed instances; one deactivated in this
// frame is still in the list and is met.)
template <typename Handle> void Command_AtPoint(float x, float y, Handle handle) {
    // Without a room the list is null, and the loop below ends before its first step.
    CInstanceList* l = Run_Room ? Room_ActiveList(Run_Room) : nullptr;
    for (CInstance* i = l ? l->first : nullptr; i;) {
        CInstance* next = i->m_pNext;
        if (i->CollidePoint(x, y, true)) handle(i);
        i = next;
    }
}
} // namespace

void Command_PositionChange(float x, float y, int objectIndex, bool runEvents) {
    // Checked once before the walk, so a bad index gives one error here, even when no instance
    // lies at the point.
    if (!Object_Find(objectIndex)) {
        Error_Report("Asking to change into non-existing object: %d", objectIndex);
        return;
    }
    Command_AtPoint(x, y, [&](CInstance* i) { Command_InstanceChange(i, objectIndex, runEvents); });
}

void Command_PositionDestroy(float x, float y) {
    Command_AtPoint(x, y, [](CInstance* i) { Command_DestroyInstance(i); });
}

// Counts from three sources: the object's family list, the instances that changed object, and
// those just activated. The last two cover changes made in this frame that the family list does
// not show yet.
int Command_InstanceNumber(int target) {
    if (!Run_Room) return 0;
    int n = 0;
    // The target -3 stands for all instances, so the active list is walked and the live ones are
    // counted, whatever their object.
    if (target == -3) {
        if (CInstanceList* l = Room_ActiveList(Run_Room))
            for (CInstance* i = l->first; i; i = i->m_pNext) n += Instance_IsLive(i) ? 1 : 0;
        return n;
    }
    // Targets from kInstanceIdBase up are instance ids and smaller ones are object indices. An id
    // can match one instance at most, so the answer is 1 or 0.
    if (target >= kInstanceIdBase) return Instance_IsLive(Instance_FindById(target)) ? 1 : 0;
    CObject* o = Object_Find(target);
    if (!o) return 0;
    for (CObjectInstanceNode* node = o->familyInstances.first; node; node = node->next) {
        CInstance* i = node->instance;
        // One whose object changed this frame counts by its new object, below.
        if (i->m_instanceFlags & kInstanceObjectChanged) continue;
        n += Instance_IsLive(i) ? 1 : 0;
    }
    // An instance changed from object A to B in this frame was passed over above when counting A,
    // and is counted here for B and B's ancestors.
    for (CInstance* i : g_RunObjectUnlinkList)
        if (Instance_IsLive(i) && Instance_IsOrHeirOf(i, target)) ++n;
    for (int k = 0; k < Instance_ActivatedCount(); ++k) {
        CInstance* i = Instance_ActivatedAt(k);
        // The flag picks activated instances that still sit in the deactivated list; without that
        // test, one already met in the family list could be counted twice.
        if ((i->m_instanceFlags & kInstanceInDeactivatedList) && Instance_IsLive(i) && Instance_IsOrHeirOf(i, target))
            ++n;
    }
    return n;
}

namespace {
template <typename Better>
CInstance* Command_InstanceMeasure(float x, float y, int target, float start, Better better) {
    // An instance id, self (-1) and other (-2) are not accepted as targets here and give null, as
    // does a missing room.
    if (!Run_Room || target >= kInstanceIdBase || target == -1 || target == -2) return nullptr;
    CInstance* best = nullptr;
    // The start value has to lose against a real distance, or the first candidate would not be
    // taken; each caller picks it to suit its comparison.
    float bestDistance = start;
    auto consider = [&](CInstance* i) {
        if (!Instance_IsLive(i)) return;
        const float dx = i->x - x, dy = i->y - y;
        // The squared distance is enough for comparing, so no square root is taken: dx = 3 and dy
        // = 4 give 25. Both comparisons are strict, so of two equally distant instances the first
        // one met is kept.
        const float d = dx * dx + dy * dy;
        if (better(d, bestDistance)) {
            bestDistance = d;
            best = i;
        }
    };
    if (target == -3) {
        if (CInstanceList* l = Room_ActiveList(Run_Room))
            for (CInstance* i = l->first; i; i = i->m_pNext) consider(i);
        return best;
    }
    CObject* o = Object_Find(target);
    if (!o) return nullptr;
    for (CObjectInstanceNode* node = o->familyInstances.first; node; node = node->next) consider(node->instance);
    return best;
}
} // namespace

CInstance* Command_InstanceNearest(float x, float y, int target) {
    return Command_InstanceMeasure(x, y, target, FLT_MAX, [](float d, float best) { return d < best; });
}

CInstance* Command_InstanceFurthest(float x, float y, int target) {
    // Starting at -1 lets an instance exactly on the point, with distance 0, still be found when
    // there is no other.
    return Command_InstanceMeasure(x, y, target, -1.0f, [](float d, float best) { return d > best; });
}

// ---------------------------------------------------------------------------------------------
// Services

void Instance_DestroyTarget(CInstance* self, CInstance* other, int target, bool runDestroy, bool neverDefer) {
    // Instances made by the Destroy handlers of this walk are left alone, or a handler that makes
    // an instance of its own object would keep the walk going for ever.
    const std::int64_t stamp = g_EventPassCounter++;
    InstanceIterator it;
    InstanceIterator_Init(&it, target, self, other, false);
    for (ZDObjectBase* o = InstanceIterator_Current(&it); o; o = InstanceIterator_Current(&it)) {
        // The iterator moves on before the instance is handled, because the events run below can
        // change the lists it walks.
        InstanceIterator_Next(&it);
        CInstance* i = Instance_AsInstance(o);
        // If the counter was 40, the stamp is 40 and the counter is now 41. Instances created by
        // handlers carry 41 or more and are skipped; those stamped 40 or less are handled.
        if (!i || i->m_creationStamp > stamp) continue;
        if (target >= kInstanceIdBase && !Instance_InRoomInPlay(i)) continue;
        // 1. Managed objects cannot be destroyed while rollback play locks them
        if (i->m_pObject && (i->m_pObject->flags & kObjectManaged) && Rollback_ManagedObjectLock > 0)
            Error_Report("Unable to destroy managed object during draw or destroy event and before the rollback "
                         "start event.");
        // 2. Destroyed now, or deferred for a managed instance
        if (i->m_instanceFlags & (kInstanceDestroyed | kInstanceDeactivated)) continue;
        // Destruction is put off when the caller allows it, the instance is managed and the
        // runner's deferral flag is on. If one of these fails, it is destroyed at once.
        if (!neverDefer && (i->m_instanceFlags & kInstanceManaged) && Run_GetDeferredDestroyFlag()) {
            // A second request changes nothing: the frame and the choice about the Destroy event
            // stay as the first one recorded them, and the instance is counted once.
            if (!(i->m_instanceFlags & kInstanceDeferredDestroy)) {
                i->m_instanceFlags |= kInstanceDeferredDestroy;
                ++g_RoomDeferredDestroyCount;
                i->m_rollbackFrame = Run_GetRollbackFrame();
                // The choice is kept as a flag because the destruction itself happens later. It is
                // cleared explicitly in the other case, so an old setting cannot linger.
                if (runDestroy)
                    i->m_instanceFlags |= kInstanceDeferredRunsDestroy;
                else
                    i->m_instanceFlags &= ~kInstanceDeferredRunsDestroy;
            }
            continue;
        }
        if (runDestroy) {
            Command_DestroyInstance(i);
        } else {
            // Without the Destroy event, Clean Up still runs, and the marking and counting match
            // those of Command_DestroyInstance.
            Event_Perform(i, i, EVENT_CLEANUP, 0);
            i->m_instanceFlags |= kInstanceDestroyed;
            Instance_CountDestroyed(i);
            ++g_InstanceListGeneration;
        }
    }
}

bool Instance_ExistsInTarget(ZDObjectBase* self, ZDObjectBase* other, int target) {
    // An object's instances are met first in its family list, then among the instances that
    // changed object or were activated in this frame. With those two lists empty (nearly every
    // call: widgets ask each frame for panels and dialogs that are not there) the family list
    // decides, walked here without the iterator's set-up and its later states.
    if (target >= 0 && target < kInstanceIdBase && g_RunObjectUnlinkList.empty() && Instance_ActivatedCount() == 0) {
        // An index with no object behind it means there can be no instances, so the answer is
        // false without an error.
        const CObject* o = Object_Find(target);
        if (!o) return false;
        // The first instance that is live and has not changed object settles the answer, so the
        // walk is cut short as soon as one is found.
        for (const CObjectInstanceNode* n = o->familyInstances.first; n && n->instance; n = n->next)
            if (!(n->instance->m_instanceFlags & (kInstanceNotLive | kInstanceObjectChanged))) return true;
        return false;
    }
    // Self, other, all, instance ids and frames with pending changes take this slower way, which
    // stops at the first live match.
    InstanceIterator it;
    InstanceIterator_Init(&it, target, self, other, false);
    return Iterator_NextLive(&it) != nullptr;
}

void Instance_ActivateTarget(CInstance* self, CInstance* other, int target, int space) {
    if (target == -1 || target == -2) {
        CInstance* i = Instance_AsInstance(target == -1 ? self : other);
        // Self and other are addressed directly, so the collision space is not looked at. An
        // instance that is destroyed or due to be destroyed is left as it is.
        if (i && !(i->m_instanceFlags & (kInstanceDestroyed | kInstanceDeferredDestroy))) i->ActivateNow();
        return;
    }
    if (target >= kInstanceIdBase) {
        CInstance* i = Instance_FindById(target);
        // Three flags are masked and compared with the deactivated one alone, so the instance must
        // be deactivated and neither destroyed nor waiting for deferred destruction. As with self
        // and other, the collision space plays no part.
        if (i &&
            (i->m_instanceFlags & (kInstanceDestroyed | kInstanceDeferredDestroy | kInstanceDeactivated)) ==
                kInstanceDeactivated &&
            Instance_InRoomInPlay(i))
            i->ActivateNow();
        return;
    }
    // Here the collision space counts: the candidates are the deactivated instances of that space,
    // collected before the first is activated.
    const std::vector<CInstance*> candidates = Instance_Collect(true, space);
    for (CInstance* i : candidates) {
        if (target != -3 && !Instance_IsOrHeirOf(i, target)) continue;
        // The flags are tested again at the moment of use, because the list was collected before
        // earlier instances in it were activated.
        if ((i->m_instanceFlags & kInstanceNotLive) == kInstanceDeactivated) i->ActivateNow();
    }
}

// ---------------------------------------------------------------------------------------------
// Built-ins

void F_InstanceCreateDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The result starts as a reference with id -1, and it stays so when arguments are missing or
    // no instance can be made.
    Instance_SetRef(result, -1);
    if (argc < 4) {
        Error_Report("Insufficient arguments for instance_create_depth");
        return;
    }
    // The optional struct is checked before the other arguments are read, so a wrong fifth
    // argument is the first thing reported.
    ZDObjectBase* variables = Instance_StructArgument(argc, args);
    const int depth = Arg_GetInt32(args, 2);
    const float y = Arg_GetFloat(args, 1);
    const float x = Arg_GetFloat(args, 0);
    const int object = Arg_GetInt32(args, 3);
    CInstance* i = Command_CreateInstance(object, x, y, depth, nullptr, variables);
    if (i) Instance_SetRef(result, i->id);
}

void F_InstanceCreateLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Instance_SetRef(result, -1);
    if (argc < 4) {
        Error_Report("Insufficient arguments for instance_create_layer");
        return;
    }
    ZDObjectBase* variables = Instance_StructArgument(argc, args);
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    const int object = Arg_GetInt32(args, 3);
    CInstance* i = nullptr;
    // A string names the layer, and any other value is converted to a layer id.
    if (args[2].kind == VALUE_STRING)
        i = Command_CreateInstanceLayerName(object, x, y, Arg_GetString(args, 2), nullptr, variables);
    else
        i = Command_CreateInstanceLayer(object, x, y, Arg_GetInt32(args, 2), nullptr, variables);
    // A failed creation gives id -4 here, while too few arguments leave the -1 set at the top.
    Instance_SetRef(result, i ? i->id : -4);
}

// Follows the same rules as F_InstanceDestroy but has no result to fill, and converts the values
// with their own ToInt32 and ToBool.
void Instance_DestroyDirect(CInstance* self, CInstance* other, int argc, RValue* values) {
    if (argc < 1) {
        Instance_DestroyTarget(self, other, -1, true, false);
        return;
    }
    int target;
    const RValue& v = values[0];
    // An instance passed as an object is replaced by its id, so the shared walk can treat it like
    // an id given as a number.
    if (v.Kind() == VALUE_OBJECT && Instance_AsInstance(v.pObject))
        target = Instance_AsInstance(v.pObject)->id;
    else
        target = v.ToInt32();
    // The Destroy event runs unless a second value is given and is false.
    const bool runDestroy = argc < 2 || values[1].ToBool();
    Instance_DestroyTarget(self, other, target, runDestroy, false);
}

void F_InstanceDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    result.InitUndefined();
    if (argc < 1) {
        // Without arguments the target is -1, the calling instance, and its Destroy event runs.
        Instance_DestroyTarget(self, other, -1, true, false);
        return;
    }
    int target;
    if (args[0].Kind() == VALUE_OBJECT && Instance_AsInstance(args[0].pObject))
        target = Instance_AsInstance(args[0].pObject)->id;
    else
        target = Arg_GetInt32(args, 0);
    // Leaving the second argument out means that the Destroy event runs; passing false limits the
    // call to Clean Up.
    const bool runDestroy = argc < 2 || Arg_GetBool(args, 1);
    Instance_DestroyTarget(self, other, target, runDestroy, false);
}

void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    // The answer starts at 0, so each early return below means "does not exist" and raises no
    // error.
    result.InitNumber(0);
    const RValue& v = args[0];
    int target;
    switch (v.Kind()) {
        case VALUE_OBJECT: {
            CInstance* i = Instance_AsInstance(v.pObject);
            // A struct that is not an instance answers 0.
            if (!i) return;
            target = i->id;
            break;
        }
        case VALUE_REF: {
            const std::uint32_t type = static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.v64) >> 32);
            // The type has to be that of an instance or an object. Otherwise a reference of
            // another type with index 5 would be mistaken for object 5.
            if (type != REFTYPE_INSTANCE && type != REFTYPE_OBJECT) return;
            target = static_cast<std::int32_t>(v.v64 & 0xFFFFFFFF);
            break;
        }
        // These kinds cannot name an instance. They answer 0 here instead of going through the
        // number conversion.
        case VALUE_UNDEFINED:
        case VALUE_ARRAY:
        case VALUE_NULL:
            return;
        default:
            target = Arg_GetInt32(args, 0);
            break;
    }
    result.InitNumber(Instance_ExistsInTarget(self, other, target) ? 1 : 0);
}

bool Instance_ExistsDirect(CInstance* self, CInstance* other, std::int32_t target) {
    // Self and other are settled here, because Command_InstanceNumber has no case for them and
    // would look up -1 and -2 as object indices.
    if (target == -2) return Instance_IsLive(Instance_AsInstance(other));
    if (target == -1) return Instance_IsLive(Instance_AsInstance(self));
    return Command_InstanceNumber(target) != 0;
}

int Instance_NumberDirect(CInstance* self, CInstance* other, std::int32_t target) {
    if (target == -2) return Instance_IsLive(Instance_AsInstance(other)) ? 1 : 0;
    if (target == -1) return Instance_IsLive(Instance_AsInstance(self)) ? 1 : 0;
    return Command_InstanceNumber(target);
}

void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    result.InitNumber(Instance_NumberDirect(self, other, Arg_GetInt32(args, 0)));
}

void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    // The reference with id -4 stays in place when fewer than n + 1 live instances match.
    Instance_SetRef(result, -4);
    const int target = Arg_GetInt32(args, 0);
    const int n = Arg_GetInt32(args, 1);
    InstanceIterator it;
    InstanceIterator_Init(&it, target, self, other, false);
    int count = 0;
    while (CInstance* i = Iterator_NextLive(&it)) {
        // The index is zero-based, so n = 0 gives the first live match. A negative n equals no
        // count, and the walk then ends with the -4 result.
        if (count == n) {
            Instance_SetRef(result, i->id);
            return;
        }
        ++count;
    }
}

void F_InstanceNearest(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CInstance* i = Command_InstanceNearest(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetInt32(args, 2));
    // When nothing matches, the script gets a reference with id -4; F_InstanceFurthest does the
    // same.
    Instance_SetRef(result, i ? i->id : -4);
}

void F_InstanceFurthest(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CInstance* i = Command_InstanceFurthest(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetInt32(args, 2));
    Instance_SetRef(result, i ? i->id : -4);
}

void F_InstanceIdGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int n = Arg_GetInt32(args, 0);
    Instance_SetRef(result, -4);
    CInstanceList* l = Room_ActiveList(Run_Room);
    if (!l || n < 0) return;
    int k = 0;
    // The position is counted over the active list as it is linked, without a test of the flags; n
    // = 0 is the first entry.
    for (CInstance* i = l->first; i; i = i->m_pNext, ++k)
        if (k == n) {
            Instance_SetRef(result, i->id);
            return;
        }
}

void F_InstanceCopy(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    if (!Run_Room) {
        result.InitNumber(-1);
        return;
    }
    const bool runEvents = Arg_GetBool(args, 0);
    CInstance* source = Instance_AsInstance(self);
    // A script may run with a struct as self, which has no object or position to copy, so this is
    // reported.
    if (!source) {
        Error_Report("instance_copy : source is not an instance");
        return;
    }
    const std::int32_t id = ++g_InstanceLastId;
    auto* copy = new CInstance(source->x, source->y, id, source->m_objectIndex);
    copy->CopyFrom(source);
    // The id is written again after CopyFrom, so the copy keeps its own new id whatever was
    // carried over from the source.
    copy->id = id;
    // These flags describe the source's place in lists and any object change under way. None of
    // that holds for the new copy, so they are cleared along with the old object pointer.
    copy->m_instanceFlags &= ~(kInstanceHasElement | kInstanceInDeactivatedList | kInstanceObjectChanged);
    copy->m_pOldObject = nullptr;
    // The current counter is higher than the stamp of a destroy walk already under way, so a copy
    // made in a Destroy handler is not destroyed by that same walk.
    copy->m_creationStamp = g_EventPassCounter;
    // The copy joins the room before its events run, so handlers that search the room can already
    // find it.
    Room_AddInstance(Run_Room, copy);
    if (runEvents) {
        Event_Perform(copy, copy, EVENT_PRECREATE, 0);
        copy->m_instanceFlags |= kInstanceCreated;
        Event_Perform(copy, copy, EVENT_CREATE, 0);
    }
    Instance_SetRef(result, copy->id);
}

void F_InstanceChange(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    result.InitUndefined();
    // The built-in works only when the game's option allows it; otherwise the call is reported and
    // the instance keeps its object.
    if (!g_Options.instanceChangeSetting) {
        Error_Report("Calling instance_change when it is marked as deprecated");
        return;
    }
    CInstance* i = Instance_AsInstance(self);
    if (!i) {
        Error_Report("instance_change() can only be called from an instance\n");
        return;
    }
    const int object = Arg_GetInt32(args, 0);
    const bool runEvents = Arg_GetBool(args, 1);
    if (Rollback_ManagedObjectLock > 0) {
        const CObject* target = Object_Find(object);
        // The lock concerns both ends of the change: the instance's present object being managed
        // is enough, and so is the new one.
        const bool managed =
            (i->m_pObject && (i->m_pObject->flags & kObjectManaged)) || (target && (target->flags & kObjectManaged));
        if (managed) Error_Report("Unable to change managed object: %s", Rollback_ManagedObjectLockReason);
    }
    Command_InstanceChange(i, object, runEvents);
}

void F_InstanceActivateAll(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    result.InitUndefined();
    const int space = Instance_SpaceArgument(self, argc, 0, args);
    for (CInstance* i : Instance_Collect(true, space)) {
        if ((i->m_instanceFlags & kInstanceNotLive) != kInstanceDeactivated) continue;
        // The instance is added to the activated list before its flag is cleared. That list is
        // where Command_InstanceNumber finds instances that count as live again but still sit in
        // the deactivated list.
        Instance_ActivatedAdd(i);
        i->SetDeactivated(false);
    }
}

void F_InstanceActivateObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    result.InitUndefined();
    const int space = Instance_SpaceArgument(self, argc, 1, args);
    int target;
    // An instance object becomes its id, which sends Instance_ActivateTarget down its
    // single-instance path.
    if (args[0].Kind() == VALUE_OBJECT && Instance_AsInstance(args[0].pObject))
        target = Instance_AsInstance(args[0].pObject)->id;
    else
        target = Arg_GetInt32(args, 0);
    Instance_ActivateTarget(self, other, target, space);
}

void F_InstanceActivateRegion(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    result.InitUndefined();
    const float left = Arg_GetFloat(args, 0), top = Arg_GetFloat(args, 1);
    // The script passes a size, which is turned into edges: left 100 and width 50 give right 150.
    const Region r{left, top, left + Arg_GetFloat(args, 2), top + Arg_GetFloat(args, 3), Arg_GetBool(args, 4)};
    const int space = Instance_SpaceArgument(self, argc, 5, args);
    for (CInstance* i : Instance_Collect(true, space)) {
        // The bounding box depends on a sprite or mask. An instance with neither is judged by its
        // position alone.
        const bool outside = Instance_HasSpriteOrMask(i) ? Instance_BoxOutside(i, r) : Instance_PointOutside(i, r);
        // Equal values mean the instance is on the wrong side: with inside true those outside are
        // skipped, and with inside false those within the region are.
        if (outside == r.inside) continue;
        if ((i->m_instanceFlags & kInstanceNotLive) == kInstanceDeactivated) i->ActivateNow();
    }
}

void F_InstanceDeactivateAll(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    result.InitUndefined();
    const bool notMe = Arg_GetBool(args, 0);
    const int space = Instance_SpaceArgument(self, argc, 1, args);
    for (CInstance* i : Instance_Collect(false, space))
        if (Instance_IsLive(i)) i->Deactivate();
    // Self was deactivated with the others above. It is brought back afterwards, when the script
    // asked for it to be spared.
    Instance_KeepSelfActive(self, notMe);
}

void F_InstanceDeactivateObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    result.InitUndefined();
    const int space = Instance_SpaceArgument(self, argc, 1, args);
    int target;
    if (args[0].Kind() == VALUE_OBJECT && Instance_AsInstance(args[0].pObject))
        target = Instance_AsInstance(args[0].pObject)->id;
    else
        target = Arg_GetInt32(args, 0);
    InstanceIterator it;
    InstanceIterator_Init(&it, target, self, other, false);
    // The iterator goes by target alone, so the collision space is tested per instance. Self gets
    // no special treatment here and is deactivated when it matches.
    while (CInstance* i = Iterator_NextLive(&it))
        if (Instance_InCollisionSpace(i, space)) i->Deactivate();
}

void F_InstanceDeactivateRegion(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    result.InitUndefined();
    const float left = Arg_GetFloat(args, 0), top = Arg_GetFloat(args, 1);
    const Region r{left, top, left + Arg_GetFloat(args, 2), top + Arg_GetFloat(args, 3), Arg_GetBool(args, 4)};
    const bool notMe = Arg_GetBool(args, 5);
    const int space = Instance_SpaceArgument(self, argc, 6, args);
    // The instance is deactivated when the two values differ: with inside true and outside false
    // it lies in the region and goes. The box is used for every instance here, with no switch to
    // the bare position.
    for (CInstance* i : Instance_Collect(false, space))
        if (Instance_IsLive(i) && Instance_BoxOutside(i, r) != r.inside) i->Deactivate();
    Instance_KeepSelfActive(self, notMe);
}

void F_PositionChange(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitUndefined();
    Command_PositionChange(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetInt32(args, 2), Arg_GetBool(args, 3));
}

void F_PositionDestroy(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitUndefined();
    Command_PositionDestroy(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

void Function_Instance_Register(BuiltinRowSink add) {
    // The number is the argument count of the row. The -1 rows are built-ins that check argc
    // themselves, and the activation rows give the documented count without the optional collision
    // space.
    add("instance_find", &F_InstanceFind, 2);
    add("instance_exists", &F_InstanceExists, 1);
    add("instance_number", &F_InstanceNumber, 1);
    add("instance_nearest", &F_InstanceNearest, 3);
    add("instance_furthest", &F_InstanceFurthest, 3);
    add("instance_create_depth", &F_InstanceCreateDepth, -1);
    add("instance_create_layer", &F_InstanceCreateLayer, -1);
    add("instance_copy", &F_InstanceCopy, 1);
    add("instance_change", &F_InstanceChange, 2);
    add("instance_destroy", &F_InstanceDestroy, -1);
    add("instance_id_get", &F_InstanceIdGet, 1);
    add("instance_deactivate_all", &F_InstanceDeactivateAll, 1);
    add("instance_deactivate_object", &F_InstanceDeactivateObject, 1);
    add("instance_deactivate_region", &F_InstanceDeactivateRegion, 6);
    add("instance_activate_all", &F_InstanceActivateAll, 0);
    add("instance_activate_object", &F_InstanceActivateObject, 1);
    add("instance_activate_region", &F_InstanceActivateRegion, 5);
    add("position_change", &F_PositionChange, 4);
    add("position_destroy", &F_PositionDestroy, 2);
    // The motion built-ins are passed to the same sink, so one call registers both groups.
    Function_Motion_Register(add);
}
