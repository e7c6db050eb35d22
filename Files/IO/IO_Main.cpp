// The two copies of the input state, the message setters the window procedure calls, and the
// per-frame step that gives scripts one consistent picture of a frame (edges of every message
// since the last frame are kept, even a press and a release of the same key).
#include "Files/IO/IO_Main.h"

#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/IO/Input_Services.h"
#include "Host/Input/VkMap.h"

#include <cstring>

namespace {

constexpr int kVkShift = 16, kVkLShift = 160, kVkRShift = 161, kVkBackspace = 8;
constexpr std::int32_t kSlotDown = static_cast<std::int32_t>(0x80000003u);
constexpr std::int32_t kSlotHeld = static_cast<std::int32_t>(0x80000002u);
constexpr std::int32_t kMaskClearedByScript = 0x20000000;

struct KeyArrays {
    std::uint8_t held[kIOKeyCount], pressed[kIOKeyCount], released[kIOKeyCount];
};
struct ButtonArrays {
    std::uint8_t held[kIOButtonCount], pressed[kIOButtonCount], released[kIOButtonCount];
};

struct FrameState {
    KeyArrays keys;
    std::int32_t keyboardKey, lastKey, lastChar;
    std::int32_t string[kIOKeyboardStringCells];
    ButtonArrays buttons[kIODeviceCount];
    std::int32_t button[kIODeviceCount], lastButton[kIODeviceCount];
    std::uint8_t wheelUp[kIODeviceCount], wheelDown[kIODeviceCount];
    float wheelDX[kIODeviceCount], wheelDY[kIODeviceCount];
    std::int32_t winX[kIODeviceCount], winY[kIODeviceCount];
    std::int32_t mouseX, mouseY, prevX, prevY, moveX, moveY;
    std::uint8_t anyHeld, anyPressed, anyReleased;
    std::int32_t keyMap[kIOKeyCount];
};

struct MessageState {
    KeyArrays keys;
    std::int32_t keyboardKey, lastKey, previousKey, lastChar;
    std::int32_t string[kIOKeyboardStringCells];
    ButtonArrays buttons;
    std::int32_t button, lastButton;
    std::uint8_t wheelUp, wheelDown;
    float wheelDX, wheelDY;
    std::int32_t touchMask[kIODeviceCount], touchMaskPrev[kIODeviceCount];
};

FrameState s_frame{};
MessageState s_msg{};
std::int32_t s_stringLength = 0; // shared by both sides
IOPointerSlot s_slots[kIOPointerSlotCount];
IOPointerSlot s_slotsFrame[kIOPointerSlotCount];
bool s_firstRefresh = true;
float s_windowToGui[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
char s_stringUtf8[kIOKeyboardStringCells * 4 + 1];

struct SlotInit {
    SlotInit() {
        for (auto& s : s_slots) s.pointerId = -1;
        for (int k = 0; k < kIOKeyCount; ++k) s_frame.keyMap[k] = k;
    }
} s_slotInit;

bool KeyOk(int key) {
    return key >= 0 && key < kIOKeyCount;
}
bool ButtonOk(int button) {
    return button >= 1 && button <= kIOButtonCount;
}
bool DeviceOk(int device) {
    return device >= 0 && device < kIODeviceCount;
}

void ClearKeyArrays(KeyArrays& k) {
    std::memset(&k, 0, sizeof k);
}

void ClearKeyboardBothSides() {
    s_frame.keyboardKey = s_frame.lastKey = s_frame.lastChar = 0;
    s_msg.keyboardKey = s_msg.lastKey = s_msg.previousKey = s_msg.lastChar = 0;
    s_frame.anyHeld = s_frame.anyPressed = s_frame.anyReleased = 0;
    ClearKeyArrays(s_frame.keys);
    ClearKeyArrays(s_msg.keys);
}

void DevicePosition(int device, int* x, int* y) {
    *x = Input_GetDeviceRawX(device);
    *y = Input_GetDeviceRawY(device);
}

} // namespace

// ---- Start, clear, stop.

void IO_Init() {
    std::memset(s_slotsFrame, 0, sizeof s_slotsFrame);
    IO_Clear();
    IO_ResetKeyMap();
    s_firstRefresh = true;
    VirtualKeys_Init();
    // The window's device positions (device_mouse_x, mouse_x) read the frame side from now on.
    g_WindowViewServices.deviceWindowPosition = &DevicePosition;
}

void IO_Clear() {
    std::memset(s_frame.string, 0, sizeof s_frame.string);
    std::memset(s_msg.string, 0, sizeof s_msg.string);
    s_stringLength = 0;
    ClearKeyboardBothSides();
    IO_ClearDevice(0);
}

void IO_ClearKey(int key) {
    if (!KeyOk(key)) return;
    for (KeyArrays* k : {&s_frame.keys, &s_msg.keys}) k->held[key] = k->pressed[key] = k->released[key] = 0;
}

void IO_ClearKeyboard() {
    ClearKeyboardBothSides();
}

void IO_ClearDevice(int device) {
    if (!DeviceOk(device)) return;
    s_frame.button[device] = s_frame.lastButton[device] = 0;
    std::memset(&s_frame.buttons[device], 0, sizeof(ButtonArrays));
    s_frame.wheelUp[device] = s_frame.wheelDown[device] = 0;
    s_msg.touchMask[device] = 0;
    if (device != 0) return;
    s_msg.button = s_msg.lastButton = 0;
    std::memset(&s_msg.buttons, 0, sizeof s_msg.buttons);
    s_msg.wheelUp = s_msg.wheelDown = 0;
}

void IO_ClearButton(int button, int device) {
    if (!ButtonOk(button) || !DeviceOk(device)) return;
    const int b = button - 1;
    ButtonArrays& f = s_frame.buttons[device];
    f.held[b] = f.pressed[b] = f.released[b] = 0;
    if (device == 0) s_msg.buttons.held[b] = s_msg.buttons.pressed[b] = s_msg.buttons.released[b] = 0;
    s_msg.touchMask[device] &= ~(1 << b);
    s_msg.touchMask[device] |= kMaskClearedByScript;
}

void IO_Shutdown() {
    // Keys still held down by keyboard_key_press go up (the built-ins keep that mark).
    VirtualKeys_Free();
    Keyboard_ReleaseSimulatedKeys();
}

void IO_ResetState() {
    s_firstRefresh = true;
}

void IO_SavePreviousState() {
    std::memcpy(s_slotsFrame, s_slots, sizeof s_slots);
}

IOPointerSlot* IO_PointerSlots() {
    return s_slots;
}

void IO_SetDeviceTouch(int device, int x, int y, bool down) {
    if (!DeviceOk(device)) return;
    s_frame.winX[device] = x;
    s_frame.winY[device] = y;
    if (down)
        s_msg.touchMask[device] |= 1;
    else
        s_msg.touchMask[device] &= ~1;
}

// ---- Message setters.

void IO_KeyDownMsg(int virtualKey, int, bool repeat) {
    if (!KeyOk(virtualKey)) return;
    const int key = s_frame.keyMap[virtualKey];
    if (!KeyOk(key)) return;
    s_msg.previousKey = s_msg.keyboardKey;
    s_msg.keyboardKey = key;
    s_msg.lastKey = key;
    if (!s_msg.keys.held[key] && !repeat) s_msg.keys.pressed[key] = 1;
    s_msg.keys.held[key] = 1;
}

void IO_KeyUpMsg(int virtualKey, int) {
    if (!KeyOk(virtualKey)) return;
    const int key = s_frame.keyMap[virtualKey];
    if (!KeyOk(key)) return;
    if (s_msg.keyboardKey == key) {
        const int prev = s_msg.previousKey;
        s_msg.keyboardKey = (prev != key && KeyOk(prev) && s_msg.keys.held[prev]) ? prev : 0;
    }
    if (s_msg.keys.held[key]) {
        s_msg.keys.held[key] = 0;
        s_msg.keys.released[key] = 1;
    }
}

void IO_CharMsg(int character) {
    s_msg.lastChar = character;
    if (s_stringLength >= kIOKeyboardStringCells - 2) {
        // A full string starts again from its last character.
        s_msg.string[0] = s_msg.string[s_stringLength - 1];
        s_stringLength = 1;
    }
    if (character == kVkBackspace) {
        if (s_stringLength > 0) --s_stringLength;
    } else if (character > 31) {
        s_msg.string[s_stringLength++] = character;
    }
    s_msg.string[s_stringLength] = 0;
}

void IO_ButtonDownMsg(int button, int x, int y) {
    if (!ButtonOk(button)) return;
    const int b = button - 1;
    s_msg.button = s_msg.lastButton = button;
    if (!s_msg.buttons.held[b]) s_msg.buttons.pressed[b] = 1;
    s_msg.buttons.held[b] = 1;
    if (button != 1) return;
    for (int i = 0; i < kIODeviceCount; ++i)
        if (s_slots[i].state >= 0) {
            s_slots[i] = {kSlotDown, x, y, 0, 0};
            s_msg.touchMask[i] = 1;
            return;
        }
}

void IO_ButtonUpMsg(int button, int x, int y) {
    if (!ButtonOk(button)) return; // the window procedure passes only 1..5
    const int b = button - 1;
    s_msg.button = 0;
    s_msg.buttons.held[b] = s_msg.buttons.pressed[b] = 0;
    s_msg.buttons.released[b] = 1;
    if (button != 1) return;
    for (int i = 0; i < kIODeviceCount; ++i)
        if (s_slots[i].pointerId == 0 && s_slots[i].state < 0) {
            s_slots[i] = {0, x, y, 0, 0};
            s_msg.touchMask[i] = 0;
            return;
        }
}

void IO_MouseWheelMsg(int direction, int, int, int) {
    s_msg.wheelDX = 0.0f;
    s_msg.wheelDY = g_WindowWheelV;
    if (direction > 0) s_msg.wheelUp = 1;
    if (direction < 0) s_msg.wheelDown = 1;
}

// ---- The per-frame step.

void IO_Step() {
    // 1. This frame's edges start empty.
    std::memset(s_frame.keys.pressed, 0, sizeof s_frame.keys.pressed);
    std::memset(s_frame.keys.released, 0, sizeof s_frame.keys.released);
    for (int d = 0; d < kIODeviceCount; ++d) {
        std::memset(s_frame.buttons[d].pressed, 0, kIOButtonCount);
        std::memset(s_frame.buttons[d].released, 0, kIOButtonCount);
        s_frame.wheelUp[d] = s_frame.wheelDown[d] = 0;
    }
    // 3. Live input (there is no raw playback on this platform).
    IO_RefreshKeyState();
    // 3.2 Mouse movement.
    s_frame.moveX = s_frame.mouseX - s_frame.prevX;
    s_frame.moveY = s_frame.mouseY - s_frame.prevY;
    s_frame.prevX = s_frame.mouseX;
    s_frame.prevY = s_frame.mouseY;
    // 3.4 The pointers against the virtual keys.
    VirtualKeys_Update();
}

void IO_RefreshKeyState() {
    // 1. The first refresh after a load starts the message side from the frame side.
    if (s_firstRefresh) {
        s_firstRefresh = false;
        s_msg.lastChar = s_frame.lastChar;
        std::memcpy(s_msg.string, s_frame.string, sizeof s_msg.string);
        s_msg.lastKey = s_frame.lastKey;
        s_msg.keyboardKey = s_frame.keyboardKey;
        s_msg.keys = s_frame.keys;
        s_msg.button = s_frame.button[0];
        s_msg.lastButton = s_frame.lastButton[0];
        s_msg.buttons = s_frame.buttons[0];
        s_msg.wheelUp = s_frame.wheelUp[0];
        s_msg.wheelDown = s_frame.wheelDown[0];
        s_msg.wheelDX = s_frame.wheelDX[0];
        s_msg.wheelDY = s_frame.wheelDY[0];
    }
    // 2. Left and right shift, from the system's key state.
    for (int vk : {kVkLShift, kVkRShift}) {
        const bool down = Host::Keyboard_IsDown(vk);
        if (down && s_msg.keys.held[kVkShift]) {
            s_msg.keys.held[vk] = 1;
            s_msg.keys.released[vk] = 0;
            if (!s_frame.keys.held[vk]) s_msg.keys.pressed[vk] = 1;
        } else {
            s_msg.keys.held[vk] = 0;
            s_msg.keys.pressed[vk] = 0;
            if (down != (s_frame.keys.held[vk] != 0)) s_msg.keys.released[vk] = 1;
        }
    }
    // 3. Keys: held flags copied, edges added.
    s_frame.lastChar = s_msg.lastChar;
    std::memcpy(s_frame.string, s_msg.string, sizeof s_frame.string);
    s_frame.lastKey = s_msg.lastKey;
    s_frame.keyboardKey = s_msg.keyboardKey;
    std::memcpy(s_frame.keys.held, s_msg.keys.held, kIOKeyCount);
    for (int k = 0; k < kIOKeyCount; ++k) {
        if (s_msg.keys.pressed[k]) s_frame.keys.pressed[k] = 1;
        if (s_msg.keys.released[k]) s_frame.keys.released[k] = 1;
    }
    // 4. Device 0's buttons and wheel.
    s_frame.button[0] = s_msg.button;
    s_frame.lastButton[0] = s_msg.lastButton;
    std::memcpy(s_frame.buttons[0].held, s_msg.buttons.held, kIOButtonCount);
    s_frame.wheelUp[0] = s_msg.wheelUp;
    s_frame.wheelDown[0] = s_msg.wheelDown;
    s_frame.wheelDX[0] = s_msg.wheelDX;
    s_frame.wheelDY[0] = s_msg.wheelDY;
    // 5. The mouse position: the last mouse-move message.
    s_frame.mouseX = g_WindowMouseX;
    s_frame.mouseY = g_WindowMouseY;
    // 6. The mouse's device: the slot it holds, else 0 unless a touch contact holds slot 0.
    int device = -1;
    for (int i = 0; i < kIODeviceCount && device < 0; ++i)
        if (s_slots[i].pointerId == 0 && s_slots[i].state < 0) {
            s_slots[i].x = s_frame.mouseX;
            s_slots[i].y = s_frame.mouseY;
            s_slots[i].state = kSlotHeld;
            device = i;
        }
    if (device < 0 && (s_slots[0].state >= 0 || s_slots[0].pointerId == 0)) device = 0;
    // 7. That device's position and button edges.
    if (device >= 0) {
        s_frame.winX[device] = s_frame.mouseX;
        s_frame.winY[device] = s_frame.mouseY;
        for (int b = 0; b < kIOButtonCount; ++b) {
            if (s_msg.buttons.pressed[b]) s_frame.buttons[device].pressed[b] = 1;
            if (s_msg.buttons.released[b]) s_frame.buttons[device].released[b] = 1;
        }
    }
    // 8. Touch masks: the primary contact as button 1 of each device.
    for (int d = 0; d < kIODeviceCount; ++d) {
        const std::int32_t m = s_msg.touchMask[d], c = m ^ s_msg.touchMaskPrev[d];
        ButtonArrays& f = s_frame.buttons[d];
        if (m & 1) {
            f.held[0] = 1;
            if (c & 1) f.pressed[0] = 1;
        } else {
            f.held[0] = 0;
            if ((c & (kMaskClearedByScript | 1)) == 1) f.released[0] = 1;
        }
        s_msg.touchMask[d] = s_msg.touchMaskPrev[d] = m & ~kMaskClearedByScript;
    }
    // 9. The message side's edges are spent; held flags stay.
    std::memset(s_msg.keys.pressed, 0, kIOKeyCount);
    std::memset(s_msg.keys.released, 0, kIOKeyCount);
    std::memset(s_msg.buttons.pressed, 0, kIOButtonCount);
    std::memset(s_msg.buttons.released, 0, kIOButtonCount);
    s_msg.wheelUp = s_msg.wheelDown = 0;
    s_msg.wheelDX = s_msg.wheelDY = 0.0f;
}

// ---- Frame-side readers.

bool IO_KeyDown(int key) {
    return KeyOk(key) && s_frame.keys.held[key];
}
bool IO_KeyPressed(int key) {
    return KeyOk(key) && s_frame.keys.pressed[key];
}
bool IO_KeyReleased(int key) {
    return KeyOk(key) && s_frame.keys.released[key];
}
bool IO_MessageKeyDown(int key) {
    return KeyOk(key) && s_msg.keys.held[key];
}
bool IO_ButtonDown(int button, int device) {
    return ButtonOk(button) && DeviceOk(device) && s_frame.buttons[device].held[button - 1];
}
bool IO_ButtonPressed(int button, int device) {
    return ButtonOk(button) && DeviceOk(device) && s_frame.buttons[device].pressed[button - 1];
}
bool IO_ButtonReleased(int button, int device) {
    return ButtonOk(button) && DeviceOk(device) && s_frame.buttons[device].released[button - 1];
}
bool IO_WheelUp(int device) {
    return DeviceOk(device) && s_frame.wheelUp[device];
}
bool IO_WheelDown(int device) {
    return DeviceOk(device) && s_frame.wheelDown[device];
}
float IO_GetWheelDeltaX(int device) {
    return DeviceOk(device) ? s_frame.wheelDX[device] : 0.0f;
}
float IO_GetWheelDeltaY(int device) {
    return DeviceOk(device) ? s_frame.wheelDY[device] : 0.0f;
}
int Input_GetDeviceRawX(int device) {
    return DeviceOk(device) ? s_frame.winX[device] : 0;
}
int Input_GetDeviceRawY(int device) {
    return DeviceOk(device) ? s_frame.winY[device] : 0;
}
int IO_GetMouseButton(int device) {
    return DeviceOk(device) ? s_frame.button[device] : 0;
}
int IO_GetLastMouseButton(int device) {
    return DeviceOk(device) ? s_frame.lastButton[device] : 0;
}
int IO_GetKeyboardKey() {
    return s_frame.keyboardKey;
}
int IO_GetLastKey() {
    return s_frame.lastKey;
}
int IO_GetLastChar() {
    return s_frame.lastChar;
}
int IO_GetKeyMap(int key) {
    return KeyOk(key) ? s_frame.keyMap[key] : key;
}
bool IO_AnyKeyCarry(int which) {
    return (which == 0 ? s_frame.anyHeld : which == 1 ? s_frame.anyPressed : s_frame.anyReleased) != 0;
}

const char* IO_GetKeyboardString() {
    char* out = s_stringUtf8;
    for (int i = 0; i < kIOKeyboardStringCells && s_frame.string[i] != 0; ++i) {
        std::uint32_t c = static_cast<std::uint32_t>(s_frame.string[i]);
        if (c > 0x10FFFF) c = 0xFFFD;
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *out++ = static_cast<char>(0xF0 | (c >> 18));
            *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    *out = 0;
    return s_stringUtf8;
}

// ---- Frame-side setters.

void IO_SetMouseButton(int button, int device) {
    if (ButtonOk(button) && DeviceOk(device)) s_frame.button[device] = button;
}
void IO_SetLastMouseButton(int button, int device) {
    if (ButtonOk(button) && DeviceOk(device)) s_frame.lastButton[device] = button;
}
void IO_SetKeyboardKey(int value) {
    if (KeyOk(value)) s_frame.keyboardKey = value;
}
void IO_SetLastKey(int value) {
    s_frame.lastKey = s_msg.lastKey = value;
    s_msg.keyboardKey = 0;
}
void IO_SetLastChar(int value) {
    s_frame.lastChar = s_msg.lastChar = static_cast<std::int8_t>(value & 0xFF);
}

void IO_SetKeyboardString(const char* utf8) {
    int n = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
    while (*p && n < kIOKeyboardStringCells - 1) {
        std::uint32_t c = *p++;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) c &= (0x3F >> extra);
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) c = (c << 6) | (*p++ & 0x3F);
        s_frame.string[n++] = static_cast<std::int32_t>(c);
    }
    s_frame.string[n] = 0;
    s_stringLength = n;
    std::memcpy(s_msg.string, s_frame.string, sizeof s_msg.string);
}

