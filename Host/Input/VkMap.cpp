/*
 * Translates SDL key input into Windows virtual-key codes and answers questions about keys held at
 * this moment in those same codes. One mapping function serves both uses: it turns a single
 * scancode and key code into a virtual key, and the held-key query runs it over SDL's whole
 * keyboard state to search backwards. Modifier and Num Lock state is not stored here but read from
 * SDL at each call, so a change of Num Lock changes what the keypad keys answer to. The only state
 * kept here is the last text input position.
 */
#include "Host/Input/VkMap.h"

#include <SDL2/SDL.h>

namespace Host {

namespace {
// Windows virtual-key numbers. kVkF1, kVkF13 and kVkNumpad0 are bases to which an offset is added;
// letters, digits and punctuation are written as plain numbers where they are used.
constexpr int kVkBack = 0x08, kVkTab = 0x09, kVkClear = 0x0C, kVkReturn = 0x0D, kVkShift = 0x10, kVkControl = 0x11,
              kVkMenu = 0x12, kVkPause = 0x13, kVkCapital = 0x14, kVkEscape = 0x1B, kVkSpace = 0x20, kVkPrior = 0x21,
              kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27,
              kVkDown = 0x28, kVkSnapshot = 0x2C, kVkInsert = 0x2D, kVkDelete = 0x2E, kVkLWin = 0x5B, kVkRWin = 0x5C,
              kVkApps = 0x5D, kVkNumpad0 = 0x60, kVkMultiply = 0x6A, kVkAdd = 0x6B, kVkSubtract = 0x6D,
              kVkDecimal = 0x6E, kVkDivide = 0x6F, kVkF1 = 0x70, kVkF13 = 0x7C, kVkNumLock = 0x90, kVkScroll = 0x91;
} // namespace

// The rules run from layout to position, and the first match wins. On a French AZERTY layout the
// key at the US semicolon position types M, so it leaves here as 0x4D and never reaches the 0xBA
// case below. Keypad digits pass by these first two tests, since SDL gives them key codes of their
// own.
VkKey VkMap_FromSdl(int sdlScancode, int sdlKeycode, bool numLock) {
    // Layout-aware letters and digits.
    if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z) return {0x41 + (sdlKeycode - SDLK_a), false};
    if (sdlKeycode >= SDLK_0 && sdlKeycode <= SDLK_9) return {0x30 + (sdlKeycode - SDLK_0), false};

