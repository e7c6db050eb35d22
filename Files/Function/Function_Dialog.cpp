#include "Files/Function/Function_Dialog.h"

#include "Files/Code/Console.h"
#include "Files/Code/ValueText.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_Services.h"
#include "Files/IO/Input_Services.h"
#include "Files/IO/LoadSave.h"
#include "Host/Dialog/FileDialog.h"

namespace {
std::vector<std::string> s_openPaths;
std::vector<std::string> s_savePaths;

std::string Dialog_Text(const RValue& v) {
    if (v.Kind() == VALUE_STRING) return v.GetStringOrEmpty();
    TextBuffer text = {};
    text.AppendValue(v);
    std::string out = text.length ? std::string(text.data, text.length) : std::string();
    text.Free();
    return out;
}

QF_BUILTIN(F_ShowMessage) {
    const std::string text = argc > 0 ? Dialog_Text(args[0]) : std::string();
    Debug_AddMessage(1, "Show modal dialog");
    // While the dialog holds this thread, a thread of the link keeps a debugger served.
    const bool served = Debug_IsConnected();
    if (served) Debug_StartThread();
    Platform_MessageBox(text.c_str());
    if (served) Debug_StopThread();
    IO_Clear();
    Result_Number(result, 0.0);
}

void Dialog_File(RValue& result, int argc, RValue* args, bool save, bool ext, const char* name) {
    Host::FileDialogRequest request;
    request.save = save;
    request.filter = argc > 0 ? Arg_GetString(args, 0) : "";
    request.defaultName = argc > 1 ? Arg_GetString(args, 1) : "";
    if (ext) {
        request.folder = argc > 2 ? Arg_GetString(args, 2) : "";
        request.title = argc > 3 ? Arg_GetString(args, 3) : "";
    }
    std::string path;
    switch (Host::ChooseFile(request, path)) {
        case Host::FileDialogResult::Chosen:
            (save ? s_savePaths : s_openPaths).push_back(path);
            // The user chose this file: it may be used outside the sandbox, and only it. Save-area
            // paths resolve through the write list, so an opened file is entered there too.
            LoadSave_AllowReadExact(path.c_str());
            LoadSave_AllowWriteExact(path.c_str());
            break;
        case Host::FileDialogResult::Unavailable:
            g_OutputConsole->Output("%s: no file dialog is available (install zenity); no file chosen\n", name);
            path.clear();
            break;
        case Host::FileDialogResult::Cancelled:
            path.clear();
            break;
    }
    IO_Clear();
    Result_String(result, path.c_str());
}

QF_BUILTIN(F_GetOpenFilename) {
    Dialog_File(result, argc, args, false, false, "get_open_filename");
}
QF_BUILTIN(F_GetOpenFilenameExt) {
    Dialog_File(result, argc, args, false, true, "get_open_filename_ext");
}
QF_BUILTIN(F_GetSaveFilename) {
    Dialog_File(result, argc, args, true, false, "get_save_filename");
}
QF_BUILTIN(F_GetSaveFilenameExt) {
    Dialog_File(result, argc, args, true, true, "get_save_filename_ext");
}
} // namespace

const std::vector<std::string>& Dialog_ChosenOpenPaths() {
    return s_openPaths;
}
const std::vector<std::string>& Dialog_ChosenSavePaths() {
    return s_savePaths;
}

void Function_Dialog_Register() {
    Function_Add("show_message", &F_ShowMessage, 1, false);
    Function_Add("get_open_filename", &F_GetOpenFilename, 2, false);
    Function_Add("get_open_filename_ext", &F_GetOpenFilenameExt, 4, false);
    Function_Add("get_save_filename", &F_GetSaveFilename, 2, false);
    Function_Add("get_save_filename_ext", &F_GetSaveFilenameExt, 4, false);
}
