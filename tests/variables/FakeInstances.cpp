/*
 * Answers the instance links from one shared table, g_FakeWorld, so that variable code can run
 * without a real room. Add makes a plain object and records its id, flags and object index in a
 * row; the link functions then find that row again by object pointer or by id, with a linear
 * search. The walks pass instances to a visitor and stop as soon as it returns false. Because the
 * state is global, a test that needs an empty world has to call Clear first.
 */
#include "FakeInstances.h"

#include "Files/Object/Object_Services.h"

#include <algorithm>

FakeWorld g_FakeWorld;

// The result points into the vector, so it holds only until the next Add or Clear: push_back may
// move the rows.
FakeInstance* FakeWorld::Find(const ZDObjectBase* object) {
    for (FakeInstance& i : instances)
        if (i.object == object) return &i;
    return nullptr;
}

FakeInstance* FakeWorld::FindId(int id) {
    for (FakeInstance& i : instances)
        if (i.id == id) return &i;
    return nullptr;
}

CInstance* FakeWorld::Add(int id, int objectIndex, std::uint32_t flags) {
    ZDObjectBase* object = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_INSTANCE);
    instances.push_back({object, id, flags, objectIndex});
    return Object_AsInstance(object);
}

// Drops the rows and lists only; the objects that Add made are not freed here.
void FakeWorld::Clear() {
    instances.clear();
    objectNames.clear();
    objectParents.clear();
    changed.clear();
    carried.clear();
    managedObjects.clear();
    roomInPlay = false;
    managedRefused = false;
}

std::int32_t Instance_GetId(CInstance* instance) {
    FakeInstance* i = g_FakeWorld.Find(Instance_AsObject(instance));
    return i ? i->id : -1;
}
// An object without a row reads as destroyed, so callers that test this flag pass it over.
std::uint32_t Instance_GetFlags(CInstance* instance) {
    FakeInstance* i = g_FakeWorld.Find(Instance_AsObject(instance));
    return i ? i->flags : INSTANCE_FLAG_DESTROYED;
}
std::int32_t Instance_GetObjectIndex(CInstance* instance) {
    FakeInstance* i = g_FakeWorld.Find(Instance_AsObject(instance));
    return i ? i->objectIndex : -1;
}
CInstance* Instance_FindById(std::int32_t id) {
    FakeInstance* i = id < 0 ? nullptr : g_FakeWorld.FindId(id);
    return i ? Object_AsInstance(i->object) : nullptr;
}
bool Room_InPlay() {
    return g_FakeWorld.roomInPlay;
}
void Room_ForEachInstance(InstanceVisitor visit, void* context) {
    if (!g_FakeWorld.roomInPlay) return;
    for (FakeInstance& i : g_FakeWorld.instances)
        if (!visit(Object_AsInstance(i.object), context)) return;
}
// Starts with the object itself, so an object counts as its own descendant. With parent 5 -> 4,
// asking (5, 4) is true on the second round, while (4, 5) is false once 4 has no parent. The guard
// ends a cycle of parents after 64 rounds.
bool Object_IsOrDescendsFrom(std::int32_t objectIndex, std::int32_t ancestorIndex) {
    for (int o = objectIndex, guard = 0; guard < 64; ++guard) {
        if (o == ancestorIndex) return true;
        auto parent = g_FakeWorld.objectParents.find(o);
        if (parent == g_FakeWorld.objectParents.end()) return false;
        o = parent->second;
    }
    return false;
}
// Leaves out ids on the changed and carried lists, which have their own walks below; a caller that
// runs all three meets an instance on one of those lists once.
void Object_ForEachInstance(std::int32_t objectIndex, InstanceVisitor visit, void* context) {
    for (FakeInstance& i : g_FakeWorld.instances) {
        if (std::find(g_FakeWorld.changed.begin(), g_FakeWorld.changed.end(), i.id) != g_FakeWorld.changed.end())
            continue;
        if (std::find(g_FakeWorld.carried.begin(), g_FakeWorld.carried.end(), i.id) != g_FakeWorld.carried.end())
            continue;
        if (Object_IsOrDescendsFrom(i.objectIndex, objectIndex) && !visit(Object_AsInstance(i.object), context)) return;
    }
}
void Instance_ForEachChanged(InstanceVisitor visit, void* context) {
    for (int id : g_FakeWorld.changed)
        if (FakeInstance* i = g_FakeWorld.FindId(id))
            if (!visit(Object_AsInstance(i->object), context)) return;
}
void Instance_ForEachCarried(InstanceVisitor visit, void* context) {
    for (int id : g_FakeWorld.carried)
        if (FakeInstance* i = g_FakeWorld.FindId(id))
            if (!visit(Object_AsInstance(i->object), context)) return;
}
bool Instance_IsManaged(CInstance* instance) {
    FakeInstance* i = g_FakeWorld.Find(Instance_AsObject(instance));
    return i && std::find(g_FakeWorld.managedObjects.begin(), g_FakeWorld.managedObjects.end(), i->objectIndex) !=
                    g_FakeWorld.managedObjects.end();
}
bool Managed_WritesRefused(const char** reason) {
    if (reason) *reason = "No error";
    return g_FakeWorld.managedRefused;
}
bool Object_Exists(int objectIndex) {
    return g_FakeWorld.objectNames.count(objectIndex) != 0;
}
const char* Object_GetName(int objectIndex) {
    auto it = g_FakeWorld.objectNames.find(objectIndex);
    return it == g_FakeWorld.objectNames.end() ? "<undefined>" : it->second.c_str();
}
