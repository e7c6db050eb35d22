#include "Host/Video/Events.h"

#include "Host/Audio/Audio.h"
#include "Host/Input/VkMap.h"
#include "Host/Video/Window.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace Host {

namespace {
constexpr int kEventsVkReturn = 0x0D, kEventsVkMenu = 0x12, kEventsVkF10 = 0x79;
constexpr std::uint64_t kEventsDevNodesChanged = 7;

std::uint64_t Events_MouseKeyFlags() {
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    const SDL_Keymod mods = SDL_GetModState();
    std::uint64_t f = 0;
    if (buttons & SDL_BUTTON_LMASK) f |= kHostMkLButton;
    if (buttons & SDL_BUTTON_RMASK) f |= kHostMkRButton;
    if (buttons & SDL_BUTTON_MMASK) f |= kHostMkMButton;
    if (mods & KMOD_SHIFT) f |= kHostMkShift;
    if (mods & KMOD_CTRL) f |= kHostMkControl;
    return f;
}

struct EventsWindowInfo {
    int x = 0, y = 0, w = 0, h = 0;
};
EventsWindowInfo Events_WindowInfo(Uint32 id) {
    EventsWindowInfo i;
    if (SDL_Window* w = SDL_GetWindowFromID(id)) {
        SDL_GetWindowPosition(w, &i.x, &i.y);
        SDL_GetWindowSize(w, &i.w, &i.h);
    }
    return i;
}

bool Events_Key(const SDL_KeyboardEvent& k, bool down, HostMsgSink sink, void* ctx) {
    const VkKey key = VkMap_FromSdl(k.keysym.scancode, k.keysym.sym, (k.keysym.mod & KMOD_NUM) != 0);
    if (key.vk == 0) return true;
    const bool alt = (k.keysym.mod & KMOD_ALT) != 0;
    const bool ctrl = (k.keysym.mod & KMOD_CTRL) != 0;
    // Keys pressed with Alt held, Alt itself and F10 arrive as system keys.
    const bool sys = (alt && !ctrl) || key.vk == kEventsVkMenu || key.vk == kEventsVkF10;
    std::int64_t lparam = 1 | (static_cast<std::int64_t>(k.keysym.scancode & 0xFF) << 16);
    if (key.extended) lparam |= kHostKeyExtendedBit;
    if (alt) lparam |= kHostKeyAltBit;
    if (!down || k.repeat) lparam |= kHostKeyRepeatBit; // "previous key state": down before this message
    if (!down) lparam |= 1LL << 31;
    const std::uint32_t msg =
        down ? (sys ? HostMsg_SysKeyDown : HostMsg_KeyDown) : (sys ? HostMsg_SysKeyUp : HostMsg_KeyUp);
    bool go = sink(ctx, k.windowID, msg, static_cast<std::uint64_t>(key.vk), lparam);
    if (!down) return go;
    if (sys) {
        // Alt+Enter: the system's key-menu command with the Return character (WM_SYSCHAR's default).
        if (key.vk == kEventsVkReturn && alt)
            go = sink(ctx, k.windowID, HostMsg_SysCommand, kHostSysCommandKeyMenu, 13) && go;
        return go;
    }
    // The character message that translating this key-down gives; text input brings the others.
    const int c = VkMap_ControlChar(key.vk, ctrl, alt);
    if (c) go = sink(ctx, k.windowID, HostMsg_Char, static_cast<std::uint64_t>(c), lparam) && go;
    return go;
}

bool Events_Text(const SDL_TextInputEvent& t, HostMsgSink sink, void* ctx) {
    // UTF-8 to UTF-16 units, one character message per unit (surrogate pairs as two).
    const unsigned char* p = reinterpret_cast<const unsigned char*>(t.text);
    bool go = true;
    while (*p) {
        std::uint32_t cp;
        int extra;
        if (*p < 0x80)
            cp = *p, extra = 0;
        else if ((*p & 0xE0) == 0xC0)
            cp = *p & 0x1F, extra = 1;
        else if ((*p & 0xF0) == 0xE0)
            cp = *p & 0x0F, extra = 2;
        else if ((*p & 0xF8) == 0xF0)
            cp = *p & 0x07, extra = 3;
        else {
            ++p;
            continue;
        }
        ++p;
        bool ok = true;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (*p & 0x3F);
        }
        if (!ok) continue;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            go = sink(ctx, t.windowID, HostMsg_Char, 0xD800 + (cp >> 10), 1) && go;
            go = sink(ctx, t.windowID, HostMsg_Char, 0xDC00 + (cp & 0x3FF), 1) && go;
        } else {
            go = sink(ctx, t.windowID, HostMsg_Char, cp, 1) && go;
        }
    }
    return go;
}

