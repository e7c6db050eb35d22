// Joints between the bodies of two instances, known to scripts by ids that are never reused.
// The library aborts on a joint of a body with itself, reversed limits, a zero pulley ratio, a
// gear over anything but revolute and prismatic joints and negative friction limits: those are
// refused, swapped or clamped here first. A gear holds its two joints, so a joint goes only
// after the gears over it.
#include "Files/Code/Error.h"
#include "Files/Object/Instance.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"

#include <cmath>
#include <map>

namespace {

std::map<int, CPhysicsJoint*>& Joints() {
    static std::map<int, CPhysicsJoint*> table;
    return table;
}
int g_nextJointId = 1;

bool Geared(const b2Joint* j) {
    return j->GetType() == e_revoluteJoint || j->GetType() == e_prismaticJoint;
}

void Destroy(CPhysicsJoint* w) {
    if (w->joint && Geared(w->joint)) {
        std::vector<int> gears;
        for (auto& [id, g] : Joints())
            if (g->world == w->world && g->joint && g->joint->GetType() == e_gearJoint) {
                auto* gear = static_cast<b2GearJoint*>(g->joint);
                if (gear->GetJoint1() == w->joint || gear->GetJoint2() == w->joint) gears.push_back(id);
            }
        for (int id : gears) PhysicsJoint_Delete(id);
    }
    if (w->joint) w->world->state->world.DestroyJoint(w->joint);
    delete w;
}

} // namespace

CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def) {
    auto* w = new CPhysicsJoint;
    w->world = world;
    w->joint = world->state->world.CreateJoint(&def);
    w->id = g_nextJointId++;
    Joints()[w->id] = w;
    return w;
}

CPhysicsJoint* PhysicsJoint_Find(int id) {
    auto it = Joints().find(id);
    return it == Joints().end() ? nullptr : it->second;
}

CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint) {
    for (auto& [id, w] : Joints())
        if (w->joint == joint) return w;
    return nullptr;
}

bool PhysicsJoint_Delete(int id) {
    auto it = Joints().find(id);
    if (it == Joints().end()) return false;
    CPhysicsJoint* w = it->second;
    Joints().erase(it);
    Destroy(w);
    return true;
}

void PhysicsJoint_DeleteBodyJoints(CPhysicsWorld* world, b2Body* body) {
    while (b2JointEdge* edge = body->GetJointList()) {
        CPhysicsJoint* w = PhysicsJoint_FindByJoint(edge->joint);
        if (w) {
            PhysicsJoint_Delete(w->id);
        } else {
            world->state->world.DestroyJoint(edge->joint);
        }
    }
}

void PhysicsJoint_ForgetWorld(const CPhysicsWorld* world) {
    for (auto it = Joints().begin(); it != Joints().end();) {
        if (it->second->world == world) {
            delete it->second;
            it = Joints().erase(it);
        } else {
            ++it;
        }
    }
}

void PhysicsJoint_SetSpring(CPhysicsJoint* w, float frequency, float dampingRatio) {
    if (!std::isfinite(frequency) || !std::isfinite(dampingRatio)) return;
    w->frequency = frequency;
    w->dampingRatio = dampingRatio;
    b2Joint* j = w->joint;
    float stiffness = 0, damping = 0;
    if (j->GetType() == e_weldJoint)
        b2AngularStiffness(stiffness, damping, frequency, dampingRatio, j->GetBodyA(), j->GetBodyB());
    else
        b2LinearStiffness(stiffness, damping, frequency, dampingRatio, j->GetBodyA(), j->GetBodyB());
    if (!std::isfinite(stiffness) || !std::isfinite(damping)) stiffness = damping = 0;
    if (j->GetType() == e_distanceJoint) {
        static_cast<b2DistanceJoint*>(j)->SetStiffness(stiffness);
        static_cast<b2DistanceJoint*>(j)->SetDamping(damping);
    } else if (j->GetType() == e_wheelJoint) {
        static_cast<b2WheelJoint*>(j)->SetStiffness(stiffness);
        static_cast<b2WheelJoint*>(j)->SetDamping(damping);
    } else if (j->GetType() == e_weldJoint) {
        static_cast<b2WeldJoint*>(j)->SetStiffness(stiffness);
        static_cast<b2WeldJoint*>(j)->SetDamping(damping);
    }
}

