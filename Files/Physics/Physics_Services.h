// Services of the physics that the runner shell, the rooms and the script runtime call. The
// simulation runs on Box2D; none of its types appear here, so that the areas that include this
// header do not depend on the library's headers (Physics_Library.h is the physics area's own).
#pragma once

#include <cstdint>

class CInstance;
class CRoom;
struct PhysicsWorldState;
struct CPhysicsObject;

void Function_Physics_Register();

// A room's physics world: the library world and what the runner keeps around it. Room
// definitions keep one as a template; a room in play gets its own copy, destroyed with it.
class CPhysicsWorld {
public:
    // Scale in metres per pixel; the update speed is the number of simulation steps a second.
    // The library world starts with gravity (0, 10).
    CPhysicsWorld(float pixelsToMetres, int updateSpeed);
    // The template's update speed, iterations, scale and gravity; not its pause, categories or
    // anything that lives in it.
    CPhysicsWorld(const CPhysicsWorld& templateWorld);
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;
    ~CPhysicsWorld();
    // Gravity in metres per second squared, unscaled. Anything but (0, 0) wakes every dynamic body.
    void SetGravity(float x, float y);

    float scale;
    int speed;           // update speed
    int iterations = 10; // velocity and position iterations of every library step
    bool paused = false;
    float gravityX = 0, gravityY = 10; // what the library world was last given
    PhysicsWorldState* state;
};

// The library steps one frame of the world takes at that update speed and frame rate: every
// step but the last lasts 1 / updateSpeed, the last covers the remaining fraction. At most
// maxSteps are written to out; the count of steps the frame wants is returned.
int PhysicsWorld_SubSteps(int updateSpeed, int fps, float* out, int maxSteps);
// The most library steps one frame takes; a faster update speed is reported once and capped.
constexpr int kPhysicsMaxSubSteps = 240;

// Steps the current room's physics world (world is its CPhysicsWorld): with a frame rate above 0,
// first the paths of the room's instances (when anyPath), then, unless paused, the simulation,
// the write-back of bodies into instances and the collision events gathered.
void PhysicsWorld_Step(void* world, int fps, bool anyPath);

// Removes an instance's physics body (a CPhysicsObject) from its world and frees it.
void PhysicsObject_Destroy(void* body);
// The room switch: an instance's body goes when its room ends and is made again, from its
// object, in the room it starts in (or returns to).
void Physics_FreeInstanceBody(CInstance* instance);
void Physics_RecreateInstanceBody(CInstance* instance, CRoom* room);
// A new instance of an object with physics gets the body its object describes (shape, points and
// material, scaled by the instance's image scale) in the room's world.
void Physics_CreateInstanceShapes(CInstance* instance, CRoom* room);
// An instance being deleted: its body leaves the world first.
void Physics_InstanceGone(CInstance* instance);

// The library's own consistency checks cannot run here (a failed one aborts the process), so
// every one that script input could reach is checked before the call; with reporting on
// (physics_debug), a refused value is reported with the text of the check it would have failed.
void Physics_SetCheckReporting(bool on);
void Physics_ReportLibraryCheck(bool condition, const wchar_t* text);

// ---------------------------------------------------------------------------------------------
// Fixture definitions: described once by id, bound to as many instances as scripts like. Lengths
// are in metres. Shape kinds as the library numbers them.
enum PhysicsShapeKind : int { kPhysicsCircle = 0, kPhysicsEdge = 1, kPhysicsPolygon = 2, kPhysicsChain = 3 };
constexpr int kPhysicsMaxPolygonPoints = 32;
struct CPhysicsFixture;

int PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int id);
bool PhysicsFixture_Delete(int id);
// Every definition goes (the end of the program).
void PhysicsFixture_DeleteAll();
void PhysicsFixture_SetCircleShape(CPhysicsFixture* f, float radius);
void PhysicsFixture_SetBoxShape(CPhysicsFixture* f, float halfWidth, float halfHeight);
void PhysicsFixture_SetEdgeShape(CPhysicsFixture* f, float x1, float y1, float x2, float y2);
void PhysicsFixture_SetPolygonShape(CPhysicsFixture* f);
void PhysicsFixture_SetChainShape(CPhysicsFixture* f, bool closed);
bool PhysicsFixture_AddPoint(CPhysicsFixture* f, float x, float y);
void PhysicsFixture_SetDensity(CPhysicsFixture* f, float density);
void PhysicsFixture_SetFriction(CPhysicsFixture* f, float friction);
void PhysicsFixture_SetRestitution(CPhysicsFixture* f, float restitution);
void PhysicsFixture_SetCollisionGroup(CPhysicsFixture* f, std::int32_t group);
void PhysicsFixture_SetSensor(CPhysicsFixture* f, bool sensor);
void PhysicsFixture_SetLinearDamping(CPhysicsFixture* f, float damping);
void PhysicsFixture_SetAngularDamping(CPhysicsFixture* f, float damping);
void PhysicsFixture_SetAwake(CPhysicsFixture* f, bool awake);
void PhysicsFixture_SetKinematic(CPhysicsFixture* f);

