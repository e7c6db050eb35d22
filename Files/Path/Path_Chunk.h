// The path chunk reader (PATH).
#pragma once

#include <cstdint>

// Reads the PATH chunk: its data, its length and the image base (offsets inside are absolute).
bool Path_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
