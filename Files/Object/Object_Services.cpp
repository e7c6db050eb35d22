// Minimal bodies of what this subsystem has not built yet (the object table, the event dispatch,
// the per-event lists and the instance id table live in Object_Main, Object_Event, Object_Lists and
// Instance). Each does the least its callers need:
// nothing is created or kept, queries find nothing, preparation steps succeed. They are weak
// so that the real code, once linked in, takes their place.
#include "Files/Object/Object_Services.h"

#include "Files/Function/Function_Instance.h"

__attribute__((weak)) void Room_ResetGlobals() {}
__attribute__((weak)) void Event_TimelinePass() {}
__attribute__((weak)) void Event_CollisionPass() {}
__attribute__((weak)) void TimeSource_UpdateAll() {}
__attribute__((weak)) void TimeSource_Init() {}
__attribute__((weak)) void TimeSource_Shutdown() {}
__attribute__((weak)) void TimeSource_FreeTable() {}
__attribute__((weak)) void Background_FreeAll() {}
__attribute__((weak)) void Path_FreeAll() {}
__attribute__((weak)) void Path_FreeAll2() {}
__attribute__((weak)) void TimeLine_InitTable() {}
__attribute__((weak)) void TimeLine_FreeAll() {}
__attribute__((weak)) void TimeLine_FreeAll2() {}
__attribute__((weak)) void MotionGrid_FreeAll() {}
__attribute__((weak)) int TimeLine_PrepareAll() {
    return 1;
}
__attribute__((weak)) void Tileset_InitTextures() {}
__attribute__((weak)) void Variable_BuiltIn_Init() {}
__attribute__((weak)) void Runner_InitOsInfo() {}
// Of the game registrar only the instance built-ins are built so far.
__attribute__((weak)) void Function_Game_Register() {
    Function_Instance_Register();
}
__attribute__((weak)) void Resource_Register() {}
__attribute__((weak)) void TimeSource_Register() {}
__attribute__((weak)) const char* TimeLine_GetName(int) {
    return "<undefined>";
}
__attribute__((weak)) const char* Asset_GetName(int, int) {
    return "<undefined>";
}
__attribute__((weak)) void RTree_ResetAll() {}
__attribute__((weak)) void RTree_RebuildAll(bool) {}
__attribute__((weak)) void RTree_FlushDirty() {}
__attribute__((weak)) void Instance_RefreshBBox(CInstance*) {}
__attribute__((weak)) void Instance_MarkBBoxDirty(CInstance*) {}
__attribute__((weak)) void RTree_RemoveInstance(CInstance*) {}

bool Collision_AllTracked = false;
