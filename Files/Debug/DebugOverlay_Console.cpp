// The overlay's log window: the console text captured by the overlay, and a command line under it
// that calls a built-in function with arguments (or reads a built-in variable) and prints the
// result, with a history on Up and Down and name completion on Tab.
#include "Files/Debug/DebugControls.h"
#include "Files/Debug/DebugOverlay_Internal.h"

#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/Function.h"
#include "Files/Code/NumberParse.h"
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Runner/DataFile.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_set>

// Splits at white space outside quotes and leaves the quotes in the token, because CommandArgument
// tells a text from a name or number by them. The line show "a b" 3 gives three tokens, the second
// still quoted. An unclosed quote takes in the rest of the line.
std::vector<std::string> DebugOverlay_SplitCommandLine(const std::string& line) {
    std::vector<std::string> tokens;
    std::string token;
    bool quoted = false, inToken = false;
    for (const char c : line) {
        // The cast is needed because isspace is undefined for negative values, which a char above
        // 127 can have.
        if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
            if (inToken) tokens.push_back(token), token.clear(), inToken = false;
            continue;
        }
        // A quote does not start a new token, so a"b c"d stays in one piece.
        if (c == '"') quoted = !quoted;
        token += c;
        inToken = true;
    }
    // The last token has no white space after it to end it.
    if (inToken) tokens.push_back(token);
    return tokens;
}

namespace {
// A command's argument from its token: a quoted text, the global struct, an asset, a boolean, a
// number, or the token as text.
void CommandArgument(const std::string& t, RValue& a) {
    // The order of the tests decides what a token means. Quotes come first, so "12" in quotes is
    // text and 12 without them is a number. Assets come before booleans and numbers, so an asset's
    // name wins over either.
    a.InitUndefined();
    double d = 0;
    if (!t.empty() && t[0] == '"') {
        // Cuts the first and last characters: for "abc" the size is 5 and three characters are
        // kept. The size test keeps the count from wrapping round for a lone quote, which gives an
        // empty text.
        a.SetString(t.substr(1, t.size() >= 2 ? t.size() - 2 : 0).c_str());
        return;
    }
    // While there is no global object the word goes on to the tests below.
    if (t == "global" && g_GlobalObject) return a.InitObject(g_GlobalObject);
    int kind = -1;
    if (Asset_Find(t.c_str(), &kind) >= 0) return Asset_GetRefByName(t.c_str(), &a);
    if (t == "true" || t == "false") return a.InitBool(t == "true");
    if (String_ParseReal(t.c_str(), d)) return a.InitNumber(d);
    a.SetString(t.c_str());
}

// The text of a script exception: its message and each line of its stack trace.
std::string ExceptionText(const RValue& e) {
    std::string text = "ERROR : ";
    // A thrown value that is not an object has no members to look up, so the text is then just the
    // heading and a line end.
    ZDObjectBase* o = e.Kind() == VALUE_OBJECT ? e.pObject : nullptr;
    const RValue* message = o ? o->FindMember("message") : nullptr;
    if (message && message->Kind() == VALUE_STRING) text += message->GetStringOrEmpty();
    text += "\n";
    const RValue* trace = o ? o->FindMember("stacktrace") : nullptr;
    if (trace && trace->Kind() == VALUE_ARRAY && trace->pArray)
        for (int k = 0; k < trace->pArray->length; ++k) {
            const RValue& line = trace->pArray->items[k];
            // Trace entries that are not strings are left out.
            if (line.Kind() == VALUE_STRING) text += std::string(line.GetStringOrEmpty()) + "\n";
        }
    return text;
}
} // namespace

