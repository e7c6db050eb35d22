// The two copies of the input state, the message setters the window procedure calls, and the
// per-frame step that gives scripts one consistent picture of a frame (edges of every message
// since the last frame are kept, even a press and a release of the same key).
#include "Files/IO/IO_Main.h"

#include "Files/IO/IO_FrameState.h"

#include "Files/Background/Background_Chunk.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/IO_Joystick.h"
#include "Files/IO/IO_Record.h"
#include "Files/IO/Input_Services.h"
#include "Files/Option/Options.h"
#include "Host/Input/VkMap.h"
#include "Host/Video/Window.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr int kIoVkShift = 16, kIoVkLShift = 160, kIoVkRShift = 161, kIoVkBackspace = 8;
constexpr std::int32_t kIoSlotDown = static_cast<std::int32_t>(0x80000003u);
constexpr std::int32_t kIoSlotHeld = static_cast<std::int32_t>(0x80000002u);
constexpr std::int32_t kIoMaskClearedByScript = 0x20000000;

IOPointerSlot s_ioSlots[kIOPointerSlotCount];
IOPointerSlot s_ioSlotsFrame[kIOPointerSlotCount];
bool s_ioFirstRefresh = true;
float s_ioWindowToGui[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
char s_ioStringUtf8[kIOKeyboardStringCells * 4 + 1];

struct IoSlotInit {
    IoSlotInit() {
        for (auto& s : s_ioSlots) s.pointerId = -1;
        for (int k = 0; k < kIOKeyCount; ++k) g_IoFrame.keyMap[k] = k;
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

// The keys held with another to make a chord: Shift, Control, Alt, and their left and right keys.
bool Io_IsModifier(int key) {
    return (key >= 16 && key <= 18) || (key >= 160 && key <= 165);
}

// The key and text messages that came after a chord's modifier was let go in the same gap
// between frames: they wait for the frame after the chord's, in their order. A letter typed
// right after a quick Control+A would otherwise reach the frame that selects all, and a field
// that empties the typed text on the chord would lose it; two chords in one gap act one a frame.
struct IoLateMessage {
    enum Kind : std::uint8_t { KeyDown, KeyUp, Char } kind;
    bool repeat;
    int value;
};
constexpr int kIoLateMessageCount = 512;
IoLateMessage s_ioLate[kIoLateMessageCount];
int s_ioLateCount = 0;

// Set once a frame has seen the chord that kept them: the next frame starts by taking them.
bool s_ioKeptDue = false;

// BackSpace went down since the last frame. A key or a typed character that follows it in the
// same gap waits for the next frame, with all behind it: a frame sees only which keys went down
// and the typed text, not their order, and a text field that types the letter and then acts on
// BackSpace erases the letter typed after it. What a chord kept back is split so once more as it
// comes in (Control+A, BackSpace and a letter in one gap act in three frames); other messages
// coming in from the list are not, so that a flood of keys still comes in within two frames.
bool s_ioErasedThisGap = false;
enum class IoReplay { None, Plain, Chord } s_ioReplay = IoReplay::None;
bool s_ioErasedInReplay = false;

bool Io_Keeping() {
    bool keeping = s_ioLateCount > 0;
    for (int k = 0; k < kIOKeyCount && !keeping; ++k) keeping = g_IoMessage.releaseLater[k] != 0;
    return keeping;
}

void Io_TakeWhatWasKeptBack();

// True when the message was kept for the next frame. A full list first lets what it holds in, in
// order (the chord then shares its frame with what followed it), so that no key's release ever
// comes before its press.
bool Io_KeepForLater(IoLateMessage::Kind kind, int value, bool repeat) {
    if (!Io_Keeping()) return false;
    if (s_ioLateCount == kIoLateMessageCount) {
        Io_TakeWhatWasKeptBack();
        if (!Io_Keeping() || s_ioLateCount == kIoLateMessageCount) return false;
    }
    s_ioLate[s_ioLateCount++] = {kind, repeat, value};
    return true;
}

// True when the message follows a BackSpace of this gap and so starts what waits for the next
// frame. BackSpace's own character (8, or 127 with Control) and release, further BackSpaces and
// other keys' releases go on in this gap.
bool Io_KeepAfterErase(IoLateMessage::Kind kind, int value, bool repeat) {
    const bool erased = s_ioReplay == IoReplay::None ? s_ioErasedThisGap : s_ioErasedInReplay;
    if (!erased || s_ioLateCount == kIoLateMessageCount) return false;
    if (kind == IoLateMessage::KeyUp || value == kIoVkBackspace) return false;
    if (kind == IoLateMessage::Char && (value <= 31 || value == 127)) return false;
    s_ioLate[s_ioLateCount++] = {kind, repeat, value};
    return true;
}

void Io_ClearChords() {
    std::memset(g_IoMessage.chorded, 0, sizeof g_IoMessage.chorded);
    std::memset(g_IoMessage.releaseLater, 0, sizeof g_IoMessage.releaseLater);
    s_ioLateCount = 0;
    s_ioKeptDue = false;
    s_ioErasedThisGap = false;
    s_ioErasedInReplay = false;
}

void Io_ClearKeyboardBothSides() {
    g_IoFrame.keyboardKey = g_IoFrame.lastKey = g_IoFrame.lastChar = 0;
    g_IoMessage.keyboardKey = g_IoMessage.lastKey = g_IoMessage.previousKey = g_IoMessage.lastChar = 0;
    g_IoFrame.anyHeld = g_IoFrame.anyPressed = g_IoFrame.anyReleased = 0;
    Io_ClearKeyArrays(g_IoFrame.keys);
    Io_ClearKeyArrays(g_IoMessage.keys);
    Io_ClearChords();
}

void Io_DevicePosition(int device, int* x, int* y) {
    *x = Input_GetDeviceRawX(device);
    *y = Input_GetDeviceRawY(device);
}

} // namespace

IoFrameState g_IoFrame{};
IoMessageState g_IoMessage{};
std::int32_t g_IoStringLength = 0;

bool (*g_IoReadCursor)(int* x, int* y) = [](int* x, int* y) { return Window_Host().CursorClientPosition(x, y); };

// ---- Start, clear, stop.

void IO_Init() {
    std::memset(s_ioSlotsFrame, 0, sizeof s_ioSlotsFrame);
    IO_Clear();
    IO_ResetKeyMap();
    s_ioFirstRefresh = true;
    IO_ResetJoystickPass();
    VirtualKeys_Init();
    InputRaw_Open();
    // The window's device positions (device_mouse_x, mouse_x) read the frame side from now on.
    g_WindowViewServices.deviceWindowPosition = &Io_DevicePosition;
}

void IO_Clear() {
    std::memset(g_IoFrame.string, 0, sizeof g_IoFrame.string);
    std::memset(g_IoMessage.string, 0, sizeof g_IoMessage.string);
    g_IoStringLength = 0;
    Io_ClearKeyboardBothSides();
    IO_ClearDevice(0);
}

void IO_ClearKey(int key) {
    if (!Io_KeyOk(key)) return;
    for (IoKeyArrays* k : {&g_IoFrame.keys, &g_IoMessage.keys}) k->held[key] = k->pressed[key] = k->released[key] = 0;
    g_IoMessage.chorded[key] = g_IoMessage.releaseLater[key] = 0;
}

void IO_ClearKeyboard() {
    Io_ClearKeyboardBothSides();
}

void IO_ClearDevice(int device) {
    if (!Io_DeviceOk(device)) return;
    g_IoFrame.button[device] = g_IoFrame.lastButton[device] = 0;
    std::memset(&g_IoFrame.buttons[device], 0, sizeof(IoButtonArrays));
    g_IoFrame.wheelUp[device] = g_IoFrame.wheelDown[device] = 0;
    g_IoMessage.touchMask[device] = 0;
    if (device != 0) return;
    g_IoMessage.button = g_IoMessage.lastButton = 0;
    std::memset(&g_IoMessage.buttons, 0, sizeof g_IoMessage.buttons);
    g_IoMessage.wheelUp = g_IoMessage.wheelDown = 0;
}

void IO_ClearButton(int button, int device) {
    if (!Io_ButtonOk(button) || !Io_DeviceOk(device)) return;
    const int b = button - 1;
    IoButtonArrays& f = g_IoFrame.buttons[device];
    f.held[b] = f.pressed[b] = f.released[b] = 0;
    if (device == 0) g_IoMessage.buttons.held[b] = g_IoMessage.buttons.pressed[b] = g_IoMessage.buttons.released[b] = 0;
    g_IoMessage.touchMask[device] &= ~(1 << b);
    g_IoMessage.touchMask[device] |= kIoMaskClearedByScript;
}

void IO_Shutdown() {
    Gamepad_FreeAll();
    InputRaw_Close();
    // Keys still held down by keyboard_key_press go up (the built-ins keep that mark).
    VirtualKeys_Free();
    Keyboard_ReleaseSimulatedKeys();
}

void IO_FreeAtExit() {
    // The last exit step kept with the input module: the background and tileset table, names and
    // records (their textures are page entries that the texture table frees next).
    Background_FreeAll();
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
    g_IoFrame.winX[device] = x;
    g_IoFrame.winY[device] = y;
    if (down)
        g_IoMessage.touchMask[device] |= 1;
    else
        g_IoMessage.touchMask[device] &= ~1;
}

// ---- Message setters.

void IO_KeyDownMsg(int virtualKey, int, bool repeat) {
    if (!Io_KeyOk(virtualKey)) return;
    if (Io_KeepForLater(IoLateMessage::KeyDown, virtualKey, repeat)) return;
    if (Io_KeepAfterErase(IoLateMessage::KeyDown, virtualKey, repeat)) return;
    const int key = g_IoFrame.keyMap[virtualKey];
    if (!Io_KeyOk(key)) return;
    if (virtualKey == kIoVkBackspace && !repeat) {
        if (s_ioReplay == IoReplay::None) s_ioErasedThisGap = true;
        if (s_ioReplay == IoReplay::Chord) s_ioErasedInReplay = true;
    }
    g_IoMessage.previousKey = g_IoMessage.keyboardKey;
    g_IoMessage.keyboardKey = key;
    g_IoMessage.lastKey = key;
    if (!g_IoMessage.keys.held[key] && !repeat) g_IoMessage.keys.pressed[key] = 1;
    g_IoMessage.keys.held[key] = 1;
    if (Io_IsModifier(key)) return;
    for (int m = 0; m < kIOKeyCount; ++m)
        if (Io_IsModifier(m) && g_IoMessage.keys.held[m]) g_IoMessage.chorded[m] = 1;
}

namespace {
void Io_ReleaseKey(int key) {
    if (g_IoMessage.keyboardKey == key) {
        const int prev = g_IoMessage.previousKey;
        g_IoMessage.keyboardKey = (prev != key && Io_KeyOk(prev) && g_IoMessage.keys.held[prev]) ? prev : 0;
    }
    if (g_IoMessage.keys.held[key]) {
        g_IoMessage.keys.held[key] = 0;
        g_IoMessage.keys.released[key] = 1;
    }
}
} // namespace

void IO_KeyUpMsg(int virtualKey, int) {
    if (!Io_KeyOk(virtualKey)) return;
    if (Io_KeepForLater(IoLateMessage::KeyUp, virtualKey, false)) return;
    const int key = g_IoFrame.keyMap[virtualKey];
    if (!Io_KeyOk(key)) return;
    // A chord quicker than a frame (Control down, A tapped, Control up, with a frame between the
    // first two, as a program sending "ctrl+a" gives it): the frame that sees A must see Control
    // still held, or the chord reads as a plain A. The modifier's release goes to the next frame.
    if (g_IoMessage.chorded[key] && g_IoMessage.keys.held[key]) {
        g_IoMessage.releaseLater[key] = 1;
        return;
    }
    Io_ReleaseKey(key);
}

void IO_CharMsg(int character) {
    if (Io_KeepForLater(IoLateMessage::Char, character, false)) return;
    if (Io_KeepAfterErase(IoLateMessage::Char, character, false)) return;
    g_IoMessage.lastChar = character;
    if (g_IoStringLength >= kIOKeyboardStringCells - 2) {
        // A full string starts again from its last character.
        g_IoMessage.string[0] = g_IoMessage.string[g_IoStringLength - 1];
        g_IoStringLength = 1;
    }
    if (character == kIoVkBackspace) {
        if (g_IoStringLength > 0) --g_IoStringLength;
    } else if (character > 31) {
        g_IoMessage.string[g_IoStringLength++] = character;
    }
    g_IoMessage.string[g_IoStringLength] = 0;
}

void IO_ButtonDownMsg(int button, int x, int y) {
    if (!Io_ButtonOk(button)) return;
    const int b = button - 1;
    g_IoMessage.button = g_IoMessage.lastButton = button;
    if (!g_IoMessage.buttons.held[b]) g_IoMessage.buttons.pressed[b] = 1;
    g_IoMessage.buttons.held[b] = 1;
    if (button != 1) return;
    for (int i = 0; i < kIODeviceCount; ++i)
        if (s_ioSlots[i].state >= 0) {
            s_ioSlots[i] = {kIoSlotDown, x, y, 0, 0};
            g_IoMessage.touchMask[i] = 1;
            return;
        }
}

void IO_ButtonUpMsg(int button, int x, int y) {
    if (!Io_ButtonOk(button)) return; // the window procedure passes only 1..5
    const int b = button - 1;
    g_IoMessage.button = 0;
    // A press that no frame has seen yet keeps its edge: a click whose press and release both
    // came in since the last frame (a quick tap) is pressed and released in the next one, as a
    // key tapped between two frames is.
    g_IoMessage.buttons.held[b] = 0;
    g_IoMessage.buttons.released[b] = 1;
    if (button != 1) return;
    for (int i = 0; i < kIODeviceCount; ++i)
        if (s_ioSlots[i].pointerId == 0 && s_ioSlots[i].state < 0) {
            s_ioSlots[i] = {0, x, y, 0, 0};
            g_IoMessage.touchMask[i] = 0;
            return;
        }
}

void IO_MouseWheelMsg(int direction, int, int, int) {
    g_IoMessage.wheelDX = 0.0f;
    g_IoMessage.wheelDY = g_WindowWheelV;
    if (direction > 0) g_IoMessage.wheelUp = 1;
    if (direction < 0) g_IoMessage.wheelDown = 1;
}

// ---- The per-frame step.

void IO_Step() {
    // 1. This frame's edges start empty.
    std::memset(g_IoFrame.keys.pressed, 0, sizeof g_IoFrame.keys.pressed);
    std::memset(g_IoFrame.keys.released, 0, sizeof g_IoFrame.keys.released);
    for (int d = 0; d < kIODeviceCount; ++d) {
        std::memset(g_IoFrame.buttons[d].pressed, 0, kIOButtonCount);
        std::memset(g_IoFrame.buttons[d].released, 0, kIOButtonCount);
        g_IoFrame.wheelUp[d] = g_IoFrame.wheelDown[d] = 0;
    }
    // 2. Raw playback stands in for the live input; 4. the raw recording takes every frame.
    if (!InputRaw_PlaybackStep()) IO_LiveStep();
    InputRaw_RecordStep();
}

void IO_LiveStep() {
    // 3. Live input.
    IO_RefreshKeyState();
    // 3.2 Mouse movement: from the window's centre while the mouse is locked (after a few frames
    // for the cursor to settle there), else from the previous position.
    if (Window_GetMouseLocked()) {
        const int cx = Window_GetClientWidth() / 2, cy = Window_GetClientHeight() / 2;
        if (g_WindowMouseSettle > 0) {
            --g_WindowMouseSettle;
            g_IoFrame.moveX = g_IoFrame.moveY = 0;
        } else {
            g_IoFrame.moveX = g_IoFrame.mouseX - cx;
            g_IoFrame.moveY = g_IoFrame.mouseY - cy;
        }
        Window_SetMousePos(cx, cy);
    } else {
        g_IoFrame.moveX = g_IoFrame.mouseX - g_IoFrame.prevX;
        g_IoFrame.moveY = g_IoFrame.mouseY - g_IoFrame.prevY;
    }
    g_WindowMouseDeltaX = g_IoFrame.moveX;
    g_WindowMouseDeltaY = g_IoFrame.moveY;
    g_IoFrame.prevX = g_IoFrame.mouseX;
    g_IoFrame.prevY = g_IoFrame.mouseY;
    // 3.3 The gamepads.
    Gamepad_Poll();
    // 3.4 The pointers against the virtual keys.
    VirtualKeys_Update();
    // 3.5 The script's recorder.
    InputRecord_Step();
}

namespace {
// What the last frame's chords kept back comes in as the next frame starts, after the scripts of
// the chord's frame have run (one that empties the typed text on the chord must not take the
// letters that came after it): first the modifiers' late releases, then the messages behind them
// in their order. Another chord among those keeps what follows it for the frame after.
void Io_TakeWhatWasKeptBack() {
    bool chord = false;
    for (int k = 0; k < kIOKeyCount; ++k)
        if (g_IoMessage.releaseLater[k]) {
            g_IoMessage.releaseLater[k] = 0;
            Io_ReleaseKey(k);
            chord = true;
        }
    const int late = s_ioLateCount;
    if (late == 0) return;
    IoLateMessage kept[kIoLateMessageCount];
    std::memcpy(kept, s_ioLate, sizeof(IoLateMessage) * std::size_t(late));
    s_ioLateCount = 0;
    const IoReplay outer = s_ioReplay;
    const bool outerErased = s_ioErasedInReplay;
    s_ioReplay = chord && outer == IoReplay::None ? IoReplay::Chord : IoReplay::Plain;
    s_ioErasedInReplay = false;
    for (int i = 0; i < late; ++i) switch (kept[i].kind) {
            case IoLateMessage::KeyDown:
                IO_KeyDownMsg(kept[i].value, 0, kept[i].repeat);
                break;
            case IoLateMessage::KeyUp:
                IO_KeyUpMsg(kept[i].value, 0);
                break;
            case IoLateMessage::Char:
                IO_CharMsg(kept[i].value);
                break;
        }
    s_ioReplay = outer;
    s_ioErasedInReplay = outerErased;
}
} // namespace

void IO_RefreshKeyState() {
    // 1. The first refresh after a load starts the message side from the frame side.
    if (s_ioFirstRefresh) {
        s_ioFirstRefresh = false;
        g_IoMessage.lastChar = g_IoFrame.lastChar;
        std::memcpy(g_IoMessage.string, g_IoFrame.string, sizeof g_IoMessage.string);
        g_IoMessage.lastKey = g_IoFrame.lastKey;
        g_IoMessage.keyboardKey = g_IoFrame.keyboardKey;
        g_IoMessage.keys = g_IoFrame.keys;
        g_IoMessage.button = g_IoFrame.button[0];
        g_IoMessage.lastButton = g_IoFrame.lastButton[0];
        g_IoMessage.buttons = g_IoFrame.buttons[0];
        g_IoMessage.wheelUp = g_IoFrame.wheelUp[0];
        g_IoMessage.wheelDown = g_IoFrame.wheelDown[0];
        g_IoMessage.wheelDX = g_IoFrame.wheelDX[0];
        g_IoMessage.wheelDY = g_IoFrame.wheelDY[0];
    }
    if (s_ioKeptDue) {
        s_ioKeptDue = false;
        Io_TakeWhatWasKeptBack();
    }
    // 2. Left and right shift, from the system's key state.
    for (int vk : {kIoVkLShift, kIoVkRShift}) {
        const bool down = Host::Keyboard_IsDown(vk);
        if (down && g_IoMessage.keys.held[kIoVkShift]) {
            g_IoMessage.keys.held[vk] = 1;
            g_IoMessage.keys.released[vk] = 0;
            if (!g_IoFrame.keys.held[vk]) g_IoMessage.keys.pressed[vk] = 1;
        } else {
            g_IoMessage.keys.held[vk] = 0;
            g_IoMessage.keys.pressed[vk] = 0;
            if (down != (g_IoFrame.keys.held[vk] != 0)) g_IoMessage.keys.released[vk] = 1;
        }
    }
    // 3. Keys: held flags copied, edges added.
    g_IoFrame.lastChar = g_IoMessage.lastChar;
    std::memcpy(g_IoFrame.string, g_IoMessage.string, sizeof g_IoFrame.string);
    g_IoFrame.lastKey = g_IoMessage.lastKey;
    g_IoFrame.keyboardKey = g_IoMessage.keyboardKey;
    std::memcpy(g_IoFrame.keys.held, g_IoMessage.keys.held, kIOKeyCount);
    for (int k = 0; k < kIOKeyCount; ++k) {
        if (g_IoMessage.keys.pressed[k]) g_IoFrame.keys.pressed[k] = 1;
        if (g_IoMessage.keys.released[k]) g_IoFrame.keys.released[k] = 1;
    }
    // 4. Device 0's buttons and wheel.
    g_IoFrame.button[0] = g_IoMessage.button;
    g_IoFrame.lastButton[0] = g_IoMessage.lastButton;
    std::memcpy(g_IoFrame.buttons[0].held, g_IoMessage.buttons.held, kIOButtonCount);
    g_IoFrame.wheelUp[0] = g_IoMessage.wheelUp;
    g_IoFrame.wheelDown[0] = g_IoMessage.wheelDown;
    g_IoFrame.wheelDX[0] = g_IoMessage.wheelDX;
    g_IoFrame.wheelDY[0] = g_IoMessage.wheelDY;
    // 5. The mouse position: the cursor itself when the game asks for it to be read every frame
    // and the window is in front, else the last mouse-move message.
    int x = 0, y = 0;
    const bool cursor = g_Options.keyStateSetting && Window_Host().Exists() && g_IoReadCursor(&x, &y);
    g_IoFrame.mouseX = cursor ? x : g_WindowMouseX;
    g_IoFrame.mouseY = cursor ? y : g_WindowMouseY;
    // 6. The mouse's device: the slot it holds, else 0 unless a touch contact holds slot 0.
    int device = -1;
    for (int i = 0; i < kIODeviceCount && device < 0; ++i)
        if (s_ioSlots[i].pointerId == 0 && s_ioSlots[i].state < 0) {
            s_ioSlots[i].x = g_IoFrame.mouseX;
            s_ioSlots[i].y = g_IoFrame.mouseY;
            s_ioSlots[i].state = kIoSlotHeld;
            device = i;
        }
    if (device < 0 && (s_ioSlots[0].state >= 0 || s_ioSlots[0].pointerId == 0)) device = 0;
    // 7. That device's position and button edges.
    if (device >= 0) {
        g_IoFrame.winX[device] = g_IoFrame.mouseX;
        g_IoFrame.winY[device] = g_IoFrame.mouseY;
        for (int b = 0; b < kIOButtonCount; ++b) {
            if (g_IoMessage.buttons.pressed[b]) g_IoFrame.buttons[device].pressed[b] = 1;
            if (g_IoMessage.buttons.released[b]) g_IoFrame.buttons[device].released[b] = 1;
        }
    }
    // 8. Touch masks: the primary contact as button 1 of each device.
    for (int d = 0; d < kIODeviceCount; ++d) {
        const std::int32_t m = g_IoMessage.touchMask[d], c = m ^ g_IoMessage.touchMaskPrev[d];
        IoButtonArrays& f = g_IoFrame.buttons[d];
        if (m & 1) {
            f.held[0] = 1;
            if (c & 1) f.pressed[0] = 1;
        } else {
            f.held[0] = 0;
            if ((c & (kIoMaskClearedByScript | 1)) == 1) f.released[0] = 1;
        }
        g_IoMessage.touchMask[d] = g_IoMessage.touchMaskPrev[d] = m & ~kIoMaskClearedByScript;
    }
    // 9. The message side's edges are spent; held flags stay.
    std::memset(g_IoMessage.keys.pressed, 0, kIOKeyCount);
    std::memset(g_IoMessage.keys.released, 0, kIOKeyCount);
    // A chord's mark lasts for the gap in which its key went down, and so does BackSpace's.
    std::memset(g_IoMessage.chorded, 0, sizeof g_IoMessage.chorded);
    s_ioErasedThisGap = false;
    // What this frame's chords kept back is taken as the next one starts.
    s_ioKeptDue = Io_Keeping();
    std::memset(g_IoMessage.buttons.pressed, 0, kIOButtonCount);
    std::memset(g_IoMessage.buttons.released, 0, kIOButtonCount);
    g_IoMessage.wheelUp = g_IoMessage.wheelDown = 0;
    g_IoMessage.wheelDX = g_IoMessage.wheelDY = 0.0f;
}

// ---- Frame-side readers.

bool IO_KeyDown(int key) {
    return Io_KeyOk(key) && g_IoFrame.keys.held[key];
}
bool IO_KeyPressed(int key) {
    return Io_KeyOk(key) && g_IoFrame.keys.pressed[key];
}
bool IO_KeyReleased(int key) {
    return Io_KeyOk(key) && g_IoFrame.keys.released[key];
}
bool IO_ButtonDown(int button, int device) {
    return Io_ButtonOk(button) && Io_DeviceOk(device) && g_IoFrame.buttons[device].held[button - 1];
}
bool IO_ButtonPressed(int button, int device) {
    return Io_ButtonOk(button) && Io_DeviceOk(device) && g_IoFrame.buttons[device].pressed[button - 1];
}
bool IO_ButtonReleased(int button, int device) {
    return Io_ButtonOk(button) && Io_DeviceOk(device) && g_IoFrame.buttons[device].released[button - 1];
}
bool IO_WheelUp(int device) {
    return Io_DeviceOk(device) && g_IoFrame.wheelUp[device];
}
bool IO_WheelDown(int device) {
    return Io_DeviceOk(device) && g_IoFrame.wheelDown[device];
}
float IO_GetWheelDeltaX(int device) {
    return Io_DeviceOk(device) ? g_IoFrame.wheelDX[device] : 0.0f;
}
float IO_GetWheelDeltaY(int device) {
    return Io_DeviceOk(device) ? g_IoFrame.wheelDY[device] : 0.0f;
}
int Input_GetDeviceRawX(int device) {
    return Io_DeviceOk(device) ? g_IoFrame.winX[device] : 0;
}
int Input_GetDeviceRawY(int device) {
    return Io_DeviceOk(device) ? g_IoFrame.winY[device] : 0;
}
int IO_GetMouseButton(int device) {
    return Io_DeviceOk(device) ? g_IoFrame.button[device] : 0;
}
int IO_GetLastMouseButton(int device) {
    return Io_DeviceOk(device) ? g_IoFrame.lastButton[device] : 0;
}
int IO_GetKeyboardKey() {
    return g_IoFrame.keyboardKey;
}
int IO_GetLastKey() {
    return g_IoFrame.lastKey;
}
int IO_GetLastChar() {
    return g_IoFrame.lastChar;
}
int IO_GetKeyMap(int key) {
    return Io_KeyOk(key) ? g_IoFrame.keyMap[key] : key;
}
bool IO_AnyKeyCarry(int which) {
    return (which == 0 ? g_IoFrame.anyHeld : which == 1 ? g_IoFrame.anyPressed : g_IoFrame.anyReleased) != 0;
}

const char* IO_GetKeyboardString() {
    char* out = s_ioStringUtf8;
    for (int i = 0; i < kIOKeyboardStringCells && g_IoFrame.string[i] != 0; ++i) {
        std::uint32_t c = static_cast<std::uint32_t>(g_IoFrame.string[i]);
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
    if (Io_ButtonOk(button) && Io_DeviceOk(device)) g_IoFrame.button[device] = button;
}
void IO_SetLastMouseButton(int button, int device) {
    if (Io_ButtonOk(button) && Io_DeviceOk(device)) g_IoFrame.lastButton[device] = button;
}
void IO_SetKeyboardKey(int value) {
    if (Io_KeyOk(value)) g_IoFrame.keyboardKey = value;
}
void IO_SetLastKey(int value) {
    g_IoFrame.lastKey = g_IoMessage.lastKey = value;
    g_IoMessage.keyboardKey = 0;
}
void IO_SetLastChar(int value) {
    g_IoFrame.lastChar = g_IoMessage.lastChar = static_cast<std::int8_t>(value & 0xFF);
}

void IO_SetKeyboardString(const char* utf8) {
    int n = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
    while (*p && n < kIOKeyboardStringCells - 1) {
        std::uint32_t c = *p++;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) c &= (0x3F >> extra);
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) c = (c << 6) | (*p++ & 0x3F);
        g_IoFrame.string[n++] = static_cast<std::int32_t>(c);
    }
    g_IoFrame.string[n] = 0;
    g_IoStringLength = n;
    std::memcpy(g_IoMessage.string, g_IoFrame.string, sizeof g_IoMessage.string);
}

void IO_SetKeyMap(int key, int value) {
    if (Io_KeyOk(key)) g_IoFrame.keyMap[key] = value;
}
void IO_ResetKeyMap() {
    for (int k = 0; k < kIOKeyCount; ++k) g_IoFrame.keyMap[k] = k;
}

// ---- The virtual keys' side.

void IO_FrameKeyFromPointer(int key, bool now, bool edge) {
    if (!Io_KeyOk(key)) return;
    if (now) {
        g_IoFrame.keys.held[key] = 1;
        if (edge) g_IoFrame.keys.pressed[key] = 1;
    } else if (edge) {
        g_IoFrame.keys.held[key] = 0;
        g_IoFrame.keys.released[key] = 1;
    }
}

void IO_FrameButtonFromPointer(int button, bool now, bool edge) {
    if (!Io_ButtonOk(button)) return;
    IoButtonArrays& f = g_IoFrame.buttons[0];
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
