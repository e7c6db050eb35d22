/*
 * Keeps a room's instances, layers and settings from the moment it is filled from an asset until
 * it is cleared. BuildFromAsset copies the settings and layers, shares the source's records and
 * can make the placed instances; the create methods add later ones to the active list, the id map,
 * their object and a layer. Deactivation and destruction are flags on an instance, and
 * RelinkDeactivated and ReapDestroyed later walk the two lists to move or release what is flagged.
 * An instance is taken off its layer and its list before it is deleted or, with the collector in
 * use, unpinned. Counters shared by all rooms carry the pending reaps from one call to the next.
 */
#include "Files/Room/Room_Class.h"

#include "Files/Code/CodeTable.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Background/Background_Chunk.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Room/Room_InstanceLink.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Neighbours.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Runner/DataFileImage.h"
#include "Platform/MemoryManager.h"
#include "multiplayer/Rollback_Services.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Destroyed instances waiting for release. ReapDestroyed adds the instance code's count to it and
// sets it back to zero after a pass.
int g_RoomReapCount = 0;
// Deferred destroys still pending; while it is zero ReapDestroyed does not search the lists for
// them.
int g_RoomDeferredDestroyCount = 0;
// Becomes true at the first build from a source. Until then the first room's stored creation order
// is still to be used.
bool g_RoomBuiltSinceStart = false;

namespace {

// Takes the pointer by reference and nulls it, so the same text can be passed again, as the
// destructor does after Reset.
void Room_FreeText(char*& text) {
    if (text) QF_FREE(text);
    text = nullptr;
}

// Removes an instance from the run: off its layer, out of the id map and its object's lists,
// unpinned for the collector (or deleted without it). The caller unlinks it from its list.
void Room_ReleaseInstance(CRoom* room, CInstance* i, bool leaveLayer) {
    // Leaves the room's list and the instance itself to the caller, which unlinks it and then
    // calls Room_DropInstance; that is where it is unpinned or deleted.
    if (leaveLayer) Layer_RemoveInstance(room, i);
    Instance_RemoveFromIdMap(i);
    // The run's pending lists hold plain pointers, so the instance is struck from them before it
    // can be deleted.
    std::erase(g_RunDepthChangeList, i);
    std::erase(g_RunObjectUnlinkList, i);
    g_RunActivationSet.erase(i);
}

namespace {
// An instance leaving the room for the collector: its body goes now, on the main thread, as the
// collector may delete the instance on its own thread.
void UnpinLeaving(CInstance* i) {
    if (i->m_pPhysicsObject) Physics_InstanceGone(i);
    GC_UnpinObject(i);
}
} // namespace

// Has to be the last step of a release: without the collector the instance is gone on return, so
// callers fetch m_pNext beforehand.
void Room_DropInstance(CInstance* i) {
    i->UnlinkFromObject();
    RTree_RemoveInstance(i);
    if (GC_ManagesInstances())
        UnpinLeaving(i);
    else
        delete i;
}

// Shared steps of every way a new instance joins the room.
void Room_LinkNew(CRoom* room, CInstance* i, bool physics) {
    (void)physics; // the callers make the physics shapes (Physics_CreateInstanceShapes)
    // The pin holds for as long as the instance belongs to the room; the release paths undo it
    // with GC_UnpinObject.
    if (GC_ManagesInstances()) GC_PinObject(i);
    room->active.Append(i);
    Instance_AddToIdMap(i);
    if (i->m_pObject) Object_AddInstance(i->m_pObject, i);
}

// Looks up the parent chain for the nearest object with either collision flag and, if there is
// one, marks the instance's own object as a target. The mark is on the object, so for its next
// instance the first test returns at once.
void Room_InheritCollisionTracking(CInstance* i) {
    CObject* o = i->m_pObject;
    if (!o || (o->flags & (kObjectCollisionEvents | kObjectCollisionTarget))) return;
    for (CObject* a = o->parent; a; a = a->parent)
        if (a->flags & (kObjectCollisionEvents | kObjectCollisionTarget)) {
            o->flags |= kObjectCollisionTarget;
            return;
        }
}

// Managed instances may not be made while rollback play forbids it; the report returns when a
// script try catches it, and the instance is made all the same.
void Room_CheckManagedCreation(CInstance* i) {
    if ((i->m_instanceFlags & kInstanceManaged) && Rollback_CreateForbidden)
        Error_Report("Unable to create managed object during draw or destroy event and before the rollback start "
                     "event. %s",
                     Rollback_ErrorText);
}

// Answers true when the caller must give up. It is asked before an id is taken, so a refused
// creation uses none.
bool Room_RefuseCreation(CRoom* room) {
    if (!room->beingCleared) return false;
    // Instances made while a room's Clean Up events run would be deleted with the room, without
    // events: they are refused instead.
    g_DebugConsole->Output("Instance creation refused while room %s is being cleared\n",
                           room->name ? room->name : "<in play>");
    return true;
}

} // namespace

