/*
 * Fills g_GameHeader from the header chunk, once in the header pass and again in the chunk pass.
 * The version byte is stored first in both, because it decides which later fields are read. The
 * first pass takes the names and then runs the registrars; the second hands on the instance and
 * tile ids, the room order and the game speed. Fields that lie past the chunk's end fall back to a
 * default or keep their value.
 */
#include "Files/Runner/GameHeader.h"
#include "Files/Runner/StartupTrace.h"

#include "Files/Code/Console.h"
#include "Files/Run/Run_Main.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Runner/DataFile_Links.h"
#include "Files/Variable/Variable.h"

#include <cstring>

GameHeaderState g_GameHeader;

void GameHeader_Reset() {
    g_GameHeader = GameHeaderState();
}

namespace {
constexpr std::int32_t kHeaderMaxWindowSide = 32768;

// Window size and option flags, read by both passes from version 8 on.
void GameHeader_ReadWindow(const ChunkView& view) {
    // The 12 bytes are width, height and flags at 60, 64 and 68; a chunk shorter than 72 bytes
    // changes none of them.
    if (g_GameHeader.version < 8 || !view.Has(60, 12)) return;
    // A size the window system cannot make (or whose arithmetic overflows) keeps the default.
    const std::int32_t width = view.I32(60), height = view.I32(64);
    if (width < 1 || width > kHeaderMaxWindowSide || height < 1 || height > kHeaderMaxWindowSide) {
        DataFile_ChunkProblem("GEN8", "the window size %d x %d is out of range; %d x %d kept", int(width), int(height),
                              int(g_GameHeader.width), int(g_GameHeader.height));
    } else {
        g_GameHeader.width = width;
        g_GameHeader.height = height;
    }
    g_GameHeader.optionFlags = view.U32(68);
    // Both passes store the flags word afresh, so the command line's choice has to be applied
    // after each store.
    if (g_CommandLine.inAWindow) g_GameHeader.optionFlags &= ~kHeaderFlagFullScreen;
}
} // namespace

bool Runner_ReadHeaderFields(std::uint8_t* chunk, std::uint32_t length, std::uint8_t*) {
    g_StartupLogConsole->Output("Get Header Information\n");
    const ChunkView view{chunk, length};
    // This points into the image rather than at a copy, so it is valid only as long as the image
    // is.
    g_GameHeader.header = chunk;
    g_GameHeader.length = length;
    g_GameHeader.debuggerOff = view.U8(0) != 0;
    g_GameHeader.version = view.U8(1);

    const char* config = view.String(8);
    g_GameHeader.configName = config ? config : "Default";
    const char* project = view.String(40);
    g_GameHeader.projectName = project ? project : "";
    g_GameHeader.gameId = view.U32(20);

    const std::uint32_t flags = view.U32(68);
    // These two flags are only ever switched on here; a clear bit leaves an earlier setting alone.
    if (flags & kHeaderFlagSteam) g_CommandLine.steam = true;
    if (flags & kHeaderFlagExtension) g_GameHeader.extensionFlag = true;

    if (g_GameHeader.version >= 10 && view.U32(100) != 0) {
        const char* display = view.String(100);
        g_GameHeader.hasDisplayName = display != nullptr;
        g_GameHeader.displayName = display ? display : "";
    }
    // Without the field, through an older version or a short chunk, every bit counts as set.
    g_GameHeader.featureMask = g_GameHeader.version >= 12 ? view.U64(112, ~std::uint64_t(0)) : ~std::uint64_t(0);
    GameHeader_ReadWindow(view);
    g_GameHeader.newLayout = g_GameHeader.version >= 15;
    g_VariableNewLayout = g_GameHeader.newLayout;
    return true;
}

bool Runner_HeaderStep(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    // The fields come first so that the registrars run with the version, flags and names already
    // in place.
    Runner_ReadHeaderFields(chunk, length, image);
    Runner_StartupMark("data file");
    g_StartupLogConsole->Output("InitQFLFunctions\n");
    InitQFLFunctions();
    Runner_StartupMark("registry");
    return true;
}

bool Runner_ReadHeader(std::uint8_t* chunk, std::uint32_t length, std::uint8_t*) {
    const ChunkView view{chunk, length};
    g_GameHeader.header = chunk;
    g_GameHeader.length = length;
    g_GameHeader.version = view.U8(1);
    g_GameHeader.newLayout = g_GameHeader.version >= 15;
    g_GameHeader.gameId = view.U32(20);
    if (view.Has(24, 16)) std::memcpy(g_GameHeader.gameIdExtra, chunk + 24, 16);
    Room_SetLastInstanceId(view.I32(12));
    Room_SetLastTileId(view.I32(16));
    GameHeader_ReadWindow(view);
    // A failure here is only logged, and the load goes on.
    if (!Room_LoadOrder(chunk, length))
        g_DebugConsole->Output("GEN8: the room order runs past the header chunk (%u bytes); no room order\n", length);
    if (g_GameHeader.version >= 14) {
        const std::uint64_t count = view.U32(128);
        // The speed follows a list of 4-byte entries: a count of 3 puts it at 184, so the chunk
        // needs 188 bytes. The count is held in 64 bits because a huge one would wrap in 32 and
        // point back into the chunk.
        const std::uint64_t at = 172 + 4 * count;
        if (view.Has(at, 4)) {
            // A speed that is not a positive finite number would stall or overflow the frame timer.
            const float speed = view.F32(at);
            // NaN fails the first comparison and infinity the second; zero is refused too.
            if (speed > 0 && speed <= 1e6f)
                g_GameHeader.gameSpeed = speed;
            else
                DataFile_ChunkProblem("GEN8", "the game speed %g is not a positive number; %g kept", double(speed),
                                      double(g_GameHeader.gameSpeed));
        }
        // This also runs when the speed was refused or absent, passing on the value already held.
        FrameTimer_SetFPS(&g_MainFrameTimer, g_GameHeader.gameSpeed);
    }
    return true;
}
