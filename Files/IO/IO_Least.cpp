// Least bodies of the input devices and of files, buffers and storage, which are not built yet
// (see Platform/Least.h): nothing is created or kept, queries find nothing, preparation steps
// succeed.
#include "Files/IO/Input_Services.h"
#include "Files/IO/LoadSave.h"

#include "Files/Function/Function_Dialog.h"
#include "Platform/Least.h"

QF_LEAST void IO_Init() {}
QF_LEAST void IO_Step() {}
QF_LEAST void IO_Clear() {}
QF_LEAST void IO_Shutdown() {}
QF_LEAST void IO_FreeAtExit() {}
QF_LEAST void IO_ResetState() {}
QF_LEAST void IO_SavePreviousState() {}
QF_LEAST void IO_KeyboardEvents() {}
QF_LEAST void IO_JoystickEvents() {}
QF_LEAST void IO_MouseEvents() {}
QF_LEAST void VirtualKeys_Draw() {}
QF_LEAST void VirtualKey_DeleteAll() {}
QF_LEAST void Gesture_FreeAll() {}
QF_LEAST void Gamepad_PostConnectionEvents() {}
QF_LEAST void XInput_Init() {}
// Of the interaction built-ins the modal message and file dialogs are built so far.
QF_LEAST void Function_Interaction_Register() {
    Function_Dialog_Register();
}
QF_LEAST void Function_Gamepad_Register() {}
QF_LEAST void IO_KeyDownMsg(int, int, bool) {}
QF_LEAST void IO_KeyUpMsg(int, int) {}
QF_LEAST void IO_CharMsg(int) {}
QF_LEAST void IO_ButtonDownMsg(int, int, int) {}
QF_LEAST void IO_ButtonUpMsg(int, int, int) {}
QF_LEAST void IO_ClearKeyboard() {}
QF_LEAST void IO_ClearDevice(int) {}
QF_LEAST void IO_ReadJoystick() {}
QF_LEAST void XInput_OnDeviceChange() {}
QF_LEAST void DInput_OnDeviceChange() {}
QF_LEAST void DInput_CreateSlots() {}
QF_LEAST void IO_MouseWheelMsg(int, int, int, int) {}

namespace {
IOPointerSlot s_leastPointerSlots[kIOPointerSlotCount] = {};
struct LeastPointerSlotInit {
    LeastPointerSlotInit() {
        for (auto& s : s_leastPointerSlots) s.pointerId = -1;
    }
} s_leastPointerSlotInit;
} // namespace

QF_LEAST IOPointerSlot* IO_PointerSlots() {
    return s_leastPointerSlots;
}
QF_LEAST void IO_SetDeviceTouch(int, int, int, bool) {}
QF_LEAST void Gamepad_Init() {}

QF_LEAST void TempFolder_Delete() {}
QF_LEAST void LoadSave_ForgetPrefix() {}
// Files, buffers and high scores: nothing is open or kept.
QF_LEAST void HighScore_Save() {}
QF_LEAST void HighScore_ClearNames() {}
