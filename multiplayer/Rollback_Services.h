// Services of rollback multiplayer that the runner shell and the script runtime call. Minimal bodies
// (Rollback_Services.cpp) until this subsystem is built: see the comment there.
#pragma once

void Function_Rollback_Register();