// The views are made first so that Reset can put them to their starting values along with the
// rest.
CRoom::CRoom() {
    for (CView*& v : views) v = new CView;
    Reset();
}

CRoom::~CRoom() {
    // Runs while the physics world still exists, because dropping the instances can also remove
    // their physics bodies.
    Reset();
    for (CView*& v : views) {
        delete v;
        v = nullptr;
    }
    Room_FreeText(caption);
    Room_FreeText(creationCodeText);
    // Reset does not free the name, nor the physics world and the owned blocks, so they are
    // released here.
    Room_FreeText(name);
    delete physicsWorld;
    physicsWorld = nullptr;
    // Only owned blocks are freed. roomData and instanceRecords may point into the data file image
    // or at another room's blocks.
    for (std::uint8_t* r : ownedRecords) QF_FREE(r);
    ownedRecords.clear();
    if (ownedData) QF_FREE(ownedData);
}

// Empties the room for reuse but keeps its name, physics world and owned blocks. A caller that
// wants the world gone deletes it afterwards, as Clear does.
void CRoom::Reset() {
    width = 640;
    height = 480;
    speed = 30;
    persistent = viewsEnabled = clearViewBackgrounds = clearDisplay = false;
    Room_FreeText(caption);
    Room_FreeText(creationCodeText);
    creationCode = nullptr;
    creationCodeSlot = -1;
    roomData = nullptr;
    // Forgets the pointers only; blocks the room owns stay in ownedRecords until they are freed
    // there.
    instanceRecords.clear();
    for (CView* v : views)
        if (v) v->Reset();
    // False means exempt instances go too. Both lists are emptied before Layer_DestroyAll, since
    // each instance is first taken off its layer.
    DeleteActiveInstances(false);
    DeleteDeactivatedInstances(false);
    creationOrder.clear();
    creationOrder.shrink_to_fit();
    hasCreationOrder = false;
    Layer_DestroyAll(this);
    layers.ResetMaps();
    sequenceElementIds.clear();
    // Clearing a room forgets which objects the queries made targets.
    RTree_RebuildAll(true);
    Collision_AllTracked = false;
}

// Goes by the flag, not by membership. Between a change of the flag and the next RelinkDeactivated
// the instance is still on the other list, which is why callers can check Contains.
CInstanceList& CRoom::ListOf(CInstance* i) {
    return (i->m_instanceFlags & kInstanceDeactivated) ? deactivated : active;
}
bool CRoom::InActiveList(CInstance* i) const {
    return active.Contains(i);
}
bool CRoom::InDeactivatedList(CInstance* i) const {
    return deactivated.Contains(i);
}

// The first id reserves the given capacity, or 256 when it is 0 or less; after that the space
// grows by 256 at a time. An order reserved for 300 ids asks for room for 556 when it is full.
void CRoom::AddCreationOrderId(std::int32_t id, int firstCapacity) {
    if (!hasCreationOrder) {
        creationOrder.reserve(firstCapacity > 0 ? firstCapacity : 256);
        hasCreationOrder = true;
    } else if (creationOrder.size() == creationOrder.capacity()) {
        creationOrder.reserve(creationOrder.capacity() + 256);
    }
    creationOrder.push_back(id);
}

