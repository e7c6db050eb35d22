// Minimal bodies: the extension area fills these in.
#include "Files/Extension/Extension_Chunk.h"

#include "Files/Code/Console.h"

bool Extension_LoadChunk(std::uint8_t*, std::uint32_t, std::uint8_t*) {
    return true;
}
void Extension_LoadLibraries() {}
void Extension_PreGraphicsInit(const char* libraryFile, const char*) {
    g_DebugConsole->Output("Pre-graphics initialisation library %s is not loaded yet\n",
                           libraryFile ? libraryFile : "");
}
