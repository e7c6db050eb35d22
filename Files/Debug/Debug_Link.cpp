// The debugger link: the debug server, its poll and paused loop, the queues that the status
// request drains, and the breakpoint table.
#include "Files/Debug/Debug_Link.h"

#include "Files/Code/Interpreter.h"

#include "Files/Code/Console.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Debug/DebugOverlay.h"
#include "Files/Debug/Debug_Symbols.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Object/Instance.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/IO/IO_Main.h"
#include "Host/Video/Window.h"
#include "Files/Networking/Net_Socket.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Clock.h"
#include "Win32/QuillfenM.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <chrono>
#include <map>
#include <mutex>
#include <pthread.h>
#include <thread>

// Connects a remote debugger to the running game: a poll lets the server's packets act, a loop
// keeps answering them while the game is held, and a table swaps code words for a break word.
// Everything meets in g_DebugLink: packets handled during a poll change the pause, the step and
// the table, and the paused loop and the interpreter's hooks act on that afterwards. Debug_Update
// takes the break words out before it polls and puts them back after. A hit runs through
// Debug_HandleBreak, which may enter the paused loop and then hands back the saved word to
// execute.
DebugLinkState g_DebugLink;

namespace {

// Code regions the script machine has loaded: start -> length in bytes.
std::map<std::uintptr_t, std::size_t>& CodeRegions() {
    // Ordered by start address, which Debug_IsCodeWord needs to find the nearest region at or
    // below an address.
    static std::map<std::uintptr_t, std::size_t> regions;
    return regions;
}

void Say(const char* text) {
    if (g_OutputConsole) g_OutputConsole->Output("%s", text);
}

std::uint32_t ReadWord(std::uintptr_t address) {
    return *reinterpret_cast<const std::uint32_t*>(address);
}
void WriteWord(std::uintptr_t address, std::uint32_t word) {
    *reinterpret_cast<std::uint32_t*>(address) = word;
}

// Sets both flags together for a hold between frames. Debug_RunPausedLoop sets paused alone,
// because it holds the game by not returning.
void SetHold(bool on) {
    g_DebugLink.paused = on;
    g_RunDebuggerHoldsGame = on;
}

// While paused: a left press selects the first live instance under the mouse.
void PickOnPress() {
    // Keeps the button's state between calls, so that a button held down through many rounds of
    // the paused loop picks once. A press where no instance lies stores -1 and so clears the
    // selection.
    static bool wasDown = false;
    const bool down = IO_ButtonDown(1, 0);
    if (down == wasDown) return;
    wasDown = down;
    if (!down) return;
    int x = 0, y = 0;
    Window_ToRoomCoords(Window_GetMouseX(), Window_GetMouseY(), &x, &y, true);
    g_DebugLink.selectedInstance = Debug_InstanceAtPoint(x, y);
}

// Leaves stepKind alone, since Debug_BeginStep sets the kind before it calls this. Line -1 also
// stands for code without lines, which the callers of the paused loop test for.
void ClearStepLocation() {
    DebugLinkState& d = g_DebugLink;
    d.stepLine = -1;
    d.stepCode = nullptr;
    d.stepSelf = nullptr;
    d.stepDepth = 0;
}

} // namespace

void Debug_ResetLink() {
    // Must come first: the assignment of a fresh state below would lose the server pointer. The
    // placeholder is let go before that for the same reason.
    Debug_StopServer();
    CodeRegions().clear();
    if (CInstance* placeholder = g_DebugLink.watchPlaceholder) {
        // Under a collector that manages instances the link only holds a pin, so unpinning is
        // enough; otherwise the link owns the object and deletes it.
        if (GC_ManagesInstances())
            GC_UnpinObject(placeholder);
        else
            delete placeholder;
    }
    g_DebugLink = DebugLinkState{};
    g_RunDebuggerHoldsGame = false;
}

// ---------------------------------------------------------------------------------------------
// The server