// The last id fills the gap, so nothing is shifted but the order is not kept: taking 4 out of 4,
// 7, 9 leaves 9, 7.
void CRoom::RemoveSequenceElementId(std::int32_t id) {
    auto it = std::find(sequenceElementIds.begin(), sequenceElementIds.end(), id);
    if (it == sequenceElementIds.end()) return;
    *it = sequenceElementIds.back();
    sequenceElementIds.pop_back();
}
// Adds an id only once, which lets RemoveFxLayer stop after the first match.
void CRoom::AddFxLayer(std::int32_t id) {
    if (std::find(effectLayerIds.begin(), effectLayerIds.end(), id) == effectLayerIds.end())
        effectLayerIds.push_back(id);
}
void CRoom::RemoveFxLayer(std::int32_t id) {
    auto it = std::find(effectLayerIds.begin(), effectLayerIds.end(), id);
    if (it == effectLayerIds.end()) return;
    *it = effectLayerIds.back();
    effectLayerIds.pop_back();
}

// ---------------------------------------------------------------------------------------------

void CRoom::BuildFromAsset(CRoom* source, bool resetFirst, bool createInstances) {
    // 1. Reset first when asked
    if (resetFirst) Reset();
    // Without a source the call does no more than the reset asked for, and does not count as a
    // build.
    if (!source) return;
    // 2. Caption, size, speed, persistence, creation code, colours and views copied
    Room_FreeText(caption);
    // Each room frees its own text, so it is copied; the creation code below is shared as a
    // pointer and a slot.
    caption = source->caption ? MemoryManager_StrDup(source->caption) : nullptr;
    width = source->width;
    height = source->height;
    speed = source->speed;
    persistent = source->persistent;
    Room_FreeText(creationCodeText);
    creationCodeText = source->creationCodeText ? MemoryManager_StrDup(source->creationCodeText) : nullptr;
    creationCode = source->creationCode;
    creationCodeSlot = source->creationCodeSlot;
    usesPhysics = source->usesPhysics;
    gravityX = source->gravityX;
    gravityY = source->gravityY;
    pixelsToMetres = source->pixelsToMetres;
    viewsEnabled = source->viewsEnabled;
    clearViewBackgrounds = source->clearViewBackgrounds;
    clearDisplay = source->clearDisplay;
    for (int v = 0; v < 8; ++v) {
        *views[v] = *source->views[v];
        // Each view of the room in play looks through its own copy of the asset view's camera.
        CCamera* copy = g_CameraManager.CloneCamera(views[v]->cameraId);
        // Up to here the view carries the source's camera id, which came over with the copy and is
        // what the clone is made from. -1 marks a view whose clone failed.
        views[v]->cameraId = copy ? copy->id : -1;
    }
    // 3. The physics world copied
    delete physicsWorld;
    // Has to be in place before step 7, where the instances' shapes are made for this room.
    physicsWorld = source->physicsWorld ? new CPhysicsWorld(*source->physicsWorld) : nullptr;
    // 4. The layers copied
    Layer_CopyRoomLayers(this, source);
    // 5. The room data and its instance records shared
    roomData = source->roomData;
    // Copies the pointers, not the records, so they must stay valid as long as this room uses
    // them. Room_Duplicate puts its own copies in their place afterwards.
    instanceRecords = source->instanceRecords;
    // 6. The creation order of the first room, once
    bool copiedOrder = false;
    if (source->hasCreationOrder && !g_RoomBuiltSinceStart && Room_GetAsset(Room_GetFirst()) == source) {
        creationOrder = source->creationOrder;
        hasCreationOrder = true;
        // Remembered so that step 7 does not append the placed ids a second time to an order that
        // already has them.
        copiedOrder = true;
    }
    // 7. Placed instances made, unless carried over
    if (createInstances && source->roomData) {
        for (const std::uint8_t* rec : source->instanceRecords) {
            const std::int32_t object = DataFile_I32(rec + 8);
            const std::int32_t id = DataFile_I32(rec + 12);
            // A record with a negative object index places nothing.
            if (object < 0) continue;
            bool carried = false;
            // A carried instance with this id comes into the room by itself; making it again would
            // give two instances one id.
            for (CInstance* c : g_RunCarried)
                if (c->id == id) carried = true;
            if (carried) continue;
            // Uses the id from the record, not a new one, so that the layer element map and the
            // creation order, which go by id, match it.
            auto* i = new CInstance(static_cast<float>(DataFile_I32(rec)), static_cast<float>(DataFile_I32(rec + 4)),
                                    id, object);
            // These words are code table slots by now, put there by Room_LoadEntry or
            // Room_AddInstanceRecord.
            i->m_pCreationCode = Code_Get(DataFile_I32(rec + 16));
            i->m_pPreCreateCode = Code_Get(DataFile_I32(rec + 44));
            i->image_xscale = DataFile_F32(rec + 20);
            i->image_yscale = DataFile_F32(rec + 24);
            i->image_speed = DataFile_F32(rec + 28);
            i->image_index = static_cast<float>(DataFile_I32(rec + 32));
            const std::uint32_t colour = DataFile_U32(rec + 36);
            // The low 24 bits are the colour and the top byte is the alpha: 0x80FFFFFF gives a
            // blend of 0xFFFFFF and an alpha of 128 / 255, about 0.5.
            i->image_blend = colour & 0xFFFFFF;
            i->image_alpha = static_cast<float>(colour >> 24) / 255.0f;
            i->image_angle = DataFile_F32(rec + 40);
            // The current object is swapped while the shapes and the layer element are made, then
            // put back so that an event in progress keeps its own.
            const std::int32_t savedObject = Event_CurrentObject;
            Event_CurrentObject = object;
            Physics_CreateInstanceShapes(i, this);
            // Looks for the element copied in step 4 under the instance's id, to learn its layer.
            // If none is found, the instance is put on no layer here.
            CLayerElement** mapped = layers.instanceElements->Find(id);
            if (mapped && (*mapped)->layer) Layer_AddInstanceElement(this, (*mapped)->layer, i, 0);
            Event_CurrentObject = savedObject;
            Room_LinkNew(this, i, true);
            Instance_RefreshBBox(i);
            if (!copiedOrder) AddCreationOrderId(id, 0);
        }
    }
    // 8. The room marked built
    g_RoomBuiltSinceStart = true;
    // 9. Live instances cloned. Asset rooms hold none; a copy of a room in play clones them.
    for (CInstance* s = source->active.first; s; s = s->m_pNext) {
        auto* i = new CInstance(s->x, s->y, ++g_InstanceLastId, Object_InternalIndex());
        // Comes before the link, which files the instance under the object it finds in m_pObject.
        i->CopyFrom(s);
        Room_LinkNew(this, i, false);
    }
    for (CInstance* s = source->deactivated.first; s; s = s->m_pNext) {
        auto* i = new CInstance(s->x, s->y, ++g_InstanceLastId, Object_InternalIndex());
        i->CopyFrom(s);
        // Clones of deactivated instances are only pinned and put on their list. They are not
        // entered in their object's lists, which RelinkDeactivated does on activation.
        i->m_instanceFlags |= kInstanceInDeactivatedList;
        if (GC_ManagesInstances()) GC_PinObject(i);
        deactivated.Append(i);
    }
}

