// The keyboard, joystick and mouse event passes of each frame: they read the frame side of the
// input state that the input step prepared earlier in the frame.
#include "Files/IO/Input_Services.h"

#include "Files/Debug/DebugOverlay.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_EventWalk.h"
#include "Files/IO/IO_FrameState.h"
#include "Files/IO/IO_Gesture.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kIoMouseNoButton = 3, kIoMouseEnter = 10, kIoMouseLeave = 11, kIoMouseWheelUp = 60,
              kIoMouseWheelDown = 61;

void IoEv_Raise(int type, int subtype) {
    const std::int64_t p = g_EventPassCounter++;
    IO_ForListed(type, subtype, p, [&](CInstance* i) { Event_Perform(i, i, type, subtype); });
}

struct IoMousePoint {
    int wx, wy;   // window position of device 0
    float rx, ry; // in room coordinates
};

// The point an instance is tested with: GUI space for instances drawn there, the room otherwise.
void IoEv_PointOf(const CInstance* i, const IoMousePoint& m, float* px, float* py) {
    IO_InstancePoint(i, m.wx, m.wy, m.rx, m.ry, px, py);
}

bool IoEv_Under(CInstance* i, const IoMousePoint& m) {
    float px, py;
    IoEv_PointOf(i, m, &px, &py);
    return i->CollidePoint(px, py, true);
}

void IoEv_RaiseUnderMouse(int subtype, const IoMousePoint& m) {
    const std::int64_t p = g_EventPassCounter++;
    IO_ForListed(EVENT_MOUSE, subtype, p, [&](CInstance* i) {
        if (IoEv_Under(i, m)) Event_Perform(i, i, EVENT_MOUSE, subtype);
    });
}

void IoEv_EnterLeave(const IoMousePoint& m) {
    // 1. Test each instance once, even when its object has both events.
    const std::int64_t p = g_EventPassCounter++;
    for (int subtype : {kIoMouseEnter, kIoMouseLeave})
        IO_ForListed(EVENT_MOUSE, subtype, p, [&](CInstance* i) {
            if (i->m_creationStamp >= p) return;
            i->m_creationStamp = p;
            const int now = IoEv_Under(i, m) ? 1 : 2;
            i->m_mouseOver = static_cast<std::uint16_t>((((i->m_mouseOver & 3) ^ now) << 2) | now);
        });
    // 2. Enter: now inside and changed.
    const std::int64_t q = g_EventPassCounter++;
    IO_ForListed(EVENT_MOUSE, kIoMouseEnter, q, [&](CInstance* i) {
        if ((i->m_mouseOver & 0x5) == 0x5) Event_Perform(i, i, EVENT_MOUSE, kIoMouseEnter);
    });
    // 3. Leave: now outside and changed.
    const std::int64_t r = g_EventPassCounter++;
    IO_ForListed(EVENT_MOUSE, kIoMouseLeave, r, [&](CInstance* i) {
        if ((i->m_mouseOver & 0xA) == 0xA) Event_Perform(i, i, EVENT_MOUSE, kIoMouseLeave);
    });
}

struct IoMouseProfilerMark : ProfilerScope {
    IoMouseProfilerMark() : ProfilerScope(kProfileSection, 9) {}
};

} // namespace

void IO_KeyboardEvents() {
    // 1. Keys typed into the debug overlay are its own, not the game's.
    if (DebugOverlay_WantsKeyboard()) return;
    // 2. The any-key results start from the carry flags (set only by an input playback).
    bool anyHeld = IO_AnyKeyCarry(0) || IO_AnyKeyCarry(1);
    bool anyPressed = IO_AnyKeyCarry(1);
    bool anyReleased = IO_AnyKeyCarry(2);
    // 3. Per key; keys 0 to 7 never raise per-key events. Eight keys at a time are passed over
    // when none of them is held, pressed or released (almost always, with the program idle).
    const IoKeyArrays& keys = g_IoFrame.keys;
    static_assert(kIOKeyCount % 8 == 0, "the keys are read eight at a time");
    for (int k = 8; k < kIOKeyCount; ++k) {
        if (k % 8 == 0) {
            std::uint64_t held, pressed, released;
            std::memcpy(&held, keys.held + k, 8);
            std::memcpy(&pressed, keys.pressed + k, 8);
            std::memcpy(&released, keys.released + k, 8);
            if ((held | pressed | released) == 0) {
                k += 7;
                continue;
            }
        }
        const bool pressed = IO_KeyPressed(k);
        if (IO_KeyDown(k) || pressed) {
            IoEv_Raise(EVENT_KEYBOARD, k);
            anyHeld = true;
            if (pressed) {
                IoEv_Raise(EVENT_KEYPRESS, k);
                anyPressed = true;
            }
        }
        if (IO_KeyReleased(k)) {
            IoEv_Raise(EVENT_KEYRELEASE, k);
            anyReleased = true;
        }
    }
    // 4. "<any key>" (1) or "<no key>" (0).
    IoEv_Raise(EVENT_KEYBOARD, anyHeld ? 1 : 0);
    IoEv_Raise(EVENT_KEYPRESS, anyPressed ? 1 : 0);
    IoEv_Raise(EVENT_KEYRELEASE, anyReleased ? 1 : 0);
}

// No legacy joystick reaches this platform: the pass looks at which objects would want one only
// once, and raises nothing.
void IO_JoystickEvents() {}
void IO_ReadJoystick() {}

void IO_MouseEvents() {
    IoMouseProfilerMark mark;
    // 1. The pointer over the debug overlay works the overlay only.
    if (DebugOverlay_WantsMouse()) return;
    Gesture_Process();
    // 3. Device 0 in the window and in the room.
    IoMousePoint m{};
    m.wx = Input_GetDeviceRawX(0);
    m.wy = Input_GetDeviceRawY(0);
    int rx = 0, ry = 0;
    Window_ToRoomCoords(m.wx, m.wy, &rx, &ry, true);
    m.rx = static_cast<float>(rx);
    m.ry = static_cast<float>(ry);
    // 4. Pressed: on the instances under the mouse, then global.
    for (int b = 1; b <= 3; ++b)
        if (IO_ButtonPressed(b, 0)) {
            IoEv_RaiseUnderMouse(3 + b, m);
            IoEv_Raise(EVENT_MOUSE, 52 + b);
        }
    // 5. Held (or pressed), else "no button".
    bool any = false;
    for (int b = 1; b <= 3; ++b)
        if (IO_ButtonDown(b, 0) || IO_ButtonPressed(b, 0)) {
            any = true;
            IoEv_RaiseUnderMouse(b - 1, m);
            IoEv_Raise(EVENT_MOUSE, 49 + b);
        }
    if (!any) IoEv_RaiseUnderMouse(kIoMouseNoButton, m);
    // 6. Released.
    for (int b = 1; b <= 3; ++b)
        if (IO_ButtonReleased(b, 0)) {
            IoEv_RaiseUnderMouse(6 + b, m);
            IoEv_Raise(EVENT_MOUSE, 55 + b);
        }
    // 7. Enter and leave.
    IoEv_EnterLeave(m);
    // 8. The wheel, wherever the mouse is.
    if (IO_WheelUp(0)) IoEv_Raise(EVENT_MOUSE, kIoMouseWheelUp);
    if (IO_WheelDown(0)) IoEv_Raise(EVENT_MOUSE, kIoMouseWheelDown);
}
