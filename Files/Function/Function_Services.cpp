#include "Files/Function/Function_Services.h"

#include "Files/Run/FrameTiming.h"
#include "Host/Thread/Thread.h"
#include "Host/Time/Clock.h"
#include "Platform/MemoryManager.h"
#include "Files/Runner/ShellServices.h"

#include <SDL.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

void Platform_SleepMicros(std::int64_t micros, bool precise) {
    if (micros <= 0) return;
    if (micros > 3000000) micros = 3000000;
    if (!precise) {
        Host::SleepMicros(micros);
        return;
    }
    const std::int64_t begin = Platform_TimeMicros();
    const std::int64_t end = begin + micros;
    // The timer sleeps all but the margin to the microsecond, not in whole milliseconds: with the
    // planner's margin of 0 a frame's wait then spins for nothing, where whole milliseconds would
    // spin away up to one of every frame's.
    const std::int64_t coarse = micros - static_cast<std::int64_t>(g_SleepMargin) * 1000;
    if (coarse > 0) Host::SleepMicros(coarse);
    // A clock that stepped backwards ends the wait.
    for (std::int64_t now = Platform_TimeMicros(); now < end && now >= begin; now = Platform_TimeMicros()) {
    }
}

void Platform_SleepMillis(int millis) {
    if (millis > 0) Host::SleepMicros(static_cast<std::int64_t>(millis) * 1000);
}

char* Platform_GetEnvUtf8(const char* name) {
    const char* value = name ? std::getenv(name) : nullptr;
    if (!value) return nullptr;
    const std::size_t n = std::strlen(value);
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n + 1, __FILE__, __LINE__, false));
    if (copy) std::memcpy(copy, value, n + 1);
    return copy;
}

void Platform_MessageBox(const char* text) {
    if (!text) text = "";
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Window* window = static_cast<SDL_Window*>(Window_GetHandle());
        const char* caption = window ? SDL_GetWindowTitle(window) : "";
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, window) == 0) return;
    }
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}
