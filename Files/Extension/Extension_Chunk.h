// The extension declaration chunk (EXTN), read in the header pass, and the loading of the
// native libraries it declares.
#pragma once

#include <cstdint>

bool Extension_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
// Loads the declared libraries and binds their functions; run right after the declarations.
void Extension_LoadLibraries();
// Calls "PreGraphicsInitialisation" of the library named by an options ini file section.
void Extension_PreGraphicsInit(const char* libraryFile, const char* argument);
