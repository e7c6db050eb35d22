// The planner program: the runner with the planner's compiled code.
#include "app/Planner.h"
#include "Win32/QuillfenM.h"

int main(int argc, char** argv) {
    app::Install();
    return WinMain(argc, argv);
}
