// The runner's side of the error display: the errors-are-fatal option, the input reset and the
// quit of the game after an aborting error, and the shutdown before an unhandled exception ends
// the process. There is no modal error form on this platform, so the display logs the text and the
// game ends at the end of the frame; a connected debugger holds the game at the error first.
#include "Files/Code/Error.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/IO/Input_Services.h"
#include "Files/Option/Options.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Shutdown.h"
#include "Files/Runner/ShellServices.h"
#include "Win32/QuillfenM.h"

namespace {
bool ErrorForm_ErrorsFatal() {
    return g_Options.errorsFatal;
}
// No form is shown; with a debugger connected the game waits in its paused loop instead, the
// error's text kept for the debugger, and the form counts as not confirmed.
int ErrorForm_Show(const char* text, bool) {
    return Debug_HoldForError(text) ? 0 : -1;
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
