// The keyboard and mouse built-ins: key and button tests on the frame side of the input state,
// clearing and mapping, simulated keys, num lock and the on-screen keyboard's status.
#include "Files/IO/IO_Gesture.h"
#include "Files/IO/Input_Services.h"

#include "Files/Code/Convert.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Dialog.h"
#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Score.h"
#include "Host/Input/VkMap.h"

#include <cmath>

namespace {

// Keys pressed by keyboard_key_press and not yet released, indexed by key code; only 1..254 are
// ever set. Keyboard_ReleaseSimulatedKeys walks it to let go of them.
bool s_kbSimulated[kIOKeyCount] = {};
bool s_kbVirtualShown = true;
// The input-method context was detached by keyboard_virtual_hide (kept for the next show).
bool s_kbVirtualDetached = false;

// Key 0: nothing has the flag; 1: something has it; 2..255: that key's flag.
template <bool (*Flag)(int)> bool Kb_KeyRule(int key) {
    if (key == 0 || key == 1) {
        bool any = false;
        // The scan stops at the first key that has the flag. With no key down keyboard_check(0)
        // gives 1 and keyboard_check(1) gives 0; with one down the answers swap.
        for (int k = 0; k < kIOKeyCount && !any; ++k) any = Flag(k);
        return key == 0 ? !any : any;
    }
    // The range test comes before Flag, so negative and too large key codes answer false without
    // reaching the flag function.
    return key >= 2 && key < kIOKeyCount && Flag(key);
}

// Button 0: no button has the flag; -1: at least one has it; 1..5: that button's flag.
template <bool (*Flag)(int, int)> bool Kb_ButtonRule(int button, int device) {
    // The "any" number is -1 here and not 1 as for keys, because 1 is a real button.
    if (button == 0 || button == -1) {
        bool any = false;
        for (int b = 1; b <= kIOButtonCount && !any; ++b) any = Flag(b, device);
        return button == 0 ? !any : any;
    }
    // Other numbers go to the flag function as given, so the range tests for button and device are
    // left to it.
    return Flag(button, device);
}

// Takes the bool results as well: true becomes 1 and false 0, so these built-ins answer with
// numbers.
void Kb_Number(RValue& r, double v) {
    r.InitNumber(v);
}

// Pending window messages are handled before a clear, so that none of them brings a key back.
void Kb_PumpMessages() {
    Window_ProcessMessages();
}

void F_KeyboardCheck(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    Kb_Number(r, Kb_KeyRule<IO_KeyDown>(Arg_GetInt32(a, 0)));
}
void F_KeyboardCheckPressed(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    Kb_Number(r, Kb_KeyRule<IO_KeyPressed>(Arg_GetInt32(a, 0)));
}
void F_KeyboardCheckReleased(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    Kb_Number(r, Kb_KeyRule<IO_KeyReleased>(Arg_GetInt32(a, 0)));
}
// The system's key state now, not the frame's (nor the key map's).
void F_KeyboardCheckDirect(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    const int key = Arg_GetInt32(a, 0);
    bool down = false;
    // The scan begins at 8 because the lower virtual-key codes include the mouse buttons. Key 0
    // has no "nothing is down" meaning here and goes to the host like the other codes.
    if (key == 1) {
        for (int k = 8; k <= 254 && !down; ++k) down = Host::Keyboard_IsDown(k);
    } else {
        down = Host::Keyboard_IsDown(key);
    }
    Kb_Number(r, down);
}

void F_MouseCheckButton(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    // The built-ins without a device argument read device 0, as do the two wheel tests.
    Kb_Number(r, Kb_ButtonRule<IO_ButtonDown>(Arg_GetInt32(a, 0), 0));
}
void F_MouseCheckButtonPressed(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    Kb_Number(r, Kb_ButtonRule<IO_ButtonPressed>(Arg_GetInt32(a, 0), 0));
}
void F_MouseCheckButtonReleased(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    Kb_Number(r, Kb_ButtonRule<IO_ButtonReleased>(Arg_GetInt32(a, 0), 0));
}
void F_DeviceMouseCheckButton(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    // Scripts pass the device first and the button second, while Kb_ButtonRule takes the button
    // first, so the arguments cross over here.
    Kb_Number(r, Kb_ButtonRule<IO_ButtonDown>(Arg_GetInt32(a, 1), Arg_GetInt32(a, 0)));
}
void F_DeviceMouseCheckButtonPressed(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    Kb_Number(r, Kb_ButtonRule<IO_ButtonPressed>(Arg_GetInt32(a, 1), Arg_GetInt32(a, 0)));
}
void F_DeviceMouseCheckButtonReleased(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    Kb_Number(r, Kb_ButtonRule<IO_ButtonReleased>(Arg_GetInt32(a, 1), Arg_GetInt32(a, 0)));
}
void F_MouseWheelUp(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Kb_Number(r, IO_WheelUp(0));
}
void F_MouseWheelDown(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Kb_Number(r, IO_WheelDown(0));
}
void F_DeviceMouseRawX(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    Kb_Number(r, Input_GetDeviceRawX(Arg_GetInt32(a, 0)));
}
void F_DeviceMouseRawY(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    Kb_Number(r, Input_GetDeviceRawY(Arg_GetInt32(a, 0)));
}
void F_DeviceMouseXToGui(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    const int d = Arg_GetInt32(a, 0);
    // A device out of range returns before the result is written, so r keeps what the caller put
    // there; the test also guards the raw position reads.
    if (d < 0 || d >= kIODeviceCount) return;
    // The conversion takes both window coordinates even for one axis. floor rounds down on both
    // sides of zero: -0.4 becomes -1, so a point just left of the GUI area does not turn into
    // column 0.
    Kb_Number(r, std::floor(Input_WindowToGuiX(static_cast<float>(Input_GetDeviceRawX(d)),
                                               static_cast<float>(Input_GetDeviceRawY(d)))));
}
void F_DeviceMouseYToGui(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    const int d = Arg_GetInt32(a, 0);
    if (d < 0 || d >= kIODeviceCount) return;
    Kb_Number(r, std::floor(Input_WindowToGuiY(static_cast<float>(Input_GetDeviceRawX(d)),
                                               static_cast<float>(Input_GetDeviceRawY(d)))));
}
void F_KbNothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_IoClear(RValue&, CInstance*, CInstance*, int, RValue*) {
    Kb_PumpMessages();
    IO_Clear();
}
void F_KeyboardClear(RValue&, CInstance*, CInstance*, int, RValue* a) {
    Kb_PumpMessages();
    IO_ClearKey(Arg_GetInt32(a, 0));
}
void F_MouseClear(RValue&, CInstance*, CInstance*, int, RValue* a) {
    Kb_PumpMessages();
    const int b = Arg_GetInt32(a, 0);
    // -1 clears buttons 1 to kIOButtonCount; only device 0 is touched in either branch.
    if (b == -1)
        for (int k = 1; k <= kIOButtonCount; ++k) IO_ClearButton(k, 0);
    else
        IO_ClearButton(b, 0);
}
void F_KeyboardSetMap(RValue&, CInstance*, CInstance*, int, RValue* a) {
    IO_SetKeyMap(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1));
}
void F_KeyboardGetMap(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    Kb_Number(r, IO_GetKeyMap(Arg_GetInt32(a, 0)));
}
void F_KeyboardUnsetMap(RValue&, CInstance*, CInstance*, int, RValue*) {
    IO_ResetKeyMap();
}

