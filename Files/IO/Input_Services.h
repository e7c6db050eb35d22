// Services of the input devices that the runner shell and the script runtime call. Minimal bodies
// (Input_Services.cpp) until this subsystem is built: see the comment there.
#pragma once

#include <cstdint>

void IO_Init();
void IO_Step();
void IO_Clear();
void IO_Shutdown();
void IO_FreeAtExit();
void IO_ResetState();
void IO_SavePreviousState();
void IO_KeyboardEvents();
void IO_JoystickEvents();
void IO_MouseEvents();
void VirtualKeys_Draw();
void VirtualKey_DeleteAll();
void Gesture_FreeAll();
void Gamepad_PostConnectionEvents();
void XInput_Init();
void Function_Interaction_Register();
void Function_Gamepad_Register();
void IO_KeyDownMsg(int virtualKey, int modifiers, bool repeat);
void IO_KeyUpMsg(int virtualKey, int modifiers);
void IO_CharMsg(int character);
void IO_ButtonDownMsg(int button, int x, int y);
void IO_ButtonUpMsg(int button, int x, int y);
void IO_ClearKeyboard();
void IO_ClearDevice(int device);
void IO_ReadJoystick();
void XInput_OnDeviceChange();
void DInput_OnDeviceChange();
void DInput_CreateSlots();
