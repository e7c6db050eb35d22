// Services of the physics that the runner shell and the script runtime call. Minimal bodies
// (Physics_Services.cpp) until this subsystem is built: see the comment there.
#pragma once

void Function_Physics_Register();
// Steps the room's physics world: with a speed above 0 and the any-path flag set, first the paths
// of the instances that have one (End Of Path on those whose path ended), then the world and its
// contact events.
void PhysicsWorld_Step(void* world, int gameSpeed, bool anyPath);
// Removes an instance's physics body from its world and frees it.
void PhysicsObject_Destroy(void* body);
