// The two copies of the input state, the message setters the window procedure calls, and the
// per-frame step that gives scripts one consistent picture of a frame (edges of every message
// since the last frame are kept, even a press and a release of the same key).
#include "Files/IO/IO_Main.h"

#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Input_Services.h"
#include "Host/Input/VkMap.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr int kIoVkShift = 16, kIoVkLShift = 160, kIoVkRShift = 161, kIoVkBackspace = 8;
constexpr std::int32_t kIoSlotDown = static_cast<std::int32_t>(0x80000003u);
constexpr std::int32_t kIoSlotHeld = static_cast<std::int32_t>(0x80000002u);
constexpr std::int32_t kIoMaskClearedByScript = 0x20000000;

struct IoKeyArrays {
    std::uint8_t held[kIOKeyCount], pressed[kIOKeyCount], released[kIOKeyCount];
};
struct IoButtonArrays {
    std::uint8_t held[kIOButtonCount], pressed[kIOButtonCount], released[kIOButtonCount];
};

struct IoFrameState {
    IoKeyArrays keys;
    std::int32_t keyboardKey, lastKey, lastChar;
    std::int32_t string[kIOKeyboardStringCells];
    IoButtonArrays buttons[kIODeviceCount];
    std::int32_t button[kIODeviceCount], lastButton[kIODeviceCount];
    std::uint8_t wheelUp[kIODeviceCount], wheelDown[kIODeviceCount];
    float wheelDX[kIODeviceCount], wheelDY[kIODeviceCount];
    std::int32_t winX[kIODeviceCount], winY[kIODeviceCount];
    std::int32_t mouseX, mouseY, prevX, prevY, moveX, moveY;
    std::uint8_t anyHeld, anyPressed, anyReleased;
    std::int32_t keyMap[kIOKeyCount];
};

struct IoMessageState {
    IoKeyArrays keys;
    std::int32_t keyboardKey, lastKey, previousKey, lastChar;
    std::int32_t string[kIOKeyboardStringCells];
    IoButtonArrays buttons;
    std::int32_t button, lastButton;
    std::uint8_t wheelUp, wheelDown;
    float wheelDX, wheelDY;
    std::int32_t touchMask[kIODeviceCount], touchMaskPrev[kIODeviceCount];
};

IoFrameState s_ioFrame{};
IoMessageState s_ioMsg{};
std::int32_t s_ioStringLength = 0; // shared by both sides
IOPointerSlot s_ioSlots[kIOPointerSlotCount];
IOPointerSlot s_ioSlotsFrame[kIOPointerSlotCount];
bool s_ioFirstRefresh = true;
float s_ioWindowToGui[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
char s_ioStringUtf8[kIOKeyboardStringCells * 4 + 1];

struct IoSlotInit {
    IoSlotInit() {
        for (auto& s : s_ioSlots) s.pointerId = -1;
        for (int k = 0; k < kIOKeyCount; ++k) s_ioFrame.keyMap[k] = k;
    }
} s_ioSlotInit;

bool Io_KeyOk(int key) {
    return key >= 0 && key < kIOKeyCount;
}
bool Io_ButtonOk(int button) {
    return button >= 1 && button <= kIOButtonCount;
}
bool Io_DeviceOk(int device) {
    return device >= 0 && device < kIODeviceCount;
}

void Io_ClearKeyArrays(IoKeyArrays& k) {
    std::memset(&k, 0, sizeof k);
}

void Io_ClearKeyboardBothSides() {
    s_ioFrame.keyboardKey = s_ioFrame.lastKey = s_ioFrame.lastChar = 0;
    s_ioMsg.keyboardKey = s_ioMsg.lastKey = s_ioMsg.previousKey = s_ioMsg.lastChar = 0;
    s_ioFrame.anyHeld = s_ioFrame.anyPressed = s_ioFrame.anyReleased = 0;
    Io_ClearKeyArrays(s_ioFrame.keys);
    Io_ClearKeyArrays(s_ioMsg.keys);
}

void Io_DevicePosition(int device, int* x, int* y) {
    *x = Input_GetDeviceRawX(device);
    *y = Input_GetDeviceRawY(device);
}

} // namespace

// ---- Start, clear, stop.

