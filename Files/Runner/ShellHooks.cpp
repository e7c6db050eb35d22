// The core layers' hooks into the shell, the rooms and the objects: each forwards to the owner.
#include "Files/Code/ShellHooks.h"

#include "Files/Debug/Debug_Services.h"
#include "Files/Function/Function_Services.h"
#include "Files/IO/LoadSave.h"
#include "Files/Object/Object_Services.h"
#include "Files/Option/Options.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Shutdown.h"
#include "Files/Runner/DataFileImage.h"
#include "Win32/QuillfenM.h"

// Answers questions about the run, objects, debugger and data file with single-expression bodies
// that keep no state here, so a result holds only for the moment of the call and should be asked
// for again rather than stored.
bool ShellHook_Running() {
    return g_Running;
}
bool ShellHook_ShuttingDown() {
    return g_RunnerShuttingDown;
}
bool ShellHook_IsMainThread() {
    return Runner_IsMainThread();
}
void ShellHook_CheckMainThread(const char* text) {
    Runner_CheckMainThread(text);
}

bool ShellHook_ObjectExists(int objectIndex) {
    return Object_Exists(objectIndex);
}
const char* ShellHook_ObjectName(int objectIndex) {
    return Object_GetName(objectIndex);
}

// The kind comes first here but second in Asset_GetName; both are ints, so a mix-up would still
// compile.
const char* ShellHook_AssetName(int assetKind, int index) {
    return Asset_GetName(index, assetKind);
}

bool ShellHook_MethodCallerIsOther() {
    return g_Options.methodCallerIsOther;
}

void ShellHook_MessageBox(const char* text) {
    Platform_MessageBox(text);
}

bool ShellHook_DebuggerTakesConsole() {
    // Forwarding is tested first, so the connection is queried only when forwarding is on.
    return Debug_ConsoleForwarding() && Debug_IsConnected();
}
void ShellHook_DebuggerOutput(const char* text) {
    Debug_AppendOutput(text);
}
std::FILE* ShellHook_OpenLogFile(const char* path) {
    // Mode "a+" keeps an existing log and puts each write at its end.
    return LoadSave_OpenFile(path, "a+");
}

bool ShellHook_GameEndPending() {
    return g_PendingRoom == kRoomEndGame;
}

bool ShellHook_DebuggerAsksToWait() {
    return Debug_WaitForDebugger();
}
// False only once a debugger is connected and no wait is asked for.
bool ShellHook_DebuggerAwaited() {
    return Debug_WaitForDebugger() || !Debug_IsConnected();
}
void ShellHook_DebuggerPoll() {
    Debug_Update();
}

const std::uint8_t* ShellHook_DataFileBase() {
    return g_DataFile.base;
}
// TXTR_Load takes a null from DataFile_At as a range outside the data file, so test the result
// before reading.
const std::uint8_t* ShellHook_DataFileAt(std::uint32_t offset, std::uint32_t length) {
    return DataFile_At(offset, length);
}
const char* ShellHook_DataFileString(std::uint32_t offset) {
    return DataFile_String(offset);
}
