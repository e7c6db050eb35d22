// The message pump (D6, D7). Input and window events are taken from the system only here, on
// the main thread, and handed to the handler at once.
#pragma once

union SDL_Event;

namespace Host {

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

} // namespace Host
