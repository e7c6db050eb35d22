#include "Files/Object/RTree.h"

#include "Files/Code/InstanceFlags.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Run/Run_Room.h"

#include <algorithm>

std::uint32_t g_RTreeSkipMask = kRTreeDefaultSkipMask;
std::int64_t g_RTreeSearchCount = 0;
std::int64_t g_RTreeRebuildCount = 0;

namespace {
InstanceTree* s_trees[3] = {nullptr, nullptr, nullptr};

// An intrusive queue through one of the instance's two links; head insertion.
struct RTreeInstanceQueue {
    CInstance::QueueLink CInstance::*link;
    CInstance* head = nullptr;
    int count = 0;

    bool Holds(CInstance* i) const { return (i->*link).owner == this; }
    void Remove(CInstance* i) {
        CInstance::QueueLink& l = i->*link;
        if (l.owner != this) return;
        if (l.prev)
            (l.prev->*link).next = l.next;
        else
            head = l.next;
        if (l.next) (l.next->*link).prev = l.prev;
        l = {};
        --count;
    }
    void PushHead(CInstance* i) {
        Remove(i);
        CInstance::QueueLink& l = i->*link;
        l.prev = nullptr;
        l.next = head;
        l.owner = this;
        if (head) (head->*link).prev = i;
        head = i;
        ++count;
    }
    void Clear() {
        while (head) Remove(head);
    }
};
RTreeInstanceQueue s_dirty{&CInstance::m_dirtyLink};
RTreeInstanceQueue s_check{&CInstance::m_checkLink};

RTreeRect RTree_InstanceRect(const float box[4]) {
    return {{std::min(box[0], box[2]), std::min(box[1], box[3])}, {std::max(box[0], box[2]), std::max(box[1], box[3])}};
}

// Removes the entry under the rectangle, else under the whole tree (the box changed without a
// flush, so the entry sits under another rectangle).
bool RTree_TreeRemove(InstanceTree* tree, CInstance* i, const RTreeRect& r) {
    if (!tree->RemoveEntry(r, i)) return true;
    return !tree->RemoveEntry(tree->RootCover(), i);
}

bool RTree_ObjectTakesPart(const CObject* o) {
    return o && (o->flags & (kObjectCollisionEvents | kObjectCollisionTarget));
}
} // namespace

InstanceTree* RTree_Get(int space) {
    if (space < 0 || space > 2) space = 0;
    if (!s_trees[space]) s_trees[space] = new InstanceTree(kRTreeNodesPerBlock);
    return s_trees[space];
}

bool Instance_IsCollisionParticipant(const CInstance* i) {
    return RTree_ObjectTakesPart(i->m_pObject) || (i->m_instanceFlags & kInstanceSolid) || Collision_AllTracked;
}

bool Instance_NoLayerFilter(CInstance*) {
    return false;
}

void Instance_MarkBBoxDirty(CInstance* i) {
    if (!i->m_pObject) return;
    if (!RTree_ObjectTakesPart(i->m_pObject) && !(i->m_instanceFlags & kInstanceSolid)) return;
    s_dirty.PushHead(i);
    Instance_TrackCollisions(i);
}

void Instance_TrackCollisions(CInstance* i) {
    if (i->m_pObject && (i->m_pObject->flags & kObjectCollisionEvents)) s_check.PushHead(i);
}

void Instance_RefreshBBox(CInstance* i) {
    i->ComputeBoundingBox(true);
    Instance_TrackCollisions(i);
}

void RTree_UpdateInstance(CInstance* i, const float oldBox[4]) {
    const bool inTree = i->m_instanceFlags & kInstanceInRTree;
    // 1. Instances out of play gain no entry
    if ((!inTree && (i->m_instanceFlags & kInstanceNotLive)) || !i->m_pObject) return;
    // 2. No updates while a search walks the tree
    InstanceTree* tree = RTree_Get(Instance_GetCollisionSpace(i));
    if (tree->searching) return;
    // 3. Only participants are indexed (managed ones stay out while rollback manages objects)
    if (!(i->m_pObject->flags & kObjectInitial) || !Instance_IsCollisionParticipant(i)) return;
    if ((i->m_instanceFlags & kInstanceManaged) && Object_AnyManaged()) return;
    // 4. Out from under the old box
    if (inTree) RTree_TreeRemove(tree, i, RTree_InstanceRect(oldBox));
    // 5. In under the new one
    const float box[4] = {i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom};
    const RTreeRect r = RTree_InstanceRect(box);
    tree->Insert(r.min, r.max, i);
    i->m_instanceFlags |= kInstanceInRTree;
}

