// The runner's side of the error display: the headline naming where an error happened, the line
// and source line of running byte code from its debug information, the errors-are-fatal option,
// the input reset and the quit of the game after an aborting error, and the shutdown before an
// unhandled exception ends the process. The form "Code Error" is a message box with Abort (and
// Ignore when the error can be ignored); a connected debugger holds the game at the error instead.
#include "Files/Code/Error.h"
#include "Files/Code/Interpreter.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Debug/Debug_Symbols.h"
#include "Files/IO/Input_Services.h"
#include "Files/Option/Options.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/TimeLine.h"
#include "Files/Shader/Shader_Records.h"
#include "Files/Run/Run_Shutdown.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/ShellServices.h"
#include "Host/Dialog/SystemDialog.h"
#include "Win32/QuillfenM.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {
// The current event types of code that runs outside an object's events.
constexpr int kErrorInRoomCreationCode = -2;
constexpr int kErrorInShaderCompilation = -1;
} // namespace

std::string ErrorDisplay_Headline(const char* message, int action) {
    if (!message) message = "";
    std::string text(32768, '\0');
    int n;
    if (Event_CurrentType == kErrorInRoomCreationCode) {
        n = std::snprintf(text.data(), text.size(), "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "",
                          Room_GetName(g_RunRoomIndex), message);
    } else if (Event_CurrentType == kErrorInShaderCompilation && Error_ShaderName) {
        const char* header = Error_ShaderStage ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                               : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
        n = std::snprintf(text.data(), text.size(), "%s%s\n\n\n%s\n", header, Error_ShaderName, message);
    } else if (Event_CurrentType == kEventTimelineType) {
        const char* name = TimeLine_GetName(Event_CurrentObject);
        n = std::snprintf(text.data(), text.size(), "%sERROR in action number %d\nat time step%d of time line %s:\n%s",
                          "", action, Event_CurrentSubtype, name ? name : "<undefined>", message);
    } else {
        n = std::snprintf(text.data(), text.size(), "%sERROR in action number %d\nof %s for object %s:\n%s", "", action,
                          ErrorDisplay_EventName(), ErrorDisplay_ObjectName(), message);
    }
    text.resize(n < 0 ? 0 : std::min<std::size_t>(std::size_t(n), text.size() - 1));
    return text;
}

bool ErrorDisplay_CodePlace(const VMBuffer* buffer, std::uint32_t offset, ErrorCodePlace* place) {
    if (!buffer || !buffer->lines || !buffer->source) return false;
    const VMDebugLineEntry* entry = VMDebugInfo_FindEntry(buffer->lines, buffer->lineBytes, std::int32_t(offset));
    place->script.clear();
    place->line = VMDebugInfo_GetLineNumber(entry, buffer->source, &place->script);
    place->sourceLine = VMDebugInfo_GetSourceLine(entry, buffer->source);
    return true;
}

std::string ErrorForm_LayoutText(const char* text) {
    // Under a rule; a tab is seven spaces; CR, LF and the pairs CR LF, LF CR, CR CR and LF LF each
    // end one line.
    std::string out = "\r\n" + std::string(43, '_') + "\r\n";
    std::string line;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\t') {
            line += "       ";
        } else if (*p == '\r' || *p == '\n') {
            out += line + "\r\n";
            line.clear();
            if (p[1] == '\r' || p[1] == '\n') ++p;
        } else {
            line += *p;
        }
    }
    return out + line;
}

namespace {
bool ErrorForm_ErrorsFatal() {
    return g_Options.errorsFatal;
}
// With a debugger connected the game waits in its paused loop instead, the error's text kept for
// the debugger, and the form counts as not confirmed. Headless, with -noerrors or without a
// window system there is no form.
int ErrorForm_Show(const char* text, bool canIgnore) {
    const std::string shown = ErrorForm_LayoutText(text);
    if (Debug_HoldForError(shown.c_str())) return 0;
    if (g_CommandLine.headless || !g_Options.errorDialogs) return -1;
    return Host::Dialog_Backend().ErrorForm(shown, canIgnore);
}
void ErrorForm_QuitGame() {
    g_PendingRoom = kRoomQuit;
    Runner_PostQuit();
}
} // namespace

void ErrorForm_CreateData() {
    g_ErrorDisplayHooks.errorsFatal = ErrorForm_ErrorsFatal;
    g_ErrorDisplayHooks.showForm = ErrorForm_Show;
    g_ErrorDisplayHooks.clearInput = IO_Clear;
    g_ErrorDisplayHooks.quitGame = ErrorForm_QuitGame;
    g_ErrorDisplayHooks.shutdown = Runner_Shutdown;
}
