#include "Files/Object/Instance.h"

#include "Files/Code/GarbageCollector.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Neighbours.h"
#include "Files/Run/Run_Room.h"

#include <cassert>
#include <unordered_map>
#include <vector>

std::int64_t g_EventPassCounter = 0;
std::int32_t g_InstanceLastId = kInstanceIdBase;
std::int32_t g_InstanceDestroyedCount = 0;
std::uint64_t g_InstanceListGeneration = 0;

namespace {
std::unordered_map<std::int32_t, CInstance*>& Instance_IdTable() {
    static std::unordered_map<std::int32_t, CInstance*> table;
    return table;
}
std::vector<CInstance*> s_instanceActivated;
} // namespace

CInstance::CInstance(float px, float py, std::int32_t newId, std::int32_t objectIndex, std::uint32_t flags)
    : ZDObjectBase(0, VALUE_UNSET), m_objectIndex(objectIndex), m_instanceFlags(flags), id(newId), x(px), y(py),
      xstart(px), ystart(py), xprevious(px), yprevious(py) {
    m_objectKind = OBJECT_KIND_INSTANCE;
    m_pClassName = "instance";
    for (auto& a : alarm) a = -1;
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
    m_instanceFlags |= kInstanceBBoxDirty;
    RegisterWithCollector();
}

CInstance::~CInstance() {
    // A deleted instance must leave no pointer behind in the tables that name it.
    UnlinkFromObject();
    auto& table = Instance_IdTable();
    auto it = table.find(id);
    if (it != table.end() && it->second == this) table.erase(it);
    std::erase(s_instanceActivated, this);
    InstanceList_Remove(this);
}

void CInstance::UnlinkFromObject() {
    CObject* o = m_pOldObject ? m_pOldObject : m_pObject;
    if (o) Object_RemoveInstance(o, this);
    if (m_pOldObject && m_pObject && m_pOldObject != m_pObject) Object_RemoveInstance(m_pObject, this);
    m_pOldObject = nullptr;
}

void CInstance::FinishObjectChange() {
    if (!m_pOldObject) return;
    Object_RemoveInstance(m_pOldObject, this);
    m_pOldObject = nullptr;
    if (!(m_instanceFlags & kInstanceInDeactivatedList)) Object_AddInstance(m_pObject, this);
}

std::uint32_t CInstance::Deactivate() {
    const std::uint32_t before = m_instanceFlags;
    if (!(m_instanceFlags & kInstanceInDeactivatedList)) Instance_ActivatedAdd(this);
    m_instanceFlags |= kInstanceDeactivated;
    if (m_instanceFlags != before) ++g_InstanceListGeneration;
    return m_instanceFlags;
}

std::uint32_t CInstance::ActivateNow() {
    const std::uint32_t before = m_instanceFlags;
    if (m_instanceFlags & kInstanceInDeactivatedList) Instance_ActivatedAdd(this);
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
}

// ---------------------------------------------------------------------------------------------

void CInstanceList::Append(CInstance* i) {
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
    if (g_RunActivationSet.insert(instance).second) s_instanceActivated.push_back(instance);
}
void Instance_ActivatedClear() {
    s_instanceActivated.clear();
}

// ---------------------------------------------------------------------------------------------
// Least bodies of the room side, until the room type is linked in: the room is opaque here, so its
// two lists are kept beside it, keyed by the room pointer, and no room is persistent. The room
// type defines the strong versions (its own list fields).

namespace {
struct InstanceLeastRoomLists {
    CInstanceList active, deactivated;
};
std::unordered_map<CRoom*, InstanceLeastRoomLists>& Instance_LeastRooms() {
    static std::unordered_map<CRoom*, InstanceLeastRoomLists> rooms;
    return rooms;
}
} // namespace

__attribute__((weak)) CInstanceList* Room_ActiveList(CRoom* room) {
    return room ? &Instance_LeastRooms()[room].active : nullptr;
}
__attribute__((weak)) CInstanceList* Room_DeactivatedList(CRoom* room) {
    return room ? &Instance_LeastRooms()[room].deactivated : nullptr;
}
__attribute__((weak)) bool Room_IsPersistent(CRoom*) {
    return false;
}

namespace {
// Steps shared by every way of linking an instance into the room: pin, active list, id table,
// object lists, collision tracking inherited from an ancestor.
void Instance_LinkIntoRoom(CRoom* room, CInstance* i) {
    if (GC_ManagesInstances()) GC_PinObject(i);
    if (CInstanceList* list = Room_ActiveList(room)) list->Append(i);
    Instance_AddToIdMap(i);
    if (i->m_pObject) {
        Object_AddInstance(i->m_pObject, i);
        CObject* o = i->m_pObject;
        if (!(o->flags & (kObjectCollisionEvents | kObjectCollisionTarget)))
            for (CObject* a = o->parent; a; a = a->parent)
                if (a->flags & (kObjectCollisionEvents | kObjectCollisionTarget)) {
                    o->flags |= kObjectCollisionTarget;
                    break;
                }
    }
    Instance_RefreshBBox(i);
}
} // namespace

__attribute__((weak)) CInstance* Room_CreateInstanceDepth(CRoom* room, float x, float y, int depth, int objectIndex) {
    if (!room) return nullptr;
    auto* i = new CInstance(x, y, ++g_InstanceLastId, objectIndex);
    i->depth = static_cast<float>(depth);
    Instance_LinkIntoRoom(room, i);
    return i;
}

__attribute__((weak)) CInstance* Room_CreateInstanceLayer(CRoom* room, float x, float y, CLayer* layer,
                                                          int objectIndex) {
    if (!room || !layer) return nullptr;
    auto* i = new CInstance(x, y, ++g_InstanceLastId, objectIndex);
    Instance_LinkIntoRoom(room, i);
    return i;
}

__attribute__((weak)) void Room_AddInstance(CRoom* room, CInstance* instance) {
    if (room && instance) Instance_LinkIntoRoom(room, instance);
}