bool Events_Window(const SDL_WindowEvent& w, HostMsgSink sink, void* ctx) {
    const Uint32 id = w.windowID;
    switch (w.event) {
        case SDL_WINDOWEVENT_CLOSE:
            return sink(ctx, id, HostMsg_Close, 0, 0);
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: {
            SDL_Window* win = SDL_GetWindowFromID(id);
            const bool maxed = win && (SDL_GetWindowFlags(win) & SDL_WINDOW_MAXIMIZED);
            const bool mini = win && (SDL_GetWindowFlags(win) & SDL_WINDOW_MINIMIZED);
            if (mini) return sink(ctx, id, HostMsg_Size, kHostSizeMinimised, 0);
            const EventsWindowInfo i = Events_WindowInfo(id);
            return sink(ctx, id, HostMsg_Size, maxed ? kHostSizeMaximised : kHostSizeRestored, HostMsg_Pack(i.w, i.h));
        }
        case SDL_WINDOWEVENT_MINIMIZED:
            return sink(ctx, id, HostMsg_Size, kHostSizeMinimised, 0);
        case SDL_WINDOWEVENT_EXPOSED:
            return sink(ctx, id, HostMsg_Paint, 0, 0);
        case SDL_WINDOWEVENT_FOCUS_GAINED: {
            // The activation messages in the order the system sends them.
            bool go = sink(ctx, id, HostMsg_ActivateApp, 1, 0);
            go = sink(ctx, id, HostMsg_NcActivate, 1, 0) && go;
            go = sink(ctx, id, HostMsg_Activate, kHostActivateActive, 0) && go;
            return sink(ctx, id, HostMsg_SetFocus, 0, 0) && go;
        }
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            // Another program takes the focus (lparam 0: no window of ours is being activated), and
            // with it the mouse capture.
            bool go = sink(ctx, id, HostMsg_NcActivate, 0, 0);
            go = sink(ctx, id, HostMsg_Activate, kHostActivateInactive, 0) && go;
            go = sink(ctx, id, HostMsg_ActivateApp, 0, 0) && go;
            go = sink(ctx, id, HostMsg_CaptureChanged, 0, 0) && go;
            return sink(ctx, id, HostMsg_KillFocus, 0, 0) && go;
        }
        case SDL_WINDOWEVENT_ENTER:
            return sink(ctx, id, HostMsg_SetCursor, 0, HostMsg_Pack(kHostHitClient, 0));
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            return sink(ctx, id, HostMsg_DpiChanged, (96u << 16) | 96u, 0);
        default:
            return true;
    }
}

bool Events_Button(const SDL_MouseButtonEvent& b, bool down, HostMsgSink sink, void* ctx) {
    if (b.which == SDL_TOUCH_MOUSEID) return true; // touch comes through the pointer messages
    std::uint32_t msg;
    std::uint64_t wparam = Events_MouseKeyFlags();
    switch (b.button) {
        case SDL_BUTTON_LEFT:
            msg = down ? HostMsg_LButtonDown : HostMsg_LButtonUp;
            break;
        case SDL_BUTTON_RIGHT:
            msg = down ? HostMsg_RButtonDown : HostMsg_RButtonUp;
            break;
        case SDL_BUTTON_MIDDLE:
            msg = down ? HostMsg_MButtonDown : HostMsg_MButtonUp;
            break;
        case SDL_BUTTON_X1:
        case SDL_BUTTON_X2:
            msg = down ? HostMsg_XButtonDown : HostMsg_XButtonUp;
            wparam |= static_cast<std::uint64_t>(b.button == SDL_BUTTON_X1 ? 1 : 2) << 16;
            break;
        default:
            return true;
    }
    return sink(ctx, b.windowID, msg, wparam, HostMsg_Pack(b.x, b.y));
}

