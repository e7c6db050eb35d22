/*
 * Turns the script chunk into a list of slots that the lookups read by position or name. Each load
 * replaces the previous list, and a refused chunk leaves it empty. Names are kept as bare
 * pointers, so the image must outlive the list.
 */
#include "Files/Script/Script_Chunk.h"

#include "Files/Code/Console.h"
#include "Files/Runner/DataFileImage.h"

#include <cstring>
#include <vector>

namespace {
struct ScriptChunkSlot {
    const char* name;
    std::int32_t codeIndex;
    bool empty;
};
std::vector<ScriptChunkSlot> g_ScriptChunkSlots;
} // namespace

bool Script_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t*) {
    g_ScriptChunkSlots.clear();
    const ChunkView view{chunk, length};
    const std::uint64_t count = view.U32(0);
    // The 64-bit count keeps the product from wrapping: 0x40000000 entries times 4 would be 0 in
    // 32 bits and pass.
    if (!view.Has(4, count * 4)) {
        g_DebugConsole->Output("SCPT: the script list (%u entries) runs past its chunk\n", unsigned(count));
        return false;
    }
    g_ScriptChunkSlots.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t offset = view.U32(4 + i * 4);
        const std::uint8_t* entry = offset ? DataFile_At(offset, 8) : nullptr;
        if (offset && !entry)
            g_DebugConsole->Output("SCPT: script %u lies outside the data file\n", unsigned(i));
        const char* name = entry ? DataFile_String(DataFile_U32(entry)) : nullptr;
        // An unusable entry still takes a slot, since dropping it would shift the index of later
        // scripts.
        if (!entry || !name) {
            g_ScriptChunkSlots.push_back({"Missing Func", -1, true});
            continue;
        }
        g_ScriptChunkSlots.push_back({name, DataFile_I32(entry + 4), false});
    }
    return true;
}

int ScriptChunk_Count() { return int(g_ScriptChunkSlots.size()); }
const char* ScriptChunk_Name(int slot) {
    return slot >= 0 && slot < ScriptChunk_Count() ? g_ScriptChunkSlots[slot].name : nullptr;
}
// A negative result need not mean an empty slot: a constructor's bit 31 makes its index negative
// too.
std::int32_t ScriptChunk_CodeIndex(int slot) {
    return slot >= 0 && slot < ScriptChunk_Count() ? g_ScriptChunkSlots[slot].codeIndex : -1;
}
// Among duplicate names the lowest slot wins; placeholders never match.
int ScriptChunk_FindByName(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < ScriptChunk_Count(); ++i)
        if (!g_ScriptChunkSlots[i].empty && std::strcmp(g_ScriptChunkSlots[i].name, name) == 0) return i;
    return -1;
}
void ScriptChunk_Reset() { g_ScriptChunkSlots.clear(); }
