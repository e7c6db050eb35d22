// The collision event pass: instances that moved or changed since the last pass are tested
// against what the spatial index finds near them, and each overlapping pair whose objects have
// Collision events for each other gets both events.
#include "Files/Object/Collision_Pass.h"

#include "Files/Code/InstanceFlags.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Debug/Profiler.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Sprites.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Object/RTree.h"
#include "Files/Option/Options.h"

#include <algorithm>
#include <utility>
#include <vector>

std::int32_t g_CollisionPassCounter = 0;
std::int32_t g_CollisionVisited = 0;
std::int32_t g_CollisionConfirmed = 0;

namespace {
std::vector<std::pair<CInstance*, CInstance*>> s_pairs;

bool Collision_Wanted(CInstance* a, CInstance* b) {
    return Object_FindEvent(a->m_pObject, EVENT_COLLISION, b->m_objectIndex) ||
           Object_FindEvent(b->m_pObject, EVENT_COLLISION, a->m_objectIndex);
}

void Collision_MoveBack(CInstance* i) {
    i->SetPosition(i->xprevious, i->yprevious);
    if (i->m_pPathTimeline) i->m_pPathTimeline->pathPosition = i->m_pPathTimeline->pathPositionPrevious;
}

// The pair's events, with solid instances put back first (steps 3 to 5 of a pair). The second
// test after the renewed move takes the boxes of the new positions: with the boxes from before
// the move it would only find the overlap that was just undone.
void Collision_Raise(CInstance* f, CInstance* s) {
    const bool solid = (f->m_instanceFlags | s->m_instanceFlags) & kInstanceSolid;
    if (solid) {
        Collision_MoveBack(f);
        Collision_MoveBack(s);
    }
    Event_Perform(f, s, EVENT_COLLISION, s->m_objectIndex);
    Event_Perform(s, f, EVENT_COLLISION, f->m_objectIndex);
    // Compatibility mode lets solid instances try their move once more after the events.
    if (g_Options.collisionCompatibility && solid) {
        f->StepPath();
        s->StepPath();
        f->SetPosition(f->x + f->hspeed, f->y + f->vspeed);
        s->SetPosition(s->x + s->hspeed, s->y + s->vspeed);
        if (f->CollideInstance(s, true)) {
            Collision_MoveBack(f);
            Collision_MoveBack(s);
        }
    }
}

bool Collision_Live(const CInstance* i) {
    return !(i->m_instanceFlags & kInstanceNotLive);
}
} // namespace

bool Event_CollisionCandidate(CInstance* found, CInstance* checked) {
    ++g_CollisionVisited;
    if (found != checked && found->m_collisionStamp != g_CollisionPassCounter && found->m_pObject &&
        checked->m_pObject && Collision_Wanted(checked, found))
        s_pairs.emplace_back(checked, found);
    return true;
}

void CollisionPair_Process(CInstance* f, CInstance* s) {
    // 1. The pair must still meet, and both be active
    if (!f->CollideInstance(s, false)) return;
    if ((f->m_instanceFlags | s->m_instanceFlags) & kInstanceDeactivated) return;
    // 2. Counted; the second is tested again next pass (resting pairs keep colliding)
    ++g_CollisionConfirmed;
    Instance_TrackCollisions(s);
    // 3-5. Solid ones back, both events
    Collision_Raise(f, s);
}

void Event_CollisionPass() {
    ProfilerScope timed(kProfileSection, 0);
    // 1. No pairs yet
    s_pairs.clear();
    // 2. Boxes brought up to date (and into the index)
    RTree_FlushDirty();
    // 3. Each queued instance against what its tree finds under its box
    std::vector<CInstance*> again;
    while (CInstance* e = RTree_CheckQueueHead()) {
        RTree_CheckQueueRemove(e);
        if (e->m_instanceFlags & kInstanceNotLive) continue;
        InstanceTree* tree = RTree_Get(Instance_GetCollisionSpace(e));
        const float lo[2] = {std::min(e->bbox_left, e->bbox_right), std::min(e->bbox_top, e->bbox_bottom)};
        const float hi[2] = {std::max(e->bbox_left, e->bbox_right), std::max(e->bbox_top, e->bbox_bottom)};
        ++g_RTreeSearchCount;
        tree->Search(lo, hi, [e](CInstance* w) { return Event_CollisionCandidate(w, e); });
        // An animated precise mask can meet something new without moving.
        const int mask = e->MaskSprite();
        if ((e->m_instanceFlags & kInstancePreciseMask) && mask >= 0 && g_InstanceSprites.frameCount(mask) > 1)
            again.push_back(e);
        e->m_collisionStamp = g_CollisionPassCounter;
    }
    // 4. The next pass starts from the animated masks only
    ++g_CollisionPassCounter;
    g_CollisionVisited = 0;
    g_CollisionConfirmed = 0;
    RTree_CheckQueueClear();
    for (CInstance* i : again) RTree_CheckQueuePush(i);
    // 5. The pairs in the order found
    for (std::size_t k = 0; k < s_pairs.size(); ++k) CollisionPair_Process(s_pairs[k].first, s_pairs[k].second);
    // 6. Managed objects are not indexed: their pairs are tested exhaustively
    if (Object_AnyManaged()) {
        std::vector<CObject*> objects;
        Object_ForEach([&](CObject* o) { objects.push_back(o); });
        std::sort(objects.begin(), objects.end(), [](CObject* a, CObject* b) { return a->index < b->index; });
        for (std::size_t p = 0; p < objects.size(); ++p)
            for (std::size_t q = p; q < objects.size(); ++q) {
                CObject* a = objects[p];
                CObject* b = objects[q];
                if (!((a->flags | b->flags) & kObjectManaged) || !ObjectLists_PairWanted(a->index, b->index)) continue;
                for (CObjectInstanceNode* na = a->ownInstances.first; na; na = na->next)
                    for (CObjectInstanceNode* nb = b->ownInstances.first; nb; nb = nb->next) {
                        CInstance* ia = na->instance;
                        CInstance* ib = nb->instance;
                        if (!Collision_Live(ia) || !Collision_Live(ib)) continue;
                        if (ia->CollideInstance(ib, true)) Collision_Raise(ia, ib);
                    }
            }
    }
}