CInstance* CRoom::CreateInstance(float x, float y, int object) {
    if (Room_RefuseCreation(this)) return nullptr;
    auto* i = new CInstance(x, y, ++g_InstanceLastId, object);
    Room_LinkNew(this, i, true);
    Physics_CreateInstanceShapes(i, this);
    // Picks the layer through the layer code, unlike CreateInstanceLayer, which names it. The
    // bounding box is refreshed last, when the instance is fully linked.
    Layer_AddInstance(this, i);
    Room_InheritCollisionTracking(i);
    Instance_RefreshBBox(i);
    return i;
}

CInstance* CRoom::CreateInstanceDepth(float x, float y, int depth, int object) {
    if (Room_RefuseCreation(this)) return nullptr;
    auto* i = new CInstance(x, y, ++g_InstanceLastId, object);
    Room_CheckManagedCreation(i);
    // Set before Layer_AddInstance, which gets no depth of its own and has only the instance to go
    // by.
    i->depth = static_cast<float>(depth);
    Room_LinkNew(this, i, true);
    Physics_CreateInstanceShapes(i, this);
    Layer_AddInstance(this, i);
    Room_InheritCollisionTracking(i);
    Instance_RefreshBBox(i);
    return i;
}

CInstance* CRoom::CreateInstanceLayer(float x, float y, CLayer* layer, int object) {
    if (!layer || Room_RefuseCreation(this)) return nullptr;
    auto* i = new CInstance(x, y, ++g_InstanceLastId, object);
    Room_CheckManagedCreation(i);
    // The depth follows the given layer, so the two agree from the start.
    i->depth = static_cast<float>(layer->depth);
    Room_LinkNew(this, i, true);
    Physics_CreateInstanceShapes(i, this);
    Layer_AddInstanceElement(this, layer, i, 0);
    Room_InheritCollisionTracking(i);
    Instance_RefreshBBox(i);
    return i;
}

