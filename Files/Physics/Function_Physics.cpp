// The physics built-ins: the world, fixture definitions and the calling instance's body. Lengths
// come in pixels and go to the world in metres (times its scale), angles in degrees.
#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/InstanceFlags.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Common.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"

#include <cmath>

namespace physics_builtins {

// Script-callable physics functions, each reading its arguments from an RValue array, checking
// that the room's world, the body, the fixture or the joint it needs is there, and then passing
// the work to Box2D or to the fixture, joint and world helpers. The state they share is the
// current room's world, whose scale turns pixels into metres; fixtures and joints are passed
// between calls as integer ids. A script normally creates the world first, then defines and binds
// fixtures, then pushes bodies or joins them. Missing objects are reported through Error_Report
// and the call gives up, while non-finite numbers are mostly dropped without a message.
// Function_Physics_Register at the end ties the script names to these functions.
constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kNoRoom = "No room is available to create a physics world for";
constexpr const char* kNoBody = "The instance does not have an associated physics representation";
constexpr const char* kNoFixture = "The physics fixture does not exist";

// The room's world for the world setters: N without a room, W without a world.
CPhysicsWorld* WorldForSetting() {
    if (!Run_Room) {
        Error_Report("%s", kNoRoom);
        return nullptr;
    }
    // Null is returned after the message too, so callers test the pointer and add no report of
    // their own.
    if (!Run_Room->physicsWorld) Error_Report("%s", kNoWorld);
    return Run_Room->physicsWorld;
}

// Looks up the id in argument 0, which is where the fixture setters expect it. The error is
// reported here, so a caller just skips its work on null.
CPhysicsFixture* FixtureArg(RValue* args) {
    CPhysicsFixture* f = PhysicsFixture_Find(Arg_GetInt32(args, 0));
    if (!f) Error_Report("%s", kNoFixture);
    return f;
}

// The fixture and the world whose scale turns the pixel arguments into metres.
CPhysicsFixture* FixtureAndScale(RValue* args, float* scale) {
    // The fixture is checked before the world, so when both are missing the fixture message is the
    // one shown. The scale is written only on success; callers must not use it after a null
    // return.
    CPhysicsFixture* f = FixtureArg(args);
    if (!f) return nullptr;
    CPhysicsWorld* w = Physics_CurrentWorld();
    if (!w) {
        Error_Report("%s", kNoWorld);
        return nullptr;
    }
    *scale = w->scale;
    return f;
}

// Self's body: I without one; with needWorld, then W without a world.
b2Body* SelfBody(CInstance* self, bool needWorld, float* scale = nullptr) {
    // A null self is treated like an instance without a body, so callers may pass self unchecked.
    // A non-null return also proves that self and its physics object exist, which FirstPiece and
    // F_TestOverlap rely on.
    CPhysicsObject* o = self ? self->m_pPhysicsObject : nullptr;
    if (!o || !o->body) {
        Error_Report("%s", kNoBody);
        return nullptr;
    }
    CPhysicsWorld* w = Physics_CurrentWorld();
    if (needWorld && !w) {
        Error_Report("%s", kNoWorld);
        return nullptr;
    }
    // The fallback of 1 can be reached only with needWorld false; otherwise a missing world has
    // already returned null.
    if (scale) *scale = w ? w->scale : 1;
    return o->body;
}

// False for NaN and for either infinity. Used ahead of Box2D calls because one such value in a
// body's state spreads to everything computed from it.
bool Finite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

QF_BUILTIN(F_WorldCreate) {
    if (!Run_Room) {
        Error_Report("%s", kNoRoom);
        return;
    }
    const float scale = Arg_GetFloat(args, 0);
    // A room that already has a world keeps it, with its bodies, joints and gravity; only the
    // scale and speed change. Sizes converted earlier are not converted again here, so a new scale
    // affects later calls: 50 pixels is 5 metres at scale 0.1 and 10 metres at 0.2.
    if (CPhysicsWorld* w = Run_Room->physicsWorld) {
        w->scale = scale;
        w->speed = g_RunSpeed;
    } else {
        Run_Room->physicsWorld = new CPhysicsWorld(scale, g_RunSpeed);
    }
}
QF_BUILTIN(F_WorldGravity) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    CPhysicsWorld* w = WorldForSetting();
    // Gravity is passed on as given, without the world's scale. A non-finite component leaves the
    // previous gravity in place, with no message.
    if (w && Finite({x, y})) w->SetGravity(x, y);
}
QF_BUILTIN(F_WorldUpdateSpeed) {
    if (CPhysicsWorld* w = WorldForSetting()) w->speed = Arg_GetInt32(args, 0);
}
QF_BUILTIN(F_WorldUpdateIterations) {
    if (CPhysicsWorld* w = WorldForSetting()) w->iterations = Arg_GetInt32(args, 0);
}
QF_BUILTIN(F_WorldDrawDebug) {
    CPhysicsWorld* w = Physics_CurrentWorld();
    if (!w) {
        Error_Report("%s", kNoWorld);
        return;
    }
    // The cast keeps the bit pattern, so the argument works as a set of flags: -1 turns on all 32
    // bits.
    PhysicsWorld_DrawDebug(w, static_cast<std::uint32_t>(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_DrawDebug) {
    if (!Physics_CurrentWorld()) {
        Error_Report("%s", kNoWorld);
        return;
    }
    // The world is required although it is not passed on. Without a calling instance nothing is
    // drawn and nothing is reported.
    if (self) PhysicsObject_DrawDebug(self->m_pPhysicsObject);
}
QF_BUILTIN(F_PauseEnable) {
    CPhysicsWorld* w = Physics_CurrentWorld();
    if (!w) {
        Error_Report("physics_pause_enable() %s", kNoWorld);
        return;
    }
    w->paused = Arg_GetBool(args, 0);
}

QF_BUILTIN(F_FixtureCreate) {
    // The script gets an id, not a pointer; the other fixture functions turn it back into the
    // definition through PhysicsFixture_Find.
    Result_Number(result, PhysicsFixture_Create());
}
QF_BUILTIN(F_FixtureSetKinematic) {
    if (CPhysicsFixture* f = FixtureArg(args)) PhysicsFixture_SetKinematic(f);
}
QF_BUILTIN(F_FixtureSetAwake) {
    // The value is read only once the fixture is known to exist, so a bad id produces just the
    // fixture message.
    if (CPhysicsFixture* f = FixtureArg(args)) PhysicsFixture_SetAwake(f, Arg_GetBool(args, 1));
}
// One body for all the setters that take a single float. The setter is a template argument, so
// each instantiation is an ordinary function with the built-in signature and can sit in the
// registration table. The value is passed unscaled, as it is a density, friction, restitution or
// damping and not a length.
template <void (*Set)(CPhysicsFixture*, float)>
void F_FixtureSetValue(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPhysicsFixture* f = FixtureArg(args)) Set(f, Arg_GetFloat(args, 1));
}
QF_BUILTIN(F_FixtureSetGroup) {
    if (CPhysicsFixture* f = FixtureArg(args)) PhysicsFixture_SetCollisionGroup(f, Arg_GetInt32(args, 1));
}
QF_BUILTIN(F_FixtureSetSensor) {
    if (CPhysicsFixture* f = FixtureArg(args)) PhysicsFixture_SetSensor(f, Arg_GetBool(args, 1));
}
QF_BUILTIN(F_FixtureSetCircle) {
    float s = 1;
    // The radius is a length, so it is scaled: 16 pixels at scale 0.1 becomes 1.6 metres.
    if (CPhysicsFixture* f = FixtureAndScale(args, &s)) PhysicsFixture_SetCircleShape(f, Arg_GetFloat(args, 1) * s);
}
QF_BUILTIN(F_FixtureSetBox) {
    float s = 1;
    if (CPhysicsFixture* f = FixtureAndScale(args, &s))
        PhysicsFixture_SetBoxShape(f, Arg_GetFloat(args, 1) * s, Arg_GetFloat(args, 2) * s);
}
QF_BUILTIN(F_FixtureSetEdge) {
    float s = 1;
    // The four numbers are the x and y of the edge's two ends, each scaled to metres.
    if (CPhysicsFixture* f = FixtureAndScale(args, &s))
        PhysicsFixture_SetEdgeShape(f, Arg_GetFloat(args, 1) * s, Arg_GetFloat(args, 2) * s, Arg_GetFloat(args, 3) * s,
                                    Arg_GetFloat(args, 4) * s);
}
QF_BUILTIN(F_FixtureSetPolygon) {
    // No points are taken here. They come one at a time through F_FixtureAddPoint, whose error
    // text asks for a polygon shape, so this call belongs before them. No scale is needed either,
    // hence the plain FixtureArg.
    if (CPhysicsFixture* f = FixtureArg(args)) PhysicsFixture_SetPolygonShape(f);
}
QF_BUILTIN(F_FixtureSetChain) {
    if (CPhysicsFixture* f = FixtureArg(args)) PhysicsFixture_SetChainShape(f, Arg_GetBool(args, 1));
}
QF_BUILTIN(F_FixtureAddPoint) {
    float s = 1;
    CPhysicsFixture* f = FixtureAndScale(args, &s);
    // A null fixture has already been reported by FixtureAndScale, so testing it first prevents a
    // second message. The helper returns just a bool, which is why one text lists all the
    // requirements.
    if (f && !PhysicsFixture_AddPoint(f, Arg_GetFloat(args, 1) * s, Arg_GetFloat(args, 2) * s))
        Error_Report("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}
QF_BUILTIN(F_FixtureBind) {
    // Binds without an offset; F_FixtureBindExt is the same call with the two offsets taken from
    // arguments 2 and 3.
    Result_Number(result, PhysicsFixture_Bind(self, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), 0, 0, false));
}
QF_BUILTIN(F_FixtureBindExt) {
    // Unlike the shape sizes, the offsets are handed over in the script's units, with no scaling
    // on this side.
    Result_Number(result, PhysicsFixture_Bind(self, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetFloat(args, 2),
                                              Arg_GetFloat(args, 3), false));
}
QF_BUILTIN(F_FixtureDelete) {
    // The id goes straight to the helper, without the lookup and message of FixtureArg.
    PhysicsFixture_Delete(Arg_GetInt32(args, 0));
}

// Forces and impulses at a point: world or body coordinates, the point in pixels.
enum class Push { Force, Impulse, LocalForce, LocalImpulse };
// Four built-ins share this body, and P picks the variant at compile time. The point is a position
// and is scaled, the force or impulse is not: at scale 0.1 the point (100, 50) becomes (10, 5),
// while a vector (3, 0) stays (3, 0).
template <Push P> void F_Apply(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    float s = 1;
    b2Body* b = SelfBody(self, true, &s);
    if (!b) return;
    const float x = Arg_GetFloat(args, 0) * s, y = Arg_GetFloat(args, 1) * s;
    const float fx = Arg_GetFloat(args, 2), fy = Arg_GetFloat(args, 3);
    if (!Finite({x, y, fx, fy})) return;
    b2Vec2 point(x, y), vector(fx, fy);
    // Box2D wants both in world terms. A point is rotated and moved with the body, a vector is
    // only rotated, so the two need different calls. For a body at (10, 5) turned by 90 degrees,
    // the local point (1, 0) becomes (10, 6) and the local vector (1, 0) becomes (0, 1).
    if (P == Push::LocalForce || P == Push::LocalImpulse) {
        point = b->GetWorldPoint(point);
        vector = b->GetWorldVector(vector);
    }
    // The final true wakes a sleeping body; Box2D would otherwise discard the push. A push away
    // from the centre of mass also turns the body.
    if (P == Push::Force || P == Push::LocalForce)
        b->ApplyForce(vector, point, true);
    else
        b->ApplyLinearImpulse(vector, point, true);
}
QF_BUILTIN(F_ApplyAngularImpulse) {
    b2Body* b = SelfBody(self, true);
    const float v = Arg_GetFloat(args, 0);
    // The impulse is applied even when it is zero, which still wakes the body.
    if (b && std::isfinite(v)) b->ApplyAngularImpulse(v, true);
}
QF_BUILTIN(F_ApplyTorque) {
    // Torque needs no scale, and here a body is enough: unlike F_ApplyAngularImpulse, a missing
    // current world is not an error.
    b2Body* b = SelfBody(self, false);
    const float v = Arg_GetFloat(args, 0);
    if (b && std::isfinite(v)) b->ApplyTorque(v, true);
}
QF_BUILTIN(F_MassProperties) {
    float s = 1;
    b2Body* b = SelfBody(self, true, &s);
    if (!b) return;
    b2MassData m;
    m.mass = Arg_GetFloat(args, 0);
    // The centre of mass is in body coordinates and scaled to metres; mass and inertia go in as
    // given.
    m.center.Set(Arg_GetFloat(args, 1) * s, Arg_GetFloat(args, 2) * s);
    m.I = Arg_GetFloat(args, 3);
    // The library's own checks: a finite mass and a positive inertia about the centre.
    if (!Finite({m.mass, m.center.x, m.center.y, m.I})) return;
    // The mass is settled first because the inertia test below uses it. Zero or a negative mass
    // becomes 1, the value Box2D would also substitute.
    if (m.mass <= 0) m.mass = 1;
    // Box2D takes inertia about the body's origin and subtracts mass times the squared distance to
    // the centre; the remainder must be positive or it asserts. With mass 2 and centre (3, 0) that
    // amount is 18, so an inertia of 20 leaves 2, while 18 or less becomes 0. Zero skips the
    // library's check and leaves the body without a rotational response.
    if (m.I <= m.mass * b2Dot(m.center, m.center)) m.I = 0;
    b->SetMassData(&m);
}

// A fixture property of self's body by fixture id.
enum class Material { Friction, Density, Restitution };
// One bound fixture id can stand for several Box2D fixtures, its pieces. Returns the first, or
// null for an unknown id or an empty record, and hands the record back separately so that F_Set
// can reach every piece. Self and its physics object must exist; callers make sure with SelfBody.
b2Fixture* FirstPiece(CInstance* self, int id, PhysicsFixtureRecord** record) {
    CPhysicsObject* o = self->m_pPhysicsObject;
    auto it = o->fixtures.find(id);
    *record = it == o->fixtures.end() ? nullptr : it->second;
    return *record && !(*record)->pieces.empty() ? (*record)->pieces.front() : nullptr;
}
template <Material M> void F_Get(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // A missing body gives -1, whereas a body that lacks the fixture id gives 0 below.
    if (!SelfBody(self, false)) return Result_Number(result, -1);
    PhysicsFixtureRecord* record = nullptr;
    // The first piece answers for all of them, since F_Set writes the same value to each.
    b2Fixture* f = FirstPiece(self, Arg_GetInt32(args, 0), &record);
    Result_Number(result, !f                        ? 0
                          : M == Material::Friction ? f->GetFriction()
                          : M == Material::Density  ? f->GetDensity()
                                                    : f->GetRestitution());
}
template <Material M> void F_Set(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    Result_Number(result, 0);
    b2Body* b = SelfBody(self, false);
    if (!b) return;
    PhysicsFixtureRecord* record = nullptr;
    // Called for the record alone; the returned piece is not needed because the loop below visits
    // all of them.
    FirstPiece(self, Arg_GetInt32(args, 0), &record);
    float v = Arg_GetFloat(args, 1);
    if (!record || !std::isfinite(v)) return;
    // Friction and density are raised to 0 when negative, as Box2D asserts on a negative density.
    // Restitution is left alone: -0.5 becomes 0 for the first two and stays -0.5 for the last.
    if (M != Material::Restitution && v < 0) v = 0;
    for (b2Fixture* f : record->pieces) {
        if (M == Material::Friction) f->SetFriction(v);
        if (M == Material::Density) f->SetDensity(v);
        if (M == Material::Restitution) f->SetRestitution(v);
    }
    // SetDensity does not touch the body's mass, so it must be recomputed, once, after all pieces
    // have changed. The recomputation also replaces any mass set through F_MassProperties.
    if (M == Material::Density) b->ResetMassData();
}
QF_BUILTIN(F_TestOverlap) {
    Result_Number(result, 0);
    float s = 1;
    if (!SelfBody(self, true, &s)) return;
    const float x = Arg_GetFloat(args, 0) * s, y = Arg_GetFloat(args, 1) * s;
    // Degrees to radians: 90 becomes about 1.571.
    const float angle = Arg_GetFloat(args, 2) * kPhysicsPi / 180.0f;
    const int target = Arg_GetInt32(args, 3);
    InstanceIterator it;
    // A target of -1 means the caller and is replaced by its own id before the iterator sees it.
    InstanceIterator_Init(&it, target == -1 ? self->id : target, self, other, false);
    // Destroyed, deactivated and about-to-be-destroyed instances are skipped. The search ends at
    // the first overlap; without one, the 0 set at the start stands.
    while (CInstance* i = Iterator_NextLive(&it, kInstanceDestroyed | kInstanceDeactivated | kInstanceDeferredDestroy))
        if (PhysicsWorld_TestOverlap(self, i, x, y, angle)) return Result_Number(result, 1);
}
QF_BUILTIN(F_RemoveFixture) {
    // Stays -1 when there is no world or when no visited instance has a physics object.
    Result_Number(result, -1);
    if (!Physics_CurrentWorld()) {
        Error_Report("Cannot bind a fixture if no physics world exists for the current room");
        return;
    }
    const int id = Arg_GetInt32(args, 1);
    InstanceIterator it;
    InstanceIterator_Init(&it, Arg_GetInt32(args, 0), self, other, false);
    // The fixture is removed from every matching instance, and each one overwrites the result, so
    // the last one visited decides it: 1 from the first and 0 from the second returns 0.
    while (CInstance* i = Iterator_NextLive(&it, kInstanceDestroyed | kInstanceDeactivated | kInstanceDeferredDestroy))
        if (i->m_pPhysicsObject) Result_Number(result, PhysicsObject_RemoveFixture(i, id) ? 1 : 0);
}
// ---------------------------------------------------------------------------------------------
// Joints

constexpr const char* kNoJoint = "A joint does not exist";

// -1 self, -2 other, an object index (its first instance), else an instance id.
CInstance* FindInstance(int value, CInstance* self, CInstance* other) {
    if (value == -1) return self;
    if (value == -2) return other;
    // Values from 0 to 99999 are object indices and anything else is looked up as an instance id:
    // 12 finds the first live instance of object 12, 100003 finds that one instance.
    if (value >= 0 && value < 100000) {
        InstanceIterator it;
        InstanceIterator_Init(&it, value, self, other, false);
        return Iterator_NextLive(&it);
    }
    return Instance_FindById(value);
}

// The two bodies of a joint-creating built-in (arguments 0 and 1) and the world, or null after
// the message. A joint of a body with itself is refused as a missing body: the library aborts.
CPhysicsWorld* JointBodies(const char* name, CInstance* self, CInstance* other, RValue* args, b2Body** a, b2Body** b) {
    // Both instances are resolved before anything is dereferenced, and the message carries the
    // value the script passed.
    CInstance* i[2];
    for (int k = 0; k < 2; ++k) {
        const int value = Arg_GetInt32(args, k);
        i[k] = FindInstance(value, self, other);
        if (!i[k]) {
            Error_Report("Unable to find instance: %d", value);
            return nullptr;
        }
    }
    CPhysicsWorld* w = Physics_CurrentWorld();
    CPhysicsObject* oa = i[0]->m_pPhysicsObject;
    CPhysicsObject* ob = i[1]->m_pPhysicsObject;
    // Each instance needs a body in the current world, and the two bodies must differ. The result
    // is kept and acted on further down, so that a missing world is reported first.
    const bool bodies = oa && ob && oa->body && ob->body && oa->world == w && ob->world == w && oa->body != ob->body;
    // Names the Box2D condition that the same body twice would break. The call then goes on to the
    // refusal below, since bodies is false in this case.
    if (oa && ob && oa->body && oa->body == ob->body) Physics_ReportLibraryCheck(false, L"def->bodyA != def->bodyB");
    if (!w) {
        Error_Report("%s", kNoWorld);
        return nullptr;
    }
    if (!bodies) {
        Error_Report("%s: An instance does not have an associated physics representation", name);
        return nullptr;
    }
    *a = oa->body;
    *b = ob->body;
    (*a)->SetAwake(true);
    (*b)->SetAwake(true);
    // The output pointers are set only on this path. Both bodies were woken first so that the new
    // joint takes effect on bodies that had gone to sleep.
    return w;
}

// Reads two neighbouring arguments as x and y. Callers pass the world's scale for positions and 1
// for values that must stay unscaled, such as an axis.
b2Vec2 ArgPoint(RValue* args, int index, float scale) {
    return b2Vec2(Arg_GetFloat(args, index) * scale, Arg_GetFloat(args, index + 1) * scale);
}
bool Valid(std::initializer_list<b2Vec2> points) {
    for (b2Vec2 p : points)
        if (!p.IsValid()) return false;
    return true;
}
float Radians(float degrees) {
    return degrees * kPhysicsPi / 180.0f;
}
// NaN and both infinities become 0 as well, so an infinite limit means no force, not an unlimited
// one.
float NonNegative(float v) {
    return std::isfinite(v) && v > 0 ? v : 0;
}

// The last step of every joint function. With collide false, Box2D stops the two joined bodies
// from colliding with each other. Returns the id by which scripts refer to the joint.
int MakeJoint(CPhysicsWorld* w, b2JointDef& def, bool collide) {
    def.userData.pointer = 0;
    def.collideConnected = collide;
    return PhysicsJoint_Create(w, def)->id;
}

QF_BUILTIN(F_JointDistance) {
    // Set before any check, so every early return leaves -1 as the sign that no joint was made.
    // The other joint functions follow the same pattern.
    Result_Number(result, -1);
    b2Body *a, *b;
    CPhysicsWorld* w = JointBodies("physics_joint_distance_create", self, other, args, &a, &b);
    if (!w) return;
    const b2Vec2 p1 = ArgPoint(args, 2, w->scale), p2 = ArgPoint(args, 4, w->scale);
    if (!Valid({p1, p2})) return;
    b2DistanceJointDef def;
    // Initialize takes world points, converts them to anchors on each body and uses their present
    // distance as the joint's length. With no stiffness or damping, that distance is held rigidly.
    def.Initialize(a, b, p1, p2);
    def.stiffness = def.damping = 0;
    Result_Number(result, MakeJoint(w, def, Arg_GetBool(args, 6)));
}
QF_BUILTIN(F_JointRope) {
    Result_Number(result, -1);
    b2Body *a, *b;
    CPhysicsWorld* w = JointBodies("physics_rope_distance_create", self, other, args, &a, &b);
    if (!w) return;
    const b2Vec2 p1 = ArgPoint(args, 2, w->scale), p2 = ArgPoint(args, 4, w->scale);
    const float length = Arg_GetFloat(args, 6) * w->scale;
    if (!Valid({p1, p2}) || !std::isfinite(length)) return;
    // A rope is a distance joint that only holds at its maximum length.
    b2DistanceJointDef def;
    // The fields are filled by hand because Initialize would take the length from the present
    // distance between the points.
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorA = a->GetLocalPoint(p1);
    def.localAnchorB = b->GetLocalPoint(p2);
    def.minLength = 0;
    // The length may vary from 0 to the maximum, so the bodies can come closer but not move
    // further apart. 200 pixels at scale 0.1 allows 20 metres; a zero or negative length is raised
    // to Box2D's small tolerance.
    def.maxLength = def.length = std::fmax(length, b2_linearSlop);
    def.stiffness = def.damping = 0;
    const int id = MakeJoint(w, def, Arg_GetBool(args, 7));
    // Box2D sees an ordinary distance joint, so the record must carry the difference. It can be
    // marked only after MakeJoint has created it.
    PhysicsJoint_Find(id)->rope = true;
    Result_Number(result, id);
}
QF_BUILTIN(F_JointRevolute) {
    Result_Number(result, -1);
    b2Body *a, *b;
    CPhysicsWorld* w = JointBodies("physics_joint_revolute_create", self, other, args, &a, &b);
    if (!w) return;
    const b2Vec2 p = ArgPoint(args, 2, w->scale);
    float lower = Radians(Arg_GetFloat(args, 4)), upper = Radians(Arg_GetFloat(args, 5));
    // The two angles are packed into a vector just to share the finite test.
    if (!Valid({p, b2Vec2(lower, upper)})) return;
    // Reversed limits are reported but do not stop the joint: 45 and -45 are swapped to -45 and
    // 45, and creation goes on.
    Physics_ReportLibraryCheck(lower <= upper, L"def->lowerAngle <= def->upperAngle");
    if (lower > upper) std::swap(lower, upper);
    b2RevoluteJointDef def;
    // Initialize also records the present angle between the bodies, so the limits count from the
    // pose at creation.
    def.Initialize(a, b, p);
    def.lowerAngle = lower;
    def.upperAngle = upper;
    def.enableLimit = Arg_GetBool(args, 6);
    // Motor torque and speed are passed as given; only the limits are converted from degrees.
    def.maxMotorTorque = Arg_GetFloat(args, 7);
    def.motorSpeed = Arg_GetFloat(args, 8);
    def.enableMotor = Arg_GetBool(args, 9);
    Result_Number(result, MakeJoint(w, def, Arg_GetBool(args, 10)));
}
QF_BUILTIN(F_JointPrismatic) {
    Result_Number(result, -1);
    b2Body *a, *b;
    CPhysicsWorld* w = JointBodies("physics_joint_prismatic_create", self, other, args, &a, &b);
    if (!w) return;
    // The axis is a direction, so it is read with scale 1; Box2D normalises it for this joint.
    const b2Vec2 p = ArgPoint(args, 2, w->scale), axis = ArgPoint(args, 4, 1);
    float lower = Arg_GetFloat(args, 6) * w->scale, upper = Arg_GetFloat(args, 7) * w->scale;
    // A zero axis has no direction to slide along, so it is refused without a message, like a
    // non-finite value.
    if (!Valid({p, axis, b2Vec2(lower, upper)}) || axis.LengthSquared() <= 0) return;
    Physics_ReportLibraryCheck(lower <= upper, L"def->lowerTranslation <= def->upperTranslation");
    if (lower > upper) std::swap(lower, upper);
    b2PrismaticJointDef def;
    def.Initialize(a, b, p, axis);
    def.lowerTranslation = lower;
    def.upperTranslation = upper;
    def.enableLimit = Arg_GetBool(args, 8);
    def.maxMotorForce = Arg_GetFloat(args, 9);
    def.motorSpeed = Arg_GetFloat(args, 10);
    def.enableMotor = Arg_GetBool(args, 11);
    Result_Number(result, MakeJoint(w, def, Arg_GetBool(args, 12)));
}
QF_BUILTIN(F_JointPulley) {
    Result_Number(result, -1);
    b2Body *a, *b;
    CPhysicsWorld* w = JointBodies("physics_joint_pulley_create", self, other, args, &a, &b);
    if (!w) return;
    const b2Vec2 g1 = ArgPoint(args, 2, w->scale), g2 = ArgPoint(args, 4, w->scale);
    // The anchors are in body coordinates and unscaled, unlike the two ground anchors. They are
    // turned into world points below because Initialize expects those.
    const b2Vec2 l1 = ArgPoint(args, 6, 1), l2 = ArgPoint(args, 8, 1);
    const float ratio = Arg_GetFloat(args, 10);
    // Initialize asserts that the ratio exceeds this epsilon, so the test must come before it.
    // Zero and negative ratios are refused too.
    if (!Valid({g1, g2, l1, l2}) || !std::isfinite(ratio) || ratio <= b2_epsilon) {
        Physics_ReportLibraryCheck(false, L"ratio > b2_epsilon");
        return;
    }
    b2PulleyJointDef def;
    def.Initialize(a, b, g1, g2, a->GetWorldPoint(l1), b->GetWorldPoint(l2), ratio);
    Result_Number(result, MakeJoint(w, def, Arg_GetBool(args, 11)));
}
QF_BUILTIN(F_JointWheel) {
    Result_Number(result, -1);
    b2Body *a, *b;
    CPhysicsWorld* w = JointBodies("physics_joint_wheel_create", self, other, args, &a, &b);
    if (!w) return;
    const b2Vec2 p = ArgPoint(args, 2, w->scale), axis = ArgPoint(args, 4, 1);
    if (!Valid({p, axis}) || axis.LengthSquared() <= 0) return;
    b2WheelJointDef def;
    def.Initialize(a, b, p, axis);
    def.enableMotor = Arg_GetBool(args, 6);
    def.maxMotorTorque = Arg_GetFloat(args, 7);
    def.motorSpeed = Arg_GetFloat(args, 8);
    // The joint has to exist before its spring can be set, because PhysicsJoint_SetSpring works on
    // the joint's record. That is why arguments 9 and 10 are read after argument 11.
    const int id = MakeJoint(w, def, Arg_GetBool(args, 11));
    PhysicsJoint_SetSpring(PhysicsJoint_Find(id), Arg_GetFloat(args, 9), Arg_GetFloat(args, 10));
    Result_Number(result, id);
}
QF_BUILTIN(F_JointGear) {
    Result_Number(result, -1);
    b2Body *a, *b;
    CPhysicsWorld* w = JointBodies("physics_joint_gear_create", self, other, args, &a, &b);
    if (!w) return;
    CPhysicsJoint* j1 = PhysicsJoint_Find(Arg_GetInt32(args, 2));
    CPhysicsJoint* j2 = PhysicsJoint_Find(Arg_GetInt32(args, 3));
    if (!j1 || !j2 || !j1->joint || !j2->joint) {
        Error_Report("%s", kNoJoint);
        return;
    }
    // Box2D can gear only revolute and prismatic joints, and both must live in the world the gear
    // is made in. The lookup by id proves neither.
    auto geared = [w](const CPhysicsJoint* j) {
        return j->world == w && (j->joint->GetType() == e_revoluteJoint || j->joint->GetType() == e_prismaticJoint);
    };
    const float ratio = Arg_GetFloat(args, 4);
    if (!geared(j1) || !geared(j2)) return;
    if (!std::isfinite(ratio)) {
        Physics_ReportLibraryCheck(false, L"b2IsValid(def->ratio)");
        return;
    }
    b2GearJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    // Box2D's gear joint keeps pointers to both joints, and the library requires it to be
    // destroyed before either of them.
    def.joint1 = j1->joint;
    def.joint2 = j2->joint;
    def.ratio = ratio;
    // There is no script argument for collision here, so geared bodies do not collide with each
    // other.
    Result_Number(result, MakeJoint(w, def, false));
}
QF_BUILTIN(F_JointWeld) {
    Result_Number(result, -1);
    b2Body *a, *b;
    CPhysicsWorld* w = JointBodies("physics_joint_weld_create", self, other, args, &a, &b);
    if (!w) return;
    const b2Vec2 p = ArgPoint(args, 2, w->scale);
    const float reference = Arg_GetFloat(args, 4);
    if (!Valid({p}) || !std::isfinite(reference)) return;
    b2WeldJointDef def;
    def.Initialize(a, b, p);
    // Must follow Initialize, which fills this field with the bodies' present relative angle. The
    // sign is turned: 90 degrees becomes about -1.571 radians.
    def.referenceAngle = -Radians(reference);
    const int id = MakeJoint(w, def, Arg_GetBool(args, 7));
    PhysicsJoint_SetSpring(PhysicsJoint_Find(id), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6));
    Result_Number(result, id);
}
QF_BUILTIN(F_JointFriction) {
    Result_Number(result, -1);
    b2Body *a, *b;
    CPhysicsWorld* w = JointBodies("physics_joint_friction_create", self, other, args, &a, &b);
    if (!w) return;
    const b2Vec2 p = ArgPoint(args, 2, w->scale);
    if (!Valid({p})) return;
    b2FrictionJointDef def;
    def.Initialize(a, b, p);
    // Negative or non-finite limits become 0, so bad input yields a joint without that friction
    // instead of a refusal.
    def.maxForce = NonNegative(Arg_GetFloat(args, 4));
    def.maxTorque = NonNegative(Arg_GetFloat(args, 5));
    Result_Number(result, MakeJoint(w, def, Arg_GetBool(args, 6)));
}
CPhysicsJoint* JointArg(RValue* args) {
    CPhysicsJoint* j = PhysicsJoint_Find(Arg_GetInt32(args, 0));
    if (!j) Error_Report("%s", kNoJoint);
    return j;
}
QF_BUILTIN(F_JointEnableMotor) {
    if (CPhysicsJoint* j = JointArg(args)) PhysicsJoint_EnableMotor(j, Arg_GetBool(args, 1));
}
QF_BUILTIN(F_JointGetValue) {
    CPhysicsJoint* j = JointArg(args);
    // A missing joint gives 0 after the message, which a script cannot tell from a real value of
    // 0.
    Result_Number(result, j ? PhysicsJoint_GetValue(j, Arg_GetInt32(args, 1)) : 0);
}
QF_BUILTIN(F_JointSetValue) {
    if (CPhysicsJoint* j = JointArg(args)) PhysicsJoint_SetValue(j, Arg_GetInt32(args, 1), Arg_GetFloat(args, 2));
}
QF_BUILTIN(F_JointDelete) {
    if (!Physics_CurrentWorld()) {
        Error_Report("%s", kNoWorld);
        return;
    }
    // Unlike the other joint calls, this checks for a world first and leaves the id lookup to the
    // helper.
    PhysicsJoint_Delete(Arg_GetInt32(args, 0));
}

// ---------------------------------------------------------------------------------------------
// Ray casts

void AppendHit(RValue& result, int& count, float nx, float ny, double x1, double y1, double x2, double y2,
               float fraction, const CInstance* instance) {
    // The first hit turns the result into an array, releasing what it held; later hits find the
    // array and add to it. When nothing is hit this function is not called, so the result keeps
    // its earlier value.
    if (result.Kind() != VALUE_ARRAY) {
        result.Release();
        result.InitUndefined();
        Array_NewValue(result);
    }
    RValue hit;
    hit.InitUndefined();
    ZDObjectBase* s = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    hit.InitObject(s);
    Struct_InitPlain(&hit, nullptr, nullptr, 0);
    s->SetMemberReal("normalX", nx, 0);
    s->SetMemberReal("normalY", ny, 0);
    // The hit point is interpolated in the script's own coordinates, so no scale is needed: from
    // 100 to 300 with fraction 0.25 gives 150.
    s->SetMemberReal("hitpointX", (x2 - x1) * fraction + x1, 0);
    s->SetMemberReal("hitpointY", (y2 - y1) * fraction + y1, 0);
    s->SetMemberReal("fraction", fraction, 0);
    s->SetMemberReal("instance", instance->id, 0);
    // The counter is a reference and doubles as the next index, so hits fill the array from 0
    // without gaps. The local value is released only after it has been stored.
    Array_StoreElement(result, hit, nullptr, count++);
    hit.Release();
}

QF_BUILTIN(F_Raycast) {
    if (!Physics_CurrentWorld()) {
        Error_Report("physics_raycast() %s", kNoWorld);
        return;
    }
    if (argc < 5) {
        Error_Report("physics_raycast() :: must have at least 5 parameters");
        return;
    }
    const double x1 = Arg_GetReal(args, 0), y1 = Arg_GetReal(args, 1), x2 = Arg_GetReal(args, 2),
                 y2 = Arg_GetReal(args, 3);
    // Arguments 5 and 6 are optional, and an undefined value counts as left out. The defaults are
    // the nearest hit only and the full length of the ray.
    const bool all = argc >= 6 && args[5].Kind() != VALUE_UNDEFINED && args[5].ToBool();
    const double maxFraction = argc >= 7 && args[6].Kind() != VALUE_UNDEFINED ? Arg_GetReal(args, 6) : 1.0;
    std::vector<int> targets;
    // The target may be a single value or an array of them; an array is read until its first
    // missing element, and an empty one tests nothing.
    if (args[4].Kind() == VALUE_ARRAY) {
        for (int k = 0; RValue* e = args[4].ArrayElementOrNull(k); ++k) targets.push_back(e->ToInt32());
    } else {
        targets.push_back(Arg_GetInt32(args, 4));
    }
    int count = 0;
    float best = 0, bestX = 0, bestY = 0;
    const CInstance* bestInstance = nullptr;
    for (int target : targets) {
        InstanceIterator it;
        InstanceIterator_Init(&it, target, self, other, false);
        while (CInstance* i = Iterator_NextLive(&it, kInstanceDeactivated)) {
            // An instance is skipped only when both flags are set; one with just one of them can
            // still be hit.
            if ((i->m_instanceFlags & (kInstanceDestroyed | kInstanceDeferredDestroy)) ==
                (kInstanceDestroyed | kInstanceDeferredDestroy))
                continue;
            float nx = 0, ny = 0, fraction = 0;
            if (!PhysicsObject_RayCast(i, float(x1), float(y1), float(x2), float(y2), float(maxFraction), &nx, &ny,
                                       &fraction))
                continue;
            // Keeps the nearest hit so far, and on a tie the earlier one: fractions 0.6, 0.3 and
            // 0.3 select the second. When all hits are wanted bestInstance stays null, so this
            // test filters nothing.
            if (bestInstance && fraction >= best) continue;
            // All hits are added in the order visited, not sorted by distance, and an instance
            // reached through two targets is listed twice.
            if (all) {
                AppendHit(result, count, nx, ny, x1, y1, x2, y2, fraction, i);
            } else {
                best = fraction;
                bestX = nx;
                bestY = ny;
                bestInstance = i;
            }
        }
    }
    // The single nearest hit is also returned in an array, so scripts read both modes alike.
    if (!all && bestInstance) AppendHit(result, count, bestX, bestY, x1, y1, x2, y2, best, bestInstance);
}

// Reports of the refused values that would have failed the library's checks, on or off.
QF_BUILTIN(F_Debug) {
    // Switches the reports only; the value tests in the joint functions run either way.
    Physics_SetCheckReporting(Arg_GetBool(args, 0));
}

} // namespace physics_builtins

