// The remote debugger link: the debug server (our server socket in debugger mode, on loopback
// only), the per-frame poll, the paused loop, the breakpoint table, and the queues that the
// status request drains (messages, console output, frame-rate samples). Then the protocol: the
// packets a logged-in debugger sends and the writers of the game's state into the replies.
#pragma once

#include "Files/Debug/Debug_Services.h"
#include "Files/Debug/Debug_Wire.h"

#include <cstdint>
#include <string>
#include <vector>

class zdServer;
class zdSocket;
class CInstance;
class ZDObjectBase;
struct RValue;

struct DebugMessage {
    int kind = 0; // 1 output and dialogs, 2 game flow, 4 graphics resources
    std::string text;
};

struct DebugBreakpoint {
    std::uint32_t savedWord = 0;
    std::uintptr_t address = kFree;
    std::vector<std::uint8_t> condition; // empty: unconditional
    static constexpr std::uintptr_t kFree = 0xFFFFFFFFu;
};

constexpr int kDebugBreakpoints = 256;
constexpr int kDebugMessageLimit = 4096;
constexpr std::uint32_t kDebugBreakWord = 0xFFFF0000u;

struct DebugLinkState {
    zdServer* server = nullptr;
    int port = 0;
    bool connected = false, paused = false, quitRequested = false;
    int stepKind = -1;
    // A step asked while no script runs: the game runs one frame and stops again.
    bool frameStep = false;
    bool inPausedLoop = false;
    int stepLine = -1, stepDepth = 0;
    const void* stepCode = nullptr;
    const void* stepSelf = nullptr;
    int selectedInstance = -1;
    std::int64_t lastPollTime = 0;
    int instructionCounter = 0;
    bool ping = false;
    std::string pingAddress;
    int pingPort = 0, pingSocket = -1;
    std::int64_t lastPingTime = 0;
    std::vector<float> samples;
    std::vector<DebugMessage> messages;
    bool messagesOverflow = false;
    bool outputMade = false;
    std::string output;
    bool consoleForwarding = false;
    std::string pendingError;
    bool restart = false;
    bool frameRateLimit = true;
    // Asked by a debugger that wants the game held before its first room until it connects;
    // nothing in this program asks it.
    bool waitForDebugger = false;
    // The debugger stored a value into the game since the last restart.
    bool variablesChanged = false;
    // While on, the frame driver's pick takes the instance under the mouse once, when the mode
    // comes on; the picked id becomes the selected instance. Nothing in this program's protocol
    // switches it on.
    bool pickMode = false;
    // The arrays whose changes the debugger watches (payload addresses); emptied at start-up and
    // filled by no request of this program's protocol.
    std::vector<std::uintptr_t> watchTable;
    // Self and other of watches evaluated while no script runs: made at the first such watch and
    // kept (a root of the collector) until the link is reset.
    CInstance* watchPlaceholder = nullptr;
    DebugBreakpoint breakpoints[kDebugBreakpoints];
};
extern DebugLinkState g_DebugLink;

// ---- The server (Debug_Link.cpp)
// Opens the debug server on 127.0.0.1 (never another interface) at the port, 0 for any free one;
// the port taken, or -1 when it cannot listen.
int Debug_StartServer(int port);
void Debug_StopServer();
void Debug_SetConnected(bool on);
void Debug_InitBreakpoints();
void Debug_Noop();
void DebuggerDestroyIPSocket();
// Called by the debug server for a client: logged in, one received block, gone.
void Debug_ClientLoggedIn();
void Debug_ClientDisconnected();
// The state of every link value as at start (tests, a new runner).
void Debug_ResetLink();

// ---- Breakpoints (Debug_Link.cpp). Addresses are accepted only when they are aligned code words
// inside a registered code region or the first word of an instruction of a live block of byte
// code; any other address is refused with one log line.
void Debug_RegisterCodeRegion(const void* start, std::size_t bytes);
void Debug_UnregisterCodeRegion(const void* start);
bool Debug_IsCodeWord(std::uintptr_t address);
bool Debug_AddBreakpoint(std::uintptr_t address, const std::uint8_t* condition, std::uint32_t length);
void Debug_RemoveBreakpoint(std::uintptr_t address);
void Debug_ClearBreakpoints();
void Debug_RemoveBreakpoints();
void Debug_InstallBreakpoints();
// ---- Line steps (Debug_Link.cpp). A step starts where the running byte code stands (its code,
// line, self and call depth; line -1 in code without lines; nothing when no byte code runs) and
// ends at the first instruction that the step's kind stops at: into at any other line, over at
// another line no deeper than the start, out in other code or self no deeper than the start.
class VMBuffer;
struct VMContext;
// The source line of a code offset of a block (-1 when the block has no line table or text).
int Debug_LineAt(const VMBuffer* buffer, std::uint32_t offset);
void Debug_BeginStep(int kind);
// Whether the step ends at the context's instruction about to run (clearing the step kind then).
bool Debug_StepEnds(const VMContext& context);

