// The font chunk reader (FONT).
#pragma once

#include <cstdint>

// Reads the FONT chunk: its data, its length and the image base (offsets inside are absolute).
bool Font_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