namespace {
// The interpreter's side of the link: its debugger loop runs while a server exists.
bool InterpreterLinked() {
    // The hooks stay installed after the server stops; this answer then turns false.
    return g_DebugLink.server != nullptr;
}
void InterpreterPoll() {
    // Debug_Update and the paused loop stamp the same time, so this poll comes into play when a
    // script has run for more than half a second without either.
    if (Platform_TimeMicros() - g_DebugLink.lastPollTime > 500000) {
        g_DebugLink.lastPollTime = Platform_TimeMicros();
        Debug_Update();
    }
}
// A block's code is going away: its breakpoints go with it (there is no word to put back).
void InterpreterCodeReleased(const void* start, std::size_t bytes) {
    // The end is exclusive: a block at 0x1000 of 0x20 bytes takes a breakpoint at 0x101C with it
    // but not one at 0x1020. Free entries are tested apart, because their marker is a number that
    // could fall inside a range.
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(start);
    for (DebugBreakpoint& b : g_DebugLink.breakpoints)
        if (b.address != DebugBreakpoint::kFree && b.address >= at && b.address < at + bytes) b = DebugBreakpoint{};
}
// False inside the paused loop, so that code run there, such as a watch, does not ask for a second
// pause within the first.
bool InterpreterPauseRequested() {
    return g_DebugLink.paused && !g_DebugLink.inPausedLoop;
}
const VMDebugHooks kInterpreterHooks = {InterpreterLinked,       InterpreterPoll,           Debug_HandleBreak,
                                        InterpreterCodeReleased, InterpreterPauseRequested, Debug_StepEnds};
} // namespace

int Debug_StartServer(int port) {
    DebugLinkState& d = g_DebugLink;
    // Done even when listening then fails, which is harmless to the interpreter's loop as
    // InterpreterLinked still answers false. A call while a server runs ignores the port asked for
    // and returns the one in use.
    VM_SetDebugHooks(&kInterpreterHooks);
    if (d.server) return d.port;
    auto* server = new zdServer(false);
    // One debugger at a time: a second client is refused.
    const int taken = server->StartDebugger(port, 1);
    if (taken < 0) {
        delete server;
        return -1;
    }
    d.server = server;
    d.port = taken;
    if (g_OutputConsole) g_OutputConsole->Output("Debug server listening on 127.0.0.1:%d\n", taken);
    return taken;
}

void Debug_StopServer() {
    DebugLinkState& d = g_DebugLink;
    if (!d.server) return;
    std::lock_guard<std::recursive_mutex> lock(Socket_Mutex());
    if (d.server->set)
        for (int i = d.server->set->Count() - 1; i >= 0; --i) {
            // Counts down because Remove shortens the set: the indices still to visit keep their
            // sockets. The server's main socket is passed over, so this loop deletes the other
            // ones only.
            zdSocket* s = d.server->set->Get(i);
            if (s == d.server->main) continue;
            d.server->set->Remove(s);
            delete s;
        }
    delete d.server;
    d.server = nullptr;
    d.port = 0;
    // A debugger still connected goes with the server: its breakpoints, its pause, its settings.
    if (d.connected) {
        Debug_ClearBreakpoints();
        Profiler_SetPaused(false);
        SetHold(false);
        d.connected = false;
        d.frameRateLimit = true;
        g_RunFramePacing = true;
        Profiler_SetEnabled(false);
    }
}

void Debug_Noop() {}

void Debug_InitBreakpoints() {
    for (DebugBreakpoint& b : g_DebugLink.breakpoints) b = DebugBreakpoint{};
    g_DebugLink.instructionCounter = 0;
}

bool Debug_IsConnected() {
    return g_DebugLink.connected;
}

bool Debug_WaitForDebugger() {
    return g_DebugLink.waitForDebugger;
}

bool Debug_VariablesChanged() {
    return g_DebugLink.variablesChanged;
}

// The interpreter keeps no variable lookups from run to run, so a restart after the debugger's
// stores only forgets that they were made.
void Debug_FlushLookupCache() {
    g_DebugLink.variablesChanged = false;
}

void Debug_ResetWatchTable() {
    g_DebugLink.watchTable.clear();
}

bool Debug_PickModeOn() {
    return g_DebugLink.pickMode;
}

void Debug_SetPickedInstance(int id) {
    g_DebugLink.selectedInstance = id;
}