// The script machine's break instruction at address: conditions, the pause, the paused loop.
// Returns the saved code word that the machine runs in its place.
std::uint32_t Debug_HandleBreak(std::uintptr_t address);

// ---- Packets (Debug_Packets.cpp). `send` receives each whole reply.
using DebugSend = void (*)(void* target, const std::uint8_t* data, std::size_t n);
void ProcessDebugPacket(DebugSend send, void* target, const std::uint8_t* data, std::size_t length);
// One read request into the reply; false when the request was too short (nothing more is read).
bool Debug_ReadCommand(std::uint32_t command, DbgWriter& reply, DbgReader& request);

// A code block of a watch or a breakpoint condition as the debugger sends it, read and patched:
// the variable slots, function ids and pushes of the expression's own strings written into the
// code. Not evaluable when a name has no slot or function, or a patch falls outside the code.
struct DebugCodeBlock {
    std::vector<std::uint8_t> code;
    std::vector<std::string> strings;
    bool evaluable = true;
};
// Reads one block (false when the request is cut short or its counts exceed it); a condition's
// function ids go 4 bytes further into the code than a watch's.
bool Debug_ReadCodeBlock(DbgReader& in, bool condition, DebugCodeBlock& block);
// Runs a block's code in the interpreter; false, with the text "Unable to evaluate" as the
// result, when it cannot be evaluated.
bool Debug_EvaluateCode(const DebugCodeBlock& block, RValue* result);
// A breakpoint condition as stored in the breakpoint table (a code block without a watch id).
bool Debug_EvaluateCondition(const std::uint8_t* code, std::size_t length, RValue* result);

// ---- State (Debug_State.cpp)
// The first live instance of the room in play whose shape holds the room point, or -1.
int Debug_InstanceAtPoint(int x, int y);
void Debug_WriteValue(DbgWriter& out, const RValue& value);
void Debug_WriteInstance(DbgWriter& out, CInstance* instance);
void Debug_WriteStructVariables(DbgWriter& out, ZDObjectBase* object, bool enabled);
void Debug_WriteVariables(DbgWriter& out, ZDObjectBase* instance, bool enabled);
void Debug_WriteGlobals(DbgWriter& out, bool enabled);
void Debug_WriteDsCounts(DbgWriter& out);
void Debug_WriteInstanceList(DbgWriter& out, bool enabled);
void Debug_WriteTextureList(DbgWriter& out, bool enabled);
// One image of the images request: a texture (isTexture) or a surface's colour texture, read back
// whole as 8-bit RGBA; s32 -1 alone when there is no device, no such image or another format.
void Debug_WriteImage(DbgWriter& out, std::int32_t id, bool isTexture);
// The flex-panel node's struct, or unset when the index names no node (the UI layers' flex nodes
// answer it; declared here so that the debugger reaches them without their headers).
void FlexNode_GetStructForDebugger(int id, RValue& out);
// The locals object's entries (slot, value); the call stack below the current byte-code frame:
// the current call's arguments, then a record per calling frame, the nearest first.
void Debug_WriteLocals(DbgWriter& out, ZDObjectBase* locals, bool enabled);
void Debug_WriteCallStack(DbgWriter& out, bool enabled);
// Window size and count: start < 0 shows all of a structure of at most 50, else up to 50 from start.
int Debug_WriteWindow(DbgWriter& out, int size, int* start);
// Kind 0 list .. 5 grid; u32 0xFFFFFFFF for no such structure.
void Debug_WriteDataStructure(DbgWriter& out, std::uint32_t kind, std::uint32_t id, int start);
bool Debug_EditDataStructure(std::uint32_t kind, std::uint32_t id, std::uint32_t index, std::uint32_t row,
                             const RValue& value);
void Debug_WritePausedState(DbgWriter& out, std::int32_t flags);
void Debug_WriteRunningState(DbgWriter& out, std::int32_t flags);
// A live script object at a handle the debugger sent back, or null.
ZDObjectBase* Debug_FindObject(std::uint64_t handle);
// The boundary of named globals: 100000 + the global name table's size, set with the game data.
extern int g_DebugNamedGlobalsBoundary;
