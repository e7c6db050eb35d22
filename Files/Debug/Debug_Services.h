// Services of the debugger and profiler that the rest of the runner calls.
#pragma once

#include <cstdint>

struct RValue;
class IBuffer;

void Profiler_BeginFrame();
void Profiler_EndFrame();
void Profiler_BeginStep();
void Profiler_EndStep();
void Profiler_Init(const char* dumpFile, int interval);
std::int64_t Profiler_Push(int kind, int id);
void Profiler_Pop();
void Profiler_SetPaused(bool paused);
void Profiler_DumpAtExit();
void Profiler_Shutdown();

void DebugOverlay_PushTimingBar(std::uint32_t colour, const char* label);
void DebugOverlay_PopTimingBar();
// Drawing over the frame in window pixels: saves the matrices and device states and sets an
// orthographic projection of the window; the end puts them back.
void DebugOverlay_BeginRender();
void DebugOverlay_EndRender();
// The overlay's part in the graphics back end's frame: its frame starts at the end of
// GR_BeginFrame, its menu bar is drawn when the frame finishes, its per-frame timing bars are
// reset at graphics start-up, and its release hook runs when the device objects are released.
void DebugOverlay_Init();
void DebugOverlay_DrawMainMenuBar();
void DebugOverlay_ResetFrameTimers();
void DebugOverlay_Noop();
// The dbg_* built-ins, ref_create and the overlay's input queries.
void Function_DebugOverlay_Register();
// The button calls of the script-built debug views, run by the frame's asynchronous pass.
void DBG_RunPendingCalls();

void Debug_Update();
void Debug_AddMessage(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Debug_FlushLookupCache();
void Debug_ResetWatchTable();
void Debug_EvaluateExpression(RValue* result, IBuffer* buffer);
void Debug_GetHeapUsage(std::int64_t* totalUsed, std::int64_t* freeBytes, std::int64_t* peak);
// Appends console text to the debugger's 32 KB output buffer.
void Debug_AppendOutput(const char* text);
bool Debug_IsConnected();
// Whether console lines are forwarded to the debugger's output buffer. Nothing in this program
// turns forwarding on.
bool Debug_ConsoleForwarding();
// Holds the game inside a running script: true when a step was asked, false when resumed.
bool Debug_RunPausedLoop();
// The debugger's pause flag.
void Debug_SetPaused(bool paused);

// Around a modal dialog: the "Debugger Thread" services the debug server every 16 ms meanwhile.
void Debug_StartThread();
void Debug_StopThread();
// A runtime error while a debugger is connected: the game waits in the paused loop with the
// error's text kept for the debugger. False (nothing done) without a debugger.
bool Debug_HoldForError(const char* text);
// After a restart asked by the debugger: its breakpoints go back in.
void Debug_AfterRestart();

bool Profiler_IsProfiling();
std::int64_t Profiler_FrameOwnTime(); // the profiler's own time in this frame
bool Debug_WaitForDebugger();         // the debugger link asked to wait for a debugger
bool Debug_VariablesChanged();        // the debugger stored values since the last restart
bool Debug_PickModeOn();              // the debugger's instance-pick mode
void Debug_SetPickedInstance(int id); // the selected instance; -1: none
