// The planner program's entry: the runner's whole life, with the planner's compiled code installed
// before it starts. Only the program's main includes this (it brings the shell's start-up state).
#pragma once

#include "Win32/QuillfenM.h"

namespace qf {
// Runs the runner to its end and returns the process's exit code. argv[0] is the program.
inline int RunProgram(int argc, char** argv) {
    return WinMain(argc, argv);
}
} // namespace qf
