// The input state: the message side written by the window procedure as messages arrive, the
// frame side that scripts and events read for a whole frame, and the step that folds one into
// the other each frame. The starts, clears and message setters are declared in Input_Services.h.
#pragma once

#include <cstdint>

class IBuffer;
struct IOPointerSlot;

constexpr int kIOKeyCount = 256;
constexpr int kIOButtonCount = 5;
constexpr int kIODeviceCount = 10;
constexpr int kIOKeyboardStringCells = 1025;

// Start, clear.
void IO_ClearKey(int key);
void IO_ClearButton(int button, int device);
void IO_RefreshKeyState();
// Steps 3.1 to 3.5 of the input step: the live devices and the script's recorder.
void IO_LiveStep();

// The system cursor in the game window's client coordinates, false while the window is not in
// front: the input step reads it each frame when the game's options ask for it (tests fake it).
extern bool (*g_IoReadCursor)(int* x, int* y);

// Frame-side readers: 0 or false outside their range.
bool IO_KeyDown(int key);
bool IO_KeyPressed(int key);
bool IO_KeyReleased(int key);
bool IO_ButtonDown(int button, int device);
bool IO_ButtonPressed(int button, int device);
bool IO_ButtonReleased(int button, int device);
bool IO_WheelUp(int device);
bool IO_WheelDown(int device);
float IO_GetWheelDeltaX(int device);
float IO_GetWheelDeltaY(int device);
int Input_GetDeviceRawX(int device);
int Input_GetDeviceRawY(int device);
int IO_GetMouseButton(int device);
int IO_GetLastMouseButton(int device);
int IO_GetKeyboardKey();
int IO_GetLastKey();
int IO_GetLastChar();
int IO_GetKeyMap(int key);
const char* IO_GetKeyboardString(); // UTF-8, in a static buffer
bool IO_AnyKeyCarry(int which);     // 0 held, 1 pressed, 2 released

// Frame-side setters.
void IO_SetMouseButton(int button, int device);
void IO_SetLastMouseButton(int button, int device);
void IO_SetKeyboardKey(int value);
void IO_SetLastKey(int value);
void IO_SetLastChar(int value);
void IO_SetKeyboardString(const char* utf8);
void IO_SetKeyMap(int key, int value);
void IO_ResetKeyMap();

// The virtual keys' side of the frame state: a key or device-0 button that a pointer holds
// (now) or has just started or stopped holding (edge), and the frame copy of the pointer slots.
void IO_FrameKeyFromPointer(int key, bool now, bool edge);
void IO_FrameButtonFromPointer(int button, bool now, bool edge);
IOPointerSlot* IO_PointerSlotsFrame();

// Virtual keys: rectangles that act as keys while a pointer touches them (128 records, handles
// are the record position + 1).
constexpr int kVirtualKeyCount = 128;
void VirtualKeys_Init();
void VirtualKeys_Free();
void VirtualKeys_Update();
void Function_VirtualKey_Register();
// The table in a saved game: 854, the record count, then each record. Loading refuses a table
// that does not start with 854; the table then holds the stored count of records (at most 128).
void VirtualKeys_Save(IBuffer* buffer);
bool VirtualKeys_Load(IBuffer* buffer);

// The window-to-GUI matrix (4x4, row-major as the drawing code keeps it): identity until set.
void Input_SetWindowToGuiMatrix(const float m[16]);
float Input_WindowToGuiX(float x, float y);
float Input_WindowToGuiY(float x, float y);

// The keyboard built-ins' side: the key test compiled scripts call directly, and the key-ups of
// keys still held down by keyboard_key_press (at shutdown).
bool Keyboard_CheckKey(unsigned key);
void Keyboard_ReleaseSimulatedKeys();

// The per-device mouse built-ins (device_mouse_*), which the platform registrar adds.
void Function_DeviceMouse_Register();
// debug_input_record, debug_input_save and debug_input_playback.
void Function_InputRecording_Register();

// Callers' names of the same entry points: the window position of device 0..9 this frame, and
// the wheel movement of device 0 this frame in notches.
inline int IO_WindowMouseX(int device) {
    return Input_GetDeviceRawX(device);
}
inline int IO_WindowMouseY(int device) {
    return Input_GetDeviceRawY(device);
}
inline int IO_MouseRawX(int device) {
    return Input_GetDeviceRawX(device);
}
inline int IO_MouseRawY(int device) {
    return Input_GetDeviceRawY(device);
}
inline void IO_MousePosition(int* x, int* y) {
    *x = Input_GetDeviceRawX(0);
    *y = Input_GetDeviceRawY(0);
}
inline float IO_GetDeviceWindowX(int device) {
    return IO_GetWheelDeltaX(device);
}
inline float IO_GetDeviceWindowY(int device) {
    return IO_GetWheelDeltaY(device);
}
