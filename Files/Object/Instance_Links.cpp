// The instance links of variable access and the with-statement, over the real instances.
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"

std::int32_t Instance_GetId(CInstance* instance) {
    return instance ? instance->id : -1;
}

std::uint32_t Instance_GetFlags(CInstance* instance) {
    // Null reads as destroyed, so a caller that tests the flags treats a missing instance like a
    // dead one.
    return instance ? instance->m_instanceFlags : kInstanceDestroyed;
}

std::int32_t Instance_GetObjectIndex(CInstance* instance) {
    return instance ? instance->m_objectIndex : -1;
}

void Room_ForEachInstance(InstanceVisitor visit, void* context) {
    for (CInstanceList* list : {Room_ActiveList(Run_Room), Room_DeactivatedList(Run_Room)}) {
        if (!list) continue;
        for (CInstance* i = list->first; i;) {
            // The next link is read before the visit, so the visitor may unlink or delete the
            // instance it is given, but not the one after it. Returning false ends the whole walk,
            // including the deactivated list that follows the active one.
            CInstance* next = i->m_pNext;
            if (!visit(i, context)) return;
            i = next;
        }
    }
}

void Object_ForEachInstance(std::int32_t objectIndex, InstanceVisitor visit, void* context) {
    CObject* o = Object_Find(objectIndex);
    if (!o) return;
    for (CObjectInstanceNode* n = o->familyInstances.first; n;) {
        // Taken before the visit, as the visitor may remove this node from the list.
        CObjectInstanceNode* next = n->next;
        if (!visit(n->instance, context)) return;
        n = next;
    }
}

void Instance_ForEachChanged(InstanceVisitor visit, void* context) {
    // Walks a copy, so a visitor that changes an object and thereby extends the list cannot
    // invalidate the loop; instances added meanwhile are not visited.
    const std::vector<CInstance*> changed = g_RunObjectUnlinkList;
    for (CInstance* i : changed)
        if (!visit(i, context)) return;
}

void Instance_ForEachCarried(InstanceVisitor visit, void* context) {
    const std::vector<CInstance*> carried = g_RunCarried;
    for (CInstance* i : carried)
        if (!visit(i, context)) return;
}

ZDObjectBase* Instance_FirstForTarget(std::int32_t target, ZDObjectBase* self, ZDObjectBase* other) {
    InstanceIterator it;
    InstanceIterator_Init(&it, target, self, other, false);
    return InstanceIterator_Current(&it);
}

bool Object_IsOrDescendsFrom(std::int32_t objectIndex, std::int32_t ancestorIndex) {
    // Equal indices answer true before any lookup, even when no object exists under that index.
    return objectIndex == ancestorIndex || Object_IsAncestor(Object_Find(objectIndex), ancestorIndex);
}
