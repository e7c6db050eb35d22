// One fuzz input: the bytes as a data file image, read by every chunk reader the runner has
// (objects, rooms with their layers, texture pages and their entries, sprites and their masks,
// extensions, scripts, code, ...) through both passes (support/ChunkLoad.h), then each room definition's layers copied
// as the room start copies them. Its seeds are the small files of support/SmallDataFiles.h, written by the builder
// (test_datafile writes them again when QF_WRITE_FUZZ_SEEDS names a folder).
#include "Files/Code/GarbageCollector.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "support/ChunkLoad.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
DummyConsole s_fuzzConsole;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 24) return 0;
    tagIConsole* saved[3] = {g_DebugConsole, g_OutputConsole, g_StartupLogConsole};
    g_DebugConsole = g_OutputConsole = g_StartupLogConsole = &s_fuzzConsole;
    const bool suppress = g_ErrorSuppress;
    g_ErrorSuppress = true;

    test_support::ChunkLoad_Run(std::vector<std::uint8_t>(data, data + size));
    // Read back what the readers kept: every name must be readable to its end.
    std::size_t sum = 0;
    for (int i = 0; i < Room_Count(); ++i) sum += std::char_traits<char>::length(Room_GetName(i));
    // The room start's copy of each definition's layers decodes the tile data the reader kept.
    for (int i = 0; i < Room_Count(); ++i)
        if (CRoom* definition = Room_GetAsset(i)) {
            CRoom copy;
            Layer_CopyRoomLayers(&copy, definition);
            for (CLayer* l = copy.layers.first; l; l = l->next) sum += std::size_t(l->count);
            Layer_DestroyAll(&copy);
        }
    // Every sprite's masks are read at the corners of its box, as the precise tests read them.
    for (int i = 0; i < Sprite_Count(); ++i)
        if (const CSprite* sprite = Sprite_Data(i))
            for (int f = 0; f < 4 && f < sprite->frameCount; ++f) {
                const std::uint8_t* mask = sprite->GetFrameMask(f);
                sum += sprite->MaskHitAt(sprite->bboxLeft, sprite->bboxTop, mask, 1, 1, false);
                sum += sprite->MaskHitAt(sprite->bboxRight, sprite->bboxBottom, mask, 1, 1, false);
            }
    for (int i = 0; i < Object_Count(); ++i)
        if (const char* name = Object_GetName(i)) sum += std::char_traits<char>::length(name);
    test_support::ChunkLoad_Free();
    // A sequence its reader could not read is left to the collector, which runs every frame in the
    // runner; no frame runs between two inputs here, so they would pile up input after input.
    Sequences_FreeAll();
    GC_Collect(4, 0, true);
    GC_CompleteFreeing(0);

    g_ErrorSuppress = suppress;
    g_DebugConsole = saved[0];
    g_OutputConsole = saved[1];
    g_StartupLogConsole = saved[2];
    return sum == std::size_t(-1) ? 1 : 0;
}
