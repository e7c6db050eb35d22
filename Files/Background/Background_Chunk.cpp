// Minimal bodies: the chunk is accepted and not read until its subsystem fills these in.
#include "Files/Background/Background_Chunk.h"

bool Background_Load(std::uint8_t*, std::uint32_t, std::uint8_t*) {
    return true;
}

__attribute__((weak)) bool Tileset_GetAnimation(int, int*, std::int64_t*) {
    return false;
}