void PhysicsJoint_EnableMotor(CPhysicsJoint* w, bool on) {
    b2Joint* j = w->joint;
    if (!j) return;
    const b2JointType t = j->GetType();
    if (t != e_revoluteJoint && t != e_prismaticJoint && t != e_wheelJoint) return;
    j->GetBodyA()->SetAwake(true);
    j->GetBodyB()->SetAwake(true);
    if (t == e_revoluteJoint) static_cast<b2RevoluteJoint*>(j)->EnableMotor(on);
    if (t == e_prismaticJoint) static_cast<b2PrismaticJoint*>(j)->EnableMotor(on);
    if (t == e_wheelJoint) static_cast<b2WheelJoint*>(j)->EnableMotor(on);
}

namespace {

float CurrentScale() {
    return Run_Room && Run_Room->physicsWorld ? Run_Room->physicsWorld->scale : 1;
}
float InverseStep(const CPhysicsWorld* w) {
    return w && w->speed > 0 ? 1.0f / static_cast<float>(w->speed) : 0;
}

} // namespace

float PhysicsJoint_GetValue(const CPhysicsJoint* w, int kind) {
    const b2Joint* cj = w->joint;
    if (!cj) return 0;
    auto* j = const_cast<b2Joint*>(cj);
    const float s = CurrentScale();
    const CPhysicsWorld* current = Run_Room ? Run_Room->physicsWorld : nullptr;
    const b2JointType t = j->GetType();
    auto* rev = t == e_revoluteJoint ? static_cast<b2RevoluteJoint*>(j) : nullptr;
    auto* pri = t == e_prismaticJoint ? static_cast<b2PrismaticJoint*>(j) : nullptr;
    auto* whl = t == e_wheelJoint ? static_cast<b2WheelJoint*>(j) : nullptr;
    // A rope is a distance joint to the library but answers only the rope's own kind.
    auto* dst = t == e_distanceJoint && !w->rope ? static_cast<b2DistanceJoint*>(j) : nullptr;
    auto* rope = t == e_distanceJoint && w->rope ? static_cast<b2DistanceJoint*>(j) : nullptr;
    auto* pul = t == e_pulleyJoint ? static_cast<b2PulleyJoint*>(j) : nullptr;
    auto* wld = t == e_weldJoint ? static_cast<b2WeldJoint*>(j) : nullptr;
    auto* fri = t == e_frictionJoint ? static_cast<b2FrictionJoint*>(j) : nullptr;
    switch (kind) {
        case 0:
            return j->GetAnchorA().x / s;
        case 1:
            return j->GetAnchorA().y / s;
        case 2:
            return j->GetAnchorB().x / s;
        case 3:
            return j->GetAnchorB().y / s;
        case 4:
            return j->GetReactionForce(InverseStep(current)).x;
        case 5:
            return j->GetReactionForce(InverseStep(current)).y;
        case 6:
            return j->GetReactionTorque(InverseStep(current));
        case 7:
            return rev ? rev->GetMotorSpeed() : pri ? pri->GetMotorSpeed() : whl ? whl->GetMotorSpeed() : 0;
        case 8:
            return rev ? rev->GetJointAngle() : wld ? wld->GetReferenceAngle() : 0;
        case 9:
            return rev   ? rev->GetMotorTorque(InverseStep(w->world))
                   : whl ? whl->GetMotorTorque(InverseStep(w->world))
                         : 0;
        case 10:
            return rev ? rev->GetMaxMotorTorque() : whl ? whl->GetMaxMotorTorque() : 0;
        case 11:
            return pri ? pri->GetJointTranslation() / s : whl ? whl->GetJointTranslation() / s : 0;
        case 12:
            return pri   ? pri->GetJointSpeed()
                   : whl ? j->GetBodyB()->GetAngularVelocity() - j->GetBodyA()->GetAngularVelocity()
                         : 0;
        case 13:
            return pri ? pri->GetMotorForce(InverseStep(w->world)) : 0;
        case 14:
            return pri ? pri->GetMaxMotorForce() : 0;
        case 15:
            return dst ? dst->GetLength() / s : pul ? pul->GetLengthA() / s : 0;
        case 16:
            return pul ? pul->GetLengthB() / s : 0;
        case 17:
            return dst || whl || wld ? w->dampingRatio : 0;
        case 18:
            return dst || whl || wld ? w->frequency : 0;
        case 19:
            return rev ? rev->GetLowerLimit() * 180.0f / kPhysicsPi : 0;
        case 20:
            return rev ? rev->GetUpperLimit() * 180.0f / kPhysicsPi : 0;
        case 21:
            return rev && rev->IsLimitEnabled() ? 1 : 0;
        case 22:
            return rope ? rope->GetMaxLength() / s : 0;
        case 23:
            return fri ? fri->GetMaxTorque() : 0;
        case 24:
            return fri ? fri->GetMaxForce() : 0;
        default:
            return 0;
    }
}

