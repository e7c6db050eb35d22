// The embedded image chunk reader (EMBI).
#pragma once

#include <cstdint>

// Reads the EMBI chunk: its data, its length and the image base (offsets inside are absolute).
bool EmbeddedImage_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
