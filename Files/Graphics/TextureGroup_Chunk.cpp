// Minimal bodies: the chunk is accepted and not read until its subsystem fills these in.
#include "Files/Graphics/TextureGroup_Chunk.h"

bool TextureGroup_LoadChunk(std::uint8_t*, std::uint32_t, std::uint8_t*) {
    return true;
}