// The first token is the command and the others its arguments. The text is returned as well as
// printed; quiet holds back the result, but an unknown command is reported even so. The values
// made here are released here, also after an error.
std::string DebugOverlay_RunCommand(const std::vector<std::string>& tokens, bool quiet) {
    if (tokens.empty()) return std::string();
    const std::string& name = tokens[0];
    // The global struct serves as both self and other for the call, as no instance is running the
    // command.
    CInstance* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    // Scripts (as index + 100000), extension functions and built-ins by name, then a script by
    // its index name; else a built-in variable.
    int id = -1;
    // Set back to -1 on failure, so the tests below do not depend on what the lookup left in id.
    if (!Function_FindIdByName(name.c_str(), &id)) id = -1;
    if (id < 0) id = Script_FindIndexByName(name.c_str());
    std::string text;
    if (id < 0) {
        // Reached only when no function or script has the name, so those win over a variable.
        // Further tokens play no part in reading one.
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
    // Called as script_execute calls its first argument: a built-in by its index, else a script
    // (by id or index) with the arguments from the tokens.
    std::vector<RValue> args(tokens.size() - 1);
    for (std::size_t k = 1; k < tokens.size(); ++k) CommandArgument(tokens[k], args[k - 1]);
    RValue result;
    result.InitUndefined();
    // An error in the called code becomes the command's text, so it does not pass into the
    // overlay's drawing and the releases below still run.
    try {
        if (id < FUNCTION_ID_SCRIPT_BASE && Function_IsBuiltinId(id)) {
            // A built-in takes a list of pointers to its arguments, a script the values in a row.
            std::vector<RValue*> argv;
            for (RValue& a : args) argv.push_back(&a);
            Builtin_Call(global, global, result, int(args.size()), id, argv.data());
        } else if (Script_IsValid(id)) {
            Script_Call(id, global, global, int(args.size()), &result, args.data());
        } else {
            // An extension function's id names no script for script_execute.
            Error_Report("Trying to execute non-existing script.");
        }
        // The text is made while the result still holds its value.
        text = Dbg_ValueText(result);
    } catch (const ZDQFLException& e) {
        text = ExceptionText(e.Value());
    } catch (...) {
        text = "ERROR : unhandled exception";
    }
    result.Release();
    for (RValue& a : args) a.Release();
    if (!quiet) g_DebugConsole->Output("%s\n", text.c_str());
    return text;
}

// Names containing the word: built-in functions (not the "@" ones), built-in variables, objects,
// then the data file's strings that are single words; those starting with the word first, then
// the shorter, then byte order.
std::vector<std::string> DebugOverlay_BuildCompletions(const std::string& word) {
    // An empty word would match every name, since strstr finds it anywhere; the log window asks
    // only for words of two characters or more.
    std::vector<std::string> out;
    const char* w = word.c_str();
    for (int i = 0; i < Function_Count(); ++i) {
        const char* n = nullptr;
        BuiltinFunction f = nullptr;
        int argc = 0;
        Function_GetEntry(i, &n, &f, &argc);
        // Names with @ as first or second character are left out. The test for an empty name comes
        // before n[1], so nothing is read past its end.
        if (n && n[0] != '@' && (n[0] == 0 || n[1] != '@') && std::strstr(n, w)) out.push_back(n);
    }
    for (int i = 0; i < g_BuiltinVariableCount; ++i) {
        const char* n = BuiltinVariable_GetName(i);
        if (n && std::strstr(n, w)) out.push_back(n);
    }
    for (int i = 0; i < Object_Count(); ++i) {
        const char* n = Object_GetName(i);
        if (n && std::strstr(n, w)) out.push_back(n);
    }
    // Starts with the names found so far, so a string of the data file that repeats one is not
    // listed again. The three lists above are not checked against each other.
    std::unordered_set<std::string> seen(out.begin(), out.end());
    for (std::uint32_t i = 0; i < g_DataFileState.stringCount; ++i) {
        const char* n = DataFile_StringAt(int(i));
        // The word test comes before the search for excluded characters, so most strings are
        // dropped after one look.
        if (!n || !std::strstr(n, w) || std::strpbrk(n, " \r\n@")) continue;
        if (seen.insert(n).second) out.push_back(n);
    }
    // For the word room, the names bathroom, room_goto and room come out as room, room_goto,
    // bathroom: the prefix counts before the length. The last comparison settles names of equal
    // length, so the order does not depend on the lists.
    std::sort(out.begin(), out.end(), [&](const std::string& a, const std::string& b) {
        const bool pa = a.rfind(word, 0) == 0, pb = b.rfind(word, 0) == 0;
        if (pa != pb) return pa;
        if (a.size() != b.size()) return a.size() < b.size();
        return a < b;
    });
    return out;
}

namespace {

class QFLogWindow;
// The log window the functions at the end of the file read from, or null. It is declared ahead of
// the class because the destructor uses it.
QFLogWindow* s_log = nullptr;

// A completion takes two steps. Enter in Draw or a click in Popup sets chosen, and the next run of
// Callback puts the name into the line, because ImGui owns the text while the field is active.
// Draw also stores the place and focus that Popup needs.
class QFLogWindow : public QFDebugWindowBase {
public:
    QFLogWindow() : QFDebugWindowBase("Log", 0x4) {}
    ~QFLogWindow() override {
        // The test matters when a second window has been created before the first is destroyed:
        // the pointer to the newer one must stay.
        if (s_log == this) s_log = nullptr;
    }
    void Draw() override;
    static int Callback(ImGuiInputTextCallbackData* data);
    void CompleteWord(ImGuiInputTextCallbackData* data);
    void Popup();
    // The popup closed with its choice and highlight cleared (the length of the word it was built
    // for is kept: a word of that length completes again only after one of another length).
    void ClosePopup() {
        popupOpen = false;
        chosen = highlighted = -1;
    }

    bool scrollToEnd = true, reclaimFocus = true;
    // ImGui edits this buffer in place, so a command has at most 1023 characters and the
    // terminator.
    char line[1024] = {};
    bool scrollToHighlighted = false, popupOpen = false;
    // highlighted moves with the arrow keys; chosen is a pick waiting to be put into the line.
    // Both index completions, with -1 for none.
    int chosen = -1, highlighted = -1;
    std::vector<std::string> history;
    int cursor = -1; // history entry shown, -1 none
    std::vector<std::string> completions;
    int lastWordLength = -1;
    // Worked out in Draw from the input line's rectangle and used by Popup.
    ImVec2 popupPos, popupSize;
    bool consoleFocused = false;
};

// The word before the cursor starts at the white-space character before it (included), so only
// the line's first word finds names.
int WordStart(const ImGuiInputTextCallbackData* data) {
    // With "show dra" and the cursor at 8, the loop stops at 5 and the result is 4, so the word is
    // " dra" with its space. In a line with just "dra" the loop reaches 0 and the word is "dra".
    int start = data->CursorPos;
    while (start > 0 && !std::isspace(static_cast<unsigned char>(data->Buf[start - 1]))) --start;
    return start > 0 ? start - 1 : 0;
}

void QFLogWindow::CompleteWord(ImGuiInputTextCallbackData* data) {
    const int start = WordStart(data);
    const std::string word(data->Buf + start, data->Buf + data->CursorPos);
    // While the popup is open this runs on each call of the always callback. The length test keeps
    // the search through the names from being repeated until the word has grown or shrunk.
    if (word.size() < 2 || int(word.size()) == lastWordLength) return;
    lastWordLength = int(word.size());
    completions = DebugOverlay_BuildCompletions(word);
    if (completions.empty()) return;
    popupOpen = true;
    // Each new list starts at its first name, as the old index may lie beyond its end.
    highlighted = 0;
    reclaimFocus = true;
}

int QFLogWindow::Callback(ImGuiInputTextCallbackData* data) {
    // InputText was given this window as user data. The function is static because ImGui takes a
    // plain function pointer.
    auto* w = static_cast<QFLogWindow*>(data->UserData);
    const int n = int(w->completions.size());
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCompletion) {
        w->CompleteWord(data);
    } else if (data->EventFlag == ImGuiInputTextFlags_CallbackHistory && w->popupOpen && n > 0) {
        const int step = data->EventKey == ImGuiKey_UpArrow ? -1 : 1;
        // In C++ the remainder of a negative number is negative, hence the added n. With five
        // names, Up from 0 gives -1, then 4; Down from 4 gives 0.
        w->highlighted = ((w->highlighted + step) % n + n) % n;
        w->scrollToHighlighted = true;
    } else if (data->EventFlag == ImGuiInputTextFlags_CallbackHistory && !w->popupOpen && !w->history.empty()) {
        const int h = int(w->history.size());
        // The first press shows the newest entry, whichever arrow it is. With three entries Up
        // then goes 2, 1, 0 and back to 2.
        if (w->cursor < 0)
            w->cursor = h - 1;
        else if (data->EventKey == ImGuiKey_UpArrow)
            w->cursor = w->cursor == 0 ? h - 1 : w->cursor - 1;
        else
            w->cursor = w->cursor == h - 1 ? 0 : w->cursor + 1;
        // The text is changed through data and not in line, so that ImGui keeps its own copy,
        // length and cursor in step.
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, w->history[std::size_t(w->cursor)].c_str());
    } else if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways && w->popupOpen) {
        // The list follows the typing until a completion is picked; then it replaces the word.
        if (w->chosen == -1) {
            w->CompleteWord(data);
        } else {
            // Guards against an index beyond the list.
            if (w->chosen < n) {
                const int start = WordStart(data);
                // Only the part up to the cursor is replaced; text after it stays.
                data->DeleteChars(start, data->CursorPos - start);
                data->InsertChars(start, w->completions[std::size_t(w->chosen)].c_str());
            }
            // Resets chosen, so the name is put in just once.
            w->ClosePopup();
        }
    }
    return 0;
}