// Takes in an instance that already exists: it keeps its id and no physics shapes are made for it.
void CRoom::AddInstance(CInstance* i) {
    if (!i) return;
    Room_LinkNew(this, i, false);
    Layer_AddInstance(this, i);
    Room_InheritCollisionTracking(i);
    Instance_RefreshBBox(i);
}

// ---------------------------------------------------------------------------------------------

void CRoom::RemoveInstance(CInstance* i, bool leaveLayer, bool leaveLayerAgain, bool checkMembership) {
    if (!i) return;
    CInstanceList& list = ListOf(i);
    // With the check on, an instance missing from the list its flag names is left as it is, layer
    // and id map included.
    if (checkMembership && !list.Contains(i)) return;
    // Either flag takes it off its layer, but with the collector in use only leaveLayer also
    // unpins it below.
    if (leaveLayer || leaveLayerAgain) Layer_RemoveInstance(this, i);
    Instance_RemoveFromIdMap(i);
    if (GC_ManagesInstances()) {
        i->UnlinkFromObject();
        if (i->m_pPhysicsObject) Physics_InstanceGone(i);
        if (leaveLayer) GC_UnpinObject(i);
        list.Remove(i);
    } else {
        list.Remove(i);
        // The instance is gone after this, so the caller must not use its pointer again.
        delete i;
    }
}

// Takes the instance out of the room but neither deletes nor unpins it, so a carried one lives on
// for the next room.
void CRoom::DeleteInstance(CInstance* i, bool leaveLayer) {
    if (!i) return;
    // The instance keeps its object link (a carried instance is put back into its lists later).
    CInstanceList& list = ListOf(i);
    if (!list.Contains(i)) return;
    // Exempt instances keep their layer element even when the caller asks to leave the layer.
    if (leaveLayer && !(i->m_instanceFlags & kInstanceExempt)) Layer_RemoveInstance(this, i);
    Instance_RemoveFromIdMap(i);
    list.Remove(i);
}

// Looks in both lists by membership, not by flag. The layer and the id map are left untouched, and
// without the collector the instance stays allocated.
void CRoom::RemoveDeactivated(CInstance* i) {
    if (!i) return;
    if (deactivated.Contains(i))
        deactivated.Remove(i);
    else if (active.Contains(i))
        active.Remove(i);
    else
        return;
    if (GC_ManagesInstances()) UnpinLeaving(i);
}

void CRoom::DeleteActiveInstances(bool keepExempt) {
    CInstance* next = nullptr;
    for (CInstance* i = active.first; i; i = next) {
        // Read before the release, because unlinking changes the instance and dropping it may
        // delete it.
        next = i->m_pNext;
        if (keepExempt && (i->m_instanceFlags & kInstanceExempt)) continue;
        Room_ReleaseInstance(this, i, true);
        active.Remove(i);
        Room_DropInstance(i);
    }
}

void CRoom::DeleteDeactivatedInstances(bool keepExempt) {
    CInstance* next = nullptr;
    for (CInstance* i = deactivated.first; i; i = next) {
        next = i->m_pNext;
        if (keepExempt && (i->m_instanceFlags & kInstanceExempt)) continue;
        Room_ReleaseInstance(this, i, true);
        deactivated.Remove(i);
        Room_DropInstance(i);
    }
}

