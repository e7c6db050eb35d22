// Placeholder entry until the start-up sequence is in place.
#include "Win32/QuillfenM.h"

#include "Files/Code/Console.h"

int WinMain(int, char**) {
    g_OutputConsole->Output("Quillfen runner: start-up not yet built\n");
    return 1;
}
