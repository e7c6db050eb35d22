// Fuzz target of the log window's command line: any line, as typed or pasted, is split into its
// tokens (none empty, together no longer than the line: white space outside quotes goes, the
// quotes stay) and the names that complete its last word are gathered. Running the command is
// left out: it calls built-in functions.
#include "Files/Debug/DebugOverlay.h"
#include "support/FuzzRuntime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test_support::FuzzRuntime_Init();
    const std::string line(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> tokens = DebugOverlay_SplitCommandLine(line);
    std::size_t kept = 0;
    for (const std::string& t : tokens) {
        if (t.empty()) __builtin_trap();
        kept += t.size();
    }
    if (kept > line.size()) __builtin_trap();
    DebugOverlay_BuildCompletions(tokens.empty() ? std::string() : tokens.back());
    return 0;
}
