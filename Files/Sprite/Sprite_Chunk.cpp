// Minimal bodies: the chunk is accepted and not read until its subsystem fills these in.
#include "Files/Sprite/Sprite_Chunk.h"

bool Sprite_Load(std::uint8_t*, std::uint32_t, std::uint8_t*) {
    return true;
}