    const SDL_Scancode sc = static_cast<SDL_Scancode>(sdlScancode);
    // SDL numbers F1 to F12 and F13 to F24 in two separate runs, hence two ranges, though the
    // virtual keys run on without a gap. F5 gives 0x70 + 4 = 0x74.
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return {kVkF1 + (sc - SDL_SCANCODE_F1), false};
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return {kVkF13 + (sc - SDL_SCANCODE_F13), false};
    // Keypad digits 1..9 and 0 (SDL orders them 1..9, 0).
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_0) {
        // Keypad 7 gives 1 + 6 = 7: 0x67 with Num Lock on, and entry 7 of the table, Home, with it
        // off.
        const int digit = sc == SDL_SCANCODE_KP_0 ? 0 : 1 + (sc - SDL_SCANCODE_KP_1);
        if (numLock) return {kVkNumpad0 + digit, false};
        static const int kVkMapKeypadNav[10] = {kVkInsert, kVkEnd,   kVkDown, kVkNext, kVkLeft,
                                                kVkClear,  kVkRight, kVkHome, kVkUp,   kVkPrior};
        return {kVkMapKeypadNav[digit], false};
    }
    // The second value tells apart keys that share a code: main Enter has false and keypad Enter
    // true, and the separate Home key has true where keypad 7 has false. The two Shift keys come
    // out identical.
    switch (sc) {
        case SDL_SCANCODE_BACKSPACE:
            return {kVkBack, false};
        case SDL_SCANCODE_TAB:
            return {kVkTab, false};
        case SDL_SCANCODE_RETURN:
            return {kVkReturn, false};
        case SDL_SCANCODE_KP_ENTER:
            return {kVkReturn, true};
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
            return {kVkShift, false};
        case SDL_SCANCODE_LCTRL:
            return {kVkControl, false};
        case SDL_SCANCODE_RCTRL:
            return {kVkControl, true};
        case SDL_SCANCODE_LALT:
            return {kVkMenu, false};
        case SDL_SCANCODE_RALT:
            return {kVkMenu, true};
        case SDL_SCANCODE_PAUSE:
            return {kVkPause, false};
        case SDL_SCANCODE_CAPSLOCK:
            return {kVkCapital, false};
        case SDL_SCANCODE_ESCAPE:
            return {kVkEscape, false};
        case SDL_SCANCODE_SPACE:
            return {kVkSpace, false};
        case SDL_SCANCODE_PAGEUP:
            return {kVkPrior, true};
        case SDL_SCANCODE_PAGEDOWN:
            return {kVkNext, true};
        case SDL_SCANCODE_END:
            return {kVkEnd, true};
        case SDL_SCANCODE_HOME:
            return {kVkHome, true};
        case SDL_SCANCODE_LEFT:
            return {kVkLeft, true};
        case SDL_SCANCODE_UP:
            return {kVkUp, true};
        case SDL_SCANCODE_RIGHT:
            return {kVkRight, true};
        case SDL_SCANCODE_DOWN:
            return {kVkDown, true};
        case SDL_SCANCODE_PRINTSCREEN:
            return {kVkSnapshot, true};
        case SDL_SCANCODE_INSERT:
            return {kVkInsert, true};
        case SDL_SCANCODE_DELETE:
            return {kVkDelete, true};
        case SDL_SCANCODE_LGUI:
            return {kVkLWin, true};
        case SDL_SCANCODE_RGUI:
            return {kVkRWin, true};
        case SDL_SCANCODE_APPLICATION:
            return {kVkApps, true};
        case SDL_SCANCODE_KP_MULTIPLY:
            return {kVkMultiply, false};
        case SDL_SCANCODE_KP_PLUS:
            return {kVkAdd, false};
        case SDL_SCANCODE_KP_MINUS:
            return {kVkSubtract, false};
        case SDL_SCANCODE_KP_PERIOD:
            return {numLock ? kVkDecimal : kVkDelete, false};
        case SDL_SCANCODE_KP_DIVIDE:
            return {kVkDivide, true};
        case SDL_SCANCODE_NUMLOCKCLEAR:
            return {kVkNumLock, true};
        case SDL_SCANCODE_SCROLLLOCK:
            return {kVkScroll, false};
        // The punctuation keys of a US layout, by position.
        case SDL_SCANCODE_SEMICOLON:
            return {0xBA, false};
        case SDL_SCANCODE_EQUALS:
            return {0xBB, false};
        case SDL_SCANCODE_COMMA:
            return {0xBC, false};
        case SDL_SCANCODE_MINUS:
            return {0xBD, false};
        case SDL_SCANCODE_PERIOD:
            return {0xBE, false};
        case SDL_SCANCODE_SLASH:
            return {0xBF, false};
        case SDL_SCANCODE_GRAVE:
            return {0xC0, false};
        case SDL_SCANCODE_LEFTBRACKET:
            return {0xDB, false};
        case SDL_SCANCODE_BACKSLASH:
            return {0xDC, false};
        case SDL_SCANCODE_RIGHTBRACKET:
            return {0xDD, false};
        case SDL_SCANCODE_APOSTROPHE:
            return {0xDE, false};
        case SDL_SCANCODE_NONUSBACKSLASH:
            return {0xE2, false};
        default:
            break;
    }
    // Letters or digits by position when the layout gives them another key code (e.g. a Cyrillic
    // layout): virtual keys still name them by the Latin letter.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return {0x41 + (sc - SDL_SCANCODE_A), false};
    // SDL places 0 after 9, so it needs its own test. A layout whose top row types symbols
    // unshifted gets its digits here.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return {0x31 + (sc - SDL_SCANCODE_1), false};
    if (sc == SDL_SCANCODE_0) return {0x30, false};
    // A key that no rule names, such as a volume key, ends here.
    return {};
}

