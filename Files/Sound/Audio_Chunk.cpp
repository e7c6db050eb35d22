// Minimal bodies: the chunk is accepted and not read until its subsystem fills these in.
#include "Files/Sound/Audio_Chunk.h"

bool AudioSoundChunk_Load(std::uint8_t*, std::uint32_t, std::uint8_t*) {
    return true;
}
bool AudioGroupChunk_Load(std::uint8_t*, std::uint32_t, std::uint8_t*) {
    return true;
}
bool AudioDataChunk_Load(std::uint8_t*, std::uint32_t, std::uint8_t*) {
    return true;
}
