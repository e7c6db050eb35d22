// The overlay's log window: the console text captured by the overlay, and a command line under it
// that calls a built-in function with arguments (or reads a built-in variable) and prints the
// result, with a history on Up and Down and name completion on Tab.
#include "Files/Debug/DebugControls.h"
#include "Files/Debug/DebugOverlay_Internal.h"

#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/Function.h"
#include "Files/Code/NumberParse.h"
#include "Files/Object/Instance.h"
#include "Files/Variable/Variable.h"

#include <algorithm>
#include <cctype>
#include <cstring>

std::vector<std::string> DebugOverlay_SplitCommandLine(const std::string& line) {
    std::vector<std::string> tokens;
    std::string token;
    bool quoted = false, inToken = false;
    for (const char c : line) {
        if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
            if (inToken) tokens.push_back(token), token.clear(), inToken = false;
            continue;
        }
        if (c == '"') quoted = !quoted;
        token += c;
        inToken = true;
    }
    if (inToken) tokens.push_back(token);
    return tokens;
}

std::string DebugOverlay_RunCommand(const std::vector<std::string>& tokens, bool quiet) {
    if (tokens.empty()) return std::string();
    const std::string& name = tokens[0];
    CInstance* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    int id = -1;
    std::string text;
    if (!Function_FindIdByName(name.c_str(), &id) || !Function_IsBuiltinId(id)) {
        const int var = BuiltinVariable_Find(name.c_str());
        if (var < 0) {
            g_DebugConsole->Output("ERROR : unknown command \"%s\"\n", name.c_str());
            return "unknown";
        }
        RValue v;
        v.InitUndefined();
        BuiltinVariable_Get(global, var, 0, &v);
        text = Dbg_ValueText(v);
        v.Release();
        if (!quiet) g_DebugConsole->Output("%s\n", text.c_str());
        return text;
    }
    std::vector<RValue> args(tokens.size() - 1);
    for (std::size_t k = 1; k < tokens.size(); ++k) {
        const std::string& t = tokens[k];
        RValue& a = args[k - 1];
        double d = 0;
        if (t.size() >= 1 && t[0] == '"') {
            a.InitUndefined();
            a.SetString(t.substr(1, t.size() >= 2 ? t.size() - 2 : 0).c_str());
        } else if (t == "global" && g_GlobalObject) {
            a.InitObject(g_GlobalObject);
        } else if (t == "true" || t == "false") {
            a.InitBool(t == "true");
        } else if (String_ParseReal(t.c_str(), d)) {
            a.InitNumber(d);
        } else {
            a.InitUndefined();
            a.SetString(t.c_str());
        }
    }
    std::vector<RValue*> argv;
    for (RValue& a : args) argv.push_back(&a);
    RValue result;
    result.InitUndefined();
    Builtin_Call(global, global, result, int(args.size()), id, argv.data());
    text = Dbg_ValueText(result);
    result.Release();
    for (RValue& a : args) a.Release();
    if (!quiet) g_DebugConsole->Output("%s\n", text.c_str());
    return text;
}

// Names containing the word: those starting with it first, then the shorter, then byte order.
std::vector<std::string> DebugOverlay_BuildCompletions(const std::string& word) {
    std::vector<std::string> out;
    for (int i = 0; i < Function_Count(); ++i) {
        const char* n = nullptr;
        BuiltinFunction f = nullptr;
        int argc = 0;
        Function_GetEntry(i, &n, &f, &argc);
        if (n && n[0] != '@' && (n[0] == 0 || n[1] != '@') && std::strstr(n, word.c_str())) out.push_back(n);
    }
    for (int i = 0; i < g_BuiltinVariableCount; ++i) {
        const char* n = BuiltinVariable_GetName(i);
        if (n && std::strstr(n, word.c_str())) out.push_back(n);
    }
    std::sort(out.begin(), out.end(), [&](const std::string& a, const std::string& b) {
        const bool pa = a.rfind(word, 0) == 0, pb = b.rfind(word, 0) == 0;
        if (pa != pb) return pa;
        if (a.size() != b.size()) return a.size() < b.size();
        return a < b;
    });
    return out;
}

