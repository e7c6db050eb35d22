// Least bodies of what instances, objects and events have not built yet (see Platform/Least.h):
// time sources, timelines, paths, the spatial index and the resource
// registrars. The object table, the event dispatch, the per-event lists and the instance id table
// are built (Object_Main, Object_Event, Object_Lists, Instance).
#include "Files/Object/Object_Services.h"

#include "Files/Function/Function_Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/Least.h"

QF_LEAST void Room_ResetGlobals() {}
QF_LEAST void Event_TimelinePass() {}
QF_LEAST void TimeSource_UpdateAll() {}
QF_LEAST void TimeSource_Init() {}
QF_LEAST void TimeSource_Shutdown() {}
QF_LEAST void TimeSource_FreeTable() {}
QF_LEAST void TimeLine_InitTable() {}
QF_LEAST void TimeLine_FreeAll() {}
QF_LEAST void TimeLine_FreeAll2() {}
QF_LEAST void MotionGrid_FreeAll() {}
QF_LEAST int TimeLine_PrepareAll() {
    return 1;
}
QF_LEAST void Runner_InitOsInfo() {}
// The resource registrar is not built yet: only the sprite family is registered.
QF_LEAST void Resource_Register() {
    Function_SpriteResource_Register();
}
QF_LEAST void TimeSource_Register() {}
QF_LEAST const char* TimeLine_GetName(int) {
    return "<undefined>";
}
QF_LEAST const char* Asset_GetName(int, int) {
    return "<undefined>";
}
QF_LEAST void TimeSource_AdvanceRoots(std::int64_t) {}
QF_LEAST bool TimeLine_Prepare() {
    return true;
}
QF_LEAST bool TimeLine_GetMoment(int, int, CEvent**, int*, int*) {
    return false;
}

QF_LEAST void TimeSource_DestroyInternalRoot() {}
