// Services of the physics that the runner shell and the script runtime call. Minimal bodies
// (Physics_Services.cpp) until this subsystem is built: see the comment there.
#pragma once

void Function_Physics_Register();
