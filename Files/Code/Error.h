// Runtime error reports, warnings, fatal interpreter errors and the end of an uncaught exception.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct RValue;
struct VMContext;
class VMBuffer;

// Process-wide flags. Reports may come from any thread, so both are atomic.
extern std::atomic<bool> g_ErrorSuppress; // while set, reports only mark g_ErrorRaised
extern std::atomic<bool> g_ErrorRaised;   // sticky: cleared by code that dealt with the error
extern bool g_WarningsAsErrors;           // set by debug_event("ErrorOnWarning")

constexpr int ERROR_MESSAGE_SIZE = 1024;

// Formats into 1,024 bytes (longer messages are cut) and hands the text to the error display.
// Returns whenever it returns at all: callers go on with a neutral result.
void Error_Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Error_ReportText(const char* text);
// "Warning! - name(line) : message" on the output console, or an error with warnings as errors.
int Warning_Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Fatal condition of the interpreter: ends the process with -1 unless errors are suppressed, in
// which case the context's code is stopped and the call returns.
void VM_Fatal(VMContext* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Reports an exception that nothing caught (or runs the unhandled-exception handler) and ends the
// process.
[[noreturn]] void Exception_ReportUnhandled(const RValue& exception);

// Set once the game is loaded (its scripts are prepared) and cleared when they are freed: from then
// on a report on the main thread is raised as a script exception.
void Error_SetGameLoaded(bool loaded);
bool Error_GameLoaded();

// The error display. On the main thread of a loaded game (no-throw clear) it raises the report as
// a ZDQFLException carrying the exception struct with its long text (the headline with the place
// of the error, then the message, then, while byte code runs, its script, line and source line).
// Otherwise it shows that long text through Error_DisplayText.
void Error_Display(const char* message, bool abort, bool noThrow);
// The running event and object for the headline. The event dispatcher provides them; without one
// both read as "<undefined>".
const char* ErrorDisplay_EventName();
const char* ErrorDisplay_ObjectName();
// The headline of the place the error happened, with the message: the room creation code, a
// shader being compiled, a time line's moment, or else the event of an object, with the number of
// the action that ran. The runner shell provides it.
std::string ErrorDisplay_Headline(const char* message, int action);
// Where a block of byte code is at an offset, as the debug information beside the data file
// tells: the line (-1 when no line covers the offset), the name of the script that a line
// directive gives that line (empty under none) and the text of the line. False when the block
// came without a line table and a text. The runner shell provides it: the line maps belong to
// the debugger's symbols.
struct ErrorCodePlace {
    int line = -1;
    std::string script;
    std::string sourceLine;
};
bool ErrorDisplay_CodePlace(const VMBuffer* buffer, std::uint32_t offset, ErrorCodePlace* place);
// The action number that a code unit's script name gives an error's headline: the number its
// last decimal digits form when the name is that of an object's event ("qfl_Object..."; 0 when it
// ends in no digit), else the first action's, 1.
int ErrorDisplay_ActionOf(const char* script);
// Shows a finished text: the form when the runner has one, "ERROR!!! :: %s\n" on the output
// console (unless errors are suppressed), the texts of error_last and error_occurred; with abort
// the game is asked to quit and later errors are no longer shown.
void Error_DisplayText(const char* text, bool abort);

// What the display needs from the runner around it, installed at start-up; a null hook is a
// service the runner does not offer (no form, no game to quit).
struct ErrorDisplayHooks {
    bool (*errorsFatal)() = nullptr;                             // the errors-are-fatal game option
    int (*showForm)(const char* text, bool canIgnore) = nullptr; // 1 Abort, 0 Ignore, -1 no form shown
    void (*clearInput)() = nullptr;
    void (*quitGame)() = nullptr; // pending room code "quit" and the quit request to the window
    // The runner's shutdown, run before the process ends on an unhandled exception.
    void (*shutdown)() = nullptr;
};
extern ErrorDisplayHooks g_ErrorDisplayHooks;
// The quitting-after-error flag is cleared when a relaunch returns to a game in the same process.
void ErrorDisplay_ClearQuitting();
bool Error_Occurred();
const RValue& Error_LastText(); // undefined until the first error is shown
