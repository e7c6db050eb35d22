// The state of rollback play that rooms, the instance built-ins and variable access read, and the
// managed-object rules of Files/Variable/InstanceLinks.h.
#include "multiplayer/Rollback_Services.h"

#include "Files/Variable/InstanceLinks.h"

bool Rollback_Active = false;
bool Rollback_CreateForbidden = false;
const char* Rollback_ErrorText = "No error";
int Rollback_ManagedObjectLock = 0;
const char* Rollback_ManagedObjectLockReason = "No error";

bool Instance_IsManaged(CInstance* instance) {
    return Rollback_Active && instance && (Instance_GetFlags(instance) & kInstanceManaged) != 0;
}

bool Managed_WritesRefused(const char** reason) {
    if (reason) *reason = Rollback_ManagedObjectLockReason;
    return Rollback_Active && Rollback_ManagedObjectLock > 0;
}
