// Bodies of instances: binding fixture definitions, the collision categories that decide which
// bodies touch, the body's life and the state the instance variables read and write.
#include "Files/Code/Error.h"
#include "Files/Code/InstanceFlags.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Code/Console.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"

#include <algorithm>
#include <cmath>

namespace {

const char* ObjectName(const CInstance* i) {
    return i->m_pObject && i->m_pObject->name ? i->m_pObject->name : "<undefined>";
}

// The library takes only finite, non-negative material values.
float Material(float v) {
    return std::isfinite(v) && v > 0 ? v : 0;
}

b2Vec2 Turn(b2Vec2 v, float a) {
    if (v.x == 0 && v.y == 0) return v;
    const float c = std::cos(a), s = std::sin(a);
    return b2Vec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// The objects that have a collision event for a, or that a has one for.
std::vector<int> Partners(int a) {
    std::vector<int> out;
    Object_ForEach([&](CObject* o) {
        if (ObjectLists_PairWanted(a, o->index)) out.push_back(o->index);
    });
    return out;
}

// One script fixture on a body: the library fixtures of its shapes under one filter.
PhysicsFixtureRecord* MakeFixture(CPhysicsObject* owner, b2Body* body, const CPhysicsFixture* f, b2Vec2 shift,
                                  const PhysicsFilter& filter, const char* objectName) {
    auto* record = new PhysicsFixtureRecord;
    record->filter = filter;
    record->owner = owner;
    PhysicsShapes shapes = PhysicsFixture_BuildShapes(f, shift, objectName);
    for (auto& shape : shapes.shapes) {
        b2FixtureDef def;
        def.shape = shape.get();
        def.density = Material(f->density);
        def.friction = Material(f->friction);
        def.restitution = std::isfinite(f->restitution) ? f->restitution : 0;
        def.isSensor = f->sensor;
        def.filter.groupIndex = f->group;
        def.userData.pointer = reinterpret_cast<std::uintptr_t>(record);
        record->pieces.push_back(body->CreateFixture(&def));
    }
    return record;
}

void Refilter(CPhysicsWorld* w) {
    for (CPhysicsObject* o : w->state->objects) {
        if (o->category < 0) continue;
        const PhysicsCategory& c = w->state->categories[o->category];
        for (auto& [id, record] : o->fixtures) {
            if (record->filter.bits == c.bits && record->filter.mask == c.mask) continue;
            record->filter.bits = c.bits;
            record->filter.mask = c.mask;
            for (b2Fixture* piece : record->pieces) piece->Refilter();
        }
    }
}

} // namespace

CPhysicsWorld* Physics_CurrentWorld() {
    return Run_Room ? Run_Room->physicsWorld : nullptr;
}

CPhysicsObject* Physics_ObjectOf(const CInstance* instance) {
    return instance->m_pPhysicsObject;
}

int PhysicsWorld_AssignCollisionCategory(CPhysicsWorld* w, int a) {
    const std::vector<int> partners = Partners(a);
    if (partners.empty()) return -1;
    CObject* owner = Object_Find(a);
    if (!owner) return -1;
    while (owner->parent && Partners(owner->parent->index).size() == partners.size()) owner = owner->parent;
    PhysicsCategory* table = w->state->categories;
    int entry = -1;
    for (int j = 0; j < kPhysicsCategoryCount && entry < 0; ++j)
        if (table[j].owner == owner->index) entry = j;
    for (int j = 0; j < kPhysicsCategoryCount && entry < 0; ++j)
        if (table[j].owner < 0) {
            table[j] = {owner->index, 1u << j, 0};
            entry = j;
        }
    if (entry < 0) {
        Error_Report("Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                     "collision overheads where possible.",
                     owner->name ? owner->name : "<undefined>");
        return -1;
    }
    for (int p : partners)
        for (int j = 0; j < kPhysicsCategoryCount; ++j)
            if (table[j].owner == p) {
                table[entry].mask |= table[j].bits;
                table[j].mask |= table[entry].bits;
            }
    return entry;
}

void PhysicsWorld_CategoryBits(const CPhysicsWorld* w, int entry, std::uint32_t* bits, std::uint32_t* mask) {
    const bool valid = entry >= 0 && entry < kPhysicsCategoryCount && w->state->categories[entry].owner >= 0;
    *bits = valid ? w->state->categories[entry].bits : 0;
    *mask = valid ? w->state->categories[entry].mask : 0;
}

int PhysicsWorld_CreateBody(CPhysicsFixture* f, CInstance* instance, float ox, float oy, bool offsetMode) {
    return PhysicsWorld_CreateBodyIn(Physics_CurrentWorld(), f, instance, ox, oy, offsetMode);
}

int PhysicsWorld_CreateBodyIn(CPhysicsWorld* w, CPhysicsFixture* f, CInstance* instance, float ox, float oy,
                              bool offsetMode) {
    if (!w || !f || !instance) return -1;
    if (f->shape < 0) {
        Error_Report("No fixture shape data present for %s\n", ObjectName(instance));
        return -1;
    }
    // The library aborts on a body placed at no real position: no body, only its check.
    if (!std::isfinite(instance->x) || !std::isfinite(instance->y) || !std::isfinite(instance->image_angle) ||
        !std::isfinite(ox) || !std::isfinite(oy) || !std::isfinite(w->scale)) {
        Physics_ReportLibraryCheck(false, L"bd->position.IsValid()");
        return -1;
    }
    Physics_ReportLibraryCheck(!(f->linearDamping < 0) && !(f->angularDamping < 0), L"bd->linearDamping >= 0.0f");
    Physics_ReportLibraryCheck(std::isfinite(f->density), L"m_I > 0.0f");
    const int category = PhysicsWorld_AssignCollisionCategory(w, instance->m_objectIndex);
    PhysicsFilter filter;
    PhysicsWorld_CategoryBits(w, category, &filter.bits, &filter.mask);
    filter.group = f->group;
    const b2BodyType type = f->density > 0 ? b2_dynamicBody : f->kinematic ? b2_kinematicBody : b2_staticBody;
    const float a = -instance->image_angle * kPhysicsPi / 180.0f;

    CPhysicsObject* o = Physics_ObjectOf(instance);
    if (o && o->body && o->world == w) {
        if (!o->body->GetFixtureList()) o->body->SetType(type);
        const b2Vec2 shift = Turn(b2Vec2(ox * w->scale, oy * w->scale), a);
        PhysicsFixtureRecord* record = MakeFixture(o, o->body, f, shift, filter, ObjectName(instance));
        const int id = o->nextFixtureId++;
        o->fixtures[id] = record;
        return id;
    }
    if (o) PhysicsObject_Free(o, true); // a body of another room's world

    b2BodyDef def;
    def.type = type;
    def.angle = a;
    def.linearDamping = Material(f->linearDamping);
    def.angularDamping = Material(f->angularDamping);
    def.awake = f->awake;
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(instance);
    if (offsetMode) {
        const b2Vec2 l = Turn(b2Vec2(ox, oy), a);
        def.position.Set((instance->x - l.x) * w->scale, (instance->y - l.y) * w->scale);
    } else {
        def.position.Set(instance->x * w->scale, instance->y * w->scale);
    }
    if (!def.position.IsValid()) {
        Physics_ReportLibraryCheck(false, L"bd->position.IsValid()");
        return -1;
    }
    o = new CPhysicsObject;
    o->world = w;
    o->instance = instance;
    o->body = w->state->world.CreateBody(&def);
    o->previousX = def.position.x;
    o->previousY = def.position.y;
    o->category = category;
    if (offsetMode) {
        o->offsetX = ox;
        o->offsetY = oy;
    }
    const b2Vec2 shift = offsetMode ? b2Vec2(0, 0) : Turn(b2Vec2(ox * w->scale, oy * w->scale), a);
    o->fixtures[o->nextFixtureId++] = MakeFixture(o, o->body, f, shift, filter, ObjectName(instance));
    instance->m_pPhysicsObject = o;
    w->state->objects.push_back(o);
    Refilter(w);
    return 0;
}

int PhysicsFixture_Bind(CInstance* self, int fixtureId, int target, float ox, float oy, bool offsetMode) {
    CPhysicsFixture* f = PhysicsFixture_Find(fixtureId);
    if (!f) {
        Error_Report("The physics fixture does not exist");
        return -1;
    }
    if (!Physics_CurrentWorld()) {
        Error_Report("Cannot bind a fixture if no physics world exists for the current room");
        return -1;
    }
    int result = -1;
    InstanceIterator it;
    InstanceIterator_Init(&it, target, self, nullptr, false);
    while (CInstance* i = Iterator_NextLive(&it, kInstanceDestroyed | kInstanceDeactivated | kInstanceDeferredDestroy))
        result = PhysicsWorld_CreateBody(f, i, ox, oy, offsetMode);
    return result;
}

void PhysicsObject_Free(CPhysicsObject* o, bool destroyBody) {
    if (!o) return;
    if (o->world) {
        auto& list = o->world->state->objects;
        list.erase(std::remove(list.begin(), list.end(), o), list.end());
        if (destroyBody && o->body) {
            PhysicsJoint_DeleteBodyJoints(o->world, o->body);
            o->world->state->world.DestroyBody(o->body);
        }
    }
    for (auto& [id, record] : o->fixtures) {
        if (o->world) o->world->state->contacts.ForgetFixture(record);
        delete record;
    }
    if (o->instance && o->instance->m_pPhysicsObject == o) o->instance->m_pPhysicsObject = nullptr;
    delete o;
}

void PhysicsObject_Destroy(void* body) {
    PhysicsObject_Free(static_cast<CPhysicsObject*>(body), true);
}

void Physics_InstanceGone(CInstance* instance) {
    PhysicsObject_Free(Physics_ObjectOf(instance), true);
}

int PhysicsObject_BodyType(const CInstance* instance) {
    const CPhysicsObject* o = Physics_ObjectOf(instance);
    return o && o->body ? static_cast<int>(o->body->GetType()) : -1;
}

namespace {

// Marks a body awake with its sleep time cleared (the library's SetAwake does both).
void Wake(b2Body* b) {
    b->SetAwake(true);
}

void SetLinearVelocity(b2Body* b, b2Vec2 v) {
    if (!v.IsValid()) return;
    if (v.LengthSquared() > 0 && b->GetType() == b2_staticBody) b->SetType(b2_kinematicBody);
    if (b->GetType() != b2_staticBody) b->SetLinearVelocity(v);
    Wake(b);
}

bool NeedsWorld(PhysicsBodyValue v) {
    switch (v) {
        case PhysicsBodyValue::PositionX:
        case PhysicsBodyValue::PositionY:
        case PhysicsBodyValue::LinearVelocityX:
        case PhysicsBodyValue::LinearVelocityY:
        case PhysicsBodyValue::SpeedX:
        case PhysicsBodyValue::SpeedY:
        case PhysicsBodyValue::ComX:
        case PhysicsBodyValue::ComY:
        case PhysicsBodyValue::Speed:
        case PhysicsBodyValue::PositionXPrevious:
        case PhysicsBodyValue::PositionYPrevious:
            return true;
        default:
            return false;
    }
}

float GameSpeed() {
    return static_cast<float>(g_RunSpeed > 0 ? g_RunSpeed : 60);
}

} // namespace

bool PhysicsObject_Get(const CInstance* instance, PhysicsBodyValue which, double* out) {
    const CPhysicsObject* o = Physics_ObjectOf(instance);
    if (!o || !o->body) return false;
    const CPhysicsWorld* w = Physics_CurrentWorld();
    if (NeedsWorld(which) && !w) return false;
    const b2Body* b = o->body;
    const float scale = w ? w->scale : 1;
    const b2Vec2 v = b->GetLinearVelocity();
    using V = PhysicsBodyValue;
    switch (which) {
        case V::Rotation:
            *out = b->GetAngle() * 180.0f / kPhysicsPi;
            break;
        case V::PositionX:
            *out = b->GetPosition().x / scale;
            break;
        case V::PositionY:
            *out = b->GetPosition().y / scale;
            break;
        case V::AngularVelocity:
            *out = b->GetAngularVelocity() * 180.0f / kPhysicsPi;
            break;
        case V::LinearVelocityX:
            *out = v.x / scale;
            break;
        case V::LinearVelocityY:
            *out = v.y / scale;
            break;
        case V::SpeedX:
            *out = v.x / scale / GameSpeed();
            break;
        case V::SpeedY:
            *out = v.y / scale / GameSpeed();
            break;
        case V::AngularDamping:
            *out = b->GetAngularDamping();
            break;
        case V::LinearDamping:
            *out = b->GetLinearDamping();
            break;
        case V::Bullet:
            *out = b->IsBullet() ? 1 : 0;
            break;
        case V::FixedRotation:
            *out = b->IsFixedRotation() ? 1 : 0;
            break;
        case V::Active:
            *out = b->IsEnabled() ? 1 : 0;
            break;
        case V::Mass:
            *out = b->GetMass();
            break;
        case V::Inertia:
            *out = b->GetInertia();
            break;
        case V::ComX:
            *out = b->GetWorldCenter().x / scale;
            break;
        case V::ComY:
            *out = b->GetWorldCenter().y / scale;
            break;
        case V::Speed: {
            const float sx = v.x / scale / GameSpeed(), sy = v.y / scale / GameSpeed();
            *out = std::sqrt(sx * sx + sy * sy);
            break;
        }
        case V::Dynamic:
            *out = b->GetType() == b2_dynamicBody ? 1 : 0;
            break;
        case V::Kinematic:
            *out = b->GetType() == b2_kinematicBody ? 1 : 0;
            break;
        case V::Sleeping:
            *out = b->IsAwake() ? 0 : 1;
            break;
        case V::PositionXPrevious:
            *out = o->previousX / scale;
            break;
        case V::PositionYPrevious:
            *out = o->previousY / scale;
            break;
    }
    return true;
}

bool PhysicsObject_Set(CInstance* instance, PhysicsBodyValue which, double value) {
    using V = PhysicsBodyValue;
    CPhysicsWorld* w = Physics_CurrentWorld();
    if (NeedsWorld(which)) {
        if (!Run_Room) return true;
        if (!w) {
            Error_Report("Can not set any physics properties as physics has not been in this room.");
            return false;
        }
    }
    CPhysicsObject* o = Physics_ObjectOf(instance);
    if (!o || !o->body) {
        Error_Report("Can not set the physics property for object \"%s\", as physics have not been enabled for this "
                     "object.",
                     ObjectName(instance));
        return false;
    }
    b2Body* b = o->body;
    const float x = static_cast<float>(value);
    // Nothing that is not a number reaches the library, which aborts on it.
    if (!std::isfinite(x)) return true;
    const float scale = w ? w->scale : 1;
    const b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
    switch (which) {
        case V::Active:
            b->SetEnabled(x > 0.5f);
            break;
        case V::Rotation:
            b->SetTransform(p, x * kPhysicsPi / 180.0f);
            Wake(b);
            break;
        case V::AngularDamping:
            b->SetAngularDamping(Material(x));
            break;
        case V::LinearDamping:
            b->SetLinearDamping(Material(x));
            break;
        case V::AngularVelocity: {
            const float omega = x * kPhysicsPi / 180.0f;
            if (b->GetType() != b2_staticBody) b->SetAngularVelocity(omega);
            Wake(b);
            break;
        }
        case V::Bullet:
            b->SetBullet(x > 0.5f);
            break;
        case V::FixedRotation:
            b->SetFixedRotation(x > 0.5f);
            break;
        case V::LinearVelocityX:
            SetLinearVelocity(b, b2Vec2(x * scale, v.y));
            break;
        case V::LinearVelocityY:
            SetLinearVelocity(b, b2Vec2(v.x, x * scale));
            break;
        case V::SpeedX:
            SetLinearVelocity(b, b2Vec2(x * scale * GameSpeed(), v.y));
            break;
        case V::SpeedY:
            SetLinearVelocity(b, b2Vec2(v.x, x * scale * GameSpeed()));
            break;
        case V::PositionX:
            b->SetTransform(b2Vec2(x * scale, p.y), b->GetAngle());
            Wake(b);
            break;
        case V::PositionY:
            b->SetTransform(b2Vec2(p.x, x * scale), b->GetAngle());
            Wake(b);
            break;
        default:
            return false;
    }
    return true;
}

bool PhysicsObject_RemoveFixture(CInstance* instance, int fixtureId) {
    CPhysicsObject* o = Physics_ObjectOf(instance);
    if (!o || !o->body) return false;
    auto it = o->fixtures.find(fixtureId);
    if (it == o->fixtures.end() || !it->second) return false;
    PhysicsFixtureRecord* record = it->second;
    if (o->world) o->world->state->contacts.ForgetFixture(record);
    for (b2Fixture* piece : record->pieces) o->body->DestroyFixture(piece);
    delete record;
    o->fixtures.erase(it);
    return true;
}

void Physics_CreateInstanceShapes(CInstance* instance, CRoom* room) {
    const CObject* object = instance->m_pObject;
    if (!object || !object->usesPhysics || !Sprite_Exists(instance->sprite_index) || !room || !room->physicsWorld)
        return;
    CPhysicsWorld* w = room->physicsWorld;
    const float s = w->scale;
    if (object->pointCount <= 0 || !object->shapePoints) {
        g_DebugConsole->Output("Physics data with no vertices found, ignoring\n");
        return;
    }
    const int id = PhysicsFixture_Create();
    CPhysicsFixture* f = PhysicsFixture_Find(id);
    const PhysicsPoint* p = object->shapePoints;
    const float xs = instance->image_xscale, ys = instance->image_yscale;
    float ox = 0, oy = 0;
    if (object->shape == 0) {
        if (object->pointCount < 2) {
            Error_Report("Corrupt shape data for %s\n", ObjectName(instance));
            PhysicsFixture_Delete(id);
            return;
        }
        if (std::fabs(xs - ys) >= 0.0001f) {
            Error_Report("Image scale for physics object using circle collision should not vary across axes: %s\n",
                         ObjectName(instance));
            PhysicsFixture_Delete(id);
            return;
        }
        PhysicsFixture_SetCircleShape(f, s * p[1].x * xs);
        ox = -p[0].x * xs;
        oy = -p[0].y * xs;
    } else if (object->shape == 1 || object->shape == 2) {
        PhysicsFixture_SetPolygonShape(f);
        const bool mirrored = xs * ys < 0;
        for (int k = 0; k < object->pointCount; ++k) {
            const PhysicsPoint& q = p[mirrored ? object->pointCount - 1 - k : k];
            PhysicsFixture_AddPoint(f, s * q.x * xs, s * q.y * ys);
        }
    }
    f->linearDamping = object->linearDamping;
    f->angularDamping = object->angularDamping;
    f->sensor = object->sensor;
    f->group = static_cast<std::int16_t>(object->collisionGroup);
    f->density = object->density;
    f->restitution = object->restitution;
    f->friction = object->friction;
    f->awake = object->awake;
    f->kinematic = object->kinematic;
    PhysicsWorld_CreateBodyIn(w, f, instance, ox, oy, true);
    PhysicsFixture_Delete(id);
}

void Physics_FreeInstanceBody(CInstance* instance) {
    PhysicsObject_Free(Physics_ObjectOf(instance), true);
}

void Physics_RecreateInstanceBody(CInstance* instance, CRoom* room) {
    PhysicsObject_Free(Physics_ObjectOf(instance), true);
    Physics_CreateInstanceShapes(instance, room);
}

bool PhysicsWorld_TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle) {
    const CPhysicsObject* a = self ? Physics_ObjectOf(self) : nullptr;
    const CPhysicsObject* b = other ? Physics_ObjectOf(other) : nullptr;
    if (!a || !b || !a->body || !b->body || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle))
        return false;
    const b2Transform at(b2Vec2(x, y), b2Rot(angle));
    const b2Transform& bt = b->body->GetTransform();
    for (const b2Fixture* fa = a->body->GetFixtureList(); fa; fa = fa->GetNext())
        for (const b2Fixture* fb = b->body->GetFixtureList(); fb; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, at, bt)) return true;
    return false;
}

bool PhysicsObject_RayCast(const CInstance* instance, float x1, float y1, float x2, float y2, float maxFraction,
                           float* normalX, float* normalY, float* fraction) {
    const CPhysicsObject* o = Physics_ObjectOf(instance);
    if (!o || !o->body || !o->world) return false;
    const float s = o->world->scale;
    b2RayCastInput input;
    input.p1.Set(x1 * s, y1 * s);
    input.p2.Set(x2 * s, y2 * s);
    input.maxFraction = maxFraction;
    if (!input.p1.IsValid() || !input.p2.IsValid() || !std::isfinite(maxFraction)) return false;
    bool hit = false;
    float best = 0;
    b2Vec2 normal(0, 0);
    const b2Transform& xf = o->body->GetTransform();
    for (const b2Fixture* f = o->body->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        for (int child = 0; child < shape->GetChildCount(); ++child) {
            b2RayCastOutput out;
            if (shape->RayCast(&out, input, xf, child) && (!hit || out.fraction < best)) {
                hit = true;
                best = out.fraction;
                normal = out.normal;
            }
        }
    }
    if (hit) {
        *normalX = normal.x;
        *normalY = normal.y;
        *fraction = best;
    }
    return hit;
}
