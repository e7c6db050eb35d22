// Error reports, warnings, fatal interpreter errors and the unhandled-exception report.
#include "Files/Code/Error.h"

#include "Files/Code/Console.h"
#include "Files/Code/Exception.h"
#include "Files/Code/Interpreter.h"
#include "Files/Code/JSObject.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "Files/Code/ValueHooks.h"
#include "Files/Code/StackTrace.h"
#include "Files/Code/ValueText.h"
#include "Platform/MemoryManager.h"
#include "Files/Code/ShellHooks.h"
#include "Files/Script/Script.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

std::atomic<bool> g_ErrorSuppress{false};
std::atomic<bool> g_ErrorRaised{false};
bool g_WarningsAsErrors = false;

namespace {
void Error_Hand(const char* text) {
    if (g_ErrorSuppress) return;
    Error_Display(text, true, false);
}

constexpr char kErrorHashRow[] =
    "############################################################################################";
static_assert(sizeof(kErrorHashRow) == 93, "92 '#' characters");
} // namespace

void Error_Report(const char* format, ...) {
    if (g_ErrorSuppress) {
        g_ErrorRaised = true;
        return;
    }
    char buffer[ERROR_MESSAGE_SIZE];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    Error_Hand(buffer);
}

void Error_ReportText(const char* text) {
    if (g_ErrorSuppress) {
        g_ErrorRaised = true;
        return;
    }
    char buffer[ERROR_MESSAGE_SIZE];
    std::snprintf(buffer, sizeof buffer, "%s", text ? text : "");
    Error_Hand(buffer);
}

int Warning_Report(const char* format, ...) {
    const char* name = "<unknown>";
    int line = 0;
    const char* recordName = nullptr;
    int recordLine = 0;
    if (ValueHook_ScriptPosition(&recordName, &recordLine)) {
        name = recordName ? recordName : "<unknown>";
        line = recordLine + 1;
    }
    char buffer[ERROR_MESSAGE_SIZE];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    if (g_WarningsAsErrors) {
        Error_ReportText(buffer);
        return 0;
    }
    return g_OutputConsole->Output("Warning! - %s(%d) : %s\n", name, line, buffer);
}

void VM_Fatal(VMContext* context, const char* format, ...) {
    g_ErrorRaised = true;
    if (g_ErrorSuppress) {
        ValueHook_StopVMContext(context);
        return;
    }
    char buffer[ERROR_MESSAGE_SIZE];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    if (g_ErrorSuppress) return;
    Error_Display(buffer, true, false);
    std::exit(-1);
}

namespace {
// The report of an exception that no handler took: the framed long message and the stack of a
// runtime error, the text of any other value.
void Exception_ShowReport(const RValue& exception) {
    TextBuffer text = {};
    ZDObjectBase* object = exception.Kind() == VALUE_OBJECT ? exception.pObject : nullptr;
    const char* className = object ? ValueHook_ClassName(object) : nullptr;
    if (className && std::strcmp(className, "ZDQFLException") == 0) {
        text.Printf("%s\n", kErrorHashRow);
        RValue member;
        member.InitUnset();
        if (ValueHook_GetMember(object, "longMessage", member) && member.Kind() == VALUE_STRING)
            text.Printf("%s", member.GetStringOrEmpty() ? member.GetStringOrEmpty() : "");
        member.Release();
        text.Printf("%s\n", kErrorHashRow);
        member.InitUnset();
        if (ValueHook_GetMember(object, "stacktrace", member) && member.Kind() == VALUE_ARRAY) {
            for (int i = 0;; ++i) {
                RValue* line = member.ArrayElementOrNull(i);
                if (!line) break;
                text.AppendValue(*line);
                text.Append("\n");
            }
        }
        member.Release();
    } else {
        RValue converted;
        converted.InitUnset();
        if (JS_ToString(&converted, exception) == 0 && converted.Kind() == VALUE_STRING)
            text.Append(converted.pString ? converted.pString->TextOrEmpty() : "");
        converted.Release();
        text.Append("\n");
    }
    Error_DisplayText(text.data ? text.data : "", true);
    text.Free();
}
} // namespace

void Exception_ReportUnhandled(const RValue& exception) {
    int exitCode = 1;
    if (ValueHook_IsCallable(g_UnhandledExceptionHandler)) {
        ValueHook_ClearPendingException();
        RValue result;
        result.InitNumber(1.0);
        bool handled = false;
        try {
            ValueHook_CallHandler(g_UnhandledExceptionHandler, result, exception);
            handled = true;
        } catch (const ZDQFLException& raised) {
            // The handler raised an error of its own, and nothing is left to catch it: it is
            // reported as an exception without a handler is, and the process ends with 1 (had it
            // gone on it would have left every dispatch point and ended the process unreported).
            try {
                Exception_ShowReport(raised.Value());
            } catch (...) {
            }
        }
        g_ErrorSuppress = true;
        // The handler's result read as a 32-bit integer like any argument: "4" gives 4, and a
        // result that does not convert (undefined, an array) gives 0 without a report, as errors
        // are suppressed from here on.
        if (handled) exitCode = result.ToInt32();
        result.Release();
    } else {
        Exception_ShowReport(exception);
    }
    // The runner's shutdown still saves and closes what it holds; anything it throws is
    // swallowed, the process ends with the exit code either way. An exception reported from
    // inside that shutdown does not start it again.
    static bool s_shutdownRunning = false;
    if (g_ErrorDisplayHooks.shutdown && !s_shutdownRunning) {
        s_shutdownRunning = true;
        try {
            g_ErrorDisplayHooks.shutdown();
        } catch (...) {
        }
    }
    std::exit(exitCode);
}

