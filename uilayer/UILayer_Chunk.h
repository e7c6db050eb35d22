// The UI layer chunk reader (UILR).
#pragma once

#include <cstdint>

// Reads the UILR chunk: its data, its length and the image base (offsets inside are absolute).
bool UILayer_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
