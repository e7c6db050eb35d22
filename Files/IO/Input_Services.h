// Services of the input devices that the runner shell and the script runtime call. The input
// state, its step and the event passes are in IO_Main.cpp and IO_Events.cpp, gamepads in
// Gamepad_Class.cpp and Gamepad_Devices.cpp, gestures in IO_Gesture.cpp, the recordings in
// IO_Record.cpp.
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

// Input devices: the wheel flags of mouse device 0 (direction +1 up, -1 down) with the modifiers
// and the position, and the pointer slots of touch contacts (128; a slot is in use while its
// state is negative) with the position and touch-down flag of devices 0..9.
void IO_MouseWheelMsg(int direction, int modifiers, int x, int y);
struct IOPointerSlot {
    std::int32_t state;
    std::int32_t x, y;
    std::int32_t inputOnly;
    std::int32_t pointerId;
};
constexpr int kIOPointerSlotCount = 128;
IOPointerSlot* IO_PointerSlots();
void IO_SetDeviceTouch(int device, int x, int y, bool down);

// Debugger and profiler.
bool Profiler_IsProfiling();
std::int64_t Profiler_FrameOwnTime(); // the profiler's own time in this frame
bool Debug_WaitForDebugger();         // the debugger link asked to wait for a debugger
bool Debug_VariablesChanged();        // the debugger changed variables since the last restart
bool Debug_PickModeOn();              // the debugger's instance-pick mode
void Debug_SetPickedInstance(int id); // -1: none
// The gamepads' start-up (PrepareGame).
void Gamepad_Init();