void PhysicsJoint_SetValue(CPhysicsJoint* w, int kind, float v) {
    b2Joint* j = w->joint;
    if (!j || !std::isfinite(v)) return;
    const b2JointType t = j->GetType();
    auto* rev = t == e_revoluteJoint ? static_cast<b2RevoluteJoint*>(j) : nullptr;
    auto* pri = t == e_prismaticJoint ? static_cast<b2PrismaticJoint*>(j) : nullptr;
    auto* whl = t == e_wheelJoint ? static_cast<b2WheelJoint*>(j) : nullptr;
    auto* dst = t == e_distanceJoint && !w->rope ? static_cast<b2DistanceJoint*>(j) : nullptr;
    auto* rope = t == e_distanceJoint && w->rope ? static_cast<b2DistanceJoint*>(j) : nullptr;
    auto* wld = t == e_weldJoint ? static_cast<b2WeldJoint*>(j) : nullptr;
    auto* fri = t == e_frictionJoint ? static_cast<b2FrictionJoint*>(j) : nullptr;
    const float nonNegative = v > 0 ? v : 0;
    switch (kind) {
        case 7:
            if (!rev && !pri && !whl) return;
            j->GetBodyA()->SetAwake(true);
            j->GetBodyB()->SetAwake(true);
            if (rev) rev->SetMotorSpeed(v);
            if (pri) pri->SetMotorSpeed(v);
            if (whl) whl->SetMotorSpeed(v);
            break;
        case 10:
            if (rev) rev->SetMaxMotorTorque(v);
            if (whl) whl->SetMaxMotorTorque(v);
            break;
        case 14:
            if (pri) pri->SetMaxMotorForce(v);
            break;
        case 15:
            if (dst) {
                dst->SetLength(v);
                dst->SetMinLength(dst->GetLength());
                dst->SetMaxLength(dst->GetLength());
            }
            break;
        case 17:
            if (dst || whl || wld) PhysicsJoint_SetSpring(w, w->frequency, v);
            break;
        case 18:
            if (dst || whl || wld) PhysicsJoint_SetSpring(w, v, w->dampingRatio);
            break;
        case 19:
        case 20:
            if (rev) {
                float lower = kind == 19 ? v * kPhysicsPi / 180.0f : rev->GetLowerLimit();
                float upper = kind == 20 ? v * kPhysicsPi / 180.0f : rev->GetUpperLimit();
                if (lower > upper) std::swap(lower, upper);
                rev->SetLimits(lower, upper);
            }
            break;
        case 21:
            if (rev) rev->EnableLimit(v > 0.5f);
            break;
        case 22:
            if (rope) {
                rope->SetMaxLength(v);
                rope->SetLength(rope->GetMaxLength());
            }
            break;
        case 23:
            if (fri) fri->SetMaxTorque(nonNegative);
            break;
        case 24:
            if (fri) fri->SetMaxForce(nonNegative);
            break;
        default:
            break;
    }
}
