// Loading a data file image the way the runner's two passes do, with every chunk reader the
// runner has, for the fuzz target and the damaged-file tests. Two readers are swapped for their
// quiet halves: the header step without the registrars (they run once per process) and the
// extension reader without loading the native libraries the file names. Between loads every
// table the readers fill is emptied again.
#pragma once

#include "Files/Background/Background_Chunk.h"
#include "Files/Code/CodeTable.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Extension/Extension_Chunk.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Language/Language.h"
#include "Files/Object/Object_Services.h"
#include "Files/Option/Options.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Runner/ChunkWalk.h"
#include "Files/Runner/DataFile.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Script.h"
#include "Files/Sound/Audio_Interface.h"
#include "Files/Sprite/Sprite_Services.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace test_support {

inline std::vector<ChunkHandler> ChunkLoad_Table(const ChunkTable& real, std::initializer_list<ChunkHandler> swapped) {
    std::vector<ChunkHandler> out(real.handlers, real.handlers + real.count);
    for (ChunkHandler& h : out)
        for (const ChunkHandler& s : swapped)
            if (h.tag == s.tag) h.read = s.read;
    return out;
}

// Empties every table the chunk readers fill.
inline void ChunkLoad_EmptyTables() {
    // The per-pass state points into the last image, as the runner's own end of a pass forgets.
    g_DataFileState = DataFileState();
    Room_FreeAssets();
    Object_InitTable();
    Extension_FreePackages();
    Sprite_FreeAll();
    Background_FreeAll();
    Path_FreeAll();
    TimeLine_InitTable();
    Script_Init();
    Font_Init();
    Options_SetDefaults();
    Language_Reset();
    GameHeader_Reset();
    GR_Texture_FreeAll();
    Code_FreeTable();
    g_CameraManager.Reset();
    Layer_ResetIds();
    Audio_ResetForTests();
    // What the chunks of the last image left (the texture page entries point into it), as the
    // runner forgets it between games.
    g_DataFileState = DataFileState();
}

// A fatal load error ends the process (DataFile_Exit); here it ends only the load.
struct ChunkLoadExit {
    int code;
};
inline void ChunkLoad_ThrowExit(int code) {
    throw ChunkLoadExit{code};
}

// Loads the bytes as the data file: the header pass, then the chunk pass. The tables stay filled
// until ChunkLoad_Free (or the next load); the answer is the chunk pass's (false after a fatal
// load error).
inline bool ChunkLoad_Run(const std::vector<std::uint8_t>& bytes) {
    static const std::vector<ChunkHandler> header =
        ChunkLoad_Table(g_HeaderPassChunks, {{DataFile_Tag("GEN7"), Runner_ReadHeaderFields},
                                             {DataFile_Tag("GEN8"), Runner_ReadHeaderFields},
                                             {DataFile_Tag("GENL"), Runner_ReadHeaderFields},
                                             {DataFile_Tag("EXTN"), Extension_LoadChunk}});
    static const std::vector<ChunkHandler> chunks = ChunkLoad_Table(g_ChunkPassChunks, {});
    // What a previous load kept (tables, pointers into its image) goes first, as between two
    // passes of the runner's restart loop.
    ChunkLoad_EmptyTables();
    Runner_FreeGameData();
    DataFile_SetImage(bytes);
    g_DataFileExitHook = ChunkLoad_ThrowExit;
    bool result = false;
    try {
        Runner_WalkHeaderChunks(g_DataFile.base, g_DataFile.size, ChunkTable{header.data(), header.size()});
        result = Runner_WalkChunks(g_DataFile.base, g_DataFile.size, ChunkTable{chunks.data(), chunks.size()});
    } catch (const ChunkLoadExit&) {
        result = false;
    }
    g_DataFileExitHook = nullptr;
    return result;
}

inline void ChunkLoad_Free() {
    ChunkLoad_EmptyTables();
    Runner_FreeGameData();
}

} // namespace test_support
