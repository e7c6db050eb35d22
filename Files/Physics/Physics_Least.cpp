// Least bodies of physics, which is not built yet (see Platform/Least.h): nothing is
// created or kept, queries find nothing, preparation steps succeed.
#include "Files/Physics/Physics_Services.h"

#include "Platform/Least.h"

QF_LEAST void Function_Physics_Register() {}
// No physics world is ever made while the subsystem is missing, so there is nothing to step or free.
QF_LEAST void PhysicsWorld_Step(void*, int, bool) {}
QF_LEAST void PhysicsObject_Destroy(void*) {}
QF_LEAST void Physics_FreeInstanceBody(CInstance*) {}
QF_LEAST void Physics_RecreateInstanceBody(CInstance*, CRoom*) {}
