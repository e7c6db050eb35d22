// Minimal bodies: the chunk is accepted and not read until its subsystem fills these in.
#include "Files/Particle/Particle_Chunk.h"

bool ParticleEmitters_LoadChunk(std::uint8_t*, std::uint32_t, std::uint8_t*) {
    return true;
}
bool ParticleSystems_LoadChunk(std::uint8_t*, std::uint32_t, std::uint8_t*) {
    return true;
}
void ParticleShapes_Register() {}