// Simulated keys enter as key messages, as the system's own would.
void F_KeyboardKeyPress(RValue&, CInstance*, CInstance*, int, RValue* a) {
    const int key = Arg_GetInt32(a, 0);
    // The bounds keep key usable as an index into s_kbSimulated and leave out code 255 along with
    // 0.
    if (key < 1 || key > 254) return;
    IO_KeyDownMsg(key, Host::Keyboard_ModifierMask(), false);
    // Remembered so that Keyboard_ReleaseSimulatedKeys can send the key-up if the script never
    // does.
    s_kbSimulated[key] = true;
}
void F_KeyboardKeyRelease(RValue&, CInstance*, CInstance*, int, RValue* a) {
    const int key = Arg_GetInt32(a, 0);
    if (key < 1 || key > 254) return;
    // The key-up is sent without looking at s_kbSimulated, so it also goes out for a key that
    // keyboard_key_press did not press.
    IO_KeyUpMsg(key, Host::Keyboard_ModifierMask());
    s_kbSimulated[key] = false;
}
void F_KeyboardGetNumlock(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Kb_Number(r, Host::Keyboard_NumLock());
}
// A change of state is a Num Lock press and release, which the key messages then see.
void F_KeyboardSetNumlock(RValue&, CInstance*, CInstance*, int, RValue* a) {
    constexpr int kVkNumLock = 0x90;
    const bool on = Arg_GetBool(a, 0);
    // Without a change no messages are sent, so setting the same state twice does not show up as a
    // second Num Lock press.
    if (on == Host::Keyboard_NumLock()) return;
    // The lock changes first, so the modifier masks read for the two messages are taken after the
    // change.
    Host::Keyboard_SetNumLock(on);
    IO_KeyDownMsg(kVkNumLock, Host::Keyboard_ModifierMask(), false);
    IO_KeyUpMsg(kVkNumLock, Host::Keyboard_ModifierMask());
}
// Places the composition window, once the context was detached (as the system's would be).
void F_KeyboardVirtualSetPosition(RValue&, CInstance*, CInstance*, int, RValue* a) {
    // Until keyboard_virtual_hide has run once, the call does nothing and the arguments are not
    // read.
    if (s_kbVirtualDetached) Host::TextInput_SetPosition(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1));
}

