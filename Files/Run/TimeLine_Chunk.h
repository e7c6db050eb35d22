// The timeline chunk reader (TMLN).
#pragma once

#include <cstdint>

// Reads the TMLN chunk: its data, its length and the image base (offsets inside are absolute).
bool TimeLine_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
