// How the platform layer reports: its messages go to the value layer's consoles and error report,
// which sit above it. The platform layer formats the text and hands it over through one hook that
// the value layer defines (Files/Code/PlatformHooks.cpp), so it never includes that layer's headers.
#pragma once

enum class PlatformReport {
    Output, // the output console
    Debug,  // the debug console
    Error,  // the error report (a script error where one can be raised)
};

// Hands a finished text on; answers what the console answers (0 for the error report).
int PlatformHook_Report(PlatformReport where, const char* text);

// Formats with the printf rules (a text longer than a console line is cut) and reports it.
int Platform_Report(PlatformReport where, const char* format, ...) __attribute__((format(printf, 2, 3)));
