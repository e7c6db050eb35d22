// The program entry of the runner: the whole life of the process.
#pragma once

// Runs the restart loop and returns the process exit code.
int WinMain(int argc, char** argv);
