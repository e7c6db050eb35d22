// The program entry of the runner and the process-wide start-up state.
#pragma once

#include <cstdint>
#include <string>

// Start-up state, written on the main thread.
extern std::string g_GameFileName; // the data file to load; empty when none is known
extern int g_ExitCode;             // returned by the entry point; game_end may set it
extern bool g_RestartFlag;         // the restart loop repeats while it is set
extern bool g_Running;             // the message loop goes on while it is set
extern bool g_QuitMessageSeen;

// Runs the restart loop and returns the process exit code.
int WinMain(int argc, char** argv);

bool Runner_IsMainThread();
void Runner_CheckMainThread(const char* text);
void Runner_ProcessMessages();
