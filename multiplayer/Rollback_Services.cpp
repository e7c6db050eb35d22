// Minimal bodies: this subsystem is not built yet. Each does the least its callers need:
// nothing is created or kept, queries find nothing, preparation steps succeed. They are weak
// so that the real code, once linked in, takes their place.
#include "multiplayer/Rollback_Services.h"

#include "Files/Variable/InstanceLinks.h"

__attribute__((weak)) void Function_Rollback_Register() {}

// Rollback play never runs yet: nothing is forbidden and no lock is held.
bool Rollback_CreateForbidden = false;
const char* Rollback_ErrorText = "No error";
int Rollback_ManagedObjectLock = 0;
const char* Rollback_ManagedObjectLockReason = "No error";

// Managed objects (Files/Variable/InstanceLinks.h): the managed-object mode belongs to rollback
// play, so until it is built the mode is never on, no instance counts as managed and no write is
// refused.
__attribute__((weak)) bool Instance_IsManaged(CInstance*) {
    return false;
}
__attribute__((weak)) bool Managed_WritesRefused(const char** reason) {
    if (reason) *reason = "No error";
    return false;
}
