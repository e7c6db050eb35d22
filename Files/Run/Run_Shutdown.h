// Shutdown and relaunch: the end of the game, the freeing of every subsystem in order, and the
// decision whether the restart loop runs again with a new command line.
#pragma once

#include <string>

// The game-change request: when the game file is set the frame ends the game and the relaunch
// starts it (nothing in this runner sets it; game_change starts a new process instead).
extern std::string g_GameChangeFile;
extern std::string g_GameChangeReturnFile;
bool Runner_GameChangeRequested();
void Runner_RequestGameChange(const char* game, const char* returnTo);

// While set, objects' dispose methods are not looked up: the registry and scripts they would call
// are being freed.
extern bool g_RunnerShuttingDown;

void Run_GameEnd();
void Runner_ShutdownInput();
void Runner_Shutdown();
void Runner_Relaunch();
void Run_FreePersistentInstances();

// Builds the relaunch command line into out; false (with the reason in out) when it does not fit.
bool Runner_BuildRelaunchCommandLine(const char* game, const char* returnFile, std::string* out);
