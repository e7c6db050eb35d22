// The system debugger output channel. Linux has none, so the text goes to standard error.
#pragma once

namespace Host {
void OutputDebugText(const char* text);
} // namespace Host
