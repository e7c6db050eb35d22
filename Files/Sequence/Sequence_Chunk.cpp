// Minimal bodies: the sequence chunk is accepted and not read until the sequence subsystem fills these in.
#include "Files/Sequence/Sequence_Chunk.h"

bool Sequences_LoadChunk(std::uint8_t*, std::uint32_t, std::uint8_t*) {
    return true;
}
bool Sequences_PrepareAll() {
    return true;
}