bool Debug_ConsoleForwarding() {
    return g_DebugLink.consoleForwarding;
}

// The slot becomes -1, so a second call destroys nothing. The ping flag is cleared even without a
// socket, which ends the announcements of Debug_Update.
void DebuggerDestroyIPSocket() {
    DebugLinkState& d = g_DebugLink;
    if (d.pingSocket >= 0) {
        if (g_DebugConsole) g_DebugConsole->Output("DebuggerDestroyIPSocket %d\n", d.pingSocket);
        Network_DestroySocket(d.pingSocket);
        d.pingSocket = -1;
    }
    d.ping = false;
}

void Debug_SetConnected(bool on) {
    g_DebugLink.connected = on;
    Say(on ? "Debugger connected\n" : "Debugger disconnected\n");
    if (!on) {
        // A status request may have lifted the frame limit or switched the profiler on. Without
        // this the game would go on unpaced after the debugger has left.
        g_DebugLink.frameRateLimit = true;
        g_RunFramePacing = true;
        Profiler_SetEnabled(false);
    }
}

void Debug_SetPaused(bool on) {
    Profiler_SetPaused(on);
    SetHold(on);
    ClearStepLocation();
    // A frame step left set would make the next Debug_Update stop the game that was just resumed.
    if (!on) g_DebugLink.frameStep = false;
    // The window belongs to the main thread (the dialog thread may resume the game too).
    if (!on && Runner_IsMainThread() && Window_Host().Exists() && !Window_IsFullscreen()) Window_BringToFront();
}

void Debug_ClientLoggedIn() {
    DebuggerDestroyIPSocket();
    Debug_SetConnected(true);
}

void Debug_ClientDisconnected() {
    // Breakpoints go before the pause ends, so that the resumed game does not stop for a debugger
    // that is no longer there. Clearing the pause is also what lets a running paused loop return.
    Debug_ClearBreakpoints();
    Debug_SetPaused(false);
    Debug_SetConnected(false);
}

// ---------------------------------------------------------------------------------------------
// Queues

void Debug_AddMessage(int kind, const char* format, ...) {
    DebugLinkState& d = g_DebugLink;
    // Once 4096 messages wait, newer ones are dropped and only the overflow flag records it, until
    // a status request empties the queue.
    if (d.messages.size() >= std::size_t(kDebugMessageLimit)) {
        d.messagesOverflow = true;
        return;
    }
    if (d.messages.capacity() == 0) d.messages.reserve(64);
    char text[512];
    va_list args;
    va_start(args, format);
    // Text longer than 511 characters is cut, as the last byte of the buffer holds the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    d.messages.push_back(DebugMessage{kind, text});
}

void Debug_AppendOutput(const char* text) {
    DebugLinkState& d = g_DebugLink;
    if (!text) return;
    if (!d.outputMade) {
        d.outputMade = true;
        d.output.reserve(32768);
    }
    const std::size_t n = std::strlen(text);
    // A text that does not fit is dropped whole, yet a shorter one after it may still go in: with
    // 32760 characters held, 10 more are refused and 6 are taken.
    if (d.output.size() + n > 32766) return;
    d.output.append(text, n);
}

// ---------------------------------------------------------------------------------------------
// The poll and the paused loop

