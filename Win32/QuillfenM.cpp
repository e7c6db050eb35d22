// Placeholder entry until the start-up sequence is in place.
#include "Win32/QuillfenM.h"

#include "Files/Code/Console.h"

std::string g_GameFileName;
int g_ExitCode = 0;
bool g_RestartFlag = false;
bool g_Running = false;
bool g_QuitMessageSeen = false;

namespace {
thread_local std::uint32_t t_mainThreadMarker = 0;
}

bool Runner_IsMainThread() { return t_mainThreadMarker == 0x1337C0DE; }
void Runner_CheckMainThread(const char* text) {
    if (!Runner_IsMainThread())
        g_DebugConsole->Output("THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n", text);
}
void Runner_ProcessMessages() {}

int WinMain(int, char**) {
    t_mainThreadMarker = 0x1337C0DE;
    g_OutputConsole->Output("Quillfen runner: start-up not yet built\n");
    return 1;
}
