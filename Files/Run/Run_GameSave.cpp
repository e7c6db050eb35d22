// Saved games: the state header and the order of the blocks, the queue of a load and its
// performance at the start of a frame step, and the four built-ins. Each block's record is
// written and read by its owner (global variables, cameras, rooms, virtual keys).
#include "Files/Run/Run_GameSave.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/SavedFields.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/String.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Function/Function_Common.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <unordered_set>

namespace {

constexpr int kSaveBufferSize = 131072;

int s_queuedBuffer = -1; // the buffer of the queued load, -1 when none
int s_fileBuffer = -1;   // the buffer a file load made, freed after the load; -1 when none
// The current room index the header read. It becomes the runner's room index only with the rooms
// themselves, so that a load that stops before them leaves the index naming the running room.
int s_loadedRoomIndex = -1;

void DebuggerMessage(const char* text) {
    if (!g_GameHeader.debuggerOff) Debug_AddMessage(2, "%s", text);
}

// A caption read back: a new text record in place of the old one.
void ReplaceCaption(StringPayload*& caption, char* text) {
    StringPayload::Release(caption);
    caption = StringPayload::CreateCopy(text, text ? std::strlen(text) : 0);
    if (text) QF_FREE(text);
}

const char* CaptionText(const StringPayload* caption) {
    return caption ? caption->TextOrEmpty() : nullptr;
}

void WriteRooms(IBuffer* buffer) {
    const SavedWriter w{buffer};
    w.I32(g_RunRooms.Length());
    w.I32(Room_GetLastInstanceId());
    w.I32(Room_GetLastTileId());
    for (int k = 0; k < g_RunRooms.Length(); ++k) {
        CRoom* room = g_RunRooms.Get(k);
        w.Flag(room != nullptr);
        if (room) room->SaveState(buffer);
    }
}

// Clears and deletes a room in play. Its cameras were replaced by the camera block already and
// must not go with it.
void DropRoom(int slot) {
    CRoom* room = g_RunRooms.Get(slot);
    if (!room) return;
    for (CView* v : room->views)
        if (v) v->cameraId = -1;
    room->Clear();
    g_RunRooms.Set(slot, nullptr);
    if (Run_Room == room) Run_Room = nullptr;
    delete room;
}

// The current room after a load: carried instances put back, every active instance whose id the
// map does not hold entered in it, boxed and put on its layer, and the spatial index rebuilt.
void RelinkCurrentRoom() {
    CRoom* room = Run_Room;
    AppSurface_FitRoom();
    if (room) {
        Layer_ProcessPending(room);
        Run_RelinkInstances();
        for (CInstance* i = room->active.first; i; i = i->m_pNext) {
            // An id that the map holds already is not entered twice (a damaged record may repeat
            // one): the map keeps the instance it has.
            if (Instance_FindById(i->id)) continue;
            Instance_AddToIdMap(i);
            Instance_RefreshBBox(i);
            Layer_AddInstance(room, i);
        }
    }
    RTree_RebuildAll(true);
}

} // namespace

void Game_WriteStateHeader(IBuffer* buffer) {
    const SavedWriter w{buffer};
    w.I32(kGameSaveFormat);
    w.I32(static_cast<std::int32_t>(g_GameHeader.gameId));
    w.I32(g_RunRoomIndex);
    w.I32(g_PendingRoom);
    w.I32(g_TransitionKind);
    w.I32(static_cast<std::int32_t>(g_Score));
    w.Flag(g_ShowScore);
    w.Flag(g_ShowScoreAssigned);
    w.Text(CaptionText(g_CaptionScore));
    w.I32(static_cast<std::int32_t>(g_Lives));
    w.Flag(g_ShowLives);
    w.Text(CaptionText(g_CaptionLives));
    w.F64(g_Health);
    w.Flag(g_ShowHealth);
    w.Text(CaptionText(g_CaptionHealth));
    w.I32(g_CursorSprite);
    w.I32(g_RunDrawCounter);
    w.Flag(g_RunDrawEventEnabled);
}

