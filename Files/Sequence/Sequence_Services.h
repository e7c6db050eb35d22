// Services of the sequences that the runner shell and the script runtime call. Minimal bodies
// (Sequence_Services.cpp) until this subsystem is built: see the comment there.
#pragma once

#include <cstdint>

void Sequences_DeliverBroadcasts();
bool Sequences_PrepareAll();
void Sequences_FreeAll();
void AnimCurves_LoadChunk(const std::uint8_t* chunk, std::uint32_t length, const std::uint8_t* imageBase);
void Sequences_LoadChunk(const std::uint8_t* chunk, std::uint32_t length, const std::uint8_t* imageBase);
