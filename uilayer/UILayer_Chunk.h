// The UI layer chunk reader (UILR).
#pragma once

#include <cstdint>

// Reads the UILR chunk: its data, its length and the image base (offsets inside are absolute).
// The chunk is remembered for a restarted game; damaged parts are reported and skipped.
bool UILayer_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
// Forgets the remembered chunk (its image is going away).
void UILayer_ForgetChunk();
