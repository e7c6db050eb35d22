// The chunk is accepted and not read until its subsystem reads it.
#include "Files/Background/Background_Chunk.h"

bool Background_Load(std::uint8_t*, std::uint32_t, std::uint8_t*) {
    return true;
}
