// The background and tileset chunk reader (BGND).
#pragma once

#include <cstdint>

// Reads the BGND chunk: its data, its length and the image base (offsets inside are absolute).
bool Background_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
