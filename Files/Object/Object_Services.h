// Services of instances, objects, events, rooms, time sources and cameras that the runner shell and the script runtime
// call.
#pragma once

#include <cstdint>

class CRoom;
class CInstance;
class CObject;
struct YYRoom;
struct RValue;

CRoom* Room_Current();
YYRoom* Room_Get(int index);
int Room_Count();
int Room_GetFirst();
int Room_GetLast();
int Room_GetNext(int index);
int Room_GetPrevious(int index);
bool Room_Exists(int index);
const char* Room_GetName(int index);
void Room_FreeAssets();
void Room_FreeAll();
// The map that `event_data` reads while an event that carries one runs (gestures), else -1.
extern std::int32_t g_EventDataMap;
void Event_PerformAll(int eventType, int eventNumber);
bool Event_Perform(CInstance* instance, CInstance* other, int eventType, int subtype);
void Event_StepPass(int kind);
void Event_TimelinePass();
void Event_AlarmPass();
void Event_OutsidePass();
void Event_AsyncPass();
void Event_CollisionPass();
void TimeSource_UpdateAll();
void TimeSource_Init();
void TimeSource_Shutdown();
void TimeSource_FreeTable();
// The global and frame roots advance by each frame's microseconds.
void TimeSource_AdvanceRoots(std::int64_t micros);
void ObjectLists_Build();
void ObjectLists_Free();
void Path_FreeAll();
void Path_FreeAll2();
// Forgets the path table without freeing it (start-up).
void Path_ForgetTable();
void TimeLine_InitTable();
void TimeLine_FreeAll();
void TimeLine_FreeAll2();
void Object_InitTable();
void Object_FreeAll();
void MotionGrid_FreeAll();
int TimeLine_PrepareAll();
// Prepares the timelines; false fails PrepareGame.
bool TimeLine_Prepare();
void Variable_BuiltIn_Init();
void Runner_InitOsInfo();
void Function_Game_Register();
void Resource_Register();
void TimeSource_Register();
bool Object_Exists(int objectIndex);
const char* Object_GetName(int objectIndex);
const char* TimeLine_GetName(int index);
const char* Asset_GetName(int index, int assetKind);
void RTree_ResetAll();
void RTree_RebuildAll(bool reRegister);
// Set once a query has made every object a collision target (all instances are tracked in the
// spatial index); cleared when a room is reset.
extern bool Collision_AllTracked;
void RTree_FlushDirty();
void Instance_RefreshBBox(CInstance* instance);
void Instance_MarkBBoxDirty(CInstance* instance);
void Instance_AddToIdMap(CInstance* instance);
void RTree_RemoveInstance(CInstance* instance);

// The motion of one step (previous position, animation, friction, path, move) is in
// Files/Motion/Motion_Step.h.
// The game's end takes the internal root off the time-source tree.
void TimeSource_DestroyInternalRoot();