void Debug_Update() {
    Debug_PickInstanceAtMouse();
    DebugLinkState& d = g_DebugLink;
    if (!d.server) return;
    const std::int64_t now = Platform_TimeMicros();
    d.lastPollTime = now;
    // A step asked while no script ran has let one frame through: the game stops again.
    if (d.frameStep && !d.paused) {
        d.frameStep = false;
        // A kind left over would make the next paused loop return in its first round.
        d.stepKind = -1;
        Profiler_SetPaused(true);
        SetHold(true);
    }
    // Packets handled in the poll read code words to save them and free entries without restoring
    // anything, so the code has to be unpatched meanwhile. The install afterwards follows the
    // table as the packets left it.
    Debug_RemoveBreakpoints();
    d.server->Poll();
    Debug_InstallBreakpoints();
    if (d.ping && now - d.lastPingTime > 500000) {
        std::lock_guard<std::recursive_mutex> lock(Socket_Mutex());
        d.lastPingTime = now;
        if (g_OutputConsole) g_OutputConsole->Output("PingIP %s Port:%d\n", d.pingAddress.c_str(), d.pingPort);
        // The slot number is checked again at each ping, since the slot may have been given up
        // since it was stored.
        if (d.pingSocket >= 0 && d.pingSocket < kSocketSlots && g_Net.slots[d.pingSocket].used &&
            g_Net.slots[d.pingSocket].socket) {
            const int sent = g_Net.slots[d.pingSocket].socket->SendRawFramed(d.pingAddress.c_str(), d.pingPort,
                                                                             "QFDEBUG1", 8, false);
            if (g_DebugConsole) g_DebugConsole->Output("---sent= %d\n", sent);
        }
    }
    if (d.paused) PickOnPress();
    if (!d.paused) {
        if (d.samples.capacity() == 0) d.samples.reserve(128);
        // Sampling stops at 128 until a status request drains the list, so the oldest samples are
        // kept; at 60 frames a second that is about two seconds.
        if (d.samples.size() < 128) d.samples.push_back(DebugOverlay_GetFrameStats().framesPerSecond); // fps_real
    }
    // The quit packet arrives inside the server's own Poll, where deleting the server would pull
    // it from under its caller. It is stopped here instead, after the last use in this poll and
    // once the client has gone.
    if (!d.connected && d.quitRequested) {
        Say("Killing debug server\n");
        d.quitRequested = false;
        Debug_StopServer();
    }
}

// Returns true when a step was asked, false when the game was resumed, the server is gone or the
// program quits. Callers clear stepKind beforehand, or the loop ends after one round.
bool Debug_RunPausedLoop() {
    DebugLinkState& d = g_DebugLink;
    d.paused = true;
    d.inPausedLoop = true;
    // Clears the flag on each way out of the loop.
    struct Leave {
        ~Leave() { g_DebugLink.inPausedLoop = false; }
    } leave;
    do {
        PickOnPress();
        // Keeps InterpreterPoll quiet while a watch runs in here; it would call Debug_Update,
        // which polls again and puts the break words back.
        d.lastPollTime = Platform_TimeMicros();
        Runner_ProcessMessages();
        if (!d.server) break;
        d.server->Poll();
        // Tested before paused, because a step packet sets the kind and clears paused in the same
        // poll; the other order would report a plain resume.
        if (d.stepKind >= 0) return true;
    } while (d.paused && !g_QuitMessageSeen);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Breakpoints

void Debug_RegisterCodeRegion(const void* start, std::size_t bytes) {
    CodeRegions()[reinterpret_cast<std::uintptr_t>(start)] = bytes;
}

void Debug_UnregisterCodeRegion(const void* start) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(start);
    // Breakpoints inside the region go with it, their words back in place first.
    for (DebugBreakpoint& b : g_DebugLink.breakpoints) {
        // The region's length is needed for the range test, so the region is erased only after the
        // loop. Its memory must still be writable at this point, unlike in
        // InterpreterCodeReleased.
        auto it = CodeRegions().find(at);
        if (b.address != DebugBreakpoint::kFree && it != CodeRegions().end() && b.address >= at &&
            b.address < at + it->second) {
            WriteWord(b.address, b.savedWord);
            b = DebugBreakpoint{};
        }
    }
    CodeRegions().erase(at);
}

bool Debug_IsCodeWord(std::uintptr_t address) {
    if (address % 4 != 0) return false;
    if (VM_IsCodeWord(address)) return true;
    // Finds the first region starting above the address, so the one before it is the only
    // candidate; at the beginning of the map there is none.
    auto it = CodeRegions().upper_bound(address);
    if (it == CodeRegions().begin()) return false;
    --it;
    // The whole word must lie inside. For a region at 0x1000 of 0x10 bytes, 0x100C passes (0xC <=
    // 0xC) and 0x1010 does not. The length test comes first, as the unsigned subtraction would
    // wrap for a region under 4 bytes.
    return it->second >= 4 && address - it->first <= it->second - 4;
}

