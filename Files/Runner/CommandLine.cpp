/*
 * Splits the command line into tokens and turns the known options into settings.
 * Runner_ParseCommandLine resets part of the settings, then takes one token at a time from
 * Runner_NextToken and compares it with each option name; options with a value pull further tokens
 * through CommandLine_Argument, which moves the same position on. Each token passes through one
 * static buffer and is also appended to the parameter list that the index functions read. Options
 * act as they are met, so where two touch the same setting their order matters. The static state
 * has no locking.
 */
#include "Files/Runner/CommandLine.h"

#include "Files/Code/Console.h"
#include "Files/Code/GCScheduler.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Option/Options.h"
#include "Files/Run/FrameTiming.h"
#include "Files/Run/Run_Frame.h"
#include "Win32/QuillfenM.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {
// Overwritten by each call of Runner_NextToken. Runner_CurrentToken returns this buffer itself, so
// a caller that needs the text for longer must copy it.
char s_tokenBuffer[kTokenBufferBytes];
std::vector<std::string> s_parameters;

// Reads the next token as an option argument: the empty text at the end of the line.
std::string CommandLine_Argument(std::size_t& pos, const char* text) {
    // Takes whatever token comes next, even one that looks like an option: in "-game -debug" the
    // file name becomes "-debug". The value also lands in the parameter list.
    pos = Runner_NextToken(pos, text);
    return s_tokenBuffer;
}

} // namespace

int Runner_ParseDecimal(const char* text) {
    if (!text) return 0;
    errno = 0;
    char* end = nullptr;
    // Reads leading digits and ignores the rest: "12ms" gives 12 and "abc" gives 0. The wide type
    // leaves room to clamp, so 3000000000 gives INT_MAX instead of wrapping.
    const long long v = std::strtoll(text, &end, 10);
    if (end == text) return 0;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Returns the position just after the token. Space and all lower byte values separate tokens.
std::size_t Runner_NextToken(std::size_t position, const char* text) {
    s_tokenBuffer[0] = 0;
    if (!text) return position;
    std::size_t pos = position;
    while (text[pos] && static_cast<unsigned char>(text[pos]) <= 0x20) ++pos;
    // At the end of the text the buffer stays empty and nothing is added to the parameters.
    if (!text[pos]) return pos;
    std::size_t length = 0;
    bool quoted = false;
    for (; text[pos]; ++pos) {
        const auto c = static_cast<unsigned char>(text[pos]);
        // Quotes are dropped and only switch whether blanks separate, also in mid-token: a"b c"d
        // gives "ab cd". An empty pair gives an empty token, which still counts as a parameter.
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && c <= 0x20) break;
        // Bytes past the buffer are read and dropped: the token is cut, never overrun.
        if (length + 1 < kTokenBufferBytes) s_tokenBuffer[length++] = static_cast<char>(c);
    }
    s_tokenBuffer[length] = 0;
    s_parameters.emplace_back(s_tokenBuffer, length);
    return pos;
}

const char* Runner_CurrentToken() {
    return s_tokenBuffer;
}

int Runner_ParameterCount() {
    return static_cast<int>(s_parameters.size());
}

const char* Runner_ParameterString(int index) {
    if (index < 0 || index >= static_cast<int>(s_parameters.size())) return nullptr;
    // The pointer belongs to the list and holds only until the next token is added or the list is
    // cleared.
    return s_parameters[static_cast<std::size_t>(index)].c_str();
}

