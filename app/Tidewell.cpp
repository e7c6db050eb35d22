// The planner program: the runner with the planner's compiled code.
#include "Win32/QuillfenM.h"

int main(int argc, char** argv) { return WinMain(argc, argv); }
