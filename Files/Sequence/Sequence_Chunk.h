// The animation curve (ACRV) and sequence (SEQN) chunk readers and the preparation of sequences.
#pragma once

#include <cstdint>

// Read the ACRV and SEQN chunks: data, length and the image base (offsets inside are absolute).
bool AnimCurves_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
bool Sequences_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
// Prepares every loaded sequence; false fails PrepareGame with "Failed to prepare Sequences".
bool Sequences_PrepareAll();
