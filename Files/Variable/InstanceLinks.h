// What variable access and the with-statement need of instances, object definitions and the room
// in play: an instance's id, flags and object, the instance id map, and walks of the instance
// lists. The instance layer defines them (Files/Object/Instance_Links.cpp, Instance.cpp,
// Files/Room/Room_Class.cpp); the managed-object rules belong to rollback play
// (multiplayer/Rollback_Services.cpp). Every CInstance is a ZDObjectBase of object kind 1, so the
// two pointer types name the same object.
#pragma once

#include <cstdint>

#include "Files/Code/InstanceFlags.h"

class CInstance;
class CRoom;
class ZDObjectBase;

// Called for each instance of a walk; returning false stops the walk.
using InstanceVisitor = bool (*)(CInstance* instance, void* context);

inline ZDObjectBase* Instance_AsObject(CInstance* instance) {
    return reinterpret_cast<ZDObjectBase*>(instance);
}
inline CInstance* Object_AsInstance(ZDObjectBase* object) {
    return reinterpret_cast<CInstance*>(object);
}

std::int32_t Instance_GetId(CInstance* instance);
std::uint32_t Instance_GetFlags(CInstance* instance);
std::int32_t Instance_GetObjectIndex(CInstance* instance);
// The instance with that id from the instance id map, or null (a negative id gives null).
CInstance* Instance_FindById(std::int32_t id);
// The room in play; null before the first room and after the game ended.
CRoom* Room_InPlay();
// Every instance of the room in play, in room order (destroyed and deactivated ones included).
void Room_ForEachInstance(InstanceVisitor visit, void* context);
// The object's instance list: its own instances and those of its descendants, in list order.
void Object_ForEachInstance(std::int32_t objectIndex, InstanceVisitor visit, void* context);
// Instances that changed object this frame and are not yet on their new object's lists.
void Instance_ForEachChanged(InstanceVisitor visit, void* context);
// The instances carried over between rooms while the room switch has them off the room's lists.
void Instance_ForEachCarried(InstanceVisitor visit, void* context);
// The first instance that a target names (an instance id, an object index, -1 self, -2 other, -3
// all), as the instance iterator meets it; null when there is none.
ZDObjectBase* Instance_FirstForTarget(std::int32_t target, ZDObjectBase* self, ZDObjectBase* other);
// True when the object is objectIndex or has it as a parent or further ancestor.
bool Object_IsOrDescendsFrom(std::int32_t objectIndex, std::int32_t ancestorIndex);

// Managed (rollback) objects: refused writes while the managed-object mode refuses them.
bool Instance_IsManaged(CInstance* instance);
// True while writes to managed objects are refused; reason is the text of the refusal.
bool Managed_WritesRefused(const char** reason);
