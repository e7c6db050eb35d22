// The animation curve (ACRV) and sequence (SEQN) chunk readers and the preparation of sequences.
#pragma once

#include <cstdint>

class CAnimCurve;
class CSequence;
struct ChunkSpan;

// Read the ACRV and SEQN chunks: data, length and the image base (offsets inside are absolute).
bool AnimCurves_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
bool Sequences_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
// A sequence record at an absolute offset inside another chunk (a sprite's frame sequence), not
// entered into the sequence table; null, reported under the chunk's tag with the owner's name,
// when it is damaged or runs past the chunk.
CSequence* Sequence_LoadEmbedded(const ChunkSpan& span, std::uint64_t offset, const char* tag, const char* owner);
// A curve embedded in sequence data at an absolute offset inside the chunk: the curve, with the
// cursor moved past it, entered into the curve table when asked; null (reported) when damaged.
CAnimCurve* AnimCurve_LoadEmbedded(const ChunkSpan& span, std::uint64_t& cursor, bool registerCurve);
// Binds the event functions of every sequence in the table to its event members and its moment
// keys' functions to their "event" members (an unknown name leaves -1); answers true, and a false
// would fail the game's start with "Failed to prepare Sequences".
bool Sequences_Prepare();
