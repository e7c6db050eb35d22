#include "Platform/Report.h"

#include <cstdarg>
#include <cstdio>

namespace {
// A console line: the consoles cut longer ones too.
constexpr int kReportBytes = 4096;
} // namespace

int Platform_Report(PlatformReport where, const char* format, ...) {
    char text[kReportBytes];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return 0;
    return PlatformHook_Report(where, text);
}
