// The texture group chunk reader (TGIN).
#pragma once

#include <cstdint>

// Reads the TGIN chunk: its data, its length and the image base (offsets inside are absolute).
bool TextureGroup_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
