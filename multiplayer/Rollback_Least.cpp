// Least bodies of rollback multiplayer's script interface, which is not built yet (see
// Platform/Least.h): no built-in is registered.
#include "multiplayer/Rollback_Services.h"

#include "Platform/Least.h"

QF_LEAST void Function_Rollback_Register() {}