void CRoom::DeleteManagedInstances() {
    CInstance* next = nullptr;
    for (CInstance* i = active.first; i; i = next) {
        next = i->m_pNext;
        if (!(i->m_instanceFlags & kInstanceManaged)) continue;
        i->m_instanceFlags &= ~kInstancePersistent;
        Room_ReleaseInstance(this, i, true);
        active.Remove(i);
        Room_DropInstance(i);
    }
}

// Brings the lists in line with the deactivated flags, which can change while the lists are being
// walked elsewhere. Instances the first loop appends to the active list are met again by the
// second, which skips them because their flag is clear.
void CRoom::RelinkDeactivated() {
    // 1. Activated: to the end of the active list, back into the object's lists; the layer
    // element moves to the front so that it leads the layer again.
    CInstance* next = nullptr;
    for (CInstance* i = deactivated.first; i; i = next) {
        // Fetched first, as Append puts the instance at the end of the other list and its m_pNext
        // no longer leads on through this one.
        next = i->m_pNext;
        if (i->m_instanceFlags & kInstanceDeactivated) continue;
        deactivated.Remove(i);
        active.Append(i);
        i->m_instanceFlags &= ~kInstanceInDeactivatedList;
        if (i->m_pObject) Object_AddInstance(i->m_pObject, i);
        Layer_RelinkInstanceElement(this, i);
        Layer_UpdateUIInstance(this, i);
    }
    // 2. Deactivated: to the end of the deactivated list; the element to the end of its layer.
    for (CInstance* i = active.first; i; i = next) {
        next = i->m_pNext;
        if (!(i->m_instanceFlags & kInstanceDeactivated)) continue;
        active.Remove(i);
        deactivated.Append(i);
        // An object's lists hold its activated instances only, so this is the counterpart of
        // Object_AddInstance above.
        if (i->m_pObject) Object_RemoveInstance(i->m_pObject, i);
        i->m_instanceFlags |= kInstanceInDeactivatedList;
        Layer_RelinkInstanceElement(this, i);
        Layer_UpdateUIInstance(this, i);
    }
}

void CRoom::ReapDestroyed(bool includeNextFrame) {
    // 1.-2. Deferred destroys of managed instances (rollback play): one pass over both lists.
    if (g_RoomDeferredDestroyCount > 0) {
        // The comparison below is strict. At rollback frame 100 the limit is 101 and destroys up
        // to frame 100 are done; with a confirmed frame of 95 only those up to 94 are.
        const std::int64_t limit = includeNextFrame ? Run_GetRollbackFrame() + 1 : Run_GetConfirmedFrame();
        for (CInstanceList* list : {&active, &deactivated}) {
            CInstance* next = nullptr;
            for (CInstance* i = list->first; i; i = next) {
                next = i->m_pNext;
                if (!(i->m_instanceFlags & kInstanceDeferredDestroy) || i->m_rollbackFrame >= limit) continue;
                // Cleared before the events run, so that the same destroy is not performed twice.
                i->m_instanceFlags &= ~kInstanceDeferredDestroy;
                if (i->m_instanceFlags & kInstanceDeferredRunsDestroy) {
                    Event_Perform(i, i, EVENT_DESTROY, 0);
                }
                Event_Perform(i, i, EVENT_CLEANUP, 0);
                // This is the flag step 4 looks for; up to here the instance is still linked, so
                // its events can find it in the room.
                i->m_instanceFlags |= kInstanceDestroyed;
                Instance_CountDestroyed(i);
                // Tested again because the events just run may have changed the count, which must
                // not drop below zero here.
                if (g_RoomDeferredDestroyCount > 0) --g_RoomDeferredDestroyCount;
            }
        }
    }
    // The total decides the rest of the call: at zero the lists are not walked, and above 250 the
    // spatial index is also rebuilt, so 251 reaps do it and 250 do not.
    g_RoomReapCount += g_InstanceDestroyedCount;
    g_InstanceDestroyedCount = 0;
    g_InstanceReapDeactivated = g_InstanceReapActive = false;
    if (g_RoomReapCount <= 0) {
        g_RoomReapCount = 0;
        return;
    }
    // 3. A rebuild of the spatial index after many reaps
    const bool rebuild = g_RoomReapCount > 250;
    // 4. Destroyed instances released from both lists
    for (CInstanceList* list : {&active, &deactivated}) {
        CInstance* next = nullptr;
        for (CInstance* i = list->first; i; i = next) {
            next = i->m_pNext;
            // Either list can hold destroyed instances, since deactivated ones can be destroyed as
            // well.
            if (!(i->m_instanceFlags & kInstanceDestroyed)) continue;
            Room_ReleaseInstance(this, i, true);
            list->Remove(i);
            Room_DropInstance(i);
        }
    }
    // 5. The spatial index rebuilt when due
    if (rebuild) RTree_RebuildAll(false);
    g_RoomReapCount = 0;
}

