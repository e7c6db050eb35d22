// The command-line settings that the core layers act on. The shell's command-line parser writes
// them at start-up (Runner_ParseCommandLine); the core only reads them, so it never needs the
// shell's headers. Every other setting stays in the shell's own record (CommandLineSettings).
#pragma once

#include <string>

struct CoreSettings {
    bool codeUnitExecutor = true; // cleared by -oldexec: event code does not run
    bool wallpaper = false;       // -wallpaper: the live-wallpaper mode
    bool trace = false;           // -trace or the options' Trace: each run of byte code is logged
    std::string outputFile;       // -output: the output console also appends to this file
    std::string debugOutputFile;  // -debugoutput: the debug console also appends to this file
};

extern CoreSettings g_CoreSettings;
