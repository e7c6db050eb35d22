// The room side of the frame step and the room switch: the room start and end, the reaping and
// relinking after each stage and the begin-step work reach the rooms in play through these.
#include "Files/Room/Room_Services.h"

#include "Files/Code/CodeTable.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Event_Passes.h"
#include "Files/Run/Run_Room.h"
#include "Files/Script/Script.h"

namespace {

// Runs a code unit on an instance under the given event context, restoring the context after.
void Room_RunCode(CInstance* self, CInstance* other, CCode* code, int object, int type, int subtype) {
    if (!code) return;
    struct Context {
        std::int32_t object, type, subtype;
        ~Context() {
            Event_CurrentObject = object;
            Event_CurrentType = type;
            Event_CurrentSubtype = subtype;
        }
    } saved{Event_CurrentObject, Event_CurrentType, Event_CurrentSubtype};
    Event_CurrentObject = object;
    Event_CurrentType = type;
    Event_CurrentSubtype = subtype;
    RValue result;
    result.InitUndefined();
    Code_RunReportingError(self, other, code, &result, 0);
    result.Release();
}

} // namespace

CRoom* Room_CreateFromAsset(int index) {
    CRoom* asset = Room_GetAsset(index);
    auto* room = new CRoom;
    room->BuildFromAsset(asset, false, true);
    return room;
}

// A carried instance goes to the head of the new room's list (each one in turn, so the carried
// instances end up in reverse order ahead of the room's own) and keeps its object link. A
// deactivated one goes to the head of the deactivated list instead, staying out of the passes.
void Room_RelinkCarried(CRoom* room, CInstance* i, void* layer) {
    if (!room || !i) return;
    i->m_instanceFlags |= kInstanceSkipRoomCreation;
    CInstanceList& list = (i->m_instanceFlags & kInstanceDeactivated) ? room->deactivated : room->active;
    list.Prepend(i);
    if (i->m_instanceFlags & kInstanceDeactivated) i->m_instanceFlags |= kInstanceInDeactivatedList;
    Instance_AddToIdMap(i);
    i->m_instanceFlags &= ~kInstanceHasElement;
    i->m_layerId = -1;
    if (layer)
        Layer_AddInstanceElement(room, static_cast<CLayer*>(layer), i, 0);
    else
        Layer_AddInstance(room, i);
}

const char* Room_CarriedLayerName(CInstance* i) {
    if (!i || !Run_Room) return nullptr;
    CLayer* layer = Layer_FindById(Run_Room, i->m_layerId);
    return (layer && !layer->dynamic) ? layer->name : nullptr;
}

void Room_ReapDestroyed(CRoom* r, bool roomEnd) {
    if (r) r->ReapDestroyed(roomEnd);
}
void Room_BeginStep(CRoom* r) {
    if (r) r->BeginStep();
}
void Room_RelinkDeactivated(CRoom* r) {
    if (r) r->RelinkDeactivated();
}
void Room_RemoveDeactivated(CRoom* r, CInstance* i) {
    if (r) r->RemoveDeactivated(i);
}
void Room_RemoveMarkedElement(CRoom* r, CLayerElement* e) {
    Layer_RemoveElementAndLayer(r, e, true, false, false);
}
void Room_ClearElementRemovalFlag(CLayerElement* e) {
    if (!e) return;
    e->kind &= ~kLayerElementPendingDestroy;
    Layer_NoteElementsChanged();
}
void Room_ClearAndDelete(CRoom* r) {
    if (!r) return;
    r->Clear();
    delete r;
}
void Room_PerformCleanUpPersistent(CRoom* r) {
    if (r) r->PerformCleanUpPersistent();
}
void Room_DeleteInstance(CRoom* r, CInstance* i) {
    if (r) r->DeleteInstance(i, false);
}
void Room_SetStarted(CRoom* r) {
    if (r) r->started = true;
}
int Room_CreationCount(CRoom* r) {
    return r ? static_cast<int>(r->creationOrder.size()) : 0;
}
int Room_CreationId(CRoom* r, int k) {
    return r ? r->creationOrder[k] : -1;
}
void Room_FreeCreationList(CRoom* r) {
    if (!r) return;
    r->creationOrder.clear();
    r->creationOrder.shrink_to_fit();
    r->hasCreationOrder = false;
}
void Room_RunCreationCode(CRoom* r) {
    if (!r || !r->creationCode) return;
    // A fresh struct is self and other of the room's creation code.
    RValue self;
    RValue_InitNewStruct(&self);
    auto* s = reinterpret_cast<CInstance*>(self.pObject);
    Room_RunCode(s, s, r->creationCode, -1, -2, -1);
    self.Release();
}
void Room_CamerasRoomEnd(CRoom* r) {
    // The cameras of a persistent room's views survive its end.
    if (r)
        for (CView* v : r->views)
            if (CCamera* c = v ? g_CameraManager.GetCamera(v->cameraId) : nullptr) c->keep = r->persistent;
    g_CameraManager.RoomEnd();
}
void Room_CamerasRoomStart() {
    g_CameraManager.RoomStart();
}
void Room_RunPreCreateCode(CInstance* i) {
    if (i) Room_RunCode(i, i, i->m_pPreCreateCode, i->m_objectIndex, EVENT_PRECREATE, 0);
}
void Room_RunInstanceCreationCode(CInstance* i) {
    if (i) Room_RunCode(i, i, i->m_pCreationCode, i->m_objectIndex, EVENT_CREATE, 0);
}
