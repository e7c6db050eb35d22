// The room side of the frame step and the room switch: the reaping and relinking after each
// stage, the begin-step work, the creation list and codes of a room starting, its cameras, and a
// room's end. The runner's services table (Files/Run/Run_Services.h) starts with these.
#pragma once

class CInstance;
class CRoom;
struct CLayerElement;

void Room_ReapDestroyed(CRoom* room, bool roomEnd);
void Room_BeginStep(CRoom* room);
void Room_RelinkDeactivated(CRoom* room);
void Room_RemoveDeactivated(CRoom* room, CInstance* instance);
// Takes a layer element marked for removal off its layer (and the layer with it when it empties).
void Room_RemoveMarkedElement(CRoom* room, CLayerElement* element);
// Clears the element's pending-removal mark.
void Room_ClearElementRemovalFlag(CLayerElement* element);
// A new room in play, built from the room asset.
CRoom* Room_CreateFromAsset(int index);
// Clears the room (Clean Up events) and deletes it.
void Room_ClearAndDelete(CRoom* room);
void Room_PerformCleanUpPersistent(CRoom* room);
void Room_DeleteInstance(CRoom* room, CInstance* instance);
void Room_SetStarted(CRoom* room);
// The ids of the room's instances in creation order, until the list is freed.
int Room_CreationCount(CRoom* room);
int Room_CreationId(CRoom* room, int position);
void Room_FreeCreationList(CRoom* room);
// The room's creation code, with a fresh struct as self and other (context -1, -2, -1).
void Room_RunCreationCode(CRoom* room);
// Places a carried instance in the room starting, on the named layer when it had one.
void Room_RelinkCarried(CRoom* room, CInstance* instance, void* layer);
// The layer a carried instance is placed on again by name; null when none or not by name.
const char* Room_CarriedLayerName(CInstance* instance);
// The cameras at a room's end (a persistent room's views keep theirs) and at a room's start.
void Room_CamerasRoomEnd(CRoom* room);
void Room_CamerasRoomStart();
// An instance's pre-create and creation codes, under its object's event context.
void Room_RunPreCreateCode(CInstance* instance);
void Room_RunInstanceCreationCode(CInstance* instance);