// What scripts and tests read back of a definition.
struct PhysicsFixtureInfo {
    int id = 0;
    int shape = -1; // a PhysicsShapeKind, -1 without a shape
    int pointCount = 0, pointCapacity = 0;
    std::int16_t group = 0;
    float density = 0, friction = 0, restitution = 0;
};
PhysicsFixtureInfo PhysicsFixture_Info(const CPhysicsFixture* f);

// ---------------------------------------------------------------------------------------------
// Bodies. Binding a definition to an instance makes its body (or adds a fixture to it) in the
// current room's world; the result is the body's fixture id, -1 when refused.
int PhysicsWorld_CreateBody(CPhysicsFixture* f, CInstance* instance, float xOffset, float yOffset, bool offsetMode);
// Every instance the target selects (instance id, object index or special target) gets the
// definition; the last fixture id, -1 when nothing was selected.
int PhysicsFixture_Bind(CInstance* self, int fixtureId, int target, float xOffset, float yOffset, bool offsetMode);
// Removes the fixture of that per-body id from the instance's body: false when it has none.
bool PhysicsObject_RemoveFixture(CInstance* instance, int fixtureId);
// Whether any shape of self's body, placed at (x, y) metres turned by angle radians, overlaps any
// shape of the other's body where it is.
bool PhysicsWorld_TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle);
// The nearest hit of the ray from (x1, y1) to (x2, y2), in pixels, on the instance's body, within
// maxFraction of its length: the library's unit normal and the fraction.
bool PhysicsObject_RayCast(const CInstance* instance, float x1, float y1, float x2, float y2, float maxFraction,
                           float* normalX, float* normalY, float* fraction);
// The world's category entry of an object, assigned on first use: -1 for none.
int PhysicsWorld_AssignCollisionCategory(CPhysicsWorld* world, int objectIndex);
// Category bits and mask of an entry (0, 0 for a free or invalid one).
void PhysicsWorld_CategoryBits(const CPhysicsWorld* world, int entry, std::uint32_t* bits, std::uint32_t* mask);

// Body state as the instance variables see it: positions in metres, angles in degrees of the
// body's own sense. A getter without a physics object returns false.
enum class PhysicsBodyValue {
    Rotation,
    PositionX,
    PositionY,
    AngularVelocity,
    LinearVelocityX,
    LinearVelocityY,
    SpeedX,
    SpeedY,
    AngularDamping,
    LinearDamping,
    Bullet,
    FixedRotation,
    Active,
    Mass,
    Inertia,
    ComX,
    ComY,
    Speed,
    Dynamic,
    Kinematic,
    Sleeping,
    PositionXPrevious,
    PositionYPrevious
};
bool PhysicsObject_Get(const CInstance* instance, PhysicsBodyValue which, double* out);
bool PhysicsObject_Set(CInstance* instance, PhysicsBodyValue which, double value);
// The contact variables of the collision event running on the instance: which is 0 the point
// count, 1 and 2 point index's x and y (pixels), 3 and 4 its normal. False: the variable reads
// undefined (no room or world, a negative index, which is reported, or no such point).
bool Physics_ReadContactVariable(const CInstance* instance, int which, int index, double* out);
int PhysicsWorld_GetCollisionPointCount(const CPhysicsWorld* world, const CInstance* instance);
bool PhysicsWorld_GetCollisionPoint(const CPhysicsWorld* world, const CInstance* instance, int index, float* x,
                                    float* y);
bool PhysicsWorld_GetCollisionNormal(const CPhysicsWorld* world, const CInstance* instance, int index, float* x,
                                     float* y);

// Body type as the library numbers it (0 static, 1 kinematic, 2 dynamic); -1 without a body.
int PhysicsObject_BodyType(const CInstance* instance);
