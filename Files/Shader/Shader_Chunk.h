// The shader chunk reader (SHDR).
#pragma once

#include <cstdint>

// Reads the SHDR chunk: its data, its length and the image base (offsets inside are absolute).
bool Shader_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
