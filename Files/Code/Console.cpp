// Placeholder consoles writing to standard output until the full console layer is in place.
#include "Files/Code/Console.h"

#include <cstdio>

namespace {
struct StdoutConsole final : tagIConsole {
    int Output(const char* format, ...) override {
        if (!format) return 0;
        va_list ap;
        va_start(ap, format);
        int n = std::vprintf(format, ap);
        va_end(ap);
        std::fflush(stdout);
        return n;
    }
};
struct SilentConsole final : tagIConsole {
    int Output(const char*, ...) override { return 0; }
};
StdoutConsole s_debugConsole, s_outputConsole;
SilentConsole s_startupConsole;
} // namespace

tagIConsole* g_DebugConsole = &s_debugConsole;
tagIConsole* g_OutputConsole = &s_outputConsole;
tagIConsole* g_StartupLogConsole = &s_startupConsole;

int Console_DebugPrintf(const char* format, ...) {
    char buffer[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    return g_DebugConsole->Output("%s", buffer);
}
