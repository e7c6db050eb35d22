// Minimal bodies: the chunk is accepted and not read until its subsystem fills these in.
#include "Files/Graphics/EmbeddedImage_Chunk.h"

bool EmbeddedImage_LoadChunk(std::uint8_t*, std::uint32_t, std::uint8_t*) {
    return true;
}
