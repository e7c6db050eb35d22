// The script chunk reader (SCPT): slot i of the script table is entry i of the chunk's list.
#pragma once

#include <cstdint>

// Reads the SCPT chunk: data, length and the image base (offsets inside are absolute).
bool Script_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);

// The table as the chunk gave it: names point into the image, empty slots are named
// "Missing Func" and have code index -1. The script area builds its CScript table on this.
int ScriptChunk_Count();
const char* ScriptChunk_Name(int slot);           // null when out of range
std::int32_t ScriptChunk_CodeIndex(int slot);     // bit 31 marks a constructor; -1 for an empty slot
int ScriptChunk_FindByName(const char* name);     // exact stored name, -1 when missing
void ScriptChunk_Reset();
