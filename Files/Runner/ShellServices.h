// Runner services that start-up and shutdown call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

union SDL_Event;

// Frame driver: one frame; the frames per second of the main frame timer.
int Run_Frame();
// Room switching: starts the first room (sets the running flag).
void Run_Start();

// Shutdown and relaunch.
void Run_GameEnd();
void Runner_ShutdownInput();
void Runner_Shutdown();
// Decides the next pass: -exit or a game-change request set the restart flag and a new
// command line.
void Runner_Relaunch();
// Inherits or creates the shared runner block.
void Runner_OpenSharedBlock();
// The game-change request (game to start, game to return to); empty when none.
void Runner_RequestGameChange(const char* game, const char* returnTo);

// Crash reports: the fatal-signal handler, which writes "<uuid>.dmp" (a text report) into the dump
// folder and ends the process with exit code 1.
void Crash_InstallHandlers(bool fullDump, const char* dumpFolder);
// The folder of the reports: the given one, else the save folder ("" while it is not known).
std::string Crash_ReportFolder(const char* dumpFolder);
// Called once the save folder is known: reports go there unless a folder was given.
void Crash_SaveFolderKnown();
// Says on the console, and in a message box when asked, which reports of earlier runs are in the
// folder, and marks them offered ("<name>.seen"); returns their paths.
std::vector<std::string> Crash_OfferEarlierReports(const std::string& folder, bool showBox);

// The error form's text: the error below a rule, tabs as seven spaces, every line end (CR, LF or a
// pair of them) as CR LF.
std::string ErrorForm_LayoutText(const char* text);

// The game window.
bool Window_Create(int clientWidth, int clientHeight);
void* Window_GetHandle();
void Window_Focus();
// A system event from the message pump, handed to the window procedure.
void Window_HandleSystemEvent(const SDL_Event& event);
void WindowViews_Reset();

// Wallpaper mode.
bool Wallpaper_TimerMode();
void Wallpaper_WaitForFrame();
void Wallpaper_ArmFrameTimer();
void Wallpaper_StartNetwork();
void Function_Wallpaper_Register();
// The wallpaper's network manager, once a frame in wallpaper mode.
void Wallpaper_NetworkStep();
// Closes the wallpaper's link and frees its configuration and subscriptions (shutdown).
void Wallpaper_FreeLink();

// Job manager: created and initialised at start-up (its workers start with the first job).
void JobManager_CreateAndInit();
// The error display's runner services (errors-are-fatal option, input reset, quit after an error).
void ErrorForm_CreateData();
// The temporary folder of this run (made at start-up, deleted with its contents at shutdown) and
// the game's cache folder (made on first use, kept): runner paths ending in "\", or null when
// the folder could not be made (the cache also needs the data file's project name).
void Runner_CreateTempDirectory();
const char* Runner_GetTempDirectory();
const char* Runner_GetCacheDirectory();
void Runner_DeleteTempDirectory();
// Forgets the project name of this pass (shutdown).
void Runner_ResetProjectName();
// Per-run instance lists of the frame step.
void Run_ClearInstanceLists();
