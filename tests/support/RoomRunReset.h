// What a test that runs built rooms through the frame loop sets before it starts and frees after it
// ends, so that the next test finds no room, instance, object or request left over.
#pragma once

#include "Files/Object/Instance.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Event_Passes.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Win32/QuillfenM.h"

namespace test_support {

inline void RoomRun_Prepare() {
    Object_FreeAll(); // a table left by another test would take the objects' places
    g_RunServices = RunServices_Defaults();
    g_PendingRoom = kRoomNone;
    g_RoomBuiltSinceStart = false;
    g_Running = true;
}

inline void RoomRun_Reset() {
    if (Run_Room) Run_RoomEnd(false);
    Room_FreeAll();
    Run_FreeCarriedLists();
    Run_ClearInstanceLists();
    Instance_ActivatedClear();
    Http_FreeAllRequests();
    Object_FreeAll();
    ObjectLists_Free();
    Instance_ClearIdMap();
    g_PendingRoom = kRoomNone;
    g_RunRoomIndex = -1;
    g_Running = false;
    g_RoomBuiltSinceStart = false;
}

} // namespace test_support
