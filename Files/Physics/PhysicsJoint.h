// Joint wrappers and their table (physics area only).
#pragma once

#include "Files/Physics/Physics_Library.h"

// What scripts hold of a library joint; joint is null once the library joint is gone.
struct CPhysicsJoint {
    CPhysicsWorld* world = nullptr;
    b2Joint* joint = nullptr;
    int id = 0;
    bool rope = false; // a distance joint standing in for a rope: no rest length, a maximum
    float frequency = 0, dampingRatio = 0;
};

CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def);
CPhysicsJoint* PhysicsJoint_Find(int id);
CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint);
// Destroys the joint (gears over it first) and forgets its id: false for an unknown id.
bool PhysicsJoint_Delete(int id);
// Every joint of a body that is about to be destroyed, through its wrapper.
void PhysicsJoint_DeleteBodyJoints(CPhysicsWorld* world, b2Body* body);
// The wrappers of a world being deleted (its library joints go with it).
void PhysicsJoint_ForgetWorld(const CPhysicsWorld* world);
// A spring's frequency (Hz) and damping ratio, turned into the library's stiffness and damping.
void PhysicsJoint_SetSpring(CPhysicsJoint* joint, float frequency, float dampingRatio);
void PhysicsJoint_EnableMotor(CPhysicsJoint* joint, bool on);
float PhysicsJoint_GetValue(const CPhysicsJoint* joint, int kind);
void PhysicsJoint_SetValue(CPhysicsJoint* joint, int kind, float value);