void IO_Init() {
    std::memset(s_ioSlotsFrame, 0, sizeof s_ioSlotsFrame);
    IO_Clear();
    IO_ResetKeyMap();
    s_ioFirstRefresh = true;
    VirtualKeys_Init();
    // The window's device positions (device_mouse_x, mouse_x) read the frame side from now on.
    g_WindowViewServices.deviceWindowPosition = &Io_DevicePosition;
}

void IO_Clear() {
    std::memset(s_ioFrame.string, 0, sizeof s_ioFrame.string);
    std::memset(s_ioMsg.string, 0, sizeof s_ioMsg.string);
    s_ioStringLength = 0;
    Io_ClearKeyboardBothSides();
    IO_ClearDevice(0);
}

void IO_ClearKey(int key) {
    if (!Io_KeyOk(key)) return;
    for (IoKeyArrays* k : {&s_ioFrame.keys, &s_ioMsg.keys}) k->held[key] = k->pressed[key] = k->released[key] = 0;
}

void IO_ClearKeyboard() {
    Io_ClearKeyboardBothSides();
}

void IO_ClearDevice(int device) {
    if (!Io_DeviceOk(device)) return;
    s_ioFrame.button[device] = s_ioFrame.lastButton[device] = 0;
    std::memset(&s_ioFrame.buttons[device], 0, sizeof(IoButtonArrays));
    s_ioFrame.wheelUp[device] = s_ioFrame.wheelDown[device] = 0;
    s_ioMsg.touchMask[device] = 0;
    if (device != 0) return;
    s_ioMsg.button = s_ioMsg.lastButton = 0;
    std::memset(&s_ioMsg.buttons, 0, sizeof s_ioMsg.buttons);
    s_ioMsg.wheelUp = s_ioMsg.wheelDown = 0;
}

void IO_ClearButton(int button, int device) {
    if (!Io_ButtonOk(button) || !Io_DeviceOk(device)) return;
    const int b = button - 1;
    IoButtonArrays& f = s_ioFrame.buttons[device];
    f.held[b] = f.pressed[b] = f.released[b] = 0;
    if (device == 0) s_ioMsg.buttons.held[b] = s_ioMsg.buttons.pressed[b] = s_ioMsg.buttons.released[b] = 0;
    s_ioMsg.touchMask[device] &= ~(1 << b);
    s_ioMsg.touchMask[device] |= kIoMaskClearedByScript;
}

void IO_Shutdown() {
    Gamepad_FreeAll();
    // Keys still held down by keyboard_key_press go up (the built-ins keep that mark).
    VirtualKeys_Free();
    Keyboard_ReleaseSimulatedKeys();
}

void IO_ResetState() {
    s_ioFirstRefresh = true;
}

void IO_SavePreviousState() {
    std::memcpy(s_ioSlotsFrame, s_ioSlots, sizeof s_ioSlots);
}

IOPointerSlot* IO_PointerSlots() {
    return s_ioSlots;
}

void IO_SetDeviceTouch(int device, int x, int y, bool down) {
    if (!Io_DeviceOk(device)) return;
    s_ioFrame.winX[device] = x;
    s_ioFrame.winY[device] = y;
    if (down)
        s_ioMsg.touchMask[device] |= 1;
    else
        s_ioMsg.touchMask[device] &= ~1;
}

// ---- Message setters.

void IO_KeyDownMsg(int virtualKey, int, bool repeat) {
    if (!Io_KeyOk(virtualKey)) return;
    const int key = s_ioFrame.keyMap[virtualKey];
    if (!Io_KeyOk(key)) return;
    s_ioMsg.previousKey = s_ioMsg.keyboardKey;
    s_ioMsg.keyboardKey = key;
    s_ioMsg.lastKey = key;
    if (!s_ioMsg.keys.held[key] && !repeat) s_ioMsg.keys.pressed[key] = 1;
    s_ioMsg.keys.held[key] = 1;
}

void IO_KeyUpMsg(int virtualKey, int) {
    if (!Io_KeyOk(virtualKey)) return;
    const int key = s_ioFrame.keyMap[virtualKey];
    if (!Io_KeyOk(key)) return;
    if (s_ioMsg.keyboardKey == key) {
        const int prev = s_ioMsg.previousKey;
        s_ioMsg.keyboardKey = (prev != key && Io_KeyOk(prev) && s_ioMsg.keys.held[prev]) ? prev : 0;
    }
    if (s_ioMsg.keys.held[key]) {
        s_ioMsg.keys.held[key] = 0;
        s_ioMsg.keys.released[key] = 1;
    }
}

