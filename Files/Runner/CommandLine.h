// The runner's command line: tokens, the parameter list and the option settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/CoreSettings.h"

// Option settings set by Runner_ParseCommandLine; read by the areas that act on them. The few
// that the core layers read are in g_CoreSettings (Files/Code/CoreSettings.h), set by the same parse.
struct CommandLineSettings {
    bool debug = false;
    bool trace = false;
    bool vmTrace = false;
    bool noExtensions = false; // -ext
    bool noErrors = false;
    bool noAudio = false;
    bool inAWindow = false;
    bool crashDumps = false;
    bool fullDump = false;
    bool outputDebugString = false;
    std::string minidumpDir;
    std::string exitGame; // -exit
    std::string dir;
    std::string zdDebugPath;
    bool recordInput = false;
    bool playbackInput = false;
    std::string inputFile; // shared by -record and -playback: the later one wins
    bool steam = false;
    bool networkDebug = false;
    // -debugport N: a debug server on 127.0.0.1 at port N (0: any free port); -1 none.
    int debugPort = -1;
    bool headless = false;
    std::string profileDumpFile;
    int profileDumpInterval = 0; // passed on as given; its meaning is the profiler's
    bool sleepMarginSet = false; // blocks the ini file's "SleepMargin"
    int sleepMargin = 0;
    bool vertexBufferSet = false; // -multivb or -novb: blocks the ini file's "VertexBufferMethod"
    bool multiVB = true;          // first vertex-buffer setting; -multivb turns it off
    bool noVB = false;            // second vertex-buffer setting; -novb turns it on
    bool manualVSync = false;     // blocks the ini file's "AlternateSyncMethod"
    bool noDirectInput = false;
    int monitorMode = 0; // 0 main monitor, 1 monitor by index, 2 span all monitors
    int monitorIndex = 0;
    bool normalProcessPriority = false;

    CommandLineSettings() = default;
    CommandLineSettings(const CommandLineSettings&) = default;
    CommandLineSettings(CommandLineSettings&&) = default;
    CommandLineSettings& operator=(const CommandLineSettings&) = default;
    CommandLineSettings& operator=(CommandLineSettings&&) = default;
    // Safe to run twice on the same object (the texts are emptied, not freed twice).
    ~CommandLineSettings() {
        for (std::string* text : {&minidumpDir, &exitGame, &dir, &zdDebugPath, &inputFile, &profileDumpFile})
            std::string().swap(*text);
    }
};

extern CommandLineSettings g_CommandLine;

// The token buffer: a token is cut to kTokenBufferBytes - 1 bytes (the scan still reads on to
// the separator, so the next token starts in the right place).
constexpr std::size_t kTokenBufferBytes = 4096;

// Prints the banner, resets the per-pass settings and reads every token. Null: banner and
// reset only.
void Runner_ParseCommandLine(const char* commandLine);
// Reads one token at position into the token buffer, adds it to the parameter list, returns
// the position just after it. Nothing but separators left: nothing is added.
std::size_t Runner_NextToken(std::size_t position, const char* text);
// The token that the last Runner_NextToken read.
const char* Runner_CurrentToken();

// The parameter list behind parameter_count and parameter_string. It keeps every token of the
// last parse, beyond 100 too.
int Runner_ParameterCount();
const char* Runner_ParameterString(int index); // null when out of range

// Decimal text to int: leading white space and a sign allowed, digits up to the first other
// character, 0 when there are none; out-of-range values clamp to the int32 range.
int Runner_ParseDecimal(const char* text);