void QFLogWindow::Popup() {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::SetNextWindowPos(popupPos, ImGuiCond_Always);
    ImGui::SetNextWindowSize(popupSize, ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;
    ImGui::Begin("input_popup", nullptr, flags);
    // Keeps the names out of Tab order, so the focus stays with the input line.
    ImGui::PushAllowKeyboardFocus(false);
    for (int i = 0; i < int(completions.size()); ++i) {
        const bool selected = i == highlighted;
        if (selected) ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(1, 0, 0, 1));
        // Two lists can offer the same name, and ImGui would take equal labels for the same item
        // without the index as an id.
        ImGui::PushID(i);
        if (ImGui::Selectable(completions[std::size_t(i)].c_str(), selected)) chosen = i;
        ImGui::PopID();
        // Scrolls once after an arrow key and then lets the user scroll freely.
        if (selected && scrollToHighlighted) {
            ImGui::SetScrollHereY(0.5f);
            scrollToHighlighted = false;
        }
        if (selected) ImGui::PopStyleColor();
    }
    // Asked before End, while the popup is still the current window.
    const bool popupFocused = ImGui::IsWindowFocused();
    ImGui::PopAllowKeyboardFocus();
    ImGui::End();
    ImGui::PopStyleVar();
    if (!consoleFocused && !popupFocused) popupOpen = false;
}

