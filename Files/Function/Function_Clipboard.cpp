// The clipboard built-ins, over the Host's clipboard (valid UTF-8 in and out), and the native
// handles of the game window and of its graphics context.
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Host/Video/Clipboard.h"
#include "Host/Video/GLContext.h"

#include <string>

namespace {

QF_BUILTIN(F_ClipboardGetText) {
    const std::string text = Host::Clipboard_GetText();
    Result_String(result, text.c_str());
}

QF_BUILTIN(F_ClipboardSetText) {
    // Any value sets its text, as a string argument of any built-in reads it (42 sets "42");
    // only an argument that gives no text at all answers 0 and sets nothing.
    const char* text = Arg_GetString(args, 0);
    if (!text) {
        Result_Number(result, 0);
        return;
    }
    Host::Clipboard_SetText(text);
    Result_Undefined(result);
}

QF_BUILTIN(F_ClipboardHasText) {
    Result_Number(result, Host::Clipboard_HasText() ? 1 : 0);
}

QF_BUILTIN(F_WindowHandle) {
    result.Release();
    result.InitPtr(Window_GetHandle());
}

QF_BUILTIN(F_WindowDevice) {
    result.Release();
    result.InitPtr(Window_GL().NativeHandle());
}

} // namespace

void Function_Clipboard_Register() {
    Function_Add("clipboard_has_text", &F_ClipboardHasText, 0, false);
    Function_Add("clipboard_set_text", &F_ClipboardSetText, 1, false);
    Function_Add("clipboard_get_text", &F_ClipboardGetText, 0, false);
}

void Function_WindowHandles_Register() {
    Function_Add("window_handle", &F_WindowHandle, 0, false);
    Function_Add("window_device", &F_WindowDevice, 0, false);
}
