// The UI layer chunk reader (UILR).
#pragma once

#include <cstdint>

// Reads the UILR chunk: its data, its length and the image base (offsets inside are absolute).
// The chunk is remembered for a restarted game; damaged parts are reported and skipped.
bool UILayer_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
// Forgets the remembered chunk (its image is going away).
void UILayer_ForgetChunk();
// The instance nodes of the remembered chunk, as the debugger's table of their creation code
// lists them: the children of each layer node in order, a panel's children in their turn. visit
// gets each node's instance id and creation code as the file holds them; nothing without a chunk.
using UILayerChunkInstanceVisitor = void (*)(std::int32_t instanceId, std::int32_t creationCode, void* context);
void UILayer_ForEachChunkInstance(UILayerChunkInstanceVisitor visit, void* context);
