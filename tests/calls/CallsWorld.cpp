// The instance links of the calling tests, over g_CallsWorld.
#include "CallsTestSupport.h"

#include "Files/Object/Object_Services.h"
#include "Files/Variable/InstanceLinks.h"

#include <algorithm>

// Keeps the fake world in one global and answers the instance services from it. A test sets parent
// links first and then calls Add, which fills the tables that the free functions below read.
// Lookups give a fixed fallback for an unknown instance or object, and walks stop as soon as the
// visitor returns false. Visitors must not add to the list being walked, since growing a vector
// invalidates its iterators.
CallsWorld g_CallsWorld;

// An object counts as its own ancestor. With parent {2: 1, 1: 0}, asking (2, 0) steps 2, 1, 0 and
// returns true. The guard ends the walk after 64 steps if the links form a cycle.
bool CallsWorld::IsOrDescends(int object, int ancestor) const {
    for (int o = object, guard = 0; guard < 64; ++guard) {
        if (o == ancestor) return true;
        auto it = parent.find(o);
        if (it == parent.end()) return false;
        o = it->second;
    }
    return false;
}

CInstance* CallsWorld::Add(int id, int objectIndex, std::uint32_t flags, bool inRoom) {
    ZDObjectBase* object = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_INSTANCE);
    // The world holds plain pointers, so the pin keeps a collection from freeing the instance.
    GC_PinObject(object);
    CInstance* instance = Object_AsInstance(object);
    instances[instance] = Instance{id, objectIndex, flags};
    if (inRoom) room.push_back(instance);
    // Ancestors are resolved here, once: a parent link set later does not move existing instances
    // into the new ancestor's list.
    for (int o = objectIndex, guard = 0; o >= 0 && guard < 64; ++guard) {
        objectLists[o].push_back(instance);
        // emplace leaves a name that is already there, so a test can set its own before adding.
        names.emplace(o, "object" + std::to_string(o));
        auto it = parent.find(o);
        if (it == parent.end()) break;
        o = it->second;
    }
    return instance;
}

void CallsWorld::Clear() {
    *this = CallsWorld{};
}

std::int32_t Instance_GetId(CInstance* instance) {
    auto it = g_CallsWorld.instances.find(instance);
    return it == g_CallsWorld.instances.end() ? -1 : it->second.id;
}
std::uint32_t Instance_GetFlags(CInstance* instance) {
    auto it = g_CallsWorld.instances.find(instance);
    // An instance the world does not know reads as destroyed.
    return it == g_CallsWorld.instances.end() ? INSTANCE_FLAG_DESTROYED : it->second.flags;
}
std::int32_t Instance_GetObjectIndex(CInstance* instance) {
    auto it = g_CallsWorld.instances.find(instance);
    return it == g_CallsWorld.instances.end() ? -1 : it->second.objectIndex;
}
CInstance* Instance_FindById(std::int32_t id) {
    // Instance_GetId gives -1 for unknown instances, so a negative id must match nothing.
    if (id < 0) return nullptr;
    for (auto& [instance, info] : g_CallsWorld.instances)
        if (info.id == id) return instance;
    return nullptr;
}
bool Room_InPlay() {
    return g_CallsWorld.roomInPlay;
}
void Room_ForEachInstance(InstanceVisitor visit, void* context) {
    if (!g_CallsWorld.roomInPlay) return;
    for (CInstance* i : g_CallsWorld.room)
        if (!visit(i, context)) return;
}
// Unlike the room walk, this ignores roomInPlay and includes instances added with inRoom false.
void Object_ForEachInstance(std::int32_t objectIndex, InstanceVisitor visit, void* context) {
    auto it = g_CallsWorld.objectLists.find(objectIndex);
    if (it == g_CallsWorld.objectLists.end()) return;
    for (CInstance* i : it->second)
        if (!visit(i, context)) return;
}
void Instance_ForEachChanged(InstanceVisitor visit, void* context) {
    for (CInstance* i : g_CallsWorld.changed)
        if (!visit(i, context)) return;
}
void Instance_ForEachCarried(InstanceVisitor visit, void* context) {
    for (CInstance* i : g_CallsWorld.carried)
        if (!visit(i, context)) return;
}
bool Object_IsOrDescendsFrom(std::int32_t objectIndex, std::int32_t ancestorIndex) {
    return g_CallsWorld.IsOrDescends(objectIndex, ancestorIndex);
}
bool Instance_IsManaged(CInstance*) {
    return false;
}
bool Managed_WritesRefused(const char** reason) {
    if (reason) *reason = "No error";
    return false;
}
bool Object_Exists(int objectIndex) {
    return g_CallsWorld.names.count(objectIndex) != 0;
}
const char* Object_GetName(int objectIndex) {
    auto it = g_CallsWorld.names.find(objectIndex);
    return it == g_CallsWorld.names.end() ? "<undefined>" : it->second.c_str();
}
