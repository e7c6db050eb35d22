// Placeholder reports printing to the output console until the error display is in place.
#include "Files/Code/Error.h"

#include "Files/Code/Console.h"

#include <cstdarg>
#include <cstdio>

bool g_ErrorSuppress = false;
bool g_ErrorRaised = false;

void Error_Report(const char* format, ...) {
    if (g_ErrorSuppress) {
        g_ErrorRaised = true;
        return;
    }
    char buffer[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    Error_ReportText(buffer);
}

void Error_ReportText(const char* text) {
    if (g_ErrorSuppress) {
        g_ErrorRaised = true;
        return;
    }
    g_OutputConsole->Output("ERROR!!! :: %s\n", text);
}

int Warning_Report(const char* format, ...) {
    char buffer[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    return g_OutputConsole->Output("Warning! - %s(%d) : %s\n", "<unknown>", 0, buffer);
}
