// The filter and effect definition chunk reader (FEDS).
#pragma once

#include <cstdint>

// Reads the FEDS chunk: its data, its length and the image base (offsets inside are absolute).
bool EffectsManager_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