// Adds each built-in under its script name, and must run before scripts can call them.
void Function_Physics_Register() {
    using namespace physics_builtins;
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    // The count must cover the highest argument its function reads, because the functions index
    // args without checking argc. F_JointPrismatic reads up to index 12 and so needs 13.
    const Row rows[] = {
        {"physics_world_create", &F_WorldCreate, 1},
        {"physics_world_gravity", &F_WorldGravity, 2},
        {"physics_world_update_speed", &F_WorldUpdateSpeed, 1},
        {"physics_world_update_iterations", &F_WorldUpdateIterations, 1},
        {"physics_world_draw_debug", &F_WorldDrawDebug, 1},
        {"physics_pause_enable", &F_PauseEnable, 1},
        {"physics_fixture_create", &F_FixtureCreate, 0},
        {"physics_fixture_set_kinematic", &F_FixtureSetKinematic, 1},
        {"physics_fixture_set_awake", &F_FixtureSetAwake, 2},
        {"physics_fixture_set_density", &F_FixtureSetValue<&PhysicsFixture_SetDensity>, 2},
        {"physics_fixture_set_restitution", &F_FixtureSetValue<&PhysicsFixture_SetRestitution>, 2},
        {"physics_fixture_set_friction", &F_FixtureSetValue<&PhysicsFixture_SetFriction>, 2},
        {"physics_fixture_set_collision_group", &F_FixtureSetGroup, 2},
        {"physics_fixture_set_sensor", &F_FixtureSetSensor, 2},
        {"physics_fixture_set_linear_damping", &F_FixtureSetValue<&PhysicsFixture_SetLinearDamping>, 2},
        {"physics_fixture_set_angular_damping", &F_FixtureSetValue<&PhysicsFixture_SetAngularDamping>, 2},
        {"physics_fixture_set_circle_shape", &F_FixtureSetCircle, 2},
        {"physics_fixture_set_box_shape", &F_FixtureSetBox, 3},
        {"physics_fixture_set_edge_shape", &F_FixtureSetEdge, 5},
        {"physics_fixture_set_polygon_shape", &F_FixtureSetPolygon, 1},
        {"physics_fixture_set_chain_shape", &F_FixtureSetChain, 2},
        {"physics_fixture_add_point", &F_FixtureAddPoint, 3},
        {"physics_fixture_bind", &F_FixtureBind, 2},
        {"physics_fixture_bind_ext", &F_FixtureBindExt, 4},
        {"physics_fixture_delete", &F_FixtureDelete, 1},
        {"physics_apply_force", &F_Apply<Push::Force>, 4},
        {"physics_apply_impulse", &F_Apply<Push::Impulse>, 4},
        {"physics_apply_angular_impulse", &F_ApplyAngularImpulse, 1},
        {"physics_apply_local_force", &F_Apply<Push::LocalForce>, 4},
        {"physics_apply_local_impulse", &F_Apply<Push::LocalImpulse>, 4},
        {"physics_apply_torque", &F_ApplyTorque, 1},
        {"physics_mass_properties", &F_MassProperties, 4},
        {"physics_draw_debug", &F_DrawDebug, 0},
        {"physics_test_overlap", &F_TestOverlap, 4},
        {"physics_remove_fixture", &F_RemoveFixture, 2},
        {"physics_get_friction", &F_Get<Material::Friction>, 1},
        {"physics_get_density", &F_Get<Material::Density>, 1},
        {"physics_get_restitution", &F_Get<Material::Restitution>, 1},
        {"physics_set_friction", &F_Set<Material::Friction>, 2},
        {"physics_set_density", &F_Set<Material::Density>, 2},
        {"physics_set_restitution", &F_Set<Material::Restitution>, 2},
        {"physics_joint_distance_create", &F_JointDistance, 7},
        {"physics_joint_rope_create", &F_JointRope, 8},
        {"physics_joint_revolute_create", &F_JointRevolute, 11},
        {"physics_joint_prismatic_create", &F_JointPrismatic, 13},
        {"physics_joint_pulley_create", &F_JointPulley, 12},
        {"physics_joint_wheel_create", &F_JointWheel, 12},
        {"physics_joint_gear_create", &F_JointGear, 5},
        {"physics_joint_weld_create", &F_JointWeld, 8},
        {"physics_joint_friction_create", &F_JointFriction, 7},
        {"physics_joint_enable_motor", &F_JointEnableMotor, 2},
        {"physics_joint_get_value", &F_JointGetValue, 2},
        {"physics_joint_set_value", &F_JointSetValue, 3},
        {"physics_joint_delete", &F_JointDelete, 1},
    };
    for (const Row& r : rows) Function_Add(r.name, r.function, r.argc, false);
    // The particle table comes after the joints; the ray cast and the check reporting last of all.
    Function_PhysicsParticles_Register();
    // Five is the minimum; F_Raycast checks argc itself and accepts two more.
    Function_Add("physics_raycast", &F_Raycast, 5, false);
    Function_Add("physics_debug", &F_Debug, 1, false);
}
