// Least bodies of the input devices and of files, buffers and storage, which are not built yet
// (see Platform/Least.h): nothing is created or kept, queries find nothing, preparation steps
// succeed.
#include "Files/IO/Input_Services.h"
#include "Files/IO/LoadSave.h"

#include "Platform/Least.h"

QF_LEAST void IO_FreeAtExit() {}
QF_LEAST void VirtualKeys_Draw() {}
QF_LEAST void Gesture_FreeAll() {}
QF_LEAST void Gamepad_PostConnectionEvents() {}
QF_LEAST void XInput_Init() {}
QF_LEAST void Function_Gamepad_Register() {}
QF_LEAST void XInput_OnDeviceChange() {}
QF_LEAST void DInput_OnDeviceChange() {}
QF_LEAST void DInput_CreateSlots() {}

QF_LEAST void Gamepad_Init() {}

QF_LEAST void LoadSave_ForgetPrefix() {}
// Files, buffers and high scores: nothing is open or kept.
QF_LEAST void HighScore_Save() {}
QF_LEAST void HighScore_ClearNames() {}