bool Debug_AddBreakpoint(std::uintptr_t address, const std::uint8_t* condition, std::uint32_t length) {
    DebugLinkState& d = g_DebugLink;
    if (!Debug_IsCodeWord(address)) {
        if (g_DebugConsole)
            g_DebugConsole->Output("Breakpoint at 0x%llx refused: not a code word of a loaded code unit\n",
                                   static_cast<unsigned long long>(address));
        return false;
    }
    for (const DebugBreakpoint& b : d.breakpoints)
        if (b.address == address) return true;
    // Takes the first free entry and patches nothing yet: the break word goes in at the next
    // Debug_InstallBreakpoints. An address already in the table keeps its old condition, and with
    // all 256 entries in use the request fails.
    for (DebugBreakpoint& b : d.breakpoints) {
        if (b.address != DebugBreakpoint::kFree) continue;
        b.address = address;
        b.condition.assign(condition, condition + (condition ? length : 0));
        const std::uint32_t word = ReadWord(address);
        // A word already patched by the table holds the break word; the saved one is wanted.
        b.savedWord = word;
        return true;
    }
    return false;
}

// Frees the entry without writing its saved word back, so the code must be unpatched by
// Debug_RemoveBreakpoints before this is called. The same holds for Debug_ClearBreakpoints.
void Debug_RemoveBreakpoint(std::uintptr_t address) {
    for (DebugBreakpoint& b : g_DebugLink.breakpoints)
        if (b.address == address) b = DebugBreakpoint{};
}

void Debug_ClearBreakpoints() {
    for (DebugBreakpoint& b : g_DebugLink.breakpoints) b = DebugBreakpoint{};
}

// Restores the words but keeps the entries. Each address is checked again, since its code may have
// gone since the breakpoint was set.
void Debug_RemoveBreakpoints() {
    for (const DebugBreakpoint& b : g_DebugLink.breakpoints)
        if (b.address != DebugBreakpoint::kFree && Debug_IsCodeWord(b.address)) WriteWord(b.address, b.savedWord);
}

void Debug_InstallBreakpoints() {
    // While a restart is pending the words stay out; Debug_AfterRestart therefore clears the flag
    // before it calls this.
    if (g_DebugLink.restart) return;
    for (const DebugBreakpoint& b : g_DebugLink.breakpoints)
        if (b.address != DebugBreakpoint::kFree && Debug_IsCodeWord(b.address)) WriteWord(b.address, kDebugBreakWord);
}

