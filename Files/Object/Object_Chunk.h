// The object definition chunk reader (OBJT).
#pragma once

#include <cstdint>

// Reads the OBJT chunk: its data, its length and the image base (offsets inside are absolute).
bool Object_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
