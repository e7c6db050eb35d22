// The termination signals while the game loads: SDL turns SIGTERM and SIGINT into a quit event,
// which nothing reads until the message loop runs, so a long load could not be stopped. Between
// Begin and End either signal ends the process at once, as it would without a handler; End puts
// back the handlers that were there before (SDL's, once its video has started).
#pragma once

namespace Host {

void StartupSignals_Begin();
void StartupSignals_End();

} // namespace Host
