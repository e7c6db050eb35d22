// The instance links over the services that the instance subsystem fills in (the run services of
// the frame step and the instance services of the calling support), so that variable access, the
// with-statement and the frame step all see the same instances. Until those are filled in, no room
// is in play and no instance exists. The bodies are weak: the instance subsystem may also replace
// them outright.
#include "Files/Variable/InstanceLinks.h"

#include "Files/Code/CompiledCall.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"

#define QF_INSTANCE_LEAST __attribute__((weak))

namespace {
// Walks of the calling support's services cannot stop early: the visitor's answer is kept instead.
struct InstanceLinks_Walk {
    InstanceVisitor visit;
    void* context;
    bool stopped;
};
void InstanceLinks_Visit(void* context, CInstance* instance) {
    auto* walk = static_cast<InstanceLinks_Walk*>(context);
    if (!walk->stopped && !walk->visit(instance, walk->context)) walk->stopped = true;
}
} // namespace

QF_INSTANCE_LEAST std::int32_t Instance_GetId(CInstance* instance) {
    return instance ? g_CallInstanceServices.instanceId(instance) : -1;
}
QF_INSTANCE_LEAST std::uint32_t Instance_GetFlags(CInstance* instance) {
    return instance && g_RunServices.instanceFlags ? g_RunServices.instanceFlags(instance) : INSTANCE_FLAG_DESTROYED;
}
QF_INSTANCE_LEAST std::int32_t Instance_GetObjectIndex(CInstance* instance) {
    return instance ? g_CallInstanceServices.instanceObjectIndex(instance) : -1;
}
QF_INSTANCE_LEAST CInstance* Instance_FindById(std::int32_t id) {
    return id >= 0 && g_RunServices.instanceFind ? g_RunServices.instanceFind(id) : nullptr;
}
QF_INSTANCE_LEAST CRoom* Room_InPlay() {
    return Run_Room;
}
QF_INSTANCE_LEAST void Room_ForEachInstance(InstanceVisitor visit, void* context) {
    if (!Run_Room || !g_RunServices.roomFirstActive || !g_RunServices.instanceNextInRoom) return;
    for (CInstance* i = g_RunServices.roomFirstActive(Run_Room); i; i = g_RunServices.instanceNextInRoom(i))
        if (!visit(i, context)) return;
}
QF_INSTANCE_LEAST void Object_ForEachInstance(std::int32_t objectIndex, InstanceVisitor visit, void* context) {
    InstanceLinks_Walk walk{visit, context, false};
    g_CallInstanceServices.forEachObjectInstance(objectIndex, &InstanceLinks_Visit, &walk);
}
QF_INSTANCE_LEAST void Instance_ForEachChanged(InstanceVisitor visit, void* context) {
    InstanceLinks_Walk walk{visit, context, false};
    g_CallInstanceServices.forEachChangedInstance(&InstanceLinks_Visit, &walk);
}
QF_INSTANCE_LEAST void Instance_ForEachCarried(InstanceVisitor visit, void* context) {
    for (CInstance* carried : g_RunCarried)
        if (!visit(carried, context)) return;
}
QF_INSTANCE_LEAST bool Object_IsOrDescendsFrom(std::int32_t objectIndex, std::int32_t ancestorIndex) {
    return g_CallInstanceServices.objectIsOrDescendsFrom(objectIndex, ancestorIndex);
}
QF_INSTANCE_LEAST bool Instance_IsManaged(CInstance*) {
    return false;
}
QF_INSTANCE_LEAST bool Managed_WritesRefused(const char** reason) {
    if (reason) *reason = "No error";
    return false;
}

#undef QF_INSTANCE_LEAST
