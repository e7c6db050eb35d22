// Least bodies of the physics parts not built yet (see Platform/Least.h): the room switch
// leaves bodies where they are.
#include "Files/Physics/Physics_Services.h"

#include "Platform/Least.h"

QF_LEAST void Physics_FreeInstanceBody(CInstance*) {}
QF_LEAST void Physics_RecreateInstanceBody(CInstance*, CRoom*) {}
