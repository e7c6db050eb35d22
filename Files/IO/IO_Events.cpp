// The keyboard, joystick and mouse event passes of each frame: they read the frame side of the
// input state that the input step prepared earlier in the frame (the legacy joysticks are read
// by the pass itself).
#include "Files/IO/Input_Services.h"

#include "Files/Debug/DebugOverlay.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_EventWalk.h"
#include "Files/IO/IO_FrameState.h"
#include "Files/IO/IO_Gesture.h"
#include "Files/IO/IO_Joystick.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Runner/CommandLine.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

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

void IO_InstancePoint(const CInstance* i, int wx, int wy, float rx, float ry, float* px, float* py) {
    *px = rx;
    *py = ry;
    if (i->m_instanceFlags & kInstanceSpace2) {
        *px = Input_WindowToGuiX(static_cast<float>(wx), static_cast<float>(wy));
        *py = Input_WindowToGuiY(static_cast<float>(wx), static_cast<float>(wy));
        return;
    }
    if (!(i->m_instanceFlags & kInstanceExempt)) return;
    const CRoom* room = Room_InPlay();
    if (!room || !room->viewsEnabled) return;
    int vx = 0, vy = 0;
    const int view = Window_MapToViews(wx, wy, &vx, &vy, true);
    if (view < 0) return;
    if (const CCamera* camera = g_CameraManager.GetCamera(g_WindowViews[view].camera)) {
        *px = rx - camera->x;
        *py = ry - camera->y;
    }
}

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

// ---- The legacy joystick pass.

LegacyJoystickServices g_LegacyJoystick = [] {
    LegacyJoystickServices s{};
    LegacyJoystickServices_Defaults(s);
    return s;
}();

void LegacyJoystickServices_Defaults(LegacyJoystickServices& s) {
    s.present = &Host::LegacyJoystick_Present;
    s.read = &Host::LegacyJoystick_Read;
}

namespace {

constexpr std::uint32_t kJoystick1Present = 0x1, kJoystick2Present = 0x2, kJoystickCheckPresence = 0x10000;
// The axis values past which a stick counts as pushed.
constexpr std::uint32_t kJoystickLow = 20000, kJoystickHigh = 44000;

// What the pass keeps for the run: whether any object has joystick events (-1 not yet counted),
// and which joysticks are present, with the bit that asks for them to be looked for again.
struct JoystickPassState {
    int listening = -1;
    std::uint32_t presence = kJoystickCheckPresence;
};
JoystickPassState s_joystickPass;

bool IoJoy_AnyListener() {
    int count = 0;
    for (const auto& range : {std::pair{16, 19}, std::pair{21, 28}, std::pair{31, 34}, std::pair{36, 43}})
        for (int subtype = range.first; subtype <= range.second; ++subtype)
            count += g_ObjectLists[EVENT_MOUSE][subtype].count;
    return count > 0;
}

void IoJoy_ReadPresence() {
    s_joystickPass.presence &= ~(kJoystick1Present | kJoystick2Present);
    if (g_LegacyJoystick.present(0)) s_joystickPass.presence |= kJoystick1Present;
    if (g_LegacyJoystick.present(1)) s_joystickPass.presence |= kJoystick2Present;
}

// One joystick's events: left, right, up and down from `first`, buttons 1 to 8 after `button0`.
void IoJoy_Raise(int index, int first, int button0) {
    Host::LegacyJoystickState j;
    if (!g_LegacyJoystick.read(index, &j)) return; // not read this frame
    if (j.x < kJoystickLow) IoEv_Raise(EVENT_MOUSE, first);
    if (j.x > kJoystickHigh) IoEv_Raise(EVENT_MOUSE, first + 1);
    if (j.y < kJoystickLow) IoEv_Raise(EVENT_MOUSE, first + 2);
    if (j.y > kJoystickHigh) IoEv_Raise(EVENT_MOUSE, first + 3);
    for (int k = 1; k <= 8; ++k)
        if (j.buttons & (1u << (k - 1))) IoEv_Raise(EVENT_MOUSE, button0 + k);
}

} // namespace

void IO_ResetJoystickPass() {
    s_joystickPass = JoystickPassState{};
}

void IO_JoystickEvents() {
    // 1. Switched off with the other joystick interfaces.
    if (g_CommandLine.noDirectInput) return;
    // 2. Counted once: a game without joystick events never reads a joystick.
    if (s_joystickPass.listening < 0) s_joystickPass.listening = IoJoy_AnyListener() ? 1 : 0;
    if (!s_joystickPass.listening) return;
    // 3. Which joysticks are there, when asked.
    if (s_joystickPass.presence & kJoystickCheckPresence) {
        s_joystickPass.presence &= ~kJoystickCheckPresence;
        IoJoy_ReadPresence();
    }
    // 4, 5. Their sticks and buttons.
    if (s_joystickPass.presence & kJoystick1Present) IoJoy_Raise(0, 16, 20);
    if (s_joystickPass.presence & kJoystick2Present) IoJoy_Raise(1, 31, 35);
}

void IO_ReadJoystick() {
    if (s_joystickPass.listening > 0) IoJoy_ReadPresence();
}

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
