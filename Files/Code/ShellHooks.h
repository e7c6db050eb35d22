// What the core layers (values, variables, scripts) need from the layers above them: the state of
// the process, the main-thread test, objects by index, one option, the message box, the debugger's
// console forwarding, the log files, the room switch and the data file image.
//
// The core never includes the headers of the shell, the rooms or the planner. It calls these
// hooks instead; their bodies live above (Files/Runner/ShellHooks.cpp), each forwarding to the
// owner of the fact. A new need of the core from above becomes a hook here, never an include.
#pragma once

#include <cstdint>
#include <cstdio>

// Process state.
bool ShellHook_Running();      // the message loop goes on
bool ShellHook_ShuttingDown(); // the subsystems are being freed: dispose methods are not looked up
bool ShellHook_IsMainThread();
// Reports on the debug console when the calling thread is not the main thread.
void ShellHook_CheckMainThread(const char* text);

// Object definitions by index.
bool ShellHook_ObjectExists(int objectIndex);
const char* ShellHook_ObjectName(int objectIndex);
// The name of an asset by its kind (the reference type's low bits) and index; null for none.
const char* ShellHook_AssetName(int assetKind, int index);

// The game option: a bound method's caller self becomes other.
bool ShellHook_MethodCallerIsOther();

// A message to the user (a dialog on a desktop, standard error when headless).
void ShellHook_MessageBox(const char* text);

// Console output: whether a connected debugger takes the console's lines, and handing one over.
bool ShellHook_DebuggerTakesConsole();
void ShellHook_DebuggerOutput(const char* text);
// Opens a console's log file for appending by its UTF-8 path; null when it cannot be opened.
std::FILE* ShellHook_OpenLogFile(const char* path);

// The room switch: game_end is pending, so start-up code stops running.
bool ShellHook_GameEndPending();

// The debugger link asks the program to wait for a debugger; start-up then holds, servicing the
// link once per poll, while no debugger is connected or the link still asks to wait.
bool ShellHook_DebuggerAsksToWait();
bool ShellHook_DebuggerAwaited();
void ShellHook_DebuggerPoll();

// The data file image in play: its first byte (null when none is loaded), a bounds-checked address
// (null when length bytes from offset leave the image), and a name string at an offset (null when
// outside the image).
const std::uint8_t* ShellHook_DataFileBase();
const std::uint8_t* ShellHook_DataFileAt(std::uint32_t offset, std::uint32_t length);
const char* ShellHook_DataFileString(std::uint32_t offset);
