// Minimal bodies: this subsystem is not built yet. Each does the least its callers need:
// nothing is created or kept, queries find nothing, preparation steps succeed. They are weak
// so that the real code, once linked in, takes their place.
#include "Files/IO/Input_Services.h"

__attribute__((weak)) void IO_Init() {}
__attribute__((weak)) void IO_Step() {}
__attribute__((weak)) void IO_Clear() {}
__attribute__((weak)) void IO_Shutdown() {}
__attribute__((weak)) void IO_FreeAtExit() {}
__attribute__((weak)) void IO_ResetState() {}
__attribute__((weak)) void IO_SavePreviousState() {}
__attribute__((weak)) void IO_KeyboardEvents() {}
__attribute__((weak)) void IO_JoystickEvents() {}
__attribute__((weak)) void IO_MouseEvents() {}
__attribute__((weak)) void VirtualKeys_Draw() {}
__attribute__((weak)) void VirtualKey_DeleteAll() {}
__attribute__((weak)) void Gesture_FreeAll() {}
__attribute__((weak)) void Gamepad_PostConnectionEvents() {}
__attribute__((weak)) void XInput_Init() {}
__attribute__((weak)) void Function_Interaction_Register() {}
__attribute__((weak)) void Function_Gamepad_Register() {}
__attribute__((weak)) void IO_KeyDownMsg(int, int, bool) {}
__attribute__((weak)) void IO_KeyUpMsg(int, int) {}
__attribute__((weak)) void IO_CharMsg(int) {}
__attribute__((weak)) void IO_ButtonDownMsg(int, int, int) {}
__attribute__((weak)) void IO_ButtonUpMsg(int, int, int) {}
__attribute__((weak)) void IO_ClearKeyboard() {}
__attribute__((weak)) void IO_ClearDevice(int) {}
__attribute__((weak)) void IO_ReadJoystick() {}
__attribute__((weak)) void XInput_OnDeviceChange() {}
__attribute__((weak)) void DInput_OnDeviceChange() {}
__attribute__((weak)) void DInput_CreateSlots() {}
