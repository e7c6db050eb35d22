#include "Host/Video/Display.h"

#include <SDL.h>

namespace Host {
float DisplayRefreshRate() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0.0f;
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0) return 0.0f;
    return static_cast<float>(mode.refresh_rate);
}
} // namespace Host