namespace {

class QFLogWindow : public QFDebugWindowBase {
public:
    QFLogWindow() : QFDebugWindowBase("Log", 0x4) {}
    void Draw() override;
    static int Callback(ImGuiInputTextCallbackData* data);

    bool scrollToEnd = true, reclaimFocus = true;
    char line[1024] = {};
    std::vector<std::string> history;
    int cursor = -1; // history entry shown, -1 none
    std::vector<std::string> completions;
    int lastWordLength = -1;
};

int QFLogWindow::Callback(ImGuiInputTextCallbackData* data) {
    auto* w = static_cast<QFLogWindow*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCompletion) {
        int start = data->CursorPos;
        while (start > 0 && !std::isspace(static_cast<unsigned char>(data->Buf[start - 1]))) --start;
        if (start > 0) --start; // the white space before the word belongs to it
        const std::string word(data->Buf + start, data->Buf + data->CursorPos);
        if (word.size() >= 2 && int(word.size()) != w->lastWordLength) {
            w->lastWordLength = int(word.size());
            w->completions = DebugOverlay_BuildCompletions(word);
        }
    } else if (data->EventFlag == ImGuiInputTextFlags_CallbackHistory && !w->history.empty()) {
        const int n = int(w->history.size());
        if (w->cursor < 0)
            w->cursor = n - 1;
        else if (data->EventKey == ImGuiKey_UpArrow)
            w->cursor = w->cursor == 0 ? n - 1 : w->cursor - 1;
        else
            w->cursor = w->cursor == n - 1 ? 0 : w->cursor + 1;
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, w->history[std::size_t(w->cursor)].c_str());
    }
    return 0;
}

void QFLogWindow::Draw() {
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_FirstUseEver);
    ImGui::Begin("console", &open);
    if (!ImGui::IsWindowCollapsed()) {
        const float footer = ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeightWithSpacing();
        {
            // The log is copied out: a command run below prints into it.
            const std::string text = DebugOverlay_LogText();
            ImGui::BeginChild("scrolling", ImVec2(0, -footer), false, ImGuiWindowFlags_HorizontalScrollbar);
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 1));
            ImGui::TextUnformatted(text.data(), text.data() + text.size());
            if (scrollToEnd) ImGui::SetScrollHereY(1.0f);
            ImGui::PopStyleVar();
            ImGui::EndChild();
        }
        ImGui::Separator();
        if (ImGui::IsWindowAppearing() || reclaimFocus) {
            ImGui::SetKeyboardFocusHere();
            reclaimFocus = false;
        }
        ImGui::PushItemWidth(-12 * ImGui::GetStyle().ItemSpacing.x);
        const ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue |
                                          ImGuiInputTextFlags_CallbackCompletion | ImGuiInputTextFlags_CallbackHistory;
        if (ImGui::InputText("##Console", line, sizeof line, flags, &Callback, this)) {
            scrollToEnd = true;
            const std::vector<std::string> tokens = DebugOverlay_SplitCommandLine(line);
            if (!tokens.empty()) {
                history.emplace_back(line);
                g_DebugConsole->Output(">%s\n", line);
                DebugOverlay_RunCommand(tokens, false);
            }
            line[0] = 0;
            reclaimFocus = true;
            cursor = -1;
        }
        ImGui::PopItemWidth();
        ImGui::SameLine();
        if (ImGui::Button("Clear")) {
            std::lock_guard<std::recursive_mutex> hold(g_Overlay.logLock);
            g_Overlay.log.clear();
        }
        ImGui::SameLine();
        if (ImGui::Button("Copy")) ImGui::SetClipboardText(DebugOverlay_LogText().c_str());
    }
    WriteCollapsedState();
    ImGui::End();
}

QFLogWindow* s_log = nullptr;

} // namespace

QFDebugWindowBase* DebugOverlay_CreateLogWindow() {
    return s_log = new QFLogWindow;
}

std::vector<std::string> DebugOverlay_ConsoleHistory() {
    return s_log ? s_log->history : std::vector<std::string>();
}

std::string DebugOverlay_ConsoleLine() {
    return s_log ? std::string(s_log->line) : std::string();
}

std::vector<std::string> DebugOverlay_ConsoleCompletions() {
    return s_log ? s_log->completions : std::vector<std::string>();
}