bool Game_ReadStateHeader(IBuffer* buffer) {
    const SavedReader r{buffer};
    if (r.I32() != kGameSaveFormat) return false;
    g_GameHeader.gameId = static_cast<std::uint32_t>(r.I32());
    s_loadedRoomIndex = r.I32();
    // A pending room that names no room of this program would be acted on after the next update:
    // only a state from another program holds one, and nothing is pending then.
    const std::int32_t pending = r.I32();
    g_PendingRoom = pending >= 0 && !Room_Exists(pending) ? kRoomNone : pending;
    g_TransitionKind = r.I32();
    g_Score = r.I32();
    g_ShowScore = r.Flag();
    g_ShowScoreAssigned = r.Flag();
    ReplaceCaption(g_CaptionScore, r.Text());
    g_Lives = r.I32();
    g_ShowLives = r.Flag();
    ReplaceCaption(g_CaptionLives, r.Text());
    g_Health = r.F64();
    g_ShowHealth = r.Flag();
    ReplaceCaption(g_CaptionHealth, r.Text());
    g_CursorSprite = r.I32();
    g_RunDrawCounter = r.I32();
    g_RunDrawEventEnabled = r.Flag();
    return !buffer->Overrun();
}

void Game_WriteState(IBuffer* buffer) {
    Game_WriteStateHeader(buffer);
    Variable_SaveGlobals(buffer);
    g_CameraManager.SaveState(buffer);
    WriteRooms(buffer);
    VirtualKeys_Save(buffer);
}

bool Game_LoadRooms(IBuffer* buffer) {
    // 1. The running room's instances go, except those exempt from the room change
    if (CRoom* room = Run_Room) {
        Run_ResetInstanceList(false);
        room->DeleteActiveInstances(true);
        room->DeleteDeactivatedInstances(true);
    }
    // 2. Counts and the two id counters. Every present room takes more than its presence word.
    const SavedReader r{buffer};
    const std::int32_t count = r.I32();
    const std::int32_t lastInstance = r.I32();
    const std::int32_t lastTile = r.I32();
    // The saved current room must be one of the saved slots: else nothing is replaced.
    bool ok = !buffer->Overrun() && count >= 0 && count <= buffer->Remaining() / 4 && s_loadedRoomIndex >= 0 &&
              s_loadedRoomIndex < count;
    if (ok) {
        g_RunRoomIndex = s_loadedRoomIndex;
        Room_SetLastInstanceId(lastInstance);
        Room_SetLastTileId(lastTile);
        // 3. Each slot: the room there dropped, the saved one read
        const int slots = count > g_RunRooms.Length() ? count : g_RunRooms.Length();
        std::unordered_set<std::int32_t> ids;
        if (g_RunRooms.Length() < count) g_RunRooms.SetLength(count);
        for (int k = 0; k < slots; ++k) {
            DropRoom(k);
            if (k >= count || !ok) continue;
            const bool present = r.Flag();
            if (buffer->Overrun()) {
                ok = false;
                continue;
            }
            if (!present) continue;
            auto* room = new CRoom;
            g_RunRooms.Set(k, room);
            const bool current = k == g_RunRoomIndex;
            if (current) Run_Room = room;
            ok = room->LoadState(buffer, current, &ids);
        }
    }
    if (!ok) Error_Report("Save game format has changed");
    // 4. The saved current room made current, with its instances linked in
    Run_Room = g_RunRoomIndex >= 0 && g_RunRoomIndex < g_RunRooms.Length() ? g_RunRooms.Get(g_RunRoomIndex) : nullptr;
    RelinkCurrentRoom();
    return ok;
}

void Game_SaveToFile(const char* name) {
    const int index = Buffer_Create(kSaveBufferSize, buffer_grow, 1);
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) return;
    Game_WriteState(buffer);
    DebuggerMessage("Save game");
    char path[1024];
    LoadSave_SavePath(path, sizeof path, name ? name : "");
    LoadSave_WriteSaveFile(path, buffer->Data(), static_cast<std::size_t>(buffer->Position()));
    Buffer_Free(index);
}