void IO_CharMsg(int character) {
    s_ioMsg.lastChar = character;
    if (s_ioStringLength >= kIOKeyboardStringCells - 2) {
        // A full string starts again from its last character.
        s_ioMsg.string[0] = s_ioMsg.string[s_ioStringLength - 1];
        s_ioStringLength = 1;
    }
    if (character == kIoVkBackspace) {
        if (s_ioStringLength > 0) --s_ioStringLength;
    } else if (character > 31) {
        s_ioMsg.string[s_ioStringLength++] = character;
    }
    s_ioMsg.string[s_ioStringLength] = 0;
}

void IO_ButtonDownMsg(int button, int x, int y) {
    if (!Io_ButtonOk(button)) return;
    const int b = button - 1;
    s_ioMsg.button = s_ioMsg.lastButton = button;
    if (!s_ioMsg.buttons.held[b]) s_ioMsg.buttons.pressed[b] = 1;
    s_ioMsg.buttons.held[b] = 1;
    if (button != 1) return;
    for (int i = 0; i < kIODeviceCount; ++i)
        if (s_ioSlots[i].state >= 0) {
            s_ioSlots[i] = {kIoSlotDown, x, y, 0, 0};
            s_ioMsg.touchMask[i] = 1;
            return;
        }
}

void IO_ButtonUpMsg(int button, int x, int y) {
    if (!Io_ButtonOk(button)) return; // the window procedure passes only 1..5
    const int b = button - 1;
    s_ioMsg.button = 0;
    s_ioMsg.buttons.held[b] = s_ioMsg.buttons.pressed[b] = 0;
    s_ioMsg.buttons.released[b] = 1;
    if (button != 1) return;
    for (int i = 0; i < kIODeviceCount; ++i)
        if (s_ioSlots[i].pointerId == 0 && s_ioSlots[i].state < 0) {
            s_ioSlots[i] = {0, x, y, 0, 0};
            s_ioMsg.touchMask[i] = 0;
            return;
        }
}

void IO_MouseWheelMsg(int direction, int, int, int) {
    s_ioMsg.wheelDX = 0.0f;
    s_ioMsg.wheelDY = g_WindowWheelV;
    if (direction > 0) s_ioMsg.wheelUp = 1;
    if (direction < 0) s_ioMsg.wheelDown = 1;
}

// ---- The per-frame step.

void IO_Step() {
    // 1. This frame's edges start empty.
    std::memset(s_ioFrame.keys.pressed, 0, sizeof s_ioFrame.keys.pressed);
    std::memset(s_ioFrame.keys.released, 0, sizeof s_ioFrame.keys.released);
    for (int d = 0; d < kIODeviceCount; ++d) {
        std::memset(s_ioFrame.buttons[d].pressed, 0, kIOButtonCount);
        std::memset(s_ioFrame.buttons[d].released, 0, kIOButtonCount);
        s_ioFrame.wheelUp[d] = s_ioFrame.wheelDown[d] = 0;
    }
    // 3. Live input (there is no raw playback on this platform).
    IO_RefreshKeyState();
    // 3.2 Mouse movement: from the window's centre while the mouse is locked (after a few frames
    // for the cursor to settle there), else from the previous position.
    if (Window_GetMouseLocked()) {
        const int cx = Window_GetClientWidth() / 2, cy = Window_GetClientHeight() / 2;
        if (g_WindowMouseSettle > 0) {
            --g_WindowMouseSettle;
            s_ioFrame.moveX = s_ioFrame.moveY = 0;
        } else {
            s_ioFrame.moveX = s_ioFrame.mouseX - cx;
            s_ioFrame.moveY = s_ioFrame.mouseY - cy;
        }
        Window_SetMousePos(cx, cy);
    } else {
        s_ioFrame.moveX = s_ioFrame.mouseX - s_ioFrame.prevX;
        s_ioFrame.moveY = s_ioFrame.mouseY - s_ioFrame.prevY;
    }
    g_WindowMouseDeltaX = s_ioFrame.moveX;
    g_WindowMouseDeltaY = s_ioFrame.moveY;
    s_ioFrame.prevX = s_ioFrame.mouseX;
    s_ioFrame.prevY = s_ioFrame.mouseY;
    // 3.3 The gamepads.
    Gamepad_Poll();
    // 3.4 The pointers against the virtual keys.
    VirtualKeys_Update();
}

