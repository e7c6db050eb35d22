// The state of rollback play that rooms and the instance built-ins read.
#include "multiplayer/Rollback_Services.h"

// Rollback play never runs yet: nothing is forbidden and no lock is held.
bool Rollback_CreateForbidden = false;
const char* Rollback_ErrorText = "No error";
int Rollback_ManagedObjectLock = 0;
const char* Rollback_ManagedObjectLockReason = "No error";
