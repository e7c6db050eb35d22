// SDL's first start without a session bus: no process is forked to start one where none can be
// started, and the environment is left as it was.
#include "Host/Video/Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

std::atomic<int> s_childrenEnded{0};

// Run in a process of its own (SDL's bus lookup happens once per process): the exit code is the
// number of child processes that ended during SDL's start, 100 when the variable was left set.
[[noreturn]] void StartSdlWithoutABus() {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("PATH", "/nonexistent", 1); // no dbus-launch anywhere
    ::setenv("DISPLAY", ":qf-none", 1);  // libdbus looks for a bus of the X display
    std::signal(SIGCHLD, [](int) { s_childrenEnded.fetch_add(1); });
    const bool started = Host::Sdl_StartSubsystems(SDL_INIT_EVENTS);
    const int forked = s_childrenEnded.load();
    const bool leftSet = std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
    SDL_Quit();
    std::_Exit(!started ? 101 : leftSet ? 100 : forked);
}

TEST(SessionBus, WithoutOneAndWithoutItsLauncherSdlStartsWithoutForking) {
    if (::access("/usr/bin/dbus-launch", X_OK) == 0) GTEST_SKIP() << "dbus-launch is installed here";
    EXPECT_EXIT(StartSdlWithoutABus(), testing::ExitedWithCode(0), "");
}

} // namespace