void Runner_ParseCommandLine(const char* commandLine) {
    g_OutputConsole->Output("\n***************************************\n *     Quillfen v%d.%d.%d.%d    *\n"
                            "***************************************\n",
                            QF_VERSION_MAJOR, QF_VERSION_MINOR, QF_VERSION_PATCH, QF_VERSION_BUILD);
    CommandLineSettings& s = g_CommandLine;
    CoreSettings& core = g_CoreSettings;
    // Only the settings in this block return to their defaults; others, such as trace, headless or
    // crashDumps, keep the value of an earlier call.
    core.codeUnitExecutor = true;
    g_DebugOverlay.openMask = 0; // the open mask only: the collapsed one keeps an earlier pass's
    s.debug = false;
    s.debugPort = -1;
    s.noExtensions = false;
    s.recordInput = false;
    s.playbackInput = false;
    s.noAudio = false;
    s.inAWindow = false;
    // A null line still gets the resets above but leaves the earlier parameter list alone, since
    // the clearing comes after this test.
    if (!commandLine) return;
    s_parameters.clear();

    std::size_t pos = 0;
    while (commandLine[pos]) {
        pos = Runner_NextToken(pos, commandLine);
        // Copied because reading an option's argument overwrites the buffer while the comparisons
        // still use this token.
        const std::string token = s_tokenBuffer;
        auto is = [&token](const char* name) { return token == name; };
        if (is("-debug")) {
            // Takes effect only while no game file is named, so it must come before -game: after
            // "-game x" it does nothing.
            if (g_GameFileName.empty()) {
                s.debug = true;
                g_DebugOverlay.openMask = g_DebugOverlay.minimisedMask = 0x40000002u;
            }
        } else if (is("-trace")) {
            s.trace = true;
            core.trace = true;
        } else if (is("-vmtrace")) {
            s.vmTrace = true;
        } else if (is("-ext")) {
            s.noExtensions = true;
        } else if (is("-noerrors")) {
            s.noErrors = true;
            g_Options.errorDialogs = false;
        } else if (is("-oldexec")) {
            core.codeUnitExecutor = false;
        } else if (is("-noaudio")) {
            s.noAudio = true;
        } else if (is("-inawindow")) {
            s.inAWindow = true;
        } else if (is("-minidump")) {
            // The dump options set the same two fields, so the last one given decides the kind of
            // dump; -headless counts here too.
            s.crashDumps = true;
            s.fullDump = false;
        } else if (is("-fullminidump")) {
            s.crashDumps = true;
            s.fullDump = true;
        } else if (is("-outputdebugstring")) {
            s.outputDebugString = true;
            g_ConsoleOutputDebugString = true;
        } else if (is("-minidumpdir")) {
            s.minidumpDir = CommandLine_Argument(pos, commandLine);
        } else if (is("-game")) {
            g_GameFileName = CommandLine_Argument(pos, commandLine);
        } else if (is("-exit")) {
            s.exitGame = CommandLine_Argument(pos, commandLine);
        } else if (is("-dir")) {
            s.dir = CommandLine_Argument(pos, commandLine);
        } else if (is("-zddebugpath")) {
            s.zdDebugPath = CommandLine_Argument(pos, commandLine);
        } else if (is("-record")) {
            s.recordInput = true;
            s.inputFile = CommandLine_Argument(pos, commandLine);
        } else if (is("-steam")) {
            s.steam = true;
        } else if (is("-software") || is("-intel") || is("-vanillaGFX") || is("-compresstextures") || is("-runTest")) {
            // accepted; no effect
        } else if (is("-audiodebug")) {
            // Adds to the mask, whereas -debug assigns it. "-debug -audiodebug" ends with
            // 0x40000012, while the opposite order leaves only the bits of -debug.
            g_DebugOverlay.openMask |= 0x40000010u; // the audio view added to the open mask
        } else if (is("-debugport")) {
            s.debugPort = Runner_ParseDecimal(CommandLine_Argument(pos, commandLine).c_str());
            // Out-of-range ports fall back to -1, the value set at the start: 70000 becomes -1.
            // Text without digits parses as 0 and stays 0.
            if (s.debugPort < 0 || s.debugPort > 65535) s.debugPort = -1;
        } else if (is("-networkdebug")) {
            s.networkDebug = true;
        } else if (is("-playback")) {
            s.playbackInput = true;
            s.inputFile = CommandLine_Argument(pos, commandLine);
        } else if (is("-output")) {
            core.outputFile = CommandLine_Argument(pos, commandLine);
        } else if (is("-debugoutput")) {
            core.debugOutputFile = CommandLine_Argument(pos, commandLine);
            Console_EnableStartupLog();
        } else if (is("-headless")) {
            s.headless = true;
            s.crashDumps = true; // a normal dump
            s.fullDump = false;
            g_GCSettings.headless = true; // collection off, no forced full collections
            g_GCSettings.collectionActive = false;
        } else if (is("-profiledump")) {
            s.profileDumpFile = CommandLine_Argument(pos, commandLine);
            // Two arguments are taken in a row, the file and then the interval. If the line ends
            // after the file, the interval is 0.
            s.profileDumpInterval = Runner_ParseDecimal(CommandLine_Argument(pos, commandLine).c_str());
        } else if (is("-sleepmargin")) {
            s.sleepMargin = Runner_ParseDecimal(CommandLine_Argument(pos, commandLine).c_str());
            // Records that a margin was given, which the number alone cannot show when it is 0.
            s.sleepMarginSet = true;
            g_SleepMargin = s.sleepMargin;
        } else if (is("-multivb")) {
            s.multiVB = false;
            s.vertexBufferSet = true;
        } else if (is("-novb")) {
            s.noVB = true;
            s.vertexBufferSet = true;
        } else if (is("-manualvsync")) {
            s.manualVSync = true;
        } else if (is("-nodirectinput")) {
            s.noDirectInput = true;
        } else if (is("-wallpaper")) {
            core.wallpaper = true;
            g_RunWallpaperMode = true;
        } else if (is("-monitor")) {
            const std::string arg = CommandLine_Argument(pos, commandLine);
            if (arg == "span") {
                s.monitorMode = 2;
            } else if (arg == "main") {
                s.monitorMode = 0;
            } else {
                // Any other word is taken as a monitor number: "2" selects mode 1 with index 2. A
                // missing or non-numeric argument gives index 0.
                s.monitorMode = 1;
                s.monitorIndex = Runner_ParseDecimal(arg.c_str());
            }
        } else if (is("-normalprocesspriority")) {
            s.normalProcessPriority = true;
        }
        // Anything else (the program path, unknown options, stray arguments) is skipped.
    }
}
