#include "Files/Function/Function_Dialog.h"

#include "Files/Code/Console.h"
#include "Files/Code/ValueText.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/Input_Services.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Runner/ShellServices.h"
#include "Host/Dialog/SystemDialog.h"
#include "Platform/MemoryManager.h"

#include <cstdlib>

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

std::string Dialog_Arg(int argc, RValue* args, int index) {
    return argc > index ? Dialog_Text(args[index]) : std::string();
}

const char* Dialog_Caption() {
    const char* caption = Window_GetCaption();
    return caption ? caption : "";
}

// The debugger hears of a modal dialog or a shown error unless the game is built quiet.
void Dialog_TellDebugger(const char* what) {
    if (!g_GameHeader.debuggerOff) Debug_AddMessage(1, "%s", what);
}

// While a modal dialog holds this thread, a thread of the link keeps a debugger served.
template <typename Body> void Dialog_Modal(Body body) {
    const bool served = Debug_IsConnected();
    if (served) Debug_StartThread();
    body();
    if (served) Debug_StopThread();
}

QF_BUILTIN(F_ShowMessage) {
    const std::string text = Dialog_Arg(argc, args, 0);
    Dialog_TellDebugger("Show modal dialog");
    Dialog_Modal([&] { Platform_MessageBox(text.c_str()); });
    IO_Clear();
    Result_Number(result, 0.0);
}

QF_BUILTIN(F_ShowQuestion) {
    const std::string text = Dialog_Arg(argc, args, 0);
    Dialog_TellDebugger("Show modal dialog");
    int answer = 0;
    Dialog_Modal([&] { answer = Dialog_Question(Dialog_Caption(), text.c_str()); });
    IO_Clear();
    Result_Number(result, answer);
}

// The text query of get_integer and get_string: true with the answer on OK.
bool Dialog_Ask(int argc, RValue* args, std::string& answer) {
    const std::string prompt = argc > 0 ? Arg_GetString(args, 0) : "";
    const std::string initial = Dialog_Arg(argc, args, 1);
    char* text = nullptr;
    bool ok = false;
    Dialog_Modal([&] { ok = Dialog_InputQuery(Dialog_Caption(), prompt.c_str(), initial.c_str(), &text); });
    if (ok && text) answer = text;
    if (text) MemoryManager_Free(text);
    IO_Clear();
    return ok;
}

QF_BUILTIN(F_GetInteger) {
    std::string answer;
    // A cancelled query leaves the result as it was.
    if (Dialog_Ask(argc, args, answer)) Result_Number(result, std::atof(answer.c_str()));
}

QF_BUILTIN(F_GetString) {
    std::string answer;
    Dialog_Ask(argc, args, answer);
    Result_String(result, answer.c_str());
}

QF_BUILTIN(F_ShowMessageAsync) {
    const std::string text = Dialog_Arg(argc, args, 0);
    const int id = Dialog_MessageAsync(Dialog_Caption(), text.c_str());
    IO_Clear();
    Result_Number(result, id);
}

QF_BUILTIN(F_ShowQuestionAsync) {
    const std::string text = Dialog_Arg(argc, args, 0);
    const int id = Dialog_QuestionAsync(Dialog_Caption(), text.c_str());
    IO_Clear();
    Result_Number(result, id);
}

QF_BUILTIN(F_GetStringAsync) {
    const std::string prompt = argc > 0 ? Arg_GetString(args, 0) : "";
    const std::string initial = Dialog_Arg(argc, args, 1);
    Result_Number(result, Dialog_InputQueryAsync(Dialog_Caption(), prompt.c_str(), initial.c_str()));
}

QF_BUILTIN(F_GetLoginAsync) {
    const std::string user = argc > 0 ? Arg_GetString(args, 0) : "";
    const std::string password = argc > 1 ? Arg_GetString(args, 1) : "";
    Result_Number(result, Dialog_LoginAsync(user.c_str(), password.c_str()));
}

QF_BUILTIN(F_ShowError) {
    const std::string text = argc > 0 ? Arg_GetString(args, 0) : "";
    if (argc > 1) (void)Arg_GetBool(args, 1); // read; it changes nothing here
    Dialog_TellDebugger("Show error");
    Error_ReportText(text.c_str());
}

QF_BUILTIN(F_ShowInfo) {
    g_OutputConsole->Output("show_info(str) not supported\n");
    IO_Clear();
}

QF_BUILTIN(F_LoadInfo) {
    g_OutputConsole->Output("load_info(str) not supported\n");
    Result_Number(result, 0.0);
}

void Dialog_File(RValue& result, int argc, RValue* args, bool save, bool ext, const char* builtin) {
    const std::string filter = argc > 0 ? Arg_GetString(args, 0) : "";
    const std::string name = argc > 1 ? Arg_GetString(args, 1) : "";
    const std::string folder = ext && argc > 2 ? Arg_GetString(args, 2) : "";
    const std::string title = ext && argc > 3 ? Arg_GetString(args, 3) : "";
    const char* chosen = save ? Dialog_GetSaveFilename(filter.c_str(), name.c_str(), folder.c_str(), title.c_str())
                              : Dialog_GetOpenFilename(filter.c_str(), name.c_str(), folder.c_str(), title.c_str());
    // The picker is another program's window: when it closes, the window manager need not give
    // the keyboard back to ours, and typing would go nowhere until the user clicked the window.
    Window_Focus();
    const std::string path = chosen ? chosen : "";
    if (!chosen && Dialog_FileDialogWasUnavailable())
        g_OutputConsole->Output("%s: no file dialog is available (install zenity); no file chosen\n", builtin);
    if (!path.empty()) {
        // The user chose this file: it may be read (opened) or written (saved) outside the sandbox,
        // and only it.
        (save ? s_savePaths : s_openPaths).push_back(path);
        if (save)
            LoadSave_AllowWriteExact(path.c_str());
        else
            LoadSave_AllowReadExact(path.c_str());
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

// The data-file loader asks for a game file when none was given. The path is kept whole, in UTF-8.
const char* Platform_ChooseGameFile() {
    static std::string chosen;
    Host::FileDialogRequest request;
    request.filter = "All Files (*.*)|*.*";
    if (Host::Dialog_Backend().ChooseFile(request, chosen) != Host::FileDialogResult::Chosen || chosen.empty())
        return nullptr;
    return chosen.c_str();
}

void Function_Dialog_Register() {
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    static const Row kRows[] = {
        {"show_message", &F_ShowMessage, 1},
        {"show_question", &F_ShowQuestion, 1},
        {"get_integer", &F_GetInteger, 2},
        {"get_string", &F_GetString, 2},
        {"get_open_filename", &F_GetOpenFilename, 2},
        {"get_open_filename_ext", &F_GetOpenFilenameExt, 4},
        {"get_save_filename", &F_GetSaveFilename, 2},
        {"get_save_filename_ext", &F_GetSaveFilenameExt, 4},
        {"show_error", &F_ShowError, 2},
        {"show_message_async", &F_ShowMessageAsync, 1},
        {"show_question_async", &F_ShowQuestionAsync, 1},
        {"get_integer_async", &F_GetStringAsync, 2},
        {"get_string_async", &F_GetStringAsync, 2},
        {"get_login_async", &F_GetLoginAsync, 2},
        {"show_info", &F_ShowInfo, 0},
        {"load_info", &F_LoadInfo, 1},
    };
    for (const Row& r : kRows) Function_Add(r.name, r.function, r.argc, false);
}
