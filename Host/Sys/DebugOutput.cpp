/*
 * Writes the text to stderr and flushes it, ignoring null.
 */
#include "Host/Sys/DebugOutput.h"

#include <cstdio>

namespace Host {
void OutputDebugText(const char* text) {
    if (!text) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}
} // namespace Host