namespace {
bool s_gameLoaded = false;
} // namespace

void Error_SetGameLoaded(bool loaded) {
    s_gameLoaded = loaded;
}
bool Error_GameLoaded() {
    return s_gameLoaded;
}

ErrorDisplayHooks g_ErrorDisplayHooks;

namespace {
bool s_quittingAfterError = false;
std::mutex s_lastErrorLock;
bool s_errorOccurred = false;
RValue s_lastErrorText = [] {
    RValue v;
    v.InitUndefined();
    return v;
}();
} // namespace

void ErrorDisplay_ClearQuitting() {
    s_quittingAfterError = false;
}
bool Error_Occurred() {
    return s_errorOccurred;
}
const RValue& Error_LastText() {
    return s_lastErrorText;
}

int ErrorDisplay_ActionOf(const char* script) {
    if (!script || std::strncmp(script, "qfl_Object", 10) != 0) return 1;
    const char* digits = script + std::strlen(script);
    while (digits > script && *(digits - 1) >= '0' && *(digits - 1) <= '9') --digits;
    // More digits than a number holds give the largest one.
    long long number = 0;
    for (const char* d = digits; *d; ++d) {
        number = number * 10 + (*d - '0');
        if (number > INT_MAX) return INT_MAX;
    }
    return int(number);
}

void Error_Display(const char* message, bool abort, bool noThrow) {
    if (!message) message = "";
    // The place of the running byte code, when its unit came with debug information: its line,
    // and the script named there (a line directive's, else the unit's own) gives the action
    // number. Compiled code has neither: the first action, line 0. Byte code runs on the main
    // thread alone; a report from another thread does not read its context while it changes.
    const bool mainThread = ShellHook_IsMainThread();
    const VMContext* running = mainThread ? g_VMCurrentContext : nullptr;
    const char* unit = running && running->code && running->code->name ? running->code->name : nullptr;
    ErrorCodePlace place;
    const bool lines = running && ErrorDisplay_CodePlace(running->buffer, running->lastPc, &place);
    const char* debugName = !lines ? nullptr : !place.script.empty() ? place.script.c_str() : unit;
    const int action = lines ? ErrorDisplay_ActionOf(debugName) : 1;
    // The script named below: the innermost trace record's (a compiled script, or the built-in
    // that byte code called), else the one the debug information names.
    const char* script = g_StackTraceHead && g_StackTraceHead->name ? g_StackTraceHead->name : debugName;
    const char* named = script ? script : unit ? unit : "unknown";
    TErrStreamConsole longText;
    longText.Output("%s\n", ErrorDisplay_Headline(message, action).c_str());
    if (running && lines)
        longText.Output(" at %s (line %d) - %s\n", named, place.line, place.sourceLine.c_str());
    else if (running)
        longText.Output("at %s\n", unit ? unit : "unknown");
    if (!noThrow && s_gameLoaded && mainThread) {
        char** stack = nullptr;
        const int count = Exception_CollectStackLines(&stack);
        RValue exception;
        ZDQFLException_Create(&exception, message, longText.GetText(), named, lines ? place.line : 0, stack, count);
        QF_FREE(stack);
        throw ZDQFLException(exception);
    }
    // A long text refused its room (memory ran out) shows the message alone.
    Error_DisplayText(longText.GetText()[0] ? longText.GetText() : message, abort);
}

void Error_DisplayText(const char* text, bool abort) {
    if (!text) text = "";
    // 1. After an error made the game quit, later ones are not shown.
    if (s_quittingAfterError) return;
    // 2. The errors-are-fatal option makes every error abort.
    if (g_ErrorDisplayHooks.errorsFatal && g_ErrorDisplayHooks.errorsFatal()) abort = true;
    // 3. The form, unless the runner has none to show (headless, -noerrors, no window system).
    if (g_ErrorDisplayHooks.showForm) {
        const int answer = g_ErrorDisplayHooks.showForm(text, !abort);
        if (!abort && answer >= 0) abort = answer == 1;
    }
    // 4. Keys and buttons held when the form appeared do not stay pressed.
    if (g_ErrorDisplayHooks.clearInput) g_ErrorDisplayHooks.clearInput();
    // 5. The text that error_last reads. Reports come from any thread: two replacing it at once
    // would both release the old record. Its record is made before the lock is taken: a record
    // refused for want of memory is itself reported, which comes back here.
    {
        RValue fresh;
        fresh.InitUndefined();
        fresh.SetString(text);
        RValue old;
        {
            std::lock_guard<std::mutex> guard(s_lastErrorLock);
            std::memcpy(static_cast<void*>(&old), &s_lastErrorText, sizeof(RValue));
            std::memcpy(static_cast<void*>(&s_lastErrorText), &fresh, sizeof(RValue));
        }
        old.Release();
    }
    // 6. The log line.
    if (!g_ErrorSuppress) g_OutputConsole->Output("ERROR!!! :: %s\n", text);
    // 7. What error_occurred reads.
    s_errorOccurred = true;
    // 8. The game ends at the end of this frame. Without a runner to end there is nothing to
    // quit, and later errors are still shown.
    if (abort && g_ErrorDisplayHooks.quitGame) {
        s_quittingAfterError = true;
        g_ErrorDisplayHooks.quitGame();
    }
}
