// The contacts of a frame, gathered while the library steps and raised as collision events
// after it, and what the contact variables read of the record whose events are running.
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/InstanceFlags.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Services.h"
#include "Files/Physics/Physics_Library.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"

#include <cstdint>
#include <functional>

void PhysicsContactStack::Push(b2Contact* contact) {
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    PhysicsFixtureRecord* a = Physics_WrapperOf(contact->GetFixtureA());
    PhysicsFixtureRecord* b = Physics_WrapperOf(contact->GetFixtureB());
    if (!a || !b) return;
    if (count == 0 && slotsUsed > 0) {
        slotsUsed = 0;
        if (++stamp == 0) { // after 2^32 batches the old stamps come round again
            for (PairSlot& slot : slots) slot.stamp = 0;
            stamp = 1;
        }
    }
    const bool ordered = std::less<const void*>()(a, b);
    int* slot = SlotFor(ordered ? a : b, ordered ? b : a);
    PhysicsContactRecord* record = nullptr;
    if (*slot >= 0 && *slot < count) {
        PhysicsContactRecord& r = records[*slot];
        if ((r.fixtureA == a && r.fixtureB == b) || (r.fixtureA == b && r.fixtureB == a)) record = &r;
    }
    if (record && record->manifoldCount >= kPhysicsMaxManifolds) {
        g_OutputConsole->Output("WARNING: Too many manifolds in collision\n");
        return;
    }
    if (!record) {
        if (count == static_cast<int>(records.size())) {
            if (records.size() == records.capacity()) records.reserve(records.capacity() + 10);
            records.emplace_back();
        }
        *slot = count;
        record = &records[count++];
        record->manifoldCount = 0;
        record->fixtureA = a;
        record->fixtureB = b;
    }
    const int m = record->manifoldCount++;
    record->manifolds[m] = *contact->GetManifold();
    record->world[m].normal = wm.normal;
    for (int p = 0; p < b2_maxManifoldPoints; ++p) record->world[m].points[p] = wm.points[p];
}

namespace {

std::size_t PairHash(const void* lo, const void* hi) {
    std::uint64_t h =
        reinterpret_cast<std::uintptr_t>(lo) ^ (reinterpret_cast<std::uintptr_t>(hi) * 0x9E3779B97F4A7C15ull);
    h *= 0xFF51AFD7ED558CCDull;
    return static_cast<std::size_t>(h ^ (h >> 32));
}

} // namespace

int* PhysicsContactStack::SlotFor(const void* lo, const void* hi) {
    if ((slotsUsed + 1) * 2 > slots.size()) {
        // Twice the room, the batch's slots moved over.
        std::vector<PairSlot> old(slots.empty() ? 64 : slots.size() * 2);
        old.swap(slots);
        const std::size_t mask = slots.size() - 1;
        for (const PairSlot& s : old) {
            if (s.stamp != stamp) continue;
            std::size_t h = PairHash(s.a, s.b) & mask;
            while (slots[h].stamp == stamp) h = (h + 1) & mask;
            slots[h] = s;
        }
    }
    const std::size_t mask = slots.size() - 1;
    for (std::size_t h = PairHash(lo, hi) & mask;; h = (h + 1) & mask) {
        PairSlot& s = slots[h];
        if (s.stamp != stamp) {
            s = {lo, hi, -1, stamp};
            ++slotsUsed;
            return &s.record;
        }
        if (s.a == lo && s.b == hi) return &s.record;
    }
}

PhysicsContactRecord* PhysicsContactStack::Pop() {
    return count > 0 ? &records[--count] : nullptr;
}

void PhysicsContactStack::ForgetFixture(const PhysicsFixtureRecord* fixture) {
    for (int k = 0; k < count; ++k) {
        if (records[k].fixtureA == fixture) records[k].fixtureA = nullptr;
        if (records[k].fixtureB == fixture) records[k].fixtureB = nullptr;
    }
}

void PhysicsContactListener::BeginContact(b2Contact* contact) {
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) m_stack->Push(contact);
}

void PhysicsContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) {
    m_stack->Push(contact);
}

