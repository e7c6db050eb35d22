#include "Host/Process/Signals.h"

#include <csignal>

namespace Host {

namespace {
struct sigaction s_savedTerm, s_savedInt;
bool s_guarded = false;

void StartupSignals_Stop(int signal) {
    // The default action of the signal ends the process, and its exit status says which.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
} // namespace

void StartupSignals_Begin() {
    if (s_guarded) return;
    struct sigaction stop = {};
    stop.sa_handler = StartupSignals_Stop;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTERM, &stop, &s_savedTerm);
    sigaction(SIGINT, &stop, &s_savedInt);
    s_guarded = true;
}

void StartupSignals_End() {
    if (!s_guarded) return;
    sigaction(SIGTERM, &s_savedTerm, nullptr);
    sigaction(SIGINT, &s_savedInt, nullptr);
    s_guarded = false;
}

} // namespace Host