void RTree_RemoveInstance(CInstance* i) {
    if (i->m_instanceFlags & kInstanceInRTree) {
        const float box[4] = {i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom};
        const RTreeRect r = RTree_InstanceRect(box);
        const int space = Instance_GetCollisionSpace(i);
        // A layer move may have changed the space since the entry went in: the others are
        // searched too rather than leave a pointer behind.
        // A tree that was deleted took its entries with it.
        if (!s_trees[space] || !RTree_TreeRemove(s_trees[space], i, r))
            for (int s = 0; s < 3; ++s)
                if (s != space && s_trees[s] && RTree_TreeRemove(s_trees[s], i, r)) break;
        i->m_instanceFlags &= ~kInstanceInRTree;
    }
    s_dirty.Remove(i);
    s_check.Remove(i);
}

void RTree_FlushDirty() {
    while (CInstance* i = s_dirty.head) {
        s_dirty.Remove(i);
        if (!(i->m_instanceFlags & kInstanceNotLive)) i->ComputeBoundingBox(true);
    }
}

void RTree_DeleteAll() {
    for (InstanceTree*& t : s_trees) {
        delete t;
        t = nullptr;
    }
}

void RTree_ResetAll() {
    for (InstanceTree*& t : s_trees) {
        delete t;
        t = new InstanceTree(kRTreeNodesPerBlock);
    }
    s_dirty.Clear();
    s_check.Clear();
}

void RTree_RebuildAll(bool resetTargets) {
    ++g_RTreeRebuildCount;
    // 1. Fresh trees. One that is untouched already is one: every room of a data file rebuilds
    // them as it is loaded, and a new tree takes a cleared block of 1,024 nodes.
    for (InstanceTree*& t : s_trees) {
        if (t && t->Untouched() && !t->searching) continue;
        delete t;
        t = new InstanceTree(kRTreeNodesPerBlock);
    }
    // 2. Query targets forgotten when asked
    if (!Run_Room) return;
    if (resetTargets) Object_ForEach([](CObject* o) { o->flags &= ~kObjectCollisionTarget; });
    // 3. Every active instance queued and indexed again
    if (CInstanceList* active = Room_ActiveList(Run_Room)) {
        for (CInstance* i = active->first; i; i = i->m_pNext) {
            i->m_instanceFlags = (i->m_instanceFlags & ~kInstanceInRTree) | kInstanceBBoxDirty;
            if (RTree_ObjectTakesPart(i->m_pObject) || (i->m_instanceFlags & kInstanceSolid)) {
                s_dirty.PushHead(i);
                Instance_TrackCollisions(i);
            }
            if (!(i->m_instanceFlags & g_RTreeSkipMask) && i->m_pObject && (i->m_pObject->flags & kObjectInitial))
                i->ComputeBoundingBox(true);
        }
    }
    // 4. Deactivated instances keep no entry
    if (CInstanceList* off = Room_DeactivatedList(Run_Room))
        for (CInstance* i = off->first; i; i = i->m_pNext) i->m_instanceFlags &= ~kInstanceInRTree;
}

std::vector<CInstance*> RTree_CheckQueueSnapshot() {
    std::vector<CInstance*> out;
    for (CInstance* i = s_check.head; i; i = i->m_checkLink.next) out.push_back(i);
    return out;
}

CInstance* RTree_CheckQueueHead() {
    return s_check.head;
}

void RTree_CheckQueueRemove(CInstance* i) {
    s_check.Remove(i);
}

void RTree_CheckQueuePush(CInstance* i) {
    s_check.PushHead(i);
}

void RTree_CheckQueueClear() {
    s_check.Clear();
}

int RTree_DirtyQueueCount() {
    return s_dirty.count;
}
