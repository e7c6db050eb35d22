// The audio chunk readers: sounds (SOND), audio groups (AGRP) and embedded audio (AUDO).
#pragma once

#include <cstdint>

// Reads the SOND chunk: its data, its length and the image base (offsets inside are absolute).
bool AudioSoundChunk_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
// Reads the AGRP chunk: its data, its length and the image base (offsets inside are absolute).
bool AudioGroupChunk_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
// Reads the AUDO chunk: its data, its length and the image base (offsets inside are absolute).
bool AudioDataChunk_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
