// Least bodies of rollback multiplayer, which is not built yet (see Platform/Least.h): nothing is
// created or kept, queries find nothing, preparation steps succeed.
#include "multiplayer/Rollback_Services.h"

#include "Files/Variable/InstanceLinks.h"
#include "Platform/Least.h"

QF_LEAST void Function_Rollback_Register() {}

// Managed objects (Files/Variable/InstanceLinks.h): the managed-object mode belongs to rollback
// play, so until it is built the mode is never on, no instance counts as managed and no write is
// refused.
QF_LEAST bool Instance_IsManaged(CInstance*) {
    return false;
}
QF_LEAST bool Managed_WritesRefused(const char** reason) {
    if (reason) *reason = "No error";
    return false;
}
