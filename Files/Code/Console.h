// Console objects: every diagnostic line of the runner goes through one of these.
#pragma once

#include <cstdarg>

struct tagIConsole {
    virtual ~tagIConsole() = default;
    virtual bool IsOpen() { return true; }
    virtual int Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// The three process-wide consoles.
extern tagIConsole* g_DebugConsole;      // most diagnostics; also the -debugoutput file
extern tagIConsole* g_OutputConsole;     // lines a game developer reads; also the -output file
extern tagIConsole* g_StartupLogConsole; // silent unless -debugoutput is given

// Formats into 1,024 bytes and writes the result to the debug console as text.
int Console_DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