bool Game_SaveToBuffer(int bufferIndex) {
    IBuffer* buffer = Buffer_Get(bufferIndex);
    if (!buffer) return false;
    Game_WriteState(buffer);
    DebuggerMessage("Save game");
    return true;
}

void Game_LoadFromFile(const char* name) {
    if (!name) {
        g_DebugConsole->Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    char path[1024] = "";
    if (LoadSave_SaveFileExists(name))
        LoadSave_SavePath(path, sizeof path, name);
    else if (LoadSave_BundleFileExists(name))
        LoadSave_BundlePath(path, sizeof path, name);
    std::size_t size = 0;
    void* bytes = path[0] ? LoadSave_ReadWholeFile(path, &size) : nullptr;
    if (!bytes) {
        g_DebugConsole->Output("WARNING: Game load failed, %s not found\n", path);
        return;
    }
    const int index = Buffer_Create(static_cast<int>(size), buffer_grow, 1);
    IBuffer* buffer = Buffer_Get(index);
    if (buffer) {
        std::memcpy(buffer->Data(), bytes, size);
        buffer->SetUsedSize(static_cast<int>(size));
    }
    QF_FREE(bytes);
    if (s_fileBuffer != -1) {
        g_DebugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        Buffer_Free(index);
        return;
    }
    if (!buffer) {
        g_DebugConsole->Output("WARNING: No buffer available for %d\n", index);
        return;
    }
    s_queuedBuffer = s_fileBuffer = index;
    DebuggerMessage("Load game");
}

bool Game_QueueLoadBuffer(int bufferIndex) {
    if (s_fileBuffer != -1) {
        g_DebugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (!Buffer_Get(bufferIndex)) {
        g_DebugConsole->Output("WARNING: No buffer available for %d\n", bufferIndex);
        return false;
    }
    s_queuedBuffer = bufferIndex;
    DebuggerMessage("Load game");
    return true;
}

bool Game_PerformQueuedLoad() {
    if (s_queuedBuffer == -1) return false;
    // The queue holds an index: a buffer the script deleted in the meantime is simply not loaded.
    IBuffer* buffer = Buffer_Get(s_queuedBuffer);
    s_queuedBuffer = -1;
    const bool fromFile = s_fileBuffer != -1;
    bool ok = false;
    if (buffer) {
        buffer->Seek(0);
        ok = Game_ReadStateHeader(buffer) && Variable_LoadGlobals(buffer, fromFile) &&
             g_CameraManager.LoadState(buffer) && Game_LoadRooms(buffer) && VirtualKeys_Load(buffer);
    }
    if (fromFile) Buffer_Free(s_fileBuffer);
    s_fileBuffer = -1;
    return ok;
}

void Game_ClearQueuedLoad() {
    if (s_fileBuffer != -1 && Buffer_Get(s_fileBuffer)) Buffer_Free(s_fileBuffer);
    s_queuedBuffer = s_fileBuffer = -1;
}

namespace {

QF_BUILTIN(F_GameSave) {
    Game_SaveToFile(Arg_GetString(args, 0));
}
QF_BUILTIN(F_GameSaveBuffer) {
    Game_SaveToBuffer(Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_GameLoad) {
    Game_LoadFromFile(Arg_GetString(args, 0));
}
QF_BUILTIN(F_GameLoadBuffer) {
    Game_QueueLoadBuffer(Arg_GetInt32(args, 0));
}

} // namespace

void Function_GameSave_Register(BuiltinRowSink add) {
    add("game_save", &F_GameSave, 1);
    add("game_save_buffer", &F_GameSaveBuffer, 1);
    add("game_load", &F_GameLoad, 1);
    add("game_load_buffer", &F_GameLoadBuffer, 1);
}
