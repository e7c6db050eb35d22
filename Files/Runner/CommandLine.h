// The runner's command line: tokens, the parameter list and the option settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Option settings set by Runner_ParseCommandLine; read by the Parts that act on them.
struct CommandLineSettings {
    bool codeUnitExecutor = true; // cleared by -oldexec
    std::uint32_t debugOverlayMask = 0;
    std::uint32_t debugOverlayMask2 = 0;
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
    std::string outputFile;      // -output
    std::string debugOutputFile; // -debugoutput
    bool headless = false;
    std::string profileDumpFile;
    int profileDumpInterval = 0;
    bool sleepMarginSet = false; // blocks the ini file's "SleepMargin"
    int sleepMargin = 0;
    bool vertexBufferSet = false; // -multivb or -novb: blocks the ini file's "VertexBufferMethod"
    bool multiVB = true;          // first vertex-buffer setting; -multivb turns it off
    bool noVB = false;            // second vertex-buffer setting; -novb turns it on
    bool manualVSync = false;     // blocks the ini file's "AlternateSyncMethod"
    bool noDirectInput = false;
    bool wallpaper = false;
    int monitorMode = 0; // 0 main monitor, 1 monitor by index, 2 span all monitors
    int monitorIndex = 0;
    bool normalProcessPriority = false;
};

extern CommandLineSettings g_CommandLine;

void Runner_ParseCommandLine(const char* commandLine);
// Reads one token at position into the token buffer, adds it to the parameter list, returns
// the position just after it.
std::size_t Runner_NextToken(std::size_t position, const char* text);

// The parameter list behind parameter_count and parameter_string.
int Runner_ParameterCount();
const char* Runner_ParameterString(int index); // null when out of range
