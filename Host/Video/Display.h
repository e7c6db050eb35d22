// Displays.
#pragma once

namespace Host {
// The refresh rate of the current mode of the first display in Hz; 0 when unknown or when no
// video is started.
float DisplayRefreshRate();
} // namespace Host
