#include "Host/Video/Events.h"

#include <SDL.h>
#include <atomic>

namespace Host {
namespace {
std::atomic<bool> s_quitPosted{false};
} // namespace

void PumpEvents(EventHandler& handler) {
    if (s_quitPosted.exchange(false)) {
        handler.OnQuit();
        return;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handler.OnEvent(event); // a closed window is the window procedure's to answer
        if (s_quitPosted.exchange(false)) {
            handler.OnQuit();
            return;
        }
    }
}

void PostQuit() {
    s_quitPosted.store(true);
}

bool QuitPosted() {
    return s_quitPosted.load();
}

void ModalWaitPump() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MULTIGESTURE);
}

} // namespace Host