bool Events_Wheel(const SDL_MouseWheelEvent& w, HostMsgSink sink, void* ctx) {
    if (w.which == SDL_TOUCH_MOUSEID) return true;
    float notches = w.preciseY;
    if (notches == 0.0f) notches = static_cast<float>(w.y);
    if (w.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    const int delta = static_cast<int>(std::lround(notches * 120.0f));
    int mx = 0, my = 0;
    SDL_GetGlobalMouseState(&mx, &my); // the wheel message carries desktop coordinates
    const std::uint64_t wparam = Events_MouseKeyFlags() | (static_cast<std::uint64_t>(delta & 0xFFFF) << 16);
    return sink(ctx, w.windowID, HostMsg_MouseWheel, wparam, HostMsg_Pack(mx, my));
}

bool Events_Finger(const SDL_TouchFingerEvent& f, std::uint32_t msg, HostMsgSink sink, void* ctx) {
    const EventsWindowInfo i = Events_WindowInfo(f.windowID);
    const int x = i.x + static_cast<int>(f.x * static_cast<float>(i.w));
    const int y = i.y + static_cast<int>(f.y * static_cast<float>(i.h));
    const std::uint64_t pointerId = static_cast<std::uint64_t>(f.fingerId) & 0xFFFF;
    return sink(ctx, f.windowID, msg, pointerId, HostMsg_Pack(x, y));
}
} // namespace

bool Events_Translate(const void* sdlEvent, HostMsgSink sink, void* ctx) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
        case SDL_QUIT:
            return sink(ctx, 0, HostMsg_Close, 0, 0); // the session or a signal asks to close
        case SDL_WINDOWEVENT:
            return Events_Window(e.window, sink, ctx);
        case SDL_KEYDOWN:
            return Events_Key(e.key, true, sink, ctx);
        case SDL_KEYUP:
            return Events_Key(e.key, false, sink, ctx);
        case SDL_TEXTINPUT:
            return Events_Text(e.text, sink, ctx);
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
            return sink(ctx, e.motion.windowID, HostMsg_MouseMove, Events_MouseKeyFlags(),
                        HostMsg_Pack(e.motion.x, e.motion.y));
        case SDL_MOUSEBUTTONDOWN:
            return Events_Button(e.button, true, sink, ctx);
        case SDL_MOUSEBUTTONUP:
            return Events_Button(e.button, false, sink, ctx);
        case SDL_MOUSEWHEEL:
            return Events_Wheel(e.wheel, sink, ctx);
        case SDL_FINGERDOWN:
            return Events_Finger(e.tfinger, HostMsg_PointerDown, sink, ctx);
        case SDL_FINGERMOTION:
            return Events_Finger(e.tfinger, HostMsg_PointerUpdate, sink, ctx);
        case SDL_FINGERUP:
            return Events_Finger(e.tfinger, HostMsg_PointerUp, sink, ctx);
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            return sink(ctx, 0, HostMsg_DeviceChange, kEventsDevNodesChanged, 0);
        case SDL_AUDIODEVICEREMOVED:
            // The audio engine reopens its output on the new default device.
            AudioDeviceRemoved(e.adevice.which, e.adevice.iscapture != 0);
            return true;
        default:
            return true;
    }
}