void CRoom::Clear() {
    CRoom* previous = Run_Room;
    // Clean Up code runs with this room as the one in play; the previous one is put back at the
    // end.
    Run_Room = this;
    // Makes the create methods refuse new instances while the events below run.
    beingCleared = true;
    // 1. Clean Up for the room's own live instances
    CInstance* next = nullptr;
    for (CInstance* i = active.first; i; i = next) {
        next = i->m_pNext;
        // Persistent and exempt instances get no Clean Up here, as leaving this room does not end
        // them.
        if (i->m_instanceFlags & (kInstanceDestroyed | kInstanceDeactivated | kInstancePersistent | kInstanceExempt))
            continue;
        i->m_instanceFlags |= kInstanceDestroying;
        Event_Perform(i, i, EVENT_CLEANUP, 0);
    }
    for (CInstance* i = deactivated.first; i; i = next) {
        next = i->m_pNext;
        // Does not test for the deactivated flag as the first loop does, since instances on this
        // list normally carry it.
        if (i->m_instanceFlags & (kInstanceDestroyed | kInstancePersistent | kInstanceExempt)) continue;
        i->m_instanceFlags |= kInstanceDestroying;
        Event_Perform(i, i, EVENT_CLEANUP, 0);
    }
    // 2. Carried instances taken off the room
    // Carried instances stay pinned and keep their object link: the next room takes them in.
    for (CInstance* c : g_RunCarried) DeleteInstance(c, true);
    // 3. The room reset, its physics world freed
    beingCleared = false;
    // Comes after the carried instances have been taken off the lists, because Reset releases
    // whatever it still finds there. The physics world goes last, once no instance needs it.
    Reset();
    delete physicsWorld;
    physicsWorld = nullptr;
    // If this room was itself the one in play, no room is in play afterwards.
    Run_Room = previous == this ? nullptr : previous;
}

// Performs only the event that Clear leaves out for persistent instances; nothing is flagged or
// removed.
void CRoom::PerformCleanUpPersistent() {
    CInstance* next = nullptr;
    for (CInstance* i = active.first; i; i = next) {
        next = i->m_pNext;
        if (i->m_instanceFlags & kInstancePersistent) Event_Perform(i, i, EVENT_CLEANUP, 0);
    }
}

