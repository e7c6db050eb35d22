// Frame-driver timing settings that start-up and the command line set before the frame driver
// runs.
#pragma once

// Milliseconds left to a final spin on the clock at the end of a frame's sleep (default 10).
extern int g_SleepMargin;