void IO_RefreshKeyState() {
    // 1. The first refresh after a load starts the message side from the frame side.
    if (s_ioFirstRefresh) {
        s_ioFirstRefresh = false;
        s_ioMsg.lastChar = s_ioFrame.lastChar;
        std::memcpy(s_ioMsg.string, s_ioFrame.string, sizeof s_ioMsg.string);
        s_ioMsg.lastKey = s_ioFrame.lastKey;
        s_ioMsg.keyboardKey = s_ioFrame.keyboardKey;
        s_ioMsg.keys = s_ioFrame.keys;
        s_ioMsg.button = s_ioFrame.button[0];
        s_ioMsg.lastButton = s_ioFrame.lastButton[0];
        s_ioMsg.buttons = s_ioFrame.buttons[0];
        s_ioMsg.wheelUp = s_ioFrame.wheelUp[0];
        s_ioMsg.wheelDown = s_ioFrame.wheelDown[0];
        s_ioMsg.wheelDX = s_ioFrame.wheelDX[0];
        s_ioMsg.wheelDY = s_ioFrame.wheelDY[0];
    }
    // 2. Left and right shift, from the system's key state.
    for (int vk : {kIoVkLShift, kIoVkRShift}) {
        const bool down = Host::Keyboard_IsDown(vk);
        if (down && s_ioMsg.keys.held[kIoVkShift]) {
            s_ioMsg.keys.held[vk] = 1;
            s_ioMsg.keys.released[vk] = 0;
            if (!s_ioFrame.keys.held[vk]) s_ioMsg.keys.pressed[vk] = 1;
        } else {
            s_ioMsg.keys.held[vk] = 0;
            s_ioMsg.keys.pressed[vk] = 0;
            if (down != (s_ioFrame.keys.held[vk] != 0)) s_ioMsg.keys.released[vk] = 1;
        }
    }
    // 3. Keys: held flags copied, edges added.
    s_ioFrame.lastChar = s_ioMsg.lastChar;
    std::memcpy(s_ioFrame.string, s_ioMsg.string, sizeof s_ioFrame.string);
    s_ioFrame.lastKey = s_ioMsg.lastKey;
    s_ioFrame.keyboardKey = s_ioMsg.keyboardKey;
    std::memcpy(s_ioFrame.keys.held, s_ioMsg.keys.held, kIOKeyCount);
    for (int k = 0; k < kIOKeyCount; ++k) {
        if (s_ioMsg.keys.pressed[k]) s_ioFrame.keys.pressed[k] = 1;
        if (s_ioMsg.keys.released[k]) s_ioFrame.keys.released[k] = 1;
    }
    // 4. Device 0's buttons and wheel.
    s_ioFrame.button[0] = s_ioMsg.button;
    s_ioFrame.lastButton[0] = s_ioMsg.lastButton;
    std::memcpy(s_ioFrame.buttons[0].held, s_ioMsg.buttons.held, kIOButtonCount);
    s_ioFrame.wheelUp[0] = s_ioMsg.wheelUp;
    s_ioFrame.wheelDown[0] = s_ioMsg.wheelDown;
    s_ioFrame.wheelDX[0] = s_ioMsg.wheelDX;
    s_ioFrame.wheelDY[0] = s_ioMsg.wheelDY;
    // 5. The mouse position: the last mouse-move message.
    s_ioFrame.mouseX = g_WindowMouseX;
    s_ioFrame.mouseY = g_WindowMouseY;
    // 6. The mouse's device: the slot it holds, else 0 unless a touch contact holds slot 0.
    int device = -1;
    for (int i = 0; i < kIODeviceCount && device < 0; ++i)
        if (s_ioSlots[i].pointerId == 0 && s_ioSlots[i].state < 0) {
            s_ioSlots[i].x = s_ioFrame.mouseX;
            s_ioSlots[i].y = s_ioFrame.mouseY;
            s_ioSlots[i].state = kIoSlotHeld;
            device = i;
        }
    if (device < 0 && (s_ioSlots[0].state >= 0 || s_ioSlots[0].pointerId == 0)) device = 0;
    // 7. That device's position and button edges.
    if (device >= 0) {
        s_ioFrame.winX[device] = s_ioFrame.mouseX;
        s_ioFrame.winY[device] = s_ioFrame.mouseY;
        for (int b = 0; b < kIOButtonCount; ++b) {
            if (s_ioMsg.buttons.pressed[b]) s_ioFrame.buttons[device].pressed[b] = 1;
            if (s_ioMsg.buttons.released[b]) s_ioFrame.buttons[device].released[b] = 1;
        }
    }
    // 8. Touch masks: the primary contact as button 1 of each device.
    for (int d = 0; d < kIODeviceCount; ++d) {
        const std::int32_t m = s_ioMsg.touchMask[d], c = m ^ s_ioMsg.touchMaskPrev[d];
        IoButtonArrays& f = s_ioFrame.buttons[d];
        if (m & 1) {
            f.held[0] = 1;
            if (c & 1) f.pressed[0] = 1;
        } else {
            f.held[0] = 0;
            if ((c & (kIoMaskClearedByScript | 1)) == 1) f.released[0] = 1;
        }
        s_ioMsg.touchMask[d] = s_ioMsg.touchMaskPrev[d] = m & ~kIoMaskClearedByScript;
    }
    // 9. The message side's edges are spent; held flags stay.
    std::memset(s_ioMsg.keys.pressed, 0, kIOKeyCount);
    std::memset(s_ioMsg.keys.released, 0, kIOKeyCount);
    std::memset(s_ioMsg.buttons.pressed, 0, kIOButtonCount);
    std::memset(s_ioMsg.buttons.released, 0, kIOButtonCount);
    s_ioMsg.wheelUp = s_ioMsg.wheelDown = 0;
    s_ioMsg.wheelDX = s_ioMsg.wheelDY = 0.0f;
}

