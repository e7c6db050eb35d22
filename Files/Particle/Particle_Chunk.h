// The particle emitter (PSEM) and particle system (PSYS) chunk readers.
#pragma once

#include <cstdint>

// Reads the PSEM chunk: its data, its length and the image base (offsets inside are absolute).
bool ParticleEmitters_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
// Reads the PSYS chunk: its data, its length and the image base (offsets inside are absolute).
bool ParticleSystems_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
// Registers the particle shape names after the embedded image chunk.
void ParticleShapes_Register();
