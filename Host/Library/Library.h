// Shared libraries: loading, symbol lookup and unloading (dlopen). Handles are opaque.
#pragma once

#include <string>

namespace Host {

using LibraryHandle = void*;

// Loads the library at the path (RTLD_NOW | RTLD_LOCAL); null on failure, with the reason kept
// for LibraryLastError on this thread.
LibraryHandle LibraryOpen(const char* path);
// The address of an exported symbol, or null.
void* LibrarySymbol(LibraryHandle library, const char* name);
void LibraryClose(LibraryHandle library);
// The loader's text for the last failure of LibraryOpen on this thread ("" when none), and the
// errno seen with it (0 when the loader set none).
std::string LibraryLastError();
int LibraryLastErrorCode();

} // namespace Host