void F_KeyboardVirtualShow(RValue&, CInstance*, CInstance*, int, RValue*) {
    // Only the shown flag changes. s_kbVirtualDetached stays set, so positions still take effect
    // after a hide followed by a show. The four script arguments are not used.
    s_kbVirtualShown = true;
}
void F_KeyboardVirtualHide(RValue&, CInstance*, CInstance*, int, RValue*) {
    s_kbVirtualShown = false;
    s_kbVirtualDetached = true;
}
void F_KeyboardVirtualStatus(RValue& r, CInstance*, CInstance*, int, RValue*) {
    r.InitBool(s_kbVirtualShown);
}
void F_KeyboardVirtualHeight(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Kb_Number(r, 0);
}

} // namespace

bool Keyboard_CheckKey(unsigned key) {
    // Codes above 255 become -1, which Kb_KeyRule answers with false; 0 and 1 keep their meaning
    // of no key and any key.
    return Kb_KeyRule<IO_KeyDown>(key < 256 ? static_cast<int>(key) : -1);
}

void Keyboard_ReleaseSimulatedKeys() {
    for (int k = 1; k <= 254; ++k)
        if (s_kbSimulated[k]) {
            // Sent only for keys still marked, with an empty modifier mask; clearing the mark
            // afterwards makes a second call do nothing.
            IO_KeyUpMsg(k, 0);
            s_kbSimulated[k] = false;
        }
}

void Function_Interaction_Register() {
    // The on-screen keyboard starts shown, its context attached.
    s_kbVirtualShown = true;
    s_kbVirtualDetached = false;
    struct Row {
        const char* name;
        BuiltinFunction function;
        // The handlers ignore the count they are given, so this number has to cover the arguments
        // they read; F_KeyboardSetMap reads a[1] and is listed with 2.
        int argc;
    };
    static const Row kRows[] = {
        {"keyboard_check", &F_KeyboardCheck, 1},
        {"keyboard_check_pressed", &F_KeyboardCheckPressed, 1},
        {"keyboard_check_released", &F_KeyboardCheckReleased, 1},
        {"keyboard_check_direct", &F_KeyboardCheckDirect, 1},
        {"mouse_check_button", &F_MouseCheckButton, 1},
        {"mouse_check_button_pressed", &F_MouseCheckButtonPressed, 1},
        {"mouse_check_button_released", &F_MouseCheckButtonReleased, 1},
        {"mouse_wheel_up", &F_MouseWheelUp, 0},
        {"mouse_wheel_down", &F_MouseWheelDown, 0},
        {"io_clear", &F_IoClear, 0},
        {"keyboard_clear", &F_KeyboardClear, 1},
        {"mouse_clear", &F_MouseClear, 1},
        {"keyboard_set_map", &F_KeyboardSetMap, 2},
        {"keyboard_get_map", &F_KeyboardGetMap, 1},
        {"keyboard_unset_map", &F_KeyboardUnsetMap, 0},
        {"keyboard_key_press", &F_KeyboardKeyPress, 1},
        {"keyboard_key_release", &F_KeyboardKeyRelease, 1},
        {"keyboard_get_numlock", &F_KeyboardGetNumlock, 0},
        {"keyboard_set_numlock", &F_KeyboardSetNumlock, 1},
        {"keyboard_virtual_show", &F_KeyboardVirtualShow, 4},
        {"keyboard_virtual_hide", &F_KeyboardVirtualHide, 0},
        {"keyboard_virtual_status", &F_KeyboardVirtualStatus, 0},
        {"keyboard_virtual_height", &F_KeyboardVirtualHeight, 0},
        {"keyboard_virtual_set_position", &F_KeyboardVirtualSetPosition, 2},
        {"browser_input_capture", &F_KbNothing, 1},
    };
    for (const Row& r : kRows) Function_Add(r.name, r.function, r.argc, false);
    Function_Dialog_Register();
    Function_HighScore_Register();
    Function_Gesture_Register();
}

void Function_DeviceMouse_Register() {
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    // The check rows take device then button. The position rows take the device alone, and the
    // double-click row shares the empty handler with browser_input_capture.
    static const Row kRows[] = {
        {"device_mouse_check_button", &F_DeviceMouseCheckButton, 2},
        {"device_mouse_check_button_pressed", &F_DeviceMouseCheckButtonPressed, 2},
        {"device_mouse_check_button_released", &F_DeviceMouseCheckButtonReleased, 2},
        {"device_mouse_x", &F_DeviceMouseX, 1},
        {"device_mouse_y", &F_DeviceMouseY, 1},
        {"device_mouse_raw_x", &F_DeviceMouseRawX, 1},
        {"device_mouse_raw_y", &F_DeviceMouseRawY, 1},
        {"device_mouse_x_to_gui", &F_DeviceMouseXToGui, 1},
        {"device_mouse_y_to_gui", &F_DeviceMouseYToGui, 1},
        {"device_mouse_dbclick_enable", &F_KbNothing, 0},
    };
    for (const Row& r : kRows) Function_Add(r.name, r.function, r.argc, false);
}
