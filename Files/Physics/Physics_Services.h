// Services of the physics that the runner shell and the script runtime call. Least bodies
// (Physics_Least.cpp) until this subsystem is built: see Platform/Least.h.
#pragma once

class CInstance;
class CRoom;

void Function_Physics_Register();

// A room's physics world: made from a room asset's physics fields, copied for the room in play
// and destroyed with it. Bodies, fixtures and the simulation belong to the physics subsystem; the
// world keeps what the rooms give it.
class CPhysicsWorld {
public:
    // Scale in metres per pixel; the game speed steps the world once per frame.
    CPhysicsWorld(float pixelsToMetres, int gameSpeed) : scale(pixelsToMetres), speed(gameSpeed) {}
    void SetGravity(float x, float y) {
        gravityX = x;
        gravityY = y;
    }
    float scale;
    int speed;
    float gravityX = 0, gravityY = 0;
};
// Steps the room's physics world: with a speed above 0 and the any-path flag set, first the paths
// of the instances that have one (End Of Path on those whose path ended), then the world and its
// contact events.
void PhysicsWorld_Step(void* world, int gameSpeed, bool anyPath);
// Removes an instance's physics body from its world and frees it.
void PhysicsObject_Destroy(void* body);
// The room switch: an instance's body goes when its room ends and is made again in the room
// it starts in.
void Physics_FreeInstanceBody(CInstance* instance);
void Physics_RecreateInstanceBody(CInstance* instance, CRoom* room);
