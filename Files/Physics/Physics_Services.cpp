// Minimal bodies: this subsystem is not built yet. Each does the least its callers need:
// nothing is created or kept, queries find nothing, preparation steps succeed. They are weak
// so that the real code, once linked in, takes their place.
#include "Files/Physics/Physics_Services.h"

__attribute__((weak)) void Function_Physics_Register() {}
// No physics world is ever made while the subsystem is missing, so there is nothing to step or free.
__attribute__((weak)) void PhysicsWorld_Step(void*, int, bool) {}
__attribute__((weak)) void PhysicsObject_Destroy(void*) {}