// Draws one frame in a fixed order: log, input line, buttons, then the popup as a window of its
// own. The input line may run a command, whose output is seen in the next frame, since the log is
// already drawn.
void QFLogWindow::Draw() {
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_FirstUseEver);
    ImGui::Begin("console", &open);
    const bool shown = !ImGui::IsWindowCollapsed();
    if (shown) {
        // Room for the input row. As a negative height it tells BeginChild to leave that much free
        // at the bottom.
        const float footer = ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeightWithSpacing();
        {
            // The log is copied out: a command run below prints into it.
            const std::string text = DebugOverlay_LogText();
            ImGui::BeginChild("scrolling", ImVec2(0, -footer));
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 1));
            ImGui::TextUnformatted(text.data(), text.data() + text.size());
            if (scrollToEnd) ImGui::SetScrollHereY(1.0f);
            ImGui::PopStyleVar();
            ImGui::EndChild();
        }
        ImGui::Separator();
        if (ImGui::IsWindowAppearing() || reclaimFocus) {
            // Acts on the next item, so it has to come right before the input line.
            ImGui::SetKeyboardFocusHere();
            reclaimFocus = false;
        }
        // A negative width leaves space at the right for the buttons: 96 pixels if the spacing is
        // 8.
        ImGui::PushItemWidth(-12 * ImGui::GetStyle().ItemSpacing.x);
        ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackCompletion |
                                    ImGuiInputTextFlags_CallbackHistory | ImGuiInputTextFlags_CallbackAlways;
        if (popupOpen) flags |= ImGuiInputTextFlags_AlwaysOverwrite;
        if (ImGui::InputText("##Console", line, sizeof line, flags, &Callback, this)) {
            // With the popup open, Enter picks the highlighted name and does not run the line.
            if (popupOpen) {
                chosen = highlighted;
            } else {
                scrollToEnd = true;
                const std::vector<std::string> tokens = DebugOverlay_SplitCommandLine(line);
                if (!tokens.empty()) {
                    // Blank lines are not stored; repeated commands are.
                    history.emplace_back(line);
                    g_DebugConsole->Output(">%s\n", line);
                    DebugOverlay_RunCommand(tokens, false);
                }
                line[0] = 0;
                // Enter ends the editing, so the focus is asked for again in the next frame.
                reclaimFocus = true;
                cursor = -1;
                ClosePopup();
            }
        }
        // These describe the last item drawn, so they must be read before a button is added.
        const ImVec2 lineMin = ImGui::GetItemRectMin(), lineSize = ImGui::GetItemRectSize();
        // The -1 means the item just drawn. The line must be active for its callback to run and
        // put in the choice.
        if (chosen != -1) ImGui::SetKeyboardFocusHere(-1);
        popupPos = lineMin;
        // Escape, once the line has let go of the key: the popup closes and the line empties.
        if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) && !ImGui::IsAnyItemActive() &&
            !ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
            if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true)) {
                ClosePopup();
                line[0] = 0;
            }
            // Typing goes back to the line when nothing else is active. A left click is excepted
            // above so that it can still reach a button.
            ImGui::SetKeyboardFocusHere(-1);
        }
        // Four rows high and 60 pixels narrower than the line, which it is placed under.
        popupSize = ImVec2(lineSize.x - 60, 4 * ImGui::GetFrameHeightWithSpacing());
        popupPos.y += lineSize.y;
        ImGui::PopItemWidth();
        ImGui::SameLine();
        if (ImGui::Button("Clear")) {
            // The lock is held for the clearing only, to the end of this block.
            std::lock_guard<std::recursive_mutex> hold(g_Overlay.logLock);
            g_Overlay.log.clear();
        }
        ImGui::SameLine();
        if (ImGui::Button("Copy")) ImGui::SetClipboardText(DebugOverlay_LogText().c_str());
    }
    WriteCollapsedState();
    // Counts the scrolling child as part of the console, so a click in the log does not close the
    // popup. Popup reads the answer, so it is drawn after this.
    consoleFocused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
    // ImGui needs an End for each Begin, also when the window is collapsed.
    ImGui::End();
    if (popupOpen && shown) Popup();
}

} // namespace

QFDebugWindowBase* DebugOverlay_CreateLogWindow() {
    // The newest window becomes the one the functions below report on.
    return s_log = new QFLogWindow;
}

std::vector<std::string> DebugOverlay_ConsoleHistory() {
    // Returns a copy, so later commands do not change the caller's list. Without a window it is
    // empty.
    return s_log ? s_log->history : std::vector<std::string>();
}

std::string DebugOverlay_ConsoleLine() {
    // The text as far as it has been typed; empty also when there is no window.
    return s_log ? std::string(s_log->line) : std::string();
}

bool DebugOverlay_ConsolePopupOpen() {
    return s_log && s_log->popupOpen;
}

int DebugOverlay_ConsoleHighlighted() {
    // -1 means either no window or no highlighted name.
    return s_log ? s_log->highlighted : -1;
}

std::vector<std::string> DebugOverlay_ConsoleCompletions() {
    // The list outlives the popup it was built for, so it can hold names while the popup is
    // closed.
    return s_log ? s_log->completions : std::vector<std::string>();
}