void PhysicsWorld_DispatchContacts(CPhysicsWorld* w) {
    PhysicsWorldState* s = w->state;
    while (PhysicsContactRecord* r = s->contacts.Pop()) {
        if (!r->fixtureA || !r->fixtureB || !r->fixtureA->owner || !r->fixtureB->owner) continue;
        CInstance* a = r->fixtureA->owner->instance;
        CInstance* b = r->fixtureB->owner->instance;
        if (!a || !b) continue;
        s->currentContact = r;
        if (!(a->m_instanceFlags & kInstanceDestroyedOrPending) &&
            !(b->m_instanceFlags & kInstanceDestroyedOrPending)) {
            Event_Perform(a, b, EVENT_COLLISION, b->m_objectIndex);
            // The first event may have destroyed either side or removed a fixture.
            if (r->fixtureA && r->fixtureB && r->fixtureA->owner && r->fixtureB->owner &&
                r->fixtureA->owner->instance == a && r->fixtureB->owner->instance == b)
                Event_Perform(b, a, EVENT_COLLISION, a->m_objectIndex);
        }
        s->currentContact = nullptr;
    }
}

namespace {

// The record whose events run, when the instance is one of its two sides.
const PhysicsContactRecord* ContactOf(const CPhysicsWorld* w, const CInstance* instance) {
    const PhysicsContactRecord* r = w ? w->state->currentContact : nullptr;
    if (!r || !instance) return nullptr;
    const CPhysicsObject* o = instance->m_pPhysicsObject;
    if (!o) return nullptr;
    if ((r->fixtureA && r->fixtureA->owner == o) || (r->fixtureB && r->fixtureB->owner == o)) return r;
    return nullptr;
}

// The manifold that holds point index of the record, and the point's place in it.
bool FindPoint(const PhysicsContactRecord* r, int index, int* manifold, int* point) {
    int before = 0;
    for (int m = 0; m < r->manifoldCount; ++m) {
        const int n = r->manifolds[m].pointCount;
        if (index < before + n) {
            *manifold = m;
            *point = index - before;
            return true;
        }
        before += n;
    }
    return false;
}

} // namespace

int PhysicsWorld_GetCollisionPointCount(const CPhysicsWorld* w, const CInstance* instance) {
    const PhysicsContactRecord* r = ContactOf(w, instance);
    int n = 0;
    for (int m = 0; r && m < r->manifoldCount; ++m) n += r->manifolds[m].pointCount;
    return n;
}

bool PhysicsWorld_GetCollisionPoint(const CPhysicsWorld* w, const CInstance* instance, int index, float* x, float* y) {
    const PhysicsContactRecord* r = ContactOf(w, instance);
    int m = 0, p = 0;
    if (!r || index < 0 || !FindPoint(r, index, &m, &p)) return false;
    *x = r->world[m].points[p].x / w->scale;
    *y = r->world[m].points[p].y / w->scale;
    return true;
}

bool PhysicsWorld_GetCollisionNormal(const CPhysicsWorld* w, const CInstance* instance, int index, float* x, float* y) {
    const PhysicsContactRecord* r = ContactOf(w, instance);
    int m = 0, p = 0;
    if (!r || index < 0 || !FindPoint(r, index, &m, &p)) return false;
    const float sign = r->fixtureB && r->fixtureB->owner == instance->m_pPhysicsObject ? -1.0f : 1.0f;
    *x = sign * r->world[m].normal.x;
    *y = sign * r->world[m].normal.y;
    return true;
}

bool Physics_ReadContactVariable(const CInstance* instance, int which, int index, double* out) {
    static const char* const kNames[] = {"phy_collision_points", "phy_collision_x", "phy_collision_y",
                                         "phy_col_normal_x", "phy_col_normal_y"};
    if (which < 0 || which > 4 || !Run_Room) return false;
    if (which > 0 && index < 0) {
        Error_Report("Invalid index passed to %s %d", kNames[which], index);
        return false;
    }
    const CPhysicsWorld* w = Physics_CurrentWorld();
    if (!w) return false;
    if (which == 0) {
        *out = PhysicsWorld_GetCollisionPointCount(w, instance);
        return true;
    }
    float x = 0, y = 0;
    const bool found = which <= 2 ? PhysicsWorld_GetCollisionPoint(w, instance, index, &x, &y)
                                  : PhysicsWorld_GetCollisionNormal(w, instance, index, &x, &y);
    if (!found) return false;
    *out = which % 2 == 1 ? x : y;
    return true;
}
