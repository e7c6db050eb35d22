// The asset tag chunk reader (TAGS).
#pragma once

#include <cstdint>

// Reads the TAGS chunk: its data, its length and the image base (offsets inside are absolute).
bool Tags_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