// ---- Frame-side readers.

bool IO_KeyDown(int key) {
    return Io_KeyOk(key) && s_ioFrame.keys.held[key];
}
bool IO_KeyPressed(int key) {
    return Io_KeyOk(key) && s_ioFrame.keys.pressed[key];
}
bool IO_KeyReleased(int key) {
    return Io_KeyOk(key) && s_ioFrame.keys.released[key];
}
bool IO_MessageKeyDown(int key) {
    return Io_KeyOk(key) && s_ioMsg.keys.held[key];
}
bool IO_ButtonDown(int button, int device) {
    return Io_ButtonOk(button) && Io_DeviceOk(device) && s_ioFrame.buttons[device].held[button - 1];
}
bool IO_ButtonPressed(int button, int device) {
    return Io_ButtonOk(button) && Io_DeviceOk(device) && s_ioFrame.buttons[device].pressed[button - 1];
}
bool IO_ButtonReleased(int button, int device) {
    return Io_ButtonOk(button) && Io_DeviceOk(device) && s_ioFrame.buttons[device].released[button - 1];
}
bool IO_WheelUp(int device) {
    return Io_DeviceOk(device) && s_ioFrame.wheelUp[device];
}
bool IO_WheelDown(int device) {
    return Io_DeviceOk(device) && s_ioFrame.wheelDown[device];
}
float IO_GetWheelDeltaX(int device) {
    return Io_DeviceOk(device) ? s_ioFrame.wheelDX[device] : 0.0f;
}
float IO_GetWheelDeltaY(int device) {
    return Io_DeviceOk(device) ? s_ioFrame.wheelDY[device] : 0.0f;
}
int Input_GetDeviceRawX(int device) {
    return Io_DeviceOk(device) ? s_ioFrame.winX[device] : 0;
}
int Input_GetDeviceRawY(int device) {
    return Io_DeviceOk(device) ? s_ioFrame.winY[device] : 0;
}
int IO_GetMouseButton(int device) {
    return Io_DeviceOk(device) ? s_ioFrame.button[device] : 0;
}
int IO_GetLastMouseButton(int device) {
    return Io_DeviceOk(device) ? s_ioFrame.lastButton[device] : 0;
}
int IO_GetKeyboardKey() {
    return s_ioFrame.keyboardKey;
}
int IO_GetLastKey() {
    return s_ioFrame.lastKey;
}
int IO_GetLastChar() {
    return s_ioFrame.lastChar;
}
int IO_GetKeyMap(int key) {
    return Io_KeyOk(key) ? s_ioFrame.keyMap[key] : key;
}
bool IO_AnyKeyCarry(int which) {
    return (which == 0 ? s_ioFrame.anyHeld : which == 1 ? s_ioFrame.anyPressed : s_ioFrame.anyReleased) != 0;
}

