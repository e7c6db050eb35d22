// Minimal bodies: the chunk is accepted and not read until its subsystem fills these in.
#include "Files/Tags/Tags_Chunk.h"

bool Tags_Load(std::uint8_t*, std::uint32_t, std::uint8_t*) {
    return true;
}
