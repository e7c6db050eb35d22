// Least bodies of the instance links: no room is in play, no instance exists and nothing is
// managed. They are weak so that the instance subsystem's own bodies take their place.
#include "Files/Variable/InstanceLinks.h"

#define QF_INSTANCE_LEAST __attribute__((weak))

QF_INSTANCE_LEAST std::int32_t Instance_GetId(CInstance*) {
    return -1;
}
QF_INSTANCE_LEAST std::uint32_t Instance_GetFlags(CInstance*) {
    return INSTANCE_FLAG_DESTROYED;
}
QF_INSTANCE_LEAST std::int32_t Instance_GetObjectIndex(CInstance*) {
    return -1;
}
QF_INSTANCE_LEAST CInstance* Instance_FindById(std::int32_t) {
    return nullptr;
}
QF_INSTANCE_LEAST bool Room_InPlay() {
    return false;
}
QF_INSTANCE_LEAST void Room_ForEachInstance(InstanceVisitor, void*) {}
QF_INSTANCE_LEAST void Object_ForEachInstance(std::int32_t, InstanceVisitor, void*) {}
QF_INSTANCE_LEAST void Instance_ForEachChanged(InstanceVisitor, void*) {}
QF_INSTANCE_LEAST void Instance_ForEachCarried(InstanceVisitor, void*) {}
QF_INSTANCE_LEAST bool Object_IsOrDescendsFrom(std::int32_t objectIndex, std::int32_t ancestorIndex) {
    return objectIndex == ancestorIndex;
}
QF_INSTANCE_LEAST bool Instance_IsManaged(CInstance*) {
    return false;
}
QF_INSTANCE_LEAST bool Managed_WritesRefused(const char** reason) {
    if (reason) *reason = "No error";
    return false;
}

#undef QF_INSTANCE_LEAST