void CRoom::BeginStep() {
    // Read once for the whole step. It can be zero, so each division by it below is guarded.
    const double fps = FrameTimer_GetFPS(&g_MainFrameTimer);
    for (CLayer* l = layers.first; l; l = l->next) {
        l->xoffset += l->hspeed;
        l->yoffset += l->vspeed;
        if (!l->holdsOtherElements) continue; // instance elements only: nothing to animate
        for (CLayerElement* e = l->first; e; e = e->next) {
            if (e->kind == kLayerElementBackground) {
                auto* b = static_cast<CLayerBackgroundElement*>(e)->data;
                if (!b) continue;
                // Type 1 counts frames per step, any other type frames per second: a speed of 15
                // at 60 steps a second adds 0.25.
                if (b->speedType == 1)
                    b->imageIndex += b->imageSpeed;
                else if (fps != 0)
                    b->imageIndex += static_cast<float>(b->imageSpeed / fps);
                const int frames = Sprite_GetElementFrameCount(b->sprite);
                // Wraps by one animation length and keeps the fraction: with 8 frames, 8.5 becomes
                // 0.5 and -0.25 becomes 7.75.
                if (b->imageIndex >= frames)
                    b->imageIndex -= static_cast<float>(frames);
                else if (b->imageIndex < 0)
                    b->imageIndex += static_cast<float>(frames);
            } else if (e->kind == kLayerElementSprite) {
                auto* s = static_cast<CLayerSpriteElement*>(e);
                bool perFrame = false;
                const float playback = Sprite_GetPlaybackSpeed(s->sprite, &perFrame);
                // Brings both kinds of playback speed to frames per step: 30 per second at 60
                // steps a second gives 0.5, while a per-frame speed is used as it is.
                const float perStep = perFrame ? playback : (fps != 0 ? static_cast<float>(playback / fps) : 0.0f);
                if (CSequence* sequence = Sprite_GetFrameSequence(s->sprite)) {
                    // Frames timed by the sprite's sequence: the head moves by the loop mode (the
                    // frame rate factor is its direction, which ping-pong turns), the shown frame is
                    // the key at the head, and the message keys the move crossed are broadcast
                    // after the step.
                    const float before = s->framePosition;
                    int frame = -1;
                    s->framePosition += perStep * s->frameRateFactor * s->imageSpeed;
                    const SpriteMessageSource source{s->id, fps, s->imageSpeed};
                    SpriteSequence_MoveHead(sequence, before, &s->framePosition, &s->frameRateFactor, &frame, &source);
                    // With a sequence the image index is only a result; the position that carries
                    // on from step to step is framePosition.
                    s->imageIndex = static_cast<float>(frame);
                } else if (fps != 0 && Sprite_Exists(s->sprite)) {
                    s->imageIndex += perStep * s->imageSpeed;
                    const int frames = Sprite_GetElementFrameCount(s->sprite);
                    if (s->imageIndex >= frames)
                        s->imageIndex -= static_cast<float>(frames);
                    else if (s->imageIndex < 0)
                        s->imageIndex += static_cast<float>(frames);
                }
            } else if (e->kind == kLayerElementTilemap) {
                auto* t = static_cast<CLayerTilemapElement*>(e);
                int frames = 0;
                std::int64_t frameMicros = 0;
                if (fps != 0 && Tileset_GetAnimation(t->tileset, &frames, &frameMicros) && frames > 0 &&
                    frameMicros > 0) {
                    // The frame length is in microseconds: 100000 is ten frames a second, so at 60
                    // steps a second each step adds about 0.167.
                    t->frame += static_cast<float>(1000000.0 / static_cast<double>(frameMicros) / fps);
                    // Uses the remainder, so even a step longer than the whole animation ends up
                    // below the frame count.
                    t->frame = std::fmod(t->frame, static_cast<float>(frames));
                }
            } else if (e->kind == kLayerElementInstance && l->kind == kLayerKindOrdinary) {
                // Deactivated instance elements sit at the end: the walk of this layer ends here.
                CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
                if (i && (i->m_instanceFlags & kInstanceDeactivated)) break;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The room side of the instance code.

CInstanceList* Room_ActiveList(CRoom* room) {
    // These functions accept a null room, so instance code can call them when no room is in play.
    return room ? &room->active : nullptr;
}
CInstanceList* Room_DeactivatedList(CRoom* room) {
    return room ? &room->deactivated : nullptr;
}
bool Room_IsPersistent(CRoom* room) {
    return room && room->persistent;
}
CInstance* Room_CreateInstanceDepth(CRoom* room, float x, float y, int depth, int objectIndex) {
    return room ? room->CreateInstanceDepth(x, y, depth, objectIndex) : nullptr;
}
CInstance* Room_CreateInstanceLayer(CRoom* room, float x, float y, CLayer* layer, int objectIndex) {
    return room ? room->CreateInstanceLayer(x, y, layer, objectIndex) : nullptr;
}
void Room_AddInstance(CRoom* room, CInstance* instance) {
    if (room) room->AddInstance(instance);
}
// Null when no room is in play; while a room is being cleared it is that room.
CRoom* Room_InPlay() {
    return Run_Room;
}
