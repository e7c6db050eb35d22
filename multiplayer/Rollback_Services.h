// Services of rollback multiplayer that the runner shell and the script runtime call.
#pragma once

void Function_Rollback_Register();
// The rollback global built-in variables, which the built-in variable table appends after the
// operating-system ones.
void Rollback_RegisterVariables();

// Set while a rollback game exists: instances with the managed flag are then rollback-managed.
extern bool Rollback_Active;

// What rooms and the instance built-ins read of rollback play. Set while creating managed
// instances is not allowed (draw and destroy events, before the rollback start event), with the
// rollback layer's current error text.
extern bool Rollback_CreateForbidden;
extern const char* Rollback_ErrorText;
// Above zero while managed objects must not change (the rollback start before the game has
// started, the draw pass inside a rollback step), with the reason quoted by instance_change.
extern int Rollback_ManagedObjectLock;
extern const char* Rollback_ManagedObjectLockReason;