// Gives the control character a key press produces, or 0 for none. The four named keys are matched
// first, so Ctrl does not change their answer.
int VkMap_ControlChar(int vk, bool ctrl, bool alt) {
    // With Alt held the system gives system characters, which the game never sees as characters.
    if (alt) return 0;
    switch (vk) {
        case kVkBack:
            return 8;
        case kVkTab:
            return 9;
        case kVkReturn:
            return 13;
        case kVkEscape:
            return 27;
        default:
            break;
    }
    // Ctrl with a letter gives 1 to 26: Ctrl+C is 0x43 - 0x40 = 3.
    if (ctrl && vk >= 0x41 && vk <= 0x5A) return vk - 0x40;
    return 0;
}

} // namespace Host

namespace Host {
// Either side of a modifier sets its bit, and bits add up: Shift with Ctrl gives 5.
int Keyboard_ModifierMask() {
    const SDL_Keymod m = SDL_GetModState();
    int mask = 0;
    if (m & KMOD_SHIFT) mask |= 1;
    if (m & KMOD_ALT) mask |= 2;
    if (m & KMOD_CTRL) mask |= 4;
    return mask;
}
// Mouse codes, then sided modifiers, must be answered before the general search, because the key
// mapping never yields them: both Shift keys map to 0x10, not to 160 or 161.
bool Keyboard_IsDown(int vk) {
    // The mouse buttons' codes: 1 left, 2 right, 4 middle, 5 and 6 the extra buttons.
    static const Uint32 kButtons[7] = {
        0, SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, 0, SDL_BUTTON_MMASK, SDL_BUTTON_X1MASK, SDL_BUTTON_X2MASK};
    // Code 3 has an empty mask and so is never down. The state is read for the whole desktop, not
    // just for a window of the program.
    if (vk >= 1 && vk <= 6) return (SDL_GetGlobalMouseState(nullptr, nullptr) & kButtons[vk]) != 0;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    if (!state) return false;
    // The left and right forms of Shift, Control and Alt.
    static const SDL_Scancode kSides[6] = {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL,
                                           SDL_SCANCODE_RCTRL,  SDL_SCANCODE_LALT,   SDL_SCANCODE_RALT};
    if (vk >= 160 && vk <= 165) return kSides[vk - 160] < count && state[kSides[vk - 160]] != 0;
    if (vk <= 0 || vk > 255) return false;
    const bool numLock = Keyboard_NumLock();
    // Several keys can answer to one code, so every held key is mapped until one fits. With Num
    // Lock off, code 0x24 is down for Home and for keypad 7 alike.
    for (int sc = 0; sc < count; ++sc)
        if (state[sc] && VkMap_FromSdl(sc, SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc)), numLock).vk == vk)
            return true;
    return false;
}
bool Keyboard_NumLock() {
    return (SDL_GetModState() & KMOD_NUM) != 0;
}
// Changes only the modifier state SDL reports, not the keyboard's own lock or its light. The other
// modifier bits are kept.
void Keyboard_SetNumLock(bool on) {
    const SDL_Keymod m = SDL_GetModState();
    SDL_SetModState(static_cast<SDL_Keymod>(on ? (m | KMOD_NUM) : (m & ~KMOD_NUM)));
}
namespace {
bool s_textInputPlaced = false;
int s_textInputX = 0, s_textInputY = 0;
} // namespace
// Hands SDL a one-pixel rectangle, by which an input method can place its window, and keeps the
// point for TextInput_Position.
void TextInput_SetPosition(int x, int y) {
    SDL_Rect r{x, y, 1, 1};
    SDL_SetTextInputRect(&r);
    s_textInputPlaced = true;
    s_textInputX = x, s_textInputY = y;
}
// Leaves x and y untouched and answers false until a position has been set.
bool TextInput_Position(int* x, int* y) {
    if (s_textInputPlaced) *x = s_textInputX, *y = s_textInputY;
    return s_textInputPlaced;
}
} // namespace Host
