// The two sides of the input state, shared by the input step (IO_Main.cpp) and the input
// recordings (IO_Record.cpp), which write and read whole frames of the frame side. Only the
// input area's own files include this.
#pragma once

#include "Files/IO/IO_Main.h"

#include <cstdint>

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
    // Modifiers (Shift, Control, Alt) that were held when another key went down since the last
    // frame, and of those the ones let go since: their release waits for the next frame, so that
    // the frame that sees the chord's key sees its modifiers too.
    std::uint8_t chorded[kIOKeyCount], releaseLater[kIOKeyCount];
    std::int32_t keyboardKey, lastKey, previousKey, lastChar;
    std::int32_t string[kIOKeyboardStringCells];
    IoButtonArrays buttons;
    std::int32_t button, lastButton;
    std::uint8_t wheelUp, wheelDown;
    float wheelDX, wheelDY;
    std::int32_t touchMask[kIODeviceCount], touchMaskPrev[kIODeviceCount];
};

extern IoFrameState g_IoFrame;
extern IoMessageState g_IoMessage;
extern std::int32_t g_IoStringLength; // the keyboard string's length, shared by both sides
