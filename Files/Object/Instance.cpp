/*
 * Builds, copies, links and deletes instances, and keeps the tables that find them: by id, by
 * activation within the frame, and through the linked lists of a room. The constructor fills an
 * instance from its object definition and registers it with the collector, but leaves the id
 * table, the room list and the object's lists to separate calls. Deactivation and object changes
 * take effect in two steps: the flag or field changes at once, and the lists follow in a later
 * pass. List edits and activation flag changes bump g_InstanceListGeneration, which tells cached
 * walks to look again. The destructor undoes the links, whichever of them were made.
 */
#include "Files/Object/Instance.h"

#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectServices.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Object/RTree.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Neighbours.h"
#include "Files/Run/Run_Room.h"

#include <cassert>
#include <cstddef>
#include <unordered_map>
#include <vector>

std::int64_t g_EventPassCounter = 0;
std::int32_t g_InstanceLastId = kInstanceIdBase;
std::int32_t g_InstanceDestroyedCount = 0;
bool g_InstanceReapDeactivated = false;
bool g_InstanceReapActive = false;
std::uint64_t g_InstanceListGeneration = 0;
std::uint64_t g_InstanceDrawGeneration = 0;

// The hot line of the instance (see the members): it starts a cache line when the instance does,
// and the walks' fields end within it. (offsetof on a class with virtual functions is what the
// compiler defines it as: the offset in this layout.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(CInstance, m_instanceFlags) % 64 == 0);
static_assert(offsetof(CInstance, m_hasPathTimeline) < offsetof(CInstance, m_instanceFlags) + 64);
// The motion step loads the position and the speeds as pairs (Instance_MoveBySpeed).
static_assert(offsetof(CInstance, y) == offsetof(CInstance, x) + 4);
static_assert(offsetof(CInstance, vspeed) == offsetof(CInstance, hspeed) + 4);
#pragma GCC diagnostic pop

namespace {
// The table is a local static, built on first use, so code that runs during static initialization
// of another source file can already call this.
std::unordered_map<std::int32_t, CInstance*>& Instance_IdTable() {
    static std::unordered_map<std::int32_t, CInstance*> table;
    return table;
}
// Keeps the order of activation, while g_RunActivationSet keeps out duplicates;
// Instance_ActivatedAdd fills both together.
std::vector<CInstance*> s_instanceActivated;
} // namespace

// With no definition under objectIndex, m_pObject is null and the sprite, mask and depth keep
// their member defaults. The definition's flags are added to those passed in, so a bit the caller
// sets stays set even when the object lacks it.
CInstance::CInstance(float px, float py, std::int32_t newId, std::int32_t objectIndex, std::uint32_t flags)
    : ZDObjectBase(0, VALUE_UNSET), m_instanceFlags(flags), m_objectIndex(objectIndex), x(px), y(py), xprevious(px),
      yprevious(py), id(newId), xstart(px), ystart(py) {
    m_objectKind = OBJECT_KIND_INSTANCE;
    m_pClassName = "instance";
    for (auto& a : alarm) a = -1;
    // The stamp lets Instance_PassSkips leave out instances born during a pass. A pass that reads
    // 7 raises the counter to 8; an instance made by one of its events gets stamp 8, and 8 > 7
    // skips it. The next pass reads 8 and takes it in.
    m_creationStamp = g_EventPassCounter;
    m_pObject = Object_Find(objectIndex);
    if (m_pObject) {
        sprite_index = m_pObject->spriteIndex;
        mask_index = m_pObject->maskIndex;
        depth = static_cast<float>(m_pObject->depth);
        if (m_pObject->flags & kObjectVisible) m_instanceFlags |= kInstanceVisible;
        if (m_pObject->flags & kObjectSolid) m_instanceFlags |= kInstanceSolid;
        if (m_pObject->flags & kObjectPersistent) m_instanceFlags |= kInstancePersistent;
        if (m_pObject->flags & kObjectManaged) m_instanceFlags |= kInstanceManaged;
    }
    // The box fields are still zero here, so the box must count as out of date until it is first
    // computed.
    m_instanceFlags |= kInstanceBBoxDirty;
    RegisterWithCollector();
    SetPrototype(ObjectServices_InstancePrototype());
}