const char* IO_GetKeyboardString() {
    char* out = s_ioStringUtf8;
    for (int i = 0; i < kIOKeyboardStringCells && s_ioFrame.string[i] != 0; ++i) {
        std::uint32_t c = static_cast<std::uint32_t>(s_ioFrame.string[i]);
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
    return s_ioStringUtf8;
}

// ---- Frame-side setters.

void IO_SetMouseButton(int button, int device) {
    if (Io_ButtonOk(button) && Io_DeviceOk(device)) s_ioFrame.button[device] = button;
}
void IO_SetLastMouseButton(int button, int device) {
    if (Io_ButtonOk(button) && Io_DeviceOk(device)) s_ioFrame.lastButton[device] = button;
}
void IO_SetKeyboardKey(int value) {
    if (Io_KeyOk(value)) s_ioFrame.keyboardKey = value;
}
void IO_SetLastKey(int value) {
    s_ioFrame.lastKey = s_ioMsg.lastKey = value;
    s_ioMsg.keyboardKey = 0;
}
void IO_SetLastChar(int value) {
    s_ioFrame.lastChar = s_ioMsg.lastChar = static_cast<std::int8_t>(value & 0xFF);
}

void IO_SetKeyboardString(const char* utf8) {
    int n = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
    while (*p && n < kIOKeyboardStringCells - 1) {
        std::uint32_t c = *p++;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) c &= (0x3F >> extra);
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) c = (c << 6) | (*p++ & 0x3F);
        s_ioFrame.string[n++] = static_cast<std::int32_t>(c);
    }
    s_ioFrame.string[n] = 0;
    s_ioStringLength = n;
    std::memcpy(s_ioMsg.string, s_ioFrame.string, sizeof s_ioMsg.string);
}

void IO_SetKeyMap(int key, int value) {
    if (Io_KeyOk(key)) s_ioFrame.keyMap[key] = value;
}
void IO_ResetKeyMap() {
    for (int k = 0; k < kIOKeyCount; ++k) s_ioFrame.keyMap[k] = k;
}

// ---- The virtual keys' side.

void IO_FrameKeyFromPointer(int key, bool now, bool edge) {
    if (!Io_KeyOk(key)) return;
    if (now) {
        s_ioFrame.keys.held[key] = 1;
        if (edge) s_ioFrame.keys.pressed[key] = 1;
    } else if (edge) {
        s_ioFrame.keys.held[key] = 0;
        s_ioFrame.keys.released[key] = 1;
    }
}

void IO_FrameButtonFromPointer(int button, bool now, bool edge) {
    if (!Io_ButtonOk(button)) return;
    IoButtonArrays& f = s_ioFrame.buttons[0];
    if (now && edge) f.pressed[button - 1] = 1;
    if (now && !edge) f.held[button - 1] = 1;
    if (!now && edge) f.released[button - 1] = 1;
}

IOPointerSlot* IO_PointerSlotsFrame() {
    return s_ioSlotsFrame;
}

// ---- Window to GUI.

void Input_SetWindowToGuiMatrix(const float m[16]) {
    std::memcpy(s_ioWindowToGui, m, sizeof s_ioWindowToGui);
}
float Input_WindowToGuiX(float x, float y) {
    return x * s_ioWindowToGui[0] + y * s_ioWindowToGui[4] + s_ioWindowToGui[12];
}
float Input_WindowToGuiY(float x, float y) {
    return x * s_ioWindowToGui[1] + y * s_ioWindowToGui[5] + s_ioWindowToGui[13];
}
