// The clipboard built-ins, over the Host's clipboard (valid UTF-8 in and out).
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_Services.h"
#include "Host/Video/Clipboard.h"

#include <string>

namespace {

QF_BUILTIN(F_ClipboardGetText) {
    const std::string text = Host::Clipboard_GetText();
    Result_String(result, text.c_str());
}

QF_BUILTIN(F_ClipboardSetText) {
    const char* text = Arg_GetString(args, 0);
    Host::Clipboard_SetText(text ? text : "");
    Result_Undefined(result);
}

QF_BUILTIN(F_ClipboardHasText) {
    Result_Bool(result, Host::Clipboard_HasText());
}

} // namespace

void Function_Clipboard_Register() {
    Function_Add("clipboard_has_text", &F_ClipboardHasText, 0, false);
    Function_Add("clipboard_get_text", &F_ClipboardGetText, 0, false);
    Function_Add("clipboard_set_text", &F_ClipboardSetText, 1, false);
}
