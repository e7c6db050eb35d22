/*
 * Turns room and game commands into a value in g_PendingRoom, and sets up and tears down the
 * per-game globals. The next, previous and restart commands all go through Command_RoomGoto, which
 * refuses once a quit or game end is pending. Ending the game is the exception to merely
 * recording: it runs the game-end scripts on the spot before leaving its request. Game_InitState
 * and Game_FreeState share one routine for the plain values and handle the owned captions
 * themselves.
 */
#include "Files/Run/Run_Command.h"

#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "Files/Code/CodeTable.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Object/Object_Services.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_GameSave.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/DataFile_Links.h"
#include "Files/Runner/DataFile.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable.h"
#include "Files/Code/GCScheduler.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ZDObjectBase.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"

#include <cstring>

int g_TransitionKind = 0;
bool g_GameEndUnderWay = false;
bool g_DebuggerRestarting = false;

StringPayload* g_CaptionScore = nullptr;
StringPayload* g_CaptionLives = nullptr;
StringPayload* g_CaptionHealth = nullptr;
// Game_SetStartValues assigns these same values again, so a changed default has to be changed in
// both places.
double g_Score = 0, g_Lives = -1, g_Health = 100.0;
bool g_ShowScore = true, g_ShowScoreAssigned = false, g_ShowLives = false, g_ShowHealth = false;
int g_CursorSprite = -1, g_GameId = 0, g_ViewCurrent = 0;

namespace {
StringPayload* Game_Caption(const char* text) {
    return StringPayload::CreateCopy(text, std::strlen(text));
}
// Nulling the caller's pointer makes a repeated call harmless; the overload below does the same
// for plain text, which goes back to the allocator instead of dropping a reference.
void Game_Free(StringPayload*& caption) {
    if (caption) StringPayload::Release(caption);
    caption = nullptr;
}
void Game_Free(char*& text) {
    if (text) QF_FREE(text);
    text = nullptr;
}
} // namespace

// Changes the pointer only; g_RunRoomIndex keeps its value.
void Room_SetCurrent(CRoom* room) {
    Run_Room = room;
}

void Command_RoomGoto(int room) {
    if (g_PendingRoom == kRoomQuit || g_PendingRoom == kRoomEndGame) {
        g_DebugConsole->Output("Unable to change room when exiting the game\n");
        return;
    }
    // Every accepted request resets the transition, so a caller wanting another kind must set it
    // after this call.
    g_TransitionKind = 0;
    g_PendingRoom = room;
    if (!Room_Exists(room)) {
        Error_Report("Unexisting room number: %d", room);
        // Replaces the bad number stored above; from here on, further room requests are refused.
        g_PendingRoom = kRoomQuit;
    }
}

void Command_RoomGotoNext() {
    if (g_RunRoomIndex != Room_GetLast()) {
        Command_RoomGoto(Room_GetNext(g_RunRoomIndex));
        return;
    }
    Error_Report("Moving to next room after the last room.");
    g_PendingRoom = kRoomQuit;
}

void Command_RoomGotoPrevious() {
    if (g_RunRoomIndex != Room_GetFirst()) {
        Command_RoomGoto(Room_GetPrevious(g_RunRoomIndex));
        return;
    }
    Error_Report("Moving to previous room before the first room.");
    g_PendingRoom = kRoomQuit;
}

void Command_RoomRestart() {
    Command_RoomGoto(g_RunRoomIndex);
}

void Command_GameRestart() {
    g_PendingRoom = kRoomRestart;
    if (!g_GameHeader.debuggerOff) Debug_AddMessage(2, "Game restarted");
}

void Command_GameEnd() {
    if (g_DebuggerRestarting) return;
    // A game_end from a game-end script only records the request: running the list again would
    // recurse without end.
    if (g_GameEndUnderWay) {
        g_PendingRoom = kRoomEndGame;
        return;
    }
    g_GameEndUnderWay = true;
    // The list is copied to locals and the globals emptied before any script runs, so a later game
    // end finds nothing to run again.
    const std::uint32_t count = g_DataFileState.gameEndCount;
    const std::uint8_t* ids = g_DataFileState.gameEndIds;
    // They run once.
    g_DataFileState.gameEndCount = 0;
    g_DataFileState.gameEndIds = nullptr;
    for (std::uint32_t k = 0; ids && k < count; ++k) {
        std::int32_t id;
        // Ids are packed four bytes apiece in a byte array, so k = 2 reads bytes 8 to 11; memcpy
        // avoids relying on alignment.
        std::memcpy(&id, ids + 4 * k, 4);
        CCode code(id, 1);
        RValue result;
        result.InitUndefined();
        Code_RunReportingError(reinterpret_cast<CInstance*>(g_GlobalObject),
                               reinterpret_cast<CInstance*>(g_GlobalObject), &code, &result, 0);
        result.Release();
    }
    g_GameEndUnderWay = false;
    // Set after the scripts, so it overrides a room change that one of them requested.
    g_PendingRoom = kRoomEndGame;
}

namespace {
// The per-game values other than the captions, at their start values.
void Game_SetStartValues() {
    g_Score = 0;
    g_Lives = -1;
    g_Health = 100.0;
    g_ShowScore = true;
    g_ShowScoreAssigned = false;
    g_ShowLives = g_ShowHealth = false;
    g_TransitionKind = 0;
    g_CursorSprite = -1;
    g_GameId = 0;
    g_ViewCurrent = 0;
    g_RunDrawCounter = 0;
    g_RunDrawEventEnabled = true;
    g_Running = false;
    g_QuitMessageSeen = false;
    Debug_SetPaused(false);
    AppSurface_ResetState();
}
} // namespace

void Game_InitState() {
    // Releasing first lets this run again without leaking the previous captions; null ones are
    // skipped.
    Game_Free(g_CaptionScore);
    Game_Free(g_CaptionLives);
    Game_Free(g_CaptionHealth);
    g_CaptionScore = Game_Caption("Score: '");
    g_CaptionLives = Game_Caption("Lives: ");
    g_CaptionHealth = Game_Caption("Health: ");
    Game_SetStartValues();
}

void Game_FreeState() {
    Game_ClearQueuedLoad();
    Game_Free(g_CaptionScore);
    Game_Free(g_CaptionLives);
    Game_Free(g_CaptionHealth);
    Game_Free(g_WorkingDirectoryText);
    g_GameFileName.clear();
    Runner_ResetPathCaches();
    Game_SetStartValues();
    // The global object is no longer a root: the collector step below takes it with the rest.
    if (g_GlobalObject) {
        // The collector is told before the pointer is cleared, and both precede the collection
        // below.
        GC_SetGlobalObject(nullptr);
        g_GlobalObject = nullptr;
    }
    // What the collector still holds goes before the pooled objects are deleted.
    GC_StepAndWait();
    ZDObjectBase_FreePools();
}