CInstance::~CInstance() {
    DropSkeletonAnimation();
    DropMaskSkeleton();
    // A deleted instance must leave no pointer behind in the tables that name it.
    UnlinkFromObject();
    auto& table = Instance_IdTable();
    auto it = table.find(id);
    // The entry goes only if it still names this instance: another one may have been entered under
    // the same id, and it must stay reachable.
    if (it != table.end() && it->second == this) table.erase(it);
    std::erase(s_instanceActivated, this);
    InstanceList_Remove(this);
    // Out of the spatial index and its queues (a no-op when the reaper already took it out).
    RTree_RemoveInstance(this);
    if (m_pPhysicsObject) Physics_InstanceGone(this);
    delete m_pPathTimeline;
    m_pPathTimeline = nullptr;
    m_hasPathTimeline = false;
}

void CInstance::Free(bool keepSmallMap) {
    ZDObjectBase::Free(keepSmallMap);
    // The instance deletes itself, so it has to come from new, and the caller must not touch it
    // after this returns.
    delete this;
}

void CInstance::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
    delete this;
}

bool CInstance::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    // When the base class returns false, the source object is not queued and the result is passed
    // on.
    if (!ZDObjectBase::GCMark(markBits, markBitCount)) return false;
    if (m_pSourceObject) GC_QueueMark(m_pSourceObject, false, this);
    return true;
}

void Instance_CountDestroyed(const CInstance* instance) {
    ++g_InstanceDestroyedCount;
    // Reads the deactivated bit as it stands at the call, so the activation flag must not change
    // between the destruction and this count.
    if (instance->m_instanceFlags & kInstanceDeactivated)
        g_InstanceReapDeactivated = true;
    else
        g_InstanceReapActive = true;
}

namespace {
// The definition still in the table under the index, or null: an instance can outlive the object
// table (the collector frees it later), and then it has no lists to leave.
CObject* Instance_LiveObject(CObject* object, std::int32_t index) {
    // The old pointer is compared but not dereferenced, so it may belong to a definition that is
    // already gone. If the index now holds another definition, the pointers differ and the result
    // is null.
    return (object && Object_Find(index) == object) ? object : nullptr;
}
} // namespace

void CInstance::UnlinkFromObject() {
    CObject* old = Instance_LiveObject(m_pOldObject, m_oldObjectIndex);
    CObject* now = Instance_LiveObject(m_pObject, m_objectIndex);
    if (old) Object_RemoveInstance(old, this);
    // During a pending object change the two differ and both are left; otherwise the test against
    // old avoids a second removal from the same object. m_pObject and m_objectIndex keep their
    // values, so the instance still knows its object.
    if (now && now != old) Object_RemoveInstance(now, this);
    m_pOldObject = nullptr;
    m_oldObjectIndex = -1;
}

void CInstance::FinishObjectChange() {
    // A null m_pOldObject means no change is pending. UnlinkFromObject clears it too, so an
    // instance reaped before the pending pass is not put back on any object's list here.
    if (!m_pOldObject) return;
    if (CObject* old = Instance_LiveObject(m_pOldObject, m_oldObjectIndex)) Object_RemoveInstance(old, this);
    m_pOldObject = nullptr;
    m_oldObjectIndex = -1;
    if (!(m_instanceFlags & kInstanceInDeactivatedList)) Object_AddInstance(m_pObject, this);
}

std::uint32_t CInstance::Deactivate() {
    const std::uint32_t before = m_instanceFlags;
    // The test is on the list the instance sits in, not on its flag. An instance already in the
    // deactivated list has nowhere to move and is not queued.
    if (!(m_instanceFlags & kInstanceInDeactivatedList)) Instance_ActivatedAdd(this);
    m_instanceFlags |= kInstanceDeactivated;
    // A second call in a row finds the flag already set and leaves the generation alone, so cached
    // lists are not thrown away for nothing.
    if (m_instanceFlags != before) ++g_InstanceListGeneration;
    return m_instanceFlags;
}

