// Minimal bodies: this subsystem is not built yet. Each does the least its callers need:
// nothing is created or kept, queries find nothing, preparation steps succeed. They are weak
// so that the real code, once linked in, takes their place.
#include "Files/Sequence/Sequence_Services.h"

__attribute__((weak)) void Sequences_DeliverBroadcasts() {}
__attribute__((weak)) bool Sequences_PrepareAll() {
    return true;
}
__attribute__((weak)) void Sequences_FreeAll() {}
__attribute__((weak)) void AnimCurves_LoadChunk(const std::uint8_t*, std::uint32_t, const std::uint8_t*) {}
__attribute__((weak)) void Sequences_LoadChunk(const std::uint8_t*, std::uint32_t, const std::uint8_t*) {}
