// The planner program: the runner with the planner's compiled code.
#include "app/Planner.h"
#include "app/rt/qf_program.h"

int main(int argc, char** argv) {
    app::Install();
    return qf::RunProgram(argc, argv);
}
