// The event pump: SDL events become the window messages that the runner's window procedure
// handles. Each message number is the value of the Windows message it stands for, and wparam and
// lparam are packed as that message packs them, so the window code handles them as the messages.
#pragma once

#include <cstdint>

union SDL_Event;
struct SDL_Window;

namespace Host {

// The message pump (D6, D7). Input and window events are taken from the system only here, on
// the main thread, and handed to the handler at once.
class EventHandler {
public:
    virtual ~EventHandler() = default;
    // The quit message posted by PostQuit (the counterpart of WM_QUIT).
    virtual void OnQuit() = 0;
    // Any other event, in arrival order.
    virtual void OnEvent(const SDL_Event& event) = 0;
};

// Drains pending events: a posted quit is delivered and ends the draining (as WM_QUIT does);
// every system event goes to OnEvent. System events exist only once SDL video is started.
void PumpEvents(EventHandler& handler);
// Posts the quit message that the next PumpEvents delivers.
void PostQuit();
bool QuitPosted();
// Keeps the window alive during a modal wait: pumps the system queue and drops input.
void ModalWaitPump();

// SDL's pump reads the window system's connection each time (four empty reads of the X
// connection a frame, all day, for an idle window). PumpEvents first looks whether anything can
// be waiting: an event in SDL's queue (pushed by a thread, the pads' update, SDL itself), an event
// queued by Xlib or readable on the X connection, or a request made or answered since the last
// pump (its wait may have read events into the connection library's queue). With none of them it
// leaves SDL's pump out for that frame. SDL's pump also does work of its own that no look sees
// (a signal's quit, the input method's bus, a focus change it holds back for 200 ms): it still runs
// at least every kPumpFullEvery frames, and in every frame for kPumpSettleFrames after one in
// which something came in.
constexpr int kPumpFullEvery = 15, kPumpSettleFrames = 30;
struct PumpCounts {
    std::uint64_t full = 0, skipped = 0;
};
PumpCounts Pump_Counts();
// Called once a window exists (SDL's connection is then known) and when video stops (nullptr):
// the look is made only on the X11 driver's connection and on the offscreen driver (no
// connection); on any other driver every frame runs SDL's pump.
void Pump_WatchWindow(SDL_Window* window);

// The X connection between full pumps (for PumpEvents only).
enum class XConnectionState { Quiet, Incoming, Busy };
bool XConnection_Watch(SDL_Window* window); // false when the window is not on X11
void XConnection_Forget();
void XConnection_NoteDrained(); // after a full pump
XConnectionState XConnection_Look();

enum HostMsg : std::uint32_t {
    HostMsg_Destroy = 0x0002,
    HostMsg_Size = 0x0005,
    HostMsg_Activate = 0x0006,
    HostMsg_SetFocus = 0x0007,
    HostMsg_KillFocus = 0x0008,
    HostMsg_Paint = 0x000F, // the window's picture was lost (exposed)
    HostMsg_Close = 0x0010,
    HostMsg_Quit = 0x0012,
    HostMsg_EraseBkgnd = 0x0014,
    HostMsg_ActivateApp = 0x001C,
    HostMsg_SetCursor = 0x0020,
    HostMsg_GetMinMaxInfo = 0x0024,
    HostMsg_NcActivate = 0x0086,
    HostMsg_KeyDown = 0x0100,
    HostMsg_KeyUp = 0x0101,
    HostMsg_Char = 0x0102,
    HostMsg_SysKeyDown = 0x0104,
    HostMsg_SysKeyUp = 0x0105,
    HostMsg_SysCommand = 0x0112,
    HostMsg_MenuChar = 0x0120,
    HostMsg_MouseMove = 0x0200,
    HostMsg_LButtonDown = 0x0201,
    HostMsg_LButtonUp = 0x0202,
    HostMsg_RButtonDown = 0x0204,
    HostMsg_RButtonUp = 0x0205,
    HostMsg_MButtonDown = 0x0207,
    HostMsg_MButtonUp = 0x0208,
    HostMsg_MouseWheel = 0x020A,
    HostMsg_MouseHWheel = 0x020E,
    HostMsg_XButtonDown = 0x020B,
    HostMsg_XButtonUp = 0x020C,
    HostMsg_Sizing = 0x0214,
    HostMsg_CaptureChanged = 0x0215,
    HostMsg_DeviceChange = 0x0219,
    HostMsg_ExitSizeMove = 0x0232,
    HostMsg_PointerUpdate = 0x0245,
    HostMsg_PointerDown = 0x0246,
    HostMsg_PointerUp = 0x0247,
    HostMsg_ImeNotify = 0x0282,
    HostMsg_DpiChanged = 0x02E0,
    HostMsg_User = 0x0400,
};

// Values carried in wparam / lparam, as the messages carry them.
constexpr std::uint64_t kHostSizeRestored = 0, kHostSizeMinimised = 1, kHostSizeMaximised = 2;
constexpr std::uint64_t kHostActivateInactive = 0, kHostActivateActive = 1;
constexpr std::uint64_t kHostSysCommandKeyMenu = 0xF100;
constexpr std::int64_t kHostHitClient = 1;
constexpr std::uint64_t kHostMkLButton = 0x1, kHostMkRButton = 0x2, kHostMkShift = 0x4, kHostMkControl = 0x8,
                        kHostMkMButton = 0x10;
constexpr std::int64_t kHostKeyExtendedBit = 1LL << 24, kHostKeyAltBit = 1LL << 29, kHostKeyRepeatBit = 1LL << 30;

inline std::int64_t HostMsg_Pack(int lo, int hi) {
    return static_cast<std::int64_t>((static_cast<std::uint32_t>(lo) & 0xFFFFu) |
                                     ((static_cast<std::uint32_t>(hi) & 0xFFFFu) << 16));
}
inline int HostMsg_Lo(std::int64_t v) {
    return static_cast<std::int16_t>(v & 0xFFFF);
}
inline int HostMsg_Hi(std::int64_t v) {
    return static_cast<std::int16_t>((v >> 16) & 0xFFFF);
}

// Receives one message for the window with the given SDL window id (0: the event names no window).
// Returns false to stop the pump after the current event.
using HostMsgSink = bool (*)(void* context, std::uint32_t windowId, std::uint32_t message, std::uint64_t wparam,
                             std::int64_t lparam);

// Translates one SDL event (an SDL_Event*) into its messages; used by the pump and by tests.
bool Events_Translate(const void* sdlEvent, HostMsgSink sink, void* context);

// Asks SDL for a close of the window as the user's close button does (tests, window managers).
void Events_PushClose(std::uint32_t windowId);

} // namespace Host