namespace {
struct DialogThread {
    std::thread thread;
    std::mutex lock; // "TermMutex": the stop flag
    bool stop = false;
};
DialogThread* s_dialogThread = nullptr;

void DebugThreadMain(DialogThread* t) {
    pthread_setname_np(pthread_self(), "Debugger Thread");
    for (;;) {
        if (g_DebugLink.server) g_DebugLink.server->Poll();
        {
            // Held for the test only and not during the sleep, so Debug_StopThread never waits a
            // whole round for the lock.
            std::lock_guard<std::mutex> hold(t->lock);
            if (t->stop) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}
} // namespace

void Debug_StartThread() {
    Profiler_SetPaused(true);
    if (s_dialogThread) return;
    s_dialogThread = new DialogThread;
    s_dialogThread->thread = std::thread(DebugThreadMain, s_dialogThread);
}

void Debug_StopThread() {
    Profiler_SetPaused(false);
    if (!s_dialogThread) return;
    {
        std::lock_guard<std::mutex> hold(s_dialogThread->lock);
        // The lock is released before the join; holding it would leave the thread stuck at its
        // test. The object is deleted after the join, because the thread uses it until it returns.
        s_dialogThread->stop = true;
    }
    s_dialogThread->thread.join();
    delete s_dialogThread;
    s_dialogThread = nullptr;
}

bool Debug_HoldForError(const char* text) {
    DebugLinkState& d = g_DebugLink;
    if (!d.connected || !d.server) return false;
    // Set before the loop so that it is there for requests answered while the game is held.
    d.pendingError = text ? text : "";
    d.stepKind = -1;
    // A step from code without lines has no line to end at: the game stops again at the end of
    // this frame (a step kind left set would let every later breakpoint go by).
    if (Debug_RunPausedLoop() && d.stepLine < 0) {
        d.stepKind = -1;
        d.frameStep = true;
    }
    d.pendingError.clear();
    return true;
}

void Debug_AfterRestart() {
    if (!g_DebugLink.server || !g_DebugLink.restart) return;
    g_DebugLink.restart = false;
    Debug_InstallBreakpoints();
}

// ---------------------------------------------------------------------------------------------
// Line steps

namespace {
// Call depth over the running contexts: each context's script frames plus its own.
int CallDepth(const VMContext* c) {
    // Two contexts, the inner with 2 script frames and the outer with none, give 3 + 1 = 4.
    int depth = 0;
    for (; c; c = c->previous) depth += int(c->frames.size()) + 1;
    return depth;
}
} // namespace

int Debug_LineAt(const VMBuffer* buffer, std::uint32_t offset) {
    if (!buffer || !buffer->source || !buffer->lines) return -1;
    const VMDebugLineEntry* entry = VMDebugInfo_FindEntry(buffer->lines, buffer->lineBytes, std::int32_t(offset));
    return entry ? VMDebugInfo_GetLineNumber(entry, buffer->source, nullptr) : -1;
}

void Debug_BeginStep(int kind) {
    DebugLinkState& d = g_DebugLink;
    // The kind is set even when no byte code runs. The line then stays -1, which tells the caller
    // to let one frame through instead.
    d.stepKind = kind;
    ClearStepLocation();
    const VMContext* c = g_VMCurrentContext;
    if (!c || !c->buffer) return;
    d.stepLine = Debug_LineAt(c->buffer, c->lastPc);
    d.stepCode = c->buffer;
    d.stepSelf = c->self;
    d.stepDepth = CallDepth(c);
}

bool Debug_StepEnds(const VMContext& c) {
    DebugLinkState& d = g_DebugLink;
    if (d.stepKind < 0 || !c.buffer || !c.buffer->source) return false;
    const int line = Debug_LineAt(c.buffer, c.lastPc);
    // The other instructions of the starting line go by.
    if (c.buffer == d.stepCode && line == d.stepLine && c.self == d.stepSelf) return false;
    const int depth = CallDepth(&c);
    const bool ends = d.stepKind == 0 ||
                      (depth <= d.stepDepth && (d.stepKind == 1 || c.buffer != d.stepCode || c.self != d.stepSelf));
    if (ends) d.stepKind = -1;
    return ends;
}

std::uint32_t Debug_HandleBreak(std::uintptr_t address) {
    DebugLinkState& d = g_DebugLink;
    const DebugBreakpoint* entry = nullptr;
    for (const DebugBreakpoint& b : d.breakpoints)
        if (b.address == address) entry = &b;
    bool stop = true;
    if (entry && !entry->condition.empty()) {
        RValue result;
        result.InitUnset();
        // A condition that cannot be evaluated stops the game rather than being ignored. Otherwise
        // 1 stops and 0.5 or 0 goes by.
        stop = !Debug_EvaluateCondition(entry->condition.data(), entry->condition.size(), &result) ||
               result.ToReal() > 0.5;
        result.Release();
    }
    // Copied now because packets in the paused loop may free or reuse the entry. Without an entry
    // the word in the code is itself the one to run.
    const std::uint32_t saved = entry ? entry->savedWord : (Debug_IsCodeWord(address) ? ReadWord(address) : 0);
    if (stop) Profiler_SetPaused(true);
    Debug_RemoveBreakpoints();
    // A step from a line of byte code goes on to the line it ends at; from code without lines
    // the game stops again at the end of this frame: its step kind, left set, would make every
    // later breakpoint's paused loop return at once.
    if (stop && d.server && Debug_RunPausedLoop() && d.stepLine < 0) {
        d.stepKind = -1;
        d.frameStep = true;
    }
    // Patches this address again if its breakpoint still stands; the saved word is returned, so
    // the instruction runs now and breaks the next time.
    Debug_InstallBreakpoints();
    return saved;
}
