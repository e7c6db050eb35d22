// The program entry of the runner, its restart loop and the process-wide start-up state.
#pragma once

#include <cstdint>
#include <string>

// Start-up state, written on the main thread.
extern std::string g_CommandLineText; // the process command line as UTF-8; replaced by a relaunch
extern std::string g_GameFileName;    // the data file to load; empty when none is known
extern int g_ExitCode;                // returned by the entry point; game_end may set it
extern bool g_RestartFlag;            // the restart loop repeats while it is set
extern bool g_Running;                // the message loop goes on while it is set
extern bool g_QuitMessageSeen;
extern bool g_HighPriorityWanted; // cleared by -normalprocesspriority
extern std::uint32_t g_MainThreadId;

constexpr std::uint32_t kMainThreadMarker = 0x1337C0DE;

// Runs the whole life of the process and returns its exit code. argv[0] is the program.
int WinMain(int argc, char** argv);

// Builds the UTF-8 command line from the program's arguments: each argument quoted when it
// holds a separator or is empty, joined with spaces.
std::string Runner_BuildCommandLine(int argc, char** argv);

// Platform and library start-up before the data file is read; false ends the program.
bool Runner_EarlyInit();
// Common controls, GDI+, input state, memory manager pools and the shared runner block.
void Runner_InitPlatform();
// The graphics start-up after the window exists.
bool Runner_InitGraphics();
// The load-and-start sequence; returns when the first room has started or a step failed.
void Runner_LoadAndStart();
// Calls every area's registrar in the fixed order (from the header chunk of the data file).
void InitQFLFunctions();

// Moves every file of the folder whose name holds "@" into the folders the name spells
// ("a@b@c.txt" -> "a/b/c.txt"). Read-only, hidden, system files and folders are left alone,
// and so are names that would spell a path out of the folder ("@x", "..@x").
void Runner_UnflattenFileNames(const std::string& folder);

// Main-thread marker.
bool Runner_IsMainThread();
void Runner_CheckMainThread(const char* text);
// Marks the calling thread as the main thread (start-up, and tests that act as it).
void Runner_MarkMainThread();
void Runner_ClearMainThreadMark();

// Pumps the window messages once; only on the main thread.
void Runner_ProcessMessages();
// Stops the audio engine and posts the quit message.
void Runner_PostQuit();

// The system timer period.
void Runner_SetSchedulerResolution(int periodMs);
int Runner_GetSchedulerResolution(); // -1 when none is in force

// Cached paths (runner paths for what scripts see).
std::string Runner_GetExePath();         // the program's full path (system form)
std::string Runner_GetGameDirectory();   // folder of the game file, ending with "\\"
const std::string& Runner_GetSavePath(); // the save-area prefix, ending with "\\"; "" when unknown
// Forgets the cached save-area prefix and game folder (between passes of the restart loop).
void Runner_ResetPathCaches();

float Display_GetFrequency();

int Runner_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The format is converted to UTF-8 first; string arguments are UTF-8 ("%s").
int Runner_WPrintf(const char16_t* format, ...);

void Runner_SetDebugVerbosity(bool flag);
bool Runner_DebugVerbosity();

bool Splash_Exists();
void Splash_DrawFrame(int index);
int Splash_FramesDrawn();
// The letterboxed rectangle (fractions of the window, x0, y0, x1, y1) of an image of aspect
// imageAspect in a window of aspect windowAspect.
void Splash_FitRect(float windowAspect, float imageAspect, float out[4]);
