// The sprite chunk reader (SPRT).
#pragma once

#include <cstdint>

// Reads the SPRT chunk: its data, its length and the image base (offsets inside are absolute).
bool Sprite_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