std::uint32_t CInstance::ActivateNow() {
    const std::uint32_t before = m_instanceFlags;
    if (m_instanceFlags & kInstanceInDeactivatedList) Instance_ActivatedAdd(this);
    // Must come before the flag is cleared below, since the test reads the old state: an instance
    // that was active already needs no new box.
    if (m_instanceFlags & kInstanceDeactivated) Instance_MarkBBoxDirty(this);
    m_instanceFlags &= ~kInstanceDeactivated;
    if (m_instanceFlags != before) ++g_InstanceListGeneration;
    return m_instanceFlags;
}

void CInstance::SetDeactivated(bool deactivated) {
    const std::uint32_t before = m_instanceFlags;
    if (!deactivated && (m_instanceFlags & kInstanceDeactivated)) Instance_MarkBBoxDirty(this);
    if (deactivated)
        m_instanceFlags |= kInstanceDeactivated;
    else
        m_instanceFlags &= ~kInstanceDeactivated;
    if (m_instanceFlags != before) ++g_InstanceListGeneration;
}

void CInstance::CopyFrom(const CInstance* s) {
    CopyMembersFrom(s, false);
    m_pObject = s->m_pObject;
    m_objectIndex = s->m_objectIndex;
    m_instanceFlags = s->m_instanceFlags;
    sprite_index = s->sprite_index;
    m_sequenceHead = s->m_sequenceHead;
    m_sequencePreviousHead = s->m_sequencePreviousHead;
    m_sequenceDirection = s->m_sequenceDirection;
    // sprite_index was assigned directly above, not through SetSpriteIndex, so the draw walks have
    // to be told here.
    ++g_InstanceDrawGeneration;
    CopySkeletonAnimationFrom(s);
    mask_index = s->mask_index;
    image_index = s->image_index;
    image_speed = s->image_speed;
    image_xscale = s->image_xscale;
    image_yscale = s->image_yscale;
    image_angle = s->image_angle;
    image_alpha = s->image_alpha;
    image_blend = s->image_blend;
    x = s->x, y = s->y, xstart = s->xstart, ystart = s->ystart, xprevious = s->xprevious, yprevious = s->yprevious;
    direction = s->direction, speed = s->speed, friction = s->friction;
    gravity_direction = s->gravity_direction, gravity = s->gravity, hspeed = s->hspeed, vspeed = s->vspeed;
    bbox_left = s->bbox_left, bbox_top = s->bbox_top, bbox_right = s->bbox_right, bbox_bottom = s->bbox_bottom;
    for (int i = 0; i < kAlarmCount; ++i) alarm[i] = s->alarm[i];
    m_pCreationCode = s->m_pCreationCode;
    m_pPreCreateCode = s->m_pPreCreateCode;
    m_layerId = s->m_layerId;
    depth = s->depth;
    m_pendingFrameDelta = s->m_pendingFrameDelta;
    // The cached count belonged to the sprite the copy had before; -1 is the member's initial,
    // unfilled value.
    m_frameCountCache = -1;
    // The path state through its setters; the path's room start stays the copy's own.
    if (const PathAndTimeline* p = s->m_pPathTimeline) {
        // The setters create the record on first use, so the copy gets one of its own and the two
        // never share a pointer. When the source has no record, this block is skipped and the
        // copy's path state stays as it was.
        SetPathIndex(p->pathIndex);
        SetPathPosition(p->pathPosition);
        SetPathSpeed(p->pathSpeed);
        SetPathScale(p->pathScale);
        SetPathOrientation(p->pathOrientation);
        SetPathEndAction(p->pathEndAction);
        SetPathPositionPrevious(p->pathPositionPrevious);
        SetTimelineIndex(p->timelineIndex);
        SetTimelinePositionPrevious(p->timelinePositionPrevious);
        SetTimelinePosition(p->timelinePosition);
        SetTimelineSpeed(p->timelineSpeed);
    }
    // The dirty bit arrived with the flags, but m_dirtyLink is not copied, so the copy has to be
    // marked in its own right.
    if (m_instanceFlags & kInstanceBBoxDirty) Instance_MarkBBoxDirty(this);
}

// ---------------------------------------------------------------------------------------------

void CInstanceList::Append(CInstance* i) {
    // The instance must not be in a list already: its links are overwritten, and the old
    // neighbours would still point at it. In an empty list last is null, so first and last both
    // become i.
    i->m_pNext = nullptr;
    i->m_pPrev = last;
    if (last)
        last->m_pNext = i;
    else
        first = i;
    last = i;
    ++count;
    ++g_InstanceListGeneration;
}