namespace {
std::atomic<bool> s_eventsQuitPosted{false};

enum class PumpWatch { None, Connection, NoConnection };
PumpWatch s_pumpWatch = PumpWatch::None;
int s_pumpSinceFull = 0, s_pumpSettle = 0;
PumpCounts s_pumpCounts;

// Whether SDL's pump can be left out this frame, and whether something came in since the last one.
bool Pump_MayWait(bool* incoming) {
    *incoming = false;
    if (s_pumpWatch == PumpWatch::None) return false;
    XConnectionState x = XConnectionState::Quiet;
    if (s_pumpWatch == PumpWatch::Connection) x = XConnection_Look();
    if (x == XConnectionState::Incoming || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        *incoming = true;
        return false;
    }
    return x == XConnectionState::Quiet && s_pumpSettle == 0 && s_pumpSinceFull + 1 < kPumpFullEvery;
}

// Whether SDL's queue holds an event of these types. A frame sees one pointer position and one
// press and release of each button, so a click's release followed by another press in the same
// gap between frames is read with it, at the second press's position: a box ticked just before OK
// is clicked (both clicks in one slow frame) becomes part of the click on OK and never toggles.
// Nor does a frame know whether its letters came before or after its click: letters typed just
// before or after a click on another field go, with the click's frame, into one of the two fields
// whatever their order. The pump leaves what follows such a release, or a click and the keys around it,
// for the next frame.
bool Pump_Queued(Uint32 first, Uint32 last) {
    SDL_Event next;
    return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, first, last) == 1;
}
// A key going down or typed text queued (not a key let go).
bool Pump_KeystrokeQueued() {
    return Pump_Queued(SDL_KEYDOWN, SDL_KEYDOWN) || Pump_Queued(SDL_TEXTEDITING, SDL_TEXTINPUT);
}
// The first key or button press queued: SDL_KEYDOWN, SDL_TEXTINPUT, SDL_MOUSEBUTTONDOWN, or 0.
Uint32 Pump_NextKeyOrPress() {
    SDL_Event queued[64];
    const int n = SDL_PeepEvents(queued, 64, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int i = 0; i < n; ++i)
        if (queued[i].type == SDL_KEYDOWN || queued[i].type == SDL_TEXTINPUT || queued[i].type == SDL_MOUSEBUTTONDOWN)
            return queued[i].type;
    return 0;
}
bool Pump_EndsInput(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONUP:
            return Pump_Queued(SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONDOWN) || Pump_KeystrokeQueued();
        case SDL_MOUSEBUTTONDOWN:
            return Pump_KeystrokeQueued();
        case SDL_TEXTINPUT:
            // Typed text ends the frame when a click comes before the next keystroke. (A key that
            // types nothing, Shift or Control, stays in the frame of the click it goes with.)
            return Pump_NextKeyOrPress() == SDL_MOUSEBUTTONDOWN;
        default:
            return false;
    }
}
} // namespace

PumpCounts Pump_Counts() {
    return s_pumpCounts;
}

void Pump_WatchWindow(SDL_Window* window) {
    XConnection_Forget();
    s_pumpWatch = PumpWatch::None;
    s_pumpSinceFull = s_pumpSettle = 0;
    const char* driver = window ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!driver) return;
    if (std::strcmp(driver, "x11") == 0 && XConnection_Watch(window))
        s_pumpWatch = PumpWatch::Connection;
    else if (std::strcmp(driver, "offscreen") == 0) // its pump reads nothing
        s_pumpWatch = PumpWatch::NoConnection;
}

void PumpEvents(EventHandler& handler) {
    if (s_eventsQuitPosted.exchange(false)) {
        handler.OnQuit();
        return;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    bool incoming = false;
    if (Pump_MayWait(&incoming)) {
        ++s_pumpSinceFull;
        ++s_pumpCounts.skipped;
        return;
    }
    ++s_pumpCounts.full;
    s_pumpSinceFull = 0;
    if (incoming)
        s_pumpSettle = kPumpSettleFrames;
    else if (s_pumpSettle > 0)
        --s_pumpSettle;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        s_pumpSettle = kPumpSettleFrames; // what it brings may have more of SDL's own work after it
        handler.OnEvent(event);           // a closed window is the window procedure's to answer
        if (s_eventsQuitPosted.exchange(false)) {
            handler.OnQuit();
            return;
        }
        if (Pump_EndsInput(event)) break;
    }
    if (s_pumpWatch == PumpWatch::Connection) XConnection_NoteDrained();
}

void PostQuit() {
    s_eventsQuitPosted.store(true);
}

bool QuitPosted() {
    return s_eventsQuitPosted.load();
}

void ModalWaitPump() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MULTIGESTURE);
}

void Events_PushClose(std::uint32_t windowId) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = windowId;
    SDL_PushEvent(&e);
}

} // namespace Host
