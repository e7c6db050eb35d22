// SDL key codes to the Windows virtual-key numbers that the input subsystem keeps its state in.
#pragma once

namespace Host {

struct VkKey {
    int vk = 0;            // 0 when the key has no virtual key
    bool extended = false; // the "extended key" bit of a key message (right Ctrl/Alt, navigation keys, ...)
};

// Letters and digits follow the keyboard layout (the key code), the rest the key position (scan
// code), as virtual keys do. Keypad digits give VK_NUMPAD0..9 with Num Lock on, else the
// navigation keys they carry.
VkKey VkMap_FromSdl(int sdlScancode, int sdlKeycode, bool numLock);

// The control character a key-down also produces as a character message (Backspace 8, Tab 9,
// Return 13, Escape 27, Ctrl+A..Z 1..26), or 0. Shift/Alt states: see the implementation.
int VkMap_ControlChar(int vk, bool ctrl, bool alt);

} // namespace Host

namespace Host {
// The modifier mask of key messages from the keys held now: bit 0 Shift, bit 1 Alt, bit 2 Ctrl.
int Keyboard_ModifierMask();
bool Keyboard_NumLock();
// Turns the Num Lock state the key messages read on or off.
void Keyboard_SetNumLock(bool on);
// Where the system's input-method composition window is placed (window pixels); the last
// position set is kept for asking (false before any).
void TextInput_SetPosition(int x, int y);
bool TextInput_Position(int* x, int* y);
// The system's held state of a virtual key now (the mouse buttons' codes 1, 2, 4, 5 and 6
// included), whatever the messages seen so far; false for codes outside 1..255.
bool Keyboard_IsDown(int vk);
} // namespace Host