void IO_SetKeyMap(int key, int value) {
    if (KeyOk(key)) s_frame.keyMap[key] = value;
}
void IO_ResetKeyMap() {
    for (int k = 0; k < kIOKeyCount; ++k) s_frame.keyMap[k] = k;
}

// ---- The virtual keys' side.

void IO_FrameKeyFromPointer(int key, bool now, bool edge) {
    if (!KeyOk(key)) return;
    if (now) {
        s_frame.keys.held[key] = 1;
        if (edge) s_frame.keys.pressed[key] = 1;
    } else if (edge) {
        s_frame.keys.held[key] = 0;
        s_frame.keys.released[key] = 1;
    }
}

void IO_FrameButtonFromPointer(int button, bool now, bool edge) {
    if (!ButtonOk(button)) return;
    ButtonArrays& f = s_frame.buttons[0];
    if (now && edge) f.pressed[button - 1] = 1;
    if (now && !edge) f.held[button - 1] = 1;
    if (!now && edge) f.released[button - 1] = 1;
}

IOPointerSlot* IO_PointerSlotsFrame() {
    return s_slotsFrame;
}

// ---- Window to GUI.

void Input_SetWindowToGuiMatrix(const float m[16]) {
    std::memcpy(s_windowToGui, m, sizeof s_windowToGui);
}
float Input_WindowToGuiX(float x, float y) {
    return x * s_windowToGui[0] + y * s_windowToGui[4] + s_windowToGui[12];
}
float Input_WindowToGuiY(float x, float y) {
    return x * s_windowToGui[1] + y * s_windowToGui[5] + s_windowToGui[13];
}