void CInstanceList::Prepend(CInstance* i) {
    i->m_pPrev = nullptr;
    i->m_pNext = first;
    if (first)
        first->m_pPrev = i;
    else
        last = i;
    first = i;
    ++count;
    ++g_InstanceListGeneration;
}

void CInstanceList::Remove(CInstance* i) {
    // A null m_pPrev means either the head of this list or an instance that is not in it, and
    // comparing with first tells them apart. An instance further down another list does have a
    // m_pPrev and is not told apart, so the caller must know the list is the right one;
    // Instance_DeleteAll asks Contains first.
    if (i->m_pPrev)
        i->m_pPrev->m_pNext = i->m_pNext;
    else if (first == i)
        first = i->m_pNext;
    else
        return; // not in this list
    if (i->m_pNext)
        i->m_pNext->m_pPrev = i->m_pPrev;
    else
        last = i->m_pPrev;
    // Cleared links make a repeated Remove harmless: m_pPrev is null, first is another instance,
    // and the call returns before count drops again.
    i->m_pNext = i->m_pPrev = nullptr;
    --count;
    ++g_InstanceListGeneration;
}

bool CInstanceList::Contains(const CInstance* i) const {
    for (CInstance* c = first; c; c = c->m_pNext)
        if (c == i) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------

void Instance_AddToIdMap(CInstance* instance) {
    if (!instance) return;
    auto [it, added] = Instance_IdTable().emplace(instance->id, instance);
    // Ids are unique: a second instance under an id would leave one of them unreachable and the
    // other dangling once removed.
    assert(added || it->second == instance);
    // emplace leaves an existing entry alone. Where asserts are compiled out, the newer instance
    // takes over the id, and the pointer test in Instance_RemoveFromIdMap keeps the older one from
    // erasing it.
    if (!added) it->second = instance;
}

void Instance_RemoveFromIdMap(CInstance* instance) {
    if (!instance) return;
    auto& table = Instance_IdTable();
    auto it = table.find(instance->id);
    if (it != table.end() && it->second == instance) table.erase(it);
}

CInstance* Instance_FindById(std::int32_t id) {
    auto& table = Instance_IdTable();
    auto it = table.find(id);
    return it == table.end() ? nullptr : it->second;
}

std::int32_t Instance_IdMapCount() {
    return static_cast<std::int32_t>(Instance_IdTable().size());
}

void Instance_ClearIdMap() {
    Instance_IdTable().clear();
}

int Instance_ActivatedCount() {
    return static_cast<int>(s_instanceActivated.size());
}
CInstance* Instance_ActivatedAt(int position) {
    return (position >= 0 && position < Instance_ActivatedCount()) ? s_instanceActivated[position] : nullptr;
}
void Instance_ActivatedAdd(CInstance* instance) {
    // The set's answer decides: an instance queued twice in a frame keeps its first place in the
    // order.
    if (g_RunActivationSet.insert(instance).second) s_instanceActivated.push_back(instance);
}
void Instance_ActivatedClear() {
    // Empties the ordered list alone. An instance still in g_RunActivationSet would be refused by
    // the next Instance_ActivatedAdd, so the set has to be cleared along with it.
    s_instanceActivated.clear();
}

// ---------------------------------------------------------------------------------------------

void Instance_SetListsChanged() {
    ++g_InstanceListGeneration;
}

void Instance_DeleteAll() {
    std::vector<CInstance*> all;
    // Pointers are gathered first because the destructor erases from the id table, which would
    // invalidate an iterator walking it. With the table cleared beforehand, that lookup simply
    // finds nothing.
    for (const auto& [id, instance] : Instance_IdTable()) all.push_back(instance);
    Instance_IdTable().clear();
    for (CInstance* i : all) {
        // Out of whichever list of the room in play holds it, so no list keeps a freed link.
        if (Run_Room)
            for (CInstanceList* list : {Room_ActiveList(Run_Room), Room_DeactivatedList(Run_Room)})
                if (list && list->Contains(i)) list->Remove(i);
        GC_UnpinObject(i);
        delete i;
    }
}
