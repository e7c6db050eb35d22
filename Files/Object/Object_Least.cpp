// Least bodies of what instances, objects and events have not built yet (see Platform/Least.h):
// time sources, timelines, paths, the spatial index and the resource
// registrars. The object table, the event dispatch, the per-event lists and the instance id table
// are built (Object_Main, Object_Event, Object_Lists, Instance).
#include "Files/Object/Object_Services.h"

#include "Files/Function/Function_Instance.h"
#include "Files/Object/Object_Class.h"
#include "Platform/Least.h"

QF_LEAST void Room_ResetGlobals() {}
