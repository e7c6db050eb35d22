// Least bodies of the input devices and of files, buffers and storage, which are not built yet
// (see Platform/Least.h): nothing is created or kept, queries find nothing, preparation steps
// succeed.
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Input_Services.h"
#include "Files/IO/LoadSave.h"

#include "Platform/Least.h"

QF_LEAST void IO_FreeAtExit() {}
QF_LEAST void VirtualKeys_Draw() {}
QF_LEAST void Gesture_FreeAll() {}

// No input recorder yet: the three names exist (their ids are fixed by the registrar's order) and
// do nothing.
QF_LEAST void Function_InputRecording_Register() {
    auto nothing = [](RValue&, CInstance*, CInstance*, int, RValue*) {};
    Function_Add("debug_input_record", nothing, 1, false);
    Function_Add("debug_input_save", nothing, 1, false);
    Function_Add("debug_input_playback", nothing, 1, false);
}

QF_LEAST void LoadSave_ForgetPrefix() {}
