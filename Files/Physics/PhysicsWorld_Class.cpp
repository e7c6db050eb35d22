// A room's physics world and its per-frame step: the paths of the room's instances, the
// simulation in sub-steps of the update speed, the write-back of bodies into their instances.
#include "Files/Code/Error.h"
#include "Files/Code/InstanceFlags.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Debug/Profiler.h"
#include "Files/Motion/Motion_Step.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Services.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Physics/Physics_Library.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"

#include <cmath>
#include <cstdio>

namespace {

void InstallWorld(CPhysicsWorld* w) {
    Physics_InstallParticleLayer(w->state);
    w->state->world.SetContactFilter(&w->state->filter);
    w->state->world.SetContactListener(&w->state->listener);
    w->state->world.SetDebugDraw(&w->state->renderer);
}

} // namespace

bool PhysicsContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    const PhysicsFilter* fa = Physics_FilterOf(a);
    const PhysicsFilter* fb = Physics_FilterOf(b);
    if (!fa || !fb) return false;
    if (fa->group == fb->group && fa->group != 0) return fa->group > 0;
    return (fa->mask & fb->bits) != 0 && (fb->mask & fa->bits) != 0;
}

CPhysicsWorld::CPhysicsWorld(float pixelsToMetres, int updateSpeed)
    : scale(pixelsToMetres), speed(updateSpeed), state(new PhysicsWorldState(this)) {
    InstallWorld(this);
}

CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& t)
    : scale(t.scale), speed(t.speed), iterations(t.iterations), gravityX(t.gravityX), gravityY(t.gravityY),
      state(new PhysicsWorldState(this)) {
    state->world.SetGravity(t.state->world.GetGravity());
    InstallWorld(this);
}

CPhysicsWorld::~CPhysicsWorld() {
    // The particles of every group go first and the group table empties; then the instances keep
    // no pointer into a world that is gone: their physics objects go, the bodies with the library
    // world.
    state->particles.Clear();
    state->groupSlots.clear();
    std::vector<CPhysicsObject*> objects;
    objects.swap(state->objects);
    for (CPhysicsObject* o : objects) {
        o->body = nullptr;
        PhysicsObject_Free(o, false);
    }
    PhysicsJoint_ForgetWorld(this);
    delete state;
}

void CPhysicsWorld::SetGravity(float x, float y) {
    gravityX = x;
    gravityY = y;
    state->world.SetGravity(b2Vec2(x, y));
    if (x == 0 && y == 0) return;
    for (b2Body* b = state->world.GetBodyList(); b; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
}

namespace {
bool g_reportChecks = false;
} // namespace

void Physics_SetCheckReporting(bool on) {
    g_reportChecks = on;
}

void Physics_ReportLibraryCheck(bool condition, const wchar_t* text) {
    if (condition || !g_reportChecks) return;
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%ls", text ? text : L"");
    Error_Report("%s", buffer);
}

int PhysicsWorld_SubSteps(int updateSpeed, int fps, float* out, int maxSteps) {
    if (fps <= 0 || updateSpeed <= 0) return 0;
    float ratio = static_cast<float>(updateSpeed) / static_cast<float>(fps);
    const float dt = 1.0f / static_cast<float>(updateSpeed);
    int n = 0;
    while (ratio > 0) {
        if (n < maxSteps) out[n] = ratio > 1 ? dt : ratio * dt;
        ++n;
        ratio -= 1;
        // A float ratio above 2^24 no longer drops by 1: the caller caps the steps anyway.
        if (n > maxSteps) {
            n = static_cast<int>(std::ceil(static_cast<double>(updateSpeed) / fps));
            break;
        }
    }
    return n;
}

namespace {

// Paths move their instances even while the world is paused; a body that is not dynamic follows
// its instance along the path.
void StepPaths(CPhysicsWorld* w) {
    CRoom* room = Run_Room;
    if (!room) return;
    for (CInstance* i = room->active.first; i;) {
        CInstance* next = i->m_pNext;
        if (i->m_hasPathTimeline) {
            const bool ended = Instance_StepPath(i);
            if (ended) Event_Perform(i, i, EVENT_OTHER, kOtherEndOfPath);
            CPhysicsObject* o = Physics_ObjectOf(i);
            if (o && o->body && o->world == w && o->body->GetType() != b2_dynamicBody) {
                o->body->SetTransform(b2Vec2(i->x * w->scale, i->y * w->scale), o->body->GetAngle());
                o->body->SetAwake(true);
            }
        }
        i = next;
    }
}

void WriteBack(CPhysicsWorld* w) {
    for (b2Body* b = w->state->world.GetBodyList(); b; b = b->GetNext()) {
        CInstance* i = Physics_InstanceOf(b);
        CPhysicsObject* o = i ? Physics_ObjectOf(i) : nullptr;
        if (!o) continue;
        const float a = b->GetAngle();
        float ox = o->offsetX, oy = o->offsetY;
        if (ox != 0 || oy != 0) {
            const float c = std::cos(a), s = std::sin(a);
            const float rx = ox * c - oy * s, ry = ox * s + oy * c;
            ox = rx;
            oy = ry;
        }
        const b2Vec2 p = b->GetPosition();
        i->x = p.x / w->scale + ox;
        i->y = p.y / w->scale + oy;
        i->SetImageAngle(-a * 180.0f / kPhysicsPi);
        i->m_instanceFlags |= kInstanceBBoxDirty;
        Instance_MarkBBoxDirty(i);
    }
}

} // namespace

void PhysicsWorld_Step(void* world, int fps, bool anyPath) {
    auto* w = static_cast<CPhysicsWorld*>(world);
    if (!w || fps <= 0) return;
    ProfilerScope timed(kProfileSection, 6);
    if (anyPath) StepPaths(w);
    if (!w->paused) {
        b2World& bw = w->state->world;
        // Bodies of instances destroyed since the last step go before the simulation; the next
        // body is taken first, as destroying unlinks this one.
        for (b2Body* b = bw.GetBodyList(); b;) {
            b2Body* next = b->GetNext();
            CInstance* i = Physics_InstanceOf(b);
            CPhysicsObject* o = i ? Physics_ObjectOf(i) : nullptr;
            if (o && (i->m_instanceFlags & kInstanceDestroyed)) {
                PhysicsObject_Free(o, true);
            } else if (o) {
                o->previousX = b->GetPosition().x;
                o->previousY = b->GetPosition().y;
            }
            b = next;
        }
        float steps[kPhysicsMaxSubSteps];
        const int wanted = PhysicsWorld_SubSteps(w->speed, fps, steps, kPhysicsMaxSubSteps);
        if (wanted > kPhysicsMaxSubSteps && !w->state->reportedSubStepCap) {
            w->state->reportedSubStepCap = true;
            Error_Report("Physics world update speed %d at %d frames per second needs %d steps a frame; stepping %d",
                         w->speed, fps, wanted, kPhysicsMaxSubSteps);
        }
        const int n = wanted < kPhysicsMaxSubSteps ? wanted : kPhysicsMaxSubSteps;
        for (int k = 0; k < n; ++k) {
            bw.Step(steps[k], w->iterations, w->iterations);
            w->state->particles.Step(bw, steps[k]);
        }
        bw.ClearForces();
        WriteBack(w);
        PhysicsWorld_DispatchContacts(w);
    }
}
